#pragma once

#include <cstdint>
#include <vector>

class AnimationClip;

// Animation clips for fixtures and test data, made with the engine's own clip class: rotation,
// position, scale and float curves on two paths, and two events.
void FillBuilderClip(AnimationClip& clip, bool compressed);

// A serialized file holding the given clips at local IDs 1, 2, ...
std::vector<uint8_t> BuildClipFile(const std::vector<AnimationClip*>& clips);
