#pragma once

// A fake on-screen keyboard for the managed GUI tests on the GUI native double: every keyboard a
// script opens is kept in a list the test types into. Registered for the whole test program,
// under the engine's internal-call names, before the runtime starts. The input-method composition
// comes from a test's own InputManager (CompositionInput), as the engine's binding reads it.

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "tests/TestSupport/TestObjects.h"

namespace GUIKeyboardDouble
{
struct Keyboard
{
    std::string text;
    int kind = 0;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool done = false;
};

inline std::vector<Keyboard>& Keyboards()
{
    static std::vector<Keyboard> keyboards;
    return keyboards;
}

struct ConstructorArguments
{
    MonoString* text;
    MonoString* textPlaceholder;
    int32_t keyboardType;
    int32_t autocorrection;
    int32_t multiline;
    int32_t secure;
    int32_t alert;
};

inline MonoClassField* HandleField(MonoObject* self)
{
    return mono_class_get_field_from_name(mono_object_get_class(self), "m_NativeHandle");
}

inline Keyboard* Of(MonoObject* self)
{
    intptr_t handle = 0;
    mono_field_get_value(self, HandleField(self), &handle);
    return handle > 0 && static_cast<size_t>(handle) <= Keyboards().size() ? &Keyboards()[handle - 1] : nullptr;
}

inline void Open(MonoObject* self, ConstructorArguments arguments)
{
    Keyboard keyboard;
    keyboard.text = ScriptingStringToUTF8(arguments.text);
    keyboard.kind = arguments.keyboardType;
    keyboard.autocorrection = arguments.autocorrection != 0;
    keyboard.multiline = arguments.multiline != 0;
    keyboard.secure = arguments.secure != 0;
    Keyboards().push_back(keyboard);
    intptr_t handle = static_cast<intptr_t>(Keyboards().size());
    mono_field_set_value(self, HandleField(self), &handle);
}
inline void Destroy(MonoObject*) {}
inline MonoString* GetText(MonoObject* self)
{
    Keyboard* keyboard = Of(self);
    return mono_string_new(mono_domain_get(), keyboard != nullptr ? keyboard->text.c_str() : "");
}
inline MonoBoolean GetDone(MonoObject* self)
{
    Keyboard* keyboard = Of(self);
    return keyboard != nullptr && keyboard->done;
}

inline const MonoTestRuntime::InternalCall kOpen("TovakEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
                                                 reinterpret_cast<const void*>(&Open));
inline const MonoTestRuntime::InternalCall kDestroy("TovakEngine.TouchScreenKeyboard::Destroy",
                                                    reinterpret_cast<const void*>(&Destroy));
inline const MonoTestRuntime::InternalCall kText("TovakEngine.TouchScreenKeyboard::get_text",
                                                 reinterpret_cast<const void*>(&GetText));
inline const MonoTestRuntime::InternalCall kDone("TovakEngine.TouchScreenKeyboard::get_done",
                                                 reinterpret_cast<const void*>(&GetDone));
// An input manager in the context for the length of a test, whose composition the test sets.
struct CompositionInput
{
    InputManager* input = nullptr;
    CompositionInput()
    {
        EnsureObjectModelInitialized();
        input = NewTestObject<InputManager>();
        SetManagerInContext(kInputManager, input);
    }
    ~CompositionInput()
    {
        SetManagerInContext(kInputManager, nullptr);
        DestroySingleObject(input);
    }
    CompositionInput(const CompositionInput&) = delete;
    CompositionInput& operator=(const CompositionInput&) = delete;
};
} // namespace GUIKeyboardDouble
