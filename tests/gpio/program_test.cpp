// The GPIO and PWM example programs' entry functions on the simulated device,
// judged by what the pin peer and the PWM output observer saw.
#include <string>

#include "program_frame.h"
#include "sim/models/epwm.h"
#include "sim/models/gpio.h"
#include "sim/testing.h"

#if defined(PROGRAM_PINBLINK)
#include "config.h"
#elif defined(PROGRAM_PINIRQ)
#include "pinirq.h"
#elif defined(PROGRAM_PULSEWIDTH)
#include "pulsewidth.h"
#endif

namespace {

// True when text occurs anywhere in log.
bool has(const std::string &log, const char *text) { return log.find(text) != std::string::npos; }
// Only some program builds call it, hence maybe_unused.
[[maybe_unused]] sim::Time now() { return sim::Machine::instance().bus().now(); }

}  // namespace

#if defined(PROGRAM_PINBLINK)
SIM_TEST(Pinblink, PinFiveTogglesTenTimesOneSecondApart)
{
    const std::string log = runProgram(pinblink_main);
    EXPECT_TRUE(has(log, "GPIO LED Blink Test Started ...\r\nLED will Blink for 10 seconds ...\r\n")) << log;
    EXPECT_TRUE(has(log, "GPIO LED Blink Test Passed!!\r\nAll tests have passed!!\r\n")) << log;

    const auto &h = sim::gpio::history(5);
    // Ten level changes, starting high and alternating, each within 1 ms of one second after the
    // last.
    ASSERT_EQ(h.size(), 10u);
    for (size_t i = 0; i < h.size(); i++) {
        EXPECT_EQ(h[i].level, i % 2 == 0) << i;
        if (i > 0) {
            const sim::Time gap = h[i].at - h[i - 1].at;
            EXPECT_GE(gap, sim::milliseconds(999)) << i;
            EXPECT_LE(gap, sim::milliseconds(1001)) << i;
        }
    }
    // No pin but 5 may have changed.
    for (uint32_t pin = 0; pin < sim::gpio::kPins; pin++) {
        if (pin != 5) {
            EXPECT_TRUE(sim::gpio::history(pin).empty()) << "pin " << pin;
        }
    }
}
#endif

#if defined(PROGRAM_PINIRQ)
SIM_TEST(Pinirq, CountsTheSixButtonPressesThroughInterrupt23)
{
    const sim::Time start = now();
    // Released at 300 ms, then a 100 ms press every 1200 ms, eight presses in all. That is more
    // than the program counts, so presses remain after it returns.
    sim::gpio::press_button(5, start + sim::milliseconds(300), sim::milliseconds(1200), sim::milliseconds(100), 8);
    const std::string log = runProgram(pinirq_main);
    const sim::Time end = now();

    // Six presses (falling edges) came before the end, and each was counted.
    uint32_t presses = 0;
    for (const sim::gpio::Change &c : sim::gpio::history(5)) {
        // Only falling edges up to the program's end count as presses.
        presses += (!c.level && c.at <= end) ? 1u : 0u;
    }
    EXPECT_EQ(presses, 6u);
    // gGpioIntrDone is the count kept by the program's handler.
    EXPECT_EQ(gGpioIntrDone, 6u);
    EXPECT_TRUE(has(log, "Press and release S3 button on EVM to trigger GPIO interrupt ...\r\n")) << log;
    EXPECT_TRUE(has(log, "Key is pressed 0 times\r\n")) << log;
    EXPECT_TRUE(has(log, "Key is pressed 5 times\r\nGPIO Input Interrupt Test Passed!!\r\nAll tests have passed!!\r\n"))
        << log;
    EXPECT_FALSE(has(log, "not supported")) << log;

    // Interrupts are off again: a seventh press is not counted.
    sim::cpu::idle_until(end + sim::milliseconds(2500));
    EXPECT_EQ(gGpioIntrDone, 6u);
}

SIM_TEST(Pinirq, AnEntryWithNothingPendingIsNotCounted)
{
    gGpioIntrDone = 0;
    // The handler is entered directly with no flag set, so it must not count.
    GPIO_portIsrFxn(reinterpret_cast<void *>(uintptr_t{5}));
    EXPECT_EQ(gGpioIntrDone, 0u);
}
#endif

#if defined(PROGRAM_PULSEWIDTH)
SIM_TEST(Pulsewidth, SixtyThousandPeriodsOfAQuarterDutyAtOneKilohertz)
{
    // Caps simulated time at 70 s, beyond the minute the program runs.
    sim::cpu::set_time_limit(now() + sim::milliseconds(70'000));
    const sim::Time start = now();
    const std::string log = runProgram(pulsewidth_main);
    const sim::Time end = now();
    EXPECT_TRUE(has(log, "EPWM Duty Cycle Test Started ...\r\nApp will wait for 60 seconds (using PWM period ISR) ...\r\n"))
        << log;
    EXPECT_TRUE(has(log, "EPWM Duty Cycle Test Passed!!\r\nAll tests have passed!!\r\n")) << log;

    // One interrupt per period, for a minute.
    EXPECT_GE(sim::epwm::interrupts(), 60000u);
    EXPECT_LE(sim::epwm::interrupts(), 60001u);
    EXPECT_GE(end - start, sim::milliseconds(59'999));
    EXPECT_LE(end - start, sim::milliseconds(60'002));

    // Output A: 1 kHz, high a quarter of each period (2 x 2500 of 20000 clocks).
    const sim::Time from = start + sim::milliseconds(10);
    const sim::Time to = from + sim::milliseconds(59'000);
    const sim::epwm::Waveform w = sim::epwm::measure(0, from, to);
    EXPECT_EQ(w.rising_edges, 59000u);
    // Duty is the time spent high over the window's length.
    const double duty = static_cast<double>(w.high) / static_cast<double>(to - from);
    EXPECT_NEAR(duty, 0.25, 1e-6);
    EXPECT_TRUE(sim::epwm::history(1).empty()) << "output B is not driven";
}
#endif
