#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GfxCapabilities.h"

#include <atomic>

namespace
{
GfxDevice* s_Device = nullptr;
GfxDevice* s_RealDevice = nullptr;
// IDs are handed out once and never reused; the first is 1.
std::atomic<std::uint32_t> s_TextureIDCounter{0};
} // namespace

GfxDevice::GfxDevice(GfxDeviceRenderer renderer)
    : m_Renderer(renderer)
    , m_ActiveRenderTexture(nullptr)
    , m_TextureCoordsBottomUp(1)
    , m_HalfTexelOffset(0)
    , m_MaxBufferedFrames(0)
{
    for (const BuiltinMatrixParamBinding*& table : m_BuiltinMatrixParamTables)
        table = m_DefaultBuiltinMatrixParams;
    m_VBOList.prev = &m_VBOList;
    m_VBOList.next = &m_VBOList;
}

GfxDevice::~GfxDevice() = default;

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
    SetNormalizationBackface(static_cast<NormalizationMode>(transformType & kTransformTypeNormalizationMask),
                             ((transformType >> kTransformTypeMirrorShift) & 1) != 0);
}

bool GfxDevice::SetRenderTarget(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                                int face)
{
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
    return width <= limit && height <= limit;
}

void GfxDevice::ConfigureRenderSurface(RenderSurfaceHandle, int, int)
{
}

TextureID GfxDevice::CreateTextureID()
{
    return s_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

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

void SetGfxDevice(GfxDevice* device)
{
    s_Device = device;
}

void SetRealGfxDevice(GfxDevice* device)
{
    s_RealDevice = device;
}
