/*
 * Zoom unit: the CPU steps below the unit's interface, shared by the unit and
 * its tests.
 */
#ifndef DATAPATH_DPU_FINERANGE_INTERNAL_H_
#define DATAPATH_DPU_FINERANGE_INTERNAL_H_

#include <stdint.h>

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

#ifdef __cplusplus
}
#endif

#endif /* DATAPATH_DPU_FINERANGE_INTERNAL_H_ */
