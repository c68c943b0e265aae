// The interactive GUI controls on the GUI native double: buttons, toggles, repeat buttons,
// texture draws, sliders, scroll bars, groups, scroll views, toolbars and selection grids. Each
// scenario runs its events through the managed controls and answers a text; the repeat timing
// runs on the GUI's test clock.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/ExportGenerated/ScriptingValueTypes.h"
#include "tests/Runtime/Mono/ManagedCall.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/GUINativeDouble.h"
#include "tests/TestSupport/TextureDrawRecorder.h"

namespace
{
// Managed half of the tests, compiled at run time. A scenario method calls Ev before each
// simulated event: it rewinds the control IDs, so the same control gets the same ID from event to
// event, and marks a GUI pass as open. Run turns an exception into "Type: message" and unwraps the
// one reflection adds, so a failure shows up in the compared text. Private GUI state is reached by
// name, so renaming such a field or method breaks these probes at run time and not when they are
// compiled.
constexpr const char* kControlProbeSource = R"cs(
using System;
using System.Globalization;
using System.Reflection;
using System.Runtime.CompilerServices;
using TovakEngine;

namespace GuiControlProbes {
public class SizedTexture : Texture
{
    int w, h;
    public SizedTexture(int w, int h) { this.w = w; this.h = h; }
    public override int width { get { return w; } }
    public override int height { get { return h; } }
}

public static class ControlProbe
{
    // Rewinds the double's control IDs, as a new event's pass rewinds a behaviour's list.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void ResetIDs();

    const BindingFlags S = BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public;
    static object list;

    static void Set(Type t, string f, object v) { t.GetField(f, S).SetValue(null, v); }
    static object Get(Type t, string f) { return t.GetField(f, S).GetValue(null); }
    static object Call(Type t, string m, params object[] args) { return t.GetMethod(m, S).Invoke(null, args); }

    static string Run(Func<string> body)
    {
        try { return body(); }
        catch (TargetInvocationException e) { return e.InnerException.GetType().Name + ": " + e.InnerException.Message; }
        catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
    }

    static string F(float v) { return v.ToString("0.###", CultureInfo.InvariantCulture); }
    static string R(Rect r) { return "(" + F(r.x) + ", " + F(r.y) + ", " + F(r.width) + ", " + F(r.height) + ")"; }
    static string V(Vector2 v) { return "(" + F(v.x) + ", " + F(v.y) + ")"; }

    // Starts a pass-like state for one event of the type at the pointer.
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
        Alive(true);
        return e;
    }

    // The double's skin has no native side; name lookups need it to read as alive. Nothing here
    // reaches a native call through the pointer.
    static void Alive(bool alive)
    {
        object skin = Get(typeof(GUISkin), "activeSkin");
        if (skin != null)
            typeof(TovakEngine.Object).GetField("m_CachedPtr", BindingFlags.Instance | BindingFlags.NonPublic)
                .SetValue(skin, alive ? new IntPtr(1) : IntPtr.Zero);
    }

    public static void Reset()
    {
        GUIUtility.hotControl = 0;
        // A focus an earlier case gave a control would draw that control focused.
        Set(typeof(GUIUtility), "s_KeyboardControl", 0);
        GUI.enabled = true;
        GUI.changed = false;
        Set(typeof(GUI), "scrollButtonOwner", 0);
        Set(typeof(GUI), "scrollTroughSide", 0);
        Set(typeof(GUI), "nextScrollStepTime", 0.0);
        // The tooltips outlive a frame by design; a case starts without one.
        Set(typeof(GUI), "hoverTooltip", null);
        Set(typeof(GUI), "assignedTooltip", null);
        Set(typeof(GUI), "frameTooltip", null);
        Clock(0);
        Alive(false);
    }

    public static void Clock(double seconds)
    {
        Set(typeof(GUI), "useTestClock", true);
        Set(typeof(GUI), "testClockSeconds", seconds);
    }

    static GUIStyle None() { return (GUIStyle)typeof(GUIStyle).GetProperty("GUIStyleNone", S).GetValue(null, null); }

    static string Used(Event e) { return e.storedType == EventType.Used ? "used" : "free"; }

    // A label's tooltip under the pointer, and one set by a script, both outlive ResetState
    // through frameTooltip; only a new pass's begin clears that.
    public static string Tooltips()
    {
        return Run(() => {
            Ev(EventType.Repaint, 20, 15);
            GUI.Label(new Rect(100, 100, 50, 20), new GUIControlContent("far", "not here"));
            string t = "[" + GUI.tooltip + "]";
            GUI.Label(new Rect(10, 10, 50, 20), new GUIControlContent("l", "tip"));
            t += " " + GUI.tooltip + " " + R((Rect)Get(typeof(GUI), "tooltipRect"));
            Call(typeof(GUI), "ResetState");
            t += " " + Get(typeof(GUI), "hoverTooltip") + "|" + GUI.tooltip;
            GUI.tooltip = "set";
            t += " " + Get(typeof(GUI), "hoverTooltip") + Get(typeof(GUI), "assignedTooltip") +
                 Get(typeof(GUI), "frameTooltip");
            Call(typeof(GUI), "ResetState");
            t += " " + GUI.tooltip;
            return t;
        });
    }

    // --- Buttons, toggles, repeat buttons ---

    public static string Buttons()
    {
        return Run(() => {
            Rect r = new Rect(10, 10, 50, 20);
            Event e = Ev(EventType.MouseDown, 15, 15);
            string t = GUI.Button(r, "b") + " " + GUIUtility.hotControl + " " + Used(e);
            e = Ev(EventType.MouseUp, 100, 100);
            t += " | " + GUI.Button(r, "b") + " " + GUIUtility.hotControl + " " + Used(e);
            Ev(EventType.MouseDown, 15, 15);
            GUI.Button(r, "b");
            e = Ev(EventType.MouseDrag, 200, 15);
            t += " | " + GUI.Button(r, "b") + " " + Used(e);
            Ev(EventType.MouseUp, 20, 20);
            t += " | " + GUI.Button(r, "b");
            Ev(EventType.MouseUp, 20, 20);
            t += " " + GUI.Button(r, "b");
            // Keys never click.
            e = Ev(EventType.KeyDown, 15, 15);
            t += " | " + GUI.Button(r, "b") + " " + Used(e);
            return t;
        });
    }

    // A press inside while another control holds the pointer.
    public static string ButtonWhileOtherHot()
    {
        return Run(() => {
            GUIUtility.hotControl = 99;
            Event e = Ev(EventType.MouseDown, 15, 15);
            string t = GUI.Button(new Rect(10, 10, 50, 20), "b") + " " + GUIUtility.hotControl + " " + Used(e);
            GUIUtility.hotControl = 0;
            return t;
        });
    }

    public static string Toggles()
    {
        return Run(() => {
            Rect r = new Rect(0, 0, 40, 20);
            Ev(EventType.MouseDown, 5, 5);
            string t = GUI.Toggle(r, false, "t") + " " + GUI.changed;
            Ev(EventType.MouseUp, 5, 5);
            t += " " + GUI.Toggle(r, false, "t") + " " + GUI.changed;
            GUI.changed = false;
            Ev(EventType.MouseDown, 5, 5);
            GUI.Toggle(r, true, "t");
            Ev(EventType.MouseUp, 50, 5);
            t += " " + GUI.Toggle(r, true, "t") + " " + GUI.changed + " " + GUIUtility.hotControl;
            Ev(EventType.Repaint, 5, 5);
            GUI.Toggle(r, true, "t");
            return t;
        });
    }

    public static string Disabled()
    {
        return Run(() => {
            Rect r = new Rect(0, 0, 40, 20);
            GUI.enabled = false;
            Ev(EventType.MouseDown, 5, 5);
            bool a = GUI.Button(r, "b");
            int hot = GUIUtility.hotControl;
            Ev(EventType.MouseUp, 5, 5);
            bool b = GUI.Button(r, "b");
            Ev(EventType.Repaint, 5, 5);
            GUI.Button(r, "b");
            GUI.enabled = true;
            return a + " " + hot + " " + b;
        });
    }

    public static string RepeatButtons()
    {
        return Run(() => {
            Rect r = new Rect(0, 0, 40, 20);
            Ev(EventType.MouseDown, 5, 5);
            string t = GUI.RepeatButton(r, "r").ToString();
            Ev(EventType.Repaint, 5, 5);
            t += " " + GUI.RepeatButton(r, "r");
            Ev(EventType.Repaint, 5, 5);
            t += " " + GUI.RepeatButton(r, "r");
            Ev(EventType.Repaint, 60, 5);
            t += " " + GUI.RepeatButton(r, "r");
            Ev(EventType.MouseUp, 60, 5);
            t += " " + GUI.RepeatButton(r, "r");
            Ev(EventType.Repaint, 5, 5);
            t += " " + GUI.RepeatButton(r, "r");
            return t;
        });
    }

    public static string ControlsOutsideAPass()
    {
        Set(typeof(GUIUtility), "insideGUIPass", false);
        string t = Run(() => { GUI.Button(new Rect(0, 0, 1, 1), "b"); return "ran"; });
        t += " | " + Run(() => { GUI.HorizontalSlider(new Rect(0, 0, 1, 1), 0, 0, 1); return "ran"; });
        t += " | " + Run(() => { GUI.BeginGroup(new Rect(0, 0, 1, 1)); return "ran"; });
        t += " | " + Run(() => { GUI.Toolbar(new Rect(0, 0, 1, 1), 0, new string[] { "a" }); return "ran"; });
        return t;
    }

    // --- Textures ---

    public static string DrawTexture(int mode, float x, float y, float w, float h, int iw, int ih, float aspect,
                                     float red, int type, bool inPass)
    {
        return Run(() => {
            Ev((EventType)type, 0, 0);
            Set(typeof(GUIUtility), "insideGUIPass", inPass);
            GUI.color = new Color(red, 1.5f, -1, 1);
            GUI.DrawTexture(new Rect(x, y, w, h), new SizedTexture(iw, ih), (ImageScaleMode)mode, mode != 1, aspect);
            GUI.color = Color.white;
            return "ok";
        });
    }

    public static string TexCoords()
    {
        return Run(() => {
            Ev(EventType.Repaint, 0, 0);
            GUI.DrawTextureWithTexCoords(new Rect(1, 2, 3, 4), new SizedTexture(1, 1), new Rect(0.5f, 0.25f, 0.5f, 0.5f));
            return "ok";
        });
    }

    // --- Sliders and scroll bars ---

    static GUIStyle Styled(float forcedWidth, int padLeft, int padRight)
    {
        GUIStyle s = new GUIStyle();
        s.forcedWidth = forcedWidth;
        s.padding = new GUIEdgeInsets(padLeft, padRight, 0, 0);
        return s;
    }

    static GUIStyle trough, thumb;

    // A 100-wide trough at (10, 0) with a 10-wide thumb over 0 .. 90: 1 pixel per value.
    static float Slide(EventType type, float x, float value)
    {
        if (trough == null) { trough = Styled(0, 0, 0); thumb = Styled(10, 0, 0); }
        Ev(type, x, 5);
        int id = GUIUtility.AllocateControlID(0, GUIFocusKind.Pointer);
        return GUI.Slider(new Rect(10, 0, 100, 10), value, 0, 0, 90, trough, thumb, true, id);
    }

    public static string Sliders()
    {
        return Run(() => {
            // Press on the thumb (value 20: thumb x 30 .. 40) keeps the value; a drag moves it.
            string t = F(Slide(EventType.MouseDown, 35, 20)) + " " + GUI.changed;
            t += " " + F(Slide(EventType.MouseDrag, 47, 20)) + " " + GUI.changed;
            Slide(EventType.MouseUp, 47, 32);
            t += " " + GUIUtility.hotControl;
            GUI.changed = false;
            // A trough press centres the thumb under the pointer and drags on from there.
            t += " | " + F(Slide(EventType.MouseDown, 80, 20)) + " " + GUI.changed;
            t += " " + F(Slide(EventType.MouseDrag, 90, 65));
            Slide(EventType.MouseUp, 90, 75);
            // A thumb 8 wide is grabbed within 12 about its centre: at value 50 it spans 60 .. 68.
            GUIStyle narrow = Styled(8, 0, 0);
            GUI.changed = false;
            Ev(EventType.MouseDown, 58.5f, 5);
            int id = GUIUtility.AllocateControlID(0, GUIFocusKind.Pointer);
            t += " | " + F(GUI.Slider(new Rect(10, 0, 100, 10), 50, 0, 0, 92, trough, narrow, true, id)) + " " + GUI.changed;
            GUIUtility.hotControl = 0;
            // A reversed range drags the other way and clamps to its span.
            Ev(EventType.MouseDown, 75, 5);
            id = GUIUtility.AllocateControlID(0, GUIFocusKind.Pointer);
            float reversed = GUI.Slider(new Rect(10, 0, 100, 10), 30, 0, 90, 0, trough, thumb, true, id);
            Ev(EventType.MouseDrag, 85, 5);
            id = GUIUtility.AllocateControlID(0, GUIFocusKind.Pointer);
            t += " | " + F(reversed) + " " + F(GUI.Slider(new Rect(10, 0, 100, 10), 30, 0, 90, 0, trough, thumb, true, id));
            Ev(EventType.MouseDrag, 400, 5);
            id = GUIUtility.AllocateControlID(0, GUIFocusKind.Pointer);
            t += " " + F(GUI.Slider(new Rect(10, 0, 100, 10), 30, 0, 90, 0, trough, thumb, true, id));
            GUIUtility.hotControl = 0;
            // Without either style the slider is inert.
            Ev(EventType.MouseDown, 50, 5);
            id = GUIUtility.AllocateControlID(0, GUIFocusKind.Pointer);
            t += " | " + F(GUI.Slider(new Rect(10, 0, 100, 10), 7, 0, 0, 90, null, thumb, true, id)) + " " + GUIUtility.hotControl;
            return t;
        });
    }

    // A scroll-bar trough of 100 pixels over 0 .. 100 with a size of 10 (one pixel per value).
    static float Bar(EventType type, float x, float value)
    {
        if (trough == null) { trough = Styled(0, 0, 0); thumb = Styled(10, 0, 0); }
        Ev(type, x, 5);
        int id = GUIUtility.AllocateControlID(0, GUIFocusKind.Pointer);
        GUIStyle bare = Styled(0, 0, 0);
        return GUI.Slider(new Rect(0, 0, 110, 10), value, 10, 0, 100, trough, bare, true, id);
    }

    public static string TroughPaging()
    {
        return Run(() => {
            // The thumb covers 0 .. 10 at value 0; a press at 80 pages forward by 9.
            float v = Bar(EventType.MouseDown, 80, 0);
            string t = F(v) + " " + GUI.changed + " " + F((float)(double)Get(typeof(GUI), "nextScrollStepTime"));
            Clock(0.2);
            t += " " + F(v = Bar(EventType.Repaint, 80, v));
            Clock(0.25);
            t += " " + F(v = Bar(EventType.Repaint, 80, v));
            Clock(0.27);
            t += " " + F(v = Bar(EventType.Repaint, 80, v));
            Clock(0.28);
            t += " " + F(v = Bar(EventType.Repaint, 80, v));
            // Once the thumb is under the pointer, the trough lets go.
            for (int i = 0; i < 20 && GUIUtility.hotControl != 0; ++i)
            {
                Clock(0.28 + 0.03 * (i + 1));
                v = Bar(EventType.Repaint, 80, v);
            }
            t += " | " + F(v) + " " + GUIUtility.hotControl;
            // Before the thumb pages back.
            t += " | " + F(Bar(EventType.MouseDown, 20, 50));
            Bar(EventType.MouseUp, 20, 41);
            // An empty range ignores presses and draws a finite thumb.
            Ev(EventType.MouseDown, 5, 5);
            int id = GUIUtility.AllocateControlID(0, GUIFocusKind.Pointer);
            t += " | " + F(GUI.Slider(new Rect(0, 0, 110, 10), 3, 0, 3, 3, trough, thumb, true, id)) + " " + GUIUtility.hotControl;
            Ev(EventType.Repaint, 5, 5);
            GUI.Slider(new Rect(0, 0, 110, 10), 3, 0, 3, 3, trough, thumb, true, id);
            return t;
        });
    }

    // A wall-clock jump cannot change the repeats: they read only the GUI clock.
    public static string ClockIsTheSeam()
    {
        return Run(() => {
            Set(typeof(GUI), "useTestClock", false);
            double now = (double)Call(typeof(GUI), "ClockSeconds");
            return (now == (double)Time.realtimeSinceStartup).ToString();
        });
    }

    static GUIStyle barStyle, barThumb, leftButton, rightButton;

    static float Scrollbar(EventType type, float x, float value)
    {
        if (barStyle == null)
        {
            barStyle = Styled(0, 0, 0);
            barThumb = Styled(0, 0, 0);
            leftButton = Styled(10, 0, 0);
            rightButton = Styled(10, 0, 0);
        }
        Ev(type, x, 5);
        return (float)Call(typeof(GUI), "DoScrollbar", new Rect(0, 0, 120, 10), value, 10f, 0f, 100f, barStyle, barThumb,
                           leftButton, rightButton, true);
    }

    public static string StepButtons()
    {
        return Run(() => {
            // Press the right button (110 .. 120), then repaint while held.
            float v = Scrollbar(EventType.MouseDown, 115, 50);
            string t = F(v);
            t += " " + F(v = Scrollbar(EventType.Repaint, 115, v)) + " " + GUI.changed;
            Clock(0.1);
            t += " " + F(v = Scrollbar(EventType.Repaint, 115, v));
            Clock(0.25);
            t += " " + F(v = Scrollbar(EventType.Repaint, 115, v));
            Clock(0.27);
            t += " " + F(v = Scrollbar(EventType.Repaint, 115, v));
            Clock(0.28);
            t += " " + F(v = Scrollbar(EventType.Repaint, 115, v));
            t += " owner " + ((int)Get(typeof(GUI), "scrollButtonOwner") != 0);
            Scrollbar(EventType.MouseUp, 115, v);
            t += " " + Get(typeof(GUI), "scrollButtonOwner") + " " + GUIUtility.hotControl;
            // The left button steps down, limited to the range.
            Scrollbar(EventType.MouseDown, 5, 4);
            t += " | " + F(Scrollbar(EventType.Repaint, 5, 4));
            Scrollbar(EventType.MouseUp, 5, 0);
            // The result is limited to low .. high - size.
            Ev(EventType.Repaint, 500, 500);
            t += " | " + F(GUI.HorizontalScrollbar(new Rect(0, 0, 100, 10), 95, 10, 0, 100));
            return t;
        });
    }

    public static string StyledScrollbarLookups()
    {
        return Run(() => {
            Ev(EventType.Repaint, 500, 500);
            GUIStyle named = new GUIStyle();
            named.name = "VerticalScrollbar";
            GUI.skin.verticalScrollbarUpButtonStyle.forcedHeight = 7;
            GUI.skin.verticalScrollbarDownButtonStyle.forcedHeight = 9;
            GUI.skin.verticalScrollbarThumbStyle.forcedHeight = 4;
            try { GUI.VerticalScrollbar(new Rect(0, 0, 10, 100), 0, 10, 0, 100, named); }
            finally
            {
                GUI.skin.verticalScrollbarUpButtonStyle.forcedHeight = 0;
                GUI.skin.verticalScrollbarDownButtonStyle.forcedHeight = 0;
                GUI.skin.verticalScrollbarThumbStyle.forcedHeight = 0;
            }
            return "ok";
        });
    }

    // --- Groups and scroll views ---

    public static string Groups()
    {
        return Run(() => {
            Ev(EventType.MouseDown, 5, 5);
            GUI.BeginGroup(new Rect(0, 0, 50, 50));
            GUI.EndGroup();
            Ev(EventType.Repaint, 5, 5);
            GUI.BeginGroup(new Rect(0, 0, 50, 50));
            GUI.EndGroup();
            Ev(EventType.MouseDown, 5, 5);
            GUI.BeginGroup(new Rect(0, 0, 50, 50), "g");
            GUI.EndGroup();
            Ev(EventType.Repaint, 5, 5);
            GUI.BeginGroup(new Rect(1, 2, 50, 50), None());
            GUI.EndGroup();
            return "ok";
        });
    }

    static GUIStyle hBar, vBar;

    static Vector2 View(EventType type, Vector2 scroll, Rect view, float x, float y, Vector2 delta)
    {
        if (hBar == null)
        {
            hBar = new GUIStyle();
            hBar.name = "horizontalscrollbar";
            hBar.forcedHeight = 10;
            vBar = new GUIStyle();
            vBar.name = "verticalscrollbar";
            vBar.forcedWidth = 10;
        }
        Event e = Ev(type, x, y);
        e.delta = delta;
        Vector2 result = GUI.BeginScrollView(new Rect(0, 0, 100, 100), scroll, view, false, false, hBar, vBar,
                                             None());
        GUI.EndScrollView();
        return result;
    }

    public static string ScrollViews()
    {
        return Run(() => {
            string t = V(View(EventType.Repaint, new Vector2(30, 40), new Rect(0, 0, 80, 80), 500, 500, Vector2.zero));
            return t;
        });
    }

    public static string ScrollViewBars(float viewWidth, float viewHeight)
    {
        return Run(() => {
            View(EventType.Repaint, new Vector2(0, 0), new Rect(0, 0, viewWidth, viewHeight), 500, 500, Vector2.zero);
            return "ok";
        });
    }

    public static string ScrollWheel()
    {
        return Run(() => {
            Rect view = new Rect(0, 0, 80, 300);
            Vector2 s = View(EventType.ScrollWheel, new Vector2(0, 0), view, 50, 50, new Vector2(0, 3));
            string t = V(s) + " " + Used(Event.current);
            t += " " + V(View(EventType.Repaint, s, view, 500, 500, Vector2.zero));
            View(EventType.ScrollWheel, s, view, 50, 50, new Vector2(0, 30));
            t += " " + V(View(EventType.Repaint, s, view, 500, 500, Vector2.zero));
            return t;
        });
    }

    public static string ScrollViewLayout()
    {
        return Run(() => {
            View(EventType.Layout, new Vector2(5, 5), new Rect(0, 0, 300, 300), 500, 500, Vector2.zero);
            return "ok";
        });
    }

    public static string ScrollToBelow()
    {
        return Run(() => {
            Ev(EventType.Repaint, 500, 500);
            Rect view = new Rect(0, 0, 80, 300);
            GUI.BeginScrollView(new Rect(0, 0, 100, 100), Vector2.zero, view, false, false, hBar, vBar, None());
            GUI.ScrollTo(new Rect(0, 150, 20, 20));
            GUI.EndScrollView();
            Ev(EventType.Repaint, 500, 500);
            Vector2 s = GUI.BeginScrollView(new Rect(0, 0, 100, 100), Vector2.zero, view, false, false, hBar, vBar,
                                            None());
            GUI.EndScrollView();
            // Nothing happens without an open view.
            GUI.ScrollTo(new Rect(0, 150, 20, 20));
            return V(s);
        });
    }

    // --- Toolbars and grids ---

    static GUIStyle Margins(string name, int m)
    {
        GUIStyle s = new GUIStyle();
        s.name = name;
        s.margin = new GUIEdgeInsets(m, m, m, m);
        return s;
    }

    public static string CellRects(float width, int count, int xCount, int margin)
    {
        return Run(() => {
            GUIStyle s = Margins("", margin);
            int spacing = (int)Call(typeof(GUI), "GridHorizontalSpacing", xCount, s, s, s, s);
            int rows = count / xCount + (count % xCount != 0 ? 1 : 0);
            float cw = (width - spacing) / xCount;
            float ch = (60 - Math.Max(margin, margin) * (rows - 1)) / (float)rows;
            Rect[] rects = (Rect[])Call(typeof(GUI), "GridCellRects", new Rect(0, 0, width, 60), count, xCount, cw, ch, s,
                                        s, s, s);
            string t = "";
            foreach (Rect r in rects)
                t += (t.Length == 0 ? "" : " ") + R(r);
            return t;
        });
    }

    public static string CellAt(float x, float y, bool nearest)
    {
        Rect[] rects = { new Rect(0, 0, 10, 10), new Rect(20, 0, 10, 10) };
        return Call(typeof(GUI), "GridCellAt", new Vector2(x, y), rects, nearest).ToString();
    }

    static readonly string[] three = { "a", "b", "c" };

    static int Grid(EventType type, float x, float y, int selected)
    {
        Ev(type, x, y);
        return GUI.SelectionGrid(new Rect(0, 0, 90, 30), selected, three, 3, Margins("", 0));
    }

    public static string Grids()
    {
        return Run(() => {
            string t = Grid(EventType.MouseDown, 45, 10, 0) + " " + (GUIUtility.hotControl != 0);
            t += " " + Grid(EventType.MouseUp, 500, 10, 0) + " " + GUI.changed;
            GUI.changed = false;
            Grid(EventType.MouseDown, 5, 5, 0);
            t += " | " + Grid(EventType.MouseUp, 5, 5, 0) + " " + GUI.changed;
            // Outside the control a press is not taken.
            t += " | " + Grid(EventType.MouseDown, 200, 5, 1) + " " + GUIUtility.hotControl;
            // No contents: no ID and the selection back.
            Ev(EventType.MouseDown, 5, 5);
            t += " | " + GUI.Toolbar(new Rect(0, 0, 90, 30), 4, new string[0]);
            return t;
        });
    }

    public static string GridGap()
    {
        return Run(() => {
            Ev(EventType.MouseDown, 31, 5);
            GUI.Toolbar(new Rect(0, 0, 100, 20), 0, three, Margins("", 4));
            string t = (GUIUtility.hotControl != 0).ToString();
            Ev(EventType.MouseUp, 31, 5);
            t += " " + GUI.Toolbar(new Rect(0, 0, 100, 20), 0, three, Margins("", 4));
            return t;
        });
    }

    public static string GridDraw(int selected, int count, int xCount)
    {
        return Run(() => {
            Ev(EventType.Repaint, 500, 500);
            string[] texts = new string[count];
            for (int i = 0; i < count; ++i)
                texts[i] = "e" + i;
            GUI.SelectionGrid(new Rect(0, 0, 100, 90), selected, texts, xCount);
            return "ok";
        });
    }

    // Toolbar segment styles: none suffixed, only "mid", all three.
    public static string Segments(int which)
    {
        return Run(() => {
            Ev(EventType.Repaint, 500, 500);
            GUIStyle main = Margins("seg", 0);
            GUIStyle[] custom = which == 0 ? new GUIStyle[0] :
                                which == 1 ? new GUIStyle[] { Margins("segmid", 0) } :
                                new GUIStyle[] { Margins("segmid", 0), Margins("segleft", 0), Margins("segright", 0) };
            GUI.skin.customStyles = custom;
            GUIStyle first, mid, last;
            object[] args = { main, null, null, null };
            Call(typeof(GUI), "FindSegmentStyles", args);
            first = (GUIStyle)args[1];
            mid = (GUIStyle)args[2];
            last = (GUIStyle)args[3];
            GUI.skin.customStyles = new GUIStyle[0];
            return first.name + " " + mid.name + " " + last.name;
        });
    }
}
}
)cs";

// Gives the managed probe class that the native helpers call into. ResetIDs is declared extern in
// its source and gets its body from the internal call registered below.
MonoClass* ControlProbeClass()
{
    // The static runs the compilation once per process, at the first call. Its result is kept even
    // when it is null, so a failed compilation is not retried and SetUp reports it for each test.
    static MonoClass* probe =
        ManagedFixture::CompileAndLoadClass("GUIControlProbe", kControlProbeSource, "GuiControlProbes", "ControlProbe");
    return probe;
}

// Native body of the probe's ResetIDs, called at the start of every simulated event.
void ResetControlIDs()
{
    // Starting again at 1 gives the first control of each event the ID 1. Without it a release
    // would see another ID than its press, and the held control would not be recognised. The
    // expected "False 1 used" for a button press also depends on this number.
    GUINativeDouble::Get().nextControlID = 1;
}
// Being a namespace-scope object, it registers the call during static initialisation, before a
// test can run the probe. The string has to match the namespace, class and method in the probe
// source exactly, because Mono finds internal calls by name.
const MonoTestRuntime::InternalCall kControlProbeResetIDs("GuiControlProbes.ControlProbe::ResetIDs",
                                                          reinterpret_cast<const void*>(&ResetControlIDs));

// The recorded texture draws as "screen source colour borders texture", in order.
std::vector<std::string> TextureDraws()
{
    using GUINativeDouble::Text;
    std::vector<std::string> draws;
    for (const TextureDrawRecorder::Record& r : TextureDrawRecorder::Records())
    {
        // The recorder keeps rectangles as four plain floats. Packing them into ScriptingRect lets
        // them go through the same Text formatting as the other expected rectangles.
        const ScriptingRect screen{r.screenRect[0], r.screenRect[1], r.screenRect[2], r.screenRect[3]};
        const ScriptingRect source{r.sourceRect[0], r.sourceRect[1], r.sourceRect[2], r.sourceRect[3]};
        // The colour is printed as whole numbers, such as 255,255,0,255. The four borders are
        // added into one number, which the cases expect to be 0, and the texture is reduced to
        // present or not, since its address differs from run to run.
        draws.push_back(Text(screen) + " " + Text(source) + " " + std::to_string(r.color[0]) + "," +
                        std::to_string(r.color[1]) + "," + std::to_string(r.color[2]) + "," +
                        std::to_string(r.color[3]) + " " +
                        std::to_string(r.borders[0] + r.borders[1] + r.borders[2] + r.borders[3]) + " " +
                        (r.texture != nullptr ? "texture" : "none"));
    }
    return draws;
}

// Runs one probe method and gives its text, or the name of the exception that escaped from it. The
// member is written with its parameter types, such as "Segments(int)", and args holds the
// addresses of matching locals, which must outlive the call.
std::string ControlProbe(const std::string& member, std::vector<void*> args = {})
{
    ManagedOutcome outcome = CallManaged(ControlProbeClass(), member, nullptr, std::move(args));
    // Most probes catch exceptions themselves in Run. This branch covers the code outside Run,
    // such as CellAt, so that a raise there appears as a readable mismatch and not as an empty
    // text.
    return outcome.raised.empty() ? outcome.Text() : outcome.raised;
}

// Each recorded style draw as "position text hover active on focus", in order.
std::vector<std::string> StyleDraws()
{
    std::vector<std::string> draws;
    for (const GUINativeDouble::Call& call : GUINativeDouble::CallsOf("GUIStyle::Internal_Draw"))
    {
        // The first two recorded arguments are left out; the position and the quoted text follow
        // them.
        std::string text = call.arguments[2] + " " + call.arguments[3];
        // From index 4 on the arguments are flags recorded as "true" or something else. They
        // become 1 or 0, so a toggle that is on reads "0 0 1 0", with its third flag set.
        for (size_t i = 4; i < call.arguments.size(); ++i)
            text += std::string(" ") + (call.arguments[i] == "true" ? "1" : "0");
        draws.push_back(text);
    }
    return draws;
}

// Each recorded clip push as "rectangle offset", in order. A scroll view pushes its scroll
// negated, so a scroll of (5, 5) reads "(-5, -5)" and a scroll of zero reads "(-0, -0)", the sign
// of a negated float zero. A group's offset was never negated and reads "(0, 0)".
std::vector<std::string> Pushes()
{
    std::vector<std::string> pushes;
    for (const GUINativeDouble::Call& call : GUINativeDouble::CallsOf("GUIClip::INTERNAL_CALL_Push"))
        pushes.push_back(call.arguments[2] + " " + call.arguments[3]);
    return pushes;
}

// Brings the native double, the draw recorder and the managed GUI statics to a known state around
// each test. The managed side needs this as much as the native one, since the loaded probe and the
// GUI's static fields live on from test to test in the same process.
class GUIControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These two are fatal on purpose: Google Test skips the test body after a fatal failure in
        // SetUp, so a broken runtime or an uncompiled probe is reported here and not as a row of
        // wrong texts.
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        ASSERT_NE(ControlProbeClass(), nullptr);
        GUINativeDouble::Reset();
        // The flags have to come after the reset, which drops earlier ones. Tests that reset the
        // double again in their body must set the clip flag again when their scenario needs it.
        GUINativeDouble::Get().bools["GUIClip::get_enabled"] = true;
        GUINativeDouble::Get().bools["GUI::get_usePageScrollbars"] = true;
        // The recorder is kept apart from the double, so resetting the double does not empty it.
        TextureDrawRecorder::Records().clear();
        // Clears the managed leftovers: hot control, keyboard focus, tooltips and scroll repeat
        // state. It also sets the GUI's test clock to 0, so repeat times in a test count from
        // zero.
        ASSERT_EQ(CallManaged(ControlProbeClass(), "Reset()", nullptr, {}).raised, "");
        // Comes last so that native calls made by the managed Reset are not counted among those of
        // the test.
        GUINativeDouble::Get().calls.clear();
    }
    // Leaves no held control, tooltip or advanced clock in the managed statics for whatever runs
    // next in this process.
    void TearDown() override { CallManaged(ControlProbeClass(), "Reset()", nullptr, {}); }
};
} // namespace

// A click is a press and a release inside; a release outside clears the hot control without
// clicking; drags while held are consumed; keys never click.
TEST_F(GUIControls, ButtonsClickOnceOnAReleaseInside)
{
    // The rectangle spans (10, 10) to (60, 30). The press at (15, 15) takes hot control 1 and the
    // release at (100, 100) frees it without a click. After a second press the drag at x = 200 is
    // still used, though it is outside. The release at (20, 20) then clicks, and the same release
    // once more does not, because nothing is held any longer.
    EXPECT_EQ(ControlProbe("Buttons()"), "False 1 used | False 0 used | False used | True False | False free");
    // Another control holding the pointer hides the press when the clip is not enabled.
    GUINativeDouble::Get().bools["GUIClip::get_enabled"] = false;
    // The probe sets the hot control to 99 before the press. With the clip disabled the button
    // leaves both that holder and the event alone.
    EXPECT_EQ(ControlProbe("ButtonWhileOtherHot()"), "False 99 free");
    GUINativeDouble::Get().bools["GUIClip::get_enabled"] = true;
    // With the clip enabled the press reaches it, and it takes the pointer.
    EXPECT_EQ(ControlProbe("ButtonWhileOtherHot()"), "False 1 used");
}

TEST_F(GUIControls, TooltipsOutliveTheResetThroughTheFrameTooltip)
{
    // The double has no clip of its own to report, so the test supplies one that contains the
    // pointer at (20, 15) and both labels.
    GUINativeDouble::Get().rects["GUIClip::get_visibleRect"] = ScriptingRect{0, 0, 480, 320};
    // The first label is away from the pointer, so the tooltip stays empty; the second contains it
    // and gives "tip" with its rectangle. After ResetState the hover field is empty, yet
    // GUI.tooltip still answers "tip". Assigning "set" writes the hover, assigned and frame fields
    // alike, hence "setsetset", and the text survives another ResetState.
    EXPECT_EQ(ControlProbe("Tooltips()"), "[] tip (10, 10, 50, 20) |tip setsetset set");
}

TEST_F(GUIControls, TogglesFlipOnlyOnTheReleaseInsideAndShowTheValue)
{
    // Read in steps: the press leaves False and unchanged, and the release inside gives True and
    // changed. For the second round the probe clears the changed flag and starts from True; the
    // release at x = 50 lies outside the 40-wide toggle, so the value stays True, changed stays
    // False and the hot control returns to 0.
    EXPECT_EQ(ControlProbe("Toggles()"), "False False True True True False 0");
    const std::vector<std::string> draws = StyleDraws();
    // The scenario has a single repaint, so presses and releases must not draw. The check is fatal
    // because the next line indexes the list.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0], "(0, 0, 40, 20) \"t\" 0 0 1 0");
}

// A disabled GUI hides pointer input from controls, which still draw.
TEST_F(GUIControls, ADisabledGUIIgnoresThePointerButStillDraws)
{
    // Neither the press nor the release inside the button does anything: no click, and the hot
    // control stays 0 after the press.
    EXPECT_EQ(ControlProbe("Disabled()"), "False 0 False");
    // The one draw comes from the repaint that follows the two mouse events, made while the GUI is
    // still disabled.
    EXPECT_EQ(StyleDraws().size(), 1u);
}

TEST_F(GUIControls, RepeatButtonsAnswerTrueAtEachRepaintWhileHeldInside)
{
    // The press itself answers False, and the two repaints at x = 5 answer True. The repaint at x
    // = 60 is outside the 40-wide button and answers False although the button is still held. The
    // release answers False, and so does the repaint back inside, because nothing is held by then.
    EXPECT_EQ(ControlProbe("RepeatButtons()"), "False True True False False False");
}

TEST_F(GUIControls, ControlsRaiseOutsideAGUIPass)
{
    // The probe clears the inside-a-pass flag and runs a button, a slider, a group and a toolbar,
    // each in its own Run. One raise therefore does not hide the next, and all four must give this
    // same text.
    const std::string error = "ArgumentException: GUI functions can only be called from inside OnGUI.";
    EXPECT_EQ(ControlProbe("ControlsOutsideAPass()"), error + " | " + error + " | " + error + " | " + error);
}

// Scale modes, the truncated colour, the material by blending, and the draws that are skipped.
TEST_F(GUIControls, DrawTextureFitsCropsAndStretches)
{
    struct TextureCase
    {
        // In these cases 0 stretches to the position, 1 crops the image to fill it and 2 fits the
        // whole image inside. 7 is no known mode and draws nothing. The probe also derives
        // blending from it: each mode except 1 asks for blending.
        int mode;
        ScriptingRect position;
        int iw, ih;
        // 0 takes the ratio from the image size, another value replaces it. The 1 by 1 image with
        // 0.5 is fitted as half as wide as high: 50 by 100, centred in the 100-wide position at x
        // = 10 + 25 = 35.
        float aspect;
        // Only red varies; the probe fixes green at 1.5, blue at -1 and alpha at 1, which come out
        // as 255, 0 and 255. Red 0.999 gives 254.7 and is expected as 254, where rounding would
        // give 255.
        float red;
        // The number is cast to EventType in the probe. 7 is the repaint, the one event here that
        // draws.
        int type;
        bool inPass;
        const char* expected; // screen rect, source rect, colour, borders, texture; "" for no draw
    };
    // Cropping a 200 by 100 image into a square keeps the middle half of its width, so the source
    // starts at (1 - 0.5) / 2 = 0.25. Fitting the same image into 100 by 100 at (10, 20) gives a
    // height of 50, centred at y = 20 + 25 = 45.
    const TextureCase cases[] = {
        {1, {0, 0, 100, 100}, 200, 100, 0, 1, 7, true, "(0, 0, 100, 100) (0.25, 0, 0.5, 1) 255,255,0,255 0 texture"},
        {1, {0, 0, 100, 100}, 100, 200, 0, 1, 7, true, "(0, 0, 100, 100) (0, 0.25, 1, 0.5) 255,255,0,255 0 texture"},
        {2, {10, 20, 100, 100}, 200, 100, 0, 1, 7, true, "(10, 45, 100, 50) (0, 0, 1, 1) 255,255,0,255 0 texture"},
        {2, {10, 20, 100, 100}, 1, 1, 0.5f, 1, 7, true, "(35, 20, 50, 100) (0, 0, 1, 1) 255,255,0,255 0 texture"},
        {0, {1, 2, 3, 4}, 7, 9, 0, 0.999f, 7, true, "(1, 2, 3, 4) (0, 0, 1, 1) 254,255,0,255 0 texture"},
        // Not in a pass: still drawn at repaint; other events draw nothing.
        {0, {1, 2, 3, 4}, 7, 9, 0, 1, 7, false, "(1, 2, 3, 4) (0, 0, 1, 1) 255,255,0,255 0 texture"},
        {0, {1, 2, 3, 4}, 7, 9, 0, 1, 8, true, ""},
        {7, {1, 2, 3, 4}, 7, 9, 0, 1, 7, true, ""},
        // An image without size and a position without size give NaN: nothing is handed on.
        {2, {0, 0, 0, 0}, 0, 0, 0, 1, 7, true, ""},
        {1, {0, 0, 100, 100}, 0, 0, 0, 1, 7, true, ""},
    };
    for (const TextureCase& c : cases)
    {
        // Both records are emptied for each case, since the checks below expect exactly one draw
        // and one material request.
        TextureDrawRecorder::Records().clear();
        GUINativeDouble::Reset();
        // The managed call takes the address of each argument as a plain void pointer, which the
        // members of the const case cannot give, so they are copied to locals first.
        int mode = c.mode, iw = c.iw, ih = c.ih, type = c.type;
        float x = c.position.x, y = c.position.y, w = c.position.width, h = c.position.height, aspect = c.aspect,
              red = c.red;
        // MonoBoolean has the size of a managed bool as Mono passes it, so the address can be
        // handed on directly.
        MonoBoolean inPass = c.inPass;
        EXPECT_EQ(ControlProbe("DrawTexture(int,single,single,single,single,int,int,single,single,int,bool)",
                               {&mode, &x, &y, &w, &h, &iw, &ih, &aspect, &red, &type, &inPass}),
                  "ok");
        const std::string where = "mode " + std::to_string(c.mode) + " " + GUINativeDouble::Text(c.position);
        if (*c.expected == 0)
        {
            EXPECT_TRUE(TextureDraws().empty()) << where;
            // A skipped draw has no record to compare, and the material check does not apply to it
            // either.
            continue;
        }
        const std::vector<std::string> draws = TextureDraws();
        ASSERT_EQ(draws.size(), 1u) << where;
        EXPECT_EQ(draws[0], c.expected) << where;
        // Crop draws here without blending (the blit material), the others blended.
        EXPECT_EQ(GUINativeDouble::CallsOf(c.mode == 1 ? "GUI::get_blitMaterial" : "GUI::get_blendMaterial").size(), 1u)
            << where;
    }
    // Drops the draws of the last table case, so that the list below holds the one draw with
    // explicit texture coordinates.
    TextureDrawRecorder::Records().clear();
    EXPECT_EQ(ControlProbe("TexCoords()"), "ok");
    // The source rectangle arrives just as the caller gave it. The colour is full white because
    // the DrawTexture probe puts GUI.color back to white when it is done.
    EXPECT_EQ(TextureDraws(), std::vector<std::string>{"(1, 2, 3, 4) (0.5, 0.25, 0.5, 0.5) 255,255,255,255 0 texture"});
}

// Grabbing the thumb keeps the value; drags move by the pointer over the pixels per value; a
// trough press centres the thumb; a narrow thumb is grabbed within 12; reversed ranges drag
// the other way; a slider without a style is inert.
TEST_F(GUIControls, SlidersDragGrabAndJump)
{
    // At value 20 the thumb spans 30 to 40, and dragging from 35 to 47 adds 12, giving 32. The
    // trough press at 80 gives 80 - 10 - 5 = 65, and ten pixels on, 75. The narrow thumb spans 60
    // to 68, so 12 about its centre reaches from 58 to 70 and takes the press at 58.5 without a
    // jump. In the reversed range ten pixels right turn 30 into 20, and a drag far beyond the end
    // stops at 0. The last slider keeps 7 and takes no hot control.
    EXPECT_EQ(ControlProbe("Sliders()"), "20 False 32 True 0 | 65 True 75 | 50 False | 30 20 0 | 7 0");
}

// A press beyond the thumb pages by 0.9 of the size at once, again after 250 ms, then every 30 ms
// until the thumb reaches the pointer, which lets go; before the thumb it pages back.
TEST_F(GUIControls, ScrollBarTroughsPageAndRepeatOnTheGUIClock)
{
    // The press adds 0.9 * 10 = 9 and sets the next step to 0.25. At 0.2 nothing moves, at 0.25
    // the value is 18, at 0.27 it waits and at 0.28 it is 27. The loop then advances the clock by
    // 0.03 a turn until the hot control is 0, with the value at 63. Pressing before the thumb at
    // value 50 gives 50 - 9 = 41. The empty range from 3 to 3 keeps 3 and takes no press.
    EXPECT_EQ(ControlProbe("TroughPaging()"), "9 True 0.25 9 18 18 27 | 63 0 | 41 | 3 0");
    // The empty range's thumb is drawn at the trough's start, with finite numbers.
    const std::vector<std::string> draws = StyleDraws();
    // Guards the call to back() below. The last two draws belong to the empty-range slider, whose
    // repaint ends the probe.
    ASSERT_GE(draws.size(), 2u);
    EXPECT_EQ(draws.back(), "(0, 0, 10, 10) \"\" 0 0 0 0");
    // Has to come after the paging scenario, because it switches the test clock off to show that
    // the GUI clock then follows the real time since startup. The Reset in TearDown switches the
    // test clock on again.
    EXPECT_EQ(ControlProbe("ClockIsTheSeam()"), "True");
}

// A held step button steps at the first repaint, after 250 ms and then every 30 ms; its release
// frees the owner. The result is limited to low .. high - size.
TEST_F(GUIControls, StepButtonsRepeatWithTheTroughsTiming)
{
    // The press leaves 50 alone and the first repaint adds the size of 10. At 0.1 it still waits,
    // at 0.25 it is 70, at 0.27 unchanged and at 0.28 it is 80. The release clears both the owner
    // and the hot control. On the left button 4 - 10 is limited to 0, and the scroll bar given 95
    // with a size of 10 answers 100 - 10 = 90.
    EXPECT_EQ(ControlProbe("StepButtons()"), "50 60 True 60 70 70 80 owner True 0 0 | 0 | 90");
    // With a style the thumb and buttons are the skin's styles of its name and suffixes: here
    // buttons 7 and 9 high and a thumb 4 high over a trough of 84 (one pixel per value less 0.8).
    GUINativeDouble::Reset();
    // The reset above removed the flag that SetUp had set, along with the draws of the step button
    // scenario.
    GUINativeDouble::Get().bools["GUIClip::get_enabled"] = true;
    EXPECT_EQ(ControlProbe("StyledScrollbarLookups()"), "ok");
    // The draws are trough, thumb, up button and down button. The trough gets 100 - 7 - 9 = 84 and
    // starts below the 7-high up button, and the down button starts at 7 + 84 = 91. The thumb is
    // 12 high: the size 10 at (84 - 4) / 100 = 0.8 pixels per value is 8, plus the 4 of its own
    // style.
    EXPECT_EQ(StyleDraws(), (std::vector<std::string>{"(0, 7, 10, 84) \"\" 0 0 0 0", "(0, 7, 10, 12) \"\" 0 0 0 0",
                                                      "(0, 0, 10, 7) \"\" 0 0 0 0", "(0, 91, 10, 9) \"\" 0 0 0 0"}));
}

// Groups draw only with a content or a style, and then claim the mouse over them.
TEST_F(GUIControls, GroupsPushTheirClipAndDrawOnlyWhenGiven)
{
    EXPECT_EQ(ControlProbe("Groups()"), "ok");
    // All four groups push their rectangle, whatever the event and whether or not they have
    // something to draw. Only the last one starts at (1, 2).
    EXPECT_EQ(Pushes(), (std::vector<std::string>{"(0, 0, 50, 50) (0, 0)", "(0, 0, 50, 50) (0, 0)",
                                                  "(0, 0, 50, 50) (0, 0)", "(1, 2, 50, 50) (0, 0)"}));
    // Of the two presses inside a group, only the one on the group with the text "g" claims the
    // mouse; the plain group lets it through.
    EXPECT_EQ(GUINativeDouble::CallsOf("GUIUtility::SetMouseUsed").size(), 1u);
    // Nothing is recorded because the group with text sees a press and no repaint, and the one
    // repainted with a style is given the empty GUIStyleNone.
    EXPECT_EQ(StyleDraws(), std::vector<std::string>{});
    // Each push needs its pop, or the clip of one group would stay in force for the controls after
    // it.
    EXPECT_EQ(GUINativeDouble::CallsOf("GUIClip::Pop").size(), 4u);
}

// The bars and the content clip by what the view needs.
TEST_F(GUIControls, ScrollViewsShowTheBarsTheContentNeeds)
{
    // A smaller view: no bars, scroll (0, 0) whatever was passed.
    EXPECT_EQ(ControlProbe("ScrollViews()"), "(0, 0)");
    // The 80 by 80 content fits into the 100 by 100 view, so the clip takes the whole view and the
    // passed scroll of (30, 40) is replaced by zero before it is negated.
    EXPECT_EQ(Pushes(), std::vector<std::string>{"(0, 0, 100, 100) (-0, -0)"});
    struct BarCase
    {
        // Size of the content inside a fixed 100 by 100 view whose bars are 10 thick.
        float width, height;
        std::vector<std::string> pushes; // the bars' trough pushes come from nothing: only the content clip
        size_t draws;                    // trough + thumb per shown bar, plus two step buttons
    };
    // 105 wide: the horizontal bar takes 10 of the height, then the 95-high content needs the
    // vertical bar too.
    const BarCase cases[] = {
        {105, 92, {"(0, 0, 90, 90) (-0, -0)"}, 8},
        {105, 85, {"(0, 0, 100, 90) (-0, -0)"}, 4},
        {50, 200, {"(0, 0, 90, 100) (-0, -0)"}, 4},
    };
    // Each shown bar takes 10 from the other direction. At 105 by 92 the horizontal bar leaves a
    // height of 90, which is less than 92, so both bars show and the clip is 90 by 90. At 105 by
    // 85 the content still fits into 90 and one bar is enough. Both bars draw 8 times, one bar 4
    // times.
    for (const BarCase& c : cases)
    {
        GUINativeDouble::Reset();
        // The scroll bars run under an enabled clip in each case, as SetUp arranged for the first
        // one.
        GUINativeDouble::Get().bools["GUIClip::get_enabled"] = true;
        float w = c.width, h = c.height;
        EXPECT_EQ(ControlProbe("ScrollViewBars(single,single)", {&w, &h}), "ok");
        EXPECT_EQ(Pushes(), c.pushes) << c.width << "x" << c.height;
        EXPECT_EQ(StyleDraws().size(), c.draws) << c.width << "x" << c.height;
    }
}

// One wheel step of 3 adds 60; the next begin limits it to the view height less the client's.
TEST_F(GUIControls, TheWheelScrollsAndTheNextBeginLimits)
{
    // The wheel event itself answers the old scroll, and the new one appears at the next begin: 3
    // * 20 = 60. A further 30 steps ask for 600 more and are limited to 300 - 100 = 200. This
    // scenario also creates the probe's two bar styles, which ScrollToBelow() uses without making
    // them, so it has to run before that one.
    EXPECT_EQ(ControlProbe("ScrollWheel()"), "(0, 0) used (0, 60) (0, 200)");
    // At layout the view takes its six bar IDs and still pushes its clip.
    GUINativeDouble::Reset();
    EXPECT_EQ(ControlProbe("ScrollViewLayout()"), "ok");
    // One more than the six IDs of the bars. The count must not depend on which bars show, because
    // a control after the view would otherwise get a different ID at layout than at the events
    // that follow.
    EXPECT_EQ(GUINativeDouble::CallsOf("IDList::CalculateNextFromHintList").size(), 7u);
    // The content is 300 by 300, yet the clip is the full 100 by 100: at layout no room is taken
    // off for the bars. The scroll of 5 is passed on negated and not limited.
    EXPECT_EQ(Pushes(), std::vector<std::string>{"(0, 0, 100, 100) (-5, -5)"});
    EXPECT_EQ(StyleDraws(), std::vector<std::string>{});
    // A rectangle below the view is scrolled into it (the visible height leaves out the
    // horizontal bar's, shown or not).
    EXPECT_EQ(ControlProbe("ScrollToBelow()"), "(0, 80)");
}

TEST_F(GUIControls, GridCellsSnapAcrossAndFindTheNearest)
{
    struct CellCase
    {
        // The height is fixed at 60 in the probe, which derives the spacing and cell size from
        // these values in the same way for each case.
        float width;
        int count, xCount, margin;
        const char* expected;
    };
    // With a margin of 4 the three cells share 100 - 8 = 92, about 30.67 each. Their edges are
    // rounded, not their widths: the second cell runs from 34.67 to 65.33, which becomes 35 to 65
    // and so a width of 30, while its neighbours get 31. A single column has no gap, so its margin
    // takes nothing from the 90.
    const CellCase cases[] = {
        {100, 3, 3, 4, "(0, 0, 31, 60) (35, 0, 30, 60) (69, 0, 31, 60)"},
        {100, 5, 2, 0, "(0, 0, 50, 20) (50, 0, 50, 20) (0, 20, 50, 20) (50, 20, 50, 20) (0, 40, 50, 20)"},
        {90, 1, 1, 4, "(0, 0, 90, 60)"},
    };
    for (const CellCase& c : cases)
    {
        float width = c.width;
        int count = c.count, xCount = c.xCount, margin = c.margin;
        EXPECT_EQ(ControlProbe("CellRects(single,int,int,int)", {&width, &count, &xCount, &margin}), c.expected)
            << c.count << " in rows of " << c.xCount;
    }
    // The probe uses two fixed cells of 10 by 10, at x = 0 and x = 20. Without nearest a point
    // must lie inside a cell. With it, x = 17 is 7 from the first and 3 from the second, so the
    // answer is 1, and the point (25, 40) below the second cell also gives 1.
    struct AtCase
    {
        float x, y;
        bool nearest;
        const char* expected;
    };
    // The gap's middle is equally near both: the earlier wins; a far point finds nothing.
    for (const AtCase& c : {AtCase{5, 5, false, "0"}, AtCase{15, 5, false, "-1"}, AtCase{15, 5, true, "0"},
                            AtCase{17, 5, true, "1"}, AtCase{5000, 5000, true, "-1"}, AtCase{25, 40, true, "1"}})
    {
        float x = c.x, y = c.y;
        MonoBoolean nearest = c.nearest;
        // -1 is the answer for no cell, both in the gap without nearest and for a point thousands
        // of pixels away with it.
        EXPECT_EQ(ControlProbe("CellAt(single,single,bool)", {&x, &y, &nearest}), c.expected) << c.x << "," << c.y;
    }
}

// A release selects the cell nearest to it, anywhere, and always sets changed; a press in a gap
// is taken; one outside the control is not; empty contents take no ID.
TEST_F(GUIControls, GridsSelectOnReleaseAndSetChanged)
{
    // Three cells of 30 each. The press at 45 keeps selection 0 but takes the pointer, and the
    // release at x = 500 picks the last cell, 2. Releasing on the cell that is already selected
    // still sets changed. A press at x = 200 leaves selection 1 and the hot control at 0. A
    // toolbar without contents hands back the 4 it was given.
    EXPECT_EQ(ControlProbe("Grids()"), "0 True 2 True | 0 True | 1 0 | 4");
    // With a margin of 4 over 100 pixels the first cell ends at 31 and the second begins at 35, so
    // x = 31 falls into the gap. The press is taken all the same, and the release picks cell 0 as
    // the nearest.
    EXPECT_EQ(ControlProbe("GridGap()"), "True 0");
}

// The selected cell is drawn last and on; out-of-range selections draw all off.
TEST_F(GUIControls, GridsDrawTheSelectedCellLast)
{
    struct DrawCase
    {
        // -1 and a selection equal to count are the two out-of-range values tried, one on each
        // side.
        int selected, count, xCount;
        std::vector<std::string> draws;
    };
    // A width of 100 over three cells gives edges at 33.33 and 66.67, rounded to 33 and 67, so the
    // middle cell is 34 wide. The third flag of a draw is "on", and the selected e1 comes after e2
    // in the list although it lies to its left.
    const DrawCase cases[] = {
        {1, 3, 3,
         {"(0, 0, 33, 90) \"e0\" 0 0 0 0", "(67, 0, 33, 90) \"e2\" 0 0 0 0", "(33, 0, 34, 90) \"e1\" 0 0 1 0"}},
        {-1, 2, 2, {"(0, 0, 50, 90) \"e0\" 0 0 0 0", "(50, 0, 50, 90) \"e1\" 0 0 0 0"}},
        {2, 2, 2, {"(0, 0, 50, 90) \"e0\" 0 0 0 0", "(50, 0, 50, 90) \"e1\" 0 0 0 0"}},
        // Five in rows of two: three rows, the last with one cell at the left.
        {-1, 5, 2,
         {"(0, 0, 50, 30) \"e0\" 0 0 0 0", "(50, 0, 50, 30) \"e1\" 0 0 0 0", "(0, 30, 50, 30) \"e2\" 0 0 0 0",
          "(50, 30, 50, 30) \"e3\" 0 0 0 0", "(0, 60, 50, 30) \"e4\" 0 0 0 0"}},
    };
    for (const DrawCase& c : cases)
    {
        // The draws and pushes are compared as whole lists, so those of the case before must be
        // gone.
        GUINativeDouble::Reset();
        GUINativeDouble::Get().bools["GUIClip::get_enabled"] = true;
        int selected = c.selected, count = c.count, xCount = c.xCount;
        EXPECT_EQ(ControlProbe("GridDraw(int,int,int)", {&selected, &count, &xCount}), "ok");
        EXPECT_EQ(StyleDraws(), c.draws) << c.selected << " of " << c.count;
        // The grid pushes a single clip of its own full rectangle, not one for each cell.
        EXPECT_EQ(Pushes(), std::vector<std::string>{"(0, 0, 100, 90) (0, 0)"});
    }
}

// FindSegmentStyles looks in the skin's custom styles for the main style's name followed by
// "left", "mid" or "right" and hands the three results back through out parameters. The probe
// reads them from the argument array, where reflection writes them, and then empties the custom
// styles again so that the next call starts without them.
TEST_F(GUIControls, ToolbarSegmentStylesComeFromTheSuffixedNames)
{
    int none = 0, onlyMid = 1, all = 2;
    // With no suffixed style in the skin, the main style "seg" serves for all three segments.
    EXPECT_EQ(ControlProbe("Segments(int)", {&none}), "seg seg seg");
    // With only the middle one present, the first and last segments fall back to it and not to the
    // main style.
    EXPECT_EQ(ControlProbe("Segments(int)", {&onlyMid}), "segmid segmid segmid");
    // The custom styles are listed as mid, left, right, so the result shows that they are found by
    // name and not by position.
    EXPECT_EQ(ControlProbe("Segments(int)", {&all}), "segleft segmid segright");
}
