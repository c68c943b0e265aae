#include "Runtime/ExportGenerated/ProceduralMaterialBindings.h"

#include <mono/metadata/object.h>

namespace
{
// Nothing generates procedural textures in this player, so there is no rebuild to stop.
void ProceduralMaterial_CUSTOM_StopRebuilds()
{
}

const ScriptingInternalCall kProceduralMaterialInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.ProceduralMaterial::StopRebuilds", &ProceduralMaterial_CUSTOM_StopRebuilds),
};
} // namespace

std::span<const ScriptingInternalCall> GetProceduralMaterialInternalCalls()
{
    return kProceduralMaterialInternalCalls;
}

void RegisterProceduralMaterialInternalCalls()
{
    AddScriptingInternalCalls(kProceduralMaterialInternalCalls);
}
