#pragma once

#include <cstddef>
#include <memory>

class ShaderErrors;

namespace ShaderLang
{
class IntShader;
struct ParserShader;

// Parses the text and, when it parsed without errors, builds the runtime shader. The parse tree
// (possibly null) goes to parsed for the caller to delete. Null when the text has errors or no
// subshader is left that the device can run.
IntShader* CreateShaderFromText(const char* text, size_t length, std::unique_ptr<ParserShader>& parsed,
                                ShaderErrors& errors, int renderer);
} // namespace ShaderLang
