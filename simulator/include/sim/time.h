// Virtual time of the simulated device.
//
// Time is a 64-bit count of picoseconds since power-on. It advances only when
// the simulated core executes (basic blocks and bus accesses cost cycles) or
// waits for an interrupt (it then jumps to the next scheduled event), so a
// program with the same inputs gives the same output at the same times.
#pragma once

#include <cstdint>

namespace sim {

using Time = uint64_t;  // picoseconds

constexpr Time kPicosecondsPerSecond = 1'000'000'000'000ULL;
constexpr Time kNever = ~Time{0};

constexpr Time microseconds(uint64_t us) { return us * 1'000'000ULL; }
constexpr Time milliseconds(uint64_t ms) { return ms * 1'000'000'000ULL; }

// Number of whole periods of a clock of `hz` that have elapsed at time t.
inline uint64_t clock_ticks_at(Time t, uint64_t hz)
{
    return static_cast<uint64_t>((static_cast<unsigned __int128>(t) * hz) / kPicosecondsPerSecond);
}

// The first time at which `ticks` whole periods of a clock of `hz` have elapsed.
inline Time time_of_clock_tick(uint64_t ticks, uint64_t hz)
{
    unsigned __int128 num = static_cast<unsigned __int128>(ticks) * kPicosecondsPerSecond;
    return static_cast<Time>((num + hz - 1) / hz);
}

class Scheduler;

// A timed event owned by a model. It is armed at most once at a time.
class Event {
public:
    using Handler = void (*)(void *context, Time due);
    Event(Handler handler, void *context) : handler_(handler), context_(context) {}
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;
    bool armed() const { return armed_; }
    Time due() const { return due_; }
    // An observer only watches the run (a console reader, a time-out of the
    // runner): it can never make anything happen on the device, so a core
    // waiting with nothing but observers armed is stuck for good. An
    // observer given `acts` (a reader of the host's input) counts as a device
    // event while acts(context) holds: while what it watches for can still
    // reach the device and the device waits for it.
    using Acts = bool (*)(const void *context);
    void set_observer(bool observer, Acts acts = nullptr)
    {
        observer_ = observer;
        acts_ = acts;
    }

private:
    friend class Scheduler;
    Handler handler_;
    void *context_;
    Time due_ = 0;
    uint64_t seq_ = 0;
    bool armed_ = false;
    bool observer_ = false;
    Acts acts_ = nullptr;
    Event *next_ = nullptr;
};

// Keeps the armed events in order of due time (ties in order of arming) and
// runs those whose time has come.
class Scheduler {
public:
    Time now() const { return now_; }
    // Moves time forward (never backward).
    void advance_to(Time t)
    {
        if (t > now_) {
            now_ = t;
        }
    }
    void schedule(Event &event, Time due);
    void cancel(Event &event);
    Time next_due() const { return head_ != nullptr ? head_->due_ : kNever; }
    // Counts every change of the armed events (a schedule, a cancel, a run):
    // next_due() can only have changed when this has.
    uint64_t changes() const { return changes_; }
    // Whether an armed event can still change the device (not an observer).
    bool can_change_device() const
    {
        for (const Event *e = head_; e != nullptr; e = e->next_) {
            if (!e->observer_ || (e->acts_ != nullptr && e->acts_(e->context_))) {
                return true;
            }
        }
        return false;
    }
    // Runs every event due at or before now(), in order. Returns true if any ran.
    bool run_due();
    void reset();

private:
    Time now_ = 0;
    uint64_t seq_ = 0;
    uint64_t changes_ = 0;
    Event *head_ = nullptr;
};

}  // namespace sim
