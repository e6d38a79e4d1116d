/*
 * Doppler processing unit: once per frame turns the radar cube (format 6)
 * into the range-Doppler detection matrix (format 1): for every range bin
 * and virtual antenna an FFT over the chirps (windowed when there are 32
 * Doppler bins or more), then for every Doppler bin the sum over the virtual
 * antennas of the magnitude.
 *
 * Matrix units: the engine's internal units, in which a 16-bit cube sample
 * counts 256. An on-grid Doppler tone of amplitude a on every virtual
 * antenna (any phases) with window w (Q17 units of 1) gives
 * V · 256 · a · Σw in its bin. The 16-bit intermediate path
 * (doppFFT_is16b 1) keeps the Doppler spectra in 16 bits (saturating at
 * a · Σw ≥ 32768) and loses their 8 low bits; below saturation both paths
 * agree within that rounding.
 *
 * The 16-bit path has no headroom: its FFT runs without butterfly scaling, so
 * a Doppler peak is the full coherent sum a · Σw of the chirps. With 64
 * chirps and the symmetric Hann window of mathUtils_genWindow (Σw = 31.5)
 * a range-bin amplitude from 1041 counts (32768 / 31.5 = 1040.3, about 1/32
 * of the cube's full scale) already saturates, and a target below that
 * loses some of its magnitude wherever a spectrum's peak clips. Use the
 * 16-bit path only when the cube's strongest range bin stays below
 * 32768 / Σw; otherwise use the 32-bit path (doppFFT_is16b 0).
 *
 * The accelerator handles four range bins per loop (two in banks 0/1, two in
 * banks 2/3) while EDMA channels bring the next range bins in and take the
 * results out; a frame runs after two manual starts. The cube address is
 * used as given (a bus address); the matrix is translated with
 * SOC_virtToPhy.
 */
#ifndef DATAPATH_DOPPLERPROCHWA_H_
#define DATAPATH_DOPPLERPROCHWA_H_

#include <stdint.h>

#include <datapath/dpedma/dpedma.h>
#include <datapath/dpif/dpif_types.h>
#include <drivers/edma/edma.h>
#include <drivers/hwa/hwa.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DPU_DOPPLERPROCHWA_ERRNO_BASE (-30700)
#define DPU_DOPPLERPROCHWA_EINVAL (DPU_DOPPLERPROCHWA_ERRNO_BASE - 1)
#define DPU_DOPPLERPROCHWA_EHWARES (DPU_DOPPLERPROCHWA_ERRNO_BASE - 4)
#define DPU_DOPPLERPROCHWA_ESEMA (DPU_DOPPLERPROCHWA_ERRNO_BASE - 5)
#define DPU_DOPPLERPROCHWA_EEXCEEDHWAMEM (DPU_DOPPLERPROCHWA_ERRNO_BASE - 7)
#define DPU_DOPPLERPROCHWA_EINVALID_RADARCUBE_FORMAT (DPU_DOPPLERPROCHWA_ERRNO_BASE - 8)
#define DPU_DOPPLERPROCHWA_EINVALID_DETMATRIX_FORMAT (DPU_DOPPLERPROCHWA_ERRNO_BASE - 9)
#define DPU_DOPPLERPROCHWA_EDETM_SIZE (DPU_DOPPLERPROCHWA_ERRNO_BASE - 10)
#define DPU_DOPPLERPROCHWA_EWINDSIZE (DPU_DOPPLERPROCHWA_ERRNO_BASE - 11)

typedef struct DPU_DopplerProcHWA_InitParams_t {
    HWA_Handle hwaHandle;
} DPU_DopplerProcHWA_InitParams;

typedef struct DPU_DopplerProc_Edma_t {
    DPEDMA_ChanCfg ping;
    DPEDMA_ChanCfg pong;
} DPU_DopplerProc_Edma;

typedef struct DPU_DopplerProcHWA_EdmaCfg_t {
    EDMA_Handle edmaHandle;
    DPU_DopplerProc_Edma edmaIn;
    DPU_DopplerProc_Edma edmaOutDetectionMatrix;
    DPU_DopplerProc_Edma edmaHotSig;
} DPU_DopplerProcHWA_EdmaCfg;

typedef struct DPU_DopplerProcHWA_HwaCfg_t {
    uint8_t winSym;
    uint32_t windowSize; /* bytes */
    int32_t *window;
    uint32_t winRamOffset; /* window-RAM word index */
    uint32_t paramSetStartIdx;
    uint8_t dmaTrigSrcPingChan;
    uint8_t dmaTrigSrcPongChan;
} DPU_DopplerProcHWA_HwaCfg;

typedef struct DPU_DopplerProcHWA_HW_Resources_t {
    DPU_DopplerProcHWA_EdmaCfg edmaCfg;
    DPU_DopplerProcHWA_HwaCfg hwaCfg;
    DPIF_RadarCube radar_1D_FFT_Cube;
    DPIF_DetMatrix detMatrix;
    Edma_IntrObject *intrObj;
} DPU_DopplerProcHWA_HW_Resources;

typedef struct DPU_DopplerProcHWA_StaticConfig_t {
    uint8_t numTxAntennas;
    uint8_t numRxAntennas;
    uint8_t numVirtualAntennas;
    uint16_t numRangeBins;
    uint16_t numDopplerChirps;
    uint16_t numDopplerBins;
    uint8_t log2NumDopplerBins;
    uint8_t doppFFT_is16b; /* 1: Doppler spectra kept as 16-bit complex, 0: 32-bit */
} DPU_DopplerProcHWA_StaticConfig;

typedef struct DPU_DopplerProcHWA_Config_t {
    DPU_DopplerProcHWA_HW_Resources hwRes;
    DPU_DopplerProcHWA_StaticConfig staticCfg;
} DPU_DopplerProcHWA_Config;

typedef struct DPU_DopplerProcHWA_OutParams_t {
    struct {
        uint32_t processingTime;
        uint32_t waitTime;
    } stats; /* not written */
} DPU_DopplerProcHWA_OutParams;

typedef void *DPU_DopplerProcHWA_Handle;

DPU_DopplerProcHWA_Handle DPU_DopplerProcHWA_init(DPU_DopplerProcHWA_InitParams *initCfg, int32_t *errCode);
int32_t DPU_DopplerProcHWA_config(DPU_DopplerProcHWA_Handle handle, DPU_DopplerProcHWA_Config *cfg);
int32_t DPU_DopplerProcHWA_process(DPU_DopplerProcHWA_Handle handle, DPU_DopplerProcHWA_OutParams *outParams);
int32_t DPU_DopplerProcHWA_deinit(DPU_DopplerProcHWA_Handle handle);
int32_t DPU_DopplerProcHWA_GetNumUsedHwaParamSets(DPU_DopplerProcHWA_Handle handle, uint8_t *numUsedHwaParamSets);

#ifdef __cplusplus
}
#endif

#endif /* DATAPATH_DOPPLERPROCHWA_H_ */
