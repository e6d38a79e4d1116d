// Group tracker unit create: one track record of the pool, set up for the
// build's state-vector layout.
#include <cmath>
#include <cstring>

#include <alg/gtrack/include/gtrack_int.h>

namespace {

// Per-layout behaviour of a track.
struct UnitProfile {
    // Layout tag that gtrack_unitCreate copies into stateVectorType; a build accepts only its own
    // layout.
    GTRACK_STATE_VECTOR_TYPE type;
    // In both profiles stateLength is dimNum times dimLength: 2 x 3 = 6 for 2D and 3 x 3 = 9 for
    // 3D.
    uint16_t dimNum, dimLength, stateLength, measurementLength;
    // Switches copied one-to-one into the unit; the ceiling profile sets height ignore and clears
    // point-number estimation and SNR weighting.
    bool ghostMarking, heightIgnore, pointNumberEstimation, snrWeighting;
    float estSpreadAlpha, confidenceLevelThreshold;
    // Velocity thresholds copied unchanged into the unit fields of the same names; the ceiling
    // profile doubles or more each default 3D value.
    float minVelocityStopNoPoints, minVelocityStopNoDyn, minStaticVelocitySlow, maxVelocityMoveToDynamic;
};

#if defined(GTRACK_2D)
// The 2D profile alone sets ghost marking, which gtrack_unitScore uses to mark free points that
// lie behind a target.
constexpr UnitProfile kProfile2DA = {GTRACK_STATE_VECTORS_2DA, 2U, 3U, 6U, 3U, true, false, true, true,
                                     0.05f, 0.5f, 0.3f, 0.1f, 0.5f, 0.3f};
#else
// Default 3D profile, chosen when the tilt test below does not find a ceiling mount.
constexpr UnitProfile kProfile3DA = {GTRACK_STATE_VECTORS_3DA, 3U, 3U, 9U, 4U, false, false, true, true,
                                     0.01f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f};
// Ceiling profile: the elevation residual neither gates nor scores, and the confidence threshold
// drops from 0.5 to 0.3.
constexpr UnitProfile kProfile3DACeiling = {GTRACK_STATE_VECTORS_3DA, 3U, 3U, 9U, 4U, false, true, false, false,
                                            0.01f, 0.3f, 1.0f, 1.0f, 2.0f, 1.0f};
// A sensor within this angle of looking straight down is ceiling-mounted.
constexpr double kCeilingMountTolerance = 20.5;
#endif

// Overwrites only the profile fields, so the parameters that gtrack_unitCreate assigns before the
// switch are kept.
void applyProfile(GtrackUnitInstance *inst, const UnitProfile &p)
{
    inst->stateVectorType = p.type;
    inst->stateVectorDimNum = p.dimNum;
    inst->stateVectorDimLength = p.dimLength;
    inst->stateVectorLength = p.stateLength;
    inst->measurementVectorLength = p.measurementLength;
    inst->isAssociationGhostMarking = p.ghostMarking;
    inst->isAssociationHeightIgnore = p.heightIgnore;
    inst->isEnablePointNumberEstimation = p.pointNumberEstimation;
    inst->isSnrWeighting = p.snrWeighting;
    inst->estSpreadAlpha = p.estSpreadAlpha;
    inst->confidenceLevelThreshold = p.confidenceLevelThreshold;
    inst->minVelocityStopNoPoints = p.minVelocityStopNoPoints;
    inst->minVelocityStopNoDyn = p.minVelocityStopNoDyn;
    inst->minStaticVelocitySlow = p.minStaticVelocitySlow;
    inst->maxVelocityMoveToDynamic = p.maxVelocityMoveToDynamic;
}

}  // namespace

extern "C" {

// Returns a zeroed unit in the free state with errCode 0. On allocation failure it returns null
// with GTRACK_ENOMEM. On a layout this build does not hold it frees the unit and returns null with
// GTRACK_EINVAL.
void *gtrack_unitCreate(TrackingParams *params, int32_t *errCode)
{
    *errCode = 0;
    auto *inst = static_cast<GtrackUnitInstance *>(gtrack_alloc(1U, sizeof(GtrackUnitInstance)));
    if (inst == nullptr) {
        *errCode = GTRACK_ENOMEM;
        return nullptr;
    }
    std::memset(inst, 0, sizeof(*inst));

    // The unit stores addresses inside params, not copies, so params must outlive the unit, and
    // later changes to these blocks reach it.
    inst->gatingParams = &params->gatingParams;
    inst->stateParams = &params->stateParams;
    inst->allocationParams = &params->allocationParams;
    inst->unrollingParams = &params->unrollingParams;
    inst->sceneryParams = &params->sceneryParams;
    inst->transormParams = &params->transormParams;
    inst->maxAcceleration[0] = params->maxAcceleration[0];
    inst->maxAcceleration[1] = params->maxAcceleration[1];
    inst->maxAcceleration[2] = params->maxAcceleration[2];
    inst->uid = params->uid;
    inst->maxRadialVelocity = params->maxRadialVelocity;
    inst->radialVelocityResolution = params->radialVelocityResolution;
    inst->verbose = params->verbose;
    inst->initialRadialVelocity = params->initialRadialVelocity;
    inst->F = params->F;
    inst->Q = params->Q;
    inst->isTargetStatic = false;

    // Each build accepts only the layout its records hold.
    switch (params->stateVectorType) {
#if defined(GTRACK_2D)
        case GTRACK_STATE_VECTORS_2DA:
            applyProfile(inst, kProfile2DA);
            break;
#else
        case GTRACK_STATE_VECTORS_3DA: {
            const double elevTilt = static_cast<double>(params->sceneryParams.sensorOrientation.elevTilt);
            // Example: an elevTilt of 80 gives |90 - 80| = 10 < 20.5, so the ceiling profile
            // applies; an elevTilt of 60 gives 30, so the default 3D profile applies.
            const bool ceiling = std::fabs(90.0 - elevTilt) < kCeilingMountTolerance;
            applyProfile(inst, ceiling ? kProfile3DACeiling : kProfile3DA);
            break;
        }
#endif
        // Any other layout is rejected, including the one the other build holds.
        default:
            *errCode = GTRACK_EINVAL;
            break;
    }

    // Freeing here before returning means a rejected layout does not leave an allocated unit
    // behind.
    if (*errCode != 0) {
        gtrack_free(inst, sizeof(GtrackUnitInstance));
        return nullptr;
    }
    inst->dt = params->deltaT;
    // A new unit is free; gtrack_unitStart moves it to detection.
    inst->state = TRACK_STATE_FREE;
    return inst;
}

}  // extern "C"
