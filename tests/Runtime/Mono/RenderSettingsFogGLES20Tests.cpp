// Scene fog set from managed code, drawn by the real ES 2.0 device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Mono/GLES20RenderWorld.h"

namespace
{
using GLES20RenderWorld::Outcome;
using GLES20RenderWorld::RenderWorld;

// Linear fog keeps (end - distance) / (end - start) of the surface colour, here (14 - 9) / (14 -
// 4) = 0.5, and takes the rest from the fog colour. Red (1,0,0) mixed with blue (0,0,1) therefore
// reads about (128, 0, 128); the tolerance of 3 leaves room for rounding, while green must be
// exactly 0. The quad is small, so its corners lie about 9.01 away, and fog by depth or by true
// distance gives nearly the same factor. Plain red in the two later draws means that no fog was
// mixed in at all.
TEST(RenderSettingsFogGLES20, LinearFogBlendsHalfwayAndAnUnknownModeDrawsNoFog)
{
    // The manager context and the scene's fog are shared by the whole process, so the test gets a
    // process of its own and leaves nothing behind for others.
    EXPECT_IN_FRESH_PROCESS({
        RenderWorld r;
        ASSERT_TRUE(r.Start());
        RenderSettings* settings = NewTestObject<RenderSettings>();
        SetManagerInContext(kRenderSettings, settings);

        // A small quad facing the eye at distance 9, halfway through fog from 4 to 14.
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->ResetDefaults();
        const Vector3f positions[4] = {{-0.3f, -0.3f, -9}, {0.3f, -0.3f, -9}, {0.3f, 0.3f, -9}, {-0.3f, 0.3f, -9}};
        mesh->SetVertices(positions, 4);
        const std::uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(mesh->SetTrianglesU16(quad, 6, 0, false));
        mesh->AfterLoad(0);
        Tovak::GameObject* gameObject = CreateGameObject("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        gameObject->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(mesh);
        MonoObject* renderer = r.world.Wrap(gameObject->QueryComponent<Renderer>());
        Matrix4x4f projection;
        projection.SetPerspective(30.0f, 2.0f, 1.0f, 100.0f);
        r.device->SetProjectionMatrix(projection);
        r.device->SetViewMatrix(Matrix4x4f::identity);

        // Our own solid red pass, without a fog mode of its own: it follows the scene's.
        MonoObject* material = mono_object_new(r.world.Domain(), r.world.EngineClass("Material"));
        {
            MonoString* text = r.world.String("Shader \"FogProbe\" { SubShader { Pass { Cull Off "
                                              "SetTexture [_Dummy] { constantColor (1,0,0,1) combine constant } } } }");
            LogCapture quiet;
            ASSERT_FALSE(r.world.Call("TovakEngine.Material:.ctor(string)", material, {text}).Raised());
        }
        auto set = [&](const char* member, void* value) {
            // The properties are static, hence the null instance. Mono takes value-type arguments
            // as addresses, so callers pass pointers to locals that outlive the call; the colour
            // setter's parameter is itself a reference and takes the struct's address in the same
            // way.
            const Outcome outcome = r.world.Call(std::string("TovakEngine.RenderSettings:") + member, nullptr, {value});
            EXPECT_FALSE(outcome.Raised()) << member << ": " << outcome.message;
        };
        int mode = 1;
        float start = 4.0f;
        float end = 14.0f;
        ColorRGBAf blue(0.0f, 0.0f, 1.0f, 1.0f);
        MonoBoolean on = 1;
        set("set_fogMode(TovakEngine.FogMode)", &mode);
        set("set_fogStartDistance(single)", &start);
        set("set_fogEndDistance(single)", &end);
        set("INTERNAL_set_fogColor(TovakEngine.Color&)", &blue);
        set("set_fog(bool)", &on);

        auto draw = [&]() {
            // Black is neither the quad's colour, the fog's nor their mix, so a quad that was not
            // drawn reads (0, 0, 0) and fails the colour checks.
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            // A scissor rectangle left on would limit the clear as well as the draw, and old
            // pixels could survive at the centre.
            r.device->DisableScissor();
            r.device->Clear(7, black, 1.0f, 0);
            int pass = 0;
            // The pass is set anew for each draw, after the fog setters have run, because Render
            // takes only a sub-mesh index and relies on the pass set before it.
            EXPECT_TRUE(r.world.Call("TovakEngine.Material:SetPass(int)", material, {&pass}).Bool());
            int subset = 0;
            const Outcome drawn = r.world.Call("TovakEngine.Renderer:Render(int)", renderer, {&subset});
            EXPECT_FALSE(drawn.Raised()) << drawn.message;
            return r.Centre();
        };
        const std::vector<std::uint8_t> half = draw();
        ASSERT_EQ(half.size(), 3u);
        EXPECT_LE(std::abs(int(half[0]) - 128), 3) << int(half[0]);
        EXPECT_EQ(half[1], 0);
        EXPECT_LE(std::abs(int(half[2]) - 128), 3) << int(half[2]);

        // Mode 7 is stored and handed on, and draws as no fog.
        mode = 7;
        set("set_fogMode(TovakEngine.FogMode)", &mode);
        EXPECT_EQ(GetSceneFogMode(), 7);
        EXPECT_EQ(draw(), (std::vector<std::uint8_t>{255, 0, 0}));

        // Fog off: plain red as well.
        mode = 1;
        set("set_fogMode(TovakEngine.FogMode)", &mode);
        on = 0;
        set("set_fog(bool)", &on);
        EXPECT_EQ(draw(), (std::vector<std::uint8_t>{255, 0, 0}));
    });
}
} // namespace
