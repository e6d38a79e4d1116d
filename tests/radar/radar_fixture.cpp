#include "radar_fixture.h"

#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>

namespace radar {

void start()
{
    HwiP_init();
    ClockP_init();
    // Interrupts are enabled only after both layers are set up, before any test can raise the
    // front-end interrupt.
    HwiP_enable();
    FrontEndRom_reset();
}

Zevedo_InitCfg_t initCfg()
{
    Zevedo_InitCfg_t c{};
    // Three receive channels and two transmit channels; the sequence test expects these as its
    // receive and transmit enables.
    c.fecRFPwrCfgCmd.h_RxChCtrlBitMask = 0x7u;
    c.fecRFPwrCfgCmd.h_TxChCtrlBitMask = 0x3u;
    return c;
}

Zevedo_OpenCfg_t openCfg(bool runTimeCal)
{
    Zevedo_OpenCfg_t c{};
    c.useRunTimeCalib = runTimeCal;
    return c;
}

T_RL_API_SENS_CHIRP_PROF_COMN_CFG profileComn(uint16_t samples)
{
    T_RL_API_SENS_CHIRP_PROF_COMN_CFG c{};
    c.c_DigOutputSampRate = 8u;  // 12.5 MHz
    c.h_NumOfAdcSamples = samples;
    c.h_CrdNSlopeMag = 0x400u;
    c.h_ChirpRampEndTime = 600u;  // 60 us
    return c;
}

T_RL_API_SENS_CHIRP_PROF_TIME_CFG profileTime(uint16_t idle)
{
    T_RL_API_SENS_CHIRP_PROF_TIME_CFG t{};
    t.h_ChirpIdleTime = idle;  // units of 0.1 us
    t.h_ChirpAdcStartTime = 3u << 10;
    t.xh_ChirpRfFreqSlope = 1200;
    t.w_ChirpRfFreqStart = 0x1234u;
    t.h_ChirpTxEnSel = 0x3u;
    return t;
}

T_RL_API_SENS_FRAME_CFG frame()
{
    T_RL_API_SENS_FRAME_CFG f{};
    f.h_NumOfChirpsInBurst = 16u;
    f.c_NumOfChirpsAccum = 0u;
    f.w_BurstPeriodicity = 40000u;
    f.h_NumOfBurstsInFrame = 2u;
    f.w_FramePeriodicity = 4000000u;
    f.h_NumOfFrames = 10u;
    return f;
}

Zevedo_CalibrationCfg_t calibCfg() { return Zevedo_CalibrationCfg_t{}; }

Zevedo_StrtCfg_t startCfg()
{
    Zevedo_StrtCfg_t s{};
    s.frameTrigMode = 1u;
    s.chirpStartSigLbEn = 0u;
    s.frameLivMonEn = 1u;
    s.frameTrigTimerVal = 200u;
    return s;
}

Config addTwoProfiles(Zevedo_Handle h)
{
    Config c{};
    int32_t err = 0;
    for (int i = 0; i < 2; i++) {
        // Profile 0 gets 128 samples and idle 100; profile 1 gets 256 samples and idle 120.
        const T_RL_API_SENS_CHIRP_PROF_COMN_CFG comn = profileComn(static_cast<uint16_t>(128 + 128 * i));
        const T_RL_API_SENS_CHIRP_PROF_TIME_CFG time = profileTime(static_cast<uint16_t>(100 + 20 * i));
        c.profile[i] = Zevedo_addProfile(h, &comn, &time, &err);
        for (int k = 0; k < 2; k++) {
            T_RL_API_SENS_PER_CHIRP_CFG cfg{};
            cfg.h_ParamArrayLen[0] = static_cast<uint16_t>(k + 1);
            T_RL_API_SENS_PER_CHIRP_CTRL ctrl{};
            (void)Zevedo_addChirp(c.profile[i], &cfg, &ctrl, &err);
        }
    }
    c.ctrl.frameCfg.profileHandle[0] = c.profile[0];
    c.ctrl.frameCfg.profileHandle[1] = c.profile[1];
    c.ctrl.frameCfg.frameCfg = frame();
    // Sent by config as its temperature record; the sequence test expects 0x201 in the second
    // temperature call.
    c.ctrl.frameCfg.tempCfg.h_TempCtrlBitMask = 0x201u;
    return c;
}

// Always packs at the error level.
int32_t code(int32_t ctrlErr, int32_t subErr) { return Zevedo_encodeError(Zevedo_ErrorLevel_ERROR, ctrlErr, subErr); }

}  // namespace radar
