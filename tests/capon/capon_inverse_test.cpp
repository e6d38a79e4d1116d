// The Capon beamformer's fixed-point inverse against a complex
// Gauss-Jordan inverse in double precision; degenerate matrices.
#include <gtest/gtest.h>

#include <alg/caponBeamforming/capon_inverse.h>

#include <cmath>
#include <complex>
#include <cstdint>

namespace {

constexpr int n = CAPON_NUM_ANTENNAS;
constexpr double kPi = 3.14159265358979323846;
using cd = std::complex<double>;

struct Lcg {
    uint32_t s;
    double gauss()  // sum of 12 uniforms, unit variance
    {
        double sum = 0.0;
        for (int i = 0; i < 12; i++) {
            s = s * 1664525U + 1013904223U;
            sum += static_cast<double>(s >> 8) / 16777216.0;
        }
        return sum - 6.0;
    }
};

// Exact inverse of an n x n complex matrix (partial pivoting).
void invert(cd m[n][n], cd inv[n][n])
{
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            inv[r][c] = (r == c) ? 1.0 : 0.0;
        }
    }
    for (int c = 0; c < n; c++) {
        int p = c;
        for (int r = c + 1; r < n; r++) {
            if (std::abs(m[r][c]) > std::abs(m[p][c])) {
                p = r;
            }
        }
        for (int k = 0; k < n; k++) {
            std::swap(m[c][k], m[p][k]);
            std::swap(inv[c][k], inv[p][k]);
        }
        const cd pivot = m[c][c];
        for (int k = 0; k < n; k++) {
            m[c][k] /= pivot;
            inv[c][k] /= pivot;
        }
        for (int r = 0; r < n; r++) {
            if (r != c) {
                const cd f = m[r][c];
                for (int k = 0; k < n; k++) {
                    m[r][k] -= f * m[c][k];
                    inv[r][k] -= f * inv[c][k];
                }
            }
        }
    }
}

// The accelerator's layout: row i, column j at word pair 2 (i n + j), imaginary first.
void toWords(const cd R[n][n], int32_t words[2 * n * n])
{
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            words[2 * (i * n + j)] = static_cast<int32_t>(std::lround(R[i][j].imag()));
            words[2 * (i * n + j) + 1] = static_cast<int32_t>(std::lround(R[i][j].real()));
        }
    }
}

// A source at 20 degrees (half-wavelength spacing), 20 dB over unit noise,
// 256 snapshots, amplitudes of a 12-bit front end.
TEST(CaponInverse, MatchesExactInverseOfTransposedMatrix)
{
    Lcg g{11U};
    const double amp = 100.0;
    const double phaseStep = kPi * std::sin(20.0 * kPi / 180.0);
    cd R[n][n] = {};
    for (int t = 0; t < 256; t++) {
        const cd s = amp * 10.0 * cd(g.gauss(), g.gauss()) / std::sqrt(2.0);
        cd x[n];
        for (int a = 0; a < n; a++) {
            x[a] = std::round(std::real(s * std::polar(1.0, phaseStep * a)) + amp * g.gauss()) +
                   cd(0, 1) * std::round(std::imag(s * std::polar(1.0, phaseStep * a)) + amp * g.gauss());
        }
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                R[i][j] += x[i] * std::conj(x[j]);
            }
        }
    }
    int32_t words[2 * n * n];
    toWords(R, words);

    // Expected: the inverse of the transpose, scaled to 2^31 at its largest part.
    cd T[n][n], M[n][n];
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            T[j][i] = cd(words[2 * (i * n + j) + 1], words[2 * (i * n + j)]);
        }
    }
    invert(T, M);
    double mx = 0.0;
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            mx = std::fmax(mx, std::fmax(std::fabs(M[i][j].real()), std::fabs(M[i][j].imag())));
        }
    }
    const double scale = 2147483648.0 / mx;

    int32_t out[n][2 * n];
    ASSERT_EQ(0, caponBeamformingHWA_invertCorrelation(words, out));
    // Single precision on a matrix whose eigenvalues span about 600 (the
    // source's power over the noise's, times the antennas): within 1e-3 of
    // full scale (errors seen: 2e-4).
    const double tol = 1e-3 * 2147483648.0;
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            EXPECT_NEAR(std::fmin(M[r][c].imag() * scale, 2147483647.0), out[r][2 * c], tol) << r << "," << c;
            EXPECT_NEAR(std::fmin(M[r][c].real() * scale, 2147483647.0), out[r][2 * c + 1], tol) << r << "," << c;
        }
    }
}

struct Degenerate {
    const char *name;
    double diagonal;  // R = diagonal x identity
    int32_t result;
    int32_t diagonalWord;
};

// The identity saturates at 2^31 - 1; a negative definite matrix scales by
// its largest magnitude; the zero matrix has no inverse and gives zeros.
TEST(CaponInverse, ScalarMatricesAndTheZeroMatrix)
{
    const Degenerate cases[] = {
        {"identity", 1000.0, 0, INT32_MAX},
        {"negative identity", -1000.0, 0, INT32_MIN},
        {"zero", 0.0, -1, 0},
    };
    for (const Degenerate &tc : cases) {
        cd R[n][n] = {};
        for (int i = 0; i < n; i++) {
            R[i][i] = tc.diagonal;
        }
        int32_t words[2 * n * n];
        toWords(R, words);
        int32_t out[n][2 * n];
        EXPECT_EQ(tc.result, caponBeamformingHWA_invertCorrelation(words, out)) << tc.name;
        for (int r = 0; r < n; r++) {
            for (int c = 0; c < 2 * n; c++) {
                EXPECT_EQ(((c == 2 * r + 1) ? tc.diagonalWord : 0), out[r][c]) << tc.name << " " << r << "," << c;
            }
        }
    }
}

// A source on boresight alone (no noise) gives equal elements: the real
// part has no inverse; zeros, no undefined conversions.
TEST(CaponInverse, RankOneMatrixGivesZeros)
{
    cd R[n][n];
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            R[i][j] = 1000.0;
        }
    }
    int32_t words[2 * n * n];
    toWords(R, words);
    int32_t out[n][2 * n];
    EXPECT_EQ(-1, caponBeamformingHWA_invertCorrelation(words, out));
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < 2 * n; c++) {
            EXPECT_EQ(0, out[r][c]);
        }
    }
}

}  // namespace
