#pragma once
#include "Runtime/Input/ScreenManager.h"

// The rectangle of the screen the game renders into, in pixels. The render manager will
// own it; until it installs its source, the whole screen as the screen manager knows it.
typedef ScreenRect (*RenderWindowRectSource)();
void SetRenderWindowRectSource(RenderWindowRectSource source);  // null: the whole screen
ScreenRect GetRenderWindowRect();
