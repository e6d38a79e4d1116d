// The simulated FMCW radar front end: an ADC buffer, a chirp-event source and
// a scene of point targets from which it synthesises the samples of every
// chirp.
//
// What it is, seen from the firmware:
//
// - **ADC buffer** at 0x55040000 (16 KiB, the same address for the CPU and
//   the EDMA): after each chirp it holds that chirp's samples of every
//   receive channel, real signed 16-bit, receive channel r starting at byte
//   r × RX_STRIDE.
// - **Chirp event**: when a chirp's samples are in the buffer the front end
//   raises DMA event DMA_EVENT on the accelerator subsystem's EDMA
//   (controller 1, 0x55080000): one event per chirp.
// - **Registers** at 0x55048000 (32-bit accesses), through which the radar
//   control programs the chirps and starts and stops them:
//
//   | offset | register | meaning |
//   |---|---|---|
//   | 0x00 | CTRL | write bit 0: start (with the values below), bit 1: stop; reads bit 0 = running |
//   | 0x04 | CHIRP_COUNT | chirps delivered since the last start (read only) |
//   | 0x08 | ADC_SAMPLES | samples per chirp and receive channel, 2-1024 |
//   | 0x0C | SAMPLE_RATE | ADC sample rate, kHz (kilo-samples per second) |
//   | 0x10 | SLOPE | frequency slope, kHz per microsecond |
//   | 0x14 | CHIRP_PERIOD | chirp repetition period (ramp plus idle), ns |
//   | 0x18 | START_FREQ | carrier frequency at the start of the ramp, MHz |
//   | 0x1C | NUM_TX | transmitters, 1-3 (how they share the chirps: TX_MODE) |
//   | 0x20 | NUM_RX | receive channels, 1-4 |
//   | 0x24 | LOOPS | chirp loops per frame, 1-1024 (a loop: NUM_TX chirps, or one in Doppler division) |
//   | 0x28 | FRAME_PERIOD | frame period, us (0: frames back to back) |
//   | 0x2C | NUM_FRAMES | frames to run (0: until stopped) |
//   | 0x30 | DMA_EVENT | EDMA channel (event) raised per chirp, 0-63 |
//   | 0x34 | RX_STRIDE | bytes between receive channels in the buffer (0: 2 × ADC_SAMPLES) |
//   | 0x38 | FRAME_COUNT | frames completed since the last start (read only) |
//   | 0x3C | TX_MODE | how the transmitters share the chirps: 0 time division, 1 BPM, 2 Doppler division |
//
//   Chirp c of frame f (c = 0 .. C − 1, C = LOOPS × NUM_TX, or LOOPS in
//   Doppler division) starts at start + f × FRAME_PERIOD + c × CHIRP_PERIOD;
//   its samples are taken at n / SAMPLE_RATE from its start and its event
//   comes after the last of them. Its transmitters:
//   - time division (0): transmitter c mod NUM_TX alone;
//   - BPM (1, NUM_TX 2): both, transmitter 1's chirp inverted (phase code
//     pi) in the odd chirps: a loop holds s0 + s1 and s0 − s1;
//   - Doppler division (2): every transmitter, transmitter k's chirp
//     starting k × c / NUM_TX turns later in phase than transmitter 0's;
//     its echo turns that much back in the beat (see below), which moves it
//     k × N / NUM_TX Doppler bins down, mod N (by N / 2 with two). A configuration that cannot
//   run (a ramp longer than the period, a buffer overflow, a frame period
//   shorter than its chirps) stops the run as a model error at the start.
//
// Physics (textbook FMCW, real sampling). For a target at range R(t) =
// R0 + v·t (v the range rate: positive moving away; t from the device's
// reset, so targets go on moving between starts) seen in direction
// u = (cos(el)·sin(az), cos(el)·cos(az), sin(el)) (x right, y along
// boresight, z up), each virtual antenna has its own round-trip delay: the
// way out from its transmitter and back to its receiver is shorter by the
// projection of their positions on u,
//
//     τ = (2·R(t) − (λ/2)·(x·cos(el)·sin(az) + z·sin(el))) / c,
//
// (x, z) the virtual antenna's position (transmitter's plus receiver's) in
// half wavelengths λ/2 = c/(2·f0); receive channel r of transmitter k
// samples
//
//     A · cos(2π (S·τ·t_n + f0·τ − φ))
//
// (φ the transmitter's phase code in turns, 0 in time division) summed over
// the chirp's transmitters and the targets, plus Gaussian noise of standard deviation σ (seeded,
// the same on every run), rounded to nearest and saturated to 16 bits. S is
// the slope, t_n the sample's time in its chirp, f0 the start frequency;
// R(t) is taken at each sample's own time. The phase grows with the delay:
// a receding target's phase advances from chirp to chirp, and an antenna
// half a wavelength nearer the target (along u) lags π·cos(el)·sin(az) (or
// π·sin(el) in height) less than its neighbour. Default positions: receiver
// r at (−r, 0), transmitter k at (−k × NUM_RX, 0), so virtual antenna m =
// k × NUM_RX + r lies at (−m, 0): columns running towards −x, as the
// datapath's angle units expect (source/datapath/NOTES.md).
// Consequences, with N-point FFTs (bins of the positive-frequency half): the
// range spectrum peaks at bin 2·S·R·N/(c·fs); across chirp loops of period
// T (NUM_TX × CHIRP_PERIOD, or CHIRP_PERIOD in Doppler division) the Doppler
// bin is 2·v·T·N/λ (mod N, λ = c/f0);
// across the default virtual antennas (counted towards −x) the angle bin is
// N·sin(az)·cos(el)/2 (mod N); counted along +x it would be the negative.
//
// Scene file (the model setting "frontend.scene", read at reset; tests may
// also call set_scene()): one item per line, `#` starts a comment, keys in
// any order, units metres, m/s, degrees and ADC counts:
//
//     target range=2.5 velocity=-1.2 azimuth=10 elevation=0 amplitude=1000
//     noise sigma=2 seed=7
//     antenna tx=1 x=4 z=0        # transmitter 1's position (half wavelengths)
//     antenna rx=2 x=2 z=1        # receiver 2's position
//
// `range` and `amplitude` are required for a target; the other keys default
// to 0. At most 16 targets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim::frontend {

constexpr uint32_t kAdcBufferAddr = 0x55040000u;
constexpr uint32_t kAdcBufferSize = 0x4000u;
constexpr uint32_t kRegBase = 0x55048000u;
constexpr uint32_t kRegSize = 0x40u;
constexpr uint32_t kDmaController = 1;  // the accelerator subsystem's EDMA

constexpr uint32_t kRegCtrl = 0x00;
constexpr uint32_t kRegChirpCount = 0x04;
constexpr uint32_t kRegAdcSamples = 0x08;
constexpr uint32_t kRegSampleRate = 0x0C;
constexpr uint32_t kRegSlope = 0x10;
constexpr uint32_t kRegChirpPeriod = 0x14;
constexpr uint32_t kRegStartFreq = 0x18;
constexpr uint32_t kRegNumTx = 0x1C;
constexpr uint32_t kRegNumRx = 0x20;
constexpr uint32_t kRegLoops = 0x24;
constexpr uint32_t kRegFramePeriod = 0x28;
constexpr uint32_t kRegNumFrames = 0x2C;
constexpr uint32_t kRegDmaEvent = 0x30;
constexpr uint32_t kRegRxStride = 0x34;
constexpr uint32_t kRegFrameCount = 0x38;
constexpr uint32_t kRegTxMode = 0x3C;

constexpr uint32_t kTxModeTimeDivision = 0;
constexpr uint32_t kTxModeBpm = 1;
constexpr uint32_t kTxModeDopplerDivision = 2;

constexpr uint32_t kCtrlStart = 1u << 0;
constexpr uint32_t kCtrlStop = 1u << 1;
constexpr uint32_t kCtrlRunning = 1u << 0;

constexpr uint32_t kMaxTx = 3;
constexpr uint32_t kMaxRx = 4;
constexpr uint32_t kMaxTargets = 16;
constexpr double kSpeedOfLight = 299792458.0;

struct Target {
    double range_m = 0;
    double velocity_mps = 0;  // range rate, positive moving away
    double azimuth_deg = 0;
    double elevation_deg = 0;
    double amplitude = 0;  // ADC counts (peak)
};

struct Position {
    double x = 0;  // half wavelengths
    double z = 0;
};

struct Scene {
    std::vector<Target> targets;
    double noise_sigma = 0;  // ADC counts
    uint64_t seed = 1;
    // Positions given by the scene; absent ones take the defaults above.
    bool tx_given[kMaxTx] = {};
    bool rx_given[kMaxRx] = {};
    Position tx[kMaxTx];
    Position rx[kMaxRx];
};

// Chirp parameters in register units (see the table above).
struct ChirpConfig {
    uint32_t adc_samples = 256;
    uint32_t sample_rate_khz = 10000;
    uint32_t slope_khz_per_us = 50000;
    uint32_t chirp_period_ns = 40000;
    uint32_t start_freq_mhz = 60000;
    uint32_t num_tx = 1;
    uint32_t num_rx = 1;
    uint32_t loops = 16;
    uint32_t frame_period_us = 0;
    uint32_t num_frames = 1;
    uint32_t dma_event = 0;
    uint32_t rx_stride = 0;
    uint32_t tx_mode = kTxModeTimeDivision;
};

// Parses a scene file's text; false with the line and reason in *error.
bool parse_scene(const std::string &text, Scene *scene, std::string *error);

// Replaces the scene (tests; the setting's scene is loaded at reset).
void set_scene(const Scene &scene);

// Programs the registers with `config` and starts, as the radar control
// would (tests).
void start(const ChirpConfig &config);
void stop();

}  // namespace sim::frontend
