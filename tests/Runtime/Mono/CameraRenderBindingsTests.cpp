/*
 * Runs the managed Camera render calls on the GLES 2.0 device of a RenderWorld and judges them by
 * pixels read back, device state, return values and log messages. Each test runs in a fresh
 * process and starts the RenderWorld before it creates any object. QuadScene registers a scene and
 * fills it with flat-coloured quads, so the colour of a pixel tells which quad or shader drew it,
 * or that just the background is there. Quads have to be added before the camera renders.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GL/GLTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "TestSupport/LogCapture.h"
#include "Runtime/Graphics/Transform.h"
#include "TestSupport/FreshProcess.h"
#include "tests/Runtime/Mono/GLES20RenderWorld.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;
using GLES20RenderWorld::kHeight;
using GLES20RenderWorld::kWidth;
using GLES20RenderWorld::RenderWorld;

// The camera keeps its default transform at the origin looking along +z, which the quad positions
// in the later tests rely on.
Camera* MakeRenderCamera(const char* name)
{
    return CreateGameObject(name, "Transform", "Camera", nullptr)->QueryComponent<Camera>();
}

// The target is painted blue and the camera's background is red, so the centre pixel shows whether
// DoClear touched the colour. Flags 1, 2 and 9 must give red; 3 and 4 must leave it blue.
TEST(CameraRenderBindings, DoClearFollowsTheClearFlags)
{
    EXPECT_IN_FRESH_PROCESS({
        RenderWorld r;
        ASSERT_TRUE(r.Start());
        Camera* camera = MakeRenderCamera("Camera");
        camera->SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        struct Case
        {
            uint32_t flags;
            // True when the camera's background colour is expected, false when the blue must
            // survive.
            bool colour;
        };
        // No skybox anywhere: flags 1 clear the colour too.
        for (const Case& c : {Case{4, false}, Case{3, false}, Case{1, true}, Case{2, true}, Case{9, true}})
        {
            const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            // A scissor rectangle limits clears as well, so one left over from the previous
            // DoClear could keep the blue from reaching the centre pixel.
            r.device->DisableScissor();
            // Repainted in every round; otherwise red from an earlier row could pass for a clear
            // that never happened.
            r.device->Clear(7, blue, 1.0f, 0);
            camera->SetClearFlags(c.flags);
            r.Call(camera, "DoClear()");
            // The parentheses around the vectors keep the preprocessor from splitting the macro
            // arguments at the commas inside the braces.
            EXPECT_EQ(r.Centre(), c.colour ? (std::vector<std::uint8_t>{255, 0, 0}) : (std::vector<std::uint8_t>{0, 0, 255}))
                << c.flags;
        }
    });
}

// Render must put back the current camera and the viewport (1, 2, 3, 4), four different numbers so
// that swapped values show. RenderDontRestore leaves its own camera current and its viewport in
// place: the rect (0.5, 0, 0.5, 0.5) gives (32, 0, 32, 16), which corresponds to a 64 by 32
// target.
TEST(CameraRenderBindings, RenderRestoresTheStateAndRenderDontRestoreKeepsTheCameras)
{
    EXPECT_IN_FRESH_PROCESS({
        RenderWorld r;
        ASSERT_TRUE(r.Start());
        Camera* previous = MakeRenderCamera("Previous");
        Camera* camera = MakeRenderCamera("Camera");
        camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 0.5f));
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
        GetRenderManager().SetCurrentCamera(previous);
        r.device->SetViewport(1, 2, 3, 4);

        r.Call(camera, "Render()");
        EXPECT_EQ(GetRenderManager().GetCurrentCameraPtr(), previous);
        int port[4];
        r.device->GetViewport(port);
        EXPECT_EQ(std::vector<int>(port, port + 4), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
        const Outcome current = r.world.Call("TovakEngine.Camera:get_current()", nullptr);
        EXPECT_EQ(ScriptingObjectToObject(current.result), previous);

        r.Call(camera, "RenderDontRestore()");
        EXPECT_EQ(GetRenderManager().GetCurrentCameraPtr(), camera);
        r.device->GetViewport(port);
        EXPECT_EQ(std::vector<int>(port, port + 4), (std::vector<int>{32, 0, 32, 16}));

        // A shader that does not resolve falls back to the stored one; a null tag is empty.
        r.Call(camera, "RenderWithShader(TovakEngine.Shader,string)", {nullptr, nullptr});
        EXPECT_EQ(GetRenderManager().GetCurrentCameraPtr(), camera);

        r.Call(nullptr, "SetupCurrent(TovakEngine.Camera)", {r.world.Wrap(previous)});
        EXPECT_EQ(GetRenderManager().GetCurrentCameraPtr(), previous);
        r.Call(nullptr, "SetupCurrent(TovakEngine.Camera)", {nullptr});
        EXPECT_EQ(GetRenderManager().GetCurrentCameraPtr(), nullptr);
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    });
}
// Three unsuitable targets are refused with false and one log message each: a flat render texture,
// an Alpha8 cube map and a render texture passed where a Cubemap is expected. A face mask of 0 is
// no error: the call returns true, and the camera's field of view and target texture are as
// before.
TEST(CameraRenderBindings, CubemapTargetsAreCheckedAndAnEmptyMaskRendersNothing)
{
    // The two render textures are stack objects, so each gets an instance ID by hand before it is
    // wrapped. The Cubemap comes from NewTestObject and is destroyed explicitly at the end.
    EXPECT_IN_FRESH_PROCESS({
        RenderWorld r;
        ASSERT_TRUE(r.Start());
        Camera* camera = MakeRenderCamera("Camera");
        RenderTexture flat(kMemTexture, kCreateObjectDefault);
        flat.SetWidth(16);
        flat.SetHeight(16);
        Object::AllocateInstanceID(flat);
        RenderTexture cube(kMemTexture, kCreateObjectDefault);
        cube.SetWidth(16);
        cube.SetHeight(16);
        cube.SetCubemap(true);
        Object::AllocateInstanceID(cube);
        Cubemap* alpha = NewTestObject<Cubemap>();
        ASSERT_TRUE(alpha->InitTexture(16, 16, kTexFormatAlpha8, 0, 6));

        LogCapture log;
        int mask = 63;
        EXPECT_FALSE(r.Call(camera, "RenderToCubemap(TovakEngine.RenderTexture)", {r.world.Wrap(&flat)}).Bool());
        EXPECT_EQ(log.Count("Render texture must be a cubemap"), 1u);
        EXPECT_FALSE(r.Call(camera, "RenderToCubemap(TovakEngine.Cubemap,int)", {r.world.Wrap(alpha), &mask}).Bool());
        EXPECT_EQ(log.Count("Unsupported cubemap format - needs to be ARGB32 or RGB24"), 1u);
        // A render texture passed as a cube map is no cube map.
        EXPECT_FALSE(r.Call(camera, "RenderToCubemap(TovakEngine.Cubemap)", {r.world.Wrap(&cube)}).Bool());
        EXPECT_EQ(log.Count("Cubemap must not be null"), 1u);

        int none = 0;
        const float fov = camera->GetFov();
        EXPECT_TRUE(r.Call(camera, "RenderToCubemap(TovakEngine.RenderTexture,int)", {r.world.Wrap(&cube), &none}).Bool());
        EXPECT_EQ(camera->GetFov(), fov);
        EXPECT_EQ(camera->GetTargetTexture(), nullptr);
        DestroySingleObject(alpha);
    });
}
} // namespace

namespace
{
// Returns a reference into v so that the caller can change the component in place. Any axis other
// than 0 or 1 means z.
float& Axis(Vector3f& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// A level scene with flat-coloured quads drawn by mesh renderers.
struct QuadScene
{
    // Member initialisers run before the constructor body, so the scene exists by the time it is
    // registered as the context's scene manager.
    Tovak::Scene* scene = NewTestObject<Tovak::Scene>();
    QuadScene() { SetManagerInContext(kScene, scene); }
    // Clears the registration but does not destroy the scene object.
    ~QuadScene() { SetManagerInContext(kScene, nullptr); }


    // The colour is shader text with its parentheses, such as "(1,0,0,1)". The tags go in front of
    // the Pass, so they belong to the SubShader; by default there are none, which the tagged
    // replacement test depends on.
    static std::string FlatShader(const char* name, const char* colour, const char* tags = "")
    {
        // Cull Off keeps a quad visible from both sides. AddQuad uses one corner order whichever
        // side of the camera the quad is on, so with culling some quads would vanish. The constant
        // colour makes the output independent of textures and lighting.
        return std::string("Shader \"") + name + "\" { SubShader { " + tags + " Pass { Cull Off SetTexture [_Dummy] "
               "{ constantColor " + colour + " combine constant } } } }";
    }

    // A square of side 3 centred on `centre`, spanning the two axes other than `normalAxis`.
    void AddQuad(const Vector3f& centre, int normalAxis, const char* colour)
    {
        Vector3f positions[4];
        // The two in-plane axes follow the normal cyclically: normal 2 (z) gives 0 and 1 (x and
        // y), normal 1 gives 2 and 0.
        const int u = (normalAxis + 1) % 3;
        const int v = (normalAxis + 2) % 3;
        // The corners run around the square, which lets the index list below split it along one
        // diagonal.
        const float corners[4][2] = {{-1.5f, -1.5f}, {1.5f, -1.5f}, {1.5f, 1.5f}, {-1.5f, 1.5f}};
        for (int i = 0; i < 4; ++i)
        {
            positions[i] = centre;
            // For a centre of (0, 0, 2) with normal 2, the first corner becomes (-1.5, -1.5, 2).
            Axis(positions[i], u) += corners[i][0];
            Axis(positions[i], v) += corners[i][1];
        }
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->ResetDefaults();
        mesh->SetVertices(positions, 4);
        // Two triangles that share the diagonal from corner 0 to corner 2.
        const std::uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetTrianglesU16(quad, 6, 0, false));
        mesh->AfterLoad(0);
        Tovak::Material* material = nullptr;
        {
            // The inner block limits the capture to creating the material, so later log output is
            // not swallowed.
            LogCapture quiet;
            material = Tovak::Material::CreateMaterialFromText(FlatShader("Flat", colour).c_str(), 0);
        }
        Tovak::GameObject* gameObject = CreateGameObject("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        gameObject->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(mesh);
        Renderer* renderer = gameObject->QueryComponent<Renderer>();
        // The slot has to exist before material 0 can be assigned.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Tovak::Material>(material), 0);
        // Pending renderer changes are applied here, so a test can render right after adding its
        // quads.
        Renderer::UpdateAllPendingRenderers();
    }
};
} // namespace

// One red quad stands 2 units in front of the camera. Render shows its own red, and the
// replacement with an empty tag turns it green. With the tag "RenderType" the quad is skipped,
// because its own shader has no such tag even though the replacement has, and the black background
// remains.
TEST(CameraRenderBindings, RenderWithShaderDrawsTheSceneWithTheReplacement)
{
    EXPECT_IN_FRESH_PROCESS({
        RenderWorld r;
        ASSERT_TRUE(r.Start());
        QuadScene scene;
        scene.AddQuad(Vector3f(0.0f, 0.0f, 2.0f), 2, "(1,0,0,1)");
        Camera* camera = MakeRenderCamera("Camera");
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        r.Call(camera, "Render()");
        EXPECT_EQ(r.Centre(), (std::vector<std::uint8_t>{255, 0, 0}));

        Shader* green = nullptr;
        {
            LogCapture quiet;
            Tovak::Material* holder = Tovak::Material::CreateMaterialFromText(
                QuadScene::FlatShader("Green", "(0,1,0,1)", "Tags { \"RenderType\" = \"Opaque\" }").c_str(), 0);
            green = holder->GetShader();
        }
        MonoObject* shader = r.world.Wrap(green);
        MonoString* none = r.world.String("");
        r.Call(camera, "RenderWithShader(TovakEngine.Shader,string)", {shader, none});
        EXPECT_EQ(r.Centre(), (std::vector<std::uint8_t>{0, 255, 0}));
        // With a tag, only objects whose shader has a matching subshader are drawn; the quad's
        // shader has no "RenderType" tag.
        MonoString* tag = r.world.String("RenderType");
        r.Call(camera, "RenderWithShader(TovakEngine.Shader,string)", {shader, tag});
        EXPECT_EQ(r.Centre(), (std::vector<std::uint8_t>{0, 0, 0}));
    });
}

// Six quads surround the camera at distance 2, one per direction. Each reaches 1.5 to either side
// of its axis, so it covers the middle of a 90 degree face, which is 2 wide on either side at that
// distance, without touching its neighbours. A swapped face or wrong direction shows up as another
// side's colour.
TEST(CameraRenderBindings, RenderToCubemapPutsEachDirectionOnItsFace)
{
    EXPECT_IN_FRESH_PROCESS({
        RenderWorld r;
        ASSERT_TRUE(r.Start());
        QuadScene scene;
        // Face order +X, -X, +Y, -Y, +Z, -Z; one colour per direction.
        struct Side
        {
            // Two units from the camera along one axis; its place in the array is also the face
            // index.
            Vector3f centre;
            int axis;
            const char* colour;
            // The same colour as in the shader text, in bytes: 1 becomes 255 and 0 stays 0.
            std::vector<std::uint8_t> expected;
        };
        const Side sides[6] = {
            {Vector3f(2.0f, 0.0f, 0.0f), 0, "(1,0,0,1)", {255, 0, 0}},
            {Vector3f(-2.0f, 0.0f, 0.0f), 0, "(0,1,0,1)", {0, 255, 0}},
            {Vector3f(0.0f, 2.0f, 0.0f), 1, "(0,0,1,1)", {0, 0, 255}},
            {Vector3f(0.0f, -2.0f, 0.0f), 1, "(1,1,0,1)", {255, 255, 0}},
            {Vector3f(0.0f, 0.0f, 2.0f), 2, "(1,0,1,1)", {255, 0, 255}},
            {Vector3f(0.0f, 0.0f, -2.0f), 2, "(0,1,1,1)", {0, 255, 255}},
        };
        for (const Side& side : sides)
            scene.AddQuad(side.centre, side.axis, side.colour);
        Camera* camera = MakeRenderCamera("Camera");
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        Cubemap* cubemap = NewTestObject<Cubemap>();
        ASSERT_TRUE(cubemap->InitTexture(16, 16, kTexFormatARGB32, 0, 6));

        ASSERT_TRUE(r.Call(camera, "RenderToCubemap(TovakEngine.Cubemap)", {r.world.Wrap(cubemap)}).Bool());
        for (int face = 0; face < 6; ++face)
        {
            // Texel (8, 8) of a 16 by 16 face lies next to the centre, well inside the quad. A
            // flipped face would still pass, as the quad has a single colour.
            const ColorRGBA32 texel(cubemap->GetPixel(face, 8, 8));
            EXPECT_EQ((std::vector<std::uint8_t>{texel.r, texel.g, texel.b}), sides[face].expected) << face;
        }
        DestroySingleObject(cubemap);
    });
}
