#pragma once

#include "Runtime/GfxDevice/GfxDeviceGL.h"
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
class SharedGeometryGLES20;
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
    Matrix4x4f modelview; // view x world, refreshed when either changed
    int dirty = 7; // 1 world, 2 view, 4 projection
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

// The OpenGL ES 2.0 device: the fixed-function pipeline emulated by generated programs, user
// GLSL programs, and immediate mode through the dynamic buffer. Transforms, lights, material and
// fog are kept here and reach GL as uniforms when a draw is prepared.
class GfxDeviceGLES20 : public GfxDeviceGL<DeviceStateGLES20, ImmediateVertexGLES20>
{
public:
    GfxDeviceGLES20();
    ~GfxDeviceGLES20() override;

    void InvalidateState() override;
    void ClearCachedPassState() override;
    void ReloadResources() override;

    // Draw preparation: picks the user program or the generated fixed-function one for the
    // current state, applies it and uploads the built-in uniforms and the property block.
    void BeforeDrawCall(bool immediateMode) override;
    void SetShaders(ShaderLang::SubProgram* vertex, ShaderLang::SubProgram* fragment,
                    const ShaderLang::PropertySheet* props) override;
    bool IsShaderActive(int programKind) const override;
    void DestroySubProgram(ShaderLang::SubProgram* subProgram) override;
    void SetMaterialProperties(const MaterialPropertyBlock& block) override;
    // Texgen inputs the generated programs read; none while a user program is active.
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForAnyTexGen() const override;
    bool IsNormalRequiredForAnyTexGen() const override;

    // The emulated fixed-function state: kept here, it selects and feeds the generated program.
    void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) override;
    void SetAmbient(const float ambient[4]) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void DisableLights(int startLight) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                     const float emissive[4], float shininess) override;
    void SetColor(const float color[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    TextureCombinersHandle CreateTextureCombiners(int count, const ShaderLang::TextureStage* stages,
                                                  const ShaderLang::PropertySheet* props, bool hasVertexColorOrLighting,
                                                  bool usesAddSpecular) override;
    void SetTextureCombiners(TextureCombinersHandle textureCombiners, const ShaderLang::PropertySheet* props) override;
    void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override;
    void SetTextureTransform(int unit, TextureDimension dim, TexGenMode texGen, bool identity,
                             const Matrix4x4f& matrix) override;
    void SetTextureBias(int unit, float bias) override;

    // The matrices are kept and uploaded as built-in uniforms at the draw.
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetModelViewMatrix(Matrix4x4f& out) const override;
    void SetNormalizationBackface(NormalizationMode mode, bool backface) override;

    // The clear alpha is forced to 1 on the screen of drivers that need it.
    void Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    // Separate alpha factors and blend operations; the alpha test is left to the programs.
    // Inline, like the depth and raster sets: the same object again returns before any call.
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override
    {
        if (state != m_State.blendState || alphaRef != m_State.alphaValue)
            ApplyBlendState(state, alphaRef);
    }
    // Two-sided where the driver has it.
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;

    // 2D and cube textures.
    void SetTexture(int unit, TextureID texture, TextureDimension dim) override;
    void SetTextureParams(TextureID texture, TextureDimension dim, int filter, int wrap, int anisoLevel,
                          bool hasMipMap) override;
    void UploadTexture2D(TextureID texture, TextureDimension dim, const std::uint8_t* sourceData, int sourceSize,
                         int width, int height, TextureFormat format, int mipCount, std::uint8_t uploadFlags,
                         int skipMipLevels, int usageFormat, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const std::uint8_t* sourceData, int sourceSize, int mipLevel,
                                int x, int y, int width, int height, TextureFormat format) override;
    void UploadTextureCube(TextureID texture, const std::uint8_t* sourceData, int sourceSize, int faceDataSize,
                           int size, TextureFormat format, int mipCount) override;
    void DeleteTexture(TextureID texture) override;

    // Vertex and index buffers drawn through generic attributes and vertex array objects.
    VBO* CreateVBO() override;
    DynamicVBO* GetDynamicVBO() override;
    // Pages of small static meshes' vertices and indices, made on first use.
    SharedGeometryGLES20& GetSharedGeometry();

    // Render targets switch on the work framebuffer, cube faces included; the surfaces are core
    // framebuffer attachments; grabs resolve a multisampled screen first. The device wants a frame
    // around each camera's render.
    bool SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                          int face) override;
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                 std::uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    int ResolveDefaultRenderTextureFormat() override;
    int ResolveDefaultHDRRenderTextureFormat() override;
    bool NeedsFrameAroundCameraRender() const override;
    // A frame leaves no vertex array object bound for what draws outside the device.
    void EndFrame() override;
    bool ReadPixels(int x, int y, int width, int height, std::uint8_t* rgbaDestination) override;

    // Immediate mode streams through the dynamic buffer, three texture coordinates a unit.
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateEnd() override;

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
    // The screen framebuffer the render-target code switches back to (-1 before the first switch).
    long long GetScreenFramebufferName() const { return m_Targets.screenFramebuffer; }
    // The shell's surface was rebuilt: the screen is drawn into this framebuffer from now on.
    // False when it already was.
    bool SetScreenFramebuffer(GLuint framebuffer);
    const MaterialPropertyBlock& GetMaterialPropertyBlock() const { return m_PropertyBlock; }
    int GetUnitCount() const { return m_FF.unitCount; }

private:
    void ApplyBlendState(const DeviceBlendState* state, float alphaRef);
    void ResetDeviceState();
    void RefreshModelView() const;
    void RefreshTexGenMasks(int unit);
    void SetBuiltinVectorAt(int index, const Vector4f& value);
    void UploadBuiltinMatrices(const BuiltinMatrixParamBinding* table);
    void UploadPropertyBlock(GpuProgramParamTable& table);
    bool SetRenderTargetsGLES20(RenderSurfaceGLES20* color, RenderSurfaceGLES20* depth, int face);

    mutable TransformAndFixedFunctionStateGLES20 m_FF;
    MaterialPropertyBlock m_PropertyBlock;
    DynamicGLES2VBO* m_DynamicVBO = nullptr;
    SharedGeometryGLES20* m_SharedGeometry = nullptr;
    std::vector<std::uint16_t> m_ImmediateQuadIndices;
    GLuint m_ImmediateQuadBuffer = 0;
};

// Probes the current ES 2.0 context into the global capability record, then makes the device;
// null when it cannot be allocated.
GfxDevice* CreateGfxDeviceGLES20();
