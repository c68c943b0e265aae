#pragma once

#include "Runtime/Math/Matrix4x4f.h"

#include <cstdint>

class VBO;

// Up to four bones per vertex; weights of unused bones are 0.
struct BoneInfluence
{
    float weight[4];
    int boneIndex[4];
};

// One skinning job. Vertices are read as a position (3 floats), followed by a normal (3 floats)
// when hasNormals is set, at inStride bytes per vertex, and written in the same layout at
// outStride. A job copied into the device's list is plain bytes.
struct SkinMeshInfo
{
    const std::uint8_t* inVertices = nullptr;
    std::uint8_t* outVertices = nullptr;
    int vertexCount = 0;
    int inStride = 0;
    int outStride = 0;
    bool hasNormals = false;
    const BoneInfluence* influences = nullptr;
    const Matrix4x4f* cachedPose = nullptr; // per bone
    int boneCount = 0;

    // Where the skinned vertices go when a vertex buffer takes them; set by the device.
    VBO* renderer = nullptr;

    // Temporary memory the job owns (under kMemSkinning), freed by Release; null when none.
    void* allocatedBuffer = nullptr;

    // Frees the job's temporary memory; safe to call twice.
    void Release();
};

// Skins the job's vertices into its output, now.
void SkinMesh(SkinMeshInfo& info);
