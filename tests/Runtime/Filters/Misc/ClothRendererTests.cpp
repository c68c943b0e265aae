/*
 * Checks the cloth renderer against a recording graphics device and vertex buffer, so uploads and
 * draws are counted rather than rendered. The tests write a quad straight into the cloth's
 * simulation buffers and mark results as pending; the renderer then syncs the cloth, takes its
 * bounds and uploads the data when it is drawn or first asked for its transform. The fixture
 * supplies the device and scene that the renderer works with. Further tests cover short buffers,
 * pausing by visibility and a renderer without a cloth.
 */
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Misc/ClothRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Each value is 1 shifted by the channel's source number, which is how Channels tests them;
// tangent is source 5, so 1 << 5 = 32.
constexpr std::uint32_t kPosition = 1, kNormal = 2, kColor = 4, kUV0 = 8, kTangent = 32;

ChannelAssigns Channels(std::uint32_t sources)
{
    // Sources and their conventional targets: vertex 1, normal 3, colour 2, uv0 5, tangent 13.
    ChannelAssigns channels;
    // Indexed by source number, so the order of the entries matters.
    const int targets[6] = {1, 3, 2, 5, 6, 13};
    for (int source = 0; source < 6; ++source)
        if (sources & (1u << source))
            channels.Bind(source, targets[source]);
    return channels;
}

// Two triangles of a unit quad in the plane z = 5, in the cloth's simulation buffers, with new
// results waiting.
void FillQuad(TestCloth& cloth)
{
    cloth.m_SimVertices = {Vector3f(0, 0, 5), Vector3f(1, 0, 5), Vector3f(1, 1, 5), Vector3f(0, 1, 5)};
    cloth.m_SimNormals.assign(4, Vector3f(0, 0, -1));
    cloth.m_SimIndices = {0, 1, 2, 0, 2, 3};
    cloth.m_NumSimVertices = cloth.m_NumRenderVertices = 4;
    cloth.m_NumSimIndices = cloth.m_NumRenderIndices = 6;
    // A non-zero count marks results as pending; a sync sets it back to 0.
    cloth.m_NumKitVertices = 4;
}

class ClothRendererTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeSceneTestClasses(); }
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        // The device hands this buffer to the renderer, so it has to be in place before a test
        // creates one.
        m_Device.vboAnswer = &m_VBO;
        m_Scene = NewTestObject<Tovak::Scene>();
        SetManagerInContext(kScene, m_Scene);
    }
    void TearDown() override
    {
        // Objects are looked up again by id, so one that is already gone is skipped instead of
        // being destroyed twice.
        for (int id : m_Objects)
            if (Object* object = InstanceIdToObject(id))
                DestroyObjectImmediate(object);
        SetManagerInContext(kScene, nullptr);
        DestroySingleObject(m_Scene);
        // Comes last because destroying a renderer still calls the device to delete its vertex
        // buffer.
        SetGfxDevice(nullptr);
    }
    // A game object with a cloth and a cloth renderer after load; without a cloth, the interactive
    // cloth the renderer requires is forced off again.
    ClothRenderer* NewClothRenderer(bool withCloth = true)
    {
        Tovak::GameObject* gameObject =
            withCloth ? CreateGameObject("Banner", "Transform", "TestCloth", "ClothRenderer", nullptr)
                      : CreateGameObject("Banner", "Transform", "ClothRenderer", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        m_Cloth = gameObject->QueryComponent<TestCloth>();
        if (!withCloth)
            DestroyObjectImmediate(gameObject->QueryComponent<Tovak::Cloth>(), true);
        ClothRenderer* renderer = gameObject->QueryComponent<ClothRenderer>();
        renderer->ResetDefaults();
        renderer->AfterLoad(0);
        return renderer;
    }

    RecordingGfxDevice m_Device;
    RecordingVBO m_VBO;
    Tovak::Scene* m_Scene = nullptr;
    // The cloth of the latest NewClothRenderer call, owned by its game object.
    TestCloth* m_Cloth = nullptr;
    std::vector<int> m_Objects;
};

TEST_F(ClothRendererTest, StreamedBufferAndFirstTransformInfoSync)
{
    ClothRenderer* renderer = NewClothRenderer();
    EXPECT_EQ(renderer->GetVBO(), &m_VBO);
    EXPECT_EQ(m_VBO.GetVertexStreamMode(), 1);
    EXPECT_TRUE(renderer->GetPauseWhenNotVisible());
    FillQuad(*m_Cloth);
    m_Cloth->m_NumKitVertices = 4;
    // Nothing has been drawn yet, so the renderer has no bounds and must sync here to get them.
    renderer->UpdateTransformInfo();
    EXPECT_EQ(m_Cloth->syncs, 1);
    EXPECT_EQ(m_Cloth->m_NumKitVertices, 0u);
    const TransformInfo& info = renderer->GetTransformInfo();
    EXPECT_EQ(info.transformType, 1);
    // The quad runs from 0 to 1 in x and y at z = 5. The extent is half the size, so it is 0 along
    // z.
    EXPECT_EQ(info.worldAABB.m_Center, Vector3f(0.5f, 0.5f, 5.0f));
    EXPECT_EQ(info.worldAABB.m_Extent, Vector3f(0.5f, 0.5f, 0.0f));

    // Afterwards an undrawn cloth keeps its last bounds.
    m_Cloth->m_SimVertices[2] = Vector3f(9, 9, 9);
    m_Cloth->m_NumKitVertices = 4;
    renderer->UpdateTransformInfo();
    EXPECT_EQ(m_Cloth->syncs, 1);
    EXPECT_EQ(renderer->GetClothBounds().m_Center, Vector3f(0.5f, 0.5f, 5.0f));
}

TEST_F(ClothRendererTest, UploadsOnlyWhenChangedLostOrNewChannels)
{
    ClothRenderer* renderer = NewClothRenderer();
    const ChannelAssigns channels = Channels(kPosition | kNormal);
    // An empty cloth with nothing pending draws nothing.
    renderer->Render(0, channels);
    EXPECT_TRUE(m_VBO.GetCalls().empty());

    FillQuad(*m_Cloth);
    m_Cloth->m_NumKitVertices = 4;
    renderer->Render(0, channels);
    // Nothing is pending and the channels are the same, so the second call draws from the buffer
    // already filled: two draws but one upload.
    renderer->Render(0, channels);
    EXPECT_EQ(m_Cloth->syncs, 1);
    EXPECT_EQ(m_VBO.Count(RecordingVBO::kVertices), 1);
    EXPECT_EQ(m_VBO.Count(RecordingVBO::kIndices), 1);
    ASSERT_EQ(m_VBO.Count(RecordingVBO::kDraw), 2);
    const RecordingVBO::Draw& draw = m_VBO.GetCalls().back().draw;
    EXPECT_EQ(draw.indexCount, 6u);
    EXPECT_EQ(draw.triangleCount, 2);
    EXPECT_EQ(draw.vertexCount, 4u);
    EXPECT_EQ(draw.missingChannels, 0u);
    EXPECT_EQ(renderer->GetUploadedChannels(), kPosition | kNormal);
    EXPECT_EQ(renderer->GetClothBounds().m_Center, Vector3f(0.5f, 0.5f, 5.0f));

    // A lost buffer is filled again without a sync.
    m_VBO.lost = true;
    renderer->Render(0, channels);
    m_VBO.lost = false;
    EXPECT_EQ(m_Cloth->syncs, 1);
    EXPECT_EQ(m_VBO.Count(RecordingVBO::kVertices), 2);

    // A new channel: the cloth has no texture coordinates or tangents, reported missing.
    renderer->Render(0, Channels(kPosition | kNormal | kUV0 | kTangent));
    // No new results are pending, but the buffer lacks the requested channels, so it is filled
    // once more.
    EXPECT_EQ(m_VBO.Count(RecordingVBO::kVertices), 3);
    EXPECT_EQ(renderer->GetMissingChannels(), kUV0 | kTangent);
    EXPECT_EQ(m_VBO.GetCalls().back().draw.missingChannels, kUV0 | kTangent);

    // Missing colours become white.
    m_Cloth->m_Colors.assign(1, ColorRGBA32(1, 2, 3, 4));
    renderer->Render(0, Channels(kPosition | kColor));
    ASSERT_EQ(m_Cloth->m_Colors.size(), 4u);
    EXPECT_EQ(m_Cloth->m_Colors[0], ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(m_Cloth->m_Colors[3], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(renderer->GetMissingChannels(), 0u);
    // The uploaded set is replaced, not added to, so the normals of the earlier upload are no
    // longer in it.
    EXPECT_EQ(renderer->GetUploadedChannels(), kPosition | kColor);
}

TEST_F(ClothRendererTest, ShortBuffersAreNeverReadPast)
{
    ClothRenderer* renderer = NewClothRenderer();
    FillQuad(*m_Cloth);
    // Two normals for four vertices: the whole channel counts as missing, while the positions are
    // still drawn.
    m_Cloth->m_SimNormals.resize(2);
    m_Cloth->m_NumKitVertices = 4;
    renderer->Render(0, Channels(kPosition | kNormal));
    EXPECT_EQ(renderer->GetMissingChannels(), kNormal);
    EXPECT_EQ(m_VBO.Count(RecordingVBO::kDraw), 1);

    // Three positions for a vertex count of four. Without complete positions there is nothing to
    // draw, so the call is dropped and the channel reported.
    m_Cloth->m_SimVertices.resize(3);
    m_Cloth->m_NumKitVertices = 4;
    const int draws = m_VBO.Count(RecordingVBO::kDraw);
    renderer->Render(0, Channels(kPosition | kNormal));
    EXPECT_EQ(m_VBO.Count(RecordingVBO::kDraw), draws);
    EXPECT_NE(renderer->GetMissingChannels() & kPosition, 0u);
}

TEST_F(ClothRendererTest, VisibilityPausesOnlyWhenAskedAndTheDestructorLiftsIt)
{
    ClothRenderer* renderer = NewClothRenderer();
    renderer->RendererBecameInvisible();
    EXPECT_EQ(m_Cloth->GetPauseCount(), 1);
    EXPECT_TRUE(renderer->IsPausedByVisibility());
    renderer->RendererBecameVisible();
    EXPECT_EQ(m_Cloth->GetPauseCount(), 0);
    // The renderer has already lifted its own pause, so a repeated call must not take the count
    // below 0.
    renderer->RendererBecameVisible();
    EXPECT_EQ(m_Cloth->GetPauseCount(), 0);

    renderer->SetPauseWhenNotVisible(false);
    renderer->RendererBecameInvisible();
    EXPECT_EQ(m_Cloth->GetPauseCount(), 0);
    m_Cloth->AdjustActiveCount(true); // a pause of the cloth's own
    renderer->RendererBecameVisible();
    // The renderer did not add this pause, so becoming visible must not remove it.
    EXPECT_EQ(m_Cloth->GetPauseCount(), 1);
    m_Cloth->AdjustActiveCount(false);

    renderer->SetPauseWhenNotVisible(true);
    renderer->RendererBecameInvisible();
    EXPECT_EQ(m_Cloth->GetPauseCount(), 1);
    // Destroyed while its pause is still in force. The cloth outlives the renderer and would
    // otherwise stay paused with nothing left to resume it.
    DestroyObjectImmediate(renderer);
    EXPECT_EQ(m_Cloth->GetPauseCount(), 0);
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::DeleteVBO), 1);
}

TEST_F(ClothRendererTest, WithoutAClothNothingIsDrawnOrPaused)
{
    ClothRenderer* renderer = NewClothRenderer(false);
    EXPECT_EQ(renderer->GetCloth(), nullptr);
    renderer->UpdateTransformInfo();
    // With no cloth to measure, the bounds are an empty box at the origin.
    EXPECT_EQ(renderer->GetTransformInfo().worldAABB.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(renderer->GetTransformInfo().worldAABB.m_Extent, Vector3f(0, 0, 0));
    renderer->RendererBecameInvisible();
    // There was nothing to pause, so the renderer must not record a pause that it would later try
    // to lift.
    EXPECT_FALSE(renderer->IsPausedByVisibility());
    renderer->RendererBecameVisible();
    renderer->Render(0, Channels(kPosition));
    EXPECT_TRUE(m_VBO.GetCalls().empty());
}
} // namespace
