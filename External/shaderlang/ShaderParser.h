#pragma once

#include "External/shaderlang/ParserShader.h"

#include <cstddef>
#include <memory>
#include <string>

class ShaderErrors;

// The name of the last Shader line a parse read ("" from the start of each parse until then).
// It stays set after the parse: shader objects take their name from it.
extern std::string CurrentShaderName;

namespace ShaderLang
{
// Parser stack entries a parse may use; deeper nesting fails with "memory exhausted".
constexpr int kParserStackLimit = 10000;

// Whether a subprogram with this platform text is dropped on the renderer type (7 OpenGL ES
// 1.x, 8 OpenGL ES 2.0, ...). A plain case-sensitive substring test.
bool SkipSubProgramForRenderer(const std::string& platform, int renderer);
} // namespace ShaderLang

// Parses one shader text into its parse tree, or null when the text does not parse.
// Diagnostics go to errors; some (#error, bad program blocks, refused channel bindings) leave
// the parse standing and only mark the shader as not to be built. Parses must not overlap.
std::unique_ptr<ShaderLang::ParserShader> ParseShaderText(const char* text, size_t length, int renderer,
                                                          ShaderErrors& errors);
