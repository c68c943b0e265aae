#pragma once

#include "Runtime/Filters/Deformation/SkinMeshInfo.h"
#include "Runtime/Math/Matrix4x4f.h"

// Fixed-layout skinning loops. Each skins every vertex from sourceBegin up to sourceEnd, one
// influence record per vertex: S = the weighted sum of the vertex's bone matrices (rows 0 to 2),
// position = S * (p, 1), normal and tangent xyz by the upper 3x3 of S without renormalising; the
// copy run and the tangent w are moved byte for byte. Vertex layouts (source and destination):
//   Pos              copy 8: stride 20   copy 16: stride 28   position 0, copy 12
//   PosNormal        copy 8: stride 32   copy 16: stride 40   position 0, normal 12, copy 24
//   PosNormalTangent copy 8: stride 48   copy 16: stride 56   as PosNormal, tangent after the copy
// Influence records: 1 bone an int32 index; 2 bones weight0, weight1, index0, index1 (16 bytes);
// 4 bones a BoneInfluence (32 bytes). Nothing is written past the last destination vertex.
// The members without the NEON suffix are the scalar twins, with the same results bit for bit.
using SkinVerticesFunction = void (*)(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd,
                                      const void* influences, void* destination);

void SkinVertices1BonePosNormalCopy8NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices1BonePosNormalCopy8(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices1BonePosNormalCopy16NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices1BonePosNormalCopy16(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices1BonePosCopy8NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices1BonePosCopy8(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices1BonePosCopy16NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices1BonePosCopy16(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices1BonePosNormalTangentCopy8NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices1BonePosNormalTangentCopy8(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices1BonePosNormalTangentCopy16NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices1BonePosNormalTangentCopy16(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices2BonesPosNormalCopy8NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices2BonesPosNormalCopy8(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices2BonesPosNormalCopy16NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices2BonesPosNormalCopy16(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices2BonesPosCopy8NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices2BonesPosCopy8(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices2BonesPosCopy16NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices2BonesPosCopy16(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices2BonesPosNormalTangentCopy8NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices2BonesPosNormalTangentCopy8(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices2BonesPosNormalTangentCopy16NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices2BonesPosNormalTangentCopy16(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices4BonesPosNormalCopy8NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices4BonesPosNormalCopy8(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices4BonesPosNormalCopy16NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices4BonesPosNormalCopy16(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices4BonesPosCopy8NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices4BonesPosCopy8(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices4BonesPosCopy16NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices4BonesPosCopy16(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices4BonesPosNormalTangentCopy8NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices4BonesPosNormalTangentCopy8(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices4BonesPosNormalTangentCopy16NEON(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
void SkinVertices4BonesPosNormalTangentCopy16(const Matrix4x4f* bones, const void* sourceBegin,
        const void* sourceEnd, const void* influences, void* destination);
