// Three-dimensional group tracker: math and list (shared cases), geometry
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

// The vectors below have four members and the positions three, so any other build must fail at
// compile time.
static_assert(GTRACK_NUM_DIMENSIONS == 3U, "three-dimensional build expected");

namespace {

// Adds nothing of its own; every TEST_F below gets only what cases::TrackerTest sets up.
class Track3d : public cases::TrackerTest {};

// Arguments follow declaration order: range, azimuth, elevation, Doppler.
GTRACK_measurement_vector mv(float range, float az, float el, float doppler)
{
    return GTRACK_measurement_vector{range, az, el, doppler};
}

}  // namespace

// ---- Math and list ----

TEST(GtrackMath3d, SinCosMatchesReference) { cases::sinCosMatchesReference(); }
// Same shared cases as the two-dimensional file, run against this build's headers.
TEST(GtrackMath3d, SinCosWrapsAnyAngle) { cases::sinCosWrapsAnyAngle(); }
TEST(GtrackMath3d, RotationMatchesReference) { cases::rotationMatchesReference(); }
TEST(GtrackMath3d, MatrixProductsMatchReference) { cases::matrixProductsMatchReference(); }
TEST(GtrackMath3d, MatrixSetupRoutines) { cases::matrixSetupRoutines(); }
TEST(GtrackMath3d, VectorRoutines) { cases::vectorRoutines(); }
TEST(GtrackMath3d, CholeskyReconstructsMatrix) { cases::choleskyReconstructsMatrix(); }
TEST(GtrackMath3d, CovarianceRoutines) { cases::covarianceRoutines(); }
TEST(GtrackMath3d, MatrixPrintsThroughLogHook) { cases::matrixPrintsThroughLogHook(); }
TEST(GtrackList3d, QueueAndRemove) { cases::listQueueAndRemove(); }
TEST(GtrackState3d, UnrollRadialVelocity) { cases::unrollRadialVelocity(); }
TEST(GtrackState3d, ConversionsRoundTrip) { cases::stateConversionsRoundTrip(); }
TEST(GtrackState3d, JacobianMatchesNumericalDerivative) { cases::jacobianMatchesNumericalDerivative(); }

// ---- Geometry of this build ----

TEST(GtrackGeometry3d, SphericalCartesianMatchReference)
{
    // Fixed seed: the 200 draws repeat, so a failing point can be reproduced.
    Rng rng(101U);
    for (int i = 0; i < 200; i++) {
        // Elevation stays within plus or minus 1.2 rad, clear of straight up or down.
        const GTRACK_measurement_vector v = mv(rng.uniform(0.2f, 30.0f), rng.uniform(-1.5f, 1.5f),
                                               rng.uniform(-1.2f, 1.2f), 0.0f);
        GTRACK_cartesian_position c;
        gtrack_sph2cart(&v, &c);
        // Azimuth is measured from the y axis and elevation from the x-y plane: x = r cos e sin a,
        // y = r cos e cos a, z = r sin e.
        const double r = v.range, a = v.azimuth, e = v.elev;
        // At 30 m this allows 3.6 mm, a little wider than the two-dimensional 1e-4 * r.
        const double tol = 1.2e-4 * r;  // table interpolation
        EXPECT_NEAR(c.posX, r * std::cos(e) * std::sin(a), tol);
        EXPECT_NEAR(c.posY, r * std::cos(e) * std::cos(a), tol);
        EXPECT_NEAR(c.posZ, r * std::sin(e), tol);

        GTRACK_measurement_vector back = mv(0.0f, 0.0f, 0.0f, 7.0f);
        // The inverse is fed the exact position, not c, so table error from sph2cart does not
        // stack onto its own.
        const GTRACK_cartesian_position exact = {static_cast<float>(r * std::cos(e) * std::sin(a)),
                                                 static_cast<float>(r * std::cos(e) * std::cos(a)),
                                                 static_cast<float>(r * std::sin(e))};
        gtrack_cart2sph(&exact, &back);
        EXPECT_NEAR(back.range, r, 1e-5 * r);
        EXPECT_NEAR(back.azimuth, a, 1e-5);
        EXPECT_NEAR(back.elev, e, 1e-5);
        EXPECT_EQ(back.doppler, 7.0f);  // untouched
    }
}

TEST(GtrackGeometry3d, WorldTransformRoundTrips)
{
    struct Tilt {
        float azim, elev, height;
    };
    // Angles are in degrees; the last tilt is all zero, where the transform should reduce to the
    // identity.
    const Tilt tilts[] = {{0.0f, 30.0f, 2.0f}, {15.0f, -20.0f, 1.0f}, {-40.0f, 80.0f, 2.5f}, {0.0f, 0.0f, 0.0f}};
    Rng rng(102U);
    for (const Tilt &t : tilts) {
        GTRACK_worldTransformParams wt = {};
        gtrack_calcRotMatZX(t.azim, t.elev, &wt.rotZX);
        // Only rotZX comes from gtrack_calcRotMatZX, so rotX is filled by hand for the path with
        // isAzimuthTilted false below.
        wt.rotX.sinTheta = std::sin(t.elev * 3.1415926f / 180.0f);
        wt.rotX.cosTheta = std::cos(t.elev * 3.1415926f / 180.0f);
        wt.offsetZ = t.height;
        wt.transformationRequired = true;
        for (int i = 0; i < 50; i++) {
            const GTRACK_cartesian_position p = {rng.uniform(-5.0f, 5.0f), rng.uniform(0.5f, 10.0f),
                                                 rng.uniform(-2.0f, 2.0f)};
            GTRACK_cartesian_position w, wz;
            // Rotation by the tilts (R) and back by its transpose.
            wt.isAzimuthTilted = true;
            // w should be R p plus the offset on z, with R read row-major from rotZX.a.
            gtrack_censor2world(&p, &wt, &w);
            const float d[3] = {w.posX, w.posY, w.posZ - t.height};
            const float *R = wt.rotZX.a;
            // Reading R by columns (0, 3, 6) applies its transpose, which undoes R only if R is
            // orthonormal and censor2world used the same layout.
            EXPECT_NEAR(R[0] * d[0] + R[3] * d[1] + R[6] * d[2], p.posX, 2e-5f);
            EXPECT_NEAR(R[1] * d[0] + R[4] * d[1] + R[7] * d[2], p.posY, 2e-5f);
            EXPECT_NEAR(R[2] * d[0] + R[5] * d[1] + R[8] * d[2], p.posZ, 2e-5f);
            // Without an azimuth tilt the rotation about x gives the same point.
            if (t.azim == 0.0f) {
                wt.isAzimuthTilted = false;
                gtrack_censor2world(&p, &wt, &wz);
                EXPECT_NEAR(wz.posX, w.posX, 1e-5f);
                EXPECT_NEAR(wz.posY, w.posY, 1e-5f);
                EXPECT_NEAR(wz.posZ, w.posZ, 1e-5f);
            }
        }
    }
    // A sensor 2 m up, tilted down by 30 degrees, sees the floor 4 m along its boresight.
    GTRACK_worldTransformParams wt = {};
    // Sine 0.5 and cosine 0.866 give 30 degrees; both flags stay false from zero initialisation,
    // yet the rotation and offset are still applied.
    wt.rotX = GTRACK_rotation_sincos{0.5f, 0.8660254f};
    wt.offsetZ = 2.0f;
    const GTRACK_cartesian_position boresight = {0.0f, 4.0f, 0.0f};
    GTRACK_cartesian_position floor;
    gtrack_censor2world(&boresight, &wt, &floor);
    // y = 4 cos 30 = 3.464 and z = 2 - 4 sin 30 = 0, so the boresight point lands on the floor.
    EXPECT_NEAR(floor.posY, 3.4641016f, 1e-6f);
    EXPECT_NEAR(floor.posZ, 0.0f, 1e-6f);
}

TEST(GtrackGeometry3d, BoxesExcludeTheirFaces)
{
    const GTRACK_boundaryBox box = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    const GTRACK_cartesian_position inside = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(gtrack_isPointInsideBox(&inside, &box), 1U);
    // Six points lie on the faces and the seventh is above the box, which shows that height is
    // checked in this build.
    const GTRACK_cartesian_position faces[] = {{0.0f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f},
                                               {0.5f, 1.0f, 0.5f}, {0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 1.0f},
                                               {0.5f, 0.5f, 1.5f}};
    for (const auto &p : faces) {
        EXPECT_EQ(gtrack_isPointInsideBox(&p, &box), 0U) << p.posX << " " << p.posY << " " << p.posZ;
    }
}

TEST(GtrackGeometry3d, SpreadLimitsAndSize)
{
    GTRACK_measurement_vector out;
    const GTRACK_gateLimits widthUnset = {0.0f, 0.0f, 1.0f, 4.0f};
    // Height 1 at range 4 gives 2 * atan(1 / 8) for the elevation spread; with depth 0 the range
    // spread falls back to 0.5.
    gtrack_calcMeasurementSpread(4.0f, &widthUnset, &out);
    EXPECT_EQ(out.range, 0.5f);
    EXPECT_FLOAT_EQ(out.azimuth, 0.034906585f);
    EXPECT_FLOAT_EQ(out.elev, 2.0f * std::atan(0.125f));
    EXPECT_EQ(out.doppler, 1.0f);

    const GTRACK_gateLimits unset = {0.0f, 0.0f, 0.0f, 0.0f};
    gtrack_calcMeasurementLimits(3.0f, &unset, &out);
    EXPECT_EQ(out.range, FLT_MAX);
    EXPECT_EQ(out.azimuth, FLT_MAX);
    EXPECT_EQ(out.elev, FLT_MAX);
    EXPECT_EQ(out.doppler, FLT_MAX);
    const GTRACK_gateLimits set = {2.0f, 1.0f, 1.0f, 4.0f};
    // Half of each gate: depth 2 gives 1, width and height 1 at range 2 each give atan(0.5 / 2),
    // velocity 4 gives 2.
    gtrack_calcMeasurementLimits(2.0f, &set, &out);
    EXPECT_EQ(out.range, 1.0f);
    EXPECT_FLOAT_EQ(out.azimuth, std::atan(0.25f));
    EXPECT_FLOAT_EQ(out.elev, std::atan(0.25f));
    EXPECT_EQ(out.doppler, 2.0f);

    const float spread[4] = {0.8f, 0.2f, 0.1f, 1.5f};
    float dim[4];
    // Each angular spread becomes 2 * 5 * tan(spread / 2): about 1.003 m in azimuth and 0.50 m in
    // elevation; range and Doppler are copied.
    gtrack_calcDim(spread, 5.0f, dim);
    EXPECT_EQ(dim[0], 0.8f);
    EXPECT_NEAR(dim[1], 10.0 * std::tan(0.1), 1e-6);
    EXPECT_NEAR(dim[2], 10.0 * std::tan(0.05), 1e-6);
    EXPECT_EQ(dim[3], 1.5f);
}

TEST(GtrackGeometry3d, DistanceMatchesReferenceAndIsNeverNegative)
{
    Rng rng(103U);
    for (int i = 0; i < 200; i++) {
        const GTRACK_measurement_vector p1 = mv(rng.uniform(0.5f, 15.0f), rng.uniform(-1.5f, 1.5f),
                                                rng.uniform(-1.0f, 1.0f), 0.0f);
        const GTRACK_measurement_vector p2 = mv(rng.uniform(0.5f, 15.0f), rng.uniform(-1.5f, 1.5f),
                                                rng.uniform(-1.0f, 1.0f), 0.0f);
        double a[3], b[3];
        const GTRACK_measurement_vector *pp[2] = {&p1, &p2};
        double *out[2] = {a, b};
        // Both points are converted in double with the same formulas as the spherical test above.
        for (int k = 0; k < 2; k++) {
            const double r = pp[k]->range, az = pp[k]->azimuth, el = pp[k]->elev;
            out[k][0] = r * std::cos(el) * std::sin(az);
            out[k][1] = r * std::cos(el) * std::cos(az);
            out[k][2] = r * std::sin(el);
        }
        const double ref = (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
        // The result is squared distance without the root, so the tolerance scales with the
        // product of the ranges.
        EXPECT_NEAR(gtrack_calcDistance(&p1, &p2), ref, 3e-4 * p1.range * p2.range + 1e-4);
    }
    // Identical points: zero or tiny, never negative (its root is taken).
    // At whole-degree elevations cos^2 + sin^2 of the table entries may
    // round above 1.
    for (int deg = -89; deg <= 89; deg++) {
        // About 53 ranges at each of 179 elevations, with azimuth fixed at 0.1 rad.
        for (float r = 0.5f; r < 20.0f; r += 0.37f) {
            // Dividing by 57.295776 turns whole degrees into radians so that each point lands on a
            // table entry.
            const GTRACK_measurement_vector p = mv(r, 0.1f, static_cast<float>(deg) / 57.295776f, 0.0f);
            const float d = gtrack_calcDistance(&p, &p);
            ASSERT_GE(d, 0.0f) << deg << " " << r;
            ASSERT_LT(d, 1e-5f * r * r) << deg << " " << r;
        }
    }
}

TEST(GtrackGeometry3d, InverseDeterminantAndMahalanobis)
{
    Rng rng(104U);
    for (int trial = 0; trial < 20; trial++) {
        float M[16], A[16], B[16], I[16];
        cases::fillRandom(rng, M, 16);
        // M' M plus 0.5 on the diagonal is symmetric positive definite, so it always has an
        // inverse.
        gtrack_matrixTransposeMultiply(4U, 4U, 4U, M, M, A);
        for (int i = 0; i < 4; i++) {
            // In a 4 x 4 row-major array the diagonal sits at 0, 5, 10 and 15.
            A[i * 5] += 0.5f;
        }
        float det, det2;
        gtrack_matrixInv(A, &det, B);
        gtrack_matrixDet(A, &det2);
        gtrack_matrixMultiply(4U, 4U, 4U, A, B, I);
        for (int i = 0; i < 16; i++) {
            // The bound is twice that of the 3 x 3 case, allowing for the larger matrix.
            EXPECT_NEAR(I[i], (i % 5 == 0) ? 1.0f : 0.0f, 2e-4f) << trial;
        }
        // Determinant by Gaussian elimination in double.
        double L[16];
        for (int i = 0; i < 16; i++) {
            L[i] = A[i];
        }
        double ref = 1.0;
        for (int p = 0; p < 4; p++) {
            ref *= L[p * 4 + p];
            for (int r = p + 1; r < 4; r++) {
                // No rows are exchanged; in a symmetric positive definite matrix every pivot is
                // positive, and their product is the determinant.
                const double f = L[r * 4 + p] / L[p * 4 + p];
                for (int c = p; c < 4; c++) {
                    L[r * 4 + c] -= f * L[p * 4 + c];
                }
            }
        }
        EXPECT_NEAR(det, ref, 1e-4 * std::fabs(ref)) << trial;
        // The inverse and the determinant routines must give the same bits.
        EXPECT_EQ(det, det2);

        const float v[4] = {rng.uniform(-1.0f, 1.0f), rng.uniform(-1.0f, 1.0f), rng.uniform(-1.0f, 1.0f),
                            rng.uniform(-1.0f, 1.0f)};
        double md = 0.0, mdp = 0.0;
        for (int i = 0; i < 4; i++) {
            for (int j = 0; j < 4; j++) {
                // The partial sum keeps only the top-left 3 x 3 block, so the last component of v
                // plays no part in it.
                const double term = static_cast<double>(v[i]) * A[i * 4 + j] * static_cast<double>(v[j]);
                md += term;
                if (i < 3 && j < 3) {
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

    // PJ = P * J'.
    float P[81], J[36], PJ[36], ref[36];
    cases::fillRandom(rng, P, 81);
    cases::fillRandom(rng, J, 36);
    gtrack_matrixComputePJT(P, J, PJ);
    for (int i = 0; i < 9; i++) {
        for (int j = 0; j < 4; j++) {
            double s = 0.0;
            for (int k = 0; k < 9; k++) {
                // P is 9 x 9 and J is read as 4 x 9 row-major, so PJ is 9 x 4.
                s += static_cast<double>(P[i * 9 + k]) * J[j * 9 + k];
            }
            ref[i * 4 + j] = static_cast<float>(s);
            EXPECT_NEAR(PJ[i * 4 + j], ref[i * 4 + j], 1e-5f);
        }
    }
}

TEST(GtrackGeometry3d, BehindTargetSolidAngleAndBoresightZone)
{
    const GTRACK_measurement_vector centre = mv(5.0f, 0.1f, 0.0f, 1.0f);
    const GTRACK_measurement_vector spread = mv(1.0f, 0.2f, 0.2f, 0.5f);
    struct Case {
        GTRACK_measurement_vector p;
        uint8_t behind;
    };
    const Case behind[] = {
        {mv(6.0f, 0.15f, 0.05f, 1.5f), 1U}, {mv(4.0f, 0.15f, 0.05f, 1.5f), 0U},  // in front
        {mv(6.0f, 0.25f, 0.0f, 1.0f), 0U},  {mv(6.0f, 0.1f, -0.15f, 1.0f), 0U},  // off in angle
        {mv(6.0f, 0.1f, 0.0f, 2.1f), 0U},                                        // other velocity
    };
    // Only 0.05 rad off in both angles, 1 m further out and 0.5 off in Doppler counts as behind;
    // 0.15 rad off in either angle already rejects a point.
    for (const Case &c : behind) {
        EXPECT_EQ(gtrack_isPointBehindTarget(&c.p, &centre, &spread), c.behind) << c.p.range << " " << c.p.azimuth;
    }
    const GTRACK_measurement_vector inAngle = mv(0.0f, 0.09f, -0.09f, 0.0f);
    const GTRACK_measurement_vector offAngle = mv(0.0f, 0.09f, 0.11f, 0.0f);
    // Half of the 0.2 rad spread bounds each angle: -0.09 in elevation is inside, 0.11 is not.
    EXPECT_EQ(gtrack_isInsideSolidAngle(&inAngle, &spread), 1U);
    EXPECT_EQ(gtrack_isInsideSolidAngle(&offAngle, &spread), 0U);

    // The zone starts between 1.9 and 2.5 m, and its angular half-width lies between 0.05 and 0.11
    // rad in both azimuth and elevation; behind holds the expected zone flag here.
    const Case zone[] = {{mv(2.5f, 0.05f, -0.05f, 0.0f), 1U}, {mv(1.9f, 0.0f, 0.0f, 0.0f), 0U},
                         {mv(3.0f, 0.11f, 0.0f, 0.0f), 0U},  {mv(3.0f, 0.0f, -0.11f, 0.0f), 0U}};
    for (const Case &c : zone) {
        EXPECT_EQ(gtrack_isInsideBoresightStaticZone(&c.p), c.behind) << c.p.range;
    }
}

// ---- Module ----

TEST_F(Track3d, CreateRefusesInvalidConfigurations) { cases::createRefusesInvalidConfigurations(); }
TEST_F(Track3d, CreateReleasesEverythingOnAllocationFailure) { cases::createReleasesEverythingOnAllocationFailure(); }
TEST_F(Track3d, StepAllocatesNothingAndDeleteReleasesAll) { cases::stepAllocatesNothingAndDeleteReleasesAll(); }
TEST_F(Track3d, StepWritesMarksAndUniqueBits) { cases::stepWritesMarksAndUniqueBits(); }
TEST_F(Track3d, StepTruncatesToMaxNumPoints) { cases::stepTruncatesToMaxNumPoints(); }
TEST_F(Track3d, ResetEndsTracksAndLimitsTheirNumber) { cases::resetEndsTracksAndLimitsTheirNumber(); }
TEST_F(Track3d, CorruptActiveListFailsAssertion) { cases::corruptActiveListFailsAssertion(); }
TEST_F(Track3d, UnitCreateRefusesOtherLayouts) { cases::unitCreateRefusesOtherLayouts(); }
TEST_F(Track3d, UnitStartAndStaticPredict) { cases::unitStartAndStaticPredict(); }

// A sensor within 20.5 degrees of looking straight down is ceiling-mounted:
// its tracks ignore height in association and do not estimate the number
// of points, and with boresight filtering its boresight zone is outside
// the scene.
TEST_F(Track3d, CeilingMountSelectsItsTrackBehaviour)
{
    struct Case {
        float elevTilt;
        bool ceiling;
    };
    // 110 degrees is 20 past vertical and counts, while 69 is 21 short and does not, so the bound
    // applies on both sides of straight down.
    const Case tiltCases[] = {{75.0f, true}, {90.0f, true}, {110.0f, true}, {69.0f, false}, {0.0f, false}};
    for (const Case &c : tiltCases) {
        // A fresh setup and module for each tilt keep units from carrying state between cases.
        scene::Setup s;
        s.scenery.sensorOrientation.elevTilt = c.elevTilt;
        // Boresight filtering is switched on so that step runs the zone check tested below.
        s.config.boresightFilteringEnable = 1U;
        int32_t err;
        void *h = gtrack_create(&s.config, &err);
        ASSERT_NE(h, nullptr);
        // These are read before any step, so they show what creation chose from the tilt alone.
        const GtrackUnitInstance *u = scene::unit(h, 0U);
        EXPECT_EQ(u->isAssociationHeightIgnore, c.ceiling) << c.elevTilt;
        EXPECT_EQ(u->isEnablePointNumberEstimation, !c.ceiling) << c.elevTilt;
        EXPECT_EQ(u->isSnrWeighting, !c.ceiling) << c.elevTilt;
        EXPECT_EQ(u->confidenceLevelThreshold, c.ceiling ? 0.3f : 0.5f) << c.elevTilt;
        EXPECT_EQ(u->minStaticVelocitySlow, c.ceiling ? 2.0f : 1.0f) << c.elevTilt;

        // Every field other than the vector stays zero.
        GTRACK_measurementPoint p = {};
        p.vector = mv(3.0f, 0.0f, 0.0f, 1.0f);  // on the boresight, 3 m away
        scene::Output out;
        scene::step(h, &p, 1U, &out);
        // Only the ceiling case has a rule here: its boresight point at 3 m must be marked
        // outside.
        if (c.ceiling) {
            EXPECT_EQ(out.mIndex[0], GTRACK_MARK_OUTSIDE) << c.elevTilt;
        }
        // A ceiling-mounted unit started behind a track: confidence 0.5, 100 points expected.
        if (c.ceiling) {
            // The unit is reached by casting the handle to the module and taking its first track
            // slot.
            auto *unit = static_cast<GtrackUnitInstance *>(static_cast<GtrackModuleInstance *>(h)->hTrack[0]);
            gtrack_unitStart(unit, 1U, 1U, &p.vector, 7U, true);
            EXPECT_EQ(unit->confidenceLevel, 0.5f);
            EXPECT_EQ(unit->estNumOfPoints, 100.0f);
        }
        // Each iteration deletes its module before the next creates one.
        gtrack_delete(h);
    }
}

// Boxes are in the world frame: with a tilted sensor above the floor, a
// target between floor and ceiling is tracked, a mirror image below the
// floor is not.
TEST_F(Track3d, TiltedSensorJudgesPointsInWorldFrame)
{
    scene::Setup s;
    s.scenery.sensorPosition.z = 2.0f;
    s.scenery.sensorOrientation.elevTilt = 20.0f;
    // The box's height range, 0 to 2.5 m, is in world coordinates, with the sensor 2 m up and
    // tilted 20 degrees.
    s.scenery.boundaryBox[0] = GTRACK_boundaryBox{-5.0f, 5.0f, 0.5f, 12.0f, 0.0f, 2.5f};
    int32_t err;
    void *h = gtrack_create(&s.config, &err);
    ASSERT_NE(h, nullptr);
    // Sensor frame: A at z = +1 (world z about 1.2 m), B at z = -1 at 6 m (world z about -1 m).
    const scene::Mover a = {-0.5f, 5.0f, 1.0f, 0.0f, 0.6f, 0.0f};
    const scene::Mover b = {1.0f, 6.0f, -1.0f, 0.0f, -0.6f, 0.0f};
    Rng rng(105U);
    GTRACK_measurementPoint pts[scene::kMaxPoints];
    scene::Output out;
    // Sixty frames of eight points per target, both targets in the same point list.
    for (int f = 0; f < 60; f++) {
        const float t = f * scene::kFramePeriod;
        uint16_t n = scene::addTarget(pts, 0U, a, t, 8U, 0.2f, 20.0f, rng);
        const uint16_t firstB = n;
        n = scene::addTarget(pts, n, b, t, 8U, 0.2f, 20.0f, rng);
        scene::step(h, pts, n, &out);
        // Exactly one track must exist on every frame, starting from the first.
        ASSERT_EQ(out.tNum, 1U) << "frame " << f;
        EXPECT_NEAR(out.t[0].S[2], a.pz(t), 0.3f);  // the state stays in the sensor frame
        // Every point of B must be marked outside, on every frame.
        for (uint16_t i = firstB; i < n; i++) {
            EXPECT_EQ(out.mIndex[i], GTRACK_MARK_OUTSIDE) << "frame " << f;
        }
    }
    // A total of one shows that B never started a track, even briefly.
    EXPECT_EQ(static_cast<GtrackModuleInstance *>(h)->targetNumTotal, 1U);
    gtrack_delete(h);
}

// ---- Scenes ----

TEST_F(Track3d, ConfirmsAndConvergesOnConstantVelocityTarget) { cases::confirmsAndConvergesOnConstantVelocityTarget(); }
// The same scene cases as in the two-dimensional file, run against this build.
TEST_F(Track3d, CrossingTargetsKeepTheirIds) { cases::crossingTargetsKeepTheirIds(); }
TEST_F(Track3d, VanishedTargetIsDeletedAfterConfiguredFrames) { cases::vanishedTargetIsDeletedAfterConfiguredFrames(); }
TEST_F(Track3d, TargetLeavingTheSceneIsDeleted) { cases::targetLeavingTheSceneIsDeleted(); }
TEST_F(Track3d, StaticClutterNeverCreatesTrack) { cases::staticClutterNeverCreatesTrack(); }
TEST_F(Track3d, PointsOutsideBoundaryBoxAreIgnored) { cases::pointsOutsideBoundaryBoxAreIgnored(); }
TEST_F(Track3d, DefaultsTrackWithoutAdvancedParameters) { cases::defaultsTrackWithoutAdvancedParameters(); }
TEST_F(Track3d, PresenceHoldsForOn2OffFrames) { cases::presenceHoldsForOn2OffFrames(); }
TEST_F(Track3d, UnsetGatesKeepStateFinite) { cases::unsetGatesKeepStateFinite(); }
TEST_F(Track3d, SpreadShrinksToSmallestSpread) { cases::spreadShrinksToSmallestSpread(); }
TEST_F(Track3d, ZeroSnrSumKeepsCentroidFinite) { cases::zeroSnrSumKeepsCentroidFinite(); }
TEST_F(Track3d, SinglePointTargetKeepsStateFinite) { cases::singlePointTargetKeepsStateFinite(); }
