// Group tracker geometry utilities of the two-dimensional build:
// measurement = (range, angle, radial velocity), Cartesian = (x, y).
#include <cfloat>
#include <cmath>

#include <alg/gtrack/include/gtrack_int.h>

// Fails the build if this file is compiled with measurement and state sizes that its fixed 3x3 and
// 6x6 indexing does not fit.
static_assert(GTRACK_MEASUREMENT_VECTOR_SIZE == 3U && GTRACK_STATE_VECTOR_SIZE == 6U,
              "two-dimensional utilities in another build");

namespace {

// Angles are held in radians and multiplied by this before each gtrack_sincosd call.
constexpr float kRadToDeg = 57.295776f;
constexpr float kDefaultAngleSpread = 0.034906585f;  // 2 degrees

// Cofactor (i, j) of a 3x3 matrix.
float cofactor3(const float *A, int i, int j)
{
    // Picks the two rows and two columns left after deleting row i and column j; for i = 1 they
    // are rows 0 and 2.
    const int r0 = (i == 0) ? 1 : 0;
    const int r1 = (i == 2) ? 1 : 2;
    const int c0 = (j == 0) ? 1 : 0;
    const int c1 = (j == 2) ? 1 : 2;
    const float m = A[r0 * 3 + c0] * A[r1 * 3 + c1] - A[r0 * 3 + c1] * A[r1 * 3 + c0];
    // Applies the checkerboard sign (-1)^(i+j) to the minor.
    return (((i + j) & 1) == 0) ? m : -m;
}

}  // namespace

extern "C" {

const float pInit[GTRACK_STATE_VECTOR_SIZE] = {0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
const float spreadMin[GTRACK_MEASUREMENT_VECTOR_SIZE] = {1.0f, 0.17453294f, 0.5f};

void gtrack_sph2cart(const GTRACK_measurement_vector *v, GTRACK_cartesian_position *c)
{
    float sinA, cosA;
    // The angle is measured from the y axis, so angle 0 maps to (0, range).
    gtrack_sincosd(v->angle * kRadToDeg, &sinA, &cosA);
    c->posX = v->range * sinA;
    c->posY = v->range * cosA;
}

void gtrack_cart2sph(const GTRACK_cartesian_position *c, GTRACK_measurement_vector *v)
{
    v->range = std::sqrt(c->posX * c->posX + c->posY * c->posY);
    // atan of x / y yields angles only within -pi/2..pi/2; doppler is left untouched.
    v->angle = std::atan(c->posX / c->posY);
}

void gtrack_censor2world(const GTRACK_cartesian_position *c_in, const GTRACK_worldTransformParams *wt,
                         GTRACK_cartesian_position *c_out)
{
    (void)wt;
    // wt is ignored in this build and the position is copied unchanged.
    c_out->posX = c_in->posX;
    c_out->posY = c_in->posY;
}

void gtrack_calcMeasurementSpread(float range, const GTRACK_gateLimits *gateLimits,
                                  GTRACK_measurement_vector *estSpread)
{
    // A depth of zero, a negative depth or one at most FLT_MIN counts as unset and gets the
    // default.
    estSpread->range = (gateLimits->depth <= FLT_MIN) ? 0.5f : gateLimits->depth;
    // The width becomes the angle it spans at this range: width 2 at range 10 gives 2 x atan(0.1),
    // about 0.199 rad.
    estSpread->angle = (gateLimits->width <= FLT_MIN) ? kDefaultAngleSpread
                                                       : 2.0f * std::atan(gateLimits->width / 2.0f / range);
    estSpread->doppler = 1.0f;
}

void gtrack_calcMeasurementLimits(float range, const GTRACK_gateLimits *gateLimits,
                                  GTRACK_measurement_vector *limits)
{
    // Limits are half the gate sizes, and FLT_MAX stands for no limit on an unset gate.
    limits->range = (gateLimits->depth <= FLT_MIN) ? FLT_MAX : gateLimits->depth / 2.0f;
    limits->angle = (gateLimits->width <= FLT_MIN) ? FLT_MAX : std::atan(gateLimits->width / 2.0f / range);
    limits->doppler = (gateLimits->vel <= FLT_MIN) ? FLT_MAX : gateLimits->vel / 2.0f;
}

void gtrack_calcDim(const float *mSpread, float R, float *tDim)
{
    tDim[0] = mSpread[0];
    // Inverts the angular spread of calcMeasurementSpread: 2 x atan(0.1) at R = 10 gives back a
    // width of 2.
    tDim[1] = 2.0f * R * std::tan(mSpread[1] / 2.0f);
    tDim[2] = mSpread[2];
}

float gtrack_calcDistance(const GTRACK_measurement_vector *p1, const GTRACK_measurement_vector *p2)
{
    float sinA, cosA;
    gtrack_sincosd((p1->angle - p2->angle) * kRadToDeg, &sinA, &cosA);
    // Law of cosines on two polar points, giving the squared distance.
    const float d = p1->range * p1->range + p2->range * p2->range - 2.0f * p1->range * p2->range * cosA;
    // Identical points may round slightly below zero; a squared distance never is.
    return (d > 0.0f) ? d : 0.0f;
}

// Computes the quadratic form vᵀ D v over a row-major 3x3 matrix.
void gtrack_computeMahalanobis(const float *v, const float *D, float *md)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; i++) {
        float row = 0.0f;
        for (int j = 0; j < 3; j++) {
            row += D[i * 3 + j] * v[j];
        }
        sum += v[i] * row;
    }
    *md = sum;
}

// Uses only the top-left 2x2 block, still read with a row pitch of 3, so only range and angle
// count.
void gtrack_computeMahalanobisPartial(const float *v, const float *D, float *mdp)
{
    float sum = 0.0f;
    for (int i = 0; i < 2; i++) {
        float row = 0.0f;
        for (int j = 0; j < 2; j++) {
            row += D[i * 3 + j] * v[j];
        }
        sum += v[i] * row;
    }
    *mdp = sum;
}

void gtrack_matrixComputePJT(const float *P, const float *J, float *PJ)
{
    gtrack_matrixTransposeMultiply(6U, 6U, 3U, P, J, PJ);
}

void gtrack_matrixDet(const float *A, float *det)
{
    *det = A[0] * cofactor3(A, 0, 0) + A[1] * cofactor3(A, 0, 1) + A[2] * cofactor3(A, 0, 2);
}

void gtrack_matrixInv(const float *A, float *det_out, float *B)
{
    float C[9];
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            C[i * 3 + j] = cofactor3(A, i, j);
        }
    }
    // The determinant reuses the first-row cofactors; a singular matrix makes it 0, and the
    // divisions below run regardless.
    const float det = A[0] * C[0] + A[1] * C[1] + A[2] * C[2];
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            B[j * 3 + i] = C[i * 3 + j] / det;  // adjugate = transposed cofactors
        }
    }
    *det_out = det;
}

uint8_t gtrack_isPointBehindTarget(const GTRACK_measurement_vector *p, const GTRACK_measurement_vector *uC,
                                   const GTRACK_measurement_vector *spread)
{
    // Behind means within 0.75 of the angular spread, within twice the Doppler spread, and farther
    // in range.
    return ((std::fabs(p->angle - uC->angle) < 0.75f * spread->angle) &&
            (std::fabs(p->doppler - uC->doppler) < 2.0f * spread->doppler) && (p->range > uC->range))
               ? 1U
               : 0U;
}

uint8_t gtrack_isInsideSolidAngle(const GTRACK_measurement_vector *aError, const GTRACK_measurement_vector *spread)
{
    return (spread->angle / 2.0f > std::fabs(aError->angle)) ? 1U : 0U;
}

uint8_t gtrack_isPointInsideBox(const GTRACK_cartesian_position *c, const GTRACK_boundaryBox *box)
{
    // Strict comparisons leave points exactly on the border outside the box.
    return ((c->posX > box->x1) && (c->posX < box->x2) && (c->posY > box->y1) && (c->posY < box->y2)) ? 1U : 0U;
}

uint8_t gtrack_isInsideBoresightStaticZone(const GTRACK_measurement_vector *v)
{
    (void)v;
    // This build has no static zone, so every measurement is reported outside it.
    return 0U;
}

void gtrack_matrixMultiply66(const float *A, const float *B, float *C)
{
    gtrack_matrixMultiply(6U, 6U, 6U, A, B, C);
}

void gtrack_matrixMultiply66T(const float *A, const float *B, float *C)
{
    gtrack_matrixTransposeMultiply(6U, 6U, 6U, A, B, C);
}

}  // extern "C"
