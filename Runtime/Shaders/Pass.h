#pragma once

#include "External/shaderlang/CombinerWord.h"
#include "External/shaderlang/FloatVal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Shaders/ShaderState.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class GfxDevice;

namespace ShaderLang
{
class PropertySheet;
class TexEnv;
struct ParserShaderState;

// Light modes of the "LightMode" tag, compared without regard to letter case.
enum LightMode
{
    kLightModeAlways = 0,
    kLightModeVertex,
    kLightModeVertexLM,
    kLightModeVertexLMRGBM,
    kLightModeForwardBase,
    kLightModeForwardAdd,
    kLightModePrePassBase,
    kLightModePrePassFinal,
    kLightModeShadowCaster,
    kLightModeShadowCollector,
    kLightModeCount
};
const char* GetLightModeName(int mode);

// One SetTexture stage of a pass.
struct TextureStage
{
    int textureName = -1;
    int matrixName = -1;
    CombinerWord colorCombiner = kDefaultColorCombiner;
    CombinerWord alphaCombiner = kDefaultAlphaCombiner;
    VectorVal constantColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool hasConstantColor = false;
};

// One rendering pass of a subshader: a normal pass with its render state, texture stages and
// channel bindings, or a grab pass that copies the screen into a texture later passes read.
// Shared by the subshaders that use it (fallbacks, UsePass) through a main-thread count.
class Pass
{
public:
    enum Kind
    {
        kNormalPass = 0,
        kReservedPass = 1, // never supported, applies nothing
        kGrabPass = 2,
    };

    explicit Pass(int kind);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void Retain() { ++m_RefCount; }
    // Destroys the pass at the last reference.
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // Fills state from the parsed render state; the property names it refers to are added to
    // usedProperties. The blend, depth and raster objects come from the device.
    static void BuildRenderState(ShaderState& state, const ParserShaderState& parsed, std::vector<int>& usedProperties);

    // Stores and gives the light mode from the tags; an unknown one logs and gives ALWAYS.
    int ComputeLightMode();
    // Creates the texture-stage setup of a normal pass on the first call.
    bool IsSupported(const PropertySheet* sheet);
    // Completes the channel bindings (once, with the shader's default sheet) and gives the
    // source channels the pass needs.
    std::uint32_t GetChannels(const PropertySheet* sheet);
    // Sets the pass on the device; gives the bindings to draw with, or null for passes that
    // draw nothing.
    const ChannelAssigns* ApplyPass(const PropertySheet* sheet);
    // A stage's environment as the devices bind it.
    TexEnv* GetStageTexEnv(int stage, const PropertySheet* sheet) const;

    // Hands the grab textures of the camera just rendered back to the pool.
    static void ReleaseGrabTextures();
    // Drops them without releasing (the pool is already gone).
    static void ForgetGrabTextures();

    int GetKind() const { return m_Kind; }
    ShaderState& GetState() { return m_State; }
    const ShaderState& GetState() const { return m_State; }
    ChannelAssigns& GetChannelAssigns() { return m_Channels; }
    const ChannelAssigns& GetChannelAssigns() const { return m_Channels; }
    std::uint32_t GetProgramChannelMask() const { return m_ProgramChannelMask; }
    void AddProgramChannels(std::uint32_t mask) { m_ProgramChannelMask |= mask; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::vector<TextureStage>& GetTextureStages() const { return m_Stages; }
    void SetTextureStages(std::vector<TextureStage> stages) { m_Stages = std::move(stages); }
    TextureCombinersHandle GetTextureCombiners() const { return m_TextureCombiners; }
    // Light mode index in bits 16 and up; bit 0: the pass asks for soft vegetation.
    int GetLightModeAndOptions() const { return m_LightModeAndOptions; }
    std::map<int, int>& GetTags() { return m_Tags; }
    const std::map<int, int>& GetTags() const { return m_Tags; }
    // -1 stands for the global "_GrabTexture".
    int GetGrabTextureName() const { return m_GrabTextureName; }
    void SetGrabTextureName(int name) { m_GrabTextureName = name; }
    // Property name IDs this pass's fixed-function values refer to.
    std::vector<int>& GetUsedProperties() { return m_UsedProperties; }
    const std::vector<int>& GetUsedProperties() const { return m_UsedProperties; }

private:
    ~Pass();

    void ApplyGrabPass();
    // The channel a stage or program texture of this texgen mode needs.
    void BindTexGenChannels(int texGenMode, int target);

    ShaderState m_State;
    ChannelAssigns m_Channels;
    std::uint32_t m_ProgramChannelMask = 0;
    std::string m_Name;
    int m_Kind;
    std::vector<TextureStage> m_Stages;
    TextureCombinersHandle m_TextureCombiners = nullptr;
    // The device that made the combiners: a handle means nothing to any other device.
    GfxDevice* m_CombinersDevice = nullptr;
    int m_RefCount = 1;
    int m_LightModeAndOptions = 0;
    std::map<int, int> m_Tags;
    int m_GrabTextureName = -1;
    std::vector<int> m_UsedProperties;
};
} // namespace ShaderLang
