/*
 * Implements the managed calls of GUIElement, GUILayer, GUITexture and GUIText on top of the
 * native components. A call first resolves the managed self to its native component, then reads or
 * writes one property or runs a hit test. Vectors, colors and rects cross the border as Scripting
 * structs or raw bytes, and native objects go back through Wrap. Each class has its own table,
 * which a getter at the end returns as a span for the caller to register.
 */
#include "Runtime/ExportGenerated/GUIBindings.h"
#include "Runtime/ExportGenerated/ScriptingValueTypes.h"

#include <mono/metadata/object.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Keeps null as null, so a missing texture, font or hit result reaches the script as a null
// reference and no wrapper is made for it.
MonoObject* Wrap(Object* object)
{
    return object != nullptr ? GetOrCreateScriptingWrapperOfType(object, nullptr) : nullptr;
}

// A null or destroyed camera gives the window rect.
Rectf CameraOrWindowRect(MonoObject* camera)
{
    // Both a null reference and a camera that no longer resolves end up as nullptr here, so the
    // callers need no camera check of their own.
    return GetCameraOrWindowRect(camera != nullptr ? ScriptingObjectToObject<Camera>(camera) : nullptr);
}

// ---- GUIElement

bool GUIElement_CUSTOM_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f* position, MonoObject* camera)
{
    GUIElement& element = ScriptingReceiver<GUIElement>(self);
    Vector3f p;
    // Copies raw bytes, which relies on the managed vector having the size and field order of
    // Vector3f. The cast to void* tells the compiler that the bytewise write into a class object
    // is intended.
    std::memcpy(static_cast<void*>(&p), position, sizeof(p));
    // Only x and y take part: position (120, 40, 7) tests the point (120, 40) against the rect of
    // the camera or the window.
    return element.HitTest(Vector2f(p.x, p.y), CameraOrWindowRect(camera));
}

// Returns a struct by value, which is why the table registers it through MakeOutSlotInternalCall
// while its neighbours are registered directly.
ScriptingRect GUIElement_CUSTOM_GetScreenRect(MonoObject* self, MonoObject* camera)
{
    GUIElement& element = ScriptingReceiver<GUIElement>(self);
    const Rectf rect = element.GetScreenRect(CameraOrWindowRect(camera));
    // Fields are copied one by one, so the native Rectf can change its layout without breaking
    // what managed code sees.
    return ScriptingRect{rect.x, rect.y, rect.width, rect.height};
}

// ---- GUILayer

MonoObject* GUILayer_CUSTOM_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f* position)
{
    // The receiver is resolved before the point is read, so a bad self is dealt with before any
    // other work.
    GUILayer& layer = ScriptingReceiver<GUILayer>(self);
    Vector3f p;
    std::memcpy(static_cast<void*>(&p), position, sizeof(p));
    // Unlike the GUIElement test, which answers yes or no, this returns the element that was hit,
    // or null when the layer finds none.
    return Wrap(layer.HitTest(Vector2f(p.x, p.y)));
}

// ---- GUITexture

void GUITexture_CUSTOM_INTERNAL_get_color(MonoObject* self, ScriptingColor* value)
{
    // The reference points at the component's own color, and the next line copies it into the
    // caller's slot at once, so nothing keeps pointing into the component.
    const ColorRGBAf& color = ScriptingReceiver<GUITexture>(self).GetColor();
    *value = ScriptingColor{color.r, color.g, color.b, color.a};
}

void GUITexture_CUSTOM_INTERNAL_set_color(MonoObject* self, const ScriptingColor* value)
{
    GUITexture& texture = ScriptingReceiver<GUITexture>(self);
    // The four channels are passed on as they come, with no clamping at this level.
    texture.SetColor(ColorRGBAf(value->r, value->g, value->b, value->a));
}

MonoObject* GUITexture_Get_Custom_PropTexture(MonoObject* self)
{
    return Wrap(ScriptingReceiver<GUITexture>(self).GetTexture());
}

void GUITexture_Set_Custom_PropTexture(MonoObject* self, MonoObject* value)
{
    GUITexture& element = ScriptingReceiver<GUITexture>(self);
    // A texture that no longer resolves is stored as nullptr, the same as assigning null.
    element.SetTexture(value != nullptr ? ScriptingObjectToObject<Texture>(value) : nullptr);
}

void GUITexture_CUSTOM_INTERNAL_get_pixelInset(MonoObject* self, ScriptingRect* value)
{
    // The managed side passes the address of its own Rect, so the result is written through the
    // pointer and not returned.
    const Rectf& inset = ScriptingReceiver<GUITexture>(self).GetPixelInset();
    *value = ScriptingRect{inset.x, inset.y, inset.width, inset.height};
}

void GUITexture_CUSTOM_INTERNAL_set_pixelInset(MonoObject* self, const ScriptingRect* value)
{
    GUITexture& element = ScriptingReceiver<GUITexture>(self);
    // Argument order is x, y, width, height, matching the getter above, so a rect that is read and
    // written back stays the same.
    element.SetPixelInset(Rectf(value->x, value->y, value->width, value->height));
}

// ---- GUIText

MonoString* GUIText_Get_Custom_PropText(MonoObject* self)
{
    return CreateScriptingStringFromStd(ScriptingReceiver<GUIText>(self).GetText());
}

void GUIText_Set_Custom_PropText(MonoObject* self, MonoString* value)
{
    // Resolving self comes before the text is converted. If the receiver raises, no std::string is
    // alive that would need its destructor.
    GUIText& text = ScriptingReceiver<GUIText>(self);
    text.SetText(ScriptingStringToStdString(value));
}

// The component gets its own instance of the material drawing would use at the first read.
MonoObject* GUIText_Get_Custom_PropMaterial(MonoObject* self)
{
    GUIText& text = ScriptingReceiver<GUIText>(self);
    Tovak::Material* material = text.GetMaterial();
    // A component without a material is drawn with the built-in font material, so the read starts
    // from that one and the script does not get null.
    if (material == nullptr)
        material = GetBuiltinMaterial("Font.mat");
    Tovak::Material* instance = Tovak::Material::GetInstantiated(material, &text, true);
    // Storing the instance makes the next read start from it. When GetInstantiated gives back the
    // same pointer, there is nothing to store and the setter is skipped.
    if (instance != material)
        text.SetMaterial(instance);
    return Wrap(instance);
}

void GUIText_Set_Custom_PropMaterial(MonoObject* self, MonoObject* value)
{
    GUIText& text = ScriptingReceiver<GUIText>(self);
    // The material is resolved to a live object here, so a destroyed one becomes nullptr. The font
    // setter below works differently and keeps the bare ID.
    text.SetMaterial(value != nullptr ? ScriptingObjectToObject<Tovak::Material>(value) : nullptr);
}

// The offset goes out through a pointer slot, and the matching setter takes a pointer too, so the
// struct never crosses the border by value.
void GUIText_CUSTOM_Internal_GetPixelOffset(MonoObject* self, ScriptingVector2* value)
{
    const Vector2f& offset = ScriptingReceiver<GUIText>(self).GetPixelOffset();
    *value = ScriptingVector2{offset.x, offset.y};
}

void GUIText_CUSTOM_INTERNAL_CALL_Internal_SetPixelOffset(MonoObject* self, const ScriptingVector2* value)
{
    GUIText& text = ScriptingReceiver<GUIText>(self);
    text.SetPixelOffset(Vector2f(value->x, value->y));
}

MonoObject* GUIText_Get_Custom_PropFont(MonoObject* self)
{
    // Passing through Wrap means a null font pointer is returned to the script as null.
    return Wrap(ScriptingReceiver<GUIText>(self).GetFont());
}

// The carried instance ID, unchecked: a destroyed font reads as the built-in one later.
void GUIText_Set_Custom_PropFont(MonoObject* self, MonoObject* value)
{
    GUIText& text = ScriptingReceiver<GUIText>(self);
    // Null is stored as ID 0, so clearing the font and setting one go through the same setter.
    text.SetFont(value != nullptr ? GetScriptingWrapperInstanceID(value) : 0);
}

int GUIText_Get_Custom_PropAlignment(MonoObject* self)
{
    return ScriptingReceiver<GUIText>(self).GetAlignment();
}

void GUIText_Set_Custom_PropAlignment(MonoObject* self, int value)
{
    // The cast keeps the low 16 bits: 2 stays 2, while 65537 would arrive as 1. The managed enum
    // values therefore have to fit in 16 bits.
    ScriptingReceiver<GUIText>(self).SetAlignment(static_cast<int16_t>(value));
}

int GUIText_Get_Custom_PropAnchor(MonoObject* self)
{
    return ScriptingReceiver<GUIText>(self).GetAnchor();
}

void GUIText_Set_Custom_PropAnchor(MonoObject* self, int value)
{
    // Narrowed to 16 bits in the same way as the alignment.
    ScriptingReceiver<GUIText>(self).SetAnchor(static_cast<int16_t>(value));
}

float GUIText_Get_Custom_PropLineSpacing(MonoObject* self)
{
    return ScriptingReceiver<GUIText>(self).GetLineSpacing();
}

void GUIText_Set_Custom_PropLineSpacing(MonoObject* self, float value)
{
    // Passed on unchanged, as are tab size, font size and font style below; any limit on these
    // values has to come from GUIText.
    ScriptingReceiver<GUIText>(self).SetLineSpacing(value);
}

float GUIText_Get_Custom_PropTabSize(MonoObject* self)
{
    return ScriptingReceiver<GUIText>(self).GetTabSize();
}

void GUIText_Set_Custom_PropTabSize(MonoObject* self, float value)
{
    ScriptingReceiver<GUIText>(self).SetTabSize(value);
}

int GUIText_Get_Custom_PropFontSize(MonoObject* self)
{
    return ScriptingReceiver<GUIText>(self).GetFontSize();
}

void GUIText_Set_Custom_PropFontSize(MonoObject* self, int value)
{
    ScriptingReceiver<GUIText>(self).SetFontSize(value);
}

int GUIText_Get_Custom_PropFontStyle(MonoObject* self)
{
    return ScriptingReceiver<GUIText>(self).GetFontStyle();
}

void GUIText_Set_Custom_PropFontStyle(MonoObject* self, int value)
{
    // The style stays a full int, unlike alignment and anchor, which are narrowed before they are
    // stored.
    ScriptingReceiver<GUIText>(self).SetFontStyle(value);
}

// The INTERNAL_CALL_ prefix is part of the managed method's name, so it must stay in the string.
// GetScreenRect takes its function as a template argument because the wrapper is generated for
// that one function.
const ScriptingInternalCall kGUIElementInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.GUIElement::INTERNAL_CALL_HitTest", &GUIElement_CUSTOM_INTERNAL_CALL_HitTest),
    MakeOutSlotInternalCall<&GUIElement_CUSTOM_GetScreenRect>("TovakEngine.GUIElement::GetScreenRect"),
};

// Kept apart from the GUIElement table even with a single entry, so each managed class can be
// fetched on its own.
const ScriptingInternalCall kGUILayerInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.GUILayer::INTERNAL_CALL_HitTest", &GUILayer_CUSTOM_INTERNAL_CALL_HitTest),
};

// Color and pixelInset use INTERNAL_ names because the managed property passes a struct by
// address; texture is a plain reference and binds directly to get_ and set_.
const ScriptingInternalCall kGUITextureInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.GUITexture::INTERNAL_get_color", &GUITexture_CUSTOM_INTERNAL_get_color),
    MakeScriptingInternalCall("TovakEngine.GUITexture::INTERNAL_set_color", &GUITexture_CUSTOM_INTERNAL_set_color),
    MakeScriptingInternalCall("TovakEngine.GUITexture::get_texture", &GUITexture_Get_Custom_PropTexture),
    MakeScriptingInternalCall("TovakEngine.GUITexture::set_texture", &GUITexture_Set_Custom_PropTexture),
    MakeScriptingInternalCall("TovakEngine.GUITexture::INTERNAL_get_pixelInset",
                              &GUITexture_CUSTOM_INTERNAL_get_pixelInset),
    MakeScriptingInternalCall("TovakEngine.GUITexture::INTERNAL_set_pixelInset",
                              &GUITexture_CUSTOM_INTERNAL_set_pixelInset),
};
// The three tables are counted together: 2 for GUIElement, 1 for GUILayer and 6 for GUITexture
// make 9. Moving an entry between them passes this check, while adding or dropping one does not.
static_assert(std::size(kGUIElementInternalCalls) + std::size(kGUILayerInternalCalls) +
                  std::size(kGUITextureInternalCalls) ==
              9);

// Ten properties with a getter and a setter each. An entry must pair the name with the function of
// the same direction, since a swapped pair is not caught by the count below.
const ScriptingInternalCall kGUITextInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.GUIText::get_text", &GUIText_Get_Custom_PropText),
    MakeScriptingInternalCall("TovakEngine.GUIText::set_text", &GUIText_Set_Custom_PropText),
    MakeScriptingInternalCall("TovakEngine.GUIText::get_material", &GUIText_Get_Custom_PropMaterial),
    MakeScriptingInternalCall("TovakEngine.GUIText::set_material", &GUIText_Set_Custom_PropMaterial),
    MakeScriptingInternalCall("TovakEngine.GUIText::Internal_GetPixelOffset", &GUIText_CUSTOM_Internal_GetPixelOffset),
    MakeScriptingInternalCall("TovakEngine.GUIText::INTERNAL_CALL_Internal_SetPixelOffset",
                              &GUIText_CUSTOM_INTERNAL_CALL_Internal_SetPixelOffset),
    MakeScriptingInternalCall("TovakEngine.GUIText::get_font", &GUIText_Get_Custom_PropFont),
    MakeScriptingInternalCall("TovakEngine.GUIText::set_font", &GUIText_Set_Custom_PropFont),
    MakeScriptingInternalCall("TovakEngine.GUIText::get_alignment", &GUIText_Get_Custom_PropAlignment),
    MakeScriptingInternalCall("TovakEngine.GUIText::set_alignment", &GUIText_Set_Custom_PropAlignment),
    MakeScriptingInternalCall("TovakEngine.GUIText::get_anchor", &GUIText_Get_Custom_PropAnchor),
    MakeScriptingInternalCall("TovakEngine.GUIText::set_anchor", &GUIText_Set_Custom_PropAnchor),
    MakeScriptingInternalCall("TovakEngine.GUIText::get_lineSpacing", &GUIText_Get_Custom_PropLineSpacing),
    MakeScriptingInternalCall("TovakEngine.GUIText::set_lineSpacing", &GUIText_Set_Custom_PropLineSpacing),
    MakeScriptingInternalCall("TovakEngine.GUIText::get_tabSize", &GUIText_Get_Custom_PropTabSize),
    MakeScriptingInternalCall("TovakEngine.GUIText::set_tabSize", &GUIText_Set_Custom_PropTabSize),
    MakeScriptingInternalCall("TovakEngine.GUIText::get_fontSize", &GUIText_Get_Custom_PropFontSize),
    MakeScriptingInternalCall("TovakEngine.GUIText::set_fontSize", &GUIText_Set_Custom_PropFontSize),
    MakeScriptingInternalCall("TovakEngine.GUIText::get_fontStyle", &GUIText_Get_Custom_PropFontStyle),
    MakeScriptingInternalCall("TovakEngine.GUIText::set_fontStyle", &GUIText_Set_Custom_PropFontStyle),
};
static_assert(std::size(kGUITextInternalCalls) == 20);
} // namespace

// This and the next three getters return views of static arrays, so the spans stay valid for the
// whole run.
std::span<const ScriptingInternalCall> GetGUIElementInternalCalls()
{
    return kGUIElementInternalCalls;
}

std::span<const ScriptingInternalCall> GetGUILayerInternalCalls()
{
    return kGUILayerInternalCalls;
}

std::span<const ScriptingInternalCall> GetGUITextureInternalCalls()
{
    return kGUITextureInternalCalls;
}

std::span<const ScriptingInternalCall> GetGUITextInternalCalls()
{
    return kGUITextInternalCalls;
}
