// The device's enhanced PWM module as the simulator models it, and an
// observer of its two outputs in virtual time.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/time.h"

namespace sim::epwm {

constexpr uint32_t kBase = 0x57F7FC00u;
constexpr uint32_t kSize = 0x40u;
constexpr uint64_t kModuleClockHz = 80'000'000;  // the module clock
constexpr uint32_t kLine = 48;                    // device line of its interrupt (exception 64)
// The application subsystem's interrupt request select register: bits 7:6
// equal to 2 route the PWM interrupt to its line.
constexpr uint32_t kIrqReqSelAddr = 0x56060038u;

// A level change of an output.
struct Change {
    Time at;
    bool level;
};

// Every level change of output 0 (A) or 1 (B) since the device's reset.
const std::vector<Change> &history(uint32_t output);
// Event-trigger interrupts raised on the device line since the device's reset.
uint64_t interrupts();

// What an output did between two times.
struct Waveform {
    uint32_t rising_edges;  // low-to-high changes in [from, to)
    Time high;              // time spent high in [from, to)
};
Waveform measure(uint32_t output, Time from, Time to);

}  // namespace sim::epwm
