/*
 * Checks how animation curves are resolved to their targets and then written. The first cases hash
 * a binding and resolve it against a hierarchy into a BoundCurve, whose value is either an address
 * inside a component or, for materials, a material index stored in the pointer. The later cases
 * run SampleAnimationClip from end to end, first on transforms, then on a renderer's material and
 * a small component class registered for the test. Cases that fill the property name table or
 * replace the graphics device run in a fresh process, so their global state does not reach the
 * other tests.
 */
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationTestSupport.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// A component with one animatable float that notes every after-load notice.
class NoticedComponent : public Tovak::Component
{
    // The number must match the class ID used to register and create the component and to address
    // its curve in the material test at the end.
    DECLARE_OBJECT_CLASS(NoticedComponent, Tovak::Component, 208)
    DECLARE_OBJECT_SERIALIZE()
public:
    NoticedComponent(MemoryLabel label, ObjectCreationMode mode) : Tovak::Component(label, mode) {}
    // Does nothing but record the mode, so the length of the list is the number of notices
    // received.
    void AfterLoad(int mode) override { notices.push_back(mode); }

    float m_Amount = 0.0f;
    std::vector<int> notices;
};

template <class TransferFunction>
void NoticedComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // This string is the attribute name that the curve on class 208 uses, so the two have to
    // change together.
    transfer.Transfer(m_Amount, "m_Amount");
}
IMPLEMENT_OBJECT_SERIALIZE(NoticedComponent)

void RegisterNoticedComponentClass()
{
    RegisterClassAfterBase<NoticedComponent>(&RegisterComponentClass, false);
}

class AnimationBindingTest : public AnimationHierarchyTest
{
protected:
    // Builds a straight line over one second. The keys are 1 apart in time, so the slope is simply
    // to - from, and equal slopes at both ends keep the cubic between them straight: Line(0, 2)
    // gives 1 at time 0.5.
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
    // The empty path hashes to 0, so this value comes from the attribute's hash and the class ID
    // alone.
    EXPECT_EQ(ComputeBindingHash("", "m_LocalPosition", 4), 0x05D9BE6Au);
    // The XOR of a path with itself and class 0 or 1 lands on the reserved keys.
    EXPECT_EQ(ComputeBindingHash("a", "a", 0), 2u);
    EXPECT_EQ(ComputeBindingHash("a", "a", 1), 2u);
    // The two equal hashes cancel and leave the class ID: 0 and 1 are both moved to 2, while 3 is
    // not reserved and comes back unchanged.
    EXPECT_EQ(ComputeBindingHash("a", "a", 3), 3u);

    AnimationBindingTable table;
    InitAnimationBindingTable(table);
    CurveBinding first;
    first.path = "arm";
    first.classID = 4;
    first.attribute = "m_LocalPosition";
    first.hash = ComputeBindingHash(first.path, first.attribute, first.classID);
    // A std::string gives the same text at another address, so the refused insert below shows that
    // the table compares paths by their characters and not by pointer.
    const std::string samePath = "arm";
    CurveBinding second = first;
    second.path = samePath.c_str();
    // The index is not part of a binding's identity: this entry still counts as a duplicate of the
    // first, although its index differs.
    second.index = 7;
    EXPECT_TRUE(table.insert(first).second);
    EXPECT_FALSE(table.insert(second).second);
    CurveBinding other = first;
    other.attribute = "m_LocalScale";
    // The hash is a plain field that was copied from the first binding, so it has to be computed
    // again after the attribute changes.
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
    // Compares addresses, not values: the binding must point at the transform's own storage, or
    // writes through it would be lost.
    EXPECT_EQ(bound.value, &arm->GetLocalRotationForWriting());
    EXPECT_EQ(bound.targetObject, arm);

    // One component of a channel binds as a float inside the transform.
    binding.attribute = "m_LocalPosition.y";
    ASSERT_TRUE(BindCurveDirect(cache, binding, *root, bound));
    EXPECT_EQ(bound.type, static_cast<uint32_t>(kBindFloat));
    EXPECT_EQ(bound.value, &arm->GetLocalPositionForWriting().y);

    binding.path = "nobody";
    EXPECT_FALSE(BindCurveDirect(cache, binding, *root, bound));
    // The empty path means the root itself, so the next two failures come from the attribute and
    // the class, not from a missing object.
    binding.path = "";
    binding.attribute = "m_Father";
    EXPECT_FALSE(BindCurveDirect(cache, binding, *root, bound));
    binding.classID = 23;
    binding.attribute = "m_LocalPosition";
    EXPECT_FALSE(BindCurveDirect(cache, binding, *root, bound));

    struct Case
    {
        // An optional "[n]." picks the material, 0 if absent, then comes the property name. The
        // suffix selects the kind and the component: r or x is 0, g or y is 1, a is 3. For
        // textures, scale.y is component 1 and offset.x is component 2, since the two scale values
        // come before the offset.
        const char* attribute;
        bool binds;
        // Looked at only when binds is true; the zeros in the failing rows are fillers.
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
        uint64_t type = 0;
        ASSERT_EQ(BindProperty(cache, 21, *root, c.attribute, value, type), c.binds) << c.attribute;
        if (!c.binds)
            continue;
        BoundCurve material;
        // Kind and component are packed into the type word, so a BoundCurve given just that word
        // can decode them.
        material.type = type;
        EXPECT_EQ(material.GetKind(), c.kind) << c.attribute;
        EXPECT_EQ(material.GetMaterialComponent(), c.component) << c.attribute;
        // For a material the pointer holds the material index rather than an address, so
        // "[1]._Color.a" gives the pointer value 1. It must not be dereferenced.
        EXPECT_EQ(reinterpret_cast<intptr_t>(value), c.index) << c.attribute;
    }
}

// A material binding keeps the whole property ID: the category bits of the built-ins and ordinary
// IDs past 2^20, so a curve writes the property it was bound to.
TEST_F(AnimationBindingTest, MaterialBindingsKeepTheWholePropertyID)
{
    // Kept apart because the loop below interns names until an ID passes a million, which would
    // stay in the name table for the tests that follow.
    EXPECT_IN_FRESH_PROCESS({
        Transform* root = MakeTransform("root");
        BindingTypeTreeCache cache;
        FastPropertyName name;
        char text[32];
        for (int i = 0; name.index < (1 << 20) + 3; ++i)
        {
            // Goes on interning new names until an ID reaches 2^20 + 3 = 1048579, which no longer
            // fits in 20 bits. The buffer keeps the last name, and the first case below uses it.
            std::snprintf(text, sizeof(text), "_Crowded%d", i);
            name.Init(text);
        }
        struct IDCase
        {
            std::string property;
            // The category bits expected in the bound ID, 0 for an ordinary name.
            uint32_t category;
        };
        const IDCase cases[] = {
            {text, 0u},
            {BuiltinShaderParamNames::GetVectorName(1), FastPropertyName::kBuiltinVector},
            {BuiltinShaderParamNames::GetMatrixName(1), FastPropertyName::kBuiltinMatrix},
            {BuiltinShaderParamNames::GetTexEnvName(1), FastPropertyName::kBuiltinTexEnv},
        };
        for (const IDCase& c : cases)
        {
            FastPropertyName expected;
            // Looks the bare name up separately, so the ID taken from the binding is compared with
            // the one that other users of the name get.
            expected.Init(c.property.c_str());
            // Prefix and suffix give material index 2 and component 3, so the property ID has to
            // share the type word with a nonzero component and still come out whole.
            const std::string attribute = "[2]." + c.property + ".a";
            BoundCurve bound;
            ASSERT_TRUE(BindProperty(cache, 21, *root, attribute.c_str(), bound.value, bound.type)) << attribute;
            EXPECT_EQ(bound.GetKind(), kBindMaterialColor) << attribute;
            EXPECT_EQ(bound.GetMaterialComponent(), 3) << attribute;
            EXPECT_EQ(bound.GetMaterialPropertyID(), expected.index) << attribute;
            EXPECT_EQ(static_cast<uint32_t>(bound.GetMaterialPropertyID()) & FastPropertyName::kCategoryMask,
                      c.category)
                << attribute;
            EXPECT_EQ(reinterpret_cast<intptr_t>(bound.value), 2) << attribute;
        }
        EXPECT_GE(name.index, 1 << 20);
        FastPropertyName::CleanupNames();
    });
}

TEST_F(AnimationBindingTest, SampleAnimationClipWritesMultiKeyCurvesOnly)
{
    Transform* root = MakeTransform("root");
    Transform* arm = MakeTransform("arm", root);
    AnimationClip* clip = Make<AnimationClip>();
    // Runs from 0 to 2 in one second, so at time 0.5 the arm's channels are expected at 1.
    const AnimationCurve x = Line(0.0f, 2.0f);
    clip->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalPosition.x", &x);
    clip->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalPosition.y", &x);
    clip->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalPosition.z", &x);
    AnimationCurve single;
    const Keyframe key(0.0f, 5.0f);
    single.Assign(&key, 1);
    // The single key holds 5 while the root's scale is set to 1 below, so a write by mistake would
    // be visible.
    clip->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalScale.x", &single);
    clip->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalScale.y", &single);
    clip->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalScale.z", &single);
    // No object has this path. Sampling has to pass over the curve and still write the others.
    clip->SetCurve("missing", 4, PPtr<MonoScript>(), "m_LocalPosition.x", &x);

    root->SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    SampleAnimationClip(*root->GetGameObject(), *clip, 0.5f, kWrapModeOnce);
    EXPECT_NEAR(arm->GetLocalPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(arm->GetLocalPosition().z, 1.0f, 1e-5f);
    EXPECT_EQ(root->GetLocalScale().x, 1.0f);
    // Once clamps past the end.
    SampleAnimationClip(*root->GetGameObject(), *clip, 3.0f, kWrapModeOnce);
    // Time 3 is held at the last key, at time 1, where the line has reached 2.
    EXPECT_NEAR(arm->GetLocalPosition().y, 2.0f, 1e-5f);
}

// Through the renderer: the renderer's own copy of its material is written, the shared one is not;
// every written component hears after-load mode 0 once per written curve.
TEST(AnimationBindingFresh, SampleAnimationClipWritesMaterialCopiesAndNotifiesComponents)
{
    // A plain TEST without a fixture, so that all set-up happens inside the new process: class 208
    // is registered ahead of the shared initialisation, and the recording device is installed
    // before a renderer or material exists. At time 0.5 the rising curve gives 0.5, which the
    // renderer's own material receives while the shared one keeps 0.25. Only one curve drives the
    // noticed component, so each sample adds one notice.
    EXPECT_IN_FRESH_PROCESS({
        RegisterClassCallbacks(208, &RegisterNoticedComponentClass, nullptr, nullptr);
        EnsureGameObjectTestsInitialized();
        Transform::InitializeClass();
        RecordingGfxDevice device;
        SetGfxDevice(&device);
        Tovak::GameObject* gameObject = CreateGameObject("root", "Transform", "MeshRenderer", nullptr);
        ASSERT_NE(gameObject, nullptr);
        auto* noticed = static_cast<NoticedComponent*>(
            CreateObjectOfClass(208, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(noticed, nullptr);
        gameObject->AddComponentInternal(*noticed);
        Renderer* renderer = gameObject->QueryComponent<Renderer>();
        auto* shared = static_cast<Tovak::Material*>(CreateObjectOfClass(21, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(shared, nullptr);
        FastPropertyName shininess;
        shininess.Init("_Shininess");
        FastPropertyName color;
        color.Init("_Color");
        shared->SetFloat(shininess, 0.25f);
        shared->SetColor(color, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Tovak::Material>(shared), 0);

        auto line = [](float from, float to) {
            // Repeats Line from the fixture above, which is a protected member and out of reach
            // for a test without that fixture.
            AnimationCurve curve;
            Keyframe keys[2] = {Keyframe(0.0f, from), Keyframe(1.0f, to)};
            keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = to - from;
            curve.Assign(keys, 2);
            return curve;
        };
        auto* clip = static_cast<AnimationClip*>(CreateObjectOfClass(74, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(clip, nullptr);
        const AnimationCurve rising = line(0.0f, 1.0f);
        AnimationCurve single;
        const Keyframe key(0.0f, 9.0f);
        single.Assign(&key, 1);
        clip->SetCurve("", 21, PPtr<MonoScript>(), "_Shininess", &rising);
        clip->SetCurve("", 21, PPtr<MonoScript>(), "_Color.g", &rising);
        clip->SetCurve("", 21, PPtr<MonoScript>(), "_Color.b", &single);
        clip->SetCurve("", 208, PPtr<MonoScript>(), "m_Amount", &rising);

        noticed->notices.clear(); // what adding the component told it
        SampleAnimationClip(*gameObject, *clip, 0.5f, kWrapModeOnce);
        Tovak::Material* own = renderer->GetMaterial(0).Resolve();
        ASSERT_NE(own, nullptr);
        ASSERT_NE(own, shared);
        EXPECT_NEAR(own->GetFloat(shininess), 0.5f, 1e-5f);
        EXPECT_NEAR(own->GetColor(color).g, 0.5f, 1e-5f);
        EXPECT_EQ(own->GetColor(color).b, 0.5f); // a single key is never written
        EXPECT_EQ(shared->GetFloat(shininess), 0.25f);
        EXPECT_NEAR(noticed->m_Amount, 0.5f, 1e-5f);
        EXPECT_EQ(noticed->notices, std::vector<int>{0});

        // A second sample reuses the copy.
        SampleAnimationClip(*gameObject, *clip, 1.0f, kWrapModeOnce);
        EXPECT_EQ(renderer->GetMaterial(0).Resolve(), own);
        EXPECT_NEAR(own->GetFloat(shininess), 1.0f, 1e-5f);
        EXPECT_EQ(noticed->notices, (std::vector<int>{0, 0}));
        SetGfxDevice(nullptr);
    });
}
} // namespace
