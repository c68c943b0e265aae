#pragma once

#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Rectf.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Image;
class Mutex;
class ImageReference;

// A texture that keeps its pixels in memory: one or more images, each with an optional mip
// chain, in any texture format. Sizes that are not powers of two upload twice: a copy resampled
// to the device size for m_TexID and a padded unscaled copy for m_UnscaledTexID.
class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D, Texture, 28)
    DECLARE_OBJECT_SERIALIZE()
public:
    // InitTexture's mip flags.
    enum
    {
        kMipmapMask = 1,
        kKeepDeviceTextures = 4,
    };
    static constexpr int kMaxSize = 10000;

    Texture2D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2D() override;

    void AfterLoad(int mode) override;
    void AfterLoadOnLoadingThread() override;
    void ResetDefaults() override;
    int GetRuntimeMemorySize() const override;

    int GetDimension() const override { return m_TextureDimension; }
    bool ExtractImage(ImageReference& destination) override;
    TextureID GetUnscaledTextureID() const override { return m_IsUnscaledUploaded ? m_UnscaledTexID : GetTextureID(); }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMap() const override { return m_MipMap; }
    void ApplySettings() override;
    void ReloadToDevice() override;

    virtual void UploadTexture(bool reupload);
    // Sizes up to 10000, a valid format; mip flags bit 0 builds room for a mip chain, bit 2 keeps
    // the existing device textures. The new pixels are not initialised.
    virtual bool InitTexture(int width, int height, int format, int mipFlags = kMipmapMask, int imageCount = 1);
    // Rebuilds the mip chain, then uploads.
    virtual void UpdateImageData();
    virtual void UpdateImageDataKeepMips();

    // Readable textures only, never to a compressed format.
    bool Resize(int width, int height, int format, bool mipChain);
    bool Resize(int width, int height) { return Resize(width, height, m_TextureFormat, m_MipMap); }
    virtual int CountMipmaps() const;
    int CountMipmapsForGLSize() const;
    // A view of one level of one image; false without pixels or for compressed formats.
    bool GetImageReference(ImageReference* image, int imageIndex = 0, int mipLevel = 0) const;
    void RebuildMipMap();
    // Frees the pixels and the device textures.
    void DeleteGfxTexture();

    // Script pixel access.
    ColorRGBAf GetPixel(int image, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBAf* output, int image = 0) const;
    bool SetPixels(int x, int y, int blockWidth, int blockHeight, std::size_t arrayLength, const ColorRGBAf* colors,
                   int mipLevel, int image = 0);
    // False, logging "Invalid mip level", for a level outside 0 .. CountMipmaps() - 1.
    bool CheckMipLevel(int mipLevel) const;
    // output holds the level's width x height pixels. Both check the level before sizing it.
    bool GetPixels32(int mipLevel, ColorRGBA32* output) const;
    // Without pixels or for compressed formats nothing happens, silently.
    void SetPixels32(int mipLevel, const ColorRGBA32* colors, std::size_t count);
    // Reads a rectangle of the current render target into image 0 (no upload).
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip, bool rebuildMips);
    // A PNG of image 0, level 0 appended to buffer; ARGB32 and RGB24 textures only.
    bool EncodeToPNG(std::vector<std::uint8_t>& buffer) const;
    // Packs the textures into atlas (at most maximumSize on a side, capped by the device) and
    // writes one rectangle per input: duplicates share one, null inputs get (0, 0, 0, 0). With
    // apply the atlas's mips are rebuilt and it is uploaded. False, atlas untouched, when the
    // textures do not fit or the atlas is one of them.
    static bool PackTextures(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* rects,
                             int padding, bool apply, bool makeNoLongerReadable);
    // There is no compressor: the texture is left as it is.
    void Compress(bool highQuality);

    // Everything the upload queue holds when the loading thread read textures.
    static void UploadPendingTextures();
    static std::size_t GetPendingUploadCount();
    // Guards the queue; the main thread keeps it across the uploads of a large batch.
    static Mutex& GetPendingUploadMutex();

    int GetTextureFormat() const { return m_TextureFormat; }
    int GetImageCount() const { return m_ImageCount; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    std::uint8_t* GetRawImageData(int image = 0) const;
    bool HasPixels() const { return m_TexData != nullptr; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }
    bool IsUploaded() const { return m_IsUploaded; }
    bool IsUnscaledUploaded() const { return m_IsUnscaledUploaded; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    TextureID GetUnscaledTextureIDRaw() const { return m_UnscaledTexID; }

protected:
    void MarkUploaded() { m_IsUploaded = true; }

private:
    bool CheckReadAllowed() const;
    // The checks GetPixels and SetPixels share: false when the call ends here with result.
    bool BeginBlockAccess(int blockWidth, int blockHeight, int mipLevel, int image, bool& result) const;
    // bytes plus one pixel of the format, 32-byte aligned under the data label.
    std::uint8_t* AllocateImageData(std::size_t bytes, int format, std::size_t& allocated) const;
    void FreeImageData();
    MemoryLabel GetDataLabel() const;
    void SetImageData(int width, int height, int format, int imageSize, int mipFlags, int imageCount,
                      std::uint8_t* data, std::size_t bytes);
    void UpdateDeviceSize();
    void ReadImageData(BinaryReadTransfer& transfer);
    bool ExtractImageInternal(ImageReference& destination, bool scale, int image) const;
    bool ExtractCompressedImage(std::uint8_t* destination, int destinationWidth, int destinationHeight, int level,
                                int image) const;
    // Decodes the blocks of a compressed level into RGBA32 rows of canvasWidth pixels (the level
    // size raised to whole blocks of the format's decoder); false for formats without a decoder.
    bool DecompressLevel(int image, int level, int canvasWidth, int canvasHeight, std::uint8_t* destination) const;
    // Decodes a compressed level into an RGBA32 image of the level's size.
    bool DecodeLevel(int image, int level, Image& decoded) const;
    std::uint8_t* LevelData(int image, int level) const;
    void UploadCopy(TextureID texture, const std::uint8_t* data, std::size_t bytes, int width, int height, int format,
                    bool uploadFlag);

    std::uint8_t* m_TexData = nullptr;
    std::size_t m_TexDataBytes = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_TextureFormat = kTexFormatARGB32;
    int m_CompleteImageSize = 0;
    TextureID m_UnscaledTexID = kNoTextureID;
    int m_ImageCount = 0;
    int m_TextureDimension = 0;
    int m_GLWidth = 0;
    int m_GLHeight = 0;
    bool m_MipMap = false;
    bool m_PowerOfTwo = true;
    bool m_IsUploaded = false;
    bool m_IsUnscaledUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_IsUnreloadable = false;
};

// A texture made by code rather than loaded: a new instance ID, reset to defaults, then
// AfterLoad with the mode. Null when the storage cannot be had.
template <class T>
T* CreateTextureFromCode(int afterLoadMode, MemoryLabel label)
{
    T* texture = static_cast<T*>(ProduceObject<T>(label, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    Object::AllocateInstanceID(*texture);
    texture->ResetDefaults();
    texture->AfterLoad(afterLoadMode);
    return texture;
}

inline Texture2D* CreateTexture2DFromCode(int afterLoadMode, MemoryLabel label)
{
    return CreateTextureFromCode<Texture2D>(afterLoadMode, label);
}

void RegisterTexture2DClass();
void RegisterTexture2DCallbacks();
