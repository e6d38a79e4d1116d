// Clock model of the application core: peripheral clock sources, dividers and
// gates, the PLL, the CPU clock, hardware memory initialisation and the fused
// silicon revision.
#include <drivers/soc/soc.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

#include "app_ctrl/rgl_app_ctrl.h"
#include "app_rcm/rgl_app_rcm.h"
#include "hw_access.h"
#include "pll/rgl_pll.h"
#include "top_efuse/rgl_top_efuse.h"

namespace {

// Kinds of clock source.
typedef uint8_t SOC_RcmClockSrcType;
constexpr SOC_RcmClockSrcType SOC_RCM_CLKSRCTYPE_XTAL = 0U;
constexpr SOC_RcmClockSrcType SOC_RCM_CLKSRCTYPE_FIXED = 1U;
constexpr SOC_RcmClockSrcType SOC_RCM_CLKSRCTYPE_DIGPLL = 2U;

// Fixed-frequency root clocks.
typedef uint8_t SOC_RcmFixedClockId;
constexpr SOC_RcmFixedClockId SOC_RCM_FIXEDCLKID_SLOW_CLK = 0U;
constexpr SOC_RcmFixedClockId SOC_RCM_FIXEDCLKID_XREF_IN_CLK = 1U;
constexpr SOC_RcmFixedClockId SOC_RCM_FIXEDCLKID_RC_CLK_10M = 2U;
constexpr SOC_RcmFixedClockId SOC_RCM_FIXEDCLKID_RCCLK32K = 3U;

// PLLs: only the core PLL.
typedef uint8_t SOC_RcmDpllId;
constexpr SOC_RcmDpllId SOC_RCM_DPLL_CORE = 0U;

// Source ids: the same numbering as SOC_RcmPeripheralClockSource.
typedef uint32_t SOC_RcmClockSrcId;
constexpr uint32_t kClockSourceCount = 8U;

struct SOC_RcmClkSrcInfo {
    SOC_RcmClockSrcType clkSrcType;
    uint8_t u;  // SOC_RcmFixedClockId or SOC_RcmDpllId, by type
};

const SOC_RcmClkSrcInfo gSocRcmClkSrcInfoMap[kClockSourceCount] = {
    {SOC_RCM_CLKSRCTYPE_XTAL, 0U},                              // OSC_CLK
    {SOC_RCM_CLKSRCTYPE_FIXED, SOC_RCM_FIXEDCLKID_SLOW_CLK},    // SLOW_CLK
    {SOC_RCM_CLKSRCTYPE_DIGPLL, SOC_RCM_DPLL_CORE},             // MDLL_CLK
    {SOC_RCM_CLKSRCTYPE_DIGPLL, SOC_RCM_DPLL_CORE},             // FAST_CLK
    {SOC_RCM_CLKSRCTYPE_FIXED, SOC_RCM_FIXEDCLKID_XREF_IN_CLK}, // XREF_IN_CLK
    {SOC_RCM_CLKSRCTYPE_XTAL, 0U},                              // OSC_CLKX2
    {SOC_RCM_CLKSRCTYPE_FIXED, SOC_RCM_FIXEDCLKID_RC_CLK_10M},  // RC_CLK_10M
    {SOC_RCM_CLKSRCTYPE_FIXED, SOC_RCM_FIXEDCLKID_RCCLK32K},    // RCCLK32K
};

const SOC_RcmClockSrcId gSocRcmPeripheralClkSrcInfoMap[kClockSourceCount] = {0U, 1U, 2U, 3U, 4U, 5U, 6U, 7U};

// The slow clock is counted as 32000 Hz here.
const uint32_t gSocRcmFixedClocksTbl[] = {32000U, 40000000U, 10000000U, 32000U};

const uint32_t gSocRcmXTALFreqTbl[] = {26000000U, 38400000U, 40000000U, 25000000U};

constexpr uint32_t kDpllCoreHz = 160000000U;

// Source-select codes indexed by SOC_RcmPeripheralClockSource.
const uint16_t gSocRcmMcanClkSrcValMap[] = {0x000U, 0x444U, 0x222U, 0x333U, 0x000U, 0x111U};
const uint16_t gSocRcmQspiClkSrcValMap[] = {0x000U, 0x444U, 0x222U, 0x333U, 0x000U, 0x111U};
const uint16_t gSocRcmSpiClkSrcValMap[] = {0x000U, 0x444U, 0x222U, 0x333U, 0x000U, 0x111U};
const uint16_t gSocRcmRtiClkSrcValMap[] = {0x000U, 0x333U, 0x000U, 0x000U, 0x111U};
const uint16_t gSocRcmWdtClkSrcValMap[] = {0x000U, 0x333U, 0x000U, 0x000U, 0x111U};

constexpr uint32_t kMapALength = sizeof gSocRcmMcanClkSrcValMap / sizeof gSocRcmMcanClkSrcValMap[0];
constexpr uint32_t kMapBLength = sizeof gSocRcmRtiClkSrcValMap / sizeof gSocRcmRtiClkSrcValMap[0];

// Returned with "no register" by the register lookup.
constexpr uint16_t kNoClkSrcCode = 0x888U;
constexpr uint32_t kNoRegister = 0U;

// Gate and source-select values.
constexpr uint32_t kClkctlGated = 7U;
constexpr uint32_t kCommonGateMsb = 26U;  // IPCFGCLKGATE1 bits 26:24, written by every gate call
constexpr uint32_t kCommonGateLsb = 24U;

// What the clock model knows of one peripheral: its clock-control register
// (kNoRegister if none), the source-select map (nullptr: it always runs from
// the crystal) and its gate field in an IPCFGCLKGATE register.
struct SocRcmPeripheral {
    uint32_t clkctl;
    const uint16_t *srcMap;
    uint32_t srcMapLength;
    uint32_t gateReg;
    uint32_t gateMsb;
    uint32_t gateLsb;
};

constexpr uint32_t G0 = offsetof(RGL_app_rcmRegs, IPCFGCLKGATE0);
constexpr uint32_t G1 = offsetof(RGL_app_rcmRegs, IPCFGCLKGATE1);
constexpr uint32_t G2 = offsetof(RGL_app_rcmRegs, IPCFGCLKGATE2);

const SocRcmPeripheral gSocRcmPeripherals[] = {
    {offsetof(RGL_app_rcmRegs, APP_CAN_CLKCTL), gSocRcmMcanClkSrcValMap, kMapALength, G1, 14U, 12U},  // MCAN
    {offsetof(RGL_app_rcmRegs, APP_LIN_CLKCTL), nullptr, 0U, G1, 17U, 15U},                           // LIN
    {offsetof(RGL_app_rcmRegs, APP_QSPI_CLKCTL), gSocRcmQspiClkSrcValMap, kMapALength, G0, 5U, 3U},   // QSPI
    {offsetof(RGL_app_rcmRegs, APP_RTI_CLKCTL), gSocRcmRtiClkSrcValMap, kMapBLength, G0, 20U, 18U},   // RTI
    {offsetof(RGL_app_rcmRegs, APP_WD_CLKCTL), gSocRcmWdtClkSrcValMap, kMapBLength, G0, 23U, 21U},    // WDT
    {offsetof(RGL_app_rcmRegs, APP_SPI_CLKCTL), gSocRcmSpiClkSrcValMap, kMapALength, G1, 8U, 6U},     // MCSPIA
    {offsetof(RGL_app_rcmRegs, APP_SPI_CLKCTL), gSocRcmSpiClkSrcValMap, kMapALength, G1, 11U, 9U},    // MCSPIB
    {offsetof(RGL_app_rcmRegs, APP_I2C_CLKCTL), nullptr, 0U, G0, 29U, 27U},                           // I2C
    {offsetof(RGL_app_rcmRegs, APP_UART_0_CLKCTL), nullptr, 0U, G1, 2U, 0U},                          // UART0
    {offsetof(RGL_app_rcmRegs, APP_UART_1_CLKCTL), nullptr, 0U, G1, 5U, 3U},                          // UART1
    {kNoRegister, nullptr, 0U, G0, 17U, 15U},                                                         // ESM
    {kNoRegister, nullptr, 0U, G0, 14U, 6U},                                                          // EDMA
    {kNoRegister, nullptr, 0U, G1, 23U, 21U},                                                         // CRC
    {kNoRegister, nullptr, 0U, G1, 20U, 18U},                                                         // PWM
    {kNoRegister, nullptr, 0U, G2, 2U, 0U},                                                           // GIO
    {kNoRegister, nullptr, 0U, G2, 8U, 6U},                                                           // HWASS
};

constexpr uint32_t kPeripheralCount = sizeof gSocRcmPeripherals / sizeof gSocRcmPeripherals[0];

// Field helpers: a field is bits msb:lsb of a 32-bit value.
uint32_t SOC_rcmMake16(uint32_t msb, uint32_t lsb, uint32_t val)
{
    if (lsb >= 32U) {
        return 0U;
    }
    const uint32_t width = msb - lsb + 1U;
    const uint32_t mask = (width >= 32U) ? 0xFFFFFFFFU : ((1U << width) - 1U);
    return (val & mask) << lsb;
}

uint32_t SOC_rcmInsert16(uint32_t reg, uint32_t msb, uint32_t lsb, uint32_t val)
{
    return (reg & ~SOC_rcmMake16(msb, lsb, 0xFFFFFFFFU)) | SOC_rcmMake16(msb, lsb, val);
}

uint16_t SOC_rcmExtract16(uint32_t reg, uint32_t msb, uint32_t lsb)
{
    return static_cast<uint16_t>((reg & SOC_rcmMake16(msb, lsb, 0xFFFFFFFFU)) >> lsb);
}

uint8_t SOC_rcmExtract8(uint32_t reg, uint32_t msb, uint32_t lsb)
{
    return static_cast<uint8_t>(SOC_rcmExtract16(reg, msb, lsb));
}

uint32_t SOC_rcmGetBaseAddressAPPRCM() { return RGL_APP_RCM_BASE; }

RGL_top_efuseRegs *SOC_rcmGetBaseAddressTOPEFUSE()
{
    return reinterpret_cast<RGL_top_efuseRegs *>(static_cast<uintptr_t>(RGL_TOP_EFUSE_BASE));
}

SOC_RcmXtalFreqId SOC_rcmGetXTALFrequency() { return SOC_RcmXtalFreqId_CLK_40MHZ; }

uint32_t SOC_rcmGetFixedRootClkFout(uint32_t fixedClkId) { return gSocRcmFixedClocksTbl[fixedClkId]; }

// Frequency of one source id (a leaf of the clock tree).
uint32_t SOC_rcmGetFreqLeafNode(SOC_RcmClockSrcId srcId)
{
    const SOC_RcmClkSrcInfo &info = gSocRcmClkSrcInfoMap[srcId];
    switch (info.clkSrcType) {
    case SOC_RCM_CLKSRCTYPE_XTAL:
        return gSocRcmXTALFreqTbl[SOC_rcmGetXTALFrequency()];
    case SOC_RCM_CLKSRCTYPE_FIXED:
        return SOC_rcmGetFixedRootClkFout(info.u);
    case SOC_RCM_CLKSRCTYPE_DIGPLL:
        return kDpllCoreHz;  // constant: no PLL register is read
    default:
        return 1U;
    }
}

// divVal = inFreq / outFreq - 1; outFreq must divide inFreq exactly.
int32_t SOC_rcmGetModuleClkDivVal(uint32_t inFreq, uint32_t outFreq, uint32_t *divVal)
{
    if (outFreq == 0U) {
        // 0 Hz divides nothing: the same check fails, before any division.
        _DebugP_assert(0, DebugP_FILE, __func__, __LINE__, "(inFreq % outFreq) == 0");
        return SystemP_FAILED;
    }
    DebugP_assert((inFreq % outFreq) == 0);
    *divVal = (inFreq / outFreq) - 1U;
    return SystemP_SUCCESS;
}

// The divider programmed in a clock-control register value.
uint32_t SOC_rcmGetModuleClkDivFromRegVal(uint32_t divField) { return (divField & 0xFU) + 1U; }

// Index of a source-select code in a map (the first match), or ~0U.
uint32_t SOC_rcmGetClkSrcFromClkSelVal(const uint16_t *srcMap, uint32_t length, uint16_t code)
{
    for (uint32_t i = 0U; i < length; i++) {
        if (srcMap[i] == code) {
            return i;
        }
    }
    return ~0U;
}

// The clock-control register of a peripheral and the source-select code of
// clkSource for it (0 for crystal-only peripherals). Fails for a peripheral
// without a clock-control register and for a source outside its map.
int32_t SOC_rcmGetClkSrcAndDivReg(SOC_RcmPeripheralId periphId, SOC_RcmPeripheralClockSource clkSource,
                                  uint32_t *regAddr, uint16_t *clkSrcCode)
{
    *regAddr = kNoRegister;
    *clkSrcCode = kNoClkSrcCode;
    if (static_cast<uint32_t>(periphId) >= kPeripheralCount ||
        gSocRcmPeripherals[periphId].clkctl == kNoRegister) {
        return SystemP_FAILED;
    }
    const SocRcmPeripheral &p = gSocRcmPeripherals[periphId];
    if (static_cast<uint32_t>(clkSource) >= kClockSourceCount) {
        return SystemP_FAILED;
    }
    if (p.srcMap == nullptr) {
        *clkSrcCode = 0U;
    } else if (static_cast<uint32_t>(clkSource) < p.srcMapLength) {
        *clkSrcCode = p.srcMap[clkSource];
    } else {
        return SystemP_FAILED;  // the peripheral cannot select this source
    }
    *regAddr = SOC_rcmGetBaseAddressAPPRCM() + p.clkctl;
    return SystemP_SUCCESS;
}

// The selected source (as a source id) and the divider field of a peripheral.
int32_t SOC_rcmGetClkSrcAndDivValue(SOC_RcmPeripheralId periphId, uint32_t *srcId, uint32_t *divField)
{
    *srcId = 0U;
    *divField = 0U;
    if (static_cast<uint32_t>(periphId) >= kPeripheralCount || gSocRcmPeripherals[periphId].clkctl == kNoRegister) {
        return SystemP_FAILED;
    }
    const SocRcmPeripheral &p = gSocRcmPeripherals[periphId];
    const uint32_t reg = HW_RD_REG32_RAW(SOC_rcmGetBaseAddressAPPRCM() + p.clkctl);
    *divField = SOC_rcmExtract16(reg, 27U, 16U);
    if (p.srcMap != nullptr) {
        const uint32_t clkSrcId = SOC_rcmGetClkSrcFromClkSelVal(p.srcMap, p.srcMapLength, SOC_rcmExtract16(reg, 15U, 4U));
        DebugP_assert(clkSrcId != ~0U);
        *srcId = clkSrcId;
    }
    return SystemP_SUCCESS;
}

// Shared-RAM initialisation triples: start, done and status at +0, +4, +8.
const uint32_t gSocSharedRamInit[] = {
    RGL_APP_CTRL_BASE + offsetof(RGL_app_ctrlRegs, HWASS_SHRD_RAM0_MEM_INIT),
    RGL_APP_CTRL_BASE + offsetof(RGL_app_ctrlRegs, HWASS_SHRD_RAM1_MEM_INIT),
    RGL_HWASS_SHRD_RAM2_MEM_INIT_ADDR,
};
constexpr uint32_t kMemInitDone = 4U;
constexpr uint32_t kMemInitStatus = 8U;
constexpr uint32_t kMemInitBit = RGL_APP_CTRL_MEMINIT_BIT_MASK;

bool SOC_rcmBitSet(uint32_t addr, uint32_t mask) { return (HW_RD_REG32_RAW(addr) & mask) != 0U; }

void SOC_rcmSetBit(uint32_t addr, uint32_t mask) { HW_WR_REG32_RAW(addr, HW_RD_REG32_RAW(addr) | mask); }

void SOC_rcmStartInitSharedRam(uint32_t start)
{
    while (SOC_rcmBitSet(start + kMemInitStatus, kMemInitBit)) {
    }
    SOC_rcmSetBit(start + kMemInitDone, kMemInitBit);
    while (SOC_rcmBitSet(start + kMemInitDone, kMemInitBit)) {
    }
    SOC_rcmSetBit(start, kMemInitBit);
}

void SOC_rcmWaitMemInitSharedRam(uint32_t start)
{
    while (!SOC_rcmBitSet(start + kMemInitDone, kMemInitBit)) {
    }
    SOC_rcmSetBit(start + kMemInitDone, kMemInitBit);
    while (SOC_rcmBitSet(start + kMemInitStatus, kMemInitBit)) {
    }
    while (SOC_rcmBitSet(start + kMemInitDone, kMemInitBit)) {
    }
}

constexpr uint32_t kTpccStart = RGL_APP_CTRL_BASE + offsetof(RGL_app_ctrlRegs, APPSS_TPCC_MEMINIT_START);
constexpr uint32_t kTpccDone = RGL_APP_CTRL_BASE + offsetof(RGL_app_ctrlRegs, APPSS_TPCC_MEMINIT_DONE);

void SOC_rcmStartMemInitTpcc()
{
    SOC_rcmSetBit(kTpccStart, RGL_APP_CTRL_TPCC_MEMINIT_A_MASK);
    SOC_rcmSetBit(kTpccStart, RGL_APP_CTRL_TPCC_MEMINIT_B_MASK);
}

void SOC_rcmWaitMemInitTpcc()
{
    while (!SOC_rcmBitSet(kTpccDone, RGL_APP_CTRL_TPCC_MEMINIT_A_MASK)) {
    }
    while (!SOC_rcmBitSet(kTpccDone, RGL_APP_CTRL_TPCC_MEMINIT_B_MASK)) {
    }
    SOC_rcmSetBit(kTpccDone, RGL_APP_CTRL_TPCC_MEMINIT_A_MASK);
    SOC_rcmSetBit(kTpccDone, RGL_APP_CTRL_TPCC_MEMINIT_B_MASK);
}

}  // namespace

extern "C" {

int32_t SOC_rcmEnablePeripheralClock(SOC_RcmPeripheralId periphId, SOC_RcmPeripheralClockGate enable)
{
    const uint32_t base = SOC_rcmGetBaseAddressAPPRCM();
    const bool gated = enable != SOC_RcmPeripheralClockGateEnable;
    const uint32_t common = SOC_rcmMake16(kCommonGateMsb, kCommonGateLsb, 0xFFFFFFFFU);
    HW_WR_FIELD32_RAW(base + G1, common, kCommonGateLsb, gated ? 0xFFFFFFFFU : 0U);
    if (static_cast<uint32_t>(periphId) >= kPeripheralCount) {
        return SystemP_FAILED;
    }
    const SocRcmPeripheral &p = gSocRcmPeripherals[periphId];
    HW_WR_FIELD32_RAW(base + p.gateReg, SOC_rcmMake16(p.gateMsb, p.gateLsb, 0xFFFFFFFFU), p.gateLsb,
                      gated ? 0xFFFFFFFFU : 0U);
    if (p.clkctl != kNoRegister) {
        HW_WR_FIELD32_RAW(base + p.clkctl, RGL_APP_RCM_CLKCTL_GATE_MASK, RGL_APP_RCM_CLKCTL_GATE_SHIFT,
                          gated ? kClkctlGated : 0U);
    }
    return SystemP_SUCCESS;
}

int32_t SOC_rcmSetPeripheralClock(SOC_RcmPeripheralId periphId, SOC_RcmPeripheralClockSource clkSource,
                                  uint32_t freqHz)
{
    if (static_cast<uint32_t>(clkSource) >= kClockSourceCount) {
        return SystemP_FAILED;  // no such source
    }
    const uint32_t inFreq = SOC_rcmGetPeripheralClockFrequency(clkSource);
    uint32_t divVal = 0U;
    if (SOC_rcmGetModuleClkDivVal(inFreq, freqHz, &divVal) != SystemP_SUCCESS) {
        return SystemP_FAILED;
    }
    uint32_t regAddr = kNoRegister;
    uint16_t clkSrcCode = kNoClkSrcCode;
    if (SOC_rcmGetClkSrcAndDivReg(periphId, clkSource, &regAddr, &clkSrcCode) != SystemP_SUCCESS) {
        return SystemP_FAILED;
    }
    // Dividers above 16 are not refused: only the low 4 bits of divider - 1 are programmed.
    const uint32_t divCode = (divVal & 0xFU) * 0x111U;
    uint32_t reg = SOC_rcmInsert16(HW_RD_REG32_RAW(regAddr), 27U, 16U, divCode);
    HW_WR_REG32_RAW(regAddr, reg);
    if (gSocRcmPeripherals[periphId].srcMap != nullptr) {
        reg = SOC_rcmInsert16(reg, 15U, 4U, clkSrcCode);
        HW_WR_REG32_RAW(regAddr, reg);
    }
    // LIN, I2C and the UARTs always run from the crystal: their source select is left alone.
    return SystemP_SUCCESS;
}

uint32_t SOC_rcmGetPeripheralClock(SOC_RcmPeripheralId periphId)
{
    uint32_t srcId = 0U;
    uint32_t divField = 0U;
    const int32_t retVal = SOC_rcmGetClkSrcAndDivValue(periphId, &srcId, &divField);
    DebugP_assert(retVal == SystemP_SUCCESS);
    if (retVal != SystemP_SUCCESS) {
        return 0U;
    }
    const uint32_t inFreq = (gSocRcmPeripherals[periphId].srcMap == nullptr)
                                ? gSocRcmXTALFreqTbl[SOC_rcmGetXTALFrequency()]
                                : SOC_rcmGetPeripheralClockFrequency(static_cast<SOC_RcmPeripheralClockSource>(srcId));
    return inFreq / SOC_rcmGetModuleClkDivFromRegVal(divField);
}

uint32_t SOC_rcmGetPeripheralClockFrequency(SOC_RcmPeripheralClockSource clkSource)
{
    if (static_cast<uint32_t>(clkSource) >= kClockSourceCount) {
        return 0U;  // no such source
    }
    return SOC_rcmGetFreqLeafNode(gSocRcmPeripheralClkSrcInfoMap[clkSource]);
}

void SOC_rcmEnableADPLLClock(void)
{
    if ((HW_RD_REG32_RAW(RGL_PLL_STATUS) & RGL_PLL_STATUS_RUNNING_MASK) != 0U) {
        return;
    }
    HW_WR_REG32_RAW(RGL_PLL_CTRL, 0U);
    HW_WR_REG32_RAW(RGL_PLL_CFG0, 0x001400A0U);
    HW_WR_REG32_RAW(RGL_PLL_CFG2, 0x00010001U);
    HW_WR_REG32_RAW(RGL_PLL_CFG1, 0x00045100U);
    HW_WR_REG32_RAW(RGL_PLL_CTRL, RGL_PLL_CTRL_ENABLE_MASK);
    while ((HW_RD_REG32_RAW(RGL_PLL_STATUS) & RGL_PLL_STATUS_RUNNING_MASK) == 0U) {
    }
}

int32_t SOC_rcmSetM4ClockSrc(SOC_rcmM4ClockSrc clkSrc)
{
    HW_WR_FIELD32_RAW(SOC_rcmGetBaseAddressAPPRCM() + offsetof(RGL_app_rcmRegs, APP_CPU_CLKCTL),
                      RGL_APP_RCM_CLKCTL_SRCSEL_MASK, RGL_APP_RCM_CLKCTL_SRCSEL_SHIFT, static_cast<uint32_t>(clkSrc));
    return SystemP_SUCCESS;
}

void SOC_memoryInit(void)
{
    for (uint32_t bank : gSocSharedRamInit) {
        SOC_rcmStartInitSharedRam(bank);
    }
    SOC_rcmStartMemInitTpcc();
    for (uint32_t bank : gSocSharedRamInit) {
        SOC_rcmWaitMemInitSharedRam(bank);
    }
    SOC_rcmWaitMemInitTpcc();
}

uint8_t SOC_getEfusePgVersion(void)
{
    const uint32_t row = RGL_REG32_RD_RAW(&SOC_rcmGetBaseAddressTOPEFUSE()->EFUSE0_ROW_18);
    return SOC_rcmExtract8(row, 3U, 0U);
}

}  // extern "C"
