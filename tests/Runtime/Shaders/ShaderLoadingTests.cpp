// Shaders and materials read on a loading thread: the text is parsed only when the main
// thread integrates the shader, and a material finds its shader through the file reference.
#include "External/shaderlang/ShaderTags.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/ShaderAssetFixture.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
class ShaderLoadingTest : public ShaderAssetTest
{
};

const char kLoadedText[] = "Shader \"Loaded\" { Properties { _Gloss (\"g\", Float) = 0.5 } "
                           "SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } } }";
} // namespace

TEST_F(ShaderLoadingTest, ParsedOnTheMainThreadOnly)
{
    // File bytes made without constructing a shader here: a shader's stored form is a text asset's.
    SerializedFileBuilder builder;
    TextAsset* text = NewTestObject<TextAsset>();
    text->SetScript(kLoadedText, true);
    builder.AddObject(1, static_cast<int16_t>(Shader::GetClassIDStatic()), SerializedFileBuilder::ObjectBytes(*text, 0));
    DestroySingleObject(text);
    Tovak::Material* material = NewTestObject<Tovak::Material>();
    std::vector<uint8_t> materialBytes = SerializedFileBuilder::ObjectBytes(*material, 0);
    DestroySingleObject(material);
    // m_Shader follows the empty name: local object 1 of this file.
    const int32_t fileID = 0;
    const int32_t pathID = 1;
    std::memcpy(&materialBytes[4], &fileID, 4);
    std::memcpy(&materialBytes[8], &pathID, 4);
    builder.AddObject(2, static_cast<int16_t>(Tovak::Material::GetClassIDStatic()), materialBytes);
    TestTempFolder folder;
    const std::string path = folder.WriteFile("shaders.assets", builder.Build());

    LogCapture log;
    PathNamePersistentManager manager(2);
    const int shaderID = manager.GetInstanceIDFromPathAndLocalID(path, 1);
    const int materialID = manager.GetInstanceIDFromPathAndLocalID(path, 2);
    Object* loadedShader = nullptr;
    Object* loadedMaterial = nullptr;
    std::thread loading([&] {
        loadedMaterial = GetObjectByInstanceIdThreadSafe(materialID);
        loadedShader = GetObjectByInstanceIdThreadSafe(shaderID);
    });
    loading.join();
    ASSERT_NE(nullptr, loadedShader);
    ASSERT_NE(nullptr, loadedMaterial);
    Shader* shader = static_cast<Shader*>(loadedShader);
    EXPECT_TRUE(shader->IsParsePending());
    EXPECT_EQ(nullptr, shader->GetShaderLangShader());
    // Nothing was parsed: not even the shared default, whose tags would be in the dictionary.
    EXPECT_EQ("<unknown tag>", ShaderLang::GetTagName(0));

    ASSERT_EQ(loadedShader, LoadObjectByInstanceId(shaderID));
    EXPECT_FALSE(shader->IsParsePending());
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ("Loaded", shader->GetName());

    ASSERT_EQ(loadedMaterial, LoadObjectByInstanceId(materialID));
    Tovak::Material* loaded = static_cast<Tovak::Material*>(loadedMaterial);
    EXPECT_EQ(shader, loaded->GetShader());
    EXPECT_EQ(0.5f, loaded->GetFloat(Name("_Gloss")));
    EXPECT_EQ(3000, loaded->GetActualRenderQueue());
    EXPECT_EQ(0u, log.Count("Default Shader has errors! Something is wrong."));
}
