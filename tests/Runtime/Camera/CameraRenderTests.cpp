/*
 * Checks what a camera sends to a recording device: the clear and its scissor, the hooks and
 * messages of a render, the state left behind and the built-in shader values. Most checks follow
 * one pattern: empty the call list, render or clear, then read back the recorded calls or
 * parameters. Hooks write their names to a static list, which shows both which steps ran and in
 * what order. The expected pixel numbers rest on a 480 by 320 screen.
 */
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"

#include <cmath>

namespace
{
using Call = RecordingGfxDevice::Call;

class CameraRenderTest : public SceneFixture
{
protected:
    void TearDown() override
    {
        // The clear test installs a ScreenManager that lives on its own stack, so the global
        // pointer must not carry over to the next test.
        SetScreenManager(nullptr);
        SceneFixture::TearDown();
    }

    // The result points into the device's call list instead of copying it, so use it before the
    // list is cleared or grows.
    std::vector<const Call*> CallsOf(int slot) const
    {
        std::vector<const Call*> calls;
        for (const Call& call : m_Device.GetCalls())
            if (call.slot == slot)
                calls.push_back(&call);
        return calls;
    }

    // An unknown name fails the test but returns a default vector, so the array is not indexed
    // with -1.
    Vector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(BuiltinShaderParamNames::FindVector(name, index)) << name;
        return index >= 0 ? m_Device.GetBuiltinParamValues().vectors[index] : Vector4f();
    }
};

TEST_F(CameraRenderTest, ClearCameraTargetBitsScissorAndStatistics)
{
    struct Case
    {
        uint32_t flags;
        bool skybox;
        int bits; // -1: no clear
    };
    // Flag 1 with a skybox leaves out bit 1 of the clear (6 instead of 7); without a skybox it
    // clears the same bits as flag 2. Flag 3 gives 6, flag 4 makes no device call at all, and 9,
    // outside the range 1 to 4, clears like 2.
    const Case cases[] = {{1, true, 6}, {1, false, 7}, {2, true, 7}, {2, false, 7},
                          {3, false, 6}, {4, false, -1}, {4, true, -1}, {9, false, 7}};
    for (const Case& test : cases)
    {
        // Each case starts from an empty list, so index 0 below is this case's own call.
        m_Device.ClearCalls();
        ClearCameraTarget(test.flags, Rectf(10.4f, 20.5f, 99.5f, 50.2f), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f),
                          test.skybox, 1.0f, 0);
        const std::vector<int> slots = m_Device.GetSlots();
        if (test.bits < 0)
        {
            EXPECT_TRUE(slots.empty()) << test.flags;
            continue;
        }
        std::vector<int> relevant;
        // Other device calls are allowed in between; only the order of these three matters, with
        // the scissor on before the clear and off after it.
        for (int slot : slots)
            if (slot == GfxSlot::SetScissorRect || slot == GfxSlot::Clear || slot == GfxSlot::DisableScissor)
                relevant.push_back(slot);
        EXPECT_EQ(relevant, (std::vector<int>{GfxSlot::SetScissorRect, GfxSlot::Clear, GfxSlot::DisableScissor}))
            << test.flags;
        // The rect arrives in whole pixels, rounded to nearest with halves going up: 10.4 to 10,
        // 20.5 to 21, 99.5 to 100 and 50.2 to 50.
        EXPECT_EQ(CallsOf(GfxSlot::SetScissorRect)[0]->values, (std::vector<double>{10, 21, 100, 50}));
        const Call& clear = *CallsOf(GfxSlot::Clear)[0];
        EXPECT_EQ(clear.values[0], test.bits) << test.flags << " " << test.skybox;
        // The recorded values are the bits, four colour channels, the depth and the stencil, so
        // index 1 is red and index 5 the depth. The list holds doubles, hence the cast back to
        // float before comparing with 0.1f.
        EXPECT_FLOAT_EQ(static_cast<float>(clear.values[1]), 0.1f);
        EXPECT_EQ(clear.values[5], 1.0);
    }

    // A device that reads back flipped takes the rect from the top of the screen.
    ScreenManager screen;
    screen.SetSize(480, 320);
    SetScreenManager(&screen);
    m_Device.readbackFlip = true;
    m_Device.ClearCalls();
    ClearCameraTarget(2, Rectf(10.0f, 20.0f, 100.0f, 50.0f), ColorRGBAf(), false, 1.0f, 0);
    // y is now counted from the other edge: 320 - 20 - 50 = 250. The other three values stay as
    // they were.
    EXPECT_EQ(CallsOf(GfxSlot::SetScissorRect)[0]->values, (std::vector<double>{10, 250, 100, 50}));
}

TEST_F(CameraRenderTest, RenderWithShaderSendsNoMessagesAndSkipsThePostSceneSteps)
{
    Camera* camera = NewCamera("A", 0.0f, true);
    // Static because the hook lambdas capture nothing. It keeps its contents if the test is
    // repeated in one process, so it is emptied first.
    static std::vector<std::string> steps;
    steps.clear();
    RenderPipelineHooks hooks = GetRenderPipelineHooks();
    hooks.renderSceneShaderReplacement = [](Camera&, std::vector<VisibleNode>&, Shader&, const std::string& tag) {
        steps.push_back("replacement " + tag);
    };
    // Claims a flare layer, so a missing "flares" step in the first render comes from the
    // replacement shader and not from the lack of a layer.
    hooks.hasEnabledFlareLayer = [](Tovak::GameObject&) { return true; };
    hooks.renderFlares = [](Camera&) { steps.push_back("flares"); };
    hooks.renderImageFiltersStage = [](Camera&) { steps.push_back("filters"); };
    hooks.renderGUILayer = [](Camera&) { steps.push_back("gui"); };
    SetRenderPipelineHooks(hooks);

    static int shaderStandIn;
    // Only a non-null address is needed: the replacement hook above ignores its shader argument.
    Shader* shader = reinterpret_cast<Shader*>(&shaderStandIn);
    camera->StandaloneRender(kRenderFlagSetRenderTarget, shader, "RenderType");
    EXPECT_EQ(steps, std::vector<std::string>{"replacement RenderType"});
    EXPECT_TRUE(Recorder(*camera)->received.empty());
    // The replacement hook took the place of the normal scene drawing, so no renderer reports a
    // draw.
    EXPECT_TRUE(TakeRendered().empty());

    // Without a shader the same camera takes the full path: both messages are sent, the scene is
    // drawn, and flares come before image filters and the GUI.
    steps.clear();
    camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_EQ(steps, (std::vector<std::string>{"flares", "filters", "gui"}));
    EXPECT_EQ(Recorder(*camera)->received, (std::vector<int>{kOnPreRender.messageID, kOnPostRender.messageID}));
    EXPECT_EQ(TakeRendered(), std::vector<std::string>{"A"});

    // An invalid camera renders nothing and sends nothing.
    Recorder(*camera)->received.clear();
    steps.clear();
    // A width of zero is enough to make the camera invalid, even with full height.
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 1.0f));
    camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(Recorder(*camera)->received.empty());
}

TEST_F(CameraRenderTest, StandaloneRenderRestoresTheStateUnlessAskedNotTo)
{
    Camera* previous = NewCamera("Previous");
    Camera* camera = NewCamera("A");
    camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -5.0f));
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 0.5f));
    camera->SetEnabled(false);
    GetRenderManager().SetCurrentCamera(previous);
    // Unusual values for the viewport and both matrices, so a real restore cannot be mistaken for
    // a reset to defaults.
    m_Device.SetViewport(1, 2, 3, 4);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(7.0f, 8.0f, 9.0f));
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 10.0f, 0.0f, 10.0f, -1.0f, 1.0f);
    m_Device.SetViewMatrix(view);
    m_Device.SetProjectionMatrix(projection);

    m_Device.ClearCalls();
    camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");
    // A disabled camera still renders in a frame of its own.
    EXPECT_EQ(TakeRendered(), std::vector<std::string>{"A"});
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::BeginFrameForCamera), 1);
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::EndFrame), 1);
    EXPECT_EQ(GetRenderManager().GetCurrentCameraPtr(), previous);
    int port[4];
    m_Device.GetViewport(port);
    EXPECT_EQ(std::vector<int>(port, port + 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(CompareApproximately(m_Device.GetViewMatrix(), view, 1e-6f));
    EXPECT_TRUE(CompareApproximately(m_Device.GetProjectionMatrix(), projection, 1e-6f));

    // With the extra flag the camera's own state stays in place. Its viewport is the lower right
    // quarter: x and width are 0.5 * 480 = 240, the height 0.5 * 320 = 160.
    camera->StandaloneRender(kRenderFlagSetRenderTarget | kRenderFlagDontRestoreRenderState, nullptr, "");
    EXPECT_EQ(GetRenderManager().GetCurrentCameraPtr(), camera);
    m_Device.GetViewport(port);
    EXPECT_EQ(std::vector<int>(port, port + 4), (std::vector<int>{240, 0, 240, 160}));
    EXPECT_TRUE(CompareApproximately(m_Device.GetViewMatrix(), camera->GetWorldToCameraMatrix(), 1e-6f));
    EXPECT_EQ(std::vector<int>(GetRenderManager().GetCurrentViewPort(), GetRenderManager().GetCurrentViewPort() + 4),
              (std::vector<int>{240, 0, 240, 160}));
}

TEST_F(CameraRenderTest, BuiltInValuesOfTheCamera)
{
    Camera* camera = NewCamera("A");
    camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 0.5f));
    TimeManager* time = static_cast<TimeManager*>(
        CreateObjectOfClass(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // The test swaps in its own clock to get a fixed time of 2 seconds, and keeps the old one for
    // the end.
    GameManager* savedTime = GetManagerPtrFromContext(kTimeManager);
    SetManagerInContext(kTimeManager, time);
    time->SetTime(2.0);

    camera->SetupRender(kRenderFlagSetRenderTarget);
    const Vector4f position = Builtin("_WorldSpaceCameraPos");
    EXPECT_EQ(position, Vector4f(1.0f, 2.0f, 3.0f, 0.0f));
    const Vector4f zbuffer = Builtin("_ZBufferParams");
    // With near 0.3 and far 1000, y is far / near = 3333.333 and x is 1 - far / near = -3332.333.
    // z and w are x and y divided by far.
    EXPECT_NEAR(zbuffer.x, -3332.333f, 0.01f);
    EXPECT_NEAR(zbuffer.y, 3333.333f, 0.01f);
    EXPECT_NEAR(zbuffer.z, -3332.333f / 1000.0f, 1e-4f);
    EXPECT_NEAR(zbuffer.w, 3.333333f, 1e-4f);
    const float t = static_cast<float>(time->GetTimeSinceLevelLoad());
    EXPECT_FLOAT_EQ(t, 2.0f);
    // For t = 2 the four values are t / 20, t, 2t and 3t.
    EXPECT_EQ(Builtin("_Time"), Vector4f(0.1f, 2.0f, 4.0f, 6.0f));
    const Vector4f sinTime = Builtin("_SinTime");
    // x holds the sine of t / 8 = 0.25 and w that of t itself; the cosine's z uses t / 2 = 1.
    EXPECT_FLOAT_EQ(sinTime.x, std::sin(0.25f));
    EXPECT_FLOAT_EQ(sinTime.w, std::sin(2.0f));
    EXPECT_FLOAT_EQ(Builtin("_CosTime").z, std::cos(1.0f));
    const Vector4f piTime = Builtin("_PiTime");
    EXPECT_FLOAT_EQ(piTime.x, 2.0f);
    // Multiples of t are wrapped at pi: 4 becomes about 0.858 and 8 about 1.717, while 2 is below
    // pi and stays 2.
    EXPECT_FLOAT_EQ(piTime.y, std::fmod(4.0f, 3.14159265f));
    EXPECT_FLOAT_EQ(piTime.w, std::fmod(8.0f, 3.14159265f));
    // x is the sign of the projection, followed by near, far and 1 / far.
    EXPECT_EQ(Builtin("_ProjectionParams"), Vector4f(1.0f, 0.3f, 1000.0f, 0.001f));
    // Half of 480 by 320 in pixels, then 1 + 1 / width and 1 + 1 / height.
    EXPECT_EQ(Builtin("_ScreenParams"), Vector4f(240.0f, 160.0f, 1.0f + 1.0f / 240.0f, 1.0f + 1.0f / 160.0f));
    EXPECT_EQ(Builtin("tovak_ColorSpaceGrey"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    int index = -1;
    ASSERT_TRUE(BuiltinShaderParamNames::FindMatrix("_CameraToWorld", index));
    EXPECT_EQ(m_Device.GetBuiltinParamValues().matrices[index].GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    // The device projection and view are the camera's.
    EXPECT_TRUE(CompareApproximately(m_Device.GetProjectionMatrix(), camera->GetProjectionMatrix(), 1e-6f));

    m_Device.readbackFlip = true;
    camera->SetupRender(0);
    // On a device that reads back flipped, the sign in x turns negative.
    EXPECT_EQ(Builtin("_ProjectionParams").x, -1.0f);

    // The old clock goes back into the context before the test's own is destroyed, so the context
    // does not point at a dead object.
    SetManagerInContext(kTimeManager, savedTime);
    DestroySingleObject(time);
}
} // namespace
