// One-frame renderers: initialisation, drawing, camera and scene queues, and their pool.
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Shaders/ChannelAssigns.h"

#include <map>

namespace
{
// Replaces the render loop with a recorder, so a test can ask which renderers each camera was
// given and in what order, while mesh draws are read back from m_VBO.
class IntermediateRendererTest : public LevelSceneFixture
{
protected:
    void SetUp() override
    {
        LevelSceneFixture::SetUp();
        m_Device.vboAnswer = &m_VBO;
        s_Drawn = &m_Drawn;
        RenderPipelineHooks hooks = GetRenderPipelineHooks();
        // The lambda captures nothing and reaches the running test's map through the static
        // pointer. It draws nothing; it files each node's renderer under the name of the camera's
        // game object, in the order the nodes arrive.
        hooks.doRenderLoop = [](Camera& camera, int, std::vector<VisibleNode>& nodes) {
            for (const VisibleNode& node : nodes)
                (*s_Drawn)[camera.GetGameObject()->GetName()].push_back(node.renderer);
        };
        SetRenderPipelineHooks(hooks);
    }
    void TearDown() override
    {
        // A test that destroys one of these meshes itself must take it out of m_Meshes first, or
        // it would be destroyed twice.
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        LevelSceneFixture::TearDown();
        // Cleared last, because the hook dereferences this pointer without a check and must find
        // the map for as long as the scene exists.
        s_Drawn = nullptr;
    }

    // Two sub-meshes of one triangle each.
    Mesh* NewMesh()
    {
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->ResetDefaults();
        mesh->AfterLoad(0);
        // The corners span 0 to 1 in x and y at z = 0, so the box of the mesh is centred on (0.5,
        // 0.5, 0).
        const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
        mesh->SetVertices(positions, 4);
        mesh->SetSubMeshCount(2);
        const std::uint16_t first[3] = {0, 1, 2};
        const std::uint16_t second[3] = {1, 3, 2};
        EXPECT_TRUE(mesh->SetTrianglesU16(first, 3, 0, false));
        EXPECT_TRUE(mesh->SetTrianglesU16(second, 3, 1, false));
        m_Meshes.push_back(mesh);
        return mesh;
    }
    static Matrix4x4f At(float z)
    {
        Matrix4x4f m;
        m.SetTranslate(Vector3f(0, 0, z));
        return m;
    }

    RecordingVBO m_VBO;
    std::vector<Mesh*> m_Meshes;
    std::map<std::string, std::vector<const BaseRenderer*>> m_Drawn;
    static inline std::map<std::string, std::vector<const BaseRenderer*>>* s_Drawn = nullptr;
};

// Out-of-range indices fall back to 0 rather than to the nearest valid value: sub-mesh 5 of two
// becomes 0, not 1, and layer 40 becomes 0, not 31.
TEST_F(IntermediateRendererTest, InitialisationClampsSubMeshAndLayer)
{
    Mesh* mesh = NewMesh();
    struct Case
    {
        int subMesh, layer;
        int expectedSubMesh, expectedLayer;
        std::uint32_t mask;
    };
    // The mask is 1 shifted by the layer that was kept, so layer 3 gives 8. Layer 31 is the top
    // bit and needs the unsigned 1u.
    const Case cases[] = {{5, 40, 0, 0, 1u}, {-1, 3, 0, 3, 8u}, {1, 31, 1, 31, 1u << 31}};
    for (const Case& c : cases)
    {
        IntermediateRenderer renderer(At(10), mesh, PPtr<Tovak::Material>(), c.layer, false, true, c.subMesh);
        EXPECT_EQ(renderer.GetSubMeshIndex(), c.expectedSubMesh);
        EXPECT_EQ(renderer.GetLayer(), c.expectedLayer);
        EXPECT_EQ(renderer.GetLayerMask(), c.mask);
        EXPECT_EQ(renderer.GetSceneNode().layer, c.expectedLayer);
        EXPECT_EQ(renderer.GetSceneNode().renderer, &renderer);
        EXPECT_TRUE(renderer.GetSceneNode().isIntermediate);
        EXPECT_TRUE(renderer.GetVisibleInSceneFlag());
        EXPECT_FALSE(renderer.IsMatrixDirty());
        EXPECT_EQ(renderer.GetRendererType(), kRendererIntermediate);
        // The material pointer is null, yet the renderer still reports one material slot.
        EXPECT_EQ(renderer.GetMaterialCount(), 1);
        EXPECT_FALSE(renderer.GetCastShadows());
        // World bounds: the mesh's box moved by the matrix.
        EXPECT_FLOAT_EQ(renderer.GetCullingAABB().m_Center.z, 10.0f);
        EXPECT_FLOAT_EQ(renderer.GetCullingAABB().m_Center.x, 0.5f);
    }
}

TEST_F(IntermediateRendererTest, DrawsItsSubMeshUntilTheMeshIsDestroyed)
{
    Mesh* mesh = NewMesh();
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 1);
    IntermediateRenderer renderer(At(10), mesh, PPtr<Tovak::Material>(), 0, true, true, 1);
    MaterialPropertyBlock block;
    block.AddFloat(FastPropertyName(), 2.0f);
    renderer.SetPropertyBlock(block);
    // Drops the calls made while setting up, so the counts below belong to this one Render.
    m_Device.ClearCalls();
    renderer.Render(0, channels);
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::SetMaterialProperties), 1);
    ASSERT_EQ(m_VBO.Count(RecordingVBO::kDraw), 1);
    // The first triangle's three 16-bit indices take 3 * 2 = 6 bytes, so sub-mesh 1 starts at byte
    // 6.
    EXPECT_EQ(m_VBO.GetCalls().back().draw.firstIndexByte, 6u); // sub-mesh 1, whatever subset is asked

    // The mesh is destroyed here, so TearDown must no longer find it in the list.
    m_Meshes.clear();
    DestroySingleObject(mesh);
    // Destroying the mesh has to reach the renderers that use it: it nulls their pointer and
    // unlinks their node. Render then returns without a draw instead of using freed memory.
    EXPECT_EQ(renderer.GetMesh(), nullptr);
    EXPECT_FALSE(renderer.GetMeshNode().IsInList());
    m_VBO.ClearCalls();
    renderer.Render(0, channels);
    EXPECT_EQ(m_VBO.Count(RecordingVBO::kDraw), 0);
}

TEST_F(IntermediateRendererTest, CameraQueuedDrawnOnlyByItsCameraSceneQueuedByEvery)
{
    Camera* a = NewCamera("A");
    Camera* b = NewCamera("B", 1.0f);
    Mesh* mesh = NewMesh();
    // Both renderers are handed over to a queue, which deletes them; the test must not delete them
    // or use them after that.
    auto* own = new IntermediateRenderer(At(10), mesh, PPtr<Tovak::Material>(), 0, true, true, 0);
    auto* shared = new IntermediateRenderer(At(12), mesh, PPtr<Tovak::Material>(), 0, true, true, 0);
    AddIntermediateRenderer(own, a);
    // A null camera puts the renderer in the scene's queue, which outlives the render of a single
    // camera.
    AddIntermediateRenderer(shared, nullptr);
    a->Cull();
    a->Render(0, nullptr, "");
    // Deleted after the camera's render.
    EXPECT_TRUE(a->GetIntermediateRenderers().empty());
    // B culls only after A has finished, which shows that A's clean-up deleted its own queue and
    // left the scene's alone.
    b->Cull();
    b->Render(0, nullptr, "");
    // The comparison is ordered: the scene's renderer comes before the camera's own, although the
    // latter was queued first.
    EXPECT_EQ(m_Drawn["A"], (std::vector<const BaseRenderer*>{shared, own}));
    EXPECT_EQ(m_Drawn["B"], (std::vector<const BaseRenderer*>{shared}));
    m_Scene->ClearIntermediateRenderers();
}

TEST_F(IntermediateRendererTest, PoolBlocksAreReusedAcrossFrames)
{
    Mesh* mesh = NewMesh();
    std::vector<IntermediateRenderer*> list;
    for (int i = 0; i < 3; ++i)
        list.push_back(new IntermediateRenderer(At(1), mesh, PPtr<Tovak::Material>(), 0, true, true, 0));
    // Keeps the addresses only. The renderers are deleted below, so these pointers may be compared
    // but not dereferenced.
    std::vector<IntermediateRenderer*> first = list;
    // Taken while three renderers are alive. The pool is shared by the process, so the test checks
    // that the count does not change rather than expecting a fixed number.
    const std::size_t chunks = GetIntermediateRendererPoolChunkCount();
    EXPECT_GE(chunks, 1u);
    // Deletes from the given index to the end and shortens the list to match, so index 1 keeps one
    // renderer and index 0 empties it.
    DeleteIntermediateRenderersFrom(list, 1);
    EXPECT_EQ(list.size(), 1u);
    DeleteIntermediateRenderersFrom(list, 0);
    EXPECT_TRUE(list.empty());
    for (int frame = 0; frame < 10; ++frame)
    {
        for (int i = 0; i < 3; ++i)
            list.push_back(new IntermediateRenderer(At(1), mesh, PPtr<Tovak::Material>(), 0, true, true, 0));
        // Three blocks were freed and three are needed, so each new renderer must land on one of
        // the first addresses.
        for (IntermediateRenderer* renderer : list)
            EXPECT_NE(std::find(first.begin(), first.end(), renderer), first.end());
        DeleteIntermediateRenderersFrom(list, 0);
    }
    // Thirty further allocations, three in each of ten frames, must not add a chunk.
    EXPECT_EQ(GetIntermediateRendererPoolChunkCount(), chunks);
}
} // namespace
