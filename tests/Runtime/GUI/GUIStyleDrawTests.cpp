// Drawing with a native GUI style on the recording device: state selection, background, content
// placement and clipping, text matrices, selections, the composition underline and the cursor.
#include "Runtime/GUI/GUITestSupport.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/Material.h"
#include "TestSupport/LogCapture.h"

#include <cmath>
#include <string>

namespace
{
// The chunk recorder that also notes the GUI clip rect at every draw.
class ClipNotingVBO : public GUIChunkVBO
{
public:
    void DrawChunk(const ChannelAssigns& channels, int triangles) override
    {
        clips.push_back(GetGUIClipRect());
        GUIChunkVBO::DrawChunk(channels, triangles);
    }
    std::vector<Rectf> clips;
};

class GUIStyleDraw : public GUIDrawFixture
{
protected:
    void SetUp() override
    {
        GUIDrawFixture::SetUp();
        m_Device.dynamicVBOAnswer = &m_Chunks;
        m_Resources = std::make_unique<BuiltinShaderResources>(
            TOVAK_TEST_BUILTIN_SHADERS_DIR, std::initializer_list<std::pair<int, const char*>>{
                                                {9000, "Internal-GUITextureClip.shader"},
                                                {9001, "Internal-GUITextureClipText.shader"},
                                                {9002, "Internal-GUITexture.shader"},
                                                {9003, "Internal-GUITextureBlit.shader"}});
        InitializeBuiltinTextures();
        ASSERT_TRUE(m_Resources->Parsed());
        m_Font = NewTestObject<Font>();
        m_Font->ResetDefaults();
        m_Font->SetGridFont(false);
        m_Font->SetLineSpacing(19.0f);
        m_Font->SetFontSize(16);
        for (unsigned int c = 'a'; c <= 'z'; ++c)
        {
            CharacterInfo glyph;
            glyph.index = c;
            glyph.width = 10.0f;
            glyph.vert = Rectf(0.0f, -2.0f, 8.0f, -12.0f);
            glyph.uv = Rectf(0.25f, 0.5f, 0.125f, 0.0625f);
            m_Font->GetCharacterRects().push_back(glyph);
        }
        m_Font->AfterLoad(1);
        m_Image = NewGUITexture2D(20, 30);
        m_Background = NewGUITexture2D(8, 8);
        SetGUIColors(ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
        SetGUIEnabled(true);
        SetGUIClipRect(kWide);
    }
    void TearDown() override
    {
        TextMeshGenerator2::Flush();
        SetGUIEnabled(true);
        DestroySingleObject(m_Font);
        DestroySingleObject(m_Image);
        DestroySingleObject(m_Background);
        CleanupBuiltinTextures();
        m_Shaders.End();
        m_Resources.reset();
        m_Shaders.Begin();
        GUIDrawFixture::TearDown();
    }

    GUIStyle Style(int imagePosition = 3)
    {
        GUIStyle style;
        style.font = m_Font->GetInstanceID();
        style.imagePosition = imagePosition;
        style.states[0].textColor = ColorRGBAf(0.5f, 1.0f, 1.0f, 1.0f);
        return style;
    }

    static UTF16View View(const std::u16string& text)
    {
        UTF16View view;
        view.text = reinterpret_cast<const uint16_t*>(text.data());
        view.length = static_cast<int>(text.size());
        return view;
    }

    // The screen rect of chunk k's plain quad: its first vertex is the lower left (y down).
    Rectf QuadOf(size_t k) const
    {
        const float x0 = m_Chunks.Read<float>(k, 0, 0), y1 = m_Chunks.Read<float>(k, 0, 4);
        const float x1 = m_Chunks.Read<float>(k, 3, 0), y0 = m_Chunks.Read<float>(k, 3, 4);
        return Rectf(x0, y0, x1 - x0, y1 - y0);
    }

    // Quad k against a rect, whose edges the quad rounds to pixels.
    void ExpectQuad(size_t k, const Rectf& rect, const std::string& what) const
    {
        auto r = [](float v) { return std::floor(v + 0.5f); };
        ExpectRect(QuadOf(k), Rectf(r(rect.x), r(rect.y), r(rect.x + rect.width) - r(rect.x),
                                    r(rect.y + rect.height) - r(rect.y)), what);
    }

    // The translations of the view matrices set on the device, in order.
    std::vector<Vector2f> ViewTranslations() const
    {
        std::vector<Vector2f> out;
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
            if (call.slot == GfxSlot::SetViewMatrix)
                out.emplace_back(static_cast<float>(call.values[12]), static_cast<float>(call.values[13]));
        return out;
    }

    static void ExpectRect(const Rectf& actual, const Rectf& expected, const std::string& what)
    {
        EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
        EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
        EXPECT_FLOAT_EQ(actual.width, expected.width) << what;
        EXPECT_FLOAT_EQ(actual.height, expected.height) << what;
    }

    static constexpr Rectf kWide = Rectf(-1000.0f, -1000.0f, 5000.0f, 5000.0f);
    ClipNotingVBO m_Chunks;
    std::unique_ptr<BuiltinShaderResources> m_Resources;
    Font* m_Font = nullptr;
    Texture2D* m_Image = nullptr;
    Texture2D* m_Background = nullptr;
};
} // namespace

// The off looks are 0-3 and the on looks 4-7; a look counts only with a background, and a
// disabled GUI falls back to the normal look (on: on-normal when it has one).
TEST_F(GUIStyleDraw, SelectStateFollowsFlagsBackgroundsAndEnabled)
{
    struct Case
    {
        unsigned backgrounds; // bit i: look i has a background
        bool hover, active, on, focus, enabled;
        int expected;
    };
    const Case cases[] = {
        {0xFF, true, false, false, false, true, 1},
        {0xFF, true, true, false, false, true, 2},
        {0xFF, false, true, false, false, true, 0}, // active without hover
        {0xFF, false, false, false, true, true, 3},
        {0xF7, false, false, false, true, true, 1}, // focus falls back to hover's look
        {0xF7, true, true, false, true, true, 2},   // active beats focus
        {0xFD, true, false, false, false, true, 0}, // no hover background: normal
        {0xFF, true, false, false, false, false, 0},
        {0xFF, true, false, true, false, true, 5},
        {0xFF, false, false, true, false, true, 4},
        {0xFF, true, false, true, false, false, 4}, // disabled on: on-normal
        {0x0F, true, false, true, false, false, 0}, // without on-normal: normal
        {0x0F, true, false, true, false, true, 0},
    };
    for (const Case& c : cases)
    {
        GUIStyle style = Style();
        for (int i = 0; i < 8; ++i)
            style.states[i].background = (c.backgrounds >> i) & 1u ? m_Background->GetInstanceID() : 0;
        SetGUIEnabled(c.enabled);
        const GUIStyleState& state = style.SelectState(c.hover, c.active, c.on, c.focus);
        EXPECT_EQ(&state - style.states, c.expected)
            << std::hex << c.backgrounds << std::dec << " h" << c.hover << " a" << c.active << " on" << c.on
            << " f" << c.focus << " e" << c.enabled;
    }
}

// The control rect is rounded by its edges, grown by the overflow and drawn with the borders in
// the GUI colour times the background colour, at half alpha while disabled.
TEST_F(GUIStyleDraw, BackgroundIsRoundedGrownAndTinted)
{
    GUIStyle style = Style();
    style.states[0].background = m_Background->GetInstanceID();
    style.overflow = GUIEdgeOffsets{1, 2, 3, 4};
    style.border = GUIEdgeOffsets{2, 2, 2, 2};
    SetGUIColors(ColorRGBAf(1, 0.5f, 1, 1), ColorRGBAf(1, 1, 0.5f, 0.8f), ColorRGBAf(1, 1, 1, 1));
    for (bool enabled : {true, false})
    {
        m_Chunks.chunks.clear();
        SetGUIEnabled(enabled);
        style.Draw(Rectf(10.4f, 20.6f, 50.3f, 30.2f), View(u""), nullptr, false, false, false, false);
        ASSERT_EQ(m_Chunks.chunks.size(), 1u) << enabled;
        ASSERT_EQ(m_Chunks.chunks[0].vertexBytes.size(), 16u * 24u);
        // (10, 21, 51, 30) grown: x 9 .. 63, y 18 .. 55; rows run from the bottom edge up.
        EXPECT_EQ(m_Chunks.Read<float>(0, 0, 0), 9.0f);
        EXPECT_EQ(m_Chunks.Read<float>(0, 0, 4), 55.0f);
        EXPECT_EQ(m_Chunks.Read<float>(0, 15, 0), 63.0f);
        EXPECT_EQ(m_Chunks.Read<float>(0, 15, 4), 18.0f);
        const ColorRGBA32 color = m_Chunks.Read<ColorRGBA32>(0, 0, 12);
        EXPECT_EQ(color.r, 255);
        EXPECT_EQ(color.g, ColorRGBA32(ColorRGBAf(0, 0.5f, 0, 0)).g);
        EXPECT_EQ(color.b, ColorRGBA32(ColorRGBAf(0, 0, 0.5f, 0)).b);
        EXPECT_EQ(color.a, ColorRGBA32(ColorRGBAf(0, 0, 0, enabled ? 0.8f : 0.4f)).a) << enabled;
    }
    // No resolving background: nothing.
    m_Chunks.chunks.clear();
    style.states[0].background = 123456;
    style.Draw(Rectf(0, 0, 10, 10), View(u""), nullptr, false, false, false, false);
    EXPECT_TRUE(m_Chunks.chunks.empty());
}

// Image and text land by image position and alignment; the text is drawn through a view that
// moves it to its rect and undoes the font's grid scale, and the device's matrices come back.
TEST_F(GUIStyleDraw, ContentIsPlacedByImagePositionAndAlignment)
{
    const std::u16string text = u"abc";
    const Rectf r(0, 0, 200, 100);
    const Rectf c(2, 4, 195, 91); // less the padding (2, 3, 4, 5)
    const TextMeshGenerator2& g = TextMeshGenerator2::Get(View(text), m_Font, 0, 0.0f, 16.0f, 0, 0);
    const float tw = g.GetRect().width, th = g.GetRect().height;
    ASSERT_GT(tw, 20.0f);
    ASSERT_LT(th, 30.0f);
    struct Case
    {
        int position, alignment;
        Rectf image, text; // width 0: none
    };
    const Case cases[] = {
        {0, 0, {2, 4, 20, 30}, {23, 4 + (30 - th) * 0.5f, tw, th}},
        {1, 0, {std::floor(2 + (tw - 20) * 0.5f + 0.5f), 4, 20, 30}, {2, 34, tw, th}},
        {2, 0, {2, 4, 20, 30}, {}},
        {3, 0, {}, {2, 4, tw, th}},
        {3, 4, {}, {std::floor((195 - tw) * 0.5f + 2 + 0.5f), std::floor((91 - th) * 0.5f + 4 + 0.5f), tw, th}},
        {3, 8, {}, {std::floor(195 - tw + 2 + 0.5f), std::floor(91 - th + 4 + 0.5f), tw, th}},
        {3, 9, {}, {2, 4, tw, th}}, // outside 0-8: upper left
    };
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f world;
    world.SetTranslate(Vector3f(5, 6, 7));
    for (const Case& k : cases)
    {
        const std::string what = std::to_string(k.position) + "/" + std::to_string(k.alignment);
        m_Chunks.chunks.clear();
        device.SetViewMatrix(Matrix4x4f());
        device.SetWorldMatrix(world);
        m_Device.ClearCalls();
        GUIStyle style = Style(k.position);
        style.padding = GUIEdgeOffsets{2, 3, 4, 5};
        style.alignment = k.alignment;
        style.Draw(r, View(text), m_Image, false, false, false, false);
        ASSERT_EQ(m_Chunks.chunks.size(), k.image.width > 0 ? 1u : 0u) << what;
        if (k.image.width > 0)
            ExpectQuad(0, k.image, what + " image");
        const std::vector<Vector2f> views = ViewTranslations();
        if (k.text.width > 0)
        {
            ASSERT_EQ(views.size(), 2u) << what;
            const Vector2f offset = TextMeshGenerator2::Get(View(text), m_Font, k.alignment, 0.0f, 16.0f, 0, 0)
                                        .GetRawTextOffset(k.text);
            EXPECT_FLOAT_EQ(views[0].x, offset.x) << what;
            EXPECT_FLOAT_EQ(views[0].y, offset.y) << what;
        }
        else
            EXPECT_TRUE(views.empty()) << what;
        EXPECT_EQ(device.GetViewMatrix().Get(0, 3), 0.0f) << what;
        EXPECT_EQ(device.GetWorldMatrix().Get(0, 3), 5.0f) << what;
        EXPECT_EQ(device.GetWorldMatrix().Get(2, 3), 7.0f) << what;
    }
    // The text colour is the look's times the GUI and content colours, alpha halved while disabled.
    SetGUIColors(ColorRGBAf(1, 1, 0.5f, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 0.5f, 1, 0.8f));
    SetGUIEnabled(false);
    Style().Draw(r, View(text), nullptr, false, false, false, false);
    FastPropertyName colorName;
    colorName.Init("_Color");
    const ColorRGBAf color = GetGUITextMaterial()->GetColor(colorName);
    EXPECT_FLOAT_EQ(color.r, 0.5f);
    EXPECT_FLOAT_EQ(color.g, 0.5f);
    EXPECT_FLOAT_EQ(color.b, 0.5f);
    EXPECT_FLOAT_EQ(color.a, 0.4f);
}

// With clipping on, content wider than the content rect narrows the clip rect for that draw
// only; content that fits, or clipping off, leaves it alone.
TEST_F(GUIStyleDraw, OnlyOverflowingContentNarrowsTheClip)
{
    const std::u16string text = u"abcdefgh"; // wider than 40
    struct Case
    {
        int clipping;
        float width;
        Rectf during;
    };
    const Case cases[] = {
        {1, 40, {7, 9, 40, 100}}, // moved by the content (3, 4) and clip (4, 5) offsets
        {0, 40, kWide},
        {1, 400, kWide},
    };
    for (const Case& c : cases)
    {
        m_Chunks.chunks.clear();
        m_Chunks.clips.clear();
        GUIStyle style = Style(1); // image above: the image draws while the text overflows
        style.clipping = c.clipping;
        style.contentOffset = Vector2f(3, 4);
        style.clipOffset = Vector2f(4, 5);
        style.Draw(Rectf(0, 0, c.width, 100), View(text), m_Image, false, false, false, false);
        ASSERT_EQ(m_Chunks.clips.size(), 1u) << c.clipping << " " << c.width;
        ExpectRect(m_Chunks.clips[0], c.during, "during");
        ExpectRect(GetGUIClipRect(), kWide, "after");
    }
}

// A cursor is one pixel wide (one left at the end of a line past the rect); a selection is one
// rectangle on a line, three over three lines and two when it ends at the start of a line; a
// disabled GUI draws none.
TEST_F(GUIStyleDraw, SelectionsAndCursorsDrawTheirRectangles)
{
    const std::u16string text = u"abc\ndef\nghi";
    const GUIStyle style = Style();
    const Rectf r(0, 0, 200, 100);
    const float h = 19.0f;
    auto at = [&](int index) { return style.GetCursorPixelPosition(r, View(text), nullptr, index); };
    ASSERT_LT(at(1).y, at(5).y);
    ASSERT_EQ(at(8).x, 0.0f);
    struct Case
    {
        int first, last;
        std::vector<Rectf> rects;
    };
    const Case cases[] = {
        {1, 1, {{at(1).x, at(1).y, 1, h}}},
        {2, 1, {{at(1).x, at(1).y, at(2).x - at(1).x + 1, h}}},
        {1, 9, {{at(1).x, at(1).y, 200 - at(1).x, h}, {0, at(1).y + h, 200, at(9).y - at(1).y - h},
                {0, at(9).y, at(9).x + 1, h}}},
        {1, 8, {{at(1).x, at(1).y, 200 - at(1).x, h}, {0, at(1).y + h, 200, at(8).y - at(1).y - h}}},
    };
    for (const Case& c : cases)
    {
        m_Chunks.chunks.clear();
        style.DrawSelection(r, View(text), nullptr, c.first, c.last, ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1));
        ASSERT_EQ(m_Chunks.chunks.size(), c.rects.size()) << c.first << "-" << c.last;
        for (size_t k = 0; k < c.rects.size(); ++k)
            ExpectQuad(k, c.rects[k], std::to_string(c.first) + "-" + std::to_string(c.last));
        const ColorRGBA32 color = m_Chunks.Read<ColorRGBA32>(0, 0, 12);
        EXPECT_EQ(color.r, c.first == c.last ? 255 : 0);
    }

    // The end of a line that reaches past the rect's right edge.
    const std::u16string line = u"abcdef";
    m_Chunks.chunks.clear();
    const Rectf narrow(0, 0, 20, 100);
    const Vector2f end = style.GetCursorPixelPosition(narrow, View(line), nullptr, 6);
    ASSERT_GE(end.x, 20.0f);
    style.DrawSelection(narrow, View(line), nullptr, 6, 6, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
    ASSERT_EQ(m_Chunks.chunks.size(), 1u);
    ExpectQuad(0, Rectf(end.x - 1, end.y, 1, h), "end");

    // The cursor call: less the clip offset, the line's height.
    GUIStyle shifted = Style();
    shifted.clipOffset = Vector2f(3, 2);
    m_Chunks.chunks.clear();
    const Vector2f p = shifted.GetCursorPixelPosition(r, View(text), nullptr, 5);
    shifted.DrawCursor(r, View(text), nullptr, 5, ColorRGBAf(1, 1, 1, 1));
    ASSERT_EQ(m_Chunks.chunks.size(), 1u);
    ExpectQuad(0, Rectf(p.x - 3, p.y - 2, 1, h), "cursor");

    SetGUIEnabled(false);
    m_Chunks.chunks.clear();
    style.DrawSelection(r, View(text), nullptr, 1, 9, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
    style.DrawCursor(r, View(text), nullptr, 1, ColorRGBAf(1, 1, 1, 1));
    style.DrawCompositionUnderline(r, View(text), nullptr, 1, 9, style.states[0]);
    EXPECT_TRUE(m_Chunks.chunks.empty());
}

// The underline runs under every line of the composition, and ends even when a negative font size
// on a bitmap font makes the line height negative.
TEST_F(GUIStyleDraw, CompositionUnderlineCoversItsLinesAndEnds)
{
    const std::u16string text = u"abc\ndef";
    const Rectf r(0, 0, 200, 100);
    GUIStyle style = Style();
    const Vector2f p = style.GetCursorPixelPosition(r, View(text), nullptr, 1);
    const Vector2f q = style.GetCursorPixelPosition(r, View(text), nullptr, 6);
    style.DrawCompositionUnderline(r, View(text), nullptr, 1, 6, style.states[0]);
    ASSERT_EQ(m_Chunks.chunks.size(), 2u);
    const float t = 1.0f; // max (0.03 h, 1)
    ExpectQuad(0, Rectf(p.x, p.y + 0.95f * 19 - t, 200 - p.x + 1, t), "first line");
    ExpectQuad(1, Rectf(0, p.y + 19 + 0.95f * 19 - t, q.x + 1, t), "last line");

    LogCapture log;
    style.fontSize = -16;
    ASSERT_LT(style.GetLineHeight(), 0.0f);
    m_Chunks.chunks.clear();
    style.DrawCompositionUnderline(r, View(text), nullptr, 1, 6, style.states[0]);
    EXPECT_GE(m_Chunks.chunks.size(), 2u);
    EXPECT_LE(m_Chunks.chunks.size(), 200u);
}

// A text field with focus draws background, then the highlight, then the text: as a
// composition, the underline and the cursor alone; without focus no highlight.
TEST_F(GUIStyleDraw, TextFieldDrawsTheHighlightUnderTheText)
{
    const std::u16string text = u"abcdef";
    GUIStyle style = Style();
    style.states[0].background = m_Background->GetInstanceID();
    const Rectf r(0.4f, 0.4f, 200.2f, 30.3f);
    struct Case
    {
        bool focus, composition;
        size_t chunks;
    };
    for (const Case& c : {Case{true, false, 2}, Case{true, true, 3}, Case{false, true, 1}})
    {
        m_Chunks.chunks.clear();
        m_Device.ClearCalls();
        style.DrawWithTextSelection(r, View(text), nullptr, false, false, false, c.focus, c.composition, 1, 3,
                                    ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1));
        ASSERT_EQ(m_Chunks.chunks.size(), c.chunks) << c.focus << c.composition;
        // The rect's sides are rounded each on its own: width 200, not r(200.6) - 0.
        EXPECT_EQ(m_Chunks.Read<float>(0, 3, 0), 200.0f);
        EXPECT_EQ(ViewTranslations().size(), 2u) << "the text comes last, once";
        if (c.composition && c.focus)
        {
            EXPECT_EQ(QuadOf(2).width, 1.0f) << "the cursor alone at the last index";
        }
    }
}
