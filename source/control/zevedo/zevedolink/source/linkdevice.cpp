// Radar link: initialisation, the driver-data record, power-on, the version
// query and the device (front-end subsystem) commands.
#include "hw_access.h"
#include "link_layout.h"
#include "link_priv.h"

namespace {

// A device map of zero, or of kMaxDeviceMap or more, fails badDeviceMap; for example 4 fails the
// second test.
constexpr uint32_t kMaxDeviceMap = 3u;  // device maps 1 and 2 are valid
constexpr uint8_t kMaxPlatformType = 2u;
constexpr uint8_t kMaxDeviceType = 2u;
constexpr uint8_t kPlatformWithComIf = 2u;

bool badDeviceMap(uint32_t deviceMap) { return deviceMap == 0u || deviceMap >= kMaxDeviceMap; }

// The client record's check; the first failure wins. The spawn and print
// callbacks and the time-stamp mask are not examined.
T_RETURNTYPE checkClient(const T_DFP_CLIENT_CB_DATA &c)
{
    // Platform and device type may each be 0 to 2, and the error-check switch must be 0 or 1; any
    // other value returns LINK_EBADCFG before any callback is checked.
    if (c.c_PlatformType > kMaxPlatformType || c.c_DeviceType > kMaxDeviceType || c.c_ApiErrorCheckDis > 1u) {
        return LINK_EBADCFG;
    }
    const T_DFP_OSI_MUTEX_CB_DATA &m = c.z_OsiCb.z_Mutex;
    if (m.p_OsiMutexCreate == nullptr || m.p_OsiMutexLock == nullptr || m.p_OsiMutexUnLock == nullptr ||
        m.p_OsiMutexDelete == nullptr) {
        return LINK_ENULLCB;
    }
    const T_DFP_OSI_SEMP_CB_DATA &s = c.z_OsiCb.z_Semp;
    if (s.p_OsiSemCreate == nullptr || s.p_OsiSemWait == nullptr || s.p_OsiSemSignal == nullptr ||
        s.p_OsiSemDelete == nullptr) {
        return LINK_ENULLCB;
    }
    const T_DFP_PLATFORM_CB_DATA &p = c.z_PltfCb;
    if (p.p_Delay == nullptr || p.p_TimeStamp == nullptr || p.p_RegisterIsr == nullptr ||
        p.p_DeRegisterIsr == nullptr || p.p_MaskIsr == nullptr || p.p_UnMaskIsr == nullptr ||
        p.p_EnterCriticalRegion == nullptr || p.p_ExitCriticalRegion == nullptr) {
        return LINK_ENULLCB;
    }
    const T_DFP_COMIF_CB_DATA &ci = c.z_ComIfCb;
    // The communication-interface callbacks are required only when the platform type is 2; other
    // platforms may leave them null.
    if (c.c_PlatformType == kPlatformWithComIf &&
        (ci.p_ComIfOpen == nullptr || ci.p_ComIfRead == nullptr || ci.p_ComIfWrite == nullptr ||
         ci.p_ComIfClose == nullptr)) {
        return LINK_ENULLCB;
    }
    // This test comes last, so a bad type or a null callback is reported ahead of a missing debug
    // buffer.
    if (c.z_DbgCb.p_RfsdbgData == nullptr) {
        return LINK_ENODBGBUF;
    }
    return 0;
}

// Version of the link and front-end libraries: 3.1.5.0 of 22 June 2023.
void setLibVersion(T_DFP_COMP_FW_VER &v)
{
    v.c_GenVerNum = 3u;
    v.c_MajorVerNum = 1u;
    v.c_MinorVerNum = 5u;
    v.c_BuildVerNum = 0u;
    v.c_Year = 23u;
    v.c_Month = 6u;
    v.c_Date = 22u;
}

}  // namespace

extern "C" {

// Driver record shared through a fixed address: rl_ZevedoLinkInit writes its address to
// ZEVEDOLINK_DRIVER_DATA_ADDR.
T_FE_DRIVER_DATA z_FeDriverData;

T_RETURNTYPE rl_ZevedoLinkInit(uint32_t w_deviceMap, T_DFP_CLIENT_CB_DATA z_clientCbData)
{
    if (badDeviceMap(w_deviceMap)) {
        return LINK_EBADDEV;
    }
    T_RETURNTYPE r = checkClient(z_clientCbData);
    if (r != 0) {
        return r;
    }
    // The checks run first, so a rejected call writes nothing to hardware; the record's address is
    // published before the ROM initialisation is called.
    HW_WR_REG32_RAW(ZEVEDOLINK_DRIVER_DATA_ADDR, HW_addr32(&z_FeDriverData));
    return fe_fecssLibInit_rom(w_deviceMap, z_clientCbData);
}

T_RETURNTYPE rl_ZevedoLinkDeInit(uint32_t w_deviceMap)
{
    if (badDeviceMap(w_deviceMap)) {
        return LINK_EBADDEV;
    }
    return fe_fecssLibDeInit_rom(w_deviceMap);
}

T_RETURNTYPE rl_fecssDevPwrOn(uint8_t c_devIndex, const T_RL_API_FECSS_DEV_PWR_ON_CMD *p_cmdData)
{
    const T_FE_DRIVER_DATA *drv = fe_DrvGetHandle();
    // Only device index 0 is accepted. It must also have bit 0 (mask 1) set in w_ActiveDevInit by
    // an earlier initialisation; otherwise the call returns LINK_ENOTINIT.
    if (c_devIndex != 0u) {
        return LINK_EBADDEV;
    }
    if (drv == nullptr || (drv->w_ActiveDevInit & (1u << c_devIndex)) == 0u) {
        return LINK_ENOTINIT;
    }
    if (p_cmdData == nullptr) {
        return LINK_ENULLREC;
    }
    return fe_fecssDevPwrOn_rom(c_devIndex, p_cmdData);
}

T_RETURNTYPE rl_ZevedoDfpVerGet(uint8_t c_devIndex, T_RL_API_DFP_FW_VER_GET_RSP *p_rspData)
{
    T_RETURNTYPE r = fe_validateDevice(c_devIndex);
    if (r != 0) {
        return r;
    }
    if (p_rspData == nullptr) {
        return LINK_ENULLREC;
    }
    T_FE_API_RFS_FW_VER_GET_RSP rom{};
    // The ROM reply goes into a zeroed local record, and only its ROM and patch versions are
    // copied out. On failure the caller's record is left untouched.
    r = rfs_cmdFwVerGet_rom(c_devIndex, &rom);
    if (r != 0) {
        return r;
    }
    p_rspData->z_RfsRomVersion = rom.z_RomVersion;
    p_rspData->z_RfsPatchVersion = rom.z_PatchVersion;
    // Both library version fields receive the same fixed version from setLibVersion.
    setLibVersion(p_rspData->z_ZelkLibVersion);
    setLibVersion(p_rspData->z_FecssLibVersion);
    return 0;
}

// Each list entry expands to one exported command that runs through callOne or callTwo: the device
// check, then the null-record check, then the ROM call.
ZEVEDOLINK_DEVICE_ONE(ZEVEDOLINK_DEFINE_ONE)
ZEVEDOLINK_DEVICE_TWO(ZEVEDOLINK_DEFINE_TWO)

}  // extern "C"
