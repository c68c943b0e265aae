/*
 * Measures and draws a GUI box made of a background, an image and text. Sizes, cursor positions
 * and drawing rest on the same font lookup and text generators, so a caret lands where the text is
 * drawn. A draw applies the fixed size, rounds the rect to pixels, picks a look, then draws the
 * background, the selection if asked for, and the content on top. Tints, the enabled flag and the
 * fallback fonts are process-wide and read during the draw, so they must be set before it. The
 * materials are made on first use and found again by instance ID.
 */
#include "Runtime/GUI/GUIStyle.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Matrix4x4f.h"

#include <algorithm>
#include <cmath>
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = TovakSourceFile(__FILE__);

// Process-wide settings shared by all styles. Fonts are kept as instance IDs and not as pointers,
// so one that no longer resolves simply gives way to the next fallback; 0 means none is set.
struct GUIWideState
{
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf backgroundColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf contentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    bool enabled = true;
    int defaultFont = 0;
    int builtinFont = 0;
};

GUIWideState& Wide()
{
    // A function static is built on first use, so the settings exist whichever caller comes first.
    static GUIWideState state;
    return state;
}

constexpr float kTabSize = 16.0f;
constexpr int kImageLeft = 0;
constexpr int kImageAbove = 1;
constexpr int kImageOnly = 2;
constexpr int kTextOnly = 3;

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
// Positions therefore round the same way on both sides of the origin.
float Round(float value)
{
    return std::floor(value + 0.5f);
}

// The image's data size; a picture without pixels counts as no image, as dividing by it would.
bool ImageSize(Texture* image, float& width, float& height)
{
    width = height = 0.0f;
    if (image == nullptr || image->GetDataWidth() <= 0 || image->GetDataHeight() <= 0)
        return false;
    width = static_cast<float>(image->GetDataWidth());
    height = static_cast<float>(image->GetDataHeight());
    return true;
}

Font* ResolveFont(int instanceID)
{
    return instanceID != 0 ? PPtr<Font>::FromInstanceID(instanceID).Resolve() : nullptr;
}
} // namespace

// Tries the style's own font, the default font and the remembered built-in font in that order, and
// asks for the built-in font again only when none of them resolves. When that fails too it logs a
// message and returns null, so callers must handle null.
Font* GUIStyle::GetFont() const
{
    if (Font* own = ResolveFont(font))
        return own;
    GUIWideState& wide = Wide();
    if (Font* fallback = ResolveFont(wide.defaultFont))
        return fallback;
    if (Font* builtin = ResolveFont(wide.builtinFont))
        return builtin;
    Font* builtin = GetBuiltinFont();
    if (builtin == nullptr)
    {
        LogMessage("Couldn't load default font or font material!", 0, kSourceFile, __LINE__, kLogModeLog);
        return nullptr;
    }
    // Later calls resolve this ID first and fetch the built-in font again only once the ID stops
    // resolving.
    wide.builtinFont = builtin->GetInstanceID();
    return builtin;
}

float GUIStyle::GetLineHeight() const
{
    const Font* resolved = GetFont();
    return resolved != nullptr ? resolved->GetLineSpacing(fontSize) : 0.0f;
}

// Takes the padding off the rect. The result can be negative: a width of 10 with 8 of padding on
// both sides gives -6, which is why the image scales that divide this space are clamped at 0
// before use.
Rectf GUIStyle::ContentRect(const Rectf& rect) const
{
    return Rectf(rect.x + static_cast<float>(padding.left), rect.y + static_cast<float>(padding.top),
                 rect.width - static_cast<float>(padding.left + padding.right),
                 rect.height - static_cast<float>(padding.top + padding.bottom));
}

// Picks the text mesh for the measuring, cursor and drawing methods, so they agree on line breaks
// as long as they pass the same rect and image. Null means there is no font, or that a
// word-wrapped style shows only its image.
TextMeshGenerator2* GUIStyle::GetGenerator(const Rectf& rect, const UTF16View& content, Texture* image) const
{
    Font* resolved = GetFont();
    if (resolved == nullptr)
        return nullptr;
    // Without wrapping, the wrap width is 0 and the rect plays no part, so callers may pass an
    // empty one.
    if (!wordWrap)
        return &TextMeshGenerator2::Get(content, resolved, alignment, 0.0f, kTabSize, fontSize, fontStyle);
    if (imagePosition == kImageOnly)
        return nullptr;
    const Rectf inner = ContentRect(rect);
    float width = inner.width;
    float imageWidth = 0.0f, imageHeight = 0.0f;
    if (imagePosition == kImageLeft && ImageSize(image, imageWidth, imageHeight))
    {
        // An image on the left takes its share of the line before the text wraps. In an inner rect
        // of 200 by 20, a 50 by 40 image scales by min(4, 0.5) = 0.5, is 25 wide and leaves 175
        // for the text. The upper limit of 1 keeps small images from growing.
        const float scale = std::clamp(std::min(width / imageWidth, inner.height / imageHeight), 0.0f, 1.0f);
        width -= Round(imageWidth * scale);
    }
    // Size and style only reach the generator with the style's own font.
    const bool own = ResolveFont(font) != nullptr;
    return &TextMeshGenerator2::Get(content, resolved, alignment, width, kTabSize, own ? fontSize : 0,
                                    own ? fontStyle : 0);
}

Vector2f GUIStyle::CalcSize(const UTF16View& content, Texture* image) const
{
    // With both sizes fixed the content cannot matter, so no font is looked up and no text is laid
    // out.
    if (fixedWidth != 0.0f && fixedHeight != 0.0f)
        return Vector2f(fixedWidth, fixedHeight);
    Vector2f text(0.0f, 0.0f);
    if (content.length > 0 && imagePosition != kImageOnly)
        if (TextMeshGenerator2* generator = GetGenerator(Rectf(), content, image))
            text = Vector2f(generator->GetRect().width, generator->GetRect().height);
    float imageWidth = 0.0f, imageHeight = 0.0f;
    // A text-only style ignores the image even when one is passed, so it counts as having none in
    // the empty-content case below.
    const bool hasImage = imagePosition != kTextOnly && ImageSize(image, imageWidth, imageHeight);
    Vector2f size;
    switch (imagePosition)
    {
    case kImageLeft:
        size = Vector2f(imageWidth + text.x, std::max(text.y, imageHeight));
        break;
    case kImageAbove:
        // Stacked parts share the wider width and add their heights: text of 30 by 12 under an
        // image of 40 by 20 needs 40 by 32.
        size = Vector2f(std::max(text.x, imageWidth), text.y + imageHeight);
        break;
    case kImageOnly:
        size = Vector2f(imageWidth, imageHeight);
        break;
    default:
        size = text;
        break;
    }
    // With neither text nor image the box still gets the height of one line, so an empty text
    // field does not collapse to its padding.
    if (!hasImage && content.length == 0 && imagePosition != kImageOnly)
    {
        const Font* resolved = GetFont();
        size.y = resolved != nullptr ? resolved->GetLineSpacing(fontSize) : 0.0f;
    }
    // A fixed size is the outer size and replaces the sum, so padding is added only to a measured
    // one.
    size.x = fixedWidth != 0.0f ? fixedWidth : size.x + static_cast<float>(padding.left + padding.right);
    size.y = fixedHeight != 0.0f ? fixedHeight : size.y + static_cast<float>(padding.top + padding.bottom);
    return size;
}

float GUIStyle::CalcHeight(const UTF16View& content, Texture* image, float width) const
{
    if (fixedHeight != 0.0f)
        return fixedHeight;
    // The height is what is being asked for, so a tall 1000 stands in for it; that way a left-hand
    // image is normally scaled by the width alone when the wrap width is worked out.
    const TextMeshGenerator2* generator = GetGenerator(Rectf(0.0f, 0.0f, width, 1000.0f), content, image);
    const float textHeight = generator != nullptr ? generator->GetRect().height : 0.0f;
    float imageWidth = 0.0f, imageHeight = 0.0f;
    ImageSize(image, imageWidth, imageHeight);
    float height = textHeight;
    if (imagePosition == kImageLeft)
        height = std::max(textHeight, imageHeight);
    else if (imagePosition == kImageAbove)
        height = textHeight + imageHeight;
    else if (imagePosition == kImageOnly)
        height = imageHeight;
    return height + static_cast<float>(padding.top + padding.bottom);
}

// Gives a layout the range of widths it may choose from. For a wrapping style with 200 of text, a
// 16 wide image on the left and 4 of padding on each side, the minimum is 32 + 16 + 8 = 56 and the
// maximum 200 + 16 + 8 = 224.
void GUIStyle::CalcMinMaxWidth(const UTF16View& content, Texture* image, float& minWidth, float& maxWidth) const
{
    if (fixedWidth != 0.0f)
    {
        minWidth = maxWidth = fixedWidth;
        return;
    }
    float textWidth = 0.0f;
    if (Font* resolved = GetFont())
    {
        const bool own = ResolveFont(font) != nullptr;
        // Measured with a wrap width of 0, so even a wrapping style reports the width its text
        // would take unwrapped.
        textWidth = TextMeshGenerator2::Get(content, resolved, alignment, 0.0f, kTabSize, own ? fontSize : 0,
                                            own ? fontStyle : 0)
                        .GetRect()
                        .width;
    }
    maxWidth = textWidth;
    // Wrapping text may be squeezed down to 32, but shorter text keeps its own width: 20 stays 20.
    // Text that cannot wrap has the same minimum and maximum.
    minWidth = wordWrap ? std::min(textWidth, 32.0f) : textWidth;
    float imageWidth = 0.0f, imageHeight = 0.0f;
    if (ImageSize(image, imageWidth, imageHeight))
    {
        if (imagePosition == kImageAbove)
        {
            // The image sits over the text, so the wider of the two decides and nothing is added.
            minWidth = std::max(minWidth, imageWidth);
            maxWidth = std::max(maxWidth, imageWidth);
        }
        else if (imagePosition == kImageOnly)
        {
            minWidth = maxWidth = imageWidth;
        }
        else if (imagePosition == kImageLeft)
        {
            minWidth += imageWidth;
            maxWidth += imageWidth;
        }
    }
    const float horizontal = static_cast<float>(padding.left + padding.right);
    minWidth += horizontal;
    maxWidth += horizontal;
}

// The result includes both the content offset and the clip offset. The drawing methods below take
// the clip offset off again, because it moves only the clip rect and not what is drawn.
Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const UTF16View& content, Texture* image, int index) const
{
    const TextMeshGenerator2* generator = GetGenerator(rect, content, image);
    if (generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    return generator->GetCursorPosition(ContentRect(rect), index) + contentOffset + clipOffset;
}

int GUIStyle::GetCursorStringIndex(const Rectf& rect, const UTF16View& content, Texture* image,
                                   const Vector2f& point) const
{
    const TextMeshGenerator2* generator = GetGenerator(rect, content, image);
    if (generator == nullptr)
        return 0;
    // Removes the two offsets that GetCursorPixelPosition adds, so a point from that method maps
    // back to the text in the same space.
    return generator->GetCursorIndexAtPosition(ContentRect(rect), point - contentOffset - clipOffset);
}


// --- Drawing ---------------------------------------------------------------------------------

namespace
{
ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Halves the alpha while the GUI is disabled: 0.8 becomes 0.4. Backgrounds, images and text go
// through here; selections and cursors are not drawn at all then.
ColorRGBAf DisabledAlpha(ColorRGBAf color)
{
    if (!IsGUIEnabled())
        color.a *= 0.5f;
    return color;
}

bool HasBackground(const GUIStyleState& state)
{
    // An ID whose texture no longer resolves counts as no background, so SelectState skips that
    // look.
    return state.background != 0 && PPtr<Texture2D>::FromInstanceID(state.background).Resolve() != nullptr;
}

// Whether the anchor's factors apply; 0 is the upper left, 8 the lower right.
Vector2f AlignmentFactors(int alignment)
{
    if (alignment < 0 || alignment > 8)
        return Vector2f(0.0f, 0.0f);
    // The column is the remainder by 3 and the row the quotient, each worth half the free space: 5
    // gives (1, 0.5), right and middle. Values outside 0 to 8 are treated as upper left.
    return Vector2f(static_cast<float>(alignment % 3) * 0.5f, static_cast<float>(alignment / 3) * 0.5f);
}

void DrawWhiteRect(const Rectf& rect, const ColorRGBAf& color, Tovak::Material* material)
{
    // Solid colours are drawn as a tinted white texture, so they pass through the same material
    // and clipping as other GUI textures. Without the texture nothing is drawn.
    if (Texture2D* white = GetWhiteTexture())
        DrawGUITexture(rect, white, ColorRGBA32(color), material);
}

FastPropertyName PropertyName(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

// The selection, underline and cursor share the clip handling: with clipping on, the content rect
// cut to the current clip rect and moved by the offsets becomes the clip rect until Restore.
class SelectionClip
{
public:
    // Must be a named local that outlives the draws it covers, as the destructor puts the old clip
    // rect back. This also covers early returns, such as the one after the caret in DrawSelection.
    SelectionClip(const GUIStyle& style, const Rectf& content) : m_Active(style.clipping != 0)
    {
        if (!m_Active)
            return;
        m_Saved = GetGUIClipRect();
        Rectf cut = content;
        cut.Intersect(m_Saved);
        cut.x += style.contentOffset.x + style.clipOffset.x;
        cut.y += style.contentOffset.y + style.clipOffset.y;
        SetGUIClipRect(cut);
    }
    ~SelectionClip()
    {
        if (m_Active)
            SetGUIClipRect(m_Saved);
    }
    // A copy would restore the saved clip rect a second time, possibly over a newer one.
    SelectionClip(const SelectionClip&) = delete;
    SelectionClip& operator=(const SelectionClip&) = delete;

private:
    bool m_Active;
    Rectf m_Saved;
};
} // namespace

Rectf GUIStyle::ApplyFixedSize(const Rectf& rect) const
{
    // Zero means the size is free and the rect's own is kept; the position does not change.
    return Rectf(rect.x, rect.y, fixedWidth != 0.0f ? fixedWidth : rect.width,
                 fixedHeight != 0.0f ? fixedHeight : rect.height);
}

// Looks without a background are passed over, even if they have their own text colour. The array
// holds the same four looks twice, the second half for a style that is on. Later checks override
// earlier ones: hover, then keyboard focus, then active.
const GUIStyleState& GUIStyle::SelectState(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    const GUIStyleState* looks = on ? states + 4 : states;
    const GUIStyleState& hover = looks[1];
    const GUIStyleState& active = looks[2];
    const GUIStyleState& focused = looks[3];
    const GUIStyleState* candidate = isHover && HasBackground(hover) ? &hover : nullptr;
    if (hasKeyboardFocus)
    {
        if (HasBackground(focused))
            candidate = &focused;
        else if (HasBackground(hover))
            candidate = &hover;
    }
    // Being active counts only while the pointer is also over the control, so dragging off it
    // drops the pressed look.
    if (isActive && isHover && HasBackground(active))
        candidate = &active;
    const bool enabled = IsGUIEnabled();
    if (!on)
        return !enabled || candidate == nullptr || !HasBackground(*candidate) ? states[0] : *candidate;
    if (enabled && candidate != nullptr && HasBackground(*candidate))
        return *candidate;
    // A disabled style, or one with no fitting look, that is on uses the normal on look if it has
    // a background, and otherwise the plain normal one.
    return HasBackground(states[4]) ? states[4] : states[0];
}

void GUIStyle::DrawBackground(const Rectf& rect, const GUIStyleState& state) const
{
    Texture2D* background =
        state.background != 0 ? PPtr<Texture2D>::FromInstanceID(state.background).Resolve() : nullptr;
    if (background == nullptr)
        return;
    Tovak::Material* material = GetGUIBlendMaterial();
    if (material == nullptr)
        return;
    const ColorRGBAf color = DisabledAlpha(Multiply(GetGUIColor(), GetGUIBackgroundColor()));
    // Overflow grows only the background; the content still uses the rect passed in. With 2 on the
    // left and 3 on the right, a width of 100 becomes 105 and x moves 2 to the left.
    const Rectf grown(rect.x - static_cast<float>(overflow.left), rect.y - static_cast<float>(overflow.top),
                      rect.width + static_cast<float>(overflow.left + overflow.right),
                      rect.height + static_cast<float>(overflow.top + overflow.bottom));
    DrawGUITexture(grown, background, border.left, border.right, border.top, border.bottom, ColorRGBA32(color),
                   material);
}

// Works in four steps: measure both parts, shrink the image into the space the text leaves, align
// the two as one block, then draw them, clipped if the block is too large.
void GUIStyle::DrawContent(const Rectf& rect, const UTF16View& content, Texture* image,
                           const GUIStyleState& state) const
{
    const Rectf c = ContentRect(rect);
    TextMeshGenerator2* generator = nullptr;
    float tw = 0.0f, th = 0.0f;
    if (imagePosition != kImageOnly && content.length > 0)
    {
        generator = GetGenerator(rect, content, image);
        if (generator != nullptr)
        {
            tw = generator->GetRect().width;
            th = generator->GetRect().height;
        }
    }
    float iw = 0.0f, ih = 0.0f;
    if (imagePosition != kTextOnly)
        ImageSize(image, iw, ih);

    // Fit the image, then total the content.
    auto fit = [&](float scale) {
        // Rounding can bring a very small image to 0, and the width checks further down then skip
        // it.
        iw = Round(iw * scale);
        ih = Round(ih * scale);
    };
    float totalWidth = 0.0f, totalHeight = 0.0f;
    switch (imagePosition)
    {
    case kImageLeft:
        // The text keeps its size and the image gives way. With a content rect of 100 by 20, text
        // 40 wide and an image of 120 by 30, the scale is min(60 / 120, 20 / 30) = 0.5 and the
        // image becomes 60 by 15. If the text alone is too wide, the clamp takes the image to 0. A
        // positive width means ImageSize also found a positive height, so neither division is by
        // zero.
        if (iw > 0.0f)
            fit(std::clamp(std::min((c.width - tw) / iw, c.height / ih), 0.0f, 1.0f));
        totalWidth = iw + tw;
        totalHeight = std::max(ih, th);
        break;
    case kImageAbove:
        if (iw > 0.0f)
            fit(std::clamp(std::min(c.width / iw, (c.height - th) / ih), 0.0f, 1.0f));
        totalWidth = std::max(iw, tw);
        totalHeight = ih + th;
        break;
    case kImageOnly:
        if (iw > 0.0f)
            fit(std::min(std::min(c.width / iw, c.height / ih), 1.0f));
        totalWidth = iw;
        totalHeight = ih;
        break;
    case kTextOnly:
        totalWidth = tw;
        totalHeight = th;
        break;
    default:
        break;
    }

    const Vector2f factors = AlignmentFactors(alignment);
    // Only the free space is multiplied by the factor: a block 60 wide in a content rect 100 wide
    // at x 10, centred, starts at 40 * 0.5 + 10 = 30. Rounding to whole pixels keeps the text
    // sharp.
    const float x0 = Round((c.width - totalWidth) * factors.x + c.x + contentOffset.x);
    const float y0 = Round((c.height - totalHeight) * factors.y + c.y + contentOffset.y);

    const ColorRGBAf imageColor = DisabledAlpha(Multiply(GetGUIColor(), GetGUIContentColor()));
    // The look's own text colour is multiplied in here, while the image above takes only the
    // global tints.
    const ColorRGBAf textColor =
        DisabledAlpha(Multiply(Multiply(state.textColor, GetGUIColor()), GetGUIContentColor()));

    Rectf imageRect, textRect;
    switch (imagePosition)
    {
    case kImageLeft:
        if (iw > 0.0f)
            imageRect = Rectf(x0, y0 + (totalHeight - ih) * 0.5f, iw, ih);
        if (tw > 0.0f)
            textRect = Rectf(iw > 0.0f ? x0 + iw + 1.0f : x0, y0 + (totalHeight - th) * 0.5f, tw, th);
        break;
    case kImageAbove:
        if (iw > 0.0f)
            imageRect = Rectf(Round(x0 + (totalWidth - iw) * 0.5f), y0, iw, ih);
        if (tw > 0.0f)
            textRect = Rectf(Round(x0 + (totalWidth - tw) * 0.5f), y0 + ih, tw, th);
        break;
    case kImageOnly:
        if (iw > 0.0f)
            imageRect = Rectf(Round(x0 + (totalWidth - iw) * 0.5f), y0, iw, ih);
        break;
    case kTextOnly:
        if (tw > 0.0f)
            textRect = Rectf(x0, y0, tw, th);
        break;
    default:
        break;
    }

    // The clip changes only when the content is too large, so content that fits needs no extra
    // clip change.
    const bool narrowClip = clipping != 0 && (totalWidth > c.width || totalHeight > c.height);
    Rectf savedClip;
    if (narrowClip)
    {
        savedClip = GetGUIClipRect();
        Rectf cut(c.x + contentOffset.x + clipOffset.x, c.y + contentOffset.y + clipOffset.y, c.width, c.height);
        // Cutting against the current clip rect keeps the content inside an enclosing group's clip
        // as well.
        cut.Intersect(savedClip);
        SetGUIClipRect(cut);
    }
    // Parts that were not placed have zero width and are skipped.
    if (textRect.width != 0.0f && generator != nullptr)
        DrawText(textRect, *generator, textColor);
    if (imageRect.width != 0.0f)
        if (Tovak::Material* material = GetGUIBlendMaterial())
            DrawGUITexture(imageRect, image, 0, 0, 0, 0, ColorRGBA32(imageColor), material);
    if (narrowClip)
        SetGUIClipRect(savedClip);
}

// One text material serves every style, so colour and texture are set again for each draw and
// before SetPass, which puts them to use.
void GUIStyle::DrawText(const Rectf& rect, TextMeshGenerator2& generator, const ColorRGBAf& color) const
{
    Tovak::Material* material = GetGUITextMaterial();
    if (material == nullptr)
        return;
    // Looked up each time (a read of the name table without its lock): an ID kept in a static
    // would name another property once the shader library restarted, as it does between cases
    // of a test process.
    const FastPropertyName colorName = PropertyName("_Color");
    const FastPropertyName mainTexName = PropertyName("_MainTex");
    material->BuildProperties();
    material->SetColor(colorName, color);
    Texture* fontTexture = nullptr;
    if (const Font* resolved = GetFont())
    {
        fontTexture = resolved->GetTexture();
        // A font without a texture of its own supplies the one from its material.
        if (fontTexture == nullptr)
            if (Tovak::Material* fontMaterial = resolved->GetMaterial())
                fontTexture = fontMaterial->GetTexture(mainTexName);
    }
    material->SetTexture(mainTexName, fontTexture);

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Font* generatorFont = generator.GetFont();
    const float scale = generatorFont != nullptr ? generatorFont->GetGridPixelScale() : 1.0f;
    const Vector2f offset = generator.GetRawTextOffset(rect);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    // Mesh coordinates are in the font's grid pixels, so the view matrix scales them back to GUI
    // pixels: at a scale of 2, a glyph 20 wide is drawn 10 wide. The device's matrices are put
    // back afterwards, as later GUI draws depend on them.
    view.Scale(Vector3f(1.0f / scale, 1.0f / scale, 1.0f));
    device.SetViewMatrix(view);
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
        if (const ChannelAssigns* channels = material->SetPass(pass))
            generator.Render(*channels);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void GUIStyle::Draw(const Rectf& rect, const UTF16View& content, Texture* image, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus) const
{
    const Rectf fixed = ApplyFixedSize(rect);
    const float x0 = Round(fixed.x);
    const float y0 = Round(fixed.y);
    // Rounds the two edges and takes the size from them, so neighbouring boxes meet without a gap
    // or overlap. At x 10.4 with width 20.4 the edges are 10 and 31, so the width is 21, where
    // rounding the width alone would give 20.
    const Rectf r(x0, y0, Round(fixed.x + fixed.width) - x0, Round(fixed.y + fixed.height) - y0);
    const GUIStyleState& state = SelectState(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(r, state);
    DrawContent(r, content, image, state);
}

// Unlike Draw, rounds the size on its own, so the box keeps its width as it moves by fractions of
// a pixel. The selection comes before the content, so the text stays readable on top of it.
void GUIStyle::DrawWithTextSelection(const Rectf& rect, const UTF16View& content, Texture* image, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus,
                                     bool drawSelectionAsComposition, int first, int last,
                                     const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    const Rectf fixed = ApplyFixedSize(rect);
    const Rectf r(Round(fixed.x), Round(fixed.y), Round(fixed.width), Round(fixed.height));
    const GUIStyleState& state = SelectState(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(r, state);
    if (hasKeyboardFocus)
    {
        if (drawSelectionAsComposition)
        {
            DrawCompositionUnderline(r, content, image, first, last, state);
            // Passing the same index twice draws a caret at the end of the composition in place of
            // a highlight.
            DrawSelection(r, content, image, last, last, cursorColor, selectionColor);
        }
        else
            DrawSelection(r, content, image, first, last, cursorColor, selectionColor);
    }
    DrawContent(r, content, image, state);
}

void GUIStyle::DrawSelection(const Rectf& rect, const UTF16View& content, Texture* image, int first, int last,
                             const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (!IsGUIEnabled())
        return;
    Tovak::Material* material = GetGUIBlendMaterial();
    if (material == nullptr)
        return;
    const float h = GetLineHeight();
    const Rectf c = ContentRect(rect);
    SelectionClip clip(*this, c);
    if (first == last)
    {
        Vector2f p = GetCursorPixelPosition(rect, content, image, first) - clipOffset;
        // At the right edge, the caret after the last character would fall just outside the rect,
        // so it moves one pixel in.
        if (first == content.length && p.x >= rect.x + rect.width)
            p.x -= 1.0f;
        DrawWhiteRect(Rectf(p.x, p.y, 1.0f, h), Multiply(cursorColor, GetGUIColor()), material);
        return;
    }
    const ColorRGBAf color = Multiply(selectionColor, GetGUIColor());
    // The selection may run backwards, so its ends are put in text order first.
    const Vector2f p = GetCursorPixelPosition(rect, content, image, std::min(first, last)) - clipOffset;
    const Vector2f q = GetCursorPixelPosition(rect, content, image, std::max(first, last)) - clipOffset;
    if (p.y == q.y)
    {
        DrawWhiteRect(Rectf(p.x, p.y, q.x - p.x + 1.0f, h), color, material);
        return;
    }
    // Across several lines it draws the first line out to the right edge, one band for the full
    // lines between, and the last line up to the end. With a line height of 15 and ends at y 10
    // and 40, the band starts at 25 and is 15 high; for adjacent lines its height is 0.
    DrawWhiteRect(Rectf(p.x, p.y, c.x + c.width - p.x, h), color, material);
    DrawWhiteRect(Rectf(c.x, p.y + h, c.width, q.y - p.y - h), color, material);
    // An end at the very start of a line has nothing selected on it, so that piece is left out.
    if (q.x != c.x)
        DrawWhiteRect(Rectf(c.x, q.y, q.x - c.x + 1.0f, h), color, material);
}

void GUIStyle::DrawCompositionUnderline(const Rectf& rect, const UTF16View& content, Texture* image, int first,
                                        int last, const GUIStyleState& state) const
{
    if (!IsGUIEnabled())
        return;
    Tovak::Material* material = GetGUIBlendMaterial();
    if (material == nullptr)
        return;
    const float h = GetLineHeight();
    const Rectf c = ContentRect(rect);
    SelectionClip clip(*this, c);
    const ColorRGBAf color = Multiply(Multiply(state.textColor, GetGUIColor()), GetGUIContentColor());
    // Three percent of the line height, but at least one pixel: a height of 20 gives 1 and a
    // height of 50 gives 1.5.
    const float thickness = std::max(0.03f * h, 1.0f);
    const Vector2f p = GetCursorPixelPosition(rect, content, image, std::min(first, last)) - clipOffset;
    const Vector2f q = GetCursorPixelPosition(rect, content, image, std::max(first, last)) - clipOffset;
    // A line height of 0 or less (a negative size on a bitmap font) must still move down a line.
    const float step = std::max(std::ceil(h), 1.0f);
    float x = p.x;
    float y = p.y;
    // Each line before the last is underlined to the right edge, and after the first the underline
    // starts at the content's left edge. The 0.01 keeps a rounding error in y from adding a line.
    // From y 10 to 42 with a step of 16, the loop draws at 10 and 26 and the call after it at 42.
    for (; y < q.y - 0.01f; y += step, x = c.x)
        DrawWhiteRect(Rectf(x, y + 0.95f * h - thickness, c.x + c.width - x + 1.0f, thickness), color, material);
    DrawWhiteRect(Rectf(x, y + 0.95f * h - thickness, q.x - x + 1.0f, thickness), color, material);
}

// Draws only the caret, one pixel wide and one line high, and sets no clip rect of its own, unlike
// DrawSelection.
void GUIStyle::DrawCursor(const Rectf& rect, const UTF16View& content, Texture* image, int index,
                          const ColorRGBAf& color) const
{
    if (!IsGUIEnabled())
        return;
    Tovak::Material* material = GetGUIBlendMaterial();
    if (material == nullptr)
        return;
    const Vector2f p = GetCursorPixelPosition(rect, content, image, index);
    DrawWhiteRect(Rectf(p.x - clipOffset.x, p.y - clipOffset.y, 1.0f, GetLineHeight()),
                  Multiply(color, GetGUIColor()), material);
}

void GUIStyle::SetDefaultFont(Font* font)
{
    // Null selects the built-in font. If that is missing too, 0 is stored and GetFont goes on to
    // its own later fallbacks.
    if (font == nullptr)
        font = GetBuiltinFont();
    Wide().defaultFont = font != nullptr ? font->GetInstanceID() : 0;
}

namespace
{
constexpr int kGUIMaterialHideFlags = 13;

// The name must outlive the slot, as only the pointer is kept.
struct GUIMaterialSlot
{
    const char* shaderName;
    int instanceID = 0;
    bool reported = false;
};

// Returns the slot's material, making it on first use or when the old one no longer resolves. A
// missing shader or failed creation leaves the ID at 0, so the next call tries again and callers
// must handle null.
Tovak::Material* GUIMaterial(GUIMaterialSlot& slot)
{
    if (slot.instanceID != 0)
        if (Tovak::Material* material = PPtr<Tovak::Material>::FromInstanceID(slot.instanceID).Resolve())
            return material;
    InitializeGUIClipTexture();
    Shader* shader = GetBuiltinResource<Shader>(slot.shaderName);
    if (shader == nullptr)
    {
        // Drawing asks for the material again and again, so only the first failure is logged.
        if (!slot.reported)
            LogMessageString(FormatString("GUI shader '%s' is not in the built-in resources.", slot.shaderName), 0,
                             kSourceFile, __LINE__, kLogModeError);
        slot.reported = true;
        return nullptr;
    }
    Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(shader, kGUIMaterialHideFlags);
    slot.instanceID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
} // namespace

namespace
{
// Each slot reports its missing shader once a process.
GUIMaterialSlot& GUISlot(int which)
{
    static GUIMaterialSlot slots[] = {{"Internal-GUITextureClip.shader"},
                                      {"Internal-GUITextureBlit.shader"},
                                      {"Internal-GUITextureClipText.shader"}};
    // The index is not checked; only 0 to 2 are valid, in the order of the shader names above.
    return slots[which];
}
} // namespace

Tovak::Material* GetGUIBlendMaterial()
{
    return GUIMaterial(GUISlot(0));
}

Tovak::Material* GetGUIBlitMaterial()
{
    return GUIMaterial(GUISlot(1));
}

Tovak::Material* GetGUITextMaterial()
{
    return GUIMaterial(GUISlot(2));
}

// Clears only the reported flags, so a missing shader is logged again; the materials themselves
// stay.
void ForgetGUIMaterialReportsForTests()
{
    for (int which = 0; which < 3; ++which)
        GUISlot(which).reported = false;
}

void SetGUIColors(const ColorRGBAf& color, const ColorRGBAf& backgroundColor, const ColorRGBAf& contentColor)
{
    GUIWideState& wide = Wide();
    wide.color = color;
    wide.backgroundColor = backgroundColor;
    wide.contentColor = contentColor;
}

// The reference points at the shared state, so it shows later changes; copy it to keep a value.
const ColorRGBAf& GetGUIColor()
{
    return Wide().color;
}

const ColorRGBAf& GetGUIBackgroundColor()
{
    return Wide().backgroundColor;
}

const ColorRGBAf& GetGUIContentColor()
{
    return Wide().contentColor;
}

void SetGUIEnabled(bool enabled)
{
    Wide().enabled = enabled;
}

bool IsGUIEnabled()
{
    return Wide().enabled;
}
