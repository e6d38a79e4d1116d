// Spectrum-based feature extraction.
//
// Frequency axis: bin i has the signed index k = i - floor(N/2) and the
// centre frequency k x freqStep. cumPwr[j] (j = 0..N) is the power of bins
// 0..j-1, that is the power below the upper edge of bin j-1.
#include "alg/featExtract/spectrum/featExtract.h"

#include <float.h>
#include <math.h>
#include <string.h>

namespace {

// Bit pattern that quietNan turns into the float interpFreq returns when the cumulative power
// never reaches the threshold.
constexpr uint32_t kQuietNan = 0x7FC00000u;

float quietNan()
{
    float f;
    // Copying the bytes, not casting the pointer, reinterprets the integer as a float without
    // breaking strict aliasing.
    memcpy(&f, &kQuietNan, sizeof(f));
    return f;
}

uint32_t cumPwrBytes(uint32_t numFreqBins)
{
    // N + 1 floats of 4 bytes each, for example 4100 bytes for N = 1024; create and delete both
    // call this, so the size freed always matches the size allocated.
    return 4u * numFreqBins + 4u;
}

// cumPwr[0] = 0, cumPwr[1..N] = running sum of spec x freqStep.
void cumulativePower(const FeatExtract_moduleInstance *inst, const float *spec)
{
    // The leading zero lets interpFreq find a threshold of 0 at j = 0; the running sum is then
    // written from index 1, filling all N + 1 entries.
    inst->cumPwr[0] = 0.0f;
    featExtract_cumulativeWeightedSum(spec, inst->numFreqBins, inst->freqStep, inst->cumPwr + 1);
}

// A percentage of the total power as a threshold on cumPwr. The total and
// the running sum are rounded differently, so a threshold of (nearly) all the
// power may lie above the last running value and never be reached: it is
// then taken at that last value, which every spectrum reaches.
float powerThreshold(const FeatExtract_moduleInstance *inst, float percent, float totPwr)
{
    const float thresh = percent * 0.01f * totPwr;
    const float last = inst->cumPwr[inst->numFreqBins];
    // Example: percent = 100, totPwr = 2.0 and a last running value of 1.9999998 give 1.9999998,
    // so interpFreq still finds a bin instead of returning NaN.
    return (thresh > last) ? last : thresh;
}

}  // namespace

extern "C" {

void *featExtract_create(const FeatExtract_moduleConfig *config, int32_t *errCode)
{
    int32_t unused;
    // A NULL errCode is redirected to a local, so every later write through err can be
    // unconditional.
    int32_t *err = (errCode != nullptr) ? errCode : &unused;
    *err = FEATEXTRACT_EOK;
    // One bin has no spread (its entropy would divide by log2(1) = 0).
    if ((config == nullptr) || (config->numFreqBins > FEATEXTRACT_MAX_FREQ_BINS) ||
        (config->numFreqBins < FEATEXTRACT_MIN_FREQ_BINS)) {
        *err = FEATEXTRACT_EINVAL;
        // Nothing has been allocated yet, so this early return needs no cleanup.
        return nullptr;
    }

    auto *inst = static_cast<FeatExtract_moduleInstance *>(featExtract_malloc(sizeof(FeatExtract_moduleInstance)));
    if (inst == nullptr) {
        *err = FEATEXTRACT_ENOMEM;
        return nullptr;
    }
    // Zeroing leaves cumPwr NULL and internalMalloc false, which lets featExtract_delete release a
    // half-built instance without touching a buffer it does not own.
    memset(inst, 0, sizeof(*inst));
    inst->numFreqBins = config->numFreqBins;
    inst->freqStep = config->freqStep;

    // Written so that NaN thresholds fail too.
    const FeatExtract_powerThreshold &thr = config->pwrThre;
    if (!((thr.low >= 0.0f) && (thr.up <= 100.0f) && (thr.low <= thr.up))) {
        *err = FEATEXTRACT_EINVAL;
    } else {
        inst->pwrThre = thr;
    }

    // The mode is unsigned, so only 0, 1 and 2 pass.
    if (config->specShiftMode > FEATEXTRACT_SHIFT_MEDIAN) {
        *err = FEATEXTRACT_EINVAL;
    } else {
        inst->specShiftMode = config->specShiftMode;
    }

    // The buffer is set up only for a valid configuration; after a failed check cumPwr stays NULL.
    if (*err == FEATEXTRACT_EOK) {
        const uint32_t bytes = cumPwrBytes(inst->numFreqBins);
        // A caller buffer smaller than 4 N + 4 bytes is not rejected; the instance falls back to
        // its own allocation instead.
        if ((config->scratchBuffer != nullptr) && (config->scratchBufferSizeInBytes >= bytes)) {
            inst->internalMalloc = false;
            inst->cumPwr = config->scratchBuffer;
        } else {
            inst->internalMalloc = true;
            inst->cumPwr = static_cast<float *>(featExtract_malloc(bytes));
            if (inst->cumPwr == nullptr) {
                *err = FEATEXTRACT_ENOMEM;
            }
        }
    }

    // Every failure after the instance exists ends here, and the zeroed fields decide what delete
    // frees.
    if (*err != FEATEXTRACT_EOK) {
        featExtract_delete(inst);
        return nullptr;
    }
    return inst;
}

void featExtract_delete(void *handle)
{
    auto *inst = static_cast<FeatExtract_moduleInstance *>(handle);
    if (inst == nullptr) {
        return;
    }
    // Only memory from featExtract_malloc is returned; a caller's scratch buffer stays the
    // caller's.
    if (inst->internalMalloc && (inst->cumPwr != nullptr)) {
        featExtract_free(inst->cumPwr, cumPwrBytes(inst->numFreqBins));
    }
    featExtract_free(inst, sizeof(FeatExtract_moduleInstance));
}

void featExtract_compute(void *handle, float *spec, FeatExtract_featOutput *output)
{
    auto *inst = static_cast<FeatExtract_moduleInstance *>(handle);
    const uint32_t n = inst->numFreqBins;
    const float freqStep = inst->freqStep;

    const float totPwr = freqStep * featExtract_vectorSum(spec, n);
    // The negated test also sends a NaN total to the all-zero output, not only zero or negative
    // power.
    if (!(totPwr > 0.0f)) {
        memset(output, 0, sizeof(*output));
        return;
    }
    // Taken straight from the percentages, not from fUp and fLow: low = 10, up = 90 and totPwr = 5
    // give 0.8 x 5 = 4.
    output->bwPwr = (inst->pwrThre.up - inst->pwrThre.low) * 0.01f * totPwr;

    if (inst->specShiftMode != FEATEXTRACT_SHIFT_NONE) {
        float shiftFreq;
        if (inst->specShiftMode == FEATEXTRACT_SHIFT_MEAN) {
            // Dividing sum(spec x k) x freqStep² by freqStep x sum(spec) leaves the power-weighted
            // mean of k x freqStep.
            shiftFreq = featExtract_computeWeightedPower(spec, n, freqStep) / totPwr;
        } else {
            // The median for the shift is found on the spectrum before rotation, so cumPwr must be
            // filled here first.
            cumulativePower(inst, spec);
            shiftFreq = featExtract_interpFreq(inst->cumPwr, freqStep, n + 1u, 0.5f * totPwr);
        }
        // spec is rotated in place, so the caller's array changes and all later features use the
        // rotated order.
        featExtract_specShiftAroundFreq(spec, n, freqStep, shiftFreq);
    }

    // The cumulative-power array serves as the entropy's scratch first.
    output->sEntropy = featExtract_computeSpectralEntropy(spec, inst->cumPwr, n);

    // Rebuilt because the entropy overwrote cumPwr and the rotation may have reordered spec.
    cumulativePower(inst, spec);
    output->fLow = featExtract_interpFreq(inst->cumPwr, freqStep, n + 1u, powerThreshold(inst, inst->pwrThre.low, totPwr));
    output->fUp = featExtract_interpFreq(inst->cumPwr, freqStep, n + 1u, powerThreshold(inst, inst->pwrThre.up, totPwr));
    output->meanFreq = featExtract_computeWeightedPower(spec, n, freqStep) / totPwr;
    output->medFreq = featExtract_interpFreq(inst->cumPwr, freqStep, n + 1u, 0.5f * totPwr);
}

float featExtract_vectorSum(const float *x, uint32_t length)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < length; i++) {
        sum += x[i];
    }
    return sum;
}

void featExtract_vectorScalarMul(const float *x, uint32_t length, float c, float *y)
{
    for (uint32_t i = 0; i < length; i++) {
        y[i] = x[i] * c;
    }
}

// Nothing is written for length 0; for example, x = {1, 2, 3} with c = 0.5 gives y = {0.5, 1.5,
// 3}.
void featExtract_cumulativeWeightedSum(const float *x, uint32_t length, float c, float *y)
{
    if (length == 0u) {
        return;
    }
    y[0] = x[0] * c;
    for (uint32_t i = 1; i < length; i++) {
        y[i] = x[i] * c + y[i - 1];
    }
}

float featExtract_vectorEntropy(const float *x, uint32_t length)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < length; i++) {
        // Zero and negative entries are skipped, which takes 0 x log2(0) as 0 and keeps log2f away
        // from non-positive arguments.
        if (x[i] > 0.0f) {
            sum += x[i] * log2f(x[i]);
        }
    }
    return -sum;
}

float featExtract_linearInterpolate(float ypre, float ypost, float xpre, float xpost, float x)
{
    // Equal abscissae return 0 instead of dividing by zero.
    if (xpost == xpre) {
        return 0.0f;
    }
    return ypre + (ypost - ypre) * (x - xpre) / (xpost - xpre);
}

void featExtract_reverseVector(float *x, uint32_t start, uint32_t end)
{
    // Both bounds are inclusive; the loop stops before end could wrap below 0.
    while (start < end) {
        const float t = x[start];
        x[start] = x[end];
        x[end] = t;
        start++;
        end--;
    }
}

void featExtract_circularRotateVector(float *x, uint32_t length, int32_t numShifts)
{
    if (length == 0u) {
        return;
    }
    uint32_t s;
    if (numShifts >= 0) {
        s = static_cast<uint32_t>(numShifts) % length;
    } else {
        // Unsigned negation gives the magnitude even for INT32_MIN, and a left shift by m equals a
        // right shift by length - m: length 4 and numShifts = -1 give s = 3.
        const uint32_t m = (0u - static_cast<uint32_t>(numShifts)) % length;
        s = (m == 0u) ? 0u : length - m;
    }
    // Returning on s = 0 also keeps s - 1u below from wrapping around.
    if (s == 0u) {
        return;
    }
    // Three reversals rotate right by s: {a, b, c, d} with s = 1 becomes {d, c, b, a}, then {d, a,
    // b, c}.
    featExtract_reverseVector(x, 0u, length - 1u);
    featExtract_reverseVector(x, 0u, s - 1u);
    featExtract_reverseVector(x, s, length - 1u);
}

float featExtract_computeWeightedPower(const float *spec, uint32_t length, float freqStep)
{
    // For N = 4 the bins carry k = -2, -1, 0, 1.
    const int32_t kStart = -static_cast<int32_t>(length / 2u);
    float sum = 0.0f;
    for (uint32_t i = 0; i < length; i++) {
        sum += spec[i] * static_cast<float>(kStart + static_cast<int32_t>(i));
    }
    // One freqStep turns k into a frequency and the other turns a bin value into power.
    return sum * freqStep * freqStep;
}

float featExtract_computeSpectralEntropy(const float *spec, float *buffer, uint32_t length)
{
    // The spectrum is scaled to sum 1, and dividing by log2(N), the entropy of N equal bins,
    // brings the result into 0..1.
    featExtract_vectorScalarMul(spec, length, 1.0f / featExtract_vectorSum(spec, length), buffer);
    return featExtract_vectorEntropy(buffer, length) / log2f(static_cast<float>(length));
}

float featExtract_interpFreq(const float *cumPwr, float freqStep, uint32_t length, float pwrThresh)
{
    uint32_t j = 0;
    // Finds the first j with cumPwr[j] >= pwrThresh; a NaN entry never passes the test, so the
    // scan moves past it.
    while ((j < length) && !(cumPwr[j] >= pwrThresh)) {
        j++;
    }
    if (j == length) {
        return quietNan();
    }
    if (j == 0u) {
        // A threshold met at index 0 is interpolated over the first bin.
        j = 1u;
    }
    const int32_t n = static_cast<int32_t>(length) - 1;
    const int32_t kStart = -(n / 2);
    const int32_t kEnd = kStart + n - 1;
    // kf is the upper edge of bin j - 1 in units of freqStep; N = 4 and j = 1 give kStart = -2 and
    // kf = -1.5, so fPre = -2.5 and fPost = -1.5.
    const float kf = static_cast<float>(kStart + static_cast<int32_t>(j)) - 0.5f;
    float fPre = (kf - 1.0f) * freqStep;
    float fPost = kf * freqStep;
    const float fMin = static_cast<float>(kStart) * freqStep;
    const float fMax = static_cast<float>(kEnd) * freqStep;
    // Edges are clamped to the centres of the first and last bins, so in the example fPre becomes
    // -2 and the result stays within [kStart, kEnd] x freqStep.
    if (fPre < fMin) {
        fPre = fMin;
    }
    if (fPost > fMax) {
        fPost = fMax;
    }
    return featExtract_linearInterpolate(fPre, fPost, cumPwr[j - 1u], cumPwr[j], pwrThresh);
}

uint32_t featExtract_freqToIndex(float freq, uint32_t numFreqBins, float freqStep)
{
    const int32_t half = static_cast<int32_t>(numFreqBins / 2u);
    float best = FLT_MAX;
    uint32_t index = 0;
    for (uint32_t i = 0; i < numFreqBins; i++) {
        const float k = static_cast<float>(static_cast<int32_t>(i) - half);
        const float d = fabsf(freq - freqStep * k);
        // The strict test keeps the lowest index on a tie, and a NaN freq never beats FLT_MAX, so
        // it maps to index 0.
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return index;
}

void featExtract_specShiftAroundFreq(float *spec, uint32_t numFreqBins, float freqStep, float shiftFreq)
{
    // A positive count rotates right: N = 8 and index 6 give -2, which moves bin 6 to the centre
    // index 4.
    const int32_t numShifts = static_cast<int32_t>(numFreqBins / 2u) -
                              static_cast<int32_t>(featExtract_freqToIndex(shiftFreq, numFreqBins, freqStep));
    featExtract_circularRotateVector(spec, numFreqBins, numShifts);
}

}  // extern "C"
