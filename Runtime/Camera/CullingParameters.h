#pragma once

#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

enum CullType
{
    kCullTypeNone = 0,
    kCullTypePlanarLayerDistances = 1,
    kCullTypeSphericalLayerDistances = 2,
};

constexpr int kMaxCullingPlanes = 10;
// Plane order a camera fills: left, right, bottom, top, near, far.
constexpr int kFarCullingPlane = 5;

// What one culling pass tests the scene with.
struct CullingParameters
{
    Vector3f position;
    float fieldOfView = 0.0f;
    float orthoSize = 0.0f;
    std::int32_t pixelHeight = 0;
    Plane planes[kMaxCullingPlanes];
    std::int32_t planeCount = 0;
    std::uint32_t cullingMask = 0;
    float layerFarCullDistances[32] = {};
    std::int32_t cullType = kCullTypeNone;
    bool isOrthographic = false;
    bool useOcclusionCulling = false;
    // Set and cleared by the scene within one culling call: one LOD mask byte per group.
    const std::uint8_t* lodMasks = nullptr;
    // Set and cleared by the scene within one culling call (occlusion query results).
    void* scratchBuffer = nullptr;
    Matrix4x4f worldToClipMatrix;
    Vector3f viewPosition;
};
