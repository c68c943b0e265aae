/*
 * Adds cube maps and volume textures on top of Texture2D by treating its image array as faces or
 * slices. InitTexture checks the sizes and leaves the allocation to the base class; UploadTexture
 * later hands the whole block, starting at image 0, to the device in one call, applies the sampler
 * settings and marks the texture as uploaded. The registration functions name Texture2D's as the
 * base that has to come first.
 */
#include "Runtime/Graphics/Cubemap.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Export/PowerOfTwo.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// 0 counts as a power of two: an empty cube map is a valid size.
bool IsPOT(int value)
{
    // The sign is tested before the cast: the smallest int would turn into 2^31 and pass as a
    // power of two.
    return value >= 0 && IsPowerOfTwo(static_cast<std::uint32_t>(value));
}
} // namespace

Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode)
{
}

// Both checks run before the base class is called, so a refused size leaves the existing images as
// they are. Width and height being equal by then, the width is passed for both.
bool Cubemap::InitTexture(int width, int height, int format, int mipFlags, int)
{
    if (!IsPOT(width) || !IsPOT(height))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, mipFlags, 6);
}

void Cubemap::UploadTexture(bool reupload)
{
    if (GetGraphicsCaps().maxCubeMapSize <= 0 || !IsGfxDevice())
        return;
    // A mismatch is logged here; what ends the upload is a missing face or missing pixels, tested
    // below.
    const int images = GetImageCount();
    if (GetGLWidth() != GetGLHeight() || images != 6)
        ErrorStringObject("GetGLWidth() != GetGLHeight() || m_ImageCount != 6", GetInstanceID());
    // Fewer faces than six would have the device read past the pixels this texture holds.
    if (images < 6 || !HasPixels())
        return;
    // Size of one face with its mip levels, which is also the distance from one face to the next
    // in the block.
    const int faceSize = GetCompleteImageSize();
    GetGfxDevice().UploadTextureCube(GetTextureID(), GetRawImageData(0), faceSize * images, faceSize, GetGLWidth(),
                                     static_cast<TextureFormat>(GetTextureFormat()), CountMipmapsForGLSize());
    (void)reupload;
    // Set on each upload, whatever was chosen before: wrapping would bring texels from the
    // opposite edge of a face into its border.
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    MarkUploaded();
}

Texture3D::Texture3D(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode)
{
}

bool Texture3D::InitTexture(int width, int height, int format, int mipFlags, int depth)
{
    if (!IsPOT(width) || !IsPOT(height) || !IsPOT(depth))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, height, format, mipFlags, depth);
}

// The depth counts too, since a volume shrinks in three directions: a narrow but deep texture can
// need more levels than its width and height suggest.
int Texture3D::CountMipmaps() const
{
    return HasMipMap() ? CalculateMipMapCount(GetGLWidth(), GetGLHeight(), GetImageCount()) : 1;
}

// Unlike the cube map, a volume keeps the wrap mode it was given.
void Texture3D::UploadTexture(bool)
{
    if (!IsGfxDevice() || !HasPixels())
        return;
    GetGfxDevice().UploadTexture3D(GetTextureID(), GetRawImageData(0), GetCompleteImageSize(), GetGLWidth(),
                                   GetGLHeight(), GetImageCount(), static_cast<TextureFormat>(GetTextureFormat()),
                                   CountMipmaps());
    ApplySettings();
    MarkUploaded();
}

void RegisterCubemapClass()
{
    RegisterClassAfterBase<Cubemap>(&RegisterTexture2DClass, false);
}

void RegisterCubemapCallbacks()
{
    RegisterClassCallbacks(Cubemap::GetClassIDStatic(), &RegisterCubemapClass, nullptr, nullptr);
}

void RegisterTexture3DClass()
{
    RegisterClassAfterBase<Texture3D>(&RegisterTexture2DClass, false);
}

void RegisterTexture3DCallbacks()
{
    RegisterClassCallbacks(Texture3D::GetClassIDStatic(), &RegisterTexture3DClass, nullptr, nullptr);
}
