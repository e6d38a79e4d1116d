// Zoom unit on the simulated device: the accelerator's DFT parameter set
// (row b at (f0 + b + 1) / zoomFftSize cycles per sample), the output EDMA
// and the measurement. A real tone A cos(2 pi k0 n / N) between range bins is
// measured within 0.01 bin; in EDMA input mode the tone is a target of the
// simulated front end at a range that FMCW physics maps to bin k0.
#include <cmath>
#include <cstring>

#include <datapath/dpu/zoomproc/zoomproc.h>
#include <kernel/dpl/SystemP.h>

#include "datapath_test_config.h"
#include "radar_chain.h"
#include "sim/models/frontend.h"
#include "sim/testing.h"

namespace {

namespace fe = sim::frontend;

constexpr uint16_t kBins = 64;
constexpr uint16_t kInterp = 16;
constexpr uint16_t kOneSide = 4;
constexpr uint16_t kDftBins = 2 * kOneSide * kInterp;
constexpr double kPi = 3.14159265358979323846;

alignas(8) cmplx32ImRe_t gDftOut[kDftBins];
Edma_IntrObject gIntr[4];

struct Rig {
    Devices d{};
    DPU_ZoomProc_Handle h = nullptr;
    DPU_ZoomProc_Config cfg{};
    uint16_t peak = 0;
    uint16_t startFreq = 0;

    explicit Rig(bool edmaInput)
    {
        d = openDevices();
        DPU_ZoomProc_InitParams init{d.hwa};
        int32_t err = 1;
        h = DPU_ZoomProc_init(&init, &err);
        EXPECT_EQ(err, 0);
        DPU_ZoomProc_HW_Resources &r = cfg.hwRes;
        r.edmaHandle = d.edma;
        r.hwaCfg = {3, 1, edmaInput ? DPU_ZOOMPROC_INPUT_MODE_EDMA : 0u, 6};
        r.edmaInCfg.dataIn = {1, 0, 80, 0, 0, 0};  // channel 1: the front end's chirp event
        r.edmaInCfg.dataInSignature = {13, 0, 81, 0, 0, 0};
        r.edmaOutCfg.dataOutZoom = {14, 0, 82, 0, 0, 0};
        r.intrObj = &gIntr[0];
        r.zoomDftOut = gDftOut;
        r.zoomDftOutSize = sizeof gDftOut;
        r.zoomInRbin = &startFreq;
        DPU_ZoomProc_StaticConfig &s = cfg.staticCfg;
        s.numTxAntennas = 1;
        s.numVirtualAntennas = 1;
        s.freqRes = 1.0f;
        s.zoomRngFactor = 1.0f;
        s.numRangeBins = kBins;
        s.numDftBins = kDftBins;
        s.zoomFftSize = kInterp * kBins;
        s.zoomSamplesOneSide = kOneSide;
        s.interpFactor = kInterp;
        s.peakLoc = &peak;
        s.ADCBufData.dataProperty.dataFmt = DPIF_DATAFORMAT_REAL16;
        s.ADCBufData.dataProperty.numChirpsPerChirpEvent = 1;
        s.ADCBufData.dataProperty.numRxAntennas = 1;
        s.ADCBufData.dataProperty.numAdcSamples = kBins;
        s.ADCBufData.data = reinterpret_cast<void *>(static_cast<uintptr_t>(fe::kAdcBufferAddr));
        s.ADCBufData.dataSize = fe::kAdcBufferSize;
    }
    // The peak bin and the matching DFT start (interp x the window's start).
    void aim(uint16_t p)
    {
        peak = p;
        const uint16_t start = p < kOneSide ? 0 : (p > kBins - kOneSide ? kBins - 2 * kOneSide : p - kOneSide);
        startFreq = static_cast<uint16_t>(start * kInterp);
    }
};

// 64 real samples of 1000 cos(2 pi k0 n / 64) in the accelerator's bank 0.
void writeTone(double k0)
{
    auto *s = reinterpret_cast<volatile int16_t *>(kAccelMem);
    for (uint32_t n = 0; n < kBins; ++n) {
        s[n] = static_cast<int16_t>(std::lround(1000.0 * std::cos(2.0 * kPi * k0 * n / kBins)));
    }
}

}  // namespace

SIM_TEST(ZoomUnit, ToneBetweenBinsMeasuredWithinOneHundredthOfABin)
{
    Rig rig(false);
    rig.aim(20);
    ASSERT_EQ(DPU_ZoomProc_config(rig.h, &rig.cfg), SystemP_SUCCESS);
    // Real samples: the tone's mirror image at -k0 leaks into the window, so the
    // tones lie near a quarter of the sampling rate, where the mirror is farthest.
    const double tones[] = {15.3, 16.5, 17.21, 14.62};
    for (double k0 : tones) {
        rig.aim(static_cast<uint16_t>(std::lround(k0)));
        writeTone(k0);
        DPU_ZoomProc_OutParams out{};
        ASSERT_EQ(DPU_ZoomProc_process(rig.h, &out), SystemP_SUCCESS) << k0;
        EXPECT_TRUE(out.endOfChirp);
        EXPECT_NEAR(out.zoomRangeMeas, k0, 0.01) << k0;
    }
}

SIM_TEST(ZoomUnit, StartThatDoesNotFollowThePeakIsRefused)
{
    Rig rig(false);
    rig.aim(20);
    ASSERT_EQ(DPU_ZoomProc_config(rig.h, &rig.cfg), SystemP_SUCCESS);
    writeTone(20.37);
    rig.peak = 30;  // the DFT would still start at bin 16
    DPU_ZoomProc_OutParams out{};
    EXPECT_EQ(DPU_ZoomProc_process(rig.h, &out), DPU_ZOOMPROC_ECONFIG);
    // All-zero samples: no peak, no measurement.
    rig.aim(20);
    writeTone(0.0);
    std::memset(reinterpret_cast<void *>(kAccelMem), 0, kBins * 2u);
    EXPECT_EQ(DPU_ZoomProc_process(rig.h, &out), DPU_ZOOMPROC_ENOPEAK);
    EXPECT_EQ(DPU_ZoomProc_process(nullptr, &out), DPU_ZOOMPROC_EINVAL);
    EXPECT_EQ(DPU_ZoomProc_process(rig.h, nullptr), DPU_ZOOMPROC_EINVAL);
    EXPECT_EQ(DPU_ZoomProc_deinit(rig.h), SystemP_SUCCESS);
    EXPECT_EQ(DPU_ZoomProc_deinit(nullptr), DPU_ZOOMPROC_EINVAL);
}

SIM_TEST(ZoomUnit, ConfigurationChecks)
{
    Rig rig(false);
    rig.aim(20);
    struct Case {
        const char *what;
        void (*spoil)(DPU_ZoomProc_Config &);
        int32_t status;
    };
    const Case cases[] = {
        {"output size not numDftBins x 8", [](DPU_ZoomProc_Config &c) { c.hwRes.zoomDftOutSize -= 8; },
         DPU_ZOOMPROC_ECONFIG},
        {"zoom FFT size not interp x range bins", [](DPU_ZoomProc_Config &c) { c.staticCfg.zoomFftSize = 512; },
         DPU_ZOOMPROC_ECONFIG},
        {"ADC format neither real nor complex 16-bit",
         [](DPU_ZoomProc_Config &c) { c.staticCfg.ADCBufData.dataProperty.dataFmt = 3; }, DPU_ZOOMPROC_ECONFIG},
        {"two chirps per event",
         [](DPU_ZoomProc_Config &c) { c.staticCfg.ADCBufData.dataProperty.numChirpsPerChirpEvent = 2; },
         DPU_ZOOMPROC_ECONFIG},
        {"start not at the peak's window", [](DPU_ZoomProc_Config &c) { *c.hwRes.zoomInRbin += 1; },
         DPU_ZOOMPROC_ECONFIG},
        {"no EDMA", [](DPU_ZoomProc_Config &c) { c.hwRes.edmaHandle = nullptr; }, DPU_ZOOMPROC_EINVAL},
    };
    for (const Case &c : cases) {
        DPU_ZoomProc_Config cfg = rig.cfg;
        uint16_t start = rig.startFreq;
        cfg.hwRes.zoomInRbin = &start;
        c.spoil(cfg);
        EXPECT_EQ(DPU_ZoomProc_config(rig.h, &cfg), c.status) << c.what;
    }
    EXPECT_EQ(DPU_ZoomProc_config(nullptr, &rig.cfg), DPU_ZOOMPROC_EINVAL);
}

SIM_TEST(ZoomUnit, FrontEndTargetMeasuredInEdmaInputMode)
{
    Rig rig(true);
    fe::ChirpConfig chirps;
    chirps.adc_samples = kBins;
    chirps.num_rx = 1;
    chirps.loops = 1;
    chirps.dma_event = 1;
    const double k0 = 16.37;
    const double range = rangeOfBin(chirps, k0);
    rig.cfg.staticCfg.freqRes = static_cast<float>(rangeOfBin(chirps, 1.0));  // metres per bin
    rig.aim(16);
    ASSERT_EQ(DPU_ZoomProc_config(rig.h, &rig.cfg), SystemP_SUCCESS);
    fe::Scene scene;
    scene.targets.push_back({range, 0, 0, 0, 1000});
    fe::set_scene(scene);
    fe::start(chirps);
    DPU_ZoomProc_OutParams out{};
    ASSERT_EQ(DPU_ZoomProc_process(rig.h, &out), SystemP_SUCCESS);
    EXPECT_NEAR(out.zoomRangeMeas, range, 0.01 * rangeOfBin(chirps, 1.0));
}
