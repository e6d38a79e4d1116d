/*
 * Runs a test body as a porting-layer task. startUp clears the captured log and brings up
 * interrupts, log zones and the tick; runInTask builds one task on a static 16 KiB stack around
 * gBody and blocks in vTaskStartScheduler until testTask ends the scheduler. putchar_ keeps every
 * character for output(), echoes it to stderr, passes it to the optional tee and can spin to slow
 * logging.
 */
#include "dpl_harness.h"

#include <cstdio>

#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/TaskP.h>

#include "FreeRTOS.h"
#include "task.h"

namespace rtos {

namespace {

std::string gOut;
bool gSlow;
void (*gTee)(char);
void (*gBody)();
TaskP_Object gTask;
uint8_t gStack[16384] __attribute__((aligned(8)));

void testTask(void *)
{
    gBody();
    // Ending the scheduler here is what lets vTaskStartScheduler in runInTask return, so the next
    // test can start from the caller.
    vTaskEndScheduler();
}

}  // namespace

void startUp()
{
    gOut.clear();
    HwiP_init();
    DebugP_logZoneEnable(DebugP_ZONE_ERROR | DebugP_ZONE_WARNING);
    ClockP_init();
    HwiP_enable();
}

void runInTask(void (*body)(), uint32_t priority, bool startUpFirst)
{
    if (startUpFirst) {
        startUp();
    }
    gBody = body;
    TaskP_Params params;
    TaskP_Params_init(&params);
    params.name = const_cast<char *>("test");
    params.stack = gStack;
    params.stackSize = sizeof gStack;
    params.priority = priority;
    params.taskMain = testTask;
    (void)TaskP_construct(&gTask, &params);
    vTaskStartScheduler();
}

const std::string &output() { return gOut; }
void clearOutput() { gOut.clear(); }
void slowSink(bool on) { gSlow = on; }
void teeSink(void (*sink)(char)) { gTee = sink; }

}  // namespace rtos

extern "C" void putchar_(char c)
{
    rtos::gOut.push_back(c);
    std::fputc(c, stderr);
    if (rtos::gTee != nullptr) {
        rtos::gTee(c);
    }
    if (rtos::gSlow) {
        for (int i = 0; i < 1600; ++i) {
            __asm__ volatile("");
        }
    }
}
