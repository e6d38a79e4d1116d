// Group tracker unit update: the points associated with one track form its
// centroid, spread, size and dispersion; the velocity handling resolves
// the centroid's radial velocity; the static/dynamic decision and the
// confidence are updated; the extended Kalman filter corrects the state
// with the centroid; the lifecycle events follow.
#include <cfloat>
#include <cmath>
#include <cstring>

#include <alg/gtrack/include/gtrack_int.h>

namespace {

constexpr uint16_t kS = GTRACK_STATE_VECTOR_SIZE;
constexpr uint16_t kM = GTRACK_MEASUREMENT_VECTOR_SIZE;
constexpr uint16_t kDoppler = kM - 1U;
constexpr uint16_t kMinPointsForStatistics = 4U;

bool isMoving(float doppler)
{
    return std::fabs(doppler) > FLT_EPSILON;
}

// Clears the accelerations, and with them the velocities, of the predicted state.
void clearDerivatives(GtrackUnitInstance *inst, bool velocities)
{
    const uint16_t d = inst->stateVectorDimNum;
    for (uint16_t i = 0U; i < d; i++) {
        if (velocities) {
            inst->S_apriori_hat[d + i] = 0.0f;
        }
        inst->S_apriori_hat[2U * d + i] = 0.0f;
    }
}

// Horizontal speed of the predicted state in the world frame.
float horizontalSpeed(const GtrackUnitInstance *inst)
{
    const uint16_t d = inst->stateVectorDimNum;
    GTRACK_cartesian_position v;
    v.posX = inst->S_apriori_hat[d];
    v.posY = inst->S_apriori_hat[d + 1U];
#if !defined(GTRACK_2D)
    v.posZ = inst->S_apriori_hat[d + 2U];
#endif
    if (inst->transormParams->transformationRequired) {
        // A velocity rotates like a position but takes no offset.
        GTRACK_worldTransformParams rotation = *inst->transormParams;
        rotation.offsetZ = 0.0f;
        GTRACK_cartesian_position w;
        gtrack_censor2world(&v, &rotation, &w);
        v = w;
    }
    return std::sqrt(v.posX * v.posX + v.posY * v.posY);
}

}  // namespace

extern "C" {

TrackState gtrack_unitUpdate(void *handle, const GTRACK_measurementPoint *point, const GTRACK_measurement_vector *var,
                             uint8_t *pInd, const uint8_t *isUnique, uint16_t num)
{
    auto *inst = static_cast<GtrackUnitInstance *>(handle);
    const uint16_t d = inst->stateVectorDimNum;

    // 1. Start values.
    float uGoodSum[kM] = {};
    float uGoodPlainSum[kM] = {};
    float uvarSum[kM] = {};
    float uMax[kM];
    float uMin[kM];
    for (uint16_t m = 0U; m < kM; m++) {
        uMax[m] = -FLT_MAX;
        uMin[m] = FLT_MAX;
    }
    uint16_t myPointNum = 0U, myGoodPointNum = 0U, myStaticPointNum = 0U, myDynamicPointNum = 0U;
    float goodPointsSnr = 0.0f;
    float rvPilot = 0.0f;
    float xyVelocity = 0.0f;

    // 2. Gather this track's points; unique moving points are good points.
    for (uint16_t n = 0U; n < num; n++) {
        if (pInd[n] != inst->uid) {
            continue;
        }
        float u[kM];
        std::memcpy(u, point[n].array, sizeof(u));
        if (var != nullptr) {
            float v[kM];
            std::memcpy(v, &var[n], sizeof(v));
            gtrack_vectorAdd(kM, uvarSum, v, uvarSum);
        }
        if (isMoving(u[kDoppler])) {
            myDynamicPointNum++;
            if (gtrack_isBitSet(isUnique, n)) {
                if (myGoodPointNum == 0U) {
                    rvPilot = u[kDoppler];
                } else {
                    u[kDoppler] = gtrack_unrollRadialVelocity(inst->maxRadialVelocity, rvPilot, u[kDoppler]);
                }
                for (uint16_t m = 0U; m < kM; m++) {
                    uMax[m] = (u[m] > uMax[m]) ? u[m] : uMax[m];
                    uMin[m] = (u[m] < uMin[m]) ? u[m] : uMin[m];
                }
                myGoodPointNum++;
                gtrack_vectorAdd(kM, uGoodPlainSum, u, uGoodPlainSum);
                if (inst->isSnrWeighting) {
                    goodPointsSnr += point[n].snr;
                    gtrack_vectorScalarMulAcc(kM, u, point[n].snr, uGoodSum);
                }
                pInd[n] = GTRACK_MARK_CENTROID;
            }
        } else {
            myStaticPointNum++;
        }
        myPointNum++;
    }
    const float good = static_cast<float>(myGoodPointNum);

    // 3. Expected number of points of the target.
    if (inst->isEnablePointNumberEstimation) {
        if (myGoodPointNum > 0U) {
            if (good > inst->estNumOfPoints) {
                inst->estNumOfPoints = good;
            } else {
                inst->estNumOfPoints = 0.9f * inst->estNumOfPoints + 0.1f * good;
            }
            const float floor = static_cast<float>(inst->allocationParams->pointsThre);
            if (inst->estNumOfPoints < floor) {
                inst->estNumOfPoints = floor;
            }
        }
    } else {
        inst->estNumOfPoints = (good > inst->estNumOfPoints) ? good : 100.0f;
    }

    // 4. Centroid. An SNR-weighted centroid needs a positive SNR sum and
    // finite weighted sums (an infinite SNR, or SNRs whose sum or products
    // exceed the float range, give none); otherwise the points weigh alike.
    float rvIn = 0.0f;
    float uvarMean[kM] = {};
    if (myGoodPointNum > 0U) {
        bool weighted = inst->isSnrWeighting && (goodPointsSnr > 0.0f) && (goodPointsSnr <= FLT_MAX);
        for (uint16_t m = 0U; weighted && (m < kM); m++) {
            weighted = std::isfinite(uGoodSum[m]);
        }
        if (weighted) {
            for (uint16_t m = 0U; m < kM; m++) {
                inst->uCenter.array[m] = uGoodSum[m] / goodPointsSnr;
            }
        } else {
            for (uint16_t m = 0U; m < kM; m++) {
                inst->uCenter.array[m] = uGoodPlainSum[m] / good;
            }
        }
        rvIn = inst->uCenter.vector.doppler;
        gtrack_velocityStateHandling(inst, &inst->uCenter.vector);
        gtrack_sph2cart(&inst->uCenter.vector, &inst->uPos);
        if (var != nullptr) {
            for (uint16_t m = 0U; m < kM; m++) {
                uvarMean[m] = uvarSum[m] / static_cast<float>(myPointNum);
            }
        }
    }

    // 5. Spread and size: the observed extent, enlarged for the expected
    // extent of that many samples, bounded above by twice the gate limit
    // where a gate is set and below by the smallest spread.
    if (myGoodPointNum > 1U) {
        for (uint16_t m = 0U; m < kM; m++) {
            float spread = (uMax[m] - uMin[m]) * static_cast<float>(myGoodPointNum + 1U) /
                           static_cast<float>(myGoodPointNum - 1U);
            const float limit = inst->H_limits.array[m];
            if ((limit > 0.0f) && (limit < FLT_MAX) && (spread > 2.0f * limit)) {
                spread = 2.0f * limit;
            }
            if (spread < spreadMin[m]) {
                spread = spreadMin[m];
            }
            if (spread > inst->estSpread.array[m]) {
                inst->estSpread.array[m] = spread;
            } else {
                inst->estSpread.array[m] =
                    (1.0f - inst->estSpreadAlpha) * inst->estSpread.array[m] + inst->estSpreadAlpha * spread;
            }
        }
        gtrack_calcDim(inst->estSpread.array, inst->uCenter.vector.range, inst->estDim);
    }

    // 6. Horizontal speed of a dynamic target without moving points.
    if (!inst->isTargetStatic && ((myPointNum == 0U) || (myDynamicPointNum == 0U))) {
        xyVelocity = horizontalSpeed(inst);
    }

    // 7. Static decisions.
    if (myPointNum == 0U) {
        if (!inst->isTargetStatic) {
            if (xyVelocity < inst->minVelocityStopNoPoints) {
                clearDerivatives(inst, true);
                inst->isTargetStatic = true;
            } else {
                clearDerivatives(inst, false);
                inst->confidenceLevel *= 0.99f;
            }
        }
    } else if (myDynamicPointNum == 0U) {
        if (inst->isTargetStatic) {
            inst->confidenceLevel = 0.99f * inst->confidenceLevel + 0.01f;
        } else if (xyVelocity < inst->minVelocityStopNoDyn) {
            clearDerivatives(inst, true);
            inst->isTargetStatic = true;
            if (myStaticPointNum >= kMinPointsForStatistics) {
                inst->confidenceLevel = 0.95f * inst->confidenceLevel + 0.05f;
            }
        } else if (xyVelocity < inst->minStaticVelocitySlow) {
            for (uint16_t i = 0U; i < d; i++) {
                inst->S_apriori_hat[d + i] *= 0.5f;
            }
            clearDerivatives(inst, false);
        } else {
            inst->confidenceLevel *= 0.99f;
        }
    }

    // 8. Wake-up of a static target.
    if ((myGoodPointNum >= kMinPointsForStatistics) && inst->isTargetStatic &&
        (std::fabs(rvIn) < inst->maxVelocityMoveToDynamic)) {
        inst->isTargetStatic = false;
    }

    // 9. Confidence from the share of the gated points that the track kept.
    if (myGoodPointNum >= kMinPointsForStatistics) {
        float confidenceUpdate = 0.0f;
        if (inst->numAssosiatedPoints != 0U) {
            const uint32_t kept = myGoodPointNum + (static_cast<uint32_t>(myDynamicPointNum - myGoodPointNum) / 2U);
            confidenceUpdate = static_cast<float>(kept) / static_cast<float>(inst->numAssosiatedPoints);
        }
        inst->confidenceLevel = 0.9f * inst->confidenceLevel + 0.1f * confidenceUpdate;
    }

    float Rm[kM * kM];
    if (myGoodPointNum > 0U) {
        // 10. Measurement noise.
        if (var == nullptr) {
            for (uint16_t m = 0U; m < kM; m++) {
                const float half = inst->estSpread.array[m] / 2.0f;
                uvarMean[m] = half * half;
            }
        }
        gtrack_matrixSetDiag(kM, uvarMean, Rm);

        // 11. Dispersion of the good points around the centroid.
        float D[kM * kM] = {};
        for (uint16_t n = 0U; n < num; n++) {
            if (pInd[n] == GTRACK_MARK_CENTROID) {
                pInd[n] = inst->uid;
                gtrack_matrixCovAcc(kM, D, point[n].array, inst->uCenter.array);
            }
        }
        if (myGoodPointNum >= kMinPointsForStatistics) {
            gtrack_matrixCovNormalize(kM, D, myGoodPointNum);
            gtrack_matrixCovFilter(kM, inst->gD, D, good / inst->estNumOfPoints);
        }

        // 12. Correction with the centroid.
        float J[kM * kS] = {};
        float PJ[kS * kM];
        float JPJ[kM * kM];
        gtrack_computeJacobian(inst->currentStateVectorType, inst->S_apriori_hat, J);
        gtrack_matrixComputePJT(inst->P_apriori_hat, J, PJ);
        gtrack_matrixMultiply(kM, kS, kM, J, PJ, JPJ);

        // Share of the dispersion left in the centroid of `good` points out
        // of estNumOfPoints (finite-population correction); none for a
        // target of a single point.
        const float est = inst->estNumOfPoints;
        const float den = (est - 1.0f) * good;
        const float alpha = (den > 0.0f) ? (est - good) / den : 0.0f;

        float rc[kM];
        for (uint16_t m = 0U; m < kM; m++) {
            rc[m] = alpha * inst->gD[m * kM + m] + uvarMean[m] / good;
        }
        float Rc[kM * kM];
        gtrack_matrixSetDiag(kM, rc, Rc);

        float uTilda[kM];
        gtrack_vectorSub(kM, inst->uCenter.array, inst->H_s.array, uTilda);
        float cC[kM * kM];
        float cCInv[kM * kM];
        float det;
        gtrack_matrixAdd(kM, kM, JPJ, Rc, cC);
        gtrack_matrixInv(cC, &det, cCInv);

        float K[kS * kM];
        float step[kS];
        float kpj[kS * kS];
        gtrack_matrixMultiply(kS, kM, kM, PJ, cCInv, K);
        gtrack_matrixMultiply(kS, kM, 1U, K, uTilda, step);
        gtrack_vectorAdd(kS, inst->S_apriori_hat, step, inst->S_hat);
        gtrack_matrixTransposeMultiply(kS, kM, kS, K, PJ, kpj);
        gtrack_matrixSub(kS, kS, inst->P_apriori_hat, kpj, inst->P_hat);

        float gC[kM * kM];
        gtrack_matrixAdd(kM, kM, JPJ, Rm, gC);
        gtrack_matrixAdd(kM, kM, gC, inst->gD, inst->gC);
        gtrack_matrixInv(inst->gC, &inst->gC_det, inst->gC_inv);
    } else {
        std::memcpy(inst->S_hat, inst->S_apriori_hat, sizeof(inst->S_hat));
        std::memcpy(&inst->uPos, inst->S_apriori_hat, sizeof(inst->uPos));
        std::memcpy(inst->P_hat, inst->P_apriori_hat, sizeof(inst->P_hat));
    }

    // 13. Lifecycle.
    gtrack_unitEvent(inst, myPointNum, myGoodPointNum, myDynamicPointNum);
    return inst->state;
}

void gtrack_velocityStateHandling(void *handle, GTRACK_measurement_vector *uVec)
{
    auto *inst = static_cast<GtrackUnitInstance *>(handle);
    const float rvIn = uVec->doppler;
    const float alpha = inst->unrollingParams->alpha;

    // Instantaneous range rate since the track started, then filtered.
    auto filterRangeRate = [&]() -> float {
        const float elapsed = static_cast<float>(inst->heartBeatCount - inst->allocationTime) * inst->dt;
        const float iRR = (elapsed > 0.0f) ? (uVec->range - inst->allocationRange) / elapsed : inst->rangeRate;
        inst->rangeRate = alpha * inst->rangeRate + (1.0f - alpha) * iRR;
        return iRR;
    };

    // The ratio tests |a - b| / |b| < c are evaluated as |a - b| < c * |b|.
    switch (inst->velocityHandling) {
        case VELOCITY_INIT:
            uVec->doppler = inst->rangeRate;
            inst->velocityHandling = VELOCITY_RATE_FILTER;
            break;

        case VELOCITY_RATE_FILTER: {
            const float iRR = filterRangeRate();
            uVec->doppler = gtrack_unrollRadialVelocity(inst->maxRadialVelocity, inst->rangeRate, rvIn);
            if (std::fabs(iRR - inst->rangeRate) <
                inst->unrollingParams->confidence * std::fabs(inst->rangeRate)) {
                inst->velocityHandling = VELOCITY_TRACKING;
            }
            break;
        }

        case VELOCITY_TRACKING:
            (void)filterRangeRate();
            uVec->doppler = gtrack_unrollRadialVelocity(inst->maxRadialVelocity, inst->rangeRate, rvIn);
            if (std::fabs(inst->H_s.vector.doppler - uVec->doppler) < 0.1f * std::fabs(uVec->doppler)) {
                inst->velocityHandling = VELOCITY_LOCKED;
            }
            break;

        case VELOCITY_LOCKED:
        default:
            uVec->doppler = gtrack_unrollRadialVelocity(inst->maxRadialVelocity, inst->H_s.vector.doppler, rvIn);
            break;
    }
}

}  // extern "C"
