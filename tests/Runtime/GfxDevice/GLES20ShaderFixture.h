#pragma once

#include "Runtime/GfxDevice/GLES20DeviceFixture.h"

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

// The ES 2.0 device of a size x size screen, cleared to black, with the object model, the
// shader parser and a shader name map, for tests that draw through shaders.
class GLES20ShaderFixture : public GLES20DeviceFixture
{
protected:
    void SetUpShaders(int size)
    {
        FastPropertyName::CleanupNames();
        ShaderLang::CleanupShaderTags();
        MakeDevice("", size, size);
        EnsureObjectModelInitialized();
        ShaderLang::InitShaderLang();
        m_Mapper = NewTestObject<ScriptMapper>();
        SetManagerInContext(kScriptMapper, m_Mapper);
        Device().SetViewport(0, 0, size, size);
        ClearToBlack();
    }
    // Destroys every object of the classes first, then the shader state and the device.
    void TearDownShaders(std::initializer_list<int> classIDs)
    {
        for (int classID : classIDs)
        {
            std::vector<Object*> objects;
            Object::FindAllDerivedObjectPointers(classID, &objects, false);
            for (Object* object : objects)
                DestroySingleObject(object);
        }
        DestroySingleObject(m_Mapper);
        SetManagerInContext(kScriptMapper, nullptr);
        Shader::Cleanup();
        ShaderLang::CleanupShaderTags();
        GlobalShaderKeywords.Reset();
        GLES20DeviceFixture::TearDown();
    }
    void ClearToBlack()
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        Device().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    }

    ScriptMapper* m_Mapper = nullptr;
};
