// The UART model at register level: character timing, flags, interrupt
// level, DMA requests and the console peer.
#include <vector>

#include "hw_access.h"
#include "sim/models/uart.h"
#include "sim/testing.h"

namespace {

constexpr uint32_t kBase = 0x57F7F000u;
constexpr uint32_t kGcr0 = kBase + 0x00u;
constexpr uint32_t kGcr1 = kBase + 0x04u;
constexpr uint32_t kSetInt = kBase + 0x0Cu;
constexpr uint32_t kClearInt = kBase + 0x10u;
constexpr uint32_t kFlr = kBase + 0x1Cu;
constexpr uint32_t kChar = kBase + 0x28u;
constexpr uint32_t kBaud = kBase + 0x2Cu;
constexpr uint32_t kRd = kBase + 0x34u;
constexpr uint32_t kTd = kBase + 0x38u;
constexpr uint32_t kIspr1 = 0xE000E204u;  // pending word of lines 32-63
constexpr uint32_t kLine62 = 1u << 30;

// 10 bits x 16 x 21 clocks at 40 MHz.
constexpr sim::Time kCharTime = sim::microseconds(84);

struct DmaCounter : sim::DmaEventSink {
    std::vector<uint32_t> events;
    void dma_event(uint32_t event) override { events.push_back(event); }
};
DmaCounter gDma;

sim::Bus &bus() { return sim::Machine::instance().bus(); }
sim::ConsolePeer &console() { return sim::uarts::console(1); }

// The driver's configuration sequence for 115200 8N1 at 40 MHz.
void configure()
{
    bus().signal("clk.uart1.hz").set(40000000);
    bus().signal("clk.uart1.gate").set(0);
    gDma.events.clear();
    bus().attach_dma(0, gDma);
    console().clear_output();
    HW_WR_REG32_RAW(kGcr0, 1u);
    HW_WR_REG32_RAW(kGcr1, 0x03000022u);
    HW_WR_REG32_RAW(kClearInt, 0xFFFFFFFFu);
    HW_WR_REG32_RAW(kChar, 7u);
    HW_WR_REG32_RAW(kBaud, 20u);
    HW_WR_REG32_RAW(kGcr1, 0x030000A2u);
}

void waitFor(sim::Time t) { sim::cpu::idle_until(bus().now() + t); }

}  // namespace

SIM_TEST(UartModel, TransmitterTakesOneCharacterTimePerByte)
{
    configure();
    EXPECT_EQ(HW_RD_REG32_RAW(kFlr) & 0x900u, 0x900u);  // ready and empty
    HW_WR_REG32_RAW(kTd, 'A');  // goes straight to the shift register
    EXPECT_EQ(HW_RD_REG32_RAW(kFlr) & 0x900u, 0x100u);  // ready again, not empty
    HW_WR_REG32_RAW(kTd, 'B');  // waits in the buffer
    EXPECT_EQ(HW_RD_REG32_RAW(kFlr) & 0x900u, 0x000u);
    waitFor(kCharTime);
    EXPECT_EQ(console().output(), "A");
    EXPECT_EQ(HW_RD_REG32_RAW(kFlr) & 0x900u, 0x100u);
    waitFor(kCharTime);
    EXPECT_EQ(console().output(), "AB");
    EXPECT_EQ(HW_RD_REG32_RAW(kFlr) & 0x900u, 0x900u);
}

SIM_TEST(UartModel, ReceivedByteWaitsInTheHoldingRegisterUntilRead)
{
    configure();
    console().type("xy");
    EXPECT_EQ(HW_RD_REG32_RAW(kFlr) & 0x200u, 0u);
    waitFor(kCharTime);
    EXPECT_EQ(HW_RD_REG32_RAW(kFlr) & 0x200u, 0x200u);
    waitFor(10 * kCharTime);  // the second byte is held, no overrun
    EXPECT_EQ(HW_RD_REG32_RAW(kFlr) & 0x07000200u, 0x200u);
    EXPECT_EQ(HW_RD_REG32_RAW(kRd), static_cast<uint32_t>('x'));
    EXPECT_EQ(HW_RD_REG32_RAW(kFlr) & 0x200u, 0u);
    waitFor(kCharTime);
    EXPECT_EQ(HW_RD_REG32_RAW(kRd), static_cast<uint32_t>('y'));
    EXPECT_EQ(console().pending_input(), 0u);
}

SIM_TEST(UartModel, InterruptLevelFollowsFlagsAndEnables)
{
    configure();
    EXPECT_EQ(HW_RD_REG32_RAW(kIspr1) & kLine62, 0u);
    HW_WR_REG32_RAW(kSetInt, 0x100u);  // transmit interrupt while ready: asserted
    EXPECT_NE(HW_RD_REG32_RAW(kIspr1) & kLine62, 0u);
    HW_WR_REG32_RAW(kClearInt, 0x100u);
    HW_WR_REG32_RAW(0xE000E284u, kLine62);  // clear pending: the line is low now
    EXPECT_EQ(HW_RD_REG32_RAW(kIspr1) & kLine62, 0u);
    // A framing error with its interrupt enabled asserts the line until cleared.
    HW_WR_REG32_RAW(kSetInt, 0x07000000u);
    console().type("z", sim::Uart::kFramingError);
    waitFor(kCharTime);
    EXPECT_EQ(HW_RD_REG32_RAW(kFlr) & 0x07000000u, sim::Uart::kFramingError);
    EXPECT_NE(HW_RD_REG32_RAW(kIspr1) & kLine62, 0u);
    HW_WR_REG32_RAW(kFlr, 0x07000000u);
    EXPECT_EQ(HW_RD_REG32_RAW(kFlr) & 0x07000000u, 0u);
    HW_WR_REG32_RAW(0xE000E284u, kLine62);
    EXPECT_EQ(HW_RD_REG32_RAW(kIspr1) & kLine62, 0u);
}

SIM_TEST(UartModel, DmaRequestsOnRisingEdgesIncludingAtEnable)
{
    configure();
    HW_WR_REG32_RAW(kSetInt, 0x10000u);  // transmitter is ready: one request at once
    EXPECT_EQ(gDma.events, (std::vector<uint32_t>{35}));
    HW_WR_REG8_RAW(kTd, 'q');  // the DMA's byte write: straight to the shifter, ready rises again
    EXPECT_EQ(gDma.events, (std::vector<uint32_t>{35, 35}));
    HW_WR_REG32_RAW(kClearInt, 0x10000u);
    console().type("r");
    waitFor(kCharTime);
    HW_WR_REG32_RAW(kSetInt, 0x40000u);  // a byte is ready: a receive request at once
    HW_WR_REG32_RAW(kSetInt, 0x20000u);  // the second enable bit adds no request
    EXPECT_EQ(gDma.events, (std::vector<uint32_t>{35, 35, 34}));
    EXPECT_EQ(HW_RD_REG8_RAW(kRd), 'r');
}

SIM_TEST(UartModel, SoftwareResetAbandonsTransfersAndTheClockGateStopsTheLine)
{
    configure();
    HW_WR_REG32_RAW(kTd, 'A');
    HW_WR_REG32_RAW(kGcr1, 0x03000022u);  // back into reset mid-character
    waitFor(2 * kCharTime);
    EXPECT_EQ(console().output(), "");
    EXPECT_EQ(HW_RD_REG32_RAW(kFlr) & 0x900u, 0x900u);
    HW_WR_REG32_RAW(kGcr1, 0x030000A2u);
    HW_WR_REG32_RAW(kTd, 'B');
    waitFor(kCharTime / 2);
    bus().signal("clk.uart1.gate").set(1);  // gated mid-character: the line pauses
    HW_WR_REG32_RAW(kTd, 'C');
    waitFor(3 * kCharTime);
    EXPECT_EQ(console().output(), "");
    bus().signal("clk.uart1.gate").set(0);  // and resumes where it stopped
    waitFor(kCharTime / 2 + sim::microseconds(1));
    EXPECT_EQ(console().output(), "B");
    waitFor(kCharTime);
    EXPECT_EQ(console().output(), "BC");
}
