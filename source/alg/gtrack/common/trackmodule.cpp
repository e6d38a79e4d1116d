// Group tracker module: the per-frame stages over the active tracks
// (predict, associate, allocate, update, presence, report) and the reset.
//
// A frame (gtrack_step) runs, after the scene filter has marked every point
// 255 (in the scene) or 254 (outside it):
//   predict    every active track, in allocation order, predicts its state;
//   associate  every active track scores the points; a point ends with the
//              uid of its lowest-scoring track, and loses its unique bit
//              when a second track also gates it;
//   allocate   the largest set of free moving points, if strong enough,
//              starts one new track on a unit taken from the free list;
//   update     every active track corrects its state with its points and
//              runs its lifecycle; an ended track returns to the free list;
//   presence   raw detection from the new set or a track in an occupancy
//              box, held for on2offThre frames;
//   report     the active tracks in allocation order.
//
// Association marks (bestIndex): a uid below GTRACK_NUM_TRACKS_MAX, or
// 255 unassigned, 254 outside, 252 in a centroid (inside one update only),
// 251 flagged by a track's scoring (a possible reflection behind it).
//
// The pool: unit i has uid i and list element uidElem[i]; each element is
// on exactly one of the free and the active list. A list element whose
// uid is not one of the pool's means a corrupt list: the predict stage
// stops the program through the porting layer's assertion, the other
// stages skip the element.
//
// No stage allocates: they work on the arrays sized at creation and on
// stack temporaries.
#include <cfloat>
#include <cmath>
#include <cstring>

#include <alg/gtrack/include/gtrack_int.h>
#include <kernel/dpl/DebugP.h>

namespace {

constexpr uint16_t kM = GTRACK_MEASUREMENT_VECTOR_SIZE;
constexpr uint16_t kDoppler = kM - 1U;

// The unit of a list element, or null when the element's uid is not one of
// the pool's (a corrupt list; the predict stage reports it).
void *unitOf(const GtrackModuleInstance *inst, const GTrack_ListElem *elem)
{
    return (elem->data < inst->maxNumTracks) ? inst->hTrack[elem->data] : nullptr;
}

// Total-SNR threshold of a new set at range r: a constant below 1 m, a ramp
// up to 2.5 m, then falling with the square of the range from its value at
// 6 m (base).
float snrThresholdAt(float r, float fixed, float max, float base)
{
    if (r < 1.0f) {
        return fixed;
    }
    if (r < 2.5f) {
        return fixed + (r - 1.0f) * (max - fixed) / 1.5f;
    }
    const float f = 6.0f / r;
    return f * f * base;
}

// The best candidate set of a frame.
struct CandidateSet {
    uint16_t numPoints;
    float totalSNR;
    GTRACK_measurementUnion center;
};

// A point may seed or join a new track: free (or flagged by a track's
// scoring but still unique) and moving.
bool isCandidate(const GtrackModuleInstance *inst, const GTRACK_measurementPoint *point, uint16_t n)
{
    const uint8_t mark = inst->bestIndex[n];
    const bool free = (mark == GTRACK_MARK_UNASSIGNED) ||
                      ((mark == GTRACK_MARK_GHOST) && gtrack_isBitSet(inst->isUniqueIndex, n));
    return free && (std::fabs(point[n].vector.doppler) >= FLT_EPSILON);
}

}  // namespace

extern "C" {

// Every active track predicts its state for this frame.
void gtrack_modulePredict(GtrackModuleInstance *inst)
{
    for (GTrack_ListElem *elem = gtrack_listGetFirst(&inst->activeList); elem != nullptr;
         elem = gtrack_listGetNext(elem)) {
        void *unit = unitOf(inst, elem);
        if (unit == nullptr) {
            DebugP_assert(0);
            continue;
        }
        gtrack_unitPredict(unit);
    }
}

// Every active track scores the frame's points.
void gtrack_moduleAssociate(GtrackModuleInstance *inst, const GTRACK_measurementPoint *point, uint16_t num)
{
    for (GTrack_ListElem *elem = gtrack_listGetFirst(&inst->activeList); elem != nullptr;
         elem = gtrack_listGetNext(elem)) {
        void *unit = unitOf(inst, elem);
        if (unit != nullptr) {
            gtrack_unitScore(unit, point, inst->bestScore, inst->bestIndex, inst->isUniqueIndex,
                             inst->isStaticIndex, num);
        }
    }
}

}  // extern "C"

namespace {

// Builds a set from each candidate and the later candidates that lie near
// the set's running centroid with a similar (unrolled) radial velocity;
// the largest set of at least two points wins, the earlier one on equal
// sizes. Its point indices are left in allocIndexStored. Returns false when
// there is no such set or no room for another track.
bool findBestSet(GtrackModuleInstance *inst, const GTRACK_measurementPoint *point, uint16_t num, CandidateSet *best)
{
    const GTRACK_allocationParams *alloc = &inst->params.allocationParams;
    const float rvMax = inst->params.maxRadialVelocity;
    uint16_t maxAllocNum = 1U;
    bool found = false;

    for (uint16_t n = 0U; n < num; n++) {
        if (!isCandidate(inst, point, n)) {
            continue;
        }
        if ((gtrack_isListEmpty(&inst->freeList) != 0) || (inst->targetNumCurrent >= inst->currentMaxNumTracks)) {
            return false;  // no room for a track: no set is judged this frame
        }
        uint16_t allocNum = 1U;
        float allocSNR = point[n].snr;
        GTRACK_measurementUnion center;
        std::memcpy(center.array, point[n].array, sizeof(center.array));
        GTRACK_measurementUnion sum = center;
        inst->allocIndexCurrent[0] = n;

        for (uint16_t k = static_cast<uint16_t>(n + 1U); k < num; k++) {
            if (!isCandidate(inst, point, k)) {
                continue;
            }
            GTRACK_measurementUnion current;
            std::memcpy(current.array, point[k].array, sizeof(current.array));
            current.array[kDoppler] =
                gtrack_unrollRadialVelocity(rvMax, center.array[kDoppler], current.array[kDoppler]);
            if ((std::fabs(current.array[kDoppler] - center.array[kDoppler]) < alloc->maxVelThre) &&
                (std::sqrt(gtrack_calcDistance(&center.vector, &current.vector)) < alloc->maxDistanceThre)) {
                inst->allocIndexCurrent[allocNum] = k;
                allocNum++;
                allocSNR += point[k].snr;
                gtrack_vectorAdd(kM, sum.array, current.array, sum.array);
                for (uint16_t m = 0U; m < kM; m++) {
                    center.array[m] = sum.array[m] / static_cast<float>(allocNum);
                }
            }
        }

        if (allocNum > maxAllocNum) {
            maxAllocNum = allocNum;
            found = true;
            best->numPoints = allocNum;
            best->totalSNR = allocSNR;
            best->center = center;
            std::memcpy(inst->allocIndexStored, inst->allocIndexCurrent, allocNum * sizeof(uint16_t));
        }
    }
    return found;
}

}  // namespace

extern "C" {

// At most one new track per frame, from the largest set of free moving
// points that lie close together with similar radial velocities.
void gtrack_moduleAllocate(GtrackModuleInstance *inst, const GTRACK_measurementPoint *point, uint16_t num)
{
    const TrackingParams *params = &inst->params;
    const GTRACK_allocationParams *alloc = &params->allocationParams;

    // 1. Thresholds; 5.76 = (6 / 2.5)^2 joins the ramp and the range law at 2.5 m.
    const float snrThreMax = 5.76f * alloc->snrThre;
    const float snrThreMaxObscured = 5.76f * alloc->snrThreObscured;
    const float snrThreFixed = snrThreMax / 3.0f;
    const float snrThreFixedObscured = snrThreMaxObscured / 3.0f;

    // 2.-3. The largest set of free moving points.
    CandidateSet best;
    if (!findBestSet(inst, point, num, &best)) {
        return;
    }
    const uint16_t numAllocatedPoints = best.numPoints;
    const float totalSNR = best.totalSNR;
    const GTRACK_measurementUnion mCenter = best.center;

    // 4. Raw presence from the new set.
    const GTRACK_presenceParams *presence = &params->presenceParams;
    if (inst->isPresenceDetectionEnabled && !inst->presenceDetectionRaw &&
        (numAllocatedPoints >= presence->pointsThre) &&
        (inst->isPresenceDetectionInitial || (mCenter.vector.doppler <= -presence->velocityThre))) {
        GTRACK_cartesian_position pos;
        gtrack_worldPosition(&mCenter.vector, &params->transormParams, &pos);
        if (gtrack_isPointInsideBoxes(&pos, presence->occupancyBox, presence->numOccupancyBoxes) != 0U) {
            inst->presenceDetectionRaw = true;
        }
    }

    // 5. Enough points moving fast enough.
    if ((numAllocatedPoints < alloc->pointsThre) || (std::fabs(mCenter.vector.doppler) < alloc->velocityThre)) {
        return;
    }

    // 6.-7. Behind an existing track, or outside every static box: obscured.
    bool isBehind = false;
    for (GTrack_ListElem *elem = gtrack_listGetFirst(&inst->activeList); elem != nullptr;
         elem = gtrack_listGetNext(elem)) {
        void *unit = unitOf(inst, elem);
        if (unit == nullptr) {
            continue;
        }
        GTRACK_measurementUnion uC;
        GTRACK_measurementUnion spread;
        gtrack_unitGetC(unit, uC.array);
        gtrack_unitGetSpread(unit, spread.array);
        if (gtrack_isPointBehindTarget(&mCenter.vector, &uC.vector, &spread.vector) != 0U) {
            isBehind = true;
            break;
        }
    }
    GTRACK_cartesian_position pos;
    gtrack_worldPosition(&mCenter.vector, &params->transormParams, &pos);
    const bool isInside = gtrack_isPointInsideBoxes(&pos, params->sceneryParams.staticBox,
                                                    params->sceneryParams.numStaticBoxes) != 0U;
    const bool obscured = isBehind || !isInside;

    // 8.-9. A strong enough set becomes a track.
    const float snrThreshold =
        obscured ? snrThresholdAt(mCenter.vector.range, snrThreFixedObscured, snrThreMaxObscured,
                                  alloc->snrThreObscured)
                 : snrThresholdAt(mCenter.vector.range, snrThreFixed, snrThreMax, alloc->snrThre);
    if (totalSNR > snrThreshold) {
        GTrack_ListElem *elem = gtrack_listDequeue(&inst->freeList);
        const uint8_t uid = static_cast<uint8_t>(elem->data);
        for (uint16_t i = 0U; i < numAllocatedPoints; i++) {
            inst->bestIndex[inst->allocIndexStored[i]] = uid;
        }
        inst->targetNumTotal++;
        inst->targetNumCurrent++;
        gtrack_unitStart(inst->hTrack[uid], inst->heartBeat, inst->targetNumTotal, &mCenter.vector,
                         numAllocatedPoints, isBehind);
        gtrack_listEnqueue(&inst->activeList, elem);
    }
}

// Every active track updates itself; ended tracks return to the pool.
void gtrack_moduleUpdate(GtrackModuleInstance *inst, const GTRACK_measurementPoint *point,
                         const GTRACK_measurement_vector *var, uint16_t num)
{
    GTrack_ListElem *elem = gtrack_listGetFirst(&inst->activeList);
    while (elem != nullptr) {
        GTrack_ListElem *next = gtrack_listGetNext(elem);
        void *unit = unitOf(inst, elem);
        if ((unit != nullptr) &&
            (gtrack_unitUpdate(unit, point, var, inst->bestIndex, inst->isUniqueIndex, num) == TRACK_STATE_FREE)) {
            (void)gtrack_listRemoveElement(&inst->activeList, elem);
            gtrack_unitStop(unit);
            inst->targetNumCurrent--;
            gtrack_listEnqueue(&inst->freeList, elem);
        }
        elem = next;
    }
}

// Presence: raw detection from a new set (allocation) or from a track in an
// occupancy box; the output stays on for on2offThre frames after the last.
void gtrack_modulePresence(GtrackModuleInstance *inst, uint8_t *presence)
{
    const GTRACK_presenceParams *params = &inst->params.presenceParams;
    if (inst->isPresenceDetectionEnabled) {
        for (GTrack_ListElem *elem = gtrack_listGetFirst(&inst->activeList);
             (elem != nullptr) && !inst->presenceDetectionRaw; elem = gtrack_listGetNext(elem)) {
            void *unit = unitOf(inst, elem);
            if (unit == nullptr) {
                continue;
            }
            float centre[GTRACK_NUM_DIMENSIONS];
            gtrack_unitGetMCenter(unit, centre);
            GTRACK_cartesian_position c;
            GTRACK_cartesian_position pos;
            c.posX = centre[0];
            c.posY = centre[1];
#if !defined(GTRACK_2D)
            c.posZ = centre[2];
#endif
            if (inst->params.transormParams.transformationRequired) {
                gtrack_censor2world(&c, &inst->params.transormParams, &pos);
            } else {
                pos = c;
            }
            if (gtrack_isPointInsideBoxes(&pos, params->occupancyBox, params->numOccupancyBoxes) != 0U) {
                inst->presenceDetectionRaw = true;
            }
        }
    }

    if (inst->presenceDetectionRaw) {
        inst->presenceDetectionOutput = 1U;
        inst->presenceDetectionCounter = 0U;
    } else if (inst->presenceDetectionOutput == 1U) {
        inst->presenceDetectionCounter++;
        if (inst->presenceDetectionCounter >= params->on2offThre) {
            inst->isPresenceDetectionInitial = false;
            inst->presenceDetectionOutput = 0U;
            inst->presenceDetectionCounter = 0U;
        }
    }
    if (presence != nullptr) {
        *presence = inst->presenceDetectionOutput;
    }
}

// The active tracks in allocation order.
void gtrack_moduleReport(GtrackModuleInstance *inst, GTRACK_targetDesc *t, uint16_t *tNum)
{
    uint16_t k = 0U;
    for (GTrack_ListElem *elem = gtrack_listGetFirst(&inst->activeList); elem != nullptr;
         elem = gtrack_listGetNext(elem)) {
        void *unit = unitOf(inst, elem);
        if (unit != nullptr) {
            gtrack_unitReport(unit, &t[k]);
            k++;
        }
    }
    *tNum = k;
}

// Ends every active track.
void gtrack_moduleReset(GtrackModuleInstance *inst)
{
    GTrack_ListElem *elem;
    while ((elem = gtrack_listDequeue(&inst->activeList)) != nullptr) {
        void *unit = unitOf(inst, elem);
        if (unit != nullptr) {
            gtrack_unitStop(unit);
        }
        inst->targetNumCurrent--;
        gtrack_listEnqueue(&inst->freeList, elem);
    }
}

int32_t gtrack_reset(void *handle, uint16_t currentMaxNumTracks, const GTRACK_sceneryParams *sceneryParams)
{
    auto *inst = static_cast<GtrackModuleInstance *>(handle);
    if ((inst == nullptr) || (sceneryParams == nullptr) ||
        (sceneryParams->numBoundaryBoxes > GTRACK_MAX_BOUNDARY_BOXES) ||
        (sceneryParams->numStaticBoxes > GTRACK_MAX_STATIC_BOXES)) {
        return GTRACK_EINVAL;
    }
    gtrack_moduleReset(inst);
    inst->currentMaxNumTracks = (currentMaxNumTracks < inst->maxNumTracks) ? currentMaxNumTracks : inst->maxNumTracks;
    inst->params.sceneryParams = *sceneryParams;
    gtrack_sceneryDefaults(&inst->params.sceneryParams);
    return 0;
}

}  // extern "C"
