// The device's LIN module as the simulator models it, and what it sent.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/time.h"

namespace sim::lin {

constexpr uint32_t kBase = 0x53000000u;
constexpr uint32_t kSize = 0x100u;
constexpr uint32_t kLine0 = 10;  // device line of interrupt line 0 (interrupt 26)
constexpr uint32_t kLine1 = 11;  // device line of interrupt line 1 (interrupt 27)

// A LIN frame (header and response): the module's as commander, or one on
// the bus.
struct Frame {
    Time end;           // when its checksum byte ended
    uint8_t pid;        // the identifier byte as sent
    uint8_t length;     // response bytes
    uint8_t data[8];
    uint8_t checksum;
};

// A character the module sent in SCI mode.
struct Character {
    Time end;  // when its last stop bit ended
    uint8_t value;
};

// Everything sent since the device's reset.
const std::vector<Frame> &frames();
// Every complete frame the other node on the bus took or sent (header and
// response), whoever sent the response.
const std::vector<Frame> &bus_frames();
const std::vector<Character> &characters();

// The LIN checksum: the inverted 8-bit sum with end-around carry of the data
// bytes, and of the protected identifier first for the enhanced checksum.
uint8_t checksum(const uint8_t *data, uint32_t length, bool enhanced, uint8_t pid);

}  // namespace sim::lin
