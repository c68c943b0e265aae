#pragma once

#include <cstdint>

#include "External/NavLib/Mesh/Source/NavMeshQuery.h"

// The polygons an agent follows from the one under its position to the one under its target.
// Both ends move; the path is trimmed, extended and shortened in place, and yields the next
// corners to steer toward.
class PathCorridor
{
public:
    static constexpr std::uint8_t kValid = 1;
    static constexpr std::uint8_t kPartial = 2;

    PathCorridor() = default;
    ~PathCorridor();
    PathCorridor(const PathCorridor&) = delete;
    PathCorridor& operator=(const PathCorridor&) = delete;
    // The path buffer changes hands: one corridor owns it at any time.
    PathCorridor(PathCorridor&& other) noexcept { Swap(other); }
    PathCorridor& operator=(PathCorridor&& other) noexcept
    {
        Swap(other);
        return *this;
    }
    void Swap(PathCorridor& other) noexcept;
    // Frees the path; the corridor is empty until the next Init.
    void Release();

    // False when the path cannot be allocated.
    bool Init(const TiledNavMesh* mesh, int maxPath);
    void Reset(PolyRef ref, const float* pos);
    void SetCorridor(const float* target, const PolyRef* path, int count, bool partial);
    void SetFlag(bool on, std::uint8_t bits) { m_Flags = static_cast<std::uint8_t>(on ? (m_Flags | bits) : (m_Flags & ~bits)); }
    void SetStamp(bool forceStale) { m_Stamp = forceStale ? 0 : m_Mesh->GetChangeCounter(); }

    int FindCorners(float* cornerVerts, std::uint8_t* cornerFlags, PolyRef* cornerPolys, int maxCorners,
                    const NavMeshQuery* query, const QueryFilter* filter) const;
    void OptimizePathVisibility(const float* next, float range, const NavMeshQuery* query, const QueryFilter* filter);
    bool OptimizePathTopology(NavMeshQuery* query, const QueryFilter* filter);
    bool MoveOverOffMeshConnection(PolyRef offMeshRef, PolyRef* refs, float* startPos, float* endPos,
                                   const NavMeshQuery* query);
    void MovePosition(const float* newPos, NavMeshQuery* query, const QueryFilter* filter);
    void MoveTargetPosition(const float* newTarget, NavMeshQuery* query, const QueryFilter* filter);
    void CollapseToTarget();

    const float* GetPos() const { return m_Pos; }
    const float* GetTarget() const { return m_Target; }
    PolyRef GetFirstPoly() const { return m_PathCount > 0 ? m_Path[0] : 0; }
    PolyRef GetLastPoly() const { return m_PathCount > 0 ? m_Path[m_PathCount - 1] : 0; }
    const PolyRef* GetPath() const { return m_Path; }
    PolyRef* GetPath() { return m_Path; }
    int GetPathCount() const { return m_PathCount; }
    int GetCapacity() const { return m_MaxPath; }
    std::uint8_t GetFlags() const { return m_Flags; }
    bool IsValid() const { return (m_Flags & kValid) != 0; }
    bool IsPartial() const { return (m_Flags & kPartial) != 0; }
    std::uint32_t GetStamp() const { return m_Stamp; }
    // Stale when forced or when the mesh's off-mesh state changed since the path was set.
    bool IsStale() const { return m_Stamp == 0 || m_Stamp != m_Mesh->GetChangeCounter(); }

private:
    float m_Pos[3] = {0.0f, 0.0f, 0.0f};
    float m_Target[3] = {0.0f, 0.0f, 0.0f};
    const TiledNavMesh* m_Mesh = nullptr;
    PolyRef* m_Path = nullptr;
    int m_PathCount = 0;
    int m_MaxPath = 0;
    std::uint8_t m_Flags = kValid;
    std::uint32_t m_Stamp = 0;
};

// The three in-place merges of a visited polygon list into a path; each answers the new count
// (the old one when the lists share no polygon).
int MergeCorridorEnd(PolyRef* path, int count, int capacity, const PolyRef* visited, int visitedCount);
int MergeCorridorStartShortcut(PolyRef* path, int count, int capacity, const PolyRef* visited, int visitedCount);
int MergeCorridorStartMoved(PolyRef* path, int count, int capacity, const PolyRef* visited, int visitedCount);

// The nearest wall segments around an agent, kept sorted by distance.
class LocalBoundary
{
public:
    static constexpr int kMaxSegments = 8;
    struct Segment
    {
        float s[6];
        float d;
        std::uint8_t wall;
    };

    LocalBoundary() { Reset(); }
    void Reset();
    void AddSegment(float distSqr, const float* segment, std::uint8_t wallFlag);
    void Update(PolyRef ref, const float* pos, float collisionRange, NavMeshQuery* query, const QueryFilter* filter);

    const float* GetCenter() const { return m_Center; }
    int GetSegmentCount() const { return m_SegmentCount; }
    const Segment& GetSegment(int i) const { return m_Segments[i]; }

private:
    float m_Center[3];
    Segment m_Segments[kMaxSegments];
    int m_SegmentCount = 0;
};
