/*
 * Radar link records: the wire format between the software and the radar
 * front end's ROM.
 *
 * Every record is a packed sequence of naturally aligned fields without gaps.
 * Field prefixes give width and signedness: c_ u8, h_ u16, w_ u32, xc_ s8,
 * xh_ s16, z_ a nested record, p_ a pointer. Reserved fields are part of the
 * layout. The sizes in the comments are those of the device (32-bit pointers).
 */
#ifndef ZEVEDOLINK_TYPES_H_
#define ZEVEDOLINK_TYPES_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Result of a link call: 0 success, a negative link code, or a ROM result. */
typedef int32_t T_RETURNTYPE;

/* Link result codes. */
#define LINK_EBADCFG   ((T_RETURNTYPE)-1)  /**< client record: platform, device or check flag out of range */
/* These are the link's own codes, all negative. ROM results pass through the command functions
   unchanged, so success is tested as a result equal to 0. */
#define LINK_ENULLREC  ((T_RETURNTYPE)-6)  /**< a command or response record pointer is null */
#define LINK_ENULLCB   ((T_RETURNTYPE)-7)  /**< a required callback of the client record is null */
/* The driver-data record has one-entry device arrays, so index 0 is the only device slot it
   provides. */
#define LINK_EBADDEV   ((T_RETURNTYPE)-8)  /**< bad device map or device index */
#define LINK_ENOTINIT  ((T_RETURNTYPE)-11) /**< the device is not initialised */
/* The buffer in question is T_DFP_DBG_PRINT_CB_DATA.p_RfsdbgData in the client record. */
#define LINK_ENODBGBUF ((T_RETURNTYPE)-12) /**< the client record has no debug-data buffer */

/* Handles the ROM keeps for the platform's objects. */
typedef void *T_DFP_COMIF_HDL;
/* Platform handles are opaque pointers. A create, open or register callback writes one through the
   pointer it is given, the ROM keeps it in T_FE_DEVICE_DATA, and later callbacks get it back. */
typedef void *T_DFP_PLT_HWI_HDL;
typedef void *T_DFP_OSI_SEM_HDL;
typedef void *T_DFP_OSI_MUTEX_HDL;

/* ---- Client callbacks ------------------------------------------------------ */

/** Deferred work queued by the ROM: runs with the device index and its argument. */
typedef void (*T_DFP_OSI_SPAWN_ENTRY)(uint8_t c_devIndex, const void *p_value);
/** The ROM's front-end interrupt handler. */
typedef void (*T_DFP_PLT_ISR_HANDLER)(void);

/* Mutex callbacks: four 4-byte function pointers with no padding. The ROM reaches them by
   position, so the member order is part of the layout. Their signatures match
   Zevedo_osalMutexCreate, Lock, Unlock and Delete. */
typedef struct {
    /* Stores the new handle through p_mutexHdl; lock, unlock and delete later receive that same
       slot. */
    T_RETURNTYPE (*p_OsiMutexCreate)(T_DFP_OSI_MUTEX_HDL *p_mutexHdl, const char *p_name);
    T_RETURNTYPE (*p_OsiMutexLock)(T_DFP_OSI_MUTEX_HDL *p_mutexHdl, uint32_t w_timeout);
    T_RETURNTYPE (*p_OsiMutexUnLock)(T_DFP_OSI_MUTEX_HDL *p_mutexHdl);
    T_RETURNTYPE (*p_OsiMutexDelete)(T_DFP_OSI_MUTEX_HDL *p_mutexHdl);
} T_DFP_OSI_MUTEX_CB_DATA; /* 16 bytes */

/* Semaphore callbacks, shaped like the mutex record: create writes the handle through p_semHdl,
   and wait, signal and delete take that slot's address again. */
typedef struct {
    T_RETURNTYPE (*p_OsiSemCreate)(T_DFP_OSI_SEM_HDL *p_semHdl, const char *p_name);
    T_RETURNTYPE (*p_OsiSemWait)(T_DFP_OSI_SEM_HDL *p_semHdl, uint32_t w_timeout);
    T_RETURNTYPE (*p_OsiSemSignal)(T_DFP_OSI_SEM_HDL *p_semHdl);
    T_RETURNTYPE (*p_OsiSemDelete)(T_DFP_OSI_SEM_HDL *p_semHdl);
} T_DFP_OSI_SEMP_CB_DATA; /* 16 bytes */

/* The one callback through which the ROM queues deferred work; the queued p_fxn later runs with a
   device index and the p_value given here. */
typedef struct {
    T_RETURNTYPE (*p_OsiSpawn)(T_DFP_OSI_SPAWN_ENTRY p_fxn, const void *p_value, uint32_t w_flags);
} T_DFP_OSI_MSGQ_CB_DATA; /* 4 bytes */

/* All operating-system callbacks in one record: 16 + 16 + 4 = 36 bytes, mutexes first. */
typedef struct {
    T_DFP_OSI_MUTEX_CB_DATA z_Mutex;
    T_DFP_OSI_SEMP_CB_DATA z_Semp;
    T_DFP_OSI_MSGQ_CB_DATA z_Queue;
} T_DFP_OSI_CB_DATA; /* 36 bytes */

/* Platform callbacks for time, interrupts and critical sections: eight 4-byte pointers plus the
   mask word make 36 bytes. */
typedef struct {
    T_RETURNTYPE (*p_Delay)(uint32_t w_count);
    uint32_t (*p_TimeStamp)(void);
    /* Registers the ROM's handler for device c_devIndex with p_value and stores the interrupt
       handle through p_hwiHdl. Deregister, mask and unmask then take that handle by value. */
    T_RETURNTYPE (*p_RegisterIsr)(uint8_t c_devIndex, T_DFP_PLT_ISR_HANDLER p_isrHandler, void *p_value,
                                  T_DFP_PLT_HWI_HDL *p_hwiHdl);
    T_RETURNTYPE (*p_DeRegisterIsr)(T_DFP_PLT_HWI_HDL p_hwiHdl);
    T_RETURNTYPE (*p_MaskIsr)(T_DFP_PLT_HWI_HDL p_hwiHdl);
    T_RETURNTYPE (*p_UnMaskIsr)(T_DFP_PLT_HWI_HDL p_hwiHdl);
    /* Returns a key that the matching p_ExitCriticalRegion call must receive back. */
    uint32_t (*p_EnterCriticalRegion)(void);
    void (*p_ExitCriticalRegion)(uint32_t w_key);
    /* Width of the p_TimeStamp counter. With ZEVEDO_TIMESTAMP_MASK (0xFFFFF, 20 bits of
       microseconds), stamps run from 0 to 1,048,575 and then wrap, about every 1.05 s. */
    uint32_t w_TimeStampCounterMask;
} T_DFP_PLATFORM_CB_DATA; /* 36 bytes */

/* Debug output: p_Print takes a printf-style format and its arguments. p_RfsdbgData points at the
   debug-data buffer whose absence LINK_ENODBGBUF reports. */
typedef struct {
    int32_t (*p_Print)(const char *p_format, ...);
    uint32_t *p_RfsdbgData;
} T_DFP_DBG_PRINT_CB_DATA; /* 8 bytes */

/* Communication interface: open returns the handle kept in T_FE_DEVICE_DATA.p_ComIfHdl, which
   read, write and close then take. Lengths are uint16_t, so one transfer covers at most 65,535
   bytes. */
typedef struct {
    T_DFP_COMIF_HDL (*p_ComIfOpen)(uint8_t c_devIndex, uint32_t w_flags);
    int32_t (*p_ComIfRead)(T_DFP_COMIF_HDL p_comIfHdl, uint8_t *p_data, uint16_t h_length);
    int32_t (*p_ComIfWrite)(T_DFP_COMIF_HDL p_comIfHdl, const uint8_t *p_data, uint16_t h_length);
    int32_t (*p_ComIfClose)(T_DFP_COMIF_HDL p_comIfHdl);
} T_DFP_COMIF_CB_DATA; /* 16 bytes */

/* Client record passed by value to rl_ZevedoLinkInit and fe_fecssLibInit_rom. Its size is 8 header
   bytes + 36 OSI + 36 platform + 8 debug + 16 interface = 104. The driver-data record embeds one
   at offset 8. */
typedef struct {
    uint8_t c_PlatformType;
    uint8_t c_DeviceType;
    /* Checked for range by LINK_EBADCFG, together with c_PlatformType and c_DeviceType. */
    uint8_t c_ApiErrorCheckDis;
    uint8_t c_ApiDbglogEn;
    /* Response timeout in milliseconds; its 16 bits cap it at 65,535 ms. */
    uint16_t h_ApiRespTimeoutMs;
    uint16_t h_Reserved1;
    T_DFP_OSI_CB_DATA z_OsiCb;
    T_DFP_PLATFORM_CB_DATA z_PltfCb;
    T_DFP_DBG_PRINT_CB_DATA z_DbgCb;
    T_DFP_COMIF_CB_DATA z_ComIfCb;
} T_DFP_CLIENT_CB_DATA; /* 104 bytes */

/* ---- Driver-data record (published to the ROM at 0x5A040070) --------------- */

typedef struct {
    /* Handles the ROM keeps per device, each a 4-byte pointer; p_PltHwiHdl has room for one
       interrupt handle. */
    T_DFP_COMIF_HDL p_ComIfHdl;
    T_DFP_PLT_HWI_HDL p_PltHwiHdl[1];
    T_DFP_OSI_SEM_HDL p_SemHdl;
    T_DFP_OSI_MUTEX_HDL p_MutexHdl;
} T_FE_DEVICE_DATA; /* 16 bytes */

/* Front-end clock state. c_ApllClkCtrl sits at offset 4 here but at offset 2 in
   T_RL_API_FECSS_DEV_CLK_CTRL_CMD, so the two records cannot be copied into each other. */
typedef struct {
    uint8_t c_DevClkCtrl;
    uint8_t c_FtClkCtrl;
    uint16_t h_XtalClkFreq;
    uint8_t c_ApllClkCtrl;
    uint8_t c_Reserved1;
    uint16_t h_Reserved2;
} T_FE_FECSS_DATA; /* 8 bytes */

/* Boot and mailbox state: four 1-byte and two 2-byte fields place the 32-bit w_BootTime at offset
   8. */
typedef struct {
    uint8_t c_BootStatus;
    uint8_t c_MbStatus;
    uint16_t h_MbLastCmd;
    uint16_t h_MbLastRes;
    uint8_t c_RfsRespSemaSigFail;
    uint8_t c_Reserved;
    uint32_t w_BootTime;
} T_FE_RFS_DATA; /* 12 bytes */

/* The record whose address the word at ZEVEDOLINK_DRIVER_DATA_ADDR holds and fe_DrvGetHandle
   returns, so its layout is shared with the ROM. Size: 4 + 4 + 104 + 16 + 8 + 12 = 148 bytes. */
typedef struct {
    /* For device 0 the bit is 1 << 0 = 0x1; any higher bit names a device with no slot in the
       arrays below. */
    uint32_t w_ActiveDevInit;  /**< bit n: device n initialised */
    uint32_t w_ActiveDevPwrUp; /**< bit n: device n powered */
    T_DFP_CLIENT_CB_DATA z_ClientCbData;
    T_FE_DEVICE_DATA z_DevData[1];
    T_FE_FECSS_DATA z_FecssData[1];
    T_FE_RFS_DATA z_RfsData[1];
} T_FE_DRIVER_DATA; /* 148 bytes */

/* ---- Device commands and responses ---------------------------------------- */

typedef struct {
    /* Power-on command: the 16-bit crystal frequency at offset 0, four one-byte selectors at
       offsets 2 to 5, then 6 reserved bytes up to 12. */
    uint16_t h_XtalClkFreq;
    uint8_t c_ClkSourceSel;
    uint8_t c_PowerMode;
    uint8_t c_ChirpTimerResol;
    uint8_t c_FecBootCfg;
    uint16_t h_Reserved2;
    uint32_t w_Reserved3;
} T_RL_API_FECSS_DEV_PWR_ON_CMD; /* 12 bytes */

typedef struct {
    uint8_t c_RetentionMode;
    uint8_t c_Reserved1;
    uint16_t h_Reserved2;
    uint32_t w_Reserved3;
} T_RL_API_FECSS_DEV_PWR_OFF_CMD; /* 8 bytes */

/* RF power configuration: two 16-bit channel masks at offsets 0 and 2 and c_MiscCtrl at offset 5;
   all other bytes are reserved. */
typedef struct {
    uint16_t h_RxChCtrlBitMask;
    uint16_t h_TxChCtrlBitMask;
    uint8_t c_Reserved;
    uint8_t c_MiscCtrl;
    uint16_t h_Reserved1;
    uint32_t w_Reserved2;
} T_RL_API_FECSS_RF_PWR_CFG_CMD; /* 12 bytes */

/* Version of one component: four version numbers, three date bytes and a pad byte, all single
   bytes. */
typedef struct {
    uint8_t c_GenVerNum;
    uint8_t c_MajorVerNum;
    uint8_t c_MinorVerNum;
    uint8_t c_BuildVerNum;
    uint8_t c_Year;
    uint8_t c_Month;
    uint8_t c_Date;
    uint8_t c_Reserved;
} T_DFP_COMP_FW_VER; /* 8 bytes */

/* Four component versions of 8 bytes each; the last two have the shape of the ROM and patch
   entries of T_FE_API_RFS_FW_VER_GET_RSP. */
typedef struct {
    T_DFP_COMP_FW_VER z_ZelkLibVersion;
    T_DFP_COMP_FW_VER z_FecssLibVersion;
    T_DFP_COMP_FW_VER z_RfsRomVersion;
    T_DFP_COMP_FW_VER z_RfsPatchVersion;
} T_RL_API_DFP_FW_VER_GET_RSP; /* 32 bytes */

typedef struct {
    T_DFP_COMP_FW_VER z_RomVersion;
    T_DFP_COMP_FW_VER z_PatchVersion;
} T_FE_API_RFS_FW_VER_GET_RSP; /* 16 bytes */

typedef struct {
    uint8_t c_DevClkCtrl;
    uint8_t c_FtClkCtrl;
    uint8_t c_ApllClkCtrl;
    uint8_t c_Reserved1;
    uint32_t w_Reserved2;
} T_RL_API_FECSS_DEV_CLK_CTRL_CMD; /* 8 bytes */

/* RDIF control: 8 bytes of settings, two arrays of four 16-bit test-pattern codes at offsets 8 and
   16, and a reserved word: 8 + 8 + 8 + 4 = 28. */
typedef struct {
    uint8_t c_RdifEnable;
    uint8_t c_RdifCfg;
    uint16_t h_RdifSampleCount;
    uint8_t c_TestPatternEn;
    uint8_t c_LaneRateCfg;
    uint16_t h_Reserved2;
    uint16_t h_TestPatrnInitCode[4];
    uint16_t h_TestPatrnIncrCode[4];
    uint32_t w_Reserved5;
} T_RL_API_FECSS_RDIF_CTRL_CMD; /* 28 bytes */

/* Factory calibration command. w_Reserved0 at offset 8 places h_CalRfFreq at 12, and c_Reserved1
   pads the three signed temperature-bin bytes at 24 to 26 up to w_Reserved2 at 28. */
typedef struct {
    uint16_t h_CalCtrlBitMask;
    uint8_t c_MiscCalCtrl;
    uint8_t c_CalRxGainSel;
    uint8_t c_CalTxBackOffSel[4];
    uint32_t w_Reserved0;
    uint16_t h_CalRfFreq;
    int16_t xh_CalRfSlope;
    uint8_t c_TxPwrCalTxEnaMask[4];
    uint32_t w_Reserved1;
    int8_t xc_CalTempBinOverrides[3];
    uint8_t c_Reserved1;
    uint32_t w_Reserved2[2];
} T_RL_API_FECSS_RF_FACT_CAL_CMD; /* 36 bytes */

typedef struct {
    uint16_t h_CalRunStatus;
    uint16_t h_CalResStatus;
    int8_t xc_CalibTemp;
    uint8_t c_Reserved1;
    uint16_t h_Reserved2;
    uint32_t w_Reserved4;
} T_RL_API_FECSS_RF_FACT_CAL_RSP; /* 12 bytes */

/* Runtime TX CLPC command: 1 + 1 + 2 + 4 + 4 + 2 + 2 + 4 + 4 + 8 + 16 = 48 bytes, with the four
   16-bit override codes at offset 24. */
typedef struct {
    uint8_t c_CalMode;
    int8_t xc_OverrideCalTemp;
    uint8_t c_Reserved0[2];
    uint8_t c_CalTxBackOffSel[4];
    uint32_t w_Reserved1;
    uint16_t h_CalRfFreq;
    int16_t xh_CalRfSlope;
    uint8_t c_TxPwrCalTxEnaMask[4];
    uint32_t w_Reserved2;
    uint16_t h_TxStgOverrideCodes[4];
    uint32_t w_Reserved3[4];
} T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD; /* 48 bytes */

/* Its response: a status byte and a signed temperature byte, a pad half-word, four 16-bit stage
   codes at offset 4, then 12 reserved bytes. */
typedef struct {
    uint8_t c_CalRunStatus;
    int8_t xc_CalibrationTemp;
    uint16_t h_Reserved0;
    uint16_t h_TxStgCodes[4];
    uint32_t w_Reserved1[3];
} T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_RSP; /* 24 bytes */

typedef struct {
    uint16_t h_CalCtrlBitMask;
    uint16_t h_Reserved0;
    uint8_t c_TempBinIndex;
    uint8_t c_Reserved1;
    uint16_t h_Reserved2;
    uint32_t w_Reserved3;
    uint32_t w_Reserved4;
    uint32_t w_Reserved5;
} T_RL_API_FECSS_RF_RUN_CAL_CMD; /* 20 bytes */

/* Its run and result status half-words sit at offsets 0 and 2, as in
   T_RL_API_FECSS_RF_FACT_CAL_RSP. */
typedef struct {
    uint16_t h_CalRunStatus;
    uint16_t h_CalResStatus;
    uint32_t w_Reserved1;
    uint32_t w_Reserved4;
} T_RL_API_FECSS_RF_RUN_CAL_RSP; /* 12 bytes */

typedef struct {
    uint8_t c_SynthIcpTrim;
    uint8_t c_SynthRzTrim;
    uint8_t c_ApllIcpTrim;
    uint8_t c_ApllRzTrim;
    uint8_t c_ApllVcoRtrim;
    uint8_t c_Reserved1;
    uint8_t c_Reserved2;
    uint8_t c_Reserved3;
    uint32_t w_Reserved4;
    uint32_t w_Reserved5;
} T_RL_API_FECSS_CLK_BW_CFG_CMD; /* 16 bytes */

/* GPADC configuration: eight parameter words, eight configuration words and two reserved words: 32
   + 32 + 8 = 72. */
typedef struct {
    uint32_t w_ParamVal[8];
    uint32_t w_ConfigVal[8];
    uint32_t w_Reserved1;
    uint32_t w_Reserved2;
} T_RL_API_FECSS_GPADC_MEAS_CMD; /* 72 bytes */

/* GPADC response: a run-status byte, then eight one-byte measured values at offsets 4 to 11. */
typedef struct {
    uint8_t c_GpadcChRunStatus;
    uint8_t c_Reserved1;
    uint16_t h_Reserved2;
    uint8_t c_GpadcMeasVal[8];
    uint32_t w_Reserved3;
    uint32_t w_Reserved4;
} T_RL_API_FECSS_GPADC_MEAS_RSP; /* 20 bytes */

typedef struct {
    uint16_t h_TempCtrlBitMask;
    uint16_t h_Reserved1;
    uint32_t w_Reserved2;
} T_RL_API_FECSS_TEMP_MEAS_CMD; /* 8 bytes */

/* Temperature response: a 16-bit status mask, then ten signed 16-bit values at offsets 4 to 23. */
typedef struct {
    uint16_t h_TempStsBitMask;
    uint16_t h_Reserved1;
    int16_t xh_TempValue[10];
    uint32_t w_Reserved2;
} T_RL_API_FECSS_TEMP_MEAS_RSP; /* 28 bytes */

/* RX/TX calibration data: 8 single bytes, 4 × 3 16-bit bias codes (24 bytes) at offset 8, and a
   reserved word: 8 + 24 + 4 = 36. The word gives the record 4-byte alignment. */
typedef struct {
    uint8_t c_CalRxTxResValidity;
    uint8_t c_CalRxGainCodes[3];
    uint8_t c_CalTxBackOffMap[4];
    uint16_t h_CalTxBiasCodes[4][3];
    uint32_t w_Reserved;
} T_RL_API_FECSS_RXTX_CAL_DATA; /* 36 bytes */

/* Filled by rl_fecssRfFactoryCalDataGet and read by rl_fecssRfFactoryCalDataSet. 16 bytes of codes
   precede the 76 PD calibration bytes, which end at offset 92, where the embedded RX/TX record
   begins: 16 + 76 + 36 = 128. */
typedef struct {
    uint16_t h_CalResValidity;
    uint16_t h_CalResValRed;
    uint32_t w_ApllCapCodes;
    uint16_t h_SynthCapCodes;
    uint16_t h_IfaTrimCodes;
    uint16_t h_Reserved0;
    uint16_t h_PdFactCalTemp;
    uint8_t c_PdCalCodes[76];
    T_RL_API_FECSS_RXTX_CAL_DATA z_RxTxCalData;
} T_RL_API_FECSS_FACT_CAL_DATA; /* 128 bytes */

/* h_RfsFwState, c_PatchAndSilEna and c_RfAndSensType also open T_RL_API_RFS_FAULT_STS_GET_RSP at
   offsets 0, 2 and 3, but here they sit at 8, 10 and 11. */
typedef struct {
    uint16_t h_XtalClkFreq;
    uint8_t c_DevClkSrcState;
    uint8_t c_PowerModeState;
    uint8_t c_ChirpTimerResType;
    uint8_t c_FtClkState;
    uint8_t c_RfsBootSelfTest;
    uint8_t c_Reserved1;
    uint16_t h_RfsFwState;
    uint8_t c_PatchAndSilEna;
    uint8_t c_RfAndSensType;
    uint32_t w_Reserved2;
    uint32_t w_Reserved3;
} T_RL_API_FECSS_DEV_STS_RSP; /* 20 bytes */

/* Its first six bytes line up field for field with T_RL_API_FECSS_RF_PWR_CFG_CMD: the two channel
   masks at 0 and 2 and the misc byte at 5. */
typedef struct {
    uint16_t w_RxChCtrlSts; /* 16 bits wide despite its prefix */
    uint16_t h_TxChCtrlSts;
    uint8_t c_Reserved0;
    uint8_t c_MiscCtrlSts;
    uint8_t c_ApllClkCtrlSts;
    uint8_t c_Reserved1;
    uint32_t w_Reserved2;
} T_RL_API_FECSS_RF_STS_GET_RSP; /* 12 bytes */

/* Fault status: state bytes, a reserved word, fault type, error code and a 16-bit line number,
   then nine 32-bit register words at offsets 12 to 47 and the exception count at 48. */
typedef struct {
    uint16_t h_RfsFwState;
    uint8_t c_PatchAndSilEna;
    uint8_t c_RfAndSensType;
    uint32_t w_Reserved1;
    uint8_t c_FaultType;
    uint8_t c_ErrorCode;
    uint16_t h_LineNum;
    uint32_t w_AbortPC;
    uint32_t w_AbortLR;
    uint32_t w_AbortApsr;
    uint32_t w_AbortSp;
    uint32_t w_CfsrReg;
    uint32_t w_HfsrReg;
    uint32_t w_MmFarReg;
    uint32_t w_BFarReg;
    uint32_t w_ShcsrReg;
    uint8_t c_ExceptionCount;
    uint8_t c_Reserved2;
    uint16_t h_Reserved3;
} T_RL_API_RFS_FAULT_STS_GET_RSP; /* 52 bytes */

/* Four data words and four reserved words; Reserved has no width prefix but holds 32-bit words. */
typedef struct {
    uint32_t w_DieIdData[4];
    uint32_t Reserved[4];
} T_RL_API_SENSOR_DIEID_RSP; /* 32 bytes */

typedef struct {
    uint32_t w_RfsDbgLogAddress;
    uint32_t w_Reserved0;
    uint32_t w_Reserved1;
} T_RL_API_FECSS_RFS_DBG_CFG_CMD; /* 12 bytes */

/* ---- Sensor commands and responses ---------------------------------------- */

typedef struct {
    /* Common profile settings: the 16-bit ADC sample count at offset 4, the slope magnitude at 10,
       a reserved word at 12, the ramp end time at 16, the HPF selector at 18, then 16 reserved
       bytes: 20 + 16 = 36. */
    uint8_t c_DigOutputSampRate;
    uint8_t c_DigOutputBitsSel;
    uint8_t c_DfeFirSel;
    uint8_t c_VcoMultiChipMode;
    uint16_t h_NumOfAdcSamples;
    uint8_t c_ChirpTxMimoPatSel;
    uint8_t c_MiscSettings;
    uint8_t c_HpfFastInitDuration;
    uint8_t c_Reserved;
    uint16_t h_CrdNSlopeMag;
    uint32_t w_Reserved;
    uint16_t h_ChirpRampEndTime;
    uint8_t c_ChirpRxHpfSel;
    uint8_t c_Reserved2;
    uint32_t w_Reserved3[4];
} T_RL_API_SENS_CHIRP_PROF_COMN_CFG; /* 36 bytes */

/* Profile timing: four 16-bit values (two signed), the 32-bit start frequency at offset 8, the TX
   and BPM selections at 12 and 14, then 20 reserved bytes. */
typedef struct {
    uint16_t h_ChirpIdleTime;
    uint16_t h_ChirpAdcStartTime;
    int16_t xh_ChirpTxStartTime;
    int16_t xh_ChirpRfFreqSlope;
    uint32_t w_ChirpRfFreqStart;
    uint16_t h_ChirpTxEnSel;
    uint16_t h_ChirpTxBpmEnSel;
    uint32_t w_Reserved1;
    uint32_t w_Reserved2[4];
} T_RL_API_SENS_CHIRP_PROF_TIME_CFG; /* 36 bytes */

/* Twelve 16-bit array lengths at offset 0 and twelve repeat counts at offset 24: 24 + 24 + 4 = 52. */
typedef struct {
    uint16_t h_ParamArrayLen[12];
    uint16_t h_ParamRptCount[12];
    uint32_t w_Reserved1;
} T_RL_API_SENS_PER_CHIRP_CFG; /* 52 bytes */

/* A 16-bit control word, then twelve 16-bit start addresses from offset 4, the same count as the
   arrays of T_RL_API_SENS_PER_CHIRP_CFG. */
typedef struct {
    uint16_t h_PerChirpParamCtrl;
    uint16_t h_Reserved1;
    uint16_t h_ParamArrayStartAdd[12];
    uint32_t w_Reserved2;
    uint32_t w_Reserved3;
} T_RL_API_SENS_PER_CHIRP_CTRL; /* 36 bytes */

/* Frame configuration: the burst and frame periodicities at offsets 4 and 12, the burst and frame
   counts at 8 and 16, and the two event times at 20 and 24. */
typedef struct {
    uint16_t h_NumOfChirpsInBurst;
    uint8_t c_NumOfChirpsAccum;
    uint8_t c_MiscSetupMask;
    uint32_t w_BurstPeriodicity;
    uint16_t h_NumOfBurstsInFrame;
    uint16_t h_Reserved1;
    uint32_t w_FramePeriodicity;
    uint16_t h_NumOfFrames;
    uint16_t h_Reserved2;
    uint32_t w_FrameEvent0TimeCfg;
    uint32_t w_FrameEvent1TimeCfg;
    uint32_t w_Reserved3;
} T_RL_API_SENS_FRAME_CFG; /* 32 bytes */

/* Sensor start: three one-byte settings and a pad byte, then the 32-bit trigger timer value at
   offset 4. */
typedef struct {
    uint8_t c_FrameTrigMode;
    uint8_t c_ChirpStartSigLbEn;
    uint8_t c_FrameLivMonEn;
    uint8_t c_Reserved;
    uint32_t w_FrameTrigTimerVal;
    uint32_t w_Reserved1;
} T_RL_API_SENSOR_START_CMD; /* 12 bytes */

typedef struct {
    uint8_t c_FrameStopMode;
    uint8_t c_Reserved;
    uint16_t h_Reserved1;
    uint32_t w_Reserved2;
} T_RL_API_SENSOR_STOP_CMD; /* 8 bytes */

/* Sensor status: a 32-bit chirp count, 16-bit burst and frame counts, three 32-bit timer values at
   offsets 8, 12 and 16, and the start/stop status byte at 20. */
typedef struct {
    uint32_t w_ChirpCount;
    uint16_t h_BurstCount;
    uint16_t h_FrameCount;
    uint32_t w_FrameRefTimerVal;
    uint32_t w_BurstPeriodTimerVal;
    uint32_t w_FramePeriodTimerVal;
    uint8_t c_FrameStartStopStatus;
    uint8_t c_Reserved1;
    uint16_t h_Reserved2;
    uint32_t w_Reserved3[2];
} T_RL_API_SENSOR_STATUS_RSP; /* 32 bytes */

/* rl_sensDynPwrSaveDis sends this record as its command and rl_sensDynPwrSaveStsGet fills it as
   its response; only c_InterChirpPsDis is not reserved. */
typedef struct {
    uint8_t c_InterChirpPsDis;
    uint8_t c_Reserved;
    uint16_t h_Reserved;
    uint32_t w_Reserved1;
} T_RL_API_SENS_DYN_PWR_SAVE_DIS; /* 8 bytes */

/* Loopback configuration: five one-byte selectors, a pad byte, the 16-bit TX/BPM selection at
   offset 6, then 8 reserved bytes. */
typedef struct {
    uint8_t c_LbFreqSel;
    uint8_t c_IfaLbGainIndex;
    uint8_t c_LoPaLbCmnGainIndex;
    uint8_t c_LoLbGainIndex;
    uint8_t c_PaLbGainIndex;
    uint8_t c_Reserved1;
    uint16_t h_ExtLbTxBpmEnSel;
    uint32_t w_Reserved3[2];
} T_RL_API_SENS_LOOPBACK_CFG; /* 16 bytes */

typedef struct {
    uint8_t c_LbEnable;
    uint8_t c_Reserved1;
    uint16_t h_Reserved2;
    uint32_t w_Reserved3;
} T_RL_API_SENS_LOOPBACK_ENA; /* 8 bytes */

/* ---- Monitor commands and responses --------------------------------------- */

typedef struct {
    /* Two enable words, a fault-injection word and three reserved words: 8 + 4 + 12 = 24. */
    uint32_t w_MonitorEnable[2];
    uint32_t w_FaultInjEnable;
    uint32_t w_Reserved1;
    uint32_t w_Reserved2;
    uint32_t w_Reserved3;
} T_RL_API_MON_ENABLE_TRIG; /* 24 bytes */

typedef struct {
    uint8_t c_PdId;
    uint8_t c_PdLnaIndx;
    uint8_t c_PdLnaGainIndx;
    uint8_t c_PdType;
    uint8_t c_PdSelect;
    uint8_t c_PdLnaOffsetDacVal;
    uint8_t c_PdNAccum;
    uint8_t c_PdNSamples;
    uint32_t w_Reserved1;
    uint32_t w_Reserved2;
} T_RL_API_MON_DBG_PD_MEAS_CMD; /* 16 bytes */

/* PD measurement response: two 32-bit sums, a 16-bit delta and a signed dB value, the 32-bit
   squared RMS at offset 12 and the status byte at 16. */
typedef struct {
    uint32_t w_SumRfON;
    uint32_t w_SumRfOff;
    uint16_t h_DeltaSum;
    int16_t xh_PdPwrDb;
    uint32_t w_VpdRmsSqr;
    uint8_t c_PdMeasSts;
    uint8_t c_Reserved0;
    uint16_t h_Reserved1;
    uint32_t w_Reserved2;
} T_RL_API_MON_DBG_PD_MEAS_RSP; /* 24 bytes */

typedef struct {
    uint8_t c_TxIndex;
    uint8_t c_TxPwrNAccum;
    uint8_t c_TxBackoff;
    uint8_t c_Reserved0;
    uint32_t w_Reserved1;
    uint32_t w_Reserved2;
} T_RL_API_MON_DBG_TXPWR_MEAS_CMD; /* 12 bytes */

/* TX power response: signed powers at 0 and 2, 32-bit voltages at 4 and 8, and the signed TX power
   at 12. */
typedef struct {
    int16_t xh_TxIncidentPwr;
    int16_t xh_TxReflectedPwr;
    uint32_t w_TxIncidentVolt;
    uint32_t w_TxReflectedVolt;
    int16_t xh_TxPower;
    uint16_t h_Reserved1;
    uint32_t w_Reserved2;
} T_RL_API_MON_DBG_TXPWR_MEAS_RSP; /* 20 bytes */

typedef struct {
    int8_t xc_ChirpMonStartTime;
    uint8_t c_Reserved1;
    uint16_t h_FreqErrThreshold;
    uint32_t w_Reserved2;
    uint32_t w_Reserved3;
} T_RL_API_MON_LIVE_SYNTH_FREQ_CFG; /* 12 bytes */

typedef struct {
    uint16_t h_PerChirpRamStartAdd;
    uint16_t h_Reserved1;
    uint32_t w_Reserved2;
} T_RL_API_MON_LIVE_RX_SATURATION_CFG; /* 8 bytes */

/* Start offset and count are single bytes, so each is at most 255. */
typedef struct {
    uint8_t c_GpadcInstrStartOffset;
    uint8_t c_NumOfGpadcInstr;
    uint16_t h_Reserved1;
    uint32_t w_Reserved2;
} T_RL_API_MON_LIVE_GPADC_CTM_CFG; /* 8 bytes */

typedef struct {
    uint8_t c_PllMonEnaMask;
    uint8_t c_Reserved1;
    uint16_t h_Reserved2;
    uint32_t w_Reserved3;
} T_RL_API_MON_PLL_CTRL_VOLT_CFG; /* 8 bytes */

/* Four selector bytes push the bias codes to offset 4, the start frequency to 6 and the slope to
   8, two bytes later than in the TX power, baseband and DC-signal monitor records. */
typedef struct {
    uint8_t c_TxIndSel;
    uint8_t c_MonEnaCtrl;
    uint8_t c_MonRxTxCodesSel;
    uint8_t c_MonRxGainCode;
    uint16_t h_MonTxBiasCodes;
    uint16_t h_RfFreqStart;
    int16_t xh_RfFreqSlope;
    uint16_t h_Reserved1;
    uint32_t w_Reserved2;
} T_RL_API_MON_TXN_RX_LB_CFG; /* 16 bytes */

/* T_RL_API_MON_TXN_BB_CFG has the same types at the same offsets, and T_RL_API_MON_TXN_DCSIG_CFG
   shares the first 8 bytes. */
typedef struct {
    uint8_t c_TxIndSel;
    uint8_t c_MonTxCodesSel;
    uint16_t h_MonTxBiasCodes;
    uint16_t h_RfFreqStart;
    int16_t xh_RfFreqSlope;
    uint8_t c_TxBackoffMap;
    uint8_t c_Reserved1;
    uint16_t h_Reserved2;
    uint32_t w_Reserved3;
} T_RL_API_MON_TXN_POWER_CFG; /* 16 bytes */

typedef struct {
    uint8_t c_TxIndSel;
    uint8_t c_MonTxCodesSel;
    uint16_t h_MonTxBiasCodes;
    uint16_t h_RfFreqStart;
    int16_t xh_RfFreqSlope;
    uint8_t c_TxBackoffMap;
    uint8_t c_Reserved1;
    uint16_t h_Reserved2;
    uint32_t w_Reserved2;
} T_RL_API_MON_TXN_BB_CFG; /* 16 bytes */

/* Matches the TX power record for 8 bytes; where that record has c_TxBackoffMap at offset 8, this
   one has reserved bytes. */
typedef struct {
    uint8_t c_TxIndSel;
    uint8_t c_MonTxCodesSel;
    uint16_t h_MonTxBiasCodes;
    uint16_t h_RfFreqStart;
    int16_t xh_RfFreqSlope;
    uint32_t w_Reserved1;
    uint32_t w_Reserved2;
} T_RL_API_MON_TXN_DCSIG_CFG; /* 16 bytes */

/* The 16-bit start frequency comes first here, at offset 0, ahead of the enable and HPF selector
   bytes. */
typedef struct {
    uint16_t h_RfFreqStart;
    uint8_t c_MonEnaCtrl;
    uint8_t c_RxHpfSel;
    uint32_t w_Reserved1;
    uint32_t w_Reserved2;
} T_RL_API_MON_RX_HPF_DCSIG_CFG; /* 12 bytes */

/* Only the 16-bit start frequency at offset 0 is not reserved. */
typedef struct {
    uint16_t h_RfFreqStart;
    uint16_t h_Reserved1;
    uint32_t w_Reserved2;
    uint32_t w_Reserved3;
} T_RL_API_MON_PMCLK_DCSIG_CFG; /* 12 bytes */

#ifdef __cplusplus
}
#endif

#endif /* ZEVEDOLINK_TYPES_H_ */
