/*
 * Accelerator set-up steps that several processing units share: the
 * addresses of the memory banks, the sample format of 32-bit complex data,
 * and the common configuration that runs a chain of parameter sets.
 */
#ifndef DATAPATH_DPU_COMMON_HWASETUP_H_
#define DATAPATH_DPU_COMMON_HWASETUP_H_

#include <stdint.h>

#include <drivers/hwa/hwa.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The addresses of the accelerator's first four memory banks, for a unit
 * that needs four. Returns 0, HWA_getHWAMemInfo's result when it is negative,
 * or tooFewBanksCode when the accelerator has fewer than four banks. */
int32_t DPU_HWA_fourBankAddresses(HWA_Handle hwaHandle, uint32_t bankAddr[4], int32_t tooFewBanksCode);

/* A source of 32-bit complex samples with the given signedness
 * (HWA_SAMPLES_SIGNED or HWA_SAMPLES_UNSIGNED); its scale is left as it is. */
void DPU_HWA_complex32Source(HWA_SourceConfig *source, uint8_t sign);

/* A destination of 32-bit complex samples with the given signedness, at
 * scale 8 (no shift). */
void DPU_HWA_complex32Dest(HWA_DestConfig *dest, uint8_t sign);

/* Common configuration of a run: numLoops passes over the parameter sets
 * paramStartIdx to paramStopIdx with the FFT sum divider fftSumDiv. Fields
 * named by extraMask (HWA_COMMONCONFIG_MASK_...) are written too, with 0.
 * Returns HWA_configCommon's result. */
int32_t DPU_HWA_configRun(HWA_Handle hwaHandle, uint16_t numLoops, uint8_t paramStartIdx, uint8_t paramStopIdx,
                          uint8_t fftSumDiv, uint32_t extraMask);

#ifdef __cplusplus
}
#endif

#endif /* DATAPATH_DPU_COMMON_HWASETUP_H_ */
