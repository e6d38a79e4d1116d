// What the sanitizer build promises: a report of undefined behaviour ends
// the process, so the test that caused it fails instead of passing with a
// line in its log.
#include <climits>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

volatile float gHuge = 3.0e10f;
volatile int32_t gBig = INT32_MAX;

}  // namespace

TEST(SanitizerDeathTest, FloatToIntegerOverflowEndsTheProcess)
{
    EXPECT_DEATH(
        {
            const int32_t converted = static_cast<int32_t>(gHuge);
            (void)converted;
        },
        "outside the range of representable values");
}

TEST(SanitizerDeathTest, SignedOverflowEndsTheProcess)
{
    EXPECT_DEATH(
        {
            const int32_t sum = gBig + 1;
            (void)sum;
        },
        "signed integer overflow");
}
