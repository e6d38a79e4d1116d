// Group tracker unit report: one track's output record.
#include <alg/gtrack/include/gtrack_int.h>

extern "C" {

// Fills one output record from the posterior state. EC receives ec, which gtrack_unitScore copies
// from the group covariance gC each frame.
void gtrack_unitReport(void *handle, GTRACK_targetDesc *target)
{
    const auto *inst = static_cast<const GtrackUnitInstance *>(handle);
    constexpr uint16_t kM = GTRACK_MEASUREMENT_VECTOR_SIZE;

    target->uid = inst->uid;
    target->tid = inst->tid;
    for (uint16_t i = 0U; i < GTRACK_STATE_VECTOR_SIZE; i++) {
        target->S[i] = inst->S_hat[i];
    }
    for (uint16_t i = 0U; i < kM * kM; i++) {
        target->EC[i] = inst->ec[i];
    }
    target->G = inst->G;
    for (uint16_t i = 0U; i < kM; i++) {
        target->dim[i] = inst->estDim[i];
        target->uCenter[i] = inst->uCenter.array[i];
    }
    target->confidenceLevel = inst->confidenceLevel;
}

}  // extern "C"
