// The accelerator's arithmetic against exact mathematics: FFT, window,
// complex multiply, DFT, frequency shift, magnitude and log, statistics and
// cell-averaging CFAR, each run through the driver on the model and compared
// with a textbook computation in double precision. Nothing here uses the
// reference's or the model's formulas; each check states its tolerance and
// where it comes from.
//
// Units: a 16-bit sample read with scale 8, or a 32-bit sample read with
// scale 0, reaches the engine as an integer ("internal units"); a 32-bit
// destination with scale 8 receives internal units unchanged. The checks
// read results that way, so they see every rounding the engine makes.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include <drivers/hwa/hwa.h>
#include <kernel/dpl/HwiP.h>

#include "sim/testing.h"

namespace {

using Cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
constexpr uint16_t kIn = 0x0000;   // bank 0
constexpr uint16_t kOut = 0x8000;  // bank 2

uint8_t *mem() { return reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(0x55000000u)); }

void put16(uint32_t offset, int32_t v)
{
    const int16_t x = static_cast<int16_t>(v);
    std::memcpy(mem() + offset, &x, 2);
}
void put32(uint32_t offset, int64_t v)
{
    const uint32_t x = static_cast<uint32_t>(v);
    std::memcpy(mem() + offset, &x, 4);
}
int32_t get32(uint32_t offset)
{
    int32_t v;
    std::memcpy(&v, mem() + offset, 4);
    return v;
}
uint32_t getU32(uint32_t offset) { return static_cast<uint32_t>(get32(offset)); }

// Complex 32-bit output i (imaginary word first) at `base`, step 8.
Cd out32(uint32_t base, uint32_t i) { return Cd(get32(base + 8u * i + 4u), get32(base + 8u * i)); }

// Deterministic pseudo-random integers.
struct Lcg {
    uint32_t s;
    int32_t next(int32_t lo, int32_t hi)
    {
        s = s * 1664525u + 1013904223u;
        const int64_t span = int64_t{hi} - lo + 1;
        return static_cast<int32_t>(lo + static_cast<int64_t>(s % static_cast<uint64_t>(span)));
    }
};

// Exact DFT of x at frequency f cycles per `period` samples.
Cd dftAt(const std::vector<Cd> &x, double f, double period)
{
    Cd sum = 0;
    for (size_t a = 0; a < x.size(); ++a) {
        sum += x[a] * std::polar(1.0, -2.0 * kPi * f * static_cast<double>(a) / period);
    }
    return sum;
}

double maxAbs(const std::vector<Cd> &x)
{
    double m = 0;
    for (const Cd &v : x) {
        m = std::max(m, std::abs(v));
    }
    return m;
}

HWA_ParamConfig record(uint8_t accelMode)
{
    HWA_ParamConfig p;
    std::memset(&p, 0, sizeof p);
    p.accelMode = accelMode;
    return p;
}

void source(HWA_ParamConfig &p, uint16_t acnt, int16_t aidx, uint16_t bcnt, int16_t bidx, uint8_t real, uint8_t w32,
            uint8_t scale)
{
    p.source.srcAddr = kIn;
    p.source.srcAcnt = static_cast<uint16_t>(acnt - 1u);
    p.source.srcAIdx = aidx;
    p.source.srcBcnt = static_cast<uint16_t>(bcnt - 1u);
    p.source.srcBIdx = bidx;
    p.source.srcRealComplex = real;
    p.source.srcWidth = w32;
    p.source.srcSign = HWA_SAMPLES_SIGNED;
    p.source.srcScale = scale;
}

// Internal units out: 32-bit, scale 8.
void dest(HWA_ParamConfig &p, uint16_t acnt, int16_t aidx, int16_t bidx, uint8_t real, uint8_t sign)
{
    p.dest.dstAddr = kOut;
    p.dest.dstAcnt = static_cast<uint16_t>(acnt - 1u);
    p.dest.dstAIdx = aidx;
    p.dest.dstBIdx = bidx;
    p.dest.dstRealComplex = real;
    p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
    p.dest.dstSign = sign;
    p.dest.dstScale = 8;
}

volatile uint32_t gDone;
void onDone(void *) { gDone = gDone + 1u; }

// The instance; opened first in every test, since opening initialises the memories.
HWA_Handle gH;

void openHwa()
{
    HwiP_init();
    HwiP_enable();
    int32_t err = 1;
    gH = HWA_open(0, nullptr, &err);
    ASSERT_EQ(err, SystemP_SUCCESS);
}

// Runs set 0 once with the common fields `common` selects (loops and set range added).
void runSet(HWA_ParamConfig &p, HWA_CommonConfig common = HWA_CommonConfig{})
{
    HWA_Handle h = gH;
    ASSERT_EQ(HWA_configParamSet(h, 0, &p, nullptr), SystemP_SUCCESS);
    common.configMask |= HWA_COMMONCONFIG_MASK_NUMLOOPS | HWA_COMMONCONFIG_MASK_PARAMSTARTIDX |
                         HWA_COMMONCONFIG_MASK_PARAMSTOPIDX;
    common.numLoops = 1;
    common.paramStartIdx = 0;
    common.paramStopIdx = 0;
    ASSERT_EQ(HWA_configCommon(h, &common), SystemP_SUCCESS);
    gDone = 0;
    ASSERT_EQ(HWA_enableDoneInterrupt(h, onDone, nullptr), SystemP_SUCCESS);
    ASSERT_EQ(HWA_enable(h, 1), SystemP_SUCCESS);
    while (gDone == 0u) {
    }
    ASSERT_EQ(HWA_enable(h, 0), SystemP_SUCCESS);
}

void loadRam(uint8_t type, const std::vector<int32_t> &words)
{
    ASSERT_EQ(HWA_configRam(gH, type, reinterpret_cast<uint8_t *>(const_cast<int32_t *>(words.data())),
                            static_cast<uint32_t>(4u * words.size()), 0u),
              SystemP_SUCCESS);
}

// Worst-case error bounds of a radix-2 FFT with products rounded to nearest and
// Q20 twiddles (|twiddle error| <= sqrt(2) * 2^-21 < 2^-20), for N = 2^n points
// whose inputs are at most `peak` in magnitude:
//  - unscaled: a product's rounding adds at most sqrt(2)/2 < 0.71 and every later
//    stage at most doubles an earlier error (a + w*b), so rounding adds up to
//    0.71 * (N - 1); the twiddle error at stage s is at most 2^(s-1) * peak *
//    2^-20, doubled n - s times: N * peak * 2^-21 per stage;
//  - all stages scaled: (a + w*b) / 2 never grows an earlier error; each stage
//    adds the halved product rounding (0.36) and the halving's own rounding
//    (0.71), and a twiddle error of at most peak * 2^-21.
double unscaledBound(uint32_t n, double peak)
{
    const double size = std::ldexp(1.0, static_cast<int>(n));
    return 0.71 * size + n * size * peak * std::ldexp(1.0, -21);
}
double scaledBound(uint32_t n, double peak) { return n * (1.07 + peak * std::ldexp(1.0, -21)); }

}  // namespace

SIM_TEST(HwaExact, RealFftOfTonesMatchesTheExactDft)
{
    openHwa();
    // Two real tones, one between bins, quantised to 16 bits: the exact DFT of
    // the quantised samples is the reference.
    constexpr uint32_t n = 8;
    constexpr uint32_t size = 1u << n;
    std::vector<Cd> x(size);
    for (uint32_t a = 0; a < size; ++a) {
        const double v = 12000.0 * std::cos(2 * kPi * 31.0 * a / size + 0.3) + 7000.0 * std::sin(2 * kPi * 70.4 * a / size);
        const int32_t q = static_cast<int32_t>(std::lround(v));
        put16(kIn + 2u * a, q);
        x[a] = 256.0 * q;
    }
    HWA_ParamConfig p = record(HWA_HWA_MODE_FFT);
    source(p, size, 2, 1, 0, HWA_SAMPLES_FORMAT_REAL, HWA_SAMPLES_WIDTH_16BIT, 8);
    dest(p, size, 8, 0, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_SIGNED);
    p.accelModeArgs.fftMode.fftEn = 1;
    p.accelModeArgs.fftMode.fftSize = n;
    runSet(p);
    const double bound = unscaledBound(n, maxAbs(x));
    double worst = 0;
    for (uint32_t k = 0; k < size; ++k) {
        worst = std::max(worst, std::abs(out32(kOut, k) - dftAt(x, k, size)));
    }
    EXPECT_LE(worst, bound);
    // The tone at bin 31 has amplitude 12000 * 256 * N / 2 there: natural bin order.
    EXPECT_NEAR(std::abs(out32(kOut, 31)), 12000.0 * 256 * size / 2, 0.01 * 12000.0 * 256 * size / 2);
}

SIM_TEST(HwaExact, ScaledComplexFftOfTonesMatchesTheExactDftOverN)
{
    openHwa();
    constexpr uint32_t n = 6;
    constexpr uint32_t size = 1u << n;
    std::vector<Cd> x(size);
    for (uint32_t a = 0; a < size; ++a) {
        const Cd v = 20000.0 * std::polar(1.0, 2 * kPi * 5.0 * a / size) + 9000.0 * std::polar(1.0, -2 * kPi * 17.6 * a / size);
        const int32_t re = static_cast<int32_t>(std::lround(v.real()));
        const int32_t im = static_cast<int32_t>(std::lround(v.imag()));
        put16(kIn + 4u * a, im);
        put16(kIn + 4u * a + 2u, re);
        x[a] = 256.0 * Cd(re, im);
    }
    HWA_ParamConfig p = record(HWA_HWA_MODE_FFT);
    source(p, size, 4, 1, 0, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_WIDTH_16BIT, 8);
    dest(p, size, 8, 0, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_SIGNED);
    p.accelModeArgs.fftMode.fftEn = 1;
    p.accelModeArgs.fftMode.fftSize = n;
    p.accelModeArgs.fftMode.butterflyScaling = (1u << n) - 1u;
    runSet(p);
    const double bound = scaledBound(n, maxAbs(x));
    double worst = 0;
    for (uint32_t k = 0; k < size; ++k) {
        worst = std::max(worst, std::abs(out32(kOut, k) - dftAt(x, k, size) / static_cast<double>(size)));
    }
    EXPECT_LE(worst, bound);
    // A positive-frequency tone lands in bin 5, not in bin N - 5.
    EXPECT_NEAR(std::abs(out32(kOut, 5)), 20000.0 * 256, 0.02 * 20000.0 * 256);
}

SIM_TEST(HwaExact, WindowIsOneRoundedProduct)
{
    openHwa();
    // Pass-through with a window: each part times its Q17 coefficient, rounded
    // once, so within 0.5 of the exact product. Signed coefficients included
    // (the alternating-sign angle windows), and the largest, 2.0.
    constexpr uint32_t len = 96;
    Lcg r{7u};
    std::vector<int32_t> w(len);
    std::vector<Cd> x(len);
    for (uint32_t a = 0; a < len; ++a) {
        w[a] = a == 0 ? (1 << 18) : a == 1 ? -(1 << 18) : r.next(-(1 << 18), 1 << 18);
        const int32_t re = r.next(-32768, 32767);
        const int32_t im = r.next(-32768, 32767);
        put16(kIn + 4u * a, im);
        put16(kIn + 4u * a + 2u, re);
        x[a] = 256.0 * Cd(re, im);
    }
    loadRam(HWA_RAM_TYPE_WINDOW_RAM, w);
    HWA_ParamConfig p = record(HWA_HWA_MODE_FFT);
    source(p, len, 4, 1, 0, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_WIDTH_16BIT, 8);
    dest(p, len, 8, 0, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_SIGNED);
    p.accelModeArgs.fftMode.windowEn = 1;
    runSet(p);
    for (uint32_t a = 0; a < len; ++a) {
        const Cd exact = x[a] * (w[a] / 131072.0);
        const Cd got = out32(kOut, a);
        EXPECT_LE(std::fabs(got.real() - exact.real()), 0.5) << a;
        EXPECT_LE(std::fabs(got.imag() - exact.imag()), 0.5) << a;
    }
}

namespace {

// Complex multiply of `len` random complex 32-bit samples (mode 5 or 6); the
// exact product with the Q20 coefficient, rounded once per part: within 0.5.
void checkComplexMultiply(uint8_t mode, int32_t scalarI, int32_t scalarQ, const std::vector<int32_t> &vec)
{
    constexpr uint32_t len = 64;
    Lcg r{11u};
    std::vector<Cd> x(len);
    for (uint32_t a = 0; a < len; ++a) {
        const int32_t re = r.next(-(1 << 30), 1 << 30);
        const int32_t im = r.next(-(1 << 30), 1 << 30);
        put32(kIn + 8u * a, im);
        put32(kIn + 8u * a + 4u, re);
        x[a] = Cd(re, im);
    }
    HWA_ParamConfig p = record(HWA_HWA_MODE_NONE);
    source(p, len, 8, 1, 0, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_WIDTH_32BIT, 0);
    dest(p, len, 8, 0, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_SIGNED);
    p.complexMultiply.mode = mode;
    HWA_CommonConfig c;
    std::memset(&c, 0, sizeof c);
    c.configMask = HWA_COMMONCONFIG_MASK_I_CMULT_SCALE | HWA_COMMONCONFIG_MASK_Q_CMULT_SCALE;
    c.scalarMult.i_cmult_scale = static_cast<uint32_t>(scalarI) & 0x1FFFFFu;
    c.scalarMult.q_cmult_scale = static_cast<uint32_t>(scalarQ) & 0x1FFFFFu;
    runSet(p, c);
    for (uint32_t a = 0; a < len; ++a) {
        const Cd coef = mode == HWA_COMPLEX_MULTIPLY_MODE_SCALAR_MULT ? Cd(scalarI, scalarQ) : Cd(vec[2 * a], vec[2 * a + 1]);
        const Cd exact = x[a] * coef / 1048576.0;
        const Cd got = out32(kOut, a);
        ASSERT_LE(std::fabs(exact.real()), 2147483647.0) << "test data must not saturate";
        ASSERT_LE(std::fabs(exact.imag()), 2147483647.0) << "test data must not saturate";
        EXPECT_LE(std::fabs(got.real() - exact.real()), 0.5) << a;
        EXPECT_LE(std::fabs(got.imag() - exact.imag()), 0.5) << a;
    }
}

}  // namespace

SIM_TEST(HwaExact, ScalarComplexMultiplyIsOneRoundedProduct)
{
    openHwa();
    // -0.71 - 0.38j in Q20 (signed 21-bit).
    checkComplexMultiply(HWA_COMPLEX_MULTIPLY_MODE_SCALAR_MULT, -744488, -398458, {});
}

SIM_TEST(HwaExact, VectorComplexMultiplyIsOneRoundedProductRealWordFirst)
{
    openHwa();
    // Unit-magnitude coefficients (Q20), real word first in the second internal RAM.
    std::vector<int32_t> vec(2 * 64);
    for (uint32_t a = 0; a < 64; ++a) {
        const Cd c = std::polar(1.0, 2 * kPi * (0.37 * a + 0.1));
        vec[2 * a] = static_cast<int32_t>(std::lround(c.real() * 1048576.0));
        vec[2 * a + 1] = static_cast<int32_t>(std::lround(c.imag() * 1048576.0));
    }
    loadRam(HWA_RAM_TYPE_INTERNAL_RAM, vec);
    checkComplexMultiply(HWA_COMPLEX_MULTIPLY_MODE_VECTOR_MULT, 0, 0, vec);
}

namespace {

struct DftCase {
    uint8_t increment;   // 2^k points per turn
    uint16_t startFreq;  // f0
    uint16_t rows;
    double toneFreq;     // cycles per 2^k samples
    uint16_t samples;
};

}  // namespace

SIM_TEST(HwaExact, DftRowsAreTheExactDftAtTheStartFrequencyPlusRowPlusOne)
{
    openHwa();
    // Row b of a DFT set is the DFT at frequency f0 + b + 1 (per 2^k samples).
    // Each product is rounded (at most 0.71) and its twiddle is within 2^-20:
    // a row sum is within L * (0.71 + max|x| * 2^-20) of the exact DFT.
    const DftCase cases[] = {
        {12, 500, 24, 510.0, 200},  // zoom-like: fine grid, tone on row 9
        {5, 512, 32, 7.0, 6},       // Capon-like: 32 angles, start 512 = 0 modulo 32, tone on row 6
        {6, 3, 20, 12.5, 64},       // a tone between rows 8 and 9
    };
    for (const DftCase &c : cases) {
        const double period = std::ldexp(1.0, c.increment);
        std::vector<Cd> x(c.samples);
        for (uint32_t a = 0; a < c.samples; ++a) {
            const Cd v = 15000.0 * std::polar(1.0, 2 * kPi * c.toneFreq * a / period + 0.7);
            const int32_t re = static_cast<int32_t>(std::lround(v.real()));
            const int32_t im = static_cast<int32_t>(std::lround(v.imag()));
            put16(kIn + 4u * a, im);
            put16(kIn + 4u * a + 2u, re);
            x[a] = 256.0 * Cd(re, im);
        }
        HWA_ParamConfig p = record(HWA_HWA_MODE_FFT);
        source(p, c.samples, 4, c.rows, 0, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_WIDTH_16BIT, 8);
        dest(p, 1, 8, 8, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_SIGNED);
        p.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_SUM_STATS;
        p.complexMultiply.mode = HWA_COMPLEX_MULTIPLY_MODE_SLOW_DFT;
        p.complexMultiply.cmpMulArgs.dft.startFreq = c.startFreq;
        p.complexMultiply.cmpMulArgs.dft.freqIncrement = c.increment;
        HWA_CommonConfig common;
        std::memset(&common, 0, sizeof common);
        common.configMask = HWA_COMMONCONFIG_MASK_FFTSUMDIV;  // fftSumDiv 0
        runSet(p, common);
        const double bound = c.samples * (0.71 + maxAbs(x) * std::ldexp(1.0, -20));
        uint32_t peakRow = 0;
        for (uint32_t b = 0; b < c.rows; ++b) {
            const Cd exact = dftAt(x, c.startFreq + b + 1.0, period);
            EXPECT_LE(std::abs(out32(kOut, b) - exact), bound) << "increment " << int(c.increment) << " row " << b;
            if (std::abs(out32(kOut, b)) > std::abs(out32(kOut, peakRow))) {
                peakRow = b;
            }
        }
        const double expectedRow = std::fmod(std::fmod(c.toneFreq - c.startFreq - 1.0, period) + period, period);
        EXPECT_LE(std::fabs(peakRow - expectedRow), 0.5) << "increment " << int(c.increment);
    }
}

SIM_TEST(HwaExact, FrequencyShiftRemovesAToneOfThePositiveIncrement)
{
    openHwa();
    // x[a] = A e^(+j 2 pi t a / 16384), shifted by increment t: the engine
    // multiplies by e^(-j 2 pi t a / 16384), so every output is A. One rounded
    // product per sample (0.71) and a twiddle within 2^-20 of |x|.
    constexpr uint32_t len = 128;
    constexpr uint16_t t = 1234;
    const Cd amp = 25000.0 * 256 * std::polar(1.0, 0.4);
    std::vector<Cd> x(len);
    for (uint32_t a = 0; a < len; ++a) {
        const Cd v = amp / 256.0 * std::polar(1.0, 2 * kPi * t * a / 16384.0);
        const int32_t re = static_cast<int32_t>(std::lround(v.real()));
        const int32_t im = static_cast<int32_t>(std::lround(v.imag()));
        put16(kIn + 4u * a, im);
        put16(kIn + 4u * a + 2u, re);
        x[a] = 256.0 * Cd(re, im);
    }
    HWA_ParamConfig p = record(HWA_HWA_MODE_NONE);
    source(p, len, 4, 1, 0, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_WIDTH_16BIT, 8);
    dest(p, len, 8, 0, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_SIGNED);
    p.complexMultiply.mode = HWA_COMPLEX_MULTIPLY_MODE_FREQ_SHIFTER;
    p.complexMultiply.cmpMulArgs.twidIncrement = t;
    runSet(p);
    for (uint32_t a = 0; a < len; ++a) {
        const Cd exact = x[a] * std::polar(1.0, -2 * kPi * t * a / 16384.0);
        EXPECT_LE(std::abs(out32(kOut, a) - exact), 0.71 + std::abs(x[a]) * std::ldexp(1.0, -20)) << a;
        // The quantised input is within 0.71 * 256 of the tone.
        EXPECT_LE(std::abs(out32(kOut, a) - amp), 0.71 * 256 + 1) << a;
    }
}

SIM_TEST(HwaExact, MagnitudeAndLog2MagnitudeOfComplexValues)
{
    openHwa();
    // Magnitude rounds |x| once: within 0.5. log2 of the magnitude in Q11
    // (2048 per octave) is log2 of the squared magnitude found bit by bit to
    // ten fractional bits, rounded down: 0 <= 1024 log2(|x|^2) - L < 1.01
    // (the 0.01 allows for the truncated squarings).
    constexpr uint32_t len = 64;
    Lcg r{5u};
    std::vector<Cd> x(len);
    for (uint32_t a = 0; a < len; ++a) {
        const int shift = static_cast<int>(a % 31u);
        const int32_t re = a == 0 ? 0 : (r.next(-(1 << 30), 1 << 30) >> shift) | 1;  // never 0 + 0j
        const int32_t im = a == 0 ? 1 : r.next(-(1 << 30), 1 << 30) >> shift;
        put32(kIn + 8u * a, im);
        put32(kIn + 8u * a + 4u, re);
        x[a] = Cd(re, im);
    }
    for (uint8_t magLog : {HWA_FFT_MODE_MAGNITUDE_ONLY_ENABLED, HWA_FFT_MODE_MAGNITUDE_LOG2_ENABLED}) {
        HWA_ParamConfig p = record(HWA_HWA_MODE_FFT);
        source(p, len, 8, 1, 0, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_WIDTH_32BIT, 0);
        dest(p, len, 4, 0, HWA_SAMPLES_FORMAT_REAL, HWA_SAMPLES_UNSIGNED);
        p.accelModeArgs.fftMode.magLogEn = magLog;
        runSet(p);
        for (uint32_t a = 0; a < len; ++a) {
            const double got = getU32(kOut + 4u * a);
            if (magLog == HWA_FFT_MODE_MAGNITUDE_ONLY_ENABLED) {
                EXPECT_LE(std::fabs(got - std::abs(x[a])), 0.5) << a;
            } else {
                const double d = 1024.0 * std::log2(std::norm(x[a])) - got;
                EXPECT_GE(d, 0.0) << a;
                EXPECT_LT(d, 1.01) << a;
            }
        }
    }
}

SIM_TEST(HwaExact, MaximumStatisticsGiveTheFirstLargestValueOfEachRow)
{
    openHwa();
    constexpr uint32_t len = 40;
    constexpr uint32_t rows = 3;
    Lcg r{3u};
    std::vector<int32_t> v(len * rows);
    for (uint32_t i = 0; i < v.size(); ++i) {
        v[i] = r.next(-2000000000, 2000000000);
    }
    v[1 * len + 7] = v[1 * len + 30] = 2100000000;  // a tie: the first one counts
    v[2 * len + 39] = 2147483647;
    for (uint32_t i = 0; i < v.size(); ++i) {
        put32(kIn + 4u * i, v[i]);
    }
    HWA_ParamConfig p = record(HWA_HWA_MODE_FFT);
    source(p, len, 4, rows, 4 * len, HWA_SAMPLES_FORMAT_REAL, HWA_SAMPLES_WIDTH_32BIT, 0);
    dest(p, 1, 8, 8, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_SIGNED);
    p.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_MAX_STATS;
    runSet(p);
    for (uint32_t b = 0; b < rows; ++b) {
        const auto first = v.begin() + b * len;
        const auto it = std::max_element(first, first + len);  // the first of equal maxima
        EXPECT_EQ(getU32(kOut + 8u * b), static_cast<uint32_t>(it - first)) << b;
        EXPECT_EQ(get32(kOut + 8u * b + 4u), *it) << b;
    }
}

SIM_TEST(HwaExact, SumStatisticsSaturateBeforeTheSumDivider)
{
    openHwa();
    // A complex sum divided by 2^3 with one rounding: within 0.5. Then 4096
    // samples of 2^38 sum to 2^50, beyond 48 bits: the sum is saturated to
    // 2^47 - 1 first and then divided, giving 2^27 (dividing first would give
    // 2^30).
    constexpr uint32_t len = 4096;
    Lcg r{9u};
    Cd sum0 = 0;
    for (uint32_t a = 0; a < len; ++a) {
        const int32_t re = r.next(-1000000, 1000000);
        const int32_t im = r.next(-1000000, 1000000);
        put32(kIn + 8u * a, im);
        put32(kIn + 8u * a + 4u, re);
        sum0 += Cd(re, im);
    }
    HWA_ParamConfig p = record(HWA_HWA_MODE_FFT);
    source(p, len, 8, 1, 0, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_WIDTH_32BIT, 0);
    dest(p, 1, 8, 8, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_SIGNED);
    p.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_SUM_STATS;
    HWA_CommonConfig c;
    std::memset(&c, 0, sizeof c);
    c.configMask = HWA_COMMONCONFIG_MASK_FFTSUMDIV;
    c.fftConfig.fftSumDiv = 3;
    runSet(p, c);
    const Cd got0 = out32(kOut, 0);
    EXPECT_LE(std::fabs(got0.real() - sum0.real() / 8), 0.5);
    EXPECT_LE(std::fabs(got0.imag() - sum0.imag() / 8), 0.5);

    for (uint32_t a = 0; a < len; ++a) {
        put32(kIn + 4u * a, 1 << 30);  // read with scale 8: 2^38 each, 2^50 in all
    }
    HWA_ParamConfig q = record(HWA_HWA_MODE_FFT);
    source(q, len, 4, 1, 0, HWA_SAMPLES_FORMAT_REAL, HWA_SAMPLES_WIDTH_32BIT, 8);
    dest(q, 1, 8, 8, HWA_SAMPLES_FORMAT_COMPLEX, HWA_SAMPLES_SIGNED);
    q.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_SUM_STATS;
    c.fftConfig.fftSumDiv = 20;
    runSet(q, c);
    const double saturated = std::ldexp(1.0, 47) - 1.0;
    EXPECT_LE(std::fabs(out32(kOut, 0).real() - saturated / std::ldexp(1.0, 20)), 0.5);
    EXPECT_EQ(out32(kOut, 0).imag(), 0.0);
}

namespace {

struct CfarCase {
    const char *name;
    uint8_t cyclic;
    uint8_t operMode;  // 2 linear (cell > T * noise), 0 logarithmic (cell > noise + T)
    uint32_t threshold;
};

}  // namespace

SIM_TEST(HwaExact, CellAveragingCfarMatchesADirectComputation)
{
    openHwa();
    // Noise of a cell: the mean of its training cells (4 a side, 1 guard), or
    // of the one full side at a non-cyclic edge. The engine divides by 2^3
    // with one rounding, so its noise is within 0.5 of the mean; the data keep
    // every cell further than that from its threshold, so the decisions are
    // exact.
    constexpr uint32_t len = 48;
    constexpr int n = 4;
    constexpr int guard = 1;
    const CfarCase cases[] = {
        {"linear", 0, 2, 4 * 256},  // T = 4 in Q8
        {"log cyclic", 1, 0, 3000},
    };
    for (const CfarCase &c : cases) {
        Lcg r{21u};
        std::vector<int64_t> v(len);
        for (uint32_t a = 0; a < len; ++a) {
            v[a] = r.next(900, 1100);
        }
        for (uint32_t a : {0u, 6u, 8u, 20u, 46u}) {
            v[a] *= 12;
        }
        for (uint32_t a = 0; a < len; ++a) {
            put32(kIn + 4u * a, v[a]);
        }
        HWA_ParamConfig p = record(HWA_HWA_MODE_CFAR);
        source(p, len, 4, 1, 0, HWA_SAMPLES_FORMAT_REAL, HWA_SAMPLES_WIDTH_32BIT, 0);
        p.source.srcSign = HWA_SAMPLES_UNSIGNED;
        dest(p, 64, 8, 0, HWA_SAMPLES_FORMAT_REAL, HWA_SAMPLES_UNSIGNED);
        p.accelModeArgs.cfarMode.numNoiseSamplesLeft = n;
        p.accelModeArgs.cfarMode.numNoiseSamplesRight = n;
        p.accelModeArgs.cfarMode.numGuardCells = guard;
        p.accelModeArgs.cfarMode.nAvgDivFactor = 3;
        p.accelModeArgs.cfarMode.nAvgMode = 0;
        p.accelModeArgs.cfarMode.operMode = c.operMode;
        p.accelModeArgs.cfarMode.outputMode = 2;
        p.accelModeArgs.cfarMode.cyclicModeEn = c.cyclic;
        HWA_CommonConfig common;
        std::memset(&common, 0, sizeof common);
        common.configMask = HWA_COMMONCONFIG_MASK_CFARTHRESHOLDSCALE;
        common.cfarConfig.cfarThresholdScale = c.threshold;
        runSet(p, common);

        std::vector<std::pair<uint32_t, double>> expected;  // cell, mean noise
        for (int a = 0; a < static_cast<int>(len); ++a) {
            double sum = 0;
            int count = 0;
            for (int side : {-1, 1}) {
                bool inside = true;
                double s = 0;
                for (int i = 1; i <= n; ++i) {
                    int j = a + side * (guard + i);
                    if (c.cyclic) {
                        j = (j + static_cast<int>(len)) % static_cast<int>(len);
                    } else if (j < 0 || j >= static_cast<int>(len)) {
                        inside = false;
                    }
                    s += inside ? static_cast<double>(v[static_cast<size_t>(j)]) : 0.0;
                }
                if (inside) {
                    sum += s;
                    count += n;
                }
            }
            const double mean = sum / count;
            const double margin = c.operMode == 2 ? v[a] - mean * c.threshold / 256.0 : v[a] - (mean + c.threshold);
            const double slack = c.operMode == 2 ? 0.5 * c.threshold / 256.0 : 0.5;
            ASSERT_GT(std::fabs(margin), slack) << c.name << " cell " << a << ": test data too close to the threshold";
            if (margin > 0) {
                expected.emplace_back(static_cast<uint32_t>(a), mean);
            }
        }
        uint8_t countBytes[4] = {};
        ASSERT_EQ(HWA_readCFARPeakCountReg(gH, countBytes, 4), SystemP_SUCCESS);
        uint32_t count;
        std::memcpy(&count, countBytes, 4);
        ASSERT_EQ(count, expected.size()) << c.name;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(getU32(kOut + 8u * i + 4u) & 0xFFFu, expected[i].first) << c.name << " entry " << i;
            EXPECT_LE(std::fabs(getU32(kOut + 8u * i) - expected[i].second), 0.5) << c.name << " entry " << i;
        }
    }
}
