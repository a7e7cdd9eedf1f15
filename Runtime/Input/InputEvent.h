#pragma once
#include <cstddef>
#include <cstdint>

// One GUI input event: what the touch layer's emulated mouse hands to the GUI manager's
// queue, and what the GUI passes deliver to behaviours. The managed Event holds exactly these
// bytes after its object header, so the layout is binding (the command name is a whole
// pointer on this machine, hence 48 bytes and not the 44 of a 32-bit build).
struct InputEvent
{
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kDragUpdated = 9,
        kDragPerform = 10,
        kIgnore = 11,
        kUsed = 12
    };

    enum Modifiers
    {
        kShift = 1,
        kControl = 2,
        kAlt = 4,
        kCommand = 8,
        kModifier16 = 16,
        kModifier32 = 32,
        kFunctionKey = 64
    };

    int32_t type;
    float mousePosition[2]; // y measured down from the top of the screen
    float delta[2];         // movement since the previous event, or the scroll amount
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    int16_t keyCode;
    char* commandName; // owned, NUL-terminated, or null

    // An ignored event with every other field zero.
    InputEvent();
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    const char* GetCommandName() const { return commandName; }
    // Replaces the command name with a copy of name (null clears it).
    void SetCommandName(const char* name);
};

static_assert(offsetof(InputEvent, type) == 0 && offsetof(InputEvent, mousePosition) == 4 &&
                  offsetof(InputEvent, delta) == 12 && offsetof(InputEvent, button) == 20 &&
                  offsetof(InputEvent, modifiers) == 24 && offsetof(InputEvent, pressure) == 28 &&
                  offsetof(InputEvent, clickCount) == 32 && offsetof(InputEvent, character) == 36 &&
                  offsetof(InputEvent, keyCode) == 38 && offsetof(InputEvent, commandName) == 40,
              "the managed Event reads these offsets");
static_assert(sizeof(InputEvent) == 48, "the managed Event holds 48 bytes after its header");

// A heap copy of a command name (length + 1 bytes, freed with delete[]); null stays null.
char* DuplicateCommandName(const char* name);
