// The range unit on the simulated device, fed by the simulated radar front
// end: a target at the range of bin k0 is a real tone A·cos(2πk0·n/N + φ) on
// every receive channel, so its range spectrum must peak at bin k0 with
// |X| = A/2 · Σw · 2^(shift - scaled stages) (textbook windowed DFT of a
// real on-grid tone), half of that in its neighbours, and almost nothing
// elsewhere except the mirror bin N - k0 (the unit keeps all N bins of the
// real FFT). Cases: ping and pong paths, one and two transmitters, BPM,
// major and minor cubes, the output shift's saturation, refused layouts.
#include <cmath>
#include <complex>
#include <cstring>

#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SystemP.h>

#include "hw_access.h"

#include "radar_chain.h"
#include "sim/testing.h"

namespace {

namespace fe = sim::frontend;
constexpr double kK0 = 20;
constexpr double kA = 2000;
constexpr double kC = fe::kSpeedOfLight;
constexpr double kPi = 3.14159265358979323846;

void setScene(const fe::ChirpConfig &chirps, double azimuth = 0, double velocity = 0)
{
    fe::Scene s;
    s.targets.push_back({rangeAtReset(rangeOfBin(chirps, kK0), velocity), velocity, azimuth, 0, kA});
    fe::set_scene(s);
}

// The spectrum of one (chirp, tx, rx) row against the windowed tone.
void expectTone(const Cube &cube, uint32_t chirp, uint32_t t, uint32_t r, double peak)
{
    const uint32_t n = cube.bins;
    const uint32_t k0 = static_cast<uint32_t>(kK0);
    SCOPED_TRACE(::testing::Message() << "chirp " << chirp << " tx " << t << " rx " << r);
    EXPECT_NEAR(cube.mag(chirp, t, r, k0), peak, 0.001 * peak);
    for (uint32_t k : {k0 - 1u, k0 + 1u}) {
        EXPECT_NEAR(cube.mag(chirp, t, r, k), peak / 2, 0.02 * peak) << "neighbour " << k;
    }
    for (uint32_t k = 0; k < n; ++k) {
        const double fromTone = std::fabs(static_cast<double>(k) - kK0);
        const double fromMirror = std::fabs(static_cast<double>(k) - (n - kK0));
        if (fromTone <= 1 || fromMirror <= 2) {
            continue;
        }
        // The symmetric Hann window of the kit leaks 0.13 % two bins away.
        const double limit = fromTone == 2 ? 0.002 : 0.001;
        EXPECT_LT(cube.mag(chirp, t, r, k), limit * peak) << "bin " << k;
    }
}

// Each case on instances of its own: an accepted configuration keeps its channels.
void runToneCase(const RangeCase &c)
{
    Devices d = openDevices();
    RangeRig rig;
    ASSERT_EQ(rig.configure(d, c), SystemP_SUCCESS);
    const fe::ChirpConfig chirps = rig.chirpConfig();
    setScene(chirps);
    ASSERT_EQ(rig.runFrame(chirps), SystemP_SUCCESS);
    const Cube cube = rig.major();
    const double peak = kA / 2 * rig.windowSum() * std::ldexp(1.0, c.outputShift - c.scaledStages);
    for (uint32_t chirp = 0; chirp < c.chirpEvents; ++chirp) {
        for (uint32_t t = 0; t < c.tx; ++t) {
            for (uint32_t r = 0; r < c.rx; ++r) {
                expectTone(cube, chirp, t, r, peak);
            }
        }
    }
    EXPECT_EQ(DPU_RangeProcHWA_deinit(rig.handle), SystemP_SUCCESS);
    EXPECT_EQ(HWA_close(d.hwa), SystemP_SUCCESS);
    EDMA_close(d.edma);
}

// The BPM frames of these tests: two transmitters, four chirp events, the
// other settings the rig's defaults (one receiver).
void configureBpm(RangeRig &rig)
{
    RangeCase c;
    c.tx = 2;
    c.chirpEvents = 4;
    c.bpm = true;
    ASSERT_EQ(rig.configure(openDevices(), c), SystemP_SUCCESS);
}

}  // namespace

SIM_TEST(RangeProc, ToneInEveryRowOfTheCube)
{
    const struct {
        const char *what;
        RangeCase c;
    } cases[] = {
        {"ping and pong paths", {.chirpEvents = 8}},
        {"two transmitters and three receivers", {.tx = 2, .rx = 3, .chirpEvents = 4}},
        {"one path with unscaled stages", {.rx = 2, .chirpEvents = 1, .scaledStages = 4, .outputShift = 1}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        runToneCase(k.c);
    }
}

SIM_TEST(RangeProc, BpmSlotsHoldSumAndDifference)
{
    // Transmitter 1 lies half a wavelength (at the start frequency f0) from
    // transmitter 0 towards -x (the front end's default, one receiver): at 30
    // degrees azimuth its round trip is longer by dt = (lambda0 / 4) / c, so
    // its tone lags theta = 2 pi f dt more, f the carrier at the window's
    // centre, f0 + S (N - 1) / (2 fs) (a quarter turn, a little more as the
    // chirp rises): x1 = x0 e^(j theta). The slots hold x0 + x1 and x0 - x1:
    // magnitudes 2 cos(theta/2) and 2 sin(theta/2) times one tone's, ratio
    // (1 + e^(j theta)) / (1 - e^(j theta)) = j cot(theta/2): the sum leads
    // the difference by a quarter turn.
    RangeRig rig;
    ASSERT_NO_FATAL_FAILURE(configureBpm(rig));
    const RangeCase &c = rig.c;
    uint8_t sets = 0;
    EXPECT_EQ(DPU_RangeProcHWA_GetNumUsedHwaParamSets(rig.handle, &sets), SystemP_SUCCESS);
    EXPECT_EQ(sets, 4u);
    const fe::ChirpConfig chirps = rig.chirpConfig();
    setScene(chirps, 30);
    ASSERT_EQ(rig.runFrame(chirps), SystemP_SUCCESS);
    const Cube cube = rig.major();
    const double f0 = chirps.start_freq_mhz * 1e6;
    const double f = f0 + chirps.slope_khz_per_us * 1e9 * (c.samples - 1) / (2.0 * chirps.sample_rate_khz * 1e3);
    const double dt = (kC / f0 / 4.0) / kC;
    const double theta = 2.0 * M_PI * f * dt;
    const double tone = kA / 2 * rig.windowSum() * std::ldexp(1.0, c.outputShift - c.scaledStages);
    const uint32_t k0 = static_cast<uint32_t>(kK0);
    for (uint32_t chirp = 0; chirp < c.chirpEvents; ++chirp) {
        expectTone(cube, chirp, 0, 0, tone * 2.0 * std::cos(theta / 2));
        expectTone(cube, chirp, 1, 0, tone * 2.0 * std::sin(theta / 2));
        const double sumPhase = std::atan2(cube.imag(chirp, 0, 0, k0), cube.real(chirp, 0, 0, k0));
        const double diffPhase = std::atan2(cube.imag(chirp, 1, 0, k0), cube.real(chirp, 1, 0, k0));
        EXPECT_NEAR(std::remainder(sumPhase - diffPhase - M_PI / 2, 2 * M_PI), 0.0, 0.02);
    }
}

// BPM frames from the front end: both transmitters in every chirp, transmitter
// 1 inverted in the second chirp of each pair, so a still target's pair is
// s0 + s1 and s0 - s1 and the unit's 2-point transform gives 2 s0 and 2 s1.
// Transmitter 1 lies half a wavelength along +x (one receiver): at 30 degrees
// azimuth its echo is s1 = rho s0, rho = e^(-j theta) (theta from the path
// difference at the carrier at the window's centre, about a quarter turn).
// A target moving by psi per chirp turns the second chirp by e = e^(j psi)
// before the decode (no Doppler compensation is possible there): the slots
// hold s0 (1 + e) + s1 (1 - e) and s0 (1 - e) + s1 (1 + e): each transmitter
// leaks into the other's slot by |tan(psi / 2)|. At psi = pi/2 with
// rho = -j the first slot empties: (1 + j) - j (1 - j) = 0. Within a chirp
// the Doppler frequency 2 v / lambda0 moves the tone by 2 v N / (lambda0 fs)
// bins, and over the frame the target moves v t (range migration, a bin being
// rangeOfBin(1)): the window's gain there scales both slots. Like the antennas' path
// difference, the chirp-to-chirp phase is taken at the carrier f at the
// window's centre: psi f / f0 (psi the phase at f0).
SIM_TEST(RangeProc, BpmFramesDecodeIntoTheTransmittersSlotsUntilTheTargetMoves)
{
    // One target per case, each in its own range bin; four times a tone's
    // amplitude fits the cube.
    constexpr double kAmplitude = kA / 2;
    const struct {
        double bin, psi;
    } cases[] = {{20, 0.0}, {44, kPi / 4}, {68, kPi / 2}};
    RangeRig rig;
    ASSERT_NO_FATAL_FAILURE(configureBpm(rig));
    const RangeCase &c = rig.c;
    fe::ChirpConfig chirps = rig.chirpConfig();
    chirps.tx_mode = fe::kTxModeBpm;
    const double f0 = chirps.start_freq_mhz * 1e6, lambda0 = kC / f0;
    fe::Scene s;
    for (const auto &tc : cases) {
        const double v = tc.psi * lambda0 / (4.0 * kPi * chirps.chirp_period_ns * 1e-9);
        s.targets.push_back({rangeAtReset(rangeOfBin(chirps, tc.bin), v), v, 30, 0, kAmplitude});
    }
    s.tx_given[0] = s.tx_given[1] = true;
    s.tx[0] = {0.0, 0.0};
    s.tx[1] = {1.0, 0.0};
    fe::set_scene(s);
    ASSERT_EQ(rig.runFrame(chirps), SystemP_SUCCESS);
    const Cube cube = rig.major();
    const double f = f0 + chirps.slope_khz_per_us * 1e9 * (c.samples - 1) / (2.0 * chirps.sample_rate_khz * 1e3);
    const double theta = 2.0 * kPi * f * (lambda0 / 2.0 * std::sin(kPi / 6)) / kC;
    const double tone = kAmplitude / 2 * rig.windowSum() * std::ldexp(1.0, c.outputShift - c.scaledStages);
    for (const auto &tc : cases) {
        SCOPED_TRACE(::testing::Message() << "Doppler phase per chirp " << tc.psi);
        const double v = tc.psi * lambda0 / (4.0 * kPi * chirps.chirp_period_ns * 1e-9);
        const double shift = 2.0 * v * c.samples / (lambda0 * chirps.sample_rate_khz * 1e3);
        const std::complex<double> rho = std::polar(1.0, -theta), e = std::polar(1.0, tc.psi * f / f0);
        const std::complex<double> slot0 = (1.0 + e) + rho * (1.0 - e), slot1 = (1.0 - e) + rho * (1.0 + e);
        const uint32_t k = static_cast<uint32_t>(tc.bin);
        for (uint32_t pair = 0; pair < c.chirpEvents; ++pair) {
            const double t = (2.0 * pair + 0.5) * chirps.chirp_period_ns * 1e-9;  // the pair's middle, from the start
            const double gain = rig.windowGain(shift + v * t / rangeOfBin(chirps, 1.0));
            const std::complex<double> got0(cube.real(pair, 0, 0, k), cube.imag(pair, 0, 0, k));
            const std::complex<double> got1(cube.real(pair, 1, 0, k), cube.imag(pair, 1, 0, k));
            EXPECT_NEAR(std::abs(got0), gain * tone * std::abs(slot0), 0.005 * tone) << "pair " << pair;
            EXPECT_NEAR(std::abs(got1), gain * tone * std::abs(slot1), 0.005 * tone) << "pair " << pair;
            if (std::abs(slot0) > 0.5) {
                EXPECT_NEAR(std::remainder(std::arg(got1 / got0) - std::arg(slot1 / slot0), 2 * kPi), 0.0, 0.02)
                    << "pair " << pair;
            }
        }
    }
}

SIM_TEST(RangeProc, OutputShiftSaturatesTheCube)
{
    // 2^(shift - scaled) = 4: the peak would be 4 · 12750 per magnitude, far
    // beyond 16 bits: the larger component sits at the limit.
    Devices d = openDevices();
    RangeCase c;
    c.chirpEvents = 2;
    c.scaledStages = 6;
    RangeRig rig;
    ASSERT_EQ(rig.configure(d, c), SystemP_SUCCESS);
    const fe::ChirpConfig chirps = rig.chirpConfig();
    setScene(chirps);
    ASSERT_EQ(rig.runFrame(chirps), SystemP_SUCCESS);
    const Cube cube = rig.major();
    const uint32_t k0 = static_cast<uint32_t>(kK0);
    for (uint32_t chirp = 0; chirp < 2; ++chirp) {
        const int re = cube.real(chirp, 0, 0, k0);
        const int im = cube.imag(chirp, 0, 0, k0);
        EXPECT_TRUE(re == 32767 || re == -32768 || im == 32767 || im == -32768) << re << " " << im;
    }
}

SIM_TEST(RangeProc, MinorCubeTakesTheFirstChirpsOfTheFrame)
{
    Devices d = openDevices();
    RangeCase c;
    c.chirpEvents = 8;
    c.minor = true;
    c.minorChirps = 2;
    RangeRig rig;
    ASSERT_EQ(rig.configure(d, c), SystemP_SUCCESS);
    const fe::ChirpConfig chirps = rig.chirpConfig();
    setScene(chirps, 0, 1.0);  // moving: every chirp differs
    ASSERT_EQ(rig.runFrame(chirps), SystemP_SUCCESS);
    const Cube major = rig.major();
    const Cube minor = rig.minor();
    for (uint32_t chirp = 0; chirp < 2; ++chirp) {
        for (uint32_t k = 0; k < c.samples; ++k) {
            ASSERT_EQ(minor.real(chirp, 0, 0, k), major.real(chirp, 0, 0, k)) << chirp << " " << k;
            ASSERT_EQ(minor.imag(chirp, 0, 0, k), major.imag(chirp, 0, 0, k)) << chirp << " " << k;
        }
    }
    EXPECT_EQ(minor.mag(2, 0, 0, static_cast<uint32_t>(kK0)), 0.0);
}

SIM_TEST(RangeProc, LowPowerMinorSlotAdvancesWithTheFrames)
{
    Devices d = openDevices();
    RangeCase c;
    c.chirpEvents = 4;
    c.chirpsPerProc = 8;
    c.minor = true;
    c.major = false;
    c.minorChirps = 2;
    c.lowPower = 1;
    c.framesPerMinorProc = 2;
    RangeRig rig;
    // The major cube must hold what a frame writes; with major motion off it is not used.
    ASSERT_EQ(rig.configure(d, c), SystemP_SUCCESS);
    fe::ChirpConfig chirps = rig.chirpConfig();
    setScene(chirps, 0, 1.0);
    ASSERT_EQ(rig.runFrame(chirps), SystemP_SUCCESS);
    const Cube first = rig.minor();
    ASSERT_EQ(rig.runFrame(chirps), SystemP_SUCCESS);
    const Cube second = rig.minor();
    const uint32_t k0 = static_cast<uint32_t>(kK0);
    const double peak = kA / 2 * rig.windowSum() * std::ldexp(1.0, c.outputShift - c.scaledStages);
    // Frame 1 fills slot 0 (chirps 0-1), frame 2 slot 1 (chirps 2-3).
    for (uint32_t chirp = 0; chirp < 4; ++chirp) {
        EXPECT_NEAR(second.mag(chirp, 0, 0, k0), peak, 0.001 * peak) << chirp;
    }
    EXPECT_EQ(first.mag(2, 0, 0, k0), 0.0);
    EXPECT_EQ(second.mag(4, 0, 0, k0), 0.0);
    EXPECT_EQ(second.real(0, 0, 0, k0), first.real(0, 0, 0, k0));
    EXPECT_NE(second.real(2, 0, 0, k0), second.real(0, 0, 0, k0));  // a later frame, a moved target
}

SIM_TEST(RangeProc, RefusesWhatItWouldReadOrWriteWrongly)
{
    const struct {
        const char *what;
        void (*change)(DPU_RangeProcHWA_Config &);
        int32_t status;
    } cases[] = {
        {"complex ADC format", [](DPU_RangeProcHWA_Config &f) { f.staticCfg.ADCBufData.dataProperty.dataFmt = 0; },
         DPU_RANGEPROCHWA_EADCBUF},
        {"receive stride with a gap",
         [](DPU_RangeProcHWA_Config &f) {
             f.staticCfg.ADCBufData.dataProperty.rxChanOffset[1] = 1024;
             f.staticCfg.ADCBufData.dataProperty.rxChanOffset[2] = 2048;
         },
         DPU_RANGEPROCHWA_EADCBUF},
        {"interleaved receive channels",
         [](DPU_RangeProcHWA_Config &f) { f.staticCfg.ADCBufData.dataProperty.interleave = 1; },
         DPU_RANGEPROCHWA_EADCBUF},
        {"odd chirp events", [](DPU_RangeProcHWA_Config &f) { f.staticCfg.numDopplerChirpsPerFrame = 3; },
         DPU_RANGEPROCHWA_EINVAL},
        {"frame longer than the cube",
         [](DPU_RangeProcHWA_Config &f) { f.staticCfg.numDopplerChirpsPerFrame = 8; }, DPU_RANGEPROCHWA_ERADARCUBE},
        {"more minor chirps than chirp events",
         [](DPU_RangeProcHWA_Config &f) {
             f.staticCfg.enableMinorMotion = true;
             f.staticCfg.numMinorMotionChirpsPerFrame = 6;
         },
         DPU_RANGEPROCHWA_EINVAL},
        {"nine scaled stages of 256 bins",
         [](DPU_RangeProcHWA_Config &f) { f.staticCfg.rangeFFTtuning.numLastButterflyStagesToScale = 9; },
         DPU_RANGEPROCHWA_EBUTTERFLY},
        {"window size", [](DPU_RangeProcHWA_Config &f) { f.staticCfg.windowSize += 4; }, DPU_RANGEPROCHWA_EWINDOW},
    };
    Devices d = openDevices();
    for (const auto &tc : cases) {
        RangeCase c;
        c.rx = 3;
        c.chirpEvents = 4;
        RangeRig rig;
        rig.fill(d, c);
        tc.change(rig.cfg);
        // Refused before anything is allocated or programmed.
        EXPECT_EQ(DPU_RangeProcHWA_config(rig.handle, &rig.cfg), tc.status) << tc.what;
    }
}

SIM_TEST(RangeProc, ControlAndProcessArguments)
{
    Devices d = openDevices();
    RangeRig rig;
    ASSERT_EQ(rig.configure(d, RangeCase{}), SystemP_SUCCESS);
    EXPECT_EQ(DPU_RangeProcHWA_control(rig.handle, DPU_RangeProcHWA_Cmd_dcRangeCfg, nullptr, 0), DPU_RANGEPROCHWA_ECMD);
    EXPECT_EQ(DPU_RangeProcHWA_control(nullptr, DPU_RangeProcHWA_Cmd_triggerProc, nullptr, 0), DPU_RANGEPROCHWA_EINVAL);
    EXPECT_EQ(DPU_RangeProcHWA_process(rig.handle, nullptr), DPU_RANGEPROCHWA_EINVAL);
    DPU_RangeProcHWA_InitParams init = {nullptr};
    int32_t err = 0;
    EXPECT_EQ(DPU_RangeProcHWA_init(&init, &err), nullptr);
    EXPECT_EQ(err, DPU_RANGEPROCHWA_EINVAL);
}

SIM_TEST(RangeProc, MajorOffMinorOnEndsTheFrameWithTheMinorChirps)
{
    // Without a major cube the major output copies one dummy word per chirp
    // event (to keep the chain running) and the frame ends with the minor
    // output's last chirp.
    Devices d = openDevices();
    RangeCase c;
    c.chirpEvents = 4;
    c.major = false;
    c.minor = true;
    c.minorChirps = 4;
    RangeRig rig;
    ASSERT_EQ(rig.configure(d, c), SystemP_SUCCESS);
    rig.cfg.hwRes.edmaOutCfg.dummySrc = 0x5A5A1234u;
    const fe::ChirpConfig chirps = rig.chirpConfig();
    setScene(chirps);
    ASSERT_EQ(rig.runFrame(chirps), SystemP_SUCCESS);
    EXPECT_EQ(rig.cfg.hwRes.edmaOutCfg.dummyDst, 0x5A5A1234u);
    const Cube minor = rig.minor();
    const double peak = kA / 2 * rig.windowSum() * std::ldexp(1.0, c.outputShift - c.scaledStages);
    for (uint32_t chirp = 0; chirp < 4; ++chirp) {
        expectTone(minor, chirp, 0, 0, peak);
    }
    EXPECT_EQ(rig.major().mag(0, 0, 0, static_cast<uint32_t>(kK0)), 0.0);
}

SIM_TEST(RangeProc, AnotherUnitsStateChangesNothing)
{
    Devices d = openDevices();
    RangeCase c;
    c.chirpEvents = 2;
    RangeRig rig;
    ASSERT_EQ(rig.configure(d, c), SystemP_SUCCESS);
    const fe::ChirpConfig chirps = rig.chirpConfig();
    setScene(chirps);  // a still target: every frame alike
    ASSERT_EQ(rig.runFrame(chirps), SystemP_SUCCESS);
    const std::vector<int32_t> first = rig.major().words;
    // What another unit leaves behind: other loops, sets and sum divider,
    // and other coefficients over this unit's window.
    HWA_CommonConfig cc;
    std::memset(&cc, 0, sizeof cc);
    cc.configMask = HWA_COMMONCONFIG_MASK_FFTSUMDIV | HWA_COMMONCONFIG_MASK_NUMLOOPS |
                    HWA_COMMONCONFIG_MASK_PARAMSTARTIDX | HWA_COMMONCONFIG_MASK_PARAMSTOPIDX;
    cc.fftConfig.fftSumDiv = 5;
    cc.numLoops = 7;
    cc.paramStartIdx = 4;
    cc.paramStopIdx = 9;
    ASSERT_EQ(HWA_configCommon(d.hwa, &cc), SystemP_SUCCESS);
    std::vector<int32_t> junk(128, 70000);
    ASSERT_EQ(HWA_configRam(d.hwa, HWA_RAM_TYPE_WINDOW_RAM, reinterpret_cast<uint8_t *>(junk.data()), 512, 0),
              SystemP_SUCCESS);
    ASSERT_EQ(rig.runFrame(chirps), SystemP_SUCCESS);
    EXPECT_EQ(rig.major().words, first);
}

SIM_TEST(RangeProc, OneMinorChirpOfTwoPathsKeepsItsPlaceFrameAfterFrame)
{
    // One minor path fed by the ping path only: its decimation channel sees
    // half the chirp events, forwards the first and swallows the rest, so
    // every frame forwards its own chirp 0 (no drift across frames).
    Devices d = openDevices();
    RangeCase c;
    c.chirpEvents = 4;
    c.minor = true;
    c.minorChirps = 1;
    RangeRig rig;
    ASSERT_EQ(rig.configure(d, c), SystemP_SUCCESS);
    const fe::ChirpConfig chirps = rig.chirpConfig();
    setScene(chirps, 0, 1.0);
    std::vector<Cube> majors;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(rig.runFrame(chirps), SystemP_SUCCESS);
        majors.push_back(rig.major());
    }
    const Cube minor = rig.minor();
    for (uint32_t frame = 0; frame < 3; ++frame) {
        for (uint32_t k = 0; k < c.samples; ++k) {
            ASSERT_EQ(minor.real(frame, 0, 0, k), majors[frame].real(0, 0, 0, k)) << "frame " << frame << " bin " << k;
            ASSERT_EQ(minor.imag(frame, 0, 0, k), majors[frame].imag(0, 0, 0, k)) << "frame " << frame << " bin " << k;
        }
    }
}

namespace {

struct MidFrameControl {
    DPU_RangeProcHWA_Handle handle;
    int32_t status[2];
    uint32_t calls;
};

// A timer interrupt in the middle of the frame asks the unit to start again
// (and sends it an unknown command).
void controlFromTimer(ClockP_Object *, void *arg)
{
    MidFrameControl *m = static_cast<MidFrameControl *>(arg);
    m->status[0] = DPU_RangeProcHWA_control(m->handle, DPU_RangeProcHWA_Cmd_triggerProc, nullptr, 0);
    m->status[1] = DPU_RangeProcHWA_control(m->handle, DPU_RangeProcHWA_Cmd_dcRangeCfg, nullptr, 0);
    m->calls++;
}

}  // namespace

SIM_TEST(RangeProc, ControlWhileAFrameIsProcessedIsRefusedAndChangesNothing)
{
    Devices d = openDevices();
    ClockP_init();
    RangeCase c;
    c.chirpEvents = 8;
    RangeRig rig;
    ASSERT_EQ(rig.configure(d, c), SystemP_SUCCESS);
    fe::ChirpConfig chirps = rig.chirpConfig();
    chirps.chirp_period_ns = 1'000'000;  // an 8 ms frame: the 2-tick timer fires inside it
    setScene(chirps);
    MidFrameControl m = {rig.handle, {1, 1}, 0};
    ClockP_Object timer;
    ClockP_Params p;
    ClockP_Params_init(&p);
    p.timeout = 2;
    p.callback = controlFromTimer;
    p.args = &m;
    p.start = 1;
    ASSERT_EQ(ClockP_construct(&timer, &p), SystemP_SUCCESS);
    ASSERT_EQ(rig.runFrame(chirps), SystemP_SUCCESS);
    ASSERT_EQ(m.calls, 1u);
    // Refused as "in progress" whatever the command, before it is looked at.
    EXPECT_EQ(m.status[0], DPU_RANGEPROCHWA_EINPROGRESS);
    EXPECT_EQ(m.status[1], DPU_RANGEPROCHWA_EINPROGRESS);
    // The frame ran on undisturbed, and once it is done the next one starts.
    const double peak = kA / 2 * rig.windowSum() * std::ldexp(1.0, c.outputShift - c.scaledStages);
    for (uint32_t chirp = 0; chirp < c.chirpEvents; ++chirp) {
        expectTone(rig.major(), chirp, 0, 0, peak);
    }
    ASSERT_EQ(rig.runFrame(chirps), SystemP_SUCCESS);
    expectTone(rig.major(), c.chirpEvents - 1u, 0, 0, peak);
    ClockP_destruct(&timer);
}

SIM_TEST(RangeProc, WindowSizeAtOddSampleCounts)
{
    // A symmetric window stores its first (N + 1) / 2 coefficients; a full
    // window all N. Exactly that many 32-bit words are accepted, and they land
    // in the window RAM at the configured word offset, nothing around them.
    const struct {
        uint16_t samples;
        uint8_t sym;
        uint32_t windowSize;
        int32_t status;
    } cases[] = {
        {255, 1, 512, SystemP_SUCCESS},          {255, 1, 508, DPU_RANGEPROCHWA_EWINDOW},
        {255, 1, 516, DPU_RANGEPROCHWA_EWINDOW}, {257, 1, 516, SystemP_SUCCESS},
        {257, 1, 512, DPU_RANGEPROCHWA_EWINDOW}, {255, 0, 1020, SystemP_SUCCESS},
        {255, 0, 512, DPU_RANGEPROCHWA_EWINDOW},
    };
    constexpr uint32_t kOffset = 16;  // window-RAM words
    constexpr uint32_t kMarker = 0xDEADBEEFu;
    HwiP_init();
    HwiP_enable();
    HWA_init();
    for (const auto &tc : cases) {
        SCOPED_TRACE(::testing::Message() << tc.samples << " samples, symmetric " << int{tc.sym} << ", "
                                          << tc.windowSize << " bytes");
        // Fresh instances: an accepted configuration keeps its channels.
        EDMA_init();
        const EDMA_Params params = {1u};
        Devices d{};
        d.edma = EDMA_open(0, &params);
        int32_t err = -1;
        d.hwa = HWA_open(0, nullptr, &err);
        ASSERT_NE(d.edma, nullptr);
        ASSERT_NE(d.hwa, nullptr);
        std::vector<uint32_t> marker(1024, kMarker);
        ASSERT_EQ(HWA_configRam(d.hwa, HWA_RAM_TYPE_WINDOW_RAM, reinterpret_cast<uint8_t *>(marker.data()), 4096, 0),
                  SystemP_SUCCESS);
        RangeCase c;
        c.samples = tc.samples;
        c.chirpEvents = 2;
        RangeRig rig;
        rig.fill(d, c);
        const uint32_t words = tc.windowSize / 4u;
        for (uint32_t i = 0; i < words; ++i) {
            rig.cfg.staticCfg.window[i] = static_cast<int32_t>(0x1000u + i);
        }
        rig.cfg.staticCfg.windowSize = tc.windowSize;
        rig.cfg.hwRes.hwaCfg.hwaWinSym = tc.sym;
        rig.cfg.hwRes.hwaCfg.hwaWinRamOffset = kOffset;
        EXPECT_EQ(DPU_RangeProcHWA_config(rig.handle, &rig.cfg), tc.status);
        const uint32_t ram = d.hwa->hwAttrs->ramBaseAddr;
        if (tc.status == SystemP_SUCCESS) {
            EXPECT_EQ(HW_RD_REG32_RAW(ram + 4u * (kOffset - 1u)), kMarker);
            for (uint32_t i = 0; i < words; ++i) {
                ASSERT_EQ(HW_RD_REG32_RAW(ram + 4u * (kOffset + i)), 0x1000u + i) << "word " << i;
            }
            EXPECT_EQ(HW_RD_REG32_RAW(ram + 4u * (kOffset + words)), kMarker);
        } else {
            EXPECT_EQ(HW_RD_REG32_RAW(ram + 4u * kOffset), kMarker);  // refused before anything is written
        }
        EXPECT_EQ(DPU_RangeProcHWA_deinit(rig.handle), SystemP_SUCCESS);
        EXPECT_EQ(HWA_close(d.hwa), SystemP_SUCCESS);
        EDMA_close(d.edma);
    }
}
