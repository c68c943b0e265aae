#pragma once

#include "Runtime/Camera/VisibleNode.h"

#include <string>
#include <vector>

class Camera;
class Culler;
class RenderTexture;
class Shader;

namespace Tovak
{
class GameObject;
}

// The parts of the render pipeline a camera calls that are built elsewhere: culling, the scene
// registry, the render loops, image filters, flares, the GUI layer and intermediate
// renderers. Each owner installs its entries; a missing entry does nothing (culls to an empty
// list, draws nothing, finds no material), so a camera renders with whatever exists.
struct RenderPipelineHooks
{
    // Camera::PerformCulling: force culls a disabled camera or one on an inactive game object.
    void (*cull)(Camera& camera, bool force) = nullptr;
    void (*flushCuller)(Culler& culler) = nullptr;             // Culler::Flush
    void (*beginCameraCulling)() = nullptr;                    // Tovak::Scene::BeginCameraCulling
    void (*processPendingRemovals)() = nullptr;                // Tovak::Scene::ProcessPendingRemovals
    // DoRenderLoop with the actual rendering path (0 vertex-lit, 1 forward).
    void (*doRenderLoop)(Camera& camera, int renderingPath, std::vector<VisibleNode>& nodes) = nullptr;
    void (*renderSceneShaderReplacement)(Camera& camera, std::vector<VisibleNode>& nodes, Shader& shader,
                                         const std::string& tag) = nullptr;
    void (*renderImageFiltersStage)(Camera& camera) = nullptr; // RenderLoop::RenderImageFiltersStage
    void (*releaseTemporaryTargets)(Camera& camera) = nullptr; // RenderLoop::ReleaseTemporaryTargets
    int (*imageFilterCount)(Camera& camera) = nullptr;         // filters of the camera's ImageFilters
    void (*prepareImageFilters)(Camera& camera, bool intermediate, bool hdr) = nullptr; // ImageFilters::Prepare
    RenderTexture* (*firstImageFilterTarget)(Camera& camera) = nullptr; // ImageFilters::GetFirstTargetTexture
    bool (*hasEnabledFlareLayer)(Tovak::GameObject& gameObject) = nullptr;
    void (*renderFlares)(Camera& camera) = nullptr;            // FlareManager::RenderFlares
    void (*renderGUILayer)(Camera& camera) = nullptr;          // GUILayer::Render of the enabled GUILayer
    void (*deleteIntermediateRenderers)(Camera& camera) = nullptr; // DeleteIntermediateRenderersFrom index 0
    Shader* (*depthTextureShader)() = nullptr;                 // "Hidden/Camera-DepthTexture" when supported
    Shader* (*depthNormalTextureShader)() = nullptr;           // "Hidden/Camera-DepthNormalTexture"
};
void SetRenderPipelineHooks(const RenderPipelineHooks& hooks);
const RenderPipelineHooks& GetRenderPipelineHooks();
