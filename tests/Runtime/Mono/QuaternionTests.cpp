// TovakEngine.Quaternion inside the embedded runtime: the managed products and comparisons,
// and the eleven native members behind construction, conversion and interpolation.
#include "tests/Runtime/Mono/ManagedMathTestSupport.h"

#include <cmath>
#include <cstring>

#include "tests/TestSupport/LogCapture.h"

namespace
{
using namespace ManagedMath;

// Sine and cosine of 45 degrees. A quarter turn has a half angle of 45 degrees, so this is both
// its w and its component along the axis.
constexpr float kHalfSqrt2 = 0.70710678f;

// Call runs a static member, CallOn an instance member on the quaternion passed after the
// description, and a setter run through CallOn changes that quaternion in place. The parameter
// types in the description pick the overload, so they must agree with the arguments given.
class Quaternions : public ManagedMathTest
{
protected:
    V3 Rotate(Quat q, V3 p) { return Call<V3>("Quaternion:op_Multiply(Quaternion,Vector3)", q, p); }
    Quat Multiply(Quat a, Quat b) { return Call<Quat>("Quaternion:op_Multiply(Quaternion,Quaternion)", a, b); }
    Quat Euler(float x, float y, float z) { return Call<Quat>("Quaternion:Euler(single,single,single)", x, y, z); }
    Quat AngleAxis(float degrees, V3 axis) { return Call<Quat>("Quaternion:AngleAxis(single,Vector3)", degrees, axis); }
    float Angle(Quat a, Quat b) { return Call<float>("Quaternion:Angle(Quaternion,Quaternion)", a, b); }
    V3 EulerAngles(Quat q) { return CallOn<V3>("Quaternion:get_eulerAngles()", q); }
};

// q is expanded four times, so pass a variable and not a call. Tolerance 0 asks for equal values
// but still takes -0 for 0, which a memcmp would not. The do-while makes the four checks one
// statement.
#define EXPECT_QUAT_NEAR(ex, ey, ez, ew, q, tolerance) \
    do                                                \
    {                                                 \
        EXPECT_NEAR((ex), (q).x, (tolerance));        \
        EXPECT_NEAR((ey), (q).y, (tolerance));        \
        EXPECT_NEAR((ez), (q).z, (tolerance));        \
        EXPECT_NEAR((ew), (q).w, (tolerance));        \
    } while (0)

TEST_F(Quaternions, ProductsFollowTheHamiltonOrder)
{
    Quat identity = Call<Quat>("Quaternion:get_identity()");
    EXPECT_QUAT_NEAR(0, 0, 0, 1, identity, 0);
    Quat q{0.1f, -0.7f, 0.3f, 0.2f};
    Quat left = Multiply(identity, q);
    Quat right = Multiply(q, identity);
    EXPECT_EQ(0, std::memcmp(&left, &q, sizeof(Quat)));
    EXPECT_EQ(0, std::memcmp(&right, &q, sizeof(Quat)));

    // i * j = k and j * i = -k.
    Quat k = Multiply(Quat{1, 0, 0, 0}, Quat{0, 1, 0, 0});
    EXPECT_QUAT_NEAR(0, 0, 1, 0, k, 0);
    Quat minusK = Multiply(Quat{0, 1, 0, 0}, Quat{1, 0, 0, 0});
    EXPECT_QUAT_NEAR(0, 0, -1, 0, minusK, 0);

    // (a * b) applied to p rotates by b first, then by a.
    Quat a = AngleAxis(90, V3{0, 1, 0});
    // b takes (0, 0, 1) to (0, -1, 0), which lies on a's axis and stays there. With a first the
    // point would go to (1, 0, 0) and stay on b's axis, so the expected value tells the two orders
    // apart.
    Quat b = AngleAxis(90, V3{1, 0, 0});
    V3 p{0, 0, 1};
    V3 combined = Rotate(Multiply(a, b), p);
    V3 stepwise = Rotate(a, Rotate(b, p));
    EXPECT_V3_NEAR(stepwise.x, stepwise.y, stepwise.z, combined, 1e-6f);
    EXPECT_V3_NEAR(0, -1, 0, combined, 1e-6f);
}

// The matrix is built from q as it is, with diagonal entries such as 1 - 2 * (y * y + z * z). The
// scaled identity has x = y = z = 0, so w = 2 changes nothing. For z = sqrt(2) the first entry is
// 1 - 2 * 2 = -3, where a unit half turn has 1 - 2 = -1.
TEST_F(Quaternions, PointRotationUsesTheUnnormalisedMatrix)
{
    struct Case
    {
        const char* name;
        Quat q;
        V3 p, expected;
    } cases[] = {
        {"identity", {0, 0, 0, 1}, {1.5f, -2, 3}, {1.5f, -2, 3}},
        {"scaled identity keeps the point", {0, 0, 0, 2}, {1, 2, 3}, {1, 2, 3}},
        {"half turn about x", {1, 0, 0, 0}, {0, 1, 0}, {0, -1, 0}},
        {"quarter turn about z", {0, 0, kHalfSqrt2, kHalfSqrt2}, {1, 0, 0}, {0, 1, 0}},
        // |q|^2 = 2 doubles the off-axis part of the matrix.
        {"unnormalised half turn", {0, 0, std::sqrt(2.0f), 0}, {1, 0, 0}, {-3, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_V3_NEAR(c.expected.x, c.expected.y, c.expected.z, Rotate(c.q, c.p), 1e-6f);
    }
}

// Single-axis rows fix the sense of each turn, the two-axis rows fix the order. For (90, 90, 0)
// the x turn takes (0, 0, 1) to (0, -1, 0) and the y turn leaves it there; with y first it would
// end at (1, 0, 0).
TEST_F(Quaternions, EulerAnglesApplyZThenXThenY)
{
    struct Case
    {
        V3 degrees;
        V3 point, expected;
    } cases[] = {
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(ToString(c.degrees));
        Quat q = Euler(c.degrees.x, c.degrees.y, c.degrees.z);
        EXPECT_V3_NEAR(c.expected.x, c.expected.y, c.expected.z, Rotate(q, c.point), 1e-6f);
        // The same as the product qY * qX * qZ of the single-axis rotations.
        Quat composed = Multiply(Multiply(AngleAxis(c.degrees.y, V3{0, 1, 0}), AngleAxis(c.degrees.x, V3{1, 0, 0})),
                                 AngleAxis(c.degrees.z, V3{0, 0, 1}));
        // The signs must agree too: q and -q rotate points alike, so the point check above cannot
        // tell them apart.
        EXPECT_QUAT_NEAR(composed.x, composed.y, composed.z, composed.w, q, 1e-6f);
        Quat fromVector = Call<Quat>("Quaternion:Euler(Vector3)", c.degrees);
        EXPECT_EQ(0, std::memcmp(&fromVector, &q, sizeof(Quat)));
    }
}

// Angles come back between 0 and one full turn, so -90 reads 270 and (-10, -20, -30) reads (350,
// 340, 330).
TEST_F(Quaternions, EulerAnglesReadBackWrappedIntoOneTurn)
{
    EXPECT_V3_NEAR(0, 0, 0, EulerAngles(Quat{0, 0, 0, 1}), 0);
    EXPECT_V3_NEAR(0, 270, 0, EulerAngles(Euler(0, -90, 0)), 2e-3f);
    EXPECT_V3_NEAR(10, 20, 30, EulerAngles(Euler(10, 20, 30)), 2e-3f);
    EXPECT_V3_NEAR(350, 340, 330, EulerAngles(Euler(-10, -20, -30)), 2e-3f);
    // At the pole x is 90 and the whole turn goes to y.
    V3 pole = EulerAngles(Euler(90, 30, 0));
    EXPECT_NEAR(90, pole.x, 2e-3f);
    EXPECT_NEAR(0, pole.z, 1e-6f);
    // A non-unit quaternion is normalised first; one that is too short reads as the identity.
    EXPECT_V3_NEAR(0, 270, 0, EulerAngles(Quat{0, -2 * kHalfSqrt2, 0, 2 * kHalfSqrt2}), 2e-3f);
    // Scaled up to unit length this would be a quarter turn about y, reading 90, so the zeros show
    // that the length is checked before any scaling.
    EXPECT_V3_NEAR(0, 0, 0, EulerAngles(Quat{0, 1e-7f, 0, 1e-7f}), 0);

    // Radians: -10 degrees about y reads about 6.1086.
    V3 radians = Call<V3>("Quaternion:ToEulerAngles(Quaternion)", Euler(0, -10, 0));
    EXPECT_NEAR(6.1086f, radians.y, 1e-4f);

    Quat q{0, 0, 0, 1};
    CallOn<void>("Quaternion:set_eulerAngles(Vector3)", q, V3{0, 90, 0});
    Quat expected = Euler(0, 90, 0);
    EXPECT_EQ(0, std::memcmp(&expected, &q, sizeof(Quat)));
}

// The angle is twice the arc cosine of the absolute dot, in degrees. A dot of 0.7071 gives 2 * 45
// = 90, and a dot of 0 gives 180, the largest possible result. The absolute value puts q and -q,
// which are the same rotation, 0 apart.
TEST_F(Quaternions, AngleUsesTheAbsoluteDot)
{
    EXPECT_BITS_EQ(0.0f, Angle(Quat{0, 0, 0, 1}, Quat{0, 0, 0, -1}));
    EXPECT_NEAR(90.0f, Angle(Quat{0, 0, 0, 1}, Euler(0, 90, 0)), 2e-3f);
    EXPECT_NEAR(180.0f, Angle(Quat{0, 0, 0, 1}, Quat{1, 0, 0, 0}), 1e-4f);
    // A dot above 1 from non-unit input is cut to 1.
    EXPECT_BITS_EQ(0.0f, Angle(Quat{0, 0, 0, 2}, Quat{0, 0, 0, 1}));
    EXPECT_BITS_EQ(0.5f, Call<float>("Quaternion:Dot(Quaternion,Quaternion)", Quat{1, 1, 0, 0}, Quat{0.25f, 0.25f, 0, 9}));
}

// The vector part is axis * sin(angle / 2) / length, so only the direction of the axis counts. An
// axis too short to divide by gives the identity instead, whatever the angle.
TEST_F(Quaternions, AxisAngleNeedsNoUnitAxisAndRejectsAZeroOne)
{
    Quat quarter = AngleAxis(90, V3{0, 0, 1});
    EXPECT_QUAT_NEAR(0, 0, kHalfSqrt2, kHalfSqrt2, quarter, 1e-7f);
    // The axis length divides the sine.
    Quat longAxis = AngleAxis(90, V3{0, 0, 5});
    EXPECT_QUAT_NEAR(quarter.x, quarter.y, quarter.z, quarter.w, longAxis, 1e-7f);
    EXPECT_TRUE(Call<bool>("Quaternion:op_Equality(Quaternion,Quaternion)", longAxis, quarter));
    Quat zeroAxis = AngleAxis(90, V3{0, 0, 0});
    EXPECT_QUAT_NEAR(0, 0, 0, 1, zeroAxis, 0);
    Quat shortAxis = AngleAxis(45, V3{0, 1e-6f, 0});
    EXPECT_QUAT_NEAR(0, 0, 0, 1, shortAxis, 0);
    // Degrees become radians as angle / 360 * 2 * pi, so 90 degrees equals 1.5707964 radians.
    Quat radians = Call<Quat>("Quaternion:AxisAngle(Vector3,single)", V3{0, 0, 2}, 1.5707964f);
    EXPECT_EQ(0, std::memcmp(&radians, &quarter, sizeof(Quat)));

    // Starts at -1 so that a call which leaves the angle unwritten fails the check for 0. The
    // identity has no axis of its own and reads as the x axis.
    float angle = -1;
    V3 axis{};
    Quat identity{0, 0, 0, 1};
    CallOn<void>("Quaternion:ToAngleAxis(single&,Vector3&)", identity, &angle, &axis);
    EXPECT_BITS_EQ(0.0f, angle);
    EXPECT_V3_BITS(1.0f, 0.0f, 0.0f, axis);

    // The length 3 is lost, so the axis reads back with unit length. ToAngleAxis writes degrees
    // first and then the axis; ToAxisAngle writes the axis first and then radians.
    Quat sixty = AngleAxis(60, V3{0, 3, 0});
    CallOn<void>("Quaternion:ToAngleAxis(single&,Vector3&)", sixty, &angle, &axis);
    EXPECT_NEAR(60.0f, angle, 1e-4f);
    EXPECT_V3_NEAR(0, 1, 0, axis, 1e-6f);
    CallOn<void>("Quaternion:ToAxisAngle(Vector3&,single&)", sixty, &axis, &angle);
    EXPECT_NEAR(1.0471976f, angle, 1e-6f);
}

// Opposite vectors leave the turning axis open, so the checks accept whichever is chosen: q must
// have unit length and carry the normalised from onto the normalised to.
TEST_F(Quaternions, FromToRotationTakesTheShortestArc)
{
    struct Case
    {
        const char* name;
        V3 from, to;
    } cases[] = {
        {"x to y", {1, 0, 0}, {0, 1, 0}},
        {"unnormalised", {0, 0, 3}, {2, 2, 0}},
        {"opposite", {1, 0, 0}, {-1, 0, 0}},
        {"opposite along y", {0, 2, 0}, {0, -1, 0}},
        {"same", {0, 1, 0}, {0, 5, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Quat q = Call<Quat>("Quaternion:FromToRotation(Vector3,Vector3)", c.from, c.to);
        EXPECT_NEAR(1.0f, q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1e-5f);
        V3 from = Call<V3>("Vector3:Normalize(Vector3)", c.from);
        V3 to = Call<V3>("Vector3:Normalize(Vector3)", c.to);
        EXPECT_V3_NEAR(to.x, to.y, to.z, Rotate(q, from), 1e-5f);
    }
    Quat zero = Call<Quat>("Quaternion:FromToRotation(Vector3,Vector3)", V3{0, 0, 0}, V3{1, 0, 0});
    EXPECT_QUAT_NEAR(0, 0, 0, 1, zero, 0);
    // Starts as a value other than the identity, so the check sees that the old rotation is
    // replaced and not multiplied in.
    Quat self{5, 5, 5, 5};
    CallOn<void>("Quaternion:SetFromToRotation(Vector3,Vector3)", self, V3{1, 0, 0}, V3{0, 1, 0});
    EXPECT_V3_NEAR(0, 1, 0, Rotate(self, V3{1, 0, 0}), 1e-6f);
}

// The capture is set up before the first call, and the count of 0 halfway through covers the four
// calls with a usable forward.
TEST_F(Quaternions, LookRotationFallsBackAndLogsOnlyForAZeroForward)
{
    LogCapture log;
    Quat forward = Call<Quat>("Quaternion:LookRotation(Vector3)", V3{0, 0, 1});
    EXPECT_QUAT_NEAR(0, 0, 0, 1, forward, 1e-7f);
    Quat right = Call<Quat>("Quaternion:LookRotation(Vector3,Vector3)", V3{3, 0, 0}, V3{0, 1, 0});
    EXPECT_V3_NEAR(1, 0, 0, Rotate(right, V3{0, 0, 1}), 1e-6f);
    EXPECT_V3_NEAR(0, 1, 0, Rotate(right, V3{0, 1, 0}), 1e-6f);
    // Up is kept in the plane of forward and upwards.
    Quat tilted = Call<Quat>("Quaternion:LookRotation(Vector3,Vector3)", V3{0, 0, 1}, V3{1, 1, 0});
    EXPECT_V3_NEAR(kHalfSqrt2, kHalfSqrt2, 0, Rotate(tilted, V3{0, 1, 0}), 1e-6f);
    // Forward parallel to upwards still turns z onto forward.
    Quat up = Call<Quat>("Quaternion:LookRotation(Vector3)", V3{0, 1, 0});
    EXPECT_V3_NEAR(0, 1, 0, Rotate(up, V3{0, 0, 1}), 1e-6f);
    EXPECT_EQ(0u, log.Count());

    Quat zero = Call<Quat>("Quaternion:LookRotation(Vector3)", V3{0, 0, 0});
    EXPECT_QUAT_NEAR(0, 0, 0, 1, zero, 0);
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("Look rotation viewing vector is zero", log.Entries()[0].message);
    EXPECT_EQ(kLogModeLog, log.Entries()[0].mode);
    EXPECT_EQ(1, log.CountInConsole("Runtime/ExportGenerated/iPhonePlayer-armv7/Math Line: 53"));

    Quat self{0, 0, 0, 1};
    CallOn<void>("Quaternion:SetLookRotation(Vector3)", self, V3{0, 0, -1});
    EXPECT_V3_NEAR(0, 0, -1, Rotate(self, V3{0, 0, 1}), 1e-6f);
    CallOn<void>("Quaternion:SetLookRotation(Vector3,Vector3)", self, V3{0, 0, 1}, V3{-1, 0, 0});
    EXPECT_V3_NEAR(-1, 0, 0, Rotate(self, V3{0, 1, 0}), 1e-6f);
}

// Slerp cuts t above 1, Lerp cuts it at both ends, and UnclampedSlerp lets t = 2 run on to 180
// degrees over a 90 degree arc.
TEST_F(Quaternions, InterpolationTakesTheShorterArcAndClampsWhereNamed)
{
    Quat a{0, 0, 0, 1};
    Quat b = AngleAxis(90, V3{0, 1, 0});
    Quat slerpOne = Call<Quat>("Quaternion:Slerp(Quaternion,Quaternion,single)", a, b, 1.0f);
    Quat slerpTwo = Call<Quat>("Quaternion:Slerp(Quaternion,Quaternion,single)", a, b, 2.0f);
    EXPECT_EQ(0, std::memcmp(&slerpOne, &slerpTwo, sizeof(Quat)));
    Quat past = Call<Quat>("Quaternion:UnclampedSlerp(Quaternion,Quaternion,single)", a, b, 2.0f);
    EXPECT_NEAR(180.0f, Angle(a, past), 1e-3f);
    Quat half = Call<Quat>("Quaternion:Slerp(Quaternion,Quaternion,single)", a, b, 0.5f);
    EXPECT_NEAR(45.0f, Angle(a, half), 1e-3f);

    // The negated target is the same rotation: the path does not go the long way round.
    Quat minusB{-b.x, -b.y, -b.z, -b.w};
    Quat halfNegated = Call<Quat>("Quaternion:Slerp(Quaternion,Quaternion,single)", a, minusB, 0.5f);
    // Compared with half itself, sign included, so it is the target that gets flipped, not the
    // start.
    EXPECT_QUAT_NEAR(half.x, half.y, half.z, half.w, halfNegated, 1e-6f);

    // A dot of 0.96 takes the normalised linear path.
    Quat close{0, std::sqrt(1 - 0.96f * 0.96f), 0, 0.96f};
    // The target is (0, 0.28, 0, 0.96), of unit length. Equal bits show that Slerp gives up its
    // sine weights here and ends in the same arithmetic as Lerp.
    Quat slerpClose = Call<Quat>("Quaternion:Slerp(Quaternion,Quaternion,single)", a, close, 0.3f);
    Quat lerpClose = Call<Quat>("Quaternion:Lerp(Quaternion,Quaternion,single)", a, close, 0.3f);
    EXPECT_EQ(0, std::memcmp(&slerpClose, &lerpClose, sizeof(Quat)));

    Quat lerpPast = Call<Quat>("Quaternion:Lerp(Quaternion,Quaternion,single)", a, b, 5.0f);
    EXPECT_QUAT_NEAR(b.x, b.y, b.z, b.w, lerpPast, 1e-6f);
    Quat lerpBefore = Call<Quat>("Quaternion:Lerp(Quaternion,Quaternion,single)", a, b, -5.0f);
    EXPECT_QUAT_NEAR(0, 0, 0, 1, lerpBefore, 1e-7f);
    // Lerp normalises its result.
    Quat lerpHalf = Call<Quat>("Quaternion:Lerp(Quaternion,Quaternion,single)", Quat{0, 0, 0, 2}, Quat{0, 0, 0, 2}, 0.5f);
    EXPECT_QUAT_NEAR(0, 0, 0, 1, lerpHalf, 1e-7f);
}

// The step becomes a fraction t = step / angle, cut at 1 but not at 0. Of a 90 degree way, 30
// gives t = 1/3, 500 gives 1 and -30 gives -1/3, which moves away from the target.
TEST_F(Quaternions, RotateTowardsStepsByAtMostTheGivenDegrees)
{
    const char* desc = "Quaternion:RotateTowards(Quaternion,Quaternion,single)";
    Quat from{0, 0, 0, 1};
    Quat to = Euler(0, 90, 0);
    // A unit quaternion whose dot with itself rounds to 1: angle 0, so q itself.
    Quat q{0, 0.6f, 0, 0.8f};
    Quat same = Call<Quat>(desc, q, q, 0.0f);
    EXPECT_EQ(0, std::memcmp(&same, &q, sizeof(Quat)));
    // At or above the angle the step is the whole way (t = 1).
    Quat reached = Call<Quat>(desc, from, to, Angle(from, to));
    EXPECT_QUAT_NEAR(to.x, to.y, to.z, to.w, reached, 1e-6f);
    Quat beyond = Call<Quat>(desc, from, to, 500.0f);
    EXPECT_QUAT_NEAR(to.x, to.y, to.z, to.w, beyond, 1e-6f);
    Quat stayed = Call<Quat>(desc, from, to, 0.0f);
    EXPECT_QUAT_NEAR(0, 0, 0, 1, stayed, 1e-6f);
    Quat step = Call<Quat>(desc, from, to, 30.0f);
    EXPECT_NEAR(30.0f, Angle(from, step), 2e-3f);
    Quat away = Call<Quat>(desc, from, to, -30.0f);
    EXPECT_NEAR(30.0f, Angle(from, away), 2e-3f);
    // Angle has no sign, so 30 from the start fits either direction; 30 + 90 = 120 from the target
    // proves that the turn went away from it.
    EXPECT_NEAR(120.0f, Angle(to, away), 2e-3f);
}

// Only the vector part changes sign. For w = 2 a true inverse would hold 0.5 and this gives 2, so
// the result undoes a rotation in a product only when the input has unit length.
TEST_F(Quaternions, InverseIsTheConjugateWithoutDivision)
{
    Quat scaled = Call<Quat>("Quaternion:Inverse(Quaternion)", Quat{0, 0, 0, 2});
    EXPECT_QUAT_NEAR(0, 0, 0, 2, scaled, 0);
    Quat conjugate = Call<Quat>("Quaternion:Inverse(Quaternion)", Quat{1, -2, 3, 4});
    EXPECT_QUAT_NEAR(-1, 2, -3, 4, conjugate, 0);
}

TEST_F(Quaternions, RadianFormsSkipTheDegreeConversion)
{
    // x lies within a quarter turn either way, so the angles read back are the ones put in; y =
    // -1.1 comes back wrapped as 6.2831853 - 1.1 = 5.1831853.
    const float x = 0.3f, y = -1.1f, z = 2.0f;
    Quat radians = Call<Quat>("Quaternion:EulerRotation(single,single,single)", x, y, z);
    Quat angles = Call<Quat>("Quaternion:EulerAngles(single,single,single)", x, y, z);
    EXPECT_EQ(0, std::memcmp(&angles, &radians, sizeof(Quat)));
    for (const char* desc : {"Quaternion:EulerRotation(Vector3)", "Quaternion:EulerAngles(Vector3)"})
    {
        Quat q = Call<Quat>(desc, V3{x, y, z});
        EXPECT_EQ(0, std::memcmp(&q, &radians, sizeof(Quat))) << desc;
    }
    for (const char* desc : {"Quaternion:SetEulerRotation(single,single,single)", "Quaternion:SetEulerAngles(single,single,single)"})
    {
        Quat q{};
        CallOn<void>(desc, q, x, y, z);
        EXPECT_EQ(0, std::memcmp(&q, &radians, sizeof(Quat))) << desc;
    }
    for (const char* desc : {"Quaternion:SetEulerRotation(Vector3)", "Quaternion:SetEulerAngles(Vector3)"})
    {
        Quat q{};
        CallOn<void>(desc, q, V3{x, y, z});
        EXPECT_EQ(0, std::memcmp(&q, &radians, sizeof(Quat))) << desc;
    }
    EXPECT_V3_NEAR(0.3f, 5.1831853f, 2.0f, CallOn<V3>("Quaternion:ToEuler()", radians), 1e-5f);
    EXPECT_V3_NEAR(0.3f, 5.1831853f, 2.0f, CallOn<V3>("Quaternion:ToEulerAngles()", radians), 1e-5f);

    Quat self{};
    CallOn<void>("Quaternion:SetAxisAngle(Vector3,single)", self, V3{0, 0, 1}, 1.5707964f);
    EXPECT_QUAT_NEAR(0, 0, kHalfSqrt2, kHalfSqrt2, self, 1e-7f);
    Quat set{};
    CallOn<void>("Quaternion:Set(single,single,single,single)", set, 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_QUAT_NEAR(1, 2, 3, 4, set, 0);
}
} // namespace
