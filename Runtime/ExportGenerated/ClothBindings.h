#pragma once

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <span>

// The internal calls of TovakEngine.Cloth, InteractiveCloth, SkinnedCloth and ClothRenderer.
std::span<const ScriptingInternalCall> GetClothInternalCalls();
