#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationTestSupport.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class AnimationBindingTest : public AnimationHierarchyTest
{
protected:
    static AnimationCurve Line(float from, float to)
    {
        AnimationCurve curve;
        Keyframe keys[2] = {Keyframe(0.0f, from), Keyframe(1.0f, to)};
        keys[0].outSlope = keys[1].inSlope = to - from;
        keys[0].inSlope = keys[1].outSlope = to - from;
        curve.Assign(keys, 2);
        return curve;
    }
};

TEST(AnimationBindingHash, ElfHashAndReservedValues)
{
    EXPECT_EQ(ComputeStringHash(""), 0u);
    EXPECT_EQ(ComputeBindingHash("", "m_LocalPosition", 4), 0x05D9BE6Au);
    // The XOR of a path with itself and class 0 or 1 lands on the reserved keys.
    EXPECT_EQ(ComputeBindingHash("a", "a", 0), 2u);
    EXPECT_EQ(ComputeBindingHash("a", "a", 1), 2u);
    EXPECT_EQ(ComputeBindingHash("a", "a", 3), 3u);

    AnimationBindingTable table;
    InitAnimationBindingTable(table);
    CurveBinding first;
    first.path = "arm";
    first.classID = 4;
    first.attribute = "m_LocalPosition";
    first.hash = ComputeBindingHash(first.path, first.attribute, first.classID);
    const std::string samePath = "arm";
    CurveBinding second = first;
    second.path = samePath.c_str();
    second.index = 7;
    EXPECT_TRUE(table.insert(first).second);
    EXPECT_FALSE(table.insert(second).second);
    CurveBinding other = first;
    other.attribute = "m_LocalScale";
    other.hash = ComputeBindingHash(other.path, other.attribute, other.classID);
    EXPECT_TRUE(table.insert(other).second);
    EXPECT_EQ(table.size(), 2u);
}

TEST_F(AnimationBindingTest, BindsTransformChannelsFieldsAndMaterialAttributes)
{
    Transform* root = MakeTransform("root");
    Transform* arm = MakeTransform("arm", root);
    BindingTypeTreeCache& cache = GetBindingTypeTreeCache();
    BoundCurve bound;
    CurveBinding binding;
    binding.path = "arm";
    binding.classID = 4;
    binding.attribute = "m_LocalRotation";
    ASSERT_TRUE(BindCurveDirect(cache, binding, *root, bound));
    EXPECT_EQ(bound.type, static_cast<uint32_t>(kBindTransformRotation));
    EXPECT_EQ(bound.value, &arm->GetLocalRotationForWriting());
    EXPECT_EQ(bound.targetObject, arm);

    // One component of a channel binds as a float inside the transform.
    binding.attribute = "m_LocalPosition.y";
    ASSERT_TRUE(BindCurveDirect(cache, binding, *root, bound));
    EXPECT_EQ(bound.type, static_cast<uint32_t>(kBindFloat));
    EXPECT_EQ(bound.value, &arm->GetLocalPositionForWriting().y);

    binding.path = "nobody";
    EXPECT_FALSE(BindCurveDirect(cache, binding, *root, bound));
    binding.path = "";
    binding.attribute = "m_Father";
    EXPECT_FALSE(BindCurveDirect(cache, binding, *root, bound));
    binding.classID = 23;
    binding.attribute = "m_LocalPosition";
    EXPECT_FALSE(BindCurveDirect(cache, binding, *root, bound));

    struct Case
    {
        const char* attribute;
        bool binds;
        int kind, component, index;
    } cases[] = {
        {"_Shininess", true, kBindMaterialFloat, 0, 0},
        {"[1]._Color.a", true, kBindMaterialColor, 3, 1},
        {"_Color.r", true, kBindMaterialColor, 0, 0},
        {"_Color.y", true, kBindMaterialColor, 1, 0},
        {"_MainTex.rotation", true, kBindMaterialTextureRotation, 0, 0},
        {"_MainTex.scale.y", true, kBindMaterialScaleOffset, 1, 0},
        {"[2]._MainTex.offset.x", true, kBindMaterialScaleOffset, 2, 2},
        {"_Color.q", false, 0, 0, 0},
        {"[3]", false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        void* value = nullptr;
        uint32_t type = 0;
        ASSERT_EQ(BindProperty(cache, 21, *root, c.attribute, value, type), c.binds) << c.attribute;
        if (!c.binds)
            continue;
        BoundCurve material;
        material.type = type;
        EXPECT_EQ(material.GetKind(), c.kind) << c.attribute;
        EXPECT_EQ(material.GetMaterialComponent(), c.component) << c.attribute;
        EXPECT_EQ(reinterpret_cast<intptr_t>(value), c.index) << c.attribute;
    }
}

TEST_F(AnimationBindingTest, SampleAnimationClipWritesMultiKeyCurvesOnly)
{
    Transform* root = MakeTransform("root");
    Transform* arm = MakeTransform("arm", root);
    AnimationClip* clip = Make<AnimationClip>();
    const AnimationCurve x = Line(0.0f, 2.0f);
    clip->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalPosition.x", &x);
    clip->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalPosition.y", &x);
    clip->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalPosition.z", &x);
    AnimationCurve single;
    const Keyframe key(0.0f, 5.0f);
    single.Assign(&key, 1);
    clip->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalScale.x", &single);
    clip->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalScale.y", &single);
    clip->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalScale.z", &single);
    clip->SetCurve("missing", 4, PPtr<MonoScript>(), "m_LocalPosition.x", &x);

    root->SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    SampleAnimationClip(*root->GetGameObject(), *clip, 0.5f, kWrapModeOnce);
    EXPECT_NEAR(arm->GetLocalPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(arm->GetLocalPosition().z, 1.0f, 1e-5f);
    EXPECT_EQ(root->GetLocalScale().x, 1.0f);
    // Once clamps past the end.
    SampleAnimationClip(*root->GetGameObject(), *clip, 3.0f, kWrapModeOnce);
    EXPECT_NEAR(arm->GetLocalPosition().y, 2.0f, 1e-5f);
}
} // namespace
