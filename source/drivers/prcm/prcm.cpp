// Power, reset and clock manager primitives for the low-power states.
#include <drivers/prcm/prcm.h>

#include "app_rcm/rgl_app_rcm.h"
#include "cpu_m4.h"
#include "hw_access.h"
#include "pll/rgl_pll.h"
#include "top_prcm/rgl_top_prcm.h"

namespace {

RGL_top_prcmRegs *topPrcm() { return reinterpret_cast<RGL_top_prcmRegs *>(static_cast<uintptr_t>(RGL_TOP_PRCM_BASE)); }

RGL_app_rcmRegs *appRcm() { return reinterpret_cast<RGL_app_rcmRegs *>(static_cast<uintptr_t>(RGL_APP_RCM_BASE)); }

// PSCON_TEST_DBG_PD_EN bits 0 and 1: the debug domain powers down with the device.
constexpr uint32_t kDbgPdEnBit0 = 0x1U;
constexpr uint32_t kDbgPdEnBit1 = 0x2U;

// The core's system control register and its SLEEPDEEP bit.
constexpr uint32_t kScbScr = 0xE000ED10U;
constexpr uint32_t kScrSleepDeep = 0x4U;

void setBits(volatile uint32_t *reg, uint32_t mask) { RGL_REG32_WR_RAW(reg, RGL_REG32_RD_RAW(reg) | mask); }

void clearBits(volatile uint32_t *reg, uint32_t mask) { RGL_REG32_WR_RAW(reg, RGL_REG32_RD_RAW(reg) & ~mask); }

// Common tail of the low-power entries: CPU on the oscillator, PLL off, the
// debug domain set up by the caller, then the request and the wait. The
// device leaves the state through a reset of the core. A wait that comes
// back instead ended without a power-down (an interrupt was pending when it
// began): the request, SLEEPDEEP, the debug domain, the PLL and the CPU
// clock are put back as they were and the entry returns, so that the caller
// can serve the interrupt rather than wait with interrupts masked for ever.
void enterLowPower(bool keepDebug, uint32_t request)
{
    RGL_app_rcmRegs *rcm = appRcm();
    RGL_top_prcmRegs *prcm = topPrcm();
    const uint32_t cpuClkctl = RGL_REG32_RD_RAW(&rcm->APP_CPU_CLKCTL);
    const uint32_t pllCtrl = HW_RD_REG32_RAW(RGL_PLL_CTRL);
    const uint32_t dbgPdEn = RGL_REG32_RD_RAW(&prcm->PSCON_TEST_DBG_PD_EN);
    const uint32_t powerMode = RGL_REG32_RD_RAW(&rcm->POWERMODE);
    RGL_REG32_WR_RAW(&rcm->APP_CPU_CLKCTL, 0U);
    HW_WR_REG32_RAW(RGL_PLL_CTRL, 0U);
    if (keepDebug) {
        clearBits(&prcm->PSCON_TEST_DBG_PD_EN, kDbgPdEnBit0);
    } else {
        setBits(&prcm->PSCON_TEST_DBG_PD_EN, kDbgPdEnBit0);
        setBits(&prcm->PSCON_TEST_DBG_PD_EN, kDbgPdEnBit1);
    }
    setBits(&rcm->POWERMODE, request);
    HW_WR_REG32_RAW(kScbScr, HW_RD_REG32_RAW(kScbScr) | kScrSleepDeep);
    Cpu_wfi();

    // Not powered down.
    HW_WR_REG32_RAW(kScbScr, HW_RD_REG32_RAW(kScbScr) & ~kScrSleepDeep);
    RGL_REG32_WR_RAW(&rcm->POWERMODE, powerMode);
    RGL_REG32_WR_RAW(&prcm->PSCON_TEST_DBG_PD_EN, dbgPdEn);
    HW_WR_REG32_RAW(RGL_PLL_CTRL, pllCtrl);
    if ((pllCtrl & RGL_PLL_CTRL_ENABLE_MASK) != 0U) {
        while ((HW_RD_REG32_RAW(RGL_PLL_STATUS) & RGL_PLL_STATUS_RUNNING_MASK) == 0U) {
        }
    }
    RGL_REG32_WR_RAW(&rcm->APP_CPU_CLKCTL, cpuClkctl);
}

// Folds a 32-bit value into four bits by XOR of its eight nibbles.
uint32_t foldNibbles(uint32_t value)
{
    uint32_t nibble = 0U;
    for (uint32_t shift = 0U; shift < 32U; shift += 4U) {
        nibble ^= (value >> shift) & 0xFU;
    }
    return nibble;
}

}  // namespace

extern "C" {

const PRCM_PeriphRegs_t PRCM_PeriphRegsList[PRCM_PERIPH_REGS_COUNT] = {
    {offsetof(RGL_app_rcmRegs, APP_CAN_CLKCTL), 0U, 0x10U, 0U, 0U},
    {offsetof(RGL_app_rcmRegs, APP_SPI_CLKCTL), 0U, 0x18U, 0U, 0U},
    {offsetof(RGL_app_rcmRegs, APP_QSPI_CLKCTL), 0U, 0x28U, 0U, 0U},
    {offsetof(RGL_app_rcmRegs, TOPSS_CLKCTL), 0U, 0x30U, 0U, 0U},
    {offsetof(RGL_app_rcmRegs, APP_RTI_CLKCTL), 0U, 0x38U, 0U, 0U},
    {offsetof(RGL_app_rcmRegs, APP_WD_CLKCTL), 0U, 0x40U, 0U, 0U},
    {offsetof(RGL_app_rcmRegs, APP_UART_0_CLKCTL), 0U, 0x48U, 0U, 0U},
    {offsetof(RGL_app_rcmRegs, APP_UART_1_CLKCTL), 0U, 0x50U, 0U, 0U},
    {offsetof(RGL_app_rcmRegs, APP_I2C_CLKCTL), 0U, 0x58U, 0U, 0U},
    {offsetof(RGL_app_rcmRegs, APP_LIN_CLKCTL), 0U, 0x60U, 0U, 0U},
};

void PRCMLPDSWakeupSourceEnable(uint32_t mask) { setBits(&topPrcm()->WU_SOURCE_EN, mask); }

void PRCMLPDSWakeupSourceDisable(uint32_t mask) { clearBits(&topPrcm()->WU_SOURCE_EN, mask); }

void PRCMLPDSWakeUpGPIOSelect(uint32_t type)
{
    RGL_top_prcmRegs *prcm = topPrcm();
    clearBits(&prcm->WAKEUP_IO_MUX_SEL, RGL_TOP_PRCM_WAKEUP_IO_MUX_SEL_SYNCIO_MASK);
    RGL_REG32_FINS_RAW(&prcm->WU_SOURCE_EN, 1U << RGL_TOP_PRCM_WU_SOURCE_EN_GPIO_POL_SHIFT,
                       RGL_TOP_PRCM_WU_SOURCE_EN_GPIO_POL_SHIFT, type & 1U);
}

void PRCMLPDSWakeUpSYNCIOSelect(uint32_t type)
{
    RGL_top_prcmRegs *prcm = topPrcm();
    setBits(&prcm->WAKEUP_IO_MUX_SEL, RGL_TOP_PRCM_WAKEUP_IO_MUX_SEL_SYNCIO_MASK);
    RGL_REG32_FINS_RAW(&prcm->WU_SOURCE_EN, 1U << RGL_TOP_PRCM_WU_SOURCE_EN_SYNCIO_POL_SHIFT,
                       RGL_TOP_PRCM_WU_SOURCE_EN_SYNCIO_POL_SHIFT, type & 1U);
}

void PRCMLPDSIntervalSet(uint32_t ticks)
{
    // Intervals of 2^21 ticks (64 s) or more keep only their low 21 bits.
    RGL_REG32_FINS_RAW(&topPrcm()->SLEEP_COUNTER_END, RGL_TOP_PRCM_SLEEP_COUNTER_END_MASK, 0U,
                       ticks & RGL_TOP_PRCM_SLEEP_COUNTER_END_MASK);
}

uint64_t PRCMSlowClkCtrGet(void)
{
    RGL_top_prcmRegs *prcm = topPrcm();
    const uint32_t msb = RGL_REG32_RD_RAW(&prcm->RTC_COUNT_MSB);
    const uint32_t lsb = RGL_REG32_RD_RAW(&prcm->RTC_COUNT_LSB);
    return (static_cast<uint64_t>(msb) << 32) | lsb;
}

void PRCMSetSRAMRetention(uint32_t ulSramColSel, uint32_t ulModeFlags)
{
    if ((ulModeFlags & PRCM_SRAM_LPDS_RET) == 0U) {
        return;
    }
    RGL_top_prcmRegs *prcm = topPrcm();
    RGL_REG32_FINS_RAW(&prcm->PSCON_APP_PD_RAM_STATE, 0x7U, 0U, ulSramColSel & 0x7U);
    RGL_REG32_FINS_RAW(&prcm->PSCON_APP_PD_RAM_GRP1_STATE, 0x3U, 0U, (ulSramColSel >> 3) & 0x3U);
    RGL_REG32_FINS_RAW(&prcm->PSCON_APP_PD_RAM_GRP2_STATE, 0x1U, 0U, (ulSramColSel >> 5) & 0x1U);
    RGL_REG32_FINS_RAW(&prcm->PSCON_FEC_PD_RAM_STATE, 0x1U, 0U, (ulSramColSel >> 6) & 0x1U);
    RGL_REG32_FINS_RAW(&prcm->PSCON_FEC_PD_RAM_GRP4_STATE, 0x3U, 0U, (ulSramColSel >> 7) & 0x3U);
    RGL_REG32_FINS_RAW(&prcm->PSCON_HWA_PD_RAM_GRP3_STATE, 0x7U, 0U, (ulSramColSel >> 9) & 0x7U);
}

void PRCMLPDSRestoreInfoSet(uint32_t ulProgCntr)
{
    RGL_top_prcmRegs *prcm = topPrcm();
    clearBits(&prcm->PC_REGISTER2, RGL_TOP_PRCM_PC_REGISTER2_CLEAR_MASK);
    RGL_REG32_WR_RAW(&prcm->PC_REGISTER3, ulProgCntr);
    const uint32_t stored = RGL_REG32_RD_RAW(&prcm->PC_REGISTER3);
    RGL_REG32_FINS_RAW(&prcm->PC_REGISTER1, RGL_TOP_PRCM_PC_REGISTER1_CHECK_MASK, RGL_TOP_PRCM_PC_REGISTER1_CHECK_SHIFT,
                       foldNibbles(stored));
}

void PRCMSetPSCONDFTRTAOverride(Bool dftrtagood_ovrd, Bool dftrtagood_ovrd_val, Bool dftrtaon_ovrd,
                                Bool dftrtaon_ovrd_val)
{
    RGL_top_prcmRegs *prcm = topPrcm();
    (void)RGL_REG32_RD_RAW(&prcm->PSCON_DFTRTA_OVERRIDE);
    const uint32_t value = (static_cast<uint32_t>(dftrtagood_ovrd) << 16) |
                           (static_cast<uint32_t>(dftrtagood_ovrd_val) << 17) | static_cast<uint32_t>(dftrtaon_ovrd) |
                           (static_cast<uint32_t>(dftrtaon_ovrd_val) << 1);
    RGL_REG32_WR_RAW(&prcm->PSCON_DFTRTA_OVERRIDE, value);
}

void PRCMPeripheralClkEnable(uint32_t ulPeripheral, uint32_t ulClkFlags)
{
    // An index outside the table names no register: nothing is written.
    if (ulPeripheral >= PRCM_PERIPH_REGS_COUNT) {
        return;
    }
    HW_WR_FIELD32_RAW(RGL_APP_RCM_BASE + PRCM_PeriphRegsList[ulPeripheral].ulClkGateReg, RGL_APP_RCM_CLKCTL_GATE_MASK,
                      RGL_APP_RCM_CLKCTL_GATE_SHIFT, ulClkFlags & 0xFU);
}

Bool PRCMPeripheralStatusGet(uint32_t ulPeripheral)
{
    (void)ulPeripheral;
    return TRUE;
}

Bool PRCMIsRdrStateIdle(void)
{
    const uint32_t status = RGL_REG32_RD_RAW(&topPrcm()->RADAR_WAKEUP_STATUS);
    return static_cast<Bool>((status >> RGL_TOP_PRCM_RADAR_WAKEUP_STATUS_IDLE_SHIFT) & 1U);
}

void PRCMLPDSEnter(void) { enterLowPower(false, RGL_APP_RCM_POWERMODE_LPDS_MASK); }

void PRCMLPDSEnterKeepDebugIf(void) { enterLowPower(true, RGL_APP_RCM_POWERMODE_LPDS_MASK); }

void PRCMSleepEnter(void) { enterLowPower(false, RGL_APP_RCM_POWERMODE_SLEEP_MASK); }

void PRCMSleepEnterKeepDebugIf(void) { enterLowPower(true, RGL_APP_RCM_POWERMODE_SLEEP_MASK); }

void PRCMMCUInit(void)
{
    // The device is meant to be asleep here and to wake through a reset; only
    // a debugger ends this wait.
    volatile uint32_t loop = 1U;
    while (loop != 0U) {
        Cpu_haltPoint(CPU_HALT_PARKED, "PRCMMCUInit: waiting for a debugger after the sleep request");
    }
}

}  // extern "C"
