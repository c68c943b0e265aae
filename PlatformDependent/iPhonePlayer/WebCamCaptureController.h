#pragma once

#include "Platform/AVFoundation/SimulatedCapture.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>
#include <memory>

// Runs one capture session of a camera and copies its BGRA frames, on the capture queue, into
// the texture's frame buffer (rows of its padded width: width + 1 pixels below a power of two). The frame lock guards the buffer, its
// size and the updated flag between the queue and the main thread.
class WebCamCaptureController : public SimulatedCaptureSampleDelegate
{
public:
    explicit WebCamCaptureController(Mutex& frameLock) : m_FrameLock(frameLock) {}
    ~WebCamCaptureController() override;

    // False when the device cannot be opened. A frame rate of 0 or less asks no minimum frame
    // duration.
    bool InitCapture(int deviceIndex, int width, int height, int fps);
    void Start();
    void Pause();
    // The session stops and is released.
    void Stop();

    void DidOutputSampleBuffer(const SimulatedPixelBuffer& frame) override;

    SimulatedCaptureSession* GetCaptureSession() const { return _captureSession.get(); }
    const SimulatedCaptureVideoDataOutput& GetOutput() const { return m_Output; }

    // Under the frame lock: the texture's buffer (null until it has one) and its size, the size
    // of the last frame, and whether a frame arrived since the last upload.
    std::unique_ptr<SimulatedCaptureSession> _captureSession;
    uint32_t* m_ImageBuffer = nullptr;
    int m_BufferWidth = 0;
    int m_BufferHeight = 0;
    int m_BufferRowPixels = 0;
    bool m_IsUpdated = false;
    int m_Width = 0;
    int m_Height = 0;

private:
    Mutex& m_FrameLock;
    SimulatedCaptureVideoDataOutput m_Output;
};

// The session preset whose width is nearest the requested one among those the session accepts
// (192, 480, 640, 1280 wide, tried in that order); null to keep the session's default.
const char* ChooseCaptureSessionPreset(const SimulatedCaptureSession& session, int requestedWidth);
