#pragma once

#include <cstdint>

#include "External/NavLib/Mesh/Source/NavMeshQuery.h"

// Path searches spread over frames: up to 8 requests run in turn from the queue's head within a
// shared iteration budget; a finished result is kept for two updates after it is done.
class PathQueue
{
public:
    static constexpr int kMaxQueue = 8;
    static constexpr int kMaxKeepAlive = 2;
    using Handle = std::uint32_t;

    PathQueue() = default;
    ~PathQueue();
    PathQueue(const PathQueue&) = delete;
    PathQueue& operator=(const PathQueue&) = delete;

    bool Init(int maxPathSize, int maxSearchNodes, const TiledNavMesh* mesh);
    // 0 when every entry is taken.
    Handle Request(PolyRef startRef, PolyRef endRef, const float* startPos, const float* endPos,
                   const QueryFilter* filter);
    void Update(int maxIterations);
    // Failure for a handle that is not queued.
    NavStatus GetRequestStatus(Handle handle) const;
    // Frees the entry.
    NavStatus GetPathResult(Handle handle, PolyRef* path, int* pathCount, int maxPath);
    // Queued requests point at their agents' filters: when those move to a new array, the
    // requests follow them to the same index.
    void RebaseFilters(const QueryFilter* oldFilters, int count, const QueryFilter* newFilters);

    const NavMeshQuery* GetNavQuery() const { return m_NavQuery; }
    int GetQueueHead() const { return m_QueueHead; }
    Handle GetNextHandle() const { return m_NextHandle; }
    void SetNextHandleForTest(Handle handle) { m_NextHandle = handle; }

private:
    struct Entry
    {
        Handle ref = 0;
        float startPos[3] = {0.0f, 0.0f, 0.0f};
        float endPos[3] = {0.0f, 0.0f, 0.0f};
        PolyRef startRef = 0;
        PolyRef endRef = 0;
        PolyRef* path = nullptr;
        int pathCount = 0;
        NavStatus status = 0;
        int keepAlive = 0;
        const QueryFilter* filter = nullptr;
    };

    void Purge();

    Entry m_Queue[kMaxQueue];
    Handle m_NextHandle = 1;
    int m_MaxPathSize = 0;
    int m_QueueHead = 0;
    NavMeshQuery* m_NavQuery = nullptr;
};
