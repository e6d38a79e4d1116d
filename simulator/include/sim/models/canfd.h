// The device's CAN FD controller, its message RAM and the simulated CAN bus
// with the echo node, as the simulator models them.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/time.h"

namespace sim::canfd {

constexpr uint32_t kRamBase = 0x53020000u;   // message RAM, 4352 words
constexpr uint32_t kRamSize = 17408u;
constexpr uint32_t kRegBase = 0x53F7F800u;   // wrapper and controller registers
constexpr uint32_t kRegSize = 0x400u;
constexpr uint32_t kEccBase = 0x53F7FC00u;   // message-RAM ECC wrapper
constexpr uint32_t kEccSize = 0x400u;

constexpr uint32_t kLine0 = 21;  // device line of interrupt line 0 (interrupt 37)
constexpr uint32_t kLine1 = 22;  // device line of interrupt line 1 (interrupt 38)

// DMA events on the main EDMA controller: the TX request of dedicated TX
// buffer k (k = 0..2) and filter event k (raised by a filter whose event
// field holds the value k + 1).
constexpr uint32_t kTxDmaEvent[3] = {8, 9, 13};
constexpr uint32_t kRxDmaEvent[3] = {10, 11, 12};

// The node of our own on the bus answers with this standard identifier.
constexpr uint32_t kEchoId = 0xC0u;

// A frame on the bus.
struct Frame {
    Time end = 0;              // when its end of frame passed
    bool from_node = false;    // sent by the echo node (else by the controller)
    bool acknowledged = false;
    uint32_t id = 0;           // 11 or 29 bits
    bool xtd = false, rtr = false, fdf = false, brs = false, esi = false;
    uint32_t dlc = 0;
    uint32_t length = 0;       // data bytes carried
    uint8_t data[64] = {};
    uint64_t nominal_bps = 0;  // the sender's rates, from its bit-timing registers
    uint64_t data_bps = 0;
};

// Every frame that went on the bus (not those of internal loopback) since
// the device's reset.
const std::vector<Frame> &bus_frames();

// Frames the controller completed, loopback included.
const std::vector<Frame> &sent_frames();

// The controller's bit rates from its nominal and data bit-timing registers
// and its clock (0 while the clock is off).
uint64_t nominal_bps();
uint64_t data_bps();

}  // namespace sim::canfd
