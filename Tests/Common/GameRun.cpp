#include "Common/GameRun.h"
#include "Common/PlayerRun.h"

#include <filesystem>
#include <fstream>
#include <sstream>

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

CommandRun RunGameScene(const PlayerBundle& bundle, const std::string& folder, const std::string& file,
                        const std::string& scene, const std::vector<ScreenTouch>& touches, int frames)
{
    const std::filesystem::path root(folder);
    std::ofstream(root / "bundle" / file) << scene;
    std::ostringstream script;
    for (const ScreenTouch& touch : touches)
    {
        const WindowPoint point = GameScreenPixelToWindowPoint(touch.x, touch.y);
        script << touch.frame << " touch " << touch.finger << ' ' << touch.phase << ' ' << point.x << ' ' << point.y
               << '\n';
    }
    std::ofstream(root / "input.txt") << script.str();
    return bundle.Run(frames, "--input '" + (root / "input.txt").string() + "'");
}
