// CFAR detection unit on the simulated accelerator: the unit's two parameter
// sets run over a detection matrix written straight into the accelerator's
// memory, and the range/Doppler list reads the result. A noise floor F holds
// targets at F x 10^(d/20); with a threshold of T dB a target is detected
// exactly when d > T, its noise is F and its SNR d, in decibels on both the
// linear and the log2 (Q11) path.
#include <cmath>
#include <cstring>
#include <set>
#include <utility>

#include <datapath/dpu/cfarproc/thresholddetect_internal.h>
#include <kernel/dpl/HwiP.h>

#include "hw_access.h"
#include "sim/testing.h"

namespace {

constexpr uint32_t kMem = 0x55000000u;
constexpr uint16_t kInp = 0x0000u;
constexpr uint16_t kProfile = 0x8000u;
constexpr uint16_t kList = 0x9000u;
constexpr uint32_t kRows = 64;
constexpr uint32_t kCols = 16;
constexpr uint8_t kTrig = 2;
constexpr double kFloor = 1000.0;
constexpr double kThresholdDb = 12.0;

volatile uint32_t gDone;
void onDone(void *) { gDone = gDone + 1u; }

struct Target {
    uint32_t row, col;
    double dB;
};

// d values at least 0.5 dB from the threshold; edge rows use one window.
const Target kTargets[] = {
    {32, 0, 6.0}, {32, 1, 11.5}, {32, 2, 12.5}, {32, 3, 20.0}, {32, 4, 30.0}, {32, 5, 40.0},
    {0, 6, 20.0}, {63, 7, 20.0}, {1, 8, 20.0},
};

// A column whose last rows hold strong clutter: the cyclic window of row 1 sees it.
constexpr uint32_t kClutterCol = 8;

double log2Q11(double magnitude) { return std::round(2048.0 * std::log2(magnitude)); }

struct Run {
    uint32_t count = 0;
    DPIF_CFARRngDopDetListElement list[64];
    uint32_t listed = 0;
};

Run runCfar(bool log, uint8_t cyclic, uint32_t capacity)
{
    HwiP_init();
    HwiP_enable();
    int32_t err = 1;
    HWA_Handle h = HWA_open(0, nullptr, &err);
    EXPECT_EQ(err, 0);
    // The matrix, range major.
    for (uint32_t r = 0; r < kRows; ++r) {
        for (uint32_t c = 0; c < kCols; ++c) {
            double v = kFloor;
            if (c == kClutterCol && r >= 60u) {
                v = kFloor * 100.0;
            }
            for (const Target &t : kTargets) {
                if (t.row == r && t.col == c) {
                    v = kFloor * std::pow(10.0, t.dB / 20.0);
                }
            }
            const uint32_t i = r * kCols + c;
            if (log) {
                reinterpret_cast<uint16_t *>(kMem + kInp)[i] = static_cast<uint16_t>(log2Q11(v));
            } else {
                reinterpret_cast<uint32_t *>(kMem + kInp)[i] = static_cast<uint32_t>(std::lround(v));
            }
        }
    }
    std::memset(reinterpret_cast<void *>(kMem + kList), 0xA5, 64 * 8);
    DPU_CFARProc_CfarCfg cfg{};
    cfg.winLen = 8;
    cfg.guardLen = 2;
    cfg.noiseDivShift = 3;
    cfg.cyclicMode = cyclic;
    cfg.thresholdScale = log ? static_cast<uint32_t>(std::lround(kThresholdDb * 2048.0 / 6.02))
                             : static_cast<uint32_t>(std::lround(256.0 * std::pow(10.0, kThresholdDb / 20.0)));
    EXPECT_EQ(CFAR_DET_HWA_config_HWA(h, 4, 6, kRows, kCols, &cfg, capacity, kTrig, kInp, kList, kProfile, log), 0);
    HWA_CommonConfig cc{};
    cc.configMask = 0x44F;
    cc.numLoops = 1;
    cc.paramStartIdx = 4;
    cc.paramStopIdx = 5;
    cc.fftConfig.interferenceThreshold = 0xFFFFFF;
    cc.cfarConfig.cfarThresholdScale = cfg.thresholdScale;
    EXPECT_EQ(HWA_configCommon(h, &cc), 0);
    gDone = 0;
    EXPECT_EQ(HWA_enableDoneInterrupt(h, onDone, nullptr), 0);
    EXPECT_EQ(HWA_enable(h, 1), 0);
    HW_WR_REG32_RAW(0x55010004u, 1u << kTrig);  // what the signature channel writes
    while (gDone == 0u) {
    }
    Run run;
    uint8_t buf[2] = {0, 0};
    EXPECT_EQ(HWA_readCFARPeakCountReg(h, buf, 2), 0);
    run.count = buf[0] | (buf[1] << 8);
    // The range profile: every row's maximum over the columns.
    const auto *profile = reinterpret_cast<const DPU_CFARProcHWA_HwaMaxOutput *>(kMem + kProfile);
    EXPECT_EQ(profile[32].maxInd, 5u);
    EXPECT_EQ(profile[61].maxInd, kClutterCol);

    static uint32_t bitmap[kRows * kCols / 32];
    static uint32_t noise[kRows * kCols];
    CFAR_DET_HWA_ListCtx ctx{};
    ctx.staticCfg.numRangeBins = kRows;
    ctx.staticCfg.numDopplerBins = kCols;
    ctx.staticCfg.log2NumDopplerBins = 4;
    ctx.staticCfg.detectionHeatmapType = 1;
    ctx.staticCfg.isDetMatrixLogScale = log;
    ctx.staticCfg.rangeStep = 1.0f;
    ctx.staticCfg.dopplerStep = 1.0f;
    ctx.numHwaCfarObjs = static_cast<uint16_t>(run.count < capacity ? run.count : capacity);
    ctx.hwaMemOutDetList = reinterpret_cast<const DPU_CFARProcHWA_CfarDetOutput *>(kMem + kList);
    ctx.rangeDopplerDetPointBitMap = bitmap;
    ctx.noiseMatrix = noise;
    DPIF_DetMatrix det{1, 0, reinterpret_cast<void *>(kMem + kInp)};
    DPU_CFARProcHWA_InputParams in{};
    DPU_CFARProcHWA_OutParams out{};
    out.detRngDopList = run.list;
    out.detObjOutMaxSize = 64;
    run.listed = CFAR_DET_HWA_cfarRangeDoppler_ProcList(&ctx, &det, &in, &out);
    EXPECT_EQ(HWA_enable(h, 0), 0);
    EXPECT_EQ(HWA_close(h), 0);
    return run;
}

void checkTargets(bool log, uint8_t cyclic)
{
    Run run = runCfar(log, cyclic, 64);
    ASSERT_LE(run.count, 64u);
    ASSERT_EQ(run.listed, run.count);
    for (const Target &t : kTargets) {
        const DPIF_CFARRngDopDetListElement *found = nullptr;
        for (uint32_t i = 0; i < run.listed; ++i) {
            const int32_t col = run.list[i].dopplerIdx < 0 ? run.list[i].dopplerIdx + int32_t(kCols)
                                                           : run.list[i].dopplerIdx;
            if (run.list[i].rangeIdx == t.row && col == int32_t(t.col)) {
                found = &run.list[i];
            }
        }
        const bool expected = t.dB > kThresholdDb && !(cyclic && t.col == kClutterCol);
        EXPECT_EQ(found != nullptr, expected) << "row " << t.row << " col " << t.col << " d " << t.dB;
        if (found == nullptr || t.col == kClutterCol) {
            continue;
        }
        if (log) {
            // 6 dB per octave of Q11 log2 magnitude, each cell rounded to 1/2048 octave.
            EXPECT_NEAR(found->noisedB, 6.0 * std::log2(kFloor), 6.0 / 2048.0) << t.col;
            EXPECT_NEAR(found->snrdB, t.dB * 6.0 / (20.0 * std::log10(2.0)), 2.0 * 6.0 / 2048.0) << t.col;
        } else {
            EXPECT_NEAR(found->noisedB, 20.0 * std::log10(kFloor), 0.1) << t.col;
            EXPECT_NEAR(found->snrdB, t.dB, 0.1) << t.col;
        }
    }
    // Nothing but the targets and the clutter column stands out of the floor.
    for (uint32_t i = 0; i < run.listed; ++i) {
        bool known = false;
        const int32_t col = run.list[i].dopplerIdx < 0 ? run.list[i].dopplerIdx + int32_t(kCols)
                                                       : run.list[i].dopplerIdx;
        for (const Target &t : kTargets) {
            known = known || (run.list[i].rangeIdx == t.row && col == int32_t(t.col));
        }
        EXPECT_TRUE(known || col == int32_t(kClutterCol)) << run.list[i].rangeIdx << " " << col;
    }
}

}  // namespace

SIM_TEST(CfarAccelerator, LinearTargetsAboveTheThresholdOnly) { checkTargets(false, 0); }
SIM_TEST(CfarAccelerator, LogTargetsAboveTheThresholdOnly) { checkTargets(true, 0); }
SIM_TEST(CfarAccelerator, CyclicWindowWrapsOntoTheOtherEnd) { checkTargets(false, 1); }

SIM_TEST(CfarAccelerator, ListCapacityOneGivesOneEntryAndTheFullCount)
{
    const Run full = runCfar(false, 0, 64);
    const Run one = runCfar(false, 0, 1);
    EXPECT_GT(full.count, 1u);
    EXPECT_EQ(one.count, full.count);
    EXPECT_EQ(one.listed, 1u);
    const uint32_t *second = reinterpret_cast<const uint32_t *>(kMem + kList + 8);
    EXPECT_EQ(second[0], 0xA5A5A5A5u);  // nothing written past the capacity
}

SIM_TEST(CfarAccelerator, MatrixLargerThanTheInputAreaIsRefused)
{
    HwiP_init();
    int32_t err = 1;
    HWA_Handle h = HWA_open(0, nullptr, &err);
    DPU_CFARProc_CfarCfg cfg{};
    cfg.winLen = 8;
    // 64 x 128 linear = 32768 bytes fits; 128 x 128 linear does not; 128 x 128 log does.
    EXPECT_EQ(CFAR_DET_HWA_config_HWA(h, 0, 6, 64, 128, &cfg, 8, 0, 0, 0x9000, 0x8000, false), 0);
    EXPECT_EQ(CFAR_DET_HWA_config_HWA(h, 0, 6, 128, 128, &cfg, 8, 0, 0, 0x9000, 0x8000, false),
              DPU_CFARPROCHWA_EEXCEEDHWAMEM);
    EXPECT_EQ(CFAR_DET_HWA_config_HWA(h, 0, 6, 128, 128, &cfg, 8, 0, 0, 0x9000, 0x8000, true), 0);
}
