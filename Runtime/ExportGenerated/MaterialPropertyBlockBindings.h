#pragma once

#include <mono/metadata/object.h>

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

class MaterialPropertyBlock;

// The property blocks' internal calls ("TovakEngine.MaterialPropertyBlock::...").
std::span<const ScriptingInternalCall> GetMaterialPropertyBlockInternalCalls();

// The native block behind a managed block; raises NullReferenceException when the managed
// object is null or holds none (released, or made without its constructor). Call it before
// anything with a destructor is alive.
MaterialPropertyBlock& ScriptingObjectToPropertyBlock(MonoObject* block);
