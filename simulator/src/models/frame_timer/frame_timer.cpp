// Frame timer: the free-running 32-bit count at 0x5B000020, counting the
// 40 MHz crystal in virtual time and wrapping at 2^32.
//
// While the signal "rst.frame_timer" is 1 the count is held at 0; when it
// drops the count restarts from 0. Power-on reset also starts it from 0.
//
// Simplifications: only the count register is modelled (the block's frame
// generation and its other registers are not); the count is read-only.
#include "sim/machine.h"
#include "sim/models.h"
#include "sim/models/frame_timer.h"
#include "sim/report.h"

namespace sim {

namespace {

constexpr uint32_t kCount = 0x0;  // offset of the count register in this model's range

class FrameTimer : public Device {
public:
    FrameTimer() : Device("frame timer") {}

    void attach()
    {
        bus().signal(frame_timer::kResetSignal).watch(&FrameTimer::on_reset_signal, this);
    }

    void reset() override
    {
        state_.held = bus().signal(frame_timer::kResetSignal).value() != 0;
        state_.start = bus().now();
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kCount:
            return state_.held ? 0u : static_cast<uint32_t>(clock_ticks_at(bus().now() - state_.start, frame_timer::kClockHz));
        default:
            unknown_register(offset, size, false);
        }
    }

    void write(uint32_t offset, uint32_t size, uint32_t) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kCount:
            fail(Outcome::kModelError, "frame timer: the count register is read-only");
        default:
            unknown_register(offset, size, true);
        }
    }

private:
    static void on_reset_signal(void *self, uint64_t value)
    {
        auto *t = static_cast<FrameTimer *>(self);
        t->state_.held = value != 0;
        t->state_.start = t->bus().now();  // counting restarts from 0 on release
    }

    struct State {
        bool held = false;
        Time start = 0;  // time at which the count was 0
    };
    State state_;
};

void install(Machine &machine)
{
    static FrameTimer timer;
    machine.bus().map_device(frame_timer::kCountAddr, 4, timer);
    timer.attach();
}

}  // namespace

SIM_MODEL_INSTALLER(frame_timer, install);

}  // namespace sim
