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

// The outputs of one parameter set, staged until it completes. Besides the
// staged bytes it keeps the list of 256-byte blocks that hold any, so that
// committing and clearing touch only what the set wrote.
class Staging {
public:
    static constexpr uint32_t kBlockBytes = 256;
    static constexpr uint32_t kBlocks = kMemSize / kBlockBytes;

    void store(uint32_t addr, uint8_t value)
    {
        bytes_[addr] = value;
        written_[addr] = 1;
        const uint32_t block = addr / kBlockBytes;
        if (listed_[block] == 0) {
            listed_[block] = 1;
            blocks_[numBlocks_++] = static_cast<uint16_t>(block);
        }
    }
    // Writes the staged bytes into mem.
    void commit(uint8_t *mem) const
    {
        for (uint32_t k = 0; k < numBlocks_; ++k) {
            const uint32_t first = blocks_[k] * kBlockBytes;
            for (uint32_t i = first; i < first + kBlockBytes; ++i) {
                if (written_[i] != 0) {
                    mem[i] = bytes_[i];
                }
            }
        }
    }
    // Forgets what was staged.
    void clear()
    {
        for (uint32_t k = 0; k < numBlocks_; ++k) {
            const uint32_t block = blocks_[k];
            for (uint32_t i = block * kBlockBytes; i < (block + 1) * kBlockBytes; ++i) {
                written_[i] = 0;
            }
            listed_[block] = 0;
        }
        numBlocks_ = 0;
    }

private:
    uint8_t bytes_[kMemSize] = {};
    uint8_t written_[kMemSize] = {};
    uint8_t listed_[kBlocks] = {};
    uint16_t blocks_[kBlocks] = {};
    uint32_t numBlocks_ = 0;
};

// What one parameter set produced besides its staged outputs.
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
    // Runs the set `words` reading `mem`; stages its writes in `staged`
    // (cleared by the caller).
    void run(const uint32_t words[8], const uint8_t *mem, const uint32_t *window, const uint32_t *ram2,
             const Common &common, const DcState &dc, Staging &staged, SetResult &result);

    // Twiddle (cos, sin) of angle index p (one turn = 16384), Q20.
    void cosSin(uint32_t p, int64_t &c, int64_t &s) const;

private:
    int64_t quarter_[4097];
};

}  // namespace sim::hwa
