using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // The device's compass; headings in degrees against the top edge of the screen.
    public class Compass
    {
        public extern float magneticHeading
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern float trueHeading
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern Vector3 rawVector
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern double timestamp
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
