// Fuzz entry for the image decoders: any bytes through LoadMemoryImageIntoTexture, uncompressed
// and compressed, must answer true with either the 8 x 8 placeholder or a texture whose pixel
// data has the size its header gives.
#include "tests/fuzz/FuzzTarget.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "TestSupport/TestObjects.h"

#include <cstddef>
#include <cstdint>

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void CheckDecodedTexture(const Texture2D& texture)
{
    Check(texture.HasPixels());
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    const int format = texture.GetTextureFormat();
    if (width == 8 && height == 8 && format == kTexFormatRGB24)
        return;
    Check(format == kTexFormatRGB24 || format == kTexFormatARGB32 || format == kTexFormatDXT1 ||
          format == kTexFormatDXT5);
    const std::size_t expected = texture.HasMipMap() ? CalculateImageMipMapSize(width, height, format)
                                                     : CalculateImageByteSize(width, height, format);
    Check(static_cast<std::size_t>(texture.GetCompleteImageSize()) == expected);
}
} // namespace

TOVAK_FUZZ_TARGET(image_decode)
{
    EnsureObjectModelInitialized();
    static RecordingGfxDevice fuzzDevice;
    const bool ownDevice = !IsGfxDevice();
    if (ownDevice)
        SetGfxDevice(&fuzzDevice);
    // The compressed pass needs DXT support; the caps are put back for whoever runs next.
    bool* dxt = GetGraphicsCaps().supportsTextureFormat;
    const bool savedDXT1 = dxt[kTexFormatDXT1];
    const bool savedDXT5 = dxt[kTexFormatDXT5];
    dxt[kTexFormatDXT1] = dxt[kTexFormatDXT5] = true;
    for (std::uint8_t compress = 0; compress < 2; ++compress)
    {
        Texture2D* texture = NewTestObject<Texture2D>();
        Check(LoadMemoryImageIntoTexture(*texture, data, size, compress, false));
        CheckDecodedTexture(*texture);
        DestroySingleObject(texture);
    }
    dxt[kTexFormatDXT1] = savedDXT1;
    dxt[kTexFormatDXT5] = savedDXT5;
    if (ownDevice)
        SetGfxDevice(nullptr);
    return 0;
}
