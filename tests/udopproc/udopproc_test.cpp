// The micro-Doppler unit on the simulated device. The radar cube is written
// here from the physics of a point target (a Doppler tone over the chirps, a
// phase step of π·sin(azimuth) per virtual antenna of a half-wavelength
// array), so where the spectrum must peak and how the power must move follow
// from the target, not from the unit: the peak at the target's Doppler bin
// (centred), most power lost when the unit focuses on the mirror angle, the
// accumulated range bins' power added, the features and the classifier's
// history taken from the very spectrum the unit returns, and the same result
// after the Capon unit has used the accelerator.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include <alg/caponBeamforming/caponBeamformingHWA.h>
#include <alg/classifier/target/classifier.h>
#include <datapath/dpu/udopproc/udopproc.h>
#include <kernel/dpl/SystemP.h>

#include "../classifier/test_heap.h"
#include "../datapath/datapath_test_config.h"
#include "sim/testing.h"

TEST_HEAP_HOOKS(featExtract)
TEST_HEAP_HOOKS(classifier)

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kTx = 2, kRx = 4, kV = kTx * kRx;
constexpr uint32_t kRangeBins = 32;
constexpr uint32_t kChirps = 32;
constexpr uint32_t kN = 32;  // Doppler bins
constexpr float kRangeStep = 0.1f;
constexpr float kDopplerStep = 0.05f;
constexpr uint32_t kMaxTracks = 4;

alignas(8) int16_t gCube[kChirps * kV * kRangeBins * 2];
alignas(8) uint32_t gHwaOut[2 * kN];
float gSpectra[DPU_UDOPPROC_MAX_NUM_TARGETS * kN];
FeatExtract_featOutput gFeatures[DPU_UDOPPROC_MAX_NUM_TARGETS];
alignas(8) float gScratch[2048];
alignas(8) float gLinear[UDOPPROC_NUM_FRAMES * UDOPPROC_NUM_SELECTED_FEATURES];
DPU_uDopProc_FeatureObj gTracks[kMaxTracks];
Edma_IntrObject gIntr;

struct Target {
    double rangeBin;  // whole bins
    double azimuthDeg;
    uint32_t dopplerBin;
    double amplitude;
};

// Adds a target to the cube on every range bin of `bins` (a target spread
// over range), format chirp, transmitter, receiver, range bin.
void addTarget(const Target &t, const std::vector<uint32_t> &bins)
{
    const double spatial = 0.5 * std::sin(t.azimuthDeg * kPi / 180);  // cycles per antenna
    for (uint32_t c = 0; c < kChirps; ++c) {
        for (uint32_t v = 0; v < kV; ++v) {
            for (uint32_t r : bins) {
                const double phase = 2 * kPi * (t.dopplerBin * c / double(kN) + spatial * v) + 0.3 * r;
                int16_t *s = &gCube[((c * kV + v) * kRangeBins + r) * 2];
                s[0] = static_cast<int16_t>(s[0] + std::lround(t.amplitude * std::sin(phase)));
                s[1] = static_cast<int16_t>(s[1] + std::lround(t.amplitude * std::cos(phase)));
            }
        }
    }
}

struct UdopRig {
    Devices d{};
    DPU_uDopProc_Handle handle = nullptr;
    DPU_uDopProc_Config cfg{};
    DPU_uDopProc_TrackerData td{};
    DPU_uDopProc_OutParams out{};
    uint8_t tIndex[64] = {};

    UdopRig()
    {
        d = openDevices();
        gTestHeap.reset();
        std::memset(gTracks, 0, sizeof gTracks);
        DPU_uDopProc_InitParams init = {d.hwa};
        int32_t err = -1;
        handle = DPU_uDopProc_init(&init, &err);
        EXPECT_EQ(err, 0);
        DPU_uDopProc_HW_Resources &hw = cfg.hwRes;
        hw.edmaCfg.edmaHandle = d.edma;
        hw.edmaCfg.edmaIn = {18, 0, 70, 0, 0, 0};
        hw.edmaCfg.edmaResetIn = {19, 0, 71, 0, 0, 0};
        hw.edmaCfg.edmaHotSig = {30, 0, 72, 0, 0, 0};
        hw.edmaCfg.edmaMicroDopOut = {20, 0, 73, 0, 0, 0};
        hw.edmaCfg.edmaChainOut = {10, 10, {76, 77, 78}, 0, 10};  // accelerator DMA channel 4
        hw.edmaCfg.intrObj = &gIntr;
        hw.hwaCfg.paramSetStartIdx = 16;
        hw.hwaCfg.dmaTrigSrcChan = 5;
        hw.radarCube = {DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE, sizeof gCube, gCube};
        hw.uDopplerHwaOutput = gHwaOut;
        hw.scratchBuf = {gScratch, sizeof gScratch};
        hw.scratchBuf2 = {gLinear, sizeof gLinear};
        hw.featureObj = gTracks;
        hw.doaRngGateCfg.numDopFftParams = 1;
        hw.doaRngGateCfg.dopFftCfg[0] = {kV, 0, 1, 1, 0, 1};  // the eight virtual antennas in a row
        DPU_uDopProc_StaticConfig &sc = cfg.staticCfg;
        sc.numTxAntennas = kTx;
        sc.numRxAntennas = kRx;
        sc.numVirtualAntennas = kV;
        sc.numRangeBins = kRangeBins;
        sc.numDopplerChirps = kChirps;
        sc.numDopplerBins = kN;
        sc.log2NumDopplerBins = 5;
        sc.azimuthFftSize = 32;
        sc.angleDimension = 1;
        sc.rangeStep = kRangeStep;
        sc.dopplerStep = kDopplerStep;
        sc.maxNumAzimAccumBins = 4;
        sc.cliCfg = {0.5f, 25.0f, 75.0f, FEATEXTRACT_SHIFT_NONE, 1, 0, 0, 0, 0};
        sc.numAntRow = 1;
        sc.numAntCol = kV;
        sc.maxNumTracks = kMaxTracks;
        sc.microDopplerClassifierCliCfg = {1, 3, 2};
        cfg.isFirstTimeCfg = true;
        out.uDopplerOutput = gSpectra;
        out.uDopplerFeatures = gFeatures;
    }

    // One target, track id 1, seen by the tracker at (range, azimuth) with
    // three points of the cloud.
    void track(double rangeM, double azimuthDeg)
    {
        td.numTargets = 1;
        td.tList[0] = {1, float(rangeM * std::sin(azimuthDeg * kPi / 180)), float(rangeM * std::cos(azimuthDeg * kPi / 180)),
                       0, 0, 0, 0};
        td.numIndicesMajorMotion = 3;
        td.numIndices = 3;
        std::fill(tIndex, tIndex + 3, 1);
        td.tIndex = tIndex;
    }
    std::vector<float> run()
    {
        EXPECT_EQ(DPU_uDopProc_process(handle, &cfg.hwRes.radarCube, nullptr, &td, &out), SystemP_SUCCESS);
        return std::vector<float>(gSpectra, gSpectra + kN);
    }
};

uint32_t argmax(const std::vector<float> &v) { return uint32_t(std::max_element(v.begin(), v.end()) - v.begin()); }

const Target kTarget = {20, 20, 5, 400};

}  // namespace

SIM_TEST(UdopProc, PeakAtTheTargetsDopplerBinCentred)
{
    // Zero Doppler lands at bin N/2, or the tracker's radial velocity does
    // when the spectrum is centred on it; normalising maps it to 0..1; both
    // ways of focusing on the azimuth find the target.
    struct Case {
        uint8_t approach, aroundCentroid, normalized;
        uint32_t expected;
    } cases[] = {
        {0, 0, 0, (kTarget.dopplerBin + kN / 2) % kN},
        {0, 1, 0, kN / 2},
        {0, 0, 1, (kTarget.dopplerBin + kN / 2) % kN},
        {1, 0, 0, (kTarget.dopplerBin + kN / 2) % kN},
    };
    std::memset(gCube, 0, sizeof gCube);
    addTarget(kTarget, {20});
    for (const Case &c : cases) {
        UdopRig rig;
        rig.cfg.staticCfg.cliCfg.genApproach = c.approach;
        rig.cfg.staticCfg.cliCfg.circShiftAroundCentroid = c.aroundCentroid;
        rig.cfg.staticCfg.cliCfg.normalizedSpectrum = c.normalized;
        ASSERT_EQ(DPU_uDopProc_config(rig.handle, &rig.cfg), SystemP_SUCCESS);
        rig.track(kTarget.rangeBin * kRangeStep, kTarget.azimuthDeg);
        const double vr = kTarget.dopplerBin * kDopplerStep;  // radial, along the line of sight
        rig.td.tList[0].velX = float(vr * std::sin(kTarget.azimuthDeg * kPi / 180));
        rig.td.tList[0].velY = float(vr * std::cos(kTarget.azimuthDeg * kPi / 180));
        const std::vector<float> s = rig.run();
        EXPECT_EQ(argmax(s), c.expected) << int(c.approach) << int(c.aroundCentroid) << int(c.normalized);
        if (c.normalized != 0) {
            EXPECT_EQ(*std::max_element(s.begin(), s.end()), 1.0f);
            EXPECT_EQ(*std::min_element(s.begin(), s.end()), 0.0f);
        }
        EXPECT_EQ(rig.out.numTargets, 1u);
        EXPECT_EQ(rig.out.numDopplerBins, kN);
        EDMA_close(rig.d.edma);
    }
}

// Zero Doppler (the static scene) is filled with the mean of the two bins
// beside it, +1 and -1 (bin N - 1). Tones on those two bins, of different
// amplitudes, and a strong static return: the zero bin (at N/2 of the
// returned spectrum) holds the neighbours' mean, not the static return, and
// nothing of bin -2, which is empty.
SIM_TEST(UdopProc, ZeroDopplerHoldsTheMeanOfItsNeighbours)
{
    std::memset(gCube, 0, sizeof gCube);
    addTarget({20, 20, 1, 400}, {20});
    addTarget({20, 20, kN - 1u, 150}, {20});
    addTarget({20, 20, 0, 1500}, {20});
    UdopRig rig;
    ASSERT_EQ(DPU_uDopProc_config(rig.handle, &rig.cfg), SystemP_SUCCESS);
    rig.track(2.0, 20.0);
    const std::vector<float> s = rig.run();
    const float up = s[kN / 2 + 1], down = s[kN / 2 - 1];
    EXPECT_GT(up, 2.0f * down);               // the two tones as placed
    EXPECT_LT(s[kN / 2 - 2], 0.01f * down);  // bin -2 empty
    EXPECT_NEAR(s[kN / 2], 0.5f * (up + down), 1.0f);
}

SIM_TEST(UdopProc, FocusingOnTheMirrorAngleLosesMostPower)
{
    std::memset(gCube, 0, sizeof gCube);
    addTarget(kTarget, {20});
    UdopRig rig;
    ASSERT_EQ(DPU_uDopProc_config(rig.handle, &rig.cfg), SystemP_SUCCESS);
    rig.track(kTarget.rangeBin * kRangeStep, kTarget.azimuthDeg);
    const float focused = rig.run()[(kTarget.dopplerBin + kN / 2) % kN];
    rig.track(kTarget.rangeBin * kRangeStep, -kTarget.azimuthDeg);
    const float mirrored = rig.run()[(kTarget.dopplerBin + kN / 2) % kN];
    EXPECT_LT(mirrored, 0.25f * focused) << mirrored << " of " << focused;
}

SIM_TEST(UdopProc, AccumulatedRangeBinsAddTheirPower)
{
    // A target of 0.5 m accumulates the five range bins around it: the same
    // reflection in each of them gives five times the power of one, and a
    // reflection outside them adds nothing.
    UdopRig rig;
    ASSERT_EQ(DPU_uDopProc_config(rig.handle, &rig.cfg), SystemP_SUCCESS);
    rig.track(kTarget.rangeBin * kRangeStep, kTarget.azimuthDeg);
    const uint32_t peak = (kTarget.dopplerBin + kN / 2) % kN;
    std::memset(gCube, 0, sizeof gCube);
    addTarget(kTarget, {20});
    const float one = rig.run()[peak];
    addTarget(kTarget, {18, 19, 21, 22});
    const float five = rig.run()[peak];
    addTarget(kTarget, {16, 24});
    const float outside = rig.run()[peak];
    EXPECT_NEAR(five, 5 * one, 0.01 * 5 * one);
    EXPECT_EQ(outside, five);
}

SIM_TEST(UdopProc, AccumulationStaysWithinTheRangeAxis)
{
    // Five bins around a target at bin 2 are bins 1..5 (never bin 0); near
    // the far end they are the five bins before the last.
    struct Case {
        uint32_t targetBin;
        std::vector<uint32_t> inside;
        uint32_t outside;
    } cases[] = {{2, {1, 2, 3, 4, 5}, 0}, {31, {26, 27, 28, 29, 30}, 31}};
    UdopRig rig;
    ASSERT_EQ(DPU_uDopProc_config(rig.handle, &rig.cfg), SystemP_SUCCESS);
    const uint32_t peak = (kTarget.dopplerBin + kN / 2) % kN;
    for (const Case &c : cases) {
        rig.track(c.targetBin * kRangeStep, kTarget.azimuthDeg);
        std::memset(gCube, 0, sizeof gCube);
        addTarget(kTarget, {c.inside[0]});
        const float one = rig.run()[peak];
        addTarget(kTarget, std::vector<uint32_t>(c.inside.begin() + 1, c.inside.end()));
        const float five = rig.run()[peak];
        addTarget(kTarget, {c.outside});
        EXPECT_NEAR(five, 5 * one, 0.01 * 5 * one) << c.targetBin;
        EXPECT_EQ(rig.run()[peak], five) << c.targetBin;
    }
}

SIM_TEST(UdopProc, FeaturesAndClassifierInputComeFromTheReturnedSpectrum)
{
    std::memset(gCube, 0, sizeof gCube);
    addTarget(kTarget, {20});
    addTarget({20, 20, 9, 150}, {19, 20, 21});  // a second Doppler component
    UdopRig rig;
    // The upper threshold at the whole power: its frequency must stay finite.
    rig.cfg.staticCfg.cliCfg.interceptThrUpFreq = 100.0f;
    ASSERT_EQ(DPU_uDopProc_config(rig.handle, &rig.cfg), SystemP_SUCCESS);
    rig.track(kTarget.rangeBin * kRangeStep, kTarget.azimuthDeg);

    // The feature extraction and the classifier as the unit configures them.
    alignas(8) static float scratch[2048];
    FeatExtract_moduleConfig fc = {kN, kDopplerStep, {25.0f, 100.0f}, FEATEXTRACT_SHIFT_NONE, scratch, sizeof scratch};
    int32_t err = -1;
    void *fe = featExtract_create(&fc, &err);
    ASSERT_EQ(err, 0);
    Classifier_moduleConfig cc = {UDOPPROC_NUM_FRAMES, UDOPPROC_NUM_SELECTED_FEATURES, UDOPPROC_NUM_CLASSES, scratch,
                                  sizeof scratch};
    void *cl = classifier_create(&cc, &err);
    ASSERT_EQ(err, 0);

    float history[UDOPPROC_NUM_FRAMES * UDOPPROC_NUM_SELECTED_FEATURES];
    for (uint32_t frame = 0; frame < UDOPPROC_NUM_FRAMES; ++frame) {
        std::vector<float> spectrum = rig.run();
        FeatExtract_featOutput f;
        featExtract_compute(fe, spectrum.data(), &f);
        const FeatExtract_featOutput &u = gFeatures[0];
        const float own[6] = {f.fLow, f.fUp, f.bwPwr, f.meanFreq, f.medFreq, f.sEntropy};
        const float unit[6] = {u.fLow, u.fUp, u.bwPwr, u.meanFreq, u.medFreq, u.sEntropy};
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(std::isfinite(unit[i]));
            EXPECT_EQ(unit[i], own[i]) << "feature " << i << " frame " << frame;
        }
        const float selected[4] = {f.fLow, f.fUp, f.bwPwr, f.sEntropy};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(gTracks[1].featureDelayLine[frame].features[i], selected[i]);
            history[frame * 4 + i] = selected[i];
        }
    }
    // Thirty good frames: the classifier ran on them, oldest first.
    float predicted[UDOPPROC_NUM_CLASSES];
    classifier_predict(cl, history, predicted);
    ASSERT_EQ(rig.out.numClassifiedTargets, 1u);
    for (uint32_t c = 0; c < UDOPPROC_NUM_CLASSES; ++c) {
        EXPECT_EQ(rig.out.classifierOutput.predictions[0].prediction[c], uDopProc_predictionToByte(predicted[c]));
    }
    EXPECT_NE(rig.out.classifierOutput.predictions[0].prediction[0], 64);  // not the "unclassified" half
}

SIM_TEST(UdopProc, CaponBeforehandChangesNothing)
{
    std::memset(gCube, 0, sizeof gCube);
    addTarget(kTarget, {19, 20});
    UdopRig rig;
    ASSERT_EQ(DPU_uDopProc_config(rig.handle, &rig.cfg), SystemP_SUCCESS);
    rig.track(kTarget.rangeBin * kRangeStep, kTarget.azimuthDeg);
    const std::vector<float> alone = rig.run();

    // Capon on its own parameter sets, channels and trigger sources.
    alignas(8) static int16_t snapshots[6 * 64 * 2];
    for (uint32_t i = 0; i < 6 * 64 * 2; ++i) {
        snapshots[i] = static_cast<int16_t>((i * 7919u) % 2001u) - 1000;
    }
    static Edma_IntrObject corr, spec;
    CaponBeamformingHWA_InitParams init = {rig.d.hwa};
    int32_t err = -1;
    CaponBeamformingHWA_Handle capon = CaponBeamformingHWA_init(&init, &err);
    ASSERT_EQ(err, 0);
    CaponBeamformingHWA_Config cc{};
    cc.hwRes.edmaCfg = {rig.d.edma,
                        {{16, 0, 64, 0, 0, 0}, {17, 0, 65, 0, 0, 0}},
                        {{8, 0, 68, 0, 0, 0}, {9, 0, 69, 0, 0, 0}},
                        {{28, 0, 66, 0, 0, 0}, {29, 0, 67, 0, 0, 0}}};
    cc.hwRes.hwaCfg = {0, 12};
    cc.hwRes.caponBeamformingInputData = snapshots;
    cc.hwRes.intrObjCorrelationMatrix = &corr;
    cc.hwRes.intrObjCaponSpectrum = &spec;
    cc.staticCfg = {2, 3, 6, 64, 0, 64};
    ASSERT_EQ(CaponBeamformingHWA_config(capon, &cc), SystemP_SUCCESS);
    ASSERT_EQ(CaponBeamformingHWA_process(capon, &cc), SystemP_SUCCESS);

    EXPECT_EQ(rig.run(), alone);
}

SIM_TEST(UdopProc, ChecksAndBounds)
{
    UdopRig rig;
    struct Case {
        const char *what;
        void (*change)(DPU_uDopProc_Config &);
        int32_t expected;
    } cases[] = {
        {"cube format", [](DPU_uDopProc_Config &c) { c.hwRes.radarCube.datafmt = 1; },
         DPU_UDOPPROC_EINVALID_RADARCUBE_FORMAT},
        {"range bin over a bank", [](DPU_uDopProc_Config &c) { c.staticCfg.numDopplerChirps = 1024; },
         DPU_UDOPPROC_EEXCEEDHWAMEM},
        {"accumulation wider than the range axis", [](DPU_uDopProc_Config &c) { c.staticCfg.cliCfg.targetSize = 3.1f; },
         DPU_UDOPPROC_EINVAL},
        {"Doppler bins not a power of two", [](DPU_uDopProc_Config &c) { c.staticCfg.numDopplerBins = 24; },
         DPU_UDOPPROC_EINVAL},
        {"linear feature buffer too small", [](DPU_uDopProc_Config &c) { c.hwRes.scratchBuf2.sizeBytes = 476; },
         DPU_UDOPPROC_ENOMEM},
    };
    for (const Case &c : cases) {
        DPU_uDopProc_Config cfg = rig.cfg;
        c.change(cfg);
        EXPECT_EQ(DPU_uDopProc_config(rig.handle, &cfg), c.expected) << c.what;
    }
    EXPECT_EQ(DPU_uDopProc_config(nullptr, &rig.cfg), DPU_UDOPPROC_EINVAL);

    ASSERT_EQ(DPU_uDopProc_config(rig.handle, &rig.cfg), SystemP_SUCCESS);
    uint8_t sets = 0;
    EXPECT_EQ(DPU_uDopProc_GetNumUsedHwaParamSets(rig.handle, &sets), SystemP_SUCCESS);
    EXPECT_EQ(sets, 5u);  // Doppler FFT, azimuth, accumulation, running sum, copy back
    // A later configuration with another spectrum length would run the
    // feature extraction past its buffers: refused.
    DPU_uDopProc_Config again = rig.cfg;
    again.isFirstTimeCfg = false;
    again.staticCfg.numDopplerBins = 64;
    again.staticCfg.log2NumDopplerBins = 6;
    EXPECT_EQ(DPU_uDopProc_config(rig.handle, &again), DPU_UDOPPROC_EINVAL);

    // Targets beyond ten, and track ids without a record, are refused before anything runs.
    rig.track(2.0, 0);
    rig.td.numTargets = DPU_UDOPPROC_MAX_NUM_TARGETS + 1;
    EXPECT_EQ(DPU_uDopProc_process(rig.handle, &rig.cfg.hwRes.radarCube, nullptr, &rig.td, &rig.out),
              DPU_UDOPPROC_EINVAL);
    rig.track(2.0, 0);
    rig.td.tList[0].tid = kMaxTracks;
    EXPECT_EQ(DPU_uDopProc_process(rig.handle, &rig.cfg.hwRes.radarCube, nullptr, &rig.td, &rig.out),
              DPU_UDOPPROC_EINVAL);
    EXPECT_EQ(rig.out.stats.numProcess, 0u);
    EXPECT_EQ(DPU_uDopProc_deinit(nullptr), DPU_UDOPPROC_EINVAL);
}
