#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"

#include <cstdint>

class BaseRenderer;

// A renderer's cached transform: what culling and drawing read instead of walking the chain.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    // 1 / the chain's uniform scale; 1 when unscaled or scaled non-uniformly.
    float invScale = 1.0f;
    // Transform-type bits of the chain.
    std::int32_t transformType = 0;
};

// One renderer that survived a camera's culling.
struct VisibleNode
{
    TransformInfo transformInfo;
    BaseRenderer* renderer = nullptr;
    // 0.999 means not fading.
    float lodFade = 0.999f;
};
