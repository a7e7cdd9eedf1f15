#include "Runtime/Input/InputEvent.h"

#include <cstring>

namespace
{
char* DuplicateString(const char* s)
{
    if (!s)
        return nullptr;
    size_t size = std::strlen(s) + 1;
    char* copy = new char[size];
    std::memcpy(copy, s, size);
    return copy;
}
}

InputEvent::InputEvent()
    : type(kIgnore), mousePosition{0.0f, 0.0f}, delta{0.0f, 0.0f}, button(0), modifiers(0), pressure(0.0f),
      clickCount(0), character(0), keycode(0), commandString(nullptr)
{
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition{other.mousePosition[0], other.mousePosition[1]},
      delta{other.delta[0], other.delta[1]}, button(other.button), modifiers(other.modifiers),
      pressure(other.pressure), clickCount(other.clickCount), character(other.character), keycode(other.keycode),
      commandString(DuplicateString(other.commandString))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    // Copy first so that a failed allocation leaves this event as it was.
    char* command = DuplicateString(other.commandString);
    delete[] commandString;
    type = other.type;
    mousePosition[0] = other.mousePosition[0];
    mousePosition[1] = other.mousePosition[1];
    delta[0] = other.delta[0];
    delta[1] = other.delta[1];
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keycode = other.keycode;
    commandString = command;
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] commandString;
}

void InputEvent::SetCommandString(const char* name)
{
    char* command = DuplicateString(name);
    delete[] commandString;
    commandString = command;
}
