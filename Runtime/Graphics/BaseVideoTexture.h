#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <cstdint>

// Base of textures fed by a stream of frames. It owns a 32-bit frame buffer of the video size
// plus one spare column and row (repeating the image's edge, so bilinear sampling at the border
// of the used area stays inside the picture), a device texture of the next power-of-two size
// whose UV scale selects the used part, the upload of each frame and the playing state.
class BaseVideoTexture : public Texture
{
public:
    BaseVideoTexture(MemoryLabel label, ObjectCreationMode mode);
    // Releases the buffer, leaves the list and deletes the device texture.
    ~BaseVideoTexture() override;

    int GetRuntimeMemorySize() const override { return m_TextureWidth * m_TextureHeight * 4; }
    int GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference& destination) override;
    int GetDataWidth() const override { return m_VideoWidth; }
    int GetDataHeight() const override { return m_VideoHeight; }
    bool HasMipMap() const override { return false; }
    void ReloadToDevice() override {}

    // Fetches a new frame: fill the buffer, then UploadFrame.
    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsPlaying() const { return m_IsPlaying; }
    virtual int GetBufferTextureFormat() const { return kTexFormatARGB32; }

    // Sizes the frame buffer and the device texture for a w x h video; refuses sizes below 1
    // and buffers of more than 2^30 pixels with "integer overflow in multiplication".
    void InitVideoMemory(int width, int height);
    void ReleaseVideoMemory();
    // Repeats the last row and column into the spare ones and uploads the padded area.
    void UploadFrame();

    std::uint32_t* GetImageBuffer() const { return m_ImageBuffer; }
    int GetPaddedWidth() const { return m_PaddedWidth; }
    int GetPaddedHeight() const { return m_PaddedHeight; }
    int GetTextureWidth() const { return m_TextureWidth; }
    int GetTextureHeight() const { return m_TextureHeight; }
    bool DidUpdateThisFrame() const { return m_DidUpdateThisFrame; }

    // Per frame, in creation order: clears the updated flag, then Update while playing.
    static void UpdateAllVideoTextures();
    static void PauseAllVideoTextures();
    static void StopAllVideoTextures();
    // Installs the three into the player loop, level loading and shutdown.
    static void InstallVideoTextureHooks();

    // YUV to RGB tables of limited-range integer coefficients; a subclass composes
    // R = clamp(luma + redV), G = clamp(luma - greenV - greenU), B = clamp(luma + blueU).
    struct YUVTables
    {
        int luma[256];
        int redFromV[256];
        int greenFromV[256];
        int greenFromU[256];
        int blueFromU[256];
        std::uint8_t clampStorage[1024]; // index -384..639
        std::uint8_t Clamp(int value) const { return clampStorage[value + 384]; }
    };
    static const YUVTables& GetYUVTables();

protected:
    int m_VideoWidth = 16;
    int m_VideoHeight = 16;
    int m_TextureWidth = 16;
    int m_TextureHeight = 16;
    int m_PaddedWidth = 0;
    int m_PaddedHeight = 0;
    std::uint32_t* m_ImageBuffer = nullptr;
    bool m_IsPlaying = false;
    bool m_DidUpdateThisFrame = false;

private:
    // Opaque black as a 32-bit word in the buffer format's byte order.
    std::uint32_t OpaqueBlack() const;
};
