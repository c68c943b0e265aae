#pragma once

#include "Runtime/Camera/VisibleNode.h"

#include <vector>

class BaseRenderer;
class IntermediateRenderer;
struct CullingParameters;
struct SceneNode;
struct AABB;

// The per-camera culling driver: runs the scene's culling into the camera's visible list and
// sends OnWillRenderObject to the renderers that asked for it. Every culler is in one global set.
class Culler
{
public:
    Culler();
    Culler(const Culler&) = delete;
    Culler& operator=(const Culler&) = delete;
    ~Culler();

    void Cull(CullingParameters& parameters, std::vector<IntermediateRenderer*>* intermediates,
              std::vector<VisibleNode>& output);
    // Empties the visible list; logs when a render may still be using it.
    void Flush();
    bool IsCulling() const { return m_CullingInProgress; }

    static int VisibleCallback(void* userData, const SceneNode& node, const AABB& bounds);
    // A renderer destroyed during culling or rendering: clears it from every culler's lists, so
    // the loops skip its nodes instead of drawing through a dangling pointer.
    static void ForgetRenderer(const BaseRenderer* renderer);

private:
    std::vector<VisibleNode>* m_Output = nullptr;
    std::vector<BaseRenderer*> m_WillRenderObjectReceivers;
    bool m_CullingInProgress = false;
};

// Flushes every culler, then reports the previous frame's renderers invisible and clears the
// scene's visibility; level clean-up runs it before destroying the scene's objects.
void FlushAllCullers();

// Culling and camera-render scopes in progress; visible lists are not flushed while above 0.
int GetCullingDepth();
void SetCullingOrRenderingActive(bool active);
