#pragma once

#include <cstdint>

class BaseRenderer;

// One registered renderer in the scene's flat arrays.
struct SceneNode
{
    BaseRenderer* renderer = nullptr;
    std::int32_t layer = 0;
    std::int32_t staticObjectIndex = -1;
    std::int32_t lodGroupIndex = 0;
    std::uint32_t lodMask = 0;
    std::uint8_t isIntermediate = 0;
    std::uint8_t hasWillRenderObject = 0;
    std::uint8_t dirty = 0;
    std::uint8_t pendingRemoval = 0;
};

// Visibility state bits of a node.
enum
{
    kVisibleCurrentFrame = 1,
    kVisiblePreviousFrame = 2,
    kBecameVisibleReported = 4,
};

// Returns non-zero to keep the node.
struct AABB;
using SceneCullCallback = int (*)(void* userData, const SceneNode& node, const AABB& bounds);
