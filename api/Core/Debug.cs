using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // The engine's log for scripts. The player draws no debug lines and never breaks.
    public class Debug
    {
        // What the plain log members write for a null message.
        private const string kNullMessageText = "Null";

        public Debug()
        {
        }

        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
        {
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration, depthTest);
        }

        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration)
        {
            bool depthTest = true;
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration, depthTest);
        }

        public static void DrawLine(Vector3 start, Vector3 end, Color color)
        {
            bool depthTest = true;
            float duration = 0f;
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration, depthTest);
        }

        public static void DrawLine(Vector3 start, Vector3 end)
        {
            bool depthTest = true;
            float duration = 0f;
            Color color = Color.white;
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration, depthTest);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color,
                                                          float duration, bool depthTest);

        public static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration)
        {
            DrawRay(start, dir, color, duration, true);
        }

        public static void DrawRay(Vector3 start, Vector3 dir, Color color)
        {
            DrawRay(start, dir, color, 0f, true);
        }

        public static void DrawRay(Vector3 start, Vector3 dir)
        {
            DrawRay(start, dir, Color.white, 0f, true);
        }

        public static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest)
        {
            DrawLine(start, start + dir, color, duration, depthTest);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Break();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DebugBreak();

        // level 0 log line, 1 warning, anything else error.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Log(int level, string msg, Object obj);

        public static void LogObjectToString(object message)
        {
            Internal_Log(0, message == null ? kNullMessageText : message.ToString(), null);
        }

        public static void LogObjectToString(object message, Object context)
        {
            Internal_Log(0, message == null ? kNullMessageText : message.ToString(), context);
        }

        // The warning and error members convert the message as it is: null raises.
        public static void Internal_LogFront(object message)
        {
            Internal_Log(2, message.ToString(), null);
        }

        public static void LogErrorWithContext(object message, Object context)
        {
            Internal_Log(2, message.ToString(), context);
        }

        public static void LogWarningObject(object message)
        {
            Internal_Log(1, message.ToString(), null);
        }

        public static void LogWarningWithContext(object message, Object context)
        {
            Internal_Log(1, message.ToString(), context);
        }

        public static extern bool isDebugBuild
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }
}
