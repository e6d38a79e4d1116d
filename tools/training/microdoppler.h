// Synthetic micro-Doppler tracks for the target classifier: walking people
// against rigid movers, turned into the classifier's four features per frame
// by the micro-Doppler unit's spectrum processing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common.h"

namespace training {

// The micro-Doppler unit configuration the trained weights hold for.
struct MicroDopplerSetup {
    static constexpr uint32_t kDopplerBins = 64;     // numDopplerBins = numDopplerChirps
    static constexpr float kDopplerStep = 0.1f;      // m/s per Doppler bin (dopplerStep)
    static constexpr uint32_t kRangeAccumBins = 5;   // numRangeAccumBins (targetSize 0.5 m, rangeStep 0.1 m)
    static constexpr double kFramePeriod = 0.1;      // s between frames
    static constexpr float kThrLow = 10.0f;          // interceptThrLowFreq, %
    static constexpr float kThrUp = 90.0f;           // interceptThrUpFreq, %
    static constexpr uint32_t kShiftMode = 0;        // specShiftMode
    static constexpr bool kCentroidShift = true;     // circShiftAroundCentroid
    static constexpr bool kNormalised = true;        // normalizedSpectrum
    static constexpr bool kSquared = true;           // magnitudeSquared
};

// Class numbers of the target classifier.
enum TargetClass : int { kPerson = 0, kRigid = 1 };

struct TargetTrack {
    int label;
    std::vector<std::array<float, 4>> frames;  // fLow, fUp, bwPwr, sEntropy
};

// One track of numFrames frames of a random person or rigid mover.
TargetTrack makeTargetTrack(Rng &rng, int label, int numFrames);

}  // namespace training
