/*
 * Drives the drawing of one camera: it sorts the visible nodes into opaque and transparent
 * records, then draws the opaque range, the skybox, the after-opaque image filters and the
 * transparent range, in that order. RenderLoop holds the state that the forward and vertex-lit
 * loops share, such as the view matrix, the current queue range and the renderables already
 * invoked. Setup must run first in a frame, and BeginQueueRange before each Prepare. The loops
 * call back into InvokeRenderables to interleave renderables with objects by queue.
 */
#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderPassSetup.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/VisibleNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <limits>

namespace
{
// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and
// sort the object first.
std::int16_t ClampToInt16(int value)
{
    return static_cast<std::int16_t>(
        std::clamp(value, static_cast<int>(std::numeric_limits<std::int16_t>::min()),
                   static_cast<int>(std::numeric_limits<std::int16_t>::max())));
}
} // namespace

int GetShaderID(const RenderObjectData& object)
{
    return object.shader != nullptr ? object.shader->GetInstanceID() : 0;
}

int GetMaterialID(const RenderObjectData& object)
{
    return object.material != nullptr ? object.material->GetInstanceID() : 0;
}

ForwardObjectInfo MakeObjectInfo(const RenderObjectData& object)
{
    // The last two values are placeholders; ForwardRenderLoop::Prepare writes the light offset and
    // subshader index for the objects it draws.
    return ForwardObjectInfo{object.node->transformInfo.invScale, object.node->lodFade, 0, -1};
}

RenderLoop::RenderLoop(Camera& owner)
    : camera(owner), forwardLoop(std::make_unique<ForwardRenderLoop>()),
      vertexLitLoop(std::make_unique<VertexLitRenderLoop>())
{
}

// Defined here because destroying the two loops through unique_ptr needs their complete types,
// which this file includes.
RenderLoop::~RenderLoop() = default;

const LightmapSettings* RenderLoop::GetLightmaps() const
{
    return GetLightmapSettings();
}

// The caller owns the result and gives it back through DeleteRenderLoop.
RenderLoop* CreateRenderLoop(Camera& camera)
{
    return new RenderLoop(camera);
}

void DeleteRenderLoop(RenderLoop* loop)
{
    delete loop;
}

void RenderLoop::Setup(bool skip)
{
    worldToCamera = camera.GetWorldToCameraMatrix();
    cameraPosition = camera.GetPosition();
    const int sortMode = camera.GetTransparencySortMode();
    // Mode 2 forces sorting by view depth and mode 0 follows the camera's projection; any other
    // mode sorts by distance.
    orthographicSorting = sortMode == 2 || (sortMode == 0 && camera.GetOrthographic());
    skipRenderables = skip;
    SetupShadowCameraData(camera, cameraPosition, shadowCameraDataStorage);
    // Points into this object, so it is valid only as long as the loop itself.
    shadowCameraData = &shadowCameraDataStorage;
    opaqueObjects.clear();
    transparentObjects.clear();
}

// Each Prepare asks again, because the image filter stage between the two ranges can give the
// camera a target texture and so turn the flag off.
bool RenderLoop::GetPassFlag(bool linearWrite) const
{
    return linearWrite && camera.GetCurrentTargetTexture() == nullptr;
}

void RenderLoop::RenderImageFiltersStage(RenderTexture* target, bool afterOpaque)
{
    // Nothing to run and no targets of this frame to give back.
    if (!HasImageFilters() && m_ImageFilters.GetFirstTargetTexture() == nullptr &&
        m_ImageFilters.GetSecondTargetTexture() == nullptr)
        return;
    const bool intermediate = camera.NeedsIntermediateTarget();
    const bool grab = HasImageFilters() && camera.ShouldRenderToBackBuffer(intermediate);
    if (grab)
    {
        // The scene went to the back buffer: copy the camera's part of it into the filters'
        // source.
        RenderTexture* source = afterOpaque ? m_ImageFilters.GetFirstTargetTexture()
                                            : m_ImageFilters.GetSourceTexture(intermediate, grab);
        // Without a source texture only the copy is skipped; the filters still run below.
        if (source != nullptr)
        {
            const RectInt rect = RectfToRectInt(camera.GetScreenViewportRect());
            source->GrabPixels(rect.x, rect.y, static_cast<int>(rect.width), static_cast<int>(rect.height));
            source->SetTexelSizeYFlipped(false);
        }
    }
    m_ImageFilters.DoRender(target, intermediate, afterOpaque, grab, camera.GetHDR() && camera.GetUsingHDR());
    // Redirects the camera into the filters' source, so the transparent range drawn next lands
    // where the later filters read.
    if (afterOpaque && !grab && HasImageFilters())
        camera.SetCurrentTargetTexture(m_ImageFilters.GetSourceTexture(intermediate, grab));
}

void RenderLoop::ReleaseTemporaryTargets()
{
    ShaderLang::Pass::ReleaseGrabTextures();
}

// The range is half open: end belongs to the next range. Forgetting the invoked renderables gives
// each range a fresh start.
void RenderLoop::BeginQueueRange(int start, int end)
{
    queueStart = start;
    queueEnd = end;
    m_InvokedRenderables.clear();
}

// Runs the renderables from queueStart up to maxQueue in ascending queue order, each entry once
// per range. With entries at 2000 and 2400, a call with 2100 runs the first; a later call with
// INT_MAX finds it in the list and runs only the second.
void RenderLoop::InvokeRenderables(int maxQueue)
{
    if (skipRenderables)
        return;
    const int last = std::min(maxQueue, queueEnd - 1);
    for (;;)
    {
        // Looked up afresh each time: the previous call may have erased or added entries.
        const RenderManager::Renderables& renderables = GetRenderManager().GetRenderables();
        Renderable* next = nullptr;
        int nextQueue = 0;
        for (auto it = renderables.lower_bound(queueStart); it != renderables.end() && it->first <= last; ++it)
        {
            // An entry is identified by queue and pointer together, so a renderable that moves to
            // another queue during its call counts as new there.
            const std::pair<int, Renderable*> entry(it->first, it->second);
            if (std::find(m_InvokedRenderables.begin(), m_InvokedRenderables.end(), entry) == m_InvokedRenderables.end())
            {
                next = it->second;
                nextQueue = it->first;
                break;
            }
        }
        if (next == nullptr)
            return;
        // Recorded before the call, since the entry usually stays registered and the search would
        // otherwise find it again without end. From here on only the copied queue and pointer are
        // used, not the iterator.
        m_InvokedRenderables.emplace_back(nextQueue, next);
        next->RenderRenderable(nextQueue);
    }
}

void DoRenderLoop(RenderLoop& loop, int renderingPath, std::vector<VisibleNode>& nodes, bool skipRenderables)
{
    if (!IsGfxDevice())
        return;
    loop.Setup(skipRenderables);
    LightManager& lights = GetRenderSettings().GetLightManager();
    // The loops' light selection needs the culled lights, so this comes before the first Prepare
    // and is ended only after the last.
    lights.StartLightCulling(*loop.shadowCameraData, renderingPath == 2);

    const Matrix4x4f& m = loop.worldToCamera;
    // Culling read only the nodes, so this is a frame's first touch of each renderer: asking for
    // a renderer a few nodes ahead overlaps its misses with the records made in between.
    constexpr std::size_t kPrefetchAhead = 4;
    // Four lines of 64 bytes cover the first 256 bytes of a renderer.
    constexpr int kPrefetchLines = 4;
    for (VisibleNode& node : nodes)
    {
        // At node 10 this asks for the renderer of node 14 and, below, for the materials of node
        // 12, whose renderer was asked for at node 8. The bounds checks cover the last nodes.
        const std::size_t ahead = static_cast<std::size_t>(&node - nodes.data()) + kPrefetchAhead;
        if (ahead < nodes.size() && nodes[ahead].renderer != nullptr)
            for (int line = 0; line < kPrefetchLines; ++line)
                __builtin_prefetch(reinterpret_cast<const char*>(nodes[ahead].renderer) + 64 * line);
        // The material references are reached through the renderer asked for above.
        const std::size_t near = ahead - kPrefetchAhead / 2;
        if (near < nodes.size() && nodes[near].renderer != nullptr)
            if (const void* materials = nodes[near].renderer->GetMaterialStorage())
                __builtin_prefetch(materials);
        // Cleared when the renderer was destroyed after culling.
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr)
            continue;
        const Vector3f& c = node.transformInfo.worldAABB.m_Center;
        // The third row of the column-major view matrix applied to the box centre, which gives
        // only its view-space z.
        const float viewZ = m.m_Data[2] * c.x + m.m_Data[6] * c.y + m.m_Data[10] * c.z + m.m_Data[14];
        // In distance sorting the value is the negated squared distance, and the fudge is
        // subtracted from that: 3 units away with a fudge of 2 gives -11, like an object about 3.3
        // units away.
        const float e = loop.orthographicSorting ? viewZ : -SqrMagnitude(c - loop.cameraPosition);
        const float fudge = renderer->GetSortingFudge();
        const int count = renderer->GetMaterialCount();
        const std::int32_t staticBatchIndex = renderer->GetStaticBatchIndex();
        const std::uint16_t lightmapIndex = renderer->GetLightmapIndex();
        for (int i = 0; i < count; ++i)
        {
            // An empty slot is drawn with the default material. If that is missing as well, only
            // this slot is dropped.
            Tovak::Material* material = renderer->GetMaterial(i).Resolve();
            if (material == nullptr)
                material = Tovak::Material::GetDefaultMaterial();
            if (material == nullptr)
                continue;
            // The unclamped queue picks the list, while the record keeps the clamped one.
            const int queue = material->GetActualRenderQueue();
            RenderObjectData record;
            record.material = material;
            record.queue = ClampToInt16(queue);
            record.subsetIndex = static_cast<std::uint16_t>(renderer->GetSubsetIndex(i));
            record.materialIndex = static_cast<std::int16_t>(i);
            record.lightmapIndex = lightmapIndex;
            record.staticBatchIndex = staticBatchIndex;
            record.sortDistance = e - fudge;
            record.viewDepth = -viewZ;
            // Points into the caller's vector, which must not be resized before both ranges are
            // drawn.
            record.node = &node;
            record.shader = material->GetShader();
            (queue < kQueueTransparentStart ? loop.opaqueObjects : loop.transparentObjects).push_back(record);
        }
    }

    const bool linearWrite = GetActiveColorSpace() == 1;
    // Path 1 draws through the forward loop and path 0 through the vertex-lit one.
    loop.BeginQueueRange(kQueueOpaqueStart, kQueueTransparentStart);
    if (renderingPath == 2)
        ErrorString("Pre-pass rendering loop should never happen on this platform!");
    else if (renderingPath == 1)
        loop.forwardLoop->Prepare(loop, loop.opaqueObjects, true, linearWrite);
    else
        loop.vertexLitLoop->Prepare(loop, loop.opaqueObjects, true, linearWrite);

    GfxDevice& device = GetGfxDevice();
    // The flag is raised for the skybox alone; each Prepare handles its own.
    device.SetPassFlagHook(linearWrite);
    loop.camera.RenderSkybox();
    device.SetPassFlagHook(false);

    loop.RenderImageFiltersStage(loop.camera.GetTargetTexture(), true);

    loop.BeginQueueRange(kQueueTransparentStart, kQueueEnd);
    if (renderingPath == 0)
        loop.vertexLitLoop->Prepare(loop, loop.transparentObjects, false, linearWrite);
    else
        loop.forwardLoop->Prepare(loop, loop.transparentObjects, false, linearWrite);

    lights.EndLightCulling();
}
