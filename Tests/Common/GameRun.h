#pragma once
// Support for player runs of the game's scripts (Managed/Game): where an input script must
// put a touch for scripts to see it at a given screen pixel.

#include <string>
#include <vector>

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

// Every menu camera stands 10 units before the items' plane with a vertical view of 60
// degrees over 320 pixels: a unit there is 160 / (10 tan 30) pixels from the screen's middle.
constexpr float kMenuPixelsPerUnit = 160.0f / 5.7735027f;
inline float MenuScreenX(float worldX) { return 240 + worldX * kMenuPixelsPerUnit; }
inline float MenuScreenY(float worldY) { return 160 + worldY * kMenuPixelsPerUnit; }

// One touch event of an input script, at a screen pixel of the game's screen.
struct ScreenTouch
{
    int frame;
    int finger;
    const char* phase;
    float x, y;
};

class PlayerBundle;
struct CommandRun;

// Runs the game bundle for the frames with the touches: writes the scene's name into
// "<file>" in the bundle folder (for a probe of the first scene to go to it) and the touches
// as an input script beside the bundle.
CommandRun RunGameScene(const PlayerBundle& bundle, const std::string& folder, const std::string& file,
                        const std::string& scene, const std::vector<ScreenTouch>& touches, int frames);
