/*
 * Zoom unit: the CPU steps below the unit's interface, shared by the unit and
 * its tests.
 */
#ifndef DATAPATH_DPU_FINERANGE_INTERNAL_H_
#define DATAPATH_DPU_FINERANGE_INTERNAL_H_

#include <stdint.h>

#include <stdbool.h>

#include <datapath/dpu/zoomproc/zoomproc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* First coarse bin of the zoom window around peak bin p. */
uint16_t zoomProc_coarseStart(uint16_t peakLoc, uint16_t samplesOneSide, uint16_t numRangeBins);

/* The sizes the measurement relies on: 0 or DPU_ZOOMPROC_ECONFIG. */
int32_t zoomProc_checkSizes(const DPU_ZoomProc_StaticConfig *params);

/* The DFT start frequency must be interpFactor x the coarse start of peakLoc. */
int32_t zoomProc_checkStartFreq(const DPU_ZoomProc_StaticConfig *params, uint16_t startFreq);

/* Fine range from the DFT outputs of one chirp; DPU_ZOOMPROC_ENOPEAK when
 * every searched output has zero power. */
int32_t zoomProc_measure(const DPU_ZoomProc_StaticConfig *params, const volatile cmplx32ImRe_t *dftOut,
                         float *zoomRangeMeas);

/* The DFT parameter set at paramSetStartIdx: numDftBins rows of the DFT of
 * numAdcSamples real samples in bank 0 (row b at (startFreq + b + 1) /
 * zoomFftSize cycles per sample), summed into bank 2; started by DMA trigger
 * dmaTrigSrc (EDMA input mode) or at once, and raising a DMA request on
 * accelerator DMA channel index outDmaIdx when done. */
int32_t zoomProc_ConfigHWA(HWA_Handle hwaHandle, uint8_t paramSetStartIdx, const DPU_ZoomProc_StaticConfig *params,
                           bool edmaInput, uint8_t dmaTrigSrc, uint16_t startFreq, uint32_t bank0, uint32_t bank2,
                           uint8_t outDmaIdx, HWA_ParamConfig *saved);

#ifdef __cplusplus
}
#endif

#endif /* DATAPATH_DPU_FINERANGE_INTERNAL_H_ */
