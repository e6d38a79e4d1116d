// Range-Doppler-based feature extraction: configuration checks and
// allocation paths, the per-frame features of hand-made matrices, the frame
// history and the correlation of known sequences against direct formulas.
#include <math.h>
#include <string.h>

#include <gtest/gtest.h>

#include "../classifier/test_heap.h"
#include "alg/featExtract/rangeDoppler/featExtract.h"

// Routes the module's allocations through gTestHeap, whose call counts, block sizes, injected
// failures and live blocks the tests check.
TEST_HEAP_HOOKS(featExtract)

namespace {

constexpr uint32_t kRecordBytes = sizeof(FeatExtract_moduleInstance);

// Detection matrix of the tests (the largest used is 8 x 64), kept out of
// the fixture so that the fixture stays small on the device.
uint32_t matrix[8 * 64];

// Starts from an all-zero record, so the minimum bins are 0, no points are given and the used
// region is the whole matrix. dopplers is signed so that a negative row pitch can be passed.
FeatExtract_moduleConfig config(uint32_t ranges, int32_t dopplers, uint32_t numFrames)
{
    FeatExtract_moduleConfig c;
    memset(&c, 0, sizeof(c));
    c.numRangeBins = ranges;
    c.numDopplerBins = dopplers;
    c.maxNumRangeBins = ranges;
    c.maxNumDopplerBins = static_cast<uint32_t>(dopplers);
    c.numFrames = numFrames;
    return c;
}

// Each test starts with a fresh heap record, a zero matrix and zero features. TearDown deletes the
// handle, which may still be nullptr, and fails on any leaked or wrongly released block.
class RangeDopplerFeatures : public ::testing::Test {
protected:
    void SetUp() override
    {
        gTestHeap.reset();
        memset(matrix, 0, sizeof(matrix));
        memset(&out, 0, sizeof(out));
    }
    void TearDown() override
    {
        featExtract_delete(handle);
        EXPECT_EQ(gTestHeap.liveBlocks(), 0);
        EXPECT_EQ(gTestHeap.badReleases, 0);
    }
    // Points use the fixture's eight-entry cells, elev and azim arrays, so points must stay within
    // 8. A failed ASSERT returns from this helper only, leaving handle for TearDown.
    void create(FeatExtract_moduleConfig c, uint16_t points = 0)
    {
        c.noOfPts = points;
        c.detMatrixMax = cells;
        c.elev_idx = elev;
        c.azim_idx = azim;
        int32_t err = -1;
        handle = featExtract_create(&c, &err);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(err, FEATEXTRACT_EOK);
        inst = static_cast<FeatExtract_moduleInstance *>(handle);
    }
    void frame(uint16_t number) { featExtract_compute(handle, matrix, number, &out); }
    // Treats the seven correlation features as consecutive floats starting at dopAzimCorr.
    float *correlations() { return &out.dopAzimCorr; }

    void *handle = nullptr;
    FeatExtract_moduleInstance *inst = nullptr;
    uint32_t cells[8];
    int16_t elev[8], azim[8];
    FeatExtract_featOutput out;
};

// Case 6 gives a negative Doppler count, and case 8 supplies cells and elevations but no azimuths.
// Every refusal comes before any allocation, so the heap sees no calls.
TEST_F(RangeDopplerFeatures, RefusesBadConfigurationsWithoutAllocating)
{
    static uint32_t someCells[1];
    static int16_t someAngles[1];
    FeatExtract_moduleConfig cases[9];
    cases[0] = config(129, 64, 4);                                 // too many range bins
    cases[1] = config(16, 300, 4);                                 // more than 256 Doppler columns used
    cases[2] = config(16, 64, 0);                                  // no history
    cases[3] = config(16, 64, 4), cases[3].maxNumRangeBins = 17;   // rows past the matrix
    cases[4] = config(16, 64, 4), cases[4].maxNumDopplerBins = 65; // columns past a row
    cases[5] = config(16, 0, 4);                                   // no columns at all
    cases[6] = config(16, -4, 4), cases[6].maxNumDopplerBins = 0;  // a negative row pitch
    cases[7] = config(16, 64, 4), cases[7].noOfPts = 2;            // points without their arrays
    cases[8] = cases[7], cases[8].detMatrixMax = someCells, cases[8].elev_idx = someAngles;
    for (int i = 0; i < 9; i++) {
        int32_t err = 0;
        EXPECT_EQ(featExtract_create(&cases[i], &err), nullptr) << "case " << i;
        EXPECT_EQ(err, FEATEXTRACT_EINVAL) << "case " << i;
    }
    int32_t err = 0;
    EXPECT_EQ(featExtract_create(nullptr, &err), nullptr);
    EXPECT_EQ(err, FEATEXTRACT_EINVAL);
    EXPECT_EQ(gTestHeap.calls, 0);
}

TEST_F(RangeDopplerFeatures, AcceptsTheLimitsAndAllocatesFiveHistories)
{
    // At the limits of 128 range bins and 256 Doppler columns, the module allocates the record
    // plus five histories of one float per frame, 7 × 4 = 28 bytes each.
    create(config(128, 256, 7));
    ASSERT_EQ(gTestHeap.count, 6);
    EXPECT_EQ(gTestHeap.blocks[0].size, kRecordBytes);
    for (int i = 1; i < 6; i++) {
        EXPECT_EQ(gTestHeap.blocks[i].size, 28u) << "history " << i;
    }
}

TEST_F(RangeDopplerFeatures, ReleasesEverythingWhenAnAllocationFails)
{
    // failAt 0 to 5 fails each of the six allocations in turn; every earlier block must be
    // released and the error must be ENOMEM.
    for (int failAt = 0; failAt < 6; failAt++) {
        gTestHeap.reset();
        gTestHeap.failAt = failAt;
        const FeatExtract_moduleConfig c = config(16, 32, 5);
        int32_t err = 0;
        EXPECT_EQ(featExtract_create(&c, &err), nullptr) << failAt;
        EXPECT_EQ(err, FEATEXTRACT_ENOMEM);
        EXPECT_EQ(gTestHeap.liveBlocks(), 0);
        EXPECT_EQ(gTestHeap.badReleases, 0);
    }
    featExtract_delete(nullptr);
}

TEST_F(RangeDopplerFeatures, StrongCellsAreAbove2000)
{
    create(config(4, 16, 4));
    // Only values above 2000 count as points: 2000 is left out, while 2001 and 5000 give 2.
    matrix[0 * 16 + 3] = 2000;
    matrix[1 * 16 + 5] = 2001;
    matrix[3 * 16 + 9] = 5000;
    frame(0);
    EXPECT_EQ(out.numPoints, 2.0f);
}

TEST_F(RangeDopplerFeatures, DopplerWeightsOfTheTwoHalves)
{
    // In a row of N columns, column c below N / 2 weighs c + 1 and the others c + 1 - N. In 64
    // columns, 31 weighs 32 and 32 weighs 33 - 64 = -31.
    create(config(8, 64, 4));
    matrix[3 * 64 + 31] = 100;  // last column of the lower half: weight 32
    frame(0);
    EXPECT_EQ(out.rangeAvg, 3.0f);
    EXPECT_EQ(out.dopplerAvg, 32.0f);
    EXPECT_EQ(out.dopplerAvgNeg, 32.0f);
    EXPECT_EQ(out.dopplerAvgPos, 0.0f);  // no weight there: left as it was
    matrix[3 * 64 + 31] = 0;
    matrix[5 * 64 + 32] = 100;  // first column of the upper half: weight -31
    frame(1);
    EXPECT_EQ(out.rangeAvg, 5.0f);
    EXPECT_EQ(out.dopplerAvg, -31.0f);
    EXPECT_EQ(out.dopplerAvgPos, -31.0f);
    EXPECT_EQ(out.dopplerAvgNeg, 32.0f);
}

TEST_F(RangeDopplerFeatures, ReadsOnlyTheUsedRegionOfEachRow)
{
    FeatExtract_moduleConfig c = config(6, 20, 4);
    c.minNumRangeBins = 1;
    c.maxNumRangeBins = 5;
    c.minNumDopplerBins = 5;
    // The used region is rows 1 to 4 and columns 5 to 13, with both upper limits exclusive. Cells
    // outside hold 1000000, so any read of them would swamp the averages and count as points.
    c.maxNumDopplerBins = 14;  // numDopplerBins - 6
    create(c);
    for (uint32_t r = 0; r < 6; r++) {
        for (uint32_t d = 0; d < 20; d++) {
            const bool used = (r >= 1 && r < 5 && d >= 5 && d < 14);
            matrix[r * 20 + d] = used ? 1u : 1000000u;
        }
    }
    frame(0);
    // Rows 1 to 4 average 2.5. Per row, columns 5 to 9 weigh 6 to 10 (sum 40) and columns 10 to 13
    // weigh -9 to -6 (sum -30), which gives 10 / 9 overall, 40 / 5 = 8 and -30 / 4 = -7.5.
    EXPECT_FLOAT_EQ(out.rangeAvg, 2.5f);
    EXPECT_FLOAT_EQ(out.dopplerAvg, 10.0f / 9.0f);  // weights 6..10 and -9..-6 per row
    EXPECT_FLOAT_EQ(out.dopplerAvgNeg, 8.0f);
    EXPECT_FLOAT_EQ(out.dopplerAvgPos, -7.5f);
    EXPECT_EQ(out.numPoints, 0.0f);
}

TEST_F(RangeDopplerFeatures, WeightedAngleMeansAndSpreads)
{
    create(config(4, 8, 4), 3);
    matrix[1 * 8 + 2] = 1;
    matrix[2 * 8 + 5] = 3;
    cells[0] = 1 * 8 + 2, azim[0] = 2, elev[0] = 0;
    cells[1] = 2 * 8 + 5, azim[1] = -2, elev[1] = 4;
    cells[2] = 4 * 8, azim[2] = 100, elev[2] = 100;  // not a cell of the matrix: left out
    frame(0);
    // Angles are weighted by their cell's value, 1 and 3: azimuth (2 - 6) / 4 = -1 and elevation
    // 12 / 4 = 3. Both spreads are weighted variances, (1 × 9 + 3 × 1) / 4 = 3.
    EXPECT_FLOAT_EQ(out.azimWtMean, -1.0f);
    EXPECT_FLOAT_EQ(out.elevWtMean, 3.0f);
    EXPECT_FLOAT_EQ(out.azimWtDisp, 3.0f);
    EXPECT_FLOAT_EQ(out.elevWtDisp, 3.0f);
}

TEST_F(RangeDopplerFeatures, ZeroWeightKeepsThePreviousValues)
{
    create(config(4, 8, 4), 1);
    // Columns 2 and 6 of an eight-column row weigh 3 and -1, so the first frame's Doppler average
    // is 1, which the zero second frame must keep.
    matrix[1 * 8 + 2] = 10;
    matrix[1 * 8 + 6] = 10;
    cells[0] = 1 * 8 + 2, azim[0] = 3, elev[0] = -1;
    frame(0);
    const FeatExtract_featOutput first = out;
    memset(matrix, 0, sizeof(matrix));
    frame(1);
    const float before[] = {first.rangeAvg, first.dopplerAvg, first.dopplerAvgPos, first.dopplerAvgNeg,
                            first.azimWtMean, first.elevWtMean, first.azimWtDisp, first.elevWtDisp};
    const float after[] = {out.rangeAvg, out.dopplerAvg, out.dopplerAvgPos, out.dopplerAvgNeg,
                           out.azimWtMean, out.elevWtMean, out.azimWtDisp, out.elevWtDisp};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(after[i], before[i]) << i;
    }
    EXPECT_NE(first.dopplerAvg, 0.0f);
    EXPECT_EQ(out.numPoints, 0.0f);
    // The kept values are also stored in history slot 1, the second frame's slot.
    EXPECT_EQ(inst->dop[1], first.dopplerAvg);
    EXPECT_EQ(inst->azWts[1], first.azimWtMean);
}

TEST_F(RangeDopplerFeatures, CorrelationsAppearOnceTheHistoryIsFull)
{
    // With a 20-frame history, the seven correlations preset to 7 stay untouched through frames 0
    // to 18. Cell 9 is row 1, column 1 (weight 2), and the azimuth varies so that the history is
    // not constant.
    create(config(4, 8, 20), 1);
    cells[0] = 9;
    float *corr = correlations();
    for (int i = 0; i < 7; i++) {
        corr[i] = 7.0f;
    }
    for (uint16_t f = 0; f < 19; f++) {
        matrix[9] = 10u + f;
        azim[0] = static_cast<int16_t>(f % 5);
        frame(f);
        for (int i = 0; i < 7; i++) {
            ASSERT_EQ(corr[i], 7.0f) << "frame " << f;
        }
    }
    matrix[9] = 5;
    matrix[10] = 5;  // column 2: the Doppler average moves from 2 to 2.5
    frame(19);
    EXPECT_NE(corr[0], 7.0f);
    // Frame 19 stores 2.5 in slot 19 while slot 0 still holds frame 0's 2; frame 20 then
    // overwrites slot 0, since slots follow the frame number modulo the history length.
    EXPECT_EQ(inst->dop[0], 2.0f);
    frame(20);
    EXPECT_EQ(inst->dop[0], 2.5f);  // frame 20 reuses slot 0
}

TEST_F(RangeDopplerFeatures, IdenticalHistoriesGiveZeroCorrelation)
{
    const uint32_t histories[] = {20u, 1u};
    for (uint32_t n : histories) {
        // Deleting and resetting here lets one test build two instances while TearDown still sees
        // a clean heap.
        featExtract_delete(handle);
        handle = nullptr;
        gTestHeap.reset();
        create(config(4, 8, n), 2);
        matrix[1] = 4;       // column 1: Doppler 2 (lower half)
        matrix[8 + 6] = 4;   // column 6: Doppler -1 (upper half)
        cells[0] = 1, azim[0] = 0, elev[0] = 1;
        cells[1] = 14, azim[1] = 1, elev[1] = 2;  // means 0.5 and 1.5
        // Every frame is identical, so each correlation over a constant history, including a
        // one-frame history, must come out as 0.
        for (uint16_t f = 0; f < 25; f++) {
            frame(f);
        }
        for (int i = 0; i < 7; i++) {
            EXPECT_EQ(correlations()[i], 0.0f) << "history " << n << " feature " << i;
        }
    }
}

TEST_F(RangeDopplerFeatures, CorrelationOfKnownSequences)
{
    constexpr int n = 8;
    const int lower[n] = {3, 5, 2, 7, 4, 6, 1, 8};           // columns, weights c + 1
    const int upper[n] = {20, 25, 17, 30, 22, 19, 28, 24};   // columns, weights c + 1 - 32
    const int16_t az[n] = {1, 4, -2, 6, 3, 0, -3, 5};
    const int16_t el[n] = {0, 1, 2, 1, 0, -1, -2, 3};
    // Row 1 of 32 columns gets one cell below column 16 and one above, with equal values, so the
    // Doppler average is the mean of their two weights; the point sits on the lower cell only.
    create(config(2, 32, n), 1);
    double dop[n], pos[n], neg[n], a[n], e[n];
    for (int f = 0; f < n; f++) {
        memset(matrix, 0, sizeof(matrix));
        matrix[32 + lower[f]] = 100;
        matrix[32 + upper[f]] = 100;
        cells[0] = 32u + static_cast<uint32_t>(lower[f]);
        azim[0] = az[f];
        elev[0] = el[f];
        frame(static_cast<uint16_t>(f));
        neg[f] = lower[f] + 1;
        pos[f] = upper[f] + 1 - 32;
        dop[f] = (neg[f] + pos[f]) / 2.0;
        a[f] = az[f];
        e[f] = el[f];
    }
    auto mean = [](const double *x) {
        double s = 0.0;
        for (int i = 0; i < n; i++) {
            s += x[i];
        }
        return s / n;
    };
    // The Doppler-angle and positive-negative pairs use the Pearson coefficient. The
    // half-Doppler-angle features are the unnormalised sum of |w| times the angle's deviation from
    // its mean, hence the looser tolerance.
    auto pearson = [&](const double *x, const double *y) {
        const double mx = mean(x), my = mean(y);
        double sxy = 0.0, sxx = 0.0, syy = 0.0;
        for (int i = 0; i < n; i++) {
            sxy += (x[i] - mx) * (y[i] - my);
            sxx += (x[i] - mx) * (x[i] - mx);
            syy += (y[i] - my) * (y[i] - my);
        }
        return sxy / sqrt(sxx * syy);
    };
    auto weighted = [&](const double *w, const double *x) {
        const double mx = mean(x);
        double s = 0.0;
        for (int i = 0; i < n; i++) {
            s += fabs(w[i]) * (x[i] - mx);
        }
        return s;
    };
    EXPECT_NEAR(out.dopAzimCorr, pearson(a, dop), 1e-5);
    EXPECT_NEAR(out.dopElevCorr, pearson(e, dop), 1e-5);
    EXPECT_NEAR(out.dopPosNegCorr, pearson(pos, neg), 1e-5);
    EXPECT_NEAR(out.dopPosElevCorr, weighted(pos, e), 1e-4);
    EXPECT_NEAR(out.dopPosAzimCorr, weighted(pos, a), 1e-4);
    EXPECT_NEAR(out.dopNegElevCorr, weighted(neg, e), 1e-4);
    EXPECT_NEAR(out.dopNegAzimCorr, weighted(neg, a), 1e-4);
    EXPECT_GT(fabsf(out.dopAzimCorr), 0.1f);  // the sequences are correlated
}

}  // namespace
