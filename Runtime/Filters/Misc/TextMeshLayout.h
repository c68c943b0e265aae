#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

class Font;

// The interleaved vertex the text layouts write: position, then first texture coordinate.
struct TextVertex
{
    Vector3f position;
    Vector2f uv;
};
static_assert(sizeof(TextVertex) == 20, "text vertices are 20 bytes");

// Lays one string out into the caller's buffers, in font units times the character size, y up.
// Built on the caller's stack for one layout; keeps nothing between calls.
class TextMeshLayout
{
public:
    // Four vertices per unit must stay addressable by 16-bit indices.
    static constexpr int kMaxCharacters = 16383;

    TextMeshLayout();

    // Null keeps the built-in font.
    void SetFont(Font* font);
    // The kept font, else the built-in font; null when neither resolves.
    Font* GetFont() const;
    // Ill-formed UTF-8 gives an empty text; a sequence cut off at the end is dropped; at most
    // kMaxCharacters units are kept.
    void SetText(std::string_view utf8);
    std::span<const uint16_t> GetText() const { return {Units(), m_TextLength}; }
    int GetCharacterCount() const { return static_cast<int>(m_TextLength); }

    void CacheFontForText();
    float GetLineHeight() const;
    // (width, next start).
    std::pair<float, int> MeasureLine(int start) const;
    float NextTabStop(float x) const;
    AABB GetBounds();
    // vertices and indices hold 4 and 6 per character.
    void Fill(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount, AABB& box) const;
    // What a mesh learns of the glyph quads as they are written: the vertex range the indices name
    // and the box of those vertices' positions (none without a drawn glyph).
    struct GlyphBounds
    {
        bool any = false;
        uint32_t lowest = 0;
        uint32_t highest = 0;
        MinMaxAABB box;
    };
    // Fill for a mesh: the same vertices, indices and box, each line measured once, and the glyph
    // bounds found in the same pass.
    void FillWithGlyphBounds(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount, AABB& box,
                             GlyphBounds& glyphs) const;
    static Vector3f MakeVertex(float x, float y, float z, bool round);

    float m_OffsetZ = 0.0f;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 0.0f;
    float m_TabWidth = 0.0f;
    bool m_PixelCorrect = false;
    int m_FontSize = 0;
    int m_FontStyle = 0;

private:
    // Widest line, line count and the anchor's origin; the first lines' widths go into
    // lineWidths when it is given (room for kKeptLineWidths).
    void ComputeBox(float& width, float& height, float& ox, float& oy, AABB& box, float* lineWidths = nullptr) const;
    static constexpr int kKeptLineWidths = 32;
    template <bool kForMesh>
    void FillLines(TextVertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount, AABB& box,
                   GlyphBounds* glyphs) const;

    const uint16_t* Units() const { return m_TextOnHeap ? m_HeapText.data() : m_InlineText; }

    Font* m_Font = nullptr;
    // The text's UTF-16 units: a text of up to kInlineUnits bytes of UTF-8 is converted into the
    // layout itself, so laying out a short text allocates nothing.
    static constexpr size_t kInlineUnits = 128;
    uint16_t m_InlineText[kInlineUnits];
    std::vector<uint16_t> m_HeapText;
    size_t m_TextLength = 0;
    bool m_TextOnHeap = false;
};

// The first tab stop strictly after x (negative x toward zero first); x itself when the tab width
// is not positive, so the pen stays finite.
float NextTabStop(float x, float tabWidth);

// The two triangles of the glyph quad whose first vertex is n.
inline void WriteGlyphQuadIndices(uint16_t* out, int n)
{
    out[0] = static_cast<uint16_t>(n + 1);
    out[1] = static_cast<uint16_t>(n + 2);
    out[2] = static_cast<uint16_t>(n);
    out[3] = static_cast<uint16_t>(n + 2);
    out[4] = static_cast<uint16_t>(n + 3);
    out[5] = static_cast<uint16_t>(n);
}

// The built-in font kept by reference, resolved (and read again after an unload) on each use.
Font* GetCachedBuiltinFont();
