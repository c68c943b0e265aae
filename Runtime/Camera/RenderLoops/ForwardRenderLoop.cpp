/*
 * Turns a list of visible objects into sorted pass records and draws them in that order, reusing
 * device state between neighbours that match. Prepare picks a subshader and lights for each
 * object, appends a record for each qualifying pass, sorts the records and calls PerformRendering.
 * Records, object infos and light blocks are tied together by position: a record holds its
 * object's index, and the info at that index holds the offset of the light block. The queue range
 * and view matrix in RenderLoop must be set before Prepare is called.
 */
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"

#include "External/shaderlang/Library/intshader.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderPassOrder.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderPassSetup.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/VisibleNode.h"
#include "Runtime/Export/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// Neither GLES device reports RGBM lightmap support.
constexpr bool kDeviceHasRGBMLightmaps = false;

// Inclusive at epsilon. A NaN on either side counts as not close, so it splits a batch instead of
// joining one.
bool FloatsClose(float a, float b, float epsilon)
{
    return std::fabs(a - b) <= epsilon;
}

// Null when the object has no shader or no shader program; PerformRendering then skips the custom
// properties.
ShaderLang::SubShader* SubShaderOf(const RenderObjectData& ro, int index)
{
    ShaderLang::IntShader* shader = ro.shader != nullptr ? ro.shader->GetShaderLangShader() : nullptr;
    return shader != nullptr ? shader->GetSubShader(index) : nullptr;
}
} // namespace

// All bits of required must be present in options: required 6 with options 2 rejects the pass,
// while required 0 is met by any options. The light mode then decides, with one set of accepted
// modes for vertex-lit fallback subshaders and another for forward ones.
bool ShouldRenderForwardPass(std::uint32_t options, std::uint32_t required, int lightMode, bool lightmapped, bool rgbm,
                             bool vertexFallback, bool hasPixelLights)
{
    if ((required & options) != required)
        return false;
    if (vertexFallback)
    {
        // Of the three vertex modes exactly one qualifies for a given object, chosen by its
        // lightmap and the RGBM flag, so a subshader holding all three variants is not drawn once
        // for each.
        switch (lightMode)
        {
        case ShaderLang::kLightModeAlways:
            return true;
        case ShaderLang::kLightModeVertex:
            return !lightmapped;
        case ShaderLang::kLightModeVertexLM:
            return lightmapped && !rgbm;
        case ShaderLang::kLightModeVertexLMRGBM:
            return lightmapped && rgbm;
        default:
            return false;
        }
    }
    switch (lightMode)
    {
    case ShaderLang::kLightModeAlways:
    case ShaderLang::kLightModeForwardBase:
        return true;
    case ShaderLang::kLightModeForwardAdd:
        return hasPixelLights;
    default:
        return false;
    }
}

// The comparators and the sort functions pass the same transparency flag and the same order
// constant; change them together or the two orders drift apart.
bool CompareForwardOpaque::operator()(const RenderPassData& pa, const RenderPassData& pb) const
{
    return ComparePassRecords(objects, pa, pb, false, kForwardPassOrder);
}

bool CompareForwardTransparent::operator()(const RenderPassData& pa, const RenderPassData& pb) const
{
    return ComparePassRecords(objects, pa, pb, true, kForwardPassOrder);
}

void SortForwardPassesOpaque(RenderPassList& passes, const RenderObjectList& objects, RenderPassSortScratch& scratch)
{
    SortPassRecords(passes, objects, false, kForwardPassOrder, scratch);
}

void SortForwardPassesTransparent(RenderPassList& passes, const RenderObjectList& objects,
                                  RenderPassSortScratch& scratch)
{
    SortPassRecords(passes, objects, true, kForwardPassOrder, scratch);
}

bool ForwardPassStateEqual(const ForwardPassState& a, const ForwardPassState& b)
{
    if (&a == &b)
        return true;
    // A state without lights equals nothing but itself, so the fresh state in PerformRendering
    // makes the first record run its setup.
    if (a.lights == nullptr || b.lights == nullptr || a.lightMode != b.lightMode || !a.SharedFieldsEqual(b, false))
        return false;
    const ForwardLightsBlock& la = *a.lights;
    const ForwardLightsBlock& lb = *b.lights;
    if (la.mainLight != lb.mainLight || la.pixelCount != lb.pixelCount || la.vertexCount != lb.vertexCount)
        return false;
    // Lights are compared by content, since two objects can have equal lights in separate blocks.
    // The counts matched above, so one length fits both arrays.
    const int lightCount = la.pixelCount + la.vertexCount;
    return std::equal(la.GetLights(), la.GetLights() + lightCount, lb.GetLights()) &&
           std::memcmp(la.sh, lb.sh, sizeof(la.sh)) == 0 && FloatsClose(la.fadeLastPixel, lb.fadeLastPixel, 1e-6f) &&
           FloatsClose(la.fadeLastVertex, lb.fadeLastVertex, 1e-6f);
}

void PassStateKey::Fill(const RenderObjectData& object, const ForwardObjectInfo& info, int pass)
{
    // The object's node and its renderer must both be set; neither is checked here.
    const BaseRenderer& renderer = *object.node->renderer;
    rendererType = renderer.GetRendererType();
    transformType = object.node->transformInfo.transformType;
    invScale = info.invScale;
    lodFade = info.lodFade;
    material = object.material;
    shader = object.shader;
    subshaderIndex = info.subshaderIndex;
    passIndex = pass;
    lightmapIndex = object.lightmapIndex;
    lightmapST = GetRendererLightmapST(renderer);
}

bool PassStateKey::SharedFieldsEqual(const PassStateKey& other, bool tilingAsWords) const
{
    if (rendererType != other.rendererType || transformType != other.transformType || material != other.material ||
        shader != other.shader || subshaderIndex != other.subshaderIndex || passIndex != other.passIndex ||
        lightmapIndex != other.lightmapIndex)
        return false;
    // The fade tolerance is 1/16, so objects may share a batch with slightly different fades: 0.50
    // and 0.55 match, 0.50 and 0.60 do not.
    if (!FloatsClose(invScale, other.invScale, 1e-6f) || !FloatsClose(lodFade, other.lodFade, 0.0625f))
        return false;
    // The word comparison is stricter about zeros: 0.0 and -0.0 have different bits and so do not
    // match.
    return tilingAsWords ? std::memcmp(&lightmapST, &other.lightmapST, sizeof(Vector4f)) == 0
                         : lightmapST == other.lightmapST;
}

Vector4f GetRendererLightmapST(const BaseRenderer& renderer)
{
    if (renderer.GetStaticBatchIndex() != 0)
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    return renderer.GetLightmapTilingOffset();
}

bool IsRGBMLightmapSupported()
{
    return GetGraphicsCaps().maxTexUnits > 2 && kDeviceHasRGBMLightmaps;
}

ForwardRenderLoop::ForwardRenderLoop() : RenderLoopRecords(0) {}

void ForwardRenderLoop::Prepare(RenderLoop& renderLoop, RenderObjectList& objects, bool opaque, bool linearWrite)
{
    Begin(renderLoop, objects);

    const std::uint32_t options = GetQualityPassOptions();
    RenderSettings& settings = GetRenderSettings();
    const ColorRGBAf ambient = ConvertColorToActiveSpace(settings.GetAmbientLight());
    const LightmapSettings* lightmaps = renderLoop.GetLightmaps();
    const bool dualLightmaps = lightmaps != nullptr && lightmaps->GetLightmapsMode() == 1;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings the pixel light budget is zero.
    const int pixelLightCount = quality != nullptr ? quality->GetCurrent().m_PixelLightCount : 0;
    const bool rgbm = IsRGBMLightmapSupported();
    const LightManager& lights = settings.GetLightManager();

    m_ObjectInfos.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const RenderObjectData& ro = objects[i];
        // An info is pushed for every object before any check can skip it, so that infos and
        // objects share one index. A skipped object gets no pass record, and its unfilled info is
        // not read when drawing.
        m_ObjectInfos.push_back(MakeObjectInfo(ro));

        const ShaderLang::IntShader* shader = ro.shader != nullptr ? ro.shader->GetShaderLangShader() : nullptr;
        if (shader == nullptr)
            continue;
        // Both 254 and 255 count as not lightmapped here; any other index selects the lightmapped
        // paths below.
        const bool lightmapped = ro.lightmapIndex != 254 && ro.lightmapIndex != 255;
        int subshaderIndex = shader->GetRenderPathChoice(ShaderLang::kRenderPathForward);
        bool vertexFallback = false;
        bool noPixelLights = false;
        if (subshaderIndex >= 0)
        {
            const ShaderLang::SubShader* forward = shader->GetSubShader(subshaderIndex);
            noPixelLights = forward == nullptr || !forward->HasForwardAdd();
        }
        else
        {
            // Without a usable forward subshader the object falls back to a vertex-lit one, chosen
            // by whether it is lightmapped. If that is missing too, the object is not drawn by
            // this loop.
            subshaderIndex = shader->GetRenderPathChoice(lightmapped ? ShaderLang::kRenderPathVertexLitLightmaps
                                                                     : ShaderLang::kRenderPathVertexLit);
            if (subshaderIndex < 0)
                continue;
            vertexFallback = true;
        }
        const ShaderLang::SubShader* subShader = shader->GetSubShader(subshaderIndex);
        if (subShader == nullptr)
            continue;

        const size_t offset = CalculateForwardLights(lights, *ro.node, lightmapped, dualLightmaps, vertexFallback,
                                                     pixelLightCount, noPixelLights, ambient, m_Output, m_Scratch);
        // The block may have moved while growing: refer to it by offset only.
        ForwardObjectInfo& filled = m_ObjectInfos[i];
        filled.lightsOffset = static_cast<std::int32_t>(offset);
        filled.subshaderIndex = subshaderIndex;
        // Read once the lights are known: an object without pixel lights gets no ForwardAdd
        // records at all.
        const bool hasPixelLights = m_Output.At<ForwardLightsBlock>(offset)->pixelCount > 0;

        // Marks where this object's records begin. The first pass that survives the filter gets
        // the first-pass flag, even if it is not pass 0, and MarkMultiPass looks at the records
        // from here on.
        const size_t firstRecord = m_Passes.size();
        for (int k = 0; k < subShader->GetTotalPassCount(); ++k)
        {
            // The upper 16 bits hold the light mode and the lower 16 the required options:
            // 0x00030002 means mode 3 with option bit 2 required.
            const std::uint32_t word = static_cast<std::uint32_t>(subShader->GetPass(k)->GetLightModeAndOptions());
            const int lightMode = static_cast<int>(word >> 16);
            if (!ShouldRenderForwardPass(options, word & 0xFFFFu, lightMode, lightmapped, rgbm, vertexFallback,
                                         hasPixelLights))
                continue;
            const std::uint32_t first = m_Passes.size() == firstRecord ? kForwardFirstPass : 0u;
            // Pass index, light mode and flags share one word. PerformRendering unpacks it with
            // the same mask and shift, so both places must change together.
            m_Passes.push_back({static_cast<std::int32_t>(i),
                                (static_cast<std::uint32_t>(k) & kPassIndexMask) |
                                    ((static_cast<std::uint32_t>(lightMode) & 0xFFu) << kForwardLightModeShift) | first});
        }
        MarkMultiPass(m_Passes, firstRecord, kForwardMultiPass);
    }

    if (opaque)
        SortForwardPassesOpaque(m_Passes, objects, m_SortScratch);
    else
        SortForwardPassesTransparent(m_Passes, objects, m_SortScratch);

    PerformRendering(renderLoop.GetPassFlag(linearWrite));
}

// Walks the sorted records and compares each one's key with that of the current batch. A matching
// record only adds its draw to the batch renderer; a differing one first flushes it and then sets
// up lights, lightmaps and shader pass anew.
void ForwardRenderLoop::PerformRendering(bool passFlag)
{
    RenderLoop& context = *m_Context;
    const RenderObjectList& objects = *m_Objects;
    GfxDevice& device = GetGfxDevice();
    RenderSettings& settings = GetRenderSettings();

    ShadowKeywordsOff();
    int currentQueue = context.queueStart;
    device.SetViewMatrix(context.worldToCamera);
    ForwardPassState state;
    device.SetPassFlagHook(passFlag);
    int batchCount = 0;
    const ChannelAssigns* channels = nullptr;
    const Matrix4x4f identity;

    for (const RenderPassData& pass : m_Passes)
    {
        const RenderObjectData& ro = objects[static_cast<size_t>(pass.roIndex)];
        const ForwardObjectInfo& info = m_ObjectInfos[static_cast<size_t>(pass.roIndex)];
        const ForwardLightsBlock& block = *m_Output.At<ForwardLightsBlock>(static_cast<size_t>(info.lightsOffset));
        BaseRenderer& renderer = *ro.node->renderer;
        const TransformInfo& transform = ro.node->transformInfo;

        // Renderables up to and including this queue run before the objects in it. The flush comes
        // first so that draws from lower queues are not left waiting behind them.
        if (ro.queue > currentQueue)
        {
            m_BatchRenderer.Flush();
            context.InvokeRenderables(ro.queue);
            currentQueue = ro.queue;
            batchCount = 0;
        }

        const int passIndex = static_cast<int>(pass.data & kPassIndexMask);
        const int lightMode = static_cast<int>((pass.data >> kForwardLightModeShift) & 0xFFu);
        ForwardPassState key;
        key.Fill(ro, info, passIndex);
        key.lightMode = lightMode;
        // Prepare has finished appending to m_Output by now, so the address stays usable in the
        // saved state while later records are compared with it.
        key.lights = &block;

        // Three things end a batch: a multi-pass object that is not statically batched, a
        // ForwardAdd pass, or a key that differs from the current state.
        if ((ro.staticBatchIndex == 0 && (pass.data & kForwardMultiPass) != 0) ||
            lightMode == ShaderLang::kLightModeForwardAdd || !ForwardPassStateEqual(key, state))
        {
            m_BatchRenderer.Flush();
            state = key;
            batchCount = 0;
        }
        else
            ++batchCount;

        settings.ApplyAmbient();
        SetupLODFadeForObject(device, info.lodFade, info.invScale);
        ShaderLang::SubShader* subShader = SubShaderOf(ro, info.subshaderIndex);
        if (subShader != nullptr && renderer.ApplyCustomProperties(*ro.material, *subShader, passIndex))
        {
            // Custom properties keep this draw apart from its neighbours. The zero count makes
            // this record run its own setup, and the null material makes the next record's key
            // differ, so that one sets up again as well.
            m_BatchRenderer.Flush();
            state.material = nullptr;
            batchCount = 0;
        }

        if (lightMode == ShaderLang::kLightModeForwardAdd)
        {
            // An add pass is drawn once for each pixel light and bypasses the batch renderer,
            // because the light constants change between the draws.
            const Light* const* pixelLights = block.GetLights();
            for (int j = 0; j < block.pixelCount; ++j)
            {
                // Only the last pixel light is faded: with three lights, the first two get 1.0 and
                // the third gets fadeLastPixel.
                const float fade = j == block.pixelCount - 1 ? block.fadeLastPixel : 1.0f;
                SetupForwardAddLight(const_cast<Light&>(*pixelLights[j]), fade);
                channels = ro.material->SetPassWithShader(passIndex, ro.shader, info.subshaderIndex);
                if (channels != nullptr)
                {
                    SetWorldMatrixAndType(transform.worldMatrix, transform.transformType);
                    renderer.Render(ro.subsetIndex, *channels);
                }
            }
            // Nothing later can reuse this pass's channels: another add pass always starts a new
            // batch, and any other light mode makes the key differ.
            continue;
        }

        // Setup runs for the first record of a batch only; the following ones reuse its device
        // state and channels. If the pass yields no channels, the whole batch is skipped.
        if (batchCount < 1)
        {
            const Vector4f& st = key.lightmapST;
            switch (lightMode)
            {
            case ShaderLang::kLightModeAlways:
            {
                // This mode takes no lighting, so lights and harmonics left over from an earlier
                // batch are cleared.
                device.DisableLights(0);
                const float zeroSH[27] = {};
                SetSHConstants(zeroSH);
                SetupLightmaps(context.GetLightmaps(), ro.lightmapIndex, st, false);
                break;
            }
            case ShaderLang::kLightModeVertex:
            case ShaderLang::kLightModeVertexLM:
            case ShaderLang::kLightModeVertexLMRGBM:
                device.SetWorldMatrix(identity);
                SetupLightmaps(context.GetLightmaps(), ro.lightmapIndex, st, true);
                SetupVertexLights(block.vertexCount, const_cast<Light* const*>(block.GetLights()));
                break;
            case ShaderLang::kLightModeForwardBase:
                device.SetWorldMatrix(identity);
                SetupForwardBaseLights(block);
                SetupLightmaps(context.GetLightmaps(), ro.lightmapIndex, st, false);
                break;
            default:
                break;
            }
            channels = ro.material->SetPassWithShader(passIndex, ro.shader, info.subshaderIndex);
        }
        if (channels != nullptr)
            m_BatchRenderer.Add(&renderer, ro.subsetIndex, channels, transform, transform.transformType);
    }

    // Draws what the last batch left queued before the remaining renderables run.
    m_BatchRenderer.Flush();
    ShadowKeywordsOff();
    // InvokeRenderables caps this at the end of the queue range, so it runs the renderables not
    // yet reached, even if the range had no objects.
    context.InvokeRenderables(INT_MAX);
    device.SetPassFlagHook(false);
    // Restores the camera's view for what follows, such as the skybox after the opaque range.
    device.SetViewMatrix(context.worldToCamera);
}
