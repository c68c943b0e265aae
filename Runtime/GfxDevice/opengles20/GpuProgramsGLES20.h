#pragma once

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Math/Vector4f.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

class ChannelAssigns;
class GfxDeviceGLES20;
class GpuProgramParamTable;
class ShaderErrors;
struct GfxFogParams;

namespace ShaderLang
{
class PropertySheet;
class SubProgram;
} // namespace ShaderLang

// The block between "#ifdef <name>" and its matching "#endif" (nested "#if" blocks kept whole),
// and the text without the block and its two lines. No such block, or no matching "#endif":
// the block is empty and rest is the whole text.
void ExtractDefineBlock(const std::string& name, const std::string& text, std::string& block, std::string& rest);

// GLSL wants "#version" first and "#extension" before any code, but program texts get a
// precision line and fog declarations put in front of them. Lines starting with either
// directive outside every "#if" block therefore move, in order, to the top; a text without
// such lines comes back unchanged.
std::string MoveGLSLDirectivesToTop(const std::string& text);

// Compiles the one text into the shader; on failure prints the info log.
bool CompileGLSLShader(GLuint shader, const std::string& text);

// Compiles a small vertex and fragment shader on the current context and deletes them: the
// driver sets its compiler up on the first compile of the process, which then happens here (in
// the wait before the first level) rather than inside the first level's load. Logs nothing.
void WarmUpGLSLCompiler();

// kind 0, 1: the shader's info log, 2: the program's (at most 4096 bytes). False when the log
// is empty; text (may be null) is printed before the log.
bool PrintGLSLError(GLuint object, int kind, const char* text);
// A new fragment shader of the text behind the default precision line; 0 on failure (deleted).
bool CompileGLSLFragmentShader(const std::string& text, GLuint& shader);
// A new vertex shader; first binds the program's attribute locations for the attribute names
// the text uses and records their source channels in channels. 0 on failure (deleted).
bool CompileGLSLVertexShader(const std::string& text, ChannelAssigns& channels, GLuint program, GLuint& shader);
// One uniform by its GL type: float and vec2-4 as vectors, mat3/mat4 as matrices, samplers
// (when asked for) set to the next unit and added as textures; other types are not recorded.
void RecordGLSLUniformByType(GpuProgramParamTable& table, GLenum type, GLint location, const char* name,
                             bool samplers);
// Every active uniform of a linked program into the table, samplers given consecutive units.
void RecordGLSLUniforms(GLuint program, GpuProgramParamTable& table);

// The engine name of a uniform in the built-in GLSL name table (matched by its GLSL name or
// its engine name, in table order), or null.
const char* FindBuiltinGLSLUniformName(const char* name);

// Uploads every vector and matrix parameter of the table from the property lookups; the
// program must be current.
void UploadGpuProgramParameters(GpuProgramParamTable& table, const ShaderLang::PropertySheet* sheet);
// (density / sqrt(ln 2), density / ln 2, -1 / (end - start), end / (end - start)); the last two
// only for linear fog with a range wider than 0.0001, else 0.
Vector4f ComputeFogParamsGLES20(const GfxFogParams& fog);

// The vertex attribute names of programs on this device, with their GL locations.
struct GLSLAttributeBinding
{
    const char* name;
    int location; // -1: never bound
    const char* channelName;
    int target;
};
constexpr int kGLSLAttributeCount = 12;
const GLSLAttributeBinding& GetGLSLAttributeBinding(int index);

// A GLSL program of the ES 2.0 device: one text holding both stages, built as up to four
// variants, one per fog mode (0 none, 1 linear, 2 exp, 3 exp2), variant 0 at construction and
// the others on first use.
class GlslGpuProgramGLES20 : public GpuProgramGL
{
public:
    struct Variant
    {
        GLuint vertexShader = 0;
        GLuint fragmentShader = 0;
        GLint fogColorLocation = -1;
        GLint fogParamsLocation = -1;
        std::uint8_t failed = 0;
    };

    // source is the text after "!!GLES".
    GlslGpuProgramGLES20(ShaderLang::SubProgram& owner, const std::string& source);
    ~GlslGpuProgramGLES20() override;

    void ProgramHookA(int) override {}

    ShaderLang::SubProgram& GetOwner() const { return m_Owner; }
    const Variant& GetVariant(int fogMode) const { return m_Variants[fogMode]; }
    const std::string& GetVertexText() const { return m_VertexText; }
    const std::string& GetFragmentText() const { return m_FragmentText; }

    // The variant to draw with for a fog mode, made when missing: the mode, or 0 when the mode
    // is none, the variant failed (now or before) or there is no variant 0.
    int CreateFogVariant(int fogMode);

private:
    bool BuildVariant0();
    // Compiles, binds and links one variant; deletes what it made when that fails.
    bool BuildVariant(int index, const std::string& vertexText, const std::string& fragmentText);

    ShaderLang::SubProgram& m_Owner;
    Variant m_Variants[kFogVariantCount];
    std::string m_VertexText;
    std::string m_FragmentText;
};

int CreateGlslFogVariant(GlslGpuProgramGLES20& program, int fogMode);
// Makes the variant for the device's fog mode current and uploads its parameters, textures and
// fog uniforms; returns the variant index (0 without a variant-0 program, nothing applied).
int ApplyGlslProgram(GlslGpuProgramGLES20& program, const ShaderLang::PropertySheet* sheet, GfxDeviceGLES20& device);

// The "!!GLES" factory of GfxDevice::CreateGpuProgram.
GpuProgram* CreateGlslGpuProgramGLES20(ShaderLang::SubProgram& owner, const std::string& source,
                                       ShaderErrors& errors);
