// Motion and presence unit: zone states over scenes of a person walking
// into a zone, sitting still and leaving; histories, geometry, output
// format and the unit's checks.
#include <gtest/gtest.h>

#include <datapath/dpu/mpdproc/mpdproc.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int kMaxPts = 2 * MPD_MAX_NUM_POINTS + 20;

// Zone 0 around (0, 2) where the person is; zone 1 beside it stays empty.
// Major motion: 5 points enter MAJOR; a 4-frame history below 10 points for
// 3 frames leaves it. Minor motion: 3 points enter MINOR (mode 2); a 5-frame
// history below 6 points for 4 frames leaves it.
class MpdScene : public ::testing::Test {
protected:
    DPU_MpdProc_Config cfg{};
    mpdProc_MotionTracker zones[MPD_MAX_NUM_BOUNDARY_BOXES]{};
    DPIF_PointCloudCartesianExt major[kMaxPts]{};
    DPIF_PointCloudCartesianExt minor[kMaxPts]{};
    uint16_t numMajor = 0;
    uint16_t numMinor = 0;
    uint8_t zoneState[8]{};
    DPU_MpdProc_Handle h = nullptr;

    void SetUp() override
    {
        int32_t err = -1;
        h = DPU_MpdProc_init(&err);
        ASSERT_EQ(0, err);
        DPU_MpdProc_StaticConfig &s = cfg.staticCfg;
        s.motionMode = MPD_MOTION_MODE_BOTH;
        s.sceneryParams.numBoundaryBoxes = 2;
        s.sceneryParams.boundaryBox[0] = {-1.0f, 1.0f, 1.0f, 3.0f, -1.0f, 3.0f};
        s.sceneryParams.boundaryBox[1] = {2.0f, 4.0f, 1.0f, 3.0f, -1.0f, 3.0f};
        s.clusterParams = {1U, 0.5f, 3U};
        s.majorStateParamCfg = {5U, 3U, 1e6f, 10U, 1000U, 1e9f, 4U, 3U};
        s.minorStateParamCfg = {3U, 2U, 1e6f, 6U, 6U, 1e9f, 5U, 4U};
        prepareZones(4, 5);
        cfg.res = {&numMajor, &numMinor, major, minor, zones};
    }

    void prepareZones(int majorSize, int minorSize)
    {
        std::memset(zones, 0, sizeof(zones));
        for (mpdProc_MotionTracker &z : zones) {
            z.pointHistBufferMajor.bufferSize = majorSize;
            z.snrHistBufferMajor.bufferSize = majorSize;
            z.pointHistBufferMinor.bufferSize = minorSize;
            z.snrHistBufferMinor.bufferSize = minorSize;
        }
    }

    // n points on a small circle around (cx, cy), snr 10 each.
    static void cluster(DPIF_PointCloudCartesianExt *p, int n, float cx, float cy)
    {
        for (int i = 0; i < n; i++) {
            const float dx = 0.1f * static_cast<float>((i % 3) - 1);
            const float dy = 0.1f * static_cast<float>(((i / 3) % 3) - 1);
            p[i] = {cx + dx, cy + dy, 0.0f, 0.0f, 10.0f, 0.0f};
        }
    }

    // Major motion only, one point enough for a cluster and for the MAJOR
    // state; returns the scenery for the test to place sensor and boxes.
    mpdProc_SceneryParams &onePointMakesMajorMotion()
    {
        cfg.staticCfg.motionMode = MPD_MOTION_MODE_MAJOR;
        cfg.staticCfg.clusterParams.minPoints = 1;
        cfg.staticCfg.majorStateParamCfg.pointThre1 = 1;
        return cfg.staticCfg.sceneryParams;
    }

    // Configures the unit and processes one frame of the single point p.
    void processOnePoint(const DPIF_PointCloudCartesianExt &p)
    {
        ASSERT_EQ(0, DPU_MpdProc_config(h, &cfg));
        numMajor = 1;
        major[0] = p;
        DPU_MpdProc_OutParams out{zoneState};
        ASSERT_EQ(0, DPU_MpdProc_process(h, &out));
    }

    // One frame with nMajor walking points and nMinor still points in zone 0.
    // In mode 3 the minor points follow the major points in one array.
    int frame(int nMajor, int nMinor)
    {
        numMajor = static_cast<uint16_t>(nMajor);
        numMinor = static_cast<uint16_t>(nMinor);
        cluster(major, nMajor, 0.0f, 2.0f);
        if (cfg.staticCfg.motionMode == MPD_MOTION_MODE_BOTH) {
            cluster(major + nMajor, nMinor, 0.2f, 2.1f);
        } else {
            cluster(minor, nMinor, 0.2f, 2.1f);
        }
        DPU_MpdProc_OutParams out{zoneState};
        EXPECT_EQ(0, DPU_MpdProc_process(h, &out));
        return zones[0].state;
    }
};

struct Phase {
    int frames;
    int major;
    int minor;
};
struct Expect {
    int fromFrame;
    int state;
};
struct Scenario {
    const char *name;
    uint8_t mode;
    Phase phases[6];
    Expect expect[7];
};

// Frame numbers follow from the thresholds:
// - walking (6 points >= 5) enters MAJOR in its first frame;
// - after walking ends at frame w, the 4-frame major history of 6 per frame
//   falls below 10 at w + 2, so the third low frame (w + 4) leaves MAJOR;
// - after sitting (4 still points) ends at frame e, the 5-frame minor history
//   falls below 6 at e + 3, so the fourth low frame (e + 6) leaves MINOR.
const Scenario kScenarios[] = {
    // Walk in at 3, walk until 8, sit 9..24, leave at 25; then walk through
    // again 35..40 without sitting: MINOR lasts its full 4 frames, 45..48
    // (its count towards EMPTY restarts on entry).
    {"walk, sit, leave, walk through",
     MPD_MOTION_MODE_BOTH,
     {{3, 0, 0}, {6, 6, 0}, {16, 0, 4}, {10, 0, 0}, {6, 6, 0}, {12, 0, 0}},
     {{0, MPD_STATE_EMPTY}, {3, MPD_STATE_MAJOR}, {13, MPD_STATE_MINOR}, {31, MPD_STATE_EMPTY},
      {35, MPD_STATE_MAJOR}, {45, MPD_STATE_MINOR}, {49, MPD_STATE_EMPTY}}},
    // Major motion only: MAJOR leaves straight to EMPTY.
    {"major only",
     MPD_MOTION_MODE_MAJOR,
     {{3, 0, 0}, {6, 6, 0}, {16, 0, 4}, {4, 0, 0}, {0, 0, 0}, {0, 0, 0}},
     {{0, MPD_STATE_EMPTY}, {3, MPD_STATE_MAJOR}, {13, MPD_STATE_EMPTY}, {99, 0}, {99, 0}, {99, 0}, {99, 0}}},
    // Minor motion only: sitting enters MINOR in its first frame.
    {"minor only",
     MPD_MOTION_MODE_MINOR,
     {{3, 0, 0}, {6, 6, 0}, {16, 0, 4}, {10, 0, 0}, {0, 0, 0}, {0, 0, 0}},
     {{0, MPD_STATE_EMPTY}, {9, MPD_STATE_MINOR}, {31, MPD_STATE_EMPTY}, {99, 0}, {99, 0}, {99, 0}, {99, 0}}},
};

TEST_F(MpdScene, ZoneStatesFollowTheScene)
{
    for (const Scenario &sc : kScenarios) {
        cfg.staticCfg.motionMode = sc.mode;
        prepareZones(4, 5);
        ASSERT_EQ(0, DPU_MpdProc_config(h, &cfg));
        int f = 0;
        int expected = MPD_STATE_EMPTY;
        int next = 0;
        bool extra = false;
        for (const Phase &ph : sc.phases) {
            for (int i = 0; i < ph.frames; i++, f++) {
                while ((next < 7) && (sc.expect[next].fromFrame == f)) {
                    expected = sc.expect[next++].state;
                }
                const int state = frame(ph.major, ph.minor);
                EXPECT_EQ(expected, state) << sc.name << ", frame " << f;
                extra = extra || (zones[1].state != MPD_STATE_EMPTY);
            }
        }
        EXPECT_FALSE(extra) << sc.name << ": the zone beside the person left EMPTY";
    }
}

TEST_F(MpdScene, HistoryHoldsTheLastBufferSizeFrames)
{
    cfg.staticCfg.motionMode = MPD_MOTION_MODE_MAJOR;
    cfg.staticCfg.clusterParams.minPoints = 1;
    cfg.staticCfg.majorStateParamCfg.stateExitThre = 1000;
    prepareZones(5, 5);
    ASSERT_EQ(0, DPU_MpdProc_config(h, &cfg));
    for (int i = 0; i < 5; i++) {
        frame(4, 0);
    }
    EXPECT_FLOAT_EQ(20.0f, zones[0].pointHistBufferMajor.sum);
    EXPECT_FLOAT_EQ(200.0f, zones[0].snrHistBufferMajor.sum);
    frame(0, 0);
    EXPECT_FLOAT_EQ(16.0f, zones[0].pointHistBufferMajor.sum);
    EXPECT_FLOAT_EQ(0.0f, zones[1].pointHistBufferMajor.sum);
}

// A frame whose SNR total is infinite (one infinite SNR, or SNRs whose sum
// exceeds the float range) leaves the history sums once it leaves the history.
TEST_F(MpdScene, HistoryForgetsAnInfiniteSnrFrame)
{
    cfg.staticCfg.motionMode = MPD_MOTION_MODE_MAJOR;
    cfg.staticCfg.clusterParams.minPoints = 1;
    cfg.staticCfg.majorStateParamCfg.stateExitThre = 1000;
    const float firstSnr[] = {INFINITY, 3.0e38f};
    for (float snr : firstSnr) {
        prepareZones(5, 5);
        ASSERT_EQ(0, DPU_MpdProc_config(h, &cfg));
        numMajor = 4;
        cluster(major, 4, 0.0f, 2.0f);
        for (int i = 0; i < 4; i++) {
            major[i].snr = snr;
        }
        DPU_MpdProc_OutParams out{zoneState};
        ASSERT_EQ(0, DPU_MpdProc_process(h, &out));
        EXPECT_EQ(INFINITY, zones[0].snrHistBufferMajor.sum) << snr;
        for (int i = 0; i < 5; i++) {
            frame(4, 0);
        }
        EXPECT_FLOAT_EQ(200.0f, zones[0].snrHistBufferMajor.sum) << snr;
        EXPECT_FLOAT_EQ(20.0f, zones[0].pointHistBufferMajor.sum) << snr;
    }
}

// The cloud is rotated by the elevation tilt and moved by the sensor
// position before clustering; a centroid on a box edge counts.
TEST_F(MpdScene, ZonesAreJudgedInWorldCoordinates)
{
    mpdProc_SceneryParams &s = onePointMakesMajorMotion();
    s.sensorPosition = {1.0f, 0.5f, 2.0f};
    s.sensorOrientation = {0.0f, 30.0f};
    s.numBoundaryBoxes = 3;
    // A point 2 m along boresight is at y = 0.5 + 2 cos 30 = 2.232 in the world.
    s.boundaryBox[0] = {0.5f, 1.5f, 2.1f, 2.4f, 0.0f, 0.0f};
    s.boundaryBox[1] = {0.5f, 1.5f, 2.4f, 2.7f, 0.0f, 0.0f};  // where it would be without the tilt
    s.boundaryBox[2] = {0.0f, 1.0f, 2.0f, 2.4f, 0.0f, 0.0f};  // x = 1.0 on its edge
    ASSERT_NO_FATAL_FAILURE(processOnePoint({0.0f, 2.0f, 0.0f, 0.0f, 5.0f, 0.0f}));
    EXPECT_EQ(MPD_STATE_MAJOR, zones[0].state);
    EXPECT_EQ(MPD_STATE_EMPTY, zones[1].state);
    EXPECT_EQ(MPD_STATE_MAJOR, zones[2].state);
}

// A sensor 2 m up, tilted 30 degrees down, sees a person standing on the
// floor 2 m in front of it (world offset (0, 2, -2) from the sensor) at
// y = 2 cos t + 2 sin t and z = 2 sin t - 2 cos t in its own frame (the world
// offset rotated up by the tilt). The unit must put the point back at
// y = 2 m; tilting the other way would put it at 2.73 m.
TEST_F(MpdScene, TiltedSensorSeesAPointOnTheFloorWhereItIs)
{
    mpdProc_SceneryParams &s = onePointMakesMajorMotion();
    s.sensorPosition = {0.0f, 0.0f, 2.0f};
    s.sensorOrientation = {0.0f, 30.0f};
    s.numBoundaryBoxes = 2;
    s.boundaryBox[0] = {-0.5f, 0.5f, 1.8f, 2.2f, 0.0f, 0.0f};
    s.boundaryBox[1] = {-0.5f, 0.5f, 2.5f, 2.9f, 0.0f, 0.0f};
    const double t = 30.0 * 3.14159265358979323846 / 180.0;
    ASSERT_NO_FATAL_FAILURE(processOnePoint({0.0f, static_cast<float>(2.0 * std::cos(t) + 2.0 * std::sin(t)),
                                             static_cast<float>(2.0 * std::sin(t) - 2.0 * std::cos(t)), 0.0f, 5.0f,
                                             0.0f}));
    EXPECT_EQ(MPD_STATE_MAJOR, zones[0].state);
    EXPECT_EQ(MPD_STATE_EMPTY, zones[1].state);
}

TEST_F(MpdScene, OutputPacksTwoBitsPerZone)
{
    cfg.staticCfg.sceneryParams.numBoundaryBoxes = 5;
    cfg.staticCfg.majorStateParamCfg.stateExitThre = 1000;
    cfg.staticCfg.minorStateParamCfg.stateExitThre = 1000;
    const int states[5] = {MPD_STATE_MAJOR, MPD_STATE_MINOR, MPD_STATE_EMPTY, MPD_STATE_MINOR, MPD_STATE_MAJOR};
    for (int z = 0; z < 5; z++) {
        zones[z].state = states[z];
    }
    ASSERT_EQ(0, DPU_MpdProc_config(h, &cfg));
    std::memset(zoneState, 0xEE, sizeof(zoneState));
    numMajor = 0;
    numMinor = 0;
    DPU_MpdProc_OutParams out{zoneState};
    ASSERT_EQ(0, DPU_MpdProc_process(h, &out));
    EXPECT_EQ(5, zoneState[0]);
    EXPECT_EQ(0x46, zoneState[1]);
    EXPECT_EQ(0x02, zoneState[2]);
    EXPECT_EQ(0xEE, zoneState[3]);
}

// More points than a motion class holds: the first 50 are clustered.
TEST_F(MpdScene, PointsBeyondTheLimitAreIgnored)
{
    cfg.staticCfg.motionMode = MPD_MOTION_MODE_MAJOR;
    ASSERT_EQ(0, DPU_MpdProc_config(h, &cfg));
    frame(MPD_MAX_NUM_POINTS + 20, 0);
    EXPECT_FLOAT_EQ(static_cast<float>(MPD_MAX_NUM_POINTS), zones[0].pointHistBufferMajor.sum);
}

// A cluster needs at least minPoints points, however large the setting:
// no frame of at most 50 points reaches 40000.
TEST_F(MpdScene, LargeMinimumClusterSizeFormsNoCluster)
{
    cfg.staticCfg.motionMode = MPD_MOTION_MODE_MAJOR;
    const uint16_t sizes[] = {7U, 32768U, 40000U, 65535U};
    for (uint16_t minPoints : sizes) {
        cfg.staticCfg.clusterParams.minPoints = minPoints;
        prepareZones(4, 5);
        ASSERT_EQ(0, DPU_MpdProc_config(h, &cfg));
        EXPECT_EQ(MPD_STATE_EMPTY, frame(6, 0)) << minPoints;
        EXPECT_FLOAT_EQ(0.0f, zones[0].pointHistBufferMajor.sum) << minPoints;
    }
}

TEST_F(MpdScene, RefusesWhatItCannotProcess)
{
    DPU_MpdProc_OutParams out{zoneState};
    EXPECT_EQ(DPU_MPDPROC_EINVAL, DPU_MpdProc_process(h, &out)) << "not configured";
    EXPECT_EQ(DPU_MPDPROC_EINVAL, DPU_MpdProc_config(nullptr, &cfg));
    EXPECT_EQ(DPU_MPDPROC_EINVAL, DPU_MpdProc_config(h, nullptr));
    EXPECT_EQ(DPU_MPDPROC_EINVAL, DPU_MpdProc_process(nullptr, &out));
    EXPECT_EQ(DPU_MPDPROC_EINVAL, DPU_MpdProc_deinit(nullptr));
    EXPECT_EQ(0, DPU_MpdProc_deinit(h));

    DPU_MpdProc_Config bad = cfg;
    bad.staticCfg.sceneryParams.numBoundaryBoxes = MPD_MAX_NUM_BOUNDARY_BOXES + 1;
    EXPECT_EQ(DPU_MPDPROC_EINVAL, DPU_MpdProc_config(h, &bad));
    bad = cfg;
    bad.staticCfg.sceneryParams.numBoundaryBoxes = MPD_MAX_NUM_BOUNDARY_BOXES;
    EXPECT_EQ(0, DPU_MpdProc_config(h, &bad));
    bad = cfg;
    bad.staticCfg.motionMode = 0;
    EXPECT_EQ(DPU_MPDPROC_EINVAL, DPU_MpdProc_config(h, &bad));
    bad = cfg;
    bad.res.numDetMinor = nullptr;
    EXPECT_EQ(DPU_MPDPROC_EINVAL, DPU_MpdProc_config(h, &bad));
    bad.staticCfg.motionMode = MPD_MOTION_MODE_MAJOR;  // the minor count is not read
    EXPECT_EQ(0, DPU_MpdProc_config(h, &bad));

    // A zone record whose history would be indexed outside its buffer.
    ASSERT_EQ(0, DPU_MpdProc_config(h, &cfg));
    zones[1].snrHistBufferMinor.bufferSize = MPD_MAX_HIST_BUFFER_SIZE + 1;
    const mpdProc_MotionTracker before = zones[0];
    EXPECT_EQ(DPU_MPDPROC_EINVAL, DPU_MpdProc_process(h, &out));
    EXPECT_EQ(0, std::memcmp(&before, &zones[0], sizeof(before)));
    zones[1].snrHistBufferMinor.bufferSize = 5;
    zones[1].snrHistBufferMinor.oldest = 5;
    EXPECT_EQ(DPU_MPDPROC_EINVAL, DPU_MpdProc_process(h, &out));
    zones[1].snrHistBufferMinor.oldest = 4;
    EXPECT_EQ(0, DPU_MpdProc_process(h, &out));
}

}  // namespace
