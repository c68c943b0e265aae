using System;

namespace TovakEngine
{
    // Toolbars and selection grids.
    public static partial class GUI
    {
        public static int Toolbar(Rect position, int selected, string[] texts)
        {
            throw new NotImplementedException();
        }

        public static int Toolbar(Rect position, int selected, Texture[] images)
        {
            throw new NotImplementedException();
        }

        public static int Toolbar(Rect position, int selected, GUIControlContent[] contents)
        {
            throw new NotImplementedException();
        }

        public static int Toolbar(Rect position, int selected, string[] texts, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static int Toolbar(Rect position, int selected, Texture[] images, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static int Toolbar(Rect position, int selected, GUIControlContent[] contents, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount)
        {
            throw new NotImplementedException();
        }

        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount)
        {
            throw new NotImplementedException();
        }

        public static int SelectionGrid(Rect position, int selected, GUIControlContent[] contents, int xCount)
        {
            throw new NotImplementedException();
        }

        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static int SelectionGrid(Rect position, int selected, GUIControlContent[] contents, int xCount,
                                        GUIStyle style)
        {
            throw new NotImplementedException();
        }

        internal static int DoGrid(Rect position, int selected, GUIControlContent[] contents, int xCount,
                                   GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle)
        {
            throw new NotImplementedException();
        }

        internal static void FindSegmentStyles(ref GUIStyle style, out GUIStyle firstStyle, out GUIStyle midStyle,
                                               out GUIStyle lastStyle)
        {
            throw new NotImplementedException();
        }

        internal static int GridHorizontalSpacing(int xCount, GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle,
                                                  GUIStyle lastStyle)
        {
            throw new NotImplementedException();
        }

        internal static Rect[] GridCellRects(Rect position, int count, int xCount, float cellWidth, float cellHeight,
                                             GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle,
                                             GUIStyle lastStyle)
        {
            throw new NotImplementedException();
        }

        internal static int GridCellAt(Vector2 point, Rect[] rects, bool findNearest)
        {
            throw new NotImplementedException();
        }
    }
}
