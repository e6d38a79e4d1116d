/*
 * CFAR detection unit: the steps below the unit's interface, shared by the
 * unit and its tests. The list step reads what it needs from a context record
 * that the unit fills from its instance at each process.
 */
#ifndef DATAPATH_DPU_THRESHOLDDETECT_INTERNAL_H_
#define DATAPATH_DPU_THRESHOLDDETECT_INTERNAL_H_

#include <stdbool.h>
#include <stdint.h>

#include <datapath/dpu/cfarproc/cfarprochwa.h>
#include <drivers/hwa/hwa.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the detection lists read besides the frame's matrix. */
typedef struct CFAR_DET_HWA_ListCtx_t {
    DPU_CFARProc_CfarCfg cfarCfg;
    DPU_CFARProcHWA_StaticConfig staticCfg;
    DPU_CFARProc_detectionCfg detectionCfg;
    uint16_t numHwaCfarObjs; /* entries of the accelerator list to read */
    const volatile DPU_CFARProcHWA_CfarDetOutput *hwaMemOutDetList;
    const uint8_t *dopplerIndexMatrix;
    const uint8_t *elevationIndexMatrix;
    uint32_t *rangeDopplerDetPointBitMap;
    volatile uint32_t *noiseMatrix; /* range-Doppler list: numRangeBins x numDopplerBins words */
} CFAR_DET_HWA_ListCtx;

uint32_t CFAR_DET_HWA_cfarRange_ProcList(const CFAR_DET_HWA_ListCtx *ctx, const DPIF_DetMatrix *detMatrix,
                                         const DPU_CFARProcHWA_InputParams *inputParams,
                                         DPU_CFARProcHWA_OutParams *outParams);
uint32_t CFAR_DET_HWA_cfarRange_ProcList_1tx_1rx(const CFAR_DET_HWA_ListCtx *ctx, const DPIF_DetMatrix *detMatrix,
                                                 const DPU_CFARProcHWA_InputParams *inputParams,
                                                 DPU_CFARProcHWA_OutParams *outParams);
uint32_t CFAR_DET_HWA_cfarRangeDoppler_ProcList(const CFAR_DET_HWA_ListCtx *ctx, const DPIF_DetMatrix *detMatrix,
                                                const DPU_CFARProcHWA_InputParams *inputParams,
                                                DPU_CFARProcHWA_OutParams *outParams);
void CFARHWA_convHwaCfarDetListToDetMask(const volatile DPU_CFARProcHWA_CfarDetOutput *list, uint32_t numDopBins,
                                         uint32_t numDetections, uint32_t cfarDomain, uint32_t bitMapSizeBytes,
                                         uint32_t *bitMap, volatile uint32_t *noise);

/* Fields of view. */
void CFAR_DET_HWA_ConfigRangeView(const DPU_CFARProc_RangeFovCfg *fovRange, uint16_t numRangeBins, float rangeStep,
                                  float rangeBias, DPU_CFARProc_detectionCfg *detectionCfg);
/* The wavelength over the antenna spacing as every angle formula of the
 * datapath reads it (fields of view and points alike): a value that is not
 * positive (0: not configured) is read as half-wavelength spacing, 2.
 * Configs refuse negative values and those that are not numbers. */
float CFAR_DET_HWA_lambdaOverDist(float lambdaOverDist);

/* Bins skipped at one edge of a centred angle spectrum of fftSize bins for an
 * edge at angleDeg, with antennas lambdaOverDist (wavelength over spacing)
 * apart: the edge lies fftSize / lambdaOverDist x sin(angle) bins from the
 * centre. A spacing of 0 (not configured) is read as half a wavelength
 * (lambdaOverDist 2), as by CFAR_DET_HWA_lambdaOverDist. */
int16_t CFAR_DET_HWA_ConvertFovToIdx(float angleDeg, uint16_t fftSize, float lambdaOverDist, bool fromLeft);
void CFAR_DET_HWA_ConfigAoaFov(const DPU_CFARProc_AoaFovCfg *fovAoa, uint16_t azimuthFftSize,
                               uint16_t elevationFftSize, float lambdaOverDistX, float lambdaOverDistZ,
                               DPU_CFARProc_detectionCfg *detectionCfg);

/* Checks of the CFAR parameters and the static configuration that guard the
 * lists (side-lobe scale, bin counts the lists mask with, antenna spacings
 * that are negative or not numbers). 0 or -30301. */
int32_t CFAR_DET_HWA_checkListConfig(const DPU_CFARProc_CfarCfg *cfarCfg,
                                     const DPU_CFARProcHWA_StaticConfig *staticCfg);

/* Number of CFAR runs (matrix columns) and the element size in bytes. */
uint32_t CFAR_DET_HWA_numColumns(const DPU_CFARProcHWA_StaticConfig *staticCfg);
uint32_t CFAR_DET_HWA_elementBytes(const DPU_CFARProcHWA_StaticConfig *staticCfg);

/* The two parameter sets: S0 (range profile, started by DMA trigger source
 * dmaTrigSrc) and S1 (CFAR along range, whose end raises a DMA request on EDMA
 * channel outEdmaChannel). Offsets are into the accelerator's local memory. */
int32_t CFAR_DET_HWA_config_HWA(HWA_Handle hwaHandle, uint8_t paramSetStartIdx, uint8_t outEdmaChannel,
                                uint16_t numRangeBins, uint16_t numRuns, const DPU_CFARProc_CfarCfg *cfarCfg,
                                uint32_t listCapacity, uint8_t dmaTrigSrc, uint16_t inpOffset, uint16_t listOffset,
                                uint16_t rangeProfileOffset, bool isLogScale);

#ifdef __cplusplus
}
#endif

#endif /* DATAPATH_DPU_THRESHOLDDETECT_INTERNAL_H_ */
