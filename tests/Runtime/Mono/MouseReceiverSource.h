#pragma once

#include <gtest/gtest.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/Input/InputManager.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"

// A script that traces every mouse message it receives as "name.Message".
inline const char* MouseReceiverSource()
{
    return R"(
using TovakEngine;
public class Receiver : MonoBehaviour
{
    void OnMouseDown() { Trace.Add(name + ".Down"); }
    void OnMouseClick() { Trace.Add(name + ".Click"); }
    void OnMouseUp() { Trace.Add(name + ".Up"); }
    void OnMouseDrag() { Trace.Add(name + ".Drag"); }
    void OnMouseEnter() { Trace.Add(name + ".Enter"); }
    void OnMouseOver() { Trace.Add(name + ".Over"); }
    void OnMouseExit() { Trace.Add(name + ".Exit"); }
}
)";
}

// Frames of the engine assembly's mouse dispatch over loaded receiver scripts.
class MouseFrames
{
public:
    MouseFrames(MonoBehaviourTesting::Scripts& scripts, InputManager& input) : m_Scripts(scripts), m_Input(input)
    {
        MonoClass* sender =
            mono_class_from_name(scripts.Player().Manager().GetEngineImage(), "TovakEngine", "MouseEventSender");
        m_SendEvents = sender != nullptr ? mono_class_get_method_from_name(sender, "SendEvents", 0) : nullptr;
    }
    bool Ready() const { return m_SendEvents != nullptr; }

    // One frame: the mouse at (x, y) with button 0 held or not, then the dispatch; the messages
    // it sent.
    std::string operator()(float x, float y, bool held)
    {
        m_Input.SetMousePosition(Vector2f(x, y));
        m_Input.SetKeyState(InputManager::kMouseButton0, held);
        MonoObject* exception = nullptr;
        mono_runtime_invoke(m_SendEvents, nullptr, nullptr, &exception);
        if (exception != nullptr)
            mono_print_unhandled_exception(exception);
        EXPECT_EQ(exception, nullptr);
        m_Input.EndFrame();
        return m_Scripts.Trace();
    }

private:
    MonoBehaviourTesting::Scripts& m_Scripts;
    InputManager& m_Input;
    MonoMethod* m_SendEvents = nullptr;
};
