#pragma once

#include "Runtime/Math/Matrix4x4f.h"

// Transforms count vertices of one interleaved stream by m and writes them packed, in the order
// position, normal, colour, uv0, uv1, tangent, each only when present (a null address is an
// absent channel; the position must be present). Positions are multiplied as points, normals and
// tangent xyz as directions, not renormalised; colours, texture coordinates and the tangent w are
// copied bit for bit. All channels share the source stride.
//
// Layouts the fixed kernels take (the channels of one stream in channel order) go through them;
// every other layout goes through TransformVerticesStridedScalar, which writes the same bytes
// with transformed floats that may differ in the last bits.
void TransformVerticesStrided(const void* position, const void* normal, const void* color, const void* uv0,
                              const void* uv1, const void* tangent, void* destination, const Matrix4x4f& m,
                              int count, int stride);
void TransformVerticesStridedScalar(const void* position, const void* normal, const void* color, const void* uv0,
                                    const void* uv1, const void* tangent, void* destination, const Matrix4x4f& m,
                                    int count, int stride);

// Fixed-layout transform kernels: every vertex from sourcePosition up to sourceEnd, all source
// addresses advancing by sourceStride. The normal is read at the position + 12, the copy run as
// CopyN bytes from copySource, the tangent from sourceTangent. Each position row is summed as the
// translation first, then the x, y and z terms. The destination advances by
// 12 + 12 (normal) + N + 16 (tangent) bytes per vertex. The members without the NEON suffix are
// the scalar twins, with the same results bit for bit.
using TransformVerticesFunction = void (*)(const void* sourcePosition, const void* sourceEnd, const void* copySource,
                                           const Matrix4x4f& m, void* destination, int sourceStride,
                                           const void* sourceTangent);

void TransformVerticesPosCopy0NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosCopy0(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosCopy4NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosCopy4(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosCopy8NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosCopy8(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosCopy12NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosCopy12(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosCopy16NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosCopy16(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosCopy20NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosCopy20(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalCopy0NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalCopy0(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalCopy4NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalCopy4(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalCopy8NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalCopy8(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalCopy12NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalCopy12(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalCopy16NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalCopy16(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalCopy20NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalCopy20(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalTangentCopy0NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalTangentCopy0(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalTangentCopy4NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalTangentCopy4(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalTangentCopy8NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalTangentCopy8(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalTangentCopy12NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalTangentCopy12(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalTangentCopy16NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalTangentCopy16(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalTangentCopy20NEON(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
void TransformVerticesPosNormalTangentCopy20(const void* sourcePosition, const void* sourceEnd, const void* copySource,
    const Matrix4x4f& m, void* destination, int sourceStride, const void* sourceTangent);
