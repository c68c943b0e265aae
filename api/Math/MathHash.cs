namespace TovakEngine
{
    // Bit patterns behind the math types' hash codes.
    internal static class MathHash
    {
        // The float's 32-bit pattern as a signed integer. Values that Equals treats as one value
        // share one pattern (both zeros, every NaN), so equal values always hash alike.
        internal static unsafe int Bits(float f)
        {
            if (f == 0f)
                return 0;
            if (float.IsNaN(f))
                return 0x7FC00000;
            return *(int*)&f;
        }
    }
}
