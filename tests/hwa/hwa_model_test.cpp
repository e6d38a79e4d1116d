// The accelerator model's registers and sequencer: reset values, triggers and
// their latches (a table of trigger scenarios), loops, completion signals,
// stop and reset, memories, the memory-initialisation handshakes, time, and
// refusals.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "hw_access.h"
#include "sim/bus.h"
#include "sim/machine.h"
#include "sim/testing.h"

namespace {

// Control registers start at kCtrl, parameter sets at kParams with 8 words each, and the RAM
// window at kRam.
constexpr uint32_t kCtrl = 0x55010000u;
constexpr uint32_t kReg1 = kCtrl + 0x000u;
constexpr uint32_t kReg2 = kCtrl + 0x004u;
constexpr uint32_t kReg3 = kCtrl + 0x008u;
constexpr uint32_t kReg7 = kCtrl + 0x018u;
constexpr uint32_t kReg14 = kCtrl + 0x02Cu;
constexpr uint32_t kReg15 = kCtrl + 0x030u;
constexpr uint32_t kSig = kCtrl + 0x0A0u;
constexpr uint32_t kPeakCount = kCtrl + 0x0E8u;
constexpr uint32_t kMemInit = kCtrl + 0x104u;
constexpr uint32_t kReg16 = kCtrl + 0x12Cu;
constexpr uint32_t kParams = 0x55014000u;
constexpr uint32_t kRam = 0x55018000u;
constexpr uint32_t kIspr1 = 0xE000E204u;
constexpr uint32_t kIcpr1 = 0xE000E284u;
constexpr uint32_t kDoneBit = 1u << (50 - 32);
constexpr uint32_t kParamSetBit = 1u << (51 - 32);

uint8_t *mem() { return reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(0x55000000u)); }

int32_t rd32(uint32_t offset)
{
    int32_t v;
    std::memcpy(&v, mem() + offset, 4);
    return v;
}

void wr32(uint32_t offset, int32_t v) { std::memcpy(mem() + offset, &v, 4); }

// A set that copies one real 32-bit value from src to dst (no core operation).
void copySet(uint32_t idx, uint32_t trigger, uint32_t dmaSrc, uint32_t src, uint32_t dst, uint32_t extraW0 = 0)
{
    // Word 0 carries the trigger mode in its low bits, the DMA source from bit 3, and extraW0,
    // where tests put per-set completion flags; word 1 packs the source offset low and the
    // destination high.
    const uint32_t w[8] = {trigger | (dmaSrc << 3) | (7u << 21) | extraW0,
                           src | (dst << 16),
                           (1u << 12) | (1u << 13) | (1u << 14) | (1u << 28) | (1u << 29) | (1u << 30),
                           0,
                           0,
                           8u << 16,
                           0,
                           0};
    for (uint32_t i = 0; i < 8; ++i) {
        // Set idx word i lives at kParams + 32 * idx + 4 * i, e.g. set 1 word 2 at kParams + 0x28.
        HW_WR_REG32_RAW(kParams + 32u * idx + 4u * i, w[i]);
    }
}

void program(uint32_t first, uint32_t last, uint32_t loops)
{
    // Loop count low, first set from bit 12, last set from bit 17: program(0, 2, 1) writes
    // 0x40001.
    HW_WR_REG32_RAW(kReg16, loops | (first << 12) | (last << 17));
}

void enable()
{
    // 0x38 is written first and kept in the enabling write; a write of 0x7 alone is refused, and
    // 0x38 by itself is how the tests below disable.
    HW_WR_REG32_RAW(kReg1, 0x38u);
    HW_WR_REG32_RAW(kReg1, 0x3Fu);
}

// Lets the engine run for a while (every register read costs time).
void spin(uint32_t reads)
{
    // The reads only let simulated time pass; their values are discarded.
    for (uint32_t i = 0; i < reads; ++i) {
        (void)HW_RD_REG32_RAW(kReg14);
    }
}

// Reads without clearing, so the bit stays set until written to kIcpr1.
bool pending(uint32_t bit) { return (HW_RD_REG32_RAW(kIspr1) & bit) != 0u; }

void waitDone()
{
    // Spins forever if done never becomes pending.
    while (!pending(kDoneBit)) {
    }
}

struct DmaLog : sim::DmaEventSink {
    std::vector<uint32_t> events;
    void dma_event(uint32_t event) override { events.push_back(event); }
};
DmaLog gDma;

}  // namespace

SIM_TEST(HwaModel, ResetValues)
{
    EXPECT_EQ(HW_RD_REG32_RAW(kReg1), 0u);
    EXPECT_EQ(HW_RD_REG32_RAW(kReg16), 0u);
    EXPECT_EQ(HW_RD_REG32_RAW(kPeakCount), 0u);
    for (uint32_t k = 0; k < 16; ++k) {
        // Register k reads 1 << k, e.g. 0x200 for source 9; the trigger steps write these values
        // back.
        EXPECT_EQ(HW_RD_REG32_RAW(kSig + 4u * k), 1u << k) << k;
    }
    EXPECT_EQ(HW_RD_REG32_RAW(kParams + 32u * 31u + 28u), 0u);
}

namespace {

constexpr uint32_t kImmediate = 0;
constexpr uint32_t kSoftware = 1;
constexpr uint32_t kDma = 3;

// One step of a trigger scenario.
struct Step {
    enum Op : uint8_t {
        kStore,                  // a: offset, b: value
        kCopySet,                // a: set, b: trigger mode, c: DMA source, d: from, e: to
        kProgram,                // a: first set, b: last set, c: loops
        kEnable,
        kSoftwareTrigger,        // HWACCREG3 bit 0
        kDmaTrigger,             // a: source, its signature written to the trigger register
        kDmaTriggerByte,         // a: source, the same through the one byte lane that holds it
        kSpin,                   // a: register reads
        kWaitDone,
        kExpectStored,           // a: offset, b: value
        kExpectNotDone,
        kExpectTriggerReadsZero,
    } op;
    uint32_t a = 0, b = 0, c = 0, d = 0, e = 0;
};

struct TriggerCase {
    const char *what;
    std::vector<Step> steps;
};

// run_on_core takes a function without arguments, so the case reaches runTriggerCase through this
// pointer, set before each run.
const TriggerCase *gTriggerCase = nullptr;

void runTriggerCase()
{
    // Only the first 0x40 bytes are cleared; the cases use offsets 0x0 to 0x20 and expect
    // destinations to read 0 until a set runs.
    std::memset(mem(), 0, 0x40);  // as at power-on
    for (const Step &s : gTriggerCase->steps) {
        switch (s.op) {
        case Step::kStore:
            wr32(s.a, static_cast<int32_t>(s.b));
            break;
        case Step::kCopySet:
            copySet(s.a, s.b, s.c, s.d, s.e);
            break;
        case Step::kProgram:
            program(s.a, s.b, s.c);
            break;
        case Step::kEnable:
            enable();
            break;
        case Step::kSoftwareTrigger:
            HW_WR_REG32_RAW(kReg3, 1u);
            break;
        case Step::kDmaTrigger:
            HW_WR_REG32_RAW(kReg2, HW_RD_REG32_RAW(kSig + 4u * s.a));
            break;
        case Step::kDmaTriggerByte: {
            // Each byte lane holds 8 sources: source 9 is in lane 1, whose signature byte 0x02 at
            // kSig + 36 + 1 goes to kReg2 + 1, assuming little-endian lanes.
            const uint32_t lane = s.a / 8u;
            HW_WR_REG8_RAW(kReg2 + lane, static_cast<uint8_t>(HW_RD_REG8_RAW(kSig + 4u * s.a + lane)));
            break;
        }
        case Step::kSpin:
            spin(s.a);
            break;
        case Step::kWaitDone:
            waitDone();
            break;
        case Step::kExpectStored:
            EXPECT_EQ(rd32(s.a), static_cast<int32_t>(s.b)) << "offset 0x" << std::hex << s.a;
            break;
        case Step::kExpectNotDone:
            EXPECT_FALSE(pending(kDoneBit));
            break;
        case Step::kExpectTriggerReadsZero:
            EXPECT_EQ(HW_RD_REG32_RAW(kReg3), 0u);
            break;
        }
    }
}

}  // namespace

// Each case runs after a reset of the device.
TEST(HwaModel, TriggersStartTheirSets)
{
    using S = Step;
    // In the last case the trigger arrives before enabling, is dropped, and nothing runs
    // afterwards.
    const TriggerCase cases[] = {
        {"immediate sets run on enable and signal done, never inside the enabling write",
         {{S::kStore, 0x0, 11}, {S::kCopySet, 0, kImmediate, 0, 0x0, 0x10}, {S::kCopySet, 1, kImmediate, 0, 0x10, 0x20},
          {S::kProgram, 0, 1, 1}, {S::kEnable}, {S::kExpectNotDone}, {S::kWaitDone}, {S::kExpectStored, 0x20, 11}}},
        {"a software trigger starts the set and reads 0",
         {{S::kStore, 0x0, 5}, {S::kCopySet, 0, kSoftware, 0, 0x0, 0x10}, {S::kProgram, 0, 0, 1}, {S::kEnable},
          {S::kSpin, 200}, {S::kExpectStored, 0x10, 0}, {S::kSoftwareTrigger}, {S::kExpectTriggerReadsZero},
          {S::kWaitDone}, {S::kExpectStored, 0x10, 5}}},
        // Ping waits on source 0, pong on source 1; pong's trigger arrives
        // first and is kept until the engine reaches the pong set.
        {"DMA triggers latch until their set is reached",
         {{S::kStore, 0x0, 1}, {S::kStore, 0x4, 2}, {S::kCopySet, 0, kDma, 0, 0x0, 0x10},
          {S::kCopySet, 1, kDma, 1, 0x4, 0x14}, {S::kProgram, 0, 1, 1}, {S::kEnable}, {S::kDmaTrigger, 1},
          {S::kSpin, 200}, {S::kExpectStored, 0x10, 0}, {S::kExpectStored, 0x14, 0}, {S::kDmaTrigger, 0},
          {S::kWaitDone}, {S::kExpectStored, 0x10, 1}, {S::kExpectStored, 0x14, 2}}},
        {"byte writes of the trigger register trigger their lanes",
         {{S::kStore, 0x0, 9}, {S::kCopySet, 0, kDma, 9, 0x0, 0x10}, {S::kProgram, 0, 0, 1}, {S::kEnable},
          {S::kDmaTriggerByte, 9}, {S::kWaitDone}, {S::kExpectStored, 0x10, 9}}},
        {"triggers while disabled are ignored and enabling clears the latches",
         {{S::kStore, 0x0, 3}, {S::kCopySet, 0, kSoftware, 0, 0x0, 0x10}, {S::kProgram, 0, 0, 1},
          {S::kSoftwareTrigger}, {S::kEnable}, {S::kSpin, 200}, {S::kExpectStored, 0x10, 0}, {S::kExpectNotDone}}},
    };
    for (const TriggerCase &c : cases) {
        SCOPED_TRACE(c.what);
        gTriggerCase = &c;
        // Each case runs on the simulated core in turn, reading gTriggerCase.
        sim::testing::run_on_core(runTriggerCase);
    }
}

SIM_TEST(HwaModel, LoopsRunTheChainRepeatedly)
{
    wr32(0x0, 4);
    // Software-triggered, with bit 7 raising the parameter-set interrupt each time the set
    // finishes.
    copySet(0, 1, 0, 0x0, 0x10, 1u << 7);
    program(0, 0, 3);
    enable();
    for (int i = 0; i < 3; ++i) {
        HW_WR_REG32_RAW(kReg3, 1u);
        // Waiting for and clearing this bit paces one trigger per loop; without the clear, later
        // waits would return at once on the old bit.
        while (!pending(kParamSetBit)) {
        }
        HW_WR_REG32_RAW(kIcpr1, kParamSetBit);
    }
    waitDone();
    EXPECT_EQ(rd32(0x10), 4);
}

SIM_TEST(HwaModel, ZeroLoopsSignalsDoneWithoutRunningASet)
{
    wr32(0x0, 8);
    copySet(0, 0, 0, 0x0, 0x10);
    program(0, 0, 0);
    enable();
    // Zero loops raises done without running set 0, so 0x10 stays unwritten.
    waitDone();
    EXPECT_EQ(rd32(0x10), 0);
}

SIM_TEST(HwaModel, ParameterSetDoneStatusInterruptAndDmaRequest)
{
    sim::Machine::instance().bus().attach_dma(1, gDma);
    gDma.events.clear();
    // Set 0 has only its completion flag, set 1 only a DMA request on channel 15, set 2 both with
    // channel 2.
    copySet(0, 0, 0, 0x0, 0x10, (1u << 7));
    copySet(1, 0, 0, 0x0, 0x14, (1u << 8) | (15u << 9));
    copySet(2, 0, 0, 0x0, 0x18, (1u << 7) | (1u << 8) | (2u << 9));
    program(0, 2, 1);
    enable();
    waitDone();
    // Status bits 0 and 2 match the sets with bit 7; events come from set 1 then set 2, channel 2
    // arriving as 8.
    EXPECT_EQ(HW_RD_REG32_RAW(kReg14), 0x5u);
    EXPECT_TRUE(pending(kParamSetBit));
    ASSERT_EQ(gDma.events.size(), 2u);
    EXPECT_EQ(gDma.events[0], 21u);  // accelerator DMA channel 15 is EDMA channel 21
    EXPECT_EQ(gDma.events[1], 8u);
    // Writing 1 clears status bit 0: 0x5 becomes 0x4.
    HW_WR_REG32_RAW(kReg15, 0x1u);
    EXPECT_EQ(HW_RD_REG32_RAW(kReg14), 0x4u);
}

SIM_TEST(HwaModel, DisablingStopsASetInFlightAndItWritesNothing)
{
    // A 1024-point FFT takes thousands of cycles.
    const uint32_t w[8] = {(1u << 14) | (0u << 21), 0x4000u << 16, 1023u | (1023u << 16) | (1u << 29), 8u | (8u << 16),
                           0,                        (8u << 12),   (10u << 2),                       0};
    for (uint32_t i = 0; i < 8; ++i) {
        HW_WR_REG32_RAW(kParams + 4u * i, w[i]);
    }
    // A nonzero input makes the finished output at 0x4004 nonzero, so zero there shows nothing was
    // written.
    mem()[0x2] = 1;
    program(0, 0, 1);
    enable();
    spin(10);
    HW_WR_REG32_RAW(kReg1, 0x38u);
    // Far beyond the roughly 4300 reads LongerSetsTakeLonger needs for this FFT, so a stopped set
    // is not merely slow.
    spin(20000);
    EXPECT_EQ(rd32(0x4004), 0);
    EXPECT_FALSE(pending(kDoneBit));
    enable();  // restarts from the first set
    waitDone();
    EXPECT_NE(rd32(0x4004), 0);
}

SIM_TEST(HwaModel, ResetClearsStatusButKeepsProgramming)
{
    copySet(0, 0, 0, 0x0, 0x10, 1u << 7);
    program(0, 0, 1);
    enable();
    waitDone();
    EXPECT_EQ(HW_RD_REG32_RAW(kReg14), 1u);
    // 0x1C0 with the disabled bits resets; the next write of 0x38 drops it again.
    HW_WR_REG32_RAW(kReg1, 0x38u | 0x1C0u);
    HW_WR_REG32_RAW(kReg1, 0x38u);
    EXPECT_EQ(HW_RD_REG32_RAW(kReg14), 0u);
    EXPECT_EQ(HW_RD_REG32_RAW(kReg16), 1u);
    // copySet's word 0 for trigger 0 and source 0 with flag bit 7, kept through the reset.
    EXPECT_EQ(HW_RD_REG32_RAW(kParams), (7u << 21) | (1u << 7));
}

SIM_TEST(HwaModel, MemoryInitialisationAndRamWindowBanks)
{
    mem()[0x4000] = 0xAA;
    mem()[0x8000] = 0xBB;
    HW_WR_REG32_RAW(kRam + 8u, 0x11111111u);
    // Bit 24 of kReg7 switches the window to the second RAM; 0 switches back, and each RAM keeps
    // its own word 2.
    HW_WR_REG32_RAW(kReg7, 1u << 24);
    HW_WR_REG32_RAW(kRam + 8u, 0x22222222u);
    EXPECT_EQ(HW_RD_REG32_RAW(kRam + 8u), 0x22222222u);
    HW_WR_REG32_RAW(kReg7, 0u);
    EXPECT_EQ(HW_RD_REG32_RAW(kRam + 8u), 0x11111111u);
    HW_WR_REG32_RAW(kMemInit, 0x12u);  // bank 1 and the window RAM
    // Reads 0 once done; bank 1 at 0x4000 and the first RAM are cleared, while 0x8000 and the
    // second RAM keep their values.
    EXPECT_EQ(HW_RD_REG32_RAW(kMemInit), 0u);
    EXPECT_EQ(mem()[0x4000], 0u);
    EXPECT_EQ(mem()[0x8000], 0xBBu);
    EXPECT_EQ(HW_RD_REG32_RAW(kRam + 8u), 0u);
    HW_WR_REG32_RAW(kReg7, 1u << 24);
    EXPECT_EQ(HW_RD_REG32_RAW(kRam + 8u), 0x22222222u);
}

SIM_TEST(HwaModel, LongerSetsTakeLonger)
{
    // A 1024-point FFT (about 8000 cycles) is not done after a few hundred
    // register reads but is done after enough of them.
    const uint32_t w[8] = {(1u << 14), 0x4000u << 16, 1023u | (1023u << 16) | (1u << 29), 8u | (8u << 16),
                           0,          (8u << 12),    (10u << 2),                                          0};
    for (uint32_t i = 0; i < 8; ++i) {
        HW_WR_REG32_RAW(kParams + 4u * i, w[i]);
    }
    program(0, 0, 1);
    enable();
    spin(300);
    EXPECT_FALSE(pending(kDoneBit));
    spin(4000);
    EXPECT_TRUE(pending(kDoneBit));
}

TEST(HwaModel, RefusesASetItCannotRun)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    // An 8-point FFT of 9 samples.
                    const uint32_t w[8] = {(1u << 14), 0x100u << 16, 8u | (1u << 12) | (7u << 16), 2u, 0, 0, 3u << 2, 0};
                    for (uint32_t i = 0; i < 8; ++i) {
                        HW_WR_REG32_RAW(kParams + 4u * i, w[i]);
                    }
                    program(0, 0, 1);
                    enable();
                }),
                ::testing::ExitedWithCode(72), "parameter set 0 refused: 9 samples for a 8-point FFT");
}

TEST(HwaModel, RefusesAnAccessPastTheLocalMemory)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    copySet(0, 0, 0, 0xFFFCu, 0x10);
                    HW_WR_REG32_RAW(kParams + 12u, 4u);  // A step 4 over one sample: fine
                    // Two samples 4 bytes apart from 0xFFFC reach 0x10000 = 65536, one past the 64
                    // KB memory.
                    HW_WR_REG32_RAW(kParams + 8u, HW_RD_REG32_RAW(kParams + 8u) | 1u);  // two samples
                    program(0, 0, 1);
                    enable();
                }),
                ::testing::ExitedWithCode(72), "source access past the local memory at offset 65536");
}

TEST(HwaModel, ReportsALostTrigger)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    copySet(0, 3, 0, 0x0, 0x10);
                    program(0, 0, 1);
                    enable();
                    // Set 0 waits on source 0, so source 4's trigger stays latched and the second
                    // finds it still set.
                    HW_WR_REG32_RAW(kReg2, 1u << 4);
                    HW_WR_REG32_RAW(kReg2, 1u << 4);
                }),
                ::testing::ExitedWithCode(72), "DMA trigger of source mask 0x0010 lost");
}

TEST(HwaModel, RefusesEnablingWithClocksOff)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    program(0, 0, 1);
                    HW_WR_REG32_RAW(kReg1, 0x7u);
                }),
                ::testing::ExitedWithCode(72), "enabled with its clocks off");
}

TEST(HwaModel, UnknownRegisterIsABusError)
{
    // Offset 0x00C is not a register; a bus error exits with 68 rather than 72.
    EXPECT_EXIT(sim::testing::run_on_core([] { (void)HW_RD_REG32_RAW(kCtrl + 0x00Cu); }),
                ::testing::ExitedWithCode(68), "unknown register at offset 0x00C");
}

SIM_TEST(HwaModel, FftAgreesWithTheExactDftWithinTheStatedBound)
{
    // 128-point FFT of complex 16-bit samples read with scale 8, written as
    // 32-bit values with scale 8: the bins in internal units.
    constexpr uint32_t n = 7;
    constexpr uint32_t size = 1u << n;
    int16_t *x = reinterpret_cast<int16_t *>(mem());
    uint32_t seed = 12345u;
    double sumAbs = 0;
    for (uint32_t i = 0; i < 2 * size; ++i) {
        seed = seed * 1103515245u + 12345u;
        x[i] = static_cast<int16_t>(seed >> 16);
    }
    for (uint32_t i = 0; i < size; ++i) {
        sumAbs += std::hypot(256.0 * x[2 * i], 256.0 * x[2 * i + 1]);
    }
    const uint32_t w[8] = {(1u << 14), 0x4000u << 16, (size - 1u) | ((size - 1u) << 16) | (1u << 14) | (1u << 29) | (1u << 30),
                           4u | (8u << 16), 0, (8u << 12) | (8u << 16), n << 2, 0};
    for (uint32_t i = 0; i < 8; ++i) {
        HW_WR_REG32_RAW(kParams + 4u * i, w[i]);
    }
    program(0, 0, 1);
    enable();
    waitDone();
    // 0.75 per point plus n stages of sumAbs / 2^20: for size 128, 96 + 7 * sumAbs / 1048576.
    const double bound = 0.75 * size + n * std::ldexp(sumAbs, -20);
    double worst = 0;
    for (uint32_t k = 0; k < size; ++k) {
        double re = 0;
        double im = 0;
        for (uint32_t a = 0; a < size; ++a) {
            const double phi = -2.0 * 3.14159265358979323846 * k * a / size;
            // Each sample pair stores the imaginary part first; each bin is written imaginary at
            // 8k, real at 8k + 4.
            const double xr = 256.0 * x[2 * a + 1];
            const double xi = 256.0 * x[2 * a];
            re += xr * std::cos(phi) - xi * std::sin(phi);
            im += xr * std::sin(phi) + xi * std::cos(phi);
        }
        const double gotIm = rd32(0x4000u + 8u * k);
        const double gotRe = rd32(0x4004u + 8u * k);
        worst = std::max(worst, std::hypot(gotRe - re, gotIm - im));
    }
    EXPECT_LE(worst, bound);
    EXPECT_GT(worst, 0.0);  // fixed point: not the exact transform
}

namespace {

// A pass-through of 16 real 32-bit values from 0x0 to 0x100 with K = `count`
// outputs per row and `skip` skipped.
void skipSet(uint32_t count, uint32_t skip)
{
    // The count minus one sits from bit 16 of word 2, the skip from bit 20 of word 5.
    const uint32_t w[8] = {7u << 21,
                           0x0u | (0x100u << 16),
                           15u | (7u << 12) | ((count - 1u) << 16) | (7u << 28),
                           4u | (4u << 16),
                           0,
                           (8u << 16) | (skip << 20),
                           0,
                           0};
    for (uint32_t i = 0; i < 8; ++i) {
        HW_WR_REG32_RAW(kParams + 4u * i, w[i]);
    }
}

}  // namespace

SIM_TEST(HwaModel, TheOutputCountIncludesTheSkippedOutputs)
{
    for (int32_t i = 0; i < 16; ++i) {
        wr32(4u * i, 100 + i);
        wr32(0x100u + 4u * i, -1);
    }
    skipSet(16, 1);
    program(0, 0, 1);
    enable();
    waitDone();
    // With skip 1 the first core output is dropped: position o gets input o + 1, so 101 to 115.
    for (uint32_t o = 0; o < 15; ++o) {
        EXPECT_EQ(rd32(0x100u + 4u * o), 101 + static_cast<int32_t>(o)) << o;  // core output o + 1
    }
    EXPECT_EQ(rd32(0x100u + 4u * 15u), -1);  // K - skip = 15 values: position 15 untouched
}

TEST(HwaModel, RefusesSkipsThatLeaveNothingOrReachPastTheCoreOutputs)
{
    struct Case {
        uint32_t count, skip;
        const char *reason;
    };
    // 16 inputs give at most 16 outputs: skipping all leaves none, and 17 reaches output 16.
    // Parentheses are escaped as the message is a regular expression.
    const Case cases[] = {
        {16, 16, "16 skipped outputs of 16 leave nothing to write"},
        {17, 1, "output 16 past the last core output \\(16\\)"},
    };
    // Static so the capture-free lambda can read the current case.
    static Case current;
    for (const Case &c : cases) {
        current = c;
        EXPECT_EXIT(sim::testing::run_on_core([] {
                        skipSet(current.count, current.skip);
                        program(0, 0, 1);
                        enable();
                        spin(1000);
                    }),
                    ::testing::ExitedWithCode(72), c.reason);
    }
}
