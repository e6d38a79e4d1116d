// Digests in the simulation build: a GoogleTest listener starts each test's
// digest, prints it when the test ends and fails the test when it differs
// from the golden file (the emulated core's runner does the same itself).
#include <gtest/gtest.h>

#include <cstdio>

#include "kit_digest.h"

namespace {

class DigestListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { kit_digest::testStarted(); }

    // Runs before GoogleTest's printer reports the test's end (end events go
    // to listeners in reverse order), so a failure added here shows as such.
    void OnTestEnd(const ::testing::TestInfo &info) override
    {
        const kit_digest::Outcome outcome = kit_digest::testEnded(info.test_suite_name(), info.name());
        char text[320];
        if (outcome.verdict != kit_digest::Outcome::kUnused && outcome.verdict != kit_digest::Outcome::kStale) {
            kit_digest::formatLine(outcome, info.test_suite_name(), info.name(), text, sizeof text);
            std::printf("%s\n", text);
            std::fflush(stdout);
        }
        if (kit_digest::formatFailure(outcome, info.test_suite_name(), info.name(), text, sizeof text)) {
            ADD_FAILURE_AT(outcome.file, outcome.line != 0u ? static_cast<int>(outcome.line) : -1) << text;
        }
    }
};

const bool gRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DigestListener);
    return true;
}();

}  // namespace
