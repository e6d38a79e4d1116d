/*
 * Zoom (fine range) processing unit.
 *
 * Around a coarse peak bin p the accelerator evaluates a finely spaced DFT of
 * one chirp's ADC samples: row b at frequency (f0 + b + 1) / zoomFftSize
 * cycles per sample, zoomFftSize = interpFactor x numRangeBins, so row b lies
 * at range bin start + (b + 1) / interpFactor when f0 = interpFactor x start.
 * The CPU finds the strongest output and refines it with a parabola.
 */
#ifndef DATAPATH_DPU_ZOOMPROC_H_
#define DATAPATH_DPU_ZOOMPROC_H_

#include <stdbool.h>
#include <stdint.h>

#include <datapath/dpedma/dpedma.h>
#include <datapath/dpif/dpif_types.h>
#include <drivers/edma/edma.h>
#include <drivers/hwa/hwa.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DPU_ZOOMPROC_EINVAL ((int32_t)-31101)  /* NULL handle, record, EDMA handle or output record */
#define DPU_ZOOMPROC_ECONFIG ((int32_t)-31103) /* configuration refused, or the data-in channel not enabled */
#define DPU_ZOOMPROC_ENOPEAK ((int32_t)-31105) /* every searched DFT output has zero power: no measurement */
#define DPU_ZOOMPROC_ESEMA ((int32_t)-31107)   /* a semaphore could not be constructed */

typedef uint32_t DPU_ZoomProc_InputMode;
#define DPU_ZOOMPROC_INPUT_MODE_EDMA (1U) /* other values: software mode */

typedef struct DPU_ZoomProc_StaticConfig_t {
    uint8_t numTxAntennas;
    uint8_t numVirtualAntennas;
    bool isTestMode;
    float freqRes;
    float zoomRngFactor;
    uint16_t numRangeBins;
    uint16_t numDftBins;
    uint16_t zoomFftSize; /* interpFactor x numRangeBins, a power of two */
    uint16_t zoomSamplesOneSide;
    uint16_t interpFactor;
    uint16_t *peakLoc; /* the coarse peak bin, read at every process */
    uint16_t numChirpsPerFrame;
    DPIF_ADCBufData ADCBufData;
    uint8_t lowPowerMode;
} DPU_ZoomProc_StaticConfig;

typedef struct DPU_ZoomProc_OutParams_t {
    float zoomRangeMeas;
    bool endOfChirp;
} DPU_ZoomProc_OutParams;

typedef void *DPU_ZoomProc_Handle;

typedef struct DPU_ZoomProc_InitParams_t {
    HWA_Handle hwaHandle;
} DPU_ZoomProc_InitParams;

typedef struct DPU_ZoomProc_HwaConfig_t {
    uint8_t paramSetStartIdx;
    uint8_t numParamSet; /* set to 1 by config */
    DPU_ZoomProc_InputMode dataInputMode;
    uint8_t dmaTrigSrcChan;
} DPU_ZoomProc_HwaConfig;

typedef struct DPU_ZoomProc_EDMAInputConfig_t {
    DPEDMA_ChanCfg dataIn; /* channel = the chirp event */
    DPEDMA_ChanCfg dataInSignature;
} DPU_ZoomProc_EDMAInputConfig;

typedef struct DPU_ZoomProc_EDMAOutputConfig_t {
    DPEDMA_ChanCfg dataOutZoom;
} DPU_ZoomProc_EDMAOutputConfig;

typedef struct DPU_ZoomProc_HW_Resources_t {
    EDMA_Handle edmaHandle;
    DPU_ZoomProc_HwaConfig hwaCfg;
    DPU_ZoomProc_EDMAInputConfig edmaInCfg;
    DPU_ZoomProc_EDMAOutputConfig edmaOutCfg;
    Edma_IntrObject *intrObj;
    cmplx32ImRe_t *zoomDftOut; /* numDftBins outputs, at its bus address */
    uint32_t zoomDftOutSize;   /* bytes */
    uint16_t *zoomInRbin;      /* DFT start frequency: interpFactor x the coarse start of peakLoc */
} DPU_ZoomProc_HW_Resources;

typedef struct DPU_ZoomProc_Config_t {
    DPU_ZoomProc_HW_Resources hwRes;
    DPU_ZoomProc_StaticConfig staticCfg;
} DPU_ZoomProc_Config;

DPU_ZoomProc_Handle DPU_ZoomProc_init(DPU_ZoomProc_InitParams *initParams, int32_t *errCode);
int32_t DPU_ZoomProc_config(DPU_ZoomProc_Handle handle, DPU_ZoomProc_Config *pConfigIn);
int32_t DPU_ZoomProc_process(DPU_ZoomProc_Handle handle, DPU_ZoomProc_OutParams *outParams);
int32_t DPU_ZoomProc_deinit(DPU_ZoomProc_Handle handle);

#ifdef __cplusplus
}
#endif

#endif /* DATAPATH_DPU_ZOOMPROC_H_ */
