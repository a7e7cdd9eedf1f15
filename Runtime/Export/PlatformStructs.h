#pragma once
// The platform layer's records that internal calls return, each under the managed value
// type of the same layout. The Input and the older iPhoneInput classes give the same
// records under different managed names, hence one record type per managed name.
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneLocation.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Mono/ScriptingStructs.h"

#include <cstddef>
#include <cstdint>

struct TouchRecord : Touch
{
};
struct iPhoneTouchRecord : Touch
{
};
struct AccelerationEventRecord : AccelerationEvent
{
};
struct iPhoneAccelerationEventRecord : AccelerationEvent
{
};

// The touch or acceleration event at index, as the record its managed class takes; an index
// out of range raises "Index out of bounds." in the script.
template<class Record>
Record CheckedTouch(int index)
{
    Record touch = {};
    if (index < 0 || index >= GetActiveTouchCount())
    {
        RaiseTolvuException("Index out of bounds.");
        return touch;
    }
    if (!GetTouch(index, touch))
        RaiseTolvuException("Internal error.");
    return touch;
}

template<class Record>
Record CheckedAccelerationEvent(int index)
{
    Record event = {};
    if (index < 0 || index >= GetAccelerationEventCount())
    {
        RaiseTolvuException("Index out of bounds.");
        return event;
    }
    GetAccelerationEvent(index, event);
    return event;
}

// What the managed keyboard constructor passes: two strings, then the keyboard type and
// four flags (0 or 1).
struct KeyboardConstructorArguments
{
    MonoString* text;
    MonoString* textPlaceholder;
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

TOLVU_MANAGED_STRUCT(TouchRecord, "TolvuEngine.Touch");
TOLVU_MANAGED_STRUCT(iPhoneTouchRecord, "TolvuEngine.iPhoneTouch");
TOLVU_MANAGED_STRUCT(AccelerationEventRecord, "TolvuEngine.AccelerationEvent");
TOLVU_MANAGED_STRUCT(iPhoneAccelerationEventRecord, "TolvuEngine.iPhoneAccelerationEvent");
TOLVU_MANAGED_STRUCT(LocationInfo, "TolvuEngine.LocationInfo");
TOLVU_MANAGED_STRUCT(KeyboardConstructorArguments, "TolvuEngine.iPhoneKeyboard_InternalConstructorHelperArguments");

static_assert(sizeof(TouchRecord) == 32 && sizeof(AccelerationEventRecord) == 16, "records keep their layouts");
static_assert(offsetof(KeyboardConstructorArguments, keyboardType) == 2 * sizeof(void*),
              "the flags follow the two string references");
