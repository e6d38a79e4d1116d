// The accelerator's arithmetic, stage by stage as ARITHMETIC.md gives it.
#include "hwa_engine.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

namespace sim::hwa {

namespace {

using i128 = __int128;

// Internal datapath values are kept in signed 48-bit range by sat48().
constexpr int64_t kI48Min = -(int64_t{1} << 47);
constexpr int64_t kI48Max = (int64_t{1} << 47) - 1;
// Fraction bits: twiddles and complex-multiply constants are scaled by 2^20, window coefficients
// by 2^17.
constexpr uint32_t kTwiddleQ = 20;
constexpr uint32_t kWindowQ = 17;
constexpr uint32_t kCmultQ = 20;

// Core selection (word 0 bits 21-23).
constexpr uint32_t kCoreFft = 0;
constexpr uint32_t kCoreCfar = 1;
constexpr uint32_t kCoreCompress = 2;
constexpr uint32_t kCoreNone = 7;

// Packed CFAR operating codes (word 0 bits 16-19).
constexpr uint32_t kCfarLog = 0xC;
constexpr uint32_t kCfarLinear = 0x8;

// Fields are int64_t holding 48-bit values; products are widened to i128 before rounding back.
struct Cplx {
    int64_t re;
    int64_t im;
};

int64_t sat48(i128 v) { return v < kI48Min ? kI48Min : v > kI48Max ? kI48Max : static_cast<int64_t>(v); }

// Rounding right shift: nearest, ties towards plus infinity.
i128 rsh(i128 v, uint32_t s) { return s == 0 ? v : (v + (i128{1} << (s - 1))) >> s; }

// floor(a / b) for b > 0.
i128 floorDiv(i128 a, i128 b)
{
    // C++ division truncates toward zero, so a negative inexact quotient is lowered by one: -7 / 2
    // gives -3 and becomes -4.
    i128 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Rounds n / d to nearest with ties up by computing floor(n / d + 1/2); d must be positive. For
// example, n = 5, d = 2 gives 3, and n = -5, d = 2 gives -2.
i128 divr(i128 n, i128 d) { return floorDiv(2 * n + d, 2 * d); }

int64_t clamp(i128 v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : static_cast<int64_t>(v); }

// The bits = 32 case avoids the undefined 1u << 32. Examples: sext(0xFFFF, 16) = -1 and
// sext(0x800000, 24) = -8388608.
int64_t sext(uint32_t v, uint32_t bits)
{
    const uint32_t m = bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
    v &= m;
    return ((v >> (bits - 1)) & 1u) ? static_cast<int64_t>(v) - (int64_t{1} << bits) : static_cast<int64_t>(v);
}

// n must be below 32, because 1u << n is undefined at 32.
uint32_t bits(uint32_t w, uint32_t lo, uint32_t n) { return (w >> lo) & ((1u << n) - 1u); }

// Exact rounded square root of s >= 0.
uint64_t isqrtRound(unsigned __int128 s)
{
    if (s == 0) {
        return 0;
    }
    // The double estimate may be off for large s; the two loops correct it to floor(sqrt(s)).
    unsigned __int128 x = static_cast<unsigned __int128>(std::sqrt(static_cast<double>(s)));
    while (x * x > s) {
        --x;
    }
    while ((x + 1) * (x + 1) <= s) {
        ++x;
    }
    // s - x*x > x means s exceeds x*x + x, so the root is past x + 0.5. For example, s = 12 gives
    // 3 (root 3.46) and s = 13 gives 4 (root 3.61).
    return static_cast<uint64_t>(s - x * x > x ? x + 1 : x);
}

// Number of significant bits: 0 gives 0, 1 gives 1, 8 gives 4.
int bitLength(unsigned __int128 v)
{
    int n = 0;
    while (v != 0) {
        v >>= 1;
        ++n;
    }
    return n;
}

// log2 of a squared magnitude in Q10 (log2 of the magnitude in Q11).
int64_t log2Q11(unsigned __int128 s)
{
    if (s == 0) {
        return 0;
    }
    // e is the integer part of log2(s); y is s normalised into [2^30, 2^31), a mantissa in [1, 2).
    const int e = bitLength(s) - 1;
    unsigned __int128 y = e <= 30 ? (s << (30 - e)) : (s >> (e - 30));
    int64_t frac = 0;
    // Each squaring doubles the logarithm; a result of 2 or more yields a 1 bit and is halved
    // back. The fraction is truncated, not rounded. For example, s = 3 gives e = 1 and a first
    // fraction bit of 1, since 1.5 squared is 2.25.
    for (int i = 0; i < 10; ++i) {
        y = (y * y) >> 30;
        frac <<= 1;
        if (y >= (static_cast<unsigned __int128>(1) << 31)) {
            frac |= 1;
            y >>= 1;
        }
    }
    return static_cast<int64_t>(e) * 1024 + frac;
}

// The fields of one parameter set.
struct Fields {
    // Several fields read the same bits and are used by different cores: magLog, cfarCode and
    // cmult share word 0 bits 16-20; winStart overlaps guard and div; interp and cfarOut are the
    // same bits; cmArg overlaps avg, nr and nl.
    explicit Fields(const uint32_t *w)
    {
        std::memcpy(word, w, sizeof word);
        trigger = bits(w[0], 0, 3);
        bpm = bits(w[0], 13, 1);
        fftEn = bits(w[0], 14, 1);
        bit15 = bits(w[0], 15, 1);
        magLog = bits(w[0], 16, 2);
        cfarCode = bits(w[0], 16, 4);
        cmult = bits(w[0], 18, 3);
        cyclic = bits(w[0], 20, 1);
        core = bits(w[0], 21, 3);
        outMode = bits(w[0], 24, 2);
        dcReset = bits(w[0], 30, 2);
        src = bits(w[1], 0, 16);
        dst = bits(w[1], 16, 16);
        // A and B counts are stored as register + 1, so a field of 0 means one element and the
        // maximum is 4096.
        srcA = bits(w[2], 0, 12) + 1;
        srcReal = bits(w[2], 12, 1);
        srcW32 = bits(w[2], 13, 1);
        srcSign = bits(w[2], 14, 1);
        srcConj = bits(w[2], 15, 1);
        dstA = bits(w[2], 16, 12) + 1;
        dstReal = bits(w[2], 28, 1);
        dstW32 = bits(w[2], 29, 1);
        dstSign = bits(w[2], 30, 1);
        dstConj = bits(w[2], 31, 1);
        // Address strides are signed 16-bit byte steps.
        srcAIdx = sext(w[3], 16);
        dstAIdx = sext(w[3] >> 16, 16);
        srcBIdx = sext(w[4], 16);
        dstBIdx = sext(w[4] >> 16, 16);
        srcB = bits(w[5], 0, 12) + 1;
        srcScale = bits(w[5], 12, 4);
        dstScale = bits(w[5], 16, 4);
        skip = bits(w[5], 20, 10);
        dcSel = bits(w[5], 30, 1);
        dcSub = bits(w[5], 31, 1);
        w6Size = bits(w[6], 2, 4);
        winSymm = bits(w[6], 6, 1);
        interf = bits(w[6], 7, 1);
        winStart = bits(w[6], 12, 10);
        bfly = bits(w[6], 22, 10);
        guard = bits(w[6], 12, 3);
        div = bits(w[6], 15, 4);
        shift = bits(w[7], 0, 12);
        wrap = bits(w[7], 28, 4);
        interp = bits(w[7], 26, 2);
        avg = bits(w[7], 12, 2);
        nr = bits(w[7], 14, 6);
        nl = bits(w[7], 20, 6);
        cfarOut = bits(w[7], 26, 2);
        cmArg = bits(w[7], 12, 14);
    }
    uint32_t word[8];
    uint32_t trigger, bpm, fftEn, bit15, magLog, cfarCode, cmult, cyclic, core, outMode, dcReset;
    uint32_t src, dst, srcA, srcReal, srcW32, srcSign, srcConj, dstA, dstReal, dstW32, dstSign, dstConj;
    int64_t srcAIdx, dstAIdx, srcBIdx, dstBIdx;
    uint32_t srcB, srcScale, dstScale, skip, dcSel, dcSub;
    uint32_t w6Size, winSymm, interf, winStart, bfly, guard, div;
    uint32_t shift, wrap, interp, avg, nr, nl, cfarOut, cmArg;
};

// One run of one parameter set.
class SetRun {
public:
    SetRun(const Engine &engine, const Fields &f, const uint8_t *mem, const uint32_t *window, const uint32_t *ram2,
           const Common &common, const DcState &dc, Staging &staged, SetResult &r)
        : e_(engine), f_(f), mem_(mem), window_(window), ram2_(ram2), c_(common), dc_(dc), staged_(staged), r_(r)
    {
    }

    void run()
    {
        r_.ok = true;
        // Every set costs a base of 16 cycles; the stages add their own costs on top.
        r_.cycles = 16;
        // Compression is chosen before the BPM test, so the BPM bit does not matter for core 2.
        // Cores 3 to 6 are refused.
        if (f_.core == kCoreCompress) {
            compression();
        } else if (f_.bpm != 0 && (f_.core == kCoreFft || f_.core == kCoreCfar || f_.core == kCoreNone)) {
            refuse("BPM is not supported");
        } else if (f_.core == kCoreCfar) {
            cfar();
        } else if (f_.core == kCoreFft || f_.core == kCoreNone) {
            fftEngine();
        } else {
            refuse("core %u is not supported", f_.core);
        }
    }

private:
    bool failed() const { return !r_.ok; }

    void refuse(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        // Only the first reason is kept; later stages keep running but are cut short by failed()
        // checks.
        if (!r_.ok) {
            return;
        }
        r_.ok = false;
        va_list args;
        va_start(args, format);
        std::vsnprintf(r_.reason, sizeof r_.reason, format, args);
        va_end(args);
    }

    bool check(int64_t addr, uint32_t size, const char *what)
    {
        // Accesses must lie inside local memory and be naturally aligned; a 4-byte access at 0x102
        // is refused.
        if (addr < 0 || addr + size > kMemSize) {
            refuse("%s access past the local memory at offset %lld", what, static_cast<long long>(addr));
            return false;
        }
        if (addr % size != 0) {
            refuse("%s access at offset 0x%llX is not aligned", what, static_cast<unsigned long long>(addr));
            return false;
        }
        return true;
    }

    int64_t load(int64_t addr, uint32_t size, uint32_t isSigned)
    {
        if (!check(addr, size, "source")) {
            // On failure 0 is returned, and callers notice through failed().
            return 0;
        }
        uint32_t v = 0;
        std::memcpy(&v, mem_ + addr, size);
        if (size == 2) {
            return isSigned ? static_cast<int64_t>(static_cast<int16_t>(v)) : static_cast<int64_t>(v & 0xFFFFu);
        }
        return isSigned ? static_cast<int64_t>(static_cast<int32_t>(v)) : static_cast<int64_t>(v);
    }

    void store(int64_t addr, uint32_t size, uint64_t value)
    {
        if (!check(addr, size, "destination")) {
            return;
        }
        for (uint32_t i = 0; i < size; ++i) {
            // Staged byte by byte, low byte first; memory changes only when completed() commits.
            staged_.store(static_cast<uint32_t>(addr) + i, static_cast<uint8_t>(value >> (8 * i)));
        }
    }

    int64_t idx(uint32_t a)
    {
        if (f_.wrap != 0) {
            // The index is (a + shift) mod 2^wrap; for example, wrap 3, shift 5 and a = 4 give 1.
            return (a + f_.shift) % (1u << f_.wrap);
        }
        if (f_.shift != 0) {
            refuse("a source shift needs a wrap");
        }
        return a;
    }

    // Reads row b, formatted (section 2).
    void fetchRow(uint32_t b, std::vector<Cplx> &row)
    {
        const uint32_t size = f_.srcW32 ? 4 : 2;
        row.resize(f_.srcA);
        for (uint32_t a = 0; a < f_.srcA && !failed(); ++a) {
            // A complex sample holds its imaginary part at addr and its real part at addr + size;
            // the input scale shifts left before any other stage.
            const int64_t addr = f_.src + idx(a) * f_.srcAIdx + static_cast<int64_t>(b) * f_.srcBIdx;
            if (f_.srcReal) {
                row[a] = Cplx{load(addr, size, f_.srcSign) << f_.srcScale, 0};
            } else {
                const int64_t im = load(addr, size, f_.srcSign) << f_.srcScale;
                const int64_t re = load(addr + size, size, f_.srcSign) << f_.srcScale;
                row[a] = Cplx{re, f_.srcConj ? -im : im};
            }
        }
    }

    // Scale 8 passes values through unchanged; smaller scales round away 8 - scale bits, so scale
    // 5 is rsh by 3. Callers refuse scales above 8.
    i128 scaleOut(i128 v) const { return f_.dstScale == 8 ? v : rsh(v, 8 - f_.dstScale); }

    static uint64_t saturate(i128 v, bool w32, uint32_t isSigned)
    {
        const uint32_t n = w32 ? 32 : 16;
        const int64_t lo = isSigned ? -(int64_t{1} << (n - 1)) : 0;
        const int64_t hi = isSigned ? (int64_t{1} << (n - 1)) - 1 : (int64_t{1} << n) - 1;
        return static_cast<uint64_t>(clamp(v, lo, hi));
    }

    // Scales and then saturates to the 16- or 32-bit, signed or unsigned destination range.
    uint64_t fmt(i128 v, bool w32) const { return saturate(scaleOut(v), w32, f_.dstSign); }

    void writeValue(int64_t addr, const Cplx &x, bool w32, bool real)
    {
        const uint32_t size = w32 ? 4 : 2;
        const uint64_t re = fmt(x.re, w32);
        if (real) {
            store(addr, size, re);
            return;
        }
        // The imaginary part is conjugated after scaling but before saturation, and it is stored
        // first, matching the source layout.
        i128 im = scaleOut(x.im);
        const uint64_t imOut = saturate(f_.dstConj ? -im : im, w32, f_.dstSign);
        store(addr, size, imOut);
        store(addr + size, size, re);
    }

    Cplx rotate(const Cplx &x, uint32_t p) const
    {
        int64_t c;
        int64_t s;
        e_.cosSin(p, c, s);
        // Multiplies by c - js, a rotation by -p/16384 of a turn, with Q20 rounding and 48-bit
        // saturation.
        return Cplx{sat48(rsh(i128{x.re} * c + i128{x.im} * s, kTwiddleQ)),
                    sat48(rsh(i128{x.im} * c - i128{x.re} * s, kTwiddleQ))};
    }

    static Cplx cmul(const Cplx &x, int64_t cr, int64_t ci)
    {
        // Multiplies by cr + j*ci in Q20.
        return Cplx{sat48(rsh(i128{x.re} * cr - i128{x.im} * ci, kCmultQ)),
                    sat48(rsh(i128{x.re} * ci + i128{x.im} * cr, kCmultQ))};
    }

    void fft(std::vector<Cplx> &x, uint32_t n, uint32_t scaling)
    {
        const uint32_t size = 1u << n;
        // Inputs shorter than 2^n are zero-padded; the caller guarantees at most 2^n samples.
        std::vector<Cplx> data(size, Cplx{0, 0});
        for (uint32_t i = 0; i < x.size(); ++i) {
            uint32_t r = 0;
            for (uint32_t bit = 0; bit < n; ++bit) {
                r |= ((i >> bit) & 1u) << (n - 1 - bit);
            }
            data[r] = x[i];
        }
        for (uint32_t s = 1; s <= n; ++s) {
            const uint32_t m = 1u << s;
            const uint32_t h = m >> 1;
            // Twiddle steps are in 1/16384 of a turn; stage s with span m uses j * 16384 / m. In
            // the last stage of an 8-point FFT, m = 8 and the step is 2048.
            const uint32_t step = 16384u / m;
            // Bit n - s of the scaling mask halves stage s. For n = 3, the mask 0b100 halves only
            // stage 1.
            const bool scaled = ((scaling >> (n - s)) & 1u) != 0;
            for (uint32_t k = 0; k < size; k += m) {
                for (uint32_t j = 0; j < h; ++j) {
                    const Cplx t = rotate(data[k + j + h], j * step);
                    const Cplx a = data[k + j];
                    i128 ur = i128{a.re} + t.re;
                    i128 ui = i128{a.im} + t.im;
                    i128 dr = i128{a.re} - t.re;
                    i128 di = i128{a.im} - t.im;
                    if (scaled) {
                        ur = rsh(ur, 1);
                        ui = rsh(ui, 1);
                        dr = rsh(dr, 1);
                        di = rsh(di, 1);
                    }
                    data[k + j] = Cplx{sat48(ur), sat48(ui)};
                    data[k + j + h] = Cplx{sat48(dr), sat48(di)};
                }
            }
        }
        x.swap(data);
    }

    static Cplx magLog(const Cplx &x, uint32_t mode)
    {
        // Mode 0 passes the value through, mode 2 gives the rounded magnitude (3 + 4j gives 5),
        // and any other mode gives log2Q11. Mode 1 never arrives, because the caller refuses it.
        if (mode == 0) {
            return x;
        }
        const unsigned __int128 s = static_cast<unsigned __int128>(i128{x.re} * x.re) +
                                    static_cast<unsigned __int128>(i128{x.im} * x.im);
        if (mode == 2) {
            return Cplx{sat48(static_cast<i128>(isqrtRound(s))), 0};
        }
        return Cplx{log2Q11(s), 0};
    }

    // FFT engine (core 0) and the pre-processing-only core (7).
    void fftEngine()
    {
        // Core 7 runs with magnitude/log, statistics, FFT and window forced off; only the
        // pre-processing stages remain.
        const bool fftMode = f_.core == kCoreFft;
        const uint32_t L = f_.srcA;
        const uint32_t R = f_.srcB;
        const uint32_t magMode = fftMode ? f_.magLog : 0;
        const uint32_t outMode = fftMode ? f_.outMode : 0;
        const uint32_t fftEn = fftMode ? f_.fftEn : 0;
        const uint32_t windowEn = fftMode ? f_.bit15 : 0;
        const bool dft = f_.cmult == 2;
        if (f_.srcScale > 8 || f_.dstScale > 8) {
            return refuse("scale above 8");
        }
        if (f_.dcReset == 1 || f_.dcReset == 3) {
            return refuse("DC estimate reset mode %u is not supported", f_.dcReset);
        }
        if ((f_.dcReset == 2 || f_.dcSub != 0) && R > kDcChannels) {
            return refuse("DC estimation or subtraction over %u rows (12 channels)", R);
        }
        if (f_.cmult == 3 || f_.cmult == 4 || f_.cmult == 7) {
            return refuse("complex multiply mode %u is not supported", f_.cmult);
        }
        if (fftMode && f_.interp != 0) {
            return refuse("window interpolation is not supported");
        }
        if (magMode == 1) {
            return refuse("magnitude/log value 1 is not supported");
        }
        if (outMode == 1) {
            return refuse("statistics output 1 is not supported");
        }
        if (dft) {
            // The increment is used as k in p << (14 - k) below, so it must lie in 1..14.
            if (f_.w6Size < 1 || f_.w6Size > 14) {
                return refuse("DFT frequency increment %u", f_.w6Size);
            }
            if (fftEn != 0 || outMode != 3) {
                return refuse("the DFT kernel needs the FFT off and the sum output");
            }
        }
        if (f_.cmult == 6 && L > kRam2Entries) {
            return refuse("vector multiply of %u samples past the second internal RAM", L);
        }
        if (windowEn != 0) {
            // A symmetric window stores only half the coefficients: L = 5 needs 3 words.
            const uint32_t need = f_.winSymm ? (L + 1) / 2 : L;
            if (f_.winStart + need > kWindowWords) {
                return refuse("window of %u words from word %u past the window RAM", need, f_.winStart);
            }
        }
        const uint32_t n = f_.w6Size;
        if (fftEn != 0) {
            if (n < 1 || n > 10) {
                return refuse("FFT size %u", n);
            }
            if (L > (1u << n)) {
                return refuse("%u samples for a %u-point FFT", L, 1u << n);
            }
        }
        // From reg8: bits 0-23 are the interference threshold, and bits 24-28 are the right shift
        // applied to the sum output.
        const int64_t threshold = bits(c_.reg8, 0, 24);
        const uint32_t sumDiv = bits(c_.reg8, 24, 5);
        // Only real values can be compared for the maximum: real input without complex multiply,
        // or magnitude/log output.
        const bool valueReal = (f_.srcReal != 0 && f_.cmult == 0) || magMode >= 2;
        if (outMode == 2 && !valueReal) {
            return refuse("maximum of complex values");
        }
        if (outMode != 0 && f_.skip != 0) {
            return refuse("statistics with skipped outputs");
        }
        if (outMode == 0 && f_.skip >= f_.dstA) {
            return refuse("%u skipped outputs of %u leave nothing to write", f_.skip, f_.dstA);
        }
        if (f_.dcReset == 2) {
            r_.dcUpdated = true;
            // The estimate starts from the committed state, so channels at or beyond R keep their
            // old values.
            r_.dc = dc_;
        }
        std::vector<Cplx> row;
        for (uint32_t b = 0; b < R && !failed(); ++b) {
            fetchRow(b, row);
            if (failed()) {
                return;
            }
            r_.cycles += L;
            if (f_.dcReset == 2) {
                i128 si = 0;
                i128 sq = 0;
                for (const Cplx &x : row) {
                    si += x.re;
                    sq += x.im;
                }
                // The estimate is a rounded mean times a 9-bit scale, over L << shift, clamped to
                // 24 bits. For example, L = 4, sum 400, scale 256 and shift 8 give 102400 / 1024 =
                // 100.
                const i128 den = static_cast<i128>(L) << bits(c_.dcShift, 0, 4);
                const int64_t scale = bits(c_.dcScale, 0, 9);
                r_.dc.i[b] = static_cast<int32_t>(clamp(divr(si * scale, den), -(1 << 23), (1 << 23) - 1));
                r_.dc.q[b] = static_cast<int32_t>(clamp(divr(sq * scale, den), -(1 << 23), (1 << 23) - 1));
            }
            for (uint32_t a = 0; a < L && !failed(); ++a) {
                Cplx x = row[a];
                if (f_.dcSub != 0) {
                    // dcSel picks the hardware estimate from dc_, the state committed before this
                    // set, so a set that both estimates and subtracts uses the old values.
                    // Otherwise the software registers are used, sign-extended from 24 bits.
                    const int64_t ei = f_.dcSel ? dc_.i[b] : sext(c_.dcISw[b], 24);
                    const int64_t eq = f_.dcSel ? dc_.q[b] : sext(c_.dcQSw[b], 24);
                    x.re = sat48(i128{x.re} - ei);
                    if (!f_.srcReal) {
                        x.im = sat48(i128{x.im} - eq);
                    }
                }
                // Zeroes the whole sample when either component's magnitude exceeds the threshold.
                if (fftMode && f_.interf != 0 && ((x.re < 0 ? -x.re : x.re) > threshold || (x.im < 0 ? -x.im : x.im) > threshold)) {
                    x = Cplx{0, 0};
                }
                if (f_.cmult == 1) {
                    // A linear phase ramp: sample a is rotated by cmArg * a modulo a full turn.
                    x = rotate(x, (f_.cmArg * a) % 16384u);
                } else if (dft) {
                    // The engine steps the frequency before the first row: row b is at f0 + b + 1.
                    const uint32_t k = f_.w6Size;
                    // Example: k = 4, cmArg 2, b = 0 and a = 3 give (3 * 3) mod 16 = 9, and p = 9
                    // << 10 = 9216.
                    const uint64_t p = ((static_cast<uint64_t>(f_.cmArg) + b + 1) * a) % (uint64_t{1} << k);
                    x = rotate(x, static_cast<uint32_t>(p << (14 - k)));
                } else if (f_.cmult == 5) {
                    x = cmul(x, sext(c_.cmultI, 21), sext(c_.cmultQ, 21));
                } else if (f_.cmult == 6) {
                    // The coefficients come from the second internal RAM in pairs: the even word
                    // is the real part and the odd word the imaginary part.
                    x = cmul(x, sext(ram2_[2 * a], 32), sext(ram2_[2 * a + 1], 32));
                }
                if (windowEn != 0) {
                    // The symmetric index is min(a, L - 1 - a); for L = 5, a = 3 uses coefficient
                    // 1.
                    const uint32_t j = f_.winSymm ? (a < L - 1 - a ? a : L - 1 - a) : a;
                    const int64_t w = sext(window_[f_.winStart + j], 32);
                    // Coefficients must lie within ±2^18, which is ±2.0 in Q17.
                    if (w < -(int64_t{1} << 18) || w > (int64_t{1} << 18)) {
                        return refuse("window coefficient %lld out of range", static_cast<long long>(w));
                    }
                    x = Cplx{sat48(rsh(i128{x.re} * w, kWindowQ)), sat48(rsh(i128{x.im} * w, kWindowQ))};
                }
                row[a] = x;
            }
            if (fftEn != 0) {
                fft(row, n, f_.bfly);
                // Cost is half the points times the stages; n = 8 adds 1024 cycles.
                r_.cycles += (uint64_t{1} << n) / 2 * n;
            }
            // The DFT kernel applies magnitude/log after summing instead of per sample.
            if (!dft) {
                for (Cplx &x : row) {
                    x = magLog(x, magMode);
                }
            }
            if (outMode == 0) {
                // The destination A count counts the core outputs including the skipped ones.
                if (f_.dstA > row.size()) {
                    return refuse("output %u past the last core output (%zu)", f_.dstA - 1, row.size());
                }
                // Skipped outputs are dropped from the front. With skip 2 and dstA 6, outputs 2 to
                // 5 are written at dst + 0 to 3 times dstAIdx.
                for (uint32_t o = f_.skip; o < f_.dstA && !failed(); ++o) {
                    const int64_t addr = f_.dst + static_cast<int64_t>(o - f_.skip) * f_.dstAIdx +
                                         static_cast<int64_t>(b) * f_.dstBIdx;
                    writeValue(addr, row[o], f_.dstW32 != 0, f_.dstReal != 0);
                }
                r_.cycles += f_.dstA - f_.skip;
                continue;
            }
            // Statistics write one result per row, at a stride of dstBIdx only.
            const int64_t addr = f_.dst + static_cast<int64_t>(b) * f_.dstBIdx;
            r_.cycles += 1;
            if (outMode == 2) {
                // Strict > keeps the earliest of equal maxima; the index and the formatted value
                // are stored as two 32-bit words.
                uint32_t best = 0;
                for (uint32_t i = 1; i < row.size(); ++i) {
                    if (row[i].re > row[best].re) {
                        best = i;
                    }
                }
                store(addr, 4, best);
                store(addr + 4, 4, fmt(row[best].re, true));
            } else {
                i128 sr = 0;
                i128 si = 0;
                for (const Cplx &x : row) {
                    sr += x.re;
                    si += x.im;
                }
                // The sums are saturated to 48 bits, then rounded down by the reg8 shift, and
                // always written as 32-bit words.
                Cplx s{static_cast<int64_t>(rsh(sat48(sr), sumDiv)), static_cast<int64_t>(rsh(sat48(si), sumDiv))};
                if (dft) {
                    s = magLog(s, magMode);
                }
                writeValue(addr, s, true, f_.dstReal != 0);
            }
        }
    }

    void cfar()
    {
        if (f_.srcScale > 8 || f_.dstScale > 8) {
            return refuse("scale above 8");
        }
        if (!f_.srcReal) {
            return refuse("CFAR of complex samples");
        }
        if (f_.cfarCode != kCfarLog && f_.cfarCode != kCfarLinear) {
            return refuse("CFAR operating code 0x%X is not supported", f_.cfarCode);
        }
        if (f_.avg == 3) {
            return refuse("CFAR averaging mode 3");
        }
        if (f_.cfarOut != 2 && f_.cfarOut != 3) {
            return refuse("CFAR output mode %u is not supported", f_.cfarOut);
        }
        // T is an 18-bit threshold from reg13. The log test adds it to the noise; the linear test
        // compares v * 256 with noise * T, treating T as Q8.
        const i128 T = bits(c_.reg13, 0, 18);
        const int64_t G = f_.guard;
        const int64_t Nl = f_.nl;
        const int64_t Nr = f_.nr;
        uint32_t count = 0;
        std::vector<Cplx> row;
        r_.isCfar = true;
        for (uint32_t b = 0; b < f_.srcB && !failed(); ++b) {
            fetchRow(b, row);
            if (failed()) {
                return;
            }
            const int64_t L = f_.srcA;
            r_.cycles += 2 * static_cast<uint64_t>(L);
            // Indices wrap both ways: cell(-1) reads row[L - 1].
            auto cell = [&](int64_t i) { return row[static_cast<size_t>(((i % L) + L) % L)].re; };
            for (int64_t a = 0; a < L && !failed(); ++a) {
                // Outside cyclic mode a side is usable only if its whole window stays in the row.
                // For L = 16, G = 2 and Nl = 4, a = 6 may use the left side but a = 5 may not. An
                // empty side always counts as usable.
                const bool lok = f_.cyclic || Nl == 0 || a - G - Nl >= 0;
                const bool rok = f_.cyclic || Nr == 0 || a + G + Nr <= L - 1;
                i128 sl = 0;
                i128 sr = 0;
                for (int64_t i = 1; i <= Nl && lok; ++i) {
                    sl += cell(a - G - i);
                }
                for (int64_t i = 1; i <= Nr && rok; ++i) {
                    sr += cell(a + G + i);
                }
                i128 total;
                if (lok && rok) {
                    // avg 0 sums both sides, avg 1 doubles the larger side and avg 2 doubles the
                    // smaller. A single usable side is doubled; with neither usable, the cell is
                    // skipped.
                    total = f_.avg == 0 ? sl + sr : f_.avg == 1 ? 2 * (sl > sr ? sl : sr) : 2 * (sl < sr ? sl : sr);
                } else if (lok) {
                    total = 2 * sl;
                } else if (rok) {
                    total = 2 * sr;
                } else {
                    continue;
                }
                const i128 noise = rsh(total, f_.div);
                const i128 v = row[static_cast<size_t>(a)].re;
                bool hit = f_.cfarCode == kCfarLog ? v > noise + T : v * 256 > noise * T;
                // With bit 15 set, a detection must be at least as large as both neighbours;
                // outside cyclic mode, neighbours past the row ends are ignored.
                if (hit && f_.bit15 != 0) {
                    for (int64_t nb : {a - 1, a + 1}) {
                        if (!f_.cyclic && (nb < 0 || nb >= L)) {
                            continue;
                        }
                        if (v < cell(nb)) {
                            hit = false;
                        }
                    }
                }
                if (!hit) {
                    continue;
                }
                // Only the first dstA detections are written, but every detection is counted into
                // peakCount. Each detection takes 8 bytes: the noise (mode 2) or the value (mode
                // 3), then the cell in bits 0-11 and the row in bits 12-23.
                if (count < f_.dstA) {
                    const int64_t addr = f_.dst + static_cast<int64_t>(count) * f_.dstAIdx;
                    store(addr, 4, fmt(f_.cfarOut == 2 ? noise : v, true));
                    const uint32_t cellIdx = static_cast<uint32_t>(idx(static_cast<uint32_t>(a)));
                    store(addr + 4, 4, (cellIdx & 0xFFFu) | ((b & 0xFFFu) << 12));
                    r_.cycles += 1;
                }
                ++count;
            }
        }
        r_.peakCount = count;
    }

    // ---- compression (section 5.6)

    static uint64_t zigzag(int64_t q) { return q >= 0 ? static_cast<uint64_t>(q) * 2 : static_cast<uint64_t>(-q) * 2 - 1; }
    static int64_t unzigzag(uint64_t u) { return (u & 1) == 0 ? static_cast<int64_t>(u >> 1) : -static_cast<int64_t>((u + 1) >> 1); }
    // Exp-Golomb length with parameter k: u + 2^k has n bits and is preceded by n - k - 1 zeros.
    // For u = 5 and k = 1, 7 has 3 bits, giving 4.
    static uint32_t egLen(uint64_t u, uint32_t k)
    {
        const int n = bitLength(static_cast<unsigned __int128>(u) + (static_cast<unsigned __int128>(1) << k));
        return static_cast<uint32_t>(2 * n) - k - 1;
    }

    // The encoder's (shift, K index) for xs; false when nothing fits.
    static bool choose(const int64_t *xs, uint32_t n, uint32_t sw, const uint32_t *ks, uint32_t nk, uint32_t budget,
                       uint32_t &shift, uint32_t &kIndex)
    {
        // kw is the number of bits needed to index nk K values; the header holds the shift and the
        // K index.
        uint32_t kw = 0;
        while ((1u << kw) < nk) {
            ++kw;
        }
        const uint32_t header = sw + kw;
        // Shifts are tried from 0 upward and the first shift with any fitting K wins. Within that
        // shift the shortest code wins, and ties keep the lower K index.
        for (uint32_t s = 0; s < (1u << sw); ++s) {
            bool found = false;
            uint64_t bestLen = 0;
            for (uint32_t j = 0; j < nk; ++j) {
                uint64_t len = header;
                for (uint32_t i = 0; i < n; ++i) {
                    len += egLen(zigzag(static_cast<int64_t>(rsh(xs[i], s))), ks[j]);
                }
                if (len <= budget && (!found || len < bestLen)) {
                    found = true;
                    bestLen = len;
                    kIndex = j;
                }
            }
            if (found) {
                shift = s;
                return true;
            }
        }
        return false;
    }

    void compression()
    {
        const uint32_t w6 = f_.word[6];
        const uint32_t decompress = bits(w6, 3, 1);
        const uint32_t method = bits(w6, 4, 3);
        const uint32_t kw = bits(w6, 7, 4);
        const uint32_t sw = bits(w6, 16, 3);
        const uint32_t header = bits(w6, 20, 1);
        const uint32_t passes = bits(w6, 21, 2);
        // Only one configuration is accepted: method 0, header 1, passes 3, and at most 8 K
        // values.
        if (method != 0 || header != 1 || passes != 3 || kw > 3) {
            return refuse("compression option (method %u, header %u, passes %u, K array %u) not supported", method,
                          header, passes, kw);
        }
        if (!f_.srcReal || !f_.dstReal || f_.srcW32 || f_.dstW32 || f_.srcScale != 0 || f_.dstScale != 0) {
            return refuse("compression needs real 16-bit samples and words with scales 0");
        }
        if (f_.shift != 0 || f_.wrap != 0 || f_.skip != 0) {
            return refuse("compression with shift, wrap or skipped outputs");
        }
        uint32_t ks[8];
        for (uint32_t i = 0; i < 4; ++i) {
            // Each K is 5 bits at the bottom of a byte: K0-K3 from cmpK0123 and K4-K7 from
            // cmpK4567.
            ks[i] = bits(c_.cmpK0123, 8 * i, 5);
            ks[4 + i] = bits(c_.cmpK4567, 8 * i, 5);
        }
        const uint32_t nk = 1u << kw;
        std::vector<int64_t> xs;
        std::vector<uint8_t> bitv;
        if (decompress == 0) {
            const uint32_t n = f_.srcA;
            // The budget is 16 bits per output word.
            const uint32_t budget = 16 * f_.dstA;
            const int64_t lo = f_.srcSign ? -32768 : 0;
            const int64_t hi = f_.srcSign ? 32767 : 65535;
            uint32_t s;
            uint32_t j;
            // The block is refused unless both an all-minimum and an all-maximum block fit in the
            // budget.
            xs.assign(n, lo);
            const bool loFits = choose(xs.data(), n, sw, ks, nk, budget, s, j);
            xs.assign(n, hi);
            if (!loFits || !choose(xs.data(), n, sw, ks, nk, budget, s, j)) {
                return refuse("a compressed block of %u bits cannot hold %u samples", budget, n);
            }
            for (uint32_t b = 0; b < f_.srcB && !failed(); ++b) {
                for (uint32_t a = 0; a < n; ++a) {
                    xs[a] = load(f_.src + static_cast<int64_t>(a) * f_.srcAIdx + static_cast<int64_t>(b) * f_.srcBIdx,
                                 2, f_.srcSign);
                }
                if (failed()) {
                    return;
                }
                // The return value is not tested here; shift and K are chosen anew for each block.
                choose(xs.data(), n, sw, ks, nk, budget, s, j);
                bitv.assign(budget, 0);
                uint32_t pos = 0;
                // Writes width bits most significant first.
                auto put = [&](uint64_t value, uint32_t width) {
                    for (uint32_t i = width; i-- > 0;) {
                        bitv[pos++] = static_cast<uint8_t>((value >> i) & 1u);
                    }
                };
                put(s, sw);
                put(j, kw);
                for (uint32_t a = 0; a < n; ++a) {
                    // The code word is zigzag(x >> s) + 2^k, preceded by len - k - 1 zeros.
                    const uint64_t w = zigzag(static_cast<int64_t>(rsh(xs[a], s))) + (uint64_t{1} << ks[j]);
                    const uint32_t len = static_cast<uint32_t>(bitLength(w));
                    put(0, len - ks[j] - 1);
                    put(w, len);
                }
                // Bits are packed most significant first into 16-bit words; bits past the last
                // code stay 0.
                for (uint32_t w = 0; w < f_.dstA; ++w) {
                    uint32_t v = 0;
                    for (uint32_t i = 0; i < 16; ++i) {
                        v = (v << 1) | bitv[16 * w + i];
                    }
                    store(f_.dst + static_cast<int64_t>(w) * f_.dstAIdx + static_cast<int64_t>(b) * f_.dstBIdx, 2, v);
                }
                r_.cycles += 2 * static_cast<uint64_t>(n) + f_.dstA;
            }
            return;
        }
        // Decompression reads srcA 16-bit words per row and writes dstA samples.
        const uint32_t nWords = f_.srcA;
        const uint32_t n = f_.dstA;
        const int64_t lo = f_.dstSign ? -32768 : 0;
        const int64_t hi = f_.dstSign ? 32767 : 65535;
        for (uint32_t b = 0; b < f_.srcB && !failed(); ++b) {
            bitv.assign(16 * nWords, 0);
            for (uint32_t a = 0; a < nWords; ++a) {
                const uint32_t word = static_cast<uint32_t>(
                    load(f_.src + static_cast<int64_t>(a) * f_.srcAIdx + static_cast<int64_t>(b) * f_.srcBIdx, 2, 0));
                for (uint32_t i = 0; i < 16; ++i) {
                    bitv[16 * a + i] = static_cast<uint8_t>((word >> (15 - i)) & 1u);
                }
            }
            if (failed()) {
                return;
            }
            uint32_t pos = 0;
            auto get = [&](uint32_t width) {
                uint64_t v = 0;
                for (uint32_t i = 0; i < width; ++i) {
                    v = (v << 1) | bitv[pos++];
                }
                return v;
            };
            const uint32_t total = static_cast<uint32_t>(bitv.size());
            const uint32_t s = static_cast<uint32_t>(get(sw));
            const uint32_t k = ks[get(kw)];
            bool ended = false;
            for (uint32_t a = 0; a < n; ++a) {
                int64_t x = 0;
                if (!ended) {
                    uint32_t z = 0;
                    // Counts the leading zeros of the next code, stopping at 33.
                    while (pos + z < total && bitv[pos + z] == 0 && z <= 32) {
                        ++z;
                    }
                    const uint32_t len = z + k + 1;
                    // Too many zeros, or a code running past the block, ends decoding; this and
                    // every later sample of the row is written as 0.
                    if (z > 32 || pos + z + len > total) {
                        ended = true;
                    } else {
                        pos += z;
                        const uint64_t u = get(len) - (uint64_t{1} << k);
                        // The value is unzigzag(u) times 2^s, clamped to the destination range.
                        x = clamp(static_cast<i128>(unzigzag(u)) * (i128{1} << s), lo, hi);
                    }
                }
                store(f_.dst + static_cast<int64_t>(a) * f_.dstAIdx + static_cast<int64_t>(b) * f_.dstBIdx, 2,
                      static_cast<uint64_t>(x));
            }
            r_.cycles += 2 * static_cast<uint64_t>(nWords) + n;
        }
    }

    const Engine &e_;
    const Fields &f_;
    const uint8_t *mem_;
    const uint32_t *window_;
    const uint32_t *ram2_;
    const Common &c_;
    const DcState &dc_;
    Staging &staged_;
    SetResult &r_;
};

}  // namespace

Engine::Engine()
{
    // A quarter-wave cosine table of 4097 entries in Q20, rounded half away from zero; the sine is
    // read from the same table mirrored.
    for (uint32_t p = 0; p <= 4096; ++p) {
        const double v = std::ldexp(std::cos(2.0 * std::numbers::pi * p / 16384.0), kTwiddleQ);
        quarter_[p] = static_cast<int64_t>(v >= 0 ? std::floor(v + 0.5) : -std::floor(-v + 0.5));
    }
    // Forced to exactly zero, so a quarter turn has a cosine of exactly 0.
    quarter_[4096] = 0;
}

void Engine::cosSin(uint32_t p, int64_t &c, int64_t &s) const
{
    // p is in 1/16384 of a turn: q selects the quadrant and r the position inside it. For p =
    // 4096, c = 0 and s = 2^20; for p = 8192, c = -2^20 and s = 0.
    p &= 16383u;
    const uint32_t q = p >> 12;
    const uint32_t r = p & 4095u;
    const int64_t a = quarter_[r];
    const int64_t b = quarter_[4096 - r];
    switch (q) {
    case 0:
        c = a;
        s = b;
        break;
    case 1:
        c = -b;
        s = a;
        break;
    case 2:
        c = -a;
        s = -b;
        break;
    default:
        c = b;
        s = -a;
        break;
    }
}

void Engine::run(const uint32_t words[8], const uint8_t *mem, const uint32_t *window, const uint32_t *ram2,
                 const Common &common, const DcState &dc, Staging &staged, SetResult &result)
{
    // Starting from a default result makes the ok, dcUpdated and isCfar flags describe this set
    // alone.
    result = SetResult{};
    const Fields f(words);
    SetRun(*this, f, mem, window, ram2, common, dc, staged, result).run();
}

}  // namespace sim::hwa
