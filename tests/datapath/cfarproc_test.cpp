// CFAR detection unit on the simulated device: the matrix moves from system
// memory into the accelerator by EDMA, the accelerator's done and the range
// profile's EDMA completion end the frame, and the range/Doppler list comes
// out of the unit's process; its configuration and control refusals.
#include <cmath>
#include <cstring>

#include <datapath/dpu/cfarproc/cfarprochwa.h>
#include <kernel/dpl/SystemP.h>

#include "datapath_test_config.h"
#include "sim/testing.h"

namespace {

// Geometry shared by every test: 64 range rows by 16 Doppler columns. setGeometry derives
// log2NumDopplerBins from the column count (log2(16) = 4), so the default column count must stay a
// power of two.
constexpr uint32_t kRows = 64;
constexpr uint32_t kCols = 16;
// Linear level of every background cell. With this floor the expected noise is 20 log10(1000) = 60
// dB.
constexpr double kFloor = 1000.0;
// Detection threshold in dB. The Rig turns it into the Q8 scale 256 x 10^(12/20), which rounds to
// 1019.
constexpr double kThresholdDb = 12.0;

// Detection matrix in system memory, 64 x 16 words (4096 bytes), which the unit's EDMA copies into
// accelerator memory each frame.
alignas(8) uint32_t gMatrix[kRows * kCols];
// Caller's range profile with one word per row. The first test checks that each entry is that
// row's maximum.
uint32_t gProfile[kRows];
// One bit per matrix cell: 64 x 16 / 32 = 32 words.
uint32_t gBitMap[kRows * kCols / 32];
// Range/Doppler output list. Its 32 entries match the detObjOutMaxSize that process sets.
DPIF_CFARRngDopDetListElement gList[32];
// One completion record per configuration index k. ConfigurationChecks uses k up to its accepted
// count, which is 4 there.
Edma_IntrObject gIntr[8];

// A target cell with its level in dB above the floor. Of kCells, only the 11.5 dB cell is under
// the 12 dB threshold, so three are expected in range/Doppler mode.
struct Cell {
    uint32_t row, col;
    double dB;
};
// Targets 0.5 dB or more from the threshold.
const Cell kCells[] = {{10, 3, 20.0}, {40, 12, 11.5}, {40, 1, 12.5}, {50, 7, 30.0}};

// Opens the simulated devices, initialises the unit and fills in a default range/Doppler
// configuration. Tests must adjust cfg and then call DPU_CFARProcHWA_config themselves before
// processing.
struct Rig {
    Devices d{};
    DPU_CFARProcHWA_Handle h = nullptr;
    DPU_CFARProcHWA_Config cfg{};
    DPU_CFARProc_CfarCfg cfar{};
    // 0 to 100 m covers every row, since the last row is 63 x 0.5 = 31.5 m.
    DPU_CFARProc_RangeFovCfg fovRange{0.0f, 100.0f};
    DPU_CFARProc_AoaFovCfg fovAoa{-90.0f, 90.0f, -90.0f, 90.0f};

    Rig()
    {
        d = openDevices();
        DPU_CFARProcHWA_InitParams init{d.hwa};
        // err is preset to a non-zero value so the check below proves that init wrote 0.
        int32_t err = 1;
        h = DPU_CFARProcHWA_init(&init, &err);
        EXPECT_EQ(err, 0);
        cfar.winLen = 8;
        cfar.guardLen = 2;
        // A shift of 3 divides by 8, the window length, so the noise reported for a flat floor
        // equals the floor (60 dB) as the tests expect.
        cfar.noiseDivShift = 3;
        cfar.thresholdScale = static_cast<uint32_t>(std::lround(256.0 * std::pow(10.0, kThresholdDb / 20.0)));
        // Index 0 is the first configuration's set of channels.
        setGeometry(kRows, kCols, false, 0);
    }
    // Channels and completion record of configuration k (every accepted
    // configuration allocates its own channels).
    void setGeometry(uint16_t rows, uint16_t cols, bool log, uint32_t k)
    {
        DPU_CFARProcHWA_HW_Resources &r = cfg.res;
        r.edmaHandle = d.edma;
        // Each k takes three consecutive channel numbers, e.g. k = 1 gives 13, 14, 15 and 73, 74,
        // 75, so no two configurations share a channel.
        r.edmaHwaIn = {10u + 3u * k, 0, static_cast<uint16_t>(70u + 3u * k), 0, 0, 0};
        r.edmaHwaOut = {11u + 3u * k, 0, static_cast<uint16_t>(71u + 3u * k), 0, 0, 0};
        r.edmaHwaInSignature = {12u + 3u * k, 0, static_cast<uint16_t>(72u + 3u * k), 0, 0, 0};
        r.intrObj = &gIntr[k];
        // Parameter sets 4 and 5. GetNumUsedHwaParamSets reports this count of 2.
        r.hwaCfg.paramSetStartIdx = 4;
        r.hwaCfg.numParamSet = 2;
        r.hwaCfg.dmaTrigSrcChan = 5;
        r.detMatrix = {DPIF_DATAFORMAT_DETMATRIX_U32, sizeof gMatrix, gMatrix};
        // Accelerator memory layout: the matrix input at offset 0 with 0x8000 bytes, the list at
        // 0x8000 with 32 entries, and the range profile at 0x9000. At 64 x 16 x 4 bytes the
        // default matrix uses 0x1000 of the input area.
        r.hwaMemInp = reinterpret_cast<uint16_t *>(kAccelMem);
        r.hwaMemInpSize = 0x8000u;
        r.hwaMemOutDetList = reinterpret_cast<DPU_CFARProcHWA_CfarDetOutput *>(kAccelMem + 0x8000u);
        r.hwaMemOutDetListSize = 32;
        r.hwaMemOutRangeProfile = reinterpret_cast<DPU_CFARProcHWA_HwaMaxOutput *>(kAccelMem + 0x9000u);
        r.rangeDopplerDetPointBitMap = gBitMap;
        // These are pointers to the Rig's own members, so a later change to rig.cfar or the views
        // is seen by the next config call.
        cfg.dynCfg = {&cfar, &fovAoa, &fovRange};
        DPU_CFARProcHWA_StaticConfig &s = cfg.staticCfg;
        s.numRangeBins = rows;
        s.numDopplerBins = cols;
        s.log2NumDopplerBins = static_cast<uint8_t>(std::log2(cols));
        // Type 1 selects the range/Doppler list. The angle settings are zeroed because this mode
        // has no angle dimension.
        s.detectionHeatmapType = 1;
        s.isDetMatrixLogScale = log;
        s.angleDimension = 0;
        s.azimuthFftSize = 0;
        s.elevationFftSize = 0;
        // 0.5 m per range bin and 0.25 m/s per Doppler bin. For example, row 20 lies at 10 m.
        s.rangeStep = 0.5f;
        s.dopplerStep = 0.25f;
    }
    // Resets the output on every call so counts and pointers from an earlier frame can't leak into
    // the result. The input parameters are all zero.
    int32_t process(DPU_CFARProcHWA_OutParams &out)
    {
        DPU_CFARProcHWA_InputParams in{};
        std::memset(&out, 0, sizeof out);
        out.detRngDopList = gList;
        out.detObjOutMaxSize = 32;
        out.rangeProfile = gProfile;
        return DPU_CFARProcHWA_process(h, &cfg.res.detMatrix, &in, &out);
    }
};

void fillMatrix()
{
    for (uint32_t i = 0; i < kRows * kCols; ++i) {
        gMatrix[i] = static_cast<uint32_t>(kFloor);
    }
    for (const Cell &c : kCells) {
        // Linear level kFloor x 10^(dB/20). For example, 20 dB gives 10000 and 30 dB gives 31623.
        gMatrix[c.row * kCols + c.col] = static_cast<uint32_t>(std::lround(kFloor * std::pow(10.0, c.dB / 20.0)));
    }
}

}  // namespace

SIM_TEST(CfarUnit, FrameMovesTheMatrixAndListsTheTargetsAboveTheThreshold)
{
    Rig rig;
    fillMatrix();
    ASSERT_EQ(DPU_CFARProcHWA_config(rig.h, &rig.cfg), 0);
    // Two frames show that numProcess counts each one and that a second frame with the same
    // configuration still works.
    for (uint32_t frame = 1; frame <= 2; ++frame) {
        // Clearing the profile proves that this frame wrote it.
        std::memset(gProfile, 0, sizeof gProfile);
        DPU_CFARProcHWA_OutParams out;
        ASSERT_EQ(rig.process(out), 0);
        EXPECT_EQ(out.stats.numProcess, frame);
        uint32_t expected = 0;
        for (const Cell &c : kCells) {
            // Counts 3, because the 11.5 dB cell stays under the 12 dB threshold.
            expected += c.dB > kThresholdDb ? 1u : 0u;
        }
        ASSERT_EQ(out.numCfarDetectedPoints, expected);
        for (uint32_t i = 0; i < out.numCfarDetectedPoints; ++i) {
            const DPIF_CFARRngDopDetListElement &e = gList[i];
            // The list reports the upper Doppler half as negative, so adding 16 maps it back to a
            // column, e.g. -4 becomes column 12.
            const uint32_t col = static_cast<uint32_t>(e.dopplerIdx < 0 ? e.dopplerIdx + int32_t(kCols) : e.dopplerIdx);
            const Cell *hit = nullptr;
            for (const Cell &c : kCells) {
                // Keeps the last matching cell. hit stays null if the entry matches no target.
                hit = (c.row == e.rangeIdx && c.col == col) ? &c : hit;
            }
            ASSERT_NE(hit, nullptr) << e.rangeIdx << " " << col;
            EXPECT_GT(hit->dB, kThresholdDb);
            // The SNR equals the target's level above the floor because the noise estimate is the
            // floor itself.
            EXPECT_NEAR(e.snrdB, hit->dB, 0.1);
            EXPECT_NEAR(e.noisedB, 20.0 * std::log10(kFloor), 0.1);
            EXPECT_FLOAT_EQ(e.range, e.rangeIdx * 0.5f);
        }
        // The range profile reached the caller's array: every row's maximum.
        for (uint32_t r = 0; r < kRows; ++r) {
            uint32_t mx = 0;
            for (uint32_t c = 0; c < kCols; ++c) {
                mx = gMatrix[r * kCols + c] > mx ? gMatrix[r * kCols + c] : mx;
            }
            ASSERT_EQ(gProfile[r], mx) << r;
        }
    }
}

SIM_TEST(CfarUnit, FullAcceleratorListIsReported)
{
    // Range by azimuth with a list of 2 entries: of the 3 cells above the
    // threshold the accelerator keeps the first two columns'; the third is
    // lost and the count says so.
    Rig rig;
    fillMatrix();
    DPU_CFARProcHWA_StaticConfig &s = rig.cfg.staticCfg;
    s.detectionHeatmapType = 0;
    s.angleDimension = 1;
    s.azimuthFftSize = kCols;
    s.elevationFftSize = 1;
    s.lambdaOverDistX = 2.0f;
    s.lambdaOverDistZ = 2.0f;
    // An accelerator list of only two entries, fewer than the three cells above the threshold.
    rig.cfg.res.hwaMemOutDetListSize = 2;
    ASSERT_EQ(DPU_CFARProcHWA_config(rig.h, &rig.cfg), 0);
    uint32_t aboveThreshold = 0;
    uint32_t lastColumn = 0;
    for (const Cell &c : kCells) {
        if (c.dB > kThresholdDb) {
            ++aboveThreshold;
            // Column 7 for these cells: the other cells above the threshold sit in columns 3 and
            // 1.
            lastColumn = c.col > lastColumn ? c.col : lastColumn;
        }
    }
    DPIF_PointCloudCartesianExt points[8];
    DPU_CFARProcHWA_InputParams in{};
    in.velocityInclusionThr = 100.0f;
    DPU_CFARProcHWA_OutParams out;
    std::memset(&out, 0, sizeof out);
    out.detObjOut = points;
    out.detObjOutMaxSize = 8;
    out.rangeProfile = gProfile;
    ASSERT_EQ(DPU_CFARProcHWA_process(rig.h, &rig.cfg.res.detMatrix, &in, &out), 0);
    // The raw count includes the detection that did not fit in the list.
    EXPECT_EQ(out.numCfarRawDetections, aboveThreshold);
    ASSERT_EQ(out.numCfarDetectedPoints, 2u);
    for (uint32_t i = 0; i < 2u; ++i) {
        // x / range = (column - N/2) * 2 / N at half-wave spacing.
        const double r = std::hypot(points[i].x, points[i].y);
        // Column 7 lies at x/r = (7 - 8) x 2 / 16 = -0.125. Both kept points must lie further
        // left, as columns 1 and 3 do (-0.875 and -0.625).
        EXPECT_LT(points[i].x / r, (double(lastColumn) - kCols / 2.0) * 2.0 / kCols - 0.01) << i;
    }
}

SIM_TEST(CfarUnit, ControlChangesThresholdAndRangeView)
{
    Rig rig;
    fillMatrix();
    ASSERT_EQ(DPU_CFARProcHWA_config(rig.h, &rig.cfg), 0);
    // A threshold of 25 dB keeps one target; a range view of 0..20 m (bins
    // 0..40) keeps the targets in rows 10 and 40.
    DPU_CFARProc_CfarCfg cfar = rig.cfar;
    // 256 x 10^(25/20) is about 4552. Only the 30 dB cell in row 50 exceeds it.
    cfar.thresholdScale = static_cast<uint32_t>(std::lround(256.0 * std::pow(10.0, 25.0 / 20.0)));
    EXPECT_EQ(DPU_CFARProcHWA_control(rig.h, DPU_CFARProcHWA_Cmd_CfarCfg, &cfar, sizeof cfar), 0);
    DPU_CFARProcHWA_OutParams out;
    ASSERT_EQ(rig.process(out), 0);
    ASSERT_EQ(out.numCfarDetectedPoints, 1u);
    EXPECT_EQ(gList[0].rangeIdx, 50u);

    // Restores the 12 dB threshold before the range view is tested.
    EXPECT_EQ(DPU_CFARProcHWA_control(rig.h, DPU_CFARProcHWA_Cmd_CfarCfg, &rig.cfar, sizeof rig.cfar), 0);
    DPU_CFARProc_RangeFovCfg view{0.0f, 20.0f};
    // A size other than sizeof the structure is refused.
    EXPECT_EQ(DPU_CFARProcHWA_control(rig.h, DPU_CFARProcHWA_Cmd_FovRangeCfg, &view, 7), DPU_CFARPROCHWA_EINVAL);
    ASSERT_EQ(rig.process(out), 0);
    EXPECT_EQ(out.numCfarDetectedPoints, 3u);  // the wrong-size command changed nothing
    EXPECT_EQ(DPU_CFARProcHWA_control(rig.h, DPU_CFARProcHWA_Cmd_FovRangeCfg, &view, sizeof view), 0);
    ASSERT_EQ(rig.process(out), 0);
    // At 0.5 m per bin, 20 m is bin 40. Rows 10 and 40 stay, and row 50 is dropped.
    ASSERT_EQ(out.numCfarDetectedPoints, 2u);
    EXPECT_EQ(gList[0].rangeIdx, 10u);
    EXPECT_EQ(gList[1].rangeIdx, 40u);

    // In this range/Doppler configuration the angular view command is refused.
    EXPECT_EQ(DPU_CFARProcHWA_control(rig.h, DPU_CFARProcHWA_Cmd_FovAoaCfg, &rig.fovAoa, sizeof rig.fovAoa),
              DPU_CFARPROCHWA_EINVAL);
    EXPECT_EQ(DPU_CFARProcHWA_control(rig.h, 3, &view, sizeof view), DPU_CFARPROCHWA_EINVAL);
    // A negative side-lobe scale is refused, as checkListConfig also does.
    cfar.sideLobeThresholdScaleQ8 = -1;
    EXPECT_EQ(DPU_CFARProcHWA_control(rig.h, DPU_CFARProcHWA_Cmd_CfarCfg, &cfar, sizeof cfar), DPU_CFARPROCHWA_EINVAL);
    uint8_t n = 0;
    EXPECT_EQ(DPU_CFARProcHWA_GetNumUsedHwaParamSets(rig.h, &n), 0);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(DPU_CFARProcHWA_deinit(rig.h), 0);
    EXPECT_EQ(DPU_CFARProcHWA_deinit(nullptr), DPU_CFARPROCHWA_EINVAL);
}

SIM_TEST(CfarUnit, ConfigurationChecks)
{
    Rig rig;
    struct Case {
        const char *what;
        uint16_t rows, cols;
        bool log;
        uint8_t winLen, guardLen;
        uint32_t listOffset;  // from the accelerator memory's start
        int32_t status;
    };
    const Case cases[] = {
        // Range by azimuth (no noise matrix) for the size limit.
        {"64 x 128 linear fills the input area", 64, 128, false, 8, 2, 0x8000, 0},
        {"128 x 128 linear exceeds it", 128, 128, false, 8, 2, 0xC000, DPU_CFARPROCHWA_EEXCEEDHWAMEM},
        {"128 x 128 log fits", 128, 128, true, 8, 2, 0xC000, 0},
        {"rows = 2 x (window + guard)", 20, 16, false, 8, 2, 0x8000, DPU_CFARPROCHWA_EINVAL},
        {"one row more", 21, 16, false, 8, 2, 0x8000, 0},
        {"window of 2", 64, 16, false, 2, 2, 0x8000, DPU_CFARPROCHWA_EINVAL},
        {"window of 4", 64, 16, false, 4, 2, 0x8000, 0},
        {"list not 4-byte aligned", 64, 16, false, 8, 2, 0x8002, DPU_CFARPROCHWA_EADDRALIGN},
        {"noise matrix over the list", 64, 16, false, 8, 2, 0x0F00, DPU_CFARPROCHWA_EINVAL},
        {"Doppler bins not a power of two", 64, 12, false, 8, 2, 0x8000, DPU_CFARPROCHWA_EINVAL},
    };
    // Counts accepted configurations so that each attempt uses channels that no accepted
    // configuration has taken.
    uint32_t accepted = 0;
    for (const Case &c : cases) {
        rig.setGeometry(c.rows, c.cols, c.log, accepted);
        rig.cfar.winLen = c.winLen;
        rig.cfar.guardLen = c.guardLen;
        rig.cfg.res.hwaMemOutDetList = reinterpret_cast<DPU_CFARProcHWA_CfarDetOutput *>(kAccelMem + c.listOffset);
        // The 128-column cases run as range by azimuth, which has no noise matrix, so only the
        // input area limits them.
        if (c.cols == 128) {
            rig.cfg.staticCfg.detectionHeatmapType = 0;
            rig.cfg.staticCfg.angleDimension = 1;
            rig.cfg.staticCfg.azimuthFftSize = 128;
            rig.cfg.staticCfg.elevationFftSize = 1;
        }
        if (c.cols == 12) {
            // Claims 16 bins while the matrix has 12, so the power-of-two check must refuse it.
            rig.cfg.staticCfg.log2NumDopplerBins = 4;
        }
        EXPECT_EQ(DPU_CFARProcHWA_config(rig.h, &rig.cfg), c.status) << c.what;
        accepted += c.status == 0 ? 1u : 0u;
    }
    // Fresh channels after the loop's accepted configurations.
    rig.setGeometry(kRows, kCols, false, accepted);
    rig.cfg.staticCfg.detectionHeatmapType = 2;
    EXPECT_EQ(DPU_CFARProcHWA_config(rig.h, &rig.cfg), DPU_CFARPROCHWA_EINVAL);
    rig.cfg.staticCfg.detectionHeatmapType = 0;
    rig.cfg.staticCfg.angleDimension = 1;
    rig.cfg.staticCfg.azimuthFftSize = 16;
    rig.cfg.staticCfg.elevationFftSize = 0;  // the z of every point would divide by it
    EXPECT_EQ(DPU_CFARProcHWA_config(rig.h, &rig.cfg), DPU_CFARPROCHWA_EINVAL);
    EXPECT_EQ(DPU_CFARProcHWA_config(nullptr, &rig.cfg), DPU_CFARPROCHWA_EINVAL);
    // A null accelerator handle makes init return null and report EINVAL through err.
    DPU_CFARProcHWA_InitParams bad{nullptr};
    int32_t err = 0;
    EXPECT_EQ(DPU_CFARProcHWA_init(&bad, &err), nullptr);
    EXPECT_EQ(err, DPU_CFARPROCHWA_EINVAL);
    DPU_CFARProcHWA_OutParams out;
    EXPECT_EQ(DPU_CFARProcHWA_process(nullptr, nullptr, nullptr, &out), DPU_CFARPROCHWA_EINVAL);
}

// Range by azimuth and elevation through the unit's configuration, with
// antennas 0.4 wavelength apart across (lambda/d 2.5) and 0.625 apart
// upwards (1.6): a target at azimuth az lies N sin(az) / 2.5 bins from the
// centre and one at elevation el N sin(el) / 1.6 bins below it (N = 16). A
// +-30 degree view in both keeps 3.2 bins across (bins -3..3) and 5 up and
// down. Cells (30 dB above the floor): azimuth +3 at level (kept, x/r =
// 2.5 x 3 / 16), azimuth +4 (dropped), elevation bin -4 (kept, z/r =
// 1.6 x 4 / 16 upwards), elevation bin +6 (dropped). Either spacing read for
// the other, or as half a wavelength, moves an edge past one of them.
SIM_TEST(CfarUnit, AngularViewAndPointsFollowEachConfiguredSpacing)
{
    Rig rig;
    // One elevation index per matrix cell. Index 8 (kCols / 2) is level.
    static uint8_t elevation[kRows * kCols];
    struct Target {
        uint32_t row;
        int32_t az, el;  // centred bins
        bool kept;
    } targets[] = {{10, 3, 0, true}, {20, 4, 0, false}, {30, 0, -4, true}, {40, 0, 6, false}};
    for (uint32_t i = 0; i < kRows * kCols; ++i) {
        gMatrix[i] = static_cast<uint32_t>(kFloor);
        elevation[i] = kCols / 2u;
    }
    for (const Target &t : targets) {
        // Column 8 + az. For example, azimuth +3 is column 11.
        const uint32_t cell = t.row * kCols + static_cast<uint32_t>(static_cast<int32_t>(kCols / 2u) + t.az);
        gMatrix[cell] = static_cast<uint32_t>(std::lround(kFloor * std::pow(10.0, 30.0 / 20.0)));
        // Elevation bins run downwards, so index 4 (bin -4) is a target above the horizon.
        elevation[cell] = static_cast<uint8_t>(static_cast<int32_t>(kCols / 2u) + t.el);
    }
    DPU_CFARProcHWA_StaticConfig &s = rig.cfg.staticCfg;
    s.detectionHeatmapType = 0;
    s.angleDimension = 2;
    s.azimuthFftSize = kCols;
    s.elevationFftSize = kCols;
    s.lambdaOverDistX = 2.5f;
    s.lambdaOverDistZ = 1.6f;
    // The unit reads each cell's elevation bin from this matrix.
    rig.cfg.res.elevationIndexMatrix = {0, sizeof elevation, elevation};
    rig.fovAoa = {-30.0f, 30.0f, -30.0f, 30.0f};
    ASSERT_EQ(DPU_CFARProcHWA_config(rig.h, &rig.cfg), 0);
    DPIF_PointCloudCartesianExt points[8];
    DPU_CFARProcHWA_InputParams in{};
    in.velocityInclusionThr = 100.0f;
    DPU_CFARProcHWA_OutParams out;
    std::memset(&out, 0, sizeof out);
    out.detObjOut = points;
    out.detObjOutMaxSize = 8;
    out.rangeProfile = gProfile;
    ASSERT_EQ(DPU_CFARProcHWA_process(rig.h, &rig.cfg.res.detMatrix, &in, &out), 0);
    ASSERT_EQ(out.numCfarDetectedPoints, 2u);
    for (uint32_t i = 0; i < 2u; ++i) {
        const DPIF_PointCloudCartesianExt &p = points[i];
        const double r = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
        // The two kept targets are told apart by range: row 10 is at 5 m and row 30 at 15 m.
        if (std::fabs(r - 10 * 0.5) < 0.01) {
            EXPECT_NEAR(p.x / r, 2.5 * 3 / 16, 1e-5);
            EXPECT_NEAR(p.z / r, 0.0, 1e-5);
        } else {
            EXPECT_NEAR(r, 30 * 0.5, 0.01);
            EXPECT_NEAR(p.x / r, 0.0, 1e-5);
            // 1.6 x 4 / 16 = 0.4, positive for bin -4 because elevation bins count downwards.
            EXPECT_NEAR(p.z / r, 1.6 * 4 / 16, 1e-5);
        }
    }
}
