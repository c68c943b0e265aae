#pragma once

#include "Runtime/Math/Vector3f.h"

#include <cstdint>

class Collider;
struct NxRaycastHit;

// A hit of a ray cast or sweep.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceID = 0;
    float distance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    Collider* collider = nullptr;
};

// The kit's hit as the engine's; the collider is the hit shape's user data.
void ConvertRaycastHit(const NxRaycastHit& hit, RaycastHit& out);
