#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The platform's camera capture, with synthetic cameras: each frame is a test pattern
// (SyntheticCameraPixel) of the session preset's size in 32-bit BGRA, delivered on a serial worker
// thread named "cameraQueue", either at the output's frame rate or, in step mode, one frame per
// Step. Main thread for everything but the delivery.

struct SimulatedCaptureDevice
{
    std::string localizedName;
    int position = 1; // 1 back, 2 front
};

// The video capture devices, in order: "Back Camera" and "Front Camera" unless the simulated
// device has no cameras, or a test replaced the list.
std::vector<SimulatedCaptureDevice> GetCaptureDevices();
void SetCaptureDevices(const std::vector<SimulatedCaptureDevice>& devices);
// Back to the simulated device's list.
void ResetCaptureDevices();

// Pixel (x, y) of frame n's picture (n from 0 within a session, y from the picture's top): the
// top row (y = 0) is white, marking the top edge; below it the bytes B = x, G = y, R = 16 n,
// A = 255, each modulo 256, as one little-endian word.
uint32_t SyntheticCameraPixel(int x, int y, int n);
// The frame's rows are delivered bottom row first, the order in which the texture keeps them
// (its row 0 at the bottom): delivered row r of a picture of that height is its row height-1-r.
inline uint32_t SyntheticCameraDeliveredPixel(int x, int row, int n, int height)
{
    return SyntheticCameraPixel(x, height - 1 - row, n);
}

// A locked frame: its size, row stride and bytes.
struct SimulatedPixelBuffer
{
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    const uint8_t* baseAddress = nullptr;
};

class SimulatedCaptureSampleDelegate
{
public:
    virtual ~SimulatedCaptureSampleDelegate() = default;
    // On the capture queue.
    virtual void DidOutputSampleBuffer(const SimulatedPixelBuffer& frame) = 0;
};

// "BGRA".
constexpr uint32_t kCapturePixelFormatBGRA = 1111970369;

struct SimulatedCaptureVideoDataOutput
{
    bool alwaysDiscardsLateVideoFrames = false;
    // Seconds; 0: no minimum (the output's default).
    double minFrameDuration = 0.0;
    uint32_t pixelFormat = 0;
    SimulatedCaptureSampleDelegate* delegate = nullptr;
    std::string queueName;
};

extern const char* const kCaptureSessionPresetLow;      // 192 x 144
extern const char* const kCaptureSessionPresetMedium;   // 480 x 360
extern const char* const kCaptureSessionPreset640x480;
extern const char* const kCaptureSessionPreset1280x720;
extern const char* const kCaptureSessionPresetHigh;     // the default: 640 x 480

// What canSetSessionPreset: answers per preset; every preset is accepted until a test says not.
void SetCaptureSessionPresetAccepted(const std::string& preset, bool accepted);
void ResetCaptureSessionPresets();

class SimulatedCaptureSession
{
public:
    SimulatedCaptureSession() = default;
    ~SimulatedCaptureSession();
    SimulatedCaptureSession(const SimulatedCaptureSession&) = delete;
    SimulatedCaptureSession& operator=(const SimulatedCaptureSession&) = delete;

    // The device input of the device at the index; false for an index the list does not have.
    bool AddInput(int deviceIndex);
    void AddOutput(SimulatedCaptureVideoDataOutput* output) { m_Output = output; }
    bool CanSetSessionPreset(const std::string& preset) const;
    void SetSessionPreset(const std::string& preset) { m_Preset = preset; }
    const std::string& GetSessionPreset() const { return m_Preset; }
    int GetInputDevice() const { return m_Device; }
    SimulatedCaptureVideoDataOutput* GetOutput() const { return m_Output; }

    void StartRunning();
    // Waits for a frame being delivered.
    void StopRunning();
    bool IsRunning() const;

    // Test driver. In step mode (for sessions started afterwards) frames come only from Step,
    // which delivers one on the capture queue and waits for it; false when not running.
    static void SetStepMode(bool step);
    bool Step();
    // Frames from the next one on have this size instead of the preset's (0 x 0: the preset's).
    void SetFrameSize(int width, int height);
    unsigned GetDeliveredFrames() const;

private:
    void Run();
    void DeliverFrame();

    std::string m_Preset = kCaptureSessionPresetHigh;
    int m_Device = -1;
    SimulatedCaptureVideoDataOutput* m_Output = nullptr;

    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::thread m_Queue;
    bool m_Running = false;
    bool m_StepMode = false;
    unsigned m_StepsAsked = 0;
    unsigned m_StepsDone = 0;
    int m_FrameWidth = 0;
    int m_FrameHeight = 0;
    unsigned m_Frame = 0;
    std::vector<uint8_t> m_Pixels;
};
