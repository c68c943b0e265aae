using System;
using System.Collections;
using System.Collections.Generic;

// Some fields are read and written only by members still to be built.
#pragma warning disable 0169, 0414, 0649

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
            throw new NotImplementedException();
        }

        public void Run()
        {
            throw new NotImplementedException();
        }

        public void ApplyCapturedState()
        {
            throw new NotImplementedException();
        }

        public int CompareTo(object obj)
        {
            throw new NotImplementedException();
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
            throw new NotImplementedException();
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

        internal static GUIWindowList gameWindowList { get { throw new NotImplementedException(); } }

        // Keyboard events go to the focused window.
        public static void FocusWindow(int windowID)
        {
            GUIUtility.RequireInsideGUIPass();
            focusedWindow = windowID;
        }

        // The window pass at the end of a script's GUI; no windows are laid out or drawn yet.
        internal static void EndWindows(IDList idList)
        {
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text)
        {
            throw new NotImplementedException();
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image)
        {
            throw new NotImplementedException();
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIControlContent content)
        {
            throw new NotImplementedException();
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIControlContent title,
                                  GUIStyle style)
        {
            throw new NotImplementedException();
        }

        internal static Rect DoWindow(int id, Rect clientRect, WindowFunction func, GUIControlContent title,
                                      GUIStyle style, bool forceRect)
        {
            throw new NotImplementedException();
        }

        public static void DragWindow(Rect position)
        {
            throw new NotImplementedException();
        }

        public static void DragWindow()
        {
            throw new NotImplementedException();
        }

        public static void BringWindowToFront(int windowID)
        {
            throw new NotImplementedException();
        }

        public static void BringWindowToBack(int windowID)
        {
            throw new NotImplementedException();
        }

        public static void UnfocusWindow()
        {
            throw new NotImplementedException();
        }

        internal static void BeginWindows(int skinMode, IDList idList, int instanceNumber)
        {
            throw new NotImplementedException();
        }

        internal static void LayoutAndDrawWindows(IDList idList)
        {
            throw new NotImplementedException();
        }

        internal static List<GUIWindow> SortedWindows()
        {
            throw new NotImplementedException();
        }

        internal static GUIWindow WindowUnderPointer()
        {
            throw new NotImplementedException();
        }
    }
}
