using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // The scripts' own generator: a seed fixes every later value, vector and rotation.
    public class Random
    {
        public Random()
        {
        }

        public static extern int seed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern float value
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Either order of bounds; both ends reachable.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Range(float min, float max);

        // [min, max) for min < max, (max, min] for max < min, min when equal.
        public static int RandomRangeIntFront(int min, int max)
        {
            return RandomRangeInt(min, max);
        }

        public static int Range(int min, int max)
        {
            return RandomRangeIntFront(min, max);
        }

        public static float RandomRange(float min, float max)
        {
            return Range(min, max);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int RandomRangeInt(int min, int max);

        public static Vector2 insideUnitCircle
        {
            get
            {
                Vector2 point;
                GetRandomUnitCircle(out point);
                return point;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetRandomUnitCircle(out Vector2 output);

        public static Vector3 onUnitSphere
        {
            get
            {
                Vector3 value;
                get_onUnitSphere(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void get_onUnitSphere(out Vector3 value);

        public static Vector3 insideUnitSphere
        {
            get
            {
                Vector3 value;
                get_insideUnitSphere(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void get_insideUnitSphere(out Vector3 value);

        public static Quaternion rotation
        {
            get
            {
                Quaternion value;
                get_rotation(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void get_rotation(out Quaternion value);
    }
}
