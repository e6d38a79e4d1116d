// QSPI controller at 0x78000000 with its memory-mapped read window at
// 0x70000000, and the NOR flash chip on its chip select 0.
//
// Configuration port: a write of SPI_CMD moves one word. The first word while
// no frame is open selects the chip select of bits 29:28 and opens a frame of
// bits 11:0 + 1 words; the chip select is released after the frame's last
// word (that edge commits the flash's program, erase and status writes).
// Command 2 shifts the low WLEN (bits 25:19 + 1) bits of SPI_DATA out, most
// significant first; command 1 shifts WLEN bits in and leaves them in
// SPI_DATA, right-aligned. SPI_STATUS bit 0 (busy) is set from the command
// until the word has been clocked: WLEN periods of the SPI clock, the input
// clock ("clk.qspi.hz") divided by SPI_CLOCK_CNTRL bits 15:0 + 1. SPI_CMD
// reads back the last value written.
//
// Memory-mapped port (SPI_SWITCH bit 0 set): a read of the window at offset
// o becomes one flash read command built from SPI_SETUP0: opcode bits 7:0,
// bits 9:8 + 1 address bytes holding o, bits 11:10 x 8 + bits 28:24 dummy
// clocks, data on 1, 2 or 4 lines (read type bits 13:12 = 0, 1, 3). Any
// initiator may read the window with any width (1, 2 or 4 bytes, little
// endian): the CPU and the EDMA alike, byte-exact, so a DMA read whose
// length is not a multiple of 4 is delivered exactly by byte transfers.
//
// Interrupts: raw status bit 0 (frame complete) and bit 1 (word complete),
// set when a word ends; the line (interrupt 29) is raw AND enabled.
//
// Simplifications:
// - The word is exchanged with the flash when SPI_CMD is written; only its
//   completion (busy, interrupt status, the chip-select release) waits for
//   the word time. Memory-mapped reads take no more time than a bus access.
// - Commands other than single-line read (1) and write (2), word lengths
//   that are not whole bytes or above 32 bits (SPI_DATA1..3 hold the wider
//   words), and a window read while the configuration port is selected or a
//   frame is open are reported as model misuse.
// - The memory-mapped port serves chip select 0 (set-up register 0), where
//   the flash sits; nothing answers on chip selects 1 to 3 (reads give 1s).
// - SPI_DC: the flash follows SPI modes 0 and 3 only (clock polarity bit 0
//   equal to clock phase bit 2 of its byte) and an active-low chip select
//   (bit 1 clear); otherwise it sees no frame and its data line reads 1s.
//   The data delay (bits 4:3) changes nothing.
#include <cstdio>

#include "nor_flash.h"
#include "sim/machine.h"
#include "sim/models.h"
#include "sim/models/qspi.h"
#include "sim/report.h"

namespace sim {

namespace {

using qspi::NorFlash;

// Register offsets.
constexpr uint32_t kPID = 0x00;
constexpr uint32_t kSYSCONFIG = 0x10;
constexpr uint32_t kINTR_STATUS_RAW_SET = 0x20;
constexpr uint32_t kINTR_STATUS_ENABLED_CLEAR = 0x24;
constexpr uint32_t kINTR_ENABLE_SET = 0x28;
constexpr uint32_t kINTR_ENABLE_CLEAR = 0x2C;
constexpr uint32_t kINTC_EOI = 0x30;
constexpr uint32_t kSPI_CLOCK_CNTRL = 0x40;
constexpr uint32_t kSPI_DC = 0x44;
constexpr uint32_t kSPI_CMD = 0x48;
constexpr uint32_t kSPI_STATUS = 0x4C;
constexpr uint32_t kSPI_DATA = 0x50;
constexpr uint32_t kSPI_SETUP0 = 0x54;
constexpr uint32_t kSPI_SETUP3 = 0x60;
constexpr uint32_t kSPI_SWITCH = 0x64;
constexpr uint32_t kSPI_DATA1 = 0x68;
constexpr uint32_t kSPI_DATA3 = 0x70;

constexpr uint32_t kPeripheralId = 0x40000A01u;  // the model's own value

// Interrupt status and enable bits.
constexpr uint32_t kFrameComplete = 1u << 0;
constexpr uint32_t kWordComplete = 1u << 1;
constexpr uint32_t kIntrBits = kFrameComplete | kWordComplete;

// SPI_CLOCK_CNTRL.
constexpr uint32_t kClockEnable = 1u << 31;
constexpr uint32_t kDividerMask = 0xFFFFu;
// SPI_STATUS.
constexpr uint32_t kBusy = 1u << 0;
// SPI_SWITCH.
constexpr uint32_t kMemoryMapped = 1u << 0;
// SPI_CMD fields.
constexpr uint32_t kFrameLengthMask = 0xFFFu;
constexpr uint32_t kCmdShift = 16;
constexpr uint32_t kCmdMask = 0x7u;
constexpr uint32_t kWlenShift = 19;
constexpr uint32_t kWlenMask = 0x7Fu;
constexpr uint32_t kCsShift = 28;
constexpr uint32_t kCsMask = 0x3u;
constexpr uint32_t kCmdReadSingle = 1;
constexpr uint32_t kCmdWriteSingle = 2;
// SPI_DC bits of a chip select's byte.
constexpr uint32_t kDcClockPolarity = 1u << 0;
constexpr uint32_t kDcCsPolarity = 1u << 1;
constexpr uint32_t kDcClockPhase = 1u << 2;
// SPI_SETUPn fields.
constexpr uint32_t kSetupOpcodeMask = 0xFFu;
constexpr uint32_t kSetupAddrShift = 8;
constexpr uint32_t kSetupDummyBytesShift = 10;
constexpr uint32_t kSetupReadTypeShift = 12;
constexpr uint32_t kSetupDummyBitsShift = 24;

class Qspi : public Device {
public:
    Qspi() : Device("QSPI"), word_event_(&Qspi::on_word_end, this) {}

    void connect()
    {
        hz_ = &bus().signal("clk.qspi.hz");
        flash_.connect(bus());
    }

    // Power-on reset of the device and of the board: the flash chip too.
    void reset() override
    {
        controller_reset();
        flash_.reset();
    }

    // Deep sleep: the controller loses its state; the flash chip, powered
    // from the board, keeps its own (see nor_flash.cpp).
    void deep_sleep_reset() override { soc_reset_chip_select(); }

    // The SoC's deep sleep or device reset: the controller loses its state
    // and its chip select goes high, ending a frame left open.
    void soc_reset_chip_select()
    {
        const bool mid_word = word_event_.armed();
        controller_reset();
        flash_.abandon_frame(mid_word);
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kPID: return kPeripheralId;
        case kSYSCONFIG: return state_.sysconfig;
        case kINTR_STATUS_RAW_SET: return state_.raw;
        case kINTR_STATUS_ENABLED_CLEAR: return state_.raw & state_.enable;
        case kINTR_ENABLE_SET:
        case kINTR_ENABLE_CLEAR: return state_.enable;
        case kINTC_EOI: return 0;
        case kSPI_CLOCK_CNTRL: return state_.clock;
        case kSPI_DC: return state_.dc;
        case kSPI_CMD: return state_.cmd;
        case kSPI_STATUS: return word_event_.armed() ? kBusy : 0u;
        case kSPI_DATA: return state_.data;
        case kSPI_SWITCH: return state_.sw;
        default:
            if (offset >= kSPI_SETUP0 && offset <= kSPI_SETUP3) {
                return state_.setup[(offset - kSPI_SETUP0) / 4];  // SPI_SETUP0..3
            }
            if (offset >= kSPI_DATA1 && offset <= kSPI_DATA3) {
                return state_.data_wide[(offset - kSPI_DATA1) / 4];  // SPI_DATA1..3
            }
            unknown_register(offset, size, false);
        }
    }

    // No register read has an effect, and every value changes only in a
    // write or the word's end event.
    Time read_stable_until(uint32_t offset, uint32_t size) const override
    {
        if (size != 4) {
            return 0;
        }
        switch (offset) {
        case kPID:
        case kSYSCONFIG:
        case kINTR_STATUS_RAW_SET:
        case kINTR_STATUS_ENABLED_CLEAR:
        case kINTR_ENABLE_SET:
        case kINTR_ENABLE_CLEAR:
        case kINTC_EOI:
        case kSPI_CLOCK_CNTRL:
        case kSPI_DC:
        case kSPI_CMD:
        case kSPI_STATUS:
        case kSPI_DATA:
        case kSPI_SWITCH:
            return kNever;
        default:
            if (offset >= kSPI_SETUP0 && offset <= kSPI_SETUP3) {
                return kNever;  // SPI_SETUP0..3
            }
            if (offset >= kSPI_DATA1 && offset <= kSPI_DATA3) {
                return kNever;  // SPI_DATA1..3
            }
            return 0;
        }
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kPID: break;  // read-only
        case kSYSCONFIG: state_.sysconfig = value & 0x3Fu; break;
        case kINTR_STATUS_RAW_SET: state_.raw |= value & kIntrBits; break;
        case kINTR_STATUS_ENABLED_CLEAR: state_.raw &= ~(value & kIntrBits); break;
        case kINTR_ENABLE_SET: state_.enable |= value & kIntrBits; break;
        case kINTR_ENABLE_CLEAR: state_.enable &= ~(value & kIntrBits); break;
        case kINTC_EOI: break;  // the line is a level: nothing to acknowledge
        case kSPI_CLOCK_CNTRL: state_.clock = value; break;
        case kSPI_DC: state_.dc = value; break;
        case kSPI_CMD: command(value); break;
        case kSPI_STATUS: break;  // read-only
        case kSPI_DATA: state_.data = value; break;
        case kSPI_SWITCH: state_.sw = value & kMemoryMapped; break;
        default:
            if (offset >= kSPI_SETUP0 && offset <= kSPI_SETUP3) {
                state_.setup[(offset - kSPI_SETUP0) / 4] = value;  // SPI_SETUP0..3
                break;
            }
            if (offset >= kSPI_DATA1 && offset <= kSPI_DATA3) {
                state_.data_wide[(offset - kSPI_DATA1) / 4] = value;  // SPI_DATA1..3
                break;
            }
            unknown_register(offset, size, true);
        }
        update_line();
    }

    // A read of the memory-mapped window.
    uint32_t window_read(uint32_t offset, uint32_t size)
    {
        if ((state_.sw & kMemoryMapped) == 0 || state_.frame_left != 0) {
            fail(Outcome::kModelError,
                 "QSPI: memory-mapped read at 0x%08X while the configuration port is in use (SPI_SWITCH 0x%X)",
                 qspi::kWindow + offset, state_.sw);
        }
        require_clock();
        const uint32_t setup = state_.setup[0];
        const uint32_t type = (setup >> kSetupReadTypeShift) & 3u;
        if (type == 2u) {
            fail(Outcome::kModelError, "QSPI: SPI_SETUP0 read type 2 is reserved");
        }
        const uint32_t lines = type == 0 ? 1u : type == 1 ? 2u : 4u;
        const uint32_t addr_bytes = ((setup >> kSetupAddrShift) & 3u) + 1u;
        const uint32_t dummy = ((setup >> kSetupDummyBytesShift) & 3u) * 8u + ((setup >> kSetupDummyBitsShift) & 0x1Fu);
        uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        if (flash_reachable(0)) {
            flash_.mapped_read(static_cast<uint8_t>(setup & kSetupOpcodeMask), offset, addr_bytes, dummy, lines, bytes,
                               size);
        }
        window_reads_[size == 4 ? 2 : size == 2 ? 1 : 0]++;
        uint32_t value = 0;
        for (uint32_t i = 0; i < size; i++) {
            value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
        }
        return value;
    }

    NorFlash &flash() { return flash_; }
    uint32_t window_reads(uint32_t width) const { return window_reads_[width == 4 ? 2 : width == 2 ? 1 : 0]; }

private:
    struct State {
        uint32_t sysconfig = 0;
        uint32_t raw = 0;
        uint32_t enable = 0;
        uint32_t clock = 0;
        uint32_t dc = 0;
        uint32_t cmd = 0;
        uint32_t data = 0;
        uint32_t data_wide[3] = {};
        uint32_t setup[4] = {};
        uint32_t sw = 0;
        uint32_t frame_left = 0;  // words left in the open frame (0: chip selects idle)
        uint32_t cs = 0;          // chip select of the open frame
    };

    void controller_reset()
    {
        bus().scheduler().cancel(word_event_);
        state_ = State{};
        window_reads_[0] = window_reads_[1] = window_reads_[2] = 0;
        update_line();
    }

    void require_clock()
    {
        if ((state_.clock & kClockEnable) == 0 || hz_->value() == 0) {
            fail(Outcome::kModelError, "QSPI: transfer with the SPI clock stopped (SPI_CLOCK_CNTRL 0x%08X, %llu Hz)",
                 state_.clock, static_cast<unsigned long long>(hz_->value()));
        }
    }

    // Whether the flash follows frames on chip select cs.
    bool flash_reachable(uint32_t cs) const
    {
        const uint32_t dc = state_.dc >> (8 * cs);
        const bool mode_ok = ((dc & kDcClockPolarity) != 0) == ((dc & kDcClockPhase) != 0);
        return cs == 0 && mode_ok && (dc & kDcCsPolarity) == 0;
    }

    void command(uint32_t value)
    {
        if (word_event_.armed()) {
            fail(Outcome::kModelError, "QSPI: SPI_CMD written while a word is in progress");
        }
        require_clock();
        state_.cmd = value;
        const uint32_t cmd = (value >> kCmdShift) & kCmdMask;
        const uint32_t wlen = ((value >> kWlenShift) & kWlenMask) + 1u;
        if (cmd != kCmdReadSingle && cmd != kCmdWriteSingle) {
            fail(Outcome::kModelError, "QSPI: SPI_CMD command %u is not modelled (1 read, 2 write)", cmd);
        }
        if (wlen % 8u != 0 || wlen > 32u) {
            fail(Outcome::kModelError, "QSPI: word length of %u bits is not modelled (8, 16, 24 or 32)", wlen);
        }
        if (state_.frame_left == 0) {
            state_.frame_left = (value & kFrameLengthMask) + 1u;
            state_.cs = (value >> kCsShift) & kCsMask;
            if (flash_reachable(state_.cs)) {
                flash_.select();
            }
        }
        const bool to_flash = flash_reachable(state_.cs);
        const uint32_t nbytes = wlen / 8u;
        if (cmd == kCmdWriteSingle) {
            for (uint32_t i = nbytes; i-- > 0;) {
                if (to_flash) {
                    flash_.write_byte(static_cast<uint8_t>(state_.data >> (8 * i)));
                }
            }
        } else {
            uint32_t word = 0;
            for (uint32_t i = 0; i < nbytes; i++) {
                word = (word << 8) | (to_flash ? flash_.read_byte() : 0xFFu);
            }
            state_.data = word;
        }
        const uint64_t spi_hz = hz_->value() / ((state_.clock & kDividerMask) + 1u);
        bus().scheduler().schedule(word_event_, bus().now() + time_of_clock_tick(wlen, spi_hz));
    }

    static void on_word_end(void *self, Time) { static_cast<Qspi *>(self)->word_end(); }
    void word_end()
    {
        state_.raw |= kWordComplete;
        if (--state_.frame_left == 0) {
            state_.raw |= kFrameComplete;
            flash_.deselect();
        }
        update_line();
    }

    void update_line() { bus().set_irq(qspi::kLine, (state_.raw & state_.enable) != 0); }

    State state_;
    NorFlash flash_;
    uint32_t window_reads_[3] = {};
    Signal *hz_ = nullptr;
    Event word_event_;
};

// The memory-mapped window: reads only.
class QspiWindow : public Device {
public:
    explicit QspiWindow(Qspi &qspi) : Device("QSPI window"), qspi_(qspi) {}
    uint32_t read(uint32_t offset, uint32_t size) override { return qspi_.window_read(offset, size); }
    void write(uint32_t offset, uint32_t size, uint32_t) override
    {
        unknown_register(offset, size, true);  // the window cannot be written
    }

private:
    Qspi &qspi_;
};

Qspi *g_qspi = nullptr;

void install(Machine &machine)
{
    static Qspi qspi;
    static QspiWindow window(qspi);
    g_qspi = &qspi;
    machine.bus().map_device(qspi::kBase, qspi::kSize, qspi);
    machine.bus().map_device(qspi::kWindow, qspi::kWindowSize, window);
    qspi.connect();
}

Qspi &model()
{
    if (g_qspi == nullptr) {
        fail(Outcome::kModelError, "QSPI: the model is not installed");
    }
    return *g_qspi;
}

}  // namespace

namespace qspi {

uint8_t flash_byte(uint32_t offset) { return model().flash().byte(offset); }
void flash_fill(uint32_t offset, uint32_t count, uint8_t value) { model().flash().fill(offset, count, value); }
uint8_t status1() { return model().flash().status1(); }
uint8_t status2() { return model().flash().status2(); }
void set_status(uint8_t sr1, uint8_t sr2) { model().flash().set_status(sr1, sr2); }
bool four_byte_mode() { return model().flash().four_byte_mode(); }
Time busy_until() { return model().flash().busy_until(); }
std::vector<uint8_t> save_flash()
{
    model().soc_reset_chip_select();
    return model().flash().save();
}
bool restore_flash(const std::vector<uint8_t> &record) { return model().flash().restore(record); }
const std::vector<uint8_t> &sfdp() { return model().flash().sfdp(); }
const std::vector<std::string> &transcript() { return model().flash().transcript(); }
void clear_transcript() { model().flash().transcript().clear(); }
uint32_t window_reads(uint32_t width) { return model().window_reads(width); }

}  // namespace qspi

SIM_MODEL_INSTALLER(qspi, install);

}  // namespace sim
