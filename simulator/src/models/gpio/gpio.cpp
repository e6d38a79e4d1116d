// General-purpose I/O module at 0x5AF7FC00: 64 pins in eight ports of eight,
// pin interrupts for pins 0 to 31 on two lines.
//
// A pin's level is its output latch while its direction bit is 1 (output),
// else the level the peer drives. While the module control register holds 1,
// writes to the port set and clear registers drive output latches, and a
// level change of an interrupt pin whose interrupt is enabled sets its flag
// when the edge qualifies: both edges when its both-edges bit is set, else
// rising with its polarity bit set and falling with it clear. A flagged pin
// goes to the high-priority line when its level-high bit is set, else to the
// low-priority line when its level-low bit is set. A line's offset register
// reads pin + 1 of its lowest flagged pin (0 when none); reading it clears
// nothing.
//
// Simplifications: the module control register is plain storage whose value
// 1 enables the module; a disabled pin interrupt latches no flag; the
// high-priority line drives no device line (the device gives it no interrupt
// number), so only its offset register shows it; the low-priority line is a
// level on device line 7 (exception 23) while it has a flagged pin. There is
// no input data register (nothing in the kit reads pin levels).
#include <cinttypes>

#include "sim/machine.h"
#include "sim/models.h"
#include "sim/models/gpio.h"
#include "sim/report.h"

extern "C" const KitSimGpioButton gKitSimGpioButton __attribute__((weak));

namespace sim {

namespace {

// Register offsets.
constexpr uint32_t kModuleControl = 0x00;
constexpr uint32_t kIntrBothEdges = 0x08;
constexpr uint32_t kIntrPolarity = 0x0C;
constexpr uint32_t kIntrEnableSet = 0x10;
constexpr uint32_t kIntrEnableClear = 0x14;
constexpr uint32_t kIntrLevelHigh = 0x18;
constexpr uint32_t kIntrLevelLow = 0x1C;
constexpr uint32_t kIntrFlag = 0x20;
constexpr uint32_t kIntrOffsetHigh = 0x24;
constexpr uint32_t kIntrOffsetLow = 0x28;
constexpr uint32_t kPortDir0 = 0x34;    // port p: + kPortStride * p
constexpr uint32_t kPortSet0 = 0x40;
constexpr uint32_t kPortClear0 = 0x44;
constexpr uint32_t kPortStride = 0x20;
constexpr uint32_t kPorts = 8;

constexpr uint32_t kModuleEnable = 1u;
constexpr uint32_t kPortMask = 0xFFu;

class Gpio : public Device {
public:
    Gpio() : Device("GPIO"), button_event_(&Gpio::on_button, this) {}

    void reset() override
    {
        bus().scheduler().cancel(button_event_);
        state_ = State{};
        for (auto &h : history_) {
            h.clear();
        }
        update_lines();
        if (&gKitSimGpioButton != nullptr) {
            const KitSimGpioButton &b = gKitSimGpioButton;
            press_button(b.pin, bus().now() + milliseconds(b.firstMs), milliseconds(b.periodMs),
                         milliseconds(b.holdMs), b.count);
        }
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kModuleControl:
            return state_.module_control;
        case kIntrBothEdges:
            return state_.both_edges;
        case kIntrPolarity:
            return state_.polarity;
        case kIntrEnableSet:
        case kIntrEnableClear:
            return state_.enable;
        case kIntrLevelHigh:
            return state_.level_high;
        case kIntrLevelLow:
            return state_.level_low;
        case kIntrFlag:
            return state_.flag;
        case kIntrOffsetHigh:
            return offset_code(high_pending());
        case kIntrOffsetLow:
            return offset_code(low_pending());
        default:
            break;
        }
        const uint32_t port = port_of(offset);
        switch (port < kPorts ? offset - kPortStride * port : offset) {
        case kPortDir0:
            return state_.dir[port];
        case kPortSet0:
        case kPortClear0:
            return state_.out[port];
        default:
            unknown_register(offset, size, false);
        }
    }

    // No register read has an effect; pin levels and flags change only in
    // writes and in the peer's scheduled events.
    Time read_stable_until(uint32_t offset, uint32_t size) const override
    {
        if (size != 4) {
            return 0;
        }
        switch (offset) {
        case kModuleControl:
        case kIntrBothEdges:
        case kIntrPolarity:
        case kIntrEnableSet:
        case kIntrEnableClear:
        case kIntrLevelHigh:
        case kIntrLevelLow:
        case kIntrFlag:
        case kIntrOffsetHigh:
        case kIntrOffsetLow:
            return kNever;
        default:
            break;
        }
        const uint32_t port = port_of(offset);
        switch (port < kPorts ? offset - kPortStride * port : offset) {
        case kPortDir0:
        case kPortSet0:
        case kPortClear0:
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
        case kModuleControl:
            state_.module_control = value;
            break;
        case kIntrBothEdges:
            state_.both_edges = value;
            break;
        case kIntrPolarity:
            state_.polarity = value;
            break;
        case kIntrEnableSet:
            state_.enable |= value;
            break;
        case kIntrEnableClear:
            state_.enable &= ~value;
            break;
        case kIntrLevelHigh:
            state_.level_high = value;
            break;
        case kIntrLevelLow:
            state_.level_low = value;
            break;
        case kIntrFlag:
            state_.flag &= ~value;  // write 1 to clear
            break;
        case kIntrOffsetHigh:
        case kIntrOffsetLow:
            break;  // read-only
        default:
            write_port(offset, size, value);
            break;
        }
        update_lines();
    }

    void drive(uint32_t pin, bool level)
    {
        check_pin(pin);
        const bool before = pin_level(pin);
        set_bit(state_.in, pin, level);
        changed(pin, before);
        update_lines();
    }

    bool level(uint32_t pin) const
    {
        check_pin(pin);
        return pin_level(pin);
    }

    const std::vector<gpio::Change> &history(uint32_t pin) const
    {
        check_pin(pin);
        return history_[pin];
    }

    void press_button(uint32_t pin, Time first, Time period, Time hold, uint32_t count)
    {
        check_pin(pin);
        if (count != 0 && (hold == 0 || hold >= period)) {
            fail(Outcome::kModelError, "%s: a button press must be held for less than its period", name());
        }
        button_ = Button{pin, period, hold, count, Phase::kStart};
        bus().scheduler().schedule(button_event_, first);
    }

private:
    struct State {
        uint32_t module_control = 0;
        uint32_t both_edges = 0;
        uint32_t polarity = 0;
        uint32_t enable = 0;
        uint32_t level_high = 0;
        uint32_t level_low = 0;
        uint32_t flag = 0;
        uint32_t dir[kPorts] = {};
        uint32_t out[kPorts] = {};  // output latches
        uint32_t in[kPorts] = {};   // levels driven from outside
    };
    // The button at a pin and its next step.
    enum class Phase : uint8_t { kStart, kUp, kDown };
    struct Button {
        uint32_t pin = 0;
        Time period = 0;
        Time hold = 0;
        uint32_t presses_left = 0;
        Phase phase = Phase::kStart;
    };

    static uint32_t port_of(uint32_t offset)
    {
        return offset >= kPortDir0 ? (offset - kPortDir0) / kPortStride : kPorts;
    }
    static bool bit(const uint32_t *ports, uint32_t pin) { return ((ports[pin >> 3] >> (pin & 7u)) & 1u) != 0; }
    static void set_bit(uint32_t *ports, uint32_t pin, bool on)
    {
        const uint32_t mask = 1u << (pin & 7u);
        ports[pin >> 3] = on ? (ports[pin >> 3] | mask) : (ports[pin >> 3] & ~mask);
    }
    bool pin_level(uint32_t pin) const { return bit(bit(state_.dir, pin) ? state_.out : state_.in, pin); }
    void check_pin(uint32_t pin) const
    {
        if (pin >= gpio::kPins) {
            fail(Outcome::kModelError, "%s: there is no pin %" PRIu32, name(), pin);
        }
    }

    void write_port(uint32_t offset, uint32_t size, uint32_t value)
    {
        const uint32_t port = port_of(offset);
        if (port >= kPorts) {
            unknown_register(offset, size, true);
        }
        bool before[8];
        for (uint32_t b = 0; b < 8; b++) {
            before[b] = pin_level(port * 8 + b);
        }
        const bool enabled = state_.module_control == kModuleEnable;
        switch (offset - kPortStride * port) {
        case kPortDir0:
            state_.dir[port] = value & kPortMask;
            break;
        case kPortSet0:
            if (enabled) {
                state_.out[port] |= value & kPortMask;
            }
            break;
        case kPortClear0:
            if (enabled) {
                state_.out[port] &= ~(value & kPortMask);
            }
            break;
        default:
            unknown_register(offset, size, true);
        }
        for (uint32_t b = 0; b < 8; b++) {
            changed(port * 8 + b, before[b]);
        }
    }

    // Records a level change of the pin and flags its interrupt when the edge qualifies.
    void changed(uint32_t pin, bool before)
    {
        const bool now = pin_level(pin);
        if (now == before) {
            return;
        }
        history_[pin].push_back({bus().now(), now});
        if (pin >= gpio::kIntrPins || state_.module_control != kModuleEnable) {
            return;
        }
        const uint32_t mask = 1u << pin;
        const bool rising = now;
        const bool qualifies = (state_.both_edges & mask) != 0 || (((state_.polarity & mask) != 0) == rising);
        if (qualifies && (state_.enable & mask) != 0) {
            state_.flag |= mask;
        }
    }

    uint32_t pending() const { return state_.flag & state_.enable; }
    uint32_t high_pending() const { return pending() & state_.level_high; }
    uint32_t low_pending() const { return pending() & state_.level_low & ~state_.level_high; }
    static uint32_t offset_code(uint32_t pins)
    {
        return pins == 0 ? 0 : static_cast<uint32_t>(__builtin_ctz(pins)) + 1;
    }

    void update_lines() { bus().set_irq(gpio::kLowLine, low_pending() != 0); }

    static void on_button(void *self, Time due) { static_cast<Gpio *>(self)->button_step(due); }

    // Released first, then pressed (low) for `hold` once every period.
    void button_step(Time now)
    {
        switch (button_.phase) {
        case Phase::kStart:
        case Phase::kDown:
            drive(button_.pin, true);
            if (button_.presses_left != 0) {
                const Time wait = button_.phase == Phase::kStart ? button_.period : button_.period - button_.hold;
                bus().scheduler().schedule(button_event_, now + wait);
            }
            button_.phase = Phase::kUp;
            break;
        case Phase::kUp:
            drive(button_.pin, false);
            button_.presses_left--;
            button_.phase = Phase::kDown;
            bus().scheduler().schedule(button_event_, now + button_.hold);
            break;
        }
    }

    State state_;
    std::vector<gpio::Change> history_[gpio::kPins];
    Button button_;
    Event button_event_;
};

Gpio *g_gpio = nullptr;

void install(Machine &machine)
{
    static Gpio gpio;
    g_gpio = &gpio;
    machine.bus().map_device(gpio::kBase, gpio::kSize, gpio);
}

Gpio &model()
{
    if (g_gpio == nullptr) {
        fail(Outcome::kModelError, "GPIO: the model is not installed");
    }
    return *g_gpio;
}

}  // namespace

namespace gpio {

void drive(uint32_t pin, bool level) { model().drive(pin, level); }
bool level(uint32_t pin) { return model().level(pin); }
const std::vector<Change> &history(uint32_t pin) { return model().history(pin); }
void press_button(uint32_t pin, Time first, Time period, Time hold, uint32_t count)
{
    model().press_button(pin, first, period, hold, count);
}

}  // namespace gpio

SIM_MODEL_INSTALLER(gpio, install);

}  // namespace sim
