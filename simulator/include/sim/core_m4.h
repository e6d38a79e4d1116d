// Models of the Cortex-M4F core's own peripherals in the System Control
// Space: the nested vectored interrupt controller, the system control block,
// the MPU and the SysTick timer.
//
// The exception state (pending, active, enabled, priorities) lives here; the
// CPU provider asks which exception to take and reports entries and returns.
#pragma once

#include <cstdint>

#include "sim/bus.h"

namespace sim {

constexpr uint32_t kScsBase = 0xE000E000u;
constexpr uint32_t kScsSize = 0x1000u;
constexpr uint32_t kSysTickBase = 0xE000E010u;
constexpr uint32_t kSysTickSize = 0x10u;

constexpr uint32_t kExcNmi = 2;
constexpr uint32_t kExcHardFault = 3;
constexpr uint32_t kExcMemManage = 4;
constexpr uint32_t kExcBusFault = 5;
constexpr uint32_t kExcUsageFault = 6;
constexpr uint32_t kExcSvc = 11;
constexpr uint32_t kExcDebugMon = 12;
constexpr uint32_t kExcPendSV = 14;
constexpr uint32_t kExcSysTick = 15;
constexpr uint32_t kDeviceLines = 64;
constexpr uint32_t kExceptions = 16 + kDeviceLines;
constexpr uint32_t kMpuRegions = 8;

// Priority values compare as numbers: lower is more urgent. Configurable
// priorities are the 8-bit register values (only bits 7:5 exist); the fixed
// ones are negative. kNoBoost means no masking by BASEPRI or PRIMASK.
constexpr int kNoBoost = 256;

class SystemControl : public Device, public InterruptSink {
public:
    SystemControl();

    uint32_t read(uint32_t offset, uint32_t size) override;
    void write(uint32_t offset, uint32_t size, uint32_t value) override;
    void reset() override;

    // Device interrupt lines: level-sensitive, or one pulse.
    void set_line(uint32_t line, bool asserted) override;
    void pulse_line(uint32_t line) override;

    // System exceptions made pending by the core's own blocks or the harness.
    void set_pending(uint32_t exception);
    void clear_pending(uint32_t exception);

    // The exception the core must take now, given the priority boost from
    // BASEPRI and PRIMASK, or 0 when none preempts.
    uint32_t preempting(int boost) const;
    // True when an exception is pending that would preempt with PRIMASK
    // clear but the given BASEPRI boost (what ends a wait for interrupt).
    bool wakes(int basepri_boost) const { return preempting(basepri_boost) != 0; }
    void activate(uint32_t exception);
    void deactivate(uint32_t exception);

    bool is_pending(uint32_t exception) const;
    bool is_active(uint32_t exception) const;
    bool is_enabled_line(uint32_t line) const { return (enabled_ >> line) & 1u; }
    // Device lines that are pending and enabled (bit n: line n).
    uint64_t pending_enabled_lines() const { return pending_lines() & enabled_; }
    int priority(uint32_t exception) const;
    uint32_t active_exception() const { return depth_ > 0 ? stack_[depth_ - 1] : 0; }
    // Number of exceptions active at once (nesting depth).
    uint32_t active_depth() const { return depth_; }
    uint32_t vtor() const { return vtor_; }
    bool sleep_deep() const { return (scr_ & kScrSleepDeep) != 0; }

    struct MpuRegion {
        uint32_t rbar;
        uint32_t rasr;
    };
    uint32_t mpu_ctrl() const { return mpu_ctrl_; }
    const MpuRegion &mpu_region(uint32_t n) const { return mpu_[n]; }

    // Called whenever the exception state changes, so that the core
    // re-evaluates what to take.
    void set_change_listener(void (*fn)(void *), void *context)
    {
        listener_ = fn;
        listener_context_ = context;
    }

private:
    static constexpr uint32_t kScrSleepDeep = 1u << 2;

    uint32_t read_word(uint32_t offset);
    void write_word(uint32_t offset, uint32_t value);
    uint8_t *priority_byte(uint32_t offset);
    uint64_t pending_lines() const { return line_latch_ | (line_level_ & ~line_active_); }
    uint32_t highest_pending(bool enabled_only, int *priority) const;
    uint32_t icsr() const;
    void changed() const
    {
        if (listener_ != nullptr) {
            listener_(listener_context_);
        }
    }

    // Device lines: bit n is line n.
    uint64_t enabled_ = 0;
    uint64_t line_latch_ = 0;   // pending state set by an edge, STIR or ISPR
    uint64_t line_level_ = 0;   // asserted level lines
    uint64_t line_active_ = 0;
    uint8_t line_priority_[kDeviceLines] = {};
    // System exceptions 1 to 15: bit n is exception n.
    uint32_t sys_pending_ = 0;
    uint32_t sys_active_ = 0;
    uint8_t shpr_[12] = {};  // priorities of exceptions 4 to 15
    // Nesting of active exceptions, innermost last.
    uint32_t stack_[kExceptions] = {};
    uint32_t depth_ = 0;

    uint32_t vtor_ = 0;
    uint32_t aircr_prigroup_ = 0;
    uint32_t scr_ = 0;
    uint32_t ccr_ = 0;
    uint32_t shcsr_ = 0;
    uint32_t cpacr_ = 0;
    uint32_t fpccr_ = 0;
    uint32_t fpcar_ = 0;
    uint32_t fpdscr_ = 0;
    uint32_t mpu_ctrl_ = 0;
    uint32_t mpu_rnr_ = 0;
    MpuRegion mpu_[kMpuRegions] = {};

    void (*listener_)(void *) = nullptr;
    void *listener_context_ = nullptr;
};

// SysTick: a 24-bit down-counter on the processor clock (160 MHz).
class SysTick : public Device {
public:
    static constexpr uint64_t kClockHz = 160'000'000;
    explicit SysTick(SystemControl &scs);

    uint32_t read(uint32_t offset, uint32_t size) override;
    void write(uint32_t offset, uint32_t size, uint32_t value) override;
    void reset() override;

    // Current counter value (for tests).
    uint32_t current() const;

private:
    static void on_wrap(void *self, Time due);
    void handle_wrap(Time due);
    void schedule_wrap();
    uint64_t cycles_since_load() const;

    SystemControl &scs_;
    Event wrap_event_;
    uint32_t csr_ = 0;
    uint32_t rvr_ = 0;
    uint32_t cvr_ = 0;        // value while stopped, or the value loaded at load_time_
    Time load_time_ = 0;      // time at which the running counter held cvr_
    bool countflag_ = false;
};

}  // namespace sim
