// Group tracker delete: releases a tracker instance, its track units and
// its arrays, each with the size it was allocated with.
#include <alg/gtrack/include/gtrack_int.h>

namespace {

// Frees with the byte size recomputed from the same count and element type the creator allocated
// with. A null pointer is an array that was never allocated because an earlier allocation failed,
// and it is skipped.
template <typename T>
void freeArray(T *array, uint32_t count)
{
    if (array != nullptr) {
        gtrack_free(array, count * static_cast<uint32_t>(sizeof(T)));
    }
}

}  // namespace

extern "C" {

void gtrack_delete(void *handle)
{
    auto *inst = static_cast<GtrackModuleInstance *>(handle);
    if (inst == nullptr) {
        return;
    }
    // The units must be deleted before hTrack is freed, because their handles live in it. Null
    // entries are units that were never created, or whose creation failed.
    if (inst->hTrack != nullptr) {
        for (uint16_t i = 0U; i < inst->maxNumTracks; i++) {
            if (inst->hTrack[i] != nullptr) {
                gtrack_unitDelete(inst->hTrack[i]);
            }
        }
    }
    constexpr uint32_t kMatrixElements = GTRACK_STATE_VECTOR_SIZE * GTRACK_STATE_VECTOR_SIZE;
    // Derived from maxNumPoints by the same macro the creator used, so the two bit arrays are
    // freed with their allocated size.
    const uint32_t bitBytes = GTRACK_BIT_ARRAY_BYTES(inst->maxNumPoints);
    freeArray(inst->hTrack, inst->maxNumTracks);
    freeArray(inst->params.F, kMatrixElements);
    freeArray(inst->params.Q, kMatrixElements);
    freeArray(inst->bestScore, inst->maxNumPoints);
    freeArray(inst->bestIndex, inst->maxNumPoints);
    freeArray(inst->isUniqueIndex, bitBytes);
    freeArray(inst->isStaticIndex, bitBytes);
    freeArray(inst->allocIndexCurrent, inst->maxNumPoints);
    freeArray(inst->allocIndexStored, inst->maxNumPoints);
    freeArray(inst->uidElem, inst->maxNumTracks);
    // The instance goes last, because every array pointer above is read from it.
    gtrack_free(inst, sizeof(GtrackModuleInstance));
}

}  // extern "C"
