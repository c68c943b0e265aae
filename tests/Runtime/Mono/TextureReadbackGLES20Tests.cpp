/*
 * Draws a plain background colour through a managed camera into a 16 by 16 render texture and
 * checks that the pixels come back to the script side. The target is assigned to the camera and
 * rendered, then made the active render texture, because ReadPixels takes no source and copies
 * from whatever is active. The copy lands in a Texture2D, whose GetPixels32 supplies the array
 * that is compared. The active texture and the camera's target are both set back to null before
 * the end.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "TestSupport/FreshProcess.h"
#include "tests/Runtime/Mono/GLES20RenderWorld.h"

namespace
{
using GLES20RenderWorld::RenderWorld;
using ManagedObjectTest::Outcome;

// mono_array_get steps through the array by the size of this struct, so it must stay four bytes,
// like the managed element.
struct ReadbackColor32
{
    std::uint8_t r, g, b, a;
};

TEST(TextureReadbackGLES20, ACameraRendersIntoARenderTextureThatReadPixelsReadsBack)
{
    EXPECT_IN_FRESH_PROCESS({
        RenderWorld r;
        ASSERT_TRUE(r.Start());
        ASSERT_TRUE(GetGraphicsCaps().hasRenderToTexture);
        auto call = [&](const char* className, MonoObject* self, const std::string& member,
                        std::vector<void*> arguments = {}) {
            // The lambda puts the namespace in front, so callers pass a bare class name, and a
            // null self for static members.
            const Outcome outcome =
                r.world.Call(std::string("TovakEngine.") + className + ":" + member, self, std::move(arguments));
            // This has to be an EXPECT: ASSERT returns without a value, which a lambda returning
            // an Outcome does not allow.
            EXPECT_FALSE(outcome.Raised()) << member << ": " << outcome.raised << " " << outcome.message;
            return outcome;
        };
        auto make = [&](const char* className, const std::string& signature, std::vector<void*> arguments) {
            // Allocation does not run a constructor, so the .ctor is invoked as an ordinary method
            // on the new object.
            MonoObject* object = mono_object_new(mono_domain_get(), r.world.EngineClass(className));
            call(className, object, ".ctor(" + signature + ")", std::move(arguments));
            return object;
        };

        int width = 16, height = 16, depth = 16;
        MonoObject* target = make("RenderTexture", "int,int,int", {&width, &height, &depth});
        ASSERT_NE(ScriptingObjectToObject<RenderTexture>(target), nullptr);

        // A camera that clears its target to a solid colour and draws nothing else.
        Camera* camera = CreateGameObject("Camera", "Transform", "Camera", nullptr)->QueryComponent<Camera>();
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.6f, 1.0f, 1.0f));
        MonoObject* cameraWrapper = r.world.Wrap(camera);
        call("Camera", cameraWrapper, "set_targetTexture(TovakEngine.RenderTexture)", {target});
        call("Camera", cameraWrapper, "Render()");
        EXPECT_TRUE(call("RenderTexture", target, "IsCreated()").Bool());

        call("RenderTexture", nullptr, "set_active(TovakEngine.RenderTexture)", {target});
        EXPECT_EQ(ScriptingObjectToObject(call("RenderTexture", nullptr, "get_active()").result),
                  ScriptingObjectToObject(target));
        int format = 5;
        MonoBoolean no = 0;
        MonoObject* copy = make("Texture2D", "int,int,TovakEngine.TextureFormat,bool", {&width, &height, &format, &no});
        float rect[4] = {0.0f, 0.0f, 16.0f, 16.0f};
        int zero = 0;
        call("Texture2D", copy, "ReadPixels(TovakEngine.Rect,int,int)", {rect, &zero, &zero});
        call("RenderTexture", nullptr, "set_active(TovakEngine.RenderTexture)", {nullptr});
        EXPECT_EQ(call("RenderTexture", nullptr, "get_active()").result, nullptr);

        MonoArray* pixels = call("Texture2D", copy, "GetPixels32(int)", {&zero}).Array();
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(mono_array_length(pixels), 256u);
        for (std::uintptr_t i : {std::uintptr_t{0}, std::uintptr_t{15}, std::uintptr_t{136}, std::uintptr_t{255}})
        {
            // With rows of 16, the indices are the first pixel, the end of the first row (15), one
            // near the middle (8 * 16 + 8 = 136) and the last (255).
            const ReadbackColor32 pixel = mono_array_get(pixels, ReadbackColor32, i);
            // The background 0.2, 0.6, 1.0 scales to 0.2 * 255 = 51, 0.6 * 255 = 153 and 255. The
            // two fractional channels may be off by one from rounding; full blue and alpha must be
            // exact.
            EXPECT_NEAR(pixel.r, 51, 1) << i;
            EXPECT_NEAR(pixel.g, 153, 1) << i;
            EXPECT_EQ(pixel.b, 255) << i;
            EXPECT_EQ(pixel.a, 255) << i;
        }
        call("Camera", cameraWrapper, "set_targetTexture(TovakEngine.RenderTexture)", {nullptr});
    });
}
} // namespace
