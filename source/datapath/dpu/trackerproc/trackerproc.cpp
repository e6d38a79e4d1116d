// Tracker unit: the group tracker on the datapath's point cloud.
#include "trackerproc.h"

#include <cmath>
#include <cstddef>
#include <cstring>

extern "C" {

// Rows are indexed by trackingParamSet − 1 and hold one value per axis. Config copies the selected
// row into module.maxAcceleration, and updateParamTables overwrites the row only when the static
// config says maximum accelerations were received.
float appMaxAccelerationParams[TRACKING_PARAM_SET_TABLE_ROWS][3] = {
    {2.0f, 20.0f, 0.0f}, {0.1f, 0.1f, 0.1f}, {1.0f, 1.0f, 1.0f}, {0.1f, 0.1f, 0.1f}};
// updateParamTables never writes this table; config copies the selected row's entry into
// module.initialRadialVelocity.
float appInitialRadialVelocity[TRACKING_PARAM_SET_TABLE_ROWS] = {-8.0f, 0.0f, 0.0f, 0.0f};
// updateParamTables overwrites the selected row from the static config. Config then stores that
// row's address, not a copy, in advParams.
GTRACK_gatingParams appGatingParamTable[TRACKING_PARAM_SET_TABLE_ROWS] = {
    {4.0f, {{12.0f, 6.0f, 4.0f, 12.0f}}},
    {3.0f, {{2.0f, 2.0f, 2.0f, 12.0f}}},
    {4.0f, {{6.0f, 6.0f, 4.0f, 10.0f}}},
    {2.0f, {{2.0f, 2.0f, 2.0f, 10.0f}}}};
GTRACK_allocationParams appAllocationParamTable[TRACKING_PARAM_SET_TABLE_ROWS] = {
    {100.0f, 100.0f, 1.0f, 3U, 4.0f, 2.0f},
    {60.0f, 200.0f, 0.1f, 5U, 1.5f, 2.0f},
    {40.0f, 200.0f, 0.5f, 3U, 2.0f, 2.0f},
    {60.0f, 200.0f, 0.1f, 5U, 1.5f, 2.0f}};
GTRACK_stateParams appStateParamTable[TRACKING_PARAM_SET_TABLE_ROWS] = {
    {3U, 3U, 5U, 100U, 5U, 600U},
    {10U, 5U, 50U, 100U, 5U, 600U},
    {4U, 10U, 60U, 600U, 20U, 600U},
    {10U, 5U, 10U, 100U, 5U, 600U}};
// These two tables start zeroed and get values only from the static config of the selected set.
GTRACK_presenceParams appPresenceParamTable[TRACKING_PARAM_SET_TABLE_ROWS] = {};
GTRACK_sceneryParams appSceneryParamTable[TRACKING_PARAM_SET_TABLE_ROWS] = {};

}  // extern "C"

namespace {

// process hands the unit's point array to the tracker as GTRACK_measurementPoint, so both the size
// and the snr offset must match.
static_assert(sizeof(trackerProc_Point) == sizeof(GTRACK_measurementPoint), "tracker point layout");
static_assert(offsetof(trackerProc_Point, snr) == offsetof(GTRACK_measurementPoint, snr), "tracker point layout");

// Each block is kept with its byte count because gtrack_free takes the size back.
struct Buffers {
    trackerProc_Point *pointCloud;
    uint32_t pointCloudBytes;
    trackerProc_Target *tList;
    uint32_t tListBytes;
    trackerProc_TargetIndex *tIndex;
    uint32_t tIndexBytes;
};

struct trackerProcObjType {
    void *gtrackHandle;
    uint32_t pointCloudSize;
    trackerProc_Point *pointCloud;
    trackerProc_TargetDescrHandle *targetDescrHandle;
    DPU_TrackerProc_Config pDpuCfg;
    // Set for the length of process; process and control return EBUSY while it is set.
    bool inProgress;
    // The advanced-parameter record the module configuration points to; it
    // lives as long as the unit.
    GTRACK_advancedParameters advParams;
    Buffers buffers;
    // Set only by a successful config; process returns EINVAL until then.
    bool configured;
};

// Init returns this one object, so every handle refers to the same state.
trackerProcObjType gTrackerProcHeapMem;
trackerProc_TargetDescrHandle gTrackerProcDescrpHdlHeapMem;

// Frees only non-null blocks, then zeroes the record so a second call does nothing.
void releaseBuffers(Buffers &b)
{
    if (b.pointCloud != nullptr) {
        gtrack_free(b.pointCloud, b.pointCloudBytes);
    }
    if (b.tList != nullptr) {
        gtrack_free(b.tList, b.tListBytes);
    }
    if (b.tIndex != nullptr) {
        gtrack_free(b.tIndex, b.tIndexBytes);
    }
    b = Buffers{};
}

// Allocates in order and attempts each block only if the one before succeeded. On any failure it
// frees what it got, leaves b zeroed and returns false.
bool obtainBuffers(Buffers &b, uint16_t maxNumPoints, uint16_t maxNumTracks)
{
    b = Buffers{};
    b.pointCloudBytes = static_cast<uint32_t>(maxNumPoints) * sizeof(trackerProc_Point);
    b.pointCloud = static_cast<trackerProc_Point *>(gtrack_alloc(b.pointCloudBytes, 1U));
    b.tListBytes = static_cast<uint32_t>(maxNumTracks) * sizeof(trackerProc_Target);
    b.tList = (b.pointCloud != nullptr) ? static_cast<trackerProc_Target *>(gtrack_alloc(b.tListBytes, 1U)) : nullptr;
    // The index block is maxNumPoints bytes, one per point.
    b.tIndexBytes = maxNumPoints;
    b.tIndex = (b.tList != nullptr) ? static_cast<trackerProc_TargetIndex *>(gtrack_alloc(b.tIndexBytes, 1U))
                                    : nullptr;
    if (b.tIndex == nullptr) {
        releaseBuffers(b);
        return false;
    }
    return true;
}

// Guards asin against ratios a rounding step beyond ±1, e.g. 1.0000001 becomes 1.
float clampUnit(float v)
{
    return (v > 1.0f) ? 1.0f : ((v < -1.0f) ? -1.0f : v);
}

}  // namespace

extern "C" {

// Zeroing leaves the tracker handle and buffers null and configured false.
DPU_TrackerProc_Handle DPU_TrackerProc_init(int32_t *errCode)
{
    std::memset(&gTrackerProcHeapMem, 0, sizeof(gTrackerProcHeapMem));
    if (errCode != nullptr) {
        *errCode = 0;
    }
    return &gTrackerProcHeapMem;
}

// Set 0 or any set above the table rows leaves every table untouched. Set k writes row k − 1, so
// set 2 writes row 1.
void DPU_trackerProc_updateParamTables(const DPU_TrackerProc_StaticConfig *pStaticCfg)
{
    const uint32_t set = pStaticCfg->trackingParamSet;
    if ((set < 1U) || (set > TRACKING_PARAM_SET_TABLE_ROWS)) {
        return;
    }
    const uint32_t row = set - 1U;
    appPresenceParamTable[row] = pStaticCfg->presenceParams;
    appSceneryParamTable[row] = pStaticCfg->sceneryParams;
    appGatingParamTable[row] = pStaticCfg->gatingParams;
    appAllocationParamTable[row] = pStaticCfg->allocationParams;
    appStateParamTable[row] = pStaticCfg->stateParams;
    if (pStaticCfg->isCliCmdMaxAccelParamReceived != 0U) {
        for (uint32_t i = 0U; i < 3U; i++) {
            appMaxAccelerationParams[row][i] = pStaticCfg->accelerationParams[i];
        }
    }
}

int32_t DPU_TrackerProc_config(DPU_TrackerProc_Handle handle, DPU_TrackerProc_Config *pConfigIn)
{
    if ((handle == nullptr) || (pConfigIn == nullptr)) {
        return DPU_TRACKERPROC_EINVAL;
    }
    trackerProcObjType *obj = static_cast<trackerProcObjType *>(handle);
    DPU_TrackerProc_StaticConfig &cfg = pConfigIn->staticCfg;
    GTRACK_moduleConfig &module = cfg.gtrackModuleConfig;
    // Checked before anything is allocated or changed.
    if (module.maxNumTracks > DPU_TRACKERPROC_MAX_TRACKS) {
        return DPU_TRACKERPROC_ETRACKS;
    }

    DPU_trackerProc_updateParamTables(&cfg);
    const uint32_t set = cfg.trackingParamSet;
    // Set 0 gives the tracker no advanced parameters. A set above the rows keeps whatever
    // advParams the caller put in the module config.
    if (set == 0U) {
        module.advParams = nullptr;
    } else if (set <= TRACKING_PARAM_SET_TABLE_ROWS) {
        const uint32_t row = set - 1U;
        obj->advParams.gatingParams = &appGatingParamTable[row];
        obj->advParams.allocationParams = &appAllocationParamTable[row];
        obj->advParams.stateParams = &appStateParamTable[row];
        obj->advParams.sceneryParams = &appSceneryParamTable[row];
        obj->advParams.presenceParams = &appPresenceParamTable[row];
        module.advParams = &obj->advParams;
        for (uint32_t i = 0U; i < 3U; i++) {
            module.maxAcceleration[i] = appMaxAccelerationParams[row][i];
        }
        module.initialRadialVelocity = appInitialRadialVelocity[row];
    }

    // The new buffers and tracker are made before the old ones are dropped, so a failed config
    // leaves the previous tracker running. The tables and the caller's module config have already
    // been changed by then.
    Buffers fresh;
    if (!obtainBuffers(fresh, module.maxNumPoints, module.maxNumTracks)) {
        return DPU_TRACKERPROC_ENOMEM;
    }
    int32_t err = 0;
    void *tracker = gtrack_create(&module, &err);
    if (tracker == nullptr) {
        releaseBuffers(fresh);
        return DPU_TRACKERPROC_ENOMEM;
    }

    // Everything new is in hand: the previous tracker and buffers go.
    if (obj->gtrackHandle != nullptr) {
        gtrack_delete(obj->gtrackHandle);
    }
    releaseBuffers(obj->buffers);
    obj->buffers = fresh;
    obj->gtrackHandle = tracker;
    // Copied after the edits above, so the stored module config points at obj->advParams.
    obj->pDpuCfg = *pConfigIn;
    obj->pointCloud = fresh.pointCloud;
    obj->pointCloudSize = module.maxNumPoints;
    // The shared descriptor is cleared and pointed at the new list and index blocks on every
    // config.
    std::memset(&gTrackerProcDescrpHdlHeapMem, 0, sizeof(gTrackerProcDescrpHdlHeapMem));
    obj->targetDescrHandle = &gTrackerProcDescrpHdlHeapMem;
    obj->targetDescrHandle->tList = fresh.tList;
    obj->targetDescrHandle->tIndex = fresh.tIndex;
    obj->configured = true;
    return 0;
}

// Computes range = |p|, elevation = asin(z/r) and azimuth = asin(x/(r·cos el)). For (1, 1, 0): r ≈
// 1.414, el = 0, across ≈ 1.414 and az = asin(0.707) = π/4; a point at the origin gets all zeros.
int32_t DPU_TrackerProc_CartesianToSpherical(uint16_t numPoints, const DPIF_PointCloudCartesianExt *objCartExtIn,
                                             trackerProc_Point *detObjSphericalOut)
{
    if ((objCartExtIn == nullptr) || (detObjSphericalOut == nullptr)) {
        return DPU_TRACKERPROC_EINVAL;
    }
    for (uint32_t i = 0U; i < numPoints; i++) {
        const DPIF_PointCloudCartesianExt &p = objCartExtIn[i];
        trackerProc_Point &s = detObjSphericalOut[i];
        const float r2 = p.x * p.x + p.y * p.y + p.z * p.z;
        if (r2 > 0.0f) {
            s.range = std::sqrt(r2);
            s.elevation = std::asin(clampUnit(p.z / s.range));
            const float across = s.range * std::cos(s.elevation);
            // Straight above or below the sensor the azimuth is undefined: 0.
            s.azimuth = (across > 0.0f) ? std::asin(clampUnit(p.x / across)) : 0.0f;
        } else {
            s.range = 0.0f;
            s.azimuth = 0.0f;
            s.elevation = 0.0f;
        }
        s.doppler = p.velocity;
        s.snr = p.snr;
    }
    return 0;
}

int32_t DPU_TrackerProc_process(DPU_TrackerProc_Handle handle, uint32_t numObjsIn,
                                DPIF_PointCloudCartesianExt *cfarDetObjList, DPU_TrackerProc_OutParams *outParams)
{
    if (handle == nullptr) {
        return DPU_TRACKERPROC_EINVAL;
    }
    trackerProcObjType *obj = static_cast<trackerProcObjType *>(handle);
    if (obj->inProgress) {
        return DPU_TRACKERPROC_EBUSY;
    }
    if ((cfarDetObjList == nullptr) || (outParams == nullptr) || !obj->configured) {
        return DPU_TRACKERPROC_EINVAL;
    }
    obj->inProgress = true;

    // Detections beyond the buffer size are dropped. The count came from a uint16_t maxNumPoints,
    // so the cast keeps it.
    const uint32_t mNum = (numObjsIn < obj->pointCloudSize) ? numObjsIn : obj->pointCloudSize;
    (void)DPU_TrackerProc_CartesianToSpherical(static_cast<uint16_t>(mNum), cfarDetObjList, obj->pointCloud);

    GTRACK_targetDesc targets[DPU_TRACKERPROC_MAX_TRACKS];
    uint16_t tNum = 0U;
    uint8_t presence = 0U;
    trackerProc_TargetIndex *tIndex = obj->targetDescrHandle->tIndex;
    trackerProc_Target *tList = obj->targetDescrHandle->tList;
    // The tracker fills the target array, its count, one index per point and the presence flag;
    // the other outputs are not requested.
    gtrack_step(obj->gtrackHandle, reinterpret_cast<const GTRACK_measurementPoint *>(obj->pointCloud), nullptr,
                static_cast<uint16_t>(mNum), targets, &tNum, tIndex, nullptr, &presence, nullptr);

    // The state vector holds position in S[0..2], velocity in S[3..5] and acceleration in S[6..8].
    for (uint32_t k = 0U; k < tNum; k++) {
        const GTRACK_targetDesc &t = targets[k];
        trackerProc_Target &o = tList[k];
        o.tid = t.uid;
        o.posX = t.S[0];
        o.posY = t.S[1];
        o.posZ = t.S[2];
        o.velX = t.S[3];
        o.velY = t.S[4];
        o.velZ = t.S[5];
        o.accX = t.S[6];
        o.accY = t.S[7];
        o.accZ = t.S[8];
        std::memcpy(o.ec, t.EC, sizeof(o.ec));
        o.g = t.G;
        o.confidenceLevel = t.confidenceLevel;
    }
    outParams->numTargets = tNum;
    // Indices are reported only when there are both points and tracks: 30 points with 0 tracks
    // give 0.
    outParams->numIndices = ((mNum >= 1U) && (tNum >= 1U)) ? mNum : 0U;
    outParams->presenceInd = presence;
    outParams->tList = tList;
    outParams->targetIndex = tIndex;
    // No path between setting and clearing the flag returns early.
    obj->inProgress = false;
    return 0;
}

int32_t DPU_TrackerProc_control(DPU_TrackerProc_Handle handle, DPU_TrackerProc_Cmd cmd, void *arg,
                                uint32_t argSize)
{
    (void)arg;
    (void)argSize;
    if (handle == nullptr) {
        return DPU_TRACKERPROC_EINVAL;
    }
    if (static_cast<trackerProcObjType *>(handle)->inProgress) {
        return DPU_TRACKERPROC_EBUSY;
    }
    // Only the tilt command is accepted, and it returns 0 without using arg.
    return (cmd == DPU_TrackerProc_Cmd_sensorTiltCfg) ? 0 : DPU_TRACKERPROC_ECMD;
}

// Returns 0 for any non-null handle and leaves the object as it is.
int32_t DPU_TrackerProc_deinit(DPU_TrackerProc_Handle handle)
{
    return (handle == nullptr) ? DPU_TRACKERPROC_EINVAL : 0;
}

}  // extern "C"
