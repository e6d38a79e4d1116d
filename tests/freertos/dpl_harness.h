// Runs a test body in a task on the RTOS porting layer, after the start-up
// a program does (HwiP_init, ClockP_init, HwiP_enable), and returns when it
// ends. Log output is kept (and echoed to stderr for death tests).
#pragma once

#include <cstdint>
#include <string>

namespace rtos {

// Porting-layer start-up: interrupts, the 1 ms tick, zones as Dpl_init sets them.
void startUp();
// startUp() (unless done already), then body() in a task of the given
// priority; returns when body does.
void runInTask(void (*body)(), uint32_t priority = 2, bool startUpFirst = true);
// Everything logged so far.
const std::string &output();
void clearOutput();
// A slow sink: every character takes about 20 us, so that ticks and time
// slices fall inside log lines.
void slowSink(bool on);
// A second sink every character also goes to (nullptr: none), as a program's
// putchar_ may feed a memory log writer.
void teeSink(void (*sink)(char));

}  // namespace rtos
