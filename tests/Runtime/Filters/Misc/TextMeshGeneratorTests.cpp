// The cached GUI text generator: layout in whole pixels, wrapping, anchors, cursors and the
// cache's lifetime rules.
#include "Runtime/Filters/Misc/FontTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Input/TimeManager.h"
#include "TestSupport/LogCapture.h"

#include <string>

namespace
{
// Adds a clock to the font fixture, because cached generators are stamped with the frame they were
// last fetched in and dropped by age.
class TextMeshGeneratorTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        m_Time = NewTestObject<TimeManager>();
        m_Time->ResetTime();
        SetManagerInContext(kTimeManager, m_Time);
    }
    void TearDown() override
    {
        // The cache is static and outlives the fixture, so it is emptied while the time manager
        // and the test's fonts still exist.
        TextMeshGenerator2::Flush();
        SetManagerInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        FontTest::TearDown();
    }

    // Letters 10 wide, 'b' 7 wide, space 5, line height 19.
    Font* Sample()
    {
        std::vector<CharacterInfo> glyphs;
        for (unsigned int c = 'a'; c <= 'z'; ++c)
        {
            CharacterInfo g = Glyph(c, c == 'b' ? 7.0f : 10.0f);
            // Top at y = -2 and height -12, so the quad reaches down to -14 with y up; the layout
            // flips this.
            g.vert = Rectf(0.0f, -2.0f, 8.0f, -12.0f);
            glyphs.push_back(g);
        }
        CharacterInfo space = Glyph(' ', 5.0f);
        space.vert = Rectf();
        glyphs.push_back(space);
        return Bitmap(glyphs);
    }

    // Widens byte by byte, which is correct for ASCII only.
    std::u16string Text(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

    // The view points into text without copying it, so it must not be used after the call. The
    // reference returned belongs to the cache and dies with a collection or a flush.
    TextMeshGenerator2& Get(Font* font, const std::u16string& text, int anchor = 0, float wrap = 0.0f,
                            float tab = 4.0f, int size = 0, int style = 0)
    {
        UTF16View view;
        view.text = reinterpret_cast<const uint16_t*>(text.data());
        view.length = static_cast<int>(text.size());
        return TextMeshGenerator2::Get(view, font, anchor, wrap, tab, size, style);
    }

    // The frame advances before each collection, so every step makes an entry one frame older
    // before its age is judged.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_Time->Update();
            TextMeshGenerator2::GarbageCollect();
        }
    }

    TimeManager* m_Time = nullptr;
};
} // namespace

TEST_F(TextMeshGeneratorTest, LayoutCases)
{
    Font* font = Sample();
    {
        TextMeshGenerator2& empty = Get(font, u"");
        // Even an empty text has a cursor, a rect one line high and four vertices, but no indices
        // to draw them with.
        ASSERT_EQ(1u, empty.GetCursors().size());
        EXPECT_EQ(4u, empty.GetMesh()->GetVertexCount());
        EXPECT_EQ(0u, empty.GetMesh()->GetIndexCount());
        EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 19.0f), empty.GetRect());
    }
    {
        // Two 60-pixel words: the second moves to the next line unchanged; the first line
        // aligns by the end of the first word.
        TextMeshGenerator2& wrapped = Get(font, Text("aaaaaa aaaaaa"), 1, 100.0f);
        // The whole text would be 60 + 5 + 60 = 125 wide, over the limit of 100. Each centred line
        // starts at -60 / 2 = -30; counting the space before the break would shift the first one
        // further left. Cursor 7 is the start of the second word.
        const std::vector<Vector2f>& cursors = wrapped.GetCursors();
        EXPECT_FLOAT_EQ(-30.0f, cursors[0].x);
        EXPECT_FLOAT_EQ(0.0f, cursors[0].y);
        EXPECT_FLOAT_EQ(-30.0f, cursors[7].x);
        EXPECT_FLOAT_EQ(19.0f, cursors[7].y);
        EXPECT_FLOAT_EQ(cursors[7].x + 30.0f, cursors[10].x);
        EXPECT_FLOAT_EQ(38.0f, wrapped.GetRect().height);
    }
    {
        TextMeshGenerator2& word = Get(font, Text("aaaaaaaaaaaa"), 0, 100.0f);
        // The tenth letter ends at exactly 100 and still fits; the eleventh would end at 110 and
        // starts the next line.
        EXPECT_FLOAT_EQ(90.0f, word.GetCursors()[9].x);
        EXPECT_FLOAT_EQ(0.0f, word.GetCursors()[10].x) << "broken before the glyph ending beyond";
        EXPECT_FLOAT_EQ(19.0f, word.GetCursors()[10].y);
    }
    {
        TextMeshGenerator2& centre = Get(font, u"b", 1);
        // Half of 7 is 3.5, and the left edge is rounded from -3.5 to the whole pixel -4.
        EXPECT_EQ(Rectf(-4.0f, 0.0f, 7.0f, 19.0f), centre.GetRect());
        TextMeshGenerator2& right = Get(font, u"b", 2);
        EXPECT_EQ(Rectf(-7.0f, 0.0f, 7.0f, 19.0f), right.GetRect());
        EXPECT_EQ(&centre, &Get(font, u"b", 9)) << "9 matches the first of any anchor";
        EXPECT_EQ(-7.0f, right.GetCursors()[0].x);
    }
    {
        // y down: glyph top at y - q.y.
        TextMeshGenerator2& glyph = Get(font, u"a");
        // Three floats a vertex, so index 1 is the y of vertex 0 and index 7 that of vertex 2: 0 +
        // 2 at the top, 2 + 12 = 14 at the bottom.
        std::vector<float> positions(3 * glyph.GetMesh()->GetVertexCount());
        glyph.GetMesh()->GetVertices(positions.data());
        EXPECT_FLOAT_EQ(2.0f, positions[1]);
        EXPECT_FLOAT_EQ(14.0f, positions[7]);
        EXPECT_EQ(6u, glyph.GetMesh()->GetIndexCount());
    }
}

TEST_F(TextMeshGeneratorTest, TabsCursorsAndCaps)
{
    Font* font = Sample();
    TextMeshGenerator2& tabbed = Get(font, Text("a\ta"), 0, 0.0f, 16.0f);
    // The pen stands at 10 after the first letter and moves to the stop at 16.
    EXPECT_FLOAT_EQ(16.0f, tabbed.GetCursors()[2].x);
    TextMeshGenerator2& noStops = Get(font, Text("a\ta"), 0, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(10.0f, noStops.GetCursors()[2].x) << "tab size 0 keeps the pen";
    // Nine letters end at 90 and the next stop, 96, lies beyond the limit of 95. The tab therefore
    // wraps and runs from 0 to 16 on the second line.
    TextMeshGenerator2& nextLine = Get(font, Text("aaaaaaaaa\ta"), 0, 95.0f, 16.0f);
    EXPECT_FLOAT_EQ(16.0f, nextLine.GetCursors()[10].x) << "the tab starts the next line";
    EXPECT_FLOAT_EQ(19.0f, nextLine.GetCursors()[10].y);

    // Cursors 0 to 3 belong to the first line and 4 to 6 to the second. In the rect below the
    // lines cover y 20 to 39 and 39 to 58, and an x outside a line picks its nearer end.
    TextMeshGenerator2& lines = Get(font, Text("aaa\naa"));
    const Rectf rect(10.0f, 20.0f, 200.0f, 100.0f);
    EXPECT_EQ(Vector2f(10.0f, 20.0f), lines.GetRawTextOffset(rect));
    EXPECT_EQ(0, lines.GetCursorIndexAtPosition(rect, Vector2f(-50.0f, 25.0f)));
    EXPECT_EQ(3, lines.GetCursorIndexAtPosition(rect, Vector2f(500.0f, 25.0f)));
    EXPECT_EQ(4, lines.GetCursorIndexAtPosition(rect, Vector2f(-50.0f, 45.0f)));
    EXPECT_EQ(6, lines.GetCursorIndexAtPosition(rect, Vector2f(500.0f, 45.0f)));
    // Index 99 is clamped to the last cursor, 6: x = 10 + 2 * 10 and y = 20 + 19.
    EXPECT_EQ(Vector2f(30.0f, 39.0f), lines.GetCursorPosition(rect, 99));
    EXPECT_EQ(Vector2f(10.0f, 20.0f), lines.GetCursorPosition(rect, -3));

    TextMeshGenerator2& capped = Get(font, std::u16string(16383, u'a'));
    EXPECT_EQ(4u * 16383u, capped.GetMesh()->GetVertexCount());
    // At this length there is no extra cursor behind the last letter, unlike in the shorter texts.
    EXPECT_EQ(16383u, capped.GetCursors().size());
    const Vector2f last = capped.GetCursors().back();
    EXPECT_EQ(last, capped.GetCursorPosition(Rectf(), 20000));

    // Without a font there is no fallback: nothing to draw and an empty rect, not even one line
    // high.
    TextMeshGenerator2& fontless = Get(nullptr, Text("ab"));
    EXPECT_EQ(nullptr, fontless.GetFont());
    EXPECT_EQ(0u, fontless.GetMesh()->GetIndexCount());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), fontless.GetRect());
}

TEST_F(TextMeshGeneratorTest, CacheLifetime)
{
    Font* font = Sample();
    LogCapture log;
    // A bitmap font cannot take the size 24, so the override is dropped with a warning before the
    // cache is searched. That is why the later request without a size finds the same entry.
    TextMeshGenerator2& first = Get(font, u"abc", 0, 0.0f, 4.0f, 24, 0);
    EXPECT_EQ(1u, log.Count("Font size and style overrides are only supported for dynamic fonts."));
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ(0x200, log.Entries()[0].mode & 0x200);
    EXPECT_EQ(0, first.GetLastUsedFrame());
    EXPECT_EQ(&first, &Get(font, u"abc", 0, 0.0f, 4.0f, 24, 0)) << "override dropped from the key too";
    EXPECT_EQ(1u, log.Entries().size()) << "no warning on a hit";

    // Fetched every frame: kept; left alone for 6 frames: dropped.
    for (int frame = 0; frame < 10; ++frame)
    {
        Frames(1);
        EXPECT_EQ(&first, &Get(font, u"abc"));
    }
    EXPECT_EQ(1, TextMeshGenerator2::GetCacheSize());
    Frames(5);
    EXPECT_EQ(1, TextMeshGenerator2::GetCacheSize());
    Frames(1);
    EXPECT_EQ(0, TextMeshGenerator2::GetCacheSize());

    // Made only to measure: stamp 0, dropped by the next collection.
    Get(font, u"x");
    Get(font, u"y");
    Get(font, u"z");
    // The second fetch is a hit and stamps the entry with the current frame. x and z keep stamp 0,
    // which is long past by now, so only y survives the collection.
    Get(font, u"y");
    Frames(1);
    EXPECT_EQ(1, TextMeshGenerator2::GetCacheSize());
    TextMeshGenerator2::Flush();
    EXPECT_EQ(0, TextMeshGenerator2::GetCacheSize());
}

// A hit needs every part of the request to match; values that compare equal match alike.
TEST_F(TextMeshGeneratorTest, CacheHitsMatchTheWholeRequest)
{
    Font* font = Sample();
    TextMeshGenerator2& made = Get(font, Text("abcdefghij"), 0, 0.0f, 4.0f);
    // A separate string with the same letters, and -0.0f, which compares equal to 0.0f: the match
    // goes by value, not by address or bit pattern.
    EXPECT_EQ(&made, &Get(font, Text("abcdefghij"), 0, -0.0f, 4.0f));
    // Each request differs from the first in one respect: last letter, length, wrap width, tab
    // size, anchor or font.
    for (TextMeshGenerator2* other : {&Get(font, Text("abcdefghik")), &Get(font, Text("abcdefghi")),
                                      &Get(font, Text("abcdefghij"), 0, 50.0f), &Get(font, Text("abcdefghij"), 0, 0.0f, 8.0f),
                                      &Get(font, Text("abcdefghij"), 1), &Get(Sample(), Text("abcdefghij"))})
        EXPECT_NE(&made, other);
    // An entry with anchor 1 exists as well by now; the one made first is returned.
    EXPECT_EQ(&made, &Get(font, Text("abcdefghij"), 9));
    TextMeshGenerator2::Flush();
}
