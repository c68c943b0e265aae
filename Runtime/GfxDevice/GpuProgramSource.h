#pragma once

#include <string>

class GpuProgram;
class ShaderErrors;

namespace ShaderLang
{
class SubProgram;
}

// Whether the loader should keep a program text for the device's renderer type: false for the
// program kinds no device here runs, true for "!!GLES" on an ES 2.0 renderer and for any text
// not recognised. Prints a note for the retired "!!ATIfs1.0" kind.
bool IsGpuProgramSourceSupported(const std::string& source);

// Makes the GLSL program of the ES 2.0 device from the text after "!!GLES". The ES 2.0 device
// installs it when it is created; without one "!!GLES" texts give no program.
using GlslGpuProgramFactory = GpuProgram* (*)(ShaderLang::SubProgram& owner, const std::string& source,
                                              ShaderErrors& errors);
void SetGlslGpuProgramFactory(GlslGpuProgramFactory factory);
GlslGpuProgramFactory GetGlslGpuProgramFactory();
