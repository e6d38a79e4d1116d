// The spectrum feature extraction reproduces the references of its test bench.
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "alg/featExtract/spectrum/featExtract.h"
#include "bench_files.h"

BENCH_HOOKS(featExtract)

TEST(TestBench, SpectralfeaturesReferencesMatchTheLibrary)
{
    // The config holds a count n, then five words per test: numFreqBins, freqStep, low, up and
    // shiftMode. The three middle words are float bit patterns.
    const auto cfg = readBench<uint32_t>("spectralfeatures/fileCfgIn.bin");
    const auto spectra = readBench<float>("spectralfeatures/fileSpecIn.bin");
    const auto ref = readBench<float>("spectralfeatures/fileFeatRef.bin");
    ASSERT_FALSE(cfg.empty());
    const uint32_t n = cfg[0];
    // For example, n=48 requires 1 + 240 = 241 words.
    ASSERT_EQ(cfg.size(), 1u + 5u * n);
    ASSERT_EQ(ref.size(), 6u * n);
    size_t offset = 0;
    uint32_t failed = 0;
    for (uint32_t t = 0; t < n; t++) {
        const uint32_t *w = &cfg[1 + 5 * t];
        FeatExtract_moduleConfig c;
        memset(&c, 0, sizeof(c));
        c.numFreqBins = w[0];
        // memcpy copies the word's bits into the float field without any numeric conversion.
        memcpy(&c.freqStep, &w[1], 4);
        memcpy(&c.pwrThre.low, &w[2], 4);
        memcpy(&c.pwrThre.up, &w[3], 4);
        c.specShiftMode = w[4];
        // The spectra are stored back to back, and offset walks through them. Each test consumes
        // numFreqBins floats.
        ASSERT_LE(offset + c.numFreqBins, spectra.size());
        std::vector<float> spec(spectra.begin() + static_cast<ptrdiff_t>(offset),
                                spectra.begin() + static_cast<ptrdiff_t>(offset + c.numFreqBins));
        offset += c.numFreqBins;
        int32_t err = -1;
        // Each test has its own configuration, so each gets a fresh handle. The handle is deleted
        // right after compute, and out is the test's own local copy.
        void *h = featExtract_create(&c, &err);
        ASSERT_NE(h, nullptr) << "test " << t;
        FeatExtract_featOutput out;
        featExtract_compute(h, spec.data(), &out);
        featExtract_delete(h);
        // The six features are read as consecutive floats starting at fLow.
        const float *f = &out.fLow;
        for (int k = 0; k < 6; k++) {
            const bool ok = matches(f[k], ref[t * 6 + k], 0.001f);
            EXPECT_TRUE(ok) << "test " << t << " feature " << k << ": " << f[k] << " vs " << ref[t * 6 + k];
            failed += ok ? 0 : 1;
        }
    }
    // Using up every spectrum float exactly shows that the config file and the spectrum file
    // agree.
    EXPECT_EQ(offset, spectra.size());
    EXPECT_EQ(failed, 0u);
}
