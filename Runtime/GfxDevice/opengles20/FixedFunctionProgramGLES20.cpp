/*
 * Links a vertex and a fragment shader into one GL program and feeds it for draws. Link fixes
 * attribute locations and links, then RecordUniforms assigns the sampler units once and fills
 * m_Params with uniform locations. Apply later makes the program current through the device and
 * uploads from that table, so Link has to come first. The uniform cache is keyed by program name
 * and is told to forget a name around creation and deletion.
 */
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/UniformCacheGLES20.h"

#include "Platform/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"

#include <cstdio>
#include <string>

namespace
{
constexpr int kSamplerCount = 8;
constexpr GLsizei kNameBufferSize = 1024;
} // namespace

FixedFunctionProgramGLES20::~FixedFunctionProgramGLES20()
{
    // The process-wide cache outlives the player's context; once the context is gone, so is
    // the program, and there is nothing left to free.
    if (m_Program != 0 && GL().DeleteProgram != GetUnavailableGLFunctions().DeleteProgram)
    {
        // GL may hand a deleted name to a later program, so values cached under it must go first.
        ForgetUniformProgramGLES20(m_Program);
        GL().DeleteProgram(m_Program);
    }
}

void FixedFunctionProgramGLES20::Link(GLuint vertexShader, GLuint fragmentShader)
{
    // Kept even when no program results, so the getters still name the pair that was tried.
    m_VertexShader = vertexShader;
    m_FragmentShader = fragmentShader;
    const GfxCapabilities& caps = GetGraphicsCaps();
    if (!caps.hasGLSL)
        return;
    const GLuint program = GL().CreateProgram();
    for (int i = 0; i < kGLSLAttributeCount; ++i)
    {
        const GLSLAttributeBinding& attribute = GetGLSLAttributeBinding(i);
        // Locations take effect at the next link, so they are bound before LinkProgram. One
        // outside 0..maxVertexAttribs-1 would be a GL error.
        if (attribute.location >= 0 && attribute.location < caps.maxVertexAttribs)
            GL().BindAttribLocation(program, static_cast<GLuint>(attribute.location), attribute.name);
    }
    GL().AttachShader(program, vertexShader);
    GL().AttachShader(program, fragmentShader);
    GL().LinkProgram(program);
    // The name may have belonged to a deleted program whose cached uniform values do not hold for
    // this one.
    ForgetUniformProgramGLES20(program);
    GLint linked = GL_FALSE;
    GL().GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        PrintGLSLError(program, 2, nullptr);
        GL().DeleteProgram(program);
        return;
    }
    m_Program = program;
    RecordUniforms();
}

void FixedFunctionProgramGLES20::RecordUniforms()
{
    // The sampler units go to the current program; the device's own is put back after.
    GLint previous = 0;
    GL().GetIntegerv(GL_CURRENT_PROGRAM, &previous);
    // Called straight on GL, past the device's record of the current program; restoring the
    // previous name below keeps that record true.
    GL().UseProgram(m_Program);
    char name[kNameBufferSize];
    for (int unit = 0; unit < kSamplerCount; ++unit)
    {
        std::snprintf(name, sizeof(name), "u_sampler%d", unit);
        const GLint location = GL().GetUniformLocation(m_Program, name);
        // -1 means the shaders do not use this sampler.
        if (location != -1)
            GL().Uniform1i(location, unit);
    }
    GLint count = 0;
    GL().GetProgramiv(m_Program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        // Terminated at both ends, so the buffer is a valid string even if the query writes
        // nothing.
        name[0] = '\0';
        GL().GetActiveUniform(m_Program, static_cast<GLuint>(i), kNameBufferSize, &length, &size, &type, name);
        name[kNameBufferSize - 1] = '\0';
        const char* builtin = FindBuiltinGLSLUniformName(name);
        const char* engineName = builtin ? builtin : name;
        // The location is looked up under GL's name, while the table entry is filed under the
        // engine's name for it.
        RecordGLSLUniformByType(m_Params, type, GL().GetUniformLocation(m_Program, name), engineName, false);
    }
    if (static_cast<GLuint>(previous) != m_Program)
        GL().UseProgram(static_cast<GLuint>(previous));
}

void FixedFunctionProgramGLES20::Apply(const ShaderLang::PropertySheet* sheet, GfxDeviceGLES20& device)
{
    // glUniform calls act on the current program, so this precedes the upload.
    device.UseProgram(m_Program);
    UploadGpuProgramParameters(m_Params, sheet);
}
