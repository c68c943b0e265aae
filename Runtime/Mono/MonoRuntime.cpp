#include "Runtime/Mono/MonoRuntime.h"

#include "Classes/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/MonoScriptingHost.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathUtility.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/threads.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// Exported by the runtime but missing from its installed headers.
extern "C" int mono_parse_default_optimizations(const char* p);
extern "C" void mono_set_defaults(int verbose_level, unsigned int opts);

namespace
{
std::vector<std::string>& AssemblyFolders()
{
    static std::vector<std::string> folders;
    return folders;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool& PrecompiledImageLookup()
{
    static bool lookup = true;
    return lookup;
}

std::vector<ScriptingInternalCall>& ExtraInternalCalls()
{
    static std::vector<ScriptingInternalCall> calls;
    return calls;
}

void AddInternalCall(const char* name, const void* function)
{
    AddScriptingInternalCall(name, function);
}

mono_bool PlatformAssemblyCallback(const char* imageName)
{
    return IsPlatformAssembly(imageName) ? 1 : 0;
}
} // namespace

void ConfigureScriptCollector()
{
    // Script heaps are small: the collector's parallel marker threads cost more in hand-offs than
    // they save (a 1 MB array a call spent most of its time waking them), and the target devices
    // have one or two cores. The collector reads this once, at start; a count given outside wins.
    setenv("GC_MARKERS", "1", 0);
}

bool InitializeMonoRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder)
{
    for (size_t i = 0; i < assemblyFolders.size(); ++i)
        ConsolePrintf("Mono path[%d] = '%s'\n", static_cast<int>(i), assemblyFolders[i].c_str());
    const std::string firstFolder = assemblyFolders.empty() ? std::string() : assemblyFolders[0];

    // The runtime ends the process itself when it cannot find its class library; checking first
    // lets the caller report the failure its own way.
    if (!IsRegularFile(PathJoin(firstFolder, "mscorlib.dll")))
        return false;

    mono_set_dirs(firstFolder.c_str(), configFolder.c_str());
    std::string joined;
    for (size_t i = 0; i < assemblyFolders.size(); ++i)
    {
        if (i != 0)
            joined += ':';
        joined += assemblyFolders[i];
    }
    mono_set_assemblies_path(joined.c_str());
    AssemblyFolders() = assemblyFolders;

    // With the configuration folder in Managed the host's library map is never read, and the
    // class library's native part (culture data behind every number format) would not load.
    mono_dllmap_insert(nullptr, "System.Native", nullptr, "libmono-native.so", nullptr);

    ConfigureScriptCollector();
    mono_set_defaults(
        0, static_cast<unsigned int>(mono_parse_default_optimizations(PrecompiledImageLookup() ? nullptr : "-aot")));
    // The runtime answers the old version with its 4.x profile (and prints a warning).
    MonoDomain* domain = mono_jit_init_version("Tovak Root Domain", "v2.0.50727");
    if (domain == nullptr)
        return false;

    // The scripts' argument list is one empty string.
    char emptyArgument[] = "";
    char* arguments[] = {emptyArgument};
    mono_runtime_set_main_args(1, arguments);

    mono_thread_set_main(mono_thread_current());
    SetScriptingMainThread();
    // The legacy unhandled-exception policy is not settable in this runtime build; nothing in the
    // engine starts managed threads of its own.

    RegisterAllInternalCalls(&AddInternalCall);
    // The runtime's table keeps the last body given for a name.
    for (const ScriptingInternalCall& call : ExtraInternalCalls())
        AddInternalCall(call.name, call.function);
    InstallMonoScriptingHost();
    return true;
}

void SetMonoPrecompiledImageLookup(bool lookup)
{
    PrecompiledImageLookup() = lookup;
}

void SetExtraInternalCalls(const std::vector<ScriptingInternalCall>& calls)
{
    ExtraInternalCalls() = calls;
}

bool InitializeMonoRuntimeForDataFolder(const std::string& dataFolder)
{
    const std::string managed = PathJoin(dataFolder, "Managed");
    return InitializeMonoRuntime({managed}, managed);
}

void CleanupMonoRuntime()
{
    SetLogPreprocessCallback(nullptr);
    // The cleanup below waits for every attached thread; threads kept attached detach first.
    ReleaseScriptingThreadsForStop();
    mono_runtime_set_shutting_down();
    // The runtime build does not export its thread-shutdown and thread-pool calls; its cleanup
    // stops the remaining threads.
    mono_jit_cleanup(mono_get_root_domain());
}

void ShutdownMonoRuntimeForProcessExit()
{
    SetLogPreprocessCallback(nullptr);
    ReleaseScriptingThreadsForStop();
    mono_runtime_set_shutting_down();
}

bool IsPlatformAssembly(const char* path)
{
    std::string normalized = path != nullptr ? path : "";
    std::replace(normalized.begin(), normalized.end(), '\\', '/');
    const std::string folder = PathParentDirectory(normalized);
    const std::vector<std::string>& folders = AssemblyFolders();
    const bool platform = std::find(folders.begin(), folders.end(), folder) != folders.end();
    if (platform)
        ConsolePrintf("Platform assembly: %s (this message is harmless)\n", path != nullptr ? path : "");
    else
        ConsolePrintf("Non platform assembly: %s (this message is harmless)\n", path != nullptr ? path : "");
    return platform;
}

const std::vector<std::string>& GetMonoAssemblyFolders()
{
    return AssemblyFolders();
}

void InstallPlatformAssemblyCallback()
{
    mono_security_set_core_clr_platform_callback(&PlatformAssemblyCallback);
}

void CollectScriptingHeap()
{
    if (mono_get_root_domain() == nullptr)
        return;
    MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
    MonoMethod* collect = gc != nullptr ? mono_class_get_method_from_name(gc, "Collect", 1) : nullptr;
    if (collect == nullptr)
        return;
    int generation = mono_gc_max_generation();
    void* arguments[] = {&generation};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(collect, nullptr, arguments, &exception);
}
