#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The Game Center areas' internal calls ("TovakEngine.SocialPlatforms.GameCenter.GameCenterPlatform::..."
// in the first part, "...GcLeaderboard::..." in the rest).
std::span<const ScriptingInternalCall> GetGameCenterPlatformInternalCalls();
std::span<const ScriptingInternalCall> GetGcLeaderboardInternalCalls();
