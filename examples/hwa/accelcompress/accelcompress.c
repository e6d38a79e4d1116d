/*
 * accelcompress: compression on the radar-signal accelerator. EDMA channel 1
 * copies 512 samples into accelerator bank 0; a software trigger runs
 * parameter set 0, which compresses 64 blocks of 8 samples into 64 blocks of
 * 4 words in bank 1, and parameter set 1, which decompresses them into bank 3.
 * EDMA channel 2 copies the compressed blocks out, channel 4 the decompressed
 * samples, and the program checks every sample against its input within the
 * codec's error.
 */
#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <drivers/edma/edma.h>
#include <drivers/hwa/hwa.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>

#include "accelcompress.h"
#include "hw_access.h"

/* The program frame (generated configuration). */
extern EDMA_Handle gEdmaHandle[];
/* These are supplied by the program frame. Drivers_open must run before gEdmaHandle is used, and
   Board_driversClose then Drivers_close end the program after every channel is freed. */
void Drivers_open(void);
void Drivers_close(void);
int32_t Board_driversOpen(void);
void Board_driversClose(void);

/* The fixed buffers lie 0x1000 bytes apart. The input needs 1024 bytes (512 × 2), the compressed
   blocks 512 bytes (64 × 4 × 2) and the decompressed samples 1024 bytes, so none reaches the next. */
#define CMP_INPUT_ADDR (0x22420000U)        /* 512 int16 input samples */
#define CMP_COMPRESSED_ADDR (0x22421000U)   /* the compressed blocks */
#define CMP_DECOMPRESSED_ADDR (0x22422000U) /* the decompressed samples */
/* These are accelerator bank addresses. The parameter sets address them by offset from
   CMP_READ_BANK, so 0x4000 in set 0's destination is CMP_WRITE_BANK and 0xC000 in set 1's
   destination is CMP_DECOMPRESSED_BANK. */
#define CMP_READ_BANK (0x55000000U)
#define CMP_WRITE_BANK (0x55004000U)
#define CMP_DECOMPRESSED_BANK (0x5500C000U)
/* The test tone is 31/256 cycles per sample; scaled by 256, every input sample lies within ±256. */
#define CMP_TONE (0.12109375)
#define CMP_TWO_PI (6.283185307179586)
#define EDMA_CH_DCMP (4U)

#define EDMA_CH_IN (1U)
#define EDMA_CH_OUT (2U)
#define EDMA_TYPE_DMA (0U)
#define EDMA_TRIG_MANUAL (0U)
#define EDMA_QUEUE (0U)
#define EDMA_NO_LINK (0xFFFFU)
/* The completion code sits in the 6 bits from bit 12 of the options word, so TCC 2 gives 2 << 12 =
   0x2000. Bits 20 and 21 request the final and intermediate completion interrupts. */
#define EDMA_OPT_TCC(tcc) (((uint32_t)(tcc) & 0x3FU) << 12)
#define EDMA_OPT_FINAL_INT (1U << 20)
#define EDMA_OPT_INTERMEDIATE_INT (1U << 21)

/* Holds one accelerator path. The channel, TCC and parameter numbers start as the requested values
   and are passed by pointer to the EDMA allocators. rdDmaParam and wrDmaParam are the images for
   the copy in and the copy out. */
typedef struct {
    uint32_t paramIdx;
    uint32_t rdDmaCh;
    uint32_t wrDmaCh;
    uint32_t rdTcc;
    uint32_t wrTcc;
    uint32_t rdParamId;
    uint32_t wrParamId;
    uint32_t rdMemBankAddr;
    uint32_t wrMemBankAddr;
    HWA_ParamConfig paramCfg;
    EDMACCPaRAMEntry rdDmaParam;
    EDMACCPaRAMEntry wrDmaParam;
    uint32_t totalCycle;
    uint32_t float2FixedCycle;
    uint32_t memcpy2HwaCycle;
    uint32_t hwaCycle;
    uint32_t memcpyFromHwaCycle;
    uint32_t fixed2FloatCycle;
} HWAFFT_ResObject;

/* Holds the state reached from the HWA callbacks. doneSem is posted through the object pointer
   given to HWA_enableDoneInterrupt, and paramDoneSem through the callback argument of parameter
   set 0. */
typedef struct {
    HWAFFT_ResObject resObj[2];
    int32_t *fixedPointBuf;
    HWA_Handle hwaHandle;
    uint32_t edmaBaseAddr;
    uint32_t edmaRegionId;
    HWA_CommonConfig commonCfg;
    SemaphoreP_Object paramDoneSem;
    SemaphoreP_Object doneSem;
    HWA_InterruptConfig paramISRCfg;
} HWAFFT_Object;

HWAFFT_Object gHwaFftObject;
HWA_Handle gHwaHandle;
SemaphoreP_Object gEdmaTestDoneSem;
SemaphoreP_Object gEdmaTestDoneSemOut;
Edma_IntrObject intrObj;
Edma_IntrObject intrObjOut;

SemaphoreP_Object gEdmaTestDoneSemOutDcmp;
Edma_IntrObject intrObjOutDcmp;

/* All three EDMA interrupt objects share this routine; the appData each was registered with
   selects which semaphore is posted. */
static void EDMA_regionIsrFxn(Edma_IntrHandle intrHandle, void *args)
{
    SemaphoreP_Object *semObjPtr = (SemaphoreP_Object *)args;
    (void)intrHandle;
    DebugP_assert(semObjPtr != NULL);
    SemaphoreP_post(semObjPtr);
}

/* Posts doneSem of the object registered with HWA_enableDoneInterrupt; a NULL argument is ignored. */
static void HWAFFT_doneCallback(void *arg)
{
    if (arg != NULL) {
        SemaphoreP_post(&((HWAFFT_Object *)arg)->doneSem);
    }
}

/* The argument is the semaphore itself, here paramDoneSem; the parameter-set number is not used. */
static void HWA_Test_ParamSetISR_Callback(uint32_t paramSet, void *arg)
{
    (void)paramSet;
    if (arg != NULL) {
        SemaphoreP_post((SemaphoreP_Object *)arg);
    }
}

/* An A-synchronised image moving aCnt bytes per trigger, bCnt times. */
static void buildEdmaImage(EDMACCPaRAMEntry *p, uint32_t src, uint32_t dst, uint16_t aCnt, uint16_t bCnt,
                           int16_t srcBIdx, int16_t dstBIdx, uint32_t tcc)
{
    /* With bCnt and cCnt both 1, a single manual trigger moves all aCnt bytes and the B indexes
       have no effect. aCnt is 16 bits wide, so one image moves at most 65535 bytes. */
    EDMACCPaRAMEntry_init(p);
    p->srcAddr = src;
    p->destAddr = dst;
    p->aCnt = aCnt;
    p->bCnt = bCnt;
    p->cCnt = 1U;
    p->bCntReload = bCnt;
    p->srcBIdx = srcBIdx;
    p->destBIdx = dstBIdx;
    p->linkAddr = EDMA_NO_LINK;
    p->opt = EDMA_OPT_TCC(tcc) | EDMA_OPT_FINAL_INT | EDMA_OPT_INTERMEDIATE_INT;
}

/* Memory-initialisation handshakes of the accelerator subsystem's RAMs and the EDMA parameter RAMs. */
static void mem_init(void)
{
    /* Each of the four steps writes a start bit and spins, with no timeout, until the matching bit
       of the second register clears. It then halts on DebugP_assertNoLog if the bit in the third
       register is not set. */
    HW_WR_REG32_RAW(0x56060064U, 1U);
    while ((HW_RD_REG32_RAW(0x5606006CU) & 1U) != 0U) {
    }
    if ((HW_RD_REG32_RAW(0x56060068U) & 1U) == 0U) {
        puts("HWASS SHARED RAM0 MEM Init error ");
        DebugP_assertNoLog(0);
    }
    HW_WR_REG32_RAW(0x56060070U, 1U);
    while ((HW_RD_REG32_RAW(0x56060078U) & 1U) != 0U) {
    }
    if ((HW_RD_REG32_RAW(0x56060074U) & 1U) == 0U) {
        puts("HWASS SHARED RAM1 MEM Init error ");
        DebugP_assertNoLog(0);
    }
    /* The two EDMA parameter-RAM steps share one start register, at bit 0 and bit 16, so each sets
       its bit by read-modify-write and leaves the other intact. */
    HW_WR_REG32_RAW(0x5606007CU, HW_RD_REG32_RAW(0x5606007CU) | 1U);
    while ((HW_RD_REG32_RAW(0x56060084U) & 1U) != 0U) {
    }
    if ((HW_RD_REG32_RAW(0x56060080U) & 1U) == 0U) {
        puts("APPSS TPCC_A MEM Init error ");
        DebugP_assertNoLog(0);
    }
    HW_WR_REG32_RAW(0x5606007CU, HW_RD_REG32_RAW(0x5606007CU) | (1U << 16));
    while ((HW_RD_REG32_RAW(0x56060084U) & (1U << 16)) != 0U) {
    }
    if ((HW_RD_REG32_RAW(0x56060080U) & (1U << 16)) == 0U) {
        puts("APPSS TPCC_B MEM Init error ");
        DebugP_assertNoLog(0);
    }
    /* Sets bits 1, 0, then 2 to 7, one per write; each write ORs one more bit into what is read
       back, so all eight end up set. */
    static const uint32_t order[8] = {1U, 0U, 2U, 3U, 4U, 5U, 6U, 7U};
    for (uint32_t i = 0U; i < 8U; i++) {
        HW_WR_REG32_RAW(0x55010104U, HW_RD_REG32_RAW(0x55010104U) | (1U << order[i]));
    }
}


/*
 * Every decompressed sample within the codec's error of its input: the error
 * bound of each block follows from the shift in the block's header.
 */
static int32_t checkDecompressed(const int16_t *input, const int16_t *output, const uint16_t *compressed)
{
    for (uint32_t b = 0U; b < CMP_NUM_BLOCKS; b++) {
        /* The header is the first word of each block and the shift is its top 4 bits. A header of
           0x3A10 gives shift 3, so accelcompress_maxError allows a difference of up to (8 >> 1) =
           4. */
        const uint32_t shift = (uint32_t)compressed[b * CMP_BLOCK_WORDS] >> (16U - CMP_SCALE_FACTOR_BITS);
        for (uint32_t i = 0U; i < CMP_BLOCK_SAMPLES; i++) {
            const uint32_t n = b * CMP_BLOCK_SAMPLES + i;
            /* The difference is taken in 32 bits, so any two int16 values differ without overflow,
               by up to 65535. */
            int32_t diff = (int32_t)output[n] - (int32_t)input[n];
            if (diff < 0) {
                diff = -diff;
            }
            /* Returns -1 at the first sample outside its block's bound, and 0 only when all 512
               samples pass. */
            if (diff > accelcompress_maxError(shift)) {
                return -1;
            }
        }
    }
    return 0;
}

void accelcompress(void *args)
{
    HWAFFT_Object *obj = &gHwaFftObject;
    HWAFFT_ResObject *res = &obj->resObj[0];
    int32_t status = SystemP_SUCCESS;
    int32_t errCode = SystemP_SUCCESS;
    /* These variables are passed by pointer to the allocators and are what the rest of the code
       uses for the decompressed-sample transfer. */
    uint32_t dcmpDmaCh = EDMA_CH_DCMP;
    uint32_t dcmpTcc = EDMA_CH_DCMP;
    uint32_t dcmpParamId = EDMA_CH_DCMP;
    EDMACCPaRAMEntry dcmpDmaParam;
    (void)args;

    Drivers_open();
    (void)Board_driversOpen();
    DebugP_log("HWA Test Started \r\n");

    const uint32_t baseAddr = EDMA_getBaseAddr(gEdmaHandle[0]);
    DebugP_assert(baseAddr != 0);
    const uint32_t regionId = EDMA_getRegionId(gEdmaHandle[0]);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);

    res->paramIdx = 0U;
    res->rdDmaCh = EDMA_CH_IN;
    res->wrDmaCh = EDMA_CH_OUT;
    res->rdTcc = EDMA_CH_IN;
    res->wrTcc = EDMA_CH_OUT;
    res->rdParamId = EDMA_CH_IN;
    res->wrParamId = EDMA_CH_OUT;
    /* There are nine allocations, three per transfer, and each one asserts success. */
    int32_t allocStatus = EDMA_allocDmaChannel(gEdmaHandle[0], &res->rdDmaCh);
    DebugP_assert(allocStatus == SystemP_SUCCESS);
    allocStatus = EDMA_allocDmaChannel(gEdmaHandle[0], &res->wrDmaCh);
    DebugP_assert(allocStatus == SystemP_SUCCESS);
    allocStatus = EDMA_allocTcc(gEdmaHandle[0], &res->rdTcc);
    DebugP_assert(allocStatus == SystemP_SUCCESS);
    allocStatus = EDMA_allocTcc(gEdmaHandle[0], &res->wrTcc);
    DebugP_assert(allocStatus == SystemP_SUCCESS);
    allocStatus = EDMA_allocParam(gEdmaHandle[0], &res->rdParamId);
    DebugP_assert(allocStatus == SystemP_SUCCESS);
    allocStatus = EDMA_allocParam(gEdmaHandle[0], &res->wrParamId);
    DebugP_assert(allocStatus == SystemP_SUCCESS);
    allocStatus = EDMA_allocDmaChannel(gEdmaHandle[0], &dcmpDmaCh);
    DebugP_assert(allocStatus == SystemP_SUCCESS);
    allocStatus = EDMA_allocTcc(gEdmaHandle[0], &dcmpTcc);
    DebugP_assert(allocStatus == SystemP_SUCCESS);
    allocStatus = EDMA_allocParam(gEdmaHandle[0], &dcmpParamId);
    DebugP_assert(allocStatus == SystemP_SUCCESS);
    res->rdMemBankAddr = CMP_READ_BANK;
    res->wrMemBankAddr = CMP_WRITE_BANK;

    /* Runs before any parameter RAM is written by EDMASetPaRAM and before the accelerator is
       opened. */
    mem_init();
    int16_t *input = (int16_t *)(uintptr_t)CMP_INPUT_ADDR;
    for (uint32_t n = 0U; n < CMP_NUM_SAMPLES; n++) {
        /* sin is evaluated in double and truncated toward zero by the cast. */
        input[n] = (int16_t)(sin(CMP_TWO_PI * CMP_TONE * n) * 256.0);
    }

    /* A failed open logs and asserts. errCode is also added to status, so a non-zero code blocks
       every later configuration step guarded by status. */
    gHwaHandle = HWA_open(0, NULL, &errCode);
    if (gHwaHandle == NULL) {
        DebugP_log("Error: Unable to open HWA instance. Error: %d\n", (int)errCode);
        DebugP_assert(gHwaHandle != NULL);
    }
    status += errCode;
    obj->hwaHandle = gHwaHandle;
    obj->edmaBaseAddr = baseAddr;
    obj->edmaRegionId = regionId;
    obj->fixedPointBuf = (int32_t *)(uintptr_t)CMP_INPUT_ADDR;
    (void)EDMAConfigureChannelRegion(baseAddr, regionId, EDMA_TYPE_DMA, res->rdDmaCh, res->rdTcc, res->rdParamId,
                                     EDMA_QUEUE);
    (void)EDMAConfigureChannelRegion(baseAddr, regionId, EDMA_TYPE_DMA, res->wrDmaCh, res->wrTcc, res->wrParamId,
                                     EDMA_QUEUE);
    (void)EDMAConfigureChannelRegion(baseAddr, regionId, EDMA_TYPE_DMA, dcmpDmaCh, dcmpTcc, dcmpParamId, EDMA_QUEUE);

    /* Set 0: 64 blocks of 8 samples into 64 blocks of 4 words. */
    HWA_ParamConfig *p = &res->paramCfg;
    /* Zeroed so every field not set below is 0; set 1 later reuses this same structure. */
    memset(p, 0, sizeof *p);
    p->triggerMode = HWA_TRIG_MODE_SOFTWARE;
    p->accelMode = HWA_HWA_MODE_COMPRESSION;
    p->source.srcAddr = 0U;
    /* Counts are stored minus one: 8 samples per block at 2 bytes each, blocks 16 bytes apart, 64
       blocks. The destination holds 4 words per block, 8 bytes apart, so 16 input bytes become 8,
       half the size. */
    p->source.srcAcnt = CMP_BLOCK_SAMPLES - 1U;
    p->source.srcAIdx = 2;
    p->source.srcBcnt = CMP_NUM_BLOCKS - 1U;
    p->source.srcBIdx = (int16_t)(CMP_BLOCK_SAMPLES * 2U);
    p->source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p->source.srcWidth = HWA_SAMPLES_WIDTH_16BIT;
    p->source.srcSign = HWA_SAMPLES_SIGNED;
    p->source.srcScale = 0;
    p->dest.dstAddr = 0x4000U;
    p->dest.dstAcnt = CMP_BLOCK_WORDS - 1U;
    p->dest.dstAIdx = 2;
    p->dest.dstBIdx = (int16_t)(CMP_BLOCK_WORDS * 2U);
    p->dest.dstRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p->dest.dstWidth = HWA_SAMPLES_WIDTH_16BIT;
    p->dest.dstSign = HWA_SAMPLES_UNSIGNED;
    p->dest.dstScale = 0;
    p->accelModeArgs.compressMode.compressDecompress = 0;
    p->accelModeArgs.compressMode.method = 0;
    p->accelModeArgs.compressMode.ditherEnable = 0;
    p->accelModeArgs.compressMode.passSelect = 3;
    /* The header must stay enabled and scaleFactorBW must equal CMP_SCALE_FACTOR_BITS, because
       checkDecompressed reads each block's shift from its header with that width. */
    p->accelModeArgs.compressMode.headerEnable = 1;
    p->accelModeArgs.compressMode.scaleFactorBW = CMP_SCALE_FACTOR_BITS;
    p->accelModeArgs.compressMode.EGEKarrayLength = 3;
    /* status accumulates each result, and each later step runs only while it is still
       SystemP_SUCCESS. */
    if (status == SystemP_SUCCESS) {
        status += HWA_configParamSet(gHwaHandle, 0, p, NULL);
        if (status != SystemP_SUCCESS) {
            DebugP_log("Error: HWA_configParamSet failed with error: %d!!\r\n", (int)status);
        }
    }
    if (status == SystemP_SUCCESS) {
        /* The semaphore is binary and starts at 0, so the first pend on it waits for parameter set
           0's completion interrupt. */
        int32_t semStatus = SemaphoreP_constructBinary(&obj->paramDoneSem, 0);
        DebugP_assert(semStatus == SystemP_SUCCESS);
        HWA_InterruptConfig ic;
        memset(&ic, 0, sizeof ic);
        ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_CPU;
        ic.cpu.callbackFn = HWA_Test_ParamSetISR_Callback;
        ic.cpu.callbackArg = &obj->paramDoneSem;
        status += HWA_enableParamSetInterrupt(gHwaHandle, 0, &ic);
        if (status != SystemP_SUCCESS) {
            DebugP_log("Error: HWA_enableParamDoneInterrupt failed for param no: %d\r\n", 0);
        }
    }
    /* Set 1: the same blocks decompressed into bank 3. */
    p->triggerMode = HWA_TRIG_MODE_IMMEDIATE;
    /* The source is set 0's output in bank 1, read as 4 unsigned words per block; the output is 8
       signed samples per block, written into bank 3. */
    p->source.srcAddr = 0x4000U;
    p->source.srcAcnt = CMP_BLOCK_WORDS - 1U;
    p->source.srcBIdx = (int16_t)(CMP_BLOCK_WORDS * 2U);
    p->source.srcSign = HWA_SAMPLES_UNSIGNED;
    p->dest.dstAddr = 0xC000U;
    p->dest.dstAcnt = CMP_BLOCK_SAMPLES - 1U;
    p->dest.dstBIdx = (int16_t)(CMP_BLOCK_SAMPLES * 2U);
    p->dest.dstSign = HWA_SAMPLES_SIGNED;
    p->accelModeArgs.compressMode.compressDecompress = 1;
    if (status == SystemP_SUCCESS) {
        status += HWA_configParamSet(gHwaHandle, 1, p, NULL);
        if (status != SystemP_SUCCESS) {
            DebugP_log("Error: HWA_configParamSet failed with error: %d!!\r\n", (int)status);
        }
    }
    if (status == SystemP_SUCCESS) {
        /* These eight bytes are copied verbatim into the common configuration and applied through
           the k-parameter bit of configMask. */
        static const uint8_t kParams[8] = {6U, 7U, 8U, 9U, 10U, 11U, 13U, 15U};
        memset(&obj->commonCfg, 0, sizeof obj->commonCfg);
        obj->commonCfg.configMask = HWA_COMMONCONFIG_MASK_NUMLOOPS | HWA_COMMONCONFIG_MASK_TWIDDITHERENABLE |
                                    HWA_COMMONCONFIG_MASK_EGECOMRESS_KPARAM;
        obj->commonCfg.numLoops = 1;
        obj->commonCfg.fftConfig.twidDitherEnable = 0;
        memcpy(obj->commonCfg.compressMode.EGEKparam, kParams, sizeof kParams);
        status += HWA_configCommon(gHwaHandle, &obj->commonCfg);
        if (status != SystemP_SUCCESS) {
            DebugP_log("Error: HWA_configCommon failed with error: %d\r\n", (int)status);
        }
        /* First set 0, last set 1, written into the loop register without touching the loop count. */
        DSSHWACCRegs *regs = HWA_getCommonCtrlAddr(gHwaHandle);
        if (regs != NULL) {
            /* There are two 5-bit fields (mask 0x1F): bits 12 to 16 take 0 and bits 17 to 21 take
               1. Each write rereads the register, so the other field and the bits HWA_configCommon
               set stay as they were. */
            uint32_t reg16 = RGL_REG32_RD_RAW(&regs->HWACCREG16);
            RGL_REG32_WR_RAW(&regs->HWACCREG16, (reg16 & ~(0x1FU << 12)) | (0U << 12));
            reg16 = RGL_REG32_RD_RAW(&regs->HWACCREG16);
            RGL_REG32_WR_RAW(&regs->HWACCREG16, (reg16 & ~(0x1FU << 17)) | (1U << 17));
        }
    }
    if (status == SystemP_SUCCESS) {
        int32_t semStatus = SemaphoreP_constructBinary(&obj->doneSem, 0);
        DebugP_assert(semStatus == SystemP_SUCCESS);
        /* Registered with obj, so HWAFFT_doneCallback posts obj->doneSem when the accelerator
           raises its done interrupt. */
        status += HWA_enableDoneInterrupt(gHwaHandle, HWAFFT_doneCallback, obj);
        if (status != SystemP_SUCCESS) {
            DebugP_log("Error: HWA_enableDoneInterrupt failed with error: %d\r\n", (int)status);
        }
    }
    /* Any failed step above stops the program here, before the EDMA images are written. */
    DebugP_assert(status == SystemP_SUCCESS);

    /* Three single-trigger images: 1024 bytes of input into bank 0, 512 compressed bytes from bank
       1 and 1024 decompressed bytes from bank 3. */
    buildEdmaImage(&res->rdDmaParam, CMP_INPUT_ADDR, res->rdMemBankAddr, CMP_NUM_SAMPLES * 2U, 1U, 0, 0,
                   res->rdTcc);
    EDMASetPaRAM(baseAddr, res->rdParamId, &res->rdDmaParam);
    buildEdmaImage(&res->wrDmaParam, res->wrMemBankAddr, CMP_COMPRESSED_ADDR, CMP_NUM_BLOCKS * CMP_BLOCK_WORDS * 2U,
                   1U, 0, 0, res->wrTcc);
    EDMASetPaRAM(baseAddr, res->wrParamId, &res->wrDmaParam);
    buildEdmaImage(&dcmpDmaParam, CMP_DECOMPRESSED_BANK, CMP_DECOMPRESSED_ADDR, CMP_NUM_SAMPLES * 2U, 1U, 0, 0,
                   dcmpTcc);
    EDMASetPaRAM(baseAddr, dcmpParamId, &dcmpDmaParam);

    int32_t testStatus = SemaphoreP_constructBinary(&gEdmaTestDoneSem, 0);
    DebugP_assert(SystemP_SUCCESS == testStatus);
    testStatus = SemaphoreP_constructBinary(&gEdmaTestDoneSemOut, 0);
    DebugP_assert(SystemP_SUCCESS == testStatus);
    testStatus = SemaphoreP_constructBinary(&gEdmaTestDoneSemOutDcmp, 0);
    DebugP_assert(SystemP_SUCCESS == testStatus);
    /* Each interrupt object's tccNum is the TCC its channel was configured with, so every
       channel's completion posts its own semaphore. */
    intrObj.tccNum = res->rdTcc;
    intrObj.cbFxn = EDMA_regionIsrFxn;
    intrObj.appData = &gEdmaTestDoneSem;
    testStatus = EDMA_registerIntr(gEdmaHandle[0], &intrObj);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    intrObjOut.tccNum = res->wrTcc;
    intrObjOut.cbFxn = EDMA_regionIsrFxn;
    intrObjOut.appData = &gEdmaTestDoneSemOut;
    testStatus = EDMA_registerIntr(gEdmaHandle[0], &intrObjOut);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    intrObjOutDcmp.tccNum = dcmpTcc;
    intrObjOutDcmp.cbFxn = EDMA_regionIsrFxn;
    intrObjOutDcmp.appData = &gEdmaTestDoneSemOutDcmp;
    testStatus = EDMA_registerIntr(gEdmaHandle[0], &intrObjOutDcmp);
    DebugP_assert(testStatus == SystemP_SUCCESS);

    DSSHWACCRegs *ctrlBaseAddr = HWA_getCommonCtrlAddr(gHwaHandle);
    DebugP_assert(ctrlBaseAddr != NULL);
    DSSHWACCPARAMRegs *paramBaseAddr = HWA_getParamSetAddr(gHwaHandle, 0);
    DebugP_assert(paramBaseAddr != NULL);

    /* The order is: enable, copy the input in and wait, trigger once, and wait for set 0. Then
       copy the compressed blocks out and wait for the done interrupt before copying bank 3, since
       the decompressed samples exist only after set 1. */
    status += HWA_enable(gHwaHandle, 1);
    (void)EDMAEnableTransferRegion(baseAddr, regionId, res->rdDmaCh, EDMA_TRIG_MANUAL);
    (void)SemaphoreP_pend(&gEdmaTestDoneSem, SystemP_WAIT_FOREVER_TICKS);
    status += HWA_setSoftwareTrigger(gHwaHandle);
    (void)SemaphoreP_pend(&obj->paramDoneSem, SystemP_WAIT_FOREVER_TICKS);
    (void)EDMAEnableTransferRegion(baseAddr, regionId, res->wrDmaCh, EDMA_TRIG_MANUAL);
    (void)SemaphoreP_pend(&gEdmaTestDoneSemOut, SystemP_WAIT_FOREVER_TICKS);
    (void)SemaphoreP_pend(&obj->doneSem, SystemP_WAIT_FOREVER_TICKS);
    (void)EDMAEnableTransferRegion(baseAddr, regionId, dcmpDmaCh, EDMA_TRIG_MANUAL);
    (void)SemaphoreP_pend(&gEdmaTestDoneSemOutDcmp, SystemP_WAIT_FOREVER_TICKS);

    /* The accelerator is disabled only after all three copies finish; status also carries the
       enable and trigger results into this assert. */
    status += HWA_enable(gHwaHandle, 0);
    DebugP_assert(SystemP_SUCCESS == status);
    /* Release everything registered above. */
    status += HWA_disableParamSetInterrupt(gHwaHandle, 0, HWA_PARAMDONE_INTERRUPT_TYPE_CPU);
    status += HWA_disableDoneInterrupt(gHwaHandle);
    SemaphoreP_destruct(&obj->paramDoneSem);
    SemaphoreP_destruct(&obj->doneSem);
    status += HWA_close(gHwaHandle);
    testStatus = EDMA_unregisterIntr(gEdmaHandle[0], &intrObj);
    testStatus += EDMA_unregisterIntr(gEdmaHandle[0], &intrObjOut);
    testStatus += EDMA_unregisterIntr(gEdmaHandle[0], &intrObjOutDcmp);
    SemaphoreP_destruct(&gEdmaTestDoneSem);
    SemaphoreP_destruct(&gEdmaTestDoneSemOut);
    SemaphoreP_destruct(&gEdmaTestDoneSemOutDcmp);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    (void)EDMAFreeChannelRegion(baseAddr, regionId, EDMA_TYPE_DMA, res->rdDmaCh, EDMA_TRIG_MANUAL, res->rdTcc,
                                EDMA_QUEUE);
    (void)EDMAFreeChannelRegion(baseAddr, regionId, EDMA_TYPE_DMA, res->wrDmaCh, EDMA_TRIG_MANUAL, res->wrTcc,
                                EDMA_QUEUE);
    (void)EDMAFreeChannelRegion(baseAddr, regionId, EDMA_TYPE_DMA, dcmpDmaCh, EDMA_TRIG_MANUAL, dcmpTcc, EDMA_QUEUE);
    /* All nine allocations are returned, with the numbers passed by pointer as they were at
       allocation. */
    testStatus = EDMA_freeDmaChannel(gEdmaHandle[0], &res->rdDmaCh);
    testStatus += EDMA_freeDmaChannel(gEdmaHandle[0], &res->wrDmaCh);
    testStatus += EDMA_freeDmaChannel(gEdmaHandle[0], &dcmpDmaCh);
    testStatus += EDMA_freeTcc(gEdmaHandle[0], &res->rdTcc);
    testStatus += EDMA_freeTcc(gEdmaHandle[0], &res->wrTcc);
    testStatus += EDMA_freeTcc(gEdmaHandle[0], &dcmpTcc);
    testStatus += EDMA_freeParam(gEdmaHandle[0], &res->rdParamId);
    testStatus += EDMA_freeParam(gEdmaHandle[0], &res->wrParamId);
    testStatus += EDMA_freeParam(gEdmaHandle[0], &dcmpParamId);
    DebugP_assert(testStatus == SystemP_SUCCESS);

    /* The && short-circuits, so the sample check runs only while status is SystemP_SUCCESS; it
       reads the block headers from the compressed copy at CMP_COMPRESSED_ADDR. */
    if (status == SystemP_SUCCESS &&
        checkDecompressed((const int16_t *)(uintptr_t)CMP_INPUT_ADDR, (const int16_t *)(uintptr_t)CMP_DECOMPRESSED_ADDR,
                          (const uint16_t *)(uintptr_t)CMP_COMPRESSED_ADDR) == 0) {
        DebugP_log("[EDMA-HWA] Test Completed!!\r\n");
        DebugP_log("All tests have passed!!\r\n");
    } else {
        DebugP_log("Some tests have failed!!\r\n");
    }
    Board_driversClose();
    Drivers_close();
}
