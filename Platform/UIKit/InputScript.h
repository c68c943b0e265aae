#pragma once

#include <map>
#include <string>
#include <vector>

class SimulatedApplication;
class SimulatedTouchScreen;
struct SimulatedTouch;

// What the player's input script feeds the simulated device: one line per event,
// "<frame> <kind> <values...>", '#' starting a comment. Events reach the device through the
// paths the platform uses (the touch screen, the accelerometer delegate, the motion and location
// hardware, the application's lifecycle calls, the system keyboard) at the start of their frame.
enum InputScriptEventKind
{
    kInputTouchBegan,
    kInputTouchMoved,
    kInputTouchStationary,
    kInputTouchEnded,
    kInputTouchCancelled,
    kInputAccelerometer,
    kInputGyroRotationRate,
    kInputGyroRotationRateUnbiased,
    kInputGyroAttitude,
    kInputGyroGravity,
    kInputGyroUserAcceleration,
    kInputLocation,
    kInputHeading,
    kInputPause,
    kInputResume,
    kInputMemoryWarning,
    kInputKeyboardText,
    kInputKeyboardDone,
};

struct InputScriptEvent
{
    long frame = 0;
    int kind = kInputPause;
    int finger = -1; // touches only
    // Touch x, y in view points (origin top-left); accelerometer x, y, z in g; rotation rates
    // x, y, z in radians a second; attitude quaternion x, y, z, w; gravity and user acceleration
    // x, y, z in g; location latitude, longitude, altitude, horizontal and vertical accuracy;
    // heading magnetic and true degrees, raw magnetometer x, y, z.
    double values[5] = {};
    // Keyboard text: what replaces the text of the responder the keyboard serves.
    std::string text;
    // The script's line, for what delivery logs.
    int line = 0;
};

class InputScript
{
public:
    // Replaces the events with the text's; false with "line N: reason" (nothing kept) for a line
    // that is not an event, a frame before the previous line's, or a finger used while it is not
    // down (or put down twice).
    bool Parse(const std::string& text, std::string& error);
    // Parse of the file's text; the error names the file.
    bool Load(const std::string& path, std::string& error);

    const std::vector<InputScriptEvent>& GetEvents() const { return m_Events; }
    bool IsFinished() const { return m_Next >= m_Events.size(); }

    // Hands every event up to the frame that has not been delivered yet to the device, in file
    // order. Touch and accelerometer events carry the run loop's time, location and heading
    // events the wall clock's seconds since 1970.
    void DeliverThrough(long frame, SimulatedApplication& application, SimulatedTouchScreen& screen);

private:
    void Deliver(const InputScriptEvent& event, SimulatedApplication& application, SimulatedTouchScreen& screen);

    std::vector<InputScriptEvent> m_Events;
    size_t m_Next = 0;
    // The script's finger ids of the touches it holds down.
    std::map<int, const SimulatedTouch*> m_Fingers;
};
