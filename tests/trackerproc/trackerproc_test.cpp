// Tracker unit: two crossing targets keep their tracks; configuration
// checks and resources; the spherical conversion against an independent
// formula.
#include <gtest/gtest.h>

#include <datapath/dpu/trackerproc/trackerproc.h>

#include <cmath>
#include <cstring>

#include "../gtrack/hooks.h"

namespace {

constexpr uint16_t kMaxPoints = 64U;

DPU_TrackerProc_Config baseConfig()
{
    DPU_TrackerProc_Config c;
    std::memset(&c, 0, sizeof(c));
    DPU_TrackerProc_StaticConfig &s = c.staticCfg;
    s.trackingParamSet = 2U;  // the configuration's records go into row 1
    s.gatingParams = {3.0f, {{1.5f, 1.5f, 2.0f, 6.0f}}};
    s.allocationParams = {20.0f, 20.0f, 0.1f, 3U, 1.0f, 2.0f};
    s.stateParams = {3U, 3U, 10U, 100U, 5U, 600U};
    s.accelerationParams[0] = s.accelerationParams[1] = s.accelerationParams[2] = 1.0f;
    s.isCliCmdMaxAccelParamReceived = 1U;
    GTRACK_moduleConfig &m = s.gtrackModuleConfig;
    m.stateVectorType = GTRACK_STATE_VECTORS_3DA;
    m.maxNumPoints = kMaxPoints;
    m.maxNumTracks = 10U;
    m.maxRadialVelocity = 5.0f;
    m.radialVelocityResolution = 0.1f;
    m.deltaT = 0.1f;
    return c;
}

class TrackerUnit : public ::testing::Test {
protected:
    DPU_TrackerProc_Handle h = nullptr;
    DPU_TrackerProc_Config cfg = baseConfig();

    void SetUp() override
    {
        hooks::reset();
        int32_t err = -1;
        h = DPU_TrackerProc_init(&err);
        EXPECT_EQ(0, err);
        ASSERT_NE(nullptr, h);
    }
};

// Points of a target at (x, y, 0) moving at (vx, vy): six points within
// 0.1 m, each with the radial velocity of its position.
int addTarget(DPIF_PointCloudCartesianExt *p, int n, double x, double y, double vx, double vy)
{
    static const double kOffsets[6][2] = {{0, 0}, {0.1, 0}, {-0.1, 0}, {0, 0.1}, {0, -0.1}, {0.07, 0.07}};
    for (const auto &o : kOffsets) {
        const double px = x + o[0];
        const double py = y + o[1];
        const double r = std::sqrt(px * px + py * py);
        p[n++] = {static_cast<float>(px), static_cast<float>(py), 0.0f, static_cast<float>((px * vx + py * vy) / r),
                  30.0f, 1.0f};
    }
    return n;
}

// Two people cross in front of the sensor, one at 4 m moving right, one at
// 4.8 m moving left; their azimuths cross at frame 20. Each keeps one
// track, with one id, within 0.2 m of the truth once the track is active,
// and reports its walking velocity once settled.
TEST_F(TrackerUnit, TwoCrossingTargetsKeepTheirTracks)
{
    ASSERT_EQ(0, DPU_TrackerProc_config(h, &cfg));
    uint32_t idA = 0xFFU, idB = 0xFFU;
    int framesWithBoth = 0;
    for (int f = 0; f < 45; f++) {
        const double t = 0.1 * f;
        const double ax = -2.0 + 1.0 * t, ay = 4.0;
        const double bx = 2.0 - 1.0 * t, by = 4.8;
        DPIF_PointCloudCartesianExt pts[kMaxPoints];
        int n = addTarget(pts, 0, ax, ay, 1.0, 0.0);
        n = addTarget(pts, n, bx, by, -1.0, 0.0);
        DPU_TrackerProc_OutParams out;
        ASSERT_EQ(0, DPU_TrackerProc_process(h, static_cast<uint32_t>(n), pts, &out));
        ASSERT_LE(out.numTargets, 2U) << "frame " << f;
        if (out.numTargets < 2U) {
            ASSERT_LT(f, 10) << "tracks lost at frame " << f;
            continue;
        }
        EXPECT_EQ(static_cast<uint32_t>(n), out.numIndices);
        framesWithBoth++;
        for (uint32_t k = 0; k < 2U; k++) {
            const trackerProc_Target &tg = out.tList[k];
            const bool isA = std::fabs(tg.posY - ay) < std::fabs(tg.posY - by);
            uint32_t &id = isA ? idA : idB;
            if (id == 0xFFU) {
                id = tg.tid;
            }
            EXPECT_EQ(id, tg.tid) << "frame " << f << ": id changed";
            EXPECT_NEAR(isA ? ax : bx, tg.posX, 0.2) << "frame " << f;
            EXPECT_NEAR(isA ? ay : by, tg.posY, 0.2) << "frame " << f;
            if (f >= 30) {
                // Settled: the velocity of the walk, +-1 m/s along x.
                EXPECT_NEAR(isA ? 1.0 : -1.0, tg.velX, 0.25) << "frame " << f;
                EXPECT_NEAR(0.0, tg.velY, 0.25) << "frame " << f;
            }
        }
        // Every point carries the id of the track it belongs to.
        for (int i = 0; i < n; i++) {
            EXPECT_EQ((i < 6) ? idA : idB, out.targetIndex[i]) << "frame " << f << " point " << i;
        }
    }
    EXPECT_NE(idA, idB);
    EXPECT_GE(framesWithBoth, 35);
}

TEST_F(TrackerUnit, FramesBeforeAnyTrackReportNoIndices)
{
    ASSERT_EQ(0, DPU_TrackerProc_config(h, &cfg));
    DPIF_PointCloudCartesianExt pts[kMaxPoints];
    // Still points seed no track.
    const int n = addTarget(pts, 0, 0.0, 3.0, 0.0, 0.0);
    DPU_TrackerProc_OutParams out;
    ASSERT_EQ(0, DPU_TrackerProc_process(h, static_cast<uint32_t>(n), pts, &out));
    EXPECT_EQ(0U, out.numTargets);
    EXPECT_EQ(0U, out.numIndices);
    // The index array still holds the frame's marks.
    for (int i = 0; i < n; i++) {
        EXPECT_GE(out.targetIndex[i], GTRACK_MARK_GHOST) << i;
    }
}

// More points than maxNumPoints: the first maxNumPoints are tracked.
TEST_F(TrackerUnit, PointsBeyondTheLimitAreNotTracked)
{
    cfg.staticCfg.gtrackModuleConfig.maxNumPoints = 6U;
    ASSERT_EQ(0, DPU_TrackerProc_config(h, &cfg));
    DPIF_PointCloudCartesianExt pts[kMaxPoints];
    DPU_TrackerProc_OutParams out{};
    for (int f = 0; f < 8; f++) {
        int n = addTarget(pts, 0, 0.0, 3.0 + 0.1 * f, 0.0, 1.0);
        n = addTarget(pts, n, 9.0, 9.0, 0.0, 1.0);  // beyond the limit
        ASSERT_EQ(0, DPU_TrackerProc_process(h, static_cast<uint32_t>(n), pts, &out));
    }
    ASSERT_EQ(1U, out.numTargets);
    EXPECT_EQ(6U, out.numIndices);
    EXPECT_NEAR(3.7, out.tList[0].posY, 0.2);
}

TEST_F(TrackerUnit, TrackLimitIsCheckedBeforeAnythingIsAllocated)
{
    cfg.staticCfg.gtrackModuleConfig.maxNumTracks = 11U;
    EXPECT_EQ(DPU_TRACKERPROC_ETRACKS, DPU_TrackerProc_config(h, &cfg));
    EXPECT_EQ(0U, hooks::allocations());
    cfg.staticCfg.gtrackModuleConfig.maxNumTracks = 10U;
    EXPECT_EQ(0, DPU_TrackerProc_config(h, &cfg));
}

// A second configuration releases the first one's buffers and tracker; a
// failed one keeps the working configuration and leaks nothing.
TEST_F(TrackerUnit, ReconfigurationNeitherLeaksNorLosesTheWorkingSetUp)
{
    ASSERT_EQ(0, DPU_TrackerProc_config(h, &cfg));
    const uint32_t live = hooks::liveBlocks();
    ASSERT_EQ(0, DPU_TrackerProc_config(h, &cfg));
    EXPECT_EQ(live, hooks::liveBlocks());

    for (int32_t failAt = 0; failAt < 4; failAt++) {
        hooks::failAllocationAt(failAt);
        EXPECT_EQ(DPU_TRACKERPROC_ENOMEM, DPU_TrackerProc_config(h, &cfg)) << failAt;
        EXPECT_EQ(live, hooks::liveBlocks()) << failAt;
        DPIF_PointCloudCartesianExt pts[kMaxPoints];
        const int n = addTarget(pts, 0, 0.0, 3.0, 0.0, 1.0);
        DPU_TrackerProc_OutParams out;
        EXPECT_EQ(0, DPU_TrackerProc_process(h, static_cast<uint32_t>(n), pts, &out)) << failAt;
    }
    EXPECT_EQ(0U, hooks::sizeMismatches());
    EXPECT_EQ(0U, hooks::unknownReleases());
}

// Overwrites the stack below the caller, where config's locals lay.
__attribute__((noinline)) void scrubStack()
{
    volatile uint8_t scrub[1024];
    for (uint32_t i = 0U; i < sizeof(scrub); i++) {
        scrub[i] = 0x55U;
    }
}

// The selected row receives the configuration's records; the module
// configuration points to a record that outlives the call.
TEST_F(TrackerUnit, ParameterSetRowAndAdvancedParameters)
{
    cfg.staticCfg.accelerationParams[1] = 3.5f;
    ASSERT_EQ(0, DPU_TrackerProc_config(h, &cfg));
    const GTRACK_moduleConfig &m = cfg.staticCfg.gtrackModuleConfig;
    EXPECT_FLOAT_EQ(1.5f, appGatingParamTable[1].limits.depth);
    EXPECT_EQ(3U, appAllocationParamTable[1].pointsThre);
    EXPECT_FLOAT_EQ(3.5f, appMaxAccelerationParams[1][1]);
    EXPECT_FLOAT_EQ(3.5f, m.maxAcceleration[1]);
    EXPECT_FLOAT_EQ(0.0f, m.initialRadialVelocity);
    ASSERT_NE(nullptr, m.advParams);
    scrubStack();
    EXPECT_EQ(&appGatingParamTable[1], m.advParams->gatingParams);
    EXPECT_EQ(&appStateParamTable[1], m.advParams->stateParams);
    EXPECT_EQ(3U, m.advParams->stateParams->det2actThre);
    EXPECT_FLOAT_EQ(6.0f, appGatingParamTable[0].limits.width);  // row 0 untouched

    cfg.staticCfg.trackingParamSet = 0U;
    ASSERT_EQ(0, DPU_TrackerProc_config(h, &cfg));
    EXPECT_EQ(nullptr, m.advParams);
}

TEST_F(TrackerUnit, StatusCodes)
{
    DPIF_PointCloudCartesianExt pts[2] = {};
    DPU_TrackerProc_OutParams out;
    EXPECT_EQ(DPU_TRACKERPROC_EINVAL, DPU_TrackerProc_process(h, 2U, pts, &out)) << "not configured";
    EXPECT_EQ(DPU_TRACKERPROC_EINVAL, DPU_TrackerProc_config(nullptr, &cfg));
    EXPECT_EQ(DPU_TRACKERPROC_EINVAL, DPU_TrackerProc_config(h, nullptr));
    ASSERT_EQ(0, DPU_TrackerProc_config(h, &cfg));
    EXPECT_EQ(DPU_TRACKERPROC_EINVAL, DPU_TrackerProc_process(nullptr, 2U, pts, &out));
    EXPECT_EQ(DPU_TRACKERPROC_EINVAL, DPU_TrackerProc_process(h, 2U, nullptr, &out));
    EXPECT_EQ(0, DPU_TrackerProc_control(h, DPU_TrackerProc_Cmd_sensorTiltCfg, nullptr, 0U));
    EXPECT_EQ(DPU_TRACKERPROC_ECMD, DPU_TrackerProc_control(h, static_cast<DPU_TrackerProc_Cmd>(1), nullptr, 0U));
    EXPECT_EQ(DPU_TRACKERPROC_EINVAL, DPU_TrackerProc_control(nullptr, DPU_TrackerProc_Cmd_sensorTiltCfg, nullptr, 0U));
    EXPECT_EQ(DPU_TRACKERPROC_EINVAL, DPU_TrackerProc_deinit(nullptr));
    EXPECT_EQ(0, DPU_TrackerProc_deinit(h));
    trackerProc_Point sph;
    EXPECT_EQ(DPU_TRACKERPROC_EINVAL, DPU_TrackerProc_CartesianToSpherical(1U, nullptr, &sph));
    EXPECT_EQ(DPU_TRACKERPROC_EINVAL, DPU_TrackerProc_CartesianToSpherical(1U, pts, nullptr));
    EXPECT_EQ(0, DPU_TrackerProc_CartesianToSpherical(0U, pts, &sph));
}

// Against azimuth = atan2(x, y) and elevation = atan2(z, sqrt(x^2 + y^2)) in
// double precision; points on or near the axes stay finite.
TEST(TrackerUnitSpherical, MatchesAnIndependentFormula)
{
    const DPIF_PointCloudCartesianExt pts[] = {
        {1.0f, 3.0f, 0.5f, -1.5f, 12.0f, 1.0f}, {-2.0f, 1.0f, -0.3f, 0.5f, 7.0f, 1.0f},
        {0.0f, 5.0f, 0.0f, 0.0f, 1.0f, 1.0f},   {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f},
        {-1.0f, 1e-7f, 1e-7f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 2.0f, 0.0f, 1.0f, 1.0f},
        {1e-6f, 0.0f, -3.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.7f, 3.0f, 1.0f},
    };
    constexpr int n = sizeof(pts) / sizeof(pts[0]);
    trackerProc_Point sph[n];
    ASSERT_EQ(0, DPU_TrackerProc_CartesianToSpherical(n, pts, sph));
    for (int i = 0; i < n; i++) {
        const double x = pts[i].x, y = pts[i].y, z = pts[i].z;
        const double horiz = std::sqrt(x * x + y * y);
        EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), sph[i].range, 1e-5) << i;
        EXPECT_NEAR(std::atan2(z, horiz), sph[i].elevation, 2e-3) << i;
        if (horiz > 1e-3) {
            EXPECT_NEAR(std::atan2(x, y), sph[i].azimuth, 2e-3) << i;
        }
        EXPECT_TRUE(std::isfinite(sph[i].azimuth)) << i;
        EXPECT_FLOAT_EQ(pts[i].velocity, sph[i].doppler) << i;
        EXPECT_FLOAT_EQ(pts[i].snr, sph[i].snr) << i;
    }
    EXPECT_FLOAT_EQ(0.0f, sph[5].azimuth);  // straight above
    EXPECT_FLOAT_EQ(0.0f, sph[7].range);    // the origin
    EXPECT_FLOAT_EQ(0.0f, sph[7].elevation);
}

}  // namespace
