/*
 * Entry points of the radar front end's ROM that the link calls. They belong
 * to the device's ROM; the kit links its own stand-in (standins/frontendrom).
 */
#ifndef ZEVEDOLINK_ROM_H_
#define ZEVEDOLINK_ROM_H_

#include <stdint.h>

#include <control/zevedo/zevedolink/include/zevedolink_commands.h>
#include <control/zevedo/zevedolink/include/zevedolink_types.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Initialises the ROM library with the client callbacks; the ROM then uses the published driver-data record. */
T_RETURNTYPE fe_fecssLibInit_rom(uint32_t w_deviceMap, T_DFP_CLIENT_CB_DATA z_clientCbData);
T_RETURNTYPE fe_fecssLibDeInit_rom(uint32_t w_deviceMap);
/** 0 when the device is known and initialised, else the error the link returns. */
T_RETURNTYPE fe_validateDevice(uint8_t c_devIndex);
/** The address of the driver-data record. */
T_FE_DRIVER_DATA *fe_DrvGetHandle(void);

T_RETURNTYPE fe_fecssDevPwrOn_rom(uint8_t c_devIndex, const T_RL_API_FECSS_DEV_PWR_ON_CMD *p_cmdData);
T_RETURNTYPE rfs_cmdFwVerGet_rom(uint8_t c_devIndex, T_FE_API_RFS_FW_VER_GET_RSP *p_rspData);

#define ZEVEDOLINK_DECLARE_ROM_ONE(link, rom, Rec) T_RETURNTYPE rom(uint8_t c_devIndex, Rec *p_data);
#define ZEVEDOLINK_DECLARE_ROM_TWO(link, rom, Cmd, Rsp) \
    T_RETURNTYPE rom(uint8_t c_devIndex, Cmd *p_cmdData, Rsp *p_rspData);
ZEVEDOLINK_ALL_ONE(ZEVEDOLINK_DECLARE_ROM_ONE)
ZEVEDOLINK_ALL_TWO(ZEVEDOLINK_DECLARE_ROM_TWO)
#undef ZEVEDOLINK_DECLARE_ROM_ONE
#undef ZEVEDOLINK_DECLARE_ROM_TWO

#ifdef __cplusplus
}
#endif

#endif /* ZEVEDOLINK_ROM_H_ */
