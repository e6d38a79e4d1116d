// The simulated CRC unit: the algorithms of its types, widths and swaps.
#include <cstring>

#include "crc_test.h"

using namespace crctest;

namespace {

// The nine ASCII digits used as the standard CRC check input.
const uint8_t kCheck[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

// The 0xDEAD fill stays in the result if the driver refuses the read, since its return value is
// ignored.
CRC_Signature signature(CRC_Channel_t channel)
{
    CRC_Signature sig = {0xDEADu, 0xDEADu};
    CRC_getPSASig(kCrcBase, channel, &sig);
    return sig;
}

}  // namespace

SIM_TEST(CrcModel, StandardCheckValuesFromBytes)
{
    // Catalogue check values of "123456789": CRC-32 (reflected), CRC-16/IBM-3740.
    uint32_t data = start_channel(1, 9, CRC_TYPE_32BIT, CRC_DATA_8_BIT, 1, 0);
    for (uint8_t b : kCheck) {
        // Each 8-bit store feeds one byte into the channel.
        HW_WR_REG8_RAW(data, b);
    }
    // 0xCBF43926 is the catalogue CRC-32 check value of the nine digits; a 32-bit signature leaves
    // the high word 0.
    EXPECT_EQ(signature(1).regL, 0xCBF43926u);
    EXPECT_EQ(signature(1).regH, 0u);

    data = start_channel(2, 9, CRC_TYPE_16BIT, CRC_DATA_8_BIT, 0, 0);
    for (uint8_t b : kCheck) {
        HW_WR_REG8_RAW(data, b);
    }
    EXPECT_EQ(signature(2).regL, 0x29B1u);
    EXPECT_EQ(signature(2).regH, 0u);
    // Running channel 2 must not disturb channel 1's finished signature.
    EXPECT_EQ(signature(1).regL, 0xCBF43926u) << "channels are independent";

    // The 16-bit type with bit swap reflects each byte and the read-out:
    // CRC-16/MCRF4XX (polynomial 0x1021, seed 0xFFFF, reflected, no final XOR).
    data = start_channel(2, 9, CRC_TYPE_16BIT, CRC_DATA_8_BIT, 1, 0);
    for (uint8_t b : kCheck) {
        HW_WR_REG8_RAW(data, b);
    }
    // The catalogue CRC-16/MCRF4XX check value of the nine digits.
    EXPECT_EQ(signature(2).regL, 0x6F91u);
}

SIM_TEST(CrcModel, WideStoresFollowMemoryOrderWithTheSwaps)
{
    // 32-bit stores with bit swap equal byte stores of the same memory.
    uint32_t words[2];
    // Copies the first eight digits in memory order, so word stores put the same bytes on the bus
    // as eight byte stores.
    std::memcpy(words, kCheck, 8);
    // A count of 2 words covers the same eight bytes that the byte run below counts as 8.
    uint32_t data = start_channel(1, 2, CRC_TYPE_32BIT, CRC_DATA_32_BIT, 1, 0);
    HW_WR_REG32_RAW(data, words[0]);
    HW_WR_REG32_RAW(data, words[1]);
    const uint32_t wide = signature(1).regL;
    data = start_channel(1, 8, CRC_TYPE_32BIT, CRC_DATA_8_BIT, 1, 0);
    for (int i = 0; i < 8; i++) {
        HW_WR_REG8_RAW(data, kCheck[i]);
    }
    EXPECT_EQ(wide, signature(1).regL);

    // 16-bit stores with byte swap equal byte stores; without it the bytes of
    // each half-word go high first.
    uint16_t halves[4];
    std::memcpy(halves, kCheck, 8);
    // Each case lists the byte order an 8-bit run must use to match the half-word run: memory
    // order with byte swap, each pair reversed without.
    const struct {
        uint8_t byteSwap;
        uint8_t order[8];
    } cases[] = {{1, {0, 1, 2, 3, 4, 5, 6, 7}}, {0, {1, 0, 3, 2, 5, 4, 7, 6}}};
    for (const auto &c : cases) {
        data = start_channel(2, 4, CRC_TYPE_16BIT, CRC_DATA_16_BIT, 0, c.byteSwap);
        for (uint16_t h : halves) {
            HW_WR_REG16_RAW(data, h);
        }
        const uint32_t got = signature(2).regL;
        data = start_channel(2, 8, CRC_TYPE_16BIT, CRC_DATA_8_BIT, 0, 0);
        for (uint8_t i : c.order) {
            HW_WR_REG8_RAW(data, kCheck[i]);
        }
        EXPECT_EQ(got, signature(2).regL) << "byte swap " << int(c.byteSwap);
    }
}

// Fixed signatures for two inputs: the counting words 0 to 999, and 18 half-words of which the
// last seven are zero-filled by the initializer.
SIM_TEST(CrcModel, ProgramDataGivesTheKnownSignatures)
{
    uint32_t data = start_channel(1, 1000, CRC_TYPE_32BIT, CRC_DATA_32_BIT, 1, 0);
    for (uint32_t i = 0; i < 1000; i++) {
        HW_WR_REG32_RAW(data, i);
    }
    EXPECT_EQ(signature(1).regL, 0x1A713AC7u);

    const uint16_t narrow[18] = {0xA036, 0x0026, 0x000C, 0x0000, 0x0001, 0x5F96, 0x5000, 0x0018, 0x691F, 0x001A, 0x0040};
    const struct {
        uint8_t byteSwap;
        uint32_t expected;
    } cases[] = {{1, 0xBD13u}, {0, 0xFBB4u}};
    for (const auto &c : cases) {
        // Count 18 matches the array length, so all entries, zeros included, are fed.
        data = start_channel(1, 18, CRC_TYPE_16BIT, CRC_DATA_16_BIT, 0, c.byteSwap);
        for (uint16_t h : narrow) {
            HW_WR_REG16_RAW(data, h);
        }
        const CRC_Signature sig = signature(1);
        EXPECT_EQ(sig.regL, c.expected) << "byte swap " << int(c.byteSwap);
        EXPECT_EQ(sig.regH, 0u);
    }
}

SIM_TEST(CrcModel, ResetRestartsAndHeldResetDropsData)
{
    uint32_t data = start_channel(1, 4, CRC_TYPE_32BIT, CRC_DATA_8_BIT, 1, 0);
    HW_WR_REG8_RAW(data, 0x55u);
    ASSERT_NE(signature(1).regL, 0u);
    // The reset discards the 0x55 already fed, returning the channel to its seed.
    CRC_channelReset(kCrcBase, 1);
    EXPECT_EQ(signature(1).regL, 0u) << "seed 0xFFFFFFFF reads out complemented";

    wr(kCtrl0, rd(kCtrl0) | 1u);  // hold channel 1 in reset
    HW_WR_REG8_RAW(data, 0x55u);
    // Clearing bit 0 releases channel 1 from reset.
    wr(kCtrl0, rd(kCtrl0) & ~1u);
    EXPECT_EQ(signature(1).regL, 0u) << "a store during reset is dropped";
    for (uint8_t b : kCheck) {
        HW_WR_REG8_RAW(data, b);
    }
    // The check bytes fed after release give the plain CRC-32 value, so the held-reset store left
    // no trace.
    EXPECT_EQ(signature(1).regL, 0xCBF43926u);
}
