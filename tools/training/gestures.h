// Synthetic hand gestures seen by a short-range radar: per frame a
// range-Doppler detection matrix and the detected points with their angle
// bins, turned into the gesture classifier's six features per frame by the
// range-Doppler feature extraction.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common.h"

namespace training {

// The feature-extraction configuration the trained weights hold for (the
// range-Doppler feature demonstration uses the same).
struct GestureSetup {
    static constexpr uint16_t kNumRangeBins = 32;
    static constexpr uint16_t kNumDopplerBins = 32;
    static constexpr uint16_t kMinRangeBins = 2;     // minNumRangeBins
    static constexpr uint16_t kMaxRangeBins = 24;    // maxNumRangeBins
    static constexpr uint16_t kMinDopplerBins = 5;   // minNumDopplerBins
    static constexpr uint16_t kMaxDopplerBins = 26;  // maxNumDopplerBins = numDopplerBins - 6
    static constexpr uint16_t kHistoryFrames = 10;   // numFrames of the correlation features
    static constexpr uint16_t kPoints = 12;          // noOfPts
    static constexpr uint16_t kAngleFftSize = 32;    // azimuthFFTSize, elevationFFTSize
    static constexpr double kRangeStep = 0.04;       // m per range bin
    static constexpr double kDopplerStep = 0.08;     // m/s per Doppler bin
    static constexpr double kFramePeriod = 0.05;     // s
    static constexpr int kFrames = 15;               // frames per observation
};

constexpr int kNumGestures = 8;
extern const char *const kGestureNames[kNumGestures];

// Indexes into the sixteen range-Doppler features of the six per-frame
// classifier features, in their order.
constexpr std::array<int, 6> kGestureFeatureSelection = {1, 0, 4, 5, 6, 7};
extern const char *const kGestureFeatureNames[6];

// One frame of sensor data.
struct GestureFrame {
    std::vector<uint32_t> matrix;  // numRangeBins x numDopplerBins, Doppler in FFT order
    std::vector<uint32_t> cells;   // noOfPts cell indexes
    std::vector<int16_t> elev, azim;
};

// A person who performs gestures in a style of their own.
struct Performer {
    double distance, extent, pace, size, noise, restX, restY;
};
Performer makePerformer(Rng &rng);

// One performance of a gesture: kFrames frames.
std::vector<GestureFrame> makeGesture(Rng &rng, const Performer &p, int gesture);

}  // namespace training
