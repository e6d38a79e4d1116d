// The UART driver against the simulated UART1 and its console: each mode,
// blocking and callback completion, timeouts, line errors and open/close.
#include <cstring>
#include <string>

#include <drivers/edma/edma.h>
#include <kernel/dpl/ClockP.h>

#include "hw_access.h"
#include "sim/machine.h"
#include "uart_test_config.h"

using namespace uarttest;

namespace {

// EXPECT_NE is non-fatal, so a failed open returns null and the test carries on with a null
// handle.
UART_Handle openWith(const UART_Params &p)
{
    UART_Handle h = UART_open(0, &p);
    EXPECT_NE(h, nullptr);
    return h;
}

// Transfers use firmware memory (host heap memory is not on the device's bus).
char gTx[256];

// Copies the text into gTx, so each call overwrites the data of any write still in progress; the
// count is the text length and no terminator is sent.
int32_t write(UART_Handle h, const std::string &text, UART_Transaction *t, uint32_t timeout = SystemP_WAIT_FOREVER_TICKS)
{
    static_assert(sizeof gTx >= 64, "room for the test texts");
    std::memcpy(gTx, text.data(), text.size());
    UART_Transaction_init(t);
    t->buf = gTx;
    t->count = static_cast<uint32_t>(text.size());
    t->timeout = timeout;
    return UART_write(h, t);
}

// The caller's buffer receives the data; like write, this returns UART_read's status and leaves
// the outcome in *t.
int32_t read(UART_Handle h, char *buf, uint32_t count, UART_Transaction *t, uint32_t timeout = SystemP_WAIT_FOREVER_TICKS)
{
    UART_Transaction_init(t);
    t->buf = buf;
    t->count = count;
    t->timeout = timeout;
    return UART_read(h, t);
}

// Records callback activity; tests reset it with Calls{} before the transfers they check.
struct Calls {
    int writes;
    int reads;
    UART_Transaction *last;
    bool writeCalledInside;  // before UART_write returned
};
Calls gCalls;
// Set true only around a write call, so a callback can record whether it ran before UART_write
// returned.
bool gInsideWrite;

void writeCallback(UART_Handle, UART_Transaction *t)
{
    gCalls.writes++;
    gCalls.last = t;
    gCalls.writeCalledInside = gInsideWrite;
}
void readCallback(UART_Handle, UART_Transaction *t)
{
    gCalls.reads++;
    gCalls.last = t;
}

}  // namespace

// A data length of 8, callback mode without a callback function, mode value 2u and instance 1 are
// each refused.
SIM_TEST(UartDriver, OpenChecksParametersAndRefusesASecondOpener)
{
    start();
    UART_Params p = params(UART_XFER_MODE_INTERRUPT);
    p.dataLength = 8u;
    EXPECT_EQ(UART_open(0, &p), nullptr);
    p = params(UART_XFER_MODE_INTERRUPT, UART_TRANSFER_CALLBACK);  // callback mode without a callback
    EXPECT_EQ(UART_open(0, &p), nullptr);
    p = params(2u);
    EXPECT_EQ(UART_open(0, &p), nullptr);
    EXPECT_EQ(UART_open(1, nullptr), nullptr);

    UART_Handle h = UART_open(0, nullptr);  // defaults: 115200 8N1, interrupt mode on interrupt 24
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->object->prms.intrNum, 24u);
    // 40000000 / (115200 * 16) = 21.7, which truncates to 21, and subtracting 1 gives 20.
    EXPECT_EQ(HW_RD_REG32_RAW(0x57F7F02Cu), 20u);  // SCIBAUD: 40 MHz / (115200 * 16) - 1
    EXPECT_EQ(HW_RD_REG32_RAW(0x57F7F028u), 7u);   // SCICHAR: 8 bits
    EXPECT_EQ(HW_RD_REG32_RAW(0x57F7F004u), 0x030000A2u);
    // While instance 0 is open, a second open of it returns null.
    EXPECT_EQ(UART_open(0, nullptr), nullptr);
    EXPECT_EQ(UART_getHandle(0), h);
    UART_close(h);
    EXPECT_EQ(UART_getHandle(0), nullptr);
    UART_close(h);  // closing a closed instance does nothing
    h = openWith(params(UART_XFER_MODE_INTERRUPT));
    UART_close(h);
}

// SCIBAUD = clock / (rate * 16) - 1 in 24 bits: rates it cannot hold are refused.
SIM_TEST(UartDriver, BaudRatesTheDivisorCannotMakeAreRefused)
{
    start();
    // Worked divisors: 2500000 * 16 = 40000000 gives 0; 2500001 * 16 exceeds the clock, so the
    // quotient is 0 and the result is -1; 0xFFFFFFFF * 16 wraps to 0xFFFFFFF0, which also gives
    // -1; 3 gives 40000000 / 48 = 833333, and 833333 - 1 = 833332.
    const struct {
        uint32_t baudRate;
        bool opens;
    } cases[] = {
        {2500000u, true},     // divisor 0: a sixteenth of 40 MHz
        {2500001u, false},    // above it: the divisor would be -1
        {268435456u, false},  // rate * 16 wraps to 0 in 32 bits
        {0xFFFFFFFFu, false},
        {3u, true},           // 833332: fits 24 bits
        {0u, false},
    };
    for (const auto &c : cases) {
        UART_Params p = params(UART_XFER_MODE_INTERRUPT);
        p.baudRate = c.baudRate;
        UART_Handle h = UART_open(0, &p);
        EXPECT_EQ(h != nullptr, c.opens) << c.baudRate;
        if (h != nullptr) {
            // Uses the same 32-bit formula as the driver, evaluated only for cases that opened, so
            // no zero divisor reaches it.
            EXPECT_EQ(HW_RD_REG32_RAW(0x57F7F02Cu), 40000000u / (c.baudRate * 16u) - 1u);
            UART_close(h);
        }
    }
    UART_flushTxFifo(nullptr);  // ignored, as every other call ignores a null handle
}

SIM_TEST(UartDriver, WritesAndReadsExactBytesInEveryMode)
{
    start();
    const uint32_t modes[] = {UART_XFER_MODE_POLLED, UART_XFER_MODE_INTERRUPT, UART_XFER_MODE_DMA};
    for (uint32_t mode : modes) {
        UART_Handle h = openWith(params(mode));
        // Cleared so the console holds only this mode's text.
        console().clear_output();
        const std::string text = "mode " + std::to_string(mode) + ": the quick brown fox\r\n";
        UART_Transaction t;
        EXPECT_EQ(write(h, text, &t), SystemP_SUCCESS) << "mode " << mode;
        EXPECT_EQ(t.status, UART_XFER_STATUS_OK);
        // Flushed so every byte has left the line before the console is compared.
        UART_flushTxFifo(h);
        EXPECT_EQ(console().output(), text) << "mode " << mode;

        // The bytes 0x01 and 0xFF check that non-printing values pass through unchanged.
        console().type("abc\x01\xFF");
        char buf[8] = {};
        EXPECT_EQ(read(h, buf, 5, &t), SystemP_SUCCESS) << "mode " << mode;
        EXPECT_EQ(t.status, UART_XFER_STATUS_OK);
        EXPECT_EQ(t.count, 5u);
        EXPECT_EQ(std::string(buf, 5), std::string("abc\x01\xFF", 5)) << "mode " << mode;
        UART_close(h);
    }
}

SIM_TEST(UartDriver, RefusesZeroCountNullBufferAndASecondTransferOfADirection)
{
    start();
    // The second and third arguments are the read and write transfer modes; only writes complete
    // by callback here.
    UART_Params p = params(UART_XFER_MODE_INTERRUPT, UART_TRANSFER_BLOCKING, UART_TRANSFER_CALLBACK);
    p.writeCallbackFxn = writeCallback;
    UART_Handle h = openWith(p);
    gCalls = Calls{};
    UART_Transaction t;
    EXPECT_EQ(write(h, "", &t), SystemP_FAILED);
    EXPECT_EQ(t.status, UART_XFER_STATUS_ZERO_COUNT);
    // The buffer is left as UART_Transaction_init sets it, with a count of 4.
    UART_Transaction_init(&t);
    t.count = 4;
    EXPECT_EQ(UART_write(h, &t), SystemP_FAILED);
    EXPECT_EQ(UART_write(nullptr, &t), SystemP_FAILED);

    const std::string first = "first transfer";
    UART_Transaction t1;
    UART_Transaction t2;
    EXPECT_EQ(write(h, first, &t1), SystemP_SUCCESS);  // callback mode: returns at once
    static char second[] = "second";
    UART_Transaction_init(&t2);
    t2.buf = second;
    t2.count = sizeof second - 1;
    // While the first callback write is pending, a second write in the same direction reports
    // BUSY.
    EXPECT_EQ(UART_write(h, &t2), SystemP_FAILED);
    EXPECT_EQ(t2.status, UART_XFER_STATUS_BUSY);
    // 14 characters at about 84 us each take roughly 1.2 ms, well inside 2000 us.
    waitUs(2000);
    EXPECT_EQ(gCalls.writes, 1);
    EXPECT_EQ(gCalls.last, &t1);
    EXPECT_EQ(t1.count, first.size());
    EXPECT_EQ(console().output(), first);
    UART_close(h);
}

// With the transmitter idle, the single byte completes within the call, so the callback runs
// before UART_write returns.
SIM_TEST(UartDriver, OneByteInterruptWriteCompletesInsideTheCall)
{
    start();
    UART_Params p = params(UART_XFER_MODE_INTERRUPT, UART_TRANSFER_BLOCKING, UART_TRANSFER_CALLBACK);
    p.writeCallbackFxn = writeCallback;
    UART_Handle h = openWith(p);
    gCalls = Calls{};
    UART_Transaction t;
    gInsideWrite = true;
    EXPECT_EQ(write(h, "!", &t), SystemP_SUCCESS);
    gInsideWrite = false;
    EXPECT_EQ(gCalls.writes, 1);
    EXPECT_TRUE(gCalls.writeCalledInside);
    EXPECT_EQ(t.status, UART_XFER_STATUS_OK);
    EXPECT_EQ(t.count, 1u);
    // The driver has already cleared its pending write when the call returns.
    EXPECT_EQ(h->object->writeTrans, nullptr);
    UART_close(h);
}

// A byte already waiting completes a one-byte callback read as soon as the
// receive interrupt is enabled, inside the call: its count stays 1.
SIM_TEST(UartDriver, CallbackReadCompletedInsideTheCallKeepsItsCount)
{
    start();
    UART_Params p = params(UART_XFER_MODE_INTERRUPT, UART_TRANSFER_CALLBACK);
    p.readCallbackFxn = readCallback;
    UART_Handle h = openWith(p);
    console().type("q");
    // 1000 us is far more than one character time, so the byte is waiting before the read starts.
    waitUs(1000);
    gCalls = Calls{};
    char c = 0;
    UART_Transaction t;
    EXPECT_EQ(read(h, &c, 1, &t), SystemP_SUCCESS);
    EXPECT_EQ(gCalls.reads, 1);
    EXPECT_EQ(c, 'q');
    EXPECT_EQ(t.count, 1u);
    UART_close(h);
}

SIM_TEST(UartDriver, TimeoutsInEveryModeFreeTheSlotAndLeaveNothingBehind)
{
    start();
    struct Case {
        uint32_t mode;
        uint32_t timeout;
        int32_t expected;
        uint32_t slack;  // ticks a wait may run past its time-out: a semaphore
                         // wait starts between two ticks, a polled wait at one
    };
    // Polled reads report TIMED_OUT, while interrupt and DMA reads report FAILED; every case sets
    // status TIMEOUT.
    const Case cases[] = {
        {UART_XFER_MODE_POLLED, 0u, SystemP_TIMED_OUT, 0u},
        {UART_XFER_MODE_POLLED, 5u, SystemP_TIMED_OUT, 0u},
        {UART_XFER_MODE_INTERRUPT, 10u, SystemP_FAILED, 1u},
        {UART_XFER_MODE_DMA, 100u, SystemP_FAILED, 1u},
    };
    for (const Case &c : cases) {
        UART_Handle h = openWith(params(c.mode));
        char buf[4] = {'-', '-', '-', '-'};
        UART_Transaction t;
        const uint32_t before = ClockP_getTicks();
        EXPECT_EQ(read(h, buf, 2, &t, c.timeout), c.expected) << "mode " << c.mode;
        const uint32_t elapsed = ClockP_getTicks() - before;
        EXPECT_GE(elapsed, c.timeout) << "mode " << c.mode;
        EXPECT_LE(elapsed, c.timeout + c.slack) << "mode " << c.mode;
        EXPECT_EQ(t.status, UART_XFER_STATUS_TIMEOUT);
        // Nothing was typed, so no byte was counted.
        EXPECT_EQ(t.count, 0u);
        EXPECT_EQ(h->object->readTrans, nullptr);
        // A character arriving later must not land in the abandoned buffer,
        // and the next read gets it and returns only once its data is there.
        console().type("xy");
        // Two characters take about 170 us, so 500 us lets both arrive before the buffers are
        // checked.
        waitUs(500);
        EXPECT_EQ(buf[0], '-') << "mode " << c.mode;
        char next[2] = {};
        EXPECT_EQ(read(h, next, 2, &t, 50u), SystemP_SUCCESS) << "mode " << c.mode;
        EXPECT_EQ(std::string(next, 2), "xy");
        UART_close(h);
    }
}

// A polled write longer than its time-out (200 characters at 115200 bit/s
// take 17 ms) stops at the tick its time-out ends, with the count it sent.
SIM_TEST(UartDriver, PolledWriteStopsAtItsTimeout)
{
    start();
    UART_Handle h = openWith(params(UART_XFER_MODE_POLLED));
    // Both a zero and a five-tick timeout must end on exactly that tick.
    for (const uint32_t timeout : {0u, 5u}) {
        UART_Transaction t;
        const uint32_t before = ClockP_getTicks();
        EXPECT_EQ(write(h, std::string(200, 'w'), &t, timeout), SystemP_TIMED_OUT) << timeout;
        EXPECT_EQ(ClockP_getTicks() - before, timeout);
        EXPECT_EQ(t.status, UART_XFER_STATUS_TIMEOUT);
        // Even with a zero timeout, at least one byte goes out, and the write never finishes all
        // 200.
        EXPECT_GT(t.count, 0u);
        EXPECT_LT(t.count, 200u);
        EXPECT_EQ(h->object->writeTrans, nullptr);
    }
    UART_close(h);
}

SIM_TEST(UartDriver, LineErrorsFailTheReadWithTheirStatus)
{
    start();
    struct Case {
        uint32_t flags;
        uint32_t status;
    };
    const Case cases[] = {
        {sim::Uart::kFramingError, UART_XFER_STATUS_ERR_FLAG26},
        {sim::Uart::kParityError, UART_XFER_STATUS_ERR_FLAG24},
        {sim::Uart::kOverrunError, UART_XFER_STATUS_ERR_FLAG25},
        {sim::Uart::kParityError | sim::Uart::kOverrunError, UART_XFER_STATUS_ERR_FLAG24},
        // Overrun, then framing, then parity: a later flag overrides an earlier one.
        {sim::Uart::kFramingError | sim::Uart::kOverrunError, UART_XFER_STATUS_ERR_FLAG26},
        {sim::Uart::kFramingError | sim::Uart::kParityError, UART_XFER_STATUS_ERR_FLAG24},
    };
    const uint32_t modes[] = {UART_XFER_MODE_POLLED, UART_XFER_MODE_INTERRUPT, UART_XFER_MODE_DMA};
    for (uint32_t mode : modes) {
        // Every error case runs in each mode on one open instance.
        UART_Handle h = openWith(params(mode));
        for (const Case &c : cases) {
            char buf[3] = {};
            UART_Transaction t;
            console().type("e", c.flags);  // the last byte of the read carries the error
            console().type("");
            EXPECT_EQ(read(h, buf, 1, &t, 100u), SystemP_FAILED) << "mode " << mode << " flags " << c.flags;
            EXPECT_EQ(t.status, c.status) << "mode " << mode << " flags " << c.flags;
            // Checked after each case, so the count must be 1 each time rather than growing across
            // cases.
            EXPECT_EQ(h->object->readErrorCnt, 1u);
            EXPECT_EQ(h->object->readTrans, nullptr);
            // The three error flag bits in the flag register must be clear after each failed read.
            EXPECT_EQ(HW_RD_REG32_RAW(0x57F7F01Cu) & 0x07000000u, 0u);  // flags cleared
        }
        UART_close(h);
    }
}

SIM_TEST(UartDriver, CallbackModeReadsInInterruptAndDmaModes)
{
    start();
    const uint32_t modes[] = {UART_XFER_MODE_INTERRUPT, UART_XFER_MODE_DMA};
    for (uint32_t mode : modes) {
        UART_Params p = params(mode, UART_TRANSFER_CALLBACK, UART_TRANSFER_CALLBACK);
        p.readCallbackFxn = readCallback;
        p.writeCallbackFxn = writeCallback;
        UART_Handle h = openWith(p);
        gCalls = Calls{};
        char buf[4] = {};
        UART_Transaction t;
        // In callback mode the read returns at once with no callback yet.
        EXPECT_EQ(read(h, buf, 4, &t), SystemP_SUCCESS);
        EXPECT_EQ(gCalls.reads, 0);
        console().type("wxyz");
        // Four characters take about 340 us, inside the 1000 us wait.
        waitUs(1000);
        EXPECT_EQ(gCalls.reads, 1) << "mode " << mode;
        EXPECT_EQ(gCalls.last, &t);
        EXPECT_EQ(t.status, UART_XFER_STATUS_OK);
        EXPECT_EQ(t.count, 4u) << "mode " << mode;
        EXPECT_EQ(std::string(buf, 4), "wxyz");
        UART_Transaction w;
        EXPECT_EQ(write(h, "done", &w), SystemP_SUCCESS);
        waitUs(1000);
        EXPECT_EQ(gCalls.writes, 1) << "mode " << mode;
        EXPECT_EQ(w.status, UART_XFER_STATUS_OK);
        EXPECT_EQ(w.count, 4u) << "mode " << mode;
        UART_close(h);
    }
}

// Closing with a callback read half done ends it: the bytes received so far
// are its count, nothing more lands in its buffer, and the instance opened
// again takes a new read.
SIM_TEST(UartDriver, CloseEndsATransferStillRunning)
{
    start();
    {
        // A polled write that timed out leaves nothing for a later close to end.
        UART_Handle h = openWith(params(UART_XFER_MODE_POLLED));
        UART_Transaction t;
        EXPECT_EQ(write(h, std::string(200, 'w'), &t, 0u), SystemP_TIMED_OUT);
        UART_close(h);
    }
    const uint32_t modes[] = {UART_XFER_MODE_INTERRUPT, UART_XFER_MODE_DMA};
    for (uint32_t mode : modes) {
        UART_Params p = params(mode, UART_TRANSFER_CALLBACK);
        p.readCallbackFxn = readCallback;
        UART_Handle h = openWith(p);
        gCalls = Calls{};
        char buf[5] = {'-', '-', '-', '-', '-'};
        UART_Transaction t;
        EXPECT_EQ(read(h, buf, 4, &t), SystemP_SUCCESS);
        console().type("ab");
        waitUs(1000);
        // Close runs while two of the four bytes are in; it ends the read without calling the
        // callback.
        UART_close(h);
        EXPECT_EQ(t.count, 2u) << "mode " << mode;
        EXPECT_EQ(h->object->readTrans, nullptr) << "mode " << mode;
        EXPECT_EQ(gCalls.reads, 0);
        // The same parameters reopen the instance; the earlier close left gCalls.reads at 0, so
        // this read's callback brings it to 1.
        h = openWith(p);
        char next[2] = {};
        UART_Transaction n;
        EXPECT_EQ(read(h, next, 2, &n), SystemP_SUCCESS) << "mode " << mode;
        console().type("cd");
        waitUs(1000);
        EXPECT_EQ(gCalls.reads, 1) << "mode " << mode;
        EXPECT_EQ(n.status, UART_XFER_STATUS_OK) << "mode " << mode;
        EXPECT_EQ(std::string(next, 2), "cd") << "mode " << mode;
        // "cd" did not reach the abandoned buffer, so only "ab" sits there.
        EXPECT_EQ(std::string(buf, 5), "ab---") << "mode " << mode;
        UART_close(h);
    }
}

SIM_TEST(UartDma, ReadUsesChannel34AndCompletesThroughTheCompletionInterrupt)
{
    start();
    UART_Handle h = openWith(params(UART_XFER_MODE_DMA));
    // 34 and 35 are the receive and transmit request events that the UART model raises.
    EXPECT_EQ(h->object->rxEdmaParams.edmaChId, 34u);
    EXPECT_EQ(h->object->txEdmaParams.edmaChId, 35u);
    console().type("12345678");
    char buf[8] = {};
    UART_Transaction t;
    EXPECT_EQ(read(h, buf, 8, &t), SystemP_SUCCESS);
    EXPECT_EQ(t.status, UART_XFER_STATUS_OK);
    EXPECT_EQ(std::string(buf, 8), "12345678");
    UART_close(h);
    // Closing released the channels: the instance opens again.
    h = openWith(params(UART_XFER_MODE_DMA));
    UART_close(h);
}

SIM_TEST(UartDma, AnEventLatchedWhileTheChannelWasOffMovesNothing)
{
    start();
    UART_Handle h = openWith(params(UART_XFER_MODE_DMA));
    // Stale requests of both directions, raised while their channels are off.
    sim::Machine::instance().bus().dma_event(0, h->object->rxEdmaParams.edmaChId);
    sim::Machine::instance().bus().dma_event(0, h->object->txEdmaParams.edmaChId);
    console().type("abcd");
    char buf[4] = {};
    UART_Transaction t;
    EXPECT_EQ(read(h, buf, 4, &t), SystemP_SUCCESS);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(write(h, "wxyz", &t), SystemP_SUCCESS);
    UART_flushTxFifo(h);
    EXPECT_EQ(console().output(), "wxyz");
    UART_close(h);
}

SIM_TEST(UartDma, PolledCompletionWithoutTheEdmaInterrupt)
{
    // start(false) runs without the EDMA completion interrupt, so the write must complete by
    // polling.
    start(false);
    UART_Handle h = openWith(params(UART_XFER_MODE_DMA));
    UART_Transaction t;
    EXPECT_EQ(write(h, "polled dma", &t), SystemP_SUCCESS);
    EXPECT_EQ(t.status, UART_XFER_STATUS_OK);
    UART_flushTxFifo(h);
    EXPECT_EQ(console().output(), "polled dma");
    UART_close(h);
}

SIM_TEST(UartDma, OpenFailsWhenTheTransmitChannelIsTakenAndLeavesNothingAllocated)
{
    start();
    EDMA_Handle e = EDMA_getHandle(0);
    uint32_t ch = 35;
    // Channel 35 is taken before the UART opens.
    ASSERT_EQ(EDMA_allocDmaChannel(e, &ch), SystemP_SUCCESS);
    EXPECT_EQ(UART_open(0, nullptr) != nullptr, true);  // interrupt mode is unaffected
    UART_close(UART_getHandle(0));
    UART_Params p = params(UART_XFER_MODE_DMA);
    EXPECT_EQ(UART_open(0, &p), nullptr);
    // After the failed open, channel 34, a TCC and a PaRAM set can still be allocated, so open
    // kept none of them.
    uint32_t rx = 34;  // the receive side was released again
    EXPECT_EQ(EDMA_allocDmaChannel(e, &rx), SystemP_SUCCESS);
    uint32_t tcc = 0;
    EXPECT_EQ(EDMA_allocTcc(e, &tcc), SystemP_SUCCESS);
    uint32_t param = 0;
    EXPECT_EQ(EDMA_allocParam(e, &param), SystemP_SUCCESS);
}

SIM_TEST(UartDma, CountsAboveOneDmaTransferAreRefused)
{
    start();
    UART_Handle h = openWith(params(UART_XFER_MODE_DMA));
    static char big[70000];
    UART_Transaction t;
    // A buffer of 70000 bytes ensures that only the count of 65536 causes the refusal.
    EXPECT_EQ(read(h, big, 65536, &t), SystemP_FAILED);
    EXPECT_EQ(h->object->readTrans, nullptr);
    UART_close(h);
}
