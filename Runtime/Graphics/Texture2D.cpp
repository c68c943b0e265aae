/*
 * Keeps the pixels of 2D textures in system memory and turns them into device textures.
 * InitTexture and the binary read replace the pixel buffer together with the size fields that
 * describe it, and UploadTexture sends it: directly for power-of-two sizes, otherwise as a
 * stretched and a padded copy. Textures from the loading thread wait in a mutex-guarded queue that
 * UploadPendingTextures drains. An upload frees the pixels of a non-readable texture, so later
 * pixel access fails and a reload goes back to the asset. Pixel writes change the memory copy; the
 * device sees them after the next upload.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/Export/PowerOfTwo.h"
#include "Runtime/Geometry/TextureAtlas.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DXTDecompressor.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/ImagePixelAccess.h"
#include "Runtime/Graphics/PVRTCDecompressor.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace
{
constexpr const char* kTexture2DSourceFile = "Runtime/Graphics/Texture2D";
// Type-tree meta flag of the fields that are not edited by hand.
constexpr int kNotEditableMetaFlag = 16;
// A pending batch above this keeps the loading thread out until it is uploaded.
constexpr std::size_t kPendingUploadLockBytes = 524288;
// The first two are compared as whole values and the third is tested as a bit, so a mode of 6
// counts as threaded but not as cloned.
constexpr int kAfterLoadCreated = 0;
constexpr int kAfterLoadCloned = 4;
constexpr int kAfterLoadThreadedBit = 2;
constexpr ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
constexpr const char* kUnsupportedImageFormat = "Unsupported image format - the texture needs to be ARGB32 or RGB24";
constexpr const char* kNoImageReference = "Unable to retrieve image reference";

struct PendingUploads
{
    Mutex mutex;
    std::vector<Texture2D*> textures;
};

// The function-local static is built on first use, and the language makes that initialisation
// thread-safe, so either thread may come first.
PendingUploads& GetPendingUploads()
{
    static PendingUploads pending;
    return pending;
}

void Report(const std::string& message, int line, int instanceID = 0)
{
    LogMessage(message.c_str(), 0, kTexture2DSourceFile, line, kLogModeError, instanceID);
}

// A power of two has a single set bit, which the mask with value - 1 removes: 8 & 7 is 0, while 6
// & 5 is 4. Zero would pass that test too, hence the sign check.
bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// The device size of one dimension; an empty texture still takes one texel.
int DevicePowerOfTwo(int value)
{
    return static_cast<int>(NextPowerOfTwo(static_cast<std::uint32_t>(std::max(value, 1))));
}

// Halves once per level and stops at one texel: a size of 20 is 5 at level 2, and at level 6,
// where the shift gives 0, it is 1.
int LevelSize(int size, int level)
{
    return std::max(1, size >> level);
}

// Relies on integer division for non-negative values: 5 by 4 gives 8 / 4 * 4 = 8, and 8 by 4 gives
// 11 / 4 * 4 = 8.
int RoundUp(int value, int multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// An owned byte buffer of an upload copy, under the texture label.
class UploadBuffer
{
public:
    // The block is 16 bytes longer than Bytes() reports. When the allocation fails, Data() is null
    // while Bytes() still gives the requested size, so callers must test Data().
    explicit UploadBuffer(std::size_t bytes)
        : m_Data(static_cast<std::uint8_t*>(
              AllocateWithLabel(bytes + 16, 32, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory))),
          m_Bytes(bytes)
    {
        // Parts a failed decode leaves unwritten go to the device as zeros, not heap contents.
        if (m_Data != nullptr)
            std::memset(m_Data, 0, bytes);
    }
    ~UploadBuffer()
    {
        if (m_Data != nullptr)
            FreeWithLabel(m_Data, kMemTexture);
    }
    // The destructor frees the block, so a copy would free it a second time.
    UploadBuffer(const UploadBuffer&) = delete;
    UploadBuffer& operator=(const UploadBuffer&) = delete;
    std::uint8_t* Data() const { return m_Data; }
    std::size_t Bytes() const { return m_Bytes; }

private:
    std::uint8_t* m_Data;
    std::size_t m_Bytes;
};
} // namespace

Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    // The second identity is for the padded copy of a texture whose size is not a power of two. It
    // is created for each texture, because the size is not known yet.
    m_UnscaledTexID = IsGfxDevice() ? GetGfxDeviceForResources().CreateTextureID() : CreateNewTextureID();
}

Texture2D::~Texture2D()
{
    {
        // A texture destroyed before the main thread uploaded it must leave the queue.
        PendingUploads& pending = GetPendingUploads();
        // The lock covers just the removal and is released before the device calls below. While
        // UploadPendingTextures holds the mutex over a large batch, destruction waits here.
        MutexLock lock(pending.mutex);
        pending.textures.erase(std::remove(pending.textures.begin(), pending.textures.end(), this),
                               pending.textures.end());
    }
    // The device contents go before the identities. This class returns the identity of the padded
    // copy; the base destructor returns the main one.
    DeleteGfxTexture();
    if (IsGfxDevice())
        GetGfxDeviceForResources().FreeTextureID(m_UnscaledTexID);
}

// Pixels are accounted under the texture label whatever label the object has. Allocation and
// release both ask here, so the two labels match.
MemoryLabel Texture2D::GetDataLabel() const
{
    return GetMemoryLabel() == kMemTexture ? GetMemoryLabel() : kMemTexture;
}

std::uint8_t* Texture2D::AllocateImageData(std::size_t bytes, int format, std::size_t& allocated) const
{
    // One spare pixel: the extra 1 x 1 level of a non-power-of-two mip chain addresses it.
    const std::size_t spare = static_cast<std::size_t>(GetBytesPerPixel(format));
    std::uint8_t* data = static_cast<std::uint8_t*>(
        AllocateWithLabel(bytes + spare, 32, GetDataLabel(), kAllocateOptionReturnNullIfOutOfMemory));
    // The reported size includes the spare pixel, because GetImageReference checks its bounds
    // against it. A 4 x 4 RGBA32 image of 64 bytes reports 68; a failed allocation reports 0.
    allocated = data != nullptr ? bytes + spare : 0;
    return data;
}

// Clearing the pointer and the byte count makes a second call do nothing. The width, height,
// format and image size stay, so they can describe pixels that are gone; test m_TexData before
// using them.
void Texture2D::FreeImageData()
{
    if (m_TexData != nullptr)
        FreeWithLabel(m_TexData, GetDataLabel());
    m_TexData = nullptr;
    m_TexDataBytes = 0;
}

// Drops the pixels in memory as well as the device textures, so it is unsuitable before uploading
// the same pixels again. The two flags keep it from deleting a device texture that was never
// uploaded.
void Texture2D::DeleteGfxTexture()
{
    FreeImageData();
    if (!IsGfxDevice())
    {
        m_IsUploaded = m_IsUnscaledUploaded = false;
        return;
    }
    if (m_IsUploaded)
    {
        GetGfxDevice().DeleteTexture(GetTextureID());
        m_IsUploaded = false;
    }
    if (m_IsUnscaledUploaded)
    {
        GetGfxDevice().DeleteTexture(m_UnscaledTexID);
        m_IsUnscaledUploaded = false;
    }
}

// Must follow every change of m_Width or m_Height, since the upload path is chosen by
// m_PowerOfTwo. A 100 x 64 texture gets a 128 x 64 device size, a texel width of 1/128 and
// m_PowerOfTwo false. The device size is at least 1, so the divisions hold for an empty texture.
void Texture2D::UpdateDeviceSize()
{
    m_GLWidth = DevicePowerOfTwo(m_Width);
    m_GLHeight = DevicePowerOfTwo(m_Height);
    m_PowerOfTwo = IsPowerOfTwoSize(m_Width) && IsPowerOfTwoSize(m_Height);
    SetTexelSize(1.0f / static_cast<float>(m_GLWidth), 1.0f / static_cast<float>(m_GLHeight));
}

// Takes ownership of data, which must come from AllocateImageData so that FreeImageData can
// release it. The previous pixels are freed first, so data must not point into them.
void Texture2D::SetImageData(int width, int height, int format, int imageSize, int mipFlags, int imageCount,
                             std::uint8_t* data, std::size_t bytes)
{
    // With the keep flag the device textures and their uploaded flags survive, and the old picture
    // stays visible until the next upload.
    if (mipFlags & kKeepDeviceTextures)
        FreeImageData();
    else
        DeleteGfxTexture();
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = imageSize;
    m_TexData = data;
    m_TexDataBytes = bytes;
    m_MipMap = (mipFlags & kMipmapMask) != 0;
    m_ImageCount = imageCount;
    UpdateDeviceSize();
}

// Checks and allocates before touching any field, so a false return leaves the texture as it was.
// The old and new pixels exist side by side for a moment, which raises the peak memory.
bool Texture2D::InitTexture(int width, int height, int format, int mipFlags, int imageCount)
{
    if (width < 0 || width > kMaxSize || height < 0 || height > kMaxSize)
    {
        Report("Texture has out of range widht / height", __LINE__, GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        Report("TextureFormat is invalid!", __LINE__, GetInstanceID());
        return false;
    }
    const std::size_t imageSize = (mipFlags & kMipmapMask) ? CalculateImageMipMapSize(width, height, format)
                                                           : CalculateImageByteSize(width, height, format);
    // imageSize covers one image with its mip chain when it has one. Clamping a negative count to
    // 0 keeps the product from wrapping before the test below refuses it.
    const std::size_t total = imageSize * static_cast<std::size_t>(std::max(imageCount, 0));
    const std::size_t spare = static_cast<std::size_t>(GetBytesPerPixel(format));
    // The serialized byte count is 32 bits wide and m_CompleteImageSize is an int, so larger
    // results are refused here instead of being cut off later.
    if (imageCount < 0 || total + spare > std::numeric_limits<std::uint32_t>::max() ||
        imageSize > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;

    std::size_t bytes = 0;
    std::uint8_t* data = AllocateImageData(total, format, bytes);
    if (data == nullptr)
        return false;
    SetImageData(width, height, format, static_cast<int>(imageSize), mipFlags, imageCount, data, bytes);
    return true;
}

// The old pixels are dropped, not rescaled, and the device textures are deleted with them, so the
// caller has to fill the new pixels and upload. The image count becomes 1.
bool Texture2D::Resize(int width, int height, int format, bool mipChain)
{
    if (!m_IsReadable)
    {
        Report("Texture is not readable.", __LINE__);
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        Report("Can't resize to a compressed texture format", __LINE__, GetInstanceID());
        return false;
    }
    return InitTexture(width, height, format, mipChain ? kMipmapMask : 0, 1);
}

int Texture2D::CountMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount(m_Width, m_Height, 1) : 1;
}

// Can exceed CountMipmaps, because the device size is rounded up: 5 x 5 data has levels 5, 2 and
// 1, while its 8 x 8 device texture has 8, 4, 2 and 1.
int Texture2D::CountMipmapsForGLSize() const
{
    return m_MipMap ? CalculateMipMapCount(m_GLWidth, m_GLHeight, 1) : 1;
}

// Images lie back to back, m_CompleteImageSize bytes each. The index is not checked, so callers
// must do that first.
std::uint8_t* Texture2D::GetRawImageData(int image) const
{
    if (m_TexData == nullptr)
        return nullptr;
    return m_TexData + static_cast<std::size_t>(image) * static_cast<std::size_t>(m_CompleteImageSize);
}

// Does not check the level. GetPixels uses this to address the one level past the data chain,
// which lands on the spare pixel.
std::uint8_t* Texture2D::LevelData(int image, int level) const
{
    std::uint8_t* data = GetRawImageData(image);
    return data != nullptr ? data + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level) : nullptr;
}

// Gives a view into the texture's own pixels, not a copy: writing through it changes the texture,
// and it dangles once the pixels are freed or replaced. Compressed formats are refused because
// their pixels have no plain rows to address.
bool Texture2D::GetImageReference(ImageReference* image, int imageIndex, int mipLevel) const
{
    if (m_TexData == nullptr || IsCompressedTextureFormat(m_TextureFormat) || imageIndex < 0 ||
        imageIndex >= m_ImageCount || mipLevel < 0)
        return false;
    const int width = LevelSize(m_Width, mipLevel);
    const int height = LevelSize(m_Height, mipLevel);
    const std::size_t offset = static_cast<std::size_t>(imageIndex) * m_CompleteImageSize +
                               CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    const std::size_t levelBytes = static_cast<std::size_t>(ComputeRowBytes(width, m_TextureFormat)) * height;
    // The spare pixel after the data is the one level past the chain that may be addressed.
    if (offset + levelBytes > m_TexDataBytes)
        return false;
    *image = ImageReference(width, height, ComputeRowBytes(width, m_TextureFormat), m_TextureFormat,
                            m_TexData + offset);
    return image->IsValid();
}

// Regenerates the lower levels of each image from its level 0, overwriting whatever was written to
// them. Without a mip chain there is nothing to do.
void Texture2D::RebuildMipMap()
{
    if (m_TexData == nullptr || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        Report("Rebuilding mipmaps of compressed textures is not supported", __LINE__);
        return;
    }
    for (int image = 0; image < m_ImageCount; ++image)
        CreateMipMap(GetRawImageData(image), m_Width, m_Height, 1, m_TextureFormat);
}

// For a compressed texture with mips the rebuild reports an error and leaves the levels alone, and
// the upload still goes ahead.
void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UploadTexture(false);
}

// For callers that filled the lower levels themselves, which UpdateImageData would overwrite.
void Texture2D::UpdateImageDataKeepMips()
{
    UploadTexture(false);
}

// Writes four bytes per pixel of the canvas, so destination must hold canvasWidth * canvasHeight *
// 4 bytes. The canvas may be larger than the level, because the decoders fill whole blocks.
bool Texture2D::DecompressLevel(int image, int level, int canvasWidth, int canvasHeight,
                                std::uint8_t* destination) const
{
    if (m_TexData == nullptr || image < 0 || image >= m_ImageCount || level < 0 || level >= CountMipmaps())
        return false;
    const std::size_t offset = static_cast<std::size_t>(image) * static_cast<std::size_t>(m_CompleteImageSize) +
                               CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);
    const std::size_t sourceBytes =
        CalculateImageByteSize(LevelSize(m_Width, level), LevelSize(m_Height, level), m_TextureFormat);
    // The decoders read whole blocks: a level that does not lie inside the pixels is not decoded.
    if (offset + sourceBytes > m_TexDataBytes)
        return false;
    const std::uint8_t* source = m_TexData + offset;
    if (IsDXTFormat(m_TextureFormat))
        return DecompressDXTImage(m_TextureFormat, canvasWidth, canvasHeight, source, sourceBytes, destination,
                                  static_cast<std::size_t>(canvasWidth) * 4);
    return DecompressNativeTextureFormat(m_TextureFormat, canvasWidth, canvasHeight, source, sourceBytes,
                                         canvasWidth, canvasHeight, destination);
}

bool Texture2D::DecodeLevel(int image, int level, Image& decoded) const
{
    const int width = LevelSize(m_Width, level);
    const int height = LevelSize(m_Height, level);
    // The decoders work on whole blocks of their granularity, at least 4 x 4.
    const int block = std::max(4, GetDecodeBlockSize(m_TextureFormat));
    // With a block size of 4, a 5 x 3 level is decoded on an 8 x 4 canvas and then clipped back to
    // 5 x 3 from the corner at 0, 0.
    const int canvasWidth = RoundUp(width, block);
    const int canvasHeight = RoundUp(height, block);
    Image canvas(canvasWidth, canvasHeight, kTexFormatRGBA32);
    if (!canvas.IsValid())
        return false;
    // Cleared, so that nothing a decoder leaves unwritten shows earlier memory.
    std::memset(canvas.GetImageData(), 0, static_cast<std::size_t>(canvasWidth) * canvasHeight * 4);
    if (!DecompressLevel(image, level, canvasWidth, canvasHeight, canvas.GetImageData()))
        return false;
    return decoded.ReformatImage(canvas.ClipImage(0, 0, width, height), width, height, kTexFormatRGBA32);
}

// Shared by ExtractImage and the upload of sizes that are not a power of two. It picks the data
// level nearest the destination, decodes it if it is compressed, and then either stretches it over
// the destination or copies it into the corner and repeats its edges.
bool Texture2D::ExtractImageInternal(ImageReference& destination, bool scale, int image) const
{
    if (m_TexData == nullptr)
    {
        Report("Texture is not accessible.", __LINE__);
        return false;
    }
    // The clamp matters when the destination is smaller than the last level the data has. Without
    // a mip chain the result is level 0 for any destination.
    const int level = std::min(CountMipmaps() - 1, GetMipLevelForSize(m_Width, m_Height, destination.GetWidth(),
                                                                       destination.GetHeight()));
    const int width = LevelSize(m_Width, level);
    const int height = LevelSize(m_Height, level);
    // Declared outside the branch because source merely refers to the decoded pixels, which must
    // live until the blit is done.
    Image decoded;
    ImageReference source;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        if (!DecodeLevel(image, level, decoded))
            return false;
        source = decoded;
    }
    else if (!GetImageReference(&source, image, level))
        return false;

    if (scale)
        return destination.BlitImage(source, kBlitFiltered);
    if (!destination.BlitImage(source, kBlitCopy))
        return false;
    PadImageBorder(destination, width, height);
    return true;
}

// Copies the compressed blocks without decoding them, so the padded copy keeps the texture's own
// format. The destination size is that of the device level, not of the data.
bool Texture2D::ExtractCompressedImage(std::uint8_t* destination, int destinationWidth, int destinationHeight,
                                       int level, int image) const
{
    const std::uint8_t* source = LevelData(image, level);
    if (source == nullptr)
    {
        Report("Texture data can not be accessed", __LINE__);
        return false;
    }
    CopyCompressedImageWithPadding(m_TextureFormat, source, LevelSize(m_Width, level), LevelSize(m_Height, level),
                                   destination, destinationWidth, destinationHeight, true);
    return true;
}

bool Texture2D::ExtractImage(ImageReference& destination)
{
    return ExtractImageInternal(destination, true, 0);
}

// The level count comes from the device size, so data must hold a full chain for that size when
// the texture has mips. The sampling settings are applied after the upload to the same identity,
// since each of the two copies needs its own.
void Texture2D::UploadCopy(TextureID texture, const std::uint8_t* data, std::size_t bytes, int width, int height,
                           int format, bool uploadFlag)
{
    GfxDevice& device = GetGfxDevice();
    device.UploadTexture2D(texture, TextureDimensionFromNumber(GetDimension()), data, static_cast<int>(bytes),
                           width, height, static_cast<TextureFormat>(format), CountMipmapsForGLSize(),
                           uploadFlag ? 1 : 0, GetMasterTextureLimit(), m_LightmapFormat,
                           GetActiveTextureColorSpace());
    m_TextureSettings.Apply(texture, GetDimension(), HasMipMap(), GetActiveTextureColorSpace());
}

// Missing pixels are reported, while an empty texture or a missing device ends the call quietly.
// Those early returns come before the release at the end, so the pixels survive for a later
// attempt. reupload raises the upload flag even for a texture already marked as uploaded.
void Texture2D::UploadTexture(bool reupload)
{
    if (m_TexData == nullptr)
    {
        Report("No Texture memory available to upload", __LINE__);
        return;
    }
    if (m_Width == 0 || m_Height == 0)
        return;
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    if (!IsGfxDevice())
        return;

    if (m_PowerOfTwo)
    {
        SetTexelSize(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
        // Passing the size of one image means that just the first one reaches the device, however
        // many m_ImageCount declares.
        UploadCopy(GetTextureID(), m_TexData, static_cast<std::size_t>(m_CompleteImageSize), m_Width, m_Height,
                   m_TextureFormat, reupload || !m_IsUploaded);
        m_IsUploaded = true;
    }
    else
    {
        const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
        // Stretching needs single pixels to blend, so the scaled copy of a compressed texture
        // becomes RGBA32. The padded copy keeps the original format.
        const int scaledFormat = compressed ? static_cast<int>(kTexFormatRGBA32) : m_TextureFormat;
        const int levels = CountMipmapsForGLSize();
        const auto chainBytes = [&](int format) {
            return m_MipMap ? CalculateImageMipMapSize(m_GLWidth, m_GLHeight, format)
                            : CalculateImageByteSize(m_GLWidth, m_GLHeight, format);
        };

        // "tex.scaled": every device level resampled from the nearest data level.
        UploadBuffer scaled(chainBytes(scaledFormat));
        UploadBuffer padded(chainBytes(m_TextureFormat));
        // Both buffers are needed before anything is sent. If either allocation fails, the device
        // contents and the pixels stay unchanged.
        if (scaled.Data() == nullptr || padded.Data() == nullptr)
            return;
        std::size_t scaledOffset = 0;
        std::size_t paddedOffset = 0;
        // Builds the device levels of both copies in step. The offsets advance separately because
        // the formats can differ: for 100 x 64 RGBA32 data the 128 x 64 top level takes 32768
        // bytes, so level 1 starts there in both buffers, but a compressed padded copy would start
        // it earlier.
        for (int level = 0; level < levels; ++level)
        {
            const int width = LevelSize(m_GLWidth, level);
            const int height = LevelSize(m_GLHeight, level);
            ImageReference scaledLevel(width, height, ComputeRowBytes(width, scaledFormat), scaledFormat,
                                       scaled.Data() + scaledOffset);
            // The result is not tested: a level that cannot be decoded goes up as the zeros the
            // buffer started with, and the remaining levels are still built.
            ExtractImageInternal(scaledLevel, true, 0);
            scaledOffset += CalculateImageByteSize(width, height, scaledFormat);

            // "tex.padded": the data level unscaled in the corner, its edges repeated outward.
            const int dataLevel = std::min(level, CountMipmaps() - 1);
            // Compressed blocks need the level handed in, whereas ExtractImageInternal in the
            // other branch works out the level from the destination size.
            if (compressed)
                ExtractCompressedImage(padded.Data() + paddedOffset, width, height, dataLevel, 0);
            else
            {
                ImageReference paddedLevel(width, height, ComputeRowBytes(width, m_TextureFormat), m_TextureFormat,
                                           padded.Data() + paddedOffset);
                ExtractImageInternal(paddedLevel, false, 0);
            }
            paddedOffset += CalculateImageByteSize(width, height, m_TextureFormat);
        }

        UploadCopy(GetTextureID(), scaled.Data(), scaled.Bytes(), m_GLWidth, m_GLHeight, scaledFormat,
                   reupload || !m_IsUploaded);
        m_IsUploaded = true;
        // Read before the flag is raised on the next line; the other order would make a first
        // upload look like a repeated one.
        const bool unscaledFlag = reupload || !m_IsUnscaledUploaded;
        m_IsUnscaledUploaded = true;
        UploadCopy(m_UnscaledTexID, padded.Data(), padded.Bytes(), m_GLWidth, m_GLHeight, m_TextureFormat,
                   unscaledFlag);
    }

    // Reached after an upload, so a non-readable texture gives up its pixels once the device has
    // them. The zeroed image size also keeps it from counting towards a pending batch; width,
    // height and format remain.
    if (!m_IsReadable)
    {
        FreeImageData();
        m_CompleteImageSize = 0;
    }
}

void Texture2D::ApplySettings()
{
    const int colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap(), colorSpace);
    // The padded copy has its own sampling state and would keep the old settings without this. It
    // is skipped until that copy has been uploaded.
    if (m_IsUnscaledUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), HasMipMap(), colorSpace);
    NotifyMipBiasChanged();
}

// There are two ways back to the device: from the pixels still in memory, or by reading the asset
// again. A texture marked unreloadable, such as a packed atlas whose pixels were dropped, has
// neither.
void Texture2D::ReloadToDevice()
{
    if (m_IsUnreloadable)
        return;
    if (m_TexData != nullptr || m_IsReadable)
    {
        if (IsGfxDevice())
        {
            // Deletes the device textures directly because DeleteGfxTexture would also free the
            // pixels about to be uploaded. The uploaded flags stay raised, which is why the upload
            // below passes true.
            GetGfxDevice().DeleteTexture(GetTextureID());
            if (m_IsUnscaledUploaded)
                GetGfxDevice().DeleteTexture(m_UnscaledTexID);
        }
        UploadTexture(true);
        return;
    }
    // The pixels went after the first upload: read the texture again, keeping run-time settings.
    const TextureSettings saved = m_TextureSettings;
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->ReloadFromDisk(*this);
    // Reading the asset brings back the settings stored in it, so the saved ones are restored and
    // then pushed to the device again.
    m_TextureSettings = saved;
    ApplySettings();
}

void Texture2D::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // A new or cloned texture without pixels is a normal state, and going on would make
    // UploadTexture report an error for it.
    if ((mode == kAfterLoadCreated || mode == kAfterLoadCloned) && m_TexData == nullptr)
        return;
    // The pending queue may have uploaded the texture already, and a non-readable one has no
    // pixels left for a second upload.
    if ((mode & kAfterLoadThreadedBit) && m_IsUploaded)
        return;
    UploadTexture(false);
}

// Runs on the loading thread, so it queues the texture instead of touching the device. The inner
// scope releases the mutex before the sleep; holding it would keep the main thread from the queue
// during that pause.
void Texture2D::AfterLoadOnLoadingThread()
{
    Super::AfterLoadOnLoadingThread();
    {
        PendingUploads& pending = GetPendingUploads();
        MutexLock lock(pending.mutex);
        pending.textures.push_back(this);
    }
    // Gives the main thread a moment to take the queue between textures.
    std::this_thread::sleep_for(std::chrono::microseconds(1000));
}

// Takes the whole queue with a swap, so the mutex is held briefly for a small batch, and textures
// queued meanwhile wait for the next call.
void Texture2D::UploadPendingTextures()
{
    PendingUploads& pending = GetPendingUploads();
    pending.mutex.Lock();
    std::vector<Texture2D*> batch;
    batch.swap(pending.textures);
    std::size_t bytes = 0;
    // Counts one image per texture. Negative sizes count as 0, since the cast would turn them into
    // huge values.
    for (Texture2D* texture : batch)
        bytes += static_cast<std::size_t>(std::max(texture->m_CompleteImageSize, 0));
    // A large batch holds the loading thread back while the device is busy with it.
    const bool holdLock = bytes > kPendingUploadLockBytes;
    // A 256 x 256 RGBA32 texture without mips is 262144 bytes and releases the mutex here; a 512 x
    // 512 one is 1048576 bytes, above the threshold, and keeps it until the loop is done. The
    // unlock at the end tests the same constant, so the mutex is released exactly once.
    if (!holdLock)
        pending.mutex.Unlock();
    // Textures whose pixels are gone are skipped here, because UploadTexture would report an error
    // for them.
    for (Texture2D* texture : batch)
        if (texture->m_TexData != nullptr)
            texture->UploadTexture(false);
    if (holdLock)
        pending.mutex.Unlock();
}

Mutex& Texture2D::GetPendingUploadMutex()
{
    return GetPendingUploads().mutex;
}

std::size_t Texture2D::GetPendingUploadCount()
{
    PendingUploads& pending = GetPendingUploads();
    MutexLock lock(pending.mutex);
    return pending.textures.size();
}

void Texture2D::ResetDefaults()
{
    Super::ResetDefaults();
    m_TextureSettings.Reset();
}

// Counts the object itself; the pixels in memory and on the device are not included.
int Texture2D::GetRuntimeMemorySize() const
{
    return static_cast<int>(sizeof(Texture2D));
}

// Presence of pixels decides, not m_IsReadable: a non-readable texture can be read until its first
// upload frees them. The flag just selects which message explains the failure.
bool Texture2D::CheckReadAllowed() const
{
    if (m_TexData != nullptr)
        return true;
    if (!m_IsReadable)
        Report(FormatString("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.",
                            GetName()),
               __LINE__, GetInstanceID());
    else
        Report(FormatString("Texture '%s' has no data", GetName()), __LINE__, GetInstanceID());
    return false;
}

// Reads level 0 and returns white on any failure, so callers cannot tell an error from a white
// pixel. Coordinates are passed on unchecked together with the wrap mode.
ColorRGBAf Texture2D::GetPixel(int image, int x, int y) const
{
    if (!CheckReadAllowed())
        return kWhite;
    if (image < 0 || image >= m_ImageCount)
    {
        Report(FormatString("GetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1),
               __LINE__);
        return kWhite;
    }
    return ColorRGBAf(
        GetImagePixel(GetRawImageData(image), m_Width, m_Height, m_TextureFormat, x, y, GetWrapMode()));
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    if (!CheckReadAllowed())
        return kWhite;
    if (image < 0 || image >= m_ImageCount)
    {
        Report(FormatString("GetPixelBilinear called on an undefined image (valid values are 0 - %d",
                            m_ImageCount - 1),
               __LINE__);
        return kWhite;
    }
    return GetImagePixelBilinear(GetRawImageData(image), m_Width, m_Height, m_TextureFormat, GetWrapMode(), u, v);
}

// Changes level 0 in memory. The lower levels and the device keep the old colour until
// UpdateImageData runs.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckReadAllowed())
        return;
    if (image < 0 || image >= m_ImageCount)
    {
        Report(FormatString("SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1),
               __LINE__);
        return;
    }
    ImageReference view;
    if (!GetImageReference(&view, image, 0))
    {
        if (IsCompressedTextureFormat(m_TextureFormat))
            Report("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8", __LINE__);
        else
            Report(kNoImageReference, __LINE__);
        return;
    }
    SetImagePixel(view, x, y, GetWrapMode(), color);
}

// Returns whether the caller should go on; when it returns false, result is what the caller itself
// must return. A block of 0 x 4 therefore ends as a success without touching pixels, while a bad
// level or image ends as a failure.
bool Texture2D::BeginBlockAccess(int blockWidth, int blockHeight, int mipLevel, int image, bool& result) const
{
    result = false;
    if (!CheckReadAllowed())
        return false;
    if (blockWidth == 0 || blockHeight == 0)
    {
        result = true;
        return false;
    }
    // Counts the device levels, not the data levels, so that the spare pixel behind the data can
    // be reached as the last 1 x 1 level.
    if (mipLevel < 0 || mipLevel >= CountMipmapsForGLSize())
    {
        Report("Invalid mip level", __LINE__);
        return false;
    }
    return image >= 0 && image < m_ImageCount;
}

bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBAf* output,
                          int image) const
{
    bool result = false;
    if (!BeginBlockAccess(blockWidth, blockHeight, mipLevel, image, result))
        return result;
    // The extra 1 x 1 level of a device chain longer than the data reads the spare pixel after
    // the data, which compressed textures do not have.
    if (IsCompressedTextureFormat(m_TextureFormat) && mipLevel >= CountMipmaps())
    {
        Report("Invalid mip level", __LINE__);
        return false;
    }
    return GetImagePixelBlock(LevelData(image, mipLevel), LevelSize(m_Width, mipLevel), LevelSize(m_Height, mipLevel),
                              m_TextureFormat, x, y, blockWidth, blockHeight, output);
}

// Touches the named level alone and neither rebuilds mips nor uploads, so several blocks can be
// written before one update.
bool Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, std::size_t arrayLength,
                          const ColorRGBAf* colors, int mipLevel, int image)
{
    bool result = false;
    if (!BeginBlockAccess(blockWidth, blockHeight, mipLevel, image, result))
        return result;
    return SetImagePixelBlock(LevelData(image, mipLevel), LevelSize(m_Width, mipLevel), LevelSize(m_Height, mipLevel),
                              m_TextureFormat, x, y, blockWidth, blockHeight, arrayLength, colors);
}

bool Texture2D::CheckMipLevel(int mipLevel) const
{
    if (mipLevel >= 0 && mipLevel < CountMipmaps())
        return true;
    Report("Invalid mip level", __LINE__);
    return false;
}

// No array length is passed, so output must have room for the whole level: level 1 of a 64 x 32
// texture needs 32 * 16 = 512 entries. Plain formats are converted by a blit, compressed ones are
// decoded.
bool Texture2D::GetPixels32(int mipLevel, ColorRGBA32* output) const
{
    if (!CheckReadAllowed() || !CheckMipLevel(mipLevel))
        return false;
    const int width = LevelSize(m_Width, mipLevel);
    const int height = LevelSize(m_Height, mipLevel);
    ImageReference out(width, height, width * 4, kTexFormatRGBA32, output);
    ImageReference level;
    // Fails for compressed formats, which then go on to the decoding below.
    if (GetImageReference(&level, 0, mipLevel))
        return out.BlitImage(level, kBlitCopy);
    if (m_TexData == nullptr || mipLevel < 0 || mipLevel >= CountMipmaps())
        return false;
    const int format = m_TextureFormat;
    const bool decodable = (format >= 10 && format <= 20) || (format >= 30 && format <= 36);
    if (!decodable)
        return false;
    // Whole blocks decode straight into the output; other sizes through a block-rounded canvas.
    const int block = GetDecodeBlockSize(format);
    if (width % block == 0 && height % block == 0)
        return DecompressLevel(0, mipLevel, width, height, reinterpret_cast<std::uint8_t*>(output));
    Image decoded;
    if (!DecodeLevel(0, mipLevel, decoded))
        return false;
    return out.BlitImage(decoded, kBlitCopy);
}

void Texture2D::SetPixels32(int mipLevel, const ColorRGBA32* colors, std::size_t count)
{
    if (m_TexData == nullptr || !CheckMipLevel(mipLevel))
        return;
    ImageReference level;
    if (!GetImageReference(&level, 0, mipLevel))
        return;
    // Must come before the blit, which reads width * height colours from the array. A larger array
    // is accepted and its tail ignored.
    if (count < static_cast<std::size_t>(level.GetWidth()) * level.GetHeight())
    {
        Report("Array size must be at least width*height", __LINE__);
        return;
    }
    // The view type takes a writable pointer, hence the cast; the colours serve only as the source
    // of the blit.
    ImageReference source(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32,
                          const_cast<ColorRGBA32*>(colors));
    level.BlitImage(source, kBlitCopy);
}

// Copies a rectangle of the active render texture, or of the screen when none is active, into
// level 0 in memory. The rectangle is clipped against the source origin and then against the
// texture's size, and the device copy stays unchanged until an upload.
void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip,
                           bool rebuildMips)
{
    if (!CheckReadAllowed())
        return;
    const bool fromScreen = RenderTexture::GetActive() == nullptr;
    // Reading the screen outside a drawing frame is reported but still carried out.
    if (fromScreen && IsOutsideDrawingFrame())
        Report("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.",
               __LINE__);
    if (image < 0 || image >= m_ImageCount)
    {
        Report(FormatString("ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                            m_ImageCount - 1),
               __LINE__);
        return;
    }
    if (m_TextureFormat != kTexFormatARGB32 && m_TextureFormat != kTexFormatRGB24)
    {
        Report(kUnsupportedImageFormat, __LINE__);
        return;
    }
    ImageReference view;
    if (!GetImageReference(&view, image, 0))
    {
        Report(kNoImageReference, __LINE__);
        return;
    }
    if (fromScreen)
        if (RenderManagerHooks* hooks = GetRenderManagerHooks())
        {
            // Screen coordinates are relative to the window rectangle, so its origin is added
            // before the clipping.
            const Rectf window = hooks->GetWindowRect();
            x += static_cast<int>(window.x);
            y += static_cast<int>(window.y);
        }
    // The part before the source origin is cut off: an x of -10 with a width of 50 becomes 0 with
    // a width of 40.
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
    // Keeps the block inside the texture: with m_Width 256, a destX of 200 cuts a width of 100 to
    // 56. A destX beyond the texture gives a negative width, which the test below refuses.
    if (destX + width > m_Width)
        width = m_Width - destX;
    if (destY + height > m_Height)
        height = m_Height - destY;
    if (width <= 0 || height <= 0 || destX < 0 || destY < 0 || !IsGfxDevice())
        return;
    GetGfxDevice().ReadbackImage(view, x, y, width, height, destX, destY);
    // Flips just the rectangle that was read; the pixels around it stay in place.
    if (flip)
        view.ClipImage(destX, destY, width, height).FlipImageY();
    if (rebuildMips && m_MipMap)
        RebuildMipMap();
}

// Encodes level 0 of the first image. It needs the pixels in memory, so it fails for a
// non-readable texture that has been uploaded.
bool Texture2D::EncodeToPNG(std::vector<std::uint8_t>& buffer) const
{
    if (m_TextureFormat != kTexFormatARGB32 && m_TextureFormat != kTexFormatRGB24)
    {
        Report(kUnsupportedImageFormat, __LINE__);
        return false;
    }
    ImageReference view;
    if (!GetImageReference(&view, 0, 0))
    {
        Report(kNoImageReference, __LINE__);
        return false;
    }
    if (!EncodePNG(view, buffer))
    {
        Report("Failed to encode to PNG", __LINE__);
        return false;
    }
    return true;
}

// Writes one rectangle per input to rects, which must hold count entries. Repeated textures are
// packed once and share a rectangle, and null inputs get a default one.
bool Texture2D::PackTextures(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* rects,
                             int padding, bool apply, bool makeNoLongerReadable)
{
    const int maximum = std::min(maximumSize, GetGraphicsCaps().maxTextureSize);
    // Packing fills the atlas after re-initialising it, which would free an input's pixels.
    for (int i = 0; i < count; ++i)
        if (textures[i] == &atlas)
        {
            Report("Texture2D.PackTextures: the atlas texture can't be one of the textures to pack.", __LINE__,
                   atlas.GetInstanceID());
            return false;
        }
    std::vector<Texture2D*> distinct;
    // Maps each input to its place in distinct, with -1 for null. Inputs A, null, B, A give
    // distinct A, B and slots 0, -1, 1, 0.
    std::vector<int> slots(static_cast<std::size_t>(std::max(count, 0)), -1);
    std::unordered_map<const Texture2D*, int> slotOf;
    for (int i = 0; i < count; ++i)
    {
        Texture2D* texture = textures[i];
        if (texture == nullptr)
        {
            rects[i] = Rectf();
            continue;
        }
        // emplace leaves an existing entry alone, so for a repeated texture the lookup yields the
        // index from its first appearance.
        auto found = slotOf.emplace(texture, static_cast<int>(distinct.size()));
        if (found.second)
            distinct.push_back(texture);
        slots[static_cast<std::size_t>(i)] = found.first->second;
    }
    if (!distinct.empty())
    {
        std::vector<Rectf> packed(distinct.size());
        // Without apply the atlas keeps its device textures, so the old picture can be drawn until
        // the caller uploads the new one.
        if (!PackTextureAtlas(atlas, maximum, static_cast<int>(distinct.size()), distinct.data(), packed.data(),
                              padding, apply ? 0 : kKeepDeviceTextures))
            return false;
        for (int i = 0; i < count; ++i)
            if (slots[static_cast<std::size_t>(i)] >= 0)
                rects[i] = packed[static_cast<std::size_t>(slots[static_cast<std::size_t>(i)])];
    }
    if (apply)
    {
        // RebuildMipMap would report an error for a compressed atlas.
        if (!IsCompressedTextureFormat(atlas.m_TextureFormat))
            atlas.RebuildMipMap();
        if (makeNoLongerReadable)
        {
            // Has to precede the upload in AfterLoad, which frees the pixels according to this
            // flag. The packed pixels exist in no asset file, so the atlas is marked to be left
            // out of reloads as well.
            atlas.m_IsReadable = false;
            atlas.m_IsUnreloadable = true;
        }
        atlas.AfterLoad(0);
    }
    return true;
}

void Texture2D::Compress(bool)
{
    if (!m_IsReadable)
        Report(FormatString("Texture '%s' is not readable, Compress will not work. You can make the texture readable "
                            "in the Texture Import Settings.",
                            GetName()),
               __LINE__, GetInstanceID());
}

// Expects the size fields to have been read already, since it checks the byte count against them.
// Pixels that do not fit are refused and the texture becomes empty, so later code does not trust
// sizes the buffer cannot back.
void Texture2D::ReadImageData(BinaryReadTransfer& transfer)
{
    uint32_t bytes = 0;
    transfer.TransferTypelessData(bytes, "image data", kMetaFlagHidden);
    // Leaves m_TexData null, which the refusing path below relies on. It goes by the pointer and
    // the flags, so the freshly read sizes do not disturb it.
    DeleteGfxTexture();
    // The stored sizes must describe the bytes that follow, or every later pixel access and
    // upload would read past the buffer.
    const bool sizesValid = m_Width >= 0 && m_Width <= kMaxSize && m_Height >= 0 && m_Height <= kMaxSize &&
                            IsValidTextureFormat(m_TextureFormat) && m_ImageCount >= 0 && m_CompleteImageSize >= 0;
    // The sizes are computed only for valid fields. A 64 x 64 RGBA32 texture without mips needs
    // 16384 bytes, so a stored length of 8192 is refused.
    const std::size_t imageBytes = !sizesValid ? 0
                                   : m_MipMap  ? CalculateImageMipMapSize(m_Width, m_Height, m_TextureFormat)
                                               : CalculateImageByteSize(m_Width, m_Height, m_TextureFormat);
    const std::size_t described = static_cast<std::size_t>(std::max(m_CompleteImageSize, 0)) *
                                  static_cast<std::size_t>(std::max(m_ImageCount, 0));
    // Every image the texture declares must be among the bytes: a count of 0 over a few bytes
    // would leave the sizes standing over data that holds none of their pixels.
    const bool consistent = sizesValid && (bytes == 0 || (m_ImageCount >= 1 &&
                                                          static_cast<std::size_t>(m_CompleteImageSize) >= imageBytes &&
                                                          described <= bytes));
    // A length of 0 with valid fields is accepted: the texture keeps its dimensions and has no
    // pixels.
    if (consistent && bytes > 0)
        m_TexData = AllocateImageData(bytes, m_TextureFormat, m_TexDataBytes);
    transfer.ReadTypelessData(bytes, m_TexData);
    if (!consistent)
    {
        Report(FormatString("Texture '%s' has image data that does not match its size and format; the pixels are "
                            "not loaded",
                            GetName()),
               __LINE__, GetInstanceID());
        // Clears the fields together so that they describe an empty texture; keeping the stored
        // size would promise pixels that were never loaded.
        m_Width = m_Height = 0;
        m_CompleteImageSize = 0;
        m_ImageCount = 0;
        m_TextureFormat = kTexFormatARGB32;
    }
    // Needed on both paths, because the read or the reset above has changed the width and height.
    UpdateDeviceSize();
}

// The order of the calls is the stream layout. The pixels come last because reading them needs the
// size, format, mip flag and image count already in place.
template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", kNotEditableMetaFlag);
    transfer.Transfer(m_Height, "m_Height", kNotEditableMetaFlag);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", kNotEditableMetaFlag);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", kMetaFlagHidden);
    transfer.Transfer(m_MipMap, "m_MipMap", kNotEditableMetaFlag);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kNotEditableMetaFlag);
    // Pads the stream after the flags, so that the image count starts on an aligned position in
    // reading and writing alike.
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", kNotEditableMetaFlag);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kMetaFlagHidden);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");

    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        // Writes the images without the spare pixel, which AllocateImageData adds again on
        // reading. A texture whose pixels were freed writes a length of 0.
        const std::size_t bytes = m_TexData != nullptr ? static_cast<std::size_t>(std::max(m_CompleteImageSize, 0)) *
                                                             static_cast<std::size_t>(std::max(m_ImageCount, 0))
                                                       : 0;
        transfer.TransferTypelessData(static_cast<uint32_t>(bytes), "image data", kMetaFlagHidden);
        transfer.WriteRawBytes(m_TexData, static_cast<uint32_t>(bytes));
    }
    else if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        ReadImageData(transfer);
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeTransfer>)
    {
        // The type tree describes the layout alone, so the length is 0 and no pixels are passed.
        transfer.TransferTypelessData(0, "image data", kMetaFlagHidden);
        transfer.TransferTypelessDataBytes();
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

void RegisterTexture2DClass()
{
    RegisterClassAfterBase<Texture2D>(&RegisterTextureClass, false);
}

void RegisterTexture2DCallbacks()
{
    RegisterClassCallbacks(Texture2D::GetClassIDStatic(), &RegisterTexture2DClass, nullptr, nullptr);
}
