// The GUI layout engine on the GUI native double: measuring and placing groups (margin merging,
// spaces, paddings, stretching, rounding), options, scroll groups, grids, and the stored tree
// walked by the events after the layout event.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "tests/Runtime/Mono/ManagedCall.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/GUINativeDouble.h"

namespace
{
// Drives the engine's layout classes from a C# probe and compares its answers as text. The C#
// below builds entries and groups by reflection, runs the measure pass before the place pass, and
// formats rectangles and fields into one string. The C++ side compiles that source once, calls a
// probe method by signature and checks the whole string. Run turns an exception into "Type:
// message", unwrapping the one reflection adds, so a failing call shows up in the compared text.
// The last probe goes through the layout utility's own calls and sets the current event itself.
constexpr const char* kLayoutProbeSource = R"cs(
using System;
using System.Globalization;
using System.Reflection;
using TovakEngine;

namespace GuiLayoutProbes {
public static class LayoutProbe
{
    const BindingFlags I = BindingFlags.Instance | BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public;
    static readonly Assembly engine = typeof(GUI).Assembly;

    static Type T(string name) { return engine.GetType("TovakEngine." + name); }
    static FieldInfo Field(Type t, string name)
    {
        for (; t != null; t = t.BaseType)
        {
            FieldInfo f = t.GetField(name, I | BindingFlags.DeclaredOnly);
            if (f != null)
                return f;
        }
        return null;
    }
    static object G(object o, string f) { return Field(o.GetType(), f).GetValue(o); }
    static void S(object o, string f, object v) { Field(o.GetType(), f).SetValue(o, v); }
    static object M(object o, string m, params object[] a) { return o.GetType().GetMethod(m, I).Invoke(o, a); }
    static object SM(Type t, string m, params object[] a) { return t.GetMethod(m, I).Invoke(null, a); }
    static string F(float v) { return v.ToString("0.##", CultureInfo.InvariantCulture); }
    static string R(Rect r) { return "(" + F(r.x) + ", " + F(r.y) + ", " + F(r.width) + ", " + F(r.height) + ")"; }

    static string Run(Func<string> body)
    {
        try { return body(); }
        catch (TargetInvocationException e) { return e.InnerException.GetType().Name + ": " + e.InnerException.Message; }
        catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
    }

    static GUIStyle None() { return (GUIStyle)typeof(GUIStyle).GetProperty("GUIStyleNone", I).GetValue(null, null); }
    static GUIStyle Space() { return (GUIStyle)typeof(GUILayoutUtility).GetProperty("spaceStyle", I).GetValue(null, null); }

    static GUIStyle Style(int margin, int padding)
    {
        GUIStyle s = new GUIStyle();
        s.margin = new GUIEdgeInsets(margin, margin, margin, margin);
        s.padding = new GUIEdgeInsets(padding, padding, padding, padding);
        return s;
    }

    static object Entry(float minW, float maxW, float minH, float maxH, GUIStyle style, int stretch)
    {
        object e = Activator.CreateInstance(T("LayoutEntry"), I, null, new object[] { minW, maxW, minH, maxH, style },
                                            null);
        S(e, "stretchWidth", stretch);
        return e;
    }

    static object Group(bool vertical, GUIStyle style, string kind)
    {
        object g = Activator.CreateInstance(T(kind), true);
        if (style != null)
            g.GetType().GetProperty("style").SetValue(g, style, null);
        S(g, "isVertical", vertical);
        return g;
    }

    static object Option(int type, object value)
    {
        return Activator.CreateInstance(typeof(LayoutOption), I, null, new object[] { (LayoutOptionType)type, value },
                                        null);
    }

    static Rect Rect(object e) { return (Rect)G(e, "rect"); }
    static string X(object e) { Rect r = Rect(e); return F(r.x) + "," + F(r.width); }
    static void LayOutX(object g, float x, float width) { M(g, "MeasureWidth"); M(g, "PlaceHorizontal", x, width); }

    // Two children of 50 .. 100 in an unstyled row, the second stretching.
    public static string Stretch(float width)
    {
        return Run(() => {
            object g = Group(false, null, "LayoutGroup");
            object a = Entry(50, 100, 0, 0, None(), 0), b = Entry(50, 100, 0, 0, None(), 1);
            M(g, "Add", a);
            M(g, "Add", b);
            LayOutX(g, 0, width);
            return X(a) + " " + X(b);
        });
    }

    // Two 40-wide buttons with margins of 4 in an unstyled row inside an unstyled column; with a
    // space of 10 between them when asked.
    public static string Margins(bool space)
    {
        return Margins(space, null);
    }

    // The same row in a column with a style of no padding, which takes the row's outer margins.
    public static string MarginsInStyledColumn()
    {
        return Margins(false, Style(0, 0));
    }

    static string Margins(bool space, GUIStyle columnStyle)
    {
        return Run(() => {
            GUIStyle button = Style(4, 0);
            object column = Group(true, columnStyle, "LayoutGroup");
            object row = Group(false, null, "LayoutGroup");
            object a = Entry(40, 40, 0, 0, button, 0), b = Entry(40, 40, 0, 0, button, 0);
            object gap = Entry(10, 10, 0, 0, Space(), 0);
            M(row, "Add", a);
            if (space)
                M(row, "Add", gap);
            M(row, "Add", b);
            M(column, "Add", row);
            LayOutX(column, 0, 200);
            GUIEdgeInsets own = (GUIEdgeInsets)G(row, "ownMargin");
            return own.left + "," + own.right + " | " + X(row) + " | " + X(a) + " " + (space ? X(gap) + " " : "") + X(b);
        });
    }

    public static string Padded()
    {
        return Run(() => {
            object column = Group(true, Style(0, 6), "LayoutGroup");
            object child = Entry(10, 10, 0, 0, Style(4, 0), 1);
            M(column, "Add", child);
            LayOutX(column, 20, 100);
            return X(child);
        });
    }

    public static string Rounding(float first)
    {
        return Run(() => {
            object g = Group(false, null, "LayoutGroup");
            object a = Entry(first, first, 0, 0, None(), 0), b = Entry(5, 5, 0, 0, None(), 0);
            M(g, "Add", a);
            M(g, "Add", b);
            LayOutX(g, 0, first + 5);
            return X(a) + " " + X(b);
        });
    }

    public static string Fixed(float childWidth)
    {
        return Run(() => {
            object g = Group(false, null, "LayoutGroup");
            M(g, "ApplyOptions", (object)new LayoutOption[] { (LayoutOption)Option(0, 200f) });
            GUIStyle child = Style(3, 0);
            M(g, "Add", Entry(childWidth, childWidth, 10, 10, child, 0));
            M(g, "Add", Entry(childWidth, childWidth, 10, 10, child, 0));
            M(g, "MeasureWidth");
            M(g, "MeasureHeight");
            return F((float)G(g, "minWidth")) + " " + F((float)G(g, "maxWidth")) + " " + G(g, "stretchWidth") + " | " +
                   F((float)G(g, "minHeight")) + " " + ((GUIEdgeInsets)G(g, "ownMargin")).top;
        });
    }

    public static string Empty()
    {
        return Run(() => {
            GUIStyle style = new GUIStyle();
            style.padding = new GUIEdgeInsets(2, 3, 4, 5);
            object g = Group(true, style, "LayoutGroup");
            M(g, "MeasureWidth");
            M(g, "MeasureHeight");
            return F((float)G(g, "minWidth")) + " " + F((float)G(g, "maxWidth")) + " " + F((float)G(g, "minHeight")) +
                   " " + F((float)G(g, "maxHeight"));
        });
    }

    public static string Scroll()
    {
        return Run(() => {
            object g = Group(true, null, "ScrollLayoutGroup");
            GUIStyle bar = new GUIStyle();
            bar.forcedHeight = 10;
            bar.forcedWidth = 10;
            S(g, "horizontalScrollbar", bar);
            S(g, "verticalScrollbar", bar);
            M(g, "Add", Entry(500, 500, 10, 10, None(), 0));
            M(g, "MeasureWidth");
            string text = F((float)G(g, "minWidth"));
            M(g, "PlaceHorizontal", 0f, 200f);
            return text + " " + G(g, "needsHorizontalScrollbar") + " " + F((float)G(g, "clientWidth")) + " " +
                   F(Rect(g).width);
        });
    }

    public static string Grid()
    {
        return Run(() => {
            GUIStyle cell = new GUIStyle();
            cell.margin = new GUIEdgeInsets(4, 6, 0, 0);
            cell.forcedWidth = 10;
            cell.forcedHeight = 10;
            GUIControlContent[] five = { new GUIControlContent("a"), new GUIControlContent("b"), new GUIControlContent("c"),
                                         new GUIControlContent("d"), new GUIControlContent("e") };
            object grid = Activator.CreateInstance(T("GridEntry"), I, null, new object[] { five, 2, cell, null }, null);
            return grid.GetType().GetProperty("rows").GetValue(grid, null) + " " + F((float)G(grid, "minWidth")) + " " +
                   F((float)G(grid, "minHeight"));
        });
    }

    // An entry of 10 .. 20 both ways given one option; a group given the same.
    public static string Options(int type, int value, bool group)
    {
        return Run(() => {
            object boxed = type <= 5 ? (object)(float)value : (object)value;
            object[] options = { new LayoutOption[] { (LayoutOption)Option(type, boxed) } };
            object e;
            if (group)
            {
                e = Group(true, null, "LayoutGroup");
                S(e, "minWidth", 10f); S(e, "maxWidth", 20f); S(e, "minHeight", 10f); S(e, "maxHeight", 20f);
            }
            else
            {
                e = Entry(10, 20, 10, 20, None(), 1);
            }
            S(e, "stretchWidth", 1);
            S(e, "stretchHeight", 1);
            M(e, "ApplyOptions", options);
            string text = F((float)G(e, "minWidth")) + " " + F((float)G(e, "maxWidth")) + " " + F((float)G(e, "minHeight")) +
                          " " + F((float)G(e, "maxHeight")) + " " + G(e, "stretchWidth") + G(e, "stretchHeight");
            if (group)
                text += " " + F((float)G(e, "spacing")) + " " + G(e, "absorbsHorizontalMargins") + G(e, "absorbsVerticalMargins");
            return text;
        });
    }

    public static string Repair()
    {
        return Run(() => {
            object e = Entry(30, 20, 0, 0, None(), 0);
            M(e, "ApplyOptions", (object)new LayoutOption[] { (LayoutOption)Option(6, 1) });
            object untouched = Entry(30, 20, 0, 0, None(), 0);
            M(untouched, "ApplyOptions", (object)null);
            return F((float)G(e, "maxWidth")) + " " + F((float)G(untouched, "maxWidth"));
        });
    }

    static Event Ev(EventType type)
    {
        typeof(GUIUtility).GetField("insideGUIPass", I).SetValue(null, true);
        Event e = new Event();
        e.storedType = type;
        Event.current = e;
        return e;
    }

    static object Root() { return typeof(GUILayoutUtility).GetProperty("topLevelGroup", I).GetValue(null, null); }

    // A layout event stores a tree; a repaint walks it; a used event neither adds nor fetches.
    public static string Passes()
    {
        return Run(() => {
            Type u = typeof(GUILayoutUtility);
            Ev(EventType.Layout);
            SM(u, "BeginLayout", 7);
            string text = R(GUILayoutUtility.GetRect(10, 10)) + " ";
            SM(u, "OpenGroup", None(), null, T("LayoutGroup"));
            GUILayoutUtility.GetRect(5, 5);
            SM(u, "CloseGroup");
            text += R((Rect)SM(u, "GetGridRect", new GUIControlContent[] { new GUIControlContent("a") }, 1, None(), null));
            int count = ((System.Collections.ICollection)G(Root(), "entries")).Count;
            Ev(EventType.Used);
            text += " " + R(GUILayoutUtility.GetRect(1, 1)) + " " + count + "=" +
                    ((System.Collections.ICollection)G(Root(), "entries")).Count;
            Ev(EventType.Repaint);
            SM(u, "BeginLayout", 7);
            GUILayoutUtility.GetRect(10, 10);
            SM(u, "OpenGroup", None(), null, T("LayoutGroup"));
            text += " | " + R(GUILayoutUtility.GetLastRect());
            GUILayoutUtility.GetRect(5, 5);
            text += " | " + Run(() => { GUILayoutUtility.GetRect(5, 5); return "more"; });
            typeof(GUIUtility).GetField("insideGUIPass", I).SetValue(null, false);
            return text;
        });
    }
}
}
)cs";

// Gives the tests the compiled probe class. SetUp asks for it before each test body, so the calls
// through LayoutProbe find it already built.
MonoClass* LayoutProbeClass()
{
    // A function-local static is initialised on the first call only, so the C# source is compiled
    // once for the whole run. A null result is kept as well: there is no second attempt, and each
    // later SetUp then stops at its own null check.
    static MonoClass* probe =
        ManagedFixture::CompileAndLoadClass("GUILayoutProbe", kLayoutProbeSource, "GuiLayoutProbes", "LayoutProbe");
    return probe;
}

// Calls a static probe method and returns its text. The member carries its parameter types, as in
// "Margins(bool)", because the probe has overloads of the same name. Each argument is the address
// of a value, not the value itself, so callers keep the values in locals that outlive the call,
// and their C++ types must match the managed parameters in size: float for single, MonoBoolean for
// bool, int for int.
std::string LayoutProbe(const std::string& member, std::vector<void*> args = {})
{
    // The target object is null because the probe's methods are static.
    ManagedOutcome outcome = CallManaged(LayoutProbeClass(), member, nullptr, std::move(args));
    // Most failures arrive as ordinary text, since the probe methods catch them in Run. What is
    // raised outside of that comes back here in place of the result, so the comparison in the test
    // fails and prints the reason.
    return outcome.raised.empty() ? outcome.Text() : outcome.raised;
}

// Shared set-up for the layout tests. It holds no fields: the probe class lives in a static, and
// the native double is reset between tests.
class GUILayout : public ::testing::Test
{
protected:
    // The checks run from the general to the particular: first the runtime, then the probe class
    // that needs it, then the double. A fatal assertion here keeps the test body from running, so
    // no body calls into a class that failed to load.
    void SetUp() override
    {
        // Comparing with an empty string, and not just testing for failure, makes the runtime's
        // own message part of the test output.
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        ASSERT_NE(LayoutProbeClass(), nullptr);
        // Each test starts from a reset double, so what one test leaves in it can't change the
        // measurements of the next.
        GUINativeDouble::Reset();
    }
};
} // namespace

// Every child moves the same fraction from its minimum to its maximum, then the stretching ones
// share what is left.
TEST_F(GUILayout, RowsGrowTheirChildrenThenStretch)
{
    // The children need 100 together at their minimum and take 200 at their maximum. 300 lies
    // above that range and 150 in the middle of it, so the two widths exercise the two stages
    // separately.
    float wide = 300, narrow = 150;
    // At 300 both children reach their maximum of 100, and the 100 left over goes to the second,
    // the only one that stretches: it starts at 100 and is 200 wide.
    EXPECT_EQ(LayoutProbe("Stretch(single)", {&wide}), "0,100 100,200");
    // At 150 the row is (150 - 100) / (200 - 100) = 0.5 of the way, so both children get 50 + 0.5
    // * 50 = 75. Nothing is left over, and the stretch flag of the second makes no difference.
    EXPECT_EQ(LayoutProbe("Stretch(single)", {&narrow}), "0,75 75,75");
}

// Neighbouring margins merge to the larger; an unstyled row passes its children's outer margins
// on as its own (given back when it is placed); a space carries no margin.
TEST_F(GUILayout, MarginsMergeAndSpacesCarryNone)
{
    // MonoBoolean is used and not bool because the address is handed to a managed bool parameter.
    MonoBoolean no = 0, yes = 1;
    // The text reads: the row's own left and right margin, then position and width of the row,
    // then of its children. The margins of 4 and 4 between the buttons merge to one 4, not 8, so
    // the second button starts at 40 + 4 = 44.
    EXPECT_EQ(LayoutProbe("Margins(bool)", {&no}), "4,4 | 0,200 | 0,40 44,40");
    // The space follows the first button directly at 40 and ends at 50. The second button starts
    // at 54, so the gap of 4 is counted once, after the space, and the buttons end up 14 apart.
    EXPECT_EQ(LayoutProbe("Margins(bool)", {&yes}), "4,4 | 0,200 | 0,40 40,10 54,40");
    // An unstyled column passes the row's outer margins on in turn, so the row stays at the
    // column's edge; a styled column keeps them and places the row 4 in.
    EXPECT_EQ(LayoutProbe("MarginsInStyledColumn()"), "4,4 | 4,192 | 4,40 48,40");
    // A styled column's padding of 6 wins over its stretching child's margin of 4.
    EXPECT_EQ(LayoutProbe("Padded()"), "26,88");
}

// The row is placed at exactly its content width, so neither growth nor stretch blurs the result
// and only the rounding shows.
TEST_F(GUILayout, PositionsRoundHalvesToEven)
{
    // Two halves are needed to tell the rules apart: 10.5 goes down to 10 and 11.5 goes up to 12.
    // Rounding halves up would give 11 for the first, and cutting off the fraction would give 11
    // for the second. The width of the first child and the position of the second are rounded
    // alike.
    float low = 10.5f, high = 11.5f;
    EXPECT_EQ(LayoutProbe("Rounding(single)", {&low}), "0,10 10,5");
    EXPECT_EQ(LayoutProbe("Rounding(single)", {&high}), "0,12 12,5");
}

// A fixed width wins over smaller children, not over larger ones, stops stretching and keeps the
// children's top and bottom margins inside even without a style.
TEST_F(GUILayout, FixedWidthsEmptyGroupsScrollGroupsAndGrids)
{
    // Each value is the width of two equal children with margins of 3, in a row given a fixed
    // width of 200. The first pair fits inside that width and the second does not.
    float small = 50, large = 123.5f;
    // The children need 50 + 3 + 50 = 103, so 200 stands as both minimum and maximum, and the
    // stretch is 0. The height is 3 + 10 + 3 = 16 with an own top margin of 0: the vertical
    // margins are inside the group and are not passed on.
    EXPECT_EQ(LayoutProbe("Fixed(single)", {&small}), "200 200 0 | 16 0");
    // The children need 123.5 + 3 + 123.5 = 250, which exceeds 200 and replaces it. The outer side
    // margins are not part of the sum; with them it would be 256.
    EXPECT_EQ(LayoutProbe("Fixed(single)", {&large}), "250 250 0 | 16 0");
    // With no children the size is the padding alone: 2 + 3 = 5 across and 4 + 5 = 9 down, the
    // same for minimum and maximum.
    EXPECT_EQ(LayoutProbe("Empty()"), "5 5 9 9");
    // 500 of content at 200: a horizontal bar, the client keeps 500, the parent sees 32.
    EXPECT_EQ(LayoutProbe("Scroll()"), "32 True 500 200");
    // Five cells in rows of two: three rows; the larger side margin adds one gap of 6.
    EXPECT_EQ(LayoutProbe("Grid()"), "3 26 30");
}

// Applies one option at a time to an entry or group that starts at 10 .. 20 both ways with both
// stretches at 1. A stretch of 0 in the result was therefore cleared by the option, and a 1 was
// left alone.
TEST_F(GUILayout, OptionsSetSizesStretchAndGroupFlags)
{
    // One row of the table: the option, what it is applied to and the text expected back.
    struct OptionCase
    {
        // The type is the number the probe casts to the option enum. The probe boxes the value as
        // a float for types 0 to 5 and as an int above that, so a new case has to fit this split
        // or the probe must change with it.
        int type, value;
        bool group;
        // The two stretches are printed with no space between them, and so are the two flags: "01"
        // is a width stretch of 0 and a height stretch of 1. The bracketed part is there for
        // groups only.
        const char* expected; // minW maxW minH maxH stretchW stretchH [spacing absorbsH absorbsV]
    };
    // Setting one bound drags the other along when they would cross: a minimum of 25 lifts the
    // maximum from 20 to 25, and a maximum of 5 lowers the minimum from 10 to 5. On groups, the
    // width options 0, 2 and 3 set the vertical margin flag, and the height options 1, 4 and 5 the
    // horizontal one. Type 13 changes the spacing of a group and leaves an entry as it was.
    const OptionCase cases[] = {
        {0, 15, false, "15 15 10 20 01"},
        {1, 15, false, "10 20 15 15 10"},
        {2, 25, false, "25 25 10 20 11"},
        {3, 5, false, "5 5 10 20 01"},
        {4, 25, false, "10 20 25 25 11"},
        {5, 5, false, "10 20 5 5 10"},
        {6, 3, false, "10 20 10 20 31"},
        {7, 2, false, "10 20 10 20 12"},
        {13, 7, false, "10 20 10 20 11"},
        {9, 7, false, "10 20 10 20 11"},
        {0, 15, true, "15 15 10 20 01 0 FalseTrue"},
        {1, 15, true, "10 20 15 15 10 0 TrueFalse"},
        {3, 5, true, "5 5 10 20 01 0 FalseTrue"},
        {4, 25, true, "10 20 25 25 11 0 TrueFalse"},
        {13, 7, true, "10 20 10 20 11 7 FalseFalse"},
        {6, 3, true, "10 20 10 20 31 0 FalseFalse"},
        {2, 25, true, "25 25 10 20 11 0 FalseTrue"},
        {5, 5, true, "10 20 5 5 10 0 TrueFalse"},
        {7, 2, true, "10 20 10 20 12 0 FalseFalse"},
    };
    for (const OptionCase& c : cases)
    {
        // Copies are needed because the case is const, and the address of a const member does not
        // convert to the void* that the arguments take.
        int type = c.type, value = c.value;
        MonoBoolean group = c.group;
        // A non-fatal check lets the remaining cases run after a mismatch. The added text names
        // the option and the target, which the compared strings alone do not show.
        EXPECT_EQ(LayoutProbe("Options(int,int,bool)", {&type, &value, &group}), c.expected)
            << "type " << c.type << (c.group ? " on a group" : " on an entry");
    }
    // After the options a maximum below the minimum is raised to it; a null array does nothing.
    EXPECT_EQ(LayoutProbe("Repair()"), "30 20");
}

// The layout event stores the tree, a used event takes the placeholder and adds nothing, a
// repaint walks the tree: the last rect right after opening a group is the placeholder, and a
// control more than the layout event had is the argument error at the entry count.
TEST_F(GUILayout, LaterEventsWalkTheStoredTree)
{
    // The parts follow the order of the calls. The layout event hands out a placeholder of 1 by 1
    // and an empty grid rectangle, and stores three entries: control, group and grid. The used
    // event gets the placeholder, and the count stays 3=3. In the repaint the opened group holds
    // one entry, which the first request takes; the second asks for index 1 of 1 and raises the
    // error. The probe catches that in an inner Run, so the text gathered before it is kept.
    EXPECT_EQ(LayoutProbe("Passes()"),
              "(0, 0, 1, 1) (0, 0, 0, 0) (0, 0, 1, 1) 3=3 | (0, 0, 1, 1) | ArgumentException: GUILayout: entry 1 of 1 "
              "requested in a Repaint event; the calls differ from the Layout event");
}
