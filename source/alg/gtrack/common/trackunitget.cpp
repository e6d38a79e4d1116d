// Group tracker unit get: copies of a track's predicted measurement,
// measured centroid, spread and Cartesian centre.
#include <cstring>

#include <alg/gtrack/include/gtrack_int.h>

extern "C" {

void gtrack_unitGetH(void *handle, float *H)
{
    const auto *inst = static_cast<const GtrackUnitInstance *>(handle);
    std::memcpy(H, inst->H_s.array, sizeof(inst->H_s.array));
}

void gtrack_unitGetC(void *handle, float *C)
{
    const auto *inst = static_cast<const GtrackUnitInstance *>(handle);
    std::memcpy(C, inst->uCenter.array, sizeof(inst->uCenter.array));
}

void gtrack_unitGetSpread(void *handle, float *spread)
{
    const auto *inst = static_cast<const GtrackUnitInstance *>(handle);
    std::memcpy(spread, inst->estSpread.array, sizeof(inst->estSpread.array));
}

void gtrack_unitGetMCenter(void *handle, float *mCenter)
{
    const auto *inst = static_cast<const GtrackUnitInstance *>(handle);
    std::memcpy(mCenter, &inst->uPos, sizeof(inst->uPos));
}

}  // extern "C"
