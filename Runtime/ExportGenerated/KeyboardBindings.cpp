/*
 * Implements the script calls of two managed keyboard classes, TouchScreenKeyboard and
 * iPhoneKeyboard, with one set of bodies. Each managed object holds a pointer to a native
 * OnScreenKeyboard: the constructor helper creates it, the instance calls look it up, and Destroy
 * deletes it. Functions that depend on the class are templates over a tag carrying its name.
 * Hide-input, autorotation, area and visibility take no object and are shared, so a setting made
 * through one class is seen through the other.
 */
#include "Runtime/ExportGenerated/KeyboardBindings.h"

#include <mono/metadata/object.h>

#include <cstdint>

#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// The managed constructor-arguments record, passed by value: the flags are 1 or 0.
struct KeyboardConstructorArguments
{
    // Field order and widths must match the managed record, since the whole struct arrives by
    // value. The flags stay 32-bit integers for that reason and become bool only in
    // InternalConstructorHelper.
    MonoString* text;
    MonoString* textPlaceholder;
    int32_t keyboardType;
    int32_t autocorrection;
    int32_t multiline;
    int32_t secure;
    int32_t alert;
};

// The tag's name must be the class name plus "Tag", because TOVAK_KEYBOARD_CALLS pastes it
// together. kName is the managed class whose handle is read and written.
struct TouchScreenKeyboardTag
{
    static constexpr const char* kName = "TouchScreenKeyboard";
};
struct iPhoneKeyboardTag
{
    static constexpr const char* kName = "iPhoneKeyboard";
};

template <class Class>
OnScreenKeyboard* KeyboardOf(MonoObject* self)
{
    // Gives null for a null object as well as for one without a native keyboard, so callers need
    // just one test.
    return self != nullptr ? static_cast<OnScreenKeyboard*>(GetNativePointerOfClass(self, Class::kName)) : nullptr;
}

template <class Class>
void SetHandle(MonoObject* self, OnScreenKeyboard* keyboard)
{
    // The handle lives in the first instance field of the named class, so that managed class must
    // keep its pointer field first.
    if (MonoClassField* field = FindFirstInstanceFieldOfClass(self, Class::kName))
    {
        // mono_field_set_value wants the address of the value for a pointer-sized field, hence the
        // local copy.
        void* handle = keyboard;
        mono_field_set_value(self, field, &handle);
    }
}

template <class Class>
void InternalConstructorHelper(MonoObject* self, KeyboardConstructorArguments arguments)
{
    if (self == nullptr)
        return;
    // Arguments are not in record order: the placeholder is second in the record but last here.
    auto* keyboard = new OnScreenKeyboard(ScriptingStringToStdString(arguments.text), arguments.keyboardType,
                                          arguments.autocorrection != 0, arguments.multiline != 0,
                                          arguments.secure != 0, arguments.alert != 0,
                                          ScriptingStringToStdString(arguments.textPlaceholder));
    SetHandle<Class>(self, keyboard);
}

// Frees the record only: a keyboard on screen stays there.
template <class Class>
void Destroy(MonoObject* self)
{
    if (OnScreenKeyboard* keyboard = KeyboardOf<Class>(self))
    {
        // The handle is cleared before the delete, so the managed object never points at freed
        // memory and a second Destroy finds null and does nothing.
        SetHandle<Class>(self, nullptr);
        delete keyboard;
    }
}

template <class Class>
MonoString* GetText(MonoObject* self)
{
    OnScreenKeyboard* keyboard = KeyboardOf<Class>(self);
    // Without a native keyboard the script gets an empty string, not null.
    return CreateScriptingStringFromStd(keyboard != nullptr ? keyboard->GetText() : std::string());
}

template <class Class>
void SetText(MonoObject* self, MonoString* text)
{
    if (OnScreenKeyboard* keyboard = KeyboardOf<Class>(self))
        keyboard->SetText(ScriptingStringToStdString(text));
}

template <class Class>
bool GetActive(MonoObject* self)
{
    OnScreenKeyboard* keyboard = KeyboardOf<Class>(self);
    return keyboard != nullptr && keyboard->IsActive();
}

template <class Class>
void SetActive(MonoObject* self, bool active)
{
    if (OnScreenKeyboard* keyboard = KeyboardOf<Class>(self))
        keyboard->SetActive(active);
}

template <class Class>
bool GetDone(MonoObject* self)
{
    OnScreenKeyboard* keyboard = KeyboardOf<Class>(self);
    // A destroyed keyboard reports false here and in GetActive, so a script waiting for done must
    // not destroy it first.
    return keyboard != nullptr && keyboard->IsDone();
}

bool GetHideInput()
{
    return GetKeyboardHideInput();
}

void SetHideInput(bool hide)
{
    SetKeyboardHideInput(hide);
}

template <int Orientation>
bool GetAutorotation()
{
    // The orientation is a template argument because the script call carries none: 1 portrait, 2
    // upside down, 3 landscape left, 4 landscape right.
    return GetKeyboardAutorotation(Orientation);
}

template <int Orientation>
void SetAutorotation(bool allowed)
{
    SetKeyboardAutorotation(Orientation, allowed);
}

Rectf GetArea()
{
    // Returned by value as a struct, so the table binds it with MakeOutSlotInternalCall, unlike
    // the other entries.
    return GetKeyboardArea();
}

bool GetVisible()
{
    return IsKeyboardVisible();
}

// Expands to a full table body for one class. With iPhoneKeyboard, get_text becomes
// "TovakEngine.iPhoneKeyboard::get_text" bound to GetText<iPhoneKeyboardTag>.
#define TOVAK_KEYBOARD_CALLS(Class)                                                                                \
    MakeScriptingInternalCall("TovakEngine." #Class "::" #Class "_InternalConstructorHelper",                     \
                              &InternalConstructorHelper<Class##Tag>),                                           \
        MakeScriptingInternalCall("TovakEngine." #Class "::Destroy", &Destroy<Class##Tag>),                      \
        MakeScriptingInternalCall("TovakEngine." #Class "::get_text", &GetText<Class##Tag>),                     \
        MakeScriptingInternalCall("TovakEngine." #Class "::set_text", &SetText<Class##Tag>),                     \
        MakeScriptingInternalCall("TovakEngine." #Class "::get_hideInput", &GetHideInput),                         \
        MakeScriptingInternalCall("TovakEngine." #Class "::set_hideInput", &SetHideInput),                         \
        MakeScriptingInternalCall("TovakEngine." #Class "::get_active", &GetActive<Class##Tag>),                 \
        MakeScriptingInternalCall("TovakEngine." #Class "::set_active", &SetActive<Class##Tag>),                 \
        MakeScriptingInternalCall("TovakEngine." #Class "::get_done", &GetDone<Class##Tag>),                     \
        MakeOutSlotInternalCall<&GetArea>("TovakEngine." #Class "::get_area"),                                     \
        MakeScriptingInternalCall("TovakEngine." #Class "::get_visible", &GetVisible),                             \
        MakeScriptingInternalCall("TovakEngine." #Class "::get_autorotateToPortrait", &GetAutorotation<1>),        \
        MakeScriptingInternalCall("TovakEngine." #Class "::set_autorotateToPortrait", &SetAutorotation<1>),        \
        MakeScriptingInternalCall("TovakEngine." #Class "::get_autorotateToPortraitUpsideDown", &GetAutorotation<2>), \
        MakeScriptingInternalCall("TovakEngine." #Class "::set_autorotateToPortraitUpsideDown", &SetAutorotation<2>), \
        MakeScriptingInternalCall("TovakEngine." #Class "::get_autorotateToLandscapeLeft", &GetAutorotation<3>),   \
        MakeScriptingInternalCall("TovakEngine." #Class "::set_autorotateToLandscapeLeft", &SetAutorotation<3>),   \
        MakeScriptingInternalCall("TovakEngine." #Class "::get_autorotateToLandscapeRight", &GetAutorotation<4>),  \
        MakeScriptingInternalCall("TovakEngine." #Class "::set_autorotateToLandscapeRight", &SetAutorotation<4>)

// Both tables come from the same macro, so a call added there appears in both classes and needs a
// managed declaration in each.
const ScriptingInternalCall kTouchScreenKeyboardCalls[] = {TOVAK_KEYBOARD_CALLS(TouchScreenKeyboard)};
const ScriptingInternalCall kiPhoneKeyboardCalls[] = {TOVAK_KEYBOARD_CALLS(iPhoneKeyboard)};

#undef TOVAK_KEYBOARD_CALLS
} // namespace

std::span<const ScriptingInternalCall> GetTouchScreenKeyboardInternalCalls()
{
    return kTouchScreenKeyboardCalls;
}

std::span<const ScriptingInternalCall> GetiPhoneKeyboardInternalCalls()
{
    return kiPhoneKeyboardCalls;
}
