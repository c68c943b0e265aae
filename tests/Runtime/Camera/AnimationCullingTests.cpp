// Animation components culled by the renderers of their hierarchy or by a box the scene tests.
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "TestSupport/LogCapture.h"

namespace
{
class AnimationCullingTest : public LevelSceneFixture
{
protected:
    void SetUp() override
    {
        LevelSceneFixture::SetUp();
        m_Manager = NewTestObject<AnimationManager>();
        SetManagerInContext(kAnimationManager, m_Manager);
        m_Clip = NewTestObject<AnimationClip>();
        m_Clip->SetName("spin");
        m_Clip->SetWrapMode(kWrapModeLoop);
        AnimationCurve curve;
        const Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
        curve.Assign(keys, 2);
        // The empty path binds the curve to the animated object itself, whose local y is what Y
        // reads back.
        m_Clip->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalPosition.y", &curve);
    }
    void TearDown() override
    {
        LevelSceneFixture::TearDown();
        // The slot is emptied before the manager is destroyed, so the context does not keep a
        // pointer to a dead object.
        SetManagerInContext(kAnimationManager, nullptr);
        DestroyObjectImmediate(m_Manager);
        DestroyObjectImmediate(m_Clip);
    }

    // An animated object at the position, with a renderer when asked.
    Animation* NewAnimated(const char* name, bool withRenderer, const Vector3f& position, Transform* parent = nullptr)
    {
        Tovak::GameObject* gameObject = withRenderer ? CreateGameObject(name, "Transform", "TestRenderer", nullptr)
                                                     : CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        Transform* transform = gameObject->QueryComponent<Transform>();
        if (parent != nullptr)
            transform->SetParent(parent);
        // Set after parenting, so the object ends up at the given position whatever the parent's
        // own position is.
        transform->SetPosition(position);
        Animation* animation = static_cast<Animation*>(AddComponent(*gameObject, Animation::GetClassIDStatic(), nullptr, nullptr));
        animation->SetClips({PPtr<AnimationClip>(m_Clip)});
        return animation;
    }
    static float Y(Animation& animation)
    {
        return animation.GetGameObject()->QueryComponent<Transform>()->GetLocalPosition().y;
    }

    AnimationManager* m_Manager = nullptr;
    AnimationClip* m_Clip = nullptr;
};
} // namespace

TEST_F(AnimationCullingTest, RendererCulledComponentWaitsOffScreenAndSamplesWhenSeen)
{
    Camera* camera = NewCamera("cam");
    // The camera sees objects at positive z, so z = -50 puts this one behind it.
    Animation* animation = NewAnimated("a", true, Vector3f(0.0f, 0.0f, -50.0f));
    animation->SetCullingType(kCullingRendererVisibility);
    animation->PlayByName("spin", kStopLayerOthers);
    // A time away from 0 makes a sample visible: y would jump from 0 to 0.5.
    animation->GetState("spin")->SetTime(0.5f);
    ASSERT_EQ(1u, animation->GetCullingRenderers().size());
    Frame(*camera);
    EXPECT_FALSE(animation->IsVisible());
    EXPECT_FALSE(animation->GetManagerNode().IsInList());
    // The component is playing but not linked into the manager's list, so the update passes it by
    // and y stays 0.
    m_Manager->UpdateAnimations();
    EXPECT_EQ(0.0f, Y(*animation));

    // Into view: the renderer's verdict links and samples at once (at the state's time 0.5).
    animation->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
    Frame(*camera);
    EXPECT_TRUE(animation->IsVisible());
    EXPECT_TRUE(animation->GetManagerNode().IsInList());
    // UpdateAnimations has not been called since the move, so this sample was taken during the
    // frame itself.
    EXPECT_NEAR(0.5f, Y(*animation), 1e-4f);

    // A destroyed renderer leaves the list.
    TestRenderer* renderer = animation->GetGameObject()->QueryComponent<TestRenderer>();
    // The animation refers to renderers it does not own, so one that is destroyed must drop out of
    // its list.
    DestroyObjectImmediate(renderer);
    EXPECT_TRUE(animation->GetCullingRenderers().empty());
}

TEST_F(AnimationCullingTest, ClipBoundsWithoutBoundsTestAZeroBoxAtThePosition)
{
    Camera* camera = NewCamera("cam");
    // Neither object has a renderer, so visibility can come only from the box the scene tests.
    Animation* inside = NewAnimated("inside", false, Vector3f(0.0f, 0.0f, 10.0f));
    Animation* behind = NewAnimated("behind", false, Vector3f(0.0f, 0.0f, -10.0f));
    for (Animation* animation : {inside, behind})
    {
        animation->SetCullingType(kCullingClipBounds);
        animation->PlayByName("spin", kStopLayerOthers);
    }
    // Choosing a culling type that uses a box enters the animation in the scene's list.
    EXPECT_EQ(2, m_Scene->GetBoundsCulledAnimationCount());
    AABB bounds;
    inside->GetWorldCullingBounds(bounds);
    // The clip has no bounds yet, so the box is a single point at the object's position. It is
    // still tested: the point at z = 10 is seen, the one at z = -10 is not.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 10.0f), bounds.m_Center);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), bounds.m_Extent);
    Frame(*camera);
    EXPECT_TRUE(inside->IsVisible());
    EXPECT_FALSE(behind->IsVisible());
    // Unseen in the next frame: invisible again.
    inside->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    Frame(*camera);
    // This call delivers the change for boxes that were seen in an earlier frame and missed in
    // this one; it has to come after the frame.
    m_Scene->ReportBecameInvisible();
    EXPECT_FALSE(inside->IsVisible());
    EXPECT_FALSE(inside->GetManagerNode().IsInList());

    // Clip bounds and user bounds.
    m_Clip->SetBounds(AABB(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)));
    // The clip got its bounds while the animation was already using clip bounds; switching away
    // and back makes it take up the new box.
    inside->SetCullingType(kCullingNone);
    inside->SetCullingType(kCullingClipBounds);
    EXPECT_EQ(AABB(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)), inside->GetLocalCullingBounds());
    inside->SetUserAABB(AABB(Vector3f(0.0f, 2.0f, 0.0f), Vector3f(3.0f, 3.0f, 3.0f)));
    inside->SetCullingType(kCullingUserBounds);
    inside->GetWorldCullingBounds(bounds);
    // The local centre (0, 2, 0) is moved by the object's position (0, 0, -10), which gives (0, 2,
    // -10).
    EXPECT_EQ(Vector3f(0.0f, 2.0f, -10.0f), bounds.m_Center);
    inside->SetCullingType(kCullingNone);
    // No culling takes this animation off the scene's list, leaving just the one behind the
    // camera.
    EXPECT_EQ(1, m_Scene->GetBoundsCulledAnimationCount());
}

TEST_F(AnimationCullingTest, TwoAnimationsSharingARendererTurnTheLaterOneToNoCulling)
{
    Animation* parent = NewAnimated("parent", true, Vector3f(0.0f, 0.0f, 10.0f));
    Transform* parentTransform = parent->GetGameObject()->QueryComponent<Transform>();
    // The child also has an animation, but its culling type is not set yet, so it claims no
    // renderer at this point.
    NewAnimated("child", true, Vector3f(0.0f, 0.0f, 10.0f), parentTransform);
    parent->SetCullingType(kCullingRendererVisibility);
    // Called for its effect and not for its result: the culling renderers are gathered by the time
    // it returns.
    parent->GetStateCount();
    // The parent's own renderer and the child's.
    EXPECT_EQ(2u, parent->GetCullingRenderers().size());

    // An animation on the child's own object finds the child renderer owned.
    Tovak::GameObject* child = parentTransform->GetChild(0)->GetGameObject();
    Animation* second = child->QueryComponent<Animation>();
    LogCapture log;
    // The child's renderer already belongs to the parent's animation, and a renderer serves one
    // animation only, so the later one gives up culling.
    second->SetCullingType(kCullingRendererVisibility);
    second->GetStateCount();
    EXPECT_EQ(1u, log.Count("Multiple visibility culling animations in the same hierarchy, animation culling for "
                            "animation component in child will be turned off."));
    EXPECT_EQ(kCullingNone, second->GetCullingType());
    EXPECT_TRUE(second->GetCullingRenderers().empty());
    second->PlayByName("spin", kStopLayerOthers);
    // Without culling, playing links the component at once, with no frame needed to see it first.
    EXPECT_TRUE(second->GetManagerNode().IsInList());
    // The failed claim leaves the parent's list as it was.
    EXPECT_EQ(2u, parent->GetCullingRenderers().size());
}
