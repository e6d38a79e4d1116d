// The McSPI driver and its EDMA backend on the simulated controller A with
// its internal loopback.
#include <string.h>

#include <vector>

#include <drivers/edma/edma.h>
#include <drivers/mcspi/mcspi.h>
#include <drivers/soc/soc.h>
#include <drivers/soc/soc_rcm.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>

#include "hw_access.h"
#include "sim/machine.h"
#include "sim/models/mcspi.h"
#include "sim/testing.h"

// The program's generated tables.
MCSPI_Attrs gMcspiAttrs[1];
// Per-instance driver state. The tests read its fields (isOpen, chObj, currTransaction, hwiHandle,
// transferSem, mcspiDmaHandle) directly to check what the driver left behind after each call.
MCSPI_Object gMcspiObjects[1];
// Instance 0 pairs these attributes and this object. With gMcspiConfigNum at 1, index 0 is the
// only instance, and MCSPI_open(1, ...) is refused.
MCSPI_Config gMcspiConfig[1] = {{&gMcspiAttrs[0], &gMcspiObjects[0]}};
uint32_t gMcspiConfigNum = 1;
McspiDma_EdmaArgs gMcspiEdmaArgs;
// DMA configuration index 0 binds the EDMA function table to gMcspiEdmaArgs, whose drvHandle
// startEdma fills in. loopbackParams(0) selects this entry; -1, or an index at or past
// gMcspiDmaConfigNum, selects none.
MCSPI_DmaConfig gMcspiDmaConfig[1] = {{&gMcspiDmaEdmaFxns, &gMcspiEdmaArgs}};
uint32_t gMcspiDmaConfigNum = 1;

// One EDMA instance. startEdma fills gEdmaAttrs[0] before EDMA_init and EDMA_open read it.
EDMA_Attrs gEdmaAttrs[1];
EDMA_Object gEdmaObjects[1];
EDMA_Config gEdmaConfig[1] = {{&gEdmaAttrs[0], &gEdmaObjects[0]}};
uint32_t gEdmaConfigNum = 1;

namespace {

// Register base of the controller under test. start() writes it into gMcspiAttrs, so the driver,
// rd() and SpiAccesses all address the same block.
constexpr uint32_t kBase = 0x53F7F400u;

// The simulated machine's bus. Tests install access logs on it and raise DMA request events on it
// by hand.
sim::Bus &bus() { return sim::Machine::instance().bus(); }
// Reads a register straight through the raw accessor, bypassing the driver, to see what the driver
// actually programmed.
uint32_t rd(uint32_t offset) { return HW_RD_REG32_RAW(kBase + offset); }

// Accesses to the SPI block while it exists.
class SpiAccesses {
public:
    // The bus keeps a pointer to log_ from here until the destructor clears it. Copying is deleted
    // because a copy would point nowhere new, and its destructor would detach this object's log.
    SpiAccesses() { bus().set_access_log(&log_); }
    ~SpiAccesses() { bus().set_access_log(nullptr); }
    SpiAccesses(const SpiAccesses &) = delete;
    SpiAccesses &operator=(const SpiAccesses &) = delete;
    // Only CPU writes to exactly kBase + offset count, kept in the order made. DMA writes and
    // writes to other registers are left out. The tests use this to read back each XFERLEVEL value
    // the driver wrote.
    std::vector<uint32_t> writesTo(uint32_t offset) const
    {
        std::vector<uint32_t> values;
        for (const sim::Access &a : log_) {
            if (a.is_write && a.initiator == sim::Initiator::kCpu && a.addr == kBase + offset) {
                values.push_back(a.value);
            }
        }
        return values;
    }
    // Counts every access, read or write, from any initiator, that falls in the 0x200 bytes from
    // kBase. The unsigned subtraction makes an address below kBase wrap to a large value: kBase -
    // 4 gives 0xFFFFFFFC, which is not counted.
    size_t count() const
    {
        size_t n = 0;
        for (const sim::Access &a : log_) {
            n += (a.addr - kBase < 0x200u) ? 1u : 0u;
        }
        return n;
    }

private:
    std::vector<sim::Access> log_;
};

// Brings up the EDMA the way the DMA backend needs it. The attributes are zeroed, then the base,
// completion interrupt and aggregator registers are set, and the all-ones masks claim every
// channel, TCC and parameter set. EDMA_open's handle goes into gMcspiEdmaArgs. A failed ASSERT
// here returns from startEdma only, not from the calling test.
void startEdma()
{
    EDMA_Attrs &a = gEdmaAttrs[0];
    a = EDMA_Attrs{};
    a.baseAddr = 0x56000000u;
    a.compIntrNumber = 31u;
    a.intrAggEnableAddr = 0x56060214u;
    a.intrAggEnableMask = 0x1FDu;
    a.intrAggStatusAddr = 0x56060218u;
    a.intrAggClearMask = 0x2u;
    a.initPrms.ownResource.dmaCh[0] = a.initPrms.ownResource.dmaCh[1] = 0xFFFFFFFFu;
    a.initPrms.ownResource.qdmaCh = 0xFFu;
    a.initPrms.ownResource.tcc[0] = a.initPrms.ownResource.tcc[1] = 0xFFFFFFFFu;
    for (uint32_t &w : a.initPrms.ownResource.paramSet) {
        w = 0xFFFFFFFFu;
    }
    a.initPrms.reservedDmaCh[0] = 3u;
    EDMA_init();
    EDMA_Params ep;
    ep.intrEnable = 1u;
    gMcspiEdmaArgs.drvHandle = EDMA_open(0, &ep);
    ASSERT_NE(gMcspiEdmaArgs.drvHandle, nullptr);
}

// Device start-up as the example programs do it, with the instance in operMode.
void start(uint32_t operMode)
{
    // Interrupt and clock services must be initialised before interrupts are enabled. Every test
    // calls start(), so each one begins from freshly initialised driver tables.
    HwiP_init();
    ClockP_init();
    HwiP_enable();
    ASSERT_EQ(SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_MCSPIA, 0), 0);
    ASSERT_EQ(SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_EDMA, 0), 0);
    // The 40 MHz given here is the input clock that the bit-rate divider checks are worked
    // against: ratio = ceil(40 MHz / bitRate).
    ASSERT_EQ(SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_MCSPIA, SOC_RcmPeripheralClockSource_OSC_CLK,
                                          40000000u),
              0);
    // The whole aggregate is reassigned, so nothing from an earlier test survives. Its first,
    // second and fourth fields are the base, the same 40 MHz input clock and the operating mode.
    gMcspiAttrs[0] = MCSPI_Attrs{kBase, 40000000u, 30u, operMode, 7u, 1u, 0u, 0u};
    // EDMA must be open before MCSPI_init and MCSPI_open, because the DMA backend takes its handle
    // from gMcspiEdmaArgs.
    if (operMode == MCSPI_OPER_MODE_DMA) {
        startEdma();
    }
    ASSERT_EQ(MCSPI_init(), SystemP_SUCCESS);
}

// Starts from MCSPI_OpenParams_init defaults and turns internal loopback on, so transmitted words
// come back as received ones. The default dmaIndex of -1 selects no DMA configuration.
MCSPI_OpenParams loopbackParams(int32_t dmaIndex = -1)
{
    MCSPI_OpenParams p;
    MCSPI_OpenParams_init(&p);
    p.loopback = 1u;
    p.mcspiDmaIndex = dmaIndex;
    return p;
}

// Zero-initialised channel 0 at 1 MHz by default. With csPolarity and dpe0 at 1, the divider test
// expects the EPOL and DPE0 bits to be set in CHCONF.
MCSPI_ChConfig channel0(uint32_t trMode = MCSPI_TR_MODE_TX_RX, uint32_t bitRate = 1000000u)
{
    MCSPI_ChConfig c = {};
    c.chNum = 0u;
    c.bitRate = bitRate;
    c.csPolarity = 1u;
    c.trMode = trMode;
    c.dpe0 = 1u;
    return c;
}

// dataSize is in bits and count is in words. The channel stays at MCSPI_Transaction_init's value
// unless a test overrides it.
MCSPI_Transaction transaction(uint32_t dataSize, uint32_t count, void *tx, void *rx)
{
    MCSPI_Transaction t;
    MCSPI_Transaction_init(&t);
    t.dataSize = dataSize;
    t.count = count;
    t.txBuf = tx;
    t.rxBuf = rx;
    return t;
}

// Fills a word buffer with a pattern wider than the word, so masking shows.
void fillPattern(uint8_t *buf, uint32_t bytesPerWord, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++) {
        // Worked values: word 0 is 0xA5C3F000 and word 1 is 0xA6C4F101. memcpy stores the first
        // bytesPerWord bytes of v, which are its low bytes on a little-endian host. Bits above a
        // 4-, 12- or 24-bit word size are then set, so a driver that passes them through fails the
        // masked comparison.
        const uint32_t v = 0xA5C3F000u + (i * 0x01010101u);
        memcpy(buf + i * bytesPerWord, &v, bytesPerWord);
    }
}

// Zero-extends the bytesPerWord bytes of word i. This reverses fillPattern's store.
uint32_t wordAt(const uint8_t *buf, uint32_t bytesPerWord, uint32_t i)
{
    uint32_t v = 0;
    memcpy(&v, buf + i * bytesPerWord, bytesPerWord);
    return v;
}

// Runs one transfer and checks that every received word is its sent word
// masked to the word size.
void expectLoopback(MCSPI_Handle h, uint32_t dataSize, uint32_t count)
{
    // 1 KiB each, held outside the stack. The guard byte at count * bytesPerWord must stay inside,
    // so callers keep count * bytesPerWord below 1024; the largest here is 40 words of 4 bytes.
    static uint8_t tx[4 * 256];
    static uint8_t rx[4 * 256];
    // Bytes per buffer word. Sizes up to 8 bits take 1 byte, up to 16 take 2, and the rest take 4;
    // for example, 12 gives 2 and 24 gives 4.
    const uint32_t bpw = dataSize <= 8 ? 1u : (dataSize <= 16 ? 2u : 4u);
    // 32 is special-cased because shifting 1u by 32 is undefined in C++. For 12, the mask is (1 <<
    // 12) - 1 = 0xFFF.
    const uint32_t mask = dataSize == 32 ? 0xFFFFFFFFu : ((1u << dataSize) - 1u);
    fillPattern(tx, bpw, count);
    // 0xEE marks bytes the driver never wrote. This exposes both missing words and writes past the
    // end.
    memset(rx, 0xEE, sizeof rx);
    MCSPI_Transaction t = transaction(dataSize, count, tx, rx);
    ASSERT_EQ(MCSPI_transfer(h, &t), SystemP_SUCCESS) << "size " << dataSize << " count " << count;
    EXPECT_EQ(t.status, MCSPI_TRANSFER_COMPLETED);
    for (uint32_t i = 0; i < count; i++) {
        // Received word i must equal sent word i cut to the word size. A failing ASSERT returns
        // from expectLoopback at the first bad word.
        ASSERT_EQ(wordAt(rx, bpw, i), wordAt(tx, bpw, i) & mask) << "size " << dataSize << " word " << i;
    }
    EXPECT_EQ(rx[count * bpw], 0xEEu) << "nothing written past the last word";
}

// volatile because tests spin on these values while the driver's completion path updates them. The
// increment is written as x = x + 1 since ++ on a volatile is deprecated in C++20.
volatile uint32_t gCallbacks;
MCSPI_Transaction *volatile gLastDone;
void onDone(MCSPI_Handle, MCSPI_Transaction *t)
{
    gCallbacks = gCallbacks + 1u;
    gLastDone = t;
}

}  // namespace

SIM_TEST(McspiDriver, ClockRatioPicksTheDividerForm)
{
    start(MCSPI_OPER_MODE_POLLED);
    MCSPI_OpenParams p = loopbackParams();
    MCSPI_Handle h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    struct Case {
        uint32_t bitRate;
        uint32_t clkg, extclk, clkd;
    };
    // Expected fields, worked: a power-of-two ratio uses CLKG 0 with CLKD = log2(ratio), as 8
    // gives 3 and 4096 gives 12. Any other ratio uses CLKG 1, with ratio - 1 split into EXTCLK *
    // 16 + CLKD: 40 - 1 = 39 = 2 * 16 + 7, and 4000 - 1 = 3999 = 249 * 16 + 15.
    const Case cases[] = {
        {1000000u, 1u, 2u, 7u},   // ratio 40
        {5000000u, 0u, 0u, 3u},   // ratio 8
        {40000000u, 0u, 0u, 0u},  // ratio 1
        {3000000u, 1u, 0u, 13u},  // ratio ceil(13.3) = 14
        {10000u, 1u, 249u, 15u},  // ratio 4000
        {9766u, 0u, 0u, 12u},     // ratio ceil(4095.8) = 4096, a power of two
    };
    for (const Case &c : cases) {
        MCSPI_ChConfig ch = channel0(MCSPI_TR_MODE_TX_RX, c.bitRate);
        ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
        const uint32_t conf = rd(MCSPI_CHCONF(0));
        EXPECT_EQ((conf >> 29) & 1u, c.clkg) << c.bitRate;
        EXPECT_EQ((rd(MCSPI_CHCTRL(0)) >> 8) & 0xFFu, c.extclk) << c.bitRate;
        EXPECT_EQ((conf >> 2) & 0xFu, c.clkd) << c.bitRate;
        EXPECT_EQ(conf & (MCSPI_CHCONF_EPOL | MCSPI_CHCONF_DPE0), MCSPI_CHCONF_EPOL | MCSPI_CHCONF_DPE0);
    }
    // Only the single-channel bit is set in MODULCTRL, which matches the controller mode used
    // here.
    EXPECT_EQ(rd(MCSPI_MODULCTRL), MCSPI_MODULCTRL_SINGLE);
    EXPECT_EQ(HW_RD_REG32_RAW(MCSPI_APPSS_SPIA_CFG) & MCSPI_APPSS_SPI_CFG_LOOPBACK, MCSPI_APPSS_SPI_CFG_LOOPBACK);
    // No rate, or one slower than the dividers reach (ratio 4097, 5000):
    // refused, and the channel keeps its set-up.
    const uint32_t confBefore = rd(MCSPI_CHCONF(0));
    const uint32_t ctrlBefore = rd(MCSPI_CHCTRL(0));
    // 40 MHz / 9764 = 4096.7, so its ratio rounds up to 4097; 8000 gives 5000; 0 gives no ratio.
    // All are refused. The registers and the stored bit rate keep the last accepted case, 9766.
    for (uint32_t slow : {0u, 9764u, 8000u}) {
        MCSPI_ChConfig ch = channel0(MCSPI_TR_MODE_TX_RX, slow);
        EXPECT_EQ(MCSPI_chConfig(h, &ch), SystemP_FAILED) << slow;
        EXPECT_EQ(rd(MCSPI_CHCONF(0)), confBefore) << slow;
        EXPECT_EQ(rd(MCSPI_CHCTRL(0)), ctrlBefore) << slow;
        EXPECT_EQ(gMcspiObjects[0].chObj[0].chCfg.bitRate, 9766u) << slow;
    }
    MCSPI_ChConfig bad = channel0();
    // A channel number past the last channel is refused, and so is a null handle.
    bad.chNum = 4u;
    EXPECT_EQ(MCSPI_chConfig(h, &bad), SystemP_FAILED);
    EXPECT_EQ(MCSPI_chConfig(nullptr, &bad), SystemP_FAILED);
    MCSPI_close(h);
}

SIM_TEST(McspiDriver, PolledLoopbackMovesEveryWordSizeAndCount)
{
    start(MCSPI_OPER_MODE_POLLED);
    MCSPI_OpenParams p = loopbackParams();
    MCSPI_Handle h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    MCSPI_ChConfig ch = channel0(MCSPI_TR_MODE_TX_RX, 10000000u);
    ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    const struct {
        uint32_t dataSize, count;
    } cases[] = {{8, 128}, {8, 70}, {8, 5}, {8, 1}, {12, 100}, {16, 33}, {4, 9}, {24, 17}, {32, 40}};
    for (const auto &c : cases) {
        expectLoopback(h, c.dataSize, c.count);
    }
    MCSPI_close(h);
}

SIM_TEST(McspiDriver, BulkThenLastChunkAndSmallTransferLevels)
{
    start(MCSPI_OPER_MODE_POLLED);
    MCSPI_OpenParams p = loopbackParams();
    MCSPI_Handle h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    MCSPI_ChConfig ch = channel0(MCSPI_TR_MODE_TX_RX, 10000000u);
    ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    {
        // 70 words at depth 32: a bulk of 64, then a last chunk of 6.
        SpiAccesses log;
        expectLoopback(h, 8, 70);
        const std::vector<uint32_t> levels = log.writesTo(MCSPI_XFERLEVEL);
        ASSERT_EQ(levels.size(), 2u);
        // Layout read from these values: the word count sits from bit 16, and the two trigger
        // levels sit in the low bytes, each stored minus one. 64 words move as a bulk triggered
        // every 32 bytes (31), then 6 words at level 6 (5).
        EXPECT_EQ(levels[0], (64u << 16) | (31u << 8) | 31u);
        EXPECT_EQ(levels[1], (6u << 16) | (5u << 8) | 5u);
    }
    {
        // 5 words: word count 5, trigger levels 5 << shift (16-bit words: 10 bytes).
        SpiAccesses log;
        expectLoopback(h, 16, 5);
        const std::vector<uint32_t> levels = log.writesTo(MCSPI_XFERLEVEL);
        ASSERT_EQ(levels.size(), 1u);
        // With 16-bit words, 5 words fill 10 bytes, so both levels are stored as 9 while the word
        // count stays 5.
        EXPECT_EQ(levels[0], (5u << 16) | (9u << 8) | 9u);
    }
    MCSPI_close(h);
}

SIM_TEST(McspiDriver, WordTimeFollowsTheBitRate)
{
    start(MCSPI_OPER_MODE_POLLED);
    MCSPI_OpenParams p = loopbackParams();
    MCSPI_Handle h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    MCSPI_ChConfig ch = channel0();
    ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    const uint64_t t0 = ClockP_getTimeUsec();
    expectLoopback(h, 8, 128);
    // This relies on channel0's default of 1 MHz: 128 words * 8 bits / 1 MHz = 1024 us is the
    // floor. The 1300 us ceiling leaves 276 us for driver and CPU overhead.
    const uint64_t elapsed = ClockP_getTimeUsec() - t0;
    // 128 words of 8 bits at 1 MHz: 1024 us of shifting, plus the CPU's share.
    EXPECT_GE(elapsed, 1024u);
    EXPECT_LT(elapsed, 1300u);
    MCSPI_close(h);
}

SIM_TEST(McspiDriver, InvalidTransactionsAreRefusedWithoutBusActivity)
{
    start(MCSPI_OPER_MODE_POLLED);
    MCSPI_OpenParams p = loopbackParams();
    MCSPI_Handle h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    MCSPI_ChConfig ch = channel0();
    ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    uint8_t buf[8] = {};
    struct Case {
        uint32_t channel, dataSize, count;
    };
    // Each case is invalid: a zero count; channel 4, which does not exist; sizes 3 and 33, outside
    // 4 to 32 bits; and channel 1, which was never configured. Each must be refused before any
    // access to the SPI block, reads included.
    const Case cases[] = {{0, 8, 0}, {4, 8, 4}, {0, 3, 4}, {0, 33, 4}, {1, 8, 4}};
    for (const Case &c : cases) {
        SpiAccesses log;
        MCSPI_Transaction t = transaction(c.dataSize, c.count, buf, buf);
        t.channel = c.channel;
        EXPECT_EQ(MCSPI_transfer(h, &t), SystemP_FAILED);
        EXPECT_EQ(t.status, MCSPI_TRANSFER_INVALID) << c.channel << " " << c.dataSize << " " << c.count;
        EXPECT_EQ(log.count(), 0u);
    }
    EXPECT_EQ(MCSPI_transfer(h, nullptr), SystemP_FAILED);
    expectLoopback(h, 8, 8);  // still usable
    MCSPI_close(h);
}

SIM_TEST(McspiDriver, SecondOpenIsRefusedAndTheFirstKeepsWorking)
{
    start(MCSPI_OPER_MODE_POLLED);
    MCSPI_OpenParams p = loopbackParams();
    MCSPI_Handle h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    MCSPI_ChConfig ch = channel0();
    ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    // Index 0 is already open. Index 1 is at gMcspiConfigNum, so it names no instance.
    EXPECT_EQ(MCSPI_open(0, &p), nullptr);
    EXPECT_EQ(MCSPI_open(1, &p), nullptr);
    expectLoopback(h, 8, 16);
    MCSPI_close(h);
    EXPECT_EQ(gMcspiObjects[0].isOpen, 0u);

    // Callback mode without a callback is refused and leaves the instance closed.
    MCSPI_OpenParams cb = loopbackParams();
    // The callback pointer is left at its init value. The refusal must undo the partial open: the
    // instance stays closed and no transfer semaphore is kept.
    cb.transferMode = MCSPI_TRANSFER_MODE_CALLBACK;
    EXPECT_EQ(MCSPI_open(0, &cb), nullptr);
    EXPECT_EQ(gMcspiObjects[0].isOpen, 0u);
    EXPECT_EQ(gMcspiObjects[0].transferSem, nullptr);
    // After deinit, the driver's lock is gone.
    MCSPI_deinit();
    EXPECT_EQ(gMcspiDrvObj.lock, nullptr);
}

SIM_TEST(McspiInterrupt, BlockingTransfersReturnTheirCount)
{
    start(MCSPI_OPER_MODE_INTERRUPT);
    MCSPI_OpenParams p = loopbackParams();
    MCSPI_Handle h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    MCSPI_ChConfig ch = channel0(MCSPI_TR_MODE_TX_RX, 10000000u);
    ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    const struct {
        uint32_t dataSize, count;
    } cases[] = {{8, 128}, {8, 70}, {8, 5}, {12, 40}, {32, 19}};
    for (const auto &c : cases) {
        expectLoopback(h, c.dataSize, c.count);
    }
    static uint8_t tx[128], rx[128];
    MCSPI_Transaction t = transaction(8, 128, tx, rx);
    ASSERT_EQ(MCSPI_transfer(h, &t), SystemP_SUCCESS);
    // A blocking transfer returns with its count equal to the request and no current transaction
    // left behind. Closing also removes the interrupt handle.
    EXPECT_EQ(t.count, 128u);
    EXPECT_EQ(gMcspiObjects[0].currTransaction, nullptr);
    MCSPI_close(h);
    EXPECT_EQ(gMcspiObjects[0].hwiHandle, nullptr);
}

SIM_TEST(McspiInterrupt, CallbackModeRefusesASecondTransferWhileOneIsInFlight)
{
    start(MCSPI_OPER_MODE_INTERRUPT);
    MCSPI_OpenParams p = loopbackParams();
    p.transferMode = MCSPI_TRANSFER_MODE_CALLBACK;
    p.transferCallbackFxn = &onDone;
    MCSPI_Handle h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    MCSPI_ChConfig ch = channel0();
    ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    static uint8_t tx[64], rx[64], other[4];
    for (uint32_t i = 0; i < 64; i++) {
        tx[i] = static_cast<uint8_t>(3u * i + 1u);
    }
    gCallbacks = 0;
    MCSPI_Transaction first = transaction(8, 64, tx, rx);
    // In callback mode, the call returns at once with status STARTED. A second transfer while this
    // one is in flight is cancelled rather than queued.
    ASSERT_EQ(MCSPI_transfer(h, &first), SystemP_SUCCESS);
    EXPECT_EQ(first.status, MCSPI_TRANSFER_STARTED);
    MCSPI_Transaction second = transaction(8, 4, other, other);
    EXPECT_EQ(MCSPI_transfer(h, &second), SystemP_FAILED);
    EXPECT_EQ(second.status, MCSPI_TRANSFER_CANCELLED);
    // This spins until onDone runs. The count is then checked for exactly one callback, which
    // belongs to the first transaction.
    while (gCallbacks == 0u) {
    }
    EXPECT_EQ(gCallbacks, 1u);
    EXPECT_EQ(gLastDone, &first);
    EXPECT_EQ(first.status, MCSPI_TRANSFER_COMPLETED);
    EXPECT_EQ(first.count, 64u);
    EXPECT_EQ(memcmp(tx, rx, sizeof tx), 0);
    MCSPI_close(h);
}

SIM_TEST(McspiInterrupt, CloseDropsTheTransferInFlightAndAReopenedInstanceTransfers)
{
    start(MCSPI_OPER_MODE_INTERRUPT);
    MCSPI_OpenParams p = loopbackParams();
    p.transferMode = MCSPI_TRANSFER_MODE_CALLBACK;
    p.transferCallbackFxn = &onDone;
    MCSPI_Handle h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    MCSPI_ChConfig ch = channel0();
    ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    static uint8_t tx[64], rx[64];
    gCallbacks = 0;
    MCSPI_Transaction dropped = transaction(8, 64, tx, rx);
    ASSERT_EQ(MCSPI_transfer(h, &dropped), SystemP_SUCCESS);
    // The callback-mode transfer is still in flight when close runs. No callback may ever arrive
    // for it, and the reopened instance is configured again before use.
    MCSPI_close(h);
    EXPECT_EQ(gCallbacks, 0u);
    h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    static uint8_t tx2[8] = {9, 8, 7, 6, 5, 4, 3, 2}, rx2[8];
    MCSPI_Transaction next = transaction(8, 8, tx2, rx2);
    ASSERT_EQ(MCSPI_transfer(h, &next), SystemP_SUCCESS) << "status " << next.status;
    while (gCallbacks == 0u) {
    }
    // The only callback seen is for the transfer after the reopen. So close neither completed the
    // dropped one late nor left a stale completion behind.
    EXPECT_EQ(gLastDone, &next);
    EXPECT_EQ(next.status, MCSPI_TRANSFER_COMPLETED);
    EXPECT_EQ(memcmp(tx2, rx2, sizeof tx2), 0);
    MCSPI_close(h);
}

SIM_TEST(McspiInterrupt, PeripheralReceiveWithNoControllerTimesOut)
{
    start(MCSPI_OPER_MODE_INTERRUPT);
    MCSPI_OpenParams p = loopbackParams();
    p.msMode = MCSPI_MS_MODE_PERIPHERAL;
    // A time-out of 5 ticks, so a transfer that no controller ever clocks ends instead of waiting
    // forever.
    p.transferTimeout = 5u;
    MCSPI_Handle h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    MCSPI_ChConfig ch1 = channel0();
    ch1.chNum = 1u;
    // In peripheral mode only channel 0 is accepted.
    EXPECT_EQ(MCSPI_chConfig(h, &ch1), SystemP_FAILED);
    MCSPI_ChConfig ch = channel0(MCSPI_TR_MODE_RX_ONLY);
    ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    uint8_t buf[4] = {};
    MCSPI_Transaction t = transaction(8, 4, nullptr, buf);
    // No controller drives the bus, so this receive-only transfer (null transmit buffer) times
    // out. Afterwards the channel must be disabled, SPI interrupts masked and the current
    // transaction cleared.
    EXPECT_EQ(MCSPI_transfer(h, &t), SystemP_FAILED);
    EXPECT_EQ(t.status, MCSPI_TRANSFER_TIMEOUT);
    EXPECT_EQ(gMcspiObjects[0].currTransaction, nullptr);
    EXPECT_EQ(rd(MCSPI_CHCTRL(0)) & MCSPI_CHCTRL_EN, 0u);
    EXPECT_EQ(rd(MCSPI_IRQENABLE), 0u);
    MCSPI_close(h);
}

namespace {

// Opens instance 0 in DMA mode with DMA configuration 0, receive on EDMA channel 0 and transmit on
// channel 1. It uses EXPECT rather than ASSERT because gtest's fatal assertions need a void
// function; callers ASSERT on the returned handle. The default time-out waits forever.
MCSPI_Handle openDma(MCSPI_ChConfig ch, uint32_t transferMode = MCSPI_TRANSFER_MODE_BLOCKING,
                     uint32_t timeout = SystemP_WAIT_FOREVER_TICKS)
{
    start(MCSPI_OPER_MODE_DMA);
    MCSPI_OpenParams p = loopbackParams(0);
    p.transferMode = transferMode;
    p.transferTimeout = timeout;
    p.transferCallbackFxn = &onDone;
    MCSPI_Handle h = MCSPI_open(0, &p);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    MCSPI_DmaChConfig dma;
    MCSPI_DmaChConfig_init(&dma);
    dma.edmaRxChId = 0u;
    dma.edmaTxChId = 1u;
    EXPECT_EQ(MCSPI_dmaChConfig(h, &ch, &dma), SystemP_SUCCESS);
    return h;
}

}  // namespace

SIM_TEST(McspiDma, LoopbackCompletesOnceOnTheReceiveSide)
{
    MCSPI_ChConfig ch = channel0();
    MCSPI_Handle h = openDma(ch, MCSPI_TRANSFER_MODE_CALLBACK);
    ASSERT_NE(h, nullptr);
    // The configuration has the requested channels and has been given completion codes for both
    // directions.
    const MCSPI_DmaChConfig &dc = gMcspiObjects[0].chObj[0].dmaChCfg;
    EXPECT_EQ(dc.edmaRxChId, 0u);
    EXPECT_EQ(dc.edmaTxChId, 1u);
    EXPECT_NE(dc.edmaTccRx, MCSPI_DMA_NONE);
    EXPECT_NE(dc.edmaTccTx, MCSPI_DMA_NONE);
    // rx has one spare byte past the 128 so a write beyond the transfer shows as a changed 0xEE
    // guard.
    static uint8_t tx[128], rx[129];
    for (uint32_t i = 0; i < 128; i++) {
        tx[i] = static_cast<uint8_t>(i + 1u);
    }
    memset(rx, 0xEE, sizeof rx);
    gCallbacks = 0;
    gLastDone = nullptr;
    MCSPI_Transaction t = transaction(8, 128, tx, rx);
    const uint64_t t0 = ClockP_getTimeUsec();
    ASSERT_EQ(MCSPI_transfer(h, &t), SystemP_SUCCESS);
    while (gCallbacks == 0u) {
    }
    // At 1 MHz, 128 words of 8 bits take at least 1024 us, so the DMA moves at the SPI word pace.
    // The 100 us sleep gives a second completion, for example from the transmit side, time to show
    // in the callback count.
    EXPECT_GE(ClockP_getTimeUsec() - t0, 1024u);  // paced by the SPI words
    ClockP_usleep(100);
    EXPECT_EQ(gCallbacks, 1u);
    EXPECT_EQ(gLastDone, &t);
    EXPECT_EQ(t.status, MCSPI_TRANSFER_COMPLETED);
    EXPECT_EQ(t.count, 128u);
    EXPECT_EQ(memcmp(tx, rx, 128), 0);
    EXPECT_EQ(rx[128], 0xEEu);
    // After completion, the channel's DMA read, DMA write and forced chip-select bits are all
    // cleared.
    EXPECT_EQ(rd(MCSPI_CHCONF(0)) & (MCSPI_CHCONF_DMAR | MCSPI_CHCONF_DMAW | MCSPI_CHCONF_FORCE), 0u);
    EXPECT_EQ(MCSPI_dmaClose(h, &ch), SystemP_SUCCESS);
    EXPECT_EQ(gMcspiObjects[0].chObj[0].dmaChCfg.isOpen, 0u);
    MCSPI_close(h);
}

SIM_TEST(McspiDma, BlockingTransfersOfEveryWordSize)
{
    MCSPI_ChConfig ch = channel0(MCSPI_TR_MODE_TX_RX, 10000000u);
    MCSPI_Handle h = openDma(ch);
    ASSERT_NE(h, nullptr);
    const struct {
        uint32_t dataSize, count;
    } cases[] = {{8, 128}, {8, 1}, {12, 50}, {32, 20}};
    for (const auto &c : cases) {
        expectLoopback(h, c.dataSize, c.count);
    }
    EXPECT_EQ(MCSPI_dmaClose(h, &ch), SystemP_SUCCESS);
    MCSPI_close(h);
}

SIM_TEST(McspiDma, MissingBuffersSendTheDefaultWordAndDropTheReceived)
{
    MCSPI_ChConfig ch = channel0(MCSPI_TR_MODE_TX_RX, 10000000u);
    // 0x5A3 fits a 12-bit word. With no transmit buffer, the channel sends this word each time,
    // and loopback returns it into rx.
    ch.defaultTxData = 0x5A3u;
    MCSPI_Handle h = openDma(ch);
    ASSERT_NE(h, nullptr);
    static uint16_t rx[9];
    for (uint16_t &w : rx) {
        w = 0xEEEEu;
    }
    MCSPI_Transaction t = transaction(12, 8, nullptr, rx);
    ASSERT_EQ(MCSPI_transfer(h, &t), SystemP_SUCCESS);
    EXPECT_EQ(t.status, MCSPI_TRANSFER_COMPLETED);
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(rx[i], 0x5A3u) << "word " << i;
    }
    EXPECT_EQ(rx[8], 0xEEEEu);
    static uint16_t tx[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // With no receive buffer, received words are dropped. The full loopback run that follows shows
    // the channel was left usable.
    t = transaction(12, 8, tx, nullptr);
    ASSERT_EQ(MCSPI_transfer(h, &t), SystemP_SUCCESS);
    EXPECT_EQ(t.status, MCSPI_TRANSFER_COMPLETED);
    expectLoopback(h, 12, 8);
    EXPECT_EQ(MCSPI_dmaClose(h, &ch), SystemP_SUCCESS);
    MCSPI_close(h);
}

SIM_TEST(McspiDma, RequestsLatchedWhileTheChannelsWereOffMoveNothing)
{
    MCSPI_ChConfig ch = channel0(MCSPI_TR_MODE_TX_RX, 10000000u);
    MCSPI_Handle h = openDma(ch);
    ASSERT_NE(h, nullptr);
    const MCSPI_DmaChConfig &dc = gMcspiObjects[0].chObj[0].dmaChCfg;
    sim::Bus &bus = sim::Machine::instance().bus();
    // Raises both requests before any transfer is armed. The exact words and the intact guard in
    // the loopback run that follows show the latched requests moved nothing.
    bus.dma_event(0, dc.edmaRxChId);
    bus.dma_event(0, dc.edmaTxChId);
    expectLoopback(h, 8, 16);
    EXPECT_EQ(MCSPI_dmaClose(h, &ch), SystemP_SUCCESS);
    MCSPI_close(h);
}

SIM_TEST(McspiDma, TransmitOnlyCompletesOnTheTransmitSide)
{
    MCSPI_ChConfig ch = channel0(MCSPI_TR_MODE_TX_ONLY, 10000000u);
    MCSPI_Handle h = openDma(ch, MCSPI_TRANSFER_MODE_CALLBACK);
    ASSERT_NE(h, nullptr);
    const MCSPI_DmaChConfig &dc = gMcspiObjects[0].chObj[0].dmaChCfg;
    // A transmit-only channel takes no receive channel, so completion has to come from the
    // transmit side.
    EXPECT_EQ(dc.edmaRxChId, MCSPI_DMA_NONE);
    EXPECT_EQ(dc.edmaTxChId, 1u);
    static uint8_t tx[32];
    gCallbacks = 0;
    MCSPI_Transaction t = transaction(8, 32, tx, nullptr);
    ASSERT_EQ(MCSPI_transfer(h, &t), SystemP_SUCCESS);
    while (gCallbacks == 0u) {
    }
    EXPECT_EQ(t.status, MCSPI_TRANSFER_COMPLETED);
    EXPECT_EQ(MCSPI_dmaClose(h, &ch), SystemP_SUCCESS);
    MCSPI_close(h);
}

SIM_TEST(McspiDma, ReceiveOnlyTakesNoTransmitResources)
{
    MCSPI_ChConfig ch = channel0(MCSPI_TR_MODE_RX_ONLY, 10000000u);
    MCSPI_Handle h = openDma(ch);
    ASSERT_NE(h, nullptr);
    const MCSPI_DmaChConfig &dc = gMcspiObjects[0].chObj[0].dmaChCfg;
    EXPECT_EQ(dc.edmaRxChId, 0u);
    // A receive-only channel takes no transmit channel, completion code or parameter set. With
    // nothing transmitted on the loopback line, zeros arrive.
    EXPECT_EQ(dc.edmaTxChId, MCSPI_DMA_NONE);
    EXPECT_EQ(dc.edmaTccTx, MCSPI_DMA_NONE);
    EXPECT_EQ(dc.edmaTxParam, MCSPI_DMA_NONE);
    static uint8_t rx[16];
    memset(rx, 0xEE, sizeof rx);
    MCSPI_Transaction t = transaction(8, 16, nullptr, rx);
    ASSERT_EQ(MCSPI_transfer(h, &t), SystemP_SUCCESS);
    EXPECT_EQ(t.status, MCSPI_TRANSFER_COMPLETED);
    EXPECT_EQ(rx[0], 0u);  // nothing on the line: zeros received
    EXPECT_EQ(MCSPI_dmaClose(h, &ch), SystemP_SUCCESS);
    MCSPI_close(h);
}

SIM_TEST(McspiDma, WithoutABackendTheInstanceOpensButDmaCallsFail)
{
    start(MCSPI_OPER_MODE_DMA);
    // -1 selects no DMA configuration, and 1 is at gMcspiDmaConfigNum, so neither finds a backend.
    // Open still succeeds, but every DMA call and every transfer fails without leaving a current
    // transaction.
    for (int32_t index : {-1, 1}) {
        MCSPI_OpenParams p = loopbackParams(index);
        MCSPI_Handle h = MCSPI_open(0, &p);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(gMcspiObjects[0].mcspiDmaHandle, nullptr);
        MCSPI_ChConfig ch = channel0();
        ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
        MCSPI_DmaChConfig dma;
        MCSPI_DmaChConfig_init(&dma);
        EXPECT_EQ(MCSPI_dmaChConfig(h, &ch, &dma), SystemP_FAILED);
        uint8_t buf[4] = {};
        MCSPI_Transaction t = transaction(8, 4, buf, buf);
        EXPECT_EQ(MCSPI_transfer(h, &t), SystemP_FAILED);
        EXPECT_EQ(gMcspiObjects[0].currTransaction, nullptr);
        EXPECT_EQ(MCSPI_dmaClose(h, &ch), SystemP_FAILED);
        MCSPI_close(h);
    }
    // With no DMA configurations, dmaOpen(0) fails. The global is restored because later tests
    // share it.
    gMcspiDmaConfigNum = 0;
    EXPECT_EQ(MCSPI_dmaOpen(0), nullptr);
    gMcspiDmaConfigNum = 1;
}

SIM_TEST(McspiDma, ChannelsWithoutTheirDmaResourcesRefuseTransfers)
{
    start(MCSPI_OPER_MODE_DMA);
    MCSPI_OpenParams p = loopbackParams(0);
    MCSPI_Handle h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    MCSPI_ChConfig ch = channel0();
    ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    uint8_t tx[4] = {1, 2, 3, 4};
    uint8_t rx[4] = {};
    // First with no DMA set-up at all, then with a set-up whose transmit
    // channel could not be had (64 is no channel).
    for (bool setUp : {false, true}) {
        if (setUp) {
            MCSPI_DmaChConfig dma;
            MCSPI_DmaChConfig_init(&dma);
            dma.edmaRxChId = 0u;
            // Channel 64 cannot be had, so the set-up fails. The transfer must then fail too,
            // without a single write into the EDMA range checked below.
            dma.edmaTxChId = 64u;
            EXPECT_NE(MCSPI_dmaChConfig(h, &ch, &dma), SystemP_SUCCESS);
        }
        std::vector<sim::Access> log;
        bus().set_access_log(&log);
        MCSPI_Transaction t = transaction(8, 4, tx, rx);
        EXPECT_EQ(MCSPI_transfer(h, &t), SystemP_FAILED) << "set-up " << setUp;
        bus().set_access_log(nullptr);
        EXPECT_EQ(gMcspiObjects[0].currTransaction, nullptr);
        for (const sim::Access &a : log) {
            // The range starts at startEdma's EDMA base and ends below its aggregator registers.
            EXPECT_FALSE(a.is_write && a.addr >= 0x56000000u && a.addr < 0x56060000u)
                << "EDMA written at " << std::hex << a.addr;
        }
    }
    MCSPI_close(h);
}

// --- a completion racing the time-out ---

namespace {

// Waits for the next tick, then spends `cycles` basic blocks: a transfer
// started after it ends that many cycles later against the tick.
void startAfterTick(uint32_t cycles)
{
    // Waits for a tick edge, then burns a chosen number of loop passes. The empty volatile asm
    // keeps the compiler from removing the loop, so each value of cycles moves the transfer start
    // by a fixed step against the tick.
    const uint32_t tick = ClockP_getTicks();
    while (ClockP_getTicks() == tick) {
    }
    for (uint32_t i = 0; i < cycles; i++) {
        __asm__ volatile("");
    }
}

// One transfer of `count` words with a one-tick time-out, started `cycles`
// after a tick, then a short transfer: if that one reports success, its
// words must have arrived (a stale completion would let it return early).
int32_t transferThenCheckTheNext(MCSPI_Handle h, uint32_t count, uint32_t cycles)
{
    // 2048 bytes covers the search's upper bound of 2000 one-byte words.
    static uint8_t tx[2048], rx[2048];
    startAfterTick(cycles);
    MCSPI_Transaction t = transaction(8, count, tx, rx);
    const int32_t result = MCSPI_transfer(h, &t);
    // The returned result and the status must agree: success means COMPLETED, and failure means
    // TIMEOUT.
    EXPECT_EQ(t.status, result == SystemP_SUCCESS ? MCSPI_TRANSFER_COMPLETED : MCSPI_TRANSFER_TIMEOUT);
    // The last byte carries cycles, so consecutive probes send different data. Stale received
    // words from an earlier probe cannot pass the comparison.
    uint8_t nextTx[4] = {0x11, 0x22, 0x33, static_cast<uint8_t>(cycles)};
    uint8_t nextRx[4] = {};
    MCSPI_Transaction next = transaction(8, 4, nextTx, nextRx);
    // The follow-up transfer may itself fail. Only a success is checked, because a success with
    // wrong data is the symptom of a stale wake-up.
    if (MCSPI_transfer(h, &next) == SystemP_SUCCESS) {
        EXPECT_EQ(memcmp(nextTx, nextRx, sizeof nextTx), 0) << "count " << count << " started " << cycles
                                                            << " cycles after the tick";
    }
    return result;
}

// Finds the word count whose completion meets the time-out, then sweeps the
// start over two word times around it, one cycle at a time.
void sweepCompletionAcrossTheTimeOut(MCSPI_Handle h)
{
    // Binary search with this invariant: completes is a count taken to finish within one tick, and
    // timesOut a count taken to time out. It stops when the two are adjacent; for example, the
    // first probe is 1000 words.
    uint32_t completes = 1u;
    uint32_t timesOut = 2000u;
    while (timesOut - completes > 1u) {
        const uint32_t mid = (completes + timesOut) / 2u;
        (transferThenCheckTheNext(h, mid, 0u) == SystemP_SUCCESS ? completes : timesOut) = mid;
    }
    uint32_t completed = 0u;
    uint32_t timedOut = 0u;
    // Sweeps 256 start offsets at the boundary count, stopping once any expectation has failed.
    // Both outcomes must occur, showing the sweep really crossed the time-out.
    for (uint32_t cycles = 0u; cycles < 256u && !::testing::Test::HasFailure(); cycles++) {
        (transferThenCheckTheNext(h, completes, cycles) == SystemP_SUCCESS ? completed : timedOut)++;
    }
    EXPECT_GT(completed, 0u);
    EXPECT_GT(timedOut, 0u);
}

}  // namespace

SIM_TEST(McspiInterrupt, CompletionRacingTheTimeOutLeavesNoStaleWakeUp)
{
    start(MCSPI_OPER_MODE_INTERRUPT);
    MCSPI_OpenParams p = loopbackParams();
    // A one-tick time-out puts completion and time-out within reach of each other for the sweep.
    p.transferTimeout = 1u;
    MCSPI_Handle h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    MCSPI_ChConfig ch = channel0(MCSPI_TR_MODE_TX_RX, 10000000u);
    ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    sweepCompletionAcrossTheTimeOut(h);
    MCSPI_close(h);
}

SIM_TEST(McspiDma, CompletionRacingTheTimeOutLeavesNoStaleWakeUp)
{
    MCSPI_ChConfig ch = channel0(MCSPI_TR_MODE_TX_RX, 10000000u);
    MCSPI_Handle h = openDma(ch, MCSPI_TRANSFER_MODE_BLOCKING, 1u);
    ASSERT_NE(h, nullptr);
    sweepCompletionAcrossTheTimeOut(h);
    EXPECT_EQ(MCSPI_dmaClose(h, &ch), SystemP_SUCCESS);
    MCSPI_close(h);
}

namespace {

// Raises the SPI channel's two DMA requests by hand and counts the bus
// accesses the EDMA makes for them: none when nothing is armed.
size_t dmaAccessesOnStrayRequests()
{
    // Raises the receive and transmit requests on EDMA channels 0 and 1, the ones openDma uses. It
    // waits 50 us, then counts only accesses made by the DMA initiator.
    std::vector<sim::Access> log;
    bus().set_access_log(&log);
    bus().dma_event(0, 0);  // receive request of channel 0
    bus().dma_event(0, 1);  // transmit request
    ClockP_usleep(50);
    bus().set_access_log(nullptr);
    size_t n = 0;
    for (const sim::Access &a : log) {
        n += (a.initiator == sim::Initiator::kDma) ? 1u : 0u;
    }
    return n;
}

}  // namespace

SIM_TEST(McspiDma, TimedOutTransferLeavesNothingArmed)
{
    MCSPI_ChConfig ch = channel0(MCSPI_TR_MODE_TX_RX, 1000000u);
    MCSPI_Handle h = openDma(ch, MCSPI_TRANSFER_MODE_BLOCKING, 1u);
    ASSERT_NE(h, nullptr);
    static uint8_t tx[1000], rx[1000];
    memset(rx, 0xEE, sizeof rx);
    // 1000 words * 8 bits at 1 MHz = 8 ms, far beyond the one-tick time-out, so this transfer must
    // time out.
    MCSPI_Transaction t = transaction(8, sizeof tx, tx, rx);  // 8 ms of words
    EXPECT_EQ(MCSPI_transfer(h, &t), SystemP_FAILED);
    EXPECT_EQ(t.status, MCSPI_TRANSFER_TIMEOUT);
    // After the time-out, DMA requests must be off and the channel disabled. Stray requests must
    // make no DMA accesses, and the caller's buffer must stay exactly as it was at the snapshot.
    EXPECT_EQ(rd(MCSPI_CHCONF(0)) & (MCSPI_CHCONF_DMAR | MCSPI_CHCONF_DMAW), 0u);
    EXPECT_EQ(rd(MCSPI_CHCTRL(0)) & MCSPI_CHCTRL_EN, 0u);
    static uint8_t snapshot[1000];
    memcpy(snapshot, rx, sizeof rx);
    EXPECT_EQ(dmaAccessesOnStrayRequests(), 0u);
    EXPECT_EQ(memcmp(snapshot, rx, sizeof rx), 0) << "the caller's buffer is written after the time-out";
    expectLoopback(h, 8, 16);  // the next transfer re-arms and works
    EXPECT_EQ(MCSPI_dmaClose(h, &ch), SystemP_SUCCESS);
    MCSPI_close(h);
}

SIM_TEST(McspiDma, CloseWithATransferInFlightLeavesNothingArmed)
{
    MCSPI_ChConfig ch = channel0(MCSPI_TR_MODE_TX_RX, 1000000u);
    MCSPI_Handle h = openDma(ch, MCSPI_TRANSFER_MODE_CALLBACK);
    ASSERT_NE(h, nullptr);
    static uint8_t tx[1000], rx[1000];
    gCallbacks = 0;
    MCSPI_Transaction t = transaction(8, sizeof tx, tx, rx);
    ASSERT_EQ(MCSPI_transfer(h, &t), SystemP_SUCCESS);
    // 100 us at 1 MHz is about 12 of the 1000 words, so the transfer is well under way when both
    // closes run. Afterwards nothing may stay armed and no callback may arrive.
    ClockP_usleep(100);
    EXPECT_EQ(MCSPI_dmaClose(h, &ch), SystemP_SUCCESS);
    MCSPI_close(h);
    EXPECT_EQ(dmaAccessesOnStrayRequests(), 0u);
    EXPECT_EQ(gCallbacks, 0u);
}

namespace {

// A transfer of `count` words is refused before anything reaches the bus.
void expectCountRefused(MCSPI_Handle h, uint32_t count)
{
    // Four bytes is far smaller than either count, so the driver must refuse before touching the
    // buffer or any SPI register.
    static uint8_t buf[4];
    SpiAccesses log;
    MCSPI_Transaction t = transaction(8, count, buf, buf);
    EXPECT_EQ(MCSPI_transfer(h, &t), SystemP_FAILED) << "count " << count;
    EXPECT_EQ(t.status, MCSPI_TRANSFER_INVALID) << "count " << count;
    EXPECT_EQ(log.count(), 0u);
    EXPECT_EQ(gMcspiObjects[0].currTransaction, nullptr);
}

}  // namespace

// The controller's word count and the DMA parameter set's count are 16 bits.
SIM_TEST(McspiDriver, CountsAboveTheHardwareWordCountAreRefused)
{
    for (uint32_t operMode : {MCSPI_OPER_MODE_POLLED, MCSPI_OPER_MODE_INTERRUPT}) {
        start(operMode);
        MCSPI_OpenParams p = loopbackParams();
        // A time-out of 5 ticks, so a transfer that started anyway ends rather than waiting
        // forever.
        p.transferTimeout = 5u;
        MCSPI_Handle h = MCSPI_open(0, &p);
        ASSERT_NE(h, nullptr);
        MCSPI_ChConfig ch = channel0();
        ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
        expectCountRefused(h, MCSPI_MAX_WORD_COUNT + 1u);
        expectCountRefused(h, 0xFFFFFFFFu);
        MCSPI_close(h);
    }
    MCSPI_ChConfig ch = channel0();
    MCSPI_Handle h = openDma(ch, MCSPI_TRANSFER_MODE_BLOCKING, 5u);
    ASSERT_NE(h, nullptr);
    expectCountRefused(h, MCSPI_MAX_WORD_COUNT + 1u);
    // 100000 is also beyond the 16-bit count of the DMA parameter set.
    expectCountRefused(h, 100000u);
    EXPECT_EQ(MCSPI_dmaClose(h, &ch), SystemP_SUCCESS);
    MCSPI_close(h);
}

SIM_TEST(McspiDriver, ClosedHandlesAndUnknownChannelModesAreRefused)
{
    start(MCSPI_OPER_MODE_INTERRUPT);
    MCSPI_OpenParams p = loopbackParams();
    p.transferTimeout = 5u;
    MCSPI_Handle h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    MCSPI_ChConfig mode3 = channel0();
    // Mode 3 is none of the defined modes. It is refused, and the channel is not marked open.
    mode3.trMode = 3u;
    EXPECT_EQ(MCSPI_chConfig(h, &mode3), SystemP_FAILED);
    EXPECT_EQ(gMcspiObjects[0].chObj[0].isOpen, 0u);
    MCSPI_ChConfig ch = channel0();
    ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    MCSPI_close(h);

    // After close, the handle still points at the static object, so calls on it are refused rather
    // than acted on. The transfer is marked INVALID and touches no SPI register.
    EXPECT_EQ(MCSPI_chConfig(h, &ch), SystemP_FAILED);
    MCSPI_DmaChConfig dma;
    MCSPI_DmaChConfig_init(&dma);
    EXPECT_EQ(MCSPI_dmaChConfig(h, &ch, &dma), SystemP_FAILED);
    uint8_t buf[4] = {};
    MCSPI_Transaction t = transaction(8, 4, buf, buf);
    SpiAccesses log;
    EXPECT_EQ(MCSPI_transfer(h, &t), SystemP_FAILED);
    EXPECT_EQ(t.status, MCSPI_TRANSFER_INVALID);
    EXPECT_EQ(log.count(), 0u);
}

// ---------------------------------------------------------------------------
// Peripheral mode: another controller on the bus clocks the words.

namespace {

// Opens instance A as peripheral (no loopback) in `operMode`, exchanges a
// block with the other controller and checks both directions.
void expectPeripheralExchange(uint32_t operMode, uint32_t dataSize, uint32_t count)
{
    start(operMode);
    MCSPI_OpenParams p;
    MCSPI_OpenParams_init(&p);
    // Peripheral mode without loopback: words come only from the external controller model.
    p.msMode = MCSPI_MS_MODE_PERIPHERAL;
    p.mcspiDmaIndex = operMode == MCSPI_OPER_MODE_DMA ? 0 : -1;
    MCSPI_Handle h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    MCSPI_ChConfig ch = channel0();
    ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    if (operMode == MCSPI_OPER_MODE_DMA) {
        MCSPI_DmaChConfig dma;
        MCSPI_DmaChConfig_init(&dma);
        dma.edmaRxChId = 0u;
        dma.edmaTxChId = 1u;
        ASSERT_EQ(MCSPI_dmaChConfig(h, &ch, &dma), SystemP_SUCCESS);
    }
    const uint32_t bpw = dataSize <= 8 ? 1u : (dataSize <= 16 ? 2u : 4u);
    const uint32_t mask = dataSize == 32 ? 0xFFFFFFFFu : ((1u << dataSize) - 1u);
    // 256 bytes each. The guard at count * bytesPerWord stays inside for the callers here: 64 * 1
    // and 48 * 2 bytes.
    static uint8_t tx[4 * 64];
    static uint8_t rx[4 * 64];
    fillPattern(tx, bpw, count);
    memset(rx, 0xEE, sizeof rx);
    std::vector<uint32_t> fromController(count);
    for (uint32_t i = 0; i < count; i++) {
        // The controller's words are offset and masked to the word size, so they differ from the
        // module's own pattern and fit the received width.
        fromController[i] = (0x3C5A9600u + i * 0x11u) & mask;
    }
    // The controller's words are queued before the transfer, because the blocking transfer returns
    // only after the controller has clocked them.
    sim::mcspi::external_transfer(fromController);
    MCSPI_Transaction t = transaction(dataSize, count, tx, rx);
    ASSERT_EQ(MCSPI_transfer(h, &t), SystemP_SUCCESS);
    EXPECT_EQ(t.status, MCSPI_TRANSFER_COMPLETED);
    const std::vector<uint32_t> &toController = sim::mcspi::external_received();
    ASSERT_EQ(toController.size(), count);
    for (uint32_t i = 0; i < count; i++) {
        EXPECT_EQ(wordAt(rx, bpw, i), fromController[i]) << "word " << i << " from the controller";
        EXPECT_EQ(toController[i], wordAt(tx, bpw, i) & mask) << "word " << i << " to the controller";
    }
    EXPECT_EQ(rx[count * bpw], 0xEEu) << "nothing written past the last word";
    // Neither of the two status bits named in the message may be set after a matched exchange.
    EXPECT_EQ(rd(MCSPI_IRQSTATUS) & 0xAu, 0u) << "no underflow or overflow";
    MCSPI_close(h);
}

}  // namespace

SIM_TEST(McspiPeripheral, PolledExchangesABlockWithTheController)
{
    expectPeripheralExchange(MCSPI_OPER_MODE_POLLED, 8, 32);
}

SIM_TEST(McspiPeripheral, InterruptExchangesABlockWithTheController)
{
    expectPeripheralExchange(MCSPI_OPER_MODE_INTERRUPT, 16, 48);
}

SIM_TEST(McspiPeripheral, DmaExchangesABlockWithTheController)
{
    expectPeripheralExchange(MCSPI_OPER_MODE_DMA, 8, 64);
}

SIM_TEST(McspiPeripheral, ABlockingTransferEndedByAnUnderflowFails)
{
    start(MCSPI_OPER_MODE_INTERRUPT);
    MCSPI_OpenParams p;
    MCSPI_OpenParams_init(&p);
    p.msMode = MCSPI_MS_MODE_PERIPHERAL;
    MCSPI_Handle h = MCSPI_open(0, &p);
    ASSERT_NE(h, nullptr);
    MCSPI_ChConfig ch = channel0();
    ASSERT_EQ(MCSPI_chConfig(h, &ch), SystemP_SUCCESS);
    uint8_t tx[4] = {1, 2, 3, 4};
    uint8_t rx[5];
    memset(rx, 0xEE, sizeof rx);
    // The controller clocks 8 words for a 4-word transaction: its fifth finds
    // the transmit queue empty.
    sim::mcspi::external_transfer(std::vector<uint32_t>(8, 0x55u));
    MCSPI_Transaction t = transaction(8, 4, tx, rx);
    EXPECT_EQ(MCSPI_transfer(h, &t), SystemP_FAILED);
    EXPECT_EQ(t.status, MCSPI_TRANSFER_CANCELLED);  // 2: underflow or overflow
    // The count stays 4 and only 4 words land in rx. The extra words clocked in are not written
    // past the buffer, as the intact guard byte shows.
    EXPECT_EQ(t.count, 4u);
    EXPECT_EQ(rx[3], 0x55u);
    EXPECT_EQ(rx[4], 0xEEu);
    EXPECT_EQ(gMcspiObjects[0].currTransaction, nullptr);
    MCSPI_close(h);
}
