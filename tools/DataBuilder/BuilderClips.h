#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AnimationClip;

// Animation clips for fixtures and test data, made with the engine's own clip class: rotation,
// position, scale and float curves on two paths, and two events.
void FillBuilderClip(AnimationClip& clip, bool compressed);

// A clip of the given length that moves two bones by transform curves: the root bone (path
// rootPath, "" for the object itself) rises from `height` by `lift` at mid-clip and back, the
// child bone (childPath) turns about x by `swing` degrees at mid-clip and back; when sweepPath is
// given, that bone turns about y from -sweep to +sweep degrees in the middle fifth of the clip.
struct TwoBoneClip
{
    std::string name;
    float seconds = 0.5f;
    bool loop = false;
    std::string rootPath;
    std::string childPath;
    float height = 0.0f;
    float lift = 0.0f;
    float swing = 0.0f;
    std::string sweepPath;
    float sweep = 0.0f;
};
void FillTwoBoneClip(AnimationClip& clip, const TwoBoneClip& shape);

// A serialized file holding the given clips at local IDs 1, 2, ...
std::vector<uint8_t> BuildClipFile(const std::vector<AnimationClip*>& clips);
