// The device's QSPI controller as the simulator models it, and the serial
// NOR flash chip behind it (a 4 MiB quad-capable part with an SFDP table).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/time.h"

namespace sim::qspi {

constexpr uint32_t kBase = 0x78000000u;     // controller registers
constexpr uint32_t kSize = 0x100u;
constexpr uint32_t kWindow = 0x70000000u;   // memory-mapped read window
constexpr uint32_t kWindowSize = 0x08000000u;
constexpr uint32_t kLine = 13;               // device line of interrupt 29

// The chip.
constexpr uint32_t kFlashSize = 0x400000u;
constexpr uint32_t kPageSize = 256u;
constexpr uint8_t kManufacturerId = 0xC2u;
constexpr uint16_t kDeviceId = 0x2315u;

// The array's content after power-on: a fixed pattern that is not erased
// (so a failed erase or program shows up as wrong data).
inline uint8_t kPowerOnPattern(uint32_t offset)
{
    const uint32_t x = (offset ^ (offset >> 11)) * 0x9E3779B1u;
    return static_cast<uint8_t>((x >> 24) & 0x7Fu);  // bit 7 clear: never 0xFF
}

// Model settings (read at every reset):
//   qspi.flash.stuck-busy  the chip's busy bit never clears after a program,
//                          erase or status write
//   qspi.flash.no-erase    erase commands are accepted but change nothing
//   qspi.flash.no-wel      write enable never sets the write-enable latch
//   qspi.flash.no-sfdp     the chip has no SFDP table (reads return 0xFF)
//   qspi.flash.sfdp=FILE   the chip's SFDP space is the file's bytes
//   qspi.flash.max-times   program, erase and status-write times are the
//                          maximum the chip's SFDP table declares (else
//                          the typical)

// The array byte at `offset` (side-effect free).
uint8_t flash_byte(uint32_t offset);
// Sets array bytes directly (test set-up).
void flash_fill(uint32_t offset, uint32_t count, uint8_t value);
// The chip's status register 1 and 2 (side-effect free).
uint8_t status1();
uint8_t status2();
void set_status(uint8_t sr1, uint8_t sr2);
// Whether the chip takes 4-byte addresses.
bool four_byte_mode();
// When the chip's program, erase or status write under way ends (0: none,
// kNever: never).
Time busy_until();
// The chip's whole state (array, registers, operation under way) as a record,
// and back (false for a record that is not one): a device reset leaves the
// chip powered, and the runner carries this record over to the restarted run.
// save_flash() first resets the controller as the device reset does (its
// chip select goes high, ending a frame left open).
std::vector<uint8_t> save_flash();
bool restore_flash(const std::vector<uint8_t> &record);
// The chip's SFDP space (as served for opcode 0x5A).
const std::vector<uint8_t> &sfdp();

// Command frames the chip saw since the last reset (the first 65536), one entry per chip-select
// period: the bytes the controller sent, hex, then "/" and the number of bytes
// read back when any ("06", "0520000/", "9F/3", "02020000AA55...").
const std::vector<std::string> &transcript();
void clear_transcript();
// Memory-mapped window accesses since the last reset, by width (1, 2, 4).
uint32_t window_reads(uint32_t width);

}  // namespace sim::qspi
