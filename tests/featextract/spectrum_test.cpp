// Spectrum-based feature extraction: configuration checks and allocation
// paths, the features of spectra whose answers are known in closed form, the
// rotation utilities, and golden cases from the training tool's independent
// float32 reference.
#include <float.h>
#include <math.h>
#include <string.h>

#include <gtest/gtest.h>

#include "../classifier/test_heap.h"
#include "alg/featExtract/spectrum/featExtract.h"

TEST_HEAP_HOOKS(featExtract)

namespace {

#include "spectrum_golden.inc"

constexpr uint32_t kRecordBytes = sizeof(FeatExtract_moduleInstance);

// All other fields are zero, so no scratch buffer is given and the module must allocate its own
// array.
FeatExtract_moduleConfig config(uint32_t n, float step, float low, float up, uint32_t mode)
{
    FeatExtract_moduleConfig c;
    memset(&c, 0, sizeof(c));
    c.numFreqBins = n;
    c.freqStep = step;
    c.pwrThre.low = low;
    c.pwrThre.up = up;
    c.specShiftMode = mode;
    return c;
}

class SpectrumFeatures : public ::testing::Test {
protected:
    void SetUp() override { gTestHeap.reset(); }
    void TearDown() override
    {
        featExtract_delete(handle);
        EXPECT_EQ(gTestHeap.liveBlocks(), 0);
        EXPECT_EQ(gTestHeap.badReleases, 0);
    }
    // Creates an instance that the fixture deletes.
    void create(const FeatExtract_moduleConfig &c)
    {
        int32_t err = -1;
        handle = featExtract_create(&c, &err);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(err, FEATEXTRACT_EOK);
    }
    // Fills the output with 0xFF bytes, a NaN pattern as a float, so any feature the module leaves
    // unwritten fails every comparison.
    FeatExtract_featOutput compute(float *spec)
    {
        FeatExtract_featOutput out;
        memset(&out, 0xFF, sizeof(out));
        featExtract_compute(handle, spec, &out);
        return out;
    }
    void *handle = nullptr;
};

TEST_F(SpectrumFeatures, RefusesBadConfigurations)
{
    struct {
        FeatExtract_moduleConfig c;
        int calls;  // allocations attempted before the refusal
    } cases[] = {
        {config(1025, 1.0f, 10, 90, 0), 0},  {config(1, 1.0f, 10, 90, 0), 0},       {config(0, 1.0f, 10, 90, 0), 0},
        {config(64, 1.0f, 60, 40, 0), 1},    {config(64, 1.0f, -1, 40, 0), 1},      {config(64, 1.0f, 10, 101, 0), 1},
        {config(64, 1.0f, NAN, 90, 0), 1},   {config(64, 1.0f, 10, NAN, 0), 1},     {config(64, 1.0f, 10, 90, 3), 1},
    };
    // Bin counts outside 2 to 1024 are refused before any allocation. Bad thresholds (low above
    // up, below 0, above 100 or NaN) and a shift mode above 2 are refused after the record is
    // allocated, and that record must then be released.
    for (const auto &k : cases) {
        gTestHeap.reset();
        int32_t err = 0;
        EXPECT_EQ(featExtract_create(&k.c, &err), nullptr) << k.c.numFreqBins << " " << k.c.pwrThre.low << " " << k.c.pwrThre.up;
        EXPECT_EQ(err, FEATEXTRACT_EINVAL);
        EXPECT_EQ(gTestHeap.calls, k.calls);
        EXPECT_EQ(gTestHeap.liveBlocks(), 0);
    }
    int32_t err = 0;
    EXPECT_EQ(featExtract_create(nullptr, &err), nullptr);
    EXPECT_EQ(err, FEATEXTRACT_EINVAL);
}

TEST_F(SpectrumFeatures, AcceptsTheLimits)
{
    // Both ends are accepted: 1024 bins with thresholds 0 and 100 in mode 2, and 2 bins with equal
    // thresholds in mode 1.
    const FeatExtract_moduleConfig cases[] = {config(1024, 1.0f, 0, 100, 2), config(2, 1.0f, 50, 50, 1)};
    for (const auto &c : cases) {
        int32_t err = -1;
        void *h = featExtract_create(&c, &err);
        EXPECT_NE(h, nullptr);
        EXPECT_EQ(err, FEATEXTRACT_EOK);
        featExtract_delete(h);
    }
}

TEST_F(SpectrumFeatures, UsesScratchOfExactlyFourNPlusFourBytes)
{
    static float scratch[65];
    FeatExtract_moduleConfig c = config(64, 1.0f, 10, 90, 0);
    c.scratchBuffer = scratch;
    // 4 × 64 + 4 = 260 bytes, the size of the 65-float cumulative array, so the scratch becomes
    // cumPwr and only the record is allocated.
    c.scratchBufferSizeInBytes = 4 * 64 + 4;
    create(c);
    auto *inst = static_cast<FeatExtract_moduleInstance *>(handle);
    EXPECT_FALSE(inst->internalMalloc);
    EXPECT_EQ(inst->cumPwr, scratch);
    ASSERT_EQ(gTestHeap.count, 1);
    EXPECT_EQ(gTestHeap.blocks[0].size, kRecordBytes);
}

TEST_F(SpectrumFeatures, AllocatesTheArrayWhenScratchIsShort)
{
    static float scratch[65];
    FeatExtract_moduleConfig c = config(64, 1.0f, 10, 90, 0);
    c.scratchBuffer = scratch;
    // Four bytes short, so the module allocates its own 260-byte array and sets internalMalloc.
    c.scratchBufferSizeInBytes = 4 * 64;
    create(c);
    EXPECT_TRUE(static_cast<FeatExtract_moduleInstance *>(handle)->internalMalloc);
    ASSERT_EQ(gTestHeap.count, 2);
    EXPECT_EQ(gTestHeap.blocks[1].size, 260u);
}

TEST_F(SpectrumFeatures, ReleasesEverythingWhenAnAllocationFails)
{
    // failAt 0 fails the record and failAt 1 the array; neither case may leak.
    for (int failAt = 0; failAt < 2; failAt++) {
        gTestHeap.reset();
        gTestHeap.failAt = failAt;
        const FeatExtract_moduleConfig c = config(64, 1.0f, 10, 90, 0);
        int32_t err = 0;
        EXPECT_EQ(featExtract_create(&c, &err), nullptr);
        EXPECT_EQ(err, FEATEXTRACT_ENOMEM);
        EXPECT_EQ(gTestHeap.liveBlocks(), 0);
    }
}

TEST_F(SpectrumFeatures, NoPowerGivesZerosAndLeavesTheSpectrum)
{
    for (uint32_t mode = 0; mode < 3; mode++) {
        gTestHeap.reset();
        int32_t err = -1;
        const FeatExtract_moduleConfig c = config(8, 1.0f, 10, 90, mode);
        void *h = featExtract_create(&c, &err);
        ASSERT_NE(h, nullptr);
        float spec[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        spec[2] = -1.0f;  // a total below zero counts as no power too
        spec[5] = 1.0f;
        FeatExtract_featOutput out;
        memset(&out, 0xFF, sizeof(out));
        // The total is 0 here, so the six features from fLow read 0 in every mode, and even the
        // shifting modes leave the spectrum unrotated.
        featExtract_compute(h, spec, &out);
        const float *f = &out.fLow;
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(f[i], 0.0f) << "mode " << mode << " feature " << i;
        }
        EXPECT_EQ(spec[2], -1.0f);
        EXPECT_EQ(spec[5], 1.0f);
        featExtract_delete(h);
    }
}

TEST_F(SpectrumFeatures, TwoBinsOfEqualPower)
{
    // Power in bins k = -1 and k = 0 (i = 3, 4 of 8): the cumulative power
    // crosses 25 %, 50 % and 75 % at -1, -0.5 and 0 (the bin edges in between).
    create(config(8, 1.0f, 25, 75, 0));
    float spec[8] = {0, 0, 0, 1, 1, 0, 0, 0};
    // Two equal bins carry 1 bit of entropy, divided by log2 8 = 3; bwPwr is 50 % of the total 2
    // times freqStep 1.
    const FeatExtract_featOutput out = compute(spec);
    EXPECT_FLOAT_EQ(out.fLow, -1.0f);
    EXPECT_FLOAT_EQ(out.fUp, 0.0f);
    EXPECT_FLOAT_EQ(out.medFreq, -0.5f);
    EXPECT_FLOAT_EQ(out.meanFreq, -0.5f);
    EXPECT_FLOAT_EQ(out.bwPwr, 1.0f);  // 50 % of 2
    EXPECT_FLOAT_EQ(out.sEntropy, 1.0f / 3.0f);
}

TEST_F(SpectrumFeatures, KnownSpectrumAgainstDirectFormulas)
{
    const uint32_t n = 32;
    const float step = 0.25f;
    create(config(n, step, 10, 90, 0));
    float spec[32];
    double sum = 0.0, moment = 0.0;
    for (uint32_t i = 0; i < n; i++) {
        const double k = static_cast<double>(i) - 16.0;
        // A Gaussian centred on k = 3 plus a ripple of 0 to 0.02 keeps every bin above 0, so log2
        // in the reference entropy is always defined.
        spec[i] = static_cast<float>(exp(-0.5 * (k - 3.0) * (k - 3.0) / 9.0) + 0.01 * static_cast<double>(i % 3));
        sum += static_cast<double>(spec[i]);
        moment += static_cast<double>(spec[i]) * k;
    }
    double entropy = 0.0;
    for (uint32_t i = 0; i < n; i++) {
        const double p = static_cast<double>(spec[i]) / sum;
        entropy -= p * log2(p);
    }
    const FeatExtract_featOutput out = compute(spec);
    EXPECT_NEAR(out.meanFreq, moment / sum * static_cast<double>(step), 1e-5);  // the centroid
    // bwPwr is the share between the thresholds, 90 - 10 = 80 %, of the total times the step; the
    // entropy is normalised by log2 32 = 5.
    EXPECT_NEAR(out.bwPwr, 0.8 * sum * static_cast<double>(step), 1e-5);
    EXPECT_NEAR(out.sEntropy, entropy / 5.0, 1e-5);
    EXPECT_LT(out.fLow, out.medFreq);
    EXPECT_LT(out.medFreq, out.fUp);
    EXPECT_NEAR(out.medFreq, 3.0 * static_cast<double>(step), 0.1);
}

TEST_F(SpectrumFeatures, FlatSpectrumHasEntropyOne)
{
    create(config(64, 1.0f, 10, 90, 0));
    float spec[64];
    for (float &v : spec) {
        v = 0.7f;
    }
    // Equal bins give the largest entropy, log2 64, which the normalisation maps to 1.
    EXPECT_NEAR(compute(spec).sEntropy, 1.0f, 1e-6f);
}

TEST_F(SpectrumFeatures, SingleBinMeanAndItsShiftToTheCentre)
{
    int32_t err = -1;
    const FeatExtract_moduleConfig c = config(64, 0.5f, 10, 90, 0);
    void *plain = featExtract_create(&c, &err);
    ASSERT_NE(plain, nullptr);
    create(config(64, 0.5f, 10, 90, 1));
    const uint32_t bins[] = {0u, 20u, 40u, 63u};
    // Bin i stands for k = i - 32, so its frequency is (i - 32) × 0.5. Mode 0 leaves spec
    // untouched, while mode 1 rotates it in place until the peak sits at index 32, where the mean
    // frequency is 0.
    for (uint32_t i : bins) {
        float spec[64] = {};
        spec[i] = 3.0f;
        FeatExtract_featOutput out;
        featExtract_compute(plain, spec, &out);
        EXPECT_FLOAT_EQ(out.meanFreq, (static_cast<float>(i) - 32.0f) * 0.5f) << i;
        EXPECT_EQ(out.sEntropy, 0.0f) << i;
        EXPECT_EQ(spec[i], 3.0f) << i;
        out = compute(spec);  // centred on its mean frequency
        EXPECT_EQ(spec[32], 3.0f) << i;
        EXPECT_EQ(out.meanFreq, 0.0f) << i;
    }
    featExtract_delete(plain);
}

TEST_F(SpectrumFeatures, LowThresholdZeroStartsAtTheFirstEdge)
{
    // With a zero first bin the expected fLow is 0, the value featExtract_linearInterpolate gives
    // for equal ordinates in NearestBinAndInterpolation.
    create(config(16, 2.0f, 0, 50, 0));
    float filled[16], empty[16];
    for (int i = 0; i < 16; i++) {
        filled[i] = 1.0f;
        empty[i] = (i == 0) ? 0.0f : 1.0f;
    }
    EXPECT_EQ(compute(filled).fLow, -16.0f);  // kStart x freqStep
    EXPECT_EQ(compute(empty).fLow, 0.0f);     // equal cumulative values
}

TEST_F(SpectrumFeatures, AllThePowerIsAlwaysReached)
{
    // A threshold of 100 % is the total (freqStep x sum), which the running
    // sum of spec x freqStep can miss through rounding. Find such spectra
    // and check that fUp is the last edge instead of NaN.
    create(config(64, 0.1f, 10, 100, 0));
    auto *inst = static_cast<FeatExtract_moduleInstance *>(handle);
    uint32_t seed = 12345u, found = 0;
    for (int trial = 0; trial < 200; trial++) {
        float spec[64];
        for (float &v : spec) {
            // A fixed linear congruential generator makes the trials repeatable; the top 24 bits,
            // scaled by 2^-24, give values in [0, 1).
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<float>(seed >> 8) * (1.0f / 16777216.0f);
        }
        float cum[64];
        featExtract_cumulativeWeightedSum(spec, 64, 0.1f, cum);
        const float total = 0.1f * featExtract_vectorSum(spec, 64);
        // Only spectra whose total exceeds the last running sum exercise the clamp; others are
        // skipped, and at least one must turn up.
        if (!(total > cum[63])) {
            continue;
        }
        found++;
        const FeatExtract_featOutput out = compute(spec);
        EXPECT_TRUE(isfinite(out.fUp)) << trial;
        // With 64 bins the last centre is k = 31. Interpolating the raw 65-entry cumulative array
        // at that total yields NaN, which compute must not return.
        EXPECT_EQ(out.fUp, 31.0f * 0.1f) << trial;  // clamped to the last bin centre
        EXPECT_TRUE(isnan(featExtract_interpFreq(inst->cumPwr, 0.1f, 65, total))) << trial;
    }
    EXPECT_GT(found, 0u);
}

TEST(SpectrumUtilities, RotationAndReversal)
{
    const struct {
        int32_t shifts;
        uint32_t s;  // effective right rotation
    } cases[] = {{0, 0}, {3, 3}, {8, 0}, {11, 3}, {-1, 7}, {-8, 0}, {-19, 5}, {INT32_MIN, 0}};
    for (const auto &k : cases) {
        float x[8];
        for (int i = 0; i < 8; i++) {
            x[i] = static_cast<float>(i);
        }
        featExtract_circularRotateVector(x, 8, k.shifts);
        for (uint32_t i = 0; i < 8; i++) {
            EXPECT_EQ(x[(i + k.s) % 8], static_cast<float>(i)) << "shift " << k.shifts;
        }
    }
    float y[5] = {1, 2, 3, 4, 5};
    // Reverses elements 1 to 3, giving 1, 4, 3, 2, 5.
    featExtract_reverseVector(y, 1, 3);
    EXPECT_EQ(y[0], 1.0f);
    EXPECT_EQ(y[1], 4.0f);
    EXPECT_EQ(y[3], 2.0f);
    EXPECT_EQ(y[4], 5.0f);
}

TEST(SpectrumUtilities, ShiftAroundAPeak)
{
    // N = 64: a peak at 40 rotates by -8 (right by 56), one at 20 right by 12.
    const uint32_t peaks[] = {40u, 20u};
    for (uint32_t p : peaks) {
        float x[64];
        for (int i = 0; i < 64; i++) {
            x[i] = static_cast<float>(i);
        }
        // The peak's frequency is (p - 32) × 1; rotating puts p at index 32, so index 0 then holds
        // (p + 32) mod 64.
        featExtract_specShiftAroundFreq(x, 64, 1.0f, static_cast<float>(p) - 32.0f);
        EXPECT_EQ(x[32], static_cast<float>(p));
        EXPECT_EQ(x[0], static_cast<float>((p + 32) % 64));
    }
}

TEST(SpectrumUtilities, NearestBinAndInterpolation)
{
    // For 8 bins the index is k + 4, with ties going to the lower k; frequencies beyond the ends
    // clamp to 0 and 7, and 2.6 rounds to k = 3.
    EXPECT_EQ(featExtract_freqToIndex(0.5f, 8, 1.0f), 4u);  // tie between k = 0 and 1: the lower
    EXPECT_EQ(featExtract_freqToIndex(-100.0f, 8, 1.0f), 0u);
    EXPECT_EQ(featExtract_freqToIndex(2.6f, 8, 1.0f), 7u);
    EXPECT_EQ(featExtract_linearInterpolate(1.0f, 5.0f, 2.0f, 2.0f, 2.0f), 0.0f);
    EXPECT_EQ(featExtract_linearInterpolate(1.0f, 5.0f, 0.0f, 4.0f, 1.0f), 2.0f);
    const float p[4] = {0.5f, 0.25f, 0.25f, 0.0f};
    // The zero probability adds nothing: 0.5 × 1 + 2 × 0.25 × 2 = 1.5 bits.
    EXPECT_FLOAT_EQ(featExtract_vectorEntropy(p, 4), 1.5f);
}

TEST_F(SpectrumFeatures, GoldenCasesMatchTheReference)
{
    for (int i = 0; i < kSpectrumGoldenCount; i++) {
        const SpectrumGoldenCase &g = kSpectrumGoldenCases[i];
        gTestHeap.reset();
        const FeatExtract_moduleConfig c = config(g.numFreqBins, g.freqStep, g.low, g.up, g.shiftMode);
        int32_t err = -1;
        void *h = featExtract_create(&c, &err);
        ASSERT_NE(h, nullptr);
        float spec[128];
        memcpy(spec, kSpectrumGoldenSpectra + g.specOffset, g.numFreqBins * sizeof(float));
        FeatExtract_featOutput out;
        featExtract_compute(h, spec, &out);
        // The last two values are the spectrum's ends after compute, which checks the shift modes'
        // in-place rotation.
        const float got[8] = {out.fLow, out.fUp, out.bwPwr, out.meanFreq, out.medFreq, out.sEntropy, spec[0], spec[g.numFreqBins - 1]};
        for (int k = 0; k < 8; k++) {
            const float want = kSpectrumGoldenOutputs[i][k];
            // NaN in either never counts as a match.
            EXPECT_FALSE(isnan(got[k]) || isnan(want)) << "case " << i << " value " << k;
            // The tolerance is 1e-5 absolute up to a magnitude of 1 and relative beyond it.
            EXPECT_NEAR(got[k], want, 1e-5f * fmaxf(1.0f, fabsf(want))) << "case " << i << " value " << k;
        }
        featExtract_delete(h);
    }
}

}  // namespace
