#pragma once

#include "Runtime/Math/Matrix4x4f.h"

#include <cstdint>

class VertexData;

// A vertex's four influences as the mesh stores them; weights of unused bones are 0.
struct BoneInfluence
{
    float weight[4];
    int boneIndex[4];
};

// The first two influences, their weights divided by their sum.
struct BoneInfluence2
{
    float weight[2];
    int boneIndex[2];
};

// One skinning job. The position sits at offset 0 of the source and the destination vertex, the
// normal at normalOffset, the tangent at tangentOffset and the run copied unchanged at
// copyDataOffset. Influence records (compactSkin), one per vertex: an int32 bone index for 1 bone
// per vertex, a BoneInfluence2 for 2 and a BoneInfluence for 4. Weights are used as stored and
// bone indices are not checked: every index must be below boneCount.
struct SkinMeshInfo
{
    std::int32_t bonesPerVertex = 0;
    const void* compactSkin = nullptr;
    std::int32_t boneCount = 0;
    const std::uint8_t* inVertices = nullptr;
    std::uint8_t* outVertices = nullptr;
    std::int32_t inStride = 0;
    std::int32_t outStride = 0;
    std::int32_t copyDataOffset = 0;
    // Copied as copyDataSize / 4 whole 32-bit words.
    std::int32_t copyDataSize = 0;
    std::int32_t normalOffset = 0;
    std::int32_t tangentOffset = 0;
    bool skinNormals = false;
    // Honoured only with skinNormals.
    bool skinTangents = false;
    std::int32_t vertexCount = 0;
    // Carried for the caller; skinning does not read it.
    const VertexData* vertexData = nullptr;
    // boneCount matrices from the mesh's bind space into the output space; rows 0 to 2 are read.
    Matrix4x4f* cachedPose = nullptr;
    // Cleared by the job builder; skinning does not read it.
    std::uint8_t callerFlag = 0;

    // n matrices, 64-byte aligned. A buffer already held is not freed first: each allocation is
    // paired with one ReleaseBoneMatrices.
    void AllocateBoneMatrices(int count);
    void ReleaseBoneMatrices();
};
