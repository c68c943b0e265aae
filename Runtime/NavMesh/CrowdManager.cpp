/*
 * Runs one crowd simulation over a navigation mesh and passes its results to the members that own
 * the agents. SetNavMesh must bind a mesh before updates do anything; it also sets up height
 * queries, off-mesh connections and avoidance presets. Each update steps the crowd, then calls the
 * members back through the pointer kept in their agent's user data. Members are detached before
 * the crowd is purged, because the agent records are the way to reach them. The free functions
 * manage a single global instance and tie it to the player loop.
 */
#include "Runtime/NavMesh/CrowdManager.h"

#include "External/NavLib/Crowd/Source/Crowd.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/NavMesh/HeightMeshQuery.h"
#include "Runtime/NavMesh/NavMesh.h"

#include <new>

namespace
{
CrowdManager* s_CrowdManager = nullptr;

constexpr int kInitialAgents = 4;
// Multiplied by the mesh's walkable radius to give the largest agent radius: 0.5 gives 5.0.
constexpr float kMaxAgentRadiusFactor = 10.0f;
constexpr int kPathIterationsPerUpdate = 100;


// May return null, so callers test the result before using it.
CrowdMember* MemberOf(const CrowdAgent& agent)
{
    return static_cast<CrowdMember*>(agent.params.userData);
}
} // namespace

// The height query goes last, because the crowd's mesh query may still point to it until the crowd
// is deleted.
CrowdManager::~CrowdManager()
{
    delete m_DebugInfo;
    delete m_Crowd;
    delete m_HeightQuery;
}

NavMeshQuery* CrowdManager::GetNavMeshQuery() const
{
    return m_Crowd != nullptr ? const_cast<NavMeshQuery*>(m_Crowd->GetNavMeshQuery()) : nullptr;
}

TiledNavMesh* CrowdManager::GetNavMesh() const
{
    const NavMeshQuery* query = GetNavMeshQuery();
    return query != nullptr ? const_cast<TiledNavMesh*>(query->GetAttachedNavMesh()) : nullptr;
}

// Needs an existing crowd, and must run before Purge while the agents still lead to their members.
void CrowdManager::RemoveAllMembers()
{
    for (int i = 0; i < m_Crowd->GetAgentCount(); ++i)
    {
        const CrowdAgent* agent = m_Crowd->GetAgent(i);
        if (agent != nullptr && agent->active && MemberOf(*agent) != nullptr)
            MemberOf(*agent)->RemoveFromUpdateLists();
    }
}

void CrowdManager::InvalidateNavMesh(const TiledNavMesh* mesh)
{
    // A mesh other than the one in use is ignored, so dropping it does not disturb current agents.
    if (m_Crowd == nullptr || GetNavMesh() != mesh)
        return;
    RemoveAllMembers();
    m_Crowd->Purge();
}

// Can be called repeatedly: the crowd and height query objects are reused. Old members are
// detached before the new mesh is examined, so they stay detached even if the mesh is null or is
// refused below.
void CrowdManager::SetNavMesh(TiledNavMesh* mesh, const std::vector<HeightmapData>* heightmaps)
{
    // Members of a crowd on another mesh would keep indices into a crowd that no longer holds them.
    if (m_Crowd != nullptr && GetNavMesh() != nullptr)
    {
        RemoveAllMembers();
        m_Crowd->Purge();
    }
    if (mesh == nullptr)
    {
        if (m_Crowd != nullptr)
            m_Crowd->Purge();
        return;
    }
    // The radius, climb and flags used for the whole crowd come from tile 0, so a mesh with that
    // slot empty is refused.
    if (mesh->GetMaxTiles() <= 0 || mesh->GetTile(0)->header == nullptr)
        return;
    const NavMeshTileHeader& header = *mesh->GetTile(0)->header;
    if (m_Crowd == nullptr)
        m_Crowd = new (std::nothrow) Crowd();
    if (m_Crowd == nullptr)
        return;
    if (!m_Crowd->Init(kInitialAgents, kMaxAgentRadiusFactor * header.walkableRadius, mesh, kPathIterationsPerUpdate))
        return;

    NavMeshQuery* query = GetNavMeshQuery();
    if ((heightmaps != nullptr && !heightmaps->empty()) || (header.flags & 1u) != 0)
    {
        if (m_HeightQuery == nullptr)
            m_HeightQuery = new (std::nothrow) HeightMeshQuery();
        if (m_HeightQuery != nullptr)
            m_HeightQuery->Init(query, heightmaps, header.walkableClimb);
        // If allocation failed this passes null, which is the same state as a mesh without height
        // data.
        query->SetHeightQuery(m_HeightQuery);
    }
    else
    {
        query->SetHeightQuery(nullptr);
    }

    // Connections start active and free; their links claim them again as they load.
    for (int t = 0; t < mesh->GetMaxTiles(); ++t)
    {
        // Tile slots can be empty, so each header is checked before its connection polygons, which
        // start at offMeshBase, are read.
        MeshTileSlot* tile = mesh->GetTile(t);
        if (tile->header == nullptr)
            continue;
        for (int j = 0; j < tile->header->offMeshConCount; ++j)
        {
            NavMeshPoly& poly = tile->polys[tile->header->offMeshBase + j];
            if (poly.GetType() == kNavPolyTypeOffMeshConnection)
                OffMeshStateFlags(poly) = kOffMeshActive;
        }
    }

    // Slot 0 is copied and left unchanged; slots 1 to 4 differ from it only in the sampling
    // pattern. For i = 0, slot 1 gets 5 divisions, 2 rings and depth 1; for i = 3, slot 4 gets 7,
    // 3 and 3.
    const ObstacleAvoidanceParams base = *m_Crowd->GetObstacleAvoidanceParams(0);
    const std::uint8_t patterns[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i)
    {
        ObstacleAvoidanceParams params = base;
        params.adaptiveDivs = patterns[i][0];
        params.adaptiveRings = patterns[i][1];
        params.adaptiveDepth = patterns[i][2];
        m_Crowd->SetObstacleAvoidanceParams(i + 1, params);
    }
}

// Applies to agents active at the time of the call. Layers outside 0 to kNavMaxAreas - 1 are
// ignored, and agents whose filter already has this cost are left alone.
void CrowdManager::UpdateLayerCost(int layer, float cost)
{
    if (m_Crowd == nullptr || layer < 0 || layer >= kNavMaxAreas)
        return;
    for (int i = 0; i < m_Crowd->GetAgentCount(); ++i)
    {
        const CrowdAgent* agent = m_Crowd->GetAgent(i);
        if (agent == nullptr || !agent->active)
            continue;
        QueryFilter* filter = m_Crowd->GetEditableAgentFilter(i);
        if (filter->GetAreaCost(layer) != cost)
        {
            filter->SetAreaCost(layer, cost);
            m_Crowd->GetEditableAgent(i);
        }
    }
}

void CrowdManager::Update()
{
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the step is zero, which makes the update return at once.
    UpdateWithDeltaTime(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void CrowdManager::UpdateWithDeltaTime(float dt)
{
    if (m_Crowd == nullptr || m_Crowd->GetNavMeshQuery() == nullptr || dt == 0.0f)
        return;
    TovakContext context;
    // The whole crowd is stepped before any member is told, so members read agent states from the
    // same finished step.
    m_Crowd->Update(dt, nullptr, &context);
    const int count = m_Crowd->GetAgentCount();
    for (int i = 0; i < count; ++i)
    {
        const CrowdAgent* agent = m_Crowd->GetAgent(i);
        if (agent != nullptr && agent->active && MemberOf(*agent) != nullptr)
            MemberOf(*agent)->UpdateState(dt);
    }
}

void CreateCrowdManager()
{
    // A second call keeps the existing instance and its crowd.
    if (s_CrowdManager == nullptr)
        s_CrowdManager = new CrowdManager();
}

void UpdateCrowdManager()
{
    if (s_CrowdManager != nullptr)
        s_CrowdManager->Update();
}

void InstallCrowdManagerLoopHook()
{
    // The current hooks are read, one is changed and the set is written back, so hooks installed
    // by others survive.
    PlayerLoopHooks hooks = GetPlayerLoopHooks();
    hooks.updateCrowd = &UpdateCrowdManager;
    SetPlayerLoopHooks(hooks);
}

void DestroyCrowdManager()
{
    delete s_CrowdManager;
    // Resetting the pointer turns a still-installed loop hook into a no-op and lets
    // CreateCrowdManager build a new instance.
    s_CrowdManager = nullptr;
}

CrowdManager* GetCrowdManager()
{
    return s_CrowdManager;
}
