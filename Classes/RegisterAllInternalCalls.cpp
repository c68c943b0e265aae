#include "Classes/RegisterAllInternalCalls.h"

#include "Runtime/ExportGenerated/AsyncOperationBindings.h"
#include "Runtime/ExportGenerated/ComponentBindings.h"
#include "Runtime/ExportGenerated/DebugBindings.h"
#include "Runtime/ExportGenerated/GameObjectBindings.h"
#include "Runtime/ExportGenerated/InputBindings.h"
#include "Runtime/ExportGenerated/LogWriterBindings.h"
#include "Runtime/ExportGenerated/MathBindings.h"
#include "Runtime/ExportGenerated/ObjectBindings.h"
#include "Runtime/ExportGenerated/RandomBindings.h"
#include "Runtime/ExportGenerated/TextAssetBindings.h"
#include "Runtime/ExportGenerated/TimeBindings.h"
#include "Runtime/ExportGenerated/TransformBindings.h"

#include <mono/metadata/loader.h>

#include <vector>


namespace
{
// Areas spanning several classes list them in their registration order.
std::span<const InternalCallEntry> GetBaseClassesInternalCalls()
{
    static const std::vector<InternalCallEntry> calls = ConcatenateScriptingInternalCalls({
        // LayerMask, the audio classes, PlayerPrefs, SystemInfo, Coroutine, ScriptableObject,
        // Resources, AssetBundleCreateRequest, AssetBundle, Profiler, Reproduction
    });
    return calls;
}

std::span<const InternalCallEntry> GetUtilitiesRestInternalCalls()
{
    static const std::vector<InternalCallEntry> calls = ConcatenateScriptingInternalCalls({
        // Caching, then the log writer
        GetLogWriterInternalCalls(),
    });
    return calls;
}

const InternalCallArea kAreas[] = {
    {"Game Center (first part)", nullptr},
    {"utilities (web requests)", nullptr},
    {"animation", nullptr},
    {"base classes", &GetBaseClassesInternalCalls},
    {"Game Center (rest)", nullptr},
    {"graphics", nullptr},
    {"LOD groups", nullptr},
    {"GUI", nullptr},
    {"GUI internals", nullptr},
    {"keyboard and handheld", nullptr},
    {"gizmos and events", nullptr},
    {"iOS services", nullptr},
    {"light-probe groups", nullptr},
    {"math", &GetMathInternalCalls},
    {"networking", nullptr},
    {"physics", nullptr},
    {"particle systems", nullptr},
    {"text assets", &GetTextAssetInternalCalls},
    {"procedural materials", nullptr},
    {"terrain", nullptr},
    {"utilities (caching and log writer)", &GetUtilitiesRestInternalCalls},
    {"asynchronous operations", &GetAsyncOperationInternalCalls},
    {"application", nullptr},
    {"behaviour", nullptr},
    {"camera", nullptr},
    {"debug", &GetDebugInternalCalls},
    {"MonoBehaviour", nullptr},
    {"input", &GetInputInternalCalls},
    {"object", &GetObjectInternalCalls},
    {"component", &GetComponentInternalCalls},
    {"light", nullptr},
    {"game object", &GetGameObjectInternalCalls},
    {"transform", &GetTransformInternalCalls},
    {"time", &GetTimeInternalCalls},
    {"random", &GetRandomInternalCalls},
    {"web-camera textures", nullptr},
    {"navigation agents", nullptr},
    {"navigation meshes and off-mesh links", nullptr},
    {"navigation paths", nullptr},
};

void AddToMono(const char* name, const void* function)
{
    mono_add_internal_call(name, function);
}
} // namespace

std::span<const InternalCallArea> GetInternalCallAreas()
{
    return kAreas;
}

void RegisterAllInternalCalls(InternalCallSink sink)
{
    for (const InternalCallArea& area : kAreas)
    {
        if (!area.calls)
            continue;
        for (const InternalCallEntry& call : area.calls())
            sink(call.name, call.function);
    }
}

void RegisterAllInternalCalls()
{
    RegisterAllInternalCalls(&AddToMono);
}
