// Target classifier: causal 1-D convolutional network, 30 frames x 4 features
// -> 2 class probabilities.
//
//   conv1 (4 -> 16, 3 taps, ReLU) -> layer norm -> conv2 (16 -> 32, 3 taps,
//   ReLU) -> layer norm -> mean over frames -> dense (32 -> 2) -> softmax
//
// The trained tables (classifier_weights.inc) are written by tools/training;
// the input standardisation is folded into conv1.
#include "alg/classifier/target/classifier.h"

#include <string.h>

namespace {

#include "classifier_weights.inc"

constexpr int32_t kKernel = 3;
constexpr int32_t kFilters1 = 16;
constexpr int32_t kFilters2 = 32;
// Added to the variance in layer_norm so a constant tensor (variance 0) still gets a finite scale.
constexpr float kEpsilon = 1e-5f;

// Work arrays, in floats, and their place in a caller's scratch buffer.
constexpr uint32_t kArr1Floats = CLASSIFIER_NUM_FRAMES * kFilters1;
// arr1 is 480 floats and arr2 960; with the 32 means at 1440 and the 2 logits at 1472 the layout
// ends at 1474 floats, i.e. 5896 bytes, which the assert below ties to CLASSIFIER_SCRATCH_BYTES.
constexpr uint32_t kArr2Floats = CLASSIFIER_NUM_FRAMES * kFilters2;
constexpr uint32_t kDenseInFloats = kFilters2;
constexpr uint32_t kDenseOutFloats = CLASSIFIER_NUM_CLASSES;
constexpr uint32_t kArr2Offset = kArr1Floats;
constexpr uint32_t kDenseInOffset = kArr2Offset + kArr2Floats;
constexpr uint32_t kDenseOutOffset = kDenseInOffset + kDenseInFloats;
constexpr uint32_t kScratchFloats = kDenseOutOffset + kDenseOutFloats;
static_assert(kScratchFloats * sizeof(float) == CLASSIFIER_SCRATCH_BYTES, "scratch layout");

// Weights are laid out filter by filter, each filter as kernel taps of all input channels,
// matching causalConv's indexing.
static_assert(sizeof(conv1_wt) == sizeof(float) * kFilters1 * kKernel * CLASSIFIER_NUM_FEATURES, "conv1_wt");
static_assert(sizeof(conv2_wt) == sizeof(float) * kFilters2 * kKernel * kFilters1, "conv2_wt");
static_assert(sizeof(dense_wt) == sizeof(float) * CLASSIFIER_NUM_CLASSES * kFilters2, "dense_wt");

// Causal convolution with ReLU; frames before 0 contribute nothing.
void causalConv(int32_t numFrames, int32_t numChannels, int32_t kernelSize, int32_t numFilters,
                const float *input, float *output, const float *weights, const float *biases)
{
    // Weights of one filter: kernelSize x numChannels floats, tap-major.
    const int32_t filterStride = kernelSize * numChannels;
    for (int32_t t = 0; t < numFrames; t++) {
        for (int32_t f = 0; f < numFilters; f++) {
            const float *w = weights + f * filterStride;
            float acc = 0.0f;
            for (int32_t k = 0; k < kernelSize; k++) {
                // With 3 taps, tap k reads frame t - 2 + k: at t = 0 taps 0 and 1 fall before
                // frame 0 and are skipped, at t = 1 only tap 0 is.
                const int32_t frame = t - (kernelSize - 1) + k;
                if (frame < 0) {
                    continue;
                }
                const float *in = input + frame * numChannels;
                for (int32_t c = 0; c < numChannels; c++) {
                    acc += in[c] * w[k * numChannels + c];
                }
            }
            // The bias is added once per output after all taps, then ReLU.
            output[t * numFilters + f] = relu_func(acc + biases[f]);
        }
    }
}

// Pairs each work-array member with its size so create and delete walk the same list and hand
// classifier_free the size that was allocated.
struct ArraySize {
    float *Classifier_moduleInstance::*array;
    uint32_t bytes;
};
constexpr ArraySize kArrays[] = {
    {&Classifier_moduleInstance::arr1, kArr1Floats * sizeof(float)},
    {&Classifier_moduleInstance::arr2, kArr2Floats * sizeof(float)},
    {&Classifier_moduleInstance::dense_in, kDenseInFloats * sizeof(float)},
    {&Classifier_moduleInstance::dense_out, kDenseOutFloats * sizeof(float)},
};

}  // namespace

extern "C" {

void *classifier_create(const Classifier_moduleConfig *config, int32_t *errCode)
{
    int32_t unused;
    int32_t *err = (errCode != nullptr) ? errCode : &unused;
    *err = CLASSIFIER_EOK;
    // classifier_predict passes these fields to layers that read fixed-size tables, so all three
    // must equal the trained shape exactly.
    if ((config == nullptr) || (config->num_frames != CLASSIFIER_NUM_FRAMES) ||
        (config->num_features != CLASSIFIER_NUM_FEATURES) || (config->num_classes != CLASSIFIER_NUM_CLASSES)) {
        *err = CLASSIFIER_EINVAL;
        return nullptr;
    }

    auto *inst = static_cast<Classifier_moduleInstance *>(classifier_malloc(sizeof(Classifier_moduleInstance)));
    if (inst == nullptr) {
        *err = CLASSIFIER_ENOMEM;
        return nullptr;
    }
    // Zeroed pointers let classifier_delete skip arrays that were never allocated.
    memset(inst, 0, sizeof(*inst));
    inst->num_frames = config->num_frames;
    inst->num_features = config->num_features;
    inst->num_classes = config->num_classes;

    // Offsets below are in floats, since buf is a float pointer; a buffer under 5896 bytes, or
    // NULL, makes create allocate instead.
    if ((config->scratchBuffer != nullptr) && (config->scratchBufferSizeInBytes >= CLASSIFIER_SCRATCH_BYTES)) {
        float *buf = config->scratchBuffer;
        inst->internalMalloc = false;
        inst->arr1 = buf;
        inst->arr2 = buf + kArr2Offset;
        inst->dense_in = buf + kDenseInOffset;
        inst->dense_out = buf + kDenseOutOffset;
    } else {
        inst->internalMalloc = true;
        // The first failed allocation stops the loop; the remaining members stay null from the
        // memset and delete skips them.
        for (const ArraySize &a : kArrays) {
            inst->*a.array = static_cast<float *>(classifier_malloc(a.bytes));
            if (inst->*a.array == nullptr) {
                *err = CLASSIFIER_ENOMEM;
                break;
            }
        }
    }

    if (*err != CLASSIFIER_EOK) {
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
    if (inst->internalMalloc) {
        // Arrays in caller scratch are not freed.
        for (const ArraySize &a : kArrays) {
            if (inst->*a.array != nullptr) {
                classifier_free(inst->*a.array, a.bytes);
            }
        }
    }
    classifier_free(inst, sizeof(Classifier_moduleInstance));
}

// Returns the fixed layout size; it does not depend on any instance.
uint32_t classifier_bytes_needed(void)
{
    return CLASSIFIER_SCRATCH_BYTES;
}

void classifier_predict(void *handle, const float *features, float *predictions)
{
    auto *inst = static_cast<Classifier_moduleInstance *>(handle);
    // conv1 fills arr1 (30 x 16), layer_norm rescales it in place, conv2 reads it into arr2 (30 x
    // 32), layer_norm runs again in place, frame means go to dense_in, the dense layer writes two
    // logits to dense_out and the softmax writes predictions. Each stage overwrites its whole
    // array before the next reads it, so nothing carries over between calls.
    conv1_op(inst->num_frames, inst->num_features, kKernel, kFilters1, features, inst->arr1, conv1_wt, conv1_bias);
    layer_norm(inst->num_frames, kFilters1, kEpsilon, inst->arr1, gamma1, beta1);
    conv2_op(inst->num_frames, kFilters1, kKernel, kFilters2, inst->arr1, inst->arr2, conv2_wt, conv2_bias);
    layer_norm(inst->num_frames, kFilters2, kEpsilon, inst->arr2, gamma2, beta2);
    gav1d(inst->num_frames, kFilters2, inst->arr2, inst->dense_in);
    dense_op(inst->num_classes, kFilters2, inst->dense_in, inst->dense_out, dense_wt, dense_bias);
    softmax_func_approx(inst->dense_out, predictions);
}

void conv1_op(int32_t num_frames, int32_t num_features, int32_t kernel_size, int32_t num_filters,
              const float *input, float *output, const float *weights, const float *biases)
{
    causalConv(num_frames, num_features, kernel_size, num_filters, input, output, weights, biases);
}

void conv2_op(int32_t num_frames, int32_t ip_filters, int32_t kernel_size, int32_t num_filters,
              const float *input, float *output, const float *weights, const float *biases)
{
    causalConv(num_frames, ip_filters, kernel_size, num_filters, input, output, weights, biases);
}

void layer_norm(int32_t num_frames, int32_t num_filters, float epsilon, float *tensor,
                const float *gamma, const float *beta)
{
    // One mean and variance over the whole tensor; scale and shift per channel.
    const int32_t n = num_frames * num_filters;
    // n is 480 after conv1 and 960 after conv2; the mean and variance are divided by n.
    const float inv = 1.0f / static_cast<float>(n);
    float sum = 0.0f;
    for (int32_t i = 0; i < n; i++) {
        sum += tensor[i];
    }
    const float mean = sum * inv;
    float sq = 0.0f;
    for (int32_t i = 0; i < n; i++) {
        const float d = tensor[i] - mean;
        sq += d * d;
    }
    const float var = sq * inv;
    // One approximate reciprocal square root serves every element.
    const float s = invSquareRoot(var + epsilon);
    for (int32_t i = 0; i < n; i++) {
        // Channels are fastest, so the channel of flat index i is i modulo num_filters; e.g. i =
        // 35 with 16 filters is channel 3 of frame 2.
        const int32_t c = i % num_filters;
        tensor[i] = (tensor[i] - mean) * s * gamma[c] + beta[c];
    }
}

void gav1d(int32_t num_frames, int32_t num_ip_filters, const float *input, float *output)
{
    // Channel c of frame t sits at t x num_ip_filters + c; the per-channel sum is scaled by
    // 1/num_frames.
    const float inv = 1.0f / static_cast<float>(num_frames);
    for (int32_t c = 0; c < num_ip_filters; c++) {
        float sum = 0.0f;
        for (int32_t t = 0; t < num_frames; t++) {
            sum += input[t * num_ip_filters + c];
        }
        output[c] = sum * inv;
    }
}

void dense_op(int32_t op_shape, int32_t num_nodes, const float *input, float *output,
              const float *weights, const float *biases)
{
    for (int32_t i = 0; i < op_shape; i++) {
        // Row i of weights holds the input weights of output i; there is no activation, so the
        // result is a logit.
        const float *w = weights + i * num_nodes;
        float acc = 0.0f;
        for (int32_t j = 0; j < num_nodes; j++) {
            acc += input[j] * w[j];
        }
        output[i] = acc + biases[i];
    }
}

void softmax_func_approx(const float *logits, float *predictions)
{
    // exp_approx rises only from -16 on (below, its base turns negative and
    // the power grows again) and overflows past a few thousand: limiting the
    // logits keeps the probabilities monotonic, finite and their sum non-zero.
    float e[CLASSIFIER_NUM_CLASSES];
    // Exactly CLASSIFIER_NUM_CLASSES logits are read, so logits must hold 2 floats.
    for (int32_t i = 0; i < CLASSIFIER_NUM_CLASSES; i++) {
        float x = logits[i];
        if (x < CLASSIFIER_LOGIT_MIN) {
            x = CLASSIFIER_LOGIT_MIN;
        } else if (x > CLASSIFIER_LOGIT_MAX) {
            x = CLASSIFIER_LOGIT_MAX;
        }
        // At -15 the base is 1/16 and the result 2^-64, still positive; at 3072 the base is 193
        // and 193^16 is about 3.7e36, so the sum of two stays below FLT_MAX.
        e[i] = exp_approx(x);
    }
    // Plain two-term normalisation; s is positive because both terms are.
    const float s = e[0] + e[1];
    predictions[0] = e[0] / s;
    predictions[1] = e[1] / s;
}

float invSquareRoot(float x)
{
    const float half = 0.5f * x;
    uint32_t bits;
    memcpy(&bits, &x, sizeof(bits));
    // The shifted integer bits give a first estimate of 1/sqrt(x), which the return line refines
    // with one Newton step y (1.5 - x y^2 / 2); memcpy moves the bits without breaking aliasing
    // rules. The estimate only holds for positive x, which layer_norm's var + epsilon provides.
    bits = 0x5F375A86u - (bits >> 1);
    float y;
    memcpy(&y, &bits, sizeof(y));
    return y * (1.5f - half * y * y);
}

float exp_approx(float x)
{
    // Four squarings raise the base to the 16th power; e.g. x = 16 gives 2^16 = 65536, far below
    // e^16, so the approximation is coarse for large logits but keeps their order.
    float y = x / 16.0f + 1.0f;
    y *= y;
    y *= y;
    y *= y;
    y *= y;
    return y;
}

float relu_func(float input)
{
    return (input > 0.0f) ? input : 0.0f;
}

}  // extern "C"
