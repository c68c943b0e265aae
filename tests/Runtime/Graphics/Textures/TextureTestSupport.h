/*
 * Lets texture cases assert on what actually reaches the graphics device. The device hands each 2D
 * upload to the base recorder, then keeps its own entry with the pixel bytes, so both the recorded
 * calls and the uploads can be examined. The fixture owns one such device per case, installs it
 * before the case body runs and removes it last in TearDown, after the textures are gone. Cases
 * clear the recorded calls or uploads after their setup, so that only the step under test is
 * counted.
 */
#pragma once

// A recording device that keeps a copy of every 2D upload, installed around each case, with the
// object model initialised and the process-wide texture policies put back afterwards.

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

class TextureUploadDevice : public RecordingGfxDevice
{
public:
    struct Upload
    {
        TextureID texture;
        int width;
        int height;
        int format;
        int mipCount;
        int uploadFlags;
        int skipMipLevels;
        std::vector<std::uint8_t> bytes;
    };

    void UploadTexture2D(TextureID texture, TextureDimension dim, const std::uint8_t* sourceData, int sourceSize,
                         int width, int height, TextureFormat format, int mipCount, std::uint8_t uploadFlags,
                         int skipMipLevels, int usageFormat, int colorSpace) override
    {
        RecordingGfxDevice::UploadTexture2D(texture, dim, sourceData, sourceSize, width, height, format, mipCount,
                                            uploadFlags, skipMipLevels, usageFormat, colorSpace);
        // The bytes are copied because the caller's buffer need not outlive this call.
        uploads.push_back({texture, width, height, format, mipCount, uploadFlags, skipMipLevels,
                           std::vector<std::uint8_t>(sourceData, sourceData + sourceSize)});
        // Runs after the entry is stored, so a callback already finds this upload at the back of
        // the list.
        if (onUpload)
            onUpload();
    }

    // The recorded SetTextureParams calls: texture, dimension, filter, wrap, anisotropy, mip maps.
    std::vector<std::vector<double>> TextureParams() const
    {
        std::vector<std::vector<double>> params;
        for (const Call& call : GetCalls())
            if (call.slot == GfxSlot::SetTextureParams)
                params.push_back(call.values);
        return params;
    }

    void SetTextureCoordsBottomUp(bool bottomUp) { m_TextureCoordsBottomUp = bottomUp ? 1 : 0; }

    std::vector<Upload> uploads;
    std::function<void()> onUpload;
};

class TextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        SetGfxDevice(&m_Device);
        SetActiveColorSpace(0);
    }
    void TearDown() override
    {
        // Pointers are gathered before anything is destroyed, so the search is over when the set
        // of objects starts to change.
        std::vector<Object*> textures;
        Object::FindAllDerivedObjectPointers(Texture::GetClassIDStatic(), &textures, false);
        for (Object* texture : textures)
            DestroySingleObject(texture);
        // Pending uploads are worked off while the device is still installed.
        Texture2D::UploadPendingTextures();
        Texture::SetAnisoLimit(1);
        TextureSettings::SetAnisoLimits(1, 16);
        Texture::SetMasterTextureLimit(0, false);
        SetActiveColorSpace(-1);
        SetGfxDevice(nullptr);
    }

    // A failed InitTexture is reported but the texture is still returned. The caller need not
    // destroy it, as TearDown finds every texture by class.
    Texture2D* Make(int width, int height, int format, bool mipMap = false)
    {
        Texture2D* texture = NewTestObject<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, format, mipMap ? Texture2D::kMipmapMask : 0, 1));
        return texture;
    }

    TextureUploadDevice m_Device;
};
