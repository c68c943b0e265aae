using System;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace TovakEngine
{
    // Console output of scripts goes to the engine's console.
    internal class TovakLogWriter : TextWriter
    {
        public TovakLogWriter()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteStringToTovakLog(string text);

        public static void InstallConsoleWriter()
        {
            Console.SetOut(new TovakLogWriter());
        }

        public override Encoding Encoding
        {
            get { return Encoding.UTF8; }
        }

        public override void Write(char value)
        {
            WriteStringToTovakLog(value.ToString());
        }

        public override void Write(string value)
        {
            WriteStringToTovakLog(value);
        }
    }
}
