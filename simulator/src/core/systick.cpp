// SysTick: 24-bit down-counter clocked by the processor clock.
//
// The counter value is derived from virtual time rather than stepped: while
// running, it held cvr_ at load_time_ and counts down one per 6.25 ns. On
// the step from 1 to 0 COUNTFLAG is set and, with TICKINT, the SysTick
// exception pends; on the next clock the counter reloads from RVR. A reload
// value of 0 stops the counter at 0 (architectural behaviour).
//
// Simplification: only the processor clock source is modelled; enabling the
// counter on the external reference clock is reported as a model error.
#include "sim/core_m4.h"
#include "sim/report.h"

namespace sim {

namespace {

constexpr uint32_t kCsr = 0x0;
constexpr uint32_t kRvr = 0x4;
constexpr uint32_t kCvr = 0x8;
constexpr uint32_t kCalib = 0xC;

constexpr uint32_t kCsrEnable = 1u << 0;
constexpr uint32_t kCsrTickInt = 1u << 1;
constexpr uint32_t kCsrClkSource = 1u << 2;
constexpr uint32_t kCsrCountFlag = 1u << 16;
constexpr uint32_t kCounterMask = 0x00FFFFFFu;
// No reference clock, so no calibration value.
constexpr uint32_t kCalibNoRef = 1u << 31;

constexpr Time kCycle = kPicosecondsPerSecond / SysTick::kClockHz;  // 6250 ps

}  // namespace

SysTick::SysTick(SystemControl &scs) : Device("SysTick"), scs_(scs), wrap_event_(&SysTick::on_wrap, this) {}

void SysTick::reset()
{
    bus().scheduler().cancel(wrap_event_);
    csr_ = 0;
    rvr_ = 0;
    cvr_ = 0;
    load_time_ = 0;
    countflag_ = false;
}

uint64_t SysTick::cycles_since_load() const
{
    Time now = bus().now();
    return now > load_time_ ? (now - load_time_) / kCycle : 0;
}

uint32_t SysTick::current() const
{
    if ((csr_ & kCsrEnable) == 0) {
        return cvr_;
    }
    if (bus().now() < load_time_) {
        return 0;  // waiting for the reload after reaching 0
    }
    uint64_t elapsed = cycles_since_load();
    return elapsed >= cvr_ ? 0u : static_cast<uint32_t>(cvr_ - elapsed);
}

void SysTick::schedule_wrap()
{
    bus().scheduler().cancel(wrap_event_);
    if ((csr_ & kCsrEnable) == 0 || cvr_ == 0) {
        return;  // stopped, or reloaded with 0: no further step to 0
    }
    bus().scheduler().schedule(wrap_event_, load_time_ + static_cast<Time>(cvr_) * kCycle);
}

void SysTick::on_wrap(void *self, Time due) { static_cast<SysTick *>(self)->handle_wrap(due); }

void SysTick::handle_wrap(Time due)
{
    countflag_ = true;
    if (csr_ & kCsrTickInt) {
        scs_.set_pending(kExcSysTick);
    }
    // One clock at 0, then the reload value.
    cvr_ = rvr_;
    load_time_ = due + kCycle;
    schedule_wrap();
}

uint32_t SysTick::read(uint32_t offset, uint32_t size)
{
    if (size != 4) {
        bad_width(offset, size);
    }
    switch (offset) {
    case kCsr: {
        uint32_t value = csr_ | (countflag_ ? kCsrCountFlag : 0u);
        countflag_ = false;  // cleared by reading
        return value;
    }
    case kRvr:
        return rvr_;
    case kCvr:
        return current();
    case kCalib:
        return kCalibNoRef;
    default:
        unknown_register(offset, size, false);
    }
}

void SysTick::write(uint32_t offset, uint32_t size, uint32_t value)
{
    if (size != 4) {
        bad_width(offset, size);
    }
    switch (offset) {
    case kCsr: {
        bool was_running = (csr_ & kCsrEnable) != 0;
        uint32_t counter = current();
        csr_ = value & (kCsrEnable | kCsrTickInt | kCsrClkSource);
        if ((csr_ & kCsrEnable) && (csr_ & kCsrClkSource) == 0) {
            fail(Outcome::kModelError, "SysTick: the external reference clock is not modelled");
        }
        if (!was_running && (csr_ & kCsrEnable)) {
            // Starting: a counter at 0 loads RVR on the next clock.
            if (counter == 0) {
                cvr_ = rvr_;
                load_time_ = bus().now() + kCycle;
            } else {
                cvr_ = counter;
                load_time_ = bus().now();
            }
        } else if (was_running && (csr_ & kCsrEnable) == 0) {
            cvr_ = counter;  // stopping keeps the value
        }
        schedule_wrap();
        return;
    }
    case kRvr:
        rvr_ = value & kCounterMask;  // bits above 23 are ignored
        if ((csr_ & kCsrEnable) && current() == 0 && bus().now() < load_time_) {
            cvr_ = rvr_;  // the pending reload takes the new value
            schedule_wrap();
        }
        return;
    case kCvr:
        // Any write clears the counter and COUNTFLAG; a running counter then
        // reloads on the next clock.
        countflag_ = false;
        if (csr_ & kCsrEnable) {
            cvr_ = rvr_;
            load_time_ = bus().now() + kCycle;
        } else {
            cvr_ = 0;
        }
        schedule_wrap();
        return;
    case kCalib:
        return;  // read-only
    default:
        unknown_register(offset, size, true);
    }
}

}  // namespace sim
