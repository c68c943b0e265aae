// GUI passes driven by the GUI manager's dispatcher with synthetic input events, its script calls
// pointing at the managed pass entry points, on the GUI native double.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/GUINativeDouble.h"
#include "tests/TestSupport/LogCapture.h"

using MonoBehaviourTesting::Scripts;

namespace
{
constexpr const char* kDispatchGuiSource = R"(
using TovakEngine;

public class FocusFields : MonoBehaviour
{
    public static string seen = "";
    void OnGUI()
    {
        string ids = "";
        for (int i = 0; i < 3; ++i)
            ids += (i == 0 ? "" : ",") + GUIUtility.AllocateControlID(GUIFocusKind.Keyboard);
        seen += (int)Event.current.type + ":" + ids + ";";
    }
    public static string Take() { string taken = seen; seen = ""; return taken; }
}

public class Quitter : MonoBehaviour
{
    public static string kind = "";
    void OnGUI()
    {
        if (Event.current.type == EventType.Layout)
            return;
        if (kind == "exit")
            GUIUtility.ExitGUIPass();
        if (kind == "wrapped")
            throw new System.Reflection.TargetInvocationException(new GUIExitException());
        throw new System.InvalidOperationException("not an exit");
    }
}
)";

MonoClass* DispatchEngineClass(const char* name)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoImage* image = common != nullptr && common->monoBehaviour != nullptr
                           ? mono_class_get_image(common->monoBehaviour)
                           : nullptr;
    return image != nullptr ? mono_class_from_name(image, "TovakEngine", name) : nullptr;
}

MonoMethod* DispatchMethod(const char* klass, const char* name, int arguments)
{
    return mono_class_get_method_from_name(DispatchEngineClass(klass), name, arguments);
}

MonoClassField* EventField(const char* name)
{
    return mono_class_get_field_from_name(DispatchEngineClass("Event"), name);
}

template <class T>
T DispatchStatic(const char* klass, const char* field)
{
    MonoClass* owner = DispatchEngineClass(klass);
    T value{};
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), owner), mono_class_get_field_from_name(owner, field),
                                &value);
    return value;
}

// What the natives will do around OnGUI: the managed event made from the record, the pass entry
// points, and the record's type read back. Control IDs restart at 1 in every pass, as the hint
// list gives a fixed declaration order.
bool HandleDispatchedGUIEvent(Behaviour& behaviour, InputEvent& record, bool usesLayout, bool layout, bool windows,
                              int mode)
{
    MonoBehaviour& script = static_cast<MonoBehaviour&>(behaviour);
    MonoObject* event = mono_object_new(mono_domain_get(), DispatchEngineClass("Event"));
    mono_runtime_object_init(event);
    mono_field_set_value(event, EventField("m_Type"), &record.type);
    mono_field_set_value(event, EventField("m_Modifiers"), &record.modifiers);
    mono_field_set_value(event, EventField("m_Character"), &record.character);
    mono_field_set_value(event, EventField("m_KeyCode"), &record.keyCode);
    MonoObject* list = script.GetGUIIDList();
    GUINativeDouble::Get().nextControlID = 1;

    int instanceID = script.GetInstanceID();
    MonoBoolean layoutUser = usesLayout;
    void* begin[] = {event, &mode, &instanceID, &layoutUser, list};
    mono_runtime_invoke(DispatchMethod("GUIUtility", "SetBeginGUIArguments", 5), nullptr, begin, nullptr);
    mono_runtime_invoke(DispatchMethod("GUIUtility", "BeginGUI", 0), nullptr, nullptr, nullptr);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(mono_class_get_method_from_name(mono_object_get_class(script.GetInstance()), "OnGUI", 0),
                        script.GetInstance(), nullptr, &exception);
    if (exception != nullptr)
    {
        void* thrown[] = {exception};
        MonoObject* closed =
            mono_runtime_invoke(DispatchMethod("GUIUtility", "EndGUIFromException", 1), nullptr, thrown, nullptr);
        if (!*static_cast<MonoBoolean*>(mono_object_unbox(closed)))
            LogScriptingException(exception, instanceID, "");
    }
    else
    {
        int layoutType = layout ? 1 : 0;
        MonoBoolean doWindows = windows;
        void* end[] = {&layoutType, &doWindows, list};
        mono_runtime_invoke(DispatchMethod("GUIUtility", "EndGUI", 3), nullptr, end, nullptr);
    }
    mono_field_get_value(event, EventField("m_Type"), &record.type);
    return record.type == InputEvent::kUsed;
}

GUIManagerScriptCalls DispatchScriptCalls()
{
    GUIManagerScriptCalls calls = GetDefaultGUIManagerScriptCalls();
    calls.handleGUIEvent = &HandleDispatchedGUIEvent;
    calls.modalTarget = nullptr;
    return calls;
}

InputEvent TabKey(bool shift)
{
    InputEvent key;
    key.type = InputEvent::kKeyDown;
    key.character = InputEvent::kTabCharacter;
    key.keyCode = 9;
    key.modifiers = shift ? InputEvent::kShift : 0;
    return key;
}

std::string TakeManagedText(Scripts& scripts, const char* className)
{
    MonoMethod* take = mono_class_get_method_from_name(scripts.Class("", className), "Take", 0);
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(mono_runtime_invoke(take, nullptr, nullptr, nullptr)));
}
} // namespace

// A layout user gets the layout pass first; Tab and Shift-Tab key-downs move keyboard focus over
// its focusable controls through the dispatcher's Tab search, wrapping at the ends.
TEST(GUIFoundationDispatch, TabKeysMoveFocusThroughTheDispatchedPasses)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kDispatchGuiSource));
        GUINativeDouble::RegisterWithRuntime();
        GUINativeDouble::Get().bools["GUIClip::get_enabled"] = true;
        ASSERT_NE(GetCommonScriptingClassesPtr()->idList, nullptr);
        ASSERT_NE(GetCommonScriptingClassesPtr()->beginTabControlSearch, nullptr);
        // The layout pass lays out at the screen's size.
        ScreenManager screen;
        screen.SetSize(480, 320);
        SetScreenManager(&screen);
        MonoBehaviour* fields = scripts.Behaviour("FocusFields");
        GUIManager manager(DispatchScriptCalls());
        manager.AddBehaviour(fields->GetGUINode());
        LogCapture log;

        const struct
        {
            bool shift;
            int focus;
        } steps[] = {{false, 1}, {false, 2}, {true, 1}, {true, 3}, {false, 1}};
        for (const auto& step : steps)
        {
            InputEvent key = TabKey(step.shift);
            manager.DispatchEvent(key, true);
            EXPECT_EQ(DispatchStatic<int>("GUIUtility", "s_KeyboardControl"), step.focus);
        }
        EXPECT_EQ(TakeManagedText(scripts, "FocusFields"), "8:1,2,3;4:1,2,3;8:1,2,3;4:1,2,3;8:1,2,3;4:1,2,3;"
                                                           "8:1,2,3;4:1,2,3;8:1,2,3;4:1,2,3;");
        // A press that no control uses takes the focus away, through the raw setter.
        InputEvent press;
        press.type = InputEvent::kMouseDown;
        manager.DispatchEvent(press, true);
        EXPECT_EQ(DispatchStatic<int>("GUIUtility", "s_KeyboardControl"), 0);
        EXPECT_EQ(TakeManagedText(scripts, "FocusFields"), "8:1,2,3;0:1,2,3;");

        // Every pass ended: no current event, no pass, no ID list.
        EXPECT_EQ(DispatchStatic<MonoObject*>("Event", "s_Current"), nullptr);
        EXPECT_EQ(DispatchStatic<MonoBoolean>("GUIUtility", "insideGUIPass"), 0);
        EXPECT_EQ(DispatchStatic<MonoObject*>("GUIUtility", "currentIDList"), nullptr);
        EXPECT_EQ(log.Entries().size(), 0u);
    });
}

// An OnGUI that throws a GUIExitException, or an exception wrapping one, ends its pass closed;
// any other exception leaves the pass as it was and is logged.
TEST(GUIFoundationDispatch, OnlyExitExceptionsCloseThePass)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kDispatchGuiSource));
        GUINativeDouble::RegisterWithRuntime();
        MonoBehaviour* quitter = scripts.Behaviour("Quitter");
        GUIManager manager(DispatchScriptCalls());
        manager.AddBehaviour(quitter->GetGUINode());
        MonoClassField* kind = mono_class_get_field_from_name(scripts.Class("", "Quitter"), "kind");
        MonoVTable* vtable = mono_class_vtable(mono_domain_get(), scripts.Class("", "Quitter"));

        for (const char* thrown : {"exit", "wrapped", "other"})
        {
            mono_field_static_set_value(vtable, kind, mono_string_new(mono_domain_get(), thrown));
            GUINativeDouble::Reset();
            LogCapture log;
            InputEvent press;
            press.type = InputEvent::kMouseDown;
            manager.DispatchEvent(press, true);
            const bool closes = std::string(thrown) != "other";
            EXPECT_EQ(DispatchStatic<MonoBoolean>("GUIUtility", "insideGUIPass") != 0, !closes) << thrown;
            // Closing through the exception leaves the current event alone.
            EXPECT_NE(DispatchStatic<MonoObject*>("Event", "s_Current"), nullptr) << thrown;
            EXPECT_EQ(GUINativeDouble::CallsOf("GUIClip::EndThroughException").size(), closes ? 1u : 0u) << thrown;
            // The exception's report is written whole to the console.
            EXPECT_EQ(log.Console().find("InvalidOperationException: not an exit") != std::string::npos, !closes)
                << thrown;
        }
    });
}
