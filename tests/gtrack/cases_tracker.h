// Test bodies of the group tracker module on synthetic scenes with fixed
// seeds: creation and release, the frame outputs, track confirmation and
// convergence, identity through a crossing, deletion, the scene filter,
// presence, and the numeric guards. Each build's test file runs them under
// its own suite names.
#ifndef GTRACK_TEST_CASES_TRACKER_H_
#define GTRACK_TEST_CASES_TRACKER_H_

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include <alg/gtrack/include/gtrack_int.h>

#include "hooks.h"
#include "rng.h"
#include "scene.h"

namespace cases {

constexpr uint16_t kD = GTRACK_NUM_DIMENSIONS;

// Clean hooks before each test; after it, nothing may be left allocated.
class TrackerTest : public ::testing::Test {
protected:
    void SetUp() override { hooks::reset(); }
    void TearDown() override
    {
        EXPECT_EQ(hooks::liveBlocks(), 0U) << "allocations left";
        EXPECT_EQ(hooks::sizeMismatches(), 0U);
        EXPECT_EQ(hooks::unknownReleases(), 0U);
        EXPECT_FALSE(hooks::exhausted());
    }
};

// ---- Creation and release ----

inline void createRefusesInvalidConfigurations()
{
    const GTRACK_STATE_VECTOR_TYPE otherType =
        (scene::kStateType == GTRACK_STATE_VECTORS_3DA) ? GTRACK_STATE_VECTORS_2DA : GTRACK_STATE_VECTORS_3DA;
    enum Field { kType, kTracks, kPoints, kDeltaT, kMaxRv, kBoundary, kStatic, kOccupancy };
    struct Case {
        Field field;
        float value;
    };
    const Case cases[] = {
        {kType, float(GTRACK_STATE_VECTORS_2DV)}, {kType, float(GTRACK_STATE_VECTORS_3DV)}, {kType, float(otherType)},
        {kType, 7.0f},          {kTracks, 0.0f},        {kTracks, 251.0f},       {kTracks, 300.0f},
        {kPoints, 0.0f},        {kDeltaT, 0.0f},        {kDeltaT, -0.05f},       {kDeltaT, NAN},
        {kMaxRv, 0.0f},         {kMaxRv, -3.0f},        {kMaxRv, INFINITY},      {kBoundary, 3.0f},
        {kStatic, 3.0f},        {kOccupancy, 3.0f},
    };
    for (const Case &c : cases) {
        scene::Setup s;
        switch (c.field) {
            case kType: s.config.stateVectorType = static_cast<GTRACK_STATE_VECTOR_TYPE>(c.value); break;
            case kTracks: s.config.maxNumTracks = static_cast<uint16_t>(c.value); break;
            case kPoints: s.config.maxNumPoints = static_cast<uint16_t>(c.value); break;
            case kDeltaT: s.config.deltaT = c.value; break;
            case kMaxRv: s.config.maxRadialVelocity = c.value; break;
            case kBoundary: s.scenery.numBoundaryBoxes = static_cast<uint8_t>(c.value); break;
            case kStatic: s.scenery.numStaticBoxes = static_cast<uint8_t>(c.value); break;
            case kOccupancy: s.presence.numOccupancyBoxes = static_cast<uint8_t>(c.value); break;
        }
        int32_t err = 0;
        EXPECT_EQ(gtrack_create(&s.config, &err), nullptr) << "field " << int(c.field) << " value " << c.value;
        EXPECT_EQ(err, GTRACK_EINVAL) << "field " << int(c.field) << " value " << c.value;
    }
    int32_t err = 0;
    EXPECT_EQ(gtrack_create(nullptr, &err), nullptr);
    EXPECT_EQ(err, GTRACK_EINVAL);
    EXPECT_EQ(hooks::liveBlocks(), 0U);

    // The largest number of tracks passes the checks (and then needs memory).
    scene::Setup s;
    s.config.maxNumTracks = GTRACK_NUM_TRACKS_MAX;
    hooks::failAllocationAt(0);
    EXPECT_EQ(gtrack_create(&s.config, &err), nullptr);
    EXPECT_EQ(err, GTRACK_ENOMEM);
}

inline void createReleasesEverythingOnAllocationFailure()
{
    scene::Setup s;
    int32_t err = -1;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    const uint32_t needed = hooks::allocations();
    gtrack_delete(h);
    // One instance, ten arrays and one record per track.
    EXPECT_EQ(needed, 11U + scene::kMaxTracks);

    for (uint32_t failAt = 0U; failAt < needed; failAt++) {
        hooks::reset();
        hooks::failAllocationAt(static_cast<int32_t>(failAt));
        err = 0;
        EXPECT_EQ(gtrack_create(&s.config, &err), nullptr) << failAt;
        EXPECT_EQ(err, GTRACK_ENOMEM) << failAt;
        EXPECT_EQ(hooks::liveBlocks(), 0U) << failAt;
        EXPECT_EQ(hooks::sizeMismatches(), 0U) << failAt;
        EXPECT_EQ(hooks::unknownReleases(), 0U) << failAt;
    }
}

inline void stepAllocatesNothingAndDeleteReleasesAll(uint32_t seed = 3U)
{
    scene::Setup s;
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    const uint32_t afterCreate = hooks::allocations();

    Rng rng(seed);
    const scene::Mover m = {-1.0f, 4.0f, 0.0f, 0.4f, 0.8f, 0.0f};
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    scene::Output out;
    for (int f = 0; f < 40; f++) {
        const uint16_t n = scene::addTarget(pts, 0U, m, f * scene::kFramePeriod, 8U, 0.25f, 20.0f, rng);
        scene::step(h, pts, n, &out);
    }
    EXPECT_EQ(out.tNum, 1U);
    EXPECT_EQ(hooks::allocations(), afterCreate);
    gtrack_delete(h);
    gtrack_delete(nullptr);
    EXPECT_EQ(hooks::liveBlocks(), 0U);
}

// ---- Frame outputs ----

inline void stepWritesMarksAndUniqueBits()
{
    scene::Setup s;
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);

    // A moving and a static point inside the box, a point outside it.
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    pts[0] = scene::measure(0.0f, 5.0f, 0.0f, 0.0f, 1.0f, 0.0f, 10.0f);
    pts[1] = scene::measure(1.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f);
    pts[2] = scene::measure(12.0f, 5.0f, 0.0f, 0.0f, 1.0f, 0.0f, 10.0f);
    for (uint16_t i = 3U; i < 9U; i++) {
        pts[i] = pts[0];
    }
    GTRACK_targetDesc t[scene::kMaxTracks];
    uint16_t tNum = 99U;
    uint8_t mIndex[scene::kMaxPoints];
    uint8_t uIndex[4];
    std::memset(uIndex, 0xA5, sizeof(uIndex));
    uint8_t presence = 7U;

    // No points: nothing written to the unique bits.
    gtrack_step(h, pts, nullptr, 0U, t, &tNum, mIndex, uIndex, &presence, nullptr);
    EXPECT_EQ(tNum, 0U);
    EXPECT_EQ(presence, 0U);
    EXPECT_EQ(uIndex[0], 0xA5);

    // Three points: one byte; nine points: two bytes.
    gtrack_step(h, pts, nullptr, 3U, t, &tNum, mIndex, uIndex, nullptr, nullptr);
    EXPECT_EQ(mIndex[0], GTRACK_MARK_UNASSIGNED);
    EXPECT_EQ(mIndex[1], GTRACK_MARK_UNASSIGNED);  // static, no static boxes
    EXPECT_EQ(mIndex[2], GTRACK_MARK_OUTSIDE);
    EXPECT_EQ(uIndex[0], 0xFF);
    EXPECT_EQ(uIndex[1], 0xA5);
    gtrack_step(h, pts, nullptr, 9U, t, &tNum, mIndex, uIndex, nullptr, nullptr);
    EXPECT_EQ(uIndex[1], 0xFF);
    EXPECT_EQ(uIndex[2], 0xA5);

    // With a static box, a static point outside it is outside the scene.
    GTRACK_sceneryParams scenery = s.scenery;
    scenery.numStaticBoxes = 1U;
    scenery.staticBox[0] = GTRACK_boundaryBox{-5.0f, 0.5f, 0.5f, 10.0f, -3.0f, 3.0f};
    ASSERT_EQ(gtrack_reset(h, scene::kMaxTracks, &scenery), 0);
    gtrack_step(h, pts, nullptr, 3U, t, &tNum, mIndex, nullptr, nullptr, nullptr);
    EXPECT_EQ(mIndex[0], GTRACK_MARK_UNASSIGNED);
    EXPECT_EQ(mIndex[1], GTRACK_MARK_OUTSIDE);
    gtrack_delete(h);
}

inline void stepTruncatesToMaxNumPoints()
{
    scene::Setup s;
    s.config.maxNumPoints = 10U;
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    GTRACK_measurementPoint pts[20];
    for (auto &p : pts) {
        p = scene::measure(20.0f, 5.0f, 0.0f, 0.0f, 1.0f, 0.0f, 10.0f);  // outside the box
    }
    uint8_t mIndex[20];
    std::memset(mIndex, 0x11, sizeof(mIndex));
    GTRACK_targetDesc t[scene::kMaxTracks];
    uint16_t tNum;
    gtrack_step(h, pts, nullptr, 20U, t, &tNum, mIndex, nullptr, nullptr, nullptr);
    EXPECT_EQ(mIndex[9], GTRACK_MARK_OUTSIDE);
    EXPECT_EQ(mIndex[10], 0x11);
    gtrack_delete(h);
}

// ---- Tracks on scenes ----

// A constant-velocity target with measurement noise is confirmed after
// det2actThre + 1 frames and its state converges to the truth.
inline void confirmsAndConvergesOnConstantVelocityTarget(uint32_t seed = 42U)
{
    scene::Setup s;
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);

    Rng rng(seed);
    const scene::Mover m = {-1.0f, 4.0f, 0.3f, 0.4f, 0.8f, 0.0f};
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    scene::Output out;
    int first = -1;
    float maxPosErr = 0.0f;
    float velErrSum[2] = {0.0f, 0.0f};
    float velErrSquares = 0.0f;
    for (int f = 0; f < 100; f++) {
        const float t = f * scene::kFramePeriod;
        const uint16_t n = scene::addTarget(pts, 0U, m, t, 8U, 0.25f, 20.0f, rng);
        scene::step(h, pts, n, &out);
        ASSERT_LE(out.tNum, 1U) << "frame " << f;
        if (out.tNum == 0U) {
            ASSERT_EQ(first, -1) << "track lost at frame " << f;
            continue;
        }
        ASSERT_TRUE(scene::isFiniteTarget(out.t[0]));
        EXPECT_EQ(out.t[0].tid, 1U);
        if (first < 0) {
            first = f;
        }
        const TrackState state = scene::unit(h, out.t[0].uid)->state;
        const int age = f - first;
        if (age < s.state.det2actThre) {
            EXPECT_EQ(state, TRACK_STATE_DETECTION) << "frame " << f;
        } else {
            EXPECT_EQ(state, TRACK_STATE_ACTIVE) << "frame " << f;
        }
        if (f >= 50) {
            const float ex = out.t[0].S[0] - m.px(t);
            const float ey = out.t[0].S[1] - m.py(t);
            const float evx = out.t[0].S[kD] - m.vx;
            const float evy = out.t[0].S[kD + 1U] - m.vy;
            maxPosErr = std::fmax(maxPosErr, std::sqrt(ex * ex + ey * ey));
            velErrSum[0] += evx;
            velErrSum[1] += evy;
            velErrSquares += evx * evx + evy * evy;
        }
    }
    EXPECT_EQ(first, 0);  // eight strong points start a track at once
    // The points scatter by +-0.25 m around the target: their centroid
    // jitters by about 5 cm from frame to frame, which the velocity follows
    // with an error of 0.1 to 0.2 m/s (root mean square), without bias.
    EXPECT_LT(maxPosErr, 0.15f);
    EXPECT_LT(std::fabs(velErrSum[0] / 50.0f), 0.05f);
    EXPECT_LT(std::fabs(velErrSum[1] / 50.0f), 0.05f);
    EXPECT_LT(std::sqrt(velErrSquares / 50.0f), 0.25f);
    gtrack_delete(h);
}

// Two targets whose paths cross, one approaching and one receding, keep
// their track ids.
inline void crossingTargetsKeepTheirIds(uint32_t seed = 1234U)
{
    scene::Setup s;
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);

    Rng rng(seed);
    // Both at (0, 6.25) at t = 2.5 s, radial velocities +1 and -1 m/s there.
    const scene::Mover a = {-2.0f, 3.75f, 0.0f, 0.8f, 1.0f, 0.0f};
    const scene::Mover b = {2.0f, 8.75f, 0.0f, -0.8f, -1.0f, 0.0f};
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    scene::Output out;
    uint32_t tidA = 0U, tidB = 0U;
    for (int f = 0; f < 100; f++) {
        const float t = f * scene::kFramePeriod;
        uint16_t n = scene::addTarget(pts, 0U, a, t, 8U, 0.2f, 20.0f, rng);
        n = scene::addTarget(pts, n, b, t, 8U, 0.2f, 20.0f, rng);
        scene::step(h, pts, n, &out);
        ASSERT_LE(out.tNum, 2U) << "frame " << f;
        if (f < 20) {
            continue;
        }
        ASSERT_EQ(out.tNum, 2U) << "frame " << f;
        const int ka = scene::nearest(out, a.px(t), a.py(t));
        const int kb = scene::nearest(out, b.px(t), b.py(t));
        if (f == 20) {
            ASSERT_NE(ka, kb);
            tidA = out.t[ka].tid;
            tidB = out.t[kb].tid;
        }
        // Away from the crossing each target is followed by its own track.
        if (std::fabs(t - 2.5f) > 0.4f) {
            EXPECT_EQ(out.t[ka].tid, tidA) << "frame " << f;
            EXPECT_EQ(out.t[kb].tid, tidB) << "frame " << f;
        }
    }
    EXPECT_EQ(static_cast<GtrackModuleInstance *>(h)->targetNumTotal, 2U);
    gtrack_delete(h);
}

// A target that stops producing points is reported for exit2freeThre more
// frames (outside every static box) and then deleted.
inline void vanishedTargetIsDeletedAfterConfiguredFrames(uint32_t seed = 8U)
{
    scene::Setup s;
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    Rng rng(seed);
    const scene::Mover m = {1.0f, 5.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    scene::Output out;
    for (int f = 0; f < 30; f++) {
        const uint16_t n = scene::addTarget(pts, 0U, m, f * scene::kFramePeriod, 8U, 0.25f, 20.0f, rng);
        scene::step(h, pts, n, &out);
    }
    ASSERT_EQ(out.tNum, 1U);
    ASSERT_EQ(scene::unit(h, out.t[0].uid)->state, TRACK_STATE_ACTIVE);
    for (int f = 1; f <= s.state.exit2freeThre + 1; f++) {
        scene::step(h, pts, 0U, &out);
        EXPECT_EQ(out.tNum, (f <= s.state.exit2freeThre) ? 1U : 0U) << "empty frame " << f;
    }
    EXPECT_EQ(static_cast<GtrackModuleInstance *>(h)->targetNumCurrent, 0U);
    EXPECT_EQ(gtrack_listGetCount(&static_cast<GtrackModuleInstance *>(h)->freeList), scene::kMaxTracks);
    gtrack_delete(h);
}

// A target that walks out of the boundary box is deleted soon after.
inline void targetLeavingTheSceneIsDeleted(uint32_t seed = 77U)
{
    scene::Setup s;
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    Rng rng(seed);
    const scene::Mover m = {7.0f, 6.0f, 0.0f, 1.5f, 0.0f, 0.0f};  // reaches x = 10 at t = 2 s
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    scene::Output out;
    int lastReported = -1;
    for (int f = 0; f < 80; f++) {
        const uint16_t n = scene::addTarget(pts, 0U, m, f * scene::kFramePeriod, 8U, 0.2f, 20.0f, rng);
        scene::step(h, pts, n, &out);
        if (out.tNum > 0U) {
            lastReported = f;
        }
    }
    // The group crosses x = 10 between frames 37 and 43 (centre at frame
    // 40); the track ends at most exit2freeThre frames after its last point.
    EXPECT_GE(lastReported, 40);
    EXPECT_LE(lastReported, 43 + s.state.exit2freeThre);
    EXPECT_EQ(out.tNum, 0U);
    gtrack_delete(h);
}

// Static clutter, however strong, never starts a track, and a moving
// target beside it gets exactly one.
inline void staticClutterNeverCreatesTrack(uint32_t seed = 99U)
{
    scene::Setup s;
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    Rng rng(seed);
    const scene::Mover walls[] = {{-3.0f, 6.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {2.0f, 9.0f, 0.5f, 0.0f, 0.0f, 0.0f}};
    const scene::Noise still = {0.03f, 0.005f, 0.0f};
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    scene::Output out;
    for (int f = 0; f < 60; f++) {
        uint16_t n = 0U;
        for (const auto &w : walls) {
            n = scene::addTarget(pts, n, w, 0.0f, 10U, 0.3f, 200.0f, rng, still);
        }
        scene::step(h, pts, n, &out);
        EXPECT_EQ(out.tNum, 0U) << "frame " << f;
    }
    const scene::Mover walker = {0.0f, 3.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    for (int f = 0; f < 40; f++) {
        uint16_t n = 0U;
        for (const auto &w : walls) {
            n = scene::addTarget(pts, n, w, 0.0f, 10U, 0.3f, 200.0f, rng, still);
        }
        n = scene::addTarget(pts, n, walker, f * scene::kFramePeriod, 8U, 0.25f, 20.0f, rng);
        scene::step(h, pts, n, &out);
    }
    EXPECT_EQ(out.tNum, 1U);
    EXPECT_EQ(static_cast<GtrackModuleInstance *>(h)->targetNumTotal, 1U);
    gtrack_delete(h);
}

// Points outside the boundary box are marked outside and never tracked.
inline void pointsOutsideBoundaryBoxAreIgnored(uint32_t seed = 5U)
{
    scene::Setup s;
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    Rng rng(seed);
    const scene::Mover outside = {-14.0f, 6.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    scene::Output out;
    for (int f = 0; f < 40; f++) {
        const uint16_t n = scene::addTarget(pts, 0U, outside, f * scene::kFramePeriod, 10U, 0.25f, 50.0f, rng);
        scene::step(h, pts, n, &out);
        EXPECT_EQ(out.tNum, 0U);
        for (uint16_t i = 0U; i < n; i++) {
            EXPECT_EQ(out.mIndex[i], GTRACK_MARK_OUTSIDE);
        }
    }
    gtrack_delete(h);
}

// Without any boundary box the default one keeps a track alive as long as
// its target is seen; the tracker's defaults need no advanced records.
inline void defaultsTrackWithoutAdvancedParameters(uint32_t seed = 21U)
{
    scene::Setup s;
    s.config.advParams = nullptr;
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    Rng rng(seed);
    // At 5 m the default obscured threshold is (6/5)^2 * 200 = 288.
    const scene::Mover m = {0.5f, 5.0f, 0.0f, 0.0f, 0.8f, 0.0f};
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    scene::Output out;
    int reported = 0;
    for (int f = 0; f < 120; f++) {
        const uint16_t n = scene::addTarget(pts, 0U, m, f * scene::kFramePeriod, 10U, 0.25f, 60.0f, rng);
        scene::step(h, pts, n, &out);
        reported += (out.tNum == 1U) ? 1 : 0;
        ASSERT_LE(out.tNum, 1U);
    }
    EXPECT_EQ(reported, 120);
    EXPECT_EQ(static_cast<GtrackModuleInstance *>(h)->targetNumTotal, 1U);
    gtrack_delete(h);
}

// Presence rises with a target in an occupancy box and falls on2offThre
// frames after the last detection.
inline void presenceHoldsForOn2OffFrames(uint32_t seed = 31U)
{
    scene::Setup s;
    s.presence.pointsThre = 3U;
    s.presence.velocityThre = 0.5f;
    s.presence.on2offThre = 10U;
    s.presence.numOccupancyBoxes = 1U;
    s.presence.occupancyBox[0] = GTRACK_boundaryBox{-2.0f, 2.0f, 2.0f, 8.0f, -3.0f, 3.0f};
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    Rng rng(seed);
    const scene::Mover m = {0.0f, 4.0f, 0.0f, 0.0f, 0.5f, 0.0f};
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    scene::Output out;
    scene::step(h, pts, 0U, &out);
    EXPECT_EQ(out.presence, 0U);
    for (int f = 0; f < 30; f++) {
        const uint16_t n = scene::addTarget(pts, 0U, m, f * scene::kFramePeriod, 8U, 0.25f, 20.0f, rng);
        scene::step(h, pts, n, &out);
        EXPECT_EQ(out.presence, 1U) << "frame " << f;
    }
    // The target vanishes: its track is reported for exit2freeThre empty
    // frames; presence falls on2offThre frames after the last of them.
    int off = -1;
    for (int f = 1; f <= 30; f++) {
        scene::step(h, pts, 0U, &out);
        if ((out.presence == 0U) && (off < 0)) {
            off = f;
        }
    }
    EXPECT_EQ(off, s.state.exit2freeThre + s.presence.on2offThre);
    gtrack_delete(h);
}

// ---- Module control ----

inline void resetEndsTracksAndLimitsTheirNumber(uint32_t seed = 4U)
{
    scene::Setup s;
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    Rng rng(seed);
    const scene::Mover m = {0.0f, 5.0f, 0.0f, 0.3f, 0.8f, 0.0f};
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    scene::Output out;
    auto run = [&](int frames) {
        for (int f = 0; f < frames; f++) {
            const uint16_t n = scene::addTarget(pts, 0U, m, f * scene::kFramePeriod, 8U, 0.25f, 20.0f, rng);
            scene::step(h, pts, n, &out);
        }
    };
    run(10);
    ASSERT_EQ(out.tNum, 1U);

    EXPECT_EQ(gtrack_reset(h, 0U, &s.scenery), 0);
    run(10);
    EXPECT_EQ(out.tNum, 0U);  // no room for tracks

    EXPECT_EQ(gtrack_reset(h, 100U, &s.scenery), 0);
    EXPECT_EQ(static_cast<GtrackModuleInstance *>(h)->currentMaxNumTracks, scene::kMaxTracks);
    run(10);
    EXPECT_EQ(out.tNum, 1U);
    EXPECT_EQ(out.t[0].tid, 2U);  // ids are never reused

    GTRACK_sceneryParams bad = s.scenery;
    bad.numBoundaryBoxes = 3U;
    EXPECT_EQ(gtrack_reset(h, 1U, &bad), GTRACK_EINVAL);
    EXPECT_EQ(gtrack_reset(h, 1U, nullptr), GTRACK_EINVAL);
    EXPECT_EQ(gtrack_reset(nullptr, 1U, &s.scenery), GTRACK_EINVAL);
    EXPECT_EQ(static_cast<GtrackModuleInstance *>(h)->targetNumCurrent, 1U);  // unchanged
    gtrack_delete(h);
}

// A corrupt active list stops the program through the porting layer's
// assertion, naming the module, the stage and the line.
inline void corruptActiveListFailsAssertion(uint32_t seed = 6U)
{
    scene::Setup s;
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    Rng rng(seed);
    const scene::Mover m = {0.0f, 5.0f, 0.0f, 0.3f, 0.8f, 0.0f};
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    scene::Output out;
    uint16_t n = scene::addTarget(pts, 0U, m, 0.0f, 8U, 0.25f, 20.0f, rng);
    scene::step(h, pts, n, &out);
    ASSERT_EQ(out.tNum, 1U);
    EXPECT_EQ(hooks::assertion().count, 0U);

    auto *inst = static_cast<GtrackModuleInstance *>(h);
    GTrack_ListElem *elem = gtrack_listGetFirst(&inst->activeList);
    const uint32_t uid = elem->data;
    elem->data = scene::kMaxTracks;  // not a uid of the pool
    scene::step(h, pts, n, &out);
    const hooks::AssertRecord &a = hooks::assertion();
    EXPECT_EQ(a.count, 1U);
    EXPECT_STREQ(a.file, "trackmodule");
    EXPECT_STREQ(a.function, "gtrack_modulePredict");
    EXPECT_EQ(a.line, 92);
    EXPECT_STREQ(a.expression, "0");
    elem->data = uid;
    gtrack_delete(h);
}

// ---- Numeric guards ----

// With every gate dimension unset the spread has no upper bound from the
// gate, yet the state stays finite.
inline void unsetGatesKeepStateFinite(uint32_t seed = 12U)
{
    scene::Setup s;
    s.gating.limits = GTRACK_gateLimits{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    Rng rng(seed);
    const scene::Mover m = {-1.0f, 4.0f, 0.0f, 0.4f, 0.8f, 0.0f};
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    scene::Output out;
    for (int f = 0; f < 60; f++) {
        const float t = f * scene::kFramePeriod;
        const uint16_t n = scene::addTarget(pts, 0U, m, t, 8U, 0.25f, 20.0f, rng);
        scene::step(h, pts, n, &out);
        ASSERT_EQ(out.tNum, 1U) << "frame " << f;
        ASSERT_TRUE(scene::isFiniteTarget(out.t[0])) << "frame " << f;
    }
    EXPECT_NEAR(out.t[0].S[1], m.py(59 * scene::kFramePeriod), 0.3f);
    gtrack_delete(h);
}

// The measured spread is bounded below by the smallest spread, not by the
// gate: a compact target's range spread shrinks below the gate's limit.
inline void spreadShrinksToSmallestSpread(uint32_t seed = 13U)
{
    scene::Setup s;
    s.gating.limits.depth = 5.0f;  // range limit 2.5 m
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    Rng rng(seed);
    const scene::Mover m = {0.0f, 3.0f, 0.0f, 0.0f, 0.3f, 0.0f};
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    scene::Output out;
    for (int f = 0; f < 300; f++) {
        const uint16_t n = scene::addTarget(pts, 0U, m, f * scene::kFramePeriod, 8U, 0.05f, 20.0f, rng);
        scene::step(h, pts, n, &out);
    }
    ASSERT_EQ(out.tNum, 1U);
    const float *spread = scene::unit(h, out.t[0].uid)->estSpread.array;
    EXPECT_LT(spread[0], 2.5f);  // below the gate limit
    for (uint16_t m2 = 0U; m2 < GTRACK_MEASUREMENT_VECTOR_SIZE; m2++) {
        EXPECT_GE(spread[m2], spreadMin[m2]) << m2;
    }
    gtrack_delete(h);
}

// Points whose SNRs sum to zero, or to more than a float holds, or one of
// whose SNRs is infinite, leave the centroid and the state finite.
inline void zeroSnrSumKeepsCentroidFinite(uint32_t seed = 14U)
{
    struct Pattern {
        float even;
        float odd;
        const char *name;
    };
    const Pattern patterns[] = {
        {3.0f, -3.0f, "sum zero"},
        {FLT_MAX, FLT_MAX, "sum overflows"},
        {INFINITY, 20.0f, "infinite"},
    };
    for (const Pattern &pattern : patterns) {
        scene::Setup s;
        int32_t err;
        void *h = gtrack_create(&s.config, &err);
        ASSERT_NE(h, nullptr);
        Rng rng(seed);
        const scene::Mover m = {0.0f, 5.0f, 0.0f, 0.2f, 0.8f, 0.0f};
        GTRACK_measurementPoint pts[scene::kMaxPoints];
        scene::Output out;
        uint16_t n = scene::addTarget(pts, 0U, m, 0.0f, 8U, 0.25f, 20.0f, rng);
        scene::step(h, pts, n, &out);
        ASSERT_EQ(out.tNum, 1U) << pattern.name;
        for (int f = 1; f < 30; f++) {
            n = scene::addTarget(pts, 0U, m, f * scene::kFramePeriod, 8U, 0.25f, 0.0f, rng);
            for (uint16_t i = 0U; i < n; i++) {
                pts[i].snr = (i % 2U == 0U) ? pattern.even : pattern.odd;
            }
            scene::step(h, pts, n, &out);
            ASSERT_EQ(out.tNum, 1U) << pattern.name << " frame " << f;
            ASSERT_TRUE(scene::isFiniteTarget(out.t[0])) << pattern.name << " frame " << f;
            for (float c : out.t[0].uCenter) {
                ASSERT_TRUE(std::isfinite(c)) << pattern.name << " frame " << f;
            }
        }
        gtrack_delete(h);
    }
}

// A target of a single point, whose expected number of points is 1,
// keeps a finite state (the share of the dispersion in its centroid is 0).
inline void singlePointTargetKeepsStateFinite(uint32_t seed = 15U)
{
    scene::Setup s;
    s.allocation.pointsThre = 1U;
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    Rng rng(seed);
    const scene::Mover m = {0.0f, 5.0f, 0.0f, 0.0f, 0.5f, 0.0f};
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    scene::Output out;
    uint16_t n = scene::addTarget(pts, 0U, m, 0.0f, 2U, 0.1f, 100.0f, rng);
    scene::step(h, pts, n, &out);
    ASSERT_EQ(out.tNum, 1U);
    // The 0.9/0.1 filter settles on 1 or just above it in float; start at 1.
    static_cast<GtrackUnitInstance *>(static_cast<GtrackModuleInstance *>(h)->hTrack[out.t[0].uid])
        ->estNumOfPoints = 1.0f;
    for (int f = 1; f < 100; f++) {
        n = scene::addTarget(pts, 0U, m, f * scene::kFramePeriod, 1U, 0.0f, 100.0f, rng);
        scene::step(h, pts, n, &out);
        ASSERT_EQ(out.tNum, 1U) << "frame " << f;
        ASSERT_TRUE(scene::isFiniteTarget(out.t[0])) << "frame " << f;
    }
    EXPECT_EQ(scene::unit(h, out.t[0].uid)->estNumOfPoints, 1.0f);
    gtrack_delete(h);
}

// ---- Unit lifecycle ----

// A unit refuses a layout its build does not hold, and releases its record.
inline void unitCreateRefusesOtherLayouts()
{
    TrackingParams params = {};
    const GTRACK_STATE_VECTOR_TYPE refused[] = {GTRACK_STATE_VECTORS_2DV, GTRACK_STATE_VECTORS_3DV, 9U,
                                                (scene::kStateType == GTRACK_STATE_VECTORS_3DA)
                                                    ? GTRACK_STATE_VECTORS_2DA
                                                    : GTRACK_STATE_VECTORS_3DA};
    for (GTRACK_STATE_VECTOR_TYPE type : refused) {
        params.stateVectorType = type;
        int32_t err = 0;
        EXPECT_EQ(gtrack_unitCreate(&params, &err), nullptr) << int(type);
        EXPECT_EQ(err, GTRACK_EINVAL);
    }
    hooks::failAllocationAt(0);
    params.stateVectorType = scene::kStateType;
    int32_t err = 0;
    EXPECT_EQ(gtrack_unitCreate(&params, &err), nullptr);
    EXPECT_EQ(err, GTRACK_ENOMEM);
}

// A started unit: detection state, confidence by position, the centroid's
// radial velocity unrolled towards the initial one, the initial covariance;
// a static unit predicts no motion.
inline void unitStartAndStaticPredict()
{
    scene::Setup s;
    s.config.initialRadialVelocity = -8.0f;
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    auto *inst = static_cast<GtrackModuleInstance *>(h);
    auto *u = static_cast<GtrackUnitInstance *>(inst->hTrack[0]);
    constexpr uint16_t kS = GTRACK_STATE_VECTOR_SIZE;
    constexpr uint16_t kM = GTRACK_MEASUREMENT_VECTOR_SIZE;

    const GTRACK_measurementPoint c = scene::measure(1.0f, 4.0f, 0.5f, 0.0f, 2.25f, 0.0f, 0.0f);
    gtrack_unitStart(u, 17U, 5U, &c.vector, 6U, true);
    EXPECT_EQ(u->state, TRACK_STATE_DETECTION);
    EXPECT_EQ(u->tid, 5U);
    EXPECT_EQ(u->heartBeatCount, 17U);
    EXPECT_EQ(u->confidenceLevel, 0.5f);
    EXPECT_EQ(u->estNumOfPoints, 6.0f);
    EXPECT_EQ(u->velocityHandling, VELOCITY_INIT);
    // About +2.1 m/s measured, expected near -8: one span of 20 down.
    EXPECT_FLOAT_EQ(u->H_s.vector.doppler, c.vector.doppler - 20.0f);
    EXPECT_EQ(u->rangeRate, u->H_s.vector.doppler);
    for (uint16_t i = 0U; i < kS; i++) {
        for (uint16_t j = 0U; j < kS; j++) {
            EXPECT_EQ(u->P_apriori_hat[i * kS + j], (i == j) ? pInit[i] : 0.0f);
        }
    }
    for (uint16_t i = 0U; i < kM * kM; i++) {
        EXPECT_EQ(u->gD[i], 0.0f);
    }
    gtrack_unitStart(u, 17U, 6U, &c.vector, 6U, false);
    EXPECT_EQ(u->confidenceLevel, 1.0f);

    for (uint16_t i = 0U; i < kS; i++) {
        u->S_hat[i] = 0.5f + static_cast<float>(i);
    }
    for (uint16_t i = 0U; i < kS * kS; i++) {
        u->P_hat[i] = 0.01f * static_cast<float>(i);
    }
    u->isTargetStatic = true;
    gtrack_unitPredict(u);
    EXPECT_EQ(u->heartBeatCount, 18U);
    EXPECT_EQ(std::memcmp(u->S_apriori_hat, u->S_hat, sizeof(u->S_hat)), 0);
    EXPECT_EQ(std::memcmp(u->P_apriori_hat, u->P_hat, sizeof(u->P_hat)), 0);

    // A dynamic unit moves by its velocity over one frame.
    u->isTargetStatic = false;
    gtrack_unitPredict(u);
    EXPECT_FLOAT_EQ(u->S_apriori_hat[0],
                    u->S_hat[0] + u->S_hat[kD] * scene::kFramePeriod +
                        0.5f * u->S_hat[2U * kD] * scene::kFramePeriod * scene::kFramePeriod);
    EXPECT_FLOAT_EQ(u->S_apriori_hat[kD], u->S_hat[kD] + u->S_hat[2U * kD] * scene::kFramePeriod);
    gtrack_delete(h);
}

}  // namespace cases

#endif  // GTRACK_TEST_CASES_TRACKER_H_
