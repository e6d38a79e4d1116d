// The Doppler unit on the simulated device: on-grid Doppler tones of known
// amplitude and arbitrary phase on every virtual antenna must give each
// row's maximum at the tone's Doppler bin, with the value the engine's units
// predict from the textbook windowed DFT (V · 256 · a · Σw, a 16-bit cube
// sample counting 256); both intermediate widths agree; the unit's result
// does not depend on accelerator state another unit left; and the whole
// chain from a scene through the front end, the range and the Doppler unit
// puts two targets where FMCW physics puts them.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include <kernel/dpl/SystemP.h>

#include "radar_chain.h"
#include "sim/cpu.h"
#include "sim/testing.h"

namespace {

constexpr uint32_t kBins = 16;
constexpr uint8_t kTx = 2;
constexpr uint8_t kRx = 2;
constexpr double kAmp = 500;
alignas(8) int16_t gCube[32 * kTx * kRx * kBins * 2];

uint32_t dopplerBinOf(uint32_t rangeBin, uint32_t n) { return (rangeBin * 5u + 1u) % n; }

// Cube of `chirps` chirps: range bin r carries a tone at Doppler bin
// dopplerBinOf(r) on every virtual antenna, each with its own phase.
void fillCube(uint32_t chirps, uint32_t n)
{
    const uint32_t V = kTx * kRx;
    for (uint32_t c = 0; c < chirps; ++c) {
        for (uint32_t v = 0; v < V; ++v) {
            for (uint32_t r = 0; r < kBins; ++r) {
                const double phase = 2 * M_PI * dopplerBinOf(r, n) * c / n + 0.7 * v + 1.3 * r;
                int16_t *sample = &gCube[((c * V + v) * kBins + r) * 2];
                sample[0] = static_cast<int16_t>(std::lround(kAmp * std::sin(phase)));  // imaginary first
                sample[1] = static_cast<int16_t>(std::lround(kAmp * std::cos(phase)));
            }
        }
    }
}

// windowSum: the sum of the Doppler window's coefficients the unit applies.
void expectRowsPeakAtTheirTones(double windowSum, const std::vector<uint32_t> &m, uint32_t n)
{
    const double expected = kTx * kRx * 256.0 * kAmp * windowSum;
    for (uint32_t r = 0; r < kBins; ++r) {
        uint32_t best = 0;
        for (uint32_t d = 1; d < n; ++d) {
            if (m[r * n + d] > m[r * n + best]) {
                best = d;
            }
        }
        EXPECT_EQ(best, dopplerBinOf(r, n)) << "range bin " << r;
        EXPECT_NEAR(m[r * n + best], expected, 0.002 * expected) << "range bin " << r;
    }
}

void reopenEdma(Devices &d)
{
    EDMA_close(d.edma);
    EDMA_init();
    const EDMA_Params params = {1u};
    d.edma = EDMA_open(0, &params);
}

}  // namespace

SIM_TEST(DopplerProc, TonesPeakAtTheirBinsOnBothPaths)
{
    Devices d = openDevices();
    fillCube(32, 32);
    DopplerRig wide;
    ASSERT_EQ(wide.configure(d, gCube, kTx, kRx, kBins, 32, 0), SystemP_SUCCESS);
    ASSERT_EQ(wide.process(), SystemP_SUCCESS);
    const std::vector<uint32_t> m32 = wide.matrix();
    expectRowsPeakAtTheirTones(wide.windowSum(), m32, 32);

    reopenEdma(d);
    DopplerRig narrow;
    ASSERT_EQ(narrow.configure(d, gCube, kTx, kRx, kBins, 32, 1), SystemP_SUCCESS);
    ASSERT_EQ(narrow.process(), SystemP_SUCCESS);
    const std::vector<uint32_t> m16 = narrow.matrix();
    expectRowsPeakAtTheirTones(narrow.windowSum(), m16, 32);
    // The 16-bit spectra lose their 8 low bits (at most half a count of 256
    // per component and antenna): every cell within that of the 32-bit one.
    for (size_t i = 0; i < m32.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(m16[i]), static_cast<double>(m32[i]), kTx * kRx * 256.0) << "cell " << i;
    }
}

SIM_TEST(DopplerProc, SixteenChirpsRunWithoutWindow)
{
    Devices d = openDevices();
    fillCube(16, 16);
    DopplerRig rig;
    ASSERT_EQ(rig.configure(d, gCube, kTx, kRx, kBins, 16, 0), SystemP_SUCCESS);
    ASSERT_EQ(rig.process(), SystemP_SUCCESS);
    // The rig loads a Hann window (coefficient sum about 8 for 16 chirps),
    // but with 16 bins (log2 4) the unit must not apply it: every chirp
    // counts 1, the coefficient sum is 16.
    expectRowsPeakAtTheirTones(16.0, rig.matrix(), 16);
}

SIM_TEST(DopplerProc, AnotherUnitsStateChangesNothing)
{
    Devices d = openDevices();
    fillCube(32, 32);
    DopplerRig rig;
    ASSERT_EQ(rig.configure(d, gCube, kTx, kRx, kBins, 32, 0), SystemP_SUCCESS);
    ASSERT_EQ(rig.process(), SystemP_SUCCESS);
    const std::vector<uint32_t> first = rig.matrix();
    // What another unit leaves: a sum divider, other loops and sets, and
    // other coefficients over this unit's window RAM.
    HWA_CommonConfig cc;
    std::memset(&cc, 0, sizeof cc);
    cc.configMask = HWA_COMMONCONFIG_MASK_FFTSUMDIV | HWA_COMMONCONFIG_MASK_NUMLOOPS |
                    HWA_COMMONCONFIG_MASK_PARAMSTARTIDX | HWA_COMMONCONFIG_MASK_PARAMSTOPIDX;
    cc.fftConfig.fftSumDiv = 5;
    cc.numLoops = 3;
    ASSERT_EQ(HWA_configCommon(d.hwa, &cc), SystemP_SUCCESS);
    std::vector<int32_t> junk(16, 9000);
    ASSERT_EQ(HWA_configRam(d.hwa, HWA_RAM_TYPE_WINDOW_RAM, reinterpret_cast<uint8_t *>(junk.data()), 64, 512 * 4),
              SystemP_SUCCESS);
    ASSERT_EQ(rig.process(), SystemP_SUCCESS);
    EXPECT_EQ(rig.matrix(), first);
}

SIM_TEST(DopplerProc, RefusesConfigurationsThatDoNotFit)
{
    Devices d = openDevices();
    const struct {
        const char *what;
        void (*change)(DPU_DopplerProcHWA_Config &);
        int32_t status;
    } cases[] = {
        // A bank holds two range bins: 3 x 4 antennas of 256 chirps need 24 KiB.
        {"two range bins of 256 chirps x 12 antennas", [](DPU_DopplerProcHWA_Config &f) {
             f.staticCfg.numTxAntennas = 3; f.staticCfg.numRxAntennas = 4; f.staticCfg.numVirtualAntennas = 12;
             f.staticCfg.numDopplerChirps = 256;
         }, DPU_DOPPLERPROCHWA_EEXCEEDHWAMEM},
        // Two 16-bit spectra of 2 x 4 antennas and 1024 bins need 64 KiB.
        {"two 16-bit spectra of 8 antennas x 1024 bins", [](DPU_DopplerProcHWA_Config &f) {
             f.staticCfg.numRxAntennas = 4; f.staticCfg.numVirtualAntennas = 8; f.staticCfg.numDopplerBins = 1024;
             f.staticCfg.log2NumDopplerBins = 10; f.staticCfg.doppFFT_is16b = 1;
         }, DPU_DOPPLERPROCHWA_EEXCEEDHWAMEM},
        {"3 x 4 antennas of 128 chirps fit (the window does not)", [](DPU_DopplerProcHWA_Config &f) {
             f.staticCfg.numTxAntennas = 3; f.staticCfg.numRxAntennas = 4; f.staticCfg.numVirtualAntennas = 12;
             f.staticCfg.numDopplerChirps = 128; f.staticCfg.numDopplerBins = 128; f.staticCfg.log2NumDopplerBins = 7;
             f.hwRes.detMatrix.dataSize = 16 * 128 * 4; f.staticCfg.doppFFT_is16b = 1;
         }, DPU_DOPPLERPROCHWA_EWINDSIZE},
        {"6 range bins", [](DPU_DopplerProcHWA_Config &f) { f.staticCfg.numRangeBins = 6; }, DPU_DOPPLERPROCHWA_EINVAL},
        {"7 range bins", [](DPU_DopplerProcHWA_Config &f) { f.staticCfg.numRangeBins = 7; }, DPU_DOPPLERPROCHWA_EINVAL},
        {"matrix one byte short", [](DPU_DopplerProcHWA_Config &f) { f.hwRes.detMatrix.dataSize -= 1; },
         DPU_DOPPLERPROCHWA_EDETM_SIZE},
        {"window size", [](DPU_DopplerProcHWA_Config &f) { f.hwRes.hwaCfg.windowSize += 4; },
         DPU_DOPPLERPROCHWA_EWINDSIZE},
        {"cube format", [](DPU_DopplerProcHWA_Config &f) { f.hwRes.radar_1D_FFT_Cube.datafmt = 1; },
         DPU_DOPPLERPROCHWA_EINVALID_RADARCUBE_FORMAT},
        {"matrix format", [](DPU_DopplerProcHWA_Config &f) { f.hwRes.detMatrix.datafmt = 6; },
         DPU_DOPPLERPROCHWA_EINVALID_DETMATRIX_FORMAT},
    };
    for (const auto &tc : cases) {
        DopplerRig rig;
        // A configuration that fits (16 range bins of 32 chirps, 2 x 2 antennas), then one change.
        ASSERT_EQ(rig.configure(d, gCube, kTx, kRx, kBins, 32, 0), SystemP_SUCCESS);
        DPU_DopplerProcHWA_Config f = rig.cfg;
        tc.change(f);
        EXPECT_EQ(DPU_DopplerProcHWA_config(rig.handle, &f), tc.status) << tc.what;
        reopenEdma(d);
    }
    EXPECT_EQ(DPU_DopplerProcHWA_process(nullptr, nullptr), DPU_DOPPLERPROCHWA_EINVAL);
}

// Two targets, through the front end, the range unit and the Doppler unit.
SIM_TEST(RadarChain, TwoTargetsLandAtTheirRangeAndDopplerBins)
{
    namespace fe = sim::frontend;
    Devices d = openDevices();
    RangeCase c;
    c.rx = 2;
    c.chirpEvents = 32;
    RangeRig range;
    ASSERT_EQ(range.configure(d, c), SystemP_SUCCESS);
    const fe::ChirpConfig chirps = range.chirpConfig();
    const struct {
        uint32_t rangeBin;
        int dopplerBin;
        double amplitude;
    } targets[] = {{10, 3, 300}, {40, -2, 150}};
    // Targets move from the device's reset: place them at their bins when the
    // frame starts (the set-up before it takes longer in a debug build).
    fe::Scene s;
    for (const auto &t : targets) {
        const double v = velocityOfBin(chirps, t.dopplerBin, 32);
        s.targets.push_back({rangeAtReset(rangeOfBin(chirps, t.rangeBin), v), v, 0, 0, t.amplitude});
    }
    s.noise_sigma = 2;
    fe::set_scene(s);
    ASSERT_EQ(range.runFrame(chirps), SystemP_SUCCESS);

    DopplerRig doppler;
    ASSERT_EQ(doppler.configure(d, range.cfg.hwRes.radarCube.data, 1, 2, 256, 32, 0), SystemP_SUCCESS);
    ASSERT_EQ(doppler.process(), SystemP_SUCCESS);
    const std::vector<uint32_t> m = doppler.matrix();
    double smallest = 0;
    // Expected cell: the textbook beat of each chirp c, A cos(2 pi (S tau t_n +
    // f0 tau)) with tau = 2 R(t) / c taken at each sample's own time t (the
    // scene's R0 + v t from the reset), through the windowed range DFT at the
    // target's bin and the windowed Doppler DFT at its Doppler bin, in double
    // precision; both receivers alike. The beat carries the Doppler shift
    // 2 v / lambda (0.06 of a range bin for the first target) and moves
    // within the chirp and from chirp to chirp: taking the motion at each
    // chirp's start only would lose that shift and change the first target's
    // cell by 0.5 %. Within 0.1 %: the rest is rounding in the units and the
    // noise (0.03 % seen).
    const double fs = chirps.sample_rate_khz * 1e3, slope = chirps.slope_khz_per_us * 1e9;
    const double f0 = chirps.start_freq_mhz * 1e6, period = chirps.chirp_period_ns * 1e-9;
    const double scale = std::ldexp(1.0, c.outputShift - c.scaledStages);
    for (size_t i = 0; i < 2; ++i) {
        const auto &t = targets[i];
        const fe::Target &st = s.targets[i];
        const uint32_t bin = static_cast<uint32_t>((t.dopplerBin + 32) % 32);
        std::complex<double> cell = 0;
        for (uint32_t chirp = 0; chirp < 32; ++chirp) {
            std::complex<double> peak = 0;
            for (uint32_t n = 0; n < c.samples; ++n) {
                const double tn = n / fs;
                const double tau = 2.0 * (st.range_m + st.velocity_mps * (range.frontEndStart + chirp * period + tn)) /
                                   fe::kSpeedOfLight;
                const double turns = slope * tau * tn + f0 * tau - static_cast<double>(t.rangeBin) * n / c.samples;
                peak += range.windowAt(n) * t.amplitude / 2 * std::polar(1.0, 2.0 * M_PI * (turns - std::floor(turns)));
            }
            cell += doppler.windowAt(chirp) * peak * std::polar(1.0, -2.0 * M_PI * bin * chirp / 32.0);
        }
        const double expected = 2 * 256.0 * scale * std::abs(cell);
        EXPECT_NEAR(m[t.rangeBin * 32 + bin], expected, 0.001 * expected) << "target at range bin " << t.rangeBin;
        smallest = smallest == 0 ? expected : std::min(smallest, expected);
    }
    // Every cell of the positive range half away from both targets is far
    // below the weaker one. (The range migration within the frame widens a
    // target's Doppler skirt: three bins either side are left out. The beat
    // lies up to about 0.15 of a bin off the grid, depending on when the frame
    // starts, and the range window's leakage of such a tone is still 0.7 %
    // three bins away, 1.4 % of the weaker target for the stronger one: three
    // range bins either side are left out as well.)
    for (uint32_t r = 0; r < 128; ++r) {
        for (uint32_t dd = 0; dd < 32; ++dd) {
            bool nearTarget = false;
            for (const auto &u : targets) {
                const int dr = static_cast<int>(r) - static_cast<int>(u.rangeBin);
                const int db = (static_cast<int>(dd) - (u.dopplerBin + 32) % 32 + 48) % 32 - 16;
                nearTarget = nearTarget || (std::abs(dr) <= 3 && std::abs(db) <= 3);
            }
            if (!nearTarget) {
                ASSERT_LT(m[r * 32 + dd], 0.01 * smallest) << "cell " << r << ", " << dd;
            }
        }
    }
}
