// Direction-of-arrival unit: what its configuration refuses. (Its heat map on
// real data is shown by SceneToPointCloud's direction-of-arrival chain.)
#include <datapath/dpu/doaproc/doaproc.h>
#include <kernel/dpl/SystemP.h>

#include "datapath_test_config.h"
#include "sim/testing.h"

namespace {

alignas(8) uint32_t gCube[4 * 32 * 64];
uint32_t gMatrix[64 * 16];
uint8_t gDopplerIndex[64 * 16];
int32_t gWindow[4] = {131072, -131072, 131072, -131072};
Edma_IntrObject gIntr;

DPU_DoaProc_Config config(const Devices &d)
{
    DPU_DoaProc_Config c{};
    c.hwRes.edmaCfg.edmaHandle = d.edma;
    c.hwRes.edmaCfg.edmaIn.chunk[0] = {20, 0, 75, 0, 0, 0};
    c.hwRes.edmaCfg.edmaHotSig = {21, 0, 76, 0, 0, 0};
    c.hwRes.edmaCfg.edmaDetMatOut = {15, 0, 77, 0, 0, 0};
    c.hwRes.edmaCfg.dopIndMatOut = {23, 0, 78, 0, 0, 0};
    c.hwRes.edmaCfg.intrObj = &gIntr;
    c.hwRes.hwaCfg.window = gWindow;
    c.hwRes.hwaCfg.windowSize = sizeof gWindow;
    c.hwRes.hwaCfg.doaRngGateCfg.numDopFftParams = 1;
    c.hwRes.hwaCfg.doaRngGateCfg.dopFftCfg[0] = {4, 0, 1, 1, 0, 1};
    c.hwRes.radarCube = {DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE, sizeof gCube, gCube};
    c.hwRes.detMatrix = {DPIF_DATAFORMAT_DETMATRIX_U32, sizeof gMatrix, gMatrix};
    c.hwRes.dopplerIndexMatrix = {0, sizeof gDopplerIndex, gDopplerIndex};
    DPU_DoaProc_StaticConfig &s = c.staticCfg;
    s.numTxAntennas = 1;
    s.numRxAntennas = 4;
    s.numVirtualAntennas = 4;
    s.numRangeBins = 64;
    s.numDopplerChirps = 32;
    s.numDopplerBins = 32;
    s.log2NumDopplerBins = 5;
    s.azimuthFftSize = 16;
    s.elevationFftSize = 1;
    s.selectCoherentPeakInDopplerDim = 1;
    s.angleDimension = 1;
    s.numAntRow = 1;
    s.numAntCol = 4;
    return c;
}

}  // namespace

SIM_TEST(DoaUnit, ConfigurationChecks)
{
    Devices d = openDevices();
    DPU_DoaProc_InitParams init{d.hwa};
    int32_t err = 1;
    DPU_DoaProc_Handle h = DPU_DoaProc_init(&init, &err);
    ASSERT_EQ(err, 0);
    struct Case {
        const char *what;
        void (*spoil)(DPU_DoaProc_Config &);
        int32_t status;
    };
    const Case cases[] = {
        {"no window", [](DPU_DoaProc_Config &c) { c.hwRes.hwaCfg.window = nullptr; }, DPU_DOAPROC_EINVAL},
        {"cube not of format 6", [](DPU_DoaProc_Config &c) { c.hwRes.radarCube.datafmt = 1; },
         DPU_DOAPROC_ECUBEFORMAT},
        {"one range bin's input above 16 KiB",
         [](DPU_DoaProc_Config &c) { c.staticCfg.numDopplerChirps = 1100; }, DPU_DOAPROC_EEXCEEDHWAMEM},
        {"Doppler spectra of the array (2 x 16 positions x 256 bins) above their banks",
         [](DPU_DoaProc_Config &c) {
             c.staticCfg.numAntRow = 2;
             c.staticCfg.numAntCol = 16;
             c.staticCfg.numDopplerBins = 256;
             c.staticCfg.log2NumDopplerBins = 8;
         },
         DPU_DOAPROC_EEXCEEDHWAMEM},
        {"257 Doppler bins",
         [](DPU_DoaProc_Config &c) { c.staticCfg.numDopplerBins = 257; }, DPU_DOAPROC_EDOPPLERBINS},
        {"Doppler bins not the power of two they claim",
         [](DPU_DoaProc_Config &c) { c.staticCfg.numDopplerBins = 48; }, DPU_DOAPROC_EINVAL},
        {"compensation of 8 antennas from the six coefficients",
         [](DPU_DoaProc_Config &c) {
             c.staticCfg.numTxAntennas = 2;
             c.staticCfg.numVirtualAntennas = 8;
             c.staticCfg.numDopplerChirps = 16;
             c.staticCfg.isRxChGainPhaseCompensationEnabled = true;
         },
         DPU_DOAPROC_EINVAL},
        {"mapping row past the virtual antennas",
         [](DPU_DoaProc_Config &c) { c.hwRes.hwaCfg.doaRngGateCfg.dopFftCfg[0].srcAddrOffset = 1; },
         DPU_DOAPROC_EINVAL},
        {"mapping row past the array", [](DPU_DoaProc_Config &c) { c.hwRes.hwaCfg.doaRngGateCfg.dopFftCfg[0].dstBidx = 2; },
         DPU_DOAPROC_EINVAL},
        {"selection 3: no set would raise the output",
         [](DPU_DoaProc_Config &c) { c.staticCfg.selectCoherentPeakInDopplerDim = 3; }, DPU_DOAPROC_EINVAL},
        {"angle dimension 3", [](DPU_DoaProc_Config &c) { c.staticCfg.angleDimension = 3; }, DPU_DOAPROC_EINVAL},
        {"Doppler-index matrix missing", [](DPU_DoaProc_Config &c) { c.hwRes.dopplerIndexMatrix.data = nullptr; },
         DPU_DOAPROC_EINVAL},
        {"cube smaller than the frame", [](DPU_DoaProc_Config &c) { c.hwRes.radarCube.dataSize -= 4; },
         DPU_DOAPROC_EINVAL},
    };
    for (const Case &c : cases) {
        DPU_DoaProc_Config cfg = config(d);
        c.spoil(cfg);
        EXPECT_EQ(DPU_DoaProc_config(h, &cfg), c.status) << c.what;
    }
    DPU_DoaProc_Config cfg = config(d);
    EXPECT_EQ(DPU_DoaProc_config(nullptr, &cfg), DPU_DOAPROC_EINVAL);
    ASSERT_EQ(DPU_DoaProc_config(h, &cfg), SystemP_SUCCESS);
    uint8_t n = 0;
    EXPECT_EQ(DPU_DoaProc_GetNumUsedHwaParamSets(h, &n), 0);
    EXPECT_EQ(n, 3u);  // Doppler row, azimuth row, maximum over Doppler
    DPU_DoaProc_OutParams out{};
    EXPECT_EQ(DPU_DoaProc_process(nullptr, nullptr, nullptr, &out), DPU_DOAPROC_EINVAL);
    EXPECT_EQ(out.stats.numProcess, 0u);
    EXPECT_EQ(DPU_DoaProc_deinit(nullptr), DPU_DOAPROC_EINVAL);
}
