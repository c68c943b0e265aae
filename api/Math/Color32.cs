using System;

namespace TovakEngine
{
    // Same layout as the native ColorRGBA32: four bytes r, g, b, a. Conversions truncate, so
    // 0.5 becomes 127; comparing and hashing use the runtime's value-type defaults.
    public struct Color32
    {
        public byte r;
        public byte g;
        public byte b;
        public byte a;

        public Color32(byte r, byte g, byte b, byte a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public static implicit operator Color32(Color c)
        {
            return new Color32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
        }

        public static implicit operator Color(Color32 c)
        {
            return new Color(c.r / 255f, c.g / 255f, c.b / 255f, c.a / 255f);
        }

        public static Color32 Lerp(Color32 a, Color32 b, float t)
        {
            t = Mathf.Clamp01(t);
            return new Color32(LerpByte(a.r, b.r, t), LerpByte(a.g, b.g, t), LerpByte(a.b, b.b, t), LerpByte(a.a, b.a, t));
        }

        // The clamp keeps the product in 0..255; a NaN channel passes it and becomes 0.
        static byte ToByte(float channel)
        {
            double p = (double)Mathf.Clamp01(channel) * 255.0;
            return p >= 0.0 ? (byte)(uint)p : (byte)0;
        }

        // Truncates towards zero in both directions; a NaN t gives 0.
        static byte LerpByte(byte from, byte to, float t)
        {
            float d = to - from;
            double v = from + (double)d * t;
            return v >= 0.0 ? (byte)(uint)v : (byte)0;
        }

        public override string ToString()
        {
            return String.Format("RGBA({0}, {1}, {2}, {3})", r, g, b, a);
        }

        public string ToString(string format)
        {
            return String.Format("RGBA({0}, {1}, {2}, {3})", r.ToString(format), g.ToString(format), b.ToString(format),
                                 a.ToString(format));
        }
    }
}
