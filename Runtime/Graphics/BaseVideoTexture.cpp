/*
 * Keeps a CPU pixel buffer for each video texture and copies it into a power-of-two device
 * texture. InitVideoMemory has to succeed before UploadFrame or ExtractImage does anything, since
 * both return early without a buffer. UploadFrame sends the current pixels, and the UV scale set
 * at initialisation limits sampling to the video's part of the texture. Each object registers
 * itself in one list on construction, and the static functions walk that list to update, pause or
 * stop them; the player loop and level loading reach them through installed hooks.
 */
#include "Runtime/Graphics/BaseVideoTexture.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Export/PowerOfTwo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr const char* kVideoTextureSourceFile = "Runtime/Graphics/BaseVideoTexture.cpp";
constexpr std::uint64_t kMaxVideoPixels = 1u << 30;
// Blocks below this size stay on the stack: a 16x16 texture needs 1024 bytes and does, a 32x16 one
// needs 2048 and goes to the heap.
constexpr std::size_t kStackUploadBytes = 2000;

std::vector<BaseVideoTexture*>& VideoTextures()
{
    static std::vector<BaseVideoTexture*> textures;
    return textures;
}

// Fixed point with 8 fraction bits. Luma 16 gives (4768 - 4768) >> 8 = 0, and a chroma of 128
// gives 128 >> 8 = 0 in each chroma table, the leftover 128 being the rounding half.
BaseVideoTexture::YUVTables BuildYUVTables()
{
    BaseVideoTexture::YUVTables tables{};
    for (int i = 0; i < 256; ++i)
    {
        tables.luma[i] = (298 * i - 4768) >> 8;
        tables.redFromV[i] = (409 * i - 52224) >> 8;
        tables.greenFromV[i] = (208 * i - 26496) >> 8;
        tables.greenFromU[i] = (100 * i - 12672) >> 8;
        tables.blueFromU[i] = (516 * i - 65920) >> 8;
    }
    // Indexed by value + 384, so a sum outside a byte is clamped by lookup. Luma plus blue spans
    // -19 - 258 = -277 to 278 + 256 = 534, within the table's -384 to 639.
    for (int index = -384; index < 640; ++index)
        tables.clampStorage[index + 384] = static_cast<std::uint8_t>(std::clamp(index, 0, 255));
    return tables;
}

void ReportOverflow()
{
    LogMessage("integer overflow in multiplication", 0, kVideoTextureSourceFile, 0, kLogModeError);
}

// The product is taken in 64 bits, so two int-sized factors cannot overflow it before the
// comparison. Exactly 2^30 pixels still passes.
bool FitsVideoPixels(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && static_cast<std::uint64_t>(width * height) <= kMaxVideoPixels;
}
} // namespace

const BaseVideoTexture::YUVTables& BaseVideoTexture::GetYUVTables()
{
    static const YUVTables tables = BuildYUVTables();
    return tables;
}

BaseVideoTexture::BaseVideoTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    // Builds the tables with the first texture instead of during its first lookup.
    GetYUVTables();
    VideoTextures().push_back(this);
}

BaseVideoTexture::~BaseVideoTexture()
{
    ReleaseVideoMemory();
    std::vector<BaseVideoTexture*>& textures = VideoTextures();
    textures.erase(std::remove(textures.begin(), textures.end(), this), textures.end());
    if (IsGfxDevice())
        GetGfxDevice().DeleteTexture(GetTextureID());
}

// Copied as bytes, so the order in memory is right whatever the CPU's endianness, and the result
// can fill a buffer one pixel at a time.
std::uint32_t BaseVideoTexture::OpaqueBlack() const
{
    // Bytes in memory: A, R, G, B for ARGB32; B, G, R, A for BGRA32 and R, G, B, A for RGBA32.
    const std::uint8_t argb[4] = {255, 0, 0, 0};
    const std::uint8_t alphaLast[4] = {0, 0, 0, 255};
    std::uint32_t value = 0;
    std::memcpy(&value, GetBufferTextureFormat() == kTexFormatARGB32 ? argb : alphaLast, 4);
    return value;
}

// For 640x480 the texture is 1024x512, the padded frame 641x481 and the allocation 641 x 482
// pixels. A refused size returns before anything is released, so the previous buffer stays in use;
// a failed allocation comes after the release and leaves no buffer.
void BaseVideoTexture::InitVideoMemory(int width, int height)
{
    if (width < 1 || height < 1)
    {
        ReportOverflow();
        return;
    }
    const int textureWidth = static_cast<int>(NextPowerOfTwo(static_cast<std::uint32_t>(width)));
    const int textureHeight = static_cast<int>(NextPowerOfTwo(static_cast<std::uint32_t>(height)));
    // One extra column and row where the texture has room; UploadFrame fills them with copies of
    // the frame's edge.
    const int paddedWidth = std::min(textureWidth, width + 1);
    const int paddedHeight = std::min(textureHeight, height + 1);
    // The initial upload block is the whole device texture: it gets the same limit.
    if (textureWidth <= 0 || textureHeight <= 0 || !FitsVideoPixels(paddedWidth, std::int64_t{paddedHeight} + 1) ||
        !FitsVideoPixels(textureWidth, textureHeight))
    {
        ReportOverflow();
        return;
    }
    // Must run before m_PaddedWidth changes, because the release uses the old width to find the
    // start of the old allocation.
    ReleaseVideoMemory();
    const std::size_t pixels = static_cast<std::size_t>(paddedWidth) * (static_cast<std::size_t>(paddedHeight) + 1);
    auto* allocation = static_cast<std::uint32_t*>(AllocateWithLabel(pixels * 4, 16, GetMemoryLabel()));
    if (allocation == nullptr)
        return;
    m_VideoWidth = width;
    m_VideoHeight = height;
    m_TextureWidth = textureWidth;
    m_TextureHeight = textureHeight;
    m_PaddedWidth = paddedWidth;
    m_PaddedHeight = paddedHeight;
    // The first row is spare; the frame starts one row in.
    m_ImageBuffer = allocation + paddedWidth;
    const std::uint32_t black = OpaqueBlack();
    std::fill(m_ImageBuffer, m_ImageBuffer + static_cast<std::size_t>(paddedWidth) * paddedHeight, black);

    const std::size_t blockPixels = static_cast<std::size_t>(textureWidth) * textureHeight;
    const std::size_t blockBytes = blockPixels * 4;
    std::uint32_t stackBlock[kStackUploadBytes / 4];
    std::uint32_t* block = stackBlock;
    if (blockBytes >= kStackUploadBytes)
        block = static_cast<std::uint32_t*>(AllocateWithLabel(blockBytes, 16, kMemTextureTemp));
    if (block != nullptr && IsGfxDevice())
    {
        // Later uploads cover just the padded frame, so the rest of the texture keeps this black.
        std::fill(block, block + blockPixels, black);
        GfxDevice& device = GetGfxDevice();
        device.UploadTexture2D(GetTextureID(), kTexDim2D, reinterpret_cast<const std::uint8_t*>(block),
                               static_cast<int>(blockBytes), textureWidth, textureHeight,
                               static_cast<TextureFormat>(GetBufferTextureFormat()), 1, 1, 0, 0,
                               GetActiveTextureColorSpace());
        m_DidUpdateThisFrame = true;
        device.SetTextureParams(GetTextureID(), kTexDim2D, 1, 1, 1, false);
    }
    if (block != stackBlock && block != nullptr)
        FreeWithLabel(block, kMemTextureTemp);
    // 640x480 in 1024x512 gives 0.625 and 0.9375.
    SetUVScale(static_cast<float>(width) / textureWidth, static_cast<float>(height) / textureHeight);
    NotifyUVScaleChanged();
}

// The allocation begins one padded row before m_ImageBuffer, so that address is the one to free.
// Clearing the pointer makes a second call do nothing.
void BaseVideoTexture::ReleaseVideoMemory()
{
    if (m_ImageBuffer == nullptr)
        return;
    FreeWithLabel(m_ImageBuffer - m_PaddedWidth, GetMemoryLabel());
    m_ImageBuffer = nullptr;
}

void BaseVideoTexture::UploadFrame()
{
    if (m_ImageBuffer == nullptr)
        return;
    const std::size_t rowPixels = static_cast<std::size_t>(m_PaddedWidth);
    // Repeats the last video row and column in the padding, so filtering at the frame's edge
    // blends with the same colour instead of black. The row goes first: the column loop then also
    // covers the added row, and at 640x480 the corner (640, 480) ends up with pixel (639, 479).
    if (m_VideoHeight < m_PaddedHeight && m_PaddedHeight > 1)
        std::memcpy(m_ImageBuffer + rowPixels * m_VideoHeight, m_ImageBuffer + rowPixels * (m_VideoHeight - 1),
                    rowPixels * 4);
    if (m_VideoWidth < m_PaddedWidth && m_PaddedWidth > 1)
        for (int row = 0; row < m_PaddedHeight; ++row)
        {
            std::uint32_t* line = m_ImageBuffer + rowPixels * row;
            line[m_VideoWidth] = line[m_VideoWidth - 1];
        }
    if (IsGfxDevice())
        GetGfxDevice().UploadTextureSubData2D(GetTextureID(), reinterpret_cast<const std::uint8_t*>(m_ImageBuffer),
                                              m_PaddedWidth * m_PaddedHeight * 4, 0, 0, 0, m_PaddedWidth,
                                              m_PaddedHeight, static_cast<TextureFormat>(GetBufferTextureFormat()));
    m_DidUpdateThisFrame = true;
}

// The row stride is the padded width, 641 * 4 = 2564 bytes for a 640-wide video, so the copy steps
// over the spare column. Without a buffer the destination is left untouched.
bool BaseVideoTexture::ExtractImage(ImageReference& destination)
{
    if (m_ImageBuffer == nullptr)
        return false;
    const ImageReference frame(m_VideoWidth, m_VideoHeight, m_PaddedWidth * 4, GetBufferTextureFormat(),
                               m_ImageBuffer);
    destination.BlitImage(frame, kBlitCopy);
    return true;
}

void BaseVideoTexture::UpdateAllVideoTextures()
{
    // Update may create or destroy video textures: walk a copy.
    const std::vector<BaseVideoTexture*> textures = VideoTextures();
    for (BaseVideoTexture* texture : textures)
    {
        // Cleared before Update, since an upload made in there sets it again. Textures that are
        // not playing are cleared too, so an old upload does not count for this frame.
        texture->m_DidUpdateThisFrame = false;
        if (texture->m_IsPlaying)
            texture->Update();
    }
}

void BaseVideoTexture::PauseAllVideoTextures()
{
    const std::vector<BaseVideoTexture*> textures = VideoTextures();
    for (BaseVideoTexture* texture : textures)
        texture->Pause();
}

void BaseVideoTexture::StopAllVideoTextures()
{
    const std::vector<BaseVideoTexture*> textures = VideoTextures();
    for (BaseVideoTexture* texture : textures)
        texture->Stop();
}

// Each hook set is read, changed in one field and written back, which keeps the hooks other code
// has installed.
void BaseVideoTexture::InstallVideoTextureHooks()
{
    PlayerLoopHooks loop = GetPlayerLoopHooks();
    loop.updateVideoTextures = &UpdateAllVideoTextures;
    SetPlayerLoopHooks(loop);
    LevelLoadingHooks loading = GetLevelLoadingHooks();
    loading.pauseVideoTextures = &PauseAllVideoTextures;
    SetLevelLoadingHooks(loading);
}
