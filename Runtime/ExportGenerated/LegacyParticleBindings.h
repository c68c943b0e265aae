#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The older particle components' internal calls: "TovakEngine.ParticleEmitter::...",
// "TovakEngine.ParticleAnimator::..." and "TovakEngine.ParticleRenderer::...".
std::span<const ScriptingInternalCall> GetParticleEmitterInternalCalls();
std::span<const ScriptingInternalCall> GetParticleAnimatorInternalCalls();
std::span<const ScriptingInternalCall> GetParticleRendererInternalCalls();
