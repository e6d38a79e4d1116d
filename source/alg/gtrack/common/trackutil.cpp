// Group tracker state utilities common to both builds: conversions between
// state vectors and measurements, the measurement Jacobian and radial
// velocity unrolling (the layout is chosen at run time from the
// state-vector type), and the scene helpers of the module and the units.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include <alg/gtrack/include/gtrack_int.h>

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

bool isThreeDimensional(GTRACK_STATE_VECTOR_TYPE format)
{
    return (format == GTRACK_STATE_VECTORS_3DV) || (format == GTRACK_STATE_VECTORS_3DA);
}

// Azimuth (or angle) from boresight, with the quadrant behind the sensor.
float azimuthOf(float x, float y)
{
    if (y == 0.0f) {
        return kHalfPi;
    }
    const float a = std::atan(x / y);
    return (y > 0.0f) ? a : a + kPi;
}

// Truncation to an integer and then to 16 bits, defined for every input
// (a NaN gives 0, a value beyond the 32-bit range saturates).
uint16_t unrollFactor(float q)
{
    if (!(q >= 0.0f)) {
        return 0U;
    }
    if (q >= 2147483648.0f) {
        return static_cast<uint16_t>(INT32_MAX);
    }
    return static_cast<uint16_t>(static_cast<int32_t>(q));
}

}  // namespace

extern "C" {

void gtrack_spherical2cartesian(GTRACK_STATE_VECTOR_TYPE format, const float *sph, float *cart)
{
    if (isThreeDimensional(format)) {
        const float range = sph[0];
        const float sinA = std::sin(sph[1]);
        const float cosA = std::cos(sph[1]);
        const float sinE = std::sin(sph[2]);
        const float cosE = std::cos(sph[2]);
        const float doppler = sph[3];
        cart[0] = range * cosE * sinA;
        cart[1] = range * cosE * cosA;
        cart[2] = range * sinE;
        cart[3] = doppler * cosE * sinA;
        cart[4] = doppler * cosE * cosA;
        cart[5] = doppler * sinE;
        if (format == GTRACK_STATE_VECTORS_3DA) {
            cart[6] = 0.0f;
            cart[7] = 0.0f;
            cart[8] = 0.0f;
        }
    } else {
        const float range = sph[0];
        const float sinA = std::sin(sph[1]);
        const float cosA = std::cos(sph[1]);
        const float doppler = sph[2];
        cart[0] = range * sinA;
        cart[1] = range * cosA;
        cart[2] = doppler * sinA;
        cart[3] = doppler * cosA;
        if (format != GTRACK_STATE_VECTORS_2DV) {
            cart[4] = 0.0f;
            cart[5] = 0.0f;
        }
    }
}

void gtrack_cartesian2spherical(GTRACK_STATE_VECTOR_TYPE format, const float *cart, float *sph)
{
    if (isThreeDimensional(format)) {
        const float x = cart[0], y = cart[1], z = cart[2];
        const float vx = cart[3], vy = cart[4], vz = cart[5];
        const float range = std::sqrt(x * x + y * y + z * z);
        sph[0] = range;
        sph[1] = azimuthOf(x, y);
        sph[2] = std::atan(z / std::sqrt(x * x + y * y));
        sph[3] = (x * vx + y * vy + z * vz) / range;
    } else {
        const float x = cart[0], y = cart[1];
        const float vx = cart[2], vy = cart[3];
        const float range = std::sqrt(x * x + y * y);
        sph[0] = range;
        sph[1] = azimuthOf(x, y);
        sph[2] = (x * vx + y * vy) / range;
    }
}

void gtrack_computeJacobian(GTRACK_STATE_VECTOR_TYPE format, const float *cart, float *jac)
{
    uint16_t ssize;
    switch (format) {
        case GTRACK_STATE_VECTORS_2DV:
            ssize = 4U;
            break;
        case GTRACK_STATE_VECTORS_2DA:
        case GTRACK_STATE_VECTORS_3DV:
            ssize = 6U;
            break;
        case GTRACK_STATE_VECTORS_3DA:
            ssize = 9U;
            break;
        default:
            return;  // defined for the four layouts only
    }

    if (isThreeDimensional(format)) {
        const float x = cart[0], y = cart[1], z = cart[2];
        const float vx = cart[3], vy = cart[4], vz = cart[5];
        const float r2 = x * x + y * y + z * z;
        const float r = std::sqrt(r2);
        const float r3 = r2 * r;
        const float rxy2 = x * x + y * y;
        const float rxy = std::sqrt(rxy2);

        jac[0 * ssize + 0] = x / r;
        jac[0 * ssize + 1] = y / r;
        jac[0 * ssize + 2] = z / r;

        jac[1 * ssize + 0] = y / rxy2;
        jac[1 * ssize + 1] = -x / rxy2;
        jac[1 * ssize + 2] = 0.0f;

        jac[2 * ssize + 0] = -x * z / (r2 * rxy);
        jac[2 * ssize + 1] = -y * z / (r2 * rxy);
        jac[2 * ssize + 2] = rxy / r2;

        jac[3 * ssize + 0] = (y * (vx * y - vy * x) + z * (vx * z - vz * x)) / r3;
        jac[3 * ssize + 1] = (x * (vy * x - vx * y) + z * (vy * z - vz * y)) / r3;
        jac[3 * ssize + 2] = (x * (vz * x - vx * z) + y * (vz * y - vy * z)) / r3;
        jac[3 * ssize + 3] = x / r;
        jac[3 * ssize + 4] = y / r;
        jac[3 * ssize + 5] = z / r;
    } else {
        const float x = cart[0], y = cart[1];
        const float vx = cart[2], vy = cart[3];
        const float r2 = x * x + y * y;
        const float r = std::sqrt(r2);
        const float r3 = r2 * r;

        jac[0 * ssize + 0] = x / r;
        jac[0 * ssize + 1] = y / r;

        jac[1 * ssize + 0] = y / r2;
        jac[1 * ssize + 1] = -x / r2;

        jac[2 * ssize + 0] = y * (vx * y - vy * x) / r3;
        jac[2 * ssize + 1] = x * (vy * x - vx * y) / r3;
        jac[2 * ssize + 2] = x / r;
        jac[2 * ssize + 3] = y / r;
    }
}

float gtrack_unrollRadialVelocity(float rvMax, float rvExp, float rvIn)
{
    const float span = 2.0f * rvMax;
    const float distance = rvExp - rvIn;
    if (distance >= 0.0f) {
        const uint16_t factor = unrollFactor((distance + rvMax) / span);
        return rvIn + span * static_cast<float>(factor);
    }
    const uint16_t factor = unrollFactor((rvMax - distance) / span);
    return rvIn - span * static_cast<float>(factor);
}

}  // extern "C"

// ---- Scene helpers shared by the module and the units ----

extern "C" {

void gtrack_worldPosition(const GTRACK_measurement_vector *v, const GTRACK_worldTransformParams *wt,
                          GTRACK_cartesian_position *pos)
{
    GTRACK_cartesian_position c;
    gtrack_sph2cart(v, &c);
    if (wt->transformationRequired) {
        gtrack_censor2world(&c, wt, pos);
    } else {
        *pos = c;
    }
}

uint8_t gtrack_isPointInsideBoxes(const GTRACK_cartesian_position *c, const GTRACK_boundaryBox *boxes, uint8_t num)
{
    for (uint8_t i = 0U; i < num; i++) {
        if (gtrack_isPointInsideBox(c, &boxes[i]) != 0U) {
            return 1U;
        }
    }
    return 0U;
}

void gtrack_sceneryDefaults(GTRACK_sceneryParams *scenery)
{
    // Without a boundary box every track would count as leaving the scene;
    // the default box holds every finite point, so the scene filter treats
    // points as it does without boxes and tracks end only by their
    // lifecycle counters.
    if (scenery->numBoundaryBoxes == 0U) {
        scenery->numBoundaryBoxes = 1U;
        scenery->boundaryBox[0] = GTRACK_boundaryBox{-FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX};
    }
}

}  // extern "C"
