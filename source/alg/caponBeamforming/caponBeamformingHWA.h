/*
 * Capon (minimum-variance distortionless-response) angle spectrum on the
 * accelerator and the CPU: the accelerator forms the spatial correlation
 * matrix of the virtual antennas from a block of snapshots, the CPU inverts
 * it (capon_inverse.h) and the accelerator evaluates w^H R^-1 w over the
 * sampled angles; the spectrum is -log2|w^H R^-1 w| in Q11 (2048 per octave
 * of magnitude), bin m/2 at zero angle, bin k at spatial frequency
 * (k - m/2) / m cycles per antenna.
 *
 * Input: numVirtualAntennas rows of numSnapshots complex 16-bit samples,
 * antenna-major, each imaginary first. The EDMA reads the input and the
 * module's local matrices at their bus addresses; the spectrum lies in the
 * ".l3" section.
 */
#ifndef CAPON_BEAMFORMING_HWA_H_
#define CAPON_BEAMFORMING_HWA_H_

#include <stdbool.h>
#include <stdint.h>

#include <datapath/dpedma/dpedma.h>
#include <drivers/edma/edma.h>
#include <drivers/hwa/hwa.h>

#include "capon_inverse.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CAPONBEAMFORMINGHWA_ERRNO_BASE (-31200)
#define CAPONBEAMFORMINGHWA_EINVAL (CAPONBEAMFORMINGHWA_ERRNO_BASE - 1)
#define CAPONBEAMFORMINGHWA_ENOMEM (CAPONBEAMFORMINGHWA_ERRNO_BASE - 2)
#define CAPONBEAMFORMINGHWA_EHWARES (CAPONBEAMFORMINGHWA_ERRNO_BASE - 3)
#define CAPONBEAMFORMINGHWA_ESEMA (CAPONBEAMFORMINGHWA_ERRNO_BASE - 4)
/* Parameter-set ranges overlap, or the input (or the staging array) is too large. */
#define CAPONBEAMFORMINGHWA_EHWAMEM (CAPONBEAMFORMINGHWA_ERRNO_BASE - 5)

/* Snapshots the staging array holds, over all antennas. */
#define CAPON_MAX_STAGED_SAMPLES (768U)
#define CAPON_MAX_ANGLES (64U)

typedef void *CaponBeamformingHWA_Handle;

typedef struct CaponBeamformingHWA_InitParams_t {
    HWA_Handle hwaHandle;
} CaponBeamformingHWA_InitParams;

typedef struct CaponBeamforming_Edma_t {
    DPEDMA_ChanCfg correlationMatrixChannel;
    DPEDMA_ChanCfg caponSpectrumChannel;
} CaponBeamforming_Edma;

typedef struct CaponBeamformingHWA_EdmaCfg_t {
    EDMA_Handle edmaHandle;
    CaponBeamforming_Edma edmaIn;
    CaponBeamforming_Edma edmaOut;
    CaponBeamforming_Edma edmaHotSig;
} CaponBeamformingHWA_EdmaCfg;

typedef struct CaponBeamformingHWA_HwaCfg_t {
    uint32_t corrMatParamSetIdx;
    uint32_t caponSpectrumParamSetStartIdx;
} CaponBeamformingHWA_HwaCfg;

typedef struct CaponBeamformingHWA_HW_Resources_t {
    CaponBeamformingHWA_EdmaCfg edmaCfg;
    CaponBeamformingHWA_HwaCfg hwaCfg;
    int16_t *caponBeamformingInputData;
    int32_t *caponSpectrum; /* set by process */
    Edma_IntrObject *intrObjCorrelationMatrix;
    Edma_IntrObject *intrObjCaponSpectrum;
} CaponBeamformingHWA_HW_Resources;

typedef struct CaponBeamformingHWA_StaticConfig_t {
    uint8_t numTxAntennas;
    uint8_t numRxAntennas;
    uint8_t numVirtualAntennas;
    uint16_t numSnapshots;
    uint32_t internalRAMAddress; /* not used */
    uint8_t numAnglesToSample;
} CaponBeamformingHWA_StaticConfig;

typedef struct CaponBeamformingHWA_Config_t {
    CaponBeamformingHWA_HW_Resources hwRes;
    CaponBeamformingHWA_StaticConfig staticCfg;
} CaponBeamformingHWA_Config;

CaponBeamformingHWA_Handle CaponBeamformingHWA_init(CaponBeamformingHWA_InitParams *initParams, int32_t *errCode);
int32_t CaponBeamformingHWA_config(CaponBeamformingHWA_Handle handle, CaponBeamformingHWA_Config *cfg);
/* Blocks until the spectrum is ready; cfg->hwRes.caponSpectrum then points to it. */
int32_t CaponBeamformingHWA_process(CaponBeamformingHWA_Handle handle, CaponBeamformingHWA_Config *cfg);
int32_t CaponBeamformingHWA_deinit(CaponBeamformingHWA_Handle handle, CaponBeamformingHWA_Config *cfg);

#ifdef __cplusplus
}
#endif

#endif /* CAPON_BEAMFORMING_HWA_H_ */
