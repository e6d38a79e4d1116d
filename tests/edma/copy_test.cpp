// The four ways the EDMA copy programs move 128 bytes from one shared-RAM
// buffer to another, at the driver level: manual triggers with polled
// completion (A-synchronised 16x4x2), the same completed by the completion
// interrupt, two linked AB-synchronised sets, and two channels where the
// first chains to the second. Each must move exactly the 128 bytes.
#include <cstring>
#include <vector>

#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>

#include "edma_test_config.h"
#include "sim/cpu.h"
#include "sim/testing.h"

namespace {

// Source and destination are 4 KiB apart, so the 128 bytes plus the 64-byte guard after the
// destination never reach the source.
constexpr uint32_t kSrc = 0x22420000u;
constexpr uint32_t kDst = 0x22421000u;
constexpr uint32_t kSize = 128;
constexpr uint32_t kGuard = 64;  // bytes after the destination that must stay untouched

// Byte pointers into the simulated shared RAM at the two fixed addresses.
uint8_t *src() { return reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(kSrc)); }
uint8_t *dst() { return reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(kDst)); }

// Bus accesses recorded between start() and verify(); verify() counts the controller's writes in
// it.
std::vector<sim::Access> gLog;

// What start() hands each test: the instance 0 handle, plus the base address and region that every
// register-level call needs.
struct Copy {
    EDMA_Handle handle;
    uint32_t base;
    uint32_t region;
};

// Common start: the open instance 0, its base and region, the buffers filled.
Copy start(uint32_t intrEnable)
{
    // A completion that never comes ends the test soon.
    sim::cpu::set_time_limit(sim::Machine::instance().bus().now() + sim::milliseconds(100));
    startEdma(1, intrEnable);
    Copy c{EDMA_getHandle(0), 0, 0};
    c.base = EDMA_getBaseAddr(c.handle);
    c.region = EDMA_getRegionId(c.handle);
    EXPECT_NE(c.base, 0u);
    EXPECT_LT(c.region, SOC_EDMA_NUM_REGIONS);
    // Byte i of the source is i, so all 128 bytes differ. The destination and its guard are
    // zeroed. Because source byte 0 is also 0, copiedSoFar() already reports 1 before any
    // transfer.
    for (uint32_t i = 0; i < kSize; i++) {
        src()[i] = static_cast<uint8_t>(i);
    }
    std::memset(dst(), 0, kSize + kGuard);
    // The log is cleared and attached last, so only accesses made after the setup are recorded.
    gLog.clear();
    sim::Machine::instance().bus().set_access_log(&gLog);
    return c;
}

// Requests any free id of the type. On success the allocator writes the chosen id back through the
// pointer.
uint32_t alloc(uint32_t resType, EDMA_Handle h)
{
    uint32_t id = EDMA_RESOURCE_ALLOC_ANY;
    EXPECT_EQ(EDMA_allocResource(h, resType, &id), SystemP_SUCCESS);
    return id;
}

void release(uint32_t resType, EDMA_Handle h, uint32_t id) { EXPECT_EQ(EDMA_freeResource(h, resType, &id), SystemP_SUCCESS); }

// One parameter set moving 16-byte arrays, bCnt arrays per frame and cCnt frames. A B index of 16
// makes the arrays of a frame contiguous. Source and destination get the same offset and indices,
// so the copy mirrors the source layout.
EDMACCPaRAMEntry image(uint32_t offset, uint16_t bCnt, uint16_t cCnt, int16_t cIdx, uint16_t bCntReload, uint32_t opt)
{
    EDMACCPaRAMEntry p;
    EDMACCPaRAMEntry_init(&p);
    p.srcAddr = kSrc + offset;
    p.destAddr = kDst + offset;
    p.aCnt = 16;
    p.bCnt = bCnt;
    p.cCnt = cCnt;
    p.srcBIdx = 16;
    p.destBIdx = 16;
    p.srcCIdx = cIdx;
    p.destCIdx = cIdx;
    p.bCntReload = bCntReload;
    p.linkAddr = EDMA_LINK_NONE;
    p.opt = opt;
    return p;
}

// Returns the length of the prefix where the destination matches the source. It stops at the first
// byte not yet copied, so after k arrays of 16 bytes it returns 16k.
uint32_t copiedSoFar()
{
    uint32_t n = 0;
    while (n < kSize && dst()[n] == src()[n]) {
        n++;
    }
    return n;
}

// Spins on the region's pending bit for the code, then clears it so the next wait needs a new
// completion. The time limit set in start() bounds the spin.
void waitCode(const Copy &c, uint32_t tcc)
{
    while (EDMAReadIntrStatusRegion(c.base, c.region, tcc) != 1u) {
    }
    EDMAClrIntrRegion(c.base, c.region, tcc);
}

// Common end: the whole buffer copied, nothing written outside it, 128 bytes
// moved by the controller.
void verify()
{
    // Detached first, so the reads made by the checks below are not appended to the log.
    sim::Machine::instance().bus().set_access_log(nullptr);
    EXPECT_EQ(std::memcmp(dst(), src(), kSize), 0);
    for (uint32_t i = 0; i < kGuard; i++) {
        EXPECT_EQ(dst()[kSize + i], 0u) << "byte " << kSize + i;
    }
    uint32_t written = 0;
    // Every controller write must fall inside the 128-byte destination, and the sizes must add up
    // to exactly 128, so no array was written twice.
    for (const sim::Access &a : gLog) {
        if (a.initiator == sim::Initiator::kDma && a.is_write) {
            EXPECT_GE(a.addr, kDst);
            EXPECT_LE(a.addr + a.size, kDst + kSize);
            written += a.size;
        }
    }
    EXPECT_EQ(written, kSize);
}

SemaphoreP_Object gDoneSem;
volatile uint32_t gCompletions;
uint32_t gInIsr;

// Posts the semaphore given as the record's argument, as the interrupt-driven
// copy program's callback does.
void onCompletion(Edma_IntrHandle intrHandle, void *args)
{
    (void)intrHandle;
    // Nonzero when the callback ran in interrupt context; checked once the loop ends.
    gInIsr = HwiP_inISR();
    gCompletions = gCompletions + 1;
    SemaphoreP_post(static_cast<SemaphoreP_Object *>(args));
}

}  // namespace

SIM_TEST(EdmaCopy, PolledASynchronised16x4x2)
{
    Copy c = start(1);
    const uint32_t ch = alloc(EDMA_RESOURCE_TYPE_DMA, c.handle);
    const uint32_t tcc = alloc(EDMA_RESOURCE_TYPE_TCC, c.handle);
    const uint32_t set = alloc(EDMA_RESOURCE_TYPE_PARAM, c.handle);
    EXPECT_EQ(ch, 1u);  // channel 0 is reserved: the code differs from the channel
    EXPECT_EQ(tcc, 0u);
    // Maps the channel to the parameter set and the completion code on queue 0. The call returns 1
    // on success.
    ASSERT_EQ(EDMAConfigureChannelRegion(c.base, c.region, EDMA_CHANNEL_TYPE_DMA, ch, tcc, set, 0), 1u);
    // Intermediate completion is enabled alongside final completion, so every array raises the
    // code and each trigger can be waited for. A C index of 16, applied after the last array of
    // frame 1, puts frame 2 at byte 64, so the 128 bytes stay contiguous.
    const EDMACCPaRAMEntry p =
        image(0, 4, 2, 16, 4, (tcc << EDMA_OPT_TCC_SHIFT) | EDMA_OPT_TCINTEN_MASK | EDMA_OPT_ITCINTEN_MASK);
    EDMASetPaRAM(c.base, set, &p);
    // 4 arrays x 2 frames = 8 triggers. In A-synchronised mode each manual trigger moves one
    // 16-byte array, so after trigger i, 16 x (i + 1) bytes match.
    for (uint32_t i = 0; i < 8; i++) {
        ASSERT_EQ(EDMAEnableTransferRegion(c.base, c.region, ch, EDMA_TRIG_MODE_MANUAL), 1u);
        waitCode(c, tcc);
        EXPECT_EQ(copiedSoFar(), 16u * (i + 1)) << "trigger " << i;
    }
    EXPECT_EQ(EDMAFreeChannelRegion(c.base, c.region, EDMA_CHANNEL_TYPE_DMA, ch, EDMA_TRIG_MODE_MANUAL, tcc, 0), 1u);
    release(EDMA_RESOURCE_TYPE_DMA, c.handle, ch);
    release(EDMA_RESOURCE_TYPE_TCC, c.handle, tcc);
    release(EDMA_RESOURCE_TYPE_PARAM, c.handle, set);
    verify();
}

SIM_TEST(EdmaCopy, InterruptCompleted16x4x2)
{
    Copy c = start(1);
    const uint32_t ch = alloc(EDMA_RESOURCE_TYPE_DMA, c.handle);
    const uint32_t tcc = alloc(EDMA_RESOURCE_TYPE_TCC, c.handle);
    const uint32_t set = alloc(EDMA_RESOURCE_TYPE_PARAM, c.handle);
    ASSERT_EQ(EDMAConfigureChannelRegion(c.base, c.region, EDMA_CHANNEL_TYPE_DMA, ch, tcc, set, 0), 1u);
    const EDMACCPaRAMEntry p =
        image(0, 4, 2, 16, 4, (tcc << EDMA_OPT_TCC_SHIFT) | EDMA_OPT_TCINTEN_MASK | EDMA_OPT_ITCINTEN_MASK);
    EDMASetPaRAM(c.base, set, &p);
    // Initial count 0, so each pend blocks until the callback posts.
    ASSERT_EQ(SemaphoreP_constructBinary(&gDoneSem, 0), SystemP_SUCCESS);
    Edma_IntrObject record{};
    record.tccNum = tcc;
    record.cbFxn = &onCompletion;
    // appData is handed back to the callback as args, which is where onCompletion finds the
    // semaphore.
    record.appData = &gDoneSem;
    ASSERT_EQ(EDMA_registerIntr(c.handle, &record), SystemP_SUCCESS);
    // Reset after registration and before any trigger, so only these 8 completions are counted.
    gCompletions = 0;
    for (uint32_t i = 0; i < 8; i++) {
        ASSERT_EQ(EDMAEnableTransferRegion(c.base, c.region, ch, EDMA_TRIG_MODE_MANUAL), 1u);
        ASSERT_EQ(SemaphoreP_pend(&gDoneSem, SystemP_WAIT_FOREVER_TICKS), SystemP_SUCCESS);
        EXPECT_EQ(copiedSoFar(), 16u * (i + 1)) << "trigger " << i;
    }
    EXPECT_EQ(gCompletions, 8u);  // one interrupt per array
    EXPECT_NE(gInIsr, 0u);
    EXPECT_EQ(EDMAReadIntrStatusRegion(c.base, c.region, tcc), 0u);  // the handler cleared the code
    // Unregistered before the semaphore is destroyed, so no later completion can post to it.
    EXPECT_EQ(EDMA_unregisterIntr(c.handle, &record), SystemP_SUCCESS);
    SemaphoreP_destruct(&gDoneSem);
    EXPECT_EQ(EDMAFreeChannelRegion(c.base, c.region, EDMA_CHANNEL_TYPE_DMA, ch, EDMA_TRIG_MODE_MANUAL, tcc, 0), 1u);
    release(EDMA_RESOURCE_TYPE_DMA, c.handle, ch);
    release(EDMA_RESOURCE_TYPE_TCC, c.handle, tcc);
    release(EDMA_RESOURCE_TYPE_PARAM, c.handle, set);
    verify();
}

SIM_TEST(EdmaCopy, TwoLinkedABSynchronisedSets)
{
    Copy c = start(1);
    const uint32_t ch = alloc(EDMA_RESOURCE_TYPE_DMA, c.handle);
    const uint32_t tcc = alloc(EDMA_RESOURCE_TYPE_TCC, c.handle);
    const uint32_t first = alloc(EDMA_RESOURCE_TYPE_PARAM, c.handle);
    const uint32_t second = alloc(EDMA_RESOURCE_TYPE_PARAM, c.handle);
    ASSERT_EQ(EDMAConfigureChannelRegion(c.base, c.region, EDMA_CHANNEL_TYPE_DMA, ch, tcc, first, 0), 1u);
    EDMADisableEvtIntrRegion(c.base, c.region, ch);
    // AB-synchronised: one trigger moves a whole frame, here 4 arrays of 16 = 64 bytes.
    const uint32_t ab = EDMA_OPT_SYNCDIM_MASK | EDMA_OPT_TCINTEN_MASK | EDMA_OPT_ITCINTEN_MASK;
    const EDMACCPaRAMEntry p1 = image(0, 4, 1, 64, 0, (tcc << EDMA_OPT_TCC_SHIFT) | ab);
    // The second set carries no code in its options. EDMALinkChannel copies the first set's code
    // into it, so the second trigger also raises tcc.
    const EDMACCPaRAMEntry p2 = image(64, 4, 1, 64, 0, ab);
    EDMASetPaRAM(c.base, first, &p1);
    EDMASetPaRAM(c.base, second, &p2);
    // Once the first set is used up, the controller loads the second set into the channel's set,
    // so the second trigger copies bytes 64 to 127.
    EDMALinkChannel(c.base, first, second);
    for (uint32_t i = 0; i < 2; i++) {
        ASSERT_EQ(EDMAEnableTransferRegion(c.base, c.region, ch, EDMA_TRIG_MODE_MANUAL), 1u);
        waitCode(c, tcc);
        EXPECT_EQ(copiedSoFar(), 64u * (i + 1)) << "trigger " << i;
    }
    EXPECT_EQ(EDMAFreeChannelRegion(c.base, c.region, EDMA_CHANNEL_TYPE_DMA, ch, EDMA_TRIG_MODE_MANUAL, tcc, 0), 1u);
    release(EDMA_RESOURCE_TYPE_DMA, c.handle, ch);
    release(EDMA_RESOURCE_TYPE_TCC, c.handle, tcc);
    release(EDMA_RESOURCE_TYPE_PARAM, c.handle, first);
    release(EDMA_RESOURCE_TYPE_PARAM, c.handle, second);
    verify();
}

SIM_TEST(EdmaCopy, FirstChannelChainsToTheSecond)
{
    Copy c = start(1);
    const uint32_t ch1 = alloc(EDMA_RESOURCE_TYPE_DMA, c.handle);
    const uint32_t ch2 = alloc(EDMA_RESOURCE_TYPE_DMA, c.handle);
    const uint32_t tcc1 = alloc(EDMA_RESOURCE_TYPE_TCC, c.handle);
    const uint32_t tcc2 = alloc(EDMA_RESOURCE_TYPE_TCC, c.handle);
    const uint32_t set1 = alloc(EDMA_RESOURCE_TYPE_PARAM, c.handle);
    const uint32_t set2 = alloc(EDMA_RESOURCE_TYPE_PARAM, c.handle);
    ASSERT_EQ(EDMAConfigureChannelRegion(c.base, c.region, EDMA_CHANNEL_TYPE_DMA, ch1, tcc1, set1, 0), 1u);
    EDMADisableEvtIntrRegion(c.base, c.region, ch1);
    ASSERT_EQ(EDMAConfigureChannelRegion(c.base, c.region, EDMA_CHANNEL_TYPE_DMA, ch2, tcc2, set2, 0), 1u);
    EDMADisableEvtIntrRegion(c.base, c.region, ch2);
    const uint32_t ab = EDMA_OPT_SYNCDIM_MASK | EDMA_OPT_TCINTEN_MASK | EDMA_OPT_ITCINTEN_MASK;
    const EDMACCPaRAMEntry p1 = image(0, 4, 1, 64, 0, (tcc1 << EDMA_OPT_TCC_SHIFT) | ab);
    const EDMACCPaRAMEntry p2 = image(64, 4, 1, 64, 0, (tcc2 << EDMA_OPT_TCC_SHIFT) | ab);
    EDMASetPaRAM(c.base, set1, &p1);
    EDMASetPaRAM(c.base, set2, &p2);
    // Replaces set1's code with ch2 and adds the given option bits, so set1's completion starts
    // ch2. tcc1 no longer appears in set1.
    EDMAChainChannel(c.base, set1, ch2, 0xF00000u);
    // Only ch1 is triggered and ch2 runs from the chain. Only ch2's code is waited for, after
    // which all 128 bytes must be in place.
    ASSERT_EQ(EDMAEnableTransferRegion(c.base, c.region, ch1, EDMA_TRIG_MODE_MANUAL), 1u);
    waitCode(c, tcc2);
    EXPECT_EQ(copiedSoFar(), kSize);
    EXPECT_EQ(EDMAFreeChannelRegion(c.base, c.region, EDMA_CHANNEL_TYPE_DMA, ch1, EDMA_TRIG_MODE_MANUAL, tcc1, 0), 1u);
    EXPECT_EQ(EDMAFreeChannelRegion(c.base, c.region, EDMA_CHANNEL_TYPE_DMA, ch2, EDMA_TRIG_MODE_EVENT, tcc2, 0), 1u);
    release(EDMA_RESOURCE_TYPE_DMA, c.handle, ch1);
    release(EDMA_RESOURCE_TYPE_DMA, c.handle, ch2);
    release(EDMA_RESOURCE_TYPE_TCC, c.handle, tcc1);
    release(EDMA_RESOURCE_TYPE_TCC, c.handle, tcc2);
    release(EDMA_RESOURCE_TYPE_PARAM, c.handle, set1);
    release(EDMA_RESOURCE_TYPE_PARAM, c.handle, set2);
    verify();
}
