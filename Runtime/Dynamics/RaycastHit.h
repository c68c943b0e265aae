#pragma once

#include "Runtime/Math/Vector3f.h"

#include <cstdint>

class Collider;
struct NxRaycastHit;
struct NxSweepQueryHit;
struct Vector2f;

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
// A sweep hit: distance = fraction x the sweep's length; no barycentric coordinates.
void ConvertSweepHit(const NxSweepQueryHit& hit, float sweepLength, RaycastHit& out);
// The texture coordinate of the channel (0 first, 1 second) at a hit: (0, 0) for colliders
// without a mesh surface and for no collider.
Vector2f CalculateRaycastTexCoord(Collider* collider, float u, float v, const Vector3f& point, uint32_t triangle,
                                  int channel);
