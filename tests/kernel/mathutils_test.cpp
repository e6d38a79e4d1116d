// Integer logarithms and window generation (pure computation).
#include <gtest/gtest.h>

#include <utils/mathutils/mathutils.h>

TEST(MathUtils, FloorAndCeilLog2)
{
    struct Case {
        uint32_t x;
        uint32_t floorLog2;
        uint32_t ceilLog2;
    };
    const Case cases[] = {
        {0u, 0xFFFFFFFFu, 0u}, {1u, 0u, 0u},  {2u, 1u, 1u},   {3u, 1u, 2u},           {64u, 6u, 6u},
        {65u, 6u, 7u},         {1024u, 10u, 10u}, {0x80000000u, 31u, 31u}, {0x80000001u, 31u, 32u},
        {0xFFFFFFFFu, 31u, 32u},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mathUtils_floorLog2(c.x), c.floorLog2) << c.x;
        EXPECT_EQ(mathUtils_ceilLog2(c.x), c.ceilLog2) << c.x;
    }
    // Exact for every power of two.
    for (uint32_t k = 0; k < 32u; k++) {
        EXPECT_EQ(mathUtils_ceilLog2(1u << k), k);
        EXPECT_EQ(mathUtils_floorLog2(1u << k), k);
    }
}

TEST(MathUtils, HanningAndBlackmanWindows)
{
    uint32_t win[8];
    mathUtils_genWindow(win, 3u, 3u, MATHUTILS_WIN_HANNING, 15u);
    EXPECT_EQ(win[0], 0u);
    EXPECT_EQ(win[1], 32767u);  // 32768 is clamped to full scale minus 1
    EXPECT_EQ(win[2], 0u);

    // 32768 * (1 - cos(2 pi i / 7)) / 2, with phi and phi * i in single precision.
    mathUtils_genWindow(win, 8u, 8u, MATHUTILS_WIN_HANNING, 15u);
    const uint32_t hanning[8] = {0u, 6169u, 20030u, 31145u, 31145u, 20030u, 6169u, 0u};
    for (uint32_t i = 0; i < 8u; i++) {
        EXPECT_EQ(win[i], hanning[i]) << i;
    }

    // 32768 * (0.42 - 0.5 cos(pi i / 2) + 0.08 cos(pi i)); at the ends the
    // single-precision constants leave a value just below 0.
    mathUtils_genWindow(win, 5u, 5u, MATHUTILS_WIN_BLACKMAN, 15u);
    const uint32_t blackman[5] = {0u, 11141u, 32767u, 11141u, 0u};
    for (uint32_t i = 0; i < 5u; i++) {
        EXPECT_EQ(win[i], blackman[i]) << i;
    }
}

TEST(MathUtils, RectangularPrefixAndOtherTypes)
{
    uint32_t win[6] = {7u, 7u, 7u, 7u, 7u, 7u};
    mathUtils_genWindow(win, 6u, 4u, MATHUTILS_WIN_RECT, 15u);
    for (uint32_t i = 0; i < 4u; i++) {
        EXPECT_EQ(win[i], 2048u) << i;  // a sixteenth of full scale
    }
    EXPECT_EQ(win[4], 7u);  // only the prefix asked for
    mathUtils_genWindow(win, 6u, 6u, 3u, 15u);  // unknown type: unchanged
    EXPECT_EQ(win[5], 7u);
    EXPECT_EQ(win[0], 2048u);
    mathUtils_genWindow(win, 6u, 0u, MATHUTILS_WIN_HANNING, 15u);  // nothing generated
    EXPECT_EQ(win[0], 2048u);
}

TEST(MathUtils, EdgeValuesFollowTheCore)
{
    // A one-point window divides by zero: the coefficient is NaN, which the
    // core converts to 0.
    uint32_t win[3] = {9u, 9u, 9u};
    mathUtils_genWindow(win, 1u, 1u, MATHUTILS_WIN_HANNING, 15u);
    EXPECT_EQ(win[0], 0u);
    win[0] = 9u;
    mathUtils_genWindow(win, 1u, 1u, MATHUTILS_WIN_BLACKMAN, 15u);
    EXPECT_EQ(win[0], 0u);
    // Full scale 1 << 31 and 1 << 32 (the core's shift gives 0, so every
    // coefficient reaches "full scale" and becomes 0 - 1).
    mathUtils_genWindow(win, 3u, 3u, MATHUTILS_WIN_HANNING, 31u);
    EXPECT_EQ(win[0], 0u);
    EXPECT_EQ(win[1], 0x7FFFFFFFu);
    mathUtils_genWindow(win, 3u, 3u, MATHUTILS_WIN_HANNING, 32u);
    EXPECT_EQ(win[1], 0xFFFFFFFFu);
    mathUtils_genWindow(win, 3u, 3u, MATHUTILS_WIN_RECT, 40u);
    EXPECT_EQ(win[0], 0u);
}
