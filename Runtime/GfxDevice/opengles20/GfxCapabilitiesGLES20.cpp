/*
 * Finds out what an OpenGL ES 2.0 context can do and writes it into GfxCapabilities, from
 * extension names, GL limits, fixed values and trial framebuffers. The probe runs the common part
 * first, then fills the record, testing the 16-bit render-texture formats on the way. Those tests
 * share one framebuffer and depth buffer held in a file-level record, created by the first test
 * and deleted when the round ends. Later flags are derived from earlier ones, so the order of the
 * assignments matters.
 */
#include "Runtime/GfxDevice/opengles20/GfxCapabilitiesGLES20.h"

#include "Platform/GLES/GLFunctions.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxCapabilitiesProbe.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The objects of one round of format tests; deleted together at its end.
struct FormatTestObjects
{
    // 0 means not created yet; the first test of a round fills both names.
    GLuint framebuffer = 0;
    GLuint depthBuffer = 0;
    std::vector<GLuint> textures;
};
// Shared between calls without locking, so one round must end before another begins, on the thread
// that owns the context.
FormatTestObjects s_FormatTest;

// Upper bound for the unit counts: a context that reports 32 units is recorded as having 8.
constexpr int kMaxUnits = 8;
} // namespace

// Needs a current context. The active unit's GL_TEXTURE_2D binding is left at 0, and the texture
// stays alive until the round is ended.
bool TestRenderTextureFormat(const FramebufferCalls& fb, GLenum internalFormat, GLenum format, GLenum type)
{
    GLint previousFramebuffer = 0;
    GLint previousRenderbuffer = 0;
    GL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    GL().GetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);

    if (s_FormatTest.framebuffer == 0)
    {
        fb.genFramebuffers(1, &s_FormatTest.framebuffer);
        fb.genRenderbuffers(1, &s_FormatTest.depthBuffer);
        fb.bindRenderbuffer(GL_RENDERBUFFER, s_FormatTest.depthBuffer);
        // ES 2.0 wants attachments of equal size, so this matches the 8 x 8 test texture.
        fb.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 8, 8);
    }
    fb.bindFramebuffer(GL_FRAMEBUFFER, s_FormatTest.framebuffer);
    fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s_FormatTest.depthBuffer);

    // Engine texture IDs are the GL names; the device object may not exist yet.
    const GLuint texture = CreateNewTextureID();
    s_FormatTest.textures.push_back(texture);
    GL().BindTexture(GL_TEXTURE_2D, texture);
    // The default minification filter expects mip levels, which this single-level texture does not
    // have.
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Null data allocates storage without filling it. Unextended ES 2.0 requires internalFormat
    // and format to match, as the callers here pass them.
    GL().TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), 8, 8, 0, format, type, nullptr);
    fb.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // Read while the texture is still attached and the test framebuffer still bound.
    const bool complete = fb.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    GL().BindTexture(GL_TEXTURE_2D, 0);

    fb.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    fb.bindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
    return complete;
}

// Can be called with no test run: the guards skip names that were never made.
void EndRenderTextureFormatTests(const FramebufferCalls& fb)
{
    if (!s_FormatTest.textures.empty())
        GL().DeleteTextures(static_cast<GLsizei>(s_FormatTest.textures.size()), s_FormatTest.textures.data());
    if (s_FormatTest.depthBuffer != 0)
        fb.deleteRenderbuffers(1, &s_FormatTest.depthBuffer);
    if (s_FormatTest.framebuffer != 0)
        fb.deleteFramebuffers(1, &s_FormatTest.framebuffer);
    // Back to zero names, so the next test creates new objects instead of using deleted ones.
    s_FormatTest = FormatTestObjects();
}

void TestSixteenBitRenderTextureFormats(const FramebufferCalls& fb, GfxCapabilities& caps)
{
    caps.supportsRenderTextureFormat[kRTFormatRGB565] =
        TestRenderTextureFormat(fb, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    caps.supportsRenderTextureFormat[kRTFormatARGB4444] =
        TestRenderTextureFormat(fb, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    caps.supportsRenderTextureFormat[kRTFormatARGB1555] =
        TestRenderTextureFormat(fb, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    // Closes the round; without it the three textures and the shared buffers would stay allocated.
    EndRenderTextureFormatTests(fb);
}

void ProbeCapabilitiesGLES20(GfxCapabilities& caps)
{
    // Comes first: rendererString is read further down and is not set in this function.
    ProbeCommonCapabilities(caps);

    caps.shaderLevel = 30;
    caps.hasVertexPrograms = true;
    caps.hasFragmentPrograms = true;
    // DisableLights clamps the device's light count to this.
    caps.maxLights = 4;

    caps.hasAnisoFilter = QueryGLExtension("GL_EXT_texture_filter_anisotropic");
    if (caps.hasAnisoFilter)
    {
        // Stays 1 if the query writes nothing, which equals the value used without the extension.
        GLfloat maxAniso = 1.0f;
        GL().GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
        caps.maxAnisoLevel = static_cast<int>(maxAniso);
    }
    else
        caps.maxAnisoLevel = 1;

    GLint units = kMaxUnits;
    GL().GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // At least one unit is always recorded, even if the driver reports 0.
    units = std::clamp(units, 1, kMaxUnits);
    caps.maxTexImageUnits = units;
    caps.maxTexCoords = units;
    caps.maxTexUnits = units;
    GL().GetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.maxTextureSize);
    GL().GetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &caps.maxCubeMapSize);
    GL().GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &caps.maxRenderTextureSize);

    caps.hasMipLevelBias = QueryGLExtension("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = QueryGLExtension("GL_APPLE_texture_max_level");
    caps.hasMultiSample = QueryGLExtension("GL_APPLE_framebuffer_multisample");
    caps.hasBlendSrcColor = true;
    caps.hasSeparateAlphaBlend = true;
    caps.hasBlendOps = QueryGLExtension("GL_EXT_blend_minmax");

    const bool fullNPOT =
        QueryGLExtension("GL_OES_texture_npot") || QueryGLExtension("GL_ARB_texture_non_power_of_two");
    // Core ES 2.0 samples such sizes only with clamped wrapping and no mip maps; the extensions
    // lift that, hence the higher level.
    caps.npot = fullNPOT ? 2 : 1;
    caps.hasRenderToTexture = true;
    caps.hasStencilInDepthTexture = QueryGLExtension("GL_OES_packed_depth_stencil");
    // Without packed depth-stencil, SetStencilState takes its one-sided path.
    caps.hasTwoSidedStencil = caps.hasStencilInDepthTexture;

    // The s3tc extension covers DXT1, DXT3 and DXT5 together; otherwise each has its own
    // extension.
    const bool s3tc = QueryGLExtension("GL_EXT_texture_compression_s3tc");
    caps.supportsTextureFormat[kTexFormatBGRA32] = QueryGLExtension("GL_APPLE_texture_format_BGRA8888");
    caps.supportsTextureFormat[kTexFormatDXT1] = s3tc || QueryGLExtension("GL_EXT_texture_compression_dxt1");
    caps.supportsTextureFormat[kTexFormatDXT3] = s3tc || QueryGLExtension("GL_CHROMIUM_texture_compression_dxt3");
    caps.supportsTextureFormat[kTexFormatDXT5] = s3tc || QueryGLExtension("GL_CHROMIUM_texture_compression_dxt5");
    ProbeMobileCompressedTextureFormats(caps);
    // Set after the mobile format probe, so these three end up false whatever it wrote.
    caps.supportsTextureFormat[kTexFormatARGB32] = false;
    caps.supportsTextureFormat[kTexFormat3BytesPerPixel] = false;
    caps.supportsTextureFormat[kTexFormat2BytesPerPixel] = false;

    caps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
    // 2 selects the ES 2.0 framebuffer entry points. The tests issue GL calls, so the context must
    // be current here.
    TestSixteenBitRenderTextureFormats(GetFramebufferCalls(2, GL()), caps);
    caps.hasNativeDepthTexture =
        QueryGLExtension("GL_OES_depth_texture") || QueryGLExtension("GL_GOOGLE_depth_texture");
    caps.supportsRenderTextureFormat[kRTFormatDepth] = caps.hasNativeDepthTexture;
    caps.supportsRenderTextureFormat[kRTFormatHDR] = false;
    caps.supportsRenderTextureFormat[8] = false;
    caps.supportsRenderTextureFormat[10] = false;
    // Needs both extensions: a sampled depth texture and stencil packed into it.
    caps.hasDepthTexturePackedDepthStencil = caps.hasNativeDepthTexture && caps.hasStencilInDepthTexture;
    caps.hasRenderToCubemap = true;
    caps.buggyRenderToCubemap = false;
    // The target devices have no volume textures; the host's 3D-texture extension stays unused.
    caps.has3DTexture = false;
    caps.hasRenderTextureMipMaps = true;
    caps.hasNPOTRenderTextures = true;
    caps.hasSampledColorRTDepth = caps.hasNativeDepthTexture;

    caps.has24bitDepth = QueryGLExtension("GL_OES_depth24");
    caps.hasGLSL = true;
    caps.hasVertexArrayObject = QueryGLExtension("GL_OES_vertex_array_object");
    caps.hasMapbuffer = QueryGLExtension("GL_OES_mapbuffer");

    // Makes ApplyBlendState widen partial colour masks on multisampled off-screen targets while
    // blending.
    caps.buggyPartialColorMask =
        GetDeviceGeneration() == kDeviceGenerationIPad2 && IsSystemVersionInRange("4.3", "5.0");

    const std::string& renderer = caps.rendererString;
    caps.isPVRGPU = renderer.find("PowerVR") != std::string::npos;
    caps.isAdrenoGPU = renderer.find("Adreno") != std::string::npos;
    caps.isMaliGPU = renderer.find("Mali") != std::string::npos;
    caps.isMaliGPU2 = caps.isMaliGPU;
    // Makes ApplyBlendState drop greater-than alpha tests whose reference is near zero.
    caps.buggyAlphaGreater = caps.isPVRGPU || caps.isAdrenoGPU;
    caps.buggyClearAlpha = false;
    caps.hasClientMemoryDynamicGeometry = true;

    // 16 holds only if the query writes nothing. The limit decides which attribute locations are
    // bound and how many texture coordinate sets are drawn.
    GLint attribs = 16;
    GL().GetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attribs);
    caps.maxVertexAttribs = attribs;
}
