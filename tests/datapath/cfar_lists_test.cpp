// CFAR detection unit, CPU side: fields of view to skipped bins, and the
// accelerator's detection list turned into point clouds and range/Doppler
// lists. Matrices and accelerator lists are written straight into memory; the
// expected points come from the geometry (x/r = sin(azimuth) for half-wave
// spacing, bin N/2 at boresight).
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include <datapath/dpu/cfarproc/thresholddetect_internal.h>

namespace {

constexpr uint32_t kRanges = 32;
constexpr uint32_t kAz = 16;

struct Fixture {
    uint32_t matrix[kRanges * kAz];
    DPU_CFARProcHWA_CfarDetOutput list[16];
    uint32_t profile[kRanges];
    DPIF_PointCloudCartesianExt points[16];
    DPIF_PointCloudRngAzimElevDopInd indices[16];
    uint8_t dopIdx[kRanges * kAz];
    uint8_t elevIdx[kRanges * kAz];
    CFAR_DET_HWA_ListCtx ctx;
    DPIF_DetMatrix det;
    DPU_CFARProcHWA_InputParams in;
    DPU_CFARProcHWA_OutParams out;

    Fixture()
    {
        std::memset(this, 0, sizeof *this);
        for (uint32_t &c : matrix) {
            c = 100;
        }
        DPU_CFARProcHWA_StaticConfig &s = ctx.staticCfg;
        s.numRangeBins = kRanges;
        s.azimuthFftSize = kAz;
        s.elevationFftSize = 1;
        s.numDopplerBins = 16;
        s.log2NumDopplerBins = 4;
        s.rangeStep = 0.5f;
        s.dopplerStep = 0.25f;
        s.lambdaOverDistX = 2.0f;
        s.lambdaOverDistZ = 2.0f;
        s.angleDimension = 1;
        s.enableCfarPointCloudListWithIndices = true;
        ctx.cfarCfg.sideLobeThresholdScaleQ8 = 0;
        ctx.hwaMemOutDetList = list;
        ctx.dopplerIndexMatrix = dopIdx;
        ctx.elevationIndexMatrix = elevIdx;
        det.data = matrix;
        in.velocityInclusionThr = 100.0f;
        out.detObjOut = points;
        out.detObjIndOut = indices;
        out.detObjOutMaxSize = 16;
        out.rangeProfile = profile;
    }
    void detect(uint32_t r, uint32_t a, uint32_t value, uint32_t noise)
    {
        matrix[r * kAz + a] = value;
        list[ctx.numHwaCfarObjs].noise = noise;
        list[ctx.numHwaCfarObjs].cellIdx = r & 0xFFFu;
        list[ctx.numHwaCfarObjs].iterNum = a & 0xFFFu;
        ctx.numHwaCfarObjs = static_cast<uint16_t>(ctx.numHwaCfarObjs + 1u);
    }
    uint32_t run() { return CFAR_DET_HWA_cfarRange_ProcList(&ctx, &det, &in, &out); }
};

}  // namespace

TEST(CfarFieldOfView, AnglesBecomeSkippedBinsAroundTheCentre)
{
    struct Case {
        float minDeg, maxDeg;
        uint16_t fft;
        int16_t left, right;
        int16_t elevLeft, elevRight;  // elevation bins run downwards: the view mirrored
    } cases[] = {
        {-90.0f, 90.0f, 64, 1, 0, 1, 0},     // at least one bin skipped on the left
        {-30.0f, 30.0f, 64, 16, 15, 16, 15}, // t = +-16: bins 16 to 48
        {0.0f, 0.0f, 16, 8, 7, 8, 7},        // boresight alone
        {-90.0f, -60.0f, 16, 1, 14, 15, 0},  // elevation: -60 to -90 degrees is bin 15 alone
    };
    for (const Case &c : cases) {
        DPU_CFARProc_AoaFovCfg fov{c.minDeg, c.maxDeg, c.minDeg, c.maxDeg};
        DPU_CFARProc_detectionCfg det{};
        CFAR_DET_HWA_ConfigAoaFov(&fov, c.fft, c.fft, 2.0f, 2.0f, &det);
        EXPECT_EQ(det.skipLeftAzim, c.left) << c.minDeg << " " << c.fft;
        EXPECT_EQ(det.skipRightAzim, c.right) << c.maxDeg << " " << c.fft;
        EXPECT_EQ(det.skipLeftElev, c.elevLeft) << c.maxDeg << " " << c.fft;
        EXPECT_EQ(det.skipRightElev, c.elevRight) << c.minDeg << " " << c.fft;
    }
}

TEST(CfarFieldOfView, AngularViewFollowsTheAntennaSpacing)
{
    // Antennas 0.4 wavelength apart (lambda/d = 2.5): a target at angle theta
    // lies N sin(theta) / 2.5 bins from the centre. A +-30 degree view keeps
    // 27 degrees (2.9 bins) and drops 36 degrees (3.8 bins), in azimuth and,
    // whichever way the elevation bins run, in elevation.
    constexpr double kLambdaOverD = 2.5;
    constexpr double kDeg = 3.14159265358979323846 / 180.0;
    auto offsetOf = [](double deg) {
        return static_cast<int32_t>(std::lround(kAz * std::sin(deg * kDeg) / kLambdaOverD));
    };
    struct Case {
        double azDeg, elDeg;
        bool kept;
    } cases[] = {{0, 0, true},    {20, 0, true},   {27, 0, true},   {-27, 0, true}, {36, 0, false},
                 {-36, 0, false}, {45, 0, false},  {0, 27, true},   {0, -27, true}, {0, 36, false},
                 {0, -36, false}, {27, -27, true}, {36, 27, false}};
    Fixture f;
    f.ctx.staticCfg.angleDimension = 2;
    f.ctx.staticCfg.elevationFftSize = kAz;
    f.ctx.staticCfg.lambdaOverDistX = static_cast<float>(kLambdaOverD);
    f.ctx.staticCfg.lambdaOverDistZ = static_cast<float>(kLambdaOverD);
    DPU_CFARProc_AoaFovCfg fov{-30.0f, 30.0f, -30.0f, 30.0f};
    CFAR_DET_HWA_ConfigAoaFov(&fov, kAz, kAz, static_cast<float>(kLambdaOverD), static_cast<float>(kLambdaOverD),
                              &f.ctx.detectionCfg);
    uint32_t expected = 0;
    for (const Case &c : cases) {
        const uint32_t r = 2u + 2u * f.ctx.numHwaCfarObjs;
        const uint32_t a = static_cast<uint32_t>(kAz / 2 + offsetOf(c.azDeg));
        f.elevIdx[r * kAz + a] = static_cast<uint8_t>(kAz / 2 - offsetOf(c.elDeg));
        f.detect(r, a, 5000, 100);
        expected += c.kept ? 1u : 0u;
    }
    ASSERT_EQ(f.run(), expected);
    uint32_t k = 0;
    for (const Case &c : cases) {
        if (!c.kept) {
            continue;
        }
        const DPIF_PointCloudCartesianExt &p = f.points[k++];
        const double r = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
        // Within half a bin of the target's sine.
        EXPECT_NEAR(p.x / r, std::sin(c.azDeg * kDeg), kLambdaOverD / (2.0 * kAz)) << c.azDeg;
        EXPECT_NEAR(std::fabs(p.z) / r, std::fabs(std::sin(c.elDeg * kDeg)), kLambdaOverD / (2.0 * kAz)) << c.elDeg;
    }
}

TEST(CfarFieldOfView, RangeWindowIsClampedToTheBins)
{
    DPU_CFARProc_detectionCfg det{};
    DPU_CFARProc_RangeFovCfg fov{-5.0f, 1000.0f};
    CFAR_DET_HWA_ConfigRangeView(&fov, 64, 0.5f, 0.0f, &det);
    EXPECT_EQ(det.skipLeftRange, 0);
    EXPECT_EQ(det.skipRightRange, 0);
    fov = {1.0f, 10.2f};  // bins 2 to 20 (10.2 / 0.5 + 0.5 = 20.9)
    CFAR_DET_HWA_ConfigRangeView(&fov, 64, 0.5f, 0.0f, &det);
    EXPECT_EQ(det.skipLeftRange, 2);
    EXPECT_EQ(det.skipRightRange, 64 - 20 - 1);
    fov = {1.0e9f, 2.0e9f};  // far beyond: the last bin alone
    CFAR_DET_HWA_ConfigRangeView(&fov, 64, 0.5f, 0.0f, &det);
    EXPECT_EQ(det.skipLeftRange, 63);
    EXPECT_EQ(det.skipRightRange, 0);
}

TEST(CfarRangeAzimuthList, PointsLieAtTheirAzimuthWithTheRightSign)
{
    // Centred bins: bin a is sin(theta) = (a - N/2) * 2/N for half-wave
    // spacing, given (lambda/d 2) or left at 0.
    for (const float spacing : {2.0f, 0.0f}) {
        Fixture f;
        f.ctx.staticCfg.lambdaOverDistX = spacing;
        f.detect(10, 8, 5000, 100);   // boresight
        f.detect(12, 12, 5000, 100);  // sin = +0.5: +30 degrees, to the right (x > 0)
        f.detect(14, 4, 5000, 100);   // sin = -0.5: -30 degrees
        ASSERT_EQ(f.run(), 3u);
        const double expectSin[3] = {0.0, 0.5, -0.5};
        const double expectRange[3] = {5.0, 6.0, 7.0};
        for (int i = 0; i < 3; ++i) {
            const DPIF_PointCloudCartesianExt &p = f.points[i];
            const double r = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
            EXPECT_NEAR(r, expectRange[i], 1e-4) << i;
            EXPECT_NEAR(p.x / r, expectSin[i], 1e-6) << i << ", lambda/d " << spacing;
            EXPECT_GT(p.y, 0.0f);
            EXPECT_NEAR(p.snr, 20.0 * std::log10(50.0), 1e-4);
            EXPECT_NEAR(p.noise, 40.0, 1e-4);
        }
        EXPECT_EQ(f.indices[1].azimuthInd, 4);
        EXPECT_EQ(f.indices[2].azimuthInd, -4);
        EXPECT_EQ(f.indices[2].rangeInd, 14);
    }
}

TEST(CfarRangeAzimuthList, FieldOfViewSideLobeAndLocalMaximaDropCells)
{
    Fixture f;
    DPU_CFARProc_AoaFovCfg fov{-30.0f, 30.0f, 0.0f, 0.0f};
    CFAR_DET_HWA_ConfigAoaFov(&fov, kAz, 1, 2.0f, 2.0f, &f.ctx.detectionCfg);  // azimuth bins 4 to 12
    f.ctx.cfarCfg.enableLocalMaxAzimuth = true;
    f.ctx.cfarCfg.sideLobeThresholdScaleQ8 = 256;  // the range profile itself
    f.detect(5, 2, 5000, 100);  // outside the field of view (-48.6 degrees)
    f.detect(6, 8, 5000, 100);  // kept
    f.detect(7, 8, 5000, 100);
    f.matrix[7 * kAz + 9] = 6000;  // not a local maximum in azimuth
    f.detect(9, 8, 5000, 100);
    f.profile[9] = 5001;  // below its range profile
    f.detect(11, 8, 3900000000u, 100);
    f.profile[11] = 4000000000u;  // profile x scale beyond 32 bits: still above the cell
    f.detect(12, 8, 4000000000u, 100);
    f.profile[12] = 4000000000u;
    ASSERT_EQ(f.run(), 2u);
    EXPECT_NEAR(f.points[0].y, 3.0, 1e-5);
    EXPECT_NEAR(f.points[1].y, 6.0, 1e-5);
}

TEST(CfarRangeAzimuthList, VelocityInclusionAndCapacity)
{
    Fixture f;
    f.ctx.staticCfg.selectCoherentPeakInDopplerDim = 1;
    f.detect(4, 8, 5000, 100);
    f.dopIdx[4 * kAz + 8] = 2;  // +0.5 m/s
    f.detect(6, 8, 5000, 100);
    f.dopIdx[6 * kAz + 8] = 14;  // bin -2: -0.5 m/s
    f.detect(8, 8, 5000, 100);
    f.dopIdx[8 * kAz + 8] = 8;  // bin -8: -2 m/s
    f.in.velocityInclusionThr = 1.0f;
    ASSERT_EQ(f.run(), 2u);
    EXPECT_FLOAT_EQ(f.points[0].velocity, 0.5f);
    EXPECT_FLOAT_EQ(f.points[1].velocity, -0.5f);
    EXPECT_EQ(f.indices[1].dopplerInd, -2);
    f.in.forceVelocityToZero = true;
    f.out.detObjOutMaxSize = 1;
    ASSERT_EQ(f.run(), 1u);
    EXPECT_FLOAT_EQ(f.points[0].velocity, 0.0f);
    EXPECT_NEAR(f.points[0].y, 2.0, 1e-5);
}

TEST(CfarRangeAzimuthList, DopplerBinsFromTheDirectionOfArrivalUnit)
{
    // An N-point Doppler FFT's bin N/2 is the frequency -N/2 as much as +N/2;
    // the lists read the upper half as negative, N/2 included. With static
    // clutter removal the direction-of-arrival unit's index matrix counts
    // from Doppler bin 1 (bin 0 dropped), so index k is bin k + 1.
    struct Case {
        bool clutterRemoval;
        uint8_t index;
        int16_t bin;
    } cases[] = {{false, 8, -8}, {false, 7, 7}, {true, 7, -8}, {true, 0, 1}, {true, 14, -1}};
    for (const Case &c : cases) {
        Fixture f;
        f.ctx.staticCfg.selectCoherentPeakInDopplerDim = 2;
        f.ctx.staticCfg.isStaticClutterRemovalEnabled = c.clutterRemoval;
        f.detect(4, 8, 5000, 100);
        f.dopIdx[4 * kAz + 8] = c.index;
        ASSERT_EQ(f.run(), 1u);
        EXPECT_EQ(f.indices[0].dopplerInd, c.bin) << int(c.index);
        EXPECT_FLOAT_EQ(f.points[0].velocity, 0.25f * c.bin) << int(c.index);
    }
}

TEST(CfarRangeAzimuthList, InterpolationMovesTowardsTheStrongerNeighbour)
{
    Fixture f;
    f.ctx.cfarCfg.enableInterpRangeDom = true;
    f.ctx.cfarCfg.enableInterpAzimuthDom = true;
    f.detect(10, 8, 1000, 100);
    f.matrix[11 * kAz + 8] = 500;  // range: 1.75 (500 - 100) / 1600 = 0.4375 bin
    f.matrix[10 * kAz + 9] = 600;  // azimuth: (600 - 100) / (4000 - 200 - 1200) = 0.1923 bin
    f.detect(0, 7, 1000, 100);     // at the window's first bin: no range interpolation
    ASSERT_EQ(f.run(), 2u);
    const DPIF_PointCloudCartesianExt &p = f.points[0];
    const double r = std::sqrt(double(p.x) * p.x + double(p.y) * p.y);
    EXPECT_NEAR(r, (10.0 + 0.4375) * 0.5, 1e-4);
    EXPECT_NEAR(p.x / r, 2.0 * (500.0 / 2600.0) / kAz, 1e-5);
    EXPECT_NEAR(f.points[1].y, 0.0, 1e-6);  // range 0 at bin 0 without bias
}

TEST(CfarOneAntennaList, PointsOnTheBoresightAxis)
{
    Fixture f;
    f.ctx.staticCfg.angleDimension = 0;
    f.ctx.staticCfg.azimuthFftSize = 1;
    f.det.data = f.matrix;
    f.matrix[3] = 1000;
    f.list[0] = {{100}, 3, 0, 0};
    f.list[1] = {{100}, 5, 1, 0};  // another column: skipped
    f.ctx.numHwaCfarObjs = 2;
    ASSERT_EQ(CFAR_DET_HWA_cfarRange_ProcList_1tx_1rx(&f.ctx, &f.det, &f.in, &f.out), 1u);
    EXPECT_FLOAT_EQ(f.points[0].x, 0.0f);
    EXPECT_FLOAT_EQ(f.points[0].y, 1.5f);
    EXPECT_NEAR(f.points[0].snr, 20.0, 1e-4);
}

TEST(CfarRangeDopplerList, SortedByRangeThenDopplerWithSignedBins)
{
    Fixture f;  // 32 range bins x 16 Doppler bins
    uint32_t bitmap[kRanges * 16 / 32];
    uint32_t noise[kRanges * 16];
    f.ctx.staticCfg.detectionHeatmapType = 1;
    f.ctx.rangeDopplerDetPointBitMap = bitmap;
    f.ctx.noiseMatrix = noise;
    f.det.data = f.matrix;
    f.matrix[20 * 16 + 3] = 800;
    f.matrix[5 * 16 + 15] = 900;
    f.matrix[5 * 16 + 1] = 700;
    f.matrix[7 * 16 + 8] = 700;
    f.list[0] = {{50}, 20, 3, 0};
    f.list[1] = {{60}, 5, 15, 0};
    f.list[2] = {{70}, 5, 1, 0};
    f.list[3] = {{70}, 7, 8, 0};  // bin N/2: read as -N/2
    f.ctx.numHwaCfarObjs = 4;
    DPIF_CFARRngDopDetListElement l[4];
    f.out.detRngDopList = l;
    ASSERT_EQ(CFAR_DET_HWA_cfarRangeDoppler_ProcList(&f.ctx, &f.det, &f.in, &f.out), 4u);
    EXPECT_EQ(l[0].rangeIdx, 5);
    EXPECT_EQ(l[0].dopplerIdx, 1);
    EXPECT_EQ(l[1].rangeIdx, 5);
    EXPECT_EQ(l[1].dopplerIdx, -1);
    EXPECT_FLOAT_EQ(l[1].doppler, -0.25f);
    EXPECT_EQ(l[2].rangeIdx, 7);
    EXPECT_EQ(l[2].dopplerIdx, -8);
    EXPECT_FLOAT_EQ(l[2].doppler, -2.0f);
    EXPECT_EQ(l[3].rangeIdx, 20);
    EXPECT_FLOAT_EQ(l[3].range, 10.0f);
    EXPECT_NEAR(l[3].snrdB, 20.0 * std::log10(800.0 / 50.0), 1e-4);
    EXPECT_NEAR(l[1].noisedB, 20.0 * std::log10(60.0), 1e-4);
    f.out.detObjOutMaxSize = 1;
    EXPECT_EQ(CFAR_DET_HWA_cfarRangeDoppler_ProcList(&f.ctx, &f.det, &f.in, &f.out), 1u);
}

TEST(CfarConfigChecks, RefusedConfigurations)
{
    DPU_CFARProc_CfarCfg c{};
    DPU_CFARProcHWA_StaticConfig s{};
    s.detectionHeatmapType = 1;
    s.numDopplerBins = 32;
    s.log2NumDopplerBins = 5;
    EXPECT_EQ(CFAR_DET_HWA_checkListConfig(&c, &s), 0);
    s.numDopplerBins = 24;  // not the power of two it claims
    EXPECT_EQ(CFAR_DET_HWA_checkListConfig(&c, &s), DPU_CFARPROCHWA_EINVAL);
    s.numDopplerBins = 32;
    c.sideLobeThresholdScaleQ8 = -1;
    EXPECT_EQ(CFAR_DET_HWA_checkListConfig(&c, &s), DPU_CFARPROCHWA_EINVAL);
    c.sideLobeThresholdScaleQ8 = 0;
    s.detectionHeatmapType = 0;
    s.angleDimension = 1;
    s.azimuthFftSize = 64;
    s.elevationFftSize = 0;  // z would divide by 0
    EXPECT_EQ(CFAR_DET_HWA_checkListConfig(&c, &s), DPU_CFARPROCHWA_EINVAL);
    s.elevationFftSize = 1;
    EXPECT_EQ(CFAR_DET_HWA_checkListConfig(&c, &s), 0);  // spacings left at 0: half a wavelength
    s.lambdaOverDistX = -2.0f;  // points mirrored against the view
    EXPECT_EQ(CFAR_DET_HWA_checkListConfig(&c, &s), DPU_CFARPROCHWA_EINVAL);
    s.lambdaOverDistX = std::nanf("");
    EXPECT_EQ(CFAR_DET_HWA_checkListConfig(&c, &s), DPU_CFARPROCHWA_EINVAL);
    s.lambdaOverDistX = 2.0f;
    s.lambdaOverDistZ = -2.0f;  // not read with azimuth only
    EXPECT_EQ(CFAR_DET_HWA_checkListConfig(&c, &s), 0);
    s.angleDimension = 2;
    EXPECT_EQ(CFAR_DET_HWA_checkListConfig(&c, &s), DPU_CFARPROCHWA_EINVAL);
    s.angleDimension = 1;
    s.azimuthFftSize = 48;  // neighbours wrap by masking
    EXPECT_EQ(CFAR_DET_HWA_checkListConfig(&c, &s), DPU_CFARPROCHWA_EINVAL);
}
