// Vector2, Vector3 and Vector4 inside the embedded runtime: normalisation, angles, movement,
// projections, smoothing, conversions, the double-precision evaluation rule and the four
// native members of Vector3.
#include "tests/Runtime/Mono/ManagedMathTestSupport.h"

#include <cmath>
#include <cstring>
#include <random>

namespace
{
using namespace ManagedMath;

// Adds a way to invoke implicit conversion operators, which needs a search over the methods of a
// class instead of a description.
class Vectors : public ManagedMathTest
{
protected:
    // The implicit conversion of klass from one math type to another (overloads that differ only
    // in their result cannot be told apart by a method description).
    MonoObject* Convert(const char* klassName, const char* from, const char* to, void* value)
    {
        // klassName is the class that declares the operator, which need not be the source type:
        // Vector2 declares the conversion from Vector3 as well as the one to it.
        MonoClass* klass = MonoTestRuntime::Get().FindClass(klassName);
        MonoClass* fromClass = MonoTestRuntime::Get().FindClass(from);
        MonoClass* toClass = MonoTestRuntime::Get().FindClass(to);
        // Mono keeps its place in this opaque pointer; it must start as null to begin with the
        // first method.
        void* iter = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iter))
        {
            if (std::string(mono_method_get_name(method)) != "op_Implicit")
                continue;
            MonoMethodSignature* signature = mono_method_signature(method);
            void* paramIter = nullptr;
            MonoType* param = mono_signature_get_params(signature, &paramIter);
            // Both ends have to match. Comparing pointers is enough, because the class looked up
            // by name and the one taken from the signature are the same MonoClass.
            if (mono_class_from_mono_type(param) != fromClass ||
                mono_class_from_mono_type(mono_signature_get_return_type(signature)) != toClass)
                continue;
            // A value type argument is passed as the address of its data, so value must point at a
            // struct laid out like the source type.
            void* args[] = {value};
            MonoObject* exception = nullptr;
            MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
            EXPECT_EQ(exception, nullptr);
            return result;
        }
        // Reached only when no operator matches. The null result becomes a zeroed value in Unbox,
        // so the test reports a failure instead of crashing.
        ADD_FAILURE() << "no conversion " << from << " -> " << to << " in " << klassName;
        return nullptr;
    }

    // Copies the value out of the box, so the result does not depend on the managed object staying
    // alive.
    template <typename T>
    T Unbox(MonoObject* boxed)
    {
        return boxed ? *static_cast<T*>(mono_object_unbox(boxed)) : T{};
    }
};

struct V3Case
{
    const char* name;
    V3 in;
    V3 expected;
};

TEST_F(Vectors, NormalisationTreatsLengthsUpTo1e5AsZero)
{
    // The limit itself counts as zero: a length of exactly 1e-5 still gives the zero vector. A NaN
    // length fails any comparison and ends there too. For 3-4-5 the length is 5, so the result is
    // 3 / 5 = 0.6 and 4 / 5 = 0.8.
    const V3Case cases[] = {
        {"zero", {0, 0, 0}, {0, 0, 0}},
        {"tiny", {1e-6f, 0, 0}, {0, 0, 0}},
        {"length exactly 1e-5", {1e-5f, 0, 0}, {0, 0, 0}},
        {"3-4-5", {3, 4, 0}, {0.6f, 0.8f, 0}},
        {"NaN", {kNaN, 1, 0}, {0, 0, 0}},
        {"negative", {0, -2, 0}, {0, -1, 0}},
    };
    for (const V3Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        V3 fromStatic = Call<V3>("Vector3:Normalize(Vector3)", c.in);
        EXPECT_V3_BITS(c.expected.x, c.expected.y, c.expected.z, fromStatic);
        // The property and the method both run on this copy, so the property goes first, while the
        // copy still holds the input.
        V3 copy = c.in;
        V3 property = CallOn<V3>("Vector3:get_normalized()", copy);
        EXPECT_V3_BITS(c.expected.x, c.expected.y, c.expected.z, property);
        EXPECT_EQ(0, std::memcmp(&copy, &c.in, sizeof(V3))) << "the property leaves the receiver";
        // The instance method writes its result into the receiver, unlike the static one and the
        // property.
        CallOn<void>("Vector3:Normalize()", copy);
        EXPECT_V3_BITS(c.expected.x, c.expected.y, c.expected.z, copy);
    }

    V2 v2{3, 4};
    CallOn<void>("Vector2:Normalize()", v2);
    EXPECT_BITS_EQ(0.6f, v2.x);
    EXPECT_BITS_EQ(0.8f, v2.y);
    // The length is about 1.4e-6, below the limit, so both components become zero.
    V2 tiny2{1e-6f, 1e-6f};
    V2 n2 = CallOn<V2>("Vector2:get_normalized()", tiny2);
    EXPECT_BITS_EQ(0.0f, n2.x);
    EXPECT_BITS_EQ(0.0f, n2.y);

    // Four ones have a length of 2, so each component is halved.
    V4 n4 = Call<V4>("Vector4:Normalize(Vector4)", V4{1, 1, 1, 1});
    EXPECT_BITS_EQ(0.5f, n4.x);
    EXPECT_BITS_EQ(0.5f, n4.w);
    // Only w is set, so the length check has to include the fourth component.
    V4 z4 = Call<V4>("Vector4:Normalize(Vector4)", V4{0, 0, 0, 1e-6f});
    EXPECT_BITS_EQ(0.0f, z4.w);
}

TEST_F(Vectors, AnglesClampTheDotAndGive90ForAZeroVector)
{
    // The inputs are not all unit vectors: (0, 3, 0) still gives 90 and (1, 1, 0) against the x
    // axis gives 45. A zero vector has a dot of 0 with anything, and the arc cosine of 0 is 90
    // degrees.
    struct Case
    {
        V3 from, to;
        float degrees;
    } cases[] = {
        {{1, 0, 0}, {1, 0, 0}, 0},      {{1, 0, 0}, {-1, 0, 0}, 180}, {{0, 0, 0}, {1, 0, 0}, 90},
        {{1, 0, 0}, {0, 3, 0}, 90},     {{1, 1, 0}, {1, 0, 0}, 45},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(ToString(c.from) + " to " + ToString(c.to));
        EXPECT_NEAR(c.degrees, Call<float>("Vector3:Angle(Vector3,Vector3)", c.from, c.to), 1e-3f);
        // 0.017453292 is pi / 180, which turns the expected degrees into radians.
        EXPECT_NEAR(c.degrees * 0.017453292f, Call<float>("Vector3:AngleRadians(Vector3,Vector3)", c.from, c.to),
                    1e-5f);
        // Every case has z = 0, so dropping it leaves the angle unchanged and the same table
        // serves Vector2.
        V2 from2{c.from.x, c.from.y}, to2{c.to.x, c.to.y};
        EXPECT_NEAR(c.degrees, Call<float>("Vector2:Angle(Vector2,Vector2)", from2, to2), 1e-3f);
    }
}

TEST_F(Vectors, MoveTowardsLandsOnTheTargetExactly)
{
    // A distance of 10 with a limit of 3 moves to 3, and a limit of 20 stops at the target. A
    // negative limit moves away from it, from 0 to -2. With equal points the distance is 0, and
    // the target must come back without a division by it.
    struct Case
    {
        V3 current, target;
        float maxDelta;
        V3 expected;
    } cases[] = {
        {{5, 6, 7}, {5, 6, 7}, 0, {5, 6, 7}},
        {{0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}},
        {{0, 0, 0}, {10, 0, 0}, 20, {10, 0, 0}},
        {{0, 0, 0}, {10, 0, 0}, -2, {-2, 0, 0}},
        // current + (target - current) would not come back to these bits.
        {{0.1f, 0.2f, 0.3f}, {0.7f, 0.9f, 1.1f}, 100, {0.7f, 0.9f, 1.1f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(ToString(c.current) + " to " + ToString(c.target));
        V3 got = Call<V3>("Vector3:MoveTowards(Vector3,Vector3,single)", c.current, c.target, c.maxDelta);
        EXPECT_V3_BITS(c.expected.x, c.expected.y, c.expected.z, got);
    }
    V2 v2 = Call<V2>("Vector2:MoveTowards(Vector2,Vector2,single)", V2{0, 0}, V2{0, 10}, 4.0f);
    EXPECT_BITS_EQ(4.0f, v2.y);
    // The limit of 10 exceeds the distance, so the target's own bits are expected, not a sum that
    // lands close to them.
    V2 exact2 = Call<V2>("Vector2:MoveTowards(Vector2,Vector2,single)", V2{0, 0}, V2{0.3f, 0.7f}, 10.0f);
    EXPECT_BITS_EQ(0.3f, exact2.x);
    V4 v4 = Call<V4>("Vector4:MoveTowards(Vector4,Vector4,single)", V4{0, 0, 0, 0}, V4{0, 0, 0, 10}, 4.0f);
    EXPECT_BITS_EQ(4.0f, v4.w);
}

TEST_F(Vectors, ClampMagnitudeScalesOnlyLongerVectors)
{
    // (3, 4, 0) has length 5: a limit of 2 gives 0.6 * 2 = 1.2 and 0.8 * 2 = 1.6, while a limit of
    // 5 leaves it alone. With -1 the direction (1, 0, 0) is multiplied by -1, which makes the
    // zeros negative, and the bit comparison sees that. A NaN limit compares false, so the input
    // is returned.
    struct Case
    {
        V3 in;
        float maxLength;
        V3 expected;
    } cases[] = {
        {{3, 4, 0}, 2, {1.2f, 1.6f, 0}},
        {{3, 4, 0}, 5, {3, 4, 0}},
        {{3, 0, 0}, -1, {-1, -0.0f, -0.0f}},
        {{3, 4, 0}, kNaN, {3, 4, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(ToString(c.in) + " to " + std::to_string(c.maxLength));
        V3 got = Call<V3>("Vector3:ClampMagnitude(Vector3,single)", c.in, c.maxLength);
        EXPECT_V3_BITS(c.expected.x, c.expected.y, c.expected.z, got);
    }
    // Length 10 with a limit of 5 halves the vector.
    V2 clamped = Call<V2>("Vector2:ClampMagnitude(Vector2,single)", V2{6, 8}, 5.0f);
    EXPECT_BITS_EQ(3.0f, clamped.x);
    EXPECT_BITS_EQ(4.0f, clamped.y);
    V2 kept = Call<V2>("Vector2:ClampMagnitude(Vector2,single)", V2{6, 8}, 10.0f);
    EXPECT_BITS_EQ(6.0f, kept.x);
}

TEST_F(Vectors, LerpClampsTAndPassesNaN)
{
    V3 a{1, 2, 3}, b{5, 6, 7};
    // t is clamped to the range 0 to 1 first, so 2 gives b and -1 gives a instead of
    // extrapolating.
    V3 past = Call<V3>("Vector3:Lerp(Vector3,Vector3,single)", a, b, 2.0f);
    EXPECT_V3_BITS(5.0f, 6.0f, 7.0f, past);
    V3 before = Call<V3>("Vector3:Lerp(Vector3,Vector3,single)", a, b, -1.0f);
    EXPECT_V3_BITS(1.0f, 2.0f, 3.0f, before);
    // Halfway is 1 + (5 - 1) * 0.5 = 3, and likewise 4 and 5.
    V3 half = Call<V3>("Vector3:Lerp(Vector3,Vector3,single)", a, b, 0.5f);
    EXPECT_V3_BITS(3.0f, 4.0f, 5.0f, half);
    // NaN is neither below 0 nor above 1, so it slips through the clamp and spreads to each
    // component.
    V3 nan = Call<V3>("Vector3:Lerp(Vector3,Vector3,single)", a, b, kNaN);
    EXPECT_TRUE(std::isnan(nan.x) && std::isnan(nan.y) && std::isnan(nan.z));

    V2 past2 = Call<V2>("Vector2:Lerp(Vector2,Vector2,single)", V2{0, 0}, V2{1, 2}, 3.0f);
    EXPECT_BITS_EQ(2.0f, past2.y);
    V4 past4 = Call<V4>("Vector4:Lerp(Vector4,Vector4,single)", V4{0, 0, 0, 0}, V4{1, 2, 3, 4}, 2.0f);
    EXPECT_BITS_EQ(4.0f, past4.w);
}

TEST_F(Vectors, ProjectExcludeAndReflect)
{
    V3 zero = Call<V3>("Vector3:Project(Vector3,Vector3)", V3{1, 2, 3}, V3{0, 0, 0});
    EXPECT_V3_BITS(0.0f, 0.0f, 0.0f, zero);
    // A normal whose squared length is below the smallest normal float has no direction.
    V3 denormal = Call<V3>("Vector3:Project(Vector3,Vector3)", V3{1, 2, 3}, V3{1e-20f, 0, 0});
    // 1e-20 squared is 1e-40, while the smallest normal float is about 1.2e-38, so the result is
    // zero as for a zero normal.
    EXPECT_V3_BITS(0.0f, 0.0f, 0.0f, denormal);
    // The normal need not have unit length: the dot is 2, the squared length 4, and 2 * 2 / 4 = 1.
    V3 onto = Call<V3>("Vector3:Project(Vector3,Vector3)", V3{1, 1, 0}, V3{2, 0, 0});
    EXPECT_V3_BITS(1.0f, 0.0f, 0.0f, onto);
    // The first argument is the direction to remove and the second the vector it is removed from:
    // (1, 1, 0) without its y part is (1, 0, 0).
    V3 excluded = Call<V3>("Vector3:Exclude(Vector3,Vector3)", V3{0, 1, 0}, V3{1, 1, 0});
    EXPECT_V3_BITS(1.0f, 0.0f, 0.0f, excluded);
    // The dot is -1, so twice the normal is added and y turns from -1 to 1.
    V3 reflected = Call<V3>("Vector3:Reflect(Vector3,Vector3)", V3{1, -1, 0}, V3{0, 1, 0});
    EXPECT_V3_BITS(1.0f, 1.0f, 0.0f, reflected);

    // Vector4 has no guard.
    V4 nan = Call<V4>("Vector4:Project(Vector4,Vector4)", V4{1, 2, 0, 0}, V4{0, 0, 0, 0});
    // Dividing by a squared length of zero gives 0 / 0, which is NaN in x and in w.
    EXPECT_TRUE(std::isnan(nan.x) && std::isnan(nan.w));
    V4 onto4 = Call<V4>("Vector4:Project(Vector4,Vector4)", V4{1, 1, 0, 3}, V4{0, 0, 0, 2});
    EXPECT_BITS_EQ(3.0f, onto4.w);
}

TEST_F(Vectors, ProductsMinMaxAndConstants)
{
    V3 cross = Call<V3>("Vector3:Cross(Vector3,Vector3)", V3{1, 0, 0}, V3{0, 1, 0});
    EXPECT_V3_BITS(0.0f, 0.0f, 1.0f, cross);
    V3 scaled = Call<V3>("Vector3:Scale(Vector3,Vector3)", V3{1, 2, 3}, V3{4, 5, 6});
    EXPECT_V3_BITS(4.0f, 10.0f, 18.0f, scaled);
    V3 self{1, 2, 3};
    // The instance form of Scale multiplies the receiver in place instead of returning a new
    // vector.
    CallOn<void>("Vector3:Scale(Vector3)", self, V3{2, 2, -1});
    EXPECT_V3_BITS(2.0f, 4.0f, -3.0f, self);
    // The differences are 3 and 4, so the distance is exactly 5; the Vector4 case below has them
    // in z and w.
    EXPECT_BITS_EQ(5.0f, Call<float>("Vector3:Distance(Vector3,Vector3)", V3{1, 1, 1}, V3{4, 5, 1}));
    EXPECT_BITS_EQ(5.0f, Call<float>("Vector2:Distance(Vector2,Vector2)", V2{1, 1}, V2{4, 5}));
    EXPECT_BITS_EQ(5.0f, Call<float>("Vector4:Distance(Vector4,Vector4)", V4{1, 1, 0, 0}, V4{1, 1, 3, 4}));

    // Per component Mathf.Min/Max with lhs first: a NaN on either side gives rhs.
    V3 mins = Call<V3>("Vector3:Min(Vector3,Vector3)", V3{1, kNaN, 5}, V3{2, 3, kNaN});
    // x compares 1 with 2. In y the left side is NaN and the right side's 3 is returned; in z the
    // right side is NaN and is returned itself.
    EXPECT_BITS_EQ(1.0f, mins.x);
    EXPECT_BITS_EQ(3.0f, mins.y);
    EXPECT_TRUE(std::isnan(mins.z));
    V3 maxs = Call<V3>("Vector3:Max(Vector3,Vector3)", V3{1, kNaN, 5}, V3{2, 3, 4});
    EXPECT_V3_BITS(2.0f, 3.0f, 5.0f, maxs);

    // The name is completed to a getter: "up" is read through Vector3:get_up().
    struct Constant
    {
        const char* property;
        V3 value;
    } constants[] = {
        {"zero", {0, 0, 0}},    {"one", {1, 1, 1}},   {"forward", {0, 0, 1}}, {"back", {0, 0, -1}},
        {"up", {0, 1, 0}},      {"down", {0, -1, 0}}, {"left", {-1, 0, 0}},   {"right", {1, 0, 0}},
        {"forwardAlias", {0, 0, 1}},
    };
    for (const Constant& c : constants)
    {
        SCOPED_TRACE(c.property);
        V3 got = Call<V3>(std::string("Vector3:get_") + c.property + "()");
        EXPECT_V3_BITS(c.value.x, c.value.y, c.value.z, got);
    }
    // Components that the shorter constructors do not take are set to zero.
    V3 xy = Construct<V3>("Vector3:.ctor(single,single)", 1.0f, 2.0f);
    EXPECT_V3_BITS(1.0f, 2.0f, 0.0f, xy);
    V4 xyz = Construct<V4>("Vector4:.ctor(single,single,single)", 1.0f, 2.0f, 3.0f);
    EXPECT_BITS_EQ(0.0f, xyz.w);
    V4 xy4 = Construct<V4>("Vector4:.ctor(single,single)", 1.0f, 2.0f);
    EXPECT_BITS_EQ(0.0f, xy4.z);
}

TEST_F(Vectors, ConversionsDropOrZeroComponents)
{
    V3 v3{1, 2, 3};
    // The first argument names the declaring class and the next two the source and target types;
    // Vector2 holds both directions to and from Vector3.
    V2 v2 = Unbox<V2>(Convert("Vector2", "Vector3", "Vector2", &v3));
    EXPECT_BITS_EQ(1.0f, v2.x);
    EXPECT_BITS_EQ(2.0f, v2.y);
    V2 in2{1, 2};
    V3 widened = Unbox<V3>(Convert("Vector2", "Vector2", "Vector3", &in2));
    EXPECT_V3_BITS(1.0f, 2.0f, 0.0f, widened);

    // Widening fills the new components with zero, and narrowing keeps the leading ones.
    V4 from3 = Unbox<V4>(Convert("Vector4", "Vector3", "Vector4", &v3));
    EXPECT_BITS_EQ(3.0f, from3.z);
    EXPECT_BITS_EQ(0.0f, from3.w);
    V4 in4{1, 2, 3, 4};
    V3 to3 = Unbox<V3>(Convert("Vector4", "Vector4", "Vector3", &in4));
    EXPECT_V3_BITS(1.0f, 2.0f, 3.0f, to3);
    V4 from2 = Unbox<V4>(Convert("Vector4", "Vector2", "Vector4", &in2));
    EXPECT_BITS_EQ(0.0f, from2.z);
    EXPECT_BITS_EQ(0.0f, from2.w);
    V2 to2 = Unbox<V2>(Convert("Vector4", "Vector4", "Vector2", &in4));
    EXPECT_BITS_EQ(2.0f, to2.y);
}

TEST_F(Vectors, SmoothDampReachesTheTargetWithoutPassingIt)
{
    const char* desc = "Vector3:SmoothDamp(Vector3,Vector3,Vector3&,single,single,single)";
    // No time passes: the position stays and the velocity is untouched.
    V3 velocity{1, 2, 3};
    V3 still = Call<V3>(desc, V3{1, 2, 3}, V3{5, 5, 5}, &velocity, 0.3f, kInf, 0.0f);
    // The position is recalculated, so it is compared with a tolerance, while the velocity must
    // keep its exact bits.
    EXPECT_V3_NEAR(1.0f, 2.0f, 3.0f, still, 1e-6f);
    EXPECT_V3_BITS(1.0f, 2.0f, 3.0f, velocity);

    // smoothTime 0 behaves as 0.0001.
    V3 velocityA{0, 0, 0}, velocityB{0, 0, 0};
    // The time step is a tenth of the smallest smoothing time, so the move is still under way and
    // the result depends on the smoothing time used.
    V3 a = Call<V3>(desc, V3{0, 0, 0}, V3{1, 0, 0}, &velocityA, 0.0f, kInf, 0.00001f);
    V3 b = Call<V3>(desc, V3{0, 0, 0}, V3{1, 0, 0}, &velocityB, 0.0001f, kInf, 0.00001f);
    EXPECT_V3_BITS(b.x, b.y, b.z, a);
    EXPECT_V3_BITS(velocityB.x, velocityB.y, velocityB.z, velocityA);

    // A step that would pass the target returns it exactly and stops.
    V3 fast{100, 0, 0};
    // At a speed of 100 for half a second, a gap of 0.1 would be overshot. The result is the
    // target itself, and the velocity is cleared so that the next call does not carry on past it.
    V3 landed = Call<V3>(desc, V3{9.9f, 0, 0}, V3{10, 0, 0}, &fast, 0.1f, kInf, 0.5f);
    EXPECT_V3_BITS(10.0f, 0.0f, 0.0f, landed);
    EXPECT_V3_BITS(0.0f, 0.0f, 0.0f, fast);

    // An ordinary step moves part of the way, and maxSpeed limits how far.
    V3 v{0, 0, 0};
    V3 step = Call<V3>(desc, V3{0, 0, 0}, V3{10, 0, 0}, &v, 0.3f, kInf, 0.1f);
    EXPECT_GT(step.x, 0.0f);
    EXPECT_LT(step.x, 10.0f);
    EXPECT_GT(v.x, 0.0f);
    V3 slow{0, 0, 0};
    V3 limited = Call<V3>(desc, V3{0, 0, 0}, V3{10, 0, 0}, &slow, 0.3f, 1.0f, 0.1f);
    // The only difference from the step above is the speed limit of 1 instead of infinity.
    EXPECT_LT(limited.x, step.x);
}

// Dot products and lengths are summed in double and rounded once; single-precision sums differ
// in the last bits for a good share of random inputs, so this sample tells the two apart.
TEST_F(Vectors, DotAndLengthRoundOnceFromADoubleSum)
{
    // The constant seed makes the sample the same in each run, so a failure can be repeated.
    std::mt19937 random(21);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    int floatDiffers = 0;
    for (int i = 0; i < 200; ++i)
    {
        V3 a{value(random), value(random), value(random)};
        V3 b{value(random), value(random), value(random)};
        // Products and sum are formed in double and the cast rounds once, which is the value the
        // managed code must reproduce.
        const float dot = float(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
        // volatile forces each intermediate result into a float, so the compiler cannot keep extra
        // precision or fuse the multiplications and additions.
        volatile float px = a.x * b.x, py = a.y * b.y, pz = a.z * b.z;
        volatile float partial = px + py;
        volatile float floatDot = partial + pz;
        floatDiffers += Bits(floatDot) != Bits(dot);
        const float square = float(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
        // The root is taken from the square already rounded to float, not from the double sum;
        // using the sum could give a different last bit.
        const float length = float(std::sqrt(double(square)));

        SCOPED_TRACE(i);
        // ASSERT ends the test at the first differing sample, instead of reporting up to 200 of
        // them.
        ASSERT_BITS_EQ(dot, Call<float>("Vector3:Dot(Vector3,Vector3)", a, b));
        ASSERT_BITS_EQ(square, Call<float>("Vector3:SqrMagnitude(Vector3)", a));
        ASSERT_BITS_EQ(length, Call<float>("Vector3:Magnitude(Vector3)", a));
        ASSERT_BITS_EQ(length, CallOn<float>("Vector3:get_magnitude()", a));
        // The fourth components are borrowed from the other vector, so the last product in the
        // expected sum is b.x * a.y.
        V4 a4{a.x, a.y, a.z, b.x};
        V4 b4{b.x, b.y, b.z, a.y};
        ASSERT_BITS_EQ(float(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(b.x) * a.y),
                       Call<float>("Vector4:Dot(Vector4,Vector4)", a4, b4));
        V2 a2{a.x, a.y}, b2{b.x, b.y};
        ASSERT_BITS_EQ(float(double(a.x) * b.x + double(a.y) * b.y), Call<float>("Vector2:Dot(Vector2,Vector2)", a2, b2));
    }
    // Guards the test itself: if nearly all samples agreed in both precisions, the checks above
    // would pass for a float implementation too.
    EXPECT_GT(floatDiffers, 10) << "the sample no longer separates float from double sums";
}

TEST_F(Vectors, SlerpTurnsTheDirectionAndBlendsTheLength)
{
    const char* desc = "Vector3:Slerp(Vector3,Vector3,single)";
    // Halfway between lengths 1 and 2 the length is 1.5, and at 45 degrees each of the two
    // components is 0.7071 * 1.5, about 1.06.
    const float h = std::sqrt(0.5f) * 1.5f;
    // Parallel and zero vectors have no plane to turn in, so they blend linearly: 1 and 3 give 2,
    // and 0 towards 4 at 0.25 gives 1. Opposite vectors have many possible planes; the expected
    // (0, 0, -1) pins the one in use.
    struct Case
    {
        const char* name;
        V3 from, to;
        float t;
        V3 expected;
    } cases[] = {
        {"quarter turn halfway, length 1.5", {1, 0, 0}, {0, 2, 0}, 0.5f, {h, h, 0}},
        {"t above 1 clamps", {1, 0, 0}, {0, 2, 0}, 2.0f, {0, 2, 0}},
        {"t below 0 clamps", {1, 0, 0}, {0, 2, 0}, -1.0f, {1, 0, 0}},
        {"parallel blends linearly", {1, 0, 0}, {3, 0, 0}, 0.5f, {2, 0, 0}},
        {"zero start blends linearly", {0, 0, 0}, {0, 0, 4}, 0.25f, {0, 0, 1}},
        {"opposite turns about an orthogonal axis", {1, 0, 0}, {-1, 0, 0}, 0.5f, {0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        V3 from = c.from, to = c.to;
        V3 got = Call<V3>(desc, from, to, c.t);
        EXPECT_V3_NEAR(c.expected.x, c.expected.y, c.expected.z, got, 1e-5f);
    }
}

TEST_F(Vectors, RotateTowardsLimitsTurnAndLengthChange)
{
    const char* desc = "Vector3:RotateTowards(Vector3,Vector3,single,single)";
    const float r = std::sqrt(0.5f);
    // The turn and the length are limited separately. A limit of 0.7853982, a quarter of pi, stops
    // at 45 degrees. A limit of 10 radians completes the turn, while the length grows only from 1
    // to 2 on its way to 3. A zero vector has no direction, so just the length limit of 4 applies.
    struct Case
    {
        const char* name;
        V3 current, target;
        float maxRadians, maxMagnitude;
        V3 expected;
    } cases[] = {
        {"turn limited to 45 degrees", {1, 0, 0}, {0, 1, 0}, 0.7853982f, 0, {r, r, 0}},
        {"turn completes, length grows by at most 1", {1, 0, 0}, {0, 3, 0}, 10, 1, {0, 2, 0}},
        {"length shrinks towards the target", {0, 0, 4}, {0, 0, 1}, 1, 1, {0, 0, 3}},
        {"zero current moves straight", {0, 0, 0}, {0, 0, 10}, 1, 4, {0, 0, 4}},
        {"opposite turns by exactly the limit", {1, 0, 0}, {-1, 0, 0}, 1.5707964f, 0, {0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        V3 got = Call<V3>(desc, c.current, c.target, c.maxRadians, c.maxMagnitude);
        EXPECT_V3_NEAR(c.expected.x, c.expected.y, c.expected.z, got, 1e-5f);
    }
}

TEST_F(Vectors, OrthoNormalizeRewritesEveryVector)
{
    const char* two = "Vector3:OrthoNormalize(Vector3&,Vector3&)";
    const char* three = "Vector3:OrthoNormalize(Vector3&,Vector3&,Vector3&)";
    // In the ordinary row, (1, 0, 1) loses its part along the normal and leaves x; (1, 1, 1) then
    // loses its z and x parts and leaves y. A vector with nothing left is replaced: (2, 0, 0) lies
    // along the normal, and (0, 2, 3) lies in the plane of y and z, whose cross product is x.
    struct Case
    {
        const char* name;
        V3 normal, tangent, binormal;
        V3 n, t, b;
    } cases[] = {
        {"ordinary", {0, 0, 2}, {1, 0, 1}, {1, 1, 1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"zero normal becomes x", {0, 0, 0}, {0, 3, 0}, {0, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"parallel tangent replaced", {1, 0, 0}, {2, 0, 0}, {0, 0, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"binormal in the plane replaced by the cross", {0, 1, 0}, {0, 0, 1}, {0, 2, 3}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The call overwrites its arguments through the references, so it works on copies and the
        // table row stays intact for the second form.
        V3 n = c.normal, t = c.tangent;
        Call<void>(two, &n, &t);
        EXPECT_V3_NEAR(c.n.x, c.n.y, c.n.z, n, 1e-6f);
        EXPECT_V3_NEAR(c.t.x, c.t.y, c.t.z, t, 1e-6f);

        // Starts again from the original input; a third vector must not change the normal and
        // tangent that the two-vector form gives.
        V3 n3 = c.normal, t3 = c.tangent, b3 = c.binormal;
        Call<void>(three, &n3, &t3, &b3);
        EXPECT_V3_NEAR(c.n.x, c.n.y, c.n.z, n3, 1e-6f);
        EXPECT_V3_NEAR(c.t.x, c.t.y, c.t.z, t3, 1e-6f);
        EXPECT_V3_NEAR(c.b.x, c.b.y, c.b.z, b3, 1e-6f);
    }
}
} // namespace
