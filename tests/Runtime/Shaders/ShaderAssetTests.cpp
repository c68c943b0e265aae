// Shader assets: parsing, the shared default, LOD settings, shadow passes, device reloads and
// their serialized form.
#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/intshader.h"
#include "External/shaderlang/ShaderTags.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ShaderAssetFixture.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ShaderLang;

namespace
{
class ShaderAssetBehaviour : public ShaderAssetTest
{
};

// Records the IDs in the order they are reported and returns each unchanged, so the remap alters
// no reference.
struct CollectingFunctor : GenerateIDFunctor
{
    std::vector<int> seen;
    int GenerateInstanceID(int instanceID, int) override
    {
        seen.push_back(instanceID);
        return instanceID;
    }
};
} // namespace

TEST_F(ShaderAssetBehaviour, RegisteredClasses)
{
    // Each row gives a class ID, the class name and the ID of its direct base. Class IDs are also
    // what the loading tests put in a serialized file, so the numbers matter as much as the names.
    const struct
    {
        int classID;
        const char* name;
        int base;
    } classes[] = {{48, "Shader", 49}, {109, "CGProgram", 49}, {94, "ScriptMapper", 6}, {21, "Material", 130}};
    for (const auto& c : classes)
    {
        const RTTI* rtti = Object::ClassIDToRTTI(c.classID);
        // Stops the test here, because the next lines read through the pointer.
        ASSERT_NE(nullptr, rtti) << c.name;
        EXPECT_EQ(c.name, rtti->className);
        ASSERT_NE(nullptr, rtti->base) << c.name;
        EXPECT_EQ(c.base, rtti->base->classID) << c.name;
    }
}

TEST_F(ShaderAssetBehaviour, UnsupportedTextUsesTheSharedDefault)
{
    LogCapture log;
    // The text parses, so its name is known, but the device refuses the only program and no
    // subshader can run.
    Shader* shader = MakeShader("Shader \"Broken/Thing\" { SubShader { " + UnsupportedPass("") + " } }");
    EXPECT_EQ(1, log.CountInConsole("Unsupported: Broken/Thing\n"));
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(Shader::GetSharedDefaultShader(), shader->GetShaderLangShader());
    EXPECT_STREQ("Broken/Thing", shader->GetName());
    // Compares addresses: two calls must return a reference to the same string object, not to one
    // made anew for each call.
    EXPECT_EQ(&shader->GetScriptClassName(), &shader->GetScriptClassName());
    EXPECT_EQ("Broken/Thing", std::string(shader->GetScriptClassName().c_str()));

    // Text that does not parse at all: the name is unknown.
    Shader* garbage = MakeShader("Shader { nonsense", false);
    // Registration was turned off for this shader, as there is no parsed name to enter in the map.
    EXPECT_FALSE(garbage->IsSupported());
    EXPECT_EQ(1, log.CountInConsole("Unsupported: \n"));
    // Broken user text must not be reported as a fault of the default shader that stands in for
    // it.
    EXPECT_EQ(0u, log.Count("Default Shader has errors! Something is wrong."));
}

TEST_F(ShaderAssetBehaviour, SetScriptRebuilds)
{
    Shader* shader = MakeShader("Shader \"S\" { SubShader { Pass { } } }");
    ASSERT_TRUE(shader->IsSupported());
    // The result tells whether the new text is supported: true here, and false for the refused
    // program below.
    EXPECT_TRUE(shader->SetScript("Shader \"S\" { SubShader { Pass { } Pass { } } }"));
    ASSERT_NE(nullptr, shader->GetShaderLangShader());
    // Two passes instead of one show that the old parse was replaced.
    EXPECT_EQ(2, shader->GetShaderLangShader()->GetSubShader(0)->GetTotalPassCount());
    EXPECT_FALSE(shader->SetScript("Shader \"S\" { SubShader { " + UnsupportedPass("") + " } }"));
    EXPECT_FALSE(shader->IsSupported());
    // The text-asset entry parses as well.
    EXPECT_TRUE(shader->SetScriptText("Shader \"T\" { SubShader { Pass { } } }"));
    EXPECT_STREQ("T", shader->GetName());
}

TEST_F(ShaderAssetBehaviour, DefaultShaderObject)
{
    Shader* defaultShader = Shader::GetDefault();
    ASSERT_NE(nullptr, defaultShader);
    EXPECT_EQ(defaultShader, Shader::GetDefault());
    // 13 is the flag value that the name map ranks below a plain shader of the same name.
    EXPECT_EQ(13, defaultShader->GetHideFlags());
    // The default shader object reports itself as unsupported even though it has a usable parsed
    // shader with one subshader.
    EXPECT_FALSE(defaultShader->IsSupported());
    ASSERT_NE(nullptr, defaultShader->GetShaderLangShader());
    EXPECT_EQ(1, defaultShader->GetShaderLangShader()->GetSubShaderCount());
}

TEST_F(ShaderAssetBehaviour, LoadingThreadDefersTheParse)
{
    Shader* shader = NewTestObject<Shader>();
    // Calling the base class version stores the text without running the parse in
    // Shader::SetScript, which is the state a loading thread leaves behind.
    shader->TextAsset::SetScript("Shader \"L\" { SubShader { Pass { } } }", false);
    shader->AfterLoadOnLoadingThread();
    EXPECT_TRUE(shader->IsParsePending());
    EXPECT_EQ(nullptr, shader->GetShaderLangShader());
    // Until the parse has run, requests for a property sheet or a pass must give null instead of
    // reading a parsed shader that does not exist yet.
    EXPECT_EQ(nullptr, shader->CreatePropertySheet());
    EXPECT_EQ(nullptr, shader->ApplyPass(0, 0, nullptr));
    // This step does the postponed parse; the name and the support flag are valid only after it.
    shader->AfterLoad(0);
    EXPECT_FALSE(shader->IsParsePending());
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ("L", shader->GetName());
}

TEST_F(ShaderAssetBehaviour, ShadowPassesFromTheEarliestSubShader)
{
    // The first tag is written in lower case and must still match. Caster and collector are
    // searched for separately: the caster comes from subshader 0 although subshader 1 has one too,
    // and the collector comes from subshader 1, the only one that has it.
    Shader* shader = MakeShader("Shader \"Shadows\" {"
                                " SubShader { Pass { } Pass { Name \"FIRST\" Tags { \"LightMode\" = \"shadowcaster\" } } }"
                                " SubShader { Pass { Name \"SECOND\" Tags { \"LightMode\" = \"ShadowCaster\" } }"
                                "  Pass { Name \"COLLECT\" Tags { \"LightMode\" = \"ShadowCollector\" } } } }");
    ASSERT_NE(nullptr, shader->GetShadowCasterPass());
    EXPECT_EQ("FIRST", shader->GetShadowCasterPass()->GetName());
    ASSERT_NE(nullptr, shader->GetShadowCollectorPass());
    EXPECT_EQ("COLLECT", shader->GetShadowCollectorPass()->GetName());

    // A shader without tagged passes gives null for both, so callers have to check.
    Shader* plain = MakeShader("Shader \"Plain\" { SubShader { Pass { } } }");
    EXPECT_EQ(nullptr, plain->GetShadowCasterPass());
    EXPECT_EQ(nullptr, plain->GetShadowCollectorPass());
}

TEST_F(ShaderAssetBehaviour, MaximumLODAndUserQueues)
{
    // Subshader 0 has LOD 300 and the Transparent queue, which is 3000; subshader 1 has LOD 100
    // and no queue tag.
    Shader* shader = MakeShader("Shader \"Lod\" { SubShader { LOD 300 Tags { \"Queue\" = \"Transparent\" } Pass { } } "
                                "SubShader { LOD 100 Pass { } } }");
    Tovak::Material* follower = Tovak::Material::CreateMaterialFromShader(shader, 0);
    Tovak::Material* custom = Tovak::Material::CreateMaterialFromShader(shader, 0);
    // One material follows the shader's queue and one overrides it, to show that LOD changes
    // disturb neither.
    custom->SetCustomRenderQueue(1234);
    EXPECT_EQ(3000, follower->GetActualRenderQueue());
    EXPECT_TRUE(follower->IsShaderUser());

    // With a limit of 200, LOD 300 is too high and LOD 100 fits, so the choice moves to subshader
    // 1.
    shader->SetMaximumLOD(200);
    EXPECT_EQ(200, shader->GetMaximumLOD());
    EXPECT_EQ(1, shader->GetShaderLangShader()->GetRenderPathChoice(kRenderPathVertexLit));
    // The queue comes from the first subshader whatever the LOD.
    EXPECT_EQ(3000, follower->GetActualRenderQueue());
    EXPECT_FALSE(follower->HasCustomRenderQueue());
    EXPECT_EQ(1234, custom->GetActualRenderQueue());
    EXPECT_TRUE(custom->HasCustomRenderQueue());

    // A limit of -1 lifts the shader's own limit. Setting the global limit to its present value
    // then changes nothing, and subshader 0 is chosen again.
    shader->SetMaximumLOD(-1);
    Shader::SetGlobalMaximumLOD(Shader::GetGlobalMaximumLOD());
    EXPECT_EQ(0, shader->GetShaderLangShader()->GetRenderPathChoice(kRenderPathVertexLit));
    // The global limit also binds a shader without one of its own: 300 is above 150 and 100 is
    // not, so subshader 1 is chosen.
    Shader::SetGlobalMaximumLOD(150);
    EXPECT_EQ(150, Shader::GetGlobalMaximumLOD());
    EXPECT_EQ(1, shader->GetShaderLangShader()->GetRenderPathChoice(kRenderPathVertexLit));
    EXPECT_FALSE(follower->HasCustomRenderQueue());
    EXPECT_EQ(3000, follower->GetActualRenderQueue());
}

TEST_F(ShaderAssetBehaviour, ReloadAllParsesOwnShadersAgain)
{
    Shader* own = MakeShader("Shader \"Own\" { SubShader { Pass { } } }");
    Shader* broken = MakeShader("Shader \"Broken\" { SubShader { " + UnsupportedPass("") + " } }");
    // Created before the reload, so that the default shader object is among those reloaded.
    Shader* defaultShader = Shader::GetDefault();
    Shader::ReloadAll();
    ASSERT_NE(nullptr, own->GetShaderLangShader());
    EXPECT_TRUE(own->IsSupported());
    EXPECT_FALSE(own->IsParsePending());
    // The shared shader is asked for again after the reload, so the comparison holds even if the
    // reload built a new one.
    EXPECT_EQ(Shader::GetSharedDefaultShader(), broken->GetShaderLangShader());
    EXPECT_EQ(Shader::GetSharedDefaultShader(), defaultShader->GetShaderLangShader());
}

TEST_F(ShaderAssetBehaviour, DestroyingARuntimeShaderLeavesTheNameMap)
{
    Shader* shader = MakeShader("Shader \"Gone\" { SubShader { Pass { } } }");
    Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(shader, 0);
    ASSERT_EQ(shader, m_Mapper->FindShader("Gone"));
    EXPECT_TRUE(material->IsShaderUser());
    // Destroying the shader has to undo two links: its entry in the name map and the material's
    // registration as a user of it.
    DestroySingleObject(shader);
    EXPECT_EQ(nullptr, m_Mapper->FindShader("Gone"));
    EXPECT_TRUE(m_Mapper->GetShaders().GetObjectToName().empty());
    EXPECT_FALSE(material->IsShaderUser());
    // The material draws with the default shader now.
    EXPECT_EQ(Shader::GetDefault(), material->GetShader());
}

TEST_F(ShaderAssetBehaviour, SerializedAsTextAssetUnderShaderRoot)
{
    Shader* shader = MakeShader("Shader \"Ser\" { SubShader { Pass { } } }");
    // The asset name differs from the name in the text. The copy must report "Ser", which it takes
    // from parsing the text.
    shader->SetName("asset name");
    shader->SetPathName("Assets/Ser.shader");
    const std::vector<uint8_t> bytes = SerializedFileBuilder::ObjectBytes(*shader, 0);

    Shader* copy = NewTestObject<Shader>();
    // The returned size equals the input, so the read consumes exactly what the write produced.
    EXPECT_EQ(bytes.size(), ReadObject(*copy, bytes));
    // Reading restores only the stored text; this call parses it, and the name and support checks
    // depend on that.
    copy->AfterLoad(0);
    EXPECT_STREQ("Ser", copy->GetName());
    EXPECT_TRUE(copy->IsSupported());
    EXPECT_EQ(std::string(shader->GetScript().c_str()), std::string(copy->GetScript().c_str()));

    TypeTree tree;
    TypeTreeTransfer typeTree(tree, 0, shader, static_cast<int>(sizeof(Shader)));
    shader->TransferTypeTree(typeTree);
    EXPECT_EQ("Shader", tree.m_Type);
    // Three fields with m_PathName last: the tree has the Shader type at its root but adds nothing
    // after the path name.
    ASSERT_EQ(3u, tree.m_Children.size());
    EXPECT_EQ("m_PathName", tree.m_Children.back().m_Name);
}

TEST_F(ShaderAssetBehaviour, RemapReportsUsedAndFallbackShaders)
{
    // Must be registered first, because the second shader finds it by name for both UsePass and
    // Fallback.
    Shader* base = MakeShader("Shader \"Base\" { SubShader { Pass { Name \"P\" } } }");
    Shader* user = MakeShader("Shader \"User\" { SubShader { UsePass \"Base/P\" } Fallback \"Base\" }");
    ASSERT_TRUE(user->IsSupported());
    CollectingFunctor functor;
    RemapTransfer remap(functor, true);
    user->TransferRemap(remap);
    // The UsePass and the fallback in the used list, then the fallback by name.
    const std::vector<int> expected = {base->GetInstanceID(), base->GetInstanceID(), base->GetInstanceID()};
    EXPECT_EQ(expected, functor.seen);
}

TEST_F(ShaderAssetBehaviour, CleanupBeforeTheShadersAreDestroyed)
{
    Shader* broken = MakeShader("Shader \"Broken\" { SubShader { " + UnsupportedPass("") + " } }");
    Shader* own = MakeShader("Shader \"Own\" { SubShader { Pass { } } }");
    // Called for its effect: the default shader object has to exist when the clean-up runs.
    Shader::GetDefault();
    Shader::Cleanup();
    // The broken shader only borrowed the shared default, so its pointer must be cleared when that
    // is released. A shader with its own parse keeps it.
    EXPECT_EQ(nullptr, broken->GetShaderLangShader());
    EXPECT_NE(nullptr, own->GetShaderLangShader());
    // Destroying them afterwards (the fixture does) frees only what each owns.
    ShaderLang::InitShaderLang();
}
