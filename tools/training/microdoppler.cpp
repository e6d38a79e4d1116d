// Micro-Doppler track synthesis.
//
// Each frame is a burst of 64 chirps. Every scatterer of the target returns
// a complex tone whose phase advances per chirp by its radial velocity (one
// Doppler bin = 0.1 m/s, so +-3.2 m/s unambiguous); its power spreads over
// the five range bins the unit accumulates. Static clutter (with a slight
// drift) and receiver noise are added per range bin. The accelerator's
// result is the sum over range bins of the Doppler FFT magnitudes, as
// unsigned words; the unit's own post-processing and the spectrum features
// then follow (reference.h).
#include "microdoppler.h"

#include <cmath>
#include <complex>

#include "reference.h"

namespace training {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kN = MicroDopplerSetup::kDopplerBins;
constexpr int kRanges = static_cast<int>(MicroDopplerSetup::kRangeAccumBins);
constexpr double kChirpPeriod = 0.3e-3;  // s
// Accelerator word scale of the summed magnitudes.
constexpr double kWordScale = 8.0;

using cd = std::complex<double>;

struct Scatterer {
    double amplitude;
    double rangeOffset;  // range bins from the centre bin
    // radial velocity at time t: v0 * (1 + swing * sin(omega t + phase)) + accel * t
    double v0, swing, omega, phase, accel;
    double jitter;  // per-chirp velocity noise, m/s
};

void fft(std::vector<cd> &a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * kPi / static_cast<double>(len);
        const cd wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            cd w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; k++) {
                const cd u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

std::vector<Scatterer> person(Rng &rng, double *v0, double *snrDb)
{
    const double speed = rng.uniform(0.4, 1.8);
    const double aspect = rng.uniform(0.0, 75.0) * kPi / 180.0;
    const double dir = (rng.uniform() < 0.5) ? -1.0 : 1.0;
    *v0 = dir * speed * std::cos(aspect);
    *snrDb = rng.uniform(-4.0, 12.0);
    const double omega = 2.0 * kPi * rng.uniform(0.8, 1.05) * (0.7 + 0.3 * speed / 1.8);  // stride rate
    const double phase = rng.uniform(0.0, 2.0 * kPi);
    const double limbs = rng.uniform(0.7, 1.3);  // limb swing and size of this walker
    std::vector<Scatterer> s;
    s.push_back({1.0, 0.0, *v0, 0.08, 2.0 * omega, phase, 0.0, 0.01});  // torso
    for (int k = 0; k < 2; k++) {
        const double side = (k == 0) ? -1.0 : 1.0;
        s.push_back({0.35 * limbs, 0.3 * side, *v0, 1.0 * limbs, omega, phase + k * kPi, 0.0, 0.02});        // legs
        s.push_back({0.12 * limbs, 0.2 * side, *v0, 1.7 * limbs, omega, phase + k * kPi + 0.3, 0.0, 0.03});  // feet
        s.push_back({0.15 * limbs, 0.2 * side, *v0, 0.7 * limbs, omega, phase + (k + 1) * kPi, 0.0, 0.02});  // arms
    }
    return s;
}

std::vector<Scatterer> rigid(Rng &rng, double *v0, double *snrDb)
{
    const double speed = rng.uniform(0.3, 3.0);
    const double aspect = rng.uniform(0.0, 75.0) * kPi / 180.0;
    const double dir = (rng.uniform() < 0.5) ? -1.0 : 1.0;
    *v0 = dir * speed * std::cos(aspect);
    *snrDb = rng.uniform(-4.0, 14.0);
    const double accel = rng.uniform(-0.15, 0.15);
    std::vector<Scatterer> s;
    const int parts = 2 + static_cast<int>(rng.below(4));
    for (int p = 0; p < parts; p++) {
        s.push_back({rng.uniform(0.3, 1.0), rng.uniform(-1.2, 1.2), *v0, 0.0, 0.0, 0.0, accel, 0.01});
    }
    if (rng.uniform() < 0.4) {
        // Wheels: weak returns spread between standstill and twice the speed.
        const double omega = 2.0 * kPi * rng.uniform(1.0, 4.0);
        for (int w = 0; w < 2; w++) {
            s.push_back({rng.uniform(0.03, 0.1), rng.uniform(-1.0, 1.0), *v0, 1.0, omega, rng.uniform(0.0, 2.0 * kPi), accel, 0.02});
        }
    }
    if (rng.uniform() < 0.3) {
        // A swaying or vibrating part (a load, a flag, a rotor).
        s.push_back({rng.uniform(0.05, 0.2), rng.uniform(-1.0, 1.0), *v0, rng.uniform(0.1, 0.4), 2.0 * kPi * rng.uniform(0.5, 3.0),
                     rng.uniform(0.0, 2.0 * kPi), accel, 0.02});
    }
    return s;
}

}  // namespace

TargetTrack makeTargetTrack(Rng &rng, int label, int numFrames)
{
    TargetTrack track;
    track.label = label;
    double v0 = 0.0, snrDb = 0.0;
    std::vector<Scatterer> parts = (label == kPerson) ? person(rng, &v0, &snrDb) : rigid(rng, &v0, &snrDb);
    const double signal = std::pow(10.0, snrDb / 20.0);  // per chirp, noise of unit power
    const double clutter = std::pow(10.0, rng.uniform(-10.0, 20.0) / 20.0);
    const double clutterDrift = rng.uniform(0.0, 0.03);  // m/s
    const double cyclesPerMps = 1.0 / (kN * static_cast<double>(MicroDopplerSetup::kDopplerStep));
    const float oneOverStep = static_cast<float>(1.0 / static_cast<double>(MicroDopplerSetup::kDopplerStep));

    std::vector<std::vector<cd>> rx(kRanges, std::vector<cd>(kN));
    for (int f = 0; f < numFrames; f++) {
        const double t0 = f * MicroDopplerSetup::kFramePeriod;
        for (int r = 0; r < kRanges; r++) {
            const double cPhase = rng.uniform(0.0, 2.0 * kPi);
            for (uint32_t n = 0; n < kN; n++) {
                const double cp = cPhase + 2.0 * kPi * clutterDrift * cyclesPerMps * n;
                const double gain = clutter * std::exp(-0.5 * (r - 2) * (r - 2));
                rx[r][n] = gain * cd(std::cos(cp), std::sin(cp)) + std::sqrt(0.5) * cd(rng.normal(), rng.normal());
            }
        }
        for (const Scatterer &s : parts) {
            double phase = rng.uniform(0.0, 2.0 * kPi);
            double gains[kRanges];
            for (int r = 0; r < kRanges; r++) {
                const double d = (r - 2 - s.rangeOffset) / 0.8;
                gains[r] = signal * s.amplitude * std::exp(-0.5 * d * d);
            }
            for (uint32_t n = 0; n < kN; n++) {
                const double t = t0 + n * kChirpPeriod;
                const double v = s.v0 * (1.0 + s.swing * std::sin(s.omega * t + s.phase)) + s.accel * t + s.jitter * rng.normal();
                phase += 2.0 * kPi * v * cyclesPerMps;
                const cd tone(std::cos(phase), std::sin(phase));
                for (int r = 0; r < kRanges; r++) {
                    rx[r][n] += gains[r] * tone;
                }
            }
        }
        std::vector<double> mag(kN, 0.0);
        for (int r = 0; r < kRanges; r++) {
            fft(rx[r]);
            for (uint32_t k = 0; k < kN; k++) {
                mag[k] += std::abs(rx[r][k]);
            }
        }
        std::vector<uint32_t> words(kN);
        for (uint32_t k = 0; k < kN; k++) {
            words[k] = static_cast<uint32_t>(std::lround(mag[k] * kWordScale));
        }
        // The tracker's radial velocity of the target centres its spectrum.
        const float vTrack = static_cast<float>(v0 + parts[0].accel * t0 + 0.05 * rng.normal());
        const int32_t centroid = MicroDopplerSetup::kCentroidShift ? ref::dopplerCentroid(vTrack, oneOverStep) : 0;
        std::vector<float> spec(kN);
        ref::microDopplerSpectrum(words, centroid, MicroDopplerSetup::kNormalised, MicroDopplerSetup::kSquared, spec.data());
        const ref::SpectrumConfig cfg{kN, MicroDopplerSetup::kDopplerStep, MicroDopplerSetup::kThrLow, MicroDopplerSetup::kThrUp,
                                      MicroDopplerSetup::kShiftMode};
        float feat[6];
        double margin;
        ref::spectrumFeatures(cfg, spec, feat, &margin);
        track.frames.push_back({feat[0], feat[1], feat[2], feat[5]});
    }
    return track;
}

}  // namespace training
