// Test runner of the GoogleTest-compatible subset on the emulated core:
// registration, checks and their failure reports, the run in GoogleTest's
// order and output format, digests, and the closing summary.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "kit_digest.h"
#include "machine.h"

namespace kit_m4 {
// Declared here so that main, at the end of this file, can call it; it is defined below as
// kit_m4::runAllTests.
int runAllTests();
}

namespace {

using testing::internal::TestInfo;

// --- console output, buffered by line ----------------------------------------

char gLine[200];
// Characters held in gLine; outChar keeps it below sizeof gLine so flushOutput always has room for
// the terminating NUL.
size_t gLineLength = 0;

// --- registered tests and the one running -----------------------------------

TestInfo *gFirst = nullptr;
// Tail of the registration list, so each TestInfo constructor appends without a walk and the list
// keeps the order in which the constructors ran.
TestInfo *gLast = nullptr;

// Failure state of the running test; runTest resets it before each test, the Reporter sets it, and
// the Has*Failure queries read it.
struct Current {
    bool failed = false;
    bool fatal = false;
    // Counts every fatal report rather than only whether one happened, so checkNoNewFatalFailure
    // can compare before and after a statement even when the test had already failed fatally.
    unsigned fatalFailures = 0;
};
Current gCurrent;

}  // namespace

// Writes the buffered partial line, terminating it in place; an empty buffer writes nothing.
void kit_m4::flushOutput()
{
    if (gLineLength != 0) {
        gLine[gLineLength] = '\0';
        consoleWrite(gLine);
        gLineLength = 0;
    }
}

namespace testing {

bool Test::HasFatalFailure() { return gCurrent.fatal; }
// False once any fatal failure is reported, even if non-fatal ones came first: failed=true with
// fatal=true gives false.
bool Test::HasNonfatalFailure() { return gCurrent.failed && !gCurrent.fatal; }
bool Test::HasFailure() { return gCurrent.failed; }

// TearDown runs even when SetUp failed fatally; only the body is skipped. A fatal check inside
// SetUp returns from SetUp alone, so the flag is what stops the body.
void Test::KitRunTest_()
{
    SetUp();
    if (!HasFatalFailure()) {
        TestBody();
    }
    TearDown();
}

namespace internal {

// Runs during static initialization, before runAllTests, linking this test after the last one
// registered.
TestInfo::TestInfo(const char *suiteName, const char *testName, void (*runTest)()) noexcept
    : suite(suiteName), name(testName), run(runTest), next(nullptr)
{
    if (gLast != nullptr) {
        gLast->next = this;
    } else {
        gFirst = this;
    }
    gLast = this;
}

void outChar(char c)
{
    if (c == '\0') {
        // Dropping NUL keeps it from cutting a buffered line short when the buffer is handed to
        // consoleWrite.
        return;  // the console takes NUL-terminated text
    }
    // With 200 bytes, 199 characters fit; the 200th flushes the full buffer first, so long lines
    // reach the console in pieces.
    if (gLineLength == sizeof gLine - 1) {
        kit_m4::flushOutput();
    }
    gLine[gLineLength++] = c;
    // Each complete line, newline included, is written at once.
    if (c == '\n') {
        kit_m4::flushOutput();
    }
}

void out(const char *text)
{
    while (*text != '\0') {
        outChar(*text++);
    }
}

// --- values ------------------------------------------------------------------

void printUnsigned(uint64_t value)
{
    // Twenty digits hold the largest uint64_t (18446744073709551615); the do-while makes 0 print
    // as "0", and digits are collected lowest first, then emitted in reverse.
    char digits[20];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10u);
        value /= 10u;
    } while (value != 0u);
    while (n != 0u) {
        outChar(digits[--n]);
    }
}

void printSigned(int64_t value)
{
    if (value < 0) {
        outChar('-');
        // Negating in unsigned arithmetic avoids signed overflow: for INT64_MIN, 0 - 2^63 wraps to
        // 2^63 and prints 9223372036854775808.
        printUnsigned(0u - static_cast<uint64_t>(value));
    } else {
        printUnsigned(static_cast<uint64_t>(value));
    }
}

namespace {

// Prints exactly `digits` nibbles, most significant first, dropping higher ones: value 0x1A3 with
// 2 digits prints "A3".
void printHex(uint32_t value, unsigned digits)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned i = digits; i != 0u; --i) {
        outChar(kHex[(value >> (4u * (i - 1u))) & 0xFu]);
    }
}

// Escapes a character for a quoted literal; the given quote is escaped only when it is the
// enclosing one, so '"' inside a character literal stays bare.
void printEscaped(uint32_t code, char quote)
{
    switch (code) {
    case '\n': out("\\n"); return;
    case '\r': out("\\r"); return;
    case '\t': out("\\t"); return;
    case '\0': out("\\0"); return;
    case '\\': out("\\\\"); return;
    default: break;
    }
    if (code == static_cast<unsigned char>(quote)) {
        outChar('\\');
        outChar(quote);
    } else if (code >= 0x20u && code < 0x7Fu) {
        outChar(static_cast<char>(code));
    } else {
        out("\\x");
        printHex(code, 2u);
    }
}

}  // namespace

// Shown as GoogleTest shows characters: 'A' (65).
void printChar(uint32_t code)
{
    outChar('\'');
    printEscaped(code, '\'');
    out("' (");
    printUnsigned(code);
    outChar(')');
}

void printBool(bool value) { out(value ? "true" : "false"); }

void printFloat(float value)
{
    // Nine significant digits tell every float apart, and seventeen every double, so two unequal
    // values in a report never print alike.
    char text[32];
    (void)std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    out(text);
}

void printDouble(double value)
{
    char text[40];
    (void)std::snprintf(text, sizeof text, "%.17g", value);
    out(text);
}

void printPointer(const void *value)
{
    if (value == nullptr) {
        out("NULL");
        return;
    }
    out("0x");
    // Shows the low 32 bits as eight hex digits.
    printHex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)), 8u);
}

void printString(const char *value)
{
    if (value == nullptr) {
        out("NULL");
        return;
    }
    outChar('"');
    for (; *value != '\0'; ++value) {
        printEscaped(static_cast<unsigned char>(*value), '"');
    }
    outChar('"');
}

// Shows at most the first 32 bytes in hex; a 40-byte object prints 32 of them followed by " ...".
void printBytes(const void *object, size_t size)
{
    constexpr size_t kShown = 32u;
    const auto *bytes = static_cast<const unsigned char *>(object);
    printUnsigned(size);
    out("-byte object <");
    for (size_t i = 0; i < size && i < kShown; ++i) {
        if (i != 0u) {
            outChar(' ');
        }
        printHex(bytes[i], 2u);
    }
    if (size > kShown) {
        out(" ...");
    }
    outChar('>');
}

// --- checks ------------------------------------------------------------------

void Reporter::operator=(const Message &message) const
{
    // The message has already been written by streaming; the newline ends it only when something
    // was streamed, since the failure head ended its own lines.
    if (message.any()) {
        outChar('\n');
    }
    gCurrent.failed = true;
    // After this, the fatal macro's `return` leaves the test function.
    if (fatal_) {
        gCurrent.fatal = true;
        ++gCurrent.fatalFailures;
    }
}

// A negative line prints the file alone; runTest passes -1 for a digest outcome without a golden
// line.
void failureHead(const char *file, int line)
{
    out(file);
    if (line >= 0) {
        outChar(':');
        printSigned(line);
    }
    out(": Failure\n");
}

unsigned fatalFailureCount() { return gCurrent.fatalFailures; }

// Returning false makes the `||` in checkNoNewFatalFailure report the check as failed.
bool newFatalFailure(const char *file, int line, const char *statement)
{
    failureHead(file, line);
    out("Expected: ");
    out(statement);
    out(" doesn't generate new fatal failures in the current thread.\n  Actual: it does.\n");
    return false;
}

bool fail(const char *file, int line, const char *what)
{
    failureHead(file, line);
    out(what);
    outChar('\n');
    return false;
}

bool checkBool(const char *file, int line, const char *expression, bool value, bool expected)
{
    if (value == expected) {
        return true;
    }
    failureHead(file, line);
    out("Value of: ");
    out(expression);
    out("\n  Actual: ");
    printBool(value);
    out("\nExpected: ");
    printBool(expected);
    outChar('\n');
    return false;
}

void equalityHead(const char *file, int line, const char *e1)
{
    failureHead(file, line);
    out("Expected equality of these values:\n  ");
    out(e1);
    out("\n    Which is: ");
}

void equalitySecond(const char *e2)
{
    out("\n  ");
    out(e2);
    out("\n    Which is: ");
}

void comparisonHead(const char *file, int line, const char *e1, const char *op, const char *e2)
{
    failureHead(file, line);
    out("Expected: (");
    out(e1);
    out(") ");
    out(op);
    out(" (");
    out(e2);
    out("), actual: ");
}

bool checkNear(const char *file, int line, const char *e1, const char *e2, const char *eError, double v1, double v2,
               double error)
{
    // Absolute difference without a library call; with v1 = 1.5 and v2 = 2.0 it is 0.5.
    const double difference = v1 > v2 ? v1 - v2 : v2 - v1;
    if (difference <= error) {  // false for NaN, as in GoogleTest
        return true;
    }
    failureHead(file, line);
    out("The difference between ");
    out(e1);
    out(" and ");
    out(e2);
    out(" is ");
    printDouble(difference);
    out(", which exceeds ");
    out(eError);
    out(", where\n");
    out(e1);
    out(" evaluates to ");
    printDouble(v1);
    out(",\n");
    out(e2);
    out(" evaluates to ");
    printDouble(v2);
    out(", and\n");
    out(eError);
    out(" evaluates to ");
    printDouble(error);
    out(".\n");
    return false;
}

namespace {

// GoogleTest's rule: not NaN, and at most 4 units in the last place apart
// (+0 and -0 are equal).
template <typename Bits, typename Float>
bool almostEqual(Float a, Float b)
{
    // x != x holds only for NaN, so any NaN operand is unequal.
    if (a != a || b != b) {
        return false;
    }
    constexpr Bits kSign = static_cast<Bits>(Bits{1} << (8u * sizeof(Bits) - 1u));
    auto biased = [](Float value) {
        Bits bits;
        std::memcpy(&bits, &value, sizeof bits);
        // Maps sign-magnitude bits to one unsigned order: positives get the top bit set, negatives
        // are negated in two's complement. Both zeros map to 0x80000000; 1.0f (0x3F800000) becomes
        // 0xBF800000 and the next float up 0xBF800001, one unit apart.
        return (bits & kSign) != 0u ? static_cast<Bits>(~bits + 1u) : static_cast<Bits>(bits | kSign);
    };
    const Bits x = biased(a);
    const Bits y = biased(b);
    // Subtracting the smaller from the larger keeps the unsigned distance from wrapping.
    return (x >= y ? x - y : y - x) <= 4u;
}

}  // namespace

bool checkFloatEq(const char *file, int line, const char *e1, const char *e2, float v1, float v2)
{
    if (almostEqual<uint32_t>(v1, v2)) {
        return true;
    }
    equalityHead(file, line, e1);
    printFloat(v1);
    equalitySecond(e2);
    printFloat(v2);
    outChar('\n');
    return false;
}

bool checkDoubleEq(const char *file, int line, const char *e1, const char *e2, double v1, double v2)
{
    if (almostEqual<uint64_t>(v1, v2)) {
        return true;
    }
    equalityHead(file, line, e1);
    printDouble(v1);
    equalitySecond(e2);
    printDouble(v2);
    outChar('\n');
    return false;
}

namespace {

// Two null pointers are equal, a null and a non-null one are not, and strcmp sees only non-null
// strings.
bool sameString(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return std::strcmp(a, b) == 0;
}

}  // namespace

bool checkStrEq(const char *file, int line, const char *e1, const char *e2, const char *v1, const char *v2)
{
    if (sameString(v1, v2)) {
        return true;
    }
    equalityHead(file, line, e1);
    printString(v1);
    equalitySecond(e2);
    printString(v2);
    outChar('\n');
    return false;
}

bool checkStrNe(const char *file, int line, const char *e1, const char *e2, const char *v1, const char *v2)
{
    if (!sameString(v1, v2)) {
        return true;
    }
    comparisonHead(file, line, e1, "!=", e2);
    printString(v1);
    out(" vs ");
    printString(v2);
    outChar('\n');
    return false;
}

}  // namespace internal
}  // namespace testing

// --- the run -----------------------------------------------------------------

namespace {

using testing::internal::out;
using testing::internal::outChar;
using testing::internal::printUnsigned;

// '*' any run of characters, '?' any one character.
bool matches(const char *pattern, const char *patternEnd, const char *text)
{
    // An exhausted pattern matches only the end of the text.
    if (pattern == patternEnd) {
        return *text == '\0';
    }
    if (*pattern == '*') {
        // '*' tries the empty run first, then one character more each time; "A*" against "AB"
        // fails at "B", then matches at the end.
        for (;; ++text) {
            if (matches(pattern + 1, patternEnd, text)) {
                return true;
            }
            if (*text == '\0') {
                return false;
            }
        }
    }
    // A literal or '?' must consume one character; text that has ended fails it.
    if (*text == '\0' || (*pattern != '?' && *pattern != *text)) {
        return false;
    }
    return matches(pattern + 1, patternEnd, text + 1);
}

// True when one of the ':'-separated patterns in [begin, end) matches.
bool matchesAny(const char *begin, const char *end, const char *text)
{
    // An empty pattern between two colons matches only empty text; stop + 1 may step past end,
    // which ends the loop.
    while (begin < end) {
        const char *stop = begin;
        while (stop < end && *stop != ':') {
            ++stop;
        }
        if (matches(begin, stop, text)) {
            return true;
        }
        begin = stop + 1;
    }
    return false;
}

// GoogleTest's --gtest_filter=POSITIVE[-NEGATIVE] and --gtest_list_tests,
// read from the command line that the emulator passes (docs/testing.md).
struct Options {
    // filter and filterEnd point into this buffer, so the patterns are not NUL-terminated and
    // every match is bounded by filterEnd.
    char line[256] = {};
    const char *filter = nullptr;  // within line, up to filterEnd
    const char *filterEnd = nullptr;
    bool list = false;

    void read()
    {
        // Without a command line the defaults stand: every test is selected and none is listed.
        if (!kit_m4::commandLine(line, sizeof line)) {
            return;
        }
        for (char *word = line; *word != '\0';) {
            while (*word == ' ') {
                ++word;
            }
            char *end = word;
            while (*end != '\0' && *end != ' ') {
                ++end;
            }
            static const char kFilter[] = "--gtest_filter=";
            static const char kList[] = "--gtest_list_tests";
            const auto length = static_cast<size_t>(end - word);
            // Only the prefix is compared, so the value follows it directly; a later
            // --gtest_filter replaces an earlier one.
            if (std::strncmp(word, kFilter, sizeof kFilter - 1u) == 0) {
                filter = word + sizeof kFilter - 1u;
                filterEnd = end;
            } else if (length == sizeof kList - 1u && std::strncmp(word, kList, length) == 0) {
                list = true;
            }
            word = end;
        }
    }

    bool selects(const TestInfo &test) const
    {
        if (filter == nullptr) {
            return true;
        }
        // Names longer than 159 characters are cut by snprintf before matching.
        char full[160];
        (void)std::snprintf(full, sizeof full, "%s.%s", test.suite, test.name);
        const char *dash = filter;
        while (dash < filterEnd && *dash != '-') {
            ++dash;
        }
        // A filter that starts with '-' has an empty positive part and selects every test not
        // excluded: "Window.*-Window.Slow" keeps the Window tests except Window.Slow.
        const bool positive = dash == filter ? true : matchesAny(filter, dash, full);
        return positive && !(dash < filterEnd && matchesAny(dash + 1, filterEnd, full));
    }
};

void printName(const TestInfo &test)
{
    out(test.suite);
    outChar('.');
    out(test.name);
}

// Runs one test and its digest check; true when it passed.
bool runTest(const TestInfo &test)
{
    out("[ RUN      ] ");
    printName(test);
    outChar('\n');

    // Both the failure state and the digest start fresh before the test function constructs its
    // fixture.
    gCurrent = Current{};
    kit_digest::testStarted();
    kit_m4::testStarting(test.suite, test.name);
    test.run();
    kit_m4::testFinished();

    const kit_digest::Outcome outcome = kit_digest::testEnded(test.suite, test.name);
    char text[320];
    // kUnused and kStale folded nothing, so they print no digest line; kStale still fails below.
    if (outcome.verdict != kit_digest::Outcome::kUnused && outcome.verdict != kit_digest::Outcome::kStale) {
        kit_digest::formatLine(outcome, test.suite, test.name, text, sizeof text);
        out(text);
        outChar('\n');
    }
    if (kit_digest::formatFailure(outcome, test.suite, test.name, text, sizeof text)) {
        // The failure points at the golden file's line for the test, or at the file alone when it
        // has none.
        testing::internal::failureHead(outcome.file, outcome.line != 0u ? static_cast<int>(outcome.line) : -1);
        out(text);
        outChar('\n');
        // A digest failure fails the test like any check, so it is counted and listed in the
        // summary.
        gCurrent.failed = true;
    }

    out(gCurrent.failed ? "[  FAILED  ] " : "[       OK ] ");
    printName(test);
    outChar('\n');
    return !gCurrent.failed;
}

// True when no earlier selected test shares the suite; used to count suites and to choose where
// each suite's run starts, in the order suites first appear.
bool firstOfSuite(const TestInfo &test, const Options &options)
{
    for (const TestInfo *t = gFirst; t != &test; t = t->next) {
        if (std::strcmp(t->suite, test.suite) == 0 && options.selects(*t)) {
            return false;
        }
    }
    return true;
}

// Picks the singular text for exactly 1, the plural for 0 and the rest.
void printCount(uint32_t n, const char *one, const char *many)
{
    printUnsigned(n);
    out(n == 1u ? one : many);
}

}  // namespace

int kit_m4::runAllTests()
{
    Options options;
    options.read();

    // A counting pass first, so the header can give the totals before any test runs.
    uint32_t selected = 0;
    uint32_t suites = 0;
    for (const TestInfo *t = gFirst; t != nullptr; t = t->next) {
        if (options.selects(*t)) {
            ++selected;
            if (firstOfSuite(*t, options)) {
                ++suites;
            }
        }
    }

    // Listing prints suites and their tests in run order and returns without running any.
    if (options.list) {
        for (const TestInfo *s = gFirst; s != nullptr; s = s->next) {
            if (!options.selects(*s) || !firstOfSuite(*s, options)) {
                continue;
            }
            out(s->suite);
            out(".\n");
            for (const TestInfo *t = s; t != nullptr; t = t->next) {
                if (std::strcmp(t->suite, s->suite) == 0 && options.selects(*t)) {
                    out("  ");
                    out(t->name);
                    outChar('\n');
                }
            }
        }
        return kExitPassed;
    }

    out("[==========] Running ");
    printCount(selected, " test from ", " tests from ");
    printCount(suites, " test suite.\n", " test suites.\n");

    // GoogleTest's order: suites in the order they first appear, each suite's
    // tests in the order they are defined.
    uint32_t passed = 0;
    uint32_t failed = 0;
    // Keeps the first 32 failed tests for the closing list; failed still counts them all.
    const TestInfo *failures[32];
    uint32_t deepest = 0;
    const TestInfo *deepestTest = nullptr;
    for (const TestInfo *s = gFirst; s != nullptr; s = s->next) {
        if (!options.selects(*s) || !firstOfSuite(*s, options)) {
            continue;
        }
        for (const TestInfo *t = s; t != nullptr; t = t->next) {
            if (std::strcmp(t->suite, s->suite) != 0 || !options.selects(*t)) {
                continue;
            }
            if (runTest(*t)) {
                ++passed;
            } else {
                if (failed < sizeof failures / sizeof failures[0]) {
                    failures[failed] = t;
                }
                ++failed;
            }
            // Attributes stack use to the test after which the reading first exceeded all earlier
            // ones.
            const Usage stack = stackUsage();
            if (stack.used > deepest) {
                deepest = stack.used;
                deepestTest = t;
            }
        }
    }

    out("[==========] ");
    printCount(passed + failed, " test from ", " tests from ");
    printCount(suites, " test suite ran.\n", " test suites ran.\n");
    out("[  PASSED  ] ");
    printCount(passed, " test.\n", " tests.\n");
    if (failed != 0u) {
        out("[  FAILED  ] ");
        printCount(failed, " test, listed below:\n", " tests, listed below:\n");
        for (uint32_t i = 0; i < failed && i < sizeof failures / sizeof failures[0]; ++i) {
            out("[  FAILED  ] ");
            printName(*failures[i]);
            outChar('\n');
        }
    }

    const Usage stack = stackUsage();
    const Usage heap = heapUsage();
    out("stack: ");
    printUnsigned(stack.used);
    out(" of ");
    printUnsigned(stack.size);
    out(" bytes used");
    if (deepestTest != nullptr) {
        out(" (deepest: ");
        printName(*deepestTest);
        outChar(')');
    }
    out("; heap: ");
    printUnsigned(heap.used);
    out(" of ");
    printUnsigned(heap.size);
    out(" bytes claimed\n");

    // A run with no test is reported and gets its own exit code rather than passing.
    if (passed + failed == 0u) {
        out("error: no test ran (none is registered, or the filter matches none)\n");
    }
    printUnsigned(passed);
    out(" passed, ");
    printUnsigned(failed);
    out(" failed\n");
    // Writes any final line left without a newline before the exit code is returned.
    flushOutput();

    if (passed + failed == 0u) {
        return kExitNoTest;
    }
    return failed != 0u ? kExitFailed : kExitPassed;
}

// The program entry of a test image (the start-up code calls runAllTests
// directly; main exists for kit start-up code that a test may pull in).
int main() { return kit_m4::runAllTests(); }
