#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

class ChannelAssigns;
class Shader;

// The materials' internal calls ("TovakEngine.Material::...").
std::span<const ScriptingInternalCall> GetMaterialInternalCalls();

// What the last successful Material.SetPass left for immediate drawing: the material's own
// shader (null when it had none or it is gone) and the vertex channels of the pass (null when
// the pass set none).
Shader* GetLastPassSetShader();
const ChannelAssigns* GetLastPassSetChannels();
