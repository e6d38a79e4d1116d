// Gesture classifier: creation and its allocation paths, the invalid-argument
// code, the layers with small hand-set weights, the approximate softmax over
// the whole input range, and a forward pass with the shipped weights against
// the float32 reference of the training tool.
#include <float.h>
#include <math.h>
#include <string.h>

#include <gtest/gtest.h>

#include "alg/classifier/gesture/classifier.h"
#include "test_heap.h"

// Runs the gesture classifier's create, predict and delete against the shared test heap, whose
// block counts, sizes and injected failures show what create allocates and that delete frees it.
// Each fixture test resets the heap in SetUp and fails in TearDown on a bad release. The layer
// tests call dense_op, relu_func, exp_approx and softmax_func_approx directly with hand-set
// numbers, and the last tests compare full predictions with the golden tables.
TEST_HEAP_HOOKS(classifier)

namespace {

#include "gesture_golden.inc"

constexpr uint32_t kRecordBytes = sizeof(Classifier_moduleInstance);

// Zeroing leaves scratchBuffer null with size 0, so create takes the heap path unless a test sets
// a buffer.
Classifier_moduleConfig demoConfig()
{
    Classifier_moduleConfig c;
    memset(&c, 0, sizeof(c));
    c.num_frames = 15;
    c.num_features = 6;
    c.num_classes = 8;
    return c;
}

class GestureClassifier : public ::testing::Test {
protected:
    void SetUp() override { gTestHeap.reset(); }
    void TearDown() override { EXPECT_EQ(gTestHeap.badReleases, 0); }
};

TEST_F(GestureClassifier, AllocatesRecordAndThreeArrays)
{
    Classifier_moduleConfig c = demoConfig();
    int32_t err = -1;
    auto *inst = static_cast<Classifier_moduleInstance *>(classifier_create(&c, &err));
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(err, CLASSIFIER_EOK);
    EXPECT_TRUE(inst->internalMalloc);
    EXPECT_EQ(inst->num_frames, 15);
    EXPECT_EQ(inst->num_features, 6);
    // The record comes first, then the three arrays; 32 bytes is 8 float scores, and 80 + 160 + 32
    // = 272 is the scratch size tested next.
    const uint32_t sizes[] = {kRecordBytes, 80u, 160u, 32u};
    ASSERT_EQ(gTestHeap.count, 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(gTestHeap.blocks[i].size, sizes[i]) << "allocation " << i;
    }
    classifier_delete(inst);
    EXPECT_EQ(gTestHeap.liveBlocks(), 0);
}

TEST_F(GestureClassifier, UsesScratchOnlyWhenItHoldsAllArrays)
{
    // 272 bytes holds all three arrays back to back; 271, one byte short, and 152 must both fall
    // back to four heap blocks, so scratch is used only when it holds everything.
    alignas(4) static uint8_t scratch[272];
    struct {
        uint32_t bytes;
        bool used;
    } cases[] = {{272u, true}, {271u, false}, {152u, false}};
    for (const auto &k : cases) {
        gTestHeap.reset();
        Classifier_moduleConfig c = demoConfig();
        c.scratchBuffer = reinterpret_cast<float *>(scratch);
        c.scratchBufferSizeInBytes = k.bytes;
        int32_t err = -1;
        auto *inst = static_cast<Classifier_moduleInstance *>(classifier_create(&c, &err));
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(inst->internalMalloc, !k.used) << k.bytes;
        EXPECT_EQ(gTestHeap.count, k.used ? 1 : 4) << k.bytes;
        if (k.used) {
            // The offsets follow the heap sizes: dense_arr2 starts after the 80 bytes of
            // dense_arr1, and dense_out 160 bytes later, at 240.
            EXPECT_EQ(reinterpret_cast<uint8_t *>(inst->dense_arr1), scratch);
            EXPECT_EQ(reinterpret_cast<uint8_t *>(inst->dense_arr2), scratch + 80);
            EXPECT_EQ(reinterpret_cast<uint8_t *>(inst->dense_out), scratch + 240);
        }
        classifier_delete(inst);
        EXPECT_EQ(gTestHeap.liveBlocks(), 0);
    }
}

TEST_F(GestureClassifier, RejectsClassCountsTheTablesDoNotHold)
{
    // 0, negatives, 9 and larger counts are all refused; calls staying 0 below shows the check
    // runs before any allocation.
    const int32_t counts[] = {0, -1, 9, 256, 100000};
    for (int32_t n : counts) {
        Classifier_moduleConfig c = demoConfig();
        c.num_classes = n;
        int32_t err = 0;
        EXPECT_EQ(classifier_create(&c, &err), nullptr) << n;
        EXPECT_EQ(err, CLASSIFIER_EINVAL) << n;
    }
    int32_t err = 0;
    EXPECT_EQ(classifier_create(nullptr, &err), nullptr);
    EXPECT_EQ(err, CLASSIFIER_EINVAL);
    EXPECT_EQ(gTestHeap.calls, 0);
    EXPECT_EQ(CLASSIFIER_ENOMEM, -9001);
    EXPECT_EQ(CLASSIFIER_EINVAL, -9002);
}

// The one-class score must equal the eight-class first score, so class 0 reads the same weights
// whatever num_classes is; softmax of a single score is exactly 1.
TEST_F(GestureClassifier, FewerClassesUseTheFirstRows)
{
    Classifier_moduleConfig c = demoConfig();
    int32_t err = -1;
    void *all = classifier_create(&c, &err);
    c.num_classes = 1;
    void *one = classifier_create(&c, &err);
    ASSERT_NE(all, nullptr);
    ASSERT_NE(one, nullptr);
    float p8[8], p1[1];
    classifier_predict(all, kGestureGoldenInput[0], p8);
    classifier_predict(one, kGestureGoldenInput[0], p1);
    EXPECT_EQ(static_cast<Classifier_moduleInstance *>(one)->dense_out[0],
              static_cast<Classifier_moduleInstance *>(all)->dense_out[0]);
    EXPECT_EQ(p1[0], 1.0f);
    classifier_delete(all);
    classifier_delete(one);
}

TEST_F(GestureClassifier, ReleasesEverythingWhenAnAllocationFails)
{
    // Failing each allocation in turn must return null with CLASSIFIER_ENOMEM and leave no live
    // block, so every earlier block is released.
    for (int failAt = 0; failAt < 4; failAt++) {
        gTestHeap.reset();
        gTestHeap.failAt = failAt;
        Classifier_moduleConfig c = demoConfig();
        int32_t err = 0;
        EXPECT_EQ(classifier_create(&c, &err), nullptr) << "failing allocation " << failAt;
        EXPECT_EQ(err, CLASSIFIER_ENOMEM);
        EXPECT_EQ(gTestHeap.liveBlocks(), 0);
        EXPECT_EQ(gTestHeap.badReleases, 0);
    }
    classifier_delete(nullptr);
}

// ---- layers -------------------------------------------------------------------

TEST(GestureLayers, DenseLayerWithAndWithoutReLU)
{
    const float x[3] = {1.0f, 2.0f, 3.0f};
    const float w[6] = {1.0f, 0.0f, -1.0f, 0.5f, 0.5f, 0.5f};
    const float b[2] = {0.25f, -1.0f};
    float hidden[2], last[2];
    // Each output is its weight row dotted with x plus its bias: row 0 gives 1 - 3 + 0.25 = -1.75,
    // row 1 gives 0.5 x 6 - 1 = 2; a last argument of 0 applies ReLU, while 1 leaves the scores
    // raw.
    dense_op(2, 3, x, hidden, w, b, 0u);
    dense_op(2, 3, x, last, w, b, 1u);
    EXPECT_EQ(hidden[0], 0.0f);  // -1.75 through ReLU
    EXPECT_FLOAT_EQ(hidden[1], 2.0f);
    EXPECT_FLOAT_EQ(last[0], -1.75f);
    EXPECT_FLOAT_EQ(last[1], 2.0f);
    EXPECT_EQ(relu_func(-1.0f), 0.0f);
    EXPECT_EQ(relu_func(1.5f), 1.5f);
}

TEST(GestureLayers, ApproximateExponential)
{
    EXPECT_EQ(exp_approx(-1024.0f), 0.0f);
    EXPECT_EQ(exp_approx(0.0f), 1.0f);
    const float xs[] = {-2.0f, -1.0f, 0.5f, 2.0f};
    for (float x : xs) {
        EXPECT_NEAR(exp_approx(x) / expf(x), 1.0f, 0.01f) << x;
    }
}

TEST(GestureLayers, SoftmaxOfEqualScoresIsUniform)
{
    // A uniform 1/8 for every value needs the result to depend only on the differences:
    // exp_approx(-1024) alone is 0, and eight such terms would give 0/0.
    const float values[] = {0.0f, 5.0f, -1024.0f, -3072.0f, 1e30f};
    for (float v : values) {
        float s[8], p[8];
        for (float &x : s) {
            x = v;
        }
        softmax_func_approx(s, p, 8);
        for (int i = 0; i < 8; i++) {
            EXPECT_NEAR(p[i], 0.125f, 1e-7f) << v;
        }
    }
}

TEST(GestureLayers, SoftmaxIsMonotonicAndFiniteOverTheWholeRange)
{
    // The first score rises from minus to plus infinity against 0, 1 and -1; each step must stay
    // finite and nonnegative and sum to 1, and p[0] may never fall.
    const float sweep[] = {-INFINITY, -FLT_MAX, -4096.0f, -3072.0f, -2048.0f, -1024.0f, -200.0f, -90.0f, -80.0f, -50.0f,
                           -1.0f,     0.0f,     1.0f,     50.0f,    80.0f,    90.0f,    200.0f,  1e30f,   INFINITY};
    float previous = 0.0f;
    for (float x : sweep) {
        float s[4] = {x, 0.0f, 1.0f, -1.0f}, p[4];
        softmax_func_approx(s, p, 4);
        float sum = 0.0f;
        for (float v : p) {
            EXPECT_TRUE(isfinite(v)) << x;
            EXPECT_GE(v, 0.0f) << x;
            sum += v;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << x;
        EXPECT_GE(p[0], previous) << x;
        previous = p[0];
    }
}

// ---- shipped weights ------------------------------------------------------------

TEST_F(GestureClassifier, ShippedWeightsMatchTheReferenceForwardPass)
{
    // Both the raw scores in dense_out and the probabilities must be within 1e-5 of the reference
    // for every golden observation.
    Classifier_moduleConfig c = demoConfig();
    int32_t err = -1;
    auto *inst = static_cast<Classifier_moduleInstance *>(classifier_create(&c, &err));
    ASSERT_NE(inst, nullptr);
    for (int i = 0; i < kGestureGoldenCount; i++) {
        float p[8];
        classifier_predict(inst, kGestureGoldenInput[i], p);
        for (int k = 0; k < 8; k++) {
            // EXPECT_NEAR fails on NaN: a NaN never passes as a match.
            EXPECT_NEAR(inst->dense_out[k], kGestureGoldenScores[i][k], 1e-5f) << "observation " << i << " class " << k;
            EXPECT_NEAR(p[k], kGestureGoldenProbs[i][k], 1e-5f) << "observation " << i << " class " << k;
        }
    }
    classifier_delete(inst);
}

// Setting entries 45 to 89 to 1e6 must leave the probabilities bit-identical, while a change to
// entry 44 alters them, so predict reads exactly the first 45 of the 90.
TEST_F(GestureClassifier, ReadsOnlyTheFirst45Features)
{
    Classifier_moduleConfig c = demoConfig();
    int32_t err = -1;
    void *inst = classifier_create(&c, &err);
    ASSERT_NE(inst, nullptr);
    float x[90], a[8], b[8];
    memcpy(x, kGestureGoldenInput[2], sizeof(x));
    classifier_predict(inst, x, a);
    for (int i = 45; i < 90; i++) {
        x[i] = 1e6f;
    }
    classifier_predict(inst, x, b);
    EXPECT_EQ(memcmp(a, b, sizeof(a)), 0);
    x[44] += 100.0f;
    classifier_predict(inst, x, b);
    EXPECT_NE(memcmp(a, b, sizeof(a)), 0);
    classifier_delete(inst);
}

}  // namespace
