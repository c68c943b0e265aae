using System;
using System.Collections;
using System.Collections.Generic;

namespace TovakEngine
{
    // One floating window of a window list, ordered by depth (front first).
    internal sealed class GUIWindow : IComparable
    {
        public GUIStyle style;
        public GUIControlContent title;
        public GUI.WindowFunction func;
        public GUISkin skin;
        public Rect rect;
        public int depth;
        public int id;
        public bool used;
        public bool moved;
        public bool forceRect;
        public Color color;
        public Color backgroundColor;
        public Color contentColor;
        public Matrix4x4 matrix;
        public int hint;
        public bool enabled;

        // The window whose function is running; null otherwise.
        internal static GUIWindow currentWindow;

        public GUIWindow(int id)
        {
            title = new GUIControlContent();
            this.id = id;
            hint = ("window" + id.ToString(System.Globalization.CultureInfo.InvariantCulture)).GetHashCode();
            depth = GUIWindowList.currentList.windows.Count;
        }

        public void Run()
        {
            GUIUtility.AllocateControlID(hint, GUIFocusKind.Unfocusable);
            currentWindow = this;
            GUIClip.Push(rect);
            GUIStyle.focusLookEnabled = GUI.focusedWindow == id;
            try
            {
                func(id);
            }
            finally
            {
                GUIStyle.focusLookEnabled = true;
                Event evt = Event.current;
                GUIClip.Pop(evt, evt.type);
                currentWindow = null;
            }
        }

        public void ApplyCapturedState()
        {
            GUI.color = color;
            GUI.backgroundColor = backgroundColor;
            GUI.contentColor = contentColor;
            GUI.matrix = matrix;
            GUI.skin = skin;
            GUI.enabled = enabled;
        }

        public int CompareTo(object obj)
        {
            return depth - ((GUIWindow)obj).depth;
        }
    }

    // The windows of one GUI, by window ID.
    internal sealed class GUIWindowList
    {
        public Dictionary<int, GUIWindow> windows = new Dictionary<int, GUIWindow>();

        internal static GUIWindowList currentList = new GUIWindowList();
        internal static Dictionary<int, GUIWindowList> instanceLists;

        public GUIWindow Get(int windowID)
        {
            GUIWindow window;
            if (windows.TryGetValue(windowID, out window))
                return window;
            Debug.LogErrorWithContext("GUI window " + windowID + " not found", null);
            return null;
        }
    }

    // Drag of a window by its handle, under the handle's control ID + 100.
    internal sealed class WindowDragState
    {
        public Vector2 dragStartPos;
        public Rect dragStartRect;
    }

    // Windows.
    public static partial class GUI
    {
        public delegate void WindowFunction(int id);

        internal static int focusedWindow;
        internal static bool windowsNeedSorting;
        static GUIWindowList s_GameWindowList;

        internal static GUIWindowList gameWindowList
        {
            get
            {
                if (s_GameWindowList == null)
                    s_GameWindowList = new GUIWindowList();
                return s_GameWindowList;
            }
        }

        // Keyboard events go to the focused window.
        public static void FocusWindow(int windowID)
        {
            GUIUtility.RequireInsideGUIPass();
            focusedWindow = windowID;
        }

        public static void UnfocusWindow()
        {
            GUIUtility.RequireInsideGUIPass();
            focusedWindow = -1;
        }

        // The window pass at the end of a script's GUI.
        internal static void EndWindows(IDList idList)
        {
            LayoutAndDrawWindows(idList);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text)
        {
            return DoWindow(id, clientRect, func, GUIControlContent.Scratch(text), skin.windowStyle, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image)
        {
            return DoWindow(id, clientRect, func, GUIControlContent.Scratch(image), skin.windowStyle, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIControlContent content)
        {
            return DoWindow(id, clientRect, func, content, skin.windowStyle, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, GUIControlContent.Scratch(text), style, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, GUIControlContent.Scratch(image), style, true);
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIControlContent title,
                                  GUIStyle style)
        {
            return DoWindow(id, clientRect, func, title, style, true);
        }

        // A dragged window keeps its rectangle for the next declaration only.
        internal static Rect DoWindow(int id, Rect clientRect, WindowFunction func, GUIControlContent title,
                                      GUIStyle style, bool forceRect)
        {
            GUIUtility.RequireInsideGUIPass();
            GUIWindowList list = GUIWindowList.currentList;
            GUIWindow window;
            if (!list.windows.TryGetValue(id, out window))
            {
                window = new GUIWindow(id);
                list.windows[id] = window;
                windowsNeedSorting = true;
            }
            if (!window.moved)
                window.rect = clientRect;
            window.moved = false;
            window.style = style;
            window.title.text = title.text;
            window.title.image = title.image;
            window.title.tooltip = title.tooltip;
            window.func = func;
            window.used = true;
            window.enabled = enabled;
            window.color = color;
            window.backgroundColor = backgroundColor;
            window.matrix = matrix;
            window.skin = skin;
            window.contentColor = contentColor;
            window.forceRect = forceRect;
            return window.rect;
        }

        public static void DragWindow(Rect position)
        {
            GUIUtility.RequireInsideGUIPass();
            GUIWindow window = GUIWindow.currentWindow;
            if (window == null)
            {
                Debug.LogErrorWithContext("GUI.DragWindow can only be called inside a window function", null);
                return;
            }
            int id = GUIUtility.AllocateControlID(GUIFocusKind.Unfocusable);
            WindowDragState drag = (WindowDragState)GUIUtility.ObtainStateObject(typeof(WindowDragState), id + 100);
            Event evt = Event.current;
            switch (evt.TypeForControl(id))
            {
            case EventType.MouseDown:
                if (RectContains(position, evt.mousePosition) && GUIUtility.hotControl == 0)
                {
                    GUIUtility.hotControl = id;
                    evt.MarkUsed();
                    Vector3 corner = window.matrix.MultiplyPoint(new Vector3(window.rect.x, window.rect.y, 0.0f));
                    drag.dragStartPos = GUIClip.GetAbsoluteMousePosition() - new Vector2(corner.x, corner.y);
                    drag.dragStartRect = window.rect;
                }
                break;
            case EventType.MouseUp:
                if (GUIUtility.hotControl == id)
                {
                    GUIUtility.hotControl = 0;
                    evt.MarkUsed();
                }
                break;
            case EventType.MouseDrag:
                if (GUIUtility.hotControl == id)
                {
                    Vector2 moved = KeepTitleBarOnScreen(window, GUIClip.GetAbsoluteMousePosition() - drag.dragStartPos,
                                                         drag.dragStartRect);
                    Vector3 p = window.matrix.inverse.MultiplyPoint(new Vector3(moved.x, moved.y, 0.0f));
                    window.rect = new Rect(p.x, p.y, drag.dragStartRect.width, drag.dragStartRect.height);
                    window.moved = true;
                    evt.MarkUsed();
                }
                break;
            }
        }

        // The screen position of a dragged window's corner, moved so that its title bar (the
        // style's top padding or slice border, the whole window without either) stays on the
        // screen: a window dragged far off can still be dragged back.
        static Vector2 KeepTitleBarOnScreen(GUIWindow window, Vector2 corner, Rect rect)
        {
            float title = Mathf.Max(window.style.padding.top, window.style.sliceBorder.top);
            if (title <= 0.0f || title > rect.height)
                title = rect.height;
            Vector3 size = window.matrix.MultiplyVector(new Vector3(rect.width, title, 0.0f));
            float width = Mathf.Abs(size.x), height = Mathf.Abs(size.y);
            float screenWidth = Screen.width, screenHeight = Screen.height;
            // A screen of no size (none yet) holds nothing to keep the window on.
            if (screenWidth <= 0.0f || screenHeight <= 0.0f)
                return corner;
            corner.x = Mathf.Clamp(corner.x, Mathf.Min(0.0f, screenWidth - width), Mathf.Max(0.0f, screenWidth - width));
            corner.y = Mathf.Clamp(corner.y, Mathf.Min(0.0f, screenHeight - height), Mathf.Max(0.0f, screenHeight - height));
            return corner;
        }

        public static void DragWindow()
        {
            DragWindow(new Rect(0.0f, 0.0f, 10000.0f, 10000.0f));
        }

        public static void BringWindowToFront(int windowID)
        {
            GUIUtility.RequireInsideGUIPass();
            GUIWindowList list = GUIWindowList.currentList;
            GUIWindow window = list.Get(windowID);
            if (window == null)
                return;
            int lowest = 0;
            foreach (GUIWindow other in list.windows.Values)
                lowest = Math.Min(lowest, other.depth);
            window.depth = lowest - 1;
            windowsNeedSorting = true;
        }

        public static void BringWindowToBack(int windowID)
        {
            GUIUtility.RequireInsideGUIPass();
            GUIWindowList list = GUIWindowList.currentList;
            GUIWindow window = list.Get(windowID);
            if (window == null)
                return;
            int highest = 0;
            foreach (GUIWindow other in list.windows.Values)
                highest = Math.Max(highest, other.depth);
            window.depth = highest + 1;
            windowsNeedSorting = true;
        }

        // Runs the target's function as a window container and restores the caller's ID list.
        static void RunAsContainer(GUIWindow window, IDList idList)
        {
            RunAsContainer(window, idList, false);
        }

        // With layOut the window's own layout, still selected after its function, is laid out
        // before the script's list and layout come back.
        static void RunAsContainer(GUIWindow window, IDList idList, bool layOut)
        {
            IDList remembered = GUIUtility.currentIDList;
            GUIUtility.SetupIDList(idList, window.id, true, true, true);
            try
            {
                window.Run();
                if (layOut)
                    GUILayoutUtility.LayoutCurrent();
            }
            finally
            {
                GUIUtility.SetupIDList(remembered, 0, false, true, false);
            }
        }

        // The window presses and key events reach before the scripts' passes.
        internal static void BeginWindows(int skinMode, IDList idList, int instanceNumber)
        {
            LayoutGroup savedTop;
            Stack<LayoutGroup> savedStack;
            LayoutGroup savedFree;
            GUILayoutUtility.SaveActiveLayout(out savedTop, out savedStack, out savedFree);
            GUIWindowList list;
            if (instanceNumber == 0)
            {
                list = gameWindowList;
            }
            else
            {
                if (GUIWindowList.instanceLists == null)
                    GUIWindowList.instanceLists = new Dictionary<int, GUIWindowList>();
                if (!GUIWindowList.instanceLists.TryGetValue(instanceNumber, out list))
                {
                    list = new GUIWindowList();
                    GUIWindowList.instanceLists[instanceNumber] = list;
                }
            }
            GUIWindowList.currentList = list;
            GUIWindow target = null;
            Matrix4x4 savedMatrix = matrix;
            try
            {
                Event evt = Event.current;
                switch (evt.type)
                {
                case EventType.Layout:
                    foreach (GUIWindow window in list.windows.Values)
                        window.used = false;
                    break;
                case EventType.MouseDown:
                    focusedWindow = -1;
                    foreach (GUIWindow window in SortedWindows())
                    {
                        matrix = window.matrix;
                        if (RectContains(window.rect, evt.mousePosition))
                        {
                            focusedWindow = window.id;
                            target = window;
                            window.depth = -1;
                            break;
                        }
                    }
                    if (target != null || windowsNeedSorting)
                    {
                        int depth = 0;
                        foreach (GUIWindow window in SortedWindows())
                            window.depth = depth++;
                        windowsNeedSorting = false;
                    }
                    break;
                case EventType.MouseUp:
                case EventType.MouseDrag:
                    target = GUIUtility.hotControl == 0 ? WindowUnderPointer() : FocusedWindow(list);
                    break;
                case EventType.PointerNotice9:
                case EventType.PointerNotice10:
                case EventType.PointerNotice15:
                    target = WindowUnderPointer();
                    break;
                case EventType.Repaint:
                    return;
                default:
                    target = FocusedWindow(list);
                    break;
                }
                if (target != null)
                {
                    target.ApplyCapturedState();
                    RunAsContainer(target, idList);
                    GUIUtility.SetDidGUIWindowsEatLastEvent(true);
                }
            }
            finally
            {
                matrix = savedMatrix;
                GUILayoutUtility.RestoreActiveLayout(savedTop, savedStack, savedFree);
            }
        }

        static GUIWindow FocusedWindow(GUIWindowList list)
        {
            GUIWindow window;
            return list.windows.TryGetValue(focusedWindow, out window) ? window : null;
        }

        internal static void LayoutAndDrawWindows(IDList idList)
        {
            LayoutGroup savedTop;
            Stack<LayoutGroup> savedStack;
            LayoutGroup savedFree;
            GUILayoutUtility.SaveActiveLayout(out savedTop, out savedStack, out savedFree);
            ResetState();
            try
            {
                Event evt = Event.current;
                GUIWindowList list = GUIWindowList.currentList;
                if (evt.type == EventType.Layout)
                {
                    Dictionary<int, GUIWindow> declared = new Dictionary<int, GUIWindow>();
                    foreach (GUIWindow window in new List<GUIWindow>(list.windows.Values))
                    {
                        if (!window.used)
                            continue;
                        LayoutOption[] options = window.forceRect
                                                     ? new LayoutOption[] {
                                                           new LayoutOption(LayoutOptionType.FixedWidth, window.rect.width),
                                                           new LayoutOption(LayoutOptionType.FixedHeight, window.rect.height) }
                                                     : null;
                        GUILayoutUtility.BeginWindowLayout(window.id, window.style, options);
                        window.ApplyCapturedState();
                        RunAsContainer(window, idList, true);
                        declared[window.id] = window;
                    }
                    list.windows = declared;
                }
                else if (evt.type == EventType.Repaint)
                {
                    List<GUIWindow> sorted = SortedWindows();
                    for (int i = sorted.Count - 1; i >= 0; --i)
                    {
                        GUIWindow window = sorted[i];
                        window.ApplyCapturedState();
                        bool inside = RectContains(window.rect, evt.mousePosition);
                        if (window.style != GUIStyle.GUIStyleNone)
                            window.style.Draw(window.rect, window.title, inside, false, focusedWindow == window.id,
                                              false);
                        if (inside)
                            GUIUtility.SetMouseUsed(true);
                        RunAsContainer(window, idList);
                    }
                }
            }
            finally
            {
                GUILayoutUtility.RestoreActiveLayout(savedTop, savedStack, savedFree);
            }
        }

        internal static List<GUIWindow> SortedWindows()
        {
            List<GUIWindow> sorted = new List<GUIWindow>(GUIWindowList.currentList.windows.Values);
            sorted.Sort();
            return sorted;
        }

        internal static GUIWindow WindowUnderPointer()
        {
            foreach (GUIWindow window in SortedWindows())
            {
                matrix = window.matrix;
                if (RectContains(window.rect, Event.current.mousePosition))
                    return window;
            }
            return null;
        }
    }
}
