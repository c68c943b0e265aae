#pragma once

#include <span>

// What this build is, as far as scripting start-up needs to know. Written once by
// RegisterScriptingModules before anything reads it.
struct ScriptingBuildSwitches
{
    bool startMotionSensorsAtLaunch = false;
    // Fast script calls jump into ahead-of-time method code directly; off means every call goes
    // through the runtime's invoke.
    int useDirectAOTMethodEntryPoints = 0;
    int monoAOTOnly = 0;
};
const ScriptingBuildSwitches& GetScriptingBuildSwitches();

// One native function that managed code reaches with [DllImport("__Internal")].
struct PluginEntry
{
    const char* name;
    const void* function;
};
std::span<const PluginEntry> GetPluginEntryTable();

// The ahead-of-time module records the build linked in (game scripts, engine API, class
// library), or none when the build runs the scripts with the JIT.
std::span<void* const> GetAOTModuleRecords();

// Where the registration goes: the scripting runtime, or a recorder in tests.
class ScriptingModuleRegistrar
{
public:
    virtual ~ScriptingModuleRegistrar() = default;
    virtual void SetAOTOnly(bool aotOnly) = 0;
    virtual void RegisterAOTModule(void* moduleRecord) = 0;
    // Only the registered entries resolve; any other name fails at its first call.
    virtual void RegisterPluginSymbol(const char* name, const void* function) = 0;
    virtual void ReportRunningWithJIT() = 0;
};

// The registrar that talks to the Mono runtime. The runtime has no symbol table to register
// into, so "__Internal" is mapped to a private library name whose loading and symbol lookup a
// fallback handler serves from the registered entries.
ScriptingModuleRegistrar& GetMonoModuleRegistrar();
// The native function registered under the name, or null.
const void* FindRegisteredPluginSymbol(const char* name);
// The private library name "__Internal" maps to.
extern const char* const kPluginLibraryName;

// Sets the build switches, registers the module records (only when the build has them:
// AOT-only mode without its images aborts the runtime) and the plug-in entries in table order.
void RegisterScriptingModules(ScriptingModuleRegistrar& registrar);
void RegisterScriptingModules();
