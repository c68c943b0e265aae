#pragma once

#include <cstddef>
#include <set>
#include <string>

// Whole-file and folder operations. Every path is made absolute against the application base
// folder first; failures are reported by the result.

// Size in bytes; 0 when the file cannot be opened.
size_t GetFileLength(const std::string& path);

bool ReadFileToString(std::string& contents, const std::string& path);
// True only when the file holds at least length bytes and they were read from its start.
bool ReadFileIntoBuffer(const std::string& path, void* buffer, size_t length);
// Creates or truncates the file; a failure to open is logged.
bool WriteBufferToFile(const void* buffer, size_t length, const std::string& path);

bool DirectoryExists(const std::string& path);
bool RegularFileExists(const std::string& path);
// False over a regular file; true when the folder exists or was made (0755).
bool CreateDirectoryIfMissing(const std::string& path);

// Inserts PathJoin (path as given, name) for each entry, skipping names that start with '.',
// "cvs" in any case, names ending in '~' and names ending in ".tmp" in any case.
bool ListDirectory(const std::string& path, std::set<std::string>& paths);
// Removes a file, or a folder with everything in it (links are removed, not followed); stops
// at the first failure.
bool RemovePathRecursive(const std::string& path);
// True when another holder keeps an exclusive lock on the file (or on any listed file below a
// folder); a file that cannot be opened counts as locked.
bool IsFileLocked(const std::string& path);
