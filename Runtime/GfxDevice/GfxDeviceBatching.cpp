/*
 * Merges several meshes into one draw in two ways, each running as Begin, mesh calls, then End.
 * The static way gathers only indices into a buffer that is kept between batches, and draws them
 * from one vertex buffer under one matrix. The dynamic way transforms each mesh's vertices on the
 * CPU into a locked chunk, shifts the indices to match and draws with the identity matrix. Each
 * way keeps its progress in a file-level record, whose active flag turns mesh and End calls into
 * no-ops unless Begin succeeded. End reports the batch and its elapsed time to the frame
 * statistics.
 */
#include "Runtime/GfxDevice/GfxDeviceBatching.h"

#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Filters/Mesh/TransformVertex.h"
#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/ChannelAssigns.h"

#include <algorithm>
#include <cstring>

namespace
{
// The batches are process-wide: one at a time, on the main thread, never nested.
struct StaticBatch
{
    std::uint64_t startTicks = 0;
    ChannelAssigns channels;
    std::uint16_t* indices = nullptr; // allocated at first use and kept
    std::uint32_t indexCount = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t meshCount = 0;
    bool strip = false;
    // With the next field, the half-open vertex range the batch touches; the extreme start values
    // let the first mesh set both ends. Meshes at 100 to 150 and 400 to 420 give 100 and 420,
    // while vertexCount is 70.
    std::uint32_t lowestFirstVertex = 0xFFFFFFFFu;
    std::uint32_t highestEndVertex = 0;
    bool active = false;
};
StaticBatch s_Static;

struct DynamicBatch
{
    std::uint64_t startTicks = 0;
    ChannelAssigns channels;
    bool strip = false;
    std::uint32_t channelMask = 0;
    std::uint32_t maxVertices = 0;
    std::uint32_t maxIndices = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t meshCount = 0;
    std::uint32_t stride = 0;
    // Write pointers into the chunk locked by Begin. The buffer owns the memory, and End gives the
    // chunk back before drawing.
    std::uint8_t* vertices = nullptr;
    std::uint16_t* indices = nullptr;
    DynamicVBO* buffer = nullptr;
    bool active = false;
};
DynamicBatch s_Dynamic;

// The index shift of a dynamic batch is 16-bit.
constexpr std::uint32_t kMaxDynamicBatchVertices = 65535;

std::uint64_t NowTicks()
{
    // Seconds become nanoseconds, so 1.5 s is 1500000000 ticks.
    return static_cast<std::uint64_t>(GetMonotonicTimeSeconds() * 1e9);
}

int BatchTriangles(std::uint32_t indexCount, bool strip)
{
    // The degenerate triangles of joins and padding are counted too: two joined strips of 4
    // indices make 10 indices and count as 8 triangles. Below 2 indices the unsigned subtraction
    // would wrap, hence the 0.
    if (strip)
        return indexCount >= 2 ? static_cast<int>(indexCount - 2) : 0;
    return static_cast<int>(indexCount / 3);
}

// The source indices of a mesh range, or null when the range lies outside the data.
const std::uint16_t* SourceIndices(const IndexBufferData& data, std::uint32_t firstByte, std::uint32_t count)
{
    // Only 16-bit indices can be batched, and an odd byte offset would start in the middle of one.
    if (data.indices == nullptr || data.elementSize != 2 || (firstByte & 1) != 0)
        return nullptr;
    const std::size_t first = firstByte / 2;
    const std::size_t available = data.count > 0 ? static_cast<std::size_t>(data.count) : 0;
    // Comparing with what remains after first, rather than adding first and count, cannot
    // overflow. With 100 indices available and first at 90, a count of 10 passes and 11 fails.
    if (first > available || count > available - first)
        return nullptr;
    return static_cast<const std::uint16_t*>(data.indices) + first;
}

std::uint32_t ChannelStride(const VertexBufferData& source, int channel)
{
    // A channel's own stride wins, then the stride common to the buffer; with neither, the channel
    // is taken as a tightly packed array.
    if (source.channelStrides[channel] != 0)
        return source.channelStrides[channel];
    if (source.stride > 0)
        return static_cast<std::uint32_t>(source.stride);
    return static_cast<std::uint32_t>(kVertexChannelByteSizes[channel]);
}
} // namespace

std::uint32_t GetMaxStaticBatchIndices()
{
    return kMaxStaticBatchIndices;
}

std::uint32_t GetBatchIndexCost(std::uint32_t c, bool strip, bool joined)
{
    if (!strip || c == 0)
        return c;
    // This must match what the append functions write, since callers check room with it
    // beforehand. A joined strip of 5 costs 5 + 2 + 1 = 8; a joined strip of 4 costs 6.
    return c + (joined ? 2u : 0u) + (c & 1u);
}

std::uint32_t AppendStaticBatchIndices(std::uint16_t* buffer, std::uint32_t n, const std::uint16_t* source,
                                       std::uint32_t c, bool strip)
{
    if (c == 0)
        return n;
    // Joining 7 8 9 to 0 1 2 3 gives 0 1 2 3 3 7 7 8 9 9. The repeated indices make zero-area
    // triangles that bridge the two strips without drawing anything.
    if (strip && n > 0)
    {
        buffer[n] = buffer[n - 1];
        buffer[n + 1] = source[0];
        n += 2;
    }
    std::memcpy(buffer + n, source, c * sizeof(std::uint16_t));
    n += c;
    // Winding alternates along a strip, so each mesh has to start at an even position to keep its
    // facing. Padding to an even count ensures that for the next one, as the join itself adds two.
    if (strip && (c & 1u) != 0)
    {
        buffer[n] = buffer[n - 1];
        ++n;
    }
    return n;
}

std::uint32_t AppendDynamicBatchIndices(std::uint16_t* buffer, std::uint32_t n, const std::uint16_t* source,
                                        std::uint32_t c, std::uint32_t f, std::uint32_t v, bool strip)
{
    if (c == 0)
        return n;
    // Moves an index from the mesh's place in its source to its place in the batch: with f = 100
    // and v = 40, index 103 becomes 43. The source index must not be below f.
    const auto shifted = [&](std::uint16_t index) { return static_cast<std::uint16_t>(index + v - f); };
    // The same condition decides the joined argument in DynamicBatchMesh; if the two differed, the
    // reserved cost would not match what is written here.
    if (strip && v != 0 && n > 0)
    {
        buffer[n] = buffer[n - 1];
        buffer[n + 1] = shifted(source[0]);
        n += 2;
    }
    for (std::uint32_t i = 0; i < c; ++i)
        buffer[n + i] = shifted(source[i]);
    n += c;
    if (strip && (c & 1u) != 0)
    {
        buffer[n] = buffer[n - 1];
        ++n;
    }
    return n;
}

std::uint32_t TransformBatchVertices(void* destination, const Matrix4x4f& m, const VertexBufferData& source,
                                     std::uint32_t channelMask, std::uint32_t firstVertex, std::uint32_t count)
{
    const std::uint8_t* channels[kShaderChannelCount] = {};
    std::uint32_t strides[kShaderChannelCount] = {};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!(channelMask & (1u << channel)) || source.channels[channel] == nullptr)
            continue;
        strides[channel] = ChannelStride(source, channel);
        // Each pointer is moved to the first wanted vertex here, so the loops below count from 0.
        // Channels not asked for or not present stay null.
        channels[channel] = static_cast<const std::uint8_t*>(source.channels[channel]) +
                            static_cast<std::size_t>(firstVertex) * strides[channel];
    }
    // Without positions nothing is written, yet count is still returned, so the result does not
    // tell whether any output was made.
    if (channels[kShaderChannelVertex] == nullptr || count == 0)
        return count;

    // One interleaved stream: every present channel at the position's stride and inside its vertex.
    const std::uint32_t stride = strides[kShaderChannelVertex];
    // With a stride of 24, normals 12 bytes after the positions pass; normals in a separate array
    // further on fail and take the per-vertex loop. A source with positions alone also passes.
    bool interleaved = true;
    for (int channel = 1; channel < kShaderChannelCount && interleaved; ++channel)
        if (channels[channel] != nullptr)
            interleaved = strides[channel] == stride && channels[channel] > channels[kShaderChannelVertex] &&
                          channels[channel] < channels[kShaderChannelVertex] + stride;
    if (interleaved)
    {
        TransformVerticesStrided(channels[0], channels[1], channels[2], channels[3], channels[4], channels[5],
                                 destination, m, static_cast<int>(count), static_cast<int>(stride));
        return count;
    }

    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // Elements go through memcpy because a source or destination address need not be aligned
        // for floats.
        Vector3f v;
        std::memcpy(&v, channels[kShaderChannelVertex] + i * strides[kShaderChannelVertex], sizeof(v));
        const Vector3f position = m.MultiplyPoint3(v);
        std::memcpy(out, &position, sizeof(position));
        out += sizeof(position);
        if (channels[kShaderChannelNormal] != nullptr)
        {
            std::memcpy(&v, channels[kShaderChannelNormal] + i * strides[kShaderChannelNormal], sizeof(v));
            // Directions must not pick up the matrix's translation, so they use the vector form
            // instead of the point form.
            const Vector3f normal = m.MultiplyVector3(v);
            std::memcpy(out, &normal, sizeof(normal));
            out += sizeof(normal);
        }
        for (int channel : {kShaderChannelColor, kShaderChannelTexCoord0, kShaderChannelTexCoord1})
        {
            if (channels[channel] == nullptr)
                continue;
            const std::size_t size = static_cast<std::size_t>(kVertexChannelByteSizes[channel]);
            std::memcpy(out, channels[channel] + i * strides[channel], size);
            out += size;
        }
        if (channels[kShaderChannelTangent] != nullptr)
        {
            float t[4];
            std::memcpy(t, channels[kShaderChannelTangent] + i * strides[kShaderChannelTangent], sizeof(t));
            const Vector3f direction = m.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            // The fourth component is not part of the direction and bypasses the matrix.
            const float tangent[4] = {direction.x, direction.y, direction.z, t[3]};
            std::memcpy(out, tangent, sizeof(tangent));
            out += sizeof(tangent);
        }
    }
    return count;
}

// ---- The device base's batching slots ----

void GfxDevice::BeginStaticBatching(const ChannelAssigns& channels, bool strip)
{
    if (s_Static.indices == nullptr)
        s_Static.indices = static_cast<std::uint16_t*>(
            MallocWithLabel(kMaxStaticBatchIndices * sizeof(std::uint16_t), kMemBatchedGeometry, __FILE__, __LINE__));
    s_Static.startTicks = NowTicks();
    s_Static.channels = channels;
    s_Static.indexCount = 0;
    s_Static.vertexCount = 0;
    s_Static.meshCount = 0;
    s_Static.strip = strip;
    s_Static.lowestFirstVertex = 0xFFFFFFFFu;
    s_Static.highestEndVertex = 0;
    // If the allocation failed, the batch stays inactive and the next Begin tries again.
    s_Static.active = s_Static.indices != nullptr;
}

void GfxDevice::StaticBatchMesh(std::uint32_t firstVertex, std::uint32_t vertexCount, const IndexBufferData& indices,
                                std::uint32_t firstIndexByte, std::uint32_t indexCount)
{
    if (!s_Static.active)
        return;
    const std::uint16_t* source = SourceIndices(indices, firstIndexByte, indexCount);
    // A mesh whose indices lie outside its data, or that would overfill the buffer, is left out
    // whole: part of a strip or list would draw wrong triangles.
    if (source == nullptr && indexCount > 0)
        return;
    const std::uint32_t cost = GetBatchIndexCost(indexCount, s_Static.strip, s_Static.indexCount > 0);
    // indexCount never passes the maximum, so the subtraction cannot wrap. With 49150 gathered, a
    // joined strip of 4 costs 6 and is refused.
    if (cost > kMaxStaticBatchIndices - s_Static.indexCount)
        return;
    s_Static.vertexCount += vertexCount;
    s_Static.lowestFirstVertex = std::min(s_Static.lowestFirstVertex, firstVertex);
    s_Static.highestEndVertex = std::max(s_Static.highestEndVertex, firstVertex + vertexCount);
    // Indices are copied unshifted, so all meshes of a batch must index the one vertex buffer
    // later given to EndStaticBatching.
    s_Static.indexCount =
        AppendStaticBatchIndices(s_Static.indices, s_Static.indexCount, source, indexCount, s_Static.strip);
    ++s_Static.meshCount;
}

void GfxDevice::EndStaticBatching(VBO& vbo, const Matrix4x4f& matrix, int transformType, int triangleCount,
                                  std::uint32_t missingChannels, std::uint32_t bufferChannels)
{
    if (!s_Static.active)
        return;
    // Cleared before the early return too, so an empty batch also ends and a second End does
    // nothing.
    s_Static.active = false;
    if (s_Static.indexCount == 0)
        return;
    SetWorldMatrixAndType(matrix, transformType);
    vbo.DrawCustomIndexed(s_Static.channels, s_Static.indices, s_Static.indexCount, s_Static.strip ? 1 : 0,
                          triangleCount, s_Static.lowestFirstVertex, s_Static.highestEndVertex, s_Static.vertexCount,
                          missingChannels, bufferChannels);
    // The triangle figure comes from the gathered indices, not from the caller's triangleCount,
    // and the time spans from Begin to after the draw call.
    m_Stats.AddBatch(static_cast<int>(s_Static.meshCount), BatchTriangles(s_Static.indexCount, s_Static.strip),
                     static_cast<int>(s_Static.vertexCount), NowTicks() - s_Static.startTicks);
}

void GfxDevice::BeginDynamicBatching(const ChannelAssigns& channels, std::uint32_t channelMask,
                                     std::size_t maxVertices, std::size_t maxIndices, bool strip)
{
    DynamicBatch& batch = s_Dynamic;
    batch.startTicks = NowTicks();
    batch.channels = channels;
    batch.strip = strip;
    // Bits beyond the known channels are dropped, so the stride and the chunk request agree on the
    // same set.
    batch.channelMask = channelMask & ((1u << kShaderChannelCount) - 1u);
    // Clamped while still size_t, since narrowing first could turn a huge request into a small
    // one. The cap keeps the highest batch index at 65534, within 16 bits.
    batch.maxVertices = static_cast<std::uint32_t>(std::min<std::size_t>(maxVertices, kMaxDynamicBatchVertices));
    batch.maxIndices = static_cast<std::uint32_t>(std::min<std::size_t>(maxIndices, 0xFFFFFFFFu));
    batch.vertexCount = 0;
    batch.indexCount = 0;
    batch.meshCount = 0;
    batch.stride = StreamInfo::GetChannelsByteSize(batch.channelMask);
    batch.vertices = nullptr;
    batch.indices = nullptr;
    // Stays false until the chunk is locked and its pointers are checked, so each early return
    // below leaves a batch that accepts no meshes.
    batch.active = false;
    batch.buffer = GetDynamicVBO();
    if (batch.buffer == nullptr)
        return;
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!batch.buffer->GetChunk(batch.channelMask, batch.maxVertices, batch.maxIndices,
                                strip ? DynamicVBO::kDrawIndexedTriangleStrip : DynamicVBO::kDrawIndexedTriangles,
                                &vertices, &indices))
        return;
    if (vertices == nullptr || (indices == nullptr && batch.maxIndices > 0))
    {
        // The lock succeeded but is unusable, so it is handed back with nothing used.
        batch.buffer->ReleaseChunk(0, 0);
        return;
    }
    batch.vertices = static_cast<std::uint8_t*>(vertices);
    batch.indices = static_cast<std::uint16_t*>(indices);
    batch.active = true;
}

std::size_t GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices,
                                        std::uint32_t firstVertex, std::uint32_t vertexCount,
                                        const IndexBufferData& indices, std::uint32_t firstIndexByte,
                                        std::uint32_t indexCount)
{
    DynamicBatch& batch = s_Dynamic;
    // The return value is the batch's running vertex total; a refused mesh leaves it unchanged.
    if (!batch.active)
        return batch.vertexCount;
    const std::uint16_t* source = SourceIndices(indices, firstIndexByte, indexCount);
    const std::uint32_t cost =
        GetBatchIndexCost(indexCount, batch.strip, batch.vertexCount != 0 && batch.indexCount > 0);
    // Written as a subtraction after the first comparison, so a large firstVertex plus vertexCount
    // cannot wrap past the check.
    const bool verticesInSource =
        vertices.vertexCount >= 0 && firstVertex <= static_cast<std::uint32_t>(vertices.vertexCount) &&
        vertexCount <= static_cast<std::uint32_t>(vertices.vertexCount) - firstVertex;
    // What does not fit the locked chunk, or reads outside its source, is left out.
    if ((source == nullptr && indexCount > 0) || !verticesInSource ||
        vertexCount > batch.maxVertices - batch.vertexCount || cost > batch.maxIndices - batch.indexCount)
        return batch.vertexCount;
    // Both this call and the vertex write below need vertexCount as it was before this mesh: it is
    // the index shift here and the destination offset there. It is advanced only afterwards.
    batch.indexCount = AppendDynamicBatchIndices(batch.indices, batch.indexCount, source, indexCount, firstVertex,
                                                 batch.vertexCount, batch.strip);
    TransformBatchVertices(batch.vertices + static_cast<std::size_t>(batch.vertexCount) * batch.stride, matrix,
                           vertices, batch.channelMask, firstVertex, vertexCount);
    batch.vertexCount += vertexCount;
    ++batch.meshCount;
    return batch.vertexCount;
}

void GfxDevice::EndDynamicBatching(int transformType)
{
    DynamicBatch& batch = s_Dynamic;
    if (!batch.active)
        return;
    batch.active = false;
    // The chunk is released with the counts really used, which may be less than was reserved, and
    // before DrawChunk draws it.
    batch.buffer->ReleaseChunk(batch.vertexCount, batch.indexCount);
    // The vertices already went through their own matrices, so another world matrix would
    // transform them twice.
    SetWorldMatrixAndType(Matrix4x4f::identity, transformType);
    const int triangles = BatchTriangles(batch.indexCount, batch.strip);
    batch.buffer->DrawChunk(batch.channels, triangles);
    m_Stats.AddBatch(static_cast<int>(batch.meshCount), triangles, static_cast<int>(batch.vertexCount),
                     NowTicks() - batch.startTicks);
}
