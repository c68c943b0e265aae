// Building runtime shaders from text: UsePass, the default sheet, rejection rules and lookup
// cycles between shaders that name each other.
#include "External/shaderlang/Library/intshader.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/ParserShader.h"
#include "External/shaderlang/ShaderBuilder.h"
#include "External/shaderlang/ShaderErrors.h"
#include "External/shaderlang/ShaderParser.h"
#include "External/shaderlang/ShaderTags.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ShaderAssetFixture.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ShaderLang;

namespace
{
// Builds shaders from text and keeps the errors of the latest build for the test to search.
class ShaderBuilderTest : public ShaderAssetTest
{
protected:
    // Clears the errors first, so Find sees just the messages of this build. The parse tree is
    // destroyed on return, so anything a test reads from the shader afterwards must not depend on
    // it. A null result means the text was rejected.
    std::unique_ptr<IntShader> Build(const std::string& text)
    {
        m_Errors.Clear();
        std::unique_ptr<ParserShader> parsed;
        return std::unique_ptr<IntShader>(
            CreateShaderFromText(text.data(), text.size(), parsed, m_Errors, kGfxRendererOpenGLES20));
    }
    // Matches the complete message text, not a part of it, and returns the first hit or null. The
    // pointer refers into m_Errors, so use it before the next Build clears the list.
    const ShaderError* Find(const std::string& message) const
    {
        for (const ShaderError& error : m_Errors.GetErrors())
            if (error.message == message)
                return &error;
        return nullptr;
    }

    ShaderErrors m_Errors;
};

// The uneven spacing and tabs are part of the input: the parser has to accept "Pass{" and
// "SetTexture[_Dummy]" with no blank between the tokens.
const char kDefaultText[] = "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off "
                            "SetTexture[_Dummy] { constantColor (1,0,1,1) combine constant }}}\t \n}";
} // namespace

TEST_F(ShaderBuilderTest, DefaultTextBuildsOneMagentaPass)
{
    std::unique_ptr<IntShader> shader = Build(kDefaultText);
    ASSERT_NE(nullptr, shader);
    ASSERT_EQ(1, shader->GetSubShaderCount());
    const SubShader& subShader = *shader->GetSubShader(0);
    ASSERT_EQ(1, subShader.GetTotalPassCount());
    // Tag names and values are both stored as ids, so the value is compared with the id of "True"
    // and not with a string.
    EXPECT_EQ(GetTagID("True"), subShader.GetTag(GetTagID("ForceSupported")));
    // Tag ids ignore case, so differently cased spellings of a tag are the same tag.
    EXPECT_EQ(GetTagID("forcesupported"), GetTagID("FORCESUPPORTED"));
    const std::vector<TextureStage>& stages = subShader.GetPass(0)->GetTextureStages();
    ASSERT_EQ(1u, stages.size());
    EXPECT_TRUE(stages[0].hasConstantColor);
    EXPECT_EQ(1.0f, stages[0].constantColor.val[0].val);
    EXPECT_EQ(0.0f, stages[0].constantColor.val[1].val);
    EXPECT_EQ(1.0f, stages[0].constantColor.val[2].val);
}

TEST_F(ShaderBuilderTest, DefaultSheetInPropertyOrder)
{
    std::unique_ptr<IntShader> shader = Build("Shader \"p\" { Properties {\n"
                                              " _Color (\"c\", Color) = (1,0.5,0.25,1)\n"
                                              " _V (\"v\", Vector) = (1,2,3,4)\n"
                                              " _F (\"f\", Float) = 2.5\n"
                                              " _R (\"r\", Range(0, 8)) = 3\n"
                                              " _MainTex (\"t\", 2D) = \"white\" {}\n"
                                              "} SubShader { Pass { } } }");
    ASSERT_NE(nullptr, shader);
    const PropertySheet& sheet = *shader->GetDefaultProperties();
    ASSERT_NE(nullptr, sheet.FindVector(Name("_Color")));
    // Colors and vectors are both read through FindVector; the color flag is what keeps the two
    // property types apart.
    EXPECT_TRUE(sheet.IsColor(Name("_Color")));
    EXPECT_EQ(0.25f, sheet.FindVector(Name("_Color"))->z);
    EXPECT_FALSE(sheet.IsColor(Name("_V")));
    EXPECT_EQ(4.0f, sheet.FindVector(Name("_V"))->w);
    EXPECT_EQ(2.5f, *sheet.FindFloat(Name("_F")));
    // A Range property is stored as a plain float holding its default, 3, and is read like any
    // Float.
    EXPECT_EQ(3.0f, *sheet.FindFloat(Name("_R")));
    const TexEnv* texEnv = sheet.FindTexEnv(Name("_MainTex"));
    ASSERT_NE(nullptr, texEnv);
    // The declared dimension comes from the "2D" in the property line and is known before any
    // texture has been assigned.
    EXPECT_EQ(2, texEnv->GetDeclaredDimension());
    EXPECT_EQ(sheet.FindTexEntry(Name("_MainTex"))->scaleOffset, texEnv->GetScaleOffsetValue());

    // The caller's copy is separate from the defaults.
    PropertySheet* copy = shader->CreatePropertySheet();
    // Writes 7 through the copy, then reads the original, which must still hold 2.5. Shared
    // storage would let one user of the shader change the defaults of the others.
    copy->SetFloat(Name("_F"), 7.0f);
    EXPECT_EQ(2.5f, *sheet.FindFloat(Name("_F")));
    EXPECT_EQ(nullptr, copy->GetOwner());
    // CreatePropertySheet returns a raw pointer with no owner, so the caller has to release it.
    copy->Release();
}

TEST_F(ShaderBuilderTest, UsePassReferences)
{
    // The referenced shader must exist before the text that uses it is built, because UsePass is
    // resolved by name during the build.
    Shader* other = MakeShader("Shader \"Hidden/Other\" { SubShader { Pass { Name \"Base\" } Pass { Name \"Add\" } } }");
    ASSERT_TRUE(other->IsSupported());

    // The name splits at the last slash; stored pass names are upper case.
    std::unique_ptr<IntShader> used = Build("Shader \"u\" { SubShader { UsePass \"Hidden/Other/BASE\" Pass { } } }");
    ASSERT_NE(nullptr, used);
    ASSERT_EQ(2, used->GetSubShader(0)->GetTotalPassCount());
    // The pass is shared, not copied: both shaders point to the same object. Its own Pass block
    // brings the total to two.
    EXPECT_EQ(other->GetShaderLangShader()->GetSubShader(0)->GetPass(0), used->GetSubShader(0)->GetPass(0));
    ASSERT_EQ(1u, used->GetUsedShaders().size());
    // The build records the instance ID of the shader it borrowed from, which makes the dependency
    // visible to callers.
    EXPECT_EQ(other->GetInstanceID(), used->GetUsedShaders()[0]);

    // One reference that cannot be resolved, and whether it should also be reported as impossible
    // to split.
    struct Case
    {
        const char* reference;
        bool separatorError;
    };
    // Each reference costs its subshader but not the whole shader. "/BASE" does contain a slash,
    // yet nothing stands before it, so it counts as a separator error just like "NOSLASH".
    const Case dropped[] = {
        {"Hidden/Other/base", false}, // pass names compare case-sensitively
        {"Hidden/Other/NONE", false},
        {"Nowhere/BASE", false},
        {"NOSLASH", true},
        {"/BASE", true},
    };
    for (const Case& c : dropped)
    {
        std::unique_ptr<IntShader> shader = Build(std::string("Shader \"u\" { SubShader { UsePass \"") + c.reference +
                                                  "\" } SubShader { Tags { \"Kept\" = \"Yes\" } Pass { } } }");
        ASSERT_NE(nullptr, shader) << c.reference;
        ASSERT_EQ(1, shader->GetSubShaderCount()) << c.reference;
        // The tag proves that the survivor at index 0 is the second subshader, moved up after the
        // first was dropped.
        EXPECT_EQ(GetTagID("Yes"), shader->GetSubShader(0)->GetTag(GetTagID("Kept"))) << c.reference;
        const ShaderError* error =
            Find(std::string("UsePass: unable to separate shader/passname part in '") + c.reference + "'");
        EXPECT_EQ(c.separatorError, error != nullptr) << c.reference;
        if (error != nullptr)
        {
            // The message comes without a position in the text, which is marked by line -1.
            EXPECT_EQ(-1, error->line);
        }
    }

    // A shader-name part past the limit finds nothing.
    std::unique_ptr<IntShader> longName =
        Build("Shader \"u\" { SubShader { UsePass \"" + std::string(300, 'x') + "/BASE\" } Fallback Off }");
    // The single subshader is dropped and Fallback Off leaves nothing to take its place, so the
    // result is null.
    EXPECT_EQ(nullptr, longName);
}

TEST_F(ShaderBuilderTest, RejectionRules)
{
    // Nothing can run and the text turned fallbacks off: null without the warning.
    EXPECT_EQ(nullptr, Build("Shader \"u\" { SubShader { UsePass \"Nowhere/P\" } Fallback Off }"));
    EXPECT_EQ(nullptr, Find("No subshaders can run on this graphics card"));

    // The same failure without the Fallback line also gives null, but this time the warning is
    // recorded.
    EXPECT_EQ(nullptr, Build("Shader \"u\" { SubShader { UsePass \"Nowhere/P\" } }"));
    const ShaderError* warning = Find("No subshaders can run on this graphics card");
    ASSERT_NE(nullptr, warning);
    EXPECT_TRUE(warning->warning);
    EXPECT_EQ(-1, warning->line);

    // An error recorded while parsing rejects a text that parsed.
    EXPECT_EQ(nullptr, Build("Shader \"e\" { SubShader { Pass { BindChannels { Bind \"normal\", TexCoord0 } } } }"));
    // The message gives the rejected pair as channel numbers: 1 for "normal" and 5 for TexCoord0.
    EXPECT_NE(nullptr, Find("Invalid channel binding (1 to 5)"));

    // A fallback to itself is dropped with a warning.
    std::unique_ptr<IntShader> self = Build("Shader \"Self\" { SubShader { Pass { } } Fallback \"Self\" }");
    ASSERT_NE(nullptr, self);
    // The shader itself is still built; only its fallback name is emptied, so that later lookups
    // do not lead back to it.
    EXPECT_EQ("", self->GetFallbackName());
    const ShaderError* selfWarning = Find("can't fallback to the same shader name 'Self'");
    ASSERT_NE(nullptr, selfWarning);
    EXPECT_EQ(0, selfWarning->line);
    EXPECT_TRUE(selfWarning->warning);
}

TEST_F(ShaderBuilderTest, ProgramsTheDeviceCannotUse)
{
    // A program whose only variant has no device program makes its pass unrunnable.
    EXPECT_EQ(nullptr,
              Build("Shader \"p\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"none\" } } } } }"));

    // A variant with more textures than the device has is refused.
    GetGraphicsCaps().maxTexImageUnits = 1;
    // Two textures against a limit of one: the variant is refused, its pass cannot run, and with
    // no other subshader the build returns null.
    EXPECT_EQ(nullptr, Build("Shader \"p\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { "
                             "SetTexture 0 [_A] 2D SetTexture 1 [_B] 2D \"ok\" } } } } }"));
    // The limit is inclusive, so the same text with two textures is accepted at exactly 2. The
    // caps are read during the build and must be changed before it.
    GetGraphicsCaps().maxTexImageUnits = 2;
    std::unique_ptr<IntShader> fits = Build("Shader \"p\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { "
                                            "SetTexture 0 [_A] 2D SetTexture 1 [_B] 2D \"ok\" } } } } }");
    ASSERT_NE(nullptr, fits);
    // The program is reached through the state of the pass, under its vertex slot, because the
    // text declares it as "vp".
    Program* program = fits->GetSubShader(0)->GetPass(0)->GetState().GetProgram(ShaderState::kVertexSlot);
    ASSERT_NE(nullptr, program);
    ASSERT_EQ(1, program->GetVariantCount());
    SubProgram* variant = program->GetVariant(0);
    EXPECT_EQ(2u, variant->GetParams(0).GetTextureParams().size());
    // No Bind lines: the vertex goes to the position.
    EXPECT_EQ(0, variant->GetChannels().GetSourceForTarget(1));
}

TEST_F(ShaderBuilderTest, LookupCyclesTerminate)
{
    // Capture has to start before the first load, since the messages counted below are written
    // while the shaders are being built.
    LogCapture log;
    // A falls back to B, which uses a pass of A.
    Shader* a = MakePendingShader("A", "Shader \"A\" { SubShader { Pass { Name \"P\" } } Fallback \"B\" }");
    // Both shaders are registered but still unparsed, so each can be found by name before either
    // is built.
    Shader* b = MakePendingShader("B", "Shader \"B\" { SubShader { UsePass \"A/P\" } SubShader { Pass { } } Fallback \"A\" }");
    // Only A is loaded explicitly. Resolving its fallback builds B inside A's own build, and B in
    // turn asks for A, which is not finished. That lookup has to fail instead of starting A again,
    // or the two would recurse without end.
    a->AfterLoad(0);
    ASSERT_TRUE(a->IsSupported());
    EXPECT_FALSE(b->IsParsePending());
    // B could not see A while A was being built: its UsePass subshader and its fallback are gone.
    ASSERT_NE(nullptr, b->GetShaderLangShader());
    EXPECT_EQ(1, b->GetShaderLangShader()->GetSubShaderCount());
    EXPECT_EQ(1, log.CountInConsole("Shader 'B': fallback shader 'A' not found\n"));
    // One subshader is A's own and the other is the one B had left, added through the fallback.
    EXPECT_EQ(2, a->GetShaderLangShader()->GetSubShaderCount());
    // The nested build must not leave either shader with the other's name.
    EXPECT_STREQ("A", a->GetName());
    EXPECT_STREQ("B", b->GetName());

    // A shader whose UsePass names itself.
    Shader* self = MakePendingShader("Self", "Shader \"Self\" { SubShader { Pass { Name \"P\" } } "
                                             "SubShader { UsePass \"Self/P\" } }");
    // Pass P is in the same text, but a lookup by name finds nothing while the shader is still
    // being built. The second subshader is dropped, leaving one of two.
    self->AfterLoad(0);
    ASSERT_TRUE(self->IsSupported());
    EXPECT_EQ(1, self->GetShaderLangShader()->GetSubShaderCount());

    // Dependencies round a ring.
    Shader* x = MakePendingShader("X", "Shader \"X\" { SubShader { Pass { } } Dependency \"D\" = \"Y\" }");
    Shader* y = MakePendingShader("Y", "Shader \"Y\" { SubShader { Pass { } } Dependency \"D\" = \"Z\" }");
    Shader* z = MakePendingShader("Z", "Shader \"Z\" { SubShader { Pass { } } Dependency \"D\" = \"X\" }");
    // Loading X builds Y, which builds Z, which asks for X again. The ring is cut at that last
    // step, so Z alone reports a missing dependency and all three shaders still come out
    // supported.
    x->AfterLoad(0);
    EXPECT_TRUE(x->IsSupported());
    EXPECT_TRUE(y->IsSupported());
    EXPECT_TRUE(z->IsSupported());
    EXPECT_EQ(1, log.CountInConsole("Shader 'Z': dependency 'D' shader 'X' not found\n"));
    // X lists Y but not Z: just the direct dependency is recorded, not those further along the
    // ring.
    ASSERT_EQ(1u, x->GetShaderLangShader()->GetUsedShaders().size());
    EXPECT_EQ(y->GetInstanceID(), x->GetShaderLangShader()->GetUsedShaders()[0]);
}

TEST_F(ShaderBuilderTest, NestedLookupKeepsTheCurrentShaderName)
{
    Shader* pending = MakePendingShader("B", "Shader \"B\" { SubShader { Pass { } } }");
    // Stands in for a build of A already under way. The name is global, and parsing B in the
    // middle of that build must not leave it changed.
    CurrentShaderName = "A";
    int instanceID = -1;
    // The lookup parses a pending shader on demand, so the result is ready to use and the shader
    // is no longer pending afterwards.
    IntShader* found = FindShaderLangShader("B", &instanceID);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(pending->GetInstanceID(), instanceID);
    EXPECT_EQ("A", CurrentShaderName);
    EXPECT_FALSE(pending->IsParsePending());

    EXPECT_EQ(nullptr, FindShaderLangShader("Missing", &instanceID));
    // A failed lookup writes 0 to the ID, so the one from the earlier successful call does not
    // linger.
    EXPECT_EQ(0, instanceID);
    EXPECT_EQ("A", CurrentShaderName);
}
