// Fonts: the stored form, the glyph tables and queries, kerning, grid fonts and dynamic fonts
// on the do-nothing backend.
#include "Runtime/Filters/Misc/FontTestSupport.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "TestSupport/LogCapture.h"

#include <cstring>
#include <limits>
#include <string>

namespace
{
// The text must keep matching the engine's message. Some tests expect it zero times and would go
// on passing after a change of wording; the count of three in GlyphTableAndListRules is what would
// expose the mismatch.
const char* const kOverride = "Font size and style overrides are only supported for dynamic fonts.";

// Copies the bytes rather than casting the pointer, so the offset needs no alignment. Nothing is
// bounds-checked: the caller must make sure that four bytes exist from the offset on.
float FontFloatAt(const ByteVector& bytes, size_t offset)
{
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The checks are non-fatal, so one call reports all the sides that differ. The expected rectangle
// comes first.
void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}
} // namespace

// Reload writes the font and reads it into a second object, so what is compared has passed through
// the bytes. Neighbouring fields get different values, such as 8 and 4 for the grid or 16 and 15
// for size and ascent, so that two swapped fields would show.
TEST_F(FontTest, EveryFieldRoundTrips)
{
    Font* font = Make<Font>();
    font->SetName("Sans");
    font->SetAsciiStartOffset(3);
    font->SetFontCount(8, 4);
    font->SetKerning(1.5f);
    font->SetLineSpacing(19.0f);
    font->GetPerCharacterKerning() = {{65, 0.5f}, {66, 2.0f}};
    font->SetConvertCase(1);
    Tovak::Material* material = Make<Tovak::Material>();
    Texture2D* texture = Make<Texture2D>();
    font->SetMaterial(material);
    font->SetTexture(texture);
    // The two glyphs differ in index, width and vert.x. Reading the second one correctly therefore
    // also proves the length of the first, and index 300 does not fit in a byte.
    font->GetCharacterRects() = {Glyph(65, 7.0f, 1.0f), Glyph(300, 9.0f)};
    font->GetKerningValues() = {{{65, 86}, -1.0f}, {{86, 65}, -2.0f}};
    // A font starts out as a grid font, so false is the value that shows the flag was really
    // stored.
    font->SetGridFont(false);
    // Three bytes need one byte of padding before the font size. If writer and reader disagreed
    // about it, size, ascent and style below would come out wrong.
    font->GetFontData() = {'a', 'b', 'c'};
    font->SetFontSize(16);
    font->SetAscent(15.0f);
    font->SetDefaultStyle(2);

    Font* loaded = Reload(*font);
    EXPECT_STREQ("Sans", loaded->GetName());
    EXPECT_EQ(3, loaded->GetAsciiStartOffset());
    EXPECT_EQ(8, loaded->GetFontCountX());
    EXPECT_EQ(4, loaded->GetFontCountY());
    EXPECT_FLOAT_EQ(1.5f, loaded->GetKerning());
    EXPECT_FLOAT_EQ(19.0f, loaded->GetLineSpacing());
    ASSERT_EQ(2u, loaded->GetPerCharacterKerning().size());
    EXPECT_EQ(66, loaded->GetPerCharacterKerning()[1].first);
    EXPECT_EQ(1, loaded->GetConvertCase());
    // References are compared by instance ID, so the check does not depend on resolving them to
    // objects.
    EXPECT_EQ(material->GetInstanceID(), loaded->GetMaterialInstanceID());
    EXPECT_EQ(texture->GetInstanceID(), loaded->GetTextureInstanceID());
    ASSERT_EQ(2u, loaded->GetCharacterRects().size());
    const CharacterInfo& second = loaded->GetCharacterRects()[1];
    EXPECT_EQ(300u, second.index);
    EXPECT_FLOAT_EQ(9.0f, second.width);
    ExpectRect(Rectf(0.25f, 0.5f, 0.125f, 0.0625f), second.uv);
    ExpectRect(Rectf(0.0f, 0.0f, 4.0f, -6.0f), second.vert);
    EXPECT_EQ(2u, loaded->GetKerningValues().size());
    EXPECT_FALSE(loaded->GetGridFont());
    EXPECT_EQ(3u, loaded->GetFontData().size());
    EXPECT_EQ(16, loaded->GetFontSize());
    EXPECT_FLOAT_EQ(15.0f, loaded->GetAscent());
    EXPECT_EQ(2u, loaded->GetDefaultStyle());
}

// Empty name (4 bytes), five numbers, then the lists and references of an empty font: the grid
// flag sits at 56, padded to 60; the font data's count at 60.
TEST_F(FontTest, StreamAlignsAfterGridFlagAndFontData)
{
    // One font data length, the size patched into the file as a float, and the int the loaded font
    // must report for it.
    struct Case
    {
        size_t dataBytes;
        float fileSize;
        int memorySize;
    };
    // Lengths 1, 3 and 0 need 3, 1 and 0 bytes of padding. The sizes cover truncation toward zero
    // (-3.7 gives -3, not -4) and clamping: 1e20 does not fit an int, and a plain cast of it would
    // be undefined in C++.
    for (const Case& c : {Case{1, 12.9f, 12}, Case{3, -3.7f, -3}, Case{0, 1e20f, 2147483647}})
    {
        Font* font = Make<Font>();
        font->GetFontData().assign(c.dataBytes, 'x');
        ByteVector bytes = WriteFont(*font);
        ASSERT_EQ(1u, bytes[56]) << "grid flag";
        EXPECT_EQ(0u, bytes[57] | bytes[58] | bytes[59]);
        // Rounds the data length up to a multiple of four after the count at 60. One byte gives 64
        // + 4 = 68, three bytes also give 68, and none gives 64.
        const size_t sizeAt = 64 + (c.dataBytes + 3) / 4 * 4;
        EXPECT_EQ(sizeAt + 16, bytes.size());
        // The file keeps the size as a float while the object holds an int, so a fractional or
        // huge value is put straight into the bytes.
        std::memcpy(bytes.data() + sizeAt, &c.fileSize, 4);
        Font* loaded = Make<Font>();
        EXPECT_EQ(bytes.size(), ReadFont(*loaded, bytes));
        EXPECT_EQ(c.memorySize, loaded->GetFontSize()) << c.fileSize;
        if (c.dataBytes == 1)
        {
            // Writing starts from the int in memory, so the 0.9 of 12.9 is gone after one load and
            // save.
            EXPECT_FLOAT_EQ(12.0f, FontFloatAt(WriteFont(*loaded), sizeAt));
        }
    }
    // NaN has no int value and survives range comparisons, so it is checked apart from the clamped
    // sizes and must give 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Font* font = Make<Font>();
    ByteVector bytes = WriteFont(*font);
    // With no font data the size follows directly after the count, at 64.
    std::memcpy(bytes.data() + 64, &nan, 4);
    Font* loaded = Make<Font>();
    ReadFont(*loaded, bytes);
    EXPECT_EQ(0, loaded->GetFontSize());
}

// Covers both directions: a reader that meets a stored list in a dynamic font, and a writer whose
// dynamic font still holds glyphs in memory.
TEST_F(FontTest, DynamicFontStoresNoGlyphList)
{
    // A bitmap font's bytes with the case field switched to dynamic: the stored list is dropped.
    Font* bitmap = Make<Font>();
    // Clearing the flag, which is set by default, gives the check after the list a value that a
    // skipped or misread field would not produce.
    bitmap->SetGridFont(false);
    bitmap->GetCharacterRects() = {Glyph(65, 7.0f), Glyph(66, 8.0f)};
    ByteVector bytes = WriteFont(*bitmap);
    const int dynamic = Font::kDynamicFont;
    // The offset holds only for a font with an empty name, as here; a name would push the later
    // fields back.
    std::memcpy(bytes.data() + 28, &dynamic, 4);
    Font* loaded = Make<Font>();
    // All bytes must be consumed: the reader still has to step over the two stored glyphs, even
    // though it does not keep them.
    EXPECT_EQ(bytes.size(), ReadFont(*loaded, bytes));
    EXPECT_TRUE(loaded->IsDynamic());
    EXPECT_TRUE(loaded->GetCharacterRects().empty());
    EXPECT_FALSE(loaded->GetGridFont()) << "fields after the list still line up";

    Font* dynamicFont = Make<Font>();
    dynamicFont->SetConvertCase(Font::kDynamicFont);
    dynamicFont->GetCharacterRects() = {Glyph(65, 7.0f)};
    const ByteVector written = WriteFont(*dynamicFont);
    // Starts at -1 so that the 0 expected below must come from the written bytes. The glyph list's
    // count sits at 40 in a font without a name.
    int32_t count = -1;
    std::memcpy(&count, written.data() + 40, 4);
    EXPECT_EQ(0, count);
    EXPECT_EQ(1u, dynamicFont->GetCharacterRects().size()) << "the object keeps its list";
}

// AfterLoad sorts the list into a table for low indexes and a keyed list for the others, and the
// two treat duplicates in opposite ways. The input has a repeated entry for each, plus a sized, an
// unset and a zero-width glyph.
TEST_F(FontTest, GlyphTableAndListRules)
{
    CharacterInfo sized = Glyph(66, 30.0f, 0.0f, 24);
    CharacterInfo unset = Glyph(CharacterInfo::kUnsetIndex, 5.0f);
    // The font is loaded without going through a file, because the size 24 of the 'B' entry has to
    // survive until AfterLoad.
    Font* font = Bitmap({Glyph(65, 7.0f), Glyph(65, 8.0f), Glyph(400, 9.0f), Glyph(400, 10.0f), sized, unset,
                         Glyph(200, 0.0f)},
                        1.0f, false);
    // Positions count from zero and include duplicates: 65, 65, 400, 400 and the sized 66 take 0
    // to 4, so the unset glyph gets 5.
    EXPECT_EQ(5u, font->GetCharacterRects()[5].index) << "an unset index becomes its position";

    LogCapture log;
    struct Case
    {
        uint16_t character;
        int size;
        float width;
    };
    for (const Case& c : {Case{'A', 0, 8.0f},   // later entry of a table index wins
                          Case{400, 0, 9.0f},   // earlier entry of a list key stays
                          Case{5, 0, 5.0f},     // unset index took its position
                          Case{'B', 0, 0.0f},   // the sized entry is not in the table
                          Case{'A', 16, 8.0f},  // the font's own size is no override
                          Case{401, 0, 0.0f}})  // list miss
        EXPECT_FLOAT_EQ(c.width, font->GetCharacterWidth(c.character, c.size, 0)) << c.character;
    // None of the six lookups counts as an override: five pass size 0 and one passes 16, which
    // Bitmap set as the font's own size.
    EXPECT_EQ(0u, log.Count(kOverride));

    // A fresh slot is found with zero rectangles; a list miss too, but HasCharacter tells them apart
    // from present glyphs only by width.
    Rectf vert, uv;
    // Starts as true so that the false expected below must have been written by the call.
    bool flipped = true;
    font->GetCharacterRenderInfo('A', 0, 0, vert, uv, flipped);
    ExpectRect(Rectf(0.0f, 0.0f, 4.0f, -6.0f), vert);
    EXPECT_FALSE(flipped);
    font->GetCharacterRenderInfo('z', 0, 0, vert, uv, flipped);
    ExpectRect(Rectf(), vert);
    ExpectRect(Rectf(), uv);
    font->GetCharacterRenderInfo(401, 0, 0, vert, uv, flipped);
    ExpectRect(Rectf(), vert);
    EXPECT_FALSE(font->HasCharacter('z'));
    EXPECT_FALSE(font->HasCharacter(200)) << "zero-width slot";
    EXPECT_FALSE(font->HasCharacter(401));
    EXPECT_TRUE(font->HasCharacter(400));
    EXPECT_TRUE(font->HasCharacter('A'));

    // Overrides on a bitmap font: logged on every call, then the stored glyphs are used.
    EXPECT_FLOAT_EQ(8.0f, font->GetCharacterWidth('A', 24, 0));
    EXPECT_FLOAT_EQ(8.0f, font->GetCharacterWidth('A', 0, 1));
    // 'B' stays missing although its entry has exactly the requested size 24, because the override
    // is dropped and the sized entry never entered the table. This call logs too, which makes
    // three messages with the two widths above.
    EXPECT_FALSE(font->HasCharacter('B', 24, 0));
    EXPECT_EQ(3u, log.Count(kOverride));

    // Later edits of the list act only after the next load.
    font->GetCharacterRects()[0].width = 50.0f;
    // Both entries for 65 are changed, so the result after the reload does not depend on which of
    // them wins.
    font->GetCharacterRects()[1].width = 50.0f;
    EXPECT_FLOAT_EQ(8.0f, font->GetCharacterWidth('A'));
    // AfterLoad may run again on a live font; it rebuilds the lookup from the current list, and
    // only then does the new width of 50 show.
    font->AfterLoad(1);
    EXPECT_FLOAT_EQ(50.0f, font->GetCharacterWidth('A'));
}

// The conversion mode, start offset and font size are changed on a loaded font without another
// AfterLoad, so these settings must take effect at lookup time.
TEST_F(FontTest, IndexConversionAndSpacing)
{
    // Kerning 2 doubles the stored widths, so 'A' with width 7 measures 14.
    Font* font = Bitmap({Glyph('A', 7.0f), Glyph(0xC1, 6.0f), Glyph('b', 3.0f)}, 2.0f);
    EXPECT_FLOAT_EQ(14.0f, font->GetCharacterWidth('A')) << "width times m_Kerning";
    EXPECT_FLOAT_EQ(0.0f, font->GetCharacterWidth('a'));
    EXPECT_FLOAT_EQ(19.0f, font->GetLineSpacing(0));
    // Spacing scales with the requested size over the font's own: 19 x 32 / 16 = 38. Size 0 above
    // means the font's own size.
    EXPECT_FLOAT_EQ(19.0f * 32.0f / 16.0f, font->GetLineSpacing(32));
    EXPECT_FLOAT_EQ(0.0f, font->GetTabWidth()) << "no space glyph";

    font->SetConvertCase(Font::kUpperCase);
    EXPECT_EQ('A', font->CharacterToIndex('a'));
    EXPECT_EQ('A', font->CharacterToIndex(0x141)) << "above 255: the low byte";
    EXPECT_EQ(-63, font->CharacterToIndex(0xC1)) << "signed byte, not a letter";
    EXPECT_FLOAT_EQ(14.0f, font->GetCharacterWidth('a'));
    // The font does store a glyph of width 6 under 0xC1, so the 0 shows that the converted index,
    // not the character, is looked up.
    EXPECT_FLOAT_EQ(0.0f, font->GetCharacterWidth(0xC1)) << "negative index never found";
    font->SetConvertCase(Font::kLowerCase);
    EXPECT_EQ('b', font->CharacterToIndex('B'));

    // Conversion is switched off again so that the offset acts alone: 65 - 100 = -35.
    font->SetConvertCase(0);
    font->SetAsciiStartOffset(100);
    EXPECT_EQ(-35, font->CharacterToIndex('A'));
    EXPECT_FLOAT_EQ(0.0f, font->GetCharacterWidth('A'));
    // Scaling divides by the font size, so a size of 0 must leave the spacing at 19 whatever size
    // is requested.
    font->SetFontSize(0);
    EXPECT_FLOAT_EQ(19.0f, font->GetLineSpacing(32));
}

TEST_F(FontTest, HasCharacterStampsTheFrameCounter)
{
    // Glyph does not set lastUsedInFrame, so the stored entry is expected to still hold 0 after
    // the query.
    Font* font = Bitmap({Glyph('A', 7.0f)});
    EXPECT_TRUE(font->HasCharacter('A'));
    // The stamp lives in the run-time table: the stored list is untouched.
    EXPECT_EQ(0, font->GetCharacterRects()[0].lastUsedInFrame);
    EXPECT_TRUE(font->HasCharacterForScripting('A'));
}

// The pairs go in unsorted and with a repeat. Lookup depends on the order made while reading, so
// the font has to pass through Reload before FindKerningPair is asked.
TEST_F(FontTest, KerningPairsSortedAfterReading)
{
    Font* font = Make<Font>();
    font->SetGridFont(false);
    // 'A' is 65 and 'V' is 86. Sorting gives (65,86), (86,65), (0xFFFF,1) and drops the second
    // (65,86) with -9, which leaves three. Compared as signed numbers, 0xFFFF would be -1 and sort
    // first.
    font->GetKerningValues() = {{{86, 65}, -2.0f}, {{65, 86}, -1.0f}, {{0xFFFF, 1}, 3.0f}, {{65, 86}, -9.0f}};
    Font* loaded = Reload(*font);
    ASSERT_EQ(3u, loaded->GetKerningValues().size());
    // Fatal, because the next line dereferences the result, and a missing pair yields null.
    ASSERT_NE(nullptr, loaded->FindKerningPair('A', 'V'));
    EXPECT_FLOAT_EQ(-1.0f, *loaded->FindKerningPair('A', 'V')) << "first of a repeated key";
    EXPECT_FLOAT_EQ(-2.0f, *loaded->FindKerningPair('V', 'A'));
    EXPECT_FLOAT_EQ(3.0f, *loaded->FindKerningPair(0xFFFF, 1)) << "unsigned comparison";
    EXPECT_EQ(nullptr, loaded->FindKerningPair('A', 'A'));
}

// A grid font computes its cells from the index and the column and row counts instead of using
// stored glyphs. The default grid here is 16 x 16.
TEST_F(FontTest, GridFontCells)
{
    Font* font = Make<Font>();
    // A decoy: character 18 below becomes index 17, and the width and rectangles stored here must
    // not be used for it.
    font->GetCharacterRects() = {Glyph(17, 99.0f)};
    // The key is the character before the start offset is subtracted: 66 is stored and 66 is asked
    // for, although its index is 65. Of the two pairs the first one counts.
    font->GetPerCharacterKerning() = {{'A' + 1, 0.5f}, {'A' + 1, 4.0f}};
    font->SetAsciiStartOffset(1);
    font->SetKerning(2.0f);
    font = Reload(*font);
    Rectf vert, uv;
    bool flipped = true;
    font->GetCharacterRenderInfo(18, 0, 0, vert, uv, flipped);
    // Cell geometry is one unit wide and one unit down, independent of the texture's pixels.
    ExpectRect(Rectf(0.0f, 0.0f, 1.0f, -1.0f), vert);
    // Index 17: column 1, row 1 of 16 x 16.
    ExpectRect(Rectf(0.0625f, 1.0f - 0.0625f - 0.0625f, 0.0625f, 0.0625f), uv);
    EXPECT_FALSE(flipped);
    EXPECT_FLOAT_EQ(1.0f, font->GetCharacterWidth('A' + 1)) << "factor 0.5 (first pair) x 2";
    // 'Z' has no pair, so its factor is 1 and the width is the kerning of 2.
    EXPECT_FLOAT_EQ(2.0f, font->GetCharacterWidth('Z'));
    // The offset of 1 makes this index 255, the last of the 256 cells; 257 becomes 256 and falls
    // outside.
    EXPECT_TRUE(font->HasCharacter(256));
    EXPECT_FALSE(font->HasCharacter(257));
    EXPECT_FALSE(font->HasCharacter(0)) << "index -1 compares unsigned";
    EXPECT_FLOAT_EQ(2.0f, font->GetTabWidth());
}

// A column count of zero would be a divisor in the cell arithmetic. AfterLoad reports the broken
// grid once, and the queries answer with empty rectangles or neutral values.
TEST_F(FontTest, GridFontWithoutCellsAnswersSafely)
{
    Font* font = Make<Font>();
    font->SetName("Broken");
    font->SetFontCount(0, 16);
    // The capture has to exist before Reload, since the message is logged during AfterLoad.
    LogCapture log;
    font = Reload(*font);
    EXPECT_EQ(1u, log.Count("Grid font 'Broken' has no cells (0 x 16)."));
    Rectf vert, uv;
    bool flipped = false;
    font->GetCharacterRenderInfo('A', 0, 0, vert, uv, flipped);
    ExpectRect(Rectf(), vert);
    ExpectRect(Rectf(), uv);
    EXPECT_FALSE(font->HasCharacter('A'));
    EXPECT_FLOAT_EQ(1.0f, font->GetCharacterWidth('A'));
    Texture2D* texture = Make<Texture2D>();
    // A font without a texture also answers 1, as GridPixelScale shows, so one is set here to
    // leave the missing cells as the case under test.
    font->SetTexture(texture);
    EXPECT_FLOAT_EQ(1.0f, font->GetGridPixelScale());
}

// Builds on the texture fixture for its recording device and its Make for textures with pixels.
// Fonts and materials are tracked separately in m_Made, which this class must destroy itself.
class FontTextureTest : public TextureTest
{
protected:
    void TearDown() override
    {
        // The fonts and the material refer to textures made through the base fixture, so they go
        // before its TearDown.
        for (Object* object : m_Made)
            DestroySingleObject(object);
        TextureTest::TearDown();
    }
    Font* NewFont()
    {
        Font* font = NewTestObject<Font>();
        // NewTestObject alone does not give a font its defaults, such as the 16 x 16 grid the
        // tests rely on.
        font->ResetDefaults();
        m_Made.push_back(font);
        return font;
    }
    std::vector<Object*> m_Made;
};

TEST_F(FontTextureTest, GridPixelScale)
{
    Font* font = NewFont();
    Texture2D* texture = Make(256, 256, kTexFormatAlpha8);
    Tovak::Material* material = NewTestObject<Tovak::Material>();
    m_Made.push_back(material);
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    // The font has no texture of its own yet, so the scale must come from the material's _MainTex:
    // 256 pixels over 16 columns is 16 per cell, hence 1/16.
    material->GetSavedProperties().texEnvs[mainTex].texture = texture;
    font->SetMaterial(material);
    EXPECT_FLOAT_EQ(1.0f / 16.0f, font->GetGridPixelScale());

    Texture2D* narrow = Make(8, 8, kTexFormatAlpha8);
    // The font's own texture wins over the material, which still holds the 256-wide one. Eight
    // pixels over 16 columns is 0 in whole pixels, which cannot be inverted, so the scale falls
    // back to 1.
    font->SetTexture(narrow);
    EXPECT_FLOAT_EQ(1.0f, font->GetGridPixelScale()) << "narrower than the grid";

    font->SetTexture(nullptr);
    font->SetMaterial(nullptr);
    LogCapture log;
    EXPECT_FLOAT_EQ(1.0f, font->GetGridPixelScale());
    // Fatal, because the next line reads the first log entry.
    ASSERT_EQ(1u, log.Count("Unable to find texture for font"));
    EXPECT_EQ(font->GetInstanceID(), log.Entries()[0].objectInstanceID);

    font->SetGridFont(false);
    EXPECT_FLOAT_EQ(1.0f, font->GetGridPixelScale());
}

// One capture spans the whole test, so the message counts add up: the platform message is expected
// once after AfterLoad and twice after the later SetFontNames.
TEST_F(FontTextureTest, DynamicFontResetsItsTexture)
{
    Font* bitmap = NewFont();
    bitmap->SetGridFont(false);
    LogCapture log;
    bitmap->SetFontNames({"Sans"});
    EXPECT_EQ(1u, log.Count("Font.names can only be set for dynamic fonts."));
    EXPECT_TRUE(bitmap->GetFontNames().empty());
    const uint16_t text[] = {'H', 'i'};
    // A bitmap font has nothing to rasterise on demand, so caching succeeds without any work.
    EXPECT_TRUE(bitmap->CacheFontForText(text, 2));

    Font* font = NewFont();
    font->SetGridFont(false);
    font->SetConvertCase(Font::kDynamicFont);
    // Loading a dynamic font without names logs that and fills in one default name, so later code
    // always finds a name to use.
    font->AfterLoad(1);
    EXPECT_EQ(1u, log.Count("Font does not contain font names!"));
    EXPECT_EQ(1u, log.Count("Dynamic Font Rendering is not supported on this platform!"));
    ASSERT_EQ(1u, font->GetFontNames().size());
    EXPECT_EQ("Arial", font->GetFontNames()[0]);
    EXPECT_FALSE(font->CacheFontForText(text, 2)) << "no texture";

    // Size and format both differ from what the reset must produce, so the 256 x 256 Alpha8 result
    // cannot be left over from creation.
    Texture2D* texture = Make(100, 100, kTexFormatRGBA32);
    font->SetTexture(texture);
    // Drops the calls recorded while the texture was created; otherwise they could be counted as
    // uploads of the reset.
    m_Device.ClearCalls();
    font->SetFontNames({"Sans", "Serif"});
    EXPECT_EQ(2u, log.Count("Dynamic Font Rendering is not supported on this platform!"));
    EXPECT_EQ(2u, font->GetFontNames().size());
    EXPECT_EQ(256, texture->GetDataWidth());
    EXPECT_EQ(256, texture->GetDataHeight());
    EXPECT_EQ(kTexFormatAlpha8, texture->GetTextureFormat());
    EXPECT_FALSE(texture->HasMipMap());
    int subUploads = 0;
    for (const auto& call : m_Device.GetCalls())
        if (call.slot == static_cast<int>(GfxSlot::UploadTextureSubData2D))
        {
            ++subUploads;
            // Alpha8 takes one byte per pixel: 256 x 256 = 65536.
            EXPECT_EQ(65536.0, call.values[1]) << "bytes";
            EXPECT_EQ(0.0, call.values[2]) << "mip";
            EXPECT_EQ(256.0, call.values[5]);
            EXPECT_EQ(256.0, call.values[6]);
            EXPECT_EQ(static_cast<double>(kTexFormatAlpha8), call.values[7]);
        }
    EXPECT_EQ(1, subUploads);
    EXPECT_TRUE(font->CacheFontForText(text, 2));
    // The do-nothing backend supplies nothing: zero geometry, zero widths.
    EXPECT_FLOAT_EQ(0.0f, font->GetCharacterWidth('H', 24, 1));
    EXPECT_FALSE(font->HasCharacterForScripting('H'));
    // Size 24 and style 1 were requested above, but on a dynamic font they are ordinary requests
    // and log nothing.
    EXPECT_EQ(0u, log.Count(kOverride));
}

TEST_F(FontTest, RefreshAllTextMeshesOnlyForModesWithBitZeroClear)
{
    // Static so that the lambda can use it without a capture; a lambda with captures does not
    // convert to a plain function pointer. FontTest::TearDown puts the engine's hook back.
    static int refreshes = 0;
    SetRefreshAllTextMeshesHook([] { ++refreshes; });
    Font* font = Make<Font>();
    for (int mode : {0, 1, 3, 4, 8})
    {
        // The counter is shared by all the modes, so it starts over for each: 0, 4 and 8 must
        // refresh once, 1 and 3 not at all.
        refreshes = 0;
        font->AfterLoad(mode);
        EXPECT_EQ((mode & 1) == 0 ? 1 : 0, refreshes) << mode;
    }
}

// Has almost no expectations: it passes when reading, AfterLoad and the queries get through every
// input without crashing. Any new query that relies on loaded data belongs in the loop too.
TEST_F(FontTest, CutOffOrDamagedFilesLoadWithoutFailing)
{
    Font* font = Make<Font>();
    font->SetGridFont(false);
    font->GetCharacterRects() = {Glyph(65, 7.0f), Glyph(400, 9.0f)};
    font->GetKerningValues() = {{{65, 86}, -1.0f}};
    font->GetFontData() = {'a', 'b'};
    const ByteVector bytes = WriteFont(*font);
    LogCapture log;
    // Runs through the full length as well, so the last pass has damage but no cut.
    for (size_t cut = 0; cut <= bytes.size(); ++cut)
    {
        ByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        // Flipping bits in every seventh byte also hits counts. Byte 0 belongs to the name's
        // length, so the reader must not trust a length beyond the data that is left.
        for (size_t at = 0; at < prefix.size(); at += 7)
            prefix[at] ^= 0xA5;
        Font* loaded = Make<Font>();
        // The return value is ignored, since a damaged stream has no expected number of consumed
        // bytes.
        ReadFont(*loaded, prefix);
        loaded->AfterLoad(1);
        Rectf vert, uv;
        bool flipped = false;
        loaded->GetCharacterRenderInfo('A', 0, 0, vert, uv, flipped);
        loaded->GetCharacterWidth(400);
        loaded->HasCharacter('A');
        loaded->GetGridPixelScale();
    }
}
