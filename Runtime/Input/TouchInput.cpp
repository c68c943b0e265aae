/*
 * Turns platform touch events and accelerometer samples into per-frame state that callers poll.
 * ProcessTouches matches platform touches to sixteen slots and merges their events, stamping each
 * slot it updates with the current frame counter. UpdateTouchFrame then carries held touches
 * forward, steps the counter and updates the emulated mouse. GetTouchCount and GetTouch show the
 * slots stamped with the frame just closed, so new events become visible only after that step.
 * Acceleration batches are separated by the same counter, and everything lives in the static
 * object behind State.
 */
#include "Runtime/Input/TouchInput.h"

#include "Classes/AppController.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedViews.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/MouseFromTouches.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{
// The line the stale-touch error has always been reported at; log readers match on it.
constexpr int kStaleTouchLogLine = 238;

// Ties one platform touch, matched by address, to the finger shown to callers.
struct TouchSlot
{
    Touch touch;
    const SimulatedTouch* platformTouch = nullptr; // null: the slot is free
    // Frame of the last update; 0 is older than the first frame, which is 1.
    unsigned frameStamp = 0;
    float lastTime = 0.0f;
    // An end phase waiting for the next frame; 0 equals kTouchBegan, which is no end phase, so it
    // means nothing is waiting.
    int pendingPhase = 0;
};

bool IsEndPhase(int phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

struct TouchInputState
{
    std::array<TouchSlot, kMaxTouchSlots> slots;
    unsigned frameCounter = 1;
    Vector3f currentAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
    std::vector<Acceleration> accelerations;
    // 0 means no sample yet, so the next one gets a zero interval.
    double lastSampleTime = 0.0;
    unsigned lastSampleFrame = 0;
    TouchInputView view;
};

SimulatedView* ShellGLView()
{
    AppController* shell = AppController::GetCurrent();
    return shell ? shell->GetGLView() : nullptr;
}

float ShellScreenScale()
{
    AppController* shell = AppController::GetCurrent();
    return shell ? shell->GetScreenScale() : 1.0f;
}

TouchInputState& State()
{
    // Built on first use; a slot's finger id is its index, and the cancelled phase keeps unused
    // slots from looking live.
    static TouchInputState state = [] {
        TouchInputState initial;
        initial.view.glView = &ShellGLView;
        initial.view.screenScale = &ShellScreenScale;
        int finger = 0;
        for (TouchSlot& slot : initial.slots)
        {
            slot.touch.fingerId = finger++;
            slot.touch.phase = kTouchCanceled;
        }
        return initial;
    }();
    return state;
}

SimulatedView* GLView()
{
    const TouchInputView& view = State().view;
    return view.glView ? view.glView() : nullptr;
}

float ScreenHeight()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? static_cast<float>(screen->GetHeight()) : 0.0f;
}

// View points to pixels with the origin at the bottom-left.
Vector2f ToScreen(const SimulatedPoint& point, float scale, float height)
{
    // The y axis flips: at scale 2 and height 960, point (10, 20) becomes (20, 920).
    return Vector2f(point.x * scale, height - point.y * scale);
}

// A slot still holds the platform touch unless that touch's end was already recorded.
bool IsUsableFor(const TouchSlot& slot, unsigned frame)
{
    if (IsEndPhase(slot.pendingPhase))
        return false;
    return slot.frameStamp < frame || !IsEndPhase(slot.touch.phase);
}

TouchSlot* FindSlot(const SimulatedTouch* touch, unsigned frame)
{
    // The same address can return after its touch ended within this frame. That slot is refused
    // here, so the new touch takes a free one and the recorded end survives.
    for (TouchSlot& slot : State().slots)
        if (slot.platformTouch == touch && IsUsableFor(slot, frame))
            return &slot;
    for (TouchSlot& slot : State().slots)
    {
        if (slot.platformTouch == nullptr)
        {
            slot.platformTouch = touch;
            return &slot;
        }
    }
    return nullptr;
}

void ResetSlotForPhase(TouchSlot& slot, int phase)
{
    slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
    slot.touch.deltaTime = 0.0f;
    slot.touch.tapCount = 0;
    slot.touch.phase = phase;
    slot.pendingPhase = 0;
}

// Merges one event into the slot. It compares the slot's old stamp with the frame, so the caller
// must stamp the slot afterwards.
void ApplyPhase(TouchSlot& slot, const SimulatedTouch& touch, unsigned frame)
{
    const int phase = touch.phase;
    if (phase == kTouchBegan)
    {
        // Makes the elapsed time of the beginning event zero, whatever touch held the slot before.
        slot.lastTime = static_cast<float>(touch.timestamp);
        ResetSlotForPhase(slot, kTouchBegan);
    }
    else if (slot.frameStamp < frame)
    {
        // The first event of a newer frame clears the sums; later events in that frame add to
        // them.
        ResetSlotForPhase(slot, phase);
    }
    else if (phase == kTouchMoved || phase == kTouchStationary)
    {
        // Moved wins over stationary within one frame.
        if (phase == kTouchMoved && slot.touch.phase == kTouchStationary)
            slot.touch.phase = kTouchMoved;
    }
    else if (IsEndPhase(phase))
    {
        // A touch that began in this frame shows began first and its end in the next frame.
        if (slot.touch.phase == kTouchBegan)
            slot.pendingPhase = phase;
        else
            slot.touch.phase = phase;
    }
}

bool Contains(const SimulatedTouchSet& set, const SimulatedTouch* touch)
{
    return std::find(set.begin(), set.end(), touch) != set.end();
}
} // namespace

void SetTouchInputView(const TouchInputView& view)
{
    State().view = view;
}

void ResetTouchInputView()
{
    State().view.glView = &ShellGLView;
    State().view.screenScale = &ShellScreenScale;
}

void ProcessTouches(const SimulatedTouchSet& touches, const SimulatedTouchSet& allTouches)
{
    TouchInputState& state = State();
    const unsigned frame = state.frameCounter;
    const float scale = state.view.screenScale ? state.view.screenScale() : 1.0f;
    const float height = ScreenHeight();

    // An ended touch keeps its slot until its frame has closed, so callers get to see the end;
    // only then can the slot be reused.
    for (TouchSlot& slot : state.slots)
        if (slot.frameStamp < frame && (slot.platformTouch == nullptr || IsEndPhase(slot.touch.phase)))
            slot.platformTouch = nullptr;

    for (const SimulatedTouch* touch : touches)
    {
        if (touch == nullptr)
            continue;
        TouchSlot* slot = FindSlot(touch, frame);
        if (slot == nullptr)
            continue; // all sixteen slots are in use
        ApplyPhase(*slot, *touch, frame);

        const Vector2f position = ToScreen(touch->location, scale, height);
        const Vector2f previous = ToScreen(touch->previousLocation, scale, height);
        slot->touch.position = position;
        // Events of one frame add up: moves of 3 and 4 pixels give 7.
        slot->touch.deltaPosition = slot->touch.deltaPosition + (position - previous);
        slot->touch.tapCount = touch->tapCount;

        const float elapsed = static_cast<float>(touch->timestamp - static_cast<double>(slot->lastTime));
        slot->touch.deltaTime = std::max(0.0f, slot->touch.deltaTime + std::max(0.0f, elapsed));
        slot->frameStamp = frame;
        slot->lastTime = std::max(0.0f, static_cast<float>(touch->timestamp));
    }

    for (TouchSlot& slot : state.slots)
    {
        // A touch whose end is recorded or waiting may rightly be absent from the event, so it is
        // not stale.
        if (slot.platformTouch == nullptr || IsEndPhase(slot.touch.phase) || IsEndPhase(slot.pendingPhase))
            continue;
        if (Contains(allTouches, slot.platformTouch))
            continue;
        // The end phase lets a later call free the slot, which would otherwise stay taken.
        slot.touch.phase = kTouchCanceled;
        LogMessage("Stale touch detected!", 0, TOVAK_FILE, kStaleTouchLogLine, kLogModeError);
    }
}

void UpdateTouchFrame()
{
    TouchInputState& state = State();
    const unsigned frame = state.frameCounter;
    for (TouchSlot& slot : state.slots)
    {
        // Slots stamped this frame already hold their events, and ended ones must not be shown
        // again.
        if (slot.frameStamp >= frame || slot.platformTouch == nullptr || IsEndPhase(slot.touch.phase))
            continue;
        if (IsEndPhase(slot.pendingPhase))
        {
            // A tap that begins and ends in frame 5 is shown as begun once 5 closes. Closing frame
            // 6 puts the end here and shows it.
            slot.touch.phase = slot.pendingPhase;
            slot.pendingPhase = 0;
        }
        else
        {
            slot.touch.phase = kTouchStationary;
        }
        // Without a fresh stamp a resting finger would drop out of GetTouchCount and GetTouch.
        slot.frameStamp = frame;
        slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
    }
    // The counter moves before the mouse update, so touch queries made from there see the frame
    // just closed.
    state.frameCounter = frame + 1;
    UpdateMouseFromTouches();
}

int GetTouchCount()
{
    const TouchInputState& state = State();
    int count = 0;
    for (const TouchSlot& slot : state.slots)
        if (slot.platformTouch != nullptr && slot.frameStamp + 1 == state.frameCounter)
            ++count;
    return count;
}

bool GetTouch(int index, Touch& touch)
{
    const TouchInputState& state = State();
    if (index < 0)
        return false;
    for (const TouchSlot& slot : state.slots)
    {
        if (slot.platformTouch == nullptr || slot.frameStamp + 1 != state.frameCounter)
            continue;
        // Counts down over the shown slots only, so index 1 is the second shown touch, whichever
        // slot holds it.
        if (index-- == 0)
        {
            touch = slot.touch;
            return true;
        }
    }
    return false;
}

// Looks at the current phase only, so a touch whose end is still waiting counts as down.
int GetActiveTouchCount()
{
    int count = 0;
    for (const TouchSlot& slot : State().slots)
        if (slot.platformTouch != nullptr && !IsEndPhase(slot.touch.phase))
            ++count;
    return count;
}

unsigned GetInputFrameCounter()
{
    return State().frameCounter;
}

void ResetTouches()
{
    int finger = 0;
    for (TouchSlot& slot : State().slots)
    {
        // Overwriting the slot also clears its finger id and phase, so both are set again.
        slot = TouchSlot();
        slot.touch.fingerId = finger++;
        slot.touch.phase = kTouchCanceled;
    }
}

void InitInput()
{
    TouchInputState& state = State();
    // The counter restarts together with the slots; old stamps would be ahead of it and hide
    // touches from the frame update.
    state.frameCounter = 1;
    ResetTouches();
    ResetAcceleration();
    // The first sample after a start has no earlier one to measure its interval from.
    state.lastSampleTime = 0.0;
    state.lastSampleFrame = 0;
}

void ShutdownInput()
{
    ResetTouches();
    ResetAcceleration();
    StopDeviceOrientationNotifications();
}

// Samples at 10.0 and 10.5 seconds get intervals 0 and 0.5. The interval also spans batches,
// because ResetAcceleration leaves the last sample time alone.
void AddAccelerationSample(float x, float y, float z, double timestamp)
{
    TouchInputState& state = State();
    // The batch holds the samples of one interval between frames.
    if (state.lastSampleFrame != state.frameCounter)
        ResetAcceleration();
    Acceleration sample;
    sample.acc = Vector3f(x, y, z);
    sample.deltaTime = state.lastSampleTime > 0.0 ? static_cast<float>(timestamp - state.lastSampleTime) : 0.0f;
    state.accelerations.push_back(sample);
    state.currentAcceleration = sample.acc;
    state.lastSampleTime = timestamp;
    state.lastSampleFrame = state.frameCounter;
}

int GetAccelerationEventCount()
{
    return static_cast<int>(State().accelerations.size());
}

bool GetAccelerationEvent(int index, Acceleration& acceleration)
{
    const std::vector<Acceleration>& events = State().accelerations;
    if (index < 0 || index >= static_cast<int>(events.size()))
        return false;
    acceleration = events[index];
    return true;
}

Vector3f GetCurrentAcceleration()
{
    return State().currentAcceleration;
}

void ResetAcceleration()
{
    State().accelerations.clear();
    State().currentAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
}

int GetDeviceOrientation()
{
    SimulatedApplication* application = GetSharedApplication();
    if (application == nullptr)
        return 0;
    // Started on demand by the first query and running until StopDeviceOrientationNotifications,
    // which ShutdownInput calls.
    if (!application->IsGeneratingDeviceOrientationNotifications())
        application->BeginGeneratingDeviceOrientationNotifications();
    return application->GetDeviceOrientation();
}

void StopDeviceOrientationNotifications()
{
    SimulatedApplication* application = GetSharedApplication();
    if (application != nullptr && application->IsGeneratingDeviceOrientationNotifications())
        application->EndGeneratingDeviceOrientationNotifications();
}

bool IsMultiTouchEnabled()
{
    const SimulatedView* view = GLView();
    return view != nullptr && view->multipleTouchEnabled;
}

void SetMultiTouchEnabled(bool enabled)
{
    if (SimulatedView* view = GLView())
        view->multipleTouchEnabled = enabled;
}

void PlatformInputReset()
{
}

void PlatformInputResume()
{
}
