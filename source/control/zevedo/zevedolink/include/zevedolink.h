/*
 * Radar link layer: the thin, synchronous boundary to the radar front end's
 * ROM. Each command function validates its device index and record pointers
 * and calls exactly one ROM entry point, returning its result unchanged.
 */
#ifndef ZEVEDOLINK_H_
#define ZEVEDOLINK_H_

#include <stdint.h>

#include <control/zevedo/zevedolink/include/zevedolink_commands.h>
#include <control/zevedo/zevedolink/include/zevedolink_types.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Word of the power, reset and clock manager that holds the driver-data record's address. */
#define ZEVEDOLINK_DRIVER_DATA_ADDR (0x5A040070U)

/** Checks the client record, publishes the driver-data record and initialises the ROM library. */
T_RETURNTYPE rl_ZevedoLinkInit(uint32_t w_deviceMap, T_DFP_CLIENT_CB_DATA z_clientCbData);
T_RETURNTYPE rl_ZevedoLinkDeInit(uint32_t w_deviceMap);

/** Powers the front end of device 0 on (the device must be initialised). */
T_RETURNTYPE rl_fecssDevPwrOn(uint8_t c_devIndex, const T_RL_API_FECSS_DEV_PWR_ON_CMD *p_cmdData);
/** Versions of the link and front-end libraries, the ROM and its patch. */
T_RETURNTYPE rl_ZevedoDfpVerGet(uint8_t c_devIndex, T_RL_API_DFP_FW_VER_GET_RSP *p_rspData);

/* One function per command of the table in zevedolink_commands.h. */
#define ZEVEDOLINK_DECLARE_ONE(link, rom, Rec) T_RETURNTYPE link(uint8_t c_devIndex, Rec *p_data);
#define ZEVEDOLINK_DECLARE_TWO(link, rom, Cmd, Rsp) T_RETURNTYPE link(uint8_t c_devIndex, Cmd *p_cmdData, Rsp *p_rspData);
ZEVEDOLINK_ALL_ONE(ZEVEDOLINK_DECLARE_ONE)
ZEVEDOLINK_ALL_TWO(ZEVEDOLINK_DECLARE_TWO)
#undef ZEVEDOLINK_DECLARE_ONE
#undef ZEVEDOLINK_DECLARE_TWO

/** The link's driver-data record (the ROM keeps its state there). */
extern T_FE_DRIVER_DATA z_FeDriverData;

#ifdef __cplusplus
}
#endif

#endif /* ZEVEDOLINK_H_ */
