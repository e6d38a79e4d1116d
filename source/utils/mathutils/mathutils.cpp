// Integer base-2 logarithms and window generation.
//
// The results are those of the Cortex-M4 in both builds: where C leaves an
// operation undefined and x86 differs from the core (count-leading-zeros of
// 0, shifts by 32 or more, float-to-unsigned conversion of negative, NaN or
// too large values) the core's result is computed explicitly.
#include <utils/mathutils/mathutils.h>

#include <math.h>

namespace {

// CLZ: 32 for 0.
inline uint32_t countLeadingZeros(uint32_t x) { return (x == 0u) ? 32u : static_cast<uint32_t>(__builtin_clz(x)); }

// LSL by a register amount: 0 for shifts of 32 or more.
inline uint32_t shiftLeft(uint32_t x, uint32_t n) { return (n >= 32u) ? 0u : (x << n); }

// VCVT to unsigned: saturates, NaN gives 0.
inline uint32_t toUnsigned(double v)
{
    if (!(v > 0.0)) {
        return 0u;  // negative, zero or NaN
    }
    if (v >= 4294967295.0) {
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(v);
}

}  // namespace

extern "C" {

uint32_t mathUtils_floorLog2(uint32_t x) { return 31u - countLeadingZeros(x); }

uint32_t mathUtils_ceilLog2(uint32_t x) { return (x <= 1u) ? 0u : mathUtils_floorLog2(x - 1u) + 1u; }

void mathUtils_genWindow(uint32_t *win, uint32_t winLen, uint32_t winGenLen, uint32_t winType, uint32_t qFormat)
{
    const uint32_t one = shiftLeft(1u, qFormat);
    const double oneD = static_cast<double>(one);
    // phi = 2 pi / (winLen - 1): winLen - 1 in single precision, the division
    // in double, phi rounded to single. A one-point window divides by 0.
    const float lenM1 = static_cast<float>(winLen - 1u);
    const float phi = static_cast<float>(6.2831853071794 / static_cast<double>(lenM1));
    const float phi2 = 2.0f * phi;
    for (uint32_t i = 0u; i < winGenLen; i++) {
        const float fi = static_cast<float>(i);
        double v;
        if (winType == MATHUTILS_WIN_HANNING) {
            v = (0.5 * oneD) * (1.0 - cos(static_cast<double>(phi * fi))) + 0.5;
        } else if (winType == MATHUTILS_WIN_BLACKMAN) {
            v = oneD * (static_cast<double>(0.42f) - 0.5 * cos(static_cast<double>(phi * fi)) +
                        static_cast<double>(0.08f) * cos(static_cast<double>(phi2 * fi))) +
                0.5;
        } else if (winType == MATHUTILS_WIN_RECT) {
            win[i] = one >> 4;
            continue;
        } else {
            continue;
        }
        const uint32_t c = toUnsigned(v);
        win[i] = (c >= one) ? one - 1u : c;
    }
}

}  // extern "C"
