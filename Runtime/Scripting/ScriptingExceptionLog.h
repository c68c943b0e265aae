#pragma once

#include <mono/metadata/object.h>

#include <string>

// Logs a managed exception as one exception entry of the engine log, tied to the engine object
// of the context instance ID (0 for none). The prefix goes directly before the message.
void LogScriptingException(MonoObject* exception, int contextInstanceID, const std::string& prefix);

// The managed post-processing of a raw trace; the output is left untouched when it cannot run.
void PostprocessStackTrace(const char* rawStackTrace, std::string& processed);
// The location the log entry points at: the innermost frame when it is a project file, else the
// first later frame with a relative path, else the innermost. False unless a later frame replaced
// the first one (the outputs are written in any case).
bool ExtractStackTraceLocation(const std::string& trace, int& line, std::string& file);
// Finds the next "(at FILE:LINE" from position and moves position to its colon.
bool FindNextStackTraceLocation(const std::string& trace, size_t& position, int& line, std::string& file);
// Under the application base folder, or not an absolute path.
bool IsProjectFile(const std::string& path);
