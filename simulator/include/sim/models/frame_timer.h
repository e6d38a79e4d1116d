// The device's frame timer as the simulator models it: its free-running
// 32-bit count register.
#pragma once

#include <cstdint>

namespace sim::frame_timer {

constexpr uint32_t kCountAddr = 0x5B000020u;
constexpr uint64_t kClockHz = 40'000'000;  // the 40 MHz crystal
// 1 while the counting block is held in reset (published by the clock and reset module).
constexpr const char *kResetSignal = "rst.frame_timer";

}  // namespace sim::frame_timer
