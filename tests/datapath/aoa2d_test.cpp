// Two-dimensional angle unit: its angle chain on the simulated accelerator
// over antenna arrays written straight into memory (plane waves of known
// azimuth, half-wave spacing), and its CPU steps. Expected bins come from the
// geometry: with the centring angle window, sin(azimuth) = (bin - N/2) * 2/N.
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include <datapath/dpu/aoa2dproc/arrivalangleplane_internal.h>
#include <datapath/dpu/cfarproc/thresholddetect_internal.h>
#include <kernel/dpl/HwiP.h>

#include "sim/testing.h"

namespace {

constexpr uint32_t kMem = 0x55000000u;
constexpr uint32_t kBanks[4] = {0x55000000u, 0x55004000u, 0x55008000u, 0x5500C000u};
constexpr uint32_t kN = 16;
constexpr uint32_t kCols = 6;
constexpr double kPi = 3.14159265358979323846;

volatile uint32_t gDone;
void onDone(void *) { gDone = gDone + 1u; }

DPU_Aoa2dProc_StaticConfig staticConfig()
{
    DPU_Aoa2dProc_StaticConfig s{};
    s.numTxAntennas = 2;
    s.numRxAntennas = 3;
    s.numVirtualAntennas = 6;
    s.numRangeBins = 64;
    s.numDopplerBins = 16;
    s.numBpmDopplerChirps = 32;
    s.bpmDopplerFftSize = 32;
    s.log2BpmDopplerFftSize = 5;
    s.azimuthFftSize = kN;
    s.elevationFftSize = 1;
    s.lambdaOverDistX = 2.0f;
    s.lambdaOverDistZ = 2.0f;
    s.angleDimension = 1;
    s.numAntRow = 1;
    s.numAntCol = kCols;
    s.sideLobeThresholdScaleQ8 = 128;
    return s;
}

DPU_Aoa2dProc_HWA_Option_Cfg linearArray()
{
    DPU_Aoa2dProc_HWA_Option_Cfg m{};
    m.numDopFftParams = 1;
    m.dopFftCfg[0] = {6, 0, 1, 1, 0, 1};
    return m;
}

struct AngleRun {
    std::vector<uint32_t> peaks;
    std::vector<DPIF_PointCloudCartesianExt> points;
};

// Plane waves at the given sin(azimuth) values through the angle chain
// (interpolate: the unit's azimuth interpolation on).
AngleRun runAngleChain(const std::vector<double> &sines, bool interpolate = false)
{
    HwiP_init();
    HwiP_enable();
    int32_t err = 1;
    HWA_Handle h = HWA_open(0, nullptr, &err);
    EXPECT_EQ(err, 0);
    DPU_Aoa2dProc_StaticConfig s = staticConfig();
    s.enableInterpAzimuthDom = interpolate;
    const DPU_Aoa2dProc_HWA_Option_Cfg map = linearArray();
    // The centring window: (-1)^n, stored whole.
    int32_t window[kCols];
    for (uint32_t n = 0; n < kCols; ++n) {
        window[n] = (n & 1u) ? -131072 : 131072;
    }
    int32_t dopWindow[32];
    for (int32_t &w : dopWindow) {
        w = 131072;
    }
    DPU_Aoa2dProc_FFTWindowCfg dw{0, sizeof dopWindow, dopWindow, 0};
    DPU_Aoa2dProc_FFTWindowCfg aw{0, sizeof window, window, 64};
    EXPECT_EQ(HWA_configRam(h, HWA_RAM_TYPE_WINDOW_RAM, reinterpret_cast<uint8_t *>(dopWindow), sizeof dopWindow, 0), 0);
    EXPECT_EQ(HWA_configRam(h, HWA_RAM_TYPE_WINDOW_RAM, reinterpret_cast<uint8_t *>(window), sizeof window, 64 * 4), 0);
    cmplx32ReIm_t unity[6];
    for (cmplx32ReIm_t &c : unity) {
        c = {1 << 20, 0};
    }
    cmplx32ReIm_t vector[16];
    aoa2dProc_mapRxChanCompensationCoefs(&map, unity, vector);
    EXPECT_EQ(HWA_configRam(h, HWA_RAM_TYPE_INTERNAL_RAM, reinterpret_cast<uint8_t *>(vector), kCols * 8, 0), 0);
    DPU_Aoa2dProc_HwaParamCfg dop;
    DPU_Aoa2dProc_HwaParamCfg angle;
    DPU_Aoa2dProc_hwaAngleProcOutAddr out;
    EXPECT_EQ(aoa2dProc_configHwa(h, 3, &s, &dw, &aw, kBanks, &dop, &angle, &out), 0);
    EXPECT_EQ(dop.startIdx, 3u);
    EXPECT_EQ(angle.startIdx, 4u);
    EXPECT_EQ(angle.numParams, 4u);
    // The antenna array in bank 2: sum of plane waves, phase pi * n * sin.
    auto *array = reinterpret_cast<cmplx32ImRe_t *>(kBanks[2]);
    for (uint32_t n = 0; n < kCols; ++n) {
        double re = 0.0;
        double im = 0.0;
        for (double sn : sines) {
            re += 100000.0 * std::cos(kPi * n * sn);
            im += 100000.0 * std::sin(kPi * n * sn);
        }
        array[n] = {static_cast<int32_t>(std::lround(im)), static_cast<int32_t>(std::lround(re))};
    }
    HWA_CommonConfig cc{};
    cc.configMask = 0x44F;
    cc.numLoops = 1;
    cc.paramStartIdx = static_cast<uint8_t>(angle.startIdx);
    cc.paramStopIdx = static_cast<uint8_t>(angle.startIdx + angle.numParams - 1u);
    cc.fftConfig.interferenceThreshold = 0xFFFFFF;
    cc.cfarConfig.cfarThresholdScale = 16;
    EXPECT_EQ(HWA_configCommon(h, &cc), 0);
    gDone = 0;
    EXPECT_EQ(HWA_enableDoneInterrupt(h, onDone, nullptr), 0);
    EXPECT_EQ(HWA_enable(h, 1), 0);
    while (gDone == 0u) {
    }
    uint8_t buf[2];
    EXPECT_EQ(HWA_readCFARPeakCountReg(h, buf, 2), 0);
    const uint32_t count = buf[0] | (buf[1] << 8);
    AngleRun run;
    aoa2dProc_PointCtx ctx{&s, {}, out};
    DPU_CFARProc_AoaFovCfg fov{-90.0f, 90.0f, -90.0f, 90.0f};
    DPU_CFARProc_detectionCfg det{};
    CFAR_DET_HWA_ConfigAoaFov(&fov, s.azimuthFftSize, s.elevationFftSize, s.lambdaOverDistX, s.lambdaOverDistZ,
                              &det);
    ctx.detectionCfg = {0, 0, det.skipLeftAzim, det.skipRightAzim, det.skipLeftElev, det.skipRightElev};
    DPIF_CFARRngDopDetListElement detection{10.0f, 1.5f, 20, 3, 15.0f, 40.0f};
    DPIF_PointCloudCartesianExt points[8];
    DPU_Aoa2dProc_OutParams op{};
    op.detObjOut = points;
    op.detObjOutMaxSize = 8;
    uint32_t n = 0;
    for (uint32_t k = 0; k < count; ++k) {
        run.peaks.push_back(out.azimPeakList[k].cellIdx);
        n = aoa2dProc_Calculate_XYZ(&ctx, &detection, k, n, &op);
    }
    run.points.assign(points, points + n);
    EXPECT_EQ(HWA_close(h), 0);
    return run;
}

double sinOf(const DPIF_PointCloudCartesianExt &p)
{
    return p.x / std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
}

// The sine a three-point interpolation between azimuth bins reads for plane
// waves at the given sines, from their exact spectrum (double precision):
// the kCols antennas with phase pi n sin and the centring signs (-1)^n,
// zero-padded to kN bins; around the largest magnitude p at bin a with
// neighbours L and R the peak lies at a + (R - L) / (4p - 2L - 2R), and
// sin = 2 (a + offset - kN/2) / kN. peakNear: the bin the peak is sought
// closest to (for several waves).
double interpolatedSine(const std::vector<double> &sines, double peakNear)
{
    double mag[kN];
    for (uint32_t k = 0; k < kN; ++k) {
        std::complex<double> sum = 0;
        for (uint32_t n = 0; n < kCols; ++n) {
            for (double sn : sines) {
                sum += ((n & 1u) ? -1.0 : 1.0) * std::polar(1.0, kPi * n * sn - 2.0 * kPi * k * n / kN);
            }
        }
        mag[k] = std::abs(sum);
    }
    // The local maximum nearest the expected bin.
    uint32_t a = static_cast<uint32_t>(std::lround(peakNear)) % kN;
    for (;;) {
        const uint32_t l = (a + kN - 1u) % kN, r = (a + 1u) % kN;
        if (mag[l] > mag[a]) {
            a = l;
        } else if (mag[r] > mag[a]) {
            a = r;
        } else {
            break;
        }
    }
    const double L = mag[(a + kN - 1u) % kN], R = mag[(a + 1u) % kN], p = mag[a];
    const double offset = (R - L) / (4.0 * p - 2.0 * L - 2.0 * R);
    return 2.0 * (a + offset - kN / 2.0) / kN;
}

}  // namespace

// Targets between the azimuth bins (and one at boresight), with the unit's
// interpolation: each point within half a bin (1/kN in sine) of the true
// sine, and within 0.002 of what the interpolation reads from the exact
// spectrum (a peak read with the offset's sign turned would be 2 |offset|
// bins away, the offsets here 0.2 to 0.4 bin).
SIM_TEST(Aoa2dAngleChain, SingleTargetsBetweenBinsLandWithinHalfABin)
{
    const double sines[] = {0.0, 0.3, -0.45, 0.7};
    for (double sn : sines) {
        const AngleRun run = runAngleChain({sn}, true);
        ASSERT_EQ(run.points.size(), 1u) << sn;
        EXPECT_NEAR(sinOf(run.points[0]), sn, 1.0 / kN) << sn;
        EXPECT_NEAR(sinOf(run.points[0]), interpolatedSine({sn}, kN / 2.0 * (1.0 + sn)), 0.002) << sn;
        EXPECT_NEAR(run.points[0].y * run.points[0].y + run.points[0].x * run.points[0].x, 100.0, 1e-3);
        EXPECT_FLOAT_EQ(run.points[0].velocity, 1.5f);
    }
}

// Without interpolation a point lies at its bin: sine 2 (a - kN/2) / kN for
// the bin a nearest the target.
SIM_TEST(Aoa2dAngleChain, WithoutInterpolationAPointLiesAtItsBin)
{
    const AngleRun run = runAngleChain({0.3});
    ASSERT_EQ(run.points.size(), 1u);
    EXPECT_NEAR(sinOf(run.points[0]), 2.0 * (std::round(kN / 2.0 * 1.3) - kN / 2.0) / kN, 1e-5);
}

SIM_TEST(Aoa2dAngleChain, TwoTargetsInOneGateGiveTwoPoints)
{
    const std::vector<double> sines = {-0.55, 0.4};
    const AngleRun run = runAngleChain(sines, true);
    ASSERT_EQ(run.points.size(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(sinOf(run.points[i]), sines[i], 1.0 / kN) << sines[i];
        EXPECT_NEAR(sinOf(run.points[i]), interpolatedSine(sines, kN / 2.0 * (1.0 + sines[i])), 0.002) << sines[i];
    }
}

SIM_TEST(Aoa2dAngleChain, PeaksAtTheFirstAndLastBinAreListedOnce)
{
    struct Case {
        double a, b;
        uint32_t binA, binB;
    } cases[] = {{-1.0, 0.0, 0, 8}, {-1.0 / 8.0, 7.0 / 8.0, 7, 15}};
    for (const Case &c : cases) {
        const AngleRun run = runAngleChain({c.a, c.b});
        uint32_t seenA = 0;
        uint32_t seenB = 0;
        for (uint32_t p : run.peaks) {
            seenA += p == c.binA;
            seenB += p == c.binB;
            EXPECT_LT(p, kN);
        }
        EXPECT_EQ(seenA, 1u) << c.binA;
        EXPECT_EQ(seenB, 1u) << c.binB;
    }
}

TEST(Aoa2dSteps, RangeGatesGroupTheSortedList)
{
    DPIF_CFARRngDopDetListElement l[3] = {};
    l[0].rangeIdx = 5;
    l[1].rangeIdx = 5;
    l[2].rangeIdx = 9;
    DPIF_DetectedRangeGate g[4];
    DPIF_DetectedRangeGates gates{0, 4, g};
    aoa2dProc_findRangeGates(l, 3, &gates);
    ASSERT_EQ(gates.numRangeGates, 2u);
    EXPECT_EQ(g[0].rangeIdx, 5u);
    EXPECT_EQ(g[0].numDopplerBins, 2u);
    EXPECT_EQ(g[1].rangeIdx, 9u);
    EXPECT_EQ(g[1].numDopplerBins, 1u);
    l[1].rangeIdx = 9;  // [5, 9, 9] with two gates
    gates.maxNumRangeGates = 2;
    aoa2dProc_findRangeGates(l, 3, &gates);
    ASSERT_EQ(gates.numRangeGates, 2u);
    EXPECT_EQ(g[1].numDopplerBins, 2u);
    aoa2dProc_findRangeGates(l, 0, &gates);
    EXPECT_EQ(gates.numRangeGates, 0u);
}

// Two transmitters' symbols a and b of a target on Doppler bin d, from the
// exact 32-point Doppler DFT of 16 chirp pairs (one receiver), as each frame
// kind lays out the rows: time division a e^(j 2m psi) and b e^(j (2m+1) psi),
// BPM decoded a and b both e^(j 2m psi) (psi = pi d / 16 per row); the unit
// must give 16 a and 16 b (to rounding) for both.
TEST(Aoa2dSteps, TimeDivisionAndBpmRowsGiveBothTransmittersSymbols)
{
    const std::complex<double> a(3000.0, -1000.0), b(-2000.0, 2500.0);
    const struct {
        uint8_t mux;
        int d;
    } cases[] = {{DPU_AOA2DPROC_TXMUX_TIME, 3}, {DPU_AOA2DPROC_TXMUX_TIME, -5}, {DPU_AOA2DPROC_TXMUX_BPM, 3},
                 {DPU_AOA2DPROC_TXMUX_BPM, -5}};
    for (const auto &tc : cases) {
        DPU_Aoa2dProc_StaticConfig s = staticConfig();
        s.numRxAntennas = 1;
        s.numVirtualAntennas = 2;
        s.txMultiplexing = tc.mux;
        DPU_Aoa2dProc_HWA_Option_Cfg map{};
        map.numDopFftParams = 1;
        map.dopFftCfg[0] = {2, 0, 1, 1, 0, 1};
        const double psi = kPi * tc.d / 16.0;
        cmplx32ImRe_t spectra[32];
        for (uint32_t k = 0; k < 32; ++k) {
            std::complex<double> sum = 0;
            for (uint32_t m = 0; m < 16; ++m) {
                const double second = tc.mux == DPU_AOA2DPROC_TXMUX_TIME ? (2 * m + 1) * psi : 2 * m * psi;
                sum += a * std::polar(1.0, 2 * m * psi - 2 * kPi * k * (2 * m) / 32.0);
                sum += b * std::polar(1.0, second - 2 * kPi * k * (2 * m + 1) / 32.0);
            }
            spectra[k] = {static_cast<int32_t>(std::lround(sum.imag())), static_cast<int32_t>(std::lround(sum.real()))};
        }
        cmplx32ImRe_t array[2];
        aoa2dProc_CopyMapAntSymbols(&s, &map, spectra, static_cast<int16_t>(tc.d), array);
        SCOPED_TRACE(::testing::Message() << "mode " << int(tc.mux) << ", Doppler bin " << tc.d);
        EXPECT_NEAR(array[0].real, 16 * a.real(), 2);
        EXPECT_NEAR(array[0].imag, 16 * a.imag(), 2);
        EXPECT_NEAR(array[1].real, 16 * b.real(), 2);
        EXPECT_NEAR(array[1].imag, 16 * b.imag(), 2);
    }
}

TEST(Aoa2dSteps, SymbolsOfBothTransmittersLandAtTheirPositions)
{
    DPU_Aoa2dProc_StaticConfig s = staticConfig();
    DPU_Aoa2dProc_HWA_Option_Cfg map{};
    map.numDopFftParams = 2;
    map.dopFftCfg[0] = {3, 0, 1, 1, 0, 1};   // first transmitter: positions 0-2
    map.dopFftCfg[1] = {3, 3, 1, -1, 3, 1};  // second: positions 3-5, sign flipped
    EXPECT_TRUE(aoa2dProc_checkMapping(&s, &map));
    cmplx32ImRe_t spectra[32 * 3];
    for (uint32_t i = 0; i < 32 * 3; ++i) {
        spectra[i] = {static_cast<int32_t>(i), -static_cast<int32_t>(i)};
    }
    cmplx32ImRe_t array[6];
    aoa2dProc_CopyMapAntSymbols(&s, &map, spectra, -3, array);  // bin 29, second transmitter at 13
    EXPECT_EQ(array[0].imag, 29 * 3);
    EXPECT_EQ(array[2].imag, 29 * 3 + 2);
    EXPECT_EQ(array[3].imag, 13 * 3);
    EXPECT_EQ(array[5].real, -(13 * 3 + 2));
    cmplx32ReIm_t comp[6] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}};
    cmplx32ReIm_t vector[16];
    map.dopFftCfg[1] = {2, 3, 1, -1, 3, 1};
    map.numDopFftParams = 3;
    map.dopFftCfg[2] = {1, 0, 1, 0, 5, 1};  // zero at position 5
    aoa2dProc_mapRxChanCompensationCoefs(&map, comp, vector);
    EXPECT_EQ(vector[1].real, 3);
    EXPECT_EQ(vector[3].real, -7);
    EXPECT_EQ(vector[4].imag, -10);
    EXPECT_EQ(vector[5].real, 0);
    EXPECT_TRUE(aoa2dProc_checkMapping(&s, &map));
    map.numDopFftParams = 2;  // position 5 uncovered
    EXPECT_FALSE(aoa2dProc_checkMapping(&s, &map));
    map.dopFftCfg[0] = {3, 4, 1, 1, 0, 1};  // virtual antenna 6 does not exist
    EXPECT_FALSE(aoa2dProc_checkMapping(&s, &map));
}
