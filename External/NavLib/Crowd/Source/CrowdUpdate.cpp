/*
 * Moves the crowd forward by one time step. Update gathers the active agents into a shared scratch
 * array and passes it from stage to stage: paths and neighbours first, then corners, a desired
 * velocity, a planned velocity, and at last positions. The stages talk through fields of the agent
 * slots: steering writes dvel, planning turns it into nvel, integration bends vel towards nvel and
 * moves npos, and collisions then push npos apart. The corridor has the last word on where a
 * walking agent stands, while an agent on an off-mesh connection skips most stages and is placed
 * along the link by its animation record.
 */
#include <cfloat>
#include <cmath>

#include "External/NavLib/Crowd/Source/Crowd.h"
#include "External/NavLib/Crowd/Source/NavContext.h"
#include "External/NavLib/Mesh/Source/NavMath.h"

// The per-frame step. Its stages run in a fixed order over all active agents; each reads what
// the earlier ones wrote this frame (neighbours, corners, velocities), so their order matters.

namespace
{
// Size of the stack buffer one grid query fills. The searching agent is in the grid too, so it
// normally takes up one of these entries itself.
constexpr int kMaxGridIds = 64;
// Compared with the dt an agent has accumulated while eligible, so it is in the same unit as dt.
constexpr float kTopologyReplanTime = 0.5f;
// In agent radii: a radius of 0.5 triggers a connection within 1.125 of its entry. The same
// product also caps the lead-in part of a traversal.
constexpr float kTriggerRadiusFactor = 2.25f;
constexpr float kVisibilityRangeFactor = 30.0f;
constexpr float kSeparationRangeFactor = 2.5f;
constexpr float kSeparationWeight = 0.7f;
constexpr int kCollisionIterations = 4;
// Share of an overlap removed per iteration. Below 1, so the pushes settle over the iterations
// instead of overshooting when several neighbours press at once.
constexpr float kCollisionFactor = 0.7f;
// Scales the sideways push of two agents on the same spot, where the overlap gives no direction to
// push in.
constexpr float kPenetrationWeight = 0.01f;

// Labels the context's timers are started under.
constexpr int kTimerNeighboursAndAvoidance = 1;
// The numbers are identifiers, not the order of the stages: this timer is started first, and
// labels 1 and 3 are each started twice in one Update.
constexpr int kTimerMoveRequests = 2;
constexpr int kTimerSteeringAndMoves = 3;
constexpr int kTimerIntegration = 4;

void StartTimer(NavContext* context, int label)
{
    // Timing is optional: a null context makes both helpers do nothing, so the stages need no
    // checks of their own.
    if (context != nullptr)
        context->StartTimer(label);
}

void StopTimer(NavContext* context, int label)
{
    if (context != nullptr)
        context->StopTimer(label);
}

// Normalised in place unless it has no length.
void NormalizeOrKeep(float* v)
{
    // A zero vector stays zero, which the steering relies on: an agent already standing on its
    // corner gets no direction rather than a division by zero.
    const float lengthSqr = VectorLengthSqr(v);
    if (lengthSqr > 0.0f)
        VectorScale(v, v, 1.0f / NavSqrt(lengthSqr));
}

void CalcStraightSteerDirection(const float* from, const float* to, float* dir)
{
    // Height is dropped before normalising, so the horizontal part has full length on a slope as
    // well.
    VectorSub(dir, to, from);
    dir[1] = 0.0f;
    NormalizeOrKeep(dir);
}

// Steers wide of the first corner so the turn towards the second begins early. Needs at least one
// corner, or the index of p1 goes negative. With the agent at the origin, p0 (4,0,0) and p1
// (4,0,3), len0 is 4 and dir1 becomes (0.8,0,0.6). The result before normalising is (2.4,0,-1.2):
// forward, and away from the side the path turns to. With a single corner p1 equals p0 and the
// direction is straight at it.
void CalcSmoothSteerDirection(const CrowdAgent& agent, float* dir)
{
    const float* p0 = &agent.cornerVerts[0];
    const float* p1 = &agent.cornerVerts[(agent.ncorners > 1 ? 1 : agent.ncorners - 1) * 3];
    float dir0[3], dir1[3];
    VectorSub(dir0, p0, agent.npos);
    VectorSub(dir1, p1, agent.npos);
    dir0[1] = 0.0f;
    dir1[1] = 0.0f;
    // Taken before dir1 is normalised and used as a scale below, so the sideways part shrinks in
    // step with the distance to the corner. dir0 itself is left unnormalised for that reason.
    const float len0 = VectorLength(dir0);
    const float len1 = VectorLength(dir1);
    if (len1 > 0.001f)
        VectorScale(dir1, dir1, 1.0f / len1);
    VectorSet(dir, dir0[0] - dir1[0] * len0 * 0.5f, 0.0f, dir0[2] - dir1[2] * len0 * 0.5f);
    NormalizeOrKeep(dir);
}

// Keeps the nearest max; the list stays unsorted.
int AddNeighbour(int idx, float dist, CrowdNeighbour* neis, int count, int max)
{
    // While there is room the entry is appended. Once full, it replaces the farthest one if
    // strictly nearer: with 9, 4 and 25 stored and max 3, a 16 takes the place of the 25, and a
    // second 25 would be dropped. The caller passes a max of at least 1, so neis[0] exists when
    // the scan starts.
    if (count < max)
    {
        neis[count].idx = idx;
        neis[count].dist = dist;
        return count + 1;
    }
    int farthest = 0;
    for (int i = 1; i < count; ++i)
        if (neis[i].dist > neis[farthest].dist)
            farthest = i;
    if (dist < neis[farthest].dist)
    {
        neis[farthest].idx = idx;
        neis[farthest].dist = dist;
    }
    return count;
}
} // namespace

// Straight-line horizontal distance to the goal, capped at range. A result equal to range means
// "not near", which is also the answer when the known corners stop short of the path's end.
// Callers therefore test for a value strictly below the range they passed.
float Crowd::GetDistanceToGoal(const CrowdAgent& agent, float range) const
{
    if (agent.ncorners <= 1)
    {
        const float d = Dist2D(agent.npos, agent.corridor.GetTarget());
        return d < range ? d : range;
    }
    if (agent.cornerFlags[agent.ncorners - 1] & kStraightPathEnd)
    {
        const float d = Dist2D(agent.npos, &agent.cornerVerts[(agent.ncorners - 1) * 3]);
        return d < range ? d : range;
    }
    return range;
}

// Replans at most one agent per update to keep the cost flat. The one that has waited longest
// wins, the earlier in the list on a tie. The others keep their accumulated time, so their turn
// comes in later updates. An agent that is not eligible now keeps its time without adding to it,
// and paths of one or two polygons are left out.
void Crowd::UpdateTopologyOptimization(CrowdAgent** agents, int count, float dt)
{
    CrowdAgent* chosen = nullptr;
    for (int i = 0; i < count; ++i)
    {
        CrowdAgent& agent = *agents[i];
        if (agent.state != kCrowdAgentWalking || (agent.params.updateFlags & kCrowdOptimizeTopology) == 0 ||
            agent.corridor.GetPathCount() <= 2)
            continue;
        agent.topologyOptTime += dt;
        if (agent.topologyOptTime >= kTopologyReplanTime &&
            (chosen == nullptr || agent.topologyOptTime > chosen->topologyOptTime))
            chosen = &agent;
    }
    if (chosen != nullptr)
    {
        chosen->corridor.OptimizePathTopology(m_NavQuery, GetAgentFilter(chosen));
        chosen->topologyOptTime = 0.0f;
    }
}

// Rebuilds the agent's neighbour list from the grid, or from the whole active list in the
// brute-force mode. The look-ahead is the larger of the radius and twice the speed, and the search
// reaches double that: radius 0.5 at speed 1 gives a range of 2 and a search distance of 4.
void Crowd::FindNeighbours(CrowdAgent& agent, int self, CrowdAgent** agents, int count, float heightLimit)
{
    const float range = agent.params.radius > 2.0f * VectorLength(agent.vel) ? agent.params.radius
                                                                               : 2.0f * VectorLength(agent.vel);
    const float queryRange = range * 2.0f;
    const int maxNeighbours = count < kCrowdMaxNeighbours ? count : kCrowdMaxNeighbours;
    agent.nneis = 0;
    // Both searches pass their candidates through this one test, so they differ in how candidates
    // are found, not in what is accepted. Candidates are slot numbers into m_Agents, not positions
    // in the active list.
    const auto offer = [&](int other) {
        if (other == self)
            return;
        const CrowdAgent& neighbour = m_Agents[other];
        // Keeps agents on another floor out, since the grid and the distance test below are both
        // horizontal.
        if (std::fabs(agent.npos[1] - neighbour.npos[1]) > heightLimit)
            return;
        const float distSqr = Dist2DSqr(agent.npos, neighbour.npos);
        if (distSqr > queryRange * queryRange)
            return;
        // The stored dist is the squared distance. That is enough for ranking, but it must not be
        // used as a length.
        agent.nneis = AddNeighbour(other, distSqr, agent.neis, agent.nneis, maxNeighbours);
    };
    if (m_BruteForceNeighbours)
    {
        // Every pair, for comparison with the grid.
        for (int i = 0; i < count; ++i)
            offer(GetAgentIndex(agents[i]));
        return;
    }
    std::uint16_t ids[kMaxGridIds];
    const int idCount = m_Grid->QueryItems(agent.npos[0], agent.npos[2], queryRange, ids, kMaxGridIds);
    // A single hit is taken to be the agent itself, so there is nothing to offer.
    if (idCount < 2)
        return;
    for (int i = 0; i < idCount; ++i)
        offer(ids[i]);
}

// The grid is refilled completely before the first search, because an agent must be able to find
// those later in the list. Agents without avoidance or on a connection are added as well: they do
// not search, but others still have to see them.
void Crowd::FindAllNeighbours(CrowdAgent** agents, int count)
{
    m_Grid->Clear();
    for (int i = 0; i < count; ++i)
    {
        const CrowdAgent& agent = *agents[i];
        const float r = agent.params.radius;
        // The grid stores 16-bit ids, so slot numbers have to fit in that range.
        m_Grid->AddItem(static_cast<std::uint16_t>(GetAgentIndex(&agent)), agent.npos[0] - r, agent.npos[2] - r,
                        agent.npos[0] + r, agent.npos[2] + r);
    }
    const MeshTileSlot* firstTile = m_Mesh->GetMaxTiles() > 0 ? m_Mesh->GetTile(0) : nullptr;
    // The first tile's walkable height stands for the whole mesh. With no tile loaded there,
    // FLT_MAX switches the height test off.
    const float heightLimit =
        firstTile != nullptr && firstTile->header != nullptr ? firstTile->header->walkableHeight : FLT_MAX;
    for (int i = 0; i < count; ++i)
    {
        CrowdAgent& agent = *agents[i];
        // An agent skipped here keeps the list it had. Separation and collisions read the same
        // list, so without the avoidance flag no fresh neighbours reach them either.
        if (agent.state == kCrowdAgentOffMesh || (agent.params.updateFlags & kCrowdObstacleAvoidance) == 0)
            continue;
        FindNeighbours(agent, GetAgentIndex(&agent), agents, count, heightLimit);
    }
}

// Overwrites the same scratch array and neighbour lists as Update. Two agents that list each other
// count as two.
int Crowd::FindAllNeighboursForTest()
{
    if (m_Agents == nullptr || m_NavQuery == nullptr)
        return 0;
    CrowdAgent** agents = m_ActiveAgents;
    const int count = GetActiveAgents(agents, m_MaxAgents);
    FindAllNeighbours(agents, count);
    int found = 0;
    for (int i = 0; i < count; ++i)
        found += agents[i]->nneis;
    return found;
}

// Tests the path against the agent's filter from its start up to the polygon of the next corner,
// that one included. For a path A, B, C, D with the corner in C, a blocked D goes unnoticed until
// the agent gets closer. Without a usable corner polygon the second path polygon is the limit, or
// the first if there is no other. An empty path or a zero limit leaves the flag as it was.
void Crowd::CheckPathValidity(CrowdAgent** agents, int count)
{
    for (int i = 0; i < count; ++i)
    {
        CrowdAgent& agent = *agents[i];
        const PolyRef* path = agent.corridor.GetPath();
        const int pathCount = agent.corridor.GetPathCount();
        if (pathCount <= 0)
            continue;
        PolyRef goal = 0;
        if (agent.ncorners > 0 && agent.cornerPolys[0] != 0)
            goal = agent.cornerPolys[0];
        else
            goal = pathCount > 1 ? path[1] : path[0];
        if (goal == 0)
            continue;
        const QueryFilter* filter = GetAgentFilter(&agent);
        bool valid = true;
        for (int k = 0; k < pathCount && valid; ++k)
        {
            // Tested before the comparison with the goal, so the goal polygon itself has to pass
            // too. A goal that is not on the path makes the loop check the whole path.
            valid = m_NavQuery->PassesFilter(path[k], filter);
            if (path[k] == goal)
                break;
        }
        if (valid != agent.corridor.IsValid())
            agent.corridor.SetFlag(valid, PathCorridor::kValid);
    }
}

// Without agents or a query it only zeroes the sample count. The list of active agents is taken
// once and serves all stages, and debug and context may both be null.
void Crowd::Update(float dt, CrowdAgentDebugInfo* debug, NavContext* context)
{
    m_VelocitySampleCount = 0;
    if (m_Agents == nullptr || m_NavQuery == nullptr)
        return;
    // Slot numbers start at 0, so -1 matches no agent and the later comparisons need no null check
    // on debug.
    const int debugIdx = debug != nullptr ? debug->idx : -1;
    if (debug != nullptr)
    {
        VectorSet(debug->optStart, 0.0f, 0.0f, 0.0f);
        VectorSet(debug->optEnd, 0.0f, 0.0f, 0.0f);
    }
    CrowdAgent** agents = m_ActiveAgents;
    const int count = GetActiveAgents(agents, m_MaxAgents);

    StartTimer(context, kTimerMoveRequests);
    // Runs before anything reads a corridor, so that the later stages work with the paths as the
    // requests leave them.
    UpdateMoveRequests();
    StopTimer(context, kTimerMoveRequests);

    UpdateTopologyOptimization(agents, count, dt);

    // Neighbours and walls.
    StartTimer(context, kTimerNeighboursAndAvoidance);
    FindAllNeighbours(agents, count);
    for (int i = 0; i < count; ++i)
    {
        CrowdAgent& agent = *agents[i];
        if (agent.state == kCrowdAgentOffMesh || (agent.params.updateFlags & kCrowdObstacleAvoidance) == 0)
            continue;
        // The same look-ahead as in FindNeighbours; change both together to keep walls and
        // neighbours at matching reach.
        const float range = agent.params.radius > 2.0f * VectorLength(agent.vel) ? agent.params.radius
                                                                                   : 2.0f * VectorLength(agent.vel);
        const int pathCount = agent.corridor.GetPathCount();
        // The corners read here were found in an earlier update, as this frame's search comes
        // later. The boundary is dropped when the agent is on the last polygon of its path or its
        // next corner is the end or a connection.
        if (pathCount <= 0 || agent.corridor.GetFirstPoly() == agent.corridor.GetLastPoly() ||
            (agent.ncorners > 0 &&
             (agent.cornerFlags[0] & (kStraightPathEnd | kStraightPathOffMeshConnection)) != 0))
        {
            agent.boundary.Reset();
        }
        else if (Dist2DSqr(agent.npos, agent.boundary.GetCenter()) >= (range * 0.25f) * (range * 0.25f))
        {
            // Collecting walls again is put off until the agent has moved a quarter of the range
            // from the last centre. With a range of 2 that is 0.5, well before the old walls run
            // out of reach.
            agent.boundary.Update(agent.corridor.GetFirstPoly(), agent.npos, range + agent.clearance, m_NavQuery,
                                  GetAgentFilter(&agent));
        }
    }
    StopTimer(context, kTimerNeighboursAndAvoidance);

    // Corners and visibility shortcuts.
    StartTimer(context, kTimerSteeringAndMoves);
    for (int i = 0; i < count; ++i)
    {
        CrowdAgent& agent = *agents[i];
        if (agent.state != kCrowdAgentWalking)
            continue;
        const QueryFilter* filter = GetAgentFilter(&agent);
        agent.ncorners = agent.corridor.FindCorners(agent.cornerVerts, agent.cornerFlags, agent.cornerPolys,
                                                    kCrowdMaxCorners, m_NavQuery, filter);
        if ((agent.params.updateFlags & kCrowdOptimizeVisibility) == 0 || agent.ncorners <= 0)
            continue;
        // Aims at the second corner when there is one, which is what lets the path skip the first.
        const float* target = &agent.cornerVerts[(agent.ncorners >= 2 ? 1 : 0) * 3];
        bool shortcut = true;
        // Compares the cost of going directly to the second corner with the cost of going through
        // the first. A direct cost of 9 against 4 + 4 is refused, so a path bent around expensive
        // ground is not straightened across it. Equal costs are refused too. The other ray outputs
        // are not read.
        if (agent.ncorners >= 2)
        {
            float t = 0.0f, normal[3];
            std::uint32_t blocking = 0;
            float direct = 0.0f, first = 0.0f, second = 0.0f;
            const PolyRef start = agent.corridor.GetFirstPoly();
            const float* pos = agent.corridor.GetPos();
            m_NavQuery->RaycastWithCost(start, pos, &agent.cornerVerts[3], filter, &t, normal, &blocking, &direct);
            m_NavQuery->RaycastWithCost(start, pos, &agent.cornerVerts[0], filter, &t, normal, &blocking, &first);
            m_NavQuery->RaycastWithCost(agent.cornerPolys[0], &agent.cornerVerts[0], &agent.cornerVerts[3], filter, &t,
                                        normal, &blocking, &second);
            shortcut = direct < first + second;
        }
        if (!shortcut)
            continue;
        agent.corridor.OptimizePathVisibility(target, kVisibilityRangeFactor * agent.params.radius, m_NavQuery, filter);
        if (debugIdx == GetAgentIndex(&agent))
        {
            VectorCopy(debug->optStart, agent.corridor.GetPos());
            VectorCopy(debug->optEnd, target);
        }
    }

    // Has to follow the corner search, since the first corner's polygon decides how far each path
    // is checked.
    CheckPathValidity(agents, count);

    // Off-mesh triggers.
    for (int i = 0; i < count; ++i)
    {
        CrowdAgent& agent = *agents[i];
        if (agent.state == kCrowdAgentOffMesh)
            continue;
        const float triggerRadius = agent.params.radius * kTriggerRadiusFactor;
        const bool near = agent.ncorners > 0 &&
                          (agent.cornerFlags[agent.ncorners - 1] & kStraightPathOffMeshConnection) != 0 &&
                          Dist2DSqr(agent.npos, &agent.cornerVerts[(agent.ncorners - 1) * 3]) <
                              triggerRadius * triggerRadius;
        // An agent that was waiting but is no longer near the entry, perhaps pushed away or given
        // another path, goes back to walking.
        if (!near)
        {
            if (agent.state == kCrowdAgentWaitingOffMesh)
                agent.state = kCrowdAgentWalking;
            continue;
        }
        // Set before the checks below, so each early exit leaves the agent waiting at the entry,
        // and it tries again on the next update.
        agent.state = kCrowdAgentWaitingOffMesh;
        const PolyRef connection = agent.cornerPolys[agent.ncorners - 1];
        std::uint16_t flags = 0;
        if (NavStatusFailed(m_Mesh->GetOffMeshConnectionFlags(connection, &flags)))
            continue;
        if ((flags & kOffMeshActive) == 0 || (flags & kOffMeshOccupied) != 0)
            continue;
        const int idx = GetAgentIndex(&agent);
        CrowdAgentAnimation& anim = m_AgentAnimations[idx];
        PolyRef refs[2];
        if (!agent.corridor.MoveOverOffMeshConnection(connection, refs, anim.startPos, anim.endPos, m_NavQuery))
            continue;
        // Marked at once, inside the loop: a later agent in this same pass that reaches the
        // connection finds it occupied and waits.
        m_Mesh->SetOffMeshConnectionOccupied(refs[1], true);
        VectorCopy(anim.initPos, agent.npos);
        anim.polyRef = refs[1];
        anim.active = 1;
        anim.t = 0.0f;
        // Progress along the link is measured in horizontal distance, so t and tmax are lengths,
        // not seconds.
        anim.tmax = Dist2D(anim.startPos, anim.endPos);
        agent.state = kCrowdAgentOffMesh;
        // Corners and neighbours belong to the walk that has just ended. Clearing them keeps the
        // debug count and later stages from using them during the traversal.
        agent.ncorners = 0;
        agent.nneis = 0;
    }

    // Steering and separation.
    for (int i = 0; i < count; ++i)
        agents[i]->immediate = 0;
    for (int i = 0; i < count; ++i)
    {
        CrowdAgent& agent = *agents[i];
        if (agent.state != kCrowdAgentWalking && agent.state != kCrowdAgentWaitingOffMesh)
            continue;
        // Stays zero if no case below applies, as for an agent with neither corners nor a path,
        // and the desired velocity is then zero as well.
        float dir[3] = {0.0f, 0.0f, 0.0f};
        if ((agent.params.updateFlags & kCrowdAnticipateTurns) != 0 && agent.ncorners > 0)
            CalcSmoothSteerDirection(agent, dir);
        else if (agent.state == kCrowdAgentWalking && agent.ncorners > 0)
            CalcStraightSteerDirection(agent.npos, agent.cornerVerts, dir);
        else if (agent.state == kCrowdAgentWalking && agent.corridor.GetPathCount() > 0)
            CalcStraightSteerDirection(agent.npos, agent.corridor.GetTarget(), dir);

        if (agent.stopped || agent.state == kCrowdAgentWaitingOffMesh)
        {
            agent.desiredSpeed = 0.0f;
        }
        else
        {
            agent.desiredSpeed = agent.params.maxSpeed;
            const float slowDownRadius = agent.params.radius * 2.0f;
            const float d = GetDistanceToGoal(agent, slowDownRadius);
            const float step = dt * VectorLength(agent.vel);
            // Arrival is when this step would reach the goal. The second half handles steps longer
            // than the slow-down radius, where d is capped too early to tell. With a radius of 0.5
            // the slow-down radius is 1; at speed 30 and dt 0.1 the step is 3, and a goal 2 away
            // gives d = 1, which reads as not near. Asking again with range 3 returns 2, and the
            // agent arrives.
            if ((d < step + 0.0001f && slowDownRadius > d) ||
                (slowDownRadius < step && step > GetDistanceToGoal(agent, step)))
            {
                agent.desiredSpeed = 0.0f;
                agent.corridor.CollapseToTarget();
                VectorSet(agent.vel, 0.0f, 0.0f, 0.0f);
                // Copied after the collapse, so the agent takes the position the corridor holds
                // from then on.
                VectorCopy(agent.npos, agent.corridor.GetPos());
                agent.boundary.Reset();
                agent.immediate = 1;
            }
            else if (slowDownRadius > d)
            {
                // Full speed is kept down to a third of the slow-down radius and falls linearly
                // from there. With a slow-down radius of 1, a distance of 0.5 gives 1.5, clamped
                // to 1, and 0.2 gives 0.6 of the maximum speed.
                const float scale = 3.0f * d / slowDownRadius;
                agent.desiredSpeed *= scale < 1.0f ? scale : 1.0f;
                agent.boundary.Reset();
                // Makes integration take dvel directly, past the planner and the acceleration
                // limit, so braking is not delayed near the goal.
                agent.immediate = 1;
            }
        }
        VectorScale(agent.dvel, dir, agent.desiredSpeed);

        if ((agent.params.updateFlags & kCrowdSeparation) == 0)
            continue;
        const float separationDist = agent.params.radius * kSeparationRangeFactor;
        const float invSeparationDist = separationDist > 0.0f ? 1.0f / separationDist : 0.0f;
        float disp[3] = {0.0f, 0.0f, 0.0f};
        float weights = 0.0f;
        for (int j = 0; j < agent.nneis; ++j)
        {
            const CrowdAgent& other = m_Agents[agent.neis[j].idx];
            float diff[3];
            VectorSub(diff, agent.npos, other.npos);
            diff[1] = 0.0f;
            const float distSqr = VectorLengthSqr(diff);
            // Agents almost on the same spot have no usable direction between them; the collision
            // stage deals with those.
            if (distSqr < 0.00001f || distSqr > separationDist * separationDist)
                continue;
            const float dist = NavSqrt(distSqr);
            const float ratio = dist * invSeparationDist;
            // Falls from 0.7 at contact of the centres to 0 at the separation distance. With a
            // radius of 0.4 that distance is 1, and a neighbour 0.5 away weighs 0.7 * (1 - 0.25) =
            // 0.525. Dividing by dist below turns diff into a unit direction.
            const float weight = kSeparationWeight * (1.0f - ratio * ratio);
            VectorMad(disp, disp, diff, weight / dist);
            weights += 1.0f;
        }
        if (weights > 0.0001f)
        {
            VectorMad(agent.dvel, agent.dvel, disp, 1.0f / weights);
            const float speedSqr = VectorLengthSqr(agent.dvel);
            const float desiredSqr = agent.desiredSpeed * agent.desiredSpeed;
            // Keeps separation from speeding an agent up. With a desired speed of 0, for a
            // stopped, waiting or arrived agent, the factor is 0 and the push vanishes altogether.
            if (speedSqr > desiredSqr)
                VectorScale(agent.dvel, agent.dvel, desiredSqr / speedSqr);
        }
    }
    StopTimer(context, kTimerSteeringAndMoves);

    // Velocity planning.
    StartTimer(context, kTimerNeighboursAndAvoidance);
    // A loop of its own because planning reads the desired velocity of the neighbours: steering
    // must have finished for all agents first, or the result would depend on slot order.
    for (int i = 0; i < count; ++i)
    {
        CrowdAgent& agent = *agents[i];
        if (agent.state == kCrowdAgentOffMesh)
            continue;
        const ObstacleAvoidanceParams* params = GetObstacleAvoidanceParams(agent.params.obstacleAvoidanceType);
        // A type naming no set plans without avoidance.
        if ((agent.params.updateFlags & kCrowdObstacleAvoidance) == 0 || params == nullptr)
        {
            VectorCopy(agent.nvel, agent.dvel);
            continue;
        }
        // One query object serves all agents, so the obstacles of the previous one must be
        // cleared.
        m_ObstacleQuery->Reset();
        for (int j = 0; j < agent.nneis; ++j)
        {
            const CrowdAgent& other = m_Agents[agent.neis[j].idx];
            m_ObstacleQuery->AddCircle(other.npos, other.params.radius, other.vel, other.dvel);
        }
        for (int j = 0; j < agent.boundary.GetSegmentCount(); ++j)
        {
            const LocalBoundary::Segment& segment = agent.boundary.GetSegment(j);
            // Walls are one-sided: a segment with the agent on its negative side is left out of
            // the plan.
            if (TriArea2D(agent.npos, segment.s, segment.s + 3) < 0.0f)
                continue;
            m_ObstacleQuery->AddSegment(segment.s, segment.s + 3, segment.wall);
        }
        ObstacleAvoidanceDebugData* vod = debugIdx == GetAgentIndex(&agent) ? debug->vod : nullptr;
        const float clearance = GetAgentFilter(&agent)->GetClearanceRadius();
        const float* target = GetAgentSteeringTarget(&agent);
        // A nonzero grid size picks the fixed grid of samples, zero the adaptive search. Both
        // write the chosen velocity to nvel and return how many samples they tried.
        const int samples =
            params->gridSize != 0
                ? m_ObstacleQuery->SampleVelocityGrid(agent.npos, agent.params.radius, clearance, agent.desiredSpeed,
                                                      agent.vel, agent.dvel, target, agent.nvel, *params, vod)
                : m_ObstacleQuery->SampleVelocityAdaptive(agent.npos, agent.params.radius, clearance,
                                                          agent.desiredSpeed, agent.vel, agent.dvel, target,
                                                          agent.nvel, *params, vod);
        m_VelocitySampleCount += samples;
    }
    StopTimer(context, kTimerNeighboursAndAvoidance);

    // Integration.
    StartTimer(context, kTimerIntegration);
    for (int i = 0; i < count; ++i)
    {
        CrowdAgent& agent = *agents[i];
        // Done before the off-mesh check, since the last loop of Update turns this into a velocity
        // for traversing agents too.
        VectorCopy(agent.mvel, agent.npos);
        if (agent.state == kCrowdAgentOffMesh)
            continue;
        if (agent.immediate)
        {
            VectorCopy(agent.nvel, agent.dvel);
            VectorCopy(agent.vel, agent.dvel);
            VectorMad(agent.npos, agent.npos, agent.vel, dt);
            continue;
        }
        // Moves with the velocity reached last frame. The new plan only changes vel afterwards, so
        // it shows in the position one update later.
        VectorMad(agent.npos, agent.npos, agent.vel, dt);
        const float maxDelta = agent.params.maxAcceleration * dt;
        float dv[3];
        VectorSub(dv, agent.nvel, agent.vel);
        const float ds = VectorLength(dv);
        // Limits the change, not the speed. With an acceleration of 8 and dt 0.1 the limit is 0.8,
        // so a wanted change of 2 is scaled by 0.4 and the rest follows in later updates.
        if (ds > maxDelta && ds > 0.0f)
            VectorScale(dv, dv, maxDelta / ds);
        VectorAdd(agent.vel, agent.vel, dv);
    }

    // Collisions: every displacement of an iteration is computed before any is applied.
    for (int iteration = 0; iteration < kCollisionIterations; ++iteration)
    {
        for (int i = 0; i < count; ++i)
        {
            CrowdAgent& agent = *agents[i];
            if (agent.state == kCrowdAgentOffMesh)
                continue;
            const int self = GetAgentIndex(&agent);
            // disp is written for all agents before the second loop moves any, so both sides of a
            // pair see the same positions and the order of slots has no influence.
            VectorSet(agent.disp, 0.0f, 0.0f, 0.0f);
            float weights = 0.0f;
            for (int j = 0; j < agent.nneis; ++j)
            {
                const CrowdAgent& other = m_Agents[agent.neis[j].idx];
                float diff[3];
                VectorSub(diff, agent.npos, other.npos);
                diff[1] = 0.0f;
                const float distSqr = VectorLengthSqr(diff);
                const float reach = agent.params.radius + other.params.radius;
                if (distSqr > reach * reach)
                    continue;
                const float dist = NavSqrt(distSqr);
                float weight = kPenetrationWeight;
                if (dist < 0.0001f)
                {
                    // Pushes at right angles to the agent's own desired velocity, with the side
                    // chosen by slot number. Two agents heading the same way from the same spot
                    // thus go to opposite sides; with equal signs they would stay together. An
                    // agent without desired velocity gets no push here.
                    if (agent.neis[j].idx < self)
                        VectorSet(diff, -agent.dvel[2], 0.0f, agent.dvel[0]);
                    else
                        VectorSet(diff, agent.dvel[2], 0.0f, -agent.dvel[0]);
                }
                else
                {
                    // Each agent of a pair takes half the overlap, damped. Radii of 0.5 at a
                    // distance of 0.8 overlap by 0.2, so each moves 0.07 and the distance becomes
                    // 0.94. The division by dist cancels the length of diff.
                    weight = (reach - dist) * 0.5f * kCollisionFactor / dist;
                }
                VectorMad(agent.disp, agent.disp, diff, weight);
                weights += 1.0f;
            }
            // The average of the pushes rather than their sum, so an agent in a dense group is not
            // thrown far by many small overlaps.
            if (weights > 0.0001f)
                VectorScale(agent.disp, agent.disp, 1.0f / weights);
        }
        for (int i = 0; i < count; ++i)
        {
            CrowdAgent& agent = *agents[i];
            if (agent.state != kCrowdAgentOffMesh)
                VectorAdd(agent.npos, agent.npos, agent.disp);
        }
    }
    StopTimer(context, kTimerIntegration);

    // Corridors follow the agents over the surface.
    StartTimer(context, kTimerSteeringAndMoves);
    for (int i = 0; i < count; ++i)
    {
        CrowdAgent& agent = *agents[i];
        if (agent.state == kCrowdAgentOffMesh)
            continue;
        // Integration and collisions ignore the mesh. The corridor follows the wanted position,
        // and npos is then read back from it, so the two agree before the next update.
        agent.corridor.MovePosition(agent.npos, m_NavQuery, GetAgentFilter(&agent));
        VectorCopy(agent.npos, agent.corridor.GetPos());
    }

    // Off-mesh traversals.
    for (int i = 0; i < count; ++i)
    {
        CrowdAgent& agent = *agents[i];
        const int idx = GetAgentIndex(&agent);
        CrowdAgentAnimation& anim = m_AgentAnimations[idx];
        // A stopped agent pauses in mid-link with its progress kept. Without the auto-traverse
        // flag the link is left for the owner to finish through CompleteOffMeshLink.
        if (agent.stopped || !anim.active || (agent.params.updateFlags & kCrowdAutoTraverseOffMesh) == 0)
            continue;
        // Links are crossed at twice the maximum speed: at 3 and dt 0.1, t grows by 0.6.
        anim.t += dt * 2.0f * agent.params.maxSpeed;
        if (anim.t > anim.tmax)
        {
            anim.t = anim.tmax;
            CompleteOffMeshLink(idx);
            continue;
        }
        // Length of the lead-in from where the agent stood to the link's start, at most 15% of the
        // link. With a radius of 0.5 and tmax 4 it is the smaller of 1.125 and 0.6, so t up to 0.6
        // covers the lead-in and the rest the link itself.
        const float ta = agent.params.radius * kTriggerRadiusFactor < anim.tmax * 0.15f
                             ? agent.params.radius * kTriggerRadiusFactor
                             : anim.tmax * 0.15f;
        // A link without horizontal length has both ta and tmax at 0. The fallback of 1 then puts
        // the agent at the end instead of dividing by zero.
        if (anim.t < ta)
            VectorLerp(agent.npos, anim.initPos, anim.startPos, InverseLerpClamped(anim.t, 0.0f, ta));
        else
            VectorLerp(agent.npos, anim.startPos, anim.endPos,
                       anim.tmax > ta ? InverseLerpClamped(anim.t, ta, anim.tmax) : 1.0f);
        // Neighbours read these velocities when they plan, and the move itself is made by the
        // interpolation above.
        VectorSet(agent.vel, 0.0f, 0.0f, 0.0f);
        VectorSet(agent.dvel, 0.0f, 0.0f, 0.0f);
    }

    // The velocity actually moved; none for a step of no time.
    for (int i = 0; i < count; ++i)
    {
        CrowdAgent& agent = *agents[i];
        // Measured from the start of integration, so it includes collision pushes, the corridor's
        // correction and link traversal, but not the jump to the corridor position made on
        // arrival.
        if (dt > 0.0f)
        {
            float moved[3];
            VectorSub(moved, agent.npos, agent.mvel);
            VectorScale(agent.mvel, moved, 1.0f / dt);
        }
        else
        {
            VectorSet(agent.mvel, 0.0f, 0.0f, 0.0f);
        }
    }
    StopTimer(context, kTimerSteeringAndMoves);
}
