// The render loops' draw batcher: what it queues, what it draws at once and how it flushes.
#include "Runtime/Filters/Mesh/MeshRendererTestSupport.h"

#include "Runtime/Camera/RenderLoops/BatchRenderer.h"

namespace
{
// Fixture that feeds renderers to a BatchRenderer one at a time. The device records its calls, so
// a test can tell queued, batched and single draws apart.
class BatchRendererTest : public MeshRendererTest
{
protected:
    void Add(BatchRenderer& batcher, BaseRenderer& renderer, const ChannelAssigns& channels)
    {
        // GetTransformInfo returns the renderer's stored transform, so it is refreshed first;
        // otherwise the batcher could be given an outdated matrix.
        renderer.RefreshTransformInfo();
        const TransformInfo& info = renderer.GetTransformInfo();
        batcher.Add(&renderer, 0, &channels, info, info.transformType);
    }
    std::vector<MeshRenderer*> Cubes(int count)
    {
        std::vector<MeshRenderer*> renderers;
        // Cube i stands at x = i, so a recorded matrix shows which cube was drawn.
        for (int i = 0; i < count; ++i)
            renderers.push_back(NewRenderer(NewCubes(), Vector3f(static_cast<float>(i), 0, 0)));
        return renderers;
    }
};

TEST_F(BatchRendererTest, MeshRenderersQueueUntilFlushAndRunsBatch)
{
    BatchRenderer batcher;
    const std::vector<MeshRenderer*> cubes = Cubes(3);
    // Cleared after the cubes are made, so only calls caused by the batcher are counted.
    m_Device.ClearCalls();
    for (MeshRenderer* cube : cubes)
        Add(batcher, *cube, m_Channels);
    EXPECT_EQ(batcher.GetPendingCount(), 3u);
    EXPECT_EQ(m_Device.CountDraws(), 0);
    batcher.Flush();
    EXPECT_EQ(batcher.GetPendingCount(), 0u);
    // Three meshes go into the batch, but they leave as one draw.
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::DynamicBatchMesh), 3);
    EXPECT_EQ(m_Dynamic.draws, 1);

    // One queued draw is drawn alone, with its own matrix.
    m_Device.ClearCalls();
    Add(batcher, *cubes[1], m_Channels);
    batcher.Flush();
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::BeginDynamicBatching), 0);
    EXPECT_EQ(m_Device.CountDraws(), 1);
    const RecordingGfxDevice::Call* world = nullptr;
    // The loop runs to the end without a break, so world holds the last matrix that was set.
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        if (call.slot == GfxSlot::SetWorldMatrixAndType)
            world = &call;
    ASSERT_NE(world, nullptr);
    // Element 12 is the x translation of a column-major 4x4 matrix.
    EXPECT_EQ(world->values[12], 1.0); // x of cube 1
}

TEST_F(BatchRendererTest, AChannelChangeFlushesWhatWasQueued)
{
    BatchRenderer batcher;
    const std::vector<MeshRenderer*> cubes = Cubes(3);
    ChannelAssigns other;
    other.Bind(kShaderChannelVertex, 1);
    m_Device.ClearCalls();
    Add(batcher, *cubes[0], m_Channels);
    Add(batcher, *cubes[1], m_Channels);
    Add(batcher, *cubes[2], other);
    // The third Add flushes the two queued cubes as a batch and then queues its own, so one draw
    // is pending afterwards.
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::DynamicBatchMesh), 2);
    EXPECT_EQ(batcher.GetPendingCount(), 1u);
    batcher.Flush();
    // Only the third cube, drawn alone, is counted here; the two before it went through dynamic
    // batching.
    EXPECT_EQ(m_Device.CountDraws(), 1);
}

TEST_F(BatchRendererTest, WhatCannotBatchIsDrawnAtOnce)
{
    // One row for each reason not to batch. A row breaks a single condition and keeps the others
    // fit for batching, so a failure points to one rule.
    struct Case
    {
        const char* name;
        bool texGenPosition;
        bool texGenNormal;
        bool positionBound;
        bool meshRenderer;
    };
    const Case cases[] = {{"texgen from positions", true, false, true, true},
                          {"texgen from normals", false, true, true, true},
                          {"no position bound", false, false, false, true},
                          {"not a mesh renderer", false, false, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device.texGenNeedsPosition = c.texGenPosition;
        m_Device.texGenNeedsNormal = c.texGenNormal;
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, c.positionBound ? 1 : 13);
        channels.Bind(kShaderChannelNormal, 3);
        BatchRenderer batcher;
        const std::vector<MeshRenderer*> cubes = Cubes(2);
        FakeRenderer fake;
        // The buffers keep their own call records, so clearing the device alone would leave those
        // of the previous row.
        for (RecordingVBO& buffer : m_Device.buffers)
            buffer.ClearCalls();
        m_Device.ClearCalls();
        // In the row without mesh renderers the cubes only set the number of passes: the same fake
        // is added twice.
        for (MeshRenderer* cube : cubes)
        {
            if (c.meshRenderer)
                Add(batcher, *cube, channels);
            else
                Add(batcher, fake, channels);
            // Checked right after Add and before Flush, because the draw must already have
            // happened inside Add.
            EXPECT_EQ(batcher.GetPendingCount(), 0u);
        }
        batcher.Flush();
        EXPECT_EQ(m_Device.CountSlot(GfxSlot::BeginDynamicBatching), 0);
        // Two adds set two matrices, so neither draw was merged with the other.
        EXPECT_EQ(m_Device.CountSlot(GfxSlot::SetWorldMatrixAndType), 2);
        if (c.meshRenderer)
        {
            EXPECT_EQ(m_Device.CountDraws(), 2);
        }
    }
    // The device belongs to the fixture and not to a row, so the last row's settings are undone
    // here.
    m_Device.texGenNeedsPosition = false;
    m_Device.texGenNeedsNormal = false;
}
} // namespace
