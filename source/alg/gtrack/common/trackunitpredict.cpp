// Group tracker unit predict: the Kalman time update of one track.
#include <alg/gtrack/include/gtrack_int.h>

extern "C" {

// Copies the posterior to the prior for a static track, or when skipPrediction is set. Otherwise
// it propagates state and covariance through F and Q. It then projects the prior to the predicted
// measurement H_s and its gate limits, which gtrack_unitScore gates against.
void gtrack_unitPredict(void *handle)
{
    auto *inst = static_cast<GtrackUnitInstance *>(handle);
    constexpr uint16_t kS = GTRACK_STATE_VECTOR_SIZE;

    inst->heartBeatCount++;

    if (inst->isTargetStatic || inst->skipPrediction) {
        for (uint16_t i = 0U; i < kS; i++) {
            inst->S_apriori_hat[i] = inst->S_hat[i];
        }
        for (uint16_t i = 0U; i < kS * kS; i++) {
            inst->P_apriori_hat[i] = inst->P_hat[i];
        }
    } else {
        // S' = F * S;  P' = F * P * F' + Q, made symmetrical.
        gtrack_matrixMultiply(kS, kS, 1U, inst->F, inst->S_hat, inst->S_apriori_hat);
        // With skipProcessNoiseEst set, P_apriori_hat is not recomputed and keeps its earlier
        // contents.
        if (!inst->skipProcessNoiseEst) {
            float fp[kS * kS];
            float fpf[kS * kS];
#if defined(GTRACK_2D)
            gtrack_matrixMultiply66(inst->F, inst->P_hat, fp);
            gtrack_matrixMultiply66T(fp, inst->F, fpf);
#else
            gtrack_matrixMultiply(kS, kS, kS, inst->F, inst->P_hat, fp);
            gtrack_matrixTransposeMultiply(kS, kS, kS, fp, inst->F, fpf);
#endif
            gtrack_matrixAdd(kS, kS, fpf, inst->Q, fp);
            gtrack_matrixMakeSymmetrical(kS, fp, inst->P_apriori_hat);
        }
    }
    // Both skip flags are cleared here, so each lasts for one prediction only.
    inst->skipPrediction = false;
    inst->skipProcessNoiseEst = false;

    // Uses currentStateVectorType, which gtrack_unitStart sets from the unit's layout.
    gtrack_cartesian2spherical(inst->currentStateVectorType, inst->S_apriori_hat, inst->H_s.array);
    gtrack_calcMeasurementLimits(inst->H_s.vector.range, &inst->gatingParams->limits, &inst->H_limits.vector);
}

}  // extern "C"
