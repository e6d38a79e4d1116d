// The serial NOR flash chip behind the QSPI controller.
//
// Commands (opcode first; commands that change the array or a register take
// effect when chip select goes high after a frame of the right length, and
// only while the write-enable latch is set, which they clear when done):
//   06 write enable, 04 write disable
//   05 read status register 1 (WIP bit 0, WEL bit 1, block protect 5:2,
//      QE bit 6, SRWD bit 7), 35 read status register 2
//   01 write status: 1 byte (register 1) or 2 bytes (registers 1 and 2);
//      WIP and WEL are read-only. 31 write status register 2 (1 byte)
//   9F JEDEC id: C2 23 15, repeated while chip select stays low
//   02 page program: address, then data; a program only clears bits (the
//      data is ANDed into the array) and the address wraps inside its
//      256-byte page (of more than 256 bytes the last 256 are kept)
//   20 / 52 / D8 erase 4 KiB / 32 KiB / 64 KiB (address), C7 or 60 chip
//   66 then 99 soft reset: WEL, WIP and the address mode back to their
//      power-on values; status registers (QE) are non-volatile and kept
//   B7 / E9 enter / exit 4-byte addresses
//   03, 0B (8 dummy clocks), 3B (dual output, 8), 6B (quad output, 8,
//      needs QE) array reads, 5A SFDP read (3-byte address, 8 dummy clocks)
//   0F, F0 and every other opcode: no effect
//
// While busy (WIP) the chip answers only status reads and ignores every
// other command; reads return 0xFF.
//
// Simplifications:
// - Busy time is a number of status-register reads, not time: the drivers
//   poll without delay and count polls (kBusy* in sim/models/qspi.h).
// - Lines the chip does not drive read as 1s (pull-ups): a dual or quad
//   read issued with the wrong number of lines, or a quad read with QE
//   clear (IO2 and IO3 are then the protect and hold pins), returns 0xFF.
// - A read issued with more or fewer address bytes or dummy clocks than the
//   command needs is sampled that many clocks early or late: the data comes
//   shifted, as on the real part.
// - The configuration port is single-line: dual and quad reads are served
//   only through the memory-mapped port.
#include "nor_flash.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "sim/models/qspi.h"
#include "sim/settings.h"

namespace sim::qspi {

namespace {

// Status register 1 bits.
constexpr uint8_t kWip = 1u << 0;
constexpr uint8_t kWel = 1u << 1;
constexpr uint8_t kQe = 1u << 6;
constexpr uint8_t kWritableSr1 = 0xFCu;

// Frames kept in the transcript (the first ones since it was cleared).
constexpr size_t kTranscriptLimit = 65536;

// Opcodes.
constexpr uint8_t kWriteEnable = 0x06;
constexpr uint8_t kWriteDisable = 0x04;
constexpr uint8_t kReadStatus1 = 0x05;
constexpr uint8_t kReadStatus2 = 0x35;
constexpr uint8_t kWriteStatus = 0x01;
constexpr uint8_t kWriteStatus2 = 0x31;
constexpr uint8_t kReadId = 0x9F;
constexpr uint8_t kPageProgram = 0x02;
constexpr uint8_t kSectorErase = 0x20;
constexpr uint8_t kBlockErase32 = 0x52;
constexpr uint8_t kBlockErase64 = 0xD8;
constexpr uint8_t kChipErase = 0xC7;
constexpr uint8_t kChipErase2 = 0x60;
constexpr uint8_t kResetEnable = 0x66;
constexpr uint8_t kReset = 0x99;
constexpr uint8_t kEnter4Byte = 0xB7;
constexpr uint8_t kExit4Byte = 0xE9;
constexpr uint8_t kRead = 0x03;
constexpr uint8_t kFastRead = 0x0B;
constexpr uint8_t kDualRead = 0x3B;
constexpr uint8_t kQuadRead = 0x6B;
constexpr uint8_t kReadSfdp = 0x5A;

const Setting kStuckBusy("qspi.flash.stuck-busy", Setting::kFlag,
                         "the flash's busy bit never clears after a program, erase or status write");
const Setting kNoErase("qspi.flash.no-erase", Setting::kFlag, "the flash accepts erase commands but erases nothing");
const Setting kNoWel("qspi.flash.no-wel", Setting::kFlag, "write enable never sets the flash's write-enable latch");
const Setting kNoSfdp("qspi.flash.no-sfdp", Setting::kFlag, "the flash has no SFDP table (SFDP reads return 0xFF)");
const Setting kSfdpFile("qspi.flash.sfdp", Setting::kFile, "a file whose bytes are the flash's SFDP space");

void put32(std::vector<uint8_t> &v, uint32_t offset, uint32_t word)
{
    for (uint32_t i = 0; i < 4; i++) {
        v[offset + i] = static_cast<uint8_t>(word >> (8 * i));
    }
}

// The part's SFDP space, from the JESD216 (revision B) field definitions.
std::vector<uint8_t> build_sfdp()
{
    constexpr uint32_t kBasicTable = 0x30;   // 16 words
    constexpr uint32_t kSectorMap = 0x70;    // 2 words
    std::vector<uint8_t> s(0x80, 0xFF);
    // Header: "SFDP", revision 1.6, two parameter headers, access protocol FF.
    put32(s, 0x00, 0x50444653u);
    s[4] = 6;
    s[5] = 1;
    s[6] = 1;  // number of parameter headers minus 1
    s[7] = 0xFF;
    // Parameter header 0: basic flash parameter table (id FF00), revision 1.6.
    const uint8_t basic[8] = {0x00, 6, 1, 16, kBasicTable, 0, 0, 0xFF};
    // Parameter header 1: sector map table (id FF81), revision 1.0.
    const uint8_t map[8] = {0x81, 0, 1, 2, kSectorMap, 0, 0, 0xFF};
    for (uint32_t i = 0; i < 8; i++) {
        s[8 + i] = basic[i];
        s[16 + i] = map[i];
    }
    const uint32_t bfpt[16] = {
        // 1: 4 KiB erase supported (opcode 20), page writes, 1-1-2 and 1-1-4
        //    fast reads, 3-byte addresses only, no double rate.
        0xFFC12005u,
        // 2: density 32 Mbit (2^25 bits, stored minus 1).
        0x01FFFFFFu,
        // 3: 1-1-4 read 6B, no mode clocks, 8 dummy clocks; no 1-4-4.
        0x6B080000u,
        // 4: 1-1-2 read 3B, no mode clocks, 8 dummy clocks; no 1-2-2.
        0x00003B08u,
        // 5: no 2-2-2 or 4-4-4 reads.
        0xFFFFFFEEu,
        // 6, 7: 2-2-2 and 4-4-4 read fields unused.
        0x0000FFFFu,
        0x0000FFFFu,
        // 8, 9: erase types 4 KiB (20), 32 KiB (52), 64 KiB (D8), none.
        0x520F200Cu,
        0x0000D810u,
        // 10: erase times (typical 30 ms, 160 ms, 288 ms; maximum 6 x typical).
        0x00C549D2u,
        // 11: page 256 bytes; page program 512 us; first byte 16 us, each
        //     further byte 1 us; chip erase 16 s; maximum 6 x typical.
        0xC303E782u,
        // 12, 13: no suspend and resume.
        0x80000000u,
        0x00000000u,
        // 14: no deep power-down; busy polled with 05 bit 0.
        0x80000007u,
        // 15: quad enable is status register 1 bit 6, written with 01 and one
        //     byte (requirement 2); no 4-4-4 or 0-4-4 modes.
        0xFF200000u,
        // 16: no 4-byte address entry or exit; soft reset 66 then 99;
        //     non-volatile status register 1 written after 06.
        0x00001081u,
    };
    for (uint32_t i = 0; i < 16; i++) {
        put32(s, kBasicTable + 4 * i, bfpt[i]);
    }
    // Sector map: one configuration of one region (the whole part), erase
    // types 1 to 3 usable everywhere.
    put32(s, kSectorMap, 0x000000FFu);
    put32(s, kSectorMap + 4, ((kFlashSize / 256u - 1u) << 8) | 0x07u);
    return s;
}

}  // namespace

NorFlash::NorFlash() : array_(kFlashSize) {}

void NorFlash::reset()
{
    for (uint32_t i = 0; i < array_.size(); i++) {
        array_[i] = kPowerOnPattern(i);
    }
    wip_ = wel_ = false;
    sr1_bits_ = 0;
    sr2_ = 0;
    busy_polls_ = 0;
    four_byte_ = false;
    reset_enabled_ = false;
    selected_ = false;
    in_.clear();
    out_count_ = 0;
    transcript_.clear();
    stuck_busy_ = kStuckBusy.flag();
    no_erase_ = kNoErase.flag();
    no_wel_ = kNoWel.flag();
    if (kNoSfdp.flag()) {
        sfdp_.clear();
    } else if (kSfdpFile.is_set()) {
        std::ifstream f(kSfdpFile.text(), std::ios::binary);
        sfdp_.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    } else {
        sfdp_ = build_sfdp();
    }
}

uint8_t NorFlash::status1() const
{
    return static_cast<uint8_t>(sr1_bits_ | (wel_ ? kWel : 0u) | (wip_ ? kWip : 0u));
}

void NorFlash::set_status(uint8_t sr1, uint8_t sr2)
{
    sr1_bits_ = sr1 & kWritableSr1;
    sr2_ = sr2;
}

void NorFlash::fill(uint32_t offset, uint32_t count, uint8_t value)
{
    for (uint32_t i = 0; i < count; i++) {
        array_[(offset + i) % array_.size()] = value;
    }
}

void NorFlash::select()
{
    selected_ = true;
    in_.clear();
    out_count_ = 0;
}

void NorFlash::write_byte(uint8_t byte)
{
    if (selected_) {
        in_.push_back(byte);
    }
}

uint8_t NorFlash::read_byte()
{
    if (!selected_ || in_.empty()) {
        return 0xFF;
    }
    const uint32_t index = out_count_++;
    const uint8_t opcode = in_[0];
    if (opcode == kReadStatus1) {
        const uint8_t value = status1();
        // Each status read is one poll of a busy operation.
        if (wip_ && !stuck_busy_ && --busy_polls_ == 0) {
            wip_ = false;
            wel_ = false;
        }
        return value;
    }
    if (opcode == kReadStatus2) {
        return sr2_;
    }
    if (wip_) {
        return 0xFF;
    }
    if (opcode == kReadId) {
        const uint8_t id[3] = {kManufacturerId, static_cast<uint8_t>(kDeviceId >> 8), static_cast<uint8_t>(kDeviceId)};
        return id[index % 3];
    }
    ReadCommand rc;
    if (read_command(opcode, &rc) && rc.lines == 1) {
        // Single-line read through the configuration port: opcode, address
        // and dummy bytes sent, then data.
        const uint32_t ab = opcode == kReadSfdp ? 3u : address_bytes();
        if (in_.size() < 1 + ab + rc.dummy / 8) {
            return 0xFF;
        }
        uint32_t addr = 0;
        for (uint32_t i = 0; i < ab; i++) {
            addr = (addr << 8) | in_[1 + i];
        }
        return stream_byte(rc, addr, index);
    }
    return 0xFF;  // the chip does not drive the data line
}

void NorFlash::deselect()
{
    if (!selected_) {
        return;
    }
    selected_ = false;
    if (transcript_.size() >= kTranscriptLimit) {
        if (!in_.empty()) {
            commit();
        }
        return;
    }
    std::string entry;
    char hex[4];
    for (uint8_t b : in_) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        entry += hex;
    }
    if (out_count_ != 0) {
        entry += "/" + std::to_string(out_count_);
    }
    transcript_.push_back(entry);
    if (!in_.empty()) {
        commit();
    }
}

void NorFlash::commit()
{
    const uint8_t opcode = in_[0];
    const auto n = static_cast<uint32_t>(in_.size());
    const uint32_t ab = address_bytes();
    if (wip_) {
        return;  // busy: every command but the status reads is ignored
    }
    const bool was_reset_enabled = reset_enabled_;
    reset_enabled_ = false;
    auto address = [&]() {
        uint32_t a = 0;
        for (uint32_t i = 0; i < ab; i++) {
            a = (a << 8) | in_[1 + i];
        }
        return a;
    };
    switch (opcode) {
    case kWriteEnable:
        if (n == 1) {
            wel_ = !no_wel_;
        }
        break;
    case kWriteDisable:
        if (n == 1) {
            wel_ = false;
        }
        break;
    case kWriteStatus:
        if (wel_ && (n == 2 || n == 3)) {
            sr1_bits_ = in_[1] & kWritableSr1;
            if (n == 3) {
                sr2_ = in_[2];
            }
            start_busy(kBusyWriteStatus);
        }
        break;
    case kWriteStatus2:
        if (wel_ && n == 2) {
            sr2_ = in_[1];
            start_busy(kBusyWriteStatus);
        }
        break;
    case kPageProgram:
        if (wel_ && n > 1 + ab) {
            program(address(), &in_[1 + ab], n - 1 - ab);
            start_busy(kBusyPageProgram);
        }
        break;
    case kSectorErase:
    case kBlockErase32:
    case kBlockErase64:
        if (wel_ && n == 1 + ab) {
            const uint32_t size = opcode == kSectorErase ? 0x1000u : opcode == kBlockErase32 ? 0x8000u : 0x10000u;
            erase(address(), size);
            start_busy(opcode == kSectorErase ? kBusySectorErase : kBusyBlockErase);
        }
        break;
    case kChipErase:
    case kChipErase2:
        if (wel_ && n == 1) {
            erase(0, kFlashSize);
            start_busy(kBusyChipErase);
        }
        break;
    case kResetEnable:
        reset_enabled_ = n == 1;
        break;
    case kReset:
        if (was_reset_enabled && n == 1) {
            wel_ = false;
            four_byte_ = false;
        }
        break;
    case kEnter4Byte:
        if (n == 1) {
            four_byte_ = true;
        }
        break;
    case kExit4Byte:
        if (n == 1) {
            four_byte_ = false;
        }
        break;
    default:
        break;  // reads, and commands this part does not have
    }
}

void NorFlash::start_busy(uint32_t polls)
{
    wip_ = true;
    busy_polls_ = polls;
}

void NorFlash::program(uint32_t addr, const uint8_t *data, uint32_t count)
{
    addr %= kFlashSize;
    const uint32_t page = addr & ~(kPageSize - 1u);
    uint32_t column = addr & (kPageSize - 1u);
    if (count > kPageSize) {
        // Only the last page's worth stays in the page buffer.
        column = (column + count - kPageSize) & (kPageSize - 1u);
        data += count - kPageSize;
        count = kPageSize;
    }
    for (uint32_t i = 0; i < count; i++) {
        array_[page + ((column + i) & (kPageSize - 1u))] &= data[i];
    }
}

void NorFlash::erase(uint32_t addr, uint32_t size)
{
    if (no_erase_) {
        return;
    }
    const uint32_t start = (addr % kFlashSize) & ~(size - 1u);
    for (uint32_t i = 0; i < size; i++) {
        array_[start + i] = 0xFF;
    }
}

bool NorFlash::read_command(uint8_t opcode, ReadCommand *rc)
{
    switch (opcode) {
    case kRead: *rc = {true, 0, 1, false}; return true;
    case kFastRead: *rc = {true, 8, 1, false}; return true;
    case kDualRead: *rc = {true, 8, 2, false}; return true;
    case kQuadRead: *rc = {true, 8, 4, true}; return true;
    case kReadSfdp: *rc = {false, 8, 1, false}; return true;
    default: return false;
    }
}

uint8_t NorFlash::stream_byte(const ReadCommand &rc, uint32_t addr, uint32_t index) const
{
    if (rc.array) {
        return array_[(addr + index) % kFlashSize];  // reads wrap at the end of the array
    }
    const uint64_t at = static_cast<uint64_t>(addr) + index;
    return at < sfdp_.size() ? sfdp_[at] : 0xFF;
}

void NorFlash::mapped_read(uint8_t opcode, uint32_t addr, uint32_t addr_bytes, uint32_t dummy_clocks,
                           uint32_t lines, uint8_t *out, uint32_t count)
{
    ReadCommand rc;
    const bool known = read_command(opcode, &rc);
    if (!known || wip_ || rc.lines != lines || (rc.needs_qe && (sr1_bits_ & kQe) == 0)) {
        for (uint32_t i = 0; i < count; i++) {
            out[i] = 0xFF;
        }
        return;
    }
    // The address and dummy phases are single-line: the chip takes its own
    // number of address bytes from the clocks it sees (undriven bits are 1s).
    const uint32_t chip_ab = opcode == kReadSfdp ? 3u : address_bytes();
    const uint64_t sent = addr_bytes >= 4 ? addr : addr & ((1ull << (8 * addr_bytes)) - 1u);
    uint64_t chip_addr;
    if (chip_ab > addr_bytes) {
        const uint32_t extra = 8 * (chip_ab - addr_bytes);
        chip_addr = (sent << extra) | ((1ull << extra) - 1u);
    } else {
        chip_addr = sent >> (8 * (addr_bytes - chip_ab));
    }
    const int64_t shift_clocks = static_cast<int64_t>(8 * addr_bytes + dummy_clocks) - 8 * chip_ab - rc.dummy;
    const int64_t shift = shift_clocks * lines;  // in data bits
    const auto a = static_cast<uint32_t>(chip_addr);
    for (uint32_t k = 0; k < count; k++) {
        if (shift == 0) {
            out[k] = stream_byte(rc, a, k);
            continue;
        }
        uint8_t v = 0;
        for (uint32_t j = 0; j < 8; j++) {
            const int64_t bit = static_cast<int64_t>(k) * 8 + j + shift;
            uint32_t b = 1;
            if (bit >= 0) {
                const uint8_t byte = stream_byte(rc, a, static_cast<uint32_t>(bit / 8));
                b = (byte >> (7 - bit % 8)) & 1u;
            }
            v = static_cast<uint8_t>((v << 1) | b);
        }
        out[k] = v;
    }
}

}  // namespace sim::qspi
