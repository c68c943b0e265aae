#pragma once

#include "External/shaderlang/FloatVal.h"

#include <cstdint>
#include <vector>

class ChannelAssigns;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;

namespace ShaderLang
{
class Program;
class PropertySheet;

// The render state of one normal pass: the device's state objects, the fixed-function values
// (literals or property references) and the program slots (1 vertex, 2 fragment). Filled
// once when the pass is built, then only applied.
class ShaderState
{
public:
    static constexpr int kProgramSlotCount = 3;
    static constexpr int kVertexSlot = 1;
    static constexpr int kFragmentSlot = 2;

    ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;
    // Releases the program references.
    ~ShaderState();

    // A usable program is kept with a reference of its own and gives its source-channel mask;
    // an unusable one marks the state failed and gives 0. Null gives 0.
    std::uint32_t AttachProgram(int slot, Program* program);
    // Sets the pass on the device: fog, programs, lighting, material, colour, blend, depth,
    // raster. Gives the channel bindings of the chosen vertex variant, or null.
    const ChannelAssigns* Apply(const PropertySheet* properties);
    bool IsSupported() const;
    bool HasShadowVariants() const;

    Program* GetProgram(int slot) const
    {
        return slot >= 0 && slot < kProgramSlotCount ? m_Programs[slot] : nullptr;
    }

    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    FloatVal m_AlphaTestRef;
    FloatVal m_Shininess;
    bool m_Lighting = false;
    bool m_AlphaToMask = false;
    VectorVal m_Color{0.0f, 0.0f, 0.0f, 1.0f};
    VectorVal m_Diffuse{0.0f, 0.0f, 0.0f, 1.0f};
    VectorVal m_Ambient{0.0f, 0.0f, 0.0f, 1.0f};
    VectorVal m_Specular{0.0f, 0.0f, 0.0f, 1.0f};
    VectorVal m_Emission{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_SeparateSpecular = false;
    FloatVal m_FogStart{0.0f, -1};
    FloatVal m_FogEnd{1.0f, -1};
    FloatVal m_FogDensity{1.0f, -1};
    VectorVal m_FogColor{0.0f, 0.0f, 0.0f, 0.0f};
    int m_FogMode = 0; // -1 follows the scene
    int m_ColorMaterial = 0;
    bool m_ProgramFailed = false;

private:
    Program* m_Programs[kProgramSlotCount] = {};
};

// Parsed value to runtime form: a literal keeps its value with name -1, a reference becomes
// (0, name); a whole-vector name replaces the components.
FloatVal ResolveFloatVal(const FloatVal& parsed);
VectorVal ResolveVectorVal(const VectorVal& parsed);
// Adds a referenced name to the list unless it is -1 or already there.
void CollectPropertyName(int name, std::vector<int>& names);
void CollectVectorValNames(const VectorVal& value, std::vector<int>& names);
} // namespace ShaderLang
