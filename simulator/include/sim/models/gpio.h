// The device's general-purpose I/O module as the simulator models it, and the
// peer at its pins: something that drives input pins (a button) and watches
// every pin's level in virtual time (an LED, a logic analyser).
#pragma once

#include <cstdint>
#include <vector>

#include "sim/time.h"

namespace sim::gpio {

constexpr uint32_t kBase = 0x5AF7FC00u;
constexpr uint32_t kSize = 0x400u;
constexpr uint32_t kPins = 64;      // ports 0 to 7, eight pins each
constexpr uint32_t kIntrPins = 32;  // pins with an interrupt bit
constexpr uint32_t kLowLine = 7;    // device line of the low-priority interrupt (exception 23)

// A level change of a pin.
struct Change {
    Time at;
    bool level;
};

// Drives an input pin's level from outside (kept while the pin is an output,
// and seen again when it turns back into an input).
void drive(uint32_t pin, bool level);
// The pin's present level: the output latch for an output, else the driven level.
bool level(uint32_t pin);
// Every level change of the pin since the device's reset, in order.
const std::vector<Change> &history(uint32_t pin);

// A push button between the pin and ground, released (high) from `first` on:
// `count` presses, the first at first + period, then one every period, each
// held down (low) for `hold`.
void press_button(uint32_t pin, Time first, Time period, Time hold, uint32_t count);

}  // namespace sim::gpio

// A program can declare the button at its pins (the simulation build of the
// example configuration does): the model presses it from every reset on.
extern "C" {
struct KitSimGpioButton {
    uint32_t pin;
    uint32_t firstMs;
    uint32_t periodMs;
    uint32_t holdMs;
    uint32_t count;
};
}
