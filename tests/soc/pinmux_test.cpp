// Pin multiplexing through the simulated pad-configuration block.
#include <drivers/pinmux/pinmux.h>

#include "mmr_lock/rgl_mmr_lock.h"
#include "soc_test.h"

using namespace soctest;

// The list holds nothing but the end marker, with offset and settings both all ones, so the only
// writes expected are the two unlock keys followed by zeros to the same two kick registers, in
// that order.
SIM_TEST(Pinmux, EndMarkerOnlyUnlocksAndLocksWithoutWritingAPad)
{
    const Pinmux_PerCfg_t empty[] = {{0xFFFFFFFFu, 0xFFFFFFFFu}};
    AccessLog log;
    Pinmux_config(empty, 0);
    const auto writes = log.writes();
    const struct {
        uint32_t addr;
        uint32_t value;
    } expected[] = {{kPadKick0, RGL_PADCFG_KICK0_UNLOCK_KEY},
                    {kPadKick1, RGL_PADCFG_KICK1_UNLOCK_KEY},
                    {kPadKick0, 0u},
                    {kPadKick1, 0u}};
    ASSERT_EQ(writes.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(writes[i].addr, expected[i].addr) << i;
        EXPECT_EQ(writes[i].value, expected[i].value) << i;
    }
}

// A null list causes no bus access of any kind, not even the unlock and lock writes to the kick
// registers.
SIM_TEST(Pinmux, NullListDoesNothing)
{
    AccessLog log;
    Pinmux_config(nullptr, 0);
    EXPECT_TRUE(log.all().empty());
}

SIM_TEST(Pinmux, PadsAreWrittenInListOrderUnderTheUnlock)
{
    // The LIN and UART pads of a LIN program, then a pad set twice.
    const Pinmux_PerCfg_t pads[] = {{0x2Cu, 0x101u}, {0x28u, 0x101u}, {0x3Cu, 0x102u}, {0x38u, 0x102u},
                                    {0x54u, 0x100u}, {0x54u, 0x1F0u}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    AccessLog log;
    Pinmux_config(pads, 5);
    // The log is limited to the pad window from kPad, so the kick writes are left out. One write
    // is expected for each of the six entries before the end marker, in list order.
    const auto writes = log.writes(kPad, 0x68u);
    ASSERT_EQ(writes.size(), 6u);
    for (size_t i = 0; i < 6; i++) {
        EXPECT_EQ(writes[i].addr, kPad + pads[i].offset) << i;
        EXPECT_EQ(writes[i].value, pads[i].settings) << i;
    }
    EXPECT_EQ(rd(kPad + 0x2Cu), 0x101u);
    EXPECT_EQ(rd(kPad + 0x28u), 0x101u);
    EXPECT_EQ(rd(kPad + 0x3Cu), 0x102u);
    EXPECT_EQ(rd(kPad + 0x38u), 0x102u);
    // Offset 0x54 is written twice, and the later value, 0x1F0, is the one that stays.
    EXPECT_EQ(rd(kPad + 0x54u), 0x1F0u);
    EXPECT_EQ(rd(kPad + 0x30u), 0u) << "pads not in the list are untouched";

    // With bit 0 of the first kick register clear the block is locked again. The write to 0x3C
    // that follows is then dropped, and the pad still reads 0x102.
    EXPECT_EQ(rd(kPadKick0) & 1u, 0u) << "locked again";
    wr(kPad + 0x3Cu, 0x1F0u);
    EXPECT_EQ(rd(kPad + 0x3Cu), 0x102u);
}
