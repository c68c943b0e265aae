/*
 * Writes a managed exception to the engine log as a single entry with message, trace and source
 * location. Managed helpers do the text work: one extracts the message and raw trace, the other
 * post-processes that trace, and an exception thrown by either is caught and logged instead of
 * spreading. The location then comes from scanning the processed text for "(at FILE:LINE" markers,
 * with project files preferred. UTF-8 buffers from the runtime sit in an owning struct that frees
 * them on every return path.
 */
#include "Runtime/Scripting/ScriptingExceptionLog.h"

#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstdlib>

namespace
{
// Owns a buffer the runtime allocated.
struct MonoText
{
    char* text = nullptr;
    MonoText() = default;
    // Copying is deleted because two owners would both pass the same buffer to mono_free.
    MonoText(const MonoText&) = delete;
    MonoText& operator=(const MonoText&) = delete;
    ~MonoText()
    {
        if (text != nullptr)
            mono_free(text);
    }
};
} // namespace

bool IsProjectFile(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return true;
    const std::string& base = GetApplicationBaseFolder();
    return path.compare(0, base.size(), base) == 0;
}

bool FindNextStackTraceLocation(const std::string& trace, size_t& position, int& line, std::string& file)
{
    const size_t at = trace.find("(at ", position);
    if (at == std::string::npos)
        return false;
    const size_t fileStart = at + 4;
    const size_t colon = trace.find(':', fileStart);
    if (colon == std::string::npos)
        return false;
    file = trace.substr(fileStart, colon - fileStart);
    std::replace(file.begin(), file.end(), '\\', '/');
    // For "(at Assets/Foo.cs:12)" the file is "Assets/Foo.cs", and atoi reads from behind the
    // colon and stops at the parenthesis, giving 12.
    line = std::atoi(trace.c_str() + colon + 1);
    // The colon lies past the marker just found, so the next call cannot find the same frame
    // again. When nothing is found, position, line and file keep their values.
    position = colon;
    return true;
}

bool ExtractStackTraceLocation(const std::string& trace, int& line, std::string& file)
{
    line = -1;
    file.clear();
    size_t position = 0;
    if (!FindNextStackTraceLocation(trace, position, line, file))
        return false;
    // False does not mean that no location was found: line and file already hold the first frame,
    // and LogScriptingException uses them without looking at the result.
    if (IsProjectFile(file))
        return false;

    // Later frames are read into their own variables, so the first frame's location survives when
    // none of them has a relative path.
    int nextLine = -1;
    std::string nextFile;
    while (FindNextStackTraceLocation(trace, position, nextLine, nextFile))
    {
        if (nextFile.empty() || nextFile[0] != '/')
        {
            line = nextLine;
            file = nextFile;
            return true;
        }
    }
    return true;
}

void PostprocessStackTrace(const char* rawStackTrace, std::string& processed)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->postprocessStacktrace == nullptr)
        return;
    MonoString* trace = mono_string_new_wrapper(rawStackTrace != nullptr ? rawStackTrace : "");
    if (trace == nullptr)
        trace = mono_string_new_wrapper("");
    mono_bool strip = 1;
    // mono_runtime_invoke takes a reference argument as the object pointer itself and a value
    // argument by address, hence the & on strip alone.
    void* arguments[] = {trace, &strip};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(common->postprocessStacktrace, nullptr, arguments, &exception);
    if (exception != nullptr)
    {
        ConsolePrintf("Failed to postprocess stacktrace\n");
        return;
    }
    MonoText text;
    if (result != nullptr)
        text.text = mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
    // A null result empties the output, whereas the early returns above leave it as it was.
    processed = text.text != nullptr ? text.text : "";
}

void LogScriptingException(MonoObject* exception, int contextInstanceID, const std::string& prefix)
{
    MonoString* message = nullptr;
    MonoString* stackTrace = nullptr;
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // When this block is skipped, message and stackTrace stay null, and an entry holding just the
    // prefix is still written.
    if (common != nullptr && common->extractStringFromExceptionInternal != nullptr && exception != nullptr)
    {
        // The two strings are passed by address because the managed method fills them in.
        void* arguments[] = {exception, &message, &stackTrace};
        MonoObject* nested = nullptr;
        mono_runtime_invoke(common->extractStringFromExceptionInternal, nullptr, arguments, &nested);
        if (nested != nullptr)
        {
            // Only the class name of the nested exception is given; getting its text would mean
            // calling the very method that has just thrown.
            std::string error = "Couldn't extract exception string from exception (another exception of class '";
            error += mono_class_get_name(mono_object_get_class(nested));
            error += "' was thrown while processing the stack trace)";
            LogMessageString(error, 0, TOVAK_FILE, __LINE__, kLogModeError, contextInstanceID);
            return;
        }
    }

    MonoText messageText;
    MonoText traceText;
    if (message != nullptr)
        messageText.text = mono_string_to_utf8(message);
    if (stackTrace != nullptr)
        traceText.text = mono_string_to_utf8(stackTrace);

    std::string fullMessage = prefix + (messageText.text != nullptr ? messageText.text : "");
    std::string processed;
    int line = -1;
    std::string file;
    if (traceText.text != nullptr && traceText.text[0] != '\0')
    {
        // If post-processing cannot run, processed stays empty and the location stays at line -1
        // with no file, but the entry still gets the raw trace.
        PostprocessStackTrace(traceText.text, processed);
        ExtractStackTraceLocation(processed, line, file);
    }
    WriteLogEntry(fullMessage.c_str(), processed.c_str(), traceText.text, 0, file.c_str(), line,
                  kLogModeScriptException, contextInstanceID, 0);
}
