// Formatted output with the C printf conventions (see printf.h).
//
// One formatter serves both destinations: the program's sink putchar_ and a
// caller's buffer. Integers are converted with 32-bit division whenever the
// value fits, which is the common case on the 32-bit core. Floating-point
// values are converted exactly with integer arithmetic only (no software
// double arithmetic on the core).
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

struct Spec {
    uint32_t flags;
    int width;
    int prec;
};

enum class Length : uint8_t { kDefault, kChar, kShort, kLong, kLongLong, kSize, kMax, kPtrdiff };

// Opens a field of len characters after prefix (sign, 0x): writes the
// padding that goes before the body and the prefix; returns the blanks that
// go after the body (left justified).
int openField(Sink &s, const Spec &sp, const char *prefix, int len)
{
    int plen = 0;
    while (prefix[plen] != '\0') {
        plen++;
    }
    int pad = sp.width - (plen + len);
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
    return left ? pad : 0;
}

// Writes one field: prefix, zeros, body, padded to the field width.
void emit(Sink &s, const Spec &sp, const char *prefix, int zeros, const char *body, int len)
{
    const int trail = openField(s, sp, prefix, zeros + len);
    repeat(s, '0', zeros);
    for (int i = 0; i < len; i++) {
        put(s, body[i]);
    }
    repeat(s, ' ', trail);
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

constexpr uint32_t kGroup = 1000000000u;  // the integer part is held in groups of 9 digits
constexpr uint32_t kPow10[9] = {1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u};

// The exact decimal digits of mant * 2^exp2 (a finite double), most
// significant first: the integer part's, then the fraction's, then zeros.
// A double whose value has both an integer part and a fraction has fewer than
// 53 fraction bits and an integer part below 2^53, so one array holds either a
// large integer part or a long fraction: words_[0..1] the integer part's
// groups when there is a fraction, words_[2..] the fraction.
class Decimal {
public:
    Decimal(uint64_t mant, int exp2) : mant_(mant), exp2_(exp2) { restart(); }

    // Starts the digits again from the first.
    void restart()
    {
        pos_ = 0;
        lo_ = 0;
        fracWords_ = 0;
        uint64_t ip = mant_;
        const int k = -exp2_;  // fraction bits
        if (k > 0) {
            ip = (k < 64) ? mant_ >> k : 0u;
            const uint64_t frac = (k < 64) ? mant_ & ((1ull << k) - 1u) : mant_;
            // The binary point sits at the top of the fraction's words.
            fracWords_ = (k + 31) / 32;
            const int shift = 32 * fracWords_ - k;
            for (int i = 0; i < fracWords_; i++) {
                const int b = 32 * i - shift;
                w_[2 + i] = static_cast<uint32_t>(b < 0 ? frac << -b : (b < 64 ? frac >> b : 0u));
            }
        }
        w_[0] = static_cast<uint32_t>(ip % kGroup);
        w_[1] = static_cast<uint32_t>(ip / kGroup);  // ip < 2^53
        groups_ = 2;
        for (int e = exp2_; e > 0; e -= 30) {
            const int sh = (e < 30) ? e : 30;
            uint64_t carry = 0u;
            for (int i = 0; i < groups_; i++) {
                const uint64_t t = (static_cast<uint64_t>(w_[i]) << sh) + carry;
                w_[i] = static_cast<uint32_t>(t % kGroup);
                carry = t / kGroup;
            }
            while (carry != 0u) {
                w_[groups_++] = static_cast<uint32_t>(carry % kGroup);
                carry /= kGroup;
            }
        }
        while (groups_ > 0 && w_[groups_ - 1] == 0u) {
            groups_--;
        }
        intDigits_ = 0;
        if (groups_ > 0) {
            intDigits_ = 9 * (groups_ - 1);
            for (uint32_t t = w_[groups_ - 1]; t != 0u; t /= 10u) {
                intDigits_++;
            }
        }
    }

    int intDigits() const { return intDigits_; }

    int next()
    {
        if (pos_ < intDigits_) {
            const int j = intDigits_ - 1 - pos_++;
            return static_cast<int>((w_[j / 9] / kPow10[j % 9]) % 10u);
        }
        pos_++;
        uint32_t *f = w_ + 2;
        while (lo_ < fracWords_ && f[lo_] == 0u) {
            lo_++;  // low words once zero stay zero: the fraction's lowest set bit only rises
        }
        uint32_t carry = 0u;
        for (int i = lo_; i < fracWords_; i++) {
            const uint64_t t = static_cast<uint64_t>(f[i]) * 10u + carry;
            f[i] = static_cast<uint32_t>(t);
            carry = static_cast<uint32_t>(t >> 32);
        }
        return static_cast<int>(carry);
    }

    // After the digits kept: whether the rest (consumed) is above one half of
    // the last kept digit, or exactly one half and that digit odd (ties to even).
    bool roundsUp(bool lastOdd)
    {
        uint32_t *f = w_ + 2;
        if (pos_ < intDigits_) {
            const int d = next();
            if (d != 5) {
                return d > 5;
            }
            while (pos_ < intDigits_) {
                if (next() != 0) {
                    return true;
                }
            }
        } else {
            if (lo_ >= fracWords_ || f[fracWords_ - 1] < 0x80000000u) {
                return false;
            }
            f[fracWords_ - 1] -= 0x80000000u;
        }
        for (int i = lo_; i < fracWords_; i++) {
            if (f[i] != 0u) {
                return true;
            }
        }
        return lastOdd;
    }

private:
    uint64_t mant_;
    int exp2_;
    uint32_t w_[36];  // 2^1024 has 309 digits: 35 groups
    int groups_;
    int intDigits_;
    int fracWords_;
    int lo_;   // the fraction's lowest word not known to be zero
    int pos_;  // digits produced
};

// %f, %F, %e, %E: the exact value rounded to the precision, ties to even.
void formatFloat(Sink &s, Spec sp, double v, char conv)
{
    const bool upper = (conv == 'F' || conv == 'E');
    uint64_t bits;
    __builtin_memcpy(&bits, &v, sizeof bits);
    char prefix[2];
    signPrefix(prefix, (bits >> 63) != 0u, sp.flags);
    const int biased = static_cast<int>(bits >> 52) & 0x7FF;
    uint64_t mant = bits & ((1ull << 52) - 1u);
    if (biased == 0x7FF) {  // NaN or infinity
        sp.flags &= ~kZero;
        const char *text = (mant != 0u) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        emit(s, sp, prefix, 0, text, 3);
        return;
    }
    int exp2 = -1074;
    if (biased != 0) {
        mant |= 1ull << 52;
        exp2 = biased - 1075;
    }
    const int prec = (sp.flags & kHasPrec) != 0u ? sp.prec : 6;
    const bool dot = prec > 0 || (sp.flags & kAlt) != 0u;
    const bool expForm = (conv == 'e' || conv == 'E');
    Decimal d(mant, exp2);
    const int intDigits = d.intDigits();
    // The digits kept follow a leading 0 (index 0) that a carry can make 1.
    int skip = 0;  // %e: the zeros before the first significant digit
    int n = intDigits + prec;
    if (expForm) {
        if (mant != 0u) {
            while (d.next() == 0) {
                skip++;
            }
        }
        n = prec + 1;
    }
    // First pass: the last digit that is not 9 (a rounding up increments it
    // and zeros those after it) and whether the value rounds up.
    d.restart();
    for (int i = 0; i < skip; i++) {
        (void)d.next();
    }
    int last = 0;
    int digit = 0;
    for (int i = 1; i <= n; i++) {
        digit = d.next();
        if (digit != 9) {
            last = i;
        }
    }
    const bool up = d.roundsUp((digit & 1) != 0);
    const bool carry = up && last == 0;
    bool lead;
    int dotAfter;
    int len;
    int exp10 = (mant != 0u) ? intDigits - 1 - skip : 0;
    if (expForm) {
        lead = carry;
        if (carry) {
            n--;  // 9.99 became 10.0: one digit fewer after the 1
            exp10++;
        }
        dotAfter = carry ? 0 : 1;
        len = 1 + prec + (exp10 <= -100 || exp10 >= 100 ? 5 : 4);
    } else {
        lead = intDigits == 0 || carry;
        dotAfter = intDigits;
        len = (lead ? 1 : 0) + intDigits + prec;
    }
    if (dot) {
        len++;
    } else {
        dotAfter = -1;
    }
    const int trail = openField(s, sp, prefix, len);
    d.restart();
    for (int i = 0; i < skip; i++) {
        (void)d.next();
    }
    for (int i = 0; i <= n; i++) {
        int x = (i == 0) ? 0 : d.next();
        if (up && i >= last) {
            x = (i == last) ? x + 1 : 0;
        }
        if (i > 0 || lead) {
            put(s, static_cast<char>('0' + x));
        }
        if (i == dotAfter) {
            put(s, '.');
        }
    }
    if (expForm) {
        put(s, upper ? 'E' : 'e');
        put(s, exp10 < 0 ? '-' : '+');
        const uint32_t e = static_cast<uint32_t>(exp10 < 0 ? -exp10 : exp10);
        if (e >= 100u) {
            put(s, static_cast<char>('0' + e / 100u));
        }
        put(s, static_cast<char>('0' + (e / 10u) % 10u));
        put(s, static_cast<char>('0' + e % 10u));
    }
    repeat(s, ' ', trail);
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
