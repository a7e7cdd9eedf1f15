#pragma once
// Support for player runs of the game's scripts (Managed/Game): where an input script must
// put a touch for scripts to see it at a given screen pixel.

struct WindowPoint
{
    float x = 0, y = 0;
};

// The window point (origin top left, as input scripts give touches) that the input layer
// turns into the screen pixel (x, y) (origin bottom left, as scripts see touches) for the
// screen orientation (1 portrait, 2 upside down, 3 landscape left, 4 landscape right) and
// the screen's size in pixels as scripts see it.
WindowPoint ScreenPixelToWindowPoint(float x, float y, int orientation, int screenWidth, int screenHeight);

// The game's screen: landscape left (its player settings ask for landscape), 480 x 320.
const int kGameScreenOrientation = 3;
const int kGameScreenWidth = 480;
const int kGameScreenHeight = 320;
WindowPoint GameScreenPixelToWindowPoint(float x, float y);
