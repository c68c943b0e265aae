/*
 * Connects the script-side properties of a text mesh to the native component. Each call turns the
 * managed wrapper into a native reference through Receiver and then forwards one value to a getter
 * or setter. Most calls pass plain numbers straight through; text and font need more, since a
 * string must be compared and converted and a font travels as an instance ID. The table lists the
 * calls by managed name, and the two functions at the end hand it out or register it.
 */
#include "Runtime/ExportGenerated/TextMeshBindings.h"

#include <cstdint>
#include <iterator>
#include <string>

#include <mono/metadata/object.h>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
[[gnu::always_inline]] inline TextMesh& Receiver(MonoObject* self) { return ScriptingReceiver<TextMesh>(self); }

// Gives 0 for a null reference, so a script that assigns null to the font reaches SetFont with ID
// 0 instead of asking a missing wrapper for its ID.
int InstanceIDOf(MonoObject* object)
{
    return object != nullptr ? GetScriptingWrapperInstanceID(object) : 0;
}

MonoString* TextMesh_Get_Custom_PropText(MonoObject* self)
{
    return CreateScriptingStringFromStd(Receiver(self).GetText());
}

// Out of line, so that the same-text path below saves no registers and makes no frame.
[[gnu::noinline]] void SetChangedText(TextMesh& text, MonoString* value)
{
    // The converted text must outlive the SetText call, because View refers to this local object.
    // Keep it a named variable in this scope.
    const ScriptingStringUTF8 utf8(value);
    text.SetText(utf8.View());
}

// Resolved before the string is made, so a raise leaves nothing owned behind. Scripts set the
// same text every frame: that is a compare and nothing else.
void TextMesh_Set_Custom_PropText(MonoObject* self, MonoString* value)
{
    TextMesh& text = Receiver(self);
    // A false result only costs the conversion and a SetText call, so the test may answer false
    // for equal text without changing the outcome. It must not answer true for text that differs,
    // or the assignment would be lost.
    if (!ScriptingStringIsAsciiText(value, text.GetText()))
        SetChangedText(text, value);
}

MonoObject* TextMesh_Get_Custom_PropFont(MonoObject* self)
{
    return GetOrCreateScriptingWrapperOfType(Receiver(self).GetFont(), nullptr);
}

void TextMesh_Set_Custom_PropFont(MonoObject* self, MonoObject* value)
{
    TextMesh& text = Receiver(self);
    // The setter passes the ID and not a native pointer, so no font object is resolved here. The
    // getter goes the other way and turns the native font into a wrapper.
    text.SetFont(InstanceIDOf(value));
}

int TextMesh_Get_Custom_PropFontSize(MonoObject* self)
{
    return Receiver(self).GetFontSize();
}

void TextMesh_Set_Custom_PropFontSize(MonoObject* self, int value)
{
    Receiver(self).SetFontSize(value);
}

int TextMesh_Get_Custom_PropFontStyle(MonoObject* self)
{
    return Receiver(self).GetFontStyle();
}

void TextMesh_Set_Custom_PropFontStyle(MonoObject* self, int value)
{
    Receiver(self).SetFontStyle(value);
}

float TextMesh_Get_Custom_PropOffsetZ(MonoObject* self)
{
    return Receiver(self).GetOffsetZ();
}

void TextMesh_Set_Custom_PropOffsetZ(MonoObject* self, float value)
{
    Receiver(self).SetOffsetZ(value);
}

int TextMesh_Get_Custom_PropAlignment(MonoObject* self)
{
    return Receiver(self).GetAlignment();
}

void TextMesh_Set_Custom_PropAlignment(MonoObject* self, int value)
{
    // The managed side sends a 32-bit int and the value is narrowed to 16 bits here. Values from
    // -32768 to 32767 arrive unchanged.
    Receiver(self).SetAlignment(static_cast<int16_t>(value));
}

int TextMesh_Get_Custom_PropAnchor(MonoObject* self)
{
    return Receiver(self).GetAnchor();
}

void TextMesh_Set_Custom_PropAnchor(MonoObject* self, int value)
{
    // Narrowed to 16 bits in the same way as the alignment.
    Receiver(self).SetAnchor(static_cast<int16_t>(value));
}

float TextMesh_Get_Custom_PropCharacterSize(MonoObject* self)
{
    return Receiver(self).GetCharacterSize();
}

void TextMesh_Set_Custom_PropCharacterSize(MonoObject* self, float value)
{
    Receiver(self).SetCharacterSize(value);
}

float TextMesh_Get_Custom_PropLineSpacing(MonoObject* self)
{
    return Receiver(self).GetLineSpacing();
}

void TextMesh_Set_Custom_PropLineSpacing(MonoObject* self, float value)
{
    Receiver(self).SetLineSpacing(value);
}

float TextMesh_Get_Custom_PropTabSize(MonoObject* self)
{
    return Receiver(self).GetTabSize();
}

void TextMesh_Set_Custom_PropTabSize(MonoObject* self, float value)
{
    Receiver(self).SetTabSize(value);
}

// Each name must match the managed class and member exactly, and each function's parameters must
// match the managed declaration, since the runtime finds the call by its name. An instance member
// receives its wrapper as the first argument.
const ScriptingInternalCall kTextMeshInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.TextMesh::get_text", &TextMesh_Get_Custom_PropText),
    MakeScriptingInternalCall("TovakEngine.TextMesh::set_text", &TextMesh_Set_Custom_PropText),
    MakeScriptingInternalCall("TovakEngine.TextMesh::get_font", &TextMesh_Get_Custom_PropFont),
    MakeScriptingInternalCall("TovakEngine.TextMesh::set_font", &TextMesh_Set_Custom_PropFont),
    MakeScriptingInternalCall("TovakEngine.TextMesh::get_fontSize", &TextMesh_Get_Custom_PropFontSize),
    MakeScriptingInternalCall("TovakEngine.TextMesh::set_fontSize", &TextMesh_Set_Custom_PropFontSize),
    MakeScriptingInternalCall("TovakEngine.TextMesh::get_fontStyle", &TextMesh_Get_Custom_PropFontStyle),
    MakeScriptingInternalCall("TovakEngine.TextMesh::set_fontStyle", &TextMesh_Set_Custom_PropFontStyle),
    MakeScriptingInternalCall("TovakEngine.TextMesh::get_offsetZ", &TextMesh_Get_Custom_PropOffsetZ),
    MakeScriptingInternalCall("TovakEngine.TextMesh::set_offsetZ", &TextMesh_Set_Custom_PropOffsetZ),
    MakeScriptingInternalCall("TovakEngine.TextMesh::get_alignment", &TextMesh_Get_Custom_PropAlignment),
    MakeScriptingInternalCall("TovakEngine.TextMesh::set_alignment", &TextMesh_Set_Custom_PropAlignment),
    MakeScriptingInternalCall("TovakEngine.TextMesh::get_anchor", &TextMesh_Get_Custom_PropAnchor),
    MakeScriptingInternalCall("TovakEngine.TextMesh::set_anchor", &TextMesh_Set_Custom_PropAnchor),
    MakeScriptingInternalCall("TovakEngine.TextMesh::get_characterSize", &TextMesh_Get_Custom_PropCharacterSize),
    MakeScriptingInternalCall("TovakEngine.TextMesh::set_characterSize", &TextMesh_Set_Custom_PropCharacterSize),
    MakeScriptingInternalCall("TovakEngine.TextMesh::get_lineSpacing", &TextMesh_Get_Custom_PropLineSpacing),
    MakeScriptingInternalCall("TovakEngine.TextMesh::set_lineSpacing", &TextMesh_Set_Custom_PropLineSpacing),
    MakeScriptingInternalCall("TovakEngine.TextMesh::get_tabSize", &TextMesh_Get_Custom_PropTabSize),
    MakeScriptingInternalCall("TovakEngine.TextMesh::set_tabSize", &TextMesh_Set_Custom_PropTabSize),
};
// Ten properties with a getter and a setter each. A property added to or dropped from the table
// stops the build here until the number is changed with it.
static_assert(std::size(kTextMeshInternalCalls) == 20);
} // namespace

std::span<const ScriptingInternalCall> GetTextMeshInternalCalls()
{
    return kTextMeshInternalCalls;
}

void RegisterTextMeshInternalCalls()
{
    AddScriptingInternalCalls(kTextMeshInternalCalls);
}
