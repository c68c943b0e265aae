#pragma once

// The embedded Mono runtime shared by every test (and benchmark) of a process: mono_jit_init may
// run only once per process, so the runtime starts on first use (never while gtest only lists
// the tests), loads the build's TovakEngine.dll and is left to the process exit to tear down.
// Internal calls must be known before the engine assembly loads: the engine's own tables are
// registered here, and a test adds its own with a MonoTestRuntime::InternalCall at namespace
// scope, which static initialisation runs before any test starts the runtime. A test's call
// registered under an engine name replaces the engine's body.

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/ExportGenerated/ADBindings.h"
#include "Runtime/ExportGenerated/AnimationBindings.h"
#include "Runtime/ExportGenerated/ApplicationBindings.h"
#include "Runtime/ExportGenerated/AssetBundleBindings.h"
#include "Runtime/ExportGenerated/AssetBundleCreateRequestBindings.h"
#include "Runtime/ExportGenerated/AsyncOperationBindings.h"
#include "Runtime/ExportGenerated/BehaviourBindings.h"
#include "Runtime/ExportGenerated/CachingBindings.h"
#include "Runtime/ExportGenerated/CameraBindings.h"
#include "Runtime/ExportGenerated/FontBindings.h"
#include "Runtime/ExportGenerated/TextMeshBindings.h"
#include "Runtime/ExportGenerated/ComponentBindings.h"
#include "Runtime/ExportGenerated/CoroutineBindings.h"
#include "Runtime/ExportGenerated/DebugBindings.h"
#include "Runtime/ExportGenerated/DeviceSettingsBindings.h"
#include "Runtime/ExportGenerated/GameObjectBindings.h"
#include "Runtime/ExportGenerated/InputBindings.h"
#include "Runtime/ExportGenerated/LayerMaskBindings.h"
#include "Runtime/ExportGenerated/LogWriterBindings.h"
#include "Runtime/ExportGenerated/MaterialPropertyBlockBindings.h"
#include "Runtime/ExportGenerated/MathBindings.h"
#include "Runtime/ExportGenerated/MonoBehaviourBindings.h"
#include "Runtime/ExportGenerated/NetworkBindings.h"
#include "Runtime/ExportGenerated/ObjectBindings.h"
#include "Runtime/ExportGenerated/PlayerPrefsBindings.h"
#include "Runtime/ExportGenerated/ProceduralMaterialBindings.h"
#include "Runtime/ExportGenerated/ProfilerBindings.h"
#include "Runtime/ExportGenerated/RandomBindings.h"
#include "Runtime/ExportGenerated/ResourcesBindings.h"
#include "Runtime/ExportGenerated/ScriptableObjectBindings.h"
#include "Runtime/ExportGenerated/SystemInfoBindings.h"
#include "Runtime/ExportGenerated/TextAssetBindings.h"
#include "Runtime/ExportGenerated/TimeBindings.h"
#include "Runtime/ExportGenerated/TransformBindings.h"
#include "Runtime/ExportGenerated/WWWBindings.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/MonoScriptingHost.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/TestSupport/TestPaths.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// Exported by the runtime library, declared in a header it does not install.
extern "C" void* mono_threads_enter_gc_unsafe_region_unbalanced(void** stackData);

class MonoTestRuntime
{
public:
    // Registers a test's internal call at start-up (or at once if the runtime already runs, which
    // still binds methods that have not been compiled yet).
    struct InternalCall
    {
        InternalCall(const char* name, const void* function)
        {
            if (Started())
                AddScriptingInternalCall(name, function);
            else
                Pending().emplace_back(name, function);
        }
    };

    static MonoTestRuntime& Get()
    {
        static MonoTestRuntime runtime;
        return runtime;
    }

    MonoDomain* Domain() const { return m_Domain; }
    MonoImage* Engine() const { return m_Engine; }
    // Empty when the runtime is up and the engine assembly loaded.
    const std::string& Error() const { return m_Error; }
    const std::string& ManagedDir() const { return m_ManagedDir; }

    // A method of the engine assembly by its full description, for example
    // "TovakEngine.Vector3:Dot(TovakEngine.Vector3,TovakEngine.Vector3)"; null when absent.
    MonoMethod* FindMethod(const std::string& fullName)
    {
        auto found = m_Methods.find(fullName);
        if (found != m_Methods.end())
            return found->second;
        MonoMethod* method = nullptr;
        if (m_Engine)
        {
            if (MonoMethodDesc* desc = mono_method_desc_new(fullName.c_str(), true))
            {
                method = mono_method_desc_search_in_image(desc, m_Engine);
                mono_method_desc_free(desc);
            }
        }
        m_Methods.emplace(fullName, method);
        return method;
    }

    // The build's game assembly, Assembly-CSharp.dll, loaded on first use (after the engine's);
    // null, with GameError() saying why, when it cannot be.
    MonoImage* Game() { return Assembly("Assembly-CSharp.dll", m_GameError); }
    const std::string& GameError() const { return m_GameError; }

    // Another assembly of the managed folder (the game's test assembly), loaded once after the
    // engine's; null, with the reason in error, when it cannot be.
    MonoImage* Assembly(const std::string& fileName, std::string& error)
    {
        if (!m_Engine)
        {
            error = m_Error;
            return nullptr;
        }
        auto found = m_Assemblies.find(fileName);
        if (found == m_Assemblies.end())
        {
            std::string failure;
            MonoImage* image = LoadAssembly(m_ManagedDir + "/" + fileName, failure);
            found = m_Assemblies.emplace(fileName, std::make_pair(image, failure)).first;
        }
        error = found->second.second;
        return found->second.first;
    }

    // A method of the game assembly by its full description, for example
    // "TextAssetCipher:Decode(string,string,bool&)"; null when absent.
    MonoMethod* FindGameMethod(const std::string& fullName)
    {
        const std::string cacheKey = "game:" + fullName;
        auto found = m_Methods.find(cacheKey);
        if (found != m_Methods.end())
            return found->second;
        MonoMethod* method = nullptr;
        if (MonoImage* game = Game())
        {
            if (MonoMethodDesc* desc = mono_method_desc_new(fullName.c_str(), true))
            {
                method = mono_method_desc_search_in_image(desc, game);
                mono_method_desc_free(desc);
            }
        }
        m_Methods.emplace(cacheKey, method);
        return method;
    }

    // A class of the engine assembly in the TovakEngine namespace; null when absent.
    MonoClass* FindClass(const char* name) const
    {
        return m_Engine ? mono_class_from_name(m_Engine, "TovakEngine", name) : nullptr;
    }

    // The build's Data/Managed folder.
    static std::string DefaultManagedDir()
    {
        return TOVAK_TEST_MANAGED_DIR;
    }

private:
    MonoTestRuntime() : m_ManagedDir(DefaultManagedDir())
    {
        Started() = true;
        // Corlib and every other class-library assembly come from Data/Managed, not the host.
        mono_set_dirs(m_ManagedDir.c_str(), m_ManagedDir.c_str());
        mono_set_assemblies_path(m_ManagedDir.c_str());
        // With the config folder moved to Data/Managed the host's dllmap is not read, and the
        // class library's own native part (culture data behind every number format) would not
        // load: String.Format of a float raises a type-initialisation exception without this.
        mono_dllmap_insert(nullptr, "System.Native", nullptr, "libmono-native.so", nullptr);

        // The collector as the player starts it, so that tests and benchmarks see its costs.
        ConfigureScriptCollector();
        // Prints a warning and runs the 4.x profile; that is expected.
        m_Domain = mono_jit_init_version("Tovak Root Domain", "v2.0.50727");
        if (!m_Domain)
        {
            m_Error = "mono_jit_init_version returned null";
            return;
        }
        LeaveGCSafeStateForGood();
        RegisterMathInternalCalls();
        RegisterDebugInternalCalls();
        RegisterTimeInternalCalls();
        RegisterRandomInternalCalls();
        RegisterInputInternalCalls();
        AddScriptingInternalCalls(GetiPhoneInputInternalCalls());
        AddScriptingInternalCalls(GetiPhoneSettingsInternalCalls());
        AddScriptingInternalCalls(GetiPhoneInternalCalls());
        AddScriptingInternalCalls(GetADBannerViewInternalCalls());
        AddScriptingInternalCalls(GetADInterstitialAdInternalCalls());
        RegisterTransformInternalCalls();
        RegisterObjectInternalCalls();
        RegisterComponentInternalCalls();
        RegisterGameObjectInternalCalls();
        RegisterBehaviourInternalCalls();
        RegisterMonoBehaviourInternalCalls();
        RegisterCoroutineInternalCalls();
        RegisterAsyncOperationInternalCalls();
        RegisterApplicationInternalCalls();
        RegisterTextAssetInternalCalls();
        RegisterLogWriterInternalCalls();
        RegisterCachingInternalCalls();
        RegisterWWWInternalCalls();
        RegisterLayerMaskInternalCalls();
        RegisterPlayerPrefsInternalCalls();
        RegisterScriptableObjectInternalCalls();
        RegisterResourcesInternalCalls();
        RegisterAssetBundleCreateRequestInternalCalls();
        RegisterAssetBundleInternalCalls();
        RegisterSystemInfoInternalCalls();
        RegisterProfilerInternalCalls();
        RegisterReproductionInternalCalls();
        RegisterProceduralMaterialInternalCalls();
        RegisterCameraInternalCalls();
        RegisterTextMeshInternalCalls();
        RegisterFontInternalCalls();
        RegisterAnimationInternalCalls();
        RegisterBitStreamInternalCalls();
        // Blocks a test makes are finalised whenever the collector runs, later in the process.
        AddScriptingInternalCalls(GetMaterialPropertyBlockInternalCalls());
        for (const auto& [name, function] : Pending())
            AddScriptingInternalCall(name, function);
        Pending().clear();
        m_Engine = LoadAssembly(m_ManagedDir + "/TovakEngine.dll", m_Error);
        if (m_Engine)
        {
            // What the player's assembly loader does once the engine assembly is in: the bindings
            // raise the engine's exception class and unwrap receivers through these.
            SetEngineExceptionImage(m_Engine);
            InitializeScriptingWrapperLayout(m_Engine);
            // Wrappers and GC handles made in tests are the runtime's own.
            InstallMonoScriptingHost();
        }
    }

    // The runtime hands the embedding thread back in its GC-safe state, where each API call is
    // meant to switch to GC-unsafe itself. Not all do (method lookups by description, class
    // loads behind them), and one of those meeting a runtime lock that another thread holds (the
    // finalizer's, a loading thread's) aborts the process. Test bodies call the API freely, so
    // the main thread stays GC-unsafe from here on, as a classic embedder's does; the collector
    // stops it with a signal like any other running thread. Uninstrumented: the transition
    // records the stack up to stackData (see MonoGCUnsafeRegion).
    [[gnu::noinline, gnu::no_sanitize_address]] static void LeaveGCSafeStateForGood()
    {
        void* stackData = nullptr;
        mono_threads_enter_gc_unsafe_region_unbalanced(&stackData);
    }

    static bool& Started()
    {
        static bool started = false;
        return started;
    }

    static std::vector<std::pair<const char*, const void*>>& Pending()
    {
        static std::vector<std::pair<const char*, const void*>> pending;
        return pending;
    }

    MonoImage* LoadAssembly(const std::string& path, std::string& error)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
        {
            error = "cannot read " + path;
            return nullptr;
        }
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

        MonoImageOpenStatus status = MONO_IMAGE_OK;
        MonoImage* image = mono_image_open_from_data_with_name(bytes.data(), static_cast<uint32_t>(bytes.size()), 1,
                                                               &status, 0, path.c_str());
        if (!image || status != MONO_IMAGE_OK)
        {
            error = "mono_image_open_from_data_with_name failed for " + path + ": " + mono_image_strerror(status);
            return nullptr;
        }
        MonoAssembly* assembly = mono_assembly_load_from_full(image, path.c_str(), &status, 0);
        if (!assembly || status != MONO_IMAGE_OK)
        {
            error = "mono_assembly_load_from_full failed for " + path + ": " + mono_image_strerror(status);
            return nullptr;
        }
        return mono_assembly_get_image(assembly);
    }

    std::string m_ManagedDir;
    MonoDomain* m_Domain = nullptr;
    MonoImage* m_Engine = nullptr;
    std::string m_Error;
    std::map<std::string, std::pair<MonoImage*, std::string>> m_Assemblies;
    std::string m_GameError;
    std::map<std::string, MonoMethod*> m_Methods;
};
