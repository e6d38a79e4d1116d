// CRC unit driver: argument checks and read-modify-write field updates, so
// the two channels' fields in the shared control registers stay apart.
#include <drivers/crc/crc.h>
#include <kernel/dpl/SystemP.h>

#include "hw_access.h"

namespace {

// CTRL0: channel 1 in bits 6:0, channel 2 the same fields 8 bits higher.
constexpr uint32_t kCtrl0ResetShift = 0;
// Channel 1's CTRL0 layout: reset bit 0, width bits 2:1, type bits 4:3, bit swap bit 5, byte swap
// bit 6.
constexpr uint32_t kCtrl0WidthShift = 1;
constexpr uint32_t kCtrl0WidthMask = 0x3u;
constexpr uint32_t kCtrl0TypeShift = 3;
constexpr uint32_t kCtrl0TypeMask = 0x3u;
constexpr uint32_t kCtrl0BitSwapShift = 5;
constexpr uint32_t kCtrl0ByteSwapShift = 6;
// Channel 2's fields sit 8 bits higher, e.g. its type field is bits 12:11 (3 + 8 = 11, two bits
// wide).
constexpr uint32_t kCtrl0ChannelShift = 8;
// CTRL2: channel 1's mode in bits 1:0, channel 2's in bits 9:8.
constexpr uint32_t kCtrl2ModeMask = 0x3u;
constexpr uint32_t kCtrl2ChannelShift = 8;
// The masks match the header limits: 0xFFFFF takes any count below CRC_PATTERN_COUNT_LIMIT
// (0x100000), 0xFFFF any below CRC_SECTOR_COUNT_LIMIT, 0xFFFFFF up to CRC_PRELOAD_MAX.
constexpr uint32_t kPcountMask = 0xFFFFFu;
constexpr uint32_t kScountMask = 0xFFFFu;
constexpr uint32_t kPreloadMask = 0xFFFFFFu;
// Modes 0 to 3 fit the 2-bit CTRL2 field.
constexpr uint32_t kModeLimit = 4;

// Any other number would shift fields or addresses past the two channels' blocks, so every public
// function checks this before any access.
bool valid_channel(CRC_Channel_t channel) { return channel == CRC_CHANNEL_1 || channel == CRC_CHANNEL_2; }

// Offset of a channel's register, given channel 1's offset.
uint32_t channel_reg(uint32_t baseAddr, CRC_Channel_t channel, uint32_t offset1)
{
    // e.g. channel 2's PSA low register: base + 0x60 + 1 * 0x40 = base + 0xA0; channel 1 adds
    // nothing.
    return baseAddr + offset1 + (channel - 1U) * CRC_CHANNEL_STRIDE;
}

// Writes a CTRL0 field of the channel (mask and shift of channel 1).
void write_ctrl0(uint32_t baseAddr, CRC_Channel_t channel, uint32_t mask, uint32_t shift, uint32_t value)
{
    // For channel 2 the byte-swap bit moves from 6 to 6 + 8 = 14; the mask is shifted by the same
    // amount so only this channel's field changes and the other channel's bits are kept.
    const uint32_t s = shift + (channel - 1U) * kCtrl0ChannelShift;
    HW_WR_FIELD32_RAW(baseAddr + CRC_CTRL0, mask << s, s, value);
}

}  // namespace

extern "C" int32_t CRC_configure(uint32_t baseAddr, CRC_Channel_t channel, uint32_t crcPatternCount,
                                 uint32_t crcSectorCount, CRC_OperationMode_t crcMode, CRC_Type_t crcType,
                                 CRC_Data_Size_t dwType, CRC_Bit_Swap_t bitSwap, CRC_Byte_Swap_t byteSwap)
{
    // All checks come before the first write, so a call that fails leaves the unit as it was.
    if (baseAddr == 0U || crcPatternCount >= CRC_PATTERN_COUNT_LIMIT || crcSectorCount >= CRC_SECTOR_COUNT_LIMIT ||
        crcMode >= kModeLimit || !valid_channel(channel)) {
        return CRC_INVALID_PARAM;
    }
    HW_WR_FIELD32_RAW(channel_reg(baseAddr, channel, CRC_PCOUNT_REG1), kPcountMask, 0U, crcPatternCount);
    HW_WR_FIELD32_RAW(channel_reg(baseAddr, channel, CRC_SCOUNT_REG1), kScountMask, 0U, crcSectorCount);
    const uint32_t modeShift = (channel - 1U) * kCtrl2ChannelShift;
    // The mode goes to CTRL2, apart from the CTRL0 fields written after it; channel 2's shift of 8
    // puts it in bits 9:8.
    HW_WR_FIELD32_RAW(baseAddr + CRC_CTRL2, kCtrl2ModeMask << modeShift, modeShift, crcMode);
    write_ctrl0(baseAddr, channel, kCtrl0TypeMask, kCtrl0TypeShift, crcType);
    write_ctrl0(baseAddr, channel, kCtrl0WidthMask, kCtrl0WidthShift, dwType);
    write_ctrl0(baseAddr, channel, 1U, kCtrl0BitSwapShift, bitSwap);
    write_ctrl0(baseAddr, channel, 1U, kCtrl0ByteSwapShift, byteSwap);
    return SystemP_SUCCESS;
}

extern "C" int32_t CRC_initialize(uint32_t baseAddr, CRC_Channel_t channel, uint32_t crcWatchdogPreload,
                                  uint32_t crcBlockPreload)
{
    if (baseAddr == 0U || crcWatchdogPreload > CRC_PRELOAD_MAX || crcBlockPreload > CRC_PRELOAD_MAX ||
        !valid_channel(channel)) {
        return CRC_INVALID_PARAM;
    }
    // Both preloads are 24-bit fields; a value above CRC_PRELOAD_MAX is refused by the check
    // above.
    HW_WR_FIELD32_RAW(channel_reg(baseAddr, channel, CRC_WDTOPLD1), kPreloadMask, 0U, crcWatchdogPreload);
    HW_WR_FIELD32_RAW(channel_reg(baseAddr, channel, CRC_BCTOPLD1), kPreloadMask, 0U, crcBlockPreload);
    return SystemP_SUCCESS;
}

extern "C" int32_t CRC_channelReset(uint32_t baseAddr, CRC_Channel_t channel)
{
    if (baseAddr == 0U || !valid_channel(channel)) {
        return CRC_INVALID_PARAM;
    }
    // Only this channel's bit 0 (bit 8 for channel 2) changes, so the other channel is left alone.
    write_ctrl0(baseAddr, channel, 1U, kCtrl0ResetShift, 1U);
    write_ctrl0(baseAddr, channel, 1U, kCtrl0ResetShift, 0U);
    return SystemP_SUCCESS;
}

extern "C" int32_t CRC_getPSASig(uint32_t baseAddr, CRC_Channel_t channel, CRC_Signature *crcSignature)
{
    if (baseAddr == 0U || crcSignature == nullptr || !valid_channel(channel)) {
        return CRC_INVALID_PARAM;
    }
    // Each word comes from the channel's own register pair; channel 2's pair lies 0x40 above
    // channel 1's.
    crcSignature->regH = HW_RD_REG32_RAW(channel_reg(baseAddr, channel, CRC_PSA_SIGREGH1));
    crcSignature->regL = HW_RD_REG32_RAW(channel_reg(baseAddr, channel, CRC_PSA_SIGREGL1));
    return SystemP_SUCCESS;
}

extern "C" int32_t CRC_getPSASigRegAddr(uint32_t baseAddr, CRC_Channel_t channel, CRC_SignatureRegAddr *crcSignRegAddr)
{
    if (baseAddr == 0U || crcSignRegAddr == nullptr || !valid_channel(channel)) {
        return CRC_INVALID_PARAM;
    }
    // Only address arithmetic: nothing is read from the unit.
    crcSignRegAddr->regH = channel_reg(baseAddr, channel, CRC_PSA_SIGREGH1);
    crcSignRegAddr->regL = channel_reg(baseAddr, channel, CRC_PSA_SIGREGL1);
    return SystemP_SUCCESS;
}
