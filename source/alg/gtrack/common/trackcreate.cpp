// Group tracker create: validates a configuration and builds a tracker
// instance, its arrays and its pool of track units through the program's
// allocation hook.
#include <cfloat>
#include <cmath>
#include <cstring>

#include <alg/gtrack/include/gtrack_int.h>

namespace {

constexpr uint16_t kS = GTRACK_STATE_VECTOR_SIZE;
constexpr uint16_t kD = GTRACK_NUM_DIMENSIONS;

#if defined(GTRACK_2D)
constexpr GTRACK_STATE_VECTOR_TYPE kBuildStateVectorType = GTRACK_STATE_VECTORS_2DA;
#else
constexpr GTRACK_STATE_VECTOR_TYPE kBuildStateVectorType = GTRACK_STATE_VECTORS_3DA;
#endif

// Defaults of the records that the configuration does not provide.
constexpr GTRACK_gatingParams kDefaultGating = {3.0f, {{2.0f, 2.0f, 2.0f, 12.0f}}};
constexpr GTRACK_allocationParams kDefaultAllocation = {60.0f, 200.0f, 0.1f, 5U, 1.5f, 2.0f};
constexpr GTRACK_stateParams kDefaultState = {10U, 5U, 50U, 100U, 5U, 600U};
constexpr GTRACK_unrollingParams kDefaultUnrolling = {0.5f, 0.1f};
// A sensor within this angle of looking straight down is ceiling-mounted.
constexpr double kCeilingMountTolerance = 20.5;

bool isPositive(float v)
{
    return std::isfinite(v) && (v > 0.0f);
}

bool isValid(const GTRACK_moduleConfig *config)
{
    if ((config->stateVectorType != kBuildStateVectorType) || (config->maxNumPoints == 0U) ||
        (config->maxNumTracks == 0U) || (config->maxNumTracks > GTRACK_NUM_TRACKS_MAX) ||
        !isPositive(config->deltaT) || !isPositive(config->maxRadialVelocity)) {
        return false;
    }
    const GTRACK_advancedParameters *adv = config->advParams;
    if (adv == nullptr) {
        return true;
    }
    if ((adv->sceneryParams != nullptr) && ((adv->sceneryParams->numBoundaryBoxes > GTRACK_MAX_BOUNDARY_BOXES) ||
                                            (adv->sceneryParams->numStaticBoxes > GTRACK_MAX_STATIC_BOXES))) {
        return false;
    }
    if ((adv->presenceParams != nullptr) && (adv->presenceParams->numOccupancyBoxes > GTRACK_MAX_OCCUPANCY_BOXES)) {
        return false;
    }
    return true;
}

template <typename T>
bool allocArray(T *&array, uint32_t count)
{
    array = static_cast<T *>(gtrack_alloc(count * static_cast<uint32_t>(sizeof(T)), 1U));
    return array != nullptr;
}

// Constant-acceleration motion over one frame: positions advance by
// v*dt + a*dt^2/2, velocities by a*dt.
void buildTransition(float dt, float *F)
{
    gtrack_matrixEye(kS, F);
    for (uint16_t i = 0U; i < kD; i++) {
        F[i * kS + kD + i] = dt;
        F[i * kS + 2U * kD + i] = 0.5f * dt * dt;
        F[(kD + i) * kS + 2U * kD + i] = dt;
    }
}

// Process noise of an acceleration that is constant over a frame and
// independent between frames and axes, with a standard deviation of the
// configured maximum acceleration: per axis Q = g * g' * a^2 with
// g = (dt^2/2, dt, 1) over (position, velocity, acceleration).
void buildProcessNoise(float dt, const float *maxAcceleration, float *Q)
{
    gtrack_matrixInit(kS, kS, 0.0f, Q);
    for (uint16_t axis = 0U; axis < kD; axis++) {
        const float variance = maxAcceleration[axis] * maxAcceleration[axis];
        const uint16_t index[3] = {axis, static_cast<uint16_t>(kD + axis), static_cast<uint16_t>(2U * kD + axis)};
        const float g[3] = {0.5f * dt * dt, dt, 1.0f};
        for (uint16_t r = 0U; r < 3U; r++) {
            for (uint16_t c = 0U; c < 3U; c++) {
                Q[index[r] * kS + index[c]] = g[r] * g[c] * variance;
            }
        }
    }
}

// Sensor frame to world frame: rotation by the tilts, then the height.
void buildWorldTransform(const GTRACK_sceneryParams *scene, GTRACK_worldTransformParams *wt)
{
    const float azimTilt = scene->sensorOrientation.azimTilt;
    const float elevTilt = scene->sensorOrientation.elevTilt;
    gtrack_calcRotMatZX(azimTilt, elevTilt, &wt->rotZX);
    wt->rotX.sinTheta = -wt->rotZX.e32;  // sine and cosine of the elevation tilt
    wt->rotX.cosTheta = wt->rotZX.e33;
    wt->offsetZ = scene->sensorPosition.z;
    wt->isAzimuthTilted = (azimTilt != 0.0f);
    wt->transformationRequired = (azimTilt != 0.0f) || (elevTilt != 0.0f) || (scene->sensorPosition.z != 0.0f);
}

}  // namespace

extern "C" {

void *gtrack_create(const GTRACK_moduleConfig *config, int32_t *errCode)
{
    if (errCode == nullptr) {
        return nullptr;
    }
    if ((config == nullptr) || !isValid(config)) {
        *errCode = GTRACK_EINVAL;
        return nullptr;
    }

    auto *inst = static_cast<GtrackModuleInstance *>(gtrack_alloc(1U, sizeof(GtrackModuleInstance)));
    if (inst == nullptr) {
        *errCode = GTRACK_ENOMEM;
        return nullptr;
    }
    std::memset(inst, 0, sizeof(*inst));
    inst->maxNumPoints = config->maxNumPoints;
    inst->maxNumTracks = config->maxNumTracks;

    // Arrays: on a failure gtrack_delete releases what exists (null entries are skipped).
    const uint32_t bitBytes = GTRACK_BIT_ARRAY_BYTES(config->maxNumPoints);
    bool allocated = allocArray(inst->hTrack, config->maxNumTracks);
    if (allocated) {
        for (uint16_t i = 0U; i < config->maxNumTracks; i++) {
            inst->hTrack[i] = nullptr;
        }
    }
    allocated = allocated && allocArray(inst->params.F, kS * kS) &&
        allocArray(inst->params.Q, kS * kS) && allocArray(inst->bestScore, config->maxNumPoints) &&
        allocArray(inst->bestIndex, config->maxNumPoints) && allocArray(inst->isUniqueIndex, bitBytes) &&
        allocArray(inst->isStaticIndex, bitBytes) && allocArray(inst->allocIndexCurrent, config->maxNumPoints) &&
        allocArray(inst->allocIndexStored, config->maxNumPoints) && allocArray(inst->uidElem, config->maxNumTracks);
    if (!allocated) {
        gtrack_delete(inst);
        *errCode = GTRACK_ENOMEM;
        return nullptr;
    }
    // Working parameters: the configuration's records, or defaults.
    TrackingParams *params = &inst->params;
    params->stateVectorType = config->stateVectorType;
    params->verbose = config->verbose;
    inst->verbose = config->verbose;
    for (uint16_t i = 0U; i < 3U; i++) {
        params->maxAcceleration[i] = config->maxAcceleration[i];
    }
    params->initialRadialVelocity = config->initialRadialVelocity;
    params->maxRadialVelocity = config->maxRadialVelocity;
    params->radialVelocityResolution = config->radialVelocityResolution;
    params->deltaT = config->deltaT;

    const GTRACK_advancedParameters *adv = config->advParams;
    params->gatingParams = ((adv != nullptr) && (adv->gatingParams != nullptr)) ? *adv->gatingParams : kDefaultGating;
    params->allocationParams =
        ((adv != nullptr) && (adv->allocationParams != nullptr)) ? *adv->allocationParams : kDefaultAllocation;
    params->stateParams = ((adv != nullptr) && (adv->stateParams != nullptr)) ? *adv->stateParams : kDefaultState;
    if ((adv != nullptr) && (adv->sceneryParams != nullptr)) {
        params->sceneryParams = *adv->sceneryParams;
    }
    if ((adv != nullptr) && (adv->presenceParams != nullptr)) {
        params->presenceParams = *adv->presenceParams;
    }
    params->unrollingParams = kDefaultUnrolling;

    buildTransition(params->deltaT, params->F);
    buildProcessNoise(params->deltaT, params->maxAcceleration, params->Q);
    buildWorldTransform(&params->sceneryParams, &params->transormParams);
    gtrack_sceneryDefaults(&params->sceneryParams);

    const double elevTilt = static_cast<double>(params->sceneryParams.sensorOrientation.elevTilt);
    inst->isCeilingMounted = std::fabs(90.0 - elevTilt) < kCeilingMountTolerance;
    inst->isBoresightFilteringEnabled = (config->boresightFilteringEnable != 0U);
    inst->isPresenceDetectionEnabled = (params->presenceParams.numOccupancyBoxes != 0U);
    inst->isPresenceDetectionInitial = true;
    inst->currentMaxNumTracks = config->maxNumTracks;

    // The pool: unit i has uid i and waits on the free list.
    gtrack_listInit(&inst->activeList);
    gtrack_listInit(&inst->freeList);
    for (uint16_t i = 0U; i < config->maxNumTracks; i++) {
        params->uid = static_cast<uint8_t>(i);
        int32_t unitErr = 0;
        inst->hTrack[i] = gtrack_unitCreate(params, &unitErr);
        if (inst->hTrack[i] == nullptr) {
            gtrack_delete(inst);
            *errCode = unitErr;
            return nullptr;
        }
        inst->uidElem[i].data = i;
        gtrack_listEnqueue(&inst->freeList, &inst->uidElem[i]);
    }

    *errCode = 0;
    return inst;
}

}  // extern "C"
