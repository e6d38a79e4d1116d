// Micro-Doppler unit: which frames make a track classifiable, gap filling,
// the ring's linear order and the prediction bytes.
#include <gtest/gtest.h>

#include <datapath/dpu/udopproc/udopproc_track.h>

#include <cmath>
#include <cstring>

namespace {

const uint8_t kSelection[4] = {0U, 1U, 2U, 5U};  // fLow, fUp, bwPwr, sEntropy
constexpr uint32_t kMinPoints = 4U;
constexpr float kNaN = __builtin_nanf("");

FeatExtract_featOutput featuresOf(float base)
{
    return FeatExtract_featOutput{base, base + 1.0f, base + 2.0f, -1.0f, -2.0f, base + 5.0f};
}

// Frame kinds: good (features, enough points), few (features, too few
// points), absent (no spectrum), bad (a non-finite selected feature).
enum Kind { G, F, A, B };

struct History {
    DPU_uDopProc_FeatureObj track;
    int32_t w = 0;
    History() { std::memset(&track, 0, sizeof(track)); }
    void frame(Kind k, float base)
    {
        FeatExtract_featOutput f = featuresOf(base);
        if (k == B) {
            f.fUp = kNaN;
        }
        uDopProc_updateTrackIdFeatures(&track, w, (k == A) ? nullptr : &f, kSelection, (k == F) ? 1U : kMinPoints,
                                       kMinPoints);
        w = uDopProc_getNextFrmNum(w);
    }
    bool classifiable(uint8_t missTotFrmThre) const { return uDopProc_isTrackClassifiable(&track, missTotFrmThre) != 0U; }
};

TEST(uDopTrack, ThirtyGoodFramesMakeATrackClassifiable)
{
    History r;
    for (int i = 0; i < 29; i++) {
        r.frame(G, static_cast<float>(i));
        EXPECT_FALSE(r.classifiable(0U)) << i;
    }
    r.frame(G, 29.0f);
    EXPECT_TRUE(r.classifiable(0U));
    EXPECT_EQ(30U, r.track.numPresent);
}

struct Case {
    const char *name;
    Kind odd;          // the kind of frame 40 (slot 10) in a run of good frames
    bool filled;       // the next good frame fills it
    int blockedFrames; // frames after it (itself included) that are not classifiable with missTotFrmThre 0
};

// A lone miss between good frames is filled by the next good frame (the
// open miss lasts one frame) but its cumulative miss blocks the track for
// the whole window; so does an absent frame or a non-finite feature.
TEST(uDopTrack, AMissBlocksClassificationForTheWindow)
{
    const Case cases[] = {
        {"too few points", F, true, 30},
        {"no spectrum", A, false, 30},
        {"non-finite feature", B, true, 30},
    };
    for (const Case &tc : cases) {
        History r;
        for (int i = 0; i < 40; i++) {
            r.frame(G, static_cast<float>(i));
        }
        ASSERT_TRUE(r.classifiable(0U));
        r.frame(tc.odd, 40.0f);
        r.frame(G, 41.0f);
        // Filling: slot 10 becomes the mean of slots 9 and 11 when it was present.
        if (tc.filled) {
            EXPECT_EQ(0U, r.track.missDelayLine[10]) << tc.name;
            EXPECT_FLOAT_EQ(40.0f, r.track.featureDelayLine[10].features[0]) << tc.name;
            EXPECT_FLOAT_EQ(45.0f, r.track.featureDelayLine[10].features[3]) << tc.name;
            EXPECT_TRUE(r.classifiable(1U)) << tc.name << ": one cumulative miss allowed";
        } else {
            EXPECT_EQ(1U, r.track.missDelayLine[10]) << tc.name;
            EXPECT_FALSE(r.classifiable(1U)) << tc.name;
        }
        EXPECT_EQ(1U, r.track.numCumMisses) << tc.name;
        int blocked = 2;
        while (!r.classifiable(0U)) {
            r.frame(G, 0.0f);
            blocked++;
            ASSERT_LT(blocked, 40) << tc.name;
        }
        EXPECT_EQ(tc.blockedFrames + 1, blocked) << tc.name;  // classifiable again once the slot is reused
    }
}

TEST(uDopTrack, RingIsLinearisedOldestFirst)
{
    History r;
    for (int i = 0; i < 35; i++) {
        r.frame(G, static_cast<float>(i));
    }
    // The newest frame (34) is in slot 4.
    float linear[UDOPPROC_NUM_FRAMES * UDOPPROC_NUM_SELECTED_FEATURES];
    uDopProc_featuresCircularToLinear(&r.track, 4, linear);
    for (int i = 0; i < UDOPPROC_NUM_FRAMES; i++) {
        EXPECT_FLOAT_EQ(static_cast<float>(5 + i), linear[4 * i]) << i;
        EXPECT_FLOAT_EQ(static_cast<float>(5 + i) + 5.0f, linear[4 * i + 3]) << i;
    }
    uDopProc_featuresCircularToLinear(&r.track, 29, linear);
    EXPECT_FLOAT_EQ(0.0f + 30.0f, linear[0]);  // slot 0 first
}

TEST(uDopTrack, PointCountsAndTargetLookUp)
{
    const uint8_t tIndex[8] = {3U, 1U, 3U, 255U, 3U, 1U, 254U, 3U};
    EXPECT_EQ(3U, uDopProc_countPointCloudPoints(tIndex, 6U, 3U));
    EXPECT_EQ(2U, uDopProc_countPointCloudPoints(tIndex, 8U, 1U));
    const DPU_uDopProc_tList tl[3] = {{4U, 0, 0, 0, 0, 0, 0}, {1U, 0, 0, 0, 0, 0, 0}, {1U, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(1, uDopProc_isTrackIdPresent(tl, 3U, 1U));
    EXPECT_EQ(-1, uDopProc_isTrackIdPresent(tl, 3U, 2U));
    EXPECT_EQ(-1, uDopProc_isTrackIdPresent(tl, 0U, 4U));
}

TEST(uDopTrack, PredictionBytes)
{
    const struct {
        float p;
        uint8_t byte;
    } cases[] = {{0.5f, 64U}, {1.0f, 128U}, {0.0f, 0U}, {0.00390625f, 1U} /* 0.5 rounds up */,
                 {0.0038f, 0U}, {0.7f, 90U}, {1.5f, 128U}, {-0.2f, 0U}, {kNaN, 64U}};
    for (const auto &c : cases) {
        EXPECT_EQ(c.byte, uDopProc_predictionToByte(c.p)) << c.p;
    }
}

}  // namespace
