// Radar control: the control sequence against the ROM stand-in, the packed
// error codes of injected ROM failures at each step, state rules, profile
// checks, calibration, temperature bins, deferred work and the front-end
// interrupt.
#include <kernel/dpl/HwiP.h>

#include "hw_access.h"
#include "radar_fixture.h"
#include "sim/testing.h"

using namespace radar;

namespace {

// Address of the interrupt controller's first set-pending register; while the front-end line is
// masked, the interrupt test reads it to see bit 2 still pending.
constexpr uint32_t kIspr0 = 0xE000E200u;
constexpr uint32_t kFrontEndLineBit = 1u << 2;  // device line 2: exception 18
constexpr uint32_t kFrontEndRegs = 0x55048000u;   // the radar front end's register block

// Runs init, open, config, start; the step that failed (or 0).
struct Run {
    // Null until Zevedo_init succeeds; an init failure leaves it null.
    Zevedo_Handle h = nullptr;
    // Packed code from the last failing call, built as code(ctrlErr, subErr) shows, with the ROM's
    // own result as the sub-error.
    int32_t err = 0;
    // Step numbers: 1 init, 2 open, 3 config, 4 start, 5 stop, 6 close, 7 deinit.
    int failedStep = 0;
    // Profiles and frame added after open, so later tests can compare the records sent against
    // them.
    Config cfg{};
};

// Runs each step up to lastStep and stops at the first that fails, so no later ROM entry is
// called; the injected-failure test relies on this when it counts calls. Init always runs, and the
// two profiles are added whether or not config runs, so runTo(2) returns an opened handle that
// already holds profiles. With runTimeCal off, open skips run-time calibration; with rdif on, open
// also sends the data-interface record.
Run runTo(int lastStep, bool runTimeCal = true, bool rdif = false)
{
    Run r;
    const Zevedo_InitCfg_t init = initCfg();
    r.h = Zevedo_init(&init, &r.err);
    if (r.h == nullptr) {
        r.failedStep = 1;
        return r;
    }
    Zevedo_OpenCfg_t open = openCfg(runTimeCal);
    if (rdif) {
        // A nonzero enable makes open call rfs_cmdFecssRdifCtrl_rom; the full-sequence test leaves
        // it off, so that entry is absent from its expected order.
        open.fecRDIFCtrlCmd.c_RdifEnable = 0x0Au;
    }
    if (lastStep >= 2 && Zevedo_open(r.h, &open, &r.err) != 0) {
        r.failedStep = 2;
        return r;
    }
    // Added between open and config, so the profile records reach the ROM only in config, after
    // open's calibration calls.
    r.cfg = addTwoProfiles(r.h);
    if (lastStep >= 3 && Zevedo_config(r.h, &r.cfg.ctrl, &r.err) != 0) {
        r.failedStep = 3;
        return r;
    }
    const Zevedo_CalibrationCfg_t cal = calibCfg();
    const Zevedo_StrtCfg_t st = startCfg();
    if (lastStep >= 4 && Zevedo_start(r.h, &cal, &st, &r.err) != 0) {
        r.failedStep = 4;
        return r;
    }
    if (lastStep >= 5 && Zevedo_stop(r.h, &r.err) != 0) {
        r.failedStep = 5;
        return r;
    }
    if (lastStep >= 6 && Zevedo_close(r.h, &r.err) != 0) {
        r.failedStep = 6;
        return r;
    }
    if (lastStep >= 7 && Zevedo_deinit(r.h, &r.err) != 0) {
        r.failedStep = 7;
    }
    return r;
}

}  // namespace

SIM_TEST(RadarControl, SequenceSendsTheRecordsFieldByField)
{
    start();
    Run r = runTo(7);
    ASSERT_EQ(r.failedStep, 0) << "error code " << r.err;

    // The order of the ROM calls.
    const char *const order[] = {
        "fe_fecssLibInit_rom", "fe_fecssDevPwrOn_rom", "rfs_cmdFwVerGet_rom", "fe_fecssDevClockCtrl_rom",
        "rfs_cmdTempCfg_rom", "rfs_cmdTempTrig_rom", "rfs_cmdRfCalibrate_rom",
        "fe_sensChirpProfComnCfg_rom", "fe_sensChirpProfTimeCfg_rom",
        "fe_sensChirpProfComnCfg_rom", "fe_sensChirpProfTimeCfg_rom",
        "fe_sensFrameCfg_rom", "fe_sensFrameCfg_rom", "rfs_cmdTempCfg_rom",
        FRONTENDROM_HOOK_ENTRY, "fe_sensorStart_rom", "fe_sensorStop_rom",
        "fe_fecssDevClockCtrl_rom", "fe_fecssDevPwrOff_rom", "fe_fecssLibDeInit_rom"};
    // The count must match exactly, so an extra or missing ROM call fails the test before the
    // names are compared.
    ASSERT_EQ(FrontEndRom_logCount(), sizeof(order) / sizeof(order[0]));
    for (uint32_t i = 0; i < FrontEndRom_logCount(); i++) {
        EXPECT_STREQ(FrontEndRom_logEntry(i)->entry, order[i]) << "call " << i;
    }

    // sent() copies the first record of the call (the first call by default) and returns a zeroed
    // record if the entry was never logged or the size differs.
    const auto client = sent<T_DFP_CLIENT_CB_DATA>("fe_fecssLibInit_rom");
    EXPECT_EQ(client.c_PlatformType, 1u);
    EXPECT_EQ(client.c_DeviceType, 0u);
    EXPECT_EQ(client.c_ApiErrorCheckDis, 0u);
    EXPECT_EQ(client.c_ApiDbglogEn, 1u);
    EXPECT_EQ(client.h_ApiRespTimeoutMs, 2u);
    // A 20-bit timestamp counter; the OS-callback test masks differences with it to survive
    // wrap-around.
    EXPECT_EQ(client.z_PltfCb.w_TimeStampCounterMask, 0xFFFFFu);
    EXPECT_EQ(client.z_DbgCb.p_RfsdbgData, AppDebugData);
    EXPECT_TRUE(client.z_OsiCb.z_Queue.p_OsiSpawn == nullptr);
    EXPECT_TRUE(client.z_ComIfCb.p_ComIfOpen == nullptr);

    const auto pwrOn = sent<T_RL_API_FECSS_DEV_PWR_ON_CMD>("fe_fecssDevPwrOn_rom");
    EXPECT_EQ(pwrOn.h_XtalClkFreq, 0x2800u);
    EXPECT_EQ(pwrOn.c_ClkSourceSel, 0x0Au);
    EXPECT_EQ(pwrOn.c_PowerMode, 0u);
    // The first of the two clock calls is the clock-on in init; the second, checked near the end,
    // is deinit's clock-off with the APLL control 0.
    const auto clkOn = sent<T_RL_API_FECSS_DEV_CLK_CTRL_CMD>("fe_fecssDevClockCtrl_rom", 0);
    EXPECT_EQ(clkOn.c_DevClkCtrl, 0x0Au);
    EXPECT_EQ(clkOn.c_FtClkCtrl, 0u);
    EXPECT_EQ(clkOn.c_ApllClkCtrl, 0xAAu);

    // The first temperature record comes from open; the second, 0x201, comes from the frame's
    // temperature record that addTwoProfiles sets and config sends.
    EXPECT_EQ(sent<T_RL_API_FECSS_TEMP_MEAS_CMD>("rfs_cmdTempCfg_rom", 0).h_TempCtrlBitMask, 0x311u);
    const auto cal = sent<T_RL_API_FECSS_RF_RUN_CAL_CMD>("rfs_cmdRfCalibrate_rom");
    EXPECT_EQ(cal.h_CalCtrlBitMask, 0xCAu);
    EXPECT_EQ(cal.c_TempBinIndex, 8u);  // room temperature

    // Profiles in slot order, each record as added; the frame twice; the
    // frame's temperature record.
    for (uint32_t i = 0; i < 2; i++) {
        // memcmp of the whole record, so every field, padding included, must match what the
        // profile handle stored.
        EXPECT_TRUE(same(sent<T_RL_API_SENS_CHIRP_PROF_COMN_CFG>("fe_sensChirpProfComnCfg_rom", i),
                         r.cfg.profile[i]->profileCfg)) << "profile " << i;
        EXPECT_TRUE(same(sent<T_RL_API_SENS_CHIRP_PROF_TIME_CFG>("fe_sensChirpProfTimeCfg_rom", i),
                         r.cfg.profile[i]->profileTimeCfg)) << "profile " << i;
        EXPECT_TRUE(same(sent<T_RL_API_SENS_FRAME_CFG>("fe_sensFrameCfg_rom", i), frame())) << "frame " << i;
    }
    EXPECT_EQ(sent<T_RL_API_FECSS_TEMP_MEAS_CMD>("rfs_cmdTempCfg_rom", 1).h_TempCtrlBitMask, 0x201u);

    const auto startCmd = sent<T_RL_API_SENSOR_START_CMD>("fe_sensorStart_rom");
    EXPECT_EQ(startCmd.c_FrameTrigMode, 1u);
    EXPECT_EQ(startCmd.c_ChirpStartSigLbEn, 0u);
    EXPECT_EQ(startCmd.c_FrameLivMonEn, 1u);
    EXPECT_EQ(startCmd.w_FrameTrigTimerVal, 200u);
    EXPECT_EQ(sent<T_RL_API_SENSOR_STOP_CMD>("fe_sensorStop_rom").c_FrameStopMode, 0u);

    // The front end is started with the last profile sent and the frame.
    const auto params = sent<FrontEndRom_SensorParams>(FRONTENDROM_HOOK_ENTRY);
    EXPECT_EQ(params.numAdcSamples, 256u);
    EXPECT_EQ(params.digOutputSampRate, 8u);
    EXPECT_EQ(params.sampleRateKsps, 12500u);
    EXPECT_EQ(params.rfFreqSlope, 1200);
    EXPECT_EQ(params.chirpPeriod, 120u + 600u);
    EXPECT_EQ(params.txEnable, 0x3u);
    EXPECT_EQ(params.rxEnable, 0x7u);
    EXPECT_EQ(params.chirpsPerFrame, 32u);
    EXPECT_EQ(params.numFrames, 10u);
    EXPECT_EQ(params.framePeriod, 4000000u);
    EXPECT_EQ(params.rfFreqStart, 0x1234u);
    // ... and its registers hold them in its own units: 100 MHz / 8 is
    // 12500 kHz, 1200 × 10 kHz/us, (12 + 60) us, two transmitters taking
    // turns over 32 chirps, three receivers, 4000000 × 25 ns; stopped.
    const auto feReg = [](uint32_t offset) { return HW_RD_REG32_RAW(kFrontEndRegs + offset); };
    EXPECT_EQ(feReg(0x08u), 256u);      // ADC_SAMPLES
    EXPECT_EQ(feReg(0x0Cu), 12500u);    // SAMPLE_RATE
    EXPECT_EQ(feReg(0x10u), 12000u);    // SLOPE
    // 720 tenths of a microsecond is 72 us; 72000 matches that counted in nanoseconds.
    EXPECT_EQ(feReg(0x14u), 72000u);    // CHIRP_PERIOD
    EXPECT_EQ(feReg(0x18u), 0x1234u);   // START_FREQ
    EXPECT_EQ(feReg(0x1Cu), 2u);        // NUM_TX
    EXPECT_EQ(feReg(0x20u), 3u);        // NUM_RX
    // 32 chirps shared by two transmitters that take turns gives 16 loops.
    EXPECT_EQ(feReg(0x24u), 16u);       // LOOPS
    // 4000000 × 25 ns is 100 ms, which 100000 matches in microseconds.
    EXPECT_EQ(feReg(0x28u), 100000u);   // FRAME_PERIOD
    EXPECT_EQ(feReg(0x2Cu), 10u);       // NUM_FRAMES
    EXPECT_EQ(feReg(0x30u), 1u);        // DMA_EVENT
    // Bit 0 of CTRL is the run bit; the stop in the sequence must have cleared it.
    EXPECT_EQ(feReg(0x00u) & 1u, 0u);   // CTRL: not running after stop

    EXPECT_EQ(sent<T_RL_API_FECSS_DEV_CLK_CTRL_CMD>("fe_fecssDevClockCtrl_rom", 1).c_ApllClkCtrl, 0u);
    EXPECT_EQ(sent<T_RL_API_FECSS_DEV_PWR_OFF_CMD>("fe_fecssDevPwrOff_rom").c_RetentionMode, 0x0Au);
    EXPECT_EQ(gZevedo_MCB.status, 0u);  // cleared by deinit
    // Zero means the ROM driver no longer counts an initialised device after deinit.
    EXPECT_EQ(fe_DrvGetHandle()->w_ActiveDevInit, 0u);
}

// Fails one ROM entry at a time, at a chosen call, and checks which step reports it, the packed
// code, the module status left behind and that the sequence made no further calls.
SIM_TEST(RadarControl, InjectedRomFailuresGiveTheirPackedCodes)
{
    struct Case {
        const char *entry;
        // For example, 1 on fe_sensChirpProfComnCfg_rom lets the first profile's common record
        // through and fails the second; 1 on rfs_cmdTempCfg_rom passes open's temperature record
        // and fails the one config sends.
        uint32_t after;  // successful calls before the failure
        int step;        // 1 init, 2 open, 3 config, 4 start, 5 stop, 7 deinit
        int32_t ctrlErr;
        // Status bits after the failure: a config failure leaves only OPENED, a start failure
        // OPENED|CONFIGURED, a stop failure all three; failures in open and deinit leave 0.
        uint32_t statusAfter;
    };
    // Short names keep the table rows readable.
    constexpr uint32_t O = ZEVEDO_STATUS_OPENED, C = ZEVEDO_STATUS_CONFIGURED, S = ZEVEDO_STATUS_STARTED;
    const Case cases[] = {
        {"fe_fecssLibInit_rom", 0, 1, ZEVEDO_ELINKINIT, 0},
        {"fe_fecssDevPwrOn_rom", 0, 1, ZEVEDO_ELINKINIT, 0},
        {"rfs_cmdFwVerGet_rom", 0, 1, ZEVEDO_EDEVICECTRL, 0},
        {"fe_fecssDevClockCtrl_rom", 0, 1, ZEVEDO_EDEVICECTRL, 0},
        {"rfs_cmdFecssRdifCtrl_rom", 0, 2, ZEVEDO_EDEVICECTRL, 0},
        {"rfs_cmdTempCfg_rom", 0, 2, ZEVEDO_EFRAMECFG, 0},
        {"rfs_cmdTempTrig_rom", 0, 2, ZEVEDO_EFRAMECFG, 0},
        {"rfs_cmdRfCalibrate_rom", 0, 2, ZEVEDO_ERUNTIMECAL, 0},
        {"fe_sensChirpProfComnCfg_rom", 1, 3, ZEVEDO_EPROFILECFG, O},
        {"fe_sensChirpProfTimeCfg_rom", 0, 3, ZEVEDO_EPROFILECFG, O},
        {"fe_sensFrameCfg_rom", 0, 3, ZEVEDO_EFRAMECFG, O},
        {"fe_sensFrameCfg_rom", 1, 3, ZEVEDO_EFRAMECFG, O},
        {"rfs_cmdTempCfg_rom", 1, 3, ZEVEDO_EFRAMECFG, O},
        {"fe_sensorStart_rom", 0, 4, ZEVEDO_ESENSORCTRL, O | C},
        {"fe_sensorStop_rom", 0, 5, ZEVEDO_ESENSORCTRL, O | C | S},
        {"fe_fecssLibDeInit_rom", 0, 7, ZEVEDO_EPOWEROFF, 0},
    };
    start();
    for (const Case &c : cases) {
        FrontEndRom_reset();
        ASSERT_EQ(FrontEndRom_setResult(c.entry, kRomFault, c.after), 0) << c.entry;
        // Data-interface record on, so the rfs_cmdFecssRdifCtrl_rom case has a call to fail.
        Run r = runTo(7, true, true);
        EXPECT_EQ(r.failedStep, c.step) << c.entry << " after " << c.after;
        EXPECT_EQ(r.err, code(c.ctrlErr, kRomFault)) << c.entry << " after " << c.after;
        if (c.step == 1) {
            EXPECT_EQ(r.h, nullptr) << c.entry;
        } else {
            // Only checked when init returned a handle, since after an init failure the status has
            // no handle to belong to.
            EXPECT_EQ(gZevedo_MCB.status, c.statusAfter) << c.entry << " after " << c.after;
        }
        // after + 1 counts the failing call itself; anything more means the control code went on
        // past the failure.
        EXPECT_EQ(FrontEndRom_callCount(c.entry), c.after + 1u) << c.entry << ": no further calls";
        // The state a failed step leaves is still usable: deinit (or the
        // failed deinit's retry) returns the front end to its power-on state.
        FrontEndRom_setResult(c.entry, 0, 0);
        int32_t err = 0;
        // Init failures give no handle, so there is nothing to deinit.
        if (r.h != nullptr) {
            (void)Zevedo_deinit(r.h, &err);
        }
    }
}

// Calls out of order are refused with EINVAL and a zero sub-error, and they reach no ROM entry,
// except a repeated open, which sends its data-interface record first. Close also stops a running
// sensor, and a failed stop leaves the state unchanged.
SIM_TEST(RadarControl, StateRules)
{
    start();
    // Init and open only, with the profiles added but not configured.
    Run r = runTo(2);
    ASSERT_EQ(r.failedStep, 0);
    int32_t err = 0;
    const Zevedo_CalibrationCfg_t cal = calibCfg();
    const Zevedo_StrtCfg_t st = startCfg();

    // Stop without start and start without config change nothing.
    EXPECT_EQ(Zevedo_stop(r.h, &err), -1);
    EXPECT_EQ(err, code(ZEVEDO_EINVAL, 0));
    EXPECT_EQ(Zevedo_start(r.h, &cal, &st, &err), -1);
    EXPECT_EQ(err, code(ZEVEDO_EINVAL, 0));
    // A null start record is refused as well; the error is not checked here.
    EXPECT_EQ(Zevedo_start(r.h, &cal, nullptr, &err), -1);
    // Neither refused call reached the sensor start or stop entry.
    EXPECT_EQ(FrontEndRom_callCount("fe_sensorStart_rom") + FrontEndRom_callCount("fe_sensorStop_rom"), 0u);

    // A second open still sends the data-interface record, then is refused.
    Zevedo_OpenCfg_t open = openCfg(false);
    open.fecRDIFCtrlCmd.c_RdifEnable = 0x0Au;
    EXPECT_EQ(Zevedo_open(r.h, &open, &err), -1);
    EXPECT_EQ(err, code(ZEVEDO_EINVAL, 0));
    // The count is 1, not 0: runTo sent no data-interface record, so this single call came from
    // the refused second open.
    EXPECT_EQ(FrontEndRom_callCount("rfs_cmdFecssRdifCtrl_rom"), 1u);

    // Close of a running sensor stops it; a new open, config and start work.
    ASSERT_EQ(Zevedo_config(r.h, &r.cfg.ctrl, &err), 0);
    ASSERT_EQ(Zevedo_start(r.h, &cal, &st, &err), 0);
    EXPECT_EQ(Zevedo_close(r.h, &err), 0);
    EXPECT_EQ(gZevedo_MCB.status, 0u);
    EXPECT_EQ(FrontEndRom_callCount("fe_sensorStop_rom"), 1u);
    T_RL_API_SENSOR_STATUS_RSP status{};
    // The ROM's own view must agree that frames stopped.
    ASSERT_EQ(rl_sensStatusGet(0, &status), 0);
    EXPECT_EQ(status.c_FrameStartStopStatus, 0u);
    // The plain record sends no data-interface record and skips run-time calibration, so the
    // reopen depends on neither.
    const Zevedo_OpenCfg_t plain = openCfg(false);
    ASSERT_EQ(Zevedo_open(r.h, &plain, &err), 0);
    ASSERT_EQ(Zevedo_config(r.h, &r.cfg.ctrl, &err), 0);
    EXPECT_EQ(Zevedo_start(r.h, &cal, &st, &err), 0);

    // A close whose stop fails keeps the sensor and the module as they were.
    FrontEndRom_setResult("fe_sensorStop_rom", kRomFault, 0);
    EXPECT_EQ(Zevedo_close(r.h, &err), -1);
    EXPECT_EQ(err, code(ZEVEDO_ESENSORCTRL, kRomFault));
    EXPECT_EQ(gZevedo_MCB.status, ZEVEDO_STATUS_OPENED | ZEVEDO_STATUS_CONFIGURED | ZEVEDO_STATUS_STARTED);
}

// Each case changes one field of a 100-sample profile and checks whether config accepts it and
// whether dynamic power save is disabled. A refused profile gives EPROFILECFG with a zero
// sub-error, and its time record never reaches the ROM.
SIM_TEST(RadarControl, ProfileChecksBeforeAnythingIsSent)
{
    start();
    // Run-time calibration off, so open makes no calibration call that could interfere.
    Run r = runTo(2, false);
    ASSERT_EQ(r.failedStep, 0);
    struct Case {
        const char *what;
        uint16_t slopeMag;
        uint8_t rate;
        uint16_t rampEnd;
        uint16_t idle;
        int16_t txStart;
        bool passes;
        // Whether config must also send rfs_cmdSensDynPwrSaveDis_rom.
        bool powerSaveOff;
    };
    const Case cases[] = {
        {"slope at its limit", 0xC00, 8, 600, 100, 0, true, false},
        {"slope above its limit", 0xC01, 8, 600, 100, 0, false, false},
        {"output rate 0", 0x400, 0, 600, 100, 0, false, false},
        {"output rate above 100", 0x400, 200, 60000, 100, 0, true, false},
        {"ramp ends before the samples", 0x400, 8, 90, 100, 0, false, false},
        {"ramp ends after the last sample", 0x400, 8, 91, 100, 0, true, false},
        {"idle exactly the minimum", 0x400, 8, 600, 40, 0, false, false},
        {"idle in the power-save range", 0x400, 8, 600, 41, 0, true, true},
        {"idle at the power-save limit", 0x400, 8, 600, 60, 0, true, true},
        {"idle above the power-save limit", 0x400, 8, 600, 61, 0, true, false},
        {"late transmitter start: floor 3.1 us", 0x400, 8, 600, 32, 20, true, true},
    };
    for (const Case &c : cases) {
        int32_t err = 0;
        (void)Zevedo_flushCfg(r.h, &err);
        FrontEndRom_reset();
        T_RL_API_SENS_CHIRP_PROF_COMN_CFG comn = profileComn(100);  // 100 samples
        comn.h_CrdNSlopeMag = c.slopeMag;
        comn.c_DigOutputSampRate = c.rate;
        comn.h_ChirpRampEndTime = c.rampEnd;
        T_RL_API_SENS_CHIRP_PROF_TIME_CFG time = profileTime(c.idle);
        time.xh_ChirpTxStartTime = c.txStart;
        Zevedo_CtrlCfg_t ctrl{};
        // The handle goes in slot 2 with slots 0 and 1 left empty; the passing cases show config
        // takes a profile from slot 2 alone.
        ctrl.frameCfg.profileHandle[2] = Zevedo_addProfile(r.h, &comn, &time, &err);
        ctrl.frameCfg.frameCfg = frame();
        EXPECT_EQ(Zevedo_config(r.h, &ctrl, &err), c.passes ? 0 : -1) << c.what;
        if (!c.passes) {
            EXPECT_EQ(err, code(ZEVEDO_EPROFILECFG, 0)) << c.what;
            // The check fails before the time record is sent.
            EXPECT_EQ(FrontEndRom_callCount("fe_sensChirpProfTimeCfg_rom"), 0u) << c.what;
        }
        // Idle 40 is refused, 41 to 60 pass with power save disabled, 61 passes without it: the
        // power-save range is 41 to 60.
        EXPECT_EQ(FrontEndRom_callCount("rfs_cmdSensDynPwrSaveDis_rom"), c.powerSaveOff ? 1u : 0u) << c.what;
        if (c.powerSaveOff) {
            EXPECT_EQ(sent<T_RL_API_SENS_DYN_PWR_SAVE_DIS>("rfs_cmdSensDynPwrSaveDis_rom").c_InterChirpPsDis, 0x1Fu);
        }
    }
}

// Open's run-time calibration picks its temperature bin from slot 9 of the measurement, or the
// room bin when that slot is not marked valid. It fails when a requested calibration reports
// failure. The temperature report gives four of the ten slots.
SIM_TEST(RadarControl, RunTimeCalibrationTemperatureBinAndSuccessRule)
{
    start();
    struct Case {
        // Validity bits, one per slot; 0x1FF lacks bit 9, so slot 9 is not valid.
        uint16_t status;
        int16_t slot9;
        bool custom;
        uint16_t mask;
        uint16_t failed;
        // From the cases: -1 gives bin 0, 25 and 84 give 8, and 85 gives 16.
        uint8_t bin;
        bool passes;
    };
    const Case cases[] = {
        {0x1FF, 100, false, 0, 0, 8, true},   // slot 9 not valid: room bin
        {0x3FF, -1, false, 0, 0, 0, true},
        {0x3FF, 85, false, 0, 0, 16, true},
        {0x3FF, 84, false, 0, 0, 8, true},
        {0x3FF, 25, true, 0x003, 0, 8, true},   // a custom mask passes by the factory rule
        {0x3FF, 25, true, 0x003, 0x002, 8, false},
        {0x3FF, 25, false, 0, 0x040, 8, false},
    };
    for (const Case &c : cases) {
        FrontEndRom_reset();
        // Slots 0 to 8 hold 1 to 9, so each reported value shows which slot it came from.
        const int16_t temps[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, c.slot9};
        FrontEndRom_setTemperature(c.status, temps);
        FrontEndRom_setFailedCalibrations(c.failed);
        int32_t err = 0;
        const Zevedo_InitCfg_t init = initCfg();
        Zevedo_Handle h = Zevedo_init(&init, &err);
        ASSERT_NE(h, nullptr);
        Zevedo_OpenCfg_t open = openCfg(true);
        open.useCustomCalibration = c.custom;
        open.customCalibrationEnableMask = c.mask;
        EXPECT_EQ(Zevedo_open(h, &open, &err), c.passes ? 0 : -1) << "slot 9 " << c.slot9 << " mask " << c.mask;
        if (!c.passes) {
            EXPECT_EQ(err, code(ZEVEDO_ERUNTIMECAL, 0));
        }
        const auto cmd = sent<T_RL_API_FECSS_RF_RUN_CAL_CMD>("rfs_cmdRfCalibrate_rom");
        EXPECT_EQ(cmd.c_TempBinIndex, c.bin) << "status " << c.status << " slot 9 " << c.slot9;
        // The default mask 0xCA unless a custom mask is used.
        EXPECT_EQ(cmd.h_CalCtrlBitMask, c.custom ? c.mask : 0xCAu);
        Zevedo_temperatureStats_t stats{};
        ASSERT_EQ(Zevedo_getTemperatureReport(&stats), 0);
        EXPECT_EQ(stats.tempStatus, c.status);
        // The report takes slots 0, 4, 8 and 9: values 1, 5, 9 and slot 9's value.
        EXPECT_EQ(stats.tempValue[0], 1);
        EXPECT_EQ(stats.tempValue[1], 5);
        EXPECT_EQ(stats.tempValue[2], 9);
        EXPECT_EQ(stats.tempValue[3], c.slot9);
        (void)Zevedo_deinit(h, &err);
    }
    // A failed measurement is an error, not a stop; the record is untouched.
    FrontEndRom_setResult("rfs_cmdTempTrig_rom", kRomFault, 0);
    // Sentinel values; a failed report must leave them as they are.
    Zevedo_temperatureStats_t stats{0x55, {7, 7, 7, 7}};
    EXPECT_EQ(Zevedo_getTemperatureReport(&stats), -1);
    EXPECT_EQ(stats.tempStatus, 0x55u);
}

// Covers each branch of factory calibration: restore saved data, skip when fused, restore the ATE
// record, and fail on a missing ATE record or a failed calibration. The number of data-set calls
// shows which data reached the ROM.
SIM_TEST(RadarControl, FactoryCalibration)
{
    start();
    int32_t err = 0;
    const Zevedo_InitCfg_t init = initCfg();
    Zevedo_Handle h = Zevedo_init(&init, &err);
    ASSERT_NE(h, nullptr);
    T_RL_API_FECSS_FACT_CAL_DATA saved{};
    saved.h_CalResValidity = 0x1234u;
    // alignas(4) plus an offset of one makes the ATE bytes misaligned, so the control code must
    // not rely on their alignment.
    alignas(4) uint8_t ateBytes[sizeof(T_RL_API_FECSS_FACT_CAL_DATA) + 1] = {};
    T_RL_API_FECSS_FACT_CAL_DATA ate{};
    ate.w_ApllCapCodes = 0xABCDu;
    std::memcpy(&ateBytes[1], &ate, sizeof(ate));  // any alignment of the bytes

    struct Case {
        bool data, enabled, efused, ateNull;
        uint16_t failed;
        int32_t expect;
        uint32_t dataSets;
    };
    const Case cases[] = {
        {true, false, false, false, 0, 0, 1},
        {false, true, true, false, 0, 0, 0},
        {false, true, false, false, 0, 0, 1},
        {false, true, false, true, 0, code(ZEVEDO_EFACTORYCAL, LINK_ENULLREC), 0},
        {false, true, true, false, 0x1, code(ZEVEDO_EFACTORYCAL, 0), 0},
    };
    for (const Case &c : cases) {
        FrontEndRom_setFailedCalibrations(c.failed);
        const uint32_t setsBefore = FrontEndRom_callCount("rfs_cmdFactCalDataSet_rom");
        Zevedo_calibCfg_t cfg{};
        cfg.fecRFFactoryCalCmd.h_CalCtrlBitMask = 0x0Fu;
        cfg.ptrFactoryCalibData = c.data ? &saved : nullptr;
        cfg.ptrAteCalibration = c.ateNull ? nullptr : &ateBytes[1];
        cfg.isFactoryCalEnabled = c.enabled;
        cfg.isATECalibEfused = c.efused;
        EXPECT_EQ(Zevedo_factoryCalibConfig(h, &cfg, &err), c.expect == 0 ? 0 : -1);
        // err must equal expect even on success, so a successful call leaves it 0.
        EXPECT_EQ(err, c.expect);
        EXPECT_EQ(FrontEndRom_callCount("rfs_cmdFactCalDataSet_rom") - setsBefore, c.dataSets);
    }
    T_RL_API_FECSS_FACT_CAL_DATA back{};
    // Reads back what the ROM holds now; the last case to send data was the ATE restore.
    ASSERT_EQ(rl_fecssRfFactoryCalDataGet(0, &back), 0);
    EXPECT_EQ(back.w_ApllCapCodes, 0xABCDu);  // the ATE record restored last
}

// If deinit left the profiles allocated, some cycle would run out and addProfile would return
// null, which the assertion on profile 1 reports with that cycle number.
SIM_TEST(RadarControl, DeinitReturnsEveryProfileToTheHeap)
{
    start();
    const Zevedo_OpenCfg_t open = openCfg(false);
    for (int cycle = 0; cycle < 150; cycle++) {
        int32_t err = 0;
        const Zevedo_InitCfg_t init = initCfg();
        Zevedo_Handle h = Zevedo_init(&init, &err);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(Zevedo_open(h, &open, &err), 0);
        Config cfg = addTwoProfiles(h);
        ASSERT_NE(cfg.profile[1], nullptr) << "cycle " << cycle << " error " << err;
        ASSERT_EQ(Zevedo_config(h, &cfg.ctrl, &err), 0) << "cycle " << cycle;
        ASSERT_EQ(Zevedo_deinit(h, &err), 0);
    }
}

// A deinit whose clock-off or power-off fails leaves the link up and the
// block as it was: the retry runs every step and succeeds.
SIM_TEST(RadarControl, DeinitFailingBeforeTheLinkCanBeRetried)
{
    // The two deinit steps before the link is torn down, each with the control error it reports.
    const struct {
        const char *entry;
        int32_t ctrlErr;
    } cases[] = {
        {"fe_fecssDevClockCtrl_rom", ZEVEDO_EDEVICECTRL},
        {"fe_fecssDevPwrOff_rom", ZEVEDO_EPOWEROFF},
    };
    start();
    for (const auto &c : cases) {
        FrontEndRom_reset();
        // Up to close, so the deinit under test is the only one.
        Run r = runTo(6);
        ASSERT_EQ(r.failedStep, 0) << c.entry;
        ASSERT_EQ(FrontEndRom_setResult(c.entry, kRomFault, 0), 0) << c.entry;
        int32_t err = 0;
        EXPECT_EQ(Zevedo_deinit(r.h, &err), -1) << c.entry;
        EXPECT_EQ(err, code(c.ctrlErr, kRomFault)) << c.entry;
        // The library teardown was never reached.
        EXPECT_EQ(FrontEndRom_callCount("fe_fecssLibDeInit_rom"), 0u) << c.entry;
        // The driver and device map still show the device, so the retry finds the state it needs.
        EXPECT_NE(fe_DrvGetHandle()->w_ActiveDevInit, 0u) << c.entry;
        EXPECT_EQ(gZevedo_MCB.deviceMap, 1u) << c.entry;
        FrontEndRom_setResult(c.entry, 0, 0);
        EXPECT_EQ(Zevedo_deinit(r.h, &err), 0) << c.entry << " retry: " << err;
        EXPECT_EQ(fe_DrvGetHandle()->w_ActiveDevInit, 0u) << c.entry;
    }
}

// Init without an error record does nothing; a second init without deinit
// keeps the profiles added before it (listed, their handles usable).
SIM_TEST(RadarControl, InitWithoutErrorRecordAndSecondInit)
{
    start();
    const Zevedo_InitCfg_t init = initCfg();
    // A null error pointer makes init return null before any ROM call.
    EXPECT_EQ(Zevedo_init(&init, nullptr), nullptr);
    EXPECT_EQ(FrontEndRom_callCount("fe_fecssLibInit_rom"), 0u);

    int32_t err = 0;
    Zevedo_Handle h = Zevedo_init(&init, &err);
    ASSERT_NE(h, nullptr);
    Config cfg = addTwoProfiles(h);
    // The second init returns the same handle instead of starting over.
    ASSERT_EQ(Zevedo_init(&init, &err), h) << err;
    uint32_t n = 0;
    // The two profiles added before the second init are still counted, and config below can still
    // use their handles.
    ASSERT_EQ(Zevedo_getNumProfiles(h, &n, &err), 0);
    EXPECT_EQ(n, 2u);
    const Zevedo_OpenCfg_t open = openCfg(false);
    ASSERT_EQ(Zevedo_open(h, &open, &err), 0);
    EXPECT_EQ(Zevedo_config(h, &cfg.ctrl, &err), 0) << err;
    ASSERT_EQ(Zevedo_deinit(h, &err), 0);
}

// Four deferred calls fill the pool and a fifth is refused and counted. Execute runs them newest
// first, freeing the nodes for reuse.
SIM_TEST(RadarControl, SpawnPoolOverflowsAtTheFifthAndRunsNewestFirst)
{
    start();
    int32_t err = 0;
    const Zevedo_InitCfg_t init = initCfg();
    Zevedo_Handle h = Zevedo_init(&init, &err);
    ASSERT_NE(h, nullptr);
    // Static so the capture-free lambda can reach them; it must stay capture-free to be passed as
    // a plain function pointer.
    static int order[4];
    static int ran;
    ran = 0;
    // The arguments are passed by address, so they must live until execute runs the work.
    const int args[5] = {0, 1, 2, 3, 4};
    auto work = [](uint8_t dev, const void *arg) {
        EXPECT_EQ(dev, 0u);
        order[ran++] = *static_cast<const int *>(arg);
    };
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(Zevedo_spawn(work, &args[i], 0), 0);
    }
    EXPECT_EQ(Zevedo_spawn(work, &args[4], 0), -1);
    // The refused fifth call counts as one overflow; the counter stays at 4.
    EXPECT_EQ(h->spawnOverflow, 1u);
    EXPECT_EQ(h->spawnCounter, 4u);
    EXPECT_EQ(Zevedo_execute(h, &err), 0);
    ASSERT_EQ(ran, 4);
    for (int i = 0; i < 4; i++) {
        // Spawned 0, 1, 2, 3 and run 3, 2, 1, 0: last in, first out.
        EXPECT_EQ(order[i], 3 - i);
    }
    EXPECT_EQ(Zevedo_spawn(work, &args[4], 0), 0);  // the nodes are free again
}

// The front end's interrupt is exception 18, device line 2, as every
// interrupt number the porting layer takes; the stand-in raises it through
// the interrupt controller and the ROM's handler runs through the thunk.
SIM_TEST(RadarControl, FrontEndInterruptIsDeviceLineTwo)
{
    start();
    int32_t err = 0;
    const Zevedo_InitCfg_t init = initCfg();
    Zevedo_Handle h = Zevedo_init(&init, &err);
    ASSERT_NE(h, nullptr);
    // The interrupt handle holds the exception number, 18, not the device line.
    EXPECT_EQ(Zevedo_ISRHandle, 18u);
    T_FE_DRIVER_DATA *drv = fe_DrvGetHandle();
    ASSERT_EQ(drv, &z_FeDriverData);
    // The driver data address register holds the address of the ROM driver's data block.
    EXPECT_EQ(HW_RD_REG32_RAW(ZEVEDOLINK_DRIVER_DATA_ADDR), HW_addr32(&z_FeDriverData));
    T_DFP_PLT_HWI_HDL hwi = drv->z_DevData[0].p_PltHwiHdl[0];
    ASSERT_EQ(hwi, &Zevedo_ISRHandle);
    // The mask and unmask callbacks the porting layer gave the ROM.
    const T_DFP_PLATFORM_CB_DATA &cb = drv->z_ClientCbData.z_PltfCb;

    FrontEndRom_raiseInterrupt();
    EXPECT_EQ(FrontEndRom_interruptCount(), 1u);

    // Masked, the interrupt waits pending on line 2 until unmasked.
    ASSERT_EQ(cb.p_MaskIsr(hwi), 0);
    FrontEndRom_raiseInterrupt();
    EXPECT_EQ(FrontEndRom_interruptCount(), 1u);
    EXPECT_EQ(HW_RD_REG32_RAW(kIspr0) & kFrontEndLineBit, kFrontEndLineBit);
    ASSERT_EQ(cb.p_UnMaskIsr(hwi), 0);
    // Unmasking serves the pending interrupt once.
    EXPECT_EQ(FrontEndRom_interruptCount(), 2u);

    // Deinit deregisters: the interrupt is destructed and no longer served.
    ASSERT_EQ(Zevedo_deinit(h, &err), 0);
    FrontEndRom_raiseInterrupt();
    EXPECT_EQ(FrontEndRom_interruptCount(), 2u);
    // The handler slot for exception 18 is empty after deinit.
    EXPECT_TRUE(gHwiCtrl.isr[18] == nullptr);
}

// Checks the porting callbacks the ROM gets: a semaphore wait that times out reports it, a
// signalled wait succeeds, and a delay shows up in the timestamp.
SIM_TEST(RadarControl, OsCallbacksReportTimeOutsAndRunningTime)
{
    start();
    int32_t err = 0;
    const Zevedo_InitCfg_t init = initCfg();
    ASSERT_NE(Zevedo_init(&init, &err), nullptr);
    T_FE_DRIVER_DATA *drv = fe_DrvGetHandle();
    const T_DFP_CLIENT_CB_DATA &cb = drv->z_ClientCbData;
    T_DFP_OSI_SEM_HDL sem = drv->z_DevData[0].p_SemHdl;
    ASSERT_NE(sem, nullptr);
    // Nothing signalled: the wait of 2 ticks times out, and says so.
    EXPECT_NE(cb.z_OsiCb.z_Semp.p_OsiSemWait(&sem, 2u), 0);
    EXPECT_EQ(cb.z_OsiCb.z_Semp.p_OsiSemSignal(&sem), 0);
    EXPECT_EQ(cb.z_OsiCb.z_Semp.p_OsiSemWait(&sem, 2u), 0);

    const uint32_t t0 = cb.z_PltfCb.p_TimeStamp();
    ASSERT_EQ(cb.z_PltfCb.p_Delay(50000u), 0);  // 5 ms
    // The mask keeps the difference right across wrap: t0 0xFFFF0 and now 0x01378 give 0x1388,
    // which is 5000.
    const uint32_t elapsed = (cb.z_PltfCb.p_TimeStamp() - t0) & cb.z_PltfCb.w_TimeStampCounterMask;
    // The bounds of 5000 to 6000 show the timestamp counts microseconds.
    EXPECT_GE(elapsed, 5000u);
    EXPECT_LT(elapsed, 6000u);
}

// Packing at the error level and unpacking gives back the control and sub-error codes. A success
// level packs to 0 and unpacks to zeros.
TEST(RadarErrors, PackedCodesRoundTrip)
{
    struct Case {
        int32_t ctrl, sub;
    };
    const Case cases[] = {{ZEVEDO_EINVAL, 0}, {ZEVEDO_ELINKINIT, LINK_EBADDEV}, {ZEVEDO_EFRAMECFG, -8192},
                          {ZEVEDO_EPROFILECFG, 8191}, {ZEVEDO_EFACTORYCAL, -1}};
    for (const Case &c : cases) {
        const int32_t packed = code(c.ctrl, c.sub);
        // The low two bits carry the level; 2 is the error level.
        EXPECT_EQ(packed & 3, 2);
        Zevedo_ErrorLevel_e level;
        int16_t ctrl = 0, sub = 0;
        Zevedo_decodeError(packed, &level, &ctrl, &sub);
        EXPECT_EQ(level, Zevedo_ErrorLevel_ERROR);
        EXPECT_EQ(ctrl, c.ctrl);
        EXPECT_EQ(sub, c.sub);
    }
    EXPECT_EQ(code(ZEVEDO_EINVAL, 0), static_cast<int32_t>(0xF3E30002u));
    // Success packs to 0 whatever the codes given.
    EXPECT_EQ(Zevedo_encodeError(Zevedo_ErrorLevel_SUCCESS, ZEVEDO_EINVAL, 5), 0);
    Zevedo_ErrorLevel_e level;
    int16_t ctrl = 1, sub = 1;
    // Nonzero upper bits with level 0 still unpack as success with zero codes, overwriting the 1s
    // set above.
    Zevedo_decodeError(static_cast<int32_t>(0xF3E30000u), &level, &ctrl, &sub);  // level 0
    EXPECT_EQ(level, Zevedo_ErrorLevel_SUCCESS);
    EXPECT_EQ(ctrl, 0);
    EXPECT_EQ(sub, 0);
}
