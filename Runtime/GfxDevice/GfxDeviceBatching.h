#pragma once

#include "Runtime/Math/Matrix4x4f.h"

#include <cstdint>

struct VertexBufferData;

// The static batch index buffer's size in indices: what one batch may gather (a 96 KB buffer of
// 16-bit indices). The mesh renderer stops adding meshes before their indices would exceed it.
constexpr std::uint32_t kMaxStaticBatchIndices = 49152;
std::uint32_t GetMaxStaticBatchIndices();

// Indices a mesh of c indices adds to a batch: strips joined to earlier indices add a
// degenerate pair, and an odd strip is padded by one.
std::uint32_t GetBatchIndexCost(std::uint32_t c, bool strip, bool joined);

// Appends c indices to buffer, which holds n; strips are joined to what is there by repeating
// its last index and the first new one, and an odd count is padded with its last index.
// Returns the new count.
std::uint32_t AppendStaticBatchIndices(std::uint16_t* buffer, std::uint32_t n, const std::uint16_t* source,
                                       std::uint32_t c, bool strip);

// Appends the c source indices shifted by (v - f) to buffer, which holds n (v: the batch's vertex
// count so far, f: the mesh's first vertex), with the strip join once the batch has vertices and
// the padding of an odd strip. Returns the new count.
std::uint32_t AppendDynamicBatchIndices(std::uint16_t* buffer, std::uint32_t n, const std::uint16_t* source,
                                        std::uint32_t c, std::uint32_t f, std::uint32_t v, bool strip);

// Transforms count vertices from firstVertex on of the channels in channelMask into destination,
// packed in channel order: positions as points, normals and tangent xyz by the upper 3x3 (not
// renormalised), colours, texture coordinates and tangent w copied. Returns count.
std::uint32_t TransformBatchVertices(void* destination, const Matrix4x4f& m, const VertexBufferData& source,
                                     std::uint32_t channelMask, std::uint32_t firstVertex, std::uint32_t count);
