/*
 * Lays UTF-16 text out as a mesh with one quad per character plus an end slot, and keeps the
 * finished generators in a cache. Get searches the cache by digest and otherwise creates a
 * generator, runs Generate and stores it. Generate places glyphs, wraps and aligns lines and
 * records a cursor position for each slot; the cursor functions later combine those positions with
 * an offset derived from the anchor and the target rectangle. Get on a hit and Render stamp the
 * current frame, and GarbageCollect deletes generators whose stamp is too old, so references from
 * Get must not be held for long.
 */
#include "Runtime/GUI/TextMeshGenerator2.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshLayout.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr uint32_t kTextChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
constexpr int kHideAndDontSave = 13;
// One past the valid anchors 0 to 8. In a request it matches a generator of whichever anchor; a
// generator newly made for it gets anchor 0.
constexpr int kAnyAnchor = 9;
constexpr size_t kStackIndexBytes = 2000;

// A cached generator with a digest of what it was made for (all but the anchor, which a request
// may leave open): a lookup compares the digests in one pass over contiguous memory and the
// generators' own fields only where a digest matches, instead of chasing every generator.
struct CacheEntry
{
    std::uint64_t digest;
    TextMeshGenerator2* generator;
};

// Creation order; the generators are owned.
std::vector<CacheEntry>& Cache()
{
    static std::vector<CacheEntry> cache;
    return cache;
}

// The multiplication carries differences towards the high bits and the shift folds them back into
// the low ones. The result depends on the order in which values are mixed.
std::uint64_t Mix(std::uint64_t hash, std::uint64_t value)
{
    hash = (hash ^ value) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 31);
}

std::uint64_t DigestOf(const uint16_t* text, int length, int fontID, float wrapWidth, float tabSize, int fontSize,
                       int fontStyle)
{
    // Values that compare equal digest alike: -0 as 0.
    const float wrap = wrapWidth == 0.0f ? 0.0f : wrapWidth;
    const float tab = tabSize == 0.0f ? 0.0f : tabSize;
    std::uint32_t wrapBits;
    std::uint32_t tabBits;
    std::memcpy(&wrapBits, &wrap, sizeof(wrapBits));
    std::memcpy(&tabBits, &tab, sizeof(tabBits));
    // Mixing the length in keeps the zero padding of the last word harmless: a text and the same
    // text with a trailing zero character give equal words but different lengths.
    std::uint64_t hash = Mix(static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(fontID));
    hash = Mix(hash, (static_cast<std::uint64_t>(wrapBits) << 32) | tabBits);
    hash = Mix(hash, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(fontSize)) << 32) |
                         static_cast<std::uint32_t>(fontStyle));
    const size_t bytes = sizeof(uint16_t) * static_cast<size_t>(length);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(text);
    size_t at = 0;
    for (; at + 8 <= bytes; at += 8)
    {
        std::uint64_t word;
        std::memcpy(&word, data + at, sizeof(word));
        hash = Mix(hash, word);
    }
    // Five characters are 10 bytes: one full word in the loop above, then 2 bytes here in a word
    // whose rest is zero.
    if (at < bytes)
    {
        std::uint64_t word = 0;
        std::memcpy(&word, data + at, bytes - at);
        hash = Mix(hash, word);
    }
    return hash;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
float Round(float v)
{
    return std::floor(v + 0.5f);
}

int CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

} // namespace

// Takes its own copy of the text, so the caller's buffer may go away afterwards. No mesh exists
// until Generate runs.
TextMeshGenerator2::TextMeshGenerator2(const UTF16View& text, int fontInstanceID, int anchor, float wrapWidth,
                                       float tabSize, int fontSize, int fontStyle)
    : m_WrapWidth(wrapWidth), m_Anchor(anchor == kAnyAnchor ? 0 : anchor), m_TabSize(tabSize),
      m_FontInstanceID(fontInstanceID), m_FontSize(fontSize), m_FontStyle(fontStyle), m_Text(text.Copy())
{
}

TextMeshGenerator2::~TextMeshGenerator2()
{
    if (m_Mesh != nullptr)
        DestroySingleObject(m_Mesh);
    m_Text.Release();
}

// Resolves the font by ID on each call, so a font that no longer resolves is replaced by the
// built-in one. Callers still have to handle null.
Font* TextMeshGenerator2::GetFont() const
{
    PPtr<Font> reference;
    reference.SetInstanceID(m_FontInstanceID);
    if (Font* font = reference.Resolve())
        return font;
    return GetCachedBuiltinFont();
}

// The cache owns the returned generator; the reference ends with the GarbageCollect or Flush that
// deletes it.
TextMeshGenerator2& TextMeshGenerator2::Get(const UTF16View& text, Font* font, int anchor, float wrapWidth,
                                            float tabSize, int fontSize, int fontStyle)
{
    if (font == nullptr)
        font = GetCachedBuiltinFont();
    bool dropped = false;
    // Clearing the overrides before the digest is computed lets requests that differ just in
    // unsupported size or style share one generator.
    if (font != nullptr && !font->IsDynamic() && (fontSize != 0 || fontStyle != 0))
    {
        dropped = true;
        fontSize = 0;
        fontStyle = 0;
    }
    const int fontID = font != nullptr ? font->GetInstanceID() : 0;
    const int length = text.text != nullptr ? text.length : 0;
    const std::uint64_t digest = DigestOf(text.text, length, fontID, wrapWidth, tabSize, fontSize, fontStyle);
    for (const CacheEntry& entry : Cache())
    {
        if (entry.digest != digest)
            continue;
        TextMeshGenerator2* generator = entry.generator;
        // Equal digests do not prove equal requests, and the anchor is not part of the digest, so
        // the fields are compared here. With an open anchor the oldest matching generator wins.
        if (generator->m_FontInstanceID != fontID || (anchor != kAnyAnchor && generator->m_Anchor != anchor) ||
            generator->m_WrapWidth != wrapWidth || generator->m_TabSize != tabSize ||
            generator->m_Text.length != length || generator->m_FontSize != fontSize ||
            generator->m_FontStyle != fontStyle)
            continue;
        if (length != 0 && std::memcmp(generator->m_Text.text, text.text, sizeof(uint16_t) * length) != 0)
            continue;
        generator->m_LastUsedFrame = CurrentFrame();
        return *generator;
    }
    // Reached on a cache miss only, so text drawn from the cache frame after frame does not repeat
    // the warning.
    if (dropped)
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    UTF16View request = text;
    request.length = length;
    TextMeshGenerator2* generator =
        new TextMeshGenerator2(request, fontID, anchor, wrapWidth, tabSize, fontSize, fontStyle);
    generator->Generate();
    Cache().push_back(CacheEntry{digest, generator});
    return *generator;
}

// Moves the quads and the cursor positions of a run of slots together, so carets stay with their
// glyphs. Works through m_VertexBase, which is set only while Generate runs.
void TextMeshGenerator2::Offset(float dx, float dy, int firstSlot, int slotCount)
{
    for (int i = firstSlot; i < firstSlot + slotCount; ++i)
    {
        for (int k = 0; k < 4; ++k)
        {
            float* p = reinterpret_cast<float*>(m_VertexBase + static_cast<size_t>(4 * i + k) * m_VertexStride);
            p[0] += dx;
            p[1] += dy;
        }
        m_CursorPos[i].x += dx;
        m_CursorPos[i].y += dy;
    }
}

void TextMeshGenerator2::AlignLine(float lineWidth, int firstSlot, int slotCount)
{
    if (m_Anchor < 0 || m_Anchor > 8 || slotCount <= 0)
        return;
    const int column = GetAnchorColumn(m_Anchor);
    if (column == 1)
        Offset(Round(-0.5f * lineWidth), 0.0f, firstSlot, slotCount);
    else if (column == 2)
        Offset(-lineWidth, 0.0f, firstSlot, slotCount);
}

// One pass over the text with a pen at x, y, where y grows downwards. Slot i belongs to character
// i even when nothing is drawn for it, so cursor indices equal text indices.
void TextMeshGenerator2::Generate()
{
    Font* font = GetFont();
    if (font != nullptr)
        font->CacheFontForText(m_Text.text, m_Text.length, m_FontSize, m_FontStyle);
    int length = m_Text.length;
    // Vertex indices are 16 bits wide. 16382 characters need 65532 vertices and pass; 16383 would
    // need 65536, so the text is cut, and characters past the cut get neither quad nor cursor
    // slot.
    if (4 * (length + 1) > 65535)
        length = kMaxSlots - 1;
    const int slots = length + 1;

    if (m_Mesh == nullptr)
    {
        m_Mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::GetClassIDStatic(), 0, kMemFont, kCreateObjectDefault));
        m_Mesh->ResetDefaults();
        m_Mesh->AfterLoad(4);
        m_Mesh->SetHideFlags(kHideAndDontSave);
    }
    else
        m_Mesh->Clear(true);
    m_Mesh->ResizeVertices(static_cast<uint32_t>(4 * slots), kTextChannels);
    m_CursorPos.assign(static_cast<size_t>(slots), Vector2f(0.0f, 0.0f));
    const VertexData& vertexData = m_Mesh->GetVertexData();
    StrideIterator<Vector3f> positions = vertexData.GetVector3Channel(kShaderChannelVertex);
    StrideIterator<Vector2f> uvs = vertexData.GetVector2Channel(kShaderChannelTexCoord0);
    m_VertexBase = static_cast<uint8_t*>(positions.GetPointer());
    m_VertexStride = positions.GetStride();

    uint16_t stackIndices[kStackIndexBytes / sizeof(uint16_t)];
    uint16_t* indices = stackIndices;
    // A glyph takes 6 indices, or 12 bytes. A length of 165 gives 1995 and stays on the stack; 166
    // gives 2007 and goes to the heap.
    if (static_cast<size_t>(12 * length + 15) >= kStackIndexBytes)
        indices = static_cast<uint16_t*>(
            TOVAK_MALLOC_ALIGNED(kMemFontTemp, sizeof(uint16_t) * 6 * static_cast<size_t>(length), 16));

    const float h = font != nullptr ? Round(font->GetLineSpacing(m_FontSize)) : 0.0f;
    const bool wrap = m_WrapWidth != 0.0f;
    const bool kerning = font != nullptr && !font->GetKerningValues().empty();
    float x = 0.0f, y = 0.0f;
    // lineStart is the first slot of the current line and breakIndex the first slot that would
    // move down on a wrap. While they are equal the line offers no place to break.
    int lineStart = 0, breakIndex = 0;
    // breakX is where the text before the last run of spaces ends and wordStartX where the word
    // after it begins. pending holds the width of spaces not yet followed by a glyph, and
    // wordWidth the advances since the last break.
    float breakX = 0.0f, wordStartX = 0.0f, pending = 0.0f, wordWidth = 0.0f, lineWidth = 0.0f, widest = 0.0f;
    int indexCount = 0;

    // Collapses a slot's quad to a point. Such slots get no indices either, but their vertices
    // keep the numbering at four per character.
    auto setQuad = [&](int slot, float px, float py) {
        for (int k = 0; k < 4; ++k)
        {
            positions[4 * slot + k] = Vector3f(px, py, 0.0f);
            uvs[4 * slot + k] = Vector2f(0.0f, 0.0f);
        }
    };

    for (int i = 0; i <= length; ++i)
    {
        m_CursorPos[i] = Vector2f(x, y);
        const uint16_t c = i < length ? m_Text.text[i] : 0;
        // The end of the text closes the last line just as a newline does, so y ends at the line
        // count times h: "a\nb" with h = 16 gives 32, and an empty text 16.
        if (i == length || c == 10)
        {
            setQuad(i, x, y);
            AlignLine(lineWidth, lineStart, i - lineStart + 1);
            widest = std::max(widest, lineWidth);
            y += h;
            x = 0.0f;
            pending = 0.0f;
            lineWidth = 0.0f;
            lineStart = breakIndex = i + 1;
            continue;
        }
        if (c == 32)
        {
            setQuad(i, x, y);
            // Only the first space of a run sets breakX, so a line broken here is aligned without
            // its trailing spaces. Spaces are not tested against the wrap width.
            if (pending == 0.0f)
                breakX = x;
            const float w = font != nullptr ? font->GetCharacterWidth(32, m_FontSize, m_FontStyle) : 0.0f;
            x += w;
            pending += w;
            wordStartX = x;
            wordWidth = 0.0f;
            breakIndex = i + 1;
            continue;
        }
        if (c == 9)
        {
            if (pending == 0.0f)
                breakX = x;
            const float stop = NextTabStop(x, m_TabSize);
            // A tab whose stop lies beyond the wrap width closes the line and starts the next one
            // already indented by one tab size.
            if (wrap && stop > m_WrapWidth)
            {
                AlignLine(lineWidth, lineStart, i - lineStart);
                widest = std::max(widest, lineWidth);
                y += h;
                x = m_TabSize;
                lineWidth = m_TabSize;
                pending = 0.0f;
                lineStart = breakIndex = i + 1;
                setQuad(i, x, y);
            }
            else
            {
                x = stop;
                lineWidth = stop;
                setQuad(i, x, y);
                pending = 0.0f;
                wordWidth = 0.0f;
                wordStartX = x;
                breakIndex = i + 1;
            }
            continue;
        }

        if (font == nullptr)
        {
            // Without any font a character is an empty slot: no triangles, no advance.
            setQuad(i, x, y);
            continue;
        }
        Rectf q, t;
        bool flipped = false;
        font->GetCharacterRenderInfo(c, m_FontSize, m_FontStyle, q, t, flipped);
        const float a = Round(font->GetCharacterWidth(c, m_FontSize, m_FontStyle));
        q = Rectf(Round(q.x), Round(q.y), Round(q.width), Round(q.height));
        if (kerning && i > 0)
            if (const float* value = font->FindKerningPair(m_Text.text[i - 1], c))
            {
                // Pairs are stored for the font's nominal size: a value of 2 at size 16 becomes 4
                // when the text is set at size 32.
                float k = *value;
                // A font without a nominal size cannot scale its pairs: they apply as stored.
                if (m_FontSize != 0 && font->GetFontSize() != 0)
                    k = Round(static_cast<float>(m_FontSize) * k / static_cast<float>(font->GetFontSize()));
                x += k;
            }
        const int b = 4 * i;
        // y grows downwards here while the glyph rectangle is measured the other way, so its y
        // values are subtracted from the pen.
        positions[b] = Vector3f(x + q.x, y - q.y, 0.0f);
        positions[b + 1] = Vector3f(x + (q.x + q.width), y - q.y, 0.0f);
        positions[b + 2] = Vector3f(x + (q.x + q.width), y - (q.y + q.height), 0.0f);
        positions[b + 3] = Vector3f(x + q.x, y - (q.y + q.height), 0.0f);
        uvs[b] = Vector2f(t.x, t.y + t.height);
        uvs[b + 1] = Vector2f(t.x + t.width, t.y + t.height);
        uvs[b + 2] = Vector2f(t.x + t.width, t.y);
        uvs[b + 3] = Vector2f(t.x, t.y);
        // Swapping two opposite corners transposes the image, which undoes the orientation of
        // glyphs reported as flipped.
        if (flipped)
            std::swap(uvs[b], uvs[b + 2]);
        WriteGlyphQuadIndices(indices + indexCount, b);

        // The quad is already written at its old place, so that a wrap can move it along with the
        // rest of its word. With wrap width 50 and advances of 10, "ab cdef" overflows at e (50 +
        // 10): "ab" is aligned with width 20, slots 3 to 5 move by -30 and down one line, and the
        // pen continues at 20.
        if (wrap && x + a > m_WrapWidth)
        {
            // No space or tab to break at, so a word longer than the line is split in front of the
            // current character.
            if (breakIndex == lineStart)
            {
                breakIndex = i;
                breakX = wordStartX = x;
                wordWidth = 0.0f;
            }
            AlignLine(breakX, lineStart, breakIndex - lineStart);
            Offset(-wordStartX, h, breakIndex, i - breakIndex + 1);
            widest = std::max(widest, lineWidth);
            lineStart = breakIndex;
            x -= wordStartX;
            y += h;
            pending = 0.0f;
            lineWidth = wordWidth;
            wordStartX = 0.0f;
        }
        x += a;
        wordWidth += a;
        // Spaces count towards the line once a glyph follows them: "ab" with two trailing spaces
        // and advances of 10 stays 20 wide.
        lineWidth += pending + a;
        pending = 0.0f;
        indexCount += 6;
    }

    const float w = Round(widest);
    const int column = GetAnchorColumn(m_Anchor);
    float left = 0.0f;
    if (column == 1)
        left = -Round(widest * 0.5f);
    else if (column == 2)
        left = -w;
    m_Rect = Rectf(left, 0.0f, w, y);

    m_Mesh->SetIndices(indices, static_cast<uint32_t>(indexCount), 0, Mesh::k16BitIndices);
    m_Mesh->SetChannelsDirty(m_Mesh->GetAvailableChannels(), true);
    if (indices != stackIndices)
        TOVAK_FREE(kMemFontTemp, indices);
    // The pointer is meaningful only during layout; clearing it keeps a stale address from
    // outliving this call.
    m_VertexBase = nullptr;
}

void TextMeshGenerator2::Render(const ChannelAssigns& channels)
{
    if (m_Mesh != nullptr)
        DrawSubMesh(channels, *m_Mesh, 0);
    m_LastUsedFrame = CurrentFrame();
}

// The mesh has its anchor column at x = 0 and its top at y = 0; this is the shift that puts it
// into rect. For rect y 20, height 60 and a text 30 high, the rows give 20, 35 and 50. Text taller
// than rect sticks out evenly above and below in the middle row.
Vector2f TextMeshGenerator2::GetRawTextOffset(const Rectf& rect) const
{
    if (m_Anchor < 0 || m_Anchor > 8)
        return Vector2f(0.0f, 0.0f);
    const float height = m_Rect.height;
    float x = 0.0f;
    switch (GetAnchorColumn(m_Anchor))
    {
    case 0: x = Round(rect.x); break;
    case 1: x = Round(rect.x + rect.width * 0.5f); break;
    default: x = Round(rect.x + rect.width); break;
    }
    float y = 0.0f;
    switch (GetAnchorRow(m_Anchor))
    {
    case 0: y = rect.y; break;
    case 1: y = (rect.y + (rect.y + rect.height) - height) * 0.5f; break;
    default: y = rect.height + rect.y - height; break;
    }
    return Vector2f(x, Round(y));
}

Vector2f TextMeshGenerator2::GetCursorPosition(const Rectf& rect, int index) const
{
    if (m_CursorPos.empty())
        return GetRawTextOffset(rect);
    // A capped text has fewer cursor slots than characters.
    const int last = std::min(m_Text.length, static_cast<int>(m_CursorPos.size()) - 1);
    index = std::clamp(index, 0, last);
    const Vector2f offset = GetRawTextOffset(rect);
    return Vector2f(m_CursorPos[index].x + offset.x, m_CursorPos[index].y + offset.y);
}

// Binary search over the cursor slots, which run line by line and left to right. A slot's line
// holds the point when c.y <= p.y < c.y + h.
int TextMeshGenerator2::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const
{
    const Vector2f offset = GetRawTextOffset(rect);
    const Vector2f p(point.x - offset.x, point.y - offset.y);
    const Font* font = GetFont();
    const float h = font != nullptr ? Round(font->GetLineSpacing(m_FontSize)) : 0.0f;
    const int last = static_cast<int>(m_CursorPos.size()) - 1;
    int lo = 0, hi = last;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const Vector2f& c = m_CursorPos[mid];
        if (c.y <= p.y - h)
            lo = mid + 1;
        else if (p.y < c.y)
            hi = mid - 1;
        else
        {
            const Vector2f& n = m_CursorPos[mid == last ? mid : mid + 1];
            // Slots meet halfway: with cursors at 0, 10 and 20, an x of 14 lies between 5 and 15
            // and yields slot 1. A neighbour on another line is replaced by a far-off value, so a
            // point beyond a line's end stays on that line.
            const float right = n.y == c.y ? n.x : 10000.0f;
            if (p.x > (c.x + right) * 0.5f)
            {
                lo = mid + 1;
                continue;
            }
            const Vector2f& m = m_CursorPos[mid == 0 ? 0 : mid - 1];
            const float leftEdge = m.y == c.y ? m.x : -10000.0f;
            if (p.x < (c.x + leftEdge) * 0.5f)
            {
                hi = mid - 1;
                continue;
            }
            return mid;
        }
    }
    // Without a hit, hi is the slot before the point: the last one for a point below the text, and
    // -1, returned as 0, for one above it or when there are no slots.
    return hi < 0 ? 0 : hi;
}

void TextMeshGenerator2::GarbageCollect()
{
    std::vector<CacheEntry>& cache = Cache();
    if (cache.empty())
        return;
    const int frame = CurrentFrame();
    // Runs backwards so that erasing an entry does not shift those still to be visited. A
    // generator last used in frame 10 survives frame 15 and is deleted in frame 16.
    for (size_t i = cache.size(); i-- > 0;)
        if (frame - cache[i].generator->m_LastUsedFrame >= 6)
        {
            delete cache[i].generator;
            cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

void TextMeshGenerator2::Flush()
{
    std::vector<CacheEntry> cache;
    // Empties the shared cache before deleting, so nothing that runs during destruction can find a
    // generator that is going away.
    cache.swap(Cache());
    for (const CacheEntry& entry : cache)
        delete entry.generator;
}

int TextMeshGenerator2::GetCacheSize()
{
    return static_cast<int>(Cache().size());
}

void TextMeshGenerator2::InstallTextCacheHooks()
{
    // Reads the current hook set, changes one entry and writes it back, so hooks installed by
    // others are kept; the level loading hooks are handled the same way.
    PlayerLoopHooks loop = GetPlayerLoopHooks();
    loop.garbageCollectTextCache = &GarbageCollect;
    SetPlayerLoopHooks(loop);
    LevelLoadingHooks loading = GetLevelLoadingHooks();
    loading.clearTextMeshCache = &Flush;
    SetLevelLoadingHooks(loading);
}
