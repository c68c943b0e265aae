// GL immediate drawing from managed code on the real ES 2.0 device: a vertex-colour square in
// each primitive kind, and texture units the device refuses.
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "TestSupport/BuiltinShaderResources.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Mono/GLES20RenderWorld.h"
#include "tests/TestSupport/TestPaths.h"

namespace
{
using GLOutcome = ManagedObjectTest::Outcome;

// Draws from managed code onto a real ES 2.0 device, reads the frame back and compares its pixels
// with worked-out colours. PixelWorld starts the device and shortens the managed calls; the tests
// clear the frame, set up their material or matrix, draw, then read. The order matters, because
// geometry is drawn with the matrix and pass current at that moment. Each test runs in a fresh
// process and builds its own world, materials and textures.
constexpr int kSize = 64;

// The demo overlay's material: vertex colours, no depth, no culling, no fog.
const char kVertexColour[] = "Shader \"Overlay/VertexColour\" { SubShader { Pass { ZTest Always ZWrite Off Cull Off "
                             "Fog { Mode Off } BindChannels { Bind \"vertex\", vertex Bind \"color\", color } } } }";

struct PixelWorld : GLES20RenderWorld::RenderWorld
{
    // Hides the base Start and fixes the frame at 64 x 64, which the pixel loops rely on. The
    // shader language is set up only once the base has started.
    bool Start()
    {
        if (!RenderWorld::Start(kSize, kSize))
            return false;
        ShaderLang::InitShaderLang();
        return true;
    }
    // The member is a signature without its class, such as End(), and the null target makes the
    // call static. Arguments are addresses of values that must live until the call returns. An
    // exception is a non-fatal failure, so the test goes on to its pixel check.
    void GL(const std::string& member, std::vector<void*> arguments = {})
    {
        const GLOutcome outcome = world.Call("TovakEngine.GL:" + member, nullptr, std::move(arguments));
        EXPECT_FALSE(outcome.Raised()) << member << ": " << outcome.message;
    }
    void Vertex(float x, float y)
    {
        float z = 0.0f;
        GL("Vertex3(single,single,single)", {&x, &y, &z});
    }
    std::vector<std::uint8_t> Pixels()
    {
        // Four bytes a pixel, 64 * 64 * 4 = 16384, with the bottom row first. The vector starts
        // zeroed, and a failed read is reported without stopping the test.
        std::vector<std::uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(device->ReadPixels(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
};

TEST(GLImmediateGLES20, EveryPrimitiveKindFillsTheSameSquare)
{
    EXPECT_IN_FRESH_PROCESS({
        PixelWorld w;
        ASSERT_TRUE(w.Start());
        MonoObject* material = mono_object_new(w.world.Domain(), w.world.EngineClass("Material"));
        MonoString* text = w.world.String(kVertexColour);
        ASSERT_FALSE(w.world.Call("TovakEngine.Material:.ctor(string)", material, {text}).Raised());

        struct Shape
        {
            int mode;
            // The order follows the mode: 7 walks round the square, 4 lists two triangles sharing
            // a diagonal, and 5 zigzags so that its last two corners are swapped. Walking round in
            // mode 5 would leave the bottom quarter of the square unfilled.
            std::vector<std::pair<float, float>> corners;
        };
        const float lo = 0.25f, hi = 0.75f;
        const std::vector<Shape> shapes = {
            {7, {{lo, lo}, {lo, hi}, {hi, hi}, {hi, lo}}},
            {4, {{lo, lo}, {lo, hi}, {hi, hi}, {lo, lo}, {hi, hi}, {hi, lo}}},
            {5, {{lo, lo}, {lo, hi}, {hi, lo}, {hi, hi}}},
        };
        for (const Shape& shape : shapes)
        {
            const float black[4] = {0, 0, 0, 1};
            // Without this clear the previous mode's square would still be there and hide a mode
            // that draws nothing. From black, such a mode gives 32 * 32 = 1024 wrong pixels.
            w.device->Clear(7, black, 1.0f, 0);
            float rect[4] = {0, 0, kSize, kSize};
            w.GL("Viewport(TovakEngine.Rect)", {rect});
            int pass = 0;
            // The pass must be current before Begin, so a refusal ends the test here.
            ASSERT_TRUE(w.world.Call("TovakEngine.Material:SetPass(int)", material, {&pass}).Bool());
            w.GL("PushMatrix()");
            // Maps 0..1 onto the viewport, so the corner 0.25 lands on pixel 16 and 0.75 on 48.
            // PopMatrix undoes it before the next shape.
            w.GL("LoadOrtho()");
            // A copy, because the shape is const and the argument list takes non-const pointers.
            int mode = shape.mode;
            w.GL("Begin(int)", {&mode});
            float green[4] = {0, 1, 0, 1};
            w.GL("Color(TovakEngine.Color)", {green});
            for (const auto& corner : shape.corners)
                w.Vertex(corner.first, corner.second);
            w.GL("End()");
            w.GL("PopMatrix()");

            const std::vector<std::uint8_t> pixels = w.Pixels();
            int wrong = 0;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                {
                    // The square spans 16 to 48, so the pixel centres 16.5 to 47.5 are inside and
                    // 48.5 is not.
                    const bool inside = x >= 16 && x <= 47 && y >= 16 && y <= 47;
                    const std::uint8_t* p = &pixels[(y * kSize + x) * 4];
                    const std::vector<std::uint8_t> rgb(p, p + 3);
                    const std::vector<std::uint8_t> expected =
                        inside ? std::vector<std::uint8_t>{0, 255, 0} : std::vector<std::uint8_t>{0, 0, 0};
                    // Adds 1 for a mismatch in red, green or blue; alpha is not compared. One
                    // total per mode replaces up to 4096 separate failures.
                    wrong += rgb != expected;
                }
            EXPECT_EQ(wrong, 0) << "mode " << shape.mode;
        }

        // Units outside 0..7 are refused by the device.
        LogCapture log;
        float x = 0.5f, y = 0.5f;
        for (int unit : {-1, 8})
            w.GL("MultiTexCoord2(int,single,single)", {&unit, &x, &y});
        EXPECT_EQ(log.Count("Invalid unit for texcoord"), 2u);
    });
}

// The pass computes one minus the texture, so red (1, 0, 0) becomes (0, 1, 1), read back as 0,
// 255, 255.
TEST(GLImmediateGLES20, BlitWithAnInvertingMaterialTurnsARedTextureCyanOnTheScreen)
{
    EXPECT_IN_FRESH_PROCESS({
        PixelWorld w;
        ASSERT_TRUE(w.Start());
        // A render texture cleared red and a plain 2D texture painted red: either is the source.
        RenderTexture* target = NewTestObject<RenderTexture>();
        target->SetWidth(kSize);
        target->SetHeight(kSize);
        ASSERT_TRUE(target->Create());
        RenderTexture::SetActive(target);
        const float red[4] = {1, 0, 0, 1};
        w.device->Clear(7, red, 1.0f, 0);
        RenderTexture::SetActive(nullptr);
        Texture2D* picture = NewTestObject<Texture2D>();
        picture->ResetDefaults();
        ASSERT_TRUE(picture->InitTexture(4, 4, kTexFormatRGBA32, 0));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                picture->SetPixel(0, x, y, ColorRGBAf(1, 0, 0, 1));
        picture->UpdateImageData();

        MonoObject* invert = mono_object_new(w.world.Domain(), w.world.EngineClass("Material"));
        MonoString* text = w.world.String("Shader \"Invert\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} } "
                                          "SubShader { Pass { ZTest Always Cull Off ZWrite Off "
                                          "SetTexture [_MainTex] { combine one - texture } } } }");
        ASSERT_FALSE(w.world.Call("TovakEngine.Material:.ctor(string)", invert, {text}).Raised());
        for (Texture* source : {static_cast<Texture*>(target), static_cast<Texture*>(picture)})
        {
            const float black[4] = {0, 0, 0, 1};
            // Starts each source from black, so cyan left by the first blit cannot pass for the
            // second.
            w.device->Clear(7, black, 1.0f, 0);
            // The null second argument is the destination: no render texture, hence the screen.
            const GLOutcome outcome = w.world.Call(
                "TovakEngine.Graphics:Blit(TovakEngine.Texture,TovakEngine.RenderTexture,TovakEngine.Material)",
                nullptr, {w.world.Wrap(source), nullptr, invert});
            ASSERT_FALSE(outcome.Raised()) << outcome.message;
            EXPECT_EQ(RenderTexture::GetActive(), nullptr);
            const std::vector<std::uint8_t> pixels = w.Pixels();
            // First pixel, centre and last pixel: 0, 2080 (x 32, y 32) and 4095. Opposite corners
            // show that the blit covers the whole frame.
            for (int at : {0, kSize * kSize / 2 + kSize / 2, kSize * kSize - 1})
            {
                // The end pointer is exclusive, which leaves alpha out. For the last pixel it is
                // index 16383, still inside the vector.
                EXPECT_EQ(std::vector<std::uint8_t>(&pixels[at * 4], &pixels[at * 4 + 3]),
                          (std::vector<std::uint8_t>{0, 255, 255}))
                    << source->GetClassID() << " " << at;
            }
        }
    });
}

// The demo overlay's square: four texels, y up, through the GUI texture shader under a y-down
// pixel matrix, so the picture stands upright.
TEST(GLImmediateGLES20, DrawTextureShowsTheFourTexelsUprightInGUIPixels)
{
    // The 2 x 2 picture is drawn at (16, 8) with size 32 x 32, so each texel fills a 16 x 16
    // block. Texel row 0 is red and green, row 1 blue and white.
    EXPECT_IN_FRESH_PROCESS({
        PixelWorld w;
        ASSERT_TRUE(w.Start());
        BuiltinShaderResources resources(TOVAK_TEST_BUILTIN_SHADERS_DIR, {{9002, "Internal-GUITexture.shader"}});
        ASSERT_TRUE(resources.Parsed());
        Texture2D* texture = NewTestObject<Texture2D>();
        texture->ResetDefaults();
        ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        texture->SetPixel(0, 0, 0, ColorRGBAf(1, 0, 0, 1));
        texture->SetPixel(0, 1, 0, ColorRGBAf(0, 1, 0, 1));
        texture->SetPixel(0, 0, 1, ColorRGBAf(0, 0, 1, 1));
        texture->SetPixel(0, 1, 1, ColorRGBAf(1, 1, 1, 1));
        texture->UpdateImageData();

        const float black[4] = {0, 0, 0, 1};
        w.device->Clear(7, black, 1.0f, 0);
        float rect[4] = {0, 0, kSize, kSize};
        w.GL("Viewport(TovakEngine.Rect)", {rect});
        float left = 0, right = kSize, bottom = kSize, top = 0;
        w.GL("PushMatrix()");
        w.GL("LoadPixelMatrix(single,single,single,single)", {&left, &right, &bottom, &top});
        float screen[4] = {16, 8, 32, 32};
        const GLOutcome outcome = w.world.Call("TovakEngine.Graphics:DrawTexture(TovakEngine.Rect,TovakEngine.Texture)",
                                             nullptr, {screen, w.world.Wrap(texture)});
        ASSERT_FALSE(outcome.Raised()) << outcome.message;
        w.GL("PopMatrix()");

        using RGB = std::array<int, 3>;
        const std::vector<std::uint8_t> pixels = w.Pixels();
        int wrong = 0;
        for (int row = 0; row < kSize; ++row)
            for (int x = 0; x < kSize; ++x)
            {
                // Pixels are read from the bottom row up while GUI rows count down from the top:
                // read row 63 is GUI row 0.
                const int guiRow = kSize - 1 - row;
                RGB expected = {0, 0, 0};
                if (x >= 16 && x <= 47 && guiRow >= 8 && guiRow <= 39)
                {
                    // The picture starts at GUI row 8 and a texel is 16 high, so the upper texel
                    // row ends before 24. It must show texel row 1; an upside-down picture would
                    // put red and green here.
                    const bool upper = guiRow < 24;
                    const bool leftHalf = x < 32;
                    expected = upper ? (leftHalf ? RGB{0, 0, 255} : RGB{255, 255, 255})
                                     : (leftHalf ? RGB{255, 0, 0} : RGB{0, 255, 0});
                }
                const std::uint8_t* p = &pixels[(static_cast<size_t>(row) * kSize + x) * 4];
                bool near = true;
                // Each colour channel may be off by 2, and alpha is not looked at.
                for (int c = 0; c < 3; ++c)
                    near = near && std::abs(p[c] - expected[c]) <= 2;
                // The increment runs for every mismatch but not for a near pixel. Only the first
                // five are described; the total is checked after the loops.
                if (!near && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", GUI row " << guiRow << ") is " << int(p[0]) << " "
                                  << int(p[1]) << " " << int(p[2]);
            }
        EXPECT_EQ(wrong, 0);
    });
}

} // namespace
