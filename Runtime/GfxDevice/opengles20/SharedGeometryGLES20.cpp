/*
 * Packs small meshes into shared vertex and index buffers. Place tries the pages of the same
 * layout key and stride from newest to oldest, then makes a new page. Within a page, Allocate
 * settles both capacities first, grows the buffers, has the present members write their data
 * again, and then takes the ranges. Two range allocators count elements while the GL buffers hold
 * the bytes, so an allocator and its buffer must grow together. When the context is lost, Orphan
 * drops the GL names and tells the members.
 */
#include "Runtime/GfxDevice/opengles20/SharedGeometryGLES20.h"

#include "Platform/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"

#include <algorithm>

namespace
{
constexpr std::size_t kMaxPageBytes = 1024 * 1024;
constexpr std::size_t kFirstPageBytes = 64 * 1024;
// Moved indices must stay 16-bit.
constexpr std::uint32_t kMaxPageVertices = 65536;
constexpr std::uint32_t kMaxPageIndices = kMaxPageBytes / 2;
// This comes to 16384 indices, or 32 KiB at two bytes each; the limit above is 524288 indices, or
// 1 MiB.
constexpr std::uint32_t kFirstPageIndices = kFirstPageBytes / 4;

// The smaller of the 16-bit index limit and the byte limit: stride 32 gives 32768 vertices, while
// stride 12 would give 87381 and is cut to 65536. The stride must be positive, which Place checks.
std::uint32_t MaxVertices(int stride)
{
    return static_cast<std::uint32_t>(std::min<std::size_t>(kMaxPageVertices, kMaxPageBytes / stride));
}

// The capacity that gives count elements a free run: the present one when it has one, else
// doublings (from first) whose added tail joins the free run at the end; false beyond max.
bool CapacityFor(const GeometryRangeAllocatorGLES20& ranges, std::uint32_t count, std::uint32_t first,
                 std::uint32_t max, std::uint32_t& outCapacity)
{
    const std::uint32_t current = ranges.GetCapacity();
    outCapacity = current;
    // A new page has capacity 0, and a request for 0 elements would pass the second test; the
    // first one makes it go on and get real storage.
    if (current > 0 && ranges.GetLargestFree() >= count)
        return true;
    const std::uint32_t tail = ranges.GetTailFree();
    std::uint32_t capacity = std::max(current, std::min(first, max));
    // With current 2048, tail 100 and count 3000, 4096 gives 2048 + 100, which is too little, and
    // 8192 gives 6144 + 100, which is enough. The capacity never starts below current, so the
    // unsigned subtraction cannot wrap.
    while (capacity - current + tail < count || capacity == 0)
    {
        if (capacity >= max)
            return false;
        capacity = std::min(capacity * 2, max);
    }
    outCapacity = capacity;
    return true;
}
} // namespace

// Takes the front of the lowest run that is long enough: 20 out of {100, 50} returns 100 and
// leaves {120, 30}. On failure outFirst is left as it was.
bool GeometryRangeAllocatorGLES20::Allocate(std::uint32_t count, std::uint32_t& outFirst)
{
    // An empty request succeeds without holding a range; Free ignores a count of 0 to match.
    if (count == 0)
    {
        outFirst = 0;
        return true;
    }
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        if (it->second < count)
            continue;
        outFirst = it->first;
        it->first += count;
        it->second -= count;
        if (it->second == 0)
            m_Free.erase(it);
        m_Used += count;
        return true;
    }
    return false;
}

// The range must be one that Allocate handed out and that is still held, as overlaps are not
// checked. With {0, 10} and {20, 5} free, freeing 10 elements at 10 touches both neighbours and
// leaves the single run {0, 25}.
void GeometryRangeAllocatorGLES20::Free(std::uint32_t first, std::uint32_t count)
{
    if (count == 0)
        return;
    m_Used -= count;
    auto next = std::lower_bound(m_Free.begin(), m_Free.end(), std::pair{first, 0u});
    const bool joinsNext = next != m_Free.end() && first + count == next->first;
    const bool joinsPrevious = next != m_Free.begin() && std::prev(next)->first + std::prev(next)->second == first;
    if (joinsPrevious && joinsNext)
    {
        // The next run's length has to be added before the erase, which invalidates the iterator.
        std::prev(next)->second += count + next->second;
        m_Free.erase(next);
    }
    else if (joinsPrevious)
        std::prev(next)->second += count;
    else if (joinsNext)
    {
        next->first = first;
        next->second += count;
    }
    else
        m_Free.insert(next, {first, count});
}

// The added part goes through Free so that it merges with a free run at the old end: growing from
// 2048 to 4096 turns {2000, 48} into {2000, 2096}.
void GeometryRangeAllocatorGLES20::Grow(std::uint32_t capacity)
{
    if (capacity <= m_Capacity)
        return;
    const std::uint32_t added = capacity - m_Capacity;
    const std::uint32_t start = m_Capacity;
    m_Capacity = capacity;
    m_Used += added; // Free takes it off again
    Free(start, added);
}

std::uint32_t GeometryRangeAllocatorGLES20::GetTailFree() const
{
    // The list is sorted and touching runs are merged, so the last entry is the one that can reach
    // the capacity.
    if (m_Free.empty() || m_Free.back().first + m_Free.back().second != m_Capacity)
        return 0;
    return m_Free.back().second;
}

std::uint32_t GeometryRangeAllocatorGLES20::GetLargestFree() const
{
    std::uint32_t largest = 0;
    for (const auto& range : m_Free)
        largest = std::max(largest, range.second);
    return largest;
}

SharedGeometryPageGLES20::SharedGeometryPageGLES20(SharedGeometryGLES20* pool, std::uint32_t layoutKey, int stride)
    : m_Pool(pool), m_LayoutKey(layoutKey), m_Stride(stride)
{
}

// The pool has to drop its pointer before the page is gone. An orphaned page skips the deletes,
// because its names belonged to the lost context and could now stand for other objects.
SharedGeometryPageGLES20::~SharedGeometryPageGLES20()
{
    if (m_Pool != nullptr)
        m_Pool->Forget(*this);
    if (m_Orphaned)
        return;
    m_Arrays.ForEach([](GLuint array) { DeleteVertexArrayGLES20(array); });
    m_Arrays.clear();
    const GLuint buffers[2] = {m_VertexBuffer, m_IndexBuffer};
    if (m_VertexBuffer != 0 || m_IndexBuffer != 0)
        DeleteBuffersGLES20(2, buffers);
}

void SharedGeometryPageGLES20::CreateBuffers()
{
    GLuint buffers[2] = {};
    GL().GenBuffers(2, buffers);
    m_VertexBuffer = buffers[0];
    m_IndexBuffer = buffers[1];
}

// BufferData with a null pointer replaces the storage and discards the contents, so the caller
// must refill the members. The buffer name stays the same. The prefix comes on top of the
// capacity, in front of vertex 0.
void SharedGeometryPageGLES20::GrowVertices(std::uint32_t capacity)
{
    m_Vertices.Grow(capacity);
    BindBufferGLES20(GL_ARRAY_BUFFER, m_VertexBuffer);
    GL().BufferData(GL_ARRAY_BUFFER,
                    static_cast<GLsizeiptr>(kVertexDataPrefixGLES20 + static_cast<std::size_t>(capacity) * m_Stride),
                    nullptr, GL_STATIC_DRAW);
    BindBufferGLES20(GL_ARRAY_BUFFER, 0);
}

void SharedGeometryPageGLES20::GrowIndices(std::uint32_t capacity)
{
    m_Indices.Grow(capacity);
    // A bound vertex array object would take this element buffer for its own.
    UnbindVertexArrayGLES20();
    BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
    GL().BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(static_cast<std::size_t>(capacity) * 2), nullptr,
                    GL_STATIC_DRAW);
    BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void SharedGeometryPageGLES20::RefillMembers()
{
    for (GLES2VBO* member : m_Members)
        member->RefillSharedRanges();
}

// Both capacities are worked out before anything changes, so a page that is too full for either
// range refuses with its buffers and members untouched.
bool SharedGeometryPageGLES20::Allocate(GLES2VBO& member, std::uint32_t vertexCount, std::uint32_t indexCount,
                                        std::uint32_t& firstVertex, std::uint32_t& firstIndex)
{
    if (m_Orphaned)
        return false;
    const std::uint32_t maxVertices = MaxVertices(m_Stride);
    const std::uint32_t firstVertices =
        static_cast<std::uint32_t>(std::min<std::size_t>(maxVertices, kFirstPageBytes / m_Stride));
    std::uint32_t vertexCapacity = 0;
    std::uint32_t indexCapacity = 0;
    if (!CapacityFor(m_Vertices, vertexCount, firstVertices, maxVertices, vertexCapacity) ||
        !CapacityFor(m_Indices, indexCount, kFirstPageIndices, kMaxPageIndices, indexCapacity))
        return false;
    if (m_VertexBuffer == 0)
        CreateBuffers();
    if (m_VertexBuffer == 0 || m_IndexBuffer == 0)
        return false;
    // This must be read before the Grow calls, which raise the capacities it compares with. One
    // grown buffer is enough to require a refill.
    const bool grown = vertexCapacity > m_Vertices.GetCapacity() || indexCapacity > m_Indices.GetCapacity();
    if (vertexCapacity > m_Vertices.GetCapacity())
        GrowVertices(vertexCapacity);
    if (indexCapacity > m_Indices.GetCapacity())
        GrowIndices(indexCapacity);
    // A grown buffer holds nothing: everyone already here writes their ranges again.
    if (grown)
        RefillMembers();
    // These results need no test, since CapacityFor has already made sure of a long enough run in
    // both allocators.
    m_Vertices.Allocate(vertexCount, firstVertex);
    m_Indices.Allocate(indexCount, firstIndex);
    // The newcomer joins after the refill, which would otherwise ask it to write ranges it does
    // not have yet.
    m_Members.push_back(&member);
    return true;
}

// For a mesh that is already a member, so the member list stays as it is. Growth replaces the
// index storage, and the members are refilled before the new range is taken.
bool SharedGeometryPageGLES20::AllocateIndices(std::uint32_t indexCount, std::uint32_t& firstIndex)
{
    std::uint32_t capacity = 0;
    if (m_Orphaned || m_IndexBuffer == 0 ||
        !CapacityFor(m_Indices, indexCount, kFirstPageIndices, kMaxPageIndices, capacity))
        return false;
    if (capacity > m_Indices.GetCapacity())
    {
        GrowIndices(capacity);
        RefillMembers();
    }
    return m_Indices.Allocate(indexCount, firstIndex);
}

void SharedGeometryPageGLES20::FreeIndices(std::uint32_t firstIndex, std::uint32_t indexCount)
{
    m_Indices.Free(firstIndex, indexCount);
}

// Gives back both ranges and fills the member's slot with the last entry, as the order of members
// carries no meaning. The buffers keep their size, and the page is not deleted here.
void SharedGeometryPageGLES20::Leave(GLES2VBO& member, std::uint32_t firstVertex, std::uint32_t vertexCount,
                                     std::uint32_t firstIndex, std::uint32_t indexCount)
{
    m_Vertices.Free(firstVertex, vertexCount);
    m_Indices.Free(firstIndex, indexCount);
    const auto found = std::find(m_Members.rbegin(), m_Members.rend(), &member);
    if (found != m_Members.rend())
    {
        *found = m_Members.back();
        m_Members.pop_back();
    }
}

// Vertex 100 at stride 32 starts 3200 bytes after the prefix. An orphaned page has no buffer name,
// so the upload is skipped.
void SharedGeometryPageGLES20::UploadVertices(std::uint32_t firstVertex, const std::uint8_t* vertexBytes,
                                              std::size_t bytes)
{
    if (m_VertexBuffer == 0 || bytes == 0)
        return;
    BindBufferGLES20(GL_ARRAY_BUFFER, m_VertexBuffer);
    GL().BufferSubData(GL_ARRAY_BUFFER,
                       static_cast<GLintptr>(kVertexDataPrefixGLES20 + static_cast<std::size_t>(firstVertex) * m_Stride),
                       static_cast<GLsizeiptr>(bytes), vertexBytes);
    BindBufferGLES20(GL_ARRAY_BUFFER, 0);
}

void SharedGeometryPageGLES20::UploadIndices(std::uint32_t firstIndex, std::uint32_t firstVertex,
                                             const std::uint16_t* indices, std::uint32_t count)
{
    if (m_IndexBuffer == 0 || count == 0)
        return;
    // Indices 0, 1, 2 of a mesh at vertex 500 are stored as 500, 501, 502. The sum fits 16 bits as
    // long as it names a vertex of the page, whose last possible one is 65535.
    m_MovedIndices.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
        m_MovedIndices[i] = static_cast<std::uint16_t>(indices[i] + firstVertex);
    UnbindVertexArrayGLES20();
    BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
    GL().BufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(static_cast<std::size_t>(firstIndex) * 2),
                       static_cast<GLsizeiptr>(static_cast<std::size_t>(count) * 2), m_MovedIndices.data());
    BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The flag is set first, so the page already refuses new ranges when the members are told.
// OnSharedPageLost must not add or remove members, because the list is being walked.
void SharedGeometryPageGLES20::Orphan()
{
    if (m_Orphaned)
        return;
    m_Orphaned = true;
    m_VertexBuffer = m_IndexBuffer = 0;
    m_Arrays.clear();
    if (m_Pool != nullptr)
        m_Pool->Forget(*this);
    m_Pool = nullptr;
    for (GLES2VBO* member : m_Members)
        member->OnSharedPageLost();
}

// Clearing each page's pool pointer keeps its destructor from calling Forget on a pool that no
// longer exists.
SharedGeometryGLES20::~SharedGeometryGLES20()
{
    // Pages live on with their members; they no longer take newcomers.
    for (SharedGeometryPageGLES20* page : m_Pages)
        page->DetachFromPool();
}

// A page that is not listed is ignored. Erasing in place keeps the creation order that the search
// in Place relies on.
void SharedGeometryGLES20::Forget(SharedGeometryPageGLES20& page)
{
    const auto found = std::find(m_Pages.begin(), m_Pages.end(), &page);
    if (found != m_Pages.end())
        m_Pages.erase(found);
}

SharedGeometryPageGLES20* SharedGeometryGLES20::Place(GLES2VBO& member, std::uint32_t layoutKey, int stride,
                                                      std::uint32_t vertexCount, std::uint32_t indexCount,
                                                      std::uint32_t& firstVertex, std::uint32_t& firstIndex)
{
    // The stride is a divisor in the page's capacity limits, so 0 must be stopped here.
    if (stride <= 0)
        return nullptr;
    // Newest first: a scene's meshes fill one page after another.
    for (auto it = m_Pages.rbegin(); it != m_Pages.rend(); ++it)
    {
        SharedGeometryPageGLES20* page = *it;
        if (page->GetLayoutKey() == layoutKey && page->GetStride() == stride &&
            page->Allocate(member, vertexCount, indexCount, firstVertex, firstIndex))
            return page;
    }
    auto* page = new SharedGeometryPageGLES20(this, layoutKey, stride);
    // The page is listed before it is tried; if even an empty page cannot hold the mesh, deleting
    // it takes it off the list again through Forget.
    m_Pages.push_back(page);
    if (!page->Allocate(member, vertexCount, indexCount, firstVertex, firstIndex))
    {
        delete page;
        return nullptr;
    }
    return page;
}
