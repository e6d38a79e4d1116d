// Radar control: the device-specific part of the link work (the client
// record, power-on, versions, clocks, profiles, frames and temperatures).
#include <cstring>

#include <kernel/dpl/DebugP.h>

#include "zevedo_internal.h"

namespace {

constexpr uint8_t kDev = 0u;
// Shared value sent as the warm-start power mode, as device clock control, and as the warm-start
// APLL setting.
constexpr uint8_t kEnable = 0x0Au;

// Power-on record: 40 MHz crystal (0x2800), cold or warm start.
constexpr uint16_t kXtalClkFreq = 0x2800u;
constexpr uint8_t kClkSourceSel = 0x0Au;
// Clock control: APLL on (0xAA), or kept as it is on a warm start (0x0A).
constexpr uint8_t kApllOn = 0xAAu;
// APLL setting sent by deinit, replacing whatever LinkInitCommon chose.
constexpr uint8_t kApllOff = 0x00u;
// Dynamic power save off between chirps for every block.
constexpr uint8_t kInterChirpPsDisAll = 0x1Fu;
constexpr uint8_t kRetentionMode = 0x0Au;
// A profile with a larger h_CrdNSlopeMag is refused before anything is sent for it.
constexpr uint16_t kSlopeMagMax = 0xC00u;

// Logs one firmware component as gen.major.minor.build and then its day.month.year fields, each
// printed with two digits.
void logVersion(const char *what, const T_DFP_COMP_FW_VER &v)
{
    DebugP_logInfo("%s    : %02d.%02d.%02d.%02d\n", what, v.c_GenVerNum, v.c_MajorVerNum, v.c_MinorVerNum,
                   v.c_BuildVerNum);
    DebugP_logInfo("%s Date    : %02d.%02d.%02d\n", what, v.c_Date, v.c_Month, v.c_Year);
}

// The ramp must last at least as long as the ADC start time, the samples and
// the filter's settling take at the output rate. Compared exactly:
//   h_ChirpRampEndTime / 10 < term / (100 / rate)  <=>  10 * h_ChirpRampEndTime < term * rate
// so no rate divides by zero; a rate of 0 has no samples and is refused.
bool rampTooShort(const T_RL_API_SENS_CHIRP_PROF_COMN_CFG &c, const T_RL_API_SENS_CHIRP_PROF_TIME_CFG &t)
{
    if (c.c_DigOutputSampRate == 0u) {
        return true;
    }
    // Example: an ADC start time of 2048 shifts down to 2; adding 256 samples and 7 for a nonzero
    // FIR select gives 265. At rate 8 that is 2120, so a ramp end time of 200 (2000) is too short,
    // while 212 (2120) is just long enough.
    const uint64_t term = (static_cast<uint64_t>(t.h_ChirpAdcStartTime) >> 10) + c.h_NumOfAdcSamples +
                          ((c.c_DfeFirSel != 0u) ? 7u : 10u);
    return 10u * static_cast<uint64_t>(c.h_ChirpRampEndTime) < term * c.c_DigOutputSampRate;
}

// Sends one profile of this control block: first its common record, then its timing record, both
// copied out of the stored profile. A profile that belongs to another block gives ZEVEDO_EINVAL. A
// short ramp or an oversized slope gives ZEVEDO_EPROFILECFG, and both are refused before any link
// call.
int32_t configureProfile(Zevedo_MCB_t *mcb, Zevedo_ProfileHandle profile, int32_t *errCode)
{
    if (!Zevedo_isOwnProfile(mcb, profile)) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    T_RL_API_SENS_CHIRP_PROF_COMN_CFG comn;
    T_RL_API_SENS_CHIRP_PROF_TIME_CFG time;
    if (Zevedo_getProfileCfg(profile, &comn, &time, errCode) != 0) {
        return -1;
    }
    if (rampTooShort(comn, time) || comn.h_CrdNSlopeMag > kSlopeMagMax) {
        return Zevedo_fail(errCode, ZEVEDO_EPROFILECFG, 0);
    }
    T_RETURNTYPE r = rl_sensChirpProfComnCfg(kDev, &comn);
    if (r != 0) {
        return Zevedo_fail(errCode, ZEVEDO_EPROFILECFG, r);
    }
    // Idle-time limits in microseconds.
    const double txStart = 0.1 * static_cast<double>(time.xh_ChirpTxStartTime);
    // Each limit is 6.0 or 4.0 minus the TX start time, but never below 3.1. Example: a TX start
    // field of 20 gives 2.0, so the power-save limit is 4.0 and the idle limit 3.1. An idle field
    // of 35 (3.5) passes the idle check but falls under the power-save limit, so dynamic power
    // save is turned off for all blocks before the timing record goes out.
    const double minPowSaveIdleTime = (6.0 - txStart > 3.1) ? 6.0 - txStart : 3.1;
    const double minIdleTime = (4.0 - txStart > 3.1) ? 4.0 - txStart : 3.1;
    const double idle = 0.1 * static_cast<double>(time.h_ChirpIdleTime);
    // An idle time exactly equal to the limit is refused as well.
    if (idle <= minIdleTime) {
        return Zevedo_fail(errCode, ZEVEDO_EPROFILECFG, r);
    }
    if (idle <= minPowSaveIdleTime) {
        T_RL_API_SENS_DYN_PWR_SAVE_DIS psDis{};
        psDis.c_InterChirpPsDis = kInterChirpPsDisAll;
        r = rl_sensDynPwrSaveDis(kDev, &psDis);
        if (r != 0) {
            return Zevedo_fail(errCode, ZEVEDO_EPROFILECFG, r);
        }
    }
    r = rl_sensChirpProfTimeCfg(kDev, &time);
    if (r != 0) {
        return Zevedo_fail(errCode, ZEVEDO_EPROFILECFG, r);
    }
    // The chirps are read back; per-chirp parameters are not sent.
    uint32_t numChirps = 0;
    if (Zevedo_getNumChirps(profile, &numChirps, errCode) != 0) {
        return -1;
    }
    // The loop asks for indices 1 through numChirps; any failed lookup ends the profile with -1.
    for (uint32_t i = 1u; i <= numChirps; i++) {
        Zevedo_ChirpHandle chirp = nullptr;
        T_RL_API_SENS_PER_CHIRP_CFG chirpCfg;
        T_RL_API_SENS_PER_CHIRP_CTRL chirpCtrl;
        if (Zevedo_getChirpHandle(profile, i, &chirp, errCode) != 0 ||
            Zevedo_getChirpCfg(chirp, &chirpCfg, &chirpCtrl, errCode) != 0) {
            return -1;
        }
    }
    return 0;
}

}  // namespace

extern "C" {

// Builds the link's client record from zero. The mutex, semaphore, delay, time-stamp, interrupt
// and critical-region callbacks come from the Zevedo_ porting functions, while the spawn and print
// callbacks stay null. The link is then started for deviceMap, and the device is powered on
// through LinkInitCommon.
int32_t Zevedo_initZevedoLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode)
{
    T_DFP_CLIENT_CB_DATA &c = ptrMCB->fecClientCbData;
    std::memset(&c, 0, sizeof(c));
    c.c_PlatformType = 1u;
    c.c_DeviceType = 0u;
    c.c_ApiErrorCheckDis = 0u;
    c.c_ApiDbglogEn = 1u;
    c.h_ApiRespTimeoutMs = 2u;
    c.z_OsiCb.z_Mutex.p_OsiMutexCreate = Zevedo_osalMutexCreate;
    c.z_OsiCb.z_Mutex.p_OsiMutexLock = Zevedo_osalMutexLock;
    c.z_OsiCb.z_Mutex.p_OsiMutexUnLock = Zevedo_osalMutexUnlock;
    c.z_OsiCb.z_Mutex.p_OsiMutexDelete = Zevedo_osalMutexDelete;
    c.z_OsiCb.z_Semp.p_OsiSemCreate = Zevedo_osalSemCreate;
    c.z_OsiCb.z_Semp.p_OsiSemWait = Zevedo_osalSemWait;
    c.z_OsiCb.z_Semp.p_OsiSemSignal = Zevedo_osalSemSignal;
    c.z_OsiCb.z_Semp.p_OsiSemDelete = Zevedo_osalSemDelete;
    c.z_OsiCb.z_Queue.p_OsiSpawn = nullptr;
    c.z_PltfCb.p_Delay = Zevedo_SysDelay;
    c.z_PltfCb.p_TimeStamp = Zevedo_TimeStamp;
    c.z_PltfCb.p_RegisterIsr = Zevedo_registerInterruptHandler;
    c.z_PltfCb.p_DeRegisterIsr = Zevedo_deregisterInterruptHandler;
    c.z_PltfCb.p_MaskIsr = Zevedo_maskHostIRQ;
    c.z_PltfCb.p_UnMaskIsr = Zevedo_unmaskHostIRQ;
    c.z_PltfCb.p_EnterCriticalRegion = Zevedo_EnterCriticalRegion;
    c.z_PltfCb.p_ExitCriticalRegion = Zevedo_ExitCriticalRegion;
    c.z_PltfCb.w_TimeStampCounterMask = ZEVEDO_TIMESTAMP_MASK;
    c.z_DbgCb.p_Print = nullptr;
    c.z_DbgCb.p_RfsdbgData = AppDebugData;

    const T_RETURNTYPE r = rl_ZevedoLinkInit(ptrMCB->deviceMap, c);
    if (r != 0) {
        return Zevedo_fail(errCode, ZEVEDO_ELINKINIT, r);
    }
    return Zevedo_LinkInitCommon(ptrMCB, errCode);
}

// Powers the device on, reads the versions, then turns on the clocks; each step runs only if the
// one before succeeded. A warm start sends kEnable for the power mode and APLL, a cold start sends
// 0 and kApllOn. Both commands are kept in initCfg.
int32_t Zevedo_LinkInitCommon(Zevedo_MCB_t *ptrMCB, int32_t *errCode)
{
    const bool warm = ptrMCB->initCfg.iswarmstart;
    T_RL_API_FECSS_DEV_PWR_ON_CMD &pwrOn = ptrMCB->initCfg.fecDevPwrOnCmd;
    pwrOn.h_XtalClkFreq = kXtalClkFreq;
    pwrOn.c_ClkSourceSel = kClkSourceSel;
    pwrOn.c_PowerMode = warm ? kEnable : 0u;
    pwrOn.c_ChirpTimerResol = 0u;
    pwrOn.c_FecBootCfg = 0u;
    T_RETURNTYPE r = rl_fecssDevPwrOn(kDev, &pwrOn);
    if (r != 0) {
        return Zevedo_fail(errCode, ZEVEDO_ELINKINIT, r);
    }
    if (Zevedo_deviceGetVersion(ptrMCB, errCode) != 0) {
        return -1;
    }
    T_RL_API_FECSS_DEV_CLK_CTRL_CMD &clk = ptrMCB->initCfg.fecDevClkCtrlCmd;
    clk.c_DevClkCtrl = kEnable;
    clk.c_FtClkCtrl = 0u;
    clk.c_ApllClkCtrl = warm ? kEnable : kApllOn;
    r = rl_fecssDevClockCtrl(kDev, &clk);
    if (r != 0) {
        return Zevedo_fail(errCode, ZEVEDO_EDEVICECTRL, r);
    }
    return 0;
}

// The versions are logged even when the query failed, showing whatever the version record holds at
// that point; the result still reports the failure.
int32_t Zevedo_deviceGetVersion(Zevedo_MCB_t *ptrMCB, int32_t *errCode)
{
    int32_t result = 0;
    const T_RETURNTYPE r = rl_ZevedoDfpVerGet(kDev, &ptrMCB->version);
    if (r != 0) {
        DebugP_logError("Error Zevedo_deviceGetVersion\n");
        result = Zevedo_fail(errCode, ZEVEDO_EDEVICECTRL, r);
    }
    logVersion("RF Zevedo LIB Version", ptrMCB->version.z_ZelkLibVersion);
    logVersion("RF FECSS LIB Version", ptrMCB->version.z_FecssLibVersion);
    logVersion("RFS ROM Version Version", ptrMCB->version.z_RfsRomVersion);
    logVersion("RF RFS Patch Version", ptrMCB->version.z_RfsPatchVersion);
    return result;
}

int32_t Zevedo_deinitZevedoLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode)
{
    // This is the clock record LinkInitCommon filled, so c_DevClkCtrl and c_FtClkCtrl go out as
    // they were set then.
    T_RL_API_FECSS_DEV_CLK_CTRL_CMD &clk = ptrMCB->initCfg.fecDevClkCtrlCmd;
    clk.c_ApllClkCtrl = kApllOff;
    // A failed clock-off or power-off ends the deinit with the link still
    // up, so that a retry can run every step again (with the link torn
    // down, the retry's front-end calls could only fail).
    T_RETURNTYPE r = rl_fecssDevClockCtrl(kDev, &clk);
    if (r != 0) {
        return Zevedo_fail(errCode, ZEVEDO_EDEVICECTRL, r);
    }
    T_RL_API_FECSS_DEV_PWR_OFF_CMD pwrOff{};
    pwrOff.c_RetentionMode = kRetentionMode;
    r = rl_fecssDevPwrOff(kDev, &pwrOff);
    if (r != 0) {
        return Zevedo_fail(errCode, ZEVEDO_EPOWEROFF, r);
    }
    r = rl_ZevedoLinkDeInit(ptrMCB->deviceMap);
    if (r != 0) {
        return Zevedo_fail(errCode, ZEVEDO_EPOWEROFF, r);
    }
    return 0;
}

// Skips null slots and stops at the first profile that fails, leaving later slots unsent;
// configureProfile has already set errCode.
int32_t Zevedo_configureProfileChirp(Zevedo_MCB_t *ptrMCB, const Zevedo_FrameCfg_t *ptrFrameCfg, int32_t *errCode)
{
    for (uint32_t slot = 0; slot < ZEVEDO_MAX_PROFILES; slot++) {
        Zevedo_ProfileHandle profile = ptrFrameCfg->profileHandle[slot];
        if (profile != nullptr && configureProfile(ptrMCB, profile, errCode) != 0) {
            return -1;
        }
    }
    return 0;
}

int32_t Zevedo_configureFrame(Zevedo_MCB_t *ptrMCB, const Zevedo_FrameCfg_t *ptrFrameCfg, int32_t *errCode)
{
    (void)ptrMCB;
    const T_RETURNTYPE r = rl_sensFrameCfg(kDev, &ptrFrameCfg->frameCfg);
    if (r != 0) {
        return Zevedo_fail(errCode, ZEVEDO_EFRAMECFG, r);
    }
    return 0;
}

// Triggers one measurement and copies the status mask and slots 0, 4, 8 and 9 into
// tempValue[0..3]. On failure it returns the link result and leaves the caller's record unchanged.
T_RETURNTYPE Zevedo_readTemperature(Zevedo_temperatureStats_t *ptrTempStats)
{
    T_RL_API_FECSS_TEMP_MEAS_RSP rsp{};
    const T_RETURNTYPE r = rl_fecssTempMeasTrig(kDev, &rsp);
    if (r != 0) {
        DebugP_logError("rlTempMeasTrig error %d\n", static_cast<int>(r));
        return r;
    }
    ptrTempStats->tempStatus = rsp.h_TempStsBitMask;
    ptrTempStats->tempValue[0] = rsp.xh_TempValue[0];
    ptrTempStats->tempValue[1] = rsp.xh_TempValue[4];
    ptrTempStats->tempValue[2] = rsp.xh_TempValue[8];
    ptrTempStats->tempValue[3] = rsp.xh_TempValue[9];
    return 0;
}

}  // extern "C"
