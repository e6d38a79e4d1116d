// Radar control driving the simulated radar front end: Zevedo_init, open,
// config and start make the front end chirp as configured, one chirp event
// on the accelerator subsystem's EDMA per chirp, for the configured frames
// at the configured period, and Zevedo_stop ends the chirps. Expected times
// come from the records sent, in the units the ROM stand-in documents: times
// in 0.1 us, sample rate 100 MHz / divider, frame periodicity 25 ns.
#include <drivers/edma/edma.h>

#include "hw_access.h"
#include "radar_fixture.h"
#include "sim/cpu.h"
#include "sim/models/edma.h"
#include "sim/testing.h"

using namespace radar;

namespace {

constexpr uint32_t kFrontEndRegs = 0x55048000u;
constexpr uint32_t kCtrl = 0x00u;
constexpr uint32_t kChirpCount = 0x04u;
constexpr uint32_t kFrameCount = 0x38u;
constexpr uint32_t kAccelEdma = 0x55080000u;
constexpr uint32_t kChirpEvent = FRONTENDROM_CHIRP_EDMA_EVENT;
constexpr sim::Time kSlack = sim::microseconds(1);

uint32_t feReg(uint32_t offset) { return HW_RD_REG32_RAW(kFrontEndRegs + offset); }
bool eventLatched() { return (sim::edma::controller(1).latched_events() >> kChirpEvent & 1u) != 0u; }
void clearEvent() { EDMAClrEvtRegion(kAccelEdma, 0u, kChirpEvent); }

// The chirp timing the records ask for, in picoseconds.
struct Timing {
    sim::Time chirp;     // idle plus ramp end
    sim::Time sampling;  // the samples of one chirp
    sim::Time frame;
    uint32_t chirpsPerFrame;
};

Timing timingOf(const Config &cfg)
{
    const T_RL_API_SENS_CHIRP_PROF_COMN_CFG &c = cfg.profile[1]->profileCfg;  // the last profile sent
    const T_RL_API_SENS_CHIRP_PROF_TIME_CFG &t = cfg.profile[1]->profileTimeCfg;
    const T_RL_API_SENS_FRAME_CFG &f = cfg.ctrl.frameCfg.frameCfg;
    Timing tm{};
    tm.chirp = (static_cast<sim::Time>(t.h_ChirpIdleTime) + c.h_ChirpRampEndTime) * 100'000u;
    tm.sampling = static_cast<sim::Time>(c.h_NumOfAdcSamples) * c.c_DigOutputSampRate * 10'000u;
    tm.frame = static_cast<sim::Time>(f.w_FramePeriodicity) * 25'000u;
    tm.chirpsPerFrame = static_cast<uint32_t>(f.h_NumOfChirpsInBurst) * f.h_NumOfBurstsInFrame;
    return tm;
}

// Opens and configures with frames of 4 × 2 chirps, 1 ms apart, `frames` of
// them, the last profile's transmitters `txEnable`.
Zevedo_Handle configured(Config &cfg, uint16_t frames, uint16_t txEnable = 0x3u)
{
    int32_t err = 0;
    const Zevedo_InitCfg_t init = initCfg();
    Zevedo_Handle h = Zevedo_init(&init, &err);
    EXPECT_NE(h, nullptr);
    const Zevedo_OpenCfg_t open = openCfg(false);
    EXPECT_EQ(Zevedo_open(h, &open, &err), 0);
    cfg = addTwoProfiles(h);
    cfg.ctrl.frameCfg.frameCfg.h_NumOfChirpsInBurst = 4u;
    cfg.ctrl.frameCfg.frameCfg.h_NumOfBurstsInFrame = 2u;
    cfg.ctrl.frameCfg.frameCfg.w_FramePeriodicity = 40000u;  // 1 ms
    cfg.ctrl.frameCfg.frameCfg.h_NumOfFrames = frames;
    cfg.profile[1]->profileTimeCfg.h_ChirpTxEnSel = txEnable;
    EXPECT_EQ(Zevedo_config(h, &cfg.ctrl, &err), 0);
    // Chirp events latch on the accelerator EDMA's channel, seen from region 0.
    EDMAEnableChInShadowRegRegion(kAccelEdma, 0u, EDMA_CHANNEL_TYPE_DMA, kChirpEvent);
    clearEvent();
    return h;
}

// Starts the sensor and finds its first chirp event (within 100 ns); returns
// the start of the chirps it implies.
sim::Time startAndFindFirstChirp(Zevedo_Handle h, const Timing &tm)
{
    int32_t err = 0;
    const Zevedo_CalibrationCfg_t cal = calibCfg();
    const Zevedo_StrtCfg_t st = startCfg();
    const sim::Time before = sim::cpu::now();
    EXPECT_EQ(Zevedo_start(h, &cal, &st, &err), 0);
    const sim::Time after = sim::cpu::now();
    EXPECT_EQ(feReg(kCtrl) & 1u, 1u) << "running";
    while (feReg(kChirpCount) == 0u && sim::cpu::now() < after + tm.chirp) {
        sim::cpu::idle_until(sim::cpu::now() + 100'000u);
    }
    const sim::Time first = sim::cpu::now();
    EXPECT_EQ(feReg(kChirpCount), 1u);
    EXPECT_TRUE(eventLatched());
    clearEvent();
    // The first chirp's samples end one sampling time after the start.
    EXPECT_GE(first, before + tm.sampling);
    EXPECT_LE(first, after + tm.sampling + kSlack);
    return first - tm.sampling;
}

}  // namespace

SIM_TEST(RadarFrontEnd, OneChirpEventPerConfiguredChirpAtTheConfiguredTimes)
{
    start();
    Config cfg{};
    Zevedo_Handle h = configured(cfg, 3u);
    const Timing tm = timingOf(cfg);
    ASSERT_EQ(tm.chirpsPerFrame, 8u);
    ASSERT_LT(tm.chirpsPerFrame * tm.chirp, tm.frame);
    const uint32_t total = 3u * tm.chirpsPerFrame;

    const sim::Time s = startAndFindFirstChirp(h, tm);
    for (uint32_t k = 1; k < total; k++) {
        const sim::Time due = s + (k / tm.chirpsPerFrame) * tm.frame + (k % tm.chirpsPerFrame) * tm.chirp + tm.sampling;
        sim::cpu::idle_until(due - kSlack);
        EXPECT_EQ(feReg(kChirpCount), k) << "chirp " << k << " not yet";
        EXPECT_FALSE(eventLatched()) << "chirp " << k << " not yet";
        sim::cpu::idle_until(due + kSlack);
        EXPECT_EQ(feReg(kChirpCount), k + 1u) << "chirp " << k;
        EXPECT_EQ(feReg(kFrameCount), (k + 1u) / tm.chirpsPerFrame) << "chirp " << k;
        EXPECT_TRUE(eventLatched()) << "chirp " << k;
        clearEvent();
    }

    // No fourth frame: the front end stopped after the third.
    sim::cpu::idle_until(s + 4u * tm.frame + tm.frame / 2u);
    EXPECT_EQ(feReg(kChirpCount), total);
    EXPECT_EQ(feReg(kFrameCount), 3u);
    EXPECT_EQ(feReg(kCtrl) & 1u, 0u);
    EXPECT_FALSE(eventLatched());
    EXPECT_EQ(sim::edma::controller(1).missed_events(), 0u) << "every event was seen before the next";
    T_RL_API_SENSOR_STATUS_RSP status{};
    ASSERT_EQ(rl_sensStatusGet(0, &status), 0);
    EXPECT_EQ(status.w_ChirpCount, total);
    EXPECT_EQ(status.h_FrameCount, 3u);
    EXPECT_EQ(status.h_BurstCount, 6u);
    EXPECT_EQ(status.c_FrameStartStopStatus, 0u);
    int32_t err = 0;
    EXPECT_EQ(Zevedo_stop(h, &err), 0);
}

SIM_TEST(RadarFrontEnd, StopEndsTheChirps)
{
    start();
    Config cfg{};
    Zevedo_Handle h = configured(cfg, 0u);  // frames until stopped
    const Timing tm = timingOf(cfg);
    const sim::Time s = startAndFindFirstChirp(h, tm);

    // Well into the third frame: two frames and four chirps of it.
    sim::cpu::idle_until(s + 2u * tm.frame + 3u * tm.chirp + tm.sampling + kSlack);
    EXPECT_EQ(feReg(kChirpCount), 2u * tm.chirpsPerFrame + 4u);
    int32_t err = 0;
    ASSERT_EQ(Zevedo_stop(h, &err), 0);
    EXPECT_EQ(feReg(kCtrl) & 1u, 0u);
    const uint32_t chirps = feReg(kChirpCount);
    EXPECT_EQ(chirps, 2u * tm.chirpsPerFrame + 4u);
    clearEvent();

    sim::cpu::idle_until(sim::cpu::now() + 5u * tm.frame);
    EXPECT_EQ(feReg(kChirpCount), chirps);
    EXPECT_FALSE(eventLatched()) << "no chirp event after stop";
    T_RL_API_SENSOR_STATUS_RSP status{};
    ASSERT_EQ(rl_sensStatusGet(0, &status), 0);
    EXPECT_EQ(status.c_FrameStartStopStatus, 0u);
    EXPECT_EQ(status.w_ChirpCount, chirps);
    EXPECT_EQ(Zevedo_stop(h, &err), -1) << "not started";
}

SIM_TEST(RadarFrontEnd, FramesTheTransmittersCannotShareAreRefused)
{
    start();
    Config cfg{};
    Zevedo_Handle h = configured(cfg, 1u, 0x7u);  // 8 chirps for 3 transmitters taking turns
    int32_t err = 0;
    const Zevedo_CalibrationCfg_t cal = calibCfg();
    const Zevedo_StrtCfg_t st = startCfg();
    EXPECT_NE(Zevedo_start(h, &cal, &st, &err), 0);
    EXPECT_EQ(err, code(ZEVEDO_ESENSORCTRL, -24));
    EXPECT_EQ(feReg(kCtrl) & 1u, 0u);
    sim::cpu::idle_until(sim::cpu::now() + 2u * timingOf(cfg).frame);
    EXPECT_EQ(feReg(kChirpCount), 0u);
    EXPECT_FALSE(eventLatched());
}
