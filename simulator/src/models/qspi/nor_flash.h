// The serial NOR flash chip on the QSPI controller's chip select 0: a 4 MiB
// quad-capable part (JEDEC id C2 23 15) with the common SPI NOR command set
// and an SFDP table (JESD216, revision 1.6).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/time.h"

namespace sim {
class Bus;
}

namespace sim::qspi {

class NorFlash {
public:
    NorFlash();
    // The chip's clock: the bus whose virtual time busy periods follow.
    void connect(const Bus &bus) { bus_ = &bus; }

    // The board's first power-up: the array holds its power-on pattern,
    // status bits clear, 3-byte addresses; reads the fault switches and the
    // timing setting.
    void reset();
    // The SoC's chip select goes high without the chip losing power (the
    // SoC's deep sleep or device reset resets the controller): a frame left
    // open between words ends there, as at any chip select rise on a byte
    // boundary (a program or erase command complete so far runs); one in the
    // middle of a word (`mid_word`) is off a byte boundary and is ignored.
    // Everything else, a program or erase under way included, goes on.
    void abandon_frame(bool mid_word);

    // One chip-select period of the configuration port: select, then bytes
    // in (sent by the controller) or out (read by it), then deselect, which
    // commits program, erase and status-write commands.
    void select();
    void write_byte(uint8_t byte);
    uint8_t read_byte();
    void deselect();

    // A read command issued by the controller's memory-mapped port: opcode,
    // `addr_bytes` address bytes holding `addr`, `dummy_clocks` dummy clocks,
    // data on `lines` lines (1, 2 or 4); fills `out` with `count` bytes as
    // the controller samples them.
    void mapped_read(uint8_t opcode, uint32_t addr, uint32_t addr_bytes, uint32_t dummy_clocks, uint32_t lines,
                     uint8_t *out, uint32_t count);

    uint8_t byte(uint32_t offset);
    void fill(uint32_t offset, uint32_t count, uint8_t value);
    uint8_t status1();
    uint8_t status2() const { return sr2_; }
    void set_status(uint8_t sr1, uint8_t sr2);
    bool four_byte_mode() const { return four_byte_; }
    // When the operation under way ends (0: none; kNever: never).
    Time busy_until();
    const std::vector<uint8_t> &sfdp() const { return sfdp_; }
    std::vector<std::string> &transcript() { return transcript_; }

    // The chip's whole state as bytes (array, registers, the operation under
    // way), and back: what a device reset, which leaves the chip powered,
    // carries over to the restarted run. restore() refuses a record of
    // another size.
    std::vector<uint8_t> save() const;
    bool restore(const std::vector<uint8_t> &record);

private:
    // What the bytes after the opcode of a read command mean.
    struct ReadCommand {
        bool array;       // array data (else the SFDP space)
        uint32_t dummy;   // dummy clocks the part needs
        uint32_t lines;   // data lines
        bool needs_qe;
    };
    // The program, erase or status write under way, applied when it ends.
    struct Operation {
        enum Kind : uint8_t { kNone, kWriteStatus, kProgram, kErase, kResetRecovery };
        Kind kind = kNone;
        uint32_t addr = 0;  // program: the page; erase: the first byte
        uint32_t size = 0;  // program: bytes in the page buffer; erase: bytes
        uint32_t column = 0;  // program: the first column in the page
        uint8_t sr1 = 0;      // status write: the new registers
        uint8_t sr2 = 0;
        Time start = 0;
        Time end = 0;  // kNever: never ends (fault switch)
        uint8_t data[256] = {};
    };
    // The chip's operation times (from its SFDP basic table), in microseconds.
    struct Times {
        uint64_t page_program = 0;
        uint64_t erase[3] = {};  // 4 KiB, 32 KiB, 64 KiB
        uint64_t chip_erase = 0;
        bool three_byte_only = true;
    };
    static bool read_command(uint8_t opcode, ReadCommand *rc);
    static Times times_of(const std::vector<uint8_t> &sfdp, bool maximum);
    uint32_t address_bytes() const { return four_byte_ ? 4u : 3u; }
    uint8_t stream_byte(const ReadCommand &rc, uint32_t addr, uint32_t index) const;
    Time now() const;
    void settle();
    bool busy();
    void commit();
    void start(Operation::Kind kind, uint64_t us);
    void finish(uint64_t done_of_1024);
    void soft_reset();
    bool protected_range(uint32_t addr, uint32_t size) const;

    const Bus *bus_ = nullptr;
    std::vector<uint8_t> array_;
    std::vector<uint8_t> sfdp_;
    Times times_;
    // Status register 1: WIP, WEL, block protect 5:2, QE, SRWD; register 2.
    bool wel_ = false;
    uint8_t sr1_bits_ = 0;  // bits 7:2 as written (non-volatile)
    uint8_t sr2_ = 0;
    Operation op_;
    bool four_byte_ = false;
    bool reset_enabled_ = false;
    // The frame in progress.
    bool selected_ = false;
    std::vector<uint8_t> in_;  // bytes sent, opcode first
    uint32_t out_count_ = 0;   // bytes read back
    std::vector<std::string> transcript_;
    // Fault switches.
    bool stuck_busy_ = false;
    bool no_erase_ = false;
    bool no_wel_ = false;
};

}  // namespace sim::qspi
