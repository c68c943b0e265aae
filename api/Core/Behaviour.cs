using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A component that can be switched on and off; only enabled ones take part in the updates.
    public class Behaviour : Component
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
