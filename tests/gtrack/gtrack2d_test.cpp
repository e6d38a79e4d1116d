// Two-dimensional group tracker: math and list (shared cases), geometry
// utilities of this build, the module and synthetic scenes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include <alg/gtrack/include/gtrack_int.h>

#include "cases_math.h"
#include "cases_tracker.h"
#include "hooks.h"
#include "rng.h"
#include "scene.h"

// The vectors below have three members and the positions two, so this build check stops
// compilation with a clear message rather than letting brace initialisation go wrong.
static_assert(GTRACK_NUM_DIMENSIONS == 2U, "two-dimensional build expected");

namespace {

// Adds nothing of its own, so every TEST_F below gets only the setup and teardown that
// cases::TrackerTest gives.
class Track2d : public cases::TrackerTest {};

// Brace initialisation fills members in declaration order, so the arguments must stay in the order
// range, angle, doppler.
GTRACK_measurement_vector mv(float range, float angle, float doppler)
{
    return GTRACK_measurement_vector{range, angle, doppler};
}

}  // namespace

// ---- Math and list ----

TEST(GtrackMath2d, SinCosMatchesReference) { cases::sinCosMatchesReference(); }
// Each wrapper runs a shared case; the three-dimensional file calls the same functions, so each
// case runs once per build.
TEST(GtrackMath2d, SinCosWrapsAnyAngle) { cases::sinCosWrapsAnyAngle(); }
TEST(GtrackMath2d, RotationMatchesReference) { cases::rotationMatchesReference(); }
TEST(GtrackMath2d, MatrixProductsMatchReference) { cases::matrixProductsMatchReference(); }
TEST(GtrackMath2d, MatrixSetupRoutines) { cases::matrixSetupRoutines(); }
TEST(GtrackMath2d, VectorRoutines) { cases::vectorRoutines(); }
TEST(GtrackMath2d, CholeskyReconstructsMatrix) { cases::choleskyReconstructsMatrix(); }
TEST(GtrackMath2d, CovarianceRoutines) { cases::covarianceRoutines(); }
TEST(GtrackMath2d, MatrixPrintsThroughLogHook) { cases::matrixPrintsThroughLogHook(); }
TEST(GtrackList2d, QueueAndRemove) { cases::listQueueAndRemove(); }
TEST(GtrackState2d, UnrollRadialVelocity) { cases::unrollRadialVelocity(); }
TEST(GtrackState2d, ConversionsRoundTrip) { cases::stateConversionsRoundTrip(); }
TEST(GtrackState2d, JacobianMatchesNumericalDerivative) { cases::jacobianMatchesNumericalDerivative(); }

// ---- Geometry of this build ----

TEST(GtrackGeometry2d, SphericalCartesianMatchReference)
{
    // The fixed seed makes the 200 draws repeat exactly, so a failing point reappears on every
    // run.
    Rng rng(201U);
    for (int i = 0; i < 200; i++) {
        // Angles stay within plus or minus 1.5 rad, just inside a quarter turn either side of the
        // y axis.
        const GTRACK_measurement_vector v = mv(rng.uniform(0.2f, 30.0f), rng.uniform(-1.5f, 1.5f), 0.0f);
        GTRACK_cartesian_position c;
        gtrack_sph2cart(&v, &c);
        // The reference is worked in double and measures the angle from the y axis, so x = r sin a
        // and y = r cos a; the tolerance grows with range, 3 mm at 30 m.
        const double r = v.range, a = v.angle;
        EXPECT_NEAR(c.posX, r * std::sin(a), 1e-4 * r);
        EXPECT_NEAR(c.posY, r * std::cos(a), 1e-4 * r);

        // Doppler is seeded with 7 so the last check shows that cart2sph writes only range and
        // angle.
        GTRACK_measurement_vector back = mv(0.0f, 0.0f, 7.0f);
        // The inverse gets the exact double-derived position rather than c, so its error is
        // measured alone and not added to sph2cart's.
        const GTRACK_cartesian_position exact = {static_cast<float>(r * std::sin(a)),
                                                 static_cast<float>(r * std::cos(a))};
        gtrack_cart2sph(&exact, &back);
        EXPECT_NEAR(back.range, r, 1e-5 * r);
        EXPECT_NEAR(back.angle, a, 1e-5);
        EXPECT_EQ(back.doppler, 7.0f);
    }
}

// Even with both flags set, a rotation built and a z offset given, this build must return x and y
// bit for bit.
TEST(GtrackGeometry2d, WorldTransformCopiesThePlane)
{
    GTRACK_worldTransformParams wt = {};
    gtrack_calcRotMatZX(30.0f, 40.0f, &wt.rotZX);
    wt.isAzimuthTilted = true;
    wt.transformationRequired = true;
    wt.offsetZ = 3.0f;
    const GTRACK_cartesian_position p = {1.5f, -2.25f};
    GTRACK_cartesian_position w;
    gtrack_censor2world(&p, &wt, &w);
    EXPECT_EQ(w.posX, p.posX);
    EXPECT_EQ(w.posY, p.posY);
}

TEST(GtrackGeometry2d, BoxesExcludeTheirFacesAndIgnoreHeight)
{
    // The last pair sits where a height range would go (5 to 6); the point has no height and still
    // counts as inside.
    const GTRACK_boundaryBox box = {0.0f, 1.0f, 0.0f, 1.0f, 5.0f, 6.0f};
    const GTRACK_cartesian_position inside = {0.5f, 0.5f};
    EXPECT_EQ(gtrack_isPointInsideBox(&inside, &box), 1U);
    // Each point lies exactly on one of the four edges, so only strict comparisons return 0 for
    // all of them.
    const GTRACK_cartesian_position faces[] = {{0.0f, 0.5f}, {1.0f, 0.5f}, {0.5f, 0.0f}, {0.5f, 1.0f}};
    for (const auto &p : faces) {
        EXPECT_EQ(gtrack_isPointInsideBox(&p, &box), 0U) << p.posX << " " << p.posY;
    }
}

TEST(GtrackGeometry2d, SpreadLimitsAndSize)
{
    GTRACK_measurement_vector out;
    const GTRACK_gateLimits widthUnset = {1.5f, 0.0f, 1.0f, 4.0f};
    // With the second value at 0, the range spread is the first value as given (1.5, not halved).
    gtrack_calcMeasurementSpread(4.0f, &widthUnset, &out);
    EXPECT_EQ(out.range, 1.5f);
    EXPECT_FLOAT_EQ(out.angle, 0.034906585f);
    EXPECT_EQ(out.doppler, 1.0f);
    const GTRACK_gateLimits width = {0.0f, 2.0f, 0.0f, 0.0f};
    // Width 2 at range 4 gives 2 * atan(1 / 4), about 0.49 rad; with the first value 0 the range
    // spread falls back to 0.5.
    gtrack_calcMeasurementSpread(4.0f, &width, &out);
    EXPECT_EQ(out.range, 0.5f);
    EXPECT_FLOAT_EQ(out.angle, 2.0f * std::atan(0.25f));

    const GTRACK_gateLimits unset = {0.0f, 0.0f, 0.0f, 0.0f};
    gtrack_calcMeasurementLimits(3.0f, &unset, &out);
    // An all-zero gate gives FLT_MAX in every slot, which reads as no limit.
    EXPECT_EQ(out.range, FLT_MAX);
    EXPECT_EQ(out.angle, FLT_MAX);
    EXPECT_EQ(out.doppler, FLT_MAX);
    const GTRACK_gateLimits set = {2.0f, 1.0f, 9.0f, 4.0f};
    gtrack_calcMeasurementLimits(2.0f, &set, &out);
    // Limits are half the gate: depth 2 gives 1, width 1 at range 2 gives atan(0.5 / 2), velocity
    // 4 gives 2; the third value, 9, shows up in no output.
    EXPECT_EQ(out.range, 1.0f);
    EXPECT_FLOAT_EQ(out.angle, std::atan(0.25f));
    EXPECT_EQ(out.doppler, 2.0f);

    const float spread[3] = {0.8f, 0.2f, 1.5f};
    float dim[3];
    // Range and Doppler spreads are copied; the angular spread becomes the chord 2 * 5 * tan(0.2 /
    // 2), about 1.003 m.
    gtrack_calcDim(spread, 5.0f, dim);
    EXPECT_EQ(dim[0], 0.8f);
    EXPECT_NEAR(dim[1], 10.0 * std::tan(0.1), 1e-6);
    EXPECT_EQ(dim[2], 1.5f);
}

TEST(GtrackGeometry2d, DistanceMatchesReferenceAndIsNeverNegative)
{
    Rng rng(203U);
    for (int i = 0; i < 200; i++) {
        const GTRACK_measurement_vector p1 = mv(rng.uniform(0.5f, 15.0f), rng.uniform(-1.5f, 1.5f), 0.0f);
        const GTRACK_measurement_vector p2 = mv(rng.uniform(0.5f, 15.0f), rng.uniform(-1.5f, 1.5f), 0.0f);
        const double dx = p1.range * std::sin(static_cast<double>(p1.angle)) -
                          p2.range * std::sin(static_cast<double>(p2.angle));
        const double dy = p1.range * std::cos(static_cast<double>(p1.angle)) -
                          p2.range * std::cos(static_cast<double>(p2.angle));
        // The result is the squared Cartesian distance, with no root, so the tolerance scales with
        // the product of the ranges.
        EXPECT_NEAR(gtrack_calcDistance(&p1, &p2), dx * dx + dy * dy, 2e-4 * p1.range * p2.range + 1e-4);
    }
    // Neighbouring ranges at one angle: never negative (its root is taken).
    for (int i = 0; i < 2000; i++) {
        // Over 2000 steps the range runs from 0.5 to about 2.5 and the angle from -1.5 to about
        // 1.5 rad.
        const float r = 0.5f + 0.001f * static_cast<float>(i);
        const GTRACK_measurement_vector p = mv(r, -1.5f + 0.0015f * static_cast<float>(i), 0.0f);
        GTRACK_measurement_vector q = p;
        // q lies one float step further out than p, so the true result is almost zero and rounding
        // alone could make it negative.
        q.range = std::nextafter(r, 100.0f);
        const float d = gtrack_calcDistance(&p, &q);
        ASSERT_GE(d, 0.0f) << i;
        ASSERT_LT(d, 1e-5f * r * r) << i;
    }
}

TEST(GtrackGeometry2d, InverseDeterminantAndMahalanobis)
{
    Rng rng(204U);
    for (int trial = 0; trial < 20; trial++) {
        float M[9], A[9], B[9], I[9];
        cases::fillRandom(rng, M, 9);
        // A = M' M plus 0.5 on the diagonal is symmetric positive definite and so always
        // invertible.
        gtrack_matrixTransposeMultiply(3U, 3U, 3U, M, M, A);
        for (int i = 0; i < 3; i++) {
            // In a 3 x 3 row-major array the diagonal sits at 0, 4 and 8, hence i * 4.
            A[i * 4] += 0.5f;
        }
        float det, det2;
        gtrack_matrixInv(A, &det, B);
        gtrack_matrixDet(A, &det2);
        gtrack_matrixMultiply(3U, 3U, 3U, A, B, I);
        for (int i = 0; i < 9; i++) {
            // Entries whose index is a multiple of 4 are the diagonal and must be 1; all others
            // must be 0.
            EXPECT_NEAR(I[i], (i % 4 == 0) ? 1.0f : 0.0f, 1e-4f) << trial;
        }
        const double a[9] = {A[0], A[1], A[2], A[3], A[4], A[5], A[6], A[7], A[8]};
        // Cofactor expansion along the first row, in double.
        const double ref = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                           a[2] * (a[3] * a[7] - a[4] * a[6]);
        EXPECT_NEAR(det, ref, 1e-4 * std::fabs(ref)) << trial;
        // The inverse and the determinant routines must agree exactly, not just within a
        // tolerance.
        EXPECT_EQ(det, det2);

        const float v[3] = {rng.uniform(-1.0f, 1.0f), rng.uniform(-1.0f, 1.0f), rng.uniform(-1.0f, 1.0f)};
        double md = 0.0, mdp = 0.0;
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                // The reference is v' A v; the partial sum keeps only the top-left 2 x 2 block, so
                // the last component of v plays no part in it.
                const double term = static_cast<double>(v[i]) * a[i * 3 + j] * static_cast<double>(v[j]);
                md += term;
                if (i < 2 && j < 2) {
                    mdp += term;
                }
            }
        }
        float out, outp;
        gtrack_computeMahalanobis(v, A, &out);
        gtrack_computeMahalanobisPartial(v, A, &outp);
        EXPECT_NEAR(out, md, 1e-4 * (1.0 + std::fabs(md)));
        EXPECT_NEAR(outp, mdp, 1e-4 * (1.0 + std::fabs(mdp)));
    }

    // PJ = P * J' and the 6 x 6 products.
    float P[36], J[18], PJ[18], F[36], C[36], Ct[36], Cg[36], Cgt[36];
    cases::fillRandom(rng, P, 36);
    cases::fillRandom(rng, J, 18);
    cases::fillRandom(rng, F, 36);
    gtrack_matrixComputePJT(P, J, PJ);
    for (int i = 0; i < 6; i++) {
        for (int j = 0; j < 3; j++) {
            double s = 0.0;
            for (int k = 0; k < 6; k++) {
                // PJ[i][j] sums P[i][k] * J[j][k], so J is read as 3 x 6 row-major and the result
                // is 6 x 3.
                s += static_cast<double>(P[i * 6 + k]) * J[j * 6 + k];
            }
            EXPECT_NEAR(PJ[i * 3 + j], s, 1e-5);
        }
    }
    gtrack_matrixMultiply66(P, F, C);
    gtrack_matrixMultiply66T(P, F, Ct);
    gtrack_matrixMultiply(6U, 6U, 6U, P, F, Cg);
    gtrack_matrixTransposeMultiply(6U, 6U, 6U, P, F, Cgt);
    for (int i = 0; i < 36; i++) {
        // Equality is exact, so the 6 x 6 routines must round like the general ones; changing the
        // order in which either adds its terms would likely break this.
        EXPECT_EQ(C[i], Cg[i]);
        EXPECT_EQ(Ct[i], Cgt[i]);
    }
}

TEST(GtrackGeometry2d, BehindTargetSolidAngleAndNoBoresightZone)
{
    const GTRACK_measurement_vector centre = mv(5.0f, 0.1f, 1.0f);
    const GTRACK_measurement_vector spread = mv(1.0f, 0.2f, 0.5f);
    struct Case {
        GTRACK_measurement_vector p;
        uint8_t behind;
    };
    // Within 0.75 of the angular spread (0.15 rad) in two dimensions.
    const Case behind[] = {{mv(6.0f, 0.24f, 1.5f), 1U},
                           {mv(4.0f, 0.15f, 1.5f), 0U},
                           {mv(6.0f, 0.26f, 1.0f), 0U},
                           {mv(6.0f, 0.1f, 2.1f), 0U}};
    for (const Case &c : behind) {
        // Only the first case is behind: 1 m further out, 0.14 rad off in angle and 0.5 off in
        // Doppler; 0.16 rad off, a nearer range or a Doppler 1.1 away each reject the point.
        EXPECT_EQ(gtrack_isPointBehindTarget(&c.p, &centre, &spread), c.behind) << c.p.range << " " << c.p.angle;
    }
    const GTRACK_measurement_vector inAngle = mv(0.0f, -0.09f, 0.0f);
    const GTRACK_measurement_vector offAngle = mv(0.0f, 0.11f, 0.0f);
    // Range is 0 and unused; the bound is half the 0.2 rad spread, so -0.09 is inside and 0.11 is
    // not.
    EXPECT_EQ(gtrack_isInsideSolidAngle(&inAngle, &spread), 1U);
    EXPECT_EQ(gtrack_isInsideSolidAngle(&offAngle, &spread), 0U);

    const GTRACK_measurement_vector zone = mv(3.0f, 0.0f, 0.0f);
    // In this build a point on the boresight at 3 m is not in the zone; the three-dimensional
    // build places a point at 2.5 m inside it.
    EXPECT_EQ(gtrack_isInsideBoresightStaticZone(&zone), 0U);
}

// ---- Module ----

TEST_F(Track2d, CreateRefusesInvalidConfigurations) { cases::createRefusesInvalidConfigurations(); }
TEST_F(Track2d, CreateReleasesEverythingOnAllocationFailure) { cases::createReleasesEverythingOnAllocationFailure(); }
TEST_F(Track2d, StepAllocatesNothingAndDeleteReleasesAll) { cases::stepAllocatesNothingAndDeleteReleasesAll(); }
TEST_F(Track2d, StepWritesMarksAndUniqueBits) { cases::stepWritesMarksAndUniqueBits(); }
TEST_F(Track2d, StepTruncatesToMaxNumPoints) { cases::stepTruncatesToMaxNumPoints(); }
TEST_F(Track2d, ResetEndsTracksAndLimitsTheirNumber) { cases::resetEndsTracksAndLimitsTheirNumber(); }
// The shared case checks that a broken active list trips the tracker's assertion rather than being
// walked.
TEST_F(Track2d, CorruptActiveListFailsAssertion) { cases::corruptActiveListFailsAssertion(); }
TEST_F(Track2d, UnitCreateRefusesOtherLayouts) { cases::unitCreateRefusesOtherLayouts(); }
TEST_F(Track2d, UnitStartAndStaticPredict) { cases::unitStartAndStaticPredict(); }

// ---- Scenes ----

TEST_F(Track2d, ConfirmsAndConvergesOnConstantVelocityTarget) { cases::confirmsAndConvergesOnConstantVelocityTarget(); }
// The scene cases are the same functions the three-dimensional file runs, so both builds must meet
// the same behaviour.
TEST_F(Track2d, CrossingTargetsKeepTheirIds) { cases::crossingTargetsKeepTheirIds(); }
TEST_F(Track2d, VanishedTargetIsDeletedAfterConfiguredFrames) { cases::vanishedTargetIsDeletedAfterConfiguredFrames(); }
TEST_F(Track2d, TargetLeavingTheSceneIsDeleted) { cases::targetLeavingTheSceneIsDeleted(); }
TEST_F(Track2d, StaticClutterNeverCreatesTrack) { cases::staticClutterNeverCreatesTrack(); }
TEST_F(Track2d, PointsOutsideBoundaryBoxAreIgnored) { cases::pointsOutsideBoundaryBoxAreIgnored(); }
TEST_F(Track2d, DefaultsTrackWithoutAdvancedParameters) { cases::defaultsTrackWithoutAdvancedParameters(); }
TEST_F(Track2d, PresenceHoldsForOn2OffFrames) { cases::presenceHoldsForOn2OffFrames(); }
TEST_F(Track2d, UnsetGatesKeepStateFinite) { cases::unsetGatesKeepStateFinite(); }
TEST_F(Track2d, SpreadShrinksToSmallestSpread) { cases::spreadShrinksToSmallestSpread(); }
TEST_F(Track2d, ZeroSnrSumKeepsCentroidFinite) { cases::zeroSnrSumKeepsCentroidFinite(); }
TEST_F(Track2d, SinglePointTargetKeepsStateFinite) { cases::singlePointTargetKeepsStateFinite(); }
