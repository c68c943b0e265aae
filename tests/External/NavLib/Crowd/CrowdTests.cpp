/*
 * Checks the crowd on small built meshes: agent slots, path requests, directly given paths,
 * movement, off-mesh connections and timers. CrowdWorld joins a loaded mesh to a Crowd and
 * shortens the usual sequence, in which Add places an agent, Request finds the goal's polygon and
 * files a move request, and Run steps the crowd. Requests are carried out by updates, so tests
 * that need a finished path keep running until the request count is 0. Polygons are named by their
 * index in the tile, and many expected numbers follow from kStep and the values in WalkerParams.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "External/NavLib/Crowd/Source/Crowd.h"
#include "External/NavLib/Crowd/Source/NavContext.h"
#include "External/NavLib/Mesh/Source/NavMath.h"
#include "tests/External/NavLib/NavMeshFixtures.h"

namespace
{
constexpr float kStep = 1.0f / 30.0f;

// Several checks below repeat these values as plain numbers, such as 3.0 - 8.0 * kStep for a
// braking agent, so a change here has to be carried over to them.
CrowdAgentParams WalkerParams(std::uint8_t flags, float radius = 0.5f)
{
    CrowdAgentParams params;
    params.radius = radius;
    params.height = 2.0f;
    params.maxSpeed = 3.5f;
    params.maxAcceleration = 8.0f;
    params.updateFlags = flags;
    return params;
}

// A 20 x 4 open floor of unit quads.
NavWriterTileSet FloorSet()
{
    return NavTileSetOf(32.0f, {NavQuadGridTile(20, 4, 1.0f, 0, 0)});
}

// A row of unit quads 0 .. 1 and 5 .. 6 with a gap between, crossed by a connection from
// (1.5, 0.5) to (5.5, 0.5).
NavWriterTileSet GapSet()
{
    NavWriterTile tile = NavQuadGridTile(7, 1, 1.0f, 0, 0);
    // Drops quads 2, 3 and 4. Indices then count in the shorter list: the quad from x 5 to 6
    // becomes polygon 2 and the one from 6 to 7 becomes polygon 3.
    tile.polys.erase(tile.polys.begin() + 2, tile.polys.begin() + 5);
    NavWriterOffMeshConnection jump;
    VectorSet(jump.start, 1.5f, 0.0f, 0.5f);
    VectorSet(jump.end, 5.5f, 0.0f, 0.5f);
    jump.radius = 0.4f;
    tile.offMeshConnections = {jump};
    return NavTileSetOf(32.0f, {tile});
}

struct CrowdWorld
{
    // Declared before the crowd, which is given a pointer to this mesh: members are destroyed in
    // reverse order, so the mesh outlives the crowd.
    LoadedNavMesh mesh;
    Crowd crowd;
    QueryFilter filter;

    explicit CrowdWorld(const NavWriterTileSet& set, int maxAgents = 4, int iterations = 100) : mesh(set)
    {
        EXPECT_EQ(mesh.status, kNavSuccess);
        EXPECT_TRUE(crowd.Init(maxAgents, 0.5f, mesh.mesh, iterations));
    }
    int Add(float x, float z, const CrowdAgentParams& params)
    {
        const float pos[3] = {x, 0.0f, z};
        return crowd.AddAgent(pos, params);
    }
    // Uses the world's own filter, not an agent's. The result stays 0 if no polygon is found, and
    // RequestMoveTarget refuses 0.
    PolyRef Nearest(const float* pos) const
    {
        PolyRef ref = 0;
        crowd.GetNavMeshQuery()->FindNearestPoly(pos, crowd.GetQueryExtents(), &filter, &ref, nullptr);
        return ref;
    }
    bool Request(int idx, float x, float z)
    {
        const float pos[3] = {x, 0.0f, z};
        return crowd.RequestMoveTarget(idx, Nearest(pos), pos);
    }
    void Run(int steps, float dt = kStep)
    {
        for (int i = 0; i < steps; ++i)
            crowd.Update(dt, nullptr, nullptr);
    }
    // Needs an index inside the slot array, because GetAgent returns null for any other and the
    // result is dereferenced at once.
    const CrowdAgent& Agent(int idx) const { return *crowd.GetAgent(idx); }
    // Returns a copy, so a path taken before an update can still be compared after it.
    std::vector<PolyRef> Path(int idx) const
    {
        const PathCorridor& c = Agent(idx).corridor;
        return std::vector<PolyRef>(c.GetPath(), c.GetPath() + c.GetPathCount());
    }
    // On the 20 x 4 floor the index is row * 20 + column: quad 20 lies beside quad 0 in the next
    // row, and quad 79 is column 19 of row 3.
    PolyRef Quad(int index) const { return NavPolyRefAt(*mesh.mesh, 0, 0, index); }
};

// Records the timer calls it gets.
class RecordingContext : public NavContext
{
public:
    using NavContext::NavContext;
    // A start adds "+label" and a stop "-label", so one string shows both the order and the
    // nesting of the calls.
    std::string calls;

protected:
    void DoStartTimer(int label) override { calls += "+" + std::to_string(label); }
    void DoStopTimer(int label) override { calls += "-" + std::to_string(label); }
};
} // namespace

TEST(Crowd, AgentsGrowByDoublingAndKeepTheirPlaces)
{
    CrowdWorld w(FloorSet());
    const CrowdAgentParams params = WalkerParams(0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.Add(0.5f + static_cast<float>(i), 0.5f, params), i);
    // GetAgentCount gives the number of slots, not of agents in use. The fifth agent finds all 4
    // taken and the count goes to 8, with 5 in use.
    EXPECT_EQ(w.crowd.GetAgentCount(), 4);
    EXPECT_EQ(w.Add(10.5f, 2.5f, params), 4);
    EXPECT_EQ(w.crowd.GetAgentCount(), 8);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(w.Agent(i).npos[0], 0.5f + static_cast<float>(i));
        EXPECT_EQ(w.Path(i), std::vector<PolyRef>{w.Quad(i)}) << "the corridor moved with its agent";
        EXPECT_EQ(w.Agent(i).corridor.GetCapacity(), 256);
        EXPECT_EQ(w.Agent(i).state, kCrowdAgentInvalid);
    }
    // Beyond the extents (1, 0.75, 1) of the mesh: refused; within them: placed on the edge.
    EXPECT_EQ(w.Add(0.5f, 8.0f, params), -1);
    // The floor ends at z 4, so 4.8 is 0.8 outside and within the extent of 1, while 8.0 is 4
    // outside. The refused agent took no slot, so this one gets 5.
    const int near = w.Add(0.5f, 4.8f, params);
    ASSERT_EQ(near, 5);
    EXPECT_FLOAT_EQ(w.Agent(near).npos[2], 4.0f);

    EXPECT_EQ(w.crowd.GetAgent(-1), nullptr);
    EXPECT_EQ(w.crowd.GetAgent(8), nullptr);
    EXPECT_EQ(w.crowd.GetEditableAgent(8), nullptr);
    EXPECT_EQ(w.crowd.GetAgentAnimation(8), nullptr);
    EXPECT_EQ(w.crowd.GetEditableAgent(0)->corridor.GetStamp(), 0u);
    // Asking for the size the crowd already has is refused as well.
    EXPECT_FALSE(w.crowd.Resize(8));
    EXPECT_FALSE(w.crowd.Resize(70000)) << "grid ids are 16 bits";

    CrowdAgent* edited = w.crowd.GetEditableAgent(2);
    // The agent is edited in place, without UpdateAgentParameters, and the filter must still show
    // the new mask and clearance.
    edited->clearance = 0.25f;
    edited->params.walkableMask = 3;
    EXPECT_EQ(w.crowd.GetAgentFilter(edited)->GetIncludeFlags(), 3u);
    EXPECT_EQ(w.crowd.GetAgentFilter(edited)->GetClearanceRadius(), 0.25f);

    // Of the six agents one goes, and index 99 names none, so five remain. They are listed in slot
    // order with 1 left out.
    w.crowd.RemoveAgent(1);
    w.crowd.RemoveAgent(99);
    CrowdAgent* active[8];
    ASSERT_EQ(w.crowd.GetActiveAgents(active, 8), 5);
    std::vector<int> order;
    for (int i = 0; i < 5; ++i)
        order.push_back(w.crowd.GetAgentIndex(active[i]));
    EXPECT_EQ(order, (std::vector<int>{0, 2, 3, 4, 5}));
    EXPECT_EQ(w.Add(3.5f, 3.5f, params), 1) << "the freed slot is reused";

    const ObstacleAvoidanceParams defaults;
    // Index 7 is the last parameter set and still holds the defaults; 8 is the first index past
    // the end.
    ASSERT_NE(w.crowd.GetObstacleAvoidanceParams(7), nullptr);
    EXPECT_EQ(std::memcmp(w.crowd.GetObstacleAvoidanceParams(7), &defaults, sizeof(defaults)), 0);
    EXPECT_EQ(w.crowd.GetObstacleAvoidanceParams(8), nullptr);
    ObstacleAvoidanceParams changed = defaults;
    changed.gridSize = 9;
    w.crowd.SetObstacleAvoidanceParams(8, changed);
    w.crowd.SetObstacleAvoidanceParams(3, changed);
    EXPECT_EQ(w.crowd.GetObstacleAvoidanceParams(3)->gridSize, 9);

    // Without a mesh nothing is placed.
    Crowd empty;
    EXPECT_FALSE(empty.Init(4, 0.5f, nullptr, 100));
    const float pos[3] = {0.5f, 0.0f, 0.5f};
    EXPECT_EQ(empty.AddAgent(pos, params), -1);
}

TEST(Crowd, AllocationFailuresFailWholeAndLeakNothing)
{
    // Loaded before any CountingNavAlloc exists, so the mesh's own memory does not enter the live
    // count.
    LoadedNavMesh mesh(FloorSet());
    ASSERT_EQ(mesh.status, kNavSuccess);
    const CrowdAgentParams params = WalkerParams(0);
    const float pos[3] = {0.5f, 0.0f, 0.5f};
    bool succeeded = false;
    // Each round moves the failure one allocation further on, until Init gets through. The limit
    // of 200 ends the loop if it never does, and the last check then fails.
    for (int failAt = 0; failAt < 200 && !succeeded; ++failAt)
    {
        CountingNavAlloc alloc(failAt);
        {
            // The inner scope destroys the crowd before the live count is read; otherwise its
            // memory would look like a leak.
            Crowd crowd;
            succeeded = crowd.Init(1, 0.5f, mesh.mesh, 100);
            if (succeeded)
            {
                CountingNavAlloc::failAt = -1;
                // The next allocations are the doubling's: it fails whole and the agent stays.
                ASSERT_EQ(crowd.AddAgent(pos, params), 0);
                for (int growFail = 0; growFail < 8; ++growFail)
                {
                    // calls is the number of allocations so far, so growFail 0 hits the first
                    // allocation of the doubling and 3 the fourth. All eight rounds must fail: a
                    // doubling with fewer allocations would succeed in a later round and break the
                    // check.
                    CountingNavAlloc::failAt = CountingNavAlloc::calls + growFail;
                    EXPECT_EQ(crowd.AddAgent(pos, params), -1) << growFail;
                    EXPECT_EQ(crowd.GetAgentCount(), 1);
                    EXPECT_EQ(crowd.GetAgent(0)->corridor.GetPathCount(), 1);
                }
                CountingNavAlloc::failAt = -1;
                EXPECT_EQ(crowd.AddAgent(pos, params), 1);
            }
        }
        EXPECT_EQ(CountingNavAlloc::live, 0) << "failing allocation " << failAt;
    }
    EXPECT_TRUE(succeeded);
}

TEST(Crowd, MoveRequestsGoThroughThePathQueue)
{
    // One iteration an update: searches take many updates and the queue fills up.
    CrowdWorld w(FloorSet(), 10, 1);
    const CrowdAgentParams params = WalkerParams(0);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(w.Add(0.5f, 0.5f + static_cast<float>(i % 4), params), i);
    EXPECT_FALSE(w.crowd.RequestMoveTarget(0, 0, w.Agent(0).npos)) << "no target polygon";
    EXPECT_FALSE(w.crowd.RequestMoveTarget(10, w.Quad(0), w.Agent(0).npos));
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(w.Request(i, 19.5f, 3.5f));
    // The request shows on the agent at once, before any update has run a search.
    EXPECT_TRUE(w.Agent(0).hasRequest);
    EXPECT_EQ(w.Agent(0).state, kCrowdAgentWalking);
    w.Run(1);
    int waiting = 0, requesting = 0;
    for (int i = 0; i < w.crowd.GetMoveRequestCount(); ++i)
    {
        waiting += w.crowd.GetMoveRequests()[i].state == Crowd::kRequestWaitingForPath;
        requesting += w.crowd.GetMoveRequests()[i].state == Crowd::kRequestRequesting;
    }
    EXPECT_EQ(waiting, 8);
    EXPECT_EQ(requesting, 2) << "the queue holds eight: the rest wait for a later update";

    // A path that no longer starts where the corridor ends fails its request.
    const float far[3] = {19.5f, 0.0f, 3.5f};
    // Agent 0 asked for its path while its corridor ended on quad 0. The new corridor ends on quad
    // 20, so the result, which starts at quad 0, can't be joined to it.
    w.crowd.StopAgent(0);
    const PolyRef sidestep[] = {w.Quad(0), w.Quad(20)};
    w.crowd.SetAgentPath(0, far, sidestep, 2, false);
    EXPECT_EQ(w.Path(0), (std::vector<PolyRef>{w.Quad(0), w.Quad(20)}));
    // The bound keeps a request that never finishes from hanging the test; the assertion after the
    // loop tells the two endings apart.
    for (int i = 0; i < 2000 && w.crowd.GetMoveRequestCount() > 0; ++i)
        w.Run(1);
    ASSERT_EQ(w.crowd.GetMoveRequestCount(), 0);
    EXPECT_EQ(w.Path(0), (std::vector<PolyRef>{w.Quad(0), w.Quad(20)})) << "the failed result is not applied";
    EXPECT_FALSE(w.Agent(0).hasRequest);
    const PolyRef goal = w.Quad(79);
    // The two requests that first found the queue full are among these and must arrive like the
    // rest.
    for (int i = 1; i < 10; ++i)
    {
        EXPECT_EQ(w.Agent(i).corridor.GetLastPoly(), goal) << i;
        EXPECT_FALSE(w.Agent(i).corridor.IsPartial()) << i;
        EXPECT_FLOAT_EQ(w.Agent(i).corridor.GetTarget()[0], 19.5f) << i;
    }

    // An adjustment inside the target polygon moves the target without a new search.
    const float shifted[3] = {19.2f, 0.0f, 3.8f};
    ASSERT_TRUE(w.crowd.AdjustMoveTarget(1, goal, shifted));
    // The adjustment is only recorded here. The next update applies it to the corridor and removes
    // the request.
    ASSERT_EQ(w.crowd.GetMoveRequestCount(), 1);
    EXPECT_EQ(w.crowd.GetMoveRequests()[0].state, Crowd::kRequestAdjust);
    w.Run(1);
    EXPECT_EQ(w.crowd.GetMoveRequestCount(), 0);
    EXPECT_FLOAT_EQ(w.Agent(1).corridor.GetTarget()[0], 19.2f);
    EXPECT_FLOAT_EQ(w.Agent(1).corridor.GetTarget()[2], 3.8f);

    // Resetting cuts the corridor from the whole route back to a single polygon and leaves the
    // agent without a valid state until it gets a new path.
    w.crowd.ResetMoveTarget(2);
    EXPECT_EQ(w.Agent(2).state, kCrowdAgentInvalid);
    EXPECT_EQ(w.Agent(2).corridor.GetPathCount(), 1);
}

TEST(Crowd, PathsGivenDirectlyStartWhereTheAgentStands)
{
    CrowdWorld w(FloorSet());
    const int agent = w.Add(1.5f, 0.5f, WalkerParams(0));
    const float far[3] = {3.5f, 0.0f, 0.5f};
    // The agent stands on quad 1, so quad 0 is cut from the front and the corridor becomes 1, 2,
    // 3. The last argument of SetAgentPath marks the path as partial.
    const PolyRef fromBehind[] = {w.Quad(0), w.Quad(1), w.Quad(2), w.Quad(3)};
    w.crowd.SetAgentPath(agent, far, fromBehind, 4, true);
    EXPECT_EQ(w.Agent(agent).state, kCrowdAgentWalking);
    EXPECT_EQ(w.Path(agent), (std::vector<PolyRef>{w.Quad(1), w.Quad(2), w.Quad(3)}));
    EXPECT_TRUE(w.Agent(agent).corridor.IsPartial());
    // The agent stands on none of them: walked from the path's start to the agent.
    const PolyRef beside[] = {w.Quad(40), w.Quad(41)};
    w.crowd.SetAgentPath(agent, far, beside, 2, false);
    EXPECT_EQ(w.Agent(agent).state, kCrowdAgentWalking);
    // Quads 40 and 41 are in row 2 and the agent is in row 0, so polygons are added in front until
    // the corridor begins under the agent.
    EXPECT_EQ(w.Agent(agent).corridor.GetFirstPoly(), w.Quad(1));
    EXPECT_EQ(w.Agent(agent).corridor.GetLastPoly(), w.Quad(41));
    // Too far to walk back to the agent: the corridor is not valid.
    const PolyRef elsewhere[] = {w.Quad(79)};
    w.crowd.SetAgentPath(agent, far, elsewhere, 1, false);
    EXPECT_EQ(w.Agent(agent).state, kCrowdAgentInvalid);
    EXPECT_FALSE(w.Agent(agent).corridor.IsValid());
    EXPECT_EQ(w.Path(agent), std::vector<PolyRef>{w.Quad(1)});
    // The agent is already invalid here, so a good path goes in first; without it the empty path
    // could not show that it invalidates anything.
    w.crowd.SetAgentPath(agent, far, fromBehind, 4, false);
    w.crowd.SetAgentPath(agent, far, fromBehind, 0, false);
    EXPECT_EQ(w.Agent(agent).state, kCrowdAgentInvalid);
    EXPECT_FALSE(w.Agent(agent).corridor.IsValid());
}

TEST(Crowd, ResizeWhileRequestsAreQueuedKeepsTheirFilters)
{
    // A queued search outlives the call that made it and still needs its agent's filter. With one
    // iteration an update, the searches are still waiting when the arrays grow.
    CrowdWorld w(FloorSet(), 8, 1);
    CrowdAgentParams params = WalkerParams(0);
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_EQ(w.Add(0.5f, 0.5f, params), i);
        ASSERT_TRUE(w.Request(i, 19.5f, 0.5f));
    }
    w.Run(1);
    // The ninth agent doubles the arrays while eight searches are queued with their filters.
    ASSERT_EQ(w.Add(0.5f, 0.5f, params), 8);
    ASSERT_EQ(w.crowd.GetAgentCount(), 16);
    // Filters that let nothing through from now on: the queued searches must read these.
    params.walkableMask = 0;
    // With mask 0 a search can't leave its start polygon and ends as a partial path of length 1.
    // One that still read the old filter would get further towards the goal.
    for (int i = 0; i < 8; ++i)
        w.crowd.UpdateAgentParameters(i, params);
    for (int i = 0; i < 400 && w.crowd.GetMoveRequestCount() > 0; ++i)
        w.Run(1);
    ASSERT_EQ(w.crowd.GetMoveRequestCount(), 0);
    // The first search was already under way with the old mask; the others saw the new one.
    for (int i = 1; i < 8; ++i)
        EXPECT_TRUE(w.Agent(i).corridor.GetPathCount() == 1 && w.Agent(i).corridor.IsPartial()) << i;
}

TEST(CrowdUpdate, ArrivalStoppingAndCollisions)
{
    CrowdWorld w(FloorSet());
    // Within one step of the goal: snapped onto it with no velocity.
    const int arriving = w.Add(0.5f, 0.5f, WalkerParams(0));
    // The goal is 0.1 ahead, and a step at the maximum speed covers 3.5 / 30, about 0.117.
    const float goal[3] = {0.6f, 0.0f, 0.5f};
    const PolyRef here[] = {w.Quad(0)};
    w.crowd.SetAgentPath(arriving, goal, here, 1, false);
    const float fast[3] = {3.0f, 0.0f, 0.0f};
    w.crowd.SetAgentVelocity(arriving, fast);
    w.Run(1);
    EXPECT_EQ(w.Agent(arriving).npos[0], 0.6f);
    EXPECT_EQ(w.Agent(arriving).vel[0], 0.0f);
    EXPECT_EQ(w.Agent(arriving).desiredSpeed, 0.0f);
    EXPECT_TRUE(w.Agent(arriving).immediate);

    // A stopped agent keeps decelerating within its acceleration and is still pushed away.
    const CrowdAgentParams avoiding = WalkerParams(kCrowdObstacleAvoidance);
    // Two radii of 0.5 need 1.0 between centres, and these agents are only 0.5 apart, so they
    // overlap from the start.
    const int stopped = w.Add(5.0f, 2.0f, avoiding);
    const int blocker = w.Add(5.5f, 2.0f, avoiding);
    const float ahead[3] = {15.0f, 0.0f, 2.0f};
    ASSERT_TRUE(w.Request(stopped, ahead[0], ahead[2]));
    w.Run(1);
    w.crowd.StopAgent(stopped);
    // Set after the stop, so that braking starts from a known speed: 3.0 - 8.0 / 30 is about 2.733
    // after one step.
    w.crowd.SetAgentVelocity(stopped, fast);
    const float before = w.Agent(stopped).npos[0];
    w.Run(1);
    EXPECT_EQ(w.Agent(stopped).desiredSpeed, 0.0f);
    EXPECT_NEAR(w.Agent(stopped).vel[0], 3.0f - 8.0f * kStep, 1e-4f);
    // Unpushed, a step at the slowed speed of 2.733 would cover about 0.0911. The limit is 0.1 -
    // 0.01 = 0.09, so braking alone does not pass this check.
    EXPECT_LT(w.Agent(stopped).npos[0], before + 3.0f * kStep - 0.01f) << "pushed back by the blocker";
    EXPECT_GT(w.Agent(blocker).npos[0], 5.5f);
    w.crowd.ResumeAgent(stopped);
    EXPECT_FALSE(w.Agent(stopped).stopped);

    // Two agents in one spot part sideways, in opposite directions across their heading.
    CrowdWorld pair(FloorSet());
    // Equal positions give a zero offset, which has no direction to push along. The heading along
    // x has to supply one, and the sides are fixed: a goes to smaller z and b to larger.
    const int a = pair.Add(5.0f, 2.0f, avoiding);
    const int b = pair.Add(5.0f, 2.0f, avoiding);
    ASSERT_TRUE(pair.Request(a, 15.0f, 2.0f));
    ASSERT_TRUE(pair.Request(b, 15.0f, 2.0f));
    pair.Run(2);
    EXPECT_LT(pair.Agent(a).npos[2], 2.0f - 0.1f);
    EXPECT_GT(pair.Agent(b).npos[2], 2.0f + 0.1f);
}

TEST(CrowdUpdate, OffMeshConnectionsWaitTraverseAndComplete)
{
    CrowdWorld w(GapSet());
    // Three of the seven quads were erased, which leaves ground polygons 0 to 3, so the connection
    // comes next as polygon 4.
    const PolyRef connection = w.Quad(4);
    ASSERT_NE(w.mesh->GetOffMeshConnectionByRef(connection), nullptr);
    // Without automatic traversal the first agent is held on the connection.
    const int first = w.Add(0.9f, 0.5f, WalkerParams(0, 0.25f));
    const int second = w.Add(0.2f, 0.5f, WalkerParams(0, 0.25f));
    ASSERT_TRUE(w.Request(first, 6.5f, 0.5f));
    ASSERT_TRUE(w.Request(second, 6.5f, 0.5f));
    for (int i = 0; i < 60 && w.Agent(first).state != kCrowdAgentOffMesh; ++i)
        w.Run(1);
    ASSERT_EQ(w.Agent(first).state, kCrowdAgentOffMesh);
    EXPECT_EQ(w.crowd.GetAgentAnimation(first)->polyRef, connection);
    std::uint16_t flags = 0;
    w.mesh->GetOffMeshConnectionFlags(connection, &flags);
    // The occupied flag is what keeps other agents off the connection while one holds it.
    EXPECT_EQ(flags, kOffMeshActive | kOffMeshOccupied);
    const float held = w.Agent(first).npos[0];
    w.Run(60);
    EXPECT_EQ(w.Agent(first).state, kCrowdAgentOffMesh);
    EXPECT_EQ(w.Agent(first).npos[0], held);
    // The second waits at the trigger radius while the connection is taken.
    EXPECT_EQ(w.Agent(second).state, kCrowdAgentWaitingOffMesh);
    // The trigger radius is 2.25 agent radii, here 0.5625, measured to the agent's first corner.
    EXPECT_LT(Dist2D(w.Agent(second).npos, w.Agent(second).cornerVerts), 2.25f * 0.25f);
    EXPECT_EQ(w.Agent(second).dvel[0], 0.0f);

    w.crowd.CompleteOffMeshLink(first);
    EXPECT_EQ(w.Agent(first).state, kCrowdAgentWalking);
    EXPECT_FALSE(w.crowd.GetAgentAnimation(first)->active);
    w.mesh->GetOffMeshConnectionFlags(connection, &flags);
    EXPECT_EQ(flags, kOffMeshActive);
    // One update is enough for the waiting agent to take the connection, now that completing the
    // first crossing has cleared the occupied flag.
    w.Run(1);
    EXPECT_EQ(w.Agent(second).state, kCrowdAgentOffMesh);

    // With automatic traversal the second crosses, lets go of the connection and walks on.
    w.crowd.UpdateAgentParameters(second, WalkerParams(kCrowdAutoTraverseOffMesh, 0.25f));
    for (int i = 0; i < 120 && w.Agent(second).state == kCrowdAgentOffMesh; ++i)
    {
        w.Run(1);
        // The crossing moves the agent while its velocity stays 0. The state is tested before Run,
        // so this also covers the step in which the crossing ends.
        EXPECT_EQ(w.Agent(second).vel[0], 0.0f);
    }
    EXPECT_EQ(w.Agent(second).state, kCrowdAgentWalking);
    w.mesh->GetOffMeshConnectionFlags(connection, &flags);
    EXPECT_EQ(flags, kOffMeshActive);
    w.Run(60);
    EXPECT_NEAR(w.Agent(second).npos[0], 6.5f, 1e-4f);
    EXPECT_NEAR(w.Agent(first).npos[0], 6.5f, 1e-4f);
}

TEST(CrowdUpdate, UnknownAvoidanceSetsAndEmptyStepsStayFinite)
{
    CrowdWorld w(FloorSet());
    CrowdAgentParams params = WalkerParams(kCrowdObstacleAvoidance | kCrowdSeparation);
    // The sets end at index 7, so 9 names none. The agent must then move at its desired velocity,
    // which is why nvel equals dvel below.
    params.obstacleAvoidanceType = 9;
    const int agent = w.Add(0.5f, 2.0f, params);
    w.Add(0.5f, 3.0f, params);
    ASSERT_TRUE(w.Request(agent, 15.0f, 2.0f));
    w.Run(10);
    EXPECT_GT(w.Agent(agent).npos[0], 0.6f) << "planned without avoidance";
    EXPECT_EQ(w.Agent(agent).nvel[0], w.Agent(agent).dvel[0]);
    // Dividing by this zero step would give infinity or NaN; mvel must come out as 0 and the
    // position must stay finite.
    w.Run(1, 0.0f);
    for (float v : w.Agent(agent).mvel)
        EXPECT_EQ(v, 0.0f);
    for (float v : w.Agent(agent).npos)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(CrowdUpdate, TimersBracketTheStagesOnlyWhenEnabled)
{
    CrowdWorld w(FloorSet());
    w.Add(0.5f, 0.5f, WalkerParams(kCrowdObstacleAvoidance));
    RecordingContext timed(true, true);
    w.crowd.Update(kStep, nullptr, &timed);
    // Each timer stops before the next starts, so none are nested. Labels 1 and 3 run twice within
    // one update.
    EXPECT_EQ(timed.calls, "+2-2+1-1+3-3+1-1+4-4+3-3");
    // The second argument turns the timers off: no start or stop call arrives, and the accumulated
    // time reads -1.
    RecordingContext untimed(true, false);
    w.crowd.Update(kStep, nullptr, &untimed);
    EXPECT_EQ(untimed.calls, "");
    EXPECT_EQ(untimed.GetAccumulatedTime(1), -1);
}

TEST(CrowdUpdate, FourAgentsCrossingFollowAGoldenTrajectory)
{
    CrowdWorld w(FloorSet());
    const CrowdAgentParams params = WalkerParams(kCrowdAnticipateTurns | kCrowdObstacleAvoidance | kCrowdSeparation |
                                                 kCrowdOptimizeVisibility | kCrowdOptimizeTopology);
    // Lanes 0.8 and 1.4 run in opposite directions, as do 2.6 and 3.2. Each pair is 0.6 apart
    // while two radii need 1.0, so the agents have to give way to pass.
    const float starts[4][2] = {{0.5f, 0.8f}, {0.5f, 2.6f}, {19.5f, 1.4f}, {19.5f, 3.2f}};
    const float goals[4][2] = {{19.5f, 0.8f}, {19.5f, 2.6f}, {0.5f, 1.4f}, {0.5f, 3.2f}};
    CrowdAgentDebugInfo debug;
    ObstacleAvoidanceDebugData samples;
    ASSERT_TRUE(samples.Init(512));
    // Debug samples are collected for agent 0 only; the run must record some of them and still
    // give the exact positions below.
    debug.idx = 0;
    debug.vod = &samples;
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_EQ(w.Add(starts[i][0], starts[i][1], params), i);
        ASSERT_TRUE(w.Request(i, goals[i][0], goals[i][1]));
    }
    for (int step = 0; step < 100; ++step)
        w.crowd.Update(kStep, &debug, nullptr);
    EXPECT_GT(samples.GetSampleCount(), 0);
    // Bit for bit: a reordered stage or a changed constant moves them.
    const float expected[4][3] = {
        {0x1.64723p+3f, 0x0p+0f, 0x1.f9e508p-2f},
        {0x1.64c7d4p+3f, 0x0p+0f, 0x1.3f3c58p+1f},
        {0x1.21ae1ep+3f, 0x0p+0f, 0x1.800064p+0f},
        {0x1.20f624p+3f, 0x0p+0f, 0x1.c22d9ap+1f},
    };
    // Hexadecimal literals hold the exact bits, so plain equality is right here. The agents have
    // already crossed over in x: agent 0 is at about 11.14 and agent 2 at about 9.05.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(w.Agent(i).npos[k], expected[i][k]) << "agent " << i << " axis " << k;
    // They get past each other.
    for (int step = 0; step < 500; ++step)
        w.crowd.Update(kStep, nullptr, nullptr);
    // In all 600 steps make 20 units of time, while 19 units of floor at speed 3.5 take about 5.4,
    // which leaves ample room for delays from avoidance.
    for (int i = 0; i < 4; ++i)
    {
        const float goal[3] = {goals[i][0], 0.0f, goals[i][1]};
        EXPECT_LT(Dist2D(w.Agent(i).npos, goal), 0.5f) << i;
    }
}
