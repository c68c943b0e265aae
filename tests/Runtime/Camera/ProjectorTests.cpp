/*
 * Drives a Projector against a recording graphics device and checks its queue registration, its
 * clamped planes and what one draw sends to the device. The fixture installs the device, the
 * shader scene, the scene manager, the window rectangle and the camera before it creates the
 * projector's game object, and TearDown destroys the game objects while those are still in place.
 * Receivers must be flushed into the scene and have their bounds updated before RenderRenderable
 * can find them. Results are read back as counts of world matrix calls, as built-in matrices, or
 * as the subsets a TestRenderer noted.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/Camera/ShaderSceneSupport.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace
{
class ProjectorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeSceneTestClasses(); }
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        m_Shaders.Begin();
        m_Scene = NewTestObject<Tovak::Scene>();
        SetManagerInContext(kScene, m_Scene);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 100.0f, 100.0f));
        // Only Z changes sign: world (0, 0, 5) becomes (0, 0, -5) in camera space. The camera
        // therefore stands at the origin looking along +Z, the same way as the projector, whose
        // transform is left as created.
        m_Camera.SetWorldToCameraMatrix(Scale(Vector3f(1, 1, -1)));
        GetRenderManager().SetCurrentCamera(&m_Camera);
        Tovak::GameObject* gameObject = CreateGameObject("p", "Transform", "Projector", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        m_Projector = gameObject->QueryComponent<Projector>();
    }
    void TearDown() override
    {
        // Looked up by instance ID, so an object that is already gone gives null and is skipped
        // instead of being destroyed twice.
        for (int id : m_Objects)
            if (Object* object = InstanceIdToObject(id))
                DestroyObjectImmediate(object);
        m_Shaders.End();
        GetRenderManager().SetCurrentCamera(nullptr);
        SetManagerInContext(kScene, nullptr);
        // Destroyed after its context slot was cleared, so the slot never holds a dead scene.
        DestroyObjectImmediate(m_Scene);
        SetGfxDevice(nullptr);
    }
    static Matrix4x4f Scale(const Vector3f& v)
    {
        Matrix4x4f m;
        m.SetScale(v);
        return m;
    }
    Tovak::Material* NewMaterial(int queue)
    {
        Tovak::Material* material = NewTestObject<Tovak::Material>();
        material->SetCustomRenderQueue(queue);
        return material;
    }
    // Scans the render manager's list for the projector. The -1 stands for "not registered", as no
    // test uses it as a real queue.
    int RegisteredQueue() const
    {
        for (const auto& [queue, renderable] : GetRenderManager().GetRenderables())
            if (renderable == m_Projector)
                return queue;
        return -1;
    }
    // Counts since the last ClearCalls, so a test has to clear the calls right before the draw it
    // wants to measure.
    int WorldMatrixSets() const
    {
        const auto& calls = m_Device.GetCalls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const RecordingGfxDevice::Call& call) {
            return call.slot == static_cast<int>(GfxSlot::SetWorldMatrixAndType);
        }));
    }

    RecordingGfxDevice m_Device;
    Tovak::Scene* m_Scene = nullptr;
    Camera m_Camera{kMemBaseObject, kCreateObjectDefault};
    Projector* m_Projector = nullptr;
    // A receiver with one unit of bounds around its position, a recorder of its visibility
    // messages and the materials in its slots.
    TestRenderer* NewReceiver(const Vector3f& position, std::initializer_list<Tovak::Material*> slots, int layer = 0)
    {
        Tovak::GameObject* gameObject = CreateGameObject("r", "Transform", "TestRenderer", "VisibilityRecorder", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->SetLayer(static_cast<std::uint32_t>(layer));
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        TestRenderer* receiver = gameObject->QueryComponent<TestRenderer>();
        // With the receiver at (0, 0, 5) the bounds run from 4.5 to 5.5 in depth and half a unit
        // to either side.
        receiver->localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        // The slots have to exist before SetMaterial fills them by index; a null in the list still
        // takes up its slot.
        receiver->SetMaterialCount(static_cast<int>(slots.size()));
        int slot = 0;
        for (Tovak::Material* material : slots)
            receiver->SetMaterial(PPtr<Tovak::Material>(material), slot++);
        return receiver;
    }
    // Pending renderers into the scene, then one projector draw.
    void Project()
    {
        // Order matters: a new receiver first has to enter the scene, then its bounds are brought
        // up to date, and only then can the draw cull against them. Clearing the calls last keeps
        // the earlier steps out of the counts.
        Renderer::UpdateAllPendingRenderers();
        m_Scene->UpdateDirtyBounds();
        m_Device.ClearCalls();
        m_Projector->RenderRenderable(3000);
    }
    static Tovak::Material* FromText(const char* text)
    {
        LogCapture quiet;
        return Tovak::Material::CreateMaterialFromText(text, 0);
    }

    ShaderScene m_Shaders;
    std::vector<int> m_Objects;
};

// Two empty passes, so a receiver's slots show up twice in its recorded subsets.
constexpr const char* kTwoPassText = "Shader \"Test/Decal\" { SubShader { Pass { } Pass { } } }";

TEST_F(ProjectorTest, DefaultsAndQueueChosenAtRegistration)
{
    EXPECT_FLOAT_EQ(m_Projector->m_NearClipPlane, 0.1f);
    EXPECT_FLOAT_EQ(m_Projector->m_FarClipPlane, 100.0f);
    EXPECT_FLOAT_EQ(m_Projector->m_FieldOfView, 60.0f);
    EXPECT_FLOAT_EQ(m_Projector->m_OrthographicSize, 10.0f);
    const struct
    {
        int materialQueue; // -1: no material
        int expected;
    } cases[] = {{-1, 2501}, {2000, 2501}, {2500, 2500}, {3000, 3000}};
    // Queue 2000 ends up in 2501 just like a missing material, while 2500 and 3000 are taken as
    // they are; 2200 below is also kept, so the fallback does not cover the whole range under
    // 2500.
    for (const auto& c : cases)
    {
        m_Projector->m_Material = c.materialQueue < 0 ? nullptr : NewMaterial(c.materialQueue);
        m_Projector->AddToUpdateLists();
        EXPECT_EQ(RegisteredQueue(), c.expected) << c.materialQueue;
    }
    // A later material change keeps the old queue until the next registration.
    m_Projector->m_Material = NewMaterial(2200);
    EXPECT_EQ(RegisteredQueue(), 3000);
    m_Projector->AddToUpdateLists();
    EXPECT_EQ(RegisteredQueue(), 2200);
    // The projector was registered five times above without a removal in between. One removal must
    // leave nothing behind, so registering again has to replace the entry, not add a second.
    m_Projector->RemoveFromUpdateLists();
    EXPECT_EQ(RegisteredQueue(), -1);
}

TEST_F(ProjectorTest, NearAndFarClampedOnlyInPerspective)
{
    float n = 0.0f, f = 0.0f;
    m_Projector->m_NearClipPlane = 0.0f;
    m_Projector->m_FarClipPlane = 0.005f;
    // Near rises from 0 to 0.01. Far, at 0.005, would then lie in front of near, so it is raised
    // to 0.02. The orthographic call below returns the same two fields untouched.
    m_Projector->GetClampedNearFar(n, f);
    EXPECT_FLOAT_EQ(n, 0.01f);
    EXPECT_FLOAT_EQ(f, 0.02f);
    m_Projector->m_Orthographic = true;
    m_Projector->GetClampedNearFar(n, f);
    EXPECT_FLOAT_EQ(n, 0.0f);
    EXPECT_FLOAT_EQ(f, 0.005f);
}

TEST_F(ProjectorTest, ReceiverInBothFrustumsGetsFiniteMatricesAndDegenerateVolumesDrawNothing)
{
    m_Projector->m_Material = NewMaterial(3000);
    // A receiver 5 units ahead of both the camera and the projector.
    Tovak::GameObject* receiverObject = CreateGameObject("r", "Transform", "LineRenderer", nullptr);
    m_Objects.push_back(receiverObject->GetInstanceID());
    LineRenderer* receiver = receiverObject->QueryComponent<LineRenderer>();
    receiver->SetVertexCount(2);
    receiver->SetPosition(0, Vector3f(-1, 0, 5));
    receiver->SetPosition(1, Vector3f(1, 0, 5));
    Renderer::UpdateAllPendingRenderers();
    m_Scene->UpdateDirtyBounds();

    m_Device.ClearCalls();
    m_Projector->RenderRenderable(3000);
    // One world matrix for the one receiver shows that it passed both the camera's and the
    // projector's culling.
    EXPECT_EQ(WorldMatrixSets(), 1);
    const Matrix4x4f& distance = m_Device.GetBuiltinParamValues().matrices[8];
    // The receiver's space is the world here: distance x = depth / far, clip x 0 at near, 1 at far.
    EXPECT_NEAR(distance.MultiplyPoint3(Vector3f(0, 0, 5)).x, 5.0f / 100.0f, 1e-5f);
    // The mapping is linear between the planes, so x is (z - 0.1) / 99.9 along the projector's
    // axis.
    const Matrix4x4f& clip = m_Device.GetBuiltinParamValues().matrices[9];
    EXPECT_NEAR(clip.MultiplyPoint3(Vector3f(0, 0, 0.1f)).x, 0.0f, 1e-5f);
    EXPECT_NEAR(clip.MultiplyPoint3(Vector3f(0, 0, 100.0f)).x, 1.0f, 1e-5f);
    // "_Projector" maps a far-plane corner to the texture square's corner after the divide.
    const Matrix4x4f& projector = m_Device.GetBuiltinParamValues().matrices[7];
    // Half the far plane's height at the default field of view of 60 degrees: 100 * tan(30) is
    // about 57.7. The corner uses it for x as well, which fits an aspect of 1.
    const float h = 100.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    Vector3f corner;
    ASSERT_TRUE(projector.PerspectiveMultiplyPoint3(Vector3f(h, h, 100.0f), corner));
    EXPECT_NEAR(corner.x, 1.0f, 1e-4f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-4f);

    // One broken quantity per row: no depth between near and far; a far plane at 0, which the
    // division by far cannot take; an orthographic size of 0; an aspect of 0; a field of view of
    // 0; and one of 180 degrees, whose half angle has no finite tangent.
    struct Degenerate
    {
        bool orthographic;
        float nearPlane, farPlane, size, aspect, fov;
    } cases[] = {{true, 1, 1, 10, 1, 60},  {true, -1, 0, 10, 1, 60}, {true, 0.1f, 100, 0, 1, 60},
                 {false, 0.1f, 100, 10, 0, 60}, {false, 0.1f, 100, 10, 1, 0}, {false, 0.1f, 100, 10, 1, 180}};
    for (const Degenerate& c : cases)
    {
        m_Projector->m_Orthographic = c.orthographic;
        m_Projector->m_NearClipPlane = c.nearPlane;
        m_Projector->m_FarClipPlane = c.farPlane;
        m_Projector->m_OrthographicSize = c.size;
        m_Projector->m_AspectRatio = c.aspect;
        m_Projector->m_FieldOfView = c.fov;
        m_Device.ClearCalls();
        m_Projector->RenderRenderable(3000);
        EXPECT_EQ(WorldMatrixSets(), 0) << c.orthographic << c.nearPlane << c.farPlane << c.size << c.aspect << c.fov;
        // A draw must not write an adjusted angle back into the field.
        EXPECT_FLOAT_EQ(m_Projector->m_FieldOfView, c.fov);
    }

    // Off the camera's layers, or without a material: nothing at all.
    m_Projector->m_Orthographic = false;
    // The last case left near at 0.1, so these values restore a volume that drew the receiver
    // before, and the zero counts below come from the layer masks.
    m_Projector->m_FarClipPlane = 100.0f;
    m_Projector->m_AspectRatio = 1.0f;
    m_Projector->m_FieldOfView = 60.0f;
    m_Camera.SetCullingMask(0);
    m_Device.ClearCalls();
    m_Projector->RenderRenderable(3000);
    EXPECT_EQ(WorldMatrixSets(), 0);
    m_Camera.SetCullingMask(~0u);
    // One bit per layer, so 1 means layer 0. The camera's mask was opened again first, which
    // leaves the projector's own mask as the reason for drawing nothing.
    m_Projector->m_IgnoreLayers.m_Bits = 1;
    m_Device.ClearCalls();
    m_Projector->RenderRenderable(3000);
    EXPECT_EQ(WorldMatrixSets(), 0);
}

TEST_F(ProjectorTest, EveryPassRedrawsEachSlotOfTheReceiversItKeeps)
{
    m_Projector->m_Material = FromText(kTwoPassText);
    Tovak::Material* plain = FromText("Shader \"Test/Plain\" { SubShader { Pass { } } }");
    Tovak::Material* ignoring =
        FromText("Shader \"Test/NoDecal\" { SubShader { Tags { \"IgnoreProjector\" = \"True\" } Pass { } } }");
    // Slot 1 is empty and stands for the default material; slot 2 ignores projectors.
    TestRenderer* receiver = NewReceiver(Vector3f(0, 0, 5), {plain, nullptr, ignoring});
    Project();
    // Passes form the outer loop and slots the inner one; the other nesting would give 0, 0, 1, 1.
    // Slot 2 is missing from both rounds because of its tag.
    EXPECT_EQ(receiver->renderedSubsets, (std::vector<int>{0, 1, 0, 1}));
    // The matrix belongs to the receiver, so four subset draws still set it once.
    EXPECT_EQ(WorldMatrixSets(), 1);
    const VisibilityRecorder* recorder = receiver->GetGameObject()->QueryComponent<VisibilityRecorder>();
    EXPECT_EQ(recorder->Count(kOnBecameVisible), 1);
}

TEST_F(ProjectorTest, ReceiversOutsideEitherFrustumOrOnIgnoredLayersAreSkipped)
{
    m_Projector->m_Material = FromText(kTwoPassText);
    m_Projector->m_IgnoreLayers.m_Bits = 1u << 3;
    // Half a unit across at the receivers' depth; the camera sees nearly three.
    m_Projector->m_FieldOfView = 20.0f;
    TestRenderer* kept = NewReceiver(Vector3f(0, 0, 5), {nullptr});
    // At y = 0.5 the bounds still reach into the projector's volume, so it is layer 3 that keeps
    // this receiver out.
    TestRenderer* ignoredLayer = NewReceiver(Vector3f(0, 0.5f, 5), {nullptr}, 3);
    // Out of the projector's volume, though the camera sees it.
    TestRenderer* besideProjector = NewReceiver(Vector3f(2, 0, 5), {nullptr});
    Project();
    // One slot drawn by two passes.
    EXPECT_EQ(kept->renderedSubsets.size(), 2u);
    EXPECT_TRUE(ignoredLayer->renderedSubsets.empty());
    // At depth 5 the 20 degree volume reaches 5 * tan(10), about 0.88, to either side, while these
    // bounds start at x = 1.5.
    EXPECT_TRUE(besideProjector->renderedSubsets.empty());

    // A projector far to the side: its receiver lies in its volume but outside the camera's.
    m_Projector->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(100, 0, 0));
    TestRenderer* unseen = NewReceiver(Vector3f(100, 0, 5), {nullptr});
    // Drops the two entries of the first projection; otherwise the check below could not tell that
    // the moved projector no longer reaches this receiver.
    kept->renderedSubsets.clear();
    Project();
    EXPECT_TRUE(unseen->renderedSubsets.empty());
    EXPECT_TRUE(kept->renderedSubsets.empty());
    // Lying in the projector's volume is not enough to be reported visible; the camera has to see
    // the receiver too.
    EXPECT_EQ(unseen->GetGameObject()->QueryComponent<VisibilityRecorder>()->Count(kOnBecameVisible), 0);
}

} // namespace
