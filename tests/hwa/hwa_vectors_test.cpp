// The accelerator model against vectors computed by the independent reference
// (tools/hwaref): every output byte and the whole local memory must agree.
#include <cstring>

#include "hw_access.h"
#include "sim/testing.h"

namespace {

struct HwaBlock {
    uint32_t offset;
    uint32_t size;
    const uint8_t *data;
};
struct HwaRegWrite {
    uint32_t offset;
    uint32_t value;
};
struct HwaCase {
    const char *name;
    const HwaRegWrite *regs;
    uint32_t numRegs;
    // Each set is the 8 words written to parameter memory, 32 bytes apart.
    const uint32_t (*sets)[8];
    uint32_t numSets;
    uint32_t loops;
    const uint32_t *window;
    uint32_t windowWords;
    const uint32_t *ram2;
    uint32_t ram2Words;
    const HwaBlock *inputs;
    uint32_t numInputs;
    const HwaBlock *outputs;
    uint32_t numOutputs;
    // FNV-1a hash of the whole 64 KB local memory after the run.
    uint32_t memHash;
    uint32_t peakCount;
};

constexpr uint32_t kCtrl = 0x55010000u;
constexpr uint32_t kParams = 0x55014000u;
constexpr uint32_t kRam = 0x55018000u;
constexpr uint32_t kReg1 = kCtrl + 0x000u;
constexpr uint32_t kReg7 = kCtrl + 0x018u;
constexpr uint32_t kPeakCount = kCtrl + 0x0E8u;
constexpr uint32_t kMemInit = kCtrl + 0x104u;
constexpr uint32_t kMemInitAll = 0x3Fu;  // local-memory banks 0-3, window RAM, second internal RAM
constexpr uint32_t kReg16 = kCtrl + 0x12Cu;
constexpr uint32_t kNvicIspr1 = 0xE000E204u;
constexpr uint32_t kDoneLineBit = 1u << (50u - 32u);

// The local memory is host memory at its device address.
uint8_t *localMemory() { return reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(0x55000000u)); }

// 32-bit FNV-1a: xor each byte in, then multiply by the FNV prime.
uint32_t fnv1a(const uint8_t *p, uint32_t n)
{
    uint32_t h = 0x811C9DC5u;
    for (uint32_t i = 0; i < n; ++i) {
        h = (h ^ p[i]) * 0x01000193u;
    }
    return h;
}

void runCase(const HwaCase &c)
{
    uint8_t *mem = localMemory();
    // The reference starts every case from cleared memories; so does the model,
    // also when the cases run one after another in one process.
    HW_WR_REG32_RAW(kMemInit, kMemInitAll);
    // Inputs are copied after the clear so it cannot wipe them.
    for (uint32_t i = 0; i < c.numInputs; ++i) {
        std::memcpy(mem + c.inputs[i].offset, c.inputs[i].data, c.inputs[i].size);
    }
    for (uint32_t i = 0; i < c.windowWords; ++i) {
        HW_WR_REG32_RAW(kRam + 4u * i, c.window[i]);
    }
    // Window words went to the first RAM; bit 24 switches to the second for ram2, and switching
    // back leaves the first in the window.
    HW_WR_REG32_RAW(kReg7, 1u << 24);
    for (uint32_t i = 0; i < c.ram2Words; ++i) {
        HW_WR_REG32_RAW(kRam + 4u * i, c.ram2[i]);
    }
    HW_WR_REG32_RAW(kReg7, 0u);
    for (uint32_t i = 0; i < c.numRegs; ++i) {
        HW_WR_REG32_RAW(kCtrl + c.regs[i].offset, c.regs[i].value);
    }
    for (uint32_t s = 0; s < c.numSets; ++s) {
        for (uint32_t w = 0; w < 8u; ++w) {
            HW_WR_REG32_RAW(kParams + 32u * s + 4u * w, c.sets[s][w]);
        }
    }
    // First set 0, last numSets - 1: 3 sets give 2 << 17 = 0x40000 ORed with the loop count, so a
    // case needs at least one set.
    HW_WR_REG32_RAW(kReg16, c.loops | ((c.numSets - 1u) << 17));
    HW_WR_REG32_RAW(kReg1, 0x38u);
    HW_WR_REG32_RAW(kReg1, 0x3Fu);
    while ((HW_RD_REG32_RAW(kNvicIspr1) & kDoneLineBit) == 0u) {
    }
    for (uint32_t i = 0; i < c.numOutputs; ++i) {
        const HwaBlock &b = c.outputs[i];
        for (uint32_t k = 0; k < b.size; ++k) {
            // Only the first differing byte is reported, and the return also skips the hash check.
            if (mem[b.offset + k] != b.data[k]) {
                ADD_FAILURE() << c.name << ": byte at offset 0x" << std::hex << b.offset + k << " is 0x"
                              << static_cast<unsigned>(mem[b.offset + k]) << ", expected 0x"
                              << static_cast<unsigned>(b.data[k]);
                return;
            }
        }
    }
    // Catches writes outside the listed outputs.
    EXPECT_EQ(fnv1a(mem, 0x10000u), c.memHash) << c.name << ": the model wrote outside the expected outputs";
    EXPECT_EQ(HW_RD_REG32_RAW(kPeakCount), c.peakCount) << c.name;
}

}  // namespace

#include "hwa_cases.h"
