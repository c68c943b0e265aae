using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

// Some fields are read and written only by members still to be built.
#pragma warning disable 0169, 0414, 0649

namespace TovakEngine
{
    // Text-editing settings of a skin.
    [Serializable]
    public sealed class GUISettings
    {
        bool m_EditFlagA;
        bool m_EditFlagB;
        Color m_CursorColor;
        float m_CursorFlashSpeed;
        Color m_SelectionColor;

        public GUISettings()
        {
            throw new NotImplementedException();
        }

        public bool editFlagA { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public bool editFlagB { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public Color cursorColor { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        // A negative period means the platform's.
        public float cursorFlashSpeed { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public Color selectionColor { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float Internal_GetCursorFlashSpeed();
    }

    // The look of a whole GUI: one style per built-in control, named custom styles, a font and
    // the text-editing settings.
    [Serializable]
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

        public GUISkin()
        {
            throw new NotImplementedException();
        }

        internal static GUIStyle missingStyle { get { throw new NotImplementedException(); } }

        public Font skinFont { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle boxStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle buttonStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle toggleStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle labelStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle textFieldStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle textAreaStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle windowStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle horizontalSliderStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle horizontalSliderThumbStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle verticalSliderStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle verticalSliderThumbStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle horizontalScrollbarStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle horizontalScrollbarThumbStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle horizontalScrollbarLeftButtonStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle horizontalScrollbarRightButtonStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle verticalScrollbarStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle verticalScrollbarThumbStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle verticalScrollbarUpButtonStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle verticalScrollbarDownButtonStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle scrollViewStyle { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUIStyle[] customStyles { get { throw new NotImplementedException(); } set { throw new NotImplementedException(); } }
        public GUISettings guiSettings { get { throw new NotImplementedException(); } }

        public GUIStyle FindStyleOrNull(string styleName)
        {
            throw new NotImplementedException();
        }

        public GUIStyle LookupStyle(string styleName)
        {
            throw new NotImplementedException();
        }

        internal void MakeActiveSkin()
        {
            throw new NotImplementedException();
        }

        internal void OnEnable()
        {
            throw new NotImplementedException();
        }

        public IEnumerator EnumerateStyles()
        {
            throw new NotImplementedException();
        }

        internal void RebuildStyleCache()
        {
            throw new NotImplementedException();
        }
    }
}
