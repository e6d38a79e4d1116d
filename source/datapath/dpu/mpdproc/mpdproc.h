/*
 * Motion and presence detection: per zone of the room, whether it is empty,
 * shows minor motion (a person sitting or standing still) or major motion
 * (walking).
 *
 * Each frame the unit takes the point cloud split into a major-motion and a
 * minor-motion part, moves the points into world coordinates (sensor
 * position and elevation tilt), clusters each part in the horizontal plane
 * with DBSCAN, gives each cluster to every zone whose box (x and y limits,
 * edges included) holds its centroid, keeps short histories of the point
 * counts and SNR sums per zone and motion class, and runs a three-state
 * machine per zone. The output is a byte string of 2-bit zone states.
 *
 * Calling order: DPU_MpdProc_init, DPU_MpdProc_config, then
 * DPU_MpdProc_process once per frame, DPU_MpdProc_deinit. The caller owns
 * the zone records and prepares them before the first frame: state EMPTY,
 * counters 0, buffers and sums 0, each history's bufferSize within
 * 1..MPD_MAX_HIST_BUFFER_SIZE and oldest within 0..bufferSize-1.
 */
#ifndef MPDPROC_H_
#define MPDPROC_H_

#include <stdint.h>

#include <alg/gtrack/gtrack.h>
#include <datapath/dpif/dpif_types.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Error codes. */
#define DPU_MPDPROC_EINVAL (-30401) /* invalid argument */
#define DPU_MPDPROC_ENOMEM (-30402) /* no instance memory */

/** Limits. */
#define MPD_MAX_NUM_BOUNDARY_BOXES (12U) /* zones */
#define MPD_MAX_NUM_POINTS (50U)         /* points per motion class and frame; further points are ignored */
#define MPD_MAX_NUM_CLUSTERS (20U)       /* clusters per motion class and frame */
#define MPD_MAX_HIST_BUFFER_SIZE (10)

/** Zone states (2 bits each in the output). */
typedef enum {
    MPD_STATE_EMPTY = 0,
    MPD_STATE_MINOR = 1,
    MPD_STATE_MAJOR = 2
} mpdProc_State;

/** Motion modes. */
#define MPD_MOTION_MODE_MAJOR (1U) /* major motion only: EMPTY and MAJOR */
#define MPD_MOTION_MODE_MINOR (2U) /* minor motion only: EMPTY and MINOR */
#define MPD_MOTION_MODE_BOTH  (3U) /* major motion enters a zone, minor motion keeps it occupied */

typedef struct mpdProc_SceneryParams_t {
    GTRACK_sensorPosition sensorPosition;       /* metres */
    GTRACK_sensorOrientation sensorOrientation; /* degrees; only elevTilt is used */
    uint8_t numBoundaryBoxes;                   /* at most MPD_MAX_NUM_BOUNDARY_BOXES */
    GTRACK_boundaryBox boundaryBox[MPD_MAX_NUM_BOUNDARY_BOXES]; /* only the x and y limits are used */
} mpdProc_SceneryParams;

typedef struct mpdProc_ClusterParamCfg_t {
    uint16_t enabled;  /* not read: clustering always runs */
    float maxDistance; /* DBSCAN radius (m) */
    uint16_t minPoints;
} mpdProc_ClusterParamCfg;

typedef struct mpdProc_MotionModeStateParamCfg_t {
    uint16_t pointThre1;     /* points of a frame that enter the state on their own */
    uint16_t pointThre2;     /* points that enter it together with snrThre2 */
    float snrThre2;
    uint16_t pointHistThre1; /* history point sum that keeps the state on its own */
    uint16_t pointHistThre2; /* history point sum that keeps it together with snrHistThre2 */
    float snrHistThre2;
    uint16_t histBufferSize; /* not read: the zone records carry their history sizes */
    uint16_t stateExitThre;  /* frames below the history thresholds that leave the state */
} mpdProc_MotionModeStateParamCfg;

typedef struct DPU_MpdProc_StaticConfig_t {
    uint8_t motionMode; /* MPD_MOTION_MODE_... */
    mpdProc_SceneryParams sceneryParams;
    mpdProc_ClusterParamCfg clusterParams;
    mpdProc_MotionModeStateParamCfg majorStateParamCfg;
    mpdProc_MotionModeStateParamCfg minorStateParamCfg;
} DPU_MpdProc_StaticConfig;

/** Running sum of the last bufferSize values. */
typedef struct mpdProc_Histbuffer_t {
    float buffer[MPD_MAX_HIST_BUFFER_SIZE];
    float sum;
    int latest;
    int oldest;
    int bufferSize;
} mpdProc_Histbuffer;

/** One zone, kept by the caller across frames. */
typedef struct mpdProc_MotionTracker_t {
    int state; /* mpdProc_State */
    int major2minorCount;
    int minor2emptyCount;
    mpdProc_Histbuffer pointHistBufferMajor;
    mpdProc_Histbuffer snrHistBufferMajor;
    mpdProc_Histbuffer pointHistBufferMinor;
    mpdProc_Histbuffer snrHistBufferMinor;
} mpdProc_MotionTracker;

typedef struct DPU_MpdProc_HW_Resources_t {
    uint16_t *numDetMajor; /* points of the major-motion cloud */
    uint16_t *numDetMinor; /* points of the minor-motion cloud */
    DPIF_PointCloudCartesianExt *detObjMajor;
    DPIF_PointCloudCartesianExt *detObjMinor; /* in mode 3 the minor cloud follows the major one instead */
    mpdProc_MotionTracker *zones;             /* numBoundaryBoxes records */
} DPU_MpdProc_HW_Resources;

typedef struct DPU_MpdProc_Config_t {
    DPU_MpdProc_StaticConfig staticCfg;
    DPU_MpdProc_HW_Resources res;
} DPU_MpdProc_Config;

typedef struct DPU_MpdProc_OutParams_t {
    /* Caller buffer of at least 1 + ceil(numBoundaryBoxes / 4) bytes: byte 0
     * the number of zones, zone k's state in byte 1 + k / 4 at bit 2 (k mod 4). */
    uint8_t *mpdZoneState;
} DPU_MpdProc_OutParams;

typedef void *DPU_MpdProc_Handle;

/* Returns the unit's instance (cleared); *errCode = 0. */
DPU_MpdProc_Handle DPU_MpdProc_init(int32_t *errCode);

/*
 * Keeps the configuration. DPU_MPDPROC_EINVAL for a null handle or
 * configuration, more than MPD_MAX_NUM_BOUNDARY_BOXES zones, a motion mode
 * outside 1..3, or a null resource pointer the mode reads.
 */
int32_t DPU_MpdProc_config(DPU_MpdProc_Handle handle, const DPU_MpdProc_Config *config);

/*
 * Runs one frame over the configured point clouds and zone records and
 * writes the zone states. DPU_MPDPROC_EINVAL (nothing changed) for a null
 * handle or output, a unit not configured, or a zone record whose history
 * size or position is out of range.
 */
int32_t DPU_MpdProc_process(DPU_MpdProc_Handle handle, DPU_MpdProc_OutParams *out);

/* DPU_MPDPROC_EINVAL for a null handle, else 0; releases nothing. */
int32_t DPU_MpdProc_deinit(DPU_MpdProc_Handle handle);

#ifdef __cplusplus
}
#endif

#endif /* MPDPROC_H_ */
