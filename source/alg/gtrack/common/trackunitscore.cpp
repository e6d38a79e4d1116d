// Group tracker unit score: one track's gate and association score for
// every point of the frame.
//
// A point passes the track's gate when every element of its innovation
// (the point minus the predicted measurement, its radial velocity unrolled
// towards the prediction) lies within the track's gate limits and its
// Mahalanobis distance through the group residual covariance gC (the
// projected state covariance, the measurement noise and the group
// dispersion, computed by the track's last update) is below G squared: the
// gate spans G standard deviations of the group. Its score is the negative
// log-likelihood of the point under that Gaussian, ln(det gC) + md; a track
// that is not yet confirmed pays a fixed penalty, so that an established
// track keeps the points that a track just allocated beside it also gates.
// Each point ends with the lowest-scoring track.
#include <cfloat>
#include <cmath>

#include <alg/gtrack/include/gtrack_int.h>

namespace {

constexpr uint16_t kM = GTRACK_MEASUREMENT_VECTOR_SIZE;
constexpr uint16_t kDoppler = kM - 1U;
// Score penalty of a track in detection (in units of the log-likelihood).
constexpr float kDetectionPenalty = 2.0f;

}  // namespace

extern "C" {

void gtrack_unitScore(void *handle, const GTRACK_measurementPoint *point, float *bestScore, uint8_t *bestIndex,
                      uint8_t *isUniqueIndex, uint8_t *isStaticIndex, uint16_t num)
{
    auto *inst = static_cast<GtrackUnitInstance *>(handle);

    inst->numAssosiatedPoints = 0U;
    for (uint16_t i = 0U; i < kM * kM; i++) {
        inst->ec[i] = inst->gC[i];
    }
    // A track gates only with a group covariance of its own.
    if (!(inst->gC_det > 0.0f) || !std::isfinite(inst->gC_det)) {
        return;
    }

    const float gate = inst->G * inst->G;
    const float logDet = std::log(inst->gC_det);
    const float penalty = (inst->state == TRACK_STATE_DETECTION) ? kDetectionPenalty : 0.0f;

    for (uint16_t n = 0U; n < num; n++) {
        const uint8_t mark = bestIndex[n];
        if (mark == GTRACK_MARK_OUTSIDE) {
            continue;  // outside the scene: never associated
        }

        float u[kM];
        for (uint16_t m = 0U; m < kM; m++) {
            u[m] = point[n].array[m];
        }
        u[kDoppler] = gtrack_unrollRadialVelocity(inst->maxRadialVelocity, inst->H_s.array[kDoppler], u[kDoppler]);

        float res[kM];
        bool inLimits = true;
        for (uint16_t m = 0U; m < kM; m++) {
            res[m] = u[m] - inst->H_s.array[m];
#if !defined(GTRACK_2D)
            if (inst->isAssociationHeightIgnore && (m == 2U)) {
                res[m] = 0.0f;  // the elevation neither gates nor scores
                continue;
            }
#endif
            if (!(std::fabs(res[m]) < inst->H_limits.array[m])) {
                inLimits = false;
            }
        }

        float md = FLT_MAX;
        if (inLimits) {
            gtrack_computeMahalanobis(res, inst->gC_inv, &md);
        }

        if (inLimits && (md < gate)) {
            inst->numAssosiatedPoints++;
            if (mark < GTRACK_MARK_GHOST) {
                gtrack_clearBit(isUniqueIndex, n);  // another track claims it too
            }
            const float score = logDet + md + penalty;
            if (score < bestScore[n]) {
                bestScore[n] = score;
                bestIndex[n] = inst->uid;
            }
            if (!(std::fabs(point[n].vector.doppler) > FLT_EPSILON)) {
                gtrack_setBit(isStaticIndex, n);
            }
        } else if (inst->isAssociationGhostMarking && (mark >= GTRACK_MARK_GHOST)) {
            // A free point just behind the target, moving with it, may be a
            // reflection of it: marked; behind two targets it may not seed a
            // track.
            GTRACK_measurement_vector p = point[n].vector;
            p.doppler = u[kDoppler];
            if (gtrack_isPointBehindTarget(&p, &inst->H_s.vector, &inst->estSpread.vector) != 0U) {
                if (mark == GTRACK_MARK_GHOST) {
                    gtrack_clearBit(isUniqueIndex, n);
                } else {
                    bestIndex[n] = GTRACK_MARK_GHOST;
                }
            }
        }
    }
}

}  // extern "C"
