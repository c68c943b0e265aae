/*
 * Fills the capability record from the driver's strings, its extension list and the system memory
 * size. Extension tests go through a cached copy of the list, tied to the context generation it
 * was fetched under, so a context must be current when it is read. The common probe refetches that
 * list before the format tests use it. The profile's settings are meant to come last, so that they
 * can override probed values.
 */
#include "Runtime/GfxDevice/GfxCapabilitiesProbe.h"

#include "Platform/GLES/GLESContext.h"
#include "Platform/GLES/GLFunctions.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// The extension list of the context it was fetched from; a list is never taken for another
// context's.
struct ExtensionCache
{
    std::string list;
    std::uint32_t generation = 0;
    bool valid = false;
};

ExtensionCache s_Extensions;

// Copies the driver's string, so the returned pointer belongs to s_Extensions and holds only until
// the next fetch. When GL returns null, the cache is marked invalid and the next query asks GL
// again.
const char* FetchExtensions()
{
    const GLubyte* list = GL().GetString(GL_EXTENSIONS);
    if (!list)
    {
        s_Extensions.valid = false;
        return nullptr;
    }
    s_Extensions.list = reinterpret_cast<const char*>(list);
    s_Extensions.generation = GetGLContextGeneration();
    s_Extensions.valid = true;
    return s_Extensions.list.c_str();
}

std::string GetDriverString(GLenum name)
{
    const GLubyte* text = GL().GetString(name);
    return text ? reinterpret_cast<const char*>(text) : "<unknown>";
}

// Smears the highest set bit of n - 1 into the bits below it, then adds one. Subtracting first
// keeps an exact power unchanged: 5 goes 4, 7, 8, while 8 goes 7, 7, 8.
std::uint64_t NextPowerOfTwo(std::uint64_t n)
{
    if (n == 0)
        return 0;
    n -= 1;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    n |= n >> 32;
    return n + 1;
}
} // namespace

bool HasSpaceSeparatedToken(const char* list, const char* word)
{
    if (!list || !word || !*word || std::strchr(word, ' '))
        return false;
    const size_t length = std::strlen(word);
    // A rejected hit does not end the search: looking for "GL_A" in "GL_AB GL_A" fails on the
    // first hit, which is followed by 'B', and succeeds on the second, which ends the list.
    for (const char* at = std::strstr(list, word); at; at = std::strstr(at + 1, word))
    {
        const bool startsToken = at == list || at[-1] == ' ';
        const bool endsToken = at[length] == '\0' || at[length] == ' ';
        if (startsToken && endsToken)
            return true;
    }
    return false;
}

bool QueryGLExtension(const char* name)
{
    const bool cached = s_Extensions.valid && s_Extensions.generation == GetGLContextGeneration();
    const char* list = cached ? s_Extensions.list.c_str() : FetchExtensions();
    return HasSpaceSeparatedToken(list, name);
}

int EstimateGraphicsMemoryMB(int systemMemoryMB)
{
    const std::int64_t m = std::max(systemMemoryMB, 0);
    const std::int64_t p = NextPowerOfTwo(static_cast<std::uint64_t>(m));
    // The m / 16 floor matters when m is at or just below a power of two: 1024 gives max(min(256,
    // 0), 64) = 64, while 768 gives max(min(256, 256), 48) = 256.
    return static_cast<int>(std::max(std::min(p / 4, p - m), m / 16));
}

void ProbeCommonCapabilities(GfxCapabilities& caps)
{
    caps.vendorID = 0;
    caps.deviceID = 0;
    caps.rendererString = GetDriverString(GL_RENDERER);
    caps.vendorString = GetDriverString(GL_VENDOR);
    caps.versionString = GetDriverString(GL_VERSION);
    caps.driverVersionString = caps.versionString;

    ConsolePrintf("Renderer: %s\n", caps.rendererString.c_str());
    ConsolePrintf("Vendor:   %s\n", caps.vendorString.c_str());
    ConsolePrintf("Version:  %s\n", caps.versionString.c_str());
    if (const char* extensions = FetchExtensions())
        ConsolePrintf("%s\n", extensions);
    else
        ConsolePrintf("glGetString(GL_EXTENSIONS) - failure\n");

    caps.videoMemoryMB = static_cast<float>(EstimateGraphicsMemoryMB(GetSystemMemorySizeMB()));
}

void ProbeMobileCompressedTextureFormats(GfxCapabilities& caps)
{
    const bool pvrtc = QueryGLExtension("GL_IMG_texture_compression_pvrtc");
    const bool atc =
        QueryGLExtension("GL_AMD_compressed_ATC_texture") || QueryGLExtension("GL_ATI_texture_compression_atitc");
    caps.supportsTextureFormat[kTexFormatPVRTC_RGB2] = pvrtc;
    caps.supportsTextureFormat[kTexFormatPVRTC_RGBA2] = pvrtc;
    caps.supportsTextureFormat[kTexFormatPVRTC_RGB4] = pvrtc;
    caps.supportsTextureFormat[kTexFormatPVRTC_RGBA4] = pvrtc;
    caps.supportsTextureFormat[kTexFormatETC_RGB4] = QueryGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    caps.supportsTextureFormat[kTexFormatATC_RGB4] = atc;
    caps.supportsTextureFormat[kTexFormatATC_RGBA8] = atc;
}

void ApplyCurrentContextCapabilitySettings(GfxCapabilities& caps)
{
    // With no current context the record keeps its probed values.
    if (const GLESContext* context = GLESContext::GetCurrent())
        context->GetProfile().ApplyCapabilitySettings(context->GetAPIVersion(), caps);
}
