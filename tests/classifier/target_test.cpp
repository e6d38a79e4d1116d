// Target classifier: creation and its allocation paths, every layer with
// small hand-set weights, the approximate softmax over the whole input range,
// and a forward pass with the shipped weights against the float32 reference
// of the training tool.
#include <float.h>
#include <math.h>
#include <string.h>

#include <gtest/gtest.h>

#include "alg/classifier/target/classifier.h"
#include "test_heap.h"

// Checks the target classifier, which accepts only 30 frames of 4 features and 2 classes, against
// the shared test heap. Create either places its four work arrays in a caller's scratch buffer of
// at least classifier_bytes_needed bytes or allocates each one after the record, and delete
// releases whatever create allocated. The layers are tested one by one with hand-set weights,
// among them the causal convolutions, layer normalisation, pooling and the approximate softmax.
// Full predictions are then compared with the golden logits and probabilities.
TEST_HEAP_HOOKS(classifier)

namespace {

#include "target_golden.inc"

constexpr uint32_t kRecordBytes = sizeof(Classifier_moduleInstance);

// Zeroing leaves scratchBuffer null, so the heap path is the default; 30, 4 and 2 is the only
// shape create accepts.
Classifier_moduleConfig validConfig()
{
    Classifier_moduleConfig c;
    memset(&c, 0, sizeof(c));
    c.num_frames = 30;
    c.num_features = 4;
    c.num_classes = 2;
    return c;
}

class TargetClassifier : public ::testing::Test {
protected:
    void SetUp() override { gTestHeap.reset(); }
    void TearDown() override { EXPECT_EQ(gTestHeap.badReleases, 0); }
};

TEST_F(TargetClassifier, RejectsAnyOtherShapeWithoutAllocating)
{
    // Each shape changes one dimension of 30, 4, 2, or zeroes all three; calls staying 0 shows
    // validation runs before any allocation.
    const int32_t shapes[][3] = {{30, 4, 3}, {29, 4, 2}, {30, 5, 2}, {0, 0, 0}, {30, 4, 1}};
    for (const auto &s : shapes) {
        Classifier_moduleConfig c = validConfig();
        c.num_frames = s[0];
        c.num_features = s[1];
        c.num_classes = s[2];
        int32_t err = 0;
        EXPECT_EQ(classifier_create(&c, &err), nullptr) << s[0] << " " << s[1] << " " << s[2];
        EXPECT_EQ(err, CLASSIFIER_EINVAL);
    }
    int32_t err = 0;
    EXPECT_EQ(classifier_create(nullptr, &err), nullptr);
    EXPECT_EQ(err, CLASSIFIER_EINVAL);
    EXPECT_EQ(gTestHeap.calls, 0);
}

TEST_F(TargetClassifier, UsesAScratchBufferOfTheNeededSize)
{
    static float scratch[CLASSIFIER_SCRATCH_BYTES / sizeof(float)];
    // 5896 bytes is 1474 floats: arr1 takes 480, arr2 960, dense_in 32 and dense_out 2, which
    // gives the offsets below of 480, 480 + 960 = 1440 and 1472.
    EXPECT_EQ(classifier_bytes_needed(), 5896u);
    Classifier_moduleConfig c = validConfig();
    c.scratchBuffer = scratch;
    c.scratchBufferSizeInBytes = classifier_bytes_needed();
    int32_t err = -1;
    auto *inst = static_cast<Classifier_moduleInstance *>(classifier_create(&c, &err));
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(err, CLASSIFIER_EOK);
    EXPECT_FALSE(inst->internalMalloc);
    EXPECT_EQ(inst->arr1, scratch);
    EXPECT_EQ(inst->arr2, scratch + 480);
    EXPECT_EQ(inst->dense_in, scratch + 1440);
    EXPECT_EQ(inst->dense_out, scratch + 1472);
    ASSERT_EQ(gTestHeap.count, 1);  // the record only
    EXPECT_EQ(gTestHeap.blocks[0].size, kRecordBytes);
    classifier_delete(inst);
    EXPECT_EQ(gTestHeap.liveBlocks(), 0);
}

TEST_F(TargetClassifier, AllocatesTheWorkArraysWithoutUsableScratch)
{
    static float scratch[CLASSIFIER_SCRATCH_BYTES / sizeof(float)];
    struct {
        float *buffer;
        uint32_t bytes;
    } cases[] = {{scratch, 5895u}, {nullptr, 100000u}, {nullptr, 0u}};
    for (const auto &k : cases) {
        gTestHeap.reset();
        Classifier_moduleConfig c = validConfig();
        c.scratchBuffer = k.buffer;
        c.scratchBufferSizeInBytes = k.bytes;
        int32_t err = -1;
        auto *inst = static_cast<Classifier_moduleInstance *>(classifier_create(&c, &err));
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(err, CLASSIFIER_EOK);
        EXPECT_TRUE(inst->internalMalloc);
        const uint32_t sizes[] = {kRecordBytes, 1920u, 3840u, 128u, 8u};
        ASSERT_EQ(gTestHeap.count, 5);
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(gTestHeap.blocks[i].size, sizes[i]) << "allocation " << i;
        }
        classifier_delete(inst);
        // Five releases for five blocks: delete frees each array and the record when
        // internalMalloc is set.
        EXPECT_EQ(gTestHeap.releases, 5);
        EXPECT_EQ(gTestHeap.liveBlocks(), 0);
        EXPECT_EQ(gTestHeap.badReleases, 0);
    }
}

TEST_F(TargetClassifier, ReleasesEverythingWhenAnAllocationFails)
{
    for (int failAt = 0; failAt < 5; failAt++) {
        gTestHeap.reset();
        gTestHeap.failAt = failAt;
        Classifier_moduleConfig c = validConfig();
        int32_t err = 0;
        EXPECT_EQ(classifier_create(&c, &err), nullptr) << "failing allocation " << failAt;
        EXPECT_EQ(err, CLASSIFIER_ENOMEM);
        // A call count of failAt + 1 shows that create stops at the failed allocation and never
        // tries the later ones.
        EXPECT_EQ(gTestHeap.calls, failAt + 1);
        EXPECT_EQ(gTestHeap.liveBlocks(), 0);
        EXPECT_EQ(gTestHeap.badReleases, 0);
    }
}

TEST_F(TargetClassifier, DeleteOfNullCallsNoHook)
{
    classifier_delete(nullptr);
    EXPECT_EQ(gTestHeap.releases, 0);
}

// ---- layers -------------------------------------------------------------------

// 3 frames x 2 channels, 3 taps, 2 filters.
const float kConvIn[6] = {1.0f, 2.0f, 3.0f, -1.0f, 0.5f, 4.0f};
// Laid out filter, then tap, then channel; tap 2 is the current frame, tap 1 the one before and
// tap 0 two before, with frames before 0 read as zero.
const float kConvW[12] = {1, 0, 0, 1, 1, 1,   // filter 0: taps 0, 1, 2
                          0, 0, 0, 0, -1, 0};  // filter 1: only the current frame's channel 0, negated
const float kConvB[2] = {0.5f, 1.0f};
// Filter 0 at frame 2 takes 0.5 + 4 from the current frame, -1 from the previous frame's channel 1
// and 1 from frame 0's channel 0, and with the bias of 0.5 gives 5; filter 1 at frame 1 is -3 + 1
// = -2, stored as 0, so ReLU is applied.
const float kConvOut[6] = {3.5f, 0.0f, 4.5f, 0.0f, 5.0f, 0.5f};

TEST(TargetLayers, CausalConvolutionsWithHandSetWeights)
{
    float out[6];
    conv1_op(3, 2, 3, 2, kConvIn, out, kConvW, kConvB);
    for (int i = 0; i < 6; i++) {
        EXPECT_FLOAT_EQ(out[i], kConvOut[i]) << "conv1 output " << i;
    }
    memset(out, 0, sizeof(out));
    // conv2_op must give the same outputs, so both layers share this layout and activation.
    conv2_op(3, 2, 3, 2, kConvIn, out, kConvW, kConvB);
    for (int i = 0; i < 6; i++) {
        EXPECT_FLOAT_EQ(out[i], kConvOut[i]) << "conv2 output " << i;
    }
}

TEST(TargetLayers, OutputFramesDependOnlyOnTheirPast)
{
    // Changing one input frame must leave every earlier output frame bit-identical and alter that
    // frame's own output, so no tap reads ahead.
    float base[6], changed[6], in[6];
    conv1_op(3, 2, 3, 2, kConvIn, base, kConvW, kConvB);
    memcpy(in, kConvIn, sizeof(in));
    in[4] = 100.0f;  // frame 2
    conv1_op(3, 2, 3, 2, in, changed, kConvW, kConvB);
    EXPECT_EQ(memcmp(base, changed, 4 * sizeof(float)), 0);  // frames 0 and 1
    EXPECT_NE(base[4], changed[4]);
    memcpy(in, kConvIn, sizeof(in));
    in[2] = 100.0f;  // frame 1
    conv1_op(3, 2, 3, 2, in, changed, kConvW, kConvB);
    EXPECT_EQ(memcmp(base, changed, 2 * sizeof(float)), 0);  // frame 0
    EXPECT_NE(base[2], changed[2]);
}

TEST(TargetLayers, InverseSquareRootIsWithinOneNewtonStep)
{
    const float xs[] = {1.0f, 4.0f, 0.25f, 2.0f, 100.0f, 1e-5f, 12345.0f};
    for (float x : xs) {
        // From 1e-5 to 12345, the result times the true square root must be within 0.2 percent of
        // 1.
        EXPECT_NEAR(invSquareRoot(x) * sqrtf(x), 1.0f, 2e-3f) << x;
    }
}

TEST(TargetLayers, LayerNormUsesOneMeanAndVarianceForTheWholeTensor)
{
    float t[4] = {1.0f, 2.0f, 3.0f, 4.0f};  // 2 frames x 2 channels
    const float gamma[2] = {1.0f, 2.0f}, beta[2] = {0.0f, 1.0f};
    // gamma and beta are indexed by channel, so entries 1 and 3, which belong to channel 1, are
    // scaled by 2 and shifted by 1 after normalising.
    layer_norm(2, 2, 1e-5f, t, gamma, beta);
    const float s = 1.0f / sqrtf(1.25f + 1e-5f);  // mean 2.5, variance 1.25
    const float expect[4] = {-1.5f * s, -0.5f * s * 2.0f + 1.0f, 0.5f * s, 1.5f * s * 2.0f + 1.0f};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(t[i], expect[i], 3e-3f) << i;
    }
}

TEST(TargetLayers, PoolingAndDenseLayer)
{
    const float in[6] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 9.0f};
    float pooled[2];
    // Each channel is averaged over the frames: (1 + 3 + 5) / 3 = 3 and (2 + 4 + 9) / 3 = 5.
    gav1d(3, 2, in, pooled);
    EXPECT_NEAR(pooled[0], 3.0f, 1e-6f);
    EXPECT_NEAR(pooled[1], 5.0f, 1e-6f);

    const float x[3] = {1.0f, 2.0f, 3.0f};
    const float w[6] = {1.0f, 0.0f, -1.0f, 0.5f, 0.5f, 0.5f};
    const float b[2] = {0.25f, -1.0f};
    float y[2];
    // There is no activation argument here: row 0 gives 1 - 3 + 0.25 = -1.75 and keeps its sign.
    dense_op(2, 3, x, y, w, b);
    EXPECT_FLOAT_EQ(y[0], -1.75f);  // no activation
    EXPECT_FLOAT_EQ(y[1], 2.0f);

    EXPECT_EQ(relu_func(-0.5f), 0.0f);
    EXPECT_EQ(relu_func(0.0f), 0.0f);
    EXPECT_EQ(relu_func(2.5f), 2.5f);
}

TEST(TargetLayers, ApproximateExponential)
{
    // The result is exact at 0, -16 and 16, where 16 gives 65536, two to the 16th; between -1 and
    // 1 it is within 4 percent of expf.
    EXPECT_EQ(exp_approx(0.0f), 1.0f);
    EXPECT_EQ(exp_approx(-16.0f), 0.0f);
    EXPECT_EQ(exp_approx(16.0f), 65536.0f);
    const float xs[] = {-1.0f, -0.5f, 0.5f, 1.0f};
    for (float x : xs) {
        EXPECT_NEAR(exp_approx(x) / expf(x), 1.0f, 0.04f) << x;
    }
}

TEST(TargetLayers, SoftmaxOfEqualLogitsIsOneHalf)
{
    // Equal pairs must give exactly 0.5 each, including -100, which lies below the -16 where
    // exp_approx already gives 0, and FLT_MAX.
    const float logits[][2] = {{0.0f, 0.0f}, {3.0f, 3.0f}, {-100.0f, -100.0f}, {-16.0f, -16.0f}, {FLT_MAX, FLT_MAX}};
    for (const auto &l : logits) {
        float p[2];
        softmax_func_approx(l, p);
        EXPECT_EQ(p[0], 0.5f) << l[0];
        EXPECT_EQ(p[1], 0.5f) << l[0];
    }
}

TEST(TargetLayers, SoftmaxIsMonotonicAndFiniteOverTheWholeRange)
{
    // Ascending first logit against a second logit of 0.
    const float sweep[] = {-INFINITY, -FLT_MAX, -1e30f, -4096.0f, -48.0f, -32.0f, -20.0f, -16.0f, -15.5f,
                           -15.0f,    -10.0f,   -1.0f,  0.0f,     1.0f,   10.0f,  100.0f, 1000.0f, 3000.0f,
                           3072.0f,   4080.0f,  5000.0f, 1e30f,   FLT_MAX, INFINITY};
    float previous = 0.0f;
    for (float x : sweep) {
        const float logits[2] = {x, 0.0f};
        float p[2];
        softmax_func_approx(logits, p);
        // Every step must give finite probabilities in [0, 1] that sum to 1, with p[0] never
        // falling as the first logit rises.
        EXPECT_TRUE(isfinite(p[0]) && isfinite(p[1])) << x;
        EXPECT_GE(p[0], 0.0f) << x;
        EXPECT_LE(p[0], 1.0f) << x;
        EXPECT_NEAR(p[0] + p[1], 1.0f, 1e-6f) << x;
        EXPECT_GE(p[0], previous) << x;
        previous = p[0];
    }
    // Far below -16 the bare approximation would favour the smaller logit.
    const float low[2] = {-48.0f, 0.0f};
    float p[2];
    softmax_func_approx(low, p);
    EXPECT_LT(p[0], 1e-6f);
    EXPECT_GT(p[1], 0.999f);
}

// ---- shipped weights ------------------------------------------------------------

TEST_F(TargetClassifier, ShippedWeightsMatchTheReferenceForwardPass)
{
    static float scratch[CLASSIFIER_SCRATCH_BYTES / sizeof(float)];
    Classifier_moduleConfig c = validConfig();
    c.scratchBuffer = scratch;
    c.scratchBufferSizeInBytes = sizeof(scratch);
    int32_t err = -1;
    auto *inst = static_cast<Classifier_moduleInstance *>(classifier_create(&c, &err));
    ASSERT_NE(inst, nullptr);
    for (int i = 0; i < kTargetGoldenCount; i++) {
        // Starting at NaN means any output that predict fails to write cannot pass the checks
        // below.
        float p[2] = {NAN, NAN};
        classifier_predict(inst, kTargetGoldenInput[i], p);
        for (int k = 0; k < 2; k++) {
            // EXPECT_NEAR fails on NaN: a NaN never passes as a match.
            EXPECT_NEAR(inst->dense_out[k], kTargetGoldenLogits[i][k], 1e-5f) << "observation " << i << " logit " << k;
            EXPECT_NEAR(p[k], kTargetGoldenProbs[i][k], 1e-5f) << "observation " << i << " class " << k;
        }
    }
    classifier_delete(inst);
}

TEST_F(TargetClassifier, ScratchAndInternalArraysGiveTheSameResult)
{
    static float scratch[CLASSIFIER_SCRATCH_BYTES / sizeof(float)];
    Classifier_moduleConfig c = validConfig();
    int32_t err = -1;
    // With one instance on the heap and one on scratch, the two must give bit-identical
    // probabilities, so where the arrays live does not change the arithmetic.
    void *internal = classifier_create(&c, &err);
    c.scratchBuffer = scratch;
    c.scratchBufferSizeInBytes = sizeof(scratch);
    void *external = classifier_create(&c, &err);
    ASSERT_NE(internal, nullptr);
    ASSERT_NE(external, nullptr);
    float a[2], b[2];
    classifier_predict(internal, kTargetGoldenInput[1], a);
    classifier_predict(external, kTargetGoldenInput[1], b);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    classifier_delete(internal);
    classifier_delete(external);
    EXPECT_EQ(gTestHeap.liveBlocks(), 0);
}

}  // namespace
