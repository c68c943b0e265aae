namespace TovakEngine
{
    // Benchmark-only loops (bench/managedmath.cpp): one add, scale, dot and normalise chain run
    // through Vector3 and through PlainVector3, a twin with the same members and call shapes but
    // single-precision formulas, so the difference is the cost of the double evaluation alone.
    internal static class Vector3BenchmarkLoops
    {
        internal static float Widened(int iterations)
        {
            Vector3 a = new Vector3(0.3f, -1.2f, 2.5f);
            Vector3 b = new Vector3(1.1f, 0.7f, -0.4f);
            float sum = 0f;
            for (int i = 0; i < iterations; i++)
            {
                Vector3 c = (a + b) * 0.5f;
                sum += Vector3.Dot(c, b);
                a = c.normalized + b;
            }
            return sum;
        }

        internal static float PlainFloat(int iterations)
        {
            PlainVector3 a = new PlainVector3(0.3f, -1.2f, 2.5f);
            PlainVector3 b = new PlainVector3(1.1f, 0.7f, -0.4f);
            float sum = 0f;
            for (int i = 0; i < iterations; i++)
            {
                PlainVector3 c = (a + b) * 0.5f;
                sum += PlainVector3.Dot(c, b);
                a = c.normalized + b;
            }
            return sum;
        }

        struct PlainVector3
        {
            public float x;
            public float y;
            public float z;

            public PlainVector3(float x, float y, float z)
            {
                this.x = x;
                this.y = y;
                this.z = z;
            }

            public static PlainVector3 zero { get { return new PlainVector3(0f, 0f, 0f); } }

            public static PlainVector3 operator +(PlainVector3 a, PlainVector3 b) { return new PlainVector3(a.x + b.x, a.y + b.y, a.z + b.z); }
            public static PlainVector3 operator *(PlainVector3 a, float d) { return new PlainVector3(a.x * d, a.y * d, a.z * d); }
            public static PlainVector3 operator /(PlainVector3 a, float d) { return new PlainVector3(a.x / d, a.y / d, a.z / d); }

            public static float Dot(PlainVector3 lhs, PlainVector3 rhs) { return lhs.x * rhs.x + lhs.y * rhs.y + lhs.z * rhs.z; }

            public static float Magnitude(PlainVector3 a) { return Mathf.Sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

            public static PlainVector3 Normalize(PlainVector3 value)
            {
                float m = Magnitude(value);
                if (m > 1e-5f)
                    return value / m;
                return zero;
            }

            public PlainVector3 normalized { get { return Normalize(this); } }
        }
    }
}
