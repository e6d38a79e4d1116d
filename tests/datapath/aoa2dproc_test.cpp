// Two-dimensional angle unit: what its configuration and its frame refuse,
// and that a refused frame leaves the caller's records alone. (Its results
// on real data are shown by SceneToPointCloud.)
#include <cmath>
#include <cstring>

#include <datapath/dpu/aoa2dproc/aoa2dproc.h>
#include <kernel/dpl/SystemP.h>

#include "datapath_test_config.h"
#include "sim/testing.h"

namespace {

alignas(8) uint32_t gCube[3 * 32 * 64];
int32_t gDopplerWindow[32];
int32_t gAngleWindow[3] = {131072, -131072, 131072};
Edma_IntrObject gIntr[4];
DPU_Aoa2dProc_AoaFovCfg gFov{-90, 90, -90, 90};

DPU_Aoa2dProc_Config config(const Devices &d, uint32_t k)
{
    DPU_Aoa2dProc_Config c{};
    c.hwRes.edmaCfg.edmaHandle = d.edma;
    c.hwRes.edmaCfg.edmaIn = {20u + k, 0, static_cast<uint16_t>(75u + k), 0, 0, 0};
    c.hwRes.edmaCfg.intrObj = &gIntr[k];
    c.hwRes.hwaCfg.dopplerWindow = {0, sizeof gDopplerWindow, gDopplerWindow, 600};
    c.hwRes.hwaCfg.angleWindow = {0, sizeof gAngleWindow, gAngleWindow, 700};
    c.hwRes.hwaCfg.paramSetStartIdx = 20;
    c.hwRes.hwaCfg.aoa2dRngGateCfg.numDopFftParams = 1;
    c.hwRes.hwaCfg.aoa2dRngGateCfg.dopFftCfg[0] = {3, 0, 1, 1, 0, 1};
    c.hwRes.radarCube = {DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE, sizeof gCube, gCube};
    DPU_Aoa2dProc_StaticConfig &s = c.staticCfg;
    s.numTxAntennas = 1;
    s.numRxAntennas = 3;
    s.numVirtualAntennas = 3;
    s.numRangeBins = 64;
    s.numDopplerChirps = 32;
    s.numDopplerBins = 32;
    s.numBpmDopplerChirps = 32;
    s.bpmDopplerFftSize = 32;
    s.log2BpmDopplerFftSize = 5;
    s.azimuthFftSize = 16;
    s.elevationFftSize = 1;
    s.angleDimension = 1;
    s.numAntRow = 1;
    s.numAntCol = 3;
    s.fovAoaCfg = &gFov;
    return c;
}

}  // namespace

SIM_TEST(Aoa2dUnit, ConfigurationChecks)
{
    Devices d = openDevices();
    DPU_Aoa2dProc_InitParams init{d.hwa};
    int32_t err = 1;
    DPU_Aoa2dProc_Handle h = DPU_Aoa2dProc_init(&init, &err);
    ASSERT_EQ(err, 0);
    DPU_Aoa2dProc_Config c = config(d, 0);
    c.hwRes.radarCube.datafmt = 1;
    EXPECT_EQ(DPU_Aoa2dProc_config(h, &c), DPU_AOA2DPROC_ECUBEFORMAT);
    c = config(d, 0);
    c.staticCfg.numBpmDopplerChirps = 2048;  // 3 x 2048 x 4 bytes through the input channel
    c.staticCfg.bpmDopplerFftSize = 2048;
    c.staticCfg.log2BpmDopplerFftSize = 11;
    EXPECT_EQ(DPU_Aoa2dProc_config(h, &c), DPU_AOA2DPROC_EEXCEEDHWAMEM);
    c = config(d, 0);
    c.staticCfg.numBpmDopplerChirps = 64;  // more chirps than the FFT takes
    EXPECT_EQ(DPU_Aoa2dProc_config(h, &c), DPU_AOA2DPROC_EINVAL);
    c = config(d, 0);
    c.hwRes.radarCube.dataSize = sizeof gCube - 4;  // the last range bin's chirps lie beyond it
    EXPECT_EQ(DPU_Aoa2dProc_config(h, &c), DPU_AOA2DPROC_EINVAL);
    c = config(d, 0);
    c.hwRes.hwaCfg.aoa2dRngGateCfg.dopFftCfg[0].srcBcnt = 2;  // position 2 left uncovered
    EXPECT_EQ(DPU_Aoa2dProc_config(h, &c), DPU_AOA2DPROC_EINVAL);
    c = config(d, 0);
    c.hwRes.hwaCfg.angleWindow.window = nullptr;
    EXPECT_EQ(DPU_Aoa2dProc_config(h, &c), DPU_AOA2DPROC_EINVAL);
    c = config(d, 0);
    c.staticCfg.lambdaOverDistX = -2.0f;  // points mirrored against the view
    EXPECT_EQ(DPU_Aoa2dProc_config(h, &c), DPU_AOA2DPROC_EINVAL);
    // Two transmitters (one receiver each, 16 Doppler bins per transmitter):
    // how they share the chirps must be stated, with a Doppler FFT of twice
    // the bins; three are refused. (SceneToPointCloud configures both modes.)
    const struct {
        uint8_t tx, mux;
        uint16_t bins;
        int32_t status;
    } txCases[] = {{2, DPU_AOA2DPROC_TXMUX_NOT_STATED, 16, DPU_AOA2DPROC_ETXMUX},
                   {2, 4, 16, DPU_AOA2DPROC_ETXMUX},
                   {2, DPU_AOA2DPROC_TXMUX_TIME, 32, DPU_AOA2DPROC_ETXMUX},
                   {3, DPU_AOA2DPROC_TXMUX_DOPPLER, 16, DPU_AOA2DPROC_ETXMUX}};
    for (const auto &tc : txCases) {
        c = config(d, 0);
        c.staticCfg.numTxAntennas = tc.tx;
        c.staticCfg.numRxAntennas = 1;
        c.staticCfg.numVirtualAntennas = tc.tx;
        c.staticCfg.numAntCol = tc.tx;
        c.staticCfg.numDopplerChirps = 16;
        c.staticCfg.numDopplerBins = tc.bins;
        c.staticCfg.txMultiplexing = tc.mux;
        c.hwRes.hwaCfg.aoa2dRngGateCfg.dopFftCfg[0] = {tc.tx, 0, 1, 1, 0, 1};
        EXPECT_EQ(DPU_Aoa2dProc_config(h, &c), tc.status) << int(tc.tx) << " transmitters, mode " << int(tc.mux);
    }
    c = config(d, 0);
    EXPECT_EQ(DPU_Aoa2dProc_config(nullptr, &c), DPU_AOA2DPROC_EINVAL);
    EXPECT_EQ(DPU_Aoa2dProc_config(h, &c), SystemP_SUCCESS);
    uint8_t n = 0;
    EXPECT_EQ(DPU_Aoa2dProc_GetNumUsedHwaParamSets(h, &n), 0);
    EXPECT_EQ(n, 5u);  // Doppler; compensation, azimuth FFT, maximum, peak search
}

SIM_TEST(Aoa2dUnit, RefusedFramesTouchNothing)
{
    Devices d = openDevices();
    DPU_Aoa2dProc_InitParams init{d.hwa};
    int32_t err = 1;
    DPU_Aoa2dProc_Handle h = DPU_Aoa2dProc_init(&init, &err);
    DPU_Aoa2dProc_Config c = config(d, 0);
    ASSERT_EQ(DPU_Aoa2dProc_config(h, &c), SystemP_SUCCESS);
    DPIF_CFARRngDopDetListElement det[1] = {{1.0f, 0.0f, 5, 0, 20.0f, 30.0f}};
    DPIF_DetectedRangeGate gate[2];
    DPIF_PointCloudCartesianExt points[4];
    DPU_Aoa2dProc_OutParams out{};
    out.detObjOut = points;
    out.detObjOutMaxSize = 4;
    out.numDetectedPoints = 77;
    out.stats.numProcess = 9;
    DPIF_DetectedRangeGates gates{0, 2, gate};
    EXPECT_EQ(DPU_Aoa2dProc_process(nullptr, nullptr, det, 1, &gates, nullptr, &out), DPU_AOA2DPROC_EINVAL);
    EXPECT_EQ(out.stats.numProcess, 9u);
    EXPECT_EQ(out.numDetectedPoints, 77u);
    EXPECT_EQ(DPU_Aoa2dProc_process(h, nullptr, det, 1, &gates, nullptr, nullptr), DPU_AOA2DPROC_EINVAL);
    gates.maxNumRangeGates = 1;  // the grouping writes the first gate before comparing
    EXPECT_EQ(DPU_Aoa2dProc_process(h, nullptr, det, 1, &gates, nullptr, &out), DPU_AOA2DPROC_EINVAL);
    EXPECT_EQ(out.numDetectedPoints, 77u);
    gates.maxNumRangeGates = 2;
    EXPECT_EQ(DPU_Aoa2dProc_process(h, nullptr, det, 1, &gates, nullptr, nullptr), DPU_AOA2DPROC_EINVAL);
    // No detections: nothing to do, no points.
    EXPECT_EQ(DPU_Aoa2dProc_process(h, nullptr, det, 0, &gates, nullptr, &out), SystemP_SUCCESS);
    EXPECT_EQ(out.numDetectedPoints, 0u);
    EXPECT_EQ(out.stats.numProcess, 10u);
    EXPECT_EQ(DPU_Aoa2dProc_deinit(nullptr), DPU_AOA2DPROC_EINVAL);
    EXPECT_EQ(DPU_Aoa2dProc_deinit(h), SystemP_SUCCESS);
}

// The horizontal spacing through the unit's configuration, on a cube written
// straight into memory: one transmitter, three receivers, still targets
// (Doppler bin 0) in range bins 5 and 9 whose phase advances 2 pi k / 16 per
// receiver (k = 3 and 4: azimuth bins +3 and +4 of the 16, centred). With
// antennas 0.4 wavelength apart (lambda/d 2.5) a +-30 degree view keeps
// 16 sin(30) / 2.5 = 3.2 bins: the first target is kept at x/r = 2.5 x 3 /
// 16, the second dropped. A spacing left at 0 reads as half a wavelength:
// the view keeps 4 bins and the second target lies at x/r = 2 x 4 / 16.
SIM_TEST(Aoa2dUnit, ViewAndPointsFollowTheHorizontalSpacing)
{
    constexpr uint32_t kRangeBins = 64, kChirps = 32, kRx = 3;
    constexpr double kPi = 3.14159265358979323846;
    std::memset(gCube, 0, sizeof gCube);
    cmplx16ImRe_t *cube = reinterpret_cast<cmplx16ImRe_t *>(gCube);
    const struct {
        uint32_t rangeBin, k;
    } waves[] = {{5, 3}, {9, 4}};
    for (const auto &w : waves) {
        for (uint32_t c = 0; c < kChirps; ++c) {
            for (uint32_t rx = 0; rx < kRx; ++rx) {
                const double ph = 2.0 * kPi * w.k * rx / 16.0;
                cmplx16ImRe_t &x = cube[(c * kRx + rx) * kRangeBins + w.rangeBin];
                x.real = static_cast<int16_t>(std::lround(1000.0 * std::cos(ph)));
                x.imag = static_cast<int16_t>(std::lround(1000.0 * std::sin(ph)));
            }
        }
    }
    for (int32_t &w : gDopplerWindow) {
        w = 131072;
    }
    DPU_Aoa2dProc_AoaFovCfg fov{-30, 30, -90, 90};
    const struct {
        float lambdaOverDistX;
        double expectedSine[2];  // per target; 0: no point
    } cases[] = {{2.5f, {2.5 * 3 / 16, 0.0}}, {0.0f, {2.0 * 3 / 16, 2.0 * 4 / 16}}};
    Devices d = openDevices();
    uint32_t k = 0;
    for (const auto &tc : cases) {
        DPU_Aoa2dProc_InitParams init{d.hwa};
        int32_t err = 1;
        DPU_Aoa2dProc_Handle h = DPU_Aoa2dProc_init(&init, &err);
        ASSERT_EQ(err, 0);
        DPU_Aoa2dProc_Config c = config(d, k++);
        c.staticCfg.lambdaOverDistX = tc.lambdaOverDistX;
        c.staticCfg.fovAoaCfg = &fov;
        c.staticCfg.sideLobeThresholdScaleQ8 = 128;  // the three-element array's side lobes
        for (cmplx32ReIm_t &w : c.staticCfg.compRxChanCfg.rxChPhaseComp) {
            w = {1 << 20, 0};  // unity
        }
        ASSERT_EQ(DPU_Aoa2dProc_config(h, &c), SystemP_SUCCESS);
        DPIF_CFARRngDopDetListElement det[2] = {{5.0f, 0.0f, 5, 0, 20.0f, 30.0f}, {9.0f, 0.0f, 9, 0, 20.0f, 30.0f}};
        DPIF_DetectedRangeGate gate[4];
        DPIF_DetectedRangeGates gates{0, 4, gate};
        DPIF_PointCloudCartesianExt points[8];
        DPU_Aoa2dProc_OutParams out{};
        out.detObjOut = points;
        out.detObjOutMaxSize = 8;
        ASSERT_EQ(DPU_Aoa2dProc_process(h, nullptr, det, 2, &gates, nullptr, &out), SystemP_SUCCESS);
        uint32_t expected = 0;
        for (uint32_t t = 0; t < 2u; ++t) {
            if (tc.expectedSine[t] == 0.0) {
                continue;
            }
            ++expected;
            uint32_t n = 0;
            for (uint32_t i = 0; i < out.numDetectedPoints; ++i) {
                const DPIF_PointCloudCartesianExt &p = points[i];
                const double r = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
                if (std::fabs(r - det[t].range) < 0.01) {
                    ++n;
                    EXPECT_NEAR(p.x / r, tc.expectedSine[t], 1e-5) << "spacing " << tc.lambdaOverDistX;
                }
            }
            EXPECT_EQ(n, 1u) << "spacing " << tc.lambdaOverDistX << ", target " << t;
        }
        EXPECT_EQ(out.numDetectedPoints, expected) << "spacing " << tc.lambdaOverDistX;
    }
}
