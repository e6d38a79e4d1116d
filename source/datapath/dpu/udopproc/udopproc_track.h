/*
 * Micro-Doppler unit: the per-track feature history.
 *
 * Each track keeps a ring of UDOPPROC_NUM_FRAMES slots, indexed by the frame
 * slot, with four selected spectrum features per frame, the classifier's
 * predictions, and flags for "present", "missed" (too few points or no
 * spectrum) and "missed at some time" (a cumulative miss, which gap filling
 * does not clear). A track is classified once it was present in every slot
 * of the ring with no open miss and at most missTotFrmThre cumulative misses.
 */
#ifndef UDOPPROC_TRACK_H_
#define UDOPPROC_TRACK_H_

#include <stdint.h>

#include <alg/featExtract/spectrum/featExtract.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Frames of a track's history (the classifier's window). */
#define UDOPPROC_NUM_FRAMES (30)
/** Features kept per frame. */
#define UDOPPROC_NUM_SELECTED_FEATURES (4)
/** Classes the classifier predicts. */
#define UDOPPROC_NUM_CLASSES (2)

typedef struct FeatExtract_reducedFeatOutput_t {
    float features[UDOPPROC_NUM_SELECTED_FEATURES];
} FeatExtract_reducedFeatOutput;

/** History of one track (caller memory, zeroed before the first frame). */
typedef struct DPU_uDopProc_FeatureObj_t {
    FeatExtract_reducedFeatOutput featureDelayLine[UDOPPROC_NUM_FRAMES];
    float predictDelayLine[UDOPPROC_NUM_FRAMES][UDOPPROC_NUM_CLASSES];
    uint8_t presentDelayLine[UDOPPROC_NUM_FRAMES];
    uint8_t missDelayLine[UDOPPROC_NUM_FRAMES];
    uint8_t cumMissDelayLine[UDOPPROC_NUM_FRAMES];
    uint8_t numPresent;   /* set present flags in the ring */
    uint8_t numMisses;    /* set miss flags */
    uint8_t numCumMisses; /* set cumulative-miss flags */
} DPU_uDopProc_FeatureObj;

/** One tracked target (metres, m/s). */
typedef struct DPU_uDopProc_tList_t {
    uint32_t tid;
    float posX, posY, posZ;
    float velX, velY, velZ;
} DPU_uDopProc_tList;

/* Ring neighbours of slot i. */
int32_t uDopProc_getPrevFrmNum(int32_t i);
int32_t uDopProc_getNextFrmNum(int32_t i);

/*
 * Records slot w of a track: features (null when the track has no spectrum
 * this frame), the four feature indexes kept (featureSelectionInd), its
 * point count and the minimum count for a good frame. A good frame fills
 * the previous slot's miss when the slot before that was good (the mean of
 * the two neighbours; the cumulative miss stays). A frame whose selected
 * features are not all finite counts as a miss.
 */
void uDopProc_updateTrackIdFeatures(DPU_uDopProc_FeatureObj *track, int32_t w, const FeatExtract_featOutput *features,
                                    const uint8_t *featureSelectionInd, uint32_t numPoints, uint32_t minPoints);

/* out = element-wise mean of a and b (summed and halved in float). */
void uDopProc_featureAverage(const FeatExtract_reducedFeatOutput *a, const FeatExtract_reducedFeatOutput *b,
                             FeatExtract_reducedFeatOutput *out);

/* The ring as UDOPPROC_NUM_FRAMES x 4 floats, oldest first (slot w is the newest). */
void uDopProc_featuresCircularToLinear(const DPU_uDopProc_FeatureObj *track, int32_t w, float *linear);

/* 1 when the track may be classified: present throughout, no open miss, few cumulative misses. */
uint8_t uDopProc_isTrackClassifiable(const DPU_uDopProc_FeatureObj *track, uint8_t missTotFrmThre);

/* Points among the first numPoints entries of tIndex that belong to track tid. */
uint32_t uDopProc_countPointCloudPoints(const uint8_t *tIndex, uint32_t numPoints, uint32_t tid);

/* Index of the first of numTargets targets with track id tid, or -1. */
int32_t uDopProc_isTrackIdPresent(const DPU_uDopProc_tList *tList, uint32_t numTargets, uint32_t tid);

/* A class probability as a byte: x 128, rounded half away from zero, within 0..128 (not a number: 64). */
uint8_t uDopProc_predictionToByte(float probability);

#ifdef __cplusplus
}
#endif

#endif /* UDOPPROC_TRACK_H_ */
