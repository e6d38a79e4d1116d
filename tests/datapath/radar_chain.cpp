/*
 * Implements the range and Doppler test rigs over fixed file-level buffers. RangeRig::fill builds
 * a range configuration with its own EDMA channels, parameter sets and HWA trigger channels.
 * configure applies it, runFrame arms the unit, starts the simulated front end and processes one
 * frame, and major and minor copy the cubes out. DopplerRig uses a separate channel, set and
 * window-RAM plan, so both units can be configured together. Cubes, windows, interrupt objects and
 * the detection matrix are globals shared by every rig instance. Helpers turn bins into range and
 * velocity and undo target motion since reset.
 */
#include "radar_chain.h"

#include <cmath>
#include <complex>
#include <cstring>

#include <gtest/gtest.h>

#include <kernel/dpl/SystemP.h>
#include <utils/mathutils/mathutils.h>

#include "sim/cpu.h"

namespace {

// 64 KiB per cube. fill checks the configured size against it: e.g. 2 tx × 3 rx × 256 samples × 4
// bytes × 4 chirps = 24576 bytes.
constexpr uint32_t kMaxCubeBytes = 64u * 1024u;
alignas(8) uint8_t gMajorCube[kMaxCubeBytes];
alignas(8) uint8_t gMinorCube[kMaxCubeBytes];
// Q17 coefficients; only the first half of the symmetric window is generated.
int32_t gRangeWindow[1024];
Edma_IntrObject gRangeIntr[2];

// 16384 words (65536 bytes) is the detection-matrix ceiling checked in DopplerRig::configure.
alignas(8) uint32_t gMatrix[16384];
int32_t gDopplerWindow[512];
Edma_IntrObject gDopplerIntr;

constexpr double kC = sim::frontend::kSpeedOfLight;

}  // namespace

int16_t Cube::real(uint32_t chirp, uint32_t t, uint32_t r, uint32_t bin) const
{
    // Bins run fastest, then receiver, transmitter and chirp, with the real part in the upper
    // half-word. With tx 2, rx 3 and 256 bins, chirp 1, t 0, r 2, bin 20 reads word ((1·2 + 0)·3 +
    // 2)·256 + 20 = 2068.
    return static_cast<int16_t>(static_cast<uint32_t>(words[((chirp * tx + t) * rx + r) * bins + bin]) >> 16);
}

int16_t Cube::imag(uint32_t chirp, uint32_t t, uint32_t r, uint32_t bin) const
{
    return static_cast<int16_t>(words[((chirp * tx + t) * rx + r) * bins + bin] & 0xFFFF);
}

double Cube::mag(uint32_t chirp, uint32_t t, uint32_t r, uint32_t bin) const
{
    // Magnitude in raw cube units, not rescaled.
    return std::hypot(static_cast<double>(real(chirp, t, r, bin)), static_cast<double>(imag(chirp, t, r, bin)));
}

double rangeOfBin(const sim::frontend::ChirpConfig &c, double k)
{
    // Solves 2·S·R/c = k·fs/N, with kHz/µs × 1e9 giving Hz/s. With the rig's 10 MHz, 50 MHz/µs and
    // N = 256, bin 20 is about 2.34 m.
    return k * c.sample_rate_khz * 1e3 * kC / (2.0 * c.slope_khz_per_us * 1e9 * c.adc_samples);
}

double rangeAtReset(double range, double v)
{
    // now() counts picoseconds: a target at 1 m/s after 5 ms started 0.005 m nearer.
    return range - v * static_cast<double>(sim::cpu::now()) * 1e-12;
}

double velocityOfBin(const sim::frontend::ChirpConfig &c, double d, uint32_t n)
{
    const double lambda = kC / (c.start_freq_mhz * 1e6);
    const double loop = c.num_tx * c.chirp_period_ns * 1e-9;
    // The loop is the time between chirps of one transmitter, num_tx × period. At 60 GHz (λ ≈ 5
    // mm), one transmitter, 40 µs and n = 8, bin 1 is about 7.8 m/s.
    return d * lambda / (2.0 * loop * n);
}

sim::frontend::ChirpConfig RangeRig::chirpConfig() const
{
    sim::frontend::ChirpConfig f;
    f.adc_samples = c.samples;
    f.sample_rate_khz = 10000;
    f.slope_khz_per_us = 50000;
    f.chirp_period_ns = 40000;
    f.start_freq_mhz = 60000;
    f.num_tx = c.tx;
    f.num_rx = c.rx;
    // One loop per chirp event and a single frame.
    f.loops = c.chirpEvents;
    f.num_frames = 1;
    f.dma_event = 1;
    return f;
}

double RangeRig::windowSum() const
{
    double sum = 0;
    for (uint32_t n = 0; n < c.samples; ++n) {
        // Mirrors the second half onto the stored first half: with N = 256, n = 200 reads
        // coefficient 55.
        const uint32_t j = n < c.samples / 2u ? n : c.samples - 1u - n;
        // Dividing by 2^17 turns Q17 into units of 1.
        sum += gRangeWindow[j] / 131072.0;
    }
    return sum;
}

double RangeRig::windowAt(uint32_t n) const
{
    return gRangeWindow[n < c.samples / 2u ? n : c.samples - 1u - n] / 131072.0;
}

double RangeRig::windowGain(double offset) const
{
    std::complex<double> sum = 0;
    for (uint32_t n = 0; n < c.samples; ++n) {
        const uint32_t j = n < c.samples / 2u ? n : c.samples - 1u - n;
        // Windowed sum of a tone `offset` bins away, divided by the window's sum, so offset 0
        // gives 1 and offset 1 about 0.5 for this Hann window.
        sum += gRangeWindow[j] / 131072.0 * std::polar(1.0, -2.0 * M_PI * offset * n / c.samples);
    }
    return std::abs(sum) / windowSum();
}

int32_t RangeRig::configure(const Devices &d, const RangeCase &rc)
{
    // A refused configuration still leaves handle and cfg filled for inspection.
    fill(d, rc);
    return DPU_RangeProcHWA_config(handle, &cfg);
}

void RangeRig::fill(const Devices &d, const RangeCase &rc)
{
    c = rc;
    DPU_RangeProcHWA_InitParams init = {d.hwa};
    int32_t err = 0;
    handle = DPU_RangeProcHWA_init(&init, &err);
    EXPECT_EQ(err, 0);
    std::memset(&cfg, 0, sizeof cfg);
    // Zeroed so slots the unit never writes read as zero magnitude, which the minor-cube tests
    // rely on.
    std::memset(gMajorCube, 0, sizeof gMajorCube);
    std::memset(gMinorCube, 0, sizeof gMinorCube);
    // Symmetric Hann window, first half stored.
    mathUtils_genWindow(reinterpret_cast<uint32_t *>(gRangeWindow), c.samples, c.samples / 2u, MATHUTILS_WIN_HANNING, 17);

    DPU_RangeProcHWA_HW_Resources &hw = cfg.hwRes;
    // Range plan: EDMA channels 1, 2, 6, 7 and 30 to 33, sets 90 to 100, HWA trigger channels 0
    // and 1, and HWA sets from 0.
    hw.edmaHandle = d.edma;
    hw.hwaCfg.paramSetStartIdx = 0;
    hw.hwaCfg.hwaWinSym = 1;
    hw.hwaCfg.hwaWinRamOffset = 0;
    hw.hwaCfg.dmaTrigSrcChan[0] = 0;
    hw.hwaCfg.dmaTrigSrcChan[1] = 1;
    hw.edmaInCfg.dataIn = {1, {90, 91}, 0};
    hw.edmaInCfg.dataInSignature = {2, 0, 92, 0, 0, 0};
    hw.edmaOutCfg.path[0].dataOutMajor = {6, 0, 93, 0, 0, 0};
    hw.edmaOutCfg.path[1].dataOutMajor = {7, 0, 94, 0, 0, 0};
    hw.edmaOutCfg.path[0].evtDecim = {30, {95, 96}, 0};
    hw.edmaOutCfg.path[1].evtDecim = {31, {97, 98}, 0};
    hw.edmaOutCfg.path[0].dataOutMinor = {32, 0, 99, 0, 0, 0};
    hw.edmaOutCfg.path[1].dataOutMinor = {33, 0, 100, 0, 0, 0};
    hw.intrObj = gRangeIntr;
    // chirpsPerProc 0 means one processing per frame.
    const uint16_t proc = c.chirpsPerProc != 0 ? c.chirpsPerProc : c.chirpEvents;
    // 4 bytes per complex bin.
    const uint32_t cubeBytes = static_cast<uint32_t>(c.tx) * c.rx * c.samples * 4u * proc;
    EXPECT_LE(cubeBytes, kMaxCubeBytes);
    hw.radarCube = {DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE, cubeBytes, gMajorCube};
    hw.radarCubeMinMot = {DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE, cubeBytes, gMinorCube};

    DPU_RangeProcHWA_StaticConfig &sc = cfg.staticCfg;
    sc.numTxAntennas = c.tx;
    sc.numVirtualAntennas = static_cast<uint8_t>(c.tx * c.rx);
    sc.numRangeBins = c.samples;
    sc.rangeFftSize = c.samples;
    sc.isChirpDataReal = 1;
    // Each chirp event carries one chirp per transmitter.
    sc.numChirpsPerFrame = static_cast<uint16_t>(c.chirpEvents * c.tx);
    sc.numDopplerChirpsPerFrame = c.chirpEvents;
    sc.numDopplerChirpsPerProc = proc;
    sc.numMinorMotionChirpsPerFrame = c.minorChirps;
    sc.numFramesPerMinorMotProc = c.framesPerMinorProc;
    sc.window = gRangeWindow;
    // N/2 coefficients of 4 bytes: 512 bytes for 256 samples.
    sc.windowSize = (c.samples / 2u) * 4u;
    sc.ADCBufData.dataProperty.dataFmt = DPIF_DATAFORMAT_REAL16;
    sc.ADCBufData.dataProperty.interleave = DPIF_RXCHAN_NON_INTERLEAVE_MODE;
    sc.ADCBufData.dataProperty.numChirpsPerChirpEvent = 1;
    sc.ADCBufData.dataProperty.adcBits = 2;
    sc.ADCBufData.dataProperty.numRxAntennas = c.rx;
    sc.ADCBufData.dataProperty.numAdcSamples = c.samples;
    for (uint32_t r = 0; r < 3u; ++r) {
        // Real 16-bit samples with channels back to back: channel r starts r·2N bytes in (512 for
        // N = 256). All three offsets are set whatever rx is.
        sc.ADCBufData.dataProperty.rxChanOffset[r] = static_cast<uint16_t>(r * 2u * c.samples);
    }
    sc.ADCBufData.data = reinterpret_cast<void *>(static_cast<uintptr_t>(sim::frontend::kAdcBufferAddr));
    sc.ADCBufData.dataSize = sim::frontend::kAdcBufferSize;
    sc.rangeFFTtuning.fftOutputDivShift = c.outputShift;
    sc.rangeFFTtuning.numLastButterflyStagesToScale = c.scaledStages;
    sc.isBpmEnabled = c.bpm;
    sc.enableMajorMotion = c.major;
    sc.enableMinorMotion = c.minor;
    sc.frmCntrModNumFramesPerMinorMot = 0;
    sc.lowPowerMode = c.lowPower;
}

int32_t RangeRig::runFrame(const sim::frontend::ChirpConfig &chirps)
{
    // The unit is armed before the front end sends chirps; on failure no chirp is sent.
    int32_t status = DPU_RangeProcHWA_control(handle, DPU_RangeProcHWA_Cmd_triggerProc, nullptr, 0);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    // Seconds from reset to the front-end start, kept in frontEndStart.
    frontEndStart = static_cast<double>(sim::cpu::now()) / sim::kPicosecondsPerSecond;
    sim::frontend::start(chirps);
    DPU_RangeProcHWA_OutParams out;
    std::memset(&out, 0, sizeof out);
    status = DPU_RangeProcHWA_process(handle, &out);
    EXPECT_TRUE(out.endOfChirp);
    return status;
}

namespace {
Cube readCube(const uint8_t *data, const RangeCase &c)
{
    Cube cube;
    cube.tx = c.tx;
    cube.rx = c.rx;
    cube.bins = c.samples;
    const uint16_t proc = c.chirpsPerProc != 0 ? c.chirpsPerProc : c.chirpEvents;
    cube.words.resize(static_cast<size_t>(c.tx) * c.rx * c.samples * proc);
    // The same proc rule as fill keeps the copy at the cube's configured size, 4 bytes per word.
    std::memcpy(cube.words.data(), data, cube.words.size() * 4u);
    return cube;
}
}  // namespace

// Returns a copy, so later frames do not change a Cube already taken.
Cube RangeRig::major() const { return readCube(gMajorCube, c); }
Cube RangeRig::minor() const { return readCube(gMinorCube, c); }

int32_t DopplerRig::configure(const Devices &d, void *cube, uint8_t tx, uint8_t rx, uint16_t bins, uint16_t chirps,
                              uint8_t is16b)
{
    DPU_DopplerProcHWA_InitParams init = {d.hwa};
    int32_t err = 0;
    handle = DPU_DopplerProcHWA_init(&init, &err);
    EXPECT_EQ(err, 0);
    std::memset(&cfg, 0, sizeof cfg);
    std::memset(gMatrix, 0, sizeof gMatrix);
    const uint32_t log2n = mathUtils_ceilLog2(chirps);
    // Chirps rounded up to a power of two: 12 chirps give log2 4 and 16 bins.
    dopplerBins = static_cast<uint16_t>(1u << log2n);
    // A symmetric window storing (chirps + 1) / 2 coefficients.
    mathUtils_genWindow(reinterpret_cast<uint32_t *>(gDopplerWindow), chirps, (chirps + 1u) / 2u, MATHUTILS_WIN_HANNING,
                        17);
    DPU_DopplerProcHWA_HW_Resources &hw = cfg.hwRes;
    hw.edmaCfg.edmaHandle = d.edma;
    // Doppler plan: EDMA channels 8, 9, 16, 17, 28 and 29, sets 64 to 69, HWA triggers 2 and 3,
    // and HWA sets from 8, all apart from the range plan.
    hw.edmaCfg.edmaIn.ping = {16, 0, 64, 0, 0, 0};
    hw.edmaCfg.edmaIn.pong = {17, 0, 65, 0, 0, 0};
    hw.edmaCfg.edmaOutDetectionMatrix.ping = {8, 0, 68, 0, 0, 0};
    hw.edmaCfg.edmaOutDetectionMatrix.pong = {9, 0, 69, 0, 0, 0};
    hw.edmaCfg.edmaHotSig.ping = {28, 0, 66, 0, 0, 0};
    hw.edmaCfg.edmaHotSig.pong = {29, 0, 67, 0, 0, 0};
    hw.hwaCfg.winSym = 1;
    hw.hwaCfg.window = gDopplerWindow;
    // 4 bytes per coefficient: 33 chirps store 17, i.e. 68 bytes.
    hw.hwaCfg.windowSize = ((chirps + 1u) / 2u) * 4u;
    hw.hwaCfg.winRamOffset = 512;  // away from the range unit's window
    hw.hwaCfg.paramSetStartIdx = 8;
    hw.hwaCfg.dmaTrigSrcPingChan = 2;
    hw.hwaCfg.dmaTrigSrcPongChan = 3;
    hw.radar_1D_FFT_Cube = {DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE,
                            static_cast<uint32_t>(tx) * rx * bins * chirps * 4u, cube};
    // e.g. 256 bins × 64 Doppler bins × 4 bytes = 65536, the whole buffer.
    hw.detMatrix = {DPIF_DATAFORMAT_DETMATRIX_U32, static_cast<uint32_t>(bins) * dopplerBins * 4u, gMatrix};
    EXPECT_LE(hw.detMatrix.dataSize, sizeof gMatrix);
    hw.intrObj = &gDopplerIntr;
    DPU_DopplerProcHWA_StaticConfig &sc = cfg.staticCfg;
    sc.numTxAntennas = tx;
    sc.numRxAntennas = rx;
    sc.numVirtualAntennas = static_cast<uint8_t>(tx * rx);
    sc.numRangeBins = bins;
    sc.numDopplerChirps = chirps;
    sc.numDopplerBins = dopplerBins;
    sc.log2NumDopplerBins = static_cast<uint8_t>(log2n);
    sc.doppFFT_is16b = is16b;
    return DPU_DopplerProcHWA_config(handle, &cfg);
}

int32_t DopplerRig::process()
{
    DPU_DopplerProcHWA_OutParams out;
    std::memset(&out, 0, sizeof out);
    return DPU_DopplerProcHWA_process(handle, &out);
}

std::vector<uint32_t> DopplerRig::matrix() const
{
    // One element per 4-byte matrix word.
    return std::vector<uint32_t>(gMatrix, gMatrix + cfg.hwRes.detMatrix.dataSize / 4u);
}

double DopplerRig::windowAt(uint32_t c) const
{
    // Fewer than 32 Doppler bins is treated as unwindowed, coefficient 1.
    if (cfg.staticCfg.log2NumDopplerBins < 5u) {
        return 1.0;
    }
    const uint32_t n = cfg.staticCfg.numDopplerChirps;
    // Mirrors on (n + 1) / 2: with 33 chirps, chirp 20 reads coefficient 12.
    return gDopplerWindow[c < (n + 1u) / 2u ? c : n - 1u - c] / 131072.0;
}

double DopplerRig::windowSum() const
{
    if (cfg.staticCfg.log2NumDopplerBins < 5u) {
        // Unwindowed, the sum is just the chirp count.
        return cfg.staticCfg.numDopplerChirps;
    }
    const uint32_t n = cfg.staticCfg.numDopplerChirps;
    double sum = 0;
    for (uint32_t c = 0; c < n; ++c) {
        sum += gDopplerWindow[c < (n + 1u) / 2u ? c : n - 1u - c] / 131072.0;
    }
    return sum;
}
