/*
 * Range-Doppler-based feature extraction: sixteen features per frame from a
 * range-Doppler detection matrix and the angle bins of detected points:
 * weighted range and Doppler averages, a count of strong cells, weighted
 * azimuth and elevation means and dispersions, and seven statistics that
 * correlate the per-frame Doppler, azimuth and elevation values over a
 * history of numFrames frames.
 *
 * This library and the spectrum-based feature extraction define the same
 * names; a program links exactly one of them. It allocates only through the
 * program's hooks featExtract_malloc and featExtract_free.
 */
#ifndef ALG_FEATEXTRACT_RANGEDOPPLER_FEATEXTRACT_H_
#define ALG_FEATEXTRACT_RANGEDOPPLER_FEATEXTRACT_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Number of features in FeatExtract_featOutput. */
#define FEATEXTRACT_NUM_FEATURES (16)
#define FEATEXTRACT_MAX_RANGE_BINS (128U)
#define FEATEXTRACT_MAX_DOPPLER_BINS (256U)
/** Cells whose value is above this count toward numPoints. */
#define FEATEXTRACT_STRONG_CELL (2000U)

/** Error codes of featExtract_create. */
#define FEATEXTRACT_EOK (0)
/** Bad configuration (see featExtract_create). */
#define FEATEXTRACT_EINVAL (-8001)
/** An allocation through featExtract_malloc failed. */
#define FEATEXTRACT_ENOMEM (-8004)

typedef struct {
    uint32_t numRangeBins;      /**< rows of the detection matrix; at most 128 */
    int32_t numDopplerBins;     /**< columns of the detection matrix (row pitch) */
    uint32_t maxNumRangeBins;   /**< rows used: minNumRangeBins <= r < maxNumRangeBins <= numRangeBins */
    uint32_t minNumRangeBins;
    uint32_t maxNumDopplerBins; /**< columns used: minNumDopplerBins <= d < maxNumDopplerBins <= numDopplerBins, at most 256 */
    uint32_t minNumDopplerBins;
    uint32_t numFrames;         /**< history length of the correlation features; at least 1 */
    uint32_t *detMatrixMax;     /**< per point, its cell: row x numDopplerBins + column */
    uint16_t noOfPts;           /**< number of points */
    int16_t *elev_idx;          /**< per point, elevation bin */
    int16_t *azim_idx;          /**< per point, azimuth bin */
    uint16_t azimuthFFTSize;    /**< stored, not used */
    uint16_t elevationFFTSize;  /**< stored, not used */
} FeatExtract_moduleConfig;

typedef struct {
    uint32_t numRangeBins;
    int32_t numDopplerBins;
    uint32_t maxNumRangeBins;
    uint32_t minNumRangeBins;
    uint32_t maxNumDopplerBins;
    uint32_t minNumDopplerBins;
    uint32_t numFrames;
    uint32_t *detMatrixMax;
    uint16_t noOfPts;
    int16_t *elev_idx;
    int16_t *azim_idx;
    uint16_t azimuthFFTSize;
    uint16_t elevationFFTSize;
    uint16_t frameCntr; /**< frame number of the current call */
    float *dop;         /**< history of dopplerAvg (numFrames) */
    float *dopPos;      /**< history of dopplerAvgPos */
    float *dopNeg;      /**< history of dopplerAvgNeg */
    float *azWts;       /**< history of azimWtMean */
    float *elWts;       /**< history of elevWtMean */
} FeatExtract_moduleInstance;

typedef struct {
    float rangeAvg;
    float dopplerAvg;
    float dopplerAvgPos; /**< from the upper half of the Doppler columns */
    float dopplerAvgNeg; /**< from the lower half of the Doppler columns */
    float numPoints;     /**< cells above FEATEXTRACT_STRONG_CELL */
    float azimWtMean;
    float elevWtMean;
    float azimWtDisp;
    float elevWtDisp;
    float dopAzimCorr;
    float dopElevCorr;
    float dopPosNegCorr;
    float dopPosElevCorr;
    float dopPosAzimCorr;
    float dopNegElevCorr;
    float dopNegAzimCorr;
} FeatExtract_featOutput;

/**
 * Builds an instance; returns its handle or NULL with the reason in *errCode
 * (FEATEXTRACT_EOK on success). FEATEXTRACT_EINVAL: more than 128 range bins,
 * more than 256 used Doppler columns, a used region reaching past the matrix
 * (maxNumRangeBins > numRangeBins or maxNumDopplerBins > numDopplerBins), a
 * history of 0 frames, or points without their arrays.
 */
void *featExtract_create(const FeatExtract_moduleConfig *config, int32_t *errCode);

/**
 * Computes the features of one frame (detection matrix of numRangeBins x
 * numDopplerBins cells, frames numbered from 0). Points whose cell lies
 * outside the matrix are left out. Values whose weight is zero keep their
 * previous contents; the seven correlation features are written from frame
 * number numFrames - 1 on.
 */
void featExtract_compute(void *handle, const uint32_t *detMatrix, uint16_t frameNum, FeatExtract_featOutput *output);

/** Releases an instance; NULL does nothing. */
void featExtract_delete(void *handle);

/* Hooks the program defines. featExtract_free receives the size asked for. */
void *featExtract_malloc(uint32_t sizeInBytes);
void featExtract_free(void *ptr, uint32_t sizeInBytes);

/* Steps of featExtract_compute. */
void computeFeatures_rangeDoppler(const uint32_t *detMatrix, FeatExtract_featOutput *output, FeatExtract_moduleInstance *inst);
void computeFeatures_azimElev(const uint32_t *detMatrix, FeatExtract_featOutput *output, FeatExtract_moduleInstance *inst);
void computeFeatures_hybrid(FeatExtract_featOutput *output, FeatExtract_moduleInstance *inst);

#ifdef __cplusplus
}
#endif

#endif /* ALG_FEATEXTRACT_RANGEDOPPLER_FEATEXTRACT_H_ */
