#pragma once

#include "External/NavLib/Crowd/Source/NavContext.h"

#include <vector>

class Crowd;
class HeightMeshQuery;
class NavMeshQuery;
class TiledNavMesh;
struct CrowdAgentDebugInfo;
struct HeightmapData;

// What the crowd manager asks of the component behind a crowd agent (the agent parameters' user
// data points at one).
class CrowdMember
{
public:
    virtual ~CrowdMember() = default;
    // Leaves the crowd; the member is no longer on a mesh.
    virtual void RemoveFromUpdateLists() = 0;
    // Applies the crowd step's result after every update.
    virtual void UpdateState(float dt) = 0;
};

// The context the crowd step reports to: both flags set, every report dropped.
class TovakContext : public NavContext
{
public:
    TovakContext() : NavContext(true, true) {}
};

// The engine's single crowd: built for the mesh the level's settings hand over, dropped when that
// mesh goes, stepped once a frame. Owns the height query the crowd's query uses. Main thread only.
class CrowdManager
{
public:
    CrowdManager() = default;
    ~CrowdManager();
    CrowdManager(const CrowdManager&) = delete;
    CrowdManager& operator=(const CrowdManager&) = delete;

    Crowd* GetCrowd() const { return m_Crowd; }
    // Null without a crowd.
    NavMeshQuery* GetNavMeshQuery() const;
    TiledNavMesh* GetNavMesh() const;
    HeightMeshQuery* GetHeightQuery() const { return m_HeightQuery; }

    // Builds the crowd for the mesh, or clears it for null.
    void SetNavMesh(TiledNavMesh* mesh, const std::vector<HeightmapData>* heightmaps);
    // Before a mesh is destroyed: the crowd's members leave when the crowd runs on it.
    void InvalidateNavMesh(const TiledNavMesh* mesh);
    void UpdateLayerCost(int layer, float cost);
    void Update();
    // One step of dt; what Update does with the frame's time.
    void UpdateWithDeltaTime(float dt);

private:
    void RemoveAllMembers();

    Crowd* m_Crowd = nullptr;
    CrowdAgentDebugInfo* m_DebugInfo = nullptr;
    HeightMeshQuery* m_HeightQuery = nullptr;
};

void CreateCrowdManager();
void DestroyCrowdManager();
// Null before CreateCrowdManager and after DestroyCrowdManager.
CrowdManager* GetCrowdManager();
// The player loop's crowd step: the manager's Update when there is one.
void UpdateCrowdManager();
void InstallCrowdManagerLoopHook();
