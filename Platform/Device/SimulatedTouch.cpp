/*
 * Keeps the fingers that are down in a list ordered by arrival and turns each change into one
 * responder event. Begin adds a touch, Move and Stay update it in place, and End and Cancel share
 * Lift, which takes it off the list. Each of them updates the touch first and then calls Deliver,
 * so the responder reads the new state. Touches are heap objects owned by the screen, and callers
 * name them by address.
 */
#include "Platform/Device/SimulatedTouch.h"

#include <algorithm>
#include <cmath>

namespace
{
// Lifted touches kept alive; far more than the input layer's sixteen slots.
constexpr size_t kLiftedTouchesKept = 64;
} // namespace

SimulatedTouchScreen& GetSimulatedTouchScreen()
{
    static SimulatedTouchScreen screen;
    return screen;
}

const SimulatedTouch* SimulatedTouchScreen::Begin(float x, float y, double timestamp, int tapCount)
{
    // Checked before anything is created, so a rejected point leaves no touch and sends no event.
    // Infinite values pass.
    if (std::isnan(x) || std::isnan(y))
        return nullptr;
    auto touch = std::make_unique<SimulatedTouch>();
    touch->phase = kSimulatedTouchBegan;
    touch->tapCount = tapCount;
    touch->timestamp = timestamp;
    touch->location = SimulatedPoint{x, y};
    touch->previousLocation = touch->location;
    // The raw pointer stays valid after the move into m_Down: ownership changes, the object's
    // address does not.
    SimulatedTouch* began = touch.get();
    m_Down.push_back(std::move(touch));
    Deliver(kSimulatedTouchBegan, *began, GetTouchesDown());
    return began;
}

bool SimulatedTouchScreen::Move(const SimulatedTouch* touch, float x, float y, double timestamp)
{
    SimulatedTouch* down = FindDown(touch);
    if (down == nullptr || std::isnan(x) || std::isnan(y))
        return false;
    down->phase = kSimulatedTouchMoved;
    down->timestamp = timestamp;
    // The order matters: the old location must be saved before it is overwritten.
    down->previousLocation = down->location;
    down->location = SimulatedPoint{x, y};
    Deliver(kSimulatedTouchMoved, *down, GetTouchesDown());
    return true;
}

bool SimulatedTouchScreen::Stay(const SimulatedTouch* touch, double timestamp)
{
    SimulatedTouch* down = FindDown(touch);
    if (down == nullptr)
        return false;
    down->phase = kSimulatedTouchStationary;
    down->timestamp = timestamp;
    down->previousLocation = down->location;
    // The touch carries the stationary phase but the event goes out as moved. Passing the
    // stationary phase to Deliver would reach its default case and report a cancel.
    Deliver(kSimulatedTouchMoved, *down, GetTouchesDown());
    return true;
}

bool SimulatedTouchScreen::End(const SimulatedTouch* touch, double timestamp)
{
    return Lift(touch, timestamp, kSimulatedTouchEnded);
}

bool SimulatedTouchScreen::Cancel(const SimulatedTouch* touch, double timestamp)
{
    return Lift(touch, timestamp, kSimulatedTouchCancelled);
}

SimulatedTouchSet SimulatedTouchScreen::GetTouchesDown() const
{
    SimulatedTouchSet set;
    set.reserve(m_Down.size());
    for (const std::unique_ptr<SimulatedTouch>& touch : m_Down)
        set.push_back(touch.get());
    return set;
}

SimulatedTouch* SimulatedTouchScreen::FindDown(const SimulatedTouch* touch)
{
    // Compares addresses without reading through the argument, so a null or long-gone pointer just
    // finds nothing.
    for (const std::unique_ptr<SimulatedTouch>& down : m_Down)
        if (down.get() == touch)
            return down.get();
    return nullptr;
}

// The lifted touch is still part of its own event's touches, as on the platform.
bool SimulatedTouchScreen::Lift(const SimulatedTouch* touch, double timestamp, int phase)
{
    auto found = std::find_if(m_Down.begin(), m_Down.end(),
                              [touch](const std::unique_ptr<SimulatedTouch>& down) { return down.get() == touch; });
    if (found == m_Down.end())
        return false;
    // Bound to the touch itself, not to the list slot, so it survives the move and the erase
    // below.
    SimulatedTouch& lifted = **found;
    lifted.phase = phase;
    lifted.timestamp = timestamp;
    lifted.previousLocation = lifted.location;
    // Taken before the erase, otherwise the lifted touch would be missing from its own event.
    const SimulatedTouchSet allTouches = GetTouchesDown();
    m_Lifted.push_back(std::move(*found));
    m_Down.erase(found);
    // The oldest goes first: the 65th lift frees the first lifted touch. The touch being lifted
    // now sits at the back and stays alive for the event below.
    if (m_Lifted.size() > kLiftedTouchesKept)
        m_Lifted.pop_front();
    // By now the touch is off the list, so a responder that asks for the touches down no longer
    // sees it.
    Deliver(phase, lifted, allTouches);
    return true;
}

void SimulatedTouchScreen::Deliver(int phase, const SimulatedTouch& touch, const SimulatedTouchSet& allTouches)
{
    if (m_Responder == nullptr)
        return;
    const SimulatedTouchSet touches{&touch};
    switch (phase)
    {
    case kSimulatedTouchBegan: m_Responder->TouchesBegan(touches, allTouches); break;
    case kSimulatedTouchMoved: m_Responder->TouchesMoved(touches, allTouches); break;
    case kSimulatedTouchEnded: m_Responder->TouchesEnded(touches, allTouches); break;
    default: m_Responder->TouchesCancelled(touches, allTouches); break;
    }
}
