// Two-dimensional angle unit: what its configuration and its frame refuse,
// and that a refused frame leaves the caller's records alone. (Its results
// on real data are shown by SceneToPointCloud.)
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
