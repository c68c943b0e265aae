using System;

namespace TovakEngine
{
    // Toolbars and selection grids.
    public static partial class GUI
    {
        public static int Toolbar(Rect position, int selected, string[] texts)
        {
            return Toolbar(position, selected, GUIControlContent.ScratchArray(texts), skin.buttonStyle);
        }

        public static int Toolbar(Rect position, int selected, Texture[] images)
        {
            return Toolbar(position, selected, GUIControlContent.ScratchArray(images), skin.buttonStyle);
        }

        public static int Toolbar(Rect position, int selected, GUIControlContent[] contents)
        {
            return Toolbar(position, selected, contents, skin.buttonStyle);
        }

        public static int Toolbar(Rect position, int selected, string[] texts, GUIStyle style)
        {
            return Toolbar(position, selected, GUIControlContent.ScratchArray(texts), style);
        }

        public static int Toolbar(Rect position, int selected, Texture[] images, GUIStyle style)
        {
            return Toolbar(position, selected, GUIControlContent.ScratchArray(images), style);
        }

        public static int Toolbar(Rect position, int selected, GUIControlContent[] contents, GUIStyle style)
        {
            GUIStyle first, mid, last;
            FindSegmentStyles(ref style, out first, out mid, out last);
            return DoGrid(position, selected, contents, contents.Length, style, first, mid, last);
        }

        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount)
        {
            return SelectionGrid(position, selected, GUIControlContent.ScratchArray(texts), xCount, null);
        }

        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount)
        {
            return SelectionGrid(position, selected, GUIControlContent.ScratchArray(images), xCount, null);
        }

        public static int SelectionGrid(Rect position, int selected, GUIControlContent[] contents, int xCount)
        {
            return SelectionGrid(position, selected, contents, xCount, null);
        }

        public static int SelectionGrid(Rect position, int selected, string[] texts, int xCount, GUIStyle style)
        {
            return SelectionGrid(position, selected, GUIControlContent.ScratchArray(texts), xCount, style);
        }

        public static int SelectionGrid(Rect position, int selected, Texture[] images, int xCount, GUIStyle style)
        {
            return SelectionGrid(position, selected, GUIControlContent.ScratchArray(images), xCount, style);
        }

        public static int SelectionGrid(Rect position, int selected, GUIControlContent[] contents, int xCount,
                                        GUIStyle style)
        {
            if (style == null)
                style = skin.buttonStyle;
            return DoGrid(position, selected, contents, xCount, style, style, style, style);
        }

        internal static int DoGrid(Rect position, int selected, GUIControlContent[] contents, int xCount,
                                   GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle, GUIStyle lastStyle)
        {
            GUIUtility.RequireInsideGUIPass();
            int count = contents.Length;
            if (count == 0)
                return selected;
            int id = GUIUtility.AllocateControlID(gridHint, GUIFocusKind.Pointer, position);
            // An xCount of 0 raises the runtime's division error here, ending the pass.
            int rows = count / xCount + (count % xCount != 0 ? 1 : 0);
            float hSpacing = GridHorizontalSpacing(xCount, style, firstStyle, midStyle, lastStyle);
            float vSpacing = Mathf.Max(style.margin.top, style.margin.bottom) * (rows - 1);
            float cellWidth = (position.width - hSpacing) / xCount;
            float cellHeight = (position.height - vSpacing) / rows;
            if (style.forcedWidth != 0.0f)
                cellWidth = style.forcedWidth;
            if (style.forcedHeight != 0.0f)
                cellHeight = style.forcedHeight;
            Event evt = Event.current;
            switch (evt.TypeForControl(id))
            {
            case EventType.MouseDown:
                if (RectContains(position, evt.mousePosition) &&
                    GridCellAt(evt.mousePosition,
                               GridCellRects(position, count, xCount, cellWidth, cellHeight, style, firstStyle,
                                             midStyle, lastStyle),
                               true) != -1)
                {
                    GUIUtility.hotControl = id;
                    evt.MarkUsed();
                }
                return selected;
            case EventType.MouseDrag:
                if (GUIUtility.hotControl == id)
                    evt.MarkUsed();
                return selected;
            case EventType.MouseUp:
                if (GUIUtility.hotControl != id)
                    return selected;
                GUIUtility.hotControl = 0;
                evt.MarkUsed();
                Rect[] released = GridCellRects(position, count, xCount, cellWidth, cellHeight, style, firstStyle,
                                                midStyle, lastStyle);
                s_Changed = true;
                return GridCellAt(evt.mousePosition, released, true);
            case EventType.Repaint:
                DrawGrid(position, selected, contents, xCount, cellWidth, cellHeight, id, style, firstStyle, midStyle,
                         lastStyle);
                return selected;
            default:
                return selected;
            }
        }

        static void DrawGrid(Rect position, int selected, GUIControlContent[] contents, int xCount, float cellWidth,
                             float cellHeight, int id, GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle,
                             GUIStyle lastStyle)
        {
            int count = contents.Length;
            GUIClip.Push(position, Vector2.zero);
            Rect local = new Rect(0.0f, 0.0f, position.width, position.height);
            Rect[] rects = GridCellRects(local, count, xCount, cellWidth, cellHeight, style, firstStyle, midStyle,
                                         lastStyle);
            Event evt = Event.current;
            int hot = GUIUtility.hotControl;
            int hovered = GridCellAt(evt.mousePosition, rects, hot == id);
            if (RectContains(local, evt.mousePosition))
                GUIUtility.SetMouseUsed(true);
            bool hoverAllowed = (GUIClip.enabled || hot == id) && (hot == id || hot == 0);
            GUIStyle selectedStyle = null;
            for (int i = 0; i < count; ++i)
            {
                GUIStyle cellStyle = i == 0 ? firstStyle : midStyle;
                if (i == count - 1)
                    cellStyle = lastStyle;
                if (count == 1)
                    cellStyle = style;
                if (i == selected)
                {
                    selectedStyle = cellStyle;
                    continue;
                }
                cellStyle.Draw(rects[i], contents[i], i == hovered && hoverAllowed, hot == id && enabled, false,
                               false);
            }
            if (selected >= 0 && selected < count)
                selectedStyle.Draw(rects[selected], contents[selected], selected == hovered && hoverAllowed,
                                   hot == id || (selected == hovered && hot == 0), true, false);
            GUIClip.Pop(evt, evt.type);
        }

        internal static void FindSegmentStyles(ref GUIStyle style, out GUIStyle firstStyle, out GUIStyle midStyle,
                                               out GUIStyle lastStyle)
        {
            if (style == null)
                style = skin.buttonStyle;
            string name = style.name;
            midStyle = skin.FindStyleOrNull(name + "mid");
            if (midStyle == null)
                midStyle = style;
            firstStyle = skin.FindStyleOrNull(name + "left");
            if (firstStyle == null)
                firstStyle = midStyle;
            lastStyle = skin.FindStyleOrNull(name + "right");
            if (lastStyle == null)
                lastStyle = midStyle;
        }

        internal static int GridHorizontalSpacing(int xCount, GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle,
                                                  GUIStyle lastStyle)
        {
            if (xCount < 2)
                return 0;
            if (xCount == 2)
                return Mathf.Max(firstStyle.margin.right, lastStyle.margin.left);
            int inner = Mathf.Max(midStyle.margin.left, midStyle.margin.right);
            return Mathf.Max(firstStyle.margin.right, midStyle.margin.left) +
                   Mathf.Max(midStyle.margin.right, lastStyle.margin.left) + inner * (xCount - 3);
        }

        internal static Rect[] GridCellRects(Rect position, int count, int xCount, float cellWidth, float cellHeight,
                                             GUIStyle style, GUIStyle firstStyle, GUIStyle midStyle,
                                             GUIStyle lastStyle)
        {
            Rect[] rects = new Rect[count];
            float x = position.x;
            float y = position.y;
            int column = 0;
            GUIStyle current = count > 1 ? firstStyle : style;
            float rowStep = cellHeight + Mathf.Max(style.margin.top, style.margin.bottom);
            for (int i = 0; i < count; ++i)
            {
                double left = Math.Round((double)x);
                double right = Math.Round((double)x + cellWidth);
                rects[i] = new Rect((float)left, y, (float)(right - left), cellHeight);
                GUIStyle next = i == count - 2 ? lastStyle : midStyle;
                x += cellWidth + Mathf.Max(current.margin.right, next.margin.left);
                current = next;
                ++column;
                if (column >= xCount)
                {
                    y += rowStep;
                    x = position.x;
                    column = 0;
                }
            }
            return rects;
        }

        internal static int GridCellAt(Vector2 point, Rect[] rects, bool findNearest)
        {
            for (int i = 0; i < rects.Length; ++i)
                if (RectContains(rects[i], point))
                    return i;
            if (!findNearest)
                return -1;
            float best = 10000000.0f;
            int found = -1;
            for (int i = 0; i < rects.Length; ++i)
            {
                Rect r = rects[i];
                float dx = Mathf.Clamp(point.x, r.x, r.xMax) - point.x;
                float dy = Mathf.Clamp(point.y, r.y, r.yMax) - point.y;
                float distance = dx * dx + dy * dy;
                if (distance < best)
                {
                    best = distance;
                    found = i;
                }
            }
            return found;
        }
    }
}
