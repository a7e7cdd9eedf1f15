// tolvu-make-art: draws the game's images (and its quad mesh) into a content folder.
#include "Tools/ArtMaker/ArtMaker.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr,
                     "usage: tolvu-make-art FONT_FILE CONTENT_FOLDER\n"
                     "Draws the game's images into CONTENT_FOLDER/Art (PNG, RGBA) with the text set in\n"
                     "the TrueType FONT_FILE, and writes CONTENT_FOLDER/Meshes/Quad.obj.\n");
        return 2;
    }
    std::string error;
    if (!MakeArt(argv[1], argv[2], error))
    {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
