// Logging, zones and assertions.
#include <cstdio>
#include <string>

#include <unistd.h>

#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>

#include "cpu_m4.h"
#include "sim/cpu.h"
#include "sim/report.h"
#include "sim/testing.h"

namespace {

// The program's sink: this test keeps every character, and in a run that is
// expected to end also passes it on to stderr, where death tests look.
std::string gOut;
// Left false by start(), so passing tests keep their output in gOut only. A death test sets it
// just before the stop it expects, so stderr holds only the text its pattern matches.
bool gEcho;

// Every test calls this first. It empties the sink, turns echo off, initialises interrupts before
// enabling them, and sets the zone mask back to DebugP_ZONE_ALWAYS_ON, the value the first test
// finds.
void start()
{
    gOut.clear();
    gEcho = false;
    HwiP_init();
    DebugP_logZoneRestore(DebugP_ZONE_ALWAYS_ON);
    HwiP_enable();
}

// Interrupt handler that tries the filtered, level and unfiltered forms.
// NothingIsLoggedFromInterruptContext expects the sink to stay empty after it runs, even with
// every zone enabled.
void logFromIsr(void *)
{
    DebugP_log("from isr\r\n");
    DebugP_logError("from isr\r\n");
    (void)_DebugP_log("from isr\r\n");
}

// Assertions on gValue == 2 pass and those on gValue == 3 fail.
int gValue = 2;

void assertInIsr(void *) { DebugP_assert(gValue == 3); }

}  // namespace

// The formatting library's per-character output: each character is appended, and copied to stderr
// only while gEcho is set.
extern "C" void putchar_(char c)
{
    gOut.push_back(c);
    if (gEcho) {
        std::fputc(c, stderr);
    }
}

SIM_TEST(DebugP, ZoneMaskStartsAtAlwaysOn)
{
    // Before anything changes it (this process runs only this test).
    EXPECT_EQ(gDebugLogZone, DebugP_ZONE_ALWAYS_ON);
}

SIM_TEST(DebugP, PlainMessageFormatsThroughTheSink)
{
    start();
    // Worked: %08x of 0xBEEF pads to eight lowercase digits, 0000beef, and %5.2f of 3.14159 gives
    // 3.14 padded to width five with one leading space.
    DebugP_log("x=%d, %s, 0x%08x, %5.2f\r\n", -12, "abc", 0xBEEFu, 3.14159);
    EXPECT_EQ(gOut, "x=-12, abc, 0x0000beef,  3.14\r\n");
    gOut.clear();
    DebugP_logChar('Q');
    EXPECT_EQ(gOut, "Q");
}

SIM_TEST(DebugP, LevelMessagesFollowTheZoneMask)
{
    start();
    // Mask 7 is always-on plus error and warning (the enable test shows 1 | ERROR | WARNING is 7),
    // so info is filtered while error prints.
    DebugP_logZoneRestore(7u);
    DebugP_logInfo("hidden %d\r\n", 1);
    EXPECT_EQ(gOut, "");
    // The error prefix carries the calling function and the line of the call, so the line is
    // captured one ahead of DebugP_logError.
    const int line = __LINE__ + 1;
    DebugP_logError("x=%d\r\n", 5);
    EXPECT_EQ(gOut, "ERROR: " + std::string(__func__) + ":" + std::to_string(line) + ": x=5\r\n");
    gOut.clear();
    DebugP_logWarn("w\r\n");
    EXPECT_EQ(gOut.rfind("WARNING: ", 0), 0u) << gOut;
    gOut.clear();
    // Enable returns the mask before the change, 7, and ORs the info bit in.
    EXPECT_EQ(DebugP_logZoneEnable(DebugP_ZONE_INFO), 7u);
    DebugP_logInfo("shown\r\n");
    EXPECT_EQ(gOut.rfind("INFO: ", 0), 0u) << gOut;
}

SIM_TEST(DebugP, ZoneTestNeedsEveryBitOfTheZone)
{
    start();
    struct Case {
        uint32_t mask;
        uint32_t zone;
        bool printed;
    };
    const Case cases[] = {
        {0x6u, 0x6u, true}, {0x2u, 0x6u, false}, {0x4u, 0x6u, false}, {0x7u, 0x6u, true},
        {0x0u, 0x0u, true},  // zone 0 always passes
        {0x1u, 0x8u, false},
    };
    for (const Case &c : cases) {
        gOut.clear();
        DebugP_logZoneRestore(c.mask);
        _DebugP_logZone(c.zone, "m");
        // A message passes only when the mask holds every bit of the zone: mask 0x7 & zone 0x6 is
        // 0x6 and prints, mask 0x2 & 0x6 is 0x2 and is dropped.
        EXPECT_EQ(gOut == "m", c.printed) << "mask " << c.mask << " zone " << c.zone;
    }
    // The unfiltered form ignores the mask.
    gOut.clear();
    DebugP_logZoneRestore(0u);
    EXPECT_EQ(_DebugP_log("n%d", 1), 0);
    EXPECT_EQ(gOut, "n1");
}

SIM_TEST(DebugP, EnableDisableAndRestoreReturnThePreviousMask)
{
    start();
    // From 1, enabling error and warning gives 7; disabling error from 7 gives 5, so each call
    // returns the old mask and changes only the bits named.
    EXPECT_EQ(DebugP_logZoneEnable(DebugP_ZONE_ERROR | DebugP_ZONE_WARNING), 1u);
    EXPECT_EQ(gDebugLogZone, 7u);
    EXPECT_EQ(DebugP_logZoneDisable(DebugP_ZONE_ERROR), 7u);
    EXPECT_EQ(gDebugLogZone, 5u);
    DebugP_logError("gone\r\n");
    EXPECT_EQ(gOut, "");
    DebugP_logZoneRestore(0xFu);
    EXPECT_EQ(gDebugLogZone, 0xFu);
    // Zone changes leave the critical section as they found it.
    EXPECT_EQ(Cpu_getBasepri(), 0u);
}

SIM_TEST(DebugP, NothingIsLoggedFromInterruptContext)
{
    start();
    DebugP_logZoneRestore(0xFu);
    HwiP_Object obj;
    HwiP_Params params;
    HwiP_Params_init(&params);
    params.intNum = 36u;
    params.callback = logFromIsr;
    ASSERT_EQ(HwiP_construct(&obj, &params), SystemP_SUCCESS);
    // The check below relies on the handler having run by the time HwiP_post returns.
    HwiP_post(36u);
    EXPECT_EQ(gOut, "");
    HwiP_destruct(&obj);
}

SIM_TEST(DebugP, PassingAssertionPrintsNothing)
{
    start();
    // Both forms, with and without a report, must stay silent when the condition holds.
    DebugP_assert(gValue == 2);
    DebugP_assertNoLog(gValue == 2);
    EXPECT_EQ(gOut, "");
}

namespace {

// Sleeps until the clock reaches 2 s, then spins the last 50 µs so the report shows a time just
// past 2.00005 s, which the death test's pattern matches. Echo is turned on only then, so the
// report is the only text sent to stderr.
void assertAtTwoSeconds()
{
    ClockP_init();
    HwiP_enable();
    while (ClockP_getTimeUsec() < 2000000u) {
        Cpu_wfi();  // wakes at each tick: two seconds pass quickly in both kernels
    }
    while (ClockP_getTimeUsec() < 2000050u) {
    }
    gEcho = true;
    DebugP_assert(gValue == 3);
}

}  // namespace

// Exit code 65 marks the simulator's assertion stop; the report names the module log_test, the
// function, the line and the failed expression.
TEST(DebugPDeathTest, FailedAssertionReportsTimeModuleFunctionLineAndExpression)
{
    // The microseconds are zero-padded: 2.000050 s reads "2.000050s".
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    start();
                    assertAtTwoSeconds();
                }),
                ::testing::ExitedWithCode(65),
                "ASSERT: 2\\.00005[0-9]s: log_test:assertAtTwoSeconds:[0-9]+: gValue == 3 failed !!!\r\n"
                "sim: assertion stop: gValue == 3");
}

TEST(DebugPDeathTest, BothFormsStopWithTheCriticalSectionMaskRaised)
{
    // The stop ends the run here; the mask is read where a debugger would find it.
    static const auto showMask = [](sim::Outcome, const char *message) {
        // Replaces the default stop: prints BASEPRI as read at the stop and exits with 65, so both
        // assertion forms can be checked for raising it to 0xE0. The no-log form's message is
        // matched loosely; the logging form's message must be the expression.
        std::fprintf(stderr, "stopped (%s) with BASEPRI 0x%02X\n", message, static_cast<unsigned>(sim::cpu::basepri()));
        std::fflush(stderr);
        _exit(65);
    };
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    start();
                    sim::set_fail_handler(showMask);
                    DebugP_assertNoLog(gValue == 3);
                }),
                ::testing::ExitedWithCode(65), "stopped \\(assertion stop: .*\\) with BASEPRI 0xE0");
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    start();
                    sim::set_fail_handler(showMask);
                    DebugP_assert(gValue == 3);
                }),
                ::testing::ExitedWithCode(65), "stopped \\(assertion stop: gValue == 3\\) with BASEPRI 0xE0");
}

TEST(DebugPDeathTest, AssertionInInterruptContextStopsWithoutReport)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    start();
                    gEcho = true;
                    HwiP_Object obj;
                    HwiP_Params params;
                    HwiP_Params_init(&params);
                    params.intNum = 36u;
                    params.callback = assertInIsr;
                    (void)HwiP_construct(&obj, &params);
                    std::fputs("posting\n", stderr);
                    // No ASSERT line may appear between posting and the stop: in interrupt context
                    // the report is suppressed, as the earlier test shows logging is, yet the stop
                    // still happens.
                    HwiP_post(36u);
                }),
                ::testing::ExitedWithCode(65), "posting\nsim: assertion stop: gValue == 3");
}
