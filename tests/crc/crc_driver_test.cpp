// CRC driver: argument checks and the register fields it writes.
#include "crc_test.h"

using namespace crctest;

// Each case breaks one argument; every one must return -2 and make no bus write, and the largest
// accepted counts must then reach their registers unchanged.
SIM_TEST(CrcDriver, ConfigureRejectsBadArgumentsWithoutWriting)
{
    const struct {
        uint32_t base;
        CRC_Channel_t channel;
        uint32_t pattern;
        uint32_t sector;
        uint32_t mode;
    } cases[] = {
        {0u, 1, 10, 1, 3},                 // no base
        {kCrcBase, 1, 0x100000u, 1, 3},    // pattern count too large
        {kCrcBase, 1, 10, 0x10000u, 3},    // sector count too large
        {kCrcBase, 1, 10, 1, 4},           // mode out of range
        {kCrcBase, 3, 10, 1, 3},           // no channel 3
        {kCrcBase, 0, 10, 1, 3},           // no channel 0
    };
    for (const auto &c : cases) {
        // A fresh log per case, so the empty-writes check sees only that case's configure call.
        AccessLog log;
        EXPECT_EQ(CRC_configure(c.base, c.channel, c.pattern, c.sector, c.mode, 2, 2, 1, 0), -2)
            << c.pattern << " " << c.sector << " " << c.mode << " " << c.channel;
        EXPECT_TRUE(log.writes().empty());
    }
    // 0xFFFFF and 0xFFFF are one below the rejected 0x100000 and 0x10000, so this pins the upper
    // bounds of the pattern and sector counts.
    EXPECT_EQ(CRC_configure(kCrcBase, 2, 0xFFFFFu, 0xFFFFu, 3, 2, 2, 1, 0), SystemP_SUCCESS) << "largest counts";
    // Channel 2's pattern and sector counts sit at base + 0x80 and 0x84, 0x40 above channel 1's.
    EXPECT_EQ(rd(kCrcBase + 0x80u), 0xFFFFFu);
    EXPECT_EQ(rd(kCrcBase + 0x84u), 0xFFFFu);
}

// Channel 1's fields take the low byte of CTRL0 and CTRL2, channel 2's the next byte; configuring
// one channel must leave the other's bits as they were.
SIM_TEST(CrcDriver, ConfigureWritesTheChannelsFieldsOnly)
{
    ASSERT_EQ(CRC_configure(kCrcBase, 1, 1000, 1, 3, 2, 2, 1, 0), SystemP_SUCCESS);
    // Width 2 at bit 1, type 2 at bit 3 and bit swap at bit 5 give 0x34; mode 3 fills CTRL2's low
    // bits.
    EXPECT_EQ(rd(kCtrl0), (2u << 1) | (2u << 3) | (1u << 5));
    EXPECT_EQ(rd(kCtrl2), 3u);
    // Channel 1's pattern count and sector count registers.
    EXPECT_EQ(rd(kCrcBase + 0x40u), 1000u);
    EXPECT_EQ(rd(kCrcBase + 0x44u), 1u);

    ASSERT_EQ(CRC_configure(kCrcBase, 2, 18, 2, 1, 1, 1, 0, 1), SystemP_SUCCESS);
    // Channel 2's width 1 (bit 1), type 1 (bit 3) and byte swap (bit 6) make 0x4A, shifted up 8 to
    // 0x4A00, next to channel 1's 0x34.
    EXPECT_EQ(rd(kCtrl0), (2u << 1) | (2u << 3) | (1u << 5) | (((1u << 1) | (1u << 3) | (1u << 6)) << 8))
        << "channel 1's type, width and swaps are kept";
    // Channel 2's mode 1 lands at bit 8, beside channel 1's mode 3.
    EXPECT_EQ(rd(kCtrl2), 3u | (1u << 8));
    EXPECT_EQ(rd(kCrcBase + 0x80u), 18u);
    EXPECT_EQ(rd(kCrcBase + 0x84u), 2u);
    // Configuring channel 2 left channel 1's pattern count at 1000.
    EXPECT_EQ(rd(kCrcBase + 0x40u), 1000u);

    // Reconfiguring channel 1 clears its own swaps and leaves channel 2 alone.
    ASSERT_EQ(CRC_configure(kCrcBase, 1, 5, 1, 0, 1, 0, 0, 0), SystemP_SUCCESS);
    // Type 1 alone remains at bit 3 of channel 1's byte, width 0 and both swaps cleared.
    EXPECT_EQ(rd(kCtrl0), (1u << 3) | (((1u << 1) | (1u << 3) | (1u << 6)) << 8));
    // Mode 0 clears channel 1's mode bits, so only channel 2's bit 8 is left.
    EXPECT_EQ(rd(kCtrl2), 1u << 8);
}

// Out-of-range preloads, channel 0 and a zero base each return -2 with no write; a valid call
// makes exactly two writes, watchdog preload first.
SIM_TEST(CrcDriver, InitializeChecksPreloadsAndWritesBoth)
{
    AccessLog log;
    EXPECT_EQ(CRC_initialize(kCrcBase, 1, 0x1000000u, 0), -2);
    EXPECT_EQ(CRC_initialize(kCrcBase, 1, 0, 0x1000000u), -2);
    EXPECT_EQ(CRC_initialize(kCrcBase, 0, 0, 0), -2);
    EXPECT_EQ(CRC_initialize(0u, 1, 0, 0), -2);
    EXPECT_TRUE(log.writes().empty());

    // 0xFFFFFF is the largest accepted preload, one below the rejected 0x1000000.
    EXPECT_EQ(CRC_initialize(kCrcBase, 2, 0xFFFFFFu, 0x123456u), SystemP_SUCCESS);
    const auto writes = log.writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].addr, kCrcBase + 0x8Cu) << "watchdog preload first";
    EXPECT_EQ(writes[1].addr, kCrcBase + 0x90u);
    EXPECT_EQ(rd(kCrcBase + 0x8Cu), 0xFFFFFFu);
    EXPECT_EQ(rd(kCrcBase + 0x90u), 0x123456u);
}

SIM_TEST(CrcDriver, ChannelResetPulsesTheResetBit)
{
    ASSERT_EQ(CRC_configure(kCrcBase, 2, 4, 1, 3, 2, 2, 1, 0), SystemP_SUCCESS);
    const uint32_t before = rd(kCtrl0);
    AccessLog log;
    // Channel 3 and a zero base are refused before any register write.
    EXPECT_EQ(CRC_channelReset(kCrcBase, 3), -2);
    EXPECT_EQ(CRC_channelReset(0u, 2), -2);
    EXPECT_TRUE(log.writes().empty());
    EXPECT_EQ(CRC_channelReset(kCrcBase, 2), SystemP_SUCCESS);
    const auto writes = log.writes();
    ASSERT_EQ(writes.size(), 2u);
    // The pulse sets bit 8, the reset bit of channel 2's byte, and then writes back the earlier
    // value, so all other fields survive.
    EXPECT_EQ(writes[0].value, before | (1u << 8));
    EXPECT_EQ(writes[1].value, before);
    EXPECT_EQ(rd(kCtrl0), before) << "reset bit back at 0";
}

SIM_TEST(CrcDriver, SignatureAddressesAndReads)
{
    CRC_SignatureRegAddr addr = {};
    ASSERT_EQ(CRC_getPSASigRegAddr(kCrcBase, 1, &addr), SystemP_SUCCESS);
    // Channel 1's signature pair sits at base + 0x60 and 0x64, channel 2's 0x40 higher at 0xA0 and
    // 0xA4.
    EXPECT_EQ(addr.regL, 0x54020060u);
    EXPECT_EQ(addr.regH, 0x54020064u);
    ASSERT_EQ(CRC_getPSASigRegAddr(kCrcBase, 2, &addr), SystemP_SUCCESS);
    EXPECT_EQ(addr.regL, 0x540200A0u);
    EXPECT_EQ(addr.regH, 0x540200A4u);
    EXPECT_EQ(CRC_getPSASigRegAddr(kCrcBase, 1, nullptr), -2);
    EXPECT_EQ(CRC_getPSASigRegAddr(kCrcBase, 3, &addr), -2);
    EXPECT_EQ(CRC_getPSASigRegAddr(0u, 1, &addr), -2);

    // Seeded with 1 so that an error path that wrote the output would show in regL.
    CRC_Signature sig = {1u, 1u};
    EXPECT_EQ(CRC_getPSASig(kCrcBase, 1, nullptr), -2);
    EXPECT_EQ(CRC_getPSASig(kCrcBase, 0, &sig), -2);
    EXPECT_EQ(CRC_getPSASig(0u, 1, &sig), -2);
    EXPECT_EQ(sig.regL, 1u) << "untouched on error";

    start_channel(1, 1, CRC_TYPE_16BIT, CRC_DATA_16_BIT, 0, 0);
    AccessLog log;
    ASSERT_EQ(CRC_getPSASig(kCrcBase, 1, &sig), SystemP_SUCCESS);
    // A freshly reset 16-bit channel with no data reads its seed in the low word and 0 in the high
    // word.
    EXPECT_EQ(sig.regL, 0xFFFFu) << "the seed after a reset";
    EXPECT_EQ(sig.regH, 0u);
    const auto reads = log.reads();
    ASSERT_EQ(reads.size(), 2u);
    // The driver reads the high word before the low word.
    EXPECT_EQ(reads[0].addr, 0x54020064u) << "high word first";
    EXPECT_EQ(reads[1].addr, 0x54020060u);
}
