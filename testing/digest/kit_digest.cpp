// Result digests: 64-bit FNV-1a over a canonical little-endian encoding of
// each folded value (see kit_digest.h).
#include "kit_digest.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace kit_digest {

namespace {

// The standard 64-bit FNV-1a offset basis and prime: each byte is XORed into the hash, which is
// then multiplied by the prime.
constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x00000100000001B3ull;
// Every NaN is folded as one of these fixed quiet-NaN patterns, so two cores that differ only in a
// NaN's payload or sign get the same digest.
constexpr uint32_t kQuietNanFloat = 0x7FC00000u;
constexpr uint64_t kQuietNanDouble = 0x7FF8000000000000ull;

// The running hash and how many values have been folded since the last reset.
struct State {
    uint64_t hash = kFnvOffset;
    uint32_t count = 0;
};

State g;

// Folds the low `bytes` bytes of value, least significant first, so the encoding does not depend
// on the host's byte order; each call counts as one value, whatever its width.
void foldBytes(uint64_t value, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i) {
        g.hash ^= (value >> (8u * i)) & 0xFFu;
        g.hash *= kFnvPrime;
    }
    ++g.count;
}

}  // namespace

void foldInteger(uint64_t value) { foldBytes(value, 8u); }

void foldFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Only a NaN compares unequal to itself.
    if (value != value) {
        bits = kQuietNanFloat;  // NaN payloads and signs differ between the cores
    }
    foldBytes(bits, 4u);
}

void foldDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (value != value) {
        bits = kQuietNanDouble;
    }
    foldBytes(bits, 8u);
}

void testStarted() { g = State{}; }

Outcome testEnded(const char *suite, const char *name)
{
    Outcome outcome{};
    outcome.value = g.hash;
    outcome.count = g.count;
    outcome.file = kGoldenFile;

    const Golden *entry = nullptr;
    const size_t suiteLength = std::strlen(suite);
    // A golden entry matches when its test is exactly "suite.name". For suite "A" and name "b",
    // "AB.b" passes the prefix test but fails because 'B' is not '.'.
    for (size_t i = 0; i < kGoldenCount; ++i) {
        const char *test = kGolden[i].test;
        if (std::strncmp(test, suite, suiteLength) == 0 && test[suiteLength] == '.' &&
            std::strcmp(test + suiteLength + 1, name) == 0) {
            entry = &kGolden[i];
            break;
        }
    }
    if (entry != nullptr) {
        outcome.expected = entry->digest;
        outcome.line = entry->line;
    }

    // If nothing was folded, the verdict is kStale when the test is listed and kUnused when it is
    // not. If values were folded but there is no entry, it is kMissing; otherwise the hashes are
    // compared.
    if (g.count == 0) {
        outcome.verdict = entry != nullptr ? Outcome::kStale : Outcome::kUnused;
    } else if (entry == nullptr) {
        outcome.verdict = Outcome::kMissing;
    } else {
        outcome.verdict = entry->digest == g.hash ? Outcome::kMatch : Outcome::kMismatch;
    }
    // Resets the state so the next test starts from the offset basis even if testStarted is not
    // called.
    g = State{};
    return outcome;
}

// 64-bit values are printed as two 32-bit halves: the device's small C
// library formats no long long.
#define KIT_DIGEST_HEX "0x%08" PRIx32 "%08" PRIx32
// Passes the high half first, so the two %08 fields read as one 16-digit hex number.
#define KIT_DIGEST_HEX_ARGS(v) static_cast<uint32_t>((v) >> 32), static_cast<uint32_t>(v)

// A count of 1 prints "value"; any other count, 0 included, prints "values".
void formatLine(const Outcome &outcome, const char *suite, const char *name, char *buffer, size_t size)
{
    (void)std::snprintf(buffer, size, "digest %s.%s " KIT_DIGEST_HEX " (%" PRIu32 " value%s)", suite, name,
                        KIT_DIGEST_HEX_ARGS(outcome.value), outcome.count, outcome.count == 1u ? "" : "s");
}

// Returns true and writes a message only for kMismatch, kMissing and kStale; for any other verdict
// it returns false and leaves buffer untouched.
bool formatFailure(const Outcome &outcome, const char *suite, const char *name, char *buffer, size_t size)
{
    switch (outcome.verdict) {
    case Outcome::kMismatch:
        (void)std::snprintf(buffer, size,
                            "the digest of %s.%s is " KIT_DIGEST_HEX ", the golden one " KIT_DIGEST_HEX
                            ": this build computes other results than the build that recorded it",
                            suite, name, KIT_DIGEST_HEX_ARGS(outcome.value), KIT_DIGEST_HEX_ARGS(outcome.expected));
        return true;
    case Outcome::kMissing:
        (void)std::snprintf(buffer, size,
                            "no golden digest for %s.%s; once its results are checked, add to %s the line\n"
                            "%s.%s " KIT_DIGEST_HEX,
                            suite, name, outcome.file, suite, name, KIT_DIGEST_HEX_ARGS(outcome.value));
        return true;
    case Outcome::kStale:
        (void)std::snprintf(buffer, size, "the golden file lists %s.%s, which folded no value into its digest", suite,
                            name);
        return true;
    default:
        return false;
    }
}

}  // namespace kit_digest
