// Power driver: transitions into LPDS, sleep and idle with notifications,
// wake-up configuration, pin parking and the core's context kept over LPDS.
#include <drivers/power/power.h>

#include <drivers/pinmux/pinmux.h>
#include <drivers/prcm/prcm.h>
#include <drivers/soc/soc.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/TimerP.h>

#include "app_ctrl/rgl_app_ctrl.h"
#include "app_rcm/rgl_app_rcm.h"
#include "cpu_m4.h"
#include "hw_access.h"
#include "pll/rgl_pll.h"
#include "top_prcm/rgl_top_prcm.h"

namespace {

// Resource ids of the clock-controlled peripherals (PRCM_PeriphRegsList).
enum : uint32_t { kCan = 0, kSpi, kQspi, kTopss, kRti, kWdt, kUart0, kUart1, kI2c, kLin };

// Clock gates: the gate value of a clock-control register and of an IPCFGCLKGATE field.
constexpr uint32_t kGateClosed = 7U;
constexpr uint32_t kGateOpen = 0U;

// System control block, SysTick and NVIC registers kept over LPDS and sleep.
constexpr uint32_t kVtor = 0xE000ED08U;
constexpr uint32_t kActlr = 0xE000E008U;
constexpr uint32_t kIcsr = 0xE000ED04U;
constexpr uint32_t kAircr = 0xE000ED0CU;
constexpr uint32_t kScr = 0xE000ED10U;
constexpr uint32_t kCcr = 0xE000ED14U;
constexpr uint32_t kShpr1 = 0xE000ED18U;
constexpr uint32_t kShpr2 = 0xE000ED1CU;
constexpr uint32_t kShpr3 = 0xE000ED20U;
constexpr uint32_t kShcsr = 0xE000ED24U;
constexpr uint32_t kSystCsr = 0xE000E010U;
constexpr uint32_t kSystRvr = 0xE000E014U;
constexpr uint32_t kSystCalib = 0xE000E01CU;
constexpr uint32_t kNvicIser = 0xE000E100U;
constexpr uint32_t kNvicIpr = 0xE000E400U;
constexpr uint32_t kCpacr = 0xE000ED88U;
constexpr uint32_t kMpuType = 0xE000ED90U;
constexpr uint32_t kMpuCtrl = 0xE000ED94U;
constexpr uint32_t kMpuRnr = 0xE000ED98U;
constexpr uint32_t kMpuRbar = 0xE000ED9CU;
constexpr uint32_t kMpuRasr = 0xE000EDA0U;
constexpr uint32_t kMpuTypeDregionShift = 8U;
constexpr uint32_t kMpuRbarValid = 0x10U;
constexpr uint32_t kScrSleepDeep = 0x4U;
// ICSR bits that pend NMI, PendSV and SysTick, and VECTACTIVE (read only).
constexpr uint32_t kIcsrPendBits = 0x940001FFU;
// AIRCR writes need the key in the upper half.
constexpr uint32_t kAircrVectKey = 0x05FA0000U;

// Other registers of the idle entry.
constexpr uint32_t kCfgMmrClkstopOverride = 0x5A020194U;
constexpr uint32_t kPllCtrlRelock = 0x00070007U;  // bits 2:0 and 18:16
constexpr uint32_t kAppCpuClkctlIdle = 0x01110000U;
constexpr uint32_t kTopssClkctlIdle = 0x0FFF0000U;
constexpr uint32_t kSmartIdleBits = 0x5U;
constexpr uint32_t kSharedMemClkGateOn = 15U;
constexpr uint32_t kHwaPwrReqBits = 0x1800U;  // bits 12 and 11
constexpr uint32_t kPowerModeBits = 0x3U;
constexpr uint32_t kDbgPdEnBits = 0x3U;
constexpr uint32_t kDbgPdEnBit1 = 0x2U;
constexpr uint32_t kReleasePauseBit = 0x1U;
constexpr uint32_t kPadParkSettings = 0x1F0U;
constexpr uint32_t kPadConfigBase = 0x5A000000U;

// The RTI that wakes the core from idle, and the wake-up interrupt.
constexpr uint32_t kRtiBase = 0x56F7F000U;
constexpr uint32_t kWicIntNum = 16U;

RGL_top_prcmRegs *topPrcm() { return reinterpret_cast<RGL_top_prcmRegs *>(static_cast<uintptr_t>(RGL_TOP_PRCM_BASE)); }
RGL_app_rcmRegs *appRcm() { return reinterpret_cast<RGL_app_rcmRegs *>(static_cast<uintptr_t>(RGL_APP_RCM_BASE)); }
RGL_app_ctrlRegs *appCtrl() { return reinterpret_cast<RGL_app_ctrlRegs *>(static_cast<uintptr_t>(RGL_APP_CTRL_BASE)); }

void setBits(volatile uint32_t *reg, uint32_t mask) { RGL_REG32_WR_RAW(reg, RGL_REG32_RD_RAW(reg) | mask); }
void clearBits(volatile uint32_t *reg, uint32_t mask) { RGL_REG32_WR_RAW(reg, RGL_REG32_RD_RAW(reg) & ~mask); }
void setField(volatile uint32_t *reg, uint32_t msb, uint32_t lsb, uint32_t value)
{
    const uint32_t mask = ((2U << (msb - lsb)) - 1U) << lsb;
    RGL_REG32_FINS_RAW(reg, mask, lsb, value);
}

volatile uint8_t gIdleExited = 0U;
HwiP_Object gWicHwiObj;

bool isRegistered(const Power_NotifyObj *obj)
{
    for (List_Elem *e = List_head(&Power_module.notifyList); e != nullptr; e = List_next(e)) {
        if (e == &obj->link) {
            return true;
        }
    }
    return false;
}

// Calls the clients registered for `event` in registration order; the first failure stops the walk.
int_fast16_t notify(uint_fast16_t event)
{
    List_Elem *elem = List_head(&Power_module.notifyList);
    while (elem != nullptr) {
        Power_NotifyObj *obj = reinterpret_cast<Power_NotifyObj *>(elem);
        elem = List_next(elem);
        if ((obj->eventTypes & event) != 0U && obj->notifyFxn(event, 0U, obj->clientArg) != 0) {
            return Power_EFAIL;
        }
    }
    return Power_SOK;
}

// Regions the MPU has (MPU_TYPE.DREGION), at most the record's.
uint32_t mpuRegions()
{
    const uint32_t n = (HW_RD_REG32_RAW(kMpuType) >> kMpuTypeDregionShift) & 0xFFU;
    return n < Power_MPU_REGIONS ? n : Power_MPU_REGIONS;
}

// Keeps the core's system registers, the interrupt controller's enables and
// priorities, the MPU and CPACR.
void saveNVICRegs()
{
    Power_NVICRegisters &r = Power_contextSave.nvicRegs;
    r.vectorTable = HW_RD_REG32_RAW(kVtor);
    r.auxCtrl = HW_RD_REG32_RAW(kActlr);
    r.intCtrlState = HW_RD_REG32_RAW(kIcsr);
    r.appInt = HW_RD_REG32_RAW(kAircr);
    r.sysCtrl = HW_RD_REG32_RAW(kScr);
    r.configCtrl = HW_RD_REG32_RAW(kCcr);
    r.sysPri1 = HW_RD_REG32_RAW(kShpr1);
    r.sysPri2 = HW_RD_REG32_RAW(kShpr2);
    r.sysPri3 = HW_RD_REG32_RAW(kShpr3);
    r.sysHcrs = HW_RD_REG32_RAW(kShcsr);
    r.systickCtrl = HW_RD_REG32_RAW(kSystCsr);
    r.systickReload = HW_RD_REG32_RAW(kSystRvr);
    r.systickCalib = HW_RD_REG32_RAW(kSystCalib);
    for (uint32_t i = 0U; i < 6U; i++) {
        r.intSetEn[i] = HW_RD_REG32_RAW(kNvicIser + 4U * i);
    }
    for (uint32_t i = 0U; i < 49U; i++) {
        r.intPriority[i] = HW_RD_REG32_RAW(kNvicIpr + 4U * i);
    }
    Power_MPURegisters &m = Power_contextSave.mpuRegs;
    m.cpacr = HW_RD_REG32_RAW(kCpacr);
    m.mpuCtrl = HW_RD_REG32_RAW(kMpuCtrl);
    const uint32_t regions = mpuRegions();
    for (uint32_t n = 0U; n < regions; n++) {
        HW_WR_REG32_RAW(kMpuRnr, n);
        m.mpuRbar[n] = HW_RD_REG32_RAW(kMpuRbar);
        m.mpuRasr[n] = HW_RD_REG32_RAW(kMpuRasr);
    }
}

// The MPU comes back disabled while its regions are written (each through
// RNR: RBAR is written without its VALID bit), then with its control.
void restoreMpu()
{
    const Power_MPURegisters &m = Power_contextSave.mpuRegs;
    HW_WR_REG32_RAW(kMpuCtrl, 0U);
    const uint32_t regions = mpuRegions();
    for (uint32_t n = 0U; n < regions; n++) {
        HW_WR_REG32_RAW(kMpuRnr, n);
        HW_WR_REG32_RAW(kMpuRbar, m.mpuRbar[n] & ~kMpuRbarValid);
        HW_WR_REG32_RAW(kMpuRasr, m.mpuRasr[n]);
    }
    HW_WR_REG32_RAW(kMpuCtrl, m.mpuCtrl);
}

// Writes back what saveNVICRegs read. AIRCR gets its write key (its reset
// and clear requests are not repeated); ICSR and SCR are written without the
// bits that would pend exceptions or send the next wait into deep sleep again.
void restoreNVICRegs()
{
    const Power_NVICRegisters &r = Power_contextSave.nvicRegs;
    HW_WR_REG32_RAW(kVtor, r.vectorTable);
    HW_WR_REG32_RAW(kActlr, r.auxCtrl);
    HW_WR_REG32_RAW(kAircr, kAircrVectKey | (r.appInt & 0xFFFFU & ~0x7U));
    HW_WR_REG32_RAW(kIcsr, r.intCtrlState & ~kIcsrPendBits);
    HW_WR_REG32_RAW(kScr, r.sysCtrl & ~kScrSleepDeep);
    HW_WR_REG32_RAW(kCcr, r.configCtrl);
    HW_WR_REG32_RAW(kShpr1, r.sysPri1);
    HW_WR_REG32_RAW(kShpr2, r.sysPri2);
    HW_WR_REG32_RAW(kShpr3, r.sysPri3);
    HW_WR_REG32_RAW(kShcsr, r.sysHcrs);
    restoreMpu();
    HW_WR_REG32_RAW(kSystRvr, r.systickReload);
    HW_WR_REG32_RAW(kSystCsr, r.systickCtrl);
    for (uint32_t i = 0U; i < 49U; i++) {
        HW_WR_REG32_RAW(kNvicIpr + 4U * i, r.intPriority[i]);
    }
    for (uint32_t i = 0U; i < 6U; i++) {
        HW_WR_REG32_RAW(kNvicIser + 4U * i, r.intSetEn[i]);
    }
    Cpu_dsb();
    Cpu_isb();
}

void restorePeriphClocks()
{
    for (uint32_t id = 0U; id < PRCM_PERIPH_REGS_COUNT; id++) {
        if (Power_module.refCount[id] != 0U) {
            PRCMPeripheralClkEnable(Power_module.dbRecords[id], 0U);
            while (PRCMPeripheralStatusGet(Power_module.dbRecords[id]) == FALSE) {
            }
        }
    }
}

void afterLPDS()
{
    restoreNVICRegs();
    restorePeriphClocks();
    HW_WR_REG32_RAW(kCpacr, Power_contextSave.mpuRegs.cpacr);
    Cpu_dsb();
    Cpu_isb();
    clearBits(&topPrcm()->PSCON_TEST_DBG_PD_EN, kDbgPdEnBit1);
}

// Parks the configured pins, keeping each pad's settings in pinMode for an
// LPDS entry that does not happen.
void parkPins()
{
    const Power_ConfigV1 &c = Power_config;
    for (uint32_t i = 0U; i < c.numPins; i++) {
        if (c.pinParkDefs[i].parkState != 1U) {
            Power_module.pinMode[i] = HW_RD_REG32_RAW(kPadConfigBase + c.pinParkDefs[i].pin);
            const Pinmux_PerCfg_t pad[2] = {{c.pinParkDefs[i].pin, kPadParkSettings}, {0xFFFFFFFFU, 0xFFFFFFFFU}};
            Pinmux_config(pad, 0U);
        }
    }
}

// Gives the parked pins their settings back.
void unparkPins()
{
    const Power_ConfigV1 &c = Power_config;
    for (uint32_t i = 0U; i < c.numPins; i++) {
        if (c.pinParkDefs[i].parkState != 1U) {
            const Pinmux_PerCfg_t pad[2] = {{c.pinParkDefs[i].pin, Power_module.pinMode[i]},
                                            {0xFFFFFFFFU, 0xFFFFFFFFU}};
            Pinmux_config(pad, 0U);
        }
    }
}

void waitHwaPower()
{
    RGL_top_prcmRegs *prcm = topPrcm();
    setBits(&prcm->HWA_PWR_REQ_PARAM, RGL_TOP_PRCM_HWA_PWR_REQ_MASK);
    while ((RGL_REG32_RD_RAW(&prcm->PSCON_HWA_PD_EN) & RGL_TOP_PRCM_HWA_PD_EN_ACK_MASK) == 0U) {
    }
}

// Clock-control gates of the peripherals that idle gates (resource ids).
constexpr uint32_t kIdleGated[] = {kCan, kQspi, kWdt, kI2c, kLin, kUart0, kUart1};
constexpr uint32_t kIdleGatedCount = sizeof kIdleGated / sizeof kIdleGated[0];

// What idle changes and puts back on the way out.
struct IdleSaved {
    uint32_t dftrta;
    uint32_t cpuClkctl;
    uint32_t topssClkctl;
    uint32_t clkstopOverride;
    uint32_t gate[3];
    uint32_t clkctl[kIdleGatedCount];
    uint32_t smartIdle;
    uint32_t hwaPwrReq;
    uint32_t powerMode;
};

// Idle: the core waits for an interrupt with most peripheral clocks gated,
// the PLL off and the RTI as the wake-up time source. Every clock, gate and
// power request changed on the way in is put back on the way out, so no
// peripheral stays stopped. Any interrupt ends the wait (through the wake-up
// interrupt controller), not only the wake-up interrupt itself.
void idle3()
{
    if (PRCMIsRdrStateIdle() != TRUE) {
        return;
    }
    RGL_top_prcmRegs *prcm = topPrcm();
    RGL_app_rcmRegs *rcm = appRcm();
    RGL_app_ctrlRegs *ctrl = appCtrl();
    IdleSaved saved;
    saved.dftrta = RGL_REG32_RD_RAW(&prcm->PSCON_DFTRTA_OVERRIDE);
    PRCMSetPSCONDFTRTAOverride(0U, 0U, 0U, 0U);
    setField(&prcm->CLK_CTRL_REG1_LDO_CLKTOP, 15U, 13U, 1U);
    RGL_REG32_WR_RAW(&ctrl->WIC_CTRL, 0U);
    RGL_REG32_WR_RAW(&ctrl->WIC_STAT_CLR, 0xFFFFFFFFU);

    HwiP_Params params;
    HwiP_Params_init(&params);
    params.intNum = kWicIntNum;
    params.callback = Power_idleWicIsr;
    params.isPulse = 0U;
    params.priority = 0U;
    (void)HwiP_construct(&gWicHwiObj, &params);

    saved.cpuClkctl = RGL_REG32_RD_RAW(&rcm->APP_CPU_CLKCTL);
    saved.topssClkctl = RGL_REG32_RD_RAW(&rcm->TOPSS_CLKCTL);
    saved.gate[0] = RGL_REG32_RD_RAW(&rcm->IPCFGCLKGATE0);
    saved.gate[1] = RGL_REG32_RD_RAW(&rcm->IPCFGCLKGATE1);
    saved.gate[2] = RGL_REG32_RD_RAW(&rcm->IPCFGCLKGATE2);
    for (uint32_t i = 0U; i < kIdleGatedCount; i++) {
        saved.clkctl[i] = HW_RD_REG32_RAW(RGL_APP_RCM_BASE + PRCM_PeriphRegsList[kIdleGated[i]].ulClkGateReg);
    }
    saved.smartIdle = RGL_REG32_RD_RAW(&ctrl->SPI1_SMART_IDLE);
    saved.hwaPwrReq = RGL_REG32_RD_RAW(&prcm->HWA_PWR_REQ_PARAM);
    saved.powerMode = RGL_REG32_RD_RAW(&rcm->POWERMODE);

    RGL_REG32_WR_RAW(&rcm->APP_CPU_CLKCTL, 0U);
    PRCMPeripheralClkEnable(kCan, kGateClosed);
    setField(&rcm->IPCFGCLKGATE1, 14U, 12U, kGateClosed);
    PRCMPeripheralClkEnable(kQspi, kGateClosed);
    setField(&rcm->IPCFGCLKGATE0, 5U, 3U, kGateClosed);
    RGL_REG32_WR_RAW(&rcm->TOPSS_CLKCTL, kTopssClkctlIdle);
    PRCMPeripheralClkEnable(kWdt, kGateClosed);
    PRCMPeripheralClkEnable(kI2c, kGateClosed);
    setField(&rcm->IPCFGCLKGATE0, 29U, 27U, kGateClosed);
    PRCMPeripheralClkEnable(kLin, kGateClosed);
    setField(&rcm->IPCFGCLKGATE1, 17U, 15U, kGateClosed);
    HW_WR_FIELD32_RAW(RGL_PLL_CTRL, RGL_PLL_CTRL_ENABLE_MASK, 0U, 0U);
    setBits(&ctrl->SPI1_SMART_IDLE, kSmartIdleBits);
    setField(&rcm->IPCFGCLKGATE1, 11U, 9U, kGateClosed);
    setField(&rcm->IPCFGCLKGATE1, 8U, 6U, kGateClosed);
    setField(&rcm->IPCFGCLKGATE2, 8U, 6U, kGateClosed);
    PRCMPeripheralClkEnable(kUart0, kGateClosed);
    setField(&rcm->IPCFGCLKGATE1, 2U, 0U, kGateClosed);
    PRCMPeripheralClkEnable(kUart1, kGateClosed);
    setField(&rcm->IPCFGCLKGATE1, 5U, 3U, kGateClosed);
    setField(&rcm->IPCFGCLKGATE1, 23U, 21U, kGateClosed);
    setField(&rcm->IPCFGCLKGATE0, 26U, 24U, kGateClosed);
    setField(&rcm->IPCFGCLKGATE0, 11U, 9U, kGateClosed);
    setField(&rcm->IPCFGCLKGATE1, 20U, 18U, kGateClosed);

    RGL_REG32_WR_RAW(&ctrl->APPSS_SHARED_MEM_CLK_GATE, 0U);
    clearBits(&prcm->HWA_PWR_REQ_PARAM, kHwaPwrReqBits);
    clearBits(&rcm->POWERMODE, kPowerModeBits);
    setBits(&prcm->PSCON_TEST_DBG_PD_EN, kDbgPdEnBits);
    saved.clkstopOverride = HW_RD_REG32_RAW(kCfgMmrClkstopOverride);
    HW_WR_REG32_RAW(kCfgMmrClkstopOverride, 0U);

    TimerP_start(kRtiBase);
    RGL_REG32_WR_RAW(&rcm->APP_CPU_CLKCTL, kAppCpuClkctlIdle);
    HW_WR_REG32_RAW(kScr, HW_RD_REG32_RAW(kScr) | kScrSleepDeep);
    Cpu_wfi();

    // Awake: whatever interrupt ended the wait.
    HW_WR_REG32_RAW(kScr, HW_RD_REG32_RAW(kScr) & ~kScrSleepDeep);
    gIdleExited = 0U;
    TimerP_stop(kRtiBase);
    clearBits(&prcm->PSCON_TEST_DBG_PD_EN, kDbgPdEnBit1);
    HW_WR_REG32_RAW(kCfgMmrClkstopOverride, saved.clkstopOverride);
    RGL_REG32_WR_RAW(&prcm->PSCON_DFTRTA_OVERRIDE, saved.dftrta);
    HW_WR_REG32_RAW(RGL_PLL_CTRL, HW_RD_REG32_RAW(RGL_PLL_CTRL) | kPllCtrlRelock);
    while ((HW_RD_REG32_RAW(RGL_PLL_STATUS) & RGL_PLL_STATUS_RUNNING_MASK) == 0U) {
    }
    RGL_REG32_WR_RAW(&rcm->APP_CPU_CLKCTL, saved.cpuClkctl);
    RGL_REG32_WR_RAW(&rcm->TOPSS_CLKCTL, saved.topssClkctl);

    waitHwaPower();
    setField(&prcm->HWA_PWR_REQ_PARAM, 11U, 11U, (saved.hwaPwrReq >> 11) & 1U);
    for (uint32_t i = 0U; i < kIdleGatedCount; i++) {
        HW_WR_REG32_RAW(RGL_APP_RCM_BASE + PRCM_PeriphRegsList[kIdleGated[i]].ulClkGateReg, saved.clkctl[i]);
    }
    RGL_REG32_WR_RAW(&rcm->IPCFGCLKGATE0, saved.gate[0]);
    RGL_REG32_WR_RAW(&rcm->IPCFGCLKGATE1, saved.gate[1]);
    RGL_REG32_WR_RAW(&rcm->IPCFGCLKGATE2, saved.gate[2]);
    RGL_REG32_WR_RAW(&ctrl->SPI1_SMART_IDLE, saved.smartIdle);
    RGL_REG32_WR_RAW(&rcm->POWERMODE, saved.powerMode);
    RGL_REG32_WR_RAW(&ctrl->APPSS_SHARED_MEM_CLK_GATE, kSharedMemClkGateOn);
}

// Enters LPDS or sleep with PRIMASK set and BASEPRI clear, so that the wait
// for interrupt ends for every pending enabled interrupt, whatever priority
// ceiling the caller, a client or the entry hook left (the kernel's critical
// section, for one, raises it again when a client's nested section ends):
// such an interrupt gives the entry up instead of being lost when the device
// powers down. Nothing runs in between; the caller's masks come back after.
int32_t enterWithEveryInterruptWaking(void (*enterFxn)(void))
{
    const uint32_t primask = Cpu_getPrimask();
    const uint32_t basepri = Cpu_getBasepri();
    Cpu_disableIrq();
    Cpu_setBasepri(0U);
    Cpu_isb();
    const int32_t entered = Power_enterLPDS(enterFxn);
    Cpu_setBasepri(basepri);
    if (primask == 0U) {
        Cpu_enableIrq();
    }
    return entered;
}

}  // namespace

extern "C" {

Power_SaveRegisters Power_contextSave;

int_fast16_t Power_init(void)
{
    if (Power_module.initialized) {
        return Power_SOK;
    }
    const Power_ConfigV1 &c = Power_config;
    Power_module.initialized = true;
    Power_module.enablePolicy = c.enablePolicy;
    if (c.policyInitFxn != nullptr) {
        c.policyInitFxn();
    }
    Power_Wakeup &w = Power_module.wakeupConfig;
    w.enableGPIOSyncIOWakeupLPDS = c.enableGPIOSyncIOWakeupLPDS;
    if (c.enableGPIOSyncIOWakeupLPDS) {
        w.selectGpioSyncIOLpds = c.selectGpioSyncIOLpds;
        w.wakeupGPIOSyncIOEdgeLPDS =
            c.selectGpioSyncIOLpds == POWER_GPIO_WAKEUP_LPDS ? c.wakeupGPIOEdgeLPDS : c.wakeupSyncIOEdgeLPDS;
    }
    w.enableSleepCounterWakeupLPDS = c.enableSleepCounterWakeupLPDS;
    w.enableUARTWakeupLPDS = c.enableUARTWakeupLPDS;
    w.enableSPICSWakeupLPDS = c.enableSPICSWakeupLPDS;
    w.enableRTCWakeupLPDS = c.enableRTCWakeupLPDS;
    w.enableFRCWakeupLPDS = c.enableFRCWakeupLPDS;
    Power_configureWakeup(&w);
    Power_module.policyFxn = c.policyFxn;
    // More pins than the driver keeps is a configuration error.
    DebugP_assert(c.numPins <= Power_MAX_PARK_PINS);
    // Sleep resumes into a wait that only a debugger ends: a configuration
    // under which the policy could choose it (a sleep threshold below the
    // LPDS threshold) is refused.
    DebugP_assert(c.sleepThreshold >= c.LPDSThreshold);
    setBits(&topPrcm()->RELEASE_PAUSE, kReleasePauseBit);
    return Power_SOK;
}

void Power_configureWakeup(Power_Wakeup *wakeup)
{
    PRCMLPDSWakeupSourceDisable(PRCM_LPDS_WAKEUP_SRC_ALL);
    if (wakeup->enableUARTWakeupLPDS) {
        PRCMLPDSWakeupSourceEnable(PRCM_LPDS_WAKEUP_SRC_UART);
    }
    if (wakeup->enableSPICSWakeupLPDS) {
        PRCMLPDSWakeupSourceEnable(PRCM_LPDS_WAKEUP_SRC_SPI_CS);
    }
    if (wakeup->enableFRCWakeupLPDS) {
        PRCMLPDSWakeupSourceEnable(PRCM_LPDS_WAKEUP_SRC_FRC);
    }
    if (wakeup->enableSleepCounterWakeupLPDS) {
        PRCMLPDSWakeupSourceEnable(PRCM_LPDS_WAKEUP_SRC_SLEEP_COUNTER);
    }
    if (wakeup->enableRTCWakeupLPDS) {
        PRCMLPDSWakeupSourceEnable(PRCM_LPDS_WAKEUP_SRC_RTC);
    }
    if (wakeup->enableGPIOSyncIOWakeupLPDS) {
        PRCMLPDSWakeupSourceEnable(PRCM_LPDS_WAKEUP_SRC_GPIO_SYNCIO);
        if (wakeup->selectGpioSyncIOLpds == POWER_SYNCIN_IO_WAKEUP_LPDS) {
            PRCMLPDSWakeUpSYNCIOSelect(wakeup->wakeupGPIOSyncIOEdgeLPDS);
        } else {
            PRCMLPDSWakeUpGPIOSelect(wakeup->wakeupGPIOSyncIOEdgeLPDS);
        }
    }
}

int_fast16_t Power_sleep(uint_fast16_t sleepState)
{
    if (sleepState != POWER_LPDS && sleepState != POWER_SLEEP && sleepState != POWER_IDLE) {
        return Power_EINVALIDINPUT;
    }
    if (Power_module.state != Power_ACTIVE) {
        return Power_EBUSY;
    }
    uint_fast16_t before;
    uint_fast16_t after;
    if (sleepState == POWER_LPDS) {
        Power_module.state = Power_ENTERING_LPDS;
        before = PowerLPDS_ENTERING_LPDS;
        after = PowerLPDS_AWAKE_LPDS;
    } else if (sleepState == POWER_SLEEP) {
        Power_module.state = Power_ENTERING_SLEEP;
        before = PowerLPDS_ENTERING_SLEEP;
        after = PowerLPDS_AWAKE_SLEEP;
    } else {
        Power_module.state = Power_ENTERING_IDLE;
        before = PowerLPDS_ENTERING_IDLE;
        after = PowerLPDS_AWAKE_IDLE;
    }
    if (notify(before) != Power_SOK) {
        Power_module.state = Power_ACTIVE;
        return Power_EFAIL;
    }
    const Power_ConfigV1 &c = Power_config;
    RGL_top_prcmRegs *prcm = topPrcm();
    Power_NotifyObj idleNotify;
    bool entered = true;
    if (sleepState == POWER_LPDS) {
        PRCMSetSRAMRetention(c.ramRetentionMaskLPDS, PRCM_SRAM_LPDS_RET);
        const uint32_t hwaPwrReq = RGL_REG32_RD_RAW(&prcm->HWA_PWR_REQ_PARAM);
        const uint32_t dftrta = RGL_REG32_RD_RAW(&prcm->PSCON_DFTRTA_OVERRIDE);
        const uint32_t bgap = RGL_REG32_RD_RAW(&prcm->PMS_BGAP_DIS_HIBERNATE);
        clearBits(&prcm->HWA_PWR_REQ_PARAM, kHwaPwrReqBits);
        PRCMSetPSCONDFTRTAOverride(0U, 0U, 0U, 0U);
        if (c.enterLPDSHookFxn != nullptr) {
            c.enterLPDSHookFxn();
        }
        if (c.pinParkDefs != nullptr) {
            parkPins();
        }
        if (SOC_getEfusePgVersion() == 1U) {
            RGL_REG32_WR_RAW(&prcm->PMS_BGAP_DIS_HIBERNATE, 1U);
        }
        saveNVICRegs();
        Cpu_dsb();
        Cpu_isb();
        if (enterWithEveryInterruptWaking(c.keepDebugActiveDuringLPDS ? PRCMLPDSEnterKeepDebugIf : PRCMLPDSEnter) == 0) {
            // Awake: the core was reset. The interrupt controller, the vector
            // table, SysTick and the FPU come back before the program's resume
            // hook runs, so that the hook runs in a complete core context.
            waitHwaPower();
            afterLPDS();
            if (c.resumeLPDSHookFxn != nullptr) {
                c.resumeLPDSHookFxn();
            }
        } else {
            // Not powered down (an interrupt was pending): nothing was reset,
            // so what the entry changed is put back and the resume hook,
            // which sets up a reset device, is not called.
            entered = false;
            RGL_REG32_WR_RAW(&prcm->PMS_BGAP_DIS_HIBERNATE, bgap);
            if (c.pinParkDefs != nullptr) {
                unparkPins();
            }
            RGL_REG32_WR_RAW(&prcm->PSCON_DFTRTA_OVERRIDE, dftrta);
            if ((hwaPwrReq & RGL_TOP_PRCM_HWA_PWR_REQ_MASK) != 0U) {
                waitHwaPower();
            }
            setField(&prcm->HWA_PWR_REQ_PARAM, 11U, 11U, (hwaPwrReq >> 11) & 1U);
        }
        Power_module.state = Power_EXITING_LPDS;
    } else if (sleepState == POWER_SLEEP) {
        saveNVICRegs();
        Cpu_dsb();
        Cpu_isb();
        if (enterWithEveryInterruptWaking(c.keepDebugActiveDuringLPDS ? PRCMSleepEnterKeepDebugIf : PRCMSleepEnter) == 0) {
            restoreNVICRegs();
            restorePeriphClocks();
            PRCMMCUInit();
        } else {
            entered = false;
        }
        Power_module.state = Power_EXITING_SLEEP;
    } else {
        (void)Power_registerNotify(&idleNotify, PowerLPDS_AWAKE_IDLE, power_idleresumehook, 0U);
        idle3();
    }
    // The awake event follows every entering event, also when the state was
    // not entered, so that clients undo what they did for the entry.
    const int_fast16_t status = notify(after);
    if (sleepState == POWER_IDLE) {
        Power_unregisterNotify(&idleNotify);
    }
    Power_module.state = Power_ACTIVE;
    return entered ? status : Power_EABORTED;
}

int_fast16_t Power_registerNotify(Power_NotifyObj *pNotifyObj, uint_fast16_t eventTypes, Power_NotifyFxn notifyFxn,
                                  uintptr_t clientArg)
{
    if (pNotifyObj == nullptr || notifyFxn == nullptr) {
        return Power_EINVALIDPOINTER;
    }
    const uintptr_t key = HwiP_disable();
    // Linking an object again would cut the clients after it off the list.
    if (isRegistered(pNotifyObj)) {
        HwiP_restore(key);
        return Power_EINVALIDINPUT;
    }
    pNotifyObj->eventTypes = eventTypes;
    pNotifyObj->notifyFxn = notifyFxn;
    pNotifyObj->clientArg = clientArg;
    List_put(&Power_module.notifyList, &pNotifyObj->link);
    HwiP_restore(key);
    return Power_SOK;
}

void Power_unregisterNotify(Power_NotifyObj *pNotifyObj)
{
    const uintptr_t key = HwiP_disable();
    // Unlinking an object that is not on the list would rewrite the list's
    // ends from whatever its links hold.
    if (pNotifyObj != nullptr && isRegistered(pNotifyObj)) {
        List_remove(&Power_module.notifyList, &pNotifyObj->link);
    }
    HwiP_restore(key);
}

uint32_t Power_getThresholds(Power_SleepState state)
{
    switch (state) {
    case POWER_LPDS:
        return Power_config.LPDSThreshold;
    case POWER_SLEEP:
        return Power_config.sleepThreshold;
    case POWER_IDLE:
        return Power_config.idleThreshold;
    default:
        return 0U;
    }
}

uint32_t Power_getTransitionLatency(Power_SleepState state, Power_LatencyType type)
{
    const Power_ConfigV1 &c = Power_config;
    const bool total = type == Power_TOTAL_LATENCY;
    switch (state) {
    case POWER_LPDS:
        return total ? c.totalLatencyForLPDS : c.resumeLatencyForLPDS;
    case POWER_SLEEP:
        return total ? c.totalLatencyForSleep : c.resumeLatencyForSleep;
    case POWER_IDLE:
        return total ? c.totalLatencyForIdle : c.resumeLatencyForIdle;
    default:
        return 0U;
    }
}

void Power_idleWicIsr(void *args)
{
    (void)args;
    RGL_REG32_WR_RAW(&appCtrl()->WIC_STAT_CLR, 0xFFFFFFFFU);
    gIdleExited = 1U;
}

}  // extern "C"
