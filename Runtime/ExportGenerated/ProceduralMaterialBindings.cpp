/*
 * Lets scripts stop procedural material rebuilds: one static native call with no receiver or
 * arguments, listed in a one-entry table.
 */
#include "Runtime/ExportGenerated/ProceduralMaterialBindings.h"

#include <mono/metadata/object.h>

#include "Runtime/Graphics/ProceduralMaterial.h"

namespace
{
void ProceduralMaterial_CUSTOM_StopRebuilds()
{
    ProceduralMaterial::StopRebuilds();
}

const ScriptingInternalCall kProceduralMaterialInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.ProceduralMaterial::StopRebuilds", &ProceduralMaterial_CUSTOM_StopRebuilds),
};
} // namespace

std::span<const ScriptingInternalCall> GetProceduralMaterialInternalCalls()
{
    return kProceduralMaterialInternalCalls;
}

// Must have run before a script's StopRebuilds call can be bound to the function above.
void RegisterProceduralMaterialInternalCalls()
{
    AddScriptingInternalCalls(kProceduralMaterialInternalCalls);
}
