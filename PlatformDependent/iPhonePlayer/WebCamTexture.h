#pragma once

#include "Runtime/Graphics/BaseVideoTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Threads/Mutex.h"

#include <string>
#include <vector>

// Owns a running capture session once capture exists.
class WebCamCaptureController;

// One camera as the device list gives it: a name unique in the list, flags bit 0 for a
// front-facing camera.
struct WebCamDeviceInfo
{
    std::string name;
    int flags = 0;
};

// The cameras, their names made unique ("X", "X 1", "X 1 2", ...); empty, with an error, when the
// platform has no capture.
void GetWebCamDevices(std::vector<WebCamDeviceInfo>& devices);
// The index of the named camera (an empty name: the first); -1 with an error when there is none.
int FindWebCamDeviceIndex(const std::string& name);

// A texture fed by a device camera: the first Play opens a capture of the named camera, frames
// are copied in on the capture queue and uploaded in the per-frame update.
class WebCamTexture : public BaseVideoTexture
{
    DECLARE_OBJECT_CLASS(WebCamTexture, BaseVideoTexture, 158)
public:
    WebCamTexture(MemoryLabel label, ObjectCreationMode mode);
    ~WebCamTexture() override;

    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    int GetBufferTextureFormat() const override { return kTexFormatBGRA32; }

    // Held while the frame buffer is written, uploaded, re-sized or read.
    Mutex& GetFrameLock() { return m_FrameLock; }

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
    void CreateCapture();
    void DestroyCapture();

    int m_RequestedWidth = 0;
    int m_RequestedHeight = 0;
    float m_RequestedFPS = 0.0f;
    std::string m_DeviceName;
    bool m_IsCaptureCreated = false;
    WebCamCaptureController* m_Controller = nullptr;
    Mutex m_FrameLock;
};

void RegisterWebCamTextureClass();
void RegisterWebCamTextureCallbacks();
