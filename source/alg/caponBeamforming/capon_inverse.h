/*
 * The Capon beamformer's CPU step: from the accelerator's correlation
 * matrix to the fixed-point inverse the accelerator evaluates over angles.
 *
 * Input: CAPON_NUM_ANTENNAS x CAPON_NUM_ANTENNAS complex words, row by row,
 * imaginary part first, as the accelerator writes them (row i, column j at
 * word pair 2 (i n + j)). Element (i, j) is used as element (j, i): the
 * matrix inverted is the transpose of the accelerator's.
 * Output: the inverse scaled so that its largest magnitude (real or
 * imaginary part) becomes 2^31, each element as an (imaginary, real) pair of
 * int32 words, row by row; conversions truncate toward zero and saturate
 * (2^31 becomes 2^31 - 1). A matrix whose inverse cannot be formed (a
 * singular real part, or non-finite results) gives all zeros.
 */
#ifndef CAPON_INVERSE_H_
#define CAPON_INVERSE_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Virtual antennas the beamformer works with. */
#define CAPON_NUM_ANTENNAS (6U)

/* Returns 0, or -1 when the inverse could not be formed (R_inv_fp is then zero). */
int32_t caponBeamformingHWA_invertCorrelation(const int32_t correlationMatrix[2U * CAPON_NUM_ANTENNAS * CAPON_NUM_ANTENNAS],
                                              int32_t R_inv_fp[CAPON_NUM_ANTENNAS][2U * CAPON_NUM_ANTENNAS]);

#ifdef __cplusplus
}
#endif

#endif /* CAPON_INVERSE_H_ */
