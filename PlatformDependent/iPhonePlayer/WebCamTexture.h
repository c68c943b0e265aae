#pragma once

#include "Runtime/Graphics/BaseVideoTexture.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <string>

// Owns a running capture session once capture exists; opaque until then.
class WebCamCaptureController;

// A texture fed by a device camera. So far it only holds what a script asked for when it made
// one; no camera is opened and no frame arrives.
class WebCamTexture : public BaseVideoTexture
{
    DECLARE_OBJECT_CLASS(WebCamTexture, BaseVideoTexture, 158)
public:
    WebCamTexture(MemoryLabel label, ObjectCreationMode mode);

    void Update() override {}
    int GetBufferTextureFormat() const override { return kTexFormatBGRA32; }

    int GetRequestedWidth() const { return m_RequestedWidth; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    float GetRequestedFPS() const { return m_RequestedFPS; }
    const std::string& GetDevice() const { return m_DeviceName; }
    void SetRequestedWidth(int width) { m_RequestedWidth = width; }
    void SetRequestedHeight(int height) { m_RequestedHeight = height; }
    void SetRequestedFPS(float fps) { m_RequestedFPS = fps; }
    void SetDevice(const std::string& name) { m_DeviceName = name; }
    bool IsCaptureCreated() const { return m_IsCaptureCreated; }
    WebCamCaptureController* GetController() const { return m_Controller; }

private:
    int m_RequestedWidth = 0;
    int m_RequestedHeight = 0;
    float m_RequestedFPS = 0.0f;
    std::string m_DeviceName;
    bool m_IsCaptureCreated = false;
    WebCamCaptureController* m_Controller = nullptr;
};

void RegisterWebCamTextureClass();
void RegisterWebCamTextureCallbacks();
