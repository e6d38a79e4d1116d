// Watchdog driver: opens the configured instance, services it and reports
// whether its window is still closed.
#include <drivers/watchdog/watchdog.h>

#include <string.h>

#include "app_rcm/rgl_app_rcm.h"
#include "hw_access.h"
#include "top_prcm/rgl_top_prcm.h"

namespace {

constexpr uint32_t kBlockReset0 = RGL_APP_RCM_BASE + 0x080U;
constexpr uint32_t kBlockReset0WdtShift = 21U;
constexpr uint32_t kRstWdtResetEn = RGL_TOP_PRCM_BASE + 0x4C8U;
// Largest tick count open accepts; 0x1FFFFFF >> 13 is 4095, so any accepted count of at least 8192
// gives a preload of at most 4094.
constexpr uint32_t kMaxTicks = 0x1FFFFFFU;
constexpr uint32_t kPreloadFieldMax = 4094U;  // largest preload written (bits 11:0)
constexpr uint32_t kPreloadMask = 0xFFFU;
constexpr uint32_t kPreloadComputeMask = 0x7FFFFU;
constexpr uint32_t kStatusClearAll = 0xFFU;
constexpr uint32_t kKeyMask = 0xFFFFU;
constexpr uint32_t kReactionMask = 0xFU;
constexpr uint32_t kGctrlDebugShift = 15U;
constexpr uint32_t kGctrlDebugMask = 1U << kGctrlDebugShift;

const Watchdog_HwAttrs *attrs(Watchdog_Handle handle)
{
    return static_cast<const Watchdog_HwAttrs *>(handle->hwAttrs);
}

// Returns the register's address, not its value: the HW_* accessors take base plus offset.
uint32_t reg(Watchdog_Handle handle, uint32_t offset) { return attrs(handle)->baseAddr + offset; }

}  // namespace

extern "C" {

void Watchdog_init(void) {}
void Watchdog_deinit(void) {}

void Watchdog_paramsInit(Watchdog_Params *params)
{
    if (params == nullptr) {
        return;
    }
    params->callbackFxn = nullptr;
    params->callbackFxnArgs = nullptr;
    params->resetMode = Watchdog_RESET_ON;
    params->debugStallMode = Watchdog_DEBUG_STALL_ON;
    params->windowSize = Watchdog_WINDOW_100_PERCENT;
    params->expirationTime = 1000U;
}

Watchdog_Handle Watchdog_open(uint8_t index, Watchdog_Params *params)
{
    if (index >= gWatchdogConfigNum) {
        return nullptr;
    }
    Watchdog_Handle handle = &gWatchdogConfig[index];
    Watchdog_MCB *object = static_cast<Watchdog_MCB *>(handle->object);
    // State and the service counter start from zero on every open.
    memset(object, 0, sizeof(*object));
    if (params != nullptr) {
        object->params = *params;
    } else {
        Watchdog_paramsInit(&object->params);
    }

    // Milliseconds to input clocks in 64 bits. Example: 200,000,000 Hz and 100 ms give 20,000,000
    // ticks, within kMaxTicks; the default 1000 ms at that clock gives 200,000,000, and open
    // returns nullptr.
    const uint64_t ticks = (uint64_t)attrs(handle)->wdtClkFrequency * object->params.expirationTime / 1000U;
    if (ticks > kMaxTicks) {
        return nullptr;
    }
    Watchdog_reset(handle);
    if (object->params.resetMode != Watchdog_RESET_OFF) {
        Watchdog_configureWarmReset(handle);
    }
    // One preload step is 8192 clocks: 20,000,000 >> 13 is 2441, minus 1 gives 2440. Fewer than
    // 8192 ticks give 0 - 1, masked to 0x7FFFF, which fails the test below, so the preload
    // register is then not written.
    const uint32_t preload = ((uint32_t)(ticks >> 13) - 1U) & kPreloadComputeMask;

    // Pending status flags are cleared before the new configuration is written.
    HW_WR_REG32_RAW(reg(handle, WATCHDOG_RTIWDSTATUS), kStatusClearAll);
    Watchdog_setWindowSize(handle, object->params.windowSize);
    if (preload <= kPreloadFieldMax) {
        HW_WR_FIELD32_RAW(reg(handle, WATCHDOG_RTIDWDPRLD), kPreloadMask, 0U, preload);
    }
    Watchdog_setReaction(handle, object->params.resetMode);
    HW_WR_FIELD32_RAW(reg(handle, WATCHDOG_RTIGCTRL), kGctrlDebugMask, kGctrlDebugShift,
                      object->params.debugStallMode);
    // Written last, once the window, preload, reaction and debug mode are set.
    HW_WR_REG32_RAW(reg(handle, WATCHDOG_RTIDWDCTRL), WATCHDOG_ENABLE_KEY);
    object->state = Watchdog_DriverState_OPERATIONAL;
    return handle;
}

void Watchdog_close(Watchdog_Handle handle) { (void)handle; }

void Watchdog_clear(Watchdog_Handle handle)
{
    if (handle == nullptr) {
        return;
    }
    // Counted on every call, before the two keys are written.
    static_cast<Watchdog_MCB *>(handle->object)->watchdogCleared++;
    HW_WR_FIELD32_RAW(reg(handle, WATCHDOG_RTIWDKEY), kKeyMask, 0U, WATCHDOG_SERVICE_KEY1);
    HW_WR_FIELD32_RAW(reg(handle, WATCHDOG_RTIWDKEY), kKeyMask, 0U, WATCHDOG_SERVICE_KEY2);
}

bool Watchdog_isClosedWindow(Watchdog_Handle handle)
{
    uint32_t shift = 0U;
    // Each halving of the window adds one to the shift.
    switch (Watchdog_getWindowSize(handle)) {
    case Watchdog_WINDOW_50_PERCENT:
        shift = 1U;
        break;
    case Watchdog_WINDOW_25_PERCENT:
        shift = 2U;
        break;
    case Watchdog_WINDOW_12_5_PERCENT:
        shift = 3U;
        break;
    case Watchdog_WINDOW_6_25_PERCENT:
        shift = 4U;
        break;
    case Watchdog_WINDOW_3_125_PERCENT:
        shift = 5U;
        break;
    default:  // 100 % and unknown codes: always open
        break;
    }
    const uint32_t preload = HW_RD_REG32_RAW(reg(handle, WATCHDOG_RTIDWDPRLD));
    // preload*8192 + 8191 is the full count range for this preload, and the shift divides it by
    // the window fraction. Example: preload 2440 at 50 % gives (19,988,480 + 8191) >> 1 =
    // 9,998,335; while the counter is above that, a service is early.
    const uint32_t boundary = (preload * WATCHDOG_PRELOAD_STEP + (WATCHDOG_PRELOAD_STEP - 1U)) >> shift;
    return boundary < HW_RD_REG32_RAW(reg(handle, WATCHDOG_RTIDWDCNTR));
}

void Watchdog_setWindowSize(Watchdog_Handle handle, uint32_t windowSize)
{
    HW_WR_REG32_RAW(reg(handle, WATCHDOG_RTIWWDSIZECTRL), windowSize);
}

uint32_t Watchdog_getWindowSize(Watchdog_Handle handle)
{
    return HW_RD_REG32_RAW(reg(handle, WATCHDOG_RTIWWDSIZECTRL));
}

void Watchdog_setReaction(Watchdog_Handle handle, uint32_t reaction)
{
    HW_WR_FIELD32_RAW(reg(handle, WATCHDOG_RTIWWDRXNCTRL), kReactionMask, 0U, reaction);
}

void Watchdog_reset(Watchdog_Handle handle)
{
    (void)handle;
    // A watchdog block held in reset is reset once more and then released,
    // so that the enable that follows reaches a running block.
    if (HW_RD_FIELD32_RAW(kBlockReset0, RGL_APP_RCM_BLOCKRESET0_WDT_MASK, kBlockReset0WdtShift) != 0U) {
        // Read-modify-write keeps the other blocks' reset bits: the watchdog bit is set, then
        // cleared.
        HW_WR_REG32_RAW(kBlockReset0, HW_RD_REG32_RAW(kBlockReset0) | RGL_APP_RCM_BLOCKRESET0_WDT_MASK);
        HW_WR_REG32_RAW(kBlockReset0, HW_RD_REG32_RAW(kBlockReset0) & ~RGL_APP_RCM_BLOCKRESET0_WDT_MASK);
    }
}

void Watchdog_configureWarmReset(Watchdog_Handle handle)
{
    (void)handle;
    // Sets only bit 0 and keeps the rest of the register.
    HW_WR_REG32_RAW(kRstWdtResetEn, HW_RD_REG32_RAW(kRstWdtResetEn) | 1U);
}

}  // extern "C"
