#pragma once

#include "Runtime/GfxDevice/DynamicVBOGL.h"
#include "Runtime/GfxDevice/VBO.h"

#include <GLES/gl.h>

#include <cstddef>
#include <cstdint>
#include <map>

class GfxDeviceGLES;

// Source-channel mask to vertex array object.
using VertexArrayCacheGLES = std::map<std::uint32_t, GLuint>;

// Bytes in front of every CPU copy and GL buffer: channel offsets then never are 0, which the
// layouts use for "absent".
constexpr std::size_t kVertexDataPrefixGLES = 32;
// Quads the dynamic buffer's index table holds (65520 vertices).
constexpr std::uint32_t kMaxQuadsGLES = 16380;

// A mesh's vertices in one GL buffer (none in stream mode 1, which draws from the CPU copy);
// the indices stay in the caller's memory, ES 1.x having no element buffers here.
class GLESVBO : public VBO
{
public:
    explicit GLESVBO(GfxDeviceGLES& device);
    ~GLESVBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ChannelAssigns& channels, std::uint32_t firstIndexByte, std::uint32_t indexCount, int strip,
                 int triangleCount, std::uint32_t firstVertex, std::uint32_t vertexCount,
                 std::uint32_t missingChannels) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const void* indices, std::uint32_t indexCount, int strip,
                           int triangleCount, std::uint32_t firstVertex, std::uint32_t endVertex,
                           std::uint32_t vertexCount, std::uint32_t missingChannels, std::uint32_t further) override;
    void Recreate() override;
    bool MapVertexStream(ChannelLayout& out) override;
    void UnmapVertexStream() override;
    bool IsVertexBufferLost() const override;
    void SetVertexStreamMode(int mode) override;
    std::size_t GetRuntimeMemorySize() const override;
    void UnloadBuffers() override;

    GLuint GetVertexBuffer() const { return m_VertexBuffer; }
    const std::uint8_t* GetCpuCopy() const { return m_CpuVertexData; }
    const ChannelLayout& GetLayout() const { return m_Layout; }
    std::size_t GetVertexArrayCacheSize() const { return m_VaoCache.size(); }

private:
    void ClearVertexArrayCache();
    // The base's lost flag follows the buffer name and the stream mode on every change of either.
    void KeepLostFlag() { SetMayBeLost(GLESVBO::IsVertexBufferLost()); }
    void Draw(const ChannelAssigns& channels, const void* indices, std::uint32_t indexCount, int strip,
              int triangleCount, std::uint32_t vertexCount, std::uint32_t missingChannels);

    GfxDeviceGLES& m_Device;
    ChannelLayout m_Layout;
    GLuint m_VertexBuffer = 0;
    std::uint8_t* m_CpuVertexData = nullptr;
    std::size_t m_VertexDataSize = 0;
    const void* m_Indices = nullptr;
    std::uint32_t m_IndexCount = 0;
    std::uint32_t m_IndexElementSize = 2;
    VertexArrayCacheGLES m_VaoCache;
};

// The device's buffer for geometry made for one draw; its staging grows by reallocation, keeping
// what it held.
class DynamicGLESVBO : public DynamicVBOGL
{
public:
    explicit DynamicGLESVBO(GfxDeviceGLES& device);

    // A quads chunk holds at most 65520 vertices (the quad table); more is refused, as is a
    // staging that cannot be allocated.
    bool GetChunk(std::uint32_t channelMask, std::uint32_t maxVertices, std::uint32_t maxIndices, int renderMode,
                  void** outVertices, void** outIndices) override;
    // Client arrays from the staging, quads indexed from the table in client memory.
    void DrawChunk(const ChannelAssigns& channels, int triangleCount) override;

    const std::uint16_t* GetQuadIndices() const { return m_QuadIndices; }

private:
    GfxDeviceGLES& m_Device;
};

// Enables and points the client arrays the bindings want (less the missing channels) and the
// texgen feeds of positions or normals; arrays change only when their state does.
void SetupClientArraysGLES(GfxDeviceGLES& device, const ChannelAssigns& channels, const ChannelLayout& layout,
                           int stride, std::uint32_t missingChannels);
// The enabled client arrays: bit 1 vertex, 2 colour, 3 normal, 5 + u texture unit u.
std::uint32_t GetEnabledClientArraysGLES();
// Resets the client vertex arrays: vertex array object 0 (when supported), every array off,
// unit 0 the client unit, the mask cleared.
void DisableClientStatesGLES();
// Vertex array object 0 (when supported) and no array buffer bound: the frame's end leaves GL so.
void ReleaseBufferBindingsGLES();
