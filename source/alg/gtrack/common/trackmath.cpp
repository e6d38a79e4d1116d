// Group tracker math: matrix and vector routines, degree sine and cosine by
// table lookup, the sensor tilt rotation and matrix prints.
#include <array>
#include <cmath>

#include <alg/gtrack/gtrack.h>

namespace {

// ---- Sine and cosine tables: entry i holds the value at (i - 179) degrees ----

constexpr int kTableSize = 360;
// Index i holds angle i - 179 degrees: index 179 is 0 degrees, 269 is 90 and 359 is 180.
constexpr int kTableFirstDeg = -179;
constexpr double kPi = 3.14159265358979323846;

// Taylor series, accurate to double precision for |x| <= pi/4.
constexpr double seriesSin(double x)
{
    double term = x;
    double sum = x;
    for (int n = 1; n < 12; n++) {
        term *= -x * x / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

constexpr double seriesCos(double x)
{
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n < 12; n++) {
        term *= -x * x / static_cast<double>((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

// Sine of a whole number of degrees, reduced by exact symmetries so that
// 0, 90 and 180 degrees give exact values.
constexpr double sinDeg(int deg)
{
    // Example: deg = -100 gives a = 260. Since a >= 180, a becomes 80 with sign -1. As 80 > 45,
    // the value is -seriesCos(10 degrees), which equals -sin 80.
    int a = ((deg % 360) + 360) % 360;
    double sign = 1.0;
    if (a >= 180) {
        a -= 180;
        sign = -1.0;
    }
    if (a > 90) {
        a = 180 - a;
    }
    // Switching to the cosine series above 45 degrees keeps every series argument within pi/4.
    const double v = (a <= 45) ? seriesSin(a * kPi / 180.0) : seriesCos((90 - a) * kPi / 180.0);
    return sign * v + 0.0;  // + 0.0 turns -0 into +0
}

// The phase shifts every entry, so the table with phase 90 holds at index i the sine of i - 89,
// which is the cosine of i - 179 degrees.
template <int kPhaseDeg>
constexpr std::array<float, kTableSize> makeTable()
{
    std::array<float, kTableSize> t{};
    for (int i = 0; i < kTableSize; i++) {
        t[static_cast<size_t>(i)] = static_cast<float>(sinDeg(i + kTableFirstDeg + kPhaseDeg));
    }
    return t;
}

constexpr std::array<float, kTableSize> sinTable = makeTable<0>();
constexpr std::array<float, kTableSize> cosTable = makeTable<90>();  // cos(x) = sin(x + 90)

static_assert(sinTable[179] == 0.0f && cosTable[179] == 1.0f, "0 degrees must be exact");
static_assert(sinTable[269] == 1.0f && cosTable[359] == -1.0f, "90 and 180 degrees must be exact");

// ---- Matrix prints ----

// Logs one matrix row at debug level: each value in format, the last in lastFormat.
void logRow(const float *row, uint16_t cols, const char *format, const char *lastFormat)
{
    for (uint16_t j = 0U; j < cols; j++) {
        gtrack_log(GTRACK_VERBOSE_DEBUG, (j + 1U < cols) ? format : lastFormat, static_cast<double>(row[j]));
    }
}

}  // namespace

extern "C" {

void gtrack_matrixEye(uint16_t size, float *A)
{
    gtrack_matrixInit(size, size, 0.0f, A);
    for (uint16_t i = 0U; i < size; i++) {
        A[i * size + i] = 1.0f;
    }
}

// The product is taken in 32 bits, so two 16-bit dimensions cannot wrap.
void gtrack_matrixInit(uint16_t rows, uint16_t cols, float value, float *A)
{
    const uint32_t n = static_cast<uint32_t>(rows) * cols;
    for (uint32_t i = 0U; i < n; i++) {
        A[i] = value;
    }
}

void gtrack_matrixSetDiag(uint16_t size, const float *v, float *A)
{
    gtrack_matrixInit(size, size, 0.0f, A);
    for (uint16_t i = 0U; i < size; i++) {
        A[i * size + i] = v[i];
    }
}

void gtrack_matrixGetDiag(uint16_t size, const float *A, float *v)
{
    for (uint16_t i = 0U; i < size; i++) {
        v[i] = A[i * size + i];
    }
}

// Row-major: A is rows x m, B is m x cols, C is rows x cols. C is written while A and B are still
// being read, so C must be a separate buffer.
void gtrack_matrixMultiply(uint16_t rows, uint16_t m, uint16_t cols, const float *A, const float *B, float *C)
{
    for (uint16_t i = 0U; i < rows; i++) {
        for (uint16_t j = 0U; j < cols; j++) {
            float sum = 0.0f;
            for (uint16_t k = 0U; k < m; k++) {
                sum += A[i * m + k] * B[k * cols + j];
            }
            C[i * cols + j] = sum;
        }
    }
}

// Computes C = A * B', with B stored as cols x m, so both inner reads walk along rows.
void gtrack_matrixTransposeMultiply(uint16_t rows, uint16_t m, uint16_t cols, const float *A, const float *B,
                                    float *C)
{
    for (uint16_t i = 0U; i < rows; i++) {
        for (uint16_t j = 0U; j < cols; j++) {
            float sum = 0.0f;
            for (uint16_t k = 0U; k < m; k++) {
                sum += A[i * m + k] * B[j * m + k];
            }
            C[i * cols + j] = sum;
        }
    }
}

void gtrack_matrixScalarMultiply(uint16_t rows, uint16_t cols, const float *A, float c, float *B)
{
    const uint32_t n = static_cast<uint32_t>(rows) * cols;
    for (uint32_t i = 0U; i < n; i++) {
        B[i] = A[i] * c;
    }
}

void gtrack_matrixAdd(uint16_t rows, uint16_t cols, const float *A, const float *B, float *C)
{
    const uint32_t n = static_cast<uint32_t>(rows) * cols;
    for (uint32_t i = 0U; i < n; i++) {
        C[i] = A[i] + B[i];
    }
}

void gtrack_matrixSub(uint16_t rows, uint16_t cols, const float *A, const float *B, float *C)
{
    const uint32_t n = static_cast<uint32_t>(rows) * cols;
    for (uint32_t i = 0U; i < n; i++) {
        C[i] = A[i] - B[i];
    }
}

// Each off-diagonal pair is read before either half is written, so B may be the same buffer as A.
void gtrack_matrixMakeSymmetrical(uint16_t m, const float *A, float *B)
{
    for (uint16_t i = 0U; i < m; i++) {
        B[i * m + i] = A[i * m + i];
        for (uint16_t j = static_cast<uint16_t>(i + 1U); j < m; j++) {
            const float v = 0.5f * (A[i * m + j] + A[j * m + i]);
            B[i * m + j] = v;
            B[j * m + i] = v;
        }
    }
}

// Builds a lower-triangular G with A = G * G' and reads only A's lower triangle. The scratch v has
// 4 entries, so dim must be at most 4, and A must be positive definite or sqrt yields NaN.
// Example: A = [[4,2],[2,5]]: p = 0 gives G00 = 2 and G10 = 1; p = 1 gives v1 = 5 - 1 = 4, so G11
// = 2.
void gtrack_matrixCholesky(uint16_t dim, const float *A, float *G)
{
    float v[4];
    gtrack_matrixInit(dim, dim, 0.0f, G);
    for (uint16_t p = 0U; p < dim; p++) {
        for (uint16_t i = p; i < dim; i++) {
            v[i] = A[i * dim + p];
        }
        for (uint16_t j = 0U; j < p; j++) {
            for (uint16_t i = p; i < dim; i++) {
                v[i] -= G[p * dim + j] * G[i * dim + j];
            }
        }
        const float t = 1.0f / std::sqrt(v[p]);
        for (uint16_t i = p; i < dim; i++) {
            G[i * dim + p] = v[i] * t;
        }
    }
}

void gtrack_vectorInit(uint16_t size, float value, float *A)
{
    for (uint16_t i = 0U; i < size; i++) {
        A[i] = value;
    }
}

void gtrack_vectorAdd(uint16_t size, const float *A, const float *B, float *C)
{
    for (uint16_t i = 0U; i < size; i++) {
        C[i] = A[i] + B[i];
    }
}

void gtrack_vectorSub(uint16_t size, const float *A, const float *B, float *C)
{
    for (uint16_t i = 0U; i < size; i++) {
        C[i] = A[i] - B[i];
    }
}

void gtrack_vectorScalarMul(uint16_t size, const float *A, float c, float *B)
{
    for (uint16_t i = 0U; i < size; i++) {
        B[i] = A[i] * c;
    }
}

void gtrack_vectorScalarMulAcc(uint16_t size, const float *A, float c, float *B)
{
    for (uint16_t i = 0U; i < size; i++) {
        B[i] = B[i] + A[i] * c;
    }
}

// Exponential smoothing: an alpha of 1 replaces A with B, and an alpha of 0 keeps A.
void gtrack_vectorFilter(uint16_t size, float *A, float alpha, const float *B)
{
    for (uint16_t i = 0U; i < size; i++) {
        A[i] = A[i] * (1.0f - alpha) + B[i] * alpha;
    }
}

// Accumulates absolute products into the upper triangle only, so every entry stays non-negative.
// The lower triangle is filled later by gtrack_matrixCovNormalize.
void gtrack_matrixCovAcc(uint16_t size, float *A, const float *v, const float *mean)
{
    for (uint16_t i = 0U; i < size; i++) {
        const float di = v[i] - mean[i];
        for (uint16_t j = i; j < size; j++) {
            A[i * size + j] += std::fabs(di * (v[j] - mean[j]));
        }
    }
}

// Divides the upper triangle by num and mirrors it into the lower. A num of zero gives infinities
// or NaN.
void gtrack_matrixCovNormalize(uint16_t size, float *A, uint16_t num)
{
    const float n = static_cast<float>(num);
    for (uint16_t i = 0U; i < size; i++) {
        for (uint16_t j = i; j < size; j++) {
            A[i * size + j] = A[i * size + j] / n;
            A[j * size + i] = A[i * size + j];
        }
    }
}

// Reads only B's upper triangle and mirrors each result, so A ends symmetric.
void gtrack_matrixCovFilter(uint16_t size, float *A, const float *B, float alpha)
{
    for (uint16_t i = 0U; i < size; i++) {
        for (uint16_t j = i; j < size; j++) {
            A[i * size + j] = (1.0f - alpha) * A[i * size + j] + alpha * B[i * size + j];
            A[j * size + i] = A[i * size + j];
        }
    }
}

void gtrack_matrixPrint(uint16_t rows, uint16_t cols, const float *A)
{
    for (uint16_t i = 0U; i < rows; i++) {
        logRow(&A[i * cols], cols, "%6.4f\t", "%6.4f\n");
    }
    gtrack_log(GTRACK_VERBOSE_DEBUG, "\n");
}

// Prints each row of A and the same row of B side by side, separated by two tabs.
void gtrack_matrixPrint2(uint16_t rows, uint16_t cols, const float *A, const float *B)
{
    for (uint16_t i = 0U; i < rows; i++) {
        logRow(&A[i * cols], cols, "%6.2f\t", "%6.2f\t\t");
        logRow(&B[i * cols], cols, "%6.2f\t", "%6.2f\n");
    }
    gtrack_log(GTRACK_VERBOSE_DEBUG, "\n");
}

// Interpolates linearly between whole-degree table entries. Example: theta = 370.5 wraps to w =
// 10.5, giving i = 189 and fract = 0.5, so the result is halfway between the entries for 10 and 11
// degrees. Likewise theta = -185 wraps to 175 and lands exactly on entry 354.
void gtrack_sincosd(float theta, float *pSinVal, float *pCosVal)
{
    if (!std::isfinite(theta)) {
        *pSinVal = theta - theta;  // NaN for NaN and for infinities
        *pCosVal = theta - theta;
        return;
    }
    // Wrap into one turn from the first entry, [-179, 181): fmod is exact
    // and so is the one correction by 360 in these binades. Angles from
    // 180 to 181 degrees interpolate from the last entry (180) towards the
    // first (-179, that is 181).
    float w = std::fmod(theta, 360.0f);
    if (w < static_cast<float>(kTableFirstDeg)) {
        w += 360.0f;
    } else if (w >= static_cast<float>(kTableFirstDeg + 360)) {
        w -= 360.0f;
    }
    // Entry at or just below w (w + 179 may round up onto 360).
    uint32_t i = static_cast<uint32_t>(w - static_cast<float>(kTableFirstDeg));
    // Caps i at the last entry when rounding has pushed it onto 360.
    if (i > static_cast<uint32_t>(kTableSize - 1)) {
        i = static_cast<uint32_t>(kTableSize - 1);
    }
    // After entry 359 (180 degrees) the next entry is 0 (-179 degrees, the same angle as 181).
    const uint32_t next = (i + 1U < static_cast<uint32_t>(kTableSize)) ? i + 1U : 0U;
    const float fract = w - (static_cast<float>(i) + static_cast<float>(kTableFirstDeg));
    *pSinVal = sinTable[i] + fract * (sinTable[next] - sinTable[i]);
    *pCosVal = cosTable[i] + fract * (cosTable[next] - cosTable[i]);
}

// The result equals Rz(azim) * Rx(elev), where Rz has rows (cA, sA, 0) and (-sA, cA, 0), and Rx
// has rows (0, cE, sE) and (0, -sE, cE). Example: azim = 0 and elev = 90 give e23 = 1 and e32 =
// -1, with e22 and e33 near 0.
void gtrack_calcRotMatZX(float azimTiltAngle, float elevTiltAngle, MATRIX3x3 *rotZX)
{
    // Computed once per configuration, in double precision.
    const double elev = static_cast<double>(elevTiltAngle) * 3.1415926 / 180.0;
    const double azim = static_cast<double>(azimTiltAngle) * 3.1415926 / 180.0;
    const float cosE = static_cast<float>(std::cos(elev));
    const float sinE = static_cast<float>(std::sin(elev));
    const float cosA = static_cast<float>(std::cos(azim));
    const float sinA = static_cast<float>(std::sin(azim));

    rotZX->e11 = cosA;
    rotZX->e12 = cosE * sinA;
    rotZX->e13 = sinE * sinA;
    rotZX->e21 = -sinA;
    rotZX->e22 = cosE * cosA;
    rotZX->e23 = sinE * cosA;
    rotZX->e31 = 0.0f;
    rotZX->e32 = -sinE;
    rotZX->e33 = cosE;
}

}  // extern "C"
