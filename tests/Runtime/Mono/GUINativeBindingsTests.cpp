// The managed GUI on its real natives, in fresh processes with the player's scripting set-up:
// control-ID lists, texts, event copies, style records, the window list and the dispatcher's pass.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Classes/RegisterAllInternalCalls.h"
#include "Runtime/ExportGenerated/ImmediateGUIBindings.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "tests/Runtime/Mono/ManagedCall.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

namespace
{
using MonoBehaviourTesting::Scripts;

constexpr const char* kNativeProbeSource = R"cs(
using System;
using System.Collections;
using System.Reflection;
using System.Runtime.InteropServices;
using TovakEngine;

// Two fields of the style record in the wrong order: the natives must refuse to read it.
[StructLayout(LayoutKind.Sequential)]
public class SwappedStyle
{
    IntPtr nativeHandle;
    string m_Name;
    GUIStyleLook m_HoverLook;
    GUIStyleLook m_NormalLook;
}

public class GuiRecorder : MonoBehaviour
{
    public static string seen = "";
    void OnGUI()
    {
        Event e = Event.current;
        seen += (int)e.type + ":";
        if (e.type == EventType.Repaint)
        {
            GUI.matrix = Matrix4x4.Scale(new Vector3(2, 2, 1));
            Vector2 screen = GUIUtility.GUIToScreenPoint(new Vector2(10, 10));
            GUI.matrix = Matrix4x4.Scale(new Vector3(1, 1, 0));
            seen += screen.x + "," + screen.y + "," + GUI.matrix.m00 + ":";
        }
        seen += ";";
    }
    public static string Take() { string taken = seen; seen = ""; return taken; }
}

// The clip front on the real stack: round trips through nested groups and a scroll view, what a
// control inside a group sees of a press outside it, and one push left open at repaint.
public class ClipFront : MonoBehaviour
{
    public static string seen = "";
    static string P(Vector2 v) { return "(" + v.x + "," + v.y + ")"; }
    void OnGUI()
    {
        Event e = Event.current;
        if (e.type == EventType.Layout)
            return;
        Vector2 p = new Vector2(3, 4);
        GUI.BeginGroup(new Rect(10, 10, 100, 100));
        GUI.BeginGroup(new Rect(5, 5, 50, 50));
        Vector2 screen = GUIUtility.GUIToScreenPoint(p);
        seen += P(screen) + P(GUIUtility.ScreenToGUIPoint(screen)) + (int)Event.current.type + ";";
        GUI.EndGroup();
        GUI.EndGroup();
        GUI.BeginScrollView(new Rect(20, 20, 100, 100), new Vector2(0, 30), new Rect(0, 0, 80, 300));
        screen = GUIUtility.GUIToScreenPoint(p);
        seen += P(screen) + P(GUIUtility.ScreenToGUIPoint(screen)) + ";";
        GUI.EndScrollView();
        if (e.type == EventType.Repaint)
            GUIClip.Push(new Rect(0, 0, 10, 10));
    }
    public static string Take() { string taken = seen; seen = ""; return taken; }
    public static string Outside() { return P(GUIUtility.GUIToScreenPoint(new Vector2(3, 4))) + P(GUIUtility.ScreenToGUIPoint(new Vector2(3, 4))); }
}

// Two windows declared every pass; each function logs its event and can be dragged.
public class WindowPair : MonoBehaviour
{
    public static string seen = "";
    public static bool declareB = true;
    public static Rect a = new Rect(10, 10, 100, 100), b = new Rect(50, 50, 100, 100);
    void OnGUI()
    {
        a = GUI.Window(1, a, Body, "A");
        if (declareB)
            b = GUI.Window(2, b, Body, "B");
    }
    void Body(int id)
    {
        seen += (int)Event.current.type + "w" + id + ";";
        GUI.DragWindow();
    }
    public static string Take() { string taken = seen; seen = ""; return taken; }
    public static string State()
    {
        const BindingFlags all = BindingFlags.Static | BindingFlags.Instance | BindingFlags.NonPublic | BindingFlags.Public;
        object list = typeof(GUI).GetProperty("gameWindowList", all).GetValue(null, null);
        System.Collections.IDictionary windows = (System.Collections.IDictionary)list.GetType().GetField("windows", all).GetValue(list);
        string text = "focused " + typeof(GUI).GetField("focusedWindow", all).GetValue(null);
        foreach (int id in new int[] { 1, 2 })
            text += windows.Contains(id) ? " " + id + ":" + windows[id].GetType().GetField("depth", all).GetValue(windows[id]) : " " + id + ":-";
        return text;
    }
}

// One window declared at a fixed rectangle every pass. Its function logs its event and can raise at repaint.
public class WindowOne : MonoBehaviour
{
    public static string seen = "";
    public static bool raise;
    void OnGUI()
    {
        GUI.Window(3, new Rect(10, 10, 100, 100), Body, "One");
    }
    void Body(int id)
    {
        seen += (int)Event.current.type + ";";
        if (raise && Event.current.type == EventType.Repaint)
            throw new InvalidOperationException("window body");
        GUI.DragWindow();
    }
    public static string Take() { string taken = seen; seen = ""; return taken; }
    // After a pass: whether a window still counts as running, and where the clip maps a point.
    public static string After()
    {
        const BindingFlags all = BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public;
        object current = typeof(GUI).Assembly.GetType("TovakEngine.GUIWindow").GetField("currentWindow", all).GetValue(null);
        Vector2 p = GUIUtility.GUIToScreenPoint(new Vector2(3, 4));
        return (current == null ? "none" : "running") + " (" + p.x + "," + p.y + ")";
    }
    // Fills both layout tables, as passes of a script and a window do; answers their sizes.
    public static string Tables(bool fill)
    {
        const BindingFlags all = BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public;
        Type u = typeof(GUILayoutUtility);
        if (fill)
        {
            u.GetMethod("SelectLayout", all).Invoke(null, new object[] { 5, false });
            u.GetMethod("SelectLayout", all).Invoke(null, new object[] { 6, true });
        }
        return ((System.Collections.ICollection)u.GetField("s_ScriptLayouts", all).GetValue(null)).Count + " " +
               ((System.Collections.ICollection)u.GetField("s_WindowLayouts", all).GetValue(null)).Count;
    }
}

// One window declared every pass under a GUI matrix of the given scale, either at its fixed
// rectangle or at what the last declaration returned; logs each declaration's answer.
public class WindowDrag : MonoBehaviour
{
    public static string seen = "";
    static float scale = 1;
    static bool keep;
    static Rect s_Rect = new Rect(10, 10, 100, 100);
    public static void Configure(float s, bool k) { scale = s; keep = k; }
    void OnGUI()
    {
        GUI.matrix = Matrix4x4.Scale(new Vector3(scale, scale, 1));
        Rect declared = keep ? s_Rect : new Rect(10, 10, 100, 100);
        s_Rect = GUI.Window(4, declared, Body, "Drag");
        seen += (int)Event.current.type + ":" + s_Rect.x + "," + s_Rect.y + ";";
    }
    void Body(int id)
    {
        GUI.DragWindow();
    }
    public static string Take() { string taken = seen; seen = ""; return taken; }
}

public static class NativeProbe
{
    const BindingFlags kInternal = BindingFlags.Static | BindingFlags.Instance | BindingFlags.NonPublic;

    static string Raised(MethodInfo method, object target, params object[] args)
    {
        try { method.Invoke(target, args); return "none"; }
        catch (TargetInvocationException e) { return e.InnerException.GetType().Name + ": " + e.InnerException.Message; }
    }

    // Operations without an action, and values outside the table.
    public static string NoActionOps()
    {
        GUITextEditor editor = new GUITextEditor();
        editor.content.text = "ab";
        string answers = "";
        foreach (int op in new int[] { 8, 9, 24, 25, 45, -1 })
            answers += editor.RunOp((GUITextEditOp)op) + " ";
        return answers + editor.content.text + " " + editor.cursorIndex + "," + editor.selectIndex;
    }

    public static string NullLists()
    {
        Type list = typeof(GUIUtility).Assembly.GetType("TovakEngine.IDList");
        return Raised(list.GetMethod("ResetIdx", kInternal), null, IntPtr.Zero) + "|" +
               Raised(list.GetMethod("CalculateNextFromHintList", kInternal), null, IntPtr.Zero, 5) + "|" +
               Raised(list.GetMethod("Internal_SkipToControlID", kInternal), null, IntPtr.Zero, 5);
    }

    public static string Texts()
    {
        MethodInfo toC = typeof(Event).GetMethod("ConvertStringToCString", kInternal);
        MethodInfo fromC = typeof(Event).GetMethod("ConvertCStringToString", kInternal);
        IntPtr empty = (IntPtr)toC.Invoke(null, new object[] { IntPtr.Zero, "" });
        string text = (empty != IntPtr.Zero) + " " + Marshal.ReadByte(empty) + " '" + fromC.Invoke(null, new object[] { empty }) + "'";
        IntPtr freed = (IntPtr)toC.Invoke(null, new object[] { empty, null });
        text += " " + (freed == IntPtr.Zero) + " " + (fromC.Invoke(null, new object[] { IntPtr.Zero }) == null);

        Event named = new Event();
        named.commandName = "Copy";
        Event copy = new Event(named);
        named.commandName = "Paste";
        text += " " + copy.commandName + " " + named.commandName;
        MethodInfo copyInternal = typeof(Event).GetMethod("CopyInternal", kInternal);
        copyInternal.Invoke(null, new object[] { named, named });
        text += " " + named.commandName + " " + Raised(copyInternal, null, null, copy);
        return text;
    }

    // Copies between live events, a copy onto itself, and every event left to the finalizer:
    // each command name is freed once (the sanitizer build judges it; nothing here raises).
    public static string EventCopies()
    {
        MethodInfo copyInternal = typeof(Event).GetMethod("CopyInternal", kInternal);
        string names = "";
        for (int i = 0; i < 4; ++i)
            names += CopyPair(copyInternal, i);
        GC.Collect();
        GC.WaitForPendingFinalizers();
        GC.Collect();
        GC.WaitForPendingFinalizers();
        return names;
    }

    static string CopyPair(MethodInfo copyInternal, int i)
    {
        Event a = new Event();
        a.commandName = "Copy" + i;
        Event b = new Event(a);
        b.commandName = "Paste" + i;
        copyInternal.Invoke(null, new object[] { a, b });
        copyInternal.Invoke(null, new object[] { b, b });
        Event blank = new Event();
        copyInternal.Invoke(null, new object[] { blank, a });
        return a.commandName + b.commandName + blank.commandName + " ";
    }

    public static string Skins()
    {
        MethodInfo load = typeof(GUIUtility).GetMethod("Internal_LoadSkin", kInternal);
        string text = "";
        foreach (int mode in new int[] { 1, 2, -1, 3 })
            text += (load.Invoke(null, new object[] { mode, typeof(GUISkin) }) == null) + " ";
        return text + (typeof(GUISettings).GetMethod("Internal_GetCursorFlashSpeed", kInternal).Invoke(null, null));
    }

    public static GUIStyle styled;

    // Four different inset records and a few other fields, for the test to read in the twin.
    public static long StyleRecord()
    {
        styled = new GUIStyle();
        styled.sliceBorder = new GUIEdgeInsets(1, 11, 21, 31);
        styled.padding = new GUIEdgeInsets(2, 12, 22, 32);
        styled.margin = new GUIEdgeInsets(3, 13, 23, 33);
        styled.backgroundOverhang = new GUIEdgeInsets(4, 14, 24, 34);
        styled.hoverLook.inkColor = new Color(0.25f, 0.5f, 0.75f, 1);
        styled.wrapWords = true;
        styled.forcedWidth = 40;
        styled.textSize = 12;
        styled.imageLayout = GUIImageLayout.Stacked;
        styled.textAnchor = TextAnchor.LowerRight;
        styled.clipShift = new Vector2(5, 6);
        return ((IntPtr)typeof(GUIStyle).GetField("nativeHandle", kInternal).GetValue(styled)).ToInt64();
    }

    public static string CleanupTwice()
    {
        MethodInfo cleanup = typeof(GUIStyle).GetMethod("Cleanup", kInternal);
        cleanup.Invoke(styled, null);
        cleanup.Invoke(styled, null);
        long handle = ((IntPtr)typeof(GUIStyle).GetField("nativeHandle", kInternal).GetValue(styled)).ToInt64();
        string lineHeight;
        try { lineHeight = styled.lineHeight.ToString(); }
        catch (NullReferenceException) { lineHeight = "NullReferenceException"; }
        string drawn = "drawn";
        try { styled.Draw(new Rect(0, 0, 10, 10), "x", false, false, false, false); }
        catch (NullReferenceException) { drawn = "NullReferenceException"; }
        GC.SuppressFinalize(styled);
        return handle + " " + lineHeight + " " + drawn;
    }

    public static object Swapped() { return new SwappedStyle(); }

    static Type DialogType() { return typeof(GUI).Assembly.GetType("TovakEngine.UserAuthorizationDialog"); }

    static object Field(object o, string name)
    {
        for (Type t = o.GetType(); t != null; t = t.BaseType)
        {
            FieldInfo field = t.GetField(name, kInternal | BindingFlags.Public | BindingFlags.DeclaredOnly);
            if (field != null)
                return field.GetValue(o);
        }
        return null;
    }

    // The shown dialog's window and icon, and the skins alive in the process.
    public static string DialogState()
    {
        TovakEngine.Object[] found = TovakEngine.Object.FindObjectsOfType(DialogType());
        string skins = " skins " + Resources.FindObjectsOfTypeAll(typeof(GUISkin)).Length;
        if (found.Length == 0)
            return "none" + skins;
        Rect r = (Rect)Field(found[0], "windowRect");
        return "(" + r.x + "," + r.y + "," + r.width + "," + r.height + ") icon " +
               (Field(found[0], "warningIcon") == null ? "none" : "set") + skins;
    }

    // Where "Allow" is on the screen: the window's corner plus the button's place in the lower
    // row of the window's layout.
    public static string AllowCentre()
    {
        TovakEngine.Object dialog = TovakEngine.Object.FindObjectsOfType(DialogType())[0];
        Rect window = (Rect)Field(dialog, "windowRect");
        IDictionary layouts = (IDictionary)typeof(GUILayoutUtility).GetField("s_WindowLayouts", kInternal).GetValue(null);
        IList rows = (IList)Field(Field(layouts[0], "topLevel"), "entries");
        Rect allow = (Rect)Field(((IList)Field(rows[3], "entries"))[4], "rect");
        return (window.x + allow.x + allow.width / 2) + " " + (window.y + allow.y + allow.height / 2);
    }

    public static object WindowList()
    {
        return typeof(GUIUtility).GetMethod("GetInGameWindowsIDList", kInternal).Invoke(null, null);
    }
}
)cs";

std::string NativeProbe(Scripts& scripts, const char* member, std::vector<void*> args = {})
{
    ManagedOutcome outcome = CallManaged(scripts.Class("", "NativeProbe"), member, nullptr, std::move(args));
    return outcome.raised.empty() ? outcome.Text() : outcome.raised;
}

const void* RegisteredGUICall(const char* name)
{
    for (const ScriptingInternalCall& call : GetGUIInternalsInternalCalls())
        if (std::string(call.name) == name)
            return call.function;
    return nullptr;
}

intptr_t NativeHandleOf(MonoObject* object)
{
    intptr_t handle = 0;
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), "nativeHandle"), &handle);
    return handle;
}
} // namespace

TEST(GUINativeBindings, ListsTextsEventCopiesAndSkinSlots)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kNativeProbeSource, false));
        EXPECT_EQ(NativeProbe(scripts, "NullLists()"),
                  "NullReferenceException: ResetIDx accessing GUI state from destroyed monobehaviour|"
                  "NullReferenceException: CalculateNextFromHintList accessing GUI state from destroyed monobehaviour|"
                  "NullReferenceException: SkipToControlID accessing GUI state from destroyed monobehaviour");
        // An empty text is one terminating byte; copies own their names, a copy onto itself keeps it.
        EXPECT_EQ(NativeProbe(scripts, "Texts()"),
                  "True 0 '' True True Copy Paste Paste NullReferenceException: ");
        EXPECT_EQ(NativeProbe(scripts, "Skins()"), "True True True True 2");

        InitGUIManager();
        GetGUIManager().SetHasKeyboardControl(false);
        const void* setHas = RegisteredGUICall("TovakEngine.GUIUtility::SetHasKeyboardControl");
        ASSERT_NE(setHas, nullptr);
        reinterpret_cast<void (*)(MonoBoolean)>(const_cast<void*>(setHas))(0);
        EXPECT_TRUE(GetGUIManager().GetHasKeyboardControl());
    });
}

TEST(GUINativeBindings, EventCopiesOwnTheirNamesAndFreeThemOnce)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kNativeProbeSource, false));
        // CopyInternal (source, destination): b takes a's name over its own, then a takes the
        // blank one's none.
        EXPECT_EQ(NativeProbe(scripts, "EventCopies()"), "Copy0 Copy1 Copy2 Copy3 ");
    });
}

// The twin takes every field by name (the inset orders differ); a second cleanup frees nothing
// and later calls raise; a record laid out otherwise is refused with one line.
TEST(GUINativeBindings, StyleRecordsAreFilledByNameAndFreedOnce)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kNativeProbeSource, false));
        ManagedOutcome handle = CallManaged(scripts.Class("", "NativeProbe"), "StyleRecord()", nullptr, {});
        ASSERT_EQ(handle.raised, "");
        ASSERT_NE(handle.result, nullptr);
        const auto* record =
            reinterpret_cast<const GUIStyle*>(*static_cast<int64_t*>(mono_object_unbox(handle.result)));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->border.left, 1);
        EXPECT_EQ(record->border.bottom, 31);
        EXPECT_EQ(record->padding.left, 2);
        EXPECT_EQ(record->margin.right, 13);
        EXPECT_EQ(record->overflow.top, 24);
        EXPECT_FLOAT_EQ(record->states[1].textColor.g, 0.5f);
        EXPECT_FLOAT_EQ(record->states[0].textColor.a, 1.0f);
        EXPECT_EQ(record->states[1].background, 0);
        EXPECT_TRUE(record->wordWrap);
        EXPECT_FLOAT_EQ(record->fixedWidth, 40.0f);
        EXPECT_EQ(record->fontSize, 12);
        EXPECT_EQ(record->imagePosition, 1);
        EXPECT_EQ(record->alignment, 8);
        EXPECT_EQ(record->clipOffset, Vector2f(5, 6));
        EXPECT_EQ(record->font, 0);

        EXPECT_EQ(NativeProbe(scripts, "CleanupTwice()"), "0 NullReferenceException NullReferenceException");

        ManagedOutcome swapped = CallManaged(scripts.Class("", "NativeProbe"), "Swapped()", nullptr, {});
        ASSERT_NE(swapped.result, nullptr);
        auto apply = reinterpret_cast<void (*)(MonoObject*)>(
            const_cast<void*>(RegisteredGUICall("TovakEngine.GUIStyle::Internal_ApplyToCache")));
        ASSERT_NE(apply, nullptr);
        LogCapture log;
        apply(swapped.result);
        apply(swapped.result);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "GUI record layout mismatch: GUIStyle field 3 is out of order, expected "
                                            "GUIStyleLook");
    });
}

// Every load of the script domain wraps the windows' native list in a new managed list.
TEST(GUINativeBindings, TheWindowListIsWrappedAgainAfterAReload)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kNativeProbeSource, false));
        ManagedOutcome first = CallManaged(scripts.Class("", "NativeProbe"), "WindowList()", nullptr, {});
        ASSERT_NE(first.result, nullptr);
        EXPECT_EQ(NativeHandleOf(first.result), reinterpret_cast<intptr_t>(&GetGUIState().inGameWindows));
        ASSERT_EQ(scripts.Player().ReloadAvailable(), MonoManager::kReloadSucceeded);
        ManagedOutcome second = CallManaged(scripts.Class("", "NativeProbe"), "WindowList()", nullptr, {});
        ASSERT_NE(second.result, nullptr);
        EXPECT_NE(second.result, first.result);
        EXPECT_EQ(NativeHandleOf(second.result), reinterpret_cast<intptr_t>(&GetGUIState().inGameWindows));
    });
}

namespace
{
MonoObject* g_DispatchSkin = nullptr;

MonoObject* DispatchSkin(int, MonoReflectionType*)
{
    return g_DispatchSkin;
}

// Through the real GUI manager and the behaviour's pass: a layout then a repaint; under a 2x
// GUI matrix a point maps to twice its place, and a matrix without an inverse is refused.
// The built-in skin comes from the default resources, which these processes have none of: a
// fresh skin stands in. The engine's start-up makes the clip state and the GUI manager; these
// processes skipped it.
void SetUpDispatchProcess()
{
    MonoClass* skinClass = mono_class_from_name(
        mono_class_get_image(GetCommonScriptingClassesPtr()->monoBehaviour), "TovakEngine", "GUISkin");
    ASSERT_NE(CreateMonoScriptFromClass(skinClass), nullptr);
    MonoObject* skin = CallManaged(mono_class_from_name(mono_class_get_image(skinClass), "TovakEngine",
                                                        "ScriptableObject"),
                                   "CreateInstance(string)", nullptr,
                                   {mono_string_new(mono_domain_get(), "GUISkin")})
                           .result;
    ASSERT_NE(skin, nullptr);
    mono_gchandle_new(skin, true);
    g_DispatchSkin = skin;
    AddScriptingInternalCall("TovakEngine.GUIUtility::Internal_LoadSkin", reinterpret_cast<const void*>(&DispatchSkin));
    CreateGUIClipState();
    InitGUIManager();
    // The layout pass of every script reads the screen's size; a screen of no size leaves the
    // device (these processes have none) out of the clip set-up.
    static ScreenManager screen;
    screen.SetSize(0, 0);
    SetScreenManager(&screen);
}

std::string TakeSeen(Scripts& scripts, const char* className)
{
    MonoMethod* take = mono_class_get_method_from_name(scripts.Class("", className), "Take", 0);
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(mono_runtime_invoke(take, nullptr, nullptr, nullptr)));
}
} // namespace

TEST(GUINativeBindings, TheDispatcherRunsTheBehavioursPassOnTheRealClipStack)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kNativeProbeSource, false));
        SetUpDispatchProcess();
        MonoBehaviour* recorder = scripts.Behaviour("GuiRecorder");
        GetGUIManager().AddBehaviour(recorder->GetGUINode());
        LogCapture log;
        InputEvent repaint;
        repaint.type = InputEvent::kRepaint;
        GetGUIManager().DispatchEvent(repaint, true);
        EXPECT_EQ(TakeSeen(scripts, "GuiRecorder"), "8:;7:20,20,2:;");
        std::vector<std::string> messages;
        for (const LogCapture::Entry& entry : log.Entries())
            messages.push_back(entry.message);
        EXPECT_EQ(messages, (std::vector<std::string>{"Ignoring invalid matrix assinged to GUI.matrix - the matrix "
                                                      "needs to be invertible. Did you scale by 0 on Z-axis?"}));
        EXPECT_EQ(repaint.type, InputEvent::kRepaint);
    });
}

// Points go to the screen and back through nested groups and a scroll view; after a balanced
// pass the stack is empty and answers zeros; a press outside a group reaches what is inside it as
// ignored; a push left open at repaint is named with the event type.
TEST(GUINativeBindings, TheClipFrontRoundTripsThroughGroupsAndScrollViews)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kNativeProbeSource, false));
        SetUpDispatchProcess();
        GetGUIManager().AddBehaviour(scripts.Behaviour("ClipFront")->GetGUINode());
        LogCapture log;
        InputEvent press;
        press.type = InputEvent::kMouseDown;
        press.mousePosition = Vector2f(200, 200);
        GetGUIManager().DispatchEvent(press, true);
        // The content clip of the view starts 30 up: the view's corner less the scroll.
        EXPECT_EQ(TakeSeen(scripts, "ClipFront"), "(18,19)(3,4)11;(23,-6)(3,4);");
        EXPECT_EQ(log.Entries().size(), 0u);
        // A balanced pass leaves the stack empty.
        MonoMethod* outside = mono_class_get_method_from_name(scripts.Class("", "ClipFront"), "Outside", 0);
        EXPECT_EQ(ScriptingStringToUTF8(
                      reinterpret_cast<MonoString*>(mono_runtime_invoke(outside, nullptr, nullptr, nullptr))),
                  "(0,0)(0,0)");
        InputEvent repaint;
        repaint.type = InputEvent::kRepaint;
        GetGUIManager().DispatchEvent(repaint, true);
        EXPECT_EQ(TakeSeen(scripts, "ClipFront"), "(18,19)(3,4)7;(23,-6)(3,4);");
        std::vector<std::string> messages;
        for (const LogCapture::Entry& entry : log.Entries())
            messages.push_back(entry.message);
        EXPECT_EQ(messages, (std::vector<std::string>{"GUI Error: You are pushing more GUIClips than you are popping. "
                                                      "Make sure they are balanced (type:7)"}));
    });
}

namespace
{
std::string WindowState(Scripts& scripts)
{
    MonoMethod* state = mono_class_get_method_from_name(scripts.Class("", "WindowPair"), "State", 0);
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(mono_runtime_invoke(state, nullptr, nullptr, nullptr)));
}

void DispatchAt(int type, float x, float y)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    GetGUIManager().DispatchEvent(event, true);
}
} // namespace

// Through the dispatcher: the window declared first is in front and draws last; a press raises
// and focuses the window under it before the scripts see it; a press outside every window
// focuses none; a window left out of a pass is gone after its layout and comes back behind.
TEST(GUINativeBindings, WindowsRaiseFocusAndDropThroughTheDispatcher)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kNativeProbeSource, false));
        SetUpDispatchProcess();
        GetGUIManager().AddBehaviour(scripts.Behaviour("WindowPair")->GetGUINode());
        LogCapture log;
        DispatchAt(InputEvent::kRepaint, 500, 500);
        EXPECT_EQ(TakeSeen(scripts, "WindowPair"), "8w1;8w2;7w2;7w1;");
        EXPECT_EQ(WindowState(scripts), "focused -1 1:0 2:1");
        // (120, 120) is inside B only: the windows' step runs B's function and uses the press.
        InputEvent press;
        press.type = InputEvent::kMouseDown;
        press.mousePosition = Vector2f(120, 120);
        EXPECT_TRUE(GetGUIManager().DoWindows(press));
        EXPECT_EQ(TakeSeen(scripts, "WindowPair"), "0w2;");
        EXPECT_EQ(WindowState(scripts), "focused 2 1:1 2:0");
        // The release goes to the window under the pointer, before the script's pass.
        DispatchAt(InputEvent::kMouseUp, 120, 120);
        EXPECT_EQ(TakeSeen(scripts, "WindowPair"), "8w1;8w2;1w2;");
        InputEvent outside;
        outside.type = InputEvent::kMouseDown;
        outside.mousePosition = Vector2f(300, 300);
        EXPECT_FALSE(GetGUIManager().DoWindows(outside));
        EXPECT_EQ(WindowState(scripts), "focused -1 1:1 2:0");
        // B left out of a pass: dropped at that layout; declared again, it is new and behind A.
        MonoBoolean no = 0, yes = 1;
        MonoClassField* declare = mono_class_get_field_from_name(scripts.Class("", "WindowPair"), "declareB");
        MonoVTable* vtable = mono_class_vtable(mono_domain_get(), scripts.Class("", "WindowPair"));
        mono_field_static_set_value(vtable, declare, &no);
        DispatchAt(InputEvent::kRepaint, 500, 500);
        EXPECT_EQ(WindowState(scripts), "focused -1 1:1 2:-");
        mono_field_static_set_value(vtable, declare, &yes);
        DispatchAt(InputEvent::kRepaint, 500, 500);
        // Its depth is the count of windows then in the list.
        EXPECT_EQ(WindowState(scripts), "focused -1 1:1 2:1");
        EXPECT_EQ(TakeSeen(scripts, "WindowPair"), "8w1;7w1;8w1;8w2;7w2;7w1;");
        // The frames' titles find no font in this process; nothing else is logged.
        for (const LogCapture::Entry& entry : log.Entries())
            EXPECT_EQ(entry.message, "Couldn't load default font or font material!");
    });
}

namespace
{
std::string CallWindowOne(Scripts& scripts, const char* member, std::vector<void*> args = {})
{
    ManagedOutcome outcome = CallManaged(scripts.Class("", "WindowOne"), member, nullptr, std::move(args));
    return outcome.raised.empty() ? outcome.Text() : outcome.raised;
}

void SetWindowOne(Scripts& scripts, const char* field, bool value)
{
    MonoBoolean flag = value ? 1 : 0;
    MonoClass* klass = scripts.Class("", "WindowOne");
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass),
                                mono_class_get_field_from_name(klass, field), &flag);
}

bool DoWindowsAt(int type, float x, float y)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    return GetGUIManager().DoWindows(event);
}
} // namespace

// Key events go to the focused window only; with none focused no window function runs. At
// repaint the windows' step runs no function (the window pass draws them later).
TEST(GUINativeBindings, KeyEventsGoToTheFocusedWindow)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kNativeProbeSource, false));
        SetUpDispatchProcess();
        GetGUIManager().AddBehaviour(scripts.Behaviour("WindowOne")->GetGUINode());
        DispatchAt(InputEvent::kRepaint, 500, 500);
        CallWindowOne(scripts, "Take()");
        EXPECT_FALSE(DoWindowsAt(InputEvent::kRepaint, 20, 15));
        EXPECT_EQ(CallWindowOne(scripts, "Take()"), "");
        EXPECT_FALSE(DoWindowsAt(InputEvent::kMouseDown, 300, 300));
        CallWindowOne(scripts, "Take()");
        DoWindowsAt(InputEvent::kKeyDown, 300, 300);
        EXPECT_EQ(CallWindowOne(scripts, "Take()"), "");
        EXPECT_TRUE(DoWindowsAt(InputEvent::kMouseDown, 20, 15));
        DispatchAt(InputEvent::kMouseUp, 20, 15);
        CallWindowOne(scripts, "Take()");
        DoWindowsAt(InputEvent::kKeyDown, 300, 300);
        EXPECT_EQ(CallWindowOne(scripts, "Take()"), "4;");
    });
}

// A window function that raises still pops its clip and stops counting as the running window.
TEST(GUINativeBindings, AWindowFunctionThatRaisesStillPopsItsClip)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kNativeProbeSource, false));
        SetUpDispatchProcess();
        SetWindowOne(scripts, "raise", true);
        GetGUIManager().AddBehaviour(scripts.Behaviour("WindowOne")->GetGUINode());
        LogCapture log;
        DispatchAt(InputEvent::kRepaint, 500, 500);
        EXPECT_EQ(CallWindowOne(scripts, "Take()"), "8;7;");
        EXPECT_EQ(CallWindowOne(scripts, "After()"), "none (3,4)");
        for (const LogCapture::Entry& entry : log.Entries())
            EXPECT_EQ(entry.message.find("pushing more GUIClips"), std::string::npos) << entry.message;
    });
}

// A drag moves the window for the declaration that follows it only: a script that declares its
// fixed rectangle again gets the window back there, one that keeps the answer keeps the move. The
// press and drag points are the screen's; under a 2x GUI matrix the corner keeps its offset to
// the pointer in screen units, so the window's own rectangle moves half as far.
TEST(GUINativeBindings, ADraggedWindowMovesForTheNextDeclarationAndFollowsThePointerUnderItsMatrix)
{
    struct Case
    {
        float scale;
        bool keep;
        const char* afterDrag; // the layout and repaint declarations after the drag
        const char* later;     // the pass after that
    };
    // Pressed at (30, 30), dragged to (50, 40): the corner, at (10, 10) x scale on the screen,
    // moves by (20, 10) screen units.
    const Case cases[] = {
        {1, false, "8:30,20;7:10,10;", "8:10,10;7:10,10;"},
        {1, true, "8:30,20;7:30,20;", "8:30,20;7:30,20;"},
        {2, false, "8:20,15;7:10,10;", "8:10,10;7:10,10;"},
        {2, true, "8:20,15;7:20,15;", "8:20,15;7:20,15;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.keep ? " keep" : " fixed"));
        EXPECT_IN_FRESH_PROCESS({
            Scripts scripts;
            ASSERT_TRUE(scripts.Load(kNativeProbeSource, false));
            SetUpDispatchProcess();
            float scale = c.scale;
            MonoBoolean keep = c.keep ? 1 : 0;
            CallManaged(scripts.Class("", "WindowDrag"), "Configure(single,bool)", nullptr, {&scale, &keep});
            GetGUIManager().AddBehaviour(scripts.Behaviour("WindowDrag")->GetGUINode());
            DispatchAt(InputEvent::kRepaint, 500, 500);
            EXPECT_EQ(TakeSeen(scripts, "WindowDrag"), "8:10,10;7:10,10;");
            // The press and the drag are the window's: the script's pass never sees them.
            DispatchAt(InputEvent::kMouseDown, 30, 30);
            DispatchAt(InputEvent::kMouseDrag, 50, 40);
            EXPECT_EQ(TakeSeen(scripts, "WindowDrag"), "8:10,10;8:10,10;");
            DispatchAt(InputEvent::kRepaint, 50, 40);
            EXPECT_EQ(TakeSeen(scripts, "WindowDrag"), c.afterDrag);
            DispatchAt(InputEvent::kMouseUp, 50, 40);
            TakeSeen(scripts, "WindowDrag");
            DispatchAt(InputEvent::kRepaint, 50, 40);
            EXPECT_EQ(TakeSeen(scripts, "WindowDrag"), c.later);
        });
    }
}

// A window dragged far off a 400 x 300 screen stops where its title bar (here the whole window:
// the fresh skin's window style has no top padding) is still on it, so it can be dragged back;
// under a 2x matrix the window covers twice as much screen.
TEST(GUINativeBindings, AWindowDraggedFarOffTheScreenKeepsItsTitleBarOnIt)
{
    struct Case
    {
        float scale;
        float x, y;            // where the pointer is dragged to (pressed at (30, 30))
        const char* afterDrag; // the layout and repaint declarations after the drag
    };
    const Case cases[] = {
        {1, 5000, 4000, "8:300,200;7:300,200;"},
        {1, -5000, -4000, "8:0,0;7:0,0;"},
        {1, 150, -4000, "8:130,0;7:130,0;"},
        {2, 5000, 4000, "8:100,50;7:100,50;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " to " << c.x << "," << c.y);
        EXPECT_IN_FRESH_PROCESS({
            Scripts scripts;
            ASSERT_TRUE(scripts.Load(kNativeProbeSource, false));
            SetUpDispatchProcess();
            // A screen of a size sets up the clip through a device.
            static RecordingGfxDevice device;
            SetGfxDevice(&device);
            GetScreenManager().SetSize(400, 300);
            float scale = c.scale;
            MonoBoolean keep = 1;
            CallManaged(scripts.Class("", "WindowDrag"), "Configure(single,bool)", nullptr, {&scale, &keep});
            GetGUIManager().AddBehaviour(scripts.Behaviour("WindowDrag")->GetGUINode());
            DispatchAt(InputEvent::kRepaint, 500, 500);
            TakeSeen(scripts, "WindowDrag");
            DispatchAt(InputEvent::kMouseDown, 30, 30);
            DispatchAt(InputEvent::kMouseDrag, c.x, c.y);
            TakeSeen(scripts, "WindowDrag");
            DispatchAt(InputEvent::kRepaint, c.x, c.y);
            EXPECT_EQ(TakeSeen(scripts, "WindowDrag"), c.afterDrag);
        });
    }
}

// A request for a mode not granted shows the dialog, which alone gets the GUI while it is up: on
// a 1024 x 768 screen its window sits at (320, 307, 385, 155), without the warning sign (these
// processes have no default resources) and with one skin for all its frames. A tap on "Allow"
// grants the mode, completes the operation and removes the dialog's object; the scripts' GUI
// comes back.
TEST(GUINativeBindings, TheAuthorizationDialogIsTheOnlyGUIUntilATapOnAllowAnswersIt)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kNativeProbeSource, false));
        SetUpDispatchProcess();
        MonoImage* engine = mono_class_get_image(GetCommonScriptingClassesPtr()->monoBehaviour);
        ASSERT_NE(CreateMonoScriptFromClass(mono_class_from_name(engine, "TovakEngine", "UserAuthorizationDialog")),
                  nullptr);
        GetGUIManager().AddBehaviour(scripts.Behaviour("GuiRecorder")->GetGUINode());
        UserAuthorizationManager& authorization = GetUserAuthorizationManager();
        AsyncOperation* operation = authorization.RequestUserAuthorization(4);
        ASSERT_NE(operation, nullptr);
        EXPECT_FALSE(operation->IsDone());
        Tovak::Component* dialog = authorization.GetAuthorizationDialog();
        ASSERT_NE(dialog, nullptr);
        const int dialogObject = dialog->GetGameObject()->GetInstanceID();
        // The dialog places itself at its start from the screen's size; the passes run on a screen
        // of no size, which keeps the missing device out of the clip set-up.
        GetScreenManager().SetSize(1024, 768);
        scripts.RunDelayedCalls(kRunDynamicFrameRate | kRunStartupFrame);
        GetScreenManager().SetSize(0, 0);
        EXPECT_EQ(NativeProbe(scripts, "DialogState()"), "(320,307,385,155) icon none skins 1");

        LogCapture log;
        for (int frame = 0; frame < 100; ++frame)
            DispatchAt(InputEvent::kRepaint, 500, 500);
        EXPECT_EQ(NativeProbe(scripts, "DialogState()"), "(320,307,385,155) icon none skins 2");
        EXPECT_EQ(TakeSeen(scripts, "GuiRecorder"), "");
        float x = 0, y = 0;
        ASSERT_EQ(std::sscanf(NativeProbe(scripts, "AllowCentre()").c_str(), "%f %f", &x, &y), 2);
        EXPECT_GT(x, 320.0f + 385.0f / 2);
        EXPECT_GT(y, 307.0f + 155.0f / 2);
        DispatchAt(InputEvent::kMouseDown, x, y);
        EXPECT_FALSE(operation->IsDone());
        DispatchAt(InputEvent::kMouseUp, x, y);
        EXPECT_TRUE(operation->IsDone());
        EXPECT_TRUE(authorization.HasUserAuthorization(4));
        EXPECT_EQ(FindObjectByInstanceId(dialogObject), nullptr);
        EXPECT_EQ(authorization.GetAuthorizationDialog(), nullptr);
        DispatchAt(InputEvent::kRepaint, 500, 500);
        EXPECT_EQ(TakeSeen(scripts, "GuiRecorder"), "8:;7:20,20,2:;");
        for (const LogCapture::Entry& entry : log.Entries())
            EXPECT_TRUE(entry.message == "Couldn't load default font or font material!" ||
                        entry.message.rfind("Ignoring invalid matrix", 0) == 0)
                << entry.message;
        operation->Release();
    });
}

// The host finds the operation by name and it empties the script and window layout tables.
TEST(GUINativeBindings, TheHostClearsBothLayoutTablesByName)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kNativeProbeSource, false));
        MonoBoolean fill = 1, look = 0;
        EXPECT_EQ(CallWindowOne(scripts, "Tables(bool)", {&fill}), "1 1");
        MonoMethod* clear = GetCommonScriptingClassesPtr()->clearCachedLayouts;
        ASSERT_NE(clear, nullptr);
        MonoObject* exception = nullptr;
        mono_runtime_invoke(clear, nullptr, nullptr, &exception);
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(CallWindowOne(scripts, "Tables(bool)", {&look}), "0 0");
    });
}

// Each operation without an action logs one line (a plain log line) and changes nothing.
TEST(GUINativeBindings, TextEditorOperationsWithoutActionLogOnce)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kNativeProbeSource, false));
        LogCapture log;
        ManagedOutcome outcome = CallManaged(scripts.Class("", "NativeProbe"), "NoActionOps()", nullptr, {});
        ASSERT_EQ(outcome.raised, "");
        EXPECT_EQ(outcome.Text(), "False False False False False False ab 0,0");
        std::vector<std::string> messages;
        for (const LogCapture::Entry& entry : log.Entries())
            messages.push_back(entry.message);
        EXPECT_EQ(messages,
                  (std::vector<std::string>{
                      "GUITextEditor: operation 8 has no action", "GUITextEditor: operation 9 has no action",
                      "GUITextEditor: operation 24 has no action", "GUITextEditor: operation 25 has no action",
                      "GUITextEditor: operation 45 has no action", "GUITextEditor: operation -1 has no action"}));
    });
}
