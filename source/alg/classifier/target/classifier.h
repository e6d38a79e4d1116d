/*
 * Target classifier: a trained one-dimensional convolutional network that
 * maps a window of 30 frames x 4 features of one tracked target to the
 * probabilities of 2 classes.
 *
 * This library and the gesture classifier define the same names; a program
 * links exactly one of them. The library allocates only through the two hooks
 * the program defines (classifier_malloc, classifier_free) and keeps no
 * global mutable state.
 */
#ifndef ALG_CLASSIFIER_TARGET_CLASSIFIER_H_
#define ALG_CLASSIFIER_TARGET_CLASSIFIER_H_

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Shape of one observation and of the result; fixed by the trained model. */
#define CLASSIFIER_NUM_FRAMES (30)
#define CLASSIFIER_NUM_FEATURES (4)
#define CLASSIFIER_NUM_CLASSES (2)

/** Error codes of classifier_create. */
#define CLASSIFIER_EOK (0)
/** The configuration is not 30 frames, 4 features and 2 classes (or is null). */
#define CLASSIFIER_EINVAL (-9001)
/** An allocation through classifier_malloc failed. */
#define CLASSIFIER_ENOMEM (-9002)

/** Work memory that lets classifier_create use the caller's scratch buffer. */
#define CLASSIFIER_SCRATCH_BYTES (5896U)

typedef struct {
    int32_t num_frames;                /**< frames in one observation; must be 30 */
    int32_t num_features;              /**< features per frame; must be 4 */
    int32_t num_classes;               /**< classes; must be 2 */
    float *scratchBuffer;              /**< optional caller memory for the work arrays, or NULL */
    uint32_t scratchBufferSizeInBytes; /**< size of scratchBuffer */
} Classifier_moduleConfig;

typedef struct {
    int32_t num_frames;
    int32_t num_features;
    int32_t num_classes;
    bool internalMalloc; /**< the work arrays came from classifier_malloc */
    float *arr1;         /**< first convolution output, 30 x 16 */
    float *arr2;         /**< second convolution output, 30 x 32 */
    float *dense_in;     /**< per-channel frame means, 32 */
    float *dense_out;    /**< class scores (logits), 2 */
} Classifier_moduleInstance;

/**
 * Builds an instance. Returns its handle, or NULL with the reason in
 * *errCode (CLASSIFIER_EOK on success). The instance record always comes from
 * classifier_malloc; the work arrays come from config->scratchBuffer when it
 * holds at least classifier_bytes_needed() bytes, else from classifier_malloc.
 */
void *classifier_create(const Classifier_moduleConfig *config, int32_t *errCode);

/**
 * One forward pass: 120 input floats (30 frames x 4 features, feature
 * fastest) to 2 class probabilities. The handle must come from a successful
 * classifier_create.
 */
void classifier_predict(void *handle, const float *features, float *predictions);

/** Releases an instance; NULL does nothing. */
void classifier_delete(void *handle);

/** Scratch size (5896 bytes) that keeps the work arrays out of the heap. */
uint32_t classifier_bytes_needed(void);

/* Hooks the program defines. classifier_free receives the size asked for. */
void *classifier_malloc(uint32_t sizeInBytes);
void classifier_free(void *ptr, uint32_t sizeInBytes);

/*
 * Layers of the network (called by classifier_predict). Tensors are stored
 * frame-major, channel fastest. Convolutions are causal: tap kernel_size-1
 * multiplies the current frame, earlier taps earlier frames; frames before 0
 * count as zero.
 */
void conv1_op(int32_t num_frames, int32_t num_features, int32_t kernel_size, int32_t num_filters,
              const float *input, float *output, const float *weights, const float *biases);
void conv2_op(int32_t num_frames, int32_t ip_filters, int32_t kernel_size, int32_t num_filters,
              const float *input, float *output, const float *weights, const float *biases);
void layer_norm(int32_t num_frames, int32_t num_filters, float epsilon, float *tensor,
                const float *gamma, const float *beta);
void gav1d(int32_t num_frames, int32_t num_ip_filters, const float *input, float *output);
void dense_op(int32_t op_shape, int32_t num_nodes, const float *input, float *output,
              const float *weights, const float *biases);
/**
 * Two-class approximate softmax. Each logit is first limited to
 * [CLASSIFIER_LOGIT_MIN, CLASSIFIER_LOGIT_MAX], the range where exp_approx is
 * increasing and the sum stays finite and non-zero.
 */
void softmax_func_approx(const float *logits, float *predictions);
float invSquareRoot(float x);
/** (1 + x/16)^16. */
float exp_approx(float x);
float relu_func(float input);

/** Logit range of softmax_func_approx (see there). */
#define CLASSIFIER_LOGIT_MIN (-15.0f)
#define CLASSIFIER_LOGIT_MAX (3072.0f)

#ifdef __cplusplus
}
#endif

#endif /* ALG_CLASSIFIER_TARGET_CLASSIFIER_H_ */
