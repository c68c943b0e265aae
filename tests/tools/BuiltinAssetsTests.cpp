/*
 * Builds the demo Data folder from the built-in shader sources and checks that a player-style
 * engine start can load what was written. Engine work runs in forked children, so a builder's or
 * player's global state ends with its child and only files on disk pass from one to the next.
 * Shaders, materials and the font are checked on a recording device; meshes, text and the GUI
 * layer are drawn on an ES 2.0 context and judged by the pixels read back. The remaining tests
 * skip the demo folder: they parse shader text directly or run the builder program and look at its
 * exit status and output.
 */
#include "External/shaderlang/ParserShader.h"
#include "External/shaderlang/ShaderErrors.h"
#include "External/shaderlang/ShaderParser.h"
#include "Platform/GL/GLTestSupport.h"
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshLayout.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "TestSupport/TestObjects.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "TestSupport/TestTempFolder.h"
#include "tools/BuilderPrograms.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The builder and the checks both take the folder from here, so the shader files counted by a test
// are the ones that were built.
std::string ShaderFolder()
{
    return DefaultBuiltinShaderFolder(BuildFolder());
}

// A file that can't be opened yields an empty string, not an error, so a caller has to test for
// empty text before using it.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces a file that already exists. The stream is a temporary that closes at the end of the
// statement, so the text is on disk before the builder program is started.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Lists the files expected to end up in the script mapper: those ending in .shader, without the
// ones IsGameShaderFile claims. Subfolders are not searched, and directory_iterator gives no fixed
// order, so callers may rely on the count and the names but not on positions.
std::vector<std::string> BuiltinShaderFileNames()
{
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(ShaderFolder()))
        if (entry.path().extension() == ".shader" && !IsGameShaderFile(entry.path().filename().string()))
            names.push_back(entry.path().filename().string());
    return names;
}

// BuildDemoData has to run before a test starts its own child, because that child reads the files
// the builder left in DataFolder().
class BuiltinAssetsData : public ::testing::Test
{
protected:
    std::string DataFolder() const { return m_Bundle.Join("Data"); }

    // The demo Data folder, written by the builder in a child of its own.
    void BuildDemoData()
    {
        const std::string dataFolder = DataFolder();
        // The ASSERT sits inside the child, so a failed build is reported there with the builder's
        // own error text. The engine set up here never exists in the parent, which leaves the next
        // child free to do a player start.
        EXPECT_IN_FORKED_CHILD({
            InitializeDataBuilderEngine();
            std::string error;
            ASSERT_TRUE(BuildDemoDataFolder(dataFolder, ShaderFolder(), error)) << error;
        });
    }

    // Googletest makes a new fixture object for each test, so tests don't share a bundle. The
    // player start gets both this root and the Data folder below it.
    TestTempFolder m_Bundle;
};
} // namespace

// The mapper is fetched from mainData by its local ID, the manager's index plus one, and its class
// is checked before the cast. The size comparison catches entries beyond the listed files, and the
// loop catches a name that is absent or leads to another shader object.
TEST_F(BuiltinAssetsData, TheDemoDataMapsEveryBuiltinShaderAndDefaultDiffuseUsesDiffuse)
{
    BuildDemoData();
    ASSERT_TRUE(std::filesystem::is_regular_file(m_Bundle.Join("Data/tovak default resources")));
    // The dot's texels are four bytes each, 64 to a row. Row 32, column 32 has its alpha at 4 *
    // (32 * 64 + 32) + 3 = 8323, and the last corner's alpha at 4 * 4095 + 3 = 16383 is the final
    // byte of the picture. The first corner keeps full red with zero alpha, so it is clear without
    // being black.
    EXPECT_IN_FORKED_CHILD({
        ASSERT_TRUE(PlayerInitEngineNoGraphics(DataFolder(), m_Bundle.Path()));
        // Shaders build on loading; the device stays for the rest of the child.
        static RecordingGfxDevice device(kGfxRendererOpenGLES20);
        SetGfxDevice(&device);
        PersistentManager& persistent = GetPersistentManager();
        Object* object = PPtrToAnyObject(persistent.GetInstanceIDFromPathAndLocalID("mainData", kScriptMapper + 1));
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->GetClassID(), ScriptMapper::GetClassIDStatic());
        const ScriptMapper& mapper = *static_cast<ScriptMapper*>(object);

        Shader* diffuse = mapper.FindShader("Diffuse");
        ASSERT_NE(diffuse, nullptr);
        EXPECT_STREQ(diffuse->GetName(), "Diffuse");
        EXPECT_TRUE(diffuse->IsSupported());
        // The name map points into the default resources, not at a copy.
        EXPECT_EQ(diffuse, GetBuiltinResource<Shader>("Normal-Diffuse.shader"));
        const std::vector<std::string> files = BuiltinShaderFileNames();
        EXPECT_EQ(mapper.GetShaders().GetObjectToName().size(), files.size());
        for (const std::string& file : files)
        {
            // Resources are keyed by file name and the mapper by the name inside the shader:
            // "Normal-Diffuse.shader" is found in the mapper as "Diffuse". Comparing pointers
            // proves that both routes reach one object.
            Shader* shader = GetBuiltinResource<Shader>(file);
            ASSERT_NE(shader, nullptr) << file;
            EXPECT_EQ(mapper.FindShader(shader->GetName()), shader) << file;
        }

        Tovak::Material* material = GetBuiltinResource<Tovak::Material>("Default-Diffuse.mat");
        ASSERT_NE(material, nullptr);
        EXPECT_STREQ(material->GetName(), "Default-Diffuse");
        EXPECT_EQ(material->GetShader(), diffuse);
        for (const char* name : {"_MainTex", "_Color"})
        {
            FastPropertyName property;
            property.Init(name);
            EXPECT_TRUE(material->HasProperty(property)) << name;
        }

        // The particle material draws the generated soft dot: opaque centre, clear corners.
        Tovak::Material* particle = GetBuiltinResource<Tovak::Material>("Default-Particle.mat");
        Texture2D* dot = GetBuiltinResource<Texture2D>("Default-Particle.psd");
        ASSERT_NE(particle, nullptr);
        ASSERT_NE(dot, nullptr);
        EXPECT_STREQ(particle->GetName(), "Default-Particle");
        EXPECT_EQ(particle->GetShader(), mapper.FindShader("Particle Alpha Blend"));
        FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        EXPECT_EQ(particle->GetTexture(mainTex), dot);
        ASSERT_EQ(dot->GetDataWidth(), 64);
        const uint8_t* texels = dot->GetRawImageData();
        ASSERT_NE(texels, nullptr);
        EXPECT_EQ(texels[4 * (32 * 64 + 32) + 3], 255);
        EXPECT_EQ(texels[0], 255);
        EXPECT_EQ(texels[3], 0);
        EXPECT_EQ(texels[4 * (63 * 64 + 63) + 3], 0);
    });
}

// Pins the font's metrics, kerning table, atlas and material to exact values, so a change to the
// built-in font data has to be matched here. The text test further down relies on the same line
// spacing of 19 for its rectangle height.
TEST_F(BuiltinAssetsData, TheBuiltinFontLoadsFromTheDefaultResources)
{
    BuildDemoData();
    // Texture coordinates become texels by multiplying by 256. The upper edge of a glyph is
    // exclusive, hence the minus one: if uv.y + uv.height were 0.5, the top row would be 128 - 1 =
    // 127. The same column at the glyph's bottom row must be empty, which tells a "T" from an
    // upside-down one.
    EXPECT_IN_FORKED_CHILD({
        static RecordingGfxDevice device(kGfxRendererOpenGLES20);
        SetGfxDevice(&device);
        ASSERT_TRUE(PlayerInitEngineNoGraphics(DataFolder(), m_Bundle.Path()));
        Font* font = GetBuiltinFont();
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font, GetDefaultResourceManager().GetResource(Font::GetClassIDStatic(), "Arial.ttf"));
        EXPECT_FALSE(font->GetGridFont());
        EXPECT_EQ(191u, font->GetCharacterRects().size());
        EXPECT_EQ(16, font->GetFontSize());
        EXPECT_FLOAT_EQ(19.0f, font->GetLineSpacing());
        EXPECT_FLOAT_EQ(5.0f, font->GetCharacterWidth(' '));
        EXPECT_FLOAT_EQ(5.0f, font->GetCharacterWidth(0xA0));
        EXPECT_FALSE(font->HasCharacter(130));
        const Font::KerningValues& kerning = font->GetKerningValues();
        EXPECT_EQ(401u, kerning.size());
        EXPECT_TRUE(std::is_sorted(kerning.begin(), kerning.end(),
                                   [](const auto& a, const auto& b) { return a.first < b.first; }));
        ASSERT_NE(nullptr, font->FindKerningPair('A', 'V'));
        EXPECT_FLOAT_EQ(-1.0f, *font->FindKerningPair('A', 'V'));

        Texture* texture = font->GetTexture();
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->GetClassID(), Texture2D::GetClassIDStatic());
        Texture2D* atlas = static_cast<Texture2D*>(texture);
        EXPECT_EQ(256, atlas->GetDataWidth());
        EXPECT_EQ(kTexFormatAlpha8, atlas->GetTextureFormat());
        Tovak::Material* material = font->GetMaterial();
        ASSERT_NE(material, nullptr);
        EXPECT_STREQ("Font", material->GetShader()->GetName());
        FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        EXPECT_EQ(texture, material->GetTexture(mainTex));

        // The texel just inside the top-left uv corner of 'T' is its bar: rows are stored bottom-up.
        Rectf vert, uv;
        bool flipped = false;
        font->GetCharacterRenderInfo('T', 0, 0, vert, uv, flipped);
        const int x = static_cast<int>(uv.x * 256.0f);
        const int y = static_cast<int>((uv.y + uv.height) * 256.0f) - 1;
        EXPECT_GT(atlas->GetPixel(0, x, y).a, 0.0f);
        EXPECT_EQ(0.0f, atlas->GetPixel(0, x, static_cast<int>(uv.y * 256.0f)).a) << "stem is centred";

        // The layouts keep the font by reference and resolve it on use.
        EXPECT_EQ(font, GetCachedBuiltinFont());
    });
}

// The cube has 6 faces of 4 corners, 24 vertices, since corners are not shared between faces with
// different normals; 2 triangles a face give 36 indices. The plane is a grid of 11 x 11 = 121
// vertices and 10 x 10 x 2 = 200 triangles. The stored normals are copied out first because
// RecalculateNormals overwrites them.
TEST_F(BuiltinAssetsData, ThePrimitiveMeshesLoadFromTheDefaultResourcesAndDraw)
{
    BuildDemoData();
    // With an identity matrix the cube's -0.5 to 0.5 is already in clip space. On 8 pixels that is
    // (0.5 * 0.5) * 8 = 2 up to (1.5 * 0.5) * 8 = 6, so pixel 4,4 must be green and pixel 0,0 must
    // keep the black clear colour.
    EXPECT_IN_FORKED_CHILD({
        // A real ES 2.0 device before anything loads, so the meshes get real vertex buffers.
        std::string failure;
        static std::unique_ptr<GLESContext> context = CreateTestContext(2, failure, nullptr, 8, 8);
        ASSERT_NE(context, nullptr) << failure;
        static GfxDevice* device = CreateGfxDeviceGLES20();
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        ASSERT_TRUE(PlayerInitEngineNoGraphics(DataFolder(), m_Bundle.Path()));

        Mesh* cube = GetBuiltinResource<Mesh>("Cube.fbx");
        ASSERT_NE(cube, nullptr);
        EXPECT_EQ(cube->GetVertexCount(), 24u);
        EXPECT_EQ(cube->GetIndexCount(), 36u);
        EXPECT_EQ(cube->GetSubMeshCount(), 1u);
        EXPECT_EQ(cube->GetAvailableChannels(), (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                                    (1u << kShaderChannelTexCoord0));
        EXPECT_EQ(cube->GetBounds(), AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
        // Every face winds outwards: recomputed normals are the stored ones.
        std::vector<Vector3f> stored(24), recomputed(24);
        cube->GetNormals(stored.data());
        cube->RecalculateNormals();
        cube->GetNormals(recomputed.data());
        EXPECT_EQ(recomputed, stored);

        Mesh* plane = GetBuiltinResource<Mesh>("New-Plane.fbx");
        ASSERT_NE(plane, nullptr);
        EXPECT_EQ(plane->GetVertexCount(), 121u);
        EXPECT_EQ(plane->GetTotalTriangleCount(), 200u);
        EXPECT_EQ(plane->GetBounds(), AABB(Vector3f(0, 0, 0), Vector3f(5, 0, 5)));
        std::vector<Vector3f> normals(121);
        plane->GetNormals(normals.data());
        EXPECT_EQ(normals[60], Vector3f(0, 1, 0));

        LogCapture quiet;
        Tovak::Material* flat = Tovak::Material::CreateMaterialFromText(
            "Shader \"Flat\" { SubShader { Pass { Cull Off "
            "SetTexture [_Dummy] { constantColor (0,1,0,1) combine constant } } } }",
            0);
        ASSERT_NE(flat, nullptr);
        device->SetViewport(0, 0, 8, 8);
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        const ChannelAssigns* channels = flat->SetPass(0, 0);
        ASSERT_NE(channels, nullptr);
        DrawMeshNow(*channels, *cube, Matrix4x4f::identity, -1);
        std::uint8_t rgba[4] = {};
        GL().PixelStorei(GL_PACK_ALIGNMENT, 1);
        GL().ReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        EXPECT_EQ(rgba[1], 255);
        GL().ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        EXPECT_EQ(rgba[1], 0) << "the cube spans half the screen";
    });
}

// Lays out one line of text and draws its mesh at one unit per pixel, then counts lit pixels
// inside and outside the reported rectangle. A wrong scale, flip or offset shows up as lit pixels
// outside.
TEST_F(BuiltinAssetsData, GeneratedTextDrawsInsideItsRectangle)
{
    BuildDemoData();
    // The view holds a pointer into text and a length of 5 UTF-16 units, so text has to stay alive
    // while the view is in use. The projection covers 64 x 32 units, the same as the viewport, and
    // putting 28 at the bottom and -4 at the top makes y run downwards.
    EXPECT_IN_FORKED_CHILD({
        std::string failure;
        static std::unique_ptr<GLESContext> context = CreateTestContext(2, failure, nullptr, 64, 32);
        ASSERT_NE(context, nullptr) << failure;
        static GfxDevice* device = CreateGfxDeviceGLES20();
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        ASSERT_TRUE(PlayerInitEngineNoGraphics(DataFolder(), m_Bundle.Path()));
        Font* font = GetBuiltinFont();
        ASSERT_NE(font, nullptr);
        const std::u16string text = u"Tovak";
        UTF16View view;
        view.text = reinterpret_cast<const uint16_t*>(text.data());
        view.length = static_cast<int>(text.size());
        TextMeshGenerator2& generator = TextMeshGenerator2::Get(view, font, 0, 0.0f, 4.0f, 0, 0);
        const Rectf rect = generator.GetRect();
        EXPECT_GT(rect.width, 20.0f);
        EXPECT_FLOAT_EQ(19.0f, rect.height);

        device->SetViewport(0, 0, 64, 32);
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        const ChannelAssigns* channels = font->GetMaterial()->SetPass(0, 0);
        ASSERT_NE(channels, nullptr);
        // Pixels, y down, with the layout origin at (4, 4) from the top left.
        Matrix4x4f pixels;
        pixels.SetOrtho(-4.0f, 60.0f, 28.0f, -4.0f, -1.0f, 1.0f);
        DrawMeshNow(*channels, *generator.GetMesh(), pixels, 0);
        std::vector<std::uint8_t> rgba(64 * 32 * 4);
        GL().PixelStorei(GL_PACK_ALIGNMENT, 1);
        GL().ReadPixels(0, 0, 64, 32, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int inside = 0, outside = 0;
        for (int row = 0; row < 32; ++row)
            for (int x = 0; x < 64; ++x)
            {
                // ReadPixels returns the bottom row first, so row 31 is y 0.
                const int y = 31 - row; // from the top
                // The clear colour has no red, so a red byte above zero can only come from the
                // text, soft glyph edges included. For a rectangle 30 wide, columns 3 to 34 and
                // rows 4 to 22 count as inside.
                const bool lit = rgba[(static_cast<size_t>(row) * 64 + x) * 4] > 0;
                // The rectangle holds the advances; a glyph's bearing may reach one pixel past it
                // ('T' starts left of its pen).
                const bool within = x >= 3 && x < 5 + static_cast<int>(rect.width) && y >= 4 && y < 4 + 19;
                (within ? inside : outside) += lit ? 1 : 0;

            }
        EXPECT_GT(inside, 40);
        EXPECT_EQ(0, outside);
        TextMeshGenerator2::Flush();
    });
}

// A camera's GUI layer on the real device: a red texture element over pixels 16..47 and a "T"
// in the built-in font (the text names no font) drawn over it from the centre.
TEST_F(BuiltinAssetsData, TheGUILayerDrawsATextureElementAndBuiltinFontText)
{
    // The picture has zero scale, so its size comes from the pixel inset alone: 16 + 32 ends at
    // column 47. The label's position 0.5 is a fraction of the 64-pixel view and lands on pixel
    // 32.
    BuildDemoData();
    EXPECT_IN_FORKED_CHILD({
        constexpr int kSize = 64;
        std::string failure;
        static std::unique_ptr<GLESContext> context = CreateTestContext(2, failure, nullptr, kSize, kSize);
        ASSERT_NE(context, nullptr) << failure;
        static GfxDevice* device = CreateGfxDeviceGLES20();
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        ASSERT_TRUE(PlayerInitEngineNoGraphics(DataFolder(), m_Bundle.Path()));
        // The class initialisations, the GUI layer's element registry among them.
        ASSERT_TRUE(InitializeEngineGraphics());
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));
        static Tovak::Scene* scene = nullptr;
        if (GetManagerPtrFromContext(kScene) == nullptr)
        {
            // A scene is registered only when the context has none, so an existing one is not
            // replaced. This comes before the game objects are created and the camera culls.
            scene = NewTestObject<Tovak::Scene>();
            SetManagerInContext(kScene, scene);
        }

        Tovak::GameObject* cameraObject = CreateGameObject("Camera", "Transform", "Camera", "GUILayer", nullptr);
        Camera* camera = cameraObject->QueryComponent<Camera>();
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));

        Texture2D* red = NewTestObject<Texture2D>();
        red->ResetDefaults();
        ASSERT_TRUE(red->InitTexture(4, 4, kTexFormatRGBA32, 0));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                red->SetPixel(0, x, y, ColorRGBAf(1, 0, 0, 1));
        red->UpdateImageData();
        Tovak::GameObject* picture = CreateGameObject("Picture", "Transform", "GUITexture", nullptr);
        picture->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 0));
        picture->QueryComponent<Transform>()->SetLocalScale(Vector3f(0, 0, 1));
        GUITexture* element = picture->QueryComponent<GUITexture>();
        element->SetPixelInset(Rectf(16, 16, 32, 32));
        element->SetTexture(red);

        Tovak::GameObject* label = CreateGameObject("Label", "Transform", "GUIText", nullptr);
        // In front of the texture: the layer draws by z.
        label->QueryComponent<Transform>()->SetPosition(Vector3f(0.5f, 0.5f, 1));
        GUIText* text = label->QueryComponent<GUIText>();
        text->SetText("T");
        ASSERT_NE(GetBuiltinFont(), nullptr);
        EXPECT_EQ(text->GetFont(), GetBuiltinFont());
        EXPECT_EQ(text->GetFontAndMaterial(), std::make_pair(GetBuiltinFont(), GetBuiltinFont()->GetMaterial()));

        LogCapture log;
        camera->Cull();
        camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
        EXPECT_EQ(log.Count(), 0u) << log.Entries().front().message;
        std::vector<std::uint8_t> rgba(kSize * kSize * 4);
        ASSERT_TRUE(device->ReadPixels(0, 0, kSize, kSize, rgba.data()));

        // Rows come bottom-up, as the GUI's pixel y. White text is the only green on screen.
        const Rectf rect = text->GetScreenRect(camera->GetPixelRect());
        ASSERT_GT(rect.width, 0.0f);
        int glyphInside = 0, glyphOutside = 0, wrongBackground = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                // Both the read-back rows and the GUI's y start at the bottom, so no flip is
                // needed: pixel 16,16 is at byte (16 * 64 + 16) * 4 = 4160.
                const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * kSize + x) * 4];
                // Pixel centres are compared with the rectangle. At a left edge of 32, column 31
                // still passes because 31 + 1.5 >= 32, which is the one pixel allowed for the
                // bearing.
                if (p[1] > 0)
                {
                    // The rectangle holds the advances; a glyph's bearing may reach one pixel
                    // past it ('T' starts left of its pen).
                    const bool inside = x + 1.5f >= rect.x && x + 0.5f < rect.x + rect.width &&
                                        y + 0.5f >= rect.y && y + 0.5f < rect.y + rect.height;
                    (inside ? glyphInside : glyphOutside) += 1;
                    // Glyph pixels blend white over red or black, so they can't be held to the
                    // background colours below.
                    continue;
                }
                const bool square = x >= 16 && x <= 47 && y >= 16 && y <= 47;
                // Green is known to be zero at this point, so only red and blue are compared.
                const std::uint8_t expected[3] = {static_cast<std::uint8_t>(square ? 255 : 0), 0, 0};
                wrongBackground += p[0] != expected[0] || p[2] != expected[2];
            }
        EXPECT_GT(glyphInside, 10);
        EXPECT_EQ(glyphOutside, 0) << rect.x << " " << rect.y << " " << rect.width << " " << rect.height;
        EXPECT_EQ(wrongBackground, 0);
    });
}

// Parses the shader once for each GL renderer and requires every program slot of every pass to be
// null, which is what makes it fixed function. The same text is then given to a real Shader
// object.
TEST(BuiltinShaders, DiffuseIsFixedFunctionAndRunsOnBothGLRenderers)
{
    const std::string text = ReadFile(ShaderFolder() + "/Normal-Diffuse.shader");
    ASSERT_FALSE(text.empty());
    for (int renderer : {int(kGfxRendererOpenGLES), int(kGfxRendererOpenGLES20)})
    {
        ShaderErrors errors;
        std::unique_ptr<ShaderLang::ParserShader> parsed = ParseShaderText(text.data(), text.size(), renderer, errors);
        ASSERT_NE(parsed, nullptr) << renderer;
        EXPECT_TRUE(errors.IsEmpty()) << renderer;
        EXPECT_EQ(parsed->name, "Diffuse");
        ASSERT_FALSE(parsed->subShaders.empty());
        for (const auto& subShader : parsed->subShaders)
            for (const auto& pass : subShader->passes)
            {
                // The kind decides whether the cast on the next line is valid, so this has to stop
                // the test and not just record a failure.
                ASSERT_EQ(pass->kind, ShaderLang::ParserBasePass::kNormalPass);
                const auto& normal = static_cast<const ShaderLang::ParserPass&>(*pass);
                for (const auto& program : normal.programs)
                    EXPECT_EQ(program, nullptr) << renderer;
            }

        // A static local is initialised once per process. Forking inside the loop gives each
        // renderer its own child, and so a device made for that renderer.
        EXPECT_IN_FORKED_CHILD({
            InitializeDataBuilderEngine();
            static RecordingGfxDevice device(static_cast<GfxDeviceRenderer>(renderer));
            SetGfxDevice(&device);
            Shader* shader = static_cast<Shader*>(
                CreateObjectOfClass(Shader::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            ASSERT_NE(shader, nullptr);
            EXPECT_TRUE(shader->SetScript(text)) << renderer;
            EXPECT_TRUE(shader->IsSupported()) << renderer;
        });
    }
}

TEST(BuiltinShaders, TheCheckNamesTheFileRendererAndLineOfTheFirstError)
{
    EXPECT_EQ(CheckBuiltinShaderText("Good.shader", "Shader \"G\" { SubShader { Pass { } } }"), "");
    const std::string broken = "Shader \"B\" {\n SubShader { Pass { Cull Sideways } }\n}";
    const std::string message = CheckBuiltinShaderText("Broken.shader", broken);
    EXPECT_EQ(message.rfind("Broken.shader (renderer 7): line 2: ", 0), 0u) << message;
}

// Each case must end with status 1, the expected text somewhere in the output and neither data
// file written, so a failed build can't leave half a Data folder behind.
TEST(DataBuilderProgram, ABadBuiltinShaderFolderFailsTheBuildAndWritesNothing)
{
    const std::string builder = BuildFolderProgram("TovakDataBuilder");
    ASSERT_TRUE(std::filesystem::exists(builder)) << builder;
    struct Case
    {
        const char* fileName;
        const char* text;
        const char* expected;
    };
    // The cases are a bad state value, a text that stops in the middle of a pass, and a
    // well-formed shader whose file name the resource table doesn't know.
    const Case cases[] = {
        {"Normal-Diffuse.shader", "Shader \"Diffuse\" {\n SubShader { Pass { Cull Sideways } }\n}",
         "TovakDataBuilder: Normal-Diffuse.shader (renderer 7): line 2: "},
        {"Normal-Diffuse.shader", "Shader \"Diffuse\" {\n SubShader { Pass {\n", "Normal-Diffuse.shader (renderer 7)"},
        {"Mystery.shader", "Shader \"Mystery\" { SubShader { Pass { } } }",
         "TovakDataBuilder: 'Mystery.shader' is not a shader of the built-in resource table\n"},
    };
    for (const Case& c : cases)
    {
        TestTempFolder folder;
        std::filesystem::create_directories(folder.Join("shaders"));
        // The good shader is copied first so that the Mystery case fails for its extra file alone.
        // The other two cases then overwrite this copy.
        std::filesystem::copy_file(ShaderFolder() + "/Normal-Diffuse.shader", folder.Join("shaders/Normal-Diffuse.shader"),
                                   std::filesystem::copy_options::overwrite_existing);
        WriteFile(folder.Join("shaders/") + c.fileName, c.text);
        const ProgramRun run = RunProgram("'" + builder + "' --data '" + folder.Join("Data") + "' --shaders '" +
                                          folder.Join("shaders") + "'");
        EXPECT_EQ(run.status, 1) << c.text;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(folder.Join("Data/mainData"))) << c.text;
        EXPECT_FALSE(std::filesystem::exists(folder.Join("Data/tovak default resources"))) << c.text;
    }
    const ProgramRun missing = RunProgram("'" + builder + "' --data /tmp/x --shaders /nonexistent/shaders");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("cannot read the shader folder '/nonexistent/shaders'"), std::string::npos)
        << missing.output;
}
