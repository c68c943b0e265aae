#pragma once

#include <string>

// Report kinds handed to the log callback.
enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

// Mode words used across the engine; callers may combine other bits.
enum LogMode
{
    kLogModeError = 1,
    kLogModeAssert = 2,
    kLogModeLog = 4,
    kLogModeWarning = 0x200,
    kLogModeFatal = 0x8011,
    kLogModeScriptingWithObject = 0x804,
    kLogModeScriptError = 0x4100,
    kLogModeScriptWarning = 0x4200,
    kLogModeScriptLog = 0x4400,
    kLogModeScriptException = 0x20104,
};

using LogCallback = void (*)(const std::string& message, const std::string& stackTrace, LogType type);
using LogPreprocessCallback = void (*)(std::string& message, std::string& strippedStackTrace,
                                       std::string& stackTrace, int errorNum, std::string& file,
                                       int& line, int mode, int objectInstanceID);

LogType LogTypeFromMode(int mode);

// The one entry for errors, warnings and log lines. errorNum 0 means none; the instance ID and
// identifier do not change what is printed.
void LogMessage(const char* message, int errorNum, const char* file, int line, int mode,
                int objectInstanceID = 0, int identifier = 0);
void LogMessageString(const std::string& message, int errorNum, const char* file, int line, int mode,
                      int objectInstanceID = 0, int identifier = 0);

// The writer behind LogMessage. A null consoleStackTrace means "none given", which selects the
// one-line console form.
void WriteLogEntry(const char* message, const char* callbackStackTrace, const char* consoleStackTrace,
                   int errorNum, const char* file, int line, int mode, int objectInstanceID = 0,
                   int identifier = 0);

void SetLogCallback(LogCallback callback, bool allowAnyThread = false);
void SetLogPreprocessCallback(LogPreprocessCallback hook);

// printf onto standard output, flushed. Prints nothing when there is no standard output.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints each non-empty line of the text as "%s\n".
void PrintMultilineMessage(const char* text);

// Redirects console output (tests capture it); null restores standard output.
using ConsoleWriter = void (*)(const char* text, size_t length);
void SetConsoleWriter(ConsoleWriter writer);

// The caller's source file relative to the source tree, so reports read the same in every checkout.
constexpr const char* TovakSourceFile(const char* path)
{
    const char* roots[] = {"Runtime/", "Classes/", "PlatformDependent/", "Platform/", "External/",
                           "tests/", "tools/", "bench/"};
    for (const char* p = path; *p; ++p)
    {
        if (p != path && p[-1] != '/')
            continue;
        for (const char* root : roots)
        {
            const char* a = p;
            const char* b = root;
            while (*b && *a == *b)
                ++a, ++b;
            if (!*b)
                return p;
        }
    }
    return path;
}

#define TOVAK_FILE TovakSourceFile(__FILE__)

#define ErrorString(msg) LogMessage((msg), 0, TOVAK_FILE, __LINE__, kLogModeError)
#define ErrorStringObject(msg, instanceID) LogMessage((msg), 0, TOVAK_FILE, __LINE__, kLogModeError, (instanceID))
#define WarningString(msg) LogMessage((msg), 0, TOVAK_FILE, __LINE__, kLogModeWarning)
#define LogString(msg) LogMessage((msg), 0, TOVAK_FILE, __LINE__, kLogModeLog)
#define FatalErrorString(msg) LogMessage((msg), 0, TOVAK_FILE, __LINE__, kLogModeFatal)
#define AssertString(msg) LogMessage((msg), 0, TOVAK_FILE, __LINE__, kLogModeAssert)
