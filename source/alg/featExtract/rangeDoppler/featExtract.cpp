// Range-Doppler-based feature extraction.
//
// Doppler weight of column d, with half = numDopplerBins / 2:
//   w(d) = d + 1                   for d <  half (the lower half)
//   w(d) = d + 1 - numDopplerBins  for d >= half (the upper half)
// The lower half feeds dopplerAvgNeg and the upper half dopplerAvgPos.
#include "alg/featExtract/rangeDoppler/featExtract.h"

#include <math.h>
#include <string.h>

namespace {

// The five per-frame histories, each numFrames floats used as a ring indexed by historySlot;
// create and delete walk this one list so they stay in step.
float *FeatExtract_moduleInstance::*const kHistories[] = {
    &FeatExtract_moduleInstance::dop,    &FeatExtract_moduleInstance::dopPos, &FeatExtract_moduleInstance::dopNeg,
    &FeatExtract_moduleInstance::azWts,  &FeatExtract_moduleInstance::elWts,
};

uint32_t historyBytes(const FeatExtract_moduleInstance *inst)
{
    // 4 bytes per float, one float per frame of the window.
    return 4u * inst->numFrames;
}

uint32_t historySlot(const FeatExtract_moduleInstance *inst)
{
    // Slot of the current frame; e.g. numFrames 15 and frame 17 give slot 2, overwriting the value
    // from frame 2.
    return inst->frameCntr % inst->numFrames;
}

bool configValid(const FeatExtract_moduleConfig *c)
{
    // Upper bounds on the matrix size; the minimum bins are not bounded here, and a minimum at or
    // above its maximum just leaves the range loop empty.
    if ((c->numRangeBins > FEATEXTRACT_MAX_RANGE_BINS) || (c->maxNumDopplerBins > FEATEXTRACT_MAX_DOPPLER_BINS)) {
        return false;
    }
    // The used region must lie inside the matrix, the history must exist
    // (slots are frame numbers modulo its length) and points need their arrays.
    if ((c->numDopplerBins < 1) || (c->maxNumRangeBins > c->numRangeBins) ||
        (c->maxNumDopplerBins > static_cast<uint32_t>(c->numDopplerBins)) || (c->numFrames == 0u)) {
        return false;
    }
    // The point arrays are read only when noOfPts is nonzero, so they may be null otherwise.
    if ((c->noOfPts != 0u) && ((c->detMatrixMax == nullptr) || (c->elev_idx == nullptr) || (c->azim_idx == nullptr))) {
        return false;
    }
    return true;
}

// inv is 1/n, computed once by the caller for all five means.
float meanOf(const float *x, uint32_t n, float inv)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; i++) {
        sum += x[i];
    }
    return sum * inv;
}

// Step of a magnitude-weighted deviation sum, in double precision.
float accumulateWeighted(float acc, float magnitudeOf, float deviation)
{
    // Each step rounds back to float, so double precision covers one product and add, not the
    // whole sum.
    return static_cast<float>(static_cast<double>(acc) +
                              static_cast<double>(fabsf(magnitudeOf)) * static_cast<double>(deviation));
}

float sigmaOf(float squares)
{
    // The offset keeps the correlation denominators nonzero: a constant history gives a zero sum
    // of squares, sigma 1e-16, a product 1e-32 that float still represents, and a correlation of 0
    // / 1e-32 = 0.
    return static_cast<float>(sqrt(static_cast<double>(squares)) + 1e-16);
}

}  // namespace

extern "C" {

void *featExtract_create(const FeatExtract_moduleConfig *config, int32_t *errCode)
{
    int32_t unused;
    int32_t *err = (errCode != nullptr) ? errCode : &unused;
    *err = FEATEXTRACT_EOK;
    if ((config == nullptr) || !configValid(config)) {
        *err = FEATEXTRACT_EINVAL;
        return nullptr;
    }

    auto *inst = static_cast<FeatExtract_moduleInstance *>(featExtract_malloc(sizeof(FeatExtract_moduleInstance)));
    if (inst == nullptr) {
        *err = FEATEXTRACT_ENOMEM;
        return nullptr;
    }
    // Zeroing leaves the history pointers null so featExtract_delete can release a partly built
    // instance, and frameCntr starts at 0.
    memset(inst, 0, sizeof(*inst));
    inst->numRangeBins = config->numRangeBins;
    inst->numDopplerBins = config->numDopplerBins;
    inst->maxNumRangeBins = config->maxNumRangeBins;
    inst->minNumRangeBins = config->minNumRangeBins;
    inst->maxNumDopplerBins = config->maxNumDopplerBins;
    inst->minNumDopplerBins = config->minNumDopplerBins;
    inst->numFrames = config->numFrames;
    // detMatrixMax and the point index arrays are stored as pointers, not copied, so the caller's
    // arrays must stay valid while the instance is used.
    inst->detMatrixMax = config->detMatrixMax;
    inst->noOfPts = config->noOfPts;
    inst->elev_idx = config->elev_idx;
    inst->azim_idx = config->azim_idx;
    inst->azimuthFFTSize = config->azimuthFFTSize;
    inst->elevationFFTSize = config->elevationFFTSize;

    // History memory is not initialised here; the hybrid features read every slot, so they rely on
    // earlier frames having written them.
    for (float *FeatExtract_moduleInstance::*h : kHistories) {
        inst->*h = static_cast<float *>(featExtract_malloc(historyBytes(inst)));
        if (inst->*h == nullptr) {
            *err = FEATEXTRACT_ENOMEM;
            // Arrays allocated before the failure are freed; the others are still null.
            featExtract_delete(inst);
            return nullptr;
        }
    }
    return inst;
}

void featExtract_delete(void *handle)
{
    auto *inst = static_cast<FeatExtract_moduleInstance *>(handle);
    if (inst == nullptr) {
        return;
    }
    for (float *FeatExtract_moduleInstance::*h : kHistories) {
        if (inst->*h != nullptr) {
            featExtract_free(inst->*h, historyBytes(inst));
        }
    }
    featExtract_free(inst, sizeof(FeatExtract_moduleInstance));
}

void featExtract_compute(void *handle, const uint32_t *detMatrix, uint16_t frameNum, FeatExtract_featOutput *output)
{
    auto *inst = static_cast<FeatExtract_moduleInstance *>(handle);
    // The caller's frame number alone chooses the history slot; the instance does not count frames
    // itself.
    inst->frameCntr = frameNum;
    computeFeatures_rangeDoppler(detMatrix, output, inst);
    computeFeatures_azimElev(detMatrix, output, inst);
    // Hybrid features need a full window: with numFrames 15 they start at frame 14, when frames 0
    // to 14 have filled slots 0 to 14.
    if (static_cast<uint32_t>(inst->frameCntr) + 1u >= inst->numFrames) {
        computeFeatures_hybrid(output, inst);
    }
}

void computeFeatures_rangeDoppler(const uint32_t *detMatrix, FeatExtract_featOutput *output, FeatExtract_moduleInstance *inst)
{
    const int32_t numDoppler = inst->numDopplerBins;
    // Split point of the Doppler axis, e.g. 8 for 16 bins.
    const uint32_t half = static_cast<uint32_t>(numDoppler / 2);
    uint32_t count = 0;
    float w = 0.0f, r = 0.0f, d = 0.0f, wPos = 0.0f, dPos = 0.0f, wNeg = 0.0f, dNeg = 0.0f;
    for (uint32_t row = inst->minNumRangeBins; row < inst->maxNumRangeBins; row++) {
        // Rows are numDopplerBins cells long, the stride of the full matrix, even though only
        // columns minNumDopplerBins to maxNumDopplerBins - 1 are visited.
        const uint32_t *cells = detMatrix + row * static_cast<uint32_t>(numDoppler);
        const float rowF = static_cast<float>(row);
        for (uint32_t col = inst->minNumDopplerBins; col < inst->maxNumDopplerBins; col++) {
            const uint32_t cell = cells[col];
            const float v = static_cast<float>(cell);
            // With 16 Doppler bins, column 3 weighs 4, column 8 weighs 8 + 1 - 16 = -7 and column
            // 15 weighs 0.
            const int32_t weight = static_cast<int32_t>(col) + 1 - ((col < half) ? 0 : numDoppler);
            const float vw = v * static_cast<float>(weight);
            // numPoints counts only cells above the threshold, while every cell in the region adds
            // its value to the weighted sums.
            if (cell > FEATEXTRACT_STRONG_CELL) {
                count++;
            }
            w += v;
            // Range is weighted by the row index, so rangeAvg is in range bins.
            r += v * rowF;
            d += vw;
            if (col < half) {
                wNeg += v;
                dNeg += vw;
            } else {
                wPos += v;
                dPos += vw;
            }
        }
    }
    // When the region holds no energy the averages are not written and keep whatever *output held;
    // those values then enter the history.
    if (w > 0.0f) {
        output->rangeAvg = r / w;
        output->dopplerAvg = d / w;
    }
    if (wPos > 0.0f) {
        output->dopplerAvgPos = dPos / wPos;
    }
    if (wNeg > 0.0f) {
        output->dopplerAvgNeg = dNeg / wNeg;
    }
    // numPoints is always written, 0 when no cell passes the threshold.
    output->numPoints = static_cast<float>(count);

    const uint32_t h = historySlot(inst);
    inst->dop[h] = output->dopplerAvg;
    inst->dopPos[h] = output->dopplerAvgPos;
    inst->dopNeg[h] = output->dopplerAvgNeg;
}

void computeFeatures_azimElev(const uint32_t *detMatrix, FeatExtract_featOutput *output, FeatExtract_moduleInstance *inst)
{
    // Point indices are flat cell numbers of the full matrix, row times numDopplerBins plus
    // column, so anything at or past the cell count is skipped.
    const uint32_t numCells = inst->numRangeBins * static_cast<uint32_t>(inst->numDopplerBins);
    float w = 0.0f, a = 0.0f, e = 0.0f;
    for (uint32_t i = 0; i < inst->noOfPts; i++) {
        const uint32_t cell = inst->detMatrixMax[i];
        if (cell >= numCells) {
            continue;  // not a cell of this matrix
        }
        const float v = static_cast<float>(detMatrix[cell]);
        w += v;
        a += v * static_cast<float>(inst->azim_idx[i]);
        e += v * static_cast<float>(inst->elev_idx[i]);
    }
    // The dispersions need the weighted means first, hence the second pass; each is a weighted
    // variance, the squared deviations times cell value summed and divided by the total weight.
    if (w > 0.0f) {
        const float azMean = a / w;
        const float elMean = e / w;
        float aDisp = 0.0f, eDisp = 0.0f;
        for (uint32_t i = 0; i < inst->noOfPts; i++) {
            const uint32_t cell = inst->detMatrixMax[i];
            if (cell >= numCells) {
                continue;
            }
            const float v = static_cast<float>(detMatrix[cell]);
            const float da = static_cast<float>(inst->azim_idx[i]) - azMean;
            const float de = static_cast<float>(inst->elev_idx[i]) - elMean;
            aDisp += v * (da * da);
            eDisp += v * (de * de);
        }
        output->azimWtMean = azMean;
        output->elevWtMean = elMean;
        output->azimWtDisp = aDisp / w;
        output->elevWtDisp = eDisp / w;
    }

    // Azimuth and elevation means are recorded even when no point carried weight, in which case
    // they are the values *output already held.
    const uint32_t h = historySlot(inst);
    inst->azWts[h] = output->azimWtMean;
    inst->elWts[h] = output->elevWtMean;
}

void computeFeatures_hybrid(FeatExtract_featOutput *output, FeatExtract_moduleInstance *inst)
{
    const uint32_t n = inst->numFrames;
    // The reciprocal is formed in double and rounded once, then shared by all five means.
    const float inv = static_cast<float>(1.0 / static_cast<double>(n));
    const float mA = meanOf(inst->azWts, n, inv);
    const float mD = meanOf(inst->dop, n, inv);
    const float mE = meanOf(inst->elWts, n, inv);
    const float mP = meanOf(inst->dopPos, n, inv);
    const float mQ = meanOf(inst->dopNeg, n, inv);

    float sad = 0.0f, sed = 0.0f, spq = 0.0f, saa = 0.0f, sdd = 0.0f, see = 0.0f, spp = 0.0f, sqq = 0.0f;
    float tpe = 0.0f, tpa = 0.0f, tqe = 0.0f, tqa = 0.0f;
    // Every slot enters the sums, so where the ring currently starts does not matter.
    for (uint32_t i = 0; i < n; i++) {
        const float a = inst->azWts[i] - mA;
        const float d = inst->dop[i] - mD;
        const float e = inst->elWts[i] - mE;
        const float p = inst->dopPos[i] - mP;
        const float q = inst->dopNeg[i] - mQ;
        sad += a * d;
        sed += e * d;
        spq += p * q;
        saa += a * a;
        sdd += d * d;
        see += e * e;
        spp += p * p;
        sqq += q * q;
        tpe = accumulateWeighted(tpe, inst->dopPos[i], e);
        tpa = accumulateWeighted(tpa, inst->dopPos[i], a);
        tqe = accumulateWeighted(tqe, inst->dopNeg[i], e);
        tqa = accumulateWeighted(tqa, inst->dopNeg[i], a);
    }
    const float sigA = sigmaOf(saa);
    const float sigD = sigmaOf(sdd);
    const float sigE = sigmaOf(see);
    const float sigP = sigmaOf(spp);
    const float sigQ = sigmaOf(sqq);

    // Sum of products over the product of root sums of squares: Pearson correlations over the
    // window, between -1 and 1 up to rounding.
    output->dopAzimCorr = sad / (sigA * sigD);
    output->dopElevCorr = sed / (sigD * sigE);
    output->dopPosNegCorr = spq / (sigP * sigQ);
    // These four are not normalised: each is the sum of the absolute Doppler average times the
    // elevation or azimuth deviation from its window mean.
    output->dopPosElevCorr = tpe;
    output->dopPosAzimCorr = tpa;
    output->dopNegElevCorr = tqe;
    output->dopNegAzimCorr = tqa;
}

}  // extern "C"
