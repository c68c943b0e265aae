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

        public virtual GUIEdgeInsets margin { get { throw new NotImplementedException(); } }

        public LayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public LayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                           LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public virtual void MeasureWidth()
        {
            throw new NotImplementedException();
        }

        public virtual void MeasureHeight()
        {
            throw new NotImplementedException();
        }

        public virtual void PlaceHorizontal(float x, float width)
        {
            throw new NotImplementedException();
        }

        public virtual void PlaceVertical(float y, float height)
        {
            throw new NotImplementedException();
        }

        protected virtual void ApplyStyle(GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public virtual void ApplyOptions(LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public override string ToString()
        {
            throw new NotImplementedException();
        }
    }

    // An entry holding child entries, stacked vertically or horizontally.
    internal class LayoutGroup : LayoutEntry
    {
        public List<LayoutEntry> entries = new List<LayoutEntry>();
        public GUIEdgeInsets ownMargin;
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

        public override GUIEdgeInsets margin { get { throw new NotImplementedException(); } }

        public LayoutGroup() : base(0.0f, 0.0f, 0.0f, 0.0f, null)
        {
            throw new NotImplementedException();
        }

        public LayoutGroup(GUIStyle style, LayoutOption[] options) : base(0.0f, 0.0f, 0.0f, 0.0f, style)
        {
            throw new NotImplementedException();
        }

        public override void MeasureWidth()
        {
            throw new NotImplementedException();
        }

        public override void MeasureHeight()
        {
            throw new NotImplementedException();
        }

        public override void PlaceHorizontal(float x, float width)
        {
            throw new NotImplementedException();
        }

        public override void PlaceVertical(float y, float height)
        {
            throw new NotImplementedException();
        }

        protected override void ApplyStyle(GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public override void ApplyOptions(LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public void Add(LayoutEntry entry)
        {
            throw new NotImplementedException();
        }

        public void ResetCursor()
        {
            throw new NotImplementedException();
        }

        public LayoutEntry GetNext()
        {
            throw new NotImplementedException();
        }

        public Rect PeekNext()
        {
            throw new NotImplementedException();
        }

        public Rect GetLast()
        {
            throw new NotImplementedException();
        }

        public override string ToString()
        {
            throw new NotImplementedException();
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
            throw new NotImplementedException();
        }

        public override void MeasureHeight()
        {
            throw new NotImplementedException();
        }

        public override void PlaceHorizontal(float x, float width)
        {
            throw new NotImplementedException();
        }

        public override void PlaceVertical(float y, float height)
        {
            throw new NotImplementedException();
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
            throw new NotImplementedException();
        }

        public override void MeasureWidth()
        {
            throw new NotImplementedException();
        }

        public override void MeasureHeight()
        {
            throw new NotImplementedException();
        }
    }

    // An entry of fixed width-to-height ratio.
    internal sealed class AspectEntry : LayoutEntry
    {
        public float aspect;

        public AspectEntry(float aspect, LayoutOption[] options) : base(0.0f, 0.0f, 0.0f, 0.0f, null)
        {
            throw new NotImplementedException();
        }

        public override void MeasureHeight()
        {
            throw new NotImplementedException();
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

        public int rows { get { throw new NotImplementedException(); } }

        public GridEntry(GUIControlContent[] contents, int xCount, GUIStyle style,
                         LayoutOption[] options) : base(0.0f, 0.0f, 0.0f, 0.0f, null)
        {
            throw new NotImplementedException();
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
            throw new NotImplementedException();
        }
    }

    // The stored layout trees, per script instance and per window, and the operations that
    // build, walk and lay them out.
    public static class GUILayoutUtility
    {
        static readonly Dictionary<int, CachedLayout> s_ScriptLayouts = new Dictionary<int, CachedLayout>();
        static readonly Dictionary<int, CachedLayout> s_WindowLayouts = new Dictionary<int, CachedLayout>();
        static CachedLayout s_ActiveLayout;
        static GUIStyle s_SpaceStyle;

        // Called by the engine whenever every stored layout is to be dropped.
        internal static void ClearCachedLayouts()
        {
            s_ScriptLayouts.Clear();
            s_WindowLayouts.Clear();
        }

        // The pass selects and finishes layouts from its start on; with no layout engine yet
        // these keep nothing.
        internal static CachedLayout SelectLayout(int id, bool isWindow)
        {
            return null;
        }

        internal static void BeginLayout(int instanceID)
        {
        }

        internal static void FinishLayout()
        {
        }

        internal static void LayoutCurrent()
        {
        }

        internal static LayoutGroup topLevelGroup { get { throw new NotImplementedException(); } }

        internal static GUIStyle spaceStyle { get { throw new NotImplementedException(); } }

        public static void BeginWindowLayout(int windowID, GUIStyle style, LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        internal static void LayoutFullScreen()
        {
            throw new NotImplementedException();
        }

        internal static float LayoutToWidth(float width)
        {
            throw new NotImplementedException();
        }

        internal static void LayoutFreeGroups(LayoutGroup holder)
        {
            throw new NotImplementedException();
        }

        internal static void LayoutSingleGroup(LayoutGroup group)
        {
            throw new NotImplementedException();
        }

        internal static LayoutGroup CreateGroup(Type groupType)
        {
            throw new NotImplementedException();
        }

        internal static LayoutGroup OpenGroup(GUIStyle style, LayoutOption[] options, Type groupType)
        {
            throw new NotImplementedException();
        }

        internal static void CloseGroup()
        {
            throw new NotImplementedException();
        }

        internal static LayoutGroup OpenArea(GUIStyle style, Type groupType)
        {
            throw new NotImplementedException();
        }

        public static Rect GetRect(GUIControlContent content, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static Rect GetRect(GUIControlContent content, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Rect GetRect(float width, float height)
        {
            throw new NotImplementedException();
        }

        public static Rect GetRect(float width, float height, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static Rect GetRect(float width, float height, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Rect GetRect(float width, float height, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight)
        {
            throw new NotImplementedException();
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight,
                                   params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                                   params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Rect GetLastRect()
        {
            throw new NotImplementedException();
        }

        public static Rect GetAspectRect(float aspect)
        {
            throw new NotImplementedException();
        }

        public static Rect GetAspectRect(float aspect, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static Rect GetAspectRect(float aspect, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        public static Rect GetAspectRect(float aspect, GUIStyle style, params LayoutOption[] options)
        {
            throw new NotImplementedException();
        }

        internal static Rect GetGridRect(GUIControlContent[] contents, int xCount, GUIStyle style,
                                         LayoutOption[] options)
        {
            throw new NotImplementedException();
        }
    }
}
