#pragma once

// Recording stand-ins for the services the settings managers and the screen capture call, and
// helpers to write objects with the binary passes and to build their expected bytes by hand.

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/TextureHooks.h"
#include "Runtime/Misc/GUIManagerHooks.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferTestSupport.h"
#include "TestSupport/VectorCacheWriter.h"
#include "tests/Runtime/BaseClasses/GameObjectTestSupport.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

// WriteObject comes from GameObjectTestSupport.h.

// The position the read reached.
inline size_t ReadObject(Object& object, const ByteVector& bytes)
{
    BlockedBytes blocked(bytes, 4096);
    MemoryCacherReadBlocks reader = blocked.Reader();
    BinaryReadTransfer transfer;
    transfer.Init(&reader, 0, bytes.size());
    object.TransferBinaryRead(transfer);
    return transfer.End();
}

// Serialized bytes in the binary passes' layout, written out field by field.
class ByteBuilder
{
public:
    ByteBuilder& Int(int32_t value) { return Raw(&value, 4); }
    ByteBuilder& UInt32(uint32_t value) { return Raw(&value, 4); }
    ByteBuilder& Float(float value) { return Raw(&value, 4); }
    ByteBuilder& Byte(uint8_t value) { return Raw(&value, 1); }
    ByteBuilder& Bool(bool value) { return Byte(value ? 1 : 0); }
    ByteBuilder& String(const std::string& text)
    {
        Int(static_cast<int32_t>(text.size()));
        Raw(text.data(), text.size());
        return Align();
    }
    ByteBuilder& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    const ByteVector& Bytes() const { return m_Bytes; }

private:
    ByteBuilder& Raw(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }

    ByteVector m_Bytes;
};

// The device's screen manager at a fixed size and full-screen state, as the settings see it; the
// request the settings leave stays pending for the test to read.
class TestScreen
{
public:
    TestScreen(int width, int height, bool fullScreen)
    {
        InitScreenManager();
        // The device's size follows its orientation: a wide screen is a landscape one.
        ScreenManager& screen = GetScreenManager();
        screen.SetScreenOrientation(width > height ? kLandscapeLeft : kPortrait);
        screen.SetIsFullScreenImmediate(fullScreen);
        screen.SetResolutionImmediate(width, height, fullScreen, 60);
    }
    ~TestScreen() { ReleaseScreenManager(); }
    TestScreen(const TestScreen&) = delete;
    TestScreen& operator=(const TestScreen&) = delete;

    bool HasRequest() const
    {
        return GetScreenManager().GetRequestedWidth() != -1 && GetScreenManager().GetRequestedHeight() != -1;
    }
    // Carries the request out, which also clears it.
    void ApplyRequest() { GetScreenManager().ApplyRequestedResolution(); }
};

// Texture services over a table of fake textures; records every call by name.
class RecordingTextureHooks : public TextureHooks
{
public:
    struct FakeTexture
    {
        float mipBias = 0.0f;
        bool hasMipMap = false;
        int applyCount = 0;
    };

    void SetAnisoLimit(int mode) override
    {
        calls.push_back("SetAnisoLimit " + std::to_string(mode));
        anisoMode = mode;
    }
    void SetMasterTextureLimit(int limit, bool reloadNow) override
    {
        calls.push_back("SetMasterTextureLimit " + std::to_string(limit) + (reloadNow ? " reload" : ""));
        masterLimit = limit;
    }
    void GetAnisoLimits(int& minimum, int& maximum) override
    {
        minimum = minAniso;
        maximum = maxAniso;
    }
    void SetAnisoLimits(int minimum, int maximum) override
    {
        calls.push_back("SetAnisoLimits " + std::to_string(minimum) + " " + std::to_string(maximum));
        minAniso = minimum;
        maxAniso = maximum;
    }
    void FindAllTextures(std::vector<int>& instanceIDs) override
    {
        for (const auto& entry : textures)
            instanceIDs.push_back(entry.first);
    }
    bool GetMipBias(int texture, float& bias, bool& hasMipMap) override
    {
        auto found = textures.find(texture);
        if (found == textures.end())
            return false;
        bias = found->second.mipBias;
        hasMipMap = found->second.hasMipMap;
        return true;
    }
    void SetMipBiasAndApply(int texture, float bias) override
    {
        auto found = textures.find(texture);
        if (found == textures.end())
            return;
        found->second.mipBias = bias;
        ++found->second.applyCount;
        calls.push_back("Apply " + std::to_string(texture) + " aniso " + std::to_string(minAniso));
    }

    std::vector<std::string> calls;
    int anisoMode = -1;
    int masterLimit = -1;
    int minAniso = 1;
    int maxAniso = 16;
    std::map<int, FakeTexture> textures;
};

// A render manager with fake cameras; rendering runs a callback so tests can look at the state
// each render sees.
class RecordingRenderManagerHooks : public RenderManagerHooks
{
public:
    struct FakeCamera
    {
        bool orthographic = false;
        Rectf viewport{0.0f, 0.0f, 1.0f, 1.0f};
        Rectf pixelRect;
        bool implicitProjection = true;
        Matrix4x4f implicitMatrix;
        Matrix4x4f projection;
    };

    Rectf GetWindowRect() override { return windowRect; }
    void GetCameras(std::vector<int>& cameras) override { cameras = cameraList; }
    void RenderCameras() override
    {
        ++renderCount;
        if (onRender)
            onRender();
    }
    bool CameraExists(int camera) override { return cameras.count(camera) != 0; }
    Rectf GetNormalizedViewportRect(int camera) override { return Find(camera).viewport; }
    void SetNormalizedViewportRect(int camera, const Rectf& rect) override
    {
        if (CameraExists(camera))
            cameras[camera].viewport = rect;
    }
    bool IsOrthographic(int camera) override { return Find(camera).orthographic; }
    Rectf GetPixelRect(int camera) override { return Find(camera).pixelRect; }
    Matrix4x4f GetProjectionMatrix(int camera) override
    {
        const FakeCamera& c = Find(camera);
        return c.implicitProjection ? c.implicitMatrix : c.projection;
    }
    void SetProjectionMatrix(int camera, const Matrix4x4f& projection) override
    {
        if (!CameraExists(camera))
            return;
        cameras[camera].projection = projection;
        cameras[camera].implicitProjection = false;
    }
    void ResetProjectionMatrix(int camera) override
    {
        if (CameraExists(camera))
            cameras[camera].implicitProjection = true;
    }

    Rectf windowRect;
    std::vector<int> cameraList;
    std::map<int, FakeCamera> cameras;
    int renderCount = 0;
    std::function<void()> onRender;

private:
    const FakeCamera& Find(int camera)
    {
        static const FakeCamera kNone;
        auto found = cameras.find(camera);
        return found == cameras.end() ? kNone : found->second;
    }
};

class RecordingGUIManagerHooks : public GUIManagerHooks
{
public:
    void Repaint() override { ++repaintCount; }
    int repaintCount = 0;
};
