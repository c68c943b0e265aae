/*
 * Turns a parsed shader pass into device state and puts it on the device for drawing.
 * BuildRenderState fills the state and ComputeLightMode reads the tags, with m_Lighting as its
 * fallback, so the state has to be filled first. IsSupported makes the texture combiners from the
 * stages, GetChannels settles which vertex channels are bound, and ApplyPass then uses both. Grab
 * passes take another path: they copy the screen into pooled textures held in two file-level
 * variables shared by all passes, which stay borrowed until ReleaseGrabTextures hands them back.
 */
#include "Runtime/Shaders/Pass.h"

#include "External/shaderlang/Library/PropertyValues.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/texenv.h"
#include "External/shaderlang/ParserShaderState.h"
#include "External/shaderlang/ShaderTags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace ShaderLang
{
namespace
{
const char* const kPassSourceFile = "pass";
constexpr int kInvalidLightModeLine = 494;

constexpr int kRenderTextureFormatDefault = 7;
constexpr int kRenderTextureFormatDefaultHDR = 9;
constexpr int kGrabDepthFormat = 2;
constexpr int kFilterBilinear = 1;
constexpr int kFragmentProgramKind = 2;

// Bindings that target the colour and texture-coordinate inputs.
constexpr int kTargetPosition = 1;
constexpr int kTargetColor = 2;
constexpr int kTargetNormal = 3;
constexpr int kTargetAllTexCoords = 4;
constexpr int kSourceVertex = 0;
constexpr int kSourceNormal = 1;
constexpr int kSourceColor = 2;
constexpr int kSourceTexCoord = 3;

// Grab textures of the camera being rendered.
RenderTexture* s_UnnamedGrab = nullptr;
std::vector<std::pair<int, RenderTexture*>> s_NamedGrabs;

std::string ToUpperText(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper)
        c = ToUpper(c);
    return upper;
}

// Shader text can give polygon-offset units beyond the int range.
int TruncateToInt(float value)
{
    // NaN compares false with both limits below and would reach the cast, where converting it to
    // int is undefined behaviour.
    if (std::isnan(value))
        return 0;
    // INT_MAX has no exact float, so the test uses 2 to the power 31, the first value too large
    // for int. Between the limits the cast drops the fraction: 2.7 gives 2 and -2.7 gives -2.
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

unsigned RoundedSize(float size)
{
    // Rounds halves up, so 2.5 gives 3 and 0.4 gives 0. Negative sizes and NaN fail the comparison
    // and give 0 instead of reaching the unsigned cast.
    return size > 0.0f ? static_cast<unsigned>(size + 0.5f) : 0u;
}

// Stages and program textures past the last texture-coordinate unit have no input to bind:
// the channel table and its 32-bit masks end there.
bool IsTexCoordTarget(int target)
{
    return target >= ChannelAssigns::kFirstTexCoordTarget && target <= ChannelAssigns::kLastTexCoordTarget;
}
} // namespace

const char* GetLightModeName(int mode)
{
    // The order has to match the LightMode enum, since ComputeLightMode takes the index of the
    // matching name as the mode.
    static const char* const kNames[kLightModeCount] = {"ALWAYS",      "VERTEX",       "VERTEXLM",    "VERTEXLMRGBM",
                                                        "FORWARDBASE", "FORWARDADD",   "PREPASSBASE", "PREPASSFINAL",
                                                        "SHADOWCASTER", "SHADOWCOLLECTOR"};
    if (mode < 0 || mode >= kLightModeCount)
        return "";
    return kNames[mode];
}

Pass::Pass(int kind) : m_Kind(kind)
{
}

Pass::~Pass()
{
    // The device may have been replaced or shut down since IsSupported made the combiners, so they
    // are deleted only on the device that made them.
    if (m_TextureCombiners != nullptr && IsGfxDevice() && &GetGfxDevice() == m_CombinersDevice)
        GetGfxDevice().DeleteTextureCombiners(m_TextureCombiners);
}

void Pass::Release()
{
    // The count starts at 1 for the creator, so each Retain needs one Release and the creator owes
    // one more. The pass must not be touched after the last one.
    if (--m_RefCount == 0)
        delete this;
}

void Pass::BuildRenderState(ShaderState& state, const ParserShaderState& parsed, std::vector<int>& usedProperties)
{
    state.m_Shininess = ResolveFloatVal(parsed.shininess);
    CollectPropertyName(state.m_Shininess.name, usedProperties);
    state.m_Lighting = parsed.lighting;
    state.m_AlphaToMask = parsed.alphaToMask;

    state.m_Color = ResolveVectorVal(parsed.color);
    state.m_Diffuse = ResolveVectorVal(parsed.diffuse);
    state.m_Ambient = ResolveVectorVal(parsed.ambient);
    state.m_Specular = ResolveVectorVal(parsed.specular);
    state.m_Emission = ResolveVectorVal(parsed.emission);
    for (const VectorVal* value : {&state.m_Color, &state.m_Diffuse, &state.m_Ambient, &state.m_Specular,
                                   &state.m_Emission})
        CollectVectorValNames(*value, usedProperties);
    state.m_SeparateSpecular = parsed.separateSpecular;

    state.m_FogStart = ResolveFloatVal(parsed.fogStart);
    state.m_FogEnd = ResolveFloatVal(parsed.fogEnd);
    state.m_FogDensity = ResolveFloatVal(parsed.fogDensity);
    state.m_FogColor = ResolveVectorVal(parsed.fogColor);
    CollectPropertyName(state.m_FogStart.name, usedProperties);
    CollectPropertyName(state.m_FogEnd.name, usedProperties);
    CollectPropertyName(state.m_FogDensity.name, usedProperties);
    CollectVectorValNames(state.m_FogColor, usedProperties);

    state.m_FogMode = parsed.fogMode;
    state.m_ColorMaterial = parsed.colorMaterial;
    state.m_AlphaTestRef = ResolveFloatVal(parsed.alphaTestRef);
    CollectPropertyName(state.m_AlphaTestRef.name, usedProperties);

    GfxBlendState blend;
    blend.srcBlend = parsed.srcBlend;
    blend.dstBlend = parsed.dstBlend;
    blend.srcBlendAlpha = parsed.srcBlendAlpha;
    blend.dstBlendAlpha = parsed.dstBlendAlpha;
    blend.blendOp = parsed.blendOp;
    blend.blendOpAlpha = parsed.blendOpAlpha;
    blend.renderTargetWriteMask = parsed.colorMask;
    blend.alphaTest = parsed.alphaTest;
    blend.alphaToMask = parsed.alphaToMask ? 1 : 0;

    GfxDepthState depth;
    depth.depthWrite = parsed.zWrite ? 1 : 0;
    depth.depthFunc = parsed.zTest;

    GfxRasterState raster;
    raster.cullMode = parsed.cull;
    raster.depthBias = TruncateToInt(parsed.offsetUnits);
    raster.slopeScaledDepthBias = parsed.offsetFactor;

    // Without a device (the data builder, tools, device-less tests) there is nothing to make the
    // state objects on; such a pass never draws.
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    state.m_BlendState = device.CreateBlendState(blend);
    state.m_DepthState = device.CreateDepthState(depth);
    state.m_RasterState = device.CreateRasterState(raster);
}

int Pass::ComputeLightMode()
{
    int mode = kLightModeAlways;
    const std::map<int, int>::const_iterator lightMode = m_Tags.find(GetTagID("LIGHTMODE"));
    if (lightMode == m_Tags.end())
        mode = m_State.m_Lighting ? kLightModeVertex : kLightModeAlways;
    else
    {
        const std::string value = GetTagName(lightMode->second);
        mode = -1;
        for (int i = 0; i < kLightModeCount && mode == -1; ++i)
            if (CompareIgnoreCase(value.c_str(), GetLightModeName(i)) == 0)
                mode = i;
        if (mode == -1)
        {
            LogMessageString("Invalid lightMode: " + value, 0, kPassSourceFile, kInvalidLightModeLine, kLogModeError);
            mode = kLightModeAlways;
        }
    }

    int options = 0;
    const std::map<int, int>::const_iterator optionsTag = m_Tags.find(GetTagID("REQUIREOPTIONS"));
    // The option is searched for as a substring of the upper-cased tag, so it is found in any
    // letter case and among other options.
    if (optionsTag != m_Tags.end() && ToUpperText(GetTagName(optionsTag->second)).find("SOFTVEGETATION") != std::string::npos)
        options |= 1;

    // For example, FORWARDADD is index 5, so the result is 327680, or 327681 with the soft
    // vegetation bit.
    m_LightModeAndOptions = (mode << 16) | options;
    return mode;
}

bool Pass::IsSupported(const PropertySheet* sheet)
{
    // A grab texture takes the size of the view, which is often not a power of two, so npot
    // support is needed as well as render textures.
    if (m_Kind == kGrabPass)
        return RenderTexture::IsEnabled() && GetGraphicsCaps().npot != 0;
    if (m_Kind != kNormalPass)
        return false;
    if (!m_State.IsSupported())
        return false;
    GfxDevice& device = GetGfxDevice();
    // The handle is reused only on the device that made it. After a failed creation it stays null,
    // so the next call tries again.
    if (m_TextureCombiners != nullptr && m_CombinersDevice == &device)
        return true;
    const bool vertexColor = m_State.m_Lighting || m_State.GetProgram(ShaderState::kVertexSlot) != nullptr ||
                             ((m_Channels.GetTargetMap() >> kTargetColor) & 1) != 0 || m_State.m_ColorMaterial != 0;
    m_TextureCombiners = device.CreateTextureCombiners(static_cast<int>(m_Stages.size()), m_Stages.data(), sheet,
                                                       vertexColor, m_State.m_SeparateSpecular);
    m_CombinersDevice = &device;
    return m_TextureCombiners != nullptr;
}

void Pass::BindTexGenChannels(int texGenMode, int target)
{
    switch (texGenMode)
    {
    case kTexGenSphereMap:
    case kTexGenCubeReflect:
    case kTexGenCubeNormal:
        m_Channels.Bind(kSourceNormal, kTargetNormal);
        break;
    // Object-space generation works from the position, which GetChannels has already bound by the
    // time it comes here.
    case kTexGenObject:
        break;
    default:
        if (IsTexCoordTarget(target))
            m_Channels.Bind(kSourceTexCoord, target);
        break;
    }
}

std::uint32_t Pass::GetChannels(const PropertySheet* sheet)
{
    const bool hasVertexProgram = m_State.GetProgram(ShaderState::kVertexSlot) != nullptr;
    // A non-empty map means that bindings were given explicitly or that an earlier call already
    // completed them. Either way the defaults in the other branch are not added.
    if (m_Channels.GetTargetMap() != 0)
    {
        // The all-units binding serves fixed-function vertex processing. With a vertex program it
        // is removed and the other bindings stay as they are.
        if (hasVertexProgram)
            m_Channels.Unbind(kTargetAllTexCoords);
        else
        {
            const int source = m_Channels.GetSourceForTarget(kTargetAllTexCoords);
            if (source != -1)
            {
                // The one source is copied to the unit of each stage whose texture environment
                // generates no coordinates. With three stages where the second uses sphere
                // mapping, units 0 and 2 get it. A stage without an environment is skipped.
                for (int i = 0; i < static_cast<int>(m_Stages.size()); ++i)
                {
                    const int target = ChannelAssigns::kFirstTexCoordTarget + i;
                    const TexEnv* texEnv = sheet ? sheet->FindTexEnv(FastPropertyName{m_Stages[i].textureName}) : nullptr;
                    if (texEnv != nullptr && texEnv->GetTexGenMode() == kTexGenNone && IsTexCoordTarget(target))
                        m_Channels.Bind(source, target);
                }
                m_Channels.Unbind(kTargetAllTexCoords);
            }
            m_Channels.Bind(kSourceVertex, kTargetPosition);
        }
    }
    else
    {
        m_Channels.Bind(kSourceVertex, kTargetPosition);
        if (m_State.m_Lighting)
            m_Channels.Bind(kSourceNormal, kTargetNormal);
        if (m_State.m_ColorMaterial != 0)
            m_Channels.Bind(kSourceColor, kTargetColor);
        for (int i = 0; i < static_cast<int>(m_Stages.size()); ++i)
            BindTexGenChannels(GetTexEnvInfo(sheet, FastPropertyName{m_Stages[i].textureName}).texGenMode,
                               ChannelAssigns::kFirstTexCoordTarget + i);

        Program* fragment = m_State.GetProgram(ShaderState::kFragmentSlot);
        // A fragment program without a vertex program still gets its coordinates from the
        // fixed-function vertex stage, so its textures need channels just as stages do.
        if (fragment != nullptr && !hasVertexProgram)
        {
            // The bindings serve all variants, so the needs of each are added together. Texture j
            // of a variant goes to texture-coordinate target j.
            for (int v = 0; v < fragment->GetVariantCount(); ++v)
            {
                const std::vector<GpuProgramTextureParameter>& textures =
                    fragment->GetVariant(v)->GetParams(0).GetTextureParams();
                for (int j = 0; j < static_cast<int>(textures.size()); ++j)
                    BindTexGenChannels(GetTexEnvInfo(sheet, FastPropertyName{textures[j].nameID}).texGenMode,
                                       ChannelAssigns::kFirstTexCoordTarget + j);
            }
        }
    }
    return m_ProgramChannelMask | m_Channels.GetSourceMap();
}

TexEnv* Pass::GetStageTexEnv(int stage, const PropertySheet* sheet) const
{
    if (stage < 0 || stage >= static_cast<int>(m_Stages.size()))
        return nullptr;
    const TextureStage& textureStage = m_Stages[static_cast<size_t>(stage)];
    TexEnv* texEnv = GetTexEnvProperty(sheet, FastPropertyName{textureStage.textureName}, 5);
    // A matrix name of -1 leaves the environment's matrix settings alone. Otherwise they are
    // changed on the environment itself, although this method is const, so other users of that
    // environment see the change.
    if (texEnv != nullptr && textureStage.matrixName != -1)
    {
        texEnv->SetMatrixName(textureStage.matrixName);
        texEnv->SetIdentityMatrix(false);
    }
    return texEnv;
}

const ChannelAssigns* Pass::ApplyPass(const PropertySheet* sheet)
{
    if (m_Kind == kGrabPass)
    {
        ApplyGrabPass();
        return nullptr;
    }
    if (m_Kind != kNormalPass)
        return nullptr;

    // Applied first, because the fragment program check below has to see the programs this state
    // sets.
    const ChannelAssigns* vertexChannels = m_State.Apply(sheet);
    GfxDevice& device = GetGfxDevice();
    // Combiners do the texturing that a fragment program would otherwise do, so they are set only
    // when none is active.
    if (!device.IsShaderActive(kFragmentProgramKind) && m_TextureCombiners != nullptr && m_CombinersDevice == &device)
        device.SetTextureCombiners(m_TextureCombiners, sheet);
    return vertexChannels != nullptr ? vertexChannels : &m_Channels;
}

void Pass::ApplyGrabPass()
{
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (camera == nullptr)
        return;

    unsigned width;
    unsigned height;
    if (const RenderTexture* active = RenderTexture::GetActive())
    {
        width = RoundedSize(static_cast<float>(active->GetWidth()));
        height = RoundedSize(static_cast<float>(active->GetHeight()));
    }
    else
    {
        const Rectf& pixels = camera->GetPixelRect();
        width = RoundedSize(pixels.width);
        height = RoundedSize(pixels.height);
    }
    const int format = camera->GetHDR() && camera->GetUsingHDR() ? kRenderTextureFormatDefaultHDR
                                                                  : kRenderTextureFormatDefault;

    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* texture = nullptr;
    bool grab = false;
    // An unnamed grab is taken afresh by each pass, so it shows what has been drawn up to then. A
    // named grab is taken once and shared by later passes with the same name until
    // ReleaseGrabTextures.
    if (m_GrabTextureName == -1)
    {
        // Returned before asking for a new one, so the pool is free to hand the same texture out
        // again.
        if (s_UnnamedGrab != nullptr)
            pool.ReleaseTempBuffer(s_UnnamedGrab);
        s_UnnamedGrab = pool.GetTempBuffer(static_cast<int>(width), static_cast<int>(height), kGrabDepthFormat,
                                           format, 0, 0, 0);
        texture = s_UnnamedGrab;
        grab = true;
    }
    else
    {
        for (const std::pair<int, RenderTexture*>& named : s_NamedGrabs)
            if (named.first == m_GrabTextureName && named.second != nullptr)
                texture = named.second;
        if (texture == nullptr)
        {
            texture = pool.GetTempBuffer(static_cast<int>(width), static_cast<int>(height), kGrabDepthFormat, format,
                                         0, 0, 0);
            if (texture != nullptr)
                s_NamedGrabs.emplace_back(m_GrabTextureName, texture);
            grab = true;
        }
    }
    if (texture == nullptr)
        return;

    if (grab)
    {
        const Rectf target = camera->GetCameraTargetRect();
        // Floor rather than a plain cast keeps negative positions right: -1.2 plus 0.5 is -0.7,
        // which floor takes to -1 and a cast would cut to 0.
        const int x = static_cast<int>(std::floor(target.x + 0.5f));
        const int y = static_cast<int>(std::floor(target.y + 0.5f));
        texture->GrabPixels(x, y, static_cast<int>(RoundedSize(target.width)),
                            static_cast<int>(RoundedSize(target.height)));
        texture->SetTexelSizeYFlipped(false);
    }

    texture->SetFilterMode(kFilterBilinear);
    FastPropertyName name{m_GrabTextureName};
    if (name.index == -1)
        name.Init("_GrabTexture");
    TexEnv* texEnv = texture->SetGlobalShaderProperty(name);
    if (texEnv == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    const float flipY = device.GetReadbackFlip() || device.GetTextureCoordsBottomUp() ? 0.5f : -0.5f;
    Matrix4x4f toTexture;
    toTexture.SetZero();
    // Maps clip space to texture space by halving and adding half of w: after the divide, x of -1
    // becomes 0 and x of 1 stays 1. With flipY at -0.5, y of 1 becomes 0 instead of 1.
    toTexture.m_Data[0] = 0.5f;
    toTexture.m_Data[5] = flipY;
    toTexture.m_Data[10] = 0.5f;
    toTexture.m_Data[12] = 0.5f;
    toTexture.m_Data[13] = 0.5f;
    toTexture.m_Data[14] = 0.5f;
    toTexture.m_Data[15] = 1.0f;
    // The projection is applied first, then the mapping to texture space, so the matrix takes
    // eye-space positions straight to coordinates in the grab. That is why the generation mode is
    // eye-linear.
    const Matrix4x4f matrix = toTexture * camera->GetProjectionMatrix();
    texEnv->SetMatrix(matrix.m_Data);
    texEnv->SetTexGenMode(kTexGenEyeLinear);
}

void Pass::ReleaseGrabTextures()
{
    RenderBufferManager& pool = GetRenderBufferManager();
    if (s_UnnamedGrab != nullptr)
        pool.ReleaseTempBuffer(s_UnnamedGrab);
    s_UnnamedGrab = nullptr;
    for (const std::pair<int, RenderTexture*>& named : s_NamedGrabs)
        pool.ReleaseTempBuffer(named.second);
    // Emptied along with the pointer above, so a second call releases nothing twice and the next
    // named grab copies the screen anew.
    s_NamedGrabs.clear();
}

void Pass::ForgetGrabTextures()
{
    s_UnnamedGrab = nullptr;
    s_NamedGrabs.clear();
}
} // namespace ShaderLang
