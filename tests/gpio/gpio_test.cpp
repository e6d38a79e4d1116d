// The GPIO driver through the simulated module, and the module's pins,
// edges and interrupt lines as seen by the peer at its pins.
#include <vector>

#include <drivers/gpio/gpio.h>
#include <kernel/dpl/HwiP.h>

#include "cpu_m4.h"
#include "hw_access.h"
#include "sim/models/gpio.h"
#include "sim/testing.h"

namespace {

constexpr uint32_t kBase = GPIO_BASE_ADDR;
// On a Cortex-M, external interrupt line n is exception 16 + n, so this is the vector that the low
// line raises.
constexpr uint32_t kLowIntNum = 16u + sim::gpio::kLowLine;  // exception 23

sim::Bus &bus() { return sim::Machine::instance().bus(); }
// Raw register access beside the driver, used to seed registers before a call and to read back
// what the call left.
uint32_t rd(uint32_t offset) { return HW_RD_REG32_RAW(kBase + offset); }
void wr(uint32_t offset, uint32_t value) { HW_WR_REG32_RAW(kBase + offset, value); }

// The writes to the module while it exists.
class Writes {
public:
    // While a Writes lives, the bus appends every access to log_, and the destructor detaches it,
    // so the log spans exactly this scope.
    Writes() { bus().set_access_log(&log_); }
    ~Writes() { bus().set_access_log(nullptr); }
    // Copies are deleted because the bus holds the address of this object's log_, and a copy's
    // destructor would detach it early.
    Writes(const Writes &) = delete;
    Writes &operator=(const Writes &) = delete;
    std::vector<sim::Access> get() const
    {
        std::vector<sim::Access> w;
        for (const sim::Access &a : log_) {
            // With unsigned addresses, one below kBase wraps to a large value, so this single
            // comparison keeps only writes inside the module's window.
            if (a.is_write && a.addr - kBase < sim::gpio::kSize) {
                w.push_back(a);
            }
        }
        return w;
    }

private:
    std::vector<sim::Access> log_;
};

// An input pin with a falling-edge interrupt on the low-priority line.
void armFallingEdge(uint32_t pin)
{
    GPIO_setDirMode(kBase, pin, GPIO_DIRECTION_INPUT);
    // Each call must return 0. Value 2 leaves the polarity and both-edges bits clear (see
    // TriggerAndLineBits), and the edge tests below show that this means falling edges only.
    EXPECT_EQ(GPIO_ignoreOrHonorPolarity(kBase, pin, 2), 0);
    EXPECT_EQ(GPIO_setTrigType(kBase, pin, 2), 0);
    EXPECT_EQ(GPIO_markHighLowLevelInterrupt(kBase, pin, GPIO_INTR_LEVEL_LOW_LINE), 0);
    EXPECT_EQ(GPIO_enableInterrupt(kBase, pin), 0);
}

// Volatile because lowLineIsr writes them while the waiting loop reads them.
volatile uint32_t gIsrCount;
volatile uint32_t gIsrCode;

void lowLineIsr(void *args)
{
    const uint32_t pin = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(args));
    // Read before clearing, so gIsrCode holds the code seen at entry: the pin plus one, which is 6
    // for pin 5.
    gIsrCode = GPIO_getHighLowLevelPendingInterrupt(kBase, GPIO_INTR_LEVEL_LOW_LINE);
    (void)GPIO_clearInterrupt(kBase, pin);
    gIsrCount = gIsrCount + 1u;
}

}  // namespace

// Each call must reach the module as one write of only its pin's bit. Ports are eight pins wide,
// so pin 13 is port 1 bit 5 (0x20) and pin 63 is port 7 bit 7 (0x80).
SIM_TEST(GpioDriver, SingleStoresOfTheRightBits)
{
    struct Case {
        const char *what;
        void (*call)();
        uint32_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"module enable", [] { GPIO_moduleEnable(kBase); }, GPIO_MODULE_CONTROL, 1u},
        {"pin 5 high", [] { GPIO_pinWriteHigh(kBase, 5); }, GPIO_PORT_SET(0), 0x20u},
        {"pin 13 low", [] { GPIO_pinWriteLow(kBase, 13); }, GPIO_PORT_CLEAR(1), 0x20u},
        {"pin 63 high", [] { GPIO_pinWriteHigh(kBase, 63); }, GPIO_PORT_SET(7), 0x80u},
        {"enable pin 31", [] { (void)GPIO_enableInterrupt(kBase, 31); }, GPIO_INTR_ENABLE_SET, 0x80000000u},
        {"disable pin 3", [] { (void)GPIO_disableInterrupt(kBase, 3); }, GPIO_INTR_ENABLE_CLEAR, 0x8u},
        {"pin 64 acts on bit 0", [] { (void)GPIO_enableInterrupt(kBase, 64); }, GPIO_INTR_ENABLE_SET, 0x1u},
    };
    for (const Case &c : cases) {
        // A fresh log per case holds only that call's writes.
        Writes log;
        c.call();
        const auto w = log.get();
        ASSERT_EQ(w.size(), 1u) << c.what;
        EXPECT_EQ(w[0].addr, kBase + c.offset) << c.what;
        EXPECT_EQ(w[0].value, c.value) << c.what;
    }
}

SIM_TEST(GpioDriver, PinsWithoutAnInterruptBitAreRefusedWithoutAWrite)
{
    // Together with the pin 64 case above, the refusal follows bit 5 (0x20) of the pin number: 32,
    // 33, 63 and 96 set it, while 64 clears it and lands on bit 0.
    const uint32_t pins[] = {32u, 33u, 63u, 0x20u | 64u};
    for (uint32_t pin : pins) {
        Writes log;
        EXPECT_EQ(GPIO_enableInterrupt(kBase, pin), -1) << pin;
        EXPECT_EQ(GPIO_disableInterrupt(kBase, pin), -1) << pin;
        EXPECT_EQ(GPIO_clearInterrupt(kBase, pin), -1) << pin;
        EXPECT_EQ(GPIO_setTrigType(kBase, pin, 1), -1) << pin;
        EXPECT_EQ(GPIO_ignoreOrHonorPolarity(kBase, pin, 3), -1) << pin;
        EXPECT_EQ(GPIO_markHighLowLevelInterrupt(kBase, pin, 1), -1) << pin;
        EXPECT_TRUE(log.get().empty()) << pin;
    }
}

SIM_TEST(GpioDriver, DirectionChangesOnlyThePinsBit)
{
    // Pin 13 is bit 5 of port 1: output turns 0x9F into 0xBF, input clears 0x20 again, and the
    // seeded bits are left as they were.
    wr(GPIO_PORT_DIR(1), 0x9Fu);
    GPIO_setDirMode(kBase, 13, GPIO_DIRECTION_OUTPUT);
    EXPECT_EQ(rd(GPIO_PORT_DIR(1)), 0xBFu);
    GPIO_setDirMode(kBase, 13, GPIO_DIRECTION_INPUT);
    EXPECT_EQ(rd(GPIO_PORT_DIR(1)), 0x9Fu);
    EXPECT_EQ(rd(GPIO_PORT_DIR(0)), 0u);
}

SIM_TEST(GpioDriver, TriggerAndLineBits)
{
    struct Case {
        uint32_t polLevel;
        uint32_t polarity;   // expected bit 4 of the polarity register
        uint32_t bothEdges;  // expected bit 4 of the both-edges register
    };
    // Bit 4 starts set in both registers, so a 0 proves the driver cleared it. With both calls
    // given the same value, 1 sets polarity only, 3 sets both-edges only, and 0 and 2 set neither.
    const Case cases[] = {{0u, 0u, 0u}, {1u, 1u, 0u}, {2u, 0u, 0u}, {3u, 0u, 1u}};
    for (const Case &c : cases) {
        wr(GPIO_INTR_POLARITY, 0x10u);
        wr(GPIO_INTR_BOTH_EDGES, 0x10u);
        EXPECT_EQ(GPIO_setTrigType(kBase, 4, c.polLevel), 0);
        EXPECT_EQ(GPIO_ignoreOrHonorPolarity(kBase, 4, c.polLevel), 0);
        EXPECT_EQ(rd(GPIO_INTR_POLARITY), c.polarity << 4) << c.polLevel;
        EXPECT_EQ(rd(GPIO_INTR_BOTH_EDGES), c.bothEdges << 4) << c.polLevel;
    }
    // Value 1 routes to the high-line register and any other value, 0 or 7, to the low one: pin 2
    // gives 0x4, while pins 3 and 6 give 0x8 | 0x40 = 0x48.
    EXPECT_EQ(GPIO_markHighLowLevelInterrupt(kBase, 2, 1), 0);
    EXPECT_EQ(GPIO_markHighLowLevelInterrupt(kBase, 3, 0), 0);
    EXPECT_EQ(GPIO_markHighLowLevelInterrupt(kBase, 6, 7), 0);
    EXPECT_EQ(rd(GPIO_INTR_LEVEL_HIGH), 0x4u);
    EXPECT_EQ(rd(GPIO_INTR_LEVEL_LOW), 0x48u);
}

SIM_TEST(GpioModel, OutputsFollowSetAndClearOnlyWhileEnabled)
{
    GPIO_setDirMode(kBase, 5, GPIO_DIRECTION_OUTPUT);
    GPIO_pinWriteHigh(kBase, 5);
    EXPECT_FALSE(sim::gpio::level(5)) << "a disabled module drives nothing";
    GPIO_moduleEnable(kBase);
    GPIO_pinWriteHigh(kBase, 5);
    // Each history entry carries the bus time of the change, which must equal the time read right
    // after this write.
    const sim::Time high = bus().now();
    EXPECT_TRUE(sim::gpio::level(5));
    EXPECT_FALSE(sim::gpio::level(4));
    GPIO_pinWriteLow(kBase, 5);
    EXPECT_FALSE(sim::gpio::level(5));
    const auto &h = sim::gpio::history(5);
    // Only two changes: the write made while disabled left none behind, even once the module was
    // enabled.
    ASSERT_EQ(h.size(), 2u);
    EXPECT_TRUE(h[0].level);
    EXPECT_EQ(h[0].at, high);
    EXPECT_FALSE(h[1].level);
    EXPECT_GT(h[1].at, h[0].at);
}

SIM_TEST(GpioModel, QualifyingEdgesFlagTheLowLineAndItsOffset)
{
    GPIO_moduleEnable(kBase);
    armFallingEdge(5);
    // 0 means nothing is pending on that line; otherwise the code is the pin plus one.
    EXPECT_EQ(GPIO_getHighLowLevelPendingInterrupt(kBase, 0), 0u) << "nothing pending";
    sim::gpio::drive(5, true);
    EXPECT_EQ(rd(GPIO_INTR_FLAG), 0u) << "a rising edge does not qualify";
    sim::gpio::drive(5, false);
    // The falling edge latches bit 5 (0x20), and the low line reports 5 + 1 = 6.
    EXPECT_EQ(rd(GPIO_INTR_FLAG), 0x20u);
    EXPECT_EQ(GPIO_getHighLowLevelPendingInterrupt(kBase, 0), 6u);
    EXPECT_EQ(GPIO_getHighLowLevelPendingInterrupt(kBase, 1), 0u) << "not routed to the high line";
    EXPECT_EQ(GPIO_clearInterrupt(kBase, 5), 0);
    EXPECT_EQ(GPIO_getHighLowLevelPendingInterrupt(kBase, 0), 0u);

    // Both edges; then a disabled pin latches nothing.
    EXPECT_EQ(GPIO_ignoreOrHonorPolarity(kBase, 5, 3), 0);
    sim::gpio::drive(5, true);
    EXPECT_EQ(rd(GPIO_INTR_FLAG), 0x20u);
    EXPECT_EQ(GPIO_clearInterrupt(kBase, 5), 0);
    EXPECT_EQ(GPIO_disableInterrupt(kBase, 5), 0);
    sim::gpio::drive(5, false);
    EXPECT_EQ(rd(GPIO_INTR_FLAG), 0u);
}

SIM_TEST(GpioModel, AcknowledgingOnePinKeepsAnotherPending)
{
    GPIO_moduleEnable(kBase);
    armFallingEdge(2);
    armFallingEdge(9);
    for (uint32_t pin : {2u, 9u}) {
        sim::gpio::drive(pin, true);
        sim::gpio::drive(pin, false);
    }
    // With pins 2 and 9 pending, the lower pin wins: 2 + 1 = 3, then 9 + 1 = 10 once pin 2 is
    // cleared.
    EXPECT_EQ(GPIO_getHighLowLevelPendingInterrupt(kBase, 0), 3u) << "the lowest pending pin";
    EXPECT_EQ(GPIO_clearInterrupt(kBase, 2), 0);
    EXPECT_EQ(rd(GPIO_INTR_FLAG), 1u << 9) << "pin 9's interrupt is not lost";
    EXPECT_EQ(GPIO_getHighLowLevelPendingInterrupt(kBase, 0), 10u);
}

SIM_TEST(GpioModel, ButtonPressesRaiseInterrupt23)
{
    gIsrCount = 0;
    HwiP_init();
    HwiP_enable();
    GPIO_moduleEnable(kBase);
    armFallingEdge(5);
    HwiP_Params params;
    HwiP_Params_init(&params);
    params.intNum = kLowIntNum;
    params.callback = lowLineIsr;
    params.args = reinterpret_cast<void *>(uintptr_t{5});
    HwiP_Object hwi;
    ASSERT_EQ(HwiP_construct(&hwi, &params), 0);

    const sim::Time start = bus().now();
    // The button is released (high) at 1 ms, then pressed every 10 ms for 2 ms, three times:
    // falling edges at 11, 21 and 31 ms, each released 2 ms later.
    sim::gpio::press_button(5, start + sim::milliseconds(1), sim::milliseconds(10), sim::milliseconds(2), 3);
    // Cpu_wfi sleeps until an interrupt, so the loop moves on only as the handler runs.
    while (gIsrCount < 3u) {
        Cpu_wfi();
    }
    EXPECT_LT(bus().now(), start + sim::milliseconds(32)) << "presses at 11, 21 and 31 ms, each taken as it comes";
    // Idling past the last release shows that the rising edges raise nothing more.
    sim::cpu::idle_until(start + sim::milliseconds(40));
    EXPECT_EQ(gIsrCount, 3u);
    EXPECT_EQ(gIsrCode, 6u);
    const auto &h = sim::gpio::history(5);
    ASSERT_EQ(h.size(), 7u) << "released, then three presses";
    EXPECT_TRUE(h[0].level);
    for (uint32_t i = 1; i < 7; i += 2) {
        EXPECT_FALSE(h[i].level);
        EXPECT_EQ(h[i + 1].at - h[i].at, sim::milliseconds(2));
    }
    // hwi lives in this stack frame, so it is destructed before the frame ends.
    HwiP_destruct(&hwi);
}

SIM_TEST(GpioModel, AHighRoutedPinShowsOnTheHighLineOnly)
{
    GPIO_moduleEnable(kBase);
    armFallingEdge(12);
    // This later mark takes pin 12 off the low line that armFallingEdge chose, as the 0 on the low
    // line below confirms.
    EXPECT_EQ(GPIO_markHighLowLevelInterrupt(kBase, 12, GPIO_INTR_LEVEL_HIGH_LINE), 0);
    sim::gpio::drive(12, true);
    sim::gpio::drive(12, false);
    EXPECT_EQ(GPIO_getHighLowLevelPendingInterrupt(kBase, GPIO_INTR_LEVEL_HIGH_LINE), 13u);
    EXPECT_EQ(GPIO_getHighLowLevelPendingInterrupt(kBase, GPIO_INTR_LEVEL_LOW_LINE), 0u);
    EXPECT_EQ(GPIO_clearInterrupt(kBase, 12), 0);
    EXPECT_EQ(GPIO_getHighLowLevelPendingInterrupt(kBase, GPIO_INTR_LEVEL_HIGH_LINE), 0u);
}
