/*
 * Group tracker: multi-target tracking of radar point clouds.
 *
 * An application creates a tracker instance from a configuration record,
 * hands it one point cloud per frame with gtrack_step and receives the
 * tracked targets, the association of every point and a presence flag.
 *
 * The library exists in two builds with the same names: the
 * three-dimensional build (library kit_gtrack3d; measurement = range,
 * azimuth, elevation, radial velocity; state = x, y, z with their
 * velocities and accelerations) and the two-dimensional build (library
 * kit_gtrack2d, which defines GTRACK_2D for itself and its users;
 * measurement = range, angle, radial velocity; state = x, y with their
 * velocities and accelerations). A program links one of them. Without
 * GTRACK_2D this header describes the three-dimensional build.
 *
 * Units: metres, radians (azimuth from the y axis (boresight) towards x,
 * elevation from the x-y plane towards z), m/s (negative = approaching),
 * seconds; sensor tilts in degrees.
 *
 * The library allocates, frees and logs only through the three hooks that
 * the program defines (gtrack_alloc, gtrack_free, gtrack_log), and only
 * inside gtrack_create (allocation) and gtrack_delete (release).
 */
#ifndef GTRACK_H_
#define GTRACK_H_

#include <stdbool.h>
#include <stdint.h>

#include <alg/gtrack/include/gtrack_math.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(GTRACK_2D) && defined(GTRACK_3D)
#error "GTRACK_2D and GTRACK_3D select different builds of the tracker"
#endif

#if defined(GTRACK_2D)
/** Spatial dimensions of this build. */
#define GTRACK_NUM_DIMENSIONS (2U)
/** Elements of the state vector (x, y, vx, vy, ax, ay). */
#define GTRACK_STATE_VECTOR_SIZE (6U)
/** Elements of a measurement (range, angle, doppler). */
#define GTRACK_MEASUREMENT_VECTOR_SIZE (3U)
#else
#define GTRACK_NUM_DIMENSIONS (3U)
/** Elements of the state vector (x, y, z, vx, vy, vz, ax, ay, az). */
#define GTRACK_STATE_VECTOR_SIZE (9U)
/** Elements of a measurement (range, azimuth, elevation, doppler). */
#define GTRACK_MEASUREMENT_VECTOR_SIZE (4U)
#endif

/** Error codes. */
#define GTRACK_EINVAL (-8001) /* invalid argument */
#define GTRACK_ENOMEM (-8004) /* an allocation failed */

/** Association marks of a point (values below them are track uids). */
#define GTRACK_MARK_UNASSIGNED (255U) /* inside the scene, not taken by any track */
#define GTRACK_MARK_OUTSIDE (254U)    /* outside the scene, or a static point outside every static box */
#define GTRACK_MARK_CENTROID (252U)   /* temporary, inside a track's update */
#define GTRACK_MARK_GHOST (251U)      /* flagged by a track's scoring; may still seed a track while unique */

/** Largest number of tracks: uids stay below the marks. */
#define GTRACK_NUM_TRACKS_MAX (250U)
/** Capacities of the box arrays of the scenery and presence records. */
#define GTRACK_MAX_BOUNDARY_BOXES (2U)
#define GTRACK_MAX_STATIC_BOXES (2U)
#define GTRACK_MAX_OCCUPANCY_BOXES (2U)

/** State-vector layouts (positions, then velocities, then accelerations). */
typedef uint8_t GTRACK_STATE_VECTOR_TYPE;
enum {
    GTRACK_STATE_VECTORS_2DV = 0, /* x, y, vx, vy */
    GTRACK_STATE_VECTORS_2DA = 1, /* x, y, vx, vy, ax, ay: the two-dimensional build's layout */
    GTRACK_STATE_VECTORS_3DV = 2, /* x, y, z, vx, vy, vz */
    GTRACK_STATE_VECTORS_3DA = 3  /* x, y, z, vx, vy, vz, ax, ay, az: the three-dimensional build's layout */
};

/** Message levels handed to gtrack_log; the program filters them. */
typedef uint8_t GTRACK_VERBOSE_TYPE;
enum {
    GTRACK_VERBOSE_NONE = 0,
    GTRACK_VERBOSE_ERROR = 1,
    GTRACK_VERBOSE_WARNING = 2,
    GTRACK_VERBOSE_DEBUG = 3, /* matrix prints */
    GTRACK_VERBOSE_MATRIX = 4,
    GTRACK_VERBOSE_MAXIMUM = 5
};

/** A measurement in sensor-centred spherical coordinates. */
typedef struct {
    float range;
#if defined(GTRACK_2D)
    float angle;
#else
    float azimuth;
    float elev;
#endif
    float doppler;
} GTRACK_measurement_vector;

typedef union {
    GTRACK_measurement_vector vector;
    float array[GTRACK_MEASUREMENT_VECTOR_SIZE];
} GTRACK_measurementUnion;

/** One input point: its measurement and its signal-to-noise ratio. */
typedef struct {
    union {
        GTRACK_measurement_vector vector;
        float array[GTRACK_MEASUREMENT_VECTOR_SIZE];
    };
    float snr;
} GTRACK_measurementPoint;

typedef struct {
    float posX;
    float posY;
#if !defined(GTRACK_2D)
    float posZ;
#endif
} GTRACK_cartesian_position;

/** A box in world coordinates; a point on a face is outside. */
typedef struct {
    float x1, x2;
    float y1, y2;
    float z1, z2;
} GTRACK_boundaryBox;

typedef struct {
    float x, y, z;
} GTRACK_sensorPosition;

/** Sensor tilts in degrees. */
typedef struct {
    float azimTilt;
    float elevTilt;
} GTRACK_sensorOrientation;

/** Gate dimensions of a target; 0 leaves a dimension unlimited. */
typedef struct {
    float depth;  /* m */
    float width;  /* m */
    float height; /* m */
    float vel;    /* m/s */
} GTRACK_gateLimits;

typedef struct {
    float sinTheta;
    float cosTheta;
} GTRACK_rotation_sincos;

/** Sensor frame to world frame (gtrack_censor2world). */
typedef struct {
    bool transformationRequired;
    bool isAzimuthTilted;
    GTRACK_rotation_sincos rotX; /* sine and cosine of the elevation tilt */
    float offsetZ;               /* sensor height, added to z */
    MATRIX3x3 rotZX;
} GTRACK_worldTransformParams;

typedef struct {
    float gain;
    union {
        GTRACK_gateLimits limits;
        float limitsArray[4];
    };
} GTRACK_gatingParams;

typedef struct {
    float snrThre;         /* total SNR of a new set, non-obscured, at 6 m */
    float snrThreObscured; /* the same for an obscured set */
    float velocityThre;    /* smallest radial speed of a new set's centroid */
    uint16_t pointsThre;   /* smallest number of points of a new set */
    float maxDistanceThre; /* largest distance of a point from a new set's centroid */
    float maxVelThre;      /* largest radial velocity difference from a new set's centroid */
} GTRACK_allocationParams;

/** Lifecycle thresholds, in frames. */
typedef struct {
    uint16_t det2actThre;
    uint16_t det2freeThre;
    uint16_t active2freeThre;
    uint16_t static2freeThre;
    uint16_t exit2freeThre;
    uint16_t sleep2freeThre;
} GTRACK_stateParams;

typedef struct {
    GTRACK_sensorPosition sensorPosition;
    GTRACK_sensorOrientation sensorOrientation;
    uint8_t numBoundaryBoxes;
    GTRACK_boundaryBox boundaryBox[GTRACK_MAX_BOUNDARY_BOXES];
    uint8_t numStaticBoxes;
    GTRACK_boundaryBox staticBox[GTRACK_MAX_STATIC_BOXES];
} GTRACK_sceneryParams;

typedef struct {
    uint16_t pointsThre;
    float velocityThre;
    uint16_t on2offThre;
    uint8_t numOccupancyBoxes;
    GTRACK_boundaryBox occupancyBox[GTRACK_MAX_OCCUPANCY_BOXES];
} GTRACK_presenceParams;

/** Radial-velocity unrolling of a track: range-rate filter factor and lock confidence. */
typedef struct {
    float alpha;
    float confidence;
} GTRACK_unrollingParams;

/** Optional records; a null pointer selects the tracker's defaults. */
typedef struct {
    GTRACK_gatingParams *gatingParams;
    GTRACK_allocationParams *allocationParams;
    GTRACK_stateParams *stateParams;
    GTRACK_sceneryParams *sceneryParams;
    GTRACK_presenceParams *presenceParams;
} GTRACK_advancedParameters;

typedef struct {
    GTRACK_STATE_VECTOR_TYPE stateVectorType;
    GTRACK_VERBOSE_TYPE verbose;
    uint16_t maxNumPoints;
    uint16_t maxNumTracks;
    float initialRadialVelocity;
    float maxRadialVelocity;        /* unambiguous radial velocity (m/s), > 0 */
    float radialVelocityResolution;
    float maxAcceleration[3];       /* x, y, z (m/s^2) */
    float deltaT;                   /* frame period (s), > 0 */
    uint16_t boresightFilteringEnable;
    GTRACK_advancedParameters *advParams; /* may be null; read only during gtrack_create */
} GTRACK_moduleConfig;

/** One reported target. */
typedef struct {
    uint8_t uid;                                                       /* pool index of the track */
    uint32_t tid;                                                      /* target id, never reused */
    float S[GTRACK_STATE_VECTOR_SIZE];                                 /* state vector */
    float EC[GTRACK_MEASUREMENT_VECTOR_SIZE * GTRACK_MEASUREMENT_VECTOR_SIZE]; /* group covariance */
    float G;                                                           /* gating gain */
    float dim[GTRACK_MEASUREMENT_VECTOR_SIZE];                         /* estimated size */
    float uCenter[GTRACK_MEASUREMENT_VECTOR_SIZE];                     /* measured centroid */
    float confidenceLevel;
} GTRACK_targetDesc;

/*
 * Creates a tracker instance. Returns the handle, or null with *errCode
 * set: GTRACK_EINVAL for an invalid configuration (a state-vector type
 * other than this build's, no points or no tracks, more than
 * GTRACK_NUM_TRACKS_MAX tracks, a frame period or maximum radial velocity
 * that is not positive, more boxes than a record holds), GTRACK_ENOMEM when
 * an allocation fails (everything allocated so far is released).
 */
void *gtrack_create(const GTRACK_moduleConfig *config, int32_t *errCode);

/*
 * Runs one frame: point[0 .. mNum-1] (at most maxNumPoints are used), with
 * a measurement variance per point in var or null. Writes the targets to
 * t (room for maxNumTracks) and their number to *tNum; optionally the
 * association mark of every point to mIndex, the bit array of points that
 * belong to one target only to uIndex, and the presence flag. bench is
 * accepted and not written.
 */
void gtrack_step(void *handle, const GTRACK_measurementPoint *point, const GTRACK_measurement_vector *var,
                 uint16_t mNum, GTRACK_targetDesc *t, uint16_t *tNum, uint8_t *mIndex, uint8_t *uIndex,
                 uint8_t *presence, uint32_t *bench);

/*
 * Ends every track, limits the number of tracks to currentMaxNumTracks (at
 * most maxNumTracks) and replaces the scenery. Returns 0, or GTRACK_EINVAL
 * (nothing changed) for a null handle or scenery or too many boxes.
 */
int32_t gtrack_reset(void *handle, uint16_t currentMaxNumTracks, const GTRACK_sceneryParams *sceneryParams);

/* Releases the instance and everything it allocated; null is ignored. */
void gtrack_delete(void *handle);

/*
 * Hooks the program defines. gtrack_alloc returns numElements * sizeInBytes
 * bytes aligned for floats and pointers, or null; gtrack_free receives the
 * size that was requested; gtrack_log prints by the printf conventions when
 * the level is within the program's verbosity.
 */
void *gtrack_alloc(uint32_t numElements, uint32_t sizeInBytes);
void gtrack_free(void *pFree, uint32_t sizeInBytes);
void gtrack_log(GTRACK_VERBOSE_TYPE level, const char *format, ...) __attribute__((format(printf, 2, 3)));

/* ---- Geometry and state utilities (also used by other radar units) ---- */

/* Spherical measurement to Cartesian position (sines and cosines from gtrack_sincosd). */
void gtrack_sph2cart(const GTRACK_measurement_vector *v, GTRACK_cartesian_position *c);
/* Cartesian position to range and angles (atan(x/y), no quadrant correction); doppler untouched. */
void gtrack_cart2sph(const GTRACK_cartesian_position *c, GTRACK_measurement_vector *v);
/* Sensor frame to world frame (the two-dimensional build copies x and y). */
void gtrack_censor2world(const GTRACK_cartesian_position *c_in, const GTRACK_worldTransformParams *wt,
                         GTRACK_cartesian_position *c_out);
/* Expected spread of a target's points per measurement dimension at a range. */
void gtrack_calcMeasurementSpread(float range, const GTRACK_gateLimits *gateLimits,
                                  GTRACK_measurement_vector *estSpread);
/* Gate half-widths per measurement dimension at a range (FLT_MAX where a gate dimension is 0). */
void gtrack_calcMeasurementLimits(float range, const GTRACK_gateLimits *gateLimits,
                                  GTRACK_measurement_vector *limits);
/* Target size from a measurement spread at range R. */
void gtrack_calcDim(const float *mSpread, float R, float *tDim);
/* Squared distance between two measurements (never negative). */
float gtrack_calcDistance(const GTRACK_measurement_vector *p1, const GTRACK_measurement_vector *p2);
/* md = v' * D * v over the whole measurement. */
void gtrack_computeMahalanobis(const float *v, const float *D, float *md);
/* The same over the position elements (all but doppler) and D's leading block. */
void gtrack_computeMahalanobisPartial(const float *v, const float *D, float *mdp);
/* PJ = P * J' (state x measurement). */
void gtrack_matrixComputePJT(const float *P, const float *J, float *PJ);
/* B = inverse of the measurement-sized A (adjugate over determinant); *det_out = determinant. */
void gtrack_matrixInv(const float *A, float *det_out, float *B);
/* *det = determinant of the measurement-sized A. */
void gtrack_matrixDet(const float *A, float *det);
/* 1 when p lies behind the target centred at uC with the given spread. */
uint8_t gtrack_isPointBehindTarget(const GTRACK_measurement_vector *p, const GTRACK_measurement_vector *uC,
                                   const GTRACK_measurement_vector *spread);
/* 1 when the angular error lies inside half the angular spread. */
uint8_t gtrack_isInsideSolidAngle(const GTRACK_measurement_vector *aError, const GTRACK_measurement_vector *spread);
/* 1 when c lies strictly inside box. */
uint8_t gtrack_isPointInsideBox(const GTRACK_cartesian_position *c, const GTRACK_boundaryBox *box);
/* 1 for a point in the boresight static zone of a ceiling-mounted sensor (never in the two-dimensional build). */
uint8_t gtrack_isInsideBoresightStaticZone(const GTRACK_measurement_vector *v);
#if defined(GTRACK_2D)
/* C = A * B and C = A * B' for 6 x 6 matrices. */
void gtrack_matrixMultiply66(const float *A, const float *B, float *C);
void gtrack_matrixMultiply66T(const float *A, const float *B, float *C);
#endif

/*
 * State-vector conversions for any layout (values other than 2 and 3 are
 * two-dimensional). A measurement is (range, angle, doppler) in two
 * dimensions and (range, azimuth, elevation, doppler) in three.
 */
void gtrack_spherical2cartesian(GTRACK_STATE_VECTOR_TYPE format, const float *sph, float *cart);
void gtrack_cartesian2spherical(GTRACK_STATE_VECTOR_TYPE format, const float *cart, float *sph);
void gtrack_computeJacobian(GTRACK_STATE_VECTOR_TYPE format, const float *cart, float *jac);
/* rvIn moved by whole multiples of 2 * rvMax towards rvExp (rvMax > 0). */
float gtrack_unrollRadialVelocity(float rvMax, float rvExp, float rvIn);

#ifdef __cplusplus
}
#endif

#endif /* GTRACK_H_ */
