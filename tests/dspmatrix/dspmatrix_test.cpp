// Matrix functions: products, sums, scaling and inverses against
// double-precision arithmetic; the documented status codes.
#include <gtest/gtest.h>

#include <arm_math.h>

#include <cstdint>

namespace {

// Deterministic values in [-1, 1).
struct Lcg {
    // Generator state. fill() seeds it and each next() call advances it, so equal seeds give equal
    // value sequences.
    uint32_t s;
    float next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which is defined behaviour, so every platform
        // produces the same sequence.
        s = s * 1664525U + 1013904223U;
        // s >> 8 keeps the top 24 bits, in [0, 2^24). Subtracting 2^23 gives [-2^23, 2^23), and
        // dividing by 2^23 gives [-1, 1). Every value is exact in float because 24 bits fit the
        // mantissa.
        return static_cast<float>(static_cast<int32_t>(s >> 8) - (1 << 23)) / static_cast<float>(1 << 23);
    }
};

void fill(float *m, uint32_t count, uint32_t seed)
{
    Lcg g{seed};
    for (uint32_t i = 0U; i < count; i++) {
        m[i] = g.next();
    }
}

TEST(DspMatrix, ProductMatchesDoubleArithmetic)
{
    float a[2 * 3];
    float b[3 * 4];
    float c[2 * 4];
    fill(a, 6U, 1U);
    fill(b, 12U, 2U);
    arm_matrix_instance_f32 A, B, C;
    arm_mat_init_f32(&A, 2, 3, a);
    arm_mat_init_f32(&B, 3, 4, b);
    arm_mat_init_f32(&C, 2, 4, c);
    // Asserted so the check below never reads c when the product was refused and c was left
    // unwritten.
    ASSERT_EQ(ARM_MATH_SUCCESS, arm_mat_mult_f32(&A, &B, &C));
    for (int r = 0; r < 2; r++) {
        for (int k = 0; k < 4; k++) {
            double sum = 0.0;
            for (int i = 0; i < 3; i++) {
                // Row-major storage: in a matrix with n columns, element (row, column) sits at row
                // * n + column.
                sum += static_cast<double>(a[r * 3 + i]) * static_cast<double>(b[i * 4 + k]);
            }
            // Each entry sums three products of values below 1 in magnitude, so float rounding
            // stays well inside 1e-6 of the double sum.
            EXPECT_NEAR(sum, c[r * 4 + k], 1e-6) << r << "," << k;
        }
    }
}

TEST(DspMatrix, SumAndScaleWorkInPlace)
{
    float a[6] = {1.0f, -2.0f, 3.0f, 0.5f, 0.0f, -7.0f};
    float b[6] = {2.0f, 2.0f, -3.0f, 0.25f, 1.0f, 7.0f};
    arm_matrix_instance_f32 A, B;
    arm_mat_init_f32(&A, 3, 2, a);
    arm_mat_init_f32(&B, 3, 2, b);
    // Source and destination may be the same record. a + b = {3, 0, 0, 0.75, 1, 0}, and
    // multiplying that by -2 gives the expected values below.
    ASSERT_EQ(ARM_MATH_SUCCESS, arm_mat_add_f32(&A, &B, &A));
    ASSERT_EQ(ARM_MATH_SUCCESS, arm_mat_scale_f32(&A, -2.0f, &A));
    const float expected[6] = {-6.0f, 0.0f, 0.0f, -1.5f, -2.0f, 0.0f};
    for (int i = 0; i < 6; i++) {
        EXPECT_FLOAT_EQ(expected[i], a[i]) << i;
    }
}

// A x inverse(A) is the identity; the inverse overwrites its source.
TEST(DspMatrix, InverseOfGeneralMatrix)
{
    float a[36];
    float keep[36];
    float inv[36];
    fill(a, 36U, 7U);
    for (int i = 0; i < 36; i++) {
        // keep holds the original because the inverse overwrites a, and the identity check needs A
        // itself.
        keep[i] = a[i];
    }
    arm_matrix_instance_f32 A, I;
    arm_mat_init_f32(&A, 6, 6, a);
    arm_mat_init_f32(&I, 6, 6, inv);
    ASSERT_EQ(ARM_MATH_SUCCESS, arm_mat_inverse_f32(&A, &I));
    bool overwritten = false;
    for (int i = 0; i < 36; i++) {
        overwritten = overwritten || (a[i] != keep[i]);
    }
    EXPECT_TRUE(overwritten);
    for (int r = 0; r < 6; r++) {
        for (int c = 0; c < 6; c++) {
            double sum = 0.0;
            for (int k = 0; k < 6; k++) {
                sum += static_cast<double>(keep[r * 6 + k]) * static_cast<double>(inv[k * 6 + c]);
            }
            // The tolerance is looser than in the product test because elimination on a 6 x 6
            // matrix accumulates more rounding.
            EXPECT_NEAR((r == c) ? 1.0 : 0.0, sum, 1e-4) << r << "," << c;
        }
    }
}

// A zero on the diagonal needs a row exchange, not a singular verdict.
TEST(DspMatrix, InverseExchangesRowsForZeroPivot)
{
    // The rows are (0, 2, 0), (4, 0, 0) and (0, 0, 0.5). The first pivot is zero, so the first two
    // rows must be swapped. The inverse (0, 0.25, 0), (0.5, 0, 0), (0, 0, 2) is exact in float, so
    // exact equality is checked.
    float a[9] = {0.0f, 2.0f, 0.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f};
    float inv[9];
    arm_matrix_instance_f32 A, I;
    arm_mat_init_f32(&A, 3, 3, a);
    arm_mat_init_f32(&I, 3, 3, inv);
    ASSERT_EQ(ARM_MATH_SUCCESS, arm_mat_inverse_f32(&A, &I));
    const float expected[9] = {0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f};
    for (int i = 0; i < 9; i++) {
        EXPECT_FLOAT_EQ(expected[i], inv[i]) << i;
    }
}

TEST(DspMatrix, SingularMatricesAreReported)
{
    // Second row twice the first; and the zero matrix.
    float dep[4] = {1.0f, 2.0f, 2.0f, 4.0f};
    float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float inv[4];
    arm_matrix_instance_f32 A, Z, I;
    arm_mat_init_f32(&A, 2, 2, dep);
    arm_mat_init_f32(&Z, 2, 2, zero);
    arm_mat_init_f32(&I, 2, 2, inv);
    // Both determinants are zero: for the dependent matrix, 1 x 4 - 2 x 2 = 0.
    EXPECT_EQ(ARM_MATH_SINGULAR, arm_mat_inverse_f32(&A, &I));
    EXPECT_EQ(ARM_MATH_SINGULAR, arm_mat_inverse_f32(&Z, &I));
}

TEST(DspMatrix, MismatchedSizesAndNullRecordsAreRefused)
{
    float d1[12] = {};
    float d2[12] = {};
    float d3[12] = {};
    // d3 backs m22, m33 and m24, and d2 backs m32 and m34. Each needs at most 12 floats, and the
    // size checks never depend on the contents.
    arm_matrix_instance_f32 m23, m32, m22, m33, m34, m24;
    arm_mat_init_f32(&m23, 2, 3, d1);
    arm_mat_init_f32(&m32, 3, 2, d2);
    arm_mat_init_f32(&m22, 2, 2, d3);
    arm_mat_init_f32(&m33, 3, 3, d3);
    arm_mat_init_f32(&m34, 3, 4, d2);
    arm_mat_init_f32(&m24, 2, 4, d3);
    // This record has sizes but a null data pointer; the tests expect ARM_MATH_ARGUMENT_ERROR for
    // it rather than a size status.
    arm_matrix_instance_f32 noData = {2, 2, nullptr};

    EXPECT_EQ(ARM_MATH_SIZE_MISMATCH, arm_mat_mult_f32(&m23, &m23, &m22));  // inner dimensions
    EXPECT_EQ(ARM_MATH_SIZE_MISMATCH, arm_mat_mult_f32(&m23, &m32, &m33));  // destination
    // A valid 2 x 3 by 3 x 4 product into a 2 x 4 destination, showing that the refusals around it
    // come from the sizes alone.
    EXPECT_EQ(ARM_MATH_SUCCESS, arm_mat_mult_f32(&m23, &m34, &m24));
    EXPECT_EQ(ARM_MATH_SIZE_MISMATCH, arm_mat_add_f32(&m23, &m32, &m23));
    EXPECT_EQ(ARM_MATH_SIZE_MISMATCH, arm_mat_add_f32(&m23, &m23, &m22));
    EXPECT_EQ(ARM_MATH_SIZE_MISMATCH, arm_mat_scale_f32(&m23, 2.0f, &m32));
    EXPECT_EQ(ARM_MATH_SIZE_MISMATCH, arm_mat_inverse_f32(&m23, &m23));     // not square
    EXPECT_EQ(ARM_MATH_SIZE_MISMATCH, arm_mat_inverse_f32(&m22, &m33));     // destination
    EXPECT_EQ(ARM_MATH_ARGUMENT_ERROR, arm_mat_mult_f32(nullptr, &m32, &m22));
    EXPECT_EQ(ARM_MATH_ARGUMENT_ERROR, arm_mat_add_f32(&m22, &noData, &m22));
    EXPECT_EQ(ARM_MATH_ARGUMENT_ERROR, arm_mat_scale_f32(&m22, 1.0f, nullptr));
    EXPECT_EQ(ARM_MATH_ARGUMENT_ERROR, arm_mat_inverse_f32(&noData, &m22));
}

}  // namespace
