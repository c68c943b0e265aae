#pragma once

#include "Runtime/GfxDevice/GpuProgramParamTable.h"

#include <GLES2/gl2.h>

class GfxDeviceGLES20;

namespace ShaderLang
{
class PropertySheet;
}

// A linked program of generated fixed-function emulation shaders. The shaders belong to the
// generator's caches; the program object is this one's.
class FixedFunctionProgramGLES20
{
public:
    FixedFunctionProgramGLES20() = default;
    ~FixedFunctionProgramGLES20();
    FixedFunctionProgramGLES20(const FixedFunctionProgramGLES20&) = delete;
    FixedFunctionProgramGLES20& operator=(const FixedFunctionProgramGLES20&) = delete;

    // Links the two shaders; the GL name stays 0 without GLSL or when linking fails (the log
    // printed). On success the samplers "u_sampler0".."u_sampler7" take their units and the
    // uniforms are recorded.
    void Link(GLuint vertexShader, GLuint fragmentShader);
    // Makes the program current and uploads its parameters from the lookups.
    void Apply(const ShaderLang::PropertySheet* sheet, GfxDeviceGLES20& device);

    GLuint GetGLProgram() const { return m_Program; }
    GLuint GetVertexShader() const { return m_VertexShader; }
    GLuint GetFragmentShader() const { return m_FragmentShader; }
    GpuProgramParamTable& GetParams() { return m_Params; }

private:
    void RecordUniforms();

    GLuint m_Program = 0;
    GLuint m_VertexShader = 0;
    GLuint m_FragmentShader = 0;
    GpuProgramParamTable m_Params;
};
