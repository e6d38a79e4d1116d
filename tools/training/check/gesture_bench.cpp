// The gesture classifier reproduces the references of its test bench.
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "alg/classifier/gesture/classifier.h"
#include "bench_files.h"

// BENCH_HOOKS(classifier) defines the extern "C" functions classifier_malloc and classifier_free.
// They pass straight through to malloc and free, and the size given to the free hook is ignored.
BENCH_HOOKS(classifier)

TEST(TestBench, GesturesorterReferencesMatchTheLibrary)
{
    const auto cfg = readBench<uint32_t>("gesturesorter/fileCfgIn.bin");
    const auto in = readBench<float>("gesturesorter/fileFeatIn.bin");
    const auto ref = readBench<float>("gesturesorter/filePredRef.bin");
    // The config file holds four uint32 words: the observation count, then frames, features and
    // classes. These three shapes must equal the 15, 6 and 8 set in the module config below.
    ASSERT_EQ(cfg.size(), 4u);
    const uint32_t n = cfg[0];
    ASSERT_EQ(cfg[1], 15u);
    ASSERT_EQ(cfg[2], 6u);
    ASSERT_EQ(cfg[3], 8u);
    // Each observation is 15 frames times 6 features, which is 90 floats. Each reference row holds
    // 8 class probabilities.
    ASSERT_EQ(in.size(), n * 90u);
    ASSERT_EQ(ref.size(), n * 8u);
    Classifier_moduleConfig c;
    memset(&c, 0, sizeof(c));
    c.num_frames = 15, c.num_features = 6, c.num_classes = 8;
    int32_t err = -1;
    void *h = classifier_create(&c, &err);
    ASSERT_NE(h, nullptr);
    uint32_t failed = 0;
    for (uint32_t i = 0; i < n; i++) {
        float p[8];
        // Observation i starts at float i*90, so i=2 reads in[180] to in[269].
        classifier_predict(h, &in[i * 90], p);
        for (int k = 0; k < 8; k++) {
            // For probabilities at most 1, the 1e-5 relative bound in matches is stricter than
            // 0.005, so it is the one that decides. Failures are only counted here, not reported
            // one by one.
            failed += matches(p[k], ref[i * 8 + k], 0.005f) ? 0 : 1;
        }
    }
    classifier_delete(h);
    EXPECT_EQ(failed, 0u);
}
