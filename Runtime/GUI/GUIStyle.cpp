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

#include <algorithm>
#include <cmath>
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = TovakSourceFile(__FILE__);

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
    static GUIWideState state;
    return state;
}

constexpr float kTabSize = 16.0f;
constexpr int kImageLeft = 0;
constexpr int kImageAbove = 1;
constexpr int kImageOnly = 2;
constexpr int kTextOnly = 3;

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
    wide.builtinFont = builtin->GetInstanceID();
    return builtin;
}

float GUIStyle::GetLineHeight() const
{
    const Font* resolved = GetFont();
    return resolved != nullptr ? resolved->GetLineSpacing(fontSize) : 0.0f;
}

Rectf GUIStyle::ContentRect(const Rectf& rect) const
{
    return Rectf(rect.x + static_cast<float>(padding.left), rect.y + static_cast<float>(padding.top),
                 rect.width - static_cast<float>(padding.left + padding.right),
                 rect.height - static_cast<float>(padding.top + padding.bottom));
}

TextMeshGenerator2* GUIStyle::GetGenerator(const Rectf& rect, const UTF16View& content, Texture* image) const
{
    Font* resolved = GetFont();
    if (resolved == nullptr)
        return nullptr;
    if (!wordWrap)
        return &TextMeshGenerator2::Get(content, resolved, alignment, 0.0f, kTabSize, fontSize, fontStyle);
    if (imagePosition == kImageOnly)
        return nullptr;
    const Rectf inner = ContentRect(rect);
    float width = inner.width;
    float imageWidth = 0.0f, imageHeight = 0.0f;
    if (imagePosition == kImageLeft && ImageSize(image, imageWidth, imageHeight))
    {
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
    if (fixedWidth != 0.0f && fixedHeight != 0.0f)
        return Vector2f(fixedWidth, fixedHeight);
    Vector2f text(0.0f, 0.0f);
    if (content.length > 0 && imagePosition != kImageOnly)
        if (TextMeshGenerator2* generator = GetGenerator(Rectf(), content, image))
            text = Vector2f(generator->GetRect().width, generator->GetRect().height);
    float imageWidth = 0.0f, imageHeight = 0.0f;
    const bool hasImage = imagePosition != kTextOnly && ImageSize(image, imageWidth, imageHeight);
    Vector2f size;
    switch (imagePosition)
    {
    case kImageLeft:
        size = Vector2f(imageWidth + text.x, std::max(text.y, imageHeight));
        break;
    case kImageAbove:
        size = Vector2f(std::max(text.x, imageWidth), text.y + imageHeight);
        break;
    case kImageOnly:
        size = Vector2f(imageWidth, imageHeight);
        break;
    default:
        size = text;
        break;
    }
    if (!hasImage && content.length == 0 && imagePosition != kImageOnly)
    {
        const Font* resolved = GetFont();
        size.y = resolved != nullptr ? resolved->GetLineSpacing(fontSize) : 0.0f;
    }
    size.x = fixedWidth != 0.0f ? fixedWidth : size.x + static_cast<float>(padding.left + padding.right);
    size.y = fixedHeight != 0.0f ? fixedHeight : size.y + static_cast<float>(padding.top + padding.bottom);
    return size;
}

float GUIStyle::CalcHeight(const UTF16View& content, Texture* image, float width) const
{
    if (fixedHeight != 0.0f)
        return fixedHeight;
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
        textWidth = TextMeshGenerator2::Get(content, resolved, alignment, 0.0f, kTabSize, own ? fontSize : 0,
                                            own ? fontStyle : 0)
                        .GetRect()
                        .width;
    }
    maxWidth = textWidth;
    minWidth = wordWrap ? std::min(textWidth, 32.0f) : textWidth;
    float imageWidth = 0.0f, imageHeight = 0.0f;
    if (ImageSize(image, imageWidth, imageHeight))
    {
        if (imagePosition == kImageAbove)
        {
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
    return generator->GetCursorIndexAtPosition(ContentRect(rect), point - contentOffset - clipOffset);
}

void GUIStyle::SetDefaultFont(Font* font)
{
    if (font == nullptr)
        font = GetBuiltinFont();
    Wide().defaultFont = font != nullptr ? font->GetInstanceID() : 0;
}

namespace
{
constexpr int kGUIMaterialHideFlags = 13;

struct GUIMaterialSlot
{
    const char* shaderName;
    int instanceID = 0;
    bool reported = false;
};

Tovak::Material* GUIMaterial(GUIMaterialSlot& slot)
{
    if (slot.instanceID != 0)
        if (Tovak::Material* material = PPtr<Tovak::Material>::FromInstanceID(slot.instanceID).Resolve())
            return material;
    InitializeGUIClipTexture();
    Shader* shader = GetBuiltinResource<Shader>(slot.shaderName);
    if (shader == nullptr)
    {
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

Tovak::Material* GetGUIBlendMaterial()
{
    static GUIMaterialSlot slot{"Internal-GUITextureClip.shader"};
    return GUIMaterial(slot);
}

Tovak::Material* GetGUIBlitMaterial()
{
    static GUIMaterialSlot slot{"Internal-GUITextureBlit.shader"};
    return GUIMaterial(slot);
}

Tovak::Material* GetGUITextMaterial()
{
    static GUIMaterialSlot slot{"Internal-GUITextureClipText.shader"};
    return GUIMaterial(slot);
}

void SetGUIColors(const ColorRGBAf& color, const ColorRGBAf& backgroundColor, const ColorRGBAf& contentColor)
{
    GUIWideState& wide = Wide();
    wide.color = color;
    wide.backgroundColor = backgroundColor;
    wide.contentColor = contentColor;
}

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
