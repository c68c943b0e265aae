using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // Draws the screen-space GUI elements for the camera it sits on.
    public sealed class GUILayer : Behaviour
    {
        // The topmost element under a screen point in pixels; null when none.
        public GUIElement HitTest(Vector3 screenPosition)
        {
            return INTERNAL_CALL_HitTest(this, ref screenPosition);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern GUIElement INTERNAL_CALL_HitTest(GUILayer self, ref Vector3 screenPosition);
    }
}
