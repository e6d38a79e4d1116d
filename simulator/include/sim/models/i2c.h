// The device's I2C module as the simulator models it, and the devices on its
// bus: a memory at address 0x50 and the board's temperature sensor at 0x4B.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim::i2c {

constexpr uint32_t kBase = 0x57F7F800u;
constexpr uint32_t kSize = 0x100u;
constexpr uint32_t kLine = 19;  // device line of interrupt 35

constexpr uint32_t kMemoryAddress = 0x50u;
constexpr uint32_t kSensorAddress = 0x4Bu;

// A program run may change the bus through the model settings
// i2c.absent=<address> (that device is off the bus after every reset) and
// i2c.temperature=<raw> (the sensor's register after every reset).

// Whether the device at `address` answers (both answer after every reset).
void set_present(uint32_t address, bool present);
// The sensor's temperature register: 12-bit two's complement in steps of
// 0.0625 degrees, left-justified (0x1900 is 25.0 degrees, the reset value).
void set_temperature_raw(uint16_t raw);
// The memory's byte at `offset` (its content after reset is kMemoryPattern).
uint8_t memory_byte(uint32_t offset);
inline uint8_t kMemoryPattern(uint32_t offset) { return static_cast<uint8_t>(offset * 29u + 7u); }
// The next start the module sends loses arbitration to another controller.
void lose_arbitration_at_next_start();

// What went over the bus since the last reset, one entry per condition or
// byte: "S" start, "Sr" repeated start, "P" stop, "A50W+" address 0x50 for a
// write, acknowledged ("-" not acknowledged; R for a read), "W3C+" a data
// byte written and acknowledged, "R19" a byte read, "AL" arbitration lost.
const std::vector<std::string> &transcript();
void clear_transcript();

}  // namespace sim::i2c
