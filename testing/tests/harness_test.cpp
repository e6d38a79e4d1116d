// The GoogleTest subset and the result digests, run in both builds: with
// GoogleTest itself in the simulation build and with the emulated core's
// runner in the target build, so both must accept the same checks. The
// Digest tests compute with integers, float and double (software on the
// core, hardware on x86-64) and fold the results into digests that both
// builds check against digests.txt.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "kit_digest.h"

namespace {

float floatFromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double doubleFromBits(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

enum class Colour : uint8_t { kRed = 1, kGreen = 2 };

TEST(HarnessChecks, ComparisonsOfMixedTypes)
{
    const uint32_t u = 7u;
    const int64_t big = -5000000000;
    EXPECT_EQ(7, u);
    EXPECT_NE(u, 8u);
    EXPECT_LT(big, 0);
    EXPECT_LE(u, 7u);
    EXPECT_GT(u, 6u);
    EXPECT_GE(static_cast<size_t>(u), size_t{7});
    EXPECT_EQ(Colour::kGreen, Colour::kGreen);
    EXPECT_NE(Colour::kRed, Colour::kGreen);
    EXPECT_EQ('a', 'a');
    const int array[2] = {1, 2};
    const int *p = array;
    EXPECT_EQ(array, p);
    EXPECT_EQ(nullptr, static_cast<const int *>(nullptr));
    EXPECT_TRUE(u == 7u) << "message " << 1 << ' ' << 2.5f << ' ' << 2.5 << ' ' << true << ' ' << u << ' ' << p
                        << ' ' << nullptr << ' ' << big;
    EXPECT_FALSE(u == 8u);
    ASSERT_TRUE(p != nullptr);
    ASSERT_EQ(2, array[1]) << "the same messages follow ASSERT_";
}

TEST(HarnessChecks, FloatingPointRulesFollowGoogleTest)
{
    const float one = 1.0f;
    EXPECT_FLOAT_EQ(one, floatFromBits(0x3F800004u));  // 4 units in the last place apart
    EXPECT_FLOAT_EQ(floatFromBits(0x3F7FFFFEu), floatFromBits(0x3F800002u));  // across a power of two
    EXPECT_FLOAT_EQ(0.0f, -0.0f);
    EXPECT_FLOAT_EQ(floatFromBits(0x00000001u), floatFromBits(0x80000001u));  // smallest subnormals
    EXPECT_DOUBLE_EQ(1.0, doubleFromBits(0x3FF0000000000004ull));
    EXPECT_DOUBLE_EQ(-2.0, doubleFromBits(0xBFFFFFFFFFFFFFFEull));
    EXPECT_NEAR(1.0, 1.25, 0.25);  // the bound itself passes
    EXPECT_NEAR(one, 1.0f + 1e-7f, 1e-6);
    EXPECT_NEAR(-3.0f, -3.0f, 0.0f);
    ASSERT_FLOAT_EQ(2.0f, 2.0f);
    ASSERT_DOUBLE_EQ(2.0, 2.0);
    ASSERT_NEAR(2.0, 2.0, 0.0);
}

TEST(HarnessChecks, StringComparisons)
{
    const char hello[] = "hello";
    char copy[6];
    std::memcpy(copy, hello, sizeof copy);
    EXPECT_STREQ(hello, copy);
    const char *none = nullptr;
    EXPECT_STREQ(none, none);
    EXPECT_STRNE("hello", "help");
    EXPECT_STRNE(hello, none);
    ASSERT_STREQ("", copy + 5);
}

void checkPositive(int value) { ASSERT_GT(value, 0); }

TEST(HarnessChecks, NoFatalFailureLetsTheBodyGoOn)
{
    int reached = 0;
    ASSERT_NO_FATAL_FAILURE(checkPositive(1));
    EXPECT_NO_FATAL_FAILURE({
        checkPositive(2);
        ++reached;
    });
    EXPECT_EQ(1, reached);
    EXPECT_FALSE(HasFatalFailure());
}

class HarnessFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, value);
        value = 42;
    }
    void TearDown() override { EXPECT_EQ(43, value) << "the body ran between SetUp and TearDown"; }

    int value = 0;
    uint8_t buffer[256] = {};
};

TEST_F(HarnessFixture, SetUpRunsBeforeTheBody)
{
    EXPECT_EQ(42, value);
    EXPECT_FALSE(HasFatalFailure());
    ++value;
}

TEST_F(HarnessFixture, EveryTestHasAFreshFixture)
{
    for (uint8_t byte : buffer) {
        ASSERT_EQ(0u, byte);
    }
    buffer[0] = 1u;
    ++value;
}

// --- digests ------------------------------------------------------------------

// Deterministic pseudo-random numbers (xorshift32).
uint32_t next(uint32_t &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

TEST(Digest, FloatFilterIsBitExactInBothBuilds)
{
    // A second-order low-pass section over noise plus a step: adds,
    // multiplies and divides of single precision, rounded the same way on
    // both cores when nothing is contracted into fused multiply-adds.
    const float b0 = 0.0200834f, b1 = 0.0401668f, b2 = 0.0200834f;
    const float a1 = -1.5610181f, a2 = 0.6413515f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    uint32_t state = 0x1234567u;
    float last = 0.0f;
    for (int n = 0; n < 512; ++n) {
        const float noise = static_cast<float>(static_cast<int32_t>(next(state) >> 8) - 0x800000) / 8388608.0f;
        const float x = (n >= 64 ? 1.0f : 0.0f) + 0.01f * noise;
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        KIT_DIGEST(y);
        last = y;
    }
    EXPECT_NEAR(1.0f, last, 0.01f) << "unit gain at zero frequency";
}

TEST(Digest, DoubleSqrtSubnormalsAndConversions)
{
    uint32_t state = 0xC0FFEEu;
    double sum = 0.0;
    for (int n = 0; n < 200; ++n) {
        const double v = static_cast<double>(next(state)) / 4294967296.0;
        sum += v * v / 3.0;  // software double on the core, SSE2 on x86-64: both correctly rounded
        KIT_DIGEST(sum);
    }
    EXPECT_GT(sum, 10.0);
    EXPECT_LT(sum, 30.0);

    for (uint32_t k = 1; k <= 64; ++k) {
        const float root = __builtin_sqrtf(static_cast<float>(k * k));
        EXPECT_EQ(static_cast<float>(k), root);
        KIT_DIGEST(__builtin_sqrtf(static_cast<float>(k)));
    }

    // Products below FLT_MIN stay subnormal: the core computes them in full
    // (flush-to-zero is off after reset, as on x86-64).
    const float tiny = 1.0e-38f * 1.0e-3f;
    EXPECT_NE(0.0f, tiny);
    KIT_DIGEST(tiny);
    KIT_DIGEST(tiny / 3.0f);

    // In-range conversions and integer division round toward zero on both.
    const float values[] = {-2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f, 32767.4f, -32768.0f};
    for (float v : values) {
        KIT_DIGEST(static_cast<int32_t>(v));
        KIT_DIGEST(static_cast<int16_t>(v));
    }
    const int32_t dividends[] = {-7, 7, INT32_MIN + 1};
    for (int32_t d : dividends) {
        KIT_DIGEST(d / 3);
        KIT_DIGEST(d % 3);
    }
    EXPECT_EQ(-2, -7 / 3);
    EXPECT_EQ(-1, -7 % 3);

    // 64-bit arithmetic is a library call on the core.
    const int64_t wide = static_cast<int64_t>(0x12345678) * -0x9ABCDEF;
    KIT_DIGEST(wide);
    KIT_DIGEST(wide / 1000003);
    KIT_DIGEST(static_cast<uint64_t>(wide) >> 7);
    const size_t count = 3;  // 8 bytes on x86-64, 4 on the core: folded as the same value
    KIT_DIGEST(count);
    const bool flags[2] = {true, false};
    KIT_DIGEST(flags);
    KIT_DIGEST(Colour::kGreen);
}

}  // namespace
