using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // Text-editing settings of a skin.
    [Serializable]
    [SerializePrivateVariables]
    public sealed class GUISettings
    {
        bool m_EditFlagA;
        bool m_EditFlagB;
        Color m_CursorColor;
        float m_CursorFlashSpeed;
        Color m_SelectionColor;

        public GUISettings()
        {
            m_EditFlagA = true;
            m_EditFlagB = true;
            m_CursorColor = Color.white;
            m_CursorFlashSpeed = -1;
            m_SelectionColor = new Color(0.5f, 0.5f, 1, 1);
        }

        public bool editFlagA { get { return m_EditFlagA; } set { m_EditFlagA = value; } }
        public bool editFlagB { get { return m_EditFlagB; } set { m_EditFlagB = value; } }
        public Color cursorColor { get { return m_CursorColor; } set { m_CursorColor = value; } }

        // A negative period (or none at all) means the platform's.
        public float cursorFlashSpeed
        {
            get { return m_CursorFlashSpeed >= 0 ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed(); }
            set { m_CursorFlashSpeed = value; }
        }

        public Color selectionColor { get { return m_SelectionColor; } set { m_SelectionColor = value; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float Internal_GetCursorFlashSpeed();
    }

    // Style names compare as their invariant lower-case forms do, character by character, without
    // making those forms: a lookup is one probe and allocates nothing.
    sealed class StyleNameComparer : IEqualityComparer<string>
    {
        internal static readonly StyleNameComparer instance = new StyleNameComparer();

        static char Lower(char c)
        {
            if (c < 128)
                return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c;
            return char.ToLowerInvariant(c);
        }

        public bool Equals(string a, string b)
        {
            if (ReferenceEquals(a, b))
                return true;
            if (a == null || b == null || a.Length != b.Length)
                return false;
            for (int i = 0; i < a.Length; ++i)
            {
                char x = a[i], y = b[i];
                if (x != y && Lower(x) != Lower(y))
                    return false;
            }
            return true;
        }

        public int GetHashCode(string name)
        {
            int hash = 5381;
            for (int i = 0; i < name.Length; ++i)
                hash = unchecked(hash * 33 + Lower(name[i]));
            return hash;
        }
    }

    // The look of a whole GUI: one style per built-in control, named custom styles, a font and
    // the text-editing settings.
    [Serializable]
    [SerializePrivateVariables]
    public sealed class GUISkin : ScriptableObject
    {
        Font m_SkinFont;
        GUIStyle m_BoxStyle;
        GUIStyle m_ButtonStyle;
        GUIStyle m_ToggleStyle;
        GUIStyle m_LabelStyle;
        GUIStyle m_TextFieldStyle;
        GUIStyle m_TextAreaStyle;
        GUIStyle m_WindowStyle;
        GUIStyle m_HorizontalSliderStyle;
        GUIStyle m_HorizontalSliderThumbStyle;
        GUIStyle m_VerticalSliderStyle;
        GUIStyle m_VerticalSliderThumbStyle;
        GUIStyle m_HorizontalScrollbarStyle;
        GUIStyle m_HorizontalScrollbarThumbStyle;
        GUIStyle m_HorizontalScrollbarLeftButtonStyle;
        GUIStyle m_HorizontalScrollbarRightButtonStyle;
        GUIStyle m_VerticalScrollbarStyle;
        GUIStyle m_VerticalScrollbarThumbStyle;
        GUIStyle m_VerticalScrollbarUpButtonStyle;
        GUIStyle m_VerticalScrollbarDownButtonStyle;
        GUIStyle m_ScrollViewStyle;
        GUIStyle[] m_CustomStyles;
        GUISettings m_GUISettings;
        [NonSerialized]
        Dictionary<string, GUIStyle> m_StyleLookup;

        internal static GUISkin activeSkin;
        static GUIStyle s_MissingStyle;

        // The lookup keys of the twenty slots, in declaration order.
        internal static readonly string[] slotKeys = {
            "box", "button", "toggle", "label", "textfield", "textarea", "window", "horizontalslider",
            "horizontalsliderthumb", "verticalslider", "verticalsliderthumb", "horizontalscrollbar",
            "horizontalscrollbarthumb", "horizontalscrollbarleftbutton", "horizontalscrollbarrightbutton",
            "verticalscrollbar", "verticalscrollbarthumb", "verticalscrollbarupbutton",
            "verticalscrollbardownbutton", "scrollview",
        };

        public GUISkin()
        {
            m_GUISettings = new GUISettings();
            m_CustomStyles = new GUIStyle[1];
        }

        internal static GUIStyle missingStyle
        {
            get
            {
                if (s_MissingStyle == null)
                    s_MissingStyle = new GUIStyle();
                return s_MissingStyle;
            }
        }

        public Font skinFont
        {
            get { return m_SkinFont; }
            set
            {
                m_SkinFont = value;
                if (activeSkin == this)
                    GUIStyle.SetDefaultFont(m_SkinFont);
                RebuildStyleCache();
            }
        }

        public GUIStyle boxStyle { get { return m_BoxStyle; } set { m_BoxStyle = value; RebuildStyleCache(); } }
        public GUIStyle buttonStyle { get { return m_ButtonStyle; } set { m_ButtonStyle = value; RebuildStyleCache(); } }
        public GUIStyle toggleStyle { get { return m_ToggleStyle; } set { m_ToggleStyle = value; RebuildStyleCache(); } }
        public GUIStyle labelStyle { get { return m_LabelStyle; } set { m_LabelStyle = value; RebuildStyleCache(); } }
        public GUIStyle textFieldStyle { get { return m_TextFieldStyle; } set { m_TextFieldStyle = value; RebuildStyleCache(); } }
        public GUIStyle textAreaStyle { get { return m_TextAreaStyle; } set { m_TextAreaStyle = value; RebuildStyleCache(); } }
        public GUIStyle windowStyle { get { return m_WindowStyle; } set { m_WindowStyle = value; RebuildStyleCache(); } }
        public GUIStyle horizontalSliderStyle { get { return m_HorizontalSliderStyle; } set { m_HorizontalSliderStyle = value; RebuildStyleCache(); } }
        public GUIStyle horizontalSliderThumbStyle { get { return m_HorizontalSliderThumbStyle; } set { m_HorizontalSliderThumbStyle = value; RebuildStyleCache(); } }
        public GUIStyle verticalSliderStyle { get { return m_VerticalSliderStyle; } set { m_VerticalSliderStyle = value; RebuildStyleCache(); } }
        public GUIStyle verticalSliderThumbStyle { get { return m_VerticalSliderThumbStyle; } set { m_VerticalSliderThumbStyle = value; RebuildStyleCache(); } }
        public GUIStyle horizontalScrollbarStyle { get { return m_HorizontalScrollbarStyle; } set { m_HorizontalScrollbarStyle = value; RebuildStyleCache(); } }
        public GUIStyle horizontalScrollbarThumbStyle { get { return m_HorizontalScrollbarThumbStyle; } set { m_HorizontalScrollbarThumbStyle = value; RebuildStyleCache(); } }
        public GUIStyle horizontalScrollbarLeftButtonStyle { get { return m_HorizontalScrollbarLeftButtonStyle; } set { m_HorizontalScrollbarLeftButtonStyle = value; RebuildStyleCache(); } }
        public GUIStyle horizontalScrollbarRightButtonStyle { get { return m_HorizontalScrollbarRightButtonStyle; } set { m_HorizontalScrollbarRightButtonStyle = value; RebuildStyleCache(); } }
        public GUIStyle verticalScrollbarStyle { get { return m_VerticalScrollbarStyle; } set { m_VerticalScrollbarStyle = value; RebuildStyleCache(); } }
        public GUIStyle verticalScrollbarThumbStyle { get { return m_VerticalScrollbarThumbStyle; } set { m_VerticalScrollbarThumbStyle = value; RebuildStyleCache(); } }
        public GUIStyle verticalScrollbarUpButtonStyle { get { return m_VerticalScrollbarUpButtonStyle; } set { m_VerticalScrollbarUpButtonStyle = value; RebuildStyleCache(); } }
        public GUIStyle verticalScrollbarDownButtonStyle { get { return m_VerticalScrollbarDownButtonStyle; } set { m_VerticalScrollbarDownButtonStyle = value; RebuildStyleCache(); } }
        public GUIStyle scrollViewStyle { get { return m_ScrollViewStyle; } set { m_ScrollViewStyle = value; RebuildStyleCache(); } }
        public GUIStyle[] customStyles { get { return m_CustomStyles; } set { m_CustomStyles = value; RebuildStyleCache(); } }

        public GUISettings guiSettings
        {
            get
            {
                // A stored skin without its settings record still edits text.
                if (m_GUISettings == null)
                    m_GUISettings = new GUISettings();
                return m_GUISettings;
            }
        }

        public GUIStyle FindStyleOrNull(string styleName)
        {
            if (!IsAliveFast())
            {
                Debug.Internal_LogFront("GUISkin.FindStyleOrNull: the skin was destroyed");
                return null;
            }
            if (m_StyleLookup == null)
                RebuildStyleCache();
            GUIStyle style;
            if (styleName != null && m_StyleLookup.TryGetValue(styleName, out style))
                return style;
            return null;
        }

        public GUIStyle LookupStyle(string styleName)
        {
            GUIStyle style = FindStyleOrNull(styleName);
            if (style != null)
                return style;
            Event evt = Event.current;
            string type = evt != null ? evt.type.ToString() : "no event";
            Debug.LogWarningObject("Unable to find style '" + styleName + "' in skin '" + name + "' " + type);
            return missingStyle;
        }

        internal void MakeActiveSkin()
        {
            activeSkin = this;
            GUIStyle.SetDefaultFont(m_SkinFont);
        }

        internal void OnEnable()
        {
            m_StyleLookup = null;
            RebuildStyleCache();
        }

        public IEnumerator EnumerateStyles()
        {
            if (m_StyleLookup == null)
                RebuildStyleCache();
            foreach (GUIStyle style in m_StyleLookup.Values)
                yield return style;
        }

        internal void RebuildStyleCache()
        {
            GUIStyle[] slots = {
                m_BoxStyle = m_BoxStyle ?? new GUIStyle(),
                m_ButtonStyle = m_ButtonStyle ?? new GUIStyle(),
                m_ToggleStyle = m_ToggleStyle ?? new GUIStyle(),
                m_LabelStyle = m_LabelStyle ?? new GUIStyle(),
                m_TextFieldStyle = m_TextFieldStyle ?? new GUIStyle(),
                m_TextAreaStyle = m_TextAreaStyle ?? new GUIStyle(),
                m_WindowStyle = m_WindowStyle ?? new GUIStyle(),
                m_HorizontalSliderStyle = m_HorizontalSliderStyle ?? new GUIStyle(),
                m_HorizontalSliderThumbStyle = m_HorizontalSliderThumbStyle ?? new GUIStyle(),
                m_VerticalSliderStyle = m_VerticalSliderStyle ?? new GUIStyle(),
                m_VerticalSliderThumbStyle = m_VerticalSliderThumbStyle ?? new GUIStyle(),
                m_HorizontalScrollbarStyle = m_HorizontalScrollbarStyle ?? new GUIStyle(),
                m_HorizontalScrollbarThumbStyle = m_HorizontalScrollbarThumbStyle ?? new GUIStyle(),
                m_HorizontalScrollbarLeftButtonStyle = m_HorizontalScrollbarLeftButtonStyle ?? new GUIStyle(),
                m_HorizontalScrollbarRightButtonStyle = m_HorizontalScrollbarRightButtonStyle ?? new GUIStyle(),
                m_VerticalScrollbarStyle = m_VerticalScrollbarStyle ?? new GUIStyle(),
                m_VerticalScrollbarThumbStyle = m_VerticalScrollbarThumbStyle ?? new GUIStyle(),
                m_VerticalScrollbarUpButtonStyle = m_VerticalScrollbarUpButtonStyle ?? new GUIStyle(),
                m_VerticalScrollbarDownButtonStyle = m_VerticalScrollbarDownButtonStyle ?? new GUIStyle(),
                m_ScrollViewStyle = m_ScrollViewStyle ?? new GUIStyle(),
            };
            Dictionary<string, GUIStyle> lookup = new Dictionary<string, GUIStyle>(StyleNameComparer.instance);
            for (int i = 0; i < slots.Length; ++i)
            {
                lookup[slotKeys[i]] = slots[i];
                slots[i].name = slotKeys[i];
            }
            // Culture-independent keys, so a style's name finds it whatever the user's language;
            // a style without a name (or a missing element, as damaged data holds) is left out
            // rather than breaking the whole skin.
            if (m_CustomStyles != null)
            {
                foreach (GUIStyle style in m_CustomStyles)
                {
                    if (style == null || style.name == null)
                        continue;
                    lookup[style.name.ToLowerInvariant()] = style;
                }
            }
            m_StyleLookup = lookup;
            GUIStyle missing = missingStyle;
            missing.expandHeight = true;
            missing.normalLook.inkColor = Color.red;
        }
    }
}
