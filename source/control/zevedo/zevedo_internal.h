/*
 * Internal interfaces of the radar control module's parts: the control core,
 * the link part (common and device-specific), the profile store and the
 * callbacks the link receives.
 */
#ifndef ZEVEDO_INTERNAL_H_
#define ZEVEDO_INTERNAL_H_

#include <control/zevedo/zevedo.h>
#include <kernel/dpl/HeapP.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Size of the private heap of profiles and chirps. */
#define ZEVEDO_HEAP_SIZE (16384U)
/** Width of the time stamps handed to the link (20 bits of microseconds). */
#define ZEVEDO_TIMESTAMP_MASK (0xFFFFFU)

extern HeapP_Object gZelHeapObj;
extern uint8_t gZelHeapMem[ZEVEDO_HEAP_SIZE];
extern SemaphoreP_Object gZelOsalMutex;
extern SemaphoreP_Object gZelOsalSem;

/* Control core (radarcontrol). */
/** True for the control block between init and deinit (its mutex exists). */
bool Zevedo_isLive(const Zevedo_MCB_t *ptrMCB);

/* Link part, common to every device (radarlinkcommon). */
int32_t Zevedo_initLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode);
int32_t Zevedo_openLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode);
int32_t Zevedo_configLink(Zevedo_MCB_t *ptrMCB, const Zevedo_CtrlCfg_t *ptrControlCfg, int32_t *errCode);
int32_t Zevedo_startLink(Zevedo_MCB_t *ptrMCB, const Zevedo_StrtCfg_t *ptrStrtcfg, int32_t *errCode);
int32_t Zevedo_stopLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode);
int32_t Zevedo_closeLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode);
int32_t Zevedo_deinitLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode);
int32_t Zevedo_executeLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode);
int32_t Zevedo_factoryCalibLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode);

/* Link part, device-specific (radarlinkdevice). */
int32_t Zevedo_initZevedoLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode);
int32_t Zevedo_LinkInitCommon(Zevedo_MCB_t *ptrMCB, int32_t *errCode);
int32_t Zevedo_deviceGetVersion(Zevedo_MCB_t *ptrMCB, int32_t *errCode);
int32_t Zevedo_deinitZevedoLink(Zevedo_MCB_t *ptrMCB, int32_t *errCode);
int32_t Zevedo_configureProfileChirp(Zevedo_MCB_t *ptrMCB, const Zevedo_FrameCfg_t *ptrFrameCfg, int32_t *errCode);
int32_t Zevedo_configureFrame(Zevedo_MCB_t *ptrMCB, const Zevedo_FrameCfg_t *ptrFrameCfg, int32_t *errCode);
/** Triggers a temperature measurement; the link result (0 on success). */
T_RETURNTYPE Zevedo_readTemperature(Zevedo_temperatureStats_t *ptrTempStats);

/* Profile store (radarfullconfig). */
void Zevedo_internalDelChirp(Zevedo_ChirpHandle chirpHandle);
void Zevedo_internalDelProfile(Zevedo_MCB_t *ptrMCB, Zevedo_ProfileHandle profileHandle);
/** Frees every profile and chirp of the control block (the caller holds the mutex or is alone). */
void Zevedo_internalFlush(Zevedo_MCB_t *ptrMCB);
/** Ends the store's service for deinit: store calls are refused from here,
 *  the calls in progress are waited for (a tick at a time), and every profile
 *  and chirp goes back to the private heap. The mutex is then unused. */
void Zevedo_closeStore(Zevedo_MCB_t *ptrMCB);
/** True when the profile is on the control block's profile list. */
bool Zevedo_isOwnProfile(Zevedo_MCB_t *ptrMCB, Zevedo_ProfileHandle profileHandle);

/* Callbacks handed to the link (radarosal). */
T_RETURNTYPE Zevedo_osalMutexCreate(T_DFP_OSI_MUTEX_HDL *mutexHdl, const char *name);
T_RETURNTYPE Zevedo_osalMutexLock(T_DFP_OSI_MUTEX_HDL *mutexHdl, uint32_t timeout);
T_RETURNTYPE Zevedo_osalMutexUnlock(T_DFP_OSI_MUTEX_HDL *mutexHdl);
T_RETURNTYPE Zevedo_osalMutexDelete(T_DFP_OSI_MUTEX_HDL *mutexHdl);
T_RETURNTYPE Zevedo_osalSemCreate(T_DFP_OSI_SEM_HDL *semHdl, const char *name);
T_RETURNTYPE Zevedo_osalSemWait(T_DFP_OSI_SEM_HDL *semHdl, uint32_t timeout);
T_RETURNTYPE Zevedo_osalSemSignal(T_DFP_OSI_SEM_HDL *semHdl);
T_RETURNTYPE Zevedo_osalSemDelete(T_DFP_OSI_SEM_HDL *semHdl);
T_RETURNTYPE Zevedo_SysDelay(uint32_t count);
uint32_t Zevedo_TimeStamp(void);
T_RETURNTYPE Zevedo_registerInterruptHandler(uint8_t deviceIndex, T_DFP_PLT_ISR_HANDLER isrHandler, void *value,
                                             T_DFP_PLT_HWI_HDL *hwiHdl);
T_RETURNTYPE Zevedo_deregisterInterruptHandler(T_DFP_PLT_HWI_HDL hwiHdl);
T_RETURNTYPE Zevedo_maskHostIRQ(T_DFP_PLT_HWI_HDL hwiHdl);
T_RETURNTYPE Zevedo_unmaskHostIRQ(T_DFP_PLT_HWI_HDL hwiHdl);
uint32_t Zevedo_EnterCriticalRegion(void);
void Zevedo_ExitCriticalRegion(uint32_t key);

#ifdef __cplusplus
}

/* A failure of this module: level 2 with the control error and the link result. */
inline int32_t Zevedo_fail(int32_t *errCode, int32_t ctrlErr, int32_t subErr)
{
    *errCode = Zevedo_encodeError(Zevedo_ErrorLevel_ERROR, ctrlErr, subErr);
    return -1;
}
#endif

#endif /* ZEVEDO_INTERNAL_H_ */
