// The device's I2C module as the simulator models it, and the devices on its
// bus: a memory at address 0x50, the board's temperature sensor at 0x4B and
// its current/power monitor at 0x40.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/time.h"

namespace sim::i2c {

constexpr uint32_t kBase = 0x57F7F800u;
constexpr uint32_t kSize = 0x100u;
constexpr uint32_t kLine = 19;  // device line of interrupt 35

constexpr uint32_t kMemoryAddress = 0x50u;
constexpr uint32_t kSensorAddress = 0x4Bu;
constexpr uint32_t kPowerMonitorAddress = 0x40u;
// The power monitor's device-id code (bits 15:4 of its register 0x3F).
constexpr uint16_t kPowerMonitorIdCode = 0x227u;

// A program run may change the bus through the model settings
// i2c.absent=<address> (that device is off the bus after every reset) and
// i2c.temperature=<raw> (the sensor's register after every reset),
// i2c.current=<raw> (the power monitor's current) and i2c.monitor_id=<code>
// (the power monitor's device-id code, to make it another chip).

// Whether the device at `address` answers (both answer after every reset).
void set_present(uint32_t address, bool present);
// The sensor's temperature register: 12-bit two's complement in steps of
// 0.0625 degrees, left-justified (0x1900 is 25.0 degrees, the reset value).
void set_temperature_raw(uint16_t raw);
// The power monitor's raw current: 20-bit two's complement (0 after reset).
void set_current_raw(int32_t raw);
// The power monitor's device-id code (kPowerMonitorIdCode after reset).
void set_power_monitor_id(uint16_t code);
// The power monitor's 16-bit register `reg` (0x00 to 0x03; 0 otherwise).
uint16_t power_monitor_register(uint8_t reg);
// The memory's byte at `offset` (its content after reset is kMemoryPattern).
uint8_t memory_byte(uint32_t offset);
inline uint8_t kMemoryPattern(uint32_t offset) { return static_cast<uint8_t>(offset * 29u + 7u); }
// The next start the module sends loses arbitration to another controller.
void lose_arbitration_at_next_start();

// Another controller on the bus addresses `address` (the module's own
// address to reach it in target mode) after `delay`: it writes `write` (when
// not empty), then reads `read` bytes (after a repeated start when it wrote),
// then stops. It runs at 100 kHz.
void external_transfer(uint32_t address, const std::vector<uint8_t> &write, uint32_t read,
                       Time delay = microseconds(200));
// The bytes that controller read from the module in its last transfer.
const std::vector<uint8_t> &external_read();

// What went over the bus since the last reset, one entry per condition or
// byte: "S" start, "Sr" repeated start, "P" stop, "A50W+" address 0x50 for a
// write, acknowledged ("-" not acknowledged; R for a read), "W3C+" a data
// byte written and acknowledged, "R19" a byte read, "AL" arbitration lost.
const std::vector<std::string> &transcript();
void clear_transcript();

}  // namespace sim::i2c
