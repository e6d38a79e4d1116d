// Group tracker step: one frame of the tracker, from the point cloud to the
// targets, the association marks and the presence flag.
#include <cfloat>
#include <cmath>
#include <cstring>

#include <alg/gtrack/include/gtrack_int.h>

namespace {

// Scene filter: marks each point 255 (in the scene) or 254 (outside every
// boundary box, a static point outside every static box, or in the
// boresight static zone of a ceiling-mounted sensor).
void filterScene(GtrackModuleInstance *inst, const GTRACK_measurementPoint *point, uint16_t num)
{
    const GTRACK_sceneryParams *scene = &inst->params.sceneryParams;
    const bool boresightFilter = inst->isCeilingMounted && inst->isBoresightFilteringEnabled;

    for (uint16_t n = 0U; n < num; n++) {
        inst->bestScore[n] = FLT_MAX;
        if (boresightFilter && (gtrack_isInsideBoresightStaticZone(&point[n].vector) != 0U)) {
            inst->bestIndex[n] = GTRACK_MARK_OUTSIDE;
            continue;
        }
        if (scene->numBoundaryBoxes == 0U) {
            inst->bestIndex[n] = GTRACK_MARK_UNASSIGNED;
            continue;
        }
        inst->bestIndex[n] = GTRACK_MARK_OUTSIDE;
        GTRACK_cartesian_position pos;
        gtrack_worldPosition(&point[n].vector, &inst->params.transormParams, &pos);
        if (gtrack_isPointInsideBoxes(&pos, scene->boundaryBox, scene->numBoundaryBoxes) == 0U) {
            continue;
        }
        if (std::fabs(point[n].vector.doppler) > FLT_MIN) {
            inst->bestIndex[n] = GTRACK_MARK_UNASSIGNED;
        } else if ((scene->numStaticBoxes == 0U) ||
                   (gtrack_isPointInsideBoxes(&pos, scene->staticBox, scene->numStaticBoxes) != 0U)) {
            inst->bestIndex[n] = GTRACK_MARK_UNASSIGNED;
        }
    }
}

}  // namespace

extern "C" {

void gtrack_step(void *handle, const GTRACK_measurementPoint *point, const GTRACK_measurement_vector *var,
                 uint16_t mNum, GTRACK_targetDesc *t, uint16_t *tNum, uint8_t *mIndex, uint8_t *uIndex,
                 uint8_t *presence, uint32_t *bench)
{
    (void)bench;
    auto *inst = static_cast<GtrackModuleInstance *>(handle);
    if ((inst == nullptr) || (t == nullptr) || (tNum == nullptr)) {
        return;
    }
    if (point == nullptr) {
        mNum = 0U;
    }

    inst->heartBeat++;
    inst->presenceDetectionRaw = false;
    if (mNum > inst->maxNumPoints) {
        mNum = inst->maxNumPoints;
    }

    const uint32_t bitBytes = GTRACK_BIT_ARRAY_BYTES(inst->maxNumPoints);
    std::memset(inst->isUniqueIndex, 0xFF, bitBytes);
    std::memset(inst->isStaticIndex, 0, bitBytes);

    filterScene(inst, point, mNum);
    gtrack_modulePredict(inst);
    gtrack_moduleAssociate(inst, point, mNum);
    gtrack_moduleAllocate(inst, point, mNum);
    gtrack_moduleUpdate(inst, point, var, mNum);
    gtrack_modulePresence(inst, presence);
    gtrack_moduleReport(inst, t, tNum);

    if ((uIndex != nullptr) && (mNum > 0U)) {
        std::memcpy(uIndex, inst->isUniqueIndex, GTRACK_BIT_ARRAY_BYTES(mNum));
    }
    if (mIndex != nullptr) {
        std::memcpy(mIndex, inst->bestIndex, mNum);
    }
}

}  // extern "C"
