#pragma once

#include "External/shaderlang/CombinerWord.h"
#include "Runtime/GfxDevice/GfxDeviceGL.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct TextureCombinersGLES;
class DynamicGLESVBO;

constexpr int kTextureUnitCountGLES = 8;
constexpr int kLightCountGLES = 8;

// One fixed-function texture unit as the ES 1.x device last left it in GL.
struct TextureUnitStateGLES
{
    long long texture = -1; // a TextureID, -1 unknown
    CombinerWord colorCombiner = 0xFFFFFFFFu;
    CombinerWord alphaCombiner = 0xFFFFFFFFu;
    int texGen = -1;
    Matrix4x4f matrix;
    float bias = 1000000.0f;
    bool identityMatrix = true;
    bool identityLoaded = false; // GL's texture matrix of the unit is the identity
    bool enabled = false;        // GL_TEXTURE_2D on
    bool texGenNeedsPosition = false;
    bool texGenNeedsNormal = false;
};

// One GL light as last applied.
struct LightStateGLES
{
    bool enabled = false;
    float quadAtten = -1000.0f;
    float spotAngle = -1000.0f;
};

// The GL state the ES 1.x device last applied. -1 (-1.0, -1000.0) is "unknown": the next set
// call reaches GL.
struct DeviceStateGLES : GLRenderStateCache
{
    int blending = -1;
    int srcBlend = -1;
    int dstBlend = -1;
    int srcBlendAlpha = -1;
    int dstBlendAlpha = -1;
    int alphaFunc = -1;
    float alphaValue = -1.0f;

    int normalization = -1;

    int lighting = -1;
    int colorMaterial = -1;
    Vector4f globalAmbient = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    Vector4f ambient = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    Vector4f diffuse = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    Vector4f specular = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    Vector4f emission = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    float shininess = -1.0f;
    LightStateGLES lights[kLightCountGLES];
    Vector4f color = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);

    TextureUnitStateGLES units[kTextureUnitCountGLES];
    int activeUnit = -1;
    std::uint32_t texGenPositionMask = 0;
    std::uint32_t texGenNormalMask = 0;
    const TextureCombinersGLES* lastCombiners = nullptr;
    const ShaderLang::PropertySheet* lastCombinerSheet = nullptr;
};

// One vertex of immediate mode: 92 bytes.
struct ImmediateVertexGLES
{
    float position[3];
    float normal[3];
    std::uint32_t color; // red in the lowest byte
    float texCoords[kTextureUnitCountGLES][2];
};
static_assert(sizeof(ImmediateVertexGLES) == 92, "immediate vertices are 92 bytes");

constexpr int kImmediateQuadCountGLES = 256;

// The OpenGL ES 1.1 device: fixed-function state, texture-environment combiners and
// immediate mode on the current ES 1.1 context. GL itself keeps the transforms, lights,
// material and fog, so each set call goes to GL when its value changed.
class GfxDeviceGLES : public GfxDeviceGL<DeviceStateGLES, ImmediateVertexGLES>
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    void InvalidateState() override;
    void ClearCachedPassState() override;
    // GL code between frames (plug-ins, the capture) must not write into the engine's arrays.
    void EndFrame() override;
    // No colour clear into a depth render texture's target.
    void Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    // No separate alpha factors and no blend operations; the alpha test is GL's own.
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    // Front faces only.
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;

    // GL's modelview holds view x world; the matrix mode is GL_MODELVIEW between calls.
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetModelViewMatrix(Matrix4x4f& out) const override;
    void SetNormalizationBackface(NormalizationMode mode, bool backface) override;

    // GL's fixed-function lighting, material, colour and fog.
    void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                     const float emissive[4], float shininess) override;
    void SetColor(const float color[4]) override;
    void DisableLights(int startLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    // Texture-environment combiners on GL's texture units.
    TextureCombinersHandle CreateTextureCombiners(int count, const ShaderLang::TextureStage* stages,
                                                  const ShaderLang::PropertySheet* props, bool hasVertexColorOrLighting,
                                                  bool usesAddSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override;
    void SetTextureCombiners(TextureCombinersHandle textureCombiners, const ShaderLang::PropertySheet* props) override;
    void SetTexture(int unit, TextureID texture, TextureDimension dim) override;
    void SetTextureParams(TextureID texture, TextureDimension dim, int filter, int wrap, int anisoLevel,
                          bool hasMipMap) override;
    void SetTextureBias(int unit, float bias) override;
    void SetTextureTransform(int unit, TextureDimension dim, TexGenMode texGen, bool identity,
                             const Matrix4x4f& matrix) override;
    // Texture matrices and texgen go to GL's texture matrix stack.
    void BeforeDrawCall(bool immediateMode) override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForAnyTexGen() const override;
    bool IsNormalRequiredForAnyTexGen() const override;

    // No programmable shaders: these refuse or do nothing.
    void SetMaterialProperties(const MaterialPropertyBlock& block) override;
    void SetShaders(ShaderLang::SubProgram* vertex, ShaderLang::SubProgram* fragment,
                    const ShaderLang::PropertySheet* props) override;
    bool IsShaderActive(int programKind) const override;
    void DestroySubProgram(ShaderLang::SubProgram* subProgram) override;

    // Vertex buffers drawn through client arrays.
    VBO* CreateVBO() override;
    DynamicVBO* GetDynamicVBO() override;

    // Render textures through the OES framebuffer extension; no cube-map targets.
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                 std::uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    bool SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                          int face) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    int ResolveDefaultRenderTextureFormat() override;
    int ResolveDefaultHDRRenderTextureFormat() override;

    // 2D textures of the ES 1.x formats only.
    void UploadTexture2D(TextureID texture, TextureDimension dim, const std::uint8_t* sourceData, int sourceSize,
                         int width, int height, TextureFormat format, int mipCount, std::uint8_t uploadFlags,
                         int skipMipLevels, int usageFormat, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const std::uint8_t* sourceData, int sourceSize, int mipLevel,
                                int x, int y, int width, int height, TextureFormat format) override;
    void UploadTextureCube(TextureID texture, const std::uint8_t* sourceData, int sourceSize, int faceDataSize,
                           int size, TextureFormat format, int mipCount) override;
    void DeleteTexture(TextureID texture) override;

    bool NeedsFrameAroundCameraRender() const override;
    bool ReadPixels(int x, int y, int width, int height, std::uint8_t* rgbaDestination) override;
    void ReloadResources() override;

    // Immediate mode draws from client memory, two texture coordinates a unit.
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateEnd() override;

    const std::uint16_t* GetImmediateQuadIndices() const { return m_QuadIndices; }
    int GetUnitCount() const;
    // The framebuffer object of render textures and grabs, made on first use when the device
    // has framebuffer objects (else 0).
    GLuint GetGrabFramebufferGLES();
    // The shell's surface was rebuilt: the screen is drawn into this framebuffer from now on.
    // False when it already was.
    bool SetScreenFramebuffer(GLuint framebuffer);

private:
    void ResetState();
    // Marks every fog value unknown, so the next EnableFog sends them all.
    void ForgetFogParams();
    void ResetUnit(int unit);
    void SelectUnit(int unit);
    void RefreshTexGenMasks(int unit);
    void SetMaterialColor(unsigned pname, const Vector4f& value, Vector4f& cache);
    bool CurrentTargetHasColorBuffer() const;

    std::uint16_t m_QuadIndices[kImmediateQuadCountGLES * 6];
    std::unique_ptr<DynamicGLESVBO> m_DynamicVBO;
    GLuint m_GrabFramebuffer = 0;
};


// Probes the current ES 1.1 context into the global capability record (from its defaults),
// applies the profile's settings, then makes the device; null when it cannot be allocated.
GfxDevice* CreateGfxDeviceGLES();
