using System;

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
            if (sliderStyle == null || thumbStyle == null)
                return currentValue;
            switch (Event.current.TypeForControl(controlID))
            {
            case EventType.MouseDown:
                return OnMouseDown();
            case EventType.MouseDrag:
                return OnMouseDrag();
            case EventType.MouseUp:
                return OnMouseUp();
            case EventType.Repaint:
                return OnRepaint();
            default:
                return currentValue;
            }
        }

        float OnMouseDown()
        {
            Event evt = Event.current;
            if (!GUI.RectContains(position, evt.mousePosition) || IsEmptyRange())
                return currentValue;
            GUI.scrollTroughSide = 0;
            GUIUtility.hotControl = controlID;
            evt.MarkUsed();
            if (GUI.RectContains(ThumbHitRect(), evt.mousePosition))
            {
                BeginDrag(ClampedCurrentValue());
                return currentValue;
            }
            GUI.changed = true;
            if (PageStepsEnabled())
            {
                DragState().isDragging = false;
                GUI.nextScrollStepTime = GUI.ClockSeconds() + 0.25;
                GUI.scrollTroughSide = TroughSide();
                return PageStepValue();
            }
            float value = ValueAtPointer();
            BeginDrag(value);
            return Clamp(value);
        }

        float OnMouseDrag()
        {
            if (GUIUtility.hotControl != controlID)
                return currentValue;
            SliderDragState drag = DragState();
            if (!drag.isDragging)
                return currentValue;
            GUI.changed = true;
            Event.current.MarkUsed();
            return Clamp(drag.dragStartValue + (PointerOffset() - drag.dragStartPos) / PixelsPerValue());
        }

        float OnMouseUp()
        {
            if (GUIUtility.hotControl == controlID)
            {
                Event.current.MarkUsed();
                GUIUtility.hotControl = 0;
            }
            return currentValue;
        }

        float OnRepaint()
        {
            sliderStyle.Draw(position, GUIControlContent.emptyContent, controlID);
            thumbStyle.Draw(ThumbRect(), GUIControlContent.emptyContent, controlID);
            Event evt = Event.current;
            if (GUIUtility.hotControl != controlID || !GUI.RectContains(position, evt.mousePosition) || IsEmptyRange())
                return currentValue;
            if (GUI.RectContains(ThumbRect(), evt.mousePosition))
            {
                // Paging stops once the thumb has reached the pointer.
                if (GUI.scrollTroughSide != 0)
                    GUIUtility.hotControl = 0;
                return currentValue;
            }
            GUI.InternalRepaintEditorWindow();
            double now = GUI.ClockSeconds();
            if (now < GUI.nextScrollStepTime)
                return currentValue;
            if (TroughSide() != GUI.scrollTroughSide)
                return currentValue;
            GUI.nextScrollStepTime = now + 0.03;
            if (PageStepsEnabled())
            {
                DragState().isDragging = false;
                GUI.changed = true;
                return PageStepValue();
            }
            return ClampedCurrentValue();
        }

        SliderDragState DragState()
        {
            return (SliderDragState)GUIUtility.ObtainStateObject(typeof(SliderDragState), controlID);
        }

        float PointerOffset()
        {
            Vector2 pointer = Event.current.mousePosition;
            return horizontal ? pointer.x - position.x : pointer.y - position.y;
        }

        float ThumbExtent()
        {
            if (horizontal)
                return thumbStyle.forcedWidth != 0.0f ? thumbStyle.forcedWidth : thumbStyle.padding.horizontalSum;
            return thumbStyle.forcedHeight != 0.0f ? thumbStyle.forcedHeight : thumbStyle.padding.verticalSum;
        }

        // Pixels of the trough per value unit; an empty range never divides (see ThumbRect).
        float PixelsPerValue()
        {
            float length = horizontal ? position.width - sliderStyle.padding.horizontalSum
                                      : position.height - sliderStyle.padding.verticalSum;
            return (length - ThumbExtent()) / (end - start);
        }

        float MinValue()
        {
            return Mathf.Min(start, end);
        }

        float MaxValue()
        {
            return Mathf.Max(start, end) - size;
        }

        float Clamp(float value)
        {
            return Mathf.Clamp(value, MinValue(), MaxValue());
        }

        float ClampedCurrentValue()
        {
            return Clamp(currentValue);
        }

        bool IsEmptyRange()
        {
            return start == end;
        }

        Rect ThumbRect()
        {
            if (cachedThumbRect.HasValue)
                return cachedThumbRect.Value;
            float along;
            float extent;
            float thumb = ThumbExtent();
            if (IsEmptyRange())
            {
                // An empty range has no pixels per value: the thumb rests at the trough's start.
                along = 0.0f;
                extent = thumb;
            }
            else
            {
                float perValue = PixelsPerValue();
                if (start < end)
                {
                    along = (ClampedCurrentValue() - start) * perValue;
                    extent = size * perValue + thumb;
                }
                else
                {
                    along = (ClampedCurrentValue() + size - start) * perValue;
                    extent = size * -perValue + thumb;
                }
            }
            GUIEdgeInsets padding = sliderStyle.padding;
            Rect rect;
            if (horizontal)
                rect = new Rect(along + position.x + padding.left, position.y + padding.top, extent,
                                position.height - padding.verticalSum);
            else
                rect = new Rect(position.x + padding.left, along + position.y + padding.top,
                                position.width - padding.horizontalSum, extent);
            cachedThumbRect = rect;
            return rect;
        }

        // At least 12 by 12 about the thumb's centre.
        Rect ThumbHitRect()
        {
            Rect thumb = ThumbRect();
            float width = Mathf.Max(thumb.width, 12.0f);
            float height = Mathf.Max(thumb.height, 12.0f);
            return new Rect(thumb.x + (thumb.width - width) * 0.5f, thumb.y + (thumb.height - height) * 0.5f, width,
                            height);
        }

        int TroughSide()
        {
            Vector2 pointer = Event.current.mousePosition;
            Rect thumb = ThumbRect();
            if (horizontal)
                return pointer.x > thumb.x ? 1 : -1;
            return pointer.y > thumb.y ? 1 : -1;
        }

        float PageBoundary()
        {
            Rect thumb = ThumbRect();
            return horizontal ? thumb.xMax - position.x : thumb.yMax - position.y;
        }

        bool PageStepsEnabled()
        {
            return size != 0.0f && GUI.usePageScrollbars;
        }

        float PageStepValue()
        {
            float sign = end < start ? -1.0f : 1.0f;
            float value = PointerOffset() > PageBoundary() ? currentValue + size * sign * 0.9f
                                                           : currentValue - size * sign * 0.9f;
            return Clamp(value);
        }

        float ValueAtPointer()
        {
            Rect thumb = ThumbRect();
            float extent = horizontal ? thumb.width : thumb.height;
            return (PointerOffset() - extent * 0.5f) / PixelsPerValue() + start - size * 0.5f;
        }

        void BeginDrag(float value)
        {
            SliderDragState drag = DragState();
            drag.dragStartPos = PointerOffset();
            drag.dragStartValue = value;
            drag.isDragging = true;
        }
    }

    // Sliders and scroll bars.
    public static partial class GUI
    {
        internal static float scrollStep;
        internal static int scrollButtonOwner;
        // Seconds on the clock below.
        internal static double nextScrollStepTime;
        internal static int scrollTroughSide;

        // The repeat clock: monotonic seconds since start-up, so a wall-clock change never stalls
        // or floods the repeats. Tests drive it through the two fields.
        internal static bool useTestClock;
        internal static double testClockSeconds;

        internal static double ClockSeconds()
        {
            return useTestClock ? testClockSeconds : (double)Time.realtimeSinceStartup;
        }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
        {
            return HorizontalSlider(position, value, leftValue, rightValue, skin.horizontalSliderStyle,
                                    skin.horizontalSliderThumbStyle);
        }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue,
                                             GUIStyle slider, GUIStyle thumb)
        {
            GUIUtility.RequireInsideGUIPass();
            int id = GUIUtility.AllocateControlID(sliderHint, GUIFocusKind.Pointer, position);
            return Slider(position, value, 0.0f, leftValue, rightValue, slider, thumb, true, id);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue)
        {
            return VerticalSlider(position, value, topValue, bottomValue, skin.verticalSliderStyle,
                                  skin.verticalSliderThumbStyle);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue,
                                           GUIStyle slider, GUIStyle thumb)
        {
            GUIUtility.RequireInsideGUIPass();
            int id = GUIUtility.AllocateControlID(sliderHint, GUIFocusKind.Pointer, position);
            return Slider(position, value, 0.0f, topValue, bottomValue, slider, thumb, false, id);
        }

        public static float Slider(Rect position, float value, float size, float start, float end, GUIStyle slider,
                                   GUIStyle thumb, bool horiz, int id)
        {
            GUIUtility.RequireInsideGUIPass();
            SliderHandler handler = new SliderHandler(position, value, size, start, end, slider, thumb, horiz, id);
            return handler.Handle();
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue,
                                                float rightValue)
        {
            GUISkin current = skin;
            return DoScrollbar(position, value, size, leftValue, rightValue, current.horizontalScrollbarStyle,
                               current.horizontalScrollbarThumbStyle, current.horizontalScrollbarLeftButtonStyle,
                               current.horizontalScrollbarRightButtonStyle, true);
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue,
                                                float rightValue, GUIStyle style)
        {
            GUISkin current = skin;
            string name = style.name;
            return DoScrollbar(position, value, size, leftValue, rightValue, style, current.LookupStyle(name + "thumb"),
                               current.LookupStyle(name + "leftbutton"), current.LookupStyle(name + "rightbutton"),
                               true);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue,
                                              float bottomValue)
        {
            GUISkin current = skin;
            return DoScrollbar(position, value, size, topValue, bottomValue, current.verticalScrollbarStyle,
                               current.verticalScrollbarThumbStyle, current.verticalScrollbarUpButtonStyle,
                               current.verticalScrollbarDownButtonStyle, false);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue,
                                              float bottomValue, GUIStyle style)
        {
            GUISkin current = skin;
            string name = style.name;
            return DoScrollbar(position, value, size, topValue, bottomValue, style, current.LookupStyle(name + "thumb"),
                               current.LookupStyle(name + "upbutton"), current.LookupStyle(name + "downbutton"),
                               false);
        }

        internal static float DoScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                                          GUIStyle style, GUIStyle thumbStyle, GUIStyle leftButton,
                                          GUIStyle rightButton, bool horiz)
        {
            GUIUtility.RequireInsideGUIPass();
            int id = GUIUtility.AllocateControlID(sliderHint, GUIFocusKind.Unfocusable, position);
            Rect trough, first, second;
            if (horiz)
            {
                trough = new Rect(position.x + leftButton.forcedWidth, position.y,
                                  position.width - leftButton.forcedWidth - rightButton.forcedWidth, position.height);
                first = new Rect(position.x, position.y, leftButton.forcedWidth, position.height);
                second = new Rect(position.xMax - rightButton.forcedWidth, position.y, rightButton.forcedWidth,
                                  position.height);
            }
            else
            {
                trough = new Rect(position.x, position.y + leftButton.forcedHeight, position.width,
                                  position.height - leftButton.forcedHeight - rightButton.forcedHeight);
                first = new Rect(position.x, position.y, position.width, leftButton.forcedHeight);
                second = new Rect(position.x, position.yMax - rightButton.forcedHeight, position.width,
                                  rightButton.forcedHeight);
            }
            value = Slider(trough, value, size, leftValue, rightValue, style, thumbStyle, horiz, id);
            Event evt = Event.current;
            bool releasing = evt.type == EventType.MouseUp;
            float sign = leftValue < rightValue ? 1.0f : -1.0f;
            if (ScrollStepButton(id, first, leftButton))
                value -= scrollStep * sign;
            if (ScrollStepButton(id, second, rightButton))
                value += scrollStep * sign;
            if (releasing && evt.type == EventType.Used)
                scrollButtonOwner = 0;
            if (leftValue < rightValue)
                return Mathf.Clamp(value, leftValue, rightValue - size);
            return Mathf.Clamp(value, rightValue, leftValue - size);
        }

        internal static bool ScrollStepButton(int scrollerID, Rect rect, GUIStyle style)
        {
            if (!DoRepeatButton(rect, GUIControlContent.emptyContent, style, GUIFocusKind.Unfocusable))
                return false;
            bool first = scrollButtonOwner != scrollerID;
            scrollButtonOwner = scrollerID;
            bool step = false;
            double now = ClockSeconds();
            if (first)
            {
                changed = true;
                nextScrollStepTime = now + 0.25;
                step = true;
            }
            else if (now >= nextScrollStepTime)
            {
                changed = true;
                nextScrollStepTime = now + 0.03;
                step = true;
            }
            if (Event.current.type == EventType.Repaint)
                InternalRepaintEditorWindow();
            return step;
        }
    }
}
