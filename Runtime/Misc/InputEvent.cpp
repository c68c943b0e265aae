/*
 * Manages the heap-allocated command name that an input event owns; the other fields are plain
 * values. Copying duplicates the text through CopyName, while moving takes the pointer and leaves
 * null behind. No two events therefore share a buffer, and each can delete its own.
 */
#include "Runtime/Misc/InputEvent.h"

#include <cstring>
#include <utility>

namespace
{
// Null stays null. The terminating NUL is copied too, so "Copy" takes five bytes.
char* CopyName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    return copy;
}
} // namespace

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount), character(other.character),
      keyCode(other.keyCode), m_CommandName(CopyName(other.m_CommandName))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this != &other)
    {
        // If the allocation throws here, this event still has its old name.
        InputEvent copy(other);
        *this = std::move(copy);
    }
    return *this;
}

InputEvent::InputEvent(InputEvent&& other) noexcept
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount), character(other.character),
      keyCode(other.keyCode), m_CommandName(std::exchange(other.m_CommandName, nullptr))
{
}

InputEvent& InputEvent::operator=(InputEvent&& other) noexcept
{
    if (this != &other)
    {
        delete[] m_CommandName;
        type = other.type;
        mousePosition = other.mousePosition;
        delta = other.delta;
        button = other.button;
        modifiers = other.modifiers;
        pressure = other.pressure;
        clickCount = other.clickCount;
        character = other.character;
        keyCode = other.keyCode;
        m_CommandName = std::exchange(other.m_CommandName, nullptr);
    }
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] m_CommandName;
}

void InputEvent::SetCommandName(const char* name)
{
    // Copied before the old text is deleted, because name may be that very text, as returned by
    // GetCommandName.
    char* copy = CopyName(name);
    delete[] m_CommandName;
    m_CommandName = copy;
}
