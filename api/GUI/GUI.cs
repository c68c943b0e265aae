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
            boxHint = "box".GetHashCode();
            buttonHint = "button".GetHashCode();
            repeatButtonHint = "repeatbutton".GetHashCode();
            toggleHint = "toggle".GetHashCode();
            gridHint = "grid".GetHashCode();
            sliderHint = "slider".GetHashCode();
            groupHint = "group".GetHashCode();
            scrollViewHint = "scrollview".GetHashCode();
            scrollViewStates = new Stack<ScrollViewState>();
            focusedWindow = -1;
            windowsNeedSorting = false;
            nextScrollStepTime = 0.0;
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
            DrawTexture(position, image, ImageScaleMode.Stretch, true, 0.0f);
        }

        public static void DrawTexture(Rect position, Texture image, ImageScaleMode scaleMode)
        {
            DrawTexture(position, image, scaleMode, true, 0.0f);
        }

        public static void DrawTexture(Rect position, Texture image, ImageScaleMode scaleMode, bool alphaBlend)
        {
            DrawTexture(position, image, scaleMode, alphaBlend, 0.0f);
        }

        // Needs no GUI pass; draws only at repaint.
        public static void DrawTexture(Rect position, Texture image, ImageScaleMode scaleMode, bool alphaBlend,
                                       float imageAspect)
        {
            Event evt = Event.current;
            if (evt == null || evt.type != EventType.Repaint)
                return;
            if (imageAspect == 0.0f)
                imageAspect = (float)image.width / (float)image.height;
            InternalDrawTextureArguments arguments = TextureArguments(image, alphaBlend);
            float screenAspect = position.width / position.height;
            switch (scaleMode)
            {
            case ImageScaleMode.Stretch:
                arguments.screenRect = position;
                arguments.sourceRect = new Rect(0.0f, 0.0f, 1.0f, 1.0f);
                break;
            case ImageScaleMode.Crop:
                arguments.screenRect = position;
                if (imageAspect < screenAspect)
                {
                    float stretch = imageAspect / screenAspect;
                    arguments.sourceRect = new Rect(0.0f, (1.0f - stretch) * 0.5f, 1.0f, stretch);
                }
                else
                {
                    float stretch = screenAspect / imageAspect;
                    arguments.sourceRect = new Rect(0.5f - stretch * 0.5f, 0.0f, stretch, 1.0f);
                }
                break;
            case ImageScaleMode.Fit:
                arguments.sourceRect = new Rect(0.0f, 0.0f, 1.0f, 1.0f);
                if (imageAspect < screenAspect)
                {
                    float stretch = imageAspect / screenAspect;
                    arguments.screenRect = new Rect(position.x + position.width * (1.0f - stretch) * 0.5f,
                                                    position.y, stretch * position.width, position.height);
                }
                else
                {
                    float stretch = screenAspect / imageAspect;
                    arguments.screenRect = new Rect(position.x, position.y + position.height * (1.0f - stretch) * 0.5f,
                                                    position.width, stretch * position.height);
                }
                break;
            default:
                return;
            }
            DrawTextureRecord(ref arguments);
        }

        public static void DrawTextureWithTexCoords(Rect position, Texture image, Rect texCoords)
        {
            DrawTextureWithTexCoords(position, image, texCoords, true);
        }

        public static void DrawTextureWithTexCoords(Rect position, Texture image, Rect texCoords, bool alphaBlend)
        {
            Event evt = Event.current;
            if (evt == null || evt.type != EventType.Repaint)
                return;
            InternalDrawTextureArguments arguments = TextureArguments(image, alphaBlend);
            arguments.screenRect = position;
            arguments.sourceRect = texCoords;
            DrawTextureRecord(ref arguments);
        }

        // A zero-filled record with the texture, the GUI colour and the material.
        static InternalDrawTextureArguments TextureArguments(Texture image, bool alphaBlend)
        {
            InternalDrawTextureArguments arguments = new InternalDrawTextureArguments();
            arguments.texture = image;
            // Truncated, not rounded: 0.999 gives 254.
            arguments.color = new Color32(ColorByte(s_Color.r), ColorByte(s_Color.g), ColorByte(s_Color.b),
                                          ColorByte(s_Color.a));
            arguments.mat = alphaBlend ? blendMaterial : blitMaterial;
            return arguments;
        }

        static byte ColorByte(float channel)
        {
            return (byte)(Mathf.Clamp01(channel) * 255.0f);
        }

        static bool HasNaN(Rect r)
        {
            return float.IsNaN(r.x) || float.IsNaN(r.y) || float.IsNaN(r.width) || float.IsNaN(r.height);
        }

        // A rectangle holding NaN (a zero-height image or position) would reach the native
        // rounding to whole pixels; nothing would show, so the draw is skipped.
        static void DrawTextureRecord(ref InternalDrawTextureArguments arguments)
        {
            if (HasNaN(arguments.screenRect) || HasNaN(arguments.sourceRect))
                return;
            Graphics.DrawTexture(ref arguments);
        }

        // --- Box -----------------------------------------------------------------------------

        public static void Box(Rect position, string text)
        {
            Box(position, GUIControlContent.Scratch(text), skin.boxStyle);
        }

        public static void Box(Rect position, Texture image)
        {
            Box(position, GUIControlContent.Scratch(image), skin.boxStyle);
        }

        public static void Box(Rect position, GUIControlContent content)
        {
            Box(position, content, skin.boxStyle);
        }

        public static void Box(Rect position, string text, GUIStyle style)
        {
            Box(position, GUIControlContent.Scratch(text), style);
        }

        public static void Box(Rect position, Texture image, GUIStyle style)
        {
            Box(position, GUIControlContent.Scratch(image), style);
        }

        public static void Box(Rect position, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.RequireInsideGUIPass();
            int id = GUIUtility.AllocateControlID(boxHint, GUIFocusKind.Unfocusable);
            if (Event.current.type == EventType.Repaint)
                style.Draw(position, content, id);
        }

        // --- Buttons -------------------------------------------------------------------------

        public static bool Button(Rect position, string text)
        {
            return Button(position, GUIControlContent.Scratch(text), skin.buttonStyle);
        }

        public static bool Button(Rect position, Texture image)
        {
            return Button(position, GUIControlContent.Scratch(image), skin.buttonStyle);
        }

        public static bool Button(Rect position, GUIControlContent content)
        {
            return Button(position, content, skin.buttonStyle);
        }

        public static bool Button(Rect position, string text, GUIStyle style)
        {
            return Button(position, GUIControlContent.Scratch(text), style);
        }

        public static bool Button(Rect position, Texture image, GUIStyle style)
        {
            return Button(position, GUIControlContent.Scratch(image), style);
        }

        // Clicks once, on the release inside of a press that began inside; keys never click.
        public static bool Button(Rect position, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.RequireInsideGUIPass();
            int id = GUIUtility.AllocateControlID(buttonHint, GUIFocusKind.Pointer, position);
            Event evt = Event.current;
            EventType type = evt.TypeForControl(id);
            switch (type)
            {
            case EventType.MouseDown:
            case EventType.MouseUp:
                return PressOrRelease(position, id, evt, type);
            case EventType.MouseDrag:
                if (GUIUtility.hotControl == id)
                    evt.MarkUsed();
                return false;
            case EventType.Repaint:
                style.Draw(position, content, id);
                return false;
            default:
                return false;
            }
        }

        // A press inside takes the pointer (false); the release while held frees it and answers
        // whether it came inside.
        static bool PressOrRelease(Rect position, int id, Event evt, EventType type)
        {
            bool inside = RectContains(position, evt.mousePosition);
            if (type == EventType.MouseDown)
            {
                if (inside)
                {
                    GUIUtility.hotControl = id;
                    evt.MarkUsed();
                }
                return false;
            }
            if (GUIUtility.hotControl != id)
                return false;
            GUIUtility.hotControl = 0;
            evt.MarkUsed();
            return inside;
        }

        public static bool RepeatButton(Rect position, string text)
        {
            return DoRepeatButton(position, GUIControlContent.Scratch(text), skin.buttonStyle, GUIFocusKind.Pointer);
        }

        public static bool RepeatButton(Rect position, Texture image)
        {
            return DoRepeatButton(position, GUIControlContent.Scratch(image), skin.buttonStyle, GUIFocusKind.Pointer);
        }

        public static bool RepeatButton(Rect position, GUIControlContent content)
        {
            return DoRepeatButton(position, content, skin.buttonStyle, GUIFocusKind.Pointer);
        }

        public static bool RepeatButton(Rect position, string text, GUIStyle style)
        {
            return DoRepeatButton(position, GUIControlContent.Scratch(text), style, GUIFocusKind.Pointer);
        }

        public static bool RepeatButton(Rect position, Texture image, GUIStyle style)
        {
            return DoRepeatButton(position, GUIControlContent.Scratch(image), style, GUIFocusKind.Pointer);
        }

        public static bool RepeatButton(Rect position, GUIControlContent content, GUIStyle style)
        {
            return DoRepeatButton(position, content, style, GUIFocusKind.Pointer);
        }

        // True at every repaint while held with the pointer inside; timed repeats are the caller's.
        internal static bool DoRepeatButton(Rect position, GUIControlContent content, GUIStyle style,
                                            GUIFocusKind focus)
        {
            GUIUtility.RequireInsideGUIPass();
            int id = GUIUtility.AllocateControlID(repeatButtonHint, focus, position);
            Event evt = Event.current;
            EventType type = evt.TypeForControl(id);
            switch (type)
            {
            case EventType.MouseDown:
            case EventType.MouseUp:
                return PressOrRelease(position, id, evt, type);
            case EventType.Repaint:
                style.Draw(position, content, id);
                return id == GUIUtility.hotControl && RectContains(position, evt.mousePosition);
            default:
                return false;
            }
        }

        // --- Toggle --------------------------------------------------------------------------

        public static bool Toggle(Rect position, bool value, string text)
        {
            return Toggle(position, value, GUIControlContent.Scratch(text), skin.toggleStyle);
        }

        public static bool Toggle(Rect position, bool value, Texture image)
        {
            return Toggle(position, value, GUIControlContent.Scratch(image), skin.toggleStyle);
        }

        public static bool Toggle(Rect position, bool value, GUIControlContent content)
        {
            return Toggle(position, value, content, skin.toggleStyle);
        }

        public static bool Toggle(Rect position, bool value, string text, GUIStyle style)
        {
            return Toggle(position, value, GUIControlContent.Scratch(text), style);
        }

        public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style)
        {
            return Toggle(position, value, GUIControlContent.Scratch(image), style);
        }

        public static bool Toggle(Rect position, bool value, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.RequireInsideGUIPass();
            int id = GUIUtility.AllocateControlID(toggleHint, GUIFocusKind.Pointer, position);
            return DoToggle(position, id, value, content, style);
        }

        internal static bool DoToggle(Rect position, int id, bool value, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.RequireInsideGUIPass();
            Event evt = Event.current;
            switch (evt.TypeForControl(id))
            {
            case EventType.MouseDown:
                if (RectContains(position, evt.mousePosition))
                {
                    GUIUtility.hotControl = id;
                    evt.MarkUsed();
                }
                break;
            case EventType.MouseUp:
                if (GUIUtility.hotControl == id)
                {
                    GUIUtility.hotControl = 0;
                    evt.MarkUsed();
                    if (RectContains(position, evt.mousePosition))
                    {
                        s_Changed = true;
                        return !value;
                    }
                }
                break;
            case EventType.MouseDrag:
                if (GUIUtility.hotControl == id)
                    evt.MarkUsed();
                break;
            case EventType.Repaint:
                style.Draw(position, content, id, value);
                break;
            }
            return value;
        }
    }
}
