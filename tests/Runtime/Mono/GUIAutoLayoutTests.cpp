// The automatic-layout front end on the GUI native double: each probe runs its calls in a layout
// event, lays the tree out at a given size, runs them again in a repaint and answers what the
// controls were given.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Misc/UserAuthorizationManager.h"
#include "tests/Runtime/Mono/ManagedCall.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/GUIKeyboardDouble.h"
#include "tests/TestSupport/GUINativeDouble.h"

namespace
{
// Runs GUI layout calls in C# probes and compares the strings they return, along with the native
// calls recorded on the way. A test sets text sizes on the native double, calls AutoProbe with a
// probe's signature, then may read the record. Inside Pass the layout run and the sizing must come
// before the repaint, which takes its rectangles from the tree built first, so both runs issue the
// same controls. The double and the GUI's static fields are shared between tests, hence the
// clean-up on both sides of each one.
constexpr const char* kAutoLayoutProbeSource = R"cs(
using System;
using System.Collections;
using System.Globalization;
using System.Reflection;
using System.Runtime.CompilerServices;
using TovakEngine;

namespace GuiAutoLayoutProbes {
public static class AutoProbe
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ResetIDs();

    const BindingFlags S = BindingFlags.Static | BindingFlags.Instance | BindingFlags.NonPublic | BindingFlags.Public;
    static readonly Assembly engine = typeof(GUI).Assembly;
    static object list;

    static object SM(Type t, string m, params object[] a) { return t.GetMethod(m, S).Invoke(null, a); }
    static object G(object o, string f)
    {
        for (Type t = o.GetType(); t != null; t = t.BaseType)
        {
            FieldInfo field = t.GetField(f, S | BindingFlags.DeclaredOnly);
            if (field != null)
                return field.GetValue(o);
        }
        return null;
    }
    static string F(float v) { return v.ToString("0.##", CultureInfo.InvariantCulture); }
    static string R(Rect r) { return "(" + F(r.x) + ", " + F(r.y) + ", " + F(r.width) + ", " + F(r.height) + ")"; }

    static string Run(Func<string> body)
    {
        try { return body(); }
        catch (TargetInvocationException e) { return e.InnerException.GetType().Name + ": " + e.InnerException.Message; }
        catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
    }

    static void Ev(EventType type)
    {
        ResetIDs();
        if (list == null)
            list = Activator.CreateInstance(engine.GetType("TovakEngine.IDList"), true);
        typeof(GUIUtility).GetField("currentIDList", S).SetValue(null, list);
        typeof(GUIUtility).GetField("insideGUIPass", S).SetValue(null, true);
        Event e = new Event();
        e.storedType = type;
        e.mousePosition = new Vector2(-100, -100);
        Event.current = e;
        GUI.skin = null;
        Alive(true);
    }

    static void Alive(bool alive)
    {
        object skin = typeof(GUISkin).GetField("activeSkin", S).GetValue(null);
        if (skin != null)
            typeof(TovakEngine.Object).GetField("m_CachedPtr", BindingFlags.Instance | BindingFlags.NonPublic)
                .SetValue(skin, alive ? new IntPtr(1) : IntPtr.Zero);
    }

    public static void Reset()
    {
        GUIUtility.hotControl = 0;
        typeof(GUIUtility).GetField("s_KeyboardControl", S).SetValue(null, 0);
        typeof(GUIUtility).GetField("insideGUIPass", S).SetValue(null, false);
        Alive(false);
    }

    static object Root() { return typeof(GUILayoutUtility).GetProperty("topLevelGroup", S).GetValue(null, null); }

    // The body in a layout event, laid out at width x height, then in a repaint, whose answer is
    // returned.
    static string Pass(float width, float height, Func<string> body)
    {
        return Run(() => {
            Type u = typeof(GUILayoutUtility);
            Ev(EventType.Layout);
            SM(u, "BeginLayout", 9);
            body();
            object root = Root();
            root.GetType().GetMethod("MeasureWidth").Invoke(root, null);
            root.GetType().GetMethod("PlaceHorizontal").Invoke(root, new object[] { 0f, width });
            root.GetType().GetMethod("MeasureHeight").Invoke(root, null);
            root.GetType().GetMethod("PlaceVertical").Invoke(root, new object[] { 0f, height });
            object[] active = { null, null, null };
            u.GetMethod("SaveActiveLayout", S).Invoke(null, active);
            SM(u, "LayoutFreeGroups", active[2]);
            Ev(EventType.Repaint);
            SM(u, "BeginLayout", 9);
            return body();
        });
    }

    static GUIStyle Expanding()
    {
        GUIStyle style = new GUIStyle();
        style.expandWidth = true;
        return style;
    }

    static string Last() { return R(GUILayoutUtility.GetLastRect()); }

    public static string Flexible()
    {
        GUIStyle style = Expanding();
        return Pass(20004, 100, () => {
            GUIAutoLayout.BeginHorizontal();
            GUIAutoLayout.Button("a", style);
            string t = Last();
            GUIAutoLayout.FlexibleSpace();
            GUIAutoLayout.Button("b", style);
            t += " " + Last();
            GUIAutoLayout.EndHorizontal();
            return t;
        });
    }

    public static string Spaces()
    {
        return Pass(200, 100, () => {
            GUIAutoLayout.Space(10);
            string t = Last();
            GUIAutoLayout.BeginHorizontal();
            GUIAutoLayout.Space(10);
            t += " " + Last();
            GUIAutoLayout.EndHorizontal();
            return t;
        });
    }

    static GUIStyle Margins(string name, int left, int right)
    {
        GUIStyle style = new GUIStyle();
        style.name = name;
        style.margin = new GUIEdgeInsets(left, right, 4, 4);
        return style;
    }

    // The toolbar's entry size; with suffixed styles in the skin the handles of the middle and
    // last ones follow.
    public static string Toolbar(int segments, bool suffixed)
    {
        return Run(() => {
            Ev(EventType.Layout);
            SM(typeof(GUILayoutUtility), "BeginLayout", 9);
            GUIStyle main = Margins("seg", 4, 4);
            GUIStyle mid = Margins("segmid", 2, 2), left = Margins("segleft", 1, 1), right = Margins("segright", 3, 3);
            GUI.skin.customStyles = suffixed ? new GUIStyle[] { mid, left, right } : new GUIStyle[0];
            string[] texts = segments == 3 ? new string[] { "a", "b", "c" } : new string[] { "a", "b" };
            GUIAutoLayout.Toolbar(0, texts, main);
            GUI.skin.customStyles = new GUIStyle[0];
            IList entries = (IList)G(Root(), "entries");
            object entry = entries[entries.Count - 1];
            string t = F((float)G(entry, "minWidth")) + "x" + F((float)G(entry, "minHeight"));
            if (suffixed)
                t += " " + G(mid, "nativeHandle") + " " + G(right, "nativeHandle");
            return t;
        });
    }

    // A focused field measures its text with the composition but answers the text alone.
    public static string Composing()
    {
        return Run(() => {
            Ev(EventType.Layout);
            SM(typeof(GUILayoutUtility), "BeginLayout", 9);
            typeof(GUIUtility).GetField("s_KeyboardControl", S).SetValue(null, 1);
            string text = GUIAutoLayout.TextField("ab");
            typeof(GUIUtility).GetField("s_KeyboardControl", S).SetValue(null, 0);
            return text + " " + GUIAutoLayout.TextField("cd");
        });
    }

    // The handles of the skin's text-field style and of the style given to the password field.
    public static string Password()
    {
        return Run(() => {
            Ev(EventType.Layout);
            SM(typeof(GUILayoutUtility), "BeginLayout", 9);
            GUIStyle own = new GUIStyle();
            GUIAutoLayout.PasswordField("pw", '*', own);
            return G(GUI.skin.textFieldStyle, "nativeHandle") + " " + G(own, "nativeHandle");
        });
    }

    public static string Area()
    {
        GUIStyle style = Expanding();
        return Pass(480, 320, () => {
            GUIAutoLayout.BeginArea(new Rect(10, 20, 200, 100));
            GUIAutoLayout.Button("in", style);
            string t = Last();
            GUIAutoLayout.EndArea();
            return t;
        });
    }

    public static string Vertical(bool styled)
    {
        GUIStyle style = new GUIStyle();
        style.padding = new GUIEdgeInsets(2, 2, 2, 2);
        return Pass(100, 50, () => {
            if (styled)
                GUIAutoLayout.BeginVertical(style);
            else
                GUIAutoLayout.BeginVertical();
            GUIAutoLayout.EndVertical();
            return "";
        });
    }

    public static string ScrollView()
    {
        // Named as the skin's bar, so its thumb and buttons are found.
        GUIStyle bar = new GUIStyle();
        bar.name = "verticalscrollbar";
        bar.forcedWidth = 10;
        bar.margin = new GUIEdgeInsets(2, 0, 0, 0);
        GUIStyle style = Expanding();
        return Pass(200, 100, () => {
            GUIStyle horizontal = new GUIStyle();
            horizontal.name = "horizontalscrollbar";
            GUIAutoLayout.BeginScrollView(Vector2.zero, false, true, horizontal, bar, new GUIStyle());
            GUIAutoLayout.Button("in", style);
            string t = Last();
            GUIAutoLayout.EndScrollView();
            return t;
        });
    }

    public static string Expand(bool option)
    {
        GUIStyle style = Expanding();
        return Pass(200, 100, () => {
            if (option)
                GUIAutoLayout.Button("e", style, GUIAutoLayout.ExpandWidth(false));
            else
                GUIAutoLayout.Button("e", style);
            return Last();
        });
    }

    public static string Makers()
    {
        LayoutOption[] made = { GUIAutoLayout.Width(1), GUIAutoLayout.MinWidth(2), GUIAutoLayout.MaxWidth(3),
                                GUIAutoLayout.Height(4), GUIAutoLayout.MinHeight(5), GUIAutoLayout.MaxHeight(6),
                                GUIAutoLayout.ExpandWidth(true), GUIAutoLayout.ExpandHeight(false) };
        string t = "";
        foreach (LayoutOption option in made)
        {
            object value = G(option, "value");
            t += (int)G(option, "optionType") + ":" + value + value.GetType().Name.Substring(0, 1) + " ";
        }
        return t.Trim();
    }


    // --- The authorization dialog -----------------------------------------------------

    static readonly Type dialogType = engine.GetType("TovakEngine.UserAuthorizationDialog");

    public static string Place(int width, int height)
    {
        object[] args = { width, height, null };
        bool fits = (bool)dialogType.GetMethod("Place", S).Invoke(null, args);
        return fits + " " + R((Rect)args[2]);
    }

    static void WindowPass(EventType type, float x, float y, GUI.WindowFunction body)
    {
        Ev(type);
        Event.current.mousePosition = new Vector2(x, y);
        SM(typeof(GUI), "BeginWindows", 0, list, 0);
        if (Event.current.type != EventType.Used)
            GUI.Window(0, new Rect(0, 0, 385, 155), body, "Permission needed");
        SM(typeof(GUI), "LayoutAndDrawWindows", list);
    }

    // The dialog's window function at the screen's corner (the double's clip maps no points):
    // a layout, a repaint, then a press and a release at the centre of the lower row's button
    // of the index (0 deny, 2 always allow, 4 allow).
    public static string DialogButton(int index)
    {
        return Run(() => {
            object dialog = Activator.CreateInstance(dialogType, true);
            GUI.WindowFunction body = (GUI.WindowFunction)Delegate.CreateDelegate(typeof(GUI.WindowFunction), dialog,
                                                                                   "DoUserAuthorizationDialog");
            // Every event follows a layout event, as the dispatcher sends them.
            WindowPass(EventType.Layout, -100, -100, body);
            WindowPass(EventType.Repaint, -100, -100, body);
            IDictionary layouts = (IDictionary)typeof(GUILayoutUtility).GetField("s_WindowLayouts", S).GetValue(null);
            object root = G(layouts[0], "topLevel");
            IList rows = (IList)G(root, "entries");
            object lower = rows[3];
            Rect button = (Rect)G(((IList)G(lower, "entries"))[index], "rect");
            Vector2 centre = new Vector2(button.x + button.width / 2, button.y + button.height / 2);
            WindowPass(EventType.Layout, -100, -100, body);
            WindowPass(EventType.MouseDown, centre.x, centre.y, body);
            WindowPass(EventType.Layout, -100, -100, body);
            WindowPass(EventType.MouseUp, centre.x, centre.y, body);
            object windowList = typeof(GUI).GetProperty("gameWindowList", S).GetValue(null, null);
            ((IDictionary)G(windowList, "windows")).Clear();
            GUIUtility.hotControl = 0;
            return R(button);
        });
    }

    static void Body(int id)
    {
        GUIAutoLayout.Label("big");
    }

    // A layout window whose content needs more than the rectangle it asks for.
    public static string LayoutWindow()
    {
        return Run(() => {
            Ev(EventType.Layout);
            SM(typeof(GUI), "BeginWindows", 0, list, 0);
            GUIAutoLayout.Window(5, new Rect(10, 10, 200, 100), Body, "W");
            SM(typeof(GUI), "LayoutAndDrawWindows", list);
            object windowList = typeof(GUI).GetProperty("gameWindowList", S).GetValue(null, null);
            IDictionary windows = (IDictionary)G(windowList, "windows");
            object window = windows[5];
            string t = R((Rect)G(window, "rect")) + " " + G(window, "moved");
            windows.Clear();
            return t;
        });
    }
}
}
)cs";

// Compiles the C# source on the first call and keeps the class in a function static, so all tests
// share one compilation and the probe's static fields live on between them. Whatever the first
// call yields is kept too; SetUp checks it for null.
MonoClass* AutoProbeClass()
{
    static MonoClass* probe = ManagedFixture::CompileAndLoadClass("GUIAutoLayoutProbe", kAutoLayoutProbeSource,
                                                                  "GuiAutoLayoutProbes", "AutoProbe");
    return probe;
}

// The native side of the probe's ResetIDs, which Ev calls at the start of every event. Control IDs
// thus begin at 1 again in the repaint and match those of the layout run. Composing relies on this
// too: it gives keyboard focus to control 1, the first field it makes.
void ResetAutoProbeIDs()
{
    GUINativeDouble::Get().nextControlID = 1;
}
// Registered during static initialisation, before any test runs. The name must match the
// namespace, class and method of the extern declaration in the C# source. The cast to a plain
// pointer drops the signature, so the compiler cannot check that the function fits the
// declaration.
const MonoTestRuntime::InternalCall kAutoProbeResetIDs("GuiAutoLayoutProbes.AutoProbe::ResetIDs",
                                                       reinterpret_cast<const void*>(&ResetAutoProbeIDs));

// The dialog's replies, as "reply,remember".
std::vector<std::string>& DialogReplies()
{
    // Outlives the single test and is not emptied by the fixture, so a test that reads it must
    // clear it first. Any probe that presses a dialog button adds to it.
    static std::vector<std::string> replies;
    return replies;
}
// Recorded, then answered as the engine's binding does, for the other tests of this program.
void RecordDialogReply(MonoBoolean reply, MonoBoolean remember)
{
    // MonoBoolean is an integer type, so both values are turned into words: an always-allow press
    // is stored as "true,true".
    DialogReplies().push_back(std::string(reply ? "true" : "false") + "," + (remember ? "true" : "false"));
    // Only the reply is passed on to the manager; the remember flag is just recorded.
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(reply != 0);
}
// Takes the place of the binding behind Application's reply method, so a press in the dialog
// reaches the recorder. As above, the two MonoBoolean parameters must match the managed
// declaration by hand.
const MonoTestRuntime::InternalCall kRecordDialogReply("TovakEngine.Application::ReplyToUserAuthorizationRequest",
                                                       reinterpret_cast<const void*>(&RecordDialogReply));

// Calls a static probe by its signature, with the argument types in brackets, such as
// Place(int,int); args holds the addresses of the values. Rectangles come back as text with at
// most two decimals, formatted independently of the machine's locale.
std::string AutoProbe(const std::string& member, std::vector<void*> args = {})
{
    ManagedOutcome outcome = CallManaged(AutoProbeClass(), member, nullptr, std::move(args));
    // An exception that escapes the probe is returned in place of its answer. Those caught in the
    // probe's Run arrive as ordinary text, "Type: message". Either way the comparison in the test
    // fails and shows the message.
    return outcome.raised.empty() ? outcome.Text() : outcome.raised;
}

// The measured texts and the style handles of the recorded CalcSize calls, in order.
std::vector<std::string> Measured()
{
    std::vector<std::string> measured;
    // Argument 1 is the text in quotes and argument 0 the style handle, so an entry reads like "a"
    // handle 12, with the quotes kept. Calls from every event since the last clear are included.
    for (const GUINativeDouble::Call& call : GUINativeDouble::CallsOf("GUIStyle::Internal_CalcSize"))
        measured.push_back(call.arguments[1] + " " + call.arguments[0]);
    return measured;
}

// Gives each test an empty call record and a working probe class, and closes the simulated GUI
// pass afterwards.
class GUIAutoLayoutFront : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Checked first, so that a runtime that did not start reports its own error and not a
        // missing probe class.
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        ASSERT_NE(AutoProbeClass(), nullptr);
        // Tests that count recorded calls without clearing them first, such as the two measured
        // fields, depend on this.
        GUINativeDouble::Reset();
        // Set after the Reset, so that it is part of the state the test starts with.
        GUINativeDouble::Get().bools["GUIClip::get_enabled"] = true;
    }
    // The probe's Reset drops the hot control and keyboard focus, marks the GUI pass as left and
    // zeroes the active skin's native pointer, which Ev had set to 1. Without it the next test
    // would start inside a GUI pass.
    void TearDown() override { CallManaged(AutoProbeClass(), "Reset()", nullptr, {}); }
    // gtest builds a new fixture object for each test, so this is constructed before SetUp and
    // destroyed after TearDown.
    GUIKeyboardDouble::CompositionInput m_Input;
};
} // namespace

// Two expanding buttons around a flexible space share the room 1 : 10000 : 1.
TEST_F(GUIAutoLayoutFront, AFlexibleSpaceTakesNearlyAllTheRoom)
{
    // The room is 20004 and the shares add up to 1 + 10000 + 1 = 10002, so a share is 2 wide. The
    // first button takes 0 to 2, the space 20000, and the second button starts at 20002. The
    // heights are 0 because no text sizes are set.
    EXPECT_EQ(AutoProbe("Flexible()"), "(0, 0, 2, 0) (20002, 0, 2, 0)");
}

// A space runs along the flow of its group and is empty across it.
TEST_F(GUIAutoLayoutFront, SpacesFollowTheFlow)
{
    // The root flows downwards, so its space is 10 high and 0 wide. The horizontal group starts
    // below it at y 10, and there the same call gives 10 wide and 0 high.
    EXPECT_EQ(AutoProbe("Spaces()"), "(0, 0, 0, 10) (0, 10, 10, 0)");
}

// Every segment is as wide as the widest; the margins merge between neighbours; two segments are
// measured with the middle style, then the last.
TEST_F(GUIAutoLayoutFront, ToolbarsMeasureTheirWidestSegment)
{
    // The widest text and the tallest are different ones, a with 40 and b with 12, so the answer
    // shows that width and height are each taken as a maximum.
    GUINativeDouble::Get().textSizes = {{"a", {40, 10}}, {"b", {30, 12}}, {"c", {20, 8}}};
    int three = 3, two = 2;
    // MonoBoolean and not bool, because the address is handed to a managed bool parameter.
    MonoBoolean plain = 0, suffixed = 1;
    // Three segments of 40 make 120. The margins of 4 count once at each end and once in each of
    // the two gaps, which adds 16 and gives 136.
    EXPECT_EQ(AutoProbe("Toolbar(int,bool)", {&three, &plain}), "136x12");
    // Drops the first toolbar's measurements, since Measured below must see the second toolbar's
    // alone. The text sizes stay.
    GUINativeDouble::Get().calls.clear();
    const std::string answer = AutoProbe("Toolbar(int,bool)", {&two, &suffixed});
    // 40 x 2 + the left style's left margin 1 + max(2, 3) + the right style's right margin 3.
    ASSERT_EQ(answer.substr(0, 6), "87x12 ") << answer;
    // The answer is the size, the middle style's handle and the right style's handle, separated by
    // spaces. The size and its space take six characters, as just asserted, so the first handle
    // starts at index 6.
    const std::string midHandle = answer.substr(6, answer.find(' ', 6) - 6);
    const std::string rightHandle = answer.substr(answer.find(' ', 6) + 1);
    // The left style's handle is absent although its margin counted in the width: the first of two
    // segments is measured with the middle style.
    EXPECT_EQ(Measured(), (std::vector<std::string>{"\"a\" handle " + midHandle, "\"b\" handle " + rightHandle}));
}

// The probe focuses control 1 for the first field and removes the focus before the second. With
// "ka" being composed, the first is measured as "abka" but still answers "ab"; the second is
// measured as plain "cd".
TEST_F(GUIAutoLayoutFront, AFocusedFieldIsMeasuredWithTheComposition)
{
    // Must be set before the probe runs, as the fields are measured during that call.
    m_Input.input->SetCompositionString("ka");
    EXPECT_EQ(AutoProbe("Composing()"), "ab cd");
    const std::vector<std::string> measured = Measured();
    // Fatal, because both entries are indexed next.
    ASSERT_EQ(measured.size(), 2u);
    // Six characters are the four letters and their two quotes; the handle behind them does not
    // matter here.
    EXPECT_EQ(measured[0].substr(0, 6), "\"abka\"");
    EXPECT_EQ(measured[1].substr(0, 4), "\"cd\"");
}

// The probe passes a style of its own to the password field and returns two handles, the skin's
// text-field style first and its own second. The measurement must carry the first.
TEST_F(GUIAutoLayoutFront, APasswordFieldIsMeasuredWithTheSkinsTextFieldStyle)
{
    const std::string handles = AutoProbe("Password()");
    const std::string skinHandle = handles.substr(0, handles.find(' '));
    const std::vector<std::string> measured = Measured();
    ASSERT_EQ(measured.size(), 1u);
    // A layout event shows the password itself; the mask is for repaints and presses.
    EXPECT_EQ(measured[0], "\"pw\" handle " + skinHandle);
    // The two handles must differ, or the check above could not tell which style was used.
    EXPECT_NE(handles.substr(handles.find(' ') + 1), skinHandle);
}

// An area keeps its rectangle whatever its content needs, and places the content from 0.
TEST_F(GUIAutoLayoutFront, AreasKeepTheirRectangle)
{
    // The expanding button fills the area's width of 200, not the 480 of the root. Areas are free
    // groups, which Pass lays out through LayoutFreeGroups after the root; its x and y are
    // relative to the area, so the offset of 10, 20 does not appear.
    EXPECT_EQ(AutoProbe("Area()"), "(0, 0, 200, 0)");
    const auto pushes = GUINativeDouble::CallsOf("GUIClip::INTERNAL_CALL_Push");
    // Guards back(), which is undefined on an empty vector.
    ASSERT_FALSE(pushes.empty());
    // The last push belongs to the repaint, the later of the two events, and carries the area's
    // offset that the button's rectangle leaves out.
    EXPECT_EQ(pushes.back().arguments[2], "(10, 20, 200, 100)");
}

// A styled group draws its box in every event (the all-zero rectangle at the layout event); an
// unstyled one draws nothing.
TEST_F(GUIAutoLayoutFront, StyledGroupsDrawTheirBox)
{
    MonoBoolean plain = 0, styled = 1;
    EXPECT_EQ(AutoProbe("Vertical(bool)", {&plain}), "");
    // Covers both the layout and the repaint run of the unstyled group.
    EXPECT_TRUE(GUINativeDouble::CallsOf("GUIStyle::Internal_Draw").empty());
    GUINativeDouble::Get().calls.clear();
    EXPECT_EQ(AutoProbe("Vertical(bool)", {&styled}), "");
    const auto draws = GUINativeDouble::CallsOf("GUIStyle::Internal_Draw");
    // One recorded draw is expected for the two events together.
    ASSERT_EQ(draws.size(), 1u);
    // The group is empty, so its height is just the padding, 2 above and 2 below, and not the 50
    // on offer. The width is the full 100.
    EXPECT_EQ(draws[0].arguments[2], "(0, 0, 100, 4)");
}

// An always-shown vertical bar narrows the content by its width and left margin.
TEST_F(GUIAutoLayoutFront, AnAlwaysShownVerticalBarNarrowsTheContent)
{
    // From the width of 200 the bar takes its forced 10 and its left margin of 2, which leaves 188
    // for the expanding button. The third argument of BeginScrollView in the probe is what forces
    // the bar to show.
    EXPECT_EQ(AutoProbe("ScrollView()"), "(0, 0, 188, 0)");
}

// Both runs use a style that expands. Alone it fills the 200 on offer; with the option the button
// falls back to its measured width, which is 0 as no text size is set.
TEST_F(GUIAutoLayoutFront, ExpandWidthFalseStopsAnExpandingStyle)
{
    MonoBoolean no = 0, yes = 1;
    EXPECT_EQ(AutoProbe("Expand(bool)", {&no}), "(0, 0, 200, 0)");
    EXPECT_EQ(AutoProbe("Expand(bool)", {&yes}), "(0, 0, 0, 0)");
}

TEST_F(GUIAutoLayoutFront, OptionMakersMakeTheirRecords)
{
    // Each record prints as type number, value and the first letter of the value's managed type.
    // Sizes are stored as Single, while the two expand options turn their bool into an Int32: true
    // gives 6:1I and false 7:0I.
    EXPECT_EQ(AutoProbe("Makers()"), "0:1S 2:2S 3:3S 1:4S 4:5S 5:6S 6:1I 7:0I");
}

// The measured minimum wins over the fixed size the request asks for, and the window moves.
TEST_F(GUIAutoLayoutFront, ALayoutWindowGrowsToItsContent)
{
    // The label needs 300 x 120 while the window asks for 200 x 100, so both directions have to
    // grow.
    GUINativeDouble::Get().textSizes = {{"big", {300, 120}}};
    const std::string answer = AutoProbe("LayoutWindow()");
    // Only the size changes; the corner stays at 10, 10. The last word is the window's moved
    // field.
    EXPECT_EQ(answer, "(10, 10, 300, 120) True");
}

// Centred with the halves in integer division; a screen that cannot hold 385 x 155 is refused.
TEST_F(GUIAutoLayoutFront, TheDialogCentresOnScreensThatHoldIt)
{
    struct PlaceCase
    {
        int width, height;
        const char* expected;
    };
    // Each half is rounded down by itself: 1024 / 2 - 385 / 2 = 512 - 192 = 320, where halving the
    // difference of 639 would give 319. Likewise 384 - 77 = 307. A width of 1025 also halves to
    // 512. At 320 wide, 160 - 192 = -32, and the rectangle is still filled in although the answer
    // is False. An exact fit is accepted.
    const PlaceCase cases[] = {{320, 480, "False (-32, 163, 385, 155)"},
                               {1024, 768, "True (320, 307, 385, 155)"},
                               {1025, 768, "True (320, 307, 385, 155)"},
                               {385, 155, "True (0, 0, 385, 155)"}};
    for (const PlaceCase& c : cases)
    {
        // Copies, because the cases are const and the probe takes non-const addresses.
        int width = c.width, height = c.height;
        EXPECT_EQ(AutoProbe("Place(int,int)", {&width, &height}), c.expected) << c.width << "x" << c.height;
    }
}

// Without the warning sign the upper row's label is drawn with no image and the message beside
// it as always.
TEST_F(GUIAutoLayoutFront, AMissingIconLeavesTheLabelWithoutAnImage)
{
    GUINativeDouble::Get().textSizes = {{"Deny", {40, 20}}, {"Always Allow", {80, 20}}, {"Allow", {40, 20}}};
    // The press on this button is incidental; the test needs the draws made on the way, so the
    // returned rectangle is dropped.
    int index = 4;
    AutoProbe("DialogButton(int)", {&index});
    std::vector<std::string> drawn;
    // Pairs the image, argument 0, with the quoted text, argument 3, so one string shows both what
    // was drawn and that it had no image.
    for (const GUINativeDouble::Call& call : GUINativeDouble::CallsOf("GUIStyle::Internal_Draw"))
        drawn.push_back(call.arguments[0] + " " + call.arguments[3]);
    const std::vector<std::string> wanted = {
        "null \"\"", "null \"The game asks to use a capability of this device. Allow it?\""};
    // Looks for each wanted draw anywhere in the list, since the buttons and the window itself may
    // be drawn before, between or after them.
    for (const std::string& draw : wanted)
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), draw), drawn.end()) << draw;
}

// Deny at the left, the two allow buttons at the right, 5 apart; each answers its reply.
TEST_F(GUIAutoLayoutFront, TheDialogsButtonsReplyAsTheyRead)
{
    // These sizes fix the row's arithmetic below and give every button an area whose centre can be
    // pressed.
    GUINativeDouble::Get().textSizes = {{"Deny", {40, 20}}, {"Always Allow", {80, 20}}, {"Allow", {40, 20}}};
    struct ButtonCase
    {
        // Position among the lower row's entries, not among its buttons: 1 and 3 are the gaps
        // between them.
        int index;
        const char* rect;
        const char* reply;
    };
    // The row is 385 wide. Allow ends at the right edge, so it starts at 385 - 40 = 345; Always
    // Allow starts at 345 - 5 - 80 = 260. Deny stays at 0, and the gap at index 1 takes the rest.
    const ButtonCase cases[] = {{0, "(0, 116, 40, 20)", "false,false"},
                                {2, "(260, 116, 80, 20)", "true,true"},
                                {4, "(345, 116, 40, 20)", "true,false"}};
    for (const ButtonCase& c : cases)
    {
        // The list is shared by the whole program, so a reply from the previous case would
        // otherwise be counted here.
        DialogReplies().clear();
        int index = c.index;
        // The probe looks up the rectangle after its first layout and repaint, then presses and
        // releases at its centre. It empties the window list before returning, so each case opens
        // the dialog anew.
        EXPECT_EQ(AutoProbe("DialogButton(int)", {&index}), c.rect) << c.index;
        // Compares the whole list, so a press that replies twice or not at all fails as well as a
        // wrong reply.
        EXPECT_EQ(DialogReplies(), std::vector<std::string>{c.reply}) << c.index;
    }
}
