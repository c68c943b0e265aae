// Runtime shaders: render-path choice, queues, support checks and fallbacks.
#include "External/shaderlang/Library/intshader.h"
#include "External/shaderlang/ParserShader.h"
#include "External/shaderlang/ShaderBuilder.h"
#include "External/shaderlang/ShaderErrors.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ShaderAssetFixture.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

using namespace ShaderLang;

namespace
{
// The tests build a shader from source text with Build and then read the result. Build and
// HasMessage share m_Errors, so HasMessage speaks for the latest Build and not for earlier ones.
class IntShaderTest : public ShaderAssetTest
{
protected:
    // Returns null when no subshader can run, so callers assert on the pointer before using it.
    // The parsed form is a local that dies on return, which leaves the tests with what IntShader
    // itself kept.
    std::unique_ptr<IntShader> Build(const std::string& text)
    {
        m_Errors.Clear();
        std::unique_ptr<ParserShader> parsed;
        return std::unique_ptr<IntShader>(
            CreateShaderFromText(text.data(), text.size(), parsed, m_Errors, kGfxRendererOpenGLES20));
    }
    bool HasMessage(const std::string& message) const
    {
        for (const ShaderError& error : m_Errors.GetErrors())
            if (error.message == message)
                return true;
        return false;
    }

    ShaderErrors m_Errors;
};

// Returns a std::string rather than a literal so that the cases can join passes with + between
// plain string literals.
std::string LightModePass(const char* mode)
{
    return std::string("Pass { Tags { \"LightMode\" = \"") + mode + "\" } }";
}
} // namespace

TEST_F(IntShaderTest, RenderPathChoice)
{
    struct Case
    {
        const char* what;
        std::string text;
        int maximumLOD;
        // Indexed by render path; each entry is the index of the chosen subshader, or -1 for none.
        int choices[4];
        // Bit mask of the paths that subshader 0 can serve, bit n for path n. Passes for paths 1
        // and 2 give 2 + 4 = 6, and an untagged pass serves paths 0 and 2, which gives 1 + 4 = 5.
        int firstMask;
    };
    // In the two rows with two subshaders the first one serves some path, and a path that only the
    // second could serve stays at -1 instead of picking it. A maximumLOD of -1 excludes nothing in
    // these rows.
    const Case cases[] = {
        {"LOD above the limit", "Shader \"a\" { SubShader { LOD 300 " + LightModePass("Vertex") + " } }", 200,
         {-1, -1, -1, -1}, 1},
        {"vertex-lit before forward",
         "Shader \"a\" { SubShader { " + LightModePass("Vertex") + " } SubShader { " + LightModePass("ForwardBase") +
             " } }",
         -1, {0, -1, -1, -1}, 1},
        {"forward with lightmaps",
         "Shader \"a\" { SubShader { " + LightModePass("ForwardBase") + LightModePass("VertexLM") + " } }", -1,
         {-1, 0, 0, -1}, 6},
        {"always only", "Shader \"a\" { SubShader { Pass { } } }", -1, {0, -1, 0, -1}, 5},
        {"deferred behind an earlier forward",
         "Shader \"a\" { SubShader { " + LightModePass("ForwardBase") + " } SubShader { " + LightModePass("PrePassBase") +
             " } }",
         -1, {-1, -1, 0, -1}, 4},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<IntShader> shader = Build(c.text);
        ASSERT_NE(nullptr, shader) << c.what;
        shader->SetMaximumLOD(c.maximumLOD);
        shader->PostLoad();
        for (int path = 0; path < 4; ++path)
            EXPECT_EQ(c.choices[path], shader->GetRenderPathChoice(path)) << c.what << " path " << path;
        // The mask tells what the passes offer, not what was chosen: with LOD 300 over a limit of
        // 200 all choices are -1, yet the mask is still 1.
        EXPECT_EQ(c.firstMask, shader->GetSubShader(0)->GetRenderPathMask()) << c.what;
    }
}

TEST_F(IntShaderTest, GlobalMaximumLODAppliesWithoutOwnLimit)
{
    std::unique_ptr<IntShader> shader =
        Build("Shader \"a\" { SubShader { LOD 300 Pass { } } SubShader { LOD 100 Pass { } } }");
    ASSERT_NE(nullptr, shader);
    // LOD 300 is above 200, so the first subshader is skipped and the one with LOD 100, at index
    // 1, is picked.
    SetGlobalMaximumLOD(200);
    shader->PostLoad();
    EXPECT_EQ(1, shader->GetRenderPathChoice(kRenderPathVertexLit));
    // The shader's own limit replaces the global one instead of being combined with it: 400 admits
    // LOD 300 although the global limit is still 200. The choice follows the setter with no second
    // PostLoad.
    shader->SetMaximumLOD(400);
    EXPECT_EQ(0, shader->GetRenderPathChoice(kRenderPathVertexLit));
}

TEST_F(IntShaderTest, QueueValues)
{
    struct Case
    {
        const char* text;
        bool parses;
        int queue;
    };
    // A value is a queue name in either case, optionally followed by a signed offset: AlphaTest+50
    // is 2450 + 50 = 2500. Trailing letters, a sign without digits and an unlisted name are
    // refused. Huge offsets saturate instead of wrapping: the sum with Geometry stops at INT_MAX,
    // while for Background the offset stops at INT_MIN before 1000 is added.
    const Case cases[] = {
        {"alphatest", true, 2450},       {"AlphaTest+50", true, 2500}, {"Geometry+1", true, 2001},
        {"Overlay-10", true, 3990},      {"Transparent", true, 3000},  {"background", true, 1000},
        {"Geometryx", false, 0},         {"Geometry+", false, 0},      {"Opaque", false, 0},
        {"Geometry+99999999999", true, INT_MAX}, {"Background-99999999999", true, INT_MIN + 1000},
    };
    for (const Case& c : cases)
    {
        int queue = 0;
        EXPECT_EQ(c.parses, ParseQueueValue(c.text, queue)) << c.text;
        // The output is compared only after a successful parse, so this test fixes nothing about
        // its value after a failure.
        if (c.parses)
        {
            EXPECT_EQ(c.queue, queue) << c.text;
        }
    }

    LogCapture log;
    std::unique_ptr<IntShader> shader =
        Build("Shader \"q\" { SubShader { Tags { \"Queue\" = \"Geometryx\" } Pass { } } "
              "SubShader { Tags { \"Queue\" = \"Overlay\" } Pass { } } }");
    ASSERT_NE(nullptr, shader);
    shader->PostLoad();
    // An unreadable queue falls back to 2000, the value of Geometry, and not to the Overlay queue
    // of the second subshader. The message is expected once.
    EXPECT_EQ(2000, shader->GetQueue());
    EXPECT_EQ(1u, log.Count("Undefined Queue: 'Geometryx'"));

    std::unique_ptr<IntShader> transparent =
        Build("Shader \"q\" { SubShader { Tags { \"Queue\" = \"Transparent\" \"IgnoreProjector\" = \"True\" } Pass { } } }");
    ASSERT_NE(nullptr, transparent);
    transparent->PostLoad();
    EXPECT_EQ(3000, transparent->GetQueue());
    EXPECT_TRUE(transparent->GetIgnoreProjector());
}

// Support is settled while the shader is built, so the counts are read without PostLoad. What
// happens to a pass that cannot run depends on its LightMode.
TEST_F(IntShaderTest, UnsupportedPasses)
{
    // A shadow caster that cannot run stays listed but is not counted.
    std::unique_ptr<IntShader> caster = Build("Shader \"s\" { SubShader { Pass { } " +
                                              UnsupportedPass("Tags { \"LightMode\" = \"ShadowCaster\" }") + " } }");
    ASSERT_NE(nullptr, caster);
    ASSERT_EQ(1, caster->GetSubShaderCount());
    EXPECT_EQ(2, caster->GetSubShader(0)->GetTotalPassCount());
    EXPECT_EQ(1, caster->GetSubShader(0)->GetValidPassCount());

    // A lightmap pass of that mode that cannot run is removed.
    std::unique_ptr<IntShader> rgbm = Build("Shader \"s\" { SubShader { Pass { } " +
                                            UnsupportedPass("Tags { \"LightMode\" = \"VertexLMRGBM\" }") + " } }");
    ASSERT_NE(nullptr, rgbm);
    EXPECT_EQ(1, rgbm->GetSubShader(0)->GetTotalPassCount());
    EXPECT_EQ(1, rgbm->GetSubShader(0)->GetValidPassCount());

    // Any other pass that cannot run drops its subshader.
    std::unique_ptr<IntShader> mixed = Build("Shader \"s\" { SubShader { " + UnsupportedPass("") +
                                             " } SubShader { Tags { \"Which\" = \"Second\" } Pass { } } }");
    ASSERT_NE(nullptr, mixed);
    ASSERT_EQ(1, mixed->GetSubShaderCount());
    // The tag proves which subshader survived: the second one has moved up to index 0.
    EXPECT_EQ(GetTagID("Second"), mixed->GetSubShader(0)->GetTag(GetTagID("Which")));

    // With its only subshader dropped nothing is left to run, so the build gives null and records
    // an error.
    std::unique_ptr<IntShader> none = Build("Shader \"s\" { SubShader { " + UnsupportedPass("") + " } }");
    EXPECT_EQ(nullptr, none);
    EXPECT_TRUE(HasMessage("No subshaders can run on this graphics card"));
}

TEST_F(IntShaderTest, FallbackSubShadersAppended)
{
    Shader* base = MakeShader("Shader \"Base\" { SubShader { LOD 50 Pass { Name \"P\" } } }");
    ASSERT_TRUE(base->IsSupported());
    Pass* basePass = base->GetShaderLangShader()->GetSubShader(0)->GetPass(0);
    // Taken as a baseline because the base shader already holds references; the checks below look
    // only at the change.
    const int refs = basePass->GetRefCount();

    std::unique_ptr<IntShader> shader = Build("Shader \"s\" { SubShader { Pass { } } Fallback \"Base\" }");
    ASSERT_NE(nullptr, shader);
    ASSERT_EQ(2, shader->GetSubShaderCount());
    // The pass is shared and not cloned: the appended subshader holds the same pointer and one
    // more reference, which it gives back when the shader is destroyed.
    EXPECT_EQ(basePass, shader->GetSubShader(1)->GetPass(0));
    EXPECT_EQ(refs + 1, basePass->GetRefCount());
    EXPECT_EQ(50, shader->GetSubShader(1)->GetLOD());
    ASSERT_EQ(1u, shader->GetUsedShaders().size());
    EXPECT_EQ(base->GetInstanceID(), shader->GetUsedShaders()[0]);
    shader.reset();
    EXPECT_EQ(refs, basePass->GetRefCount());
}

// A missing fallback or dependency costs a console message, not the build.
TEST_F(IntShaderTest, MissingFallbackAndDependencyArePrintedAndIgnored)
{
    LogCapture log;
    std::unique_ptr<IntShader> shader =
        Build("Shader \"s\" { SubShader { Pass { } } Fallback \"Nowhere\" Dependency \"Base\" = \"Gone\" }");
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ(1, shader->GetSubShaderCount());
    EXPECT_TRUE(shader->GetUsedShaders().empty());
    EXPECT_EQ(1, log.CountInConsole("Shader 's': fallback shader 'Nowhere' not found\n"));
    EXPECT_EQ(1, log.CountInConsole("Shader 's': dependency 'Base' shader 'Gone' not found\n"));
    // The dependency keeps its shader name even though no such shader was found, and its key is
    // matched with case, so "base" finds nothing.
    ASSERT_NE(nullptr, shader->GetDependency("Base"));
    EXPECT_EQ("Gone", *shader->GetDependency("Base"));
    EXPECT_EQ(nullptr, shader->GetDependency("base"));
}

TEST_F(IntShaderTest, TagsOfFirstOrAnySubShader)
{
    std::unique_ptr<IntShader> shader = Build("Shader \"t\" { SubShader { Tags { \"A\" = \"1\" } Pass { } } "
                                              "SubShader { Tags { \"B\" = \"2\" \"RenderType\" = \"Opaque\" } Pass { } } }");
    ASSERT_NE(nullptr, shader);
    // With true only the first subshader is asked, so a tag of the second gives -1; with false the
    // search goes on to later subshaders.
    EXPECT_EQ(-1, shader->GetTag(GetTagID("B"), true));
    EXPECT_EQ(GetTagID("2"), shader->GetTag(GetTagID("B"), false));
    EXPECT_EQ(GetTagID("1"), shader->GetTag(GetTagID("A"), true));
    // The result is a subshader index. Tag values ignore case, since the ID of "opaque" finds a
    // tag written as "Opaque".
    EXPECT_EQ(1, shader->FindSubShaderWithTag(GetTagID("RenderType"), GetTagID("opaque")));
    EXPECT_EQ(-1, shader->FindSubShaderWithTag(GetTagID("RenderType"), GetTagID("Transparent")));
}
