// Stand-in of the radar front end's ROM. The front end's firmware is not
// modelled: each entry point checks what the real one would check, keeps the
// state later calls report (driver-data record, power, stored
// configuration), fills its response records in the shape the control
// module checks, and logs the call. Sensor start and stop program the radar
// front end's registers, whose counts the sensor status reports.
#include "frontendrom.h"

#include <cstring>

#include "hw_access.h"

namespace {

// ---- Entry points ---------------------------------------------------------

#define FRONTENDROM_ENUM_ONE(link, rom, Rec) k_##rom,
// Each entry point generated by the link lists gets its own enumerator, after the six written by
// hand.
#define FRONTENDROM_ENUM_TWO(link, rom, Cmd, Rsp) k_##rom,
// Indexes calls, inject and kEntryName. kEntryCount sizes those arrays.
enum Entry : uint32_t {
    k_fe_fecssLibInit_rom,
    k_fe_fecssLibDeInit_rom,
    k_fe_validateDevice,
    k_fe_DrvGetHandle,
    k_fe_fecssDevPwrOn_rom,
    k_rfs_cmdFwVerGet_rom,
    ZEVEDOLINK_ALL_ONE(FRONTENDROM_ENUM_ONE) ZEVEDOLINK_ALL_TWO(FRONTENDROM_ENUM_TWO) kEntryCount
};
#undef FRONTENDROM_ENUM_ONE
#undef FRONTENDROM_ENUM_TWO

#define FRONTENDROM_NAME_ONE(link, rom, Rec) #rom,
#define FRONTENDROM_NAME_TWO(link, rom, Cmd, Rsp) #rom,
// Must list names in the enumerator order: the six hand-written names first, then the same X-macro
// expansions, or lookups by name would hit the wrong entry.
const char *const kEntryName[kEntryCount] = {
    "fe_fecssLibInit_rom", "fe_fecssLibDeInit_rom", "fe_validateDevice", "fe_DrvGetHandle",
    "fe_fecssDevPwrOn_rom", "rfs_cmdFwVerGet_rom",
    ZEVEDOLINK_ALL_ONE(FRONTENDROM_NAME_ONE) ZEVEDOLINK_ALL_TWO(FRONTENDROM_NAME_TWO)};
#undef FRONTENDROM_NAME_ONE
#undef FRONTENDROM_NAME_TWO

// ROM results of its own (the link passes them through).
constexpr T_RETURNTYPE kRomNoDriverData = -20;  // no driver-data record published
constexpr T_RETURNTYPE kRomNotPowered = -21;    // device not powered
constexpr T_RETURNTYPE kRomBadState = -22;      // sensor already started or not started
constexpr T_RETURNTYPE kRomOsiFailed = -23;     // an OS callback failed
constexpr T_RETURNTYPE kRomBadConfig = -24;     // a configuration the front end cannot run

// Writing an interrupt number here raises that interrupt.
constexpr uint32_t kNvicStir = 0xE000EF00u;   // the core's software-trigger register
// calResult reports these bits as passed even when they were not requested.
constexpr uint16_t kCalAlwaysPassed = 0x2Fu;  // calibrations that pass besides those requested
// Ten status bits, one for each of the ten temperature readings.
constexpr uint16_t kAllTempSensors = 0x3FFu;
constexpr int16_t kRoomTemp = 25;
// Receiver mask reported by sensorParams until an RF power command has been kept.
constexpr uint16_t kDefaultRxMask = 0x7u;     // three receivers after power-on

// The radar front end's register block.
constexpr uint32_t kFeBase = 0x55048000u;
// Offsets from kFeBase. feRead and feWrite add the base.
constexpr uint32_t kFeCtrl = 0x00u;
constexpr uint32_t kFeChirpCount = 0x04u;
constexpr uint32_t kFeAdcSamples = 0x08u;
constexpr uint32_t kFeSampleRate = 0x0Cu;   // kHz
constexpr uint32_t kFeSlope = 0x10u;        // kHz/us
constexpr uint32_t kFeChirpPeriod = 0x14u;  // ns
constexpr uint32_t kFeStartFreq = 0x18u;    // MHz
constexpr uint32_t kFeNumTx = 0x1Cu;
constexpr uint32_t kFeNumRx = 0x20u;
constexpr uint32_t kFeLoops = 0x24u;
constexpr uint32_t kFeFramePeriod = 0x28u;  // us
constexpr uint32_t kFeNumFrames = 0x2Cu;
constexpr uint32_t kFeDmaEvent = 0x30u;
constexpr uint32_t kFeRxStride = 0x34u;
constexpr uint32_t kFeFrameCount = 0x38u;
// Start and stop are written to kFeCtrl. kFeCtrlRunning shares bit 0 with kFeCtrlStart but is read
// back as status.
constexpr uint32_t kFeCtrlStart = 1u << 0;
constexpr uint32_t kFeCtrlStop = 1u << 1;
constexpr uint32_t kFeCtrlRunning = 1u << 0;

// Units of the records (see frontendrom.h) in the front end's units.
constexpr uint32_t kNsPerTimeUnit = 100u;       // idle and ramp times: 0.1 us
constexpr uint32_t kKhzPerUsPerSlopeUnit = 10u;  // slope: 10 kHz/us
constexpr uint32_t kFrameTicksPerUs = 40u;      // frame periodicity: 40 MHz clock

// result 0 means no injection. Otherwise after counts down successful calls, and then every later
// call returns result until reset or setResult. Example {-5, 2}: calls 1 and 2 succeed, call 3
// onward returns -5.
struct Injection {
    int32_t result;
    uint32_t after;  // successful calls still to come before the result
};

// All state, zeroed by resetState. A zero record means nothing kept yet, so a get before any set
// echoes zeros.
struct State {
    uint32_t calls[kEntryCount];
    Injection inject[kEntryCount];
    FrontEndRom_Call log[FRONTENDROM_LOG_ENTRIES];
    // Counts every logged call, including those beyond FRONTENDROM_LOG_ENTRIES whose records are
    // dropped. Readers therefore bound indexes by both values.
    uint32_t logCount;

    bool tempScripted;  // otherwise every sensor reads room temperature
    uint16_t tempStatus;
    int16_t tempValue[10];
    // Calibration bits that calResult reports as failed.
    uint16_t failedCal;

    T_RL_API_FECSS_RF_PWR_CFG_CMD rfPower;
    bool rfPowerSet;
    T_RL_API_FECSS_FACT_CAL_DATA factCal;
    T_RL_API_FECSS_RXTX_CAL_DATA rxTxCal;
    T_RL_API_SENS_CHIRP_PROF_COMN_CFG profComn;
    T_RL_API_SENS_CHIRP_PROF_TIME_CFG profTime;
    T_RL_API_SENS_PER_CHIRP_CFG perChirpCfg;
    T_RL_API_SENS_PER_CHIRP_CTRL perChirpCtrl;
    T_RL_API_SENS_FRAME_CFG frame;
    T_RL_API_SENS_DYN_PWR_SAVE_DIS psDis;
    bool started;  // by sensor start, until sensor stop or power-off (the front
                   // end may have finished its frames before)
    uint32_t interrupts;
};

State gState;

void resetState() { std::memset(&gState, 0, sizeof(gState)); }

// Raw 32-bit accesses to the front end's register block.
uint32_t feRead(uint32_t reg) { return HW_RD_REG32_RAW(kFeBase + reg); }
void feWrite(uint32_t reg, uint32_t value) { HW_WR_REG32_RAW(kFeBase + reg, value); }
void feStop() { feWrite(kFeCtrl, kFeCtrlStop); }

// Started and the front end still chirping (it stops by itself after the
// configured frames).
bool sensorRunning() { return gState.started && (feRead(kFeCtrl) & kFeCtrlRunning) != 0u; }

uint32_t bitCount(uint32_t v)
{
    uint32_t n = 0;
    // Clears the lowest set bit each pass, so the loop runs once per set bit. Example: 0x7 gives
    // 3.
    for (; v != 0u; v &= v - 1u) {
        n++;
    }
    return n;
}

// Readings are scripted with FrontEndRom_setTemperature. Without a script every slot reads
// kRoomTemp.
int16_t temperature(uint32_t slot) { return gState.tempScripted ? gState.tempValue[slot] : kRoomTemp; }

// An injected result for this call, or 0.
T_RETURNTYPE injected(Entry e)
{
    // Counts every call, whether it is injected or not, so FrontEndRom_callCount covers both.
    gState.calls[e]++;
    Injection &inj = gState.inject[e];
    // Entries with no injection always pass.
    if (inj.result == 0) {
        return 0;
    }
    if (inj.after > 0u) {
        inj.after--;
        return 0;
    }
    return inj.result;
}

void copyRecord(FrontEndRom_Call &c, uint32_t slot, uint32_t at, const void *rec, size_t size)
{
    // A null record, or one that would overflow the entry's data bytes, is skipped and its size
    // stays 0.
    if (rec == nullptr || at + size > FRONTENDROM_LOG_BYTES) {
        return;
    }
    std::memcpy(&c.data[at], rec, size);
    c.size[slot] = static_cast<uint16_t>(size);
}

T_RETURNTYPE logCall(Entry e, uint8_t dev, T_RETURNTYPE result, const void *rec0, size_t size0,
                     const void *rec1 = nullptr, size_t size1 = 0)
{
    if (gState.logCount < FRONTENDROM_LOG_ENTRIES) {
        FrontEndRom_Call &c = gState.log[gState.logCount];
        // Zeroing the entry first leaves unused sizes at 0 and the data blank.
        std::memset(&c, 0, sizeof(c));
        c.entry = kEntryName[e];
        c.devIndex = dev;
        c.result = result;
        copyRecord(c, 0, 0, rec0, size0);
        // The second record is stored right after the first. If the first was skipped, c.size[0]
        // is 0 and the second starts at offset 0.
        copyRecord(c, 1, c.size[0], rec1, size1);
    }
    gState.logCount++;
    return result;
}

T_FE_DRIVER_DATA *driverData()
{
    // The driver-data record's address is read from a fixed location. An address of 0 becomes
    // nullptr, which the library entries report as kRomNoDriverData.
    const uint32_t addr = HW_RD_REG32_RAW(ZEVEDOLINK_DRIVER_DATA_ADDR);
    return reinterpret_cast<T_FE_DRIVER_DATA *>(static_cast<uintptr_t>(addr));
}

bool powered(uint8_t dev)
{
    const T_FE_DRIVER_DATA *drv = driverData();
    // Each device has one bit in w_ActiveDevPwrUp. Without driver data, the device counts as
    // unpowered.
    return drv != nullptr && (drv->w_ActiveDevPwrUp & (1u << dev)) != 0u;
}

// The ROM's handler of the front-end interrupt: it takes the mailbox's
// message (here: counts it).
void romFrontEndIsr(void) { gState.interrupts++; }

// Most commands: an injected result, then the action on success, then the log.
template <typename Rec, typename Action>
T_RETURNTYPE command(Entry e, uint8_t dev, Rec *rec, Action action)
{
    // An injected failure skips the action entirely, so no state changes.
    T_RETURNTYPE r = injected(e);
    if (r == 0) {
        r = action(*rec);
    }
    // The record is logged after the action has run, so a response record appears in the log as
    // filled in.
    return logCall(e, dev, r, rec, sizeof(Rec));
}

template <typename Cmd, typename Rsp, typename Action>
T_RETURNTYPE command2(Entry e, uint8_t dev, Cmd *cmd, Rsp *rsp, Action action)
{
    T_RETURNTYPE r = injected(e);
    if (r == 0) {
        r = action(*cmd, *rsp);
    }
    // Both records go into one log entry, the command first and the response after it.
    return logCall(e, dev, r, cmd, sizeof(Cmd), rsp, sizeof(Rsp));
}

// A configuration the front end keeps, and its echo.
template <typename Rec>
T_RETURNTYPE keep(Entry e, uint8_t dev, const Rec *rec, Rec &store)
{
    // Copies the caller's record into the store, and the log gets the caller's copy.
    return command(e, dev, rec, [&store](const Rec &r) {
        store = r;
        return T_RETURNTYPE{0};
    });
}
template <typename Rec>
T_RETURNTYPE echo(Entry e, uint8_t dev, Rec *rec, const Rec &store)
{
    // Overwrites the caller's record with the stored one.
    return command(e, dev, rec, [&store](Rec &r) {
        r = store;
        return T_RETURNTYPE{0};
    });
}
// A command the stand-in accepts without further effect.
template <typename Rec>
T_RETURNTYPE accept(Entry e, uint8_t dev, Rec *rec)
{
    return command(e, dev, rec, [](Rec &) { return T_RETURNTYPE{0}; });
}

// Requested bits plus kCalAlwaysPassed, less failed ones. Mask 0x100 with failedCal 0x1 gives
// (0x100 | 0x2F) & ~0x1 = 0x12E.
uint16_t calResult(uint16_t mask) { return static_cast<uint16_t>((mask | kCalAlwaysPassed) & ~gState.failedCal); }

// A calibration run's response: the calibrations asked for were run; those
// not made to fail passed.
template <typename Cmd, typename Rsp>
void calibrated(const Cmd &c, Rsp &r)
{
    r = Rsp{};
    // Every requested calibration counts as run, whether or not it passed.
    r.h_CalRunStatus = c.h_CalCtrlBitMask;
    r.h_CalResStatus = calResult(c.h_CalCtrlBitMask);
}

// Fixed version fields. Only the build number differs: 0 for the ROM, 1 for the patch in
// rfs_cmdFwVerGet_rom.
T_DFP_COMP_FW_VER romVersion(uint8_t build)
{
    T_DFP_COMP_FW_VER v{};
    v.c_GenVerNum = 1u;
    v.c_MajorVerNum = 0u;
    v.c_MinorVerNum = 0u;
    v.c_BuildVerNum = build;
    v.c_Year = 23u;
    v.c_Month = 1u;
    v.c_Date = 1u;
    return v;
}

// Gathers the kept profile, frame and RF power records into the parameter set that startFrontEnd
// programs.
FrontEndRom_SensorParams sensorParams()
{
    FrontEndRom_SensorParams p{};
    const T_RL_API_SENS_CHIRP_PROF_COMN_CFG &c = gState.profComn;
    const T_RL_API_SENS_CHIRP_PROF_TIME_CFG &t = gState.profTime;
    const T_RL_API_SENS_FRAME_CFG &f = gState.frame;
    p.numAdcSamples = c.h_NumOfAdcSamples;
    p.digOutputSampRate = c.c_DigOutputSampRate;
    // A divider of 8 gives 12500. A divider of 0 gives 0 and avoids a division by zero.
    p.sampleRateKsps = (c.c_DigOutputSampRate != 0u) ? 100000u / c.c_DigOutputSampRate : 0u;
    p.rfFreqSlope = t.xh_ChirpRfFreqSlope;
    p.rfFreqStart = t.w_ChirpRfFreqStart;
    // Idle time plus ramp end time, both in the record's 0.1 us units, which startFrontEnd
    // converts to ns.
    p.chirpPeriod = static_cast<uint32_t>(t.h_ChirpIdleTime) + c.h_ChirpRampEndTime;
    p.txEnable = t.h_ChirpTxEnSel;
    // rfPowerSet picks the kept receiver mask over kDefaultRxMask.
    p.rxEnable = gState.rfPowerSet ? gState.rfPower.h_RxChCtrlBitMask : kDefaultRxMask;
    // Example: 32 chirps per burst and 2 bursts give 64 chirps per frame.
    p.chirpsPerFrame = static_cast<uint32_t>(f.h_NumOfChirpsInBurst) * f.h_NumOfBurstsInFrame;
    p.numFrames = f.h_NumOfFrames;
    p.framePeriod = f.w_FramePeriodicity;
    return p;
}

}  // namespace

extern "C" {

// ---- Library, device validation and power ----------------------------------

T_RETURNTYPE fe_fecssLibInit_rom(uint32_t w_deviceMap, T_DFP_CLIENT_CB_DATA z_clientCbData)
{
    // The injection check runs first, and an injected result skips every check and action below.
    T_RETURNTYPE r = injected(k_fe_fecssLibInit_rom);
    T_FE_DRIVER_DATA *drv = driverData();
    if (r == 0 && drv == nullptr) {
        r = kRomNoDriverData;
    }
    if (r == 0) {
        // Clears everything the record held before, including power bits from an earlier session.
        std::memset(drv, 0, sizeof(*drv));
        drv->z_ClientCbData = z_clientCbData;
        T_FE_DEVICE_DATA &dev = drv->z_DevData[0];
        const T_DFP_CLIENT_CB_DATA &cb = drv->z_ClientCbData;
        // The ROM's own objects and its interrupt, through the client's callbacks.
        if (cb.z_OsiCb.z_Mutex.p_OsiMutexCreate(&dev.p_MutexHdl, "feMutex") != 0 ||
            cb.z_OsiCb.z_Semp.p_OsiSemCreate(&dev.p_SemHdl, "feSem") != 0 ||
            cb.z_PltfCb.p_RegisterIsr(0u, romFrontEndIsr, nullptr, &dev.p_PltHwiHdl[0]) != 0) {
            r = kRomOsiFailed;
        } else {
            // The devices are marked initialised only when all three callbacks succeeded.
            drv->w_ActiveDevInit |= w_deviceMap;
        }
    }
    return logCall(k_fe_fecssLibInit_rom, 0u, r, &z_clientCbData, sizeof(z_clientCbData));
}

T_RETURNTYPE fe_fecssLibDeInit_rom(uint32_t w_deviceMap)
{
    T_RETURNTYPE r = injected(k_fe_fecssLibDeInit_rom);
    T_FE_DRIVER_DATA *drv = driverData();
    if (r == 0 && drv == nullptr) {
        r = kRomNoDriverData;
    }
    if (r == 0) {
        const T_DFP_CLIENT_CB_DATA &cb = drv->z_ClientCbData;
        T_FE_DEVICE_DATA &dev = drv->z_DevData[0];
        // Releases in the reverse order of creation. Nulling each handle makes a second de-init
        // skip it.
        if (dev.p_PltHwiHdl[0] != nullptr) {
            (void)cb.z_PltfCb.p_DeRegisterIsr(dev.p_PltHwiHdl[0]);
            dev.p_PltHwiHdl[0] = nullptr;
        }
        if (dev.p_SemHdl != nullptr) {
            (void)cb.z_OsiCb.z_Semp.p_OsiSemDelete(&dev.p_SemHdl);
            dev.p_SemHdl = nullptr;
        }
        if (dev.p_MutexHdl != nullptr) {
            (void)cb.z_OsiCb.z_Mutex.p_OsiMutexDelete(&dev.p_MutexHdl);
            dev.p_MutexHdl = nullptr;
        }
        drv->w_ActiveDevInit &= ~w_deviceMap;
        // De-init also clears power, so later sensor starts return kRomNotPowered.
        drv->w_ActiveDevPwrUp &= ~w_deviceMap;
    }
    return logCall(k_fe_fecssLibDeInit_rom, 0u, r, &w_deviceMap, sizeof(w_deviceMap));
}

T_RETURNTYPE fe_validateDevice(uint8_t c_devIndex)
{
    T_RETURNTYPE r = injected(k_fe_validateDevice);
    const T_FE_DRIVER_DATA *drv = driverData();
    // Only device 0 exists here.
    if (r == 0 && c_devIndex != 0u) {
        r = LINK_EBADDEV;
    }
    // Reports not initialised while there is no driver-data record or the device's init bit is
    // clear.
    if (r == 0 && (drv == nullptr || (drv->w_ActiveDevInit & (1u << c_devIndex)) == 0u)) {
        r = LINK_ENOTINIT;
    }
    return r;  // too frequent to be worth a log entry
}

// This entry does not call injected, so it is neither counted nor injectable.
T_FE_DRIVER_DATA *fe_DrvGetHandle(void) { return driverData(); }

T_RETURNTYPE fe_fecssDevPwrOn_rom(uint8_t c_devIndex, const T_RL_API_FECSS_DEV_PWR_ON_CMD *p_cmdData)
{
    return command(k_fe_fecssDevPwrOn_rom, c_devIndex, p_cmdData, [c_devIndex](const T_RL_API_FECSS_DEV_PWR_ON_CMD &c) {
        T_FE_DRIVER_DATA *drv = driverData();
        // Sets the power bit that powered() tests, plus the values fe_fecssDevStatusGet_rom
        // reports later.
        drv->w_ActiveDevPwrUp |= 1u << c_devIndex;
        drv->z_FecssData[0].h_XtalClkFreq = c.h_XtalClkFreq;
        drv->z_RfsData[0].c_BootStatus = 1u;
        return T_RETURNTYPE{0};
    });
}

T_RETURNTYPE fe_fecssDevPwrOff_rom(uint8_t c_devIndex, const T_RL_API_FECSS_DEV_PWR_OFF_CMD *p_data)
{
    return command(k_fe_fecssDevPwrOff_rom, c_devIndex, p_data, [c_devIndex](const T_RL_API_FECSS_DEV_PWR_OFF_CMD &) {
        driverData()->w_ActiveDevPwrUp &= ~(1u << c_devIndex);
        // Power-off also stops a started sensor, so a later start is not refused as kRomBadState.
        if (gState.started) {
            feStop();
            gState.started = false;
        }
        return T_RETURNTYPE{0};
    });
}

T_RETURNTYPE fe_fecssDevClockCtrl_rom(uint8_t c_devIndex, const T_RL_API_FECSS_DEV_CLK_CTRL_CMD *p_data)
{
    return command(k_fe_fecssDevClockCtrl_rom, c_devIndex, p_data, [](const T_RL_API_FECSS_DEV_CLK_CTRL_CMD &c) {
        T_FE_FECSS_DATA &f = driverData()->z_FecssData[0];
        // Kept for fe_fecssDevStatusGet_rom and rfs_cmdRfStatusGet_rom to report.
        f.c_DevClkCtrl = c.c_DevClkCtrl;
        f.c_FtClkCtrl = c.c_FtClkCtrl;
        f.c_ApllClkCtrl = c.c_ApllClkCtrl;
        return T_RETURNTYPE{0};
    });
}

T_RETURNTYPE rfs_cmdFwVerGet_rom(uint8_t c_devIndex, T_FE_API_RFS_FW_VER_GET_RSP *p_rspData)
{
    return command(k_rfs_cmdFwVerGet_rom, c_devIndex, p_rspData, [](T_FE_API_RFS_FW_VER_GET_RSP &v) {
        // The response's two versions differ only in build number.
        v.z_RomVersion = romVersion(0u);
        v.z_PatchVersion = romVersion(1u);
        return T_RETURNTYPE{0};
    });
}

T_RETURNTYPE rfs_cmdRfPwrOnOff_rom(uint8_t c_devIndex, const T_RL_API_FECSS_RF_PWR_CFG_CMD *p_data)
{
    // This flag is set before keep runs, so it becomes true whatever result the call returns.
    gState.rfPowerSet = true;
    return keep(k_rfs_cmdRfPwrOnOff_rom, c_devIndex, p_data, gState.rfPower);
}

T_RETURNTYPE rfs_cmdFecssRdifCtrl_rom(uint8_t c_devIndex, const T_RL_API_FECSS_RDIF_CTRL_CMD *p_data)
{
    return accept(k_rfs_cmdFecssRdifCtrl_rom, c_devIndex, p_data);
}

T_RETURNTYPE rfs_cmdRfClockBwCfg_rom(uint8_t c_devIndex, const T_RL_API_FECSS_CLK_BW_CFG_CMD *p_data)
{
    return accept(k_rfs_cmdRfClockBwCfg_rom, c_devIndex, p_data);
}

T_RETURNTYPE rfs_cmdDebugCfg_rom(uint8_t c_devIndex, const T_RL_API_FECSS_RFS_DBG_CFG_CMD *p_data)
{
    return accept(k_rfs_cmdDebugCfg_rom, c_devIndex, p_data);
}

// ---- Calibration ----------------------------------------------------------------

T_RETURNTYPE rfs_cmdRfFactCal_rom(uint8_t c_devIndex, const T_RL_API_FECSS_RF_FACT_CAL_CMD *p_cmdData,
                                  T_RL_API_FECSS_RF_FACT_CAL_RSP *p_rspData)
{
    return command2(k_rfs_cmdRfFactCal_rom, c_devIndex, p_cmdData, p_rspData,
                    [](const T_RL_API_FECSS_RF_FACT_CAL_CMD &c, T_RL_API_FECSS_RF_FACT_CAL_RSP &r) {
                        calibrated(c, r);
                        // Slot 9, the tenth reading, serves as the calibration temperature.
                        r.xc_CalibTemp = static_cast<int8_t>(temperature(9u));
                        return T_RETURNTYPE{0};
                    });
}

T_RETURNTYPE rfs_cmdRfCalibrate_rom(uint8_t c_devIndex, const T_RL_API_FECSS_RF_RUN_CAL_CMD *p_cmdData,
                                    T_RL_API_FECSS_RF_RUN_CAL_RSP *p_rspData)
{
    return command2(k_rfs_cmdRfCalibrate_rom, c_devIndex, p_cmdData, p_rspData,
                    [](const T_RL_API_FECSS_RF_RUN_CAL_CMD &c, T_RL_API_FECSS_RF_RUN_CAL_RSP &r) {
                        calibrated(c, r);
                        return T_RETURNTYPE{0};
                    });
}

T_RETURNTYPE rfs_cmdRfTxRuntimeClpcCal_rom(uint8_t c_devIndex, const T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD *p_cmdData,
                                           T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_RSP *p_rspData)
{
    return command2(k_rfs_cmdRfTxRuntimeClpcCal_rom, c_devIndex, p_cmdData, p_rspData,
                    [](const T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD &c, T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_RSP &r) {
                        r = T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_RSP{};
                        r.c_CalRunStatus = 1u;
                        r.xc_CalibrationTemp = static_cast<int8_t>(temperature(9u));
                        // The response's stage codes are a copy of the override codes the command
                        // gave.
                        std::memcpy(r.h_TxStgCodes, c.h_TxStgOverrideCodes, sizeof(r.h_TxStgCodes));
                        return T_RETURNTYPE{0};
                    });
}

// A record the front end keeps: its set entry point stores it, its get entry
// point hands it back.
#define FRONTENDROM_KEPT(setRom, getRom, Rec, field)                                                     \
    T_RETURNTYPE setRom(uint8_t c_devIndex, const Rec *p_data)                                           \
    {                                                                                                    \
        return keep(k_##setRom, c_devIndex, p_data, gState.field);                                       \
    }                                                                                                    \
    T_RETURNTYPE getRom(uint8_t c_devIndex, Rec *p_data)                                                 \
    {                                                                                                    \
        return echo(k_##getRom, c_devIndex, p_data, gState.field);                                       \
    }

// Each such line defines a set and get entry pair over one gState field.
FRONTENDROM_KEPT(rfs_cmdFactCalDataSet_rom, rfs_cmdFactCalDataGet_rom, T_RL_API_FECSS_FACT_CAL_DATA, factCal)
FRONTENDROM_KEPT(rfs_cmdRxTxCalDataSet_rom, rfs_cmdRxTxCalDataGet_rom, T_RL_API_FECSS_RXTX_CAL_DATA, rxTxCal)

// ---- Measurements and status ------------------------------------------------

T_RETURNTYPE rfs_cmdGpadcCfg_rom(uint8_t c_devIndex, const T_RL_API_FECSS_GPADC_MEAS_CMD *p_data)
{
    return accept(k_rfs_cmdGpadcCfg_rom, c_devIndex, p_data);
}

T_RETURNTYPE rfs_cmdGpadcTrig_rom(uint8_t c_devIndex, T_RL_API_FECSS_GPADC_MEAS_RSP *p_data)
{
    return command(k_rfs_cmdGpadcTrig_rom, c_devIndex, p_data, [](T_RL_API_FECSS_GPADC_MEAS_RSP &r) {
        r = T_RL_API_FECSS_GPADC_MEAS_RSP{};
        // Only the run status is set; every measured value reads 0.
        r.c_GpadcChRunStatus = 1u;
        return T_RETURNTYPE{0};
    });
}

T_RETURNTYPE rfs_cmdTempCfg_rom(uint8_t c_devIndex, const T_RL_API_FECSS_TEMP_MEAS_CMD *p_data)
{
    return accept(k_rfs_cmdTempCfg_rom, c_devIndex, p_data);
}

T_RETURNTYPE rfs_cmdTempTrig_rom(uint8_t c_devIndex, T_RL_API_FECSS_TEMP_MEAS_RSP *p_data)
{
    return command(k_rfs_cmdTempTrig_rom, c_devIndex, p_data, [](T_RL_API_FECSS_TEMP_MEAS_RSP &r) {
        r = T_RL_API_FECSS_TEMP_MEAS_RSP{};
        // With no script, all ten sensors report valid.
        r.h_TempStsBitMask = gState.tempScripted ? gState.tempStatus : kAllTempSensors;
        for (uint32_t i = 0; i < 10u; i++) {
            // Slots 0 to 9 are filled from the script or with kRoomTemp.
            r.xh_TempValue[i] = temperature(i);
        }
        return T_RETURNTYPE{0};
    });
}

T_RETURNTYPE fe_fecssDevStatusGet_rom(uint8_t c_devIndex, T_RL_API_FECSS_DEV_STS_RSP *p_data)
{
    return command(k_fe_fecssDevStatusGet_rom, c_devIndex, p_data, [c_devIndex](T_RL_API_FECSS_DEV_STS_RSP &r) {
        const T_FE_DRIVER_DATA *drv = driverData();
        r = T_RL_API_FECSS_DEV_STS_RSP{};
        r.h_XtalClkFreq = drv->z_FecssData[0].h_XtalClkFreq;
        r.c_DevClkSrcState = drv->z_FecssData[0].c_DevClkCtrl;
        // Power mode is 1 while powered() sees the device's bit.
        r.c_PowerModeState = powered(c_devIndex) ? 1u : 0u;
        r.c_RfsBootSelfTest = drv->z_RfsData[0].c_BootStatus;
        return T_RETURNTYPE{0};
    });
}

T_RETURNTYPE rfs_cmdRfStatusGet_rom(uint8_t c_devIndex, T_RL_API_FECSS_RF_STS_GET_RSP *p_data)
{
    return command(k_rfs_cmdRfStatusGet_rom, c_devIndex, p_data, [](T_RL_API_FECSS_RF_STS_GET_RSP &r) {
        r = T_RL_API_FECSS_RF_STS_GET_RSP{};
        // These are the kept RF power values, zeros until the RF power command has run.
        r.w_RxChCtrlSts = gState.rfPower.h_RxChCtrlBitMask;
        r.h_TxChCtrlSts = gState.rfPower.h_TxChCtrlBitMask;
        r.c_MiscCtrlSts = gState.rfPower.c_MiscCtrl;
        r.c_ApllClkCtrlSts = driverData()->z_FecssData[0].c_ApllClkCtrl;
        return T_RETURNTYPE{0};
    });
}

T_RETURNTYPE fe_fecssRfsFaultStatusGet_rom(uint8_t c_devIndex, T_RL_API_RFS_FAULT_STS_GET_RSP *p_data)
{
    // The stand-in's front end never faults.
    return command(k_fe_fecssRfsFaultStatusGet_rom, c_devIndex, p_data, [](T_RL_API_RFS_FAULT_STS_GET_RSP &r) {
        r = T_RL_API_RFS_FAULT_STS_GET_RSP{};
        return T_RETURNTYPE{0};
    });
}

T_RETURNTYPE fe_fecssDieIdGet_rom(uint8_t c_devIndex, T_RL_API_SENSOR_DIEID_RSP *p_data)
{
    return command(k_fe_fecssDieIdGet_rom, c_devIndex, p_data, [](T_RL_API_SENSOR_DIEID_RSP &r) {
        r = T_RL_API_SENSOR_DIEID_RSP{};
        // Fixed die-id words; the other words stay zero.
        r.w_DieIdData[0] = 0x5A5A0001u;
        r.w_DieIdData[1] = 0x00000022u;
        return T_RETURNTYPE{0};
    });
}

// ---- Sensor ------------------------------------------------------------------

FRONTENDROM_KEPT(fe_sensChirpProfComnCfg_rom, fe_sensChirpProfComnCfgGet_rom, T_RL_API_SENS_CHIRP_PROF_COMN_CFG, profComn)
FRONTENDROM_KEPT(fe_sensChirpProfTimeCfg_rom, fe_sensChirpProfTimeCfgGet_rom, T_RL_API_SENS_CHIRP_PROF_TIME_CFG, profTime)
FRONTENDROM_KEPT(fe_sensPerChirpCfg_rom, fe_sensPerChirpCfgGet_rom, T_RL_API_SENS_PER_CHIRP_CFG, perChirpCfg)
FRONTENDROM_KEPT(fe_sensPerChirpCtrl_rom, fe_sensPerChirpCtrlGet_rom, T_RL_API_SENS_PER_CHIRP_CTRL, perChirpCtrl)
FRONTENDROM_KEPT(fe_sensFrameCfg_rom, fe_sensFrameCfgGet_rom, T_RL_API_SENS_FRAME_CFG, frame)

T_RETURNTYPE fe_sensorStart_rom(uint8_t c_devIndex, const T_RL_API_SENSOR_START_CMD *p_data)
{
    return command(k_fe_sensorStart_rom, c_devIndex, p_data, [c_devIndex](const T_RL_API_SENSOR_START_CMD &) {
        // The sensor cannot start unpowered, or twice without a stop.
        if (!powered(c_devIndex)) {
            return kRomNotPowered;
        }
        if (gState.started) {
            return kRomBadState;
        }
        const FrontEndRom_SensorParams params = sensorParams();
        // The front end's hook logs its own entry here, so it precedes this call's entry in the
        // log.
        const T_RETURNTYPE r = FrontEndRom_startFrontEnd(&params);
        // The sensor counts as started only when the front end accepted the parameters.
        gState.started = (r == 0);
        return r;
    });
}

T_RETURNTYPE fe_sensorStop_rom(uint8_t c_devIndex, const T_RL_API_SENSOR_STOP_CMD *p_data)
{
    return command(k_fe_sensorStop_rom, c_devIndex, p_data, [](const T_RL_API_SENSOR_STOP_CMD &) {
        // A stop is refused unless a start was recorded, even if the front end has since finished
        // its frames by itself.
        if (!gState.started) {
            return kRomBadState;
        }
        feStop();
        gState.started = false;
        return T_RETURNTYPE{0};
    });
}

T_RETURNTYPE fe_sensorStatusGet_rom(uint8_t c_devIndex, T_RL_API_SENSOR_STATUS_RSP *p_data)
{
    return command(k_fe_sensorStatusGet_rom, c_devIndex, p_data, [](T_RL_API_SENSOR_STATUS_RSP &r) {
        r = T_RL_API_SENSOR_STATUS_RSP{};
        r.w_ChirpCount = feRead(kFeChirpCount);
        r.h_FrameCount = static_cast<uint16_t>(feRead(kFeFrameCount));
        const uint32_t perBurst = gState.frame.h_NumOfChirpsInBurst;
        // Example: 96 chirps at 32 per burst give a burst count of 3. With no frame configuration
        // kept, the burst count is 0.
        r.h_BurstCount = static_cast<uint16_t>(perBurst != 0u ? r.w_ChirpCount / perBurst : 0u);
        // Shows 1 only while sensorRunning holds.
        r.c_FrameStartStopStatus = sensorRunning() ? 1u : 0u;
        return T_RETURNTYPE{0};
    });
}

// The dynamic power-save record is kept and echoed like the others.
FRONTENDROM_KEPT(rfs_cmdSensDynPwrSaveDis_rom, rfs_cmdSensDynPwrSaveStsGet_rom, T_RL_API_SENS_DYN_PWR_SAVE_DIS, psDis)
T_RETURNTYPE rfs_cmdSensLbCfg_rom(uint8_t c_devIndex, const T_RL_API_SENS_LOOPBACK_CFG *p_data)
{
    return accept(k_rfs_cmdSensLbCfg_rom, c_devIndex, p_data);
}
T_RETURNTYPE rfs_cmdSensLbEna_rom(uint8_t c_devIndex, const T_RL_API_SENS_LOOPBACK_ENA *p_data)
{
    return accept(k_rfs_cmdSensLbEna_rom, c_devIndex, p_data);
}

// ---- Monitors (accepted; the stand-in's front end reports no faults) --------

#define FRONTENDROM_ACCEPT(rom, Rec) \
    T_RETURNTYPE rom(uint8_t c_devIndex, Rec *p_data) { return accept(k_##rom, c_devIndex, p_data); }
// Each such line defines one monitor entry that is counted, injectable and logged, and has no
// other effect.
FRONTENDROM_ACCEPT(rfs_cmdMonEnableTrig_rom, const T_RL_API_MON_ENABLE_TRIG)
FRONTENDROM_ACCEPT(rfs_cmdLiveSynthFreqCfg_rom, const T_RL_API_MON_LIVE_SYNTH_FREQ_CFG)
FRONTENDROM_ACCEPT(rfs_cmdLiveRxSaturCfg_rom, const T_RL_API_MON_LIVE_RX_SATURATION_CFG)
FRONTENDROM_ACCEPT(rfs_cmdLiveGpadcCtmCfg_rom, const T_RL_API_MON_LIVE_GPADC_CTM_CFG)
FRONTENDROM_ACCEPT(rfs_cmdPllCtrlVltMonCfg_rom, const T_RL_API_MON_PLL_CTRL_VOLT_CFG)
FRONTENDROM_ACCEPT(rfs_cmdTxNRxLbMonCfg_rom, const T_RL_API_MON_TXN_RX_LB_CFG)
FRONTENDROM_ACCEPT(rfs_cmdTxNPwrMonCfg_rom, const T_RL_API_MON_TXN_POWER_CFG)
FRONTENDROM_ACCEPT(rfs_cmdTxNBbMonCfg_rom, const T_RL_API_MON_TXN_BB_CFG)
FRONTENDROM_ACCEPT(rfs_cmdTxNDcSigMonCfg_rom, const T_RL_API_MON_TXN_DCSIG_CFG)
FRONTENDROM_ACCEPT(rfs_cmdRxHpfDcSigMonCfg_rom, const T_RL_API_MON_RX_HPF_DCSIG_CFG)
FRONTENDROM_ACCEPT(rfs_cmdPmClkMonCfg_rom, const T_RL_API_MON_PMCLK_DCSIG_CFG)
#undef FRONTENDROM_ACCEPT
#undef FRONTENDROM_KEPT

T_RETURNTYPE rfs_cmdDbgPdMeas_rom(uint8_t c_devIndex, const T_RL_API_MON_DBG_PD_MEAS_CMD *p_cmdData,
                                  T_RL_API_MON_DBG_PD_MEAS_RSP *p_rspData)
{
    return command2(k_rfs_cmdDbgPdMeas_rom, c_devIndex, p_cmdData, p_rspData,
                    [](const T_RL_API_MON_DBG_PD_MEAS_CMD &, T_RL_API_MON_DBG_PD_MEAS_RSP &r) {
                        r = T_RL_API_MON_DBG_PD_MEAS_RSP{};
                        // Only the status is set; all measurements read 0.
                        r.c_PdMeasSts = 1u;
                        return T_RETURNTYPE{0};
                    });
}

T_RETURNTYPE rfs_cmdDbgTxPwrMeas_rom(uint8_t c_devIndex, const T_RL_API_MON_DBG_TXPWR_MEAS_CMD *p_cmdData,
                                     T_RL_API_MON_DBG_TXPWR_MEAS_RSP *p_rspData)
{
    return command2(k_rfs_cmdDbgTxPwrMeas_rom, c_devIndex, p_cmdData, p_rspData,
                    [](const T_RL_API_MON_DBG_TXPWR_MEAS_CMD &, T_RL_API_MON_DBG_TXPWR_MEAS_RSP &r) {
                        r = T_RL_API_MON_DBG_TXPWR_MEAS_RSP{};
                        return T_RETURNTYPE{0};
                    });
}

// ---- Test and model interface --------------------------------------------------

void FrontEndRom_reset(void)
{
    // The front end is stopped before the state is zeroed, since zeroing forgets that it was
    // started.
    if (gState.started) {
        feStop();
    }
    // Also clears injections, counts, the log, temperature scripts and failed calibrations.
    resetState();
}

int32_t FrontEndRom_setResult(const char *entry, int32_t result, uint32_t afterCalls)
{
    // Names are matched exactly against kEntryName. An unknown name returns -1 and changes
    // nothing.
    for (uint32_t e = 0; e < kEntryCount; e++) {
        if (std::strcmp(kEntryName[e], entry) == 0) {
            // Replaces any earlier injection for the entry. A result of 0 removes it.
            gState.inject[e] = Injection{result, afterCalls};
            return 0;
        }
    }
    return -1;
}

uint32_t FrontEndRom_callCount(const char *entry)
{
    for (uint32_t e = 0; e < kEntryCount; e++) {
        if (std::strcmp(kEntryName[e], entry) == 0) {
            return gState.calls[e];
        }
    }
    // An unknown name reads as 0 calls.
    return 0u;
}

uint32_t FrontEndRom_logCount(void) { return gState.logCount; }

const FrontEndRom_Call *FrontEndRom_logEntry(uint32_t index)
{
    // A call past the log's capacity is counted in logCount, but it has no entry.
    return (index < gState.logCount && index < FRONTENDROM_LOG_ENTRIES) ? &gState.log[index] : nullptr;
}

const FrontEndRom_Call *FrontEndRom_findCall(const char *entry, uint32_t nth)
{
    // nth counts from 0 among the stored entries with this name. The hook's entries can be found
    // by FRONTENDROM_HOOK_ENTRY.
    for (uint32_t i = 0; i < gState.logCount && i < FRONTENDROM_LOG_ENTRIES; i++) {
        if (std::strcmp(gState.log[i].entry, entry) == 0) {
            if (nth == 0u) {
                return &gState.log[i];
            }
            nth--;
        }
    }
    return nullptr;
}

void FrontEndRom_setTemperature(uint16_t statusMask, const int16_t values[10])
{
    gState.tempScripted = true;
    gState.tempStatus = statusMask;
    // Copies all ten readings; the caller must pass ten.
    std::memcpy(gState.tempValue, values, sizeof(gState.tempValue));
}

void FrontEndRom_setFailedCalibrations(uint16_t mask) { gState.failedCal = mask; }

// Raises FRONTENDROM_IRQ_LINE through the core's software-trigger register.
void FrontEndRom_raiseInterrupt(void) { HW_WR_REG32_RAW(kNvicStir, FRONTENDROM_IRQ_LINE); }

uint32_t FrontEndRom_interruptCount(void) { return gState.interrupts; }

int32_t FrontEndRom_startFrontEnd(const FrontEndRom_SensorParams *params)
{
    // The parameters are logged before validation, so rejected starts are logged too, with
    // devIndex and result left 0.
    if (gState.logCount < FRONTENDROM_LOG_ENTRIES) {
        FrontEndRom_Call &c = gState.log[gState.logCount];
        std::memset(&c, 0, sizeof(c));
        c.entry = FRONTENDROM_HOOK_ENTRY;
        copyRecord(c, 0, 0, params, sizeof(*params));
    }
    gState.logCount++;

    // Example: a transmit mask of 0x3 gives 2 transmitters.
    const uint32_t numTx = bitCount(params->txEnable);
    // Needs at least one transmitter, chirps per frame divisible by the transmitter count, and a
    // positive slope. With 2 transmitters, 63 chirps are rejected.
    if (numTx == 0u || params->chirpsPerFrame % numTx != 0u || params->rfFreqSlope <= 0) {
        return kRomBadConfig;
    }
    // Stops any run before reprogramming; start is written only after every parameter.
    feStop();
    feWrite(kFeAdcSamples, params->numAdcSamples);
    feWrite(kFeSampleRate, params->sampleRateKsps);
    // Record units of 10 kHz/us: a slope of 50 is written as 500.
    feWrite(kFeSlope, static_cast<uint32_t>(params->rfFreqSlope) * kKhzPerUsPerSlopeUnit);
    // An idle time of 70 plus a ramp end time of 300 gives 370 units, written as 37000 ns.
    feWrite(kFeChirpPeriod, params->chirpPeriod * kNsPerTimeUnit);
    feWrite(kFeStartFreq, params->rfFreqStart);
    feWrite(kFeNumTx, numTx);
    feWrite(kFeNumRx, bitCount(params->rxEnable));
    // Loops per frame: 64 chirps with 2 transmitters give 32.
    feWrite(kFeLoops, params->chirpsPerFrame / numTx);
    // Clock ticks to microseconds: 4000000 ticks at 40 per us give 100000.
    feWrite(kFeFramePeriod, params->framePeriod / kFrameTicksPerUs);
    feWrite(kFeNumFrames, params->numFrames);
    feWrite(kFeDmaEvent, FRONTENDROM_CHIRP_EDMA_EVENT);
    feWrite(kFeRxStride, 0u);  // receive channels one after another
    feWrite(kFeCtrl, kFeCtrlStart);
    return 0;
}

}  // extern "C"
