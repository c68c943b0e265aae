// Measuring content in a native GUI style on a fixture font: fixed sizes, image layouts, padding,
// empty content and word wrap.
#include "Runtime/Filters/Misc/FontTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/TimeManager.h"

#include <string>

namespace
{
// Supplies a font with simple metrics so that expected sizes can be worked out by hand: letters a
// to z advance 10, a space 5, and line spacing is 19. Beside it stand a 20 x 30 image and a
// texture without pixels. The tests take the text's own size from the generator and check what
// GUIStyle adds around it.
class GUIStyleMeasure : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        m_Time = NewTestObject<TimeManager>();
        m_Time->ResetTime();
        // The time manager is registered in the global context, so TearDown has to clear the slot
        // before the object is destroyed.
        SetManagerInContext(kTimeManager, m_Time);
        std::vector<CharacterInfo> glyphs;
        for (unsigned int c = 'a'; c <= 'z'; ++c)
        {
            CharacterInfo g = Glyph(c, 10.0f);
            // Replaces the helper's 4 x 6 box with one 8 wide and 12 high; the advance of 10
            // leaves a gap of 2 between letters.
            g.vert = Rectf(0.0f, -2.0f, 8.0f, -12.0f);
            glyphs.push_back(g);
        }
        CharacterInfo space = Glyph(' ', 5.0f);
        // The space moves the pen but has no box to draw.
        space.vert = Rectf();
        glyphs.push_back(space);
        m_Font = Bitmap(glyphs);
        m_Image = NewTestObject<Texture2D>();
        // These textures are not created through Make, so they get their defaults here and are
        // destroyed by hand in TearDown.
        m_Image->ResetDefaults();
        ASSERT_TRUE(m_Image->InitTexture(20, 30, kTexFormatRGBA32, 0, 1));
        m_Empty = NewTestObject<Texture2D>();
        m_Empty->ResetDefaults();
    }
    void TearDown() override
    {
        // Comes first, while the font and time manager that the generators were built with still
        // exist.
        TextMeshGenerator2::Flush();
        SetManagerInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        DestroySingleObject(m_Image);
        DestroySingleObject(m_Empty);
        FontTest::TearDown();
    }

    // The view borrows the characters. For a literal the temporary string lives only to the end of
    // the full expression, so pass such a view straight into a call and do not store it.
    UTF16View View(const std::u16string& text)
    {
        UTF16View view;
        view.text = reinterpret_cast<const uint16_t*>(text.data());
        view.length = static_cast<int>(text.size());
        return view;
    }

    // The text's own size from the generator, unwrapped.
    Vector2f TextSize(const std::u16string& text)
    {
        const Rectf& r = TextMeshGenerator2::Get(View(text), m_Font, 0, 0.0f, 16.0f, 0, 0).GetRect();
        return Vector2f(r.width, r.height);
    }

    // The padding values are all different and add up to 2 + 3 = 5 across and 4 + 5 = 9 down,
    // which are the constants in the expectations below.
    GUIStyle Style(int imagePosition, float fixedWidth = 0.0f, float fixedHeight = 0.0f, bool wrap = false)
    {
        GUIStyle style;
        style.font = m_Font->GetInstanceID();
        style.padding = GUIEdgeOffsets{2, 3, 4, 5};
        style.imagePosition = imagePosition;
        style.fixedWidth = fixedWidth;
        style.fixedHeight = fixedHeight;
        style.wordWrap = wrap;
        return style;
    }

    TimeManager* m_Time = nullptr;
    Font* m_Font = nullptr;
    Texture2D* m_Image = nullptr;
    Texture2D* m_Empty = nullptr;
};
} // namespace

TEST_F(GUIStyleMeasure, CalcSizeCombinesTextImageAndPadding)
{
    const std::u16string text = u"abc de";
    // Text size is measured, not assumed, so the cases test only how the style combines it with
    // the image and padding. The asserts rule out an empty measure that would make them trivial.
    const Vector2f t = TextSize(text);
    ASSERT_GT(t.x, 0.0f);
    ASSERT_GT(t.y, 0.0f);
    struct Case
    {
        // As the expected sizes show, 0 puts image and text side by side, 1 stacks them, 2 uses
        // the image alone and 3 the text alone.
        int position;
        bool image;
        float fixedWidth, fixedHeight;
        Vector2f expected;
    };
    // Side by side adds widths and takes the larger height; stacking does the reverse. The image
    // alone gives 20 + 5 = 25 by 30 + 9 = 39.
    const Case cases[] = {
        {0, true, 0, 0, {20 + t.x + 5, std::max(t.y, 30.0f) + 9}},
        {1, true, 0, 0, {std::max(t.x, 20.0f) + 5, t.y + 30 + 9}},
        {2, true, 0, 0, {20 + 5, 30 + 9}},
        {3, true, 0, 0, {t.x + 5, t.y + 9}},
        {0, false, 0, 0, {t.x + 5, t.y + 9}},
        // A fixed side replaces the measure and takes no padding.
        {3, false, 100, 0, {100, t.y + 9}},
        {3, true, 100, 7, {100, 7}},
    };
    for (const Case& c : cases)
    {
        const GUIStyle style = Style(c.position, c.fixedWidth, c.fixedHeight);
        const Vector2f size = style.CalcSize(View(text), c.image ? m_Image : nullptr);
        EXPECT_FLOAT_EQ(size.x, c.expected.x) << c.position << " " << c.image << " " << c.fixedWidth;
        EXPECT_FLOAT_EQ(size.y, c.expected.y) << c.position << " " << c.image << " " << c.fixedWidth;
    }
    // Empty content without an image is one line of the font; a picture without pixels is no image.
    for (Texture* image : {static_cast<Texture*>(nullptr), static_cast<Texture*>(m_Empty)})
    {
        // Only the horizontal padding of 5 is left as width, while the height is 19 + 9 = 28. The
        // texture without pixels must give the same result as a null image.
        const Vector2f empty = Style(0).CalcSize(View(u""), image);
        EXPECT_FLOAT_EQ(empty.x, 5.0f);
        EXPECT_FLOAT_EQ(empty.y, m_Font->GetLineSpacing(0) + 9.0f);
    }
}

TEST_F(GUIStyleMeasure, HeightsAndWidthsFollowWrapAndImagePosition)
{
    const std::u16string text = u"abcdefghij klmnopqrst";
    const Vector2f t = TextSize(text);
    // Wrapped at a narrow width the text takes more lines.
    const GUIStyle wrapped = Style(3, 0, 0, true);
    // Each ten-letter word advances 100 and the whole text 205, so at 120 the two words cannot
    // share a line. Without wrapping, the same width changes nothing.
    const float narrow = wrapped.CalcHeight(View(text), nullptr, 120.0f);
    EXPECT_GT(narrow, t.y + 9.0f);
    EXPECT_FLOAT_EQ(Style(3).CalcHeight(View(text), nullptr, 120.0f), t.y + 9.0f);
    EXPECT_FLOAT_EQ(Style(3, 0, 12).CalcHeight(View(text), nullptr, 120.0f), 12.0f);
    // Wrapped and image-only: no generator, only the picture counts.
    EXPECT_FLOAT_EQ(Style(2, 0, 0, true).CalcHeight(View(text), m_Image, 120.0f), 30.0f + 9.0f);

    float minWidth = 0.0f, maxWidth = 0.0f;
    wrapped.CalcMinMaxWidth(View(text), nullptr, minWidth, maxWidth);
    // With wrapping the minimum is a flat 32 plus padding, not the longest word, which advances
    // about 100.
    EXPECT_FLOAT_EQ(minWidth, 32.0f + 5.0f);
    EXPECT_FLOAT_EQ(maxWidth, t.x + 5.0f);
    Style(1).CalcMinMaxWidth(View(u"ab"), m_Image, minWidth, maxWidth);
    // Stacked content is as wide as its wider part; side by side, further down, the two widths add
    // up.
    EXPECT_FLOAT_EQ(minWidth, std::max(TextSize(u"ab").x, 20.0f) + 5.0f);
    Style(0).CalcMinMaxWidth(View(u"ab"), m_Image, minWidth, maxWidth);
    EXPECT_FLOAT_EQ(maxWidth, TextSize(u"ab").x + 20.0f + 5.0f);
    Style(0, 50).CalcMinMaxWidth(View(u"ab"), m_Image, minWidth, maxWidth);
    // A fixed width sets both limits and takes no padding, as in CalcSize.
    EXPECT_FLOAT_EQ(minWidth, 50.0f);
    EXPECT_FLOAT_EQ(maxWidth, 50.0f);

    // Cursor places move with the content and clip offsets and map back to their index.
    GUIStyle shifted = Style(3);
    // The two offsets add up to (3 - 2, 1 + 0) = (1, 1), the shift expected against the plain
    // style.
    shifted.contentOffset = Vector2f(3, 1);
    shifted.clipOffset = Vector2f(-2, 0);
    const Rectf rect(10, 20, 300, 40);
    const Vector2f at = shifted.GetCursorPixelPosition(rect, View(text), nullptr, 4);
    const Vector2f plain = Style(3).GetCursorPixelPosition(rect, View(text), nullptr, 4);
    EXPECT_FLOAT_EQ(at.x, plain.x + 1.0f);
    EXPECT_FLOAT_EQ(at.y, plain.y + 1.0f);
    // The reverse lookup must undo the same offsets, or the shifted position would be matched
    // against unshifted text.
    EXPECT_EQ(shifted.GetCursorStringIndex(rect, View(text), nullptr, at), 4);
}
