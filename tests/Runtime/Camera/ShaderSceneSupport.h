#pragma once

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "TestSupport/TestObjects.h"

#include <cstdint>
#include <cstring>
#include <vector>

// A dynamic vertex buffer for tests: records chunk requests, releases and draws in order, and
// keeps the floats of every released chunk and the keywords of every draw. Refuses every chunk
// while refuse is set.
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
        std::uint32_t vertices = 0;
        int renderMode = 0;
        const ChannelAssigns* channels = nullptr;
        std::vector<float> data; // released chunks: the first floats of the buffer
        std::uint64_t keywords = 0; // draws: the global keyword set at the time
    };

    bool refuse = false;
    std::vector<Call> calls;

    bool GetChunk(std::uint32_t channelMask, std::uint32_t maxVertices, std::uint32_t, int renderMode,
                  void** outVertices, void** outIndices) override
    {
        calls.push_back(Call{kGet, channelMask, maxVertices, renderMode, nullptr, {}});
        if (refuse)
            return false;
        m_Buffer.assign(4096, 1.0f);
        *outVertices = m_Buffer.data();
        if (outIndices != nullptr)
            *outIndices = nullptr;
        return true;
    }
    void ReleaseChunk(std::uint32_t actualVertices, std::uint32_t) override
    {
        Call call{kRelease, 0, actualVertices, 0, nullptr, {}};
        call.data.assign(m_Buffer.begin(), m_Buffer.begin() + 64);
        calls.push_back(call);
    }
    void DrawChunk(const ChannelAssigns& channels, int) override
    {
        calls.push_back(Call{kDraw, 0, 0, 0, &channels, {}, GlobalShaderKeywords.GetMask()});
    }
    int Count(Kind kind) const
    {
        int count = 0;
        for (const Call& call : calls)
            count += call.kind == kind;
        return count;
    }

private:
    std::vector<float> m_Buffer;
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
