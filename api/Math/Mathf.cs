using System;
using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // Single-precision math for scripts. Formulas are evaluated in double from float operands and
    // rounded to float wherever a value is stored; this JIT computes float expressions in single
    // precision, so compound expressions widen explicitly. One operation on two floats rounds the
    // same in either precision and stays in float.
    public struct Mathf
    {
        const float kApproximatelyFactor = 1e-6f;
        const float kApproximatelyFloor = 9.4039548e-38f;
        const float kMinSmoothTime = 0.0001f;
        const float kSmoothDampA = 0.48f;
        const float kSmoothDampB = 0.235f;

        public static float Sin(float f) { return (float)Math.Sin(f); }
        public static float Cos(float f) { return (float)Math.Cos(f); }
        public static float Tan(float f) { return (float)Math.Tan(f); }
        public static float Asin(float f) { return (float)Math.Asin(f); }
        public static float Acos(float f) { return (float)Math.Acos(f); }
        public static float Atan(float f) { return (float)Math.Atan(f); }
        public static float Atan2(float y, float x) { return (float)Math.Atan2(y, x); }
        public static float Sqrt(float f) { return (float)Math.Sqrt(f); }
        public static float Pow(float f, float p) { return (float)Math.Pow(f, p); }
        public static float Exp(float power) { return (float)Math.Exp(power); }
        public static float Log(float f, float p) { return (float)Math.Log(f, p); }
        public static float Log(float f) { return (float)Math.Log(f); }
        public static float Log10(float f) { return (float)Math.Log10(f); }
        public static float Ceil(float f) { return (float)CeilDouble(f); }
        public static float Floor(float f) { return (float)Math.Floor(f); }
        public static float Round(float f) { return (float)RoundDouble(f); }

        public static int CeilToInt(float f) { return ToInt(CeilDouble(f)); }
        public static int FloorToInt(float f) { return ToInt(Math.Floor(f)); }
        public static int RoundToInt(float f) { return ToInt(RoundDouble(f)); }

        // Floor plus one: a negative fraction ceils to +0, where the runtime's own ceiling gives -0.
        static double CeilDouble(double f)
        {
            double r = Math.Floor(f);
            if (r != f)
                r += 1.0;
            return r;
        }

        // Halves to even. A fraction that rounds to zero gives +0 (this runtime returns -0 for
        // -0.5); zero itself keeps its sign.
        static double RoundDouble(double f)
        {
            double r = Math.Round(f);
            if (r == 0.0 && f != 0.0)
                return 0.0;
            return r;
        }

        // Truncation that saturates at the int limits and sends NaN to 0; a plain cast gives
        // int.MinValue for both here.
        static int ToInt(double d)
        {
            if (double.IsNaN(d))
                return 0;
            if (d >= 2147483647.0)
                return int.MaxValue;
            if (d <= -2147483648.0)
                return int.MinValue;
            return (int)d;
        }

        // -0 and NaN come back unchanged.
        public static float Abs(float f) { return f < 0f ? -f : f; }
        public static int Abs(int value) { return Math.Abs(value); }

        public static float Sign(float f) { return f >= 0f ? 1f : -1f; }

        public static float Min(float a, float b) { return a < b ? a : b; }
        public static float Max(float a, float b) { return a > b ? a : b; }
        public static int Min(int a, int b) { return a < b ? a : b; }
        public static int Max(int a, int b) { return a > b ? a : b; }

        public static float Min(params float[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0f;
            float m = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] < m)
                    m = values[i];
            return m;
        }

        public static float Max(params float[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0f;
            float m = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] > m)
                    m = values[i];
            return m;
        }

        public static int Min(params int[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0;
            int m = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] < m)
                    m = values[i];
            return m;
        }

        public static int Max(params int[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0;
            int m = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] > m)
                    m = values[i];
            return m;
        }

        public static float Clamp(float value, float min, float max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        public static int Clamp(int value, int min, int max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        public static float Clamp01(float value)
        {
            if (value < 0f)
                return 0f;
            if (value > 1f)
                return 1f;
            return value;
        }

        public static float Lerp(float from, float to, float t)
        {
            return (float)((double)from + ((double)to - from) * Clamp01(t));
        }

        public static float LerpAngle(float a, float b, float t)
        {
            float d = Repeat(b - a, 360f);
            if (d > 180f)
                d = d - 360f;
            return (float)((double)a + (double)d * Clamp01(t));
        }

        public static float MoveTowards(float current, float target, float maxDelta)
        {
            if (Abs(target - current) <= maxDelta)
                return target;
            return (float)((double)current + (double)Sign(target - current) * maxDelta);
        }

        public static float MoveTowardsAngle(float current, float target, float maxDelta)
        {
            target = current + DeltaAngle(current, target);
            return MoveTowards(current, target, maxDelta);
        }

        public static float SmoothStep(float from, float to, float t)
        {
            t = Clamp01(t);
            t = (float)(-2.0 * t * t * t + 3.0 * t * t);
            return (float)((double)to * t + (double)from * (1.0 - t));
        }

        public static float Gamma(float value, float absmax, float gamma)
        {
            bool negative = value < 0f;
            float a = Abs(value);
            if (a > absmax)
                return negative ? -a : a;
            float r = Pow(a / absmax, gamma) * absmax;
            return negative ? -r : r;
        }

        public static bool Approximately(float a, float b)
        {
            float difference = b - a;
            return Abs(difference) < Max(kApproximatelyFactor * Max(Abs(a), Abs(b)), kApproximatelyFloor);
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, float.PositiveInfinity, Time.deltaTime);
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime,
                                       float maxSpeed)
        {
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, maxSpeed, Time.deltaTime);
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime,
                                       float maxSpeed, float deltaTime)
        {
            smoothTime = Max(kMinSmoothTime, smoothTime);
            float omega = 2f / smoothTime;
            float x = omega * deltaTime;
            float e = (float)(1.0 / (1.0 + x + (double)kSmoothDampA * x * x + (double)kSmoothDampB * x * x * x));
            float change = current - target;
            float goal = target;
            float maxChange = maxSpeed * smoothTime;
            change = Clamp(change, -maxChange, maxChange);
            target = current - change;
            float temp = (float)(((double)currentVelocity + (double)omega * change) * deltaTime);
            currentVelocity = (float)(((double)currentVelocity - (double)omega * temp) * e);
            float output = (float)((double)target + ((double)change + temp) * e);
            // Both tests false (current already at goal) counts as passing it too.
            if ((goal - current > 0f) == (output > goal))
            {
                output = goal;
                currentVelocity = (output - goal) / deltaTime;
            }
            return output;
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDampAngle(current, target, ref currentVelocity, smoothTime, float.PositiveInfinity,
                                   Time.deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime,
                                            float maxSpeed)
        {
            return SmoothDampAngle(current, target, ref currentVelocity, smoothTime, maxSpeed, Time.deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime,
                                            float maxSpeed, float deltaTime)
        {
            target = current + DeltaAngle(current, target);
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, maxSpeed, deltaTime);
        }

        public static float Repeat(float t, float length)
        {
            float q = t / length;
            return (float)((double)t - (double)Floor(q) * length);
        }

        public static float PingPong(float t, float length)
        {
            t = Repeat(t, length * 2f);
            return length - Abs(t - length);
        }

        public static float InverseLerp(float from, float to, float value)
        {
            if (from < to)
            {
                if (value < from)
                    return 0f;
                if (value > to)
                    return 1f;
                value = value - from;
                return (float)((double)value / ((double)to - from));
            }
            if (to < from)
            {
                if (value < to)
                    return 1f;
                if (value > from)
                    return 0f;
                return (float)(1.0 - ((double)value - to) / ((double)from - to));
            }
            return 0f;
        }

        public static float DeltaAngle(float current, float target)
        {
            float d = Repeat(target - current, 360f);
            if (d > 180f)
                d = d - 360f;
            return d;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ClosestPowerOfTwo(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsPowerOfTwo(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NextPowerOfTwo(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GammaToLinearSpace(float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float LinearToGammaSpace(float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float PerlinNoise(float x, float y);

        public static bool LineIntersection(Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4, ref Vector2 result)
        {
            float bx = p2.x - p1.x;
            float by = p2.y - p1.y;
            float dx = p4.x - p3.x;
            float dy = p4.y - p3.y;
            float denom = (float)((double)bx * dy - (double)by * dx);
            if (denom == 0f)
                return false;
            float cx = p3.x - p1.x;
            float cy = p3.y - p1.y;
            float t = (float)(((double)cx * dy - (double)cy * dx) / denom);
            result = new Vector2((float)((double)p1.x + (double)t * bx), (float)((double)p1.y + (double)t * by));
            return true;
        }

        // End points count as inside; a NaN parameter passes both range tests.
        public static bool LineSegmentIntersection(Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4, ref Vector2 result)
        {
            float bx = p2.x - p1.x;
            float by = p2.y - p1.y;
            float dx = p4.x - p3.x;
            float dy = p4.y - p3.y;
            float denom = (float)((double)bx * dy - (double)by * dx);
            if (denom == 0f)
                return false;
            float cx = p3.x - p1.x;
            float cy = p3.y - p1.y;
            float t = (float)(((double)cx * dy - (double)cy * dx) / denom);
            if (t < 0f || t > 1f)
                return false;
            float u = (float)(((double)cx * by - (double)cy * bx) / denom);
            if (u < 0f || u > 1f)
                return false;
            result = new Vector2((float)((double)p1.x + (double)t * bx), (float)((double)p1.y + (double)t * by));
            return true;
        }
    }
}
