// Gesture synthesis.
//
// The hand moves in front of the sensor along the gesture's path with a
// smooth (raised-cosine) progress. Per frame it shows as a blob in the
// detection matrix at its range and radial velocity, with a weaker blob of
// the forearm behind it and the static body at zero Doppler, over a noisy
// floor. Detected points are the strongest moving cells; each carries the
// angle bins of what dominates it (hand, forearm, or noise at a random angle).
#include "gestures.h"

#include <algorithm>
#include <cmath>

namespace training {

// The index is the gesture number that handAt switches on: 0 and 1 move along x, 2 and 3 along y,
// 4 and 5 along z, and 6 and any higher number trace circles.
const char *const kGestureNames[kNumGestures] = {"swipe_right", "swipe_left", "swipe_up",         "swipe_down",
                                                 "push",        "pull",       "circle_clockwise", "circle_anticlockwise"};
// These are the six per-frame features, in the order kGestureFeatureSelection picks them.
const char *const kGestureFeatureNames[6] = {"dopplerAvg", "rangeAvg", "numPoints", "azimWtMean", "elevWtMean", "azimWtDisp"};

namespace {

constexpr double kPi = 3.14159265358979323846;
using S = GestureSetup;

struct Vec3 {
    double x, y, z;  // lateral, vertical, along the boresight
};

// Distance from the sensor, which sits at the origin.
double rangeOf(const Vec3 &p)
{
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

// Hand position at gesture progress s (0..1).
Vec3 handAt(int gesture, const Performer &p, double s, double extent)
{
    // With a=0.1, swipe_right moves x from rest-0.1 to rest+0.1. Push starts 0.8a farther out and
    // ends 0.8a nearer. The two circle cases differ only in the sign of x, so they run the same
    // circle in opposite directions, both starting and ending at a above rest.
    const double a = extent;
    Vec3 h{p.restX, p.restY, p.distance};
    switch (gesture) {
    case 0: h.x += -a + 2.0 * a * s; break;
    case 1: h.x += a - 2.0 * a * s; break;
    case 2: h.y += -a + 2.0 * a * s; break;
    case 3: h.y += a - 2.0 * a * s; break;
    case 4: h.z += 0.8 * a - 1.6 * a * s; break;
    case 5: h.z += -0.8 * a + 1.6 * a * s; break;
    case 6:
        h.x += a * std::sin(2.0 * kPi * s);
        h.y += a * std::cos(2.0 * kPi * s);
        break;
    default:
        h.x -= a * std::sin(2.0 * kPi * s);
        h.y += a * std::cos(2.0 * kPi * s);
        break;
    }
    return h;
}

int16_t angleBin(double lateral, double along, double noise, Rng &rng)
{
    // This is the sine of the angle from boresight, scaled by half the FFT size. For example,
    // lateral 0.1 and along 0.3 give a sine of 0.316, which is 5.06 bins before noise. The clamp
    // keeps the result within -16..15.
    const double sine = lateral / std::sqrt(lateral * lateral + along * along);
    const double bin = S::kAngleFftSize * 0.5 * sine + noise * rng.normal();
    // lround returns long, so the bounds are long as well, to match std::clamp's single type.
    return static_cast<int16_t>(std::clamp(std::lround(bin), -16L, 15L));
}

}  // namespace

Performer makePerformer(Rng &rng)
{
    // Each trait is a uniform draw taken in a fixed order, so reordering the draws changes every
    // later value for the same seed. Distances are in metres.
    Performer p;
    p.distance = rng.uniform(0.25, 0.45);
    p.extent = rng.uniform(0.08, 0.16);
    p.pace = rng.uniform(0.8, 1.25);
    p.size = rng.uniform(0.7, 1.3);
    p.noise = rng.uniform(300.0, 800.0);
    p.restX = rng.uniform(-0.04, 0.04);
    p.restY = rng.uniform(-0.04, 0.04);
    return p;
}

std::vector<GestureFrame> makeGesture(Rng &rng, const Performer &perf, int gesture)
{
    const int nr = S::kNumRangeBins, nd = S::kNumDopplerBins;
    // The per-performance jitter is applied to a copy, so the performer's own traits stay the same
    // across repetitions.
    Performer p = perf;
    p.distance *= rng.uniform(0.92, 1.08);
    p.restX += rng.uniform(-0.02, 0.02);
    p.restY += rng.uniform(-0.02, 0.02);
    const double extent = p.extent * rng.uniform(0.85, 1.15);
    const double onset = rng.uniform(0.0, 1.0);                       // frames
    // Duration is in frames. At pace 1 it lies between 5.45 and 6.67, so with an onset under 1
    // frame the whole gesture fits in the 15 frames.
    const double duration = 6.0 / (p.pace * rng.uniform(0.9, 1.1));  // frames
    const double amplitude = rng.uniform(8000.0, 20000.0) * p.size;

    auto progress = [&](double frame) {
        // tau is clamped to [0,1], so the hand rests at the start of the path before onset and at
        // its end afterwards. The cosine gives zero speed at both ends.
        const double tau = std::clamp((frame - onset) / duration, 0.0, 1.0);
        return 0.5 - 0.5 * std::cos(kPi * tau);
    };
    auto handAtFrame = [&](double frame) { return handAt(gesture, p, progress(frame), extent); };

    std::vector<GestureFrame> frames;
    for (int f = 0; f < S::kFrames; f++) {
        const double dt = 0.05;  // frames
        const Vec3 hand = handAtFrame(f);
        // Radial velocity comes from a central difference of range at plus and minus 0.05 frames,
        // converted to seconds (0.005 s in the denominator). A positive value means the hand is
        // moving away.
        const double vr = (rangeOf(handAtFrame(f + dt)) - rangeOf(handAtFrame(f - dt))) / (2.0 * dt * S::kFramePeriod);
        // The forearm sits at half the hand's lateral and vertical offset, 0.08 lower and 0.15
        // farther.
        const Vec3 arm{hand.x * 0.5, hand.y * 0.5 - 0.08, hand.z + 0.15};
        const double armVr = 0.45 * vr;

        struct Blob {
            double rangeBin, dopplerBin, amp, sigmaR, sigmaD;
        };
        // Blob centres are in bins: range divided by 0.04 and velocity divided by 0.08. The hand's
        // Doppler spread grows with speed, so at 0.5 m/s sigmaD is 1.3.
        const Blob blobs[2] = {
            {rangeOf(hand) / S::kRangeStep, vr / S::kDopplerStep, amplitude, 0.9, 1.0 + 0.3 * std::fabs(vr) / 0.5},
            {rangeOf(arm) / S::kRangeStep, armVr / S::kDopplerStep, 0.35 * amplitude, 1.3, 1.5},
        };
        // The static body sits 0.3 m behind the performer's distance.
        const double bodyBin = (p.distance + 0.3) / S::kRangeStep;

        GestureFrame fr;
        fr.matrix.resize(static_cast<size_t>(nr * nd));
        // owner records the blob whose contribution beat both the noise draw and the other blob,
        // or -1 if neither did. The body is never an owner.
        std::vector<int> owner(fr.matrix.size());
        for (int r = 0; r < nr; r++) {
            for (int c = 0; c < nd; c++) {
                // Columns are in FFT order. With nd=32, columns 0..15 are bins 0..15 and columns
                // 16..31 are bins -16..-1.
                const int k = (c < nd / 2) ? c : c - nd;  // signed Doppler bin
                double v = p.noise * rng.uniform(0.6, 1.4);
                double best = v;
                int who = -1;
                for (int b = 0; b < 2; b++) {
                    double dk = k - blobs[b].dopplerBin;
                    // The wrap lets a blob near one edge spill onto the other. For a blob at 15.5
                    // and k=-16, dk goes from -31.5 to 0.5.
                    dk -= nd * std::round(dk / nd);  // wrap around the Doppler axis
                    const double dr = r - blobs[b].rangeBin;
                    const double contrib = blobs[b].amp * std::exp(-0.5 * (dr * dr / (blobs[b].sigmaR * blobs[b].sigmaR) +
                                                                           dk * dk / (blobs[b].sigmaD * blobs[b].sigmaD)));
                    v += contrib;
                    if (contrib > best) {
                        best = contrib;
                        who = b;
                    }
                }
                // The body appears only at k of -1, 0 and 1, at full strength for 0 and 0.3 of it
                // for ±1.
                if (std::abs(k) <= 1) {
                    const double dr = r - bodyBin;
                    v += 30000.0 * std::exp(-0.5 * dr * dr / 4.0) * ((k == 0) ? 1.0 : 0.3);
                }
                // v is positive, because the noise floor is at least 180 and every contribution is
                // non-negative. Values such as 1995 become 1990 and 2005 becomes 2010.
                uint32_t cell = static_cast<uint32_t>(std::lround(v));
                // Keep clear of the strong-cell threshold (2000).
                if (cell > 1990u && cell <= 2000u) {
                    cell = 1990u;
                } else if (cell > 2000u && cell < 2010u) {
                    cell = 2010u;
                }
                fr.matrix[static_cast<size_t>(r * nd + c)] = cell;
                owner[static_cast<size_t>(r * nd + c)] = who;
            }
        }
        // Detected points: the strongest moving cells.
        std::vector<uint32_t> order;
        // Cells with |k| of at most 1 are left out, so the body's near-zero-Doppler return is
        // never picked as a point.
        for (uint32_t i = 0; i < fr.matrix.size(); i++) {
            const int c = static_cast<int>(i % nd);
            const int k = (c < nd / 2) ? c : c - nd;
            if (std::abs(k) >= 2) {
                order.push_back(i);
            }
        }
        // The sort is descending by magnitude. Because it is stable, ties keep the lower index
        // first, which makes the pick repeatable.
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return fr.matrix[a] > fr.matrix[b]; });
        // There are 32 x 28 candidates, so taking the first kPoints (12) always finds enough.
        for (int i = 0; i < S::kPoints; i++) {
            const uint32_t cell = order[static_cast<size_t>(i)];
            fr.cells.push_back(cell);
            const int who = owner[cell];
            if (who < 0) {
                // A cell owned by noise gets uniform azimuth and elevation bins in -16..15.
                fr.azim.push_back(static_cast<int16_t>(static_cast<int>(rng.below(32)) - 16));
                fr.elev.push_back(static_cast<int16_t>(static_cast<int>(rng.below(32)) - 16));
            } else {
                const Vec3 &src = (who == 0) ? hand : arm;
                fr.azim.push_back(angleBin(src.x, src.z, 0.6, rng));
                // Elevation uses the vertical offset against the horizontal distance sqrt(x²+z²),
                // with a noise of 0.6 bins standard deviation.
                fr.elev.push_back(angleBin(src.y, std::sqrt(src.x * src.x + src.z * src.z), 0.6, rng));
            }
        }
        frames.push_back(std::move(fr));
    }
    return frames;
}

}  // namespace training
