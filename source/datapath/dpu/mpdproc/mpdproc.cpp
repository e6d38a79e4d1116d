// Motion and presence detection: clustering, zone assignment, histories and
// the per-zone state machine.
#include "mpdproc.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dbscan.h"

// The zone code and the clustering share one array size: the point copy in assignPointsToZones
// holds MPD_MAX_NUM_POINTS entries and goes whole to dbscan, and cluster numbers fill per-zone
// lists of MPD_MAX_NUM_CLUSTERS entries, so a mismatch stops the build here instead of overrunning
// an array at run time.
static_assert(MPD_MAX_NUM_POINTS == DBSCAN_MAX_POINTS, "one point limit");
static_assert(MPD_MAX_NUM_CLUSTERS == DBSCAN_MAX_CLUSTERS, "one cluster limit");

namespace {

// The unit's state: the configuration copied by DPU_MpdProc_config and the flag
// DPU_MpdProc_process checks before running; res.zones points at caller-owned records that persist
// across frames.
struct MPDProcObj {
    DPU_MpdProc_StaticConfig staticCfg;
    DPU_MpdProc_HW_Resources res;
    bool configured;
};

// Totals of one frame per zone.
struct motionTrackerLocal {
    // 1-based cluster numbers whose centroids fell in the zone this frame, in cluster order; the
    // count of entries written is not stored.
    int clusterIndexArrayMajor[MPD_MAX_NUM_CLUSTERS];
    // These totals feed both the entry test in stateMachine and the zone's history buffers.
    float totalSnrMajor;
    int numPointsMajor;
    int clusterIndexArrayMinor[MPD_MAX_NUM_CLUSTERS];
    float totalSnrMinor;
    int numPointsMinor;
};

constexpr double kPi = 3.14159265358979323846;

// One static instance: DPU_MpdProc_init clears and returns it, so every handle refers to the same
// object.
MPDProcObj gMpdProcHeapMem;

// Ring buffer with a running sum: the new value replaces slot oldest, the sum changes by the
// difference, and the index walks downward with wraparound. Example with bufferSize 3, oldest 0
// and all zeros: push 5 gives sum 5, latest 0, oldest 2; push 7 writes slot 2, sum 12, oldest 1.
// After bufferSize pushes each write replaces the value from bufferSize frames earlier, so sum is
// the total of the last bufferSize values. It needs oldest within 0..bufferSize-1, which
// validHistory checks.
void updateBuffer(mpdProc_Histbuffer *h, float x)
{
    h->sum += x - h->buffer[h->oldest];
    h->buffer[h->oldest] = x;
    if (!std::isfinite(h->sum)) {
        // An infinite (or NaN) element makes the running sum infinite or NaN
        // and taking it out again cannot undo that: the sum is taken afresh
        // from the elements held, so it is finite again once they are.
        float sum = 0.0f;
        for (int i = 0; i < h->bufferSize; i++) {
            sum += h->buffer[i];
        }
        h->sum = sum;
    }
    h->latest = h->oldest;
    h->oldest -= 1;
    if (h->oldest < 0) {
        h->oldest = h->bufferSize - 1;
    }
}

// DPU_MpdProc_process rejects the frame when any history fails this, so updateBuffer never writes
// outside buffer; whether sum matches the stored values is not checked.
bool validHistory(const mpdProc_Histbuffer &h)
{
    return (h.bufferSize >= 1) && (h.bufferSize <= MPD_MAX_HIST_BUFFER_SIZE) && (h.oldest >= 0) &&
           (h.oldest < h.bufferSize);
}

// Handles one motion class per call, chosen by isMajor: clears that class's zone totals, moves the
// points into world coordinates, clusters them, adds each cluster's totals to every zone whose box
// holds its centroid, then pushes the totals into that class's histories. A cluster inside
// overlapping boxes counts in each of them.
void assignPointsToZones(MPDProcObj *obj, motionTrackerLocal *local, const DPIF_PointCloudCartesianExt *det,
                         uint16_t numDet, uint8_t isMajor)
{
    const DPU_MpdProc_StaticConfig &cfg = obj->staticCfg;
    const mpdProc_SceneryParams &scene = cfg.sceneryParams;
    const uint32_t numZones = scene.numBoundaryBoxes;
    // Points beyond MPD_MAX_NUM_POINTS are dropped so the local copy cannot overflow.
    const uint32_t n = (numDet > MPD_MAX_NUM_POINTS) ? MPD_MAX_NUM_POINTS : numDet;

    DPIF_PointCloudCartesianExt points[MPD_MAX_NUM_POINTS];
    // Only this class's totals are cleared, so in mode BOTH the major totals from the first call
    // survive the later minor call.
    for (uint32_t z = 0U; z < numZones; z++) {
        if (isMajor != 0U) {
            local[z].totalSnrMajor = 0.0f;
            local[z].numPointsMajor = 0;
        } else {
            local[z].totalSnrMinor = 0.0f;
            local[z].numPointsMinor = 0;
        }
    }

    // Sensor frame to world frame: rotation about x by the elevation tilt,
    // then the sensor position.
    const double t = static_cast<double>(scene.sensorOrientation.elevTilt) * kPi / 180.0;
    // Only the elevation rotation and the z offset go through the transform; x and y offsets are
    // added after it.
    GTRACK_worldTransformParams wt = {};
    wt.transformationRequired = true;
    wt.isAzimuthTilted = false;
    wt.rotX.sinTheta = static_cast<float>(std::sin(t));
    wt.rotX.cosTheta = static_cast<float>(std::cos(t));
    wt.offsetZ = scene.sensorPosition.z;
    for (uint32_t i = 0U; i < n; i++) {
        // The whole point is copied first so its fields other than position reach the clustering
        // unchanged; only x, y and z are replaced.
        points[i] = det[i];
        const GTRACK_cartesian_position in = {det[i].x, det[i].y, det[i].z};
        GTRACK_cartesian_position world;
        gtrack_censor2world(&in, &wt, &world);
        points[i].x = world.posX + scene.sensorPosition.x;
        points[i].y = world.posY + scene.sensorPosition.y;
        points[i].z = world.posZ;
    }

    // The clustering takes a signed 16-bit minimum: larger settings (which
    // no frame reaches) are passed as its largest value, not wrapped negative.
    const uint16_t minPoints = cfg.clusterParams.minPoints;
    DBscanOutput clusters;
    dbscanOutputDataInit(&clusters);
    dbscan(points, static_cast<int>(n), cfg.clusterParams.maxDistance,
           static_cast<int16_t>((minPoints > INT16_MAX) ? INT16_MAX : minPoints), &clusters);

    for (uint32_t z = 0U; z < numZones; z++) {
        const GTRACK_boundaryBox &box = scene.boundaryBox[z];
        int *list = (isMajor != 0U) ? local[z].clusterIndexArrayMajor : local[z].clusterIndexArrayMinor;
        float &snr = (isMajor != 0U) ? local[z].totalSnrMajor : local[z].totalSnrMinor;
        int &count = (isMajor != 0U) ? local[z].numPointsMajor : local[z].numPointsMinor;
        int listed = 0;
        for (int c = 0; c < clusters.numClusters; c++) {
            const float cx = clusters.clusterCentroids[2 * c];
            const float cy = clusters.clusterCentroids[2 * c + 1];
            // Box edges count as inside, so a centroid on an edge shared by two boxes lands in
            // both.
            if ((box.x1 <= cx) && (cx <= box.x2) && (box.y1 <= cy) && (cy <= box.y2)) {
                // Stored as c + 1 because cluster numbers are 1-based, with 0 meaning noise.
                list[listed++] = c + 1;
                snr += clusters.clusterSNR[c];
                count += clusters.numPointsCluster[c];
            }
        }
        // Every zone gets a history entry every frame, 0 when no cluster fell in it, so old
        // activity ages out after bufferSize frames.
        mpdProc_MotionTracker &zone = obj->res.zones[z];
        if (isMajor != 0U) {
            updateBuffer(&zone.pointHistBufferMajor, static_cast<float>(count));
            updateBuffer(&zone.snrHistBufferMajor, snr);
        } else {
            updateBuffer(&zone.pointHistBufferMinor, static_cast<float>(count));
            updateBuffer(&zone.snrHistBufferMinor, snr);
        }
    }
}

// Frame entry test. Example with pointThre1 10, pointThre2 4, snrThre2 200: 12 points enter
// whatever the SNR, 5 points with SNR 250 enter, 5 points with SNR 150 do not.
bool enters(const mpdProc_MotionModeStateParamCfg &p, int points, float snr)
{
    return (points >= p.pointThre1) || ((points >= p.pointThre2) && (snr >= p.snrThre2));
}

// Per zone three states: entry is judged on this frame's totals, staying on the history sums, and
// leaving needs stateExitThre consecutive frames below the stay test, any frame above it resetting
// the count.
void stateMachine(MPDProcObj *obj, const motionTrackerLocal *local)
{
    const DPU_MpdProc_StaticConfig &cfg = obj->staticCfg;
    const mpdProc_MotionModeStateParamCfg &M = cfg.majorStateParamCfg;
    const mpdProc_MotionModeStateParamCfg &m = cfg.minorStateParamCfg;
    const uint8_t mode = cfg.motionMode;
    for (uint32_t z = 0U; z < cfg.sceneryParams.numBoundaryBoxes; z++) {
        mpdProc_MotionTracker &zone = obj->res.zones[z];
        // Computed once per zone; read in EMPTY for modes MAJOR and BOTH and in MINOR only for
        // mode BOTH.
        const bool majorNow = enters(M, local[z].numPointsMajor, local[z].totalSnrMajor);
        switch (zone.state) {
        case MPD_STATE_EMPTY:
            // In mode BOTH an empty zone is entered only through major motion; minor motion alone
            // keeps it EMPTY.
            if (mode == MPD_MOTION_MODE_MINOR) {
                if (enters(m, local[z].numPointsMinor, local[z].totalSnrMinor)) {
                    zone.state = MPD_STATE_MINOR;
                    zone.minor2emptyCount = 0;
                }
            } else if (majorNow) {
                zone.state = MPD_STATE_MAJOR;
                zone.major2minorCount = 0;
            }
            break;
        case MPD_STATE_MINOR: {
            const float points = zone.pointHistBufferMinor.sum;
            const float snr = zone.snrHistBufferMinor.sum;
            if ((mode == MPD_MOTION_MODE_BOTH) && majorNow) {
                zone.state = MPD_STATE_MAJOR;
                zone.major2minorCount = 0;
                zone.minor2emptyCount = 0;
            } else if ((points < static_cast<float>(m.pointHistThre1)) &&
                       ((points < static_cast<float>(m.pointHistThre2)) || (snr < m.snrHistThre2))) {
                zone.minor2emptyCount += 1;
                if (zone.minor2emptyCount >= m.stateExitThre) {
                    zone.state = MPD_STATE_EMPTY;
                }
            } else {
                zone.minor2emptyCount = 0;
            }
            break;
        }
        case MPD_STATE_MAJOR: {
            const float points = zone.pointHistBufferMajor.sum;
            const float snr = zone.snrHistBufferMajor.sum;
            // The same two-way test as enters, applied to the history sums.
            if ((points >= static_cast<float>(M.pointHistThre1)) ||
                ((points >= static_cast<float>(M.pointHistThre2)) && (snr >= M.snrHistThre2))) {
                zone.major2minorCount = 0;
            } else {
                zone.major2minorCount += 1;
                if (zone.major2minorCount >= M.stateExitThre) {
                    if (mode == MPD_MOTION_MODE_BOTH) {
                        // The count towards EMPTY starts afresh in every stay in MINOR.
                        zone.state = MPD_STATE_MINOR;
                        zone.minor2emptyCount = 0;
                    } else {
                        zone.state = MPD_STATE_EMPTY;
                    }
                }
            }
            break;
        }
        default:
            break;
        }
    }
}

}  // namespace

extern "C" {

// Clearing also resets configured, so processing is refused until a configuration succeeds; the
// call itself cannot fail.
DPU_MpdProc_Handle DPU_MpdProc_init(int32_t *errCode)
{
    std::memset(&gMpdProcHeapMem, 0, sizeof(gMpdProcHeapMem));
    if (errCode != nullptr) {
        *errCode = 0;
    }
    return &gMpdProcHeapMem;
}

// Validates, then copies the configuration by value; the caller's record may go away, but the
// pointers in res must stay valid for every frame. On failure nothing is stored and an earlier
// configuration stays in force. detObjMinor is required only in mode MINOR because mode BOTH
// derives it each frame.
int32_t DPU_MpdProc_config(DPU_MpdProc_Handle handle, const DPU_MpdProc_Config *config)
{
    if ((handle == nullptr) || (config == nullptr)) {
        return DPU_MPDPROC_EINVAL;
    }
    const DPU_MpdProc_StaticConfig &cfg = config->staticCfg;
    const DPU_MpdProc_HW_Resources &res = config->res;
    const uint8_t mode = cfg.motionMode;
    // readsMajor holds in modes MAJOR and BOTH, readsMinor in MINOR and BOTH.
    const bool readsMajor = (mode != MPD_MOTION_MODE_MINOR);
    const bool readsMinor = (mode != MPD_MOTION_MODE_MAJOR);
    if ((mode < MPD_MOTION_MODE_MAJOR) || (mode > MPD_MOTION_MODE_BOTH) ||
        (cfg.sceneryParams.numBoundaryBoxes > MPD_MAX_NUM_BOUNDARY_BOXES) ||
        ((cfg.sceneryParams.numBoundaryBoxes > 0U) && (res.zones == nullptr)) ||
        (readsMajor && ((res.numDetMajor == nullptr) || (res.detObjMajor == nullptr))) ||
        (readsMinor && (res.numDetMinor == nullptr)) ||
        ((mode == MPD_MOTION_MODE_MINOR) && (res.detObjMinor == nullptr))) {
        return DPU_MPDPROC_EINVAL;
    }
    MPDProcObj *obj = static_cast<MPDProcObj *>(handle);
    obj->staticCfg = cfg;
    obj->res = res;
    obj->configured = true;
    return 0;
}

// Checks all four histories of every zone before changing anything, so a rejected frame leaves
// zones and output untouched; then clusters each class the mode uses, runs the state machine and
// packs the states.
int32_t DPU_MpdProc_process(DPU_MpdProc_Handle handle, DPU_MpdProc_OutParams *out)
{
    if ((handle == nullptr) || (out == nullptr) || (out->mpdZoneState == nullptr)) {
        return DPU_MPDPROC_EINVAL;
    }
    MPDProcObj *obj = static_cast<MPDProcObj *>(handle);
    if (!obj->configured) {
        return DPU_MPDPROC_EINVAL;
    }
    const uint32_t numZones = obj->staticCfg.sceneryParams.numBoundaryBoxes;
    for (uint32_t z = 0U; z < numZones; z++) {
        const mpdProc_MotionTracker &zone = obj->res.zones[z];
        if (!validHistory(zone.pointHistBufferMajor) || !validHistory(zone.snrHistBufferMajor) ||
            !validHistory(zone.pointHistBufferMinor) || !validHistory(zone.snrHistBufferMinor)) {
            return DPU_MPDPROC_EINVAL;
        }
    }

    // Zero-initialised so a class not processed this frame reads as 0 points and 0 SNR in
    // stateMachine.
    motionTrackerLocal local[MPD_MAX_NUM_BOUNDARY_BOXES] = {};
    const DPU_MpdProc_HW_Resources &res = obj->res;
    switch (obj->staticCfg.motionMode) {
    case MPD_MOTION_MODE_BOTH: {
        // The minor-motion points follow the major-motion points.
        const uint16_t numMajor = *res.numDetMajor;
        // The minor cloud starts right after the major points in the same array, and the pointer
        // is kept in obj->res. Example: 12 major points put the first minor point at element 12.
        obj->res.detObjMinor = res.detObjMajor + numMajor;
        assignPointsToZones(obj, local, res.detObjMajor, numMajor, 1U);
        assignPointsToZones(obj, local, obj->res.detObjMinor, *res.numDetMinor, 0U);
        break;
    }
    case MPD_MOTION_MODE_MINOR:
        assignPointsToZones(obj, local, res.detObjMinor, *res.numDetMinor, 0U);
        break;
    // Only mode MAJOR reaches here, since DPU_MpdProc_config rejects modes outside 1..3.
    default:
        assignPointsToZones(obj, local, res.detObjMajor, *res.numDetMajor, 1U);
        break;
    }

    stateMachine(obj, local);

    // One count byte plus one byte per four zones. Example: 5 zones need 1 + 2 = 3 bytes; zone 4
    // goes to byte 2 bits 0-1 and zone 3 to byte 1 bits 6-7.
    const uint32_t numBytes = 1U + (numZones + 3U) / 4U;
    // Cleared first because the states are ORed into place.
    std::memset(out->mpdZoneState, 0, numBytes);
    out->mpdZoneState[0] = static_cast<uint8_t>(numZones);
    for (uint32_t z = 0U; z < numZones; z++) {
        out->mpdZoneState[1U + z / 4U] |= static_cast<uint8_t>((obj->res.zones[z].state & 3) << (2U * (z % 4U)));
    }
    return 0;
}

// Touches neither the instance nor the caller's memory.
int32_t DPU_MpdProc_deinit(DPU_MpdProc_Handle handle)
{
    return (handle == nullptr) ? DPU_MPDPROC_EINVAL : 0;
}

}  // extern "C"
