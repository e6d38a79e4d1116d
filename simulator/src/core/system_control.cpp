// System Control Space of the Cortex-M4F: NVIC, system control block, MPU,
// software trigger and floating-point control registers.
//
// The NVIC words of lines beyond the 64 implemented read as zero and ignore
// writes, as the architecture defines for unimplemented lines.
//
// Simplifications: no fault is ever raised by the core model itself (faults
// are reported by the simulator instead); priority grouping is stored but all
// three implemented priority bits are treated as group priority (the kit
// never changes PRIGROUP); the MPU stores its regions but does not check
// accesses itself (the native core checks the stack and code in use against
// them whenever they change: simulator/src/cpu/cpu.cpp).
#include <cinttypes>

#include "sim/core_m4.h"
#include "sim/report.h"

namespace sim {

namespace {

// Register offsets within the System Control Space.
constexpr uint32_t kIctr = 0x004;
constexpr uint32_t kActlr = 0x008;
constexpr uint32_t kIserBase = 0x100;
constexpr uint32_t kIcerBase = 0x180;
constexpr uint32_t kIsprBase = 0x200;
constexpr uint32_t kIcprBase = 0x280;
constexpr uint32_t kIabrBase = 0x300;
constexpr uint32_t kIprBase = 0x400;
constexpr uint32_t kIprEnd = kIprBase + kDeviceLines;
constexpr uint32_t kCpuid = 0xD00;
constexpr uint32_t kIcsr = 0xD04;
constexpr uint32_t kVtor = 0xD08;
constexpr uint32_t kAircr = 0xD0C;
constexpr uint32_t kScr = 0xD10;
constexpr uint32_t kCcr = 0xD14;
constexpr uint32_t kShpr1 = 0xD18;
constexpr uint32_t kShpr3End = 0xD24;
constexpr uint32_t kShcsr = 0xD24;
constexpr uint32_t kCfsr = 0xD28;
constexpr uint32_t kHfsr = 0xD2C;
constexpr uint32_t kDfsr = 0xD30;
constexpr uint32_t kMmfar = 0xD34;
constexpr uint32_t kBfar = 0xD38;
constexpr uint32_t kAfsr = 0xD3C;
constexpr uint32_t kCpacr = 0xD88;
constexpr uint32_t kMpuType = 0xD90;
constexpr uint32_t kMpuCtrl = 0xD94;
constexpr uint32_t kMpuRnr = 0xD98;
constexpr uint32_t kMpuRbar = 0xD9C;
constexpr uint32_t kMpuRasr = 0xDA0;
constexpr uint32_t kMpuAliasEnd = 0xDB8;
constexpr uint32_t kStir = 0xF00;
constexpr uint32_t kFpccr = 0xF34;
constexpr uint32_t kFpcar = 0xF38;
constexpr uint32_t kFpdscr = 0xF3C;

// ICSR bits.
constexpr uint32_t kIcsrVectActive = 0x1FFu;
constexpr uint32_t kIcsrRetToBase = 1u << 11;
constexpr uint32_t kIcsrIsrPending = 1u << 22;
constexpr uint32_t kIcsrPendStClr = 1u << 25;
constexpr uint32_t kIcsrPendStSet = 1u << 26;
constexpr uint32_t kIcsrPendSvClr = 1u << 27;
constexpr uint32_t kIcsrPendSvSet = 1u << 28;
constexpr uint32_t kIcsrNmiPendSet = 1u << 31;

constexpr uint32_t kAircrVectKey = 0x05FAu;
constexpr uint32_t kAircrVectKeyStat = 0xFA05u;
constexpr uint32_t kAircrSysResetReq = 1u << 2;
constexpr uint32_t kAircrPriGroup = 0x700u;

constexpr uint32_t kCpuidCortexM4r0p1 = 0x410FC241u;
constexpr uint32_t kCcrResetValue = 0x00000200u;    // STKALIGN
constexpr uint32_t kFpccrResetValue = 0xC0000000u;  // ASPEN | LSPEN
constexpr uint32_t kMpuTypeRegions = kMpuRegions << 8;
constexpr uint32_t kMpuRbarValid = 1u << 4;
constexpr uint32_t kMpuRbarRegion = 0xFu;

// Priority bytes implement bits 7:5 only.
constexpr uint8_t kPriorityBits = 0xE0u;

// Exceptions 7 to 10 and 13 are reserved: their priority bytes read 0.
bool reserved_system(uint32_t exception) { return (exception >= 7 && exception <= 10) || exception == 13; }

// NVIC words of lines the core does not implement (64 and up, up to the
// architecture's 240): read as zero, writes ignored.
constexpr uint32_t kNvicBankWords = 16;  // ISER, ICER, ISPR, ICPR, IABR: 16 words each
constexpr uint32_t kIprArchEnd = kIprBase + 240;
bool unimplemented_nvic_word(uint32_t offset)
{
    if (offset >= kIprEnd && offset < kIprArchEnd) {
        return true;
    }
    for (uint32_t bank : {kIserBase, kIcerBase, kIsprBase, kIcprBase, kIabrBase}) {
        if (offset >= bank + 4 * (kDeviceLines / 32) && offset < bank + 4 * kNvicBankWords) {
            return true;
        }
    }
    return false;
}

}  // namespace

SystemControl::SystemControl() : Device("SCS") {}

void SystemControl::reset()
{
    enabled_ = line_latch_ = line_level_ = line_active_ = 0;
    for (uint8_t &p : line_priority_) {
        p = 0;
    }
    for (uint8_t &p : shpr_) {
        p = 0;
    }
    sys_pending_ = sys_active_ = 0;
    depth_ = 0;
    vtor_ = 0;
    aircr_prigroup_ = 0;
    scr_ = 0;
    ccr_ = kCcrResetValue;
    shcsr_ = 0;
    cpacr_ = 0;
    fpccr_ = kFpccrResetValue;
    fpcar_ = fpdscr_ = 0;
    mpu_ctrl_ = mpu_rnr_ = 0;
    for (MpuRegion &r : mpu_) {
        r = MpuRegion{};
    }
}

int SystemControl::priority(uint32_t exception) const
{
    if (exception == 1) {
        return -3;
    }
    if (exception == kExcNmi) {
        return -2;
    }
    if (exception == kExcHardFault) {
        return -1;
    }
    if (exception < 16) {
        return shpr_[exception - 4];
    }
    return line_priority_[exception - 16];
}

bool SystemControl::is_pending(uint32_t exception) const
{
    if (exception < 16) {
        return (sys_pending_ >> exception) & 1u;
    }
    return (pending_lines() >> (exception - 16)) & 1u;
}

bool SystemControl::is_active(uint32_t exception) const
{
    if (exception < 16) {
        return (sys_active_ >> exception) & 1u;
    }
    return (line_active_ >> (exception - 16)) & 1u;
}

uint32_t SystemControl::highest_pending(bool enabled_only, int *best_priority) const
{
    uint32_t best = 0;
    int best_prio = kNoBoost;
    // System exceptions first: on equal priority the lower number wins.
    for (uint32_t pending = sys_pending_; pending != 0; pending &= pending - 1) {
        uint32_t exc = static_cast<uint32_t>(__builtin_ctz(pending));
        int prio = priority(exc);
        if (prio < best_prio) {
            best = exc;
            best_prio = prio;
        }
    }
    uint64_t lines = pending_lines();
    if (enabled_only) {
        lines &= enabled_;
    }
    for (; lines != 0; lines &= lines - 1) {
        uint32_t line = static_cast<uint32_t>(__builtin_ctzll(lines));
        int prio = line_priority_[line];
        if (prio < best_prio) {
            best = line + 16;
            best_prio = prio;
        }
    }
    *best_priority = best_prio;
    return best;
}

uint32_t SystemControl::preempting(int boost) const
{
    if (sys_pending_ == 0 && (pending_lines() & enabled_) == 0) {
        return 0;
    }
    int prio;
    uint32_t exc = highest_pending(true, &prio);
    if (exc == 0) {
        return 0;
    }
    // Execution priority: the most urgent of the active exceptions and the boost.
    int running = boost;
    for (uint32_t i = 0; i < depth_; ++i) {
        int p = priority(stack_[i]);
        if (p < running) {
            running = p;
        }
    }
    // BASEPRI and PRIMASK never mask NMI and HardFault (negative priorities).
    return prio < running ? exc : 0;
}

void SystemControl::activate(uint32_t exception)
{
    if (exception < 16) {
        sys_pending_ &= ~(1u << exception);
        sys_active_ |= 1u << exception;
    } else {
        uint64_t bit = 1ull << (exception - 16);
        line_latch_ &= ~bit;
        line_active_ |= bit;
    }
    stack_[depth_++] = exception;
}

void SystemControl::deactivate(uint32_t exception)
{
    if (depth_ == 0 || stack_[depth_ - 1] != exception) {
        fail(Outcome::kModelError, "SCS: return from exception %u, which is not the innermost active one", exception);
    }
    --depth_;
    if (exception < 16) {
        sys_active_ &= ~(1u << exception);
    } else {
        // A level line still asserted pends again (pending_lines() sees it).
        line_active_ &= ~(1ull << (exception - 16));
    }
    changed();
}

void SystemControl::set_line(uint32_t line, bool asserted)
{
    if (line >= kDeviceLines) {
        fail(Outcome::kModelError, "SCS: interrupt line %u does not exist", line);
    }
    uint64_t bit = 1ull << line;
    line_level_ = asserted ? (line_level_ | bit) : (line_level_ & ~bit);
    changed();
}

void SystemControl::pulse_line(uint32_t line)
{
    if (line >= kDeviceLines) {
        fail(Outcome::kModelError, "SCS: interrupt line %u does not exist", line);
    }
    line_latch_ |= 1ull << line;
    changed();
}

void SystemControl::set_pending(uint32_t exception)
{
    if (exception == 0 || exception >= 16) {
        fail(Outcome::kModelError, "SCS: %u is not a system exception", exception);
    }
    sys_pending_ |= 1u << exception;
    changed();
}

void SystemControl::clear_pending(uint32_t exception)
{
    if (exception == 0 || exception >= 16) {
        fail(Outcome::kModelError, "SCS: %u is not a system exception", exception);
    }
    sys_pending_ &= ~(1u << exception);
    changed();
}

uint32_t SystemControl::icsr() const
{
    uint32_t value = active_exception() & kIcsrVectActive;
    if (depth_ <= 1) {
        value |= kIcsrRetToBase;
    }
    int prio;
    value |= (highest_pending(true, &prio) & 0x1FFu) << 12;
    if (pending_lines() != 0) {
        value |= kIcsrIsrPending;
    }
    if (is_pending(kExcSysTick)) {
        value |= kIcsrPendStSet;
    }
    if (is_pending(kExcPendSV)) {
        value |= kIcsrPendSvSet;
    }
    if (is_pending(kExcNmi)) {
        value |= kIcsrNmiPendSet;
    }
    return value;
}

uint8_t *SystemControl::priority_byte(uint32_t offset)
{
    if (offset >= kIprBase && offset < kIprEnd) {
        return &line_priority_[offset - kIprBase];
    }
    if (offset >= kShpr1 && offset < kShpr3End) {
        return &shpr_[offset - kShpr1];
    }
    return nullptr;
}

uint32_t SystemControl::read(uint32_t offset, uint32_t size)
{
    if (priority_byte(offset) != nullptr) {
        // Priority registers are byte, halfword and word accessible.
        uint32_t value = 0;
        for (uint32_t i = 0; i < size; ++i) {
            uint32_t off = offset + i;
            uint8_t *p = priority_byte(off);
            bool reserved = off >= kShpr1 && off < kShpr3End && reserved_system(off - kShpr1 + 4);
            uint32_t byte = (p == nullptr || reserved) ? 0u : *p;
            value |= byte << (8 * i);
        }
        return value;
    }
    if (size != 4) {
        bad_width(offset, size);
    }
    if (unimplemented_nvic_word(offset)) {
        return 0;
    }
    return read_word(offset);
}

void SystemControl::write(uint32_t offset, uint32_t size, uint32_t value)
{
    if (priority_byte(offset) != nullptr) {
        for (uint32_t i = 0; i < size; ++i) {
            uint32_t off = offset + i;
            uint8_t *p = priority_byte(off);
            if (p == nullptr) {
                unknown_register(off, 1, true);
            }
            bool reserved = off >= kShpr1 && off < kShpr3End && reserved_system(off - kShpr1 + 4);
            if (!reserved) {
                *p = static_cast<uint8_t>((value >> (8 * i)) & kPriorityBits);
            }
        }
        changed();
        return;
    }
    if (size != 4) {
        bad_width(offset, size);
    }
    if (unimplemented_nvic_word(offset)) {
        return;
    }
    write_word(offset, value);
}

uint32_t SystemControl::read_word(uint32_t offset)
{
    switch (offset) {
    case kIctr:
        return (kDeviceLines / 32) - 1;  // INTLINESNUM: lines in groups of 32, minus one
    case kActlr:
        return 0;
    case kIserBase:
    case kIserBase + 4:
    case kIcerBase:
    case kIcerBase + 4:
        return static_cast<uint32_t>(enabled_ >> (32 * ((offset & 0x7Fu) / 4)));
    case kIsprBase:
    case kIsprBase + 4:
    case kIcprBase:
    case kIcprBase + 4:
        return static_cast<uint32_t>(pending_lines() >> (32 * ((offset & 0x7Fu) / 4)));
    case kIabrBase:
    case kIabrBase + 4:
        return static_cast<uint32_t>(line_active_ >> (32 * ((offset & 0x7Fu) / 4)));
    case kCpuid:
        return kCpuidCortexM4r0p1;
    case kIcsr:
        return icsr();
    case kVtor:
        return vtor_;
    case kAircr:
        return (kAircrVectKeyStat << 16) | aircr_prigroup_;
    case kScr:
        return scr_;
    case kCcr:
        return ccr_;
    case kShcsr:
        return shcsr_;
    case kCfsr:
    case kHfsr:
    case kDfsr:
    case kMmfar:
    case kBfar:
    case kAfsr:
        return 0;  // no fault is ever recorded by the model
    case kCpacr:
        return cpacr_;
    case kMpuType:
        return kMpuTypeRegions;
    case kMpuCtrl:
        return mpu_ctrl_;
    case kMpuRnr:
        return mpu_rnr_;
    case kStir:
        return 0;  // write-only
    case kFpccr:
        return fpccr_;
    case kFpcar:
        return fpcar_;
    case kFpdscr:
        return fpdscr_;
    default:
        if (offset >= kMpuRbar && offset < kMpuAliasEnd) {
            // RBAR/RASR and their three aliases; RBAR reads show the region number.
            const MpuRegion &r = mpu_[mpu_rnr_];
            return ((offset - kMpuRbar) % 8 == 0) ? (r.rbar | mpu_rnr_) : r.rasr;
        }
        unknown_register(offset, 4, false);
    }
}

void SystemControl::write_word(uint32_t offset, uint32_t value)
{
    switch (offset) {
    case kActlr:
        return;
    case kIserBase:
    case kIserBase + 4:
        enabled_ |= static_cast<uint64_t>(value) << (32 * ((offset - kIserBase) / 4));
        changed();
        return;
    case kIcerBase:
    case kIcerBase + 4:
        enabled_ &= ~(static_cast<uint64_t>(value) << (32 * ((offset - kIcerBase) / 4)));
        changed();
        return;
    case kIsprBase:
    case kIsprBase + 4:
        line_latch_ |= static_cast<uint64_t>(value) << (32 * ((offset - kIsprBase) / 4));
        changed();
        return;
    case kIcprBase:
    case kIcprBase + 4:
        // A level line that is still asserted pends again at once.
        line_latch_ &= ~(static_cast<uint64_t>(value) << (32 * ((offset - kIcprBase) / 4)));
        changed();
        return;
    case kIcsr:
        if (value & kIcsrPendSvClr) {
            sys_pending_ &= ~(1u << kExcPendSV);
        } else if (value & kIcsrPendSvSet) {
            sys_pending_ |= 1u << kExcPendSV;
        }
        if (value & kIcsrPendStClr) {
            sys_pending_ &= ~(1u << kExcSysTick);
        } else if (value & kIcsrPendStSet) {
            sys_pending_ |= 1u << kExcSysTick;
        }
        if (value & kIcsrNmiPendSet) {
            sys_pending_ |= 1u << kExcNmi;
        }
        changed();
        return;
    case kVtor:
        vtor_ = value & ~0x7Fu;
        return;
    case kAircr:
        if ((value >> 16) != kAircrVectKey) {
            return;  // writes without the key are ignored
        }
        aircr_prigroup_ = value & kAircrPriGroup;
        if (value & kAircrSysResetReq) {
            Signal &request = bus().signal("system.reset_request");
            request.set(1);
            request.set(0);
        }
        return;
    case kScr:
        scr_ = value & 0x16u;  // SLEEPONEXIT, SLEEPDEEP, SEVONPEND
        return;
    case kCcr:
        ccr_ = value & 0x31Bu;
        return;
    case kShcsr:
        shcsr_ = value & 0x00070000u;  // fault enables; the status bits are not modelled
        return;
    case kCfsr:
    case kHfsr:
    case kDfsr:
    case kMmfar:
    case kBfar:
    case kAfsr:
        return;  // write-one-to-clear status that the model never sets
    case kCpacr:
        cpacr_ = value & 0x00F00000u;  // only CP10 and CP11 exist
        return;
    case kMpuType:
        return;  // read-only
    case kMpuCtrl:
        mpu_ctrl_ = value & 0x7u;
        return;
    case kMpuRnr:
        if ((value & 0xFFu) >= kMpuRegions) {
            fail(Outcome::kModelError, "MPU: region number %" PRIu32 " selected, but the core has %u regions",
                 value & 0xFFu, kMpuRegions);
        }
        mpu_rnr_ = value & 0xFFu;
        return;
    case kStir:
        if ((value & 0x1FFu) >= kDeviceLines) {
            fail(Outcome::kModelError, "STIR: interrupt line %" PRIu32 " does not exist", value & 0x1FFu);
        }
        line_latch_ |= 1ull << (value & 0x1FFu);
        changed();
        return;
    case kFpccr:
        fpccr_ = value & 0xC00001FBu;
        return;
    case kFpcar:
        fpcar_ = value & ~7u;
        return;
    case kFpdscr:
        fpdscr_ = value & 0x07C00000u;
        return;
    default:
        if (offset >= kMpuRbar && offset < kMpuAliasEnd) {
            if ((offset - kMpuRbar) % 8 == 0) {
                if (value & kMpuRbarValid) {
                    uint32_t region = value & kMpuRbarRegion;
                    if (region >= kMpuRegions) {
                        fail(Outcome::kModelError, "MPU: region number %" PRIu32 " selected, but the core has %u regions",
                             region, kMpuRegions);
                    }
                    mpu_rnr_ = region;
                }
                mpu_[mpu_rnr_].rbar = value & ~0x1Fu;
            } else {
                mpu_[mpu_rnr_].rasr = value;
            }
            return;
        }
        unknown_register(offset, 4, true);
    }
}

}  // namespace sim
