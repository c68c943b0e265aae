#pragma once

#include <cstdint>
#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The frustum helpers' and occlusion components' internal calls ("TovakEngine.GeometryUtility::...",
// "TovakEngine.OcclusionArea::...", "TovakEngine.OcclusionPortal::...").
std::span<const ScriptingInternalCall> GetGeometryUtilityInternalCalls();
std::span<const ScriptingInternalCall> GetOcclusionAreaInternalCalls();
std::span<const ScriptingInternalCall> GetOcclusionPortalInternalCalls();

// The planes a script's box test looks at: all six of a frustum, else the first count up to 32.
std::uint32_t ScriptPlaneTestMask(std::int64_t count);
