#include "Runtime/GUI/GUIStyle.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Misc/Font.h"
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

void GUIStyle::SetDefaultFont(Font* font)
{
    if (font == nullptr)
        font = GetBuiltinFont();
    Wide().defaultFont = font != nullptr ? font->GetInstanceID() : 0;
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
