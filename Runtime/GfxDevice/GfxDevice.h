#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureID.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace ShaderLang
{
struct FloatVal;
struct VectorVal;
class PropertySheet;
class SubProgram;
struct TextureStage;
} // namespace ShaderLang

class ChannelAssigns;
class DynamicVBO;
class GpuProgram;
class ImageReference;
class MaterialPropertyBlock;
class RenderTexture;
class ShaderErrors;
class VBO;
struct IndexBufferData;
struct SkinMeshInfo;
struct VertexBufferData;

// The one object through which the engine draws. The virtual operations are declared in their
// slot order (the destructor takes slots 0 and 1); the numbers in the comments are the slots.
// Operations defined here are the base behaviour both GL devices share.
class GfxDevice
{
public:
    explicit GfxDevice(GfxDeviceRenderer renderer);
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    virtual ~GfxDevice(); // 0, 1
    // Destroys and frees the device (the deleting destructor).
    void DeleteSelf() { delete this; }

    virtual void InvalidateState() = 0;                    // 2
    virtual void SetMaxBufferedFrames(int frames);         // 3
    virtual void ClearCachedPassState() = 0;               // 4
    virtual void Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil) = 0; // 5
    virtual void SetOptionHookA(int value);                // 6
    virtual bool GetReadbackFlip() const = 0;              // 7

    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;       // 8
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;       // 9
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0; // 10
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;    // 11

    virtual void SetBlendStateFromProperty(const DeviceBlendState* state, const ShaderLang::FloatVal& alphaRef,
                                           const ShaderLang::PropertySheet* props); // 12
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;        // 13
    virtual void SetRasterState(const DeviceRasterState* state) = 0;                      // 14
    virtual void SetDepthState(const DeviceDepthState* state) = 0;                        // 15
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;    // 16
    virtual void SetPassFlagHook(bool value);                                             // 17
    virtual int GetOptionHookB() const;                                                   // 18
    virtual void SetInvertBackfaces(bool invert) = 0;                                     // 19

    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType);      // 20
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;                            // 21
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;                             // 22
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;                       // 23
    virtual void GetModelViewMatrix(Matrix4x4f& out) const = 0;                           // 24
    virtual const Matrix4x4f& GetWorldMatrix() const = 0;                                 // 25
    virtual const Matrix4x4f& GetViewMatrix() const = 0;                                  // 26
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;                            // 27
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const = 0;                      // 28
    virtual void SetInverseScale(float invScale);                                         // 29
    virtual void SetNormalizationBackface(NormalizationMode mode, bool backface) = 0;     // 30
    virtual void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) = 0; // 31
    virtual void SetMaterialFromProperties(const ShaderLang::VectorVal& ambient, const ShaderLang::VectorVal& diffuse,
                                           const ShaderLang::VectorVal& specular, const ShaderLang::VectorVal& emissive,
                                           const ShaderLang::FloatVal& shininess,
                                           const ShaderLang::PropertySheet* props); // 32
    virtual void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                             const float emissive[4], float shininess) = 0; // 33
    virtual void SetColorFromProperty(const ShaderLang::VectorVal& color, const ShaderLang::PropertySheet* props); // 34
    virtual void SetColor(const float color[4]) = 0;                                      // 35
    virtual void SetViewport(int x, int y, int width, int height) = 0;                    // 36
    virtual void GetViewport(int port[4]) const = 0;                                      // 37
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;                 // 38
    virtual void DisableScissor() = 0;                                                    // 39
    virtual bool IsScissorEnabled() const = 0;                                            // 40
    virtual void GetScissorRect(int rect[4]) const = 0;                                   // 41

    // Null when the device cannot do that many stages.
    virtual TextureCombinersHandle CreateTextureCombiners(int count, const ShaderLang::TextureStage* stages,
                                                          const ShaderLang::PropertySheet* props,
                                                          bool hasVertexColorOrLighting,
                                                          bool usesAddSpecular) = 0; // 42
    virtual void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) = 0; // 43
    virtual void SetTextureCombiners(TextureCombinersHandle textureCombiners,
                                     const ShaderLang::PropertySheet* props) = 0; // 44
    virtual void SetTexture(int unit, TextureID texture, TextureDimension dim) = 0; // 45
    // filter: 0 point, 1 bilinear, 2 trilinear; wrap: 0 repeat, 1 clamp.
    virtual void SetTextureParams(TextureID texture, TextureDimension dim, int filter, int wrap, int anisoLevel,
                                  bool hasMipMap) = 0; // 46
    virtual void SetTextureBias(int unit, float bias) = 0; // 47
    virtual void SetTextureTransform(int unit, TextureDimension dim, TexGenMode texGen, bool identity,
                                     const Matrix4x4f& matrix) = 0; // 48
    virtual void SetMaterialProperties(const MaterialPropertyBlock& block) = 0; // 49

    // Base behaviour for both devices: recognises the program kind by the text's prefix.
    virtual GpuProgram* CreateGpuProgram(ShaderLang::SubProgram& owner, const std::string& source,
                                         ShaderErrors& errors); // 50
    // Null sub-programs select fixed-function emulation.
    virtual void SetShaders(ShaderLang::SubProgram* vertex, ShaderLang::SubProgram* fragment,
                            const ShaderLang::PropertySheet* props) = 0; // 51
    virtual bool IsShaderActive(int programKind) const = 0;            // 52
    virtual void DestroySubProgram(ShaderLang::SubProgram* subProgram) = 0; // 53

    virtual void DisableLights(int startLight) = 0;                        // 54
    virtual void SetLight(int light, const GfxVertexLight& data) = 0;      // 55
    virtual void SetAmbient(const float ambient[4]) = 0;                   // 56
    virtual void SetFogFromProperties(FogMode mode, const ShaderLang::FloatVal& start, const ShaderLang::FloatVal& end,
                                      const ShaderLang::FloatVal& density, const ShaderLang::VectorVal& color,
                                      const ShaderLang::PropertySheet* props); // 57
    virtual void EnableFog(const GfxFogParams& fog) = 0; // 58
    virtual void DisableFog() = 0;                       // 59

    virtual VBO* CreateVBO() = 0;            // 60
    virtual void DeleteVBO(VBO* vbo) = 0;    // 61
    virtual DynamicVBO* GetDynamicVBO() = 0; // 62

    virtual void BeginSkinning(int jobCount);                       // 63
    // destination is the vertex buffer that takes the skinned vertices, or null. False (the
    // job's memory released) when it has no room for them.
    virtual bool SkinMesh(const SkinMeshInfo& job, VBO* destination); // 64
    virtual void EndSkinning();                                     // 65

    // Static batching draws index ranges of one shared vertex buffer with one call; dynamic
    // batching transforms small meshes into the dynamic buffer. One batch at a time, never nested;
    // while a batch could not begin (no chunk), its mesh and end calls do nothing.
    virtual void BeginStaticBatching(const ChannelAssigns& channels, bool strip); // 66
    virtual void StaticBatchMesh(std::uint32_t firstVertex, std::uint32_t vertexCount, const IndexBufferData& indices,
                                 std::uint32_t firstIndexByte, std::uint32_t indexCount); // 67
    virtual void EndStaticBatching(VBO& vbo, const Matrix4x4f& matrix, int transformType, int triangleCount,
                                   std::uint32_t missingChannels, std::uint32_t bufferChannels); // 68
    virtual void BeginDynamicBatching(const ChannelAssigns& channels, std::uint32_t channelMask, std::size_t maxVertices,
                                      std::size_t maxIndices, bool strip); // 69
    // Returns the batch's vertex count after the mesh.
    virtual std::size_t DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices,
                                         std::uint32_t firstVertex, std::uint32_t vertexCount,
                                         const IndexBufferData& indices, std::uint32_t firstIndexByte,
                                         std::uint32_t indexCount); // 70
    virtual void EndDynamicBatching(int transformType);                 // 71

    // createFlags: bit 0 cube map, bit 1 mip-mapped.
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                         std::uint32_t createFlags) = 0; // 72
    // texture 0: a plain buffer. depthFormat: 0 none, 1 16-bit, 2 24-bit.
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height,
                                                         int depthFormat) = 0; // 73
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface) = 0; // 74
    // Null surfaces select the screen; returns whether the target changed.
    virtual bool SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                                  int face) = 0; // 75
    virtual bool SetRenderTarget(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                                 int face); // 76
    virtual void DiscardContents(RenderSurfaceHandle& surface);                       // 77
    virtual void RenderSurfaceHook(RenderSurfaceHandle surface);                      // 78
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) const = 0;     // 79
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() const = 0;              // 80
    virtual bool IsRenderTextureSizeSupported(int width, int height) const;           // 81
    virtual void ConfigureRenderSurface(RenderSurfaceHandle surface, int a, int b);   // 82

    // Safe from any thread: textures are created during background loading too.
    virtual TextureID CreateTextureID();           // 83
    virtual void FreeTextureID(TextureID texture); // 84
    // uploadFlags, usageFormat and colorSpace are passed on for the device; the GL devices
    // ignore usageFormat and colorSpace. sourceSize is the bytes readable at sourceData: an
    // upload whose levels need more is refused.
    virtual void UploadTexture2D(TextureID texture, TextureDimension dim, const std::uint8_t* sourceData,
                                 int sourceSize, int width, int height, TextureFormat format, int mipCount,
                                 std::uint8_t uploadFlags, int skipMipLevels, int usageFormat,
                                 int colorSpace) = 0; // 85
    virtual void UploadTextureSubData2D(TextureID texture, const std::uint8_t* sourceData, int sourceSize,
                                        int mipLevel, int x, int y, int width, int height,
                                        TextureFormat format) = 0; // 86
    virtual void UploadTextureCube(TextureID texture, const std::uint8_t* sourceData, int sourceSize,
                                   int faceDataSize, int size, TextureFormat format, int mipCount) = 0; // 87
    virtual void UploadTexture3D(TextureID texture, const std::uint8_t* sourceData, int sourceSize, int width,
                                 int height, int depth, TextureFormat format, int mipCount) = 0; // 88
    virtual void DeleteTexture(TextureID texture) = 0; // 89

    virtual void BeginFrame() = 0;                         // 90
    virtual void BeginFrameForCamera();                    // 91
    virtual void EndFrame() = 0;                           // 92
    virtual bool NeedsFrameAroundCameraRender() const = 0; // 93
    virtual void PresentFrame() = 0;                       // 94
    virtual bool IsValidState() const = 0;                 // 95
    virtual bool HandleInvalidState();                     // 96
    virtual void FrameHookC(int value);                    // 97
    virtual void FinishRendering() = 0;                    // 98
    virtual int SkinningQueryA() const;                    // 99
    virtual int SkinningQueryB() const;                    // 100
    virtual void DeviceHookD(int value);                   // 101
    virtual void DeviceHookE(int value);                   // 102
    virtual void DeviceHookF(int value);                   // 103

    virtual void ImmediateVertex(float x, float y, float z) = 0;            // 104
    virtual void ImmediateNormal(float x, float y, float z) = 0;            // 105
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;    // 106
    virtual void ImmediateTexCoordAll(float x, float y, float z) = 0;       // 107
    virtual void ImmediateTexCoord(int unit, float x, float y, float z) = 0; // 108
    // kind: 0 triangles, 1 triangle strip, 2 quads, 3 lines.
    virtual void ImmediateBegin(int kind) = 0; // 109
    virtual void ImmediateEnd() = 0;           // 110

    virtual bool ReadPixels(int x, int y, int width, int height, std::uint8_t* rgbaDestination) = 0; // 111
    virtual bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                               int destY) = 0; // 112
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                       int height) = 0; // 113
    virtual void BeforeDrawCall(bool immediateMode) = 0;       // 114
    virtual void DeviceHookG();                                // 115
    virtual bool IsPositionRequiredForTexGen(int unit) const = 0; // 116
    virtual bool IsNormalRequiredForTexGen(int unit) const = 0;   // 117
    virtual bool IsPositionRequiredForAnyTexGen() const = 0;      // 118
    virtual bool IsNormalRequiredForAnyTexGen() const = 0;        // 119
    virtual void DeviceHookH();                                   // 120

    virtual void ResetFrameStats();   // 121
    virtual void BeginFrameStats();   // 122
    virtual void EndFrameStats();     // 123
    virtual void SaveFrameStats();    // 124
    virtual void RestoreFrameStats(); // 125
    virtual void DeviceHookI(int value);  // 126
    virtual void ReloadResources() = 0;   // 127
    virtual int ResolveDefaultRenderTextureFormat();    // 128
    virtual int ResolveDefaultHDRRenderTextureFormat(); // 129
    virtual int DeviceHookJ();                          // 130
    virtual void IssuePluginEvent(int eventID);         // 131

    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    bool GetTextureCoordsBottomUp() const { return m_TextureCoordsBottomUp != 0; }
    bool GetHalfTexelOffset() const { return m_HalfTexelOffset != 0; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }

    // Render textures read and clear this; null is the screen.
    RenderTexture* GetActiveRenderTexture() const { return m_ActiveRenderTexture; }
    void SetActiveRenderTexture(RenderTexture* texture) { m_ActiveRenderTexture = texture; }

    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetSavedFrameStats() const { return m_SavedStats; }
    const BuiltinMatrixParamBinding* GetBuiltinMatrixParamTable(int index) const { return m_BuiltinMatrixParamTables[index]; }
    const BuiltinMatrixParamBinding* GetDefaultBuiltinMatrixParamTable() const { return m_DefaultBuiltinMatrixParams; }

    // After a context loss: VBO::Recreate on every registered buffer in registry order, then
    // DynamicVBO::Recreate on the dynamic buffer.
    void ReloadVertexBuffers();
    bool IsVBORegistered(const VBO& vbo) const;

protected:
    // What construction gives the statistics, the active render texture and the vertex-buffer
    // list; devices run it again once their own parts are set up.
    void ResetBaseState();

    // The registry half of CreateVBO and DeleteVBO: every buffer a device makes is linked in,
    // and unlinked before it is destroyed.
    VBO* RegisterVBO(VBO* vbo);
    void UnregisterAndDeleteVBO(VBO* vbo);

    BuiltinShaderParamValues m_BuiltinParamValues;
    GfxFogParams m_FogParams;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    GfxDeviceRenderer m_Renderer;
    RenderTexture* m_ActiveRenderTexture;
    const BuiltinMatrixParamBinding* m_BuiltinMatrixParamTables[3];
    BuiltinMatrixParamBinding m_DefaultBuiltinMatrixParams[kBuiltinMatrixBindingCount];
    std::uint8_t m_TextureCoordsBottomUp;
    std::uint8_t m_HalfTexelOffset;
    int m_MaxBufferedFrames;
    LinkedList<VBO> m_VBOList;
};

GfxDevice& GetGfxDevice();
// The getter of texture and render-texture construction; the same device.
GfxDevice& GetGfxDeviceForResources();
// The device programs are created on: the alternate device when one is set, else the installed one.
GfxDevice& GetRealGfxDevice();
bool IsGfxDevice();
// Null while no device is installed.
inline GfxDevice* GetGfxDevicePtr()
{
    return IsGfxDevice() ? &GetGfxDevice() : nullptr;
}
void SetGfxDevice(GfxDevice* device);
void SetRealGfxDevice(GfxDevice* device);

// A new texture ID without a device object (the probe needs names before the device exists);
// what slot 83 hands out.
TextureID CreateNewTextureID();

// The skinning record list of the device base.
int GetSkinningJobCount();
int GetSkinningJobCapacity();
bool IsSkinningBegun();

// The owners of textures, shaders and render textures register how they reload; a hook not
// registered (null) is skipped.
struct GraphicsResourceReloadHooks
{
    void (*reloadTextures)() = nullptr;             // Texture::ReloadAll
    void (*reloadShaders)() = nullptr;              // Shader::ReloadAll
    void (*releaseRenderTextures)() = nullptr;      // RenderTexture::ReleaseAll
};
void SetGraphicsResourceReloadHooks(const GraphicsResourceReloadHooks& hooks);

enum GraphicsResourceReloadFlags
{
    kReloadRenderTextures = 1, // the screen becomes the target again, surfaces released
    kReloadShaders = 2,
    kReloadTextures = 4,
};
// Runs the flagged steps in the order textures, shaders, render textures.
void ReloadGraphicsResources(int flags);

// Device projection from a GL projection: unchanged for bottom-up texture coordinates; else
// row 2 negated when invertY, and depth -1..1 mapped to 0..1.
Matrix4x4f CalculateDeviceProjectionMatrix(const Matrix4x4f& matrix, bool textureCoordsBottomUp, bool invertY);
