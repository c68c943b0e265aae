#pragma once

#include "Platform/UIKit/SimulatedViews.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

// The simulated touch screen: fingers that go down, move and lift on the GL view, delivered as
// the platform delivers touch events. Main thread only.

enum SimulatedTouchPhase
{
    kSimulatedTouchBegan = 0,
    kSimulatedTouchMoved = 1,
    kSimulatedTouchStationary = 2,
    kSimulatedTouchEnded = 3,
    kSimulatedTouchCancelled = 4,
};

// One platform touch; its address is its identity for the whole life of the finger.
struct SimulatedTouch
{
    int phase = kSimulatedTouchBegan;
    int tapCount = 1;
    double timestamp = 0.0;
    // In view points, origin at the top-left of the view.
    SimulatedPoint location;
    SimulatedPoint previousLocation;
};

// The most fingers the device's screen tracks at once (the tablet's figure; the phone's is 5).
// Every event carries all touches down, so input scripts keep within it.
constexpr size_t kSimulatedMaxTouchesDown = 11;

// A set of touches in its enumeration order.
using SimulatedTouchSet = std::vector<const SimulatedTouch*>;

// The view's four touch methods: the touches that changed and every touch of the event.
class TouchResponder
{
public:
    virtual ~TouchResponder() = default;
    virtual void TouchesBegan(const SimulatedTouchSet& touches, const SimulatedTouchSet& allTouches) = 0;
    virtual void TouchesMoved(const SimulatedTouchSet& touches, const SimulatedTouchSet& allTouches) = 0;
    virtual void TouchesEnded(const SimulatedTouchSet& touches, const SimulatedTouchSet& allTouches) = 0;
    virtual void TouchesCancelled(const SimulatedTouchSet& touches, const SimulatedTouchSet& allTouches) = 0;
};

// Fingers on the screen. Each call delivers one event with the one changed touch to the
// responder (nothing without one). A lifted touch stays allocated for a while after its event,
// so an input layer that still holds it never sees its address reused by the next finger.
class SimulatedTouchScreen
{
public:
    void SetResponder(TouchResponder* responder) { m_Responder = responder; }
    TouchResponder* GetResponder() const { return m_Responder; }

    // The new finger, or null when the point is not a number.
    const SimulatedTouch* Begin(float x, float y, double timestamp, int tapCount = 1);
    // False for a touch that is not down.
    bool Move(const SimulatedTouch* touch, float x, float y, double timestamp);
    bool Stay(const SimulatedTouch* touch, double timestamp);
    bool End(const SimulatedTouch* touch, double timestamp);
    bool Cancel(const SimulatedTouch* touch, double timestamp);

    // The touches that are down, in the order they went down.
    SimulatedTouchSet GetTouchesDown() const;
    size_t GetTouchDownCount() const { return m_Down.size(); }

private:
    SimulatedTouch* FindDown(const SimulatedTouch* touch);
    bool Lift(const SimulatedTouch* touch, double timestamp, int phase);
    void Deliver(int phase, const SimulatedTouch& touch, const SimulatedTouchSet& allTouches);

    TouchResponder* m_Responder = nullptr;
    std::vector<std::unique_ptr<SimulatedTouch>> m_Down;
    std::deque<std::unique_ptr<SimulatedTouch>> m_Lifted;
};

// The device's touch screen.
SimulatedTouchScreen& GetSimulatedTouchScreen();
