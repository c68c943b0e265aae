/*
 * Sorts shader program texts by the marker at their start, first to decide whether a text is kept
 * and later to turn a kept one into a program. Both steps test the markers in the same order and
 * ask the real device for its renderer type. A program can come only from a "!!GLES" text, through
 * a factory that has to be installed beforehand; the other texts end in null, some of them with a
 * message.
 */
#include "Runtime/GfxDevice/GpuProgramSource.h"

#include "External/shaderlang/ShaderErrors.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
GlslGpuProgramFactory s_GlslFactory = nullptr;

constexpr int kRendererAcceptsAll = 4;
constexpr int kRendererGLES20Alternate = 10;

const char* const kDesktopPrefixes[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL"};
const char* const kOtherAPIPrefixes[] = {"vs_1_1",  "vs_2_0",  "vs_3_0",     "ps_2_0",     "ps_3_0",
                                         "vs_dx11", "ps_dx11", "vs_360",     "ps_360",     "sce_vp_rsx",
                                         "sce_fp_rsx", "agal_vs", "agal_ps"};
const char* const kGLESPrefix = "!!GLES";
const char* const kATIPrefix = "!!ATIfs1.0";
const char* const kErrorProgram = "!!error";
const size_t kGLESPrefixLength = 6;
const size_t kUnrecognizedShownLength = 10;

template <size_t N>
bool HasAnyPrefix(const std::string& text, const char* const (&prefixes)[N])
{
    for (const char* prefix : prefixes)
        if (StartsWith(text, prefix))
            return true;
    return false;
}

bool IsGLES20Renderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kRendererGLES20Alternate;
}

void PrintATIRetired()
{
    ConsolePrintf("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
}
} // namespace

bool IsGpuProgramSourceSupported(const std::string& source)
{
    const int renderer = GetRealGfxDevice().GetRenderer();
    // This covers keeping only: CreateGpuProgram has no such exception and still gives null for
    // the desktop markers.
    if (renderer == kRendererAcceptsAll)
        return true;
    if (HasAnyPrefix(source, kDesktopPrefixes))
        return false;
    if (StartsWith(source, kGLESPrefix))
        return IsGLES20Renderer(renderer);
    if (StartsWith(source, kATIPrefix))
    {
        PrintATIRetired();
        return false;
    }
    if (HasAnyPrefix(source, kOtherAPIPrefixes))
        return false;
    // Empty texts, "!!error" and unknown markers pass here, so CreateGpuProgram gets to report
    // them.
    return true;
}

void SetGlslGpuProgramFactory(GlslGpuProgramFactory factory)
{
    s_GlslFactory = factory;
}

GlslGpuProgramFactory GetGlslGpuProgramFactory()
{
    return s_GlslFactory;
}

GpuProgram* GfxDevice::CreateGpuProgram(ShaderLang::SubProgram& owner, const std::string& source,
                                        ShaderErrors& errors)
{
    const int renderer = GetRealGfxDevice().GetRenderer();
    if (HasAnyPrefix(source, kDesktopPrefixes))
        return nullptr;
    if (StartsWith(source, kGLESPrefix))
    {
        // Without an installed factory the result is null and no error is added, the same as on
        // another renderer.
        if (!IsGLES20Renderer(renderer) || s_GlslFactory == nullptr)
            return nullptr;
        // The factory gets the text without its six marker characters: "!!GLESabc" arrives as
        // "abc".
        return s_GlslFactory(owner, source.substr(kGLESPrefixLength), errors);
    }
    if (StartsWith(source, kATIPrefix))
    {
        PrintATIRetired();
        return nullptr;
    }
    if (HasAnyPrefix(source, kOtherAPIPrefixes))
        return nullptr;
    // The whole text must match, so "!!error" with anything after it is reported as unrecognised
    // below.
    if (source == kErrorProgram)
    {
        ConsolePrintf("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    }
    if (source.empty())
    {
        errors.AddShaderError("Empty program string", -1, false, true);
        return nullptr;
    }
    errors.AddShaderError("Unrecognized program string: " + source.substr(0, kUnrecognizedShownLength) + " ...", -1,
                          false, true);
    return nullptr;
}
