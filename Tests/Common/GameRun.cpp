#include "Common/GameRun.h"

// The input layer maps a window point (wx, wy) to a screen pixel by orientation:
// portrait (wx, h - wy); upside down (w - wx, wy); landscape left (wy, wx); landscape
// right (w - wy, h - wx). Each is undone here.
WindowPoint ScreenPixelToWindowPoint(float x, float y, int orientation, int screenWidth, int screenHeight)
{
    const float w = float(screenWidth), h = float(screenHeight);
    switch (orientation)
    {
    case 1:
        return {x, h - y};
    case 2:
        return {w - x, y};
    case 3:
        return {y, x};
    default:
        return {h - y, w - x};
    }
}

WindowPoint GameScreenPixelToWindowPoint(float x, float y)
{
    return ScreenPixelToWindowPoint(x, y, kGameScreenOrientation, kGameScreenWidth, kGameScreenHeight);
}
