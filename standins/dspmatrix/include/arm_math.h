/*
 * Real single-precision matrix functions: multiply, add, scale and inverse
 * on row-major matrices described by arm_matrix_instance_f32.
 *
 * Every function checks the sizes of its operands (a destination of other
 * dimensions is a size mismatch) and then computes; none allocates. The
 * inverse works in place on its source (Gauss-Jordan elimination with row
 * exchanges): the source is overwritten, and a matrix without a non-zero
 * pivot is reported singular.
 */
#ifndef ARM_MATH_H_
#define ARM_MATH_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef float float32_t;

typedef enum {
    ARM_MATH_SUCCESS = 0,         /* no error */
    ARM_MATH_ARGUMENT_ERROR = -1, /* an argument is outside its range (a null record or data pointer) */
    ARM_MATH_LENGTH_ERROR = -2,   /* a length is not allowed */
    ARM_MATH_SIZE_MISMATCH = -3,  /* the operands' dimensions do not fit together */
    ARM_MATH_NANINF = -4,         /* not-a-number or infinity met */
    ARM_MATH_SINGULAR = -5,       /* the matrix to invert is singular */
    ARM_MATH_TEST_FAILURE = -6    /* a test failed */
} arm_status;

typedef struct {
    uint16_t numRows;
    uint16_t numCols;
    float32_t *pData; /* numRows x numCols values, row by row */
} arm_matrix_instance_f32;

/* Fills in a matrix record. */
void arm_mat_init_f32(arm_matrix_instance_f32 *S, uint16_t nRows, uint16_t nColumns, float32_t *pData);

/* pDst = pSrcA x pSrcB. The destination must not overlap a source. */
arm_status arm_mat_mult_f32(const arm_matrix_instance_f32 *pSrcA, const arm_matrix_instance_f32 *pSrcB,
                            arm_matrix_instance_f32 *pDst);

/* pDst = pSrcA + pSrcB, element by element (the destination may be a source). */
arm_status arm_mat_add_f32(const arm_matrix_instance_f32 *pSrcA, const arm_matrix_instance_f32 *pSrcB,
                           arm_matrix_instance_f32 *pDst);

/* pDst = pSrc x scale (the destination may be the source). */
arm_status arm_mat_scale_f32(const arm_matrix_instance_f32 *pSrc, float32_t scale, arm_matrix_instance_f32 *pDst);

/*
 * pDst = inverse of the square pSrc; pSrc is overwritten. ARM_MATH_SINGULAR
 * when a column has no non-zero pivot (pDst then holds partial results).
 */
arm_status arm_mat_inverse_f32(const arm_matrix_instance_f32 *pSrc, arm_matrix_instance_f32 *pDst);

#ifdef __cplusplus
}
#endif

#endif /* ARM_MATH_H_ */
