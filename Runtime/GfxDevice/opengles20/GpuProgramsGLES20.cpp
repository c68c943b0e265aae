/*
 * Turns a combined GLSL source into linked GLES 2.0 programs, one plain and one per fog mode, and
 * feeds them shader properties at draw time. The constructor splits the source into vertex and
 * fragment texts, builds variant 0 and records its active uniforms in the owner's parameter table.
 * ApplyGlslProgram then picks a variant, has CreateFogVariant build it on first use, makes it
 * current, and uploads uniforms, textures and fog values. Attribute locations must be bound before
 * a link and uniforms set while their program is current, so the order of steps matters
 * throughout.
 */
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"

#include "External/shaderlang/Library/PropertyValues.h"
#include "External/shaderlang/Library/texenv.h"
#include "Platform/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParamTable.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Utilities/GLSLUtilities.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// The two fog uniforms stay out of the parameter tables: RecordGLSLUniforms skips them by name,
// and ApplyGlslProgram uploads them through locations stored in the variant.
constexpr const char* kFogColorName = "_tovak_FogColor";
constexpr const char* kFogParamsName = "_tovak_FogParams";
// GLSL ES gives floats no default precision in fragment shaders, so a text without its own
// precision statement would fail to compile without this line.
constexpr const char* kFragmentPrecision = "precision mediump float;\n";
constexpr GLsizei kUniformNameBufferSize = 1024;
constexpr GLsizei kProgramLogSize = 4096;
constexpr int kMaxArraySize = 99;
constexpr int kTangentSource = 5;
// These targets are the TexCoord2 to TexCoord6 rows of kAttributes; a tangent borrows the first
// one the shader leaves free.
constexpr int kFirstTangentTarget = 7;
constexpr int kLastTangentTarget = 11;

// Each row holds the GLSL name, GL attribute location, shader channel name and channel target.
// Texture coordinates have target = location + 2, because the unused row takes target 4 but no
// location; the tangent code in CompileGLSLVertexShader depends on that offset.
const GLSLAttributeBinding kAttributes[kGLSLAttributeCount] = {
    {"_glesVertex", 0, "Vertex", 1},
    {"_glesColor", 1, "Color", 2},
    {"_glesNormal", 2, "Normal", 3},
    {"_gles_unused__", -1, nullptr, 4},
    {"_glesMultiTexCoord0", 3, "TexCoord", 5},
    {"_glesMultiTexCoord1", 4, "TexCoord1", 6},
    {"_glesMultiTexCoord2", 5, "TexCoord2", 7},
    {"_glesMultiTexCoord3", 6, "TexCoord3", 8},
    {"_glesMultiTexCoord4", 7, "TexCoord4", 9},
    {"_glesMultiTexCoord5", 8, "TexCoord5", 10},
    {"_glesMultiTexCoord6", 9, "TexCoord6", 11},
    {"_glesMultiTexCoord7", 10, "TexCoord7", 12},
};

struct BuiltinGLSLName
{
    const char* glslName;
    const char* engineName;
    int kind; // 0 float, 1 vec4, 2 mat4, 3 mat3
};

// Either column may turn up as an active uniform name, and both lead to the engine name on the
// right. For example, gl_ModelViewProjectionMatrix and glstate_matrix_mvp are both recorded as
// glstate_matrix_mvp. Rows with equal columns keep their name.
const BuiltinGLSLName kBuiltinGLSLNames[] = {
    {"gl_ProjectionMatrix", "glstate_matrix_projection", 2},
    {"_glesNormalMatrix", "_glesNormalMatrix", 3},
    {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp", 2},
    {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0", 2},
    {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0", 2},
    {"gl_ModelViewMatrix", "glstate_matrix_modelview0", 2},
    {"gl_TextureMatrix0", "glstate_matrix_texture0", 2},
    {"gl_TextureMatrix1", "glstate_matrix_texture1", 2},
    {"gl_TextureMatrix2", "glstate_matrix_texture2", 2},
    {"gl_TextureMatrix3", "glstate_matrix_texture3", 2},
    {"gl_TextureMatrix4", "glstate_matrix_texture4", 2},
    {"gl_TextureMatrix5", "glstate_matrix_texture5", 2},
    {"gl_TextureMatrix6", "glstate_matrix_texture6", 2},
    {"gl_TextureMatrix7", "glstate_matrix_texture7", 2},
    {"_glesAlphaTestReference", "_glesAlphaTestReference", 0},
    {"_glesLightSource[0].diffuse", "tovak_LightColor0", 1},
    {"_glesLightSource[1].diffuse", "tovak_LightColor1", 1},
    {"_glesLightSource[2].diffuse", "tovak_LightColor2", 1},
    {"_glesLightSource[3].diffuse", "tovak_LightColor3", 1},
    {"_glesLightSource[0].position", "tovak_LightPosition0", 1},
    {"_glesLightSource[1].position", "tovak_LightPosition1", 1},
    {"_glesLightSource[2].position", "tovak_LightPosition2", 1},
    {"_glesLightSource[3].position", "tovak_LightPosition3", 1},
    {"_glesLightSource[0].spotDirection", "glstate_light0_spotDirection", 1},
    {"_glesLightSource[1].spotDirection", "glstate_light1_spotDirection", 1},
    {"_glesLightSource[2].spotDirection", "glstate_light2_spotDirection", 1},
    {"_glesLightSource[3].spotDirection", "glstate_light3_spotDirection", 1},
    {"_glesLightSource[0].atten", "tovak_LightAtten0", 1},
    {"_glesLightSource[1].atten", "tovak_LightAtten1", 1},
    {"_glesLightSource[2].atten", "tovak_LightAtten2", 1},
    {"_glesLightSource[3].atten", "tovak_LightAtten3", 1},
    {"_glesLightModel.ambient", "glstate_lightmodel_ambient", 1},
    {"_glesFrontMaterial.emission", "_glesFrontMaterial.emission", 1},
    {"_glesFrontMaterial.ambient", "_glesFrontMaterial.ambient", 1},
    {"_glesFrontMaterial.diffuse", "_glesFrontMaterial.diffuse", 1},
    {"_glesFrontMaterial.specular", "_glesFrontMaterial.specular", 1},
    {"_glesFrontMaterial.shininess", "_glesFrontMaterial.shininess", 0},
    {"_glesFogColor", "_glesFogColor", 1},
    {"_glesFogParams", "_glesFogParams", 1},
    {"_glesFFColor", "_glesFFColor", 1},
    {"_glesTextureEnvColor0", "_glesTextureEnvColor0", 1},
    {"_glesTextureEnvColor1", "_glesTextureEnvColor1", 1},
    {"_glesTextureEnvColor2", "_glesTextureEnvColor2", 1},
    {"_glesTextureEnvColor3", "_glesTextureEnvColor3", 1},
    {"_glesTextureEnvColor4", "_glesTextureEnvColor4", 1},
    {"_glesTextureEnvColor5", "_glesTextureEnvColor5", 1},
    {"_glesTextureEnvColor6", "_glesTextureEnvColor6", 1},
    {"_glesTextureEnvColor7", "_glesTextureEnvColor7", 1},
};
static_assert(sizeof(kBuiltinGLSLNames) / sizeof(kBuiltinGLSLNames[0]) == 48, "48 built-in GLSL names");

bool StartsWithText(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Uniform values go to whatever program is current, so a program that is being set up is made
// current for the assignment and the previous one (the device's cached one) restored after.
class ScopedCurrentProgram
{
public:
    explicit ScopedCurrentProgram(GLuint program)
    {
        GL().GetIntegerv(GL_CURRENT_PROGRAM, &m_Previous);
        if (static_cast<GLuint>(m_Previous) != program)
            GL().UseProgram(program);
        // Remembers whether a switch took place, so that the destructor makes no GL call when the
        // program was already current.
        m_Changed = static_cast<GLuint>(m_Previous) != program;
    }
    ~ScopedCurrentProgram()
    {
        if (m_Changed)
            GL().UseProgram(static_cast<GLuint>(m_Previous));
    }
    // A copy would restore the previous program a second time, possibly after something else had
    // become current.
    ScopedCurrentProgram(const ScopedCurrentProgram&) = delete;
    ScopedCurrentProgram& operator=(const ScopedCurrentProgram&) = delete;

private:
    GLint m_Previous = 0;
    bool m_Changed = false;
};

// Counts matches that do not overlap. The word must not be empty, since the search moves forward
// by its length.
int CountOccurrences(const std::string& text, const char* word)
{
    int count = 0;
    const size_t length = std::strlen(word);
    for (size_t pos = text.find(word); pos != std::string::npos; pos = text.find(word, pos + length))
        ++count;
    return count;
}

// Resets the caller's handle to 0, so failure paths and the destructor can call this again on the
// same handle, or on one that was never created.
void DeleteShaderIfAny(GLuint& shader)
{
    if (shader != 0)
        GL().DeleteShader(shader);
    shader = 0;
}

// Reads the text back from GL, so the link error output shows what the driver was given, including
// the precision line and the moved directives.
std::string GetShaderSourceText(GLuint shader)
{
    GLint length = 0;
    GL().GetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    if (length <= 0)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    GL().GetShaderSource(shader, length, nullptr, buffer.data());
    return std::string(buffer.data());
}

bool LinkAndCheck(GLuint program)
{
    GL().LinkProgram(program);
    GLint linked = GL_FALSE;
    GL().GetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked == GL_TRUE;
}
} // namespace

// The index must lie between 0 and kGLSLAttributeCount - 1.
const GLSLAttributeBinding& GetGLSLAttributeBinding(int index)
{
    return kAttributes[index];
}

// Cuts the first "#ifdef name" section out of the text: its body goes to block and everything
// around it to rest. If the section is missing or never closed, block is empty and rest is the
// whole text. With name VERTEX, "A\n#ifdef VERTEX\nV\n#endif\nB" gives block "\nV\n" and rest
// "A\nB".
void ExtractDefineBlock(const std::string& name, const std::string& text, std::string& block, std::string& rest)
{
    const std::string marker = "#ifdef " + name;
    block.clear();
    const size_t start = text.find(marker);
    if (start == std::string::npos)
    {
        rest = text;
        return;
    }
    const size_t blockBegin = start + marker.size();
    size_t position = blockBegin;
    // The opening #ifdef counts as level 1, and the section ends at the #endif that brings the
    // depth back to 0.
    int depth = 1;
    for (;;)
    {
        const size_t endif = text.find("#endif", position);
        if (endif == std::string::npos)
        {
            rest = text;
            return;
        }
        // "#if" also matches #ifdef and #ifndef, so every kind of nested conditional raises the
        // depth. Whichever of "#if" and "#endif" comes first is handled first.
        const size_t nestedIf = text.find("#if", position);
        if (nestedIf != std::string::npos && nestedIf < endif)
        {
            ++depth;
            position = nestedIf + 3;
            continue;
        }
        if (--depth == 0)
        {
            block = text.substr(blockBegin, endif - blockBegin);
            // The character after "#endif" (its line break) goes too; "#endif" may end the text.
            const size_t after = std::min(endif + 7, text.size());
            rest = text.substr(0, start) + text.substr(after);
            return;
        }
        position = endif + 6;
    }
}

// GLSL wants #version ahead of everything else and #extension ahead of ordinary code, but the
// texts compiled here are put together from pieces, with a precision line in front of fragment
// code. Moved lines keep their order among themselves, and so do the lines left behind.
std::string MoveGLSLDirectivesToTop(const std::string& text)
{
    std::string moved;
    std::string kept;
    int depth = 0;
    size_t lineStart = 0;
    while (lineStart < text.size())
    {
        size_t lineEnd = text.find('\n', lineStart);
        const bool hasBreak = lineEnd != std::string::npos;
        if (!hasBreak)
            lineEnd = text.size();
        const size_t firstChar = text.find_first_not_of(" \t", lineStart);
        // For a blank line this points at the line's end, where no prefix can match, rather than
        // at text from a later line.
        const char* line = text.c_str() + (firstChar != std::string::npos && firstChar < lineEnd ? firstChar : lineEnd);
        const std::string whole = text.substr(lineStart, lineEnd - lineStart + (hasBreak ? 1 : 0));
        // Directives inside a conditional stay put, because moving them out would make them apply
        // unconditionally. A moved last line without a break gets one, so the kept text does not
        // run on from it.
        if (depth == 0 && (StartsWithText(line, "#version") || StartsWithText(line, "#extension")))
            moved += hasBreak ? whole : whole + "\n";
        else
            kept += whole;
        if (StartsWithText(line, "#if"))
            ++depth;
        else if (StartsWithText(line, "#endif") && depth > 0)
            --depth;
        // For a last line without a break this lands past the end of the text, which ends the
        // loop.
        lineStart = lineEnd + 1;
    }
    if (moved.empty())
        return text;
    return moved + kept;
}

// Kinds 0 and 1 read a shader's log, and kind 2 a program's. Returns true only if there was a log
// to print; an empty log or an unknown kind gives false. A non-null text is printed before the
// log.
bool PrintGLSLError(GLuint object, int kind, const char* text)
{
    std::string log;
    if (kind == 0 || kind == 1)
    {
        GLint length = 0;
        GL().GetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
        if (length > 0)
        {
            std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
            GL().GetShaderInfoLog(object, length, nullptr, buffer.data());
            log = buffer.data();
        }
    }
    else if (kind == 2)
    {
        // Program logs go into a fixed buffer, so anything beyond 4095 characters is cut off.
        std::vector<char> buffer(kProgramLogSize, '\0');
        GL().GetProgramInfoLog(object, kProgramLogSize, nullptr, buffer.data());
        buffer[kProgramLogSize - 1] = '\0';
        log = buffer.data();
    }
    else
    {
        ErrorString("Unknown error type");
        return false;
    }
    if (log.empty())
        return false;
    if (text != nullptr)
    {
        ConsolePrintf("-------- GLSL source: \n");
        ConsolePrintf("%s", text);
    }
    ConsolePrintf("-------- GLSL error: %s\n\n", log.c_str());
    return true;
}

bool CompileGLSLShader(GLuint shader, const std::string& text)
{
    const std::string source = MoveGLSLDirectivesToTop(text);
    const GLchar* sources[] = {source.c_str()};
    // The null length array tells GL that the string is zero-terminated. GL copies the source
    // during this call, so the local string may go away afterwards.
    GL().ShaderSource(shader, 1, sources, nullptr);
    GL().CompileShader(shader);
    GLint compiled = GL_FALSE;
    GL().GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE)
        return true;
    // No source is passed here because the vertex and fragment callers print their own text after
    // a failure.
    PrintGLSLError(shader, 0, nullptr);
    return false;
}

// Compiles one tiny vertex and one tiny fragment shader and throws both away. Nothing is linked or
// kept, and a compile failure has no effect on later work.
void WarmUpGLSLCompiler()
{
    static const char* const kVertex = "attribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
                                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n";
    static const char* const kFragment = "precision mediump float;\nuniform sampler2D _MainTex;\n"
                                         "void main() { gl_FragColor = texture2D(_MainTex, vec2(0.5)); }\n";
    const std::pair<GLenum, const char*> shaders[] = {{GL_VERTEX_SHADER, kVertex}, {GL_FRAGMENT_SHADER, kFragment}};
    for (const auto& [type, text] : shaders)
    {
        const GLuint shader = GL().CreateShader(type);
        if (shader == 0)
            return;
        GL().ShaderSource(shader, 1, &text, nullptr);
        GL().CompileShader(shader);
        GLint compiled = GL_FALSE;
        // The driver has to finish the compile before it can answer this query, so the work is
        // done here and not put off.
        GL().GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        GL().DeleteShader(shader);
    }
}

// On success the caller owns the shader; on failure it has been deleted and the handle is 0.
bool CompileGLSLFragmentShader(const std::string& text, GLuint& shader)
{
    shader = GL().CreateShader(GL_FRAGMENT_SHADER);
    const std::string source = kFragmentPrecision + text;
    if (CompileGLSLShader(shader, source))
        return true;
    ConsolePrintf("GLES20: failed to compile fragment shader:\n%s\n", source.c_str());
    DeleteShaderIfAny(shader);
    return false;
}

// Besides compiling, this fills the channel assignments and binds attribute locations on the
// program. The bindings take effect at the next link, so it must run before LinkAndCheck.
// Attributes are found by searching the raw text, so a mention in a comment counts as well. On
// failure the shader handle is 0.
bool CompileGLSLVertexShader(const std::string& text, ChannelAssigns& channels, GLuint program, GLuint& shader)
{
    shader = GL().CreateShader(GL_VERTEX_SHADER);
    const unsigned maxAttributes = static_cast<unsigned>(GetGraphicsCaps().maxVertexAttribs);
    for (const GLSLAttributeBinding& attribute : kAttributes)
    {
        if (text.find(attribute.name) == std::string::npos)
            continue;
        // The cast turns a location of -1 into a huge unsigned value, so a text that mentions the
        // unused row's name is refused here too.
        if (static_cast<unsigned>(attribute.location) >= maxAttributes)
        {
            ErrorString("Shader uses too many vertex attributes for this platform");
            DeleteShaderIfAny(shader);
            return false;
        }
        GL().BindAttribLocation(program, static_cast<GLuint>(attribute.location), attribute.name);
        const int source = attribute.channelName ? ShaderLang::GetShaderChannelFromName(attribute.channelName) : -1;
        if (source >= 0)
            channels.Bind(source, attribute.target);
    }
    // A single mention can be just a declaration, so a tangent slot is taken only from the second
    // one on.
    if (CountOccurrences(text, "TANGENT") >= 2)
    {
        for (int target = kFirstTangentTarget; target <= kLastTangentTarget; ++target)
        {
            // Targets already fed by a texture coordinate are passed over. If the shader uses
            // TexCoord0 to TexCoord2, target 7 is taken, so the tangent gets target 8 and location
            // 6, the place TexCoord3 would have had.
            if (channels.GetSourceForTarget(target) != -1)
                continue;
            channels.Bind(kTangentSource, target);
            GL().BindAttribLocation(program, static_cast<GLuint>(target - 2), "_glesTANGENT");
            break;
        }
    }
    if (CompileGLSLShader(shader, text))
        return true;
    ConsolePrintf("GLES20: failed to compile vertex shader:\n%s\n", text.c_str());
    DeleteShaderIfAny(shader);
    return false;
}

// Returns the engine name for either spelling, or null if the name is not built in. The result
// points into a constant table and need not be freed.
const char* FindBuiltinGLSLUniformName(const char* name)
{
    for (const BuiltinGLSLName& entry : kBuiltinGLSLNames)
        if (std::strcmp(name, entry.glslName) == 0 || std::strcmp(name, entry.engineName) == 0)
            return entry.engineName;
    return nullptr;
}

// Adds one uniform, or one array element, to the table. Samplers also get their texture unit
// written into the program, so that program must be current when this is called. Types not listed
// are left out of the table.
void RecordGLSLUniformByType(GpuProgramParamTable& table, GLenum type, GLint location, const char* name,
                             bool samplers)
{
    switch (type)
    {
    case GL_FLOAT:
        table.AddVectorParam(location, 1, name);
        break;
    case GL_FLOAT_VEC2:
        table.AddVectorParam(location, 2, name);
        break;
    case GL_FLOAT_VEC3:
        table.AddVectorParam(location, 3, name);
        break;
    case GL_FLOAT_VEC4:
        table.AddVectorParam(location, 4, name);
        break;
    case GL_FLOAT_MAT3:
        table.AddMatrixParam(location, name, 3, 3);
        break;
    case GL_FLOAT_MAT4:
        table.AddMatrixParam(location, name, 4, 4);
        break;
    case GL_SAMPLER_2D:
    case GL_SAMPLER_CUBE:
        if (!samplers)
            break;
        // The unit is the number of textures recorded so far, so it has to be read before the
        // texture is added. ApplyGlslProgram binds each texture to the unit equal to its list
        // position, and the two must agree.
        GL().Uniform1i(location, static_cast<GLint>(table.GetTextureParams().size()));
        table.AddTextureParam(location, name, type == GL_SAMPLER_2D ? kTexDim2D : kTexDimCUBE);
        break;
    default:
        break;
    }
}

// Walks the active uniforms and records each under its engine name, while locations are always
// looked up by the GLSL name. Arrays are split into one entry per element, since the table holds
// single values.
void RecordGLSLUniforms(GLuint program, GpuProgramParamTable& table)
{
    // Needed for the sampler assignments in RecordGLSLUniformByType, which act on the current
    // program.
    ScopedCurrentProgram current(program);
    GLint count = 0;
    GL().GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    char name[kUniformNameBufferSize];
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        name[0] = '\0';
        GL().GetActiveUniform(program, static_cast<GLuint>(i), kUniformNameBufferSize, &length, &size, &type, name);
        name[kUniformNameBufferSize - 1] = '\0';
        if (std::strcmp(name, kFogParamsName) == 0 || std::strcmp(name, kFogColorName) == 0)
            continue;
        const char* builtin = FindBuiltinGLSLUniformName(name);
        std::string engineName = builtin ? builtin : name;
        // Names still starting with gl_ after the lookup have no engine counterpart to read a
        // value from.
        if (engineName.compare(0, 3, "gl_") == 0)
            continue;

        bool hasArraySuffix = false;
        // GL reports an array once, with its element count in size. A vec4 array _Foo of 3
        // reported as "_Foo[0]" becomes the engine names _Foo0, _Foo1 and _Foo2, with locations
        // looked up as "_Foo[0]", "_Foo[1]" and "_Foo[2]".
        if (!UniformNameIsArray(engineName.c_str(), static_cast<int>(engineName.size()), size, hasArraySuffix))
        {
            RecordGLSLUniformByType(table, type, GL().GetUniformLocation(program, name), engineName.c_str(), true);
            continue;
        }
        int elements = size;
        if (elements > kMaxArraySize)
        {
            ErrorString("GLSL: array sizes larger than 99 not supported");
            elements = kMaxArraySize;
        }
        std::string glslBase = name;
        // The GLSL base name is stripped separately from the engine name, as the two can differ
        // after the built-in lookup.
        if (glslBase.size() >= 3 && glslBase.compare(glslBase.size() - 3, 3, "[0]") == 0)
            glslBase.resize(glslBase.size() - 3);
        if (hasArraySuffix)
            engineName.resize(engineName.size() - 3);
        for (int element = 0; element < elements; ++element)
        {
            const std::string index = std::to_string(element);
            const std::string glslElement = glslBase + "[" + index + "]";
            RecordGLSLUniformByType(table, type, GL().GetUniformLocation(program, glslElement.c_str()),
                                    (engineName + index).c_str(), true);
        }
    }
}

// Reads each recorded parameter from the property sheet and sends it to the current program, so
// the matching program must be made current first. One row means a float or vector, three rows a
// 3x3 matrix, and anything else a 4x4 matrix.
void UploadGpuProgramParameters(GpuProgramParamTable& table, const ShaderLang::PropertySheet* sheet)
{
    for (const GpuProgramParameter& param : table.GetParams())
    {
        FastPropertyName name;
        name.index = param.nameID;
        if (param.rows == 1)
        {
            if (param.columns == 1)
            {
                const float value = ShaderLang::GetFloatProperty(sheet, name);
                GL().Uniform1fv(param.location, 1, &value);
                continue;
            }
            const Vector4f value = ShaderLang::GetVectorProperty(sheet, name);
            const GLfloat* v = &value.x;
            if (param.columns == 2)
                GL().Uniform2fv(param.location, 1, v);
            else if (param.columns == 3)
                GL().Uniform3fv(param.location, 1, v);
            else
                GL().Uniform4fv(param.location, 1, v);
            continue;
        }
        const Matrix4x4f value = ShaderLang::GetMatrixProperty(sheet, name);
        if (param.rows == 3)
        {
            // Picks the upper-left 3x3 part out of a matrix stored in groups of four, skipping
            // elements 3, 7 and 11 and the whole last group.
            const GLfloat m3[9] = {value[0], value[1], value[2], value[4], value[5],
                                   value[6], value[8], value[9], value[10]};
            // GLES 2.0 accepts only GL_FALSE for the transpose argument, so the data must already
            // be in column order.
            GL().UniformMatrix3fv(param.location, 1, GL_FALSE, m3);
        }
        else
        {
            GL().UniformMatrix4fv(param.location, 1, GL_FALSE, value.m_Data);
        }
    }
}

// x and y scale with the density in every mode, while z and w stay 0 unless fog is linear. For
// start 10 and end 60, z is -0.02 and w is 1.2, so z * distance + w falls from 1 at distance 10 to
// 0 at distance 60.
Vector4f ComputeFogParamsGLES20(const GfxFogParams& fog)
{
    float z = 0.0f;
    float w = 0.0f;
    const float range = fog.end - fog.start;
    // A start and end that nearly coincide would make the divisions below blow up, so z and w
    // remain 0 in that case.
    if (fog.mode == kFogLinear && std::fabs(range) > 0.0001f)
    {
        z = -1.0f / range;
        w = fog.end / range;
    }
    return Vector4f(fog.density * 1.2011224f, fog.density * 1.442695f, z, w);
}

// Only variant 0 is built here; fog variants wait for CreateFogVariant. An empty source returns
// before any GL object is created and is not marked unsupported, whereas a failed build is.
GlslGpuProgramGLES20::GlslGpuProgramGLES20(ShaderLang::SubProgram& owner, const std::string& source)
    : GpuProgramGL(source), m_Owner(owner)
{
    SetKind(kKindGLSLES20);
    owner.SetupFogTables(true);
    if (source.empty())
        return;
    if (!BuildVariant0())
    {
        SetNotSupported();
        return;
    }
    GpuProgramParamTable& table = owner.GetParams(0);
    RecordGLSLUniforms(GetGLProgram(0), table);
    // Each sampler, including each element of a sampler array, takes a texture unit of its own, so
    // the count is known only after the uniforms have been recorded.
    if (static_cast<int>(table.GetTextureParams().size()) > GetGraphicsCaps().maxTexImageUnits)
        SetNotSupported();
}

GlslGpuProgramGLES20::~GlslGpuProgramGLES20()
{
    for (int index = 0; index < kFogVariantCount; ++index)
    {
        Variant& variant = m_Variants[index];
        // GL puts off deleting a shader while it is attached to a program, so the shaders can go
        // before the program that uses them.
        DeleteShaderIfAny(variant.vertexShader);
        DeleteShaderIfAny(variant.fragmentShader);
        if (const GLuint program = GetGLProgram(index))
            GL().DeleteProgram(program);
        SetGLProgram(index, 0);
    }
}

// Text outside the VERTEX and FRAGMENT sections is shared and goes in front of both. "A\n"
// followed by a VERTEX section holding V and a FRAGMENT section holding F compiles as "A\n\nV\n"
// and "A\n\nF\n".
bool GlslGpuProgramGLES20::BuildVariant0()
{
    if (!GetGraphicsCaps().hasGLSL)
        return false;
    std::string vertexBlock, fragmentBlock, rest1, rest2;
    ExtractDefineBlock("VERTEX", GetSource(), vertexBlock, rest1);
    ExtractDefineBlock("FRAGMENT", rest1, fragmentBlock, rest2);
    const std::string vertexText = rest2 + vertexBlock;
    const std::string fragmentText = rest2 + fragmentBlock;
    if (!BuildVariant(0, vertexText, fragmentText))
        return false;
    // Stored only after a successful build: CreateFogVariant takes an empty vertex text to mean
    // there is nothing to derive fog variants from.
    m_VertexText = vertexText;
    m_FragmentText = fragmentText;
    return true;
}

// Compiles, binds attributes and links, in that order. The program is stored with SetGLProgram
// only once everything has worked; on failure the shaders and the program are deleted and the
// variant's handles are 0 again.
bool GlslGpuProgramGLES20::BuildVariant(int index, const std::string& vertexText, const std::string& fragmentText)
{
    Variant& variant = m_Variants[index];
    const GLuint program = GL().CreateProgram();
    // If the vertex shader fails, the fragment shader is never created and its handle is left
    // alone.
    bool ok = CompileGLSLVertexShader(vertexText, m_Owner.GetChannels(), program, variant.vertexShader) &&
              CompileGLSLFragmentShader(fragmentText, variant.fragmentShader);
    if (ok && index > 0)
    {
        // The fog variant takes its attributes where variant 0 has them, so one vertex setup
        // serves every variant.
        const GLuint base = GetGLProgram(0);
        GLint count = 0;
        GL().GetProgramiv(base, GL_ACTIVE_ATTRIBUTES, &count);
        char name[kUniformNameBufferSize];
        for (GLint i = 0; i < count; ++i)
        {
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            name[0] = '\0';
            GL().GetActiveAttrib(base, static_cast<GLuint>(i), kUniformNameBufferSize, &length, &size, &type, name);
            const GLint location = GL().GetAttribLocation(base, name);
            // Built-in attributes have no location and report -1, so there is nothing to bind for
            // them.
            if (location >= 0)
                GL().BindAttribLocation(program, static_cast<GLuint>(location), name);
        }
    }
    if (ok)
    {
        GL().AttachShader(program, variant.vertexShader);
        GL().AttachShader(program, variant.fragmentShader);
        ok = LinkAndCheck(program);
        if (!ok)
        {
            PrintGLSLError(program, 2, nullptr);
            ConsolePrintf("Vertex Shader:\n%s\n", GetShaderSourceText(variant.vertexShader).c_str());
            ConsolePrintf("Fragment Shader:\n%s\n", GetShaderSourceText(variant.fragmentShader).c_str());
        }
    }
    if (!ok)
    {
        DeleteShaderIfAny(variant.vertexShader);
        DeleteShaderIfAny(variant.fragmentShader);
        GL().DeleteProgram(program);
        return false;
    }
    SetGLProgram(index, program);
    return true;
}

// Returns the variant index to draw with: fogMode if that variant exists or can be built now,
// otherwise 0, which means drawing without fog. Callers can use the result directly as an index.
int GlslGpuProgramGLES20::CreateFogVariant(int fogMode)
{
    if (fogMode <= 0 || fogMode >= kFogVariantCount)
        return 0;
    Variant& variant = m_Variants[fogMode];
    // A failed build is remembered, so the same broken variant is not compiled again on each draw.
    if (variant.failed || m_VertexText.empty())
        return 0;
    if (GetGLProgram(fogMode) != 0)
        return fogMode;

    // Works on copies so that variant 0's texts stay unchanged for the other fog modes.
    std::string vertexText = m_VertexText;
    std::string fragmentText = m_FragmentText;
    if (!AddFogToShaderSources(vertexText, fragmentText, fogMode) ||
        !BuildVariant(fogMode, vertexText, fragmentText))
    {
        variant.failed = 1;
        return 0;
    }
    const GLuint program = GetGLProgram(fogMode);
    // Every variant needs its own table, because uniform locations belong to one linked program
    // and may differ in another.
    RecordGLSLUniforms(program, m_Owner.GetParams(fogMode));
    variant.fogParamsLocation = GL().GetUniformLocation(program, kFogParamsName);
    variant.fogColorLocation = GL().GetUniformLocation(program, kFogColorName);
    return fogMode;
}

int CreateGlslFogVariant(GlslGpuProgramGLES20& program, int fogMode)
{
    return program.CreateFogVariant(fogMode);
}

// Returns the index of the variant in use; 0 means the plain program, or that there is no program
// and nothing was changed.
int ApplyGlslProgram(GlslGpuProgramGLES20& program, const ShaderLang::PropertySheet* sheet, GfxDeviceGLES20& device)
{
    if (program.GetGLProgram(0) == 0)
        return 0;
    const GfxFogParams& fog = device.GetFogParams();
    const int index = program.CreateFogVariant(fog.mode);
    // Must come before the uploads below, since they write to whichever program is current.
    // Building a variant in the line above restores the previous program, so this switch starts
    // from the state the device expects.
    device.UseProgram(program.GetGLProgram(index));
    GpuProgramParamTable& table = program.GetOwner().GetParams(index);
    UploadGpuProgramParameters(table, sheet);

    const std::vector<GpuProgramTextureParameter>& textures = table.GetTextureParams();
    for (size_t unit = 0; unit < textures.size(); ++unit)
    {
        FastPropertyName name;
        name.index = textures[unit].nameID;
        ShaderLang::TexEnv* env = ShaderLang::GetTexEnvProperty(sheet, name, textures[unit].dimension);
        // Without a texture environment for the property, the unit keeps whatever was bound to it
        // before.
        if (env == nullptr)
            continue;
        ShaderLang::TexEnvBinding binding;
        env->PrepareBinding(static_cast<int>(unit), sheet, binding);
        ShaderLang::TexEnv::ApplyBinding(static_cast<int>(unit), binding);
    }

    // Only fog variants have stored fog locations. If the linker dropped a fog uniform its
    // location is -1, and GL ignores the upload.
    if (index > 0)
    {
        const GlslGpuProgramGLES20::Variant& variant = program.GetVariant(index);
        const GLfloat color[4] = {fog.color.r, fog.color.g, fog.color.b, fog.color.a};
        const Vector4f params = ComputeFogParamsGLES20(fog);
        GL().Uniform4fv(variant.fogColorLocation, 1, color);
        GL().Uniform4fv(variant.fogParamsLocation, 1, &params.x);
    }
    return index;
}

// The caller owns the new object. A failed build does not give null: the object still comes back,
// marked as not supported by its constructor.
GpuProgram* CreateGlslGpuProgramGLES20(ShaderLang::SubProgram& owner, const std::string& source, ShaderErrors&)
{
    return new GlslGpuProgramGLES20(owner, source);
}
