// The text editor's index functions, operations and key table, and the text fields over a fake
// on-screen keyboard, on the GUI native double.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingStrings.h"
#include "tests/Runtime/Mono/ManagedCall.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/GUIKeyboardDouble.h"
#include "tests/TestSupport/GUINativeDouble.h"

namespace
{
// Checks the managed text editor and the text fields by running C# probes inside Mono and
// comparing the single string a probe returns. Probes either drive an editor directly or use Ev to
// install a fake event, the ID list and an active GUI pass, which has to happen before a field is
// called. Run turns exceptions into "Type: message" text, so they arrive as results. Ev restarts
// the control IDs, which lets a field find its editor and keyboard again at the next event; Reset
// therefore has to clear that state between tests. Draws, clipboard writes and keyboards are read
// from the native doubles.
constexpr const char* kFieldProbeSource = R"cs(
using System;
using System.Collections;
using System.Reflection;
using System.Runtime.CompilerServices;
using TovakEngine;

namespace GuiFieldProbes {
public static class FieldProbe
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ResetIDs();

    const BindingFlags S = BindingFlags.Static | BindingFlags.Instance | BindingFlags.NonPublic | BindingFlags.Public;
    static object list;

    static void Set(Type t, string f, object v) { t.GetField(f, S).SetValue(null, v); }
    static object Get(Type t, string f) { return t.GetField(f, S).GetValue(null); }
    static object M(object o, string m, params object[] a) { return o.GetType().GetMethod(m, S).Invoke(o, a); }

    static string Run(Func<string> body)
    {
        try { return body(); }
        catch (TargetInvocationException e) { return e.InnerException.GetType().Name + ": " + e.InnerException.Message; }
        catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
    }

    static Event Ev(EventType type, float x, float y)
    {
        ResetIDs();
        if (list == null)
            list = Activator.CreateInstance(typeof(GUI).Assembly.GetType("TovakEngine.IDList"), true);
        Set(typeof(GUIUtility), "currentIDList", list);
        Set(typeof(GUIUtility), "insideGUIPass", true);
        Event e = new Event();
        e.storedType = type;
        e.mousePosition = new Vector2(x, y);
        Event.current = e;
        GUI.skin = null;
        return e;
    }

    public static void Reset()
    {
        GUIUtility.hotControl = 0;
        Set(typeof(GUIUtility), "s_KeyboardControl", 0);
        Set(typeof(GUI), "keyboardFieldID", -1);
        GUI.changed = false;
        // The fields' editors (and their keyboards) under IDs an earlier case handed out.
        ((System.Collections.IDictionary)Get(typeof(GUI).Assembly.GetType("TovakEngine.IDList"), "stateObjects")).Clear();
    }

    static GUITextEditor Ed(string text, int cur, int sel)
    {
        GUITextEditor e = new GUITextEditor();
        e.content.text = text;
        e.cursorIndex = cur;
        e.selectIndex = sel;
        return e;
    }

    static string At(GUITextEditor e) { return e.cursorIndex + "," + e.selectIndex; }
    static int I(GUITextEditor e, string m, params object[] a) { return (int)M(e, m, a); }

    // --- Editor -------------------------------------------------------------------------

    public static string Indices()
    {
        return Run(() => {
            GUITextEditor e = Ed("ab cd", 0, 0);
            string t = I(e, "NextWordStart", 0) + " " + I(e, "PreviousRunStart", 5) + " " + I(e, "NextWordEnd", 0) + " " +
                       I(e, "NextWordEnd", 2) + " " + I(e, "PreviousWordStart", 5);
            t += " | " + I(Ed("a\rb", 0, 0), "NextWordStart", 1) + " " + I(Ed("a\tb", 0, 0), "NextWordStart", 1) + " " +
                 I(Ed("a\nb", 0, 0), "NextWordStart", 1);
            GUITextEditor p = Ed("ab\ncd", 0, 0);
            t += " | " + I(p, "ParagraphStart", 3) + " " + I(p, "ParagraphStart", 5) + " " + I(p, "ParagraphStart", 1);
            t += " | " + I(Ed("  ab", 0, 0), "PreviousWordStart", 2);
            GUITextEditor r = Ed("ab, cd", 0, 0);
            t += " | " + I(r, "RunEdge", 1, -1) + " " + I(r, "RunEdge", 0, 1) + " " + I(r, "RunEdge", 5, 1) + " " +
                 I(r, "RunEdge", 6, 1) + " " + I(r, "PreviousRunStart", 4);
            return t;
        });
    }

    static string Op(GUITextEditor e, int op)
    {
        bool result = e.RunOp((GUITextEditOp)op);
        return e.content.text + " " + At(e) + " " + result;
    }

    public static string Operations()
    {
        return Run(() => {
            string t = Op(Ed("ab\ncd", 1, 4), 34);
            t += " | " + Op(Ed("abcd", 0, 0), 37) + " " + Op(Ed("abcd", 1, 3), 37) + " " + Op(Ed("abcd", 2, 2), 37);
            t += " | " + Op(Ed("abc", 3, 3), 1) + " " + Op(Ed("abc", 0, 0), 0) + " " + Op(Ed("abc", 1, 3), 0);
            GUITextEditor run = Ed("ab cd", 4, 4);
            run.SelectRunAtCursor();
            t += " | " + At(run) + " " + Op(run, 18);
            t += " | " + Op(Ed("ab cd", 5, 5), 38) + " " + Op(Ed("ab cd", 0, 0), 39) + " " + Op(Ed("ab", 2, 2), 36);
            t += " | " + Op(Ed("ab\ncd\nef", 4, 4), 14) + " " + Op(Ed("ab\ncd", 4, 4), 4) + " " + Op(Ed("ab\ncd", 0, 0), 5);
            t += " | " + Op(Ed("ab cd", 1, 1), 43) + " " + Op(Ed("ab cd", 1, 4), 44);
            GUITextEditor word = Ed("ab cd", 5, 4);
            t += " | " + Op(word, 30);
            return t;
        });
    }

    public static string Clamps()
    {
        return Run(() => {
            GUITextEditor e = Ed("ab", -3, 9);
            e.ClampIndices();
            string t = At(e) + " " + Get(e, "dropIndex");
            Set(e, "dropIndex", 10);
            e.ClampIndices();
            t += " " + Get(e, "dropIndex");
            GUITextEditor far = Ed("ab", 7, 1);
            t += " | " + far.SelectionText() + " " + At(far) + " " + far.DeleteSelected() + " " + far.content.text;
            return t;
        });
    }

    static object Get(object o, string f) { return o.GetType().GetField(f, S).GetValue(o); }
    static void Set(object o, string f, object v) { o.GetType().GetField(f, S).SetValue(o, v); }

    public static string Clipboard()
    {
        return Run(() => {
            GUITextEditor e = Ed("abcd", 1, 3);
            e.RunOp(GUITextEditOp.CopyText);
            GUITextEditor secret = Ed("abcd", 1, 3);
            secret.isSecret = true;
            string t = secret.RunOp(GUITextEditOp.CutText) + " " + secret.content.text + " ";
            secret.RunOp(GUITextEditOp.CopyText);
            GUITextEditor paste = Ed("abcd", 1, 3);
            t += Op(paste, 42);
            return t;
        });
    }

    // A backward paragraph drag from the end of a text without line breaks.
    public static string ParagraphDrag()
    {
        return Run(() => {
            GUITextEditor e = Ed("abc", 3, 3);
            e.style = new GUIStyle();
            e.BeginUnitDrag(true);
            e.dragUnit = GUITextDragUnit.Paragraphs;
            e.ExtendToPoint(new Vector2(0, 0));
            string t = At(e);
            GUITextEditor multi = Ed("ab\ncd\nef", 7, 7);
            multi.style = new GUIStyle();
            multi.BeginUnitDrag(true);
            multi.dragUnit = GUITextDragUnit.Paragraphs;
            multi.ExtendToPoint(new Vector2(0, 0));
            return t + " " + At(multi);
        });
    }

    public static string Keys()
    {
        return Run(() => {
            GUITextEditor e = Ed("ab cd", 5, 5);
            Event key = Event.FromKeyString("&left");
            key.modifiers |= KeyModifiers.Modifier32;
            KeyModifiers before = key.modifiers;
            string t = e.ApplyKeyEvent(key) + " " + At(e) + " " + (key.modifiers == before) + " " + (key.type == EventType.KeyDown);
            t += " " + e.ApplyKeyEvent(Event.FromKeyString("&left")) + " " + At(e);
            t += " " + e.ApplyKeyEvent(Event.FromKeyString("f1")) + " " + At(e);
            Hashtable table = (Hashtable)typeof(GUITextEditor).GetField("s_KeyOps", S).GetValue(null);
            string[] keys = (string[])typeof(GUITextEditor).GetField("kSetBKeys", S).GetValue(null);
            int[] ops = (int[])typeof(GUITextEditor).GetField("kSetBOps", S).GetValue(null);
            int wrong = 0;
            for (int i = 0; i < keys.Length; ++i)
                if (!(table[Event.FromKeyString(keys[i])] is GUITextEditOp) ||
                    (int)(GUITextEditOp)table[Event.FromKeyString(keys[i])] != ops[i])
                    ++wrong;
            return t + " | " + keys.Length + " " + table.Count + " " + wrong;
        });
    }

    public static string Scrolled(string shown, int cur, int sel)
    {
        return Run(() => {
            Ev(EventType.Repaint, 0, 0);
            GUITextEditor e = Ed("abc", cur, sel);
            e.style = new GUIStyle();
            e.position = new Rect(0, 0, 100, 20);
            e.textScroll = new Vector2(30, 0);
            e.ScrollAndDraw(shown);
            return e.content.text + " " + e.textScroll.x + " " + e.style.contentShift + e.style.clipShift;
        });
    }

    // --- Fields -------------------------------------------------------------------------

    static readonly Rect kField = new Rect(10, 10, 100, 20);
    static readonly Rect kOther = new Rect(10, 40, 100, 20);

    public static string Lengths()
    {
        return Run(() => {
            string t = "";
            EventType[] types = { EventType.Layout, EventType.Repaint, EventType.MouseDown, EventType.KeyDown };
            foreach (EventType type in types)
            {
                Ev(type, 500, 500);
                t += GUI.TextField(kField, "abcdef", 3) + " ";
            }
            Ev(EventType.Repaint, 500, 500);
            t += "[" + GUI.TextField(kField, "abcdef", 0) + "] " + GUI.TextField(kField, "abcdef", -1);
            Set(typeof(GUIUtility), "insideGUIPass", false);
            t += " | " + Run(() => GUI.TextArea(kField, new GUIControlContent("abcdef"), 2, new GUIStyle())) + " " +
                 GUIControlContent_ScratchText();
            return t;
        });
    }

    static string GUIControlContent_ScratchText()
    {
        return ((GUIControlContent)typeof(GUIControlContent).GetField("scratchTextAndImage", S).GetValue(null)).text;
    }

    // One event for both fields; answers what the first returned.
    static string Two(EventType type, float x, float y)
    {
        Event e = Ev(type, x, y);
        string first = GUI.TextField(kField, "one");
        GUI.TextField(kOther, "two");
        return first + (e.type == EventType.Used ? " used" : "");
    }

    static TouchScreenKeyboard KeyboardOf(int id)
    {
        GUITextEditor editor = (GUITextEditor)GUIUtility.PeekStateObject(typeof(GUITextEditor), id);
        return editor == null ? null : (TouchScreenKeyboard)typeof(GUITextEditor).GetField("screenKeyboard", S).GetValue(editor);
    }

    public static string Press()
    {
        return Run(() => {
            string t = Two(EventType.MouseDown, 20, 20);
            int first = GUIUtility.keyboardControl;
            t += " " + (GUIUtility.hotControl == first) + " " + (first != 0) + " " + (KeyboardOf(first) != null);
            t += " | " + Two(EventType.MouseDown, 20, 50);
            int second = GUIUtility.keyboardControl;
            t += " " + (second != first) + " " + (KeyboardOf(first) == null) + " " + (KeyboardOf(second) != null) + " " +
                 ((int)Get(typeof(GUI), "keyboardFieldID") == second);
            return t;
        });
    }

    // Repaints while the keyboard is open, then the finishing one, then one after it.
    public static string Repaint()
    {
        return Run(() => {
            GUI.changed = false;
            Event e = Ev(EventType.Repaint, 0, 0);
            string text = GUI.TextField(kField, "one");
            GUI.TextField(kOther, "two");
            return text + " " + GUI.changed;
        });
    }

    public static string Password(string password)
    {
        return Run(() => {
            Ev(EventType.Repaint, 0, 0);
            return GUI.PasswordField(kField, password, '*') + " " + GUI.changed;
        });
    }

    public static string PasswordPress(bool changedBefore)
    {
        return Run(() => {
            Ev(EventType.MouseDown, 20, 20);
            GUI.changed = changedBefore;
            string t = GUI.PasswordField(kField, "secret", '*');
            return t + " " + GUI.changed;
        });
    }

    public static string Overloads()
    {
        return Run(() => {
            Ev(EventType.MouseDown, 20, 20);
            GUI.TextField(kField, "f", 5, new GUIStyle());
            Ev(EventType.MouseDown, 20, 20);
            GUI.TextArea(kField, "a", 5, new GUIStyle());
            Ev(EventType.MouseDown, 20, 20);
            GUI.TextArea(kField, "b");
            return "";
        });
    }
}
}
)cs";

// Gives the tests the compiled probe class, which SetUp requires to be non-null before a test body
// runs.
MonoClass* FieldProbeClass()
{
    // The function-local static compiles the source on the first call and reuses the class
    // afterwards. A null result would be kept too, so one compile error in the C# text fails the
    // whole suite in SetUp.
    static MonoClass* probe =
        ManagedFixture::CompileAndLoadClass("GUIFieldProbe", kFieldProbeSource, "GuiFieldProbes", "FieldProbe");
    return probe;
}

// Runs when Ev calls ResetIDs. Editors are stored by control ID, so without the restart the field
// drawn at the second event would get a new ID and would not find the keyboard that the press had
// opened.
void ResetFieldIDs()
{
    GUINativeDouble::Get().nextControlID = 1;
}
// Constructed during static initialisation, before the tests run. Mono looks an internal call up
// by namespace, class and method name, so this string has to change together with the declaration
// in the C# source.
const MonoTestRuntime::InternalCall kFieldProbeResetIDs("GuiFieldProbes.FieldProbe::ResetIDs",
                                                        reinterpret_cast<const void*>(&ResetFieldIDs));

// Calls a static probe, hence the null instance. The member name carries its parameter types, as
// in "Scrolled(string,int,int)", and the arguments must match them in order.
std::string FieldProbe(const std::string& member, std::vector<void*> args = {})
{
    ManagedOutcome outcome = CallManaged(FieldProbeClass(), member, nullptr, std::move(args));
    // An exception that escapes the probe is returned in place of its text, so the comparison in
    // the test fails and prints it.
    return outcome.raised.empty() ? outcome.Text() : outcome.raised;
}

// Builds a managed string in the current domain, because a probe's string parameter needs a Mono
// object and not a C string.
MonoString* FieldText(const char* text)
{
    return mono_string_new(mono_domain_get(), text);
}

// The texts of the recorded style draws, in order.
std::vector<std::string> FieldDraws()
{
    std::vector<std::string> texts;
    // Argument 3 is the drawn text, recorded with its quotes, which is why the expected values are
    // written as "\"one\"". Draws with a cursor or selection are recorded under another name and
    // do not show up here.
    for (const GUINativeDouble::Call& call : GUINativeDouble::CallsOf("GUIStyle::Internal_Draw"))
        texts.push_back(call.arguments[3]);
    return texts;
}

// Managed statics and the doubles outlive a single test, so the fixture brings both back to a
// known state before a test and resets the managed side again after it.
class GUITextFields : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so a runtime or compile error
        // is reported here and not as a wrong probe result.
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        ASSERT_NE(FieldProbeClass(), nullptr);
        GUINativeDouble::Reset();
        // Has to follow Reset, which would otherwise be free to discard the value set here.
        GUINativeDouble::Get().bools["GUIClip::get_enabled"] = true;
        // The tests address keyboards by position and count, so index 0 must be the first one
        // opened by the current test.
        GUIKeyboardDouble::Keyboards().clear();
        // Clears the hot and keyboard controls, the changed flag and the stored editors. As
        // control IDs repeat from test to test, a leftover editor would hand its old keyboard to a
        // new field. CallManaged is used directly because Reset returns nothing to compare.
        ASSERT_EQ(CallManaged(FieldProbeClass(), "Reset()", nullptr, {}).raised, "");
        // Comes last so that native calls made by the managed Reset are not counted among those of
        // the test.
        GUINativeDouble::Get().calls.clear();
    }
    // Leaves no focused control, editor or keyboard behind in the managed statics for whatever
    // runs next in the same process.
    void TearDown() override { CallManaged(FieldProbeClass(), "Reset()", nullptr, {}); }
    // gtest builds a new fixture object for each test, so this member is created anew for each one
    // as well.
    GUIKeyboardDouble::CompositionInput m_Input;
};
} // namespace

// The five-character text "ab cd", white space at the index, paragraphs, and runs of one class.
TEST_F(GUITextFields, EditorIndexFunctions)
{
    // In "ab cd" the next word after 0 starts at 3 and the first word ends at 2. At index 1 the
    // carriage return gives 1, while tab and line feed are stepped over to 2. ParagraphStart on
    // "ab\ncd" answers 0 for index 3, which already begins a paragraph, so it moves to the
    // previous one; index 5 gives 3. In "ab, cd" RunEdge from 6, the text's end, stays at 6, and
    // PreviousRunStart from 4 skips the space and stops at the comma, index 2.
    EXPECT_EQ(FieldProbe("Indices()"), "3 3 2 5 3 | 1 2 2 | 0 3 0 | 1 | 0 2 6 6 2");
}

// A result reads text, cursor index, select index and the value of RunOp. In these cases that
// value is True exactly where the text changed; moves and selections answer False. Operations are
// passed as numbers, so renumbering GUITextEditOp changes what is being tested.
TEST_F(GUITextFields, EditorOperations)
{
    // Operation 37 does nothing at 0,0, removes the selected "bc" at 1,3 and removes the "b"
    // before the cursor at 2,2. Operation 0 on the selection 1,3 collapses it to 1 without a
    // further step. Operation 38 from 5 deletes back to 3 and leaves "ab " with its trailing
    // space, hence the two spaces before "3,3"; 39 from 0 deletes up to the next word and leaves
    // "cd". Operation 43 selects everything with the cursor at 0 and the other end at 5, and 44
    // drops a selection at the cursor.
    EXPECT_EQ(FieldProbe("Operations()"),
              "ab\ncd 0,4 False"
              " | abcd 0,0 False ad 1,1 True acd 1,1 True"
              " | abc 3,3 False abc 0,0 False abc 1,1 False"
              " | 5,3 ab cd 2,5 False"
              " | ab  3,3 True cd 0,0 True ab 2,2 False"
              " | ab\ncd\nef 5,5 False ab\ncd 3,3 False ab\ncd 2,2 False"
              " | ab cd 0,5 False ab cd 1,1 False"
              " | ab cd 4,4 False");
}

// Out-of-range indices are lowered to the text; a drop index of -1 stays. (Operations without an
// action are in the native-bindings tests, where the log reaches the engine's log.)
TEST_F(GUITextFields, EditorClampsIndices)
{
    // For "ab" the pair -3,9 becomes 0,2, and a drop index of 10 becomes 2. In the second editor
    // the cursor 7 reads as 2 once SelectionText has run, so the selection is "b", and deleting it
    // answers True and leaves "a".
    EXPECT_EQ(FieldProbe("Clamps()"), "0,2 -1 2 | b 2,1 True a");
}

// Copying sends the selection to the system buffer; a secret editor neither cuts nor copies;
// paste replaces the selection with the buffer.
TEST_F(GUITextFields, EditorClipboard)
{
    // The double keeps this text even after the probe copies "bc", as the later paste of "xy"
    // shows. Reads and writes of the clipboard can thus be checked separately.
    GUINativeDouble::Get().copyBuffer = "xy";
    // Cutting from the secret editor answers False and leaves "abcd". The paste replaces "bc" in
    // 1,3 with "xy", giving "axyd" with both indices after the inserted text, at 3.
    EXPECT_EQ(FieldProbe("Clipboard()"), "False abcd axyd 3,3 True");
    const auto copies = GUINativeDouble::CallsOf("GUIUtility::set_systemCopyBuffer");
    // Exactly one write proves that the secret editor's cut and copy did not reach the system
    // buffer, which the returned string alone could not show.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].arguments[0], "\"bc\"");
    // Empties the buffer again so that later code using the shared double does not paste this
    // test's text.
    GUINativeDouble::Get().copyBuffer = "";
    GUINativeDouble::Get().calls.clear();
}

// A backward paragraph drag with no line break before the anchor, or from the end, keeps the
// selection's far end inside the text.
TEST_F(GUITextFields, ParagraphDragsStayInsideTheText)
{
    // Makes the native hit test answer index 0 for the dragged point, so both drags run back to
    // the start of the text without real font metrics.
    GUINativeDouble::Get().ints["GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex"] = 0;
    // In "ab\ncd\nef" the drag starts at 7, inside "ef", and the select index ends at 5, the line
    // break before that paragraph. The cursor goes to 0 in both texts.
    EXPECT_EQ(FieldProbe("ParagraphDrag()"), "0,0 0,5");
}

// "&left" (word left) is found with and without the Modifier32 bit and the modifiers come back as
// they were;
// a key without a binding answers false; every set-B string maps to its operation, all distinct.
TEST_F(GUITextFields, KeyEventsRunTheirBoundOperations)
{
    // The first "&left" moves from 5 to 3 and the second from 3 to 0; the event is still a KeyDown
    // after the first. F1 answers False and leaves 0,0. The last group counts 36 set-B strings, 47
    // entries in the whole table and 0 mismatches, so adding or removing a binding means updating
    // these counts.
    EXPECT_EQ(FieldProbe("Keys()"), "True 3,3 True True True 0,0 False 0,0 | 36 47 0");
}

// A text narrower than the field keeps the scroll at 0; the content text and the shifts come back;
// a composition spliced into a shorter shown text with a backward selection draws.
TEST_F(GUITextFields, ScrollAndDrawRestoresTheContentAndSplicesTheComposition)
{
    MonoString* shown = FieldText("abc");
    // Value-type arguments are passed to Mono by address and strings as the object itself, so
    // these variables must stay alive during the call and can be reused for the next one.
    int cur = 1, sel = 1;
    // The probe starts with a scroll of 30, so the returned 0 shows that drawing corrected it.
    // Both shifts read as zero afterwards.
    EXPECT_EQ(FieldProbe("Scrolled(string,int,int)", {shown, &cur, &sel}), "abc 0 (0.0, 0.0)(0.0, 0.0)");
    auto draws = GUINativeDouble::CallsOf("GUIStyle::Internal_DrawWithTextSelection");
    ASSERT_EQ(draws.size(), 1u);
    // Argument 7 is the text handed to the native draw, again with quotes.
    EXPECT_EQ(draws[0].arguments[7], "\"abc\"");

    m_Input.input->SetCompositionString("ka");
    // Drops the first draw from the record so that the size check below counts just the one with a
    // composition.
    GUINativeDouble::Get().calls.clear();
    MonoString* masked = FieldText("**");
    // Index 3 is valid in the content "abc" but lies past the end of the shown "**", and the
    // cursor is behind the select index. The splice has to order the two and limit them to the
    // shorter text.
    cur = 3;
    sel = 1;
    // The content comes back as "abc" although the mask with the composition was drawn.
    EXPECT_EQ(FieldProbe("Scrolled(string,int,int)", {masked, &cur, &sel}), "abc 0 (0.0, 0.0)(0.0, 0.0)");
    draws = GUINativeDouble::CallsOf("GUIStyle::Internal_DrawWithTextSelection");
    ASSERT_EQ(draws.size(), 1u);
    // The range 1 to 3 covers just the second mask character, which "ka" replaces: one "*" stays
    // in front and the result is three characters long.
    EXPECT_EQ(draws[0].arguments[7], "\"*ka\"");
    // The composition is drawn as the selection.
    EXPECT_EQ(draws[0].arguments[3], "1");
    // "ka" begins at 1 and is two characters long, so the drawn selection ends at 1 + 2 = 3.
    EXPECT_EQ(draws[0].arguments[4], "3");
    EXPECT_EQ(draws[0].arguments[12], "true");
}

// The length is cut at every event before anything else, also outside a pass.
TEST_F(GUITextFields, FieldsCutTheirTextToTheMaximumLength)
{
    // A limit of 3 cuts "abcdef" to "abc" for all four event types, 0 cuts it to nothing and -1
    // leaves it whole. In the last group the call outside a pass throws, yet the shared scratch
    // content already holds "ab", which proves that the cut to 2 comes before the check.
    EXPECT_EQ(FieldProbe("Lengths()"),
              "abc abc abc abc [] abcdef | ArgumentException: GUI functions can only be called from inside OnGUI. ab");
    // The mouse is at 500,500, outside the field, so even the MouseDown among the events opens no
    // keyboard.
    EXPECT_TRUE(GUIKeyboardDouble::Keyboards().empty());
}

// A press opens a keyboard with the field's text and focuses the field; a press in a second
// field makes the first drop its keyboard.
TEST_F(GUITextFields, APressOpensTheKeyboardAndASecondFieldTakesIt)
{
    // The presses at 20,20 and 20,50 fall inside the first and the second rectangle. "used" shows
    // that a field consumed the event. The first group checks hot control, focus and keyboard; the
    // second checks that focus moved, that the first editor's keyboard is gone and that
    // keyboardFieldID names the second field.
    EXPECT_EQ(FieldProbe("Press()"), "one used True True True | one used True True True True");
    // The double keeps a record of each opened keyboard, so the first one is still listed here
    // although its field has let go of it.
    ASSERT_EQ(GUIKeyboardDouble::Keyboards().size(), 2u);
    EXPECT_EQ(GUIKeyboardDouble::Keyboards()[0].text, "one");
    EXPECT_EQ(GUIKeyboardDouble::Keyboards()[1].text, "two");
    EXPECT_EQ(GUIKeyboardDouble::Keyboards()[0].kind, 0);
    EXPECT_TRUE(GUIKeyboardDouble::Keyboards()[0].autocorrection);
    EXPECT_FALSE(GUIKeyboardDouble::Keyboards()[0].multiline);
    EXPECT_FALSE(GUIKeyboardDouble::Keyboards()[0].secure);
}

// While open, each repaint answers the keyboard's text and changed stays false until it is done;
// the finishing repaint sets changed and drops the keyboard.
TEST_F(GUITextFields, AnOpenKeyboardFeedsTheFieldUntilDone)
{
    // Runs the two presses for their effect, so just the start of the answer is checked.
    ASSERT_EQ(FieldProbe("Press()").substr(0, 8), "one used");
    // The second field holds the keyboard now.
    GUIKeyboardDouble::Keyboards()[1].text = "typed";
    // The probe returns the text of the first field, which has no keyboard and stays "one". What
    // the second field shows is visible in its draw alone.
    EXPECT_EQ(FieldProbe("Repaint()"), "one False");
    EXPECT_EQ(FieldDraws(), (std::vector<std::string>{"\"one\"", "\"typed\""}));
    // Set before the next repaint, which is the one that takes over the final text and reports the
    // change.
    GUIKeyboardDouble::Keyboards()[1].done = true;
    GUIKeyboardDouble::Keyboards()[1].text = "final";
    EXPECT_EQ(FieldProbe("Repaint()"), "one True");
    GUINativeDouble::Get().calls.clear();
    // Changes the keyboard after it has finished, to show that the field no longer listens to it.
    GUIKeyboardDouble::Keyboards()[1].text = "later";
    EXPECT_EQ(FieldProbe("Repaint()"), "one False");
    // The probe passes the constant "two" at each call, so with the keyboard dropped the field
    // draws its argument again and neither "final" nor "later".
    EXPECT_EQ(FieldDraws(), (std::vector<std::string>{"\"one\"", "\"two\""}));
}

// A password field opens a secure keyboard with the password, draws masks only (also while open,
// one per typed character), answers its argument until done and keeps changed when it was set.
TEST_F(GUITextFields, PasswordFieldsDrawMasksAndAnswerOnlyWhenDone)
{
    MonoBoolean no = 0, yes = 1;
    // The probe sets GUI.changed to the given value before the field runs; false here also gives
    // the repaints below their starting value, because Password does not reset it.
    EXPECT_EQ(FieldProbe("PasswordPress(bool)", {&no}), "secret False");
    ASSERT_EQ(GUIKeyboardDouble::Keyboards().size(), 1u);
    // The keyboard receives the real password and not the mask, since its text becomes the field's
    // answer when it is done.
    EXPECT_EQ(GUIKeyboardDouble::Keyboards()[0].text, "secret");
    EXPECT_TRUE(GUIKeyboardDouble::Keyboards()[0].secure);
    GUINativeDouble::Get().calls.clear();
    MonoString* password = FieldText("secret");
    EXPECT_EQ(FieldProbe("Password(string)", {password}), "secret False");
    GUIKeyboardDouble::Keyboards()[0].text = "abc";
    // The typed "abc" is held back while the keyboard is open: the field still answers "secret",
    // and three mask characters are its only trace.
    EXPECT_EQ(FieldProbe("Password(string)", {password}), "secret False");
    GUIKeyboardDouble::Keyboards()[0].done = true;
    EXPECT_EQ(FieldProbe("Password(string)", {password}), "abc True");
    // One draw per repaint: six masks for "secret", then three for "abc" while open and three when
    // done. The plain text never reaches the draw call.
    EXPECT_EQ(FieldDraws(), (std::vector<std::string>{"\"******\"", "\"***\"", "\"***\""}));
    GUIKeyboardDouble::Keyboards().clear();
    // With changed already true, the press must not clear it.
    EXPECT_EQ(FieldProbe("PasswordPress(bool)", {&yes}), "secret True");
}

// The four-argument TextField edits several lines and the four-argument TextArea one.
TEST_F(GUITextFields, TheFourArgumentFormsSwapTheLineModes)
{
    // The probe returns an empty string when nothing throws, so an exception in one of the three
    // calls would appear here as text.
    EXPECT_EQ(FieldProbe("Overloads()"), "");
    // The three presses hit the same rectangle with restarted IDs, and each still opens a keyboard
    // of its own, listed in call order.
    ASSERT_EQ(GUIKeyboardDouble::Keyboards().size(), 3u);
    EXPECT_TRUE(GUIKeyboardDouble::Keyboards()[0].multiline);
    EXPECT_FALSE(GUIKeyboardDouble::Keyboards()[1].multiline);
    // The two-argument TextArea is the comparison case: it edits several lines, unlike the
    // four-argument form before it.
    EXPECT_TRUE(GUIKeyboardDouble::Keyboards()[2].multiline);
}
