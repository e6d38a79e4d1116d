/*
 * Runs an example program's entry in the simulator. runProgram sets the PWM time-base clock, then
 * either hands the entry to an RTOS task through gEntry and returns that harness's output, or
 * starts interrupts and the tick, calls the entry directly and returns the text putchar_ gathered.
 */
#include "program_frame.h"

#include <cstdio>

#include <drivers/epwm/epwm.h>
#include <drivers/gpio/gpio.h>
#include <drivers/soc/soc.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>

#if defined(PROGRAM_FRAME_RTOS)
#include "dpl_harness.h"
#endif

namespace {

#if defined(PROGRAM_FRAME_RTOS)
void (*gEntry)(void *);
void runEntry() { gEntry(nullptr); }
#else
std::string gLog;
#endif

}  // namespace

extern "C" {

void Drivers_open(void) { GPIO_moduleEnable(GPIO_BASE_ADDR); }
void Drivers_close(void) {}
int32_t Board_driversOpen(void) { return 0; }
void Board_driversClose(void) {}

#if !defined(PROGRAM_FRAME_RTOS)
void putchar_(char c)
{
    gLog.push_back(c);
    std::fputc(c, stderr);
}
#endif

}  // extern "C"

std::string runProgram(void (*entry)(void *))
{
    SOC_setEpwmTbClk(1u);
#if defined(PROGRAM_FRAME_RTOS)
    // An RTOS program: its entry function runs in a task.
    gEntry = entry;
    rtos::runInTask(runEntry);
    return rtos::output();
#else
    // Cleared so that each run returns only its own output.
    gLog.clear();
    HwiP_init();
    ClockP_init();
    HwiP_enable();
    entry(nullptr);
    return gLog;
#endif
}
