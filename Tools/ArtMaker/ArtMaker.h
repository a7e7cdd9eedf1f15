#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The game's own images, drawn by code: the heads-up buttons, the pause button, the
// trajectory dot, the menu faces and the tiles of the level pieces. Text is set in glyphs
// that the data builder's font bake renders, so the images use the game's font.

struct ArtImage
{
    std::string name;  // the file name below "Art", such as "Hud/ActionButton.png"
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // straight alpha, rows from the top
};

// Draws every image; false with the reason when the font cannot be baked.
bool DrawArt(const std::string& fontFile, std::vector<ArtImage>& images, std::string& error);

// Writes the images into outputFolder/Art and the quad mesh into outputFolder/Meshes, the
// folders made when missing; false with the reason.
bool MakeArt(const std::string& fontFile, const std::string& outputFolder, std::string& error);

// The quad the game's flat pieces and menu faces are drawn on, as a Wavefront OBJ source:
// one unit square in the xy plane, facing the camera that looks along +z.
extern const char* const kQuadMeshSource;
