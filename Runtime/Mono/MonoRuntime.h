#pragma once

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <string>
#include <vector>

// Starts the embedded runtime in its single root domain: assembly folders, defaults, the main
// thread and every internal call. False when the root domain could not be created (or the class
// library is missing, which would otherwise end the process inside the runtime).
bool InitializeMonoRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder);
// The collector's start-up settings, read once when the runtime starts: InitializeMonoRuntime
// applies them, and any other host of the runtime must call this before mono_jit_init.
void ConfigureScriptCollector();
// Whether the runtime looks for precompiled images beside each assembly it loads (on by default).
// A build that runs its scripts with the JIT turns it off before InitializeMonoRuntime: each look
// is a dynamic-library open, which waits for any library another thread is loading.
void SetMonoPrecompiledImageLookup(bool lookup);
// Calls registered right after the engine's own, each replacing an engine call of the same name;
// empty in the player. A host that drives the player for tests sets them before start-up.
void SetExtraInternalCalls(const std::vector<ScriptingInternalCall>& calls);
// Shuts the runtime down at player exit.
void CleanupMonoRuntime();
// For a process that ends right after: the runtime is told it is shutting down but not torn
// down, since its cleanup waits seconds for its own threads on this host and frees only what
// the process end frees anyway.
void ShutdownMonoRuntimeForProcessExit();

// The platform-assembly test the runtime calls while loading: whether the assembly's folder is
// one of the folders given to InitializeMonoRuntime.
bool IsPlatformAssembly(const char* path);
// Installs IsPlatformAssembly in the runtime (the assembly loader does so before loading).
void InstallPlatformAssemblyCallback();
// The folders kept by InitializeMonoRuntime.
const std::vector<std::string>& GetMonoAssemblyFolders();
// The start-up step the player installs: the runtime on the bundle's Data/Managed folder.
bool InitializeMonoRuntimeForDataFolder(const std::string& dataFolder);
// A full collection of the managed heap (every generation); nothing before the runtime runs.
// The runtime's native collect call aborts when made from native code in this runtime build
// (its thread-state transition is missing), so the collection runs through the managed call.
void CollectScriptingHeap();
