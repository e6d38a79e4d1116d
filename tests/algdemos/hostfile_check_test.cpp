// The validation step of the host-file demonstrations: which values count as
// failed, and the performance figure.
#include <math.h>
#include <stdio.h>

#include <gtest/gtest.h>

#include "hostfile_check.h"

namespace {

// Two temporary files holding the given floats.
class HostFileCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        out_ = tmpfile();
        ref_ = tmpfile();
        ASSERT_NE(out_, nullptr);
        ASSERT_NE(ref_, nullptr);
    }
    void TearDown() override
    {
        fclose(out_);
        fclose(ref_);
    }
    void fill(const float *out, size_t outCount, const float *ref, size_t refCount)
    {
        ASSERT_EQ(fwrite(out, sizeof(float), outCount, out_), outCount);
        ASSERT_EQ(fwrite(ref, sizeof(float), refCount, ref_), refCount);
        rewind(out_);
        rewind(ref_);
    }
    FILE *out_ = nullptr;
    FILE *ref_ = nullptr;
};

TEST_F(HostFileCheck, EqualValuesAllPass)
{
    const float values[] = {0.0f, 1.0f, -3.5f, 1e-30f};
    fill(values, 4, values, 4);
    EXPECT_EQ(HostFile_countFailed(out_, ref_, 4U, 0.001), 0U);
}

TEST_F(HostFileCheck, DifferenceOfExactlyTheToleranceDoesNotFail)
{
    // The differences are exact in binary: 0.25, just above 0.25, 0.25 below.
    const float out[] = {1.0f, 1.0f, 1.25f};
    const float ref[] = {1.25f, nextafterf(1.25f, 2.0f), 1.0f};
    fill(out, 3, ref, 3);
    EXPECT_EQ(HostFile_countFailed(out_, ref_, 1U, 0.25), 0U);
    EXPECT_EQ(HostFile_countFailed(out_, ref_, 1U, 0.25), 1U);
    EXPECT_EQ(HostFile_countFailed(out_, ref_, 1U, 0.25), 0U);
}

TEST_F(HostFileCheck, NanNeverPasses)
{
    const float out[] = {NAN, 1.0f, NAN, INFINITY};
    const float ref[] = {1.0f, NAN, NAN, INFINITY};
    fill(out, 4, ref, 4);
    // Equal infinities differ by NaN as well: they cannot be compared either.
    EXPECT_EQ(HostFile_countFailed(out_, ref_, 4U, 0.005), 4U);
}

TEST_F(HostFileCheck, ValuesMissingFromEitherFileFail)
{
    const float values[] = {1.0f, 2.0f, 3.0f, 4.0f};
    fill(values, 2, values, 3);
    EXPECT_EQ(HostFile_countFailed(out_, ref_, 4U, 0.005), 2U);
}

TEST_F(HostFileCheck, FilesEndExactlyAfterTheComparedValues)
{
    const float values[] = {1.0f, 2.0f, 3.0f};
    fill(values, 2, values, 3);
    EXPECT_EQ(HostFile_countFailed(out_, ref_, 2U, 0.005), 0U);
    EXPECT_EQ(HostFile_isAtEnd(out_), 1);
    EXPECT_EQ(HostFile_isAtEnd(ref_), 0) << "one reference value was never compared";
}

TEST(HostFilePerformance, Percentages)
{
    EXPECT_DOUBLE_EQ(HostFile_performance(200U, 0U), 100.0);
    EXPECT_DOUBLE_EQ(HostFile_performance(200U, 2U), 99.0);
    EXPECT_DOUBLE_EQ(HostFile_performance(1600U, 1600U), 0.0);
    // Nothing compared: no division by zero.
    EXPECT_DOUBLE_EQ(HostFile_performance(0U, 0U), 0.0);
}

}  // namespace
