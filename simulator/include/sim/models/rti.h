// The device's real-time-interrupt timer (RTI) as the simulator models it.
#pragma once

#include <cstdint>

namespace sim::rti {

constexpr uint32_t kBase = 0x56F7F000u;
constexpr uint32_t kSize = 0x100u;
constexpr uint64_t kClockHz = 40'000'000;  // the 40 MHz crystal
constexpr uint32_t kCompare0Line = 43;     // device line of the compare-0 interrupt

}  // namespace sim::rti
