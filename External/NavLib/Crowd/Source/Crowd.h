#pragma once

#include <cstdint>

#include "External/NavLib/Crowd/Source/ObstacleAvoidance.h"
#include "External/NavLib/Crowd/Source/PathCorridor.h"
#include "External/NavLib/Crowd/Source/PathQueue.h"
#include "External/NavLib/Crowd/Source/ProximityGrid.h"
#include "External/NavLib/Mesh/Source/NavMeshQuery.h"

class NavContext;

constexpr int kCrowdMaxNeighbours = 8;
constexpr int kCrowdMaxCorners = 4;
constexpr int kCrowdMaxObstacleAvoidanceParams = 8;
constexpr int kCrowdMaxTempPath = 32;
constexpr int kCrowdMaxPathResult = 256;

// Update flags of an agent.
constexpr std::uint8_t kCrowdAnticipateTurns = 1;
// Also enables the neighbour search and the local boundary.
constexpr std::uint8_t kCrowdObstacleAvoidance = 2;
constexpr std::uint8_t kCrowdSeparation = 4;
constexpr std::uint8_t kCrowdOptimizeVisibility = 8;
constexpr std::uint8_t kCrowdOptimizeTopology = 0x10;
constexpr std::uint8_t kCrowdAutoTraverseOffMesh = 0x20;

enum CrowdAgentState : std::uint8_t
{
    kCrowdAgentInvalid = 0,
    kCrowdAgentWalking = 1,
    kCrowdAgentOffMesh = 2,
    kCrowdAgentWaitingOffMesh = 3,
};

struct CrowdNeighbour
{
    int idx;
    float dist;
};

struct CrowdAgentParams
{
    float radius = 0.0f;
    float height = 0.0f;
    float maxAcceleration = 0.0f;
    float maxSpeed = 0.0f;
    std::uint8_t updateFlags = 0;
    std::uint8_t obstacleAvoidanceType = 0;
    std::uint8_t unused[2] = {0, 0};
    std::uint32_t walkableMask = 0xFFFFFFFFu;
    void* userData = nullptr;
};

struct CrowdAgent
{
    PathCorridor corridor;
    LocalBoundary boundary;
    CrowdAgentParams params;
    CrowdNeighbour neis[kCrowdMaxNeighbours];
    int nneis = 0;
    PolyRef cornerPolys[kCrowdMaxCorners];
    float cornerVerts[kCrowdMaxCorners * 3];
    std::uint8_t cornerFlags[kCrowdMaxCorners];
    int ncorners = 0;
    float npos[3] = {0.0f, 0.0f, 0.0f};
    float disp[3] = {0.0f, 0.0f, 0.0f};
    float dvel[3] = {0.0f, 0.0f, 0.0f};
    float vel[3] = {0.0f, 0.0f, 0.0f};
    float nvel[3] = {0.0f, 0.0f, 0.0f};
    // The previous position during the update, then the velocity actually moved.
    float mvel[3] = {0.0f, 0.0f, 0.0f};
    float clearance = 0.0f;
    float topologyOptTime = 0.0f;
    float desiredSpeed = 0.0f;
    std::uint8_t state = kCrowdAgentInvalid;
    std::uint8_t active = 0;
    std::uint8_t stopped = 0;
    std::uint8_t immediate = 0;
    std::uint8_t hasRequest = 0;
};

// An agent's traversal of an off-mesh connection.
struct CrowdAgentAnimation
{
    float initPos[3];
    float startPos[3];
    float endPos[3];
    PolyRef polyRef;
    float t;
    float tmax;
    std::uint8_t active;
};

// What one update records for the traced agent.
struct CrowdAgentDebugInfo
{
    int idx = -1;
    float optStart[3] = {0.0f, 0.0f, 0.0f};
    float optEnd[3] = {0.0f, 0.0f, 0.0f};
    ObstacleAvoidanceDebugData* vod = nullptr;
};

// Every navigation agent of a scene over one mesh: agent slots, move requests answered through
// an asynchronous path queue, neighbours from a proximity grid, and the per-frame step that
// steers, avoids, integrates and moves them. Main thread only.
class Crowd
{
public:
    enum MoveRequestState : std::uint8_t
    {
        kRequestFailed = 0,
        kRequestValid = 1,
        kRequestRequesting = 2,
        kRequestWaitingForPath = 3,
        kRequestAdjust = 4,
    };
    struct MoveRequest
    {
        std::uint8_t state;
        int idx;
        PolyRef ref;
        float pos[3];
        PathQueue::Handle pathqRef;
        PolyRef aref;
        float apos[3];
        PolyRef temp[kCrowdMaxTempPath];
        int ntemp;
    };

    Crowd() = default;
    ~Crowd();
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    void Purge();
    bool Init(int maxAgents, float maxAgentRadius, TiledNavMesh* mesh, int pathIterationsPerUpdate);
    // All or nothing; false when not larger than the capacity.
    bool Resize(int newCapacity);

    int AddAgent(const float* pos, const CrowdAgentParams& params);
    void RemoveAgent(int idx);
    void UpdateAgentParameters(int idx, const CrowdAgentParams& params);

    // Null above the last set.
    const ObstacleAvoidanceParams* GetObstacleAvoidanceParams(int idx) const;
    void SetObstacleAvoidanceParams(int idx, const ObstacleAvoidanceParams& params);

    int GetAgentCount() const { return m_MaxAgents; }
    const CrowdAgent* GetAgent(int idx) const;
    // The agent with its corridor forced stale.
    CrowdAgent* GetEditableAgent(int idx);
    const CrowdAgentAnimation* GetAgentAnimation(int idx) const;
    const CrowdAgentAnimation* GetAgentAnimationOf(const CrowdAgent* agent) const;
    int GetAgentIndex(const CrowdAgent* agent) const { return static_cast<int>(agent - m_Agents); }
    int GetActiveAgents(CrowdAgent** agents, int maxAgents);
    // The agent's filter with its walkable mask and clearance copied in.
    const QueryFilter* GetAgentFilter(const CrowdAgent* agent);
    QueryFilter* GetEditableAgentFilter(int idx);

    bool RequestMoveTarget(int idx, PolyRef ref, const float* pos);
    bool AdjustMoveTarget(int idx, PolyRef ref, const float* pos);
    void ResetMoveTarget(int idx);
    void SetAgentPath(int idx, const float* target, const PolyRef* path, int count, bool partial);

    void StopAgent(int idx);
    void ResumeAgent(int idx);
    void SetAgentVelocity(int idx, const float* vel);
    void SetAgentPosition(int idx, const float* npos);
    void MoveAgent(int idx, const float* pos);
    const float* GetAgentSteeringTarget(const CrowdAgent* agent) const;
    void CompleteOffMeshLink(int idx);

    void Update(float dt, CrowdAgentDebugInfo* debug, NavContext* context);

    const float* GetQueryExtents() const { return m_Ext; }
    float GetMaxAgentRadius() const { return m_MaxAgentRadius; }
    int GetVelocitySampleCount() const { return m_VelocitySampleCount; }
    const ProximityGrid* GetGrid() const { return m_Grid; }
    const PathQueue* GetPathQueue() const { return &m_PathQueue; }
    const NavMeshQuery* GetNavMeshQuery() const { return m_NavQuery; }
    TiledNavMesh* GetNavMesh() const { return m_Mesh; }
    int GetMoveRequestCount() const { return m_MoveRequestCount; }
    const MoveRequest* GetMoveRequests() const { return m_MoveRequests; }

    // Neighbours by testing every pair instead of the grid, for benchmarks.
    void SetBruteForceNeighboursForTest(bool on) { m_BruteForceNeighbours = on; }
    // The neighbour search of Update alone (the grid filled, each avoiding agent's neighbours
    // found), for benchmarks; the number of neighbours found.
    int FindAllNeighboursForTest();

private:
    MoveRequest* FindMoveRequest(int idx);
    MoveRequest* AppendMoveRequest(int idx);
    void MarkMoveRequested(CrowdAgent& agent);
    void UpdateMoveRequests();
    void UpdateTopologyOptimization(CrowdAgent** agents, int count, float dt);
    void FindNeighbours(CrowdAgent& agent, int self, CrowdAgent** agents, int count, float heightLimit);
    // Fills the grid, then the neighbours of every agent that avoids others.
    void FindAllNeighbours(CrowdAgent** agents, int count);
    void CheckPathValidity(CrowdAgent** agents, int count);
    float GetDistanceToGoal(const CrowdAgent& agent, float range) const;

    int m_MaxAgents = 0;
    int m_MaxPathIterations = 0;
    CrowdAgent* m_Agents = nullptr;
    CrowdAgent** m_ActiveAgents = nullptr;
    CrowdAgentAnimation* m_AgentAnimations = nullptr;
    QueryFilter* m_Filters = nullptr;
    PathQueue m_PathQueue;
    ObstacleAvoidanceParams m_ObstacleQueryParams[kCrowdMaxObstacleAvoidanceParams];
    ObstacleAvoidanceQuery* m_ObstacleQuery = nullptr;
    ProximityGrid* m_Grid = nullptr;
    PolyRef* m_PathResult = nullptr;
    float m_Ext[3] = {0.0f, 0.0f, 0.0f};
    float m_MaxAgentRadius = 0.0f;
    int m_VelocitySampleCount = 0;
    MoveRequest* m_MoveRequests = nullptr;
    int m_MoveRequestCount = 0;
    NavMeshQuery* m_NavQuery = nullptr;
    TiledNavMesh* m_Mesh = nullptr;
    bool m_BruteForceNeighbours = false;
};
