#pragma once
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class Texture;
class TextMeshGenerator2;

// Hears every textured rectangle and text the GUI styles draw, before it reaches the device
// (tests check what a style drew where). None is set in the player.
class GUIDrawRecorder
{
public:
    virtual ~GUIDrawRecorder() = default;
    virtual void Quad(const Rectf& rect, Texture* texture, const ColorRGBA& color) = 0;
    virtual void Text(const Rectf& rect, TextMeshGenerator2& generator, const ColorRGBA& color) = 0;
};

// Null stops recording.
void SetGUIDrawRecorder(GUIDrawRecorder* recorder);
