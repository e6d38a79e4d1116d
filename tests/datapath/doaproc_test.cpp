// Direction-of-arrival unit: what its configuration refuses, and which
// statistics its elevation follows, on radar cubes written straight into
// memory. (Its heat map on real data is shown by SceneToPointCloud's
// direction-of-arrival chain.)
#include <cmath>
#include <complex>
#include <cstring>

#include <datapath/dpu/doaproc/doaproc.h>
#include <kernel/dpl/SystemP.h>

#include "datapath_test_config.h"
#include "doaproc_config.h"
#include "radar_chain.h"
#include "sim/testing.h"

namespace {

alignas(8) uint32_t gCube[4 * 32 * 64];
uint32_t gMatrix[64 * 16];
uint8_t gDopplerIndex[64 * 16];
int32_t gWindow[4] = {131072, -131072, 131072, -131072};
Edma_IntrObject gIntr;

// One transmitter, four receivers, 64 range bins, 32 chirps, 16 azimuth
// bins, on gCube.
DPU_DoaProc_Config config(const Devices &d)
{
    DPU_DoaProc_Config c = doaUnitConfig(d, &gIntr, gWindow, sizeof gWindow, {1, 4, 64, 32, 16});
    c.hwRes.radarCube = {DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE, sizeof gCube, gCube};
    c.hwRes.detMatrix = {DPIF_DATAFORMAT_DETMATRIX_U32, sizeof gMatrix, gMatrix};
    c.hwRes.dopplerIndexMatrix = {0, sizeof gDopplerIndex, gDopplerIndex};
    return c;
}

// numTx transmitters of four receivers each in one row of the array (16
// chirps of each for two, 8 for three: the cube holds them).
void transmitters(DPU_DoaProc_Config &c, uint8_t numTx)
{
    const uint8_t v = static_cast<uint8_t>(numTx * 4u);
    c.staticCfg.numTxAntennas = numTx;
    c.staticCfg.numVirtualAntennas = v;
    c.staticCfg.numAntCol = v;
    c.staticCfg.numDopplerChirps = numTx == 2u ? 16u : 8u;
    c.hwRes.hwaCfg.doaRngGateCfg.dopFftCfg[0] = {v, 0, 1, 1, 0, 1};
}

// Opens the unit, configures it with c and runs one frame of c's radar cube.
void runFrame(const Devices &d, DPU_DoaProc_Config &c)
{
    DPU_DoaProc_InitParams init{d.hwa};
    int32_t err = 1;
    DPU_DoaProc_Handle h = DPU_DoaProc_init(&init, &err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(DPU_DoaProc_config(h, &c), SystemP_SUCCESS);
    DPU_DoaProc_RadarCubeSource src{};
    src.chunk[0].srcAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c.hwRes.radarCube.data));
    DPU_DoaProc_OutParams out{};
    ASSERT_EQ(DPU_DoaProc_process(h, &src, &c.hwRes.detMatrix, &out), SystemP_SUCCESS);
    EXPECT_EQ(out.stats.numProcess, 1u);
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
        {"receive-channel and time-division compensation: one vector RAM",
         [](DPU_DoaProc_Config &c) {
             c.staticCfg.isRxChGainPhaseCompensationEnabled = true;
             c.staticCfg.isTdmDopplerCompensationEnabled = true;
         },
         DPU_DOAPROC_EINVAL},
        {"two transmitters, how they share the chirps not stated",
         [](DPU_DoaProc_Config &c) { transmitters(c, 2); }, DPU_DOAPROC_ETXMUX},
        {"two transmitters in Doppler division",
         [](DPU_DoaProc_Config &c) {
             transmitters(c, 2);
             c.staticCfg.txMultiplexing = DPU_DOAPROC_TXMUX_DOPPLER;
         },
         DPU_DOAPROC_ETXMUX},
        {"BPM with time-division compensation",
         [](DPU_DoaProc_Config &c) {
             transmitters(c, 2);
             c.staticCfg.txMultiplexing = DPU_DOAPROC_TXMUX_BPM;
             c.staticCfg.isTdmDopplerCompensationEnabled = true;
         },
         DPU_DOAPROC_ETXMUX},
        {"BPM of three transmitters",
         [](DPU_DoaProc_Config &c) {
             transmitters(c, 3);
             c.staticCfg.txMultiplexing = DPU_DOAPROC_TXMUX_BPM;
         },
         DPU_DOAPROC_ETXMUX},
        {"multiplexing 4", [](DPU_DoaProc_Config &c) {
             transmitters(c, 2);
             c.staticCfg.txMultiplexing = 4;
         },
         DPU_DOAPROC_ETXMUX},
        {"time division and receive-channel compensation: one vector RAM",
         [](DPU_DoaProc_Config &c) {
             transmitters(c, 2);
             c.staticCfg.txMultiplexing = DPU_DOAPROC_TXMUX_TIME;
             c.staticCfg.isRxChGainPhaseCompensationEnabled = true;
             c.staticCfg.numRxAntennas = 3;
             c.staticCfg.numVirtualAntennas = 6;
             c.staticCfg.numAntCol = 6;
             c.hwRes.hwaCfg.doaRngGateCfg.dopFftCfg[0] = {6, 0, 1, 1, 0, 1};
         },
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

// Selection 2 (sum over Doppler, plus the index of the maximum): the heat map
// and the elevation follow the sums, as with selection 0. Two rows of one
// receiver each, a 4-point elevation FFT; in one range bin target A is one
// Doppler tone of amplitude 800 on both rows in phase (centred elevation bin
// 2, boresight), target B four tones of 700 with the lower row in antiphase
// (a phase step of pi between the rows: centred bin 0 whichever way the rows
// run). Two elements give the magnitudes |1 + e^(i(phi - 2 pi k / 4))|: 2 at
// the target's own bin, sqrt(2) in the bins beside it, 0 opposite. Maximum
// over Doppler: bin 2 holds 2 x 800, bin 0 2 x 700, bin 1 sqrt(2) x 800.
// Sum over Doppler: bin 0 holds 4 x 2 x 700 = 5600, bin 1
// sqrt(2) x (4 x 700 + 800) = 5091, bin 2 1600. The elevation index must be
// bin 0 (the sums'), not bin 2 (the maxima's).
SIM_TEST(DoaUnit, ElevationOfTheSumsWithSelectionTwo)
{
    constexpr uint32_t kRange = 8, kChirps = 32, kE = 4, kN = 16, kBin = 2;
    constexpr double kPi = 3.14159265358979323846;
    static uint32_t heatMap[kRange * kN];
    static uint8_t elevationIndex[kRange * kN];
    static uint8_t dopplerIndex[kRange * kN * kE];
    std::memset(gCube, 0, sizeof gCube);
    cmplx16ImRe_t *cube = reinterpret_cast<cmplx16ImRe_t *>(gCube);
    struct Tone {
        uint32_t dopplerBin;
        double amplitude, rowPhase;
    };
    const Tone tones[] = {{3, 800, 0}, {8, 700, kPi}, {12, 700, kPi}, {16, 700, kPi}, {20, 700, kPi}};
    for (uint32_t c = 0; c < kChirps; ++c) {
        for (uint32_t rx = 0; rx < 2; ++rx) {
            double re = 0, im = 0;
            for (const Tone &t : tones) {
                const double ph = 2.0 * kPi * t.dopplerBin * c / kChirps + rx * t.rowPhase;
                re += t.amplitude * std::cos(ph);
                im += t.amplitude * std::sin(ph);
            }
            cmplx16ImRe_t &x = cube[(c * 2u + rx) * kRange + kBin];
            x.real = static_cast<int16_t>(std::lround(re));
            x.imag = static_cast<int16_t>(std::lround(im));
        }
    }
    Devices d = openDevices();
    DPU_DoaProc_Config c = config(d);
    c.hwRes.hwaCfg.doaRngGateCfg.dopFftCfg[0] = {2, 0, 1, 1, 0, 1};  // receiver r: row r
    c.hwRes.radarCube.dataSize = kRange * kChirps * 2u * 4u;
    c.hwRes.detMatrix = {DPIF_DATAFORMAT_DETMATRIX_U32, sizeof heatMap, heatMap};
    c.hwRes.elevationIndexMatrix = {0, sizeof elevationIndex, elevationIndex};
    c.hwRes.dopplerIndexMatrix = {0, sizeof dopplerIndex, dopplerIndex};
    DPU_DoaProc_StaticConfig &s = c.staticCfg;
    s.numRxAntennas = 2;
    s.numVirtualAntennas = 2;
    s.numRangeBins = kRange;
    s.azimuthFftSize = kN;
    s.elevationFftSize = kE;
    s.angleDimension = 2;
    s.selectCoherentPeakInDopplerDim = 2;
    s.numAntRow = 2;
    s.numAntCol = 1;
    ASSERT_NO_FATAL_FAILURE(runFrame(d, c));
    for (uint32_t a = 0; a < kN; ++a) {
        EXPECT_EQ(elevationIndex[kBin * kN + a], 0u) << "azimuth bin " << a;
        EXPECT_GT(heatMap[kBin * kN + a], 0u);
        EXPECT_EQ(heatMap[(kBin + 1u) * kN + a], 0u);
    }
}

// Time-division frames of two transmitters from the front end: in every loop
// transmitter 1 fires one chirp period after transmitter 0, so a target
// moving at Doppler bin d (of N) has turned pi d / N further on transmitter
// 1's antennas than on transmitter 0's. The six virtual antennas (three
// receivers, transmitter 1 three half wavelengths beyond transmitter 0) run
// towards -x as the datapath notes prescribe, so a target at azimuth az puts
// its heat-map maximum at the centred bin N/2 + N sin(az) / 2. With the
// unit's compensation the fast targets land there as the still one does:
// the peak, interpolated by a parabola through the bins beside it, within
// 1 degree of the target's azimuth (the main lobe of six antennas spans
// about 21 of the 64 bins, so the parabola's own error is far below that);
// without it the fastest (d = 12 of 32) would be 0.125 in sine (4 bins, about
// 7 degrees) off.
SIM_TEST(DoaUnit, MovingTargetsOfTimeDivisionFramesKeepTheirAzimuth)
{
    constexpr uint32_t kTx = 2, kRx = 3, kV = kTx * kRx, kSamples = 64, kLoops = 32, kN = 64;
    constexpr double kPi = 3.14159265358979323846;
    namespace fe = sim::frontend;
    Devices d = openDevices();
    RangeCase rc;
    rc.tx = kTx;
    rc.rx = kRx;
    rc.samples = kSamples;
    rc.chirpEvents = kLoops;
    rc.scaledStages = 6;
    RangeRig range;
    ASSERT_EQ(range.configure(d, rc), SystemP_SUCCESS);
    const fe::ChirpConfig chirps = range.chirpConfig();
    const double rangeStep = rangeOfBin(chirps, 1.0);
    struct Target {
        double range, velocity, azimuthDeg;
    } targets[] = {{3.3, 0.0, 20.0}, {5.9, 11.6, 10.0}, {8.6, -9.1, -25.0}, {11.4, 6.3, 0.0}, {13.8, -11.8, 35.0}};
    fe::Scene scene;
    for (uint32_t r = 0; r < kRx; ++r) {
        scene.rx_given[r] = true;
        scene.rx[r] = {-static_cast<double>(r), 0.0};
    }
    scene.tx_given[0] = scene.tx_given[1] = true;
    scene.tx[0] = {0.0, 0.0};
    scene.tx[1] = {-static_cast<double>(kRx), 0.0};
    for (const Target &t : targets) {
        scene.targets.push_back({rangeAtReset(t.range, t.velocity), t.velocity, t.azimuthDeg, 0.0, 300});
    }
    scene.noise_sigma = 2;
    fe::set_scene(scene);
    ASSERT_EQ(range.runFrame(chirps), SystemP_SUCCESS);

    static uint32_t heatMap[kSamples * kN];
    static uint8_t dopplerIndex[kSamples * kN];
    static int32_t window[kV];
    for (uint32_t n = 0; n < kV; ++n) {
        window[n] = (n & 1u) ? -131072 : 131072;  // centres the spectrum
    }
    DPU_DoaProc_Config c = doaUnitConfig(d, &gIntr, window, sizeof window, {kTx, kRx, kSamples, kLoops, kN});
    c.hwRes.radarCube = range.cfg.hwRes.radarCube;
    c.hwRes.detMatrix = {DPIF_DATAFORMAT_DETMATRIX_U32, sizeof heatMap, heatMap};
    c.hwRes.dopplerIndexMatrix = {0, sizeof dopplerIndex, dopplerIndex};
    DPU_DoaProc_StaticConfig &s = c.staticCfg;
    s.txMultiplexing = DPU_DOAPROC_TXMUX_TIME;
    ASSERT_NO_FATAL_FAILURE(runFrame(d, c));

    for (const Target &t : targets) {
        // The target's cell: the strongest of its range bin and the two beside.
        const uint32_t r0 = static_cast<uint32_t>(std::lround(t.range / rangeStep));
        uint32_t bestR = r0, bestA = 0;
        for (uint32_t r = r0 - 1u; r <= r0 + 1u; ++r) {
            for (uint32_t a = 0; a < kN; ++a) {
                if (heatMap[r * kN + a] > heatMap[bestR * kN + bestA]) {
                    bestR = r;
                    bestA = a;
                }
            }
        }
        const double L = heatMap[bestR * kN + ((bestA + kN - 1u) % kN)];
        const double R = heatMap[bestR * kN + ((bestA + 1u) % kN)];
        const double p = heatMap[bestR * kN + bestA];
        const double sine = (static_cast<double>(bestA) + (R - L) / (4.0 * p - 2.0 * L - 2.0 * R) - kN / 2.0) * 2.0 / kN;
        EXPECT_NEAR(std::asin(sine) * 180.0 / kPi, t.azimuthDeg, 1.0)
            << "target at " << t.range << " m, " << t.velocity << " m/s, " << t.azimuthDeg << " degrees";
    }
}

// Time-division compensation on frames written straight into the cube, one
// moving target per range bin: in every loop of numTx chirps transmitter k
// fires k chirp periods after transmitter 0, so a target at Doppler bin d of
// the N loops has turned a further 2 pi d k / (N numTx) on transmitter k's
// virtual antennas (k x numRx to k x numRx + numRx - 1, columns of the array
// towards -x: a target at sine u advances pi u per column). A BPM cube holds
// both transmitters' symbols at the pair's time: no such turn. Compensated,
// every target's heat-map row is the spectrum of a plane wave at u over the
// V antennas: its peak, interpolated by a parabola through the bins beside
// it, must read what the same interpolation reads from the exact spectrum of
// that plane wave (double precision) to within 0.002 in sine. A transmitter
// turned by the wrong number of slots (the third by the second's phase) or
// the wrong Doppler bin (with static clutter removal the spectra start at
// bin 1) moves the peak by 0.015 in sine or more.
SIM_TEST(DoaUnit, TimeDivisionCompensationTurnsEachTransmitterByItsSlots)
{
    constexpr uint32_t kRange = 8, kLoops = 16, kN = 32;
    constexpr double kPi = 3.14159265358979323846;
    static uint32_t heatMap[kRange * kN];
    static uint8_t dopplerIndex[kRange * kN];
    struct Target {
        uint32_t rangeBin;
        int32_t dopplerBin;
        double sine;
    };
    const Target targets[] = {{2, 3, 0.3}, {5, -5, -0.45}, {6, 7, 0.1}};
    struct Frame {
        const char *what;
        uint8_t numTx;
        uint8_t txMultiplexing;
        bool tdmFlag, clutterRemoval;
    };
    const Frame frames[] = {
        {"three transmitters in time division", 3, DPU_DOAPROC_TXMUX_TIME, false, false},
        {"two in time division (the older flag), static clutter removal", 2, DPU_DOAPROC_TXMUX_NOT_STATED, true,
         true},
        {"two in BPM", 2, DPU_DOAPROC_TXMUX_BPM, false, false},
    };
    constexpr uint32_t kRx = 3;
    Devices d = openDevices();
    uint32_t k = 0;  // every frame's configuration on EDMA channels of its own
    for (const Frame &f : frames) {
        const uint32_t V = f.numTx * kRx;
        const bool bpm = f.txMultiplexing == DPU_DOAPROC_TXMUX_BPM;
        std::memset(gCube, 0, sizeof gCube);
        cmplx16ImRe_t *cube = reinterpret_cast<cmplx16ImRe_t *>(gCube);
        for (const Target &t : targets) {
            for (uint32_t l = 0; l < kLoops; ++l) {
                for (uint32_t k = 0; k < V; ++k) {
                    const uint32_t slot = bpm ? 0u : k / kRx;
                    const double ph = 2.0 * kPi * t.dopplerBin * (l * f.numTx + slot) / (kLoops * f.numTx) +
                                      kPi * t.sine * k;
                    cmplx16ImRe_t &x = cube[(l * V + k) * kRange + t.rangeBin];
                    x.real = static_cast<int16_t>(std::lround(1000.0 * std::cos(ph)));
                    x.imag = static_cast<int16_t>(std::lround(1000.0 * std::sin(ph)));
                }
            }
        }
        static int32_t window[9];
        for (uint32_t n = 0; n < V; ++n) {
            window[n] = (n & 1u) ? -131072 : 131072;  // centres the spectrum
        }
        DPU_DoaProc_Config c = doaUnitConfig(d, &gIntr, window, V * 4u, {f.numTx, kRx, kRange, kLoops, kN});
        c.hwRes.radarCube = {DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE, kRange * kLoops * V * 4u, gCube};
        c.hwRes.detMatrix = {DPIF_DATAFORMAT_DETMATRIX_U32, sizeof heatMap, heatMap};
        c.hwRes.dopplerIndexMatrix = {0, sizeof dopplerIndex, dopplerIndex};
        static Edma_IntrObject intr[3];
        c.hwRes.edmaCfg.intrObj = &intr[k];
        if (k > 0u) {
            DPU_DoaProc_EdmaCfg &e = c.hwRes.edmaCfg;
            const uint32_t ch = 21u + 4u * k;
            const uint16_t sh = static_cast<uint16_t>(75u + 5u * k);
            e.edmaIn.chunk[0] = {ch, 0, sh, 0, 0, 0};
            e.edmaHotSig = {ch + 1u, 0, static_cast<uint16_t>(sh + 1u), 0, 0, 0};
            e.edmaDetMatOut = {15u + k, 0, static_cast<uint16_t>(sh + 2u), 0, 0, 0};
            e.dopIndMatOut = {ch + 2u, 0, static_cast<uint16_t>(sh + 3u), 0, 0, 0};
            e.elevIndMatOut = {ch + 3u, 0, static_cast<uint16_t>(sh + 4u), 0, 0, 0};
        }
        ++k;
        c.staticCfg.txMultiplexing = f.txMultiplexing;
        c.staticCfg.isTdmDopplerCompensationEnabled = f.tdmFlag;
        c.staticCfg.isStaticClutterRemovalEnabled = f.clutterRemoval;
        ASSERT_NO_FATAL_FAILURE(runFrame(d, c)) << f.what;
        // The parabola's peak over bins of magnitudes m (the largest bin a).
        auto interpolated = [&](auto &&mag) {
            uint32_t a = 0;
            for (uint32_t b = 1; b < kN; ++b) {
                a = mag(b) > mag(a) ? b : a;
            }
            const double L = mag((a + kN - 1u) % kN), R = mag((a + 1u) % kN), p = mag(a);
            return 2.0 * (a + (R - L) / (4.0 * p - 2.0 * L - 2.0 * R) - kN / 2.0) / kN;
        };
        for (const Target &t : targets) {
            const double exact = interpolated([&](uint32_t b) {
                std::complex<double> sum = 0;
                for (uint32_t k = 0; k < V; ++k) {
                    sum += ((k & 1u) ? -1.0 : 1.0) * std::polar(1.0, kPi * t.sine * k - 2.0 * kPi * b * k / kN);
                }
                return std::abs(sum);
            });
            const double measured =
                interpolated([&](uint32_t b) { return static_cast<double>(heatMap[t.rangeBin * kN + b]); });
            EXPECT_NEAR(measured, exact, 0.002) << f.what << ": target at Doppler bin " << t.dopplerBin << ", sine "
                                                << t.sine;
        }
    }
}
