// Group tracker unit event: the lifecycle transitions of one track after
// its update (detection to active, and any state to free).
#include <alg/gtrack/include/gtrack_int.h>

namespace {

// The number of reliable points a detection-state frame needs before it counts toward activation.
constexpr uint16_t kReliablePoints = 4U;

}  // namespace

extern "C" {

// Advances one track's lifecycle counters after its update. num is the number of associated
// points, and num - numDynamic is taken as the frame's static point count.
void gtrack_unitEvent(void *handle, uint16_t num, uint16_t numReliable, uint16_t numDynamic)
{
    auto *inst = static_cast<GtrackUnitInstance *>(handle);
    const GTRACK_sceneryParams *scene = inst->sceneryParams;
    const GTRACK_stateParams *thre = inst->stateParams;

    // 1. Position in the world frame.
    GTRACK_cartesian_position pos;
    GTRACK_cartesian_position posW;
    pos.posX = inst->S_hat[0];
    pos.posY = inst->S_hat[1];
#if !defined(GTRACK_2D)
    pos.posZ = inst->S_hat[2];
#endif
    // The boxes are tested in the world frame, so the state position is transformed whenever the
    // sensor pose requires it.
    if (inst->transormParams->transformationRequired) {
        gtrack_censor2world(&pos, inst->transormParams, &posW);
    } else {
        posW = pos;
    }

    // 2. Leaving the scene.
    if (gtrack_isPointInsideBoxes(&posW, scene->boundaryBox, scene->numBoundaryBoxes) != 0U) {
        inst->outside2freeCount = 0U;
    } else {
        // Counts consecutive frames spent outside every boundary box, and any frame inside resets
        // it. Once the track is freed here, the switch below falls to its default case.
        inst->outside2freeCount++;
        if (inst->outside2freeCount >= thre->exit2freeThre) {
            inst->state = TRACK_STATE_FREE;
        }
    }

    switch (inst->state) {
        case TRACK_STATE_DETECTION:
            // Example with det2actThre 3: four frames that each have at least four reliable points
            // raise the count to 4 > 3, and the track becomes active.
            if (numReliable >= kReliablePoints) {
                inst->detect2freeCount = 0U;
                inst->detect2activeCount++;
                if (inst->detect2activeCount > thre->det2actThre) {
                    inst->state = TRACK_STATE_ACTIVE;
                }
            } else if (numReliable == 0U) {
                // A frame with no reliable points counts toward freeing and takes back one
                // activation step; the check keeps the count from wrapping below zero.
                inst->detect2freeCount++;
                if (inst->detect2activeCount > 0U) {
                    inst->detect2activeCount--;
                }
                if (inst->detect2freeCount > thre->det2freeThre) {
                    inst->state = TRACK_STATE_FREE;
                }
            } else {
                // One to three reliable points reset the free count but neither add nor remove an
                // activation step.
                inst->detect2freeCount = 0U;
            }
            break;

        case TRACK_STATE_ACTIVE: {
            const bool isInsideStatic =
                gtrack_isPointInsideBoxes(&posW, scene->staticBox, scene->numStaticBoxes) != 0U;

            // Sleeping: a static target with few static points ends after
            // sleep2freeThre frames inside a static box, sooner elsewhere
            // or with low confidence.
            if (thre->sleep2freeThre != 0U) {
                if (inst->isTargetStatic) {
                    inst->sleep2freeCount++;
                    // This is an exponential average of static points scaled by 15. Example: a
                    // history of 0 with 2 static points gives 0.95*0 + 0.05*15*2 = 1.5, stored as
                    // 1. The clamp keeps the cast within uint16_t.
                    float history = 0.95f * static_cast<float>(inst->numStaticPtsHistory) +
                                    0.05f * 15.0f * static_cast<float>(num - numDynamic);
                    if (history > 65535.0f) {
                        history = 65535.0f;
                    }
                    inst->numStaticPtsHistory = static_cast<uint16_t>(history);
                    // An average above three static points restarts the sleep count, so only a
                    // static track that sees few static points can time out here.
                    if (inst->numStaticPtsHistory > 3U) {
                        inst->sleep2freeCount = 0U;
                    }
                    uint16_t limit = isInsideStatic ? thre->sleep2freeThre : thre->exit2freeThre;
                    // Low confidence always falls back to the exit threshold, whether or not the
                    // track is inside a static box.
                    if (inst->confidenceLevel < inst->confidenceLevelThreshold) {
                        limit = thre->exit2freeThre;
                    }
                    if (inst->sleep2freeCount > limit) {
                        inst->state = TRACK_STATE_FREE;
                        // Leaves the switch, so a track freed for sleeping skips the miss check.
                        break;
                    }
                } else {
                    inst->sleep2freeCount = 0U;
                }
            }

            // Missing: a frame without a hit (any point for a static
            // target, a moving point for a dynamic one).
            const bool hit = inst->isTargetStatic ? (num > 0U) : (numDynamic > 0U);
            if (hit) {
                inst->active2freeCount = 0U;
            } else {
                inst->active2freeCount++;
                // Outside the static boxes the exit threshold applies; inside them, static and
                // dynamic tracks use their own thresholds.
                uint16_t limit = thre->exit2freeThre;
                if (isInsideStatic) {
                    limit = inst->isTargetStatic ? thre->static2freeThre : thre->active2freeThre;
                }
                if (inst->active2freeCount > limit) {
                    inst->state = TRACK_STATE_FREE;
                }
            }
            break;
        }

        default:
            break;
    }
}

}  // extern "C"
