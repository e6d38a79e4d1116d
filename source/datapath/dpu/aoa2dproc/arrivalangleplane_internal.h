/*
 * Two-dimensional angle unit: the steps below the unit's interface, shared by
 * the unit and its tests.
 */
#ifndef DATAPATH_DPU_ARRIVALANGLEPLANE_INTERNAL_H_
#define DATAPATH_DPU_ARRIVALANGLEPLANE_INTERNAL_H_

#include <stdbool.h>
#include <stdint.h>

#include <datapath/dpu/aoa2dproc/aoa2dproc.h>
#include <drivers/hwa/hwa.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Groups the range-sorted detection list into range gates. */
void aoa2dProc_findRangeGates(const DPIF_CFARRngDopDetListElement *list, uint32_t numDetPoints,
                              DPIF_DetectedRangeGates *gates);

/* True when every row maps existing virtual antennas to existing array
 * positions and every one of the numAntRow x numAntCol positions is covered. */
bool aoa2dProc_checkMapping(const DPU_Aoa2dProc_StaticConfig *staticCfg, const DPU_Aoa2dProc_HWA_Option_Cfg *map);

/* The compensation vector of the array positions (Q20, real word first). */
void aoa2dProc_mapRxChanCompensationCoefs(const DPU_Aoa2dProc_HWA_Option_Cfg *map, const cmplx32ReIm_t *rxChPhaseComp,
                                          cmplx32ReIm_t *vector);

/* Places the symbols of Doppler bin d (first transmitter) and d + numDopplerBins
 * (second) of the Doppler spectra into the antenna array. */
void aoa2dProc_CopyMapAntSymbols(const DPU_Aoa2dProc_StaticConfig *staticCfg, const DPU_Aoa2dProc_HWA_Option_Cfg *map,
                                 const volatile cmplx32ImRe_t *dopplerSpectra, int16_t dopplerIdx,
                                 volatile cmplx32ImRe_t *antennaArray);

/* One point per azimuth peak of the accelerator's list. */
typedef struct aoa2dProc_PointCtx_t {
    const DPU_Aoa2dProc_StaticConfig *staticCfg;
    DPU_Aoa2dProc_detectionCfg detectionCfg;
    DPU_Aoa2dProc_hwaAngleProcOutAddr hwaOut;
} aoa2dProc_PointCtx;

uint32_t aoa2dProc_Calculate_XYZ(const aoa2dProc_PointCtx *ctx, const DPIF_CFARRngDopDetListElement *detection,
                                 uint32_t peak, uint32_t numPoints, DPU_Aoa2dProc_OutParams *outParams);

/* The Doppler chain (one set) and the angle chain (compensation to peak
 * search) from paramSetStartIdx; fills the chains' extents and the
 * accelerator addresses of the angle outputs. */
int32_t aoa2dProc_configHwa(HWA_Handle hwaHandle, uint32_t paramSetStartIdx, const DPU_Aoa2dProc_StaticConfig *s,
                            const DPU_Aoa2dProc_FFTWindowCfg *dopplerWindow,
                            const DPU_Aoa2dProc_FFTWindowCfg *angleWindow, const uint32_t bankAddr[4],
                            DPU_Aoa2dProc_HwaParamCfg *dopplerChain, DPU_Aoa2dProc_HwaParamCfg *angleChain,
                            DPU_Aoa2dProc_hwaAngleProcOutAddr *hwaOut);

#ifdef __cplusplus
}
#endif

#endif /* DATAPATH_DPU_ARRIVALANGLEPLANE_INTERNAL_H_ */
