#pragma once

// A recording device installed as the graphics device, the shader library initialised around
// every case, and a texture class whose sizes the test chooses.

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/ShaderTags.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "TestSupport/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <string>

// Not entered in the object model: the shader library only needs the texture interface.
class TestTexture : public Texture
{
public:
    TestTexture(TextureID id, int dimension, int width, int height)
        : Texture(kMemTexture, kCreateObjectDefault), m_Dimension(dimension), m_Width(width), m_Height(height)
    {
        SetTextureID(id);
        SetTexelSize(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    }
    int GetDimension() const override { return m_Dimension; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return false; }
    bool ExtractImage(ImageReference&) override { return false; }
    void ReloadToDevice() override {}

private:
    int m_Dimension;
    int m_Width;
    int m_Height;
};

class TestGpuProgram : public GpuProgram
{
public:
    explicit TestGpuProgram(bool supported)
    {
        SetKind(kKindGLSLES20);
        if (!supported)
            SetNotSupported();
    }
    void ProgramHookA(int) override {}
};

// Program texts "none" give no device program, "unsupported" an unsupported one, any other a
// supported one. Sub-programs handed back are freed, as the real devices do.
class LibraryGfxDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;

    GpuProgram* CreateGpuProgram(ShaderLang::SubProgram& owner, const std::string& source,
                                 ShaderErrors& errors) override
    {
        RecordingGfxDevice::CreateGpuProgram(owner, source, errors);
        if (source == "none")
            return nullptr;
        return new TestGpuProgram(source != "unsupported");
    }
    void DestroySubProgram(ShaderLang::SubProgram* subProgram) override
    {
        RecordingGfxDevice::DestroySubProgram(subProgram);
        delete subProgram;
    }
    void SetTextureCoordsBottomUp(bool bottomUp) { m_TextureCoordsBottomUp = bottomUp ? 1 : 0; }
};

class ShaderLibraryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps().Reset();
        FastPropertyName::CleanupNames();
        CleanupShaderKeywords();
        GlobalShaderKeywords.Reset();
        SetGfxDevice(&m_Device);
        SetRealGfxDevice(nullptr);
        ShaderLang::CleanupShaderTags();
        ShaderLang::InitShaderLang();
    }
    void TearDown() override
    {
        ShaderLang::CleanupShaderLang();
        ShaderLang::CleanupShaderTags();
        GlobalShaderKeywords.Reset();
        SetGfxDevice(nullptr);
        GetGraphicsCaps().Reset();
        for (int dimension = 1; dimension <= 5; ++dimension)
            Texture::SetDefaultTextureID(dimension, kNoTextureID);
    }

    static FastPropertyName Name(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }

    LibraryGfxDevice m_Device;
};
