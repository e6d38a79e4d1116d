// Gesture classifier: dense 45 -> 20 (ReLU) -> 40 (ReLU) -> classes, then an
// approximate softmax. The trained tables (classifier_weights.inc) are
// written by tools/training; the input standardisation is folded into the
// first layer.
#include "alg/classifier/gesture/classifier.h"

#include <string.h>

namespace {

#include "classifier_weights.inc"

// Work-array layout in a caller's scratch buffer: arr1 takes bytes 0 to 79 (20 floats), arr2
// starts at byte 80 and takes 160 bytes, and the scores start at byte 240, which is the 240 in the
// header's scratch size.
constexpr int32_t kHidden1 = 20;
constexpr int32_t kHidden2 = 40;
constexpr uint32_t kArr1Bytes = kHidden1 * sizeof(float);
constexpr uint32_t kArr2Bytes = kHidden2 * sizeof(float);
constexpr uint32_t kArr2Offset = kArr1Bytes;               // bytes
constexpr uint32_t kOutOffset = kArr2Offset + kArr2Bytes;  // bytes

// The trained tables must have exactly the shapes dense_op reads: one row per output unit, each
// row as long as the layer's input.
static_assert(sizeof(dense_wt_1) == sizeof(float) * kHidden1 * CLASSIFIER_NUM_INPUTS, "dense_wt_1");
static_assert(sizeof(dense_wt_2) == sizeof(float) * kHidden2 * kHidden1, "dense_wt_2");
static_assert(sizeof(dense_wt_3) == sizeof(float) * CLASSIFIER_NUM_CLASSES * kHidden2, "dense_wt_3");
static_assert(sizeof(dense_bias_3) == sizeof(float) * CLASSIFIER_NUM_CLASSES, "dense_bias_3");

// Score bytes for this instance; num_classes is 1 to 8 after create, so this is 4 to 32 bytes.
uint32_t outBytes(const Classifier_moduleInstance *inst)
{
    return static_cast<uint32_t>(inst->num_classes) * sizeof(float);
}

}  // namespace

extern "C" {

void *classifier_create(const Classifier_moduleConfig *config, int32_t *errCode)
{
    int32_t unused;
    // Pointing err at a local when the caller passes NULL lets every later write skip a null
    // check.
    int32_t *err = (errCode != nullptr) ? errCode : &unused;
    *err = CLASSIFIER_EOK;
    // The output layer has one table row per trained class: more classes would
    // read past the tables (and the 8-bit softmax loop would not end past 255).
    if ((config == nullptr) || (config->num_classes < 1) || (config->num_classes > CLASSIFIER_NUM_CLASSES)) {
        *err = CLASSIFIER_EINVAL;
        return nullptr;
    }

    auto *inst = static_cast<Classifier_moduleInstance *>(classifier_malloc(sizeof(Classifier_moduleInstance)));
    if (inst == nullptr) {
        *err = CLASSIFIER_ENOMEM;
        return nullptr;
    }
    // Zeroed pointers mark what was never allocated, so classifier_delete can release a half-built
    // instance.
    memset(inst, 0, sizeof(*inst));
    inst->num_frames = config->num_frames;
    inst->num_features = config->num_features;
    inst->num_classes = config->num_classes;

    // The scratch buffer is used only when it holds all three arrays, e.g. 240 + 4 x 3 = 252 bytes
    // for 3 classes; a smaller or null buffer falls back to classifier_malloc without an error.
    if ((config->scratchBuffer != nullptr) && (config->scratchBufferSizeInBytes >= kOutOffset + outBytes(inst))) {
        auto *buf = reinterpret_cast<uint8_t *>(config->scratchBuffer);
        inst->internalMalloc = false;
        inst->dense_arr1 = reinterpret_cast<float *>(buf);
        inst->dense_arr2 = reinterpret_cast<float *>(buf + kArr2Offset);
        inst->dense_out = reinterpret_cast<float *>(buf + kOutOffset);
    } else {
        inst->internalMalloc = true;
        // Each allocation is tried only after the previous one succeeded, and later pointers stay
        // null from the memset, so a failure at any step leaves dense_out null and the one check
        // below covers all three.
        inst->dense_arr1 = static_cast<float *>(classifier_malloc(kArr1Bytes));
        if (inst->dense_arr1 != nullptr) {
            inst->dense_arr2 = static_cast<float *>(classifier_malloc(kArr2Bytes));
        }
        if (inst->dense_arr2 != nullptr) {
            inst->dense_out = static_cast<float *>(classifier_malloc(outBytes(inst)));
        }
        if (inst->dense_out == nullptr) {
            *err = CLASSIFIER_ENOMEM;
        }
    }

    if (*err != CLASSIFIER_EOK) {
        // internalMalloc is already true on this path, so delete frees whichever arrays were
        // obtained.
        classifier_delete(inst);
        return nullptr;
    }
    return inst;
}

void classifier_delete(void *handle)
{
    auto *inst = static_cast<Classifier_moduleInstance *>(handle);
    if (inst == nullptr) {
        return;
    }
    // Scratch-backed arrays belong to the caller and are not freed.
    if (inst->internalMalloc) {
        if (inst->dense_arr1 != nullptr) {
            classifier_free(inst->dense_arr1, kArr1Bytes);
        }
        if (inst->dense_arr2 != nullptr) {
            classifier_free(inst->dense_arr2, kArr2Bytes);
        }
        if (inst->dense_out != nullptr) {
            classifier_free(inst->dense_out, outBytes(inst));
        }
    }
    classifier_free(inst, sizeof(Classifier_moduleInstance));
}

void classifier_predict(void *handle, const float *features_ip, float *predictions)
{
    auto *inst = static_cast<Classifier_moduleInstance *>(handle);
    // Layers run in order through the instance's work arrays: 45 inputs to 20, 20 to 40 (both with
    // ReLU), then 40 to num_classes raw scores; with fewer than 8 classes only the first
    // num_classes rows of dense_wt_3 and dense_bias_3 are read.
    dense_op(kHidden1, CLASSIFIER_NUM_INPUTS, features_ip, inst->dense_arr1, dense_wt_1, dense_bias_1, 0u);
    dense_op(kHidden2, kHidden1, inst->dense_arr1, inst->dense_arr2, dense_wt_2, dense_bias_2, 0u);
    dense_op(inst->num_classes, kHidden2, inst->dense_arr2, inst->dense_out, dense_wt_3, dense_bias_3, 1u);
    softmax_func_approx(inst->dense_out, predictions, inst->num_classes);
}

void dense_op(int32_t op_shape, int32_t num_nodes, const float *input, float *output,
              const float *weights, const float *biases, uint8_t last_layer)
{
    for (int32_t i = 0; i < op_shape; i++) {
        // Weights are row-major: row i holds the num_nodes input weights of output unit i.
        const float *w = weights + i * num_nodes;
        float acc = 0.0f;
        for (int32_t j = 0; j < num_nodes; j++) {
            acc += input[j] * w[j];
        }
        acc += biases[i];
        // The output layer skips ReLU so negative scores reach the softmax.
        output[i] = (last_layer != 0u) ? acc : relu_func(acc);
    }
}

static float limitScore(float x)
{
    if (x < CLASSIFIER_SCORE_MIN) {
        return CLASSIFIER_SCORE_MIN;
    }
    if (x > CLASSIFIER_SCORE_MAX) {
        return CLASSIFIER_SCORE_MAX;
    }
    return x;
}

void softmax_func_approx(const float *scores, float *predictions, int32_t num_classes)
{
    // exp_approx rises only from -1024 on, turns subnormal below about -87
    // and overflows above about 90: limited scores keep the result monotonic
    // and finite, and the sum above zero.
    const uint8_t n = static_cast<uint8_t>(num_classes);
    float s = 0.0f;
    // Scores are exponentiated twice rather than stored, so no extra array is needed; e.g. scores
    // {0, 0} give terms 1 and 1, s = 2 and predictions of 0.5 each.
    for (uint8_t i = 0; i < n; i++) {
        s += exp_approx(limitScore(scores[i]));
    }
    // Every limited term is positive, so s is above zero and its reciprocal finite.
    const float inv = 1.0f / s;
    for (uint8_t i = 0; i < n; i++) {
        predictions[i] = exp_approx(limitScore(scores[i])) * inv;
    }
}

float exp_approx(float x)
{
    // Ten squarings raise the base to 2^10 = 1024; for x = 1 this gives about 2.717 against e =
    // 2.718.
    float y = x / 1024.0f + 1.0f;
    for (int32_t i = 0; i < 10; i++) {
        y *= y;
    }
    return y;
}

float relu_func(float input)
{
    return (input > 0.0f) ? input : 0.0f;
}

}  // extern "C"
