#pragma once

// Frame steps of subsystems that the loop reaches through entries: each subsystem installs its
// own, and a missing entry is skipped, so the loop runs whatever part of the engine exists.
// Managers with a manager-table slot (physics, networking) are reached through the slot instead,
// the GUI repaint and the cameras through their hooks.
struct PlayerLoopHooks
{
    void (*updateVisibilityStates)() = nullptr;  // Scene::UpdateVisibilityStates
    void (*ageTemporaryTextures)() = nullptr;    // RenderBufferManager::AgeTemporaryTextures
    void (*garbageCollectTextCache)() = nullptr; // TextMeshGenerator::GarbageCollectCache
    void (*audioFixedUpdate)() = nullptr;        // AudioManager::FixedUpdate
    void (*updateAnimations)() = nullptr;        // AnimationManager::UpdateAnimations
    void (*dispatchQueuedGUIEvents)() = nullptr; // GUIManager::DispatchQueuedEvents
    void (*updateCrowd)() = nullptr;             // CrowdManager::Update
    void (*updateParticleSystems)() = nullptr;   // ParticleSystem::UpdateAll
    void (*audioUpdate)() = nullptr;             // AudioManager::Update
    void (*updateParticleEmitters)() = nullptr;  // ParticleEmitter::UpdateAllEmitters
    void (*updatePendingRenderers)() = nullptr;  // Renderer::UpdateAllPendingRenderers
    void (*updateSkinnedMeshes)() = nullptr;     // SkinnedMeshRenderer::UpdateAllSkinnedMeshes, per frame
    void (*dispatchQueuedSendMessages)() = nullptr; // plug-in messages to scripts
    void (*updateVideoTextures)() = nullptr;     // BaseVideoTexture::UpdateAllVideoTextures
    void (*renderOffscreenCameras)() = nullptr;  // RenderManager::RenderOffscreenCameras
    void (*releaseSceneFrameData)() = nullptr;   // Scene::ReleaseFrameData
    void (*gameCenterDispatchQueuedResult)() = nullptr;
};
void SetPlayerLoopHooks(const PlayerLoopHooks& hooks);
const PlayerLoopHooks& GetPlayerLoopHooks();

// One frame; main thread only, from PlayerRunFrame. A call from inside a frame is refused.
bool PlayerLoop();

// The application's target frame rate; 0 or less means none is set (initially -1). Setting it
// also updates the shell's display-link interval.
int GetTargetFrameRate();
void SetTargetFrameRate(int rate);
// The rate the time manager paces to: the vSync count of the current quality level decides when
// it is above 0; the result is always 1 to 1000.
int GetTargetFrameRateForPacing();

// True while the frame runs code that is not part of drawing (reading the screen then is an error).
bool IsOutsideDrawingFrame();
// Frames completed since start-up.
int GetPlayerLoopFrameCounter();
