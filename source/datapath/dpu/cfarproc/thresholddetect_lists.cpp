// CFAR detection unit: the accelerator's detection list turned into the
// frame's output on the CPU (point clouds, range/Doppler list), and the fields
// of view turned into skipped bins.
#include <cmath>
#include <cstring>

#include <datapath/dpu/cfarproc/thresholddetect_internal.h>

namespace {

constexpr int64_t kExactInFloat = int64_t{1} << 24;  // integers below this magnitude are exact in float

struct Window {
    int32_t first;
    int32_t last;
    bool holds(int32_t i) const { return i >= first && i <= last; }
};

Window rangeWindow(const CFAR_DET_HWA_ListCtx *ctx)
{
    return {ctx->detectionCfg.skipLeftRange,
            static_cast<int32_t>(ctx->staticCfg.numRangeBins) - ctx->detectionCfg.skipRightRange - 1};
}

// Cells of the frame's matrix, read with the configured element width.
struct Matrix {
    const void *data;
    uint32_t columns;
    bool log;
    uint32_t at(uint32_t r, uint32_t c) const
    {
        const uint32_t i = r * columns + c;
        return log ? static_cast<const uint16_t *>(data)[i] : static_cast<const uint32_t *>(data)[i];
    }
};

// Decibels of a cell and its noise: log2 magnitudes in Q11 at 6 dB per octave,
// linear magnitudes by 20 log10. Log magnitudes whose sixfold values (and
// their difference) are below 2^24 are exact in single precision, and so is
// the division by 2048: those are computed in float with the same result.
void toDb(bool log, uint32_t cell, uint32_t noise, float *snrdB, float *noisedB)
{
    if (log) {
        const int64_t n6 = static_cast<int64_t>(noise) * 6;
        const int64_t d6 = static_cast<int64_t>(cell) * 6 - n6;
        if (n6 < kExactInFloat && d6 < kExactInFloat && d6 > -kExactInFloat) {
            *noisedB = static_cast<float>(n6) / 2048.0f;
            *snrdB = static_cast<float>(d6) / 2048.0f;
            return;
        }
    }
    double n;
    double v;
    if (log) {
        n = static_cast<double>(noise) * 6.0 / 2048.0;
        v = static_cast<double>(cell) * 6.0 / 2048.0;
    } else {
        n = 20.0 * std::log10(static_cast<double>(noise));
        v = 20.0 * std::log10(static_cast<double>(cell));
    }
    *noisedB = static_cast<float>(n);
    *snrdB = static_cast<float>(v - n);
}

// Three-point interpolation k·(R - L)/(C + L + R); 0 when the cells sum to 0.
float threePoint(float k, uint32_t left, uint32_t centre, uint32_t right)
{
    const float sum = static_cast<float>(centre) + static_cast<float>(left) + static_cast<float>(right);
    if (sum == 0.0f) {
        return 0.0f;
    }
    return k * (static_cast<float>(right) - static_cast<float>(left)) / sum;
}

// Parabolic peak offset (R - L)/(4C - 2L - 2R); 0 for a flat peak. Numerator
// and denominator are exact integers; below 2^24 both are exact in float, and
// one division in float then rounds as the division in double kept as float.
float parabolic(uint32_t left, uint32_t centre, uint32_t right)
{
    const int64_t num = static_cast<int64_t>(right) - static_cast<int64_t>(left);
    const int64_t den = 4 * static_cast<int64_t>(centre) - 2 * static_cast<int64_t>(left) -
                        2 * static_cast<int64_t>(right);
    if (den == 0) {
        return 0.0f;
    }
    if (num < kExactInFloat && num > -kExactInFloat && den < kExactInFloat && den > -kExactInFloat) {
        return static_cast<float>(num) / static_cast<float>(den);
    }
    return static_cast<float>(static_cast<double>(num) / static_cast<double>(den));
}

// Local maximum along range: a neighbour outside the window is the cell itself.
bool rangeLocalMax(const Matrix &m, const Window &w, uint32_t r, uint32_t c)
{
    const uint32_t cell = m.at(r, c);
    const uint32_t left = (static_cast<int32_t>(r) == w.first) ? r : r - 1u;
    const uint32_t right = (static_cast<int32_t>(r) == w.last) ? r : r + 1u;
    return cell >= m.at(left, c) && cell >= m.at(right, c);
}

float rangeOffset(const CFAR_DET_HWA_ListCtx *ctx, const Matrix &m, const Window &w, uint32_t r, uint32_t c, float k)
{
    const int32_t ri = static_cast<int32_t>(r);
    if (!ctx->cfarCfg.enableInterpRangeDom || ri <= w.first || ri >= w.last) {
        return 0.0f;
    }
    return threePoint(k, m.at(r - 1u, c), m.at(r, c), m.at(r + 1u, c));
}

float toRange(const DPU_CFARProcHWA_StaticConfig &s, float bins)
{
    const float range = bins * s.rangeStep - s.rangeBias;
    return range < 0.0f ? 0.0f : range;
}

int16_t signedDoppler(uint32_t d, uint32_t numDopplerBins)
{
    const int32_t di = static_cast<int32_t>(d);
    return static_cast<int16_t>(d >= numDopplerBins / 2u ? di - static_cast<int32_t>(numDopplerBins) : di);
}

// Doppler index of a detection of the range-azimuth or one-antenna list.
uint32_t dopplerIndex(const CFAR_DET_HWA_ListCtx *ctx, uint32_t cellIndex)
{
    const uint8_t sel = ctx->staticCfg.selectCoherentPeakInDopplerDim;
    if (sel != 1u && sel != 2u) {
        return 0u;
    }
    uint32_t d = ctx->dopplerIndexMatrix[cellIndex];
    if (ctx->staticCfg.isStaticClutterRemovalEnabled) {
        d += 1u;
    }
    return d;
}

// Velocity of a detection; false when it lies beyond the inclusion threshold.
bool velocityOf(const DPU_CFARProcHWA_StaticConfig &s, const DPU_CFARProcHWA_InputParams *in, int16_t dS,
                float *velocity)
{
    float v = s.dopplerStep * static_cast<float>(dS);
    if (std::fabs(v) > in->velocityInclusionThr) {
        return false;
    }
    if (in->forceVelocityToZero) {
        v = 0.0f;
    }
    *velocity = v;
    return true;
}

float boresight(float range, float x, float z)
{
    const float rest = range * range - x * x - z * z;
    return rest > 0.0f ? std::sqrt(rest) : 0.0f;  // as the root in double kept as float
}

}  // namespace

extern "C" {

uint32_t CFAR_DET_HWA_numColumns(const DPU_CFARProcHWA_StaticConfig *s)
{
    if (s->detectionHeatmapType == 1u) {
        return s->numDopplerBins;
    }
    return s->angleDimension >= 1u ? s->azimuthFftSize : 1u;
}

uint32_t CFAR_DET_HWA_elementBytes(const DPU_CFARProcHWA_StaticConfig *s)
{
    return s->isDetMatrixLogScale ? 2u : 4u;
}

int32_t CFAR_DET_HWA_checkListConfig(const DPU_CFARProc_CfarCfg *cfarCfg, const DPU_CFARProcHWA_StaticConfig *s)
{
    auto powerOfTwo = [](uint32_t n) { return n != 0u && (n & (n - 1u)) == 0u; };
    if (cfarCfg->sideLobeThresholdScaleQ8 < 0) {
        return DPU_CFARPROCHWA_EINVAL;
    }
    const bool usesDoppler = s->detectionHeatmapType == 1u || s->selectCoherentPeakInDopplerDim == 1u ||
                             s->selectCoherentPeakInDopplerDim == 2u;
    if (usesDoppler && (s->log2NumDopplerBins > 15u || s->numDopplerBins != (1u << s->log2NumDopplerBins))) {
        return DPU_CFARPROCHWA_EINVAL;
    }
    if (s->detectionHeatmapType == 0u && s->angleDimension >= 1u) {
        if (s->angleDimension > 2u || !powerOfTwo(s->azimuthFftSize) || s->elevationFftSize == 0u) {
            return DPU_CFARPROCHWA_EINVAL;
        }
        // A spacing left at 0 reads as half a wavelength; a negative one, or
        // one that is not a number, would place points and views apart.
        auto badSpacing = [](float v) { return !std::isfinite(v) || v < 0.0f; };
        if (badSpacing(s->lambdaOverDistX) || (s->angleDimension == 2u && badSpacing(s->lambdaOverDistZ))) {
            return DPU_CFARPROCHWA_EINVAL;
        }
    }
    return 0;
}

void CFAR_DET_HWA_ConfigRangeView(const DPU_CFARProc_RangeFovCfg *fov, uint16_t numRangeBins, float rangeStep,
                                  float rangeBias, DPU_CFARProc_detectionCfg *det)
{
    auto index = [&](float metres) {
        float v = (metres + rangeBias) / rangeStep + 0.5f;
        v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);  // the i16 the index is kept in
        int32_t idx = static_cast<int16_t>(v);
        if (idx < 0) {
            idx = 0;
        }
        if (idx > static_cast<int32_t>(numRangeBins) - 1) {
            idx = static_cast<int32_t>(numRangeBins) - 1;
        }
        return idx;
    };
    const int32_t minIdx = index(fov->min);
    const int32_t maxIdx = index(fov->max);
    det->skipLeftRange = static_cast<int16_t>(minIdx);
    det->skipRightRange = static_cast<int16_t>(static_cast<int32_t>(numRangeBins) - maxIdx - 1);
}

float CFAR_DET_HWA_lambdaOverDist(float lambdaOverDist) { return lambdaOverDist > 0.0f ? lambdaOverDist : 2.0f; }

int16_t CFAR_DET_HWA_ConvertFovToIdx(float angleDeg, uint16_t fftSize, float lambdaOverDist, bool fromLeft)
{
    const int32_t half = fftSize / 2;
    // A target at angle theta lies N (d/lambda) sin(theta) bins from the
    // centre, (N/2) sin(theta) at half-wavelength spacing (lambda/d = 2, also
    // taken when no spacing is given). Beyond the edge of the spectrum
    // (spacing wider than half a wavelength) the whole half is kept.
    const double perSine = 2.0 / static_cast<double>(CFAR_DET_HWA_lambdaOverDist(lambdaOverDist));
    float t = static_cast<float>(static_cast<double>(half) * perSine *
                                 std::sin(static_cast<double>(angleDeg) * 0.01745329252));
    if (!(t >= -static_cast<float>(half) && t <= static_cast<float>(half))) {
        t = t < 0.0f ? -static_cast<float>(half) : static_cast<float>(half);
    }
    const int32_t idx = t >= 0.0f ? static_cast<int32_t>(t + 0.5f) : static_cast<int32_t>(t - 0.5f);
    int32_t n;
    if (fromLeft) {
        n = idx + half;
        if (n <= 0) {
            n = 1;
        }
    } else {
        n = half - idx - 1;
        if (n < 0) {
            n = 0;
        }
    }
    return static_cast<int16_t>(n);
}

void CFAR_DET_HWA_ConfigAoaFov(const DPU_CFARProc_AoaFovCfg *fov, uint16_t azimuthFftSize, uint16_t elevationFftSize,
                               float lambdaOverDistX, float lambdaOverDistZ, DPU_CFARProc_detectionCfg *det)
{
    det->skipLeftAzim = CFAR_DET_HWA_ConvertFovToIdx(fov->minAzimuthDeg, azimuthFftSize, lambdaOverDistX, true);
    det->skipRightAzim = CFAR_DET_HWA_ConvertFovToIdx(fov->maxAzimuthDeg, azimuthFftSize, lambdaOverDistX, false);
    // Elevation bins run downwards (a higher bin is a lower point, see the z
    // of a point): the view's upper edge bounds the low bins.
    det->skipLeftElev =
        CFAR_DET_HWA_ConvertFovToIdx(-fov->maxElevationDeg, elevationFftSize, lambdaOverDistZ, true);
    det->skipRightElev =
        CFAR_DET_HWA_ConvertFovToIdx(-fov->minElevationDeg, elevationFftSize, lambdaOverDistZ, false);
}

uint32_t CFAR_DET_HWA_cfarRange_ProcList(const CFAR_DET_HWA_ListCtx *ctx, const DPIF_DetMatrix *detMatrix,
                                         const DPU_CFARProcHWA_InputParams *in, DPU_CFARProcHWA_OutParams *out)
{
    const DPU_CFARProcHWA_StaticConfig &s = ctx->staticCfg;
    const uint32_t A = s.azimuthFftSize;
    const uint32_t E = s.elevationFftSize;
    const Matrix m{detMatrix->data, A, s.isDetMatrixLogScale};
    const Window rw = rangeWindow(ctx);
    const Window aw{ctx->detectionCfg.skipLeftAzim, static_cast<int32_t>(A) - ctx->detectionCfg.skipRightAzim - 1};
    const Window ew{ctx->detectionCfg.skipLeftElev, static_cast<int32_t>(E) - ctx->detectionCfg.skipRightElev - 1};
    uint32_t count = 0;
    for (uint32_t k = 0; k < ctx->numHwaCfarObjs && count < out->detObjOutMaxSize; ++k) {
        const uint32_t r = ctx->hwaMemOutDetList[k].cellIdx;
        const uint32_t a = ctx->hwaMemOutDetList[k].iterNum;
        const uint32_t n = ctx->hwaMemOutDetList[k].noise;
        if (!rw.holds(static_cast<int32_t>(r)) || !aw.holds(static_cast<int32_t>(a))) {
            continue;
        }
        if (ctx->cfarCfg.enableLocalMaxRange && !rangeLocalMax(m, rw, r, a)) {
            continue;
        }
        const uint32_t cell = m.at(r, a);
        const uint32_t left = m.at(r, (a - 1u) & (A - 1u));
        const uint32_t right = m.at(r, (a + 1u) & (A - 1u));
        if (ctx->cfarCfg.enableLocalMaxAzimuth && (cell < left || cell < right)) {
            continue;
        }
        const uint64_t sideLobe =
            (static_cast<uint64_t>(out->rangeProfile[r]) *
             static_cast<uint64_t>(static_cast<uint16_t>(ctx->cfarCfg.sideLobeThresholdScaleQ8))) >> 8;
        if (static_cast<uint64_t>(cell) < sideLobe) {
            continue;
        }
        const float rOff = rangeOffset(ctx, m, rw, r, a, 1.75f);
        const float aOff = ctx->cfarCfg.enableInterpAzimuthDom ? parabolic(left, cell, right) : 0.0f;
        uint32_t e = E / 2u;
        if (s.angleDimension == 2u) {
            e = ctx->elevationIndexMatrix[r * A + a];
            if (!ew.holds(static_cast<int32_t>(e))) {
                continue;
            }
        }
        const uint32_t d = dopplerIndex(ctx, s.angleDimension == 2u ? (r * A + a) * E + e : r * A + a);
        float snrdB;
        float noisedB;
        toDb(s.isDetMatrixLogScale, cell, n, &snrdB, &noisedB);
        const int16_t aS = static_cast<int16_t>(static_cast<int32_t>(a) - static_cast<int32_t>(A / 2u));
        const int16_t eS = static_cast<int16_t>(static_cast<int32_t>(e) - static_cast<int32_t>(E / 2u));
        const int16_t dS = signedDoppler(d, s.numDopplerBins);
        float velocity;
        if (!velocityOf(s, in, dS, &velocity)) {
            continue;
        }
        const float range = toRange(s, static_cast<float>(r) + rOff);
        const float x = range * (CFAR_DET_HWA_lambdaOverDist(s.lambdaOverDistX) * (static_cast<float>(aS) + aOff) /
                                 static_cast<float>(A));
        const float z =
            range * (-(CFAR_DET_HWA_lambdaOverDist(s.lambdaOverDistZ) * static_cast<float>(eS)) / static_cast<float>(E));
        out->detObjOut[count] = {x, boresight(range, x, z), z, velocity, snrdB, noisedB};
        if (s.enableCfarPointCloudListWithIndices && out->detObjIndOut != nullptr) {
            out->detObjIndOut[count] = {static_cast<uint16_t>(r), aS, eS, dS};
        }
        ++count;
    }
    return count;
}

uint32_t CFAR_DET_HWA_cfarRange_ProcList_1tx_1rx(const CFAR_DET_HWA_ListCtx *ctx, const DPIF_DetMatrix *detMatrix,
                                                 const DPU_CFARProcHWA_InputParams *in,
                                                 DPU_CFARProcHWA_OutParams *out)
{
    const DPU_CFARProcHWA_StaticConfig &s = ctx->staticCfg;
    const Matrix m{detMatrix->data, 1u, s.isDetMatrixLogScale};
    const Window rw = rangeWindow(ctx);
    uint32_t count = 0;
    for (uint32_t k = 0; k < ctx->numHwaCfarObjs && count < out->detObjOutMaxSize; ++k) {
        if (ctx->hwaMemOutDetList[k].iterNum != 0u) {
            continue;
        }
        const uint32_t r = ctx->hwaMemOutDetList[k].cellIdx;
        const uint32_t n = ctx->hwaMemOutDetList[k].noise;
        if (!rw.holds(static_cast<int32_t>(r))) {
            continue;
        }
        if (ctx->cfarCfg.enableLocalMaxRange && !rangeLocalMax(m, rw, r, 0u)) {
            continue;
        }
        const float rOff = rangeOffset(ctx, m, rw, r, 0u, 1.75f);
        const int16_t dS = signedDoppler(dopplerIndex(ctx, r), s.numDopplerBins);
        float snrdB;
        float noisedB;
        toDb(s.isDetMatrixLogScale, m.at(r, 0u), n, &snrdB, &noisedB);
        float velocity;
        if (!velocityOf(s, in, dS, &velocity)) {
            continue;
        }
        out->detObjOut[count] = {0.0f, toRange(s, static_cast<float>(r) + rOff), 0.0f, velocity, snrdB, noisedB};
        if (s.enableCfarPointCloudListWithIndices && out->detObjIndOut != nullptr) {
            out->detObjIndOut[count] = {static_cast<uint16_t>(r), 0, 0, dS};
        }
        ++count;
    }
    return count;
}

void CFARHWA_convHwaCfarDetListToDetMask(const volatile DPU_CFARProcHWA_CfarDetOutput *list, uint32_t numDopBins,
                                         uint32_t numDetections, uint32_t cfarDomain, uint32_t bitMapSizeBytes,
                                         uint32_t *bitMap, volatile uint32_t *noise)
{
    std::memset(bitMap, 0, bitMapSizeBytes);
    for (uint32_t k = 0; k < numDetections; ++k) {
        const uint32_t cellIdx = list[k].cellIdx;
        const uint32_t iterNum = list[k].iterNum;
        const uint32_t bit = cfarDomain == 0u ? cellIdx * numDopBins + iterNum : cellIdx + iterNum * numDopBins;
        bitMap[bit >> 5] |= 1u << (bit & 31u);
        noise[cellIdx * numDopBins + iterNum] = list[k].noise;
    }
}

uint32_t CFAR_DET_HWA_cfarRangeDoppler_ProcList(const CFAR_DET_HWA_ListCtx *ctx, const DPIF_DetMatrix *detMatrix,
                                                const DPU_CFARProcHWA_InputParams *in,
                                                DPU_CFARProcHWA_OutParams *out)
{
    (void)in;
    const DPU_CFARProcHWA_StaticConfig &s = ctx->staticCfg;
    const uint32_t D = s.numDopplerBins;
    const uint32_t words = (static_cast<uint32_t>(s.numRangeBins) * D + 31u) / 32u;
    CFARHWA_convHwaCfarDetListToDetMask(ctx->hwaMemOutDetList, D, ctx->numHwaCfarObjs, 0u, words * 4u,
                                        ctx->rangeDopplerDetPointBitMap, ctx->noiseMatrix);
    const Matrix m{detMatrix->data, D, s.isDetMatrixLogScale};
    const Window rw = rangeWindow(ctx);
    uint32_t count = 0;
    for (uint32_t w = 0; w < words && count < out->detObjOutMaxSize; ++w) {
        uint32_t bits = ctx->rangeDopplerDetPointBitMap[w];
        while (bits != 0u && count < out->detObjOutMaxSize) {
            const uint32_t b = w * 32u + static_cast<uint32_t>(__builtin_ctz(bits));
            bits &= bits - 1u;
            const uint32_t d = b & (D - 1u);
            const uint32_t r = b >> s.log2NumDopplerBins;
            const uint32_t n = ctx->noiseMatrix[r * D + d];
            if (!rw.holds(static_cast<int32_t>(r))) {
                continue;
            }
            if (ctx->cfarCfg.enableLocalMaxRange && !rangeLocalMax(m, rw, r, d)) {
                continue;
            }
            const uint32_t cell = m.at(r, d);
            const uint32_t left = m.at(r, (d - 1u) & (D - 1u));
            const uint32_t right = m.at(r, (d + 1u) & (D - 1u));
            if (ctx->cfarCfg.enableLocalMaxDoppler && (cell < left || cell < right)) {
                continue;
            }
            const float rOff = rangeOffset(ctx, m, rw, r, d, 1.36f);
            const float dOff = ctx->cfarCfg.enableInterpDopplerDom ? threePoint(1.36f, left, cell, right) : 0.0f;
            float snrdB;
            float noisedB;
            toDb(s.isDetMatrixLogScale, cell, n, &snrdB, &noisedB);
            const int16_t dS = signedDoppler(d, D);
            DPIF_CFARRngDopDetListElement &e = out->detRngDopList[count];
            e.range = toRange(s, static_cast<float>(r) + rOff);
            e.doppler = s.dopplerStep * (static_cast<float>(dS) + dOff);
            e.rangeIdx = static_cast<uint16_t>(r);
            e.dopplerIdx = dS;
            e.snrdB = snrdB;
            e.noisedB = noisedB;
            ++count;
        }
    }
    return count;
}

}  // extern "C"
