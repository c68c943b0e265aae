#pragma once

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "TestSupport/TestObjects.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// A dynamic vertex buffer for tests: records chunk requests (every argument), releases and draws
// (with their counts) in order, and keeps the first floats of every released chunk, its written
// vertex bytes and indices and the keywords of every draw. Refuses every chunk while refuse is set.
class RecordingDynamicVBO : public DynamicVBO
{
public:
    enum Kind
    {
        kGet,
        kRelease,
        kDraw,
    };
    struct Call
    {
        Kind kind = kGet;
        std::uint32_t channelMask = 0;
        std::uint32_t vertices = 0; // gets: the maximum asked for; releases: the count written
        int renderMode = 0;
        const ChannelAssigns* channels = nullptr;
        std::vector<float> data;    // released chunks: the first floats of the buffer
        std::uint64_t keywords = 0; // draws: the global keyword set at the time
        std::uint32_t indices = 0;  // gets: the maximum asked for; releases: the count written
        int triangles = 0;          // draws: the primitive count given
        std::vector<std::uint8_t> bytes; // released chunks: the written vertices
        std::vector<std::uint16_t> indexData; // released chunks: the written indices
    };

    bool refuse = false;
    std::vector<Call> calls;

    bool GetChunk(std::uint32_t channelMask, std::uint32_t maxVertices, std::uint32_t maxIndices, int renderMode,
                  void** outVertices, void** outIndices) override
    {
        Call call;
        call.kind = kGet;
        call.channelMask = channelMask;
        call.vertices = maxVertices;
        call.renderMode = renderMode;
        call.indices = maxIndices;
        calls.push_back(call);
        if (refuse)
            return false;
        m_Stride = 0;
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
            if (channelMask & (1u << channel))
                m_Stride += static_cast<std::uint32_t>(GetVertexChannelByteSize(channel));
        const size_t floats = std::max<size_t>(4096, (static_cast<size_t>(maxVertices) * m_Stride + 3) / 4);
        m_Buffer.assign(floats, 1.0f);
        *outVertices = m_Buffer.data();
        m_Indices.assign(std::max<size_t>(1, maxIndices), 0xFFFF);
        if (outIndices != nullptr)
            *outIndices = maxIndices > 0 ? m_Indices.data() : nullptr;
        return true;
    }
    void ReleaseChunk(std::uint32_t actualVertices, std::uint32_t actualIndices) override
    {
        Call call;
        call.kind = kRelease;
        call.vertices = actualVertices;
        call.indices = actualIndices;
        call.data.assign(m_Buffer.begin(), m_Buffer.begin() + 64);
        const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(m_Buffer.data());
        call.bytes.assign(bytes, bytes + static_cast<size_t>(actualVertices) * m_Stride);
        call.indexData.assign(m_Indices.begin(),
                              m_Indices.begin() + std::min<size_t>(actualIndices, m_Indices.size()));
        calls.push_back(call);
    }
    void DrawChunk(const ChannelAssigns& channels, int triangleCount) override
    {
        Call call;
        call.kind = kDraw;
        call.channels = &channels;
        call.keywords = GlobalShaderKeywords.GetMask();
        call.triangles = triangleCount;
        calls.push_back(call);
    }
    int Count(Kind kind) const
    {
        int count = 0;
        for (const Call& call : calls)
            count += call.kind == kind;
        return count;
    }
    // The last call of a kind; null when there is none.
    const Call* Last(Kind kind) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }
    // The vertices of the last released chunk as records of type T.
    template <class T>
    std::vector<T> LastVertices() const
    {
        std::vector<T> out;
        if (const Call* release = Last(kRelease))
        {
            out.resize(release->bytes.size() / sizeof(T));
            std::memcpy(out.data(), release->bytes.data(), out.size() * sizeof(T));
        }
        return out;
    }

private:
    std::vector<float> m_Buffer;
    std::vector<std::uint16_t> m_Indices;
    std::uint32_t m_Stride = 0;
};

// The shader library with a shader name map, for cases that parse shaders: Begin after the
// device is installed, End before it goes.
class ShaderScene
{
public:
    void Begin();
    void End();
    ScriptMapper* GetMapper() const { return m_Mapper; }

private:
    ScriptMapper* m_Mapper = nullptr;
};

inline void ShaderScene::Begin()
{
    ShaderLang::InitShaderLang();
    m_Mapper = NewTestObject<ScriptMapper>();
    SetManagerInContext(kScriptMapper, m_Mapper);
}

// Every shader and material a case made goes, the default ones among them.
inline void ShaderScene::End()
{
    for (int classID : {Tovak::Material::GetClassIDStatic(), Shader::GetClassIDStatic()})
    {
        std::vector<Object*> objects;
        Object::FindAllDerivedObjectPointers(classID, &objects, false);
        for (Object* object : objects)
            DestroySingleObject(object);
    }
    DestroySingleObject(m_Mapper);
    m_Mapper = nullptr;
    SetManagerInContext(kScriptMapper, nullptr);
    Shader::Cleanup();
    ShaderLang::CleanupShaderLang();
}
