#pragma once

#include "Runtime/Graphics/TextureFormat.h"

#include <string>
#include <string_view>

// What the GPU can do. One record per process; the probe of the device being created fills it
// once, everything else only reads it. Defaults are the values before any probe. The further*
// flags have no reader in the devices; probes set them to fixed values.
struct GfxCapabilities
{
    GfxCapabilities();
    // Back to the values before any probe (a second probe, tests).
    void Reset();

    std::string rendererString;
    std::string vendorString;
    std::string versionString;
    std::string driverVersionString;
    std::string furtherString;

    int vendorID;
    int deviceID;
    int shaderLevel;
    float videoMemoryMB;
    int maxLights;
    int maxAnisoLevel;
    int maxTexImageUnits; // of GPU programs
    int maxTexCoords;
    int maxTexUnits; // fixed-function units; every fixed-function unit loop runs over these
    int maxTextureSize;
    int maxCubeMapSize;
    int maxRenderTextureSize;
    int maxMRTs;

    bool hasAnisoFilter;
    bool hasMipLevelBias;
    bool hasMipMaxLevel;
    bool hasFixedFunction;
    bool hasVertexPrograms;
    bool hasFragmentPrograms;
    bool hasMultiSample;
    bool hasBlendSrcColor; // the full set of blend factors
    bool hasSeparateAlphaBlend;
    bool hasBlendOps;
    bool furtherFlag1;
    bool furtherFlag2;

    bool supportsTextureFormat[kTexFormatTableSize];
    bool supportsRenderTextureFormat[kRTFormatTableSize];

    bool furtherFlag3;
    bool furtherFlag4;
    int npot; // 0 none, 1 restricted, 2 full
    bool hasRenderToTexture;
    bool furtherFlag5;
    bool furtherFlag6;
    bool hasStencilInDepthTexture; // packed depth-stencil
    bool hasNativeDepthTexture;
    bool hasDepthTexturePackedDepthStencil;
    bool hasTwoSidedStencil;
    bool furtherFlag7;
    bool furtherFlag8;
    bool hasGLSL;
    int maxVertexAttribs;
    bool has24bitDepth;
    bool hasVertexArrayObject;
    bool hasMapbuffer;
    bool isPVRGPU;
    bool buggyAlphaGreater; // alpha-greater workaround
    bool isAdrenoGPU;
    bool buggyPartialColorMask; // partial-colour-mask workaround
    bool isMaliGPU;
    bool isMaliGPU2;
    bool buggyClearAlpha; // clear-alpha workaround
    bool hasClientMemoryDynamicGeometry;
    bool furtherFlag9;
    bool furtherFlag10;
    bool hasLinearColorSpace; // linear-space rendering; the OpenGL ES devices never set it
    bool hasRenderToCubemap;
    bool buggyRenderToCubemap; // cube render targets exist but must not be used
    bool has3DTexture;
    bool hasRenderTextureMipMaps;
    bool hasNPOTRenderTextures;
    bool hasSampledColorRTDepth; // the depth surface of a colour render texture can be sampled
};

GfxCapabilities& GetGraphicsCaps();

// hasSampledColorRTDepth unless the process switched that sampling off.
bool CanSampleColorRenderTextureDepth();
void SetColorRenderTextureDepthSamplingDisabled(bool disabled);

// Sets an int or flag field by its member name ("maxTextureSize", "hasBlendOps") or a format
// entry ("supportsTextureFormat[37]", "supportsRenderTextureFormat[4]"). False for an unknown
// name or index; flags take 0 or 1 only.
bool SetGraphicsCapsField(GfxCapabilities& caps, std::string_view field, int value);
bool IsGraphicsCapsField(std::string_view field, int value);
