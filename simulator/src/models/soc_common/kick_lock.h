// Write protection of a control-module register domain: its two kick
// registers. Used by the models of the blocks that have such a domain.
//
// Writing the first key to KICK0 and then the second key to KICK1 unlocks the
// domain; any other value written to either register locks it (firmware
// writes 0). Reading KICK0 returns bit 0 set while the domain is unlocked;
// KICK1 reads 0. Every domain is locked out of reset.
//
// Simplification: which registers of a block the lock protects is not known;
// each model protects the registers that firmware programs under an unlock.
#pragma once

#include <cstdint>

#include "mmr_lock/rgl_mmr_lock.h"

namespace sim::soc {

class KickLock {
public:
    KickLock(uint32_t key0, uint32_t key1) : key0_(key0), key1_(key1) {}

    void reset() { state_ = State::kLocked; }
    bool unlocked() const { return state_ == State::kUnlocked; }

    void write_kick0(uint32_t value) { state_ = (value == key0_) ? State::kArmed : State::kLocked; }
    void write_kick1(uint32_t value)
    {
        state_ = (value == key1_ && state_ != State::kLocked) ? State::kUnlocked : State::kLocked;
    }
    uint32_t read_kick0() const { return unlocked() ? RGL_MMR_KICK0_UNLOCKED_MASK : 0u; }
    uint32_t read_kick1() const { return 0u; }

private:
    enum class State : uint8_t { kLocked, kArmed, kUnlocked };
    uint32_t key0_;
    uint32_t key1_;
    State state_ = State::kLocked;
};

}  // namespace sim::soc
