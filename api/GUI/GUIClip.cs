using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // Front of the native clip stack and GUI matrix. It keeps nothing itself; where the stack must
    // see the event, the current event and its effective type go along, since the native side
    // rewrites the event's pointer into the new top clip's space.
    public static class GUIClip
    {
        // Driven by the GUI pass only.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Begin(Event evt, EventType type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void End(EventType type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void EndThroughException();

        public static void Push(Rect screenRect)
        {
            Push(screenRect, Vector2.zero);
        }

        public static void Push(Rect screenRect, Vector2 scrollOffset)
        {
            Event evt = Event.current;
            Vector2 renderOffset = Vector2.zero;
            INTERNAL_CALL_Push(evt, evt.type, ref screenRect, ref scrollOffset, ref renderOffset, false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Push(Event evt, EventType type, ref Rect screenRect, ref Vector2 scrollOffset,
                                              ref Vector2 renderOffset, bool resetOffset);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Pop(Event evt, EventType type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Reapply(Event evt, EventType type);

        // Whether the pointer, mapped through the inverse GUI matrix, lies inside the top clip.
        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static Vector2 Unclip(Vector2 pos)
        {
            INTERNAL_CALL_Unclip_Vector2_icall(ref pos);
            return pos;
        }

        public static Rect Unclip(Rect rect)
        {
            INTERNAL_CALL_Unclip_Rect_icall(ref rect);
            return rect;
        }

        public static Vector2 Clip(Vector2 absolutePos)
        {
            INTERNAL_CALL_Clip_Vector2_icall(ref absolutePos);
            return absolutePos;
        }

        public static Rect Clip(Rect absoluteRect)
        {
            INTERNAL_CALL_Clip_Rect_icall(ref absoluteRect);
            return absoluteRect;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Unclip_Vector2_icall(ref Vector2 pos);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Unclip_Rect_icall(ref Rect rect);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Clip_Vector2_icall(ref Vector2 pos);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Clip_Rect_icall(ref Rect rect);

        // The top clip in screen space.
        public static Rect topmostRect
        {
            get { Rect value; get_topmostRect(out value); return value; }
        }

        // The visible part of the top clip's own space.
        public static Rect visibleRect
        {
            get { Rect value; get_visibleRect(out value); return value; }
        }

        // A 16-byte struct comes back through an out parameter: returned, it would travel in two
        // registers, which native callers reaching the call through the runtime's invoke do not expect.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void get_topmostRect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void get_visibleRect(out Rect value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 GetMatrix();

        public static void SetMatrix(Event evt, EventType type, Matrix4x4 m)
        {
            INTERNAL_CALL_SetMatrix(evt, type, ref m);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetMatrix(Event evt, EventType type, ref Matrix4x4 m);

        public static void SetGUIClipRect(Rect rect)
        {
            INTERNAL_CALL_SetGUIClipRect(ref rect);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetGUIClipRect(ref Rect rect);

        public static void SetAbsoluteGUIScroll(Vector2 offset)
        {
            INTERNAL_CALL_SetAbsoluteGUIScroll(ref offset);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetAbsoluteGUIScroll(ref Vector2 offset);

        public static void SetAbsoluteMousePosition(Vector2 pos)
        {
            INTERNAL_CALL_SetAbsoluteMousePosition(ref pos);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetAbsoluteMousePosition(ref Vector2 pos);

        // The pointer in screen space, as recorded when the stack began.
        public static Vector2 GetAbsoluteMousePosition()
        {
            Vector2 pos = Vector2.zero;
            INTERNAL_GetAbsoluteMousePosition(out pos);
            return pos;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_GetAbsoluteMousePosition(out Vector2 pos);
    }
}
