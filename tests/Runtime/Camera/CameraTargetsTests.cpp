/*
 * Covers the textures a camera renders into besides the screen: temporary depth textures from a
 * buffer pool, and the faces of a cubemap. Two pools stand behind the tests, one that records
 * requests and releases and one that refuses every request, so both success and failure can be
 * followed. The fixture replaces the shader replacement hook with one that only notes the tag,
 * which shows how many depth passes ran. Each pool is installed through the global render buffer
 * manager, which TearDown clears.
 */
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "TestSupport/LogCapture.h"

#include <memory>

namespace
{
using Call = RecordingGfxDevice::Call;

class TestPool : public RenderBufferManager
{
public:
    // Every request gets a new 8 by 8 texture, whatever size was asked for; the size asked for is
    // kept in requests. The pool owns the textures through made.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int format, int, int, int) override
    {
        requests.push_back({width, height, depthFormat, format});
        made.push_back(std::make_unique<RenderTexture>(kMemTexture, kCreateObjectDefault));
        made.back()->SetWidth(8);
        made.back()->SetHeight(8);
        made.back()->SetColorFormat(format);
        return made.back().get();
    }
    // Only notes the pointer. The texture lives on in made, so a test can compare addresses after
    // the release.
    void ReleaseTempBuffer(RenderTexture* texture) override { released.push_back(texture); }

    std::vector<std::vector<int>> requests;
    std::vector<std::unique_ptr<RenderTexture>> made;
    std::vector<RenderTexture*> released;
};

// Acts as a pool that has nothing to give, to drive the failure paths.
class RefusingPool : public RenderBufferManager
{
public:
    RenderTexture* GetTempBuffer(int, int, int, int, int, int, int) override { return nullptr; }
};

class CameraTargetsTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The capabilities are set by hand so that texture support does not decide the outcome of
        // these tests.
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().maxCubeMapSize = 256;
        GetGraphicsCaps().supportsRenderTextureFormat[1] = true;
        // The hook lambda captures nothing, so it reaches the running test's list through this
        // static pointer. TearDown resets it, since the list dies with the fixture.
        s_Replaced = &m_Replaced;
        RenderPipelineHooks hooks = GetRenderPipelineHooks();
        hooks.depthTextureShader = []() { return Stand_In(); };
        hooks.depthNormalTextureShader = []() { return Stand_In(); };
        hooks.renderSceneShaderReplacement = [](Camera&, std::vector<VisibleNode>&, Shader&, const std::string& tag) {
            s_Replaced->push_back(tag);
        };
        SetRenderPipelineHooks(hooks);
    }
    void TearDown() override
    {
        SetRenderBufferManager(nullptr);
        s_Replaced = nullptr;
        SceneFixture::TearDown();
    }
    // Gives a non-null shader address that is never read here, because the replacement hook
    // ignores its shader argument.
    static Shader* Stand_In()
    {
        static int standIn;
        return reinterpret_cast<Shader*>(&standIn);
    }

    std::vector<std::string> m_Replaced;
    static inline std::vector<std::string>* s_Replaced = nullptr;
};

TEST_F(CameraTargetsTest, DepthTexturesAreSkippedQuietlyWithoutAPoolAndLastOneRender)
{
    Camera* camera = NewCamera("A");
    const int softParticles = GetShaderKeywordIndex("SOFTPARTICLES_ON");
    // Switched on beforehand, so the check below shows that a render without a depth texture
    // switches it off.
    GlobalShaderKeywords.Enable(softParticles);
    // Mode 3 asks for both textures, as the two pool requests below confirm.
    camera->SetDepthTextureMode(3);
    {
        RefusingPool refusing;
        SetRenderBufferManager(&refusing);
        LogCapture log;
        camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");
        EXPECT_EQ(log.Count(), 0u);
    }
    EXPECT_FALSE(GlobalShaderKeywords.IsEnabled(softParticles));
    EXPECT_TRUE(m_Replaced.empty());
    EXPECT_EQ(TakeRendered(), std::vector<std::string>{"A"});

    TestPool pool;
    SetRenderBufferManager(&pool);
    m_Device.ClearCalls();
    camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");
    // Depth (format 1) then depth and normals (format 0), both at the current size with a depth buffer.
    EXPECT_EQ(pool.requests, (std::vector<std::vector<int>>{{-1, -1, 1, 1}, {-1, -1, 1, 0}}));
    EXPECT_EQ(m_Replaced, (std::vector<std::string>{"RenderType", "RenderType"}));
    std::vector<std::vector<double>> clears;
    for (const Call& call : m_Device.GetCalls())
        if (call.slot == GfxSlot::Clear)
            clears.push_back(call.values);
    // The camera's own clear may follow, so more than two are accepted; the first two belong to
    // the depth textures.
    ASSERT_GE(clears.size(), 2u);
    // Bits, four colour channels, depth, stencil. The depth texture starts out white, the depth
    // and normals texture at (0.5, 0.5, 1, 1).
    EXPECT_EQ(clears[0], (std::vector<double>{7, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(clears[1], (std::vector<double>{7, 0.5, 0.5, 1, 1, 1, 0}));
    // Both go back to the pool when the render ends.
    ASSERT_EQ(pool.made.size(), 2u);
    EXPECT_EQ(pool.released, (std::vector<RenderTexture*>{pool.made[0].get(), pool.made[1].get()}));
    // The camera forgets the texture once it is released, so later code cannot pick up one that
    // the pool may hand out again.
    EXPECT_EQ(camera->GetDepthTexture(), nullptr);
}

TEST_F(CameraTargetsTest, CubemapRendersCheckTheirTargetsAndRestoreTheCamera)
{
    Camera* camera = NewCamera("A");
    LogCapture log;
    TestRenderTexture flat(16, 16);
    // 63 is 0b111111, one bit for each of the six faces. Each refusal below has its own error
    // message and returns false.
    EXPECT_FALSE(camera->RenderToCubemap(&flat, 63));
    EXPECT_EQ(log.Count("Render texture must be a cubemap"), 1u);
    EXPECT_FALSE(camera->RenderToCubemapTexture(nullptr, 63));
    EXPECT_EQ(log.Count("Cubemap is null"), 1u);
    Cubemap* cubemap = NewTestObject<Cubemap>();
    ASSERT_TRUE(cubemap->InitTexture(16, 16, kTexFormatAlpha8, 0, 6));
    EXPECT_FALSE(camera->RenderToCubemapTexture(cubemap, 63));
    EXPECT_EQ(log.Count("Unsupported cubemap format - needs to be ARGB32 or RGB24"), 1u);
    ASSERT_TRUE(cubemap->InitTexture(16, 16, kTexFormatARGB32, 0, 6));
    // The cubemap itself is now acceptable, so the remaining failure can only come from the pool.
    RefusingPool refusing;
    SetRenderBufferManager(&refusing);
    EXPECT_FALSE(camera->RenderToCubemapTexture(cubemap, 63));
    EXPECT_EQ(log.Count("Error while rendering to cubemap - failed to get temporary render texture"), 1u);
    SetRenderBufferManager(nullptr);
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(entry.mode & kLogModeError, kLogModeError) << entry.message;
    DestroySingleObject(cubemap);
    EXPECT_TRUE(TakeRendered().empty());

    TestRenderTexture cube(16, 16, 4);
    const float aspect = camera->GetAspect();
    // An empty mask counts as success, though nothing is drawn.
    EXPECT_TRUE(camera->RenderToCubemap(&cube, 0));
    EXPECT_TRUE(TakeRendered().empty());

    m_Device.ClearCalls();
    // Bits 0 and 2 are set, so the scene is drawn twice.
    EXPECT_TRUE(camera->RenderToCubemap(&cube, 0b000101));
    EXPECT_EQ(TakeRendered(), (std::vector<std::string>{"A", "A"}));
    // Faces 0 and 2 with inverted back faces, then back to normal.
    std::vector<double> faces;
    std::vector<double> inverted;
    for (const Call& call : m_Device.GetCalls())
    {
        // The face is taken from the last recorded value of the call; calls with too few values or
        // no pointer are passed over.
        if (call.slot == GfxSlot::SetRenderTargets && call.values.size() >= 2 && call.pointers.size() >= 1)
            faces.push_back(call.values.back());
        if (call.slot == GfxSlot::SetInvertBackfaces)
            inverted.push_back(call.values[0]);
    }
    // Inversion is switched on once for each face and off once at the end.
    EXPECT_EQ(inverted, (std::vector<double>{1, 1, 0}));
    EXPECT_NE(std::find(faces.begin(), faces.end(), 2.0), faces.end());
    // Rendering the faces must leave no trace: field of view, aspect, target and face are as they
    // were before.
    EXPECT_FLOAT_EQ(camera->GetFov(), 60.0f);
    EXPECT_FLOAT_EQ(camera->GetAspect(), aspect);
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    EXPECT_EQ(camera->GetCubemapFace(), -1);
}
} // namespace
