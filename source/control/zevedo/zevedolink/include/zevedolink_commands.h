/*
 * The radar link's command table: one line per link function, the ROM entry
 * point it calls and the record(s) it passes. Command records are passed as
 * pointers to constant data, response records as pointers the ROM fills.
 *
 * ZEVEDOLINK_<AREA>_ONE(X) lists X(linkFunction, romEntry, RecordType);
 * ZEVEDOLINK_<AREA>_TWO(X) lists X(linkFunction, romEntry, CommandType, ResponseType).
 * Power-on and the version query are not in the table (zevedolink.h).
 */
#ifndef ZEVEDOLINK_COMMANDS_H_
#define ZEVEDOLINK_COMMANDS_H_

/* Single-record commands of the device area. Each X(...) entry expands to one full declaration
   ending in a semicolon, so entries need no separators, but every line except the last must end in
   a backslash. A const record is a command that the ROM only reads, and a non-const one is a
   response that it fills. The factory and RX/TX calibration data types each appear twice: const
   for Set and writable for Get. A record filled by Get therefore converts to Set's parameter
   without a cast. */
#define ZEVEDOLINK_DEVICE_ONE(X)                                                                     \
    X(rl_fecssDevPwrOff, fe_fecssDevPwrOff_rom, const T_RL_API_FECSS_DEV_PWR_OFF_CMD)               \
    X(rl_fecssRfPwrOnOff, rfs_cmdRfPwrOnOff_rom, const T_RL_API_FECSS_RF_PWR_CFG_CMD)               \
    X(rl_fecssDevClockCtrl, fe_fecssDevClockCtrl_rom, const T_RL_API_FECSS_DEV_CLK_CTRL_CMD)        \
    X(rl_fecssDevRdifCtrl, rfs_cmdFecssRdifCtrl_rom, const T_RL_API_FECSS_RDIF_CTRL_CMD)            \
    X(rl_fecssRfClockBwCfg, rfs_cmdRfClockBwCfg_rom, const T_RL_API_FECSS_CLK_BW_CFG_CMD)           \
    X(rl_fecssGpadcMeasCfg, rfs_cmdGpadcCfg_rom, const T_RL_API_FECSS_GPADC_MEAS_CMD)               \
    X(rl_fecssGpadcMeasTrig, rfs_cmdGpadcTrig_rom, T_RL_API_FECSS_GPADC_MEAS_RSP)                   \
    X(rl_fecssTempMeasCfg, rfs_cmdTempCfg_rom, const T_RL_API_FECSS_TEMP_MEAS_CMD)                  \
    X(rl_fecssTempMeasTrig, rfs_cmdTempTrig_rom, T_RL_API_FECSS_TEMP_MEAS_RSP)                      \
    X(rl_fecssRfFactoryCalDataGet, rfs_cmdFactCalDataGet_rom, T_RL_API_FECSS_FACT_CAL_DATA)         \
    X(rl_fecssRfFactoryCalDataSet, rfs_cmdFactCalDataSet_rom, const T_RL_API_FECSS_FACT_CAL_DATA)   \
    X(rl_fecssDevStatusGet, fe_fecssDevStatusGet_rom, T_RL_API_FECSS_DEV_STS_RSP)                   \
    X(rl_fecssRfStatusGet, rfs_cmdRfStatusGet_rom, T_RL_API_FECSS_RF_STS_GET_RSP)                   \
    X(rl_fecssRfFaultStatusGet, fe_fecssRfsFaultStatusGet_rom, T_RL_API_RFS_FAULT_STS_GET_RSP)      \
    X(rl_fecssDieIdGet, fe_fecssDieIdGet_rom, T_RL_API_SENSOR_DIEID_RSP)                            \
    X(rl_fecssRfRxTxCalDataGet, rfs_cmdRxTxCalDataGet_rom, T_RL_API_FECSS_RXTX_CAL_DATA)            \
    X(rl_fecssRfRxTxCalDataSet, rfs_cmdRxTxCalDataSet_rom, const T_RL_API_FECSS_RXTX_CAL_DATA)      \
    X(rl_fecssRfsDbgCfg, rfs_cmdDebugCfg_rom, const T_RL_API_FECSS_RFS_DBG_CFG_CMD)

/* Device commands that pass a command record and receive a separate response record in the same
   call. The generated prototypes take Cmd before Rsp, so a new entry must give its four arguments
   in that order. If the two types were swapped, the command side would be writable and the
   response side const. */
#define ZEVEDOLINK_DEVICE_TWO(X)                                                                     \
    X(rl_fecssRfFactoryCal, rfs_cmdRfFactCal_rom, const T_RL_API_FECSS_RF_FACT_CAL_CMD,             \
      T_RL_API_FECSS_RF_FACT_CAL_RSP)                                                                \
    X(rl_fecssRlRuntimeTxClpcCal, rfs_cmdRfTxRuntimeClpcCal_rom,                                     \
      const T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD, T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_RSP)          \
    X(rl_fecssRfRuntimeCal, rfs_cmdRfCalibrate_rom, const T_RL_API_FECSS_RF_RUN_CAL_CMD,            \
      T_RL_API_FECSS_RF_RUN_CAL_RSP)

/* Sensor commands, mostly in pairs: the setter takes its record const, and its ...Get partner
   fills the same record type. rl_sensDynPwrSaveStsGet reads back into the
   T_RL_API_SENS_DYN_PWR_SAVE_DIS record that rl_sensDynPwrSaveDis sends. Start, stop, the two
   loopback commands and the status query have no partner. */
#define ZEVEDOLINK_SENSOR_ONE(X)                                                                       \
    X(rl_sensChirpProfComnCfg, fe_sensChirpProfComnCfg_rom, const T_RL_API_SENS_CHIRP_PROF_COMN_CFG)  \
    X(rl_sensChirpProfComnCfgGet, fe_sensChirpProfComnCfgGet_rom, T_RL_API_SENS_CHIRP_PROF_COMN_CFG)  \
    X(rl_sensChirpProfTimeCfg, fe_sensChirpProfTimeCfg_rom, const T_RL_API_SENS_CHIRP_PROF_TIME_CFG)  \
    X(rl_sensChirpProfTimeCfgGet, fe_sensChirpProfTimeCfgGet_rom, T_RL_API_SENS_CHIRP_PROF_TIME_CFG)  \
    X(rl_sensPerChirpCfg, fe_sensPerChirpCfg_rom, const T_RL_API_SENS_PER_CHIRP_CFG)                  \
    X(rl_sensPerChirpCfgGet, fe_sensPerChirpCfgGet_rom, T_RL_API_SENS_PER_CHIRP_CFG)                  \
    X(rl_sensPerChirpCtrl, fe_sensPerChirpCtrl_rom, const T_RL_API_SENS_PER_CHIRP_CTRL)               \
    X(rl_sensPerChirpCtrlGet, fe_sensPerChirpCtrlGet_rom, T_RL_API_SENS_PER_CHIRP_CTRL)               \
    X(rl_sensFrameCfg, fe_sensFrameCfg_rom, const T_RL_API_SENS_FRAME_CFG)                            \
    X(rl_sensFrameCfgGet, fe_sensFrameCfgGet_rom, T_RL_API_SENS_FRAME_CFG)                            \
    X(rl_sensSensorStart, fe_sensorStart_rom, const T_RL_API_SENSOR_START_CMD)                        \
    X(rl_sensSensorStop, fe_sensorStop_rom, const T_RL_API_SENSOR_STOP_CMD)                           \
    X(rl_sensStatusGet, fe_sensorStatusGet_rom, T_RL_API_SENSOR_STATUS_RSP)                           \
    X(rl_sensDynPwrSaveDis, rfs_cmdSensDynPwrSaveDis_rom, const T_RL_API_SENS_DYN_PWR_SAVE_DIS)       \
    X(rl_sensDynPwrSaveStsGet, rfs_cmdSensDynPwrSaveStsGet_rom, T_RL_API_SENS_DYN_PWR_SAVE_DIS)       \
    X(rl_sensLoopBackCfg, rfs_cmdSensLbCfg_rom, const T_RL_API_SENS_LOOPBACK_CFG)                     \
    X(rl_sensLoopBackEna, rfs_cmdSensLbEna_rom, const T_RL_API_SENS_LOOPBACK_ENA)

/* No sensor command has a separate response record, so this list expands to nothing. It stays
   defined because ZEVEDOLINK_ALL_TWO names it, and a four-argument entry added here is declared
   like those of the other areas. */
#define ZEVEDOLINK_SENSOR_TWO(X)

/* Monitor configuration and trigger commands. Every record here is const, so these calls return
   nothing through their record, only the T_RETURNTYPE result. */
#define ZEVEDOLINK_MONITOR_ONE(X)                                                                          \
    X(rl_monEnableTrig, rfs_cmdMonEnableTrig_rom, const T_RL_API_MON_ENABLE_TRIG)                         \
    X(rl_monLiveSynthFreqCfg, rfs_cmdLiveSynthFreqCfg_rom, const T_RL_API_MON_LIVE_SYNTH_FREQ_CFG)        \
    X(rl_monLiveRxSaturationCfg, rfs_cmdLiveRxSaturCfg_rom, const T_RL_API_MON_LIVE_RX_SATURATION_CFG)    \
    X(rl_monLiveGpadcCtmCfg, rfs_cmdLiveGpadcCtmCfg_rom, const T_RL_API_MON_LIVE_GPADC_CTM_CFG)           \
    X(rl_monPllCtrlVoltCfg, rfs_cmdPllCtrlVltMonCfg_rom, const T_RL_API_MON_PLL_CTRL_VOLT_CFG)            \
    X(rl_monTxNRxLbCfg, rfs_cmdTxNRxLbMonCfg_rom, const T_RL_API_MON_TXN_RX_LB_CFG)                       \
    X(rl_monTxNPowerCfg, rfs_cmdTxNPwrMonCfg_rom, const T_RL_API_MON_TXN_POWER_CFG)                       \
    X(rl_monTxNBbCfg, rfs_cmdTxNBbMonCfg_rom, const T_RL_API_MON_TXN_BB_CFG)                              \
    X(rl_monTxNDcSigCfg, rfs_cmdTxNDcSigMonCfg_rom, const T_RL_API_MON_TXN_DCSIG_CFG)                     \
    X(rl_monRxHpfDcSigCfg, rfs_cmdRxHpfDcSigMonCfg_rom, const T_RL_API_MON_RX_HPF_DCSIG_CFG)              \
    X(rl_monPmClkDcSigCfg, rfs_cmdPmClkMonCfg_rom, const T_RL_API_MON_PMCLK_DCSIG_CFG)

/* Monitor debug measurements: each sends a const measurement command and gets the matching ..._RSP
   record filled by the ROM in the same call. */
#define ZEVEDOLINK_MONITOR_TWO(X)                                                                  \
    X(rl_monDbgPdMeas, rfs_cmdDbgPdMeas_rom, const T_RL_API_MON_DBG_PD_MEAS_CMD,                  \
      T_RL_API_MON_DBG_PD_MEAS_RSP)                                                              \
    X(rl_monDbgTxPwrMeas, rfs_cmdDbgTxPwrMeas_rom, const T_RL_API_MON_DBG_TXPWR_MEAS_CMD,         \
      T_RL_API_MON_DBG_TXPWR_MEAS_RSP)

/* Every single-record command of all three areas, in device, sensor, monitor order. zevedolink.h
   and zevedolink_rom.h both expand this one list, so a link function and the ROM entry it calls
   are declared from the same entry with the same record type. */
#define ZEVEDOLINK_ALL_ONE(X) ZEVEDOLINK_DEVICE_ONE(X) ZEVEDOLINK_SENSOR_ONE(X) ZEVEDOLINK_MONITOR_ONE(X)
/* Every two-record command. The order of areas only sets the order of declarations. A new area
   needs its _ONE list added to ZEVEDOLINK_ALL_ONE and its _TWO list, even an empty one like
   ZEVEDOLINK_SENSOR_TWO, added here. */
#define ZEVEDOLINK_ALL_TWO(X) ZEVEDOLINK_DEVICE_TWO(X) ZEVEDOLINK_SENSOR_TWO(X) ZEVEDOLINK_MONITOR_TWO(X)

#endif /* ZEVEDOLINK_COMMANDS_H_ */
