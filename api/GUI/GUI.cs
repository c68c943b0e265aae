using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

// Some fields are read and written only by members still to be built.
#pragma warning disable 0169, 0414, 0649

namespace TovakEngine
{
    // How DrawTexture fits an image into its rectangle.
    public enum ImageScaleMode
    {
        Stretch = 0,
        Crop = 1,
        Fit = 2,
    }

    // The script-facing immediate-mode GUI: each call handles the current event for one control,
    // draws it at repaint and answers its value. Shared state, the pass reset and the basic
    // controls live here; sliders, groups, grids, text fields and windows in the other parts.
    public static partial class GUI
    {
        static GUISkin s_Skin;
        static Color s_Color;
        static Color s_BackgroundColor;
        static Color s_ContentColor;
        static bool s_Enabled;
        static bool s_Changed;
        internal static string hoverTooltip;
        internal static string assignedTooltip;
        internal static string frameTooltip;
        internal static Rect tooltipRect;

        // Control-ID hints, one per control kind.
        internal static readonly int boxHint;
        internal static readonly int buttonHint;
        internal static readonly int repeatButtonHint;
        internal static readonly int toggleHint;
        internal static readonly int gridHint;
        internal static readonly int sliderHint;
        internal static readonly int groupHint;
        internal static readonly int scrollViewHint;

        static GUI()
        {
            scrollStep = 10.0f;
            keyboardFieldID = -1;
            s_Changed = false;
            s_Color = Color.white;
            s_BackgroundColor = Color.white;
            s_ContentColor = Color.white;
            s_Enabled = true;
            hoverTooltip = "";
            assignedTooltip = "";
            frameTooltip = "";
            boxHint = "Box".GetHashCode();
            buttonHint = "Button".GetHashCode();
            repeatButtonHint = "RepeatButton".GetHashCode();
            toggleHint = "Toggle".GetHashCode();
            gridHint = "Grid".GetHashCode();
            sliderHint = "Slider".GetHashCode();
            groupHint = "Group".GetHashCode();
            scrollViewHint = "ScrollView".GetHashCode();
            scrollViewStates = new Stack<ScrollViewState>();
            focusedWindow = -1;
            windowsNeedSorting = false;
            nextScrollStepTime = DateTime.Now;
        }

        // --- State ---------------------------------------------------------------------------

        // Each pass begins by setting it to null, which selects the built-in skin.
        public static GUISkin skin
        {
            get
            {
                GUIUtility.RequireInsideGUIPass();
                return s_Skin;
            }
            set
            {
                GUIUtility.RequireInsideGUIPass();
                if (value == null)
                    value = GUIUtility.DefaultSkin();
                s_Skin = value;
                value.MakeActiveSkin();
            }
        }

        public static Color color { get { return s_Color; } set { s_Color = value; PushColors(); } }
        public static Color backgroundColor { get { return s_BackgroundColor; } set { s_BackgroundColor = value; PushColors(); } }
        public static Color contentColor { get { return s_ContentColor; } set { s_ContentColor = value; PushColors(); } }

        internal static void PushColors()
        {
            INTERNAL_CALL_Internal_UpdateColors(ref s_Color, ref s_BackgroundColor, ref s_ContentColor);
        }

        // While false, controls see input as ignored and the natives draw at half opacity.
        public static bool enabled
        {
            get { return s_Enabled; }
            set
            {
                s_Enabled = value;
                Internal_SetEnabled(value);
            }
        }

        public static bool changed
        {
            get { return s_Changed; }
            set { s_Changed = value; }
        }

        public static string tooltip
        {
            get
            {
                if (!string.IsNullOrEmpty(hoverTooltip))
                    return hoverTooltip;
                if (!string.IsNullOrEmpty(assignedTooltip))
                    return assignedTooltip;
                return frameTooltip;
            }
            set
            {
                hoverTooltip = value;
                assignedTooltip = value;
                frameTooltip = value;
            }
        }

        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static Matrix4x4 matrix
        {
            get { return GUIClip.GetMatrix(); }
            set
            {
                Event evt = Event.current;
                GUIClip.SetMatrix(evt, evt.type, value);
            }
        }

        public static void SetNextControlName(string name)
        {
            GUIUtility.NameNextControl(name);
        }

        public static string GetNameOfFocusedControl()
        {
            return GUIUtility.FocusedControlName();
        }

        public static void FocusControl(string name)
        {
            GUIUtility.FocusNamedControl(name);
        }

        // Run before every script's pass and before the window pass; the frame's tooltip stays.
        internal static void ResetState()
        {
            s_Color = Color.white;
            s_BackgroundColor = Color.white;
            s_ContentColor = Color.white;
            enabled = true;
            hoverTooltip = "";
            assignedTooltip = "";
            PushColors();
        }

        // Left and top edges inside, right and bottom outside.
        internal static bool RectContains(Rect rect, Vector2 point)
        {
            return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y &&
                   point.y < rect.y + rect.height;
        }

        internal static extern Material blendMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        internal static extern Material blitMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        internal static extern bool usePageScrollbars
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_UpdateColors(ref Color color, ref Color backgroundColor,
                                                               ref Color contentColor);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetEnabled(bool enabled);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InitializeGUIClipTexture();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InternalRepaintEditorWindow();

        // --- Label ---------------------------------------------------------------------------

        public static void Label(Rect position, string text)
        {
            Label(position, GUIControlContent.Scratch(text), skin.labelStyle);
        }

        public static void Label(Rect position, Texture image)
        {
            Label(position, GUIControlContent.Scratch(image), skin.labelStyle);
        }

        public static void Label(Rect position, GUIControlContent content)
        {
            Label(position, content, skin.labelStyle);
        }

        public static void Label(Rect position, string text, GUIStyle style)
        {
            Label(position, GUIControlContent.Scratch(text), style);
        }

        public static void Label(Rect position, Texture image, GUIStyle style)
        {
            Label(position, GUIControlContent.Scratch(image), style);
        }

        public static void Label(Rect position, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.RequireInsideGUIPass();
            Event evt = Event.current;
            if (evt.type != EventType.Repaint)
                return;
            style.Draw(position, content, false, false, false, false);
            string tip = content.tooltip;
            if (string.IsNullOrEmpty(tip))
                return;
            Vector2 pointer = evt.mousePosition;
            if (RectContains(position, pointer) && RectContains(GUIClip.visibleRect, pointer))
            {
                hoverTooltip = tip;
                frameTooltip = tip;
                Vector2 corner = GUIUtility.GUIToScreenPoint(new Vector2(position.x, position.y));
                tooltipRect = new Rect(corner.x, corner.y, position.width, position.height);
            }
        }

        // --- Textures ------------------------------------------------------------------------

        public static void DrawTexture(Rect position, Texture image)
        {
            throw new NotImplementedException();
        }

        public static void DrawTexture(Rect position, Texture image, ImageScaleMode scaleMode)
        {
            throw new NotImplementedException();
        }

        public static void DrawTexture(Rect position, Texture image, ImageScaleMode scaleMode, bool alphaBlend)
        {
            throw new NotImplementedException();
        }

        public static void DrawTexture(Rect position, Texture image, ImageScaleMode scaleMode, bool alphaBlend,
                                       float imageAspect)
        {
            throw new NotImplementedException();
        }

        public static void DrawTextureWithTexCoords(Rect position, Texture image, Rect texCoords)
        {
            throw new NotImplementedException();
        }

        public static void DrawTextureWithTexCoords(Rect position, Texture image, Rect texCoords, bool alphaBlend)
        {
            throw new NotImplementedException();
        }

        // --- Box -----------------------------------------------------------------------------

        public static void Box(Rect position, string text)
        {
            throw new NotImplementedException();
        }

        public static void Box(Rect position, Texture image)
        {
            throw new NotImplementedException();
        }

        public static void Box(Rect position, GUIControlContent content)
        {
            throw new NotImplementedException();
        }

        public static void Box(Rect position, string text, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static void Box(Rect position, Texture image, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static void Box(Rect position, GUIControlContent content, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        // --- Buttons -------------------------------------------------------------------------

        public static bool Button(Rect position, string text)
        {
            throw new NotImplementedException();
        }

        public static bool Button(Rect position, Texture image)
        {
            throw new NotImplementedException();
        }

        public static bool Button(Rect position, GUIControlContent content)
        {
            throw new NotImplementedException();
        }

        public static bool Button(Rect position, string text, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static bool Button(Rect position, Texture image, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static bool Button(Rect position, GUIControlContent content, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static bool RepeatButton(Rect position, string text)
        {
            throw new NotImplementedException();
        }

        public static bool RepeatButton(Rect position, Texture image)
        {
            throw new NotImplementedException();
        }

        public static bool RepeatButton(Rect position, GUIControlContent content)
        {
            throw new NotImplementedException();
        }

        public static bool RepeatButton(Rect position, string text, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static bool RepeatButton(Rect position, Texture image, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static bool RepeatButton(Rect position, GUIControlContent content, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        internal static bool DoRepeatButton(Rect position, GUIControlContent content, GUIStyle style,
                                            GUIFocusKind focus)
        {
            throw new NotImplementedException();
        }

        // --- Toggle --------------------------------------------------------------------------

        public static bool Toggle(Rect position, bool value, string text)
        {
            throw new NotImplementedException();
        }

        public static bool Toggle(Rect position, bool value, Texture image)
        {
            throw new NotImplementedException();
        }

        public static bool Toggle(Rect position, bool value, GUIControlContent content)
        {
            throw new NotImplementedException();
        }

        public static bool Toggle(Rect position, bool value, string text, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static bool Toggle(Rect position, bool value, GUIControlContent content, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        internal static bool DoToggle(Rect position, int id, bool value, GUIControlContent content, GUIStyle style)
        {
            throw new NotImplementedException();
        }
    }
}
