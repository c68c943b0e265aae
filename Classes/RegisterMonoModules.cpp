/*
 * Registers what managed code needs from the native side: the ahead-of-time modules, if the build
 * has them, and the game's plug-in functions. RegisterScriptingModules sets the build switches and
 * drives a registrar; the Mono one keeps plug-in entries in a mutex-guarded list. When a script
 * calls into __Internal, Mono's library map turns that name into kPluginLibraryName,
 * LoadPluginLibrary returns the list's address as the library handle and FindPluginSymbol searches
 * the list by name. Registration has to come before the first such call.
 */
#include "Classes/RegisterMonoModules.h"

#include "game/plugins/PluginEntryPoints.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/jit/jit.h>
#include <mono/metadata/loader.h>
#include <mono/utils/mono-dl-fallback.h>

#include <array>
#include <cstring>
#include <mutex>

namespace
{
ScriptingBuildSwitches s_BuildSwitches;

// The leading underscore is part of the name: lookup compares whole strings, so _InitStore is
// found and InitStore is not.
const PluginEntry kPluginEntries[] = {
    {"_InitStore", reinterpret_cast<const void*>(&InitStore)},
    {"_CloseStore", reinterpret_cast<const void*>(&CloseStore)},
    {"_BuyItem", reinterpret_cast<const void*>(&BuyItem)},
    {"_CheckTransaction", reinterpret_cast<const void*>(&CheckTransaction)},
    {"_ResultTranscation", reinterpret_cast<const void*>(&ResultTranscation)},
    {"_InitAdMob", reinterpret_cast<const void*>(&InitAdMob)},
    {"_ShowAdMob", reinterpret_cast<const void*>(&ShowAdMob)},
    {"_HideAdMob", reinterpret_cast<const void*>(&HideAdMob)},
    {"_ResizeAdMob", reinterpret_cast<const void*>(&ResizeAdMob)},
};

#if defined(TOVAK_FULL_AOT)
extern "C" void* mono_aot_module_Assembly_CSharp_info;
extern "C" void* mono_aot_module_TovakEngine_info;
extern "C" void* mono_aot_module_mscorlib_info;
// The records are the addresses of the variables, not their contents, which is why
// RegisterAOTModule casts them back to void**.
void* const kAOTModules[] = {&mono_aot_module_Assembly_CSharp_info, &mono_aot_module_TovakEngine_info,
                             &mono_aot_module_mscorlib_info};
#endif

// Registered plug-in symbols; written during start-up, read by the runtime's fallback handler
// from whichever thread first calls an entry.
class RegisteredPluginSymbols
{
public:
    // Registering a name again replaces its function and takes no new slot. Only the pointer to
    // the name is stored, so the string must outlive the list; the table's literals do.
    void Add(const char* name, const void* function)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (size_t i = 0; i < m_Count; ++i)
        {
            if (std::strcmp(m_Entries[i].name, name) == 0)
            {
                m_Entries[i].function = function;
                return;
            }
        }
        if (m_Count < m_Entries.size())
            m_Entries[m_Count++] = {name, function};
    }
    const void* Find(const char* name)
    {
        if (!name)
            return nullptr;
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (size_t i = 0; i < m_Count; ++i)
            if (std::strcmp(m_Entries[i].name, name) == 0)
                return m_Entries[i].function;
        return nullptr;
    }

private:
    std::mutex m_Mutex;
    // Sized to the nine rows of the plug-in table, so each row finds a slot; Add does not store a
    // further distinct name.
    std::array<PluginEntry, std::size(kPluginEntries)> m_Entries{};
    size_t m_Count = 0;
};

// The address of this one instance doubles as the library handle, so both fallback handlers must
// get it from here.
RegisteredPluginSymbols& GetRegisteredPluginSymbols()
{
    static RegisteredPluginSymbols symbols;
    return symbols;
}

// The runtime also offers this handler its own probes (AOT image names, other libraries): only
// the private name is ours.
void* LoadPluginLibrary(const char* name, int, char**, void*)
{
    if (name && std::strcmp(name, kPluginLibraryName) == 0)
        return &GetRegisteredPluginSymbols();
    return nullptr;
}

void* FindPluginSymbol(void* handle, const char* name, char**, void*)
{
    // Only the handle given out by LoadPluginLibrary is answered; symbols of other libraries are
    // not looked up here.
    if (handle != &GetRegisteredPluginSymbols())
        return nullptr;
    return const_cast<void*>(GetRegisteredPluginSymbols().Find(name));
}

class MonoModuleRegistrar final : public ScriptingModuleRegistrar
{
public:
    void SetAOTOnly(bool aotOnly) override { mono_jit_set_aot_only(aotOnly); }
    void RegisterAOTModule(void* moduleRecord) override
    {
        mono_aot_register_module(static_cast<void**>(moduleRecord));
    }
    void RegisterPluginSymbol(const char* name, const void* function) override
    {
        InstallFallbackOnce();
        GetRegisteredPluginSymbols().Add(name, function);
    }
    void ReportRunningWithJIT() override
    {
        // Nothing precompiled exists to be found beside the assemblies either.
        SetMonoPrecompiledImageLookup(false);
        ConsolePrintf("-> no ahead-of-time modules in this build, scripts run with the JIT\n");
    }

private:
    // The mapping and the handlers belong to the whole Mono runtime, and repeated calls would add
    // them again, so they are installed before the first symbol and once per registrar.
    void InstallFallbackOnce()
    {
        std::call_once(m_Installed, [] {
            // The null assembly applies the mapping to all assemblies, and the null function names
            // map the library as a whole.
            mono_dllmap_insert(nullptr, "__Internal", nullptr, kPluginLibraryName, nullptr);
            mono_dl_fallback_register(&LoadPluginLibrary, &FindPluginSymbol, nullptr, nullptr);
        });
    }
    std::once_flag m_Installed;
};
} // namespace

const char* const kPluginLibraryName = "tovak-plugin-entries";

const ScriptingBuildSwitches& GetScriptingBuildSwitches()
{
    return s_BuildSwitches;
}

std::span<const PluginEntry> GetPluginEntryTable()
{
    return kPluginEntries;
}

std::span<void* const> GetAOTModuleRecords()
{
#if defined(TOVAK_FULL_AOT)
    return kAOTModules;
#else
    return {};
#endif
}

ScriptingModuleRegistrar& GetMonoModuleRegistrar()
{
    static MonoModuleRegistrar registrar;
    return registrar;
}

const void* FindRegisteredPluginSymbol(const char* name)
{
    return GetRegisteredPluginSymbols().Find(name);
}

void RegisterScriptingModules(ScriptingModuleRegistrar& registrar)
{
    s_BuildSwitches.startMotionSensorsAtLaunch = false;
    s_BuildSwitches.useDirectAOTMethodEntryPoints = 0;
    s_BuildSwitches.monoAOTOnly = 1;

    std::span<void* const> modules = GetAOTModuleRecords();
    if (modules.empty())
    {
        registrar.ReportRunningWithJIT();
    }
    else
    {
        registrar.SetAOTOnly(s_BuildSwitches.monoAOTOnly != 0);
        for (void* module : modules)
            registrar.RegisterAOTModule(module);
    }

    // Plug-in entries are registered in both cases, since scripts reach them the same way under
    // the JIT.
    for (const PluginEntry& entry : kPluginEntries)
        registrar.RegisterPluginSymbol(entry.name, entry.function);
}

void RegisterScriptingModules()
{
    RegisterScriptingModules(GetMonoModuleRegistrar());
}
