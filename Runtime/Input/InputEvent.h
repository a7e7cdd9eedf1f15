#pragma once
#include <cstdint>

// One GUI input event: what the touch layer's emulated mouse hands to the GUI
// manager's queue, and what the GUI passes deliver to behaviours.
struct InputEvent
{
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kRepaint = 7,
        kIgnore = 11
    };

    int32_t type;
    float mousePosition[2]; // y measured from the top of the screen
    float delta[2];
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keycode;
    char* commandString; // owned, NUL-terminated, or null

    // An ignored event with every other field zero.
    InputEvent();
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    const char* GetCommandString() const { return commandString; }
    // Replaces the command name with a copy of name (null clears it).
    void SetCommandString(const char* name);
};
