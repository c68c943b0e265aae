using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A screen-space image or text that the camera's GUI layer draws.
    public class GUIElement : Behaviour
    {
        // Whether the screen point (pixels; z ignored) lies in the element's rectangle for the
        // camera, or for the whole window when the camera is null.
        public bool HitTest(Vector3 screenPosition, Camera camera)
        {
            return INTERNAL_CALL_HitTest(this, ref screenPosition, camera);
        }

        public bool HitTest(Vector3 screenPosition)
        {
            return INTERNAL_CALL_HitTest(this, ref screenPosition, null);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_HitTest(GUIElement self, ref Vector3 screenPosition, Camera camera);

        // The element's rectangle in pixels for the camera, or for the whole window when null.
        public Rect GetScreenRect(Camera camera)
        {
            Rect value;
            GetScreenRect(camera, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetScreenRect(Camera camera, out Rect value);

        public Rect GetScreenRect()
        {
            return GetScreenRect(null);
        }
    }
}
