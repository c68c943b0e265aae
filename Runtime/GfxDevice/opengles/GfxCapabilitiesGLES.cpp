/*
 * Fills the capability record for a fixed-function ES 1.1 context, which must be current because
 * limits and formats come from GL queries and extension names. Common probing runs first, followed
 * by fixed answers for what this API lacks and by the queried values. Size and unit limits start
 * from a fallback that survives a failed query. The PowerVR flag set near the end steers the
 * device's alpha test.
 */
#include "Runtime/GfxDevice/opengles/GfxCapabilitiesGLES.h"

#include "Platform/GLES/FramebufferCalls.h"
#include "Platform/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxCapabilitiesProbe.h"
#include "Runtime/GfxDevice/opengles20/GfxCapabilitiesGLES20.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <string>

void ProbeCapabilitiesGLES(GfxCapabilities& caps)
{
    // Has to come first: the assignments below override what it sets, and the renderer string
    // searched near the end is not filled in here.
    ProbeCommonCapabilities(caps);

    caps.shaderLevel = 6;
    caps.hasVertexPrograms = false;
    caps.hasFragmentPrograms = false;
    caps.hasMultiSample = false;
    // Source SrcColor/OneMinusSrcColor and destination DstColor/OneMinusDstColor have no ES 1.x
    // factor: passes that use them must count as unsupported so that a fallback draws instead.
    caps.hasBlendSrcColor = false;
    caps.hasSeparateAlphaBlend = false;
    caps.maxLights = 8;

    caps.hasAnisoFilter = QueryGLExtension("GL_EXT_texture_filter_anisotropic");
    // 1 means no anisotropy and stays when the extension is missing, as GL would reject the query
    // then.
    GLfloat maxAniso = 1.0f;
    if (caps.hasAnisoFilter)
        GL().GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
    caps.maxAnisoLevel = static_cast<int>(maxAniso);

    // The query leaves the value untouched when it fails.
    GLint units = 2;
    GL().GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // A driver reporting 16 units gives 8, and a report of 0 gives 1, so unit 0 can be counted on.
    caps.maxTexUnits = std::clamp(units, 1, 8);
    caps.maxTexImageUnits = 0;
    caps.maxTexCoords = 2;
    GLint size = 1024;
    GL().GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    caps.maxTextureSize = size;
    caps.maxCubeMapSize = 0;
    // Set back to the fallback; otherwise a failed query would pass on the texture limit just
    // read.
    size = 1024;
    GL().GetIntegerv(GL_MAX_RENDERBUFFER_SIZE_OES, &size);
    caps.maxRenderTextureSize = size;

    caps.hasMipLevelBias = QueryGLExtension("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = QueryGLExtension("GL_APPLE_texture_max_level");
    caps.hasRenderToTexture = true;
    // 2 stands for full support of sizes that are not powers of two, 1 for limited support and 0
    // for none. The full kind is asked first, as a driver may list both.
    if (QueryGLExtension("GL_OES_texture_npot") || QueryGLExtension("GL_ARB_texture_non_power_of_two"))
        caps.npot = 2;
    else if (QueryGLExtension("GL_APPLE_texture_2D_limited_npot") || QueryGLExtension("GL_IMG_texture_npot"))
        caps.npot = 1;
    else
        caps.npot = 0;

    const bool s3tc = QueryGLExtension("GL_EXT_texture_compression_s3tc");
    // Without a BGRA extension the driver would take the format and upload nothing; the
    // texture is then converted to RGBA32 as elsewhere.
    caps.supportsTextureFormat[kTexFormatBGRA32] = QueryGLExtension("GL_EXT_texture_format_BGRA8888") ||
                                                   QueryGLExtension("GL_APPLE_texture_format_BGRA8888");
    caps.supportsTextureFormat[kTexFormatARGB32] = false;
    caps.supportsTextureFormat[kTexFormat3BytesPerPixel] = false;
    caps.supportsTextureFormat[kTexFormat2BytesPerPixel] = false;
    // The S3TC extension covers all three formats, while a driver with the DXT1 extension alone
    // cannot take DXT3 or DXT5 data.
    caps.supportsTextureFormat[kTexFormatDXT1] = s3tc || QueryGLExtension("GL_EXT_texture_compression_dxt1");
    caps.supportsTextureFormat[kTexFormatDXT3] = s3tc;
    caps.supportsTextureFormat[kTexFormatDXT5] = s3tc;
    ProbeMobileCompressedTextureFormats(caps);

    caps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
    caps.supportsRenderTextureFormat[kRTFormatDepth] = false;
    caps.supportsRenderTextureFormat[kRTFormatHDR] = false;
    caps.supportsRenderTextureFormat[kRTFormatDepthAlternate] = false;
    caps.supportsRenderTextureFormat[8] = false;
    caps.supportsRenderTextureFormat[10] = false;
    TestSixteenBitRenderTextureFormats(GetFramebufferCalls(1, GL()), caps);

    caps.hasVertexArrayObject = QueryGLExtension("GL_OES_vertex_array_object");
    caps.has24bitDepth = QueryGLExtension("GL_OES_depth24");
    const std::string& renderer = caps.rendererString;
    caps.isPVRGPU = renderer.find("PowerVR") != std::string::npos;
    caps.isMaliGPU = renderer.find("Mali") != std::string::npos;
    caps.hasNativeDepthTexture = false;
    caps.hasStencilInDepthTexture = false;
}
