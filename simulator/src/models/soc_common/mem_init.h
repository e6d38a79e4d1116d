// A hardware memory-initialisation engine: a start request keeps it busy for
// a fixed time, after which it reports done and tells its owner. Used by the
// models of the blocks that start memory initialisations.
//
// Simplification: the duration does not depend on the memory's size or clock.
#pragma once

#include <cstdint>

#include "sim/bus.h"

namespace sim::soc {

class MemInit {
public:
    using DoneFn = void (*)(void *context);

    MemInit(Time duration, DoneFn on_done, void *context)
        : event_(&MemInit::finish, this), duration_(duration), on_done_(on_done), context_(context)
    {
    }

    void reset(Scheduler &scheduler)
    {
        scheduler.cancel(event_);
        busy_ = false;
        done_ = false;
    }
    // A start while the engine is busy is ignored.
    void start(Scheduler &scheduler)
    {
        if (!busy_) {
            busy_ = true;
            scheduler.schedule(event_, scheduler.now() + duration_);
        }
    }
    bool busy() const { return busy_; }
    bool done() const { return done_; }
    void clear_done() { done_ = false; }

private:
    static void finish(void *self, Time)
    {
        MemInit &m = *static_cast<MemInit *>(self);
        m.busy_ = false;
        m.done_ = true;
        m.on_done_(m.context_);
    }

    Event event_;
    Time duration_;
    DoneFn on_done_;
    void *context_;
    bool busy_ = false;
    bool done_ = false;
};

// Pulses a named signal: 1, then 0 (watchers see both edges).
inline void pulse(Signal &signal)
{
    signal.set(1);
    signal.set(0);
}

}  // namespace sim::soc

namespace sim::soc {

// A start/done/status register triple around one engine (bit 0 each):
// writing 1 to start begins an initialisation, status reads 1 while it runs,
// done reads 1 when it has finished and is cleared by writing 1. Start reads
// 1 while the engine is busy; status is read only.
class MemInitTriple {
public:
    MemInitTriple(Time duration, MemInit::DoneFn on_done, void *context) : engine_(duration, on_done, context) {}

    void reset(Scheduler &scheduler) { engine_.reset(scheduler); }

    uint32_t read_start() const { return engine_.busy() ? kBit : 0u; }
    uint32_t read_done() const { return engine_.done() ? kBit : 0u; }
    uint32_t read_status() const { return engine_.busy() ? kBit : 0u; }

    void write_start(Scheduler &scheduler, uint32_t value)
    {
        if (value & kBit) {
            engine_.start(scheduler);
        }
    }
    void write_done(uint32_t value)
    {
        if (value & kBit) {
            engine_.clear_done();
        }
    }

private:
    static constexpr uint32_t kBit = 1u << 0;
    MemInit engine_;
};

}  // namespace sim::soc
