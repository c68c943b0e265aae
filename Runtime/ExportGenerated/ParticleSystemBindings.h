#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The particle system's internal calls ("TovakEngine.ParticleSystem::...").
std::span<const ScriptingInternalCall> GetParticleSystemInternalCalls();
// The particle system renderer's internal calls ("TovakEngine.ParticleSystemRenderer::...").
std::span<const ScriptingInternalCall> GetParticleSystemRendererInternalCalls();
