// TovakEngine.Mathf inside the embedded runtime: rounding, NaN and signed-zero rules, the
// interpolation and smoothing formulas, and the six native members.
#include "tests/Runtime/Mono/ManagedMathTestSupport.h"

#include <mono/metadata/attrdefs.h>

#include <climits>
#include <cmath>
#include <vector>

namespace
{
using namespace ManagedMath;

// Calls the members of the managed Mathf by signature string and compares floats mostly bit for
// bit, so that the sign of a zero and the last rounding step count. Expected values are literals
// for the simple functions, a C++ model of the step for SmoothDamp, and reference values with
// symmetry and range checks for the noise. Members that write through a reference get the address
// of a local, which is then checked too: the velocity of SmoothDamp and the meeting point of the
// line functions.
class Mathf : public ManagedMathTest
{
};

struct UnaryCase
{
    const char* method;
    float in;
    float expected;
};

// Exact bits, so the sign of a zero and NaN count.
TEST_F(Mathf, RoundingAbsAndSignFollowTheirHalfAndZeroRules)
{
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. A negative input that
    // rounds to zero gives plus zero (-0.5, -0.4), whereas an input of minus zero comes back with
    // its sign. Sign of NaN is -1, the outcome of a test for x >= 0 that fails.
    const UnaryCase cases[] = {
        {"Round", 2.5f, 2.0f},        {"Round", 3.5f, 4.0f},     {"Round", 0.5f, 0.0f},
        {"Round", -0.5f, 0.0f},       {"Round", -2.5f, -2.0f},   {"Round", -0.4f, 0.0f},
        {"Round", -0.0f, -0.0f},      {"Round", 2.6f, 3.0f},     {"Round", kInf, kInf},
        {"Ceil", 1.0001f, 2.0f},      {"Ceil", -0.5f, 0.0f},     {"Ceil", 3.0f, 3.0f},
        {"Ceil", -1.5f, -1.0f},       {"Floor", -0.5f, -1.0f},   {"Floor", 2.999f, 2.0f},
        {"Abs", -3.0f, 3.0f},         {"Abs", -0.0f, -0.0f},     {"Abs", 2.0f, 2.0f},
        {"Sign", 0.0f, 1.0f},         {"Sign", -0.0f, 1.0f},     {"Sign", kNaN, -1.0f},
        {"Sign", -2.0f, -1.0f},       {"Clamp01", -0.0f, -0.0f}, {"Clamp01", 1.5f, 1.0f},
        {"Clamp01", -3.0f, 0.0f},     {"Sqrt", 2.0f, 1.41421354f}, {"Exp", 0.0f, 1.0f},
    };
    for (const UnaryCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.method) + "(" + std::to_string(c.in) + ")");
        EXPECT_BITS_EQ(c.expected, Call<float>(std::string("Mathf:") + c.method + "(single)", c.in));
    }
    // NaN comes back as the same NaN where the rule is "unchanged".
    EXPECT_BITS_EQ(kNaN, Call<float>("Mathf:Abs(single)", kNaN));
    EXPECT_BITS_EQ(kNaN, Call<float>("Mathf:Clamp01(single)", kNaN));
    EXPECT_TRUE(std::isnan(Call<float>("Mathf:Round(single)", kNaN)));
    EXPECT_TRUE(std::isnan(Call<float>("Mathf:Ceil(single)", kNaN)));
}

// Values outside the int range stick to its ends, 3e9 to INT_MAX and minus infinity to INT_MIN,
// and NaN becomes 0; a plain C++ cast of such values would be undefined.
TEST_F(Mathf, ToIntConversionsTruncateSaturateAndSendNaNToZero)
{
    struct Case
    {
        const char* method;
        float in;
        int expected;
    } cases[] = {
        {"RoundToInt", 2.5f, 2},         {"RoundToInt", 3.5f, 4},        {"RoundToInt", -2.5f, -2},
        {"FloorToInt", -0.5f, -1},       {"CeilToInt", 1.0001f, 2},      {"CeilToInt", -1.5f, -1},
        {"RoundToInt", 3e9f, INT_MAX},   {"FloorToInt", -3e9f, INT_MIN}, {"CeilToInt", kInf, INT_MAX},
        {"FloorToInt", -kInf, INT_MIN},  {"RoundToInt", kNaN, 0},        {"CeilToInt", kNaN, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.method) + "(" + std::to_string(c.in) + ")");
        EXPECT_EQ(c.expected, Call<int>(std::string("Mathf:") + c.method + "(single)", c.in));
    }
}

// The NaN and zero rows match the form a < b ? a : b for Min: a comparison with NaN is false, so b
// is returned, and -0.0 is not less than 0.0, so plus zero comes back. Clamp with swapped bounds
// shows its order: 5 is below the minimum 10 and gives 10, while 20 passes that test, exceeds the
// maximum 0 and gives 0.
TEST_F(Mathf, MinMaxAndClampPickTheSecondArgumentOnNaNAndTestMinFirst)
{
    struct Case
    {
        const char* desc;
        float a, b, c;
        float expected;
    } cases[] = {
        {"Mathf:Min(single,single)", 1.0f, kNaN, 0, kNaN},
        {"Mathf:Min(single,single)", kNaN, 1.0f, 0, 1.0f},
        {"Mathf:Max(single,single)", 1.0f, kNaN, 0, kNaN},
        {"Mathf:Max(single,single)", kNaN, 1.0f, 0, 1.0f},
        {"Mathf:Min(single,single)", -0.0f, 0.0f, 0, 0.0f},
        {"Mathf:Clamp(single,single,single)", 5.0f, 10.0f, 0.0f, 10.0f},
        {"Mathf:Clamp(single,single,single)", -5.0f, 10.0f, 0.0f, 10.0f},
        {"Mathf:Clamp(single,single,single)", 20.0f, 10.0f, 0.0f, 0.0f},
        {"Mathf:Clamp(single,single,single)", kNaN, 0.0f, 1.0f, kNaN},
        {"Mathf:Clamp(single,single,single)", 0.5f, 0.0f, 1.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.desc) + " " + std::to_string(c.a) + ", " + std::to_string(c.b));
        float got = std::string(c.desc).find("Clamp") != std::string::npos ? Call<float>(c.desc, c.a, c.b, c.c)
                                                                           : Call<float>(c.desc, c.a, c.b);
        EXPECT_BITS_EQ(c.expected, got);
    }
    EXPECT_EQ(1, Call<int>("Mathf:Clamp(int,int,int)", 5, 3, 1));
    EXPECT_EQ(3, Call<int>("Mathf:Clamp(int,int,int)", 1, 3, 1));
    EXPECT_EQ(-7, Call<int>("Mathf:Min(int,int)", -7, 2));
    EXPECT_EQ(2, Call<int>("Mathf:Max(int,int)", -7, 2));
}

TEST_F(Mathf, ArrayFormsKeepStrictlyBetterElementsAndGiveZeroWhenEmpty)
{
    MonoDomain* domain = MonoTestRuntime::Get().Domain();
    auto floats = [&](std::vector<float> values) {
        MonoArray* array = mono_array_new(domain, mono_get_single_class(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            mono_array_set(array, float, i, values[i]);
        return array;
    };
    auto ints = [&](std::vector<int> values) {
        MonoArray* array = mono_array_new(domain, mono_get_int32_class(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            mono_array_set(array, int, i, values[i]);
        return array;
    };
    EXPECT_BITS_EQ(0.0f, Call<float>("Mathf:Max(single[])", floats({})));
    EXPECT_BITS_EQ(0.0f, Call<float>("Mathf:Min(single[])", floats({})));
    EXPECT_BITS_EQ(1.0f, Call<float>("Mathf:Min(single[])", floats({3.0f, kNaN, 1.0f})));
    EXPECT_BITS_EQ(5.0f, Call<float>("Mathf:Max(single[])", floats({3.0f, kNaN, 5.0f, 4.0f})));
    // A NaN first element is never replaced: no comparison with it is true.
    EXPECT_TRUE(std::isnan(Call<float>("Mathf:Min(single[])", floats({kNaN, 1.0f}))));
    EXPECT_EQ(0, Call<int>("Mathf:Min(int[])", ints({})));
    EXPECT_EQ(-4, Call<int>("Mathf:Min(int[])", ints({2, -4, 7})));
    EXPECT_EQ(7, Call<int>("Mathf:Max(int[])", ints({2, -4, 7})));
}

TEST_F(Mathf, AbsOfTheMostNegativeIntRaisesOverflow)
{
    EXPECT_EQ(5, Call<int>("Mathf:Abs(int)", -5));
    // The positive value 2147483648 does not fit in 32 signed bits, so there is no result to
    // return. The null stands in the place of self, which a static method lacks.
    EXPECT_EQ("OverflowException", ExceptionOf("Mathf:Abs(int)", nullptr, INT_MIN));
}

// Angle functions go the short way and leave their results unwrapped: LerpAngle from 350 to 10
// covers +20 degrees and gives 360 at the half, and MoveTowardsAngle from 10 to 350 ends at -10. A
// negative step in MoveTowards moves away from the target. SmoothStep at 0.25 is 3 * 0.0625 - 2 *
// 0.015625 = 0.15625. InverseLerp accepts a falling range, (2.5 - 10) / (0 - 10) = 0.75, and gives
// 0 for an empty one.
TEST_F(Mathf, InterpolationAnglesAndWrapping)
{
    struct Case
    {
        const char* method;
        float a, b, c;
        float expected;
    } cases[] = {
        {"Lerp", 0, 10, 1.5f, 10},           {"Lerp", 0, 10, -1, 0},              {"Lerp", 2, 4, 0.25f, 2.5f},
        {"LerpAngle", 350, 10, 0.5f, 360},   {"LerpAngle", 10, 350, 0.5f, 0},     {"LerpAngle", 0, 90, 2, 90},
        {"MoveTowards", 0, 10, 3, 3},        {"MoveTowards", 0, 10, 20, 10},      {"MoveTowards", 0, 10, -1, -1},
        {"MoveTowardsAngle", 350, 10, 5, 355}, {"MoveTowardsAngle", 10, 350, 30, -10},
        {"SmoothStep", 0, 1, 0.5f, 0.5f},    {"SmoothStep", 0, 1, 0.25f, 0.15625f}, {"SmoothStep", 0, 1, 2, 1},
        {"InverseLerp", 10, 0, 2.5f, 0.75f}, {"InverseLerp", 5, 5, 5, 0},         {"InverseLerp", 0, 10, 12, 1},
        {"InverseLerp", 0, 10, -1, 0},       {"InverseLerp", 10, 0, 12, 0},       {"InverseLerp", 10, 0, -1, 1},
        {"InverseLerp", 0, 4, 1, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.method) + "(" + std::to_string(c.a) + ", " + std::to_string(c.b) + ", " +
                     std::to_string(c.c) + ")");
        EXPECT_BITS_EQ(c.expected, Call<float>(std::string("Mathf:") + c.method + "(single,single,single)", c.a, c.b,
                                               c.c));
    }

    // A half turn gives +180 in either direction. Repeat can return the length itself: 3 - 1e-10
    // rounds to 3 in a float. PingPong of 3 over 2 has passed the top by 1 and is back at 1.
    struct TwoCase
    {
        const char* method;
        float a, b;
        float expected;
    } twoCases[] = {
        {"DeltaAngle", 10, 350, -20},   {"DeltaAngle", 0, 180, 180},  {"DeltaAngle", 0, -180, 180},
        {"DeltaAngle", 350, 10, 20},    {"DeltaAngle", 0, 540, 180},  {"Repeat", -1, 3, 2},
        {"Repeat", 7, 3, 1},            {"Repeat", -1e-10f, 3, 3},    {"PingPong", 3, 2, 1},
        {"PingPong", 5, 2, 1},          {"PingPong", 1.5f, 2, 1.5f},  {"Atan2", 1, 0, 1.57079637f},
        {"Pow", 2, 10, 1024},           {"Log", 8, 2, 3},
    };
    for (const TwoCase& c : twoCases)
    {
        SCOPED_TRACE(std::string(c.method) + "(" + std::to_string(c.a) + ", " + std::to_string(c.b) + ")");
        EXPECT_BITS_EQ(c.expected, Call<float>(std::string("Mathf:") + c.method + "(single,single)", c.a, c.b));
    }
    EXPECT_TRUE(std::isnan(Call<float>("Mathf:Repeat(single,single)", 1.0f, 0.0f)));
}

TEST_F(Mathf, GammaCurveKeepsTheSignAndPassesValuesBeyondAbsmax)
{
    // The magnitude 4 lies beyond absmax 2 and is returned as it is. Within the limit the curve is
    // (|value| / absmax) ^ gamma * absmax, so 1 gives (1 / 2) ^ 2 * 2 = 0.5, and -1 gives the same
    // with its sign kept.
    EXPECT_BITS_EQ(-4.0f, Call<float>("Mathf:Gamma(single,single,single)", -4.0f, 2.0f, 3.0f));
    EXPECT_BITS_EQ(0.5f, Call<float>("Mathf:Gamma(single,single,single)", 1.0f, 2.0f, 2.0f));
    EXPECT_BITS_EQ(-0.5f, Call<float>("Mathf:Gamma(single,single,single)", -1.0f, 2.0f, 2.0f));
}

TEST_F(Mathf, ApproximatelyIsRelativeWithAFloorNearZero)
{
    struct Case
    {
        float a, b;
        bool expected;
    } cases[] = {
        {1.0f, 1.0000009f, true}, {1.0f, 1.000002f, false}, {0.0f, 1e-38f, true}, {0.0f, 1e-37f, false},
        {1e6f, 1e6f + 0.5f, true}, {kNaN, kNaN, false},     {-0.0f, 0.0f, true},  {1.0f, kNaN, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a) + " ~ " + std::to_string(c.b));
        EXPECT_EQ(c.expected, Call<bool>("Mathf:Approximately(single,single)", c.a, c.b));
    }
}

// The float form of one spring step, every store rounded to float, every formula in double.
float ReferenceSmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt)
{
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x) by a rational function: 1 at x = 0, falling as the step gets longer.
    float e = float(1.0 / (1.0 + x + double(0.48f) * x * x + double(0.235f) * x * x * x));
    float change = current - target;
    // The caller's target is kept here, since target itself is overwritten after the clamp and the
    // overshoot test needs the real one.
    float goal = target;
    float maxChange = maxSpeed * smoothTime;
    change = change < -maxChange ? -maxChange : (change > maxChange ? maxChange : change);
    // After clamping, the spring aims at a nearer point. In the speed limit row the distance 100
    // is cut to 5 * 1, so target becomes 5.
    target = current - change;
    float temp = float((double(velocity) + double(omega) * change) * dt);
    velocity = float((double(velocity) - double(omega) * temp) * e);
    float output = float(double(target) + (double(change) + temp) * e);
    // Detects a passed goal from either side: on the way up both comparisons are true, on the way
    // down both are false.
    if ((goal - current > 0.0f) == (output > goal))
    {
        output = goal;
        velocity = (output - goal) / dt;
    }
    return output;
}

TEST_F(Mathf, SmoothDampStepsLikeTheReferenceAndStopsAtTheGoal)
{
    const char* desc = "Mathf:SmoothDamp(single,single,single&,single,single,single)";
    struct Case
    {
        const char* name;
        float current, target, velocity, smoothTime, maxSpeed, dt;
    } cases[] = {
        {"ordinary step", 0.0f, 10.0f, 0.0f, 0.3f, kInf, 0.016f},
        {"moving already", 3.0f, 10.0f, 12.5f, 0.5f, kInf, 0.02f},
        {"speed limit", 0.0f, 100.0f, 0.0f, 1.0f, 5.0f, 0.1f},
        {"downwards", 8.0f, -2.0f, -1.0f, 0.2f, kInf, 0.033f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float velocity = c.velocity;
        float expectedVelocity = c.velocity;
        float expected = ReferenceSmoothDamp(c.current, c.target, expectedVelocity, c.smoothTime, c.maxSpeed, c.dt);
        float got = Call<float>(desc, c.current, c.target, &velocity, c.smoothTime, c.maxSpeed, c.dt);
        EXPECT_BITS_EQ(expected, got);
        EXPECT_BITS_EQ(expectedVelocity, velocity);
    }

    // A step that would pass the goal lands on it with zero velocity.
    float velocity = 50.0f;
    // Without the stop this step would end near 10.08, because the speed of 50 outweighs the
    // remaining distance of 0.1.
    EXPECT_BITS_EQ(10.0f, Call<float>(desc, 9.9f, 10.0f, &velocity, 0.1f, kInf, 0.5f));
    EXPECT_BITS_EQ(0.0f, velocity);

    // smoothTime 0 is raised to 0.0001.
    float v0 = 1.0f, v1 = 1.0f;
    float zero = Call<float>(desc, 0.0f, 1.0f, &v0, 0.0f, kInf, 0.00001f);
    float floor = Call<float>(desc, 0.0f, 1.0f, &v1, 0.0001f, kInf, 0.00001f);
    EXPECT_BITS_EQ(floor, zero);
    EXPECT_BITS_EQ(v1, v0);

    // The angle form takes the short way round: 350 towards 10 moves up.
    float angleVelocity = 0.0f;
    float angle = Call<float>("Mathf:SmoothDampAngle(single,single,single&,single,single,single)", 350.0f, 10.0f,
                              &angleVelocity, 0.3f, kInf, 0.016f);
    EXPECT_GT(angle, 350.0f);
    EXPECT_GT(angleVelocity, 0.0f);
}

// Negative inputs are read as large unsigned numbers: INT_MIN is the single bit 0x80000000 and
// counts as a power, and the next power after 0xFFFFFFFF wraps to 0. Zero counts as a power too.
// ClosestPowerOfTwo picks 4 for 5, at distance 1 against 3, and goes up on a tie, as for 6, which
// is 2 away from both 4 and 8.
TEST_F(Mathf, PowerOfTwoFunctionsWorkOnUnsignedBits)
{
    struct Case
    {
        int in;
        int next, closest;
        bool isPower;
    } cases[] = {
        {0, 0, 0, true},          {1, 1, 1, true},          {3, 4, 4, false},        {5, 8, 4, false},
        {6, 8, 8, false},         {8, 8, 8, true},          {1025, 2048, 1024, false}, {-1, 0, 0, false},
        {INT_MIN, INT_MIN, INT_MIN, true}, {(1 << 30) + 1, INT_MIN, 1 << 30, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.next, Call<int>("Mathf:NextPowerOfTwo(int)", c.in));
        EXPECT_EQ(c.closest, Call<int>("Mathf:ClosestPowerOfTwo(int)", c.in));
        EXPECT_EQ(c.isPower, Call<bool>("Mathf:IsPowerOfTwo(int)", c.in));
    }
}

TEST_F(Mathf, ColourSpaceCurves)
{
    EXPECT_NEAR(0.73536f, Call<float>("Mathf:LinearToGammaSpace(single)", 0.5f), 2e-5f);
    EXPECT_NEAR(0.21404f, Call<float>("Mathf:GammaToLinearSpace(single)", 0.5f), 2e-5f);
    EXPECT_BITS_EQ(0.0f, Call<float>("Mathf:LinearToGammaSpace(single)", -1.0f));
    EXPECT_BITS_EQ(1.0f, Call<float>("Mathf:LinearToGammaSpace(single)", 1.0f));
    EXPECT_BITS_EQ(1.0f, Call<float>("Mathf:GammaToLinearSpace(single)", 1.0f));
    // Above 1 both directions switch to a bare power without the 0.055 offset of the sRGB curve,
    // and nothing is clamped at the top, unlike negative input, which LinearToGammaSpace turns
    // into 0.
    EXPECT_BITS_EQ(std::pow(2.0f, 2.4f), Call<float>("Mathf:GammaToLinearSpace(single)", 2.0f));
    EXPECT_BITS_EQ(std::pow(2.0f, 0.41666f), Call<float>("Mathf:LinearToGammaSpace(single)", 2.0f));
    // The linear segments, in single precision.
    EXPECT_BITS_EQ(0.04f / 12.92f, Call<float>("Mathf:GammaToLinearSpace(single)", 0.04f));
    EXPECT_BITS_EQ(0.003f * 12.92f, Call<float>("Mathf:LinearToGammaSpace(single)", 0.003f));
    EXPECT_TRUE(std::isnan(Call<float>("Mathf:GammaToLinearSpace(single)", kNaN)));
}

TEST_F(Mathf, PerlinNoiseIsTheReferenceNoiseInThePlaneZEqualsZero)
{
    const char* desc = "Mathf:PerlinNoise(single,single)";
    // Lattice points: raw noise 0.
    EXPECT_BITS_EQ(0.69f / 1.483f, Call<float>(desc, 3.0f, 7.0f));
    EXPECT_BITS_EQ(0.69f / 1.483f, Call<float>(desc, 0.0f, 0.0f));
    // Values of the three-dimensional reference at z = 0 (a double-precision transcription).
    EXPECT_NEAR(0.44782272f, Call<float>(desc, 2.25f, 5.5f), 1e-5f);
    EXPECT_NEAR(0.38829670f, Call<float>(desc, 0.3f, 0.7f), 1e-5f);
    EXPECT_NEAR(0.32751540f, Call<float>(desc, 100.1f, 3.9f), 1e-5f);

    // The third point sits on both sides of the 256-cell wrap, x in cell 255 and y in cell 256. At
    // 1e9 a float has no fraction left, so that x lies exactly on a lattice line.
    const float points[][2] = {{0.3f, 0.7f}, {12.75f, 1.5f}, {255.5f, 256.25f}, {1e9f, 3.5f}};
    for (const auto& p : points)
    {
        SCOPED_TRACE(std::to_string(p[0]) + ", " + std::to_string(p[1]));
        float value = Call<float>(desc, p[0], p[1]);
        EXPECT_BITS_EQ(value, Call<float>(desc, -p[0], -p[1]));
        EXPECT_BITS_EQ(value, Call<float>(desc, -p[0], p[1]));
        EXPECT_BITS_EQ(value, Call<float>(desc, p[0], -p[1]));
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
    }
    // The lattice repeats every 256 cells.
    EXPECT_BITS_EQ(Call<float>(desc, 2.25f, 5.5f), Call<float>(desc, 258.25f, 5.5f));
}

TEST_F(Mathf, LineIntersections)
{
    const char* line = "Mathf:LineIntersection(Vector2,Vector2,Vector2,Vector2,Vector2&)";
    const char* segment = "Mathf:LineSegmentIntersection(Vector2,Vector2,Vector2,Vector2,Vector2&)";
    // In the first row the lines meet at (2, 0), but the first segment ends at x = 1, so only the
    // line form reports a hit. A shared end point counts as a hit for the segments too.
    struct Case
    {
        const char* name;
        V2 p1, p2, p3, p4;
        bool lineHit, segmentHit;
        V2 at;
    } cases[] = {
        {"x axis and x = 2", {0, 0}, {1, 0}, {2, -1}, {2, 1}, true, false, {2, 0}},
        {"crossing segments", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, true, {1, 1}},
        {"touching at an end point", {0, 0}, {1, 0}, {1, 0}, {1, 5}, true, true, {1, 0}},
        {"beyond the second segment", {0, 0}, {4, 0}, {1, 1}, {1, 3}, true, false, {1, 0}},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, false, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A point that no row expects, so the checks can tell an untouched out parameter from one
        // written with zeros on a miss.
        V2 sentinel{-7, -7};
        V2 result = sentinel;
        EXPECT_EQ(c.lineHit, Call<bool>(line, c.p1, c.p2, c.p3, c.p4, &result));
        V2 expectedLine = c.lineHit ? c.at : sentinel;
        EXPECT_BITS_EQ(expectedLine.x, result.x);
        EXPECT_BITS_EQ(expectedLine.y, result.y);

        // Resetting is needed because the line call may have stored a point where the segment call
        // is expected to leave the parameter unwritten.
        result = sentinel;
        EXPECT_EQ(c.segmentHit, Call<bool>(segment, c.p1, c.p2, c.p3, c.p4, &result));
        V2 expectedSegment = c.segmentHit ? c.at : sentinel;
        EXPECT_BITS_EQ(expectedSegment.x, result.x);
        EXPECT_BITS_EQ(expectedSegment.y, result.y);
    }
}

// Mathf is a value type without instance fields; its constants are literals.
TEST_F(Mathf, IsAFieldlessValueType)
{
    MonoClass* klass = MonoTestRuntime::Get().FindClass("Mathf");
    ASSERT_NE(klass, nullptr);
    EXPECT_TRUE(mono_class_is_valuetype(klass));
    void* iter = nullptr;
    // Constants pass as well, because a literal field carries the static flag in metadata.
    while (MonoClassField* field = mono_class_get_fields(klass, &iter))
        EXPECT_TRUE(mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) << mono_field_get_name(field);
}
} // namespace
