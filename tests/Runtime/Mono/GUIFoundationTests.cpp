// The managed GUI foundation on the GUI native double: control IDs, focus, the Tab search,
// state objects, the pass, the matrix helpers, Event and its key strings, and the clip front.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/ExportGenerated/DebugBindings.h"
#include "Runtime/Misc/InputEvent.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/ManagedCall.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/GUINativeDouble.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

namespace
{
// Scenarios written against the public GUI API; each answers a text the tests compare.
constexpr const char* kGuiProbeSource = R"(
using System;
using System.Globalization;
using System.Threading;
using TovakEngine;

namespace GuiProbes {
public class GuiProbeBase {}
public class GuiProbeDerived : GuiProbeBase {}
public class GuiProbeOther {}

public class GuiProbeListener : GUIFocusListener
{
    public static string trace = "";
    public string name = "?";
    public void FocusGained() { trace += name + "+;"; }
    public void FocusLost() { trace += name + "-;"; }
}

public static class GuiProbe
{
    static string Run(Func<string> body)
    {
        try { return body(); }
        catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
    }

    public static string Allocate(int count, int focus)
    {
        return Run(() => {
            string ids = "";
            for (int i = 0; i < count; ++i)
                ids += (ids.Length == 0 ? "" : ",") + GUIUtility.AllocateControlID((GUIFocusKind)focus);
            return ids;
        });
    }

    public static string AllocateWithRect(float x, int focus)
    {
        return Run(() => GUIUtility.AllocateControlID((GUIFocusKind)focus, new Rect(x, 0, 10, 10)).ToString());
    }

    public static string AllocateContent(string text)
    {
        return Run(() => {
            int id = GUIUtility.AllocateControlID(new GUIControlContent(text), GUIFocusKind.Pointer);
            int expected = string.IsNullOrEmpty(text) ? 0 : unchecked(text.GetHashCode() * 37);
            return id + " " + expected;
        });
    }

    public static string NameAndFocus(string name, bool focus)
    {
        return Run(() => {
            GUI.SetNextControlName(name);
            int id = GUIUtility.AllocateControlID(GUIFocusKind.Keyboard);
            if (focus)
                GUIUtility.keyboardControl = id;
            return id + " '" + GUI.GetNameOfFocusedControl() + "'";
        });
    }

    public static string FocusByName(string name)
    {
        return Run(() => { GUI.FocusControl(name); return GUIUtility.keyboardControl.ToString(); });
    }

    public static string Listeners(int first, int second)
    {
        return Run(() => {
            GuiProbeListener.trace = "";
            ((GuiProbeListener)GUIUtility.ObtainStateObject(typeof(GuiProbeListener), first)).name = "A";
            ((GuiProbeListener)GUIUtility.ObtainStateObject(typeof(GuiProbeListener), second)).name = "B";
            GUIUtility.keyboardControl = first;
            GUIUtility.keyboardControl = first;
            GUIUtility.keyboardControl = second;
            return GuiProbeListener.trace;
        });
    }

    public static string StateObjects(int id)
    {
        return Run(() => {
            object a = GUIUtility.ObtainStateObject(typeof(GuiProbeDerived), id);
            bool same = ReferenceEquals(a, GUIUtility.ObtainStateObject(typeof(GuiProbeDerived), id));
            bool peekBase = ReferenceEquals(a, GUIUtility.PeekStateObject(typeof(GuiProbeBase), id));
            bool peekOther = GUIUtility.PeekStateObject(typeof(GuiProbeOther), id) == null;
            object b = GUIUtility.ObtainStateObject(typeof(GuiProbeBase), id);
            bool replaced = !ReferenceEquals(a, b) && b.GetType() == typeof(GuiProbeBase);
            bool peekGone = GUIUtility.PeekStateObject(typeof(GuiProbeDerived), id) == null;
            return same + " " + peekBase + " " + peekOther + " " + replaced + " " + peekGone;
        });
    }

    public static string PeekState(int id)
    {
        return Run(() => (GUIUtility.PeekStateObject(typeof(object), id) == null).ToString());
    }

    public static string Rotate(float angle, float x, float y)
    {
        return Run(() => { GUIUtility.RotateGUIAround(angle, new Vector2(x, y)); return "ok"; });
    }

    public static string Scale(float sx, float sy, float x, float y)
    {
        return Run(() => { GUIUtility.ScaleGUIAround(new Vector2(sx, sy), new Vector2(x, y)); return "ok"; });
    }

    public static void Throw(string kind)
    {
        if (kind == "exit")
            GUIUtility.ExitGUIPass();
        if (kind == "wrapped")
            throw new System.Reflection.TargetInvocationException(new GUIExitException());
        throw new InvalidOperationException("not an exit");
    }

    // --- Event ---

    static string Describe(Event e)
    {
        return e.storedType + "/" + (int)e.keyCode + "/" + (int)e.character + "/" + (int)e.modifiers;
    }

    public static string KeyString(string key, string culture)
    {
        CultureInfo previous = Thread.CurrentThread.CurrentCulture;
        Thread.CurrentThread.CurrentCulture = culture.Length == 0 ? CultureInfo.InvariantCulture : new CultureInfo(culture);
        try { return Run(() => Describe(Event.FromKeyString(key))); }
        finally { Thread.CurrentThread.CurrentCulture = previous; }
    }

    public static string TurkishCasingDiffers()
    {
        return ("INSERT".ToLower(new CultureInfo("tr-TR")) != "insert").ToString();
    }

    public static string EffectiveTypes(bool guiEnabled, bool current)
    {
        return Run(() => {
            GUI.enabled = guiEnabled;
            string types = "";
            Event e = new Event();
            Event.current = current ? e : new Event();
            for (int t = 0; t <= 15; ++t)
            {
                e.storedType = (EventType)t;
                types += (types.Length == 0 ? "" : ",") + (int)e.type;
            }
            GUI.enabled = true;
            return types;
        });
    }

    // The keyboard control is the test's to set.
    public static string TypeForControl(int stored, bool guiEnabled, int hot, int control)
    {
        return Run(() => {
            GUI.enabled = guiEnabled;
            Event e = new Event();
            e.storedType = (EventType)stored;
            Event.current = e;
            GUIUtility.hotControl = hot;
            int type = (int)e.TypeForControl(control);
            GUI.enabled = true;
            GUIUtility.hotControl = 0;
            Event.current = null;
            return type.ToString();
        });
    }

    public static string Equality()
    {
        return Run(() => {
            Event.current = null;
            Event r1 = new Event(); r1.storedType = EventType.Repaint;
            Event r2 = new Event(); r2.storedType = EventType.Repaint;
            Event a1 = Event.FromKeyString("a");
            Event a2 = Event.FromKeyString("a");
            Event b = Event.FromKeyString("b");
            Event m1 = new Event(); m1.mousePosition = new Vector2(3, 4);
            Event m2 = new Event(); m2.mousePosition = new Vector2(3, 4);
            return r1.Equals(r2) + " " + r1.Equals(r1) + " " + a1.Equals(a2) + " " +
                   (a1.GetHashCode() == a2.GetHashCode()) + " " + a1.Equals(b) + " " + m1.Equals(m2) + " " +
                   a1.Equals(null) + " " + a1.Equals("a") + " " + (a1.GetHashCode() == 37 * 97) + " " +
                   (m1.GetHashCode() == 37 * new Vector2(3, 4).GetHashCode());
        });
    }

    public static string Modifiers()
    {
        Event e = Event.FromKeyString("#a");
        e.modifier16 = true;
        string set = ((int)e.modifiers).ToString() + e.shift + e.modifier16;
        e.modifier16 = false;
        e.shift = false;
        e.modifier8 = true;
        e.pointerRay = new Ray(new Vector3(5, 5, 5), new Vector3(1, 0, 0));
        Ray ray = e.pointerRay;
        return set + " " + (int)e.modifiers + " " + e.functionKey + " " + ray.origin.ToString("F0") + " " +
               ray.direction.ToString("F0");
    }

    public static string Texts()
    {
        Event.current = null;
        Event key = Event.FromKeyString("#a");
        Event mouse = new Event(); mouse.mousePosition = new Vector2(1.5f, 2);
        Event repaint = new Event(); repaint.storedType = EventType.Repaint;
        return key + "|" + Event.FromKeyString("a") + "|" + mouse + "|" + repaint;
    }

    public static string CommandNames()
    {
        Event e = new Event();
        e.commandName = "Copy";
        string read = e.commandName;
        e.commandName = "Paste";
        Event copy = new Event(e);
        Event unnamed = new Event();
        var finalize = typeof(Event).GetMethod("Finalize",
            System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic);
        finalize.Invoke(e, null);
        finalize.Invoke(unnamed, null);
        GC.SuppressFinalize(e);
        GC.SuppressFinalize(unnamed);
        GC.SuppressFinalize(copy);
        return read + " " + (e.commandName ?? "<null>");
    }

    public static string ClipMembers()
    {
        return Run(() => {
            GUIClip.Push(new Rect(1, 2, 3, 4));
            GUIClip.Push(new Rect(5, 6, 7, 8), new Vector2(9, 10));
            Event e = Event.current;
            GUIClip.Pop(e, e.type);
            GUIClip.Reapply(e, e.type);
            GUIClip.SetMatrix(e, e.type, Matrix4x4.identity);
            GUIClip.GetMatrix();
            GUIClip.Clip(new Vector2(1, 2));
            GUIClip.Unclip(new Vector2(3, 4));
            GUIClip.Clip(new Rect(1, 2, 3, 4));
            GUIClip.Unclip(new Rect(5, 6, 7, 8));
            Rect top = GUIClip.topmostRect;
            Rect visible = GUIClip.visibleRect;
            GUIClip.enabled = true;
            bool enabled = GUIClip.enabled;
            GUIClip.SetGUIClipRect(new Rect(0, 0, 2, 2));
            GUIClip.SetAbsoluteGUIScroll(new Vector2(7, 8));
            GUIClip.SetAbsoluteMousePosition(new Vector2(9, 9));
            Vector2 absolute = GUIClip.GetAbsoluteMousePosition();
            return top.x + " " + visible.width + " " + enabled + " " + absolute.x + " " +
                   GUIUtility.GUIToScreenPoint(new Vector2(4, 5)).y + " " + GUIUtility.ScreenToGUIPoint(new Vector2(6, 7)).x;
        });
    }
}
}
)";

// Run in the probe answers a caught exception as its type name, a colon and its message. The tests
// look for this text at position 0 with rfind, so the runtime's own message wording after the
// colon plays no part.
constexpr const char* kGUINullReference = "NullReferenceException";

// The probe class; null when the fixture failed to compile or load.
MonoClass* GuiProbeClass()
{
    // The function-local static compiles the source on the first call and keeps the result for the
    // rest of the process, a null included. A failed compile is therefore not retried; SetUp
    // asserts on it before each case.
    static MonoClass* probe = ManagedFixture::CompileAndLoadClass("GUIFoundationProbe", kGuiProbeSource, "GuiProbes", "GuiProbe");
    return probe;
}

// Class names are passed without a namespace here, whereas the parameter types in the method
// signatures further down are written in full, as in TovakEngine.Event.
MonoClass* GuiEngineClass(const char* name)
{
    return MonoTestRuntime::Get().FindClass(name);
}

MonoString* GuiString(const char* text)
{
    // A null pointer becomes a null managed reference and not an empty string. The key string
    // cases rely on the difference: they run both "" and null.
    return text != nullptr ? mono_string_new(MonoTestRuntime::Get().Domain(), text) : nullptr;
}

// Runs one static probe method and reduces the outcome to a single text. Most probes wrap their
// body in Run, so their exceptions come back as ordinary text; one that escapes, as it could from
// Modifiers or Texts, comes back through raised. Either way a comparison with the expected text
// fails and shows the exception.
std::string GuiProbe(const std::string& member, std::vector<void*> args = {})
{
    ManagedOutcome outcome = CallManaged(GuiProbeClass(), member, nullptr, std::move(args));
    return outcome.raised.empty() ? outcome.Text() : outcome.raised;
}

// Unlike GuiProbe this hands back the whole outcome, so a caller can check raised apart from the
// result. The member is given with its parameter types where it has any, written as Mono's method
// descriptions write them: int, bool, single, string.
ManagedOutcome GuiCall(const char* klass, const std::string& member, std::vector<void*> args = {})
{
    return CallManaged(GuiEngineClass(klass), member, nullptr, std::move(args));
}

// The ASSERT leaves only this helper, not the calling test, so a misspelt field is reported as a
// failure while the caller carries on with the field unchanged.
void SetGuiStatic(const char* klass, const char* field, void* value)
{
    MonoClass* owner = GuiEngineClass(klass);
    MonoClassField* found = mono_class_get_field_from_name(owner, field);
    ASSERT_NE(found, nullptr) << klass << "." << field;
    mono_field_static_set_value(mono_class_vtable(MonoTestRuntime::Get().Domain(), owner), found, value);
}

// T has to match the width of the managed field, because the runtime copies the field's bytes
// straight into value: int for an ID, MonoBoolean for a bool, a MonoObject pointer for a
// reference. A bool in place of MonoBoolean would depend on the compiler's own choice of size.
template <class T>
T GetGuiStatic(const char* klass, const char* field)
{
    MonoClass* owner = GuiEngineClass(klass);
    T value{};
    mono_field_static_get_value(mono_class_vtable(MonoTestRuntime::Get().Domain(), owner),
                                mono_class_get_field_from_name(owner, field), &value);
    return value;
}

// The managed constructor runs first and the type is written over its result, so the other fields
// hold what the constructor gives them. Writing m_Type directly sets the stored type, not the
// effective one that the type property works out.
MonoObject* NewGuiEvent(int type)
{
    MonoObject* event = mono_object_new(MonoTestRuntime::Get().Domain(), GuiEngineClass("Event"));
    mono_runtime_object_init(event);
    mono_field_set_value(event, mono_class_get_field_from_name(GuiEngineClass("Event"), "m_Type"), &type);
    return event;
}

// The native handle is just a number that the tests choose. The double writes it into its records
// as decimal text, which lets a case recognise its own list: 0x77 shows up as "handle 119".
MonoObject* NewGuiIDList(intptr_t nativeList)
{
    MonoObject* list = mono_object_new(MonoTestRuntime::Get().Domain(), GuiEngineClass("IDList"));
    mono_runtime_object_init(list);
    mono_field_set_value(list, mono_class_get_field_from_name(GuiEngineClass("IDList"), "nativeHandle"), &nativeList);
    return list;
}

// The IDs of the list's keyboard focus list.
std::string GuiFocusList(MonoObject* list)
{
    // For a reference field the runtime writes the object pointer itself into focus, so the
    // address of a pointer is passed. The focus list belongs to the managed ID list and can be
    // read after the pass has ended, which is how the tests use it.
    MonoObject* focus = nullptr;
    mono_field_get_value(list, mono_class_get_field_from_name(GuiEngineClass("IDList"), "keyboardFocusList"), &focus);
    MonoClass* listClass = mono_object_get_class(focus);
    // ToArray is looked up on the class of the object itself, so the element type is already
    // settled and no generic type has to be built here. The resulting array is read as ints and
    // joined with commas, so an empty list gives "".
    MonoObject* array = mono_runtime_invoke(mono_class_get_method_from_name(listClass, "ToArray", 0), focus, nullptr,
                                            nullptr);
    std::string ids;
    auto* values = reinterpret_cast<MonoArray*>(array);
    for (uintptr_t i = 0; i < mono_array_length(values); ++i)
        ids += (ids.empty() ? "" : ",") + std::to_string(mono_array_get(values, int, i));
    return ids;
}

// Opens a pass in the two steps the managed side expects: first the event, instance ID and ID list
// are handed over, then BeginGUI starts the pass on them. The instance ID is what the native side
// is later told when keyboard focus changes, so cases that check it pass a number of their own,
// such as 77 or 55.
void BeginGuiPass(MonoObject* event, MonoObject* list, int instanceID = 42)
{
    int skinMode = 0;
    MonoBoolean usesLayout = 0;
    ASSERT_EQ(GuiCall("GUIUtility",
                      "SetBeginGUIArguments(TovakEngine.Event,int,int,bool,TovakEngine.IDList)",
                      {event, &skinMode, &instanceID, &usesLayout, list})
                  .raised,
              "");
    // Both calls use ASSERT, which returns from this helper alone. If the arguments are refused,
    // BeginGUI is not called and the test goes on outside a pass.
    ASSERT_EQ(GuiCall("GUIUtility", "BeginGUI()").raised, "");
}

// Closes the pass with the same list it was opened with. EXPECT is enough here: nothing in the
// helper follows the call, and the cases check the resulting state themselves.
void EndGuiPass(MonoObject* list)
{
    int layoutType = 0;
    MonoBoolean windows = 0;
    EXPECT_EQ(GuiCall("GUIUtility", "EndGUI(int,bool,TovakEngine.IDList)", {&layoutType, &windows, list}).raised, "");
}

// Every case starts outside a pass with no hot or focused control, a fresh double and the
// clip reading as enabled.
class GUIFoundation : public ::testing::Test
{
protected:
    // The managed statics live as long as the runtime, which the cases share, so one that stops
    // halfway through a pass would leave its event, ID list and flags to the next. SetUp writes
    // them back directly instead of calling managed code, which could itself depend on the state
    // being repaired.
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the cases can use the
        // runtime and the probe class without checking them again.
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        ASSERT_NE(GuiProbeClass(), nullptr);
        GUINativeDouble::Reset();
        // This has to follow Reset, which drops the prepared answers. A case that calls Reset
        // again later therefore runs with the clip reading as disabled, and its pointer presses
        // then read as Ignore.
        GUINativeDouble::Get().bools["GUIClip::get_enabled"] = true;
        // Reference fields take the object itself, value fields the value's address.
        SetGuiStatic("Event", "s_Current", nullptr);
        SetGuiStatic("GUIUtility", "currentIDList", nullptr);
        int zero = 0;
        // The hot and the focused control are plain ints, and 0 stands for no control in both.
        SetGuiStatic("GUIUtility", "s_HotControl", &zero);
        SetGuiStatic("GUIUtility", "s_KeyboardControl", &zero);
        MonoBoolean no = 0;
        // Left at true by a case that stopped inside a pass, this flag would let calls through
        // that must be refused outside one.
        SetGuiStatic("GUIUtility", "insideGUIPass", &no);
        MonoBoolean yes = 1;
        SetGuiStatic("GUI", "s_Enabled", &yes);
        // A name waits here until a control is allocated to take it. One left over from an earlier
        // case would be bound to the first control of the next.
        SetGuiStatic("IDList", "nextControlName", nullptr);
    }

    // Writes the static field without going through the public keyboardControl setter, so no focus
    // listener is called and no native call is recorded. That keeps the double's records down to
    // what the code under test does.
    void SetKeyboardControl(int id) { SetGuiStatic("GUIUtility", "s_KeyboardControl", &id); }
    int KeyboardControl() { return GetGuiStatic<int>("GUIUtility", "s_KeyboardControl"); }
};
} // namespace


namespace
{
// Throws on the managed side and catches the exception as an object, so that it can be handed to
// EndGUIFromException. The kind "exit" goes through ExitGUIPass, "wrapped" puts an exit exception
// inside a TargetInvocationException, and other text gives an InvalidOperationException. If
// ExitGUIPass came back without throwing, the "exit" kind would fall through to that last one and
// fail its case.
MonoObject* GuiProbeException(const char* kind)
{
    MonoMethod* method = mono_class_get_method_from_name(GuiProbeClass(), "Throw", 1);
    MonoObject* exception = nullptr;
    void* args[] = {GuiString(kind)};
    // With an address for the exception, the runtime stores what was thrown there and returns
    // normally. It stays null if nothing was thrown, which the caller asserts against.
    mono_runtime_invoke(method, nullptr, args, &exception);
    return exception;
}

// Another test of this executable stands in for the managed log call; a case that reads the log
// binds the engine's own again in a fresh process, before anything has called it.
void BindEngineDebugLog()
{
    // The engine's table holds the functions for the Debug class; the loop picks the one name out
    // of it, so other Debug calls keep the binding they have.
    for (const ScriptingInternalCall& call : GetDebugInternalCalls())
        if (std::string(call.name) == "TovakEngine.Debug::Internal_Log")
            AddScriptingInternalCall(call.name, call.function);
}

bool GuiInsidePass()
{
    // The field is read at its managed width of one byte and compared with 0, not with 1.
    return GetGuiStatic<MonoBoolean>("GUIUtility", "insideGUIPass") != 0;
}

// A matrix of the double's records next to the expected one, column-major.
void ExpectGuiMatrix(const ScriptingMatrix4x4& actual, const std::vector<float>& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected[i], 1e-6f) << "element " << i;
}
} // namespace

// The internal calls the managed GUI declares are the natives' table, and the double binds each.
TEST_F(GUIFoundation, ExternsAreTheNativeTableWithOneDoubleEach)
{
    // The names have the form under which the runtime looks an internal call up: namespace, class,
    // two colons, method. Being a set, the list may stand in any order here, and a name entered
    // twice counts once.
    const std::set<std::string> expected = {
        "TovakEngine.GUI::INTERNAL_CALL_Internal_UpdateColors",
        "TovakEngine.GUI::Internal_SetEnabled",
        "TovakEngine.GUI::get_depth",
        "TovakEngine.GUI::set_depth",
        "TovakEngine.GUI::InitializeGUIClipTexture",
        "TovakEngine.GUI::get_blendMaterial",
        "TovakEngine.GUI::get_blitMaterial",
        "TovakEngine.GUI::get_usePageScrollbars",
        "TovakEngine.GUI::InternalRepaintEditorWindow",
        "TovakEngine.GUIClip::Begin",
        "TovakEngine.GUIClip::End",
        "TovakEngine.GUIClip::EndThroughException",
        "TovakEngine.GUIClip::INTERNAL_CALL_Push",
        "TovakEngine.GUIClip::Pop",
        "TovakEngine.GUIClip::Reapply",
        "TovakEngine.GUIClip::INTERNAL_CALL_SetMatrix",
        "TovakEngine.GUIClip::GetMatrix",
        "TovakEngine.GUIClip::INTERNAL_CALL_Clip_Vector2_icall",
        "TovakEngine.GUIClip::INTERNAL_CALL_Unclip_Vector2_icall",
        "TovakEngine.GUIClip::INTERNAL_CALL_Clip_Rect_icall",
        "TovakEngine.GUIClip::INTERNAL_CALL_Unclip_Rect_icall",
        "TovakEngine.GUIClip::get_topmostRect",
        "TovakEngine.GUIClip::get_visibleRect",
        "TovakEngine.GUIClip::get_enabled",
        "TovakEngine.GUIClip::set_enabled",
        "TovakEngine.GUIClip::INTERNAL_GetAbsoluteMousePosition",
        "TovakEngine.GUIClip::INTERNAL_CALL_SetAbsoluteMousePosition",
        "TovakEngine.GUIClip::INTERNAL_CALL_SetAbsoluteGUIScroll",
        "TovakEngine.GUIClip::INTERNAL_CALL_SetGUIClipRect",
        "TovakEngine.GUIUtility::GetInGameWindowsIDList",
        "TovakEngine.GUIUtility::SetKeyboardScriptInstanceID",
        "TovakEngine.GUIUtility::CurrentScriptHasKeyboardFocus",
        "TovakEngine.GUIUtility::GetKeyboardDirection",
        "TovakEngine.GUIUtility::SetKeyboardDirection",
        "TovakEngine.GUIUtility::SetHasKeyboardControl",
        "TovakEngine.GUIUtility::GetMouseUsed",
        "TovakEngine.GUIUtility::SetMouseUsed",
        "TovakEngine.GUIUtility::SetDidGUIWindowsEatLastEvent",
        "TovakEngine.GUIUtility::get_textFieldInput",
        "TovakEngine.GUIUtility::set_textFieldInput",
        "TovakEngine.GUIUtility::get_systemCopyBuffer",
        "TovakEngine.GUIUtility::set_systemCopyBuffer",
        "TovakEngine.GUIUtility::Internal_LoadSkin",
        "TovakEngine.GUIUtility::UpdateUndoName",
        "TovakEngine.GUIUtility::Internal_ExitGUI",
        "TovakEngine.IDList::ResetIdx",
        "TovakEngine.IDList::CalculateNextFromHintList",
        "TovakEngine.IDList::Internal_SkipToControlID",
        "TovakEngine.GUIStyle::Init",
        "TovakEngine.GUIStyle::Cleanup",
        "TovakEngine.GUIStyle::Internal_ApplyToCache",
        "TovakEngine.GUIStyle::SetDefaultFont",
        "TovakEngine.GUIStyle::Internal_GetLineHeight",
        "TovakEngine.GUIStyle::Internal_CalcSize",
        "TovakEngine.GUIStyle::Internal_CalcHeight",
        "TovakEngine.GUIStyle::Internal_CalcMinMaxWidth",
        "TovakEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition",
        "TovakEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex",
        "TovakEngine.GUIStyle::Internal_Draw",
        "TovakEngine.GUIStyle::Internal_DrawWithTextSelection",
        "TovakEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor",
        "TovakEngine.GUIStyle::Internal_GetCursorFlashOffset",
        "TovakEngine.GUIStyle::Internal_AnyTouchesOnScreen",
        "TovakEngine.GUISettings::Internal_GetCursorFlashSpeed",
        "TovakEngine.Event::CopyInternal",
        "TovakEngine.Event::ConvertCStringToString",
        "TovakEngine.Event::ConvertStringToCString",
    };
    // Every class of the managed GUI: only these seven declare internal calls.
    const std::set<std::string> declared = ExternMembersOf(
        {"GUI", "GUIClip", "GUIUtility", "IDList", "GUIStyle", "GUISettings", "Event", "GUISkin", "GUIStyleLook",
         "GUIEdgeInsets", "GUIControlContent", "GUITextEditor", "GUILayoutUtility", "GUIAutoLayout", "LayoutOption",
         "LayoutEntry", "LayoutGroup", "ScrollLayoutGroup", "WrappingContentEntry", "AspectEntry", "GridEntry",
         "CachedLayout", "LayoutWindowCall", "GUIWindow", "GUIWindowList", "WindowDragState", "ScrollViewState",
         "SliderHandler", "SliderDragState", "GUIFocusRecord", "GUIExitException", "UserAuthorizationDialog"});
    // Both checks are exact. A new extern has to be entered in the list above and given a double,
    // and one that is removed has to go from both, or one of the two comparisons fails.
    EXPECT_EQ(declared, expected);
    EXPECT_EQ(GUINativeDouble::RegisteredNames(), expected);
}

// The managed event is the native input record field for field, in order and width, so a native
// copy in or out through the runtime's offsets moves every field.
TEST_F(GUIFoundation, EventStorageIsTheInputEventRecord)
{
    InputEvent record;
    const char* base = reinterpret_cast<const char*>(&record);
    // Gives a member's distance in bytes from the start of the record, so the offsets come from
    // the compiler's real layout and are not typed in by hand.
    const auto at = [base](const void* member) { return static_cast<int>(static_cast<const char*>(member) - base); };
    // The command name is private: the pointer-aligned field after the key code.
    const size_t afterKeyCode = static_cast<size_t>(at(&record.keyCode)) + sizeof(record.keyCode);
    // Rounds the end of the key code up to the next pointer boundary. With 8-byte pointers an end
    // at 40 stays (40 + 7) / 8 * 8 = 40, while an end at 42 would move to 48.
    const int commandName = static_cast<int>((afterKeyCode + alignof(char*) - 1) / alignof(char*) * alignof(char*));
    // The offset above is computed, not read from the member, so this proves it: a pointer placed
    // there must end exactly at the end of the record. Another field after the command name, or
    // padding, would make the sum fall short.
    ASSERT_EQ(static_cast<size_t>(commandName) + sizeof(char*), sizeof(InputEvent));
    // Each pair is an offset and a size in bytes. The two vectors take 8 because they hold two
    // floats, and the character and the key code take 2 each. If nothing is padded, the fields
    // before the command name add up to 4 + 8 + 8 + 4 * 4 + 2 + 2 = 40 bytes.
    const std::vector<std::pair<int, int>> native = {
        {at(&record.type), 4},       {at(&record.mousePosition), 8}, {at(&record.delta), 8},
        {at(&record.button), 4},     {at(&record.modifiers), 4},     {at(&record.pressure), 4},
        {at(&record.clickCount), 4}, {at(&record.character), 2},     {at(&record.keyCode), 2},
        {commandName, static_cast<int>(sizeof(char*))},
    };

    MonoClass* klass = GuiEngineClass("Event");
    std::vector<std::pair<int, int>> managed;
    int first = -1;
    void* iterator = nullptr;
    // The iterator starts as null and is moved on by the runtime, which returns null after the
    // last field. The pairs are compared in the order it yields them, so a swap of two fields of
    // equal size shows through their offsets or their order.
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        // Static fields such as s_Current have no place inside an instance, and their offsets
        // would mix with those of the record.
        if (mono_field_get_flags(field) & 0x10) // static
            continue;
        int align = 0;
        const int size = mono_type_size(mono_field_get_type(field), &align);
        const int offset = static_cast<int>(mono_field_get_offset(field));
        // The runtime counts field offsets from the start of the object, header included, while
        // the native record has no header. Taking the first field's offset as the zero point makes
        // both sides comparable, whatever the size of the header.
        if (first < 0)
            first = offset;
        managed.emplace_back(offset - first, size);
    }
    EXPECT_EQ(managed, native);
    // The instance size includes the object header too, so the same offset is taken off. This
    // catches extra space behind the last field, which the list of pairs would not show.
    EXPECT_EQ(mono_class_instance_size(klass) - first, static_cast<int>(sizeof(InputEvent)));
}

TEST_F(GUIFoundation, ControlIDsComeFromTheHintListAndNoneDuringAUsedEvent)
{
    // Recorded in decimal by the double, hence "handle 119" in the expected arguments below.
    MonoObject* list = NewGuiIDList(0x77);
    BeginGuiPass(NewGuiEvent(InputEvent::kMouseDown), list);
    EXPECT_EQ(GUINativeDouble::CallsOf("IDList::ResetIdx").at(0).arguments, std::vector<std::string>{"handle 119"});
    // Value parameters are passed by address, so the numbers need variables that outlive the call.
    // The second one is the focus kind: 0 for pointer controls here and 1 for keyboard controls in
    // the cases below.
    int three = 3, pointer = 0;
    EXPECT_EQ(GuiProbe("Allocate(int,int)", {&three, &pointer}), "1,2,3");
    const std::vector<GUINativeDouble::Call> allocations = GUINativeDouble::CallsOf("IDList::CalculateNextFromHintList");
    ASSERT_EQ(allocations.size(), 3u);
    // The arguments are the list's native handle and the hint. AllocateControlID called with a
    // focus kind alone passes 0 as the hint.
    EXPECT_EQ(allocations[0].arguments, (std::vector<std::string>{"handle 119", "0"}));
    // A content's hint is its HintHash: 0 without text.
    for (const char* text : {"OK", ""})
    {
        // Cleared for each text, so that call 0 below belongs to this content and not to an
        // earlier allocation.
        GUINativeDouble::Reset();
        const std::string answer = GuiProbe("AllocateContent(string)", {GuiString(text)});
        // The probe answers the ID and the hint it expects, separated by a space; the part after
        // the space is kept, so "1 0" gives "0". The hint is worked out on the managed side as 37
        // times the string's hash code with wraparound, since the hash is the runtime's own and
        // should not be copied into C++.
        const std::string hint = answer.substr(answer.find(' ') + 1);
        EXPECT_EQ(GUINativeDouble::CallsOf("IDList::CalculateNextFromHintList").at(0).arguments.at(1), hint) << text;
    }
    EndGuiPass(list);

    // A used event allocates -1, binds no name and asks the natives nothing.
    BeginGuiPass(NewGuiEvent(InputEvent::kUsed), list);
    // BeginGUI makes native calls of its own. They are dropped here, so the empty list of names
    // checked below speaks for the allocations alone.
    GUINativeDouble::Reset();
    MonoBoolean focus = 0;
    EXPECT_EQ(GuiProbe("Allocate(int,int)", {&three, &pointer}), "-1,-1,-1");
    EXPECT_EQ(GuiProbe("NameAndFocus(string,bool)", {GuiString("unbound"), &focus}), "-1 ''");
    EXPECT_EQ(GUINativeDouble::Names(), "");
    // The -1 allocation did not use up the name, so it is still waiting for the next real control.
    EXPECT_NE(GetGuiStatic<MonoString*>("IDList", "nextControlName"), nullptr);
    EndGuiPass(list);
    // Puts the statics back in the middle of the case, above all the waiting name just checked,
    // and leaves no ID list for the last check.
    GUIFoundation::SetUp();

    // Outside a pass there is no ID list.
    EXPECT_EQ(GuiProbe("Allocate(int,int)", {&three, &pointer}).rfind(kGUINullReference, 0), 0u);
}

// Names bind in every pass, the layout pass too; the focused name is "" without focus.
TEST_F(GUIFoundation, NamedControlsBindInEveryPassAndFocusByName)
{
    MonoObject* list = NewGuiIDList(1);
    // Instance 77 differs from the default of 42, so the check on the native call below proves
    // that the number came from this pass.
    BeginGuiPass(NewGuiEvent(InputEvent::kLayout), list, 77);
    MonoBoolean focus = 1, noFocus = 0;
    // The answer is the new ID followed by the name of the control that has focus at that moment.
    // The first control takes the focus itself; the second is named but not focused, so the answer
    // still says 'field'.
    EXPECT_EQ(GuiProbe("NameAndFocus(string,bool)", {GuiString("field"), &focus}), "1 'field'");
    EXPECT_EQ(GuiProbe("NameAndFocus(string,bool)", {GuiString("other"), &noFocus}), "2 'field'");
    SetKeyboardControl(0);
    EXPECT_EQ(GuiCall("GUIUtility", "FocusedControlName()").Text(), "");
    // A negative value names no control either, and the lookup must answer "" for it just as it
    // does for 0.
    SetKeyboardControl(-2);
    EXPECT_EQ(GuiCall("GUIUtility", "FocusedControlName()").Text(), "");

    // Focusing by name tells the native side which script holds focus.
    GUINativeDouble::Reset();
    EXPECT_EQ(GuiProbe("FocusByName(string)", {GuiString("other")}), "2");
    EXPECT_EQ(GuiCall("GUIUtility", "FocusedControlName()").Text(), "other");
    const std::vector<GUINativeDouble::Call> told = GUINativeDouble::CallsOf("GUIUtility::SetKeyboardScriptInstanceID");
    // ASSERT, because back() on an empty vector is undefined. The check looks at the last call and
    // leaves open how many there were.
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().arguments, std::vector<std::string>{"77"});
    // An unknown name leaves the focus where it was, at 2 from the call before, and raises
    // nothing.
    EXPECT_EQ(GuiProbe("FocusByName(string)", {GuiString("nobody")}), "2");
    EndGuiPass(list);
}

// Focusable controls enter the focus list and the Tab search only in key-down passes with the
// GUI enabled; a layout pass empties the list.
TEST_F(GUIFoundation, FocusListIsFilledOnlyInEnabledKeyDownPasses)
{
    MonoObject* list = NewGuiIDList(1);
    // The focus kind 5 lies beyond the two values used elsewhere in these tests. It is passed to
    // show that such a kind counts as focusable.
    int two = 2, keyboard = 1, pointer = 0, beyond = 5;
    BeginGuiPass(NewGuiEvent(InputEvent::kKeyDown), list);
    EXPECT_EQ(GuiProbe("Allocate(int,int)", {&two, &keyboard}), "1,2");
    EXPECT_EQ(GuiProbe("Allocate(int,int)", {&two, &pointer}), "3,4");
    EXPECT_EQ(GuiProbe("Allocate(int,int)", {&two, &beyond}), "5,6");
    EndGuiPass(list);
    // Six IDs were handed out, but 3 and 4 are pointer controls and stay out of the list. An ID
    // therefore says nothing about a control's place in the focus order.
    EXPECT_EQ(GuiFocusList(list), "1,2,5,6");

    // Not in a layout pass, which empties the list, nor in a mouse pass.
    for (int type : {InputEvent::kLayout, InputEvent::kMouseDown})
    {
        BeginGuiPass(NewGuiEvent(type), list);
        GuiProbe("Allocate(int,int)", {&two, &keyboard});
        EndGuiPass(list);
        EXPECT_EQ(GuiFocusList(list), "") << type;
    }
    // Nor with the GUI disabled.
    BeginGuiPass(NewGuiEvent(InputEvent::kKeyDown), list);
    MonoBoolean off = 0;
    // Set directly in the static field and before the allocations, which read it. The list is
    // already empty from the passes above, so "" afterwards means that neither keyboard control
    // was entered.
    SetGuiStatic("GUI", "s_Enabled", &off);
    GuiProbe("Allocate(int,int)", {&two, &keyboard});
    EndGuiPass(list);
    EXPECT_EQ(GuiFocusList(list), "");

    // The focused control's rectangle is recorded.
    MonoBoolean on = 1;
    SetGuiStatic("GUI", "s_Enabled", &on);
    GUINativeDouble::Reset();
    // The focus must already be on the ID that the next allocation will receive, which is 1,
    // because the rectangle is kept for the control that matches the focus.
    SetKeyboardControl(1);
    BeginGuiPass(NewGuiEvent(InputEvent::kKeyDown), list);
    float x = 30.0f;
    EXPECT_EQ(GuiProbe("AllocateWithRect(single,int)", {&x, &keyboard}), "1");
    EndGuiPass(list);
    MonoObject* rects = nullptr;
    // The collection is a static of GUIUtility, not part of the pass, so it can be read after the
    // pass has ended. The runtime writes the reference into rects.
    mono_field_static_get_value(mono_class_vtable(MonoTestRuntime::Get().Domain(), GuiEngineClass("GUIUtility")),
                                mono_class_get_field_from_name(GuiEngineClass("GUIUtility"), "keyboardControlRects"),
                                &rects);
    ASSERT_NE(rects, nullptr);
    MonoMethod* count = mono_class_get_method_from_name(mono_object_get_class(rects), "get_Count", 0);
    // get_Count returns a boxed int, which is unboxed before use. At least 1 is asked for and not
    // exactly 1, so the check leaves open whether the collection holds other rectangles; the exact
    // 0 comes after ClearControlRects.
    EXPECT_GE(*static_cast<int*>(mono_object_unbox(mono_runtime_invoke(count, rects, nullptr, nullptr))), 1);
    EXPECT_EQ(GuiCall("GUIUtility", "ClearControlRects()").raised, "");
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(mono_runtime_invoke(count, rects, nullptr, nullptr))), 0);
}

// The Tab search over controls 1, 2, 3 of one key-down pass, by the focused control and the
// direction; the search writes the focus directly.
TEST_F(GUIFoundation, TabSearchWrapsAtEitherEnd)
{
    // One pass over three controls: the control focused before it, the direction given to the end
    // of the search, and the control expected to have focus afterwards.
    struct TabCase
    {
        int focused;
        int direction;
        int expected;
    };
    // With focus on 3 and direction 1, no control is allocated after the focused one, so the
    // search falls back to the first, 1. With focus on 1 and direction -1 none comes before it, so
    // the last, 3, is taken. In between, 2 goes to 3 or to 1.
    const TabCase cases[] = {
        {3, 1, 1},  // last -> first (after the focus nothing followed)
        {1, -1, 3}, // first -> last (nothing before the focus)
        {2, 1, 3},  {2, -1, 1}, {3, -1, 2}, {1, 1, 2},
        {0, 1, 1},  // no focus: the first
        {2, 0, 2},  // no direction: nothing
    };
    MonoObject* list = NewGuiIDList(1);
    for (const TabCase& tab : cases)
    {
        GUINativeDouble::Reset();
        // The steps follow the order the search needs: set the focus, begin the search, allocate
        // the controls in a key-down pass, then end the search. The allocations are compared with
        // the focus as they go by, so a focus set later would not be found among them.
        SetKeyboardControl(tab.focused);
        ASSERT_EQ(GuiCall("GUIUtility", "BeginTabControlSearch()").raised, "");
        BeginGuiPass(NewGuiEvent(InputEvent::kKeyDown), list);
        int three = 3, keyboard = 1;
        GuiProbe("Allocate(int,int)", {&three, &keyboard});
        EndGuiPass(list);
        int direction = tab.direction;
        // Called after the pass has been closed, so ending a search does not need a running pass.
        ASSERT_EQ(GuiCall("GUIUtility", "EndTabControlSearch(int)", {&direction}).raised, "");
        EXPECT_EQ(KeyboardControl(), tab.expected) << tab.focused << " " << tab.direction;
        // The new focus is written without the public setter, so the native side hears nothing of
        // it even where the focused control changed.
        EXPECT_EQ(GUINativeDouble::CallsOf("GUIUtility::SetKeyboardScriptInstanceID").size(), 0u);
    }

}

// Before any search since start: a log line with the direction, and the focus stays.
TEST_F(GUIFoundation, TabSearchEndWithoutASearchLogs)
{
    // Searches run by other cases leave managed state behind, and the log binding has to be
    // replaced before the first log call, so this needs a process of its own. The message repeats
    // the direction that was passed, -1, and the focus keeps the 2 set beforehand.
    EXPECT_IN_FRESH_PROCESS({
        BindEngineDebugLog();
        SetKeyboardControl(2);
        LogCapture log;
        int back = -1;
        EXPECT_EQ(GuiCall("GUIUtility", "EndTabControlSearch(int)", {&back}).raised, "");
        EXPECT_EQ(KeyboardControl(), 2);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "GUIUtility.EndTabControlSearch without a search (direction -1)");
    });
}

// Stepping over the focus list wraps, or hands the direction to the native side at the ends.
TEST_F(GUIFoundation, StepKeyboardFocusWrapsOrLeavesAtTheEnds)
{
    MonoObject* list = NewGuiIDList(1);
    BeginGuiPass(NewGuiEvent(InputEvent::kKeyDown), list);
    int three = 3, keyboard = 1;
    // Fills the focus list with 1, 2 and 3 once. The steps below all work on this list, which is
    // managed state and so survives the double's Reset.
    GuiProbe("Allocate(int,int)", {&three, &keyboard});
    // The field leave says whether a step past either end gives the focus up or wraps. A null
    // direction means that the native side must not be told anything.
    struct StepCase
    {
        int current;
        MonoBoolean forward;
        MonoBoolean leave;
        int expected;
        const char* direction;
    };
    // Stepping forward from 3 wraps to 1, and back from 1 to 3. A current ID that is not in the
    // list, -1 or 9, enters at the end the direction comes from: forward gives 1, backward 3. With
    // leave set, 3 forward hands "1" to the native side and 1 backward hands "-1", and no control
    // receives the focus.
    const StepCase cases[] = {
        {1, 1, 0, 2, nullptr}, {3, 1, 0, 1, nullptr}, {1, 0, 0, 3, nullptr}, {-1, 1, 0, 1, nullptr},
        {-1, 0, 0, 3, nullptr}, {9, 0, 0, 3, nullptr}, {3, 1, 1, 0, "1"}, {1, 0, 1, 0, "-1"},
    };
    for (const StepCase& step : cases)
    {
        GUINativeDouble::Reset();
        // The starting point of the step is the argument, not the focused control, so the focus is
        // set to 0 beforehand. What is read afterwards is then the outcome of this step and not a
        // remainder of the last one.
        SetKeyboardControl(0);
        int current = step.current;
        MonoBoolean forward = step.forward, leave = step.leave;
        ASSERT_EQ(GuiCall("GUIUtility", "StepKeyboardFocus(int,bool,bool)", {&current, &forward, &leave}).raised, "");
        EXPECT_EQ(KeyboardControl(), step.expected) << step.current;
        const std::vector<GUINativeDouble::Call> told = GUINativeDouble::CallsOf("GUIUtility::SetKeyboardDirection");
        EXPECT_EQ(told.size(), step.direction ? 1u : 0u) << step.current;
        // EXPECT above does not stop the case, so the emptiness check guards the access to element
        // 0 when the call did not happen.
        if (step.direction && !told.empty())
        {
            EXPECT_EQ(told[0].arguments, std::vector<std::string>{step.direction});
        }
    }

    // Tab in a key-down pass steps from the focused control; Shift steps back.
    MonoObject* event = GetGuiStatic<MonoObject*>("Event", "s_Current");
    // A short, because the key code takes two bytes in the event and the runtime copies that many
    // from the address. The number 9 is the code the key string "TAB" parses to further down.
    short tab = 9;
    mono_field_set_value(event, mono_class_get_field_from_name(GuiEngineClass("Event"), "m_KeyCode"), &tab);
    SetKeyboardControl(2);
    GuiCall("GUIUtility", "HandleTabKey()");
    EXPECT_EQ(KeyboardControl(), 3);
    int shift = 1;
    mono_field_set_value(event, mono_class_get_field_from_name(GuiEngineClass("Event"), "m_Modifiers"), &shift);
    // The same event serves again with the Shift modifier added. Focus went from 2 to 3 in the
    // first call and comes back from 3 to 2 here.
    GuiCall("GUIUtility", "HandleTabKey()");
    EXPECT_EQ(KeyboardControl(), 2);
    EndGuiPass(list);
}

// The public setter tells the listener of the old control and of the new one, even when the ID
// does not change.
TEST_F(GUIFoundation, KeyboardControlSetterTellsTheListenersEveryTime)
{
    MonoObject* list = NewGuiIDList(1);
    BeginGuiPass(NewGuiEvent(InputEvent::kRepaint), list, 55);
    // IDs far from the small numbers that allocations give in these tests. State objects are kept
    // by ID, so the two listeners do not meet the state of other controls.
    int first = 9101, second = 9102;
    // Traced by assignment: the first finds no old listener and gives "A+;". The second sets the
    // same ID and still gives "A-;A+;". The third moves on with "A-;B+;". Each of the three also
    // informs the native side, hence three recorded calls.
    EXPECT_EQ(GuiProbe("Listeners(int,int)", {&first, &second}), "A+;A-;A+;A-;B+;");
    const std::vector<GUINativeDouble::Call> told = GUINativeDouble::CallsOf("GUIUtility::SetKeyboardScriptInstanceID");
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[2].arguments, std::vector<std::string>{"55"});
    // The raw accessors of the dispatcher tell nobody.
    int raw = first;
    // Writes the other way round from the setter: no listener is asked and no instance ID is sent.
    // Reading the value back through the matching getter shows that it was stored.
    GuiCall("GUIUtility", "Internal_SetKeyboardControl(int)", {&raw});
    EXPECT_EQ(GuiCall("GUIUtility", "Internal_GetKeyboardControl()").Int(), first);
    EndGuiPass(list);
}

TEST_F(GUIFoundation, StateObjectsReplaceByExactTypeAndPeekAcceptsSubclasses)
{
    MonoObject* list = NewGuiIDList(1);
    BeginGuiPass(NewGuiEvent(InputEvent::kRepaint), list);
    int id = 9201;
    // The five answers in order: obtaining twice gives the same object; peeking for the base type
    // finds the derived object; peeking for an unrelated type gives null; obtaining the base type
    // replaces the derived object, as the exact type differs; and the derived object is then gone.
    EXPECT_EQ(GuiProbe("StateObjects(int)", {&id}), "True True True True True");
    EndGuiPass(list);
    // Like the IDs, state objects belong to a running pass.
    EXPECT_EQ(GuiProbe("PeekState(int)", {&id}).rfind(kGUINullReference, 0), 0u);
}

// The pass: begin in its order, end always closing, and only an exit exception closes a pass that
// OnGUI left with an exception.
TEST_F(GUIFoundation, PassBeginsAndEndsAndClosesOnlyOnAnExitException)
{
    MonoObject* list = NewGuiIDList(5);
    MonoObject* event = NewGuiEvent(InputEvent::kLayout);
    BeginGuiPass(event, list);
    EXPECT_TRUE(GuiInsidePass());
    EXPECT_EQ(GetGuiStatic<MonoObject*>("GUIUtility", "currentIDList"), list);
    EXPECT_EQ(GetGuiStatic<MonoObject*>("Event", "s_Current"), event);
    ASSERT_EQ(GUINativeDouble::CallsOf("GUIClip::Begin").size(), 1u);
    EXPECT_EQ(GUINativeDouble::CallsOf("GUIClip::Begin")[0].arguments,
              (std::vector<std::string>{GUINativeDouble::Text(static_cast<const void*>(event)), "8"}));
    EXPECT_EQ(GUINativeDouble::CallsOf("IDList::ResetIdx").size(), 1u);

    // From here on the records hold the end of the pass alone.
    GUINativeDouble::Reset();
    EndGuiPass(list);
    EXPECT_FALSE(GuiInsidePass());
    EXPECT_EQ(GetGuiStatic<MonoObject*>("Event", "s_Current"), nullptr);
    EXPECT_EQ(GetGuiStatic<MonoObject*>("GUIUtility", "currentIDList"), nullptr);
    const std::string ended = GUINativeDouble::Names();
    EXPECT_NE(ended.find("GUIClip::End"), std::string::npos) << ended;
    // Takes the last recorded name. If only one name were recorded, rfind would give npos, and
    // adding 1 wraps that to 0, so the whole text would be compared. Internal_ExitGUI has to be
    // the last native call of the pass.
    EXPECT_EQ(ended.substr(ended.rfind('|') + 1), "GUIUtility::Internal_ExitGUI") << ended;

    // Outside a pass the controls refuse.
    EXPECT_EQ(GuiCall("GUIUtility", "RequireInsideGUIPass()").raised,
              "ArgumentException: GUI functions can only be called from inside OnGUI.");

    struct ExitCase
    {
        const char* kind;
        bool closes;
    };
    // An exit exception closes the pass whether it arrives bare or as the inner exception of a
    // TargetInvocationException, the form in which reflection passes on what a called method
    // threw. An ordinary exception must leave the pass open.
    for (const ExitCase& exit : {ExitCase{"exit", true}, ExitCase{"wrapped", true}, ExitCase{"other", false}})
    {
        BeginGuiPass(event, list);
        GUINativeDouble::Reset();
        MonoObject* exception = GuiProbeException(exit.kind);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(GuiCall("GUIUtility", "EndGUIFromException(System.Exception)", {exception}).Bool(), exit.closes)
            << exit.kind;
        EXPECT_EQ(GuiInsidePass(), !exit.closes) << exit.kind;
        // Unlike EndGUI, which sets the current event to null, this path keeps it, both when it
        // closes the pass and when it declines.
        EXPECT_EQ(GetGuiStatic<MonoObject*>("Event", "s_Current"), event) << exit.kind;
        // On an exit the clip stack is ended through its own call for exceptions, and not through
        // GUIClip::End, before the native side leaves the GUI. When the exception is declined
        // there must be no native call.
        EXPECT_EQ(GUINativeDouble::Names(),
                  exit.closes ? "GUIClip::EndThroughException|GUIUtility::Internal_ExitGUI" : "")
            << exit.kind;
        // A declined exception leaves the pass to its caller, so it is closed in the ordinary way
        // here before the next round or the final check.
        if (!exit.closes)
            EndGuiPass(list);
    }
    // A null exception is accepted and answered with false.
    EXPECT_FALSE(GuiCall("GUIUtility", "EndGUIFromException(System.Exception)", {nullptr}).Bool());
}

TEST_F(GUIFoundation, MatrixHelpersAroundTheOriginGiveRotationAndScale)
{
    MonoObject* list = NewGuiIDList(1);
    BeginGuiPass(NewGuiEvent(InputEvent::kRepaint), list);
    GUINativeDouble::Reset();
    const ScriptingMatrix4x4 identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    // Set after Reset, which would drop it. The double goes on answering this matrix after a
    // SetMatrix, so each helper starts from identity and the recorded matrix is the helper's own
    // transform.
    GUINativeDouble::Get().matrices["GUIClip::GetMatrix"] = identity;

    float angle = 90.0f, zero = 0.0f;
    EXPECT_EQ(GuiProbe("Rotate(single,single,single)", {&angle, &zero, &zero}), "ok");
    // The matrix is reset before the pivot is unclipped.
    EXPECT_EQ(GUINativeDouble::Names(), "GUIClip::GetMatrix|GUIClip::get_enabled|GUIClip::INTERNAL_CALL_SetMatrix|"
                                        "GUIClip::INTERNAL_CALL_Unclip_Vector2_icall|GUIClip::get_enabled|"
                                        "GUIClip::INTERNAL_CALL_SetMatrix");
    ASSERT_EQ(GUINativeDouble::Get().setMatrices.size(), 2u);
    ExpectGuiMatrix(GUINativeDouble::Get().setMatrices[0], std::vector<float>(identity.m, identity.m + 16));
    // Written by columns: the first, 0, 1, sends the x axis to y, and the second, -1, 0, sends the
    // y axis to negative x. That is a turn by +90 degrees with no translation, since the pivot is
    // the origin.
    ExpectGuiMatrix(GUINativeDouble::Get().setMatrices[1], {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    // The records are cleared one by one instead of with Reset, which would also drop the identity
    // prepared for GetMatrix.
    GUINativeDouble::Get().calls.clear();
    GUINativeDouble::Get().setMatrices.clear();
    float sx = 2.0f, sy = 3.0f;
    EXPECT_EQ(GuiProbe("Scale(single,single,single,single)", {&sx, &sy, &zero, &zero}), "ok");
    // No reset to identity first.
    EXPECT_EQ(GUINativeDouble::Names(), "GUIClip::GetMatrix|GUIClip::INTERNAL_CALL_Unclip_Vector2_icall|"
                                        "GUIClip::get_enabled|GUIClip::INTERNAL_CALL_SetMatrix");
    ASSERT_EQ(GUINativeDouble::Get().setMatrices.size(), 1u);
    // The factors stand on the diagonal at elements 0 and 5. The z axis keeps 1, so the scale
    // stays within the plane.
    ExpectGuiMatrix(GUINativeDouble::Get().setMatrices[0], {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    // About a pivot: T(p) * S * T(-p).
    GUINativeDouble::Get().setMatrices.clear();
    float px = 10.0f, py = 20.0f;
    GuiProbe("Scale(single,single,single,single)", {&sx, &sy, &px, &py});
    ASSERT_EQ(GUINativeDouble::Get().setMatrices.size(), 1u);
    // The translation is p - s * p: 10 - 2 * 10 = -10 and 20 - 3 * 20 = -40, so the point (10, 20)
    // maps to itself. The factors are still 2 and 3, not 4 and 9, because the double's GetMatrix
    // did not take over the earlier scale.
    ExpectGuiMatrix(GUINativeDouble::Get().setMatrices[0], {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, -10, -40, 0, 1});
    EndGuiPass(list);
}

// The effective type of every stored type: a disabled GUI hides all but Repaint, Layout and Used;
// outside the clip pointer presses are ignored; an event that is not current reads as stored.
TEST_F(GUIFoundation, EffectiveTypeFollowsTheGUIAndTheClip)
{
    // The text lists the effective types for the stored types 0 to 15 in order, so the position in
    // the list is the stored type.
    struct TypeCase
    {
        bool guiEnabled;
        bool clipEnabled;
        bool current;
        const char* types;
    };
    // In the second row 7, 8 and 12 keep their value and the rest become 11, Ignore. In the third,
    // with the GUI enabled but outside the clip, it is 0, 1, 9 and 10 that turn into 11. The last
    // row has both switched off, yet reads 0 to 15 unchanged because the event is not the current
    // one.
    const TypeCase cases[] = {
        {true, true, true, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {false, true, true, "11,11,11,11,11,11,11,7,8,11,11,11,12,11,11,11"},
        {true, false, true, "11,11,2,3,4,5,6,7,8,11,11,11,12,13,14,15"},
        {false, false, false, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
    };
    for (const TypeCase& c : cases)
    {
        GUINativeDouble::Get().bools["GUIClip::get_enabled"] = c.clipEnabled;
        MonoBoolean gui = c.guiEnabled, current = c.current;
        // The probe sets the current event itself, so no pass is opened. It leaves that event in
        // place when it returns, and the next case's SetUp clears it.
        EXPECT_EQ(GuiProbe("EffectiveTypes(bool,bool)", {&gui, &current}), c.types)
            << c.guiEnabled << c.clipEnabled << c.current;
    }
}

// With a hot control, pointer and key input outside the clip still reach the hot control (and
// keys the focused one); Repaint reads Repaint for any control, even with the GUI disabled.
TEST_F(GUIFoundation, TypeForControlLetsTheHotAndFocusedControlsSeeInput)
{
    // Each case asks one control for its type. The numbers in hot and control decide whether that
    // control is the hot one, the focused one (7) or a bystander such as 9.
    struct ControlCase
    {
        int stored;
        bool guiEnabled;
        bool clipEnabled;
        int hot;
        int control;
        int expected;
    };
    const int keyboard = 7;
    // Outside the clip, a press reaches hot control 5 as 0, but focused control 7 reads 11: focus
    // opens the way for keys, not for the pointer. A key press reaches both 5 and 7 as 4, while 9
    // gets 11. A disabled GUI overrides this, so even hot control 5 reads 11 for a drag. Inside
    // the clip a press is visible to 9 although 5 is hot.
    const ControlCase cases[] = {
        {InputEvent::kMouseDown, true, false, 5, 5, 0},   {InputEvent::kMouseDown, true, false, 5, 7, 11},
        {InputEvent::kMouseDown, true, true, 5, 9, 0},    {InputEvent::kMouseDrag, false, true, 5, 5, 11},
        {InputEvent::kKeyDown, true, false, 5, 7, 4},     {InputEvent::kKeyDown, true, false, 5, 9, 11},
        {InputEvent::kKeyDown, true, false, 5, 5, 4},     {InputEvent::kKeyDown, false, true, 5, 7, 11},
        {InputEvent::kRepaint, false, false, 5, 9, 7},    {InputEvent::kLayout, false, false, 5, 9, 8},
        {InputEvent::kMouseDown, true, false, 0, 9, 11},  {InputEvent::kMouseMove, true, false, 0, 9, 2},
    };
    for (const ControlCase& c : cases)
    {
        GUINativeDouble::Get().bools["GUIClip::get_enabled"] = c.clipEnabled;
        // The probe sets and clears the hot control and the current event on its own but leaves
        // the keyboard control to the test, so it is set before each call.
        SetKeyboardControl(keyboard);
        int stored = c.stored, hot = c.hot, control = c.control;
        MonoBoolean gui = c.guiEnabled;
        EXPECT_EQ(GuiProbe("TypeForControl(int,bool,int,int)", {&stored, &gui, &hot, &control}),
                  std::to_string(c.expected))
            << c.stored << " gui " << c.guiEnabled << " clip " << c.clipEnabled << " hot " << c.hot << " control "
            << c.control;
    }
}

// Key strings: storedType/keyCode/character/modifiers, under the invariant culture and under
// Turkish casing, where "I" lower-cases to a dotless i.
TEST_F(GUIFoundation, KeyStringsParseAlikeInEveryCulture)
{
    // The flag logs marks the keys whose name is not recognised; for these one log line is
    // expected, and none for the others.
    struct KeyCase
    {
        const char* key;
        const char* parsed;
        bool logs;
    };
    // The prefixes add up: # is 1, ^ is 2, & is 4 and % is 8, so "#^&%a" gives 15. A repeated
    // prefix counts once: "%%#a" is 8 + 1 = 9. With a modifier, "#a" loses its character 97, while
    // "#enter" keeps its 10. Spellings are not interchangeable: "pgup" and "page up" carry 64,
    // "pageup" has 0. "#F12" gives 64 + 1 = 65.
    const KeyCase cases[] = {
        {"", "KeyDown/0/0/0", false},
        {nullptr, "KeyDown/0/0/0", false},
        {"a", "KeyDown/97/97/0", false},
        {"A", "KeyDown/97/97/0", false},
        {"I", "KeyDown/105/105/0", false},
        {"#a", "KeyDown/97/0/1", false},
        {"#^&%a", "KeyDown/97/0/15", false},
        {"%%#a", "KeyDown/97/0/9", false},
        {"$a", "KeyDown/0/0/0", true},
        {"#", "KeyDown/0/0/1", true},
        {"return", "KeyDown/13/10/0", false},
        {"#enter", "KeyDown/271/10/1", false},
        {"#[.]", "KeyDown/266/46/1", false},
        {"[=]", "KeyDown/272/61/0", false},
        {"equals", "KeyDown/272/61/0", false},
        {"pgup", "KeyDown/280/0/64", false},
        {"page up", "KeyDown/280/0/64", false},
        {"pgdown", "KeyDown/281/0/64", false},
        {"Page Down", "KeyDown/281/0/64", false},
        {"pageup", "KeyDown/280/0/0", false},
        {"keypad0", "KeyDown/256/0/0", false},
        {"[0]", "KeyDown/256/48/0", false},
        {"INSERT", "KeyDown/277/0/64", false},
        {"TAB", "KeyDown/9/0/0", false},
        {"#F12", "KeyDown/293/0/65", false},
        {"space", "KeyDown/32/32/0", false},
        {"^escape", "KeyDown/27/0/2", false},
        {"LeftShift", "KeyDown/304/0/0", false},
    };
    // A fresh process is needed to bind the log call before its first use. The probe
    // TurkishCasingDiffers comes first: on a runtime without Turkish casing rules the second
    // culture would behave like the first, and the comparison would prove nothing.
    EXPECT_IN_FRESH_PROCESS({
    BindEngineDebugLog();
    EXPECT_EQ(GuiProbe("TurkishCasingDiffers()"), "True");
    for (const char* culture : {"", "tr-TR"})
    {
        for (const KeyCase& key : cases)
        {
            // Made anew for each key, so the entries counted below belong to this one parse.
            LogCapture log;
            // The probe switches the thread's culture for the parse and restores it in a finally
            // block, so one round cannot affect the next. An empty culture name selects the
            // invariant culture.
            EXPECT_EQ(GuiProbe("KeyString(string,string)", {GuiString(key.key), GuiString(culture)}), key.parsed)
                << (key.key ? key.key : "null") << " culture '" << culture << "'";
            const std::vector<LogCapture::Entry> entries = log.Entries();
            // ASSERT, because entry 0 is read next and must exist.
            ASSERT_EQ(entries.size(), key.logs ? 1u : 0u) << (key.key ? key.key : "null");
            if (key.logs)
            {
                // The log names what is left after the modifier prefixes have been taken off. For
                // "#" that is the empty text; "$" is not a prefix, so "$a" is reported whole.
                EXPECT_EQ(entries[0].message, std::string("Event.FromKeyString: unknown key name '") +
                                                  (std::string(key.key) == "#" ? "" : key.key) + "'");
            }
        }
    }
    });
}

// The ten answers of Equality follow its return expression, ending with the hashes: 37 * 97 for
// the key "a", and 37 times the position's hash for a mouse event. In Modifiers, # gives 1 and
// modifier16 adds 16, hence 17; with both cleared and modifier8 set, 8 remains. The ray reads (0,
// 1, 0) twice even though another one was assigned.
TEST_F(GUIFoundation, EventHashEqualityModifiersAndTexts)
{
    // Repaint events are equal only to themselves; key events by key code and modifiers.
    EXPECT_EQ(GuiProbe("Equality()"), "False True True True False True False False True True");
    // Modifier 16 alone is set and cleared; the ray stays fixed.
    EXPECT_EQ(GuiProbe("Modifiers()"), "17TrueTrue 8 False (0, 1, 0) (0, 1, 0)");
    // The text depends on the kind of event. A key event shows its character (97 for a) when it
    // has no modifiers and leaves it out when it has some. A mouse event shows the position with
    // one decimal, and other types such as Repaint print as the bare type name.
    EXPECT_EQ(GuiProbe("Texts()"),
              "Event KeyDown (modifiers Shift, key A)|Event KeyDown (character 97, modifiers 0, key A)|"
              "Event MouseDown (position (1.5, 2.0), modifiers 0)|Repaint");
}

// The command name lives in native memory that the event owns: replaced names are released, and
// so is the last one when the event is finalised.
TEST_F(GUIFoundation, CommandNameIsOwnedAndReleasedByTheFinalizer)
{
    // The probe calls the finalizers through reflection, so the release happens at a known moment
    // and not when the collector gets to it. It then suppresses finalization of its events, the
    // copy included, so that the collector does not add further releases to the double's records.
    // A finalised event reads its name as null.
    EXPECT_EQ(GuiProbe("CommandNames()"), "Copy <null>");
    // The double numbers the texts it hands out: "Copy" is 1 and "Paste" is 2. Handle 1 is
    // released when the name is replaced, handle 2 by the finalizer.
    EXPECT_EQ(GUINativeDouble::Get().releasedTexts, (std::vector<intptr_t>{1, 2}));
    const std::vector<GUINativeDouble::Call> converts = GUINativeDouble::CallsOf("Event::ConvertStringToCString");
    // Two assignments and one finalizer make three. The event that never had a name is finalised
    // too but adds no call, so there is nothing to release for handle 0.
    ASSERT_EQ(converts.size(), 3u);
    // Each conversion is given the old handle along with the new text, and so releases the one
    // while creating the other. The chain runs from 0 to 1 to 2, and a null text ends it with a
    // release alone.
    EXPECT_EQ(converts[0].arguments, (std::vector<std::string>{"handle 0", "\"Copy\""}));
    EXPECT_EQ(converts[1].arguments, (std::vector<std::string>{"handle 1", "\"Paste\""}));
    EXPECT_EQ(converts[2].arguments, (std::vector<std::string>{"handle 2", "null"}));
    // The copy is the natives' (source, then target).
    const std::vector<GUINativeDouble::Call> copies = GUINativeDouble::CallsOf("Event::CopyInternal");
    ASSERT_EQ(copies.size(), 1u);
    // Checks that the copy constructor passed two different objects; which of them is the source
    // is not tested here.
    EXPECT_NE(copies[0].arguments[0], copies[0].arguments[1]);
}

// Every clip member reaches its internal call; where the stack sees the event, with the current
// event and its effective type (a press outside the clip reads as Ignore).
TEST_F(GUIFoundation, EveryClipMemberReachesItsCallWithTheCurrentEvent)
{
    MonoObject* list = NewGuiIDList(1);
    MonoObject* event = NewGuiEvent(InputEvent::kMouseDown);
    BeginGuiPass(event, list);
    // Drops the calls of BeginGUI and also the enabled answer that SetUp prepared. The clip
    // therefore reads as disabled, and this mouse-down event has the effective type 11.
    GUINativeDouble::Reset();
    GUINativeDouble::Get().rects["GUIClip::get_topmostRect"] = ScriptingRect{11, 0, 0, 0};
    GUINativeDouble::Get().rects["GUIClip::get_visibleRect"] = ScriptingRect{0, 0, 22, 0};
    // In order: the two rectangle values prepared above; False, because the double keeps answering
    // its own value although the probe has just set enabled to true; 0 for the absolute mouse
    // position; then 5 and 6, as the double returns clipped and unclipped points unchanged.
    EXPECT_EQ(GuiProbe("ClipMembers()"), "11 22 False 0 5 6");

    const std::string current = GUINativeDouble::Text(static_cast<const void*>(event));
    std::vector<std::string> seen;
    for (const GUINativeDouble::Call& call : GUINativeDouble::Get().calls)
    {
        // Each reading of an event's effective type asks the clip, so these calls would be
        // scattered through the list. The probe's own reading of enabled is skipped with them; the
        // False in its answer stands in for it.
        if (call.name == "GUIClip::get_enabled")
            continue;
        std::string line = call.name;
        // The event is recorded by its address, which differs from run to run, so it is replaced
        // by the word "current" before comparing.
        for (const std::string& argument : call.arguments)
            line += " " + (argument == current ? std::string("current") : argument);
        seen.push_back(line);
    }
    // The list follows the order of the probe's statements. A Push without a scroll passes (0, 0)
    // in its place. The last two entries come from GUIUtility: GUIToScreenPoint goes through
    // Unclip with (4, 5), and ScreenToGUIPoint through Clip with (6, 7).
    const std::vector<std::string> expected = {
        "GUIClip::INTERNAL_CALL_Push current 11 (1, 2, 3, 4) (0, 0) (0, 0) false",
        "GUIClip::INTERNAL_CALL_Push current 11 (5, 6, 7, 8) (9, 10) (0, 0) false",
        "GUIClip::Pop current 11",
        "GUIClip::Reapply current 11",
        "GUIClip::INTERNAL_CALL_SetMatrix current 11 [1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]",
        "GUIClip::GetMatrix",
        "GUIClip::INTERNAL_CALL_Clip_Vector2_icall (1, 2)",
        "GUIClip::INTERNAL_CALL_Unclip_Vector2_icall (3, 4)",
        "GUIClip::INTERNAL_CALL_Clip_Rect_icall (1, 2, 3, 4)",
        "GUIClip::INTERNAL_CALL_Unclip_Rect_icall (5, 6, 7, 8)",
        "GUIClip::get_topmostRect",
        "GUIClip::get_visibleRect",
        "GUIClip::set_enabled true",
        "GUIClip::INTERNAL_CALL_SetGUIClipRect (0, 0, 2, 2)",
        "GUIClip::INTERNAL_CALL_SetAbsoluteGUIScroll (7, 8)",
        "GUIClip::INTERNAL_CALL_SetAbsoluteMousePosition (9, 9)",
        "GUIClip::INTERNAL_GetAbsoluteMousePosition (0, 0)",
        "GUIClip::INTERNAL_CALL_Unclip_Vector2_icall (4, 5)",
        "GUIClip::INTERNAL_CALL_Clip_Vector2_icall (6, 7)",
    };
    EXPECT_EQ(seen, expected);
    // The double answers the clip as disabled here, so the press reads as Ignore (11) above.
    EndGuiPass(list);
    // EndGUI passes the effective type to the clip as well, so the end of this pass is recorded
    // with 11 and not with the stored mouse-down type.
    const std::vector<GUINativeDouble::Call> ends = GUINativeDouble::CallsOf("GUIClip::End");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].arguments, std::vector<std::string>{"11"});
}
