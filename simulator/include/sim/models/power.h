// Low-power deep sleep (LPDS) as the power, reset and clock manager runs it:
// the core's side of a wait for interrupt with SLEEPDEEP set while POWERMODE
// requests deep sleep or sleep.
#pragma once

#include <cstdint>

#include "sim/time.h"

namespace sim::power {

// Whether POWERMODE requests LPDS or sleep (a deep-sleep wait then powers
// the device down instead of waiting for an interrupt, unless an interrupt
// that ends the wait is already pending).
bool deep_sleep_requested();

// Powers the device down now: every block outside the always-on domain
// loses its state (the core's included) and the local RAM banks not
// selected for retention lose their contents.
void power_down();

// When the first enabled wake-up source fires (the current time when one
// already has; kNever when none can).
Time wake_time();

// Wakes the device: records the reset cause and the wake-up source in the
// boot information and returns the address the core resumes at (the one
// stored in PC_REGISTER3). A stored address whose check nibble does not
// match stops the run.
uint32_t wake();

// Whether the device is powered down with the console UART's receive line
// as an enabled wake-up source (a character arriving there wakes it).
bool console_line_wakes();

}  // namespace sim::power
