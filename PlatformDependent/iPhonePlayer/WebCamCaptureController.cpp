/*
 * Opens a capture session on one camera and copies its frames into a pixel buffer owned by the
 * texture. InitCapture must succeed before Start or Pause has an effect, and Stop releases the
 * session, so capturing again needs another InitCapture. The frame callback notes the frame's size
 * and raises the updated flag under the frame lock; the texture reads both under that lock and
 * supplies a buffer of the right size.
 */
#include "PlatformDependent/iPhonePlayer/WebCamCaptureController.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <cstdlib>

namespace
{
struct PresetRow
{
    int width;
    int height;
    const char* preset;
};

const PresetRow kPresets[] = {
    {192, 144, kCaptureSessionPresetLow},
    {480, 360, kCaptureSessionPresetMedium},
    {640, 480, kCaptureSessionPreset640x480},
    {1280, 720, kCaptureSessionPreset1280x720},
};
} // namespace

const char* ChooseCaptureSessionPreset(const SimulatedCaptureSession& session, int requestedWidth)
{
    const PresetRow* chosen = nullptr;
    for (const PresetRow& row : kPresets)
    {
        // The strict comparison keeps the earlier row on a tie: 560 is 80 away from both 480 and
        // 640, and 480 wins if the session accepts it. A refused preset is not compared against
        // later, so a request for 1280 with that preset refused ends at 640.
        const bool closer = chosen == nullptr || std::abs(row.width - requestedWidth) < std::abs(chosen->width - requestedWidth);
        if (closer && session.CanSetSessionPreset(row.preset))
            chosen = &row;
    }
    return chosen != nullptr ? chosen->preset : nullptr;
}

WebCamCaptureController::~WebCamCaptureController()
{
    Stop();
}

bool WebCamCaptureController::InitCapture(int deviceIndex, int width, int, int fps)
{
    {
        MutexLock lock(m_FrameLock);
        m_ImageBuffer = nullptr;
        m_Width = m_Height = 0;
    }
    auto session = std::make_unique<SimulatedCaptureSession>();
    if (!session->AddInput(deviceIndex))
        return false;
    m_Output.alwaysDiscardsLateVideoFrames = true;
    m_Output.minFrameDuration = fps > 0 ? 1.0 / fps : 0.0;
    m_Output.pixelFormat = kCapturePixelFormatBGRA;
    m_Output.delegate = this;
    m_Output.queueName = "cameraQueue";
    session->AddOutput(&m_Output);
    if (const char* preset = ChooseCaptureSessionPreset(*session, width))
        session->SetSessionPreset(preset);
    // Kept only once it is fully set up; a device that fails to open leaves the member as it was.
    _captureSession = std::move(session);
    return true;
}

void WebCamCaptureController::Start()
{
    if (_captureSession)
        _captureSession->StartRunning();
}

void WebCamCaptureController::Pause()
{
    if (_captureSession)
        _captureSession->StopRunning();
}

void WebCamCaptureController::Stop()
{
    if (!_captureSession)
        return;
    _captureSession->StopRunning();
    _captureSession.reset();
}

void WebCamCaptureController::DidOutputSampleBuffer(const SimulatedPixelBuffer& frame)
{
    MutexLock lock(m_FrameLock);
    m_Width = frame.width;
    m_Height = frame.height;
    // A frame of another size than the buffer's waits for the main thread to size the buffer
    // anew; it is never written into a buffer of another size.
    if (m_ImageBuffer != nullptr && frame.width == m_BufferWidth && frame.height == m_BufferHeight)
    {
        ImageReference source(frame.width, frame.height, frame.bytesPerRow, kTexFormatBGRA32,
                              const_cast<uint8_t*>(frame.baseAddress));
        // The two row strides may differ. The buffer's is counted in pixels of 4 bytes, so a
        // padded row of 641 pixels takes 2564 bytes.
        ImageReference destination(frame.width, frame.height, m_BufferRowPixels * 4, kTexFormatBGRA32, m_ImageBuffer);
        destination.BlitImage(source);
    }
    // Raised even when nothing was copied, since that is how the main thread learns that a buffer
    // of this size is needed.
    m_IsUpdated = true;
}
