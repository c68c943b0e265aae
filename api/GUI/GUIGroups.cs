using System;
using System.Collections.Generic;

namespace TovakEngine
{
    // What an open scroll view keeps between events, under its control ID.
    internal sealed class ScrollViewState
    {
        public Rect position;
        public Rect visibleRect;
        public Vector2 scrollPosition;
        public bool apply;

        // Scrolls the least that brings the target into view; a target larger than the view
        // ends with both adjustments of an axis applied.
        public void ScrollTo(Rect target)
        {
            Rect visible = new Rect(visibleRect.x + scrollPosition.x, visibleRect.y + scrollPosition.y,
                                    visibleRect.width, visibleRect.height);
            if (visible.xMax < target.xMax)
                scrollPosition.x += target.xMax - visible.xMax;
            if (target.x < visible.x)
                scrollPosition.x -= visible.x - target.x;
            if (visible.yMax < target.yMax)
                scrollPosition.y += target.yMax - visible.yMax;
            if (target.y < visible.y)
                scrollPosition.y -= visible.y - target.y;
            apply = true;
        }
    }

    // Groups and scroll views.
    public static partial class GUI
    {
        // The open scroll views, innermost on top.
        internal static Stack<ScrollViewState> scrollViewStates;

        internal static ScrollViewState TopScrollView()
        {
            return scrollViewStates.Count != 0 ? scrollViewStates.Peek() : null;
        }

        public static void BeginGroup(Rect position)
        {
            BeginGroup(position, GUIControlContent.emptyContent, GUIStyle.GUIStyleNone);
        }

        public static void BeginGroup(Rect position, string text)
        {
            BeginGroup(position, GUIControlContent.Scratch(text), GUIStyle.GUIStyleNone);
        }

        public static void BeginGroup(Rect position, Texture image)
        {
            BeginGroup(position, GUIControlContent.Scratch(image), GUIStyle.GUIStyleNone);
        }

        public static void BeginGroup(Rect position, GUIControlContent content)
        {
            BeginGroup(position, content, GUIStyle.GUIStyleNone);
        }

        public static void BeginGroup(Rect position, GUIStyle style)
        {
            BeginGroup(position, GUIControlContent.emptyContent, style);
        }

        public static void BeginGroup(Rect position, string text, GUIStyle style)
        {
            BeginGroup(position, GUIControlContent.Scratch(text), style);
        }

        public static void BeginGroup(Rect position, Texture image, GUIStyle style)
        {
            BeginGroup(position, GUIControlContent.Scratch(image), style);
        }

        public static void BeginGroup(Rect position, GUIControlContent content, GUIStyle style)
        {
            GUIUtility.RequireInsideGUIPass();
            int id = GUIUtility.AllocateControlID(groupHint, GUIFocusKind.Unfocusable);
            Event evt = Event.current;
            if (content != GUIControlContent.emptyContent || style != GUIStyle.GUIStyleNone)
            {
                if (evt.type == EventType.Repaint)
                    style.Draw(position, content, id);
                else if (RectContains(position, evt.mousePosition))
                    GUIUtility.SetMouseUsed(true);
            }
            GUIClip.Push(position, Vector2.zero);
        }

        public static void EndGroup()
        {
            GUIUtility.RequireInsideGUIPass();
            Event evt = Event.current;
            GUIClip.Pop(evt, evt.type);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            GUISkin current = skin;
            return BeginScrollView(position, scrollPosition, viewRect, false, false, current.horizontalScrollbarStyle,
                                   current.verticalScrollbarStyle, current.scrollViewStyle);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical)
        {
            GUISkin current = skin;
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                   current.horizontalScrollbarStyle, current.verticalScrollbarStyle,
                                   current.scrollViewStyle);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, horizontalScrollbar,
                                   verticalScrollbar, skin.scrollViewStyle);
        }

        // Given no background, this form draws the skin's scroll-view background as the shorter ones do.
        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                   horizontalScrollbar, verticalScrollbar, skin.scrollViewStyle);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                              GUIStyle background)
        {
            GUIUtility.RequireInsideGUIPass();
            int id = GUIUtility.AllocateControlID(scrollViewHint, GUIFocusKind.Unfocusable);
            ScrollViewState state = (ScrollViewState)GUIUtility.ObtainStateObject(typeof(ScrollViewState), id);
            if (state.apply)
            {
                scrollPosition = state.scrollPosition;
                state.apply = false;
            }
            state.position = position;
            state.scrollPosition = scrollPosition;
            state.visibleRect = new Rect(viewRect.x, viewRect.y,
                                         position.width - verticalScrollbar.forcedWidth + verticalScrollbar.margin.left,
                                         position.height - horizontalScrollbar.forcedHeight +
                                             horizontalScrollbar.margin.top);
            scrollViewStates.Push(state);
            Rect client = position;
            Event evt = Event.current;
            switch (evt.type)
            {
            case EventType.Layout:
                AllocateBarPlaceholderIDs();
                AllocateBarPlaceholderIDs();
                break;
            case EventType.Used:
                break;
            default:
                bool needsHorizontal = alwaysShowHorizontal || viewRect.width > client.width;
                if (needsHorizontal)
                    client.height -= horizontalScrollbar.forcedHeight + horizontalScrollbar.margin.top;
                bool needsVertical = alwaysShowVertical || viewRect.height > client.height;
                if (needsVertical)
                {
                    client.width -= verticalScrollbar.forcedWidth + verticalScrollbar.margin.left;
                    if (!needsHorizontal && viewRect.width > client.width)
                    {
                        client.height -= horizontalScrollbar.forcedHeight + horizontalScrollbar.margin.top;
                        needsHorizontal = true;
                    }
                }
                if (evt.type == EventType.Repaint && background != GUIStyle.GUIStyleNone)
                    background.Draw(position, RectContains(position, evt.mousePosition), false,
                                    needsHorizontal && needsVertical, false);
                if (needsHorizontal && horizontalScrollbar != GUIStyle.GUIStyleNone)
                    scrollPosition.x = HorizontalScrollbar(
                        new Rect(position.x, position.yMax - horizontalScrollbar.forcedHeight, client.width,
                                 horizontalScrollbar.forcedHeight),
                        scrollPosition.x, client.width, 0.0f, viewRect.width, horizontalScrollbar);
                else
                {
                    AllocateBarPlaceholderIDs();
                    scrollPosition.x = 0.0f;
                }
                if (needsVertical)
                    scrollPosition.y = VerticalScrollbar(
                        new Rect(client.xMax + verticalScrollbar.margin.left, client.y, verticalScrollbar.forcedWidth,
                                 client.height),
                        scrollPosition.y, client.height, 0.0f, viewRect.height, verticalScrollbar);
                else
                {
                    AllocateBarPlaceholderIDs();
                    scrollPosition.y = 0.0f;
                }
                break;
            }
            GUIClip.Push(client, new Vector2(Mathf.Round(-scrollPosition.x - viewRect.x),
                                             Mathf.Round(-scrollPosition.y - viewRect.y)));
            return scrollPosition;
        }

        // The IDs one scroll bar takes, so the sequence stays the same when a bar is not shown.
        static void AllocateBarPlaceholderIDs()
        {
            GUIUtility.AllocateControlID(sliderHint, GUIFocusKind.Unfocusable);
            GUIUtility.AllocateControlID(repeatButtonHint, GUIFocusKind.Unfocusable);
            GUIUtility.AllocateControlID(repeatButtonHint, GUIFocusKind.Unfocusable);
        }

        public static void EndScrollView()
        {
            EndScrollView(true);
        }

        public static void EndScrollView(bool handleScrollWheel)
        {
            ScrollViewState state = scrollViewStates.Peek();
            GUIUtility.RequireInsideGUIPass();
            Event evt = Event.current;
            GUIClip.Pop(evt, evt.type);
            scrollViewStates.Pop();
            if (handleScrollWheel && evt.type == EventType.ScrollWheel && RectContains(state.position, evt.mousePosition))
            {
                state.scrollPosition += evt.delta * 20.0f;
                state.apply = true;
                evt.MarkUsed();
            }
        }

        // Nothing to scroll while no view is open.
        public static void ScrollTo(Rect position)
        {
            ScrollViewState top = TopScrollView();
            if (top != null)
                top.ScrollTo(GUIClip.Unclip(position));
        }
    }
}
