// MPU, address translation, cache operations and the cycle counter.
#include <cstring>
#include <vector>

#include <kernel/dpl/AddrTranslateP.h>
#include <kernel/dpl/CacheP.h>
#include <kernel/dpl/CycleCounterP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/MpuP_armv7.h>

#include "cpu_m4.h"
#include "hw_access.h"
#include "sim/machine.h"
#include "sim/models/frame_timer.h"
#include "sim/testing.h"

namespace {

// ARMv7-M MPU control, region number, region base address and region attribute-and-size registers,
// read back directly to check what MpuP wrote.
constexpr uint32_t kMpuCtrl = 0xE000ED94u;
constexpr uint32_t kMpuRnr = 0xE000ED98u;
constexpr uint32_t kMpuRbar = 0xE000ED9Cu;
constexpr uint32_t kMpuRasr = 0xE000EDA0u;

// Enabled, cacheable, bufferable, TEX 1, full read-write access; sharable and execute-never keep
// their init defaults, 1 and 0.
MpuP_RegionAttrs ramAttrs()
{
    MpuP_RegionAttrs a;
    MpuP_RegionAttrs_init(&a);
    a.isEnable = 1u;
    a.isCacheable = 1u;
    a.isBufferable = 1u;
    a.tex = 1u;
    a.accessPerm = MpuP_AP_ALL_RW;
    return a;
}

struct Region {
    uint32_t rbar;
    uint32_t rasr;
};
// The number register must be written first, since the base and attribute registers show whichever
// region it selects. The low five bits of the base read back as the region number and valid fields
// and are cleared.
Region readRegion(uint32_t n)
{
    HW_WR_REG32_RAW(kMpuRnr, n);
    return {HW_RD_REG32_RAW(kMpuRbar) & ~0x1Fu, HW_RD_REG32_RAW(kMpuRasr)};
}

sim::Bus &bus() { return sim::Machine::instance().bus(); }

}  // namespace

// The program's MPU table: the whole space (shareable, execute-never) and
// the local RAM with its bus alias (cacheable, executable).
extern "C" {
// Three regions with the background region enabled; tests below change numRegions and
// enableBackgroundRegion in place.
MpuP_Config gMpuConfig = {3u, 1u, 1u};
// Sized beyond the three entries used so that larger numRegions values still index inside the
// array. Size n covers 2^(n+1) bytes: 31 is the 4 GiB space, 18 is 512 KiB.
MpuP_RegionConfig gMpuRegionConfig[MpuP_MAX_REGIONS + 8] = {
    {0x00000000u, 31u, {1u, 0u, 0u, 1u, 1u, 0u, MpuP_AP_ALL_RW, 0u}},
    {0x00400000u, 18u, {1u, 1u, 1u, 0u, 0u, 1u, MpuP_AP_ALL_RW, 0u}},
    {0x22400000u, 18u, {1u, 1u, 1u, 0u, 0u, 1u, MpuP_AP_ALL_RW, 0u}},
};
}

SIM_TEST(MpuP, RegionAttributeDefaultsAndEncoding)
{
    MpuP_RegionAttrs a;
    std::memset(&a, 0xFF, sizeof a);
    MpuP_RegionAttrs_init(&a);
    EXPECT_EQ(a.isEnable, 0u);
    EXPECT_EQ(a.isCacheable, 0u);
    EXPECT_EQ(a.isBufferable, 0u);
    EXPECT_EQ(a.isSharable, 1u);
    EXPECT_EQ(a.isExecuteNever, 0u);
    EXPECT_EQ(a.tex, 0u);
    EXPECT_EQ(a.accessPerm, MpuP_AP_S_RW_U_R);
    EXPECT_EQ(a.subregionDisableMask, 0u);

    MpuP_RegionAttrs ram = ramAttrs();
    ram.isSharable = 0u;
    // Worked: enable bit 0 plus size 18 at bits 5:1 gives 0x25, B and C at bits 16 and 17 plus TEX
    // 1 at bits 21:19 gives 0xB0000, AP 3 at bits 26:24 gives 0x03000000, and sharable is cleared.
    EXPECT_EQ(MpuP_getAttrsAndSize(&ram, 18u), 0x030B0025u);
    // Every field is masked to its width.
    MpuP_RegionAttrs wide = {0xFFu, 0xFFu, 0xFFu, 0xFFu, 0xFFu, 0xFFu, 0xFFu, 0xA5u};
    // Worked: size 0xFF masks to 31 (0x3E), subregion mask 0xA5 lands at bits 15:8, B, C and S
    // give 0x70000, TEX 7 gives 0x380000, AP 7 gives 0x07000000 and XN bit 28 gives 0x10000000.
    EXPECT_EQ(MpuP_getAttrsAndSize(&wide, 0xFFu), 0x173FA53Fu);
}

SIM_TEST(MpuP, SetRegionAlignsTheBaseDownToTheRegionSize)
{
    HwiP_init();
    MpuP_RegionAttrs a = ramAttrs();
    struct Case {
        uint32_t region;
        uint32_t addr;
        uint32_t size;
        uint32_t base;
    };
    // The base is cleared below 2^(size+1). Size 18 keeps bits above 512 KiB, size 4 keeps the
    // 32-byte boundary 0x2240FFE0, and size 30 rounds 0x87654321 down to 2 GiB.
    const Case cases[] = {
        {1u, 0x00400123u, 18u, 0x00400000u},
        {7u, 0x12345678u, 31u, 0x00000000u},  // the whole space
        {2u, 0x2240FFE7u, 4u, 0x2240FFE0u},   // 32 bytes, the smallest region
        {0u, 0x87654321u, 30u, 0x80000000u},
    };
    for (const Case &c : cases) {
        MpuP_setRegion(c.region, reinterpret_cast<void *>(static_cast<uintptr_t>(c.addr)), c.size, &a);
        const Region r = readRegion(c.region);
        EXPECT_EQ(r.rbar, c.base) << c.region;
        EXPECT_EQ(r.rasr, MpuP_getAttrsAndSize(&a, c.size)) << c.region;
    }
    // Setting regions while the MPU is off leaves it off.
    EXPECT_EQ(MpuP_isEnable(), 0u);
}

SIM_TEST(MpuP, InitProgramsTheTableAndSwitchesTheMpuOn)
{
    HwiP_init();
    // Programs the first numRegions entries of gMpuRegionConfig, then enables the MPU.
    MpuP_init();
    EXPECT_EQ(MpuP_isEnable(), 1u);
    EXPECT_EQ(HW_RD_REG32_RAW(kMpuCtrl), 7u);  // enable, during faults, background region
    for (uint32_t i = 0; i < 3u; i++) {
        const Region r = readRegion(i);
        EXPECT_EQ(r.rbar, gMpuRegionConfig[i].baseAddr) << i;
        EXPECT_EQ(r.rasr, MpuP_getAttrsAndSize(&gMpuRegionConfig[i].attrs, gMpuRegionConfig[i].size)) << i;
    }
    // Region 0 worked: enable, size 31 (0x3E), sharable bit 18, AP 3 and execute-never bit 28 give
    // 0x1304003F.
    EXPECT_EQ(readRegion(0).rasr, 0x1304003Fu);
    // A region set while the MPU is on leaves it on.
    MpuP_RegionAttrs a = ramAttrs();
    MpuP_setRegion(3u, reinterpret_cast<void *>(0x00480000u), 17u, &a);
    EXPECT_EQ(MpuP_isEnable(), 1u);
    MpuP_disable();
    EXPECT_EQ(HW_RD_REG32_RAW(kMpuCtrl), 0u);
    // Without the background region the control value loses bit 2 of 7, giving 3. The field is put
    // back afterwards so later tests see the table's setting.
    gMpuConfig.enableBackgroundRegion = 0u;
    MpuP_enable();
    EXPECT_EQ(HW_RD_REG32_RAW(kMpuCtrl), 3u);
    gMpuConfig.enableBackgroundRegion = 1u;
    EXPECT_EQ(Cpu_getBasepri(), 0xE0u);  // as HwiP_init left it: the critical sections nest
}

TEST(MpuPDeathTest, RegionNumbersBeyondTheCoresEightStopSilently)
{
    // Stopped by the silent assertion (65), never reaching the core's
    // region-number register with a region it does not have.
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    MpuP_RegionAttrs a = ramAttrs();
                    MpuP_setRegion(8u, nullptr, 31u, &a);
                }),
                ::testing::ExitedWithCode(65), "assertion stop");
    const uint32_t counts[] = {9u, 16u};
    for (uint32_t n : counts) {
        // The lambda captures nothing, so each count reaches it through this static.
        static uint32_t regions;
        regions = n;
        EXPECT_EXIT(sim::testing::run_on_core([] {
                        gMpuConfig.numRegions = regions;
                        MpuP_init();
                    }),
                    ::testing::ExitedWithCode(65), "assertion stop")
            << n;
    }
}

SIM_TEST(MpuP, EightRegionsAreAccepted)
{
    gMpuConfig.numRegions = 8u;
    for (uint32_t i = 3u; i < 8u; i++) {
        // Regions 3 to 7 copy region 1, so region 7 reads back base 0x00400000.
        gMpuRegionConfig[i] = gMpuRegionConfig[1];
    }
    MpuP_init();
    EXPECT_EQ(readRegion(7u).rbar, 0x00400000u);
}

namespace {
// A register block for the translator, backed by memory, for these tests.
constexpr uint32_t kRat = 0x4E000000u;
// Reads one register word of the translator block from the bus model.
uint32_t ratWord(uint32_t offset) { return bus().peek(kRat + offset, 4); }
// The block is mapped once per process; the flag keeps repeated tests from mapping it again.
void mapRat()
{
    static bool mapped;
    if (!mapped) {
        sim::Machine::instance().map_device_memory(kRat, 0x1000u, "test region translator");
        mapped = true;
    }
}
}  // namespace

SIM_TEST(AddrTranslateP, IdentityWithoutRegions)
{
    AddrTranslateP_Params p;
    p.numRegions = 5u;
    AddrTranslateP_Params_init(&p);
    EXPECT_EQ(p.numRegions, 0u);
    EXPECT_EQ(p.ratBaseAddr, 0u);
    EXPECT_EQ(p.regionConfig, nullptr);
    AddrTranslateP_init(nullptr);
    const uint64_t addrs[] = {0x56F7F000u, 0x80001234u, 0x0u, 0x1234567890ull};
    for (uint64_t a : addrs) {
        // With no regions, every address maps to its low 32 bits; for example, 0x1234567890
        // becomes 0x34567890.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(AddrTranslateP_getLocalAddr(a)), static_cast<uint32_t>(a));
    }
}

SIM_TEST(AddrTranslateP, RegionTranslatesItsRangeOnly)
{
    mapRat();
    AddrTranslateP_RegionConfig regions[2] = {
        {0x80000000u, 0x60000000u, AddrTranslateP_RegionSize_1M},
        {0x123400000000ull, 0x70000000u, AddrTranslateP_RegionSize_4G},
    };
    AddrTranslateP_Params p;
    AddrTranslateP_Params_init(&p);
    p.numRegions = 2u;
    p.ratBaseAddr = kRat;
    p.regionConfig = regions;
    // Each region occupies 16 bytes from offset 0x20: control (bit 31 enable, low bits log2 of the
    // size), local base, and the low and high words of the system address.
    AddrTranslateP_init(&p);
    EXPECT_EQ(ratWord(0x20u), 0x80000014u);  // enabled, size 20
    EXPECT_EQ(ratWord(0x24u), 0x60000000u);
    EXPECT_EQ(ratWord(0x28u), 0x80000000u);
    EXPECT_EQ(ratWord(0x2Cu), 0u);
    EXPECT_EQ(ratWord(0x30u), 0x80000020u);  // 4 GiB: no address bits kept
    // The local base 0x70000000 and the system low word are both masked to 4 GiB alignment,
    // leaving 0; the high word keeps 0x1234.
    EXPECT_EQ(ratWord(0x34u), 0u);
    EXPECT_EQ(ratWord(0x38u), 0u);
    EXPECT_EQ(ratWord(0x3Cu), 0x1234u);
    // 0x80001234 lies 0x1234 into the 1 MiB region, so it becomes 0x60001234. 0x80100000 is the
    // first address past the region and is returned unchanged.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(AddrTranslateP_getLocalAddr(0x80001234u)), 0x60001234u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(AddrTranslateP_getLocalAddr(0x80100000u)), 0x80100000u);
    // In the 4 GiB region, offset 0xABCD from 0x123400000000 is added to 0x70000000.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(AddrTranslateP_getLocalAddr(0x12340000ABCDull)), 0x7000ABCDu);
    // Sizes above 4 GiB are taken as 4 GiB; the region base keeps its unmasked bits out.
    AddrTranslateP_setRegion(kRat, 3u, 0xFFFF12345678ull, 0x00401234u, 40u, 0u);
    EXPECT_EQ(ratWord(0x50u), 32u);
    EXPECT_EQ(ratWord(0x54u), 0u);
    EXPECT_EQ(ratWord(0x5Cu), 0xFFFFu);
    // With size 12 (4 KiB) and enable set, both addresses lose their low 12 bits: 0x00401234
    // becomes 0x00401000 and 0x12345678 becomes 0x12345000.
    AddrTranslateP_setRegion(kRat, 3u, 0xFFFF12345678ull, 0x00401234u, 12u, 1u);
    EXPECT_EQ(ratWord(0x50u), 0x8000000Cu);
    EXPECT_EQ(ratWord(0x54u), 0x00401000u);
    EXPECT_EQ(ratWord(0x58u), 0x12345000u);
}

TEST(AddrTranslatePDeathTest, SixteenRegionsStopSilently)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    AddrTranslateP_Params p;
                    AddrTranslateP_Params_init(&p);
                    p.numRegions = 16u;
                    AddrTranslateP_init(&p);
                }),
                ::testing::ExitedWithCode(65), "assertion stop");
}

SIM_TEST(CacheP, OperationsDoNothing)
{
    uint32_t buf[4] = {1u, 2u, 3u, 4u};
    std::vector<sim::Access> log;
    // The log records every bus access made during the cache calls, and it must stay empty.
    bus().set_access_log(&log);
    CacheP_init();
    CacheP_enable(CacheP_TYPE_ALL);
    CacheP_disable(CacheP_TYPE_ALL);
    CacheP_wbAll(CacheP_TYPE_ALLD);
    CacheP_wbInvAll(CacheP_TYPE_ALLD);
    CacheP_wb(buf, sizeof buf, CacheP_TYPE_ALLD);
    CacheP_inv(buf, sizeof buf, CacheP_TYPE_ALLD);
    CacheP_wbInv(buf, sizeof buf, CacheP_TYPE_ALL);
    EXPECT_EQ(CacheP_getEnabled(), 0u);
    bus().set_access_log(nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(buf[0] + buf[1] + buf[2] + buf[3], 10u);
    // The type flags combine: L1 | L2 and ALLP | ALLD both give ALL, since 3 | 12 = 5 | 10 = 15.
    EXPECT_EQ(CacheP_TYPE_L1, 3u);
    EXPECT_EQ(CacheP_TYPE_L2, 12u);
    EXPECT_EQ(CacheP_TYPE_ALLP, 5u);
    EXPECT_EQ(CacheP_TYPE_ALLD, 10u);
    EXPECT_EQ(CacheP_TYPE_ALL, 15u);
}

namespace {

// Until the clock and reset module's model is on the bus, a stand-in for its
// BLOCKRESET2 register drives the frame timer's reset from bits 8:6.
class BlockReset2 : public sim::Device {
public:
    BlockReset2() : Device("test BLOCKRESET2") {}
    uint32_t read(uint32_t, uint32_t) override { return value_; }
    // Any of bits 8:6 (mask 0x1C0) holds the frame timer's reset signal at 1, and clearing all
    // three releases it. Reads return the last value written, or 0x5 before any write.
    void write(uint32_t, uint32_t, uint32_t v) override
    {
        value_ = v;
        bus().signal(sim::frame_timer::kResetSignal).set(((v >> 6) & 7u) != 0u ? 1u : 0u);
    }

private:
    uint32_t value_ = 0x5u;
};

constexpr uint32_t kBlockReset2 = 0x56040088u;

void mapBlockReset2()
{
    // Static so the device outlives its mapping; it is mapped only when nothing is at the address
    // yet.
    static BlockReset2 reg;
    if (bus().describe(kBlockReset2) == "nothing") {
        bus().map_device(kBlockReset2, 4u, reg);
    }
}

// Reading the interrupt control register at 0xE000ED04 brings the bus's time up to the core's. The
// first read fixes the start, and each loop read advances now() until the span has passed.
void waitFor(sim::Time span)
{
    (void)HW_RD_REG32_RAW(0xE000ED04u);
    const sim::Time end = bus().now() + span;
    while (bus().now() < end) {
        (void)HW_RD_REG32_RAW(0xE000ED04u);
    }
}

// The count and the virtual time it was read at (the read brings the bus's
// time up to the core's).
struct Sample {
    uint32_t count;
    sim::Time at;
};
Sample sample()
{
    // The counter is read before now(), so the time reflects that read.
    const uint32_t count = CycleCounterP_getCount32();
    return {count, bus().now()};
}

// Counts expected for the time between two samples, at 40 MHz.
double countsBetween(const Sample &a, const Sample &b)
{
    // sim::Time counts picoseconds here: 100 ms is 1e11, and multiplying by 40e6 / 1e12 gives
    // 4,000,000 counts.
    return static_cast<double>(b.at - a.at) * 40e6 / 1e12;
}

}  // namespace

SIM_TEST(CycleCounterP, CountsFortyMegahertzAndRestartsFromZero)
{
    mapBlockReset2();
    const Sample a = sample();
    waitFor(sim::milliseconds(100));
    const Sample b = sample();
    // 100 ms at 40 MHz is 4,000,000 counts. The first check allows 0.1%, and the second ties the
    // count to the exact elapsed virtual time within one count.
    EXPECT_NEAR(static_cast<double>(b.count - a.count), 4000000.0, 4000.0);
    EXPECT_NEAR(static_cast<double>(b.count - a.count), countsBetween(a, b), 1.0);

    const uint32_t before = HW_RD_REG32_RAW(kBlockReset2);
    std::vector<sim::Access> log;
    bus().set_access_log(&log);
    // The reset is expected to read the register once and write it twice: first with bits 8:6 set,
    // then with them cleared and the other bits kept.
    CycleCounterP_reset();
    const sim::Time released = bus().now();
    bus().set_access_log(nullptr);
    const Sample c = sample();
    // Counts are measured from the release instant, taken from now() right after the reset
    // returned.
    EXPECT_NEAR(static_cast<double>(c.count), countsBetween({0u, released}, c), 1.0);  // restarted at the release
    ASSERT_GE(log.size(), 3u);
    EXPECT_FALSE(log[0].is_write);
    EXPECT_TRUE(log[1].is_write);
    EXPECT_EQ(log[1].value, before | 0x1C0u);  // held in reset for one write...
    EXPECT_TRUE(log[2].is_write);
    EXPECT_EQ(log[2].value, before & ~0x1C0u);  // ...and released, other bits as read
    // The counter keeps running at the same rate after the restart.
    waitFor(sim::microseconds(10));
    const Sample d = sample();
    EXPECT_NEAR(static_cast<double>(d.count - c.count), countsBetween(c, d), 1.0);
}

SIM_TEST(FrameTimerModel, HeldAtZeroWhileTheResetSignalIsSet)
{
    sim::Signal &reset = bus().signal(sim::frame_timer::kResetSignal);
    waitFor(sim::microseconds(50));
    // 50 µs at 40 MHz is 2000 counts.
    EXPECT_GT(CycleCounterP_getCount32(), 1900u);
    reset.set(1u);
    waitFor(sim::microseconds(50));
    // While the signal is set the count stays at 0.
    EXPECT_EQ(CycleCounterP_getCount32(), 0u);
    (void)HW_RD_REG32_RAW(0xE000ED04u);  // bring the bus's time up to the core's
    reset.set(0u);
    const sim::Time released = bus().now();
    waitFor(sim::microseconds(25));
    const Sample s = sample();
    EXPECT_NEAR(static_cast<double>(s.count), countsBetween({0u, released}, s), 1.0);
    // 25 µs at 40 MHz is 1000 counts.
    EXPECT_GE(s.count, 1000u);
}
