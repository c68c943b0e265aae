/*
 * Connects the managed Font class to the native Font for its material, character lookup and font
 * names. Each call turns the managed self into a native font, forwards to it and converts the
 * result. The table lists the calls in order; it can be read as a span or registered directly.
 */
#include "Runtime/ExportGenerated/FontBindings.h"

#include <iterator>
#include <string>
#include <vector>

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Material.h"

namespace
{
[[gnu::always_inline]] inline Font& Receiver(MonoObject* self) { return ScriptingReceiver<Font>(self); }

MonoObject* Font_Get_Custom_PropMaterial(MonoObject* self)
{
    return GetOrCreateScriptingWrapperOfType(Receiver(self).GetMaterial(), nullptr);
}

void Font_Set_Custom_PropMaterial(MonoObject* self, MonoObject* value)
{
    Font& font = Receiver(self);
    // Only the ID is taken from the wrapper and stored, without resolving it to a live material.
    // Null stores 0, meaning no material.
    font.SetMaterialInstanceID(value != nullptr ? GetScriptingWrapperInstanceID(value) : 0);
}

MonoBoolean Font_CUSTOM_HasCharacter(MonoObject* self, uint16_t character)
{
    return Receiver(self).HasCharacterForScripting(character) ? 1 : 0;
}

MonoArray* Font_Get_Custom_PropFontNames(MonoObject* self)
{
    return CreateScriptingStringArray(Receiver(self).GetFontNames());
}

// The names are converted before self is resolved; false when it does not resolve, after the
// list is gone, so the caller raises with nothing owned.
bool SetFontNamesOf(MonoObject* self, MonoArray* value)
{
    std::vector<std::string> names;
    // A null array counts as length zero, so assigning null replaces the names with an empty list.
    const size_t count = value != nullptr ? mono_array_length(value) : 0;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i)
        names.push_back(ScriptingStringToStdString(mono_array_get(value, MonoString*, i)));
    Font* font = ScriptingObjectToObject<Font>(self);
    if (font == nullptr)
        return false;
    font->SetFontNames(names);
    return true;
}

void Font_Set_Custom_PropFontNames(MonoObject* self, MonoArray* value)
{
    // The raise happens out here because a Mono exception can leave a frame without running C++
    // destructors. By now the helper has returned and its vector is freed.
    if (!SetFontNamesOf(self, value))
        RaiseNullReferenceException();
}

const ScriptingInternalCall kFontInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Font::get_material", &Font_Get_Custom_PropMaterial),
    MakeScriptingInternalCall("TovakEngine.Font::set_material", &Font_Set_Custom_PropMaterial),
    MakeScriptingInternalCall("TovakEngine.Font::HasCharacter", &Font_CUSTOM_HasCharacter),
    MakeScriptingInternalCall("TovakEngine.Font::get_fontNames", &Font_Get_Custom_PropFontNames),
    MakeScriptingInternalCall("TovakEngine.Font::set_fontNames", &Font_Set_Custom_PropFontNames),
};
// Adding or removing an entry stops the build until this number is changed too.
static_assert(std::size(kFontInternalCalls) == 5);
} // namespace

std::span<const ScriptingInternalCall> GetFontInternalCalls()
{
    return kFontInternalCalls;
}

void RegisterFontInternalCalls()
{
    AddScriptingInternalCalls(kFontInternalCalls);
}
