/*
 * Angle-of-arrival processing unit.
 *
 * Estimates, for caller-selected points (range gate and Doppler bin pairs),
 * the direction of each point as the index of the strongest cell of a
 * two-dimensional azimuth-by-elevation spectrum. Two calls per frame:
 * DPU_AoAProcHWA_Dopplerprocess runs the Doppler FFT of every selected range
 * gate on the accelerator (ping and pong halves alternate between gates),
 * multiplies the second transmitter's antennas by the caller's compensation
 * vector (one coefficient per Doppler bin) and, after each gate, gathers on
 * the CPU the virtual-antenna symbols of each selected Doppler bin into an
 * antenna array appended to the angle matrix. DPU_AoAProcHWA_AoAprocess then
 * runs, for every row of the angle matrix, an azimuth FFT, an elevation FFT
 * and a maximum search; EDMA writes result i to maxVal_elev_azim[i] as
 * elevation bin x azimuthFFTSize + azimuth bin.
 *
 * The antenna array of a point is {0, -s1, s3, s0, -s2, 0} (s_k virtual
 * antenna k of its Doppler bin), two rows of three columns; the alternating
 * column signs centre the azimuth spectrum (bin azimuthFFTSize / 2 at
 * boresight). The FFTs have no window. Wired with columns running towards -x
 * and row 1 (s0, s2) half a wavelength above row 0 (source/datapath/NOTES.md),
 * azimuth bin a reads cos(el) sin(az) = 2 (a - A/2) / A and elevation bin e
 * reads sin(el) = -2 e' / E (e' the signed bin).
 *
 * Per frame: *rangeGatesCount >= 2 gates, every range index below
 * numRangeBins, at most max_num_points selected Doppler bins per gate;
 * Doppler indexes are taken modulo numDopplerBins; the points beyond
 * max_num_points are dropped.
 */
#ifndef DATAPATH_DPU_AOAPROC_H_
#define DATAPATH_DPU_AOAPROC_H_

#include <stdbool.h>
#include <stdint.h>

#include <datapath/dpedma/dpedma.h>
#include <datapath/dpif/dpif_types.h>
#include <drivers/edma/edma.h>
#include <drivers/hwa/hwa.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DPU_AOAPROCHWA_EINVAL ((int32_t)-30801)          /* NULL handle, record, EDMA handle, window or cube; bad geometry or frame input */
#define DPU_AOAPROCHWA_EHWARES ((int32_t)-30804)         /* fewer than 4 accelerator memory banks */
#define DPU_AOAPROCHWA_ESEMA ((int32_t)-30805)           /* a semaphore could not be constructed */
#define DPU_AOAPROCHWA_EEXCEEDHWAMEM ((int32_t)-30807)   /* a range gate's data exceeds an accelerator bank */
#define DPU_AOAPROCHWA_ECUBEFORMAT ((int32_t)-30808)     /* radar cube not of data format 6 */
#define DPU_AOAPROCHWA_EWINDOWSIZE ((int32_t)-30811)     /* window size does not match numDopplerChirps and winSym */

/* Elements of the gathered antenna array. */
#define DPU_AOAPROCHWA_NUM_ARRAY_ELEMENTS (6U)

/* The angle matrix: max_num_points rows of antenna_array_elements elements. */
typedef struct DPIF_Anglemat_t {
    uint32_t datafmt;
    uint32_t dataSize; /* bytes */
    void *data;
} DPIF_Anglemat;

typedef struct DPU_AoAProcHWA_InitParams_t {
    HWA_Handle hwaHandle;
} DPU_AoAProcHWA_InitParams;

typedef struct DPU_AoAProc_Edma_t {
    DPEDMA_ChanCfg ping;
    DPEDMA_ChanCfg pong;
} DPU_AoAProc_Edma;

typedef struct DPU_AoAProcHWA_EdmaCfg_t {
    EDMA_Handle edmaHandle;
    DPU_AoAProc_Edma edmaIn_rangeFFT;   /* radar cube to the accelerator */
    DPU_AoAProc_Edma edmaIn_dopplerFFT; /* angle matrix to the accelerator */
    DPU_AoAProc_Edma edmaHotSigDoppler;
    DPU_AoAProc_Edma edmaHotSigAoA;
    DPU_AoAProc_Edma edmaOut_maxAoA;    /* maximum indexes out */
} DPU_AoAProcHWA_EdmaCfg;

typedef struct DPU_AoAProcHWA_HwaCfg_t {
    uint8_t winSym;
    uint32_t windowSize;   /* bytes */
    int32_t *window;       /* the Doppler window */
    uint32_t winRamOffset; /* words */
    uint32_t vectorRamSize;     /* bytes: numDopplerBins entries with two transmitters */
    cmplx32ImRe_t *vectorRam;   /* the second transmitter's compensation per Doppler bin, Q20 */
    uint32_t vecRamOffset;      /* words; must be 0 (the vector multiply starts at entry 0) */
    uint32_t paramSetStartIdx;  /* 12 parameter sets from here */
    uint8_t hwaDmaTriggerDoppPing;
    uint8_t hwaDmaTriggerDoppPong;
    uint8_t hwaDmaTriggerAoAPing;
    uint8_t hwaDmaTriggerAoAPong;
} DPU_AoAProcHWA_HwaCfg;

typedef struct DPU_AoAProcHWA_HW_Resources_t {
    DPU_AoAProcHWA_EdmaCfg edmaCfg;
    DPU_AoAProcHWA_HwaCfg hwaCfg;
    DPIF_RadarCube radar_1D_FFT_Cube;
    DPIF_Anglemat angleMat;
    uint32_t *maxVal_elev_azim; /* one result per point */
    Edma_IntrObject *intrObj;
} DPU_AoAProcHWA_HW_Resources;

typedef struct DPU_AoAProcHWA_StaticConfig_t {
    uint8_t numTxAntennas;
    uint8_t numRxAntennas;
    uint8_t numVirtualAntennas;
    uint16_t numRangeBins;
    uint16_t numDopplerChirps;
    uint16_t numDopplerBins;
    uint8_t log2NumDopplerBins;
    uint8_t doppFFT_is16b; /* 1: Doppler spectra complex 16-bit, else complex 32-bit */
    uint8_t azimuthFFTSize;
    uint8_t log2NumAzimuthBins;
    uint8_t log2NumElevationBins;
    uint8_t elevationFFTSize;
    uint8_t numCols_Antenna;
    uint8_t numRows_Antenna;
} DPU_AoAProcHWA_StaticConfig;

/* The caller's per-frame selection, read at every Dopplerprocess. */
typedef struct DPU_AoAProcHWA_maxDetMatrix_Resources_t {
    uint16_t *rangeGatesCount;             /* number of range gates */
    uint16_t *range_idx_arr;               /* range bin of each gate */
    uint16_t *angle_idx_doppler_count_arr; /* selected Doppler bins of each gate */
    int16_t *doppler_idx_arr;              /* max_num_points entries per range bin, indexed by range bin */
    cmplx32ImRe_t *antenna_array;          /* scratch of 6 elements */
    uint8_t max_num_points;                /* points per frame; even */
    uint8_t antenna_array_elements;        /* 6 */
} DPU_AoAProcHWA_maxDetMatrix_Resources;

typedef struct DPU_AoAProcHWA_Config_t {
    DPU_AoAProcHWA_HW_Resources hwRes;
    DPU_AoAProcHWA_StaticConfig staticCfg;
    DPU_AoAProcHWA_maxDetMatrix_Resources maxDetmatrix_res;
} DPU_AoAProcHWA_Config;

typedef struct DPU_AoAProc_stats_t {
    uint32_t processingTime;
    uint32_t waitTime;
} DPU_AoAProc_stats;

typedef struct DPU_AoAProcHWA_OutParams_t {
    DPU_AoAProc_stats stats; /* not written */
} DPU_AoAProcHWA_OutParams;

typedef void *DPU_AoAProcHWA_Handle;

DPU_AoAProcHWA_Handle DPU_AoAProcHWA_init(DPU_AoAProcHWA_InitParams *initCfg, int32_t *errCode);
int32_t DPU_AoAProcHWA_config(DPU_AoAProcHWA_Handle handle, DPU_AoAProcHWA_Config *cfg);
int32_t DPU_AoAProcHWA_Dopplerprocess(DPU_AoAProcHWA_Handle handle, DPU_AoAProcHWA_OutParams *outParams);
int32_t DPU_AoAProcHWA_AoAprocess(DPU_AoAProcHWA_Handle handle, DPU_AoAProcHWA_OutParams *outParams);
int32_t DPU_AoAProcHWA_deinit(DPU_AoAProcHWA_Handle handle);

#ifdef __cplusplus
}
#endif

#endif /* DATAPATH_DPU_AOAPROC_H_ */
