/*
 * Tracker unit: runs the three-dimensional group tracker on the frame's
 * point cloud.
 *
 * Each frame the unit converts the Cartesian point cloud
 * (DPIF_PointCloudCartesianExt) to the tracker's spherical points, runs
 * gtrack_step, and returns the targets in Cartesian form, the association
 * of every point (a track's pool index, or one of the tracker's marks) and
 * the presence flag. It uses neither the accelerator nor DMA. Its buffers
 * and the tracker instance come from the tracker's allocation hook
 * gtrack_alloc; a new configuration releases the previous ones with
 * gtrack_free.
 *
 * Calling order: DPU_TrackerProc_init, DPU_TrackerProc_config, then
 * DPU_TrackerProc_process once per frame; DPU_TrackerProc_control between
 * frames; DPU_TrackerProc_deinit at the end.
 */
#ifndef TRACKERPROC_H_
#define TRACKERPROC_H_

#include <stdbool.h>
#include <stdint.h>

#include <alg/gtrack/gtrack.h>
#include <datapath/dpif/dpif_types.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Error codes. */
#define DPU_TRACKERPROC_EINVAL  (-30901) /* null handle or null point list */
#define DPU_TRACKERPROC_ENOMEM  (-30902) /* a buffer or the tracker could not be created */
#define DPU_TRACKERPROC_EBUSY   (-30905) /* a process call is in progress */
#define DPU_TRACKERPROC_ECMD    (-30906) /* unsupported control command */
#define DPU_TRACKERPROC_ETRACKS (-30907) /* more than DPU_TRACKERPROC_MAX_TRACKS tracks configured */

/** Tracks the unit reports at most. */
#define DPU_TRACKERPROC_MAX_TRACKS (10U)

/** Rows of the parameter-set tables (trackingParamSet 1 to 4 selects row 0 to 3). */
#define TRACKING_PARAM_SET_TABLE_TM            (0U)
#define TRACKING_PARAM_SET_TABLE_PC            (1U)
#define TRACKING_PARAM_SET_TABLE_OUTDOOR       (2U)
#define TRACKING_PARAM_SET_TABLE_CEILING_MOUNT (3U)
#define TRACKING_PARAM_SET_TABLE_ROWS          (4U)

typedef struct DPU_TrackerProc_StaticConfig_t {
    uint8_t trackerEnabled;    /* carried, not read */
    float sensorAzimuthTilt;   /* carried, not read */
    float sensorElevationTilt; /* carried, not read */
    float sensorHeight;        /* carried, not read */
    GTRACK_allocationParams allocationParams;
    GTRACK_gatingParams gatingParams;
    GTRACK_stateParams stateParams;
    GTRACK_sceneryParams sceneryParams;
    GTRACK_presenceParams presenceParams;
    float accelerationParams[3];
    uint32_t trackingParamSet; /* 0: the tracker's defaults; 1 to 4: a row of the tables */
    GTRACK_moduleConfig gtrackModuleConfig;
    uint8_t isCliCmdMaxAccelParamReceived; /* accelerationParams replace the row's maximum acceleration */
} DPU_TrackerProc_StaticConfig;

typedef struct DPU_TrackerProc_Config_t {
    DPU_TrackerProc_StaticConfig staticCfg;
} DPU_TrackerProc_Config;

/** The tracker's input point (the layout of GTRACK_measurementPoint). */
typedef struct trackerProc_Point_t {
    float range;
    float azimuth;
    float elevation;
    float doppler;
    float snr;
} trackerProc_Point;

/** One reported target. */
typedef struct trackerProc_Target_t {
    uint32_t tid; /* the track's pool index (reused by later tracks) */
    float posX, posY, posZ;
    float velX, velY, velZ;
    float accX, accY, accZ;
    float ec[16];
    float g;
    float confidenceLevel;
} trackerProc_Target;

/** Association of one point: a track's pool index or a tracker mark (GTRACK_MARK_...). */
typedef uint8_t trackerProc_TargetIndex;

typedef struct trackerProc_TargetDescrHandle_t {
    trackerProc_Target *tList;
    trackerProc_TargetIndex *tIndex;
    uint32_t uartProcessingTime;  /* not written by the unit */
    uint32_t trackProcessingTime; /* not written by the unit */
} trackerProc_TargetDescrHandle;

typedef struct DPU_TrackerProc_OutParams_t {
    uint32_t numTargets;
    uint32_t numIndices; /* points with an association entry; 0 when there is no target */
    uint8_t presenceInd;
    trackerProc_Target *tList;           /* the unit's buffer, valid until the next config */
    trackerProc_TargetIndex *targetIndex; /* the unit's buffer, valid until the next config */
} DPU_TrackerProc_OutParams;

typedef enum {
    DPU_TrackerProc_Cmd_sensorTiltCfg = 0 /* accepted; changes nothing */
} DPU_TrackerProc_Cmd;

typedef void *DPU_TrackerProc_Handle;

/** Parameter-set tables; config writes the configuration's records into the selected row. */
extern float appMaxAccelerationParams[TRACKING_PARAM_SET_TABLE_ROWS][3];
extern float appInitialRadialVelocity[TRACKING_PARAM_SET_TABLE_ROWS];
extern GTRACK_gatingParams appGatingParamTable[TRACKING_PARAM_SET_TABLE_ROWS];
extern GTRACK_allocationParams appAllocationParamTable[TRACKING_PARAM_SET_TABLE_ROWS];
extern GTRACK_stateParams appStateParamTable[TRACKING_PARAM_SET_TABLE_ROWS];
extern GTRACK_presenceParams appPresenceParamTable[TRACKING_PARAM_SET_TABLE_ROWS];
extern GTRACK_sceneryParams appSceneryParamTable[TRACKING_PARAM_SET_TABLE_ROWS];

/* Returns the unit's instance (cleared) and sets *errCode to 0. */
DPU_TrackerProc_Handle DPU_TrackerProc_init(int32_t *errCode);

/*
 * Configures the unit and creates the tracker. For trackingParamSet 1 to 4
 * the configuration's records go into the table row, and the caller's
 * gtrackModuleConfig gets the row's advanced parameters (a record owned by
 * the unit), maximum acceleration and initial radial velocity; for 0 its
 * advParams becomes null (the tracker's defaults). Errors: EINVAL (null
 * handle or configuration), ETRACKS (more than 10 tracks), ENOMEM (a buffer
 * or the tracker could not be created). On an error the previous
 * configuration, buffers and tracker stay in place; on success the previous
 * ones are released.
 */
int32_t DPU_TrackerProc_config(DPU_TrackerProc_Handle handle, DPU_TrackerProc_Config *pConfigIn);

/*
 * Tracks one frame of numObjsIn points (the first maxNumPoints are used).
 * Errors: EINVAL (null handle, null point list or output, unit not
 * configured), EBUSY (a process call is in progress).
 */
int32_t DPU_TrackerProc_process(DPU_TrackerProc_Handle handle, uint32_t numObjsIn,
                                DPIF_PointCloudCartesianExt *cfarDetObjList, DPU_TrackerProc_OutParams *outParams);

/* EINVAL for a null handle, EBUSY during process, ECMD for an unknown command. */
int32_t DPU_TrackerProc_control(DPU_TrackerProc_Handle handle, DPU_TrackerProc_Cmd cmd, void *arg,
                                uint32_t argSize);

/* EINVAL for a null handle, else 0; releases nothing. */
int32_t DPU_TrackerProc_deinit(DPU_TrackerProc_Handle handle);

/*
 * Cartesian points to the tracker's spherical points: range, elevation =
 * asin(z / range), azimuth = asin(x / (range cos(elevation))) (ratios
 * limited to [-1, 1]; a point on the z axis has azimuth 0, the origin all
 * zeros), doppler = velocity, snr. EINVAL for a null list.
 */
int32_t DPU_TrackerProc_CartesianToSpherical(uint16_t numPoints, const DPIF_PointCloudCartesianExt *objCartExtIn,
                                             trackerProc_Point *detObjSphericalOut);

/* Writes the configuration's records into the row that trackingParamSet selects. */
void DPU_trackerProc_updateParamTables(const DPU_TrackerProc_StaticConfig *pStaticCfg);

#ifdef __cplusplus
}
#endif

#endif /* TRACKERPROC_H_ */
