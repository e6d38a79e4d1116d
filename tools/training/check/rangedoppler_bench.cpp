// The range-Doppler feature extraction reproduces the references of its
// test bench, driven as the demonstration program drives it.
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "alg/featExtract/rangeDoppler/featExtract.h"
#include "bench_files.h"

// BENCH_HOOKS(featExtract) provides the featExtract_malloc and featExtract_free functions the
// library calls. Both forward to malloc and free.
BENCH_HOOKS(featExtract)

TEST(TestBench, RangevelocityfeaturesReferencesMatchTheLibrary)
{
    // basicSpec holds eight uint16 words, read below as: history frames, points, azimuth FFT size,
    // elevation FFT size, range bins, Doppler bins, max range bins and min range bins.
    const auto spec = readBench<uint16_t>("rangevelocityfeatures/basicSpec.bin");
    const auto mats = readBench<uint32_t>("rangevelocityfeatures/detmatrices.bin");
    const auto cells = readBench<uint32_t>("rangevelocityfeatures/maxDetmatrix.bin");
    const auto angles = readBench<int16_t>("rangevelocityfeatures/elev_azim_indices.bin");
    const auto ref = readBench<float>("rangevelocityfeatures/featOutputRef.bin");
    ASSERT_EQ(spec.size(), 8u);
    // The frame count is fixed at 100 rather than read from a file, so every file size checked
    // below must agree with it.
    const uint32_t frames = 100, points = spec[1], ranges = spec[4], dopplers = spec[5];
    ASSERT_EQ(mats.size(), frames * ranges * dopplers);
    ASSERT_EQ(cells.size(), frames * points);
    // Each frame stores its points elevation values followed by its points azimuth values, hence
    // the factor of 2.
    ASSERT_EQ(angles.size(), frames * points * 2u);
    ASSERT_EQ(ref.size(), frames * 16u);

    // The config keeps pointers into these three buffers, and each frame refills them in place
    // before compute. They must not be resized while h exists, because a reallocation would leave
    // the config's pointers stale.
    std::vector<uint32_t> cellBuf(points);
    std::vector<int16_t> elev(points), azim(points);
    FeatExtract_moduleConfig c;
    memset(&c, 0, sizeof(c));
    c.numFrames = spec[0];
    c.noOfPts = static_cast<uint16_t>(points);
    c.azimuthFFTSize = spec[2];
    c.elevationFFTSize = spec[3];
    c.numRangeBins = ranges;
    c.numDopplerBins = static_cast<int32_t>(dopplers);
    c.maxNumRangeBins = spec[6];
    c.minNumRangeBins = spec[7];
    // The Doppler limits are not stored in basicSpec. With 32 Doppler bins, dopplers - 6 gives 26.
    c.minNumDopplerBins = 5;
    c.maxNumDopplerBins = dopplers - 6;
    c.detMatrixMax = cellBuf.data();
    c.elev_idx = elev.data();
    c.azim_idx = azim.data();
    int32_t err = -1;
    void *h = featExtract_create(&c, &err);
    ASSERT_NE(h, nullptr);
    FeatExtract_featOutput out;
    memset(&out, 0, sizeof(out));
    uint32_t failed = 0;
    for (uint32_t f = 0; f < frames; f++) {
        // points*4 bytes is points uint32 cell indexes. The two copies after it take the elevation
        // half and then the azimuth half of this frame's angle block.
        memcpy(cellBuf.data(), &cells[f * points], points * 4);
        memcpy(elev.data(), &angles[f * points * 2], points * 2);
        memcpy(azim.data(), &angles[f * points * 2 + points], points * 2);
        featExtract_compute(h, &mats[f * ranges * dopplers], static_cast<uint16_t>(f), &out);
        // The 16 features are read as consecutive floats, starting at rangeAvg.
        const float *v = &out.rangeAvg;
        for (int k = 0; k < 16; k++) {
            // The tolerance is 0.001 absolute, and matches also requires at most 1e-5 relative to
            // max(1, |want|).
            const bool ok = matches(v[k], ref[f * 16 + k], 0.001f);
            EXPECT_TRUE(ok) << "frame " << f << " feature " << k << ": " << v[k] << " vs " << ref[f * 16 + k];
            failed += ok ? 0 : 1;
        }
    }
    featExtract_delete(h);
    EXPECT_EQ(failed, 0u);
}
