// The serial NOR flash chip on the QSPI controller's chip select 0: a 4 MiB
// quad-capable part (JEDEC id C2 23 15) with the common SPI NOR command set
// and an SFDP table (JESD216, revision 1.6).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim::qspi {

class NorFlash {
public:
    NorFlash();
    // Power-on: the array holds its power-on pattern, status bits clear,
    // 3-byte addresses; reads the fault switches.
    void reset();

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

    uint8_t byte(uint32_t offset) const { return array_[offset % array_.size()]; }
    void fill(uint32_t offset, uint32_t count, uint8_t value);
    uint8_t status1() const;
    uint8_t status2() const { return sr2_; }
    void set_status(uint8_t sr1, uint8_t sr2);
    bool four_byte_mode() const { return four_byte_; }
    const std::vector<uint8_t> &sfdp() const { return sfdp_; }
    std::vector<std::string> &transcript() { return transcript_; }

private:
    // What the bytes after the opcode of a read command mean.
    struct ReadCommand {
        bool array;       // array data (else the SFDP space)
        uint32_t dummy;   // dummy clocks the part needs
        uint32_t lines;   // data lines
        bool needs_qe;
    };
    static bool read_command(uint8_t opcode, ReadCommand *rc);
    uint32_t address_bytes() const { return four_byte_ ? 4u : 3u; }
    uint8_t stream_byte(const ReadCommand &rc, uint32_t addr, uint32_t index) const;
    void commit();
    void start_busy(uint32_t polls);
    void program(uint32_t addr, const uint8_t *data, uint32_t count);
    void erase(uint32_t addr, uint32_t size);

    std::vector<uint8_t> array_;
    std::vector<uint8_t> sfdp_;
    // Status register 1: WIP, WEL, block protect 5:2, QE, SRWD; register 2.
    bool wip_ = false;
    bool wel_ = false;
    uint8_t sr1_bits_ = 0;  // bits 7:2 as written (QE is non-volatile)
    uint8_t sr2_ = 0;
    uint32_t busy_polls_ = 0;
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
