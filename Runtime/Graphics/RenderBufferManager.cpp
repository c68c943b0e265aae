/*
 * Lends out temporary render textures, recycles them, and keeps the world, view and projection
 * matrix stacks. GetTempBuffer moves a texture from the free list to the taken set, or creates
 * one; ReleaseTempBuffer moves it back with the current frame count as its stamp. GarbageCollect
 * advances that count and destroys textures left free too long. The free functions work on
 * whichever manager is current.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/PowerOfTwo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

namespace
{
constexpr int kTempBufferHideFlags = 4;
constexpr int kFramesKeptFree = 15;

RenderBufferManager* s_Manager = nullptr;

RenderBufferManager& GetBuiltinManager()
{
    static RenderBufferManager builtin;
    return builtin;
}
} // namespace

RenderBufferManager::~RenderBufferManager() = default;

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int format, int cubeFlag,
                                                  int hint, int readWrite)
{
    const bool device = IsGfxDevice();
    if (format == kRTFormatDefault)
        format = device ? GetGfxDevice().ResolveDefaultRenderTextureFormat() : kRTFormatARGB32;
    else if (format == kRTFormatDefaultHDR)
        format = device ? GetGfxDevice().ResolveDefaultHDRRenderTextureFormat() : kRTFormatHDR;
    // The HDR default is looked up even when the caller names a format, because an explicit
    // request for that same format must lose sRGB below as well.
    const int defaultHDR = device ? GetGfxDevice().ResolveDefaultHDRRenderTextureFormat() : kRTFormatHDR;
    // A readWrite of 0 follows the active color space, 2 asks for sRGB, and any other value means
    // linear.
    bool srgb = readWrite != 0 ? readWrite == 2 : GetActiveColorSpace() == 1;
    if (format == defaultHDR)
        srgb = false;
    const bool cube = cubeFlag != 0;

    // A size of -1 is taken from the current camera, each side on its own: -1 by 256 under a
    // camera 640.6 pixels wide becomes 641 by 256. Cubemaps cannot be sized this way.
    if (width < 1 || height < 1)
    {
        if (cube)
            return nullptr;
        Camera* camera = GetRenderManager().GetCurrentCameraPtr();
        if (camera == nullptr)
            return nullptr;
        const Rectf pixels = camera->GetPixelRect();
        if (width == -1)
            width = static_cast<int>(pixels.width + 0.5f);
        if (height == -1)
            height = static_cast<int>(pixels.height + 0.5f);
    }
    // Cube faces must be square with a power of two side: 128 by 128 passes, while 128 by 64 and
    // 100 by 100 return null.
    if (cube && (width < 1 || !IsPowerOfTwo(static_cast<std::uint32_t>(width)) || width != height))
        return nullptr;

    for (auto it = m_FreeTextures.begin(); it != m_FreeTextures.end(); ++it)
    {
        // Reuse needs an exact match in all these properties. An entry whose texture no longer
        // exists resolves to null and is passed over; GarbageCollect drops it once it is old
        // enough.
        RenderTexture* texture = it->second.Resolve();
        if (texture == nullptr || texture->GetDepthFormat() != depthFormat || texture->GetColorFormat() != format ||
            texture->IsCubemap() != cube || texture->GetSRGBReadWrite() != srgb || texture->GetWidth() != width ||
            texture->GetHeight() != height)
            continue;
        m_FreeTextures.erase(it);
        m_TakenTextures.insert(texture->GetInstanceID());
        // The previous user may have changed the settings, so they are put back before the texture
        // is lent again. The surface hint is no part of the match and is set anew for each loan.
        texture->GetSettings().Reset();
        texture->GetSettings().m_WrapMode = 1;
        texture->SetSurfaceHint(hint != 0);
        if (hint != 0)
            texture->DiscardContents();
        return texture;
    }

    // The count rises even if creation then fails, so the numbers in the names can have gaps.
    ++m_CreatedCount;
    RenderTexture* texture =
        static_cast<RenderTexture*>(ProduceObject<RenderTexture>(kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    Object::AllocateInstanceID(*texture);
    texture->ResetDefaults();
    texture->SetHideFlags(kTempBufferHideFlags);
    char name[32];
    std::snprintf(name, sizeof(name), "TempBuffer %d", m_CreatedCount);
    texture->SetName(name);
    // Everything that describes the surface is set before AfterLoad, so that AfterLoad sees the
    // final values.
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(format);
    texture->SetDepthFormat(depthFormat);
    texture->SetCubemap(cube);
    texture->SetSRGBReadWrite(srgb);
    texture->SetSurfaceHint(hint != 0);
    texture->AfterLoad(4);
    m_TakenTextures.insert(texture->GetInstanceID());
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // Erasing doubles as the ownership test: a second release of the same texture finds no ID and
    // ends here, which keeps it from entering the free list twice.
    if (m_TakenTextures.erase(texture->GetInstanceID()) == 0)
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer",
                          texture->GetInstanceID());
        return;
    }
    // Entries are appended, so the search in GetTempBuffer meets the longest free match first.
    m_FreeTextures.emplace_back(m_FrameCounter, PPtr<RenderTexture>(texture));
}

void RenderBufferManager::GarbageCollect()
{
    ++m_FrameCounter;
    for (auto it = m_FreeTextures.begin(); it != m_FreeTextures.end();)
    {
        const int stamp = it->first;
        // A texture released at count 100 survives through 115 and is destroyed at 116. A stamp
        // ahead of the counter has no meaningful age, so that entry goes at once.
        if (m_FrameCounter - stamp > kFramesKeptFree || stamp > m_FrameCounter)
        {
            RenderTexture* texture = it->second.Resolve();
            // The entry leaves the list before its texture is destroyed, and erase supplies the
            // iterator for the next round.
            it = m_FreeTextures.erase(it);
            if (texture != nullptr)
                DestroySingleObject(texture);
        }
        else
            ++it;
    }
}

void RenderBufferManager::Cleanup()
{
    // Textures still on loan are destroyed too, so callers must not use a temp buffer they
    // obtained before this call.
    for (const int id : m_TakenTextures)
        if (RenderTexture* texture = PPtr<RenderTexture>::FromInstanceID(id).Resolve())
            DestroySingleObject(texture);
    m_TakenTextures.clear();
    for (const std::pair<int, PPtr<RenderTexture>>& entry : m_FreeTextures)
        if (RenderTexture* texture = entry.second.Resolve())
            DestroySingleObject(texture);
    m_FreeTextures.clear();
}

RenderBufferManager& GetRenderBufferManager()
{
    return s_Manager != nullptr ? *s_Manager : GetBuiltinManager();
}

void SetRenderBufferManager(RenderBufferManager* manager)
{
    // The manager is not owned here: it must outlive its use, and null brings back the built-in
    // one. Textures taken from one manager must be released to that same manager, since another
    // one does not have their IDs.
    s_Manager = manager;
}

void GarbageCollectRenderBuffers()
{
    GetRenderBufferManager().GarbageCollect();
}

void CleanupRenderBufferManager()
{
    GetRenderBufferManager().Cleanup();
}

void MatrixStack::Reset()
{
    for (Matrix4x4f& matrix : m_Matrices)
        matrix.SetIdentity();
    m_Depth = 1;
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    // Depth runs from 1 to 16, so 15 pushes fit after a Reset; a further one reports an error and
    // leaves the stack unchanged.
    if (m_Depth > 15)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    // The matrix goes into the slot at the current depth, and only then does the depth grow. The
    // matching Pop just lowers the depth again, so that slot, still holding this matrix, is once
    // more the one at m_Depth - 1.
    m_Matrices[m_Depth - 1] = matrix;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth > 1)
    {
        --m_Depth;
        return;
    }
    ErrorString("Matrix stack empty");
}

MatrixStack& GetWorldMatrixStack()
{
    // Each of the three getters has its own function-local stack, built on the first call and
    // shared by all callers.
    static MatrixStack stack;
    return stack;
}

MatrixStack& GetViewMatrixStack()
{
    static MatrixStack stack;
    return stack;
}

MatrixStack& GetProjectionMatrixStack()
{
    static MatrixStack stack;
    return stack;
}

