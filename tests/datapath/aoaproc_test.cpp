// Angle-of-arrival unit: points written into a radar cube from the textbook
// model of a virtual array (antenna phases from the direction, Doppler phase
// from each transmitter's time slot) come out at the azimuth-elevation bins of
// their directions; what configuration and a frame refuse.
#include <cmath>
#include <cstring>

#include <datapath/dpu/aoaproc/aoaproc.h>
#include <kernel/dpl/SystemP.h>

#include "aoaproc_config.h"
#include "datapath_test_config.h"
#include "sim/testing.h"

namespace {

constexpr uint32_t kRange = 16;
constexpr uint32_t kChirps = 16;  // per transmitter; also the Doppler FFT size
constexpr uint32_t kAz = 8;
constexpr uint32_t kEl = 4;
constexpr uint32_t kPoints = 6;
constexpr double kPi = 3.14159265358979323846;

// Virtual antenna k (transmitter k / numRx, receiver k % numRx) sits at
// (column, row) in half wavelengths: the receivers at (0, 1) and (1, 0), the
// second transmitter one column to the right of the first. With one
// transmitter four receivers take the same four places.
constexpr int kCol[4] = {0, 1, 1, 2};
constexpr int kRow[4] = {1, 0, 1, 0};

struct Target {
    uint16_t rangeBin;
    int16_t dopplerBin;  // signed: -N/2 .. N/2 - 1
    double u;            // sin(azimuth) x cos(elevation)
    double v;            // sin(elevation)
};

// Five gates (the fifth runs in the extra single pass); gate 0 holds two points.
const Target kScene[kPoints] = {
    {3, 6, 0.25, 0.5}, {3, -5, -0.5, 0.0}, {7, 7, 0.0, -0.5}, {10, -8, 0.75, 0.5}, {12, 2, -0.25, 0.0},
    {14, -7, 0.5, -0.5},
};
const uint16_t kGateRanges[5] = {3, 7, 10, 12, 14};
const uint16_t kGatePoints[5] = {2, 1, 1, 1, 1};

alignas(8) cmplx16ImRe_t gCube[kChirps * 4 * kRange];
alignas(8) cmplx32ImRe_t gAngleMat[kPoints * 6];
uint32_t gResult[kPoints];
int32_t gWindow[kChirps];
cmplx32ImRe_t gVector[kChirps];
uint16_t gGates;
uint16_t gRangeIdx[8];
uint16_t gCounts[8];
int16_t gDopplerIdx[kRange * kPoints];
cmplx32ImRe_t gScratch[6];
Edma_IntrObject gIntr;

// Expected bin of a direction: the antenna phase per column is pi x u, per row
// pi x v; an N-point FFT puts a phase step w at bin w N / 2 pi. The
// alternating column signs of the gathered array move azimuth by N / 2.
uint32_t expectedBin(const Target &t)
{
    const long az = std::lround(t.u * kAz / 2.0 + kAz / 2.0);
    const long el = std::lround(t.v * kEl / 2.0);
    return static_cast<uint32_t>(((el % static_cast<long>(kEl)) + kEl) % kEl) * kAz +
           static_cast<uint32_t>(((az % static_cast<long>(kAz)) + kAz) % kAz);
}

void writeCube(uint32_t numTx, uint32_t numRx)
{
    std::memset(gCube, 0, sizeof gCube);
    const double amp = 300.0;
    for (const Target &t : kScene) {
        for (uint32_t c = 0; c < kChirps; ++c) {
            for (uint32_t tx = 0; tx < numTx; ++tx) {
                for (uint32_t rx = 0; rx < numRx; ++rx) {
                    const uint32_t k = tx * numRx + rx;
                    const double slot = static_cast<double>(c * numTx + tx);
                    const double phase = kPi * (t.u * kCol[k] + t.v * kRow[k]) +
                                         2.0 * kPi * t.dopplerBin * slot / (kChirps * numTx);
                    cmplx16ImRe_t &s = gCube[((c * numTx + tx) * numRx + rx) * kRange + t.rangeBin];
                    s.real = static_cast<int16_t>(s.real + std::lround(amp * std::cos(phase)));
                    s.imag = static_cast<int16_t>(s.imag + std::lround(amp * std::sin(phase)));
                }
            }
        }
    }
}

// Per Doppler bin a, the second transmitter's half-slot lag undone:
// exp(-j pi a / N) with a signed, Q20, declared imaginary word first.
void writeVector(bool compensate)
{
    for (uint32_t a = 0; a < kChirps; ++a) {
        const double as = a < kChirps / 2 ? a : static_cast<double>(a) - kChirps;
        const double ph = compensate ? -kPi * as / kChirps : 0.0;
        gVector[a].real = static_cast<int32_t>(std::lround(1048576.0 * std::cos(ph)));
        gVector[a].imag = static_cast<int32_t>(std::lround(1048576.0 * std::sin(ph)));
    }
}

// The scene's selection and the (rectangular) Doppler window.
void writeSelection()
{
    for (int32_t &w : gWindow) {
        w = 131072;  // on-grid Doppler bins stay single bins
    }
    gGates = 5;
    std::memset(gDopplerIdx, 0, sizeof gDopplerIdx);
    uint32_t p = 0;
    for (uint32_t g = 0; g < 5; ++g) {
        gRangeIdx[g] = kGateRanges[g];
        gCounts[g] = kGatePoints[g];
        for (uint32_t i = 0; i < kGatePoints[g]; ++i, ++p) {
            gDopplerIdx[kGateRanges[g] * kPoints + i] = kScene[p].dopplerBin;  // negative: taken modulo N
        }
    }
}

DPU_AoAProcHWA_Config config(const Devices &d, uint32_t numTx, bool is16b)
{
    DPU_AoAProcHWA_Config c =
        aoaUnitConfig(d, {DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE, sizeof gCube, gCube},
                      {gAngleMat, sizeof gAngleMat, gResult, &gGates, gRangeIdx, gCounts, gDopplerIdx, gScratch,
                       kPoints, &gIntr});
    DPU_AoAProcHWA_HwaCfg &h = c.hwRes.hwaCfg;
    h.window = gWindow;
    h.windowSize = sizeof gWindow;
    h.vectorRam = numTx == 2 ? gVector : nullptr;
    h.vectorRamSize = numTx == 2 ? sizeof gVector : 0;
    h.paramSetStartIdx = 4;
    h.hwaDmaTriggerDoppPing = 0;
    h.hwaDmaTriggerDoppPong = 1;
    h.hwaDmaTriggerAoAPing = 2;
    h.hwaDmaTriggerAoAPong = 3;
    DPU_AoAProcHWA_StaticConfig &s = c.staticCfg;
    s.numTxAntennas = static_cast<uint8_t>(numTx);
    s.numRxAntennas = static_cast<uint8_t>(4 / numTx);
    s.numRangeBins = kRange;
    s.numDopplerChirps = kChirps;
    s.numDopplerBins = kChirps;
    s.log2NumDopplerBins = 4;
    s.doppFFT_is16b = is16b ? 1 : 0;
    s.azimuthFFTSize = kAz;
    s.log2NumAzimuthBins = 3;
    s.elevationFFTSize = kEl;
    s.log2NumElevationBins = 2;
    return c;
}

// One frame of the scene; returns how many points came out at their bins.
uint32_t runScene(uint32_t numTx, bool is16b, bool compensate)
{
    Devices d = openDevices();
    writeCube(numTx, 4 / numTx);
    writeVector(compensate);
    writeSelection();
    std::memset(gResult, 0xFF, sizeof gResult);
    DPU_AoAProcHWA_InitParams init{d.hwa};
    int32_t err = 1;
    DPU_AoAProcHWA_Handle h = DPU_AoAProcHWA_init(&init, &err);
    EXPECT_EQ(err, 0);
    DPU_AoAProcHWA_Config c = config(d, numTx, is16b);
    const int32_t status = DPU_AoAProcHWA_config(h, &c);
    EXPECT_EQ(status, SystemP_SUCCESS);
    if (status != SystemP_SUCCESS) {
        return 0;
    }
    DPU_AoAProcHWA_OutParams out{};
    EXPECT_EQ(DPU_AoAProcHWA_Dopplerprocess(h, &out), SystemP_SUCCESS);
    // Each gathered symbol is the Doppler DFT of 16 chirps of amplitude 300:
    // 4800, in the accelerator's units (x256 for 32-bit spectra), for both
    // transmitters' antennas (the compensation has unit magnitude).
    const double want = 300.0 * kChirps * (is16b ? 1.0 : 256.0);
    for (uint32_t i = 0; i < kPoints; ++i) {
        for (uint32_t el = 1; el <= 4; ++el) {
            double re = 0.0;
            double im = 0.0;
            if (is16b) {
                const cmplx16ImRe_t &x = reinterpret_cast<const cmplx16ImRe_t *>(gAngleMat)[i * 6 + el];
                re = x.real;
                im = x.imag;
            } else {
                re = gAngleMat[i * 6 + el].real;
                im = gAngleMat[i * 6 + el].imag;
            }
            EXPECT_NEAR(std::hypot(re, im), want, 0.01 * want) << "point " << i << " element " << el;
        }
    }
    EXPECT_EQ(DPU_AoAProcHWA_AoAprocess(h, &out), SystemP_SUCCESS);
    uint32_t right = 0;
    for (uint32_t i = 0; i < kPoints; ++i) {
        right += gResult[i] == expectedBin(kScene[i]) ? 1u : 0u;
        if (compensate || numTx == 1) {
            EXPECT_EQ(gResult[i], expectedBin(kScene[i])) << "point " << i;
        }
    }
    EXPECT_EQ(DPU_AoAProcHWA_deinit(h), SystemP_SUCCESS);
    return right;
}

}  // namespace

SIM_TEST(AoaUnit, TwoTransmittersCompensated32Bit)
{
    EXPECT_EQ(runScene(2, false, true), kPoints);
}

SIM_TEST(AoaUnit, TwoTransmittersCompensated16Bit)
{
    EXPECT_EQ(runScene(2, true, true), kPoints);
}

SIM_TEST(AoaUnit, TwoTransmittersUncompensatedMissTheMovingPoints)
{
    // Every point moves fast enough (|Doppler bin| >= 5 of 16, except one at
    // 2) that the second transmitter's lag of pi x bin / 16 moves its peak.
    EXPECT_LE(runScene(2, false, false), 1u);
}

SIM_TEST(AoaUnit, OneTransmitterReadsTheFftBanks)
{
    EXPECT_EQ(runScene(1, false, false), kPoints);
}

SIM_TEST(AoaUnit, ConfigurationChecks)
{
    Devices d = openDevices();
    DPU_AoAProcHWA_InitParams init{d.hwa};
    int32_t err = 1;
    DPU_AoAProcHWA_Handle h = DPU_AoAProcHWA_init(&init, &err);
    ASSERT_EQ(err, 0);
    writeSelection();
    struct Case {
        const char *what;
        void (*spoil)(DPU_AoAProcHWA_Config &);
        int32_t status;
    };
    const Case cases[] = {
        {"no window", [](DPU_AoAProcHWA_Config &c) { c.hwRes.hwaCfg.window = nullptr; }, DPU_AOAPROCHWA_EINVAL},
        {"no cube", [](DPU_AoAProcHWA_Config &c) { c.hwRes.radar_1D_FFT_Cube.data = nullptr; },
         DPU_AOAPROCHWA_EINVAL},
        {"cube not of format 6", [](DPU_AoAProcHWA_Config &c) { c.hwRes.radar_1D_FFT_Cube.datafmt = 1; },
         DPU_AOAPROCHWA_ECUBEFORMAT},
        {"a gate's input above 16 KiB (4 antennas x 1040 chirps x 4 bytes)",
         [](DPU_AoAProcHWA_Config &c) { c.staticCfg.numDopplerChirps = 1040; }, DPU_AOAPROCHWA_EEXCEEDHWAMEM},
        // 4 antennas x 1024 bins x 2 bytes would pass; the 8-byte elements do not fit.
        {"32-bit Doppler spectra of 4 antennas x 1024 bins above a bank",
         [](DPU_AoAProcHWA_Config &c) {
             c.staticCfg.numDopplerBins = 1024;
             c.staticCfg.log2NumDopplerBins = 10;
         },
         DPU_AOAPROCHWA_EEXCEEDHWAMEM},
        {"16-bit Doppler spectra of 4 antennas x 2048 bins above a bank",
         [](DPU_AoAProcHWA_Config &c) {
             c.staticCfg.doppFFT_is16b = 1;
             c.staticCfg.numDopplerBins = 2048;
             c.staticCfg.log2NumDopplerBins = 11;
         },
         DPU_AOAPROCHWA_EEXCEEDHWAMEM},
        {"odd range bins", [](DPU_AoAProcHWA_Config &c) { c.staticCfg.numRangeBins = 15; }, DPU_AOAPROCHWA_EINVAL},
        {"window of 15 coefficients", [](DPU_AoAProcHWA_Config &c) { c.hwRes.hwaCfg.windowSize -= 4; },
         DPU_AOAPROCHWA_EWINDOWSIZE},
        {"symmetric window stored whole", [](DPU_AoAProcHWA_Config &c) { c.hwRes.hwaCfg.winSym = 1; },
         DPU_AOAPROCHWA_EWINDOWSIZE},
        {"odd point count: the pong path would wait for ever",
         [](DPU_AoAProcHWA_Config &c) { c.maxDetmatrix_res.max_num_points = 5; }, DPU_AOAPROCHWA_EINVAL},
        {"compensation vector shorter than the Doppler bins",
         [](DPU_AoAProcHWA_Config &c) { c.hwRes.hwaCfg.vectorRamSize = 8; }, DPU_AOAPROCHWA_EINVAL},
        {"compensation vector not at entry 0", [](DPU_AoAProcHWA_Config &c) { c.hwRes.hwaCfg.vecRamOffset = 2; },
         DPU_AOAPROCHWA_EINVAL},
        {"three transmitters", [](DPU_AoAProcHWA_Config &c) {
             c.staticCfg.numTxAntennas = 3;
             c.staticCfg.numVirtualAntennas = 6;
         },
         DPU_AOAPROCHWA_EINVAL},
        {"array of 7 elements", [](DPU_AoAProcHWA_Config &c) { c.maxDetmatrix_res.antenna_array_elements = 7; },
         DPU_AOAPROCHWA_EINVAL},
        {"angle matrix one row short", [](DPU_AoAProcHWA_Config &c) { c.hwRes.angleMat.dataSize -= 48; },
         DPU_AOAPROCHWA_EINVAL},
    };
    for (const Case &k : cases) {
        DPU_AoAProcHWA_Config cfg = config(d, 2, false);
        k.spoil(cfg);
        EXPECT_EQ(DPU_AoAProcHWA_config(h, &cfg), k.status) << k.what;
    }
    DPU_AoAProcHWA_Config cfg = config(d, 2, false);
    EXPECT_EQ(DPU_AoAProcHWA_config(nullptr, &cfg), DPU_AOAPROCHWA_EINVAL);
    EXPECT_EQ(DPU_AoAProcHWA_init(nullptr, &err), nullptr);
    EXPECT_EQ(err, DPU_AOAPROCHWA_EINVAL);
    EXPECT_EQ(DPU_AoAProcHWA_deinit(nullptr), DPU_AOAPROCHWA_EINVAL);
}

SIM_TEST(AoaUnit, RefusedFramesReturnAndTouchNothing)
{
    Devices d = openDevices();
    writeCube(2, 2);
    writeVector(true);
    writeSelection();
    DPU_AoAProcHWA_InitParams init{d.hwa};
    int32_t err = 1;
    DPU_AoAProcHWA_Handle h = DPU_AoAProcHWA_init(&init, &err);
    DPU_AoAProcHWA_Config c = config(d, 2, false);
    ASSERT_EQ(DPU_AoAProcHWA_config(h, &c), SystemP_SUCCESS);
    std::memset(gAngleMat, 0x5A, sizeof gAngleMat);
    DPU_AoAProcHWA_OutParams out{};
    EXPECT_EQ(DPU_AoAProcHWA_Dopplerprocess(nullptr, &out), DPU_AOAPROCHWA_EINVAL);
    EXPECT_EQ(DPU_AoAProcHWA_AoAprocess(nullptr, &out), DPU_AOAPROCHWA_EINVAL);
    struct Frame {
        const char *what;
        uint16_t gates;
        uint16_t range0;
        uint16_t count0;
    };
    const Frame frames[] = {
        {"no gate", 0, 3, 2},
        {"one gate: the ping-pong loops would never start", 1, 3, 2},
        {"range bin 16 of 16 (256 would wrap to 0 as a byte)", 5, 16, 2},
        {"a gate with more points than the frame", 5, 3, 7},
    };
    for (const Frame &f : frames) {
        writeSelection();
        gGates = f.gates;
        gRangeIdx[0] = f.range0;
        gCounts[0] = f.count0;
        EXPECT_EQ(DPU_AoAProcHWA_Dopplerprocess(h, &out), DPU_AOAPROCHWA_EINVAL) << f.what;
        const uint8_t *m = reinterpret_cast<const uint8_t *>(gAngleMat);
        for (size_t i = 0; i < sizeof gAngleMat; ++i) {
            ASSERT_EQ(m[i], 0x5A) << f.what;
        }
    }
    // Too many points in all: the ones beyond the frame's six are dropped, and
    // the rows before them stay right.
    writeSelection();
    gCounts[4] = 3;  // gate 4 asks for 3 points where one row is left
    gDopplerIdx[14 * kPoints + 1] = 3;
    gDopplerIdx[14 * kPoints + 2] = 4;
    std::memset(gResult, 0xFF, sizeof gResult);
    ASSERT_EQ(DPU_AoAProcHWA_Dopplerprocess(h, &out), SystemP_SUCCESS);
    ASSERT_EQ(DPU_AoAProcHWA_AoAprocess(h, &out), SystemP_SUCCESS);
    for (uint32_t i = 0; i < kPoints; ++i) {
        EXPECT_EQ(gResult[i], expectedBin(kScene[i])) << "point " << i;
    }
}
