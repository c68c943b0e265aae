using System.Text;

namespace TovakEngine
{
    // URL escaping and quoted-printable text for web requests and form bodies. Each forbidden set
    // holds its own escape and space byte, so both encodings are lossless; the quoted-printable
    // set holds '?', so an encoded word never contains its own end "?=".
    public static class WWWTextCodec
    {
        static readonly byte[] ucHexChars;
        static readonly byte[] lcHexChars;
        static readonly byte urlEscapeChar;
        static readonly byte urlSpace;
        static readonly byte[] urlForbidden;
        static readonly byte qpEscapeChar;
        static readonly byte qpSpace;
        static readonly byte[] qpForbidden;

        static WWWTextCodec()
        {
            ucHexChars = Encoding.ASCII.GetBytes("0123456789ABCDEF");
            lcHexChars = Encoding.ASCII.GetBytes("0123456789abcdef");
            urlEscapeChar = (byte)'%';
            urlSpace = (byte)'+';
            // The reserved characters but "(", ")" and "*", the escape, and the unsafe ones.
            urlForbidden = Encoding.ASCII.GetBytes(":/?#[]@!$&'+,;=%\"<>\\^`{|}");
            qpEscapeChar = (byte)'=';
            qpSpace = (byte)'_';
            qpForbidden = Encoding.ASCII.GetBytes("=_?\"\\';,:");
        }

        public static byte[] ByteToHex(byte b, byte[] hexChars)
        {
            return new byte[] { hexChars[b >> 4], hexChars[b & 15] };
        }

        public static byte HexToByte(byte[] b, int offset)
        {
            byte value = 0;
            for (int i = 0; i < 2; i++)
            {
                value = (byte)(value << 4);
                int digit = b[offset + i];
                int worth;
                if (digit >= '0' && digit <= '9')
                    worth = digit - '0';
                else if (digit >= 'A' && digit <= 'F')
                    worth = digit - 'A' + 10;
                else if (digit >= 'a' && digit <= 'f')
                    worth = digit - 'a' + 10;
                else
                    worth = digit;
                if (worth > 15)
                    return (byte)'?';
                value = (byte)(value + worth);
            }
            return value;
        }

        public static bool ContainsByte(byte[] array, byte b)
        {
            for (int i = 0; i < array.Length; i++)
            {
                if (array[i] == b)
                    return true;
            }
            return false;
        }

        public static byte[] Escape(byte[] input, byte escapeChar, byte space, byte[] forbidden, bool uppercase)
        {
            byte[] hexChars = uppercase ? ucHexChars : lcHexChars;
            // One table lookup per byte instead of a walk over the set.
            bool[] escaped = new bool[256];
            for (int b = 0; b < 256; b++)
                escaped[b] = b < 32 || b > 126;
            for (int i = 0; i < forbidden.Length; i++)
                escaped[forbidden[i]] = true;
            escaped[32] = false;

            byte[] output = new byte[input.Length * 2];
            int length = 0;
            for (int i = 0; i < input.Length; i++)
            {
                if (length + 3 > output.Length)
                {
                    byte[] grown = new byte[output.Length * 2 + 3];
                    System.Buffer.BlockCopy(output, 0, grown, 0, length);
                    output = grown;
                }
                byte b = input[i];
                if (b == 32)
                {
                    output[length++] = space;
                }
                else if (escaped[b])
                {
                    output[length++] = escapeChar;
                    output[length++] = hexChars[b >> 4];
                    output[length++] = hexChars[b & 15];
                }
                else
                {
                    output[length++] = b;
                }
            }
            byte[] result = new byte[length];
            System.Buffer.BlockCopy(output, 0, result, 0, length);
            return result;
        }

        public static byte[] Unescape(byte[] input, byte escapeChar, byte space)
        {
            // Never longer than the input.
            byte[] output = new byte[input.Length];
            int length = 0;
            for (int i = 0; i < input.Length; i++)
            {
                byte b = input[i];
                if (b == space)
                {
                    output[length++] = 32;
                }
                else if (b == escapeChar && i + 2 < input.Length)
                {
                    output[length++] = HexToByte(input, i + 1);
                    i += 2;
                }
                else
                {
                    output[length++] = b;
                }
            }
            byte[] result = new byte[length];
            System.Buffer.BlockCopy(output, 0, result, 0, length);
            return result;
        }

        public static string UrlEncode(string toEncode)
        {
            return UrlEncode(toEncode, Encoding.UTF8);
        }

        public static string UrlEncode(string toEncode, Encoding e)
        {
            return Encoding.ASCII.GetString(UrlEncode(e.GetBytes(toEncode)));
        }

        public static byte[] UrlEncode(byte[] toEncode)
        {
            return Escape(toEncode, urlEscapeChar, urlSpace, urlForbidden, false);
        }

        public static string UrlDecode(string toDecode)
        {
            return UrlDecode(toDecode, Encoding.UTF8);
        }

        public static string UrlDecode(string toDecode, Encoding e)
        {
            return e.GetString(UrlDecode(Encoding.ASCII.GetBytes(toDecode)));
        }

        public static byte[] UrlDecode(byte[] toDecode)
        {
            return Unescape(toDecode, urlEscapeChar, urlSpace);
        }

        public static string QpEncode(string toEncode)
        {
            return QpEncode(toEncode, Encoding.UTF8);
        }

        public static string QpEncode(string toEncode, Encoding e)
        {
            return Encoding.ASCII.GetString(QpEncode(e.GetBytes(toEncode)));
        }

        public static byte[] QpEncode(byte[] toEncode)
        {
            return Escape(toEncode, qpEscapeChar, qpSpace, qpForbidden, true);
        }

        public static string QpDecode(string toDecode)
        {
            return QpDecode(toDecode, Encoding.UTF8);
        }

        public static string QpDecode(string toDecode, Encoding e)
        {
            return e.GetString(QpDecode(Encoding.ASCII.GetBytes(toDecode)));
        }

        public static byte[] QpDecode(byte[] toDecode)
        {
            return Unescape(toDecode, qpEscapeChar, qpSpace);
        }

        public static bool IsSevenBitClean(string s)
        {
            return IsSevenBitClean(s, Encoding.UTF8);
        }

        public static bool IsSevenBitClean(string s, Encoding e)
        {
            return IsSevenBitClean(e.GetBytes(s));
        }

        public static bool IsSevenBitClean(byte[] input)
        {
            for (int i = 0; i < input.Length; i++)
            {
                if (input[i] < 32 || input[i] > 126)
                    return false;
            }
            return true;
        }
    }
}
