#pragma once

// Shader assets, materials and the shader name map on the recording device: the object model,
// a name map installed in its manager slot, and clean-up of every shader and material a case
// made (the default shader and material among them).

#include "External/shaderlang/Library/intshader.h"
#include "External/shaderlang/ShaderLibraryFixture.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

class ShaderAssetTest : public ShaderLibraryTest
{
protected:
    void SetUp() override
    {
        ShaderLibraryTest::SetUp();
        EnsureObjectModelInitialized();
        m_Mapper = NewTestObject<ScriptMapper>();
        SetManagerInContext(kScriptMapper, m_Mapper);
    }
    void TearDown() override
    {
        DestroyAllOfClass(Tovak::Material::GetClassIDStatic());
        DestroyAllOfClass(Shader::GetClassIDStatic());
        DestroySingleObject(m_Mapper);
        SetManagerInContext(kScriptMapper, nullptr);
        Shader::Cleanup();
        ShaderLibraryTest::TearDown();
    }

    static void DestroyAllOfClass(int classID)
    {
        std::vector<Object*> objects;
        Object::FindAllDerivedObjectPointers(classID, &objects, false);
        for (Object* object : objects)
            DestroySingleObject(object);
    }

    // A parsed shader, entered in the name map under the name in its text unless told otherwise.
    Shader* MakeShader(const std::string& text, bool registerName = true)
    {
        Shader* shader = NewTestObject<Shader>();
        shader->SetScript(text);
        if (registerName)
            m_Mapper->GetShaders().Add(shader->GetInstanceID(), shader->GetName());
        return shader;
    }
    // A shader as the loading thread leaves it: text stored, parse pending.
    Shader* MakePendingShader(const std::string& name, const std::string& text)
    {
        Shader* shader = NewTestObject<Shader>();
        shader->TextAsset::SetScript(text, false);
        shader->AfterLoadOnLoadingThread();
        m_Mapper->GetShaders().Add(shader->GetInstanceID(), name);
        return shader;
    }

    ScriptMapper* m_Mapper = nullptr;
};

// A pass whose only program the device refuses, so the pass cannot run.
inline std::string UnsupportedPass(const std::string& tags)
{
    return "Pass { " + tags + " Program \"vp\" { SubProgram \"gles \" { \"unsupported\" } } }";
}
