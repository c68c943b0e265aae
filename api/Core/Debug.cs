using System.Runtime.CompilerServices;

namespace TovakEngine
{
    public class Debug
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Log(int level, string msg, Object obj);

        public static void LogObjectToString(object message)
        {
            Internal_Log(0, message == null ? "Null" : message.ToString(), null);
        }
    }
}
