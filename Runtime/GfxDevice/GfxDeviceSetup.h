#pragma once

// Fills the player's entries that the graphics device answers: the frame's present,
// statistics reset, begin and end and the device check; the device made (and made
// global) when the window surface asks for it, the screen's framebuffer and the
// statistics clock; the state reset after a load. Until the render loop exists its
// screen-camera entry, when still empty, clears the screen to the colour a frame without
// cameras shows. It sits with the player's loading code, the floor that sees the hooks.
//
// The frame is shown by the window surface, a floor above: the program also calls
// SetGfxDevicePresentFunction(&EnginePresentFrame) (GfxDevice.h, WindowSurface.h).
void InstallGraphicsDevice();

// What a frame without any camera shows.
extern const float kNoCameraBackgroundColor[4];
