#pragma once

#include "Platform/AudioKit/AudioKit.h"

// The kit's environment presets: row 0 is "off" (environment -1), rows 1 to 26 environments 0 to
// 25. Shared by the reverb filter and the reverb zone.
constexpr int kReverbPresetCount = 27;
extern const audiokit::ReverbProperties kReverbPresets[kReverbPresetCount];
