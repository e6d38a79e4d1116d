// Float32 reference computations (see reference.h).
#include "reference.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace training::ref {
namespace {

// Returns 0 for NaN input as well as for negatives, because the comparison is false.
float relu(float v)
{
    return (v > 0.0f) ? v : 0.0f;
}

// One Newton step from the classic bit-pattern estimate of 1/sqrt(x).
float fastInvSqrt(float x)
{
    const float halfX = 0.5f * x;
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    bits = 0x5F375A86u - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, 4);
    return y * (1.5f - halfX * y * y);
}

// (1 + x/2^p)^(2^p) by p squarings.
float powExp(float x, float divisor, int squarings)
{
    // Approximates e^x as (1 + x/divisor)^(2^squarings); this is only accurate when divisor equals
    // 2^squarings, as at both call sites (16 with 4 squarings, 1024 with 10).
    float b = x / divisor + 1.0f;
    for (int i = 0; i < squarings; i++) {
        b = b * b;
    }
    return b;
}

// A NaN x fails both comparisons and is returned unchanged.
float clampTo(float x, float lo, float hi)
{
    return (x < lo) ? lo : ((x > hi) ? hi : x);
}

// Causal convolution over frames, zero frames before the first, then ReLU.
void causalConvRelu(const float *in, int frames, int chans, const float *wt, const float *bias, int filters, float *out)
{
    // Output frame t mixes input frames t-(kTKernel-1) to t; the last tap k = kTKernel-1 is the
    // current frame. For example, with kTKernel 3 at t 0, taps 0 and 1 fall before the start and
    // are skipped. Weights are laid out [filter][tap][channel], and input and output are
    // frame-major.
    for (int t = 0; t < frames; t++) {
        for (int f = 0; f < filters; f++) {
            float acc = 0.0f;
            for (int k = 0; k < kTKernel; k++) {
                const int src = t + k - (kTKernel - 1);
                if (src < 0) {
                    continue;
                }
                for (int c = 0; c < chans; c++) {
                    acc += in[src * chans + c] * wt[(f * kTKernel + k) * chans + c];
                }
            }
            out[t * filters + f] = relu(acc + bias[f]);
        }
    }
}

// Normalisation over the whole tensor, per-channel scale and shift.
void wholeTensorNorm(float *x, int frames, int chans, const float *gamma, const float *beta)
{
    // One mean and one scale are shared by every element across all frames and channels; only
    // gamma and beta differ per channel.
    const int count = frames * chans;
    const float recip = 1.0f / static_cast<float>(count);
    float total = 0.0f;
    for (int i = 0; i < count; i++) {
        total += x[i];
    }
    const float mu = total * recip;
    float dev = 0.0f;
    for (int i = 0; i < count; i++) {
        dev += (x[i] - mu) * (x[i] - mu);
    }
    // Uses the population variance (divided by count). The 1e-5 keeps the argument positive when
    // every element is equal, so the scale stays finite.
    const float scale = fastInvSqrt(dev * recip + 1e-5f);
    for (int t = 0; t < frames; t++) {
        for (int c = 0; c < chans; c++) {
            float &v = x[t * chans + c];
            v = (v - mu) * scale * gamma[c] + beta[c];
        }
    }
}

// Weights are row-major [output][input], so row o is the nIn weights of output o.
void affine(const float *in, int nIn, const float *wt, const float *bias, int nOut, bool reluOut, float *out)
{
    for (int o = 0; o < nOut; o++) {
        float acc = 0.0f;
        for (int i = 0; i < nIn; i++) {
            acc += in[i] * wt[o * nIn + i];
        }
        acc = acc + bias[o];
        out[o] = reluOut ? relu(acc) : acc;
    }
}

}  // namespace

// The input is kTFrames by kTFeatures, frame-major. The pipeline is two causal conv and norm
// stages, then a mean over frames per channel, then one dense layer to kTClasses logits.
void targetForward(const TargetWeights &w, const float *input, float *logits, float *probs)
{
    float a1[kTFrames * kTF1];
    float a2[kTFrames * kTF2];
    causalConvRelu(input, kTFrames, kTFeatures, w.conv1_wt, w.conv1_bias, kTF1, a1);
    wholeTensorNorm(a1, kTFrames, kTF1, w.gamma1, w.beta1);
    causalConvRelu(a1, kTFrames, kTF1, w.conv2_wt, w.conv2_bias, kTF2, a2);
    wholeTensorNorm(a2, kTFrames, kTF2, w.gamma2, w.beta2);
    float pooled[kTF2];
    const float recip = 1.0f / static_cast<float>(kTFrames);
    for (int c = 0; c < kTF2; c++) {
        float s = 0.0f;
        for (int t = 0; t < kTFrames; t++) {
            s += a2[t * kTF2 + c];
        }
        pooled[c] = s * recip;
    }
    affine(pooled, kTF2, w.dense_wt, w.dense_bias, kTClasses, false, logits);
    // After the clamp the base x/16 + 1 lies between 1/16 and 193. That keeps the result positive
    // and finite: 193^16 is about 3.7e36, below the float maximum. Only two classes are turned
    // into probabilities here.
    const float e0 = powExp(clampTo(logits[0], -15.0f, 3072.0f), 16.0f, 4);
    const float e1 = powExp(clampTo(logits[1], -15.0f, 3072.0f), 16.0f, 4);
    const float sum = e0 + e1;
    probs[0] = e0 / sum;
    probs[1] = e1 / sum;
}

// Three dense layers, with ReLU on the two hidden ones; the scores are raw and the probabilities
// come from the approximate softmax below.
void gestureForward(const GestureWeights &w, const float *input, float *scores, float *probs)
{
    float h1[kGH1], h2[kGH2];
    affine(input, kGInputs, w.dense_wt_1, w.dense_bias_1, kGH1, true, h1);
    affine(h1, kGH1, w.dense_wt_2, w.dense_bias_2, kGH2, true, h2);
    affine(h2, kGH2, w.dense_wt_3, w.dense_bias_3, kGClasses, false, scores);
    float e[kGClasses];
    float sum = 0.0f;
    for (int i = 0; i < kGClasses; i++) {
        // With the clamp the base stays between 1 - 80/1024 and 1 + 80/1024. At +80 the result is
        // near e^77, about 2.8e33, so the sum stays finite.
        e[i] = powExp(clampTo(scores[i], -80.0f, 80.0f), 1024.0f, 10);
        sum += e[i];
    }
    // The reciprocal is taken in double, then rounded once to float and applied to each class.
    const float recip = static_cast<float>(1.0 / static_cast<double>(sum));
    for (int i = 0; i < kGClasses; i++) {
        probs[i] = e[i] * recip;
    }
}

// ---------------------------------------------------------------------------

void spectrumFeatures(const SpectrumConfig &cfg, std::vector<float> &spec, float out[6], double *margin)
{
    // Bin i stands for frequency (i - n/2) * step, so the centre bin n/2 is frequency 0.
    const uint32_t n = cfg.numFreqBins;
    const int32_t half = static_cast<int32_t>(n / 2);
    const float step = cfg.freqStep;
    double edge = std::numeric_limits<double>::infinity();

    float plain = 0.0f;
    for (uint32_t i = 0; i < n; i++) {
        plain += spec[i];
    }
    const float totPwr = step * plain;
    // The negated test also catches a zero, negative or NaN total. In that case all six features
    // are 0 and the margin is infinite.
    if (!(totPwr > 0.0f)) {
        for (int i = 0; i < 6; i++) {
            out[i] = 0.0f;
        }
        *margin = edge;
        return;
    }

    // cum[j] is the power of bins 0 to j-1 times step, so cum[0] is 0 and cum[n] is the running
    // total. cum[n] can differ from totPwr by rounding.
    std::vector<float> cum(n + 1);
    auto accumulate = [&]() {
        cum[0] = 0.0f;
        cum[1] = spec[0] * step;
        for (uint32_t i = 1; i < n; i++) {
            cum[i + 1] = spec[i] * step + cum[i];
        }
    };
    auto firstMoment = [&]() {
        float m = 0.0f;
        for (uint32_t i = 0; i < n; i++) {
            m += spec[i] * static_cast<float>(static_cast<int32_t>(i) - half);
        }
        return m * step * step;
    };
    // Frequency where the cumulative power reaches thr; an exact threshold
    // (0 or the clamped total) is not a decision edge.
    auto reach = [&](float thr, bool exact) -> float {
        // Finds the first j with cum[j] >= thr, so bin j-1 is where the threshold is crossed.
        uint32_t j = 0;
        while (j <= n && cum[j] < thr) {
            j++;
        }
        if (j > n) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        if (j == 0) {
            // A threshold at or below 0 is met at j 0; moving it to 1 keeps cum[j-1] in range.
            j = 1;
        }
        if (!exact) {
            // The margin is the distance from the threshold to the nearer bracketing cumulative
            // value, as a fraction of the total power.
            const double d = std::fmin(std::fabs(static_cast<double>(cum[j]) - static_cast<double>(thr)),
                                      std::fabs(static_cast<double>(thr) - static_cast<double>(cum[j - 1])));
            edge = std::fmin(edge, d / static_cast<double>(totPwr));
        }
        // Interpolates across bin j-1, between its lower and upper edges, clamped to the outer bin
        // centres. Example with n 8, step 1, j 4: the bin edges are -1.5 and -0.5. With j 1, fPre
        // would be -4.5 and is clamped to -4.
        const float kf = static_cast<float>(static_cast<int32_t>(j) - half) - 0.5f;
        const float lo = static_cast<float>(-half) * step;
        const float hi = static_cast<float>(-half + static_cast<int32_t>(n) - 1) * step;
        const float fPre = std::fmax((kf - 1.0f) * step, lo);
        const float fPost = std::fmin(kf * step, hi);
        if (cum[j] == cum[j - 1]) {
            // If bin j-1 has zero power the result is 0, not an interpolated frequency.
            return 0.0f;
        }
        return fPre + (fPost - fPre) * (thr - cum[j - 1]) / (cum[j] - cum[j - 1]);
    };
    auto percentThreshold = [&](float pct, bool *exact) {
        const float thr = pct * 0.01f * totPwr;
        *exact = (thr <= 0.0f) || (thr >= cum[n]);
        return (thr > cum[n]) ? cum[n] : thr;
    };

    // Uses the unrotated total; rotation only reorders bins, so the sum is unchanged apart from
    // float ordering.
    out[2] = (cfg.up - cfg.low) * 0.01f * totPwr;

    if (cfg.shiftMode != 0) {
        float shiftFreq;
        if (cfg.shiftMode == 1) {
            // Mode 1 centres on the power centroid; any other non-zero mode centres on the median
            // and adds its margin.
            shiftFreq = firstMoment() / totPwr;
        } else {
            accumulate();
            shiftFreq = reach(0.5f * totPwr, false);
        }
        // Nearest bin centre; ties to the lower bin.
        uint32_t nearest = 0;
        // The strict < keeps the first, lower-frequency bin when two bins are equally near.
        float best = FLT_MAX;
        for (uint32_t i = 0; i < n; i++) {
            const float d = std::fabs(shiftFreq - step * static_cast<float>(static_cast<int32_t>(i) - half));
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        const double inBins = static_cast<double>(shiftFreq) / static_cast<double>(step);
        // Measures how far shiftFreq is, in bins, from a half-bin point where the chosen nearest
        // bin would flip. For example, 2.3 bins gives 0.2.
        edge = std::fmin(edge, std::fabs(std::fabs(inBins - std::floor(inBins)) - 0.5));
        // Rotate right so that bin `nearest` lands at index n/2.
        const int32_t shift = half - static_cast<int32_t>(nearest);
        // The shift is reduced to 0 to n-1. Example: n 8, nearest 6 gives shift -2 and s 6, so bin
        // 6 moves to (6+6)%8 = 4.
        const uint32_t s = static_cast<uint32_t>(((shift % static_cast<int32_t>(n)) + static_cast<int32_t>(n)) % static_cast<int32_t>(n));
        std::vector<float> rotated(n);
        for (uint32_t i = 0; i < n; i++) {
            rotated[(i + s) % n] = spec[i];
        }
        // The caller's spectrum is replaced, so the features below, and the caller, see the
        // rotated bins.
        spec = rotated;
    }

    // Normalised entropy of the (rotated) spectrum.
    float again = 0.0f;
    for (uint32_t i = 0; i < n; i++) {
        again += spec[i];
    }
    const float recip = 1.0f / again;
    float ent = 0.0f;
    for (uint32_t i = 0; i < n; i++) {
        const float p = spec[i] * recip;
        if (p > 0.0f) {
            ent += p * std::log2(p);
        }
    }
    // Dividing by log2(n) scales the entropy to 0 to 1: 1 for a flat spectrum and 0 when one bin
    // holds all the power.
    out[5] = -ent / std::log2(static_cast<float>(n));

    // Recomputed after any rotation, so the percentile, centroid and median outputs are relative
    // to the centred spectrum.
    accumulate();
    bool exactLow, exactUp;
    const float thrLow = percentThreshold(cfg.low, &exactLow);
    const float thrUp = percentThreshold(cfg.up, &exactUp);
    out[0] = reach(thrLow, exactLow);
    out[1] = reach(thrUp, exactUp);
    out[3] = firstMoment() / totPwr;
    out[4] = reach(0.5f * totPwr, false);
    *margin = edge;
}

// ---------------------------------------------------------------------------

RangeDopplerFeatures::RangeDopplerFeatures(const RangeDopplerConfig &cfg) : c_(cfg)
{
    // Each history buffer holds one value per frame slot, zero-filled until frames arrive.
    for (auto &h : hist_) {
        h.assign(cfg.numFrames, 0.0f);
    }
}

void RangeDopplerFeatures::frame(const std::vector<uint32_t> &matrix, const std::vector<uint32_t> &cells,
                                 const std::vector<int16_t> &elev, const std::vector<int16_t> &azim, uint16_t frameNum,
                                 float out[16])
{
    const int32_t nd = c_.numDopplerBins;
    // The history is a ring indexed by frame number modulo numFrames.
    const uint32_t slot = frameNum % c_.numFrames;

    // Weighted range and Doppler over the used region.
    float sw = 0.0f, sr = 0.0f, sd = 0.0f, swp = 0.0f, sdp = 0.0f, swn = 0.0f, sdn = 0.0f;
    uint32_t strong = 0;
    for (uint32_t r = c_.minRange; r < c_.maxRange; r++) {
        for (uint32_t d = c_.minDoppler; d < c_.maxDoppler; d++) {
            const uint32_t raw = matrix[r * static_cast<uint32_t>(nd) + d];
            const bool lowerHalf = static_cast<int32_t>(d) < nd / 2;
            // Doppler weights are signed by half. For example, with nd 32: bin 0 gives 1, bin 15
            // gives 16, bin 16 gives -15 and bin 31 gives 0. Lower-half bins feed out[3] and
            // upper-half bins feed out[2].
            const float wgt = static_cast<float>(lowerHalf ? static_cast<int32_t>(d) + 1 : static_cast<int32_t>(d) + 1 - nd);
            const float v = static_cast<float>(raw);
            strong += (raw > 2000u) ? 1u : 0u;
            sw += v;
            sr += v * static_cast<float>(r);
            sd += v * wgt;
            if (lowerHalf) {
                swn += v;
                sdn += v * wgt;
            } else {
                swp += v;
                sdp += v * wgt;
            }
        }
    }
    // When a denominator is zero, that output is left as the caller supplied it; the same holds
    // for out[5] to out[8].
    if (sw > 0.0f) {
        out[0] = sr / sw;
        out[1] = sd / sw;
    }
    if (swp > 0.0f) {
        out[2] = sdp / swp;
    }
    if (swn > 0.0f) {
        out[3] = sdn / swn;
    }
    out[4] = static_cast<float>(strong);

    // Weighted angle means and spreads of the points.
    const uint32_t numCells = c_.numRangeBins * static_cast<uint32_t>(nd);
    float pw = 0.0f, pa = 0.0f, pe = 0.0f;
    for (size_t i = 0; i < cells.size(); i++) {
        // cells index the flattened range-by-Doppler matrix. Out-of-range indices are skipped, and
        // elev and azim are read at the same position i.
        if (cells[i] < numCells) {
            const float v = static_cast<float>(matrix[cells[i]]);
            pw += v;
            pa += v * static_cast<float>(azim[i]);
            pe += v * static_cast<float>(elev[i]);
        }
    }
    if (pw > 0.0f) {
        const float ma = pa / pw, me = pe / pw;
        float va = 0.0f, ve = 0.0f;
        for (size_t i = 0; i < cells.size(); i++) {
            if (cells[i] < numCells) {
                const float v = static_cast<float>(matrix[cells[i]]);
                const float da = static_cast<float>(azim[i]) - ma;
                const float de = static_cast<float>(elev[i]) - me;
                va += v * (da * da);
                ve += v * (de * de);
            }
        }
        out[5] = ma;
        out[6] = me;
        out[7] = va / pw;
        out[8] = ve / pw;
    }

    // The stored values are whatever out holds, including values carried over when this frame left
    // them unwritten.
    hist_[0][slot] = out[1];
    hist_[1][slot] = out[2];
    hist_[2][slot] = out[3];
    hist_[3][slot] = out[5];
    hist_[4][slot] = out[6];
    // Outputs 9 to 15 are only written once frame numFrames-1 has been seen. For example, with
    // numFrames 10, frames 0 to 8 return here.
    if (static_cast<uint32_t>(frameNum) + 1u < c_.numFrames) {
        return;
    }

    // Correlations over the history.
    const uint32_t n = c_.numFrames;
    const float recip = static_cast<float>(1.0 / static_cast<double>(n));
    float mean[5];
    for (int k = 0; k < 5; k++) {
        float s = 0.0f;
        for (uint32_t i = 0; i < n; i++) {
            s += hist_[k][i];
        }
        mean[k] = s * recip;
    }
    const std::vector<float> &dop = hist_[0], &pos = hist_[1], &neg = hist_[2], &az = hist_[3], &el = hist_[4];
    float sAD = 0, sED = 0, sPQ = 0, sAA = 0, sDD = 0, sEE = 0, sPP = 0, sQQ = 0;
    float tPE = 0, tPA = 0, tQE = 0, tQA = 0;
    // Sums are order-free, so the ring's wrap position does not matter.
    for (uint32_t i = 0; i < n; i++) {
        const float a = az[i] - mean[3], d = dop[i] - mean[0], e = el[i] - mean[4];
        const float p = pos[i] - mean[1], q = neg[i] - mean[2];
        sAD += a * d;
        sED += e * d;
        sPQ += p * q;
        sAA += a * a;
        sDD += d * d;
        sEE += e * e;
        sPP += p * p;
        sQQ += q * q;
        // These sums of |positive| or |negative| Doppler times centred angle are added in double
        // but rounded to float at every step.
        tPE = static_cast<float>(static_cast<double>(tPE) + static_cast<double>(std::fabs(pos[i])) * static_cast<double>(e));
        tPA = static_cast<float>(static_cast<double>(tPA) + static_cast<double>(std::fabs(pos[i])) * static_cast<double>(a));
        tQE = static_cast<float>(static_cast<double>(tQE) + static_cast<double>(std::fabs(neg[i])) * static_cast<double>(e));
        tQA = static_cast<float>(static_cast<double>(tQA) + static_cast<double>(std::fabs(neg[i])) * static_cast<double>(a));
    }
    // The 1e-16 keeps the divisor non-zero. A constant series gives a numerator of 0, so its
    // correlation is 0 rather than NaN.
    auto sigma = [](float s) { return static_cast<float>(std::sqrt(static_cast<double>(s)) + 1e-16); };
    out[9] = sAD / (sigma(sAA) * sigma(sDD));
    out[10] = sED / (sigma(sDD) * sigma(sEE));
    out[11] = sPQ / (sigma(sPP) * sigma(sQQ));
    out[12] = tPE;
    out[13] = tPA;
    out[14] = tQE;
    out[15] = tQA;
}

// ---------------------------------------------------------------------------

void microDopplerSpectrum(std::vector<uint32_t> hw, int32_t centroid, bool normalise, bool squared, float *dst)
{
    const uint32_t n = static_cast<uint32_t>(hw.size());
    // Index wrapping uses & mask, which equals modulo n only when n is a power of two. hw is taken
    // by value, so the caller's bins are not changed.
    const uint32_t mask = n - 1u;
    // The zero-Doppler bin (static clutter) becomes the mean of its neighbours.
    hw[0] = static_cast<uint32_t>((static_cast<float>(hw[1]) + static_cast<float>(hw[n - 1])) * 0.5f + 0.5f);
    // A negative centroid is wrapped by adding n once.
    const uint32_t start = static_cast<uint32_t>(centroid < 0 ? centroid + static_cast<int32_t>(n) : centroid);
    float hiV = 0.0f, loV = FLT_MAX;
    for (uint32_t m = 0; m < n; m++) {
        const float v = static_cast<float>(hw[(start + m) & mask]);
        // Bin start+m lands at dst[n/2+m], so the centroid bin is placed at n/2. Example with n 64
        // and centroid -3: dst[32] = hw[61]. dst must hold n values.
        dst[(n / 2 + m) & mask] = v;
        if (normalise) {
            hiV = std::fmax(hiV, v);
            loV = std::fmin(loV, v);
        }
    }
    if (normalise) {
        const float range = hiV - loV;
        // Min-max scaling maps values to 0 to 1, or to their squares when squared. A flat spectrum
        // has range 0, giving scale 0 and all zeros.
        float scale = (range > 0.0f) ? 1.0f / range : range;
        if (squared) {
            scale = scale * scale;
        }
        for (uint32_t i = 0; i < n; i++) {
            const float d = dst[i] - loV;
            dst[i] = squared ? d * d * scale : d * scale;
        }
    } else if (squared) {
        for (uint32_t i = 0; i < n; i++) {
            dst[i] = dst[i] * dst[i];
        }
    }
}

int32_t dopplerCentroid(float radialVelocity, float oneOverDopplerStep)
{
    const double x = static_cast<double>(radialVelocity) * static_cast<double>(oneOverDopplerStep);
    // Rounds half away from zero: 2.5 becomes 3, -2.5 becomes -3, and 2.4 becomes 2. Zero velocity
    // takes the x - 0.5 branch and truncates to 0.
    return static_cast<int32_t>((radialVelocity > 0.0f) ? x + 0.5 : x - 0.5);
}

}  // namespace training::ref
