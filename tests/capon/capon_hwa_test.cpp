// The Capon beamformer on the simulated device, against the minimum-variance
// spectrum 1 / (v^H R^-1 v) computed here in double precision from the same
// snapshots (R their sample correlation, v the steering vector of each
// sampled angle): where it peaks and how far the peak stands above the
// median; two close sources that a plain Fourier beamformer merges; an
// identity correlation; repeated blocks; and the configuration checks.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include <alg/caponBeamforming/caponBeamformingHWA.h>
#include <kernel/dpl/SystemP.h>

#include "../datapath/datapath_test_config.h"
#include "sim/testing.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kN = 6;
constexpr uint32_t kMaxSnapshots = 128;
alignas(8) int16_t gInput[kN * kMaxSnapshots * 2];
Edma_IntrObject gIntrCorr;
Edma_IntrObject gIntrSpec;

// Deterministic complex Gaussian samples of unit power.
struct Noise {
    uint64_t state;
    double uniform()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
    }
    cd next()
    {
        const double r = std::sqrt(-std::log(uniform()));
        const double a = 2 * kPi * uniform();
        return {r * std::cos(a), r * std::sin(a)};
    }
};

struct Source {
    double freq;  // cycles per antenna
    double rms;
};

// Snapshots x_a[t] = Σ s_i[t] e^{j2π f_i a} + noise, stored imaginary first.
void makeSnapshots(const std::vector<Source> &sources, double noiseRms, uint32_t snapshots, uint64_t seed)
{
    Noise g{seed};
    for (uint32_t t = 0; t < snapshots; ++t) {
        std::vector<cd> s;
        for (const Source &src : sources) {
            s.push_back(src.rms * g.next());
        }
        for (uint32_t a = 0; a < kN; ++a) {
            cd x = noiseRms * g.next();
            for (size_t i = 0; i < sources.size(); ++i) {
                x += s[i] * std::polar(1.0, 2 * kPi * sources[i].freq * a);
            }
            int16_t *w = &gInput[(a * snapshots + t) * 2];
            w[0] = static_cast<int16_t>(std::lround(x.imag()));
            w[1] = static_cast<int16_t>(std::lround(x.real()));
        }
    }
}

using Matrix = std::vector<cd>;

Matrix sampleCorrelation(uint32_t snapshots)
{
    Matrix R(kN * kN);
    for (uint32_t t = 0; t < snapshots; ++t) {
        for (uint32_t i = 0; i < kN; ++i) {
            for (uint32_t j = 0; j < kN; ++j) {
                const int16_t *xi = &gInput[(i * snapshots + t) * 2];
                const int16_t *xj = &gInput[(j * snapshots + t) * 2];
                R[i * kN + j] += cd(xi[1], xi[0]) * std::conj(cd(xj[1], xj[0]));
            }
        }
    }
    return R;
}

Matrix inverse(Matrix a)
{
    Matrix inv(kN * kN);
    for (uint32_t i = 0; i < kN; ++i) {
        inv[i * kN + i] = 1;
    }
    for (uint32_t col = 0; col < kN; ++col) {
        uint32_t p = col;
        for (uint32_t r = col + 1; r < kN; ++r) {
            if (std::abs(a[r * kN + col]) > std::abs(a[p * kN + col])) {
                p = r;
            }
        }
        for (uint32_t k = 0; k < kN; ++k) {
            std::swap(a[col * kN + k], a[p * kN + k]);
            std::swap(inv[col * kN + k], inv[p * kN + k]);
        }
        const cd d = a[col * kN + col];
        for (uint32_t k = 0; k < kN; ++k) {
            a[col * kN + k] /= d;
            inv[col * kN + k] /= d;
        }
        for (uint32_t r = 0; r < kN; ++r) {
            if (r != col) {
                const cd f = a[r * kN + col];
                for (uint32_t k = 0; k < kN; ++k) {
                    a[r * kN + k] -= f * a[col * kN + k];
                    inv[r * kN + k] -= f * inv[col * kN + k];
                }
            }
        }
    }
    return inv;
}

// v^H M v over the m sampled angles, bin k at (k - m/2)/m cycles per antenna.
std::vector<double> quadraticForm(const Matrix &M, uint32_t m)
{
    std::vector<double> q(m);
    for (uint32_t k = 0; k < m; ++k) {
        cd sum = 0;
        for (uint32_t i = 0; i < kN; ++i) {
            for (uint32_t j = 0; j < kN; ++j) {
                const double f = (static_cast<double>(k) - m / 2.0) / m;
                sum += std::conj(std::polar(1.0, 2 * kPi * f * i)) * M[i * kN + j] * std::polar(1.0, 2 * kPi * f * j);
            }
        }
        q[k] = sum.real();
    }
    return q;
}

// Exact Capon spectrum in dB.
std::vector<double> exactCaponDb(uint32_t snapshots, uint32_t m)
{
    std::vector<double> q = quadraticForm(inverse(sampleCorrelation(snapshots)), m);
    for (double &v : q) {
        v = -10 * std::log10(v);
    }
    return q;
}

// The unit's spectrum (-log2 of a magnitude, Q11) in dB.
std::vector<double> toDb(const int32_t *spectrum, uint32_t m)
{
    std::vector<double> db(m);
    for (uint32_t k = 0; k < m; ++k) {
        db[k] = spectrum[k] * 10 * std::log10(2.0) / 2048;
    }
    return db;
}

uint32_t argmax(const std::vector<double> &v) { return static_cast<uint32_t>(std::max_element(v.begin(), v.end()) - v.begin()); }

double peakToMedian(std::vector<double> v)
{
    const double peak = *std::max_element(v.begin(), v.end());
    std::sort(v.begin(), v.end());
    return peak - v[v.size() / 2];
}

// Bins that are local maxima within `depth` dB of the highest (the Fourier
// beamformer's sidelobes lie 12 dB down).
std::vector<uint32_t> peaks(const std::vector<double> &v, double depth)
{
    std::vector<uint32_t> out;
    const double top = *std::max_element(v.begin(), v.end());
    const size_t m = v.size();
    for (size_t k = 0; k < m; ++k) {
        if (v[k] > v[(k + m - 1) % m] && v[k] >= v[(k + 1) % m] && v[k] > top - depth) {
            out.push_back(static_cast<uint32_t>(k));
        }
    }
    return out;
}

struct CaponRig {
    Devices d{};
    CaponBeamformingHWA_Handle handle = nullptr;
    CaponBeamformingHWA_Config cfg{};

    CaponRig()
    {
        d = openDevices();
        CaponBeamformingHWA_InitParams init = {d.hwa};
        int32_t err = -1;
        handle = CaponBeamformingHWA_init(&init, &err);
        EXPECT_EQ(err, 0);
        CaponBeamformingHWA_HW_Resources &hw = cfg.hwRes;
        hw.edmaCfg.edmaHandle = d.edma;
        hw.edmaCfg.edmaIn.correlationMatrixChannel = {16, 0, 64, 0, 0, 0};
        hw.edmaCfg.edmaIn.caponSpectrumChannel = {17, 0, 65, 0, 0, 0};
        hw.edmaCfg.edmaHotSig.correlationMatrixChannel = {28, 0, 66, 0, 0, 0};
        hw.edmaCfg.edmaHotSig.caponSpectrumChannel = {29, 0, 67, 0, 0, 0};
        hw.edmaCfg.edmaOut.correlationMatrixChannel = {8, 0, 68, 0, 0, 0};  // accelerator DMA channel 2
        hw.edmaCfg.edmaOut.caponSpectrumChannel = {9, 0, 69, 0, 0, 0};      // channel 3
        hw.hwaCfg.corrMatParamSetIdx = 0;
        hw.hwaCfg.caponSpectrumParamSetStartIdx = 12;
        hw.caponBeamformingInputData = gInput;
        hw.intrObjCorrelationMatrix = &gIntrCorr;
        hw.intrObjCaponSpectrum = &gIntrSpec;
        cfg.staticCfg = {2, 3, kN, kMaxSnapshots, 0, 64};
    }
    // Configures on a freshly opened EDMA (channel building allocates the
    // channels it writes).
    int32_t configure()
    {
        EDMA_close(d.edma);
        EDMA_init();
        const EDMA_Params params = {1u};
        d.edma = EDMA_open(0, &params);
        cfg.hwRes.edmaCfg.edmaHandle = d.edma;
        return CaponBeamformingHWA_config(handle, &cfg);
    }
    int32_t config(uint16_t snapshots, uint8_t angles)
    {
        cfg.staticCfg.numSnapshots = snapshots;
        cfg.staticCfg.numAnglesToSample = angles;
        return configure();
    }
    std::vector<double> spectrumDb()
    {
        EXPECT_EQ(CaponBeamformingHWA_process(handle, &cfg), SystemP_SUCCESS);
        return toDb(cfg.hwRes.caponSpectrum, cfg.staticCfg.numAnglesToSample);
    }
};

// Counts the correlation matrix's trips out of the accelerator, then lets
// the unit's own completion handler run.
int gMatrixCopies = 0;
Edma_EventCallback gUnitCallback = nullptr;
void countMatrixCopy(Edma_IntrHandle h, void *arg)
{
    ++gMatrixCopies;
    gUnitCallback(h, arg);
}

struct SingleCase {
    double freqBins;  // source frequency in bins of m angles from bin m/2
    uint8_t angles;
};

}  // namespace

SIM_TEST(CaponHwa, SingleSourcePeaksWhereExactCaponPeaks)
{
    const SingleCase cases[] = {{5.0, 64}, {5.5, 64}, {-11.3, 64}, {3.0, 16}, {-2.5, 32}, {0.0, 32}};
    CaponRig rig;
    uint64_t seed = 1;
    for (const SingleCase &c : cases) {
        const double f = c.freqBins / c.angles;
        makeSnapshots({{f, 3000}}, 300, kMaxSnapshots, seed++);
        ASSERT_EQ(rig.config(kMaxSnapshots, c.angles), SystemP_SUCCESS);
        const std::vector<double> unit = rig.spectrumDb();
        const std::vector<double> exact = exactCaponDb(kMaxSnapshots, c.angles);
        const double expected = c.angles / 2.0 + c.freqBins;
        EXPECT_EQ(argmax(unit), argmax(exact)) << c.freqBins << " of " << int(c.angles);
        EXPECT_LE(std::fabs(argmax(unit) - expected), 0.5) << c.freqBins << " of " << int(c.angles);
        EXPECT_NEAR(peakToMedian(unit), peakToMedian(exact), 0.5) << c.freqBins << " of " << int(c.angles);
    }
}

SIM_TEST(CaponHwa, ResolvesTwoSourcesAFourierBeamformerMerges)
{
    // 0.7 of the Fourier beamwidth (1/6 cycle per antenna) apart, 20 dB SNR
    // per antenna, uncorrelated, equal power.
    const double centre = 0.1;
    const double half = 0.35 / kN;
    makeSnapshots({{centre - half, 2000}, {centre + half, 2000}}, 200, kMaxSnapshots, 42);
    CaponRig rig;
    ASSERT_EQ(rig.config(kMaxSnapshots, 64), SystemP_SUCCESS);
    const std::vector<uint32_t> capon = peaks(rig.spectrumDb(), 6);
    ASSERT_EQ(capon.size(), 2u);
    EXPECT_NEAR(capon[0], 32 + (centre - half) * 64, 1.0);
    EXPECT_NEAR(capon[1], 32 + (centre + half) * 64, 1.0);

    std::vector<double> fourier = quadraticForm(sampleCorrelation(kMaxSnapshots), 64);
    for (double &v : fourier) {
        v = 10 * std::log10(v);
    }
    const std::vector<uint32_t> merged = peaks(fourier, 6);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_NEAR(merged[0], 32 + centre * 64, 1.0);
}

SIM_TEST(CaponHwa, IdentityCorrelationGivesAFlatSpectrum)
{
    // Six orthogonal ±A sequences (rows of a Hadamard matrix of order 8):
    // the correlation is 8·A²·I.
    const uint32_t snapshots = 8;
    for (uint32_t a = 0; a < kN; ++a) {
        for (uint32_t t = 0; t < snapshots; ++t) {
            const int parity = __builtin_popcount((a + 1) & t) & 1;
            gInput[(a * snapshots + t) * 2] = 0;
            gInput[(a * snapshots + t) * 2 + 1] = static_cast<int16_t>(parity != 0 ? -4000 : 4000);
        }
    }
    CaponRig rig;
    ASSERT_EQ(rig.config(snapshots, 32), SystemP_SUCCESS);
    ASSERT_EQ(CaponBeamformingHWA_process(rig.handle, &rig.cfg), SystemP_SUCCESS);
    const int32_t *s = rig.cfg.hwRes.caponSpectrum;
    const auto [lo, hi] = std::minmax_element(s, s + 32);
    EXPECT_LE(*hi - *lo, 2) << *lo << " .. " << *hi;
}

SIM_TEST(CaponHwa, RepeatedBlocksGiveTheSameSpectrum)
{
    makeSnapshots({{0.2, 3000}, {-0.15, 1500}}, 300, kMaxSnapshots, 7);
    CaponRig rig;
    ASSERT_EQ(rig.config(kMaxSnapshots, 64), SystemP_SUCCESS);
    gUnitCallback = gIntrCorr.cbFxn;
    gIntrCorr.cbFxn = countMatrixCopy;
    ASSERT_EQ(CaponBeamformingHWA_process(rig.handle, &rig.cfg), SystemP_SUCCESS);
    const std::vector<int32_t> first(rig.cfg.hwRes.caponSpectrum, rig.cfg.hwRes.caponSpectrum + 64);
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(CaponBeamformingHWA_process(rig.handle, &rig.cfg), SystemP_SUCCESS);
        EXPECT_TRUE(std::equal(first.begin(), first.end(), rig.cfg.hwRes.caponSpectrum)) << "run " << run + 2;
    }
    // Once per block: a copy after an earlier antenna pass would let the
    // CPU go on with a partial matrix.
    EXPECT_EQ(gMatrixCopies, 3);
    EXPECT_EQ(CaponBeamformingHWA_deinit(rig.handle, &rig.cfg), SystemP_SUCCESS);
}

SIM_TEST(CaponHwa, ConfigurationChecks)
{
    CaponRig rig;
    struct Case {
        uint32_t c, s;
        uint8_t tx, rx, n;
        uint16_t snapshots;
        uint8_t angles;
        int32_t expected;
    } cases[] = {
        {10, 9, 2, 3, 6, 64, 64, CAPONBEAMFORMINGHWA_EHWAMEM},
        {10, 20, 2, 3, 6, 64, 64, CAPONBEAMFORMINGHWA_EHWAMEM},
        {10, 8, 2, 3, 6, 64, 64, SystemP_SUCCESS},
        {4, 15, 2, 3, 6, 64, 64, SystemP_SUCCESS},  // c + 2n - 1 (trigger sources stay below 16)
        {0, 12, 2, 3, 6, 683, 64, CAPONBEAMFORMINGHWA_EHWAMEM},  // 16392 bytes
        {0, 12, 2, 3, 6, 129, 64, CAPONBEAMFORMINGHWA_EHWAMEM},  // 774 staged samples
        {0, 12, 2, 3, 6, 128, 64, SystemP_SUCCESS},
        {0, 12, 2, 2, 4, 64, 64, CAPONBEAMFORMINGHWA_EINVAL},    // the matrices are 6 x 6
        {0, 12, 2, 3, 6, 64, 24, CAPONBEAMFORMINGHWA_EINVAL},    // 16, 32 or 64 angles
        {0, 12, 2, 3, 6, 64, 128, CAPONBEAMFORMINGHWA_EINVAL},
        {0, 12, 2, 3, 6, 0, 64, CAPONBEAMFORMINGHWA_EINVAL},
    };
    for (const Case &c : cases) {
        rig.cfg.hwRes.hwaCfg = {c.c, c.s};
        rig.cfg.staticCfg = {c.tx, c.rx, c.n, c.snapshots, 0, c.angles};
        EXPECT_EQ(rig.configure(), c.expected) << c.s << " " << c.snapshots;
    }
    rig.cfg.hwRes.intrObjCaponSpectrum = nullptr;
    EXPECT_EQ(CaponBeamformingHWA_config(rig.handle, &rig.cfg), CAPONBEAMFORMINGHWA_EINVAL);
    EXPECT_EQ(CaponBeamformingHWA_config(nullptr, &rig.cfg), CAPONBEAMFORMINGHWA_EINVAL);
    EXPECT_EQ(CaponBeamformingHWA_process(nullptr, &rig.cfg), CAPONBEAMFORMINGHWA_EINVAL);
    int32_t err = 0;
    EXPECT_EQ(CaponBeamformingHWA_init(nullptr, &err), nullptr);
    EXPECT_EQ(err, CAPONBEAMFORMINGHWA_EINVAL);
}
