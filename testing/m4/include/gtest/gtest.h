// GoogleTest-compatible subset for test programs on the emulated Cortex-M4F.
//
// The kit's pure-computation tests are written against this subset, so the
// same sources build with GoogleTest in the simulation build and with this
// header for the emulated core (docs/testing.md):
//
//   TEST(Suite, Name), TEST_F(Fixture, Name) (SetUp, TearDown),
//   EXPECT_/ASSERT_ EQ NE LT LE GT GE TRUE FALSE NEAR FLOAT_EQ DOUBLE_EQ
//   STREQ STRNE, EXPECT_/ASSERT_NO_FATAL_FAILURE, FAIL(), ADD_FAILURE(),
//   SUCCEED(), each taking `<< message`
//   (strings and string classes, characters, numbers, bool, pointers, enums).
//
// Comparisons, their failure texts and the floating-point rules (NEAR on
// doubles, FLOAT_EQ and DOUBLE_EQ within 4 units in the last place, NaN never
// equal) follow GoogleTest. No heap, exceptions, RTTI or iostreams: a fixture
// lives on the runner's stack during its test, failure text goes to the
// debugger console as it is produced.
#ifndef KIT_M4_GTEST_H_
#define KIT_M4_GTEST_H_

// Light standard headers that GoogleTest's header brings along too.
#include <cstddef>
#include <cstdint>
#include <concepts>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>

namespace testing {

class Test {
public:
    virtual ~Test() = default;
    Test(const Test &) = delete;
    Test &operator=(const Test &) = delete;

    static bool HasFatalFailure();
    static bool HasNonfatalFailure();
    static bool HasFailure();

    // Runs SetUp, the body (unless SetUp failed fatally) and TearDown.
    void KitRunTest_();

protected:
    Test() = default;
    virtual void SetUp() {}
    virtual void TearDown() {}

private:
    virtual void TestBody() = 0;
};

namespace internal {

// One registered test; the list is built by static constructors.
struct TestInfo {
    TestInfo(const char *suite, const char *name, void (*run)()) noexcept;
    const char *suite;
    const char *name;
    void (*run)();  // constructs the fixture, runs the test, destroys it
    TestInfo *next;
};

// Output to the debugger console.
void out(const char *text);
void outChar(char c);
void printSigned(int64_t value);
void printUnsigned(uint64_t value);
void printChar(uint32_t code);
void printBool(bool value);
void printFloat(float value);
void printDouble(double value);
void printPointer(const void *value);
void printString(const char *value);  // quoted, or NULL
void printBytes(const void *object, size_t size);

// Character pointers and arrays are shown as strings, other pointers as addresses.
inline void printAddress(const char *text) { printString(text); }
inline void printAddress(const volatile void *address) { printPointer(const_cast<const void *>(address)); }
inline void streamAddress(const char *text) { out(text != nullptr ? text : "(null)"); }
inline void streamAddress(const volatile void *address) { printPointer(const_cast<const void *>(address)); }

template <typename T>
struct Unsupported : std::false_type {};

// String classes (std::string, std::string_view of a terminated string...).
template <typename T>
constexpr bool kHasCStr = requires(const T &value) {
    { value.c_str() } -> std::convertible_to<const char *>;
};

template <typename T>
constexpr bool kIsCharType = std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                             std::is_same_v<T, unsigned char>;

// A value as a failure report shows it.
template <typename T>
void printValue(const T &value)
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        printBool(value);
    } else if constexpr (kIsCharType<U>) {
        printChar(static_cast<uint32_t>(static_cast<unsigned char>(value)));
    } else if constexpr (std::is_enum_v<U>) {
        printValue(static_cast<std::underlying_type_t<U>>(value));
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
        printSigned(static_cast<int64_t>(value));
    } else if constexpr (std::is_integral_v<U>) {
        printUnsigned(static_cast<uint64_t>(value));
    } else if constexpr (std::is_same_v<U, float>) {
        printFloat(value);
    } else if constexpr (std::is_floating_point_v<U>) {
        printDouble(static_cast<double>(value));
    } else if constexpr (std::is_null_pointer_v<U>) {
        out("(nullptr)");
    } else if constexpr (std::is_pointer_v<U> || std::is_array_v<U>) {
        printAddress(value);
    } else if constexpr (kHasCStr<U>) {
        printString(value.c_str());
    } else {
        printBytes(&value, sizeof value);
    }
}

// A value streamed into a failure message.
template <typename T>
void streamValue(const T &value)
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, char>) {
        outChar(value);
    } else if constexpr (std::is_same_v<U, bool>) {
        printBool(value);
    } else if constexpr (std::is_enum_v<U>) {
        streamValue(static_cast<std::underlying_type_t<U>>(value));
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
        printSigned(static_cast<int64_t>(value));
    } else if constexpr (std::is_integral_v<U>) {
        printUnsigned(static_cast<uint64_t>(value));
    } else if constexpr (std::is_same_v<U, float>) {
        printFloat(value);
    } else if constexpr (std::is_floating_point_v<U>) {
        printDouble(static_cast<double>(value));
    } else if constexpr (std::is_null_pointer_v<U>) {
        out("(nullptr)");
    } else if constexpr (std::is_pointer_v<U> || std::is_array_v<U>) {
        streamAddress(value);
    } else if constexpr (kHasCStr<U>) {
        out(value.c_str());
    } else {
        static_assert(Unsupported<U>::value,
                      "the target test harness streams strings, characters, numbers, bool, pointers and enums");
    }
}

}  // namespace internal

// The user's `<< message`, written to the console as it is streamed (only a
// failing check evaluates it).
class Message {
public:
    Message() = default;
    template <typename T>
    Message &operator<<(const T &value)
    {
        internal::streamValue(value);
        any_ = true;
        return *this;
    }
    bool any() const { return any_; }

private:
    bool any_ = false;
};

namespace internal {

// Ends a failure report: the message's line, then the test is marked failed.
class Reporter {
public:
    explicit Reporter(bool fatal) : fatal_(fatal) {}
    void operator=(const Message &message) const;

private:
    bool fatal_;
};

// Each check returns true when it holds; otherwise it prints the failure
// report's head ("file:line: Failure" and the values) and returns false.
void failureHead(const char *file, int line);
bool fail(const char *file, int line, const char *what);
bool checkBool(const char *file, int line, const char *expression, bool value, bool expected);
bool checkNear(const char *file, int line, const char *e1, const char *e2, const char *eError, double v1, double v2,
               double error);
bool checkFloatEq(const char *file, int line, const char *e1, const char *e2, float v1, float v2);
bool checkDoubleEq(const char *file, int line, const char *e1, const char *e2, double v1, double v2);
bool checkStrEq(const char *file, int line, const char *e1, const char *e2, const char *v1, const char *v2);
bool checkStrNe(const char *file, int line, const char *e1, const char *e2, const char *v1, const char *v2);

// The fatal failures the running test has reported so far; the report of a
// statement that added one (returns false).
unsigned fatalFailureCount();
bool newFatalFailure(const char *file, int line, const char *statement);

// Runs `statement`; true when it reported no fatal failure.
template <typename Statement>
bool checkNoNewFatalFailure(const char *file, int line, const char *text, Statement &&statement)
{
    const unsigned before = fatalFailureCount();
    statement();
    return fatalFailureCount() == before || newFatalFailure(file, line, text);
}

void equalityHead(const char *file, int line, const char *e1);
void equalitySecond(const char *e2);
void comparisonHead(const char *file, int line, const char *e1, const char *op, const char *e2);

template <typename A, typename B>
bool checkEq(const char *file, int line, const char *e1, const char *e2, const A &v1, const B &v2)
{
    if (v1 == v2) {
        return true;
    }
    equalityHead(file, line, e1);
    printValue(v1);
    equalitySecond(e2);
    printValue(v2);
    out("\n");
    return false;
}

#define KIT_M4_DEFINE_COMPARISON_(Name, op)                                                                 \
    template <typename A, typename B>                                                                       \
    bool check##Name(const char *file, int line, const char *e1, const char *e2, const A &v1, const B &v2) \
    {                                                                                                       \
        if (v1 op v2) {                                                                                     \
            return true;                                                                                    \
        }                                                                                                   \
        comparisonHead(file, line, e1, #op, e2);                                                            \
        printValue(v1);                                                                                     \
        out(" vs ");                                                                                        \
        printValue(v2);                                                                                     \
        out("\n");                                                                                          \
        return false;                                                                                       \
    }

KIT_M4_DEFINE_COMPARISON_(Ne, !=)
KIT_M4_DEFINE_COMPARISON_(Lt, <)
KIT_M4_DEFINE_COMPARISON_(Le, <=)
KIT_M4_DEFINE_COMPARISON_(Gt, >)
KIT_M4_DEFINE_COMPARISON_(Ge, >=)

#undef KIT_M4_DEFINE_COMPARISON_

}  // namespace internal
}  // namespace testing

// --- checks -----------------------------------------------------------------

#define KIT_M4_ELSE_BLOCKER_ \
    switch (0)               \
    case 0:                  \
    default:

#define KIT_M4_NONFATAL_(check) \
    KIT_M4_ELSE_BLOCKER_        \
    if (check)                  \
        ;                       \
    else                        \
        ::testing::internal::Reporter(false) = ::testing::Message()

#define KIT_M4_FATAL_(check) \
    KIT_M4_ELSE_BLOCKER_     \
    if (check)               \
        ;                    \
    else                     \
        return ::testing::internal::Reporter(true) = ::testing::Message()

#define KIT_M4_AT_ __FILE__, __LINE__

#define EXPECT_TRUE(condition) \
    KIT_M4_NONFATAL_(::testing::internal::checkBool(KIT_M4_AT_, #condition, static_cast<bool>(condition), true))
#define EXPECT_FALSE(condition) \
    KIT_M4_NONFATAL_(::testing::internal::checkBool(KIT_M4_AT_, #condition, static_cast<bool>(condition), false))
#define ASSERT_TRUE(condition) \
    KIT_M4_FATAL_(::testing::internal::checkBool(KIT_M4_AT_, #condition, static_cast<bool>(condition), true))
#define ASSERT_FALSE(condition) \
    KIT_M4_FATAL_(::testing::internal::checkBool(KIT_M4_AT_, #condition, static_cast<bool>(condition), false))

#define EXPECT_EQ(a, b) KIT_M4_NONFATAL_(::testing::internal::checkEq(KIT_M4_AT_, #a, #b, a, b))
#define EXPECT_NE(a, b) KIT_M4_NONFATAL_(::testing::internal::checkNe(KIT_M4_AT_, #a, #b, a, b))
#define EXPECT_LT(a, b) KIT_M4_NONFATAL_(::testing::internal::checkLt(KIT_M4_AT_, #a, #b, a, b))
#define EXPECT_LE(a, b) KIT_M4_NONFATAL_(::testing::internal::checkLe(KIT_M4_AT_, #a, #b, a, b))
#define EXPECT_GT(a, b) KIT_M4_NONFATAL_(::testing::internal::checkGt(KIT_M4_AT_, #a, #b, a, b))
#define EXPECT_GE(a, b) KIT_M4_NONFATAL_(::testing::internal::checkGe(KIT_M4_AT_, #a, #b, a, b))
#define ASSERT_EQ(a, b) KIT_M4_FATAL_(::testing::internal::checkEq(KIT_M4_AT_, #a, #b, a, b))
#define ASSERT_NE(a, b) KIT_M4_FATAL_(::testing::internal::checkNe(KIT_M4_AT_, #a, #b, a, b))
#define ASSERT_LT(a, b) KIT_M4_FATAL_(::testing::internal::checkLt(KIT_M4_AT_, #a, #b, a, b))
#define ASSERT_LE(a, b) KIT_M4_FATAL_(::testing::internal::checkLe(KIT_M4_AT_, #a, #b, a, b))
#define ASSERT_GT(a, b) KIT_M4_FATAL_(::testing::internal::checkGt(KIT_M4_AT_, #a, #b, a, b))
#define ASSERT_GE(a, b) KIT_M4_FATAL_(::testing::internal::checkGe(KIT_M4_AT_, #a, #b, a, b))

#define EXPECT_NEAR(a, b, error) \
    KIT_M4_NONFATAL_(::testing::internal::checkNear(KIT_M4_AT_, #a, #b, #error, a, b, error))
#define ASSERT_NEAR(a, b, error) \
    KIT_M4_FATAL_(::testing::internal::checkNear(KIT_M4_AT_, #a, #b, #error, a, b, error))
#define EXPECT_FLOAT_EQ(a, b) KIT_M4_NONFATAL_(::testing::internal::checkFloatEq(KIT_M4_AT_, #a, #b, a, b))
#define ASSERT_FLOAT_EQ(a, b) KIT_M4_FATAL_(::testing::internal::checkFloatEq(KIT_M4_AT_, #a, #b, a, b))
#define EXPECT_DOUBLE_EQ(a, b) KIT_M4_NONFATAL_(::testing::internal::checkDoubleEq(KIT_M4_AT_, #a, #b, a, b))
#define ASSERT_DOUBLE_EQ(a, b) KIT_M4_FATAL_(::testing::internal::checkDoubleEq(KIT_M4_AT_, #a, #b, a, b))
#define EXPECT_STREQ(a, b) KIT_M4_NONFATAL_(::testing::internal::checkStrEq(KIT_M4_AT_, #a, #b, a, b))
#define ASSERT_STREQ(a, b) KIT_M4_FATAL_(::testing::internal::checkStrEq(KIT_M4_AT_, #a, #b, a, b))
#define EXPECT_STRNE(a, b) KIT_M4_NONFATAL_(::testing::internal::checkStrNe(KIT_M4_AT_, #a, #b, a, b))
#define ASSERT_STRNE(a, b) KIT_M4_FATAL_(::testing::internal::checkStrNe(KIT_M4_AT_, #a, #b, a, b))

#define EXPECT_NO_FATAL_FAILURE(statement) \
    KIT_M4_NONFATAL_(::testing::internal::checkNoNewFatalFailure(KIT_M4_AT_, #statement, [&]() { statement; }))
#define ASSERT_NO_FATAL_FAILURE(statement) \
    KIT_M4_FATAL_(::testing::internal::checkNoNewFatalFailure(KIT_M4_AT_, #statement, [&]() { statement; }))

#define FAIL() KIT_M4_FATAL_(::testing::internal::fail(KIT_M4_AT_, "Failed"))
#define ADD_FAILURE() KIT_M4_NONFATAL_(::testing::internal::fail(KIT_M4_AT_, "Failed"))
#define SUCCEED() KIT_M4_NONFATAL_(true)

// --- tests ------------------------------------------------------------------

#define KIT_M4_TEST_CLASS_(suite, name) suite##_##name##_Test

#define KIT_M4_TEST_(suite, name, parent)                                                  \
    class KIT_M4_TEST_CLASS_(suite, name) final : public parent {                          \
    public:                                                                                \
        static void KitRun_()                                                              \
        {                                                                                  \
            KIT_M4_TEST_CLASS_(suite, name) test;                                          \
            test.KitRunTest_();                                                            \
        }                                                                                  \
                                                                                           \
    private:                                                                               \
        void TestBody() override;                                                          \
        static ::testing::internal::TestInfo kitInfo_;                                     \
    };                                                                                     \
    ::testing::internal::TestInfo KIT_M4_TEST_CLASS_(suite, name)::kitInfo_(               \
        #suite, #name, &KIT_M4_TEST_CLASS_(suite, name)::KitRun_);                         \
    void KIT_M4_TEST_CLASS_(suite, name)::TestBody()

#define TEST(suite, name) KIT_M4_TEST_(suite, name, ::testing::Test)
#define TEST_F(fixture, name) KIT_M4_TEST_(fixture, name, fixture)

#endif  // KIT_M4_GTEST_H_
