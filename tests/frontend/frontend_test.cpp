// The simulated radar front end against textbook FMCW physics, computed here
// in double precision from the chirp parameters: the beat frequency of a
// target's range, the phase step of its velocity from chirp to chirp and of
// its angle from antenna to antenna; chirp timing and the chirp's DMA event;
// noise statistics; scene files and the refused configurations.
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "sim/cpu.h"
#include "sim/machine.h"
#include "sim/models/edma.h"
#include "sim/models/frontend.h"
#include "sim/report.h"
#include "sim/settings.h"

namespace {

namespace fe = sim::frontend;
using Cplx = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
constexpr double kC = 299792458.0;

sim::Bus &bus() { return sim::Machine::instance().bus(); }

class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override { sim::Machine::instance().reset(); }

    // Runs virtual time until `count` chirps have been delivered; after each
    // one, hands its samples of every receive channel to `seen`.
    template <typename F>
    void runChirps(const fe::ChirpConfig &c, uint32_t count, F seen)
    {
        fe::start(c);
        for (uint32_t i = 0; i < count; ++i) {
            while (reg(fe::kRegChirpCount) == i) {
                sim::cpu::idle_until(bus().now() + sim::microseconds(1));
            }
            std::vector<std::vector<double>> rx(c.num_rx);
            const uint32_t stride = c.rx_stride != 0 ? c.rx_stride : 2 * c.adc_samples;
            for (uint32_t r = 0; r < c.num_rx; ++r) {
                for (uint32_t n = 0; n < c.adc_samples; ++n) {
                    rx[r].push_back(static_cast<int16_t>(bus().peek(fe::kAdcBufferAddr + r * stride + 2 * n, 2)));
                }
            }
            seen(i, rx);
        }
    }
    static uint32_t reg(uint32_t offset) { return bus().read(fe::kRegBase + offset, 4, sim::Initiator::kDebug); }
};

// Exact DFT bin k of real samples.
Cplx dft(const std::vector<double> &x, double k)
{
    Cplx sum = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        sum += x[n] * std::polar(1.0, -2.0 * kPi * k * static_cast<double>(n) / static_cast<double>(x.size()));
    }
    return sum;
}

double wrap(double phase) { return std::remainder(phase, 2.0 * kPi); }

fe::ChirpConfig config(uint32_t tx, uint32_t rx)
{
    fe::ChirpConfig c;
    c.adc_samples = 256;
    c.sample_rate_khz = 10000;    // 10 Msps
    c.slope_khz_per_us = 50000;   // 50 MHz/us
    c.chirp_period_ns = 40000;
    c.start_freq_mhz = 60000;
    c.num_tx = tx;
    c.num_rx = rx;
    c.loops = 8;
    c.num_frames = 1;
    c.dma_event = 5;
    return c;
}

// Range of FFT bin k: f_b = 2·S·R/c = k·fs/N.
double rangeOfBin(const fe::ChirpConfig &c, double k)
{
    return k * c.sample_rate_khz * 1e3 * kC / (2.0 * c.slope_khz_per_us * 1e9 * c.adc_samples);
}

// Carrier frequency at the middle of a chirp's samples, f0 + S·(N − 1)/(2·fs).
double carrierAtMiddle(const fe::ChirpConfig &c)
{
    return c.start_freq_mhz * 1e6 + c.slope_khz_per_us * 1e9 * (c.adc_samples - 1) / (2.0 * c.sample_rate_khz * 1e3);
}

TEST_F(FrontEnd, TargetRangeGivesItsBeatFrequency)
{
    const fe::ChirpConfig c = config(1, 1);
    const struct {
        double bin;
        double amplitude;
    } cases[] = {{20, 1000}, {57, 300}, {100, 8000}};
    for (const auto &tc : cases) {
        sim::Machine::instance().reset();
        fe::Scene s;
        s.targets.push_back({rangeOfBin(c, tc.bin), 0, 0, 0, tc.amplitude});
        fe::set_scene(s);
        runChirps(c, 1, [&](uint32_t, const std::vector<std::vector<double>> &rx) {
            const double peak = std::abs(dft(rx[0], tc.bin));
            EXPECT_NEAR(peak, tc.amplitude * c.adc_samples / 2.0, 0.005 * peak) << "bin " << tc.bin;
            for (double k = 1; k < c.adc_samples / 2; ++k) {
                if (std::fabs(k - tc.bin) > 0.5) {
                    EXPECT_LT(std::abs(dft(rx[0], k)), 0.01 * peak) << "bin " << k << " of a tone at " << tc.bin;
                }
            }
        });
    }
}

TEST_F(FrontEnd, VelocityTurnsThePhaseFromChirpToChirp)
{
    fe::ChirpConfig c = config(2, 1);
    const double lambda = kC / (c.start_freq_mhz * 1e6);
    const double bin = 30;
    const double v = -1.7;  // approaching
    fe::Scene s;
    s.targets.push_back({rangeOfBin(c, bin), v, 0, 0, 1000});
    fe::set_scene(s);
    std::vector<Cplx> tx0;
    runChirps(c, 6, [&](uint32_t i, const std::vector<std::vector<double>> &rx) {
        if (i % 2 == 0) {
            tx0.push_back(dft(rx[0], bin));
        }
    });
    // Loop period T = 2 chirps; phase 4π·v·T/λ per loop.
    const double step = 4.0 * kPi * v * (2 * c.chirp_period_ns * 1e-9) / lambda;
    for (size_t l = 1; l < tx0.size(); ++l) {
        EXPECT_NEAR(wrap(std::arg(tx0[l]) - std::arg(tx0[l - 1]) - step), 0.0, 0.02) << "loop " << l;
    }
}

TEST_F(FrontEnd, AzimuthTurnsThePhaseAcrossVirtualAntennas)
{
    const fe::ChirpConfig c = config(2, 4);
    const double bin = 40;
    const double az = 20;
    fe::Scene s;
    s.targets.push_back({rangeOfBin(c, bin), 0, az, 0, 2000});
    fe::set_scene(s);
    std::vector<Cplx> virt;  // virtual antennas 0..7: tx 0 then tx 1
    runChirps(c, 2, [&](uint32_t, const std::vector<std::vector<double>> &rx) {
        for (const auto &samples : rx) {
            virt.push_back(dft(samples, bin));
        }
    });
    // By default each next virtual antenna sits half a wavelength (at the
    // start frequency) further towards -x: its round trip to a target at
    // azimuth az is longer by (λ/2)·sin(az), so its phase 2π·f·τ lags more,
    // f the carrier at the middle of the samples (the phase of a DFT bin).
    const double lambda = kC / (c.start_freq_mhz * 1e6);
    const double step = 2.0 * kPi * carrierAtMiddle(c) * ((lambda / 2.0) * std::sin(az * kPi / 180.0)) / kC;
    ASSERT_EQ(virt.size(), 8u);
    for (size_t m = 1; m < virt.size(); ++m) {
        EXPECT_NEAR(wrap(std::arg(virt[m]) - std::arg(virt[m - 1]) - step), 0.0, 0.002) << "antenna " << m;
    }
}

// Which transmitters fire in each chirp and with which phase code. A still
// target at 25 degrees azimuth, transmitters at x = 0, 1.5 and 3 half
// wavelengths (one receiver at 0): transmitter k's echo has the delay of
// its own path, tau_k = (2R - (lambda0/2) x_k sin(az)) / c, and the code
// phi_k(c) it put on chirp c, so chirp c's DFT at the target's bin is
// (A N / 2) e^(j 2 pi f0 tau_0) sum_k e^(j 2 pi (f (tau_k - tau_0) - phi_k(c)))
// over the chirp's transmitters (f the carrier at the middle of the samples;
// the code comes out with its sign turned, the beat being the local chirp
// against the echo). Codes: time division one transmitter per chirp, c mod
// NUM_TX; BPM both, transmitter 1 at a half turn in odd chirps; Doppler
// division all, transmitter k at k c / NUM_TX turns. A frame has LOOPS x
// NUM_TX chirps, or LOOPS in Doppler division.
TEST_F(FrontEnd, TransmitterModesFireTheirTransmittersWithTheirCodes)
{
    const struct {
        uint32_t mode, tx;
    } cases[] = {{fe::kTxModeTimeDivision, 2}, {fe::kTxModeBpm, 2}, {fe::kTxModeDopplerDivision, 2},
                 {fe::kTxModeDopplerDivision, 3}};
    const double bin = 30, az = 25 * kPi / 180.0, amplitude = 1000;
    const double txX[3] = {0.0, 1.5, 3.0};
    for (const auto &tc : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << tc.mode << ", " << tc.tx << " transmitters");
        sim::Machine::instance().reset();
        fe::ChirpConfig c = config(tc.tx, 1);
        c.loops = 3;
        c.tx_mode = tc.mode;
        const uint32_t chirps = tc.mode == fe::kTxModeDopplerDivision ? c.loops : c.loops * tc.tx;
        const double f0 = c.start_freq_mhz * 1e6, lambda0 = kC / f0;
        const double range = rangeOfBin(c, bin);
        fe::Scene s;
        s.targets.push_back({range, 0, 25, 0, amplitude});
        for (uint32_t k = 0; k < tc.tx; ++k) {
            s.tx_given[k] = true;
            s.tx[k] = {txX[k], 0.0};
        }
        fe::set_scene(s);
        const double tau0 = 2.0 * range / kC;
        runChirps(c, chirps, [&](uint32_t i, const std::vector<std::vector<double>> &rx) {
            Cplx sum = 0;
            for (uint32_t k = 0; k < tc.tx; ++k) {
                double code;
                if (tc.mode == fe::kTxModeTimeDivision) {
                    if (i % tc.tx != k) {
                        continue;
                    }
                    code = 0;
                } else if (tc.mode == fe::kTxModeBpm) {
                    code = (k == 1 && i % 2 == 1) ? 0.5 : 0.0;
                } else {
                    code = static_cast<double>(k) * i / tc.tx;
                }
                const double tau = (2.0 * range - lambda0 / 2.0 * txX[k] * std::sin(az)) / kC;
                sum += std::polar(1.0, 2.0 * kPi * (carrierAtMiddle(c) * (tau - tau0) - code));
            }
            const Cplx expected = amplitude * c.adc_samples / 2.0 * std::polar(1.0, 2.0 * kPi * f0 * tau0) * sum;
            const Cplx got = dft(rx[0], bin);
            EXPECT_NEAR(std::abs(got - expected), 0.0, 0.002 * amplitude * c.adc_samples / 2.0) << "chirp " << i;
        });
        sim::cpu::idle_until(bus().now() + sim::microseconds(100));
        EXPECT_EQ(reg(fe::kRegChirpCount), chirps);
        EXPECT_EQ(reg(fe::kRegFrameCount), 1u);
    }
}

TEST_F(FrontEnd, ElevationUsesTheAntennasHeight)
{
    const fe::ChirpConfig c = config(1, 2);
    const double bin = 25;
    std::string error;
    fe::Scene s;
    ASSERT_TRUE(fe::parse_scene("antenna rx=1 x=0 z=1\ntarget range=" + std::to_string(rangeOfBin(c, bin)) +
                                    " elevation=-30 azimuth=45 amplitude=1000\n",
                                &s, &error))
        << error;
    fe::set_scene(s);
    runChirps(c, 1, [&](uint32_t, const std::vector<std::vector<double>> &rx) {
        // Receiver 1 half a wavelength above receiver 0: its path to a target
        // at elevation el is shorter by (λ/2)·sin(el).
        const double lambda = kC / (c.start_freq_mhz * 1e6);
        const double step = 2.0 * kPi * carrierAtMiddle(c) * (-(lambda / 2.0) * std::sin(-30 * kPi / 180.0)) / kC;
        EXPECT_NEAR(wrap(std::arg(dft(rx[1], bin)) - std::arg(dft(rx[0], bin)) - step), 0.0, 0.002);
    });
}

TEST_F(FrontEnd, NoiseHasItsDeviationAndRepeatsWithItsSeed)
{
    const fe::ChirpConfig c = config(1, 4);
    auto collect = [&](uint64_t seed) {
        sim::Machine::instance().reset();
        fe::Scene s;
        s.noise_sigma = 20;
        s.seed = seed;
        fe::set_scene(s);
        std::vector<double> all;
        runChirps(c, 2, [&](uint32_t, const std::vector<std::vector<double>> &rx) {
            for (const auto &r : rx) {
                all.insert(all.end(), r.begin(), r.end());
            }
        });
        return all;
    };
    const std::vector<double> a = collect(7);
    double sum = 0, sq = 0;
    for (double x : a) {
        sum += x;
        sq += x * x;
    }
    const double n = static_cast<double>(a.size());
    const double mean = sum / n;
    // 2048 samples: the mean within 4 standard errors, the deviation within 5 %.
    EXPECT_NEAR(mean, 0.0, 4 * 20 / std::sqrt(n));
    EXPECT_NEAR(std::sqrt(sq / n - mean * mean), 20.0, 1.0);
    EXPECT_EQ(collect(7), a);
    EXPECT_NE(collect(8), a);
}

TEST_F(FrontEnd, ChirpsComeAtTheirPeriodEachWithItsDmaEvent)
{
    fe::ChirpConfig c = config(1, 2);
    c.loops = 4;
    c.num_frames = 2;
    c.frame_period_us = 500;
    // Channel 5 of the accelerator subsystem's EDMA copies the buffer's
    // first word to local RAM (bus window) on every event; its set is linked
    // to itself.
    sim::edma::Controller &e = sim::edma::controller(1);
    const uint32_t base = sim::edma::kAccelBase;
    const uint32_t dst = 0x22430000u;
    auto w = [&](uint32_t off, uint32_t v) { bus().write(base + off, 4, v, sim::Initiator::kDebug); };
    w(0x100 + 4 * 5, 5u << 5);          // channel 5 uses set 5
    w(0x340, 1u << 5);                   // admitted to region 0
    const uint32_t set = 0x4000 + 32 * 5;
    const uint32_t words[8] = {(1u << 2), fe::kAdcBufferAddr, 4u | (1u << 16), dst, 0, set | (1u << 16), 0, 1};
    for (uint32_t i = 0; i < 8; ++i) {
        w(set + 4 * i, words[i]);
    }
    w(0x1000 + 0x30, 1u << 5);  // event enable
    bus().poke(dst, 4, 0);
    fe::Scene s;
    s.noise_sigma = 1000;
    fe::set_scene(s);
    const sim::Time t0 = bus().now();
    fe::start(c);
    // Chirp k of frame f is ready 25.6 us after it starts.
    const sim::Time ramp = sim::microseconds(256) / 10;
    for (uint32_t f = 0; f < 2; ++f) {
        for (uint32_t k = 0; k < 4; ++k) {
            const sim::Time ready = t0 + f * sim::microseconds(500) + k * sim::microseconds(40) + ramp;
            sim::cpu::idle_until(ready - 1);
            EXPECT_EQ(reg(fe::kRegChirpCount), f * 4 + k);
            sim::cpu::idle_until(ready + sim::microseconds(1));
            EXPECT_EQ(reg(fe::kRegChirpCount), f * 4 + k + 1);
            EXPECT_EQ(bus().peek(dst, 4), bus().peek(fe::kAdcBufferAddr, 4)) << "frame " << f << " chirp " << k;
        }
    }
    EXPECT_EQ(reg(fe::kRegFrameCount), 2u);
    EXPECT_EQ(reg(fe::kRegCtrl) & fe::kCtrlRunning, 0u);
    EXPECT_EQ(e.missed_events(), 0u);
}

TEST_F(FrontEnd, StopEndsTheChirps)
{
    fe::ChirpConfig c = config(1, 1);
    c.num_frames = 0;
    fe::start(c);
    sim::cpu::idle_until(bus().now() + sim::microseconds(100));
    EXPECT_EQ(reg(fe::kRegCtrl), fe::kCtrlRunning);
    fe::stop();
    const uint32_t count = reg(fe::kRegChirpCount);
    sim::cpu::idle_until(bus().now() + sim::microseconds(200));
    EXPECT_EQ(reg(fe::kRegChirpCount), count);
    EXPECT_EQ(reg(fe::kRegCtrl), 0u);
}

TEST_F(FrontEnd, SceneFileFromTheModelSetting)
{
    const fe::ChirpConfig c = config(1, 1);
    const std::string path = ::testing::TempDir() + "frontend_scene_" + std::to_string(getpid()) + ".txt";
    std::FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "# one target\ntarget range=%.9f amplitude=500  # bin 33\n", rangeOfBin(c, 33));
    std::fclose(f);
    std::string error;
    ASSERT_TRUE(sim::settings_set("frontend.scene", path.c_str(), &error)) << error;
    sim::Machine::instance().reset();
    runChirps(c, 1, [&](uint32_t, const std::vector<std::vector<double>> &rx) {
        EXPECT_NEAR(std::abs(dft(rx[0], 33)), 500.0 * 128, 500.0);
    });
    sim::settings_clear();
}

TEST(FrontEndScene, RefusesWhatItCannotRead)
{
    const struct {
        const char *text;
        const char *why;
    } cases[] = {
        {"target amplitude=5", "line 1: a target needs range= and amplitude="},
        {"\n\ntarget range=1 amplitude=2 speed=3", "line 3: unknown key \"speed\" for target"},
        {"target range=1 amplitude=x", "line 1: \"amplitude=x\" is not key=number"},
        {"target range=1 amplitude=2 azimuth=95", "line 1: range and amplitude must not be negative, angles within +-90 degrees"},
        {"noise sigma=-1", "line 1: sigma must not be negative"},
        {"antenna tx=3 x=1", "line 1: tx must be 0 to 2"},
        {"wall range=3", "line 1: unknown item \"wall\" (target, noise or antenna)"},
    };
    for (const auto &tc : cases) {
        fe::Scene s;
        std::string error;
        EXPECT_FALSE(fe::parse_scene(tc.text, &s, &error)) << tc.text;
        EXPECT_EQ(error, tc.why);
    }
    fe::Scene s;
    std::string error;
    ASSERT_TRUE(fe::parse_scene("# empty lines and comments\n\ntarget range=3 amplitude=9 velocity=-2 # near\nnoise sigma=2 seed=9\n",
                                &s, &error));
    ASSERT_EQ(s.targets.size(), 1u);
    EXPECT_EQ(s.targets[0].velocity_mps, -2.0);
    EXPECT_EQ(s.seed, 9u);
}

TEST(FrontEndDeath, RefusesConfigurationsThatCannotRun)
{
    const struct {
        const char *name;
        void (*change)(fe::ChirpConfig &);
        const char *message;
    } cases[] = {
        {"ramp longer than period", [](fe::ChirpConfig &c) { c.chirp_period_ns = 20000; }, "longer than CHIRP_PERIOD"},
        {"buffer overflow", [](fe::ChirpConfig &c) { c.adc_samples = 1024; c.num_rx = 4; c.chirp_period_ns = 200000; c.rx_stride = 4096 + 16; },
         "do not fit the ADC buffer"},
        {"frame period too short", [](fe::ChirpConfig &c) { c.frame_period_us = 100; }, "FRAME_PERIOD is shorter"},
        {"four transmitters", [](fe::ChirpConfig &c) { c.num_tx = 4; }, "NUM_TX must be 1 to 3"},
        {"unknown transmitter mode", [](fe::ChirpConfig &c) { c.tx_mode = 3; }, "TX_MODE must be 0 to 2"},
        {"BPM of three transmitters", [](fe::ChirpConfig &c) { c.num_tx = 3; c.tx_mode = fe::kTxModeBpm; },
         "BPM \\(1\\) needs NUM_TX 2"},
    };
    for (const auto &tc : cases) {
        EXPECT_EXIT(
            {
                sim::Machine::instance().reset();
                fe::ChirpConfig c = config(1, 1);
                tc.change(c);
                fe::start(c);
            },
            ::testing::ExitedWithCode(static_cast<int>(sim::Outcome::kModelError)), tc.message)
            << tc.name;
    }
}

}  // namespace
