/*
 * Draws one object list with per-vertex lighting, merging neighbouring records that need the same
 * state. Prepare picks a subshader for each object, writes its lights to the output block, records
 * the accepted passes, sorts them and goes straight on to PerformRendering. That walks the sorted
 * records, compares each one's key with the last state set, and either adds to the pending batch
 * or flushes it and sets up the pass anew. Records refer to objects and infos by index, so neither
 * list may be reordered or resized until drawing is done. Renderables run between queues and after
 * the last record.
 */
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"

#include "External/shaderlang/Library/intshader.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderPassOrder.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderPassSetup.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/VisibleNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
constexpr size_t kObjectReserve = 256;
// More than any device's fixed-function light count.
constexpr int kMaxListedLights = 8;

// The list is {int32 count, count light pointers}, packed: the pointers may sit unaligned.
int ReadLightList(const void* list, Light* (&out)[kMaxListedLights])
{
    std::int32_t count = 0;
    std::memcpy(&count, list, sizeof(count));
    // The clamp keeps the copy inside the caller's array: a count of 10 yields the first 8 lights,
    // a negative one yields none.
    count = std::clamp(count, 0, kMaxListedLights);
    std::memcpy(out, static_cast<const unsigned char*>(list) + sizeof(std::int32_t),
                sizeof(Light*) * static_cast<size_t>(count));
    return count;
}

// Byte size of a packed list, with the count not capped at kMaxListedLights so that comparisons
// cover all of it. Two lights with 8-byte pointers take 4 + 2 * 8 = 20 bytes.
size_t LightListSize(const void* list)
{
    std::int32_t count = 0;
    std::memcpy(&count, list, sizeof(count));
    return sizeof(std::int32_t) + sizeof(Light*) * static_cast<size_t>(std::max(count, 0));
}
} // namespace

void SetInsideVertexLitObjects()
{
    SetTextureCombinerReuse(true);
}

void ClearInsideVertexLitObjects()
{
    SetTextureCombinerReuse(false);
}

bool IsInsideVertexLitObjects()
{
    return GetTextureCombinerReuse();
}

bool ShouldRenderVertexLitPass(std::uint32_t options, std::uint32_t required, int lightMode, bool lightmapped,
                               bool rgbm)
{
    return ShouldRenderForwardPass(options, required, lightMode, lightmapped, rgbm, true, false);
}

bool CompareVertexLitOpaque::operator()(const RenderPassData& pa, const RenderPassData& pb) const
{
    return ComparePassRecords(objects, pa, pb, false, kVertexLitPassOrder);
}

bool CompareVertexLitTransparent::operator()(const RenderPassData& pa, const RenderPassData& pb) const
{
    return ComparePassRecords(objects, pa, pb, true, kVertexLitPassOrder);
}

bool VertexLitPassStateEqual(const VertexLitPassState& a, const VertexLitPassState& b)
{
    if (&a == &b)
        return true;
    // A state that has not been filled has no lights and so matches no other, which makes the
    // first record drawn do a full setup.
    if (a.lights == nullptr || b.lights == nullptr || !a.SharedFieldsEqual(b, true))
        return false;
    // Each object has its own list at its own offset, so contents are compared, not addresses. The
    // same lights in another order count as different.
    const size_t size = LightListSize(a.lights);
    return size == LightListSize(b.lights) && std::memcmp(a.lights, b.lights, size) == 0;
}

VertexLitRenderLoop::VertexLitRenderLoop() : RenderLoopRecords(kObjectReserve) {}

void VertexLitRenderLoop::Prepare(RenderLoop& renderLoop, RenderObjectList& objects, bool opaque, bool linearWrite)
{
    GetGfxDevice().ClearCachedPassState();
    Begin(renderLoop, objects);

    const std::uint32_t options = GetQualityPassOptions();
    const bool rgbm = IsRGBMLightmapSupported();
    const LightManager& lights = GetRenderSettings().GetLightManager();

    for (size_t i = 0; i < objects.size(); ++i)
    {
        const RenderObjectData& ro = objects[i];
        // Pushed before the early exits below, because PerformRendering looks infos up by object
        // index.
        m_ObjectInfos.push_back(MakeObjectInfo(ro));

        const ShaderLang::IntShader* shader = ro.shader != nullptr ? ro.shader->GetShaderLangShader() : nullptr;
        if (shader == nullptr)
            continue;
        // Only an entry that has a lightmap texture counts; 254, 255 and indices past the list
        // find none.
        const LightmapSettings* lightmaps = renderLoop.GetLightmaps();
        const bool lightmapped = lightmaps != nullptr && lightmaps->GetLightmapData(ro.lightmapIndex).m_Lightmap != 0;
        const int subshaderIndex = shader->GetRenderPathChoice(lightmapped ? ShaderLang::kRenderPathVertexLitLightmaps
                                                                           : ShaderLang::kRenderPathVertexLit);
        const ShaderLang::SubShader* subShader = shader->GetSubShader(subshaderIndex);
        if (subShader == nullptr)
            continue;
        // Kept as an offset; it is turned into a pointer only in PerformRendering, once the lists
        // of all objects have been written.
        const size_t offset = CalculateVertexLights(lights, *ro.node, lightmapped, m_Output, m_Scratch);
        m_ObjectInfos[i].lightsOffset = static_cast<std::int32_t>(offset);
        m_ObjectInfos[i].subshaderIndex = subshaderIndex;

        const size_t firstRecord = m_Passes.size();
        for (int k = 0; k < subShader->GetTotalPassCount(); ++k)
        {
            // The upper 16 bits hold the light mode and the lower 16 the required options:
            // 0x00030005 splits into mode 3 and options 5.
            const std::uint32_t word = static_cast<std::uint32_t>(subShader->GetPass(k)->GetLightModeAndOptions());
            if (!ShouldRenderVertexLitPass(options, word & 0xFFFFu, static_cast<int>(word >> 16), lightmapped, rgbm))
                continue;
            // The flag marks the first accepted pass, not pass 0. If pass 0 is rejected and pass 1
            // accepted, the record's data is 0x10001.
            const std::uint32_t first = m_Passes.size() == firstRecord ? kVertexLitFirstPass : 0u;
            m_Passes.push_back({static_cast<std::int32_t>(i), (static_cast<std::uint32_t>(k) & kPassIndexMask) | first});
        }
        // Has to wait until the object's passes are all filtered, since only then is it known
        // whether two or more remain.
        MarkMultiPass(m_Passes, firstRecord, kVertexLitMultiPass);
    }

    SortPassRecords(m_Passes, objects, !opaque, kVertexLitPassOrder, m_SortScratch);
    PerformRendering(renderLoop.GetPassFlag(linearWrite));
}

void VertexLitRenderLoop::PerformRendering(bool passFlag)
{
    RenderLoop& context = *m_Context;
    const RenderObjectList& objects = *m_Objects;
    GfxDevice& device = GetGfxDevice();
    RenderSettings& settings = GetRenderSettings();

    int currentQueue = context.queueStart;
    device.SetViewMatrix(context.worldToCamera);
    VertexLitPassState state;
    device.SetPassFlagHook(passFlag);
    SetInsideVertexLitObjects();
    int batchCount = 0;
    const ChannelAssigns* channels = nullptr;
    const Matrix4x4f identity;

    for (const RenderPassData& pass : m_Passes)
    {
        const RenderObjectData& ro = objects[static_cast<size_t>(pass.roIndex)];
        const ForwardObjectInfo& info = m_ObjectInfos[static_cast<size_t>(pass.roIndex)];
        const void* lightList = m_Output.GetData() + info.lightsOffset;
        BaseRenderer& renderer = *ro.node->renderer;
        const TransformInfo& transform = ro.node->transformInfo;

        // Records come in ascending queue order, so one comparison finds each step. The pending
        // batch is flushed first so that it lands before the renderables. With a start of 0 and
        // records at 2000, 2000 and 2450, renderables run before the first and the third record,
        // including those registered at exactly that queue.
        if (ro.queue > currentQueue)
        {
            m_BatchRenderer.Flush();
            ClearInsideVertexLitObjects();
            context.InvokeRenderables(ro.queue);
            SetInsideVertexLitObjects();
            currentQueue = ro.queue;
            batchCount = 0;
        }

        const int passIndex = static_cast<int>(pass.data & kPassIndexMask);
        VertexLitPassState key;
        key.Fill(ro, info, passIndex);
        key.lights = lightList;
        // The cached combiner state belongs to the previous lightmap.
        if (key.lightmapIndex != state.lightmapIndex)
            device.ClearCachedPassState();

        // An unbatched object with several passes starts a new batch for each record even when the
        // keys match. Otherwise matching records count up: three in a row give 0, 1 and 2, and
        // only the first sets up the pass.
        if ((ro.staticBatchIndex == 0 && (pass.data & kVertexLitMultiPass) != 0) ||
            !VertexLitPassStateEqual(key, state))
        {
            m_BatchRenderer.Flush();
            state = key;
            batchCount = 0;
        }
        else
            ++batchCount;

        // The object's own transform is not set here; it goes to the batch renderer with Add.
        device.SetWorldMatrix(identity);
        settings.ApplyAmbient();
        SetupLODFadeForObject(device, info.lodFade, info.invScale);
        ShaderLang::IntShader* intShader = ro.shader->GetShaderLangShader();
        ShaderLang::SubShader* subShader = intShader->GetSubShader(info.subshaderIndex);
        if (renderer.ApplyCustomProperties(*ro.material, *subShader, passIndex))
        {
            m_BatchRenderer.Flush();
            // No real key has a null material, so the next record cannot join a batch drawn with
            // this object's custom properties.
            state.material = nullptr;
            batchCount = 0;
        }
        else if (batchCount > 0)
        {
            // The channels come from the record that opened the batch. If its pass could not be
            // set they are null, and the records that match it are skipped too.
            if (channels != nullptr)
                m_BatchRenderer.Add(&renderer, ro.subsetIndex, channels, transform, transform.transformType);
            continue;
        }

        SetupLightmaps(context.GetLightmaps(), ro.lightmapIndex, key.lightmapST, true);
        Light* listed[kMaxListedLights];
        const int count = ReadLightList(lightList, listed);
        SetupVertexLights(count, listed);
        channels = ro.material->SetPassWithShader(passIndex, ro.shader, info.subshaderIndex);
        if (channels != nullptr)
            m_BatchRenderer.Add(&renderer, ro.subsetIndex, channels, transform, transform.transformType);
    }

    // The last batch is still pending when the loop ends and must go out before the flags it is
    // drawn under are cleared.
    m_BatchRenderer.Flush();
    ClearInsideVertexLitObjects();
    device.SetPassFlagHook(false);
    device.SetViewMatrix(context.worldToCamera);
    // Runs what is left of the queue range, which is all of its renderables when there was no
    // record to draw.
    context.InvokeRenderables(INT_MAX);
}
