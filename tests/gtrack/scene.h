// Synthetic scenes for the group tracker: targets moving at constant
// velocity, each a group of points measured with noise, and a tracker set
// up for them. The same scenes run on both builds; in two dimensions the
// z coordinates are ignored.
#ifndef GTRACK_TEST_SCENE_H_
#define GTRACK_TEST_SCENE_H_

#include <cmath>

#include <alg/gtrack/include/gtrack_int.h>

#include "rng.h"

namespace scene {

constexpr uint16_t kMaxPoints = 64U;
constexpr uint16_t kMaxTracks = 6U;
constexpr float kFramePeriod = 0.05f;

#if defined(GTRACK_2D)
constexpr GTRACK_STATE_VECTOR_TYPE kStateType = GTRACK_STATE_VECTORS_2DA;
#else
constexpr GTRACK_STATE_VECTOR_TYPE kStateType = GTRACK_STATE_VECTORS_3DA;
#endif

// Measurement noise (standard deviations).
struct Noise {
    float range = 0.03f;
    float angle = 0.005f;
    float doppler = 0.03f;
};

// A target moving at constant velocity (sensor frame).
struct Mover {
    float x, y, z, vx, vy, vz;
    float px(float t) const { return x + vx * t; }
    float py(float t) const { return y + vy * t; }
    float pz(float t) const { return z + vz * t; }
};

// The measurement of a point at (px, py, pz) moving with (vx, vy, vz).
inline GTRACK_measurementPoint measure(float px, float py, float pz, float vx, float vy, float vz, float snr)
{
    GTRACK_measurementPoint p = {};
#if defined(GTRACK_2D)
    (void)pz;
    (void)vz;
    const float r = std::sqrt(px * px + py * py);
    p.vector.range = r;
    p.vector.angle = std::atan2(px, py);
    p.vector.doppler = (px * vx + py * vy) / r;
#else
    const float r = std::sqrt(px * px + py * py + pz * pz);
    p.vector.range = r;
    p.vector.azimuth = std::atan2(px, py);
    p.vector.elev = std::asin(pz / r);
    p.vector.doppler = (px * vx + py * vy + pz * vz) / r;
#endif
    p.snr = snr;
    return p;
}

inline void addNoise(GTRACK_measurementPoint *p, Rng &rng, const Noise &noise)
{
    p->vector.range += rng.gaussian(noise.range);
#if defined(GTRACK_2D)
    p->vector.angle += rng.gaussian(noise.angle);
#else
    p->vector.azimuth += rng.gaussian(noise.angle);
    p->vector.elev += rng.gaussian(noise.angle);
#endif
    p->vector.doppler += rng.gaussian(noise.doppler);
}

// Appends n points of a target at time t, scattered uniformly within
// +-halfSize of its centre, to pts[count..]; returns the new count.
inline uint16_t addTarget(GTRACK_measurementPoint *pts, uint16_t count, const Mover &m, float t, uint16_t n,
                          float halfSize, float snr, Rng &rng, const Noise &noise = Noise())
{
    for (uint16_t i = 0U; (i < n) && (count < kMaxPoints); i++) {
        const float px = m.px(t) + rng.uniform(-halfSize, halfSize);
        const float py = m.py(t) + rng.uniform(-halfSize, halfSize);
        const float pz = m.pz(t) + rng.uniform(-halfSize, halfSize);
        pts[count] = measure(px, py, pz, m.vx, m.vy, m.vz, snr);
        addNoise(&pts[count], rng, noise);
        count++;
    }
    return count;
}

// A tracker configuration with every advanced record given: a box
// x -10..10, y 0.5..15, z -3..3 m, no static boxes.
struct Setup {
    GTRACK_gatingParams gating = {3.0f, {{2.0f, 2.0f, 2.0f, 6.0f}}};
    GTRACK_allocationParams allocation = {40.0f, 40.0f, 0.1f, 4U, 1.5f, 1.0f};
    GTRACK_stateParams state = {3U, 3U, 5U, 10U, 5U, 0U};
    GTRACK_sceneryParams scenery = {};
    GTRACK_presenceParams presence = {};
    GTRACK_advancedParameters adv = {};
    GTRACK_moduleConfig config = {};

    Setup()
    {
        scenery.numBoundaryBoxes = 1U;
        scenery.boundaryBox[0] = GTRACK_boundaryBox{-10.0f, 10.0f, 0.5f, 15.0f, -3.0f, 3.0f};
        adv = GTRACK_advancedParameters{&gating, &allocation, &state, &scenery, &presence};
        config.stateVectorType = kStateType;
        config.verbose = GTRACK_VERBOSE_NONE;
        config.maxNumPoints = kMaxPoints;
        config.maxNumTracks = kMaxTracks;
        config.initialRadialVelocity = 0.0f;
        config.maxRadialVelocity = 10.0f;
        config.radialVelocityResolution = 0.1f;
        config.maxAcceleration[0] = 1.0f;
        config.maxAcceleration[1] = 1.0f;
        config.maxAcceleration[2] = 1.0f;
        config.deltaT = kFramePeriod;
        config.boresightFilteringEnable = 0U;
        config.advParams = &adv;
    }
    Setup(const Setup &) = delete;
    Setup &operator=(const Setup &) = delete;
};

// One frame's outputs.
struct Output {
    GTRACK_targetDesc t[kMaxTracks];
    uint16_t tNum;
    uint8_t mIndex[kMaxPoints];
    uint8_t presence;
};

inline void step(void *h, const GTRACK_measurementPoint *pts, uint16_t n, Output *out)
{
    gtrack_step(h, pts, nullptr, n, out->t, &out->tNum, out->mIndex, nullptr, &out->presence, nullptr);
}

inline const GtrackUnitInstance *unit(void *h, uint8_t uid)
{
    return static_cast<const GtrackUnitInstance *>(static_cast<GtrackModuleInstance *>(h)->hTrack[uid]);
}

inline bool isFiniteTarget(const GTRACK_targetDesc &t)
{
    for (float v : t.S) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    for (float v : t.EC) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    for (float v : t.dim) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return std::isfinite(t.confidenceLevel);
}

// Index of the reported target nearest to (x, y), or -1.
inline int nearest(const Output &out, float x, float y)
{
    int best = -1;
    float bestD = 1e30f;
    for (int k = 0; k < out.tNum; k++) {
        const float dx = out.t[k].S[0] - x;
        const float dy = out.t[k].S[1] - y;
        const float d = dx * dx + dy * dy;
        if (d < bestD) {
            bestD = d;
            best = k;
        }
    }
    return best;
}

}  // namespace scene

#endif  // GTRACK_TEST_SCENE_H_
