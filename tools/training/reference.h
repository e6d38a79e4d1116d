// Float32 reference of what the firmware computes: the two classifiers'
// forward passes, the two feature extractions and the micro-Doppler unit's
// spectrum preparation. Written apart from the firmware libraries (nothing
// here includes them) so that the test-bench references check the libraries
// rather than repeat them; every float operation is done in the same order
// as on the device, so results agree to the bit wherever the device's math
// library is not involved.
#pragma once

#include <cstdint>
#include <vector>

namespace training::ref {

// ---- target classifier: 30 frames x 4 features -> 2 classes ----------------
constexpr int kTFrames = 30, kTFeatures = 4, kTClasses = 2, kTKernel = 3, kTF1 = 16, kTF2 = 32;
struct TargetWeights {
    float conv1_wt[kTF1 * kTKernel * kTFeatures];
    float conv1_bias[kTF1];
    float gamma1[kTF1], beta1[kTF1];
    float conv2_wt[kTF2 * kTKernel * kTF1];
    float conv2_bias[kTF2];
    float gamma2[kTF2], beta2[kTF2];
    float dense_wt[kTClasses * kTF2];
    float dense_bias[kTClasses];
};
void targetForward(const TargetWeights &w, const float *input, float *logits, float *probs);

// ---- gesture classifier: 45 inputs -> 20 -> 40 -> 8 classes -----------------
constexpr int kGInputs = 45, kGH1 = 20, kGH2 = 40, kGClasses = 8;
struct GestureWeights {
    float dense_wt_1[kGH1 * kGInputs], dense_bias_1[kGH1];
    float dense_wt_2[kGH2 * kGH1], dense_bias_2[kGH2];
    float dense_wt_3[kGClasses * kGH2], dense_bias_3[kGClasses];
};
void gestureForward(const GestureWeights &w, const float *input, float *scores, float *probs);

// ---- spectrum-based features ------------------------------------------------
struct SpectrumConfig {
    uint32_t numFreqBins;
    float freqStep;
    float low, up;  // percentages
    uint32_t shiftMode;
};
// Six features (fLow, fUp, bwPwr, meanFreq, medFreq, sEntropy) of spec, which
// is rotated in place by the shift modes. `margin` receives the smallest
// relative distance between a power threshold and a cumulative value, and
// between a shift frequency and the midpoint of two bins (how far the data
// sit from a decision).
void spectrumFeatures(const SpectrumConfig &cfg, std::vector<float> &spec, float out[6], double *margin);

// ---- range-Doppler features -------------------------------------------------
struct RangeDopplerConfig {
    uint32_t numRangeBins;
    int32_t numDopplerBins;
    uint32_t minRange, maxRange, minDoppler, maxDoppler;
    uint32_t numFrames;
};
class RangeDopplerFeatures {
public:
    explicit RangeDopplerFeatures(const RangeDopplerConfig &cfg);
    // One frame: matrix (numRangeBins x numDopplerBins), points as cells and
    // angle bins. out holds 16 features and keeps values the frame leaves unset.
    void frame(const std::vector<uint32_t> &matrix, const std::vector<uint32_t> &cells,
               const std::vector<int16_t> &elev, const std::vector<int16_t> &azim, uint16_t frameNum, float out[16]);

private:
    RangeDopplerConfig c_;
    std::vector<float> hist_[5];  // dopplerAvg, dopplerAvgPos, dopplerAvgNeg, azimWtMean, elevWtMean
};

// ---- micro-Doppler unit: accelerator spectrum -> centred spectrum -----------
// hw holds N unsigned words in FFT order; the result is the centred (and
// optionally normalised / squared) float spectrum the unit hands to the
// feature extraction.
void microDopplerSpectrum(std::vector<uint32_t> hw, int32_t centroid, bool normalise, bool squared, float *dst);
// The unit's Doppler centroid of a radial velocity.
int32_t dopplerCentroid(float radialVelocity, float oneOverDopplerStep);

}  // namespace training::ref
