// Group tracker unit start: a free unit becomes a new track from the
// centroid of the point set that the module allocated to it.
#include <alg/gtrack/include/gtrack_int.h>

extern "C" {

// Turns a free unit into a detection-state track. It resets the lifecycle counters and flags and
// seeds the prior from the allocation centroid. It also sets the gate limits, spread, covariance
// and gain from the gating parameters.
void gtrack_unitStart(void *handle, uint64_t timeStamp, uint32_t tid, const GTRACK_measurement_vector *uCenter,
                      uint16_t numPoints, bool isBehind)
{
    auto *inst = static_cast<GtrackUnitInstance *>(handle);

    inst->tid = tid;
    inst->heartBeatCount = timeStamp;
    inst->allocationTime = timeStamp;
    inst->allocationRange = uCenter->range;
    inst->allocationVelocity = uCenter->doppler;

    // Without point-number estimation, the expected point count is fixed at 100.
    inst->estNumOfPoints = inst->isEnablePointNumberEstimation ? static_cast<float>(numPoints) : 100.0f;

    inst->state = TRACK_STATE_DETECTION;
    inst->detect2activeCount = 0U;
    inst->detect2freeCount = 0U;
    inst->active2freeCount = 0U;
    inst->sleep2freeCount = 0U;

    inst->currentStateVectorType = inst->stateVectorType;
    inst->isTargetStatic = false;
    inst->skipPrediction = false;
    inst->skipProcessNoiseEst = false;

    // A track allocated behind another target starts at half confidence.
    inst->confidenceLevel = isBehind ? 0.5f : 1.0f;
    inst->velocityHandling = VELOCITY_INIT;

    GTRACK_measurementUnion u;
    u.vector = *uCenter;
    // The centroid's radial velocity is unrolled toward initialRadialVelocity before it seeds the
    // state and rangeRate.
    u.vector.doppler = gtrack_unrollRadialVelocity(inst->maxRadialVelocity, inst->initialRadialVelocity,
                                                   uCenter->doppler);
    inst->rangeRate = u.vector.doppler;

    // The centroid seeds the prior state S_apriori_hat; S_hat is not set here.
    gtrack_spherical2cartesian(inst->currentStateVectorType, u.array, inst->S_apriori_hat);
    inst->H_s = u;
    // The track's centroid is the allocation centroid until its first update.
    inst->uCenter = u;
    gtrack_sph2cart(&u.vector, &inst->uPos);

    gtrack_calcMeasurementLimits(u.vector.range, &inst->gatingParams->limits, &inst->H_limits.vector);
    gtrack_calcMeasurementSpread(u.vector.range, &inst->gatingParams->limits, &inst->estSpread.vector);

    // The prior covariance starts as a diagonal taken from pInit.
    gtrack_matrixSetDiag(GTRACK_STATE_VECTOR_SIZE, pInit, inst->P_apriori_hat);

    // The group dispersion gD starts at zero.
    gtrack_matrixInit(GTRACK_MEASUREMENT_VECTOR_SIZE, GTRACK_MEASUREMENT_VECTOR_SIZE, 0.0f, inst->gD);
    inst->G = inst->gatingParams->gain;
}

}  // extern "C"
