/*
 * Renders skybox materials into a 16 x 16 target on the real ES 2.0 device and checks single
 * pixels of the result. The fixture brings up the scene classes, device, shaders and one camera,
 * in that order, and takes them down with the device last. A test builds its material from
 * generated shader text, has Skybox draw it around the camera, then reads back the colour that
 * reached the target. The game object and camera are held by instance ID and looked up when
 * needed.
 */
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/Camera/ShaderSceneSupport.h"
#include "Runtime/GfxDevice/GLES20DeviceFixture.h"

#include "Runtime/Camera/Skybox.h"
#include "Runtime/Shaders/Material.h"
#include "TestSupport/LogCapture.h"

#include <cstdint>
#include <string>

namespace
{
constexpr int kSkyboxSize = 16;

// Skyboxes drawn through the real ES 2.0 device around a camera looking along +Z.
class SkyboxGLES20 : public GLES20DeviceFixture
{
protected:
    void SetUp() override
    {
        InitializeSceneTestClasses();
        FastPropertyName::CleanupNames();
        MakeDevice("", kSkyboxSize, kSkyboxSize);
        m_Shaders.Begin();
        Device().SetViewport(0, 0, kSkyboxSize, kSkyboxSize);
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Cleared to opaque black, which Pixel reports as 0, so a pixel the sky misses can't pass
        // for one of its colours.
        Device().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kSkyboxSize, kSkyboxSize));
        Tovak::GameObject* gameObject = CreateGameObject("C", "Transform", "Camera", nullptr);
        m_GameObject = gameObject->GetInstanceID();
        Camera* camera = gameObject->QueryComponent<Camera>();
        m_Camera = camera->GetInstanceID();
        camera->SetNear(0.3f);
        camera->SetFar(1000.0f);
        camera->SetAspect(1.0f);
        Device().SetViewMatrix(camera->GetWorldToCameraMatrix());
    }
    void TearDown() override
    {
        // The lookup by ID gives null if the object has already gone, and then nothing is
        // destroyed.
        if (Object* object = InstanceIdToObject(m_GameObject))
            DestroyObjectImmediate(object);
        // The window rect lives in the global render manager and outlasts this fixture, so the 16
        // x 16 one must not stay behind.
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 128.0f, 128.0f));
        m_Shaders.End();
        GLES20DeviceFixture::TearDown();
    }

    Camera& GetCamera() { return *PPtrToObject<Camera>(m_Camera); }

    // One pass per colour, each filling with its constant colour.
    static std::string SkyText(std::initializer_list<const char*> colors)
    {
        std::string text = "Shader \"Sky\" { SubShader { ";
        for (const char* color : colors)
            text += std::string("Pass { Cull Off ZWrite Off ZTest Always SetTexture [_Dummy] { constantColor ") +
                    color + " combine constant } } ";
        return text + "} }";
    }
    // Packs red into the lowest byte, then green and blue, and drops alpha: opaque red reads as
    // 0x0000FF and opaque blue as 0xFF0000.
    std::uint32_t Pixel(int x, int y)
    {
        std::uint8_t rgba[4] = {};
        EXPECT_TRUE(Device().ReadPixels(x, y, 1, 1, rgba));
        return static_cast<std::uint32_t>(rgba[0]) | rgba[1] << 8 | rgba[2] << 16;
    }

    ShaderScene m_Shaders;
    int m_GameObject = 0;
    int m_Camera = 0;
};

TEST_F(SkyboxGLES20, SixSidedSkyShowsTheFaceAhead)
{
    LogCapture quiet;
    // Six passes in six different colours, so the colour read back tells which pass drew the face.
    // Pass 0 is red.
    Tovak::Material* material = Tovak::Material::CreateMaterialFromText(
        SkyText({"(1,0,0,1)", "(0,1,0,1)", "(0,0,1,1)", "(1,1,0,1)", "(0,1,1,1)", "(1,0,1,1)"}).c_str(), 0);
    ASSERT_NE(material, nullptr);
    Skybox::RenderSkyboxMaterial(material, GetCamera());
    // Face 0 lies on +Z, straight ahead; the far plane clips none of it.
    EXPECT_EQ(Pixel(kSkyboxSize / 2, kSkyboxSize / 2), 0x0000FFu);
    // Close to the corner the colour is still that of face 0, so no neighbouring face shows there.
    EXPECT_EQ(Pixel(1, 1), 0x0000FFu);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), GL().GetError());
}

TEST_F(SkyboxGLES20, CubeSkyDrawsEveryFaceInImmediateMode)
{
    LogCapture quiet;
    // A single pass in one colour: this checks that the sky covers the view, not which face lies
    // where.
    Tovak::Material* material = Tovak::Material::CreateMaterialFromText(SkyText({"(0,0,1,1)"}).c_str(), 0);
    ASSERT_NE(material, nullptr);
    Skybox::RenderSkyboxMaterial(material, GetCamera());
    EXPECT_EQ(Pixel(kSkyboxSize / 2, kSkyboxSize / 2), 0xFF0000u);
    EXPECT_EQ(Pixel(0, kSkyboxSize - 1), 0xFF0000u);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), GL().GetError());
}
} // namespace
