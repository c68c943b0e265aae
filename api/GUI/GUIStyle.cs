using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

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
    [SerializePrivateVariables]
    public class GUIStyleLook
    {
        Texture2D m_BackgroundImage;
        Color m_InkColor;
        [NonSerialized]
        internal GUIStyle ownerStyle;

        public GUIStyleLook()
        {
            m_InkColor = Color.black;
        }

        public Texture2D backgroundImage
        {
            get { return m_BackgroundImage; }
            set { m_BackgroundImage = value; RefreshOwner(); }
        }

        public Color inkColor
        {
            get { return m_InkColor; }
            set { m_InkColor = value; RefreshOwner(); }
        }

        public void CopyFrom(GUIStyleLook other)
        {
            m_BackgroundImage = other.m_BackgroundImage;
            m_InkColor = other.m_InkColor;
            RefreshOwner();
        }

        void RefreshOwner()
        {
            if (ownerStyle != null)
                ownerStyle.ApplyToCache();
        }
    }

    // Four integer insets: left, right, top, bottom.
    [Serializable]
    [SerializePrivateVariables]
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
        }

        public GUIEdgeInsets(int left, int right, int top, int bottom)
        {
            m_Left = left;
            m_Right = right;
            m_Top = top;
            m_Bottom = bottom;
        }

        public int left { get { return m_Left; } set { m_Left = value; RefreshOwner(); } }
        public int right { get { return m_Right; } set { m_Right = value; RefreshOwner(); } }
        public int top { get { return m_Top; } set { m_Top = value; RefreshOwner(); } }
        public int bottom { get { return m_Bottom; } set { m_Bottom = value; RefreshOwner(); } }
        public int horizontalSum { get { return m_Left + m_Right; } }
        public int verticalSum { get { return m_Top + m_Bottom; } }

        public void CopyFrom(GUIEdgeInsets other)
        {
            m_Left = other.m_Left;
            m_Right = other.m_Right;
            m_Top = other.m_Top;
            m_Bottom = other.m_Bottom;
            RefreshOwner();
        }

        public Rect Grow(Rect rect)
        {
            return new Rect(rect.x - m_Left, rect.y - m_Top, rect.width + m_Left + m_Right,
                            rect.height + m_Top + m_Bottom);
        }

        public Rect Shrink(Rect rect)
        {
            return new Rect(rect.x + m_Left, rect.y + m_Top, rect.width - m_Left - m_Right,
                            rect.height - m_Top - m_Bottom);
        }

        public override string ToString()
        {
            return string.Format(System.Globalization.CultureInfo.InvariantCulture,
                                 "GUIEdgeInsets (left {0}, right {1}, top {2}, bottom {3})", m_Left, m_Right, m_Top,
                                 m_Bottom);
        }

        void RefreshOwner()
        {
            if (ownerStyle != null)
                ownerStyle.ApplyToCache();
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
    [SerializePrivateVariables]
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
        static GUIStyle s_None;

        public GUIStyle()
        {
            SetDefaults();
            Init();
            BindParts();
            ApplyToCache();
        }

        public GUIStyle(GUIStyle other)
        {
            SetDefaults();
            Init();
            m_NormalLook.CopyFrom(other.m_NormalLook);
            m_HoverLook.CopyFrom(other.m_HoverLook);
            m_PressedLook.CopyFrom(other.m_PressedLook);
            m_FocusedLook.CopyFrom(other.m_FocusedLook);
            m_NormalOnLook.CopyFrom(other.m_NormalOnLook);
            m_HoverOnLook.CopyFrom(other.m_HoverOnLook);
            m_PressedOnLook.CopyFrom(other.m_PressedOnLook);
            m_FocusedOnLook.CopyFrom(other.m_FocusedOnLook);
            m_SliceBorder.CopyFrom(other.m_SliceBorder);
            m_Padding.CopyFrom(other.m_Padding);
            m_Margin.CopyFrom(other.m_Margin);
            m_BackgroundOverhang.CopyFrom(other.m_BackgroundOverhang);
            m_Font = other.m_Font;
            m_ImageLayout = other.m_ImageLayout;
            m_TextAnchor = other.m_TextAnchor;
            m_WrapWords = other.m_WrapWords;
            m_ClipMode = other.m_ClipMode;
            m_ContentShift = other.m_ContentShift;
            m_ClipShift = other.m_ClipShift;
            m_ForcedWidth = other.m_ForcedWidth;
            m_ForcedHeight = other.m_ForcedHeight;
            m_TextSize = other.m_TextSize;
            m_TextStyle = other.m_TextStyle;
            m_ExpandWidth = other.m_ExpandWidth;
            m_ExpandHeight = other.m_ExpandHeight;
            m_Name = other.m_Name;
            BindParts();
            ApplyToCache();
        }

        ~GUIStyle()
        {
            if (nativeHandle != IntPtr.Zero)
                Cleanup();
        }

        void SetDefaults()
        {
            m_Name = "";
            m_NormalLook = new GUIStyleLook();
            m_HoverLook = new GUIStyleLook();
            m_PressedLook = new GUIStyleLook();
            m_FocusedLook = new GUIStyleLook();
            m_NormalOnLook = new GUIStyleLook();
            m_HoverOnLook = new GUIStyleLook();
            m_PressedOnLook = new GUIStyleLook();
            m_FocusedOnLook = new GUIStyleLook();
            m_SliceBorder = new GUIEdgeInsets();
            m_Padding = new GUIEdgeInsets();
            m_Margin = new GUIEdgeInsets();
            m_BackgroundOverhang = new GUIEdgeInsets();
            m_ClipMode = GUIClipMode.Cut;
            m_ContentShift = new Vector2(0, 0);
            m_ClipShift = new Vector2(0, 0);
            m_ExpandWidth = true;
        }

        internal static GUIStyle GUIStyleNone
        {
            get
            {
                if (s_None == null)
                    s_None = new GUIStyle();
                return s_None;
            }
        }

        public string name { get { return m_Name; } set { m_Name = value; } }

        public GUIStyleLook normalLook { get { return m_NormalLook; } set { m_NormalLook.CopyFrom(value); ApplyToCache(); } }
        public GUIStyleLook hoverLook { get { return m_HoverLook; } set { m_HoverLook.CopyFrom(value); ApplyToCache(); } }
        public GUIStyleLook pressedLook { get { return m_PressedLook; } set { m_PressedLook.CopyFrom(value); ApplyToCache(); } }
        public GUIStyleLook focusedLook { get { return m_FocusedLook; } set { m_FocusedLook.CopyFrom(value); ApplyToCache(); } }
        public GUIStyleLook normalOnLook { get { return m_NormalOnLook; } set { m_NormalOnLook.CopyFrom(value); ApplyToCache(); } }
        public GUIStyleLook hoverOnLook { get { return m_HoverOnLook; } set { m_HoverOnLook.CopyFrom(value); ApplyToCache(); } }
        public GUIStyleLook pressedOnLook { get { return m_PressedOnLook; } set { m_PressedOnLook.CopyFrom(value); ApplyToCache(); } }
        public GUIStyleLook focusedOnLook { get { return m_FocusedOnLook; } set { m_FocusedOnLook.CopyFrom(value); ApplyToCache(); } }
        public GUIEdgeInsets sliceBorder { get { return m_SliceBorder; } set { m_SliceBorder.CopyFrom(value); ApplyToCache(); } }
        public GUIEdgeInsets padding { get { return m_Padding; } set { m_Padding.CopyFrom(value); ApplyToCache(); } }
        public GUIEdgeInsets margin { get { return m_Margin; } set { m_Margin.CopyFrom(value); ApplyToCache(); } }
        public GUIEdgeInsets backgroundOverhang { get { return m_BackgroundOverhang; } set { m_BackgroundOverhang.CopyFrom(value); ApplyToCache(); } }
        public Font font { get { return m_Font; } set { m_Font = value; ApplyToCache(); } }
        public GUIImageLayout imageLayout { get { return m_ImageLayout; } set { m_ImageLayout = value; ApplyToCache(); } }
        public TextAnchor textAnchor { get { return m_TextAnchor; } set { m_TextAnchor = value; ApplyToCache(); } }
        public bool wrapWords { get { return m_WrapWords; } set { m_WrapWords = value; ApplyToCache(); } }
        public GUIClipMode clipMode { get { return m_ClipMode; } set { m_ClipMode = value; ApplyToCache(); } }
        public Vector2 contentShift { get { return m_ContentShift; } set { m_ContentShift = value; ApplyToCache(); } }
        public Vector2 clipShift { get { return m_ClipShift; } set { m_ClipShift = value; ApplyToCache(); } }
        // The text editor's pair of the clip shift.
        internal Vector2 editorClipShift { get { return m_ClipShift; } set { m_ClipShift = value; ApplyToCache(); } }
        public float forcedWidth { get { return m_ForcedWidth; } set { m_ForcedWidth = value; ApplyToCache(); } }
        public float forcedHeight { get { return m_ForcedHeight; } set { m_ForcedHeight = value; ApplyToCache(); } }
        public int textSize { get { return m_TextSize; } set { m_TextSize = value; ApplyToCache(); } }
        public FontStyle textStyle { get { return m_TextStyle; } set { m_TextStyle = value; ApplyToCache(); } }
        public bool expandWidth { get { return m_ExpandWidth; } set { m_ExpandWidth = value; ApplyToCache(); } }
        public bool expandHeight { get { return m_ExpandHeight; } set { m_ExpandHeight = value; ApplyToCache(); } }

        public bool heightDependsOnWidth
        {
            get { return m_ForcedHeight == 0 && m_WrapWords && m_ImageLayout != GUIImageLayout.ImageAlone; }
        }

        public float lineHeight
        {
            get { return (float)Math.Round(Internal_GetLineHeight(nativeHandle), MidpointRounding.ToEven); }
        }

        // Stored data may lack a part (a damaged file): a fresh one takes its place, so every
        // refresh and draw finds all twelve.
        internal void BindParts()
        {
            m_NormalLook = Bind(m_NormalLook);
            m_HoverLook = Bind(m_HoverLook);
            m_PressedLook = Bind(m_PressedLook);
            m_FocusedLook = Bind(m_FocusedLook);
            m_NormalOnLook = Bind(m_NormalOnLook);
            m_HoverOnLook = Bind(m_HoverOnLook);
            m_PressedOnLook = Bind(m_PressedOnLook);
            m_FocusedOnLook = Bind(m_FocusedOnLook);
            m_SliceBorder = Bind(m_SliceBorder);
            m_Padding = Bind(m_Padding);
            m_Margin = Bind(m_Margin);
            m_BackgroundOverhang = Bind(m_BackgroundOverhang);
        }

        GUIStyleLook Bind(GUIStyleLook look)
        {
            if (look == null)
                look = new GUIStyleLook();
            look.ownerStyle = this;
            return look;
        }

        GUIEdgeInsets Bind(GUIEdgeInsets insets)
        {
            if (insets == null)
                insets = new GUIEdgeInsets();
            insets.ownerStyle = this;
            return insets;
        }

        internal void ApplyToCache()
        {
            Internal_ApplyToCache(this);
        }

        // Called by the script-data reader once it has written the fields of a stored style: the
        // parts it made are bound and the twin takes the stored values before any draw.
        internal void Apply()
        {
            if (m_Name == null)
                m_Name = "";
            BindParts();
            ApplyToCache();
        }

        // --- Drawing -------------------------------------------------------------------------

        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawNative(position, null, null, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, string text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawNative(position, text, null, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawNative(position, null, image, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIControlContent content, bool isHover, bool isActive, bool on,
                         bool hasKeyboardFocus)
        {
            DrawNative(position, content.text, content.image, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIControlContent content, int controlID)
        {
            Draw(position, content, controlID, false);
        }

        public void Draw(Rect position, GUIControlContent content, int controlID, bool on)
        {
            bool pointerIn = GUI.RectContains(position, Event.current.mousePosition) && Internal_AnyTouchesOnScreen();
            bool hoverBase = pointerIn && GUIClip.enabled;
            int hot = GUIUtility.hotControl;
            bool isHover = hoverBase && (hot == controlID || hot == 0);
            if (hoverBase)
                GUIUtility.SetMouseUsed(true);
            bool isActive = controlID == hot && GUI.enabled && pointerIn;
            bool hasKeyboardFocus = GUIUtility.keyboardControl == controlID && GUI.enabled && focusLookEnabled;
            Draw(position, content, isHover, isActive, on, hasKeyboardFocus);
        }

        void DrawNative(Rect position, string text, Texture image, bool isHover, bool isActive, bool on,
                        bool hasKeyboardFocus)
        {
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.image = image;
            arguments.styleHandle = nativeHandle;
            arguments.position = position;
            Internal_Draw(ref arguments, text, isHover, isActive, on, hasKeyboardFocus);
        }

        // The skin's cursor colour while the blink shows it, else transparent; the blink restarts
        // with every pointer press or release and key press.
        static Color CursorColor(GUISettings settings)
        {
            float period = settings.cursorFlashSpeed;
            Color color = new Color(0, 0, 0, 0);
            double elapsed = (double)Time.realtimeSinceStartup - (double)Internal_GetCursorFlashOffset();
            // The dividend's sign is kept, as C's fmod; a zero period gives NaN, shown below anyway.
            double phase = (elapsed % period) / period;
            if (period == 0 || phase < 0.5)
                color = settings.cursorColor;
            return color;
        }

        public void DrawCursor(Rect position, GUIControlContent content, int controlID, int cursorIndex)
        {
            Event evt = Event.current;
            if (evt.type != EventType.Repaint)
                return;
            ApplyToCache();
            Color color = CursorColor(GUI.skin.guiSettings);
            INTERNAL_CALL_Internal_DrawCursor(nativeHandle, ref position, content.text, content.image, cursorIndex,
                                              ref color);
        }

        public void DrawWithTextSelection(Rect position, GUIControlContent content, int controlID, int cursorIndex,
                                          int selectIndex)
        {
            DrawWithTextSelection(position, content, controlID, cursorIndex, selectIndex, false);
        }

        internal void DrawWithTextSelection(Rect position, GUIControlContent content, int controlID, int cursorIndex,
                                            int selectIndex, bool drawSelectionAsComposition)
        {
            GUISettings settings = GUI.skin.guiSettings;
            Internal_DrawWithTextSelectionArguments arguments = new Internal_DrawWithTextSelectionArguments();
            arguments.styleHandle = nativeHandle;
            arguments.image = content.image;
            arguments.position = position;
            arguments.cursorIndex = cursorIndex;
            arguments.selectIndex = selectIndex;
            arguments.cursorColor = CursorColor(settings);
            arguments.selectionColor = settings.selectionColor;
            Event evt = Event.current;
            bool isHover = GUI.RectContains(position, evt.mousePosition);
            bool isActive = controlID == GUIUtility.hotControl;
            bool hasKeyboardFocus = controlID == GUIUtility.keyboardControl && focusLookEnabled;
            Internal_DrawWithTextSelection(ref arguments, content.text, isHover, isActive, false, hasKeyboardFocus,
                                           drawSelectionAsComposition);
        }

        // --- Measuring -----------------------------------------------------------------------

        public Vector2 CalcSize(GUIControlContent content)
        {
            Vector2 size;
            Internal_CalcSize(nativeHandle, content.text, content.image, out size);
            return size;
        }

        public Vector2 CalcSizeFromContentSize(Vector2 contentSize)
        {
            float width = m_ForcedWidth != 0 ? m_ForcedWidth
                                             : Mathf.Floor(contentSize.x + m_Padding.left + m_Padding.right);
            float height = m_ForcedHeight != 0 ? m_ForcedHeight
                                               : Mathf.Floor(contentSize.y + m_Padding.top + m_Padding.bottom);
            return new Vector2(width, height);
        }

        public float CalcHeight(GUIControlContent content, float width)
        {
            return Internal_CalcHeight(nativeHandle, content.text, content.image, width);
        }

        public void CalcMinMaxWidth(GUIControlContent content, out float minWidth, out float maxWidth)
        {
            Internal_CalcMinMaxWidth(nativeHandle, content.text, content.image, out minWidth, out maxWidth);
        }

        public Vector2 GetCursorPixelPosition(Rect position, GUIControlContent content, int cursorStringIndex)
        {
            ApplyToCache();
            Vector2 point;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(nativeHandle, ref position, content.text, content.image,
                                                          cursorStringIndex, out point);
            return point;
        }

        public int GetCursorStringIndex(Rect position, GUIControlContent content, Vector2 cursorPixelPosition)
        {
            ApplyToCache();
            return INTERNAL_CALL_Internal_GetCursorStringIndex(nativeHandle, ref position, content.text, content.image,
                                                               ref cursorPixelPosition);
        }

        public static implicit operator GUIStyle(string styleName)
        {
            return FromName(styleName);
        }

        internal static GUIStyle FromName(string styleName)
        {
            GUISkin skin = GUISkin.activeSkin;
            if (skin == null)
            {
                Debug.Internal_LogFront("GUIStyle.FromName: no active skin");
                return GUISkin.missingStyle;
            }
            return skin.LookupStyle(styleName);
        }

        public override string ToString()
        {
            return "GUIStyle '" + m_Name + "'";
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
