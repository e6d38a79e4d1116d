// I2C module at 0x57F7F800 as bus controller, with the devices on its bus.
//
// A start (ICMDR start bit with the controller bit) sends the target address
// from ICSAR; the addressed device acknowledges or not. As transmitter the
// module sends ICCNT bytes from ICDXR, as receiver it takes ICCNT bytes into
// ICDRR. When the count runs out it sends a stop if the stop bit is set, else
// it sets "register access ready" and holds the bus for a repeated start or a
// later stop. A no-acknowledge sets its status bit and holds the bus until
// the stop bit is set. A stop sets "stop condition detected", frees the bus
// and clears the stop and controller bits.
//
// Timing: the bit time is (ICPSC + 1) * (ICCLKL + 6 + ICCLKH + 6) periods of
// the functional clock ("clk.i2c.hz"); a start and the address take 10 bit
// times, a byte 9 (with its acknowledge bit), a stop 1.
//
// Simplifications: ICDXR is not double-buffered: "transmit ready" is set only
// while the module waits for the next byte (it stretches the clock), so it
// cannot be cleared by writing ICSTR; likewise the next byte is received only
// after ICDRR was read (or "receive ready" cleared). 10-bit addresses are
// sent as one address (ICSAR's low 10 bits). Reading ICIVR returns the lowest
// enabled pending code and clears nothing.
//
// Target mode (ICMDR out of reset, controller bit clear): another controller
// on the bus (external_transfer) addresses the module at its own address
// (ICOAR's low 7 bits; anything else is not acknowledged). It runs at 100 kHz
// with its own timing. The address sets "addressed as target" (ICSTR bit 9)
// and bus busy, at a start and at a repeated start alike. Each byte it writes
// lands in ICDRR with "receive ready"; while that is still set, it waits
// (clock stretching). Each byte it reads waits for ICDXR with "transmit
// ready" set, then goes out; it acknowledges every byte it reads but the
// last, whose not-acknowledge ends the read (it sets no status in the
// module). Its stop sets "stop condition detected" and frees the bus.
// Simplifications: the module's own controller and the other controller are
// never on the bus at once (no arbitration between them); the byte count
// (ICCNT) plays no part in target mode.
#include "sim/models/i2c.h"

#include <cstdio>
#include <cstdlib>

#include "sim/machine.h"
#include "sim/models.h"
#include "sim/report.h"
#include "sim/settings.h"

namespace sim {

namespace {

// Register offsets.
constexpr uint32_t kICOAR = 0x00;
constexpr uint32_t kICIMR = 0x04;
constexpr uint32_t kICSTR = 0x08;
constexpr uint32_t kICCLKL = 0x0C;
constexpr uint32_t kICCLKH = 0x10;
constexpr uint32_t kICCNT = 0x14;
constexpr uint32_t kICDRR = 0x18;
constexpr uint32_t kICSAR = 0x1C;
constexpr uint32_t kICDXR = 0x20;
constexpr uint32_t kICMDR = 0x24;
constexpr uint32_t kICIVR = 0x28;
constexpr uint32_t kICEMDR = 0x2C;
constexpr uint32_t kICPSC = 0x30;
constexpr uint32_t kICPID1 = 0x34;
constexpr uint32_t kICPID2 = 0x38;
constexpr uint32_t kICDMAC = 0x3C;
constexpr uint32_t kICPFUNC = 0x48;
constexpr uint32_t kICPDIR = 0x4C;
constexpr uint32_t kICPDIN = 0x50;
constexpr uint32_t kICPDOUT = 0x54;

// ICSTR and ICIMR bits.
constexpr uint32_t kAL = 1u << 0;
constexpr uint32_t kNACK = 1u << 1;
constexpr uint32_t kARDY = 1u << 2;
constexpr uint32_t kRRDY = 1u << 3;
constexpr uint32_t kXRDY = 1u << 4;
constexpr uint32_t kSCD = 1u << 5;
constexpr uint32_t kAasEnable = 1u << 6;  // ICIMR
constexpr uint32_t kAAS = 1u << 9;        // ICSTR
constexpr uint32_t kBB = 1u << 12;
constexpr uint32_t kStatusBits = kAL | kNACK | kARDY | kRRDY | kXRDY | kSCD | kAAS | kBB;
constexpr uint32_t kEnableBits = 0x7Fu;

// ICMDR bits.
constexpr uint32_t kIRS = 1u << 5;
constexpr uint32_t kXA = 1u << 8;
constexpr uint32_t kTRX = 1u << 9;
constexpr uint32_t kMST = 1u << 10;
constexpr uint32_t kSTP = 1u << 11;
constexpr uint32_t kSTT = 1u << 13;

constexpr uint32_t kPeripheralId1 = 0x0105u;  // class 1, revision 5 (model's own value)
constexpr uint32_t kPeripheralId2 = 0x0005u;

// A device on the bus.
class Peer {
public:
    virtual ~Peer() = default;
    virtual void reset() = 0;
    virtual bool write(uint8_t byte) = 0;  // true: acknowledged
    virtual uint8_t read() = 0;
    virtual void start() {}  // addressed after a start
    bool present = true;
};

// A 256-byte memory with an address pointer: a write sets the pointer with
// its first byte and stores the rest; reads continue from the pointer.
class Memory : public Peer {
public:
    void reset() override
    {
        present = true;
        pointer_ = 0;
        for (uint32_t i = 0; i < sizeof(bytes_); i++) {
            bytes_[i] = i2c::kMemoryPattern(i);
        }
    }
    void start() override { first_ = true; }
    bool write(uint8_t byte) override
    {
        if (first_) {
            pointer_ = byte;
            first_ = false;
        } else {
            bytes_[pointer_++] = byte;
        }
        return true;
    }
    uint8_t read() override { return bytes_[pointer_++]; }
    uint8_t byte(uint32_t offset) const { return bytes_[offset & 0xFFu]; }

private:
    uint8_t bytes_[256] = {};
    uint8_t pointer_ = 0;
    bool first_ = false;
};

// Temperature sensor: a pointer register selects register 0 (temperature,
// two bytes, most significant first, read-only) or 1 (configuration, one
// byte); reads repeat the selected register's bytes.
class Sensor : public Peer {
public:
    void reset() override
    {
        present = true;
        pointer_ = 0;
        config_ = 0;
        temperature_ = 0x1900u;
    }
    void start() override
    {
        first_ = true;
        index_ = 0;
    }
    bool write(uint8_t byte) override
    {
        if (first_) {
            first_ = false;
            pointer_ = byte;
            return byte <= 1u;  // no such register: not acknowledged
        }
        if (pointer_ == 1u) {
            config_ = byte;
            return true;
        }
        return false;  // the temperature is read-only
    }
    uint8_t read() override
    {
        if (pointer_ == 1u) {
            return config_;
        }
        const uint8_t b = (index_ & 1u) == 0 ? static_cast<uint8_t>(temperature_ >> 8) : static_cast<uint8_t>(temperature_);
        index_++;
        return b;
    }
    uint16_t temperature_ = 0x1900u;

private:
    uint8_t pointer_ = 0;
    uint8_t config_ = 0;
    uint32_t index_ = 0;
    bool first_ = false;
};

// The board's current/power monitor: a register pointer set by the first
// byte of a write; a write of three bytes also stores a 16-bit register, most
// significant byte first. The pointer survives the stop, so a later read
// transaction returns the pointed register, most significant byte first:
// configuration 0x00 and 0x01, calibration 0x02, shunt/temperature 0x03 and
// device id 0x3F (the id code in bits 15:4, revision 1 in bits 3:0) with 16
// bits, current 0x07 with 24 (the 20-bit two's-complement raw value in bits
// 23:4). Bytes past the register's width read 0x00. A pointer to any other
// register, and data written to the read-only 0x07 and 0x3F, are not
// acknowledged. Simplification: the current is a set value, not a
// conversion of a shunt voltage.
class PowerMonitor : public Peer {
public:
    void reset() override
    {
        present = true;
        pointer_ = 0;
        config0_ = 0;
        config1_ = 0;
        calibration_ = 0;
        shunt_temp_ = 0;
        current_raw_ = 0;
        id_code_ = i2c::kPowerMonitorIdCode;
    }
    void start() override
    {
        index_ = 0;
        written_ = 0;
    }
    bool write(uint8_t byte) override
    {
        if (written_ == 0) {
            written_++;
            pointer_ = byte;
            return reg16(pointer_) != nullptr || pointer_ == kCurrent || pointer_ == kDeviceId;
        }
        uint16_t *r = reg16(pointer_);
        if (r == nullptr || written_ > 2) {
            return false;  // read-only, or past the register
        }
        value_ = written_ == 1 ? static_cast<uint16_t>(byte << 8) : static_cast<uint16_t>(value_ | byte);
        if (written_ == 2) {
            *r = value_;
        }
        written_++;
        return true;
    }
    uint8_t read() override
    {
        const uint32_t i = index_++;
        if (pointer_ == kCurrent) {
            const uint32_t v = (static_cast<uint32_t>(current_raw_) & 0xFFFFFu) << 4;
            return i < 3 ? static_cast<uint8_t>(v >> (8 * (2 - i))) : 0u;
        }
        uint16_t v = 0;
        if (pointer_ == kDeviceId) {
            v = static_cast<uint16_t>((id_code_ << 4) | kRevision);
        } else if (const uint16_t *r = reg16(pointer_)) {
            v = *r;
        }
        return i < 2 ? static_cast<uint8_t>(v >> (8 * (1 - i))) : 0u;
    }
    int32_t current_raw_ = 0;
    uint16_t id_code_ = i2c::kPowerMonitorIdCode;
    uint16_t register_value(uint8_t reg)
    {
        const uint16_t *r = reg16(reg);
        return r != nullptr ? *r : 0u;
    }

private:
    static constexpr uint8_t kConfig0 = 0x00;
    static constexpr uint8_t kConfig1 = 0x01;
    static constexpr uint8_t kCalibration = 0x02;
    static constexpr uint8_t kShuntTemp = 0x03;
    static constexpr uint8_t kCurrent = 0x07;
    static constexpr uint8_t kDeviceId = 0x3F;
    static constexpr uint16_t kRevision = 0x1;

    uint16_t *reg16(uint8_t reg)
    {
        switch (reg) {
        case kConfig0:
            return &config0_;
        case kConfig1:
            return &config1_;
        case kCalibration:
            return &calibration_;
        case kShuntTemp:
            return &shunt_temp_;
        default:
            return nullptr;
        }
    }

    uint8_t pointer_ = 0;
    uint16_t config0_ = 0;
    uint16_t config1_ = 0;
    uint16_t calibration_ = 0;
    uint16_t shunt_temp_ = 0;
    uint16_t value_ = 0;
    uint32_t index_ = 0;
    uint32_t written_ = 0;
};

constexpr Time kExternalBit = microseconds(10);  // the other controller's 100 kHz

class I2c : public Device {
public:
    I2c() : Device("I2C"), step_event_(&I2c::on_step, this), ext_event_(&I2c::on_ext_step, this) {}

    void connect()
    {
        hz_ = &bus().signal("clk.i2c.hz");
        gate_ = &bus().signal("clk.i2c.gate");
    }

    void reset() override
    {
        bus().scheduler().cancel(step_event_);
        bus().scheduler().cancel(ext_event_);
        state_ = State{};
        ext_ = External{};
        memory_.reset();
        sensor_.reset();
        monitor_.reset();
        lose_arbitration_ = false;
        transcript_.clear();
        apply_environment();
        update_line();
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kICOAR: return state_.oar;
        case kICIMR: return state_.imr;
        case kICSTR: return status();
        case kICCLKL: return state_.clkl;
        case kICCLKH: return state_.clkh;
        case kICCNT: return state_.cnt;
        case kICDRR: {
            const uint32_t byte = state_.drr;
            clear_rrdy();
            update_line();
            return byte;
        }
        case kICSAR: return state_.sar;
        case kICDXR: return state_.dxr;
        case kICMDR: return state_.mdr;
        case kICIVR: return vector();
        case kICEMDR: return state_.emdr;
        case kICPSC: return state_.psc;
        case kICPID1: return kPeripheralId1;
        case kICPID2: return kPeripheralId2;
        case kICDMAC:
        case kICPFUNC:
        case kICPDIR:
        case kICPDIN:
        case kICPDOUT:
            return 0;  // DMA and pin functions are not modelled
        default:
            unknown_register(offset, size, false);
        }
    }

    // Reads have no effect but the receive register's; the bus moves only in
    // writes and in the scheduled bit steps.
    Time read_stable_until(uint32_t offset, uint32_t size) const override
    {
        if (size != 4) {
            return 0;
        }
        switch (offset) {
        case kICDRR: return 0;  // frees the receive register
        case kICOAR:
        case kICIMR:
        case kICSTR:
        case kICCLKL:
        case kICCLKH:
        case kICCNT:
        case kICSAR:
        case kICDXR:
        case kICMDR:
        case kICIVR:
        case kICEMDR:
        case kICPSC:
        case kICPID1:
        case kICPID2:
        case kICDMAC:
        case kICPFUNC:
        case kICPDIR:
        case kICPDIN:
        case kICPDOUT:
            return kNever;
        default:
            return 0;
        }
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kICOAR: state_.oar = value & 0x3FFu; break;
        case kICIMR: state_.imr = value & kEnableBits; break;
        case kICSTR:
            // Write 1 to clear; bus busy and transmit ready follow the bus.
            state_.str &= ~(value & (kAL | kNACK | kARDY | kSCD | kAAS));
            if ((value & kRRDY) != 0) {
                clear_rrdy();
            }
            break;
        case kICCLKL: state_.clkl = value & 0xFFFFu; break;
        case kICCLKH: state_.clkh = value & 0xFFFFu; break;
        case kICCNT: state_.cnt = value & 0xFFFFu; break;
        case kICDRR: break;  // read-only
        case kICSAR: state_.sar = value & 0x3FFu; break;
        case kICDXR:
            state_.dxr = value & 0xFFu;
            state_.dxr_full = true;
            if (state_.phase == Phase::kWaitTx) {
                send_byte();
            } else if (ext_.phase == ExtPhase::kWaitTx) {
                ext_read_byte();
            }
            break;
        case kICMDR: write_mode(value); break;
        case kICIVR: break;  // read-only
        case kICEMDR: state_.emdr = value; break;
        case kICPSC: state_.psc = value & 0xFFu; break;
        case kICPID1:
        case kICPID2:
            break;  // read-only
        case kICDMAC:
        case kICPFUNC:
        case kICPDIR:
        case kICPDIN:
        case kICPDOUT:
            break;  // DMA and pin functions are not modelled
        default:
            unknown_register(offset, size, true);
        }
        update_line();
    }

    void set_present(uint32_t address, bool present)
    {
        Peer *p = peer(address);
        if (p == nullptr) {
            fail(Outcome::kModelError, "I2C: no device at address 0x%02X on the bus", address);
        }
        p->present = present;
    }
    void set_temperature_raw(uint16_t raw) { sensor_.temperature_ = raw; }
    void set_current_raw(int32_t raw) { monitor_.current_raw_ = raw; }
    void set_power_monitor_id(uint16_t code) { monitor_.id_code_ = code; }
    uint16_t power_monitor_register(uint8_t reg) { return monitor_.register_value(reg); }
    uint8_t memory_byte(uint32_t offset) const { return memory_.byte(offset); }
    void lose_arbitration() { lose_arbitration_ = true; }
    std::vector<std::string> &transcript() { return transcript_; }
    const std::vector<uint8_t> &external_read() const { return ext_.read; }

    // Another controller addresses `address` after `delay`: writes `write`
    // (when not empty), then reads `read` bytes (after a repeated start when
    // it wrote), then stops.
    void external_transfer(uint32_t address, const std::vector<uint8_t> &write, uint32_t read, Time delay)
    {
        if (ext_.phase != ExtPhase::kIdle) {
            fail(Outcome::kModelError, "I2C: the other controller is still on the bus");
        }
        ext_ = External{};
        ext_.address = address & 0x7Fu;
        if (!write.empty()) {
            ext_.ops.push_back({ExtOp::kStart, 0});
            for (uint8_t b : write) {
                ext_.ops.push_back({ExtOp::kWrite, b});
            }
        }
        if (read != 0) {
            ext_.ops.push_back({ExtOp::kStart, 1});
            for (uint32_t i = 0; i < read; i++) {
                ext_.ops.push_back({ExtOp::kRead, 0});
            }
        }
        ext_.ops.push_back({ExtOp::kStop, 0});
        ext_.phase = ExtPhase::kBetween;
        bus().scheduler().schedule(ext_event_, bus().now() + delay);
    }

private:
    // The other controller on the bus.
    enum class ExtPhase : uint8_t {
        kIdle,     // nothing to do
        kBetween,  // the next operation is due
        kAddress,  // start and address going out
        kWrite,    // a byte going to the module
        kWaitRx,   // the byte waits for the module's ICDRR to be free
        kWaitTx,   // waits for the module's ICDXR
        kRead,     // a byte coming from the module
        kStop,     // stop going out
    };
    struct ExtOp {
        enum Kind : uint8_t { kStart, kWrite, kRead, kStop } kind;
        uint8_t value;  // kStart: 1 read, 0 write; kWrite: the byte
    };
    struct External {
        ExtPhase phase = ExtPhase::kIdle;
        uint32_t address = 0;
        std::vector<ExtOp> ops;
        size_t next = 0;
        bool started = false;
        uint8_t pending = 0;  // the byte waiting for ICDRR
        std::vector<uint8_t> read;
    };
    // The run's settings (i2c.absent, i2c.temperature) change the bus after
    // every reset.
    void apply_environment();

    // What the bus is doing.
    enum class Phase : uint8_t {
        kFree,     // no transfer, bus free
        kAddress,  // start and address going out
        kByte,     // a byte going out or coming in
        kWaitTx,   // clock stretched: waits for ICDXR
        kWaitRx,   // clock stretched: waits for ICDRR to be read
        kHeld,     // count done or not acknowledged: waits for a start or a stop
        kStop,     // stop going out
    };
    struct State {
        uint32_t oar = 0, imr = 0, str = 0, clkl = 0, clkh = 0, cnt = 0, drr = 0, sar = 0, dxr = 0, mdr = 0,
                 emdr = 0, psc = 0;
        bool dxr_full = false;
        bool busy = false;  // bus busy: from a start to the stop
        Phase phase = Phase::kFree;
        bool receiving = false;
        bool start_after_stop = false;
        Peer *target = nullptr;
    };

    Peer *peer(uint32_t address)
    {
        if (address == i2c::kMemoryAddress) {
            return &memory_;
        }
        if (address == i2c::kSensorAddress) {
            return &sensor_;
        }
        if (address == i2c::kPowerMonitorAddress) {
            return &monitor_;
        }
        return nullptr;
    }

    uint32_t status() const
    {
        uint32_t s = state_.str;
        s = state_.busy ? (s | kBB) : (s & ~kBB);
        s = (state_.phase == Phase::kWaitTx || ext_.phase == ExtPhase::kWaitTx) ? (s | kXRDY) : (s & ~kXRDY);
        return s & kStatusBits;
    }

    uint32_t pending() const
    {
        const uint32_t s = status();
        uint32_t p = s & state_.imr & 0x3Fu;
        if ((s & kAAS) != 0 && (state_.imr & kAasEnable) != 0) {
            p |= kAasEnable;
        }
        return p;
    }

    uint32_t vector() const
    {
        const uint32_t p = pending();
        return p == 0 ? 0 : static_cast<uint32_t>(__builtin_ctz(p)) + 1u;
    }

    void update_line() { bus().set_irq(i2c::kLine, pending() != 0); }

    Time bit_time() const
    {
        const uint64_t hz = gate_->value() != 0 ? 0 : hz_->value();
        if (hz == 0) {
            fail(Outcome::kModelError, "I2C: transfer with no functional clock (gated or not set up)");
        }
        const uint64_t periods = uint64_t{state_.psc + 1u} * (state_.clkl + 6u + state_.clkh + 6u);
        return time_of_clock_tick(periods, hz);
    }

    void after(uint32_t bits) { bus().scheduler().schedule(step_event_, bus().now() + bit_time() * bits); }

    void log(const char *fmt, uint32_t a = 0, char c = 0, char d = 0)
    {
        char text[16];
        std::snprintf(text, sizeof(text), fmt, a, c, d);
        transcript_.push_back(text);
    }

    void write_mode(uint32_t value)
    {
        state_.mdr = value;
        if ((value & kIRS) == 0) {
            // Held in reset: the transfer is dropped and the bus let go.
            bus().scheduler().cancel(step_event_);
            state_.str = 0;
            state_.busy = false;
            state_.dxr_full = false;
            state_.phase = Phase::kFree;
            state_.target = nullptr;
            state_.start_after_stop = false;
            return;
        }
        if ((value & (kSTT | kMST)) == (kSTT | kMST)) {
            begin_start();
        } else if ((value & kSTP) != 0 && state_.phase == Phase::kHeld) {
            begin_stop();
        }
        // Otherwise a stop bit set ahead of the transfer stays set: the stop
        // follows when the count runs out (the bit clears at the stop).
    }

    void begin_start()
    {
        switch (state_.phase) {
        case Phase::kFree:
        case Phase::kHeld:
            break;
        case Phase::kStop:
            state_.start_after_stop = true;
            return;
        default:
            return;  // a transfer is under way: the request waits for none (ignored)
        }
        if (lose_arbitration_) {
            lose_arbitration_ = false;
            log("AL");
            state_.str |= kAL;
            state_.mdr &= ~(kSTT | kMST | kSTP);
            state_.phase = Phase::kFree;
            state_.busy = false;
            state_.target = nullptr;
            return;
        }
        log(state_.phase == Phase::kHeld ? "Sr" : "S");
        state_.busy = true;
        state_.phase = Phase::kAddress;
        after(10);
    }

    void begin_stop()
    {
        state_.phase = Phase::kStop;
        after(1);
    }

    // The byte in ICDXR goes out.
    void send_byte()
    {
        state_.phase = Phase::kByte;
        after(9);
    }

    void clear_rrdy()
    {
        if ((state_.str & kRRDY) == 0) {
            return;
        }
        state_.str &= ~kRRDY;
        if (state_.phase == Phase::kWaitRx) {
            state_.phase = Phase::kByte;
            after(9);
        } else if (ext_.phase == ExtPhase::kWaitRx) {
            ext_deliver();
        }
    }

    // After a byte or the address: the next byte, or the end of the count.
    void next()
    {
        if (state_.cnt == 0) {
            if ((state_.mdr & kSTP) != 0) {
                begin_stop();
            } else {
                state_.str |= kARDY;
                state_.phase = Phase::kHeld;
            }
        } else if (state_.receiving) {
            state_.phase = Phase::kByte;
            after(9);
        } else if (state_.dxr_full) {
            send_byte();
        } else {
            state_.phase = Phase::kWaitTx;
        }
    }

    void not_acknowledged()
    {
        state_.str |= kNACK;
        state_.phase = Phase::kHeld;
        if ((state_.mdr & kSTP) != 0) {
            begin_stop();
        }
    }

    static void on_step(void *self, Time) { static_cast<I2c *>(self)->step(); }

    void step()
    {
        switch (state_.phase) {
        case Phase::kAddress: {
            state_.mdr &= ~kSTT;
            const uint32_t address = state_.sar & ((state_.mdr & kXA) != 0 ? 0x3FFu : 0x7Fu);
            state_.receiving = (state_.mdr & kTRX) == 0;
            Peer *p = peer(address);
            const bool ack = p != nullptr && p->present;
            log("A%02X%c%c", address, state_.receiving ? 'R' : 'W', ack ? '+' : '-');
            state_.target = ack ? p : nullptr;
            if (!ack) {
                not_acknowledged();
                break;
            }
            p->start();
            next();
            break;
        }
        case Phase::kByte:
            state_.cnt--;
            if (state_.receiving) {
                state_.drr = state_.target->read();
                log("R%02X", state_.drr);
                state_.str |= kRRDY;
                if (state_.cnt != 0) {
                    state_.phase = Phase::kWaitRx;
                    break;
                }
                next();
            } else {
                state_.dxr_full = false;
                const bool ack = state_.target->write(static_cast<uint8_t>(state_.dxr));
                log("W%02X%c", state_.dxr, ack ? '+' : '-');
                if (!ack) {
                    not_acknowledged();
                    break;
                }
                next();
            }
            break;
        case Phase::kStop:
            log("P");
            state_.str |= kSCD;
            state_.mdr &= ~(kSTP | kMST);
            state_.busy = false;
            state_.phase = Phase::kFree;
            state_.target = nullptr;
            if (state_.start_after_stop) {
                state_.start_after_stop = false;
                state_.mdr |= kMST;
                begin_start();
            }
            break;
        default:
            break;
        }
        update_line();
    }

    // --- the other controller

    bool target_mode() const { return (state_.mdr & (kIRS | kMST)) == kIRS; }
    void ext_after(uint32_t bits) { bus().scheduler().schedule(ext_event_, bus().now() + kExternalBit * bits); }
    static void on_ext_step(void *self, Time) { static_cast<I2c *>(self)->ext_step(); }

    // The module's ICDXR goes to the other controller.
    void ext_read_byte()
    {
        ext_.phase = ExtPhase::kRead;
        ext_after(9);
    }

    // The byte written reaches ICDRR.
    void ext_deliver()
    {
        state_.drr = ext_.pending;
        state_.str |= kRRDY;
        ext_.phase = ExtPhase::kBetween;
        ext_next();
    }

    // Starts the next operation of the script.
    void ext_next()
    {
        if (ext_.next >= ext_.ops.size()) {
            ext_.phase = ExtPhase::kIdle;
            return;
        }
        const ExtOp op = ext_.ops[ext_.next++];
        switch (op.kind) {
        case ExtOp::kStart:
            log(ext_.started ? "Sr" : "S");
            ext_.started = true;
            ext_.pending = op.value;  // the direction, until the address is out
            state_.busy = true;
            ext_.phase = ExtPhase::kAddress;
            ext_after(10);
            break;
        case ExtOp::kWrite:
            ext_.pending = op.value;
            ext_.phase = ExtPhase::kWrite;
            ext_after(9);
            break;
        case ExtOp::kRead:
            if (state_.dxr_full) {
                ext_read_byte();
            } else {
                ext_.phase = ExtPhase::kWaitTx;  // transmit ready: the module stretches the clock
            }
            break;
        case ExtOp::kStop:
            ext_.phase = ExtPhase::kStop;
            ext_after(1);
            break;
        }
    }

    void ext_step()
    {
        switch (ext_.phase) {
        case ExtPhase::kBetween:
            ext_next();
            break;
        case ExtPhase::kAddress: {
            const bool reading = ext_.pending != 0;
            const bool ack = target_mode() && ext_.address == (state_.oar & 0x7Fu);
            log("A%02X%c%c", ext_.address, reading ? 'R' : 'W', ack ? '+' : '-');
            if (!ack) {
                // Not acknowledged: the other controller gives up with a stop.
                ext_.next = ext_.ops.size() - 1;
                ext_next();
                break;
            }
            state_.str |= kAAS;
            ext_next();
            break;
        }
        case ExtPhase::kWrite:
            log("W%02X+", ext_.pending);
            if ((state_.str & kRRDY) != 0) {
                ext_.phase = ExtPhase::kWaitRx;  // ICDRR still full: the module stretches the clock
                break;
            }
            ext_deliver();
            break;
        case ExtPhase::kRead: {
            const uint8_t byte = static_cast<uint8_t>(state_.dxr);
            state_.dxr_full = false;
            ext_.read.push_back(byte);
            log("R%02X", byte);
            ext_next();
            break;
        }
        case ExtPhase::kStop:
            log("P");
            state_.str |= kSCD;
            state_.str &= ~kAAS;
            state_.busy = false;
            ext_.phase = ExtPhase::kIdle;
            break;
        default:
            break;
        }
        update_line();
    }

    State state_;
    External ext_;
    Memory memory_;
    Sensor sensor_;
    PowerMonitor monitor_;
    bool lose_arbitration_ = false;
    std::vector<std::string> transcript_;
    Signal *hz_ = nullptr;
    Signal *gate_ = nullptr;
    Event step_event_;
    Event ext_event_;
};

const Setting kAbsentSetting("i2c.absent", Setting::kInteger,
                              "address of a bus device taken off the bus (0x50 the memory, 0x4B the "
                              "temperature sensor, 0x40 the power monitor)",
                              0, 0x7F);
const Setting kTemperatureSetting("i2c.temperature", Setting::kInteger,
                                  "the temperature sensor's raw register (12-bit two's complement in steps "
                                  "of 0.0625 degrees, left-justified; 0x1900 is 25.0)",
                                  0, 0xFFFF);

const Setting kCurrentSetting("i2c.current", Setting::kInteger,
                              "the power monitor's raw current (20-bit two's complement, in steps of the "
                              "configured current LSB)",
                              -524288, 524287);
const Setting kMonitorIdSetting("i2c.monitor_id", Setting::kInteger,
                                "the power monitor's 12-bit device-id code (another chip when it is not the "
                                "board's)",
                                0, 0xFFF);

void I2c::apply_environment()
{
    if (kAbsentSetting.is_set()) {
        const auto address = static_cast<uint32_t>(kAbsentSetting.integer());
        if (address != i2c::kMemoryAddress && address != i2c::kSensorAddress &&
            address != i2c::kPowerMonitorAddress) {
            fail(Outcome::kUsage, "i2c.absent: no device at 0x%02X on the bus (0x50, 0x4B, 0x40)", address);
        }
        set_present(address, false);
    }
    if (kTemperatureSetting.is_set()) {
        set_temperature_raw(static_cast<uint16_t>(kTemperatureSetting.integer()));
    }
    if (kCurrentSetting.is_set()) {
        set_current_raw(static_cast<int32_t>(kCurrentSetting.integer()));
    }
    if (kMonitorIdSetting.is_set()) {
        set_power_monitor_id(static_cast<uint16_t>(kMonitorIdSetting.integer()));
    }
}

I2c *g_i2c = nullptr;

void install(Machine &machine)
{
    static I2c i2c;
    g_i2c = &i2c;
    machine.bus().map_device(i2c::kBase, i2c::kSize, i2c);
    i2c.connect();
}

I2c &model()
{
    if (g_i2c == nullptr) {
        fail(Outcome::kModelError, "I2C: the model is not installed");
    }
    return *g_i2c;
}

}  // namespace

namespace i2c {

void set_present(uint32_t address, bool present) { model().set_present(address, present); }
void set_temperature_raw(uint16_t raw) { model().set_temperature_raw(raw); }
void set_current_raw(int32_t raw) { model().set_current_raw(raw); }
void set_power_monitor_id(uint16_t code) { model().set_power_monitor_id(code); }
uint16_t power_monitor_register(uint8_t reg) { return model().power_monitor_register(reg); }
uint8_t memory_byte(uint32_t offset) { return model().memory_byte(offset); }
void lose_arbitration_at_next_start() { model().lose_arbitration(); }
const std::vector<std::string> &transcript() { return model().transcript(); }
void external_transfer(uint32_t address, const std::vector<uint8_t> &write, uint32_t read, Time delay)
{
    model().external_transfer(address, write, read, delay);
}
const std::vector<uint8_t> &external_read() { return model().external_read(); }
void clear_transcript() { model().transcript().clear(); }

}  // namespace i2c

SIM_MODEL_INSTALLER(i2c, install);

}  // namespace sim
