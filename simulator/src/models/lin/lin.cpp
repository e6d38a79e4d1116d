// LIN module at 0x53000000: a LIN node (commander frames with header and
// response, classic or enhanced checksum, parity-protected identifiers) or an
// SCI (asynchronous characters).
//
// The module works while control 0 bit 0 is 1 (out of reset) and control 1
// bit 7 is 1 (released from software reset); entering software reset clears
// the flags and drops what is on the wire; the release sets transmitter empty
// and, in SCI mode, transmitter ready. The bit time is 16 x (P + 1 + M/16)
// module clocks ("clk.lin.hz") for the prescaler P and the fractional
// divider M of the baud-rate register.
//
// SCI mode (control 1 bit 6 = 0): a write of the transmit register sends one
// character of start bit, 1 to 8 data bits (format bits 2:0 + 1), the parity
// bit when enabled (control 1 bit 2) and 1 or 2 stop bits (control 1 bit 4);
// transmitter ready and empty clear at the write and set at the character's
// end. In internal loopback (control 1 bit 16) with the receiver enabled, the
// receiver is busy (flag bit 2) during the character, and at its end the
// character lands in the receive and emulation registers and sets receive
// ready (overrun when receive ready is still set). A read of the receive
// register clears receive ready; a read of the emulation register does not.
//
// LIN mode, commander (control 1 bit 5): a write of the identifier byte
// (bits 7:0 of 0x70) sends a header (break of 13 + compare bits 2:0 bits,
// delimiter of compare bits 9:8 + 1 bits, sync byte 0x55, the identifier
// byte) and then the response: the frame-length bytes of the transmit data
// registers (format bits 18:16 + 1, or from identifier bits 5:4 when control
// 1 bit 0 is 1) and the checksum (enhanced, control 1 bit 11: over the
// identifier byte and the data; classic: over the data; see below for the
// diagnostic identifiers). Transmitter empty
// clears at the write; transmitter ready and empty set at the frame's end.
// In internal loopback with the receiver enabled the module receives its own
// frame: at the header's end the received identifier (0x70 bits 23:16), the
// identifier flag (bit 13) and, when the identifier passes the receive mask,
// the match flag (bit 14), or the parity error flag when parity is enabled
// (control 1 bit 2) and the identifier's parity bits are wrong; at the frame's
// end the receive data bytes and receive ready, or the checksum error flag
// when the received checksum differs (never in loopback). Each new header
// clears the identifier and match flags.
//
// Interrupts: a source raises its line while its flag and its enable (set
// 0x0C, clear 0x10) are set; the level register (set 0x14, clear 0x18) routes
// it to line 1 (device line 11), else line 0 (device line 10). A vector
// register reads the lowest-numbered pending vector of its line; the read
// clears the flag of the wake-up, identifier and error vectors, not of the
// receive and transmit vectors. Flag positions: wake-up 1, transmit 8,
// receive 9, identifier 13, parity 24, overrun 25, framing 26, no response
// 27, inconsistent sync 28, checksum 29, physical bus 30, bit error 31.
//
// LIN mode, responder (control 1 bit 5 = 0), on the bus: a header from the
// bus node sets the received identifier, the identifier and match flags (or
// the parity flag) as above; then either the node's response arrives (the
// frame-length bytes and the checksum land in the receive data bytes with
// receive ready, or the checksum flag), or a write of transmit byte 0 (0x77,
// which LIN_sendData writes last) sends the module's response (transmitter
// ready and empty set at its end), or, 14 x (N + 1) bit times after the
// header, the no-response flag: LIN 2.x allows a response 1.4 times its
// nominal 10 x (N + 1) bit times of N data bytes and the checksum. N is the
// response length in effect while the module waits (the programs set it in
// their identifier handler, after the header): a new frame length moves the
// deadline, counted from the header's end.
//
// Checksum type, both roles: control 1 bit 11 selects it for identifiers
// 0x00 to 0x3B; the diagnostic identifiers 0x3C to 0x3F always take the
// classic checksum, as LIN 2.x requires of every node. The module, not the
// register layer, makes that choice: the layer keeps no state, and a
// responder checks or sends the checksum between the header and the
// response, where software cannot switch the type in time. Power down (control 2 bit 0) makes the
// module deaf to headers until a wake-up pulse from the bus clears it and
// sets the wake-up flag.
//
// SCI multi-buffer mode (control 1 bit 10): a write of transmit byte 0
// sends a frame of the frame-length characters, byte 0 first; in loopback the
// frame lands in the receive data bytes, sets receive ready (a read of
// receive byte 0 clears it) and, with its DMA request enabled (bit 17),
// raises the receive DMA event (EDMA event 6); at the frame's end, and when
// the request is enabled while the transmitter is ready, the transmit DMA
// request (bit 16) raises the transmit DMA event (EDMA event 7).
//
// The bus node (class Node below) sits on the wire outside internal loopback
// while the pin controls give the module its pins.
//
// Simplifications: the transmit bytes are taken when the frame's response
// (or SCI frame) ends, not byte by byte; a header requested while a frame is
// on the wire, and a header from the bus while the module is busy, are
// dropped; a bus rate the module cannot follow (more than 2 % off) gives the
// inconsistent-sync flag for the header and nothing more; outside internal
// loopback SCI characters go nowhere; automatic baud adaption, the maximum
// baud rate and the external loopback controls are stored only.
#include "sim/models/lin.h"

#include "sim/machine.h"
#include "sim/models.h"
#include "sim/report.h"
#include "sim/settings.h"

namespace sim {

namespace {

// Register offsets.
constexpr uint32_t kGcr0 = 0x00;
constexpr uint32_t kGcr1 = 0x04;
constexpr uint32_t kGcr2 = 0x08;
constexpr uint32_t kSetInt = 0x0C;
constexpr uint32_t kClearInt = 0x10;
constexpr uint32_t kSetIntLevel = 0x14;
constexpr uint32_t kClearIntLevel = 0x18;
constexpr uint32_t kFlags = 0x1C;
constexpr uint32_t kVector0 = 0x20;
constexpr uint32_t kVector1 = 0x24;
constexpr uint32_t kFormat = 0x28;
constexpr uint32_t kBaudRate = 0x2C;
constexpr uint32_t kEmuData = 0x30;
constexpr uint32_t kRxData = 0x34;
constexpr uint32_t kTxData = 0x38;
constexpr uint32_t kPinControl = 0x3C;
constexpr uint32_t kCompare = 0x60;
constexpr uint32_t kRxBytes = 0x64;  // to 0x6B
constexpr uint32_t kMask = 0x6C;
constexpr uint32_t kIdentifier = 0x70;
constexpr uint32_t kTxBytes = 0x74;  // to 0x7B
constexpr uint32_t kMaxBaud = 0x7C;
constexpr uint32_t kTestControl = 0x90;

// Control bits.
constexpr uint32_t kGcr0Run = 1u << 0;
constexpr uint32_t kGcr1IdLength = 1u << 0;
constexpr uint32_t kGcr1Parity = 1u << 2;
constexpr uint32_t kGcr1TwoStops = 1u << 4;
constexpr uint32_t kGcr1Commander = 1u << 5;
constexpr uint32_t kGcr1LinMode = 1u << 6;
constexpr uint32_t kGcr1Released = 1u << 7;
constexpr uint32_t kGcr1MultiBuffer = 1u << 10;
constexpr uint32_t kGcr1Enhanced = 1u << 11;
constexpr uint32_t kGcr1Loopback = 1u << 16;
constexpr uint32_t kGcr1RxEnable = 1u << 24;
constexpr uint32_t kGcr1TxEnable = 1u << 25;

// Flags (and interrupt source bits).
constexpr uint32_t kFlagWakeup = 1u << 1;
constexpr uint32_t kFlagRxBusy = 1u << 2;
constexpr uint32_t kFlagTxReady = 1u << 8;
constexpr uint32_t kFlagRxReady = 1u << 9;
constexpr uint32_t kFlagTxEmpty = 1u << 11;
constexpr uint32_t kFlagId = 1u << 13;
constexpr uint32_t kFlagIdMatch = 1u << 14;
constexpr uint32_t kFlagParity = 1u << 24;
constexpr uint32_t kFlagOverrun = 1u << 25;
constexpr uint32_t kFlagFraming = 1u << 26;
constexpr uint32_t kFlagNoResponse = 1u << 27;
constexpr uint32_t kFlagSync = 1u << 28;
constexpr uint32_t kFlagChecksum = 1u << 29;
constexpr uint32_t kFlagBusError = 1u << 30;
constexpr uint32_t kFlagBitError = 1u << 31;
constexpr uint32_t kGcr2PowerDown = 1u << 0;
constexpr uint32_t kPinsBus = 0x6u;  // receive and transmit pin functions

// DMA request enables (interrupt set/clear bits without a flag).
constexpr uint32_t kIntTxDma = 1u << 16;
constexpr uint32_t kIntRxDma = 1u << 17;
constexpr uint32_t kDmaController = 0;
constexpr uint32_t kRxDmaEvent = 6;
constexpr uint32_t kTxDmaEvent = 7;

constexpr uint32_t kFlagsStatus = kFlagRxBusy | kFlagTxEmpty;  // not cleared by writing 1

// Vectors in priority order (lowest number first), with their flag and
// whether a read of the vector clears it.
struct Vector {
    uint32_t number;
    uint32_t flag;
    bool read_clears;
};
constexpr Vector kVectors[] = {
    {1, kFlagWakeup, true},     {2, kFlagSync, true},     {3, kFlagParity, true},   {4, kFlagId, true},
    {5, kFlagBusError, true},   {6, kFlagFraming, true},  {8, kFlagChecksum, true}, {9, kFlagOverrun, true},
    {10, kFlagBitError, true},  {11, kFlagRxReady, false}, {12, kFlagTxReady, false}, {13, kFlagNoResponse, true},
};

constexpr uint32_t kIdBits = 10;  // start, 8 data, stop: one byte on the LIN bus
constexpr uint32_t kBreakBits = 13;
// 1.4 x the nominal response (N data bytes and the checksum, 10 bits each).
constexpr uint64_t no_response_bits(uint32_t length) { return 14ull * (length + 1u); }
constexpr uint8_t kFirstDiagnosticId = 0x3C;  // 0x3C to 0x3F: classic checksum in LIN 2.x

class Lin;
uint8_t protect(uint8_t id)
{
    const auto b = [id](uint32_t k) { return (id >> k) & 1u; };
    const uint32_t p0 = b(0) ^ b(1) ^ b(2) ^ b(4);
    const uint32_t p1 = (b(1) ^ b(3) ^ b(4) ^ b(5)) ^ 1u;
    return static_cast<uint8_t>((id & 0x3Fu) | (p0 << 6) | (p1 << 7));
}

const Setting kNodeAbsent("lin.node.absent", Setting::kFlag, "take the other LIN node off the bus");
const Setting kNodeBaud("lin.node.baud", Setting::kInteger, "the other LIN node's bit rate in bit/s (19200)", 1000,
                        20000);
const Setting kNodeEnhanced("lin.node.enhanced", Setting::kFlag,
                            "the other LIN node uses the enhanced checksum for identifiers below 0x3C "
                            "(LIN 2.x; classic, as a LIN 1.x node, when off)");
const Setting kNodeBadChecksum("lin.node.bad_checksum", Setting::kFlag,
                               "fault: the other LIN node sends its responses with a wrong checksum");
const Setting kNodeUnknownId("lin.node.unknown_id", Setting::kInteger,
                             "an identifier the other LIN node also asks for, before its last frame, expecting "
                             "no response",
                             0, 0x3F);

// The other node on the LIN bus.
//
// While the module is commander, the node listens: it takes every frame the
// module sends (its length from the bytes on the wire, as a listener framing
// by bus idle) and checks the identifier's parity bits and the checksum.
// When it finds the module a responder at its start (50 ms after the module
// first left software reset in LIN mode), it is the commander: every 30 ms it sends the next frame of its schedule, a
// header whose response it publishes, or whose response of a known length it
// expects from the module; 60 ms after the sleep command (identifier 0x3C,
// data 00 FF FF FF FF FF FF FF) it sends a wake-up pulse, and its next frame
// 30 ms later. Checksums as LIN 2.x requires: classic for the diagnostic
// identifiers 0x3C to 0x3F; for the others classic (a LIN 1.x node) or, with
// lin.node.enhanced, enhanced. A wrong parity or checksum, a response of the
// wrong length, a missing or unexpected response, or a module bit rate more
// than 2 % from the node's ends the run (a bus the node cannot use).
class Node {
public:
    explicit Node(Lin &module) : module_(module), event_(&Node::on_event, this) {}

    void reset(Bus &bus);
    // A frame the module sent as commander, at its end.
    void frame_from_module(const lin::Frame &frame, Time module_bit);
    // A response the module sent as responder, at its end.
    void response_from_module(const lin::Frame &frame, Time module_bit);
    // The module left software reset in LIN mode.
    void module_released();

    Time bit() const { return bit_; }
    const std::vector<lin::Frame> &frames() const { return frames_; }

private:
    enum class Kind : uint8_t { kPublish, kSubscribe, kProbe };
    struct Slot {
        uint8_t id;
        Kind kind;
        uint8_t length;
        uint8_t data[8];
    };
    enum class Phase : uint8_t { kOff, kWaiting, kStart, kHeader, kPublishing, kAwaiting, kGap, kAsleep };

    static constexpr uint8_t kSleepId = 0x3C;
    static constexpr Slot kSchedule[] = {
        {0x23, Kind::kSubscribe, 4, {}},
        {0x30, Kind::kSubscribe, 8, {}},
        {0x15, Kind::kSubscribe, 6, {}},
        {0x1A, Kind::kPublish, 3, {0x1A, 0x5A, 0xA5}},
        {0x1E, Kind::kPublish, 8, {0x1E, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}},
        {0x2F, Kind::kPublish, 5, {0x2F, 0x10, 0x20, 0x30, 0x40}},
        {kSleepId, Kind::kPublish, 8, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x12, Kind::kPublish, 2, {0x12, 0x34}},
    };
    static constexpr uint32_t kSlots = sizeof(kSchedule) / sizeof(kSchedule[0]);

    static void on_event(void *self, Time) { static_cast<Node *>(self)->advance(); }
    void advance();
    void start_slot();
    void after_frame(Time slot_start);
    const Slot &slot() const { return slots_[index_]; }
    bool enhanced_for(uint8_t pid) const { return enhanced_ && (pid & 0x3Fu) < kFirstDiagnosticId; }
    void check_rate(Time module_bit) const;
    void check_frame(const lin::Frame &frame, const char *sender) const;

    Lin &module_;
    Bus *bus_ = nullptr;
    Event event_;
    Phase phase_ = Phase::kOff;
    Time bit_ = 0;
    bool enhanced_ = false;
    bool bad_checksum_ = false;
    Slot slots_[kSlots + 1] = {};
    uint32_t count_ = 0;
    uint32_t index_ = 0;
    Time slot_start_ = 0;
    bool answered_ = false;
    std::vector<lin::Frame> frames_;
};

class Lin : public Device {
public:
    Lin() : Device("LIN"), node_(*this), event_(&Lin::on_event, this) {}

    void connect()
    {
        hz_ = &bus().signal("clk.lin.hz");
        gate_ = &bus().signal("clk.lin.gate");
    }

    void reset() override
    {
        bus().scheduler().cancel(event_);
        state_ = State{};
        frames_.clear();
        characters_.clear();
        node_.reset(bus());
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (in_bytes(offset, kRxBytes) || in_bytes(offset, kTxBytes)) {
            return read_bytes(offset, size);
        }
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kGcr0:
            return state_.gcr0;
        case kGcr1:
            return state_.gcr1;
        case kGcr2:
            return state_.gcr2;
        case kSetInt:
        case kClearInt:
            return state_.enable;
        case kSetIntLevel:
        case kClearIntLevel:
            return state_.level;
        case kFlags:
            return state_.flags;
        case kVector0:
            return take_vector(false);
        case kVector1:
            return take_vector(true);
        case kFormat:
            return state_.format;
        case kBaudRate:
            return state_.baud;
        case kEmuData:
            return state_.sci_rx;
        case kRxData:
            state_.flags &= ~kFlagRxReady;
            update();
            return state_.sci_rx;
        case kTxData:
            return state_.sci_tx;
        case kPinControl:
            return state_.pins;
        case kCompare:
            return state_.compare;
        case kMask:
            return state_.mask;
        case kIdentifier:
            return state_.id_byte | (static_cast<uint32_t>(state_.rx_id) << 16);
        case kMaxBaud:
            return state_.max_baud;
        case kTestControl:
            return state_.test;
        default:
            unknown_register(offset, size, false);
        }
    }

    // Reads have no effect but those that take a received character or frame
    // or an interrupt vector; the wire moves only in writes and in the
    // scheduled steps.
    Time read_stable_until(uint32_t offset, uint32_t size) const override
    {
        if (in_bytes(offset, kTxBytes)) {
            return kNever;  // transmit bytes
        }
        if (in_bytes(offset, kRxBytes)) {
            return covers_byte0(offset - kRxBytes, size) ? 0 : kNever;  // receive bytes: byte 0 takes the frame
        }
        if (size != 4) {
            return 0;
        }
        switch (offset) {
        case kVector0:
        case kVector1:
        case kRxData:
            return 0;  // clear the flag they report
        case kGcr0:
        case kGcr1:
        case kGcr2:
        case kSetInt:
        case kClearInt:
        case kSetIntLevel:
        case kClearIntLevel:
        case kFlags:
        case kFormat:
        case kBaudRate:
        case kEmuData:
        case kTxData:
        case kPinControl:
        case kCompare:
        case kMask:
        case kIdentifier:
        case kMaxBaud:
        case kTestControl:
            return kNever;
        default:
            return 0;
        }
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (in_bytes(offset, kTxBytes)) {
            write_bytes(offset, size, value);
            return;
        }
        if (in_bytes(offset, kRxBytes)) {
            return;  // read-only
        }
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kGcr0:
            state_.gcr0 = value & kGcr0Run;
            if (!running()) {
                stop_all();
            }
            break;
        case kGcr1: {
            const bool was_released = (state_.gcr1 & kGcr1Released) != 0;
            state_.gcr1 = value & 0x03033EF7u;
            const bool released = (state_.gcr1 & kGcr1Released) != 0;
            if (!released) {
                stop_all();
            } else if (!was_released) {
                state_.flags = kFlagTxEmpty | (lin_mode() ? 0u : kFlagTxReady);
                if (lin_mode()) {
                    node_.module_released();
                }
            }
            break;
        }
        case kGcr2:
            state_.gcr2 = value & 0x00010101u;
            break;
        case kSetInt: {
            const uint32_t added = value & ~state_.enable;
            state_.enable |= value;
            if ((added & kIntTxDma) != 0 && sci_multibuffer() && state_.phase == Phase::kIdle &&
                (state_.flags & kFlagTxReady) != 0) {
                bus().dma_event(kDmaController, kTxDmaEvent);  // the transmit bytes are free
            }
            break;
        }
        case kClearInt:
            state_.enable &= ~value;
            break;
        case kSetIntLevel:
            state_.level |= value;
            break;
        case kClearIntLevel:
            state_.level &= ~value;
            break;
        case kFlags:
            state_.flags &= ~(value & ~kFlagsStatus);
            break;
        case kVector0:
        case kVector1:
        case kEmuData:
        case kRxData:
            break;  // read-only
        case kFormat:
            state_.format = value & 0x00070007u;
            if (state_.phase == Phase::kAwait) {
                arm_no_response();  // the response length moves the deadline
            }
            break;
        case kBaudRate:
            state_.baud = value & 0x0FFFFFFFu;
            break;
        case kTxData:
            state_.sci_tx = value & 0xFFu;
            send_character();
            break;
        case kPinControl:
            state_.pins = value & 0x6u;
            break;
        case kCompare:
            state_.compare = value & 0x307u;
            break;
        case kMask:
            state_.mask = value & 0x00FF00FFu;
            break;
        case kIdentifier:
            state_.id_byte = value & 0xFFu;
            send_header();
            break;
        case kMaxBaud:
            state_.max_baud = value & 0x1FFFu;
            break;
        case kTestControl:
            state_.test = value;
            break;
        default:
            unknown_register(offset, size, true);
        }
        update();
    }

    const std::vector<lin::Frame> &frames() const { return frames_; }
    const std::vector<lin::Character> &characters() const { return characters_; }
    const std::vector<lin::Frame> &bus_frames() const { return node_.frames(); }

    // The module's side of the wire, for the bus node.
    bool on_bus() const
    {
        return running() && lin_mode() && (state_.gcr1 & (kGcr1Loopback | kGcr1RxEnable)) == kGcr1RxEnable &&
               (state_.pins & kPinsBus) == kPinsBus;
    }
    bool listening_responder() const
    {
        return on_bus() && (state_.gcr1 & kGcr1Commander) == 0 && (state_.gcr2 & kGcr2PowerDown) == 0;
    }
    Time bit_time() const
    {
        const Time due = after_bits(1);
        return due == kNever ? kNever : due - bus().now();
    }

    void header_from_bus(uint8_t pid, Time node_bit)
    {
        if (!listening_responder() || state_.phase != Phase::kIdle) {
            return;  // not listening, or busy: the header is dropped
        }
        const Time own = bit_time();
        if (own == kNever || (own > node_bit ? own - node_bit : node_bit - own) * 50 > node_bit) {
            state_.flags |= kFlagSync;  // a rate the module cannot follow
            update();
            return;
        }
        state_.flags &= ~(kFlagId | kFlagIdMatch);
        accept_header(pid);
        state_.frame = lin::Frame{};
        state_.frame.pid = pid;
        state_.phase = Phase::kAwait;
        state_.await_from = bus().now();
        arm_no_response();
        update();
    }

    void response_from_bus(const uint8_t *bytes, uint32_t count)
    {
        if (state_.phase != Phase::kAwait) {
            return;  // not waiting for a response
        }
        bus().scheduler().cancel(event_);
        state_.phase = Phase::kIdle;
        const uint32_t length = response_length();
        if (count < length + 1) {
            state_.flags |= kFlagNoResponse;  // too few bytes before the bus fell idle
        } else {
            receive_response(bytes, length, bytes[length]);
        }
        update();
    }

    void wakeup_from_bus()
    {
        if (on_bus() && (state_.gcr2 & kGcr2PowerDown) != 0) {
            state_.gcr2 &= ~kGcr2PowerDown;
            state_.flags |= kFlagWakeup;
            update();
        }
    }

private:
    enum class Phase : uint8_t { kIdle, kCharacter, kSciFrame, kHeader, kResponse, kAwait };

    struct State {
        uint32_t gcr0 = 0;
        uint32_t gcr1 = 0;
        uint32_t gcr2 = 0;
        uint32_t enable = 0;
        uint32_t level = 0;
        uint32_t flags = 0;
        uint32_t format = 0;
        uint32_t baud = 0;
        uint32_t sci_rx = 0;
        uint32_t sci_tx = 0;
        uint32_t pins = 0;
        uint32_t compare = 0;
        uint32_t mask = 0;
        uint32_t id_byte = 0;
        uint8_t rx_id = 0;
        uint32_t max_baud = 0;
        uint32_t test = 0;
        uint8_t rx_bytes[8] = {};  // by address offset: data byte n at n ^ 3
        uint8_t tx_bytes[8] = {};
        Phase phase = Phase::kIdle;
        lin::Frame frame = {};  // the frame on the wire
        Time await_from = 0;    // responder: when the header being answered ended
    };

    static bool in_bytes(uint32_t offset, uint32_t first) { return offset >= first && offset < first + 8; }

    uint32_t read_bytes(uint32_t offset, uint32_t size)
    {
        const bool rx = in_bytes(offset, kRxBytes);
        const uint32_t at = offset - (rx ? kRxBytes : kTxBytes);
        if ((at & (size - 1)) != 0) {
            bad_width(offset, size);
        }
        const uint8_t *bytes = rx ? state_.rx_bytes : state_.tx_bytes;
        if (rx && covers_byte0(at, size)) {
            state_.flags &= ~kFlagRxReady;  // a read of receive byte 0 takes the frame
            update();
        }
        uint32_t v = 0;
        for (uint32_t i = 0; i < size; i++) {
            v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
        }
        return v;
    }

    void write_bytes(uint32_t offset, uint32_t size, uint32_t value)
    {
        const uint32_t at = offset - kTxBytes;
        if ((at & (size - 1)) != 0) {
            bad_width(offset, size);
        }
        for (uint32_t i = 0; i < size; i++) {
            state_.tx_bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
        }
        if (!covers_byte0(at, size)) {
            return;
        }
        if (sci_multibuffer()) {
            send_sci_frame();
        } else if (lin_mode() && (state_.gcr1 & kGcr1Commander) == 0 && state_.phase == Phase::kAwait) {
            send_response();
        }
    }

    // Data byte 0 sits at address offset 3 of the byte registers.
    static bool covers_byte0(uint32_t at, uint32_t size) { return at <= 3 && at + size > 3; }

    bool running() const { return (state_.gcr0 & kGcr0Run) != 0 && (state_.gcr1 & kGcr1Released) != 0; }
    bool lin_mode() const { return (state_.gcr1 & kGcr1LinMode) != 0; }
    bool sci_multibuffer() const { return !lin_mode() && (state_.gcr1 & kGcr1MultiBuffer) != 0; }
    bool loopback_rx() const
    {
        return (state_.gcr1 & (kGcr1Loopback | kGcr1RxEnable)) == (kGcr1Loopback | kGcr1RxEnable);
    }
    bool can_send() const { return running() && (state_.gcr1 & kGcr1TxEnable) != 0 && state_.phase == Phase::kIdle; }

    // Time of `bits` bit times from `from`; kNever without a running clock.
    Time bits_after(Time from, uint64_t bits) const
    {
        const uint64_t hz = hz_->value();
        if (hz == 0 || gate_->value() != 0) {
            return kNever;
        }
        const uint64_t p = state_.baud & 0x00FFFFFFu;
        const uint64_t m = (state_.baud >> 24) & 0xFu;
        // bit = 16 (P + 1) + M clocks.
        const uint64_t clocks = bits * (16 * (p + 1) + m);
        return from + time_of_clock_tick(clocks, hz);
    }
    Time after_bits(uint64_t bits) const { return bits_after(bus().now(), bits); }

    // Responder: the no-response deadline of the header that ended at
    // await_from, for the response length now in effect (at once when that
    // time has passed).
    void arm_no_response()
    {
        bus().scheduler().cancel(event_);
        const Time due = bits_after(state_.await_from, no_response_bits(response_length()));
        if (due != kNever) {
            bus().scheduler().schedule(event_, due > bus().now() ? due : bus().now());
        }
    }

    void arm(Phase phase, uint64_t bits)
    {
        state_.phase = phase;
        const Time due = after_bits(bits);
        if (due != kNever) {
            bus().scheduler().schedule(event_, due);
        }
        // Without a running clock nothing moves on the wire.
    }

    void stop_all()
    {
        bus().scheduler().cancel(event_);
        state_.phase = Phase::kIdle;
        state_.flags = 0;
    }

    void send_character()
    {
        if (lin_mode() || !can_send()) {
            return;
        }
        state_.flags &= ~(kFlagTxReady | kFlagTxEmpty);
        if (loopback_rx()) {
            state_.flags |= kFlagRxBusy;
        }
        arm(Phase::kCharacter, character_bits());
    }

    uint32_t character_bits() const
    {
        return 1 + (state_.format & 7u) + 1 + ((state_.gcr1 & kGcr1Parity) != 0 ? 1 : 0) +
               ((state_.gcr1 & kGcr1TwoStops) != 0 ? 2 : 1);
    }

    uint32_t frame_length() const { return ((state_.format >> 16) & 7u) + 1; }

    void send_sci_frame()
    {
        if (!can_send()) {
            return;
        }
        state_.flags &= ~(kFlagTxReady | kFlagTxEmpty);
        if (loopback_rx()) {
            state_.flags |= kFlagRxBusy;
        }
        arm(Phase::kSciFrame, static_cast<uint64_t>(character_bits()) * frame_length());
    }

    void end_sci_frame()
    {
        state_.phase = Phase::kIdle;
        const uint32_t mask = (1u << ((state_.format & 7u) + 1)) - 1;
        const uint32_t length = frame_length();
        for (uint32_t n = 0; n < length; n++) {
            characters_.push_back({bus().now(), static_cast<uint8_t>(state_.tx_bytes[n ^ 3u] & mask)});
        }
        state_.flags |= kFlagTxReady | kFlagTxEmpty;
        if (loopback_rx()) {
            state_.flags &= ~kFlagRxBusy;
            if ((state_.flags & kFlagRxReady) != 0) {
                state_.flags |= kFlagOverrun;
            }
            for (uint32_t n = 0; n < length; n++) {
                state_.rx_bytes[n ^ 3u] = static_cast<uint8_t>(state_.tx_bytes[n ^ 3u] & mask);
            }
            state_.flags |= kFlagRxReady;
            if ((state_.enable & kIntRxDma) != 0) {
                bus().dma_event(kDmaController, kRxDmaEvent);
            }
        }
        if ((state_.enable & kIntTxDma) != 0) {
            bus().dma_event(kDmaController, kTxDmaEvent);
        }
    }

    // Responder: the response to the header just received, from the
    // transmit bytes as they stand.
    void send_response()
    {
        if ((state_.gcr1 & kGcr1TxEnable) == 0) {
            return;
        }
        bus().scheduler().cancel(event_);
        state_.flags &= ~(kFlagTxEmpty | kFlagTxReady);
        lin::Frame &f = state_.frame;
        f.length = static_cast<uint8_t>(response_length());
        for (uint32_t n = 0; n < f.length; n++) {
            f.data[n] = state_.tx_bytes[n ^ 3u];
        }
        f.checksum = lin::checksum(f.data, f.length, enhanced_for(f.pid), f.pid);
        arm(Phase::kResponse, static_cast<uint64_t>(f.length + 1) * kIdBits);
    }

    // The checksum type of a frame: control 1 bit 11, but classic for the
    // diagnostic identifiers.
    bool enhanced_for(uint8_t pid) const
    {
        return (state_.gcr1 & kGcr1Enhanced) != 0 && (pid & 0x3Fu) < kFirstDiagnosticId;
    }

    // The identifier checks of a received header.
    void accept_header(uint8_t pid)
    {
        state_.rx_id = pid;
        if ((state_.gcr1 & kGcr1Parity) != 0 && protect(pid) != pid) {
            state_.flags |= kFlagParity;
            return;
        }
        state_.flags |= kFlagId;
        // A 1 in the receive mask leaves that identifier bit out of the comparison.
        const uint32_t care = ~(state_.mask >> 16) & 0xFFu;
        if (((pid ^ state_.id_byte) & care) == 0) {
            state_.flags |= kFlagIdMatch;
        }
    }

    // The response bytes received after a header: data bytes and the
    // checksum, checked against the type control 1 selects.
    void receive_response(const uint8_t *data, uint32_t length, uint8_t checksum)
    {
        for (uint32_t n = 0; n < length; n++) {
            state_.rx_bytes[n ^ 3u] = data[n];
        }
        if (lin::checksum(data, length, enhanced_for(state_.rx_id), state_.rx_id) != checksum) {
            state_.flags |= kFlagChecksum;
        } else {
            state_.flags |= kFlagRxReady;
        }
    }

    uint32_t response_length() const
    {
        if ((state_.gcr1 & kGcr1IdLength) != 0) {
            static constexpr uint8_t kByIdBits[4] = {2, 2, 4, 8};
            return kByIdBits[(state_.id_byte >> 4) & 3u];
        }
        return ((state_.format >> 16) & 7u) + 1;
    }

    void send_header()
    {
        if (!lin_mode() || (state_.gcr1 & kGcr1Commander) == 0) {
            return;  // responder: the identifier byte is the filter only
        }
        if (!can_send()) {
            return;
        }
        state_.flags &= ~(kFlagTxEmpty | kFlagTxReady | kFlagId | kFlagIdMatch);
        if (loopback_rx()) {
            state_.flags |= kFlagRxBusy;
        }
        lin::Frame &f = state_.frame;
        f = lin::Frame{};
        f.pid = static_cast<uint8_t>(state_.id_byte);
        f.length = static_cast<uint8_t>(response_length());
        const uint32_t header = kBreakBits + (state_.compare & 7u) + ((state_.compare >> 8) & 3u) + 1 + 2 * kIdBits;
        arm(Phase::kHeader, header);
    }

    static void on_event(void *self, Time) { static_cast<Lin *>(self)->advance(); }

    void advance()
    {
        switch (state_.phase) {
        case Phase::kCharacter:
            end_character();
            break;
        case Phase::kSciFrame:
            end_sci_frame();
            break;
        case Phase::kAwait:
            state_.phase = Phase::kIdle;
            state_.flags |= kFlagNoResponse;
            break;
        case Phase::kHeader:
            end_header();
            break;
        case Phase::kResponse:
            end_response();
            break;
        case Phase::kIdle:
            break;
        }
        update();
    }

    void end_character()
    {
        state_.phase = Phase::kIdle;
        const uint32_t mask = (1u << ((state_.format & 7u) + 1)) - 1;
        const uint8_t ch = static_cast<uint8_t>(state_.sci_tx & mask);
        characters_.push_back({bus().now(), ch});
        state_.flags |= kFlagTxReady | kFlagTxEmpty;
        if (loopback_rx()) {
            state_.flags &= ~kFlagRxBusy;
            if ((state_.flags & kFlagRxReady) != 0) {
                state_.flags |= kFlagOverrun;
            }
            state_.sci_rx = ch;
            state_.flags |= kFlagRxReady;
        }
    }

    void end_header()
    {
        lin::Frame &f = state_.frame;
        if (loopback_rx()) {
            accept_header(f.pid);
        }
        for (uint32_t n = 0; n < f.length; n++) {
            f.data[n] = state_.tx_bytes[n ^ 3u];
        }
        f.checksum = lin::checksum(f.data, f.length, enhanced_for(f.pid), f.pid);
        arm(Phase::kResponse, static_cast<uint64_t>(f.length + 1) * kIdBits);
    }

    void end_response()
    {
        state_.phase = Phase::kIdle;
        lin::Frame &f = state_.frame;
        f.end = bus().now();
        state_.flags |= kFlagTxReady | kFlagTxEmpty;
        if ((state_.gcr1 & kGcr1Commander) == 0) {
            node_.response_from_module(f, bit_time());  // a responder answers only on the bus
            return;
        }
        frames_.push_back(f);
        if (loopback_rx()) {
            state_.flags &= ~kFlagRxBusy;
            // The receiver checks the checksum it received against its own.
            receive_response(f.data, f.length, f.checksum);
        } else if (on_bus()) {
            node_.frame_from_module(f, bit_time());
        }
    }

    uint32_t pending(bool line1) const
    {
        const uint32_t on = state_.flags & state_.enable;
        return line1 ? (on & state_.level) : (on & ~state_.level);
    }

    uint32_t take_vector(bool line1)
    {
        const uint32_t p = pending(line1);
        for (const Vector &v : kVectors) {
            if ((p & v.flag) != 0) {
                if (v.read_clears) {
                    state_.flags &= ~v.flag;
                    update();
                }
                return v.number;
            }
        }
        return 0;
    }

    void update()
    {
        bus().set_irq(lin::kLine0, pending(false) != 0);
        bus().set_irq(lin::kLine1, pending(true) != 0);
    }

    Signal *hz_ = nullptr;
    Signal *gate_ = nullptr;
    Node node_;
    State state_;
    std::vector<lin::Frame> frames_;
    std::vector<lin::Character> characters_;
    Event event_;
};

// ---------------------------------------------------------------------------
// The bus node

constexpr Time kNodeStart = milliseconds(50);
constexpr Time kNodeSlot = milliseconds(30);
constexpr Time kNodeWakeupDelay = milliseconds(60);
constexpr uint32_t kHeaderBits = kBreakBits + 1 + 2 * kIdBits;  // break, delimiter, sync, identifier

void Node::reset(Bus &bus)
{
    bus_ = &bus;
    bus.scheduler().cancel(event_);
    frames_.clear();
    phase_ = Phase::kOff;
    if (kNodeAbsent.flag()) {
        return;
    }
    bit_ = kPicosecondsPerSecond / static_cast<Time>(kNodeBaud.integer(19200));
    enhanced_ = kNodeEnhanced.flag();
    bad_checksum_ = kNodeBadChecksum.flag();
    count_ = 0;
    for (uint32_t i = 0; i < kSlots; i++) {
        if (i == kSlots - 1 && kNodeUnknownId.is_set()) {
            slots_[count_++] = Slot{static_cast<uint8_t>(kNodeUnknownId.integer()), Kind::kProbe, 0, {}};
        }
        slots_[count_++] = kSchedule[i];
    }
    index_ = 0;
    phase_ = Phase::kWaiting;
}

void Node::module_released()
{
    if (phase_ == Phase::kWaiting) {
        phase_ = Phase::kStart;
        bus_->scheduler().schedule(event_, bus_->now() + kNodeStart);
    }
}

void Node::check_rate(Time module_bit) const
{
    const Time off = module_bit > bit_ ? module_bit - bit_ : bit_ - module_bit;
    if (module_bit == kNever || off * 50 > bit_) {
        fail(Outcome::kModelError, "LIN node: the module's bit time of %llu ps is more than 2 %% from the bus's %llu ps",
             static_cast<unsigned long long>(module_bit), static_cast<unsigned long long>(bit_));
    }
}

void Node::check_frame(const lin::Frame &frame, const char *sender) const
{
    if (protect(frame.pid) != frame.pid) {
        fail(Outcome::kModelError, "LIN node: protected identifier 0x%02X from the %s has wrong parity bits (0x%02X)",
             frame.pid, sender, protect(frame.pid));
    }
    const bool enhanced = enhanced_for(frame.pid);
    const uint8_t expected = lin::checksum(frame.data, frame.length, enhanced, frame.pid);
    if (frame.checksum != expected) {
        fail(Outcome::kModelError, "LIN node: %s checksum 0x%02X of identifier 0x%02X from the %s, expected 0x%02X",
             enhanced ? "enhanced" : "classic", frame.checksum, frame.pid & 0x3Fu, sender, expected);
    }
}

void Node::frame_from_module(const lin::Frame &frame, Time module_bit)
{
    if (phase_ == Phase::kOff) {
        return;
    }
    if (phase_ != Phase::kWaiting && phase_ != Phase::kStart && phase_ != Phase::kGap) {
        fail(Outcome::kModelError, "LIN node: the module sent a header while the node was commander");
    }
    check_rate(module_bit);
    check_frame(frame, "module");
    frames_.push_back(frame);
}

void Node::response_from_module(const lin::Frame &frame, Time module_bit)
{
    if (phase_ != Phase::kAwaiting) {
        return;  // nobody asked: the bytes go unheard
    }
    check_rate(module_bit);
    const Slot &s = slot();
    if (s.kind != Kind::kSubscribe) {
        fail(Outcome::kModelError, "LIN node: a response to identifier 0x%02X, which no node publishes", s.id);
    }
    if (frame.length != s.length) {
        fail(Outcome::kModelError, "LIN node: %u response bytes for identifier 0x%02X, expected %u", frame.length,
             s.id, s.length);
    }
    check_frame(frame, "module");
    frames_.push_back(frame);
    answered_ = true;
}

void Node::start_slot()
{
    slot_start_ = bus_->now();
    answered_ = false;
    phase_ = Phase::kHeader;
    bus_->scheduler().schedule(event_, slot_start_ + kHeaderBits * bit_);
}

void Node::after_frame(Time slot_start)
{
    const Slot &s = slot();
    index_++;
    if (s.id == kSleepId && s.data[0] == 0x00) {
        phase_ = Phase::kAsleep;  // the sleep command: wake the bus up later
        bus_->scheduler().schedule(event_, bus_->now() + kNodeWakeupDelay);
        return;
    }
    if (index_ >= count_) {
        phase_ = Phase::kOff;  // the schedule has ended
        return;
    }
    phase_ = Phase::kGap;
    bus_->scheduler().schedule(event_, slot_start + kNodeSlot);
}

void Node::advance()
{
    switch (phase_) {
    case Phase::kStart:
        if (!module_.listening_responder()) {
            phase_ = Phase::kGap;  // a commander on the bus: the node listens only
            return;
        }
        start_slot();
        return;
    case Phase::kGap:
        start_slot();
        return;
    case Phase::kAsleep:
        module_.wakeup_from_bus();
        phase_ = Phase::kGap;
        bus_->scheduler().schedule(event_, bus_->now() + kNodeSlot);
        return;
    case Phase::kHeader: {
        const Slot &s = slot();
        module_.header_from_bus(protect(s.id), bit_);
        if (s.kind == Kind::kPublish) {
            phase_ = Phase::kPublishing;
            bus_->scheduler().schedule(event_, bus_->now() + static_cast<Time>(s.length + 1) * kIdBits * bit_);
        } else {
            phase_ = Phase::kAwaiting;
            const uint32_t bytes = s.kind == Kind::kSubscribe ? s.length + 1u : 9u;
            bus_->scheduler().schedule(event_, bus_->now() + (bytes * kIdBits * 14 / 10) * bit_);
        }
        return;
    }
    case Phase::kPublishing: {
        const Slot &s = slot();
        lin::Frame f{};
        f.end = bus_->now();
        f.pid = protect(s.id);
        f.length = s.length;
        for (uint32_t n = 0; n < s.length; n++) {
            f.data[n] = s.data[n];
        }
        f.checksum = lin::checksum(f.data, f.length, enhanced_for(f.pid), f.pid);
        if (bad_checksum_) {
            f.checksum ^= 0x5Au;  // the fault switch
        }
        uint8_t wire[9];
        for (uint32_t n = 0; n < f.length; n++) {
            wire[n] = f.data[n];
        }
        wire[f.length] = f.checksum;
        frames_.push_back(f);
        module_.response_from_bus(wire, f.length + 1u);
        after_frame(slot_start_);
        return;
    }
    case Phase::kAwaiting: {
        const Slot &s = slot();
        if (s.kind == Kind::kSubscribe && !answered_) {
            fail(Outcome::kModelError, "LIN node: no response to identifier 0x%02X", s.id);
        }
        after_frame(slot_start_);
        return;
    }
    case Phase::kOff:
    case Phase::kWaiting:
        return;
    }
}

Lin *g_lin = nullptr;

void install(Machine &machine)
{
    static Lin lin;
    g_lin = &lin;
    machine.bus().map_device(lin::kBase, lin::kSize, lin);
    lin.connect();
}

Lin &model()
{
    if (g_lin == nullptr) {
        fail(Outcome::kModelError, "LIN: the model is not installed");
    }
    return *g_lin;
}

}  // namespace

namespace lin {

const std::vector<Frame> &frames() { return model().frames(); }
const std::vector<Character> &characters() { return model().characters(); }
const std::vector<Frame> &bus_frames() { return model().bus_frames(); }

uint8_t checksum(const uint8_t *data, uint32_t length, bool enhanced, uint8_t pid)
{
    uint32_t sum = enhanced ? pid : 0u;
    for (uint32_t n = 0; n < length; n++) {
        sum += data[n];
        if (sum > 0xFFu) {
            sum -= 0xFFu;
        }
    }
    return static_cast<uint8_t>(~sum);
}

}  // namespace lin

SIM_MODEL_INSTALLER(lin, install);

}  // namespace sim
