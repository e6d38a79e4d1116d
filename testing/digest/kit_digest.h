// Result digests, compared across the builds.
//
// Deterministic computation (integer code, and float code built with
// -ffp-contract=off that calls no math-library function) must give
// bit-identical results in the simulation build (x86-64) and on the
// Cortex-M4F. A test folds the results it computed into its digest:
//
//   TEST(Window, HannCoefficients)
//   {
//       float w[64];
//       makeHann(w, 64);
//       EXPECT_NEAR(w[32], 1.0f, 1e-6f);   // what the result must be
//       KIT_DIGEST_ARRAY(w, 64);            // and that both builds agree on it
//   }
//
// At the end of the test the digest is printed ("digest Suite.Name 0x...")
// and compared with the entry for the test in the folder's digests.txt; a
// difference or a missing entry fails the test. Both builds check against the
// same file, so CI fails when they compute differently (docs/testing.md).
//
// What is folded is the value, not the memory: integers as their 64-bit
// value (so size_t and long fold alike on both builds), float and double as
// their bits with every NaN folded as the one quiet NaN, bool as 0 or 1,
// arrays element by element. Pointers, long double and records are refused
// at compile time: addresses differ between builds, long double has another
// format on each, and padding bytes are not results (fold the fields).
#ifndef KIT_DIGEST_H_
#define KIT_DIGEST_H_

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kit_digest {

void foldInteger(uint64_t value);
void foldFloat(float value);
void foldDouble(double value);

template <typename T>
struct Unsupported : std::false_type {};

template <typename T>
void fold(const T &value)
{
    using U = std::remove_cv_t<T>;
    static_assert(!std::is_pointer_v<U> && !std::is_null_pointer_v<U>,
                  "addresses differ between the builds: fold the values they point to");
    static_assert(!std::is_same_v<U, long double>, "long double has a different format in each build");
    if constexpr (std::is_same_v<U, float>) {
        foldFloat(value);
    } else if constexpr (std::is_same_v<U, double>) {
        foldDouble(value);
    } else if constexpr (std::is_same_v<U, bool>) {
        foldInteger(value ? 1u : 0u);
    } else if constexpr (std::is_enum_v<U>) {
        fold(static_cast<std::underlying_type_t<U>>(value));
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
        foldInteger(static_cast<uint64_t>(static_cast<int64_t>(value)));
    } else if constexpr (std::is_integral_v<U>) {
        foldInteger(static_cast<uint64_t>(value));
    } else if constexpr (std::is_array_v<U>) {
        for (const auto &element : value) {
            fold(element);
        }
    } else {
        static_assert(Unsupported<U>::value, "fold the fields of a record one by one (padding is not a result)");
    }
}

template <typename T>
void foldArray(const T *values, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        fold(values[i]);
    }
}

// Per-test bookkeeping, called by the test runner of each build.
void testStarted();

struct Outcome {
    enum Verdict { kUnused, kMatch, kMismatch, kMissing, kStale };
    Verdict verdict;
    uint64_t value;        // the test's digest (when it folded values)
    uint32_t count;        // number of values folded
    uint64_t expected;     // the golden digest (kMatch, kMismatch, kStale)
    const char *file;      // the golden file, relative to the source tree
    uint32_t line;         // its line for the test (0: none)
};

// Ends the current test's digest and compares it with the golden file.
// kStale: the golden file lists the test, which folded nothing.
Outcome testEnded(const char *suite, const char *name);

// The line each build prints for a test that folded values:
// "digest Suite.Name 0x0123456789abcdef (12 values)".
void formatLine(const Outcome &outcome, const char *suite, const char *name, char *buffer, size_t size);

// The failure text of kMismatch, kMissing and kStale; false for the others.
bool formatFailure(const Outcome &outcome, const char *suite, const char *name, char *buffer, size_t size);

// Golden digests of one test program, generated from its folder's digests.txt.
struct Golden {
    const char *test;  // "Suite.Name"
    uint64_t digest;
    uint32_t line;
};
extern const Golden kGolden[];
extern const size_t kGoldenCount;
extern const char kGoldenFile[];

}  // namespace kit_digest

#define KIT_DIGEST(value) ::kit_digest::fold(value)
#define KIT_DIGEST_ARRAY(values, count) ::kit_digest::foldArray((values), (count))

#endif  // KIT_DIGEST_H_
