#pragma once

#include "Runtime/GfxDevice/GLRenderStateCache.h"
#include "Runtime/GfxDevice/GLRenderTargets.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateCache.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The GL state the ES 2.0 device last applied. -1 (or -1.0, -1000.0) is "unknown": the next set
// call reaches GL.
struct DeviceStateGLES20 : GLRenderStateCache
{
    int blending = -1;
    int srcBlend = -1;
    int dstBlend = -1;
    int srcBlendAlpha = -1;
    int dstBlendAlpha = -1;
    int blendOp = -1;
    int blendOpAlpha = -1;
    int alphaFunc = -1; // read by the fixed-function emulation
    float alphaValue = -1.0f;

    // Render-texture format of the bound colour surface; -1 for the screen.
    int activeColorFormat = -1;
    GLuint workFramebuffer = 0; // made on first need
    long long programInUse = -1; // what glUseProgram was last given
};

class DynamicGLES2VBO;
class GpuProgramParamTable;
struct FixedFunctionStateGLES20;

// One texture unit of the fixed-function emulation. Unset values force the next call through.
struct TextureUnitStateGLES20
{
    long long texture = -1; // a TextureID, -1 unknown
    int dimension = 0;
    std::uint32_t colorCombiner = 0xFFFFFFFFu;
    std::uint32_t alphaCombiner = 0xFFFFFFFFu;
    Vector4f color = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    int texGen = -1;
    Matrix4x4f matrix;
    float bias = 1000000.0f;
    std::uint8_t identityMatrix = 1;
    std::uint8_t texGenNeedsPosition = 0;
    std::uint8_t texGenNeedsNormal = 0;
};

constexpr int kTextureUnitCountGLES20 = 8;
constexpr int kLightSlotCountGLES20 = 4;

// Transforms, fixed-function state and texture units as the draw preparation reads them.
struct TransformAndFixedFunctionStateGLES20
{
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f deviceProjection;
    Matrix4x4f modelview;
    int dirty = 7; // 1 world, 2 view, 4 projection
    bool backface = false;
    bool invertBackfaces = false;
    int normalization = -1;
    bool lighting = false;
    bool separateSpecular = false;
    int colorMaterial = -1;
    int lightCount = 0;
    int lightTypes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    Vector4f ambient = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    Vector4f diffuse = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    Vector4f specular = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    Vector4f emissive = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    Vector4f globalAmbient = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    float shininess = -1.0f;
    Vector4f color = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    TextureUnitStateGLES20 units[kTextureUnitCountGLES20];
    int unitCount = 0;
    std::uint32_t texGenPositionMask = 0;
    std::uint32_t texGenNormalMask = 0;
    int activeTexture = -1;
    std::uint8_t vertexColorPresent = 1;
    ShaderLang::SubProgram* userProgram = nullptr;
    const ShaderLang::PropertySheet* userSheet = nullptr;
};

// One vertex of immediate mode: 124 bytes.
struct ImmediateVertexGLES20
{
    float position[3];
    float normal[3];
    std::uint32_t color; // red in the lowest byte
    float texCoords[8][3];
};
static_assert(sizeof(ImmediateVertexGLES20) == 124, "immediate vertices are 124 bytes");

// A colour or depth buffer of a render texture.
using RenderSurfaceGLES20 = RenderSurfaceGL;

class GfxDeviceGLES20 : public GfxDevice
{
public:
    GfxDeviceGLES20();
    ~GfxDeviceGLES20() override;

    void InvalidateState() override;
    void ClearCachedPassState() override;
    void Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    bool GetReadbackFlip() const override;

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;

    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetInvertBackfaces(bool invert) override;

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetModelViewMatrix(Matrix4x4f& out) const override;
    const Matrix4x4f& GetWorldMatrix() const override;
    const Matrix4x4f& GetViewMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const override;
    const Matrix4x4f& GetDeviceProjectionMatrix() const override;
    void SetNormalizationBackface(NormalizationMode mode, bool backface) override;
    void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                     const float emissive[4], float shininess) override;
    void SetColor(const float color[4]) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int port[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    void GetScissorRect(int rect[4]) const override;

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
    void SetMaterialProperties(const MaterialPropertyBlock& block) override;

    void SetShaders(ShaderLang::SubProgram* vertex, ShaderLang::SubProgram* fragment,
                    const ShaderLang::PropertySheet* props) override;
    bool IsShaderActive(int programKind) const override;
    void DestroySubProgram(ShaderLang::SubProgram* subProgram) override;

    void DisableLights(int startLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO* GetDynamicVBO() override;


    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                 std::uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    bool SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                          int face) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;

    void UploadTexture2D(TextureID texture, TextureDimension dim, const std::uint8_t* sourceData, int sourceSize,
                         int width, int height, TextureFormat format, int mipCount, std::uint8_t uploadFlags,
                         int skipMipLevels, int usageFormat, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const std::uint8_t* sourceData, int sourceSize, int mipLevel,
                                int x, int y, int width, int height, TextureFormat format) override;
    void UploadTextureCube(TextureID texture, const std::uint8_t* sourceData, int sourceSize, int faceDataSize,
                           int size, TextureFormat format, int mipCount) override;
    void UploadTexture3D(TextureID texture, const std::uint8_t* sourceData, int sourceSize, int width, int height,
                         int depth, TextureFormat format, int mipCount) override;
    void DeleteTexture(TextureID texture) override;

    void BeginFrame() override;
    void EndFrame() override;
    bool NeedsFrameAroundCameraRender() const override;
    void PresentFrame() override;
    bool IsValidState() const override;
    void FinishRendering() override;

    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int kind) override;
    void ImmediateEnd() override;

    bool ReadPixels(int x, int y, int width, int height, std::uint8_t* rgbaDestination) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForAnyTexGen() const override;
    bool IsNormalRequiredForAnyTexGen() const override;

    void ReloadResources() override;
    int ResolveDefaultRenderTextureFormat() override;
    int ResolveDefaultHDRRenderTextureFormat() override;

    const DeviceStateGLES20& GetState() const { return m_State; }
    // What the render-target code reports about the bound colour surface (-1: the screen).
    void SetActiveColorSurfaceFormat(int renderTextureFormat) { m_State.activeColorFormat = renderTextureFormat; }
    // The framebuffer for render-target work; made on first need when the device has
    // framebuffers, else 0.
    GLuint GetWorkFramebuffer();
    // glUseProgram through the cache of the program in use.
    void UseProgram(GLuint program);
    // The vertex buffers tell the device before each draw whether their layout has colours.
    void SetVertexColorPresent(bool present) { m_FF.vertexColorPresent = present ? 1 : 0; }
    const TransformAndFixedFunctionStateGLES20& GetFixedFunctionState() const { return m_FF; }
    // The key of the coming draw from the current state.
    void FillFixedFunctionKey(FixedFunctionStateGLES20& key) const;
    // The packed immediate-mode colour (red in the lowest byte).
    std::uint32_t GetImmediateColor() const { return m_ImmediateCurrent.color; }
    const ImmediateVertexGLES20& GetImmediateCurrentVertex() const { return m_ImmediateCurrent; }
    std::size_t GetImmediateVertexCount() const { return m_ImmediateVertices.size(); }
    // The screen framebuffer the render-target code switches back to (-1 before the first switch).
    long long GetScreenFramebufferName() const { return m_Targets.screenFramebuffer; }
    // The shell's surface was rebuilt: the screen is drawn into this framebuffer from now on.
    // False when it already was.
    bool SetScreenFramebuffer(GLuint framebuffer);
    const MaterialPropertyBlock& GetMaterialPropertyBlock() const { return m_PropertyBlock; }
    int GetUnitCount() const { return m_FF.unitCount; }

private:
    void ResetDeviceState();
    void ApplyFrontFace();
    void RefreshModelView() const;
    void RefreshTexGenMasks(int unit);
    void SetBuiltinVectorAt(int index, const Vector4f& value);
    void UploadBuiltinMatrices(const BuiltinMatrixParamBinding* table);
    void UploadPropertyBlock(GpuProgramParamTable& table);

    DeviceStateGLES20 m_State;
    GfxStateCache m_StateObjects;
    mutable TransformAndFixedFunctionStateGLES20 m_FF;
    MaterialPropertyBlock m_PropertyBlock;
    DynamicGLES2VBO* m_DynamicVBO = nullptr;

    bool SetRenderTargetsGLES20(RenderSurfaceGLES20* color, RenderSurfaceGLES20* depth, int face);
    RenderTargetsGL m_Targets;

    int m_ImmediateKind = 0;
    std::vector<ImmediateVertexGLES20> m_ImmediateVertices;
    ImmediateVertexGLES20 m_ImmediateCurrent{};
    std::vector<std::uint16_t> m_ImmediateQuadIndices;
    GLuint m_ImmediateQuadBuffer = 0;
};

// Probes the current ES 2.0 context into the global capability record, then makes the device;
// null when it cannot be allocated.
GfxDevice* CreateGfxDeviceGLES20();
