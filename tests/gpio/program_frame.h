// A stand-in of the program frame for running a GPIO or PWM example
// program's entry function inside a test: Drivers_open/Drivers_close with the
// GPIO module enable and the PWM time-base clock, the tick, and the log sink,
// whose text the test reads.
#pragma once

#include <string>

// Runs entry(NULL) the way the program's start-up does (interrupts, tick and
// drivers set up first) and returns everything it logged.
std::string runProgram(void (*entry)(void *));
