/*
 * Micro-Doppler processing unit: for every tracked target of a frame, a
 * Doppler spectrum of the few range bins around the target, focused on the
 * target's azimuth, computed by the accelerator in a loop the EDMA drives
 * (one range bin per loop, no CPU work per bin); then, on the CPU, the
 * spectrum is centred (and optionally normalised), its spectrum features
 * are extracted, and once a track has a full history the target classifier
 * runs on it (udopproc_track.h keeps the history).
 *
 * The radar cube is read at the address given (a bus address); the unit's
 * ping-pong spectrum buffer and its own words are translated to their bus
 * addresses.
 */
#ifndef DPU_UDOPPROC_H_
#define DPU_UDOPPROC_H_

#include <stdbool.h>
#include <stdint.h>

#include <alg/featExtract/spectrum/featExtract.h>
#include <datapath/dpedma/dpedma.h>
#include <datapath/dpif/dpif_types.h>
#include <datapath/dpu/doaproc/doaproc.h>
#include <drivers/edma/edma.h>
#include <drivers/hwa/hwa.h>

#include "udopproc_track.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DPU_UDOPPROC_ERRNO_BASE (-30700)
#define DPU_UDOPPROC_EINVAL (DPU_UDOPPROC_ERRNO_BASE - 1)
#define DPU_UDOPPROC_ENOMEM (DPU_UDOPPROC_ERRNO_BASE - 2)
#define DPU_UDOPPROC_EHWARES (DPU_UDOPPROC_ERRNO_BASE - 4)
#define DPU_UDOPPROC_ESEMA (DPU_UDOPPROC_ERRNO_BASE - 5)
#define DPU_UDOPPROC_ESEMASTATUS (DPU_UDOPPROC_ERRNO_BASE - 6)
#define DPU_UDOPPROC_EEXCEEDHWAMEM (DPU_UDOPPROC_ERRNO_BASE - 7)
#define DPU_UDOPPROC_EINVALID_RADARCUBE_FORMAT (DPU_UDOPPROC_ERRNO_BASE - 8)
#define DPU_UDOPPROC_EEDMA_CHAIN (DPU_UDOPPROC_ERRNO_BASE - 13)

/** Targets processed per frame. */
#define DPU_UDOPPROC_MAX_NUM_TARGETS (10U)
/** Bytes of the linear feature buffer (30 frames x 4 features). */
#define DPU_UDOPPROC_FEATURE_LIN_BUF_BYTES (UDOPPROC_NUM_FRAMES * UDOPPROC_NUM_SELECTED_FEATURES * 4U)

typedef void *DPU_uDopProc_Handle;

typedef struct DPU_uDopProc_InitParams_t {
    HWA_Handle hwaHandle;
} DPU_uDopProc_InitParams;

typedef struct DPU_uDopProc_EdmaCfg_t {
    EDMA_Handle edmaHandle;
    uint8_t edmaInstanceId;
    DPEDMA_ChanCfg edmaIn;
    DPEDMA_ChanCfg edmaResetIn;
    DPEDMA_ChanCfg edmaHotSig;
    DPEDMA_3LinkChanCfg edmaChainOut;
    DPEDMA_ChanCfg edmaMicroDopOut;
    Edma_IntrObject *intrObj;
} DPU_uDopProc_EdmaCfg;

typedef struct DPU_uDopProc_HwaParamSaveLoc_t {
    void *data;
    uint32_t sizeBytes;
} DPU_uDopProc_HwaParamSaveLoc;

typedef struct DPU_uDopProc_HwaCfg_t {
    uint32_t firstStageScaling; /* not used */
    uint8_t paramSetStartIdx;
    DPU_uDopProc_HwaParamSaveLoc hwaParamsSaveLoc;
    uint8_t dmaTrigSrcChan;
} DPU_uDopProc_HwaCfg;

typedef struct DPU_uDopProc_scratch_t {
    void *data;
    uint32_t sizeBytes;
} DPU_uDopProc_scratch;

typedef struct DPU_uDopProc_HW_Resources_t {
    DPU_uDopProc_EdmaCfg edmaCfg;
    DPU_uDopProc_HwaCfg hwaCfg;
    DPIF_RadarCube radarCube;
    DPIF_DetMatrix detMatrix; /* not used */
    uint32_t *uDopplerHwaOutput; /* 2 x numDopplerBins words: ping and pong */
    DPU_uDopProc_scratch scratchBuf;
    DPU_DoaProc_HWA_Option_Cfg doaRngGateCfg;
    DPU_uDopProc_FeatureObj *featureObj; /* maxNumTracks records, zeroed by the caller */
    DPU_uDopProc_scratch scratchBuf2;    /* the linear feature buffer */
} DPU_uDopProc_HW_Resources;

typedef struct DPU_uDopProcCliCfg_t {
    float targetSize;
    float interceptThrLowFreq;
    float interceptThrUpFreq;
    uint8_t specShiftMode;
    uint8_t enabled; /* not read */
    uint8_t genApproach;
    uint8_t magnitudeSquared;
    uint8_t circShiftAroundCentroid;
    uint8_t normalizedSpectrum;
} DPU_uDopProcCliCfg;

typedef struct DPU_uDopClassifierCliCfg_t {
    uint8_t enabled;
    uint8_t missTotFrmThre;
    uint8_t minNumPntsPerTrack;
} DPU_uDopClassifierCliCfg;

typedef struct DPU_uDopProc_StaticConfig_t {
    uint8_t numTxAntennas;
    uint8_t numRxAntennas;
    uint8_t numVirtualAntennas; /* not read */
    uint16_t numRangeBins;
    uint16_t numDopplerChirps;
    uint16_t numDopplerBins;
    uint16_t azimuthFftSize;
    uint16_t elevationFftSize;             /* not read */
    uint16_t numMinorMotionChirpsPerFrame; /* not read */
    uint8_t log2NumDopplerBins;
    uint8_t angleDimension;
    bool isDetMatrixLogScale;                /* not read */
    bool isStaticClutterRemovalEnabled;      /* not read */
    bool isRxChGainPhaseCompensationEnabled;
    DPU_DoaProc_compRxChannelBiasCfg compRxChanCfg; /* not read */
    float rangeStep;
    float dopplerStep;
    uint8_t maxNumAzimAccumBins;
    DPU_uDopProcCliCfg cliCfg;
    uint16_t numAntRow;
    uint16_t numAntCol;
    uint16_t maxNumTracks;
    DPU_uDopClassifierCliCfg microDopplerClassifierCliCfg;
} DPU_uDopProc_StaticConfig;

typedef struct DPU_uDopProc_Config_t {
    DPU_uDopProc_HW_Resources hwRes;
    DPU_uDopProc_StaticConfig staticCfg;
    bool isFirstTimeCfg;
} DPU_uDopProc_Config;

typedef struct DPU_uDopProc_TrackerData_t {
    uint32_t numTargets;
    uint32_t numIndices;
    uint32_t numIndicesMajorMotion;
    uint32_t numIndicesMinorMotion;
    DPU_uDopProc_tList tList[DPU_UDOPPROC_MAX_NUM_TARGETS];
    uint8_t *tIndex;
} DPU_uDopProc_TrackerData;

typedef struct DPU_uDopProc_Stats_t {
    uint32_t numProcess;
    uint32_t featureExtractTime_cpuCycles;
    uint32_t classifierTime_cpuCycles;
} DPU_uDopProc_Stats;

typedef struct DPU_uDopProc_classifierPrediction_t {
    uint8_t prediction[UDOPPROC_NUM_CLASSES];
} DPU_uDopProc_classifierPrediction;

typedef struct DPU_uDopProc_classifierOutput_t {
    DPU_uDopProc_classifierPrediction predictions[DPU_UDOPPROC_MAX_NUM_TARGETS];
} DPU_uDopProc_classifierOutput;

typedef struct DPU_uDopProc_OutParams_t {
    DPU_uDopProc_Stats stats;
    float *uDopplerOutput; /* numTargets x numDopplerBins */
    uint32_t numDopplerBins;
    uint32_t numTargets;
    FeatExtract_featOutput *uDopplerFeatures; /* one per target */
    uint32_t numClassifiedTargets;
    DPU_uDopProc_classifierOutput classifierOutput;
} DPU_uDopProc_OutParams;

DPU_uDopProc_Handle DPU_uDopProc_init(DPU_uDopProc_InitParams *initCfg, int32_t *errCode);
int32_t DPU_uDopProc_config(DPU_uDopProc_Handle handle, DPU_uDopProc_Config *cfg);
int32_t DPU_uDopProc_process(DPU_uDopProc_Handle handle, DPIF_RadarCube *radarCube, DPIF_DetMatrix *detMatrix,
                             DPU_uDopProc_TrackerData *trackerData, DPU_uDopProc_OutParams *out);
int32_t DPU_uDopProc_deinit(DPU_uDopProc_Handle handle);
int32_t DPU_uDopProc_GetNumUsedHwaParamSets(DPU_uDopProc_Handle handle, uint8_t *numUsedHwaParamSets);

#ifdef __cplusplus
}
#endif

#endif /* DPU_UDOPPROC_H_ */
