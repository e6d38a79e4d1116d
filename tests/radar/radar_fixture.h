// Shared set-up of the radar control tests: the porting layer started, the
// ROM stand-in at power-on, and records that pass every check.
#pragma once

#include <cstring>

#include <control/zevedo/zevedo.h>

#include "frontendrom.h"

namespace radar {

constexpr int32_t kRomFault = -30;  // a result the ROM stand-in is made to return

void start();  // porting layer, ROM stand-in and control block at power-on

Zevedo_InitCfg_t initCfg();
Zevedo_OpenCfg_t openCfg(bool runTimeCal);
T_RL_API_SENS_CHIRP_PROF_COMN_CFG profileComn(uint16_t samples);
T_RL_API_SENS_CHIRP_PROF_TIME_CFG profileTime(uint16_t idle);
T_RL_API_SENS_FRAME_CFG frame();
Zevedo_CalibrationCfg_t calibCfg();
Zevedo_StrtCfg_t startCfg();

// Two profiles with two chirps each, their frame and temperature records.
struct Config {
    Zevedo_ProfileHandle profile[2];
    Zevedo_CtrlCfg_t ctrl;
};
Config addTwoProfiles(Zevedo_Handle h);

int32_t code(int32_t ctrlErr, int32_t subErr);

// The first record of the nth logged call of an entry point, as its type.
template <typename T>
T sent(const char *entry, uint32_t nth = 0, uint32_t slot = 0)
{
    T rec{};
    const FrontEndRom_Call *c = FrontEndRom_findCall(entry, nth);
    if (c != nullptr && c->size[slot] == sizeof(T)) {
        std::memcpy(&rec, &c->data[slot == 0 ? 0 : c->size[0]], sizeof(T));
    }
    return rec;
}

template <typename T>
bool same(const T &a, const T &b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace radar
