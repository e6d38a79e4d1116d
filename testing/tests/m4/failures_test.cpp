// Failing checks and digests: what the runner reports (run_image.cmake
// compares the output with the patterns in CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kit_digest.h"

namespace {

TEST(Report, PassingTest) { EXPECT_EQ(1, 1); }

// Each EXPECT failure is non-fatal, so all three checks fail and the body still reaches the
// ADD_FAILURE at its end: four failures in one test.
TEST(Report, ExpectFailuresContinue)
{
    const int32_t answer = 41;
    EXPECT_EQ(42, answer) << "first failure " << 7 << ' ' << 0.5f;
    EXPECT_TRUE(answer > 50);
    EXPECT_LT(answer, -3);
    ADD_FAILURE() << "the body went on to its end";
}

TEST(Report, AssertFailureStopsTheBody)
{
    ASSERT_NE(3u, 3u) << "stop here";
    ADD_FAILURE() << "after the failed assertion";
}

void failFatally() { ASSERT_EQ(1, 2) << "in the helper"; }

TEST(Report, FatalFailureInAHelperStopsTheBody)
{
    ASSERT_NO_FATAL_FAILURE(failFatally()) << "after the helper";
    ADD_FAILURE() << "the body ran on";
}

TEST(Report, FloatingPointAndStrings)
{
    float five;
    const uint32_t bits = 0x3F800005u;  // 5 units in the last place above 1
    std::memcpy(&five, &bits, sizeof five);
    // EXPECT_FLOAT_EQ allows 4 units in the last place, so 5 fails.
    EXPECT_FLOAT_EQ(1.0f, five);
    const float nan = __builtin_nanf("");
    // NaN never compares equal, even to itself.
    EXPECT_FLOAT_EQ(nan, nan);
    EXPECT_NEAR(1.0, 1.5, 0.25);
    // The sum and 0.3 differ by one unit in the last place, within the 4 allowed.
    EXPECT_DOUBLE_EQ(0.1 + 0.2, 0.3);
    const char *none = nullptr;
    EXPECT_STREQ("radar\n", none);
    const std::string text = "radar";
    EXPECT_EQ(text, "sonar") << "streamed: " << text;
}

class ReportFixture : public ::testing::Test {
protected:
    // ready is false, so SetUp fails fatally: the body is skipped but TearDown still runs.
    void SetUp() override { ASSERT_TRUE(ready) << "SetUp failed"; }
    void TearDown() override { ADD_FAILURE() << "TearDown ran"; }
    bool ready = false;
};

TEST_F(ReportFixture, BodySkippedAfterFatalSetUp) { ADD_FAILURE() << "the body ran"; }

TEST(Digest, Mismatch) { KIT_DIGEST(uint32_t{1}); }
TEST(Digest, Missing) { KIT_DIGEST(2.5f); }
TEST(Digest, Stale) { EXPECT_EQ(2, 2); }

}  // namespace
