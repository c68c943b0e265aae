/*
 * Supplies the behaviour graphics devices share, along with the process-wide state around them:
 * the installed device pointers, the texture ID counter, the skinning list and the reload hooks.
 * Property-based setters evaluate their values and hand them to the virtual setters a concrete
 * device implements. Vertex buffers are linked into a registry on creation so that they can be
 * rebuilt after a context loss. Skinning runs at once on the calling thread, and its list only
 * records the jobs until the frame's skinning ends. Many virtual operations do nothing here and
 * exist to be overridden.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "External/shaderlang/Library/PropertyValues.h"
#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Filters/Deformation/MeshSkinning.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"

#include <atomic>
#include <cstring>

namespace
{
GfxDevice* s_Device = nullptr;
GfxDevice* s_RealDevice = nullptr;
// IDs are handed out once and never reused; the first is 1.
std::atomic<std::uint32_t> s_TextureIDCounter{0};
GraphicsResourceReloadHooks s_ReloadHooks;

// A queued job and the buffer it skinned into (null for the caller's own memory).
struct SkinningJob
{
    SkinMeshInfo job;
    VBO* buffer;
};

// Jobs run as they are queued; the list keeps them until the frame's skinning ends.
struct SkinningList
{
    SkinningJob* jobs = nullptr;
    int count = 0;
    int capacity = 0;
    bool begun = false;

    // Only ever grows, so a smaller request leaves the array alone. Growing may move the records,
    // which makes earlier references into jobs invalid.
    void Reserve(int wanted)
    {
        if (wanted <= capacity)
            return;
        jobs = static_cast<SkinningJob*>(
            ReallocateWithLabel(jobs, sizeof(SkinningJob) * static_cast<size_t>(wanted), 16, kMemSkinning, 0,
                                __FILE__, __LINE__));
        capacity = wanted;
    }
};
SkinningList s_Skinning;

int BuiltinVectorIndex(const char* name)
{
    int index = -1;
    BuiltinShaderParamNames::FindVector(name, index);
    return index;
}

// Vectors 4 to 7 of the built-in parameters hold the light positions.
constexpr int kFirstLightPositionVector = 4;
constexpr int kLightPositionVectorCount = 4;
} // namespace

GfxDevice::GfxDevice(GfxDeviceRenderer renderer)
    : m_Renderer(renderer)
    , m_ActiveRenderTexture(nullptr)
    , m_TextureCoordsBottomUp(1)
    , m_HalfTexelOffset(0)
    , m_MaxBufferedFrames(0)
{
    for (Vector4f& v : m_BuiltinParamValues.vectors)
        v = Vector4f();
    for (Matrix4x4f& m : m_BuiltinParamValues.matrices)
        for (int i = 0; i < 16; ++i)
            m[i] = 0.0f;
    // Light positions default to a point on the x axis rather than the origin.
    for (int i = 0; i < kLightPositionVectorCount; ++i)
        m_BuiltinParamValues.vectors[kFirstLightPositionVector + i].x = 1.0f;

    m_Stats.memory = GfxDeviceStats::Memory();
    m_SavedStats.memory = GfxDeviceStats::Memory();
    for (BuiltinMatrixParamBinding& binding : m_DefaultBuiltinMatrixParams)
        binding = BuiltinMatrixParamBinding();
    // The tables point into this very object, so a memberwise copy of a device would refer to the
    // source's bindings; copying is deleted in the class.
    for (const BuiltinMatrixParamBinding*& table : m_BuiltinMatrixParamTables)
        table = m_DefaultBuiltinMatrixParams;
    ResetBaseState();
}

GfxDevice::~GfxDevice()
{
    // Buffers still registered belong to their owners; the device only forgets them.
    m_VBOList.Clear();
}

// Empties the registry without destroying the buffers. A buffer registered before this call is no
// longer reached by ReloadVertexBuffers, so devices should run it before they create any they mean
// to keep.
void GfxDevice::ResetBaseState()
{
    m_Stats.ResetCounters();
    m_SavedStats.ResetCounters();
    m_ActiveRenderTexture = nullptr;
    m_VBOList.Clear();
}

// Returns its argument, null included, so that a device can wrap the creation expression directly.
VBO* GfxDevice::RegisterVBO(VBO* vbo)
{
    if (vbo != nullptr)
        m_VBOList.PushBack(*vbo);
    return vbo;
}

void GfxDevice::UnregisterAndDeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    // Unlinking comes first, because the registry links the buffer object itself and would
    // otherwise keep a pointer to freed memory.
    vbo->RemoveFromList();
    delete vbo;
}

bool GfxDevice::IsVBORegistered(const VBO& vbo) const
{
    // The cast only serves the iteration; the list is not changed.
    LinkedList<VBO>& list = const_cast<LinkedList<VBO>&>(m_VBOList);
    for (VBO* registered : list)
        if (registered == &vbo)
            return true;
    return false;
}

void GfxDevice::ReloadVertexBuffers()
{
    for (LinkedList<VBO>::Iterator it = m_VBOList.begin(); it != m_VBOList.end();)
    {
        VBO* vbo = *it;
        // Advance before the rebuild, so the walk does not depend on this buffer's link once
        // Recreate has run.
        ++it;
        vbo->Recreate();
    }
    if (DynamicVBO* dynamic = GetDynamicVBO())
        dynamic->Recreate();
}

void GfxDevice::SetBlendStateFromProperty(const DeviceBlendState* state, const ShaderLang::FloatVal& alphaRef,
                                          const ShaderLang::PropertySheet* props)
{
    SetBlendState(state, ShaderLang::EvaluateFloatVal(alphaRef, props));
}

void GfxDevice::SetInverseScale(float invScale)
{
    // Looked up on the first call and then shared by every device. A negative index turns the
    // setter into a no-op.
    static const int index = BuiltinVectorIndex("tovak_Scale");
    if (index >= 0)
        m_BuiltinParamValues.vectors[index] = Vector4f(0.0f, 0.0f, 0.0f, invScale);
}

void GfxDevice::SetMaterialFromProperties(const ShaderLang::VectorVal& ambient, const ShaderLang::VectorVal& diffuse,
                                          const ShaderLang::VectorVal& specular,
                                          const ShaderLang::VectorVal& emissive,
                                          const ShaderLang::FloatVal& shininess,
                                          const ShaderLang::PropertySheet* props)
{
    const Vector4f a = ShaderLang::EvaluateVectorVal(ambient, props);
    const Vector4f d = ShaderLang::EvaluateVectorVal(diffuse, props);
    const Vector4f s = ShaderLang::EvaluateVectorVal(specular, props);
    const Vector4f e = ShaderLang::EvaluateVectorVal(emissive, props);
    const float shine = ShaderLang::EvaluateFloatVal(shininess, props);
    // The setter receives each vector as the address of its x, which relies on the four floats
    // lying next to each other. The vectors are locals, so an implementation must copy whatever it
    // keeps.
    SetMaterial(&a.x, &d.x, &s.x, &e.x, shine);
}

void GfxDevice::SetColorFromProperty(const ShaderLang::VectorVal& color, const ShaderLang::PropertySheet* props)
{
    const Vector4f c = ShaderLang::EvaluateVectorVal(color, props);
    SetColor(&c.x);
}

void GfxDevice::SetFogFromProperties(FogMode mode, const ShaderLang::FloatVal& start, const ShaderLang::FloatVal& end,
                                     const ShaderLang::FloatVal& density, const ShaderLang::VectorVal& color,
                                     const ShaderLang::PropertySheet* props)
{
    GfxFogParams fog;
    fog.mode = mode;
    const Vector4f c = ShaderLang::EvaluateVectorVal(color, props);
    fog.color = ColorRGBAf(c.x, c.y, c.z, c.w);
    fog.start = ShaderLang::EvaluateFloatVal(start, props);
    fog.end = ShaderLang::EvaluateFloatVal(end, props);
    fog.density = ShaderLang::EvaluateFloatVal(density, props);
    // The mode is passed on untested, and m_FogParams is not written here; recording the fog is
    // left to EnableFog.
    EnableFog(fog);
}

// jobCount is a size hint: SkinMesh grows the list when more jobs arrive. Neither the count nor
// earlier records are reset here; EndSkinning does that.
void GfxDevice::BeginSkinning(int jobCount)
{
    s_Skinning.Reserve(jobCount);
    s_Skinning.begun = true;
}

// Skins the job before returning, into the mapped buffer or, without a destination, into the job's
// own outVertices. Bone matrices are released on success and on failure alike, so the caller must
// not use or release them afterwards. False is returned only for an unusable destination, and such
// a job is never recorded.
bool GfxDevice::SkinMesh(const SkinMeshInfo& job, VBO* destination)
{
    ChannelLayout output;
    if (destination)
    {
        bool mapped = destination->MapVertexStream(output);
        // A buffer laid out for other vertices (another channel set, fewer vertices, a failed
        // upload) would be written past its end: such a job is dropped like an unmappable one.
        if (mapped && (output.channels[0] == nullptr || output.stride != job.outStride ||
                       output.vertexCount < job.vertexCount))
        {
            destination->UnmapVertexStream();
            mapped = false;
        }
        if (!mapped)
        {
            // job is const, so its matrices are released through a copy.
            SkinMeshInfo unused = job;
            unused.ReleaseBoneMatrices();
            return false;
        }
    }
    if (s_Skinning.count == s_Skinning.capacity)
        // Growth starts at one record: a list never reserved has no capacity to double.
        s_Skinning.Reserve(s_Skinning.capacity > 0 ? s_Skinning.capacity * 2 : 1);
    // Take the reference only after any growth, since Reserve may move the array. A list reserved
    // for 3 grows to 6 at the fourth job.
    SkinningJob& queued = s_Skinning.jobs[s_Skinning.count++];
    queued.job = job;
    queued.buffer = destination;
    if (destination)
        queued.job.outVertices = static_cast<std::uint8_t*>(output.channels[0]);
    ::SkinMesh(queued.job);
    // Unmapping has to wait until the skinning has written its vertices. From here on the
    // outVertices kept in the record must not be used.
    if (destination)
        destination->UnmapVertexStream();
    queued.job.ReleaseBoneMatrices();
    return true;
}

// Keeps the allocation, so the next frame's jobs reuse it; only the count and the begun flag go
// back.
void GfxDevice::EndSkinning()
{
    s_Skinning.count = 0;
    s_Skinning.begun = false;
}

void GfxDevice::ResetFrameStats()
{
    m_Stats.ResetCounters();
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.collecting = 1;
    m_Stats.collectionStartTime = GetMonotonicTimeSeconds();
}

void GfxDevice::EndFrameStats()
{
    m_Stats.collecting = 0;
    const double elapsed = GetMonotonicTimeSeconds() - m_Stats.collectionStartTime;
    // Adds to the earlier total, so several begin and end pairs accumulate: 2 ms and then 3 ms
    // give 5 ms. Each end needs its own begin, or the time since an older start is counted again.
    m_Stats.collectionTime = static_cast<float>(static_cast<double>(m_Stats.collectionTime) + elapsed);
}

// There is a single saved set, so a second save overwrites the first and pairs cannot nest. Fields
// copied by name here must also be copied in RestoreFrameStats.
void GfxDevice::SaveFrameStats()
{
    m_SavedStats.CopyCountersFrom(m_Stats);
    m_SavedStats.collectionTime = m_Stats.collectionTime;
    m_SavedStats.furtherSavedInt = m_Stats.furtherSavedInt;
}

void GfxDevice::RestoreFrameStats()
{
    m_Stats.CopyCountersFrom(m_SavedStats);
    m_Stats.collectionTime = m_SavedStats.collectionTime;
    m_Stats.furtherSavedInt = m_SavedStats.furtherSavedInt;
}

void GfxDevice::SetMaxBufferedFrames(int frames)
{
    m_MaxBufferedFrames = frames;
}

void GfxDevice::SetOptionHookA(int)
{
}

void GfxDevice::SetPassFlagHook(bool)
{
}

int GfxDevice::GetOptionHookB() const
{
    return 0;
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    SetWorldMatrix(matrix);
    // transformType packs two values: the masked bits are the normalization mode, and the single
    // bit at kTransformTypeMirrorShift tells whether backfaces are flipped for a mirroring
    // transform.
    SetNormalizationBackface(static_cast<NormalizationMode>(transformType & kTransformTypeNormalizationMask),
                             ((transformType >> kTransformTypeMirrorShift) & 1) != 0);
}

bool GfxDevice::SetRenderTarget(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                                int face)
{
    // Goes through the virtual SetRenderTargets, so a device that overrides only that one serves
    // both entry points.
    return SetRenderTargets(count, colorSurfaces, depthSurface, face);
}

void GfxDevice::DiscardContents(RenderSurfaceHandle&)
{
}

void GfxDevice::RenderSurfaceHook(RenderSurfaceHandle)
{
}

bool GfxDevice::IsRenderTextureSizeSupported(int width, int height) const
{
    const int limit = GetGraphicsCaps().maxRenderTextureSize;
    // The limit itself is allowed: with 2048, a 2048 by 1024 target passes and a 2049 by 16 one
    // does not.
    return width <= limit && height <= limit;
}

void GfxDevice::ConfigureRenderSurface(RenderSurfaceHandle, int, int)
{
}

TextureID GfxDevice::CreateTextureID()
{
    return CreateNewTextureID();
}

// Nothing to give back, because the counter never reuses an ID.
void GfxDevice::FreeTextureID(TextureID)
{
}

void GfxDevice::BeginFrameForCamera()
{
    BeginFrame();
}

bool GfxDevice::HandleInvalidState()
{
    return true;
}

void GfxDevice::FrameHookC(int)
{
}

int GfxDevice::SkinningQueryA() const
{
    return 0;
}

int GfxDevice::SkinningQueryB() const
{
    return 0;
}

void GfxDevice::DeviceHookD(int)
{
}

void GfxDevice::DeviceHookE(int)
{
}

void GfxDevice::DeviceHookF(int)
{
}

void GfxDevice::DeviceHookG()
{
}

void GfxDevice::DeviceHookH()
{
}

void GfxDevice::DeviceHookI(int)
{
}

int GfxDevice::ResolveDefaultRenderTextureFormat()
{
    return kRTFormatARGB32;
}

int GfxDevice::ResolveDefaultHDRRenderTextureFormat()
{
    return kRTFormatHDR;
}

int GfxDevice::DeviceHookJ()
{
    return 0;
}

void GfxDevice::IssuePluginEvent(int)
{
}

// A device must be installed before this is called; IsGfxDevice tells whether one is.
GfxDevice& GetGfxDevice()
{
    return *s_Device;
}

GfxDevice& GetGfxDeviceForResources()
{
    return *s_Device;
}

GfxDevice& GetRealGfxDevice()
{
    return s_RealDevice ? *s_RealDevice : *s_Device;
}

bool IsGfxDevice()
{
    return s_Device != nullptr;
}

// Only stores the pointer. The previous device is not destroyed, so its lifetime stays with
// whoever installed it.
void SetGfxDevice(GfxDevice* device)
{
    s_Device = device;
}

void SetRealGfxDevice(GfxDevice* device)
{
    s_RealDevice = device;
}

TextureID CreateNewTextureID()
{
    // fetch_add returns the value before the addition, so one is added again: the first caller
    // gets 0 + 1 = 1. Being atomic, it gives threads calling at the same time different IDs.
    return s_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

int GetSkinningJobCount()
{
    return s_Skinning.count;
}

int GetSkinningJobCapacity()
{
    return s_Skinning.capacity;
}

bool IsSkinningBegun()
{
    return s_Skinning.begun;
}

// Replaces the whole set, so a hook left null in the argument is unregistered.
void SetGraphicsResourceReloadHooks(const GraphicsResourceReloadHooks& hooks)
{
    s_ReloadHooks = hooks;
}

// The flags combine as bits: 5 reloads textures and then releases render textures, leaving shaders
// alone.
void ReloadGraphicsResources(int flags)
{
    if ((flags & kReloadTextures) && s_ReloadHooks.reloadTextures)
        s_ReloadHooks.reloadTextures();
    if ((flags & kReloadShaders) && s_ReloadHooks.reloadShaders)
        s_ReloadHooks.reloadShaders();
    if (flags & kReloadRenderTextures)
    {
        if (IsGfxDevice())
        {
            GfxDevice& device = GetGfxDevice();
            RenderSurfaceHandle screen = nullptr;
            // Null surfaces select the screen. This happens before the release hook runs, so that
            // no surface about to be released is still the target and the active pointer does not
            // outlive its texture.
            device.SetRenderTargets(1, &screen, nullptr, 0);
            device.SetActiveRenderTexture(nullptr);
        }
        // Runs even when no device is installed.
        if (s_ReloadHooks.releaseRenderTextures)
            s_ReloadHooks.releaseRenderTextures();
    }
}

// Bottom-up coordinates return the matrix unchanged, and invertY is then ignored. The rows are
// indexed from zero, so Get(1, column) is the y row and Get(3, column) the w row.
Matrix4x4f CalculateDeviceProjectionMatrix(const Matrix4x4f& matrix, bool textureCoordsBottomUp, bool invertY)
{
    if (textureCoordsBottomUp)
        return matrix;
    Matrix4x4f m = matrix;
    if (invertY)
        for (int column = 0; column < 4; ++column)
            m.Get(1, column) = -m.Get(1, column);
    // Computes z' = (z + w) / 2 in clip space. With w = 2, z = -2 becomes 0 and z = 2 becomes 2,
    // which is 0 and 1 after the divide. The w row is only read, so the order of columns does not
    // matter.
    for (int column = 0; column < 4; ++column)
        m.Get(2, column) = 0.5f * m.Get(2, column) + 0.5f * m.Get(3, column);
    return m;
}
