// Radar link: device and record checks before any ROM call, the client
// record's check, and the versions it reports.
#include <kernel/dpl/HwiP.h>

#include "hw_access.h"
#include "radar_fixture.h"
#include "sim/cpu.h"
#include "sim/testing.h"

using namespace radar;

namespace {

// Each dummy callback does nothing and returns 0 or a null handle, so every callback slot in a
// client record is non-null. The cases below then make exactly the null or bad fields that each
// check should catch.
T_RETURNTYPE dummyLock(T_DFP_OSI_MUTEX_HDL *, uint32_t) { return 0; }
T_RETURNTYPE dummyOne(T_DFP_OSI_MUTEX_HDL *) { return 0; }
T_RETURNTYPE dummyCreate(T_DFP_OSI_MUTEX_HDL *, const char *) { return 0; }
T_RETURNTYPE dummyDelay(uint32_t) { return 0; }
uint32_t dummyStamp(void) { return 0; }
T_RETURNTYPE dummyReg(uint8_t, T_DFP_PLT_ISR_HANDLER, void *, T_DFP_PLT_HWI_HDL *) { return 0; }
T_RETURNTYPE dummyHwi(T_DFP_PLT_HWI_HDL) { return 0; }
void dummyExit(uint32_t) {}
T_DFP_COMIF_HDL dummyOpen(uint8_t, uint32_t) { return nullptr; }
int32_t dummyRead(T_DFP_COMIF_HDL, uint8_t *, uint16_t) { return 0; }
int32_t dummyWrite(T_DFP_COMIF_HDL, const uint8_t *, uint16_t) { return 0; }
int32_t dummyClose(T_DFP_COMIF_HDL) { return 0; }
// This is the debug buffer that fullClient points p_RfsdbgData at, so an unspoiled record gets
// past the no-debug-buffer check.
uint32_t gDbg[4];

// Builds a record that the cases expect to fail only on what their spoil changes. Platform type 1
// leaves z_ComIfCb zeroed, which the cases show is accepted only for that type: type 2 without an
// interface gives LINK_ENULLCB.
T_DFP_CLIENT_CB_DATA fullClient()
{
    T_DFP_CLIENT_CB_DATA c{};
    c.c_PlatformType = 1;
    c.z_OsiCb.z_Mutex = {dummyCreate, dummyLock, dummyOne, dummyOne};
    c.z_OsiCb.z_Semp = {dummyCreate, dummyLock, dummyOne, dummyOne};
    c.z_PltfCb = {dummyDelay, dummyStamp, dummyReg, dummyHwi, dummyHwi, dummyHwi, dummyStamp, dummyExit, 0xFFFFFu};
    c.z_DbgCb.p_RfsdbgData = gDbg;
    return c;
}

}  // namespace

SIM_TEST(RadarLink, ClientRecordAndDeviceMapChecks)
{
    start();
    struct Case {
        const char *what;
        uint32_t map;
        void (*spoil)(T_DFP_CLIENT_CB_DATA &);
        T_RETURNTYPE expect;
    };
    // The rows also pin the order of the checks. A device map of 3 with platform type 9 still
    // gives LINK_EBADDEV, so the map is checked before the record. Null callbacks give
    // LINK_ENULLCB even when the debug buffer is also missing, so callbacks are checked before
    // that buffer.
    const Case cases[] = {
        {"device map 0", 0, [](T_DFP_CLIENT_CB_DATA &) {}, LINK_EBADDEV},
        {"device map 3", 3, [](T_DFP_CLIENT_CB_DATA &c) { c.c_PlatformType = 9; }, LINK_EBADDEV},
        {"platform type 3", 1, [](T_DFP_CLIENT_CB_DATA &c) { c.c_PlatformType = 3; }, LINK_EBADCFG},
        {"device type 3", 1, [](T_DFP_CLIENT_CB_DATA &c) { c.c_DeviceType = 3; }, LINK_EBADCFG},
        {"check flag 2", 1, [](T_DFP_CLIENT_CB_DATA &c) { c.c_ApiErrorCheckDis = 2; }, LINK_EBADCFG},
        {"null mutex callback first", 1,
         [](T_DFP_CLIENT_CB_DATA &c) {
             // Two faults at once: the expected LINK_ENULLCB shows a null mutex callback is
             // reported ahead of the missing debug buffer.
             c.z_OsiCb.z_Mutex.p_OsiMutexDelete = nullptr;
             c.z_DbgCb.p_RfsdbgData = nullptr;
         },
         LINK_ENULLCB},
        {"null semaphore callback", 1, [](T_DFP_CLIENT_CB_DATA &c) { c.z_OsiCb.z_Semp.p_OsiSemWait = nullptr; },
         LINK_ENULLCB},
        {"null platform callback", 1,
         [](T_DFP_CLIENT_CB_DATA &c) { c.z_PltfCb.p_ExitCriticalRegion = nullptr; }, LINK_ENULLCB},
        {"platform 2 without interface", 1, [](T_DFP_CLIENT_CB_DATA &c) { c.c_PlatformType = 2; }, LINK_ENULLCB},
        {"no debug buffer", 1, [](T_DFP_CLIENT_CB_DATA &c) { c.z_DbgCb.p_RfsdbgData = nullptr; }, LINK_ENODBGBUF},
        {"platform 2 with interface, no debug buffer", 1,
         [](T_DFP_CLIENT_CB_DATA &c) {
             // With the interface callbacks filled in, platform 2 gets past the callback check, so
             // the missing debug buffer is what gets reported.
             c.c_PlatformType = 2;
             c.z_ComIfCb = {dummyOpen, dummyRead, dummyWrite, dummyClose};
             c.z_DbgCb.p_RfsdbgData = nullptr;
         },
         LINK_ENODBGBUF},
    };
    for (const Case &c : cases) {
        // Clearing the published address before each case lets the check below tell whether a
        // refused init wrote it anyway.
        HW_WR_REG32_RAW(ZEVEDOLINK_DRIVER_DATA_ADDR, 0u);
        T_DFP_CLIENT_CB_DATA client = fullClient();
        c.spoil(client);
        EXPECT_EQ(rl_ZevedoLinkInit(c.map, client), c.expect) << c.what;
        EXPECT_EQ(HW_RD_REG32_RAW(ZEVEDOLINK_DRIVER_DATA_ADDR), 0u) << c.what << ": nothing published";
        // A refused init must fail before the ROM library is initialised.
        EXPECT_EQ(FrontEndRom_callCount("fe_fecssLibInit_rom"), 0u) << c.what;
    }
    EXPECT_EQ(rl_ZevedoLinkDeInit(3), LINK_EBADDEV);
}

SIM_TEST(RadarLink, DeviceAndRecordChecksBeforeTheRom)
{
    start();
    T_RL_API_FECSS_DEV_PWR_ON_CMD pwrOn{};
    // Before the ROM library knows the device.
    HW_WR_REG32_RAW(ZEVEDOLINK_DRIVER_DATA_ADDR, HW_addr32(&z_FeDriverData));
    z_FeDriverData.w_ActiveDevInit = 0u;
    EXPECT_EQ(rl_fecssDevPwrOn(0, &pwrOn), LINK_ENOTINIT);
    EXPECT_EQ(rl_fecssDevPwrOn(1, &pwrOn), LINK_EBADDEV);
    T_RL_API_SENSOR_STATUS_RSP status{};
    EXPECT_EQ(rl_sensStatusGet(0, &status), LINK_ENOTINIT);

    int32_t err = 0;
    const Zevedo_InitCfg_t init = initCfg();
    // After Zevedo_init, device 0 is known, so null records are now refused as such rather than as
    // an uninitialised device.
    ASSERT_NE(Zevedo_init(&init, &err), nullptr);
    EXPECT_EQ(rl_fecssDevPwrOn(0, nullptr), LINK_ENULLREC);
    EXPECT_EQ(rl_sensStatusGet(1, &status), LINK_EBADDEV);
    // The log count taken here lets the checks below confirm that none of the null-record calls
    // reached the ROM.
    const uint32_t before = FrontEndRom_logCount();
    T_RL_API_FECSS_RF_FACT_CAL_CMD cmd{};
    EXPECT_EQ(rl_fecssRfFactoryCal(0, &cmd, nullptr), LINK_ENULLREC);
    EXPECT_EQ(rl_monDbgPdMeas(0, nullptr, nullptr), LINK_ENULLREC);
    EXPECT_EQ(rl_sensFrameCfg(0, nullptr), LINK_ENULLREC);
    EXPECT_EQ(FrontEndRom_logCount(), before) << "no ROM call";

    // A ROM result comes back unchanged; the response is left alone.
    FrontEndRom_setResult("fe_sensorStatusGet_rom", -77, 0);
    status.w_ChirpCount = 5u;
    EXPECT_EQ(rl_sensStatusGet(0, &status), -77);
    EXPECT_EQ(status.w_ChirpCount, 5u);
}

SIM_TEST(RadarLink, VersionsAndSensorCounters)
{
    start();
    int32_t err = 0;
    const Zevedo_InitCfg_t init = initCfg();
    Zevedo_Handle h = Zevedo_init(&init, &err);
    ASSERT_NE(h, nullptr);
    // Both library versions are expected to report the same version and date fields.
    const T_DFP_COMP_FW_VER *libs[] = {&h->version.z_ZelkLibVersion, &h->version.z_FecssLibVersion};
    for (const T_DFP_COMP_FW_VER *v : libs) {
        EXPECT_EQ(v->c_GenVerNum, 3u);
        EXPECT_EQ(v->c_MajorVerNum, 1u);
        EXPECT_EQ(v->c_MinorVerNum, 5u);
        EXPECT_EQ(v->c_BuildVerNum, 0u);
        EXPECT_EQ(v->c_Year, 23u);
        EXPECT_EQ(v->c_Month, 6u);
        EXPECT_EQ(v->c_Date, 22u);
    }
    EXPECT_EQ(h->version.z_RfsPatchVersion.c_BuildVerNum, 1u);  // the ROM's answer

    // The sensor's counters follow the front end's chirps of the configured
    // frames: 2 × 16 chirps of (12 + 60) us each, frames 100 ms apart.
    const Zevedo_OpenCfg_t open = openCfg(false);
    ASSERT_EQ(Zevedo_open(h, &open, &err), 0);
    Config cfg = addTwoProfiles(h);
    cfg.ctrl.frameCfg.frameCfg.h_NumOfFrames = 2u;
    ASSERT_EQ(Zevedo_config(h, &cfg.ctrl, &err), 0);
    const Zevedo_CalibrationCfg_t cal = calibCfg();
    const Zevedo_StrtCfg_t st = startCfg();
    const sim::Time started = sim::cpu::now();
    ASSERT_EQ(Zevedo_start(h, &cal, &st, &err), 0);
    T_RL_API_SENSOR_STATUS_RSP status{};
    ASSERT_EQ(rl_sensStatusGet(0, &status), 0);
    EXPECT_EQ(status.c_FrameStartStopStatus, 1u);
    // 2 bursts × 16 chirps × (12 + 60) us = 2304 us for the first frame. Adding 1000 us lands at
    // 3304 us, well before the second frame begins at 100 ms. Expected counts: 32 chirps, 2
    // bursts, 1 frame.
    sim::cpu::idle_until(started + sim::microseconds(32 * 72 + 1000));  // the first frame and 1 ms
    ASSERT_EQ(rl_sensStatusGet(0, &status), 0);
    EXPECT_EQ(status.w_ChirpCount, 32u);
    EXPECT_EQ(status.h_BurstCount, 2u);
    EXPECT_EQ(status.h_FrameCount, 1u);
    EXPECT_EQ(status.c_FrameStartStopStatus, 1u);
    // By 300 ms the second frame (from 100 ms to about 102.3 ms) is long done, and with
    // h_NumOfFrames = 2 nothing follows it. The counts double to 64 chirps, 4 bursts and 2 frames,
    // and the start/stop status falls to 0.
    sim::cpu::idle_until(started + sim::milliseconds(300));
    ASSERT_EQ(rl_sensStatusGet(0, &status), 0);
    EXPECT_EQ(status.w_ChirpCount, 64u);  // stopped after the second frame
    EXPECT_EQ(status.h_BurstCount, 4u);
    EXPECT_EQ(status.h_FrameCount, 2u);
    EXPECT_EQ(status.c_FrameStartStopStatus, 0u);
    // A sensor whose frames are done is still started until it is stopped.
    const T_RL_API_SENSOR_START_CMD again{};
    // A second start is refused with -22 while the sensor is still started; only after Zevedo_stop
    // does it succeed, with the counters reset to 0.
    EXPECT_EQ(rl_sensSensorStart(0, &again), -22);
    EXPECT_EQ(Zevedo_stop(h, &err), 0);
    ASSERT_EQ(rl_sensSensorStart(0, &again), 0);
    ASSERT_EQ(rl_sensStatusGet(0, &status), 0);
    EXPECT_EQ(status.w_ChirpCount, 0u);  // the front end's counts start again
    EXPECT_EQ(status.c_FrameStartStopStatus, 1u);
}
