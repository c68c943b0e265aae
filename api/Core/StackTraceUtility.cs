using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace TovakEngine
{
    // Turns exceptions and stack traces into the texts of the native log. Locations are written as
    // "(at FILE:LINE)", which the native parser looks for.
    public class StackTraceUtility
    {
        static string projectFolder = "";

        static readonly string[] runtimeFramePrefixes =
        {
            "TovakEngine.Debug:Log", "TovakEngine.Debug:LogError", "TovakEngine.Debug:LogWarning",
            "TovakEngine.Debug:LogException", "TovakEngine.Debug:Internal_Log", "TovakEngine.StackTraceUtility:",
        };

        internal static void SetProjectFolder(string folder)
        {
            projectFolder = folder ?? "";
        }

        public static string ExtractStackTrace()
        {
            StackTrace trace = new StackTrace(1, true);
            return FormatStackTrace(trace);
        }

        static bool IsRuntimeFrameLine(string line)
        {
            foreach (string prefix in runtimeFramePrefixes)
                if (line.StartsWith(prefix, StringComparison.Ordinal))
                    return true;
            return false;
        }

        internal static string ExtractExceptionText(Exception exception)
        {
            string message;
            string stackTrace;
            ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
            return message + "\n" + stackTrace;
        }

        internal static void ExtractStringFromExceptionInternal(object exceptiono, out string message, out string stackTrace)
        {
            if (exceptiono == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
            Exception exception = exceptiono as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with an exceptoin that was not of type System.Exception");

            StringBuilder builder = new StringBuilder(exception.StackTrace == null ? 512 : exception.StackTrace.Length * 2);
            message = "";
            string traceText = "";
            while (exception != null)
            {
                string ownTrace = exception.StackTrace ?? "";
                traceText = traceText.Length == 0 ? ownTrace : ownTrace + "\n" + traceText;

                string text = exception.GetType().Name;
                string exceptionMessage = exception.Message ?? "";
                if (exceptionMessage.Trim().Length != 0)
                    text = text + ": " + exceptionMessage;
                message = text;
                if (exception.InnerException != null)
                    traceText = "Rethrow as " + text + "\n" + traceText;
                exception = exception.InnerException;
            }
            builder.Append(traceText + "\n");
            StackTrace current = new StackTrace(1, true);
            builder.Append(FormatStackTrace(current));
            stackTrace = builder.ToString();
        }

        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return String.Empty;
            string[] lines = oldString.Split('\n');
            StringBuilder builder = new StringBuilder(oldString.Length);
            for (int i = 0; i < lines.Length; i++)
                lines[i] = lines[i].Trim();

            for (int i = 0; i < lines.Length; i++)
            {
                string line = lines[i];
                if (line.Length == 0 || line[0] == '\n')
                    continue;
                if (line.StartsWith("in (unmanaged)", StringComparison.Ordinal))
                    continue;
                if (stripEngineInternalInformation && line.StartsWith("TovakEditor.EditorGUIUtility:RenderGameViewCameras", StringComparison.Ordinal))
                    break;
                if (stripEngineInternalInformation && i < lines.Length - 1 && IsRuntimeFrameLine(line))
                {
                    if (IsRuntimeFrameLine(lines[i + 1]))
                        continue;
                    int cut = line.IndexOf(" (at", StringComparison.Ordinal);
                    if (cut != -1)
                        line = line.Substring(0, cut);
                }
                if (line.IndexOf("(wrapper managed-to-native)", StringComparison.Ordinal) != -1)
                    continue;
                if (line.IndexOf("(wrapper delegate-invoke)", StringComparison.Ordinal) != -1)
                    continue;
                if (line.IndexOf("at <0x00000> <unknown method>", StringComparison.Ordinal) != -1)
                    continue;
                if (stripEngineInternalInformation && line.StartsWith("[", StringComparison.Ordinal) && line.EndsWith("]", StringComparison.Ordinal))
                    continue;
                if (line.StartsWith("at ", StringComparison.Ordinal))
                    line = line.Remove(0, 3);

                int bracket = line.IndexOf(" [0x", StringComparison.Ordinal);
                int bracketEnd = -1;
                if (bracket != -1)
                    bracketEnd = line.IndexOf("]", bracket, StringComparison.Ordinal);
                if (bracket != -1 && bracketEnd > bracket)
                    line = line.Remove(bracket, bracketEnd - bracket + 1);

                line = line.Replace("  in <filename unknown>:0", "");
                if (projectFolder.Length != 0)
                    line = line.Replace(projectFolder, "");
                line = line.Replace('\\', '/');

                int lineMarker = line.LastIndexOf(" in ", StringComparison.Ordinal);
                if (lineMarker != -1)
                {
                    line = line.Remove(lineMarker, 4);
                    line = line.Insert(lineMarker, " (at ");
                    line = line + ")";
                }
                builder.Append(line);
                builder.Append("\n");
            }
            return builder.ToString();
        }

        internal static string FormatStackTrace(StackTrace stackTrace)
        {
            StringBuilder builder = new StringBuilder(255);
            for (int i = 0; i < stackTrace.FrameCount; i++)
            {
                StackFrame frame = stackTrace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type type = method.DeclaringType;
                if (type == null)
                    continue;
                string ns = type.Namespace;
                if (!String.IsNullOrEmpty(ns))
                {
                    builder.Append(ns);
                    builder.Append(".");
                }
                builder.Append(type.Name);
                builder.Append(":");
                builder.Append(method.Name);
                builder.Append("(");
                ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; p++)
                {
                    if (p != 0)
                        builder.Append(", ");
                    builder.Append(parameters[p].ParameterType.Name);
                }
                builder.Append(")");

                string file = frame.GetFileName();
                if (file != null && !(type.Name == "Debug" && type.Namespace == "TovakEngine"))
                {
                    builder.Append(" (at ");
                    if (projectFolder.Length != 0 && file.StartsWith(projectFolder, StringComparison.Ordinal))
                        file = file.Substring(projectFolder.Length, file.Length - projectFolder.Length);
                    builder.Append(file);
                    builder.Append(":");
                    builder.Append(frame.GetFileLineNumber().ToString());
                    builder.Append(")");
                }
                builder.Append("\n");
            }
            return builder.ToString();
        }
    }
}
