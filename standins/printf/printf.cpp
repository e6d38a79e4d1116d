// Formatted output with the C printf conventions (see printf.h).
//
// One formatter serves both destinations: the program's sink putchar_ and a
// caller's buffer. Integers are converted with 32-bit division whenever the
// value fits, which is the common case on the 32-bit core.
#include "printf.h"

#include <stdint.h>

namespace {

// Where the characters go: putchar_ when buf is null, else buf (cap bytes,
// terminating NUL included). n counts every character produced.
struct Sink {
    char *buf;
    size_t cap;
    size_t n;
};

inline void put(Sink &s, char c)
{
    if (s.buf == nullptr) {
        putchar_(c);
    } else if (s.n + 1u < s.cap) {
        s.buf[s.n] = c;
    }
    s.n++;
}

void repeat(Sink &s, char c, int count)
{
    for (; count > 0; count--) {
        put(s, c);
    }
}

// Conversion flags.
constexpr uint32_t kLeft = 1u << 0;     // '-': justify left
constexpr uint32_t kZero = 1u << 1;     // '0': pad with zeros
constexpr uint32_t kPlus = 1u << 2;     // '+': sign always
constexpr uint32_t kSpace = 1u << 3;    // ' ': blank for a positive sign
constexpr uint32_t kAlt = 1u << 4;      // '#': alternative form
constexpr uint32_t kUpper = 1u << 5;    // upper-case digits and letters
constexpr uint32_t kHasPrec = 1u << 6;  // a precision was given

constexpr int kFieldLimit = 1000000;  // widths and precisions are clamped here
constexpr int kMaxFloatPrec = 17;     // digits a double can carry after rounding

struct Spec {
    uint32_t flags;
    int width;
    int prec;
};

enum class Length : uint8_t { kDefault, kChar, kShort, kLong, kLongLong, kSize, kMax, kPtrdiff };

// Writes one field: prefix (sign, 0x), zeros, body, padded to the field width.
void emit(Sink &s, const Spec &sp, const char *prefix, int zeros, const char *body, int len)
{
    int plen = 0;
    while (prefix[plen] != '\0') {
        plen++;
    }
    int pad = sp.width - (plen + zeros + len);
    if (pad < 0) {
        pad = 0;
    }
    const bool left = (sp.flags & kLeft) != 0u;
    const bool zeroPad = !left && (sp.flags & kZero) != 0u;
    if (!left && !zeroPad) {
        repeat(s, ' ', pad);
    }
    for (int i = 0; i < plen; i++) {
        put(s, prefix[i]);
    }
    if (zeroPad) {
        repeat(s, '0', pad);
    }
    repeat(s, '0', zeros);
    for (int i = 0; i < len; i++) {
        put(s, body[i]);
    }
    if (left) {
        repeat(s, ' ', pad);
    }
}

// Digits of value in base 8, 10 or 16, most significant first; returns their count (0 for value 0).
int toDigits(char *out, uint64_t value, uint32_t base, bool upper)
{
    const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char rev[24];
    int len = 0;
    while (value > 0xFFFFFFFFu) {
        rev[len++] = set[value % base];
        value /= base;
    }
    uint32_t v32 = static_cast<uint32_t>(value);
    while (v32 != 0u) {
        rev[len++] = set[v32 % base];
        v32 /= base;
    }
    for (int i = 0; i < len; i++) {
        out[i] = rev[len - 1 - i];
    }
    return len;
}

void signPrefix(char *prefix, bool negative, uint32_t flags)
{
    prefix[0] = negative ? '-' : ((flags & kPlus) != 0u ? '+' : ((flags & kSpace) != 0u ? ' ' : '\0'));
    prefix[1] = '\0';
}

void formatInteger(Sink &s, Spec sp, uint64_t magnitude, bool negative, uint32_t base)
{
    char digits[24];
    const int len = toDigits(digits, magnitude, base, (sp.flags & kUpper) != 0u);
    int zeros = 0;
    if ((sp.flags & kHasPrec) != 0u) {
        sp.flags &= ~kZero;  // a precision replaces zero padding
        if (sp.prec > len) {
            zeros = sp.prec - len;
        }
    } else if (len == 0) {
        zeros = 1;  // the value 0 (a precision of 0 prints no digit for it)
    }
    char prefix[3] = {'\0', '\0', '\0'};
    if (base == 10u) {
        signPrefix(prefix, negative, sp.flags);
    } else if ((sp.flags & kAlt) != 0u) {
        if (base == 16u && magnitude != 0u) {
            prefix[0] = '0';
            prefix[1] = (sp.flags & kUpper) != 0u ? 'X' : 'x';
        } else if (base == 8u && zeros == 0 && (len == 0 || digits[0] != '0')) {
            zeros = 1;  // the alternative octal form starts with 0
        }
    }
    emit(s, sp, prefix, zeros, digits, len);
}

constexpr uint64_t kPow10[kMaxFloatPrec + 2] = {1ull,
                                                10ull,
                                                100ull,
                                                1000ull,
                                                10000ull,
                                                100000ull,
                                                1000000ull,
                                                10000000ull,
                                                100000000ull,
                                                1000000000ull,
                                                10000000000ull,
                                                100000000000ull,
                                                1000000000000ull,
                                                10000000000000ull,
                                                100000000000000ull,
                                                1000000000000000ull,
                                                10000000000000000ull,
                                                100000000000000000ull,
                                                1000000000000000000ull};

// Appends the fraction digits of frac (already scaled to prec digits) to out.
int fractionDigits(char *out, uint64_t frac, int prec)
{
    char digits[24];
    const int len = toDigits(digits, frac, 10u, false);
    int pos = 0;
    for (int i = len; i < prec; i++) {
        out[pos++] = '0';
    }
    for (int i = 0; i < len; i++) {
        out[pos++] = digits[i];
    }
    return pos;
}

// Body of a non-negative finite value in the form [d]ddd.ddd or d.ddde+dd.
int floatBody(char *out, double a, int prec, bool alt, bool expForm, bool upper)
{
    int pos = 0;
    if (!expForm) {
        const uint64_t ip = static_cast<uint64_t>(a);
        const double scaled = (a - static_cast<double>(ip)) * static_cast<double>(kPow10[prec]) + 0.5;
        uint64_t fp = static_cast<uint64_t>(scaled);
        uint64_t intPart = ip;
        if (fp >= kPow10[prec]) {
            fp -= kPow10[prec];
            intPart++;
        }
        const int ilen = toDigits(out, intPart, 10u, false);
        pos = (ilen == 0) ? 1 : ilen;
        if (ilen == 0) {
            out[0] = '0';
        }
        if (prec > 0 || alt) {
            out[pos++] = '.';
        }
        if (prec > 0) {
            pos += fractionDigits(out + pos, fp, prec);
        }
        return pos;
    }
    // Scientific: bring the value to [1, 10), then round to prec + 1 digits.
    int exp10 = 0;
    if (a != 0.0) {
        while (a >= 10.0) {
            a /= 10.0;
            exp10++;
        }
        while (a < 1.0) {
            a *= 10.0;
            exp10--;
        }
    }
    uint64_t m = static_cast<uint64_t>(a * static_cast<double>(kPow10[prec]) + 0.5);
    if (m >= kPow10[prec + 1]) {
        m /= 10u;
        exp10++;
    }
    char digits[24];
    const int len = toDigits(digits, m, 10u, false);
    out[pos++] = (len == 0) ? '0' : digits[0];
    if (prec > 0 || alt) {
        out[pos++] = '.';
    }
    for (int i = 1; i <= prec; i++) {
        out[pos++] = (i < len) ? digits[i] : '0';
    }
    out[pos++] = upper ? 'E' : 'e';
    out[pos++] = exp10 < 0 ? '-' : '+';
    const uint32_t e = static_cast<uint32_t>(exp10 < 0 ? -exp10 : exp10);
    if (e >= 100u) {
        out[pos++] = static_cast<char>('0' + e / 100u);
    }
    out[pos++] = static_cast<char>('0' + (e / 10u) % 10u);
    out[pos++] = static_cast<char>('0' + e % 10u);
    return pos;
}

void formatFloat(Sink &s, Spec sp, double v, char conv)
{
    const bool upper = (conv == 'F' || conv == 'E');
    const bool negative = __builtin_signbit(v) != 0;
    char prefix[2];
    signPrefix(prefix, negative, sp.flags);
    const double a = negative ? -v : v;
    if (a != a || a > 1.7976931348623157e308) {  // NaN or infinity
        sp.flags &= ~kZero;
        const char *text = (a != a) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        emit(s, sp, prefix, 0, text, 3);
        return;
    }
    int prec = (sp.flags & kHasPrec) != 0u ? sp.prec : 6;
    if (prec > kMaxFloatPrec) {
        prec = kMaxFloatPrec;
    }
    // Fixed notation covers what fits a 64-bit integer part; beyond, scientific.
    const bool expForm = (conv == 'e' || conv == 'E' || a >= 1.0e19);
    char body[64];
    const int len = floatBody(body, a, prec, (sp.flags & kAlt) != 0u, expForm, upper);
    emit(s, sp, prefix, 0, body, len);
}

int parseNumber(const char *&fmt)
{
    int value = 0;
    while (*fmt >= '0' && *fmt <= '9') {
        if (value < kFieldLimit) {
            value = value * 10 + (*fmt - '0');
        }
        fmt++;
    }
    return value;
}

int run(Sink &s, const char *fmt, va_list va)
{
    while (*fmt != '\0') {
        const char c = *fmt++;
        if (c != '%') {
            put(s, c);
            continue;
        }
        Spec sp{0u, 0, 0};
        for (bool more = true; more;) {
            switch (*fmt) {
            case '-': sp.flags |= kLeft; break;
            case '0': sp.flags |= kZero; break;
            case '+': sp.flags |= kPlus; break;
            case ' ': sp.flags |= kSpace; break;
            case '#': sp.flags |= kAlt; break;
            default: more = false; continue;
            }
            fmt++;
        }
        if (*fmt == '*') {
            int w = va_arg(va, int);
            if (w < 0) {
                sp.flags |= kLeft;
                w = (w < -kFieldLimit) ? kFieldLimit : -w;
            }
            sp.width = (w > kFieldLimit) ? kFieldLimit : w;
            fmt++;
        } else {
            sp.width = parseNumber(fmt);
        }
        if (*fmt == '.') {
            fmt++;
            sp.flags |= kHasPrec;
            if (*fmt == '*') {
                const int p = va_arg(va, int);
                if (p < 0) {
                    sp.flags &= ~kHasPrec;  // a negative precision counts as none
                } else {
                    sp.prec = (p > kFieldLimit) ? kFieldLimit : p;
                }
                fmt++;
            } else {
                sp.prec = parseNumber(fmt);
            }
        }
        Length len = Length::kDefault;
        switch (*fmt) {
        case 'h':
            fmt++;
            len = Length::kShort;
            if (*fmt == 'h') {
                fmt++;
                len = Length::kChar;
            }
            break;
        case 'l':
            fmt++;
            len = Length::kLong;
            if (*fmt == 'l') {
                fmt++;
                len = Length::kLongLong;
            }
            break;
        case 'z': fmt++; len = Length::kSize; break;
        case 'j': fmt++; len = Length::kMax; break;
        case 't': fmt++; len = Length::kPtrdiff; break;
        case 'L': fmt++; break;  // long double is not used: read as double
        default: break;
        }
        const char conv = *fmt;
        if (conv == '\0') {
            break;
        }
        fmt++;
        switch (conv) {
        case 'd':
        case 'i': {
            int64_t v;
            switch (len) {
            case Length::kLong: v = va_arg(va, long); break;
            case Length::kLongLong: v = va_arg(va, long long); break;
            case Length::kSize: v = static_cast<int64_t>(va_arg(va, size_t)); break;
            case Length::kMax: v = va_arg(va, intmax_t); break;
            case Length::kPtrdiff: v = va_arg(va, ptrdiff_t); break;
            case Length::kChar: v = static_cast<signed char>(va_arg(va, int)); break;
            case Length::kShort: v = static_cast<short>(va_arg(va, int)); break;
            default: v = va_arg(va, int); break;
            }
            const uint64_t mag = v < 0 ? (0u - static_cast<uint64_t>(v)) : static_cast<uint64_t>(v);
            formatInteger(s, sp, mag, v < 0, 10u);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            uint64_t v;
            switch (len) {
            case Length::kLong: v = va_arg(va, unsigned long); break;
            case Length::kLongLong: v = va_arg(va, unsigned long long); break;
            case Length::kSize: v = va_arg(va, size_t); break;
            case Length::kMax: v = va_arg(va, uintmax_t); break;
            case Length::kPtrdiff: v = static_cast<uint64_t>(va_arg(va, ptrdiff_t)); break;
            case Length::kChar: v = static_cast<unsigned char>(va_arg(va, unsigned int)); break;
            case Length::kShort: v = static_cast<unsigned short>(va_arg(va, unsigned int)); break;
            default: v = va_arg(va, unsigned int); break;
            }
            if (conv == 'X') {
                sp.flags |= kUpper;
            }
            formatInteger(s, sp, v, false, conv == 'u' ? 10u : (conv == 'o' ? 8u : 16u));
            break;
        }
        case 'p': {
            const uint64_t v = reinterpret_cast<uintptr_t>(va_arg(va, void *));
            sp.flags = (sp.flags & kLeft) | kHasPrec | kAlt;
            sp.prec = 8;  // at least a full 32-bit address
            formatInteger(s, sp, v, false, 16u);
            break;
        }
        case 'c': {
            const char ch = static_cast<char>(va_arg(va, int));
            sp.flags &= ~kZero;
            emit(s, sp, "", 0, &ch, 1);
            break;
        }
        case 's': {
            const char *str = va_arg(va, const char *);
            if (str == nullptr) {
                str = "(null)";
            }
            int n = 0;
            const int limit = (sp.flags & kHasPrec) != 0u ? sp.prec : kFieldLimit;
            while (n < limit && str[n] != '\0') {
                n++;
            }
            sp.flags &= ~kZero;
            emit(s, sp, "", 0, str, n);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
            formatFloat(s, sp, va_arg(va, double), conv);
            break;
        case 'n':
            (void)va_arg(va, void *);  // not supported: nothing is stored
            break;
        case '%':
            put(s, '%');
            break;
        default:  // unknown conversion: printed as written
            put(s, '%');
            put(s, conv);
            break;
        }
    }
    if (s.buf != nullptr && s.cap > 0u) {
        s.buf[(s.n < s.cap) ? s.n : s.cap - 1u] = '\0';
    }
    return static_cast<int>(s.n);
}

}  // namespace

extern "C" {

int vprintf_(const char *format, va_list va)
{
    Sink s{nullptr, 0u, 0u};
    return run(s, format, va);
}

int printf_(const char *format, ...)
{
    va_list va;
    va_start(va, format);
    const int n = vprintf_(format, va);
    va_end(va);
    return n;
}

int vsnprintf_(char *buffer, size_t count, const char *format, va_list va)
{
    // A null buffer only counts (count is then taken as 0).
    char none = '\0';
    Sink s{buffer != nullptr ? buffer : &none, buffer != nullptr ? count : 0u, 0u};
    return run(s, format, va);
}

int snprintf_(char *buffer, size_t count, const char *format, ...)
{
    va_list va;
    va_start(va, format);
    const int n = vsnprintf_(buffer, count, format, va);
    va_end(va);
    return n;
}

}  // extern "C"
