using System;

// Some fields are read and written only by members still to be built.
#pragma warning disable 0169, 0414, 0649

namespace TovakEngine
{
    // Drag state of one slider or scroll-bar trough.
    internal sealed class SliderDragState
    {
        public float dragStartPos;
        public float dragStartValue;
        public bool isDragging;
    }

    // One trough with its thumb for the current event; built afresh by every call.
    internal struct SliderHandler
    {
        readonly Rect position;
        readonly float currentValue;
        readonly float size;
        readonly float start;
        readonly float end;
        readonly GUIStyle sliderStyle;
        readonly GUIStyle thumbStyle;
        readonly bool horizontal;
        readonly int controlID;
        Rect? cachedThumbRect;

        public SliderHandler(Rect position, float currentValue, float size, float start, float end,
                             GUIStyle sliderStyle, GUIStyle thumbStyle, bool horizontal, int controlID)
        {
            this.position = position;
            this.currentValue = currentValue;
            this.size = size;
            this.start = start;
            this.end = end;
            this.sliderStyle = sliderStyle;
            this.thumbStyle = thumbStyle;
            this.horizontal = horizontal;
            this.controlID = controlID;
            cachedThumbRect = null;
        }

        public float Handle()
        {
            throw new NotImplementedException();
        }

        float OnMouseDown()
        {
            throw new NotImplementedException();
        }

        float OnMouseDrag()
        {
            throw new NotImplementedException();
        }

        float OnMouseUp()
        {
            throw new NotImplementedException();
        }

        float OnRepaint()
        {
            throw new NotImplementedException();
        }

        float PointerOffset()
        {
            throw new NotImplementedException();
        }

        float ThumbExtent()
        {
            throw new NotImplementedException();
        }

        float PixelsPerValue()
        {
            throw new NotImplementedException();
        }

        float MinValue()
        {
            throw new NotImplementedException();
        }

        float MaxValue()
        {
            throw new NotImplementedException();
        }

        float Clamp(float value)
        {
            throw new NotImplementedException();
        }

        float ClampedCurrentValue()
        {
            throw new NotImplementedException();
        }

        bool IsEmptyRange()
        {
            throw new NotImplementedException();
        }

        Rect ThumbRect()
        {
            throw new NotImplementedException();
        }

        Rect ThumbHitRect()
        {
            throw new NotImplementedException();
        }

        int TroughSide()
        {
            throw new NotImplementedException();
        }

        float PageBoundary()
        {
            throw new NotImplementedException();
        }

        bool PageStepsEnabled()
        {
            throw new NotImplementedException();
        }

        float PageStepValue()
        {
            throw new NotImplementedException();
        }

        float ValueAtPointer()
        {
            throw new NotImplementedException();
        }

        void BeginDrag(float value)
        {
            throw new NotImplementedException();
        }
    }

    // Sliders and scroll bars.
    public static partial class GUI
    {
        internal static float scrollStep;
        internal static int scrollButtonOwner;
        internal static DateTime nextScrollStepTime;
        internal static int scrollTroughSide;

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
        {
            throw new NotImplementedException();
        }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue,
                                             GUIStyle slider, GUIStyle thumb)
        {
            throw new NotImplementedException();
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue)
        {
            throw new NotImplementedException();
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue,
                                           GUIStyle slider, GUIStyle thumb)
        {
            throw new NotImplementedException();
        }

        public static float Slider(Rect position, float value, float size, float start, float end, GUIStyle slider,
                                   GUIStyle thumb, bool horiz, int id)
        {
            throw new NotImplementedException();
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue,
                                                float rightValue)
        {
            throw new NotImplementedException();
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue,
                                                float rightValue, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue,
                                              float bottomValue)
        {
            throw new NotImplementedException();
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue,
                                              float bottomValue, GUIStyle style)
        {
            throw new NotImplementedException();
        }

        internal static float DoScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                                          GUIStyle style, GUIStyle thumbStyle, GUIStyle leftButton,
                                          GUIStyle rightButton, bool horiz)
        {
            throw new NotImplementedException();
        }

        internal static bool ScrollStepButton(int scrollerID, Rect rect, GUIStyle style)
        {
            throw new NotImplementedException();
        }
    }
}
