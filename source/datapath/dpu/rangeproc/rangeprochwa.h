/*
 * Range processing unit: turns the ADC samples of every chirp into range
 * spectra in the radar cube without CPU work per chirp.
 *
 * Per chirp event (one chirp of every transmitter) an EDMA channel triggered
 * by the ADC buffer copies each transmitter's chirp of all receive channels
 * into an accelerator bank; after the last transmitter a signature channel
 * starts the accelerator, which optionally decodes BPM (a 2-point transform
 * across two transmitters: the slots then hold x0 + x1 and x0 - x1; moving
 * targets leak between the slots, see isBpmEnabled) and runs
 * a windowed real FFT per receive channel and transmitter; at the end of the
 * FFT the accelerator triggers the output channel that copies the spectra
 * into the major-motion radar cube (format 6). Ping and pong paths alternate
 * from chirp event to chirp event. Optionally an event-decimation channel
 * forwards the first chirps of every frame to a minor-motion cube.
 *
 * Output scale: a real tone A·cos(2πk0·n/N) windowed by w lands at bin k0
 * with |X| = A/2 · Σw · 2^(fftOutputDivShift - numLastButterflyStagesToScale)
 * (w in Q17 units of 1). fftOutputDivShift (0 to 8) multiplies the output by
 * 2^k; the 16-bit cube saturates at 32767 per component, so the shift is
 * limited by the largest tone expected.
 *
 * Addresses: the ADC buffer and radar-cube addresses are used by the EDMA as
 * given (bus addresses: the ADC buffer is device memory, cubes lie in L3 or
 * are given at their bus window). The dummySrc/dummyDst words of the
 * configuration record are translated by the unit.
 *
 * Accepted ADC layouts: real 16-bit samples (format 5), receive channels one
 * after another with no gap (rxChanOffset[k] = k × 2 × numAdcSamples).
 */
#ifndef DATAPATH_RANGEPROCHWA_H_
#define DATAPATH_RANGEPROCHWA_H_

#include <stdbool.h>
#include <stdint.h>

#include <datapath/dpedma/dpedma.h>
#include <datapath/dpif/dpif_types.h>
#include <drivers/edma/edma.h>
#include <drivers/hwa/hwa.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DPU_RANGEPROCHWA_ERRNO_BASE (-30100)
#define DPU_RANGEPROCHWA_EINVAL (DPU_RANGEPROCHWA_ERRNO_BASE - 1)
#define DPU_RANGEPROCHWA_EINTERNAL (DPU_RANGEPROCHWA_ERRNO_BASE - 3)
#define DPU_RANGEPROCHWA_EINVAL_INTERLEAVE (DPU_RANGEPROCHWA_ERRNO_BASE - 4)
#define DPU_RANGEPROCHWA_EINPROGRESS (DPU_RANGEPROCHWA_ERRNO_BASE - 5)
#define DPU_RANGEPROCHWA_ECMD (DPU_RANGEPROCHWA_ERRNO_BASE - 6)
#define DPU_RANGEPROCHWA_ESEMA (DPU_RANGEPROCHWA_ERRNO_BASE - 7)
#define DPU_RANGEPROCHWA_EADCBUF (DPU_RANGEPROCHWA_ERRNO_BASE - 9)
#define DPU_RANGEPROCHWA_ERADARCUBE (DPU_RANGEPROCHWA_ERRNO_BASE - 10)
#define DPU_RANGEPROCHWA_EWINDOW (DPU_RANGEPROCHWA_ERRNO_BASE - 11)
#define DPU_RANGEPROCHWA_EBUTTERFLY (DPU_RANGEPROCHWA_ERRNO_BASE - 12)
#define DPU_RANGEPROCHWA_EEVTDECIM (DPU_RANGEPROCHWA_ERRNO_BASE - 13)

typedef uint32_t DPU_RangeProcHWA_InputMode;
#define DPU_RangeProcHWA_InputMode_ISOLATED (0U)
#define DPU_RangeProcHWA_InputMode_MAPPED (1U)

typedef enum DPU_RangeProcHWA_Cmd_e {
    DPU_RangeProcHWA_Cmd_dcRangeCfg = 0,
    DPU_RangeProcHWA_Cmd_triggerProc = 1
} DPU_RangeProcHWA_Cmd;

typedef enum rangeProc_dataLayout_e {
    rangeProc_dataLayout_RANGE_DOPPLER_TxAnt_RxAnt = 0,
    rangeProc_dataLayout_TxAnt_DOPPLER_RxAnt_RANGE = 1,
    rangeProc_dataLayout_Chirp_TxAnt_RxAnt_RANGE = 2
} rangeProc_dataLayout;

typedef struct DPU_RangeProcHWA_InitParams_t {
    HWA_Handle hwaHandle;
} DPU_RangeProcHWA_InitParams;

typedef struct DPU_RangeProcHWA_HwaConfig_t {
    uint8_t paramSetStartIdx;
    uint8_t numParamSet; /* filled in by the unit */
    uint8_t hwaWinSym;
    uint16_t hwaWinRamOffset; /* window-RAM word index */
    DPU_RangeProcHWA_InputMode dataInputMode;
    uint8_t dmaTrigSrcChan[2]; /* accelerator DMA trigger source of the ping and pong path */
    uint8_t hardwareTrigSrc;   /* not used */
} DPU_RangeProcHWA_HwaConfig;

typedef struct DPU_RangeProcHWA_EDMAInputConfig_t {
    DPEDMA_2LinkChanCfg dataIn;
    DPEDMA_ChanCfg dataInSignature;
} DPU_RangeProcHWA_EDMAInputConfig;

typedef struct DPU_RangeProcHWA_EDMAOutputConfigPath_t {
    DPEDMA_ChanCfg dataOutMajor;
    DPEDMA_ChanCfg dataOutMinor;
    DPEDMA_2LinkChanCfg evtDecim;
} DPU_RangeProcHWA_EDMAOutputConfigPath;

typedef struct DPU_RangeProcHWA_EDMAOutputConfig_t {
    DPU_RangeProcHWA_EDMAOutputConfigPath path[2];
    uint32_t dummySrc; /* words the chain copies when a cube is off */
    uint32_t dummyDst;
} DPU_RangeProcHWA_EDMAOutputConfig;

typedef struct DPU_RangeProcHWA_HW_Resources_t {
    EDMA_Handle edmaHandle;
    DPU_RangeProcHWA_HwaConfig hwaCfg;
    DPU_RangeProcHWA_EDMAInputConfig edmaInCfg;
    DPU_RangeProcHWA_EDMAOutputConfig edmaOutCfg;
    Edma_IntrObject *intrObj; /* entry 0 major output, entry q minor path q */
    cmplx32ImRe_t *dcRangeSigMean; /* carried, not used */
    uint32_t dcRangeSigMeanSize;
    DPIF_RadarCube radarCube;
    DPIF_RadarCube radarCubeMinMot;
} DPU_RangeProcHWA_HW_Resources;

typedef struct DPU_RangeProcHWA_FFTtuning_t {
    uint16_t fftOutputDivShift;
    uint16_t numLastButterflyStagesToScale;
} DPU_RangeProcHWA_FFTtuning;

typedef struct DPU_RangeProcHWA_StaticConfig_t {
    uint8_t numTxAntennas;
    uint8_t numVirtualAntennas;
    uint16_t numRangeBins;
    uint16_t rangeFftSize;
    uint16_t isChirpDataReal;
    uint16_t numChirpsPerFrame;
    uint16_t numDopplerChirpsPerFrame; /* chirp events per frame */
    uint16_t numDopplerChirpsPerProc;
    uint16_t numMinorMotionChirpsPerFrame;
    uint16_t numFramesPerMinorMotProc;
    int32_t *window;
    uint32_t windowSize; /* bytes */
    DPIF_ADCBufData ADCBufData;
    uint8_t resetDcRangeSigMeanBuffer; /* not used */
    DPU_RangeProcHWA_FFTtuning rangeFFTtuning;
    /* BPM (two transmitters): the chirp event's two chirps carry the codes
     * (+, +) and (+, -); the slots of the cube get their sum and difference,
     * 2 s0 and 2 s1 for a still target. The decode runs per chirp pair,
     * before any Doppler FFT, so nothing can undo a target's motion between
     * the two chirps: with psi its Doppler phase per chirp (4 pi v Tc /
     * lambda, Tc the chirp period) the slots hold s0 (1 + e^(j psi)) +
     * s1 (1 - e^(j psi)) and s0 (1 - e^(j psi)) + s1 (1 + e^(j psi)): each
     * transmitter leaks into the other's slot by |tan(psi / 2)|. With the
     * frame's velocity limit vmax = lambda / (8 Tc) (loops of two chirps),
     * psi = (pi / 2) v / vmax: 8 % at a tenth of the limit, 41 % at half of
     * it, and at the limit both slots hold the two transmitters equally.
     * Angles of moving targets from BPM frames are biased accordingly; keep
     * the targets' speeds well below the limit, or multiplex the
     * transmitters in time or Doppler, where the Doppler phase is
     * compensated after the Doppler FFT. */
    bool isBpmEnabled;
    bool enableMajorMotion;
    bool enableMinorMotion;
    uint32_t frmCntrModNumFramesPerMinorMot;
    uint8_t lowPowerMode;
} DPU_RangeProcHWA_StaticConfig;

typedef struct DPU_RangeProc_CalibDcRangeSigCfg_t {
    uint16_t enabled;
    int16_t negativeBinIdx;
    int16_t positiveBinIdx;
    uint16_t numAvgChirps;
} DPU_RangeProc_CalibDcRangeSigCfg;

typedef struct DPU_RangeProcHWA_DynamicConfig_t {
    DPU_RangeProc_CalibDcRangeSigCfg *calibDcRangeSigCfg; /* carried, not used */
} DPU_RangeProcHWA_DynamicConfig;

typedef struct DPU_RangeProcHWA_Config_t {
    DPU_RangeProcHWA_HW_Resources hwRes;
    DPU_RangeProcHWA_StaticConfig staticCfg;
    DPU_RangeProcHWA_DynamicConfig dynCfg;
} DPU_RangeProcHWA_Config;

typedef struct DPU_RangeProcHWA_OutParams_t {
    bool endOfChirp;
    struct {
        uint32_t processingTime;
        uint32_t waitTime;
    } stats;
} DPU_RangeProcHWA_OutParams;

typedef void *DPU_RangeProcHWA_Handle;

DPU_RangeProcHWA_Handle DPU_RangeProcHWA_init(DPU_RangeProcHWA_InitParams *initParams, int32_t *errCode);
int32_t DPU_RangeProcHWA_config(DPU_RangeProcHWA_Handle handle, DPU_RangeProcHWA_Config *pConfigIn);
int32_t DPU_RangeProcHWA_control(DPU_RangeProcHWA_Handle handle, DPU_RangeProcHWA_Cmd cmd, void *arg,
                                 uint32_t argSize);
int32_t DPU_RangeProcHWA_process(DPU_RangeProcHWA_Handle handle, DPU_RangeProcHWA_OutParams *outParams);
int32_t DPU_RangeProcHWA_deinit(DPU_RangeProcHWA_Handle handle);
int32_t DPU_RangeProcHWA_GetNumUsedHwaParamSets(DPU_RangeProcHWA_Handle handle, uint8_t *numUsedHwaParamSets);

/* Debug counters: output completions and accelerator-done interrupts. */
extern volatile uint32_t EdmaCallbackcnt;
extern volatile uint32_t hwadoneisr;

#ifdef __cplusplus
}
#endif

#endif /* DATAPATH_RANGEPROCHWA_H_ */
