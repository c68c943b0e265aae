/*
 * Keeps a growable set of agents on a navigation mesh and turns their move requests into paths.
 * AddAgent places an agent on the nearest polygon and gives it a corridor; RequestMoveTarget and
 * AdjustMoveTarget only record what is wanted. UpdateMoveRequests then starts searches in the path
 * queue, advances them by a limited amount and writes finished paths into the corridors, so a
 * request can take several updates. Agents, filters and animations are parallel arrays under one
 * index, and Resize replaces them, which invalidates pointers handed out before. Init has to run
 * first.
 */
#include "External/NavLib/Crowd/Source/Crowd.h"

#include <cfloat>
#include <cstring>
#include <new>
#include <utility>

#include "External/NavLib/Mesh/Source/NavAlloc.h"
#include "External/NavLib/Mesh/Source/NavMath.h"

namespace
{
constexpr int kAgentPathCapacity = 256;
constexpr int kPathQueueMaxPath = 256;
constexpr int kPathQueueMaxNodes = 4096;
constexpr int kCrowdQueryNodes = 512;
constexpr int kMaxAvoidanceCircles = 8;
constexpr int kMaxAvoidanceSegments = 8;
constexpr int kMaxAdjustVisited = 16;
// An agent's box can touch three cells on each of two axes, 3 x 3 = 9, so 100 agents get a pool of
// 900 unless that passes the grid's limit.
constexpr int kGridCellsPerAgent = 9;

template <class T>
T* AllocateArray(int count)
{
    // Memory only: no constructor runs. Types with constructors need placement new before use, as
    // Resize does.
    return static_cast<T*>(NavAlloc(sizeof(T) * static_cast<std::size_t>(count)));
}

// Constructed arrays: the agents and filters have constructors, the rest are plain records.
template <class T>
void DestroyArray(T* items, int count)
{
    if (items == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        items[i].~T();
    NavFree(items);
}
} // namespace

Crowd::~Crowd()
{
    Purge();
}

// Returns the crowd to its empty state. Pointers are nulled as they are freed, so it can run
// again, from Init or the destructor, and also release what an unfinished Init left behind.
void Crowd::Purge()
{
    // Needs the old m_MaxAgents to know how many destructors to run, so the count is zeroed only
    // after both constructed arrays are gone.
    DestroyArray(m_Agents, m_MaxAgents);
    m_Agents = nullptr;
    NavFree(m_ActiveAgents);
    m_ActiveAgents = nullptr;
    NavFree(m_AgentAnimations);
    m_AgentAnimations = nullptr;
    DestroyArray(m_Filters, m_MaxAgents);
    m_Filters = nullptr;
    NavFree(m_MoveRequests);
    m_MoveRequests = nullptr;
    m_MoveRequestCount = 0;
    m_MaxAgents = 0;
    NavFree(m_PathResult);
    m_PathResult = nullptr;
    if (m_Grid != nullptr)
    {
        m_Grid->~ProximityGrid();
        NavFree(m_Grid);
        m_Grid = nullptr;
    }
    ObstacleAvoidanceQuery::Destroy(m_ObstacleQuery);
    m_ObstacleQuery = nullptr;
    NavMeshQuery::Destroy(m_NavQuery);
    m_NavQuery = nullptr;
    m_PathQueue.Init(0, 0, nullptr);
    m_Mesh = nullptr;
}

bool Crowd::Init(int maxAgents, float maxAgentRadius, TiledNavMesh* mesh, int pathIterationsPerUpdate)
{
    Purge();
    m_MaxAgentRadius = maxAgentRadius;
    // Search extents for AddAgent's nearest-polygon lookup: a maximum radius of 0.5 gives 1.0,
    // 0.75 and 1.0.
    VectorSet(m_Ext, maxAgentRadius * 2.0f, maxAgentRadius * 1.5f, maxAgentRadius * 2.0f);
    m_MaxPathIterations = pathIterationsPerUpdate;
    m_ObstacleQuery = ObstacleAvoidanceQuery::Create();
    // An early return leaves what was built so far in the members until the next Purge. m_Mesh is
    // still null at that point, which makes AddAgent refuse.
    if (m_ObstacleQuery == nullptr || !m_ObstacleQuery->Init(kMaxAvoidanceCircles, kMaxAvoidanceSegments))
        return false;
    for (ObstacleAvoidanceParams& params : m_ObstacleQueryParams)
        params = ObstacleAvoidanceParams();
    m_PathResult = AllocateArray<PolyRef>(kCrowdMaxPathResult);
    if (m_PathResult == nullptr)
        return false;
    if (!m_PathQueue.Init(kPathQueueMaxPath, kPathQueueMaxNodes, mesh))
        return false;
    m_NavQuery = NavMeshQuery::Create();
    if (m_NavQuery == nullptr || NavStatusFailed(m_NavQuery->Init(mesh, kCrowdQueryNodes)))
        return false;
    m_Mesh = mesh;
    m_MoveRequestCount = 0;
    // m_MaxAgents is 0 after Purge, so a maxAgents of 0 or less is refused and Init returns false.
    return Resize(maxAgents);
}

// Grows only. The new arrays and grid are allocated before anything old is touched, so a failure
// returns false with the crowd as it was.
bool Crowd::Resize(int newCapacity)
{
    // Grid ids are 16 bits.
    if (newCapacity <= m_MaxAgents || newCapacity > ProximityGrid::kMaxPoolSize)
        return false;
    CrowdAgent* agents = AllocateArray<CrowdAgent>(newCapacity);
    MoveRequest* requests = AllocateArray<MoveRequest>(newCapacity);
    QueryFilter* filters = AllocateArray<QueryFilter>(newCapacity);
    CrowdAgentAnimation* animations = AllocateArray<CrowdAgentAnimation>(newCapacity);
    CrowdAgent** active = AllocateArray<CrowdAgent*>(newCapacity);
    void* gridMemory = NavAlloc(sizeof(ProximityGrid));
    ProximityGrid* grid = gridMemory != nullptr ? new (gridMemory) ProximityGrid() : nullptr;
    // Cells are 1.1 maximum radii wide, so an agent's box spans up to three cells an axis: four
    // cells an agent would leave the last agents out of the grid (and without neighbours).
    const int poolSize = newCapacity < ProximityGrid::kMaxPoolSize / kGridCellsPerAgent
                             ? newCapacity * kGridCellsPerAgent
                             : ProximityGrid::kMaxPoolSize;
    if (agents == nullptr || requests == nullptr || filters == nullptr || animations == nullptr || active == nullptr ||
        grid == nullptr || !grid->Init(poolSize, m_MaxAgentRadius * 1.1f))
    {
        NavFree(agents);
        NavFree(requests);
        NavFree(filters);
        NavFree(animations);
        NavFree(active);
        if (grid != nullptr)
            grid->~ProximityGrid();
        NavFree(gridMemory);
        return false;
    }
    if (m_Grid != nullptr)
    {
        m_Grid->~ProximityGrid();
        NavFree(m_Grid);
    }
    m_Grid = grid;

    // Each corridor's path moves with its agent: the old slot is left empty, not freed twice.
    for (int i = 0; i < newCapacity; ++i)
    {
        new (&agents[i]) CrowdAgent();
        new (&filters[i]) QueryFilter();
        if (i < m_MaxAgents)
        {
            agents[i] = std::move(m_Agents[i]);
            filters[i] = m_Filters[i];
            animations[i] = m_AgentAnimations[i];
        }
        else
        {
            std::memset(&animations[i], 0, sizeof(CrowdAgentAnimation));
        }
    }
    if (m_MoveRequestCount > 0)
        std::memcpy(requests, m_MoveRequests, sizeof(MoveRequest) * static_cast<std::size_t>(m_MoveRequestCount));
    // Queued searches read their agents' filters: they follow them to the new array.
    m_PathQueue.RebaseFilters(m_Filters, m_MaxAgents, filters);

    // Released only once agents are moved, requests copied and queued filters repointed.
    // m_MaxAgents still holds the old count, which the destructors need.
    DestroyArray(m_Agents, m_MaxAgents);
    DestroyArray(m_Filters, m_MaxAgents);
    NavFree(m_MoveRequests);
    NavFree(m_AgentAnimations);
    NavFree(m_ActiveAgents);
    m_Agents = agents;
    m_Filters = filters;
    m_MoveRequests = requests;
    m_AgentAnimations = animations;
    m_ActiveAgents = active;
    m_MaxAgents = newCapacity;
    return true;
}

// Returns the slot index, or -1. The first inactive slot is reused; a full crowd doubles, so with
// 4 agents it grows to 8 and the new agent gets index 4. Growth happens before the mesh lookup and
// stays even if that fails.
int Crowd::AddAgent(const float* pos, const CrowdAgentParams& params)
{
    if (m_Mesh == nullptr || m_NavQuery == nullptr)
        return -1;
    int idx = -1;
    for (int i = 0; i < m_MaxAgents && idx < 0; ++i)
        if (!m_Agents[i].active)
            idx = i;
    if (idx < 0)
    {
        const int first = m_MaxAgents;
        if (!Resize(m_MaxAgents > 0 ? m_MaxAgents * 2 : 1))
            return -1;
        idx = first;
    }
    CrowdAgent& agent = m_Agents[idx];

    // Built from the new parameters, because the slot's own params are not written until the
    // lookup has succeeded.
    QueryFilter filter;
    filter.SetIncludeFlags(params.walkableMask);
    PolyRef ref = 0;
    float nearest[3];
    VectorCopy(nearest, pos);
    m_NavQuery->FindNearestPoly(pos, m_Ext, &filter, &ref, nearest);
    if (ref == 0)
        return -1;
    // Later methods read a corridor capacity above 0 as the sign that this has been done.
    if (!agent.corridor.Init(m_Mesh, kAgentPathCapacity))
        return -1;
    agent.corridor.Reset(ref, nearest);
    agent.boundary.Reset();
    UpdateAgentParameters(idx, params);

    agent.topologyOptTime = 0.0f;
    agent.nneis = 0;
    agent.ncorners = 0;
    VectorSet(agent.dvel, 0.0f, 0.0f, 0.0f);
    VectorSet(agent.nvel, 0.0f, 0.0f, 0.0f);
    VectorSet(agent.vel, 0.0f, 0.0f, 0.0f);
    VectorSet(agent.mvel, 0.0f, 0.0f, 0.0f);
    VectorSet(agent.disp, 0.0f, 0.0f, 0.0f);
    VectorCopy(agent.npos, nearest);
    agent.clearance = 0.0f;
    agent.desiredSpeed = 0.0f;
    agent.state = kCrowdAgentInvalid;
    agent.active = 1;
    agent.stopped = 0;
    agent.immediate = 0;
    // A request of the slot's previous agent may still be listed; with this at 0 the next
    // UpdateMoveRequests drops it.
    agent.hasRequest = 0;
    return idx;
}

// A pending request is not removed here; UpdateMoveRequests discards it when it finds the agent
// inactive.
void Crowd::RemoveAgent(int idx)
{
    if (idx < 0 || idx >= m_MaxAgents)
        return;
    // Frees the off-mesh connection the agent may be crossing, which would otherwise stay marked
    // as occupied.
    CompleteOffMeshLink(idx);
    CrowdAgent& agent = m_Agents[idx];
    agent.active = 0;
    agent.corridor.Release();
}

void Crowd::UpdateAgentParameters(int idx, const CrowdAgentParams& params)
{
    if (idx < 0 || idx >= m_MaxAgents)
        return;
    m_Agents[idx].params = params;
}

const ObstacleAvoidanceParams* Crowd::GetObstacleAvoidanceParams(int idx) const
{
    if (idx < 0 || idx >= kCrowdMaxObstacleAvoidanceParams)
        return nullptr;
    return &m_ObstacleQueryParams[idx];
}

void Crowd::SetObstacleAvoidanceParams(int idx, const ObstacleAvoidanceParams& params)
{
    if (idx >= 0 && idx < kCrowdMaxObstacleAvoidanceParams)
        m_ObstacleQueryParams[idx] = params;
}

const CrowdAgent* Crowd::GetAgent(int idx) const
{
    return idx >= 0 && idx < m_MaxAgents ? &m_Agents[idx] : nullptr;
}

CrowdAgent* Crowd::GetEditableAgent(int idx)
{
    if (idx < 0 || idx >= m_MaxAgents)
        return nullptr;
    CrowdAgent& agent = m_Agents[idx];
    if (agent.corridor.GetCapacity() > 0)
        agent.corridor.SetStamp(true);
    return &agent;
}

const CrowdAgentAnimation* Crowd::GetAgentAnimation(int idx) const
{
    return idx >= 0 && idx < m_MaxAgents ? &m_AgentAnimations[idx] : nullptr;
}

const CrowdAgentAnimation* Crowd::GetAgentAnimationOf(const CrowdAgent* agent) const
{
    return GetAgentAnimation(GetAgentIndex(agent));
}

int Crowd::GetActiveAgents(CrowdAgent** agents, int maxAgents)
{
    int n = 0;
    for (int i = 0; i < m_MaxAgents && n < maxAgents; ++i)
        if (m_Agents[i].active)
            agents[n++] = &m_Agents[i];
    return n;
}

// Refreshes the include flags and clearance from the agent on each call, so a change to params
// takes effect without a separate step, while the same two settings written through
// GetEditableAgentFilter are overwritten. The agent must belong to this crowd, as its index is not
// checked here.
const QueryFilter* Crowd::GetAgentFilter(const CrowdAgent* agent)
{
    QueryFilter& filter = m_Filters[GetAgentIndex(agent)];
    filter.SetIncludeFlags(agent->params.walkableMask);
    filter.SetClearanceRadius(agent->clearance);
    return &filter;
}

QueryFilter* Crowd::GetEditableAgentFilter(int idx)
{
    return idx >= 0 && idx < m_MaxAgents ? &m_Filters[idx] : nullptr;
}

Crowd::MoveRequest* Crowd::FindMoveRequest(int idx)
{
    for (int i = 0; i < m_MoveRequestCount; ++i)
        if (m_MoveRequests[i].idx == idx)
            return &m_MoveRequests[i];
    return nullptr;
}

// Callers look for an existing request first, so an agent has one at most and m_MaxAgents slots
// are enough.
Crowd::MoveRequest* Crowd::AppendMoveRequest(int idx)
{
    if (m_MoveRequestCount >= m_MaxAgents)
        return nullptr;
    MoveRequest* request = &m_MoveRequests[m_MoveRequestCount++];
    std::memset(request, 0, sizeof(MoveRequest));
    request->idx = idx;
    return request;
}

void Crowd::MarkMoveRequested(CrowdAgent& agent)
{
    // An agent on an off-mesh link keeps that state, so a new request does not turn the crossing
    // into walking.
    if (agent.state != kCrowdAgentOffMesh)
        agent.state = kCrowdAgentWalking;
    agent.hasRequest = 1;
}

// Records the target and returns; true means that a search will be tried, not that a path exists.
// A request already listed for the agent is overwritten in place.
bool Crowd::RequestMoveTarget(int idx, PolyRef ref, const float* pos)
{
    if (idx < 0 || idx >= m_MaxAgents || ref == 0)
        return false;
    MoveRequest* request = FindMoveRequest(idx);
    if (request == nullptr)
        request = AppendMoveRequest(idx);
    if (request == nullptr)
        return false;
    request->idx = idx;
    request->ref = ref;
    VectorCopy(request->pos, pos);
    // Forgets a search still running for the old target, so its result is not read for this one.
    request->pathqRef = 0;
    // A new target supersedes an adjustment of the old one.
    request->aref = 0;
    // temp is the trail of polygons from the searched target to wherever adjustments move it, and
    // its last entry is the current target polygon. It starts with the target alone.
    request->temp[0] = ref;
    request->ntemp = 1;
    request->state = kRequestRequesting;
    MarkMoveRequested(m_Agents[idx]);
    return true;
}

// Moves the target without asking for a new search. With no request listed, the corridor's end is
// shifted on the next update; with one, its state stays as it is and only the adjustment is
// replaced.
bool Crowd::AdjustMoveTarget(int idx, PolyRef ref, const float* pos)
{
    if (idx < 0 || idx >= m_MaxAgents || ref == 0)
        return false;
    MoveRequest* request = FindMoveRequest(idx);
    if (request == nullptr)
    {
        request = AppendMoveRequest(idx);
        if (request == nullptr)
            return false;
        request->state = kRequestAdjust;
    }
    request->aref = ref;
    VectorCopy(request->apos, pos);
    MarkMoveRequested(m_Agents[idx]);
    return true;
}

// Cuts the corridor back to its first polygon at the agent's position. A listed request is not
// removed here: hasRequest at 0 makes the next update drop it.
void Crowd::ResetMoveTarget(int idx)
{
    if (idx < 0 || idx >= m_MaxAgents)
        return;
    CrowdAgent& agent = m_Agents[idx];
    agent.ncorners = 0;
    agent.hasRequest = 0;
    if (agent.corridor.GetCapacity() > 0)
        agent.corridor.Reset(agent.corridor.GetFirstPoly(), agent.npos);
    VectorSet(agent.dvel, 0.0f, 0.0f, 0.0f);
    agent.state = kCrowdAgentInvalid;
    m_AgentAnimations[idx].active = 0;
}

// Installs a path found elsewhere. If the agent's polygon is on it, the part before is cut: on
// path A, B, C, D an agent on C gets C, D. If not, the corridor is walked from the path's start
// towards the agent, and failing that the agent becomes invalid.
void Crowd::SetAgentPath(int idx, const float* target, const PolyRef* path, int count, bool partial)
{
    if (idx < 0 || idx >= m_MaxAgents)
        return;
    CrowdAgent& agent = m_Agents[idx];
    if (agent.corridor.GetCapacity() <= 0)
        return;
    m_AgentAnimations[idx].active = 0;
    agent.ncorners = 0;
    const PolyRef first = agent.corridor.GetFirstPoly();
    const auto invalidate = [&] {
        agent.corridor.Reset(first, agent.npos);
        agent.corridor.SetFlag(false, PathCorridor::kValid);
        agent.state = kCrowdAgentInvalid;
    };
    if (count <= 0)
    {
        invalidate();
        return;
    }
    int at = -1;
    if (first == 0)
        at = 0;
    for (int i = 0; i < count && at < 0; ++i)
        if (path[i] == first)
            at = i;
    if (at >= 0)
    {
        agent.corridor.SetCorridor(target, path + at, count - at, partial);
        agent.state = kCrowdAgentWalking;
        return;
    }
    // Off the new path: walk from its start to where the agent stands.
    const float far[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    agent.corridor.Reset(path[0], far);
    agent.corridor.SetCorridor(target, path, count, partial);
    agent.corridor.MovePosition(agent.npos, m_NavQuery, GetAgentFilter(&agent));
    // Accepted only if the walk ended on the polygon the agent was on; otherwise the corridor
    // would begin somewhere the agent is not.
    if (agent.corridor.GetFirstPoly() == first)
        agent.state = kCrowdAgentWalking;
    else
        invalidate();
}

void Crowd::StopAgent(int idx)
{
    if (idx >= 0 && idx < m_MaxAgents)
        m_Agents[idx].stopped = 1;
}

void Crowd::ResumeAgent(int idx)
{
    if (idx >= 0 && idx < m_MaxAgents)
        m_Agents[idx].stopped = 0;
}

void Crowd::SetAgentVelocity(int idx, const float* vel)
{
    if (idx >= 0 && idx < m_MaxAgents)
        VectorCopy(m_Agents[idx].vel, vel);
}

// Sets npos alone; the corridor keeps its position. MoveAgent moves both.
void Crowd::SetAgentPosition(int idx, const float* npos)
{
    if (idx >= 0 && idx < m_MaxAgents)
        VectorCopy(m_Agents[idx].npos, npos);
}

void Crowd::MoveAgent(int idx, const float* pos)
{
    if (idx < 0 || idx >= m_MaxAgents)
        return;
    CrowdAgent& agent = m_Agents[idx];
    if (agent.corridor.GetCapacity() <= 0)
        return;
    agent.corridor.MovePosition(pos, m_NavQuery, GetAgentFilter(&agent));
    // The corridor decides how far the move gets, so the position is read back from it and not
    // copied from pos.
    VectorCopy(agent.npos, agent.corridor.GetPos());
}

const float* Crowd::GetAgentSteeringTarget(const CrowdAgent* agent) const
{
    return agent->ncorners > 0 ? agent->cornerVerts : agent->corridor.GetTarget();
}

void Crowd::CompleteOffMeshLink(int idx)
{
    if (idx < 0 || idx >= m_MaxAgents)
        return;
    CrowdAgent& agent = m_Agents[idx];
    CrowdAgentAnimation& anim = m_AgentAnimations[idx];
    agent.state = kCrowdAgentWalking;
    VectorSet(agent.vel, 0.0f, 0.0f, 0.0f);
    // The connection is released only for an active animation, and active is cleared afterwards,
    // so a second call does not release it again.
    if (anim.active && m_Mesh != nullptr)
        m_Mesh->SetOffMeshConnectionOccupied(anim.polyRef, false);
    anim.active = 0;
}

// Works in stages: apply adjustments and start searches, run the queue, collect finished paths,
// then remove completed requests. Requests still searching stay in the list for the next update.
void Crowd::UpdateMoveRequests()
{
    for (int i = 0; i < m_MoveRequestCount; ++i)
    {
        MoveRequest& request = m_MoveRequests[i];
        CrowdAgent& agent = m_Agents[request.idx];
        if (!agent.active || !agent.hasRequest)
        {
            request.state = kRequestFailed;
            continue;
        }
        const QueryFilter* filter = GetAgentFilter(&agent);
        if (request.aref != 0)
        {
            if (request.state == kRequestAdjust)
            {
                agent.corridor.MoveTargetPosition(request.apos, m_NavQuery, filter);
                request.state = kRequestValid;
            }
            else
            {
                float result[3];
                PolyRef visited[kMaxAdjustVisited];
                int visitedCount = 0;
                // Slides the search's target along the surface, starting from its last known
                // polygon. On failure the old target stands; in both cases the adjustment is used
                // up.
                const NavStatus status = m_NavQuery->MoveAlongSurface(request.temp[request.ntemp - 1], request.pos,
                                                                      request.apos, filter, result, visited,
                                                                      &visitedCount, kMaxAdjustVisited);
                if (NavStatusSucceeded(status))
                {
                    request.ntemp =
                        MergeCorridorEnd(request.temp, request.ntemp, kCrowdMaxTempPath, visited, visitedCount);
                    VectorCopy(request.pos, result);
                }
            }
            request.aref = 0;
            VectorSet(request.apos, 0.0f, 0.0f, 0.0f);
        }
        if (request.state == kRequestRequesting)
        {
            const PathQueue::Handle handle = m_PathQueue.Request(agent.corridor.GetFirstPoly(), request.ref,
                                                                 agent.corridor.GetPos(), request.pos, filter);
            // Handle 0 means the queue took no request; the state stays requesting, so the next
            // update tries again.
            if (handle != 0)
            {
                request.pathqRef = handle;
                const PolyRef first = agent.corridor.GetFirstPoly();
                // Shrinks the corridor to the start polygon while waiting, so its last polygon is
                // the one the search began on; joining the result later depends on that.
                agent.corridor.SetCorridor(agent.corridor.GetPos(), &first, 1, false);
                request.state = kRequestWaitingForPath;
            }
        }
    }

    m_PathQueue.Update(m_MaxPathIterations);

    for (int i = 0; i < m_MoveRequestCount; ++i)
    {
        MoveRequest& request = m_MoveRequests[i];
        if (request.state != kRequestWaitingForPath)
            continue;
        CrowdAgent& agent = m_Agents[request.idx];
        const NavStatus status = m_PathQueue.GetRequestStatus(request.pathqRef);
        if (NavStatusFailed(status))
        {
            request.pathqRef = 0;
            request.state = kRequestFailed;
            continue;
        }
        if (!NavStatusSucceeded(status))
            continue;
        int count = 0;
        const NavStatus result = m_PathQueue.GetPathResult(request.pathqRef, m_PathResult, &count, kCrowdMaxPathResult);
        request.pathqRef = 0;
        bool valid = NavStatusSucceeded(result) && count > 0;
        // More than one entry means the target was moved after the request, so the trail is joined
        // to the end of the path.
        if (valid && request.ntemp > 1)
            count = MergeCorridorEnd(m_PathResult, count, kCrowdMaxPathResult, request.temp, request.ntemp);
        // The search started from the corridor's last polygon; what the agent walked since stays in front.
        const int corridorCount = agent.corridor.GetPathCount();
        // A result that does not begin on the corridor's last polygon cannot be joined to it.
        if (valid && (corridorCount <= 0 || m_PathResult[0] != agent.corridor.GetLastPoly()))
            valid = false;
        if (valid && corridorCount > 1)
        {
            // The shared polygon is counted once: corridor A, B, C and result C, D, E give front 2
            // and kept 3, so A, B go before C, D, E and count becomes 5. When the buffer is too
            // small, the far end is cut.
            const int front = corridorCount - 1 < kCrowdMaxPathResult ? corridorCount - 1 : kCrowdMaxPathResult;
            int kept = count;
            if (front + kept > kCrowdMaxPathResult)
                kept = kCrowdMaxPathResult - front;
            // Source and destination overlap in one buffer, hence memmove. It must run before the
            // front part is copied over the start.
            if (kept > 0)
                std::memmove(m_PathResult + front, m_PathResult, sizeof(PolyRef) * static_cast<std::size_t>(kept));
            std::memcpy(m_PathResult, agent.corridor.GetPath(), sizeof(PolyRef) * static_cast<std::size_t>(front));
            count = front + (kept > 0 ? kept : 0);
        }
        if (valid)
        {
            const PolyRef targetRef = request.temp[request.ntemp - 1];
            // A path that ends elsewhere, through a partial result or the cut above, is still
            // used: the target becomes the closest point on its last polygon and the corridor is
            // marked partial.
            if (m_PathResult[count - 1] == targetRef)
            {
                agent.corridor.SetCorridor(request.pos, m_PathResult, count, NavStatusDetail(result, kNavPartialResult));
            }
            else
            {
                float nearest[3];
                if (NavStatusSucceeded(m_NavQuery->ClosestPointOnPoly(m_PathResult[count - 1], request.pos, nearest)))
                {
                    VectorCopy(request.pos, nearest);
                    agent.corridor.SetCorridor(request.pos, m_PathResult, count, true);
                }
                else
                {
                    valid = false;
                }
            }
        }
        request.state = valid ? kRequestValid : kRequestFailed;
    }

    // Removal fills the gap with the last request and keeps i, so the moved one is examined too:
    // of four, dropping index 1 moves index 3 there and leaves three. The order of requests is not
    // kept.
    for (int i = 0; i < m_MoveRequestCount;)
    {
        MoveRequest& request = m_MoveRequests[i];
        if (request.state == kRequestFailed || request.state == kRequestValid)
        {
            if (request.idx >= 0 && request.idx < m_MaxAgents)
                m_Agents[request.idx].hasRequest = 0;
            --m_MoveRequestCount;
            if (i != m_MoveRequestCount)
                std::memcpy(&request, &m_MoveRequests[m_MoveRequestCount], sizeof(MoveRequest));
            continue;
        }
        ++i;
    }
}
