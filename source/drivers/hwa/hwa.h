/*
 * Radar-signal accelerator driver.
 *
 * One accelerator instance: a register block, 32 parameter sets, a RAM window
 * (window coefficients or a second internal RAM) and 64 KiB of local memory in
 * four 16 KiB banks. The driver opens and closes the instance with a reference
 * count, programs the common configuration and the parameter sets, loads the
 * RAM window, enables and triggers the engine, and reports completion through
 * two interrupts (all parameter sets done, one parameter set done) and DMA
 * requests to the accelerator subsystem's EDMA.
 *
 * Parameter-set source and destination addresses are 16-bit byte offsets into
 * the local memory; bank k begins at offset k * 0x4000. Complex samples store
 * the imaginary part first.
 */
#ifndef DRIVERS_HWA_H_
#define DRIVERS_HWA_H_

#include <stdbool.h>
#include <stdint.h>

#include <kernel/dpl/HwiP.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------ status */

#define HWA_EINVAL ((int32_t)-2801)             /**< invalid argument */
#define HWA_ENOINIT ((int32_t)-2802)            /**< instance not open */
#define HWA_EINUSE ((int32_t)-2803)             /**< instance index not configured */
#define HWA_ENOTSUPP ((int32_t)-2805)           /**< feature absent */
#define HWA_EBUSY ((int32_t)-2806)              /**< lock or parameter set held by another caller */
#define HWA_EDCEST_SCALESHIFT ((int32_t)-2811)  /**< DC-estimate scale or shift out of range */

/* --------------------------------------------------------------- constants */

#define HWA_NUM_PARAMSETS (32U)
#define HWA_NUM_DMA_CHANNELS (16U)
#define HWA_NUM_MEM_BANKS (4U)
#define HWA_RAM_SIZE_BYTES (4096U)
#define HWA_NUM_DC_CHANNELS (12U)

/* Trigger modes. */
#define HWA_TRIG_MODE_IMMEDIATE (0U)
#define HWA_TRIG_MODE_SOFTWARE (1U)
#define HWA_TRIG_MODE_HARDWARE (2U)
#define HWA_TRIG_MODE_DMA (3U)

/* Processing modes. */
#define HWA_HWA_MODE_FFT (0U)
#define HWA_HWA_MODE_CFAR (1U)
#define HWA_HWA_MODE_COMPRESSION (2U)
#define HWA_HWA_MODE_NONE (7U)

/* Sample formats. */
#define HWA_SAMPLES_FORMAT_COMPLEX (0U)
#define HWA_SAMPLES_FORMAT_REAL (1U)
#define HWA_SAMPLES_WIDTH_16BIT (0U)
#define HWA_SAMPLES_WIDTH_32BIT (1U)
#define HWA_SAMPLES_UNSIGNED (0U)
#define HWA_SAMPLES_SIGNED (1U)

/* RAM window contents (HWA_configRam). */
#define HWA_RAM_TYPE_WINDOW_RAM (0U)
#define HWA_RAM_TYPE_INTERNAL_RAM (1U)

/* Magnitude/log field of an FFT-mode set. */
#define HWA_FFT_MODE_MAGNITUDE_LOG2_DISABLED (0U)
#define HWA_FFT_MODE_MAGNITUDE_ONLY_ENABLED (2U)
#define HWA_FFT_MODE_MAGNITUDE_LOG2_ENABLED (3U)

/* Statistics output of an FFT-mode set. */
#define HWA_FFT_MODE_OUTPUT_DEFAULT (0U)
#define HWA_FFT_MODE_OUTPUT_MAX_STATS (2U)
#define HWA_FFT_MODE_OUTPUT_SUM_STATS (3U)

/* Complex-multiply modes. */
#define HWA_COMPLEX_MULTIPLY_MODE_DISABLE (0U)
#define HWA_COMPLEX_MULTIPLY_MODE_FREQ_SHIFTER (1U)
#define HWA_COMPLEX_MULTIPLY_MODE_SLOW_DFT (2U)
#define HWA_COMPLEX_MULTIPLY_MODE_FFT_STITCHING (3U)
#define HWA_COMPLEX_MULTIPLY_MODE_SCALAR_MULT (5U)
#define HWA_COMPLEX_MULTIPLY_MODE_VECTOR_MULT (6U)

/* Interrupt kinds of a parameter set (HWA_InterruptConfig.interruptTypeFlag). */
#define HWA_PARAMDONE_INTERRUPT_TYPE_CPU (1U)
#define HWA_PARAMDONE_INTERRUPT_TYPE_DMA (2U)

/* HWA_CommonConfig.configMask bits. */
#define HWA_COMMONCONFIG_MASK_NUMLOOPS (0x1U)
#define HWA_COMMONCONFIG_MASK_PARAMSTARTIDX (0x2U)
#define HWA_COMMONCONFIG_MASK_PARAMSTOPIDX (0x4U)
#define HWA_COMMONCONFIG_MASK_FFT1DENABLE (0x8U)
#define HWA_COMMONCONFIG_MASK_BPMRATE (0x10U)
#define HWA_COMMONCONFIG_MASK_BPMPATTERN (0x20U)
#define HWA_COMMONCONFIG_MASK_INTERFERENCETHRESHOLD (0x40U)
#define HWA_COMMONCONFIG_MASK_TWIDDITHERENABLE (0x80U)
#define HWA_COMMONCONFIG_MASK_LFSRSEED (0x100U)
#define HWA_COMMONCONFIG_MASK_FFTSUMDIV (0x200U)
#define HWA_COMMONCONFIG_MASK_CFARTHRESHOLDSCALE (0x400U)
#define HWA_COMMONCONFIG_MASK_I_CMULT_SCALE (0x1000U)
#define HWA_COMMONCONFIG_MASK_Q_CMULT_SCALE (0x2000U)
#define HWA_COMMONCONFIG_MASK_EGECOMRESS_KPARAM (0x4000U)
#define HWA_COMMONCONFIG_MASK_DCSUB_SWVAL (0x8000U)

/* ---------------------------------------------------------- register blocks */

/** The control register block (984 bytes). */
typedef struct {
    volatile uint32_t HWACCREG1;  /* 0x000 */
    volatile uint32_t HWACCREG2;  /* 0x004 */
    volatile uint32_t HWACCREG3;  /* 0x008 */
    volatile uint32_t HWACCREG4;  /* 0x00C */
    volatile uint32_t HWACCREG5;  /* 0x010 */
    volatile uint32_t HWACCREG6;  /* 0x014 */
    volatile uint32_t HWACCREG7;  /* 0x018 */
    volatile uint32_t HWACCREG8;  /* 0x01C */
    volatile uint32_t HWACCREG11; /* 0x020 */
    volatile uint32_t HWACCREG12; /* 0x024 */
    volatile uint32_t HWACCREG13; /* 0x028 */
    volatile uint32_t HWACCREG14; /* 0x02C */
    volatile uint32_t HWACCREG15; /* 0x030 */
    volatile uint32_t RESERVED0[27];
    volatile uint32_t SIGDMACHxDONE[16]; /* 0x0A0 */
    volatile uint32_t RESERVED1[1];
    volatile uint32_t FFTCLIP;    /* 0x0E4 */
    volatile uint32_t FFTPEAKCNT; /* 0x0E8 */
    volatile uint32_t RESERVED2[3];
    volatile uint32_t CMP_EGE_K0123; /* 0x0F8 */
    volatile uint32_t CMP_EGE_K4567; /* 0x0FC */
    volatile uint32_t RESERVED3[1];
    volatile uint32_t MEMINIT; /* 0x104 */
    volatile uint32_t RESERVED4[9];
    volatile uint32_t HWACCREG16;     /* 0x12C */
    volatile uint32_t DCEST_I_SW[12]; /* 0x130 */
    volatile uint32_t RESERVED5[12];
    volatile uint32_t DCEST_Q_SW[12]; /* 0x190 */
    volatile uint32_t RESERVED6[30];
    volatile uint32_t DCEST_SHIFT; /* 0x238 */
    volatile uint32_t DCEST_SCALE; /* 0x23C */
    volatile uint32_t RESERVED7[70];
    volatile uint32_t CMULTSCALE1I; /* 0x358 */
    volatile uint32_t RESERVED8[5];
    volatile uint32_t CMULTSCALE1Q; /* 0x370 */
    volatile uint32_t RESERVED9[5];
    volatile uint32_t CLR_MISC_CLIP; /* 0x388 */
    volatile uint32_t RESERVED10[19];
} DSSHWACCRegs;

/** One parameter set: eight words. */
typedef struct {
    volatile uint32_t PARAMn_0;
    volatile uint32_t PARAMn_1;
    volatile uint32_t PARAMn_2;
    volatile uint32_t PARAMn_3;
    volatile uint32_t PARAMn_4;
    volatile uint32_t PARAMn_5;
    volatile uint32_t PARAMn_6;
    volatile uint32_t PARAMn_7;
} DSSHWACCPARAMRegs;

/* -------------------------------------------------------------- instance */

/** Hardware layout of the instance (generated configuration). */
typedef struct {
    uint32_t instanceNum;
    uint32_t ctrlBaseAddr;
    uint32_t paramBaseAddr;
    uint32_t ramBaseAddr;
    uint32_t dssBaseAddr;
    uint32_t numHwaParamSets;
    uint32_t intNumParamSet;
    uint32_t intNumDone;
    uint32_t numDmaChannels;
    uint32_t accelMemBaseAddr;
    uint32_t accelMemSize;
    bool isConcurrentAccessAllowed;
    bool isCompressionEnginePresent;
} HWA_Attrs;

typedef void (*HWA_ParamDone_IntHandlerFuncPTR)(uint32_t paramSet, void *arg);
typedef void (*HWA_Done_IntHandlerFuncPTR)(void *arg);

typedef struct {
    HWA_ParamDone_IntHandlerFuncPTR callbackFn;
    void *callbackArg;
} HWA_InterruptCtx;

typedef struct {
    HWA_Done_IntHandlerFuncPTR callbackFn;
    void *callbackArg;
} HWA_DoneInterruptCtx;

/** The instance; HWA_Handle points to it. */
typedef struct {
    uint32_t instanceNum;
    uint32_t refCnt;
    uint8_t configInProgress;
    uint32_t paramSetMapInProgress;
    const HWA_Attrs *hwAttrs;
    HwiP_Object hwiHandleParamSet;
    HwiP_Object hwiHandleDone;
    HWA_InterruptCtx *interruptCtxParamSet;
    HWA_DoneInterruptCtx interruptCtxDone;
} HWA_Object;

typedef HWA_Object *HWA_Handle;

typedef struct {
    uint32_t backgroundDone;
    uint32_t paramsetDone1;
    uint32_t paramsetDone2;
} HWA_InterruptPriority;

typedef struct {
    HWA_InterruptPriority interruptPriority;
} HWA_OpenConfig;

typedef struct {
    uint8_t interruptTypeFlag;
    struct {
        HWA_ParamDone_IntHandlerFuncPTR callbackFn;
        void *callbackArg;
    } cpu;
    struct {
        uint8_t dstChannel;
    } dma;
} HWA_InterruptConfig;

typedef struct {
    uint32_t srcAddr;
    uint32_t destAddr;
    uint16_t aCnt;
    uint16_t bCnt;
    uint16_t cCnt;
} HWA_SrcDMAConfig;

typedef struct {
    uint32_t baseAddress;
    uint16_t bankSize;
    uint16_t numBanks;
} HWA_MemInfo;

/** What the engine reports about its runs (HWA_readStatsReg). */
typedef struct {
    uint32_t paramDoneStatus; /**< done flags of the parameter sets, bit i for set i (not cleared by the read) */
    uint32_t cfarPeakCount;   /**< detections of the last CFAR set, all of them */
} HWA_Stats;

/** The engine's state for a debugger (HWA_readDebugReg). */
typedef struct {
    uint32_t control;     /**< HWACCREG1: enable (bits 0-2), clock (3-5) and reset (6-8) bits */
    uint32_t loopConfig;  /**< HWACCREG16: loop count (bits 0-11), first set (12-16), last set (17-21) */
    uint32_t fftClip;     /**< FFTCLIP */
} HWA_DebugStats;

/* -------------------------------------------------------- common config */

typedef struct {
    uint32_t configMask;
    uint16_t numLoops;
    uint8_t paramStartIdx;
    uint8_t paramStopIdx;
    struct {
        uint8_t fft1DEnable;
        uint16_t bpmRate;
        uint32_t bpmPattern[2];
        uint32_t interferenceThreshold;
        uint8_t twidDitherEnable;
        uint32_t lfsrSeed;
        uint8_t fftSumDiv;
    } fftConfig;
    struct {
        uint16_t scale;
        uint8_t shift;
    } dcEstimateConfig;
    struct {
        int32_t swIVal[12];
        int32_t swQVal[12];
    } dcSubtractConfig;
    struct {
        int32_t Iscale[12];
        int32_t Qscale[12];
        int16_t twiddleDeltaFrac;
        uint8_t recWindowReset;
    } complexMultiplyConfig;
    struct {
        uint32_t cfarThresholdScale;
    } cfarConfig;
    struct {
        uint32_t i_cmult_scale;
        uint32_t q_cmult_scale;
    } scalarMult;
    struct {
        uint8_t EGEKparam[8];
    } compressMode;
} HWA_CommonConfig;

/* --------------------------------------------------------- parameter sets */

typedef struct {
    uint16_t srcAddr;
    uint16_t srcAcnt;
    int16_t srcAIdx;
    uint16_t srcBcnt;
    int16_t srcBIdx;
    uint16_t srcShift;
    uint8_t srcCircShiftWrap;
    uint8_t srcRealComplex;
    uint8_t srcWidth;
    uint8_t srcSign;
    uint8_t srcConjugate;
    uint8_t srcScale;
    uint8_t bpmEnable;
    uint8_t bpmPhase;
} HWA_SourceConfig;

typedef struct {
    uint16_t dstAddr;
    uint16_t dstAcnt;
    int16_t dstAIdx;
    int16_t dstBIdx;
    uint8_t dstRealComplex;
    uint8_t dstWidth;
    uint8_t dstSign;
    uint8_t dstConjugate;
    uint8_t dstScale;
    uint16_t dstSkipInit;
} HWA_DestConfig;

typedef struct {
    uint8_t fftEn;
    uint8_t fftSize;
    uint16_t butterflyScaling;
    uint8_t interfZeroOutEn;
    uint8_t windowEn;
    uint16_t windowStart;
    uint8_t winSymm;
    uint8_t winInterpolateMode;
    uint8_t magLogEn;
    uint8_t fftOutMode;
} HWA_AccelModeFFT;

typedef struct {
    uint8_t numNoiseSamplesLeft;
    uint8_t numNoiseSamplesRight;
    uint8_t numGuardCells;
    uint8_t nAvgDivFactor;
    uint8_t nAvgMode;
    uint8_t operMode;
    uint8_t outputMode;
    uint8_t peakGroupEn;
    uint8_t cyclicModeEn;
} HWA_AccelModeCFAR;

typedef struct {
    uint8_t compressDecompress;
    uint8_t method;
    uint8_t ditherEnable;
    uint8_t passSelect;
    uint8_t headerEnable;
    uint8_t scaleFactorBW;
    uint8_t EGEKarrayLength;
} HWA_AccelModeCompress;

typedef struct {
    uint8_t mode;
    union {
        uint16_t twidIncrement;
        struct {
            uint16_t startFreq;
            uint8_t freqIncrement;
        } dft;
        uint8_t twidFactorPattern;
    } cmpMulArgs;
} HWA_ComplexMultiply;

typedef struct {
    uint8_t dcEstResetMode;
    uint8_t dcSubEnable;
    uint8_t dcSubSelect;
} HWA_PreProcessing;

typedef struct {
    uint8_t triggerMode;
    uint8_t dmaTriggerSrc;
    uint8_t accelMode;
    HWA_SourceConfig source;
    HWA_DestConfig dest;
    union {
        HWA_AccelModeFFT fftMode;
        HWA_AccelModeCFAR cfarMode;
        HWA_AccelModeCompress compressMode;
    } accelModeArgs;
    HWA_ComplexMultiply complexMultiply;
    HWA_PreProcessing preProcCfg;
} HWA_ParamConfig;

/* ------------------------------------------------- generated configuration */

extern HWA_Attrs gHwaAttrs[];
extern HWA_Object gHwaObject[];
extern HWA_Object *gHwaObjectPtr[];
extern uint32_t gHwaConfigNum;

/** EDMA channel of each accelerator DMA channel index (index + 6 for 0-15). */
extern uint8_t gHwaEDMAChanMapping[32];

/* ------------------------------------------------------------- operations */

void HWA_init(void);
void HWA_deinit(void);
HWA_Handle HWA_open(uint32_t index, HWA_OpenConfig *hwaCfg, int32_t *errCode);
int32_t HWA_close(HWA_Handle handle);
int32_t HWA_reset(HWA_Handle handle);
int32_t HWA_enable(HWA_Handle handle, uint8_t flagEnDis);
int32_t HWA_setSoftwareTrigger(HWA_Handle handle);
int32_t HWA_enableDoneInterrupt(HWA_Handle handle, HWA_Done_IntHandlerFuncPTR callbackFn, void *callbackArg);
int32_t HWA_disableDoneInterrupt(HWA_Handle handle);
int32_t HWA_enableParamSetInterrupt(HWA_Handle handle, uint8_t paramsetIdx, HWA_InterruptConfig *intrConfig);
int32_t HWA_disableParamSetInterrupt(HWA_Handle handle, uint8_t paramsetIdx, uint8_t interruptTypeFlag);
int32_t HWA_configRam(HWA_Handle handle, uint8_t ramType, uint8_t *data, uint32_t dataSize, uint32_t startIdx);
int32_t HWA_getDMAChanIndex(HWA_Handle handle, uint8_t edmaChanId, uint8_t *hwaDestChan);
int32_t HWA_getDMAconfig(HWA_Handle handle, uint8_t dmaTriggerSource, HWA_SrcDMAConfig *dmaConfig);
int32_t HWA_getHWAMemInfo(HWA_Handle handle, HWA_MemInfo *memInfo);
DSSHWACCPARAMRegs *HWA_getParamSetAddr(HWA_Handle handle, uint8_t paramsetIdx);
DSSHWACCRegs *HWA_getCommonCtrlAddr(HWA_Handle handle);
int32_t HWA_readCFARPeakCountReg(HWA_Handle handle, uint8_t *pbuf, uint8_t size);
/** Fills stats with the parameter-set done flags and the CFAR detection count. */
int32_t HWA_readStatsReg(HWA_Handle handle, HWA_Stats *stats);
/** Fills debugStats with the control, loop and clip registers. */
int32_t HWA_readDebugReg(HWA_Handle handle, HWA_DebugStats *debugStats);
/** Clears the engine's clip status, as open does. */
int32_t HWA_clearDebugReg(HWA_Handle handle);
/** The EDMA channel that accelerator DMA channel hwaDmaChan requests (the inverse of HWA_getDMAChanIndex). */
int32_t HWA_getEDMAChanId(HWA_Handle handle, uint8_t hwaDmaChan, uint8_t *edmaChanId);
/** Clears the DC estimates, the done flags and the CFAR count by a reset pulse; refused (-2806) while the engine
 *  is enabled, since the pulse would stop the set in flight. Programming and RAMs stay. */
int32_t HWA_softwareResetAccumulators(HWA_Handle handle);
/** Raises DMA trigger source dmaTriggerSrc (0-15) from the CPU, as a signature transfer would. */
int32_t HWA_setDMA2ACCManualTrig(HWA_Handle handle, uint8_t dmaTriggerSrc);
/** Rewrites the source offset (a byte offset into the local memory) of one parameter set. */
int32_t HWA_setSourceAddress(HWA_Handle handle, uint8_t paramsetIdx, uint32_t sourceAddress);
int32_t HWA_configCommon(HWA_Handle handle, HWA_CommonConfig *commonConfig);
int32_t HWA_configParamSet(HWA_Handle handle, uint8_t paramsetIdx, HWA_ParamConfig *paramConfig,
                           HWA_SrcDMAConfig *dmaConfig);

/* Internal, exposed for the parameter-set module and the tests. */
int32_t HWA_getDriverAccess(HWA_Object *ptrHWADriver, bool checkConfigProgress, bool checkParamProgress,
                            uint32_t paramsetIdx);
void HWA_releaseDriverAccess(HWA_Object *ptrHWADriver, bool configProgress, bool paramProgress, uint32_t paramsetIdx);
void HWA_doReset(DSSHWACCRegs *ctrlBaseAddr);
void HWA_deleteInstance(HWA_Object *ptrHWADriver);
void HWA_paramDoneISR(void *arg);
void HWA_allParamDoneISR(void *arg);
int32_t HWA_validateParamSetConfig(HWA_Object *ptrHWADriver, HWA_ParamConfig *paramConfig);

#ifdef __cplusplus
}
#endif

#endif /* DRIVERS_HWA_H_ */
