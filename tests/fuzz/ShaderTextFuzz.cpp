// The shader-text parser and builder on outside text, for both GLES renderers, with a recording
// graphics device that accepts every program.

#include "tests/fuzz/FuzzTarget.h"

#include "External/shaderlang/Library/intshader.h"
#include "External/shaderlang/ParserShader.h"
#include "External/shaderlang/ShaderBuilder.h"
#include "External/shaderlang/ShaderErrors.h"
#include "tests/External/shaderlang/ShaderLibraryFixture.h"

#include <memory>
#include <string>

namespace
{
LibraryGfxDevice& Device()
{
    static LibraryGfxDevice* device = [] {
        TovakFuzz::QuietEngineOutput();
        auto* created = new LibraryGfxDevice();
        GetGraphicsCaps().Reset();
        SetGfxDevice(created);
        SetRealGfxDevice(nullptr);
        ShaderLang::InitShaderLang();
        return created;
    }();
    return *device;
}
} // namespace

TOVAK_FUZZ_TARGET(shader_text)
{
    LibraryGfxDevice& device = Device();
    // The first byte picks the renderer, the rest is the text.
    const int renderer = size > 0 && (data[0] & 1) ? kGfxRendererOpenGLES : kGfxRendererOpenGLES20;
    const std::string text(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
    ShaderErrors errors;
    std::unique_ptr<ShaderLang::ParserShader> parsed;
    std::unique_ptr<ShaderLang::IntShader> shader(
        ShaderLang::CreateShaderFromText(text.data(), text.size(), parsed, errors, renderer));
    shader.reset();
    parsed.reset();
    device.ClearCalls();
    return 0;
}
