/*
 * accelrealspectrum: a 256-point real-input FFT on the radar-signal
 * accelerator. EDMA channel 1 copies the input into accelerator bank 0, a
 * software trigger runs parameter set 0, EDMA channel 2 copies the spectrum
 * out, and the program compares it with the expected spectrum.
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

#include "accelrealspectrum.h"
#include "hw_access.h"

/* The program frame (generated configuration). */
extern EDMA_Handle gEdmaHandle[];
/* These are supplied by the program frame; Drivers_open must run before gEdmaHandle is read. */
void Drivers_open(void);
void Drivers_close(void);
int32_t Board_driversOpen(void);
void Board_driversClose(void);

/* 256 input samples need 512 bytes, and 256 complex bins of two 16-bit parts need 1024 bytes;
   these are the sizes the two EDMA images move. The buffers lie 0x1000 apart. */
#define HWAFFT_INPUT_ADDR (0x22420000U)  /* 256 int16 input samples */
#define HWAFFT_OUTPUT_ADDR (0x22421000U) /* 256 complex 16-bit bins */
/* The parameter set addresses banks by offset from HWAFFT_READ_BANK: 0 for the input and 0x4000
   for the spectrum, as the subtractions in the parameter set compute. */
#define HWAFFT_READ_BANK (0x55000000U)
#define HWAFFT_WRITE_BANK (0x55004000U)
/* The tone is 31/256 cycles per sample, so over 256 points it falls on bin 31. Because the input
   is real, it also falls on the mirror bin 256 − 31 = 225. */
#define HWAFFT_TONE (0.12109375)
#define HWAFFT_TWO_PI (6.283185307179586)

#define EDMA_CH_IN (1U)
#define EDMA_CH_OUT (2U)
#define EDMA_TYPE_DMA (0U)
#define EDMA_TRIG_MANUAL (0U)
#define EDMA_QUEUE (0U)
#define EDMA_NO_LINK (0xFFFFU)
/* The completion code takes the 6 bits from bit 12 of the options word, so TCC 1 gives 0x1000.
   Bits 20 and 21 ask for the final and intermediate completion interrupts. */
#define EDMA_OPT_TCC(tcc) (((uint32_t)(tcc) & 0x3FU) << 12)
#define EDMA_OPT_FINAL_INT (1U << 20)
#define EDMA_OPT_INTERMEDIATE_INT (1U << 21)

/* The channel, TCC and parameter numbers start as the requested values 1 and 2 and are passed by
   pointer to the EDMA allocators. The two images are kept here after being written to parameter
   RAM. */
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

/* doneSem is the only semaphore here that a callback posts, reached through the object pointer
   given to HWA_enableDoneInterrupt. */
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

/* Serves both EDMA interrupt objects; the appData of each picks the semaphore posted. */
static void EDMA_regionIsrFxn(Edma_IntrHandle intrHandle, void *args)
{
    SemaphoreP_Object *semObjPtr = (SemaphoreP_Object *)args;
    (void)intrHandle;
    DebugP_assert(semObjPtr != NULL);
    SemaphoreP_post(semObjPtr);
}

/* A NULL argument is ignored; otherwise this posts doneSem of the registered object. */
static void HWAFFT_doneCallback(void *arg)
{
    if (arg != NULL) {
        SemaphoreP_post(&((HWAFFT_Object *)arg)->doneSem);
    }
}

/* Computes the floor of log2 by counting halvings. 256 halves 8 times to reach 1, giving 8. Inputs
   0 and 1 give 0, and a non-power of two such as 300 also gives 8. */
static uint32_t HWAFFT_log2Approx(uint32_t x)
{
    uint32_t n = 0U;
    while (x >= 2U) {
        x >>= 1U;
        n++;
    }
    return n;
}

/* Requires an exact match of n int16 values, with no tolerance, and returns -1 at the first
   difference. */
static int32_t checkTestResult(const int16_t *result, const int16_t *reference, uint32_t n)
{
    for (uint32_t i = 0U; i < n; i++) {
        if (result[i] != reference[i]) {
            return -1;
        }
    }
    return 0;
}

/* Memory-initialisation handshakes of the accelerator subsystem's RAMs and the EDMA parameter RAMs. */
static void mem_init(void)
{
    /* Each step uses the same handshake: write a start bit, spin without timeout until the second
       register's bit clears, then assert if the third register's bit is unset. */
    HW_WR_REG32_RAW(0x56060064U, 1U);
    while ((HW_RD_REG32_RAW(0x5606006CU) & 1U) != 0U) {
    }
    if ((HW_RD_REG32_RAW(0x56060068U) & 1U) == 0U) {
        printf("HWASS SHARED RAM0 MEM Init error \n");
        DebugP_assertNoLog(0);
    }
    HW_WR_REG32_RAW(0x56060070U, 1U);
    while ((HW_RD_REG32_RAW(0x56060078U) & 1U) != 0U) {
    }
    if ((HW_RD_REG32_RAW(0x56060074U) & 1U) == 0U) {
        printf("HWASS SHARED RAM1 MEM Init error \n");
        DebugP_assertNoLog(0);
    }
    HW_WR_REG32_RAW(0x5606007CU, HW_RD_REG32_RAW(0x5606007CU) | 1U);
    while ((HW_RD_REG32_RAW(0x56060084U) & 1U) != 0U) {
    }
    if ((HW_RD_REG32_RAW(0x56060080U) & 1U) == 0U) {
        printf("APPSS TPCC_A MEM Init error \n");
        DebugP_assertNoLog(0);
    }
    HW_WR_REG32_RAW(0x5606007CU, HW_RD_REG32_RAW(0x5606007CU) | (1U << 16));
    while ((HW_RD_REG32_RAW(0x56060084U) & (1U << 16)) != 0U) {
    }
    if ((HW_RD_REG32_RAW(0x56060080U) & (1U << 16)) == 0U) {
        printf("APPSS TPCC_B MEM Init error \n");
        DebugP_assertNoLog(0);
    }
    /* Bits 1, 0 and then 2 to 7 are ORed in, one per write, so all eight end up set. */
    static const uint32_t order[8] = {1U, 0U, 2U, 3U, 4U, 5U, 6U, 7U};
    for (uint32_t i = 0U; i < 8U; i++) {
        HW_WR_REG32_RAW(0x55010104U, HW_RD_REG32_RAW(0x55010104U) | (1U << order[i]));
    }
}

/* An A-synchronised image moving aCnt bytes per trigger, bCnt times. */
static void buildEdmaImage(EDMACCPaRAMEntry *p, uint32_t src, uint32_t dst, uint16_t aCnt, uint16_t bCnt,
                           int16_t srcBIdx, int16_t dstBIdx, uint32_t tcc)
{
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
    /* Each image takes only one trigger, since bCnt and cCnt are 1, and with no link nothing
       reloads it afterwards. */
    p->opt = EDMA_OPT_TCC(tcc) | EDMA_OPT_FINAL_INT | EDMA_OPT_INTERMEDIATE_INT;
}

void accelrealspectrum(void *args)
{
    HWAFFT_Object *obj = &gHwaFftObject;
    HWAFFT_ResObject *res = &obj->resObj[0];
    int32_t status = SystemP_SUCCESS;
    int32_t errCode = SystemP_SUCCESS;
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
    res->rdMemBankAddr = HWAFFT_READ_BANK;
    res->wrMemBankAddr = HWAFFT_WRITE_BANK;

    mem_init();
    int16_t *input = (int16_t *)(uintptr_t)HWAFFT_INPUT_ADDR;
    for (uint32_t n = 0U; n < HWAFFT_NUM_INPUT_SAMPLES; n++) {
        /* Only the first 128 samples carry the sine and the last 128 are zero, so the whole
           256-point frame is transformed but the tone covers half of it. */
        input[n] = (n < HWAFFT_NUM_INPUT_SAMPLES / 2U) ? (int16_t)(sin(HWAFFT_TWO_PI * HWAFFT_TONE * n) * 256.0) : 0;
    }

    gHwaHandle = HWA_open(0, NULL, &errCode);
    if (gHwaHandle == NULL) {
        DebugP_log("Error: Unable to open HWA instance. Error: %d\n", (int)errCode);
        DebugP_assert(gHwaHandle != NULL);
    }
    status += errCode;
    obj->hwaHandle = gHwaHandle;
    obj->edmaBaseAddr = baseAddr;
    obj->edmaRegionId = regionId;
    obj->fixedPointBuf = (int32_t *)(uintptr_t)HWAFFT_INPUT_ADDR;
    (void)EDMAConfigureChannelRegion(baseAddr, regionId, EDMA_TYPE_DMA, res->rdDmaCh, res->rdTcc, res->rdParamId,
                                     EDMA_QUEUE);
    (void)EDMAConfigureChannelRegion(baseAddr, regionId, EDMA_TYPE_DMA, res->wrDmaCh, res->wrTcc, res->wrParamId,
                                     EDMA_QUEUE);

    /* Parameter set 0: 256 real 16-bit samples in, 256 complex 16-bit bins out. */
    HWA_ParamConfig *p = &res->paramCfg;
    memset(p, 0, sizeof *p);
    p->triggerMode = HWA_TRIG_MODE_SOFTWARE;
    p->accelMode = HWA_HWA_MODE_FFT;
    p->source.srcAddr = (uint16_t)(res->rdMemBankAddr - HWAFFT_READ_BANK);
    /* Counts are stored minus one: 255 means 256 real samples 2 bytes apart, and srcBcnt 0 means a
       single pass. */
    p->source.srcAcnt = HWAFFT_NUM_INPUT_SAMPLES - 1U;
    p->source.srcAIdx = 2;
    p->source.srcBcnt = 0;
    p->source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p->source.srcWidth = HWA_SAMPLES_WIDTH_16BIT;
    p->source.srcSign = HWA_SAMPLES_SIGNED;
    p->source.srcScale = 8;
    p->dest.dstAddr = (uint16_t)(res->wrMemBankAddr - HWAFFT_READ_BANK);
    p->dest.dstAcnt = HWAFFT_NUM_BINS - 1U;
    /* Each bin takes 4 bytes, a 16-bit real part and a 16-bit imaginary part, so 256 bins fill the
       1024 bytes the write image copies. */
    p->dest.dstAIdx = 4;
    p->dest.dstRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
    p->dest.dstWidth = HWA_SAMPLES_WIDTH_16BIT;
    p->dest.dstSign = HWA_SAMPLES_SIGNED;
    p->dest.dstScale = 0;
    p->accelModeArgs.fftMode.fftEn = 1;
    /* HWAFFT_log2Approx(256) = 8 selects the 256-point size. */
    p->accelModeArgs.fftMode.fftSize = (uint8_t)HWAFFT_log2Approx(HWAFFT_NUM_BINS);
    /* Each step runs only while status is still SystemP_SUCCESS, and each result is summed into
       it. */
    if (status == SystemP_SUCCESS) {
        status += HWA_configParamSet(gHwaHandle, (uint8_t)res->paramIdx, p, NULL);
        if (status != SystemP_SUCCESS) {
            DebugP_log("Error: HWA_configParamSet failed with error: %d!!\r\n", (int)status);
        }
    }
    if (status == SystemP_SUCCESS) {
        memset(&obj->commonCfg, 0, sizeof obj->commonCfg);
        /* Only the loop-count and twiddle-dither fields are applied; numLoops 1 asks for a single
           loop. */
        obj->commonCfg.configMask = HWA_COMMONCONFIG_MASK_NUMLOOPS | HWA_COMMONCONFIG_MASK_TWIDDITHERENABLE;
        obj->commonCfg.numLoops = 1;
        obj->commonCfg.fftConfig.twidDitherEnable = 0;
        status += HWA_configCommon(gHwaHandle, &obj->commonCfg);
        if (status != SystemP_SUCCESS) {
            DebugP_log("Error: HWA_configCommon failed with error: %d\r\n", (int)status);
        }
    }
    if (status == SystemP_SUCCESS) {
        int32_t semStatus = SemaphoreP_constructBinary(&obj->doneSem, 0);
        DebugP_assert(semStatus == SystemP_SUCCESS);
        /* This is the only accelerator interrupt enabled; the task waits on doneSem after the
           software trigger. */
        status += HWA_enableDoneInterrupt(gHwaHandle, HWAFFT_doneCallback, obj);
        if (status != SystemP_SUCCESS) {
            DebugP_log("Error: HWA_enableDoneInterrupt failed with error: %d\r\n", (int)status);
        }
    }
    /* A failure in the open or in any configuration step stops the program here. */
    DebugP_assert(status == SystemP_SUCCESS);

    /* 512 is 256 samples × 2 bytes into bank 0, and 1024 is 256 bins × 4 bytes out of the write
       bank. */
    buildEdmaImage(&res->rdDmaParam, HWAFFT_INPUT_ADDR, res->rdMemBankAddr, 512U, 1U, 0, 0, res->rdTcc);
    EDMASetPaRAM(baseAddr, res->rdParamId, &res->rdDmaParam);
    buildEdmaImage(&res->wrDmaParam, res->wrMemBankAddr, HWAFFT_OUTPUT_ADDR, 1024U, 1U, 0, 0, res->wrTcc);
    EDMASetPaRAM(baseAddr, res->wrParamId, &res->wrDmaParam);

    int32_t testStatus = SemaphoreP_constructBinary(&gEdmaTestDoneSem, 0);
    DebugP_assert(SystemP_SUCCESS == testStatus);
    testStatus = SemaphoreP_constructBinary(&gEdmaTestDoneSemOut, 0);
    DebugP_assert(SystemP_SUCCESS == testStatus);
    /* The tccNum values match the TCCs configured on each channel, so each copy's completion posts
       its own semaphore. */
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

    DSSHWACCRegs *ctrlBaseAddr = HWA_getCommonCtrlAddr(gHwaHandle);
    DebugP_assert(ctrlBaseAddr != NULL);
    DSSHWACCPARAMRegs *paramBaseAddr = HWA_getParamSetAddr(gHwaHandle, (uint8_t)res->paramIdx);
    DebugP_assert(paramBaseAddr != NULL);

    /* The order is: enable, copy in and wait, trigger once, wait for the done interrupt, then copy
       the spectrum out. Starting the copy out before doneSem is posted would read an unfinished
       bank. */
    status += HWA_enable(gHwaHandle, 1);
    (void)EDMAEnableTransferRegion(baseAddr, regionId, res->rdDmaCh, EDMA_TRIG_MANUAL);
    (void)SemaphoreP_pend(&gEdmaTestDoneSem, SystemP_WAIT_FOREVER_TICKS);
    status += HWA_setSoftwareTrigger(gHwaHandle);
    (void)SemaphoreP_pend(&obj->doneSem, SystemP_WAIT_FOREVER_TICKS);
    (void)EDMAEnableTransferRegion(baseAddr, regionId, res->wrDmaCh, EDMA_TRIG_MANUAL);
    (void)SemaphoreP_pend(&gEdmaTestDoneSemOut, SystemP_WAIT_FOREVER_TICKS);

    /* The accelerator is disabled after the last copy; status now also holds the enable and
       trigger results. */
    status += HWA_enable(gHwaHandle, 0);
    DebugP_assert(SystemP_SUCCESS == status);
    /* The done interrupt is disabled and the EDMA interrupts unregistered before their semaphores
       are destroyed. */
    status += HWA_disableDoneInterrupt(gHwaHandle);
    SemaphoreP_destruct(&obj->doneSem);
    status += HWA_close(gHwaHandle);
    testStatus = EDMA_unregisterIntr(gEdmaHandle[0], &intrObj);
    testStatus += EDMA_unregisterIntr(gEdmaHandle[0], &intrObjOut);
    SemaphoreP_destruct(&gEdmaTestDoneSem);
    SemaphoreP_destruct(&gEdmaTestDoneSemOut);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    (void)EDMAFreeChannelRegion(baseAddr, regionId, EDMA_TYPE_DMA, res->rdDmaCh, EDMA_TRIG_MANUAL, res->rdTcc,
                                EDMA_QUEUE);
    (void)EDMAFreeChannelRegion(baseAddr, regionId, EDMA_TYPE_DMA, res->wrDmaCh, EDMA_TRIG_MANUAL, res->wrTcc,
                                EDMA_QUEUE);

    if (status == SystemP_SUCCESS) {
        /* 2 × 256 = 512 int16 values, the real and imaginary part of each bin, are compared
           exactly with test1Ref. */
        if (checkTestResult((const int16_t *)(uintptr_t)HWAFFT_OUTPUT_ADDR, (const int16_t *)test1Ref,
                            2U * HWAFFT_NUM_BINS) == 0) {
            DebugP_log("[EDMA-HWA] Test Completed!!\r\n");
            DebugP_log("All tests have passed!!\r\n");
        } else {
            DebugP_log("Some tests have failed!!\r\n");
        }
    } else {
        /* Reached when status has failed; the spectrum is then not compared. */
        DebugP_log("Test failed!!\r\n");
    }
    Board_driversClose();
    Drivers_close();
}
