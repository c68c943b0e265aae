// The text-mesh layout: measuring, the box by anchor, tabs, rounding, kerning and the caps.
#include "Runtime/Filters/Misc/FontTestSupport.h"

#include "Runtime/Filters/Misc/TextMeshLayout.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestObjects.h"
#include "TestSupport/TestTempFolder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// Uses glyph sizes small enough to work out each position by hand, so that measured boxes and
// filled vertices can be held against the same numbers.
class TextMeshLayoutTest : public FontTest
{
protected:
    // 'A' 2 wide, 'B' 1.25 wide with a fractional quad, space 1, 'F' flipped; line height 1.
    Font* Sample()
    {
        CharacterInfo a = Glyph('A', 2.0f);
        a.vert = Rectf(0.0f, 0.0f, 2.0f, -1.0f);
        a.uv = Rectf(0.1f, 0.2f, 0.3f, 0.4f);
        CharacterInfo b = Glyph('B', 1.25f);
        // The quad starts 0.3 right of the pen, so rounding the pen and rounding the corner can be
        // told apart.
        b.vert = Rectf(0.3f, 0.2f, 1.0f, -1.0f);
        CharacterInfo space = Glyph(' ', 1.0f);
        space.vert = Rectf();
        // Same size and uv rectangle as 'A', so a difference in the output comes from the flip
        // alone.
        CharacterInfo f = a;
        f.index = 'F';
        f.flipped = true;
        Font* font = Bitmap({a, b, space, f}, 1.0f, false);
        font->SetLineSpacing(1.0f);
        return font;
    }

    // The tab width is in the units of the output, not of the font: a test that changes
    // m_CharacterSize and wants the same stops has to scale m_TabWidth with it.
    TextMeshLayout Layout(Font* font, const std::string& text)
    {
        TextMeshLayout layout;
        layout.SetFont(font);
        layout.m_LineSpacing = 1.0f;
        layout.m_TabWidth = 4.0f;
        layout.SetText(text);
        return layout;
    }

    struct Output
    {
        std::vector<TextVertex> vertices;
        std::vector<uint16_t> indices;
        // The counts start at -1, which no layout can produce, so a fill that left them unset
        // would be noticed.
        int vertexCount = -1;
        int indexCount = -1;
        AABB box;
    };
    // Room for four vertices and six indices a character, the most a fill writes. The spare quad
    // keeps the buffers non-empty for an empty text.
    static Output Fill(const TextMeshLayout& layout)
    {
        Output out;
        out.vertices.resize(4 * static_cast<size_t>(layout.GetCharacterCount()) + 4);
        out.indices.resize(6 * static_cast<size_t>(layout.GetCharacterCount()) + 6);
        layout.Fill(out.vertices.data(), out.indices.data(), out.vertexCount, out.indexCount, out.box);
        return out;
    }
};

// Compares with a float tolerance, since the boxes come from sums and halves.
void ExpectBox(const AABB& box, Vector3f center, Vector3f extent)
{
    EXPECT_FLOAT_EQ(center.x, box.m_Center.x);
    EXPECT_FLOAT_EQ(center.y, box.m_Center.y);
    EXPECT_FLOAT_EQ(center.z, box.m_Center.z);
    EXPECT_FLOAT_EQ(extent.x, box.m_Extent.x);
    EXPECT_FLOAT_EQ(extent.y, box.m_Extent.y);
    EXPECT_FLOAT_EQ(extent.z, box.m_Extent.z);
}
} // namespace

TEST_F(TextMeshLayoutTest, EdgeCases)
{
    Font* font = Sample();
    struct Case
    {
        const char* text;
        int vertices;
        int indices;
        float width;
        float height;
    };
    // Every character takes four vertices, whitespace and newlines too, but only drawn ones take
    // six indices: "A \nAA" has 5 * 4 = 20 and 3 * 6 = 18. Spaces count in the width only between
    // glyphs, so "A A" is 5 wide and "   " is 0. A newline at the end adds no height. 'z' is not
    // in the font and still gets a quad, without widening the line.
    for (const Case& c : {Case{"", 0, 0, 0.0f, 0.0f}, Case{"A\n", 8, 6, 2.0f, 1.0f}, Case{"   ", 12, 0, 0.0f, 1.0f},
                          Case{"A A", 12, 12, 5.0f, 1.0f}, Case{"A \nAA", 20, 18, 4.0f, 2.0f},
                          Case{"zz", 8, 12, 0.0f, 1.0f}})
    {
        TextMeshLayout layout = Layout(font, c.text);
        layout.m_OffsetZ = 3.0f;
        Output out = Fill(layout);
        EXPECT_EQ(c.vertices, out.vertexCount) << c.text;
        EXPECT_EQ(c.indices, out.indexCount) << c.text;
        // With anchor 0 the box hangs to the right of and below the origin, hence the negative y
        // of the centre. The z offset moves the box but gives it no depth.
        ExpectBox(out.box, Vector3f(c.width * 0.5f, -c.height * 0.5f, 3.0f),
                  Vector3f(c.width * 0.5f, c.height * 0.5f, 0.0f));
        // Measuring alone has to agree with what the fill reports.
        ExpectBox(layout.GetBounds(), out.box.m_Center, out.box.m_Extent);
        for (int i = 0; i < out.indexCount; ++i)
            EXPECT_LT(out.indices[i], out.vertexCount);
    }
    // The newline of "A\n" moves the pen down before its vertices.
    Output out = Fill(Layout(font, "A\n"));
    // Vertices 4 to 7 belong to the newline itself.
    EXPECT_FLOAT_EQ(-1.0f, out.vertices[4].position.y);
    EXPECT_FLOAT_EQ(0.0f, out.vertices[4].position.x);
    EXPECT_FLOAT_EQ(0.0f, out.vertices[4].uv.x) << "whitespace gets uv (0, 0)";
}

// The mesh's fill against the plain one, and its glyph bounds against a walk of the indices it
// wrote, over texts of whitespace, tabs, flipped glyphs, more lines than it keeps widths of, each
// anchor and alignment, with and without rounding.
TEST_F(TextMeshLayoutTest, TheMeshFillMatchesFillAndBoundsWhatItsIndicesName)
{
    Font* font = Sample();
    std::string manyLines;
    // Each line has 0 to 4 leading letters and one of two endings, so neighbouring lines differ in
    // width and a width taken from the wrong line would shift the aligned text.
    for (int line = 0; line < 40; ++line)
        manyLines += std::string(static_cast<size_t>(line % 5), 'A') + (line % 3 == 0 ? " B\n" : "\tF\n");
    const std::string texts[] = {"", "   ", "A", "A A\tA\n", "\nAB\n\nF", " B", "AB ", "A\tB\tF", manyLines};
    for (const std::string& text : texts)
        for (int alignment : {0, 1, 2})
            for (int anchor : {0, 4, 8})
                for (bool round : {false, true})
                {
                    SCOPED_TRACE(text.substr(0, 12) + " alignment " + std::to_string(alignment) + " anchor " +
                                 std::to_string(anchor) + (round ? " rounded" : ""));
                    TextMeshLayout layout = Layout(font, text);
                    layout.m_Alignment = static_cast<int16_t>(alignment);
                    layout.m_Anchor = static_cast<int16_t>(anchor);
                    // At 0.3 the positions are no longer whole numbers, which gives the rounding
                    // something to change.
                    layout.m_CharacterSize = 0.3f;
                    layout.m_OffsetZ = -2.0f;
                    layout.m_PixelCorrect = round;
                    const Output plain = Fill(layout);
                    // Copied for the buffer sizes, then cleared, so that vertices and indices left
                    // over from the plain fill cannot pass for written ones.
                    Output mesh = plain;
                    std::fill(mesh.vertices.begin(), mesh.vertices.end(), TextVertex{});
                    std::fill(mesh.indices.begin(), mesh.indices.end(), uint16_t{0});
                    TextMeshLayout::GlyphBounds glyphs;
                    layout.FillWithGlyphBounds(mesh.vertices.data(), mesh.indices.data(), mesh.vertexCount,
                                               mesh.indexCount, mesh.box, glyphs);
                    ASSERT_EQ(plain.vertexCount, mesh.vertexCount);
                    ASSERT_EQ(plain.indexCount, mesh.indexCount);
                    // Compares bytes, not values: both fills have to reach each float by the same
                    // arithmetic, and even 0 against -0 would fail.
                    EXPECT_EQ(0, std::memcmp(plain.vertices.data(), mesh.vertices.data(),
                                             sizeof(TextVertex) * static_cast<size_t>(plain.vertexCount)));
                    EXPECT_TRUE(std::equal(plain.indices.begin(), plain.indices.begin() + plain.indexCount,
                                           mesh.indices.begin()));
                    EXPECT_TRUE(plain.box == mesh.box);

                    MinMaxAABB walked;
                    // Seeded the wrong way round, lowest at the top of the index range and highest
                    // at 0, so the first index replaces both.
                    uint32_t lowest = 0xFFFF, highest = 0;
                    for (int i = 0; i < plain.indexCount; ++i)
                    {
                        lowest = std::min<uint32_t>(lowest, plain.indices[i]);
                        highest = std::max<uint32_t>(highest, plain.indices[i]);
                        // Only vertices named by an index count. The unindexed ones of spaces,
                        // tabs and newlines stay out, so this box can be smaller than the layout's
                        // own.
                        walked.Encapsulate(plain.vertices[plain.indices[i]].position);
                    }
                    // With no index written there is no box or range to speak of, so the other
                    // fields are compared only when something is drawn.
                    EXPECT_EQ(plain.indexCount > 0, glyphs.any);
                    if (plain.indexCount > 0)
                    {
                        EXPECT_EQ(lowest, glyphs.lowest);
                        EXPECT_EQ(highest, glyphs.highest);
                        EXPECT_TRUE(walked.m_Min == glyphs.box.m_Min && walked.m_Max == glyphs.box.m_Max);
                    }
                }
}

TEST_F(TextMeshLayoutTest, AnchorBoxes)
{
    Font* font = Sample();
    // One line 2 wide and 1 high; anchors outside 0..8 act as 0.
    const float cx[9] = {1.0f, 0.0f, -1.0f, 1.0f, 0.0f, -1.0f, 1.0f, 0.0f, -1.0f};
    // The column is anchor % 3 (left, centre, right) and the row anchor / 3 (top, middle, bottom).
    // Anchor 5, for one, is right and middle: centre (-1, 0).
    const float cy[9] = {-0.5f, -0.5f, -0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f};
    for (int anchor : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 300})
    {
        TextMeshLayout layout = Layout(font, "A");
        layout.m_Anchor = static_cast<int16_t>(anchor);
        const int a = anchor >= 0 && anchor <= 8 ? anchor : 0;
        ExpectBox(layout.GetBounds(), Vector3f(cx[a], cy[a], 0.0f), Vector3f(1.0f, 0.5f, 0.0f));
        Output out = Fill(layout);
        // The left edge is the centre minus the half width of 1, so anchor 2 puts the first vertex
        // at -2.
        EXPECT_FLOAT_EQ(cx[a] - 1.0f, out.vertices[0].position.x) << anchor;
    }
}

TEST_F(TextMeshLayoutTest, AlignmentShiftsShortLines)
{
    Font* font = Sample();
    for (int alignment : {0, 1, 2})
    {
        TextMeshLayout layout = Layout(font, "AA\nA");
        layout.m_Alignment = static_cast<int16_t>(alignment);
        Output out = Fill(layout);
        // The lines are 4 and 2 wide, so the second has 2 to spare: shifted by 0, 1 or 2 for left,
        // centre and right. Its letter is the fourth character, counting the newline, and starts
        // at vertex 12.
        EXPECT_FLOAT_EQ(alignment * 1.0f, out.vertices[12].position.x) << alignment;
        EXPECT_FLOAT_EQ(-1.0f, out.vertices[12].position.y);
    }
}

TEST_F(TextMeshLayoutTest, TabStops)
{
    Font* font = Sample();
    TextMeshLayout layout = Layout(font, "");
    struct Case
    {
        float x;
        float stop;
    };
    // The next stop is strictly beyond the pen, so 4 leads to 8. Negative positions round down,
    // not toward zero: -0.5 leads to 0 and not to 4.
    for (const Case& c : {Case{0.0f, 4.0f}, Case{3.9f, 4.0f}, Case{4.0f, 8.0f}, Case{-0.5f, 0.0f}, Case{-4.5f, -4.0f}})
        EXPECT_FLOAT_EQ(c.stop, layout.NextTabStop(c.x)) << c.x;
    // A width that is zero, negative or NaN has no stops, and the pen stays where it is instead of
    // turning into NaN or moving back.
    for (float width : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        layout.m_TabWidth = width;
        EXPECT_FLOAT_EQ(3.0f, layout.NextTabStop(3.0f)) << width;
    }
    // A tab after text measures what Fill lays out, at character size 2 too.
    for (float size : {1.0f, 2.0f})
    {
        TextMeshLayout tabbed = Layout(font, "A\tA");
        tabbed.m_CharacterSize = size;
        tabbed.m_TabWidth = 4.0f * size;
        Output out = Fill(tabbed);
        const float measured = tabbed.MeasureLine(0).first;
        // Vertex 9 is the right corner of the second 'A'. The tab leads from 2 to the stop at 4
        // and the letter adds 2, so the line measures 6, or 12 at size 2.
        EXPECT_FLOAT_EQ(out.vertices[9].position.x, measured) << size;
        EXPECT_FLOAT_EQ(4.0f * size + 2.0f * size, measured) << size;
    }
}

TEST_F(TextMeshLayoutTest, RoundingKerningAndFlipping)
{
    Font* font = Sample();
    TextMeshLayout layout = Layout(font, "BB");
    layout.m_PixelCorrect = true;
    Output rounded = Fill(layout);
    EXPECT_FLOAT_EQ(0.0f, rounded.vertices[0].position.x) << "0.3 rounds to 0";
    // The pen and the corner are rounded one after the other: 1.25 becomes 1, and 1 + 0.3 becomes
    // 1. Rounding just the sum 1.55 would give 2.
    EXPECT_FLOAT_EQ(1.0f, rounded.vertices[4].position.x) << "pen 1.25 rounded to 1, quad at 1.3";
    layout.m_PixelCorrect = false;
    Output exact = Fill(layout);
    EXPECT_FLOAT_EQ(1.55f, exact.vertices[4].position.x);

    Font* grid = Make<Font>();
    grid->AfterLoad(1);
    TextMeshLayout onGrid = Layout(grid, "AB");
    onGrid.m_PixelCorrect = true;
    onGrid.m_CharacterSize = 0.3f;
    Output unrounded = Fill(onGrid);
    // One advance at size 0.3; rounding would have put the second letter on top of the first at 0.
    EXPECT_FLOAT_EQ(0.3f, unrounded.vertices[4].position.x) << "grid fonts are not rounded";

    // The pair is ordered and its value scales with the character size. At size 2 'A' advances 4,
    // the pair takes back 1, and the quad of 'B' starts 0.6 further, at 3.6. 'B' then advances 2.5
    // to 5.5, and the pair of 'B' and 'A' has no entry.
    font->GetKerningValues() = {{{'A', 'B'}, -0.5f}};
    TextMeshLayout kerned = Layout(font, "ABA");
    kerned.m_CharacterSize = 2.0f;
    Output k = Fill(kerned);
    EXPECT_FLOAT_EQ(4.0f - 1.0f + 0.6f, k.vertices[4].position.x);
    EXPECT_FLOAT_EQ(4.0f - 1.0f + 2.5f, k.vertices[8].position.x);

    Output f = Fill(Layout(font, "F"));
    // The uv rectangle spans x 0.1 to 0.4 and y 0.2 to 0.6. The flipped glyph starts at the right
    // end of x and the low end of y, and vertex 2 takes the opposite corner.
    EXPECT_FLOAT_EQ(0.4f, f.vertices[0].uv.x);
    EXPECT_FLOAT_EQ(0.2f, f.vertices[0].uv.y);
    EXPECT_FLOAT_EQ(0.1f, f.vertices[2].uv.x);
    EXPECT_FLOAT_EQ(0.6f, f.vertices[2].uv.y);
}

TEST_F(TextMeshLayoutTest, TextConversionAndCap)
{
    Font* font = Sample();
    // Three bytes but two characters, as the last two form a single one in UTF-8.
    TextMeshLayout layout = Layout(font, "A\xC3\xA9");
    EXPECT_EQ(2, layout.GetCharacterCount());
    // A continuation byte with nothing before it. The literal is split because 'B' would otherwise
    // be read as a further digit of the hex escape.
    layout.SetText("A\x80" "B");
    EXPECT_EQ(0, layout.GetCharacterCount()) << "ill-formed empties the text";
    // The first two bytes of a three-byte sequence. Unlike the stray byte above, an unfinished end
    // costs only itself and keeps the text before it.
    layout.SetText("AB\xE2\x82");
    EXPECT_EQ(2, layout.GetCharacterCount()) << "cut-off tail dropped";

    layout.SetText(std::string(20000, 'A'));
    EXPECT_EQ(TextMeshLayout::kMaxCharacters, layout.GetCharacterCount());
    Output out = Fill(layout);
    EXPECT_EQ(4 * TextMeshLayout::kMaxCharacters, out.vertexCount);
    uint16_t highest = 0;
    // Indices are 16 bits wide, so the cap has to keep four vertices a character within their
    // reach; a wrapped index would join vertices of unrelated letters.
    for (int i = 0; i < out.indexCount; ++i)
        highest = std::max(highest, out.indices[i]);
    EXPECT_LT(highest, out.vertexCount);
}

TEST_F(TextMeshLayoutTest, NoFontLaysOutNothingVisible)
{
    TextMeshLayout layout = Layout(nullptr, "AB\tC\nD");
    layout.m_TabWidth = 0.0f; // what callers get from a font-less tab width
    ASSERT_EQ(nullptr, layout.GetFont()) << "no default-resources file in this test";
    Output out = Fill(layout);
    // All six characters still get their four vertices, so the vertex count does not depend on the
    // font, but none is drawn.
    EXPECT_EQ(24, out.vertexCount);
    EXPECT_EQ(0, out.indexCount);
    ExpectBox(out.box, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < out.vertexCount; ++i)
    {
        EXPECT_FLOAT_EQ(0.0f, out.vertices[i].position.x);
        EXPECT_TRUE(std::isfinite(out.vertices[i].position.y));
    }
}

// The cached built-in font is a reference, resolved on use. Objects of the resource file carry
// every hide flag, so an unused-asset collection keeps the font; one that is unloaded anyway
// (deleted as the collector deletes, its file identity kept) is read again from the file, never
// reached through a stale pointer. The collector sees every live object, hence a process of its own.
TEST(BuiltinFontCache, SurvivesCollectionAndUnloading)
{
    // A font is written into a temporary resource file, and the library path is redirected to that
    // file before the built-in resources are set up, so the first request loads it from there.
    // After the deletion the same instance ID must come back, which shows that the font was found
    // again by its file identity, and a layout without a font of its own must receive the reloaded
    // one.
    EXPECT_IN_FRESH_PROCESS({
        EnsureObjectModelInitialized();
        TestTempFolder folder;
        SerializedFileBuilder builder;
        Font* stored = NewTestObject<Font>();
        builder.AddObject(10102, stored->GetClassID(), SerializedFileBuilder::ObjectBytes(*stored, 0));
        DestroySingleObject(stored);
        PathNamePersistentManager persistent(2);
        persistent.SetPathRedirect("library/tovak default resources",
                                   folder.WriteFile("tovak default resources", builder.Build()));
        GetDefaultResourceManager().InitBuiltinResources();

        Font* first = GetCachedBuiltinFont();
        ASSERT_NE(first, nullptr);
        const int id = first->GetInstanceID();
        LogCapture quiet;
        GarbageCollectSharedAssets(false);
        EXPECT_EQ(FindObjectByInstanceId(id), first);
        EXPECT_EQ(GetCachedBuiltinFont(), first);

        DeleteObject(first);
        ASSERT_EQ(FindObjectByInstanceId(id), nullptr);
        Font* again = GetCachedBuiltinFont();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetInstanceID(), id);
        EXPECT_EQ(TextMeshLayout().GetFont(), again);
        GetDefaultResourceManager().Clear();
    });
}
