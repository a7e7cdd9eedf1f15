#pragma once
#include "Runtime/Math/Random.h"

#include <cstdint>
#include <string>

// What the Application, Random and SystemInfo bindings need of subsystems that fill
// them in later, and the script generator's operations, which other engine parts share.

// Where Application.CaptureScreenshot's request goes: the screenshot writer of the graphics
// side writes the screen as a PNG file at the end of the frame. Until one is installed a
// request is logged once as not available and dropped.
typedef void (*ScreenshotQueueFunction)(const std::string& path);
void SetScreenshotQueue(ScreenshotQueueFunction queue);

// What SystemInfo reports of the graphics side: by default the graphics device's record and
// whether render textures are usable now; a test may install another source (null restores it).
struct ScriptGraphicsCaps
{
    std::string rendererString;
    std::string vendorString;
    std::string rendererVersion;
    int vendorID = 0;
    int rendererID = 0;
    int shaderLevel = 0;
    float videoMemoryMB = 0.0f;
    bool hasVertexPrograms = false;
    bool supportsShadows = false;
    bool supportsRenderTextureFormat[4] = {};
    int imageEffectLevel = 0;
    bool renderTexturesEnabled = false;
};
typedef const ScriptGraphicsCaps& (*ScriptGraphicsCapsFunction)();
void SetScriptGraphicsCapsSource(ScriptGraphicsCapsFunction source);
const ScriptGraphicsCaps& GetScriptGraphicsCaps();

// The one generator of the scripts' Random class, seeded with the calendar time at start-up.
XorshiftRandom& GetScriptRandom();
