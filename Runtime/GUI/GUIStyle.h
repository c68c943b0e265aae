#pragma once

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector2f.h"

#include "Runtime/Math/Rectf.h"

class Font;
class Texture;
class TextMeshGenerator2;
struct UTF16View;

// The native twin of a managed GUI style, filled from the managed fields by the style's
// refresh; the measuring and drawing of the style read it.
struct GUIStyleState
{
    int background = 0; // instance ID of a Texture2D, 0 for none
    ColorRGBAf textColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
};

struct GUIEdgeOffsets
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

class GUIStyle
{
public:
    // Normal, hover, active, focused, then the four on states.
    GUIStyleState states[8];
    GUIEdgeOffsets border;
    GUIEdgeOffsets margin;
    GUIEdgeOffsets padding;
    GUIEdgeOffsets overflow;
    int font = 0;
    int alignment = 0;
    bool wordWrap = false;
    int clipping = 0;
    int imagePosition = 0;
    Vector2f contentOffset = Vector2f(0.0f, 0.0f);
    Vector2f clipOffset = Vector2f(0.0f, 0.0f);
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    int fontSize = 0;
    int fontStyle = 0;

    // The style's font when it resolves, else the default font, else the built-in one (logged
    // once found missing).
    Font* GetFont() const;
    // The line height of the style's font at its size.
    float GetLineHeight() const;

    // The cached text generator of the content laid out in the rect (wrapped at the content
    // width when the style wraps); none for an image-only wrapped style or without a font.
    TextMeshGenerator2* GetGenerator(const Rectf& rect, const UTF16View& content, Texture* image) const;
    Vector2f CalcSize(const UTF16View& content, Texture* image) const;
    float CalcHeight(const UTF16View& content, Texture* image, float width) const;
    void CalcMinMaxWidth(const UTF16View& content, Texture* image, float& minWidth, float& maxWidth) const;
    Vector2f GetCursorPixelPosition(const Rectf& rect, const UTF16View& content, Texture* image, int index) const;
    int GetCursorStringIndex(const Rectf& rect, const UTF16View& content, Texture* image, const Vector2f& point) const;

    // The rect less the padding.
    Rectf ContentRect(const Rectf& rect) const;

    // Drawing, in the current GUI clip level's coordinates. Nothing is drawn where the GUI
    // materials are missing.
    Rectf ApplyFixedSize(const Rectf& rect) const;
    const GUIStyleState& SelectState(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    void DrawBackground(const Rectf& rect, const GUIStyleState& state) const;
    void DrawContent(const Rectf& rect, const UTF16View& content, Texture* image, const GUIStyleState& state) const;
    void DrawText(const Rectf& rect, TextMeshGenerator2& generator, const ColorRGBAf& color) const;
    void Draw(const Rectf& rect, const UTF16View& content, Texture* image, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    void DrawWithTextSelection(const Rectf& rect, const UTF16View& content, Texture* image, bool isHover,
                               bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                               int first, int last, const ColorRGBAf& cursorColor,
                               const ColorRGBAf& selectionColor) const;
    void DrawSelection(const Rectf& rect, const UTF16View& content, Texture* image, int first, int last,
                       const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawCompositionUnderline(const Rectf& rect, const UTF16View& content, Texture* image, int first, int last,
                                  const GUIStyleState& state) const;
    void DrawCursor(const Rectf& rect, const UTF16View& content, Texture* image, int index,
                    const ColorRGBAf& color) const;

    // Null selects the built-in font.
    static void SetDefaultFont(Font* font);
};
using GUIStyleRecord = GUIStyle;

namespace Tovak
{
class Material;
}

// The GUI's materials, made on first need from the built-in GUI shaders (the clip texture
// first); null, reported once per shader, when the built-in resources lack the shader.
Tovak::Material* GetGUIBlendMaterial();
Tovak::Material* GetGUIBlitMaterial();
Tovak::Material* GetGUITextMaterial();
// A test case that checks the one report starts with none made.
void ForgetGUIMaterialReportsForTests();

// What every GUI draw shares.
void SetGUIColors(const ColorRGBAf& color, const ColorRGBAf& backgroundColor, const ColorRGBAf& contentColor);
const ColorRGBAf& GetGUIColor();
const ColorRGBAf& GetGUIBackgroundColor();
const ColorRGBAf& GetGUIContentColor();
void SetGUIEnabled(bool enabled);
bool IsGUIEnabled();
