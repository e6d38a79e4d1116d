/*
 * Group tracker internals: the list library, the instance and unit
 * records, the unit operations and the module stages. Only the tracker's
 * own sources (and its tests) include this header.
 */
#ifndef GTRACK_INT_H_
#define GTRACK_INT_H_

#include <stdbool.h>
#include <stdint.h>

#include <alg/gtrack/gtrack.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- List library: a doubly linked list of caller-owned elements ---- */

typedef struct GTrack_ListElem_s {
    uint32_t data; /* payload: a track uid */
    struct GTrack_ListElem_s *prev;
    struct GTrack_ListElem_s *next;
} GTrack_ListElem;

typedef struct {
    uint32_t count;
    GTrack_ListElem *begin;
    GTrack_ListElem *end;
} GTrack_ListObj;

void gtrack_listInit(GTrack_ListObj *list);
int32_t gtrack_isListEmpty(const GTrack_ListObj *list);
void gtrack_listEnqueue(GTrack_ListObj *list, GTrack_ListElem *elem);
GTrack_ListElem *gtrack_listDequeue(GTrack_ListObj *list);
uint32_t gtrack_listGetCount(const GTrack_ListObj *list);
GTrack_ListElem *gtrack_listGetFirst(const GTrack_ListObj *list);
GTrack_ListElem *gtrack_listGetNext(const GTrack_ListElem *elem);
/* 0 when elem was unlinked, -1 (list unchanged) when its links do not match the list. */
int32_t gtrack_listRemoveElement(GTrack_ListObj *list, GTrack_ListElem *elem);

/* ---- Constant tables of the build ---- */

/* Diagonal of a new track's state covariance. */
extern const float pInit[GTRACK_STATE_VECTOR_SIZE];
/* Smallest spread of a target's points per measurement dimension. */
extern const float spreadMin[GTRACK_MEASUREMENT_VECTOR_SIZE];

/* ---- Instance records ---- */

typedef uint8_t TrackState;
enum { TRACK_STATE_FREE = 0, TRACK_STATE_INIT = 1, TRACK_STATE_DETECTION = 2, TRACK_STATE_ACTIVE = 3 };

typedef uint8_t VelocityHandlingState;
enum { VELOCITY_INIT = 0, VELOCITY_RATE_FILTER = 1, VELOCITY_TRACKING = 2, VELOCITY_LOCKED = 3 };

/* The instance's working parameters, shared by all its units. */
typedef struct {
    uint8_t uid; /* set per unit while the units are created */
    GTRACK_STATE_VECTOR_TYPE stateVectorType;
    uint64_t verbose;
    float maxAcceleration[3];
    float initialRadialVelocity;
    float maxRadialVelocity;
    float radialVelocityResolution;
    float deltaT;
    GTRACK_gatingParams gatingParams;
    GTRACK_allocationParams allocationParams;
    GTRACK_unrollingParams unrollingParams;
    GTRACK_stateParams stateParams;
    GTRACK_sceneryParams sceneryParams;
    GTRACK_presenceParams presenceParams;
    GTRACK_worldTransformParams transormParams;
    float *F; /* state transition, GTRACK_STATE_VECTOR_SIZE squared */
    float *Q; /* process noise, GTRACK_STATE_VECTOR_SIZE squared */
} TrackingParams;

/* The tracker instance behind the handle. */
typedef struct {
    uint16_t maxNumPoints;
    uint16_t maxNumTracks;
    uint16_t currentMaxNumTracks;
    TrackingParams params;
    uint64_t heartBeat;
    uint64_t verbose;
    bool isCeilingMounted;
    bool isBoresightFilteringEnabled;
    float *bestScore;            /* [maxNumPoints] */
    uint8_t *bestIndex;          /* [maxNumPoints] association marks */
    uint8_t *isUniqueIndex;      /* bit array */
    uint8_t *isStaticIndex;      /* bit array */
    uint16_t *allocIndexCurrent; /* [maxNumPoints] */
    uint16_t *allocIndexStored;  /* [maxNumPoints] */
    void **hTrack;               /* [maxNumTracks] unit handles, unit i has uid i */
    GTrack_ListObj activeList;
    GTrack_ListObj freeList;
    GTrack_ListElem *uidElem; /* [maxNumTracks] */
    GTRACK_targetDesc *targetDesc;
    uint32_t targetNumTotal;
    uint16_t targetNumCurrent;
    bool isPresenceDetectionEnabled;
    bool presenceDetectionRaw;
    bool isPresenceDetectionInitial;
    uint16_t presenceDetectionCounter;
    uint8_t presenceDetectionOutput;
} GtrackModuleInstance;

/* Bytes of a bit array of n points (n >= 1): bit k in byte k / 8 at position k % 8. */
#define GTRACK_BIT_ARRAY_BYTES(n) ((uint32_t)((((uint32_t)(n)-1U) / 8U) + 1U))

static inline bool gtrack_isBitSet(const uint8_t *bits, uint16_t n)
{
    return (bits[n >> 3] & (1U << (n & 7U))) != 0U;
}

static inline void gtrack_setBit(uint8_t *bits, uint16_t n)
{
    bits[n >> 3] = (uint8_t)(bits[n >> 3] | (1U << (n & 7U)));
}

static inline void gtrack_clearBit(uint8_t *bits, uint16_t n)
{
    bits[n >> 3] = (uint8_t)(bits[n >> 3] & ~(1U << (n & 7U)));
}

/* Position of a measurement in the world frame (sensor frame when no transform is required). */
void gtrack_worldPosition(const GTRACK_measurement_vector *v, const GTRACK_worldTransformParams *wt,
                          GTRACK_cartesian_position *pos);
/* 1 when c lies inside one of the first num boxes. */
uint8_t gtrack_isPointInsideBoxes(const GTRACK_cartesian_position *c, const GTRACK_boundaryBox *boxes, uint8_t num);
/* Installs the default boundary box (the whole space) when a scenery has none. */
void gtrack_sceneryDefaults(GTRACK_sceneryParams *scenery);

/* One track. */
typedef struct {
    uint8_t uid;
    uint32_t tid;
    uint64_t heartBeatCount;
    uint64_t allocationTime;
    float allocationRange;
    float allocationVelocity;
    float estNumOfPoints;
    TrackState state;
    float confidenceLevel;
    float confidenceLevelThreshold;
    bool isAssociationHeightIgnore;
    bool isAssociationGhostMarking;
    bool isEnablePointNumberEstimation;
    bool isTargetStatic;
    bool skipPrediction;
    bool skipProcessNoiseEst;
    bool isSnrWeighting;
    GTRACK_STATE_VECTOR_TYPE stateVectorType;
    GTRACK_STATE_VECTOR_TYPE currentStateVectorType;
    uint16_t stateVectorDimNum;
    uint16_t stateVectorDimLength;
    uint16_t stateVectorLength;
    uint16_t measurementVectorLength;
    uint64_t verbose;
    GTRACK_gatingParams *gatingParams;
    GTRACK_stateParams *stateParams;
    GTRACK_allocationParams *allocationParams;
    GTRACK_unrollingParams *unrollingParams;
    GTRACK_sceneryParams *sceneryParams;
    GTRACK_presenceParams *presenceParams; /* left null */
    GTRACK_worldTransformParams *transormParams;
    VelocityHandlingState velocityHandling;
    float initialRadialVelocity;
    float maxRadialVelocity;
    float radialVelocityResolution;
    float rangeRate;
    float minVelocityStopNoPoints;
    float minVelocityStopNoDyn;
    float minStaticVelocitySlow;
    float maxVelocityMoveToDynamic;
    float estSpreadAlpha;
    uint32_t numAssosiatedPoints;
    uint16_t detect2activeCount;
    uint16_t detect2freeCount;
    uint16_t active2freeCount;
    uint16_t sleep2freeCount;
    uint16_t outside2freeCount;
    uint16_t numStaticPtsHistory;
    float maxAcceleration[3];
    float dt;
    float *F;
    float *Q;
    float S_hat[GTRACK_STATE_VECTOR_SIZE];
    float S_apriori_hat[GTRACK_STATE_VECTOR_SIZE];
    float P_hat[GTRACK_STATE_VECTOR_SIZE * GTRACK_STATE_VECTOR_SIZE];
    float P_apriori_hat[GTRACK_STATE_VECTOR_SIZE * GTRACK_STATE_VECTOR_SIZE];
    GTRACK_measurementUnion H_s;
    GTRACK_measurementUnion uCenter;
    GTRACK_cartesian_position uPos;
    GTRACK_measurementUnion H_limits;
    GTRACK_measurementUnion estSpread;
    float estDim[GTRACK_MEASUREMENT_VECTOR_SIZE];
    float gD[GTRACK_MEASUREMENT_VECTOR_SIZE * GTRACK_MEASUREMENT_VECTOR_SIZE];
    float gC[GTRACK_MEASUREMENT_VECTOR_SIZE * GTRACK_MEASUREMENT_VECTOR_SIZE];
    float gC_inv[GTRACK_MEASUREMENT_VECTOR_SIZE * GTRACK_MEASUREMENT_VECTOR_SIZE];
    float ec[GTRACK_MEASUREMENT_VECTOR_SIZE * GTRACK_MEASUREMENT_VECTOR_SIZE];
    float gC_det;
    float G;
} GtrackUnitInstance;

/* ---- Unit operations ---- */

void *gtrack_unitCreate(TrackingParams *params, int32_t *errCode);
void gtrack_unitStart(void *handle, uint64_t timeStamp, uint32_t tid, const GTRACK_measurement_vector *uCenter,
                      uint16_t numPoints, bool isBehind);
void gtrack_unitPredict(void *handle);
void gtrack_unitScore(void *handle, const GTRACK_measurementPoint *point, float *bestScore, uint8_t *bestIndex,
                      uint8_t *isUniqueIndex, uint8_t *isStaticIndex, uint16_t num);
TrackState gtrack_unitUpdate(void *handle, const GTRACK_measurementPoint *point, const GTRACK_measurement_vector *var,
                             uint8_t *pInd, const uint8_t *isUnique, uint16_t num);
void gtrack_velocityStateHandling(void *handle, GTRACK_measurement_vector *uVec);
void gtrack_unitEvent(void *handle, uint16_t num, uint16_t numReliable, uint16_t numDynamic);
void gtrack_unitStop(void *handle);
void gtrack_unitReport(void *handle, GTRACK_targetDesc *target);
void gtrack_unitGetH(void *handle, float *H);
void gtrack_unitGetC(void *handle, float *C);
void gtrack_unitGetSpread(void *handle, float *spread);
void gtrack_unitGetMCenter(void *handle, float *mCenter);
void gtrack_unitDelete(void *handle);

/* ---- Module stages (called by gtrack_step and gtrack_reset) ---- */

void gtrack_modulePredict(GtrackModuleInstance *inst);
void gtrack_moduleAssociate(GtrackModuleInstance *inst, const GTRACK_measurementPoint *point, uint16_t num);
void gtrack_moduleAllocate(GtrackModuleInstance *inst, const GTRACK_measurementPoint *point, uint16_t num);
void gtrack_moduleUpdate(GtrackModuleInstance *inst, const GTRACK_measurementPoint *point,
                         const GTRACK_measurement_vector *var, uint16_t num);
void gtrack_modulePresence(GtrackModuleInstance *inst, uint8_t *presence);
void gtrack_moduleReport(GtrackModuleInstance *inst, GTRACK_targetDesc *t, uint16_t *tNum);
void gtrack_moduleReset(GtrackModuleInstance *inst);

#ifdef __cplusplus
}
#endif

#endif /* GTRACK_INT_H_ */
