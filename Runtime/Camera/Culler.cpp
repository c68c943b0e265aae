/*
 * Runs one camera's culling pass and looks after the visible list it fills. Cull gives the scene a
 * callback that appends each reported node to the caller's vector, then sends the will-render
 * calls, and last copies transforms into the nodes. The pointer to that vector is kept after Cull
 * returns so that Flush and ForgetRenderer can reach it, and since the destructor flushes too, the
 * vector must outlive the culler. A depth counter and a set of live cullers are shared by all
 * instances.
 */
#include "Runtime/Camera/Culler.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Utilities/LogAssert.h"

#include <set>

namespace
{
int s_CullingDepth = 0;

// Built on first use, at the latest inside the first Culler constructor, so the set is destroyed
// after any culler with static storage.
std::set<Culler*>& Cullers()
{
    static std::set<Culler*> cullers;
    return cullers;
}

const char* const kFlushWhileRendering =
    "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";
} // namespace

Culler::Culler()
{
    Cullers().insert(this);
}

Culler::~Culler()
{
    Flush();
    Cullers().erase(this);
}

void Culler::Cull(CullingParameters& parameters, std::vector<IntermediateRenderer*>* intermediates,
                  std::vector<VisibleNode>& output)
{
    // Raised before the recursion test, so the early return must lower it again; the outer pass
    // keeps its output and receivers.
    SetCullingOrRenderingActive(true);
    if (m_CullingInProgress)
    {
        ErrorString("Recursive culling with the same camera is not possible");
        SetCullingOrRenderingActive(false);
        return;
    }
    m_Output = &output;
    m_CullingInProgress = true;
    m_WillRenderObjectReceivers.clear();

    Tovak::Scene* scene = GetScenePtr();
    if (parameters.cullingMask != 0 && scene != nullptr)
        scene->Cull(parameters, &Culler::VisibleCallback, this, intermediates);

    if (scene != nullptr)
        scene->SetChangesLocked(true);
    // A receiver destroyed by an earlier one's script is cleared to null by ForgetRenderer.
    for (size_t i = 0; i < m_WillRenderObjectReceivers.size(); ++i)
        if (BaseRenderer* renderer = m_WillRenderObjectReceivers[i])
            renderer->SendWillRenderObject();
    if (scene != nullptr)
        scene->SetChangesLocked(false);

    // Transforms are copied only now because a will-render script may have moved its object.
    for (VisibleNode& node : output)
    {
        if (node.renderer == nullptr)
            continue;
        node.renderer->RefreshTransformInfo();
        node.transformInfo = node.renderer->GetTransformInfo();
    }
    m_CullingInProgress = false;
    SetCullingOrRenderingActive(false);
}

int Culler::VisibleCallback(void* userData, const SceneNode& node, const AABB& /*bounds*/)
{
    Culler& culler = *static_cast<Culler*>(userData);
    if (!node.isIntermediate && node.hasWillRenderObject)
        culler.m_WillRenderObjectReceivers.push_back(node.renderer);
    VisibleNode visible;
    visible.renderer = node.renderer;
    const LODGroupManager* lodManager = GetLODGroupManager();
    visible.lodFade = lodManager != nullptr ? lodManager->GetLODFade(node.lodGroupIndex, node.lodMask) : 0.999f;
    if (culler.m_Output != nullptr)
        culler.m_Output->push_back(visible);
    return 1;
}

void Culler::Flush()
{
    // Null until the first Cull. Later the list is emptied even when the error is logged; the
    // depth only decides the message.
    if (m_Output == nullptr)
        return;
    if (s_CullingDepth > 0 && !m_Output->empty())
        ErrorString(kFlushWhileRendering);
    m_Output->clear();
}

void Culler::ForgetRenderer(const BaseRenderer* renderer)
{
    // Entries become null instead of being erased, so a loop running over either list keeps valid
    // indices and iterators.
    for (Culler* culler : Cullers())
    {
        if (culler->m_Output != nullptr)
            for (VisibleNode& node : *culler->m_Output)
                if (node.renderer == renderer)
                    node.renderer = nullptr;
        for (BaseRenderer*& receiver : culler->m_WillRenderObjectReceivers)
            if (receiver == renderer)
                receiver = nullptr;
    }
}

void FlushAllCullers()
{
    if (s_CullingDepth > 0)
        ErrorString(kFlushWhileRendering);
    // Flushing logs again per non-empty list otherwise; the single report above stands for all.
    const int depth = s_CullingDepth;
    // With depth 2 and three non-empty lists, this gives one message instead of four. The real
    // depth is put back because the enclosing scopes will still decrement it.
    s_CullingDepth = 0;
    for (Culler* culler : Cullers())
        culler->Flush();
    s_CullingDepth = depth;
    if (Tovak::Scene* scene = GetScenePtr())
    {
        scene->ReportBecameInvisible();
        scene->ClearVisibility();
    }
}

int GetCullingDepth()
{
    return s_CullingDepth;
}

void SetCullingOrRenderingActive(bool active)
{
    s_CullingDepth += active ? 1 : -1;
}
