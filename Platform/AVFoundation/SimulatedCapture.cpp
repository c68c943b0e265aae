/*
 * Generates test-pattern camera frames on a worker thread and hands them to the output's delegate.
 * StartRunning spawns a thread in Run, which waits for the next frame time or for a Step request
 * and then has DeliverFrame paint and deliver one picture. Settings shared by the whole process
 * (device list, preset answers, step mode) sit behind the mutex in State, while m_Mutex and m_Wake
 * guard a session's run flag, step counters, size override and frame number. AddOutput and
 * SetSessionPreset take no lock, so they belong before StartRunning.
 */
#include "Platform/AVFoundation/SimulatedCapture.h"

#include "Platform/UIKit/SimulatedDevice.h"

#include <pthread.h>

#include <chrono>
#include <map>
#include <optional>

const char* const kCaptureSessionPresetLow = "AVCaptureSessionPresetLow";
const char* const kCaptureSessionPresetMedium = "AVCaptureSessionPresetMedium";
const char* const kCaptureSessionPreset640x480 = "AVCaptureSessionPreset640x480";
const char* const kCaptureSessionPreset1280x720 = "AVCaptureSessionPreset1280x720";
const char* const kCaptureSessionPresetHigh = "AVCaptureSessionPresetHigh";

namespace
{
struct CaptureState
{
    std::mutex mutex;
    // Without a value the simulated device decides; a value holding an empty list means there are
    // no cameras.
    std::optional<std::vector<SimulatedCaptureDevice>> devices;
    std::map<std::string, bool> presetAccepted;
    bool stepMode = false;
};

CaptureState& State()
{
    static CaptureState state;
    return state;
}

// The high preset, 640x480 and any unknown name share the last branch.
void PresetSize(const std::string& preset, int& width, int& height)
{
    if (preset == kCaptureSessionPresetLow)
        width = 192, height = 144;
    else if (preset == kCaptureSessionPresetMedium)
        width = 480, height = 360;
    else if (preset == kCaptureSessionPreset1280x720)
        width = 1280, height = 720;
    else
        width = 640, height = 480;
}

// Without a frame rate the synthetic camera runs at 30 frames a second.
constexpr double kDefaultFrameSeconds = 1.0 / 30.0;
} // namespace

std::vector<SimulatedCaptureDevice> GetCaptureDevices()
{
    CaptureState& state = State();
    {
        // The copy is made while the lock is still held, so a concurrent SetCaptureDevices cannot
        // change the list halfway.
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.devices)
            return *state.devices;
    }
    if (!GetSimulatedDevice().hasCameras)
        return {};
    return {{"Back Camera", 1}, {"Front Camera", 2}};
}

void SetCaptureDevices(const std::vector<SimulatedCaptureDevice>& devices)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().devices = devices;
}

void ResetCaptureDevices()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().devices.reset();
}

uint32_t SyntheticCameraPixel(int x, int y, int n)
{
    if (y == 0)
        return 0xFFFFFFFFu;
    const uint32_t b = static_cast<uint32_t>(x) & 0xFF;
    const uint32_t g = static_cast<uint32_t>(y) & 0xFF;
    // Red repeats every 16 frames: frame 17 gives 272, which wraps to 16, the same as frame 1.
    const uint32_t r = (static_cast<uint32_t>(n) * 16) & 0xFF;
    return b | (g << 8) | (r << 16) | (0xFFu << 24);
}

void SetCaptureSessionPresetAccepted(const std::string& preset, bool accepted)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().presetAccepted[preset] = accepted;
}

void ResetCaptureSessionPresets()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().presetAccepted.clear();
}

void SimulatedCaptureSession::SetStepMode(bool step)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().stepMode = step;
}

SimulatedCaptureSession::~SimulatedCaptureSession()
{
    StopRunning();
}

bool SimulatedCaptureSession::AddInput(int deviceIndex)
{
    // The index is checked against the list of this moment; replacing the list later does not
    // touch m_Device.
    if (deviceIndex < 0 || static_cast<size_t>(deviceIndex) >= GetCaptureDevices().size())
        return false;
    m_Device = deviceIndex;
    return true;
}

bool SimulatedCaptureSession::CanSetSessionPreset(const std::string& preset) const
{
    std::lock_guard<std::mutex> lock(State().mutex);
    const auto found = State().presetAccepted.find(preset);
    return found == State().presetAccepted.end() || found->second;
}

void SimulatedCaptureSession::StartRunning()
{
    // Assigning to a joinable std::thread ends the process, so a second start has to return here.
    if (m_Queue.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        m_StepMode = State().stepMode;
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Running = true;
        // m_Frame is not reset, so a restarted session goes on with its frame numbers.
        m_StepsAsked = m_StepsDone = 0;
    }
    m_Queue = std::thread([this] { Run(); });
}

void SimulatedCaptureSession::StopRunning()
{
    {
        // Clearing the flag under the lock keeps the worker from missing the wake-up between its
        // check and its sleep. The lock is released before the join because the worker needs it to
        // leave; the delegate must not call this, as the thread would join itself.
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Running)
            return;
        m_Running = false;
    }
    m_Wake.notify_all();
    if (m_Queue.joinable())
        m_Queue.join();
}

bool SimulatedCaptureSession::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Running;
}

bool SimulatedCaptureSession::Step()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_Running || !m_StepMode)
        return false;
    // The request number is this call's ticket: the worker has answered it once m_StepsDone
    // reaches it. Both directions share m_Wake, hence notify_all.
    const unsigned wanted = ++m_StepsAsked;
    m_Wake.notify_all();
    m_Wake.wait(lock, [&] { return m_StepsDone >= wanted || !m_Running; });
    // Judged by the count, not the run flag, so a frame completed just before a stop still returns
    // true.
    return m_StepsDone >= wanted;
}

void SimulatedCaptureSession::SetFrameSize(int width, int height)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_FrameWidth = width;
    m_FrameHeight = height;
}

unsigned SimulatedCaptureSession::GetDeliveredFrames() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Frame;
}

void SimulatedCaptureSession::Run()
{
    pthread_setname_np(pthread_self(), "cameraQueue");
    const double period = m_Output != nullptr && m_Output->minFrameDuration > 0.0 ? m_Output->minFrameDuration
                                                                                  : kDefaultFrameSeconds;
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (m_Running)
    {
        if (m_StepMode)
        {
            m_Wake.wait(lock, [&] { return !m_Running || m_StepsAsked > m_StepsDone; });
            if (!m_Running)
                break;
        }
        else
        {
            // The deadline advances from the previous deadline, not from now, so delivery time
            // adds no drift: at the default rate the third frame is due 100 ms after the start.
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(period));
            // True means the session was stopped; a timeout gives false and goes on to deliver.
            if (m_Wake.wait_until(lock, next, [&] { return !m_Running; }))
                break;
        }
        // DeliverFrame locks m_Mutex itself, and the delegate may call IsRunning or SetFrameSize.
        lock.unlock();
        DeliverFrame();
        lock.lock();
        if (m_StepMode)
        {
            ++m_StepsDone;
            m_Wake.notify_all();
        }
    }
    m_Wake.notify_all();
}

void SimulatedCaptureSession::DeliverFrame()
{
    int width = 0, height = 0;
    unsigned frame = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        PresetSize(m_Preset, width, height);
        // One positive dimension alone is not enough; the preset's size then stays.
        if (m_FrameWidth > 0 && m_FrameHeight > 0)
            width = m_FrameWidth, height = m_FrameHeight;
        frame = m_Frame;
    }
    // The pattern is made on the queue, a row stride with some slack as the platform's has.
    const int bytesPerRow = width * 4 + 16;
    // A 192-pixel row takes 784 bytes, of which the last 16 stay zero.
    m_Pixels.assign(static_cast<size_t>(bytesPerRow) * height, 0);
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = m_Pixels.data() + static_cast<size_t>(y) * bytesPerRow;
        for (int x = 0; x < width; ++x)
        {
            const uint32_t pixel = SyntheticCameraDeliveredPixel(x, y, static_cast<int>(frame), height);
            row[x * 4 + 0] = static_cast<uint8_t>(pixel);
            row[x * 4 + 1] = static_cast<uint8_t>(pixel >> 8);
            row[x * 4 + 2] = static_cast<uint8_t>(pixel >> 16);
            row[x * 4 + 3] = static_cast<uint8_t>(pixel >> 24);
        }
    }
    // The next frame overwrites m_Pixels, so the delegate has to copy whatever it keeps beyond
    // this call.
    if (m_Output != nullptr && m_Output->delegate != nullptr)
        m_Output->delegate->DidOutputSampleBuffer({width, height, bytesPerRow, m_Pixels.data()});
    // Counted after the delegate returns, so GetDeliveredFrames covers finished deliveries only.
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_Frame;
}
