/*
 * Plays small clips on a test hierarchy and checks what one sampling pass writes to transforms and
 * components. The fixture makes a root with an Animation, PositionClip builds clips from constant
 * curves, and Play turns a clip into an enabled state with a weight and layer. SampleInternal then
 * binds curves to targets where needed, blends the states and writes the result. The tests share
 * one state list per fixture, so those with several scenes free and clear it before building the
 * next.
 */
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <random>

namespace
{
class AnimationSamplingTest : public AnimationHierarchyTest
{
protected:
    void SetUp() override
    {
        AnimationHierarchyTest::SetUp();
        m_Root = MakeTransform("root");
        m_Root->SetLocalScale(Vector3f(1, 1, 1));
        m_Animation = Attach<Animation>(*m_Root->GetGameObject());
    }

    // Two equal keys one second apart give the curve a length, so a looping state has a period,
    // while the value is the same at whatever time it is sampled.
    static AnimationCurve Constant(float value)
    {
        AnimationCurve curve;
        const Keyframe keys[2] = {Keyframe(0.0f, value), Keyframe(1.0f, value)};
        curve.Assign(keys, 2);
        return curve;
    }
    static AnimationCurve Line(float from, float to)
    {
        AnimationCurve curve;
        Keyframe keys[2] = {Keyframe(0.0f, from), Keyframe(1.0f, to)};
        // The keys are one second apart, so the difference in value is also the slope. Setting it
        // on both sides makes the segment straight, and its value at 0.5 is the exact midpoint.
        keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = to - from;
        curve.Assign(keys, 2);
        return curve;
    }
    // A clip moving path's x to a constant.
    AnimationClip* PositionClip(const char* path, float x)
    {
        AnimationClip* clip = Make<AnimationClip>();
        // All three components get a curve, with y and z at zero, so the clip drives the whole
        // position vector and tests need to compare only x.
        const AnimationCurve c = Constant(x);
        const AnimationCurve zero = Constant(0.0f);
        clip->SetCurve(path, 4, PPtr<MonoScript>(), "m_LocalPosition.x", &c);
        clip->SetCurve(path, 4, PPtr<MonoScript>(), "m_LocalPosition.y", &zero);
        clip->SetCurve(path, 4, PPtr<MonoScript>(), "m_LocalPosition.z", &zero);
        return clip;
    }
    AnimationState& Play(AnimationClip* clip, const char* name, float weight, int layer = 0)
    {
        // The state is enabled and weighted directly, with no fade, so it counts fully in the next
        // sample. The returned reference lets a test still change its time, blend mode or mixing
        // before sampling.
        AnimationState& state = m_Animation->CreateState(name, clip, kWrapModeLoop);
        state.SetEnabled(true);
        state.SetWeight(weight);
        state.SetLayer(layer);
        return state;
    }

    Transform* m_Root = nullptr;
    Animation* m_Animation = nullptr;
};

TEST_F(AnimationSamplingTest, BindingTableDropsUnboundPathsAndSharesKeys)
{
    Transform* arm = MakeTransform("arm", m_Root);
    // No transform has this path, so the clip's position curves find no target, while its scale
    // curves on the arm still bind.
    AnimationClip* first = PositionClip("missing", 5.0f);
    const AnimationCurve c = Constant(2.0f);
    first->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalScale.x", &c);
    first->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalScale.y", &c);
    first->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalScale.z", &c);
    AnimationClip* second = PositionClip("arm", 3.0f);
    second->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalScale.x", &c);
    second->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalScale.y", &c);
    second->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalScale.z", &c);
    Play(first, "a", 1.0f);
    Play(second, "b", 1.0f);
    m_Animation->SampleInternal();
    // "missing" position dropped; arm scale shared by both clips; arm position from the second.
    ASSERT_EQ(m_Animation->GetBoundCurves().size(), 2u);
    EXPECT_EQ(m_Animation->GetBoundCurves()[0].type, static_cast<uint32_t>(kBindTransformScale));
    EXPECT_EQ(m_Animation->GetBoundCurves()[1].type, static_cast<uint32_t>(kBindTransformPosition));
    EXPECT_EQ(m_Animation->GetTransformChangeFlags(), 1 | 8);
    // Two properties are bound on the arm, yet the transform is listed once.
    ASSERT_EQ(m_Animation->GetAnimatedTransforms().size(), 1u);
    EXPECT_EQ(m_Animation->GetAnimatedTransforms()[0], arm);
    EXPECT_EQ(arm->GetUnusedAssetMarks(), 0);
    // Both states have weight 1, but only the second animates the arm's position, so the result is
    // 3 and is not diluted by the first. Both agree on the scale, which stays 2.
    EXPECT_NEAR(arm->GetLocalPosition().x, 3.0f, 1e-5f);
    EXPECT_NEAR(arm->GetLocalScale().y, 2.0f, 1e-5f);
}

TEST_F(AnimationSamplingTest, LayerWeights)
{
    // A topWeight of zero selects the lone-state scene: bottomWeight becomes the weight of that
    // one state, and the expected value is replaced by 10 below.
    struct Case
    {
        const char* name;
        float topWeight, bottomWeight;
        bool disabledBetween;
        float expected;
    } cases[] = {
        {"single partial state drives fully", 0.0f, 0.3f, false, 0.0f},
        {"full top layer takes all", 1.0f, 1.0f, false, 10.0f},
        {"quarter top leaves the rest", 0.25f, 1.0f, false, 0.25f * 10.0f},
        // A state between the layers that does not animate the property still ends the top
        // layer's run: the bottom state compares with it and joins the top group.
        {"non-contributing state merges layers", 1.0f, 1.0f, true, 5.0f},
    };
    for (const Case& c : cases)
    {
        // The list holds raw pointers, so the states are freed first and the list is emptied
        // afterwards; clearing alone would lose them, and sampling before the clear would use
        // freed states.
        for (AnimationState* state : m_Animation->GetStates())
            delete state;
        m_Animation->GetStates().clear();
        // The arm is made in the first case and reused, so it still holds the previous result
        // until the new sample overwrites it.
        Transform* arm = m_Root->FindRelativeTransformWithPath("arm");
        if (arm == nullptr)
            arm = MakeTransform("arm", m_Root);
        AnimationClip* top = PositionClip("arm", 10.0f);
        AnimationClip* bottom = PositionClip("arm", 0.0f);
        if (c.topWeight > 0.0f)
            Play(top, "top", c.topWeight, 2);
        if (c.disabledBetween)
        {
            // This state is enabled at full weight but its path matches no transform, so it adds
            // no value and matters only through its place in the sorted order.
            Play(PositionClip("elsewhere", 99.0f), "off", 1.0f, 0);
            Play(bottom, "bottom", c.bottomWeight, 0);
            // Sorted: top (2), then equal layers by name descending: off, bottom.
        }
        else
        {
            Play(bottom, "bottom", c.bottomWeight, 0);
        }
        if (c.topWeight == 0.0f)
        {
            // One state alone at a partial weight.
            for (AnimationState* state : m_Animation->GetStates())
                delete state;
            m_Animation->GetStates().clear();
            // The clip worth 10 now plays alone at weight 0.3. The result must be 10 and not 3,
            // because a lone state is normalised by its own weight.
            Play(top, "top", c.bottomWeight, 0);
        }
        m_Animation->SampleInternal();
        // With a quarter on top, 10 * 0.25 + 0 * 0.75 gives 2.5. When the two layers merge into
        // one group, equal weights average instead: (10 + 0) / 2 = 5.
        const float expected = c.topWeight == 0.0f ? 10.0f : c.expected;
        EXPECT_NEAR(arm->GetLocalPosition().x, expected, 1e-4f) << c.name;
    }
}

// Two layers of n states each: the top one's weights sum to a half, so the bottom one shares the
// other half. Up to the active-state limit (10 + 10) and past it (20 + 20, the general blend).
TEST_F(AnimationSamplingTest, LayerWeightsOverManyStates)
{
    Transform* arm = MakeTransform("arm", m_Root);
    for (int n : {10, 20})
    {
        for (AnimationState* state : m_Animation->GetStates())
            delete state;
        m_Animation->GetStates().clear();
        float expected = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const std::string top = "top" + std::to_string(i), bottom = "bottom" + std::to_string(i);
            // Each top state has weight 0.5 / n, so the layer sums to a half whatever n is. For n
            // = 10 the values 0 to 9 add 45 * 0.05 = 2.25; for n = 20 they add 190 * 0.025 = 4.75.
            Play(PositionClip("arm", static_cast<float>(i)), top.c_str(), 0.5f / static_cast<float>(n), 1);
            Play(PositionClip("arm", 100.0f), bottom.c_str(), 1.0f, 0);
            expected += static_cast<float>(i) * 0.5f / static_cast<float>(n);
        }
        // The bottom states have weight 1 each but share only the remaining half, and as they all
        // hold 100 they add 50 together. The totals are 52.25 and 54.75.
        expected += 50.0f;
        m_Animation->SampleInternal();
        EXPECT_NEAR(arm->GetLocalPosition().x, expected, 1e-3f) << n << " states a layer";
    }
}

TEST_F(AnimationSamplingTest, RotationsBlendAlongTheShortArcAndAdditiveClamps)
{
    Transform* arm = MakeTransform("arm", m_Root);
    // A quaternion is animated as four separate component curves, so the lambda writes each of
    // them as a constant and keeps the sign it was given.
    auto rotationClip = [&](const Quaternionf& q) {
        AnimationClip* clip = Make<AnimationClip>();
        const float values[4] = {q.x, q.y, q.z, q.w};
        const char* names[4] = {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z", "m_LocalRotation.w"};
        for (int i = 0; i < 4; ++i)
        {
            const AnimationCurve curve = Constant(values[i]);
            clip->SetCurve("arm", 4, PPtr<MonoScript>(), names[i], &curve);
        }
        return clip;
    };
    // 0 and 90 degrees about z, the second written with the opposite sign.
    const float h = std::sqrt(0.5f);
    // h is both the sine and cosine of 45 degrees, half of the 90 degree turn. The second
    // quaternion has a negative dot product with the first, so its sign must be flipped before
    // blending, or the result would follow the long way round.
    Play(rotationClip(Quaternionf(0, 0, 0, 1)), "a", 0.5f);
    Play(rotationClip(Quaternionf(0, 0, -h, -h)), "b", 0.5f);
    m_Animation->SampleInternal();
    const Quaternionf r = arm->GetLocalRotation();
    // Halfway lies 45 degrees, whose half angle is pi / 8: z is about 0.383 and w about 0.924.
    // Absolute values are compared because both signs describe the same rotation.
    EXPECT_NEAR(std::fabs(r.z), std::sin(M_PI / 8), 1e-4f);
    EXPECT_NEAR(std::fabs(r.w), std::cos(M_PI / 8), 1e-4f);

    // An additive state of weight 2 acts as 1 relative to its first key.
    for (AnimationState* state : m_Animation->GetStates())
        delete state;
    m_Animation->GetStates().clear();
    Play(PositionClip("arm", 1.0f), "base", 1.0f);
    AnimationClip* offset = Make<AnimationClip>();
    const AnimationCurve line = Line(0.0f, 4.0f);
    const AnimationCurve zero = Constant(0.0f);
    offset->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalPosition.x", &line);
    offset->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalPosition.y", &zero);
    offset->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalPosition.z", &zero);
    AnimationState& additive = Play(offset, "add", 2.0f);
    additive.SetBlendMode(AnimationState::kAdditiveBlend);
    // At 0.5 the line is at 2, which is 2 above its first key. With the weight clamped to 1 the
    // base of 1 becomes 3; an unclamped weight of 2 would give 5. The additive state takes no
    // share away from the base.
    additive.SetTime(0.5f);
    m_Animation->SampleInternal();
    EXPECT_NEAR(arm->GetLocalPosition().x, 1.0f + 2.0f, 1e-4f);
}

TEST_F(AnimationSamplingTest, MixingTransformsAndOptimisedAgreesWithGeneric)
{
    Transform* arm = MakeTransform("arm", m_Root);
    Transform* leg = MakeTransform("leg", m_Root);
    AnimationClip* clip = PositionClip("arm", 1.0f);
    const AnimationCurve c = Constant(2.0f);
    clip->SetCurve("leg", 4, PPtr<MonoScript>(), "m_LocalPosition.x", &c);
    clip->SetCurve("leg", 4, PPtr<MonoScript>(), "m_LocalPosition.y", &c);
    clip->SetCurve("leg", 4, PPtr<MonoScript>(), "m_LocalPosition.z", &c);
    AnimationState& state = Play(clip, "a", 1.0f);
    // The mixing transform limits the state to the leg, although its clip animates the arm as
    // well.
    state.AddMixingTransform(leg, false);
    m_Animation->SampleInternal();
    ASSERT_EQ(m_Animation->GetBoundCurves().size(), 2u);
    // A state's curves line up with the bound curve table, and a null entry means the state does
    // not drive that slot. Here slot 0 is the arm, which therefore keeps its position of 0.
    EXPECT_EQ(state.GetCurves()[0], nullptr);
    EXPECT_NE(state.GetCurves()[1], nullptr);
    EXPECT_EQ(arm->GetLocalPosition().x, 0.0f);
    EXPECT_EQ(leg->GetLocalPosition().x, 2.0f);

    // A random scene: the optimised pass against the generic one.
    for (AnimationState* s : m_Animation->GetStates())
        delete s;
    m_Animation->GetStates().clear();
    // The fixed seed repeats the same values and weights on each run, so a mismatch can be
    // reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 6; ++i)
    {
        AnimationClip* random_clip = PositionClip(i % 2 == 0 ? "arm" : "leg", unit(random) * 10.0f);
        // Taking i modulo 2 for the target and modulo 3 for the layer gives each of the three
        // layers one arm clip and one leg clip.
        Play(random_clip, ("s" + std::to_string(i)).c_str(), unit(random), i % 3);
    }
    m_Animation->SampleInternal();
    ASSERT_GT(m_Animation->GetActiveStateCount(), 0);
    const Vector3f optimisedArm = arm->GetLocalPosition();
    const Vector3f optimisedLeg = leg->GetLocalPosition();
    // The optimised results were copied out above, so the positions can be zeroed; equal values
    // afterwards then have to come from the generic pass itself.
    arm->GetLocalPositionForWriting() = Vector3f(0, 0, 0);
    leg->GetLocalPositionForWriting() = Vector3f(0, 0, 0);
    // This blends the states that the preceding sample left active, so it has to run after
    // SampleInternal and before the state list changes.
    m_Animation->BlendGeneric();
    EXPECT_NEAR(arm->GetLocalPosition().x, optimisedArm.x, 1e-4f);
    EXPECT_NEAR(leg->GetLocalPosition().x, optimisedLeg.x, 1e-4f);
}
TEST_F(AnimationSamplingTest, BehaviourEnabledBindsAsBoolAndDestructionRebinds)
{
    Skybox* skybox = Attach<Skybox>(*m_Root->GetGameObject());
    struct Case
    {
        // The blended float becomes a flag by its size, not its sign: -0.5 enables, while 0.0005
        // is close enough to zero to disable.
        float value;
        bool enabled;
    } cases[] = {{0.5f, true}, {0.0005f, false}, {-0.5f, true}, {0.0f, false}};
    for (const Case& c : cases)
    {
        for (AnimationState* state : m_Animation->GetStates())
            delete state;
        m_Animation->GetStates().clear();
        AnimationClip* clip = Make<AnimationClip>();
        const AnimationCurve curve = Constant(c.value);
        clip->SetCurve("", 45, PPtr<MonoScript>(), "m_Enabled", &curve);
        Play(clip, "a", 1.0f);
        m_Animation->SampleInternal();
        ASSERT_EQ(m_Animation->GetBoundCurves().size(), 1u);
        EXPECT_EQ(m_Animation->GetBoundCurves()[0].type, static_cast<uint32_t>(kBindBool));
        EXPECT_EQ(skybox->GetEnabled(), c.enabled) << c.value;
    }

    // The destroyed-component observer drops every binding; the next sample binds again.
    Animation::OnBoundObjectDestroyed(skybox, m_Animation);
    // The observer is called directly and the skybox still exists, so only the bindings go away.
    // The states must lose their curve arrays too, since those are indexed by the table that was
    // just emptied.
    EXPECT_TRUE(m_Animation->GetBoundCurves().empty());
    EXPECT_EQ(m_Animation->GetStates()[0]->GetCurves(), nullptr);
    // The next sample finds an empty table and builds it again, and the still attached skybox is
    // bound as before.
    m_Animation->SampleInternal();
    EXPECT_EQ(m_Animation->GetBoundCurves().size(), 1u);
}

TEST_F(AnimationSamplingTest, DestroyingAnAnimatedComponentReachesTheObserverThroughTheNotificationManager)
{
    // The manager is put in place before the first sample, so it is there both when the components
    // are bound and when one is destroyed.
    NotificationManager* notifications = Make<NotificationManager>();
    SetManagerInContext(kNotificationManager, notifications);
    Skybox* skybox = Attach<Skybox>(*m_Root->GetGameObject());
    AnimationClip* clip = PositionClip("", 2.0f);
    const AnimationCurve on = Constant(1.0f);
    clip->SetCurve("", 45, PPtr<MonoScript>(), "m_Enabled", &on);
    Play(clip, "a", 1.0f);
    m_Animation->SampleInternal();
    // The position channel and the behaviour's flag.
    ASSERT_EQ(m_Animation->GetBoundCurves().size(), 2u);

    // Destroyed as a script's destroy does it: out of its game object, then freed.
    Forget(skybox);
    DestroyObjectImmediate(skybox, true);
    // Unlike the direct observer call in the previous test, the table is emptied here by the
    // destruction itself. Keeping the entry would leave a binding to a freed component.
    EXPECT_TRUE(m_Animation->GetBoundCurves().empty());
    m_Animation->SampleInternal();
    // After rebinding only the position is left, because the flag's component no longer exists,
    // and the position is still driven to 2.
    EXPECT_EQ(m_Animation->GetBoundCurves().size(), 1u);
    EXPECT_EQ(2.0f, m_Root->GetLocalPosition().x);
    // The context slot is reset so that it does not keep pointing at this test's manager once the
    // test has ended.
    SetManagerInContext(kNotificationManager, nullptr);
}
} // namespace
