#pragma once

#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"

#include <cstdint>
#include <vector>

class ChannelAssigns;
class Font;
class Mesh;

// Cached pixel-exact text layouts for the immediate-mode GUI, y down, optionally word-wrapped,
// with the pen position of every character. Generators live in one process-wide list in
// creation order; unused ones are dropped once per frame.
class TextMeshGenerator2
{
public:
    static constexpr int kMaxSlots = 16383;

    ~TextMeshGenerator2();
    TextMeshGenerator2(const TextMeshGenerator2&) = delete;
    TextMeshGenerator2& operator=(const TextMeshGenerator2&) = delete;

    // The cached generator for these inputs, made on a miss. Anchor 9 matches any anchor. Owned by
    // the cache: valid until GarbageCollect or Flush drops it.
    static TextMeshGenerator2& Get(const UTF16View& text, Font* font, int anchor, float wrapWidth, float tabSize,
                                   int fontSize, int fontStyle);
    // Drops generators that nobody used for 6 frames (player loop, once per frame).
    static void GarbageCollect();
    // Drops every generator: font texture resets, level loads and shutdown.
    static void Flush();
    static int GetCacheSize();
    // Puts GarbageCollect into the player loop and Flush into level loading.
    static void InstallTextCacheHooks();

    void Generate();
    // The font, else the built-in font; null when neither resolves.
    Font* GetFont() const;
    void Render(const ChannelAssigns& channels);
    Vector2f GetRawTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const;

    const Rectf& GetRect() const { return m_Rect; }
    Mesh* GetMesh() const { return m_Mesh; }
    const std::vector<Vector2f>& GetCursors() const { return m_CursorPos; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    int GetAnchor() const { return m_Anchor; }

private:
    TextMeshGenerator2(const UTF16View& text, int fontInstanceID, int anchor, float wrapWidth, float tabSize,
                       int fontSize, int fontStyle);
    void AlignLine(float lineWidth, int firstSlot, int slotCount);
    void Offset(float dx, float dy, int firstSlot, int slotCount);

    float m_WrapWidth;
    int m_Anchor;
    float m_TabSize;
    int m_FontInstanceID;
    int m_FontSize;
    int m_FontStyle;
    Rectf m_Rect;
    UTF16View m_Text;
    Mesh* m_Mesh = nullptr;
    std::vector<Vector2f> m_CursorPos;
    int m_LastUsedFrame = 0;
    // Vertex storage of the mesh while generating.
    std::uint8_t* m_VertexBase = nullptr;
    int m_VertexStride = 0;
};
