/*
 * Lists the cameras under unique names and runs a texture that shows one of them. Play creates the
 * capture controller when there is none and starts it; frames then arrive on the capture queue and
 * raise a flag, which Update answers by sizing the buffer or uploading it. Pause keeps the
 * capture, while Stop destroys it and frees the video memory, so the next Play opens the camera
 * afresh. The frame lock guards what the capture queue and Update share.
 */
#include "PlatformDependent/iPhonePlayer/WebCamTexture.h"

#include "Platform/AVFoundation/SimulatedCapture.h"
#include "Platform/UIKit/PlatformClasses.h"
#include "PlatformDependent/iPhonePlayer/WebCamCaptureController.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

void GetWebCamDevices(std::vector<WebCamDeviceInfo>& devices)
{
    devices.clear();
    if (!IsPlatformClassAvailable("AVCaptureDevice"))
    {
        ErrorString("Video Capture is not available on this device. Make sure you are running iOS 4.0 or newer");
        return;
    }
    for (const SimulatedCaptureDevice& device : GetCaptureDevices())
    {
        std::string name = device.localizedName;
        const auto taken = [&devices](const std::string& candidate) {
            return std::any_of(devices.begin(), devices.end(),
                               [&](const WebCamDeviceInfo& entry) { return entry.name == candidate; });
        };
        // The suffixes pile up on the changed name: a third "X" first becomes "X 1", which is
        // taken, and then "X 1 2". The name grows on each turn, so the loop ends.
        for (int counter = 1; taken(name); ++counter)
            name += " " + std::to_string(counter);
        devices.push_back({name, device.position == 2 ? 1 : 0});
    }
}

int FindWebCamDeviceIndex(const std::string& name)
{
    std::vector<WebCamDeviceInfo> devices;
    // The list has one entry per capture device in the same order, so the index found here also
    // fits GetCaptureDevices.
    GetWebCamDevices(devices);
    if (name.empty())
    {
        if (!devices.empty())
            return 0;
        ErrorString("No available webcams are found. Either there is no webcam connected, or they are all in use by "
                    "other applications.");
        return -1;
    }
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].name == name)
            return static_cast<int>(i);
    ErrorString(("Cannot find webcam device " + name + ".").c_str());
    return -1;
}

WebCamTexture::WebCamTexture(MemoryLabel label, ObjectCreationMode mode) : BaseVideoTexture(label, mode)
{
}

WebCamTexture::~WebCamTexture()
{
    // The controller refers to m_FrameLock, a member, so it has to go here, while the mutex still
    // exists.
    DestroyCapture();
}

void WebCamTexture::CreateCapture()
{
    const int index = FindWebCamDeviceIndex(m_DeviceName);
    if (index < 0)
        return;
    auto* controller = new WebCamCaptureController(m_FrameLock);
    // The rate is truncated to whole frames: 29.97 asks for 29, and 0.5 becomes 0, which sets no
    // minimum frame duration.
    if (!controller->InitCapture(index, m_RequestedWidth, m_RequestedHeight, static_cast<int>(m_RequestedFPS)))
    {
        delete controller;
        // The created flag stays false, so the next Play tries again.
        return;
    }
    m_Controller = controller;
    m_IsCaptureCreated = true;
}

void WebCamTexture::DestroyCapture()
{
    if (m_Controller == nullptr)
        return;
    // The session's queue is joined before the controller goes.
    m_Controller->Stop();
    delete m_Controller;
    m_Controller = nullptr;
}

void WebCamTexture::Play()
{
    if (!m_IsCaptureCreated)
        CreateCapture();
    if (m_IsCaptureCreated)
        m_Controller->Start();
    BaseVideoTexture::Play();
}

void WebCamTexture::Pause()
{
    if (m_IsCaptureCreated)
        m_Controller->Pause();
    BaseVideoTexture::Pause();
}

void WebCamTexture::Stop()
{
    if (m_IsCaptureCreated)
    {
        // Done before the lock is taken: the frame callback needs the same lock, so waiting for
        // its queue while holding it could hang.
        DestroyCapture();
        m_IsCaptureCreated = false;
        MutexLock lock(m_FrameLock);
        ReleaseVideoMemory();
    }
    BaseVideoTexture::Stop();
}

void WebCamTexture::Update()
{
    if (m_Controller == nullptr)
        return;
    MutexLock lock(m_FrameLock);
    WebCamCaptureController& controller = *m_Controller;
    if (!controller.m_IsUpdated)
        return;
    const bool sized = controller.m_ImageBuffer != nullptr && controller.m_Width == controller.m_BufferWidth &&
                       controller.m_Height == controller.m_BufferHeight;
    if (!sized && controller.m_Width != 0)
    {
        // The first frame, or one of a new size: the buffer is made for it and this frame skipped.
        if (controller.m_ImageBuffer != nullptr)
            ReleaseVideoMemory();
        InitVideoMemory(controller.m_Width, controller.m_Height);
        controller.m_ImageBuffer = GetImageBuffer();
        // Without a buffer the size stays 0, so frames are not copied and the next one to arrive
        // makes Update try again.
        controller.m_BufferWidth = controller.m_ImageBuffer != nullptr ? controller.m_Width : 0;
        controller.m_BufferHeight = controller.m_ImageBuffer != nullptr ? controller.m_Height : 0;
        controller.m_BufferRowPixels = GetPaddedWidth();
    }
    // Upload and flag stay under the lock, so the capture queue cannot write into the buffer
    // halfway through, and a frame that comes later raises the flag again for the next Update.
    UploadFrame();
    controller.m_IsUpdated = false;
}

void RegisterWebCamTextureClass()
{
    RegisterClassAfterBase<WebCamTexture>(&RegisterTextureClass, false);
}

void RegisterWebCamTextureCallbacks()
{
    RegisterClassCallbacks(WebCamTexture::GetClassIDStatic(), &RegisterWebCamTextureClass, nullptr, nullptr);
}
