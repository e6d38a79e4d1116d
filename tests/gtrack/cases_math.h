// Test bodies of the group tracker's math, list and common state utilities
// (the same code in both builds), checked against double-precision
// references. Each build's test file runs them under its own suite names.
#ifndef GTRACK_TEST_CASES_MATH_H_
#define GTRACK_TEST_CASES_MATH_H_

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <alg/gtrack/include/gtrack_int.h>

#include "hooks.h"
#include "rng.h"

namespace cases {

// Pi in double, for the references.
constexpr double kPiD = 3.14159265358979323846;

// Reference sine and cosine of an angle in degrees, computed in double.
inline double sinDegRef(double deg) { return std::sin(deg * kPiD / 180.0); }
inline double cosDegRef(double deg) { return std::cos(deg * kPiD / 180.0); }

// ---- Trigonometry ----

inline void sinCosMatchesReference()
{
    // Whole degrees are the table entries.
    const double exact[] = {-179.0, -90.0, -10.0, 0.0, 25.0, 90.0, 179.0};
    // At whole degrees the result is a table entry itself, so only float rounding, about 6e-8, is
    // allowed.
    for (double deg : exact) {
        float s, c;
        gtrack_sincosd(static_cast<float>(deg), &s, &c);
        EXPECT_NEAR(s, sinDegRef(deg), 6e-8) << deg;
        EXPECT_NEAR(c, cosDegRef(deg), 6e-8) << deg;
    }
    float s0, c0;
    gtrack_sincosd(0.0f, &s0, &c0);
    // Exact, not merely near: 0 degrees must give 0 and 1.
    EXPECT_EQ(s0, 0.0f);
    EXPECT_EQ(c0, 1.0f);

    // -10.3 degrees lies 0.7 of the way from the -11 to the -10 entry.
    float s, c;
    gtrack_sincosd(-10.3f, &s, &c);
    // The expected value is the straight-line blend of the two entries, not the true sine, so the
    // table must be linearly interpolated.
    EXPECT_NEAR(s, sinDegRef(-11.0) + 0.7 * (sinDegRef(-10.0) - sinDegRef(-11.0)), 2e-7);
    EXPECT_NEAR(c, cosDegRef(-11.0) + 0.7 * (cosDegRef(-10.0) - cosDegRef(-11.0)), 2e-7);

    // Between entries: the interpolation error of a 1-degree table.
    for (float deg = -179.0f; deg < 180.0f; deg += 0.37f) {
        // Steps of 0.37 land between entries. Linear interpolation over a step h = pi/180 errs by
        // at most h*h/8, about 3.8e-5, which is under the 4e-5 bound.
        gtrack_sincosd(deg, &s, &c);
        EXPECT_NEAR(s, sinDegRef(static_cast<double>(deg)), 4e-5) << deg;
        EXPECT_NEAR(c, cosDegRef(static_cast<double>(deg)), 4e-5) << deg;
    }
}

inline void sinCosWrapsAnyAngle()
{
    // Angles outside [-179, 180): +-180 degrees, differences of angles up
    // to 360 degrees and whole turns.
    const float angles[] = {180.0f, -180.0f, -179.5f, 179.999f, 180.5f, 359.5f, -359.0f, 270.0f,
                            -270.0f, 750.0f, -1000.25f, 1e6f, -3.6e5f, -539.75f};
    // The reference accepts any angle, so matching it shows the function reduces each angle into
    // its table's range itself.
    for (float deg : angles) {
        float s, c;
        gtrack_sincosd(deg, &s, &c);
        EXPECT_NEAR(s, sinDegRef(static_cast<double>(deg)), 4e-5) << deg;
        EXPECT_NEAR(c, cosDegRef(static_cast<double>(deg)), 4e-5) << deg;
    }
    float s, c;
    // A NaN angle gives NaN in both outputs.
    gtrack_sincosd(NAN, &s, &c);
    EXPECT_TRUE(std::isnan(s));
    EXPECT_TRUE(std::isnan(c));
    // An infinite angle cannot be reduced, and its sine must come out NaN.
    gtrack_sincosd(INFINITY, &s, &c);
    EXPECT_TRUE(std::isnan(s));
}

inline void rotationMatchesReference()
{
    const float tilts[][2] = {{0.0f, 0.0f}, {30.0f, 0.0f}, {-20.0f, 45.0f}, {10.0f, 90.0f}};
    for (const auto &t : tilts) {
        MATRIX3x3 r;
        gtrack_calcRotMatZX(t[0], t[1], &r);
        const double a = static_cast<double>(t[0]) * kPiD / 180.0;
        const double e = static_cast<double>(t[1]) * kPiD / 180.0;
        // The closed-form matrix in row-major order, built in double from the two angles.
        const double ref[9] = {std::cos(a), std::cos(e) * std::sin(a), std::sin(e) * std::sin(a),
                               -std::sin(a), std::cos(e) * std::cos(a), std::sin(e) * std::cos(a),
                               0.0, -std::sin(e), std::cos(e)};
        for (int i = 0; i < 9; i++) {
            EXPECT_NEAR(r.a[i], ref[i], 1e-6) << i;
        }
        // A rotation: R * R' = I.
        float rrt[9];
        // This routine multiplies its first operand by the transpose of its second, as the product
        // case below shows, so the result is R times R'. Indices 0, 4 and 8 are its diagonal.
        gtrack_matrixTransposeMultiply(3U, 3U, 3U, r.a, r.a, rrt);
        for (int i = 0; i < 9; i++) {
            EXPECT_NEAR(rrt[i], (i % 4 == 0) ? 1.0f : 0.0f, 1e-6f) << i;
        }
    }
}

// ---- Matrices and vectors ----

inline void fillRandom(Rng &rng, float *a, int n)
{
    for (int i = 0; i < n; i++) {
        // Seeded draws in [-2, 2], so every run sees the same values.
        a[i] = rng.uniform(-2.0f, 2.0f);
    }
}

inline void matrixProductsMatchReference()
{
    Rng rng(11U);
    // A is 3 by 4, B is 4 by 5 and Bt is its 5 by 4 transpose, all row-major.
    float A[3 * 4], B[4 * 5], Bt[5 * 4], C[3 * 5], Ct[3 * 5];
    fillRandom(rng, A, 12);
    fillRandom(rng, B, 20);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 5; j++) {
            Bt[j * 4 + i] = B[i * 5 + j];
        }
    }
    gtrack_matrixMultiply(3U, 4U, 5U, A, B, C);
    // Given Bt, the transpose multiply must reproduce A * B, agreeing with the plain product.
    gtrack_matrixTransposeMultiply(3U, 4U, 5U, A, Bt, Ct);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 5; j++) {
            // The reference sum is kept in double; 1e-5 allows for float rounding over four terms.
            double ref = 0.0;
            for (int k = 0; k < 4; k++) {
                ref += static_cast<double>(A[i * 4 + k]) * static_cast<double>(B[k * 5 + j]);
            }
            EXPECT_NEAR(C[i * 5 + j], ref, 1e-5) << i << "," << j;
            EXPECT_NEAR(Ct[i * 5 + j], ref, 1e-5) << i << "," << j;
        }
    }

    float S[12], D[12], P[12];
    // B is read as 3 by 4, so only its first 12 entries take part. The element-wise results match
    // the same float operations exactly.
    gtrack_matrixAdd(3U, 4U, A, B, S);
    gtrack_matrixSub(3U, 4U, A, B, D);
    gtrack_matrixScalarMultiply(3U, 4U, A, -1.5f, P);
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(S[i], A[i] + B[i]);
        EXPECT_EQ(D[i], A[i] - B[i]);
        EXPECT_EQ(P[i], A[i] * -1.5f);
    }
}

inline void matrixSetupRoutines()
{
    float A[9];
    gtrack_matrixInit(3U, 3U, 7.0f, A);
    for (float v : A) {
        EXPECT_EQ(v, 7.0f);
    }
    gtrack_matrixEye(3U, A);
    const float d[3] = {1.0f, 2.0f, 3.0f};
    float B[9], g[3];
    gtrack_matrixSetDiag(3U, d, B);
    gtrack_matrixGetDiag(3U, B, g);
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(A[i], (i % 4 == 0) ? 1.0f : 0.0f);
        // i / 4 maps the diagonal indices 0, 4 and 8 to d[0], d[1] and d[2].
        EXPECT_EQ(B[i], (i % 4 == 0) ? d[i / 4] : 0.0f);
    }
    EXPECT_EQ(g[2], 3.0f);

    float M[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    float Sym[9];
    gtrack_matrixMakeSymmetrical(3U, M, Sym);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            // The diagonal is kept and each off-diagonal pair is averaged: entries (0,1) and (1,0)
            // both become 0.5 * (2 + 4) = 3.
            EXPECT_EQ(Sym[i * 3 + j], (i == j) ? M[i * 3 + i] : 0.5f * (M[i * 3 + j] + M[j * 3 + i]));
        }
    }
}

inline void vectorRoutines()
{
    float a[3] = {1.0f, -2.0f, 4.0f};
    const float b[3] = {0.5f, 0.5f, -1.0f};
    float c[3];
    // c[2] = 4 + (-1) = 3.
    gtrack_vectorAdd(3U, a, b, c);
    EXPECT_EQ(c[2], 3.0f);
    gtrack_vectorSub(3U, a, b, c);
    EXPECT_EQ(c[1], -2.5f);
    gtrack_vectorScalarMul(3U, a, 2.0f, c);
    EXPECT_EQ(c[2], 8.0f);
    // Adds 2b to c = 2a = (2, -4, 8), giving (3, -3, 6).
    gtrack_vectorScalarMulAcc(3U, b, 2.0f, c);  // c = 2a + 2b
    EXPECT_EQ(c[0], 3.0f);
    gtrack_vectorInit(3U, -1.0f, c);
    EXPECT_EQ(c[1], -1.0f);
    // The output may alias an input: a becomes (1.5, -1.5, 3).
    gtrack_vectorAdd(3U, a, b, a);  // in place
    EXPECT_EQ(a[0], 1.5f);
    // 0.75 * 1.5 + 0.25 * 0.5 = 1.125 + 0.125 = 1.25.
    gtrack_vectorFilter(3U, a, 0.25f, b);  // a = 0.75 a + 0.25 b
    EXPECT_EQ(a[0], 1.25f);
}

inline void choleskyReconstructsMatrix()
{
    Rng rng(23U);
    for (uint16_t dim = 1U; dim <= 4U; dim++) {
        // A = M * M' + I is symmetric positive definite.
        float M[16], A[16], G[16];
        fillRandom(rng, M, dim * dim);
        // M * M' is positive semidefinite, and adding the identity makes it definite, so the
        // factor exists at every size from 1 to 4, which fit the 16-entry arrays.
        gtrack_matrixTransposeMultiply(dim, dim, dim, M, M, A);
        for (uint16_t i = 0U; i < dim; i++) {
            A[i * dim + i] += 1.0f;
        }
        // G must be lower triangular with G * G' = A.
        gtrack_matrixCholesky(dim, A, G);
        for (uint16_t i = 0U; i < dim; i++) {
            for (uint16_t j = 0U; j < dim; j++) {
                double ref = 0.0;
                for (uint16_t k = 0U; k < dim; k++) {
                    // The sum over k of G[i][k] * G[j][k] is entry (i, j) of G * G'.
                    ref += static_cast<double>(G[i * dim + k]) * static_cast<double>(G[j * dim + k]);
                }
                EXPECT_NEAR(A[i * dim + j], ref, 1e-5) << dim;
                if (j > i) {
                    EXPECT_EQ(G[i * dim + j], 0.0f) << "upper triangle, dim " << dim;
                }
            }
        }
    }
}

inline void covarianceRoutines()
{
    // Two points on opposite sides of the mean still add positive cross terms.
    float A[4] = {0.0f, 0.0f, 7.0f, 0.0f};
    const float mean[2] = {0.0f, 0.0f};
    const float p1[2] = {1.0f, -1.0f};
    const float p2[2] = {-2.0f, 2.0f};
    // Only the upper triangle grows: A[0] and A[3] each gain 1 + 4 = 5, and A[1] gains the
    // absolute cross products.
    gtrack_matrixCovAcc(2U, A, p1, mean);
    gtrack_matrixCovAcc(2U, A, p2, mean);
    EXPECT_EQ(A[0], 5.0f);
    EXPECT_EQ(A[1], 5.0f);  // |1 * -1| + |-2 * 2|
    EXPECT_EQ(A[2], 7.0f);  // the lower triangle is not touched
    EXPECT_EQ(A[3], 5.0f);

    // Dividing by the count 2 halves the upper triangle and copies it into the lower one,
    // replacing the 7.
    gtrack_matrixCovNormalize(2U, A, 2U);
    EXPECT_EQ(A[1], 2.5f);
    EXPECT_EQ(A[2], 2.5f);  // mirrored
    EXPECT_EQ(A[0], 2.5f);

    const float B[4] = {0.5f, 9.0f, -3.0f, 0.5f};
    // With weight 0.5, A[0] = 0.5 * 2.5 + 0.5 * 0.5 = 1.5 and A[1] = 0.5 * 2.5 + 0.5 * 9 = 5.75.
    gtrack_matrixCovFilter(2U, A, B, 0.5f);
    EXPECT_EQ(A[0], 1.5f);
    EXPECT_EQ(A[1], 5.75f);
    EXPECT_EQ(A[2], A[1]);  // symmetric whatever B's lower triangle holds

    // An asymmetric weight tells the old estimate's share from the new one's.
    float C[4] = {4.0f, 8.0f, 8.0f, 4.0f};
    const float D[4] = {0.0f, 16.0f, 0.0f, 12.0f};
    gtrack_matrixCovFilter(2U, C, D, 0.25f);
    EXPECT_EQ(C[0], 3.0f);   // 0.75 * 4 + 0.25 * 0
    EXPECT_EQ(C[1], 10.0f);  // 0.75 * 8 + 0.25 * 16
    EXPECT_EQ(C[2], 10.0f);
    EXPECT_EQ(C[3], 6.0f);   // 0.75 * 4 + 0.25 * 12
}

inline void matrixPrintsThroughLogHook()
{
    // Clears the recorded log calls, so counts and indices start at 0.
    hooks::reset();
    const float A[6] = {1, 2, 3, 4, 5, 6};
    // A 2 by 3 matrix logs one call per value, with a tab after each value except the last of a
    // row, which ends in a newline, and then one closing newline: 6 + 1 = 7 calls.
    gtrack_matrixPrint(2U, 3U, A);
    const char *expected[] = {"%6.4f\t", "%6.4f\t", "%6.4f\n", "%6.4f\t", "%6.4f\t", "%6.4f\n", "\n"};
    ASSERT_EQ(hooks::logCalls(), 7U);
    for (uint32_t i = 0U; i < 7U; i++) {
        EXPECT_STREQ(hooks::logFormat(i), expected[i]);
        EXPECT_EQ(hooks::logLevel(i), GTRACK_VERBOSE_DEBUG);
    }

    hooks::reset();
    // One row of the two matrices side by side: the first's values with a double tab after its
    // last one, then the second's ending in a newline, then a closing newline, making 5 calls.
    gtrack_matrixPrint2(1U, 2U, A, A);
    const char *expected2[] = {"%6.2f\t", "%6.2f\t\t", "%6.2f\t", "%6.2f\n", "\n"};
    ASSERT_EQ(hooks::logCalls(), 5U);
    for (uint32_t i = 0U; i < 5U; i++) {
        EXPECT_STREQ(hooks::logFormat(i), expected2[i]);
    }
}

// ---- List ----

inline void listQueueAndRemove()
{
    GTrack_ListObj list;
    GTrack_ListElem e[4];
    // A new list is empty and dequeues to null.
    gtrack_listInit(&list);
    EXPECT_EQ(gtrack_isListEmpty(&list), 1);
    EXPECT_EQ(gtrack_listDequeue(&list), nullptr);
    EXPECT_EQ(gtrack_listGetCount(&list), 0U);

    for (uint32_t i = 0U; i < 4U; i++) {
        e[i].data = i;
        // Enqueue appends at the end, so e[0] stays first and e[2] links to e[3].
        gtrack_listEnqueue(&list, &e[i]);
    }
    EXPECT_EQ(gtrack_isListEmpty(&list), 0);
    EXPECT_EQ(gtrack_listGetCount(&list), 4U);
    EXPECT_EQ(gtrack_listGetFirst(&list), &e[0]);
    EXPECT_EQ(gtrack_listGetNext(&e[2]), &e[3]);

    // Middle, last and first elements.
    EXPECT_EQ(gtrack_listRemoveElement(&list, &e[1]), 0);
    // Removing the last element moves end back to e[2]. Removing the first then moves begin and
    // clears the new head's prev.
    EXPECT_EQ(gtrack_listRemoveElement(&list, &e[3]), 0);
    EXPECT_EQ(list.end, &e[2]);
    EXPECT_EQ(gtrack_listRemoveElement(&list, &e[0]), 0);
    EXPECT_EQ(list.begin, &e[2]);
    EXPECT_EQ(e[2].prev, nullptr);
    EXPECT_EQ(gtrack_listGetCount(&list), 1U);

    // An element that is not in the list is refused.
    e[0].prev = nullptr;
    e[0].next = nullptr;
    // With both links null, e[0] is taken as not in the list, so the call returns -1.
    EXPECT_EQ(gtrack_listRemoveElement(&list, &e[0]), -1);

    // The only element of a list whose count is not 1 is refused, unchanged.
    list.count = 2U;
    // A count of 2 with one element present makes the lone-element removal fail and change
    // nothing, so that case is decided by the count.
    EXPECT_EQ(gtrack_listRemoveElement(&list, &e[2]), -1);
    EXPECT_EQ(list.begin, &e[2]);
    EXPECT_EQ(list.end, &e[2]);
    EXPECT_EQ(list.count, 2U);
    list.count = 1U;
    // Restored to the true count, the same removal succeeds and empties the list.
    EXPECT_EQ(gtrack_listRemoveElement(&list, &e[2]), 0);
    EXPECT_EQ(gtrack_isListEmpty(&list), 1);
    EXPECT_EQ(list.begin, nullptr);

    // Dequeue clears the links of the element it returns.
    gtrack_listEnqueue(&list, &e[0]);
    gtrack_listEnqueue(&list, &e[1]);
    GTrack_ListElem *first = gtrack_listDequeue(&list);
    EXPECT_EQ(first, &e[0]);
    // Dequeue detaches both ways: the returned element's next and the new head's prev are null.
    EXPECT_EQ(first->next, nullptr);
    EXPECT_EQ(e[1].prev, nullptr);
    EXPECT_EQ(gtrack_listDequeue(&list), &e[1]);
    // Emptying the list by dequeue also clears end.
    EXPECT_EQ(list.end, nullptr);
}

// ---- State utilities common to both builds ----

inline void unrollRadialVelocity()
{
    // rvMax 5 gives a span of 10. -9 + 20 = 11 lies within 5 of the expected 9, 19 - 10 = 9, and 3
    // already fits, so it is kept.
    EXPECT_FLOAT_EQ(gtrack_unrollRadialVelocity(5.0f, 9.0f, -9.0f), 11.0f);
    EXPECT_FLOAT_EQ(gtrack_unrollRadialVelocity(5.0f, 9.0f, 19.0f), 9.0f);
    EXPECT_FLOAT_EQ(gtrack_unrollRadialVelocity(5.0f, 3.0f, 3.0f), 3.0f);
    // Property: whole spans of 2 rvMax, ending within rvMax of the expectation.
    Rng rng(5U);
    for (int i = 0; i < 200; i++) {
        const float rvMax = rng.uniform(0.5f, 10.0f);
        const float rvExp = rng.uniform(-40.0f, 40.0f);
        const float rvIn = rng.uniform(-rvMax, rvMax);
        const float out = gtrack_unrollRadialVelocity(rvMax, rvExp, rvIn);
        // out minus rvIn must be a whole number of 2 * rvMax spans, with out within rvMax of rvExp
        // and slack for float rounding.
        const float spans = (out - rvIn) / (2.0f * rvMax);
        EXPECT_NEAR(spans, std::round(spans), 1e-4f);
        EXPECT_LE(std::fabs(out - rvExp), rvMax * 1.0001f);
    }
    // Inputs far out of range stay defined.
    EXPECT_TRUE(std::isfinite(gtrack_unrollRadialVelocity(1e-3f, 1e30f, 0.0f)));
}

inline void stateConversionsRoundTrip()
{
    Rng rng(7U);
    const GTRACK_STATE_VECTOR_TYPE formats[] = {GTRACK_STATE_VECTORS_2DV, GTRACK_STATE_VECTORS_2DA,
                                                GTRACK_STATE_VECTORS_3DV, GTRACK_STATE_VECTORS_3DA};
    for (GTRACK_STATE_VECTOR_TYPE f : formats) {
        // The enum puts both 3-D formats after the 2-D ones, so one comparison picks them out.
        const bool three = (f >= GTRACK_STATE_VECTORS_3DV);
        for (int i = 0; i < 50; i++) {
            float sph[4] = {rng.uniform(0.5f, 20.0f), rng.uniform(-1.4f, 1.4f), rng.uniform(-0.8f, 0.8f),
                            rng.uniform(-5.0f, 5.0f)};
            if (!three) {
                // 2-D vectors hold (range, angle, doppler), so the doppler moves into slot 2.
                sph[2] = sph[3];
            }
            float cart[9];
            for (float &v : cart) {
                // 99 marks entries that the conversion leaves unwritten; acceleration entries must
                // come back as 0.
                v = 99.0f;
            }
            float back[4];
            gtrack_spherical2cartesian(f, sph, cart);
            gtrack_cartesian2spherical(f, cart, back);
            for (int m = 0; m < (three ? 4 : 3); m++) {
                // Relative tolerance: 2e-5 scaled by 1 + |value|.
                EXPECT_NEAR(back[m], sph[m], 2e-5f * (1.0f + std::fabs(sph[m]))) << int(f) << " " << m;
            }
            if (f == GTRACK_STATE_VECTORS_3DA) {
                EXPECT_EQ(cart[6], 0.0f);
                EXPECT_EQ(cart[7], 0.0f);
                EXPECT_EQ(cart[8], 0.0f);
            } else if (f == GTRACK_STATE_VECTORS_2DA) {
                EXPECT_EQ(cart[4], 0.0f);
                EXPECT_EQ(cart[5], 0.0f);
            }
        }
    }
    // On the x axis the azimuth is pi/2 whatever the sign of x.
    const float onAxis[2][6] = {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
    for (const auto &c : onAxis) {
        float sph[4];
        gtrack_cartesian2spherical(GTRACK_STATE_VECTORS_3DA, c, sph);
        // 1.5707964f is pi/2 rounded to float.
        EXPECT_FLOAT_EQ(sph[1], 1.5707964f);
        gtrack_cartesian2spherical(GTRACK_STATE_VECTORS_2DA, c, sph);
        EXPECT_FLOAT_EQ(sph[1], 1.5707964f);
    }
}

// Measurement (range, azimuth, elevation, doppler) of a 3-D state, in double.
inline void measure3(const double *s, double *h)
{
    // The state order is x, y, z, then the velocities; rxy is the distance in the x-y plane.
    const double rxy = std::sqrt(s[0] * s[0] + s[1] * s[1]);
    const double r = std::sqrt(rxy * rxy + s[2] * s[2]);
    h[0] = r;
    // The azimuth atan2(x, y) is measured from the y axis.
    h[1] = std::atan2(s[0], s[1]);
    h[2] = std::atan2(s[2], rxy);
    // Doppler is the velocity projected on the line of sight, p · v / r.
    h[3] = (s[0] * s[3] + s[1] * s[4] + s[2] * s[5]) / r;
}

// Measurement (range, angle, doppler) of a 2-D state, in double.
inline void measure2(const double *s, double *h)
{
    const double r = std::sqrt(s[0] * s[0] + s[1] * s[1]);
    h[0] = r;
    h[1] = std::atan2(s[0], s[1]);
    h[2] = (s[0] * s[2] + s[1] * s[3]) / r;
}

// The Jacobian against central differences of the measurement function.
inline void jacobianMatchesNumericalDerivative()
{
    Rng rng(9U);
    struct Layout {
        GTRACK_STATE_VECTOR_TYPE format;
        // ssize is the state length, msize the measurement length, and used the count of leading
        // entries that are randomised; accelerations stay 0.
        int ssize, msize, used;
    };
    const Layout layouts[] = {{GTRACK_STATE_VECTORS_2DV, 4, 3, 4},
                              {GTRACK_STATE_VECTORS_2DA, 6, 3, 4},
                              {GTRACK_STATE_VECTORS_3DV, 6, 4, 6},
                              {GTRACK_STATE_VECTORS_3DA, 9, 4, 6}};
    for (const Layout &l : layouts) {
        for (int trial = 0; trial < 20; trial++) {
            float s[9] = {};
            for (int i = 0; i < l.used; i++) {
                s[i] = rng.uniform(-4.0f, 4.0f);
            }
            // A y of at least 1 keeps r away from 0 and away from atan2's branch cut.
            s[1] = rng.uniform(1.0f, 8.0f);  // in front of the sensor
            // Row-major, msize rows by ssize columns.
            float jac[36] = {};
            gtrack_computeJacobian(l.format, s, jac);
            for (int col = 0; col < l.ssize; col++) {
                double sp[9], sm[9], hp[4], hm[4];
                for (int i = 0; i < 9; i++) {
                    sp[i] = sm[i] = static_cast<double>(s[i]);
                }
                // Central differences in double with step 1e-6 err on the order of step squared,
                // far below the 1e-4 relative tolerance.
                const double step = 1e-6;
                sp[col] += step;
                sm[col] -= step;
                // Neither reference reads acceleration entries, so those Jacobian columns must
                // come out zero.
                if (l.msize == 4) {
                    measure3(sp, hp);
                    measure3(sm, hm);
                } else {
                    measure2(sp, hp);
                    measure2(sm, hm);
                }
                for (int m = 0; m < l.msize; m++) {
                    const double ref = (hp[m] - hm[m]) / (2.0 * step);
                    EXPECT_NEAR(jac[m * l.ssize + col], ref, 1e-4 * (1.0 + std::fabs(ref)))
                        << int(l.format) << " row " << m << " col " << col;
                }
            }
        }
    }
}

}  // namespace cases

#endif  // GTRACK_TEST_CASES_MATH_H_
