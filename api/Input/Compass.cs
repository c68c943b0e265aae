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

        public Vector3 rawVector
        {
            get
            {
                Vector3 value;
                get_rawVector(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void get_rawVector(out Vector3 value);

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
