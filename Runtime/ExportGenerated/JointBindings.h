#pragma once

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

#include <span>

// The internal calls of TovakEngine.Joint, HingeJoint, SpringJoint, CharacterJoint and
// ConfigurableJoint (FixedJoint has none of its own).
std::span<const ScriptingInternalCall> GetJointInternalCalls();
std::span<const ScriptingInternalCall> GetHingeJointInternalCalls();
std::span<const ScriptingInternalCall> GetSpringJointInternalCalls();
std::span<const ScriptingInternalCall> GetCharacterJointInternalCalls();
std::span<const ScriptingInternalCall> GetConfigurableJointInternalCalls();
