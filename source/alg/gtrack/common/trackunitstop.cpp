// Group tracker unit stop: a track ends and its unit returns to the pool.
#include <alg/gtrack/include/gtrack_int.h>

extern "C" {

void gtrack_unitStop(void *handle)
{
    auto *inst = static_cast<GtrackUnitInstance *>(handle);
    constexpr uint16_t kM = GTRACK_MEASUREMENT_VECTOR_SIZE;

    inst->state = TRACK_STATE_FREE;
    // Nothing of the ended track may carry into the unit's next track:
    // counters that unitStart does not set, the group covariance (the next
    // track gates only once its first update has computed its own) and the
    // reported size and covariance.
    inst->outside2freeCount = 0U;
    inst->numStaticPtsHistory = 0U;
    inst->numAssosiatedPoints = 0U;
    inst->gC_det = 0.0f;
    for (uint16_t i = 0U; i < kM * kM; i++) {
        inst->gC[i] = 0.0f;
        inst->gC_inv[i] = 0.0f;
        inst->ec[i] = 0.0f;
    }
    for (uint16_t i = 0U; i < kM; i++) {
        inst->estDim[i] = 0.0f;
    }
}

}  // extern "C"
