/*
 * Turns the stored size, formats and flags of a render texture into a colour and a depth surface
 * on the device, and binds them as the drawing target. Create makes the surfaces; SetActive and
 * GrabPixels call it on first use, and SetActiveBuffers does the actual binding for textures and
 * the back buffer alike. The setters for that description refuse to work while surfaces exist.
 * AfterLoad enters the object in a process-wide list that ReleaseAll walks to drop the surfaces;
 * the description survives, so the next use makes them again. Create adds the estimated size to
 * the frame statistics and Release takes the same estimate off.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/texenv.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/PowerOfTwo.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The switch behind SetEnabled; IsEnabled also asks for the device capability.
bool s_RenderTexturesEnabled = true;

// Textures join in AfterLoad and leave in the destructor, so ReleaseAll does not reach one that
// has not been through AfterLoad. The static is built on first call, which avoids depending on
// initialization order between source files.
LinkedList<RenderTexture>& GetRenderTextureList()
{
    static LinkedList<RenderTexture> list;
    return list;
}

// Used for the memory estimate only, not for allocation. Formats without a case count as 4 bytes.
int ColorBytesPerPixel(int format)
{
    switch (format)
    {
    case 2:
    case 9:
    case 10:
        return 8;
    case 4:
    case 5:
    case 6:
        return 2;
    default:
        return 4;
    }
}

// The 24-bit format counts as 4 bytes per pixel, the 16-bit one as 2, and no depth as 0.
int DepthBytesPerPixel(int depthFormat)
{
    return depthFormat == 1 ? 2 : depthFormat == 2 ? 4 : 0;
}

// The sign test comes first because the cast would otherwise let a negative through: the smallest
// int becomes 0x80000000, which is a power of two.
bool IsPOT(int value)
{
    return value > 0 && IsPowerOfTwo(static_cast<std::uint32_t>(value));
}

// True when a depth-format texture is read straight from its depth surface. The memory estimate
// and Create both ask this, so they agree on whether there is colour storage to count.
bool NativeDepthSampling(int format)
{
    return IsDepthRenderTextureFormat(format) && GetGraphicsCaps().hasNativeDepthTexture;
}

bool IsLinear()
{
    return GetActiveColorSpace() == 1;
}
} // namespace

// The second texture ID is taken up front, although it is put to use only when Create decides that
// the depth of a colour texture can be sampled too.
RenderTexture::RenderTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    m_SecondaryTexID = IsGfxDevice() ? GetGfxDeviceForResources().CreateTextureID() : CreateNewTextureID();
    m_TextureSettings.m_WrapMode = 1;
}

RenderTexture::~RenderTexture()
{
    // Surfaces go before the texture ID that the depth surface may be bound to. Without a device
    // there is nothing on it to free.
    if (IsGfxDevice())
    {
        Release();
        GetGfxDeviceForResources().FreeTextureID(m_SecondaryTexID);
        if (GetGfxDevice().GetActiveRenderTexture() == this)
            GetGfxDevice().SetActiveRenderTexture(nullptr);
    }
    // Unlinked whether or not there is a device, or ReleaseAll would later walk into a destroyed
    // object.
    m_ListElement.RemoveFromList();
}

// The order of the fields is the serialized layout. Surface handles, the secondary ID, the
// depth-sampled flag and the surface hint are left out, being state of the running process.
template <class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_IsCubemap, "m_IsCubemap");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // Realigns the data after the run of flags, before the settings block.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

void RenderTexture::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Loaded sizes of zero or less become 1, which keeps the power-of-two test and the texel size
    // below meaningful.
    if (m_Width < 2)
        m_Width = std::max(m_Width, 1);
    if (m_Height < 2)
        m_Height = std::max(m_Height, 1);
    if (IsDepthRenderTextureFormat(m_ColorFormat))
        m_MipMap = false;
    // Cube faces are square, so the width wins: a stored 256 by 128 cube map loads as 256 by 256.
    if (m_IsCubemap)
        m_Height = m_Width;

    // Wrap mode 0 is kept only for power-of-two colour textures. A 300 by 200 texture is moved to
    // mode 1, a 256 by 256 one keeps 0, and a depth format gets 1 whatever its size.
    if ((!IsPowerOfTwo() && m_TextureSettings.m_WrapMode == 0) || IsDepthRenderTextureFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;

    // No surfaces are made on loading; the object is merely listed and waits for its first use.
    GetRenderTextureList().PushBack(m_ListElement);
    UpdateTexelSize();
}

int RenderTexture::GetRuntimeMemorySize() const
{
    return EstimateRenderTextureMemorySize() + Super::GetRuntimeMemorySize();
}

// Create and Release add and subtract this figure, so it must give the same answer at both
// moments. That holds because the fields it reads have setters that refuse changes while surfaces
// exist. Example: 256 by 256 with a 4-byte colour format and 24-bit depth is 262144 + 262144 =
// 524288 bytes.
int RenderTexture::EstimateRenderTextureMemorySize() const
{
    const int colorBytes = NativeDepthSampling(m_ColorFormat) ? 0 : ColorBytesPerPixel(m_ColorFormat);
    // Computed in 64 bits, since a large cube map can pass the int range; the result is capped at
    // the largest int.
    long long bytes = static_cast<long long>(colorBytes) * m_Width * m_Height;
    if (m_IsCubemap)
        bytes *= 6;
    // A full mip chain adds about a third: 262144 bytes of colour become 349525. Depth is added
    // afterwards, so it is counted once, without mips or cube faces.
    if (m_MipMap && GetGraphicsCaps().hasRenderTextureMipMaps)
        bytes += bytes / 3;
    bytes += static_cast<long long>(m_Width) * m_Height * DepthBytesPerPixel(m_DepthFormat);
    return static_cast<int>(std::min<long long>(bytes, 0x7fffffff));
}

// Create must settle m_DepthSampled before calling this, as it decides whether the secondary ID
// gets the settings as well. Depth data is given no anisotropic filtering.
void RenderTexture::ApplySettings()
{
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_DepthSampled)
        m_TextureSettings.m_Aniso = 0;
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap(), GetActiveTextureColorSpace());
    if (m_DepthSampled)
        m_TextureSettings.Apply(m_SecondaryTexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace());
    NotifyMipBiasChanged();
}

// Refusing while created keeps the stored size equal to that of the live surfaces, on which the
// viewport, the texel size and the memory count rely. Call Release first to resize.
void RenderTexture::SetWidth(int width)
{
    if (IsCreated())
    {
        ErrorStringObject("Resizing of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        ErrorStringObject("Resizing of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetColorFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Changing format of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    // The default format is replaced by the device's choice here, so later format checks see a
    // concrete value. Without a device it is stored as given.
    if (format == kRTFormatDefault && IsGfxDevice())
        format = GetGfxDevice().ResolveDefaultRenderTextureFormat();
    m_ColorFormat = format;
    if (IsDepthRenderTextureFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Setting depth of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetCubemap(bool cube)
{
    if (IsCreated())
    {
        ErrorStringObject("Setting cubemap mode of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_IsCubemap = cube;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    // The unsupported and unchanged cases are settled before the created check, so setting the
    // value already held on a live texture logs nothing.
    if (!GetGraphicsCaps().hasRenderTextureMipMaps)
        mipMap = false;
    if (mipMap == m_MipMap)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Setting mipmap mode of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_MipMap = mipMap;
}

// Set the colour format first: the answer depends on it and is not worked out again when the
// format changes. The flag sticks only in linear colour space and for a format other than the
// default HDR one.
void RenderTexture::SetSRGBReadWrite(bool srgb)
{
    if (IsCreated())
    {
        ErrorStringObject("Changing srgb mode of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    const int defaultHDR = IsGfxDevice() ? GetGfxDevice().ResolveDefaultHDRRenderTextureFormat() : kRTFormatHDR;
    // The setter keeps format 9 unresolved; it names the default HDR format all the same.
    m_SRGB = srgb && IsLinear() && m_ColorFormat != defaultHDR && m_ColorFormat != kRTFormatDefaultHDR;
}

// Leaves the frame statistics alone, so callers subtract the estimate first. Clearing both handles
// is what makes IsCreated false.
void RenderTexture::DestroySurfaces()
{
    GfxDevice& device = GetGfxDevice();
    if (m_ColorHandle != nullptr)
        device.DestroyRenderSurface(m_ColorHandle);
    if (m_DepthHandle != nullptr)
        device.DestroyRenderSurface(m_DepthHandle);
    m_ColorHandle = nullptr;
    m_DepthHandle = nullptr;
}

// Checks the description against the device, picks which texture ID each surface is bound to,
// makes the surfaces and then applies the sampling settings. Any old surfaces are dropped first,
// so a failure leaves the texture without surfaces rather than with the previous ones.
bool RenderTexture::Create()
{
    if (!IsEnabled() || !IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    const GfxCapabilities& caps = GetGraphicsCaps();
    // The old size must come off the statistics before the halving below can change m_Width and
    // m_Height.
    if (IsCreated())
    {
        device.GetFrameStats().memory.renderTextureBytes -= EstimateRenderTextureMemorySize();
        DestroySurfaces();
    }

    if (m_Width < 1 || m_Height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", GetInstanceID());
        return false;
    }
    if (m_IsCubemap && (!IsPowerOfTwo() || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                          GetInstanceID());
        return false;
    }
    // Too large a power-of-two texture is shrunk, and the accepted size replaces the stored one.
    // With a limit of 4096, 8192 by 2048 becomes 4096 by 1024. Other sizes fail at once.
    if (!device.IsRenderTextureSizeSupported(m_Width, m_Height))
    {
        if (!IsPowerOfTwo())
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", GetInstanceID());
            return false;
        }
        // Halving stops at 4, so a limit of 3 or less could not be met.
        if (caps.maxRenderTextureSize <= 3)
        {
            ErrorStringObject("RenderTexture.Create failed: maxRenderTextureSize is too small", GetInstanceID());
            return false;
        }
        // Halve until accepted; a device that refuses even the smallest size must not hang us.
        while (!device.IsRenderTextureSizeSupported(m_Width, m_Height))
        {
            // Each side stops at 4 on its own: 4096 by 4 goes to 2048 by 4. When neither side
            // changes any more, the loop has nothing left to try.
            const int width = std::max(m_Width / 2, 4);
            const int height = std::max(m_Height / 2, 4);
            if (width == m_Width && height == m_Height)
            {
                ErrorStringObject("RenderTexture.Create failed: requested size is too large.", GetInstanceID());
                return false;
            }
            m_Width = width;
            m_Height = height;
        }
    }
    // The range test must precede the table lookup, because the format is also the index and can
    // come straight from serialized data.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRTFormatTableSize || !caps.supportsRenderTextureFormat[m_ColorFormat])
    {
        ErrorStringObject("RenderTexture.Create failed: format unsupported.", GetInstanceID());
        return false;
    }
    if (!IsPowerOfTwo() && !caps.hasNPOTRenderTextures)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", GetInstanceID());
        return false;
    }
    if (m_IsCubemap && (!caps.hasRenderToCubemap || caps.buggyRenderToCubemap || caps.maxCubeMapSize <= 0 ||
                        IsDepthRenderTextureFormat(m_ColorFormat)))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", GetInstanceID());
        return false;
    }

    // The main texture ID names whatever shaders sample by default: the depth surface for a
    // natively sampled depth format, otherwise the colour surface.
    TextureID colorID = kNoTextureID;
    TextureID depthID = kNoTextureID;
    if (NativeDepthSampling(m_ColorFormat))
    {
        depthID = GetTextureID();
        m_DepthSampled = false;
    }
    else
    {
        colorID = GetTextureID();
        // A colour texture can offer its depth as well, through the secondary ID. Cube maps and
        // textures without a depth buffer do not.
        m_DepthSampled = !m_IsCubemap && m_DepthFormat != 0 && CanSampleColorRenderTextureDepth();
        if (m_DepthSampled)
            depthID = m_SecondaryTexID;
    }

    // Bit 1 asks for a cube map, 2 for mips and 4 for sRGB. A cube map with mips and sRGB
    // therefore passes 7.
    std::uint32_t colorFlags = 0;
    if (caps.hasRenderTextureMipMaps && IsPowerOfTwo() && m_MipMap)
        colorFlags |= 2;
    if (m_IsCubemap)
        colorFlags |= 1;
    if (m_SRGB)
        colorFlags |= 4;
    m_ColorHandle = device.CreateRenderColorSurface(colorID, m_Width, m_Height, m_ColorFormat, colorFlags);
    m_DepthHandle = device.CreateRenderDepthSurface(depthID, m_Width, m_Height, m_DepthFormat);
    // One surface is enough to count as created, matching IsCreated.
    if (m_ColorHandle == nullptr && m_DepthHandle == nullptr)
    {
        ErrorStringObject("RenderTexture.Create failed", GetInstanceID());
        return false;
    }

    // Added only now that the size is final and the surfaces exist, so Release subtracts what was
    // added.
    device.GetFrameStats().memory.renderTextureBytes += EstimateRenderTextureMemorySize();
    if (m_SurfaceHint)
    {
        device.ConfigureRenderSurface(m_ColorHandle, 2, -4);
        device.ConfigureRenderSurface(m_DepthHandle, 2, -4);
    }
    SetStoredColorSpaceNoApply(m_SRGB ? 1 : 0);
    ApplySettings();
    // The halving above may have changed the size since the last update.
    UpdateTexelSize();
    return true;
}

// Does nothing to the stored description, so a later Create gives an equivalent texture.
void RenderTexture::Release()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The device must stop drawing into the surfaces before they are destroyed. Callers are
    // expected to switch targets themselves, hence the message.
    if (device.GetActiveRenderTexture() == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        device.SetActiveRenderTexture(nullptr);
    }
    if (IsCreated())
    {
        device.GetFrameStats().memory.renderTextureBytes -= EstimateRenderTextureMemorySize();
        DestroySurfaces();
    }
}

// Drops the pixels but keeps the surfaces, so the texture still counts as created.
void RenderTexture::DiscardContents()
{
    if (!IsCreated() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.DiscardContents(m_ColorHandle);
    device.DiscardContents(m_DepthHandle);
}

void RenderTexture::UpdateTexelSize()
{
    SetUVScale(1.0f, 1.0f);
    NotifyUVScaleChanged();
    // A 256 by 128 texture gets 1/256 and 1/128. A zero side would divide by zero, so the old
    // texel size is kept.
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
}

bool RenderTexture::IsPowerOfTwo() const
{
    return IsPOT(m_Width) && IsPOT(m_Height);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!IsGfxDevice())
        return;
    // A texture with depth alone has no colour surface to copy into and is left as it is; one with
    // no surfaces is created, which may fail.
    if (m_ColorHandle == nullptr)
    {
        if (m_DepthHandle != nullptr)
            return;
        Create();
        if (m_ColorHandle == nullptr)
            return;
    }
    // A negative origin is cut off the size: x = -10 with width 100 becomes x = 0 with width 90.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    // A rectangle clipped away entirely would be an invalid copy for the device.
    if (width <= 0 || height <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(m_ColorHandle, m_DepthHandle, x, y, width, height);
    ++device.GetFrameStats().changes.renderTargetChanges;
}

ShaderLang::TexEnv* RenderTexture::SetGlobalShaderProperty(FastPropertyName name)
{
    ShaderLang::PropertySheet* global = ShaderLang::GlobalShaderProperties;
    if (global == nullptr)
        return nullptr;
    global->SetTexture(name, this);
    ShaderLang::TexEnv* texEnv = global->FindTexEnv(name);
    if (texEnv != nullptr)
        texEnv->ResetTransform();
    return texEnv;
}

bool RenderTexture::IsEnabled()
{
    return GetGraphicsCaps().hasRenderToTexture && s_RenderTexturesEnabled;
}

// Once off, Create fails and SetActive falls back to the back buffer. Turning it on again makes
// nothing by itself; surfaces return with the next use.
void RenderTexture::SetEnabled(bool enabled)
{
    if (!enabled)
    {
        SetActive(nullptr);
        ReleaseAll();
    }
    s_RenderTexturesEnabled = enabled;
}

void RenderTexture::ReleaseAll()
{
    // Going to the back buffer first keeps Release from finding the active texture and logging an
    // error for it. Release does not alter the list, so walking it here is fine.
    SetActive(nullptr);
    for (RenderTexture* texture : GetRenderTextureList())
        texture->Release();
}

RenderTexture* RenderTexture::GetActive()
{
    return IsGfxDevice() ? GetGfxDevice().GetActiveRenderTexture() : nullptr;
}

// The back buffer is expressed as one null colour surface without depth, the path also taken when
// creation fails. A failed Create has already logged its reason.
bool RenderTexture::SetActive(RenderTexture* texture, int face, int flags)
{
    RenderSurfaceHandle none = nullptr;
    if (!IsEnabled() || texture == nullptr)
        return SetActiveBuffers(1, &none, nullptr, nullptr, 0, 0, face, flags);
    if (!texture->IsCreated())
        texture->Create();
    if (!texture->IsCreated())
        return SetActiveBuffers(1, &none, nullptr, nullptr, 0, 0, face, flags);
    RenderSurfaceHandle color = texture->m_ColorHandle;
    return SetActiveBuffers(1, &color, texture->m_DepthHandle, texture, texture->m_Width, texture->m_Height, face,
                            flags);
}

// With render textures disabled, the caller's colour array is itself overwritten with nulls.
bool RenderTexture::SetActiveBuffers(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                                     RenderTexture* texture, int width, int height, int face, int flags)
{
    if (!IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    if (!IsEnabled())
    {
        for (int i = 0; i < count; ++i)
            colorSurfaces[i] = nullptr;
        depthSurface = nullptr;
    }
    // Read before the call below replaces them, or the comparison would always find them equal.
    const RenderSurfaceHandle previousColor = device.GetActiveRenderColorSurface(0);
    const RenderSurfaceHandle previousDepth = device.GetActiveRenderDepthSurface();
    // The targets are set even if the surfaces turn out the same, so a change of cube face still
    // reaches the device although the result is false. Face -1 becomes 0.
    device.SetRenderTargets(count, colorSurfaces, depthSurface, face < 0 ? 0 : face);
    // A null colour surface never takes this exit, so returning to the back buffer restores its
    // viewport each time unless the flag forbids it.
    if (colorSurfaces[0] != nullptr && colorSurfaces[0] == previousColor && depthSurface == previousDepth)
        return false;

    device.SetActiveRenderTexture(texture);
    if ((flags & 1) == 0)
    {
        if (colorSurfaces[0] != nullptr || depthSurface != nullptr)
            device.SetViewport(0, 0, width, height);
        else
        {
            // The back buffer has no size of its own here, so the window rectangle is used,
            // converted to the device's vertical direction.
            const RectInt rect = FlipRectForDevice(device, RectfToRectInt(GetRenderManager().GetWindowRect()));
            device.SetViewport(rect.x, rect.y, rect.width, rect.height);
        }
    }
    device.SetOptionHookA(texture != nullptr && device.GetReadbackFlip() ? 1 : 0);
    return true;
}

// The back buffer counts as an sRGB target. Outside linear colour space the flag is false for
// every target.
void RenderTexture::SetSRGBWriteForTarget(RenderTexture* texture)
{
    if (!IsGfxDevice())
        return;
    const bool srgb = IsLinear() && (texture == nullptr || texture->m_SRGB);
    GetGfxDevice().SetPassFlagHook(srgb);
}

// Bit counts round up to the next format: 8 and 16 give 1, 24 and 32 give 2.
int DepthBitsToDepthFormat(int bits)
{
    return bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}

void RegisterRenderTextureClass()
{
    RegisterClassAfterBase<RenderTexture>(&RegisterTextureClass, false);
}

namespace
{
void InitializeRenderTextureClass()
{
    // The hooks are read, changed in one entry and written back, so entries set elsewhere are
    // preserved.
    PlayerLoopHooks loop = GetPlayerLoopHooks();
    loop.ageTemporaryTextures = &GarbageCollectRenderBuffers;
    SetPlayerLoopHooks(loop);
    LevelLoadingHooks loading = GetLevelLoadingHooks();
    loading.releaseRenderTextures = &RenderTexture::ReleaseAll;
    SetLevelLoadingHooks(loading);
}
} // namespace

// Ties the pool of temporary textures to the class: its collection hook is installed at
// initialization, and its shutdown is the class cleanup.
void RegisterRenderTextureCallbacks()
{
    RegisterClassCallbacks(RenderTexture::GetClassIDStatic(), &RegisterRenderTextureClass,
                           &InitializeRenderTextureClass, &CleanupRenderBufferManager);
}
