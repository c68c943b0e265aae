using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

// Some fields are read and written only by members still to be built.
#pragma warning disable 0169, 0414, 0649

namespace TovakEngine
{
    // How image and text of a control are arranged.
    public enum GUIImageLayout
    {
        SideBySide = 0,
        Stacked = 1,
        ImageAlone = 2,
        TextAlone = 3,
    }

    // Whether content may draw outside the control's rectangle.
    public enum GUIClipMode
    {
        Spill = 0,
        Cut = 1,
    }

    // The look of one interaction state of a style.
    [Serializable]
    public class GUIStyleLook
    {
        Texture2D m_BackgroundImage;
        Color m_InkColor;
        [NonSerialized]
        internal GUIStyle ownerStyle;

        public GUIStyleLook()
        {
            throw new NotImplementedException();
        }

        public Texture2D backgroundImage { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public Color inkColor { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }

        public void CopyFrom(GUIStyleLook other)
        {
            throw new NotImplementedException();
        }
    }

    // Four integer insets: left, right, top, bottom.
    [Serializable]
    public class GUIEdgeInsets
    {
        int m_Left;
        int m_Right;
        int m_Top;
        int m_Bottom;
        [NonSerialized]
        internal GUIStyle ownerStyle;

        public GUIEdgeInsets()
        {
            throw new NotImplementedException();
        }

        public GUIEdgeInsets(int left, int right, int top, int bottom)
        {
            throw new NotImplementedException();
        }

        public int left { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public int right { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public int top { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public int bottom { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public int horizontalSum { get { throw new NotImplementedException(); } }
        public int verticalSum { get { throw new NotImplementedException(); } }

        public void CopyFrom(GUIEdgeInsets other)
        {
            throw new NotImplementedException();
        }

        public Rect Grow(Rect rect)
        {
            throw new NotImplementedException();
        }

        public Rect Shrink(Rect rect)
        {
            throw new NotImplementedException();
        }

        public override string ToString()
        {
            throw new NotImplementedException();
        }
    }

    // Argument records of the native draw calls; order and widths are fixed.
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawArguments
    {
        public Texture image;
        public IntPtr styleHandle;
        public Rect position;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawWithTextSelectionArguments
    {
        public IntPtr styleHandle;
        public Texture image;
        public Rect position;
        public int cursorIndex;
        public int selectIndex;
        public Color cursorColor;
        public Color selectionColor;
    }

    // How a control looks in each interaction state, and how its content is measured and placed.
    // The managed fields are the authority; the native twin measures and draws.
    [Serializable]
    [StructLayout(LayoutKind.Sequential)]
    public class GUIStyle
    {
        [NonSerialized]
        internal IntPtr nativeHandle;
        string m_Name;
        GUIStyleLook m_NormalLook;
        GUIStyleLook m_HoverLook;
        GUIStyleLook m_PressedLook;
        GUIStyleLook m_FocusedLook;
        GUIStyleLook m_NormalOnLook;
        GUIStyleLook m_HoverOnLook;
        GUIStyleLook m_PressedOnLook;
        GUIStyleLook m_FocusedOnLook;
        GUIEdgeInsets m_SliceBorder;
        GUIEdgeInsets m_Padding;
        GUIEdgeInsets m_Margin;
        GUIEdgeInsets m_BackgroundOverhang;
        Font m_Font;
        GUIImageLayout m_ImageLayout;
        TextAnchor m_TextAnchor;
        bool m_WrapWords;
        GUIClipMode m_ClipMode;
        Vector2 m_ContentShift;
        Vector2 m_ClipShift;
        float m_ForcedWidth;
        float m_ForcedHeight;
        int m_TextSize;
        FontStyle m_TextStyle;
        bool m_ExpandWidth;
        bool m_ExpandHeight;

        // False while a window that is not focused runs its function.
        internal static bool focusLookEnabled = true;

        public GUIStyle()
        {
            throw new NotImplementedException();
        }

        public GUIStyle(GUIStyle other)
        {
            throw new NotImplementedException();
        }

        ~GUIStyle()
        {
            if (nativeHandle != IntPtr.Zero)
                Cleanup();
        }

        internal static GUIStyle GUIStyleNone { get { throw new NotImplementedException(); } }

        public string name { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyleLook normalLook { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyleLook hoverLook { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyleLook pressedLook { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyleLook focusedLook { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyleLook normalOnLook { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyleLook hoverOnLook { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyleLook pressedOnLook { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyleLook focusedOnLook { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIEdgeInsets sliceBorder { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIEdgeInsets padding { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIEdgeInsets margin { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIEdgeInsets backgroundOverhang { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public Font font { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIImageLayout imageLayout { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public TextAnchor textAnchor { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public bool wrapWords { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIClipMode clipMode { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public Vector2 contentShift { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public Vector2 clipShift { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        // The text editor's pair of the clip shift.
        internal Vector2 editorClipShift { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public float forcedWidth { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public float forcedHeight { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public int textSize { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public FontStyle textStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public bool expandWidth { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public bool expandHeight { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }

        public bool heightDependsOnWidth { get { throw new NotImplementedException(); } }
        public float lineHeight { get { throw new NotImplementedException(); } }

        internal void BindParts()
        {
            throw new NotImplementedException();
        }

        internal void ApplyToCache()
        {
            throw new NotImplementedException();
        }

        // Called by the script-data reader once it has written the fields of a stored style.
        internal void Apply()
        {
            throw new NotImplementedException();
        }

        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            throw new NotImplementedException();
        }

        public void Draw(Rect position, string text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            throw new NotImplementedException();
        }

        public void Draw(Rect position, Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            throw new NotImplementedException();
        }

        public void Draw(Rect position, GUIControlContent content, bool isHover, bool isActive, bool on,
                         bool hasKeyboardFocus)
        {
            throw new NotImplementedException();
        }

        public void Draw(Rect position, GUIControlContent content, int controlID)
        {
            throw new NotImplementedException();
        }

        public void Draw(Rect position, GUIControlContent content, int controlID, bool on)
        {
            throw new NotImplementedException();
        }

        public void DrawCursor(Rect position, GUIControlContent content, int controlID, int cursorIndex)
        {
            throw new NotImplementedException();
        }

        public void DrawWithTextSelection(Rect position, GUIControlContent content, int controlID, int cursorIndex,
                                          int selectIndex)
        {
            throw new NotImplementedException();
        }

        internal void DrawWithTextSelection(Rect position, GUIControlContent content, int controlID, int cursorIndex,
                                            int selectIndex, bool drawSelectionAsComposition)
        {
            throw new NotImplementedException();
        }

        public Vector2 CalcSize(GUIControlContent content)
        {
            throw new NotImplementedException();
        }

        public Vector2 CalcSizeFromContentSize(Vector2 contentSize)
        {
            throw new NotImplementedException();
        }

        public float CalcHeight(GUIControlContent content, float width)
        {
            throw new NotImplementedException();
        }

        public void CalcMinMaxWidth(GUIControlContent content, out float minWidth, out float maxWidth)
        {
            throw new NotImplementedException();
        }

        public Vector2 GetCursorPixelPosition(Rect position, GUIControlContent content, int cursorStringIndex)
        {
            throw new NotImplementedException();
        }

        public int GetCursorStringIndex(Rect position, GUIControlContent content, Vector2 cursorPixelPosition)
        {
            throw new NotImplementedException();
        }

        public static implicit operator GUIStyle(string styleName)
        {
            return FromName(styleName);
        }

        internal static GUIStyle FromName(string styleName)
        {
            throw new NotImplementedException();
        }

        public override string ToString()
        {
            throw new NotImplementedException();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_ApplyToCache(GUIStyle style);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDefaultFont(Font font);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float Internal_GetLineHeight(IntPtr target);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CalcSize(IntPtr target, string text, Texture image, out Vector2 size);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float Internal_CalcHeight(IntPtr target, string text, Texture image, float width);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CalcMinMaxWidth(IntPtr target, string text, Texture image, out float minWidth,
                                                    out float maxWidth);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(IntPtr target, ref Rect position, string text,
                                                                         Texture image, int cursorStringIndex,
                                                                         out Vector2 point);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(IntPtr target, ref Rect position, string text,
                                                                      Texture image, ref Vector2 cursorPixelPosition);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Draw(ref Internal_DrawArguments arguments, string text, bool isHover,
                                         bool isActive, bool on, bool hasKeyboardFocus);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_DrawWithTextSelection(ref Internal_DrawWithTextSelectionArguments arguments,
                                                          string text, bool isHover, bool isActive, bool on,
                                                          bool hasKeyboardFocus, bool drawSelectionAsComposition);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_DrawCursor(IntPtr target, ref Rect position, string text,
                                                             Texture image, int pos, ref Color cursorColor);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float Internal_GetCursorFlashOffset();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool Internal_AnyTouchesOnScreen();
    }
}
