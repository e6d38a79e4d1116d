// Radar control: the link work common to every device (deferred-work pool,
// open with temperature and run-time calibration, configuration, sensor
// start and stop, factory calibration, de-init).
#include <cstring>

#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>

#include "zevedo_internal.h"

namespace {

// Device index passed as the first argument of every link call in this file.
constexpr uint8_t kDev = 0u;
// The same mask is used only for the single reading taken in openLink; configLink later sends the
// frame's own temperature record in its place.
constexpr uint16_t kTempCtrlAll = 0x311u;       // sensors measured at open
constexpr uint16_t kTempSlot9Valid = 1u << 9;   // status bit of sensor slot 9
constexpr int16_t kTempBinHot = 84;             // above: hot bin
// Bins handed to run-time calibration: cold below 0, hot above kTempBinHot, and room otherwise or
// when slot 9 is not valid.
constexpr uint8_t kTempBinCold = 0u, kTempBinRoom = 8u, kTempBinHotIndex = 16u;
// Used at open when useRunTimeCalib is set without useCustomCalibration.
constexpr uint16_t kDefaultRunTimeCalMask = 0xCAu;
// Calibrations that always report a pass besides the requested ones.
constexpr uint16_t kCalAlwaysPassed = 0x2Fu;

// Picks the bin from tempValue[3], which readTemperature fills from sensor slot 9, so the bin
// depends on that slot's status bit. Examples: bit 9 clear gives 8 whatever the value; -5 gives 0;
// 85 gives 16; 84 and 0 give 8, because the hot test is strictly greater.
uint8_t tempBinIndex(const Zevedo_temperatureStats_t &t)
{
    if ((t.tempStatus & kTempSlot9Valid) == 0u) {
        return kTempBinRoom;
    }
    if (t.tempValue[3] < 0) {
        return kTempBinCold;
    }
    return (t.tempValue[3] > kTempBinHot) ? kTempBinHotIndex : kTempBinRoom;
}

// Pops the head of a pool list with interrupts disabled, so no interrupt handler runs between the
// pointer updates; returns null when the list is empty.
Zevedo_ListNode_t *takeNode(Zevedo_ListNode_t **list)
{
    const uintptr_t key = HwiP_disable();
    Zevedo_ListNode_t *node = Zevedo_listRemove(list);
    HwiP_restore(key);
    return node;
}

// Pushes a node onto the head of a pool list under the same interrupt lock as takeNode.
void putNode(Zevedo_ListNode_t **list, Zevedo_ListNode_t *node)
{
    const uintptr_t key = HwiP_disable();
    Zevedo_listAdd(list, node);
    HwiP_restore(key);
}

// Code addresses are 32-bit on the device and in the simulation build.
unsigned int addr32(Zevedo_SpawnEntry fxn) { return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(fxn)); }

}  // namespace

extern "C" {

// Empties both pool lists, zeroes every spawnTable node and pushes it onto the free list, then
// brings up the device link. Because listAdd prepends, the last table entry ends up at the head of
// the free list. This must run before executeLink walks these lists.
int32_t Zevedo_initLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode)
{
    ptrMCB->ptrSpawnFxnFreeList = nullptr;
    ptrMCB->ptrSpawnFxnActiveList = nullptr;
    for (Zevedo_SpawnFxnNode_t &node : ptrMCB->spawnTable) {
        std::memset(&node, 0, sizeof(node));
        Zevedo_listAdd(&ptrMCB->ptrSpawnFxnFreeList, &node.links);
    }
    return Zevedo_initZevedoLink(ptrMCB, errCode);
}

// Restores saved calibration data when it is given, and returns success if factory calibration is
// off. Otherwise it hands over the ATE record (or null when absent) unless it is efused, then runs
// the calibration and checks both status masks.
int32_t Zevedo_factoryCalibLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode)
{
    Zevedo_calibCfg_t &cfg = ptrMCB->factoryCalCfg;
    T_RETURNTYPE r;
    if (cfg.ptrFactoryCalibData != nullptr) {
        r = rl_fecssRfFactoryCalDataSet(kDev, cfg.ptrFactoryCalibData);
        if (r < 0) {
            return Zevedo_fail(errCode, ZEVEDO_EFACTORYCAL, r);
        }
    }
    if (!cfg.isFactoryCalEnabled) {
        return 0;
    }
    if (!cfg.isATECalibEfused) {
        // The calibration data is handed over as it lies in memory; the
        // record is copied out so that any alignment of the bytes will do.
        T_RL_API_FECSS_FACT_CAL_DATA ate;
        const T_RL_API_FECSS_FACT_CAL_DATA *data = nullptr;
        if (cfg.ptrAteCalibration != nullptr) {
            std::memcpy(&ate, cfg.ptrAteCalibration, sizeof(ate));
            data = &ate;
        }
        r = rl_fecssRfFactoryCalDataSet(kDev, data);
        if (r < 0) {
            return Zevedo_fail(errCode, ZEVEDO_EFACTORYCAL, r);
        }
    }
    // The mask is read before the call so both statuses can be compared with it afterwards.
    // Example: a mask of 0x10 passes only with run status 0x10 and result status 0x10 | 0x2F =
    // 0x3F. Any extra or missing bit fails, and is reported even when r is 0.
    const uint16_t mask = cfg.fecRFFactoryCalCmd.h_CalCtrlBitMask;
    r = rl_fecssRfFactoryCal(kDev, &cfg.fecRFFactoryCalCmd, &cfg.fecRFFactoryCalRsp);
    if (r != 0 || cfg.fecRFFactoryCalRsp.h_CalRunStatus != mask ||
        cfg.fecRFFactoryCalRsp.h_CalResStatus != (mask | kCalAlwaysPassed)) {
        return Zevedo_fail(errCode, ZEVEDO_EFACTORYCAL, r);
    }
    return 0;
}

// Sets up temperature measurement for the open-time sensors and takes one reading; either failure
// reports ZEVEDO_EFRAMECFG. Run-time calibration runs only when enabled, using the bin from that
// reading, and its command and response stay in openCfg.
int32_t Zevedo_openLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode)
{
    T_RL_API_FECSS_TEMP_MEAS_CMD tempCfg{};
    tempCfg.h_TempCtrlBitMask = kTempCtrlAll;
    T_RETURNTYPE r = rl_fecssTempMeasCfg(kDev, &tempCfg);
    if (r != 0) {
        DebugP_logError("rlTempMeasConfig error %d\n", static_cast<int>(r));
        return Zevedo_fail(errCode, ZEVEDO_EFRAMECFG, r);
    }
    Zevedo_temperatureStats_t temps{};
    r = Zevedo_readTemperature(&temps);
    if (r != 0) {
        return Zevedo_fail(errCode, ZEVEDO_EFRAMECFG, r);
    }
    Zevedo_OpenCfg_t &open = ptrMCB->openCfg;
    if (!open.useRunTimeCalib) {
        return 0;
    }
    T_RL_API_FECSS_RF_RUN_CAL_CMD &cmd = open.fecRFRunTimeCalCmd;
    cmd.h_CalCtrlBitMask = open.useCustomCalibration ? open.customCalibrationEnableMask : kDefaultRunTimeCalMask;
    cmd.c_TempBinIndex = tempBinIndex(temps);
    r = rl_fecssRfRuntimeCal(kDev, &cmd, &open.fecRFRunTimeCalRsp);
    // The same rule as factory calibration: the requested calibrations ran
    // and passed, with those that always pass.
    if (r != 0 || open.fecRFRunTimeCalRsp.h_CalRunStatus != cmd.h_CalCtrlBitMask ||
        open.fecRFRunTimeCalRsp.h_CalResStatus != (cmd.h_CalCtrlBitMask | kCalAlwaysPassed)) {
        return Zevedo_fail(errCode, ZEVEDO_ERUNTIMECAL, r);
    }
    return 0;
}

// Sends every profile, with its checks, and then the frame. Those helpers have already written
// errCode, so only -1 is returned here. The frame's temperature record then replaces the one
// openLink set.
int32_t Zevedo_configLink(Zevedo_MCB_t *ptrMCB, const Zevedo_CtrlCfg_t *ptrControlCfg, int32_t *errCode)
{
    const Zevedo_FrameCfg_t *frame = &ptrControlCfg->frameCfg;
    if (Zevedo_configureProfileChirp(ptrMCB, frame, errCode) != 0 ||
        Zevedo_configureFrame(ptrMCB, frame, errCode) != 0) {
        return -1;
    }
    DebugP_logInfo("rlSetFrameConfig...\n");
    T_RETURNTYPE r = rl_sensFrameCfg(kDev, &frame->frameCfg);
    if (r != 0) {
        DebugP_logError("rlSetFrameConfig error %d\n", static_cast<int>(r));
        return Zevedo_fail(errCode, ZEVEDO_EFRAMECFG, r);
    }
    DebugP_logInfo("rlTempMeasConfig...\n");
    r = rl_fecssTempMeasCfg(kDev, &frame->tempCfg);
    if (r != 0) {
        DebugP_logError("rlTempMeasConfig error %d\n", static_cast<int>(r));
        return Zevedo_fail(errCode, ZEVEDO_EFRAMECFG, r);
    }
    return 0;
}

int32_t Zevedo_startLink(Zevedo_MCB_t *ptrMCB, const Zevedo_StrtCfg_t *ptrStrtcfg, int32_t *errCode)
{
    (void)ptrMCB;
    // The caller's four fields go into a zeroed command, so every other field of the start command
    // stays 0.
    T_RL_API_SENSOR_START_CMD cmd{};
    cmd.c_FrameTrigMode = ptrStrtcfg->frameTrigMode;
    cmd.c_ChirpStartSigLbEn = ptrStrtcfg->chirpStartSigLbEn;
    cmd.c_FrameLivMonEn = ptrStrtcfg->frameLivMonEn;
    cmd.w_FrameTrigTimerVal = ptrStrtcfg->frameTrigTimerVal;
    const T_RETURNTYPE r = rl_sensSensorStart(kDev, &cmd);
    if (r != 0) {
        return Zevedo_fail(errCode, ZEVEDO_ESENSORCTRL, r);
    }
    return 0;
}

int32_t Zevedo_stopLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode)
{
    (void)ptrMCB;
    T_RL_API_SENSOR_STOP_CMD cmd{};
    cmd.c_FrameStopMode = 0u;
    const T_RETURNTYPE r = rl_sensSensorStop(kDev, &cmd);
    if (r != 0) {
        return Zevedo_fail(errCode, ZEVEDO_ESENSORCTRL, r);
    }
    return 0;
}

int32_t Zevedo_closeLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode)
{
    (void)ptrMCB;
    (void)errCode;
    return -1;
}

int32_t Zevedo_deinitLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode) { return Zevedo_deinitZevedoLink(ptrMCB, errCode); }

int32_t Zevedo_executeLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode)
{
    (void)errCode;
    // Drains the active list until it is empty, running each handler with device index 0 and its
    // stored argument. Interrupts are on again while a handler runs, since takeNode restores them
    // first.
    for (;;) {
        DebugP_logInfo("Zevedo_executeLink: will get  node from active list\n");
        Zevedo_ListNode_t *node = takeNode(&ptrMCB->ptrSpawnFxnActiveList);
        if (node == nullptr) {
            break;
        }
        // This cast is valid because links is the first member of the spawn node.
        auto *work = reinterpret_cast<Zevedo_SpawnFxnNode_t *>(node);
        DebugP_logInfo("Zevedo_executeLink: Execute the spawn function 0x%x\n", addr32(work->spawnEntry));
        work->spawnEntry(0u, work->arg);
        DebugP_logInfo("Zevedo_executeLink: Finished executing the spawn function 0x%x\n", addr32(work->spawnEntry));
        // The node returns to the free pool only after its handler has returned, so it is not
        // handed out again while its handler is still running.
        putNode(&ptrMCB->ptrSpawnFxnFreeList, node);
    }
    DebugP_logInfo("Zevedo_executeLink:No other spawn nodes to be processed\n");
    return 0;
}

}  // extern "C"
