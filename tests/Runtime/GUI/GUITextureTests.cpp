// The GUI texture element and DrawGUITexture: rectangles, bordered vertices, sheets and errors.
#include "Runtime/GUI/GUITestSupport.h"

#include "External/shaderlang/Library/properties.h"
#include "Runtime/GUI/GUITexture.h"
#include "TestSupport/LogCapture.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Checks where GUITexture elements and DrawGUITexture put their vertices, which property sheet
// they use and what they log. The fixture adds the shader resources that drawing needs and keeps
// textures in m_Textures, while NewElement builds a positioned element for a test to draw. Results
// are read from the recorded chunks in m_VBO and the device calls in m_Device. A test that
// destroys a listed texture must also take it off the list, or TearDown would destroy it a second
// time. The later tests draw through a GUILayer to check that state shared between elements never
// leaks into the wrong one.
class GUITextureTest : public GUIDrawFixture
{
protected:
    void SetUp() override
    {
        GUIDrawFixture::SetUp();
        m_Resources = std::make_unique<GUIShaderResources>();
    }
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        m_Textures.clear();
        // The master limit is static and outlives a test, so it goes back to 0 for the tests that
        // follow.
        Texture::SetMasterTextureLimit(0, false);
        // The resources may only go while m_Shaders is ended. It is begun again because the base
        // TearDown runs after this.
        m_Shaders.End();
        m_Resources.reset();
        m_Shaders.Begin();
        GUIDrawFixture::TearDown();
    }

    Texture2D* MakeTexture(int width, int height, bool mipMaps = false)
    {
        Texture2D* texture = NewGUITexture2D(width, height, mipMaps);
        // The list owns the texture from here on; elements only refer to it.
        m_Textures.push_back(texture);
        return texture;
    }

    GUITexture* NewElement(Vector3f position, Vector3f scale, Rectf inset)
    {
        Tovak::GameObject* gameObject = CreateGameObject("Tex", "Transform", "GUITexture", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        Transform* transform = gameObject->QueryComponent<Transform>();
        // Position and scale are fractions of the camera's size, while the inset is in pixels and
        // is added on top.
        transform->SetPosition(position);
        transform->SetLocalScale(scale);
        GUITexture* element = gameObject->QueryComponent<GUITexture>();
        element->SetPixelInset(inset);
        return element;
    }

    static Vector4f MainTexScaleOffset(const ShaderLang::PropertySheet* sheet)
    {
        FastPropertyName name;
        name.Init("_MainTex");
        const ShaderLang::PropertySheet::TexEntry* entry = sheet != nullptr ? sheet->FindTexEntry(name) : nullptr;
        // The fallback of -1 in all four parts stands for a missing sheet, entry or scale, and
        // equals none of the values the tests expect.
        return entry != nullptr && entry->scaleOffset != nullptr ? *entry->scaleOffset : Vector4f(-1, -1, -1, -1);
    }

    std::unique_ptr<GUIShaderResources> m_Resources;
    std::vector<Texture2D*> m_Textures;
};

TEST_F(GUITextureTest, DefaultsAndScreenRect)
{
    GUITexture* fresh = NewTestObject<GUITexture>();
    fresh->ResetDefaults();
    EXPECT_EQ(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), fresh->GetColor());
    EXPECT_EQ(Rectf(0, 0, 0, 0), fresh->GetPixelInset());
    EXPECT_EQ(nullptr, fresh->GetTexture());
    DestroySingleObject(fresh);

    GUITexture* element = NewElement(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0, 0, 1), Rectf(-32, -32, 64, 64));
    // With a scale of zero the size comes from the inset alone: x = 0.5 * 480 - 32 = 208, y = 0.5
    // * 320 - 32 = 128, and 64 by 64 pixels.
    EXPECT_EQ(Rectf(208, 128, 64, 64), element->GetScreenRect(Rectf(0, 0, 480, 320)));
    // Relative to the camera's lower left corner: its own x and y do not move the rectangle.
    EXPECT_EQ(Rectf(208, 128, 64, 64), element->GetScreenRect(Rectf(100, 50, 480, 320)));
    GUITexture* scaled = NewElement(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(0.5f, 0.25f, 1), Rectf(0, 0, 0, 0));
    // Here the scale gives the size: 0.5 * 480 = 240 wide and 0.25 * 320 = 80 high, centred on
    // (240, 160), so the corner is at (120, 120).
    EXPECT_EQ(Rectf(120, 120, 240, 80), scaled->GetScreenRect(Rectf(0, 0, 480, 320)));
}

// The rectangle reads a root's local values without the world walk; bit for bit it is the one the
// walk's position and lossy scale give, for roots with odd scales and rotations and for children.
TEST_F(GUITextureTest, ScreenRectOfRootsAndChildrenMatchesTheWorldWalk)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Vector3f scale;
        Quaternionf rotation;
        bool child;
    };
    const Quaternionf identity(0, 0, 0, 1);
    // The cases aim at values where a shortcut could differ from the full walk: negative zeros,
    // infinity, a NaN in the unused z, a rotation that is identity but for the sign of a zero, a
    // real rotation about z, and a child.
    const Case cases[] = {
        {Vector3f(0.5f, 0.25f, 1), identity, false},   {Vector3f(-0.0f, -0.5f, -0.0f), identity, false},
        {Vector3f(inf, 0.5f, 1), identity, false},     {Vector3f(0.5f, 0.5f, nan), identity, false},
        {Vector3f(0.5f, 0.25f, 1), Quaternionf(-0.0f, 0, 0, 1), false},
        {Vector3f(0.5f, 0.25f, 2), Quaternionf(0, 0, 0.6f, 0.8f), false},
        {Vector3f(-0.0f, 0.25f, 1), identity, true},
    };
    const Rectf camera(0, 0, 480, 320);
    for (const Case& c : cases)
    {
        GUITexture* element = NewElement(Vector3f(-0.0f, 0.3f, 0.0f), c.scale, Rectf(-0.0f, 2.5f, 7, 9));
        Transform* transform = element->GetElementTransform();
        transform->SetLocalRotation(c.rotation);
        if (c.child)
        {
            GUITexture* parent = NewElement(Vector3f(0.1f, 0.2f, 0), Vector3f(2, 3, 1), Rectf(0, 0, 0, 0));
            // Keeping the local values lets the parent's position and scale take effect, so the
            // child's world values differ from its local ones and a shortcut that treated it as a
            // root would fail.
            transform->SetParent(parent->GetElementTransform(), kKeepLocalValues);
        }
        const Vector3f p = transform->GetPosition();
        const Vector3f s = transform->GetLossyScale();
        const Rectf inset = element->GetPixelInset();
        // The order of the additions matters: the inset comes first in the minimum and last in the
        // maximum. Float addition is not associative, so regrouping could change the last bit. For
        // the first case yMin = 2.5 + 320 * (0.3 - 0.125), about 58.5.
        const float xMin = inset.x + camera.width * (p.x - s.x * 0.5f);
        const float xMax = camera.width * (p.x + s.x * 0.5f) + inset.x + inset.width;
        const float yMin = inset.y + camera.height * (p.y - s.y * 0.5f);
        const float yMax = camera.height * (p.y + s.y * 0.5f) + inset.y + inset.height;
        // The size is the difference of the two edges, not the inset's size plus the scaled size,
        // which could round differently.
        const float expected[4] = {xMin, yMin, xMax - xMin, yMax - yMin};
        const Rectf rect = element->GetScreenRect(camera);
        const float got[4] = {rect.x, rect.y, rect.width, rect.height};
        // Comparing bytes tells -0 from 0 and lets a NaN match the same NaN, neither of which a
        // float comparison does.
        EXPECT_EQ(0, std::memcmp(expected, got, sizeof(got)))
            << c.scale.x << " " << c.scale.y << " " << c.scale.z << " child " << c.child << ": " << rect.x << " "
            << rect.y << " " << rect.width << " " << rect.height;
    }
}

TEST_F(GUITextureTest, BorderedElementVerticesColourAndPasses)
{
    // Position and scale are zero, so the rectangle is the inset. Its edges round separately: 10.4
    // to 10, 50.4 to 50, 20.6 to 21 and 50.6 to 51.
    GUITexture* element = NewElement(Vector3f(0, 0, 0), Vector3f(0, 0, 1), Rectf(10.4f, 20.6f, 40, 30));
    element->SetTexture(MakeTexture(16, 16));
    element->SetBorders(4, 4, 4, 4);
    // Out-of-range parts are clamped, so 2 becomes 255 and -1 becomes 0, while 0.5 * 255 = 127.5
    // rounds up to 128.
    element->SetColor(ColorRGBAf(2.0f, -1.0f, 0.5f, 1.0f));
    element->RenderGUIElement(Rectf(0, 0, 480, 320));

    ASSERT_EQ(1u, m_VBO.chunks.size());
    const GUIChunkVBO::Chunk& chunk = m_VBO.chunks[0];
    EXPECT_EQ(13u, chunk.channelMask);
    // Each vertex takes 24 bytes: the position at 0, the colour at 12 and the texture coordinates
    // at 16, which are the offsets read below.
    EXPECT_EQ(16u * 24u, chunk.vertexBytes.size());
    // A grid of 4 by 4 vertices has 9 cells with two triangles each: 9 * 6 = 54 indices and 18
    // triangles.
    ASSERT_EQ(54u, chunk.indices.size());
    EXPECT_EQ(std::vector<int>{18}, chunk.draws);
    // The inner columns lie 4 pixels inside the edges, at 10 + 4 and 50 - 4. On a texture 16 wide
    // the same border is 4 / 16 = 0.25 in u, and 0.75 from the other side.
    const float xs[4] = {10, 14, 46, 50};
    const float ys[4] = {21, 25, 47, 51}; // y up: the first row is the bottom
    const float us[4] = {0, 0.25f, 0.75f, 1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const size_t k = static_cast<size_t>(4 * row + column);
            EXPECT_EQ(xs[column], m_VBO.Read<float>(0, k, 0)) << k;
            EXPECT_EQ(ys[row], m_VBO.Read<float>(0, k, 4)) << k;
            EXPECT_EQ(0.0f, m_VBO.Read<float>(0, k, 8)) << k;
            EXPECT_EQ(ColorRGBA32(255, 0, 128, 255), m_VBO.Read<ColorRGBA32>(0, k, 12)) << k;
            EXPECT_EQ(us[column], m_VBO.Read<float>(0, k, 16)) << k;
            EXPECT_EQ(us[row], m_VBO.Read<float>(0, k, 20)) << k;
        }
    // Each cell is split along the same diagonal: the cell at vertex 0 uses 0, 4, 1 and 1, 4, 5,
    // and the next one starts at vertex 1.
    const std::vector<std::uint16_t> firstCells = {0, 4, 1, 1, 4, 5, 1, 5, 2, 2, 5, 6};
    EXPECT_EQ(firstCells, std::vector<std::uint16_t>(chunk.indices.begin(), chunk.indices.begin() + 12));
    EXPECT_EQ((std::vector<std::uint16_t>{10, 14, 11, 11, 14, 15}),
              std::vector<std::uint16_t>(chunk.indices.end() - 6, chunk.indices.end()));

    // No borders: still the 16-vertex form; large borders invert the middle, unclamped.
    element->SetBorders(0, 0, 0, 0);
    element->RenderGUIElement(Rectf(0, 0, 480, 320));
    EXPECT_EQ(16u * 24u, m_VBO.chunks[1].vertexBytes.size());
    element->SetBorders(30, 30, 0, 0);
    element->RenderGUIElement(Rectf(0, 0, 480, 320));
    // Left and right borders of 30 on a width of 40 cross over: the left inner column is at 10 +
    // 30 = 40 and the right one at 50 - 30 = 20.
    EXPECT_GT(m_VBO.Read<float>(2, 1, 0), m_VBO.Read<float>(2, 2, 0));
}

TEST_F(GUITextureTest, SheetScaleAndRebuilds)
{
    GUITexture* element = NewElement(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(0, 0, 8, 8));
    element->SetTexture(MakeTexture(16, 16, true));
    const ShaderLang::PropertySheet* first = element->GetPropertySheet();
    ASSERT_NE(nullptr, first);
    // A 16 by 16 texture fills its device texture, so the scale is 1 and the offset 0.
    EXPECT_EQ(Vector4f(1, 1, 0, 0), MainTexScaleOffset(first));

    element->RenderGUIElement(Rectf(0, 0, 480, 320));
    EXPECT_EQ(first, element->GetPropertySheet()); // nothing changed

    // A master-limit change rebuilds a mip-mapped texture's sheet at the next draw. The old
    // sheets are held so that a new one cannot take their address.
    auto hold = [](const ShaderLang::PropertySheet* sheet) { const_cast<ShaderLang::PropertySheet*>(sheet)->AddRef(); };
    // Without the extra reference the old sheet could be freed and a new one allocated at the same
    // address, and the pointer comparison below would then fail although a rebuild took place.
    hold(first);
    Texture::SetMasterTextureLimit(1, false);
    element->RenderGUIElement(Rectf(0, 0, 480, 320));
    const ShaderLang::PropertySheet* second = element->GetPropertySheet();
    EXPECT_NE(first, second);

    // A resize does too; a 100 x 50 texture on a 128 x 64 device texture is scaled.
    Texture2D* npot = MakeTexture(16, 16);
    element->SetTexture(npot);
    const ShaderLang::PropertySheet* third = element->GetPropertySheet();
    hold(third);
    ASSERT_TRUE(npot->Resize(100, 50));
    EXPECT_EQ(128, npot->GetGLWidth());
    element->RenderGUIElement(Rectf(0, 0, 480, 320));
    EXPECT_NE(third, element->GetPropertySheet());
    // The used part of the device texture is 100 / 128 = 0.78125 across and 50 / 64 = 0.78125 up.
    EXPECT_EQ(Vector4f(0.78125f, 0.78125f, 0, 0), MainTexScaleOffset(element->GetPropertySheet()));
    // These releases balance the two hold calls; the second sheet was never held.
    const_cast<ShaderLang::PropertySheet*>(first)->Release();
    const_cast<ShaderLang::PropertySheet*>(third)->Release();

    // Scripts may set any limit: the shift is clamped, the scale stays finite.
    Texture2D* mipNpot = MakeTexture(100, 50, true);
    // As shift counts for a 32-bit int both are undefined in C++: 40 is too large and -3 is
    // negative.
    for (int limit : {40, -3})
    {
        Texture::SetMasterTextureLimit(limit, false);
        element->SetTexture(mipNpot);
        const Vector4f scale = MainTexScaleOffset(element->GetPropertySheet());
        EXPECT_TRUE(std::isfinite(scale.x) && std::isfinite(scale.y)) << limit;
    }

    // Without a texture nothing is drawn and the old sheet stays.
    const ShaderLang::PropertySheet* kept = element->GetPropertySheet();
    element->SetTexture(nullptr);
    EXPECT_EQ(kept, element->GetPropertySheet());
    const size_t chunks = m_VBO.chunks.size();
    element->RenderGUIElement(Rectf(0, 0, 480, 320));
    EXPECT_EQ(chunks, m_VBO.chunks.size());
}

TEST_F(GUITextureTest, DrawGUITexturePlainAndBordered)
{
    Texture2D* texture = MakeTexture(16, 16);
    const ColorRGBA32 white(255, 255, 255, 255);
    DrawGUITexture(Rectf(10, 20, 40, 30), texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, white, nullptr);
    ASSERT_EQ(1u, m_VBO.chunks.size());
    EXPECT_EQ(4u * 24u, m_VBO.chunks[0].vertexBytes.size());
    // The plain form is a single quad of four vertices and two triangles, without the 16-vertex
    // grid that elements use even with no borders.
    EXPECT_EQ((std::vector<std::uint16_t>{0, 2, 1, 1, 2, 3}), m_VBO.chunks[0].indices);
    EXPECT_EQ(std::vector<int>{2}, m_VBO.chunks[0].draws);
    // Each row is x, y, u, v. In this call y grows downwards, so the bottom edge is 20 + 30 = 50
    // and carries v = 0.
    const float plain[4][4] = {{10, 50, 0, 0}, {50, 50, 1, 0}, {10, 20, 0, 1}, {50, 20, 1, 1}};
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(plain[k][0], m_VBO.Read<float>(0, k, 0)) << k;
        EXPECT_EQ(plain[k][1], m_VBO.Read<float>(0, k, 4)) << k;
        EXPECT_EQ(plain[k][2], m_VBO.Read<float>(0, k, 16)) << k;
        EXPECT_EQ(plain[k][3], m_VBO.Read<float>(0, k, 20)) << k;
    }

    // Any border: 16 vertices, rows from the bottom edge (largest y) up the screen.
    DrawGUITexture(Rectf(10, 20, 40, 30), texture, 0, 0, 0, 4, white, nullptr);
    ASSERT_EQ(2u, m_VBO.chunks.size());
    EXPECT_EQ(16u * 24u, m_VBO.chunks[1].vertexBytes.size());
    EXPECT_EQ(std::vector<int>{18}, m_VBO.chunks[1].draws);
    // Only the bottom border is set: the second row is at 50 - 4 = 46 with v = 4 / 16 = 0.25, and
    // with no top border the last two rows fall together at 20.
    const float rows[4] = {50, 46, 20, 20};
    const float vs[4] = {0, 0.25f, 1, 1};
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ(rows[row], m_VBO.Read<float>(1, static_cast<size_t>(4 * row), 4)) << row;
        EXPECT_EQ(vs[row], m_VBO.Read<float>(1, static_cast<size_t>(4 * row), 20)) << row;
    }
    // Non-finite rectangles round in float: no integer conversion, nothing undefined.
    const float inf = std::numeric_limits<float>::infinity();
    DrawGUITexture(Rectf(std::nanf(""), -inf, inf, 30), texture, 2, 2, 2, 2, white, nullptr);
    EXPECT_TRUE(std::isnan(m_VBO.Read<float>(2, 0, 0)));

    LogCapture log;
    DrawGUITexture(Rectf(0, 0, 8, 8), nullptr, white, nullptr);
    EXPECT_EQ(1u, log.Count("DrawGUITexture: texture is null"));
    // The count is still the three chunks from the calls above, so the null texture was logged and
    // nothing was drawn.
    EXPECT_EQ(3u, m_VBO.chunks.size());
}

TEST_F(GUITextureTest, MissingShaderDrawsNothingAndReportsOnce)
{
    m_Shaders.End();
    // Releasing the resources makes the shader lookup fail. TearDown resets the pointer again,
    // which does nothing once it is empty.
    m_Resources.reset();
    m_Shaders.Begin();
    // State kept from an earlier draw could still hold the shader, so it is dropped before the
    // lookup is tried without resources.
    CleanupGUITextureClass();
    LogCapture log;
    GUITexture* element = NewElement(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(0, 0, 8, 8));
    element->SetTexture(MakeTexture(4, 4));
    element->RenderGUIElement(Rectf(0, 0, 480, 320));
    DrawGUITexture(Rectf(0, 0, 8, 8), m_Textures[0], ColorRGBA32(255, 255, 255, 255), nullptr);
    EXPECT_TRUE(m_VBO.chunks.empty());
    // An element draw and a direct draw both need the shader, yet together they give one message.
    EXPECT_EQ(1u, log.Count("GUI texture shader 'Internal-GUITexture.shader' is not in the built-in resources."));
    // Cleaning up again keeps the failed lookup from carrying over into later tests.
    CleanupGUITextureClass();
}
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // The comparison is exact, without a tolerance, because a restored matrix must be the same
    // bits and not a recomputed near match.
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

// A layer loads its pixel matrices once for its textures and applies the shared pass once for a
// run of elements with the same texture; an element between them that leaves other matrices or
// pass state, or destroys the shared material, does not change what the next one draws with, and
// the layer puts the device matrices back at its end.
TEST_F(GUITextureTest, ALayerSetsItsStateOnceAndRecoversFromChangesBetweenElements)
{
    GUILayer* layer = NewLayer();
    GUITexture* first = NewElement(Vector3f(0.25f, 0.5f, 0.0f), Vector3f(0, 0, 1), Rectf(-4, -4, 8, 8));
    first->SetTexture(MakeTexture(8, 8));
    GUITexture* sameTexture = NewElement(Vector3f(0.5f, 0.25f, 0.5f), Vector3f(0, 0, 1), Rectf(-4, -4, 8, 8));
    sameTexture->SetTexture(m_Textures[0]);
    FakeGUIElement* between = NewFake(1.0f);
    GUITexture* second = NewElement(Vector3f(0.75f, 0.5f, 2.0f), Vector3f(0, 0, 1), Rectf(-4, -4, 8, 8));
    second->SetTexture(m_Textures[0]);
    GUITexture* bare = NewElement(Vector3f(0.5f, 0.5f, 3.0f), Vector3f(0, 0, 1), Rectf(-4, -4, 8, 8));
    bare->SetTexture(MakeTexture(4, 4));
    // The element keeps referring to a texture that no longer exists. It must draw nothing, which
    // is why four elements give only three chunks.
    DestroySingleObject(m_Textures.back());
    m_Textures.pop_back();

    Matrix4x4f foreign;
    foreign.SetScale(Vector3f(3.0f, 3.0f, 3.0f));
    Matrix4x4f before;
    before.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(before);
    device.SetViewMatrix(before);
    // The second round repeats the frame with the shared material destroyed halfway through, so
    // the next element has to get hold of a material again.
    for (const bool destroyMaterial : {false, true})
    {
        m_VBO.chunks.clear();
        between->onDraw = [&] {
            device.SetProjectionMatrix(foreign);
            device.SetViewMatrix(foreign);
            device.SetTextureCombiners(nullptr, nullptr);
            if (destroyMaterial)
                DestroySingleObject(GetGUITextureMaterial());
        };
        m_Device.ClearCalls();
        layer->RenderGUILayer();
        ASSERT_EQ(3u, m_VBO.chunks.size()) << destroyMaterial;
        for (const GUIChunkVBO::Chunk& chunk : m_VBO.chunks)
        {
            ASSERT_EQ(1u, chunk.projections.size());
            // All projections must equal the first one. The check after the loop that the first is
            // not the foreign matrix rules out that they are all wrong together.
            EXPECT_TRUE(SameMatrix(m_VBO.chunks[0].projections[0], chunk.projections[0])) << destroyMaterial;
            EXPECT_TRUE(SameMatrix(Matrix4x4f::identity, chunk.views[0])) << destroyMaterial;
        }
        EXPECT_FALSE(SameMatrix(foreign, m_VBO.chunks[0].projections[0]));
        EXPECT_TRUE(SameMatrix(before, device.GetProjectionMatrix())) << destroyMaterial;
        EXPECT_TRUE(SameMatrix(before, device.GetViewMatrix())) << destroyMaterial;

        // The pass's texture state: the first element's, the foreign draw's, then the second's.
        std::vector<const void*> sheets;
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
            if (call.slot == static_cast<int>(GfxSlot::SetTextureCombiners))
                sheets.push_back(call.pointers[1]);
        // The element with the same texture adds no entry because it draws in the first one's
        // pass. The null comes from the foreign element, after which the next texture has to apply
        // the pass again.
        const std::vector<const void*> expected = {first->GetPropertySheet(), nullptr, second->GetPropertySheet()};
        EXPECT_EQ(expected, sheets) << destroyMaterial;
    }
}
} // namespace

namespace
{
// Elements in one layer frame share what they have in common (texture, borders, tint); each
// still draws with its own, and a texture changed or destroyed between frames is seen.
TEST_F(GUITextureTest, ALayerDrawsEachElementWithItsOwnTextureBordersAndTint)
{
    GUILayer* layer = NewLayer();
    Texture2D* wide = MakeTexture(16, 16);
    Texture2D* narrow = MakeTexture(8, 8);
    struct Look
    {
        float z;
        Texture2D* texture;
        int border;
        ColorRGBAf color;
    };
    // Neighbours differ step by step: the second changes border and tint but keeps the texture,
    // the third repeats the second, and the fourth changes only the texture. A value wrongly
    // carried over from the element before would show.
    const Look looks[] = {{0.0f, wide, 4, ColorRGBAf(1, 0, 0, 1)},
                          {1.0f, wide, 2, ColorRGBAf(0, 1, 0, 1)},
                          {2.0f, wide, 2, ColorRGBAf(0, 1, 0, 1)},
                          {3.0f, narrow, 2, ColorRGBAf(0, 1, 0, 1)}};
    std::vector<GUITexture*> elements;
    for (const Look& look : looks)
    {
        GUITexture* element = NewElement(Vector3f(0.5f, 0.5f, look.z), Vector3f(0, 0, 1), Rectf(-8, -8, 16, 16));
        element->SetTexture(look.texture);
        element->SetBorders(look.border, look.border, look.border, look.border);
        element->SetColor(look.color);
        elements.push_back(element);
    }
    // Vertex 1 is the inner left column, so its u is the border over the texture's width: 4 / 16 =
    // 0.25, 2 / 16 = 0.125 and, for the narrow texture, 2 / 8 = 0.25.
    const auto secondU = [&](size_t chunk) { return m_VBO.Read<float>(chunk, 1, 16); };
    const auto tint = [&](size_t chunk) { return m_VBO.Read<ColorRGBA32>(chunk, 0, 12); };
    layer->RenderGUILayer();
    ASSERT_EQ(4u, m_VBO.chunks.size());
    EXPECT_EQ(0.25f, secondU(0));
    EXPECT_EQ(0.125f, secondU(1));
    EXPECT_EQ(0.125f, secondU(2));
    EXPECT_EQ(0.25f, secondU(3));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), tint(0));
    for (size_t chunk = 1; chunk < 4; ++chunk)
        EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), tint(chunk)) << chunk;

    // Between frames: the second element's texture replaced, the shared one destroyed.
    elements[1]->SetTexture(narrow);
    DestroySingleObject(wide);
    // The wide texture was created first, so it is the first entry; removing it keeps TearDown
    // from destroying it again.
    m_Textures.erase(m_Textures.begin());
    m_VBO.chunks.clear();
    layer->RenderGUILayer();
    // The first and third elements lost their texture and draw nothing. The second and fourth
    // remain, both with the narrow texture and a u of 2 / 8.
    ASSERT_EQ(2u, m_VBO.chunks.size());
    EXPECT_EQ(0.25f, secondU(0));
    EXPECT_EQ(0.25f, secondU(1));
}
} // namespace
