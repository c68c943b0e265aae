#pragma once

#include "Runtime/Camera/VisibleNode.h"

#include <string>
#include <vector>

class Camera;
class RenderTexture;
class Shader;

namespace Tovak
{
class GameObject;
}

// The parts of the render pipeline a camera calls that are built elsewhere: flares and the
// GUI layer. Each owner installs its entries; a missing entry does nothing (draws
// nothing, finds no material), so a camera renders with whatever exists. The first four stand in
// for the camera's own render loop (tests watch the camera through them); while they are null
// the camera runs its RenderLoop.
struct RenderPipelineHooks
{
    // DoRenderLoop with the actual rendering path (0 vertex-lit, 1 forward).
    void (*doRenderLoop)(Camera& camera, int renderingPath, std::vector<VisibleNode>& nodes) = nullptr;
    void (*renderSceneShaderReplacement)(Camera& camera, std::vector<VisibleNode>& nodes, Shader& shader,
                                         const std::string& tag) = nullptr;
    void (*renderImageFiltersStage)(Camera& camera) = nullptr; // RenderLoop::RenderImageFiltersStage
    void (*releaseTemporaryTargets)(Camera& camera) = nullptr; // RenderLoop::ReleaseTemporaryTargets
    // While renderFlares is null the camera draws through the flare manager when its game object
    // has an enabled FlareLayer.
    bool (*hasEnabledFlareLayer)(Tovak::GameObject& gameObject) = nullptr;
    void (*renderFlares)(Camera& camera) = nullptr;            // FlareManager::RenderFlares
    void (*renderGUILayer)(Camera& camera) = nullptr;          // null: RenderCameraGUILayer
    Shader* (*depthTextureShader)() = nullptr;                 // "Hidden/Camera-DepthTexture" when supported
    Shader* (*depthNormalTextureShader)() = nullptr;           // "Hidden/Camera-DepthNormalTexture"
};
void SetRenderPipelineHooks(const RenderPipelineHooks& hooks);
const RenderPipelineHooks& GetRenderPipelineHooks();
