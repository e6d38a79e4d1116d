/*
 * Copies 128 bytes from one shared-RAM buffer to another with two channels,
 * each on an AB-synchronised set of 4 arrays of 16 bytes: one manual
 * trigger of the first channel moves the first 64 bytes, and the first
 * set's completion chains to the second channel, which moves the next 64.
 */
#include <stdint.h>

#include <drivers/edma/edma.h>
#include <kernel/dpl/CacheP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"
#include "hw_access.h"

/* Buffers in shared RAM: the CPU and the EDMA use the same addresses. */
#define EDMA_TEST_SRC_ADDR (0x22420000U)
/* The destination lies 4096 bytes above the source, so the two 128-byte buffers do not overlap. */
#define EDMA_TEST_DST_ADDR (0x22421000U)

/* Each set is B arrays of A bytes, 4 × 16 = 64 bytes, with C = 1 set per channel. */
#define EDMA_TEST_A_COUNT (16U)
#define EDMA_TEST_B_COUNT (4U)
#define EDMA_TEST_C_COUNT (1U)
#define EDMA_TEST_EVT_QUEUE_NO (0U)
#define EDMA_TEST_SET_SIZE (EDMA_TEST_A_COUNT * EDMA_TEST_B_COUNT * EDMA_TEST_C_COUNT)
/* Two sets, one per channel, 128 bytes in all. */
#define EDMA_TEST_BUFFER_SIZE (EDMA_TEST_SET_SIZE * 2U)

/* Chain on the final and on every intermediate transfer, with their codes. */
#define EDMA_TEST_CHAIN_OPTIONS (EDMA_OPT_TCCHEN_MASK | EDMA_OPT_ITCCHEN_MASK | EDMA_OPT_TCINTEN_MASK | \
                                 EDMA_OPT_ITCINTEN_MASK)

#define APPSS_SHARED_MEM_CLK_GATE (0x56060398U)
#define SHARED_MEM_GATE (0x5200002CU)
#define HWA_PD_MEM_SHARE_REG (0x5A040500U)

/* One AB-synchronised frame of 64 bytes at the given offset into both buffers. */
static void setParam(EDMACCPaRAMEntry *edmaParam, uint32_t offset, uint32_t tcc)
{
    /* Starts from the driver's default entry, so each field not set here keeps its initial value. */
    EDMACCPaRAMEntry_init(edmaParam);
    edmaParam->srcAddr = EDMA_TEST_SRC_ADDR + offset;
    edmaParam->destAddr = EDMA_TEST_DST_ADDR + offset;
    edmaParam->aCnt = (uint16_t)EDMA_TEST_A_COUNT;
    edmaParam->bCnt = (uint16_t)EDMA_TEST_B_COUNT;
    edmaParam->cCnt = (uint16_t)EDMA_TEST_C_COUNT;
    edmaParam->bCntReload = 0U;
    /* Source and destination advance 16 bytes per array, so the 4 arrays are contiguous; the C
       index of 64 would step to a next set, and there is only one. */
    edmaParam->srcBIdx = (int16_t)EDMA_TEST_A_COUNT;
    edmaParam->destBIdx = (int16_t)EDMA_TEST_A_COUNT;
    edmaParam->srcCIdx = (int16_t)EDMA_TEST_SET_SIZE;
    edmaParam->destCIdx = (int16_t)EDMA_TEST_SET_SIZE;
    edmaParam->linkAddr = EDMA_LINK_NONE;
    /* The completion code goes into the TCC field; AB synchronisation makes one trigger move the
       whole 64-byte set, and intermediate and final completion are both reported on that code. */
    edmaParam->opt = ((tcc << EDMA_OPT_TCC_SHIFT) & EDMA_OPT_TCC_MASK) | EDMA_OPT_SYNCDIM_MASK |
                     EDMA_OPT_TCINTEN_MASK | EDMA_OPT_ITCINTEN_MASK;
}

void dmacopychained(void *args)
{
    uint8_t *srcBuffPtr = (uint8_t *)(uintptr_t)EDMA_TEST_SRC_ADDR;
    uint8_t *dstBuffPtr = (uint8_t *)(uintptr_t)EDMA_TEST_DST_ADDR;
    EDMACCPaRAMEntry edmaParam0, edmaParam1;
    uint32_t dmaCh0, dmaCh1, tcc0, tcc1, param0, param1;
    int32_t testStatus;
    int32_t result = 0;

    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("[EDMA] Chain Transfer Test Started...\r\n");

    /* Base address and region of the instance opened by Drivers_open; every register call below
       uses both. */
    const uint32_t baseAddr = EDMA_getBaseAddr(gEdmaHandle[0]);
    DebugP_assert(baseAddr != 0);
    const uint32_t regionId = EDMA_getRegionId(gEdmaHandle[0]);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);

    /* ALLOC_ANY lets the driver choose; on success each variable holds the channel, code or entry
       it took. */
    dmaCh0 = EDMA_RESOURCE_ALLOC_ANY;
    testStatus = EDMA_allocDmaChannel(gEdmaHandle[0], &dmaCh0);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    dmaCh1 = EDMA_RESOURCE_ALLOC_ANY;
    testStatus = EDMA_allocDmaChannel(gEdmaHandle[0], &dmaCh1);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    tcc0 = EDMA_RESOURCE_ALLOC_ANY;
    testStatus = EDMA_allocTcc(gEdmaHandle[0], &tcc0);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    tcc1 = EDMA_RESOURCE_ALLOC_ANY;
    testStatus = EDMA_allocTcc(gEdmaHandle[0], &tcc1);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    param0 = EDMA_RESOURCE_ALLOC_ANY;
    testStatus = EDMA_allocParam(gEdmaHandle[0], &param0);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    param1 = EDMA_RESOURCE_ALLOC_ANY;
    testStatus = EDMA_allocParam(gEdmaHandle[0], &param1);
    DebugP_assert(testStatus == SystemP_SUCCESS);

    /* Shared-memory ungating. */
    HW_WR_REG32_RAW(APPSS_SHARED_MEM_CLK_GATE, 0U);
    HW_WR_REG32_RAW(SHARED_MEM_GATE, 0U);
    /* Written while both gates are 0, before they are set to 3; the sequence comes before the fill
       loop, which writes the shared RAM. */
    HW_WR_REG32_RAW(HWA_PD_MEM_SHARE_REG, 0x707U);
    HW_WR_REG32_RAW(APPSS_SHARED_MEM_CLK_GATE, 3U);
    HW_WR_REG32_RAW(SHARED_MEM_GATE, 3U);

    /* Source 0..127, destination cleared, both written back. */
    for (uint32_t i = 0U; i < EDMA_TEST_BUFFER_SIZE; i++) {
        /* Byte i of the source is i, so a misplaced or missing byte shows in the comparison. */
        srcBuffPtr[i] = (uint8_t)i;
        dstBuffPtr[i] = 0U;
    }
    /* Written back so the EDMA, which reads memory, sees the pattern and the cleared destination
       rather than stale bytes. */
    CacheP_wb(srcBuffPtr, EDMA_TEST_BUFFER_SIZE, CacheP_TYPE_ALLD);
    CacheP_wb(dstBuffPtr, EDMA_TEST_BUFFER_SIZE, CacheP_TYPE_ALLD);

    (void)EDMAConfigureChannelRegion(baseAddr, regionId, EDMA_CHANNEL_TYPE_DMA, dmaCh0, tcc0, param0,
                                     EDMA_TEST_EVT_QUEUE_NO);
    /* The first channel is started by the manual trigger below; the second is started only through
       the chain. */
    EDMADisableEvtIntrRegion(baseAddr, regionId, dmaCh0);
    (void)EDMAConfigureChannelRegion(baseAddr, regionId, EDMA_CHANNEL_TYPE_DMA, dmaCh1, tcc1, param1,
                                     EDMA_TEST_EVT_QUEUE_NO);
    EDMADisableEvtIntrRegion(baseAddr, regionId, dmaCh1);

    /* The first entry covers bytes 0 to 63 with tcc0, the second bytes 64 to 127 with tcc1. */
    setParam(&edmaParam0, 0U, tcc0);
    EDMASetPaRAM(baseAddr, param0, &edmaParam0);
    setParam(&edmaParam1, EDMA_TEST_SET_SIZE, tcc1);
    EDMASetPaRAM(baseAddr, param1, &edmaParam1);

    /* The first set's completion triggers the second channel. */
    EDMAChainChannel(baseAddr, param0, dmaCh1, EDMA_TEST_CHAIN_OPTIONS);

    (void)EDMAEnableTransferRegion(baseAddr, regionId, dmaCh0, EDMA_TRIG_MODE_MANUAL);
    /* Waits, with no timeout, for tcc1, which is set when the chained second channel finishes;
       that channel starts only after the first set completes. */
    while (EDMAReadIntrStatusRegion(baseAddr, regionId, tcc1) != 1U) {
    }
    /* Clears the completion status of tcc1 before the channels and codes are released. */
    EDMAClrIntrRegion(baseAddr, regionId, tcc1);

    (void)EDMAFreeChannelRegion(baseAddr, regionId, EDMA_CHANNEL_TYPE_DMA, dmaCh0, EDMA_TRIG_MODE_MANUAL, tcc0,
                                EDMA_TEST_EVT_QUEUE_NO);
    (void)EDMAFreeChannelRegion(baseAddr, regionId, EDMA_CHANNEL_TYPE_DMA, dmaCh1, EDMA_TRIG_MODE_EVENT, tcc1,
                                EDMA_TEST_EVT_QUEUE_NO);
    /* The driver-side releases follow the register-level ones, and each one is asserted to
       succeed. */
    testStatus = EDMA_freeDmaChannel(gEdmaHandle[0], &dmaCh0);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    testStatus = EDMA_freeDmaChannel(gEdmaHandle[0], &dmaCh1);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    testStatus = EDMA_freeTcc(gEdmaHandle[0], &tcc0);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    testStatus = EDMA_freeTcc(gEdmaHandle[0], &tcc1);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    testStatus = EDMA_freeParam(gEdmaHandle[0], &param0);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    testStatus = EDMA_freeParam(gEdmaHandle[0], &param1);
    DebugP_assert(testStatus == SystemP_SUCCESS);

    for (uint32_t i = 0U; i < EDMA_TEST_BUFFER_SIZE; i++) {
        /* Stops at the first differing byte; all 128 must match, the first 64 moved by channel 0
           and the rest by channel 1. */
        if (srcBuffPtr[i] != dstBuffPtr[i]) {
            result = -1;
            break;
        }
    }

    if (result == 0) {
        DebugP_log("[EDMA] Chain Transfer Test Completed!!\r\n");
        DebugP_log("All tests have passed!!\r\n");
    } else {
        DebugP_log("Some tests have failed!!\r\n");
    }

    /* Closed in the reverse order of opening. */
    Board_driversClose();
    Drivers_close();
}
