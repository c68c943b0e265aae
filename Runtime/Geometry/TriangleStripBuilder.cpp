/*
 * Covers a triangle list with strips and joins them into one. Init must succeed first, as Build
 * walks the links it prepares. Build takes unused triangles in order of neighbour count, grows a
 * strip through each in both directions, and appends the best one to the strip buffers; JoinStrips
 * then concatenates them. The m_InStrip marks, shared by all walks, keep a triangle from being
 * used twice. Window i of a strip is vertices i to i + 2, and odd windows count as wound the other
 * way round, which is what the parity handling serves.
 */
#include "Runtime/Geometry/TriangleStripBuilder.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Geometry/RadixSorter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
constexpr size_t kFirstChunkBytes = 4096;

void* AllocateBuildMemory(size_t bytes)
{
    return AllocateWithLabel(bytes, 16, kMemGeometry, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}
} // namespace

TriangleStripBuilder::TriangleStripBuilder() : m_HasAdjacency(false), m_InStrip(nullptr), m_StripCount(0), m_JoinedLength(0)
{
}

TriangleStripBuilder::~TriangleStripBuilder()
{
    Release();
}

void TriangleStripBuilder::FreeBuildState()
{
    FreeWithLabel(m_InStrip, kMemGeometry);
    m_InStrip = nullptr;
}

void TriangleStripBuilder::Release()
{
    FreeBuildState();
    m_Adjacency.Release();
    m_HasAdjacency = false;
    m_StripLengths.Release();
    m_StripVertices.Release();
    m_JoinedStrip.Release();
    m_StripCount = 0;
    m_JoinedLength = 0;
}

bool TriangleStripBuilder::Init(const StripBuilderInput& input)
{
    Release();
    m_HasAdjacency = input.indices16 ? m_Adjacency.Init(input.indices16, input.triangleCount)
                                     : m_Adjacency.Init(input.indices, input.triangleCount);
    return m_HasAdjacency;
}

bool TriangleStripBuilder::Build(StripBuilderResult& result)
{
    if (!m_HasAdjacency)
        return false;
    const uint32_t triangleCount = m_Adjacency.GetTriangleCount();
    m_StripLengths.Init(kFirstChunkBytes);
    m_StripVertices.Init(kFirstChunkBytes);
    m_StripCount = 0;
    FreeBuildState();

    // Candidates never mark more than every triangle once; one more vertex for the winding fix.
    const size_t vertexCapacity = size_t(triangleCount) + 5;
    const size_t triangleCapacity = size_t(triangleCount) + 2;
    m_InStrip = static_cast<uint8_t*>(AllocateBuildMemory(std::max<size_t>(triangleCount, 1)));
    uint32_t* neighbourCounts = static_cast<uint32_t*>(AllocateBuildMemory(sizeof(uint32_t) * std::max<size_t>(triangleCount, 1)));
    uint32_t* work = static_cast<uint32_t*>(AllocateBuildMemory(sizeof(uint32_t) * 2 * (vertexCapacity + triangleCapacity)));
    bool ok = m_InStrip && neighbourCounts && work;

    RadixSorter sorter;
    const uint32_t* order = nullptr;
    if (ok)
    {
        std::memset(m_InStrip, 0, triangleCount);
        for (uint32_t t = 0; t < triangleCount; ++t)
        {
            const AdjacentTriangle& tri = m_Adjacency.GetTriangle(t);
            neighbourCounts[t] = uint32_t(tri.links[0] != kBorderLink) + uint32_t(tri.links[1] != kBorderLink) +
                                 uint32_t(tri.links[2] != kBorderLink);
        }
        // Least connected first: those are the ends strips can only start from.
        order = sorter.Sort(neighbourCounts, triangleCount, true).GetRanks();
        ok = triangleCount == 0 || order;
    }
    if (ok)
    {
        // Both candidates share one block: with 10 triangles the capacities are 15 and 12, so the
        // four arrays start at 0, 15, 27 and 42 of 54 elements.
        Candidate current = {work, work + vertexCapacity};
        Candidate best = {work + vertexCapacity + triangleCapacity, work + 2 * vertexCapacity + triangleCapacity};
        uint32_t total = 0;
        for (uint32_t i = 0; i < triangleCount && total < triangleCount; ++i)
        {
            const uint32_t start = order[i];
            if (m_InStrip[start])
                continue;
            // Returns the triangles newly covered. The start triangle is always among them, so
            // zero can only mean that an append failed.
            const uint32_t added = BuildBestStripFrom(start, current, best);
            if (added == 0)
            {
                ok = false;
                break;
            }
            total += added;
            ++m_StripCount;
        }
    }
    FreeWithLabel(neighbourCounts, kMemGeometry);
    FreeWithLabel(work, kMemGeometry);
    FreeBuildState();
    if (!ok)
        return false;

    const uint32_t* lengths = static_cast<const uint32_t*>(m_StripLengths.Flatten());
    const uint32_t* vertices = static_cast<const uint32_t*>(m_StripVertices.Flatten());
    if (!lengths || !vertices)
        return false;
    // The separate strips go into the result before joining, because JoinStrips reads them from
    // there and replaces them only on success.
    result.stripCount = m_StripCount;
    result.stripLengths = lengths;
    result.stripVertices = vertices;
    JoinStrips(result);
    return true;
}

// Tries the start triangle with each of its three edges as the opening pair, taken along its
// winding. Each try walks forward, reverses what it has, and walks on from the other side of the
// start triangle, which thus ends up inside the strip.
uint32_t TriangleStripBuilder::BuildBestStripFrom(uint32_t start, Candidate& current, Candidate& best)
{
    const AdjacentTriangle& tri = m_Adjacency.GetTriangle(start);
    const uint32_t edges[3][2] = {{tri.a, tri.b}, {tri.c, tri.a}, {tri.b, tri.c}};
    uint32_t bestLength = 0;
    uint32_t bestForward = 0;
    for (const auto& edge : edges)
    {
        uint32_t* vertices = current.vertices;
        uint32_t* triangles = current.triangles;
        vertices[0] = edge[0];
        vertices[1] = edge[1];
        const uint32_t forward = WalkStrip(start, edge[0], edge[1], vertices, triangles, 0);
        // After the reversal the start triangle is the last window, so the second walk can extend
        // the same arrays in place.
        std::reverse(vertices, vertices + forward);
        std::reverse(triangles, triangles + forward - 2);
        // The start triangle again, now from its other side.
        const uint32_t backward = WalkStrip(start, vertices[forward - 3], vertices[forward - 2], vertices + forward - 3,
                                            triangles + forward - 3, 1);
        // Both walks count the start triangle's three vertices: 5 forward and 4 backward give 6
        // vertices, or 4 triangles.
        const uint32_t length = forward + backward - 3;
        // Every candidate starts from the same marks: undo this one's instead of walking a copy.
        for (uint32_t i = 0; i + 2 < length; ++i)
            m_InStrip[triangles[i]] = 0;
        if (length > bestLength)
        {
            // Swapping keeps the winner's arrays from being overwritten by the next try. On equal
            // length the earlier edge wins.
            std::swap(current, best);
            bestLength = length;
            bestForward = forward;
        }
    }

    for (uint32_t i = 0; i + 2 < bestLength; ++i)
        m_InStrip[best.triangles[i]] = 1;

    // An odd forward part leaves every triangle of the candidate wound backwards.
    uint32_t* vertices = best.vertices;
    uint32_t outLength = bestLength;
    if (bestForward % 2 == 1)
    {
        // Swapping the middle vertices flips one or two triangles without extra length: 0 1 2 3
        // becomes 0 2 1 3, whose windows hold the same two triangles, each reversed.
        if (bestLength <= 4)
        {
            std::swap(vertices[1], vertices[2]);
        }
        else
        {
            // Reversal flips the winding only for an odd length. With an even length each window
            // also moves to the other parity, which cancels the flip, so the first vertex is
            // doubled to shift all windows by one: 0 1 2 3 4 5 becomes 5 5 4 3 2 1 0.
            std::reverse(vertices, vertices + bestLength);
            if ((bestLength - bestForward) % 2 == 1)
            {
                std::memmove(vertices + 1, vertices, sizeof(uint32_t) * bestLength);
                ++outLength;
            }
        }
    }
    if (!m_StripVertices.Append(vertices, sizeof(uint32_t) * outLength) ||
        !m_StripLengths.Append(&outLength, sizeof(outLength)))
        return 0;
    // Counts triangles, not windows: the doubled vertex adds a degenerate window that covers
    // nothing new.
    return bestLength - 2;
}

// Grows a strip from triangle t across the edge of its last two vertices. The caller has already
// stored a and b in vertices[0] and vertices[1]; the returned count includes them, so the
// triangles written are two fewer. Parity 0 means t is wound a -> b -> c, parity 1 the reverse.
uint32_t TriangleStripBuilder::WalkStrip(uint32_t t, uint32_t a, uint32_t b, uint32_t* vertices, uint32_t* triangles,
                                         int parity)
{
    uint32_t written = 2;
    for (;;)
    {
        const uint32_t c = m_Adjacency.OppositeVertex(t, a, b);
        vertices[written] = c;
        triangles[written - 2] = t;
        ++written;
        m_InStrip[t] = 1;

        const uint8_t edge = m_Adjacency.FindEdge(t, b, c);
        if (edge == kNoEdge)
            break;
        const uint32_t link = m_Adjacency.GetTriangle(t).links[edge];
        if (link == kBorderLink)
            break;
        parity ^= 1;
        const uint32_t next = link & kLinkTriangleMask;
        // Marked neighbours stop the walk, so it ends after at most every triangle once.
        if (m_InStrip[next])
            break;
        // Windows alternate in winding, so the shared edge must run b -> c in an even neighbour
        // and c -> b in an odd one. A neighbour wound against this one fails the test and ends the
        // strip.
        const uint8_t directed = parity == 0 ? m_Adjacency.FindDirectedEdge(next, b, c)
                                             : m_Adjacency.FindDirectedEdge(next, c, b);
        if (directed == kNoEdge)
            break;
        a = b;
        b = c;
        t = next;
    }
    return written;
}

bool TriangleStripBuilder::JoinStrips(StripBuilderResult& result)
{
    m_JoinedStrip.Init(kFirstChunkBytes);
    uint32_t joined = 0;
    bool ok = true;
    const uint32_t* vertices = result.stripVertices;
    uint32_t previousLast = 0;
    for (uint32_t s = 0; s < result.stripCount && ok; ++s)
    {
        const uint32_t* strip = vertices;
        uint32_t length = result.stripLengths[s];
        vertices += length;
        if (s > 0)
        {
            // Repeated vertices make the windows between two strips degenerate.
            const uint32_t bridge[2] = {previousLast, strip[0]};
            ok = ok && m_JoinedStrip.Append(bridge, sizeof(bridge));
            joined += 2;
            // A strip must start on an even window to keep its winding.
            if (joined % 2 == 1)
            {
                // A strip that already opens with a doubled vertex can drop one copy: its first
                // real window stood at an odd place and still does.
                if (length >= 2 && strip[0] == strip[1])
                {
                    ++strip;
                    --length;
                }
                else
                {
                    // Joining 0 1 2 and 3 4 5 gives 0 1 2 2 3 after the bridge, five vertices, so
                    // 3 is repeated once more and the second strip starts at index 6.
                    ok = ok && m_JoinedStrip.Append(strip, sizeof(uint32_t));
                    ++joined;
                }
            }
        }
        ok = ok && m_JoinedStrip.Append(strip, sizeof(uint32_t) * length);
        joined += length;
        previousLast = strip[length - 1];
    }
    const uint32_t* flattened = ok ? static_cast<const uint32_t*>(m_JoinedStrip.Flatten()) : nullptr;
    if (!flattened)
    {
        m_JoinedStrip.Release();
        return false;
    }
    // The length lives in a member because the result points at it after this call returns.
    m_JoinedLength = joined;
    result.stripCount = 1;
    result.stripLengths = &m_JoinedLength;
    result.stripVertices = flattened;
    return true;
}
