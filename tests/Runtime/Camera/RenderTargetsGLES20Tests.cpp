// Render textures as real framebuffers of the ES 2.0 device: an off-screen camera's target read
// back and sampled on screen, image filters between the scene and the screen, and the six faces
// of a cube render.
#include "Runtime/Camera/CameraGLES20Fixture.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/texenv.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderPipelineHooks.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestTempFolder.h"
#include "tests/TestSupport/TestPaths.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The square target is 64 pixels on a side, so index 32 lies just past the centre in both
// directions and index 2 lies near a corner.
constexpr int kScreen = 64;
constexpr int kMonitorLayer = 0;
// Layer 8 keeps the mirror scene apart: SetUp() removes its bit from the main camera's mask, and
// the mirror camera's mask holds that bit alone. The green square can therefore reach the screen
// only through the texture.
constexpr int kMirrorLayer = 8;

using RGB = std::array<int, 3>;

// Copies the whole file through its stream buffer. A file that cannot be opened raises no error
// here and gives an empty string.
std::string ReadBuiltinShaderText(const char* name)
{
    std::ifstream file(std::string(TOVAK_TEST_BUILTIN_SHADERS_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class RenderTargetsGLES20 : public CameraGLES20Fixture<kScreen>
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because m_Camera, used below, comes from it.
        CameraGLES20Fixture::SetUp();
        m_Quad = MakeQuad();
        // The mask is every bit but bit 8, 0xFFFFFEFF, so quads on the monitor layer stay visible
        // to the main camera.
        m_Camera->SetCullingMask(~(1u << kMirrorLayer));
    }
    void TearDown() override
    {
        // Tests may leave a texture or a cube face active, so the screen is made the target again
        // before the buffers are cleaned up, and both steps come before the base fixture's own
        // teardown.
        RenderTexture::SetActive(nullptr);
        GetRenderBufferManager().Cleanup();
        CameraGLES20Fixture::TearDown();
        // The pointer is static and outlives the fixture object; clearing it keeps a later test
        // from picking up this test's material.
        s_Material = nullptr;
    }

    // A size x size square facing -z, with texture coordinates 0 to 1.
    static Mesh* MakeQuad()
    {
        // The corners lie at plus and minus 0.5, so the mesh is one unit wide and the local scale
        // set in NewQuad() is the final size: scale 2 spans -1 to 1.
        const Vector3f positions[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->ResetDefaults();
        mesh->SetVertices(positions, 4);
        mesh->SetUV(0, uvs, 4);
        mesh->SetSubMeshCount(1);
        mesh->SetTrianglesU16(indices, 6, 0, false);
        mesh->AfterLoad(0);
        return mesh;
    }

    Tovak::Material* Material(const std::string& text)
    {
        Tovak::Material* material = Tovak::Material::CreateMaterialFromText(text.c_str(), 0);
        EXPECT_NE(material, nullptr) << text;
        return material;
    }
    // The colour is pasted into the shader text, so it must be four comma-separated components
    // such as "0,1,0,1". The combiner outputs the constant alone, and _Dummy merely names the
    // texture stage. Cull Off matters to the cube test, where opposite walls share one rotation
    // and one of each pair shows its back.
    Tovak::Material* Solid(const char* colour)
    {
        return Material(std::string("Shader \"Solid\" { SubShader { Pass { Cull Off SetTexture [_Dummy] { "
                                    "constantColor (") +
                        colour + ") combine constant } } } }");
    }
    Tovak::Material* Textured(Texture* texture)
    {
        Tovak::Material* material = Material("Shader \"Textured\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} } "
                                             "SubShader { Pass { Cull Off SetTexture [_MainTex] { combine texture } } } }");
        // The name must match the property declared in the shader text; the texture then replaces
        // the "white" default.
        FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        material->SetTexture(mainTex, texture);
        return material;
    }

    Tovak::GameObject* NewQuad(const char* name, Tovak::Material* material, const Vector3f& position, float size,
                               int layer, const Quaternionf& rotation = Quaternionf(0, 0, 0, 1))
    {
        // Every quad shares the mesh m_Quad and differs only in transform, layer and material, so
        // a change to that mesh would show in all of them.
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->SetLayer(layer);
        Transform* transform = gameObject->QueryComponent<Transform>();
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        transform->SetLocalScale(Vector3f(size, size, size));
        gameObject->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(m_Quad);
        MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
        // The material slot has to exist before index 0 can be filled.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Tovak::Material>(material), 0);
        return gameObject;
    }

    RenderTexture* NewTexture(int width, int height, bool cube = false)
    {
        // This only describes the target. The tests check IsCreated() after a camera has rendered,
        // so size, format and cube flag are settled before first use.
        RenderTexture* texture = NewTestObject<RenderTexture>();
        m_Objects.push_back(texture->GetInstanceID());
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(kRTFormatARGB32);
        texture->SetDepthFormat(2);
        texture->SetCubemap(cube);
        return texture;
    }

    Camera* NewCamera(const char* name, const Vector3f& position, uint32_t cullingMask)
    {
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "Camera", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        Camera* camera = gameObject->QueryComponent<Camera>();
        camera->SetCullingMask(cullingMask);
        camera->SetRenderingPath(1);
        camera->SetNear(0.1f);
        return camera;
    }

    // The pixels of the active target, bottom row first.
    static std::vector<std::uint8_t> Read(int width, int height)
    {
        // Four bytes are reserved for each pixel. The read takes whatever target is active, so
        // callers choose it first with RenderTexture::SetActive().
        std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        EXPECT_TRUE(GetGfxDevice().ReadPixels(0, 0, width, height, pixels.data()));
        return pixels;
    }
    static RGB At(const std::vector<std::uint8_t>& pixels, int width, int x, int y)
    {
        // Rows are tightly packed, so pixel (32, 32) of a 64-wide image starts at byte (32 * 64 +
        // 32) * 4 = 8320. Alpha is left out of the result.
        const std::uint8_t* p = &pixels[static_cast<size_t>(y * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    static bool Near(const RGB& a, const RGB& b)
    {
        // One step of difference per channel is allowed, which absorbs the rounding of colours to
        // eight bits; a difference of two in any channel fails.
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - b[c]) > 1)
                return false;
        return true;
    }

    // The mirror camera's image: a green square in magenta.
    RenderTexture* MirrorScene()
    {
        RenderTexture* texture = NewTexture(64, 64);
        // From z = -4 the camera looks along +z at the 2-unit square at the origin. The square
        // covers the middle of the image and leaves the magenta background at the corners.
        Camera* mirror = NewCamera("MirrorCamera", Vector3f(0, 0, -4), 1u << kMirrorLayer);
        mirror->SetClearFlags(2);
        mirror->SetBackgroundColor(ColorRGBAf(1, 0, 1, 1));
        mirror->SetTargetTexture(texture);
        NewQuad("Mirrored", Solid("0,1,0,1"), Vector3f(0, 0, 0), 2.0f, kMirrorLayer);
        return texture;
    }

    // The filter is registered by function address, so it is static and has no access to the
    // fixture's members.
    static void CopyFilter(Tovak::Component*, RenderTexture* source, RenderTexture* destination)
    {
        ImageFilters::BlitCopy(source, destination);
    }
    // The signature has no room for a material, so it arrives through s_Material, which must be
    // set before the frame that runs this filter.
    static void MaterialFilter(Tovak::Component*, RenderTexture* source, RenderTexture* destination)
    {
        ImageFilters::Blit(source, destination, s_Material, -1, true);
    }

    Mesh* m_Quad = nullptr;
    static inline Tovak::Material* s_Material = nullptr;
};

TEST_F(RenderTargetsGLES20, AnOffscreenCameraFillsItsTextureAndTheScreenShowsIt)
{
    RenderTexture* texture = MirrorScene();
    // No Frame() has run yet, so pending renderer updates are flushed by hand before the
    // off-screen cameras draw the new quad.
    Renderer::UpdateAllPendingRenderers();
    GetRenderManager().RenderOffscreenCameras();
    ASSERT_TRUE(texture->IsCreated());

    // Making the texture active directs the following Read() at its framebuffer rather than at the
    // screen.
    RenderTexture::SetActive(texture);
    const std::vector<std::uint8_t> image = Read(64, 64);
    EXPECT_TRUE(Near(At(image, 64, 0, 0), {255, 0, 255}));
    EXPECT_TRUE(Near(At(image, 64, 63, 63), {255, 0, 255}));
    EXPECT_TRUE(Near(At(image, 64, 32, 32), {0, 255, 0}));

    // The monitor spans the middle 28 pixels of the screen and shows the texture on them.
    RenderTexture::SetActive(nullptr);
    NewQuad("Monitor", Textured(texture), Vector3f(0, 0, 0), 2.0f, kMonitorLayer);
    const std::vector<std::uint8_t> screen = Frame();
    // The monitor covers pixels 18 to 45. Pixel 32 samples u = (32.5 - 18) / 28, about 0.52,
    // inside the green square; pixel 21 samples u = 0.125, in the magenta border; pixel 2 lies
    // outside the monitor and stays black.
    EXPECT_TRUE(Near(At(screen, kScreen, 32, 32), {0, 255, 0}));
    EXPECT_TRUE(Near(At(screen, kScreen, 21, 32), {255, 0, 255}));
    EXPECT_TRUE(Near(At(screen, kScreen, 2, 2), {0, 0, 0}));
}

TEST_F(RenderTargetsGLES20, ImageFiltersCopyOrInvertTheCameraImageOntoTheScreen)
{
    NewQuad("Scene", Solid("1,0.5,0,1"), Vector3f(0, 0, 0), 2.0f, kMonitorLayer);
    const std::vector<std::uint8_t> plain = Frame();
    const RGB centre = At(plain, kScreen, 32, 32);
    // Half intensity is 127.5 of 255 and may round either way, so both neighbours are accepted.
    // Later checks compare with this measured colour, not with the ideal one.
    ASSERT_TRUE(Near(centre, {255, 128, 0}) || Near(centre, {255, 127, 0}));

    const ImageFilter invert{m_Camera, &MaterialFilter, false, false};
    // ZTest Always and ZWrite Off keep the full-screen pass independent of the depth buffer, so no
    // pixel of it is rejected.
    s_Material = Material("Shader \"Invert\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} } "
                          "SubShader { Pass { ZTest Always Cull Off ZWrite Off "
                          "SetTexture [_MainTex] { combine one - texture } } } }");
    m_Camera->AddImageFilter(invert);
    const std::vector<std::uint8_t> inverted = Frame();
    for (int c = 0; c < 3; ++c)
    {
        // An orange centre of (255, 128, 0) turns into (0, 127, 255), and the black corner turns
        // white. Checking the corner too shows that the filter covers the background and not just
        // the square.
        EXPECT_NEAR(At(inverted, kScreen, 32, 32)[c], 255 - centre[c], 1) << c;
        EXPECT_NEAR(At(inverted, kScreen, 2, 2)[c], 255, 1) << c;
    }
    // The invert filter has to go before the copy filter is added, or the copied frame would not
    // match the plain one.
    m_Camera->RemoveImageFilter(invert);

    // The copy shader from the default resources, as the data builder writes it: the filtered
    // screen is the plain one.
    TestTempFolder folder;
    SerializedFileBuilder builder;
    Shader* stored = NewTestObject<Shader>();
    stored->ResetDefaults();
    ASSERT_TRUE(stored->SetScript(ReadBuiltinShaderText("Internal-BlitCopy.shader")));
    // The object's bytes are taken before the instance is destroyed, so the file holds its own
    // copy of the shader.
    builder.AddObject(66, Shader::GetClassIDStatic(), SerializedFileBuilder::ObjectBytes(*stored, 0));
    DestroySingleObject(stored);
    PathNamePersistentManager persistent(2);
    // The redirect must be in place before InitBuiltinResources(), so that the default resources
    // path leads to the file just written. The folder is declared before the manager and is
    // therefore destroyed after it.
    persistent.SetPathRedirect("library/tovak default resources",
                               folder.WriteFile("tovak default resources", builder.Build()));
    GetDefaultResourceManager().InitBuiltinResources();
    const ImageFilter copy{m_Camera, &CopyFilter, false, false};
    m_Camera->AddImageFilter(copy);
    const std::vector<std::uint8_t> copied = Frame();
    EXPECT_TRUE(Near(At(copied, kScreen, 32, 32), centre));
    EXPECT_TRUE(Near(At(copied, kScreen, 2, 2), {0, 0, 0}));
    // Once the filters have run, the screen must be the active target again, not an intermediate
    // texture.
    EXPECT_EQ(GetGfxDevice().GetActiveRenderTexture(), nullptr);
    m_Camera->RemoveImageFilter(copy);
    // The default resource manager is global, while the persistent manager and the folder end with
    // this test, so it is emptied while they still exist.
    GetDefaultResourceManager().Clear();
}

TEST_F(RenderTargetsGLES20, EachCubeFaceShowsTheWallAhead)
{
    // Walls two units away on each axis; faces +X, -X, +Y, -Y, +Z, -Z.
    const float h = std::sqrt(0.5f);
    // With h = sin 45° = cos 45°, each quaternion is a 90-degree turn. It swings the quad's normal
    // from the z axis onto the x axis, or onto the y axis for aboutX.
    const Quaternionf aboutY(0, h, 0, h);
    const Quaternionf aboutX(h, 0, 0, h);
    const Quaternionf none(0, 0, 0, 1);
    // The colour text goes to the shader and rgb is the expected reading, so the two must describe
    // the same colour.
    struct Wall
    {
        Vector3f position;
        Quaternionf rotation;
        const char* colour;
        RGB rgb;
    };
    // The array order is the face order, because the loop below uses the face number as index. A
    // 90-degree view sees 2 units to each side at distance 2, and these walls reach 4, so each one
    // fills its face completely.
    const Wall walls[6] = {{{2, 0, 0}, aboutY, "1,0,0,1", {255, 0, 0}},    {{-2, 0, 0}, aboutY, "0,1,0,1", {0, 255, 0}},
                           {{0, 2, 0}, aboutX, "0,0,1,1", {0, 0, 255}},    {{0, -2, 0}, aboutX, "1,1,0,1", {255, 255, 0}},
                           {{0, 0, 2}, none, "1,0,1,1", {255, 0, 255}},    {{0, 0, -2}, none, "0,1,1,1", {0, 255, 255}}};
    for (const Wall& wall : walls)
        NewQuad("Wall", Solid(wall.colour), wall.position, 8.0f, kMonitorLayer, wall.rotation);
    Renderer::UpdateAllPendingRenderers();

    RenderTexture* cube = NewTexture(16, 16, true);
    Camera* centre = NewCamera("Probe", Vector3f(0, 0, 0), ~0u);
    // The camera is disabled and draws only through the explicit RenderToCubemap() call.
    centre->SetEnabled(false);
    // The value 63 has the six lowest bits set, one for each face read back below.
    ASSERT_TRUE(centre->RenderToCubemap(cube, 63));
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(cube, face);
        const std::vector<std::uint8_t> pixels = Read(16, 16);
        EXPECT_TRUE(Near(At(pixels, 16, 8, 8), walls[face].rgb)) << "face " << face;
        // A pixel near the corner shows that the wall fills the face, not just its middle.
        EXPECT_TRUE(Near(At(pixels, 16, 1, 14), walls[face].rgb)) << "face " << face;
    }
}

// Mode 1 renders the scene's depth into a depth render texture of the camera's size before the
// camera draws, and binds it as the global "_CameraDepthTexture".
TEST_F(RenderTargetsGLES20, DepthTextureModeRendersTheCameraDepthTexture)
{
    // A static local lets the hook's lambda use the material without a capture. The assignment is
    // separate because a static initializer runs once per process, and a repeated run needs its
    // new material.
    static Tovak::Material* depthMaterial = nullptr;
    depthMaterial = Material("Shader \"Depth\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }");
    RenderPipelineHooks hooks = GetRenderPipelineHooks();
    hooks.depthTextureShader = []() { return depthMaterial->GetShader(); };
    SetRenderPipelineHooks(hooks);
    // Solid() writes no tags, so this quad gets its own shader, whose RenderType equals that of
    // the depth shader.
    NewQuad("Scene", Material("Shader \"Tagged\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Cull Off "
                              "SetTexture [_Dummy] { constantColor (1,0,0,1) combine constant } } } }"),
            Vector3f(0, 0, 0), 2.0f, kMonitorLayer);
    m_Camera->SetDepthTextureMode(1);
    LogCapture log;
    const std::vector<std::uint8_t> screen = Frame();
    // The hooks are reset right after the frame, ahead of the assertions that can leave the test
    // early, so the lambda does not stay installed for later tests.
    SetRenderPipelineHooks(RenderPipelineHooks());
    EXPECT_TRUE(Near(At(screen, kScreen, 32, 32), {255, 0, 0}));

    std::vector<Object*> textures;
    // The test holds no pointer to the depth texture, so it searches the live render textures for
    // colour format 1. If several match, the last one found is used.
    Object::FindAllDerivedObjectPointers(RenderTexture::GetClassIDStatic(), &textures, false);
    RenderTexture* depth = nullptr;
    for (Object* object : textures)
        if (static_cast<RenderTexture*>(object)->GetColorFormat() == 1)
            depth = static_cast<RenderTexture*>(object);
    ASSERT_NE(depth, nullptr);
    EXPECT_TRUE(depth->IsCreated());
    EXPECT_EQ(depth->GetWidth(), kScreen);
    FastPropertyName name;
    name.Init("_CameraDepthTexture");
    const ShaderLang::TexEnv* env = ShaderLang::GlobalShaderProperties->FindTexEnv(name);
    ASSERT_NE(env, nullptr);
    // Comparing texture ids proves that the global property refers to the very texture found
    // above.
    EXPECT_EQ(env->GetTextureID(), depth->GetTextureID());
    for (const auto& entry : log.Entries())
        EXPECT_NE(entry.mode, kLogModeError) << entry.message;
}
} // namespace
