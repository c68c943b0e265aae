/*
 * Converts UTF-8 text to UTF-16 units and places one quad per unit into buffers supplied by the
 * caller. ComputeBox first measures every line to find the block's size and its origin for the
 * anchor; FillLines then walks the units with a pen, shifting each line by its alignment. Both
 * read glyph widths from the font without requesting the glyphs, so CacheFontForText has to run
 * after the text, size and style are set and before measuring or filling. GetBounds makes that
 * call itself, while Fill and FillWithGlyphBounds leave it to the caller.
 */
#include "Runtime/Filters/Misc/TextMeshLayout.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Utilities/UTF8Conversion.h"

#include <algorithm>
#include <cmath>

namespace
{
// Anchors outside 0..8 act as 0.
int ValidAnchor(int anchor)
{
    return anchor >= 0 && anchor <= 8 ? anchor : 0;
}
} // namespace

Font* GetCachedBuiltinFont()
{
    // A reference, not a pointer: unused-asset collection may unload the font between uses.
    static PPtr<Font> builtin;
    // If the reference no longer resolves, the font is fetched again and the reference renewed; a
    // null result is stored too and simply retried on the next call.
    if (Font* font = builtin.Resolve())
        return font;
    Font* font = GetBuiltinFont();
    builtin = font;
    return font;
}

TextMeshLayout::TextMeshLayout() = default;

void TextMeshLayout::SetFont(Font* font)
{
    m_Font = font;
}

Font* TextMeshLayout::GetFont() const
{
    return m_Font != nullptr ? m_Font : GetCachedBuiltinFont();
}

void TextMeshLayout::SetText(std::string_view utf8)
{
    // A UTF-8 text never has more UTF-16 units than bytes.
    m_TextOnHeap = utf8.size() > kInlineUnits;
    // 128 bytes still fit the inline array, 129 go to the vector. The byte count is a sufficient
    // size: a four-byte sequence gives two units, a two-byte one gives one.
    if (m_TextOnHeap)
        m_HeapText.resize(utf8.size());
    uint16_t* target = m_TextOnHeap ? m_HeapText.data() : m_InlineText;
    size_t units = 0;
    // A failed conversion counts as no units, whatever was already written to the target.
    if (!utf8.empty() && !ConvertUTF8BufferToUTF16(utf8.data(), utf8.size(), target, units))
        units = 0;
    m_TextLength = std::min<size_t>(units, kMaxCharacters);
}

void TextMeshLayout::CacheFontForText()
{
    if (Font* font = GetFont())
        font->CacheFontForText(Units(), GetCharacterCount(), m_FontSize, m_FontStyle);
}

float TextMeshLayout::GetLineHeight() const
{
    const Font* font = GetFont();
    // With a character size of 0.1, a line spacing of 1 and a font spacing of 16, lines are 1.6
    // apart.
    return font != nullptr ? m_CharacterSize * (m_LineSpacing * font->GetLineSpacing(m_FontSize)) : 0.0f;
}

float NextTabStop(float x, float tabWidth)
{
    // A zero, negative or NaN tab width has no stops.
    if (!(tabWidth > 0.0f))
        return x;
    // With a tab width of 4, x = 5 gives q = 1.25 and the stop 8, while x = 8 gives 12. The step
    // for negative q makes up for truncation toward zero: x = -5 gives -1.25, then about -2.25,
    // and the stop -4.
    float q = x / tabWidth;
    if (q < 0.0f)
        q -= 0.99999994f;
    // An x that is not finite, or a quotient that overflows, leaves the pen where it was.
    if (!std::isfinite(q))
        return x;
    return tabWidth * (std::trunc(q) + 1.0f);
}

float TextMeshLayout::NextTabStop(float x) const
{
    // The leading :: is needed because the member function hides the free one of the same name.
    return ::NextTabStop(x, m_TabWidth);
}

// Keeps spaces and tabs pending in p and adds them to w only when another character follows, so
// trailing whitespace does not widen the line. With size 0.1 and advances of 10 for letters and 5
// for a space, "a b " measures 1 + 1.5 = 2.5.
std::pair<float, int> TextMeshLayout::MeasureLine(int start) const
{
    const int count = GetCharacterCount();
    const Font* font = GetFont();
    const uint16_t* text = Units();
    float w = 0.0f;
    float p = 0.0f;
    int i = start;
    for (; i < count && text[i] != 10; ++i)
    {
        // A tab replaces p by the whole distance to the stop: with w = 1, p = 5, size 0.1 and tab
        // width 4, the pen is at 1.5, the stop at 4 and p becomes 30. A character size of 0 skips
        // this, as it would divide by zero.
        const uint16_t c = text[i];
        if (c == 32)
            p += font != nullptr ? font->GetCharacterWidth(32, m_FontSize, m_FontStyle) : 0.0f;
        else if (c == 9)
        {
            // The stop the layout moves to, expressed as pending whitespace in font units.
            if (m_CharacterSize != 0.0f)
                p = (NextTabStop(w + p * m_CharacterSize) - w) / m_CharacterSize;
        }
        else
        {
            const float advance = font != nullptr ? font->GetCharacterWidth(c, m_FontSize, m_FontStyle) : 0.0f;
            w += (p + advance) * m_CharacterSize;
            p = 0.0f;
        }
    }
    // The next start skips the line break; at the end of the text it is count + 1, which ends the
    // loop in ComputeBox.
    return {w, i + 1};
}

void TextMeshLayout::ComputeBox(float& width, float& height, float& ox, float& oy, AABB& box,
                                float* lineWidths) const
{
    const int count = GetCharacterCount();
    width = 0.0f;
    int lines = 0;
    // An empty text has no lines and no height. A final line break adds no line: "ab" with a break
    // after it counts as one.
    for (int start = 0; start < count; ++lines)
    {
        const std::pair<float, int> line = MeasureLine(start);
        // Lines past the first 32 still count toward width and height, but FillLines has to
        // measure them again.
        if (lineWidths != nullptr && lines < kKeptLineWidths)
            lineWidths[lines] = line.first;
        width = std::max(width, line.first);
        start = line.second;
    }
    height = GetLineHeight() * static_cast<float>(lines);
    // The anchor runs through three columns, then three rows. Anchor 4 with width 6 and height 2
    // gives ox = -3 and oy = 1, so the box spans -3 to 3 and -1 to 1.
    static const float kColumn[9] = {0.0f, -0.5f, -1.0f, 0.0f, -0.5f, -1.0f, 0.0f, -0.5f, -1.0f};
    static const float kRow[9] = {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f};
    const int anchor = ValidAnchor(m_Anchor);
    ox = kColumn[anchor] * width;
    oy = kRow[anchor] * height;
    const Vector3f low(ox, oy - height, m_OffsetZ);
    const Vector3f high(ox + width, oy, m_OffsetZ);
    // Built from centre and half size; it covers advances and line heights, not the glyph quads
    // themselves.
    box = AABB((low + high) * 0.5f, Vector3f((high.x - low.x) * 0.5f, (high.y - low.y) * 0.5f, 0.0f));
}

AABB TextMeshLayout::GetBounds()
{
    CacheFontForText();
    float width, height, ox, oy;
    AABB box;
    ComputeBox(width, height, ox, oy, box);
    return box;
}

Vector3f TextMeshLayout::MakeVertex(float x, float y, float z, bool round)
{
    // Rounds halves upward, so 2.5 becomes 3 and -2.5 becomes -2; z is left as it is.
    if (round)
        return Vector3f(std::floor(x + 0.5f), std::floor(y + 0.5f), z);
    return Vector3f(x, y, z);
}

void TextMeshLayout::Fill(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount,
                          AABB& box) const
{
    FillLines<false>(vertices, indices, vertexCount, indexCount, box, nullptr);
}

void TextMeshLayout::FillWithGlyphBounds(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount,
                                         AABB& box, GlyphBounds& glyphs) const
{
    FillLines<true>(vertices, indices, vertexCount, indexCount, box, &glyphs);
}

template <bool kForMesh>
void TextMeshLayout::FillLines(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount, AABB& box,
                               GlyphBounds* glyphs) const
{
    float width, height, ox, oy;
    float lineWidths[kKeptLineWidths];
    // Sets the box and origin before any vertex is placed, because anchor and alignment depend on
    // the widest line.
    ComputeBox(width, height, ox, oy, box, kForMesh ? lineWidths : nullptr);
    int line = 0;
    MinMaxAABB glyphBox;
    int firstGlyphVertex = -1;
    int lastGlyphVertex = -1;
    vertexCount = 0;
    indexCount = 0;
    const Font* font = GetFont();
    const bool round = m_PixelCorrect && font != nullptr && !font->GetGridFont();
    const bool kerning = font != nullptr && !font->GetKerningValues().empty();
    const float lineHeight = GetLineHeight();
    const float z = m_OffsetZ;
    float x = ox;
    float y = oy;
    bool lineStart = true;
    const int count = GetCharacterCount();
    const uint16_t* text = Units();

    // Writes four equal vertices and no indices, so the unit draws nothing yet unit i still owns
    // vertices 4i to 4i + 3.
    auto writeEmpty = [&](float px, float py) {
        const Vector3f at = MakeVertex(px, py, z, round);
        for (int k = 0; k < 4; ++k)
            vertices[vertexCount + k] = TextVertex{at, Vector2f(0.0f, 0.0f)};
        vertexCount += 4;
    };

    for (int i = 0; i < count; ++i)
    {
        const uint16_t c = text[i];
        if (lineStart)
        {
            // line must advance on empty lines as well, or the kept widths would no longer match
            // the lines ComputeBox measured.
            const float lineWidth = kForMesh && line < kKeptLineWidths ? lineWidths[line] : MeasureLine(i).first;
            ++line;
            // With a block 10 wide and a line of 4, centring moves the pen by 3 and right
            // alignment by 6.
            if (m_Alignment == 1)
                x += (width - lineWidth) * 0.5f;
            else if (m_Alignment == 2)
                x += width - lineWidth;
            lineStart = false;
        }
        if (c == 32)
        {
            writeEmpty(x, y);
            if (font != nullptr)
                x += font->GetCharacterWidth(32, m_FontSize, m_FontStyle) * m_CharacterSize;
            continue;
        }
        if (c == 9)
        {
            // Stops are counted from the block's left edge ox, not from the start of the shifted
            // line.
            x = ox + NextTabStop(x - ox);
            writeEmpty(x, y);
            continue;
        }
        if (c == 10)
        {
            // y points up, so the next line lies lower. The break's empty slot sits at that line's
            // start, and alignment waits until the next unit is reached.
            y -= lineHeight;
            writeEmpty(ox, y);
            x = ox;
            lineStart = true;
            continue;
        }
        if (font == nullptr)
        {
            // Without any font a character is an empty slot: no triangles, no advance.
            writeEmpty(x, y);
            continue;
        }
        Rectf q, t;
        bool flipped = false;
        font->GetCharacterRenderInfo(c, m_FontSize, m_FontStyle, q, t, flipped);
        q.x *= m_CharacterSize;
        q.y *= m_CharacterSize;
        q.width *= m_CharacterSize;
        q.height *= m_CharacterSize;
        // Kerning moves the pen before the quad is placed, so the pair's offset also carries over
        // to what follows on the line.
        if (kerning && i > 0)
            if (const float* k = font->FindKerningPair(text[i - 1], c))
                x += m_CharacterSize * *k;
        const int n = vertexCount;
        TextVertex* v = vertices + n;
        v[0] = {MakeVertex(x + q.x, y + q.y, z, round), Vector2f(t.x, t.y + t.height)};
        v[1] = {MakeVertex(x + (q.x + q.width), y + q.y, z, round), Vector2f(t.x + t.width, t.y + t.height)};
        v[2] = {MakeVertex(x + (q.x + q.width), y + (q.y + q.height), z, round), Vector2f(t.x + t.width, t.y)};
        v[3] = {MakeVertex(x + q.x, y + (q.y + q.height), z, round), Vector2f(t.x, t.y)};
        // Exchanging two opposite corners mirrors the image across the other diagonal, for a glyph
        // stored turned in the texture.
        if (flipped)
            std::swap(v[0].uv, v[2].uv);
        if constexpr (kForMesh)
        {
            for (int k = 0; k < 4; ++k)
                glyphBox.Encapsulate(v[k].position);
            if (firstGlyphVertex < 0)
                firstGlyphVertex = n;
            // Vertices are written in rising order, so the latest glyph holds the highest index.
            // For a space followed by "ab" the range is 4 to 11.
            lastGlyphVertex = n + 3;
        }
        WriteGlyphQuadIndices(indices + indexCount, n);
        vertexCount += 4;
        indexCount += 6;
        x += font->GetCharacterWidth(c, m_FontSize, m_FontStyle) * m_CharacterSize;
        // Rounding the pen as well keeps fractions of an advance from adding up along the line.
        if (round)
            x = std::floor(x + 0.5f);
    }
    if constexpr (kForMesh)
    {
        glyphs->any = firstGlyphVertex >= 0;
        glyphs->lowest = glyphs->any ? static_cast<uint32_t>(firstGlyphVertex) : 0;
        glyphs->highest = glyphs->any ? static_cast<uint32_t>(lastGlyphVertex) : 0;
        glyphs->box = glyphBox;
    }
}
