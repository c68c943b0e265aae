/*
 * Takes component renderers through their life in a scene: the pending walk that registers them,
 * culling by a camera, the visibility messages that follow, and removal. A new renderer is only
 * queued, so tests run Renderer::UpdateAllPendingRenderers or a whole Frame before they look at
 * scene nodes or cull. A renderer's scene handle is the index of its node, and -1 while it has
 * none. The later tests cover state kept by the renderer itself: material slots, subset indices,
 * cached bounds and the light probe position.
 */
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "TestSupport/LogCapture.h"

#include <cmath>

namespace
{
class RendererTest : public LevelSceneFixture
{
protected:

    // The renderer comes back queued but not registered. The default position lies 10 units along
    // +z, in front of a camera made by NewCamera; the custom matrix test uses -10 to get behind
    // it.
    TestRenderer* NewRenderer(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 10.0f))
    {
        // The order of the names matters: TestRenderer ends up at component index 1, which
        // DestroyedWithoutDeactivationLeavesTheScene relies on.
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "TestRenderer", "VisibilityRecorder", nullptr);
        // The instance ID is kept instead of the pointer, which would dangle when a test destroys
        // the object itself.
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        return gameObject->QueryComponent<TestRenderer>();
    }
    // Dereferences the query result directly, so the renderer's game object must carry a
    // VisibilityRecorder, as those from NewRenderer do.
    static VisibilityRecorder& Recorder(Renderer& renderer)
    {
        return *renderer.GetGameObject()->QueryComponent<VisibilityRecorder>();
    }

};
} // namespace

TEST_F(RendererTest, RegistrationWaitsForThePendingWalk)
{
    TestRenderer* renderer = NewRenderer("r");
    EXPECT_EQ(-1, renderer->GetSceneHandle());
    EXPECT_FALSE(renderer->IsVisibleInScene());
    Renderer::UpdateAllPendingRenderers();
    EXPECT_EQ(0, renderer->GetSceneHandle());
    EXPECT_EQ(renderer, m_Scene->GetNode(0).renderer);
    // Locked scenes refuse the registration silently.
    renderer->SetEnabled(false);
    // Disabling takes the node out at once, without another walk, because no culling or rendering
    // is under way.
    EXPECT_EQ(0, m_Scene->GetNodeCount());
    renderer->SetEnabled(true);
    // The lock covers just the walk. Unlocking afterwards does not register the renderer by
    // itself, so the handle is still -1.
    m_Scene->SetChangesLocked(true);
    Renderer::UpdateAllPendingRenderers();
    m_Scene->SetChangesLocked(false);
    EXPECT_EQ(-1, renderer->GetSceneHandle());
}

// Each handler records a name when the walk reaches its renderer, so the order vector shows both
// the sequence and how often each one was handled.
TEST_F(RendererTest, WalkOrderRequeueAndDestructionDuringTheWalk)
{
    TestRenderer* a = NewRenderer("a");
    TestRenderer* b = NewRenderer("b");
    TestRenderer* c = NewRenderer("c");
    std::vector<std::string> order;
    for (TestRenderer* r : {a, b, c})
        r->onUpdate = [&order](TestRenderer& self) { order.push_back(self.GetGameObject()->GetName()); };
    Renderer::UpdateAllPendingRenderers();
    // The walk takes the most recently queued renderer first: queued a, b, c, handled c, b, a.
    EXPECT_EQ((std::vector<std::string>{"c", "b", "a"}), order);

    // A renderer that queues itself again is handled once per walk.
    order.clear();
    a->onUpdate = [&order](TestRenderer& self) {
        order.push_back("a");
        // Runs while a is being handled. If the walk picked up this new entry in the same pass, it
        // would never end; the entry has to wait for the next walk.
        self.SetInPendingUpdateList(true);
    };
    a->SetInPendingUpdateList(true);
    Renderer::UpdateAllPendingRenderers();
    EXPECT_EQ(std::vector<std::string>{"a"}, order);
    EXPECT_TRUE(a->IsInPendingUpdateList());
    // Takes a off the list again so that the queue order set up below starts from an empty list.
    a->SetInPendingUpdateList(false);

    // c's update destroys b, queued behind it: the walk goes on safely without it.
    Tovak::GameObject* doomed = b->GetGameObject();
    c->onUpdate = [doomed](TestRenderer&) { DestroyObjectImmediate(doomed); };
    // Queued b, c, a, so handled a, c, b. The handler of b still records its name, so a "b" in the
    // result would show that the destroyed renderer was reached.
    b->SetInPendingUpdateList(true);
    c->SetInPendingUpdateList(true);
    a->SetInPendingUpdateList(true);
    order.clear();
    a->onUpdate = [&order](TestRenderer&) { order.push_back("a"); };
    Renderer::UpdateAllPendingRenderers();
    EXPECT_EQ(std::vector<std::string>{"a"}, order);
    // The first walk registered three nodes, and destroying b took one away.
    EXPECT_EQ(2, m_Scene->GetNodeCount());
}

TEST_F(RendererTest, CulledVisibleThenDisabledSendsBecameInvisibleOnce)
{
    Camera* camera = NewCamera("cam");
    TestRenderer* renderer = NewRenderer("r");
    Frame(*camera);
    ASSERT_EQ(1u, camera->GetVisibleNodes().size());
    EXPECT_EQ(renderer, camera->GetVisibleNodes()[0].renderer);
    EXPECT_TRUE(renderer->IsVisibleInScene());
    EXPECT_EQ(1, Recorder(*renderer).Count(kOnBecameVisible));
    // The message is sent during this call, not by the next cull. The frame further down checks
    // that the renderer's absence from the visible list does not send it a second time.
    renderer->SetEnabled(false);
    EXPECT_EQ(1, Recorder(*renderer).Count(kOnBecameInvisible));
    EXPECT_FALSE(renderer->IsVisibleInScene());
    Frame(*camera);
    EXPECT_EQ(1, Recorder(*renderer).Count(kOnBecameInvisible));
    EXPECT_TRUE(camera->GetVisibleNodes().empty());
}

TEST_F(RendererTest, CullingMaskLayersAndDisabledCameras)
{
    // Built by hand because the camera's own object needs a VisibilityRecorder to count OnPreCull.
    Tovak::GameObject* cameraObject = CreateGameObject("cam", "Transform", "Camera", "VisibilityRecorder", nullptr);
    m_Objects.push_back(cameraObject->GetInstanceID());
    Camera* camera = cameraObject->QueryComponent<Camera>();
    TestRenderer* renderer = NewRenderer("r");
    Renderer::UpdateAllPendingRenderers();

    // Mask 0: OnPreCull only; no terrain method exists without a scripting runtime.
    camera->SetCullingMask(0);
    camera->Cull();
    EXPECT_TRUE(camera->GetVisibleNodes().empty());
    EXPECT_EQ(1, cameraObject->QueryComponent<VisibilityRecorder>()->Count(kOnPreCull));

    camera->SetCullingMask(0xffffffffu);
    // Cull on a disabled camera leaves the list empty, while StandaloneCull works regardless of
    // the enabled state.
    camera->SetEnabled(false);
    camera->Cull();
    EXPECT_TRUE(camera->GetVisibleNodes().empty());
    camera->StandaloneCull();
    EXPECT_EQ(1u, camera->GetVisibleNodes().size());
    camera->SetEnabled(true);

    // Layer 8 culled at 50 along the view with a far clip of 1000.
    renderer->GetGameObject()->SetLayer(8);
    // With a z extent of 3 the bounds run from 57 to 63: wholly beyond the layer distance of 50,
    // yet well inside the far clip.
    renderer->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 60.0f));
    // A zero entry means no distance of its own for that layer. In planar mode it is replaced by
    // the far clip, so layer 0 reads 1000 below.
    float distances[32] = {};
    distances[8] = 50.0f;
    camera->SetLayerCullDistances(distances);
    camera->Cull();
    EXPECT_TRUE(camera->GetVisibleNodes().empty());
    CullingParameters p;
    camera->CalculateCullingParameters(p, false);
    EXPECT_EQ(kCullTypePlanarLayerDistances, p.cullType);
    EXPECT_FLOAT_EQ(1000.0f, p.layerFarCullDistances[0]);
    EXPECT_FLOAT_EQ(50.0f, p.layerFarCullDistances[8]);
    camera->SetLayerCullSpherical(true);
    // In spherical mode the zero stays zero in the parameters and sets no limit, so the renderer
    // at 60 is visible again.
    distances[8] = 0.0f;
    camera->SetLayerCullDistances(distances);
    camera->CalculateCullingParameters(p, false);
    EXPECT_EQ(kCullTypeSphericalLayerDistances, p.cullType);
    EXPECT_EQ(0.0f, p.layerFarCullDistances[8]);
    EXPECT_EQ(6, p.planeCount);
    camera->Cull();
    EXPECT_EQ(1u, camera->GetVisibleNodes().size());
}

// A point is inside when dot(normal, point) + distance is not negative. For z = -10 the near plane
// gives 10 - 0.3 = 9.7 and the far plane -10 + 1000 = 990. Half of the 60 degree view is 30, so
// the normal of plane 2 has a y part of cos 30, about 0.866.
TEST_F(RendererTest, ExtractProjectionPlanesOfAPerspectiveMatrix)
{
    Camera* camera = NewCamera("cam");
    Plane planes[6];
    ExtractProjectionPlanes(camera->GetProjectionMatrix(), planes);
    // Near plane at z = -0.3 in camera space, far at -1000, facing inwards.
    EXPECT_NEAR(0.0f, planes[4].normal.x, 1e-5f);
    EXPECT_NEAR(-1.0f, planes[4].normal.z, 1e-5f);
    EXPECT_NEAR(-0.3f, planes[4].distance, 1e-3f);
    EXPECT_NEAR(1.0f, planes[5].normal.z, 1e-5f);
    // The far plane comes from the small difference of two nearly equal matrix terms, which costs
    // float precision; hence a tolerance of 0.5 against 0.001 for the near plane.
    EXPECT_NEAR(1000.0f, planes[5].distance, 0.5f);
    for (const Plane& plane : planes)
        EXPECT_NEAR(1.0f, Magnitude(plane.normal), 1e-5f);
    // Side planes of a 60 degree vertical view.
    EXPECT_NEAR(std::cos(30.0f * 3.14159265f / 180.0f), planes[2].normal.y, 1e-4f);
}

TEST_F(RendererTest, CustomWorldToCameraMatrixKeepsTheMatrixPlanes)
{
    Camera* camera = NewCamera("cam");
    TestRenderer* renderer = NewRenderer("r", Vector3f(0.0f, 0.0f, -10.0f));
    Renderer::UpdateAllPendingRenderers();
    camera->Cull();
    EXPECT_TRUE(camera->GetVisibleNodes().empty());
    // A view turned around: the renderer behind the transform is now in view.
    Matrix4x4f view;
    // Camera space looks down -z, so with an identity view the world point z = -10 is 10 units in
    // front of the camera, whatever its transform says.
    view.SetIdentity();
    camera->SetWorldToCameraMatrix(view);
    camera->Cull();
    ASSERT_EQ(1u, camera->GetVisibleNodes().size());
    EXPECT_EQ(renderer, camera->GetVisibleNodes()[0].renderer);
    CullingParameters p;
    camera->CalculateCullingParameters(p, false);
    Plane planes[6];
    float offset = 0.0f;
    // The offset ties plane 5 to the far clip: far clip plus offset gives the distance of the
    // plane.
    camera->CalculateFrustumPlanes(planes, camera->GetWorldToClipMatrix(), camera->GetFar(), offset, false);
    EXPECT_NEAR(planes[5].distance - camera->GetFar(), offset, 1e-3f);
}

TEST_F(RendererTest, RecursiveCullingIsRefusedAndTheOuterPassCompletes)
{
    Camera* camera = NewCamera("cam");
    TestRenderer* renderer = NewRenderer("r");
    Renderer::UpdateAllPendingRenderers();
    // Must come after the walk, since before it the handle is -1 and names no node. The flag asks
    // the culler to send OnWillRenderObject for this node.
    m_Scene->GetNode(renderer->GetSceneHandle()).hasWillRenderObject = 1;
    // Statics, because the message handler below captures nothing.
    static Camera* s_Camera = nullptr;
    static int s_Depth = 0;
    s_Camera = camera;
    Recorder(*renderer).onMessage = [](RecordingComponent&, int id) {
        if (id == kOnWillRenderObject.messageID)
        {
            // Read before the inner Cull, so the expected 2 is the depth of the outer pass alone.
            s_Depth = GetCullingDepth();
            s_Camera->Cull();
        }
    };
    LogCapture log;
    camera->Cull();
    EXPECT_EQ(2, s_Depth);
    // The refused inner call must leave the depth balanced, or later code would believe that
    // culling is still going on.
    EXPECT_EQ(0, GetCullingDepth());
    EXPECT_EQ(1u, camera->GetVisibleNodes().size());
    int errors = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        errors += entry.message == "Recursive culling with the same camera is not possible";
    EXPECT_EQ(1, errors);
    // Detached so that a message sent after this point does not call Cull through the static
    // pointer.
    Recorder(*renderer).onMessage = nullptr;
}

TEST_F(RendererTest, DisablingFromOnWillRenderObjectIsDeferredAndDestroyingClearsTheNode)
{
    Camera* camera = NewCamera("cam");
    TestRenderer* a = NewRenderer("a");
    TestRenderer* b = NewRenderer("b");
    Renderer::UpdateAllPendingRenderers();
    m_Scene->GetNode(a->GetSceneHandle()).hasWillRenderObject = 1;
    static TestRenderer* s_Other = nullptr;
    s_Other = b;
    // The message for a arrives in the middle of the cull, so b is disabled while the visible list
    // and the node indices are in use.
    Recorder(*a).onMessage = [](RecordingComponent&, int id) {
        if (id == kOnWillRenderObject.messageID)
            s_Other->SetEnabled(false);
    };
    camera->Cull();
    // Disabled, not destroyed: stays in this frame's list; its node waits for the camera's end.
    EXPECT_EQ(2u, camera->GetVisibleNodes().size());
    EXPECT_EQ(2, m_Scene->GetNodeCount());
    // Carries out the removal put off during the cull, taking the scene from two nodes to one.
    m_Scene->ProcessPendingRemovals();
    EXPECT_EQ(1, m_Scene->GetNodeCount());
    Recorder(*a).onMessage = nullptr;

    // Destroyed while the render still holds the list: its entry is cleared.
    SetCullingOrRenderingActive(true);
    camera->Cull();
    // Only a is left, as b is disabled and its node is gone.
    ASSERT_EQ(1u, camera->GetVisibleNodes().size());
    DestroyObjectImmediate(a->GetGameObject());
    // The entry keeps its place with a null renderer, so whoever walks the list after a
    // destruction has to check for null.
    EXPECT_EQ(nullptr, camera->GetVisibleNodes()[0].renderer);
    SetCullingOrRenderingActive(false);
    m_Scene->ProcessPendingRemovals();
}

TEST_F(RendererTest, MaterialsSubsetsAndBatchRoot)
{
    TestRenderer* renderer = NewRenderer("r");
    LogCapture quiet;
    Tovak::Material* shared =
        Tovak::Material::CreateMaterialFromText("Shader \"Plain\" { SubShader { Pass { } } }", 0);
    ASSERT_NE(nullptr, shared);
    shared->SetName("Plain");
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(shared), 0);
    // The first request copies the shared material and stores the copy in slot 0, so the second
    // request returns the same object instead of making another copy.
    Tovak::Material* instance = renderer->GetMaterialInstance(0, true);
    ASSERT_NE(nullptr, instance);
    EXPECT_NE(shared, instance);
    EXPECT_EQ(std::string("Plain (Instance)"), instance->GetName());
    EXPECT_EQ(instance, renderer->GetMaterialInstance(0, true));

    renderer->SetMaterialCount(3);
    EXPECT_TRUE(renderer->GetMaterial(2).IsNull());
    Transform& own = *renderer->GetGameObject()->QueryComponent<Transform>();
    EXPECT_EQ(&own, &renderer->GetBatchRootTransform());
    // Maps slot 1 to subset 7. Slots that were not set read as their own index, which gives 0, 7,
    // 2.
    renderer->SetSubsetIndex(1, 7);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 7, 2}), renderer->GetSubsetIndices());
    EXPECT_EQ(7, renderer->GetSubsetIndex(1));
    // The own transform was the batch root while neither a changed subset index nor an identity
    // transform existed. With both in place the identity transform is used, and a root set
    // explicitly comes before it.
    CreateIdentityTransform();
    EXPECT_EQ(GetIdentityTransform(), &renderer->GetBatchRootTransform());
    EXPECT_EQ(13, GetIdentityTransform()->GetHideFlags());
    Tovak::GameObject* root = CreateGameObject("root", "Transform", nullptr);
    m_Objects.push_back(root->GetInstanceID());
    renderer->SetStaticBatchRoot(root->QueryComponent<Transform>());
    EXPECT_EQ(root->QueryComponent<Transform>(), &renderer->GetBatchRootTransform());

    // Shrinking drops the tail of the subset indices and keeps the 7. Growing again fills the new
    // slots 2 and 3 with their own index.
    renderer->SetMaterialCount(2);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 7}), renderer->GetSubsetIndices());
    renderer->SetMaterialCount(4);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 7, 2, 3}), renderer->GetSubsetIndices());
    // The shader goes too: its passes hold this device's handles.
    Shader* shader = shared->GetShader();
    // The shader pointer is fetched first because the material cannot be asked for it once
    // destroyed.
    DestroyObjectImmediate(instance);
    DestroyObjectImmediate(shared);
    DestroyObjectImmediate(shader);
}

// An empty slot stands for the built-in "Default-Diffuse.mat": the instance at index 3 of a
// renderer with one material is a copy of it, and the list grows to four with 1 and 2 empty.
TEST_F(RendererTest, MaterialInstancePastTheEndCopiesTheDefaultMaterial)
{
    TestRenderer* renderer = NewRenderer("r");
    LogCapture quiet;
    // Static, because the lookup lambda below captures nothing.
    static Tovak::Material* s_Default = nullptr;
    s_Default = Tovak::Material::CreateMaterialFromText("Shader \"Plain\" { SubShader { Pass { } } }", 0);
    ASSERT_NE(nullptr, s_Default);
    s_Default->SetName("Default-Diffuse");
    SetBuiltinMaterialLookup([](const char* name) {
        return std::string(name) == "Default-Diffuse.mat" ? s_Default : nullptr;
    });
    Tovak::Material* shared = Tovak::Material::CreateMaterialFromText("Shader \"Plain\" { SubShader { Pass { } } }", 0);
    ASSERT_NE(nullptr, shared);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(shared), 0);

    // Index 3 lies past the single material, so the list has to grow before the copy can be stored
    // there.
    Tovak::Material* instance = renderer->GetMaterialInstance(3, true);
    ASSERT_NE(nullptr, instance);
    EXPECT_NE(s_Default, instance);
    EXPECT_EQ(std::string("Default-Diffuse (Instance)"), instance->GetName());
    ASSERT_EQ(4, renderer->GetMaterialCount());
    EXPECT_EQ(shared, renderer->GetMaterial(0).Resolve());
    EXPECT_TRUE(renderer->GetMaterial(1).IsNull());
    EXPECT_TRUE(renderer->GetMaterial(2).IsNull());
    EXPECT_EQ(instance, renderer->GetMaterial(3).Resolve());
    // The renderer's own copy comes back as it is.
    EXPECT_EQ(instance, renderer->GetMaterialInstance(3, true));
    EXPECT_EQ(4, renderer->GetMaterialCount());

    // Without the built-in material there is nothing to copy, and the list stays as it is.
    SetBuiltinMaterialLookup(nullptr);
    // Slot 1 is empty and would also take a copy of the default. The request fails without adding
    // or removing slots.
    EXPECT_EQ(nullptr, renderer->GetMaterialInstance(1, true));
    EXPECT_EQ(4, renderer->GetMaterialCount());

    // Both shaders are read before the loop destroys the materials they are read from.
    Shader* shaders[] = {shared->GetShader(), s_Default->GetShader()};
    for (Object* object : std::initializer_list<Object*>{instance, shared, s_Default, shaders[0], shaders[1]})
        DestroyObjectImmediate(object);
    // The static outlives the test and would otherwise keep pointing at a destroyed material.
    s_Default = nullptr;
}

// A uniform scale stays out of the local bounds: scale 2 gives an inverse of 0.5, local extent (1,
// 2, 3) and world extent (2, 4, 6). A non-uniform scale goes into the local bounds instead: y
// becomes 2 * 2 = 4 and the inverse scale stays 1.
TEST_F(RendererTest, TransformInfoForUnitUniformAndNonUniformScales)
{
    TestRenderer* renderer = NewRenderer("r", Vector3f(0.0f, 0.0f, 0.0f));
    Transform& transform = *renderer->GetGameObject()->QueryComponent<Transform>();
    struct Case
    {
        Vector3f scale;
        float invScale;
        Vector3f localExtent;
        Vector3f worldExtent;
    };
    const Case cases[] = {
        {Vector3f(1, 1, 1), 1.0f, Vector3f(1, 2, 3), Vector3f(1, 2, 3)},
        {Vector3f(2, 2, 2), 0.5f, Vector3f(1, 2, 3), Vector3f(2, 4, 6)},
        {Vector3f(1, 2, 1), 1.0f, Vector3f(1, 4, 3), Vector3f(1, 4, 3)},
    };
    for (const Case& c : cases)
    {
        transform.SetLocalScale(c.scale);
        // Tells the renderer directly that its cached transform info is out of date, so that each
        // case is computed from the new scale.
        renderer->TransformChanged();
        AABB world;
        renderer->GetWorldAABB(world);
        const TransformInfo& info = renderer->GetTransformInfo();
        EXPECT_FLOAT_EQ(c.invScale, info.invScale) << c.scale.y;
        EXPECT_EQ(c.localExtent, info.localAABB.m_Extent) << c.scale.y;
        EXPECT_EQ(c.worldExtent, world.m_Extent) << c.scale.y;
    }
}

// The order of preference is the anchor's position, then the centre of the bounds passed in, then
// the renderer's own place.
TEST_F(RendererTest, LightProbePositionPrefersTheAnchor)
{
    TestRenderer* renderer = NewRenderer("r", Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), renderer->GetLightProbePosition(nullptr));
    const AABB culled(Vector3f(5.0f, 5.0f, 5.0f), Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(Vector3f(5.0f, 5.0f, 5.0f), renderer->GetLightProbePosition(&culled));
    Tovak::GameObject* anchor = CreateGameObject("anchor", "Transform", nullptr);
    m_Objects.push_back(anchor->GetInstanceID());
    anchor->QueryComponent<Transform>()->SetPosition(Vector3f(-4.0f, 0.0f, 0.0f));
    renderer->SetLightProbeAnchor(anchor->QueryComponent<Transform>());
    // Moves the renderer away so that own position, culled centre and anchor all differ, and the
    // result can only have come from the anchor.
    renderer->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(Vector3f(-4.0f, 0.0f, 0.0f), renderer->GetLightProbePosition(&culled));
}

TEST_F(RendererTest, DestroyedWithoutDeactivationLeavesTheScene)
{
    TestRenderer* kept = NewRenderer("kept");
    TestRenderer* renderer = NewRenderer("r");
    Renderer::UpdateAllPendingRenderers();
    ASSERT_EQ(2, m_Scene->GetNodeCount());
    // Detaches the renderer from its object without deactivating it, so its destruction alone has
    // to take the node out of the scene.
    renderer->GetGameObject()->RemoveComponentAtIndex(1);
    DestroySingleObject(renderer);
    ASSERT_EQ(1, m_Scene->GetNodeCount());
    EXPECT_EQ(kept, m_Scene->GetNode(0).renderer);
    // The walk handles the newest first, so r took node 0 and kept took node 1. Removing r moves
    // kept into the gap, and its handle must follow.
    EXPECT_EQ(0, kept->GetSceneHandle());
}
