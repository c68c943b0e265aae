// The base fields and base slots of the device interface, through the recording device.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceGLTables.h"
#include "TestSupport/RecordingGfxDevice.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Checks the fields a device starts with and the slots whose base versions forward to other slots
// or return fixed answers. The recording device logs each slot as it is entered, so a forwarding
// slot shows up first and the slots it calls follow it. Texture IDs come from one counter for the
// whole process, which is why their tests compare with an earlier ID or start a new process. The
// installed device and the capability record are global too, and the tests that change them put
// them back. The last test covers the tables that turn engine enumerations into GL constants.
TEST(GfxDeviceBase, ConstructionSetsTheBaseFields)
{
    RecordingGfxDevice es2(kGfxRendererOpenGLES20);
    RecordingGfxDevice es1(kGfxRendererOpenGLES);
    EXPECT_EQ(es2.GetRenderer(), 8);
    EXPECT_EQ(es1.GetRenderer(), 7);
    EXPECT_EQ(es2.GetActiveRenderTexture(), nullptr);
    EXPECT_TRUE(es2.GetTextureCoordsBottomUp());
    EXPECT_FALSE(es2.GetHalfTexelOffset());
    EXPECT_EQ(es2.GetMaxBufferedFrames(), 0);

    const BuiltinMatrixParamBinding* table = es2.GetDefaultBuiltinMatrixParamTable();
    // All three entries start out pointing at the one default table, whose bindings are empty:
    // location -1 and no rows or columns.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(es2.GetBuiltinMatrixParamTable(i), table);
    for (int i = 0; i < kBuiltinMatrixBindingCount; ++i)
    {
        EXPECT_EQ(table[i].location, -1);
        EXPECT_EQ(table[i].rows, 0);
        EXPECT_EQ(table[i].columns, 0);
    }

    es2.SetMaxBufferedFrames(3);
    EXPECT_EQ(es2.GetMaxBufferedFrames(), 3);
}

TEST(GfxDeviceBase, WorldMatrixAndTypeSplitsTheTransformType)
{
    struct Case
    {
        int type;
        int mode;
        bool backface;
    };
    // Bit 8 of the type is the backface flag and the bits below it are the normalization mode: 14
    // = 8 + 6 gives mode 6 with backface, 12 = 8 + 4 gives mode 4 with backface, and 6 gives mode
    // 6 without.
    const Case cases[] = {{0, 0, false}, {6, 6, false}, {8, 0, true}, {14, 6, true}, {2, 2, false}, {12, 4, true}};
    for (const Case& c : cases)
    {
        RecordingGfxDevice device;
        Matrix4x4f world;
        world.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
        device.SetWorldMatrixAndType(world, c.type);

        // The entry slot is logged first, then the two it forwards to, so the matrix is call 1 and
        // the normalization call 2.
        ASSERT_EQ(device.GetSlots(), (std::vector<int>{GfxSlot::SetWorldMatrixAndType, GfxSlot::SetWorldMatrix,
                                                       GfxSlot::SetNormalizationBackface}))
            << "type " << c.type;
        const RecordingGfxDevice::Call& worldCall = device.GetCalls()[1];
        // Elements 12 and 14 hold the x and z of the translation, which shows that the matrix
        // arrived unchanged.
        EXPECT_EQ(worldCall.values[12], 1.0);
        EXPECT_EQ(worldCall.values[14], 3.0);
        const RecordingGfxDevice::Call& normalization = device.GetCalls()[2];
        EXPECT_EQ(normalization.values[0], c.mode) << "type " << c.type;
        EXPECT_EQ(normalization.values[1] != 0, c.backface) << "type " << c.type;
    }
}

TEST(GfxDeviceBase, ForwardingAndFixedAnswerSlots)
{
    RecordingGfxDevice device;
    RenderSurfaceBase colorSurface;
    RenderSurfaceBase depthSurface;
    RenderSurfaceHandle colors[1] = {&colorSurface};
    // The recorder answers the inner call with this value, so the true returned below shows that
    // the outer slot passes the result on.
    device.setRenderTargetsResult = true;
    EXPECT_TRUE(device.SetRenderTarget(1, colors, &depthSurface, 3));
    ASSERT_EQ(device.GetSlots(), (std::vector<int>{GfxSlot::SetRenderTarget, GfxSlot::SetRenderTargets}));
    const RecordingGfxDevice::Call& targets = device.GetCalls()[1];
    EXPECT_EQ(targets.values, (std::vector<double>{1, 3}));
    // The colour array is handed on as the same pointer, not as a copy.
    EXPECT_EQ(targets.pointers, (std::vector<const void*>{colors, &depthSurface}));

    device.ClearCalls();
    device.BeginFrameForCamera();
    EXPECT_EQ(device.GetSlots(), (std::vector<int>{GfxSlot::BeginFrameForCamera, GfxSlot::BeginFrame}));

    EXPECT_TRUE(device.HandleInvalidState());
    EXPECT_EQ(device.SkinningQueryA(), 0);
    EXPECT_EQ(device.SkinningQueryB(), 0);
    EXPECT_EQ(device.DeviceHookJ(), 0);
    EXPECT_EQ(device.GetOptionHookB(), 0);
    EXPECT_EQ(device.ResolveDefaultRenderTextureFormat(), 0);
    EXPECT_EQ(device.ResolveDefaultHDRRenderTextureFormat(), 2);

    // The slots without effect call nothing further.
    device.ClearCalls();
    RenderSurfaceHandle surface = &colorSurface;
    device.DiscardContents(surface);
    device.RenderSurfaceHook(surface);
    device.ConfigureRenderSurface(surface, 2, -4);
    device.SetOptionHookA(1);
    device.SetPassFlagHook(true);
    device.FrameHookC(1);
    device.DeviceHookD(1);
    device.DeviceHookE(1);
    device.DeviceHookF(1);
    device.DeviceHookG();
    device.DeviceHookH();
    device.DeviceHookI(1);
    device.IssuePluginEvent(7);
    // Thirteen slots were called and thirteen calls recorded, so none of them called another slot.
    // The handle passed to the first three is also unchanged.
    EXPECT_EQ(device.GetCalls().size(), 13u);
    EXPECT_EQ(surface, &colorSurface);
}

TEST(GfxDeviceBase, RenderTextureSizeLimitIsInclusive)
{
    GfxCapabilities& caps = GetGraphicsCaps();
    // The record is shared by the process, so the old limit is put back at the end for the tests
    // that follow.
    const int saved = caps.maxRenderTextureSize;
    caps.maxRenderTextureSize = 1024;
    RecordingGfxDevice device;
    EXPECT_TRUE(device.IsRenderTextureSizeSupported(1024, 1024));
    EXPECT_TRUE(device.IsRenderTextureSizeSupported(1, 1024));
    EXPECT_FALSE(device.IsRenderTextureSizeSupported(1025, 1024));
    EXPECT_FALSE(device.IsRenderTextureSizeSupported(1024, 1025));
    caps.maxRenderTextureSize = saved;
}

TEST(GfxDeviceBase, TextureIDsAreDistinctAcrossThreadsAndNeverReused)
{
    RecordingGfxDevice device;
    // One ID is taken and freed first. If freed IDs were handed out again, it would turn up among
    // those the threads take.
    const TextureID before = device.CreateTextureID();
    device.FreeTextureID(before);

    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    // Each thread fills its own vector, so the test needs no lock and the ID counter is the only
    // thing the threads compete for.
    std::vector<std::vector<TextureID>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&device, &taken, t] {
            for (int i = 0; i < kPerThread; ++i)
                taken[t].push_back(device.CreateTextureID());
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::set<TextureID> all;
    for (const std::vector<TextureID>& ids : taken)
        all.insert(ids.begin(), ids.end());
    // A set drops duplicates, so the full size of 8 * 2000 = 16000 means that no two threads got
    // the same ID.
    ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
    // One counter stepping by one: exactly the IDs after the freed one, none of them 0 or freed.
    EXPECT_EQ(*all.begin(), before + 1);
    // Together with the size, the two ends prove there are no gaps: if the freed ID was 1, the
    // threads got exactly 2 to 16001.
    EXPECT_EQ(*all.rbegin(), before + kThreads * kPerThread);
    EXPECT_GT(device.CreateTextureID(), *all.rbegin());
}

TEST(GfxDeviceBaseDeathTest, FirstTextureIDOfAProcessIsOne)
{
    // A fresh process: the counter starts at 0 there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child hands its first ID back as the exit code. The threadsafe style runs the test
    // program anew instead of continuing a fork, so IDs taken by earlier tests do not count.
    EXPECT_EXIT(
        {
            RecordingGfxDevice device;
            std::exit(static_cast<int>(device.CreateTextureID()));
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(GfxDeviceBase, GlobalAccessors)
{
    RecordingGfxDevice installed;
    RecordingGfxDevice alternate;
    SetGfxDevice(&installed);
    EXPECT_TRUE(IsGfxDevice());
    EXPECT_EQ(&GetGfxDevice(), &installed);
    EXPECT_EQ(&GetGfxDeviceForResources(), &installed);
    // Until a real device is set separately, the accessor falls back to the installed one. Setting
    // it later changes only this accessor, not GetGfxDevice.
    EXPECT_EQ(&GetRealGfxDevice(), &installed);
    SetRealGfxDevice(&alternate);
    EXPECT_EQ(&GetRealGfxDevice(), &alternate);
    EXPECT_EQ(&GetGfxDevice(), &installed);
    // Both devices are locals, so the global pointers are cleared before they go out of scope.
    SetRealGfxDevice(nullptr);
    SetGfxDevice(nullptr);
    EXPECT_FALSE(IsGfxDevice());
}

TEST(GfxDeviceGLTables, SharedEnumerationsMapToGL)
{
    // Entries 0 and 1 both map to GL_NEVER, so the GL order starts one place later than the index.
    const unsigned compare[] = {GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(GetGLCompareFunction(i), compare[i]) << i;
    const unsigned blend[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                              GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
                              GL_ONE_MINUS_SRC_ALPHA};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(GetGLBlendMode(i), blend[i]) << i;
    const unsigned ops[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN_EXT, GL_MAX_EXT};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(GetGLBlendOperation(i), ops[i]) << i;
    const unsigned stencil[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(GetGLStencilOp(i), stencil[i]) << i;

    // Numbers from outside input never index past a table.
    EXPECT_EQ(GetGLCompareFunction(9), static_cast<unsigned>(GL_ALWAYS));
    EXPECT_EQ(GetGLCompareFunction(-1), static_cast<unsigned>(GL_ALWAYS));
    // The fallback is a fixed value for each table, not the nearest entry: blend mode 11 gives
    // GL_ONE, although entry 10 is GL_ONE_MINUS_SRC_ALPHA.
    EXPECT_EQ(GetGLBlendMode(11), static_cast<unsigned>(GL_ONE));
    EXPECT_EQ(GetGLBlendOperation(5), static_cast<unsigned>(GL_FUNC_ADD));
    EXPECT_EQ(GetGLStencilOp(100), static_cast<unsigned>(GL_KEEP));
}
} // namespace
