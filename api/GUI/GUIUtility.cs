using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // State of the immediate-mode GUI shared by all controls.
    public class GUIUtility
    {
        // Whether a control used the mouse in this frame; scene objects then do not get it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool GetMouseUsed();

        internal static bool GetMouseUsedFront()
        {
            return GetMouseUsed();
        }
    }
}
