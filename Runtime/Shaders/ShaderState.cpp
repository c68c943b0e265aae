/*
 * Holds the render state of one shader pass and sends it to the graphics device. AttachProgram
 * fills the program slots with a counted reference each, and IsSupported checks for a failed
 * program and compares the blend state with the device's capabilities. Apply reads the stored
 * values and changes only the device, so it can be repeated. The free functions at the end turn
 * parsed values into literals or property references and gather the referenced names.
 */
#include "Runtime/Shaders/ShaderState.h"

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/Shaders/Program.h"

#include <algorithm>

namespace ShaderLang
{
ShaderState::ShaderState() = default;

ShaderState::~ShaderState()
{
    for (Program*& program : m_Programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

std::uint32_t ShaderState::AttachProgram(int slot, Program* program)
{
    if (program == nullptr || slot < 0 || slot >= kProgramSlotCount)
        return 0;
    if (!program->IsUsable())
    {
        // The failure sticks: a usable program attached later does not clear it, so IsSupported
        // keeps refusing the pass. The slot keeps what it held.
        m_ProgramFailed = true;
        return 0;
    }
    // The new reference is taken before the old one is released, so attaching the program already
    // in the slot cannot drop its last reference.
    program->AddRef();
    if (m_Programs[slot] != nullptr)
        m_Programs[slot]->Release();
    m_Programs[slot] = program;
    return program->GetChannelsSourceMask();
}

const ChannelAssigns* ShaderState::Apply(const PropertySheet* properties)
{
    GfxDevice& device = GetGfxDevice();

    // An unknown mode is looked up on each call, so the pass follows the scene's fog as it is at
    // that moment.
    const int fogMode = m_FogMode == kFogUnknown ? GetSceneFogMode() : m_FogMode;
    if (fogMode != kFogDisabled)
        device.SetFogFromProperties(static_cast<FogMode>(fogMode), m_FogStart, m_FogEnd, m_FogDensity, m_FogColor,
                                    properties);
    else
        device.DisableFog();

    SubProgram* vertex = m_Programs[kVertexSlot] ? m_Programs[kVertexSlot]->SelectVariant() : nullptr;
    SubProgram* fragment = m_Programs[kFragmentSlot] ? m_Programs[kFragmentSlot]->SelectVariant() : nullptr;
    device.SetShaders(vertex, fragment, properties);

    device.SetFFLighting(m_Lighting, m_SeparateSpecular, static_cast<ColorMaterialMode>(m_ColorMaterial));
    if (m_Lighting || vertex != nullptr)
        device.SetMaterialFromProperties(m_Ambient, m_Diffuse, m_Specular, m_Emission, m_Shininess, properties);
    device.SetColorFromProperty(m_Color, properties);
    device.SetBlendStateFromProperty(m_BlendState, m_AlphaTestRef, properties);
    device.SetDepthState(m_DepthState);
    device.SetRasterState(m_RasterState);

    return vertex != nullptr ? &vertex->GetChannels() : nullptr;
}

bool ShaderState::IsSupported() const
{
    if (m_ProgramFailed)
        return false;
    const GfxBlendState blend = m_BlendState != nullptr ? m_BlendState->sourceState : GfxBlendState();
    const GfxCapabilities& caps = GetGraphicsCaps();
    // Only source colour as source factor and destination colour as destination factor need the
    // capability; destination colour as source factor passes.
    const bool colorFactors = blend.srcBlend == kBlendSrcColor || blend.srcBlend == kBlendOneMinusSrcColor ||
                              blend.dstBlend == kBlendDstColor || blend.dstBlend == kBlendOneMinusDstColor;
    if (colorFactors && !caps.hasBlendSrcColor)
        return false;
    const bool separateAlpha = blend.srcBlend != blend.srcBlendAlpha || blend.dstBlend != blend.dstBlendAlpha ||
                               blend.blendOp != blend.blendOpAlpha;
    if (separateAlpha && !caps.hasSeparateAlphaBlend)
        return false;
    if (caps.hasBlendOps)
        return true;
    // Without blend operations only Add is accepted, for colour and alpha alike.
    return blend.blendOp == kBlendOpAdd && blend.blendOpAlpha == kBlendOpAdd;
}

bool ShaderState::HasShadowVariants() const
{
    return std::any_of(std::begin(m_Programs), std::end(m_Programs),
                       [](const Program* program) { return program != nullptr && program->HasShadowVariants(); });
}

FloatVal ResolveFloatVal(const FloatVal& parsed)
{
    if (parsed.name == -1)
        return FloatVal(parsed.val, -1);
    return FloatVal(0.0f, parsed.name);
}

// Example: name -1 with components (0.5, -1) and (0, 7) keeps 0.5 and the reference to 7; name 12
// gives four literal zeros and the reference to 12.
VectorVal ResolveVectorVal(const VectorVal& parsed)
{
    VectorVal resolved;
    if (parsed.name == -1)
    {
        for (int i = 0; i < 4; ++i)
            resolved.val[i] = ResolveFloatVal(parsed.val[i]);
        resolved.name = -1;
    }
    else
    {
        for (FloatVal& component : resolved.val)
            component = FloatVal(0.0f, -1);
        resolved.name = parsed.name;
    }
    return resolved;
}

void CollectPropertyName(int name, std::vector<int>& names)
{
    if (name == -1 || std::find(names.begin(), names.end(), name) != names.end())
        return;
    names.push_back(name);
}

void CollectVectorValNames(const VectorVal& value, std::vector<int>& names)
{
    // A whole-vector name hides the components, as in ResolveVectorVal, so their names are not
    // collected.
    if (value.name != -1)
    {
        CollectPropertyName(value.name, names);
        return;
    }
    for (const FloatVal& component : value.val)
        CollectPropertyName(component.name, names);
}
} // namespace ShaderLang
