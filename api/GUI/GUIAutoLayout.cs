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

        public void CallWindowFunction(int windowID)
        {
            throw new NotImplementedException();
        }
    }

    // The GUI controls without positions: each asks the layout engine for its rectangle. Also
    // groups, spaces, areas, scroll views and windows of automatic layout, and the makers of
    // layout options.
    public static class GUIAutoLayout
    {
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
            throw new NotImplementedException();
        }

        public static void Label(string text, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void Label(Texture image, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void Label(Texture image, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void Label(GUIControlContent content, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void Label(GUIControlContent content, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void Box(string text, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void Box(string text, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void Box(Texture image, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void Box(Texture image, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void Box(GUIControlContent content, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void Box(GUIControlContent content, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool Button(string text, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool Button(string text, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool Button(Texture image, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool Button(Texture image, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool Button(GUIControlContent content, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool Button(GUIControlContent content, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool RepeatButton(string text, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool RepeatButton(string text, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool RepeatButton(Texture image, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool RepeatButton(Texture image, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool RepeatButton(GUIControlContent content, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool RepeatButton(GUIControlContent content, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool Toggle(bool value, string text, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool Toggle(bool value, string text, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool Toggle(bool value, Texture image, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool Toggle(bool value, Texture image, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool Toggle(bool value, GUIControlContent content, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static bool Toggle(bool value, GUIControlContent content, GUIStyle style,
                                  params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static string TextField(string text, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static string TextField(string text, int maxLength, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static string TextField(string text, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static string TextField(string text, int maxLength, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static string TextArea(string text, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static string TextArea(string text, int maxLength, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static string TextArea(string text, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static string TextArea(string text, int maxLength, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static string PasswordField(string password, char maskChar, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static string PasswordField(string password, char maskChar, int maxLength,
                                           params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static string PasswordField(string password, char maskChar, GUIStyle style,
                                           params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static string PasswordField(string password, char maskChar, int maxLength, GUIStyle style,
                                           params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static int Toolbar(int selected, string[] texts, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static int Toolbar(int selected, string[] texts, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static int Toolbar(int selected, Texture[] images, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static int Toolbar(int selected, Texture[] images, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static int Toolbar(int selected, GUIControlContent[] contents, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static int Toolbar(int selected, GUIControlContent[] contents, GUIStyle style,
                                  params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static int SelectionGrid(int selected, string[] texts, int xCount, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static int SelectionGrid(int selected, string[] texts, int xCount, GUIStyle style,
                                        params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static int SelectionGrid(int selected, Texture[] images, int xCount, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static int SelectionGrid(int selected, Texture[] images, int xCount, GUIStyle style,
                                        params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static int SelectionGrid(int selected, GUIControlContent[] contents, int xCount,
                                        params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static int SelectionGrid(int selected, GUIControlContent[] contents, int xCount, GUIStyle style,
                                        params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static float HorizontalSlider(float value, float leftValue, float rightValue,
                                             params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static float HorizontalSlider(float value, float leftValue, float rightValue, GUIStyle slider,
                                             GUIStyle thumb, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static float VerticalSlider(float value, float topValue, float bottomValue,
                                           params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static float VerticalSlider(float value, float topValue, float bottomValue, GUIStyle slider,
                                           GUIStyle thumb, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue,
                                                params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue,
                                                GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue,
                                              params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue,
                                              GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void Space(float pixels)
        {
            throw new NotImplementedException();
        }

        public static void FlexibleSpace()
        {
            throw new NotImplementedException();
        }

        public static void BeginHorizontal(params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void BeginHorizontal(GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void BeginHorizontal(string text, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void BeginHorizontal(Texture image, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void BeginHorizontal(GUIControlContent content, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void EndHorizontal()
        {
            throw new NotImplementedException();
        }

        public static void BeginVertical(params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void BeginVertical(GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void BeginVertical(string text, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void BeginVertical(Texture image, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void BeginVertical(GUIControlContent content, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void EndVertical()
        {
            throw new NotImplementedException();
        }

        public static void BeginArea(Rect screenRect)
        {
            throw new NotImplementedException();
        }

        public static void BeginArea(Rect screenRect, string text)
        {
            throw new NotImplementedException();
        }

        public static void BeginArea(Rect screenRect, Texture image)
        {
            throw new NotImplementedException();
        }

        public static void BeginArea(Rect screenRect, GUIControlContent content)
        {
            throw new NotImplementedException();
        }

        public static void BeginArea(Rect screenRect, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static void BeginArea(Rect screenRect, string text, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static void BeginArea(Rect screenRect, Texture image, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static void BeginArea(Rect screenRect, GUIControlContent content, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static void EndArea()
        {
            throw new NotImplementedException();
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle horizontalScrollbar,
                                              GUIStyle verticalScrollbar, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical, GUIStyle horizontalScrollbar,
                                              GUIStyle verticalScrollbar, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical, GUIStyle horizontalScrollbar,
                                              GUIStyle verticalScrollbar, GUIStyle background,
                                              params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static void EndScrollView()
        {
            throw new NotImplementedException();
        }

        public static void EndScrollView(bool handleScrollWheel)
        {
            throw new NotImplementedException();
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text,
                                  params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text, GUIStyle style,
                                  params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, Texture image,
                                  params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, Texture image, GUIStyle style,
                                  params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, GUIControlContent content,
                                  params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, GUIControlContent content,
                                  GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        static string DoTextField(string text, int maxLength, bool multiline, GUIStyle style, LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        static string DoPasswordField(string password, char maskChar, int maxLength, GUIStyle style,
                                      LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        static int DoToolbar(int selected, GUIControlContent[] contents, GUIStyle style, LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        static int DoSelectionGrid(int selected, GUIControlContent[] contents, int xCount, GUIStyle style,
                                   LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        static void BeginGroupCore(bool vertical, GUIControlContent content, GUIStyle style, LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        static void BeginAreaCore(Rect screenRect, GUIControlContent content, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        static Vector2 BeginScrollViewCore(Vector2 scrollPosition, bool alwaysShowHorizontal,
                                           bool alwaysShowVertical, GUIStyle horizontalScrollbar,
                                           GUIStyle verticalScrollbar, GUIStyle background, LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        static Rect DoWindow(int id, Rect screenRect, GUI.WindowFunction func, GUIControlContent content,
                             GUIStyle style, LayoutOption[] options)
        {
            throw new NotImplementedException();
        }
    }
}
