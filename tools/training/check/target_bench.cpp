// The target classifier reproduces the references of its test bench.
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "alg/classifier/target/classifier.h"
#include "bench_files.h"

// BENCH_HOOKS(classifier) defines the classifier_malloc and classifier_free hooks that the library
// calls, forwarding them to malloc and free.
BENCH_HOOKS(classifier)

TEST(TestBench, TargetsorterReferencesMatchTheLibrary)
{
    const auto cfg = readBench<uint32_t>("targetsorter/fileCfgIn_2layers.bin");
    const auto in = readBench<float>("targetsorter/fileFeatIn_2layers.bin");
    const auto ref = readBench<float>("targetsorter/filePredRef_2layers.bin");
    // The four config words are the count, frames, features and classes. The shapes must be 30, 4
    // and 2 to match the config below.
    ASSERT_EQ(cfg.size(), 4u);
    const uint32_t n = cfg[0];
    ASSERT_EQ(cfg[1], 30u);
    ASSERT_EQ(cfg[2], 4u);
    ASSERT_EQ(cfg[3], 2u);
    // Each window is 30 frames times 4 features, which is 120 floats. Each reference row is 2
    // probabilities.
    ASSERT_EQ(in.size(), n * 120u);
    ASSERT_EQ(ref.size(), n * 2u);
    Classifier_moduleConfig c;
    memset(&c, 0, sizeof(c));
    c.num_frames = 30, c.num_features = 4, c.num_classes = 2;
    int32_t err = -1;
    void *h = classifier_create(&c, &err);
    ASSERT_NE(h, nullptr);
    uint32_t failed = 0;
    for (uint32_t i = 0; i < n; i++) {
        float p[2];
        // Window i starts at float i*120, so i=3 reads in[360] to in[479].
        classifier_predict(h, &in[i * 120], p);
        for (int k = 0; k < 2; k++) {
            // For probabilities, the 1e-5 relative bound in matches is tighter than 0.005, so it
            // decides the result. Mismatches are only counted.
            failed += matches(p[k], ref[i * 2 + k], 0.005f) ? 0 : 1;
        }
    }
    classifier_delete(h);
    EXPECT_EQ(failed, 0u);
}
