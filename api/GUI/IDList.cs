using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace TovakEngine
{
    // How a control may take focus (argument of AllocateControlID). Values above Unfocusable
    // count as Keyboard.
    public enum GUIFocusKind
    {
        Pointer = 0,
        Keyboard = 1,
        Unfocusable = 2,
    }

    // The control that carried a name when it was last allocated.
    internal sealed class GUIFocusRecord
    {
        public int windowID;
        public int controlID;
        public int scriptInstanceID;

        public GUIFocusRecord(int windowID, int controlID, int scriptInstanceID)
        {
            this.windowID = windowID;
            this.controlID = controlID;
            this.scriptInstanceID = scriptInstanceID;
        }
    }

    // A behaviour's control IDs. The native side makes one per behaviour and binds it to the
    // behaviour's native (hint, ID) list through the first field.
    [StructLayout(LayoutKind.Sequential)]
    internal sealed class IDList
    {
        internal IntPtr nativeHandle;
        // Keyboard-focusable controls in allocation order, filled in key-down passes.
        internal List<int> keyboardFocusList;

        // Shared by every behaviour for the whole run; nothing is ever removed.
        internal static readonly Dictionary<int, object> stateObjects;
        internal static readonly Dictionary<string, GUIFocusRecord> namedControls;
        internal static string nextControlName;

        static IDList()
        {
            stateObjects = new Dictionary<int, object>();
            namedControls = new Dictionary<string, GUIFocusRecord>();
            nextControlName = null;
        }

        internal IDList()
        {
            keyboardFocusList = new List<int>();
        }

        internal int NextControlID(int hint, GUIFocusKind focus)
        {
            return NextControlID(hint, focus, GUIUtility.noRectSentinel);
        }

        internal int NextControlID(int hint, GUIFocusKind focus, Rect rect)
        {
            // A used event allocates nothing and touches no native state.
            Event evt = Event.current;
            if (evt.storedType == EventType.Used)
                return -1;

            int id = CalculateNextFromHintList(nativeHandle, hint);
            if (nextControlName != null)
            {
                GUIWindow window = GUIWindow.currentWindow;
                namedControls[nextControlName] =
                    new GUIFocusRecord(window != null ? window.id : -1, id, GUIUtility.scriptInstanceID);
                nextControlName = null;
            }

            // Focus is tracked in enabled key-down passes only (a key-down never reads as Layout).
            if (evt.storedType != EventType.KeyDown || !GUI.enabled)
                return id;
            if (GUIUtility.IsKeyboardFocusKind(focus))
            {
                keyboardFocusList.Add(id);
                GUIUtility.AdvanceTabSearch(id);
                if (rect != GUIUtility.noRectSentinel)
                {
                    if (id == GUIUtility.keyboardControl)
                        GUIUtility.revealScrollView = GUI.TopScrollView();
                    GUIUtility.keyboardControlRects[id] = rect;
                }
            }
            return id;
        }

        // Rewinds the native list to the first control; a layout pass also starts the focus list
        // afresh.
        internal void BeginPass(bool clearFocusList)
        {
            ResetIdx(nativeHandle);
            if (clearFocusList)
                keyboardFocusList.Clear();
        }

        internal void SkipToControlID(int id)
        {
            Internal_SkipToControlID(nativeHandle, id);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ResetIdx(IntPtr list);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int CalculateNextFromHintList(IntPtr list, int hint);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SkipToControlID(IntPtr list, int id);
    }
}
