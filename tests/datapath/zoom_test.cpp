// Zoom unit, CPU side: the fine DFT outputs are computed here from the exact
// DFT of a real tone between range bins (row b at frequency (f0 + b + 1) /
// zoomFftSize cycles per sample, f0 = interp x start, as the accelerator
// evaluates it); the unit must measure the tone within 0.01 bin.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include <datapath/dpu/zoomproc/finerange_internal.h>

namespace {

constexpr uint16_t kRangeBins = 64;
constexpr uint16_t kInterp = 16;
constexpr uint16_t kOneSide = 4;
constexpr uint16_t kDftBins = 2 * kOneSide * kInterp;
constexpr double kPi = 3.14159265358979323846;

struct Zoom {
    uint16_t peak = 0;
    DPU_ZoomProc_StaticConfig cfg{};
    cmplx32ImRe_t out[kDftBins];
    Zoom()
    {
        cfg.freqRes = 1.0f;
        cfg.zoomRngFactor = 1.0f;
        cfg.numRangeBins = kRangeBins;
        cfg.numDftBins = kDftBins;
        cfg.zoomFftSize = kInterp * kRangeBins;
        cfg.zoomSamplesOneSide = kOneSide;
        cfg.interpFactor = kInterp;
        cfg.peakLoc = &peak;
    }
    // The accelerator's DFT of 64 real 16-bit samples A cos(2 pi k0 n / 64).
    void tone(double k0)
    {
        const uint32_t start = zoomProc_coarseStart(peak, kOneSide, kRangeBins);
        for (uint32_t b = 0; b < kDftBins; ++b) {
            const double f = (static_cast<double>(start) * kInterp + b + 1.0) / (kInterp * kRangeBins);
            double re = 0.0;
            double im = 0.0;
            for (uint32_t n = 0; n < kRangeBins; ++n) {
                const double x = std::round(2000.0 * std::cos(2.0 * kPi * k0 * n / kRangeBins)) * 256.0;
                re += x * std::cos(2.0 * kPi * f * n);
                im -= x * std::sin(2.0 * kPi * f * n);
            }
            out[b] = {static_cast<int32_t>(std::lround(im)), static_cast<int32_t>(std::lround(re))};
        }
    }
};

}  // namespace

TEST(ZoomMeasure, ToneBetweenRangeBinsWithinOneHundredthOfABin)
{
    // Real samples: the tone's mirror image at -k0 leaks into the window, so the
    // tones lie near a quarter of the sampling rate, where the mirror is farthest.
    const double tones[] = {15.3, 16.5, 17.21, 14.62, 16.05};
    for (double k0 : tones) {
        Zoom z;
        z.peak = static_cast<uint16_t>(std::lround(k0));
        z.tone(k0);
        float meas = 0.0f;
        ASSERT_EQ(zoomProc_measure(&z.cfg, z.out, &meas), 0);
        EXPECT_NEAR(meas, k0, 0.01) << k0;
    }
}

TEST(ZoomMeasure, RangeScalesWithResolutionAndFactor)
{
    Zoom z;
    z.peak = 17;
    z.tone(17.21);
    z.cfg.freqRes = 0.05f;
    z.cfg.zoomRngFactor = 2.0f;
    float meas = 0.0f;
    ASSERT_EQ(zoomProc_measure(&z.cfg, z.out, &meas), 0);
    EXPECT_NEAR(meas, 17.21 * 0.1, 0.001);
}

TEST(ZoomMeasure, WindowEdgesPeaksAtTheEndsAndNoPower)
{
    EXPECT_EQ(zoomProc_coarseStart(3, 8, 64), 0u);
    EXPECT_EQ(zoomProc_coarseStart(62, 8, 64), 48u);
    EXPECT_EQ(zoomProc_coarseStart(30, 8, 64), 22u);
    Zoom z;
    z.peak = 20;
    std::memset(z.out, 0, sizeof z.out);
    float meas = -1.0f;
    EXPECT_EQ(zoomProc_measure(&z.cfg, z.out, &meas), DPU_ZOOMPROC_ENOPEAK);
    EXPECT_EQ(meas, -1.0f);
    z.out[0] = {0, 100};  // strongest at the first output: its own bin, no neighbour read
    ASSERT_EQ(zoomProc_measure(&z.cfg, z.out, &meas), 0);
    EXPECT_FLOAT_EQ(meas, (16.0f * 16.0f + 1.0f) / 16.0f);
    z.out[5] = {100, 0};  // two equal largest powers: the first wins
    z.out[4] = {0, 10};
    z.out[6] = {0, 10};
    ASSERT_EQ(zoomProc_measure(&z.cfg, z.out, &meas), 0);
    EXPECT_FLOAT_EQ(meas, (16.0f * 16.0f + 1.0f) / 16.0f);
    z.out[0] = {0, 0};  // a symmetric peak: offset 0
    ASSERT_EQ(zoomProc_measure(&z.cfg, z.out, &meas), 0);
    EXPECT_FLOAT_EQ(meas, (16.0f * 16.0f + 6.0f) / 16.0f);
    z.cfg.numDftBins = 3;  // search bounded by the outputs the DFT wrote
    z.out[5] = {0, 0};
    EXPECT_EQ(zoomProc_measure(&z.cfg, z.out, &meas), DPU_ZOOMPROC_ENOPEAK);
}

TEST(ZoomMeasure, SizesAndStartFrequencyChecked)
{
    Zoom z;
    z.peak = 20;
    EXPECT_EQ(zoomProc_checkSizes(&z.cfg), 0);
    EXPECT_EQ(zoomProc_checkStartFreq(&z.cfg, 16 * kInterp), 0);
    EXPECT_EQ(zoomProc_checkStartFreq(&z.cfg, 16 * kInterp + 1), DPU_ZOOMPROC_ECONFIG);
    z.peak = 25;  // a moved peak no longer matches the DFT's start
    EXPECT_EQ(zoomProc_checkStartFreq(&z.cfg, 16 * kInterp), DPU_ZOOMPROC_ECONFIG);
    z.cfg.zoomFftSize = 512;  // not interp x the range FFT size
    EXPECT_EQ(zoomProc_checkSizes(&z.cfg), DPU_ZOOMPROC_ECONFIG);
    z.cfg.zoomFftSize = 1024;
    z.cfg.numRangeBins = 48;
    z.cfg.interpFactor = 21;  // 1008: not a power of two
    z.cfg.zoomFftSize = 1008;
    EXPECT_EQ(zoomProc_checkSizes(&z.cfg), DPU_ZOOMPROC_ECONFIG);
}
