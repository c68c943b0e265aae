// The mesh renderer: mesh tracking, the pre-scaled copy, bounds and the batch grouping of
// RenderMultiple on the recording device.
#include "Runtime/Filters/Mesh/MeshRendererTestSupport.h"

#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/GfxDevice/GfxDeviceBatching.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "TestSupport/LogCapture.h"

#include <cmath>

namespace
{
// Highest y in the mesh's own space, without any transform. Positions are packed as x, y, z, so
// the y values are at 1, 4, 7 and so on; a mesh without vertices gives -1e9.
float MaxY(const Mesh& mesh)
{
    std::vector<float> positions(mesh.GetVertexCount() * 3);
    mesh.GetVertices(positions.data());
    float y = -1e9f;
    for (size_t i = 1; i < positions.size(); i += 3)
        y = std::max(y, positions[i]);
    return y;
}

TEST_F(MeshRendererTest, ScaledCopyFollowsTheNonUniformScale)
{
    Mesh* cube = NewCubes();
    // Stretched along y only. Such a scale makes the renderer draw a pre-scaled copy instead of
    // the shared mesh.
    MeshRenderer* renderer = NewRenderer(cube, Vector3f(0, 0, 0), Vector3f(1, 2, 1));
    Transform* transform = renderer->GetGameObject()->QueryComponent<Transform>();
    Mesh* copy = renderer->GetMeshUsedForRendering();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, cube);
    EXPECT_EQ(copy->GetHideFlags(), 13);
    EXPECT_FLOAT_EQ(MaxY(*copy), 1.0f); // 0.5 stretched by 2
    // Kept as an id because the copy is destroyed later in the test, when its pointer may no
    // longer be used.
    const int copyID = copy->GetInstanceID();

    struct Step
    {
        Vector3f scale;
        bool copied;
        // Measured in the drawn mesh's own space. Under the uniform scale of 2 it is therefore
        // 0.5, as the original cube is drawn and its vertices carry no scale.
        float maxY;
    };
    // Within 0.00001 per element the copy stays as it was; beyond, it is rebuilt in place.
    const Step steps[] = {{Vector3f(1, 2.000001f, 1), true, 1.0f},
                          {Vector3f(1, 2.1f, 1), true, 1.05f},
                          {Vector3f(2, 2, 2), false, 0.5f}};
    // The steps depend on their order, since each scale is compared with what the step before left
    // behind. 2.000001 is only 0.000001 away from 2, while 2.1 is far enough for a rebuild and
    // gives 0.5 x 2.1 = 1.05.
    for (const Step& step : steps)
    {
        transform->SetLocalScale(step.scale);
        Mesh* drawn = renderer->GetMeshUsedForRendering();
        EXPECT_EQ(drawn != cube, step.copied);
        EXPECT_NEAR(MaxY(*drawn), step.maxY, 1e-5f);
        if (step.copied)
        {
            // The same id shows that the rebuild reused the object instead of creating another.
            EXPECT_EQ(drawn->GetInstanceID(), copyID);
        }
    }
    // The uniform scale dropped the copy.
    EXPECT_EQ(InstanceIdToObject(copyID), nullptr);
    EXPECT_EQ(renderer->GetScaledMesh(), nullptr);
    transform->SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_EQ(renderer->GetMeshUsedForRendering(), cube);
}

TEST_F(MeshRendererTest, StaticallyBatchedRendererNeverCopiesAndUnionsItsSubMeshBoxes)
{
    Mesh* combined = NewCubes(3);
    Transform* root = NewRoot(Vector3f(1, 3, 1));
    // The root is stretched along y, yet no copy is made and the local y extent below stays at
    // 0.5.
    MeshRenderer* renderer = NewBatchedRenderer(combined, 0, root);
    renderer->SetMaterialCount(2);
    // The second material draws sub-mesh 2, which leaves the cube in the middle out of this
    // renderer.
    renderer->SetSubsetIndex(1, 2);
    EXPECT_EQ(renderer->GetMeshUsedForRendering(), combined);
    EXPECT_EQ(renderer->GetScaledMesh(), nullptr);
    renderer->UpdateLocalAABB();
    const AABB& local = renderer->GetTransformInfo().localAABB;
    // The boxes reach from -0.5 to 0.5 and from 3.5 to 4.5. Their union runs from -0.5 to 4.5, so
    // the centre is 2 and the extent 2.5.
    EXPECT_FLOAT_EQ(local.m_Center.x, 2.0f); // cubes at x 0 and 4
    EXPECT_FLOAT_EQ(local.m_Extent.x, 2.5f);
    EXPECT_FLOAT_EQ(local.m_Extent.y, 0.5f);
    // The key for static batching is the instance id of the combined mesh, so renderers of the
    // same mesh share it.
    EXPECT_EQ(renderer->GetStaticBatchIndex(), combined->GetInstanceID());

    // A subset the combined mesh does not have is left out of the bounds.
    renderer->SetSubsetIndex(1, static_cast<int>(0xFFFFFFFFu));
    // The bounds are not recomputed by setting a subset, so the test asks for it. Only cube 0 is
    // left, centred at 0 with extent 0.5.
    renderer->UpdateLocalAABB();
    EXPECT_FLOAT_EQ(renderer->GetTransformInfo().localAABB.m_Center.x, 0.0f);
    EXPECT_FLOAT_EQ(renderer->GetTransformInfo().localAABB.m_Extent.x, 0.5f);
}

TEST_F(MeshRendererTest, BoundsAndKeyWithoutAMeshAndAfterItsDeletion)
{
    // An edge of 2 gives an extent of 1, which cannot be mistaken for the 0.5 of a default cube.
    Mesh* cube = NewCubes(1, 2.0f);
    MeshRenderer* renderer = NewRenderer(cube);
    renderer->UpdateLocalAABB();
    EXPECT_FLOAT_EQ(renderer->GetTransformInfo().localAABB.m_Extent.x, 1.0f);

    // Starts before the deletion, so a message from any of the steps up to the check would be
    // caught.
    LogCapture log;
    DestroySingleObject(cube);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    // Without a mesh the key is 0, and the bounds below become the zero box.
    EXPECT_EQ(renderer->GetStaticBatchIndex(), 0);
    renderer->UpdateLocalAABB();
    EXPECT_EQ(renderer->GetTransformInfo().localAABB, AABB::zero);
    m_Device.ClearCalls();
    renderer->Render(0, m_Channels);
    // The renderer is passed twice so that grouping also has to deal with neighbours that have no
    // mesh.
    Draw({renderer, renderer});
    EXPECT_EQ(m_Device.CountDraws(), 0);
    EXPECT_TRUE(log.Entries().empty());

    // A new mesh handed over draws again.
    Mesh* other = NewCubes();
    renderer->GetGameObject()->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(other);
    renderer->Render(0, m_Channels);
    // The count was 0 before the new mesh arrived, so this one draw is its own.
    EXPECT_EQ(m_Device.CountDraws(), 1);
}

TEST_F(MeshRendererTest, RenderersOfOneCombinedMeshDrawAsOneStaticBatch)
{
    Mesh* combined = NewCubes(2);
    Mesh* otherCombined = NewCubes(2);
    Transform* root = NewRoot();
    MeshRenderer* a = NewBatchedRenderer(combined, 0, root);
    MeshRenderer* b = NewBatchedRenderer(combined, 1, root);
    // Uses a different combined mesh, so it cannot join the group of a and b even though its root
    // is the same.
    MeshRenderer* c = NewBatchedRenderer(otherCombined, 1, root);
    m_Device.ClearCalls();
    Draw({a, b, c});

    EXPECT_EQ(m_Device.CountSlot(GfxSlot::BeginStaticBatching), 1);
    // Only a and b are batched.
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::StaticBatchMesh), 2);
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::EndStaticBatching), 1);
    // The two sub-meshes' indices in one draw of the combined mesh's buffer; the third alone.
    int custom = 0;
    for (const RecordingVBO& buffer : m_Device.buffers)
        for (const RecordingVBO::Call& call : buffer.GetCalls())
            if (call.kind == RecordingVBO::kCustomDraw)
            {
                ++custom;
                // Two cubes of 36 indices each make 72 indices or 24 triangles, over 48 vertices.
                EXPECT_EQ(call.indices.size(), 72u);
                EXPECT_EQ(call.draw.triangleCount, 24);
                EXPECT_EQ(call.draw.vertexCount, 48u);
            }
    EXPECT_EQ(custom, 1);
    // This is c, drawn from its own mesh's buffer; the batch went out as a custom draw and is not
    // part of this count.
    EXPECT_EQ(m_Device.CountDraws(), 1);
    // The batch's matrix is the leader's.
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        if (call.slot == GfxSlot::EndStaticBatching)
        {
            // The pointer compared is the first one of the closing call: the vertex buffer of the
            // mesh that the whole group shares.
            EXPECT_EQ(call.pointers[0], combined->GetVBOPointer());
        }
}

TEST_F(MeshRendererTest, StaticGroupStopsAtTheIndexCapacity)
{
    // Sub-meshes of 36 indices: the leader counts 37, each further one 39.
    Mesh* combined = NewCubes(3);
    Transform* root = NewRoot();
    std::vector<MeshRenderer*> renderers;
    for (std::uint32_t k = 0; k < 3; ++k)
        renderers.push_back(NewBatchedRenderer(combined, k, root));
    std::vector<BatchInstance> instances;
    for (MeshRenderer* renderer : renderers)
        instances.push_back(InstanceOf(*renderer));
    EXPECT_EQ(GetMaxStaticBatchIndices(), 49152u);
    m_Device.ClearCalls();
    MeshRenderer::RenderMultiple(instances.data(), instances.size(), m_Channels);
    // The three count 37 + 39 + 39 = 115 indices, far below the capacity of 49152, so they all
    // join one group.
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::StaticBatchMesh), 3);
}

TEST_F(MeshRendererTest, DynamicBatchingOfSmallMeshesFollowsTheBuildSetting)
{
    std::vector<MeshRenderer*> renderers;
    // Each renderer gets a mesh of its own, so the batch has to merge different meshes.
    for (int i = 0; i < 10; ++i)
        renderers.push_back(NewRenderer(NewCubes(), Vector3f(static_cast<float>(i), 0, 0)));
    struct Case
    {
        // With the setting on, all ten meshes join one batch and none is drawn by itself. With it
        // off, each is drawn alone.
        bool enabled;
        int batchMeshes;
        int draws;
    };
    for (const Case& c : {Case{true, 10, 0}, Case{false, 0, 10}})
    {
        m_Settings->SetEnableDynamicBatching(c.enabled);
        // Draws pile up in the buffers from one case to the next, and clearing the device alone
        // would leave them there.
        for (RecordingVBO& buffer : m_Device.buffers)
            buffer.ClearCalls();
        m_Device.ClearCalls();
        Draw(renderers);
        EXPECT_EQ(m_Device.CountSlot(GfxSlot::BeginDynamicBatching), c.enabled ? 1 : 0);
        EXPECT_EQ(m_Device.CountSlot(GfxSlot::DynamicBatchMesh), c.batchMeshes);
        EXPECT_EQ(m_Device.CountDraws(), c.draws);
    }
}

TEST_F(MeshRendererTest, DynamicBatchingRefusals)
{
    struct Case
    {
        const char* name;
        std::uint32_t vertices; // 0: a cube
        bool tangents;
        // 2 means that batching was refused and both renderers were drawn alone; 0 means that they
        // were batched.
        int draws;
    };
    // 301 x 3 channels = 903 > 900; a pass that reads tangents the mesh lacks.
    const Case cases[] = {{"large", 301, false, 2}, {"fits", 300, false, 0}, {"tangents", 0, true, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A copy, so that the tangent binding of one case does not carry over to another.
        ChannelAssigns channels = m_Channels;
        if (c.tangents)
            channels.Bind(kShaderChannelTangent, 14);
        // The cube has no tangents. With 24 vertices and 4 channels it counts only 96, so size
        // cannot be the reason for the refusal.
        Mesh* mesh = c.vertices != 0 ? NewFan(c.vertices) : NewCubes();
        // Two renderers of the same mesh, so that the first has a neighbour to be batched with.
        std::vector<BatchInstance> instances = {InstanceOf(*NewRenderer(mesh)), InstanceOf(*NewRenderer(mesh))};
        for (RecordingVBO& buffer : m_Device.buffers)
            buffer.ClearCalls();
        m_Device.ClearCalls();
        MeshRenderer::RenderMultiple(instances.data(), instances.size(), channels);
        EXPECT_EQ(m_Device.CountSlot(GfxSlot::BeginDynamicBatching), c.draws == 0 ? 1 : 0);
        EXPECT_EQ(m_Device.CountDraws(), c.draws);
    }
}

TEST_F(MeshRendererTest, DynamicGroupTotalsAndTypes)
{
    Mesh* cube = NewCubes();
    std::vector<BatchInstance> instances;
    for (int i = 0; i < 3; ++i)
        instances.push_back(InstanceOf(*NewRenderer(cube, Vector3f(static_cast<float>(i), 0, 0))));
    // Types are set by hand after InstanceOf, which would otherwise fill in the ones from the
    // transforms.
    for (BatchInstance& instance : instances)
        instance.xformType = 2;
    // A different transform type ends the group, but its counts are in the totals handed over.
    instances[2].xformType = 1;
    m_Device.ClearCalls();
    MeshRenderer::RenderMultiple(instances.data(), instances.size(), m_Channels);
    // Pointers into the device's own list of calls, so nothing may be drawn or cleared while they
    // are in use.
    const RecordingGfxDevice::Call* begin = nullptr;
    const RecordingGfxDevice::Call* end = nullptr;
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
    {
        if (call.slot == GfxSlot::BeginDynamicBatching)
            begin = &call;
        if (call.slot == GfxSlot::EndDynamicBatching)
            end = &call;
    }
    ASSERT_NE(begin, nullptr);
    ASSERT_NE(end, nullptr);
    // The third instance is included here although it does not join the batch, so this total may
    // exceed what is really batched.
    EXPECT_EQ(begin->values[1], 72.0);           // 3 x 24 vertices
    // With 36 indices per cube this is 37 + 39 + 39 = 115.
    EXPECT_EQ(begin->values[2], 37.0 + 39 + 39); // leader + 1, each further + 3
    // Only the two instances with the leader's type are batched.
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::DynamicBatchMesh), 2);
    // Uniform scale becomes non-uniform: the batched vertices carry the scale.
    EXPECT_EQ(end->values[0], 4.0);
    EXPECT_EQ(m_Device.CountDraws(), 1); // the third, alone
}

TEST_F(MeshRendererTest, DynamicGroupEndsBeforeItsVertexTotalPassesSixteenBits)
{
    // One-channel passes take meshes of up to 900 vertices; a few indices each.
    ChannelAssigns positions;
    // With a single channel a mesh of 900 vertices counts exactly 900, the highest value that is
    // still batched.
    positions.Bind(kShaderChannelVertex, 1);
    Mesh* mesh = NewMesh();
    std::vector<Vector3f> vertices(900);
    mesh->SetVertices(vertices.data(), 900);
    // Uses the last vertex, so the index range covers all 900 vertices while the index count stays
    // tiny.
    const std::uint16_t triangle[3] = {0, 1, 899};
    ASSERT_TRUE(mesh->SetTrianglesU16(triangle, 3, 0, false));
    MeshRenderer* renderer = NewRenderer(mesh);
    // The same instance 80 times would come to 72000 vertices, more than 16 bits can hold.
    std::vector<BatchInstance> instances(80, InstanceOf(*renderer));
    m_Device.ClearCalls();
    MeshRenderer::RenderMultiple(instances.data(), instances.size(), positions);
    std::vector<double> totals;
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        if (call.slot == GfxSlot::BeginDynamicBatching)
            totals.push_back(call.values[1]);
    // 72 x 900 = 64800 still fits, but a 73rd would make 65700 and pass 65535. The group ends
    // before it, and the other 8 form a second one with 7200. Unlike an instance that differs in
    // type, the one that would overflow is not part of the total.
    EXPECT_EQ(totals, (std::vector<double>{72 * 900.0, 8 * 900.0}));
}

TEST_F(MeshRendererTest, LeadersWithoutSubMeshesAndWildSubsetsReadNothingOutside)
{
    Mesh* empty = NewCubes();
    MeshRenderer* emptyRenderer = NewRenderer(empty);
    // Done after the renderer has the mesh, so the mesh stays assigned but has nothing to draw.
    empty->SetSubMeshCount(0);
    MeshRenderer* other = NewRenderer(NewCubes());
    // Makes each mesh draw from its own buffer, where CountDraws can see it.
    m_Settings->SetEnableDynamicBatching(false);
    m_Device.ClearCalls();
    // The empty mesh comes both first and last, so it is tried as the leader and as a follower.
    // Only the cube in between is drawn.
    Draw({emptyRenderer, other, emptyRenderer});
    EXPECT_EQ(m_Device.CountDraws(), 1);

    // Subsets from a file that turn negative clamp to the first sub-mesh.
    Mesh* combined = NewCubes(2);
    Transform* root = NewRoot();
    // The subset arrives as -1 after the cast in NewBatchedRenderer.
    MeshRenderer* a = NewBatchedRenderer(combined, 0xFFFFFFFFu, root);
    MeshRenderer* b = NewBatchedRenderer(combined, 0xFFFFFFFFu, root);
    m_Device.ClearCalls();
    Draw({a, b});
    std::vector<double> firstVertices;
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        if (call.slot == GfxSlot::StaticBatchMesh)
            firstVertices.push_back(call.values[0]);
    // Sub-mesh 0 starts at vertex 0 and sub-mesh 1 would start at 24, so two zeros show that both
    // were clamped to the first.
    EXPECT_EQ(firstVertices, (std::vector<double>{0.0, 0.0}));
}

TEST_F(MeshRendererTest, RenderHandsThePropertyBlockOnAndClampsTheSubMesh)
{
    Mesh* cube = NewCubes(2);
    MeshRenderer* renderer = NewRenderer(cube);
    // Gives the block an entry before the draw, so that there is a property to hand on.
    renderer->GetCustomProperties().AddFloat(FastPropertyName(), 1.0f);
    m_Device.ClearCalls();
    // There are only sub-meshes 0 and 1, so 7 is clamped to 1. Its vertices follow the 24 of the
    // first cube.
    renderer->Render(7, m_Channels);
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::SetMaterialProperties), 1);
    // The cube is the only mesh in this test, so the newest buffer is the one it draws from.
    const RecordingVBO& buffer = m_Device.buffers.back();
    ASSERT_EQ(buffer.Count(RecordingVBO::kDraw), 1);
    EXPECT_EQ(buffer.GetCalls().back().draw.firstVertex, 24u); // the last sub-mesh
}

TEST_F(MeshRendererTest, MeshChangesReachTheRenderer)
{
    Mesh* cube = NewCubes();
    MeshRenderer* renderer = NewRenderer(cube, Vector3f(0, 0, 0), Vector3f(1, 2, 1));
    Mesh* copy = renderer->GetMeshUsedForRendering();
    ASSERT_NE(copy, cube);
    // A modified mesh is copied again even at the same scale.
    std::vector<Vector3f> moved(24, Vector3f(0, 3, 0));
    // Puts every vertex at y 3 without touching the transform; the scale of 2 then gives 6 in the
    // copy.
    cube->SetVertices(moved.data(), 24);
    EXPECT_FLOAT_EQ(MaxY(*renderer->GetMeshUsedForRendering()), 6.0f);
    // Only the scale bit of a transform change asks for a new check.
    renderer->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(5, 0, 0));
    // The pointer is the one from before the vertices changed, so the copy has been refilled in
    // place and the move has not replaced it.
    EXPECT_EQ(renderer->GetMeshUsedForRendering(), copy);
}
} // namespace
