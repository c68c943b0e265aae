using System;
using System.Collections.Generic;

// Some fields are read and written only by members still to be built.
#pragma warning disable 0169, 0414, 0649

namespace TovakEngine
{
    // What an open scroll view keeps between events, under its control ID.
    internal sealed class ScrollViewState
    {
        public Rect position;
        public Rect visibleRect;
        public Vector2 scrollPosition;
        public bool apply;

        public void ScrollTo(Rect target)
        {
            throw new NotImplementedException();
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
            throw new NotImplementedException();
        }

        public static void BeginGroup(Rect position, string text)
        {
            throw new NotImplementedException();
        }

        public static void BeginGroup(Rect position, Texture image)
        {
            throw new NotImplementedException();
        }

        public static void BeginGroup(Rect position, GUIControlContent content)
        {
            throw new NotImplementedException();
        }

        public static void BeginGroup(Rect position, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static void BeginGroup(Rect position, string text, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static void BeginGroup(Rect position, Texture image, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static void BeginGroup(Rect position, GUIControlContent content, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static void EndGroup()
        {
            throw new NotImplementedException();
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            throw new NotImplementedException();
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical)
        {
            throw new NotImplementedException();
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            throw new NotImplementedException();
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            throw new NotImplementedException();
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                              bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                              GUIStyle background)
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

        public static void ScrollTo(Rect position)
        {
            throw new NotImplementedException();
        }
    }
}
