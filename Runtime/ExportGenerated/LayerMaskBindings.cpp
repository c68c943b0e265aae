/*
 * Lets scripts translate between layer numbers and layer names in both directions, converting
 * strings at the managed boundary. The two bindings are static and take no receiver.
 */
#include "Runtime/ExportGenerated/LayerMaskBindings.h"

#include <mono/metadata/object.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/ExportGenerated/TextAssetBindings.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// Negative layers wrap to large unsigned values, which the tag table refuses with its error.
MonoString* LayerMask_CUSTOM_LayerToName(int layer)
{
    // The cast turns -1 into 4294967295, so no separate sign check is needed here.
    const std::string name = LayerToString(static_cast<uint32_t>(layer));
    return CreateScriptingStringFromTextBytes(name.data(), name.size());
}

int LayerMask_CUSTOM_NameToLayer(MonoString* layerName)
{
    return StringToLayer(ScriptingStringToUTF8(layerName));
}

const ScriptingInternalCall kLayerMaskInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.LayerMask::LayerToName", &LayerMask_CUSTOM_LayerToName),
    MakeScriptingInternalCall("TovakEngine.LayerMask::NameToLayer", &LayerMask_CUSTOM_NameToLayer),
};
static_assert(std::size(kLayerMaskInternalCalls) == 2);
} // namespace

std::span<const ScriptingInternalCall> GetLayerMaskInternalCalls()
{
    return kLayerMaskInternalCalls;
}

void RegisterLayerMaskInternalCalls()
{
    // Registers the same table that the getter hands out, so both routes carry the same entries.
    AddScriptingInternalCalls(kLayerMaskInternalCalls);
}
