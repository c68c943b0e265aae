#pragma once

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderObjectData.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/TextureCombinerReuse.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class Camera;
class ForwardRenderLoop;
class Renderable;
class RenderTexture;
class Shader;
class VertexLitRenderLoop;
class LightmapSettings;
struct VisibleNode;

// The per-camera render loop: the copied camera data of one render, the two record lists and
// the forward and vertex-lit loops that draw them.
struct RenderLoop
{
    explicit RenderLoop(Camera& camera);
    ~RenderLoop();
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    void Setup(bool skipRenderables);
    ImageFilters& GetImageFilters() { return m_ImageFilters; }
    bool HasImageFilters() const { return m_ImageFilters.HasFilters(); }
    // One filter stage: the after-opaque one from the loop, the final one from the camera.
    void RenderImageFiltersStage(RenderTexture* target, bool afterOpaque);
    void ReleaseTemporaryTargets();
    // The device's per-pass flag for a loop: linear writes into the back buffer or an sRGB
    // target (render textures here have no sRGB flag, so only the back buffer).
    bool GetPassFlag(bool linearWrite) const;

    // Starts a queue range: no renderable of it has run yet.
    void BeginQueueRange(int start, int end);
    // Runs, in ascending queue order, each renderable of the range registered at a queue up to
    // maxQueue that has not run in this range. The next one is looked up again after every call,
    // since a renderable's work can reach scripts that add or remove renderables.
    void InvokeRenderables(int maxQueue);

    Camera& camera;
    ShadowCameraData* shadowCameraData = nullptr;
    Matrix4x4f worldToCamera;
    Vector3f cameraPosition;
    bool orthographicSorting = false;
    bool skipRenderables = false;
    int queueStart = kQueueOpaqueStart;
    int queueEnd = kQueueTransparentStart;
    ShadowCameraData shadowCameraDataStorage;
    RenderObjectList opaqueObjects;
    RenderObjectList transparentObjects;
    std::unique_ptr<ForwardRenderLoop> forwardLoop;
    std::unique_ptr<VertexLitRenderLoop> vertexLitLoop;
    // The lightmaps the loops bind: the scene's lightmap settings, null before a scene has them.
    const LightmapSettings* GetLightmaps() const;

private:
    ImageFilters m_ImageFilters;
    std::vector<std::pair<int, Renderable*>> m_InvokedRenderables;
};

RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);

void DoRenderLoop(RenderLoop& loop, int renderingPath, std::vector<VisibleNode>& nodes, bool skipRenderables);
void RenderSceneShaderReplacement(std::vector<VisibleNode>& nodes, Shader& replacement, const std::string& tag);

// True while the vertex-lit loop draws objects (not while renderables run): the same flag the
// ES 1.x device reads as GetTextureCombinerReuse.
void SetInsideVertexLitObjects();
void ClearInsideVertexLitObjects();
bool IsInsideVertexLitObjects();
