// The bus: memory and its alias, access widths, the access log, and the
// reports for accesses to nothing, to unknown registers and around the
// register-access helpers.
#include <vector>

#include "hw_access.h"
#include "sim/report.h"
#include "sim/testing.h"

namespace {

// Each bus access is appended here while the log is attached; the access test detaches it with
// nullptr before checking, so later accesses are not added.
std::vector<sim::Access> gLog;

void startLog()
{
    // Clearing before attaching makes index 0 the first access of the sequence under test.
    gLog.clear();
    sim::Machine::instance().bus().set_access_log(&gLog);
}

}  // namespace

SIM_TEST(Bus, LocalRamAndItsBusAliasAreOneMemory)
{
    // The two addresses differ only by 0x22000000, so a word written low is read back through the
    // alias; the byte stored at 0x224BFFFF shows up at 0x004BFFFF.
    HW_WR_REG32_RAW(0x00420000u, 0xCAFEF00Du);
    EXPECT_EQ(HW_RD_REG32_RAW(0x22420000u), 0xCAFEF00Du);
    HW_WR_REG8_RAW(0x224BFFFFu, 0x5Au);
    EXPECT_EQ(*reinterpret_cast<volatile uint8_t *>(0x004BFFFFu), 0x5Au);
}

SIM_TEST(Bus, FirmwareGlobalsAndStackAreBusMemory)
{
    static uint32_t global = 0x11111111u;
    uint32_t local = 0x22222222u;
    sim::Bus &bus = sim::Machine::instance().bus();
    EXPECT_EQ(bus.peek(simcpu_busAddress(&global), 4), 0x11111111u);
    EXPECT_EQ(bus.peek(simcpu_busAddress(&local), 4), 0x22222222u);
    // A 2-byte write replaces only the low halfword, 0x11111111 becoming 0x1111BEEF, and a write
    // whose initiator is kDma lands in the host variable itself.
    bus.write(simcpu_busAddress(&global), 2, 0xBEEFu, sim::Initiator::kDma);
    EXPECT_EQ(global, 0x1111BEEFu);
}

SIM_TEST(AccessHelpers, FieldWriteKeepsOtherBitsAndDropsValueBitsOutsideTheMask)
{
    // Value 0xF shifted by 4 is 0xF0, and masking with 0x70 keeps 0x70; the other bits stay
    // 0xFFFFFF8F, so the result is 0xFFFFFFFF. From 0 the result is 0x70, so bit 0x80 of the value
    // is dropped.
    const uint32_t reg = 0x00420010u;
    HW_WR_REG32_RAW(reg, 0xFFFFFF8Fu);
    HW_WR_FIELD32_RAW(reg, 0x00000070u, 4u, 0xFu);
    EXPECT_EQ(HW_RD_REG32_RAW(reg), 0xFFFFFFFFu);
    HW_WR_REG32_RAW(reg, 0x00000000u);
    HW_WR_FIELD32_RAW(reg, 0x00000070u, 4u, 0xFu);
    EXPECT_EQ(HW_RD_REG32_RAW(reg), 0x00000070u);
    HW_WR_REG32_RAW(reg, 0x12345678u);
    // (0x12345678 & 0xFF00) >> 8 is 0x56; the insert that follows puts 0x3 in the top nibble,
    // giving 0x32345678.
    EXPECT_EQ(HW_RD_FIELD32_RAW(reg, 0x0000FF00u, 8u), 0x56u);
    RGL_REG32_FINS_RAW(reinterpret_cast<volatile uint32_t *>(reg), 0xF0000000u, 28u, 0x3u);
    EXPECT_EQ(RGL_REG32_RD_RAW(reinterpret_cast<volatile uint32_t *>(reg)), 0x32345678u);
}

SIM_TEST(AccessHelpers, EachHelperIssuesExactlyItsAccessesAtItsWidth)
{
    const uint32_t base = 0x00420020u;
    // The word is cleared before logging starts, so this store is not counted.
    HW_WR_REG32_RAW(base, 0u);
    startLog();
    HW_WR_REG8_RAW(base + 3u, 0xABu);
    (void)HW_RD_REG8_RAW(base + 3u);
    HW_WR_REG16_RAW(base + 2u, 0x1234u);
    (void)HW_RD_REG16_RAW(base + 2u);
    HW_WR_FIELD16_RAW(base, 0x0F00u, 8u, 0x5u);
    EXPECT_EQ(HW_RD_FIELD16_RAW(base, 0x0F00u, 8u), 0x5u);
    HW_WR_FIELD32_RAW(base, 0xFFu, 0u, 0x77u);
    sim::Machine::instance().bus().set_access_log(nullptr);

    struct Expected {
        bool write;
        uint32_t addr;
        uint32_t size;
        uint32_t value;
    };
    // Field helpers read and then write: the 16-bit field write reads 0x0000 and writes 0x0500.
    // The 32-bit field write reads 0x12340500, because the halfword 0x1234 at base+2 overwrote the
    // byte 0xAB. It then writes 0x12340577.
    const Expected expected[] = {
        {true, base + 3u, 1, 0xABu},  {false, base + 3u, 1, 0xABu}, {true, base + 2u, 2, 0x1234u},
        {false, base + 2u, 2, 0x1234u}, {false, base, 2, 0x0000u},   {true, base, 2, 0x0500u},
        {false, base, 2, 0x0500u},      {false, base, 4, 0x12340500u}, {true, base, 4, 0x12340577u},
    };
    // The assertion stops the test on a count mismatch, so expected[i] in the loop never goes past
    // the array.
    ASSERT_EQ(gLog.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < gLog.size(); i++) {
        EXPECT_EQ(gLog[i].is_write, expected[i].write) << "access " << i;
        EXPECT_EQ(gLog[i].addr, expected[i].addr) << "access " << i;
        EXPECT_EQ(gLog[i].size, expected[i].size) << "access " << i;
        EXPECT_EQ(gLog[i].value, expected[i].value) << "access " << i;
        EXPECT_EQ(gLog[i].initiator, sim::Initiator::kCpu);
    }
}

SIM_TEST(Scs, PriorityBytesImplementOnlyTheTopThreeBits)
{
    // Byte 1 of the word at 0xE000E404 keeps only its top three bits: 0xFF becomes 0xE0, read as a
    // word 0x0000E000.
    HW_WR_REG8_RAW(0xE000E405u, 0xFFu);
    EXPECT_EQ(HW_RD_REG32_RAW(0xE000E404u), 0x0000E000u);
    HW_WR_REG32_RAW(0xE000ED1Cu, 0xFFFFFFFFu);  // SHPR2: only SVCall (byte 3) exists
    EXPECT_EQ(HW_RD_REG32_RAW(0xE000ED1Cu), 0xE0000000u);
}

TEST(BusDeathTest, AccessToNothingIsABusError)
{
    // Exit code 68 marks a bus error, both for an address mapped to nothing and for an unknown
    // register in a known block.
    EXPECT_EXIT(sim::testing::run_on_core([] { (void)HW_RD_REG32_RAW(0x40000000u); }),
                ::testing::ExitedWithCode(68), "read of 0x40000000, which belongs to no memory or device");
}

TEST(BusDeathTest, UnknownRegisterIsABusError)
{
    EXPECT_EXIT(sim::testing::run_on_core([] { HW_WR_REG32_RAW(0xE000E0F0u, 1u); }),  // no register there
                ::testing::ExitedWithCode(68), "SCS: 4-byte write of unknown register at offset 0x0F0");
}

TEST(BusDeathTest, DirectRegisterAccessIsReportedWithItsAddress)
{
    // Dereferencing a raw pointer instead of using the helpers exits with 69, and the message
    // names the block and offset. The regex escapes its parentheses.
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    volatile uint32_t *icsr = reinterpret_cast<volatile uint32_t *>(0xE000ED04u);
                    (void)*icsr;
                }),
                ::testing::ExitedWithCode(69), "direct access to address 0xE000ED04 \\(SCS \\(offset 0xD04\\)\\)");
}

TEST(BusDeathTest, MpuRegionNumberBeyondTheCoresEightIsRefused)
{
    // Eight regions means numbers 0..7, so 8 is refused with exit code 72.
    EXPECT_EXIT(sim::testing::run_on_core([] { HW_WR_REG32_RAW(0xE000ED98u, 8u); }),
                ::testing::ExitedWithCode(72), "region number 8 selected, but the core has 8 regions");
}

// The MPU switched on must leave the running code and its stack accessible:
// through the default map (privileged code), or through a region.
SIM_TEST(Mpu, OnWithTheDefaultMapOrARegionForTheStackRunsOn)
{
    // 0x5 enables the MPU with the default map for privileged code, so no region is needed.
    HW_WR_REG32_RAW(0xE000ED94u, 0x5u);  // enabled, default map, no region
    HW_WR_REG32_RAW(0xE000ED94u, 0x0u);
    HW_WR_REG32_RAW(0xE000ED98u, 7u);
    HW_WR_REG32_RAW(0xE000ED9Cu, 0x00000000u);
    // The SIZE field 0x1F gives 2^(0x1F+1) bytes, the full 4 GiB, so region 7 covers the stack
    // once the default map is off.
    HW_WR_REG32_RAW(0xE000EDA0u, 0x0300003Fu);  // 4 GiB, full access
    HW_WR_REG32_RAW(0xE000ED94u, 0x1u);         // enabled, no default map
    EXPECT_EQ(HW_RD_REG32_RAW(0xE000ED94u), 0x1u);
    HW_WR_REG32_RAW(0xE000ED94u, 0x0u);
}

TEST(BusDeathTest, MpuOnWithoutARegionForTheStackFaults)
{
    // Enabling without the default map or any region leaves the stack uncovered; exit code 66
    // marks the MemManage fault.
    EXPECT_EXIT(sim::testing::run_on_core([] { HW_WR_REG32_RAW(0xE000ED94u, 0x1u); }),
                ::testing::ExitedWithCode(66), "MemManage fault: the MPU settings written at 0xe000ed94 refuse");
    // A read-only region over everything refuses the stack's writes.
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    HW_WR_REG32_RAW(0xE000ED98u, 0u);
                    HW_WR_REG32_RAW(0xE000ED9Cu, 0x00000000u);
                    // Access permission 6, in place of 3 above, makes the 4 GiB region read only.
                    HW_WR_REG32_RAW(0xE000EDA0u, 0x0600003Fu);  // 4 GiB, read only
                    HW_WR_REG32_RAW(0xE000ED94u, 0x1u);
                }),
                ::testing::ExitedWithCode(66), "refuse the stack in use");
}

TEST(BusDeathTest, PointerOutsideTheBusSpaceIsRefused)
{
    // Large host allocations lie far above 4 GiB.
    static uint8_t *host = new uint8_t[64u << 20];
    // The pointer is held in a static so the non-capturing lambda can reach it. A pointer that
    // does not fit 32 bits is refused with exit code 72.
    EXPECT_EXIT(sim::testing::run_on_core([] { (void)HW_addr32(host); }), ::testing::ExitedWithCode(72),
                "is not a 32-bit bus address");
}
