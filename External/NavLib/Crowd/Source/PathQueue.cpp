/*
 * Runs path searches a little at a time on one query object of its own. A request takes a free
 * slot and gets a handle; updates carry one slot's search from start to final path before stepping
 * the next; the owner polls by handle and fetches the result, which frees the slot. A slot is free
 * when its ref is 0, and it keeps its path buffer for the next request.
 */
#include "External/NavLib/Crowd/Source/PathQueue.h"

#include <cstdint>
#include <cstring>

#include "External/NavLib/Mesh/Source/NavAlloc.h"
#include "External/NavLib/Mesh/Source/NavMath.h"

PathQueue::~PathQueue()
{
    Purge();
}

// The handle counter is not reset, so handles from before a new Init match no later request until
// the counter wraps.
void PathQueue::Purge()
{
    NavMeshQuery::Destroy(m_NavQuery);
    m_NavQuery = nullptr;
    for (Entry& entry : m_Queue)
    {
        NavFree(entry.path);
        entry = Entry();
    }
}

bool PathQueue::Init(int maxPathSize, int maxSearchNodes, const TiledNavMesh* mesh)
{
    Purge();
    if (maxPathSize <= 0)
        return false;
    m_NavQuery = NavMeshQuery::Create();
    if (m_NavQuery == nullptr || NavStatusFailed(m_NavQuery->Init(mesh, maxSearchNodes)))
        return false;
    m_MaxPathSize = maxPathSize;
    for (Entry& entry : m_Queue)
    {
        entry.path = static_cast<PolyRef*>(NavAlloc(sizeof(PolyRef) * static_cast<std::size_t>(maxPathSize)));
        if (entry.path == nullptr)
            return false;
    }
    m_QueueHead = 0;
    return true;
}

// The filter is held by address, so it must stay in place until its search is done or
// RebaseFilters redirects it. Status 0 marks a search not yet started.
PathQueue::Handle PathQueue::Request(PolyRef startRef, PolyRef endRef, const float* startPos, const float* endPos,
                                     const QueryFilter* filter)
{
    for (Entry& entry : m_Queue)
    {
        if (entry.ref != 0 || entry.path == nullptr)
            continue;
        // 0 means no handle, so the counter goes from 4294967295 past 0 to 1.
        const Handle handle = m_NextHandle++;
        if (m_NextHandle == 0)
            m_NextHandle = 1;
        entry.ref = handle;
        VectorCopy(entry.startPos, startPos);
        VectorCopy(entry.endPos, endPos);
        entry.startRef = startRef;
        entry.endRef = endRef;
        entry.status = 0;
        entry.pathCount = 0;
        entry.filter = filter;
        entry.keepAlive = 0;
        return handle;
    }
    return 0;
}

void PathQueue::Update(int maxIterations)
{
    if (m_NavQuery == nullptr)
        return;
    int budget = maxIterations;
    for (int i = 0; i < kMaxQueue; ++i)
    {
        Entry& entry = m_Queue[m_QueueHead % kMaxQueue];
        if (entry.ref == 0)
        {
            ++m_QueueHead;
            continue;
        }
        if (NavStatusFailed(entry.status) || NavStatusSucceeded(entry.status))
        {
            // Kept a little while for its owner to fetch.
            if (++entry.keepAlive > kMaxKeepAlive)
            {
                // Two visits raise the count to 1 and 2; the third frees the slot, and its handle
                // then reads as failure.
                entry.ref = 0;
                entry.status = 0;
            }
            ++m_QueueHead;
            continue;
        }
        if (entry.status == 0)
            entry.status = m_NavQuery->InitSlicedFindPath(entry.startRef, entry.endRef, entry.startPos, entry.endPos,
                                                          entry.filter);
        if (NavStatusInProgress(entry.status))
        {
            int done = 0;
            entry.status = m_NavQuery->UpdateSlicedFindPath(budget, &done);
            budget -= done;
        }
        if (NavStatusSucceeded(entry.status))
            entry.status = m_NavQuery->FinalizeSlicedFindPath(entry.path, &entry.pathCount, m_MaxPathSize);
        // With the budget spent the head stays put: the query holds a single search, so the next
        // update must resume this entry before starting another.
        if (budget <= 0)
            break;
        ++m_QueueHead;
    }
}

NavStatus PathQueue::GetRequestStatus(Handle handle) const
{
    // Free slots have ref 0, so without the test a 0 handle would match one.
    for (const Entry& entry : m_Queue)
        if (handle != 0 && entry.ref == handle)
            return entry.status;
    return kNavFailure;
}

// Only the detail bits of the stored status are passed on, joined with success, so the outcome has
// to be read through GetRequestStatus first.
NavStatus PathQueue::GetPathResult(Handle handle, PolyRef* path, int* pathCount, int maxPath)
{
    for (Entry& entry : m_Queue)
    {
        if (handle == 0 || entry.ref != handle)
            continue;
        const NavStatus details = entry.status & kNavDetailMask;
        entry.ref = 0;
        entry.status = 0;
        const int n = entry.pathCount < maxPath ? entry.pathCount : maxPath;
        if (n > 0)
            std::memcpy(path, entry.path, sizeof(PolyRef) * static_cast<std::size_t>(n));
        *pathCount = n > 0 ? n : 0;
        return details | kNavSuccess;
    }
    return kNavFailure;
}

void PathQueue::RebaseFilters(const QueryFilter* oldFilters, int count, const QueryFilter* newFilters)
{
    if (oldFilters == nullptr)
        return;
    // Compared as addresses: a filter may lie in another array.
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(oldFilters);
    const std::uintptr_t end = begin + sizeof(QueryFilter) * static_cast<std::size_t>(count);
    // A filter at index 3 of the old array maps to index 3 of the new one; null or an address
    // outside the old range comes back unchanged.
    const auto rebased = [&](const QueryFilter* filter) {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(filter);
        return filter != nullptr && address >= begin && address < end
                   ? newFilters + (address - begin) / sizeof(QueryFilter)
                   : filter;
    };
    for (Entry& entry : m_Queue)
        entry.filter = rebased(entry.filter);
    // The search under way reads its filter on every step too.
    if (m_NavQuery != nullptr)
        m_NavQuery->RebaseSlicedFilter(rebased(m_NavQuery->GetSlicedFilter()));
}
