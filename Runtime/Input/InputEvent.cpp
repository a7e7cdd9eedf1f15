/*
 * Gives an input event value semantics over the one heap block it owns, its command name. Copying,
 * assigning and SetCommandName each duplicate the string, so no two events share a pointer and
 * each destructor frees its own.
 */
#include "Runtime/Input/InputEvent.h"

#include <cstring>

char* DuplicateCommandName(const char* name)
{
    if (!name)
        return nullptr;
    // One extra byte for the terminator, which memcpy then copies along with the text.
    size_t size = std::strlen(name) + 1;
    char* copy = new char[size];
    std::memcpy(copy, name, size);
    return copy;
}

InputEvent::InputEvent()
    : type(kIgnore), mousePosition{0.0f, 0.0f}, delta{0.0f, 0.0f}, button(0), modifiers(0), pressure(0.0f),
      clickCount(0), character(0), keyCode(0), commandName(nullptr)
{
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition{other.mousePosition[0], other.mousePosition[1]},
      delta{other.delta[0], other.delta[1]}, button(other.button), modifiers(other.modifiers),
      pressure(other.pressure), clickCount(other.clickCount), character(other.character), keyCode(other.keyCode),
      commandName(DuplicateCommandName(other.commandName))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    // Copy first so that a failed allocation leaves this event as it was.
    char* command = DuplicateCommandName(other.commandName);
    delete[] commandName;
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
    keyCode = other.keyCode;
    commandName = command;
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] commandName;
}

void InputEvent::SetCommandName(const char* name)
{
    // Duplicated before the old name is freed, so name may point into this event's own command
    // name, and a failed allocation leaves the old name in place.
    char* command = DuplicateCommandName(name);
    delete[] commandName;
    commandName = command;
}
