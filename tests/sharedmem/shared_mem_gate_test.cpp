// The shared-memory clock gates: each register keeps what is written to it
// (reset value 0), and the shared RAM stays reachable by the core whatever
// the gates hold.
#include "hw_access.h"
#include "sim/testing.h"

namespace {

constexpr uint32_t kAppssSharedMemClkGate = 0x56060398u;
constexpr uint32_t kSharedMemGate = 0x5200002Cu;
constexpr uint32_t kSharedRam = 0x22420000u;

}  // namespace

SIM_TEST(SharedMemGate, RegistersResetToZeroAndKeepWhatIsWritten)
{
    EXPECT_EQ(HW_RD_REG32_RAW(kAppssSharedMemClkGate), 0u);
    EXPECT_EQ(HW_RD_REG32_RAW(kSharedMemGate), 0u);
    // The copy programs' ungating sequence, read back after each store.
    const struct {
        uint32_t addr;
        uint32_t value;
    } steps[] = {{kAppssSharedMemClkGate, 0u}, {kSharedMemGate, 0u}, {kAppssSharedMemClkGate, 3u},
                 {kSharedMemGate, 3u}, {kAppssSharedMemClkGate, 0xFu}};
    for (const auto &s : steps) {
        HW_WR_REG32_RAW(s.addr, s.value);
        EXPECT_EQ(HW_RD_REG32_RAW(s.addr), s.value) << "at 0x" << std::hex << s.addr;
    }
    // The two registers are apart.
    EXPECT_EQ(HW_RD_REG32_RAW(kSharedMemGate), 3u);
}

SIM_TEST(SharedMemGate, SharedRamReachableWhileGated)
{
    HW_WR_REG32_RAW(kAppssSharedMemClkGate, 0u);
    HW_WR_REG32_RAW(kSharedMemGate, 0u);
    HW_WR_REG32_RAW(kSharedRam, 0xA5A55A5Au);
    EXPECT_EQ(HW_RD_REG32_RAW(kSharedRam), 0xA5A55A5Au);
}
