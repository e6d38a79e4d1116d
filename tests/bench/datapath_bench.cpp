// Instruction counts of DBSCAN and the CFAR range-azimuth list on the
// emulated core (see CMakeLists.txt). The core's SysTick runs from the core
// clock (25 MHz) while a case runs; under -icount shift=0 every instruction
// is one nanosecond of virtual time, so one SysTick count is 40 instructions.
// Each case also prints a hash of its results.
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include <datapath/dpu/cfarproc/thresholddetect_internal.h>
#include <datapath/dpu/mpdproc/dbscan.h>

namespace {

// SysTick (Armv7-M system control space).
volatile uint32_t &reg(uint32_t address) { return *reinterpret_cast<volatile uint32_t *>(address); }
constexpr uint32_t kCsr = 0xE000E010u;
constexpr uint32_t kRvr = 0xE000E014u;
constexpr uint32_t kCvr = 0xE000E018u;
constexpr uint32_t kCsrEnable = 1u << 0;
constexpr uint32_t kCsrCoreClock = 1u << 2;
constexpr uint32_t kNsPerCount = 40u;  // 25 MHz core clock
constexpr uint32_t kFullCount = 0x00FFFFFFu;

// Counts the instructions of work() (to within a count, 40 instructions),
// with the runner's tick stopped meanwhile and restored afterwards.
template <typename Work>
uint32_t instructionsOf(Work work)
{
    const uint32_t csr = reg(kCsr);
    const uint32_t rvr = reg(kRvr);
    reg(kCsr) = 0u;
    reg(kRvr) = kFullCount;
    reg(kCvr) = 0u;
    reg(kCsr) = kCsrEnable | kCsrCoreClock;
    const uint32_t start = reg(kCvr);
    work();
    const uint32_t end = reg(kCvr);
    reg(kCsr) = 0u;
    reg(kRvr) = rvr;
    reg(kCvr) = 0u;
    reg(kCsr) = csr;
    return ((start - end) & kFullCount) * kNsPerCount;
}

uint32_t fnv(const void *data, size_t bytes, uint32_t h = 2166136261u)
{
    const auto *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < bytes; ++i) {
        h = (h ^ p[i]) * 16777619u;
    }
    return h;
}

uint32_t lcg(uint32_t &state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

void report(const char *name, uint32_t instructions, uint32_t hash)
{
    std::printf("bench %-40s %9lu instructions  results 0x%08lx\n", name, static_cast<unsigned long>(instructions),
                static_cast<unsigned long>(hash));
}

}  // namespace

// 50 points in five groups of ten, 0.3 m across, plus scatter; radius 0.5 m.
TEST(Bench, Dbscan50Points)
{
    DPIF_PointCloudCartesianExt points[50];
    uint32_t seed = 12345u;
    for (int i = 0; i < 50; ++i) {
        const float cx = -3.0f + 1.5f * static_cast<float>(i % 5);
        const float cy = 1.0f + 1.2f * static_cast<float>(i % 5);
        points[i].x = cx + 0.3f * static_cast<float>(lcg(seed) % 1000u) / 1000.0f;
        points[i].y = cy + 0.3f * static_cast<float>(lcg(seed) % 1000u) / 1000.0f;
        points[i].z = 0.0f;
        points[i].velocity = 0.0f;
        points[i].snr = 10.0f + static_cast<float>(i);
        points[i].noise = 0.0f;
    }
    static DBscanOutput output;
    const uint32_t n = instructionsOf([&] {
        dbscanOutputDataInit(&output);
        dbscan(points, 50, 0.5f, 3, &output);
    });
    EXPECT_EQ(output.numClusters, 5);
    report("Dbscan50Points", n, fnv(&output, sizeof output));
}

namespace {

constexpr uint32_t kRanges = 64;
constexpr uint32_t kAz = 32;

// 64 detections of a range-azimuth heat map, every refinement on.
struct RangeAzimuth {
    uint32_t matrix32[kRanges * kAz];
    uint16_t matrix16[kRanges * kAz];
    DPU_CFARProcHWA_CfarDetOutput list[64];
    uint32_t profile[kRanges];
    DPIF_PointCloudCartesianExt points[64];
    DPIF_PointCloudRngAzimElevDopInd indices[64];
    uint8_t dopIdx[kRanges * kAz];
    CFAR_DET_HWA_ListCtx ctx;
    DPIF_DetMatrix det;
    DPU_CFARProcHWA_InputParams in;
    DPU_CFARProcHWA_OutParams out;

    void init(bool log)
    {
        std::memset(this, 0, sizeof *this);
        uint32_t seed = 777u;
        for (uint32_t i = 0; i < kRanges * kAz; ++i) {
            matrix32[i] = 1000u + lcg(seed) % 500u;
            matrix16[i] = static_cast<uint16_t>(8000u + lcg(seed) % 900u);
            dopIdx[i] = static_cast<uint8_t>(lcg(seed) % 32u);
        }
        for (uint32_t k = 0; k < 64u; ++k) {
            const uint32_t r = 2u + (k * 7u) % (kRanges - 4u);
            const uint32_t a = 1u + (k * 5u) % (kAz - 2u);
            matrix32[r * kAz + a] = 200000u + 1000u * k;
            matrix16[r * kAz + a] = static_cast<uint16_t>(20000u + 100u * k);
            list[k].noise = log ? 9000u + k : 1200u + k;
            list[k].cellIdx = r & 0xFFFu;
            list[k].iterNum = a & 0xFFFu;
        }
        DPU_CFARProcHWA_StaticConfig &s = ctx.staticCfg;
        s.numRangeBins = kRanges;
        s.azimuthFftSize = kAz;
        s.elevationFftSize = 1;
        s.numDopplerBins = 32;
        s.log2NumDopplerBins = 5;
        s.rangeStep = 0.04f;
        s.dopplerStep = 0.13f;
        s.lambdaOverDistX = 2.0f;
        s.lambdaOverDistZ = 2.0f;
        s.angleDimension = 1;
        s.selectCoherentPeakInDopplerDim = 1;
        s.isDetMatrixLogScale = log;
        s.enableCfarPointCloudListWithIndices = true;
        ctx.cfarCfg.enableInterpRangeDom = true;
        ctx.cfarCfg.enableInterpAzimuthDom = true;
        ctx.detectionCfg.skipRightRange = 0;
        ctx.numHwaCfarObjs = 64;
        ctx.hwaMemOutDetList = list;
        ctx.dopplerIndexMatrix = dopIdx;
        det.data = log ? static_cast<void *>(matrix16) : static_cast<void *>(matrix32);
        in.velocityInclusionThr = 100.0f;
        out.detObjOut = points;
        out.detObjIndOut = indices;
        out.detObjOutMaxSize = 64;
        out.rangeProfile = profile;
    }
};

void rangeAzimuthCase(const char *name, bool log)
{
    static RangeAzimuth f;
    f.init(log);
    uint32_t count = 0;
    const uint32_t n = instructionsOf([&] { count = CFAR_DET_HWA_cfarRange_ProcList(&f.ctx, &f.det, &f.in, &f.out); });
    EXPECT_EQ(count, 64u);
    report(name, n, fnv(f.indices, sizeof f.indices, fnv(f.points, sizeof f.points)));
}

}  // namespace

TEST(Bench, CfarRangeAzimuthList64LogScale) { rangeAzimuthCase("CfarRangeAzimuthList64LogScale", true); }

TEST(Bench, CfarRangeAzimuthList64Linear) { rangeAzimuthCase("CfarRangeAzimuthList64Linear", false); }

// The counter itself: a loop of a known number of instructions.
TEST(Bench, CounterCalibration)
{
    uint32_t loops = 100000u;
    const uint32_t n = instructionsOf([&] { __asm volatile("1: subs %0, %0, #1\n bne 1b" : "+r"(loops)::"cc"); });
    report("CounterCalibration (200000 expected)", n, 0u);
}
