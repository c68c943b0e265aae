// Styles, content records, skins, the GUI state members and labels, on the GUI native double.
// Styles and the GUI state run in the shared test runtime; skins are engine objects whose
// liveness counts, so they run in fresh processes with the player's scripting set-up.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/ExportGenerated/DebugBindings.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Mono/ManagedCall.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/GUINativeDouble.h"

namespace
{
// Scenarios over styles and the GUI state; each answers a text the tests compare.
constexpr const char* kStyleProbeSource = R"cs(
using System;
using System.Globalization;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Threading;
using TovakEngine;

namespace GuiStyleProbes {
public static class StyleProbe
{
    // The number of refreshes of native twins so far (the double's count).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int Refreshes();

    static string Run(Func<string> body)
    {
        try { return body(); }
        catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
    }

    static string C(Color c)
    {
        return string.Format(CultureInfo.InvariantCulture, "({0}, {1}, {2}, {3})", c.r, c.g, c.b, c.a);
    }

    static string V(Vector2 v)
    {
        return string.Format(CultureInfo.InvariantCulture, "({0:0.0}, {1:0.0})", v.x, v.y);
    }

    static string R(Rect r)
    {
        return string.Format(CultureInfo.InvariantCulture, "({0}, {1}, {2}, {3})", r.x, r.y, r.width, r.height);
    }

    static object Owner(object part)
    {
        return part.GetType().GetField("ownerStyle", BindingFlags.Instance | BindingFlags.NonPublic).GetValue(part);
    }

    static readonly string[] lookNames = { "normalLook", "hoverLook", "pressedLook", "focusedLook", "normalOnLook",
                                           "hoverOnLook", "pressedOnLook", "focusedOnLook" };
    static readonly string[] insetNames = { "sliceBorder", "padding", "margin", "backgroundOverhang" };

    static PropertyInfo Property(string name) { return typeof(GUIStyle).GetProperty(name); }

    public static string Defaults()
    {
        GUIStyle s = new GUIStyle();
        string text = "'" + s.name + "' " + s.expandWidth + " " + s.expandHeight + " " + s.clipMode + " " +
                      s.imageLayout + " " + s.wrapWords + " " + s.forcedWidth + " " + s.textSize + " " +
                      (s.font == null) + " " + V(s.contentShift) + " " + V(s.clipShift);
        foreach (string look in lookNames)
        {
            GUIStyleLook l = (GUIStyleLook)Property(look).GetValue(s, null);
            text += " " + (l.backgroundImage == null ? "none" : "image") + C(l.inkColor) + (Owner(l) == s);
        }
        foreach (string inset in insetNames)
        {
            GUIEdgeInsets i = (GUIEdgeInsets)Property(inset).GetValue(s, null);
            text += " " + i.left + i.right + i.top + i.bottom + (Owner(i) == s);
        }
        return text;
    }

    // For every look and inset record: assigning copies into the style's own record (the given
    // one stays unbound and later edits of it change nothing), while editing the style's own
    // record refreshes the twin at once. Answers one word per part: "ok" or what differed.
    public static string PartCopies()
    {
        string text = "";
        GUIStyle s = new GUIStyle();
        foreach (string name in lookNames)
        {
            PropertyInfo p = Property(name);
            GUIStyleLook own = (GUIStyleLook)p.GetValue(s, null);
            GUIStyleLook given = new GUIStyleLook();
            given.inkColor = Color.red;
            int before = Refreshes();
            p.SetValue(s, given, null);
            bool refreshed = Refreshes() > before;
            bool copied = ReferenceEquals(p.GetValue(s, null), own) && own.inkColor == Color.red && Owner(given) == null;
            before = Refreshes();
            given.inkColor = Color.green;
            bool isolated = own.inkColor == Color.red && Refreshes() == before;
            own.inkColor = Color.blue;
            bool live = Refreshes() == before + 1;
            text += (text.Length == 0 ? "" : " ") + (refreshed && copied && isolated && live ? "ok" :
                    name + refreshed + copied + isolated + live);
        }
        foreach (string name in insetNames)
        {
            PropertyInfo p = Property(name);
            GUIEdgeInsets own = (GUIEdgeInsets)p.GetValue(s, null);
            GUIEdgeInsets given = new GUIEdgeInsets(1, 2, 3, 4);
            int before = Refreshes();
            p.SetValue(s, given, null);
            bool refreshed = Refreshes() > before;
            bool copied = ReferenceEquals(p.GetValue(s, null), own) && own.left == 1 && own.right == 2 &&
                          own.top == 3 && own.bottom == 4 && Owner(given) == null;
            before = Refreshes();
            given.left = 9;
            bool isolated = own.left == 1 && Refreshes() == before;
            own.bottom = 7;
            bool live = Refreshes() == before + 1;
            text += " " + (refreshed && copied && isolated && live ? "ok" : name + refreshed + copied + isolated + live);
        }
        // The name alone stores without a refresh; every other field refreshes.
        int start = Refreshes();
        s.name = "named";
        int afterName = Refreshes();
        s.wrapWords = true; s.textSize = 3; s.forcedHeight = 2; s.expandHeight = true; s.clipShift = new Vector2(1, 1);
        return text + " " + (afterName - start) + " " + (Refreshes() - afterName);
    }

    // A copy owns records of its own holding the original's values.
    public static string CopyConstruction()
    {
        GUIStyle a = new GUIStyle();
        a.name = "orig";
        a.hoverOnLook.inkColor = Color.red;
        a.padding.left = 5;
        a.margin.bottom = 6;
        a.wrapWords = true;
        a.expandWidth = false;
        a.forcedWidth = 12;
        a.textAnchor = TextAnchor.MiddleCenter;
        GUIStyle b = new GUIStyle(a);
        bool shared = ReferenceEquals(a.hoverOnLook, b.hoverOnLook) || ReferenceEquals(a.padding, b.padding);
        return b.name + " " + C(b.hoverOnLook.inkColor) + " " + b.padding.left + " " + b.margin.bottom + " " +
               b.wrapWords + " " + b.expandWidth + " " + b.forcedWidth + " " + b.textAnchor + " " + shared + " " +
               (Owner(b.padding) == b);
    }

    public static string Sizes()
    {
        GUIStyle s = new GUIStyle();
        s.padding = new GUIEdgeInsets(2, 3, 1, 1);
        string text = V(s.CalcSizeFromContentSize(new Vector2(10.6f, 4.2f)));
        s.forcedWidth = 40;
        text += " " + V(s.CalcSizeFromContentSize(new Vector2(10.6f, 4.2f)));
        GUIEdgeInsets i = new GUIEdgeInsets(1, 2, 3, 4);
        Rect r = new Rect(10, 20, 30, 40);
        text += " " + R(i.Grow(r)) + " " + R(i.Shrink(r)) + " " + i.horizontalSum + i.verticalSum + " " + i;
        MethodInfo hint = typeof(GUIControlContent).GetMethod("HintHash", BindingFlags.Instance | BindingFlags.NonPublic);
        text += " " + hint.Invoke(new GUIControlContent(""), null) + " " + hint.Invoke(new GUIControlContent((string)null), null);
        return text;
    }

    // Wrapping, fixed height and image layout: whether the height follows the width.
    public static string HeightDependsOnWidth(bool wrap, float forcedHeight, int layout)
    {
        GUIStyle s = new GUIStyle();
        s.wrapWords = wrap;
        s.forcedHeight = forcedHeight;
        s.imageLayout = (GUIImageLayout)layout;
        return s.heightDependsOnWidth.ToString();
    }

    public static string LineHeight()
    {
        return new GUIStyle().lineHeight.ToString(CultureInfo.InvariantCulture);
    }

    public static string Scratches()
    {
        const BindingFlags flags = BindingFlags.Static | BindingFlags.NonPublic;
        MethodInfo scratch = typeof(GUIControlContent).GetMethod("Scratch", flags, null, new Type[] { typeof(string) }, null);
        MethodInfo array = typeof(GUIControlContent).GetMethod("ScratchArray", flags, null, new Type[] { typeof(string[]) }, null);
        GUIControlContent a = (GUIControlContent)scratch.Invoke(null, new object[] { "one" });
        GUIControlContent b = (GUIControlContent)scratch.Invoke(null, new object[] { "two" });
        GUIControlContent[] many = (GUIControlContent[])array.Invoke(null, new object[] { new string[] { "x", "y" } });
        return ReferenceEquals(a, b) + " " + a.text + " '" + a.tooltip + "' " + (a.image == null) + " " +
               many.Length + many[0].text + many[1].text + " " + ReferenceEquals(many[0], a);
    }

    static GUIStyle drawStyle;

    // The automatic draw of a 20 x 20 style at (10, 10) for a control.
    public static string AutoDraw(float x, float y, int control, bool on)
    {
        return Run(() => {
            if (drawStyle == null)
                drawStyle = new GUIStyle();
            Event e = new Event();
            e.storedType = EventType.Repaint;
            e.mousePosition = new Vector2(x, y);
            Event.current = e;
            drawStyle.Draw(new Rect(10, 10, 20, 20), new GUIControlContent("hi"), control, on);
            return "ok";
        });
    }

    public static void SetFocusLook(bool enabled)
    {
        typeof(GUIStyle).GetField("focusLookEnabled", BindingFlags.Static | BindingFlags.NonPublic).SetValue(null, enabled);
    }

    public static string DrawForms()
    {
        return Run(() => {
            GUIStyle s = new GUIStyle();
            Rect r = new Rect(1, 2, 3, 4);
            s.Draw(r, true, false, false, false);
            s.Draw(r, "text", false, true, false, false);
            s.Draw(r, new GUIControlContent("content"), false, false, true, true);
            return "ok";
        });
    }

    // --- GUI state ---

    public static string Tooltips(string set)
    {
        return Run(() => {
            GUI.tooltip = set;
            string after = GUI.tooltip;
            typeof(GUI).GetMethod("ResetState", BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, null);
            return after + "|" + GUI.tooltip;
        });
    }

    public static string ResetState()
    {
        return Run(() => {
            GUI.color = Color.red;
            GUI.backgroundColor = Color.green;
            GUI.contentColor = Color.blue;
            GUI.enabled = false;
            typeof(GUI).GetMethod("ResetState", BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, null);
            return C(GUI.color) + C(GUI.backgroundColor) + C(GUI.contentColor) + GUI.enabled;
        });
    }

    // A label with a tooltip at (10, 10, 20, 20) for an event of the type at the pointer.
    public static string Label(int type, float x, float y)
    {
        return Run(() => {
            GUI.tooltip = "";
            Event e = new Event();
            e.storedType = (EventType)type;
            e.mousePosition = new Vector2(x, y);
            Event.current = e;
            GUI.Label(new Rect(10, 10, 20, 20), new GUIControlContent("label", "tip"));
            return "'" + GUI.tooltip + "'";
        });
    }

    public static string SkinInPass()
    {
        return Run(() => {
            GUI.skin = null;
            // The double's skin has no native side, so only its type is asked.
            return (GUI.skin is GUISkin).ToString();
        });
    }

    public static string LabelOutsidePass()
    {
        return Run(() => { GUI.Label(new Rect(0, 0, 1, 1), "x"); return "drawn"; });
    }
}
}
)cs";

// The probe source is compiled on the first call, and the static keeps the class for the rest of
// the process, so all tests of the fixture share its statics, such as drawStyle. A null from a
// failed compile is kept as well, which is why SetUp checks the result before anything else uses
// it.
MonoClass* StyleProbeClass()
{
    // Initialisation of a local static runs once, so later calls cost nothing and do not load a
    // second assembly with the same type in it.
    static MonoClass* probe =
        ManagedFixture::CompileAndLoadClass("GUIStyleProbe", kStyleProbeSource, "GuiStyleProbes", "StyleProbe");
    return probe;
}

// Native body of the probe's Refreshes(). It counts the recorded calls since the last reset of the
// double, so the managed scenarios compare a count taken before a step with one taken after it and
// do not rely on the absolute number.
int StyleProbeRefreshes()
{
    return static_cast<int>(GUINativeDouble::CallsOf("GUIStyle::Internal_ApplyToCache").size());
}
// The object sits at namespace scope, so the binding is registered before any test runs and exists
// by the time the probe first calls Refreshes(). The text must match the namespace, class and
// method in the C# source, and the native signature must stay an int without parameters, as the
// extern declaration has it.
const MonoTestRuntime::InternalCall kStyleProbeRefreshes("GuiStyleProbes.StyleProbe::Refreshes",
                                                         reinterpret_cast<const void*>(&StyleProbeRefreshes));

// Calls a static probe method and folds both outcomes into one text: the answer, or what was
// raised if the call threw. A test can therefore compare a single string, and an unexpected
// exception shows up in the failure message. Scenarios wrapped in Run() catch their own exceptions
// and answer them as "TypeName: message".
std::string StyleProbe(const std::string& member, std::vector<void*> args = {})
{
    // Arguments follow the Mono invoke convention: a pointer to the value for value types, the
    // object itself for strings and other references. The pointed-to locals have to stay alive
    // until the call returns.
    ManagedOutcome outcome = CallManaged(StyleProbeClass(), member, nullptr, std::move(args));
    return outcome.raised.empty() ? outcome.Text() : outcome.raised;
}

MonoClass* StyleEngineClass(const char* name)
{
    return MonoTestRuntime::Get().FindClass(name);
}

// Writes a static field of an engine class in the shared runtime. For a value type, value points
// to data of exactly the field's type; for a reference type it is the reference itself, so nullptr
// clears the field.
void SetStyleStatic(const char* klass, const char* field, void* value)
{
    MonoClass* owner = StyleEngineClass(klass);
    MonoClassField* found = mono_class_get_field_from_name(owner, field);
    // A fatal assertion leaves this helper but not its caller. A renamed field is thus reported
    // here by class and name and the write is skipped, while the calling test goes on.
    ASSERT_NE(found, nullptr) << klass << "." << field;
    // Static fields are stored per application domain, so the write goes through the vtable of the
    // class in the test runtime's own domain.
    mono_field_static_set_value(mono_class_vtable(MonoTestRuntime::Get().Domain(), owner), found, value);
}

// Enters or leaves the pass flag directly: the state members need nothing else of a pass.
void SetInsidePass(bool inside)
{
    // The runtime copies as many bytes as the field holds, so the value is stored as a
    // MonoBoolean, the representation of a managed bool, before its address is passed on.
    MonoBoolean value = inside ? 1 : 0;
    SetStyleStatic("GUIUtility", "insideGUIPass", &value);
}

// The last draw's recorded arguments: image, handle, position, text, then the four flags.
std::vector<std::string> LastDraw()
{
    // Answers an empty list when nothing was drawn, which the label test uses to tell "no draw"
    // from a draw. Callers that index into the result have to check its size first.
    const std::vector<GUINativeDouble::Call> draws = GUINativeDouble::CallsOf("GUIStyle::Internal_Draw");
    return draws.empty() ? std::vector<std::string>{} : draws.back().arguments;
}

// Takes the last four entries, so a draw of eight arguments yields entries 4 to 7. A shorter list
// comes back unchanged: that avoids an iterator before the beginning and lets the comparison fail
// showing what was really recorded.
std::vector<std::string> Flags(const std::vector<std::string>& draw)
{
    return draw.size() < 4 ? draw : std::vector<std::string>(draw.end() - 4, draw.end());
}

// The tests of this fixture run in one runtime, so managed statics outlive each test. SetUp
// therefore puts every static that the scenarios depend on into a known state, instead of trusting
// that the previous test cleaned up after itself.
class GUIStyles : public ::testing::Test
{
protected:
    // The runtime and the probe class are checked first with fatal assertions, since everything
    // after them needs both.
    void SetUp() override
    {
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        ASSERT_NE(StyleProbeClass(), nullptr);
        // Clears the recorded calls, which the tests count from here. Answers for the natives are
        // set after this point, here and in the loops below, so that a reset cannot come between
        // setting an answer and using it.
        GUINativeDouble::Reset();
        // The automatic draw depends on this answer: its case with the clip off expects no hover
        // look and no SetMouseUsed call even though the pointer is inside.
        GUINativeDouble::Get().bools["GUIClip::get_enabled"] = true;
        int zero = 0;
        // Zero means that no control is hot or has the keyboard. The draw cases use control 7, so
        // a leftover 7 or 8 would change their flags.
        SetStyleStatic("GUIUtility", "s_HotControl", &zero);
        SetStyleStatic("GUIUtility", "s_KeyboardControl", &zero);
        MonoBoolean yes = 1;
        SetStyleStatic("GUI", "s_Enabled", &yes);
        // Event.current is a reference, so the null is the new value itself and not a pointer to
        // one.
        SetStyleStatic("Event", "s_Current", nullptr);
        // Tests start outside a pass; the label test relies on this for its first expectation and
        // only then enters one.
        SetInsidePass(false);
        MonoBoolean focusLook = 1;
        SetStyleStatic("GUIStyle", "focusLookEnabled", &focusLook);
    }
    // The label test enters a pass and does not leave it, and several scenarios leave an event of
    // their own as the current one. Both are undone here so that other users of the shared runtime
    // do not inherit them.
    void TearDown() override
    {
        SetInsidePass(false);
        SetStyleStatic("Event", "s_Current", nullptr);
    }
};
} // namespace

// Checks a fresh style and a copied one. The Names() comparison has to stand between the two
// probes, because CopyConstruction() makes further styles and would add their calls to the record.
TEST_F(GUIStyles, NewStylesHaveTheirDefaultsAndOwnEveryPart)
{
    // Each look reads as image, ink colour and owner check, so "none(0, 0, 0, 1)True" is no image,
    // opaque black, owned by this style. Each inset reads as left, right, top and bottom run
    // together and then the owner check, hence "0000True".
    EXPECT_EQ(StyleProbe("Defaults()"),
              "'' True False Cut SideBySide False 0 0 True (0.0, 0.0) (0.0, 0.0)"
              " none(0, 0, 0, 1)True none(0, 0, 0, 1)True none(0, 0, 0, 1)True none(0, 0, 0, 1)True"
              " none(0, 0, 0, 1)True none(0, 0, 0, 1)True none(0, 0, 0, 1)True none(0, 0, 0, 1)True"
              " 0000True 0000True 0000True 0000True");
    // Construction makes the twin, then refreshes it once.
    EXPECT_EQ(GUINativeDouble::Names(), "GUIStyle::Init|GUIStyle::Internal_ApplyToCache");
    // The values are those set on the original, including expandWidth False, which differs from
    // the default True and so proves a copy. The last two words say that the records are not
    // shared and that the copied padding names the copy as its owner.
    EXPECT_EQ(StyleProbe("CopyConstruction()"), "orig (1, 0, 0, 1) 5 6 True False 12 MiddleCenter False True");
}

// Runs the same four checks on every part: assigning refreshes the twin, the style keeps its own
// record with the new values, later edits of the given record have no effect, and an edit of the
// own record causes exactly one refresh.
TEST_F(GUIStyles, AssignedLooksAndInsetsAreCopiedAndOwnRecordsRefresh)
{
    // Eight looks and four insets give twelve "ok" words; a failing part would show its name
    // followed by the four results instead. The 0 is the refresh count for setting the name, and
    // the 5 comes from the five other fields set after it, one refresh each.
    EXPECT_EQ(StyleProbe("PartCopies()"), "ok ok ok ok ok ok ok ok ok ok ok ok 0 5");
}

// Groups the checks that need no event: size arithmetic, the width rule, line height rounding and
// the scratch records. In the last one both calls hand out the same record, so the text read
// through the first reference is already "two", while the array's elements are separate records.
TEST_F(GUIStyles, SizesInsetsHintsAndScratchRecords)
{
    // Content of 10.6 by 4.2 plus padding of 5 and 2 is 15.6 by 6.2, and the fraction is dropped,
    // not rounded: 15 by 6. A forced width of 40 replaces only the width. Growing (10, 20, 30, 40)
    // by the insets 1, 2, 3, 4 gives x 10-1, y 20-3, width 30+3 and height 40+7; shrinking
    // reverses the signs. The "37" is the sums 3 and 7 written side by side, and both hint hashes,
    // for empty and null text, are 0.
    EXPECT_EQ(StyleProbe("Sizes()"), "(15.0, 6.0) (40.0, 6.0) (9, 17, 33, 47) (11, 23, 27, 33)"
                                     " 37 GUIEdgeInsets (left 1, right 2, top 3, bottom 4) 0 0");
    // One row for heightDependsOnWidth: the inputs in the order of the probe's parameters, then
    // the expected bool as C# prints it.
    struct HeightCase
    {
        MonoBoolean wrap;
        float forcedHeight;
        // Passed as a number that the probe casts to GUIImageLayout, so the rows depend on the
        // enum's numeric values.
        int layout;
        const char* expected;
    };
    // The first row is the one that answers True with no forced height; the next three each change
    // one input and turn the answer to False: a forced height, no wrapping, and layout 2. Layout 1
    // keeps it True, so it is not simply any non-zero layout that switches it off.
    for (const HeightCase& c : {HeightCase{1, 0, 0, "True"}, HeightCase{1, 5, 0, "False"}, HeightCase{0, 0, 0, "False"},
                                HeightCase{1, 0, 2, "False"}, HeightCase{1, 0, 1, "True"}})
    {
        // The row is const while the argument list takes plain void pointers, so each value is
        // copied to a local whose address can be passed.
        MonoBoolean wrap = c.wrap;
        float forced = c.forcedHeight;
        int layout = c.layout;
        EXPECT_EQ(StyleProbe("HeightDependsOnWidth(bool,single,int)", {&wrap, &forced, &layout}), c.expected)
            << int(c.wrap) << " " << c.forcedHeight << " " << c.layout;
    }
    // The native line height is rounded half to even.
    for (const auto& [native, rounded] : {std::pair{2.5f, "2"}, std::pair{3.5f, "4"}, std::pair{3.4f, "3"}})
    {
        // The probe makes a new style on every call and the answer is replaced before each one.
        // 2.5 giving 2 rules out rounding half up, 3.5 giving 4 rules out dropping the fraction,
        // and 3.4 giving 3 rules out rounding up.
        GUINativeDouble::Get().floats["GUIStyle::Internal_GetLineHeight"] = native;
        EXPECT_EQ(StyleProbe("LineHeight()"), rounded) << native;
    }
    // Scratch records are shared and only the filled field changes.
    EXPECT_EQ(StyleProbe("Scratches()"), "True two '' True 2xy False");
}

// Hover, pressed and focus looks of the automatic draw: no hover or press without a held touch,
// none of either while another control is hot, no press while the GUI is disabled, and no focus
// look while a window that is not focused draws.
TEST_F(GUIStyles, AutomaticDrawDerivesTheFlagsFromTheEventAndTheControl)
{
    // One row holds the state seen by an automatic draw and what it must pass on. The style is
    // always drawn at (10, 10) with size 20 by 20, so it covers 10 up to but not including 30 on
    // both axes.
    struct DrawCase
    {
        float x, y;
        // The native's answer to whether any touch is on the screen. Without one the pointer
        // position counts for nothing: the second row is inside the rectangle and still gets
        // neither hover nor SetMouseUsed.
        bool touch;
        bool clip;
        // The drawn control is 7, so 0 stands for no hot control, 7 for the drawn one and 8 for
        // another.
        int hot;
        int keyboard;
        bool enabled;
        bool focusLook;
        std::vector<std::string> flags; // hover, active, on, focus
        // Whether SetMouseUsed is expected. It does not simply follow the hover flag: with control
        // 8 hot the hover look is suppressed, yet the pointer over the rectangle is still
        // reported.
        bool mouseUsed;
    };
    // The first row is the plain hover case, and most others change one or two inputs from it.
    // With control 7 hot the press look joins the hover look; disabling the GUI takes the press
    // away but leaves the hover. In the three rows at (50, 50) the focus look needs the keyboard
    // on 7, an enabled GUI and the focus look switched on.
    const DrawCase cases[] = {
        {15, 15, true, true, 0, 0, true, true, {"true", "false", "false", "false"}, true},
        {15, 15, false, true, 0, 0, true, true, {"false", "false", "false", "false"}, false},
        {15, 15, true, false, 0, 0, true, true, {"false", "false", "false", "false"}, false},
        {15, 15, true, true, 7, 0, true, true, {"true", "true", "false", "false"}, true},
        {15, 15, true, true, 8, 0, true, true, {"false", "false", "false", "false"}, true},
        {15, 15, true, true, 7, 0, false, true, {"true", "false", "false", "false"}, true},
        {50, 50, true, true, 7, 7, true, true, {"false", "false", "false", "true"}, false},
        {50, 50, true, true, 0, 7, true, false, {"false", "false", "false", "false"}, false},
        {50, 50, true, true, 0, 7, false, true, {"false", "false", "false", "false"}, false},
        // Left and top edges are inside, right and bottom outside.
        {10, 10, true, true, 0, 0, true, true, {"true", "false", "false", "false"}, true},
        {30, 15, true, true, 0, 0, true, true, {"false", "false", "false", "false"}, false},
        {15, 30, true, true, 0, 0, true, true, {"false", "false", "false", "false"}, false},
    };
    // A warm-up draw with the pointer at (-1, -1) and control 0. The probe makes its style lazily,
    // and making one refreshes the twin; done here, that refresh cannot land in the first row,
    // where the loop expects a count of zero.
    float outside = -1;
    int none = 0;
    MonoBoolean off = 0;
    // The style is made by the first draw.
    ASSERT_EQ(StyleProbe("AutoDraw(single,single,int,bool)", {&outside, &outside, &none, &off}), "ok");
    for (const DrawCase& c : cases)
    {
        // Each row starts with an empty record, so the last draw, the SetMouseUsed count and the
        // refresh count below belong to this row alone.
        GUINativeDouble::Reset();
        GUINativeDouble::Get().bools["GUIStyle::Internal_AnyTouchesOnScreen"] = c.touch;
        GUINativeDouble::Get().bools["GUIClip::get_enabled"] = c.clip;
        int hot = c.hot, keyboard = c.keyboard;
        SetStyleStatic("GUIUtility", "s_HotControl", &hot);
        SetStyleStatic("GUIUtility", "s_KeyboardControl", &keyboard);
        MonoBoolean enabled = c.enabled;
        SetStyleStatic("GUI", "s_Enabled", &enabled);
        MonoBoolean focusLook = c.focusLook;
        // SetFocusLook returns nothing, so the call is checked through what it raised and not
        // through an answer text.
        ASSERT_EQ(CallManaged(StyleProbeClass(), "SetFocusLook(bool)", nullptr, {&focusLook}).raised, "");
        float x = c.x, y = c.y;
        // Has to stay 7, the number that the hot and keyboard columns of the table refer to.
        int control = 7;
        MonoBoolean on = 0;
        ASSERT_EQ(StyleProbe("AutoDraw(single,single,int,bool)", {&x, &y, &control, &on}), "ok");
        const std::string where = std::to_string(c.x) + "," + std::to_string(c.y) + " hot " + std::to_string(c.hot);
        const std::vector<std::string> draw = LastDraw();
        // Image, handle, position, text and four flags make eight. The check is fatal because the
        // lines after it index into the list, which is empty if nothing was drawn.
        ASSERT_EQ(draw.size(), 8u) << where;
        EXPECT_EQ(draw[2], "(10, 10, 20, 20)") << where;
        // The double records a text argument within quotes, which keeps a null text, recorded as a
        // bare null, distinct from the string "null".
        EXPECT_EQ(draw[3], "\"hi\"") << where;
        EXPECT_EQ(Flags(draw), c.flags) << where;
        EXPECT_EQ(GUINativeDouble::CallsOf("GUIUtility::SetMouseUsed").size(), c.mouseUsed ? 1u : 0u) << where;
        // Drawing uses the twin as it stands.
        EXPECT_EQ(StyleProbeRefreshes(), 0) << where;
    }
    // The switch is a static in the shared runtime and the last rows may leave it in either state,
    // so it is set back to on. SetUp does the same for the next test of this fixture.
    MonoBoolean focusLook = 1;
    CallManaged(StyleProbeClass(), "SetFocusLook(bool)", nullptr, {&focusLook});
}

// The explicit forms pass what they are given, null where they have nothing, and the style's
// own handle; the record is laid out as the natives read it.
TEST_F(GUIStyles, ExplicitDrawFormsPassTheirContentAndTheStylesHandle)
{
    // The scenario makes a single style and draws it three times: without content, with a text and
    // with a content record.
    ASSERT_EQ(StyleProbe("DrawForms()"), "ok");
    const std::vector<GUINativeDouble::Call> draws = GUINativeDouble::CallsOf("GUIStyle::Internal_Draw");
    ASSERT_EQ(draws.size(), 3u);
    // The style is the first one made since SetUp reset the double, and its twin's handle is
    // expected to be 1. All three draws must carry it.
    const std::string handle = GUINativeDouble::Text(intptr_t{1});
    // This form has only a rectangle, so both image and text arrive as null. The flags are hover,
    // active, on and focus, and the three forms together set each of them once, so a swapped pair
    // would show.
    EXPECT_EQ(draws[0].arguments,
              (std::vector<std::string>{"null", handle, "(1, 2, 3, 4)", "null", "true", "false", "false", "false"}));
    EXPECT_EQ(draws[1].arguments, (std::vector<std::string>{"null", handle, "(1, 2, 3, 4)", "\"text\"", "false",
                                                             "true", "false", "false"}));
    EXPECT_EQ(draws[2].arguments, (std::vector<std::string>{"null", handle, "(1, 2, 3, 4)", "\"content\"", "false",
                                                             "false", "true", "true"}));

    // The draw record is handed to native code as raw memory, so the managed field order and
    // padding have to agree with the C++ struct that the double reads.
    MonoClass* record = StyleEngineClass("Internal_DrawArguments");
    ASSERT_NE(record, nullptr);
    // Mono reports the offset of a value type's field as if the value were boxed, with the object
    // header in front. Subtracting the header size gives the offset within the raw struct.
    const int header = static_cast<int>(sizeof(MonoObject));
    auto offset = [&](const char* field) {
        return static_cast<int>(mono_field_get_offset(mono_class_get_field_from_name(record, field))) - header;
    };
    // If one of these offsets drifts, the double takes its arguments from the wrong bytes. The
    // text and the flags are not compared here; their recorded values above cover them.
    EXPECT_EQ(offset("image"), static_cast<int>(offsetof(GUINativeDouble::DrawArguments, image)));
    EXPECT_EQ(offset("styleHandle"), static_cast<int>(offsetof(GUINativeDouble::DrawArguments, styleHandle)));
    EXPECT_EQ(offset("position"), static_cast<int>(offsetof(GUINativeDouble::DrawArguments, position)));
}

// The scenario sets three tints and disables the GUI before resetting, so the reset has something
// to undo. The calls recorded along the way then show how often and in what order the native side
// was told.
TEST_F(GUIStyles, ResetStateAndTheTooltipSlots)
{
    ASSERT_EQ(StyleProbe("ResetState()"), "(1, 1, 1, 1)(1, 1, 1, 1)(1, 1, 1, 1)True");
    // Every tint setter pushes the three; the reset ends with enabled, then the tints.
    const std::string names = GUINativeDouble::Names();
    // The first SetEnabled call comes from the scenario disabling the GUI, so the search runs from
    // the end to find the one made by the reset. Comparing everything up to the end of the record
    // also proves that nothing follows the tints.
    EXPECT_EQ(names.substr(names.rfind("GUI::Internal_SetEnabled")),
              "GUI::Internal_SetEnabled|GUI::INTERNAL_CALL_Internal_UpdateColors");
    // Three setters and one push from the reset make four. A reset that went through the three
    // setters would push six times.
    const std::vector<GUINativeDouble::Call> pushes = GUINativeDouble::CallsOf("GUI::INTERNAL_CALL_Internal_UpdateColors");
    ASSERT_EQ(pushes.size(), 4u);
    // At the first push only GUI.color has been set, so the first argument is red while the other
    // two are still white. The last push has all three back at white.
    EXPECT_EQ(pushes[0].arguments, (std::vector<std::string>{"(1, 0, 0, 1)", "(1, 1, 1, 1)", "(1, 1, 1, 1)"}));
    EXPECT_EQ(pushes[3].arguments, (std::vector<std::string>{"(1, 1, 1, 1)", "(1, 1, 1, 1)", "(1, 1, 1, 1)"}));
    EXPECT_EQ(GUINativeDouble::CallsOf("GUI::Internal_SetEnabled").back().arguments, std::vector<std::string>{"true"});
    // The setter fills all three slots; the reset keeps the frame's.
    EXPECT_EQ(StyleProbe("Tooltips(string)", {mono_string_new(mono_domain_get(), "tip")}), "tip|tip");
}

// A label draws only at repaint, with every flag false, and takes its tooltip only when the
// pointer is inside both its rectangle and the visible rectangle.
TEST_F(GUIStyles, LabelsDrawAtRepaintAndTakeTheirTooltipUnderThePointer)
{
    // Relies on SetUp having left the pass. The scenario catches the exception, so the guard's
    // type and message come back as its answer.
    EXPECT_EQ(StyleProbe("LabelOutsidePass()"), "ArgumentException: GUI functions can only be called from inside OnGUI.");
    SetInsidePass(true);
    ASSERT_EQ(StyleProbe("SkinInPass()"), "True");
    // Assigning null and reading the skin back cost one load of the default skin between them.
    // This has to be checked before the loop, whose reset clears the record.
    EXPECT_EQ(GUINativeDouble::CallsOf("GUIUtility::Internal_LoadSkin").size(), 1u);
    // One row holds the event type, the pointer, the visible rectangle answered by the clip, and
    // the expected draw and tooltip.
    struct LabelCase
    {
        int type;
        float x, y;
        ScriptingRect visible;
        bool draws;
        // The quotes belong to the probe's answer, so no tooltip reads as '' and not as an empty
        // text.
        const char* tooltip;
    };
    // Large enough to contain the whole label, so rows that use it test the label's own rectangle
    // only.
    const ScriptingRect screen = {0, 0, 480, 320};
    // The label covers 10 up to 30 on both axes: (10, 10) on the corner is inside, x 30 is
    // outside. In the fourth row (15, 15) is within the label but beyond a visible area ending at
    // 12, so the label is drawn without giving its tooltip. Layout and mouse down neither draw nor
    // set a tooltip, although the pointer is inside.
    const LabelCase cases[] = {
        {InputEvent::kRepaint, 15, 15, screen, true, "'tip'"},
        {InputEvent::kRepaint, 10, 10, screen, true, "'tip'"},
        {InputEvent::kRepaint, 30, 15, screen, true, "''"},
        {InputEvent::kRepaint, 15, 15, {0, 0, 12, 12}, true, "''"},
        {InputEvent::kLayout, 15, 15, screen, false, "''"},
        {InputEvent::kMouseDown, 15, 15, screen, false, "''"},
    };
    for (const LabelCase& c : cases)
    {
        // Clears the previous row's draw; otherwise a row that must not draw would find the old
        // one in LastDraw().
        GUINativeDouble::Reset();
        GUINativeDouble::Get().rects["GUIClip::get_visibleRect"] = c.visible;
        int type = c.type;
        float x = c.x, y = c.y;
        EXPECT_EQ(StyleProbe("Label(int,single,single)", {&type, &x, &y}), c.tooltip) << c.type << " " << c.x << "," << c.y;
        const std::vector<std::string> draw = LastDraw();
        EXPECT_EQ(!draw.empty(), c.draws) << c.type;
        if (!draw.empty())
        {
            EXPECT_EQ(draw[3], "\"label\"");
            EXPECT_EQ(Flags(draw), (std::vector<std::string>{"false", "false", "false", "false"}));
        }
        // The tooltip rectangle starts at the unclipped corner (the double hands points back).
        if (std::string(c.tooltip) == "'tip'")
        {
            // One point is converted for the tooltip rectangle. The count is checked only where
            // the tooltip was taken; the other rows make no promise about it.
            EXPECT_EQ(GUINativeDouble::CallsOf("GUIClip::INTERNAL_CALL_Unclip_Vector2_icall").size(), 1u);
        }
    }
}

namespace
{
using MonoBehaviourTesting::Scripts;

// Skins made as script objects of the engine's own GUISkin script; the scenarios answer texts.
constexpr const char* kSkinProbeSource = R"cs(
using System;
using System.Collections;
using System.Globalization;
using System.Reflection;
using System.Threading;
using TovakEngine;

public class StyleHolder : MonoBehaviour
{
    public GUIStyle style = new GUIStyle();
    public int after = 5;
}

public static class SkinProbe
{
    static string Run(Func<string> body)
    {
        try { return body(); }
        catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
    }

    const BindingFlags kInternal = BindingFlags.Instance | BindingFlags.Static | BindingFlags.NonPublic;

    static string C(Color c)
    {
        return string.Format(CultureInfo.InvariantCulture, "({0}, {1}, {2}, {3})", c.r, c.g, c.b, c.a);
    }

    static string F(float f)
    {
        return f.ToString(CultureInfo.InvariantCulture);
    }

    static object Call(object target, Type type, string name, params object[] args)
    {
        return type.GetMethod(name, kInternal).Invoke(target, args);
    }

    static void SetStatic(Type type, string name, object value)
    {
        type.GetField(name, kInternal).SetValue(null, value);
    }

    static object GetStatic(Type type, string name)
    {
        return type.GetField(name, kInternal).GetValue(null);
    }

    static int Count(GUISkin skin)
    {
        int count = 0;
        IEnumerator styles = skin.EnumerateStyles();
        while (styles.MoveNext())
            ++count;
        return count;
    }

    public static GUISkin Make(string name)
    {
        GUISkin skin = ScriptableObject.CreateInstance<GUISkin>();
        skin.name = name;
        return skin;
    }

    static void Repaint()
    {
        Event e = new Event();
        e.storedType = EventType.Repaint;
        Event.current = e;
    }

    public static string Lookups()
    {
        return Run(() => {
            Repaint();
            GUISkin skin = Make("Probe");
            GUIStyle button = skin.FindStyleOrNull("BUTTON");
            string text = (button != null && ReferenceEquals(button, skin.buttonStyle)) + " " + button.name + " " +
                          Count(skin) + " " + (skin.FindStyleOrNull("nothing") == null);
            GUIStyle missing = skin.LookupStyle("nothing");
            text += " " + ReferenceEquals(missing, GetStatic(typeof(GUISkin), "s_MissingStyle")) + " " +
                    C(missing.normalLook.inkColor) + " " + missing.expandHeight;
            GUIStyle fancy = new GUIStyle();
            fancy.name = "Fancy";
            skin.buttonStyle = fancy;
            text += " " + fancy.name + " " + ReferenceEquals(skin.FindStyleOrNull("button"), fancy);
            return text;
        });
    }

    // Custom styles: the later of two names equal up to case wins, nameless styles and missing
    // elements are left out, and a custom style named like a slot hides the slot.
    public static string CustomStyles(string culture)
    {
        CultureInfo previous = Thread.CurrentThread.CurrentCulture;
        Thread.CurrentThread.CurrentCulture = culture.Length == 0 ? CultureInfo.InvariantCulture : new CultureInfo(culture);
        try
        {
            return Run(() => {
                GUISkin skin = Make("Custom");
                GUIStyle first = new GUIStyle(); first.name = "Info";
                GUIStyle nameless = new GUIStyle(); nameless.name = null;
                GUIStyle later = new GUIStyle(); later.name = "INFO";
                GUIStyle label = new GUIStyle(); label.name = "Label";
                GUIStyle tab = new GUIStyle(); tab.name = "TabItem";
                skin.customStyles = new GUIStyle[] { first, null, nameless, later, label, tab };
                return ReferenceEquals(skin.FindStyleOrNull("info"), later) + " " +
                       ReferenceEquals(skin.FindStyleOrNull("Info"), later) + " " +
                       ReferenceEquals(skin.FindStyleOrNull("TABITEM"), tab) + " " +
                       ReferenceEquals(skin.FindStyleOrNull("label"), label) + " " +
                       ReferenceEquals(skin.labelStyle, label) + " " + Count(skin);
            });
        }
        finally
        {
            Thread.CurrentThread.CurrentCulture = previous;
        }
    }

    public static string Settings()
    {
        GUISettings settings = new GUISettings();
        string text = settings.editFlagA + " " + settings.editFlagB + " " + C(settings.cursorColor) + " " +
                      C(settings.selectionColor) + " " + F(settings.cursorFlashSpeed);
        settings.cursorFlashSpeed = -5;
        text += " " + F(settings.cursorFlashSpeed);
        settings.cursorFlashSpeed = 0;
        text += " " + F(settings.cursorFlashSpeed);
        settings.cursorFlashSpeed = float.NaN;
        return text + " " + F(settings.cursorFlashSpeed);
    }

    static GUISkin active;
    static GUISkin other;
    static Font font;

    public static void MakeActiveWithFont()
    {
        active = Make("Active");
        other = Make("Other");
        font = new Font();
        Call(active, typeof(GUISkin), "MakeActiveSkin");
    }

    public static void SetFont(bool onActive)
    {
        (onActive ? active : other).skinFont = font;
    }

    // A destroyed skin finds nothing and, given to the GUI, gives way to the default skin; the
    // string conversion with a destroyed active skin answers the missing style.
    public static string Destroyed()
    {
        return Run(() => {
            Repaint();
            GUISkin skin = Make("Gone");
            Call(skin, typeof(GUISkin), "MakeActiveSkin");
            TovakEngine.Object.DestroyImmediate(skin);
            string text = (skin.FindStyleOrNull("button") == null).ToString();
            GUIStyle converted = "button";
            text += " " + ReferenceEquals(converted, GetStatic(typeof(GUISkin), "s_MissingStyle"));
            SetStatic(typeof(GUIUtility), "insideGUIPass", true);
            try
            {
                GUI.skin = skin;
                text += " " + (GUI.skin is GUISkin) + " " + !ReferenceEquals(GUI.skin, skin);
            }
            finally
            {
                SetStatic(typeof(GUIUtility), "insideGUIPass", false);
            }
            return text;
        });
    }

    // The cursor of a text at repaint (or at the given event) with the skin's blink period.
    public static string Cursor(float period, int type)
    {
        return Run(() => {
            GUISkin skin = Make("Cursor");
            skin.guiSettings.cursorFlashSpeed = period;
            skin.guiSettings.cursorColor = Color.green;
            Event e = new Event();
            e.storedType = (EventType)type;
            Event.current = e;
            SetStatic(typeof(GUIUtility), "insideGUIPass", true);
            try
            {
                GUI.skin = skin;
                GUIStyle style = skin.textFieldStyle;
                style.DrawCursor(new Rect(0, 0, 50, 10), new GUIControlContent("abc"), 3, 1);
                return "ok";
            }
            finally
            {
                SetStatic(typeof(GUIUtility), "insideGUIPass", false);
            }
        });
    }

    public static string Selection(int control, float x)
    {
        return Run(() => {
            GUISkin skin = Make("Selection");
            skin.guiSettings.cursorFlashSpeed = 0;
            Event e = new Event();
            e.storedType = EventType.Repaint;
            e.mousePosition = new Vector2(x, 5);
            Event.current = e;
            SetStatic(typeof(GUIUtility), "insideGUIPass", true);
            try
            {
                GUI.skin = skin;
                skin.textAreaStyle.DrawWithTextSelection(new Rect(0, 0, 50, 10), new GUIControlContent("abcd"), control,
                                                         1, 3);
                return "ok";
            }
            finally
            {
                SetStatic(typeof(GUIUtility), "insideGUIPass", false);
            }
        });
    }

    public static string Realtime() { return Time.realtimeSinceStartup.ToString(CultureInfo.InvariantCulture); }

    // Whether the held style's parts belong to it and what they hold.
    public static string Held(StyleHolder holder)
    {
        GUIStyle s = holder.style;
        FieldInfo owner = typeof(GUIEdgeInsets).GetField("ownerStyle", kInternal);
        return ReferenceEquals(owner.GetValue(s.padding), s) + " " + s.padding.left + " " + s.name + " " +
               C(s.hoverLook.inkColor) + " " + holder.after;
    }

    public static void Fill(StyleHolder holder)
    {
        holder.style.padding.left = 7;
        holder.style.name = "held";
        holder.style.hoverLook.inkColor = Color.red;
        holder.after = 9;
    }
}
)cs";

// Finds a class in the same image as the MonoBehaviour class that the player's set-up loaded. The
// fresh-process tests need this lookup because their scripts run on those classes and not on the
// ones of the shared test runtime. The common classes must have been loaded before, since their
// pointer is used at once.
MonoClass* SkinEngineClass(Scripts& scripts, const char* name)
{
    (void)scripts;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return mono_class_from_name(mono_class_get_image(common->monoBehaviour), "TovakEngine", name);
}

// Counterpart of StyleProbe() for the fresh processes: the answer, or what was raised. SkinProbe
// is declared outside any namespace, hence the empty namespace in the lookup.
std::string SkinProbe(Scripts& scripts, const char* member, std::vector<void*> args = {})
{
    ManagedOutcome outcome = CallManaged(scripts.Class("", "SkinProbe"), member, nullptr, std::move(args));
    return outcome.raised.empty() ? outcome.Text() : outcome.raised;
}

// The scripts loaded on the engine's own classes, the double bound and the skin's script known.
bool LoadSkinScripts(Scripts& scripts)
{
    // The scripts come first, because the steps after it use the engine classes that they run on.
    // The skin scenarios must not start until all steps are done: they construct styles, which
    // call the natives, and create GUISkin objects, which need the script made at the end.
    if (!scripts.Load(kSkinProbeSource, false))
        return false;
    GUINativeDouble::RegisterWithRuntime();
    GUINativeDouble::Reset();
    // Stands in for the platform's blink period. It is set after the reset, and the settings test
    // expects this 2 wherever a skin has no usable period of its own.
    GUINativeDouble::Get().floats["GUISettings::Internal_GetCursorFlashSpeed"] = 2.0f;
    return CreateMonoScriptFromClass(SkinEngineClass(scripts, "GUISkin")) != nullptr;
}

MonoString* SkinString(const char* text)
{
    return mono_string_new(mono_domain_get(), text);
}
} // namespace

// "BUTTON" finds the slot's own style, a skin enumerates 20 styles, and a style assigned to the
// slot is renamed from "Fancy" to "button". FindStyleOrNull and LookupStyle are both asked for
// "nothing", yet a single warning is expected: the first answers null quietly, the second warns
// with the skin's name and the current event type and answers the shared missing style,
// recognisable by its red ink.
TEST(GUISkins, LookupsIgnoreCaseRenameSlotsAndWarnOnUnknownNames)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(LoadSkinScripts(scripts));
        LogCapture log;
        EXPECT_EQ(SkinProbe(scripts, "Lookups()"),
                  "True button 20 True True (1, 0, 0, 1) True button True");
        std::vector<std::string> warnings;
        for (const LogCapture::Entry& entry : log.Entries())
            warnings.push_back(entry.message);
        EXPECT_EQ(warnings, std::vector<std::string>{"Unable to find style 'nothing' in skin 'Probe' Repaint"});

        for (const char* culture : {"", "tr-TR"})
        {
            LogCapture quiet;
            EXPECT_EQ(SkinProbe(scripts, "CustomStyles(string)", {SkinString(culture)}),
                      "True True True True False 22")
                << "culture '" << culture << "'";
            // The null element and the nameless style have to be skipped without a word in the
            // log.
            EXPECT_EQ(quiet.Entries().size(), 0u) << culture;
        }
    });
}

// Covers three things in one process, in an order that matters little except at the end: the log
// is captured only around the destroyed skin. That scenario must give two messages, first from the
// lookup on the destroyed skin, then from the string conversion that finds no active skin.
// Assigning the destroyed skin to the GUI adds none.
TEST(GUISkins, FontSettingsAndDestroyedSkins)
{
    // The four numbers that end the settings text are blink periods. The untouched setting and -5
    // both fall back to the native 2, 0 is kept as a value of its own, and NaN falls back to 2
    // again.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(LoadSkinScripts(scripts));
        EXPECT_EQ(SkinProbe(scripts, "Settings()"),
                  "True True (1, 1, 1, 1) (0.5, 0.5, 1, 1) 2 2 0 2");

        ASSERT_EQ(CallManaged(scripts.Class("", "SkinProbe"), "MakeActiveWithFont()", nullptr, {}).raised, "");
        for (const bool onActive : {true, false})
        {
            // Drops the calls made while creating the skins and by the previous round, so the
            // count below reflects this one assignment.
            GUINativeDouble::Reset();
            MonoBoolean which = onActive;
            ASSERT_EQ(CallManaged(scripts.Class("", "SkinProbe"), "SetFont(bool)", nullptr, {&which}).raised, "");
            const std::vector<GUINativeDouble::Call> fonts = GUINativeDouble::CallsOf("GUIStyle::SetDefaultFont");
            // Setting the font of the active skin makes it the default font once; on any other
            // skin it must not reach the native. The size check is fatal because the active case
            // then reads the first entry.
            ASSERT_EQ(fonts.size(), onActive ? 1u : 0u);
            if (onActive)
            {
                EXPECT_NE(fonts[0].arguments, std::vector<std::string>{"null"});
            }
        }

        LogCapture log;
        EXPECT_EQ(SkinProbe(scripts, "Destroyed()"), "True True True True");
        std::string messages;
        for (const LogCapture::Entry& entry : log.Entries())
            messages += entry.message + "|";
        EXPECT_EQ(messages, "GUISkin.FindStyleOrNull: the skin was destroyed|GUIStyle.FromName: no active skin|");
    });
}

// The cursor shows for the first second of every two after the last press or key, always with
// a period of 0, and is not even refreshed outside a repaint; the selection draw takes its flags
// from the pointer and the control.
TEST(GUISkins, CursorBlinkAndSelectionDraws)
{
    // The clock is fixed at 10 seconds and read back through managed code first, because every
    // blink case is computed from it. If the fake clock did not reach the scripts, the cases would
    // fail for no visible reason.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(LoadSkinScripts(scripts));
        MonoBehaviourTesting::FakeClockSeconds() = 10.0;
        ASSERT_EQ(SkinProbe(scripts, "Realtime()"), "10");
        struct BlinkCase
        {
            // The skin's own blink period. A negative one falls back to the native 2 seconds, and
            // 0 stops the blinking.
            float period;
            // The time of the last press or key as the native reports it. The time passed is 10
            // minus this, taken modulo the period, and the cursor shows during the first half.
            // With period 2, 8.5 gives 1.5 and hides it, while 7.5 gives 2.5, which wraps to 0.5
            // and shows it. With period 4, 8.5 gives 1.5 of a visible 2, and 7.5 gives 2.5 and
            // hides it.
            float offset;
            bool shown;
        };
        for (const BlinkCase& c : {BlinkCase{-1, 9.5f, true}, BlinkCase{-1, 8.5f, false}, BlinkCase{-1, 7.5f, true},
                                   BlinkCase{-1, 10.0f, true}, BlinkCase{0, 8.5f, true}, BlinkCase{4, 8.5f, true},
                                   BlinkCase{4, 7.5f, false}})
        {
            GUINativeDouble::Reset();
            // Set again after the reset, because the rows with period -1 depend on it.
            GUINativeDouble::Get().floats["GUISettings::Internal_GetCursorFlashSpeed"] = 2.0f;
            GUINativeDouble::Get().floats["GUIStyle::Internal_GetCursorFlashOffset"] = c.offset;
            float period = c.period;
            int repaint = InputEvent::kRepaint;
            ASSERT_EQ(SkinProbe(scripts, "Cursor(single,int)", {&period, &repaint}), "ok");
            const std::vector<GUINativeDouble::Call> cursors =
                GUINativeDouble::CallsOf("GUIStyle::INTERNAL_CALL_Internal_DrawCursor");
            // A hidden cursor is still drawn, so one call is expected in every row and the blink
            // shows in the colour alone.
            ASSERT_EQ(cursors.size(), 1u);
            // The last argument is the colour: the green that the scenario gave the skin, or fully
            // transparent in the hidden half.
            EXPECT_EQ(cursors[0].arguments.back(), c.shown ? "(0, 1, 0, 1)" : "(0, 0, 0, 0)")
                << c.period << " " << c.offset;
            EXPECT_EQ(cursors[0].arguments[2], "\"abc\"");
            // After the event-type check the twin is refreshed first.
            const std::string names = GUINativeDouble::Names();
            // 21 is the length of "GUIClip::get_enabled|" with its separator, so the rest starts
            // at the call after the last event-type check. Changing the searched name means
            // changing the number.
            const std::string afterCheck = names.substr(names.rfind("GUIClip::get_enabled|") + 21);
            // Searching backwards from position 0 can only match at the very start, which makes
            // this a "starts with" test.
            EXPECT_EQ(afterCheck.rfind("GUIStyle::Internal_ApplyToCache|", 0), 0u) << names;
        }

        GUINativeDouble::Reset();
        float period = 0;
        int layout = InputEvent::kLayout;
        ASSERT_EQ(SkinProbe(scripts, "Cursor(single,int)", {&period, &layout}), "ok");
        const std::string names = GUINativeDouble::Names();
        EXPECT_EQ(names.find("DrawCursor"), std::string::npos) << names;
        // Nothing follows the event-type check.
        EXPECT_EQ(names.substr(names.rfind('|') + 1), "GUIClip::get_enabled") << names;

        struct SelectionCase
        {
            // The drawn text area covers 0 to 50 in x and the pointer's y is fixed at 5, so x
            // alone decides whether the pointer is inside. Hot and keyboard are compared with the
            // control number.
            int control;
            float x;
            int hot;
            int keyboard;
            // In the last row another control is hot and the hover flag is still true. This
            // differs from the automatic draw, where a hot control elsewhere suppresses the hover
            // look.
            std::vector<std::string> flags; // hover, active, on, focus, composition
        };
        const SelectionCase selections[] = {
            {4, 5, 4, 4, {"true", "true", "false", "true", "false"}},
            {4, 60, 0, 0, {"false", "false", "false", "false", "false"}},
            {4, 5, 5, 5, {"true", "false", "false", "false", "false"}},
        };
        for (const SelectionCase& c : selections)
        {
            GUINativeDouble::Reset();
            // The statics are set on the player's copy of GUIUtility and in the current domain.
            // SetStyleStatic() would reach for the shared test runtime, which these scripts do not
            // run on.
            MonoClass* utility = SkinEngineClass(scripts, "GUIUtility");
            MonoVTable* vtable = mono_class_vtable(mono_domain_get(), utility);
            int hot = c.hot, keyboard = c.keyboard;
            mono_field_static_set_value(vtable, mono_class_get_field_from_name(utility, "s_HotControl"), &hot);
            mono_field_static_set_value(vtable, mono_class_get_field_from_name(utility, "s_KeyboardControl"), &keyboard);
            int control = c.control;
            float x = c.x;
            ASSERT_EQ(SkinProbe(scripts, "Selection(int,single)", {&control, &x}), "ok");
            const std::vector<GUINativeDouble::Call> draws =
                GUINativeDouble::CallsOf("GUIStyle::Internal_DrawWithTextSelection");
            ASSERT_EQ(draws.size(), 1u);
            const std::vector<std::string>& a = draws[0].arguments;
            // The ranges below depend on this layout: entries 2 to 7 are position, selection and
            // text, and entries 8 to 12 are the five flags.
            ASSERT_EQ(a.size(), 13u);
            // The selection 1 to 3 arrives as given. The two colours are the cursor and selection
            // colours that new settings start with, since the scenario changes only the blink
            // period.
            EXPECT_EQ(std::vector<std::string>(a.begin() + 2, a.begin() + 8),
                      (std::vector<std::string>{"(0, 0, 50, 10)", "1", "3", "(1, 1, 1, 1)", "(0.5, 0.5, 1, 1)",
                                                "\"abcd\""}));
            EXPECT_EQ(std::vector<std::string>(a.begin() + 8, a.end()), c.flags) << c.x << " hot " << c.hot;
        }
    });
}

// A style held in a script field and read back by the script reader has its parts bound and
// its twin refreshed before anything draws it.
TEST(GUISkins, ReadStylesReachTheirTwinThroughApply)
{
    // The double is reset after the second behaviour exists, so the refresh found afterwards comes
    // from the read and not from constructing its style. The read must consume every byte written,
    // and the field declared after the style must come back as 9, which would fail if the style
    // were read with the wrong length. The owner check shows that the padding belongs to the style
    // that was read.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(LoadSkinScripts(scripts));
        MonoBehaviour* stored = scripts.Behaviour("StyleHolder");
        ASSERT_EQ(CallManaged(scripts.Class("", "SkinProbe"), "Fill(StyleHolder)", nullptr, {stored->GetInstance()}).raised,
                  "");
        const std::vector<uint8_t> bytes = WriteObject(*stored);
        MonoBehaviour* read = scripts.Behaviour("StyleHolder");
        GUINativeDouble::Reset();
        EXPECT_EQ(ReadObject(bytes, *read), bytes.size());
        EXPECT_EQ(GUINativeDouble::Names().find("GUIStyle::Internal_ApplyToCache") != std::string::npos, true)
            << GUINativeDouble::Names();
        EXPECT_EQ(SkinProbe(scripts, "Held(StyleHolder)", {read->GetInstance()}),
                  "True 7 held (1, 0, 0, 1) 9");
    });
}
