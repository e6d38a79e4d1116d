// Complex inverse with real matrices: for R = A + jB,
// R^-1 = (A + B A^-1 B)^-1 - j (A + B A^-1 B)^-1 B A^-1.
#include "capon_inverse.h"

#include <arm_math.h>

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t n = CAPON_NUM_ANTENNAS;
constexpr uint32_t nn = n * n;

// Float to int32: toward zero, saturating at both ends.
int32_t saturate(float v)
{
    if (v >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (v <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(v);
}

// Returns false as soon as any of the first count entries is NaN or infinite.
bool finite(const float *m, uint32_t count)
{
    for (uint32_t i = 0U; i < count; i++) {
        if (!std::isfinite(m[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Returns 0 with the scaled inverse, or -1 when either real inverse fails, a result is not finite
// or the inverse is all zero. R_inv_fp is cleared first, so every -1 leaves it all zero.
extern "C" int32_t caponBeamformingHWA_invertCorrelation(const int32_t correlationMatrix[2U * nn],
                                                         int32_t R_inv_fp[n][2U * n])
{
    float R_re[nn], R_im[nn], A[nn], AI[nn], BAI[nn], BAIB[nn], APBAIB[nn], R_INV_RE[nn], RIREBAI[nn], R_INV_IM[nn];
    std::memset(R_inv_fp, 0, sizeof(int32_t) * nn * 2U);

    // Element (r, col) of the accelerator's output lands at (col, r).
    for (uint32_t k = 0U; k < 2U * nn; k += 2U) {
        const uint32_t r = k / (2U * n);
        const uint32_t col = (k % (2U * n)) / 2U;
        R_re[r + n * col] = static_cast<float>(correlationMatrix[k + 1U]);
        R_im[r + n * col] = static_cast<float>(correlationMatrix[k]);
    }
    std::memcpy(A, R_re, sizeof(A));  // the inverse overwrites its source

    arm_matrix_instance_f32 mRe, mIm, mA, mAI, mBAI, mBAIB, mAPBAIB, mRInvRe, mRireBai, mRInvIm;
    arm_mat_init_f32(&mRe, n, n, R_re);
    arm_mat_init_f32(&mIm, n, n, R_im);
    arm_mat_init_f32(&mA, n, n, A);
    arm_mat_init_f32(&mAI, n, n, AI);
    arm_mat_init_f32(&mBAI, n, n, BAI);
    arm_mat_init_f32(&mBAIB, n, n, BAIB);
    arm_mat_init_f32(&mAPBAIB, n, n, APBAIB);
    arm_mat_init_f32(&mRInvRe, n, n, R_INV_RE);
    arm_mat_init_f32(&mRireBai, n, n, RIREBAI);
    arm_mat_init_f32(&mRInvIm, n, n, R_INV_IM);

    if (arm_mat_inverse_f32(&mA, &mAI) != ARM_MATH_SUCCESS) {
        return -1;
    }
    (void)arm_mat_mult_f32(&mIm, &mAI, &mBAI);
    (void)arm_mat_mult_f32(&mBAI, &mIm, &mBAIB);
    (void)arm_mat_add_f32(&mRe, &mBAIB, &mAPBAIB);
    if (arm_mat_inverse_f32(&mAPBAIB, &mRInvRe) != ARM_MATH_SUCCESS) {
        return -1;
    }
    (void)arm_mat_mult_f32(&mRInvRe, &mBAI, &mRireBai);
    (void)arm_mat_scale_f32(&mRireBai, -1.0f, &mRInvIm);
    if (!finite(R_INV_RE, nn) || !finite(R_INV_IM, nn)) {
        return -1;
    }

    // The largest magnitude maps to 2^31.
    float mx = 0.0f;
    for (uint32_t i = 0U; i < nn; i++) {
        mx = std::fmax(mx, std::fmax(std::fabs(R_INV_RE[i]), std::fabs(R_INV_IM[i])));
    }
    // Rejects an all-zero or NaN maximum before dividing by it.
    if (!(mx > 0.0f)) {
        return -1;
    }
    // For example, mx = 0.25 gives a scale of 2^33.
    const float scale = 2147483648.0f / mx;
    if (!std::isfinite(scale)) {
        return -1;
    }
    (void)arm_mat_scale_f32(&mRInvRe, scale, &mRInvRe);
    (void)arm_mat_scale_f32(&mRInvIm, scale, &mRInvIm);
    // Row flat / n holds n pairs, imaginary first, the layout the spectrum input EDMA copies into
    // bank 1.
    for (uint32_t flat = 0U; flat < nn; flat++) {
        R_inv_fp[flat / n][2U * (flat % n)] = saturate(R_INV_IM[flat]);
        R_inv_fp[flat / n][2U * (flat % n) + 1U] = saturate(R_INV_RE[flat]);
    }
    return 0;
}
