/*
 * Group tracker numerics: small dense float matrices and vectors in
 * row-major order (element (i, j) of a matrix with C columns at i*C + j),
 * sine and cosine of angles in degrees by table lookup, the sensor tilt
 * rotation and matrix prints through the log hook.
 *
 * No routine allocates memory; every output array belongs to the caller.
 * Unless a routine says otherwise, input and output arrays must not overlap.
 * The code is the same in the two- and three-dimensional tracker builds.
 */
#ifndef GTRACK_MATH_H_
#define GTRACK_MATH_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** A 3x3 matrix, row-major: a[0..8] or the named elements e11 .. e33. */
typedef union {
    float a[9];
    struct {
        float e11, e12, e13;
        float e21, e22, e23;
        float e31, e32, e33;
    };
} MATRIX3x3;

/* A = identity (size x size). */
void gtrack_matrixEye(uint16_t size, float *A);
/* Every element of the rows x cols matrix A = value. */
void gtrack_matrixInit(uint16_t rows, uint16_t cols, float value, float *A);
/* A = all zero with A(i, i) = v[i]. */
void gtrack_matrixSetDiag(uint16_t size, const float *v, float *A);
/* v[i] = A(i, i). */
void gtrack_matrixGetDiag(uint16_t size, const float *A, float *v);
/* C (rows x cols) = A (rows x m) * B (m x cols). */
void gtrack_matrixMultiply(uint16_t rows, uint16_t m, uint16_t cols, const float *A, const float *B, float *C);
/* C (rows x cols) = A (rows x m) * B', B being cols x m. */
void gtrack_matrixTransposeMultiply(uint16_t rows, uint16_t m, uint16_t cols, const float *A, const float *B,
                                    float *C);
/* B = c * A. */
void gtrack_matrixScalarMultiply(uint16_t rows, uint16_t cols, const float *A, float c, float *B);
/* C = A + B. */
void gtrack_matrixAdd(uint16_t rows, uint16_t cols, const float *A, const float *B, float *C);
/* C = A - B. */
void gtrack_matrixSub(uint16_t rows, uint16_t cols, const float *A, const float *B, float *C);
/* B = (A + A') / 2 for an m x m matrix (the diagonal copied as is). */
void gtrack_matrixMakeSymmetrical(uint16_t m, const float *A, float *B);
/* Lower-triangular G with A = G * G' (dim <= 4). A non-positive pivot gives a non-finite G. */
void gtrack_matrixCholesky(uint16_t dim, const float *A, float *G);

/* A[i] = value. */
void gtrack_vectorInit(uint16_t size, float value, float *A);
/* C = A + B (C may be A or B). */
void gtrack_vectorAdd(uint16_t size, const float *A, const float *B, float *C);
/* C = A - B (C may be A or B). */
void gtrack_vectorSub(uint16_t size, const float *A, const float *B, float *C);
/* B = c * A (B may be A). */
void gtrack_vectorScalarMul(uint16_t size, const float *A, float c, float *B);
/* B = B + c * A. */
void gtrack_vectorScalarMulAcc(uint16_t size, const float *A, float c, float *B);
/* A = (1 - alpha) * A + alpha * B, in place on A. */
void gtrack_vectorFilter(uint16_t size, float *A, float alpha, const float *B);

/* Upper triangle (j >= i) of A += |(v[i] - mean[i]) * (v[j] - mean[j])|; the lower triangle is not touched. */
void gtrack_matrixCovAcc(uint16_t size, float *A, const float *v, const float *mean);
/* Upper triangle of A divided by num, then mirrored into the lower triangle. */
void gtrack_matrixCovNormalize(uint16_t size, float *A, uint16_t num);
/* Upper triangle of A = (1 - alpha) * A + alpha * B, then mirrored (in place on A). */
void gtrack_matrixCovFilter(uint16_t size, float *A, const float *B, float alpha);

/* Prints A through the log hook at the debug level. */
void gtrack_matrixPrint(uint16_t rows, uint16_t cols, const float *A);
/* Prints A and B side by side through the log hook at the debug level. */
void gtrack_matrixPrint2(uint16_t rows, uint16_t cols, const float *A, const float *B);

/*
 * Sine and cosine of theta (degrees) by table lookup with linear
 * interpolation between whole degrees (-179 .. 180). Any finite angle is
 * first wrapped into one turn, so angles of +-180 degrees and differences
 * of angles up to 360 degrees are valid; a non-finite angle gives
 * non-finite results.
 */
void gtrack_sincosd(float theta, float *pSinVal, float *pCosVal);

/* Rotation of a sensor tilted by azimTiltAngle and elevTiltAngle (degrees) into the world frame. */
void gtrack_calcRotMatZX(float azimTiltAngle, float elevTiltAngle, MATRIX3x3 *rotZX);

#ifdef __cplusplus
}
#endif

#endif /* GTRACK_MATH_H_ */
