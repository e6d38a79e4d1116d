/*
 * The porting layer without an RTOS: a software-posted interrupt that posts
 * a semaphore, a timed sleep measured with the microsecond clock and the
 * cycle counter, the cache maintenance calls and a private heap.
 */
#include <stdint.h>
#include <string.h>

#include <kernel/dpl/CacheP.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/CycleCounterP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HeapP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>

#include "config.h"

/* The same interrupt number that irqdemo and twotasks use; hwiPost raises it by software, so no
   hardware source is needed. */
#define MY_ISR_INT_NUM (20U + 16U)
#define MY_HEAP_MEM_SIZE (2048U)
#define MY_BUF_SIZE (1024U)
#define SLEEP_MSECS (100U)
/* A 1023-byte block from the 2048-byte heap; the free sizes logged before the allocation, while it
   is held and after it is freed show what it takes. */
#define ALLOC_BYTES (1023U)

SemaphoreP_Object gMyISRDoneSem;
/* The 64-byte alignment means the cache calls on gMyBuf start on a 64-byte boundary. */
uint8_t gMyBuf[MY_BUF_SIZE] __attribute__((aligned(64)));
uint8_t gMyHeapMem[MY_HEAP_MEM_SIZE] __attribute__((aligned(64)));
HeapP_Object gMyHeapObj;

/* Runs in interrupt context and only posts the semaphore, which is what releases the pend in
   hwiPost. */
static void myISR(void *args)
{
    (void)args;
    SemaphoreP_post(&gMyISRDoneSem);
}

static void hwiPost(void)
{
    HwiP_Params hwiParams;
    HwiP_Object hwiObj;
    int32_t status;

    /* The semaphore is binary and starts at 0, so the pend below blocks until myISR posts; it is
       built before the interrupt is registered so the routine never posts an unconstructed object. */
    status = SemaphoreP_constructBinary(&gMyISRDoneSem, 0);
    DebugP_assert(status == SystemP_SUCCESS);
    HwiP_Params_init(&hwiParams);
    hwiParams.intNum = MY_ISR_INT_NUM;
    hwiParams.callback = myISR;
    status = HwiP_construct(&hwiObj, &hwiParams);
    DebugP_assert(status == SystemP_SUCCESS);

    DebugP_log("[DPL] Hwi post ...\r\n");
    HwiP_post(MY_ISR_INT_NUM);
    status = SemaphoreP_pend(&gMyISRDoneSem, SystemP_WAIT_FOREVER_TICKS);
    DebugP_assert(status==SystemP_SUCCESS);
    DebugP_log("[DPL] Hwi post ... DONE !!!\r\n");

    /* The interrupt is torn down before the semaphore, so no late run of myISR can post to a
       destructed object. */
    HwiP_destruct(&hwiObj);
    SemaphoreP_destruct(&gMyISRDoneSem);
}

static void sleepMeasured(void)
{
    DebugP_log("[DPL] Sleep for %d msecs ... \r\n", (int)SLEEP_MSECS);
    CycleCounterP_reset();
    const uint64_t t0 = ClockP_getTimeUsec();
    const uint32_t c0 = CycleCounterP_getCount32();
    ClockP_usleep(SLEEP_MSECS * 1000U);
    /* Unsigned 32-bit subtraction still gives the right count if the counter wraps once during the
       sleep. */
    const uint32_t cycles = CycleCounterP_getCount32() - c0;
    /* For 100 ms this should be close to 100000 us; the log truncates it to 32 bits. */
    const uint64_t elapsed = ClockP_getTimeUsec() - t0;
    DebugP_log("[DPL] Sleep ... DONE (Measured time = %d usecs, Frame Timer cycles (Runs at Oscillator Freq) = %d ) !!!\r\n",
               (int)(uint32_t)elapsed, (int)cycles);
}

static void cacheOperations(void)
{
    DebugP_log("[DPL] Running cache operations ...\r\n");
    /* The invalidate comes before the CPU writes, and the write-back after memset pushes the 0xFF
       bytes out to memory. */
    CacheP_inv(gMyBuf, MY_BUF_SIZE, CacheP_TYPE_ALL);
    memset(gMyBuf, 0xFF, MY_BUF_SIZE);
    CacheP_wb(gMyBuf, MY_BUF_SIZE, CacheP_TYPE_ALL);
    DebugP_log("[DPL] Running cache operations ... DONE !!!\r\n");
}

static void heapUse(void)
{
    /* The heap is built over gMyHeapMem and destructed at the end of this function, so gMyHeapObj
       is free to reuse. */
    HeapP_construct(&gMyHeapObj, gMyHeapMem, MY_HEAP_MEM_SIZE);
    DebugP_log("[DPL] Heap free size = %d bytes\r\n", (int)HeapP_getFreeHeapSize(&gMyHeapObj));
    void *ptr1 = HeapP_alloc(&gMyHeapObj, ALLOC_BYTES);
    DebugP_assert(ptr1!=NULL);
    memset(ptr1, 0xAA, ALLOC_BYTES);
    DebugP_log("[DPL] Allocated %d bytes @ 0x%08x, heap free size = %d bytes\r\n", (int)ALLOC_BYTES,
               (unsigned)(uintptr_t)ptr1, (int)HeapP_getFreeHeapSize(&gMyHeapObj));
    HeapP_free(&gMyHeapObj, ptr1);
    DebugP_log("[DPL] Free'ed %d bytes @ 0x%08x, heap free size = %d bytes\r\n", (int)ALLOC_BYTES,
               (unsigned)(uintptr_t)ptr1, (int)HeapP_getFreeHeapSize(&gMyHeapObj));
    HeapP_destruct(&gMyHeapObj);
}

/* Runs the four steps in turn; a failed DebugP_assert in any of them stops the run before the pass
   message. */
void portinglayersample_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    hwiPost();
    sleepMeasured();
    cacheOperations();
    heapUse();

    DebugP_log("All tests have passed!!\r\n");

    Board_driversClose();
    Drivers_close();
}
