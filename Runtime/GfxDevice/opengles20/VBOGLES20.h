#pragma once

#include "Runtime/BaseClasses/LabelledAllocator.h"
#include "Runtime/GfxDevice/DynamicVBOGL.h"
#include "Runtime/GfxDevice/VBO.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class GfxDevice;
class GfxDeviceGLES20;
class SharedGeometryPageGLES20;

// Source-channel mask to vertex array object. The last object found is kept beside the map: a
// mesh mostly draws with one mask, and its draw then finds the object without walking the map's
// nodes, which are seldom in cache when a frame draws many meshes.
class VertexArrayCacheGLES20
{
public:
    // The object made for the mask, 0 when none is (GL never names an object 0).
    GLuint Find(std::uint32_t key)
    {
        if (m_LastArray != 0 && key == m_LastKey)
            return m_LastArray;
        const auto found = m_Arrays.find(key);
        if (found == m_Arrays.end())
            return 0;
        m_LastKey = key;
        m_LastArray = found->second;
        return m_LastArray;
    }
    void Add(std::uint32_t key, GLuint array)
    {
        m_Arrays[key] = array;
        m_LastKey = key;
        m_LastArray = array;
    }
    template <class F>
    void ForEach(F&& function) const
    {
        for (const auto& entry : m_Arrays)
            function(entry.second);
    }
    std::size_t size() const { return m_Arrays.size(); }
    void clear()
    {
        m_Arrays.clear();
        m_LastArray = 0;
    }

private:
    std::map<std::uint32_t, GLuint> m_Arrays;
    std::uint32_t m_LastKey = 0;
    GLuint m_LastArray = 0;
};

// Bytes in front of every vertex buffer and CPU copy: channel offsets then never are 0, which
// the layouts use for "absent".
constexpr std::size_t kVertexDataPrefixGLES20 = 32;
// Quads the dynamic buffer's index table holds (65520 vertices).
constexpr std::uint32_t kMaxQuadsGLES20 = 16380;

// A mesh's vertices and indices in GL buffers; in stream mode 1 three vertex buffers rotate on
// each map. A small static mesh keeps them in a page of the device's shared geometry instead
// (its indices there moved by its first vertex) and leaves the page for good when it is edited
// or mapped or no longer fits it; a page whose context went is left for a new one.
class GLES2VBO : public VBO
{
public:
    explicit GLES2VBO(GfxDeviceGLES20& device);
    ~GLES2VBO() override;

    // Both kept in GL buffers and, for re-creation, in our own memory.
    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    std::size_t GetRuntimeMemorySize() const override;
    // Maps the GL buffer where the driver can, else writes the CPU copy and uploads it.
    bool MapVertexStream(ChannelLayout& out) override;
    void UnmapVertexStream() override;
    // From the element buffer, or from the caller's indices (no vertex array object shared).
    void DrawVBO(const ChannelAssigns& channels, std::uint32_t firstIndexByte, std::uint32_t indexCount, int strip,
                 int triangleCount, std::uint32_t firstVertex, std::uint32_t vertexCount,
                 std::uint32_t missingChannels) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const void* indices, std::uint32_t indexCount, int strip,
                           int triangleCount, std::uint32_t firstVertex, std::uint32_t endVertex,
                           std::uint32_t vertexCount, std::uint32_t missingChannels, std::uint32_t further) override;
    // A lost context: its buffers and arrays are made again from the copies.
    bool IsVertexBufferLost() const override;
    void Recreate() override;
    void UnloadBuffers() override;

    int GetCurrentBufferIndex() const { return m_CurrentBuffer; }
    GLuint GetVertexBuffer(int index) const { return m_VertexBuffers[index]; }
    GLuint GetIndexBuffer() const { return m_IndexBuffer; }
    GLenum GetUsage() const { return m_Usage; }
    bool IsVertexArrayAllowed() const { return m_VaoAllowed != 0; }
    std::size_t GetVertexArrayCacheSize(int cache) const { return m_VaoCaches[cache].size(); }
    const ChannelLayout& GetLayout() const { return m_Layout; }
    const SharedGeometryPageGLES20* GetSharedPage() const { return m_SharedPage; }
    std::uint32_t GetSharedFirstVertex() const { return m_SharedFirstVertex; }

    // Called by the shared page: its buffers were made anew (both ranges are written again), or
    // its context went.
    void RefillSharedRanges();
    void OnSharedPageLost() { SetMayBeLost(true); }

private:
    // The base's lost flag follows the current vertex buffer's name on every change of either.
    void KeepLostFlag() { SetMayBeLost(IsVertexBufferLost()); }
    int UsedBufferCount() const { return m_VertexStreamMode == 1 ? 3 : 1; }
    void ClearVertexArrayCaches();
    void UploadIndices();
    // The vertex copy could not be allocated: the mesh keeps no vertices (its draws do nothing)
    // until the next vertex data arrives. Logged once a run of failures.
    void DropVertexData(std::size_t wanted);
    void DeleteOwnBuffers();
    // The 3 or 1 vertex buffers made anew and filled from the CPU copy (storage without contents
    // when mapping freed it).
    void CreateOwnVertexBuffers();
    // Whether the data as it is now may live in a shared page.
    bool CanShare() const;
    // Into a page of its layout with its indices (out of any page it was in); false when none
    // can hold it.
    bool PlaceShared();
    void ReleaseSharedRanges();
    // Out of the page into buffers of its own, filled from the copies.
    void LeaveShared();
    std::uint32_t SharedLayoutKey() const;

    GfxDeviceGLES20& m_Device;
    ChannelLayout m_Layout;
    std::uint32_t m_IndexCount = 0;
    std::uint32_t m_IndexElementSize = 2;
    GLuint m_VertexBuffers[3] = {};
    int m_CurrentBuffer = 0;
    GLuint m_IndexBuffer = 0;
    // Read by every draw with the buffer names, so kept in the lines the renderer prefetches.
    SharedGeometryPageGLES20* m_SharedPage = nullptr;
    std::uint32_t m_SharedFirstIndex = 0;
    bool m_HasIndices = false; // an index upload happened
    std::uint8_t m_VaoAllowed = 1;
    GLenum m_Usage = GL_STATIC_DRAW;
    std::uint8_t* m_CpuVertexData = nullptr;
    std::size_t m_VertexDataSize = 0;
    std::size_t m_IndexDataSize = 0;
    VertexArrayCacheGLES20 m_VaoCaches[3];
    // Our own copy of the indices, so a re-creation after a context loss does not read the
    // caller's memory, which may be gone by then.
    std::vector<std::uint8_t, LabelledAllocator<std::uint8_t>> m_IndexData{
        LabelledAllocator<std::uint8_t>(kMemVertexData)};
    int m_MaxIndex = -1; // of m_IndexData, -1 without indices
    // Edited after its first upload: it keeps buffers of its own, so that its writes never touch
    // a buffer other meshes draw from.
    bool m_Rewritten = false;
    std::uint32_t m_SharedFirstVertex = 0;
    std::uint32_t m_SharedVertexCount = 0;
    std::uint32_t m_SharedIndexCount = 0;
    bool m_VertexCopyFailing = false;
};

// The device's buffer for geometry made for one draw; its staging is made anew when it grows,
// and it also stages immediate mode.
class DynamicGLES2VBO : public DynamicVBOGL
{
public:
    explicit DynamicGLES2VBO(GfxDeviceGLES20& device);
    ~DynamicGLES2VBO() override;

    // A quads chunk holds at most 65520 vertices (the quad table); more is refused.
    bool GetChunk(std::uint32_t channelMask, std::uint32_t maxVertices, std::uint32_t maxIndices, int renderMode,
                  void** outVertices, void** outIndices) override;
    // Generic attributes from the staging, quads indexed from the table in an element buffer.
    void DrawChunk(const ChannelAssigns& channels, int triangleCount) override;
    void Recreate() override;

    // Staging for callers that write vertices or indices themselves (immediate mode): the array
    // target gives the vertex staging, the element target the index staging, grown to bytes.
    void* AcquireStaging(GLenum target, std::size_t bytes);
    GLuint GetQuadIndexBuffer() const { return m_QuadIndexBuffer; }

private:
    void CreateQuadIndexBuffer();

    GfxDeviceGLES20& m_Device;
    GLuint m_QuadIndexBuffer = 0;
    bool m_StagingFailing = false; // the last staging growth failed (and was logged)
};

// The shared draw path: vertex array object from the cache (or a new one) when allowed, else
// the attributes set up directly; then the device's draw preparation, the draw and its
// statistics. vertexBuffer 0 means client memory. A cache miss looks in the shared cache (a
// shared page's, keyed by source and missing channels) before it makes an object, and a made
// object goes into both; the shared one owns it.
void DrawIndexedGLES20(GfxDeviceGLES20& device, GLuint vertexBuffer, GLuint indexBuffer, const ChannelLayout& layout,
                       int stride, const ChannelAssigns& channels, const void* indices, std::uint32_t indexCount,
                       int strip, int triangleCount, std::uint32_t vertexCount, std::uint32_t missingChannels,
                       VertexArrayCacheGLES20* cache, VertexArrayCacheGLES20* shared = nullptr);
// Enables and points the generic attributes the bindings want (less the missing channels), and
// the texgen feeds of positions or normals.
void SetupVertexAttribsGLES20(GfxDeviceGLES20& device, const ChannelAssigns& channels, const ChannelLayout& layout,
                              int stride, std::uint32_t missingChannels);
// Also forgets the buffer bindings below: the reset after GL state was changed behind the device.
void DisableVertexAttribArraysGLES20();
// glBindBuffer unless GL holds that binding already: the array buffer, and the element buffer of
// vertex array 0 (one bound while another vertex array is, always reaches GL). Every bind and
// delete of the ES 2.0 device goes through these two.
void BindBufferGLES20(GLenum target, GLuint buffer);
// glDeleteBuffers; a deleted name that was bound is no longer taken as bound, so a new buffer
// given that name is bound when asked.
void DeleteBuffersGLES20(GLsizei count, const GLuint* buffers);
// Enables exactly the generic attributes of the mask (bit i: attribute i), by what is enabled now.
void EnableVertexAttribsGLES20(std::uint32_t attributes);
// Binds vertex array object 0 unless it is bound already.
void UnbindVertexArrayGLES20();
// Vertex array 0 with no array or element buffer bound: the frame's end leaves GL so.
void ReleaseBufferBindingsGLES20();
// Clears the object's element binding and deletes it, leaving vertex array 0 bound.
void DeleteVertexArrayGLES20(GLuint array);
// A dynamic chunk's draw by render mode (quads from quadIndices, the bound element buffer when
// null), timed and counted; the arrays are set up already.
void DrawChunkPrimitivesGLES20(GfxDevice& device, int renderMode, std::uint32_t vertexCount, std::uint32_t indexCount,
                               const void* indices, const void* quadIndices, int triangleCount);
// The enabled-attribute mask, in target bits.
std::uint32_t GetEnabledVertexAttribsGLES20();

void* AcquireStreamStagingGLES20(GfxDeviceGLES20& device, GLenum target, std::size_t bytes);
// The buffer name to draw from: 0, client memory.
GLuint ReleaseStreamStagingGLES20();
