#pragma once

#include <string>

// Host stand-in for the platform's bundle and user-domain folders. The simulated device keeps its
// user folders under one sandbox root: <root>/Documents, <root>/Library, <root>/Library/Caches.
// Without a root the platform gives no folders and the queries answer the empty string.

// Standard directory kinds of the user domain that the stand-in knows.
enum StandardFolderKind
{
    kStandardFolderLibrary = 5,
    kStandardFolderDocuments = 9,
    kStandardFolderCaches = 13,
};

// The player's bundle option; replaces the cached bundle path. An empty path returns to the
// default, the folder of the running executable.
void SetApplicationBundlePath(const std::string& path);
// Computed once (from the executable's location unless set) and cached.
std::string GetApplicationBundlePath();

// Tests and the player set the root; when none was set, the environment variable
// TOVAK_SANDBOX_ROOT is used. A relative root is taken against the working directory.
void SetSandboxRootFolder(const std::string& path);
std::string GetSandboxRootFolder();

// Absolute path of a standard folder; empty for an unknown kind or without a sandbox root.
// The folder need not exist.
std::string GetStandardFolderPath(int kind);
std::string GetCachesFolderPath();
std::string GetDocumentsFolderPath();
