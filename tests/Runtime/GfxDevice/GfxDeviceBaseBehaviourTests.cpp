// The base behaviour of the device: construction, statistics, forwarding slots, skinning and
// the resource reload.
#include <gtest/gtest.h>

#include "External/shaderlang/FloatVal.h"
#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Filters/Deformation/SkinMeshInfo.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "TestSupport/RecordingGfxDevice.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Exercises the device's own base behaviour through a recording device. Many calls are written
// with the GfxDevice:: qualifier, which skips virtual dispatch and runs the base body directly;
// what that body forwards to other slots then appears in the recorder's call list. Statistics are
// tested both alone and through the device's save, reset and restore sequence. Skinning jobs and
// reload hooks live in state shared by the whole process, so those tests end the skinning or
// unregister the hooks before they finish.
TEST(GfxDeviceBaseBehaviour, ConstructionZeroesValuesButLightPositions)
{
    RecordingGfxDevice device;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < kBuiltinVectorParamCount; ++i)
    {
        // Vectors 4 to 7 start with x at 1 and the other vectors start with x at 0.
        const bool light = i >= 4 && i <= 7;
        EXPECT_EQ(values.vectors[i].x, light ? 1.0f : 0.0f) << i;
        EXPECT_EQ(values.vectors[i].y, 0.0f);
        EXPECT_EQ(values.vectors[i].w, 0.0f);
    }
    for (const Matrix4x4f& m : values.matrices)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m[i], 0.0f);

    const GfxDeviceStats::Memory& memory = device.GetFrameStats().memory;
    EXPECT_EQ(memory.screenWidth, 64);
    EXPECT_EQ(memory.screenHeight, 64);
    EXPECT_EQ(memory.screenSamples, 0);
    // 64 * 64 pixels at 12 bytes each make 49152. The saved statistics must already hold the same
    // size, before any save has been made.
    EXPECT_EQ(memory.screenBytes, 49152);
    EXPECT_EQ(device.GetSavedFrameStats().memory.screenBytes, 49152);
    EXPECT_EQ(device.GetFrameStats().draws.calls, 0);
}

TEST(GfxDeviceBaseBehaviour, ScreenBytesCountEverySample)
{
    GfxDeviceStats stats;
    stats.SetScreenSize(10, 10, 0);
    EXPECT_EQ(stats.memory.screenBytes, 10 * 10 * 12);
    // A pixel costs 4 bytes plus 8 for each sample, and zero samples count as one: 4 + 8 = 12
    // bytes without multisampling, 4 + 8 * 4 = 36 with four samples, so 1200 and 3600 bytes here.
    stats.SetScreenSize(10, 10, 4);
    EXPECT_EQ(stats.memory.screenBytes, 10 * 10 * (4 + 8 * 4));
}

TEST(GfxDeviceBaseBehaviour, DrawCallTakesCallerCountWhenDerivedIsNotPositive)
{
    GfxDeviceStats stats;
    // The arguments are triangles, vertices, ticks and the derived triangle count. The last one is
    // used for trianglesSent only if it is positive: 0 and -3 fall back to the caller's 10 and 5,
    // while 7 replaces 4. The plain total stays 10 + 5 + 4 = 19.
    stats.AddDrawCall(10, 30, 100, 0);
    stats.AddDrawCall(5, 6, 50, -3);
    stats.AddDrawCall(4, 6, 1, 7);
    EXPECT_EQ(stats.draws.calls, 3);
    EXPECT_EQ(stats.draws.triangles, 19);
    EXPECT_EQ(stats.draws.trianglesSent, 10 + 5 + 7);
    EXPECT_EQ(stats.draws.vertices, 42);
    EXPECT_EQ(stats.drawTicks, 151u);

    // Batches have counters of their own, so the draw totals above are not mixed with them.
    stats.AddBatch(3, 12, 24, 9);
    EXPECT_EQ(stats.batch.batches, 1);
    EXPECT_EQ(stats.batch.meshes, 3);
    EXPECT_EQ(stats.batch.triangles, 12);
    EXPECT_EQ(stats.batch.vertices, 24);
    EXPECT_EQ(stats.batchTicks, 9u);
}

TEST(GfxDeviceBaseBehaviour, ResetKeepsMemoryAndRestoreBringsBackCountersOnly)
{
    RecordingGfxDevice device;
    GfxDeviceStats& stats = device.GetFrameStats();
    stats.memory.renderTextureBytes = 4096;
    stats.SetScreenSize(320, 480, 0);
    stats.AddDrawCall(2, 4, 10);
    stats.changes.renderTargetChanges = 3;
    stats.clearTicks = 77;
    stats.furtherSavedInt = 5;
    // Begin and End come as a pair, and collecting is back at 0 after the second. The measured
    // time depends on the machine, so it is only checked for not being negative and later compared
    // with itself.
    device.GfxDevice::BeginFrameStats();
    device.GfxDevice::EndFrameStats();
    const float collected = stats.collectionTime;
    EXPECT_GE(collected, 0.0f);
    EXPECT_EQ(stats.collecting, 0);

    // Saving has to come before the reset, since the restore below can only bring back what was
    // saved here.
    device.GfxDevice::SaveFrameStats();
    device.GfxDevice::ResetFrameStats();
    EXPECT_EQ(stats.draws.calls, 0);
    EXPECT_EQ(stats.changes.renderTargetChanges, 0);
    EXPECT_EQ(stats.clearTicks, 0u);
    EXPECT_EQ(stats.memory.renderTextureBytes, 4096);
    EXPECT_EQ(stats.memory.screenWidth, 320);
    // This field is saved but not reset: it keeps 5 through the reset, and the restore turns the
    // later 9 back into 5.
    EXPECT_EQ(stats.furtherSavedInt, 5);

    stats.memory.renderTextureBytes = 8192;
    stats.furtherSavedInt = 9;
    device.GfxDevice::RestoreFrameStats();
    EXPECT_EQ(stats.draws.calls, 1);
    EXPECT_EQ(stats.changes.renderTargetChanges, 3);
    EXPECT_EQ(stats.clearTicks, 77u);
    EXPECT_EQ(stats.furtherSavedInt, 5);
    EXPECT_EQ(stats.collectionTime, collected);
    // Memory figures describe what is allocated now, so neither reset nor restore touches them.
    // Bringing back 4096 would lose the change made after the save.
    EXPECT_EQ(stats.memory.renderTextureBytes, 8192);
}

TEST(GfxDeviceBaseBehaviour, InverseScaleIsTheFourthComponent)
{
    RecordingGfxDevice device;
    device.GfxDevice::SetInverseScale(0.5f);
    int index = -1;
    // The index is looked up by name, so the test does not depend on where the vector sits in the
    // array.
    ASSERT_TRUE(BuiltinShaderParamNames::FindVector("tovak_Scale", index));
    const Vector4f v = device.GetBuiltinParamValues().vectors[index];
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.w, 0.5f);
}

TEST(GfxDeviceBaseBehaviour, ForwardingSlotsEvaluateAndForwardInOrder)
{
    RecordingGfxDevice device;
    const ShaderLang::VectorVal colour(0.1f, 0.2f, 0.3f, 0.4f);
    const ShaderLang::FloatVal start(1.0f, -1), end(2.0f, -1), density(3.0f, -1);
    device.GfxDevice::SetFogFromProperties(kFogExp2, start, end, density, colour, nullptr);
    ASSERT_EQ(device.CountSlot(GfxSlot::EnableFog), 1);
    const std::vector<double>& fog = device.GetCalls().back().values;
    // The fog mode comes first, then the colour, then start, end and density, although the colour
    // is passed last. The expected values are float literals widened to double, as the recorded
    // ones are, so exact comparison works; a double 0.1 would not match.
    const std::vector<double> expected = {3, 0.1f, 0.2f, 0.3f, 0.4f, 1.0, 2.0, 3.0};
    EXPECT_EQ(fog, expected);

    device.ClearCalls();
    const ShaderLang::VectorVal a(1, 0, 0, 0), d(0, 1, 0, 0), s(0, 0, 1, 0), e(0, 0, 0, 1);
    device.GfxDevice::SetMaterialFromProperties(a, d, s, e, ShaderLang::FloatVal(0.7f, -1), nullptr);
    ASSERT_EQ(device.GetSlots(), std::vector<int>{GfxSlot::SetMaterial});
    // Four vectors of four numbers in argument order, then the shininess value, 17 numbers in all.
    const std::vector<double> material = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.7f};
    EXPECT_EQ(device.GetCalls()[0].values, material);

    device.ClearCalls();
    device.GfxDevice::SetColorFromProperty(colour, nullptr);
    ASSERT_EQ(device.GetSlots(), std::vector<int>{GfxSlot::SetColor});
    EXPECT_EQ(device.GetCalls()[0].values, (std::vector<double>{0.1f, 0.2f, 0.3f, 0.4f}));

    device.ClearCalls();
    const DeviceBlendState* blend = device.CreateBlendState(GfxBlendState());
    // Drops whatever creating the state recorded, so that the list below holds only the forwarded
    // call.
    device.ClearCalls();
    device.GfxDevice::SetBlendStateFromProperty(blend, ShaderLang::FloatVal(0.25f, -1), nullptr);
    ASSERT_EQ(device.GetSlots(), std::vector<int>{GfxSlot::SetBlendState});
    EXPECT_EQ(device.GetCalls()[0].pointers[0], blend);
    EXPECT_EQ(device.GetCalls()[0].values.back(), 0.25f);
}

// A vertex buffer that hands out its own storage for skinned vertices, or refuses.
class SkinTargetVBO : public VBO
{
public:
    bool refuse = false;
    int maps = 0;
    int unmaps = 0;
    // 12 bytes are three floats, the output stride of the jobs below. Tests change the stride or
    // the vertex count to make the buffer unfit for the job.
    int stride = 12;
    int vertexCount = 1;
    float storage[6] = {};

    void UpdateVertexData(const VertexBufferData&) override {}
    void UpdateIndexData(const IndexBufferData&) override {}
    void DrawVBO(const ChannelAssigns&, std::uint32_t, std::uint32_t, int, int, std::uint32_t, std::uint32_t,
                 std::uint32_t) override
    {
    }
    void DrawCustomIndexed(const ChannelAssigns&, const void*, std::uint32_t, int, int, std::uint32_t, std::uint32_t,
                           std::uint32_t, std::uint32_t, std::uint32_t) override
    {
    }
    bool MapVertexStream(ChannelLayout& out) override
    {
        // Counted before the refusal, so a refused map is still seen as an attempt. On refusal the
        // layout is left untouched.
        ++maps;
        if (refuse)
            return false;
        out.channels[0] = storage;
        out.stride = stride;
        out.vertexCount = vertexCount;
        return true;
    }
    void UnmapVertexStream() override { ++unmaps; }
    bool IsVertexBufferLost() const override { return false; }
    std::size_t GetRuntimeMemorySize() const override { return sizeof(storage); }
};

// A job with one vertex and one bone that moves it by 10 along x, so (1, 2, 3) becomes (11, 2, 3).
// The job points into the fixture's own members, so the fixture must outlive its use and must not
// be copied, or the copy's job would still point at the first object.
struct SkinJobFixture
{
    float input[3] = {1.0f, 2.0f, 3.0f};
    std::int32_t influence = 0;
    SkinMeshInfo job;

    SkinJobFixture()
    {
        job.inVertices = reinterpret_cast<const std::uint8_t*>(input);
        job.vertexCount = 1;
        job.inStride = sizeof(input);
        job.outStride = sizeof(input);
        job.bonesPerVertex = 1;
        // With one bone per vertex the skin data is just a bone index, here 0, the only bone there
        // is.
        job.compactSkin = &influence;
        job.boneCount = 1;
        // The matrices have to exist before the next line writes the first of them.
        job.AllocateBoneMatrices(1);
        job.cachedPose[0].SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    }
};

TEST(GfxDeviceBaseBehaviour, SkinMeshWithoutBeginGrowsFromNothing)
{
    RecordingGfxDevice device;
    device.GfxDevice::EndSkinning(); // harmless on an empty list
    EXPECT_EQ(GetSkinningJobCount(), 0);
    EXPECT_FALSE(IsSkinningBegun());

    // The fixture and target are destroyed at the end of each round while the job stays counted
    // until EndSkinning. The output must therefore be written and unmapped by the time SkinMesh
    // returns, as the checks inside the loop demand.
    for (int i = 0; i < 3; ++i)
    {
        SkinJobFixture fixture;
        SkinTargetVBO target;
        ASSERT_TRUE(device.GfxDevice::SkinMesh(fixture.job, &target));
        EXPECT_EQ(target.storage[0], 11.0f);
        EXPECT_EQ(target.storage[1], 2.0f);
        EXPECT_EQ(target.maps, 1);
        EXPECT_EQ(target.unmaps, 1);
        EXPECT_FALSE(fixture.job.cachedPose == nullptr); // the caller's copy is not touched
    }
    EXPECT_EQ(GetSkinningJobCount(), 3);
    // Only a lower bound, so the list is free to grow in larger steps.
    EXPECT_GE(GetSkinningJobCapacity(), 3);
    device.GfxDevice::EndSkinning();
    EXPECT_EQ(GetSkinningJobCount(), 0);
}

TEST(GfxDeviceBaseBehaviour, RefusedOutputReleasesTheJobAndQueuesNothing)
{
    RecordingGfxDevice device;
    device.GfxDevice::BeginSkinning(4);
    EXPECT_TRUE(IsSkinningBegun());
    EXPECT_GE(GetSkinningJobCapacity(), 4);

    SkinJobFixture fixture;
    SkinTargetVBO target;
    target.refuse = true;
    EXPECT_FALSE(device.GfxDevice::SkinMesh(fixture.job, &target));
    // Nothing was mapped, so nothing may be unmapped.
    EXPECT_EQ(target.unmaps, 0);
    EXPECT_EQ(GetSkinningJobCount(), 0);

    // A mapped buffer of another stride, or with fewer vertices than the job, is not written.
    for (const auto& [stride, vertices] : {std::pair{16, 1}, std::pair{12, 0}})
    {
        SkinJobFixture mismatched;
        SkinTargetVBO other;
        other.stride = stride;
        other.vertexCount = vertices;
        EXPECT_FALSE(device.GfxDevice::SkinMesh(mismatched.job, &other));
        EXPECT_EQ(other.storage[0], 0.0f);
        // Here the map did succeed, so it must be undone although the job is turned down: stride
        // 16 is not the job's 12, and 0 vertices are fewer than its 1.
        EXPECT_EQ(other.unmaps, 1);
    }
    EXPECT_EQ(GetSkinningJobCount(), 0);

    // Without a destination the job skins into its own output.
    SkinJobFixture own;
    float out[3] = {};
    own.job.outVertices = reinterpret_cast<std::uint8_t*>(out);
    EXPECT_TRUE(device.GfxDevice::SkinMesh(own.job, nullptr));
    EXPECT_EQ(out[0], 11.0f);
    device.GfxDevice::EndSkinning();
    EXPECT_FALSE(IsSkinningBegun());
}

// Kept outside the test because the hooks are lambdas without captures and can only reach static
// storage.
std::string s_ReloadOrder;

TEST(GfxDeviceBaseBehaviour, ReloadRunsTexturesShadersThenRenderTextures)
{
    GraphicsResourceReloadHooks hooks;
    // Each hook appends the mask bit that selects it, so the string shows both which hooks ran and
    // in what order. Mask 7 = 4 + 2 + 1 gives "421", and mask 2 runs the shader hook alone.
    hooks.reloadTextures = [] { s_ReloadOrder += "4"; };
    hooks.reloadShaders = [] { s_ReloadOrder += "2"; };
    hooks.releaseRenderTextures = [] { s_ReloadOrder += "1"; };
    SetGraphicsResourceReloadHooks(hooks);

    s_ReloadOrder.clear();
    ReloadGraphicsResources(7);
    EXPECT_EQ(s_ReloadOrder, "421");
    s_ReloadOrder.clear();
    ReloadGraphicsResources(2);
    EXPECT_EQ(s_ReloadOrder, "2");
    // Also keeps these hooks from running in later tests of the same process.
    SetGraphicsResourceReloadHooks(GraphicsResourceReloadHooks());
    ReloadGraphicsResources(7); // unregistered hooks are skipped
}

TEST(GfxDeviceBaseBehaviour, DeviceProjectionAndDefaultFormats)
{
    Matrix4x4f m;
    // Sixteen different values, so a swapped or mixed-up row cannot compare equal by chance.
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 1);
    const Matrix4x4f same = CalculateDeviceProjectionMatrix(m, true, true);
    const Matrix4x4f flipped = CalculateDeviceProjectionMatrix(m, false, true);
    for (int column = 0; column < 4; ++column)
    {
        EXPECT_EQ(same.Get(1, column), m.Get(1, column));
        EXPECT_EQ(flipped.Get(0, column), m.Get(0, column));
        EXPECT_EQ(flipped.Get(1, column), -m.Get(1, column));
        // Depth goes from the range -w..w to 0..w by averaging the z and w rows: z = -w gives
        // -0.5w + 0.5w = 0, and z = w gives w. The y row is negated only when the second argument
        // is false.
        EXPECT_EQ(flipped.Get(2, column), 0.5f * m.Get(2, column) + 0.5f * m.Get(3, column));
        EXPECT_EQ(flipped.Get(3, column), m.Get(3, column));
    }
    RecordingGfxDevice device;
    EXPECT_EQ(device.GfxDevice::ResolveDefaultRenderTextureFormat(), 0);
    EXPECT_EQ(device.GfxDevice::ResolveDefaultHDRRenderTextureFormat(), 2);
}
} // namespace
