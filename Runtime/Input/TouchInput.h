#pragma once

#include "Platform/Device/SimulatedTouch.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"

#include <type_traits>

class SimulatedView;

// The touches and accelerometer samples of the current input frame, filled by the view's touch
// methods and the accelerometer delegate between frames and closed by UpdateTouchFrame before
// each player loop. Main thread only.

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

constexpr int kMaxTouchSlots = 16;

// One finger as scripts see it, in the managed Touch's layout; fingerId is its slot (0 to 15).
struct Touch
{
    int fingerId = 0;
    Vector2f position;      // pixels, origin bottom-left
    Vector2f deltaPosition; // since the start of the frame the slot was last updated in
    float deltaTime = 0.0f;
    int tapCount = 0;
    int phase = kTouchBegan;
};
static_assert(sizeof(Touch) == 32 && std::is_standard_layout_v<Touch>);

// One accelerometer sample; deltaTime is the time since the sample before it (0 for the first).
struct Acceleration
{
    Vector3f acc = Vector3f(0.0f, 0.0f, 0.0f);
    float deltaTime = 0.0f;
};

// Where touch input finds the shell's GL view and the content scale applied to it. The default
// reads the running shell; without a view the scale is 1 and the view services do nothing.
struct TouchInputView
{
    SimulatedView* (*glView)() = nullptr;
    float (*screenScale)() = nullptr;
};
void SetTouchInputView(const TouchInputView& view);
// Puts the default back.
void ResetTouchInputView();

// One platform touch event: the touches that changed and every touch of the event.
void ProcessTouches(const SimulatedTouchSet& touches, const SimulatedTouchSet& allTouches);
// Once per frame before the player loop: deferred ends, stationary touches, the frame counter,
// then the emulated mouse.
void UpdateTouchFrame();

// The touches shown this frame.
int GetTouchCount();
// The index-th touch shown this frame, in slot order; false when there is none.
bool GetTouch(int index, Touch& touch);
// Touches that are down and neither ended nor cancelled, whatever frame they belong to.
int GetActiveTouchCount();
unsigned GetInputFrameCounter();

void ResetTouches();
// Engine start: frame counter 1, no touches, no acceleration.
void InitInput();
// Player shutdown: no touches, no acceleration, orientation notifications stopped.
void ShutdownInput();

// A sample of the accelerometer delegate; timestamp in seconds of the platform clock.
void AddAccelerationSample(float x, float y, float z, double timestamp);
// The samples of the last interval between frames in which any arrived.
int GetAccelerationEventCount();
// False when there is no such sample.
bool GetAccelerationEvent(int index, Acceleration& acceleration);
Vector3f GetCurrentAcceleration();
// Empties the batch and zeroes the current acceleration; the last sample time stays.
void ResetAcceleration();

// The platform's device orientation code (0 unknown to 6 face down); turns orientation
// notifications on first. 0 without a running application.
int GetDeviceOrientation();
void StopDeviceOrientationNotifications();

// The GL view's multiple-touch setting: false, and setting does nothing, while there is no view.
bool IsMultiTouchEnabled();
void SetMultiTouchEnabled(bool enabled);

// Nothing to reset or resume on this device.
void PlatformInputReset();
void PlatformInputResume();
