// Internal calls of Screen: every one reads or asks the screen manager. Requests for a
// resolution or full-screen state are applied by the screen manager at the end of the frame;
// an orientation is applied at once.
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"

#include <cstdint>
#include <vector>

// The managed Resolution: width, height, refresh rate and a word that is always 0.
struct ManagedResolution
{
    int32_t width;
    int32_t height;
    int32_t refreshRate;
    int32_t reserved;
};
// Screen_get_resolutions hands a run of these records to the managed array as raw memory, so the
// C++ layout must match the managed one word for word. Four 4-byte fields give 16 bytes with no
// padding; a field added on one side only would shift the records after the first.
static_assert(sizeof(ManagedResolution) == 16, "the managed Resolution is four 32-bit words");
TOLVU_MANAGED_STRUCT(ManagedResolution, "TolvuEngine.Resolution");

namespace
{
// The single place where the engine's record becomes the managed one; the current resolution and
// the list both go through it, so they fill the fields alike.
ManagedResolution ToManaged(const ScreenManager::Resolution& resolution)
{
    return ManagedResolution{resolution.width, resolution.height, resolution.refreshRate, 0};
}

int Screen_get_width() { return GetScreenManager().GetWidth(); }
int Screen_get_height() { return GetScreenManager().GetHeight(); }
// Width in the low 32 bits, height in the high: the layout reads both with one call.
int64_t Screen_GetSize()
{
    const ScreenManager& screen = GetScreenManager();
    const int width = screen.GetWidth();
    const int height = screen.GetHeight();
    // Each half passes through uint32_t first, since a negative width widened directly would fill
    // the high half with ones and spoil the height. For 1920 by 1080 the result is 1080 *
    // 4294967296 + 1920 = 4638564681600.
    return int64_t(uint64_t(uint32_t(width)) | (uint64_t(uint32_t(height)) << 32));
}
ManagedResolution Screen_get_currentResolution() { return ToManaged(GetScreenManager().GetCurrentResolution()); }

MonoArray* Screen_get_resolutions()
{
    // Held in a local, so the reserve and the loop work on one and the same list.
    const std::vector<ScreenManager::Resolution> supported = GetScreenManager().GetResolutions();
    std::vector<ManagedResolution> records;
    records.reserve(supported.size());
    for (const ScreenManager::Resolution& resolution : supported)
        records.push_back(ToManaged(resolution));
    // An empty list gives a count of 0, and records.data() may then be null. The records
    // themselves end with this function.
    return CreateManagedArrayCopy(records.data(), int(records.size()), GetMonoManager().GetCommonClasses().resolution);
}

void Screen_SetResolution(int width, int height, bool fullscreen, int preferredRefreshRate)
{
    // The four values go on as the script gave them; which sizes and refresh rates are acceptable
    // is for the screen manager to decide.
    GetScreenManager().RequestResolution(width, height, fullscreen, preferredRefreshRate);
}

bool Screen_get_fullScreen() { return GetScreenManager().IsFullScreen(); }
void Screen_set_fullScreen(bool value) { GetScreenManager().RequestSetFullscreen(value); }
bool Screen_get_showCursor() { return GetScreenManager().GetShowCursor(); }
void Screen_set_showCursor(bool value) { GetScreenManager().SetShowCursor(value); }
bool Screen_get_lockCursor() { return GetScreenManager().GetLockCursor(); }
void Screen_set_lockCursor(bool value) { GetScreenManager().SetLockCursor(value); }
// Crosses as a plain int, while the managed property is declared as ScreenOrientation, so the
// numbers of both sides have to agree.
int Screen_get_orientation() { return GetScreenManager().GetScreenOrientation(); }
void Screen_set_orientation(int value) { GetScreenManager().SetScreenOrientation(value); }

// The bit is a template argument because a property getter has no parameter to carry it; each bit
// thus gets a function of its own for the table.
template <int Bit>
bool Screen_GetAutorotation()
{
    // With a mask of 5, Bit 4 gives 4 and so true, while Bit 2 gives 0 and so false.
    return (GetScreenManager().GetAutorotationMask() & Bit) != 0;
}
template <int Bit>
void Screen_SetAutorotation(bool value)
{
    GetScreenManager().SetAllowedAutorotation(Bit, value);
}

// One name builds both the managed strings and the C++ function names: fullScreen gives
// "get_fullScreen" with Screen_get_fullScreen, and the same for set. Both functions must exist,
// and the type text has to fit what they take and return.
#define SCREEN_PROPERTY(name, Type)                                                          \
    TOLVU_INTERNAL_CALL("get_" #name, "public static extern " Type " " #name, Screen_get_##name), \
        TOLVU_INTERNAL_CALL("set_" #name, "public static extern " Type " " #name, Screen_set_##name)
// Here the name reaches only the managed strings and the bit alone picks the function, so a name
// paired with another direction's bit would still compile.
#define SCREEN_AUTOROTATION(name, bit)                                                                    \
    TOLVU_INTERNAL_CALL("get_" #name, "public static extern bool " #name, Screen_GetAutorotation<bit>),    \
        TOLVU_INTERNAL_CALL("set_" #name, "public static extern bool " #name, Screen_SetAutorotation<bit>)

// The first entry names the managed class, and the rest are its members. The declaration text and
// the C++ signature have to agree, as with long and the int64_t of Screen_GetSize.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Screen", "public sealed partial class Screen"),
    // Raw: read every layout pass.
    TOLVU_RAW_INTERNAL_CALL("get_width", "public static extern int width", Screen_get_width),
    TOLVU_RAW_INTERNAL_CALL("get_height", "public static extern int height", Screen_get_height),
    TOLVU_RAW_INTERNAL_CALL("Internal_GetSize", "internal static extern long Internal_GetSize()", Screen_GetSize),
    TOLVU_INTERNAL_CALL("get_currentResolution", "public static extern Resolution currentResolution",
                        Screen_get_currentResolution),
    TOLVU_INTERNAL_CALL("get_resolutions", "public static extern Resolution[] resolutions", Screen_get_resolutions),
    TOLVU_INTERNAL_CALL("SetResolution",
                        "public static extern void SetResolution(int width, int height, bool fullscreen, int "
                        "preferredRefreshRate)",
                        Screen_SetResolution),
    SCREEN_PROPERTY(fullScreen, "bool"),
    SCREEN_PROPERTY(showCursor, "bool"),
    SCREEN_PROPERTY(lockCursor, "bool"),
    SCREEN_PROPERTY(orientation, "ScreenOrientation"),
    SCREEN_AUTOROTATION(autorotateToPortrait, kAutorotateToPortrait),
    SCREEN_AUTOROTATION(autorotateToPortraitUpsideDown, kAutorotateToPortraitUpsideDown),
    SCREEN_AUTOROTATION(autorotateToLandscapeLeft, kAutorotateToLandscapeLeft),
    SCREEN_AUTOROTATION(autorotateToLandscapeRight, kAutorotateToLandscapeRight),
};

#undef SCREEN_PROPERTY
#undef SCREEN_AUTOROTATION
} // namespace

TOLVU_BINDING_TABLE(Screen, kEntries)
