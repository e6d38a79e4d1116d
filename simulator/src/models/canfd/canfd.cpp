// CAN FD controller (registers at 0x53F7F800, message RAM at 0x53020000,
// message-RAM ECC wrapper at 0x53F7FC00) and the CAN bus it sits on, with a
// node of our own that echoes frames.
//
// Operating modes: the controller comes out of reset in init mode (core
// control bit 0). Configuration-change enable (bit 1) can be set only while
// init is 1 and clears when init clears. The protected registers (data and
// nominal bit timing, test, RAM watchdog, timestamp and timeout
// configuration, transmitter delay compensation, global filter, the filter,
// FIFO, buffer and element-size configurations, the extended-ID mask, and
// core control bits 2 and 5 to 15) take writes only while init and
// configuration-change enable are both 1. A write that would change them at
// any other time stops the run as model misuse naming the register: the real
// part ignores it, which leaves a driver silently misconfigured. The test
// register takes writes only while core control bit 7 (test mode) is 1 and
// ignores them otherwise. Clock-stop request (bit 4) is not protected: a
// request sets the acknowledge (bit 3) and init at once; clearing it clears
// the acknowledge.
//
// Transmission: a write of the add-request register marks the requested
// buffers of the configured TX section pending and clears their
// transmission-occurred and cancellation-finished bits. While the controller
// is out of init mode and not bus-off, its clock runs and the bus is idle,
// the pending buffer of highest priority goes on the bus: among the
// dedicated buffers, the queue elements (queue mode) and the oldest pending
// FIFO element (FIFO mode), the one whose identifier would win arbitration
// (lowest base identifier; a standard frame before an extended one of the
// same base; a data frame before a remote frame), the lowest buffer number
// on a tie. Its element is read from message RAM when the frame starts, and
// the frame takes its time from the nominal and data bit timings (bit time =
// (BRP + 1) x (3 + TSEG1 + TSEG2) clocks of "clk.mcan.hz").
// With FD operation (bit 8) off every frame is classic and carries at most 8
// bytes; with it on, an element's FDF selects FD and BRS switches the data
// phase to the data bit rate only when bit-rate switching (bit 9) is on.
// At the frame's end: success clears the pending bit, sets transmission
// occurred, raises the TX DMA request of buffers 0 to 2 (before the
// interrupt flag, so that the next frame is in place when software hears of
// the completion) and sets the transmission-completed flag when the buffer's
// transmission interrupt is enabled. A frame nobody acknowledges, or one hit
// by a protocol error, raises the error flag of its phase, sets the last
// error code, counts in the transmit error count, and is sent again, or,
// with automatic retransmission disabled (bit 6), given up: pending cleared,
// cancellation finished set and its flag raised when enabled (also when the
// error takes the controller bus-off). A write of the
// cancellation-request register gives up pending buffers that are not on the
// bus in the same way; the frame on the bus finishes its attempt and is
// given up if that attempt fails (not sent again).
//
// Fault confinement follows ISO 11898-1 for the transmitter: an error adds
// 8 to the transmit error count, except an acknowledge error of an
// error-passive transmitter (a node alone on the bus therefore stays at 128,
// error passive, and never goes bus-off); a successful frame takes 1 off.
// Error passive above 127, warning from 96; bus-off when the count passes
// 255 (the count field then reads 255): init is set, the bus-off flag
// raised. Clearing init starts the recovery: after 128 occurrences of 11
// recessive nominal bits the counters are 0 and the controller sends again
// (setting init during the recovery stops it; clearing init starts it
// afresh). The error-passive and warning flags are raised when those states
// change, either way; the bus-off flag only on entering bus-off.
//
// Loopback: test mode with test bit 4 loops frames back. With bus monitoring
// (bit 5), internal loopback, nothing reaches the bus; without it, external
// loopback, the frame also goes on the bus. A looped-back frame is always
// acknowledged by the controller itself.
//
// Reception: frames pass the remote-frame rejects and acceptance filters of
// the global filter register, the standard list (identifier of 11 bits) and
// the extended list (identifier ANDed with the extended-ID mask), each in
// index order; the first enabled matching element decides. Filter types 0
// (range), 1 (dual identifier), 2 (identifier and mask) and for extended
// filters 3 (range without the mask) are modelled; element configurations 1
// and 5 store in RX FIFO 0, 2 and 6 in RX FIFO 1, 3 rejects, 4 (priority
// only) is taken as no match; configuration 7 stores in the dedicated RX
// buffer given in bits 5:0 of the second identifier field, for an exact
// match of the first, and raises the filter event whose number stands as a
// value in bits 8:6 of that field (1 to 3: filter events 0 to 2; 0 and 4 to
// 7: none). While a dedicated buffer's new-data bit is set, an element that
// points at it does not match and filtering goes on: the buffer keeps the
// frame software has not yet taken. Frames that match no filter go to FIFO
// 0, FIFO 1 or nowhere as the global filter says, with "accepted without
// matching filter" set. A FIFO element is written at the put index; a full
// FIFO in blocking mode loses the frame (message-lost flag), in overwrite
// mode drops its oldest element. A dedicated buffer sets its new-data bit and
// the "stored in dedicated buffer" flag, then pulses its filter event's DMA
// request. With FD operation off the controller cannot take an FD frame:
// with protocol-exception handling (core control bit 12 clear) it sets the
// protocol-exception bit and ignores the frame; with it disabled the frame
// is a form error (last error code 2, the arbitration-phase error flag, and
// in the receive error count 1, and 8 more when the controller is error
// active: its active error flag overwrites the node's recessive bit-rate
// switch bit, so the node's own error flag follows and the first bit after
// the controller's flag is dominant (ISO 11898-1); an error-passive
// controller's flag is recessive and disturbs nothing). Either way the
// frame is not stored and the controller does not acknowledge it.
//
// Status: the protocol status reports the last error code of the arbitration
// and data phases (0 after a good frame; a read sets both back to 7 and
// clears the protocol-exception bit), error passive, warning and bus-off
// from the error counters.
//
// The echo node: on the bus, not in loopback. It acknowledges a frame only
// when the sender's nominal bit rate, and for a bit-rate-switched frame its
// data bit rate, equal the node's own ("can.node.nominal_bps",
// "can.node.data_bps"; 1 and 5 Mbit/s), and then answers it after the
// frame with a frame of standard identifier 0xC0, FD with bit-rate switch,
// DLC 15, carrying the same 64 data bytes (zeros past a shorter frame).
// The controller receives that answer when it is out of init mode, not in
// internal loopback, and its own rates are the node's.
//
// Fault switches (model settings): "can.busoff" holds the bus dominant
// from the data of the next transmission on (a short) until the controller
// is bus-off: a bit error (in the data phase for bit-rate-switched frames,
// else in the arbitration phase), then 8 more in the transmit error count
// for every 8 dominant bits after the error flag until the count passes
// 255; "can.protocol_errors" N hits the next N transmissions with a stuff
// error (in the data phase for bit-rate-switched frames, else in the
// arbitration phase), from the transmission after the first M when
// "can.protocol_errors_after" is M (those M run as without the switch);
// "can.ack_errors" N leaves the next N frames on the bus unacknowledged;
// "can.lost_messages" N loses the next N frames bound for an RX FIFO as if
// it were full.
//
// Frame length: every field of ISO 11898-1 is counted, the fixed stuff bits
// of the FD CRC field and the CRC delimiter included; the bit-rate switch
// and the CRC delimiter together take one nominal and one data bit whatever
// the sample points. Dynamic stuff bits are not counted: they depend on the
// bit pattern of identifier, data and (classic frames) CRC, which the model
// does not build, so a frame takes its shortest length (up to about a fifth
// longer on a real bus with stuff-heavy data).
//
// Simplifications: the model works at frame level (no CRC, no arbitration
// between simultaneous senders: the echo node's answer simply goes first;
// the echo node sends each answer once, also when the controller does not
// acknowledge it); the receive error count rises only on the form error
// above; a frame lost to an error takes its whole length and no error frame
// is timed; pending buffers (but the frame given up without retransmission)
// stay pending through bus-off and leave after the recovery; the TX event
// FIFO, the timestamp and timeout counters (they read 0 and the preload), the
// RAM watchdog, transmitter delay compensation, the high-priority message
// status and ECC errors are not modelled; the message-RAM initialisation is
// done at reset.
#include "sim/models/canfd.h"

#include <cstring>

#include "sim/bus.h"
#include "sim/machine.h"
#include "sim/models.h"
#include "sim/report.h"
#include "sim/settings.h"

namespace sim {

namespace {

const Setting kNodeNominal("can.node.nominal_bps", Setting::kInteger,
                           "nominal bit rate of the echo node on the CAN bus (default 1000000)", 1, 10000000);
const Setting kNodeData("can.node.data_bps", Setting::kInteger,
                        "data bit rate of the echo node on the CAN bus (default 5000000)", 1, 20000000);
const Setting kBusOff("can.busoff", Setting::kFlag,
                      "the CAN bus is held dominant from the data of the CAN FD controller's next transmission "
                      "until its error count has run to bus-off");
const Setting kProtocolErrors("can.protocol_errors", Setting::kInteger,
                              "the next N CAN FD transmissions meet a protocol (stuff) error", 0, 1000000);
const Setting kProtocolErrorsAfter("can.protocol_errors_after", Setting::kInteger,
                                   "the CAN FD protocol errors of can.protocol_errors begin after the controller's "
                                   "first N transmissions",
                                   0, 1000000);
const Setting kAckErrors("can.ack_errors", Setting::kInteger,
                         "the next N frames on the CAN bus are not acknowledged", 0, 1000000);
const Setting kLostMessages("can.lost_messages", Setting::kInteger,
                            "the next N frames bound for an RX FIFO of the CAN FD controller are lost", 0, 1000000);

constexpr uint32_t kDmaController = 0;  // the main EDMA controller

// Register offsets (from 0x53F7F800).
constexpr uint32_t kWrapperCtrl = 0x004;
constexpr uint32_t kWrapperStat = 0x008;
constexpr uint32_t kDbtp = 0x20C;   // data bit timing
constexpr uint32_t kTest = 0x210;
constexpr uint32_t kRwd = 0x214;    // RAM watchdog
constexpr uint32_t kCccr = 0x218;   // core control
constexpr uint32_t kNbtp = 0x21C;   // nominal bit timing
constexpr uint32_t kTscc = 0x220;   // timestamp counter configuration
constexpr uint32_t kTscv = 0x224;   // timestamp counter value
constexpr uint32_t kTocc = 0x228;   // timeout counter configuration
constexpr uint32_t kTocv = 0x22C;   // timeout counter value
constexpr uint32_t kEcr = 0x240;    // error counters
constexpr uint32_t kPsr = 0x244;    // protocol status
constexpr uint32_t kTdcr = 0x248;   // transmitter delay compensation
constexpr uint32_t kIr = 0x250;     // interrupt flags
constexpr uint32_t kIe = 0x254;     // interrupt enable
constexpr uint32_t kIls = 0x258;    // interrupt line select
constexpr uint32_t kIle = 0x25C;    // interrupt line enable
constexpr uint32_t kGfc = 0x280;    // global filter
constexpr uint32_t kSidfc = 0x284;  // standard ID filter configuration
constexpr uint32_t kXidfc = 0x288;  // extended ID filter configuration
constexpr uint32_t kXidam = 0x290;  // extended ID AND mask
constexpr uint32_t kHpms = 0x294;   // high-priority message status
constexpr uint32_t kNdat1 = 0x298;  // new data 1
constexpr uint32_t kNdat2 = 0x29C;  // new data 2
constexpr uint32_t kRxf0c = 0x2A0;
constexpr uint32_t kRxf0s = 0x2A4;
constexpr uint32_t kRxf0a = 0x2A8;
constexpr uint32_t kRxbc = 0x2AC;   // RX buffer configuration
constexpr uint32_t kRxf1c = 0x2B0;
constexpr uint32_t kRxf1s = 0x2B4;
constexpr uint32_t kRxf1a = 0x2B8;
constexpr uint32_t kRxesc = 0x2BC;  // RX element size configuration
constexpr uint32_t kTxbc = 0x2C0;   // TX buffer configuration
constexpr uint32_t kTxfqs = 0x2C4;  // TX FIFO/queue status
constexpr uint32_t kTxesc = 0x2C8;  // TX element size configuration
constexpr uint32_t kTxbrp = 0x2CC;  // TX buffer request pending
constexpr uint32_t kTxbar = 0x2D0;  // TX buffer add request
constexpr uint32_t kTxbcr = 0x2D4;  // TX buffer cancellation request
constexpr uint32_t kTxbto = 0x2D8;  // TX buffer transmission occurred
constexpr uint32_t kTxbcf = 0x2DC;  // TX buffer cancellation finished
constexpr uint32_t kTxbtie = 0x2E0; // TX buffer transmission interrupt enable
constexpr uint32_t kTxbcie = 0x2E4; // TX buffer cancellation-finished interrupt enable
constexpr uint32_t kTxefc = 0x2F0;  // TX event FIFO configuration
constexpr uint32_t kTxefs = 0x2F4;  // TX event FIFO status
constexpr uint32_t kTxefa = 0x2F8;  // TX event FIFO acknowledge

// Core control bits.
constexpr uint32_t kInit = 1u << 0;
constexpr uint32_t kCce = 1u << 1;
constexpr uint32_t kCsa = 1u << 3;
constexpr uint32_t kCsr = 1u << 4;
constexpr uint32_t kMon = 1u << 5;
constexpr uint32_t kDar = 1u << 6;
constexpr uint32_t kTestMode = 1u << 7;
constexpr uint32_t kFdoe = 1u << 8;
constexpr uint32_t kBrse = 1u << 9;
constexpr uint32_t kPxhd = 1u << 12;  // protocol-exception handling disabled
constexpr uint32_t kCccrWritable = 0xFFF7u;
constexpr uint32_t kCccrProtected = 0xFFE4u;  // bits 2 and 5 to 15

constexpr uint32_t kTestLoopback = 1u << 4;
constexpr uint32_t kMemInitDone = 1u << 1;

// Interrupt flags.
constexpr uint32_t kIrRf0n = 1u << 0;
constexpr uint32_t kIrRf0w = 1u << 1;
constexpr uint32_t kIrRf0f = 1u << 2;
constexpr uint32_t kIrRf0l = 1u << 3;
constexpr uint32_t kIrTc = 1u << 9;
constexpr uint32_t kIrTcf = 1u << 10;
constexpr uint32_t kIrDrx = 1u << 19;
constexpr uint32_t kIrEp = 1u << 23;
constexpr uint32_t kIrEw = 1u << 24;
constexpr uint32_t kIrBo = 1u << 25;
constexpr uint32_t kIrPea = 1u << 27;
constexpr uint32_t kIrPed = 1u << 28;
constexpr uint32_t kIrAll = 0x3FFFFFFFu;
constexpr uint32_t kFifoFlagShift = 4;  // FIFO 1's flags are FIFO 0's shifted

// Protocol status.
constexpr uint32_t kLecStuff = 1, kLecForm = 2, kLecAck = 3, kLecBit0 = 5, kLecNoChange = 7;
constexpr uint32_t kPsrEp = 1u << 5;
constexpr uint32_t kPsrEw = 1u << 6;
constexpr uint32_t kPsrBo = 1u << 7;
constexpr uint32_t kPsrPxe = 1u << 14;
constexpr uint32_t kActIdle = 1, kActReceiver = 2, kActTransmitter = 3;

// Element words by element size code.
constexpr uint32_t kElementWords[8] = {4, 5, 6, 7, 8, 10, 14, 18};
constexpr uint32_t kDlcBytes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};

// Bits of a frame on the wire (ISO 11898-1, no dynamic stuff bits).
// Classic: start of frame, identifier (11, or 11 + SRR + IDE + 18), RTR,
// IDE or r1, r0 and DLC before the data; CRC (15) and its delimiter after.
// FD: start of frame, identifier, RRS, IDE, FDF, res and BRS before the data
// phase; ESI and DLC, then after the data the stuff count (4), the CRC (17
// up to 16 data bytes, else 21) with its fixed stuff bits (one before the
// stuff count and one after every four bits that follow: 6, or 7 with the
// longer CRC), then the CRC delimiter. Both end with the acknowledge slot
// and delimiter, end of frame (7) and intermission (3).
constexpr uint32_t kClassicStdHead = 19, kClassicExtHead = 39, kClassicCrc = 15 + 1;
constexpr uint32_t kFdStdHead = 17, kFdExtHead = 36, kFdDataHead = 5, kFdStuffCount = 4;
constexpr uint32_t kFdShortCrc = 17, kFdLongCrc = 21, kFdShortCrcFixedStuff = 6, kFdLongCrcFixedStuff = 7;
constexpr uint32_t kFdShortCrcMaxBytes = 16;
constexpr uint32_t kCrcDelimiter = 1;
constexpr uint32_t kTail = 12;

// Fault confinement (ISO 11898-1).
constexpr uint32_t kErrorStep = 8;
constexpr uint32_t kWarningLevel = 96, kPassiveLevel = 128, kBusOffAbove = 255;
constexpr uint32_t kRecoveryRuns = 128, kRecoveryRunBits = 11;

enum class Phase : uint8_t { kIdle, kController, kNode };

// A block of 32-bit registers whose reads return register_value: the
// controller and its ECC wrapper.
class RegisterBlock : public Device {
public:
    using Device::Device;

    // The value of a read, checked for its width and offset (the read's
    // effect, if any, is the caller's).
    uint32_t checked_read(uint32_t offset, uint32_t size) const
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        bool known = true;
        const uint32_t v = register_value(offset, &known);
        if (!known) {
            unknown_register(offset, size, false);
        }
        return v;
    }

    // kNever for a register whose read has no effect, else 0.
    Time stable_when_known(uint32_t offset, uint32_t size, bool read_has_effect) const
    {
        bool known = true;
        (void)register_value(offset, &known);
        return size == 4 && known && !read_has_effect ? kNever : 0;
    }

protected:
    // What a read of the register at `offset` returns, without the read's
    // effect; *known false for an offset that is no register.
    virtual uint32_t register_value(uint32_t offset, bool *known) const = 0;
};

class CanFd : public RegisterBlock {
public:
    CanFd()
        : RegisterBlock("CANFD"), frame_event_(&CanFd::on_frame_end, this), recovery_event_(&CanFd::on_recovered, this)
    {
    }

    void connect() { hz_ = &bus().signal("clk.mcan.hz"); }

    uint8_t *ram() { return ram_; }

    void reset() override
    {
        bus().scheduler().cancel(frame_event_);
        bus().scheduler().cancel(recovery_event_);
        s_ = State{};
        std::memset(ram_, 0, sizeof ram_);
        bus_frames_.clear();
        sent_frames_.clear();
        node_nominal_ = static_cast<uint64_t>(kNodeNominal.integer(1000000));
        node_data_ = static_cast<uint64_t>(kNodeData.integer(5000000));
        busoff_switch_ = kBusOff.flag();
        protocol_errors_ = static_cast<uint32_t>(kProtocolErrors.integer());
        protocol_errors_after_ = static_cast<uint32_t>(kProtocolErrorsAfter.integer());
        ack_errors_ = static_cast<uint32_t>(kAckErrors.integer());
        lost_messages_ = static_cast<uint32_t>(kLostMessages.integer());
        update();
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        const uint32_t v = checked_read(offset, size);
        if (offset == kPsr) {
            s_.lec = kLecNoChange;  // a read resets the last error codes
            s_.dlec = kLecNoChange;
            s_.pxe = false;
        }
        return v;
    }

    // Reads have no effect but the protocol status register's; frames move
    // only in writes and in the scheduled frame ends.
    Time read_stable_until(uint32_t offset, uint32_t size) const override
    {
        return stable_when_known(offset, size, offset == kPsr);
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kWrapperCtrl:
            s_.wrapper_ctrl = value & 0x30u;
            break;
        case kWrapperStat:
            break;  // read-only
        case kDbtp:
            s_.dbtp = protect("data bit timing", value & 0x009F1FFFu);
            break;
        case kTest:
            if ((s_.cccr & kTestMode) != 0) {
                s_.test = protect("test", value & 0x70u);
            }
            break;
        case kRwd:
            s_.rwd = protect("RAM watchdog", value & 0xFFu);
            break;
        case kCccr:
            write_cccr(value);
            break;
        case kNbtp:
            s_.nbtp = protect("nominal bit timing", value & 0xFFFFFF7Fu);
            break;
        case kTscc:
            s_.tscc = protect("timestamp counter configuration", value & 0x000F0003u);
            break;
        case kTscv:
        case kTocv:
            break;  // counters not modelled
        case kTocc:
            s_.tocc = protect("timeout counter configuration", value & 0xFFFF0007u);
            break;
        case kEcr:
        case kPsr:
            break;  // read-only
        case kTdcr:
            s_.tdcr = protect("transmitter delay compensation", value & 0x7F7Fu);
            break;
        case kIr:
            s_.ir &= ~value;
            break;
        case kIe:
            s_.ie = value & kIrAll;
            break;
        case kIls:
            s_.ils = value & kIrAll;
            break;
        case kIle:
            s_.ile = value & 3u;
            break;
        case kGfc:
            s_.gfc = protect("global filter configuration", value & 0x3Fu);
            break;
        case kSidfc:
            s_.sidfc = protect("standard ID filter configuration", value & 0x00FFFFFCu);
            break;
        case kXidfc:
            s_.xidfc = protect("extended ID filter configuration", value & 0x007FFFFCu);
            break;
        case kXidam:
            s_.xidam = protect("extended ID AND mask", value & 0x1FFFFFFFu);
            break;
        case kHpms:
            break;  // read-only
        case kNdat1:
            s_.ndat &= ~static_cast<uint64_t>(value);
            break;
        case kNdat2:
            s_.ndat &= ~(static_cast<uint64_t>(value) << 32);
            break;
        case kRxf0c:
        case kRxf0s:
        case kRxf0a:
            write_fifo_register(0, offset - kRxf0c, value);
            break;
        case kRxf1c:
        case kRxf1s:
        case kRxf1a:
            write_fifo_register(1, offset - kRxf1c, value);
            break;
        case kRxbc:
            s_.rxbc = protect("RX buffer configuration", value & 0xFFFCu);
            break;
        case kRxesc:
            s_.rxesc = protect("RX element size configuration", value & 0x777u);
            break;
        case kTxbc:
            s_.txbc = protect("TX buffer configuration", value & 0x7F3FFFFCu);
            s_.tx_put = tx_fifo_first();
            s_.tx_get = tx_fifo_first();
            break;
        case kTxfqs:
            break;  // read-only
        case kTxesc:
            s_.txesc = protect("TX element size configuration", value & 7u);
            break;
        case kTxefc:
            s_.txefc = protect("TX event FIFO configuration", value & 0x3F3FFFFCu);
            break;
        case kTxefs:
        case kTxefa:
            break;
        case kTxbrp:
        case kTxbto:
        case kTxbcf:
            break;  // read-only
        case kTxbar:
            add_requests(value);
            break;
        case kTxbcr:
            cancel_requests(value);
            break;
        case kTxbtie:
            s_.txbtie = value;
            break;
        case kTxbcie:
            s_.txbcie = value;
            break;
        default:
            unknown_register(offset, size, true);
        }
        update();
        start_next();
    }

    const std::vector<canfd::Frame> &bus_frames() const { return bus_frames_; }
    const std::vector<canfd::Frame> &sent_frames() const { return sent_frames_; }

    // Bit rate of a bit-timing register value (nominal or data layout).
    uint64_t nominal_bps() const { return rate(nominal_clocks()); }
    uint64_t data_bps() const { return rate(data_clocks()); }

private:
    struct Fifo {
        uint32_t config = 0;
        uint32_t ack = 0;
        uint32_t fill = 0;
        uint32_t get = 0;
        uint32_t put = 0;
    };

    struct State {
        uint32_t wrapper_ctrl = 0;
        uint32_t dbtp = 0x00000A33u;
        uint32_t test = 0;
        uint32_t rwd = 0;
        uint32_t cccr = kInit;
        uint32_t nbtp = 0x06000A03u;
        uint32_t tscc = 0;
        uint32_t tocc = 0xFFFF0000u;
        uint32_t tdcr = 0;
        uint32_t tec = 0, rec = 0, cel = 0;
        uint32_t lec = kLecNoChange, dlec = kLecNoChange;
        bool pxe = false, bus_off = false;
        uint32_t act = kActIdle;
        bool last_fd = false, last_brs = false, last_esi = false;
        uint32_t ir = 0, ie = 0, ils = 0, ile = 0;
        uint32_t gfc = 0, sidfc = 0, xidfc = 0, xidam = 0x1FFFFFFFu;
        uint64_t ndat = 0;
        Fifo fifo[2];
        uint32_t rxbc = 0, rxesc = 0;
        uint32_t txbc = 0, txesc = 0, txefc = 0;
        uint32_t tx_put = 0;
        uint32_t tx_get = 0;  // the oldest FIFO element (FIFO mode)
        uint32_t txbrp = 0, txbto = 0, txbcf = 0, txbtie = 0, txbcie = 0;
        Phase phase = Phase::kIdle;
        uint32_t tx_buffer = 0;  // the buffer on the bus
        bool cancel_on_bus = false;  // its cancellation was requested: it is given up if this attempt fails
        canfd::Frame frame;      // the frame on the bus
    };

    uint32_t register_value(uint32_t offset, bool *known) const override
    {
        *known = true;
        switch (offset) {
        case kWrapperCtrl:
            return s_.wrapper_ctrl;
        case kWrapperStat:
            return kMemInitDone;
        case kDbtp:
            return s_.dbtp;
        case kTest:
            return s_.test;
        case kRwd:
            return s_.rwd;
        case kCccr:
            return s_.cccr;
        case kNbtp:
            return s_.nbtp;
        case kTscc:
            return s_.tscc;
        case kTscv:
            return 0;  // the timestamp counter is not modelled
        case kTocc:
            return s_.tocc;
        case kTocv:
            return s_.tocc >> 16;  // the timeout counter is not modelled: it holds its preload
        case kEcr:
            return (s_.tec > kBusOffAbove ? kBusOffAbove : s_.tec) | ((s_.rec & 0x7Fu) << 8) |
                   (s_.rec >= kPassiveLevel ? 1u << 15 : 0u) | ((s_.cel & 0xFFu) << 16);
        case kPsr:
            return psr();
        case kTdcr:
            return s_.tdcr;
        case kIr:
            return s_.ir;
        case kIe:
            return s_.ie;
        case kIls:
            return s_.ils;
        case kIle:
            return s_.ile;
        case kGfc:
            return s_.gfc;
        case kSidfc:
            return s_.sidfc;
        case kXidfc:
            return s_.xidfc;
        case kXidam:
            return s_.xidam;
        case kHpms:
            return 0;
        case kNdat1:
            return static_cast<uint32_t>(s_.ndat);
        case kNdat2:
            return static_cast<uint32_t>(s_.ndat >> 32);
        case kRxf0c:
        case kRxf0s:
        case kRxf0a:
            return fifo_register(0, offset - kRxf0c);
        case kRxbc:
            return s_.rxbc;
        case kRxf1c:
        case kRxf1s:
        case kRxf1a:
            return fifo_register(1, offset - kRxf1c);
        case kRxesc:
            return s_.rxesc;
        case kTxbc:
            return s_.txbc;
        case kTxfqs:
            return txfqs();
        case kTxesc:
            return s_.txesc;
        case kTxbrp:
            return s_.txbrp;
        case kTxbar:
        case kTxbcr:
            return 0;
        case kTxbto:
            return s_.txbto;
        case kTxbcf:
            return s_.txbcf;
        case kTxbtie:
            return s_.txbtie;
        case kTxbcie:
            return s_.txbcie;
        case kTxefc:
            return s_.txefc;
        case kTxefs:
        case kTxefa:
            return 0;  // the TX event FIFO is not modelled: it stays empty
        default:
            *known = false;
            return 0;
        }
    }


    bool configurable() const { return (s_.cccr & (kInit | kCce)) == (kInit | kCce); }

    // A protected register's new value; a change outside init mode with
    // configuration enabled is a driver fault.
    uint32_t protect(const char *name, uint32_t value) const
    {
        if (!configurable()) {
            fail(Outcome::kModelError,
                 "CANFD: write of the protected %s register outside init mode with configuration change enabled "
                 "(core control 0x%08X)",
                 name, s_.cccr);
        }
        return value;
    }

    void write_cccr(uint32_t value)
    {
        const uint32_t old = s_.cccr;
        uint32_t v = value & kCccrWritable & ~kCsa;
        if (((v ^ old) & kCccrProtected) != 0 && !configurable()) {
            fail(Outcome::kModelError,
                 "CANFD: write of protected core control bits 0x%04X outside init mode with configuration change "
                 "enabled (core control 0x%08X)",
                 (v ^ old) & kCccrProtected, old);
        }
        if ((old & kInit) == 0) {
            v = (v & ~kCce) | (old & kCce);  // configuration change needs init first
        }
        if ((v & kCsr) != 0) {
            v |= kCsa | kInit;  // no frame is ever left half-sent at a clock-stop request here
        }
        if ((v & kInit) == 0) {
            v &= ~kCce;
        }
        s_.cccr = v;
        if (s_.bus_off) {
            if ((v & kInit) != 0) {
                bus().scheduler().cancel(recovery_event_);
            } else if ((old & kInit) != 0) {
                start_recovery();
            }
        }
    }

    // --- timing --------------------------------------------------------

    uint64_t nominal_clocks() const
    {
        const uint64_t brp = (s_.nbtp >> 16) & 0x1FFu, tseg1 = (s_.nbtp >> 8) & 0xFFu, tseg2 = s_.nbtp & 0x7Fu;
        return (brp + 1) * (3 + tseg1 + tseg2);
    }
    uint64_t data_clocks() const
    {
        const uint64_t brp = (s_.dbtp >> 16) & 0x1Fu, tseg1 = (s_.dbtp >> 8) & 0x1Fu, tseg2 = (s_.dbtp >> 4) & 0xFu;
        return (brp + 1) * (3 + tseg1 + tseg2);
    }
    uint64_t rate(uint64_t clocks) const
    {
        const uint64_t hz = hz_ != nullptr ? hz_->value() : 0;
        return clocks == 0 ? 0 : hz / clocks;
    }

    // Nominal and data-phase bits of a frame (no dynamic stuff bits).
    static void frame_bits(const canfd::Frame &f, uint64_t *nominal, uint64_t *data)
    {
        if (!f.fdf) {
            *nominal = (f.xtd ? kClassicExtHead : kClassicStdHead) + 8ull * f.length + kClassicCrc + kTail;
            *data = 0;
            return;
        }
        const bool short_crc = f.length <= kFdShortCrcMaxBytes;
        const uint64_t crc_field = kFdStuffCount + (short_crc ? kFdShortCrc + kFdShortCrcFixedStuff
                                                              : kFdLongCrc + kFdLongCrcFixedStuff);
        const uint64_t body = kFdDataHead + 8ull * f.length + crc_field;
        const uint64_t head = f.xtd ? kFdExtHead : kFdStdHead;
        if (f.brs) {
            // The rate switches at the sample point of BRS and back at that
            // of the CRC delimiter: the two bits take one nominal and one
            // data bit between them, BRS counted in the head.
            *nominal = head + kTail;
            *data = body + kCrcDelimiter;
        } else {
            *nominal = head + body + kCrcDelimiter + kTail;
            *data = 0;
        }
    }

    Time frame_time(const canfd::Frame &f, uint64_t nominal_clocks, uint64_t data_clocks, uint64_t hz) const
    {
        uint64_t nb = 0, db = 0;
        frame_bits(f, &nb, &db);
        return time_of_clock_tick(nb * nominal_clocks + db * data_clocks, hz);
    }

    // --- transmission ---------------------------------------------------

    uint32_t tx_dedicated() const { return (s_.txbc >> 16) & 0x3Fu; }
    uint32_t tx_fifo_size() const { return (s_.txbc >> 24) & 0x3Fu; }
    uint32_t tx_count() const { return tx_dedicated() + tx_fifo_size() > 32 ? 32 : tx_dedicated() + tx_fifo_size(); }
    uint32_t tx_mask() const { return tx_count() >= 32 ? 0xFFFFFFFFu : (1u << tx_count()) - 1u; }
    uint32_t tx_fifo_first() const { return tx_dedicated() < 32 ? tx_dedicated() : 0; }
    bool tx_queue_mode() const { return (s_.txbc & (1u << 30)) != 0; }

    uint32_t txfqs() const
    {
        const uint32_t first = tx_dedicated(), n = tx_count() > first ? tx_count() - first : 0;
        uint32_t free_level = 0, put = s_.tx_put;
        for (uint32_t b = first; b < first + n; b++) {
            free_level += (s_.txbrp >> b & 1u) == 0 ? 1u : 0u;
        }
        if (tx_queue_mode()) {
            put = first;
            while (put < first + n && (s_.txbrp >> put & 1u) != 0) {
                put++;
            }
        }
        const bool full = n != 0 && free_level == 0;
        return (tx_queue_mode() ? 0u : free_level) | ((s_.tx_get & 0x1Fu) << 8) | ((put & 0x1Fu) << 16) |
               (full ? 1u << 21 : 0u);
    }

    void add_requests(uint32_t value)
    {
        const uint32_t add = value & tx_mask();
        s_.txbrp |= add;
        s_.txbto &= ~add;
        s_.txbcf &= ~add;
        const uint32_t first = tx_dedicated(), n = tx_count() > first ? tx_count() - first : 0;
        for (uint32_t b = first; b < first + n; b++) {
            if ((add >> b & 1u) != 0 && !tx_queue_mode()) {
                s_.tx_put = first + (b - first + 1) % n;  // the FIFO's put index follows the last request
            }
        }
    }

    void cancel_requests(uint32_t value)
    {
        uint32_t cancel = value & s_.txbrp;
        if (s_.phase == Phase::kController && (cancel >> s_.tx_buffer & 1u) != 0) {
            cancel &= ~(1u << s_.tx_buffer);  // the frame on the bus ends first
            s_.cancel_on_bus = true;
        }
        give_up(cancel);
    }

    // Only the oldest FIFO element moves the get index on: one given up
    // behind it leaves the index, and the FIFO's order, as they are.
    void give_up(uint32_t buffers)
    {
        for (uint32_t b = 0; b < 32; b++) {
            if ((buffers >> b & 1u) != 0) {
                if (b == fifo_head()) {
                    left_fifo(b);
                }
                s_.txbrp &= ~(1u << b);
            }
        }
        s_.txbcf |= buffers;
        if ((buffers & s_.txbcie) != 0) {
            s_.ir |= kIrTcf;
        }
    }

    uint32_t element_offset(uint32_t start_field, uint32_t size_code, uint32_t index) const
    {
        return (start_field & 0xFFFCu) + kElementWords[size_code & 7u] * 4u * index;
    }

    // The message-RAM word at `offset`; an element the configuration puts
    // outside the message RAM is a driver fault.
    const uint8_t *ram_at(uint32_t offset) const
    {
        if (offset + 4 > canfd::kRamSize) {
            fail(Outcome::kModelError, "CANFD: message-RAM element at offset 0x%X lies outside the message RAM",
                 offset);
        }
        return ram_ + offset;
    }
    uint32_t ram_word(uint32_t offset) const
    {
        uint32_t w;
        std::memcpy(&w, ram_at(offset), 4);
        return w;
    }
    void set_ram_word(uint32_t offset, uint32_t w) { std::memcpy(ram_ + (ram_at(offset) - ram_), &w, 4); }

    canfd::Frame load_tx_element(uint32_t buffer) const
    {
        const uint32_t at = element_offset(s_.txbc, s_.txesc, buffer);
        const uint32_t w0 = ram_word(at), w1 = ram_word(at + 4);
        canfd::Frame f;
        f.xtd = (w0 >> 30 & 1u) != 0;
        f.rtr = (w0 >> 29 & 1u) != 0;
        f.esi = (w0 >> 31 & 1u) != 0;
        f.id = f.xtd ? (w0 & 0x1FFFFFFFu) : ((w0 >> 18) & 0x7FFu);
        f.dlc = (w1 >> 16) & 0xFu;
        const bool fd_on = (s_.cccr & kFdoe) != 0;
        f.fdf = fd_on && (w1 >> 21 & 1u) != 0;
        f.brs = f.fdf && (s_.cccr & kBrse) != 0 && (w1 >> 20 & 1u) != 0;
        f.length = f.rtr ? 0 : (f.fdf ? kDlcBytes[f.dlc] : (f.dlc > 8 ? 8 : f.dlc));
        const uint32_t room = (kElementWords[s_.txesc & 7u] - 2) * 4;
        for (uint32_t k = 0; k < f.length; k++) {
            f.data[k] = k < room ? static_cast<uint8_t>(ram_word(at + 8 + (k & ~3u)) >> (8 * (k & 3u))) : 0xCC;
        }
        f.nominal_bps = nominal_bps();
        f.data_bps = data_bps();
        return f;
    }

    bool loopback() const
    {
        return (s_.cccr & kTestMode) != 0 && (s_.test & kTestLoopback) != 0;
    }
    bool internal_loopback() const { return loopback() && (s_.cccr & kMon) != 0; }

    // Arbitration order of a TX element: the bits from the identifier to
    // the IDE bit and the extended identifier, dominant (0) first.
    uint32_t arbitration_key(uint32_t buffer) const
    {
        const uint32_t w0 = ram_word(element_offset(s_.txbc, s_.txesc, buffer));
        const uint32_t rtr = w0 >> 29 & 1u;
        if ((w0 >> 30 & 1u) == 0) {
            return ((w0 >> 18) & 0x7FFu) << 21 | rtr << 20;  // identifier, RTR, IDE 0
        }
        const uint32_t id = w0 & 0x1FFFFFFFu;
        return (id >> 18) << 21 | 1u << 20 | 1u << 19 | (id & 0x3FFFFu) << 1 | rtr;  // base, SRR, IDE, rest, RTR
    }

    bool in_fifo(uint32_t buffer) const { return !tx_queue_mode() && buffer >= tx_dedicated() && buffer < tx_count(); }

    // The oldest pending FIFO element (32: none).
    uint32_t fifo_head() const
    {
        const uint32_t first = tx_dedicated(), n = tx_count() > first ? tx_count() - first : 0;
        for (uint32_t k = 0; k < n; k++) {
            const uint32_t b = first + (s_.tx_get - first + k) % n;
            if ((s_.txbrp >> b & 1u) != 0) {
                return b;
            }
        }
        return 32;
    }

    // A FIFO element that leaves (sent or given up) moves the get index on.
    void left_fifo(uint32_t buffer)
    {
        if (in_fifo(buffer)) {
            const uint32_t first = tx_dedicated();
            s_.tx_get = first + (buffer - first + 1) % (tx_count() - first);
        }
    }

    // The pending buffer of highest priority (32: none): dedicated buffers,
    // queue elements and the FIFO's oldest element compete by identifier,
    // the lowest buffer number first on a tie.
    uint32_t next_buffer() const
    {
        const uint32_t head = fifo_head();
        uint32_t best = 32, best_key = 0;
        for (uint32_t b = 0; b < tx_count(); b++) {
            if ((s_.txbrp >> b & 1u) == 0 || (in_fifo(b) && b != head)) {
                continue;
            }
            const uint32_t key = arbitration_key(b);
            if (best == 32 || key < best_key) {
                best = b;
                best_key = key;
            }
        }
        return best;
    }

    // Starts the next frame when the bus is idle.
    // Frames follow each other on the bus's own time line: a frame that
    // starts when another ends starts at that one's end, not at the core's
    // time when the event ran.
    void start_next() { start_next(bus().now()); }

    void start_next(Time at)
    {
        if (s_.phase != Phase::kIdle || (s_.cccr & kInit) != 0 || s_.bus_off || s_.txbrp == 0) {
            return;
        }
        const uint64_t hz = hz_->value();
        if (hz == 0 || nominal_clocks() == 0) {
            return;
        }
        const uint32_t b = next_buffer();
        if (b >= 32) {
            return;
        }
        s_.tx_buffer = b;
        s_.frame = load_tx_element(b);
        s_.phase = Phase::kController;
        s_.act = kActTransmitter;
        bus().scheduler().schedule(frame_event_, at + frame_time(s_.frame, nominal_clocks(), data_clocks(), hz));
    }

    static void on_frame_end(void *self, Time due) { static_cast<CanFd *>(self)->frame_end(due); }

    void frame_end(Time at)
    {
        const Phase phase = s_.phase;
        s_.phase = Phase::kIdle;
        s_.act = kActIdle;
        if (phase == Phase::kController) {
            controller_frame_end(at);
        } else if (phase == Phase::kNode) {
            node_frame_end(at);
        }
        update();
        start_next(at);
    }

    // The echo node's frame: the controller takes part when it is on the
    // bus at the node's rates.
    void node_frame_end(Time at)
    {
        canfd::Frame f = s_.frame;
        f.end = at;
        f.acknowledged = false;
        if ((s_.cccr & kInit) == 0 && !internal_loopback() && nominal_bps() == f.nominal_bps &&
            data_bps() == f.data_bps) {
            if (f.fdf && (s_.cccr & kFdoe) == 0) {
                foreign_fd_frame();
            } else {
                f.acknowledged = true;
                set_counts(s_.tec, s_.rec > kPassiveLevel - 1 ? kPassiveLevel - 1 : (s_.rec > 0 ? s_.rec - 1 : 0));
                receive(f);
            }
        }
        bus_frames_.push_back(f);
    }

    // An FD frame reaches a controller with FD operation off.
    void foreign_fd_frame()
    {
        if ((s_.cccr & kPxhd) == 0) {
            s_.pxe = true;  // protocol exception: the controller waits for the bus to be idle again
            return;
        }
        s_.lec = kLecForm;  // the recessive FDF bit stands where a classic frame has a dominant one
        s_.ir |= kIrPea;
        s_.cel = (s_.cel + 1) & 0xFFu;
        set_counts(s_.tec, s_.rec + 1 + (error_passive() ? 0 : kErrorStep));
    }

    void controller_frame_end(Time at)
    {
        canfd::Frame f = s_.frame;
        f.end = at;
        const uint32_t bit = 1u << s_.tx_buffer;
        const bool on_bus = !internal_loopback();
        const bool cancelled = s_.cancel_on_bus;
        s_.cancel_on_bus = false;
        if (busoff_switch_) {
            // The bus held dominant: a bit error where the frame sends a
            // recessive data bit, then 8 more for each 8 dominant bits after
            // the error flag until the count passes 255.
            busoff_switch_ = false;
            if (f.brs) {
                s_.dlec = kLecBit0;
                s_.ir |= kIrPed;
            } else {
                s_.lec = kLecBit0;
                s_.ir |= kIrPea;
            }
            s_.cel = (s_.cel + 1) & 0xFFu;
            uint32_t tec = s_.tec;
            while (tec <= kBusOffAbove) {
                tec += kErrorStep;
            }
            set_counts(tec, s_.rec);
            if (cancelled || (s_.cccr & kDar) != 0) {
                give_up(bit);
            }
            return;
        }
        const bool protocol_error = protocol_errors_ > 0 && protocol_errors_after_ == 0;
        if (protocol_errors_after_ > 0) {
            protocol_errors_after_--;
        }
        if (protocol_error) {
            protocol_errors_--;
            if (f.brs) {
                s_.dlec = kLecStuff;
                s_.ir |= kIrPed;
            } else {
                s_.lec = kLecStuff;
                s_.ir |= kIrPea;
            }
            transmit_error(bit, false, cancelled);
            return;
        }
        bool node_acks = false;
        if (on_bus) {
            node_acks = f.nominal_bps == node_nominal_ && (!f.brs || f.data_bps == node_data_);
            if (ack_errors_ > 0) {
                ack_errors_--;
                node_acks = false;
            }
            f.acknowledged = node_acks || loopback();
            bus_frames_.push_back(f);
        }
        if (!loopback() && !node_acks) {
            s_.lec = kLecAck;
            s_.ir |= kIrPea;
            transmit_error(bit, true, cancelled);
            return;
        }
        f.acknowledged = true;
        sent_frames_.push_back(f);
        s_.lec = 0;
        if (f.brs) {
            s_.dlec = 0;
        }
        set_counts(s_.tec > 0 ? s_.tec - 1 : 0, s_.rec);
        left_fifo(s_.tx_buffer);
        s_.txbrp &= ~bit;
        s_.txbto |= bit;
        if (s_.tx_buffer < 3) {
            bus().dma_event(kDmaController, canfd::kTxDmaEvent[s_.tx_buffer]);
        }
        if ((bit & s_.txbtie) != 0) {
            s_.ir |= kIrTc;
        }
        if (loopback()) {
            receive(f);
        }
        if (on_bus && node_acks) {
            answer(f, at);
        }
    }

    // A transmission error: 8 more in the count, except for an acknowledge
    // error of an error-passive transmitter; the frame is sent again unless
    // automatic retransmission is off (also when the error took the
    // controller bus-off: it is not sent again after the recovery) or its
    // cancellation was requested during the attempt.
    void transmit_error(uint32_t bit, bool ack_error, bool cancelled)
    {
        s_.cel = (s_.cel + 1) & 0xFFu;
        if (!(ack_error && error_passive())) {
            set_counts(s_.tec + kErrorStep, s_.rec);
        }
        if (cancelled || (s_.cccr & kDar) != 0) {
            give_up(bit);
        }
    }

    bool error_passive() const { return s_.tec >= kPassiveLevel || s_.rec >= kPassiveLevel; }
    bool error_warning() const { return s_.tec >= kWarningLevel || s_.rec >= kWarningLevel; }

    // New error counts; the state flags follow their changes.
    void set_counts(uint32_t tec, uint32_t rec)
    {
        const bool passive = error_passive(), warning = error_warning();
        s_.tec = tec;
        s_.rec = rec > 255 ? 255 : rec;
        if (passive != error_passive()) {
            s_.ir |= kIrEp;
        }
        if (warning != error_warning()) {
            s_.ir |= kIrEw;
        }
        if (s_.tec > kBusOffAbove && !s_.bus_off) {
            s_.bus_off = true;
            s_.ir |= kIrBo;
            s_.cccr |= kInit;
        }
    }

    // Clearing init after bus-off: 128 runs of 11 recessive bits on the
    // idle bus, then error active with both counts 0.
    void start_recovery()
    {
        const uint64_t hz = hz_->value();
        if (hz == 0 || nominal_clocks() == 0) {
            return;  // no clock: the recovery does not run
        }
        const uint64_t bits = static_cast<uint64_t>(kRecoveryRuns) * kRecoveryRunBits;
        bus().scheduler().schedule(recovery_event_, bus().now() + time_of_clock_tick(bits * nominal_clocks(), hz));
    }

    static void on_recovered(void *self, Time due) { static_cast<CanFd *>(self)->recovered(due); }

    void recovered(Time at)
    {
        s_.bus_off = false;
        set_counts(0, 0);
        update();
        start_next(at);
    }

    // The echo node answers an acknowledged frame.
    void answer(const canfd::Frame &f, Time at)
    {
        canfd::Frame e;
        e.from_node = true;
        e.acknowledged = true;
        e.id = canfd::kEchoId;
        e.fdf = true;
        e.brs = true;
        e.dlc = 15;
        e.length = 64;
        std::memcpy(e.data, f.data, f.length);
        e.nominal_bps = node_nominal_;
        e.data_bps = node_data_;
        s_.frame = e;
        s_.phase = Phase::kNode;
        s_.act = kActReceiver;
        // The node's frame takes its time at the node's own rates.
        uint64_t nb = 0, db = 0;
        frame_bits(e, &nb, &db);
        const Time dur = nb * (kPicosecondsPerSecond / node_nominal_) + db * (kPicosecondsPerSecond / node_data_);
        bus().scheduler().schedule(frame_event_, at + dur);
    }

    // --- reception -------------------------------------------------------

    enum class Target : uint8_t { kNone, kFifo0, kFifo1, kBuffer };

    struct Decision {
        Target target = Target::kNone;
        uint32_t buffer = 0;
        uint32_t filter = 0;
        bool anmf = false;
        uint32_t event = 0;  // filter-event value (0: none)
    };

    static Target fifo_target(uint32_t config)
    {
        switch (config) {
        case 1:
        case 5:
            return Target::kFifo0;
        case 2:
        case 6:
            return Target::kFifo1;
        default:
            return Target::kNone;
        }
    }

    // Filter elements in the first matching order; false when the list
    // gives no answer.
    bool match_standard(const canfd::Frame &f, Decision *d) const
    {
        const uint32_t start = s_.sidfc & 0xFFFCu, count = (s_.sidfc >> 16) & 0xFFu;
        for (uint32_t n = 0; n < count; n++) {
            const uint32_t w = ram_word(start + 4 * n);
            const uint32_t sfec = (w >> 27) & 7u, sft = w >> 30, id1 = (w >> 16) & 0x7FFu, id2 = w & 0x7FFu;
            if (sfec == 0 || sfec == 4) {
                continue;
            }
            if (sfec == 7) {
                if (f.id == id1 && !holds_new_data(id2)) {
                    *d = Decision{Target::kBuffer, id2 & 0x3Fu, n, false, (id2 >> 6) & 7u};
                    return true;
                }
                continue;
            }
            if (!id_matches(sft, f.id, id1, id2)) {
                continue;
            }
            *d = Decision{sfec == 3 ? Target::kNone : fifo_target(sfec), 0, n, false, 0};
            return true;
        }
        return false;
    }

    bool match_extended(const canfd::Frame &f, Decision *d) const
    {
        const uint32_t start = s_.xidfc & 0xFFFCu, count = (s_.xidfc >> 16) & 0x7Fu;
        const uint32_t masked = f.id & s_.xidam;
        for (uint32_t n = 0; n < count; n++) {
            const uint32_t w0 = ram_word(start + 8 * n), w1 = ram_word(start + 8 * n + 4);
            const uint32_t efec = w0 >> 29, id1 = w0 & 0x1FFFFFFFu, eft = w1 >> 30, id2 = w1 & 0x1FFFFFFFu;
            if (efec == 0 || efec == 4) {
                continue;
            }
            if (efec == 7) {
                if (masked == id1 && !holds_new_data(id2)) {
                    *d = Decision{Target::kBuffer, id2 & 0x3Fu, n, false, (id2 >> 6) & 7u};
                    return true;
                }
                continue;
            }
            const bool hit = eft == 3 ? (f.id >= id1 && f.id <= id2) : id_matches(eft, masked, id1, id2);
            if (!hit) {
                continue;
            }
            *d = Decision{efec == 3 ? Target::kNone : fifo_target(efec), 0, n, false, 0};
            return true;
        }
        return false;
    }

    // A dedicated buffer (bits 5:0 of a filter's second field) whose frame
    // software has not taken yet.
    bool holds_new_data(uint32_t field) const { return (s_.ndat >> (field & 0x3Fu) & 1u) != 0; }

    static bool id_matches(uint32_t type, uint32_t id, uint32_t id1, uint32_t id2)
    {
        switch (type) {
        case 0:
            return id >= id1 && id <= id2;
        case 1:
            return id == id1 || id == id2;
        case 2:
            return (id & id2) == (id1 & id2);
        default:
            return false;
        }
    }

    Decision filter(const canfd::Frame &f) const
    {
        Decision d;
        if (f.rtr && (s_.gfc & (f.xtd ? 1u : 2u)) != 0) {
            return d;  // remote frames rejected
        }
        if (f.xtd ? match_extended(f, &d) : match_standard(f, &d)) {
            return d;
        }
        const uint32_t anf = f.xtd ? (s_.gfc >> 2) & 3u : (s_.gfc >> 4) & 3u;
        d.anmf = true;
        d.target = anf == 0 ? Target::kFifo0 : anf == 1 ? Target::kFifo1 : Target::kNone;
        return d;
    }

    void store_element(uint32_t at, uint32_t size_code, const canfd::Frame &f, const Decision &d)
    {
        const uint32_t w0 = (f.xtd ? f.id : f.id << 18) | (f.rtr ? 1u << 29 : 0u) | (f.xtd ? 1u << 30 : 0u) |
                            (f.esi ? 1u << 31 : 0u);
        const uint32_t w1 = (f.dlc << 16) | (f.brs ? 1u << 20 : 0u) | (f.fdf ? 1u << 21 : 0u) |
                            (d.anmf ? 1u << 31 : (d.filter & 0x7Fu) << 24);
        set_ram_word(at, w0);
        set_ram_word(at + 4, w1);
        const uint32_t room = (kElementWords[size_code & 7u] - 2) * 4;
        const uint32_t bytes = f.length < room ? f.length : room;  // the element keeps what fits
        for (uint32_t k = 0; k < bytes; k += 4) {
            uint32_t w = 0;
            for (uint32_t j = 0; j < 4; j++) {
                w |= static_cast<uint32_t>(f.data[k + j]) << (8 * j);
            }
            set_ram_word(at + 8 + k, w);
        }
    }

    void receive(const canfd::Frame &f)
    {
        s_.last_fd = f.fdf;
        s_.last_brs = f.brs;
        s_.last_esi = f.esi;
        const Decision d = filter(f);
        switch (d.target) {
        case Target::kNone:
            return;
        case Target::kFifo0:
        case Target::kFifo1:
            store_fifo(d.target == Target::kFifo0 ? 0 : 1, f, d);
            return;
        case Target::kBuffer:
            store_element(element_offset(s_.rxbc, s_.rxesc >> 8, d.buffer), s_.rxesc >> 8, f, d);
            s_.ndat |= 1ull << d.buffer;
            s_.ir |= kIrDrx;
            update();
            if (d.event >= 1 && d.event <= 3) {
                bus().dma_event(kDmaController, canfd::kRxDmaEvent[d.event - 1]);
            }
            return;
        }
    }

    // RX FIFO n's configuration, status and acknowledge registers, at the
    // same places from each FIFO's configuration register.
    static constexpr uint32_t kFifoConfig = 0, kFifoStatus = 4, kFifoAck = 8;

    uint32_t fifo_register(uint32_t n, uint32_t reg) const
    {
        switch (reg) {
        case kFifoConfig:
            return s_.fifo[n].config;
        case kFifoStatus:
            return fifo_status(n);
        default:
            return s_.fifo[n].ack;
        }
    }

    void write_fifo_register(uint32_t n, uint32_t reg, uint32_t value)
    {
        switch (reg) {
        case kFifoConfig:
            s_.fifo[n].config = protect(n == 0 ? "RX FIFO 0 configuration" : "RX FIFO 1 configuration",
                                        value & 0xFF7FFFFCu);
            fifo_clear(n);
            break;
        case kFifoAck:
            fifo_acknowledge(n, value & 0x3Fu);
            break;
        default:
            break;  // status: read-only
        }
    }

    uint32_t fifo_size(uint32_t n) const { return (s_.fifo[n].config >> 16) & 0x7Fu; }

    void fifo_clear(uint32_t n)
    {
        s_.fifo[n].fill = 0;
        s_.fifo[n].get = 0;
        s_.fifo[n].put = 0;
    }

    uint32_t fifo_status(uint32_t n) const
    {
        const Fifo &q = s_.fifo[n];
        const bool full = fifo_size(n) != 0 && q.fill >= fifo_size(n);
        const bool lost = (s_.ir & (kIrRf0l << (kFifoFlagShift * n))) != 0;
        return (q.fill & 0x7Fu) | ((q.get & 0x3Fu) << 8) | ((q.put & 0x3Fu) << 16) | (full ? 1u << 24 : 0u) |
               (lost ? 1u << 25 : 0u);
    }

    void store_fifo(uint32_t n, const canfd::Frame &f, const Decision &d)
    {
        Fifo &q = s_.fifo[n];
        const uint32_t size = fifo_size(n), shift = kFifoFlagShift * n;
        if (size == 0) {
            return;
        }
        const bool overwrite = (q.config >> 31) != 0;
        if (lost_messages_ > 0 || (q.fill >= size && !overwrite)) {
            if (lost_messages_ > 0) {
                lost_messages_--;
            }
            s_.ir |= kIrRf0l << shift;
            return;
        }
        if (q.fill >= size) {
            q.get = (q.get + 1) % size;  // overwrite mode drops the oldest element
            q.fill--;
        }
        const uint32_t size_code = n == 0 ? s_.rxesc : s_.rxesc >> 4;
        store_element(element_offset(q.config, size_code, q.put), size_code, f, d);
        q.put = (q.put + 1) % size;
        q.fill++;
        s_.ir |= kIrRf0n << shift;
        const uint32_t watermark = (q.config >> 24) & 0x7Fu;
        if (watermark != 0 && q.fill == watermark) {
            s_.ir |= kIrRf0w << shift;
        }
        if (q.fill == size) {
            s_.ir |= kIrRf0f << shift;
        }
    }

    void fifo_acknowledge(uint32_t n, uint32_t index)
    {
        Fifo &q = s_.fifo[n];
        q.ack = index;
        const uint32_t size = fifo_size(n);
        if (size == 0 || q.fill == 0 || index >= size) {
            return;
        }
        const uint32_t released = (index + size - q.get) % size + 1;
        q.fill = released >= q.fill ? 0 : q.fill - released;
        q.get = (index + 1) % size;
    }

    uint32_t psr() const
    {
        return (s_.lec & 7u) | ((s_.act & 3u) << 3) | (error_passive() ? kPsrEp : 0u) |
               (error_warning() ? kPsrEw : 0u) | (s_.bus_off ? kPsrBo : 0u) | ((s_.dlec & 7u) << 8) |
               (s_.last_esi ? 1u << 11 : 0u) | (s_.last_brs ? 1u << 12 : 0u) | (s_.last_fd ? 1u << 13 : 0u) |
               (s_.pxe ? kPsrPxe : 0u);
    }

    void update()
    {
        const uint32_t active = s_.ir & s_.ie;
        bus().set_irq(canfd::kLine0, (s_.ile & 1u) != 0 && (active & ~s_.ils) != 0);
        bus().set_irq(canfd::kLine1, (s_.ile & 2u) != 0 && (active & s_.ils) != 0);
    }

    Signal *hz_ = nullptr;
    State s_;
    alignas(4) uint8_t ram_[canfd::kRamSize] = {};
    std::vector<canfd::Frame> bus_frames_;
    std::vector<canfd::Frame> sent_frames_;
    uint64_t node_nominal_ = 1000000, node_data_ = 5000000;
    bool busoff_switch_ = false;
    uint32_t protocol_errors_ = 0, protocol_errors_after_ = 0, ack_errors_ = 0, lost_messages_ = 0;
    Event frame_event_;
    Event recovery_event_;
};

// The message-RAM ECC wrapper: register loads complete at once; no errors.
class CanFdEcc : public RegisterBlock {
public:
    CanFdEcc() : RegisterBlock("CANFD_ECC") {}

    void reset() override { s_ = State{}; }

    uint32_t read(uint32_t offset, uint32_t size) override { return checked_read(offset, size); }

    // Reads have no effect.
    Time read_stable_until(uint32_t offset, uint32_t size) const override
    {
        return stable_when_known(offset, size, false);
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kVector:
            s_.vector = (value & 0x00FF8001u) | kLoaded;  // the register load completes at once
            break;
        case kControl:
            s_.control = value;
            break;
        case kSecEnableSet:
            s_.sec_enable |= value & 1u;
            break;
        case kSecEnableClear:
            s_.sec_enable &= ~(value & 1u);
            break;
        case kDedEnableSet:
            s_.ded_enable |= value & 1u;
            break;
        case kDedEnableClear:
            s_.ded_enable &= ~(value & 1u);
            break;
        default:
            unknown_register(offset, size, true);
        }
    }

private:
    uint32_t register_value(uint32_t offset, bool *known) const override
    {
        *known = true;
        switch (offset) {
        case kVector:
            return s_.vector;
        case kControl:
            return s_.control;
        case kSecEnableSet:
        case kSecEnableClear:
            return s_.sec_enable;
        case kDedEnableSet:
        case kDedEnableClear:
            return s_.ded_enable;
        default:
            *known = false;
            return 0;
        }
    }

    static constexpr uint32_t kVector = 0x08, kControl = 0x14, kSecEnableSet = 0x80, kSecEnableClear = 0xC0,
                              kDedEnableSet = 0x180, kDedEnableClear = 0x1C0;
    static constexpr uint32_t kLoaded = 1u << 24;
    struct State {
        uint32_t vector = 0, control = 0, sec_enable = 0, ded_enable = 0;
    };
    State s_;
};

CanFd *g_can = nullptr;

void install(Machine &machine)
{
    static CanFd can;
    static CanFdEcc ecc;
    g_can = &can;
    machine.bus().map_device(canfd::kRegBase, canfd::kRegSize, can);
    machine.bus().map_device(canfd::kEccBase, canfd::kEccSize, ecc);
    machine.bus().map_memory(canfd::kRamBase, canfd::kRamSize, can.ram(), "CANFD message RAM");
    can.connect();
}

CanFd &model()
{
    if (g_can == nullptr) {
        fail(Outcome::kModelError, "CANFD: the model is not installed");
    }
    return *g_can;
}

}  // namespace

namespace canfd {

const std::vector<Frame> &bus_frames() { return model().bus_frames(); }
const std::vector<Frame> &sent_frames() { return model().sent_frames(); }
uint64_t nominal_bps() { return model().nominal_bps(); }
uint64_t data_bps() { return model().data_bps(); }

}  // namespace canfd

SIM_MODEL_INSTALLER(canfd, install);

}  // namespace sim
