// A minimal program around the kernel for its tests on the simulated core:
// vector table, a 1 ms SysTick tick that feeds the kernel, the hooks the
// kernel needs, device interrupt lines routed to test routines, a trace of
// events and a pool of task records and stacks.
#pragma once

#include <cstdint>
#include <vector>

#include "FreeRTOS.h"
#include "task.h"

namespace harness {

constexpr uint32_t kStackWords = 1024;

// Installs the vector table and resets the trace, the pool and the tick count.
void install();
// Routes device interrupt line `line` (priority 7 unless stated) to `isr` and enables it.
void onLine(uint32_t line, void (*isr)(), uint32_t priority = 7);
// Makes a device interrupt line pending by software.
void post(uint32_t line);
// Creates a task from the pool (stack of kStackWords words unless stated).
TaskHandle_t spawn(const char *name, UBaseType_t priority, TaskFunction_t fn, void *arg = nullptr,
                   uint32_t stackWords = kStackWords);
// Starts the scheduler; returns once a task calls vTaskEndScheduler.
void run();

// The trace of events, in order.
void trace(int event);
const std::vector<int> &events();

// Virtual time in microseconds.
uint64_t nowUs();
// SysTick interrupts taken so far.
uint32_t ticks();

}  // namespace harness
