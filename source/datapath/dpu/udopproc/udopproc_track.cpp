// Micro-Doppler unit: per-track feature history.
#include "udopproc_track.h"

#include <cmath>
#include <cstring>

namespace {

// The memcpy into all[] below copies sizeof(all) bytes, so the feature record must be exactly
// FEATEXTRACT_NUM_FEATURES floats.
static_assert(sizeof(FeatExtract_featOutput) == FEATEXTRACT_NUM_FEATURES * sizeof(float), "feature record layout");

// The caller clears line[w] first, so the count goes up only for a newly set flag.
void setFlag(uint8_t *line, uint8_t &count, int32_t w)
{
    line[w] = 1U;
    count = static_cast<uint8_t>(count + 1U);
}

}  // namespace

extern "C" {

int32_t uDopProc_getPrevFrmNum(int32_t i)
{
    // Wraps backwards, so slot 0's previous slot is 29.
    return (i == 0) ? (UDOPPROC_NUM_FRAMES - 1) : (i - 1);
}

int32_t uDopProc_getNextFrmNum(int32_t i)
{
    // Wraps forwards, so slot 29's next slot is 0.
    return (i == UDOPPROC_NUM_FRAMES - 1) ? 0 : (i + 1);
}

void uDopProc_featureAverage(const FeatExtract_reducedFeatOutput *a, const FeatExtract_reducedFeatOutput *b,
                             FeatExtract_reducedFeatOutput *out)
{
    for (int32_t i = 0; i < UDOPPROC_NUM_SELECTED_FEATURES; i++) {
        const float sum = a->features[i] + b->features[i];
        out->features[i] = sum * 0.5f;
    }
}

void uDopProc_updateTrackIdFeatures(DPU_uDopProc_FeatureObj *track, int32_t w, const FeatExtract_featOutput *features,
                                    const uint8_t *featureSelectionInd, uint32_t numPoints, uint32_t minPoints)
{
    // The slot is reused: its old flags leave the counts.
    track->numPresent = static_cast<uint8_t>(track->numPresent - track->presentDelayLine[w]);
    track->numMisses = static_cast<uint8_t>(track->numMisses - track->missDelayLine[w]);
    track->numCumMisses = static_cast<uint8_t>(track->numCumMisses - track->cumMissDelayLine[w]);
    track->presentDelayLine[w] = 0U;
    track->missDelayLine[w] = 0U;
    track->cumMissDelayLine[w] = 0U;

    // With null features, good stays false: the slot is marked missed but not present.
    bool good = false;
    if (features != nullptr) {
        setFlag(track->presentDelayLine, track->numPresent, w);
        float all[FEATEXTRACT_NUM_FEATURES];
        std::memcpy(all, features, sizeof(all));
        FeatExtract_reducedFeatOutput kept;
        bool finite = true;
        for (int32_t i = 0; i < UDOPPROC_NUM_SELECTED_FEATURES; i++) {
            const uint8_t index = featureSelectionInd[i];
            // A selection index past the record gives 0.0f, which counts as finite.
            kept.features[i] = (index < FEATEXTRACT_NUM_FEATURES) ? all[index] : 0.0f;
            finite = finite && std::isfinite(kept.features[i]);
        }
        // Too few points or a NaN or infinite selected feature is a miss, although the present
        // flag stays set.
        good = (numPoints >= minPoints) && finite;
        if (good) {
            track->featureDelayLine[w] = kept;
            // Example: with w=5, p=4 and q=3, slot 4 must be present but missed and slot 3 present
            // and good. Slot 4 then gets the mean of slots 5 and 3, and its open miss is cleared
            // while its cumulative miss stays. An absent slot is never filled.
            const int32_t p = uDopProc_getPrevFrmNum(w);
            const int32_t q = uDopProc_getPrevFrmNum(p);
            if ((track->presentDelayLine[p] != 0U) && (track->missDelayLine[p] != 0U) &&
                (track->presentDelayLine[q] != 0U) && (track->missDelayLine[q] == 0U)) {
                uDopProc_featureAverage(&track->featureDelayLine[w], &track->featureDelayLine[q],
                                        &track->featureDelayLine[p]);
                track->missDelayLine[p] = 0U;
                track->numMisses = static_cast<uint8_t>(track->numMisses - 1U);
            }
        }
    }
    // A miss sets both the open and the cumulative flag for this slot.
    if (!good) {
        setFlag(track->missDelayLine, track->numMisses, w);
        setFlag(track->cumMissDelayLine, track->numCumMisses, w);
    }
}

void uDopProc_featuresCircularToLinear(const DPU_uDopProc_FeatureObj *track, int32_t w, float *linear)
{
    // The slot after w is the oldest one. With w=29 the copy runs from slot 0 to slot 29, the
    // newest.
    int32_t slot = uDopProc_getNextFrmNum(w);
    for (int32_t i = 0; i < UDOPPROC_NUM_FRAMES; i++) {
        std::memcpy(&linear[i * UDOPPROC_NUM_SELECTED_FEATURES], track->featureDelayLine[slot].features,
                    sizeof(track->featureDelayLine[slot].features));
        slot = uDopProc_getNextFrmNum(slot);
    }
}

uint8_t uDopProc_isTrackClassifiable(const DPU_uDopProc_FeatureObj *track, uint8_t missTotFrmThre)
{
    // numCumMisses still counts the gaps that averaging filled, so missTotFrmThre also limits
    // those.
    return ((track->numPresent == UDOPPROC_NUM_FRAMES) && (track->numMisses == 0U) &&
            (track->numCumMisses <= missTotFrmThre))
               ? 1U
               : 0U;
}

uint32_t uDopProc_countPointCloudPoints(const uint8_t *tIndex, uint32_t numPoints, uint32_t tid)
{
    uint32_t count = 0U;
    for (uint32_t i = 0U; i < numPoints; i++) {
        // tIndex entries are bytes, so a tid above 255 never matches.
        count += (tIndex[i] == tid) ? 1U : 0U;
    }
    return count;
}

int32_t uDopProc_isTrackIdPresent(const DPU_uDopProc_tList *tList, uint32_t numTargets, uint32_t tid)
{
    for (uint32_t k = 0U; k < numTargets; k++) {
        // With duplicate ids, the first match wins.
        if (tList[k].tid == tid) {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

uint8_t uDopProc_predictionToByte(float probability)
{
    // Only NaN compares unequal to itself.
    if (!(probability == probability)) {
        return 64U;
    }
    const float scaled = probability * 128.0f;
    // Negative probabilities and minus infinity give 0. Values of 1 or more, and plus infinity,
    // give 128.
    if (scaled <= 0.0f) {
        return 0U;
    }
    if (scaled >= 128.0f) {
        return 128U;
    }
    // Example: 0.3 scales to 38.4, which rounds to 38, and 0.5 gives 64.
    return static_cast<uint8_t>(std::lround(scaled));
}

}  // extern "C"
