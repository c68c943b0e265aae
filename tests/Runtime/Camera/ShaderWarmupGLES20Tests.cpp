#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/Camera/ShaderSceneSupport.h"
#include "Runtime/GfxDevice/GLES20DeviceFixture.h"

#include "Platform/GLES/GLCallRecorder.h"
#include "Runtime/Camera/RenderPassSetup.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Shaders/Shader.h"
#include "External/shaderlang/Library/intshader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

#include <set>
#include <vector>
#include <string>

namespace
{
std::string s_Console;

void CaptureConsole(const char* text, size_t length)
{
    s_Console.append(text, length);
}

// A vertex and fragment program pair of the device's own language, in the form the shader
// text carries it.
std::string Variant(const char* keyword, const char* color)
{
    return std::string("SubProgram \"gles \" { Keywords { \"") + keyword + "\" } \"!!GLES\n#ifdef VERTEX\n"
           "attribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
           "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(" + color + "); }\n#endif\n\" } ";
}

// Warm-up on the real ES 2.0 device with two small shaders (every variant compiles on Mesa, so
// the default tests keep to these): each variant is drawn once with its program in use.
class ShaderWarmupGLES20 : public GLES20DeviceFixture
{
protected:
    void SetUp() override
    {
        InitializeSceneTestClasses();
        // Warm-up walks every loaded shader: those earlier cases of this process left (the
        // built-in default shader that any new material makes) go first.
        for (int classID : {Tovak::Material::GetClassIDStatic(), Shader::GetClassIDStatic()})
        {
            std::vector<Object*> objects;
            Object::FindAllDerivedObjectPointers(classID, &objects, false);
            for (Object* object : objects)
                DestroySingleObject(object);
        }
        FastPropertyName::CleanupNames();
        // The scene's fog mode is the process's: one an earlier case set would draw each pass
        // with a fog variant of its programs instead of the variant itself.
        SetSceneFogMode(0);
        MakeDevice("", 16, 16);
        m_Shaders.Begin();
    }
    void TearDown() override
    {
        m_Shaders.End();
        GLES20DeviceFixture::TearDown();
    }

    ShaderScene m_Shaders;
};

TEST_F(ShaderWarmupGLES20, EveryVariantIsDrawnWithItsProgram)
{
    LogCapture quiet;
    Shader* plain = NewTestObject<Shader>();
    ASSERT_TRUE(plain->SetScript("Shader \"Warm/Plain\" { SubShader { Pass { Color (1,0,0,1) } } }"));
    Shader* lit = NewTestObject<Shader>();
    ASSERT_TRUE(lit->SetScript("Shader \"Warm/Lit\" { SubShader { Pass { Program \"vp\" { " +
                               Variant("SPOT", "1.0") + Variant("POINT", "0.5") + "} } } }"));
    ShaderLang::Program* program =
        lit->GetShaderLangShader()->GetSubShader(0)->GetPass(0)->GetState().GetProgram(ShaderLang::ShaderState::kVertexSlot);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->GetVariantCount(), 2);
    std::set<unsigned> variantPrograms;
    for (int i = 0; i < program->GetVariantCount(); ++i)
    {
        const unsigned gl = static_cast<GpuProgramGL*>(program->GetVariant(i)->GetGpuProgram())->GetGLProgram(0);
        EXPECT_NE(gl, 0u) << i;
        variantPrograms.insert(gl);
    }
    ASSERT_EQ(variantPrograms.size(), 2u);

    const ShaderKeywordSet before = GlobalShaderKeywords;
    s_Console.clear();
    SetConsoleWriter(&CaptureConsole);
    GLCallRecorder recorder;
    WarmupAllShaders();
    SetConsoleWriter(nullptr);

    EXPECT_EQ(s_Console.rfind("Shader warmup: 2 shaders 3 combinations ", 0), 0u) << s_Console;
    EXPECT_EQ(recorder.GetCount(GLEntry::DrawArrays) + recorder.GetCount(GLEntry::DrawElements), 3u);
    std::set<unsigned> used;
    for (const GLCall& call : recorder.GetCalls(GLEntry::UseProgram))
        used.insert(static_cast<unsigned>(call.args[0].u));
    for (unsigned gl : variantPrograms)
        EXPECT_EQ(used.count(gl), 1u) << gl;
    EXPECT_EQ(GlobalShaderKeywords, before);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
