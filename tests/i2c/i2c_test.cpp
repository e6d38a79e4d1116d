// I2C driver on the simulated I2C module: a memory at 0x50 and a
// temperature sensor at 0x4B on the bus.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <drivers/i2c/i2c.h>
#include <drivers/soc/soc.h>
#include <drivers/soc/soc_rcm.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SystemP.h>

#include "hw_access.h"
#include "sim/models/i2c.h"
#include "sim/testing.h"

namespace {

// Register base of the module that both configuration entries drive; reg() reads at this base plus
// an offset, so every register check in these tests looks at the one module the open handle
// drives.
constexpr uint32_t kBase = 0x57F7F800u;
constexpr uint32_t kInterrupt = 0u;  // configuration index: interrupt-driven
constexpr uint32_t kPolled = 1u;     // configuration index: polled
// Targets the simulated bus answers: the sensor at kSensor and the memory at kMemory, while no
// target acknowledges kAbsent, which the tests use to get a no-acknowledge.
constexpr uint32_t kSensor = 0x4Bu;
constexpr uint32_t kMemory = 0x50u;
constexpr uint32_t kAbsent = 0x33u;

inline uint32_t reg(uint32_t off) { return HW_RD_REG32_RAW(kBase + off); }

sim::Bus &bus() { return sim::Machine::instance().bus(); }

// Each test calls this first. Interrupts and the clock come up before the driver, because blocking
// transfers and time-outs wait on them.
void start()
{
    HwiP_init();
    ClockP_init();
    HwiP_enable();
    // The module clock is set to 40 MHz, the same figure as the fourth field of both hardware
    // attribute entries; the bit-rate arithmetic below assumes it.
    SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_I2C, 0u);
    SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_I2C, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000u);
    ASSERT_EQ(I2C_init(), SystemP_SUCCESS);
}

// Opens one configuration with defaults and overrides only the mode, the callback and the bit-rate
// code. Rate 0 is the 100 kHz code, as the first bit-rate case shows. A null handle means the open
// was refused.
I2C_Handle open(uint32_t index, uint8_t mode = I2C_MODE_BLOCKING, I2C_CallbackFxn cb = nullptr, uint8_t rate = 0)
{
    I2C_Params p;
    I2C_Params_init(&p);
    p.transferMode = mode;
    p.transferCallbackFxn = cb;
    p.bitRate = rate;
    return I2C_open(index, &p);
}

// Builds a controller transaction from the initialised defaults. A count of zero with a null
// buffer leaves out that direction; a write count and a read count both non-zero give write,
// repeated start, read.
I2C_Transaction txn(uint32_t address, const void *w, size_t wn, void *r, size_t rn)
{
    I2C_Transaction t;
    I2C_Transaction_init(&t);
    t.targetAddress = address;
    t.writeBuf = w;
    t.writeCount = wn;
    t.readBuf = r;
    t.readCount = rn;
    return t;
}

// Bus events as the simulated bus saw them: "S" start, "Sr" repeated start, "A4BW+" address,
// direction and acknowledge (+) or not (-), "W05+" a written byte with its acknowledge, "R19" a
// read byte, "P" stop.
std::vector<std::string> transcript() { return sim::i2c::transcript(); }

// Completions seen by the callback, in order.
std::vector<std::pair<I2C_Transaction *, int32_t>> gDone;
// Callback for callback mode. It appends each completion to gDone, so tests can check the order of
// completions and their results.
void record(I2C_Handle, I2C_Transaction *t, int32_t result) { gDone.push_back({t, result}); }

}  // namespace

// One object and one attribute entry per configuration index. The fifth attribute field is the
// only difference between the entries: index kInterrupt uses true, index kPolled uses false. The
// last field, 0x1C, is the module's own address, and the driver writes it to register 0x00.
I2C_Object gI2cObjects[2];
const I2C_HwAttrs gI2cHwAttrs[2] = {
    {kBase, 35u, 0u, 40000000u, true, 0x1Cu},
    {kBase, 35u, 0u, 40000000u, false, 0x1Cu},
};
I2C_Config gI2cConfig[2] = {{&gI2cObjects[0], &gI2cHwAttrs[0]}, {&gI2cObjects[1], &gI2cHwAttrs[1]}};
// Valid indices are 0 and 1, so I2C_open(2) is refused.
uint32_t gI2cConfigNum = 2u;

SIM_TEST(I2c, BitRateCodesSetPrescalerAndCounts)
{
    start();
    struct Case {
        uint8_t code;
        uint32_t psc, count;
    };
    // Code 3 cannot reach 3.4 MHz: its counts stop at 0. Unknown codes run at 100 kHz.
    const Case cases[] = {{0, 9, 14}, {1, 2, 9}, {2, 2, 0}, {3, 2, 0}, {7, 9, 14}};
    // Each code opens and closes the same instance, so every case starts from a closed module. For
    // code 1 the sum used in the 400 kHz test holds: prescaler 2 gives 40/3 MHz, and counts of 9
    // give 30 periods. Code 7 is an unknown code and falls back to the code-0 values.
    for (const Case &c : cases) {
        I2C_Handle h = open(kInterrupt, I2C_MODE_BLOCKING, nullptr, c.code);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(reg(0x30), c.psc) << "code " << int(c.code);
        EXPECT_EQ(reg(0x0C), c.count) << "code " << int(c.code);
        EXPECT_EQ(reg(0x10), c.count) << "code " << int(c.code);
        // Register 0x00 holds the own address from the attributes.
        EXPECT_EQ(reg(0x00), 0x1Cu);
        // The mask includes bit 0x20, whose clearing the close test reads as the module being held
        // in reset.
        EXPECT_EQ(reg(0x24) & 0x4420u, 0x4420u);
        I2C_close(h);
    }
}

SIM_TEST(I2c, OpenRefusesBadIndexSecondOpenAndCallbackWithoutInterrupts)
{
    start();
    // Index 2 is past gI2cConfigNum and is refused. Null params are accepted for a valid index.
    EXPECT_EQ(I2C_open(2u, nullptr), nullptr);
    I2C_Handle h = I2C_open(kInterrupt, nullptr);
    ASSERT_NE(h, nullptr);
    // A second open of an instance that is already open fails, and isOpen stays set until
    // I2C_close.
    EXPECT_EQ(I2C_open(kInterrupt, nullptr), nullptr);
    EXPECT_TRUE(gI2cObjects[0].isOpen);
    I2C_close(h);
    EXPECT_FALSE(gI2cObjects[0].isOpen);
    // The polled configuration has no interrupts to complete a transfer, so callback mode on it is
    // refused at open.
    EXPECT_EQ(open(kPolled, I2C_MODE_CALLBACK, record), nullptr);
}

SIM_TEST(I2c, WriteThenReadUsesRepeatedStart)
{
    start();
    // The raw reading is sent high byte first: 0x1900 comes out as R19, then R00.
    sim::i2c::set_temperature_raw(0x1900u);
    I2C_Handle h = open(kInterrupt);
    ASSERT_NE(h, nullptr);
    const uint8_t pointer = 0x00u;
    uint8_t in[2] = {0xAAu, 0xAAu};
    I2C_Transaction t = txn(kSensor, &pointer, 1, in, 2);
    const sim::Time t0 = bus().now();
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_SUCCESS);
    const sim::Time took = bus().now() - t0;
    // One transaction gives a repeated start (Sr) between the write of the register pointer and
    // the read, with a single stop at the end.
    EXPECT_EQ(transcript(), (std::vector<std::string>{"S", "A4BW+", "W00+", "Sr", "A4BR+", "R19", "R00", "P"}));
    EXPECT_EQ(in[0], 0x19u);
    EXPECT_EQ(in[1], 0x00u);
    // On success the counts keep the values requested.
    EXPECT_EQ(t.writeCount, 1u);
    EXPECT_EQ(t.readCount, 2u);
    // 100 kHz: 10 + 9 + 10 + 9 + 9 + 1 bit times of 10 us, plus the core's share.
    EXPECT_GE(took, sim::microseconds(480));
    EXPECT_LT(took, sim::microseconds(600));
    I2C_close(h);
}

SIM_TEST(I2c, WriteOnlyEndsWithStopAfterLastByte)
{
    start();
    I2C_Handle h = open(kInterrupt);
    ASSERT_NE(h, nullptr);
    const uint8_t out[3] = {0x05u, 0xAAu, 0xBBu};
    I2C_Transaction t = txn(kMemory, out, 3, nullptr, 0);
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_SUCCESS);
    EXPECT_EQ(t.writeCount, 3u);
    // Every byte is acknowledged and the stop follows the last one. The first written byte sets
    // the memory address, so 0xAA lands at 5 and 0xBB at 6.
    EXPECT_EQ(transcript(), (std::vector<std::string>{"S", "A50W+", "W05+", "WAA+", "WBB+", "P"}));
    EXPECT_EQ(sim::i2c::memory_byte(5), 0xAAu);
    EXPECT_EQ(sim::i2c::memory_byte(6), 0xBBu);
    EXPECT_EQ(reg(0x04), 0x03u);  // only the error interrupts stay enabled
    I2C_close(h);
}

SIM_TEST(I2c, FourHundredKilohertzIsFourTimesFaster)
{
    start();
    I2C_Handle h = open(kInterrupt, I2C_MODE_BLOCKING, nullptr, I2C_400KHZ);
    ASSERT_NE(h, nullptr);
    uint8_t in[2];
    I2C_Transaction t = txn(kSensor, nullptr, 0, in, 2);
    const sim::Time t0 = bus().now();
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_SUCCESS);
    const sim::Time took = bus().now() - t0;
    // Prescaler 2 makes the internal clock 40/3 MHz: 30 periods are a bit
    // time of 2.25 us, and 10 + 9 + 9 + 1 bit times 65 us.
    EXPECT_GE(took, sim::microseconds(65));
    EXPECT_LT(took, sim::microseconds(100));
    I2C_close(h);
}

SIM_TEST(I2c, NoAcknowledgeGivesMinusFourThenNextTransferSucceeds)
{
    start();
    sim::i2c::set_present(kMemory, false);
    I2C_Handle h = open(kInterrupt);
    ASSERT_NE(h, nullptr);
    uint8_t b = 0;
    I2C_Transaction t = txn(kMemory, nullptr, 0, &b, 1);
    // The address byte is not acknowledged ("A50R-"), and the driver still sends a stop (P) before
    // it returns.
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_ERR_NO_ACK);
    EXPECT_EQ(t.readCount, 0u);  // nothing was read
    // Straight on: the next start waits for the stop that ends the failed one.
    sim::i2c::set_present(kMemory, true);
    t = txn(kMemory, nullptr, 0, &b, 1);
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_SUCCESS);
    // The memory's first pattern byte is 0x07, as the transcript line R07 shows.
    EXPECT_EQ(b, sim::i2c::kMemoryPattern(0));
    EXPECT_EQ(transcript(), (std::vector<std::string>{"S", "A50R-", "P", "S", "A50R+", "R07", "P"}));
    I2C_close(h);
}

SIM_TEST(I2c, NoAcknowledgeOnDataByteAndLostArbitration)
{
    start();
    I2C_Handle h = open(kInterrupt);
    ASSERT_NE(h, nullptr);
    // The sensor refuses a pointer to a register it does not have.
    const uint8_t bad[2] = {0x07u, 0x01u};
    I2C_Transaction t = txn(kSensor, bad, 2, nullptr, 0);
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_ERR_NO_ACK);
    // writeCount is reduced from 2 to 1 when the refused pointer byte is not acknowledged.
    EXPECT_EQ(t.writeCount, 1u);
    // After a lost arbitration the next transfer succeeds with no reopen, so the driver leaves the
    // module usable after either error.
    sim::i2c::lose_arbitration_at_next_start();
    uint8_t in[2];
    t = txn(kSensor, nullptr, 0, in, 2);
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_ERR_ARBITRATION_LOST);
    t = txn(kSensor, nullptr, 0, in, 2);
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_SUCCESS);
    I2C_close(h);
}

SIM_TEST(I2c, CallbackModeQueuesBackToBackTransactions)
{
    start();
    gDone.clear();
    I2C_Handle h = open(kInterrupt, I2C_MODE_CALLBACK, record);
    ASSERT_NE(h, nullptr);
    uint8_t a[3] = {};
    uint8_t b[2] = {};
    const uint8_t pointer = 0x10u;
    I2C_Transaction first = txn(kMemory, &pointer, 1, a, 3);
    I2C_Transaction second = txn(kSensor, nullptr, 0, b, 2);
    // In callback mode I2C_transfer only queues the transaction and returns success. Completions
    // arrive later, from the interrupt.
    EXPECT_EQ(I2C_transfer(h, &first), I2C_STS_SUCCESS);
    EXPECT_EQ(I2C_transfer(h, &second), I2C_STS_SUCCESS);
    EXPECT_TRUE(gDone.empty());
    // Queued transactions are chained through nextPtr, first to second.
    EXPECT_EQ(first.nextPtr, &second);
    // Submitting a transaction that is still queued is refused, and the chain is left as it was.
    EXPECT_EQ(I2C_transfer(h, &first), I2C_STS_ERR);  // already queued
    EXPECT_EQ(I2C_transfer(h, &second), I2C_STS_ERR);
    EXPECT_EQ(first.nextPtr, &second);
    ClockP_usleep(2000u);  // the interrupt completes both meanwhile
    ASSERT_EQ(gDone.size(), 2u);
    EXPECT_EQ(gDone[0].first, &first);
    EXPECT_EQ(gDone[0].second, I2C_STS_SUCCESS);
    EXPECT_EQ(gDone[1].first, &second);
    EXPECT_EQ(gDone[1].second, I2C_STS_SUCCESS);
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(a[i], sim::i2c::kMemoryPattern(0x10u + i));
    }
    EXPECT_EQ(b[0], 0x19u);
    // headPtr returns to null once the interrupt has worked through the queue.
    EXPECT_EQ(gI2cObjects[0].headPtr, nullptr);
    I2C_close(h);
    EXPECT_FALSE(gI2cObjects[0].isOpen);
}

SIM_TEST(I2c, QueuingATransactionTwiceDropsNoOther)
{
    start();
    gDone.clear();
    I2C_Handle h = open(kInterrupt, I2C_MODE_CALLBACK, record);
    ASSERT_NE(h, nullptr);
    uint8_t a = 0, b = 0, c = 0;
    I2C_Transaction first = txn(kSensor, nullptr, 0, &a, 1);
    I2C_Transaction second = txn(kSensor, nullptr, 0, &b, 1);
    I2C_Transaction third = txn(kSensor, nullptr, 0, &c, 1);
    EXPECT_EQ(I2C_transfer(h, &first), I2C_STS_SUCCESS);
    EXPECT_EQ(I2C_transfer(h, &second), I2C_STS_SUCCESS);
    EXPECT_EQ(I2C_transfer(h, &third), I2C_STS_SUCCESS);
    EXPECT_EQ(I2C_transfer(h, &second), I2C_STS_ERR);  // queued already: relinking it would cut off the third
    ClockP_usleep(3000u);
    ASSERT_EQ(gDone.size(), 3u);
    EXPECT_EQ(gDone[0].first, &first);
    EXPECT_EQ(gDone[1].first, &second);
    EXPECT_EQ(gDone[2].first, &third);
    EXPECT_EQ(I2C_transfer(h, &second), I2C_STS_SUCCESS);  // done: it may be queued again
    ClockP_usleep(1000u);
    EXPECT_EQ(gDone.size(), 4u);
    I2C_close(h);
}

SIM_TEST(I2c, CloseWithTransactionsQueuedStopsTheModuleAndDropsThem)
{
    start();
    gDone.clear();
    I2C_Handle h = open(kInterrupt, I2C_MODE_CALLBACK, record);
    ASSERT_NE(h, nullptr);
    uint8_t a[8] = {}, b[2] = {};
    I2C_Transaction first = txn(kMemory, nullptr, 0, a, sizeof a);
    I2C_Transaction second = txn(kSensor, nullptr, 0, b, sizeof b);
    EXPECT_EQ(I2C_transfer(h, &first), I2C_STS_SUCCESS);
    EXPECT_EQ(I2C_transfer(h, &second), I2C_STS_SUCCESS);
    // Closing with two transactions queued calls no callback and empties the queue.
    I2C_close(h);
    EXPECT_FALSE(gI2cObjects[0].isOpen);
    EXPECT_EQ(gI2cObjects[0].headPtr, nullptr);
    EXPECT_EQ(reg(0x24) & 0x20u, 0u);  // held in reset
    ClockP_usleep(3000u);
    EXPECT_TRUE(gDone.empty());
    EXPECT_EQ(b[0], 0u);  // the dropped transaction never touched its buffer
    h = open(kInterrupt, I2C_MODE_CALLBACK, record);  // and the instance opens again
    ASSERT_NE(h, nullptr);
    // A transaction dropped by close can be submitted again after a reopen, and it completes
    // normally.
    EXPECT_EQ(I2C_transfer(h, &second), I2C_STS_SUCCESS);
    ClockP_usleep(1000u);
    ASSERT_EQ(gDone.size(), 1u);
    EXPECT_EQ(gDone[0].second, I2C_STS_SUCCESS);
    EXPECT_EQ(b[0], 0x19u);
    I2C_close(h);
}

SIM_TEST(I2c, CountsAboveTheSixteenBitByteCountAreRefused)
{
    start();
    for (uint32_t index : {kInterrupt, kPolled}) {
        I2C_Handle h = open(index);
        ASSERT_NE(h, nullptr);
        static uint8_t buf[4];
        // 65536 is the first count that does not fit in 16 bits. Because the request is refused,
        // the 4-byte buffer is never touched, even though the counts are far past its size.
        for (size_t count : {size_t{65536}, size_t{100000}}) {
            I2C_Transaction rd = txn(kMemory, nullptr, 0, buf, count);
            EXPECT_EQ(I2C_transfer(h, &rd), I2C_STS_ERR) << "read " << count;
            I2C_Transaction wr = txn(kMemory, buf, count, nullptr, 0);
            EXPECT_EQ(I2C_transfer(h, &wr), I2C_STS_ERR) << "write " << count;
        }
        uint8_t b = 0;
        I2C_Transaction next = txn(kSensor, nullptr, 0, &b, 1);
        // The refused requests leave the instance usable in both the interrupt and the polled
        // configuration.
        EXPECT_EQ(I2C_transfer(h, &next), I2C_STS_SUCCESS);
        EXPECT_EQ(b, 0x19u);
        I2C_close(h);
        EXPECT_FALSE(gI2cObjects[index].isOpen);
    }
}

SIM_TEST(I2c, EmptyOrBadTransactionsAreRefusedWithoutRegisterAccess)
{
    start();
    I2C_Handle h = open(kInterrupt);
    ASSERT_NE(h, nullptr);
    // Both counts are zero: nothing to transfer.
    I2C_Transaction t = txn(kSensor, nullptr, 0, nullptr, 0);
    uint8_t b = 0;
    // Bytes to move with no buffer to take them from or put them in.
    I2C_Transaction noWriteBuf = txn(kMemory, nullptr, 1, &b, 1);
    I2C_Transaction noReadBuf = txn(kSensor, &b, 1, nullptr, 2);
    // A target-mode transaction with a read count but no read buffer, given its own timeout, is
    // refused like the controller cases.
    I2C_Transaction noTargetBuf = txn(kSensor, nullptr, 0, nullptr, 1);
    noTargetBuf.controllerMode = false;
    noTargetBuf.timeout = 10u;
    std::vector<sim::Access> log;
    bus().set_access_log(&log);
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_ERR);
    EXPECT_EQ(I2C_transfer(h, &noWriteBuf), I2C_STS_ERR);
    EXPECT_EQ(I2C_transfer(h, &noReadBuf), I2C_STS_ERR);
    EXPECT_EQ(I2C_transfer(h, &noTargetBuf), I2C_STS_ERR);
    // A null handle or a null transaction is also refused.
    EXPECT_EQ(I2C_transfer(nullptr, &t), I2C_STS_ERR);
    EXPECT_EQ(I2C_transfer(h, nullptr), I2C_STS_ERR);
    bus().set_access_log(nullptr);
    // The log covers every refused call above. No access may fall within the module's 0x100 bytes
    // of registers, which shows the checks run before the hardware is touched.
    for (const sim::Access &a : log) {
        EXPECT_FALSE(a.addr >= kBase && a.addr < kBase + 0x100u) << std::hex << a.addr;
    }
    EXPECT_EQ(I2C_probe(nullptr, kSensor), I2C_STS_ERR);
    I2C_close(h);
}

SIM_TEST(I2c, ProbeFindsPresentTargetsAndKeepsTheInterruptMask)
{
    start();
    I2C_Handle h = open(kInterrupt);
    ASSERT_NE(h, nullptr);
    // Sets a mask bit that the probe does not use. The probe must restore it after an absent
    // target and after a present one.
    HW_WR_REG32_RAW(kBase + 0x04u, 0x20u);
    const sim::Time t0 = bus().now();
    EXPECT_EQ(I2C_probe(h, kAbsent), I2C_STS_ERR);
    // A probe of an absent target fails only after waiting between 30 and 32 ms.
    EXPECT_GE(bus().now() - t0, sim::milliseconds(30));
    EXPECT_LT(bus().now() - t0, sim::milliseconds(32));
    EXPECT_EQ(reg(0x04), 0x20u);
    EXPECT_EQ(I2C_probe(h, kSensor), I2C_STS_SUCCESS);
    EXPECT_EQ(reg(0x04), 0x20u);
    // A probe sends the address with a write. When it is acknowledged, one byte 0x00 follows. When
    // it is not, a stop follows at once.
    EXPECT_EQ(transcript(), (std::vector<std::string>{"S", "A33W-", "P", "S", "A4BW+", "W00+", "P"}));
    HW_WR_REG32_RAW(kBase + 0x04u, 0u);
    I2C_close(h);
}

SIM_TEST(I2c, PolledModeWritesReadsAndReportsErrors)
{
    start();
    // The polled configuration runs the same transfers with no interrupts.
    I2C_Handle h = open(kPolled);
    ASSERT_NE(h, nullptr);
    const uint8_t out[3] = {0x20u, 0xC1u, 0xC2u};
    I2C_Transaction t = txn(kMemory, out, 3, nullptr, 0);
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_SUCCESS);
    EXPECT_EQ(sim::i2c::memory_byte(0x20u), 0xC1u);
    EXPECT_EQ(sim::i2c::memory_byte(0x21u), 0xC2u);
    // Clears the transcript so it covers only the write-then-read below.
    sim::i2c::clear_transcript();
    const uint8_t pointer = 0x20u;
    uint8_t in[2] = {};
    t = txn(kMemory, &pointer, 1, in, 2);
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_SUCCESS);
    EXPECT_EQ(in[0], 0xC1u);
    EXPECT_EQ(in[1], 0xC2u);
    EXPECT_EQ(transcript(), (std::vector<std::string>{"S", "A50W+", "W20+", "Sr", "A50R+", "RC1", "RC2", "P"}));
    // An absent target fails a polled transfer in either direction with no acknowledge, and the
    // next transfer succeeds.
    t = txn(kAbsent, nullptr, 0, in, 1);
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_ERR_NO_ACK);
    t = txn(kAbsent, out, 2, nullptr, 0);
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_ERR_NO_ACK);
    t = txn(kSensor, nullptr, 0, in, 2);
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_SUCCESS);
    I2C_close(h);
}

SIM_TEST(I2c, TimedOutTransferIsStoppedBeforeItReturns)
{
    start();
    I2C_Handle h = open(kInterrupt);
    ASSERT_NE(h, nullptr);
    uint8_t in[40] = {};
    I2C_Transaction t = txn(kMemory, nullptr, 0, in, sizeof(in));
    t.timeout = 1u;  // one tick; the read takes about 3.8 ms
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_ERR_TIMEOUT);
    // The timeout cuts readCount to the bytes read before the stop.
    EXPECT_GT(t.readCount, 0u);  // reduced to the bytes read before the stop
    EXPECT_LT(t.readCount, sizeof(in));
    uint8_t snapshot[40];
    memcpy(snapshot, in, sizeof in);
    uint8_t b = 0;
    I2C_Transaction next = txn(kSensor, nullptr, 0, &b, 1);
    EXPECT_EQ(I2C_transfer(h, &next), I2C_STS_SUCCESS);  // the bus is free at once
    EXPECT_EQ(b, 0x19u);
    ClockP_usleep(5000u);
    EXPECT_EQ(memcmp(snapshot, in, sizeof in), 0) << "the caller's buffer is written after the time-out";
    // The last byte is never received and stays zero.
    EXPECT_EQ(in[39], 0u);
    I2C_close(h);
}

SIM_TEST(I2c, PolledTransferKeepsToItsTimeout)
{
    start();
    I2C_Handle h = open(kPolled);
    ASSERT_NE(h, nullptr);
    uint8_t in[40] = {};
    I2C_Transaction t = txn(kMemory, nullptr, 0, in, sizeof(in));
    t.timeout = 1u;  // one tick; the read takes about 3.8 ms
    const sim::Time t0 = bus().now();
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_ERR_TIMEOUT);
    // The polled loop also checks the one-tick timeout, returning well before the full 40-byte
    // read would end.
    EXPECT_LT(bus().now() - t0, sim::microseconds(1500));
    EXPECT_LT(t.readCount, sizeof(in));
    uint8_t b = 0;
    I2C_Transaction next = txn(kSensor, nullptr, 0, &b, 1);
    EXPECT_EQ(I2C_transfer(h, &next), I2C_STS_SUCCESS);
    EXPECT_EQ(b, 0x19u);
    I2C_close(h);
}

SIM_TEST(I2c, TargetModeWithoutInterruptsIsRefused)
{
    start();
    I2C_Handle h = open(kPolled);
    ASSERT_NE(h, nullptr);
    uint8_t b;
    // Target mode needs interrupts, so the polled configuration refuses it.
    I2C_Transaction t = txn(0, nullptr, 0, &b, 1);
    t.controllerMode = false;
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_ERR);
    I2C_close(h);
}

// ---------------------------------------------------------------------------
// Target mode: another controller on the bus addresses this module at its own
// address (0x1C).

namespace {

// The module's own address, the same as the last hardware attribute field and register 0x00.
constexpr uint32_t kOwn = 0x1Cu;

I2C_Transaction targetTxn(const void *w, size_t wn, void *r, size_t rn)
{
    // Target address 0 is unused in target mode; the remote controller addresses the module at
    // kOwn.
    I2C_Transaction t = txn(0, w, wn, r, rn);
    t.controllerMode = false;
    return t;
}

// Makes n distinct bytes, stepping by 7 modulo 256. For example block(3, 0x11) gives 0x11, 0x18,
// 0x1F.
std::vector<uint8_t> block(uint32_t n, uint8_t first)
{
    std::vector<uint8_t> b(n);
    for (uint32_t i = 0; i < n; i++) {
        b[i] = static_cast<uint8_t>(first + 7u * i);
    }
    return b;
}

// Callback-mode completions with the counts they reported.
struct Report {
    int32_t result;
    size_t readCount;
    size_t writeCount;
};
std::vector<Report> gReports;
// Copies the counts at the moment of each completion, because one transaction can be reported more
// than once with different counts.
void report(I2C_Handle, I2C_Transaction *t, int32_t result) { gReports.push_back({result, t->readCount, t->writeCount}); }

}  // namespace

// The remote controller writes a block, then reads it back; the transcript
// is the bus as it saw it.
SIM_TEST(I2cTarget, ControllerWritesABlockAndReadsItBack)
{
    start();
    I2C_Handle h = open(kInterrupt);
    ASSERT_NE(h, nullptr);
    const std::vector<uint8_t> sent = block(16, 0x31);
    sim::i2c::clear_transcript();
    // external_transfer takes the address, the bytes the remote controller writes, the number of
    // bytes it then reads, and an optional delay. Here it writes 16 bytes and reads none.
    sim::i2c::external_transfer(kOwn, sent, 0);
    uint8_t in[16] = {};
    I2C_Transaction t = targetTxn(nullptr, 0, in, sizeof(in));
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_SUCCESS);
    EXPECT_EQ(t.readCount, 16u);
    EXPECT_EQ(std::vector<uint8_t>(in, in + 16), sent);
    const std::vector<std::string> bus = transcript();
    // Start, address, 16 data bytes and stop make 19 events.
    ASSERT_EQ(bus.size(), 19u);
    EXPECT_EQ(bus[1], "A1CW+");
    EXPECT_EQ(bus[2], "W31+");
    EXPECT_EQ(bus.back(), "P");

    sim::i2c::external_transfer(kOwn, {}, 16);
    t = targetTxn(in, sizeof(in), nullptr, 0);
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_SUCCESS);
    EXPECT_EQ(t.writeCount, 16u);
    // external_read returns the bytes the remote controller received from this module's write
    // buffer.
    EXPECT_EQ(sim::i2c::external_read(), sent);
    I2C_close(h);
}

// A remote controller that writes fewer or more bytes than the target's
// read buffer holds: the transaction ends at the stop with the bytes stored,
// nothing past the buffer is written, and bytes beyond it fail the transfer
// and are counted; the next transfer starts its count afresh.
SIM_TEST(I2cTarget, ControllerWritesFewerOrMoreBytesThanTheBufferHolds)
{
    start();
    I2C_Handle h = open(kInterrupt);
    ASSERT_NE(h, nullptr);
    const struct {
        uint32_t sent;
        size_t room;
        int32_t result;
        size_t dropped;
    } cases[] = {{5, 16, I2C_STS_SUCCESS, 0}, {8, 4, I2C_STS_ERR, 4}, {3, 4, I2C_STS_SUCCESS, 0}};
    for (const auto &c : cases) {
        const std::vector<uint8_t> sent = block(c.sent, 0x80);
        sim::i2c::external_transfer(kOwn, sent, 0);
        uint8_t in[20];
        // The 0xEE fill shows any byte written past the stored count.
        std::memset(in, 0xEE, sizeof(in));
        I2C_Transaction t = targetTxn(nullptr, 0, in, c.room);
        EXPECT_EQ(I2C_transfer(h, &t), c.result) << c.sent << " bytes";
        EXPECT_EQ(h->object->readDropped, c.dropped) << c.sent << " bytes";
        const size_t stored = std::min<size_t>(c.sent, c.room);
        EXPECT_EQ(t.readCount, stored) << c.sent << " bytes";
        EXPECT_EQ(std::vector<uint8_t>(in, in + stored), std::vector<uint8_t>(sent.begin(), sent.begin() + stored));
        EXPECT_EQ(std::vector<uint8_t>(in + stored, in + sizeof(in)), std::vector<uint8_t>(sizeof(in) - stored, 0xEE))
            << c.sent << " bytes";
    }
    I2C_close(h);
}

// Write, repeated start, read, in blocking mode: the caller wakes once, at
// the stop, with the counts of both parts; the next transfer waits for its
// own stop (no completion left over).
SIM_TEST(I2cTarget, RepeatedStartInBlockingModeEndsOnce)
{
    start();
    I2C_Handle h = open(kInterrupt);
    ASSERT_NE(h, nullptr);
    const uint8_t out[4] = {0xD0, 0xD1, 0xD2, 0xD3};
    uint8_t pointer = 0;
    sim::i2c::clear_transcript();
    // The remote controller writes one pointer byte, then reads 4 bytes after a repeated start.
    sim::i2c::external_transfer(kOwn, {0x05}, 4);
    I2C_Transaction t = targetTxn(out, sizeof(out), &pointer, 1);
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_SUCCESS);
    EXPECT_EQ(pointer, 0x05u);
    EXPECT_EQ(t.readCount, 1u);
    EXPECT_EQ(t.writeCount, 4u);
    EXPECT_EQ(sim::i2c::external_read(), std::vector<uint8_t>(out, out + 4));
    EXPECT_EQ(transcript(), (std::vector<std::string>{"S", "A1CW+", "W05+", "Sr", "A1CR+", "RD0", "RD1", "RD2", "RD3",
                                                      "P"}));

    const std::vector<uint8_t> later = block(3, 0x11);
    // The remote controller's next transfer is delayed by 2 ms. A completion left over from the
    // first transfer would let the call below return early.
    sim::i2c::external_transfer(kOwn, later, 0, sim::milliseconds(2));
    const sim::Time t0 = bus().now();
    uint8_t in[3] = {};
    t = targetTxn(nullptr, 0, in, sizeof(in));
    EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_SUCCESS);
    EXPECT_GE(bus().now() - t0, sim::milliseconds(2));
    EXPECT_EQ(std::vector<uint8_t>(in, in + 3), later);
    I2C_close(h);
}

// In callback mode the part before the repeated start is reported with -9,
// then the whole with 0; the buffers serve the second part from their start.
SIM_TEST(I2cTarget, RepeatedStartInCallbackModeReportsBothParts)
{
    start();
    gReports.clear();
    I2C_Handle h = open(kInterrupt, I2C_MODE_CALLBACK, report);
    ASSERT_NE(h, nullptr);
    const uint8_t out[4] = {0xE0, 0xE1, 0xE2, 0xE3};
    uint8_t in[2] = {};
    // Same write, repeated start, read as the blocking test, but the call returns at once, before
    // any byte moves.
    sim::i2c::external_transfer(kOwn, {0x42}, 4);
    I2C_Transaction t = targetTxn(out, sizeof(out), in, sizeof(in));
    ASSERT_EQ(I2C_transfer(h, &t), I2C_STS_SUCCESS);
    ClockP_usleep(5000u);  // the remote controller's transfer ends meanwhile
    ASSERT_EQ(gReports.size(), 2u);
    // The first report covers the single byte received before the repeated start. The second
    // report, at the stop, covers the 4 bytes sent.
    EXPECT_EQ(gReports[0].result, I2C_STS_RESTART);
    EXPECT_EQ(gReports[0].readCount, 1u);
    EXPECT_EQ(gReports[1].result, I2C_STS_SUCCESS);
    EXPECT_EQ(gReports[1].writeCount, 4u);
    EXPECT_EQ(in[0], 0x42u);
    EXPECT_EQ(sim::i2c::external_read(), std::vector<uint8_t>(out, out + 4));
    I2C_close(h);
}

// A remote controller that reads more bytes than the target has to send
// (or none at all) gets filler bytes: every transmit request is served and
// the transfer ends at the stop.
SIM_TEST(I2cTarget, ReadsPastTheBytesGetFillers)
{
    start();
    I2C_Handle h = open(kInterrupt);
    ASSERT_NE(h, nullptr);
    const struct {
        size_t have;
        uint32_t read;
    } cases[] = {{2, 4}, {0, 3}};
    for (const auto &c : cases) {
        const uint8_t out[2] = {0x5A, 0xA5};
        uint8_t pointer = 0;
        sim::i2c::external_transfer(kOwn, {0x01}, c.read);
        // A null buffer with count 0 means there is nothing to send.
        I2C_Transaction t = targetTxn(c.have != 0 ? out : nullptr, c.have, &pointer, 1);
        EXPECT_EQ(I2C_transfer(h, &t), I2C_STS_SUCCESS) << "bytes " << c.have;
        std::vector<uint8_t> expected(out, out + c.have);
        // Every byte beyond the ones the target has to send is a zero filler.
        expected.resize(c.read, 0x00);
        EXPECT_EQ(sim::i2c::external_read(), expected) << "bytes " << c.have;
    }
    I2C_close(h);
}
