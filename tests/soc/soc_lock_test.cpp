// Control-module locks, the CPU-to-bus address window, hardware memory
// initialisation, the fused silicon revision and the reset state of the
// blocks the start-up sequence touches, through the simulated registers.
#include <drivers/soc/soc.h>

#include "mmr_lock/rgl_mmr_lock.h"
#include "sim/cpu.h"
#include "sim/models/top_efuse.h"
#include "soc_test.h"

using namespace soctest;

namespace {

// One lock domain: the id the lock calls take, the address of its first kick register, and the two
// keys expected there and at the next word.
struct Domain {
    uint32_t id;
    uint32_t kick0;
    uint32_t key0;
    uint32_t key1;
};

// Domain 3 is the pad-configuration block: its kick pair is kPadKick0 and kPadKick1, and it takes
// the pad keys. The other domains share the MMR keys and kick at offset 0x1008 of their block.
const Domain kDomains[] = {
    {0, 0x5B021008u, RGL_MMR_KICK0_UNLOCK_KEY, RGL_MMR_KICK1_UNLOCK_KEY},
    {1, 0x56041008u, RGL_MMR_KICK0_UNLOCK_KEY, RGL_MMR_KICK1_UNLOCK_KEY},
    {2, 0x56061008u, RGL_MMR_KICK0_UNLOCK_KEY, RGL_MMR_KICK1_UNLOCK_KEY},
    {3, 0x5A000068u, RGL_PADCFG_KICK0_UNLOCK_KEY, RGL_PADCFG_KICK1_UNLOCK_KEY},
    {4, 0x5A041008u, RGL_MMR_KICK0_UNLOCK_KEY, RGL_MMR_KICK1_UNLOCK_KEY},
};

}  // namespace

SIM_TEST(SocLock, UnlockAndLockEachDomain)
{
    // In the simulated registers, bit 0 of the first kick register reads 1 only while the domain
    // is unlocked. Unlocking must write exactly key0 and then key1, and locking must write zeros
    // to the same two words.
    for (const Domain &d : kDomains) {
        EXPECT_EQ(rd(d.kick0) & 1u, 0u) << "domain " << d.id << " starts locked";
        AccessLog log;
        SOC_controlModuleUnlockMMR(d.id, 7);
        auto writes = log.writes();
        ASSERT_EQ(writes.size(), 2u) << d.id;
        EXPECT_EQ(writes[0].addr, d.kick0) << d.id;
        EXPECT_EQ(writes[0].value, d.key0) << d.id;
        EXPECT_EQ(writes[1].addr, d.kick0 + 4u) << d.id;
        EXPECT_EQ(writes[1].value, d.key1) << d.id;
        EXPECT_EQ(rd(d.kick0) & 1u, 1u) << "domain " << d.id << " unlocked";

        // Clearing the log here means the lock's two writes are counted apart from the unlock's.
        log.clear();
        SOC_controlModuleLockMMR(d.id, 7);
        writes = log.writes();
        ASSERT_EQ(writes.size(), 2u) << d.id;
        EXPECT_EQ(writes[0].addr, d.kick0) << d.id;
        EXPECT_EQ(writes[0].value, 0u) << d.id;
        EXPECT_EQ(writes[1].addr, d.kick0 + 4u) << d.id;
        EXPECT_EQ(writes[1].value, 0u) << d.id;
        EXPECT_EQ(rd(d.kick0) & 1u, 0u) << "domain " << d.id << " locked";
    }
}

SIM_TEST(SocLock, UnknownDomainDoesNothing)
{
    // Ids beyond the table, including the all-ones value, must cause no bus access at all, not
    // even a read.
    for (uint32_t id : {5u, 0xFFFFFFFFu}) {
        AccessLog log;
        SOC_controlModuleUnlockMMR(id, 0);
        SOC_controlModuleLockMMR(id, 0);
        EXPECT_TRUE(log.all().empty()) << id;
    }
}

// A write to a protected register while its domain is locked is dropped, so the register keeps its
// old value. The two written values differ, so a second refusal after locking again is visible.
SIM_TEST(SocLock, ProtectedRegistersRefuseWritesWhileLocked)
{
    const struct {
        uint32_t domain;
        uint32_t addr;
    } cases[] = {{3, kPad + 0x00u}, {3, kPad + 0x38u}, {3, kPad + 0x64u}, {1, kRtiClkctl}};
    for (const auto &c : cases) {
        const uint32_t before = rd(c.addr);
        wr(c.addr, 0x1F0u);
        EXPECT_EQ(rd(c.addr), before) << std::hex << c.addr << " written while locked";
        SOC_controlModuleUnlockMMR(c.domain, 0);
        wr(c.addr, 0x1F0u);
        EXPECT_EQ(rd(c.addr), 0x1F0u) << std::hex << c.addr;
        SOC_controlModuleLockMMR(c.domain, 0);
        wr(c.addr, 0x102u);
        EXPECT_EQ(rd(c.addr), 0x1F0u) << std::hex << c.addr << " written after locking again";
    }
}

SIM_TEST(SocLock, OnlyBothKeysInOrderUnlock)
{
    const uint32_t pad = kPad + 0x3Cu;
    const struct {
        const char *what;
        uint32_t kick0;
        uint32_t kick1;
        bool first_kick1;
        bool unlocks;
    } cases[] = {
        {"both keys in order", RGL_PADCFG_KICK0_UNLOCK_KEY, RGL_PADCFG_KICK1_UNLOCK_KEY, false, true},
        {"second key first", RGL_PADCFG_KICK0_UNLOCK_KEY, RGL_PADCFG_KICK1_UNLOCK_KEY, true, false},
        {"wrong first key", 0x12345678u, RGL_PADCFG_KICK1_UNLOCK_KEY, false, false},
        {"wrong second key", RGL_PADCFG_KICK0_UNLOCK_KEY, 0u, false, false},
        {"another domain's keys", RGL_MMR_KICK0_UNLOCK_KEY, RGL_MMR_KICK1_UNLOCK_KEY, false, false},
    };
    // The value grows with each case, so every write differs from what the register holds.
    // Relocking at the top of each case discards any partial key sequence left by the case before.
    uint32_t value = 0x100u;
    for (const auto &c : cases) {
        SOC_controlModuleLockMMR(SOC_DOMAIN_ID_PADCFG, 0);
        if (c.first_kick1) {
            wr(kPadKick1, c.kick1);
            wr(kPadKick0, c.kick0);
        } else {
            wr(kPadKick0, c.kick0);
            wr(kPadKick1, c.kick1);
        }
        const uint32_t before = rd(pad);
        wr(pad, ++value);
        EXPECT_EQ(rd(pad), c.unlocks ? value : before) << c.what;
    }
}

// CPU addresses from 0x00400000 up to, but not including, 0x004C0000 gain 0x22000000, so
// 0x0045A000 becomes 0x2245A000. Addresses below or above that window, including addresses that
// are already bus addresses, pass through unchanged.
TEST(SocAddress, VirtToPhyWindows)
{
    const struct {
        uint32_t cpu;
        uint32_t bus;
    } cases[] = {
        {0x00000000u, 0x00000000u}, {0x003FFFFFu, 0x003FFFFFu}, {0x00400000u, 0x22400000u},
        {0x0045A000u, 0x2245A000u}, {0x0047FFFFu, 0x2247FFFFu}, {0x00480000u, 0x22480000u},
        {0x004A0000u, 0x224A0000u}, {0x004BFFFFu, 0x224BFFFFu}, {0x004C0000u, 0x004C0000u},
        {0x22420000u, 0x22420000u}, {0x56000000u, 0x56000000u}, {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SOC_virtToPhy(reinterpret_cast<void *>(static_cast<uintptr_t>(c.cpu))), uint64_t{c.bus})
            << std::hex << c.cpu;
    }
}

namespace {

const char *const kMemInitSignals[] = {"meminit.hwass_shrd_ram.0", "meminit.hwass_shrd_ram.1",
                                       "meminit.hwass_shrd_ram.2", "meminit.edma.0", "meminit.edma.1"};
constexpr size_t kMemInitCount = sizeof kMemInitSignals / sizeof kMemInitSignals[0];
uint32_t gPulses[kMemInitCount];

// The watch callback gets each new value of the signal and counts the nonzero ones, so a 0 to 1 to
// 0 pulse counts once.
void countRisingEdge(void *counter, uint64_t value)
{
    if (value != 0) {
        ++*static_cast<uint32_t *>(counter);
    }
}

}  // namespace

SIM_TEST(SocMemory, MemoryInitRunsEveryHandshakeToTheEnd)
{
    for (size_t i = 0; i < kMemInitCount; i++) {
        gPulses[i] = 0;
        bus().signal(kMemInitSignals[i]).watch(countRisingEdge, &gPulses[i]);
    }
    // A second round must pulse every signal once more. That only happens if the first round
    // cleared its done flags; the loop below checks that at each triple's +4 and +8 words.
    for (uint32_t round = 1; round <= 2; round++) {
        const sim::Time start = bus().now();
        SOC_memoryInit();
        EXPECT_GE(bus().now() - start, sim::microseconds(16)) << "it waited for the banks";
        for (size_t i = 0; i < kMemInitCount; i++) {
            EXPECT_EQ(gPulses[i], round) << kMemInitSignals[i];
            EXPECT_EQ(signal(kMemInitSignals[i]), 0u) << kMemInitSignals[i];
        }
        // Every done flag cleared, nothing busy.
        for (uint32_t triple : {kCtrl + 0x64u, kCtrl + 0x70u, 0x56080038u}) {
            EXPECT_EQ(rd(triple + 4u), 0u) << std::hex << triple;
            EXPECT_EQ(rd(triple + 8u), 0u) << std::hex << triple;
        }
        EXPECT_EQ(rd(kCtrl + 0x7Cu), 0u);
        EXPECT_EQ(rd(kCtrl + 0x80u), 0u);
    }
}

// One bank: writing 1 to the start word sets the status at +8 to busy. After the bank's time has
// passed, status drops and the done bit at +4 rises. The done bit is cleared only by writing 1 to
// it.
SIM_TEST(SocMemory, HandshakeRegistersOfOneBank)
{
    const uint32_t start = kCtrl + 0x70u;
    wr(start, 1u);
    EXPECT_EQ(rd(start + 8u), 1u) << "busy";
    EXPECT_EQ(rd(start + 4u), 0u);
    wr(start + 8u, 0u);  // status is read only
    EXPECT_EQ(rd(start + 8u), 1u);
    sim::cpu::idle_until(bus().now() + sim::microseconds(20));
    EXPECT_EQ(rd(start + 8u), 0u);
    EXPECT_EQ(rd(start + 4u), 1u) << "done";
    wr(start + 4u, 0u);
    EXPECT_EQ(rd(start + 4u), 1u) << "writing 0 leaves done set";
    wr(start + 4u, 1u);
    EXPECT_EQ(rd(start + 4u), 0u) << "writing 1 clears done";
}

// The revision is the row masked with 0xF. For example, 0x12345671 gives 1 and 0xFFFFFFF0 gives 0.
SIM_TEST(SocEfuse, SiliconRevisionIsTheLowNibbleOfRow18)
{
    const struct {
        uint32_t row;
        uint8_t version;
    } cases[] = {{0x00000002u, 2}, {0x12345671u, 1}, {0x0000000Fu, 15}, {0xFFFFFFF0u, 0}};
    for (const auto &c : cases) {
        sim::models::set_efuse_row18(c.row);
        EXPECT_EQ(SOC_getEfusePgVersion(), c.version) << std::hex << c.row;
    }
    // Restoring the default row leaves revision 2 for the check below and for later tests.
    sim::models::set_efuse_row18(sim::models::kDefaultEfuseRow18);
    wr(0x5A020038u, 0x5u);  // fuses cannot be written
    EXPECT_EQ(SOC_getEfusePgVersion(), 2u);
}

SIM_TEST(SocPrcm, ResetStateTheStartUpSequenceExpects)
{
    // The LDO clock field: read once, written with bits 15:13 cleared, then
    // the same value with the field set to 1.
    const uint32_t ldo = kPrcm + 0x520u;
    // 0x1234F0A5 with bits 15:13 cleared is 0x123410A5. Setting bit 13 then gives the expected
    // 0x123430A5.
    wr(ldo, 0x1234F0A5u);
    const uint32_t value = rd(ldo);
    wr(ldo, value & ~0xE000u);
    wr(ldo, (value & ~0xE000u) | 0x2000u);
    EXPECT_EQ(rd(ldo), 0x123430A5u);

    EXPECT_EQ(rd(kPrcm + 0x3Cu) & (1u << 17), 1u << 17) << "the radar front end is idle";
    EXPECT_EQ(rd(kPllStatus) & 0x100u, 0x100u) << "the PLL runs";
    // The accelerator is powered, and its power acknowledge follows the request.
    EXPECT_EQ(rd(kPrcm + 0x45Cu) & 0x100u, 0x100u);
    // Clearing bits 12:11 of the request drops acknowledge bit 8. Setting bit 12 alone raises it
    // again.
    wr(kPrcm + 0x10u, rd(kPrcm + 0x10u) & ~0x1800u);
    EXPECT_EQ(rd(kPrcm + 0x45Cu) & 0x100u, 0u);
    wr(kPrcm + 0x10u, rd(kPrcm + 0x10u) | 0x1000u);
    EXPECT_EQ(rd(kPrcm + 0x45Cu) & 0x100u, 0x100u);
}

TEST(SocModelDeathTest, UnknownControlModuleRegisterIsReported)
{
    // Reading an offset the control-module model does not know ends the simulation with exit code
    // 68. The message names the access size and the offset, and offset 0 is one such unknown
    // offset.
    EXPECT_EXIT(sim::testing::run_on_core([] { (void)rd(kCtrl + 0x0u); }), ::testing::ExitedWithCode(68),
                "app control: 4-byte read of unknown register at offset 0x000");
}
