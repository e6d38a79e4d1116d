/*
 * Spectrum-based feature extraction: turns one power spectrum in centred
 * order (zero frequency at index floor(N/2)) into six features: the
 * frequencies below which a low and a high percentage of the power lie, the
 * power between those percentages, the mean and median frequency and the
 * normalised spectral entropy. Optionally the spectrum is first rotated so
 * that its mean or median frequency sits in the centre bin.
 *
 * This library and the range-Doppler feature extraction define the same
 * names; a program links exactly one of them. It allocates only through the
 * program's hooks featExtract_malloc and featExtract_free.
 */
#ifndef ALG_FEATEXTRACT_SPECTRUM_FEATEXTRACT_H_
#define ALG_FEATEXTRACT_SPECTRUM_FEATEXTRACT_H_

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Number of features in FeatExtract_featOutput. */
#define FEATEXTRACT_NUM_FEATURES (6)
/** Spectrum length limits. */
#define FEATEXTRACT_MIN_FREQ_BINS (2U)
#define FEATEXTRACT_MAX_FREQ_BINS (1024U)

/** Error codes of featExtract_create. */
#define FEATEXTRACT_EOK (0)
/** Bad configuration (see featExtract_create). */
#define FEATEXTRACT_EINVAL (-8001)
/** An allocation through featExtract_malloc failed. */
#define FEATEXTRACT_ENOMEM (-8004)

/** Rotation before the features are computed. */
#define FEATEXTRACT_SHIFT_NONE (0U)
#define FEATEXTRACT_SHIFT_MEAN (1U)
#define FEATEXTRACT_SHIFT_MEDIAN (2U)

typedef struct {
    float low; /**< percentage of the total power, 0 <= low <= up */
    float up;  /**< percentage of the total power, up <= 100 */
} FeatExtract_powerThreshold;

typedef struct {
    uint32_t numFreqBins;              /**< spectrum length N, 2 .. 1024 */
    float freqStep;                    /**< frequency spacing of the bins */
    FeatExtract_powerThreshold pwrThre;
    uint32_t specShiftMode;            /**< FEATEXTRACT_SHIFT_... */
    float *scratchBuffer;              /**< optional memory for the cumulative power (4 N + 4 bytes), or NULL */
    uint32_t scratchBufferSizeInBytes; /**< size of scratchBuffer */
} FeatExtract_moduleConfig;

typedef struct {
    uint32_t numFreqBins;
    float freqStep;
    FeatExtract_powerThreshold pwrThre;
    uint32_t specShiftMode;
    bool internalMalloc; /**< cumPwr came from featExtract_malloc */
    float *cumPwr;       /**< N + 1 floats */
} FeatExtract_moduleInstance;

typedef struct {
    float fLow;     /**< frequency below which pwrThre.low % of the power lies */
    float fUp;      /**< frequency below which pwrThre.up % of the power lies */
    float bwPwr;    /**< power between the two percentages */
    float meanFreq; /**< power-weighted mean frequency */
    float medFreq;  /**< median frequency */
    float sEntropy; /**< spectral entropy, normalised to 0..1 */
} FeatExtract_featOutput;

/**
 * Builds an instance; returns its handle or NULL with the reason in *errCode
 * (FEATEXTRACT_EOK on success). FEATEXTRACT_EINVAL: fewer than 2 or more than
 * 1024 bins, thresholds not within 0 <= low <= up <= 100 (NaN included), or a
 * shift mode of 3 or more.
 */
void *featExtract_create(const FeatExtract_moduleConfig *config, int32_t *errCode);

/**
 * Computes the six features of spec (N values, rotated in place when a shift
 * mode is set). A spectrum whose total power is not above 0 gives six zeros.
 */
void featExtract_compute(void *handle, float *spec, FeatExtract_featOutput *output);

/** Releases an instance; NULL does nothing. */
void featExtract_delete(void *handle);

/* Hooks the program defines. featExtract_free receives the size asked for. */
void *featExtract_malloc(uint32_t sizeInBytes);
void featExtract_free(void *ptr, uint32_t sizeInBytes);

/* Building blocks of featExtract_compute. */
float featExtract_vectorSum(const float *x, uint32_t length);
void featExtract_vectorScalarMul(const float *x, uint32_t length, float c, float *y);
void featExtract_cumulativeWeightedSum(const float *x, uint32_t length, float c, float *y);
float featExtract_vectorEntropy(const float *x, uint32_t length);
float featExtract_linearInterpolate(float ypre, float ypost, float xpre, float xpost, float x);
void featExtract_reverseVector(float *x, uint32_t start, uint32_t end);
void featExtract_circularRotateVector(float *x, uint32_t length, int32_t numShifts);
float featExtract_computeWeightedPower(const float *spec, uint32_t length, float freqStep);
float featExtract_computeSpectralEntropy(const float *spec, float *buffer, uint32_t length);
/** Frequency at which cumPwr (length values) reaches pwrThresh; NaN if it never does. */
float featExtract_interpFreq(const float *cumPwr, float freqStep, uint32_t length, float pwrThresh);
uint32_t featExtract_freqToIndex(float freq, uint32_t numFreqBins, float freqStep);
void featExtract_specShiftAroundFreq(float *spec, uint32_t numFreqBins, float freqStep, float shiftFreq);

#ifdef __cplusplus
}
#endif

#endif /* ALG_FEATEXTRACT_SPECTRUM_FEATEXTRACT_H_ */
