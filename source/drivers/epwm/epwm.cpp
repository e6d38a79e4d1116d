// Enhanced PWM register layer: every write is a 16-bit read-modify-write of
// the fields it sets, unless noted.
#include "epwm.h"

#include "hw_access.h"

namespace {

// PwmTimeBaseControl fields.
constexpr uint16_t kTbCtrMode = 0x0003U;    // bits 1:0 counting mode
// Set on every call to EPWM_tbPwmFreqCfg; EPWM_tbSyncDisable clears it.
constexpr uint16_t kTbPhaseEn = 0x0004U;    // bit 2 phase load on sync-in
constexpr uint16_t kTbPrdShadow = 0x0008U;  // bit 3 period shadow control
// Position of the shadow bit, used to place the 0/1 enableShadowWrite flag.
constexpr uint32_t kTbPrdShadowShift = 3U;
// Sync-out mode field, bits 5:4.
constexpr uint16_t kTbSyncOut = 0x0030U;
constexpr uint32_t kTbSyncOutShift = 4U;
constexpr uint16_t kTbClkDivs = 0x1F80U;    // bits 9:7 and 12:10
constexpr uint32_t kTbClkDiv1Shift = 7U;
constexpr uint32_t kTbClkDiv2Shift = 10U;
// Emulation mode field, bits 15:14.
constexpr uint16_t kTbEmulation = 0xC000U;
constexpr uint32_t kTbEmulationShift = 14U;
// Largest 3-bit divider code, and also the mask that keeps each code to bits 2:0.
constexpr uint32_t kDivCode = 7U;
// A ratio below 15 is set through the first code alone as ratio halved, so 14 gives code 7.
constexpr uint32_t kDirectDivLimit = 15U;
constexpr uint32_t kTbPeriodMax = 0xFFFFU;

// PwmCompareControl fields per compare: load trigger, shadow mode, shadow full.
struct CompareFields {
    // Register offset that receives the compare value.
    uint32_t valueReg;
    uint16_t loadMask;
    uint32_t loadShift;
    uint16_t shadowModeMask;
    uint32_t shadowModeShift;
    uint16_t shadowFull;
};
// Indexed by cmpType: compare A has its load trigger in bits 1:0, shadow mode in bit 4 and
// shadow-full flag in bit 8; compare B uses bits 3:2, 6 and 9.
constexpr CompareFields kCompare[2] = {
    {EPWM_COMPARE_A, 0x0003U, 0U, 0x0010U, 4U, 0x0100U},
    {EPWM_COMPARE_B, 0x000CU, 2U, 0x0040U, 6U, 0x0200U},
};

constexpr uint16_t kAqActions = 0x0FFFU;  // bits 11:0, bits 15:12 kept
// Dead-band mode field, bits 1:0; zeroing it bypasses the dead band.
constexpr uint16_t kDbMode = 0x0003U;
constexpr uint16_t kChopperEn = 0x0001U;
// One-shot enables sit in bits 15:8, cycle-by-cycle enables in bits 7:0, one bit per pin each.
constexpr uint32_t kTzOneShotShift = 8U;
constexpr uint32_t kTzPins = 8U;
// Interrupt source select, bits 2:0 of the event select register; the enable is bit 3.
constexpr uint16_t kEtIntSel = 0x0007U;
constexpr uint16_t kEtIntEn = 0x0008U;
// Interrupt period field, bits 1:0 of the prescale register.
constexpr uint16_t kEtIntPrd = 0x0003U;
constexpr uint16_t kEtInt = 0x0001U;

uint16_t rd(uint32_t baseAddr, uint32_t offset) { return HW_RD_REG16_RAW(baseAddr + offset); }
void wr(uint32_t baseAddr, uint32_t offset, uint32_t value)
{
    // Bits above 15 of value are dropped.
    HW_WR_REG16_RAW(baseAddr + offset, static_cast<uint16_t>(value));
}
// Replaces the bits of `mask` with value << shift.
void field(uint32_t baseAddr, uint32_t offset, uint16_t mask, uint32_t shift, uint32_t value)
{
    // The inverted mask is cut back to 16 bits before use, so mask 0x0003 keeps 0xFFFC.
    const uint32_t kept = rd(baseAddr, offset) & static_cast<uint32_t>(static_cast<uint16_t>(~mask));
    // Masking after the shift keeps bits outside the field unchanged: mode 5 at shift 4 gives 0x50
    // & 0x30 = 0x10.
    wr(baseAddr, offset, kept | ((value << shift) & mask));
}

}  // namespace

extern "C" {

// Turns the ratio moduleClk / tbClk into two 3-bit divider codes, then writes only bits 12:7 of
// the time-base control register.
void EPWM_tbTimebaseClkCfg(uint32_t baseAddr, uint32_t tbClk, uint32_t moduleClk)
{
    // A zero tbClk gives ratio 0, so both codes become 0 and nothing divides by zero.
    const uint32_t div = (tbClk != 0U) ? (moduleClk / tbClk) : 0U;
    // Below the limit the first code is the ratio halved: ratio 9 gives code 4, ratio 1 gives code
    // 0.
    uint32_t first = div >> 1;
    uint32_t second = 0U;
    // Example: ratio 100 sets the first code to 7, then b = 50 / 7 = 7 halves to 3 and then 1, so
    // the second code ends at 2.
    if (div >= kDirectDivLimit) {
        first = kDivCode;
        // Beyond the largest divider (/14 x /128) the second code stays at its
        // largest value rather than wrapping round to a small divider.
        for (uint32_t b = (div >> 1) / kDivCode; b > 1U && second < kDivCode; b >>= 1) {
            second++;
        }
    }
    // Codes 7 and 2 become (7 << 7) | (2 << 10) = 0x0B80.
    const uint32_t codes = ((first & kDivCode) << kTbClkDiv1Shift) | ((second & kDivCode) << kTbClkDiv2Shift);
    field(baseAddr, EPWM_TIME_BASE_CONTROL, kTbClkDivs, 0U, codes);
}

void EPWM_tbPwmFreqCfg(uint32_t baseAddr, uint32_t tbClk, uint32_t pwmFreq, uint32_t counterDir,
                       uint32_t enableShadowWrite)
{
    // Counting mode and period shadow control; the phase-load bit is cleared too.
    const uint32_t bits = (counterDir & kTbCtrMode) | ((enableShadowWrite & 1U) << kTbPrdShadowShift);
    field(baseAddr, EPWM_TIME_BASE_CONTROL, kTbCtrMode | kTbPhaseEn | kTbPrdShadow, 0U, bits);
    // Period in time-base ticks: a 10 MHz clock and a 20 kHz PWM give 500.
    const uint32_t period = (pwmFreq != 0U) ? (tbClk / pwmFreq) : 0U;
    uint32_t prd = 0U;  // no frequency, or one above the time-base clock: the shortest period
    // Counting up and then down takes two passes over the range, so the register holds half: 500
    // gives 250.
    if (counterDir == EPWM_TB_COUNTER_DIR_UP_DOWN) {
        prd = period >> 1;
    } else if (period != 0U) {
        // Counting up or down runs from 0 to the register value inclusive, which is one tick more
        // than the value: 500 gives 499.
        prd = period - 1U;
    }
    // A period beyond the 16-bit register gets the longest it holds.
    wr(baseAddr, EPWM_TIME_BASE_PERIOD, (prd > kTbPeriodMax) ? kTbPeriodMax : prd);
}

// Only the phase-load bit changes; the divider codes, sync-out and emulation fields stay as they
// are.
void EPWM_tbSyncDisable(uint32_t baseAddr) { field(baseAddr, EPWM_TIME_BASE_CONTROL, kTbPhaseEn, 0U, 0U); }

void EPWM_tbSetSyncOutMode(uint32_t baseAddr, uint32_t syncOutMode)
{
    field(baseAddr, EPWM_TIME_BASE_CONTROL, kTbSyncOut, kTbSyncOutShift, syncOutMode);
}

void EPWM_tbSetEmulationMode(uint32_t baseAddr, uint32_t mode)
{
    field(baseAddr, EPWM_TIME_BASE_CONTROL, kTbEmulation, kTbEmulationShift, mode);
}

// Reads the compare control register once and uses that value both for the shadow-full test and as
// the base of the write.
uint32_t EPWM_counterComparatorCfg(uint32_t baseAddr, uint32_t cmpType, uint32_t cmpVal, uint32_t enableShadowWrite,
                                   uint32_t shadowToActiveLoadTrigger, uint32_t overwriteShadow)
{
    // An unknown compare is refused before any register is touched.
    if (cmpType > EPWM_CC_CMP_B) {
        return 0U;
    }
    const CompareFields &f = kCompare[cmpType];
    const uint32_t ctl = rd(baseAddr, EPWM_COMPARE_CONTROL);
    // Only overwriteShadow equal to 1 overrides a full shadow; any other value returns 0 with
    // nothing written.
    if ((overwriteShadow != 1U) && ((ctl & f.shadowFull) != 0U)) {
        return 0U;
    }
    // Clears only this compare's shadow-mode and load-trigger bits, leaving the other compare's
    // fields and the status flags.
    const uint32_t kept = ctl & static_cast<uint32_t>(static_cast<uint16_t>(~(f.shadowModeMask | f.loadMask)));
    wr(baseAddr, EPWM_COMPARE_CONTROL,
       kept | ((enableShadowWrite & 1U) << f.shadowModeShift) | ((shadowToActiveLoadTrigger & 3U) << f.loadShift));
    // Written after the control word, so the chosen shadow mode is already in place; cmpVal is cut
    // to 16 bits by wr.
    wr(baseAddr, f.valueReg, cmpVal);
    return 1U;
}

void EPWM_aqActionOnOutputCfg(uint32_t baseAddr, uint32_t pwmOutputCh, const EPWM_AqActionCfg *pCfg)
{
    // A bad channel or a null config returns with no register written.
    if (pwmOutputCh > EPWM_OUTPUT_CH_B || pCfg == nullptr) {
        return;
    }
    // Packs six 2-bit codes from bit 0 up, so zero HIGH (2) plus compare-A-up LOW (1) gives 0x02 |
    // 0x10 = 0x12.
    const uint32_t codes = (pCfg->zeroAction & 3U) | ((pCfg->prdAction & 3U) << 2) |
                           ((pCfg->cmpAUpAction & 3U) << 4) | ((pCfg->cmpADownAction & 3U) << 6) |
                           ((pCfg->cmpBUpAction & 3U) << 8) | ((pCfg->cmpBDownAction & 3U) << 10);
    field(baseAddr, (pwmOutputCh == EPWM_OUTPUT_CH_A) ? EPWM_ACTION_A : EPWM_ACTION_B, kAqActions, 0U, codes);
}

void EPWM_deadbandBypass(uint32_t baseAddr) { field(baseAddr, EPWM_DEAD_BAND_CONTROL, kDbMode, 0U, 0U); }

void EPWM_chopperEnable(uint32_t baseAddr, uint32_t enableChopper)
{
    // Only 1 enables the chopper; 0, 2 or any other value turns it off.
    field(baseAddr, EPWM_CHOPPER_CONTROL, kChopperEn, 0U, (enableChopper == 1U) ? 1U : 0U);
}

void EPWM_tzTripEventDisable(uint32_t baseAddr, uint32_t tzEventType, uint32_t pinNum)
{
    // Trip-zone pins 0 to 7; a higher pin has no bit in the 16-bit register.
    uint32_t value = rd(baseAddr, EPWM_TRIP_ZONE_SELECT);
    // For pin 8 or above, or an unknown event type, the register is written back unchanged.
    if (pinNum < kTzPins) {
        if (tzEventType == EPWM_TZ_EVENT_ONE_SHOT) {
            // Pin 3 clears bit 11.
            value &= ~(1U << (kTzOneShotShift + pinNum));
        } else if (tzEventType == EPWM_TZ_EVENT_CYCLE_BY_CYCLE) {
            value &= ~(1U << pinNum);
        }
    }
    wr(baseAddr, EPWM_TRIP_ZONE_SELECT, value);
}

void EPWM_etIntrCfg(uint32_t baseAddr, uint32_t intrEvtSrc, uint32_t intrPrd)
{
    // Bit 3, the enable, is outside the mask, so choosing a source leaves the interrupt enabled or
    // disabled as it was.
    field(baseAddr, EPWM_EVENT_SELECT, kEtIntSel, 0U, intrEvtSrc);
    field(baseAddr, EPWM_EVENT_PRESCALE, kEtIntPrd, 0U, intrPrd);
}

void EPWM_etIntrEnable(uint32_t baseAddr) { field(baseAddr, EPWM_EVENT_SELECT, kEtIntEn, 0U, kEtIntEn); }

void EPWM_etIntrDisable(uint32_t baseAddr) { field(baseAddr, EPWM_EVENT_SELECT, kEtIntEn, 0U, 0U); }

// Sets bit 0 of the clear register through a read-modify-write.
void EPWM_etIntrClear(uint32_t baseAddr) { field(baseAddr, EPWM_EVENT_CLEAR, kEtInt, 0U, 1U); }

uint16_t EPWM_etIntrStatus(uint32_t baseAddr)
{
    // Keeps bit 0 only, so the result is 0 or 1.
    return static_cast<uint16_t>(rd(baseAddr, EPWM_EVENT_FLAG) & kEtInt);
}

}  // extern "C"
