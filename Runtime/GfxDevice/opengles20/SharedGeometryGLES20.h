#pragma once

#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <utility>
#include <vector>

class GLES2VBO;
class SharedGeometryGLES20;

// First-fit ranges of a capacity that only grows, in elements (vertices or indices); freed
// neighbours join again.
class GeometryRangeAllocatorGLES20
{
public:
    bool Allocate(std::uint32_t count, std::uint32_t& outFirst);
    void Free(std::uint32_t first, std::uint32_t count);
    void Grow(std::uint32_t capacity);
    std::uint32_t GetCapacity() const { return m_Capacity; }
    std::uint32_t GetUsed() const { return m_Used; }
    // The largest free run; growth is needed when a request is longer.
    std::uint32_t GetLargestFree() const;
    // The free run that ends at the capacity (growth extends it).
    std::uint32_t GetTailFree() const;

private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_Free; // first, count; sorted, apart
    std::uint32_t m_Capacity = 0;
    std::uint32_t m_Used = 0;
};

// One vertex buffer and one element buffer that many small static meshes of one vertex layout
// share. Each mesh's indices are stored moved by its first vertex, so every mesh of the page
// draws through the same vertex array object: consecutive draws of the page bind nothing and
// the driver finds the same buffers each time. Pages are kept alive by their members.
class SharedGeometryPageGLES20
{
public:
    SharedGeometryPageGLES20(SharedGeometryGLES20* pool, std::uint32_t layoutKey, int stride);
    ~SharedGeometryPageGLES20();
    SharedGeometryPageGLES20(const SharedGeometryPageGLES20&) = delete;
    SharedGeometryPageGLES20& operator=(const SharedGeometryPageGLES20&) = delete;

    GLuint GetVertexBuffer() const { return m_VertexBuffer; }
    GLuint GetIndexBuffer() const { return m_IndexBuffer; }
    std::uint32_t GetLayoutKey() const { return m_LayoutKey; }
    int GetStride() const { return m_Stride; }
    bool IsOrphaned() const { return m_Orphaned; }
    std::size_t GetMemberCount() const { return m_Members.size(); }
    std::uint32_t GetVertexCapacity() const { return m_Vertices.GetCapacity(); }
    std::uint32_t GetIndexCapacity() const { return m_Indices.GetCapacity(); }
    VertexArrayCacheGLES20& GetArrays() { return m_Arrays; }

    // Room for both ranges, growing the buffers within the page's limits (members are refilled
    // then); false when the page cannot hold them.
    bool Allocate(GLES2VBO& member, std::uint32_t vertexCount, std::uint32_t indexCount, std::uint32_t& firstVertex,
                  std::uint32_t& firstIndex);
    // Ranges of the same member may be freed and taken again without leaving.
    bool AllocateIndices(std::uint32_t indexCount, std::uint32_t& firstIndex);
    void FreeIndices(std::uint32_t firstIndex, std::uint32_t indexCount);
    void Leave(GLES2VBO& member, std::uint32_t firstVertex, std::uint32_t vertexCount, std::uint32_t firstIndex,
               std::uint32_t indexCount);

    // The vertex bytes after the 32-byte prefix go to the member's first vertex.
    void UploadVertices(std::uint32_t firstVertex, const std::uint8_t* vertexBytes, std::size_t bytes);
    // 16-bit indices, each moved by firstVertex.
    void UploadIndices(std::uint32_t firstIndex, std::uint32_t firstVertex, const std::uint16_t* indices,
                       std::uint32_t count);

    // The context went: the names are forgotten, not deleted, every member counts as lost and
    // the pool makes a new page for whoever comes next.
    void Orphan();
    void DetachFromPool() { m_Pool = nullptr; }

private:
    void CreateBuffers();
    void GrowVertices(std::uint32_t capacity);
    void GrowIndices(std::uint32_t capacity);
    void RefillMembers();

    SharedGeometryGLES20* m_Pool;
    std::uint32_t m_LayoutKey;
    int m_Stride;
    GLuint m_VertexBuffer = 0;
    GLuint m_IndexBuffer = 0;
    bool m_Orphaned = false;
    GeometryRangeAllocatorGLES20 m_Vertices;
    GeometryRangeAllocatorGLES20 m_Indices;
    // Keyed by source channels and missing channels together.
    VertexArrayCacheGLES20 m_Arrays;
    std::vector<GLES2VBO*> m_Members;
    std::vector<std::uint16_t> m_MovedIndices; // upload scratch
};

// The device's pages of shared static geometry, by vertex layout.
class SharedGeometryGLES20
{
public:
    // Meshes larger than these keep buffers of their own.
    static constexpr std::size_t kMaxSharedVertexBytes = 64 * 1024;
    static constexpr std::uint32_t kMaxSharedIndices = 32 * 1024;

    SharedGeometryGLES20() = default;
    ~SharedGeometryGLES20();
    SharedGeometryGLES20(const SharedGeometryGLES20&) = delete;
    SharedGeometryGLES20& operator=(const SharedGeometryGLES20&) = delete;

    // A page of the layout with room for both ranges (a new one when none has), or null.
    SharedGeometryPageGLES20* Place(GLES2VBO& member, std::uint32_t layoutKey, int stride, std::uint32_t vertexCount,
                                    std::uint32_t indexCount, std::uint32_t& firstVertex, std::uint32_t& firstIndex);
    std::size_t GetPageCount() const { return m_Pages.size(); }

    // Page bookkeeping: pages join on creation and leave when orphaned or destroyed.
    void Forget(SharedGeometryPageGLES20& page);

private:
    std::vector<SharedGeometryPageGLES20*> m_Pages;
};
