#pragma once

#include "Runtime/Math/Vector2f.h"

#include <cstdint>

// One input event for the immediate-mode GUI, copied by value; the command name is the event's
// own copy.
class InputEvent
{
public:
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kRepaint = 7,
        kLayout = 8,
        kIgnore = 11,
        kUsed = 12,
    };
    enum Modifiers
    {
        kShift = 1,
    };
    static constexpr uint16_t kTabCharacter = 9;
    static constexpr uint16_t kBackTabCharacter = 25;

    InputEvent() = default;
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    InputEvent(InputEvent&& other) noexcept;
    InputEvent& operator=(InputEvent&& other) noexcept;
    ~InputEvent();

    // Null or a NUL-terminated name; the text is copied.
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return m_CommandName; }

    int type = kMouseDown;
    Vector2f mousePosition = Vector2f(0.0f, 0.0f);
    Vector2f delta = Vector2f(0.0f, 0.0f);
    int button = 0;
    int modifiers = 0;
    float pressure = 0.0f;
    int clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;

private:
    char* m_CommandName = nullptr;
};
