#pragma once

// Fills the player's entries that the graphics device answers: the frame's present,
// statistics reset, begin and end and the device check; the device's creation at
// start-up, the screen's framebuffer and the statistics clock; the state reset after a
// load. Until the render loop exists its screen-camera entry, when still empty, clears the
// screen to the colour a frame without cameras shows.
void InstallGraphicsDevice();

// What a frame without any camera shows.
extern const float kNoCameraBackgroundColor[4];
