using System;
using System.Collections.Generic;
using System.Globalization;
using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // Ends a GUI pass early; the pass closes itself when OnGUI throws it (or wraps it).
    public sealed class GUIExitException : Exception
    {
    }

    // A state object that wants to know when its control gains or loses keyboard focus.
    public interface GUIFocusListener
    {
        void FocusGained();
        void FocusLost();
    }

    internal enum GUITabSearchState
    {
        Idle = 0,
        BeforeFocus = 1,
        AfterFocus = 2,
        NextFound = 3,
    }

    // What survives between the GUI passes of the scripts: control IDs, the control holding the
    // pointer and the one with keyboard focus, state objects, named controls, the Tab search. The
    // native GUI dispatcher calls the pass entry points by name. Main thread only.
    public static class GUIUtility
    {
        internal static readonly Rect noRectSentinel = new Rect(0.0f, 0.0f, 1.0f, 1.0f);

        static int s_HotControl;
        static int s_KeyboardControl;

        internal static IDList currentIDList;
        internal static int skinMode;
        internal static int scriptInstanceID;
        internal static IDList pendingIDList;
        internal static bool pendingUsesLayout;
        internal static bool insideGUIPass;

        internal static GUITabSearchState tabSearchState = GUITabSearchState.Idle;
        internal static int tabFirst;
        internal static int tabPrevious;
        internal static int tabNext;
        internal static int tabLast;

        internal static readonly Dictionary<int, Rect> keyboardControlRects = new Dictionary<int, Rect>();
        internal static ScrollViewState revealScrollView;

        const string kOutsideGUIPass = "GUI functions can only be called from inside OnGUI.";

        // --- Control IDs ---------------------------------------------------------------------

        public static int AllocateControlID(GUIFocusKind focus)
        {
            return currentIDList.NextControlID(0, focus);
        }

        public static int AllocateControlID(int hint, GUIFocusKind focus)
        {
            return currentIDList.NextControlID(hint, focus);
        }

        public static int AllocateControlID(GUIControlContent content, GUIFocusKind focus)
        {
            return currentIDList.NextControlID(content.HintHash(), focus);
        }

        public static int AllocateControlID(GUIFocusKind focus, Rect rect)
        {
            return currentIDList.NextControlID(0, focus, rect);
        }

        public static int AllocateControlID(int hint, GUIFocusKind focus, Rect rect)
        {
            return currentIDList.NextControlID(hint, focus, rect);
        }

        public static int AllocateControlID(GUIControlContent content, GUIFocusKind focus, Rect rect)
        {
            return currentIDList.NextControlID(content.HintHash(), focus, rect);
        }

        internal static void SkipToControlID(int id)
        {
            currentIDList.SkipToControlID(id);
        }

        internal static bool IsKeyboardFocusKind(GUIFocusKind focus)
        {
            return focus == GUIFocusKind.Keyboard || (int)focus > (int)GUIFocusKind.Unfocusable;
        }

        // --- State objects -------------------------------------------------------------------

        // The table is shared by all behaviours but, like the IDs, belongs to a running pass.
        static Dictionary<int, object> StateObjects()
        {
            if (currentIDList == null)
                throw new NullReferenceException();
            return IDList.stateObjects;
        }

        // The object under the ID when it is exactly of the type; otherwise a new one replaces it.
        public static object ObtainStateObject(Type type, int controlID)
        {
            Dictionary<int, object> table = StateObjects();
            object stored;
            if (table.TryGetValue(controlID, out stored) && stored != null && stored.GetType() == type)
                return stored;
            object made = Activator.CreateInstance(type, true);
            table[controlID] = made;
            return made;
        }

        // The object under the ID when it is of the type or derives from it; null otherwise.
        public static object PeekStateObject(Type type, int controlID)
        {
            object stored;
            if (StateObjects().TryGetValue(controlID, out stored) && type.IsInstanceOfType(stored))
                return stored;
            return null;
        }

        // --- Hot and keyboard control --------------------------------------------------------

        public static int hotControl
        {
            get { return s_HotControl; }
            set { s_HotControl = value; }
        }

        // Setting it tells the listeners of the old and the new control, even for the same ID.
        public static int keyboardControl
        {
            get { return s_KeyboardControl; }
            set
            {
                GUIFocusListener lost = PeekStateObject(typeof(GUIFocusListener), s_KeyboardControl) as GUIFocusListener;
                if (lost != null)
                    lost.FocusLost();
                s_KeyboardControl = value;
                SetKeyboardScriptInstanceID(scriptInstanceID);
                GUIFocusListener gained = PeekStateObject(typeof(GUIFocusListener), value) as GUIFocusListener;
                if (gained != null)
                    gained.FocusGained();
            }
        }

        public static bool HasHotControl()
        {
            return s_HotControl != 0;
        }

        internal static int CurrentScriptInstanceID()
        {
            return scriptInstanceID;
        }

        // Raw accessors of the native dispatcher: no listener is told.
        internal static int Internal_GetKeyboardControl()
        {
            return s_KeyboardControl;
        }

        internal static void Internal_SetKeyboardControl(int id)
        {
            s_KeyboardControl = id;
        }

        // --- The pass ------------------------------------------------------------------------

        internal static void SetBeginGUIArguments(Event evt, int skinMode, int instanceID, bool usesLayout, IDList list)
        {
            Event.current = evt;
            GUIUtility.skinMode = skinMode;
            scriptInstanceID = instanceID;
            pendingUsesLayout = usesLayout;
            pendingIDList = list;
        }

        internal static void BeginGUI()
        {
            insideGUIPass = true;
            GUI.skin = null;
            GUI.frameTooltip = "";
            GUI.ResetState();
            Event evt = Event.current;
            GUIClip.Begin(evt, evt.type);
            SetupIDList(pendingIDList, scriptInstanceID, false, true, true);
            if (pendingUsesLayout)
                GUILayoutUtility.BeginLayout(scriptInstanceID);
            GUI.changed = false;
        }

        internal static void EndGUI(int layoutType, bool doWindows, IDList list)
        {
            currentIDList = list;
            try
            {
                if (layoutType != 0 && Event.current.type == EventType.Layout)
                    GUILayoutUtility.FinishLayout();
                if (doWindows)
                    GUI.EndWindows(GetInGameWindowsIDList());
                SetupIDList(list, scriptInstanceID, false, false, true);
                GUIClip.End(Event.current.type);
            }
            finally
            {
                Event.current = null;
                Internal_ExitGUI();
                insideGUIPass = false;
                currentIDList = null;
            }
        }

        // Closes a pass that OnGUI left with a GUIExitException (or one wrapping it); any other
        // exception is the caller's to report, and the pass stays as it is.
        internal static bool EndGUIFromException(Exception exception)
        {
            if (exception == null)
                return false;
            if (!(exception is GUIExitException) && !(exception.InnerException is GUIExitException))
                return false;
            try
            {
                GUIClip.EndThroughException();
            }
            finally
            {
                Internal_ExitGUI();
                insideGUIPass = false;
                currentIDList = null;
            }
            return true;
        }

        // Makes the list current for a script's or a window's controls: selects its layout
        // cache and, when asked, rewinds the list (a layout event also empties its focus list).
        internal static void SetupIDList(IDList list, int instanceID, bool isWindow, bool clearFocusAtLayout,
                                         bool resetIndex)
        {
            currentIDList = list;
            GUILayoutUtility.SelectLayout(instanceID, isWindow);
            bool clearFocus = clearFocusAtLayout && Event.current.type == EventType.Layout;
            if (resetIndex)
                list.BeginPass(clearFocus);
            else if (clearFocus)
                list.keyboardFocusList.Clear();
        }

        public static void ExitGUIPass()
        {
            throw new GUIExitException();
        }

        internal static void RequireInsideGUIPass()
        {
            if (!insideGUIPass)
                throw new ArgumentException(kOutsideGUIPass);
        }

        // --- Tab search ----------------------------------------------------------------------

        internal static void BeginTabControlSearch()
        {
            tabFirst = tabPrevious = tabNext = tabLast = 0;
            tabSearchState = GUITabSearchState.BeforeFocus;
        }

        // Called for every keyboard-focusable control of a key-down pass.
        internal static void AdvanceTabSearch(int id)
        {
            switch (tabSearchState)
            {
            case GUITabSearchState.BeforeFocus:
                if (tabFirst == 0)
                    tabFirst = id;
                if (id == s_KeyboardControl)
                    tabSearchState = GUITabSearchState.AfterFocus;
                else
                    tabPrevious = id;
                break;
            case GUITabSearchState.AfterFocus:
                tabNext = id;
                tabSearchState = GUITabSearchState.NextFound;
                break;
            case GUITabSearchState.NextFound:
                tabLast = id;
                break;
            }
        }

        // Moves keyboard focus by what the search met, wrapping at either end.
        internal static void EndTabControlSearch(int direction)
        {
            if (tabSearchState == GUITabSearchState.Idle)
            {
                Debug.LogObjectToString("GUIUtility.EndTabControlSearch without a search (direction " +
                                        direction.ToString(CultureInfo.InvariantCulture) + ")");
                return;
            }
            if (direction == 1)
            {
                if (tabSearchState == GUITabSearchState.NextFound)
                    s_KeyboardControl = tabNext;
                else
                    s_KeyboardControl = tabFirst;
            }
            else if (direction == -1)
            {
                if (tabSearchState == GUITabSearchState.BeforeFocus)
                    s_KeyboardControl = tabLast;
                else
                    s_KeyboardControl = tabPrevious != 0 ? tabPrevious : tabLast;
            }
        }

        // --- Keyboard stepping ---------------------------------------------------------------

        internal static void StepKeyboardFocus(int currentID, bool forward, bool leaveAtEnds)
        {
            List<int> focusList = currentIDList.keyboardFocusList;
            int count = focusList.Count;
            int position;
            if (currentID == -1)
            {
                position = forward ? -1 : count;
            }
            else
            {
                position = focusList.IndexOf(currentID);
                if (position < 0)
                    position = count;
            }
            int next = forward ? position + 1 : position - 1;
            if (next >= count)
            {
                if (leaveAtEnds)
                    SetKeyboardDirection(1);
                else if (count > 0)
                    keyboardControl = focusList[0];
            }
            else if (next < 0)
            {
                if (leaveAtEnds)
                    SetKeyboardDirection(-1);
                else if (count > 0)
                    keyboardControl = focusList[count - 1];
            }
            else
            {
                keyboardControl = focusList[next];
            }
        }

        internal static void HandleTabKey()
        {
            Event evt = Event.current;
            if (evt.type != EventType.KeyDown || evt.keyCode != KeyCode.Tab)
                return;
            int focused = s_KeyboardControl;
            if (currentIDList.keyboardFocusList.Contains(focused))
                StepKeyboardFocus(focused, !evt.shift, false);
        }

        internal static void StepKeyboardFocusAndReveal(bool forward)
        {
            int before = s_KeyboardControl;
            StepKeyboardFocus(before, forward, true);
            Rect rect;
            if (s_KeyboardControl != before && keyboardControlRects.TryGetValue(s_KeyboardControl, out rect) &&
                revealScrollView != null)
                revealScrollView.ScrollTo(rect);
        }

        internal static void ClearControlRects()
        {
            keyboardControlRects.Clear();
            revealScrollView = null;
        }

        // --- Named controls ------------------------------------------------------------------

        internal static void NameNextControl(string name)
        {
            IDList.nextControlName = name;
        }

        internal static void FocusNamedControl(string name)
        {
            GUIFocusRecord record;
            if (!IDList.namedControls.TryGetValue(name, out record) || record.controlID == s_KeyboardControl)
                return;
            keyboardControl = record.controlID;
            GUI.FocusWindow(record.windowID);
            SetKeyboardScriptInstanceID(record.scriptInstanceID);
        }

        internal static string FocusedControlName()
        {
            if (s_KeyboardControl < 0)
                return "";
            foreach (KeyValuePair<string, GUIFocusRecord> entry in IDList.namedControls)
            {
                if (entry.Value.controlID == s_KeyboardControl)
                    return entry.Key;
            }
            return "";
        }

        // --- Skins ---------------------------------------------------------------------------

        internal static GUISkin LoadBuiltInSkin(int mode)
        {
            return Internal_LoadSkin(mode, typeof(GUISkin)) as GUISkin;
        }

        internal static GUISkin DefaultSkin()
        {
            return LoadBuiltInSkin(skinMode);
        }

        // --- Points and the GUI matrix -------------------------------------------------------

        public static Vector2 GUIToScreenPoint(Vector2 guiPoint)
        {
            return GUIClip.Unclip(guiPoint);
        }

        public static Vector2 ScreenToGUIPoint(Vector2 screenPoint)
        {
            return GUIClip.Clip(screenPoint);
        }

        // The pivot is taken in GUI coordinates without the current matrix.
        public static void RotateGUIAround(float angle, Vector2 pivot)
        {
            Matrix4x4 matrix = GUI.matrix;
            GUI.matrix = Matrix4x4.identity;
            Vector2 point = GUIClip.Unclip(pivot);
            Matrix4x4 rotation = Matrix4x4.TRS(Vector3.zero, Quaternion.Euler(0.0f, 0.0f, angle), Vector3.one);
            GUI.matrix = AroundPoint(point, rotation) * matrix;
        }

        // The pivot is taken under the current matrix.
        public static void ScaleGUIAround(Vector2 scale, Vector2 pivot)
        {
            Matrix4x4 matrix = GUI.matrix;
            Vector2 point = GUIClip.Unclip(pivot);
            Matrix4x4 scaling = Matrix4x4.Scale(new Vector3(scale.x, scale.y, 1.0f));
            GUI.matrix = AroundPoint(point, scaling) * matrix;
        }

        // T(p) * m * T(-p).
        static Matrix4x4 AroundPoint(Vector2 point, Matrix4x4 m)
        {
            Matrix4x4 to = Matrix4x4.identity;
            to.m03 = point.x;
            to.m13 = point.y;
            Matrix4x4 back = Matrix4x4.identity;
            back.m03 = -point.x;
            back.m13 = -point.y;
            return to * m * back;
        }

        // --- Fronts of the native GUI state --------------------------------------------------

        // Whether a control used the mouse in this frame; scene objects then do not get it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool GetMouseUsed();

        internal static bool GetMouseUsedFront()
        {
            return GetMouseUsed();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetMouseUsed(bool used);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetKeyboardScriptInstanceID(int instanceID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool CurrentScriptHasKeyboardFocus();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetKeyboardDirection();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetKeyboardDirection(int direction);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetHasKeyboardControl(bool has);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDidGUIWindowsEatLastEvent(bool eat);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern IDList GetInGameWindowsIDList();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_ExitGUI();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void UpdateUndoName();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern object Internal_LoadSkin(int skinMode, Type type);

        internal static extern bool textFieldInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // The process's own copy buffer, not shared with other applications.
        internal static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
