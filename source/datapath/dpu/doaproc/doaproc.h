/*
 * Direction-of-arrival processing unit.
 *
 * Turns the radar cube of one frame into a range-by-azimuth detection matrix
 * (a heat map for the CFAR unit) with a Doppler-index matrix and, for
 * two-dimensional antenna arrays, an elevation-index matrix. Per range bin the
 * accelerator runs the optional receive-channel compensation, a Doppler FFT
 * per virtual antenna placed into the antenna array by a mapping table, the
 * azimuth FFT per antenna row, the elevation FFT, and statistics over Doppler
 * and elevation; EDMA moves one range bin in and the results out.
 *
 * With several transmitters the unit must be told how they share the chirps
 * (txMultiplexing): in time division a vector multiply per Doppler row turns
 * each later transmitter's Doppler spectra back by the phase a moving target
 * gains between transmitter slots, so that moving targets keep their azimuth;
 * a BPM cube (decoded by the range unit) needs no such turn; Doppler division
 * is refused (its transmitters share every chirp and would have to be
 * separated in Doppler first). The cube looks the same in every case, so
 * config refuses two or more transmitters without the choice
 * (DPU_DOAPROC_ETXMUX).
 *
 * Doppler bins: the compensation reads bin N/2 (N = numDopplerBins) as the
 * most negative one, -N/2. A target's detected Doppler bin must therefore
 * not be N/2: positive speeds are served up to (N - 1)/N of the unambiguous
 * speed (the upper edge of bin N/2 - 1), negative ones down to -(N + 1)/N of
 * it.
 *
 * Angle bins come out in the order the caller's angle window gives them: the
 * engine's FFT writes natural order (bin 0 at boresight); a window whose
 * coefficient n carries (-1)^n (stored whole, winSym 0) centres the spectrum so
 * that bin N/2 is boresight, as the CFAR unit's field of view expects. The
 * caller supplies that window.
 */
#ifndef DATAPATH_DPU_DOAPROC_H_
#define DATAPATH_DPU_DOAPROC_H_

#include <stdbool.h>
#include <stdint.h>

#include <datapath/dpedma/dpedma.h>
#include <datapath/dpif/dpif_types.h>
#include <drivers/edma/edma.h>
#include <drivers/hwa/hwa.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. */
#define DPU_DOAPROC_EINVAL ((int32_t)-30201)         /* NULL handle, record, EDMA handle or window; bad selection;
                                                        both compensations at once */
#define DPU_DOAPROC_EHWARES ((int32_t)-30204)        /* fewer than 4 accelerator memory banks */
#define DPU_DOAPROC_ESEMA ((int32_t)-30205)          /* a semaphore could not be constructed */
#define DPU_DOAPROC_ESEMASTATUS ((int32_t)-30206)    /* waiting on a semaphore failed */
#define DPU_DOAPROC_EEXCEEDHWAMEM ((int32_t)-30207)  /* an accelerator memory limit is exceeded */
#define DPU_DOAPROC_ECUBEFORMAT ((int32_t)-30208)    /* radar cube not of data format 6 */
#define DPU_DOAPROC_EDOPPLERBINS ((int32_t)-30213)   /* more than 256 Doppler bins */
#define DPU_DOAPROC_ETXMUX ((int32_t)-30209)         /* two or more transmitters without a served
                                                        txMultiplexing, or one that contradicts
                                                        isTdmDopplerCompensationEnabled */

/* How the frame's transmitters share the chirps (txMultiplexing); the values
 * are those of the two-dimensional angle unit's choice. */
#define DPU_DOAPROC_TXMUX_NOT_STATED (0U)
/* Every chirp from all transmitters, told apart by their phase codes: not
 * served by this unit (config returns DPU_DOAPROC_ETXMUX). */
#define DPU_DOAPROC_TXMUX_DOPPLER (1U)
/* The transmitters take turns: in every loop of numTxAntennas chirps
 * transmitter k fires k chirp periods after transmitter 0. The unit turns a
 * moving target's later transmitters back by the phase it gains between the
 * slots (see isTdmDopplerCompensationEnabled). */
#define DPU_DOAPROC_TXMUX_TIME (2U)
/* BPM with two transmitters, decoded by the range unit: both slots of a
 * chirp pair hold their transmitter's symbols at the pair's time, so no
 * turn is needed. (The decode itself mixes the transmitters of moving
 * targets, see the range unit's isBpmEnabled.) */
#define DPU_DOAPROC_TXMUX_BPM (3U)

#define DPU_DOAPROC_MAX_NUM_DOPFFT_PARAMS (5U)
#define DPU_DOAPROC_NUM_RXCHAN_COMP (6U)

/* One row of the antenna mapping table: srcBcnt virtual antennas, the first at
 * srcAddrOffset of a chirp's antenna vector (tx * numRx + rx), srcBidx apart,
 * go to positions dstAddrOffset, dstAddrOffset + dstBidx, ... of the antenna
 * array (row * numAntCol + column). scale 0 writes zeros at those positions.
 * Each next column lies half a wavelength towards -x, each next row half a
 * wavelength higher: points then come out the right way round
 * (source/datapath/NOTES.md). */
typedef struct DPU_DoaProc_HWA_Doppler_Fft_Cfg_t {
    uint16_t srcBcnt;
    int16_t srcAddrOffset;
    int16_t srcBidx;
    int16_t scale;
    int16_t dstAddrOffset;
    int16_t dstBidx;
} DPU_DoaProc_HWA_Doppler_Fft_Cfg;

/* The antenna mapping table: numDopFftParams rows used (at most 5). */
typedef struct DPU_DoaProc_HWA_Option_Cfg_t {
    uint8_t numDopFftParams;
    DPU_DoaProc_HWA_Doppler_Fft_Cfg dopFftCfg[DPU_DOAPROC_MAX_NUM_DOPFFT_PARAMS];
} DPU_DoaProc_HWA_Option_Cfg;

/* Receive-channel gain and phase compensation (Q20, real word first). */
typedef struct DPU_DoaProc_compRxChannelBiasCfg_t {
    float rangeBias;
    cmplx32ReIm_t rxChPhaseComp[DPU_DOAPROC_NUM_RXCHAN_COMP];
} DPU_DoaProc_compRxChannelBiasCfg;

typedef struct DPU_DoaProc_StaticConfig_t {
    uint8_t numTxAntennas;
    uint8_t numRxAntennas;
    uint8_t numVirtualAntennas;
    uint16_t numRangeBins;
    uint16_t numDopplerChirps;
    uint16_t numDopplerBins;
    uint16_t azimuthFftSize;
    uint16_t elevationFftSize;
    uint16_t numMinorMotionChirpsPerFrame;
    uint16_t numFrmPerMinorMotProc;
    uint8_t log2NumDopplerBins;
    uint8_t selectCoherentPeakInDopplerDim; /* 0 sum, 1 maximum, 2 sum plus the maximum's index */
    uint8_t angleDimension;                 /* 0 one antenna, 1 azimuth, 2 azimuth and elevation */
    bool isDetMatrixLogScale;
    bool isStaticClutterRemovalEnabled;
    bool isRxChGainPhaseCompensationEnabled;
    DPU_DoaProc_compRxChannelBiasCfg compRxChanCfg;
    uint16_t doaRangeLoopType;
    bool enableMajorMotion;
    bool enableMinorMotion;
    uint16_t numAntRow;
    uint16_t numAntCol;
    /* Time-division compensation (on for DPU_DOAPROC_TXMUX_TIME): after the
     * Doppler FFT each Doppler row of transmitter k's virtual antennas is
     * turned back by k x 2 pi x d / (numDopplerBins x numTxAntennas), d the
     * signed Doppler bin (-numDopplerBins/2 .. numDopplerBins/2 - 1), the
     * phase a target moving at that bin's velocity gains between the
     * transmitters' slots. Without it a moving target's azimuth is biased
     * (several degrees with two transmitters, more with three).
     * This flag is the older way of saying time division: set with
     * txMultiplexing not stated it reads as DPU_DOAPROC_TXMUX_TIME; with
     * txMultiplexing _TIME it changes nothing; with _BPM or _DOPPLER it
     * contradicts the choice and config returns DPU_DOAPROC_ETXMUX. With one
     * transmitter it has no effect. The compensation uses the accelerator's
     * vector RAM, as the receive-channel compensation does: the two together
     * are refused (DPU_DOAPROC_EINVAL). */
    bool isTdmDopplerCompensationEnabled;
    /* How two or more transmitters share the chirps: DPU_DOAPROC_TXMUX_TIME
     * or _BPM (two transmitters only); _DOPPLER is refused. With two or more
     * transmitters config returns DPU_DOAPROC_ETXMUX unless the choice is
     * stated here or by isTdmDopplerCompensationEnabled. Ignored with one
     * transmitter. */
    uint8_t txMultiplexing;
} DPU_DoaProc_StaticConfig;

typedef struct DPU_DoaProc_RadarCubeChunkEdmaCfg_t {
    uint32_t srcAddress;
    uint32_t dstAddress;
    uint32_t Bcnt_Acnt;
} DPU_DoaProc_RadarCubeChunkEdmaCfg;

/* Per frame: the srcAddress of chunk 0 is the radar cube's bus address. */
typedef struct DPU_DoaProc_RadarCubeSource_t {
    DPU_DoaProc_RadarCubeChunkEdmaCfg chunk[2];
} DPU_DoaProc_RadarCubeSource;

typedef struct DPU_DoaProc_Stats_t {
    uint32_t numProcess;
    uint32_t processingTime;
    uint32_t waitTime;
} DPU_DoaProc_Stats;

typedef struct DPU_DoaProc_OutParams_t {
    DPU_DoaProc_Stats stats;
} DPU_DoaProc_OutParams;

typedef struct DPU_DoaProc_InitParams_t {
    HWA_Handle hwaHandle;
} DPU_DoaProc_InitParams;

typedef struct DPU_DoaProc_Edma_t {
    DPEDMA_ChanCfg chunk[2]; /* only the first is used */
} DPU_DoaProc_Edma;

typedef struct DPU_DoaProc_EdmaCfg_t {
    EDMA_Handle edmaHandle;
    uint32_t edmaInstanceId;
    DPU_DoaProc_Edma edmaIn;
    DPEDMA_ChanCfg edmaHotSig;
    DPEDMA_ChanCfg edmaDetMatOut;
    DPEDMA_ChanCfg dopIndMatOut;
    DPEDMA_ChanCfg elevIndMatOut;
    DPEDMA_ChanCfg edmaInterLoopOut;       /* not used */
    DPEDMA_ChanCfg edmaInterLoopIn;        /* not used */
    DPEDMA_ChanCfg edmaInterLoopHotSig;    /* not used */
    DPEDMA_ChanCfg edmaInterLoopChainBack; /* not used */
    Edma_IntrObject *intrObj;
    uint32_t dummySrc; /* not used */
    uint32_t dummyDst; /* not used */
} DPU_DoaProc_EdmaCfg;

typedef struct DPU_DoaProc_HwaCfg_t {
    uint8_t winSym;
    uint32_t windowSize; /* bytes */
    int32_t *window;     /* the angle window: (-1)^n x taper, winSym 0, centres the spectrum */
    uint32_t winRamOffset; /* words */
    uint8_t firstStageScaling;
    uint8_t numParamSets;
    uint32_t paramSetStartIdx;
    uint32_t hwaMemInpAddr; /* input with compensation on */
    DPU_DoaProc_HWA_Option_Cfg doaRngGateCfg;
    uint8_t dmaTrigSrcChan;
} DPU_DoaProc_HwaCfg;

typedef struct DPU_DoaProc_HW_Resources_t {
    DPU_DoaProc_EdmaCfg edmaCfg;
    DPU_DoaProc_HwaCfg hwaCfg;
    DPIF_RadarCube radarCube;
    DPIF_RadarCube radarCubeMinMot; /* not used */
    DPIF_DetMatrix detMatrix;
    DPIF_DetMatrix dopplerIndexMatrix;
    DPIF_DetMatrix elevationIndexMatrix;
    cmplx32ImRe_t *interLoopDataBuffer; /* not used */
} DPU_DoaProc_HW_Resources;

typedef struct DPU_DoaProc_Config_t {
    DPU_DoaProc_HW_Resources hwRes;
    DPU_DoaProc_StaticConfig staticCfg;
} DPU_DoaProc_Config;

typedef void *DPU_DoaProc_Handle;

DPU_DoaProc_Handle DPU_DoaProc_init(DPU_DoaProc_InitParams *initCfg, int32_t *errCode);
int32_t DPU_DoaProc_config(DPU_DoaProc_Handle handle, DPU_DoaProc_Config *cfg);
int32_t DPU_DoaProc_process(DPU_DoaProc_Handle handle, DPU_DoaProc_RadarCubeSource *radarCubeSrc,
                            DPIF_DetMatrix *detMatrix, DPU_DoaProc_OutParams *outParams);
int32_t DPU_DoaProc_GetNumUsedHwaParamSets(DPU_DoaProc_Handle handle, uint8_t *numUsedHwaParamSets);
int32_t DPU_DoaProc_deinit(DPU_DoaProc_Handle handle);

#ifdef __cplusplus
}
#endif

#endif /* DATAPATH_DPU_DOAPROC_H_ */
