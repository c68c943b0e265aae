/*
 * Turns the frame's touches into mouse state in the InputManager, then into mouse events for the
 * GUI manager. UpdateMouseFromTouches writes buttons, position and delta first and runs the event
 * step last, because that step reads them back from the InputManager. A static state keeps the
 * previous touch count, average and button states, from which changes are detected.
 */
#include "Runtime/Input/MouseFromTouches.h"

#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/InputEvent.h"

#include <algorithm>

namespace
{
constexpr int kEmulatedButtons = 3;

struct MouseEmulationState
{
    int previousActiveCount = 0;
    Vector2f lastAverage = Vector2f(0.0f, 0.0f);
    bool button0Down = false;
    bool button1Down = false;
};

MouseEmulationState& State()
{
    static MouseEmulationState state;
    return state;
}

void Queue(const InputEvent& event)
{
    if (GUIManager* gui = GetGUIManagerPtr())
        gui->QueueEvent(event);
}
} // namespace

void UpdateMouseFromTouches()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    MouseEmulationState& state = State();

    const int active = GetActiveTouchCount();
    for (int k = 0; k < kEmulatedButtons; ++k)
    {
        // Repeating a press each frame makes no new edge in SetKeyState. Going from three touches
        // to one keeps button 0 and releases 1 and 2. Zero after zero writes nothing, so buttons
        // set by another source are left alone.
        if (active > k)
            input->SetKeyState(InputManager::kMouseButton0 + k, true);
        else if (state.previousActiveCount > k)
            input->SetKeyState(InputManager::kMouseButton0 + k, false);
    }
    state.previousActiveCount = active;

    const int shown = GetTouchCount();
    if (shown > 0)
    {
        Vector2f sum(0.0f, 0.0f);
        int summed = 0;
        Touch touch;
        for (int i = 0; i < shown; ++i)
        {
            if (!GetTouch(i, touch))
                continue;
            sum = sum + touch.position;
            ++summed;
        }
        // The divisor is the number of touches actually read, not the reported count. With none
        // read, the last position stays and a division by zero is avoided.
        if (summed > 0)
        {
            const Vector2f average(sum.x / summed, sum.y / summed);
            input->SetMousePosition(average);
            input->SetMouseDelta(average - state.lastAverage);
            input->SetScrollWheel(0.0f);
            state.lastAverage = average;
        }
    }
    QueueMouseEventsFromTouches();
}

void QueueMouseEventsFromTouches()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    MouseEmulationState& state = State();

    const Vector2f delta = input->GetMouseDelta();
    const float scroll = input->GetScrollWheel();
    // The squared length is compared, so movement of about 0.001 or less queues nothing.
    if (delta.x * delta.x + delta.y * delta.y + scroll * scroll > 0.000001f)
    {
        InputEvent event;
        FillMouseEventFromInput(event);
        event.button = 0;
        event.type = InputEvent::kMouseMove;
        if (input->GetKey(InputManager::kMouseButton0))
            event.type = InputEvent::kMouseDrag;
        if (input->GetKey(InputManager::kMouseButton0 + 1))
        {
            event.type = InputEvent::kMouseDrag;
            event.button |= 1;
        }
        Queue(event);
    }

    const bool button0 = input->GetKey(InputManager::kMouseButton0);
    // GetKey is also true for a press already released this frame, so such a button gets its down
    // event now and its up event once EndFrame has cleared the edge.
    if (button0 != state.button0Down)
    {
        QueueMouseButtonEvent(0, button0);
        state.button0Down = button0;
    }
    const bool button1 = input->GetKey(InputManager::kMouseButton0 + 1);
    if (button1 != state.button1Down)
    {
        QueueMouseButtonEvent(1, button1);
        state.button1Down = button1;
    }
}

void QueueMouseButtonEvent(int button, bool down)
{
    InputEvent event;
    FillMouseEventFromInput(event);
    // Button and type must be set after the fill, which resets the whole event.
    event.button = button;
    event.type = down ? InputEvent::kMouseDown : InputEvent::kMouseUp;
    Queue(event);
}

void FillMouseEventFromInput(InputEvent& event)
{
    event = InputEvent();
    const InputManager* input = GetInputManagerPtr();
    const ScreenManager* screen = GetScreenManagerPtr();
    const Vector2f mouse = input ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    const float height = screen ? static_cast<float>(screen->GetHeight()) : 0.0f;
    // Flips y: at a screen height of 1000, a mouse y of 300 becomes 700.
    event.mousePosition = Vector2f(mouse.x, height - mouse.y);
    event.pressure = 1.0f;
    event.clickCount = 1;
    const int active = GetActiveTouchCount();
    Touch touch;
    for (int i = 0; i < active; ++i)
        if (GetTouch(i, touch))
            event.clickCount = std::max(event.clickCount, touch.tapCount);
}

void ResetMouseFromTouchesForNewRun()
{
    // Buttons held in the InputManager are not released here; its own ResetInputState does that.
    State() = MouseEmulationState();
}
