/*
 * Turns engine reports into a call of the registered log callback and a line of console text. A
 * report passes from LogMessage through the optional preprocess hook to WriteLogEntry, which
 * derives its type from the mode bits, calls the callback and then prints through ConsolePrintf.
 * Console text ends in the installed writer or, without one, in standard output. The hooks sit in
 * atomics because they can be replaced while other threads report.
 */
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
std::atomic<LogCallback> s_LogCallback{nullptr};
std::atomic<bool> s_LogCallbackAnyThread{false};
std::atomic<LogPreprocessCallback> s_PreprocessCallback{nullptr};
std::atomic<ConsoleWriter> s_ConsoleWriter{nullptr};

// Set while this thread writes a report; a report made meanwhile is dropped.
thread_local bool t_WritingLogEntry = false;

void WriteConsole(const char* text, size_t length)
{
    // Loaded once into a local, so a concurrent reset to null cannot fall between the test and the
    // call.
    if (ConsoleWriter writer = s_ConsoleWriter.load())
    {
        writer(text, length);
        return;
    }
    if (!stdout)
        return;
    fwrite(text, 1, length, stdout);
    fflush(stdout);
}

void VConsolePrintf(const char* format, va_list args)
{
    char stackBuffer[4096];
    va_list copy;
    // The first vsnprintf uses up the list it is given, so it works on a copy and args stays fresh
    // for a second pass.
    va_copy(copy, args);
    const int length = vsnprintf(stackBuffer, sizeof(stackBuffer), format, copy);
    va_end(copy);
    if (length < 0)
        return;
    // The length excludes the terminator: 4095 characters still fit the stack buffer, 4096 take
    // the heap path.
    if (static_cast<size_t>(length) < sizeof(stackBuffer))
    {
        WriteConsole(stackBuffer, length);
        return;
    }
    std::string large(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(large.data(), large.size(), format, args);
    WriteConsole(large.data(), length);
}
} // namespace

// The tests run in order of precedence because mode words overlap. 0x20104 also holds the error
// bit 0x100, yet is an exception because 0x20000 is tested first; 0x4400 matches no mask and is a
// plain log.
LogType LogTypeFromMode(int mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x2951)
        return kLogTypeError;
    if (mode & 0x2)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

void SetLogCallback(LogCallback callback, bool allowAnyThread)
{
    // Stored before the callback: WriteLogEntry loads the callback first, so a thread that sees
    // the new one also sees its flag.
    s_LogCallbackAnyThread = allowAnyThread;
    s_LogCallback = callback;
}

void SetLogPreprocessCallback(LogPreprocessCallback hook)
{
    s_PreprocessCallback = hook;
}

void SetConsoleWriter(ConsoleWriter writer)
{
    s_ConsoleWriter = writer;
}

void ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VConsolePrintf(format, args);
    va_end(args);
}

void PrintMultilineMessage(const char* text)
{
    auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    const char* p = text;
    while (*p && isBreak(*p))
        ++p;
    while (*p)
    {
        const char* end = p;
        while (*end && !isBreak(*end))
            ++end;
        // Passed as an argument to "%s", so a percent sign in the text is not taken as a format.
        // "a\r\n\nb" prints two lines, a and b.
        ConsolePrintf("%s\n", std::string(p, end).c_str());
        p = end;
        while (*p && isBreak(*p))
            ++p;
    }
}

void WriteLogEntry(const char* message, const char* callbackStackTrace, const char* consoleStackTrace,
                   int errorNum, const char* file, int line, int mode, int, int)
{
    if (t_WritingLogEntry)
        return;
    const LogType type = LogTypeFromMode(mode);
    t_WritingLogEntry = true;

    if (LogCallback callback = s_LogCallback.load())
    {
        // Off the main thread the callback is skipped unless it was registered for any thread; the
        // console text is still printed.
        if (s_LogCallbackAnyThread || IsCurrentThread(Thread::mainThreadId))
            callback(std::string(message ? message : ""), std::string(callbackStackTrace ? callbackStackTrace : ""),
                     type);
    }

    std::string text(message ? message : "");
    // An empty but non-null trace still adds the newline, so entries from LogMessage take the
    // multiline form even without a hook.
    if (consoleStackTrace)
    {
        text += '\n';
        text += consoleStackTrace;
    }
    const bool multiline = text.find('\n') != std::string::npos;
    const char* fileText = file ? file : "";
    if (errorNum == 0)
        ConsolePrintf(multiline ? "%s \n(Filename: %s Line: %li)\n\n" : "%s (Filename: %s Line: %li)\n", text.c_str(),
                      fileText, static_cast<long>(line));
    else
        ConsolePrintf(multiline ? "%s \n(Error: %li Filename: %s Line: %li)\n\n"
                                : "%s (Error: %li Filename: %s Line: %li)\n",
                      text.c_str(), static_cast<long>(errorNum), fileText, static_cast<long>(line));

    t_WritingLogEntry = false;
}

void LogMessage(const char* message, int errorNum, const char* file, int line, int mode, int objectInstanceID,
                int identifier)
{
    std::string strippedStackTrace;
    std::string stackTrace;
    std::string fileCopy(file ? file : "");
    // The hook fills both traces and may change file and line, which are then used for the entry.
    if (LogPreprocessCallback hook = s_PreprocessCallback.load())
    {
        std::string messageCopy(message ? message : "");
        hook(messageCopy, strippedStackTrace, stackTrace, errorNum, fileCopy, line, mode, objectInstanceID);
    }
    WriteLogEntry(message, strippedStackTrace.c_str(), stackTrace.c_str(), errorNum, fileCopy.c_str(), line, mode,
                  objectInstanceID, identifier);
}

void LogMessageString(const std::string& message, int errorNum, const char* file, int line, int mode,
                      int objectInstanceID, int identifier)
{
    LogMessage(message.c_str(), errorNum, file, line, mode, objectInstanceID, identifier);
}
