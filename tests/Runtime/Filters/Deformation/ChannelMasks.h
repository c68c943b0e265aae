/*
 * Turns shader channel numbers into single-bit masks that the deformation tests combine to
 * describe a vertex layout, such as kPos | kNormal | kUV0.
 */
#pragma once

#include "Runtime/Filters/Mesh/VertexBufferData.h"

#include <cstdint>

// Vertex channel mask bits, for tables of layouts.
inline constexpr std::uint32_t kPos = 1u << kShaderChannelVertex;
inline constexpr std::uint32_t kNormal = 1u << kShaderChannelNormal;
inline constexpr std::uint32_t kColor = 1u << kShaderChannelColor;
inline constexpr std::uint32_t kUV0 = 1u << kShaderChannelTexCoord0;
inline constexpr std::uint32_t kUV1 = 1u << kShaderChannelTexCoord1;
inline constexpr std::uint32_t kTangent = 1u << kShaderChannelTangent;
