/*
 * Copies 128 bytes from one shared-RAM buffer to another with manual
 * triggers, each completed by the EDMA completion interrupt: one
 * A-synchronised parameter set of 16-byte arrays, 4 per frame and 2 frames;
 * every array's completion code runs the registered callback, which posts
 * the semaphore the program waits on.
 */
#include <stdint.h>

#include <drivers/edma/edma.h>
#include <kernel/dpl/CacheP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"
#include "hw_access.h"

/* Buffers in shared RAM: the CPU and the EDMA use the same addresses. */
#define EDMA_TEST_SRC_ADDR (0x22420000U)
#define EDMA_TEST_DST_ADDR (0x22421000U)

/* Each manual trigger moves one A_COUNT-byte array, so the trigger loop runs B_COUNT × C_COUNT = 8
   times, and BUFFER_SIZE, 16 × 4 × 2 = 128, is both the fill length and the compare length. */
#define EDMA_TEST_A_COUNT (16U)
#define EDMA_TEST_B_COUNT (4U)
#define EDMA_TEST_C_COUNT (2U)
/* Event queue 0 is named both when the channel region is configured and when it is freed. */
#define EDMA_TEST_EVT_QUEUE_NO (0U)
#define EDMA_TEST_BUFFER_SIZE (EDMA_TEST_A_COUNT * EDMA_TEST_B_COUNT * EDMA_TEST_C_COUNT)

/* Raw register addresses written only by ungate_shared_mem. */
#define APPSS_SHARED_MEM_CLK_GATE (0x56060398U)
#define SHARED_MEM_GATE (0x5200002CU)
#define HWA_PD_MEM_SHARE_REG (0x5A040500U)

SemaphoreP_Object gEdmaTestDoneSem;

/* Runs once for each completion the registered code signals. args is the appData set in
   dmacopyirq, the semaphore, and the assert stops on a registration without one. */
static void EDMA_regionIsrFxn(Edma_IntrHandle intrHandle, void *args)
{
    SemaphoreP_Object *semObjPtr = (SemaphoreP_Object *)args;

    (void)intrHandle;
    DebugP_assert(semObjPtr != NULL);
    SemaphoreP_post(semObjPtr);
}

/* Clears both gates to 0, writes the sharing register, then sets both gates to 3. dmacopyirq calls
   it before the CPU first touches the buffers at the fixed addresses. */
static void ungate_shared_mem(void)
{
    HW_WR_REG32_RAW(APPSS_SHARED_MEM_CLK_GATE, 0U);
    HW_WR_REG32_RAW(SHARED_MEM_GATE, 0U);
    HW_WR_REG32_RAW(HWA_PD_MEM_SHARE_REG, 0x707U);
    HW_WR_REG32_RAW(APPSS_SHARED_MEM_CLK_GATE, 3U);
    HW_WR_REG32_RAW(SHARED_MEM_GATE, 3U);
}

void dmacopyirq(void *args)
{
    uint8_t *srcBuffPtr = (uint8_t *)(uintptr_t)EDMA_TEST_SRC_ADDR;
    uint8_t *dstBuffPtr = (uint8_t *)(uintptr_t)EDMA_TEST_DST_ADDR;
    EDMACCPaRAMEntry edmaParam;
    Edma_IntrObject intrObj;
    uint32_t dmaCh, tcc, param;
    int32_t testStatus;
    int32_t status;
    int32_t result = 0;

    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("[EDMA] Interrupt Transfer Test Started...\r\n");

    const uint32_t baseAddr = EDMA_getBaseAddr(gEdmaHandle[0]);
    DebugP_assert(baseAddr != 0);
    const uint32_t regionId = EDMA_getRegionId(gEdmaHandle[0]);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);

    /* EDMA_RESOURCE_ALLOC_ANY lets the driver pick any free channel, completion code or parameter
       set and write its number back into the variable. Each allocation is asserted. */
    dmaCh = EDMA_RESOURCE_ALLOC_ANY;
    testStatus = EDMA_allocDmaChannel(gEdmaHandle[0], &dmaCh);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    tcc = EDMA_RESOURCE_ALLOC_ANY;
    testStatus = EDMA_allocTcc(gEdmaHandle[0], &tcc);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    param = EDMA_RESOURCE_ALLOC_ANY;
    testStatus = EDMA_allocParam(gEdmaHandle[0], &param);
    DebugP_assert(testStatus == SystemP_SUCCESS);

    ungate_shared_mem();

    /* Source 0..127, destination cleared, both written back. */
    for (uint32_t i = 0U; i < EDMA_TEST_BUFFER_SIZE; i++) {
        srcBuffPtr[i] = (uint8_t)i;
        dstBuffPtr[i] = 0U;
    }
    /* Both buffers are written back so the EDMA, which works on memory, starts from the pattern
       and the zeros and not from older memory contents. */
    CacheP_wb(srcBuffPtr, EDMA_TEST_BUFFER_SIZE, CacheP_TYPE_ALLD);
    CacheP_wb(dstBuffPtr, EDMA_TEST_BUFFER_SIZE, CacheP_TYPE_ALLD);

    (void)EDMAConfigureChannelRegion(baseAddr, regionId, EDMA_CHANNEL_TYPE_DMA, dmaCh, tcc, param,
                                     EDMA_TEST_EVT_QUEUE_NO);

    EDMACCPaRAMEntry_init(&edmaParam);
    edmaParam.srcAddr = EDMA_TEST_SRC_ADDR;
    edmaParam.destAddr = EDMA_TEST_DST_ADDR;
    edmaParam.aCnt = (uint16_t)EDMA_TEST_A_COUNT;
    edmaParam.bCnt = (uint16_t)EDMA_TEST_B_COUNT;
    edmaParam.cCnt = (uint16_t)EDMA_TEST_C_COUNT;
    /* Reloads B_COUNT when the first frame ends, so the second frame again has 4 arrays. */
    edmaParam.bCntReload = (uint16_t)EDMA_TEST_B_COUNT;
    /* A B index of 16 equals the array size, so arrays sit back to back. In A-synchronised mode
       the C index is added to the start of a frame's last array: 48 + 16 = 64, so the second frame
       continues right after the first. */
    edmaParam.srcBIdx = (int16_t)EDMA_TEST_A_COUNT;
    edmaParam.destBIdx = (int16_t)EDMA_TEST_A_COUNT;
    edmaParam.srcCIdx = (int16_t)EDMA_TEST_A_COUNT;
    edmaParam.destCIdx = (int16_t)EDMA_TEST_A_COUNT;
    /* No link, so after the eighth array the parameter set has nothing more to move. */
    edmaParam.linkAddr = EDMA_LINK_NONE;
    /* The TCC field sends completions to tcc. TCINTEN raises it on the final array and ITCINTEN on
       each of the 7 before it, so every one of the 8 triggers is answered by one callback. */
    edmaParam.opt = ((tcc << EDMA_OPT_TCC_SHIFT) & EDMA_OPT_TCC_MASK) | EDMA_OPT_TCINTEN_MASK |
                    EDMA_OPT_ITCINTEN_MASK;
    EDMASetPaRAM(baseAddr, param, &edmaParam);

    /* With an initial count of 0, the first pend blocks until the first array completes. */
    status = SemaphoreP_constructBinary(&gEdmaTestDoneSem, 0);
    DebugP_assert(SystemP_SUCCESS == status);

    /* The completion code of every array runs the callback. */
    intrObj.tccNum = tcc;
    intrObj.cbFxn = &EDMA_regionIsrFxn;
    intrObj.appData = (void *)&gEdmaTestDoneSem;
    testStatus = EDMA_registerIntr(gEdmaHandle[0], &intrObj);
    DebugP_assert(testStatus == SystemP_SUCCESS);

    /* One trigger moves one array. */
    for (uint32_t loopCnt = 0U; loopCnt < EDMA_TEST_B_COUNT * EDMA_TEST_C_COUNT; loopCnt++) {
        (void)EDMAEnableTransferRegion(baseAddr, regionId, dmaCh, EDMA_TRIG_MODE_MANUAL);
        (void)SemaphoreP_pend(&gEdmaTestDoneSem, SystemP_WAIT_FOREVER_TICKS);
    }

    /* The first differing byte fails the test. */
    for (uint32_t i = 0U; i < EDMA_TEST_BUFFER_SIZE; i++) {
        if (srcBuffPtr[i] != dstBuffPtr[i]) {
            DebugP_log("Error matching value at src and dst address %d\r\n", (int)i);
            result = -1;
            break;
        }
    }

    /* Only a mismatch found by the compare loop turns this into SystemP_FAILED. */
    status = (result == 0) ? SystemP_SUCCESS : SystemP_FAILED;
    DebugP_assert(status == SystemP_SUCCESS);

    /* The interrupt is unregistered before its semaphore is destroyed, so no callback posts to a
       destructed object. */
    testStatus = EDMA_unregisterIntr(gEdmaHandle[0], &intrObj);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    SemaphoreP_destruct(&gEdmaTestDoneSem);

    (void)EDMAFreeChannelRegion(baseAddr, regionId, EDMA_CHANNEL_TYPE_DMA, dmaCh, EDMA_TRIG_MODE_MANUAL, tcc,
                                EDMA_TEST_EVT_QUEUE_NO);
    /* The allocations are returned only after the channel region that uses them is freed. */
    testStatus = EDMA_freeDmaChannel(gEdmaHandle[0], &dmaCh);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    testStatus = EDMA_freeTcc(gEdmaHandle[0], &tcc);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    testStatus = EDMA_freeParam(gEdmaHandle[0], &param);
    DebugP_assert(testStatus == SystemP_SUCCESS);

    if (result == 0) {
        DebugP_log("[EDMA] Interrupt Transfer Test Completed!!\r\n");
        DebugP_log("All tests have passed!!\r\n");
    } else {
        DebugP_log("Some tests have failed!!\r\n");
    }

    Board_driversClose();
    Drivers_close();
}
