// A camera script's OnRenderImage on the real ES 2.0 device: Graphics.Blit with a material of
// its own changes what the camera shows, the plain copy leaves it as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "Platform/GL/GLTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "TestSupport/BuiltinShaderResources.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/TestPaths.h"

namespace
{
using MonoBehaviourTesting::Scripts;

// Used for the test context, the window rect and the readback alike, so the pixels read cover the
// whole window. A full read is 32 * 32 * 4 = 4096 bytes.
constexpr int kImageEffectSize = 32;

// Both scripts draw source into destination and then add one word to the trace, so a test can tell
// that the callback ran as well as what it drew. InvertEffect builds its material on the first
// call and keeps it. Its pass outputs one minus the texture: red (1, 0, 0) becomes (0, 1, 1),
// which reads back as 0, 255, 255.
const char* const kEffectSource = R"(
using TovakEngine;

public class InvertEffect : MonoBehaviour
{
    Material invert;
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        if (invert == null)
            invert = new Material("Shader \"Invert\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} } " +
                                  "SubShader { Pass { ZTest Always Cull Off ZWrite Off " +
                                  "SetTexture [_MainTex] { combine one - texture } } } }");
        Graphics.Blit(source, destination, invert);
        Trace.Add("invert");
    }
}

public class CopyEffect : MonoBehaviour
{
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Graphics.Blit(source, destination);
        Trace.Add("copy");
    }
}
)";

TEST(ImageEffectScriptGLES20, OnRenderImageBlitsInvertARedClearToCyanAndCopiesKeepItRed)
{
    // The body replaces process-wide state: the graphics caps, the current device, the shader
    // compiler setup and the scene manager. A process of its own keeps that from other tests. The
    // context comes first because the device needs a current GL context, and as locals die in
    // reverse order, the device is also destroyed before the context.
    EXPECT_IN_FRESH_PROCESS({
        std::string failure;
        std::unique_ptr<GLESContext> context = CreateTestContext(2, failure, nullptr, kImageEffectSize, kImageEffectSize);
        ASSERT_NE(context, nullptr) << failure;
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kEffectSource, false));
        GetGraphicsCaps().Reset();
        std::unique_ptr<GfxDevice> device(CreateGfxDeviceGLES20());
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device.get());
        ShaderLang::InitShaderLang();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kImageEffectSize, kImageEffectSize));
        Tovak::Scene* scene = NewTestObject<Tovak::Scene>();
        SetManagerInContext(kScene, scene);
        // The copy material's shader, as the data builder stores it.
        BuiltinShaderResources resources(TOVAK_TEST_BUILTIN_SHADERS_DIR, {{66, "Internal-BlitCopy.shader"}});
        ASSERT_TRUE(resources.Parsed());

        Tovak::GameObject* gameObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        Camera* camera = gameObject->QueryComponent<Camera>();
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));

        struct Case
        {
            const char* script;
            // Expected red, green and blue bytes. Despite the name they are compared at two
            // corners as well as at the centre.
            std::vector<std::uint8_t> centre;
        };
        LogCapture log;
        for (const Case& c : {Case{"InvertEffect", {0, 255, 255}}, Case{"CopyEffect", {255, 0, 0}}})
        {
            MonoBehaviour* effect = scripts.NewBehaviour(c.script);
            gameObject->AddComponentInternal(*effect);
            effect->AfterLoad(kAfterLoadDefault);
            // Exactly one filter is expected in both rounds, so the second also checks that
            // destroying InvertEffect took it off the camera's list.
            ASSERT_EQ(camera->GetRenderLoop().GetImageFilters().GetFinalFilters().size(), 1u) << c.script;
            // Black matches neither expected colour, so a render that never reaches the window
            // fails instead of passing on pixels left by the round before.
            const float black[4] = {0, 0, 0, 1};
            device->Clear(7, black, 1.0f, 0);
            camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, std::string());
            // The name is wrapped in std::string because comparing two char pointers would compare
            // addresses, not text. The second round expects "copy;" alone, without the earlier
            // "invert;".
            EXPECT_EQ(scripts.Trace(), std::string(c.script == std::string("InvertEffect") ? "invert;" : "copy;"));
            EXPECT_EQ(RenderTexture::GetActive(), nullptr);
            std::vector<std::uint8_t> pixels(kImageEffectSize * kImageEffectSize * 4);
            ASSERT_TRUE(device->ReadPixels(0, 0, kImageEffectSize, kImageEffectSize, pixels.data()));
            // With a size of 32 these are pixel 0, pixel 512 + 16 = 528 (row 16, column 16) and
            // pixel 1023, so a blit that covers only part of the window is caught.
            for (int at : {0, kImageEffectSize * kImageEffectSize / 2 + kImageEffectSize / 2, kImageEffectSize * kImageEffectSize - 1})
            {
                // The end of the range is exclusive, so three bytes are taken and alpha is not
                // compared.
                EXPECT_EQ(std::vector<std::uint8_t>(&pixels[at * 4], &pixels[at * 4 + 3]), c.centre)
                    << c.script << " " << at;
            }
            // The camera object is shared by both rounds, so this effect must go before the next
            // is added, or both would filter the image.
            DestroyObjectImmediate(effect);
        }
        EXPECT_EQ(log.Count(), 0u) << log.Entries().front().message;
        GetRenderBufferManager().Cleanup();
        SetManagerInContext(kScene, nullptr);
        SetGfxDevice(nullptr);
    });
}
} // namespace
