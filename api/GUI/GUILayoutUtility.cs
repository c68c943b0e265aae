using System;
using System.Collections.Generic;

// Some fields are read and written only by members still to be built.
#pragma warning disable 0169, 0414, 0649

namespace TovakEngine
{
    public enum LayoutOptionType
    {
        FixedWidth = 0,
        FixedHeight = 1,
        MinimumWidth = 2,
        MaximumWidth = 3,
        MinimumHeight = 4,
        MaximumHeight = 5,
        StretchWidth = 6,
        StretchHeight = 7,
        Spacing = 13,
    }

    // One sizing request of an automatically laid-out control: a float for the size types, an
    // int for the stretch and spacing types.
    public sealed class LayoutOption
    {
        internal LayoutOptionType optionType;
        internal object value;

        internal LayoutOption(LayoutOptionType type, object value)
        {
            optionType = type;
            this.value = value;
        }
    }

    // One entry of a layout tree: the size needs of a control and its placed rectangle.
    internal class LayoutEntry
    {
        GUIStyle m_Style;
        public float minWidth;
        public float maxWidth;
        public float minHeight;
        public float maxHeight;
        public Rect rect;
        public int stretchWidth;
        public int stretchHeight;

        internal static readonly Rect kPlaceholderRect = new Rect(0.0f, 0.0f, 1.0f, 1.0f);
        protected static int dumpIndent;

        public GUIStyle style
        {
            get { return m_Style; }
            set { m_Style = value; ApplyStyle(value); }
        }

        public virtual GUIEdgeInsets margin { get { return m_Style.margin; } }

        public LayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            rect = new Rect(0.0f, 0.0f, 0.0f, 0.0f);
            this.style = style ?? GUIStyle.GUIStyleNone;
        }

        // A null style would fail at the first margin read: it is the empty style here as well.
        public LayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                           LayoutOption[] options)
            : this(minWidth, maxWidth, minHeight, maxHeight, style)
        {
            ApplyOptions(options);
        }

        public virtual void MeasureWidth()
        {
        }

        public virtual void MeasureHeight()
        {
        }

        public virtual void PlaceHorizontal(float x, float width)
        {
            rect.x = x;
            rect.width = width;
        }

        public virtual void PlaceVertical(float y, float height)
        {
            rect.y = y;
            rect.height = height;
        }

        protected virtual void ApplyStyle(GUIStyle style)
        {
            stretchWidth = style.forcedWidth == 0.0f && style.expandWidth ? 1 : 0;
            stretchHeight = style.forcedHeight == 0.0f && style.expandHeight ? 1 : 0;
        }

        public virtual void ApplyOptions(LayoutOption[] options)
        {
            if (options == null)
                return;
            foreach (LayoutOption option in options)
            {
                switch (option.optionType)
                {
                case LayoutOptionType.FixedWidth:
                    minWidth = maxWidth = Convert.ToSingle(option.value);
                    stretchWidth = 0;
                    break;
                case LayoutOptionType.FixedHeight:
                    minHeight = maxHeight = Convert.ToSingle(option.value);
                    stretchHeight = 0;
                    break;
                case LayoutOptionType.MinimumWidth:
                    minWidth = Convert.ToSingle(option.value);
                    if (maxWidth < minWidth)
                        maxWidth = minWidth;
                    break;
                case LayoutOptionType.MaximumWidth:
                    maxWidth = Convert.ToSingle(option.value);
                    if (minWidth > maxWidth)
                        minWidth = maxWidth;
                    stretchWidth = 0;
                    break;
                case LayoutOptionType.MinimumHeight:
                    minHeight = Convert.ToSingle(option.value);
                    if (maxHeight < minHeight)
                        maxHeight = minHeight;
                    break;
                case LayoutOptionType.MaximumHeight:
                    maxHeight = Convert.ToSingle(option.value);
                    if (minHeight > maxHeight)
                        minHeight = maxHeight;
                    stretchHeight = 0;
                    break;
                case LayoutOptionType.StretchWidth:
                    stretchWidth = Convert.ToInt32(option.value);
                    break;
                case LayoutOptionType.StretchHeight:
                    stretchHeight = Convert.ToInt32(option.value);
                    break;
                }
            }
            if (maxWidth != 0.0f && maxWidth < minWidth)
                maxWidth = minWidth;
            if (maxHeight != 0.0f && maxHeight < minHeight)
                maxHeight = minHeight;
        }

        internal bool IsSpace()
        {
            return GUILayoutUtility.IsSpaceStyle(m_Style);
        }

        public override string ToString()
        {
            string indent = new string(' ', dumpIndent);
            string name = m_Style != null ? m_Style.name : "(no style)";
            return indent + name + " " + rect.x + "-" + (rect.x + rect.width) + ", " + rect.y + "-" +
                   (rect.y + rect.height) + "   w " + minWidth + "-" + maxWidth + (stretchWidth != 0 ? "+" : "") +
                   ", h " + minHeight + "-" + maxHeight + (stretchHeight != 0 ? "+" : "");
        }
    }

    // An entry holding child entries, stacked vertically or horizontally.
    internal class LayoutGroup : LayoutEntry
    {
        public List<LayoutEntry> entries = new List<LayoutEntry>();
        public GUIEdgeInsets ownMargin = new GUIEdgeInsets();
        public bool isVertical = true;
        public bool resetCoords;
        public float spacing;
        public bool isWindow;
        public int windowID = -1;
        public int cursor;
        protected int stretchableCountX = 100;
        protected int stretchableCountY = 100;
        protected bool absorbsHorizontalMargins;
        protected bool absorbsVerticalMargins;
        protected float childMinWidth = 100.0f;
        protected float childMaxWidth = 100.0f;
        protected float childMinHeight = 100.0f;
        protected float childMaxHeight = 100.0f;

        public override GUIEdgeInsets margin { get { return ownMargin; } }

        public LayoutGroup() : base(0.0f, 0.0f, 0.0f, 0.0f, null)
        {
        }

        public LayoutGroup(GUIStyle style, LayoutOption[] options) : base(0.0f, 0.0f, 0.0f, 0.0f, style)
        {
            if (options != null)
                ApplyOptions(options);
            CopyMargin(this.style);
        }

        void CopyMargin(GUIStyle source)
        {
            if (ownMargin == null)
                ownMargin = new GUIEdgeInsets();
            GUIEdgeInsets m = source.margin;
            ownMargin.left = m.left;
            ownMargin.right = m.right;
            ownMargin.top = m.top;
            ownMargin.bottom = m.bottom;
        }

        protected override void ApplyStyle(GUIStyle style)
        {
            base.ApplyStyle(style);
            CopyMargin(style);
        }

        public override void ApplyOptions(LayoutOption[] options)
        {
            if (options == null)
                return;
            base.ApplyOptions(options);
            foreach (LayoutOption option in options)
            {
                switch (option.optionType)
                {
                case LayoutOptionType.FixedWidth:
                case LayoutOptionType.MinimumWidth:
                case LayoutOptionType.MaximumWidth:
                    absorbsVerticalMargins = true;
                    break;
                case LayoutOptionType.FixedHeight:
                case LayoutOptionType.MinimumHeight:
                case LayoutOptionType.MaximumHeight:
                    absorbsHorizontalMargins = true;
                    break;
                case LayoutOptionType.Spacing:
                    spacing = Convert.ToInt32(option.value);
                    break;
                }
            }
        }

        bool Styled()
        {
            return style != GUIStyle.GUIStyleNone;
        }

        public override void MeasureWidth()
        {
            GUIEdgeInsets padding = style.padding;
            if (entries.Count == 0)
            {
                minWidth = maxWidth = padding.left + padding.right;
                return;
            }
            childMinWidth = childMaxWidth = 0.0f;
            stretchableCountX = 0;
            int leftMargin = 0, rightMargin = 0;
            if (isVertical)
            {
                bool first = true;
                foreach (LayoutEntry child in entries)
                {
                    child.MeasureWidth();
                    GUIEdgeInsets m = child.margin;
                    if (!child.IsSpace())
                    {
                        leftMargin = first ? m.left : Mathf.Min(m.left, leftMargin);
                        rightMargin = first ? m.right : Mathf.Min(m.right, rightMargin);
                        first = false;
                        childMinWidth = Mathf.Max(child.minWidth + m.left + m.right, childMinWidth);
                        childMaxWidth = Mathf.Max(child.maxWidth + m.left + m.right, childMaxWidth);
                    }
                    stretchableCountX += child.stretchWidth;
                }
                childMinWidth -= leftMargin + rightMargin;
                childMaxWidth -= leftMargin + rightMargin;
            }
            else
            {
                int lastMargin = 0;
                bool first = true;
                foreach (LayoutEntry child in entries)
                {
                    child.MeasureWidth();
                    GUIEdgeInsets m = child.margin;
                    if (!child.IsSpace())
                    {
                        int between = first ? 0 : Mathf.Max(lastMargin, m.left);
                        first = false;
                        childMinWidth += child.minWidth + spacing + between;
                        childMaxWidth += child.maxWidth + spacing + between;
                        lastMargin = m.right;
                    }
                    else
                    {
                        childMinWidth += child.minWidth;
                        childMaxWidth += child.maxWidth;
                    }
                    stretchableCountX += child.stretchWidth;
                }
                childMinWidth -= spacing;
                childMaxWidth -= spacing;
                leftMargin = entries[0].margin.left;
                rightMargin = lastMargin;
            }
            float leftEdge, rightEdge;
            if (Styled() || absorbsHorizontalMargins)
            {
                leftEdge = Mathf.Max(padding.left, leftMargin);
                rightEdge = Mathf.Max(padding.right, rightMargin);
            }
            else
            {
                ownMargin.left = leftMargin;
                ownMargin.right = rightMargin;
                leftEdge = rightEdge = 0.0f;
            }
            minWidth = Mathf.Max(minWidth, childMinWidth + leftEdge + rightEdge);
            if (maxWidth == 0.0f)
            {
                stretchWidth += stretchableCountX + (style.expandWidth ? 1 : 0);
                maxWidth = childMaxWidth + leftEdge + rightEdge;
            }
            else
            {
                stretchWidth = 0;
            }
            maxWidth = Mathf.Max(maxWidth, minWidth);
            if (style.forcedWidth != 0.0f)
            {
                minWidth = maxWidth = style.forcedWidth;
                stretchWidth = 0;
            }
        }

        public override void MeasureHeight()
        {
            GUIEdgeInsets padding = style.padding;
            if (entries.Count == 0)
            {
                minHeight = maxHeight = padding.top + padding.bottom;
                return;
            }
            childMinHeight = childMaxHeight = 0.0f;
            stretchableCountY = 0;
            int topMargin = 0, bottomMargin = 0;
            if (isVertical)
            {
                int lastMargin = 0;
                bool first = true;
                foreach (LayoutEntry child in entries)
                {
                    child.MeasureHeight();
                    GUIEdgeInsets m = child.margin;
                    if (!child.IsSpace())
                    {
                        int between = first ? 0 : Mathf.Max(lastMargin, m.top);
                        first = false;
                        childMinHeight += child.minHeight + spacing + between;
                        childMaxHeight += child.maxHeight + spacing + between;
                        lastMargin = m.bottom;
                    }
                    else
                    {
                        childMinHeight += child.minHeight;
                        childMaxHeight += child.maxHeight;
                    }
                    stretchableCountY += child.stretchHeight;
                }
                childMinHeight -= spacing;
                childMaxHeight -= spacing;
                topMargin = entries[0].margin.top;
                bottomMargin = lastMargin;
            }
            else
            {
                bool first = true;
                foreach (LayoutEntry child in entries)
                {
                    child.MeasureHeight();
                    GUIEdgeInsets m = child.margin;
                    if (!child.IsSpace())
                    {
                        topMargin = first ? m.top : Mathf.Min(m.top, topMargin);
                        bottomMargin = first ? m.bottom : Mathf.Min(m.bottom, bottomMargin);
                        first = false;
                        childMinHeight = Mathf.Max(child.minHeight, childMinHeight);
                        childMaxHeight = Mathf.Max(child.maxHeight, childMaxHeight);
                    }
                    stretchableCountY += child.stretchHeight;
                }
            }
            float topEdge, bottomEdge;
            if (Styled() || absorbsVerticalMargins)
            {
                topEdge = Mathf.Max(padding.top, topMargin);
                bottomEdge = Mathf.Max(padding.bottom, bottomMargin);
            }
            else
            {
                ownMargin.top = topMargin;
                ownMargin.bottom = bottomMargin;
                topEdge = bottomEdge = 0.0f;
            }
            minHeight = Mathf.Max(minHeight, childMinHeight + topEdge + bottomEdge);
            if (maxHeight == 0.0f)
            {
                stretchHeight += stretchableCountY + (style.expandHeight ? 1 : 0);
                maxHeight = childMaxHeight + topEdge + bottomEdge;
            }
            else
            {
                stretchHeight = 0;
            }
            maxHeight = Mathf.Max(maxHeight, minHeight);
            if (style.forcedHeight != 0.0f)
            {
                minHeight = maxHeight = style.forcedHeight;
                stretchHeight = 0;
            }
        }

        public override void PlaceHorizontal(float x, float width)
        {
            base.PlaceHorizontal(x, width);
            if (resetCoords)
                x = 0.0f;
            GUIEdgeInsets padding = style.padding;
            if (!isVertical)
            {
                PlaceAlong(x, width, padding.left, padding.right, true);
                return;
            }
            if (Styled())
            {
                foreach (LayoutEntry child in entries)
                {
                    GUIEdgeInsets m = child.margin;
                    float left = Mathf.Max(m.left, padding.left);
                    PlaceAcross(child, x + left, width - Mathf.Max(m.right, padding.right) - left, true);
                }
            }
            else
            {
                float x1 = x - ownMargin.left;
                float width1 = width + ownMargin.left + ownMargin.right;
                foreach (LayoutEntry child in entries)
                {
                    GUIEdgeInsets m = child.margin;
                    PlaceAcross(child, x1 + m.left, width1 - m.left - m.right, true);
                }
            }
        }

        public override void PlaceVertical(float y, float height)
        {
            base.PlaceVertical(y, height);
            if (entries.Count == 0)
                return;
            if (resetCoords)
                y = 0.0f;
            GUIEdgeInsets padding = style.padding;
            if (isVertical)
            {
                PlaceAlong(y, height, padding.top, padding.bottom, false);
                return;
            }
            if (Styled())
            {
                foreach (LayoutEntry child in entries)
                {
                    GUIEdgeInsets m = child.margin;
                    float top = Mathf.Max(m.top, padding.top);
                    PlaceAcross(child, y + top, height - Mathf.Max(m.bottom, padding.bottom) - top, false);
                }
            }
            else
            {
                float y1 = y - ownMargin.top;
                float height1 = height + ownMargin.top + ownMargin.bottom;
                foreach (LayoutEntry child in entries)
                {
                    GUIEdgeInsets m = child.margin;
                    PlaceAcross(child, y1 + m.top, height1 - m.top - m.bottom, false);
                }
            }
        }

        // A child across the flow: a stretching one takes the whole extent, others stay in range.
        static void PlaceAcross(LayoutEntry child, float position, float extent, bool horizontal)
        {
            if (horizontal)
                child.PlaceHorizontal(position, child.stretchWidth != 0 ? extent
                                                                         : Mathf.Clamp(extent, child.minWidth,
                                                                                       child.maxWidth));
            else
                child.PlaceVertical(position, child.stretchHeight != 0 ? extent
                                                                        : Mathf.Clamp(extent, child.minHeight,
                                                                                      child.maxHeight));
        }

        // Children along the flow: each moves the same fraction from its minimum to its maximum,
        // then the stretching ones share what is left; positions add up unrounded and each child
        // gets its own rounded.
        void PlaceAlong(float position, float extent, int startPadding, int endPadding, bool horizontal)
        {
            int count = entries.Count;
            if (Styled())
            {
                float startEdge = startPadding, endEdge = endPadding;
                if (count > 0)
                {
                    GUIEdgeInsets first = entries[0].margin, last = entries[count - 1].margin;
                    startEdge = Mathf.Max(startEdge, horizontal ? first.left : first.top);
                    endEdge = Mathf.Max(endEdge, horizontal ? last.right : last.bottom);
                }
                position += startEdge;
                extent -= startEdge + endEdge;
            }
            float childMin = horizontal ? childMinWidth : childMinHeight;
            float childMax = horizontal ? childMaxWidth : childMaxHeight;
            int stretchable = horizontal ? stretchableCountX : stretchableCountY;
            float available = extent - spacing * (count - 1);
            float t = childMin == childMax ? 0.0f : Mathf.Clamp((available - childMin) / (childMax - childMin), 0.0f, 1.0f);
            float extra = available > childMax && stretchable > 0 ? (available - childMax) / stretchable : 0.0f;
            int lastMargin = 0;
            bool firstChild = true;
            foreach (LayoutEntry child in entries)
            {
                float low = horizontal ? child.minWidth : child.minHeight;
                float high = horizontal ? child.maxWidth : child.maxHeight;
                float size = low + (high - low) * t + extra * (horizontal ? child.stretchWidth : child.stretchHeight);
                if (!child.IsSpace())
                {
                    GUIEdgeInsets m = child.margin;
                    int leading = firstChild ? 0 : (horizontal ? m.left : m.top);
                    firstChild = false;
                    position += Mathf.Max(lastMargin, leading);
                    lastMargin = horizontal ? m.right : m.bottom;
                }
                if (horizontal)
                    child.PlaceHorizontal(Mathf.Round(position), Mathf.Round(size));
                else
                    child.PlaceVertical(Mathf.Round(position), Mathf.Round(size));
                position += size + spacing;
            }
        }

        public void Add(LayoutEntry entry)
        {
            entries.Add(entry);
        }

        public void ResetCursor()
        {
            cursor = 0;
        }

        ArgumentException PastTheEnd()
        {
            return new ArgumentException(string.Format(
                "GUILayout: entry {0} of {1} requested in a {2} event; the calls differ from the Layout event", cursor,
                entries.Count, Event.current.type));
        }

        public LayoutEntry GetNext()
        {
            if (cursor >= entries.Count)
                throw PastTheEnd();
            return entries[cursor++];
        }

        public Rect PeekNext()
        {
            if (cursor >= entries.Count)
                throw PastTheEnd();
            return entries[cursor].rect;
        }

        public Rect GetLast()
        {
            if (cursor == 0)
            {
                Debug.LogErrorWithContext("GUILayout: GetLastRect was called before any control of its group in a " +
                                          Event.current.type + " event", null);
                return kPlaceholderRect;
            }
            if (cursor > entries.Count)
            {
                Debug.LogErrorWithContext(string.Format("GUILayout: entry {0} of {1} requested in a {2} event",
                                                        cursor, entries.Count, Event.current.type), null);
                return kPlaceholderRect;
            }
            return entries[cursor - 1].rect;
        }

        public override string ToString()
        {
            string text = base.ToString() + " spacing " + spacing + "\n";
            dumpIndent += 4;
            try
            {
                foreach (LayoutEntry child in entries)
                    text += child.ToString() + "\n";
            }
            finally
            {
                dumpIndent -= 4;
            }
            return text;
        }
    }

    // The content of a scroll view: measured like a group, reported small to its parent.
    internal sealed class ScrollLayoutGroup : LayoutGroup
    {
        public GUIStyle horizontalScrollbar;
        public GUIStyle verticalScrollbar;
        public float calcMinWidth;
        public float calcMaxWidth;
        public float calcMinHeight;
        public float calcMaxHeight;
        public float clientWidth;
        public float clientHeight;
        public bool allowHorizontalScroll = true;
        public bool allowVerticalScroll = true;
        public bool needsHorizontalScrollbar;
        public bool needsVerticalScrollbar;

        public override void MeasureWidth()
        {
            float givenMin = minWidth, givenMax = maxWidth;
            if (allowHorizontalScroll)
                minWidth = maxWidth = 0.0f;
            base.MeasureWidth();
            calcMinWidth = minWidth;
            calcMaxWidth = maxWidth;
            if (!allowHorizontalScroll)
                return;
            minWidth = Mathf.Min(minWidth, 32.0f);
            if (givenMin != 0.0f)
                minWidth = givenMin;
            if (givenMax != 0.0f)
            {
                maxWidth = givenMax;
                stretchWidth = 0;
            }
        }

        public override void PlaceHorizontal(float x, float width)
        {
            float contentWidth = needsVerticalScrollbar
                                     ? width - verticalScrollbar.forcedWidth - verticalScrollbar.margin.left
                                     : width;
            if (allowHorizontalScroll && contentWidth < calcMinWidth)
            {
                needsHorizontalScrollbar = true;
                minWidth = calcMinWidth;
                maxWidth = calcMaxWidth;
                base.PlaceHorizontal(x, calcMinWidth);
                rect.width = width;
                clientWidth = calcMinWidth;
                return;
            }
            needsHorizontalScrollbar = false;
            if (allowHorizontalScroll)
            {
                minWidth = calcMinWidth;
                maxWidth = calcMaxWidth;
            }
            base.PlaceHorizontal(x, contentWidth);
            rect.width = width;
            clientWidth = contentWidth;
        }

        public override void MeasureHeight()
        {
            float givenMin = minHeight, givenMax = maxHeight;
            if (allowVerticalScroll)
                minHeight = maxHeight = 0.0f;
            base.MeasureHeight();
            calcMinHeight = minHeight;
            calcMaxHeight = maxHeight;
            if (needsHorizontalScrollbar)
            {
                float bar = horizontalScrollbar.forcedHeight + horizontalScrollbar.margin.top;
                minHeight += bar;
                maxHeight += bar;
            }
            if (!allowVerticalScroll)
                return;
            minHeight = Mathf.Min(minHeight, 32.0f);
            if (givenMin != 0.0f)
                minHeight = givenMin;
            if (givenMax != 0.0f)
            {
                maxHeight = givenMax;
                stretchHeight = 0;
            }
        }

        public override void PlaceVertical(float y, float height)
        {
            float contentHeight = needsHorizontalScrollbar
                                      ? height - (horizontalScrollbar.forcedHeight + horizontalScrollbar.margin.top)
                                      : height;
            if (allowVerticalScroll && contentHeight < calcMinHeight)
            {
                if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
                {
                    // The vertical bar narrows the content: place it again and measure its height
                    // with the horizontal bar it may now need.
                    clientWidth = rect.width - verticalScrollbar.forcedWidth - verticalScrollbar.margin.left;
                    if (clientWidth < calcMinWidth)
                        clientWidth = calcMinWidth;
                    float width = rect.width;
                    PlaceHorizontal(rect.x, clientWidth);
                    MeasureHeight();
                    rect.width = width;
                }
                float savedMin = minHeight, savedMax = maxHeight;
                minHeight = calcMinHeight;
                maxHeight = calcMaxHeight;
                base.PlaceVertical(y, calcMinHeight);
                minHeight = savedMin;
                maxHeight = savedMax;
                rect.height = height;
                clientHeight = calcMinHeight;
                return;
            }
            if (allowVerticalScroll)
            {
                minHeight = calcMinHeight;
                maxHeight = calcMaxHeight;
            }
            base.PlaceVertical(y, contentHeight);
            rect.height = height;
            clientHeight = contentHeight;
        }
    }

    // Word-wrapped content: its height follows its placed width.
    internal sealed class WrappingContentEntry : LayoutEntry
    {
        public GUIControlContent content;
        public float forcedMinHeight;
        public float forcedMaxHeight;

        public WrappingContentEntry(GUIStyle style, GUIControlContent content, LayoutOption[] options) : base(0.0f,
                                    0.0f, 0.0f, 0.0f, style)
        {
            this.content = new GUIControlContent(content);
            ApplyOptions(options);
            forcedMinHeight = minHeight;
            forcedMaxHeight = maxHeight;
        }

        public override void MeasureWidth()
        {
            if (minWidth != 0.0f && maxWidth != 0.0f)
                return;
            float low, high;
            style.CalcMinMaxWidth(content, out low, out high);
            if (minWidth == 0.0f)
                minWidth = low;
            if (maxWidth == 0.0f)
                maxWidth = high;
        }

        public override void MeasureHeight()
        {
            if (forcedMinHeight != 0.0f && forcedMaxHeight != 0.0f)
                return;
            float height = style.CalcHeight(content, rect.width);
            minHeight = forcedMinHeight == 0.0f ? height : forcedMinHeight;
            maxHeight = forcedMaxHeight == 0.0f ? height : forcedMaxHeight;
        }
    }

    // An entry of fixed width-to-height ratio.
    internal sealed class AspectEntry : LayoutEntry
    {
        public float aspect;

        public AspectEntry(float aspect, LayoutOption[] options) : base(0.0f, 0.0f, 0.0f, 0.0f, null)
        {
            this.aspect = aspect;
            ApplyOptions(options);
        }

        public override void MeasureHeight()
        {
            minHeight = maxHeight = rect.width / aspect;
        }
    }

    // A grid of equal cells, sized once when it is made.
    internal sealed class GridEntry : LayoutEntry
    {
        public int cellCount;
        public int xCount;
        public float minCellWidth = -1.0f;
        public float maxCellWidth = -1.0f;
        public float minCellHeight = -1.0f;
        public float maxCellHeight = -1.0f;

        public int rows { get { return cellCount / xCount + (cellCount % xCount != 0 ? 1 : 0); } }

        public GridEntry(GUIControlContent[] contents, int xCount, GUIStyle style,
                         LayoutOption[] options) : base(0.0f, 0.0f, 0.0f, 0.0f, null)
        {
            cellCount = contents.Length;
            this.xCount = xCount;
            this.style = style;
            ApplyOptions(options);
            if (xCount == 0 || cellCount == 0)
                return;
            GUIEdgeInsets m = style.margin;
            int hGaps = Mathf.Max(m.left, m.right) * (xCount - 1);
            int vGaps = Mathf.Max(m.top, m.bottom) * (rows - 1);
            if (style.forcedWidth != 0.0f)
                minCellWidth = maxCellWidth = style.forcedWidth;
            if (style.forcedHeight != 0.0f)
                minCellHeight = maxCellHeight = style.forcedHeight;
            if (minCellWidth == -1.0f)
            {
                if (minWidth != 0.0f)
                    minCellWidth = (minWidth - hGaps) / xCount;
                if (maxWidth != 0.0f)
                    maxCellWidth = (maxWidth - hGaps) / xCount;
            }
            if (minCellHeight == -1.0f)
            {
                if (minHeight != 0.0f)
                    minCellHeight = (minHeight - vGaps) / rows;
                if (maxHeight != 0.0f)
                    maxCellHeight = (maxHeight - vGaps) / rows;
            }
            if (minCellWidth == -1.0f || maxCellWidth == -1.0f || minCellHeight == -1.0f || maxCellHeight == -1.0f)
            {
                float w = 0.0f, h = 0.0f;
                foreach (GUIControlContent content in contents)
                {
                    Vector2 size = style.CalcSize(content);
                    w = Mathf.Max(w, size.x);
                    h = Mathf.Max(h, size.y);
                }
                if (minCellWidth == -1.0f)
                    minCellWidth = maxCellWidth != -1.0f ? Mathf.Min(w, maxCellWidth) : w;
                if (maxCellWidth == -1.0f)
                    maxCellWidth = minCellWidth != -1.0f ? Mathf.Max(w, minCellWidth) : w;
                if (minCellHeight == -1.0f)
                    minCellHeight = maxCellHeight != -1.0f ? Mathf.Min(h, maxCellHeight) : h;
                if (maxCellHeight == -1.0f)
                    maxCellHeight = minCellHeight != -1.0f ? Mathf.Max(h, minCellHeight) : h;
            }
            minWidth = minCellWidth * xCount + hGaps;
            maxWidth = maxCellWidth * xCount + hGaps;
            minHeight = minCellHeight * rows + vGaps;
            maxHeight = maxCellHeight * rows + vGaps;
        }
    }

    // One stored layout: the innermost open group, the stack of open groups and the free areas.
    internal sealed class CachedLayout
    {
        public LayoutGroup topLevel;
        public Stack<LayoutGroup> groupStack;
        public LayoutGroup freeGroups;

        public CachedLayout()
        {
            topLevel = new LayoutGroup();
            groupStack = new Stack<LayoutGroup>();
            groupStack.Push(topLevel);
            freeGroups = new LayoutGroup();
        }
    }

    // The stored layout trees, per script instance and per window, and the operations that
    // build, walk and lay them out.
    public static class GUILayoutUtility
    {
        static readonly Dictionary<int, CachedLayout> s_ScriptLayouts = new Dictionary<int, CachedLayout>();
        static readonly Dictionary<int, CachedLayout> s_WindowLayouts = new Dictionary<int, CachedLayout>();
        static readonly CachedLayout s_ActiveLayout = new CachedLayout();
        static GUIStyle s_SpaceStyle;

        // Called by the engine whenever every stored layout is to be dropped.
        internal static void ClearCachedLayouts()
        {
            s_ScriptLayouts.Clear();
            s_WindowLayouts.Clear();
        }

        internal static CachedLayout SelectLayout(int id, bool isWindow)
        {
            Dictionary<int, CachedLayout> table = isWindow ? s_WindowLayouts : s_ScriptLayouts;
            CachedLayout layout;
            if (!table.TryGetValue(id, out layout))
            {
                layout = new CachedLayout();
                table[id] = layout;
            }
            s_ActiveLayout.topLevel = layout.topLevel;
            s_ActiveLayout.groupStack = layout.groupStack;
            s_ActiveLayout.freeGroups = layout.freeGroups;
            return layout;
        }

        // The window passes keep the layout selected before them.
        internal static void SaveActiveLayout(out LayoutGroup topLevel, out Stack<LayoutGroup> groupStack,
                                              out LayoutGroup freeGroups)
        {
            topLevel = s_ActiveLayout.topLevel;
            groupStack = s_ActiveLayout.groupStack;
            freeGroups = s_ActiveLayout.freeGroups;
        }

        internal static void RestoreActiveLayout(LayoutGroup topLevel, Stack<LayoutGroup> groupStack,
                                                 LayoutGroup freeGroups)
        {
            s_ActiveLayout.topLevel = topLevel;
            s_ActiveLayout.groupStack = groupStack;
            s_ActiveLayout.freeGroups = freeGroups;
        }

        static EventType CurrentType()
        {
            return Event.current.type;
        }

        // A layout event starts a new tree; other events walk the stored one.
        static void StartTree(CachedLayout layout, LayoutGroup root)
        {
            layout.topLevel = s_ActiveLayout.topLevel = root;
            layout.groupStack.Clear();
            layout.groupStack.Push(root);
            s_ActiveLayout.groupStack = layout.groupStack;
            layout.freeGroups = s_ActiveLayout.freeGroups = new LayoutGroup();
        }

        internal static void BeginLayout(int instanceID)
        {
            CachedLayout layout = SelectLayout(instanceID, false);
            if (CurrentType() == EventType.Layout)
                StartTree(layout, new LayoutGroup());
        }

        public static void BeginWindowLayout(int windowID, GUIStyle style, LayoutOption[] options)
        {
            CachedLayout layout = SelectLayout(windowID, true);
            if (CurrentType() != EventType.Layout)
                return;
            LayoutGroup root = new LayoutGroup();
            root.style = style;
            // Only a laid-out window's own call marks the root as a window, so a plain window
            // keeps the rectangle it was declared with.
            root.windowID = windowID;
            if (options != null)
                root.ApplyOptions(options);
            StartTree(layout, root);
        }

        internal static void FinishLayout()
        {
            if (CurrentType() == EventType.Layout)
                LayoutCurrent();
        }

        internal static void LayoutCurrent()
        {
            LayoutGroup root = s_ActiveLayout.topLevel;
            if (root.windowID == -1)
            {
                root.MeasureWidth();
                root.PlaceHorizontal(0.0f, Mathf.Min(Screen.width, root.maxWidth));
                root.MeasureHeight();
                root.PlaceVertical(0.0f, Mathf.Min(Screen.height, root.maxHeight));
            }
            else
            {
                LayoutSingleGroup(root);
            }
            LayoutFreeGroups(s_ActiveLayout.freeGroups);
        }

        internal static void LayoutFullScreen()
        {
            LayoutGroup root = s_ActiveLayout.topLevel;
            root.MeasureWidth();
            root.PlaceHorizontal(0.0f, Screen.width);
            root.MeasureHeight();
            root.PlaceVertical(0.0f, Screen.height);
            LayoutFreeGroups(s_ActiveLayout.freeGroups);
        }

        internal static float LayoutToWidth(float width)
        {
            LayoutGroup root = s_ActiveLayout.topLevel;
            if (root == null)
                return 0.0f;
            if (root.windowID != -1)
            {
                LayoutSingleGroup(root);
                return 0.0f;
            }
            root.MeasureWidth();
            root.PlaceHorizontal(0.0f, width);
            root.MeasureHeight();
            root.PlaceVertical(0.0f, Mathf.Min(Screen.height, root.maxHeight));
            float height = root.minHeight;
            LayoutFreeGroups(s_ActiveLayout.freeGroups);
            return height;
        }

        internal static void LayoutFreeGroups(LayoutGroup holder)
        {
            foreach (LayoutEntry group in holder.entries)
                LayoutSingleGroup((LayoutGroup)group);
            holder.ResetCursor();
        }

        internal static void LayoutSingleGroup(LayoutGroup group)
        {
            if (!group.isWindow)
            {
                float lowWidth = group.minWidth, highWidth = group.maxWidth;
                group.MeasureWidth();
                group.PlaceHorizontal(group.rect.x, Mathf.Clamp(group.maxWidth, lowWidth, highWidth));
                float lowHeight = group.minHeight, highHeight = group.maxHeight;
                group.MeasureHeight();
                group.PlaceVertical(group.rect.y, Mathf.Clamp(group.maxHeight, lowHeight, highHeight));
                return;
            }
            // A window the list no longer holds keeps the measured rectangles ("Get" logs it).
            GUIWindow window = GUIWindowList.currentList.Get(group.windowID);
            if (window == null)
                return;
            group.MeasureWidth();
            group.PlaceHorizontal(window.rect.x, Mathf.Clamp(window.rect.width, group.minWidth, group.maxWidth));
            group.MeasureHeight();
            group.PlaceVertical(window.rect.y, Mathf.Clamp(window.rect.height, group.minHeight, group.maxHeight));
            if (window.rect != group.rect)
            {
                window.rect = group.rect;
                window.moved = true;
            }
        }

        internal static LayoutGroup CreateGroup(Type groupType)
        {
            if (groupType == null || !typeof(LayoutGroup).IsAssignableFrom(groupType))
                throw new ArgumentException("GUILayout: " + (groupType == null ? "null" : groupType.Name) +
                                            " is not a layout group class");
            return (LayoutGroup)Activator.CreateInstance(groupType, true);
        }

        static LayoutGroup FetchGroup(LayoutGroup from)
        {
            LayoutGroup group = from.GetNext() as LayoutGroup;
            if (group == null)
                throw new ArgumentException("GUILayout: a group was expected in a " + CurrentType() + " event");
            group.ResetCursor();
            return group;
        }

        static LayoutGroup PushGroup(LayoutGroup group)
        {
            s_ActiveLayout.groupStack.Push(group);
            s_ActiveLayout.topLevel = group;
            return group;
        }

        internal static LayoutGroup OpenGroup(GUIStyle style, LayoutOption[] options, Type groupType)
        {
            EventType type = CurrentType();
            LayoutGroup group;
            if (type == EventType.Layout || type == EventType.Used)
            {
                group = CreateGroup(groupType);
                group.style = style;
                if (options != null)
                    group.ApplyOptions(options);
                s_ActiveLayout.topLevel.Add(group);
            }
            else
            {
                group = FetchGroup(s_ActiveLayout.topLevel);
            }
            return PushGroup(group);
        }

        internal static void CloseGroup()
        {
            s_ActiveLayout.groupStack.Pop();
            s_ActiveLayout.topLevel = s_ActiveLayout.groupStack.Peek();
        }

        internal static LayoutGroup OpenArea(GUIStyle style, Type groupType)
        {
            EventType type = CurrentType();
            LayoutGroup group;
            if (type == EventType.Layout || type == EventType.Used)
            {
                group = CreateGroup(groupType);
                group.style = style;
                s_ActiveLayout.freeGroups.Add(group);
            }
            else
            {
                group = FetchGroup(s_ActiveLayout.freeGroups);
            }
            return PushGroup(group);
        }

        internal static LayoutGroup topLevelGroup { get { return s_ActiveLayout.topLevel; } }

        internal static GUIStyle spaceStyle
        {
            get
            {
                if (s_SpaceStyle == null)
                    s_SpaceStyle = new GUIStyle();
                s_SpaceStyle.expandWidth = false;
                return s_SpaceStyle;
            }
        }

        internal static bool IsSpaceStyle(GUIStyle style)
        {
            return style != null && ReferenceEquals(style, s_SpaceStyle);
        }

        public static Rect GetRect(GUIControlContent content, GUIStyle style)
        {
            return GetRect(content, style, null);
        }

        public static Rect GetRect(GUIControlContent content, GUIStyle style, params LayoutOption[] options)
        {
            GUIUtility.RequireInsideGUIPass();
            EventType type = CurrentType();
            if (type == EventType.Layout)
            {
                if (style.heightDependsOnWidth)
                {
                    s_ActiveLayout.topLevel.Add(new WrappingContentEntry(style, content, options));
                }
                else
                {
                    Vector2 size = style.CalcSize(content);
                    s_ActiveLayout.topLevel.Add(new LayoutEntry(size.x, size.x, size.y, size.y, style, options));
                }
                return LayoutEntry.kPlaceholderRect;
            }
            if (type == EventType.Used)
                return LayoutEntry.kPlaceholderRect;
            return s_ActiveLayout.topLevel.GetNext().rect;
        }

        public static Rect GetRect(float width, float height)
        {
            return GetSizedRect(width, width, height, height, null, null);
        }

        public static Rect GetRect(float width, float height, GUIStyle style)
        {
            return GetSizedRect(width, width, height, height, style, null);
        }

        public static Rect GetRect(float width, float height, params LayoutOption[] options)
        {
            return GetSizedRect(width, width, height, height, null, options);
        }

        public static Rect GetRect(float width, float height, GUIStyle style, params LayoutOption[] options)
        {
            return GetSizedRect(width, width, height, height, style, options);
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight)
        {
            return GetSizedRect(minWidth, maxWidth, minHeight, maxHeight, null, null);
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            return GetSizedRect(minWidth, maxWidth, minHeight, maxHeight, style, null);
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                   params LayoutOption[] options)
        {
            return GetSizedRect(minWidth, maxWidth, minHeight, maxHeight, null, options);
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                                   params LayoutOption[] options)
        {
            return GetSizedRect(minWidth, maxWidth, minHeight, maxHeight, style, options);
        }

        static Rect GetSizedRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                                 LayoutOption[] options)
        {
            EventType type = CurrentType();
            if (type == EventType.Layout)
            {
                s_ActiveLayout.topLevel.Add(new LayoutEntry(minWidth, maxWidth, minHeight, maxHeight,
                                                            style ?? GUIStyle.GUIStyleNone, options));
                return LayoutEntry.kPlaceholderRect;
            }
            if (type == EventType.Used)
                return LayoutEntry.kPlaceholderRect;
            return s_ActiveLayout.topLevel.GetNext().rect;
        }

        public static Rect GetLastRect()
        {
            EventType type = CurrentType();
            if (type == EventType.Layout || type == EventType.Used)
                return LayoutEntry.kPlaceholderRect;
            return s_ActiveLayout.topLevel.GetLast();
        }

        public static Rect GetAspectRect(float aspect)
        {
            return GetAspectRect(aspect, (GUIStyle)null, (LayoutOption[])null);
        }

        public static Rect GetAspectRect(float aspect, GUIStyle style)
        {
            return GetAspectRect(aspect, style, (LayoutOption[])null);
        }

        public static Rect GetAspectRect(float aspect, params LayoutOption[] options)
        {
            return GetAspectRect(aspect, (GUIStyle)null, options);
        }

        // The style is accepted and not used.
        public static Rect GetAspectRect(float aspect, GUIStyle style, params LayoutOption[] options)
        {
            EventType type = CurrentType();
            if (type == EventType.Layout)
            {
                s_ActiveLayout.topLevel.Add(new AspectEntry(aspect, options));
                return LayoutEntry.kPlaceholderRect;
            }
            if (type == EventType.Used)
                return LayoutEntry.kPlaceholderRect;
            return s_ActiveLayout.topLevel.GetNext().rect;
        }

        internal static Rect GetGridRect(GUIControlContent[] contents, int xCount, GUIStyle style,
                                         LayoutOption[] options)
        {
            EventType type = CurrentType();
            if (type == EventType.Layout)
            {
                s_ActiveLayout.topLevel.Add(new GridEntry(contents, xCount, style, options));
                return new Rect(0.0f, 0.0f, 0.0f, 0.0f);
            }
            if (type == EventType.Used)
                return LayoutEntry.kPlaceholderRect;
            return s_ActiveLayout.topLevel.GetNext().rect;
        }
    }
}
