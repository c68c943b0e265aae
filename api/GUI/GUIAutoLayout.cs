using System;

namespace TovakEngine
{
    // What a laid-out window hands to the window pass: the script's function with the rectangle
    // and options it was declared with.
    internal sealed class LayoutWindowCall
    {
        public GUI.WindowFunction windowFunction;
        public Rect requestedRect;
        public LayoutOption[] layoutOptions;

        public LayoutWindowCall(GUI.WindowFunction windowFunction, Rect requestedRect, LayoutOption[] layoutOptions)
        {
            this.windowFunction = windowFunction;
            this.requestedRect = requestedRect;
            this.layoutOptions = layoutOptions;
        }

        // Run by the window pass once it has begun the window's layout.
        public void CallWindowFunction(int windowID)
        {
            LayoutGroup root = GUILayoutUtility.topLevelGroup;
            // A window the list does not hold (Get logs it) still runs, so the control IDs stay
            // in step.
            GUIWindow window = GUIWindowList.currentList.Get(windowID);
            if (Event.current.type == EventType.Layout)
            {
                if (window != null)
                {
                    root.resetCoords = true;
                    root.rect = requestedRect;
                    if (layoutOptions != null)
                        root.ApplyOptions(layoutOptions);
                    root.isWindow = true;
                    root.windowID = windowID;
                    root.style = window.style;
                }
            }
            else
            {
                root.cursor = 0;
            }
            windowFunction(windowID);
        }
    }

    // The GUI controls without positions: each asks the layout engine for its rectangle. Also
    // groups, spaces, areas, scroll views and windows of automatic layout, and the makers of
    // layout options.
    public static class GUIAutoLayout
    {
        // What sliders and scroll bars are measured with; the style's fixed sizes decide the rest.
        const string kHorizontalSample = "0000";
        const string kVerticalSliderSample = "00000";
        const string kVerticalScrollbarSample = "0000";
        // A flexible space outweighs any expanding control by far.
        const int kFlexibleWeight = 10000;

        public static LayoutOption Width(float width)
        {
            return new LayoutOption(LayoutOptionType.FixedWidth, width);
        }

        public static LayoutOption MinWidth(float minWidth)
        {
            return new LayoutOption(LayoutOptionType.MinimumWidth, minWidth);
        }

        public static LayoutOption MaxWidth(float maxWidth)
        {
            return new LayoutOption(LayoutOptionType.MaximumWidth, maxWidth);
        }

        public static LayoutOption Height(float height)
        {
            return new LayoutOption(LayoutOptionType.FixedHeight, height);
        }

        public static LayoutOption MinHeight(float minHeight)
        {
            return new LayoutOption(LayoutOptionType.MinimumHeight, minHeight);
        }

        public static LayoutOption MaxHeight(float maxHeight)
        {
            return new LayoutOption(LayoutOptionType.MaximumHeight, maxHeight);
        }

        public static LayoutOption ExpandWidth(bool expand)
        {
            return new LayoutOption(LayoutOptionType.StretchWidth, expand ? 1 : 0);
        }

        public static LayoutOption ExpandHeight(bool expand)
        {
            return new LayoutOption(LayoutOptionType.StretchHeight, expand ? 1 : 0);
        }

        public static void Label(string text, params LayoutOption[] options)
        {
            GUIStyle s = GUI.skin.labelStyle;
            GUIControlContent shown = GUIControlContent.Scratch(text);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            GUI.Label(rect, shown, s);
        }

        public static void Label(string text, GUIStyle style, params LayoutOption[] options)
        {
            GUIStyle s = style;
            GUIControlContent shown = GUIControlContent.Scratch(text);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            GUI.Label(rect, shown, s);
        }

        public static void Label(Texture image, params LayoutOption[] options)
        {
            GUIStyle s = GUI.skin.labelStyle;
            GUIControlContent shown = GUIControlContent.Scratch(image);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            GUI.Label(rect, shown, s);
        }

        public static void Label(Texture image, GUIStyle style, params LayoutOption[] options)
        {
            GUIStyle s = style;
            GUIControlContent shown = GUIControlContent.Scratch(image);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            GUI.Label(rect, shown, s);
        }

        public static void Label(GUIControlContent content, params LayoutOption[] options)
        {
            GUIStyle s = GUI.skin.labelStyle;
            GUIControlContent shown = content;
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            GUI.Label(rect, shown, s);
        }

        public static void Label(GUIControlContent content, GUIStyle style, params LayoutOption[] options)
        {
            GUIStyle s = style;
            GUIControlContent shown = content;
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            GUI.Label(rect, shown, s);
        }

        public static void Box(string text, params LayoutOption[] options)
        {
            GUIStyle s = GUI.skin.boxStyle;
            GUIControlContent shown = GUIControlContent.Scratch(text);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            GUI.Box(rect, shown, s);
        }

        public static void Box(string text, GUIStyle style, params LayoutOption[] options)
        {
            GUIStyle s = style;
            GUIControlContent shown = GUIControlContent.Scratch(text);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            GUI.Box(rect, shown, s);
        }

        public static void Box(Texture image, params LayoutOption[] options)
        {
            GUIStyle s = GUI.skin.boxStyle;
            GUIControlContent shown = GUIControlContent.Scratch(image);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            GUI.Box(rect, shown, s);
        }

        public static void Box(Texture image, GUIStyle style, params LayoutOption[] options)
        {
            GUIStyle s = style;
            GUIControlContent shown = GUIControlContent.Scratch(image);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            GUI.Box(rect, shown, s);
        }

        public static void Box(GUIControlContent content, params LayoutOption[] options)
        {
            GUIStyle s = GUI.skin.boxStyle;
            GUIControlContent shown = content;
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            GUI.Box(rect, shown, s);
        }

        public static void Box(GUIControlContent content, GUIStyle style, params LayoutOption[] options)
        {
            GUIStyle s = style;
            GUIControlContent shown = content;
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            GUI.Box(rect, shown, s);
        }

        public static bool Button(string text, params LayoutOption[] options)
        {
            GUIStyle s = GUI.skin.buttonStyle;
            GUIControlContent shown = GUIControlContent.Scratch(text);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.Button(rect, shown, s);
        }

        public static bool Button(string text, GUIStyle style, params LayoutOption[] options)
        {
            GUIStyle s = style;
            GUIControlContent shown = GUIControlContent.Scratch(text);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.Button(rect, shown, s);
        }

        public static bool Button(Texture image, params LayoutOption[] options)
        {
            GUIStyle s = GUI.skin.buttonStyle;
            GUIControlContent shown = GUIControlContent.Scratch(image);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.Button(rect, shown, s);
        }

        public static bool Button(Texture image, GUIStyle style, params LayoutOption[] options)
        {
            GUIStyle s = style;
            GUIControlContent shown = GUIControlContent.Scratch(image);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.Button(rect, shown, s);
        }

        public static bool Button(GUIControlContent content, params LayoutOption[] options)
        {
            GUIStyle s = GUI.skin.buttonStyle;
            GUIControlContent shown = content;
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.Button(rect, shown, s);
        }

        public static bool Button(GUIControlContent content, GUIStyle style, params LayoutOption[] options)
        {
            GUIStyle s = style;
            GUIControlContent shown = content;
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.Button(rect, shown, s);
        }

        public static bool RepeatButton(string text, params LayoutOption[] options)
        {
            GUIStyle s = GUI.skin.buttonStyle;
            GUIControlContent shown = GUIControlContent.Scratch(text);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.RepeatButton(rect, shown, s);
        }

        public static bool RepeatButton(string text, GUIStyle style, params LayoutOption[] options)
        {
            GUIStyle s = style;
            GUIControlContent shown = GUIControlContent.Scratch(text);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.RepeatButton(rect, shown, s);
        }

        public static bool RepeatButton(Texture image, params LayoutOption[] options)
        {
            GUIStyle s = GUI.skin.buttonStyle;
            GUIControlContent shown = GUIControlContent.Scratch(image);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.RepeatButton(rect, shown, s);
        }

        public static bool RepeatButton(Texture image, GUIStyle style, params LayoutOption[] options)
        {
            GUIStyle s = style;
            GUIControlContent shown = GUIControlContent.Scratch(image);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.RepeatButton(rect, shown, s);
        }

        public static bool RepeatButton(GUIControlContent content, params LayoutOption[] options)
        {
            GUIStyle s = GUI.skin.buttonStyle;
            GUIControlContent shown = content;
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.RepeatButton(rect, shown, s);
        }

        public static bool RepeatButton(GUIControlContent content, GUIStyle style, params LayoutOption[] options)
        {
            GUIStyle s = style;
            GUIControlContent shown = content;
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.RepeatButton(rect, shown, s);
        }

        public static bool Toggle(bool value, string text, params LayoutOption[] options)
        {
            GUIStyle s = GUI.skin.toggleStyle;
            GUIControlContent shown = GUIControlContent.Scratch(text);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.Toggle(rect, value, shown, s);
        }

        public static bool Toggle(bool value, string text, GUIStyle style, params LayoutOption[] options)
        {
            GUIStyle s = style;
            GUIControlContent shown = GUIControlContent.Scratch(text);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.Toggle(rect, value, shown, s);
        }

        public static bool Toggle(bool value, Texture image, params LayoutOption[] options)
        {
            GUIStyle s = GUI.skin.toggleStyle;
            GUIControlContent shown = GUIControlContent.Scratch(image);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.Toggle(rect, value, shown, s);
        }

        public static bool Toggle(bool value, Texture image, GUIStyle style, params LayoutOption[] options)
        {
            GUIStyle s = style;
            GUIControlContent shown = GUIControlContent.Scratch(image);
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.Toggle(rect, value, shown, s);
        }

        public static bool Toggle(bool value, GUIControlContent content, params LayoutOption[] options)
        {
            GUIStyle s = GUI.skin.toggleStyle;
            GUIControlContent shown = content;
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.Toggle(rect, value, shown, s);
        }

        public static bool Toggle(bool value, GUIControlContent content, GUIStyle style,
                                  params LayoutOption[] options)
        {
            GUIStyle s = style;
            GUIControlContent shown = content;
            Rect rect = GUILayoutUtility.GetRect(shown, s, options);
            return GUI.Toggle(rect, value, shown, s);
        }

        public static string TextField(string text, params LayoutOption[] options)
        {
            return DoTextField(text, -1, false, GUI.skin.textFieldStyle, options);
        }

        public static string TextField(string text, int maxLength, params LayoutOption[] options)
        {
            return DoTextField(text, maxLength, false, GUI.skin.textFieldStyle, options);
        }

        public static string TextField(string text, GUIStyle style, params LayoutOption[] options)
        {
            return DoTextField(text, -1, false, style, options);
        }

        public static string TextField(string text, int maxLength, GUIStyle style, params LayoutOption[] options)
        {
            return DoTextField(text, maxLength, true, style, options);
        }

        public static string TextArea(string text, params LayoutOption[] options)
        {
            return DoTextField(text, -1, true, GUI.skin.textAreaStyle, options);
        }

        public static string TextArea(string text, int maxLength, params LayoutOption[] options)
        {
            return DoTextField(text, maxLength, true, GUI.skin.textAreaStyle, options);
        }

        public static string TextArea(string text, GUIStyle style, params LayoutOption[] options)
        {
            return DoTextField(text, -1, true, style, options);
        }

        public static string TextArea(string text, int maxLength, GUIStyle style, params LayoutOption[] options)
        {
            return DoTextField(text, maxLength, true, style, options);
        }

        public static string PasswordField(string password, char maskChar, params LayoutOption[] options)
        {
            return DoPasswordField(password, maskChar, -1, GUI.skin.textFieldStyle, options);
        }

        public static string PasswordField(string password, char maskChar, int maxLength,
                                           params LayoutOption[] options)
        {
            return DoPasswordField(password, maskChar, maxLength, GUI.skin.textFieldStyle, options);
        }

        public static string PasswordField(string password, char maskChar, GUIStyle style,
                                           params LayoutOption[] options)
        {
            return DoPasswordField(password, maskChar, -1, style, options);
        }

        public static string PasswordField(string password, char maskChar, int maxLength, GUIStyle style,
                                           params LayoutOption[] options)
        {
            return DoPasswordField(password, maskChar, maxLength, style, options);
        }

        public static int Toolbar(int selected, string[] texts, params LayoutOption[] options)
        {
            return DoToolbar(selected, GUIControlContent.ScratchArray(texts), GUI.skin.buttonStyle, options);
        }

        public static int Toolbar(int selected, string[] texts, GUIStyle style, params LayoutOption[] options)
        {
            return DoToolbar(selected, GUIControlContent.ScratchArray(texts), style, options);
        }

        public static int Toolbar(int selected, Texture[] images, params LayoutOption[] options)
        {
            return DoToolbar(selected, GUIControlContent.ScratchArray(images), GUI.skin.buttonStyle, options);
        }

        public static int Toolbar(int selected, Texture[] images, GUIStyle style, params LayoutOption[] options)
        {
            return DoToolbar(selected, GUIControlContent.ScratchArray(images), style, options);
        }

        public static int Toolbar(int selected, GUIControlContent[] contents, params LayoutOption[] options)
        {
            return DoToolbar(selected, contents, GUI.skin.buttonStyle, options);
        }

        public static int Toolbar(int selected, GUIControlContent[] contents, GUIStyle style,
                                  params LayoutOption[] options)
        {
            return DoToolbar(selected, contents, style, options);
        }

        public static int SelectionGrid(int selected, string[] texts, int xCount, params LayoutOption[] options)
        {
            return DoSelectionGrid(selected, GUIControlContent.ScratchArray(texts), xCount, GUI.skin.buttonStyle, options);
        }

        public static int SelectionGrid(int selected, string[] texts, int xCount, GUIStyle style,
                                        params LayoutOption[] options)
        {
            return DoSelectionGrid(selected, GUIControlContent.ScratchArray(texts), xCount, style, options);
        }

        public static int SelectionGrid(int selected, Texture[] images, int xCount, params LayoutOption[] options)
        {
            return DoSelectionGrid(selected, GUIControlContent.ScratchArray(images), xCount, GUI.skin.buttonStyle, options);
        }

        public static int SelectionGrid(int selected, Texture[] images, int xCount, GUIStyle style,
                                        params LayoutOption[] options)
        {
            return DoSelectionGrid(selected, GUIControlContent.ScratchArray(images), xCount, style, options);
        }

        public static int SelectionGrid(int selected, GUIControlContent[] contents, int xCount,
                                        params LayoutOption[] options)
        {
            return DoSelectionGrid(selected, contents, xCount, GUI.skin.buttonStyle, options);
        }

        public static int SelectionGrid(int selected, GUIControlContent[] contents, int xCount, GUIStyle style,
                                        params LayoutOption[] options)
        {
            return DoSelectionGrid(selected, contents, xCount, style, options);
        }

        public static float HorizontalSlider(float value, float leftValue, float rightValue,
                                             params LayoutOption[] options)
        {
            return HorizontalSlider(value, leftValue, rightValue, GUI.skin.horizontalSliderStyle, GUI.skin.horizontalSliderThumbStyle, options);
        }

        public static float HorizontalSlider(float value, float leftValue, float rightValue, GUIStyle slider,
                                             GUIStyle thumb, params LayoutOption[] options)
        {
            Rect rect = GUILayoutUtility.GetRect(GUIControlContent.Scratch(kHorizontalSample), slider, options);
            return GUI.HorizontalSlider(rect, value, leftValue, rightValue, slider, thumb);
        }

        public static float VerticalSlider(float value, float topValue, float bottomValue,
                                           params LayoutOption[] options)
        {
            return VerticalSlider(value, topValue, bottomValue, GUI.skin.verticalSliderStyle, GUI.skin.verticalSliderThumbStyle, options);
        }

        public static float VerticalSlider(float value, float topValue, float bottomValue, GUIStyle slider,
                                           GUIStyle thumb, params LayoutOption[] options)
        {
            Rect rect = GUILayoutUtility.GetRect(GUIControlContent.Scratch(kVerticalSliderSample), slider, options);
            return GUI.VerticalSlider(rect, value, topValue, bottomValue, slider, thumb);
        }

        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue,
                                                params LayoutOption[] options)
        {
            return HorizontalScrollbar(value, size, leftValue, rightValue, GUI.skin.horizontalScrollbarStyle, options);
        }

        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue,
                                                GUIStyle style, params LayoutOption[] options)
        {
            Rect rect = GUILayoutUtility.GetRect(GUIControlContent.Scratch(kHorizontalSample), style, options);
            return GUI.HorizontalScrollbar(rect, value, size, leftValue, rightValue, style);
        }

        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue,
                                              params LayoutOption[] options)
        {
            return VerticalScrollbar(value, size, topValue, bottomValue, GUI.skin.verticalScrollbarStyle, options);
        }

        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue,
                                              GUIStyle style, params LayoutOption[] options)
        {
            Rect rect = GUILayoutUtility.GetRect(GUIControlContent.Scratch(kVerticalScrollbarSample), style, options);
            return GUI.VerticalScrollbar(rect, value, size, topValue, bottomValue, style);
        }

        public static void Space(float pixels)
        {
            GUIUtility.RequireInsideGUIPass();
            if (GUILayoutUtility.topLevelGroup.isVertical)
                GUILayoutUtility.GetRect(0, pixels, GUILayoutUtility.spaceStyle, Height(pixels));
            else
                GUILayoutUtility.GetRect(pixels, 0, GUILayoutUtility.spaceStyle, Width(pixels));
        }

        public static void FlexibleSpace()
        {
            GUIUtility.RequireInsideGUIPass();
            LayoutOption option = GUILayoutUtility.topLevelGroup.isVertical ? ExpandHeight(true) : ExpandWidth(true);
            option.value = kFlexibleWeight;
            GUILayoutUtility.GetRect(0, 0, GUILayoutUtility.spaceStyle, option);
        }

        public static void BeginHorizontal(params LayoutOption[] options)
        {
            BeginGroupCore(false, GUIControlContent.none, GUIStyle.GUIStyleNone, options);
        }

        public static void BeginHorizontal(GUIStyle style, params LayoutOption[] options)
        {
            BeginGroupCore(false, GUIControlContent.none, style, options);
        }

        public static void BeginHorizontal(string text, GUIStyle style, params LayoutOption[] options)
        {
            BeginGroupCore(false, GUIControlContent.Scratch(text), style, options);
        }

        public static void BeginHorizontal(Texture image, GUIStyle style, params LayoutOption[] options)
        {
            BeginGroupCore(false, GUIControlContent.Scratch(image), style, options);
        }

        public static void BeginHorizontal(GUIControlContent content, GUIStyle style, params LayoutOption[] options)
        {
            BeginGroupCore(false, content, style, options);
        }

        public static void EndHorizontal()
        {
            GUILayoutUtility.CloseGroup();
        }

        public static void BeginVertical(params LayoutOption[] options)
        {
            BeginGroupCore(true, GUIControlContent.none, GUIStyle.GUIStyleNone, options);
        }

        public static void BeginVertical(GUIStyle style, params LayoutOption[] options)
        {
            BeginGroupCore(true, GUIControlContent.none, style, options);
        }

        public static void BeginVertical(string text, GUIStyle style, params LayoutOption[] options)
        {
            BeginGroupCore(true, GUIControlContent.Scratch(text), style, options);
        }

        public static void BeginVertical(Texture image, GUIStyle style, params LayoutOption[] options)
        {
            BeginGroupCore(true, GUIControlContent.Scratch(image), style, options);
        }

        public static void BeginVertical(GUIControlContent content, GUIStyle style, params LayoutOption[] options)
        {
            BeginGroupCore(true, content, style, options);
        }

        public static void EndVertical()
        {
            GUILayoutUtility.CloseGroup();
        }

        public static void BeginArea(Rect screenRect)
        {
            BeginAreaCore(screenRect, GUIControlContent.none, GUIStyle.GUIStyleNone);
        }

        public static void BeginArea(Rect screenRect, string text)
        {
            BeginAreaCore(screenRect, GUIControlContent.Scratch(text), GUIStyle.GUIStyleNone);
        }

        public static void BeginArea(Rect screenRect, Texture image)
        {
            BeginAreaCore(screenRect, GUIControlContent.Scratch(image), GUIStyle.GUIStyleNone);
        }

        public static void BeginArea(Rect screenRect, GUIControlContent content)
        {
            BeginAreaCore(screenRect, content, GUIStyle.GUIStyleNone);
        }

        public static void BeginArea(Rect screenRect, GUIStyle style)
        {
            BeginAreaCore(screenRect, GUIControlContent.none, style);
        }

        public static void BeginArea(Rect screenRect, string text, GUIStyle style)
        {
            BeginAreaCore(screenRect, GUIControlContent.Scratch(text), style);
        }

        public static void BeginArea(Rect screenRect, Texture image, GUIStyle style)
        {
            BeginAreaCore(screenRect, GUIControlContent.Scratch(image), style);
        }

        public static void BeginArea(Rect screenRect, GUIControlContent content, GUIStyle style)
        {
            BeginAreaCore(screenRect, content, style);
        }

        public static void EndArea()
        {
            GUIUtility.RequireInsideGUIPass();
            // A used event leaves the stack for the next layout event to clear.
            if (Event.current.type == EventType.Used)
                return;
            GUILayoutUtility.CloseGroup();
            GUI.EndGroup();
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, params LayoutOption[] options)
        {
            GUISkin skin = GUI.skin;
            return BeginScrollViewCore(scrollPosition, false, false, skin.horizontalScrollbarStyle, skin.verticalScrollbarStyle, skin.scrollViewStyle, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical, params LayoutOption[] options)
        {
            GUISkin skin = GUI.skin;
            return BeginScrollViewCore(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, skin.horizontalScrollbarStyle, skin.verticalScrollbarStyle, skin.scrollViewStyle, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle horizontalScrollbar,
                                              GUIStyle verticalScrollbar, params LayoutOption[] options)
        {
            return BeginScrollViewCore(scrollPosition, false, false, horizontalScrollbar, verticalScrollbar, GUI.skin.scrollViewStyle, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical, GUIStyle horizontalScrollbar,
                                              GUIStyle verticalScrollbar, params LayoutOption[] options)
        {
            return BeginScrollViewCore(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar, GUI.skin.scrollViewStyle, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle style)
        {
            return BeginScrollView(scrollPosition, style, null);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle style, params LayoutOption[] options)
        {
            // The bars are the skin's styles named after the background, else its plain bars.
            GUISkin skin = GUI.skin;
            string name = style.name;
            GUIStyle vertical = skin.FindStyleOrNull(name + "vertical") ?? skin.verticalScrollbarStyle;
            GUIStyle horizontal = skin.FindStyleOrNull(name + "horizontal") ?? skin.horizontalScrollbarStyle;
            return BeginScrollViewCore(scrollPosition, false, false, horizontal, vertical, style, options);
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical, GUIStyle horizontalScrollbar,
                                              GUIStyle verticalScrollbar, GUIStyle background,
                                              params LayoutOption[] options)
        {
            return BeginScrollViewCore(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar, background, options);
        }

        public static void EndScrollView()
        {
            EndScrollView(true);
        }

        public static void EndScrollView(bool handleScrollWheel)
        {
            GUILayoutUtility.CloseGroup();
            GUI.EndScrollView(handleScrollWheel);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text,
                                  params LayoutOption[] options)
        {
            return DoWindow(id, screenRect, func, GUIControlContent.Scratch(text), GUI.skin.windowStyle, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text, GUIStyle style,
                                  params LayoutOption[] options)
        {
            return DoWindow(id, screenRect, func, GUIControlContent.Scratch(text), style, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, Texture image,
                                  params LayoutOption[] options)
        {
            return DoWindow(id, screenRect, func, GUIControlContent.Scratch(image), GUI.skin.windowStyle, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, Texture image, GUIStyle style,
                                  params LayoutOption[] options)
        {
            return DoWindow(id, screenRect, func, GUIControlContent.Scratch(image), style, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, GUIControlContent content,
                                  params LayoutOption[] options)
        {
            return DoWindow(id, screenRect, func, content, GUI.skin.windowStyle, options);
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, GUIControlContent content,
                                  GUIStyle style, params LayoutOption[] options)
        {
            return DoWindow(id, screenRect, func, content, style, options);
        }

        static string DoTextField(string text, int maxLength, bool multiline, GUIStyle style, LayoutOption[] options)
        {
            int id = GUIUtility.AllocateControlID(GUIFocusKind.Keyboard);
            // A focused field is measured with the text being composed, but never returns it.
            bool focused = id == GUIUtility.keyboardControl;
            GUIControlContent content = GUIControlContent.Scratch(focused ? text + Input.compositionString : text);
            Rect rect = GUILayoutUtility.GetRect(content, style, options);
            if (focused)
                content.text = text;
            GUI.DoTextField(rect, id, content, multiline, maxLength, style);
            return content.text;
        }

        static string DoPasswordField(string password, char maskChar, int maxLength, GUIStyle style,
                                      LayoutOption[] options)
        {
            // Measured with the skin's text-field style whatever style was given.
            GUIControlContent shown = GUIControlContent.Scratch(GUI.MaskedText(password, maskChar));
            Rect rect = GUILayoutUtility.GetRect(shown, GUI.skin.textFieldStyle, options);
            return GUI.PasswordField(rect, password, maskChar, maxLength, style);
        }

        static int DoToolbar(int selected, GUIControlContent[] contents, GUIStyle style, LayoutOption[] options)
        {
            GUIStyle first, middle, last;
            GUI.FindSegmentStyles(ref style, out first, out middle, out last);
            int count = contents.Length;
            GUIStyle current = style, next = style, end = style;
            if (count > 1)
            {
                current = first;
                next = middle;
                end = last;
            }
            // Every segment gets the width of the widest; the margins between them merge.
            int margins = current.margin.left;
            float widest = 0, tallest = 0;
            for (int i = 0; i < count; ++i)
            {
                if (i == count - 2)
                {
                    current = next;
                    next = end;
                }
                if (i == count - 1)
                    current = end;
                Vector2 size = current.CalcSize(contents[i]);
                widest = Mathf.Max(widest, size.x);
                tallest = Mathf.Max(tallest, size.y);
                margins += i == count - 1 ? current.margin.right : Mathf.Max(current.margin.right, next.margin.left);
            }
            Rect rect = GUILayoutUtility.GetRect(widest * count + margins, tallest, style, options);
            return GUI.Toolbar(rect, selected, contents, style);
        }

        static int DoSelectionGrid(int selected, GUIControlContent[] contents, int xCount, GUIStyle style,
                                   LayoutOption[] options)
        {
            Rect rect = GUILayoutUtility.GetGridRect(contents, xCount, style, options);
            return GUI.SelectionGrid(rect, selected, contents, xCount, style);
        }

        static void BeginGroupCore(bool vertical, GUIControlContent content, GUIStyle style, LayoutOption[] options)
        {
            LayoutGroup group = GUILayoutUtility.OpenGroup(style, options, typeof(LayoutGroup));
            group.isVertical = vertical;
            if (style != GUIStyle.GUIStyleNone)
                GUI.Box(group.rect, content, style);
        }

        static void BeginAreaCore(Rect screenRect, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.RequireInsideGUIPass();
            LayoutGroup group = GUILayoutUtility.OpenArea(style, typeof(LayoutGroup));
            if (Event.current.type == EventType.Layout)
            {
                group.resetCoords = true;
                group.minWidth = group.maxWidth = screenRect.width;
                group.minHeight = group.maxHeight = screenRect.height;
                // Only the corner matters: the free-group layout keeps the size just set.
                Rect previous = group.rect;
                group.rect = Rect.MinMaxRect(screenRect.x, screenRect.y, previous.xMax, previous.yMax);
            }
            GUI.BeginGroup(group.rect, content, style);
        }

        static Vector2 BeginScrollViewCore(Vector2 scrollPosition, bool alwaysShowHorizontal,
                                           bool alwaysShowVertical, GUIStyle horizontalScrollbar,
                                           GUIStyle verticalScrollbar, GUIStyle background, LayoutOption[] options)
        {
            GUIUtility.RequireInsideGUIPass();
            ScrollLayoutGroup group = (ScrollLayoutGroup)GUILayoutUtility.OpenGroup(background, null, typeof(ScrollLayoutGroup));
            if (Event.current.type == EventType.Layout)
            {
                group.resetCoords = true;
                group.isVertical = true;
                group.stretchWidth = 1;
                group.stretchHeight = 1;
                group.verticalScrollbar = verticalScrollbar;
                group.horizontalScrollbar = horizontalScrollbar;
                group.needsVerticalScrollbar = alwaysShowVertical;
                group.needsHorizontalScrollbar = alwaysShowHorizontal;
                group.ApplyOptions(options);
            }
            return GUI.BeginScrollView(group.rect, scrollPosition, new Rect(0, 0, group.clientWidth, group.clientHeight),
                                       alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar,
                                       background);
        }

        static Rect DoWindow(int id, Rect screenRect, GUI.WindowFunction func, GUIControlContent content,
                             GUIStyle style, LayoutOption[] options)
        {
            GUIUtility.RequireInsideGUIPass();
            LayoutWindowCall call = new LayoutWindowCall(func, screenRect, options);
            return GUI.Window(id, screenRect, call.CallWindowFunction, content, style);
        }
    }
}
