#pragma once

#include "Runtime/GfxDevice/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/GLESDeviceFixture.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/ShaderTags.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "TestSupport/TestObjects.h"

#include <initializer_list>
#include <vector>

// The object model, the shader parser and a shader name map for tests that draw through shaders
// on either device: Begin before the device is made, Start after, End before it goes.
inline void BeginShaderTestEnvironment()
{
    FastPropertyName::CleanupNames();
    ShaderLang::CleanupShaderTags();
}
inline ScriptMapper* StartShaderTestEnvironment()
{
    EnsureObjectModelInitialized();
    ShaderLang::InitShaderLang();
    ScriptMapper* mapper = NewTestObject<ScriptMapper>();
    SetManagerInContext(kScriptMapper, mapper);
    return mapper;
}
// Destroys every object of the classes first, then the shader state.
inline void EndShaderTestEnvironment(std::initializer_list<int> classIDs, ScriptMapper* mapper)
{
    for (int classID : classIDs)
    {
        std::vector<Object*> objects;
        Object::FindAllDerivedObjectPointers(classID, &objects, false);
        for (Object* object : objects)
            DestroySingleObject(object);
    }
    DestroySingleObject(mapper);
    SetManagerInContext(kScriptMapper, nullptr);
    Shader::Cleanup();
    ShaderLang::CleanupShaderTags();
    GlobalShaderKeywords.Reset();
}

// The device of a size x size screen (DeviceFixture makes it), cleared to black, with the object
// model, the shader parser and a shader name map, for tests that draw through shaders.
template <class DeviceFixture>
class ShaderFixtureOn : public DeviceFixture
{
protected:
    void SetUpShaders(int size)
    {
        BeginShaderTestEnvironment();
        this->MakeDevice("", size, size);
        m_Mapper = StartShaderTestEnvironment();
        this->Device().SetViewport(0, 0, size, size);
        ClearToBlack();
    }
    // Destroys every object of the classes first, then the shader state and the device.
    void TearDownShaders(std::initializer_list<int> classIDs)
    {
        EndShaderTestEnvironment(classIDs, m_Mapper);
        DeviceFixture::TearDown();
    }
    void ClearToBlack()
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        this->Device().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    }

    ScriptMapper* m_Mapper = nullptr;
};

using GLES20ShaderFixture = ShaderFixtureOn<GLES20DeviceFixture>;
using GLESShaderFixture = ShaderFixtureOn<GLESDeviceFixture>;
