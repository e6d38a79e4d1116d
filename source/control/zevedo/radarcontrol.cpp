// Radar control module: the control block, its life cycle and state, the
// deferred-work entry points and the packed error codes.
#include <cstring>

#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>

#include "zevedo_internal.h"

extern "C" {
// The one control block. Zevedo_init always returns this object, and Zevedo_isLive accepts no
// other pointer.
Zevedo_MCB_t gZevedo_MCB;
uint32_t Zevedo_ISRHandle = 18u;
uint32_t AppDebugData[16];
}

namespace {

constexpr uint8_t kRdifEnable = 0x0Au;
// The link sub-result takes 14 bits, stored at bits 15:2 of an encoded error. Bit 13 of that field
// is its sign.
constexpr uint32_t kSubErrMask = 0x3FFFu;
constexpr uint32_t kSubErrSignBit = 0x2000u;

// Every caller except Zevedo_init passes errCode here without checking it, so errCode must not be
// null.
int32_t clearErr(int32_t *errCode)
{
    *errCode = 0;
    return 0;
}

// Records ZEVEDO_EINVAL with a zero sub-result and returns whatever Zevedo_fail returns.
int32_t invalid(int32_t *errCode) { return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0); }

// -1 exactly when the error level is not 0.
int32_t resultOf(const int32_t *errCode)
{
    return (Zevedo_decodeErrorLevel(*errCode) != Zevedo_ErrorLevel_SUCCESS) ? -1 : 0;
}

}  // namespace

extern "C" {

// Live means both that this is the global block and that deviceMap is nonzero. Init sets
// deviceMap, while Zevedo_closeStore and the memset in deinit clear it.
bool Zevedo_isLive(const Zevedo_MCB_t *ptrMCB) { return ptrMCB == &gZevedo_MCB && ptrMCB->deviceMap != 0u; }

Zevedo_Handle Zevedo_init(const Zevedo_InitCfg_t *ptrCtrlInitCfg, int32_t *errCode)
{
    // Without an error record there is nowhere to report to: nothing is done.
    if (errCode == nullptr) {
        return nullptr;
    }
    (void)clearErr(errCode);
    if (ptrCtrlInitCfg == nullptr) {
        (void)invalid(errCode);
        return nullptr;
    }
    Zevedo_MCB_t *mcb = &gZevedo_MCB;
    // A second init without deinit keeps the profile store: its profiles
    // stay listed (and their handles valid) instead of being lost in the
    // private heap.
    Zevedo_ListNode_t *const profiles = Zevedo_isLive(mcb) ? mcb->ptrProfileList : nullptr;
    // The memset clears the status flags and both spawn lists along with everything else, so state
    // restarts at zero. Only the saved profile list is put back.
    std::memset(mcb, 0, sizeof(*mcb));
    mcb->initCfg = *ptrCtrlInitCfg;
    mcb->ptrProfileList = profiles;
    int32_t status = SemaphoreP_constructMutex(&mcb->cfgSemHandle);
    DebugP_assert(SystemP_SUCCESS == status);
    status = SemaphoreP_constructBinary(&mcb->linkSemHandle, 0u);
    DebugP_assert(SystemP_SUCCESS == status);
    // Set once the semaphores exist: the block is live from here to deinit.
    mcb->deviceMap = 1u;
    (void)Zevedo_initLink(mcb, errCode);
    // If the link init fails, the result is nullptr and errCode holds the failure. The block is
    // still marked live and its semaphores still exist.
    return (resultOf(errCode) == 0) ? mcb : nullptr;
}

int32_t Zevedo_factoryCalibConfig(Zevedo_Handle handle, const Zevedo_calibCfg_t *ptrfactoryCalibCfg, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (handle == nullptr || ptrfactoryCalibCfg == nullptr) {
        return invalid(errCode);
    }
    // The configuration is copied before the link call, so it is kept even when that call fails.
    // There is no state check here.
    handle->factoryCalCfg = *ptrfactoryCalibCfg;
    (void)Zevedo_factoryCalibLink(handle, errCode);
    return resultOf(errCode);
}

int32_t Zevedo_open(Zevedo_Handle handle, const Zevedo_OpenCfg_t *ptrOpenCfg, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (handle == nullptr || ptrOpenCfg == nullptr) {
        return invalid(errCode);
    }
    // The data interface is set up even when the module is open already.
    if (ptrOpenCfg->fecRDIFCtrlCmd.c_RdifEnable == kRdifEnable) {
        const T_RETURNTYPE r = rl_fecssDevRdifCtrl(0u, &ptrOpenCfg->fecRDIFCtrlCmd);
        if (r != 0) {
            return Zevedo_fail(errCode, ZEVEDO_EDEVICECTRL, r);
        }
    }
    // A second open is refused only after the data interface step above has already run.
    if ((handle->status & ZEVEDO_STATUS_OPENED) != 0u) {
        return invalid(errCode);
    }
    handle->openCfg = *ptrOpenCfg;
    // OPENED is set only when the link returns 0. The value returned comes from the level recorded
    // in errCode.
    if (Zevedo_openLink(handle, errCode) == 0) {
        handle->status |= ZEVEDO_STATUS_OPENED;
    }
    return resultOf(errCode);
}

int32_t Zevedo_close(Zevedo_Handle handle, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (handle == nullptr || (handle->status & ZEVEDO_STATUS_OPENED) == 0u) {
        return invalid(errCode);
    }
    // A running sensor is stopped first: close leaves nothing running.
    if ((handle->status & ZEVEDO_STATUS_STARTED) != 0u) {
        // If the stop fails, STARTED and OPENED both stay set, and errCode holds the link's
        // failure.
        if (Zevedo_stopLink(handle, errCode) != 0) {
            return -1;
        }
        handle->status &= ~ZEVEDO_STATUS_STARTED;
    }
    // CONFIGURED is cleared as well, so Zevedo_config must run again before the next start.
    handle->status &= ~(ZEVEDO_STATUS_OPENED | ZEVEDO_STATUS_CONFIGURED);
    return 0;
}

int32_t Zevedo_config(Zevedo_Handle handle, const Zevedo_CtrlCfg_t *ptrControlCfg, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (handle == nullptr || ptrControlCfg == nullptr || (handle->status & ZEVEDO_STATUS_OPENED) == 0u) {
        return invalid(errCode);
    }
    if (Zevedo_configLink(handle, ptrControlCfg, errCode) == 0) {
        handle->status |= ZEVEDO_STATUS_CONFIGURED;
    }
    return resultOf(errCode);
}

int32_t Zevedo_start(Zevedo_Handle handle, const Zevedo_CalibrationCfg_t *ptrCalibrationCfg,
                     const Zevedo_StrtCfg_t *ptrStrtcfg, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (handle == nullptr || ptrCalibrationCfg == nullptr || ptrStrtcfg == nullptr) {
        return invalid(errCode);
    }
    const uint32_t s = handle->status;
    // Starting needs OPENED and CONFIGURED and no STARTED. This makes a repeated start an EINVAL
    // error that leaves the running state untouched.
    if ((s & ZEVEDO_STATUS_OPENED) == 0u || (s & ZEVEDO_STATUS_CONFIGURED) == 0u || (s & ZEVEDO_STATUS_STARTED) != 0u) {
        return invalid(errCode);
    }
    if (Zevedo_startLink(handle, ptrStrtcfg, errCode) == 0) {
        handle->status |= ZEVEDO_STATUS_STARTED;
    }
    return resultOf(errCode);
}

int32_t Zevedo_stop(Zevedo_Handle handle, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (handle == nullptr || (handle->status & ZEVEDO_STATUS_STARTED) == 0u) {
        return invalid(errCode);
    }
    if (Zevedo_stopLink(handle, errCode) == 0) {
        handle->status &= ~ZEVEDO_STATUS_STARTED;
    }
    return resultOf(errCode);
}

int32_t Zevedo_sync(Zevedo_Handle handle, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (handle == nullptr) {
        return invalid(errCode);
    }
    // The flag is set without any state check or link call. Only the memsets in init and deinit
    // clear it again.
    handle->status |= ZEVEDO_STATUS_SYNCHRONIZED;
    return 0;
}

// Queues a deferred call for Zevedo_execute. Taking a free node and appending it to the active
// list each happen with interrupts disabled, and flags is ignored. When the free list is empty,
// the call counts an overflow and returns -1.
int32_t Zevedo_spawn(Zevedo_SpawnEntry fxn, const void *pValue, uint32_t flags)
{
    (void)flags;
    Zevedo_MCB_t *mcb = &gZevedo_MCB;
    DebugP_logInfo("Zevedo_spawn. Adding 0x%x\n", static_cast<unsigned int>(reinterpret_cast<uintptr_t>(fxn)));
    uintptr_t key = HwiP_disable();
    Zevedo_ListNode_t *node = Zevedo_listRemove(&mcb->ptrSpawnFxnFreeList);
    HwiP_restore(key);
    if (node == nullptr) {
        mcb->spawnOverflow = mcb->spawnOverflow + 1u;
        DebugP_logError("SPAWN error!!!\n");
        return -1;
    }
    // This cast relies on the list node being at the start of Zevedo_SpawnFxnNode_t.
    auto *work = reinterpret_cast<Zevedo_SpawnFxnNode_t *>(node);
    work->spawnEntry = fxn;
    work->arg = pValue;
    DebugP_logInfo("Zevedo_spawn add list\n");
    key = HwiP_disable();
    Zevedo_listAdd(&mcb->ptrSpawnFxnActiveList, node);
    HwiP_restore(key);
    mcb->spawnCounter = mcb->spawnCounter + 1u;
    // Posts once for each queued entry, which wakes one pend in Zevedo_execute.
    SemaphoreP_post(&mcb->linkSemHandle);
    return 0;
}

int32_t Zevedo_execute(Zevedo_Handle handle, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (handle == nullptr) {
        return invalid(errCode);
    }
    (void)SemaphoreP_pend(&handle->linkSemHandle, SystemP_WAIT_FOREVER_TICKS);
    DebugP_logInfo("Zevedo_execute: Semaphore posted. Will execute Zevedo_executeLink\n");
    (void)Zevedo_executeLink(handle, errCode);
    return resultOf(errCode);
}

int32_t Zevedo_getTemperatureReport(Zevedo_temperatureStats_t *ptrTempStats)
{
    // There is no error record here: a null pointer or a failed read both give -1.
    if (ptrTempStats == nullptr) {
        return -1;
    }
    return (Zevedo_readTemperature(ptrTempStats) == 0) ? 0 : -1;
}

int32_t Zevedo_deinit(Zevedo_Handle handle, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (handle == nullptr) {
        return invalid(errCode);
    }
    // The block is torn down only when the link deinit succeeds. Otherwise it stays live and
    // unchanged, and the failure is reported.
    if (Zevedo_deinitLink(handle, errCode) == 0) {
        const uintptr_t key = HwiP_disable();
        // Queued spawn entries that have not run go back to the free list without being executed.
        Zevedo_listCat(&handle->ptrSpawnFxnFreeList, &handle->ptrSpawnFxnActiveList);
        handle->ptrSpawnFxnActiveList = nullptr;
        HwiP_restore(key);
        // The profiles and chirps go back to the private heap with the block,
        // once the store calls in progress have ended.
        Zevedo_closeStore(handle);
        // The semaphores are destroyed only after Zevedo_closeStore has waited for the store calls
        // that pend on cfgSemHandle.
        SemaphoreP_destruct(&handle->linkSemHandle);
        SemaphoreP_destruct(&handle->cfgSemHandle);
        // Zeroing clears deviceMap, so the handle is no longer live, and a later init finds no
        // profile list to keep.
        std::memset(handle, 0, sizeof(*handle));
    }
    return resultOf(errCode);
}

int32_t Zevedo_encodeError(Zevedo_ErrorLevel_e level, int32_t ctrlErr, int32_t subErr)
{
    if (level == Zevedo_ErrorLevel_SUCCESS) {
        return 0;
    }
    // Layout is ctrlErr in bits 31:16, subErr in 15:2 and level in 1:0. For example, level 2,
    // ctrlErr 5 and subErr -8 give 0x50000 | (0x3FF8 << 2) | 2 = 0x5FFE2.
    const uint32_t code = (static_cast<uint32_t>(ctrlErr) << 16) |
                          ((static_cast<uint32_t>(subErr) & kSubErrMask) << 2) |
                          (static_cast<uint32_t>(level) & 3u);
    return static_cast<int32_t>(code);
}

void Zevedo_decodeError(int32_t code, Zevedo_ErrorLevel_e *level, int16_t *ctrlErr, int16_t *subErr)
{
    *level = Zevedo_decodeErrorLevel(code);
    if (*level == Zevedo_ErrorLevel_SUCCESS) {
        *ctrlErr = 0;
        *subErr = 0;
        return;
    }
    // Decoding 0x5FFE2 gives ctrlErr 5 and field 0x3FF8. Bit 13 of the field is set, so subErr is
    // 0x3FF8 - 0x4000 = -8.
    const uint32_t u = static_cast<uint32_t>(code);
    *ctrlErr = static_cast<int16_t>(static_cast<uint16_t>(u >> 16));
    // The 14-bit link result is sign-extended: a link result of -8 decodes as -8.
    const uint32_t sub = (u >> 2) & kSubErrMask;
    *subErr = static_cast<int16_t>((sub & kSubErrSignBit) != 0u ? static_cast<int32_t>(sub) - 0x4000
                                                                  : static_cast<int32_t>(sub));
}

Zevedo_ErrorLevel_e Zevedo_decodeErrorLevel(int32_t code)
{
    // The level is just the low two bits, so any code whose low bits equal SUCCESS's value reads
    // as success.
    return static_cast<Zevedo_ErrorLevel_e>(static_cast<uint32_t>(code) & 3u);
}

}  // extern "C"
