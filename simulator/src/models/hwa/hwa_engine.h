// The accelerator's arithmetic: runs one parameter set over the local memory,
// as ARITHMETIC.md (beside this file) specifies it. No bus, no time: the
// device model (hwa.cpp) feeds it the memories and registers and commits what
// it produces.
#pragma once

#include <cstdint>

namespace sim::hwa {

constexpr uint32_t kMemSize = 0x10000;    // local memory, bytes
constexpr uint32_t kWindowWords = 1024;   // window RAM
constexpr uint32_t kRam2Entries = 512;    // second internal RAM, two words each
constexpr uint32_t kDcChannels = 12;

// The common registers the arithmetic reads.
struct Common {
    uint32_t reg8 = 0;   // interference threshold (0-23), sum divider (24-28)
    uint32_t reg13 = 0;  // CFAR threshold (0-17)
    uint32_t cmpK0123 = 0;
    uint32_t cmpK4567 = 0;
    uint32_t dcShift = 0;
    uint32_t dcScale = 0;
    uint32_t dcISw[kDcChannels] = {};
    uint32_t dcQSw[kDcChannels] = {};
    uint32_t cmultI = 0;
    uint32_t cmultQ = 0;
};

// DC estimates kept between parameter sets.
struct DcState {
    int32_t i[kDcChannels] = {};
    int32_t q[kDcChannels] = {};
};

// What one parameter set produced. The outputs are staged in `shadow`, byte i
// valid where `written[i]` is set; the caller commits them at completion.
struct SetResult {
    bool ok = false;
    char reason[160] = {};
    uint64_t cycles = 0;
    bool isCfar = false;
    uint32_t peakCount = 0;
    bool dcUpdated = false;
    DcState dc;
};

class Engine {
public:
    Engine();
    // Runs the set `words` reading `mem`; stages its writes in shadow/written
    // (both kMemSize bytes, `written` cleared by the caller).
    void run(const uint32_t words[8], const uint8_t *mem, const uint32_t *window, const uint32_t *ram2,
             const Common &common, const DcState &dc, uint8_t *shadow, uint8_t *written, SetResult &result);

    // Twiddle (cos, sin) of angle index p (one turn = 16384), Q20.
    void cosSin(uint32_t p, int64_t &c, int64_t &s) const;

private:
    int64_t quarter_[4097];
};

}  // namespace sim::hwa
