// Group tracker geometry utilities of the three-dimensional build:
// measurement = (range, azimuth, elevation, radial velocity), Cartesian =
// (x, y, z).
#include <cfloat>
#include <cmath>

#include <alg/gtrack/include/gtrack_int.h>

// Fails the build if this file is compiled with measurement and state sizes that its fixed 4x4 and
// 9x9 indexing does not fit.
static_assert(GTRACK_MEASUREMENT_VECTOR_SIZE == 4U && GTRACK_STATE_VECTOR_SIZE == 9U,
              "three-dimensional utilities in another build");

namespace {

constexpr float kRadToDeg = 57.295776f;
constexpr float kDefaultAngleSpread = 0.034906585f;  // 2 degrees
// The zone starts beyond this range and spans ±kBoresightZoneAngle in both azimuth and elevation.
constexpr float kBoresightZoneRange = 2.0f;
constexpr float kBoresightZoneAngle = 0.10471976f;  // 6 degrees

float det3(float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21, float a22)
{
    // Expands the 3x3 determinant along its first row.
    return a00 * (a11 * a22 - a12 * a21) - a01 * (a10 * a22 - a12 * a20) + a02 * (a10 * a21 - a11 * a20);
}

// Cofactor (i, j) of a 4x4 matrix: the signed determinant of the 3x3 minor
// without row i and column j.
float cofactor4(const float *A, int i, int j)
{
    int r[3];
    int c[3];
    // Collects the three row indices other than i, for example {0, 2, 3} for i = 1; the next loop
    // does the same for columns.
    for (int k = 0, n = 0; k < 4; k++) {
        if (k != i) {
            r[n++] = k;
        }
    }
    for (int k = 0, n = 0; k < 4; k++) {
        if (k != j) {
            c[n++] = k;
        }
    }
    const float m = det3(A[r[0] * 4 + c[0]], A[r[0] * 4 + c[1]], A[r[0] * 4 + c[2]],
                         A[r[1] * 4 + c[0]], A[r[1] * 4 + c[1]], A[r[1] * 4 + c[2]],
                         A[r[2] * 4 + c[0]], A[r[2] * 4 + c[1]], A[r[2] * 4 + c[2]]);
    return (((i + j) & 1) == 0) ? m : -m;
}

}  // namespace

extern "C" {

const float pInit[GTRACK_STATE_VECTOR_SIZE] = {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f};
const float spreadMin[GTRACK_MEASUREMENT_VECTOR_SIZE] = {1.0f, 0.17453294f, 0.17453294f, 0.5f};

void gtrack_sph2cart(const GTRACK_measurement_vector *v, GTRACK_cartesian_position *c)
{
    float sinA, cosA, sinE, cosE;
    gtrack_sincosd(v->azimuth * kRadToDeg, &sinA, &cosA);
    gtrack_sincosd(v->elev * kRadToDeg, &sinE, &cosE);
    // Elevation is measured from the x-y plane: elevation 0 keeps the point in that plane, and
    // elevation pi/2 gives (0, 0, range).
    c->posX = v->range * cosE * sinA;
    c->posY = v->range * cosE * cosA;
    c->posZ = v->range * sinE;
}

void gtrack_cart2sph(const GTRACK_cartesian_position *c, GTRACK_measurement_vector *v)
{
    const float rxy2 = c->posX * c->posX + c->posY * c->posY;
    v->range = std::sqrt(rxy2 + c->posZ * c->posZ);
    v->azimuth = std::atan(c->posX / c->posY);
    // Elevation is the angle above the x-y plane, so it too lies within -pi/2..pi/2; doppler is
    // left untouched.
    v->elev = std::atan(c->posZ / std::sqrt(rxy2));
}

void gtrack_censor2world(const GTRACK_cartesian_position *c_in, const GTRACK_worldTransformParams *wt,
                         GTRACK_cartesian_position *c_out)
{
    // The inputs are read into locals before any write, so c_in and c_out may be the same object.
    const float x = c_in->posX, y = c_in->posY, z = c_in->posZ;
    // A tilted azimuth uses the full matrix; otherwise only a rotation about the x axis by rotX is
    // applied.
    if (wt->isAzimuthTilted) {
        const MATRIX3x3 &m = wt->rotZX;
        c_out->posX = m.e11 * x + m.e12 * y + m.e13 * z;
        c_out->posY = m.e21 * x + m.e22 * y + m.e23 * z;
        c_out->posZ = m.e31 * x + m.e32 * y + m.e33 * z;
    } else {
        c_out->posX = x;
        c_out->posY = y * wt->rotX.cosTheta + z * wt->rotX.sinTheta;
        c_out->posZ = z * wt->rotX.cosTheta - y * wt->rotX.sinTheta;
    }
    // The height offset is added after the rotation in both branches.
    c_out->posZ += wt->offsetZ;
}

void gtrack_calcMeasurementSpread(float range, const GTRACK_gateLimits *gateLimits,
                                  GTRACK_measurement_vector *estSpread)
{
    estSpread->range = (gateLimits->depth <= FLT_MIN) ? 0.5f : gateLimits->depth;
    // Width and height each become the angle they span at this range, as 2 x atan(size / 2 /
    // range).
    estSpread->azimuth = (gateLimits->width <= FLT_MIN) ? kDefaultAngleSpread
                                                         : 2.0f * std::atan(gateLimits->width / 2.0f / range);
    estSpread->elev = (gateLimits->height <= FLT_MIN) ? kDefaultAngleSpread
                                                       : 2.0f * std::atan(gateLimits->height / 2.0f / range);
    estSpread->doppler = 1.0f;
}

void gtrack_calcMeasurementLimits(float range, const GTRACK_gateLimits *gateLimits,
                                  GTRACK_measurement_vector *limits)
{
    limits->range = (gateLimits->depth <= FLT_MIN) ? FLT_MAX : gateLimits->depth / 2.0f;
    limits->azimuth = (gateLimits->width <= FLT_MIN) ? FLT_MAX : std::atan(gateLimits->width / 2.0f / range);
    // An unset height leaves elevation unlimited, as FLT_MAX.
    limits->elev = (gateLimits->height <= FLT_MIN) ? FLT_MAX : std::atan(gateLimits->height / 2.0f / range);
    limits->doppler = (gateLimits->vel <= FLT_MIN) ? FLT_MAX : gateLimits->vel / 2.0f;
}

void gtrack_calcDim(const float *mSpread, float R, float *tDim)
{
    tDim[0] = mSpread[0];
    tDim[1] = 2.0f * R * std::tan(mSpread[1] / 2.0f);
    // Turns the elevation spread back into a height, as the line above does for azimuth and width.
    tDim[2] = 2.0f * R * std::tan(mSpread[2] / 2.0f);
    tDim[3] = mSpread[3];
}

float gtrack_calcDistance(const GTRACK_measurement_vector *p1, const GTRACK_measurement_vector *p2)
{
    float sinAz, cosAz, sinE1, cosE1, sinE2, cosE2;
    gtrack_sincosd((p1->azimuth - p2->azimuth) * kRadToDeg, &sinAz, &cosAz);
    gtrack_sincosd(p1->elev * kRadToDeg, &sinE1, &cosE1);
    gtrack_sincosd(p2->elev * kRadToDeg, &sinE2, &cosE2);
    // The bracket is the cosine of the angle between the two directions, so this is the law of
    // cosines in three dimensions.
    const float d = p1->range * p1->range + p2->range * p2->range -
                    2.0f * p1->range * p2->range * (cosE1 * cosE2 * cosAz + sinE1 * sinE2);
    // Identical points may round slightly below zero; a squared distance never is.
    return (d > 0.0f) ? d : 0.0f;
}

// Computes the quadratic form vᵀ D v over a row-major 4x4 matrix.
void gtrack_computeMahalanobis(const float *v, const float *D, float *md)
{
    float sum = 0.0f;
    for (int i = 0; i < 4; i++) {
        float row = 0.0f;
        for (int j = 0; j < 4; j++) {
            row += D[i * 4 + j] * v[j];
        }
        sum += v[i] * row;
    }
    *md = sum;
}

// Uses only the top-left 3x3 block with a row pitch of 4, so range, azimuth and elevation count
// and doppler does not.
void gtrack_computeMahalanobisPartial(const float *v, const float *D, float *mdp)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; i++) {
        float row = 0.0f;
        for (int j = 0; j < 3; j++) {
            row += D[i * 4 + j] * v[j];
        }
        sum += v[i] * row;
    }
    *mdp = sum;
}

void gtrack_matrixComputePJT(const float *P, const float *J, float *PJ)
{
    gtrack_matrixTransposeMultiply(9U, 9U, 4U, P, J, PJ);
}

void gtrack_matrixDet(const float *A, float *det)
{
    float d = 0.0f;
    // Expands the 4x4 determinant along the first row.
    for (int j = 0; j < 4; j++) {
        d += A[j] * cofactor4(A, 0, j);
    }
    *det = d;
}

void gtrack_matrixInv(const float *A, float *det_out, float *B)
{
    float C[16];
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            C[i * 4 + j] = cofactor4(A, i, j);
        }
    }
    float det = 0.0f;
    for (int j = 0; j < 4; j++) {
        // The determinant reuses the first-row cofactors; a singular matrix makes it 0, and the
        // divisions below run regardless.
        det += A[j] * C[j];
    }
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            B[j * 4 + i] = C[i * 4 + j] / det;  // adjugate = transposed cofactors
        }
    }
    *det_out = det;
}

uint8_t gtrack_isPointBehindTarget(const GTRACK_measurement_vector *p, const GTRACK_measurement_vector *uC,
                                   const GTRACK_measurement_vector *spread)
{
    // Behind means within half the spread in both angles, within twice the Doppler spread, and
    // farther in range.
    return ((std::fabs(p->azimuth - uC->azimuth) < spread->azimuth / 2.0f) &&
            (std::fabs(p->elev - uC->elev) < spread->elev / 2.0f) &&
            (std::fabs(p->doppler - uC->doppler) < 2.0f * spread->doppler) && (p->range > uC->range))
               ? 1U
               : 0U;
}

uint8_t gtrack_isInsideSolidAngle(const GTRACK_measurement_vector *aError, const GTRACK_measurement_vector *spread)
{
    // Both angle errors must lie strictly inside half their spreads.
    return ((spread->azimuth / 2.0f > std::fabs(aError->azimuth)) && (spread->elev / 2.0f > std::fabs(aError->elev)))
               ? 1U
               : 0U;
}

uint8_t gtrack_isPointInsideBox(const GTRACK_cartesian_position *c, const GTRACK_boundaryBox *box)
{
    // Strict comparisons on all three axes leave points on any face of the box outside it.
    return ((c->posX > box->x1) && (c->posX < box->x2) && (c->posY > box->y1) && (c->posY < box->y2) &&
            (c->posZ > box->z1) && (c->posZ < box->z2))
               ? 1U
               : 0U;
}

uint8_t gtrack_isInsideBoresightStaticZone(const GTRACK_measurement_vector *v)
{
    // Only points beyond range 2 that lie within ±6 degrees in both azimuth and elevation count as
    // inside the zone.
    return ((v->range > kBoresightZoneRange) && (std::fabs(v->azimuth) < kBoresightZoneAngle) &&
            (std::fabs(v->elev) < kBoresightZoneAngle))
               ? 1U
               : 0U;
}

}  // extern "C"
