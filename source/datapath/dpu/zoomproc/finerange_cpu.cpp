// Zoom unit: the coarse window, the peak search over the fine DFT and its
// parabolic refinement, on the CPU.
#include <datapath/dpu/zoomproc/finerange_internal.h>

extern "C" {

// Keeps the window of 2 x S coarse bins inside the range bins. For p = 5 and S = 8 it starts at 0.
// For numRangeBins = 256, S = 8 and p = 250 (past 248) it starts at 240. Otherwise it starts at p
// - S. The unsigned results cannot wrap only because zoomProc_checkSizes keeps 2 x S within
// numRangeBins.
uint16_t zoomProc_coarseStart(uint16_t p, uint16_t S, uint16_t numRangeBins)
{
    if (p < S) {
        return 0;
    }
    if (static_cast<int32_t>(p) > static_cast<int32_t>(numRangeBins) - static_cast<int32_t>(S)) {
        return static_cast<uint16_t>(numRangeBins - 2u * S);
    }
    return static_cast<uint16_t>(p - S);
}

int32_t zoomProc_checkSizes(const DPU_ZoomProc_StaticConfig *c)
{
    // The product check ties the sizes together: interpFactor 4 and numRangeBins 256 need
    // zoomFftSize 1024, a power of two.
    const uint32_t fft = c->zoomFftSize;
    if (c->peakLoc == nullptr || c->interpFactor == 0u || c->numDftBins == 0u || fft == 0u ||
        (fft & (fft - 1u)) != 0u || fft != static_cast<uint32_t>(c->interpFactor) * c->numRangeBins ||
        2u * c->zoomSamplesOneSide > c->numRangeBins) {
        return DPU_ZOOMPROC_ECONFIG;
    }
    return 0;
}

int32_t zoomProc_checkStartFreq(const DPU_ZoomProc_StaticConfig *c, uint16_t startFreq)
{
    const uint32_t start = zoomProc_coarseStart(*c->peakLoc, c->zoomSamplesOneSide, c->numRangeBins);
    return static_cast<uint32_t>(startFreq) == start * c->interpFactor ? 0 : DPU_ZOOMPROC_ECONFIG;
}

int32_t zoomProc_measure(const DPU_ZoomProc_StaticConfig *c, const volatile cmplx32ImRe_t *out, float *meas)
{
    const uint32_t start = zoomProc_coarseStart(*c->peakLoc, c->zoomSamplesOneSide, c->numRangeBins);
    // With S = 8 and interpFactor 4 the search covers 64 outputs, two sides of 8 coarse bins at 4
    // rows each.
    uint32_t count = 2u * c->zoomSamplesOneSide * c->interpFactor;
    if (count > c->numDftBins) {
        count = c->numDftBins;  // never past the outputs the DFT wrote
    }
    auto power = [&](uint32_t i) {
        const float re = static_cast<float>(out[i].real);
        const float im = static_cast<float>(out[i].imag);
        return im * im + re * re;
    };
    uint32_t peak = 0;
    float best = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float pw = power(i);
        if (pw > best) {
            best = pw;
            peak = i;
        }
    }
    if (best == 0.0f) {
        return DPU_ZOOMPROC_ENOPEAK;
    }
    float offset = 0.0f;
    if (peak > 0u && peak + 1u < count) {  // a peak at either end keeps its own bin
        const float L = power(peak - 1u);
        const float R = power(peak + 1u);
        // With L = 4, best = 9 and R = 1, denom is -13 and the offset is 0.5 x 3 / -13, about
        // -0.12 of a row toward the stronger left neighbour; equal neighbours give 0.
        const float denom = L + R - 2.0f * best;
        if (denom != 0.0f) {
            offset = 0.5f * (L - R) / denom;
        }
    }
    // Row b lies interpFactor x start + b + 1 fine steps up. With interpFactor 4, start 240 and
    // peak 10 that is 971 steps, which is 242.75 coarse bins before the scaling by freqRes and
    // zoomRngFactor.
    const float fine = static_cast<float>(c->interpFactor * start + peak + 1u) + offset;
    *meas = fine * c->freqRes / static_cast<float>(c->interpFactor) * c->zoomRngFactor;
    return 0;
}

}  // extern "C"
