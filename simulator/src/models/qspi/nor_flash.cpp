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
//   66 then 99 soft reset (99 right after 66: any command between them,
//      a memory-mapped read included, cancels the enable): WEL and the
//      address mode back to their power-on values; status registers (QE, block protect) are non-volatile and
//      kept. A program or erase under way is aborted: the chip stays busy
//      for its recovery time (40 us when idle, 310 us during a program or
//      status write, 12 ms during an erase: a common part's figures, which
//      SFDP does not give), ignoring every command, status reads included
//      (its data line is not driven and reads 1s: busy)
//   B7 / E9 enter / exit 4-byte addresses: ignored on a part whose SFDP
//      basic table says 3-byte addresses only (this one's does)
//   03, 0B (8 dummy clocks), 3B (dual output, 8), 6B (quad output, 8,
//      needs QE) array reads, 5A SFDP read (3-byte address, 8 dummy clocks)
//   0F, F0 and every other opcode: no effect
//
// Busy (WIP) lasts the time the chip's SFDP basic table declares: page
// program 512 us, 4 KiB erase 30 ms, 32 KiB 160 ms, 64 KiB 288 ms, chip
// erase 16 s typical; the setting qspi.flash.max-times takes the maximum
// (typical times the table's multipliers, 6 here: word 11's for a page
// program, word 10's for the erases, chip erase included). A status write takes
// 10 ms (40 ms maximum), a common part's figure (SFDP has none). The array
// changes when the operation ends; while busy the chip answers only status
// reads and ignores every other command; reads return 0xFF.
//
// Block protection: BP3:0 (status register 1 bits 5:2) protect the top of
// the array, 64 KiB for 1 and doubling with each step, all of it from 7 on.
// A program or erase that touches a protected byte, and a chip erase while
// any is, does nothing and clears WEL.
//
// Power: the chip is powered from the board, not from the SoC. The board's
// first power-up (the machine's power-on reset) gives a fresh part: the
// array holds its power-on pattern and the registers their factory values.
// The SoC's deep sleep and device reset leave the chip powered: its array,
// its non-volatile status bits (BP, QE, SRWD, register 2) and its volatile
// state (WEL, 4-byte mode, an operation under way) all stay. A frame the
// SoC left open ends when its chip select goes high with the SoC: between
// words like any frame (a page program of the bytes sent so far runs); in
// the middle of a word (the model counts every word in progress as off a
// byte boundary) it is ignored.
//
// Simplifications:
// - A page program takes the page time whatever its length (the table's
//   per-byte times are not used). An aborted program or erase leaves its
//   first part done in proportion to the time it ran (the rest as before);
//   an aborted status write changes nothing.
// - The write-protect pin is held inactive (SRWD has no effect); there is
//   no top/bottom or complement protect bit.
// - Lines the chip does not drive read as 1s (pull-ups): a dual or quad
//   read issued with the wrong number of lines, or a quad read with QE
//   clear (IO2 and IO3 are then the protect and hold pins), returns 0xFF.
// - A read issued with more or fewer address bytes or dummy clocks than the
//   command needs is sampled that many clocks early or late: the data comes
//   shifted, as on the real part.
// - The configuration port is single-line: dual and quad reads are served
//   only through the memory-mapped port.
// - The times and address modes come from the chip's SFDP table as the
//   setting qspi.flash.sfdp gives it; without a usable basic table (the
//   setting qspi.flash.no-sfdp, a short file) from the built-in one.
#include "nor_flash.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cstdio>

#include "sim/bus.h"
#include "sim/models/qspi.h"
#include "sim/report.h"
#include "sim/settings.h"

namespace sim::qspi {

namespace {

// Status register 1 bits.
constexpr uint8_t kWip = 1u << 0;
constexpr uint8_t kWel = 1u << 1;
constexpr uint8_t kQe = 1u << 6;
constexpr uint8_t kWritableSr1 = 0xFCu;
constexpr uint32_t kBpShift = 2;
constexpr uint32_t kBpMask = 0xFu;

// Times SFDP does not give (microseconds): status write, reset recovery.
constexpr uint64_t kWriteStatusUs = 10000u;
constexpr uint64_t kWriteStatusMaxUs = 40000u;
constexpr uint64_t kRecoveryIdleUs = 40u;
constexpr uint64_t kRecoveryProgramUs = 310u;
constexpr uint64_t kRecoveryEraseUs = 12000u;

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
// The SFDP space is addressed with 3 address bytes: 16 MiB at most.
const Setting kSfdpFile("qspi.flash.sfdp", Setting::kFile, "a file whose bytes are the flash's SFDP space", 0,
                        int64_t{1} << 24);
const Setting kMaxTimes("qspi.flash.max-times", Setting::kFlag,
                        "the flash's program, erase and status-write times are the maximum its SFDP table declares "
                        "(else the typical)");

uint32_t get32(const std::vector<uint8_t> &v, uint32_t offset)
{
    uint32_t word = 0;
    for (uint32_t i = 0; i < 4; i++) {
        word |= static_cast<uint32_t>(v[offset + i]) << (8 * i);
    }
    return word;
}

uint32_t bits(uint32_t word, uint32_t hi, uint32_t lo) { return (word >> lo) & ((2u << (hi - lo)) - 1u); }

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

// Decodes the operation times and the address mode from the basic flash
// parameter table (JESD216 words 1, 8 to 11) of an SFDP space; false when it
// has no usable table (no signature, a first parameter header that is not
// the basic table, fewer than 11 words, or no erase type of 4, 32 or 64 KiB).
struct Decoded {
    uint64_t page_program, erase[3], chip_erase;
    bool three_byte_only;
};
bool decode_times(const std::vector<uint8_t> &s, bool maximum, Decoded *out)
{
    if (s.size() < 16 || get32(s, 0) != 0x50444653u || s[8] != 0x00 || s[15] != 0xFF) {
        return false;
    }
    const uint32_t words = s[11];
    const uint32_t ptr = s[12] | (s[13] << 8) | (s[14] << 16);
    if (words < 11 || static_cast<uint64_t>(ptr) + 4u * 11u > s.size()) {
        return false;
    }
    auto w = [&](uint32_t k) { return get32(s, ptr + 4 * (k - 1)); };
    out->three_byte_only = bits(w(1), 18, 17) == 0;
    const uint32_t w10 = w(10);
    const uint32_t w11 = w(11);
    const uint64_t erase_mult = maximum ? 2u * (bits(w10, 3, 0) + 1u) : 1u;
    const uint64_t program_mult = maximum ? 2u * (bits(w11, 3, 0) + 1u) : 1u;
    static const uint64_t kEraseUnitUs[4] = {1000u, 16000u, 128000u, 1000000u};
    const uint32_t exps[3] = {12, 15, 16};
    for (uint32_t e = 0; e < 3; e++) {
        out->erase[e] = 0;
        for (uint32_t t = 0; t < 4; t++) {
            const uint32_t size_exp = bits(w(8 + t / 2), 16 * (t % 2) + 7, 16 * (t % 2));
            if (size_exp == exps[e]) {
                const uint32_t lo = 4 + 7 * t;
                out->erase[e] = (bits(w10, lo + 4, lo) + 1u) * kEraseUnitUs[bits(w10, lo + 6, lo + 5)] * erase_mult;
                break;
            }
        }
        if (out->erase[e] == 0) {
            return false;
        }
    }
    out->page_program = (bits(w11, 12, 8) + 1u) * (bits(w11, 13, 13) != 0 ? 64u : 8u) * program_mult;
    static const uint64_t kChipUnitUs[4] = {16000u, 256000u, 4000000u, 64000000u};
    out->chip_erase = (bits(w11, 28, 24) + 1u) * kChipUnitUs[bits(w11, 30, 29)] * erase_mult;
    return true;
}

}  // namespace

NorFlash::Times NorFlash::times_of(const std::vector<uint8_t> &sfdp, bool maximum)
{
    Decoded d{};
    if (!decode_times(sfdp, maximum, &d)) {
        (void)decode_times(build_sfdp(), maximum, &d);
    }
    Times t;
    t.page_program = d.page_program;
    t.erase[0] = d.erase[0];
    t.erase[1] = d.erase[1];
    t.erase[2] = d.erase[2];
    t.chip_erase = d.chip_erase;
    t.three_byte_only = d.three_byte_only;
    return t;
}

NorFlash::NorFlash() : array_(kFlashSize) {}

void NorFlash::reset()
{
    for (uint32_t i = 0; i < array_.size(); i++) {
        array_[i] = kPowerOnPattern(i);
    }
    wel_ = false;
    sr1_bits_ = 0;
    sr2_ = 0;
    op_ = Operation{};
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
        std::string bytes;
        std::string error;
        if (!kSfdpFile.read_file(&bytes, &error)) {
            fail(Outcome::kUsage, "%s", error.c_str());
        }
        sfdp_.assign(bytes.begin(), bytes.end());
    } else {
        sfdp_ = build_sfdp();
    }
    times_ = times_of(sfdp_, kMaxTimes.flag());
}

void NorFlash::abandon_frame(bool mid_word)
{
    if (selected_ && !mid_word) {
        deselect();
        return;
    }
    selected_ = false;
    in_.clear();
    out_count_ = 0;
}

Time NorFlash::now() const { return bus_ != nullptr ? bus_->now() : 0; }

// Ends the operation under way once its time has come.
void NorFlash::settle()
{
    if (op_.kind != Operation::kNone && op_.end != kNever && now() >= op_.end) {
        finish(1024);
    }
}

bool NorFlash::busy()
{
    settle();
    return op_.kind != Operation::kNone;
}

Time NorFlash::busy_until() { return busy() ? op_.end : 0; }

uint8_t NorFlash::byte(uint32_t offset)
{
    settle();
    return array_[offset % array_.size()];
}

uint8_t NorFlash::status1()
{
    const bool wip = busy();
    return static_cast<uint8_t>(sr1_bits_ | (wel_ ? kWel : 0u) | (wip ? kWip : 0u));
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
    const bool wip = busy();
    if (wip && op_.kind == Operation::kResetRecovery) {
        return 0xFF;  // recovering from a reset: nothing answers
    }
    if (opcode == kReadStatus1) {
        return status1();
    }
    if (opcode == kReadStatus2) {
        return sr2_;
    }
    if (wip) {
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

bool NorFlash::protected_range(uint32_t addr, uint32_t size) const
{
    const uint32_t bp = (sr1_bits_ >> kBpShift) & kBpMask;
    if (bp == 0) {
        return false;
    }
    const uint32_t from = bp >= 7 ? 0u : kFlashSize - (kFlashSize >> (7 - bp));
    return addr + size > from;
}

void NorFlash::commit()
{
    const uint8_t opcode = in_[0];
    const auto n = static_cast<uint32_t>(in_.size());
    const uint32_t ab = address_bytes();
    const bool was_reset_enabled = reset_enabled_;
    if (busy()) {
        // Busy: every command but the status reads is ignored, except a
        // soft reset, which aborts a program or erase.
        if (op_.kind != Operation::kResetRecovery) {
            reset_enabled_ = opcode == kResetEnable && n == 1;
            if (opcode == kReset && n == 1 && was_reset_enabled) {
                soft_reset();
            }
        }
        return;
    }
    reset_enabled_ = false;
    auto address = [&]() {
        uint32_t a = 0;
        for (uint32_t i = 0; i < ab; i++) {
            a = (a << 8) | in_[1 + i];
        }
        return a % kFlashSize;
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
            op_.sr1 = in_[1] & kWritableSr1;
            op_.sr2 = n == 3 ? in_[2] : sr2_;
            start(Operation::kWriteStatus, kMaxTimes.flag() ? kWriteStatusMaxUs : kWriteStatusUs);
        }
        break;
    case kWriteStatus2:
        if (wel_ && n == 2) {
            op_.sr1 = sr1_bits_;
            op_.sr2 = in_[1];
            start(Operation::kWriteStatus, kMaxTimes.flag() ? kWriteStatusMaxUs : kWriteStatusUs);
        }
        break;
    case kPageProgram:
        if (wel_ && n > 1 + ab) {
            const uint32_t addr = address();
            uint32_t count = n - 1 - ab;
            const uint8_t *data = &in_[1 + ab];
            uint32_t column = addr & (kPageSize - 1u);
            if (count > kPageSize) {
                // Only the last page's worth stays in the page buffer.
                column = (column + count - kPageSize) & (kPageSize - 1u);
                data += count - kPageSize;
                count = kPageSize;
            }
            const uint32_t page = addr & ~(kPageSize - 1u);
            if (protected_range(page, kPageSize)) {
                wel_ = false;
                break;
            }
            op_.addr = page;
            op_.column = column;
            op_.size = count;
            std::copy(data, data + count, op_.data);
            start(Operation::kProgram, times_.page_program);
        }
        break;
    case kSectorErase:
    case kBlockErase32:
    case kBlockErase64:
        if (wel_ && n == 1 + ab) {
            const uint32_t type = opcode == kSectorErase ? 0u : opcode == kBlockErase32 ? 1u : 2u;
            const uint32_t size = opcode == kSectorErase ? 0x1000u : opcode == kBlockErase32 ? 0x8000u : 0x10000u;
            const uint32_t first = address() & ~(size - 1u);
            if (protected_range(first, size)) {
                wel_ = false;
                break;
            }
            op_.addr = first;
            op_.size = size;
            start(Operation::kErase, times_.erase[type]);
        }
        break;
    case kChipErase:
    case kChipErase2:
        if (wel_ && n == 1) {
            if (protected_range(0, kFlashSize)) {
                wel_ = false;
                break;
            }
            op_.addr = 0;
            op_.size = kFlashSize;
            start(Operation::kErase, times_.chip_erase);
        }
        break;
    case kResetEnable:
        reset_enabled_ = n == 1;
        break;
    case kReset:
        if (was_reset_enabled && n == 1) {
            soft_reset();
        }
        break;
    case kEnter4Byte:
        if (n == 1 && !times_.three_byte_only) {
            four_byte_ = true;
        }
        break;
    case kExit4Byte:
        if (n == 1 && !times_.three_byte_only) {
            four_byte_ = false;
        }
        break;
    default:
        break;  // reads, and commands this part does not have
    }
}

void NorFlash::start(Operation::Kind kind, uint64_t us)
{
    op_.kind = kind;
    op_.start = now();
    op_.end = stuck_busy_ ? kNever : op_.start + microseconds(us);
}

// Applies the operation under way, `done_of_1024` parts of 1024 of it (1024
// when it ran to its end), and ends it.
void NorFlash::finish(uint64_t done_of_1024)
{
    switch (op_.kind) {
    case Operation::kWriteStatus:
        if (done_of_1024 == 1024) {
            sr1_bits_ = op_.sr1;
            sr2_ = op_.sr2;
        }
        break;
    case Operation::kProgram: {
        const auto count = static_cast<uint32_t>(op_.size * done_of_1024 / 1024);
        for (uint32_t i = 0; i < count; i++) {
            array_[op_.addr + ((op_.column + i) & (kPageSize - 1u))] &= op_.data[i];
        }
        break;
    }
    case Operation::kErase:
        if (!no_erase_) {
            const auto count = static_cast<uint32_t>(op_.size * done_of_1024 / 1024);
            std::fill(array_.begin() + op_.addr, array_.begin() + op_.addr + count, uint8_t{0xFF});
        }
        break;
    default:
        break;
    }
    op_ = Operation{};
    wel_ = false;
}

// 66 then 99: the volatile state back to its power-on values, an operation
// under way aborted; the chip then recovers.
void NorFlash::soft_reset()
{
    uint64_t recovery = kRecoveryIdleUs;
    if (op_.kind == Operation::kErase) {
        recovery = kRecoveryEraseUs;
    } else if (op_.kind != Operation::kNone) {
        recovery = kRecoveryProgramUs;
    }
    if (op_.kind != Operation::kNone) {
        const Time t = now();
        uint64_t done = 0;
        if (op_.end != kNever && op_.end > op_.start) {
            done = static_cast<uint64_t>((static_cast<unsigned __int128>(t - op_.start) * 1024u) / (op_.end - op_.start));
        }
        finish(done < 1024u ? done : 1023u);
    }
    wel_ = false;
    four_byte_ = false;
    reset_enabled_ = false;
    op_.kind = Operation::kResetRecovery;
    op_.start = now();
    op_.end = op_.start + microseconds(recovery);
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
    reset_enabled_ = false;  // a command between 66 and 99 cancels the reset enable
    ReadCommand rc;
    const bool known = read_command(opcode, &rc);
    if (!known || busy() || rc.lines != lines || (rc.needs_qe && (sr1_bits_ & kQe) == 0)) {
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

namespace {

// The record of NorFlash::save(): the array, then the registers and the
// operation under way.
struct Registers {
    uint8_t wel, sr1_bits, sr2, four_byte, reset_enabled;
};

}  // namespace

std::vector<uint8_t> NorFlash::save() const
{
    std::vector<uint8_t> record(array_);
    const Registers r{wel_, sr1_bits_, sr2_, four_byte_, reset_enabled_};
    const auto *rp = reinterpret_cast<const uint8_t *>(&r);
    record.insert(record.end(), rp, rp + sizeof r);
    const auto *op = reinterpret_cast<const uint8_t *>(&op_);
    record.insert(record.end(), op, op + sizeof op_);
    return record;
}

bool NorFlash::restore(const std::vector<uint8_t> &record)
{
    if (record.size() != array_.size() + sizeof(Registers) + sizeof(Operation)) {
        return false;
    }
    std::memcpy(array_.data(), record.data(), array_.size());
    Registers r;
    std::memcpy(&r, record.data() + array_.size(), sizeof r);
    std::memcpy(&op_, record.data() + array_.size() + sizeof r, sizeof op_);
    wel_ = r.wel != 0;
    sr1_bits_ = r.sr1_bits;
    sr2_ = r.sr2;
    four_byte_ = r.four_byte != 0;
    reset_enabled_ = r.reset_enabled != 0;
    return true;
}

}  // namespace sim::qspi
