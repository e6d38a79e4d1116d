// The formatted-output library: conversions, flags, widths, precisions,
// length modifiers, buffer limits and the sink.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "printf.h"

namespace {
std::string gSink;
}

extern "C" void putchar_(char c) { gSink.push_back(c); }

namespace {

// Not format-checked by the compiler: several cases are deliberately unusual.
std::string fmt(const char *format, ...)
{
    char buf[256];
    va_list va;
    va_start(va, format);
    const int n = vsnprintf_(buf, sizeof buf, format, va);
    va_end(va);
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(buf)) << format;
    return buf;
}

}  // namespace

TEST(Printf, IntegersWithFlagsWidthsAndPrecision)
{
    EXPECT_EQ(fmt("%d|%i|%u", -42, 7, 4000000000u), "-42|7|4000000000");
    EXPECT_EQ(fmt("%5d|%-5d|%05d|%+d|% d", 42, 42, -42, 42, 42), "   42|42   |-0042|+42| 42");
    EXPECT_EQ(fmt("%x|%X|%#x|%#X|%#x|%08x|%02X", 0xBEEFu, 0xBEEFu, 255u, 255u, 0u, 0x1234u, 5u),
              "beef|BEEF|0xff|0XFF|0|00001234|05");
    EXPECT_EQ(fmt("%o|%#o|%#o", 8u, 8u, 0u), "10|010|0");
    EXPECT_EQ(fmt("%.3d|%8.3d|%-8.3d|%08.3d", 7, -7, 7, 7), "007|    -007|007     |     007");
    EXPECT_EQ(fmt("%.0d|%.0u|%5.0d|", 0, 0u, 0), "||     |");
    EXPECT_EQ(fmt("%d|%d", INT32_MIN, INT32_MAX), "-2147483648|2147483647");
    EXPECT_EQ(fmt("%*d|%-*d|%.*d", 4, 1, 4, 2, 3, 3), "   1|2   |003");
    EXPECT_EQ(fmt("%*d|%.*d", -4, 1, -1, 5), "1   |5");  // negative width: left; negative precision: none
}

TEST(Printf, LengthModifiers)
{
    EXPECT_EQ(fmt("%lld|%llu|%llx", static_cast<long long>(INT64_MIN), static_cast<unsigned long long>(UINT64_MAX),
                  0x123456789ABCDEFull),
              "-9223372036854775808|18446744073709551615|123456789abcdef");
    EXPECT_EQ(fmt("%ld|%lu", -5L, 5UL), "-5|5");
    EXPECT_EQ(fmt("%zu|%zx", static_cast<size_t>(1234), static_cast<size_t>(255)), "1234|ff");
    EXPECT_EQ(fmt("%hd|%hu|%hhd|%hhu", 70000, 70000, 300, 300), "4464|4464|44|44");
    EXPECT_EQ(fmt("%jd|%td", static_cast<intmax_t>(-1), static_cast<ptrdiff_t>(-2)), "-1|-2");
}

TEST(Printf, CharactersStringsPointersAndPercent)
{
    EXPECT_EQ(fmt("%c|%3c|%-3c|", 'a', 'b', 'c'), "a|  b|c  |");
    EXPECT_EQ(fmt("%s|%6s|%-6s|%.2s|%6.2s|", "abc", "abc", "abc", "abc", "abc"), "abc|   abc|abc   |ab|    ab|");
    EXPECT_EQ(fmt("%s", static_cast<const char *>(nullptr)), "(null)");
    EXPECT_EQ(fmt("%05s", "ab"), "   ab");  // zero padding applies to numbers only
    EXPECT_EQ(fmt("%p", reinterpret_cast<void *>(0x400000)), "0x00400000");
    EXPECT_EQ(fmt("100%%|%%%.2f", 5.0), "100%|%5.00");
}

TEST(Printf, FloatingPoint)
{
    EXPECT_EQ(fmt("%f|%.2f|%6.2f|%-8.3f|%08.2f", 3.14159, 3.14159, 3.14159, -1.5, -1.5),
              "3.141590|3.14|  3.14|-1.500  |-0001.50");
    // 0.95 is 0.94999999999999995559...; 2.5 and 0.25 are ties, to the even digit.
    EXPECT_EQ(fmt("%.0f|%.0f|%#.0f|%.1f|%.1f", 2.5, 0.4, 3.0, 0.95, 0.25), "2|0|3.|0.9|0.2");
    EXPECT_EQ(fmt("%.2f|%.3f|%f", 9.999, -0.0005, 0.0), "10.00|-0.001|0.000000");
    EXPECT_EQ(fmt("%6.4f|%+.1f|% .1f", 0.5, 2.0, 2.0), "0.5000|+2.0| 2.0");
    EXPECT_EQ(fmt("%e|%.2E|%.0e", 12345.678, 0.000123, 5.0), "1.234568e+04|1.23E-04|5e+00");
    EXPECT_EQ(fmt("%f|%F|%5f|%f|%.0f", 1.0 / 0.0, -1.0 / 0.0, __builtin_nan(""), -__builtin_nan(""), 1e20),
              "inf|-INF|  nan|-nan|100000000000000000000");
    // The exact binary value is rounded, ties to even.
    EXPECT_EQ(fmt("%.2f|%.2f|%.0f|%.0f|%.1f|%.2e", 0.125, 0.375, 0.5, 1.5, 0.05, 1.125), "0.12|0.38|0|2|0.1|1.12e+00");
    EXPECT_EQ(fmt("%.20f", 0.1), "0.10000000000000000555");  // no cap on the digits
    EXPECT_EQ(fmt("%.3e|%.1e|%e", 9.9996, 1e-300, 0.0), "1.000e+01|1.0e-300|0.000000e+00");
    EXPECT_EQ(fmt("%.3f", static_cast<double>(1.25f)), "1.250");
}

namespace {

// Formats with the C library's vsnprintf and with vsnprintf_: empty when
// they agree, else both texts.
std::string mismatch(const char *format, ...)
{
    static char ours[1600];
    static char theirs[1600];
    va_list va;
    va_list copy;
    va_start(va, format);
    va_copy(copy, va);
    const int n = vsnprintf_(ours, sizeof ours, format, va);
    const int m = std::vsnprintf(theirs, sizeof theirs, format, copy);
    va_end(copy);
    va_end(va);
    if (n == m && std::strcmp(ours, theirs) == 0) {
        return "";
    }
    return std::string(format) + ": " + ours + " where C prints " + theirs;
}

uint64_t nextRandom(uint64_t &state)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

double fromBits(uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace

// Every finite double, at any precision: random bit patterns (every exponent,
// subnormals), values of a few binary places cut at their last decimal (exact
// ties), and the extremes in full.
TEST(Printf, FloatsAsTheCLibraryPrintsThem)
{
    const char *const formats[] = {"%*.*f", "%-*.*e", "%+0*.*E", "%#*.*f", "% *.*f", "%0*.*e"};
    uint64_t state = 0x9E3779B97F4A7C15ull;
    int failures = 0;
    for (int i = 0; i < 3000 && failures < 10; i++) {
        const uint64_t r = nextRandom(state);
        double v;
        int prec = static_cast<int>(r % 24u);
        if (i % 3 == 0) {
            uint64_t bits = nextRandom(state);
            if (((bits >> 52) & 0x7FFu) == 0x7FFu) {
                bits ^= 1ull << 62;  // no NaN or infinity
            }
            v = fromBits(bits);
        } else {
            // An odd multiple of 2^-places has that many decimals, the last a 5.
            const int places = 1 + static_cast<int>(r % 30u);
            const double units = static_cast<double>((nextRandom(state) >> (12 + r % 40u)) | 1u);
            v = units / static_cast<double>(1ull << places);
            if (i % 3 == 1) {
                prec = places - 1;
            }
        }
        const int width = static_cast<int>((r >> 8) % 30u);
        const char *format = formats[(r >> 16) % 6u];
        const std::string differs = mismatch(format, width, prec, v);
        if (!differs.empty()) {
            ADD_FAILURE() << differs;
            failures++;
        }
    }
    // %e cut at an exact tie: 2^-places scaled so its last digit falls at the precision.
    for (int places = 1; places < 40; places++) {
        EXPECT_EQ(mismatch("%.*e", places - 1, 1.0 / static_cast<double>(1ull << places)), "");
        EXPECT_EQ(mismatch("%.*e", places, 3.0 / static_cast<double>(1ull << places)), "");
    }
    const double extremes[] = {fromBits(1u), fromBits(0x000FFFFFFFFFFFFFull), fromBits(0x7FEFFFFFFFFFFFFFull),
                               9007199254740993.0, 1e22, 0.5, 9.5, 99.5};
    for (double v : extremes) {
        EXPECT_EQ(mismatch("%.1074f", v), "");
        EXPECT_EQ(mismatch("%f|%.0f|%.0e|%.3e", v, v, v, v), "");
        EXPECT_EQ(mismatch("%.800e", v), "");
    }
}

TEST(Printf, BufferLimitsAndReturnValue)
{
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(snprintf_(buf, sizeof buf, "%s", "0123456789"), 10);
    EXPECT_STREQ(buf, "0123456");
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(snprintf_(buf, 1, "abc"), 3);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], 'x');
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(snprintf_(buf, 0, "abc"), 3);
    EXPECT_EQ(buf[0], 'x');  // nothing written, not even the terminator
    EXPECT_EQ(snprintf_(nullptr, 0, "%d", 12345), 5);
}

TEST(Printf, MalformedAndUnsupportedConversions)
{
    int stored = 7;
    EXPECT_EQ(fmt("a%nb", &stored), "ab");  // nothing stored through %n
    EXPECT_EQ(stored, 7);
    EXPECT_EQ(fmt("%q|%"), "%q|");          // unknown conversion printed; a lone % at the end dropped
}

TEST(Printf, SinkReceivesEveryCharacter)
{
    gSink.clear();
    EXPECT_EQ(printf_("%s=%u\r\n", "n", 12u), 6);
    EXPECT_EQ(gSink, "n=12\r\n");
}
