/*
 * Two-dimensional angle processing unit.
 *
 * Turns the CFAR unit's range/Doppler detection list into a Cartesian point
 * cloud: detections are grouped into range gates; per gate one Doppler FFT of
 * that range bin over all receive antennas; per detection the transmitters'
 * symbols are placed into the antenna array, compensated, and the azimuth (and
 * elevation) FFT, the spectrum maximum and an azimuth peak search run on the
 * accelerator; every azimuth peak becomes one point.
 *
 * The angle window (used by the azimuth and elevation FFTs) is supplied by the
 * caller and must carry (-1)^n on coefficient n, stored whole (winSym 0): the
 * engine writes natural FFT order and that sign pattern centres the spectrum,
 * so bin N/2 is boresight as the field of view and the point formulas read it.
 *
 * Points come out the right way round (x to the right, z up) when each next
 * array column lies half a wavelength further towards -x and each next row
 * half a wavelength higher (source/datapath/NOTES.md). Frames of two
 * transmitters, in Doppler or time division or BPM, are read as txMultiplexing
 * says; config refuses two transmitters without it (DPU_AOA2DPROC_ETXMUX).
 */
#ifndef DATAPATH_DPU_AOA2DPROC_H_
#define DATAPATH_DPU_AOA2DPROC_H_

#include <stdbool.h>
#include <stdint.h>

#include <datapath/dpedma/dpedma.h>
#include <datapath/dpif/dpif_types.h>
#include <drivers/edma/edma.h>
#include <drivers/hwa/hwa.h>
#include <datapath/dpu/doaproc/doaproc.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DPU_AOA2DPROC_EINVAL ((int32_t)-30901)        /* NULL handle, record, EDMA handle, window or cube; bad sizes */
#define DPU_AOA2DPROC_EHWARES ((int32_t)-30904)       /* fewer than 4 accelerator memory banks */
#define DPU_AOA2DPROC_ESEMA ((int32_t)-30905)         /* a semaphore could not be constructed */
#define DPU_AOA2DPROC_EEXCEEDHWAMEM ((int32_t)-30907) /* one range bin's input exceeds 16384 bytes */
#define DPU_AOA2DPROC_ECUBEFORMAT ((int32_t)-30908)   /* radar cube not of data format 6 */
#define DPU_AOA2DPROC_ETXMUX ((int32_t)-30909)        /* two transmitters without txMultiplexing, or more than two */

/* How the frame's two transmitters share the chirps (txMultiplexing). */
#define DPU_AOA2DPROC_TXMUX_NOT_STATED (0U)
/* Every chirp from both transmitters, the second's phase turning by half a
 * turn per chirp: in the Doppler FFT over all chirps its symbols sit
 * numDopplerBins above the first's. */
#define DPU_AOA2DPROC_TXMUX_DOPPLER (1U)
/* The transmitters take turns (chirp 2m the first, 2m + 1 the second): the
 * cube of (chirp, transmitter, receiver) rows is read as 2 x numDopplerBins
 * chirps, whose Doppler FFT holds a + b at bin d and a - b at
 * d + numDopplerBins (a, b the transmitters' symbols, the second's half-loop
 * Doppler lag already undone); the unit takes a and b from them. */
#define DPU_AOA2DPROC_TXMUX_TIME (2U)
/* BPM, decoded by the range unit: each chirp pair gives the rows 2 s0 and
 * 2 s1, both at the pair's time. Read as in time division, with the second
 * transmitter's symbols turned forward by the half-loop Doppler phase
 * (pi d / numDopplerBins, d the signed bin) that time division would have
 * put on them. The BPM decode itself mixes the transmitters of moving
 * targets (see the range unit's isBpmEnabled). */
#define DPU_AOA2DPROC_TXMUX_BPM (3U)

/* The antenna mapping table, in the layout of the direction-of-arrival unit's. */
typedef DPU_DoaProc_HWA_Doppler_Fft_Cfg DPU_Aoa2dProc_HWA_Doppler_Fft_Cfg;
typedef DPU_DoaProc_HWA_Option_Cfg DPU_Aoa2dProc_HWA_Option_Cfg;

#define DPU_AOA2DPROC_MAX_ARRAY_POSITIONS (16U)
#define DPU_AOA2DPROC_MAX_VIRTUAL_ANTENNAS (6U)

typedef struct DPU_Aoa2dProc_FFTWindowCfg_t {
    uint8_t winSym;
    uint32_t windowSize; /* bytes */
    int32_t *window;
    uint32_t winRamOffset; /* words */
} DPU_Aoa2dProc_FFTWindowCfg;

typedef struct DPU_Aoa2dProc_compRxChannelBiasCfg_t {
    float rangeBias;
    cmplx32ReIm_t rxChPhaseComp[DPU_AOA2DPROC_MAX_VIRTUAL_ANTENNAS]; /* Q20 */
} DPU_Aoa2dProc_compRxChannelBiasCfg;

typedef struct DPU_Aoa2dProc_AoaFovCfg_t {
    float minAzimuthDeg;
    float maxAzimuthDeg;
    float minElevationDeg;
    float maxElevationDeg;
} DPU_Aoa2dProc_AoaFovCfg;

typedef struct DPU_Aoa2dProc_StaticConfig_t {
    uint8_t numTxAntennas;
    uint8_t numRxAntennas;
    uint8_t numVirtualAntennas;
    uint16_t numRangeBins;
    uint16_t numDopplerChirps;
    uint16_t numDopplerBins;      /* bins per transmitter */
    uint16_t numBpmDopplerChirps; /* chirps in the Doppler FFT */
    uint16_t bpmDopplerFftSize;   /* size of that FFT */
    uint16_t azimuthFftSize;
    uint16_t elevationFftSize;
    /* Wavelength over antenna spacing, horizontal and vertical: they place
     * the points (x = r lambdaOverDistX (a - N/2) / N) and turn the angular
     * field of view into bins. 0 reads as half-wavelength spacing (2) in
     * both; a negative value, or one that is not a number, is refused
     * (DPU_AOA2DPROC_EINVAL; the vertical one only with angleDimension 2). */
    float lambdaOverDistX;
    float lambdaOverDistZ;
    uint16_t numMinorMotionChirpsPerFrame;
    uint16_t numFrmPerMinorMotProc;
    uint8_t log2NumDopplerBins;
    uint16_t log2BpmDopplerFftSize;
    uint8_t angleDimension; /* 1 azimuth, 2 azimuth and elevation */
    bool isDetMatrixLogScale;
    bool isStaticClutterRemovalEnabled;
    DPU_Aoa2dProc_compRxChannelBiasCfg compRxChanCfg;
    uint16_t numAntRow;
    uint16_t numAntCol;
    DPU_Aoa2dProc_AoaFovCfg *fovAoaCfg;
    int16_t sideLobeThresholdScaleQ8;
    bool enableInterpAzimuthDom;
    /* With two transmitters it must be stated how they share the chirps
     * (DPU_AOA2DPROC_TXMUX_DOPPLER, _TIME or _BPM, with bpmDopplerFftSize =
     * 2 x numDopplerBins): config refuses two transmitters without it, and
     * more than two, with DPU_AOA2DPROC_ETXMUX, since the symbols taken
     * from the wrong bins give wrong angles without any sign of it. Ignored
     * with one transmitter. Velocities must lie within the Doppler FFT's
     * half of the spectrum of each transmitter (|d| < numDopplerBins / 2):
     * a detection's Doppler bin must not be numDopplerBins / 2 (which the
     * CFAR unit's list gives as -numDopplerBins / 2), so positive speeds are
     * served up to (N - 1)/N of the unambiguous speed (N = numDopplerBins,
     * the upper edge of bin N/2 - 1). */
    uint8_t txMultiplexing;
} DPU_Aoa2dProc_StaticConfig;

typedef struct DPU_Aoa2dProc_Stats_t {
    uint32_t numProcess;
    uint32_t processingTime;
    uint32_t waitTime;
} DPU_Aoa2dProc_Stats;

typedef struct DPU_Aoa2dProc_OutParams_t {
    uint32_t numDetectedPoints;
    DPIF_PointCloudCartesianExt *detObjOut;
    uint32_t detObjOutMaxSize;
    DPU_Aoa2dProc_Stats stats;
} DPU_Aoa2dProc_OutParams;

/* Skipped angle bins (the CFAR unit's record; only the angle fields are set). */
typedef struct DPU_Aoa2dProc_detectionCfg_t {
    int16_t skipLeftRange;
    int16_t skipRightRange;
    int16_t skipLeftAzim;
    int16_t skipRightAzim;
    int16_t skipLeftElev;
    int16_t skipRightElev;
} DPU_Aoa2dProc_detectionCfg;

typedef struct DPU_Aoa2dProc_HwaParamCfg_t {
    uint16_t startIdx;
    uint16_t numParams;
} DPU_Aoa2dProc_HwaParamCfg;

/* Accelerator addresses of the angle chain's outputs. */
typedef struct DPU_Aoa2dProc_hwaAngleProcOutAddr_t {
    int32_t *azimFftOutPtr;
    DPIF_HWA_STATS_MaxOutput *azimSpectElevIndPtr;
    DPIF_HWA_STATS_MaxOutput *azimMaxPeakAzimIndPtr;
    DPIF_HWA_CFAR_DetOutput *azimPeakList;
} DPU_Aoa2dProc_hwaAngleProcOutAddr;

typedef void *DPU_Aoa2dProc_Handle;

typedef struct DPU_Aoa2dProc_InitParams_t {
    HWA_Handle hwaHandle;
} DPU_Aoa2dProc_InitParams;

typedef struct DPU_Aoa2dProc_EdmaCfg_t {
    EDMA_Handle edmaHandle;
    uint32_t edmaInstanceId;
    DPEDMA_ChanCfg edmaIn;     /* one range bin of the radar cube into the accelerator */
    DPEDMA_ChanCfg edmaHotSig; /* not used */
    Edma_IntrObject *intrObj;
} DPU_Aoa2dProc_EdmaCfg;

typedef struct DPU_Aoa2dProc_HwaCfg_t {
    DPU_Aoa2dProc_FFTWindowCfg dopplerWindow;
    DPU_Aoa2dProc_FFTWindowCfg angleWindow; /* (-1)^n x taper, winSym 0 */
    uint8_t firstStageScaling;
    uint8_t numParamSets;
    uint32_t paramSetStartIdx;
    uint32_t hwaMemInpAddr; /* bank 0 */
    DPU_Aoa2dProc_HWA_Option_Cfg aoa2dRngGateCfg;
    uint8_t dmaTrigSrcChan;
} DPU_Aoa2dProc_HwaCfg;

typedef struct DPU_Aoa2dProc_HW_Resources_t {
    DPU_Aoa2dProc_EdmaCfg edmaCfg;
    DPU_Aoa2dProc_HwaCfg hwaCfg;
    DPIF_RadarCube radarCube; /* data format 6, one transmitter's chirps per receive antenna */
    DPIF_DetMatrix detMatrix; /* not used */
} DPU_Aoa2dProc_HW_Resources;

typedef struct DPU_Aoa2dProc_Config_t {
    DPU_Aoa2dProc_HW_Resources hwRes;
    DPU_Aoa2dProc_StaticConfig staticCfg;
} DPU_Aoa2dProc_Config;

DPU_Aoa2dProc_Handle DPU_Aoa2dProc_init(DPU_Aoa2dProc_InitParams *initCfg, int32_t *errCode);
int32_t DPU_Aoa2dProc_config(DPU_Aoa2dProc_Handle handle, DPU_Aoa2dProc_Config *cfg);
/* detectedRangeGates->maxNumRangeGates must be at least 2. */
int32_t DPU_Aoa2dProc_process(DPU_Aoa2dProc_Handle handle, DPIF_RadarCube *radarCubeSrc,
                              DPIF_CFARRngDopDetListElement *detRngDopList, uint32_t numDetPoints,
                              DPIF_DetectedRangeGates *detectedRangeGates, DPIF_DetMatrix *detMatrix,
                              DPU_Aoa2dProc_OutParams *outParams);
int32_t DPU_Aoa2dProc_GetNumUsedHwaParamSets(DPU_Aoa2dProc_Handle handle, uint8_t *numUsedHwaParamSets);
int32_t DPU_Aoa2dProc_deinit(DPU_Aoa2dProc_Handle handle);

#ifdef __cplusplus
}
#endif

#endif /* DATAPATH_DPU_AOA2DPROC_H_ */
