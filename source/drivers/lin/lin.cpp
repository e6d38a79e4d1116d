// LIN/SCI register layer: the default set-up, protected identifiers and the
// frame's data bytes.
#include "lin.h"

// Assertions of this file name it as the module's own.
#define LIN_ASSERT_MODULE(expression) \
    _DebugP_assert((int)((expression) ? 1 : 0), "lin/v0/lin", __func__, __LINE__, #expression)

namespace {

// LIN_initModule writes these two together as one baud register value: 96 | (11 << 24) =
// 0x0B000060.
constexpr uint32_t kInitPrescaler = 96U;
constexpr uint32_t kInitDivider = 11U;
// LIN_setMaximumBaudRate stores this divided by 20000, so the maximum-baud field receives 5000.
constexpr uint32_t kInitMaxBaudClock = 100000000U;
// The break count 5 is stored as is, while the delimiter 3 is stored as 2, because the delimiter
// field holds the count minus one.
constexpr uint16_t kInitSyncBreak = 5U;
constexpr uint16_t kInitSyncDelimiter = 3U;

// The length field holds the byte count minus one, so a field of 0 gives 1 byte and a field of 7
// gives 8 bytes.
uint32_t frameLength(uint32_t base)
{
    return ((HW_RD_REG32_RAW(base + RGL_APP_LIN_SCIFORMAT) & RGL_APP_LIN_SCIFORMAT_LENGTH_MASK) >>
            RGL_APP_LIN_SCIFORMAT_LENGTH_SHIFT) + 1U;
}

inline uint32_t bit(uint16_t v, uint32_t k) { return (static_cast<uint32_t>(v) >> k) & 1U; }

}  // namespace

extern "C" {

// The whole set-up runs while the module is held in software reset. LIN_disableSCIMode comes
// before LIN_setLINMode because it clears the commander bit, which LIN_setLINMode then sets again.
void LIN_initModule(uint32_t base)
{
    LIN_ASSERT_MODULE(LIN_isBaseValid(base));
    LIN_disableModule(base);
    LIN_enableModule(base);
    LIN_enterSoftwareReset(base);
    LIN_disableSCIMode(base);
    LIN_setLINMode(base, LIN_MODE_LIN_COMMANDER);
    LIN_disableAutomaticBaudrate(base);
    LIN_setCommMode(base, LIN_COMM_LIN_USELENGTHVAL);
    LIN_setDebugSuspendMode(base, LIN_DEBUG_COMPLETE);
    LIN_setChecksumType(base, LIN_CHECKSUM_ENHANCED);
    LIN_setMessageFiltering(base, LIN_MSG_FILTER_IDRESPONDER);
    LIN_disableIntLoopback(base);
    LIN_enableMultibufferMode(base);
    LIN_enableParity(base);
    LIN_enableDataTransmitter(base);
    LIN_enableDataReceiver(base);
    LIN_triggerChecksumCompare(base);
    LIN_disableInterrupt(base, LIN_INT_ALL);
    LIN_setBaudRatePrescaler(base, kInitPrescaler, kInitDivider);
    LIN_setMaximumBaudRate(base, kInitMaxBaudClock);
    LIN_setFrameLength(base, 1U);
    LIN_setSyncFields(base, kInitSyncBreak, kInitSyncDelimiter);
    LIN_setTxMask(base, 0xFFU);
    LIN_setRxMask(base, 0xFFU);
    // External loopback off.
    HW_WR_REG32_RAW(base + RGL_APP_LIN_IODFTCTRL,
                    HW_RD_REG32_RAW(base + RGL_APP_LIN_IODFTCTRL) & ~RGL_APP_LIN_IODFTCTRL_LOOPBACK_MASK);
    LIN_exitSoftwareReset(base);
}

uint16_t LIN_generateParityID(uint16_t identifier)
{
    // Only the 6 identifier bits are protected: higher bits would overwrite
    // the parity bits (or land outside the identifier byte), so they are
    // masked off.
    identifier = static_cast<uint16_t>(identifier & 0x3FU);
    // Example: identifier 0x01 gives p0 = 1 and p1 = 0 ^ 1 = 1, so the result is 0x01 | 0x40 |
    // 0x80 = 0xC1.
    const uint32_t p0 = bit(identifier, 0) ^ bit(identifier, 1) ^ bit(identifier, 2) ^ bit(identifier, 4);
    const uint32_t p1 = (bit(identifier, 1) ^ bit(identifier, 3) ^ bit(identifier, 4) ^ bit(identifier, 5)) ^ 1U;
    return static_cast<uint16_t>(identifier | (p0 << 6) | (p1 << 7));
}

void LIN_sendData(uint32_t base, const uint16_t *data)
{
    LIN_ASSERT_MODULE(LIN_isBaseValid(base));
    if (data == NULL) {
        return;
    }
    // Byte 0 is written last.
    for (uint32_t n = frameLength(base); n-- > 0U;) {
        // Only the low half of each element is sent; the upper byte of the uint16_t is dropped by
        // the cast.
        HW_WR_REG8_RAW(base + RGL_APP_LIN_LINTD0 + (n ^ 3U), static_cast<uint8_t>(data[n]));
    }
}

void LIN_getData(uint32_t base, uint16_t *const data)
{
    LIN_ASSERT_MODULE(LIN_isBaseValid(base));
    if (data == NULL) {
        return;
    }
    const uint32_t length = frameLength(base);
    for (uint32_t n = 0U; n < length; n++) {
        // Uses the same n XOR 3 placement as LIN_sendData, so byte 0 comes from LINRD0 + 3 and
        // byte 4 from LINRD0 + 7.
        data[n] = HW_RD_REG8_RAW(base + RGL_APP_LIN_LINRD0 + (n ^ 3U));
    }
}

}  // extern "C"
