// Real single-precision matrix functions (row-major).
#include <arm_math.h>

#include <cstddef>

namespace {

// Every function checks this first, so a null record or data pointer gives ARM_MATH_ARGUMENT_ERROR
// before any size check.
bool valid(const arm_matrix_instance_f32 *m)
{
    return (m != nullptr) && (m->pData != nullptr);
}

bool sameShape(const arm_matrix_instance_f32 *a, const arm_matrix_instance_f32 *b)
{
    return (a->numRows == b->numRows) && (a->numCols == b->numCols);
}

float magnitude(float v)
{
    return (v < 0.0f) ? -v : v;
}

// Exchanges rows a and b of a row-major matrix with cols columns; the inverse applies each
// exchange to both matrices, so inv takes the same row order as a.
void swapRows(float *m, uint32_t cols, uint32_t a, uint32_t b)
{
    for (uint32_t c = 0U; c < cols; c++) {
        const float t = m[a * cols + c];
        m[a * cols + c] = m[b * cols + c];
        m[b * cols + c] = t;
    }
}

}  // namespace

extern "C" {

void arm_mat_init_f32(arm_matrix_instance_f32 *S, uint16_t nRows, uint16_t nColumns, float32_t *pData)
{
    S->numRows = nRows;
    S->numCols = nColumns;
    S->pData = pData;
}

arm_status arm_mat_mult_f32(const arm_matrix_instance_f32 *pSrcA, const arm_matrix_instance_f32 *pSrcB,
                            arm_matrix_instance_f32 *pDst)
{
    if (!valid(pSrcA) || !valid(pSrcB) || !valid(pDst)) {
        return ARM_MATH_ARGUMENT_ERROR;
    }
    // A must be n x k, B k x m and the destination n x m: for example, 2 x 3 times 3 x 4 needs a 2
    // x 4 destination.
    if ((pSrcA->numCols != pSrcB->numRows) || (pDst->numRows != pSrcA->numRows) ||
        (pDst->numCols != pSrcB->numCols)) {
        return ARM_MATH_SIZE_MISMATCH;
    }
    const uint32_t n = pSrcA->numRows;
    const uint32_t k = pSrcA->numCols;
    const uint32_t m = pSrcB->numCols;
    for (uint32_t r = 0U; r < n; r++) {
        for (uint32_t c = 0U; c < m; c++) {
            float sum = 0.0f;
            for (uint32_t i = 0U; i < k; i++) {
                // Element (r, c) is row r of A (starting at r * k) times column c of B (stride m):
                // with k = 3 and m = 4, element (1, 2) reads A[3..5] against B[2], B[6] and B[10].
                sum += pSrcA->pData[r * k + i] * pSrcB->pData[i * m + c];
            }
            pDst->pData[r * m + c] = sum;
        }
    }
    return ARM_MATH_SUCCESS;
}

arm_status arm_mat_add_f32(const arm_matrix_instance_f32 *pSrcA, const arm_matrix_instance_f32 *pSrcB,
                           arm_matrix_instance_f32 *pDst)
{
    if (!valid(pSrcA) || !valid(pSrcB) || !valid(pDst)) {
        return ARM_MATH_ARGUMENT_ERROR;
    }
    if (!sameShape(pSrcA, pSrcB) || !sameShape(pSrcA, pDst)) {
        return ARM_MATH_SIZE_MISMATCH;
    }
    // The cast keeps the product unsigned 32-bit; 65535 x 65535 = 4294836225 still fits.
    const uint32_t count = static_cast<uint32_t>(pSrcA->numRows) * pSrcA->numCols;
    for (uint32_t i = 0U; i < count; i++) {
        pDst->pData[i] = pSrcA->pData[i] + pSrcB->pData[i];
    }
    return ARM_MATH_SUCCESS;
}

arm_status arm_mat_scale_f32(const arm_matrix_instance_f32 *pSrc, float32_t scale, arm_matrix_instance_f32 *pDst)
{
    if (!valid(pSrc) || !valid(pDst)) {
        return ARM_MATH_ARGUMENT_ERROR;
    }
    if (!sameShape(pSrc, pDst)) {
        return ARM_MATH_SIZE_MISMATCH;
    }
    const uint32_t count = static_cast<uint32_t>(pSrc->numRows) * pSrc->numCols;
    for (uint32_t i = 0U; i < count; i++) {
        pDst->pData[i] = pSrc->pData[i] * scale;
    }
    return ARM_MATH_SUCCESS;
}

arm_status arm_mat_inverse_f32(const arm_matrix_instance_f32 *pSrc, arm_matrix_instance_f32 *pDst)
{
    if (!valid(pSrc) || !valid(pDst)) {
        return ARM_MATH_ARGUMENT_ERROR;
    }
    if ((pSrc->numRows != pSrc->numCols) || !sameShape(pSrc, pDst)) {
        return ARM_MATH_SIZE_MISMATCH;
    }
    const uint32_t n = pSrc->numRows;
    float *a = pSrc->pData;
    float *inv = pDst->pData;
    // inv starts as the identity, and each row operation on a is repeated on inv, so once a has
    // become the identity, inv holds the inverse.
    for (uint32_t r = 0U; r < n; r++) {
        for (uint32_t c = 0U; c < n; c++) {
            inv[r * n + c] = (r == c) ? 1.0f : 0.0f;
        }
    }
    for (uint32_t col = 0U; col < n; col++) {
        // Largest remaining magnitude in this column as the pivot.
        uint32_t pivotRow = col;
        for (uint32_t r = col + 1U; r < n; r++) {
            if (magnitude(a[r * n + col]) > magnitude(a[pivotRow * n + col])) {
                pivotRow = r;
            }
        }
        // The pivot has the largest magnitude in the column, so an exact zero here means every
        // remaining entry is zero.
        if (a[pivotRow * n + col] == 0.0f) {
            return ARM_MATH_SINGULAR;
        }
        if (pivotRow != col) {
            swapRows(a, n, pivotRow, col);
            swapRows(inv, n, pivotRow, col);
        }
        // Copied first because the normalising loop overwrites a[col * n + col] with 1.
        const float pivot = a[col * n + col];
        for (uint32_t c = 0U; c < n; c++) {
            a[col * n + c] /= pivot;
            inv[col * n + c] /= pivot;
        }
        // Clears the column in every other row, above as well as below (Gauss-Jordan), so no back
        // substitution is needed; rows whose entry is already 0 are skipped.
        for (uint32_t r = 0U; r < n; r++) {
            if (r == col) {
                continue;
            }
            // Read before the inner loop, which turns this entry into 0.
            const float factor = a[r * n + col];
            if (factor == 0.0f) {
                continue;
            }
            for (uint32_t c = 0U; c < n; c++) {
                a[r * n + c] -= factor * a[col * n + c];
                inv[r * n + c] -= factor * inv[col * n + c];
            }
        }
    }
    return ARM_MATH_SUCCESS;
}

}  // extern "C"
