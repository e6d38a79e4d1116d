// A stand-in of the program frame for running an accelerator example
// program's entry function inside a test: the EDMA and accelerator
// configuration every program generates, Drivers_open/Drivers_close, and the
// log sink, whose text the test reads.
#pragma once

#include <string>

// Runs entry(NULL) the way a bare-metal program's main does (interrupts set
// up first) and returns everything it logged.
std::string runProgram(void (*entry)(void *));
