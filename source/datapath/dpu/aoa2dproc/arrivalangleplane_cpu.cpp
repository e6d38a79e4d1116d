// Two-dimensional angle unit: range gates, antenna-symbol mapping and the
// point of each azimuth peak, on the CPU.
#include <cmath>
#include <cstring>

#include <datapath/dpu/aoa2dproc/arrivalangleplane_internal.h>
#include <datapath/dpu/cfarproc/thresholddetect_internal.h>

extern "C" {

// Groups consecutive detections that share rangeIdx into one gate whose numDopplerBins counts
// them, so equal ranges must sit next to each other in the list. For example, rangeIdx 3, 3, 5
// gives the gates {3, 2} and {5, 1}. The list is walked once and gates fill the array from index
// 0.
void aoa2dProc_findRangeGates(const DPIF_CFARRngDopDetListElement *list, uint32_t n, DPIF_DetectedRangeGates *gates)
{
    uint32_t g = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // The i > 0 guard keeps g - 1 valid. The first entry either opens gate 0 or, when the
        // table has no room, ends the loop.
        if (i > 0u && list[i].rangeIdx == list[i - 1u].rangeIdx) {
            gates->array[g - 1u].numDopplerBins = static_cast<uint16_t>(gates->array[g - 1u].numDopplerBins + 1u);
            continue;
        }
        // The full-table check comes after the merge, so later entries of the last open range are
        // still counted. The first new range beyond maxNumRangeGates ends the walk, and the rest
        // of the list is dropped.
        if (g == gates->maxNumRangeGates) {
            break;
        }
        gates->array[g].rangeIdx = list[i].rangeIdx;
        gates->array[g].numDopplerBins = 1;
        ++g;
    }
    gates->numRangeGates = static_cast<uint16_t>(g);
}

// Returns false at the first bad entry. Each row maps its k-th element (k below srcBcnt) from
// virtual antenna srcAddrOffset + k*srcBidx to position dstAddrOffset + k*dstBidx. The mapping and
// copy functions use the same formulas without any checks. A position written by several rows
// still passes; only a position no row reaches fails. Example: a 2 x 2 array with one row (offset
// 0, step 1, count 4 on both sides) covers positions 0 to 3.
bool aoa2dProc_checkMapping(const DPU_Aoa2dProc_StaticConfig *s, const DPU_Aoa2dProc_HWA_Option_Cfg *map)
{
    const int32_t positions = static_cast<int32_t>(s->numAntRow) * s->numAntCol;
    // positions < 1 rejects an array with a zero dimension, and the upper bound keeps covered[]
    // indexable.
    if (positions < 1 || positions > static_cast<int32_t>(DPU_AOA2DPROC_MAX_ARRAY_POSITIONS) ||
        s->numVirtualAntennas > DPU_AOA2DPROC_MAX_VIRTUAL_ANTENNAS ||
        map->numDopFftParams > DPU_DOAPROC_MAX_NUM_DOPFFT_PARAMS) {
        return false;
    }
    bool covered[DPU_AOA2DPROC_MAX_ARRAY_POSITIONS] = {};
    for (uint32_t row = 0; row < map->numDopFftParams; ++row) {
        const DPU_Aoa2dProc_HWA_Doppler_Fft_Cfg &c = map->dopFftCfg[row];
        // A row with srcBcnt of zero or below adds nothing.
        for (int32_t k = 0; k < c.srcBcnt; ++k) {
            const int32_t src = c.srcAddrOffset + k * c.srcBidx;
            const int32_t dst = c.dstAddrOffset + k * c.dstBidx;
            if (src < 0 || src >= s->numVirtualAntennas || dst < 0 || dst >= positions) {
                return false;
            }
            covered[dst] = true;
        }
    }
    for (int32_t p = 0; p < positions; ++p) {
        if (!covered[p]) {
            return false;
        }
    }
    return true;
}

// Zeroes the whole maximum-size vector. Then, at the position given by the checkMapping formulas,
// it writes each mapped virtual antenna's coefficient times its row's scale. Positions no row
// reaches stay zero, and a later row overwrites an earlier one at the same position. No index is
// checked here.
void aoa2dProc_mapRxChanCompensationCoefs(const DPU_Aoa2dProc_HWA_Option_Cfg *map, const cmplx32ReIm_t *rxChPhaseComp,
                                          cmplx32ReIm_t *vector)
{
    std::memset(vector, 0, DPU_AOA2DPROC_MAX_ARRAY_POSITIONS * sizeof(cmplx32ReIm_t));
    for (uint32_t row = 0; row < map->numDopFftParams; ++row) {
        const DPU_Aoa2dProc_HWA_Doppler_Fft_Cfg &c = map->dopFftCfg[row];
        for (int32_t k = 0; k < c.srcBcnt; ++k) {
            const cmplx32ReIm_t &from = rxChPhaseComp[c.srcAddrOffset + k * c.srcBidx];
            cmplx32ReIm_t &to = vector[c.dstAddrOffset + k * c.dstBidx];
            to.real = from.real * c.scale;
            to.imag = from.imag * c.scale;
        }
    }
}

// Virtual antenna v belongs to transmitter v / numRxAntennas and receiver v % numRxAntennas, and
// spectra is bin-major with numRxAntennas entries per bin. Masking with bpmDopplerFftSize - 1
// relies on a power-of-two size: with size 64, 32 Doppler bins and dopplerIdx -3, bin0 = 61 and
// bin1 = 93 & 63 = 29.
void aoa2dProc_CopyMapAntSymbols(const DPU_Aoa2dProc_StaticConfig *s, const DPU_Aoa2dProc_HWA_Option_Cfg *map,
                                 const volatile cmplx32ImRe_t *spectra, int16_t dopplerIdx,
                                 volatile cmplx32ImRe_t *array)
{
    const uint32_t mask = s->bpmDopplerFftSize - 1u;
    const uint32_t bin0 = static_cast<uint32_t>(dopplerIdx) & mask;
    const uint32_t bin1 = (bin0 + s->numDopplerBins) & mask;
    const bool sumAndDifference = s->numTxAntennas == 2u && (s->txMultiplexing == DPU_AOA2DPROC_TXMUX_TIME ||
                                                              s->txMultiplexing == DPU_AOA2DPROC_TXMUX_BPM);
    // BPM rows of a pair share its time: turn the second transmitter's
    // symbols forward by the half-loop phase pi d / numDopplerBins.
    float turnRe = 1.0f;
    float turnIm = 0.0f;
    if (s->numTxAntennas == 2u && s->txMultiplexing == DPU_AOA2DPROC_TXMUX_BPM) {
        // d is bin0 read as a signed bin: 61 with size 64 and 32 bins gives 61 - 64 = -3, which is
        // a phase of -3 pi / 32.
        const int32_t d = bin0 < s->numDopplerBins ? static_cast<int32_t>(bin0)
                                                   : static_cast<int32_t>(bin0) - static_cast<int32_t>(s->bpmDopplerFftSize);
        const float phase = 3.14159265f * static_cast<float>(d) / static_cast<float>(s->numDopplerBins);
        turnRe = std::cos(phase);
        turnIm = std::sin(phase);
    }
    for (uint32_t row = 0; row < map->numDopFftParams; ++row) {
        const DPU_Aoa2dProc_HWA_Doppler_Fft_Cfg &c = map->dopFftCfg[row];
        for (int32_t k = 0; k < c.srcBcnt; ++k) {
            const uint32_t v = static_cast<uint32_t>(c.srcAddrOffset + k * c.srcBidx);
            const uint32_t tx = v / s->numRxAntennas;
            const uint32_t rx = v % s->numRxAntennas;
            volatile cmplx32ImRe_t &to = array[c.dstAddrOffset + k * c.dstBidx];
            // Both transmitters read the same receiver at bin0 (S) and bin1 (D), and the sign
            // picks S + D for transmitter 0 and S - D for the other. Adding in 64 bits keeps two
            // 32-bit words from overflowing, and the division truncates toward zero.
            if (sumAndDifference) {
                // Sum and difference of the two transmitters' symbols: a = (S + D) / 2, b = (S - D) / 2.
                const volatile cmplx32ImRe_t &S = spectra[bin0 * s->numRxAntennas + rx];
                const volatile cmplx32ImRe_t &D = spectra[bin1 * s->numRxAntennas + rx];
                const int64_t sign = tx == 0u ? 1 : -1;
                const int64_t im = (static_cast<int64_t>(S.imag) + sign * D.imag) / 2;
                const int64_t re = (static_cast<int64_t>(S.real) + sign * D.real) / 2;
                // Under time multiplexing, and for the first BPM transmitter, the halves are
                // stored directly; only the second BPM transmitter is turned.
                if (tx == 0u || s->txMultiplexing != DPU_AOA2DPROC_TXMUX_BPM) {
                    to.imag = static_cast<int32_t>(im);
                    to.real = static_cast<int32_t>(re);
                } else {
                    // 2147483520 is the largest float below 2^31, so the rounded value always fits
                    // in int32_t.
                    auto word = [](float v) {  // rounded, saturated to 32 bits
                        return static_cast<int32_t>(std::lround(std::fmax(-2147483648.0f, std::fmin(2147483520.0f, v))));
                    };
                    const float r = static_cast<float>(re), i = static_cast<float>(im);
                    // This is the complex product (r + j i)(turnRe + j turnIm): imag = r turnIm +
                    // i turnRe and real = r turnRe - i turnIm.
                    to.imag = word(r * turnIm + i * turnRe);
                    to.real = word(r * turnRe - i * turnIm);
                }
                continue;
            }
            // Without sum and difference, transmitter 0 takes bin0 and every other transmitter
            // takes bin1.
            const uint32_t bin = tx == 0u ? bin0 : bin1;
            const volatile cmplx32ImRe_t &from = spectra[bin * s->numRxAntennas + rx];
            to.imag = from.imag;
            to.real = from.real;
        }
    }
}

// Appends at most one point, at out->detObjOut[n], and returns the new count, so callers pass the
// returned value on to the next peak. n comes back unchanged when the output is full or when the
// peak fails a window or the side-lobe test.
uint32_t aoa2dProc_Calculate_XYZ(const aoa2dProc_PointCtx *ctx, const DPIF_CFARRngDopDetListElement *det,
                                 uint32_t peak, uint32_t n, DPU_Aoa2dProc_OutParams *out)
{
    if (n >= out->detObjOutMaxSize) {
        return n;
    }
    const DPU_Aoa2dProc_StaticConfig &s = *ctx->staticCfg;
    const uint32_t N = s.azimuthFftSize;
    const uint32_t E = s.elevationFftSize;
    const int32_t a = static_cast<int32_t>(ctx->hwaOut.azimPeakList[peak].cellIdx);
    const uint32_t p = ctx->hwaOut.azimPeakList[peak].cut;
    const uint64_t pmax = ctx->hwaOut.azimMaxPeakAzimIndPtr->peak;
    // Q8 threshold: a peak maximum of 1000 with scale 64 gives 1000 * 64 >> 8 = 250, and any cut
    // below that is dropped.
    const uint64_t sideLobe = (pmax * static_cast<uint16_t>(s.sideLobeThresholdScaleQ8)) >> 8;
    // Accepted azimuth bins run from skipLeftAzim to N - skipRightAzim - 1; with N = 64 and skips
    // of 2 and 3 that is 2 to 60.
    if (a < ctx->detectionCfg.skipLeftAzim || a > static_cast<int32_t>(N) - ctx->detectionCfg.skipRightAzim - 1 ||
        static_cast<uint64_t>(p) < sideLobe) {
        return n;
    }
    // Outside two-dimensional mode e stays at the centre bin, which makes z zero.
    int32_t e = static_cast<int32_t>(E / 2u);
    if (s.angleDimension == 2u) {
        e = static_cast<int32_t>(ctx->hwaOut.azimSpectElevIndPtr[a].maxInd);
        if (e < ctx->detectionCfg.skipLeftElev || e > static_cast<int32_t>(E) - ctx->detectionCfg.skipRightElev - 1) {
            return n;
        }
    }
    float offset = 0.0f;
    if (s.enableInterpAzimuthDom) {
        // Neighbours wrap through the mask, so bin 0's left neighbour is N - 1; N must be a power
        // of two.
        const uint32_t l = (static_cast<uint32_t>(a) - 1u) & (N - 1u);
        const uint32_t r = (static_cast<uint32_t>(a) + 1u) & (N - 1u);
        uint32_t L;
        uint32_t R;
        if (s.angleDimension == 2u) {
            L = ctx->hwaOut.azimSpectElevIndPtr[l].peak;
            R = ctx->hwaOut.azimSpectElevIndPtr[r].peak;
        } else {
            L = static_cast<uint32_t>(ctx->hwaOut.azimFftOutPtr[l]);
            R = static_cast<uint32_t>(ctx->hwaOut.azimFftOutPtr[r]);
        }
        // offset = (R - L) / (4p - 2L - 2R). For example, p = 100, L = 60, R = 80 gives 20 / 120,
        // about 0.17 bin toward R. Double arithmetic keeps 4p from wrapping as 32-bit integer
        // arithmetic would. A zero denominator leaves the offset at 0.
        const float denom = static_cast<float>(4.0 * static_cast<double>(p) - 2.0 * static_cast<double>(L) -
                                               2.0 * static_cast<double>(R));
        if (denom != 0.0f) {
            offset = (static_cast<float>(R) - static_cast<float>(L)) / denom;
        }
    }
    const float range = det->range;
    // x is range times the interpolated distance of the bin from N / 2, divided by N; e.g. N = 64,
    // a = 40 and offset 0 give a factor of 8 / 64.
    const float x = range *
                    (CFAR_DET_HWA_lambdaOverDist(s.lambdaOverDistX) *
                     (static_cast<float>(a - static_cast<int32_t>(N / 2u)) + offset) / static_cast<float>(N));
    const float z = range * (-(CFAR_DET_HWA_lambdaOverDist(s.lambdaOverDistZ) *
                               static_cast<float>(e - static_cast<int32_t>(E / 2u))) /
                             static_cast<float>(E));
    // y is the remaining leg of range^2 = x^2 + y^2 + z^2, and is set to 0 when rounding leaves
    // nothing positive.
    const float rest = range * range - x * x - z * z;
    const float y = rest > 0.0f ? static_cast<float>(std::sqrt(static_cast<double>(rest))) : 0.0f;
    out->detObjOut[n] = {x, y, z, det->doppler, det->snrdB, det->noisedB};
    return n + 1u;
}

}  // extern "C"
