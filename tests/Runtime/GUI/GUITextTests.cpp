// The GUI text element: its file form, font and material choice, rectangle and drawing.
#include "Runtime/GUI/GUITestSupport.h"

#include "Runtime/Filters/Misc/FontTestSupport.h"
#include "Runtime/Filters/Misc/TextMeshLayout.h"
#include "Runtime/GUI/GUIText.h"
#include "TestSupport/LogCapture.h"

#include <cmath>
#include <cstring>

namespace
{
// Checks GUIText elements by drawing them into a recording vertex buffer and comparing the chunks,
// matrices and log entries that result. MakeFont builds a two-glyph font on the fixture's material
// and NewText places a text that uses it, so expected sizes can be worked out by hand. The tests
// then call GetScreenRect and RenderGUIElement directly, or go through a GUILayer, and read m_VBO
// and m_Device. Both record across calls, so a test that draws in several rounds clears them in
// between. Fonts are kept in m_Fonts and destroyed before the base fixture is torn down.
class GUITextTest : public GUIDrawFixture
{
protected:
    // A bitmap font: 'T' 4 wide with a 4 x 6 quad, space 2 wide without one.
    Font* MakeFont(bool grid = false)
    {
        Font* font = NewTestObject<Font>();
        font->ResetDefaults();
        font->SetGridFont(grid);
        font->SetLineSpacing(8.0f);
        CharacterInfo t = Glyph('T', 4.0f);
        // The negative height makes the quad hang from y = 0 down to y = -6.
        t.vert = Rectf(0.0f, 0.0f, 4.0f, -6.0f);
        CharacterInfo space = Glyph(' ', 2.0f);
        // An empty quad still leaves the advance of 2, so in "T T" the space moves the second T
        // but adds no indices.
        space.vert = Rectf();
        font->GetCharacterRects() = {t, space};
        font->AfterLoad(1);
        font->SetMaterial(m_Material);
        m_Fonts.push_back(font);
        return font;
    }
    void TearDown() override
    {
        // Fonts are not listed in m_Objects, so they must be destroyed here.
        for (Font* font : m_Fonts)
            DestroySingleObject(font);
        GUIDrawFixture::TearDown();
    }

    GUIText* NewText(const char* text, Font* font, Vector3f position = Vector3f(0.5f, 0.5f, 0.0f))
    {
        // The null pointer ends the variable-length list of component names.
        Tovak::GameObject* gameObject = CreateGameObject("Text", "Transform", "GUIText", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        // The position is a fraction of the camera's size: x = 0.5 on a camera 480 wide is pixel
        // 240.
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        GUIText* guiText = gameObject->QueryComponent<GUIText>();
        guiText->SetText(text);
        // The font is passed by instance ID, and 0 means that none is set, which leads to the
        // default font lookup.
        guiText->SetFont(font != nullptr ? font->GetInstanceID() : 0);
        return guiText;
    }

    std::vector<Font*> m_Fonts;
};

TEST_F(GUITextTest, FileFormAndDefaults)
{
    // These five values must hold straight from construction; the ones below are checked only
    // after ResetDefaults.
    GUIText* constructed = NewTestObject<GUIText>();
    EXPECT_EQ("", constructed->GetText());
    EXPECT_EQ(0, constructed->GetFontInstanceID());
    EXPECT_EQ(0, constructed->GetMaterialInstanceID());
    EXPECT_EQ(0, constructed->GetFontSize());
    EXPECT_EQ(0, constructed->GetFontStyle());
    constructed->ResetDefaults();
    EXPECT_EQ(0, constructed->GetAnchor());
    EXPECT_EQ(0, constructed->GetAlignment());
    EXPECT_EQ(1.0f, constructed->GetLineSpacing());
    EXPECT_EQ(4.0f, constructed->GetTabSize());
    EXPECT_TRUE(constructed->GetPixelCorrect());

    // The values differ from the defaults checked above, so a field that is lost in writing or
    // reading cannot pass by chance.
    GUIText* written = NewTestObject<GUIText>();
    written->ResetDefaults();
    written->SetText("ab");
    written->SetAnchor(4);
    written->SetAlignment(2);
    written->SetPixelOffset(Vector2f(8.0f, -8.0f));
    written->SetLineSpacing(1.5f);
    written->SetTabSize(2.0f);
    written->SetFontSize(12);
    written->SetFontStyle(1);
    written->SetPixelCorrect(false);
    const ByteVector two = WriteObject(*written);
    GUIText* read = NewTestObject<GUIText>();
    // The count returned by ReadObject must equal the written size, so reading and writing agree
    // on the layout to the last byte.
    EXPECT_EQ(two.size(), ReadObject(*read, two));
    EXPECT_EQ("ab", read->GetText());
    EXPECT_EQ(4, read->GetAnchor());
    EXPECT_EQ(2, read->GetAlignment());
    EXPECT_EQ(Vector2f(8.0f, -8.0f), read->GetPixelOffset());
    EXPECT_EQ(1.5f, read->GetLineSpacing());
    EXPECT_EQ(2.0f, read->GetTabSize());
    EXPECT_EQ(12, read->GetFontSize());
    EXPECT_EQ(1, read->GetFontStyle());
    EXPECT_FALSE(read->GetPixelCorrect());

    // The text pads to 4 bytes ("ab" and "abcd" take as much), the final bool does not.
    written->SetText("abcd");
    EXPECT_EQ(two.size(), WriteObject(*written).size());
    // Five characters need two blocks of 4 bytes where two or four characters need one, hence 4
    // bytes more.
    written->SetText("abcde");
    EXPECT_EQ(two.size() + 4, WriteObject(*written).size());
    // Everything before the last field is a multiple of 4 bytes, so a remainder of 1 is the single
    // unpadded byte of the bool.
    EXPECT_EQ(1u, two.size() % 4);
    for (Object* object : {static_cast<Object*>(constructed), static_cast<Object*>(written), static_cast<Object*>(read)})
        DestroySingleObject(object);
}

TEST_F(GUITextTest, PixelCorrectRectAndDrawTranslation)
{
    Font* font = MakeFont();
    GUIText* text = NewText("T T", font);
    // The anchor point becomes 0.5 * 480 + 0.4 = 240.4 and 0.5 * 320 + 0.4 = 160.4. Both the
    // rectangle and the draw must snap it to 240 and 160.
    text->SetPixelOffset(Vector2f(0.4f, 0.4f));
    const Rectf camera(0.0f, 0.0f, 480.0f, 320.0f);

    TextMeshLayout layout;
    // The layout is run separately to get the text's own bounds. Centre minus extent is the lower
    // corner, which the snapped anchor point then shifts into the camera's pixels.
    text->SetupTextLayout(layout, font);
    const AABB box = layout.GetBounds();
    const Rectf rect = text->GetScreenRect(camera);
    EXPECT_FLOAT_EQ(240.0f + box.m_Center.x - box.m_Extent.x, rect.x);
    EXPECT_FLOAT_EQ(160.0f + box.m_Center.y - box.m_Extent.y, rect.y);
    EXPECT_FLOAT_EQ(2.0f * box.m_Extent.x, rect.width);
    EXPECT_GT(rect.width, 0.0f);

    text->RenderGUIElement(camera);
    ASSERT_EQ(1u, m_VBO.chunks.size());
    const GUIChunkVBO::Chunk& chunk = m_VBO.chunks[0];
    EXPECT_EQ(9u, chunk.channelMask);
    EXPECT_EQ(12u, chunk.maxVertices); // 4 per unit, whitespace included
    // Three characters reserve 3 * 6 indices, but only the two T quads fill theirs, which leaves
    // 12 in use.
    EXPECT_EQ(18u, chunk.maxIndices);
    EXPECT_EQ(DynamicVBO::kDrawIndexedTriangles, chunk.renderMode);
    EXPECT_EQ(12u * 20u, chunk.vertexBytes.size());
    EXPECT_EQ(12u, chunk.indices.size()); // the space has no quad
    // The draw records its triangle count: 12 indices / 3 = 4.
    ASSERT_EQ(std::vector<int>{4}, chunk.draws);
    // Elements 12 and 13 are the x and y translation and element 0 is the x scale.
    const Matrix4x4f& view = chunk.views[0];
    EXPECT_EQ(240.0f, view.m_Data[12]); // floor(240.9)
    EXPECT_EQ(160.0f, view.m_Data[13]); // floor(160.9)
    EXPECT_EQ(1.0f, view.m_Data[0]);
    // The device's matrices are put back.
    EXPECT_EQ(Matrix4x4f::identity.m_Data[12], GetGfxDevice().GetViewMatrix().m_Data[12]);
}

TEST_F(GUITextTest, GridFontScalesByItsPixelScale)
{
    Font* font = MakeFont(true);
    font->SetFontCount(16, 16);
    // The scale is read back after SetFontCount, so the expected value follows the font's own grid
    // and is not a fixed number.
    const float s = font->GetGridPixelScale();
    GUIText* text = NewText("T", font);
    text->RenderGUIElement(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    ASSERT_EQ(1u, m_VBO.chunks.size());
    ASSERT_EQ(1u, m_VBO.chunks[0].views.size());
    EXPECT_FLOAT_EQ(1.0f / s, m_VBO.chunks[0].views[0].m_Data[0]);
    EXPECT_FLOAT_EQ(1.0f / s, m_VBO.chunks[0].views[0].m_Data[5]);
}

TEST_F(GUITextTest, ScaledModeAndAZeroSizeCamera)
{
    Font* font = MakeFont();
    GUIText* text = NewText("T", font, Vector3f(0.25f, 0.5f, 0.0f));
    text->SetPixelCorrect(false);
    // In scaled mode the offset is divided by the camera's size: 48 / 480 and 32 / 320 both add
    // 0.1 to the position.
    text->SetPixelOffset(Vector2f(48.0f, 32.0f));
    text->RenderGUIElement(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    ASSERT_EQ(1u, m_VBO.chunks.size());
    EXPECT_FLOAT_EQ(0.25f + 0.1f, m_VBO.chunks[0].views[0].m_Data[12]);
    EXPECT_FLOAT_EQ(0.5f + 0.1f, m_VBO.chunks[0].views[0].m_Data[13]);
    EXPECT_FLOAT_EQ(0.05f, m_VBO.chunks[0].views[0].m_Data[0]);
    Matrix4x4f ortho;
    // Scaled text draws in a space that runs from 0 to 1 on both axes, so its translation stays a
    // fraction and is not turned into pixels.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(ortho.m_Data[i], m_VBO.chunks[0].projections[0].m_Data[i]) << i;

    // Before the first resolution the camera has no size: the offset adds nothing, never NaN.
    text->RenderGUIElement(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    // Only the position is left. Dividing the offset by a width of zero would have given infinity
    // or NaN.
    EXPECT_FLOAT_EQ(0.25f, m_VBO.chunks[1].views[0].m_Data[12]);
    const Rectf rect = text->GetScreenRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(std::isfinite(rect.x) && std::isfinite(rect.y));
}

TEST_F(GUITextTest, EmptyTextNewlinesAndARefusedChunk)
{
    Font* font = MakeFont();
    GUIText* text = NewText("", font);
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), text->GetScreenRect(Rectf(0, 0, 480, 320)));
    text->RenderGUIElement(Rectf(0, 0, 480, 320));
    EXPECT_TRUE(m_VBO.chunks.empty());

    // Newlines count as characters, so a chunk is still requested, but none of them has a quad to
    // put in it.
    text->SetText("\n\n");
    text->RenderGUIElement(Rectf(0, 0, 480, 320));
    ASSERT_EQ(1u, m_VBO.chunks.size());
    EXPECT_TRUE(m_VBO.chunks[0].indices.empty());

    // The buffer still records the refused request, so there is a second chunk; what must be
    // missing is a draw from it.
    m_VBO.refuse = true;
    text->SetText("T");
    text->RenderGUIElement(Rectf(0, 0, 480, 320));
    ASSERT_EQ(2u, m_VBO.chunks.size());
    EXPECT_TRUE(m_VBO.chunks[1].draws.empty());
}

TEST_F(GUITextTest, SizeOverrideOnAStaticFontIsReportedOnce)
{
    Font* font = MakeFont();
    GUIText* text = NewText("T", font);
    text->SetFontSize(20);
    text->SetFontStyle(2);
    LogCapture log;
    // Two uses in a row must give one message in total. The overrides are back at 0 afterwards, so
    // a later use finds nothing to report.
    text->GetScreenRect(Rectf(0, 0, 480, 320));
    text->RenderGUIElement(Rectf(0, 0, 480, 320));
    int errors = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        errors += entry.message == "Font size and style overrides are only supported for dynamic fonts.";
    EXPECT_EQ(1, errors);
    EXPECT_EQ(0, text->GetFontSize());
    EXPECT_EQ(0, text->GetFontStyle());
}

TEST_F(GUITextTest, FontAndMaterialChoiceAndAMissingDefaultFont)
{
    Font* font = MakeFont();
    GUIText* text = NewText("T", font);
    // With no material of its own the text takes the one MakeFont gave the font; a material set on
    // the element wins over it.
    EXPECT_EQ(std::make_pair(font, m_Material), text->GetFontAndMaterial());
    Tovak::Material* own = Tovak::Material::CreateMaterialFromShader(m_Material->GetShader(), 0);
    text->SetMaterial(own);
    EXPECT_EQ(std::make_pair(font, own), text->GetFontAndMaterial());

    // No font and no default resources: logged at every use, nothing drawn, an empty rect.
    text->SetFont(0);
    LogCapture log;
    for (int i = 0; i < 2; ++i)
    {
        text->RenderGUIElement(Rectf(0, 0, 480, 320));
        EXPECT_EQ(Rectf(0, 0, 0, 0), text->GetScreenRect(Rectf(0, 0, 480, 320)));
    }
    int logged = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message == "Couldn't load default font!")
        {
            ++logged;
            EXPECT_EQ(kLogModeLog, entry.mode);
        }
    // Two rounds with one draw and one rectangle query each give four messages.
    EXPECT_EQ(4, logged);
    EXPECT_TRUE(m_VBO.chunks.empty());
    EXPECT_EQ(nullptr, text->GetFont());
}

// In a layer, text elements share the loaded projection and a run of elements with one static
// font's material applies its pass once; an element with another material, a foreign element that
// leaves other matrices and pass state, and a switch between pixel-correct and scaled text each
// make the next one set its own. Every draw sees the matrices its own draw alone would give.
TEST_F(GUITextTest, ALayerSharesMatricesAndPassAcrossARunOfTextsAndRecoversAfterOthers)
{
    GUILayer* layer = NewLayer();
    Font* font = MakeFont();
    Tovak::Material* own = Tovak::Material::CreateMaterialFromShader(m_Material->GetShader(), 0);
    std::vector<GUIText*> texts;
    // The helper returns the new text so that a call can go on to set a material. The z values
    // rise in creation order, which makes the texts vector match the chunk order.
    const auto add = [&](Vector3f position, bool pixelCorrect = true) {
        GUIText* text = NewText("T T", font, position);
        text->SetPixelCorrect(pixelCorrect);
        texts.push_back(text);
        return text;
    };
    add(Vector3f(0.25f, 0.5f, 0.0f));
    add(Vector3f(0.5f, 0.25f, 1.0f));
    add(Vector3f(0.5f, 0.75f, 2.0f))->SetMaterial(own);
    add(Vector3f(0.75f, 0.5f, 3.0f));
    FakeGUIElement* between = NewFake(4.0f);
    add(Vector3f(0.25f, 0.25f, 5.0f));
    // Scaled text between two pixel-correct ones forces the matrices to change on the way in and
    // again on the way out.
    add(Vector3f(0.3f, 0.6f, 6.0f), false);
    add(Vector3f(0.6f, 0.3f, 7.0f));

    GfxDevice& device = GetGfxDevice();
    Matrix4x4f foreign;
    foreign.SetScale(Vector3f(3.0f, 3.0f, 3.0f));
    between->onDraw = [&] {
        device.SetProjectionMatrix(foreign);
        device.SetViewMatrix(foreign);
        device.SetTextureCombiners(nullptr, nullptr);
    };
    Matrix4x4f before;
    // This translation differs from the foreign scale matrix, so the checks after the layer can
    // tell a real restore from leftover state.
    before.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    device.SetProjectionMatrix(before);
    device.SetViewMatrix(before);
    // One SetDepthState call is counted as one applied pass.
    const auto passesApplied = [&] {
        int applied = 0;
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
            applied += call.slot == static_cast<int>(GfxSlot::SetDepthState);
        return applied;
    };

    m_Device.ClearCalls();
    layer->RenderGUILayer();
    ASSERT_EQ(texts.size(), m_VBO.chunks.size());
    // The first, the other material, the first again, the first after the foreign element.
    EXPECT_EQ(4, passesApplied());
    EXPECT_EQ(0, std::memcmp(before.m_Data, device.GetProjectionMatrix().m_Data, sizeof(before.m_Data)));
    EXPECT_EQ(0, std::memcmp(before.m_Data, device.GetViewMatrix().m_Data, sizeof(before.m_Data)));

    // The chunks are copied because the recording is cleared before the same texts are drawn alone
    // for comparison.
    const std::vector<GUIChunkVBO::Chunk> inLayer = m_VBO.chunks;
    m_VBO.chunks.clear();
    m_Device.ClearCalls();
    for (GUIText* text : texts)
        text->RenderGUIElement(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    // Outside a layer nothing is shared, so every text applies its own pass.
    EXPECT_EQ(static_cast<int>(texts.size()), passesApplied());
    ASSERT_EQ(inLayer.size(), m_VBO.chunks.size());
    for (size_t i = 0; i < inLayer.size(); ++i)
    {
        const GUIChunkVBO::Chunk& alone = m_VBO.chunks[i];
        ASSERT_EQ(1u, inLayer[i].views.size()) << i;
        EXPECT_EQ(alone.draws, inLayer[i].draws) << i;
        EXPECT_EQ(alone.vertexBytes, inLayer[i].vertexBytes) << i;
        // The matrices are compared byte for byte, so sharing them may not change even the last
        // bit.
        EXPECT_EQ(0, std::memcmp(alone.views[0].m_Data, inLayer[i].views[0].m_Data, sizeof(Matrix4x4f))) << i;
        EXPECT_EQ(0, std::memcmp(alone.projections[0].m_Data, inLayer[i].projections[0].m_Data, sizeof(Matrix4x4f)))
            << i;
    }
}
} // namespace
