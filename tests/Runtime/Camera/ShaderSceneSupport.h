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
#include "TestSupport/RecordingDynamicVBO.h"
#include "TestSupport/TestObjects.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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
