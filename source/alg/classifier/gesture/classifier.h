/*
 * Gesture classifier: a trained fully connected network (45 inputs, hidden
 * layers of 20 and 40 units with ReLU, one output per gesture class) with an
 * approximate softmax.
 *
 * This library and the target classifier define the same names; a program
 * links exactly one of them. The library allocates only through the two hooks
 * the program defines (classifier_malloc, classifier_free) and keeps no
 * global mutable state.
 *
 * The trained model classifies an observation of 15 frames x 6 range-Doppler
 * features (frame-major, feature fastest) and reads its first 45 floats. The
 * features of a frame are, in order, the range-Doppler feature extractor's
 * dopplerAvg, rangeAvg, numPoints, azimWtMean, elevWtMean and azimWtDisp,
 * computed as tools/training/README.md describes.
 */
#ifndef ALG_CLASSIFIER_GESTURE_CLASSIFIER_H_
#define ALG_CLASSIFIER_GESTURE_CLASSIFIER_H_

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Observation shape of the trained model and its number of classes (rows of the output tables). */
#define CLASSIFIER_NUM_FRAMES (15)
#define CLASSIFIER_NUM_FEATURES (6)
#define CLASSIFIER_NUM_CLASSES (8)
/** Inputs the network reads: the first 45 floats of the feature vector. */
#define CLASSIFIER_NUM_INPUTS (45)

/** Error codes of classifier_create. */
#define CLASSIFIER_EOK (0)
/** An allocation through classifier_malloc failed. */
#define CLASSIFIER_ENOMEM (-9001)
/** num_classes is below 1 or above the trained model's CLASSIFIER_NUM_CLASSES (or the configuration is null). */
#define CLASSIFIER_EINVAL (-9002)

typedef struct {
    int32_t num_frames;                /**< copied, not used */
    int32_t num_features;              /**< copied, not used */
    int32_t num_classes;               /**< outputs; 1 .. CLASSIFIER_NUM_CLASSES */
    float *scratchBuffer;              /**< optional caller memory for the work arrays, or NULL */
    uint32_t scratchBufferSizeInBytes; /**< size of scratchBuffer: at least 240 + 4 x num_classes to be used */
} Classifier_moduleConfig;

typedef struct {
    int32_t num_frames;
    int32_t num_features;
    int32_t num_classes;
    bool internalMalloc; /**< the work arrays came from classifier_malloc */
    float *dense_arr1;   /**< first hidden layer, 20 */
    float *dense_arr2;   /**< second hidden layer, 40 */
    float *dense_out;    /**< output scores, num_classes */
} Classifier_moduleInstance;

/** Builds an instance; returns its handle or NULL with the reason in *errCode (CLASSIFIER_EOK on success). */
void *classifier_create(const Classifier_moduleConfig *config, int32_t *errCode);

/** One forward pass from the first 45 floats of features_ip to num_classes probabilities. */
void classifier_predict(void *handle, const float *features_ip, float *predictions);

/** Releases an instance; NULL does nothing. */
void classifier_delete(void *handle);

/* Hooks the program defines. classifier_free receives the size asked for. */
void *classifier_malloc(uint32_t sizeInBytes);
void classifier_free(void *ptr, uint32_t sizeInBytes);

/** Fully connected layer: out[i] = sum_j in[j] W[i][j] + b[i], then ReLU unless last_layer. */
void dense_op(int32_t op_shape, int32_t num_nodes, const float *input, float *output,
              const float *weights, const float *biases, uint8_t last_layer);
/**
 * Approximate softmax over num_classes (1..255) scores. Each score is first
 * limited to [CLASSIFIER_SCORE_MIN, CLASSIFIER_SCORE_MAX], where exp_approx is
 * increasing, a normal float and its sum finite.
 */
void softmax_func_approx(const float *scores, float *predictions, int32_t num_classes);
/** (1 + x/1024)^1024. */
float exp_approx(float x);
float relu_func(float input);

/** Score range of softmax_func_approx (see there). */
#define CLASSIFIER_SCORE_MIN (-80.0f)
#define CLASSIFIER_SCORE_MAX (80.0f)

#ifdef __cplusplus
}
#endif

#endif /* ALG_CLASSIFIER_GESTURE_CLASSIFIER_H_ */
