/*
 * Radar control module: initialises, opens, configures, starts, stops and
 * closes the radar front end over the radar link, keeps the chirp profiles
 * and chirps, runs deferred link work and reports versions and temperature.
 *
 * Every call returns 0 or -1 (handle or null) and reports the cause through
 * one packed error code:
 *   (control error << 16) | ((link result & 0x3FFF) << 2) | level
 * with level 2 for every failure of the module, 0 for success.
 *
 * Order of use: init, [factory calibration], open, config, start, stop
 * (start and stop may repeat), close, deinit; execute runs in a task of its own.
 */
#ifndef ZEVEDO_H_
#define ZEVEDO_H_

#include <stdbool.h>
#include <stdint.h>

#include <control/zevedo/zevedolink/include/zevedolink.h>
#include <kernel/dpl/SemaphoreP.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Error codes ------------------------------------------------------------ */

typedef enum {
    Zevedo_ErrorLevel_SUCCESS = 0,
    Zevedo_ErrorLevel_WARNING = 1,
    Zevedo_ErrorLevel_ERROR = 2
} Zevedo_ErrorLevel_e;

#define ZEVEDO_EINVAL       (-3101) /**< null argument or wrong state */
#define ZEVEDO_ELINKINIT    (-3102) /**< link init or device power-on failed */
#define ZEVEDO_EPROFILECFG  (-3108) /**< profile check or profile configuration failed */
#define ZEVEDO_EFRAMECFG    (-3110) /**< frame or temperature-measurement configuration failed */
#define ZEVEDO_ESENSORCTRL  (-3112) /**< sensor start or stop failed */
#define ZEVEDO_EDEVICECTRL  (-3114) /**< version query, clock control or RDIF control failed */
#define ZEVEDO_EPOWEROFF    (-3116) /**< device power-off or link de-init failed */
#define ZEVEDO_ERUNTIMECAL  (-3121) /**< run-time calibration failed */
#define ZEVEDO_ENOMEM       (-3123) /**< the private heap is exhausted */
#define ZEVEDO_ENOTFOUND    (-3124) /**< no profile with that id */
#define ZEVEDO_EFACTORYCAL  (-3141) /**< factory calibration or restoring calibration data failed */

/* ---- Status bits -------------------------------------------------------------- */

#define ZEVEDO_STATUS_OPENED       (0x1U)
#define ZEVEDO_STATUS_CONFIGURED   (0x2U)
#define ZEVEDO_STATUS_SYNCHRONIZED (0x4U)
#define ZEVEDO_STATUS_STARTED      (0x8U)

/** Profiles a frame configuration can name. */
#define ZEVEDO_MAX_PROFILES (4U)
/** Nodes of the deferred-work pool. */
#define ZEVEDO_MAX_SPAWN (4U)

/* ---- Lists, profiles and chirps ----------------------------------------------- */

/** Links of a listed record; the first member of every listed record. */
typedef struct Zevedo_ListNode_s {
    struct Zevedo_ListNode_s *p_next;
    struct Zevedo_ListNode_s *p_prev;
} Zevedo_ListNode_t;

struct Zevedo_MCB_s;

typedef struct Zevedo_Profile_s {
    Zevedo_ListNode_t links;
    uint16_t profileId;
    T_RL_API_SENS_CHIRP_PROF_COMN_CFG profileCfg;
    T_RL_API_SENS_CHIRP_PROF_TIME_CFG profileTimeCfg;
    struct Zevedo_MCB_s *ptrZevedoMCB; /**< owning control block */
    uint32_t numChirps;
    Zevedo_ListNode_t *ptrChirpList; /**< head of the chirp list, in the order added */
} Zevedo_Profile_t;
typedef Zevedo_Profile_t *Zevedo_ProfileHandle;

typedef struct Zevedo_Chirp_s {
    Zevedo_ListNode_t links;
    T_RL_API_SENS_PER_CHIRP_CFG chirpCfg;
    T_RL_API_SENS_PER_CHIRP_CTRL chirpCtrl;
    Zevedo_Profile_t *ptrZevedoProfile; /**< owning profile */
} Zevedo_Chirp_t;
typedef Zevedo_Chirp_t *Zevedo_ChirpHandle;

/* ---- Caller records ------------------------------------------------------------ */

typedef struct {
    T_RL_API_FECSS_DEV_PWR_ON_CMD fecDevPwrOnCmd;
    T_RL_API_FECSS_DEV_CLK_CTRL_CMD fecDevClkCtrlCmd;
    T_RL_API_FECSS_RF_PWR_CFG_CMD fecRFPwrCfgCmd; /**< carried, not sent */
    T_RL_API_FECSS_RF_STS_GET_RSP fecRFStsGetRsp; /**< carried, not sent */
    bool iswarmstart;
} Zevedo_InitCfg_t;

typedef struct {
    T_RL_API_FECSS_RF_RUN_CAL_CMD fecRFRunTimeCalCmd;
    T_RL_API_FECSS_RF_RUN_CAL_RSP fecRFRunTimeCalRsp;
    bool useRunTimeCalib;
    bool useCustomCalibration;
    uint16_t customCalibrationEnableMask;
    T_RL_API_FECSS_RDIF_CTRL_CMD fecRDIFCtrlCmd;
} Zevedo_OpenCfg_t;

typedef struct {
    T_RL_API_FECSS_RF_FACT_CAL_CMD fecRFFactoryCalCmd;
    T_RL_API_FECSS_RF_FACT_CAL_RSP fecRFFactoryCalRsp;
    T_RL_API_FECSS_FACT_CAL_DATA *ptrFactoryCalibData; /**< restored first when set */
    uint8_t *ptrAteCalibration; /**< a T_RL_API_FECSS_FACT_CAL_DATA record */
    bool isATECalibEfused;
    bool isFactoryCalEnabled;
} Zevedo_calibCfg_t;

typedef struct {
    Zevedo_ProfileHandle profileHandle[ZEVEDO_MAX_PROFILES]; /**< null for empty slots */
    T_RL_API_SENS_FRAME_CFG frameCfg;
    T_RL_API_FECSS_TEMP_MEAS_CMD tempCfg;
} Zevedo_FrameCfg_t;

typedef struct {
    Zevedo_FrameCfg_t frameCfg; /**< device 0 */
} Zevedo_CtrlCfg_t;

typedef struct {
    uint8_t frameTrigMode;
    uint8_t chirpStartSigLbEn;
    uint8_t frameLivMonEn;
    uint8_t frameTrigTimerVal;
} Zevedo_StrtCfg_t;

typedef struct {
    bool enableCalibration;
    bool enablePeriodicity;
    uint16_t periodicTimeInFrames;
} Zevedo_ChirpCalibrationCfg_t;

typedef struct {
    Zevedo_ChirpCalibrationCfg_t chirpCalibrationCfg;
} Zevedo_CalibrationCfg_t;

typedef struct {
    uint16_t tempStatus;
    int16_t tempValue[4]; /**< sensor slots 0, 4, 8 and 9 */
} Zevedo_temperatureStats_t;

/** Deferred work: a handler taking a device index and a constant pointer. */
typedef void (*Zevedo_SpawnEntry)(uint8_t devIndex, const void *arg);

typedef struct {
    Zevedo_ListNode_t links;
    Zevedo_SpawnEntry spawnEntry;
    const void *arg;
} Zevedo_SpawnFxnNode_t;

typedef struct {
    uint16_t numIRQReceived;
    uint16_t numControlChannelWrite;
    uint16_t numControlChannelRead;
    uint16_t numAsyncEvents;
    uint16_t numErrAsyncEvents;
} Zevedo_debugStats_t;

/* ---- Control block --------------------------------------------------------- */

typedef struct Zevedo_MCB_s {
    T_DFP_CLIENT_CB_DATA fecClientCbData;
    Zevedo_InitCfg_t initCfg;
    Zevedo_calibCfg_t factoryCalCfg;
    Zevedo_OpenCfg_t openCfg;
    SemaphoreP_Object linkSemHandle; /**< posted by spawn, awaited by execute */
    SemaphoreP_Object cfgSemHandle;  /**< guards the profile and chirp lists */
    Zevedo_SpawnFxnNode_t spawnTable[ZEVEDO_MAX_SPAWN];
    Zevedo_ListNode_t *ptrSpawnFxnFreeList;
    Zevedo_ListNode_t *ptrSpawnFxnActiveList;
    Zevedo_ListNode_t *ptrProfileList; /**< newest first */
    uint32_t status;
    uint32_t spawnOverflow;
    uint32_t spawnCounter;
    uint32_t wResetCounter;
    T_RL_API_DFP_FW_VER_GET_RSP version;
    Zevedo_debugStats_t debugStats;
    volatile uint32_t frontEndMssStatus[1];
    T_DFP_PLT_ISR_HANDLER zevedolinkInterruptFunc;
    uint8_t deviceMap;
} Zevedo_MCB_t;

typedef Zevedo_MCB_t *Zevedo_Handle;

extern Zevedo_MCB_t gZevedo_MCB;
/** The front end's interrupt: exception number 18, device interrupt line 2. */
extern uint32_t Zevedo_ISRHandle;
/** The link's debug-data buffer. */
extern uint32_t AppDebugData[16];

/* ---- Control ----------------------------------------------------------------- */

/** Null without an error record (nothing done). A second init without deinit
 *  keeps the profiles and chirps already added. */
Zevedo_Handle Zevedo_init(const Zevedo_InitCfg_t *ptrCtrlInitCfg, int32_t *errCode);
int32_t Zevedo_factoryCalibConfig(Zevedo_Handle handle, const Zevedo_calibCfg_t *ptrfactoryCalibCfg, int32_t *errCode);
int32_t Zevedo_open(Zevedo_Handle handle, const Zevedo_OpenCfg_t *ptrOpenCfg, int32_t *errCode);
int32_t Zevedo_close(Zevedo_Handle handle, int32_t *errCode);
int32_t Zevedo_config(Zevedo_Handle handle, const Zevedo_CtrlCfg_t *ptrControlCfg, int32_t *errCode);
int32_t Zevedo_start(Zevedo_Handle handle, const Zevedo_CalibrationCfg_t *ptrCalibrationCfg,
                     const Zevedo_StrtCfg_t *ptrStrtcfg, int32_t *errCode);
int32_t Zevedo_stop(Zevedo_Handle handle, int32_t *errCode);
int32_t Zevedo_sync(Zevedo_Handle handle, int32_t *errCode);
int32_t Zevedo_execute(Zevedo_Handle handle, int32_t *errCode);
int32_t Zevedo_spawn(Zevedo_SpawnEntry fxn, const void *pValue, uint32_t flags);
/** Reads the temperature sensors: 0, or -1 (record unchanged) when the measurement failed. */
int32_t Zevedo_getTemperatureReport(Zevedo_temperatureStats_t *ptrTempStats);
/** A failed clock-off or power-off ends deinit with the link and the block as
 *  they were, so that the call can be repeated. Once the link is down, store
 *  calls from other tasks are refused, and those already in progress are
 *  waited for (a tick at a time) before the profiles and chirps are freed
 *  and the block's mutex goes. */
int32_t Zevedo_deinit(Zevedo_Handle handle, int32_t *errCode);

int32_t Zevedo_encodeError(Zevedo_ErrorLevel_e level, int32_t ctrlErr, int32_t subErr);
void Zevedo_decodeError(int32_t code, Zevedo_ErrorLevel_e *level, int16_t *ctrlErr, int16_t *subErr);
Zevedo_ErrorLevel_e Zevedo_decodeErrorLevel(int32_t code);

/* ---- Profiles and chirps ------------------------------------------------- */
/* Every call is refused (ZEVEDO_EINVAL) before init and after deinit, for a
 * profile handle no longer on the control block's profile list, and for a
 * chirp handle no longer on the chirp list of one of its profiles. */

Zevedo_ProfileHandle Zevedo_addProfile(Zevedo_Handle handle, const T_RL_API_SENS_CHIRP_PROF_COMN_CFG *ptrProfileCfg,
                                       const T_RL_API_SENS_CHIRP_PROF_TIME_CFG *ptrProfileTimeCfg, int32_t *errCode);
int32_t Zevedo_delProfile(Zevedo_Handle handle, Zevedo_ProfileHandle profileHandle, int32_t *errCode);
int32_t Zevedo_getNumProfiles(Zevedo_Handle handle, uint32_t *numProfiles, int32_t *errCode);
int32_t Zevedo_getProfileHandle(Zevedo_Handle handle, uint8_t profileId, Zevedo_ProfileHandle *profileHandle,
                                int32_t *errCode);
int32_t Zevedo_getProfileCfg(Zevedo_ProfileHandle profileHandle, T_RL_API_SENS_CHIRP_PROF_COMN_CFG *ptrProfileCfg,
                             T_RL_API_SENS_CHIRP_PROF_TIME_CFG *ptrProfileTimeCfg, int32_t *errCode);
int32_t Zevedo_flushCfg(Zevedo_Handle handle, int32_t *errCode);
Zevedo_ChirpHandle Zevedo_addChirp(Zevedo_ProfileHandle profileHandle, const T_RL_API_SENS_PER_CHIRP_CFG *ptrChirpCfg,
                                   const T_RL_API_SENS_PER_CHIRP_CTRL *ptrChirpCtrl, int32_t *errCode);
int32_t Zevedo_delChirp(Zevedo_ProfileHandle profileHandle, Zevedo_ChirpHandle chirpHandle, int32_t *errCode);
int32_t Zevedo_getNumChirps(Zevedo_ProfileHandle profileHandle, uint32_t *numChirps, int32_t *errCode);
int32_t Zevedo_getChirpHandle(Zevedo_ProfileHandle profileHandle, uint32_t chirpIndex, Zevedo_ChirpHandle *chirpHandle,
                              int32_t *errCode);
int32_t Zevedo_getChirpCfg(Zevedo_ChirpHandle chirpHandle, T_RL_API_SENS_PER_CHIRP_CFG *ptrChirpCfg,
                           T_RL_API_SENS_PER_CHIRP_CTRL *ptrChirpCtrl, int32_t *errCode);

/* ---- List library (a list is a pointer to its head node) ------------------- */

void Zevedo_listAdd(Zevedo_ListNode_t **list, Zevedo_ListNode_t *node);
void Zevedo_listCat(Zevedo_ListNode_t **dst, Zevedo_ListNode_t **src);
Zevedo_ListNode_t *Zevedo_listRemove(Zevedo_ListNode_t **list);
int32_t Zevedo_listRemoveNode(Zevedo_ListNode_t **list, Zevedo_ListNode_t *node);
Zevedo_ListNode_t *Zevedo_listGetHead(Zevedo_ListNode_t **list);
Zevedo_ListNode_t *Zevedo_listGetNext(Zevedo_ListNode_t *node);
Zevedo_ListNode_t *Zevedo_listGetPrev(Zevedo_ListNode_t *node);

#ifdef __cplusplus
}
#endif

#endif /* ZEVEDO_H_ */
