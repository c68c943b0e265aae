/*
 * Checks the particle modules one at a time, without a running particle system. A test fills a
 * small particle set with known values, sets a module's curves, calls its update, start or apply
 * step, and compares the result with hand-worked numbers. Motion modules change the particles
 * themselves, while size, colour and sheet modules write to separate render values. The rest
 * covers validation of out-of-range settings and serialization, where field names, order and
 * alignment are part of the contract.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/UVModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRandom.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRenderValues.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Serialize/TransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr float kPi = 3.14159265f;

// Stays in the default state, where the scalar alone is the result at any time.
MinMaxCurve Constant(float value)
{
    MinMaxCurve curve;
    curve.SetScalar(value);
    curve.BuildCurves();
    return curve;
}

// A linear ramp from a to b over [0, 1] in the curve state.
MinMaxCurve Ramp(float a, float b)
{
    MinMaxCurve curve;
    Keyframe keys[2] = {Keyframe(0.0f, a), Keyframe(1.0f, b)};
    // Over an interval of length 1 the slope of a straight line equals the difference of its ends.
    // With that slope at both keys the cubic becomes linear: a ramp from 0 to 2 is 1 at 0.5.
    keys[0].outSlope = keys[0].inSlope = b - a;
    keys[1].outSlope = keys[1].inSlope = b - a;
    curve.GetMaxCurve().Assign(keys, 2);
    curve.SetMinMaxState(MinMaxCurveState::Curve);
    curve.BuildCurves();
    return curve;
}

// count particles at rest at the origin, alive for 1 s at the given age.
void MakeParticles(ParticleSystemParticles& p, int count, float age = 0.0f)
{
    p.Resize(count);
    // The fixed seed gives each particle the same random value on every run.
    RandomGenerator random(5);
    for (int i = 0; i < count; ++i)
    {
        p.position[i] = Vector3f();
        p.velocity[i] = Vector3f();
        p.animatedVelocity[i] = Vector3f();
        p.rotation[i] = 0.0f;
        p.angularVelocity[i] = 0.0f;
        p.size[i] = 1.0f;
        p.color[i] = ColorRGBA32(255, 255, 255, 255);
        p.randomValue[i] = FloatToRandomValue(RandomFraction(random));
        p.startLifetime[i] = 1.0f;
        // The array holds the time left, not the age: an age of 0.75 leaves 0.25 of the 1 s.
        p.lifetime[i] = 1.0f - age;
    }
}

// Lists the direct children of the recorded type tree, in the order the transfer visits them.
// Names inside nested curves or vectors are not included.
template <class T>
std::vector<std::string> FieldNames(T& value)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    transfer.Transfer(value, "module");
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    return names;
}

// The state is passed by reference and carries the fraction of a particle over to the next call,
// so calls on one state have to follow in time order.
EmissionCount Count(ParticleSystemEmissionState& state, ParticleSystemEmissionData& data, float t0, float t1,
                    float dt, float length = 5.0f, const Vector3f& velocity = Vector3f())
{
    return EmissionModule::GetEmissionCount(state, data, velocity, t0, t1, dt, length);
}
} // namespace

TEST(EmissionModule, CountsTable)
{
    ParticleSystemEmissionData data;
    data.rate = Constant(10.0f);
    ParticleSystemEmissionState state;
    // 10 × 0.1 = 1: one whole particle and nothing carried.
    EXPECT_EQ(Count(state, data, 0.5f, 0.6f, 0.1f).count, 1);
    EXPECT_NEAR(state.accumulator, 0.0f, 1e-5f);

    // Rate 3 in steps of 0.1 s: the first particle in the fourth step, about 0.2 carried.
    data.rate = Constant(3.0f);
    state = ParticleSystemEmissionState();
    int firstStep = 0;
    // Each step adds 0.3, so the sums are 0.3, 0.6, 0.9 and 1.2. The loop stops at the first
    // particle, which keeps the state of that step for the checks below.
    for (int step = 1; step <= 4 && firstStep == 0; ++step)
        if (Count(state, data, 0.1f * (step - 1), 0.1f * step, 0.1f).count == 1)
            firstStep = step;
    EXPECT_EQ(firstStep, 4);
    EXPECT_NEAR(state.accumulator, 0.2f, 1e-5f);
    // The inverse of the amount added in this step alone, without what was carried in.
    EXPECT_NEAR(state.invAmount, 1.0f / 0.3f, 1e-4f);

    // Bursts: one at 0 and one at the cycle's length; in [a0, a1), wrapped pieces both counted.
    data.rate = Constant(0.0f);
    data.burstCount = 2;
    data.burstParticleCount[0] = 7;
    data.burstTime[0] = 0.0f;
    data.burstParticleCount[1] = 3;
    data.burstTime[1] = 5.0f;
    state = ParticleSystemEmissionState();
    // The start of the interval is included, so the burst at exactly 0 fires.
    EXPECT_EQ(Count(state, data, 0.0f, 0.1f, 0.1f).count, 7);
    EXPECT_EQ(Count(state, data, 4.9f, 5.0f, 0.1f).count, 0); // a non-looping cycle stops at 5
    // An end before the start means the cycle wrapped. The piece up to 5 takes the burst of 3 and
    // the piece from 0 takes the burst of 7.
    EXPECT_EQ(Count(state, data, 4.95f, 0.05f, 0.1f).count, 10); // the wrap of a looping one
    EXPECT_EQ(Count(state, data, 1.0f, 2.0f, 1.0f).rateCount, 0);
    // The wrapped amount: a1 × rate(a1/L) + (L − a0) × rate(1), the rate at each piece's end.
    data.burstCount = 0;
    data.rate = Ramp(0.0f, 10.0f);
    state = ParticleSystemEmissionState();
    Count(state, data, 4.5f, 0.5f, 1.0f);
    // The end 0.5 is a tenth of the cycle, where the ramp gives 1. The amount is 0.5 × 1 + 0.5 ×
    // 10 = 5.5.
    EXPECT_NEAR(state.invAmount, 1.0f / (0.5f * 1.0f + 0.5f * 10.0f), 1e-5f);

    // Distance: rate 2 per unit over 3 units, no bursts.
    data.type = EmissionType::Distance;
    data.rate = Constant(2.0f);
    data.burstCount = 1;
    state = ParticleSystemEmissionState();
    // A speed of 6 for 0.5 s covers 3 units, and 2 per unit makes 6. The burst of 7 at time 0 lies
    // within the interval, yet it adds nothing in this mode.
    const EmissionCount distance = Count(state, data, 0.0f, 0.1f, 0.5f, 5.0f, Vector3f(6.0f, 0.0f, 0.0f));
    EXPECT_EQ(distance.count, 6);
    EXPECT_EQ(distance.rateCount, 6);

    // A rate from a file far past an int is limited to what a system may hold, not an undefined
    // conversion.
    data.type = EmissionType::Time;
    data.burstCount = 4;
    for (auto& count : data.burstParticleCount)
        count = 65535;
    data.rate = Constant(1e12f);
    state = ParticleSystemEmissionState();
    // The total is held to the same limit as the rate part, even with the burst counts at their
    // largest.
    const EmissionCount huge = Count(state, data, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(huge.count, InitialModule::kMaxParticleLimit);
    EXPECT_EQ(huge.rateCount, InitialModule::kMaxParticleLimit);
}

TEST(EmissionModule, ValidateAndTransfer)
{
    EmissionModule module;
    // One value out of range for each rule: the count is cut to the four burst slots, and a
    // negative time or rate becomes 0.
    module.GetEmissionData().burstCount = 9;
    module.GetEmissionData().burstTime[1] = -2.0f;
    module.GetEmissionData().rate.SetScalar(-3.0f);
    module.Validate();
    EXPECT_EQ(module.GetEmissionData().burstCount, 4);
    EXPECT_EQ(module.GetEmissionData().burstTime[1], 0.0f);
    EXPECT_EQ(module.GetEmissionData().rate.Evaluate(0.5f, 1.0f), 0.0f);
    EXPECT_EQ(FieldNames(module), (std::vector<std::string>{"enabled", "m_Type", "rate", "cnt0", "cnt1", "cnt2", "cnt3",
                                                           "time0", "time1", "time2", "time3", "m_BurstCount"}));
    module.GetEmissionData().type = EmissionType::Distance;
    const ByteVector bytes = WriteField(module);
    EXPECT_EQ(bytes.size() % 4, 0u);
    EmissionModule read;
    EXPECT_EQ(ReadField(bytes, read), bytes.size());
    EXPECT_TRUE(read.EmitsByDistance());
    EXPECT_EQ(read.GetEmissionData().burstCount, 4);
}

TEST(InitialModule, SeedsTransferAndValidate)
{
    // Zero seeds take the next values of a counter per module kind; equal non-zero seeds match.
    InitialModule a, b, same1, same2;
    ShapeModule shapeA, shapeB;
    // The counter outlives this test, so its start is unknown here. That is why the checks compare
    // neighbouring seeds and not fixed numbers.
    a.SeedGenerator(0);
    b.SeedGenerator(0);
    shapeA.SeedGenerator(0);
    shapeB.SeedGenerator(0);
    EXPECT_NE(a.GetRandom().GetX(), b.GetRandom().GetX());
    EXPECT_EQ(b.GetRandom().GetX(), a.GetRandom().GetX() + 1);
    // The shapes were seeded after both initial modules and still differ by one from each other,
    // so the two kinds don't share a counter.
    EXPECT_EQ(shapeB.GetRandom().GetX(), shapeA.GetRandom().GetX() + 1);
    same1.SeedGenerator(77);
    same2.SeedGenerator(77);
    EXPECT_EQ(RandomFraction(same1.GetRandom()), RandomFraction(same2.GetRandom()));

    // Stored false, read and written back as true; limits and scalars clamped.
    InitialModule module;
    module.SetEnabled(false);
    EXPECT_EQ(FieldNames(module),
              (std::vector<std::string>{"enabled", "startLifetime", "startSpeed", "startColor", "startSize",
                                        "startRotation", "gravityModifier", "inheritVelocity", "maxNumParticles"}));
    module.SetEnabled(false);
    module.SetMaxNumParticles(-5);
    module.GetLifeTimeCurve().SetScalar(0.0f);
    module.GetSizeCurve().SetScalar(-1.0f);
    ByteVector bytes = WriteField(module);
    // The write stores 1 although the module was disabled just before. Clearing the byte by hand
    // makes a stream with a stored false for the read below.
    EXPECT_EQ(bytes[0], 1);
    bytes[0] = 0;
    InitialModule read;
    ReadField(bytes, read);
    read.Validate();
    // The limit −5 and the size −1 are raised to 0, while a lifetime of 0 is raised to 0.05, so no
    // particle starts with an empty lifetime.
    EXPECT_EQ(read.GetMaxNumParticles(), 0);
    EXPECT_EQ(read.GetLifeTimeCurve().Evaluate(0.0f, 0.0f), 0.05f);
    EXPECT_EQ(read.GetSizeCurve().Evaluate(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(WriteField(read)[0], 1);
}

TEST(ShapeModule, PrimitivesTable)
{
    ParticleSystemSettings settings;
    ParticleSystemState state;
    const Matrix4x4f identity;
    constexpr int kCount = 10000;
    // Gives each shape a fresh set of particles moving at speed 2 along z. A shape may turn this
    // velocity, so the checks can tell a changed direction from a changed speed.
    auto start = [&](ShapeModule& shape, ParticleSystemParticles& p) {
        MakeParticles(p, kCount);
        for (int i = 0; i < kCount; ++i)
            p.velocity[i] = Vector3f(0, 0, 2);
        shape.Start(settings, state, p, identity, 0);
    };

    ShapeModule cone;
    // With no opening angle the particles start on a flat disc at z = 0 and keep their direction
    // exactly.
    cone.SetAngle(0.0f);
    ParticleSystemParticles p;
    start(cone, p);
    for (int i = 0; i < kCount; i += 97)
    {
        EXPECT_EQ(p.velocity[i], Vector3f(0, 0, 2));
        EXPECT_EQ(p.position[i].z, 0.0f);
        EXPECT_LE(Magnitude(p.position[i]), 1.0f + 1e-5f);
    }

    ShapeModule hemisphere;
    hemisphere.SetType(ShapeType::Hemisphere);
    start(hemisphere, p);
    for (int i = 0; i < kCount; ++i)
    {
        // Position and velocity both have to stay on the positive side of z, up to the default
        // radius of 1.
        ASSERT_GE(p.position[i].z, 0.0f);
        ASSERT_LE(Magnitude(p.position[i]), 1.0f + 1e-5f);
        ASSERT_GE(p.velocity[i].z, 0.0f);
    }

    ShapeModule shell;
    shell.SetType(ShapeType::SphereShell);
    shell.SetRadius(3.0f);
    start(shell, p);
    for (int i = 0; i < kCount; i += 13)
    {
        // Positions lie on the surface, not inside it. The velocity may point elsewhere but keeps
        // its length of 2.
        EXPECT_NEAR(Magnitude(p.position[i]), 3.0f, 1e-5f);
        EXPECT_NEAR(Magnitude(p.velocity[i]), 2.0f, 1e-5f);
    }

    ShapeModule box;
    box.SetType(ShapeType::Box);
    // The size is the full extent, so x and z stay within 1 of the centre. The zero height has to
    // give exactly 0 for y, and a box leaves the velocity alone.
    box.SetBoxSize(Vector3f(2, 0, 2));
    start(box, p);
    for (int i = 0; i < kCount; ++i)
    {
        ASSERT_LE(std::fabs(p.position[i].x), 1.0f);
        ASSERT_EQ(p.position[i].y, 0.0f);
        ASSERT_LE(std::fabs(p.position[i].z), 1.0f);
        ASSERT_EQ(p.velocity[i], Vector3f(0, 0, 2));
    }

    // The axis: from the direction, else from the position, else (0, 1, 0).
    ParticleSystemParticles axes;
    MakeParticles(axes, 3);
    // The axis array has to exist before the shape writes to it.
    axes.CreateAxisOfRotation();
    box.ApplyShape(axes, identity, 0, Vector3f(), Vector3f(1, 0, 0));
    EXPECT_EQ(axes.axisOfRotation[0], Vector3f(0, 1, 0));
    // The expected axes fit the cross product of (0, 0, 1) with the chosen vector, normalized.
    // This direction is parallel to z and gives zero, so the position (0, 2, 0) is used: (−2, 0,
    // 0) becomes (−1, 0, 0).
    box.ApplyShape(axes, identity, 1, Vector3f(0, 2, 0), Vector3f(0, 0, 1));
    EXPECT_EQ(axes.axisOfRotation[1], Vector3f(-1, 0, 0));
    box.ApplyShape(axes, identity, 2, Vector3f(), Vector3f(0, 0, 0));
    EXPECT_EQ(axes.axisOfRotation[2], Vector3f(0, 1, 0));

    // Validate by type.
    ShapeModule clamped;
    // A type beyond the known range falls back to the mesh shape.
    clamped.SetType(9);
    clamped.Validate();
    EXPECT_EQ(clamped.GetType(), ShapeType::Mesh);
    clamped.SetType(ShapeType::Cone);
    clamped.SetAngle(120.0f);
    clamped.SetRadius(-1.0f);
    clamped.Validate();
    EXPECT_EQ(clamped.GetAngle(), 90.0f);
    EXPECT_EQ(clamped.GetRadius(), 0.0f);
    // The lower limit of the radius depends on the type: a cone may shrink to 0, a sphere keeps at
    // least 0.01. The 0 left by the cone is therefore raised here.
    clamped.SetType(ShapeType::Sphere);
    clamped.Validate();
    EXPECT_EQ(clamped.GetRadius(), 0.01f);
    EXPECT_EQ(FieldNames(clamped), (std::vector<std::string>{"enabled", "type", "radius", "angle", "boxX", "boxY",
                                                            "boxZ", "placementMode", "m_Mesh", "randomDirection"}));
}

TEST(MotionModules, VelocityForceAndLimitTable)
{
    ParticleSystemSettings settings;
    ParticleSystemState state;
    ParticleSystemParticles p;
    MakeParticles(p, 1);

    VelocityModule velocity;
    velocity.GetX() = Constant(2.0f);
    velocity.GetY() = Constant(0.0f);
    velocity.GetZ() = Constant(0.0f);
    velocity.Update(settings, state, p, 0, 1);
    // The curve's velocity goes into the animated part, which is kept apart from the particle's
    // own velocity.
    EXPECT_EQ(p.animatedVelocity[0], Vector3f(2, 0, 0));

    // World-space force on a local system rotated 90° about z: along world −y, which is local +x.
    settings.moveWithTransform = true;
    state.localToWorld.SetTR(Vector3f(), AxisAngleToQuaternion(Vector3f(0, 0, 1), kPi / 2));
    ForceModule force;
    force.GetX() = Constant(0.0f);
    force.GetY() = Constant(-10.0f);
    force.GetZ() = Constant(0.0f);
    force.SetInWorldSpace(true);
    p.velocity[0] = Vector3f();
    force.Update(settings, state, p, 0, 1, 0.1f);
    // Particle velocity is stored in local space, so it is turned back to world space before the
    // check: −10 × 0.1 s = −1 along y.
    const Vector3f world = state.localToWorld.MultiplyVector3(p.velocity[0]);
    EXPECT_NEAR(world.x, 0.0f, 1e-5f);
    EXPECT_NEAR(world.y, -1.0f, 1e-5f);

    // Random per frame: two-constant force changes every step.
    ForceModule random;
    MinMaxCurve two;
    two.SetMinMaxState(MinMaxCurveState::RandomBetweenTwoConstants);
    // The copy has to come before the max curve gets its new keys. The min side keeps the default
    // flat 1, the max side becomes 5, and the force is random between the two.
    two.GetMinCurve() = two.GetMaxCurve();
    Keyframe keys[2] = {Keyframe(0, 5), Keyframe(1, 5)};
    two.GetMaxCurve().Assign(keys, 2);
    two.BuildCurves();
    random.GetX() = two;
    random.SetRandomizePerFrame(true);
    // Removes the rotation set for the previous case, so the x force shows up in x.
    state.localToWorld.SetIdentity();
    p.velocity[0] = Vector3f();
    random.Update(settings, state, p, 0, 1, 1.0f);
    const float firstStep = p.velocity[0].x;
    random.Update(settings, state, p, 0, 1, 1.0f);
    // Each step lasts 1 s, so the gain in velocity is the force drawn for that step. The second
    // gain has to differ from the first.
    EXPECT_NE(p.velocity[0].x - firstStep, firstStep);

    struct LimitCase
    {
        float dampen;
        float expected;
    };
    // The velocity (0, 6, 8) has length 10, which is 5 over the limit. The dampen value is the
    // share of that excess taken away: 10 − 0.5 × 5 = 7.5. The ratio of y to z stays 6 / 8, so the
    // direction is kept.
    for (const LimitCase& c : {LimitCase{1.0f, 5.0f}, LimitCase{0.5f, 7.5f}, LimitCase{0.0f, 10.0f}})
    {
        ClampVelocityModule limit;
        limit.GetMagnitude() = Constant(5.0f);
        limit.SetDampen(c.dampen);
        p.velocity[0] = Vector3f(0, 6, 8);
        p.animatedVelocity[0] = Vector3f();
        limit.Update(p, 0, 1);
        EXPECT_NEAR(Magnitude(p.velocity[0]), c.expected, 1e-5f) << c.dampen;
        EXPECT_NEAR(p.velocity[0].y / p.velocity[0].z, 0.75f, 1e-5f);
    }
    ClampVelocityModule perAxis;
    perAxis.SetSeparateAxis(true);
    for (MinMaxCurve* curve : {&perAxis.GetX(), &perAxis.GetY(), &perAxis.GetZ()})
        *curve = Constant(1.0f);
    p.velocity[0] = Vector3f(-3, 0.5f, 2);
    perAxis.Update(p, 0, 1);
    // Each axis is limited by size with its sign kept: −3 becomes −1, 2 becomes 1, and 0.5 is
    // under the limit.
    EXPECT_EQ(p.velocity[0], Vector3f(-1, 0.5f, 1));
    // Only the own velocity changes: the animated part is kept.
    p.velocity[0] = Vector3f(0, 0, 0);
    p.animatedVelocity[0] = Vector3f(3, 0, 0);
    perAxis.Update(p, 0, 1);
    // The limit applies to the sum of both parts: 0 + 3 is cut to 1, so the own velocity has to
    // become 1 − 3 = −2.
    EXPECT_EQ(p.velocity[0], Vector3f(-2, 0, 0));
    EXPECT_EQ(p.animatedVelocity[0], Vector3f(3, 0, 0));
    ClampVelocityModule rest;
    p.velocity[0] = p.animatedVelocity[0] = Vector3f();
    // A speed of zero has no direction to scale along; the result has to stay zero and not turn
    // into NaN.
    rest.Update(p, 0, 1);
    EXPECT_EQ(p.velocity[0], Vector3f());

    rest.SetDampen(3.0f);
    rest.GetMagnitude().SetScalar(-1.0f);
    rest.Validate();
    EXPECT_EQ(rest.GetDampen(), 1.0f);
    EXPECT_EQ(rest.GetMagnitude().GetScalar(), 0.0f);
    EXPECT_EQ(FieldNames(rest), (std::vector<std::string>{"enabled", "x", "y", "z", "magnitude", "separateAxis", "dampen"}));
}

TEST(LookModules, ColourSizeAndRotationTable)
{
    ParticleSystemParticles p;
    MakeParticles(p, 1, 0.5f);

    RotationModule rotation;
    rotation.GetCurve() = Constant(kPi);
    // The module adds to the angular velocity, which starts at 0 here.
    rotation.Update(p, 0, 1);
    EXPECT_FLOAT_EQ(p.angularVelocity[0], kPi);

    ParticleRenderValues values;
    // The render values start as copies of the particle's own size and colour. The modules below
    // change the copies, so the simulated values stay the same from frame to frame.
    values.color.resize(1);
    values.size.resize(1);
    values.size[0] = p.size[0];
    values.color[0] = p.color[0];
    SizeModule size;
    size.GetCurve() = Ramp(1.0f, 0.0f);
    size.Apply(p, values);
    EXPECT_NEAR(values.size[0], 0.5f, 1e-6f);
    EXPECT_EQ(p.size[0], 1.0f);
    // A negative curve would give a negative size; the result stops at 0.
    size.GetCurve() = Ramp(-1.0f, -1.0f);
    size.Apply(p, values);
    EXPECT_EQ(values.size[0], 0.0f);

    ColorModule color;
    color.GetGradient().SetMinMaxState(MinMaxGradientState::Gradient);
    color.GetGradient().GetMaxGradient().GetKey(1).a = 0;
    color.Apply(p, values);
    EXPECT_EQ(values.color[0].r, 255);
    // Halfway through life the alpha is halfway between 255 and 0. The tolerance of 1 leaves room
    // for rounding.
    EXPECT_NEAR(values.color[0].a, 127, 1);
    EXPECT_EQ(p.color[0].a, 255);

    // Speeds below and above the range use the curve's ends.
    SizeBySpeedModule bySpeed;
    bySpeed.GetCurve() = Ramp(0.0f, 2.0f);
    bySpeed.GetRange() = Vector2f(1.0f, 3.0f);
    // A speed of 2 is (2 − 1) / (3 − 1) = 0.5 of the range, where the ramp gives 1.
    for (const auto& [speed, expected] : {std::pair{0.5f, 0.0f}, std::pair{2.0f, 1.0f}, std::pair{9.0f, 2.0f}})
    {
        p.velocity[0] = Vector3f(speed, 0, 0);
        // Reset on each pass because the module multiplies the size already there; the 0 from the
        // first case would otherwise stick.
        values.size[0] = 1.0f;
        bySpeed.Apply(p, values);
        EXPECT_NEAR(values.size[0], expected, 1e-6f) << speed;
    }

    // Validation keeps the ends at least 0.001 apart in rising order, so the range never has zero
    // width. Here (2, 2) lowers x to 1.999, and further down (5, 1) raises y to 5.001.
    bySpeed.GetRange() = Vector2f(2.0f, 2.0f);
    bySpeed.Validate();
    EXPECT_FLOAT_EQ(bySpeed.GetRange().x, 1.999f);
    RotationBySpeedModule spin;
    spin.GetRange() = Vector2f(5.0f, 1.0f);
    spin.Validate();
    EXPECT_FLOAT_EQ(spin.GetRange().y, 5.001f);
    ColorBySpeedModule colorBySpeed;
    EXPECT_EQ(FieldNames(colorBySpeed), (std::vector<std::string>{"enabled", "gradient", "range"}));
}

TEST(UVModule, SheetTable)
{
    ParticleSystemParticles p;
    ParticleRenderValues values;
    UVModule whole;
    whole.SetTiles(2, 2);
    whole.GetFrameOverTime() = Ramp(0.0f, 1.0f);
    MakeParticles(p, 1, 0.5f);
    whole.Apply(p, values);
    EXPECT_NEAR(values.sheetFrame[0], 0.5f, 1e-6f);
    // The sheet position is a fraction of all tiles: 0.5 of 4 is frame 2.
    EXPECT_EQ(static_cast<int>(4 * values.sheetFrame[0]), 2);
    whole.SetCycles(2.0f);
    MakeParticles(p, 1, 0.75f);
    whole.Apply(p, values);
    // Two cycles at age 0.75 make 1.5 runs through the sheet, and the fraction 0.5 is left.
    EXPECT_NEAR(values.sheetFrame[0], 0.5f, 1e-6f);

    UVModule row;
    row.SetTiles(4, 4);
    row.SetAnimationType(UVAnimationType::SingleRow);
    row.SetRandomRow(false);
    row.SetRowIndex(2);
    row.GetFrameOverTime() = Ramp(0.0f, 1.0f);
    // Row 2 of 4 covers 0.5 up to 0.75 of the sheet, which is frames 8 to 11 of 16. An age just
    // under 1 must not spill into the next row.
    for (float age : {0.0f, 0.5f, 0.999f})
    {
        MakeParticles(p, 1, age);
        row.Apply(p, values);
        EXPECT_GE(values.sheetFrame[0], 0.5f - 1e-6f);
        EXPECT_LT(values.sheetFrame[0], 0.75f);
        // The small addend keeps a value such as 7.99999 from being cut down to frame 7.
        const int frame = static_cast<int>(16 * values.sheetFrame[0] + 1e-4f);
        EXPECT_GE(frame, 8);
        EXPECT_LE(frame, 11);
    }
    // Random rows: each particle keeps the row its random value picks.
    row.SetRandomRow(true);
    MakeParticles(p, 8, 0.0f);
    row.Apply(p, values);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(values.sheetFrame[i], 0.25f * std::floor(4 * RandomValueToFloat(p.randomValue[i])), 1e-6f);

    UVModule loaded;
    loaded.SetTiles(0, 4);
    loaded.SetRowIndex(7);
    loaded.SetCycles(2.7f);
    loaded.SetAnimationType(5);
    // No tiles become 1, and row 7 moves to the last of the four rows, 3. Cycles lose their
    // fraction, so 2.7 becomes 2, and an unknown animation type becomes 1.
    loaded.Validate();
    EXPECT_EQ(loaded.GetTilesX(), 1);
    EXPECT_EQ(loaded.GetRowIndex(), 3);
    EXPECT_EQ(loaded.GetCycles(), 2.0f);
    EXPECT_EQ(loaded.GetAnimationType(), 1);
    // Cutting off the fraction would leave 0 cycles; the lower limit of 1 takes over.
    loaded.SetCycles(0.5f);
    loaded.Validate();
    EXPECT_EQ(loaded.GetCycles(), 1.0f);
    const ByteVector bytes = WriteField(loaded);
    UVModule read;
    EXPECT_EQ(ReadField(bytes, read), bytes.size());
    EXPECT_EQ(read.GetRowIndex(), 3);
    EXPECT_EQ(read.GetTilesY(), 4);
}

namespace
{
// Written, read back into a fresh module, written again: the same bytes, 4-byte aligned, the
// fields in the listed order starting with "enabled".
template <class Module>
void ExpectRoundTrip(Module& module, std::initializer_list<const char*> fields)
{
    module.SetEnabled(true);
    const ByteVector bytes = WriteField(module);
    EXPECT_EQ(bytes.size() % 4, 0u) << module.GetName();
    Module read;
    EXPECT_EQ(ReadField(bytes, read), bytes.size()) << module.GetName();
    EXPECT_TRUE(read.GetEnabled()) << module.GetName();
    // Comparing bytes covers the stored fields without needing a comparison of the modules
    // themselves. A field that is written but not read back shows up where its value differs from
    // the default.
    EXPECT_EQ(WriteField(read), bytes) << module.GetName();
    std::vector<std::string> expected{"enabled"};
    expected.insert(expected.end(), fields.begin(), fields.end());
    EXPECT_EQ(FieldNames(module), expected) << module.GetName();
    // The static type name and the module's own name have to be the same string.
    EXPECT_STREQ(Module::GetTypeString(), module.GetName());
}
} // namespace

TEST(ParticleModules, EveryModuleRoundTrips)
{
    VelocityModule velocity;
    velocity.GetX() = Constant(3.0f);
    // Several modules get a value set before the round trip, so the stream carries more than a
    // module's defaults.
    velocity.SetInWorldSpace(true);
    ExpectRoundTrip(velocity, {"x", "y", "z", "inWorldSpace"});
    ForceModule force;
    force.SetRandomizePerFrame(true);
    ExpectRoundTrip(force, {"x", "y", "z", "inWorldSpace", "randomizePerFrame"});
    ClampVelocityModule limit;
    limit.SetDampen(0.25f);
    ExpectRoundTrip(limit, {"x", "y", "z", "magnitude", "separateAxis", "dampen"});
    RotationModule rotation;
    ExpectRoundTrip(rotation, {"curve"});
    RotationBySpeedModule rotationBySpeed;
    rotationBySpeed.GetRange() = Vector2f(1, 4);
    ExpectRoundTrip(rotationBySpeed, {"curve", "range"});
    SizeModule size;
    ExpectRoundTrip(size, {"curve"});
    SizeBySpeedModule sizeBySpeed;
    ExpectRoundTrip(sizeBySpeed, {"curve", "range"});
    ColorModule color;
    color.GetGradient().GetMaxColor() = ColorRGBA32(1, 2, 3, 4);
    ExpectRoundTrip(color, {"gradient"});
    ColorBySpeedModule colorBySpeed;
    ExpectRoundTrip(colorBySpeed, {"gradient", "range"});
    UVModule uv;
    uv.SetTiles(3, 2);
    ExpectRoundTrip(uv, {"frameOverTime", "tilesX", "tilesY", "animationType", "rowIndex", "cycles", "randomRow"});
    ShapeModule shape;
    shape.SetType(ShapeType::Box);
    ExpectRoundTrip(shape, {"type", "radius", "angle", "boxX", "boxY", "boxZ", "placementMode", "m_Mesh",
                            "randomDirection"});
    EmissionModule emission;
    ExpectRoundTrip(emission, {"m_Type", "rate", "cnt0", "cnt1", "cnt2", "cnt3", "time0", "time1", "time2", "time3",
                               "m_BurstCount"});
    CollisionModule collision;
    collision.SetBounce(0.5f);
    ExpectRoundTrip(collision, {"type", "plane0", "plane1", "plane2", "plane3", "plane4", "plane5", "dampen",
                                "bounce", "energyLossOnCollision", "minKillSpeed"});
    // One value past a limit for each clamped field: bounce stops at 2, dampen at 0 and energy
    // loss at 1. The minimum kill speed has no lower limit here, and −7 passes through unchanged.
    collision.SetBounce(5.0f);
    collision.SetDampen(-1.0f);
    collision.SetEnergyLossOnCollision(3.0f);
    collision.SetMinKillSpeed(-7.0f);
    collision.Validate();
    EXPECT_EQ(collision.GetBounce(), 2.0f);
    EXPECT_EQ(collision.GetDampen(), 0.0f);
    EXPECT_EQ(collision.GetEnergyLossOnCollision(), 1.0f);
    EXPECT_EQ(collision.GetMinKillSpeed(), -7.0f);
}
