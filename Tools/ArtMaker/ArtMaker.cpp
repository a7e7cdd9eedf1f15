/*
 * Draws the game's button, menu and tile images on canvases and writes them as PNG files, along
 * with a quad mesh. The images are a table of recipes: each gives a path below Art, a size and a
 * function that paints a fresh canvas, later calls lying over earlier ones. BakedText keeps a
 * font's baked atlas and copies glyphs out of it, so the fonts must be baked before a recipe runs.
 * DrawArt bakes them, runs the recipes in order and collects the pixels in memory; MakeArt writes
 * to disk only once that has succeeded.
 */
#include "Tools/ArtMaker/ArtMaker.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Tools/ArtMaker/Canvas.h"
#include "Tools/DataBuilder/FontSource.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace fs = std::filesystem;
using nlohmann::json;

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to this source. The face lists its corners counter-clockwise as
// seen from +z, which agrees with the normal, and OBJ indices count from 1.
const char* const kQuadMeshSource =
    "# A unit quad in the xy plane facing +z (the engine's -z: towards a camera looking along +z),\n"
    "# written by tolvu-make-art.\n"
    "v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.5 0\nv -0.5 0.5 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 1\n"
    "f 1/1/1 2/2/1 3/3/1 4/4/1\n";

namespace
{
// Glyphs as the data builder bakes them into a font's atlas, set as lines of text.
class BakedText
{
public:
    // Fills the atlas, glyphs and kerning that Draw reads. On failure it returns before any of
    // them is touched, with the font's path put in front of the reason.
    bool Bake(const std::string& fontFile, int size, std::string& error)
    {
        const fs::path path(fontFile);
        const json record = {{"file", path.filename().string()}, {"size", size}, {"characters", {{32, 126}}}};
        FontBake bake;
        std::string field;
        if (!BakeFont(ClassID(Font), "Art font", path.parent_path().string(), "art", record, false, bake, field, error))
        {
            error = "the font " + fontFile + " cannot be baked: " + error;
            return false;
        }
        m_Side = bake.textureFields["m_Width"].get<int>();
        m_Atlas = bake.textureFields["image data"].get<std::vector<uint8_t>>();
        for (const json& rect : bake.fontFields["m_CharacterRects"])
        {
            Glyph glyph;
            const json& uv = rect["uv"];
            const json& vert = rect["vert"];
            // The uv values are fractions of the square atlas, so multiplying by its side gives
            // pixels again: 0.125 in an atlas of 256 is pixel 32. Rounding takes out the
            // floating-point error.
            glyph.x = int(std::lround(uv[0].get<double>() * m_Side));
            glyph.y = int(std::lround(uv[1].get<double>() * m_Side));
            glyph.width = vert[2].get<int>();
            // The height and the top come with y pointing up and are negated for the canvas, where
            // y points down: a vert of (1, -4, 10, -14) gives left 1, top 4, width 10 and 14 rows.
            glyph.rows = -vert[3].get<int>();
            glyph.left = vert[0].get<int>();
            glyph.top = -vert[1].get<int>();
            glyph.advance = rect["width"].get<int>();
            m_Glyphs[rect["index"].get<int>()] = glyph;
        }
        for (const json& pair : bake.fontFields["m_KerningValues"])
            m_Kerning[{pair[0][0].get<int>(), pair[0][1].get<int>()}] = pair[1].get<float>();
        return true;
    }

    // Sets the text with the middle of its ink at (cx, cy), on whole pixels.
    void Draw(Canvas& canvas, const std::string& text, float cx, float cy, Rgba colour) const
    {
        struct Placed
        {
            const Glyph* glyph;
            int x;
        };
        // The glyphs are laid out from a pen at 0 first, because the offset that centres them
        // depends on the extent of the whole text.
        std::vector<Placed> placed;
        float pen = 0.0f;
        // -1 is no character code, so the first glyph finds no kerning pair.
        int previous = -1;
        int minX = 1 << 20, maxX = -(1 << 20), minY = 1 << 20, maxY = -(1 << 20);
        for (unsigned char c : text)
        {
            // A character that was not baked takes no space and leaves previous alone, so its
            // neighbours are kerned as if they stood side by side.
            auto found = m_Glyphs.find(c);
            if (found == m_Glyphs.end())
                continue;
            if (auto kern = m_Kerning.find({previous, int(c)}); kern != m_Kerning.end())
                pen += kern->second;
            const Glyph& g = found->second;
            // The pen stays fractional and only the glyph's place is rounded, so kerning fractions
            // do not add up to a drift along the text.
            const int x = int(std::lround(pen)) + g.left;
            // A glyph without ink, such as a space, moves the pen but must not widen the ink box.
            if (g.width > 0 && g.rows > 0)
            {
                placed.push_back({&g, x});
                minX = std::min(minX, x);
                maxX = std::max(maxX, x + g.width);
                minY = std::min(minY, g.top);
                maxY = std::max(maxY, g.top + g.rows);
            }
            pen += float(g.advance);
            previous = c;
        }
        // Without ink the limits still hold their starting values and give no centre.
        if (placed.empty())
            return;
        // Moves the middle of the ink box to the requested point: ink from 2 to 30 centred on 32
        // gives dx = 32 - 16 = 16, so it covers 18 to 46.
        const int dx = int(std::lround(cx - float(minX + maxX) * 0.5f));
        const int dy = int(std::lround(cy - float(minY + maxY) * 0.5f));
        for (const Placed& p : placed)
        {
            // For a glyph with y = 10 and 14 rows, mask row 0 reads atlas row 23 and mask row 13
            // reads atlas row 10.
            const Glyph& g = *p.glyph;
            // The atlas is stored bottom row first: the glyph's top row is its highest stored row.
            canvas.FillMask(
                dx + p.x, dy + g.top, g.width, g.rows,
                [&](int row) { return &m_Atlas[size_t(g.y + g.rows - 1 - row) * size_t(m_Side) + size_t(g.x)]; },
                colour);
        }
    }

private:
    struct Glyph
    {
        int x = 0, y = 0;  // in the atlas, pixels from its bottom left
        int width = 0, rows = 0;
        int left = 0, top = 0;  // ink offset from the pen and from the line's top
        int advance = 0;
    };
    int m_Side = 0;
    std::vector<uint8_t> m_Atlas;
    std::map<int, Glyph> m_Glyphs;
    std::map<std::pair<int, int>, float> m_Kerning;
};

struct Fonts
{
    BakedText small, medium, title;
};

const Rgba kWhite = {1, 1, 1, 1};
const Rgba kInk = {0.12f, 0.14f, 0.18f, 1};
const Rgba kPanel = {0.1f, 0.12f, 0.16f, 0.6f};

// Linear from a at t = 0 to b at t = 1. t is not clamped; the gradients here pass y divided by the
// image height, which stays between 0 and 1.
Rgba Mix(const Rgba& a, const Rgba& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A disc with a white rim, the face of the round heads-up buttons.
void RoundButton(Canvas& c, Rgba fill)
{
    c.Fill([](float x, float y) { return Shape::Circle(x, y, 32, 32, 28); }, fill);
    // The absolute distance to a circle of radius 28.5, less 1.5, is a ring from 27 to 30. It
    // covers the disc's soft edge at 28 and stays inside the 64 pixel image.
    c.Fill([](float x, float y) { return std::fabs(Shape::Circle(x, y, 32, 32, 28.5f)) - 1.5f; }, kWhite);
}

// A rounded square with a white rim and a white triangle, pointing by the corners given.
void ArrowButton(Canvas& c, float ax, float ay, float bx, float by, float tx, float ty)
{
    c.Fill([](float x, float y) { return Shape::RoundedBox(x, y, 32, 32, 27, 27, 10); }, kPanel);
    c.Fill([](float x, float y) { return std::fabs(Shape::RoundedBox(x, y, 32, 32, 27.5f, 27.5f, 10.5f)) - 1.5f; },
           kWhite);
    c.Fill([=](float x, float y) { return Shape::Triangle(x, y, ax, ay, bx, by, tx, ty); }, kWhite);
}

// Diagonal bands of the given period: negative inside a band.
float Stripes(float x, float y, float period)
{
    // A band is the middle half of each period: with period 16, x + y = 8 gives -4, 4 and 12 give
    // 0, and 0 gives 4. The value is measured along x + y, so the width across the bands is
    // smaller by the square root of two. x + y must not be negative, since fmod keeps its sign.
    return std::fabs(std::fmod(x + y, period) - period * 0.5f) - period * 0.25f;
}

// A plate of the menus: a light vertical gradient with a dark rim.
void Plate(Canvas& c, float hw, float hh, float radius)
{
    const float cx = c.Width() * 0.5f, cy = c.Height() * 0.5f;
    const Rgba top = {0.97f, 0.97f, 0.99f, 1}, bottom = {0.76f, 0.79f, 0.86f, 1};
    const float height = float(c.Height());
    c.FillShaded([=](float x, float y) { return Shape::RoundedBox(x, y, cx, cy, hw, hh, radius); },
                 [=](float, float y) { return Mix(top, bottom, y / height); });
    // The rim's centre line lies one pixel inside the plate and reaches one pixel to each side, so
    // its outer edge falls on the plate's own edge.
    c.Fill([=](float x, float y) {
        return std::fabs(Shape::RoundedBox(x, y, cx, cy, hw - 1, hh - 1, radius - 1)) - 1.0f;
    }, {0.2f, 0.25f, 0.35f, 1});
}

// A menu plate with a word at its centre.
void LabelledPlate(Canvas& c, const Fonts& f, const char* word)
{
    Plate(c, 126, 30, 14);
    f.medium.Draw(c, word, c.Width() * 0.5f, c.Height() * 0.5f, kInk);
}

// One image of the set. The name is also its path below Art, and the draw function uses
// coordinates meant for this width and height, so a new size needs new coordinates.
struct ImageRecipe
{
    const char* name;
    int width, height;
    std::function<void(Canvas&, const Fonts&)> draw;
};

const std::vector<ImageRecipe>& Recipes()
{
    // Built on the first call and kept, so the reference stays valid. The order here is the order
    // of the images DrawArt returns.
    static const std::vector<ImageRecipe> recipes = {
        // The heads-up display: index 0 starts, jumps and grabs; 1 resets or switches the view.
        {"Hud/ActionButton.png", 64, 64,
         [](Canvas& c, const Fonts& f) {
             RoundButton(c, {0.18f, 0.62f, 0.28f, 0.9f});
             f.medium.Draw(c, "GO", 32, 32, kWhite);
         }},
        {"Hud/SecondButton.png", 64, 64,
         [](Canvas& c, const Fonts&) {
             RoundButton(c, {0.2f, 0.42f, 0.8f, 0.9f});
             // Three quarters of a ring, open at the top right, with its head at the right.
             c.Fill([](float x, float y) {
                 // The ring runs from radius 10 to 16. quarter is negative only to the right of
                 // and above the centre; negated and joined by max, it cuts that corner out. At
                 // (41, 23) quarter is -9, so the result is at least 9, outside the shape.
                 const float ring = std::fabs(Shape::Circle(x, y, 32, 32, 13)) - 3.0f;
                 const float quarter = std::max(32.0f - x, y - 32.0f);
                 return std::max(ring, -quarter);
             }, kWhite);
             // Centred on x = 45, which is the image's centre 32 plus the ring's radius 13, so the
             // head sits on the ring's right end.
             c.Fill([](float x, float y) { return Shape::Triangle(x, y, 37, 33, 53, 33, 45, 23); }, kWhite);
         }},
        {"Hud/LeftButton.png", 64, 64, [](Canvas& c, const Fonts&) { ArrowButton(c, 17, 32, 43, 17, 43, 47); }},
        {"Hud/RightButton.png", 64, 64, [](Canvas& c, const Fonts&) { ArrowButton(c, 47, 32, 21, 47, 21, 17); }},
        {"Hud/UpButton.png", 64, 64, [](Canvas& c, const Fonts&) { ArrowButton(c, 32, 17, 47, 43, 17, 43); }},
        {"Hud/DownButton.png", 64, 64, [](Canvas& c, const Fonts&) { ArrowButton(c, 32, 47, 17, 21, 47, 21); }},
        {"Hud/PauseButton.png", 64, 64,
         [](Canvas& c, const Fonts&) {
             RoundButton(c, kPanel);
             c.Fill([](float x, float y) { return Shape::RoundedBox(x, y, 25, 32, 4, 12, 2); }, kWhite);
             c.Fill([](float x, float y) { return Shape::RoundedBox(x, y, 39, 32, 4, 12, 2); }, kWhite);
         }},
        // One dot of the trajectory preview: a bright core in a faint halo.
        {"TrajectoryDot.png", 16, 16,
         [](Canvas& c, const Fonts&) {
             c.Fill([](float x, float y) { return Shape::Circle(x, y, 8, 8, 7); }, {1, 1, 1, 0.35f});
             c.Fill([](float x, float y) { return Shape::Circle(x, y, 8, 8, 4.5f); }, kWhite);
         }},
        // The menus' faces: the items (the labels are the scenes' own text) and the title.
        {"Menu/MenuItem.png", 256, 64, [](Canvas& c, const Fonts&) { Plate(c, 126, 30, 14); }},
        {"Menu/MenuItemHighlight.png", 256, 64,
         [](Canvas& c, const Fonts&) {
             // Only a frame, from 3 pixels inside the (124, 28) box to 3 outside it; the middle
             // stays clear.
             c.Fill([](float x, float y) { return std::fabs(Shape::RoundedBox(x, y, 128, 32, 124, 28, 12)) - 3.0f; },
                    kWhite);
         }},
        {"Menu/LevelItem.png", 64, 64, [](Canvas& c, const Fonts&) { Plate(c, 30, 30, 12); }},
        // The pause menu's items carry their words on their faces: it stands in the level's
        // world, where the screen's text cannot follow it.
        {"Pause/Retry.png", 256, 64, [](Canvas& c, const Fonts& f) { LabelledPlate(c, f, "Retry"); }},
        {"Pause/Resume.png", 256, 64, [](Canvas& c, const Fonts& f) { LabelledPlate(c, f, "Resume"); }},
        {"Pause/Menu.png", 256, 64, [](Canvas& c, const Fonts& f) { LabelledPlate(c, f, "Menu"); }},
        {"Pause/Options.png", 256, 64, [](Canvas& c, const Fonts& f) { LabelledPlate(c, f, "Options"); }},
        {"Pause/Quit.png", 256, 64, [](Canvas& c, const Fonts& f) { LabelledPlate(c, f, "Quit"); }},
        {"Menu/Title.png", 512, 128,
         [](Canvas& c, const Fonts& f) {
             // A dark outline: the text set around its place, then the text itself.
             for (int dy = -3; dy <= 3; dy += 3)
                 for (int dx = -3; dx <= 3; dx += 3)
                     if (dx != 0 || dy != 0)
                         f.title.Draw(c, "Tolvu", 256.0f + float(dx), 64.0f + float(dy), kInk);
             // Drawn last, over the eight dark copies, which then show only as a border up to 3
             // pixels wide.
             f.title.Draw(c, "Tolvu", 256, 64, {1.0f, 0.85f, 0.3f, 1});
         }},
        // Tiles of the level pieces.
        {"Tiles/Ground.png", 64, 64,
         [](Canvas& c, const Fonts&) {
             // A distance of -1 everywhere gives full coverage at each pixel, so this paints the
             // whole tile.
             c.Fill([](float, float) { return -1.0f; }, {0.45f, 0.32f, 0.2f, 1});
             // The tufts are 16 apart, and 54 + 16 = 70 is 6 in the next tile, so the spacing
             // carries on across the seam. The grass band painted next hides their upper parts and
             // leaves the round lower edges, down to y = 15.
             for (float x : {6.0f, 22.0f, 38.0f, 54.0f})
                 c.Fill([x](float px, float py) { return Shape::Circle(px, py, x, 6, 9); }, {0.32f, 0.6f, 0.24f, 1});
             c.Fill([](float, float y) { return y - 8.0f; }, {0.32f, 0.6f, 0.24f, 1});
             const float pebbles[][3] = {{12, 30, 3}, {40, 26, 2.5f}, {28, 46, 3.5f}, {52, 52, 2.5f}, {8, 56, 2}};
             for (const auto& p : pebbles)
                 c.Fill([&p](float x, float y) { return Shape::Circle(x, y, p[0], p[1], p[2]); },
                        {0.33f, 0.23f, 0.14f, 1});
         }},
        {"Tiles/Plank.png", 64, 64,
         [](Canvas& c, const Fonts&) {
             c.Fill([](float, float) { return -1.0f; }, {0.72f, 0.52f, 0.3f, 1});
             const float grain[][3] = {{10, 4, 40}, {22, 20, 60}, {34, 2, 30}, {34, 38, 62}, {48, 10, 52}, {58, 30, 58}};
             for (const auto& g : grain)
                 c.Fill([&g](float x, float y) { return Shape::Segment(x, y, g[1], g[0], g[2], g[0], 0.8f); },
                        {0.52f, 0.35f, 0.18f, 1});
             c.Fill([](float x, float y) { return std::fabs(Shape::RoundedBox(x, y, 32, 32, 31, 31, 0)) - 1.0f; },
                    {0.42f, 0.27f, 0.13f, 1});
         }},
        {"Tiles/Weight.png", 64, 64,
         [](Canvas& c, const Fonts& f) {
             const Rgba top = {0.82f, 0.84f, 0.88f, 1}, bottom = {0.42f, 0.45f, 0.5f, 1};
             c.FillShaded([](float x, float y) { return Shape::RoundedBox(x, y, 32, 32, 30, 30, 8); },
                          [=](float, float y) { return Mix(top, bottom, y / 64.0f); });
             c.Fill([](float x, float y) { return std::fabs(Shape::RoundedBox(x, y, 32, 32, 29, 29, 7)) - 1.0f; },
                    {0.25f, 0.27f, 0.3f, 1});
             f.medium.Draw(c, "KG", 32, 33, kInk);
         }},
        {"Tiles/Actor.png", 64, 64,
         [](Canvas& c, const Fonts&) {
             c.Fill([](float x, float y) { return Shape::Circle(x, y, 32, 32, 28); }, {0.96f, 0.6f, 0.18f, 1});
             c.Fill([](float x, float y) { return std::fabs(Shape::Circle(x, y, 32, 32, 28.5f)) - 1.5f; },
                    {0.55f, 0.3f, 0.05f, 1});
             for (float ex : {23.0f, 41.0f})
             {
                 c.Fill([ex](float x, float y) { return Shape::Circle(x, y, ex, 25, 6); }, kWhite);
                 // The pupil sits one pixel right of and below the eye's centre.
                 c.Fill([ex](float x, float y) { return Shape::Circle(x, y, ex + 1, 26, 3); }, kInk);
             }
             // The lower half of a ring: a smile.
             c.Fill([](float x, float y) {
                 // The max with 38 - y keeps only the part of the ring below y = 38, four pixels
                 // under its centre.
                 return std::max(std::fabs(Shape::Circle(x, y, 32, 34, 12)) - 2.0f, 38.0f - y);
             }, kInk);
         }},
        {"Tiles/Pad.png", 64, 64,
         [](Canvas& c, const Fonts&) {
             auto plate = [](float x, float y) { return Shape::RoundedBox(x, y, 32, 32, 31, 20, 6); };
             c.Fill(plate, {0.96f, 0.8f, 0.15f, 1});
             // max gives the overlap of two shapes, so the stripes end at the plate's rounded
             // outline.
             c.Fill([=](float x, float y) { return std::max(plate(x, y), Stripes(x, y, 16)); },
                    {0.1f, 0.1f, 0.1f, 0.85f});
             c.Fill([](float x, float y) { return std::fabs(Shape::RoundedBox(x, y, 32, 32, 30.5f, 19.5f, 5.5f)) - 1.0f; },
                    kInk);
         }},
        {"Tiles/Goal.png", 64, 64,
         [](Canvas& c, const Fonts&) {
             c.Fill([](float x, float y) { return std::fabs(Shape::Circle(x, y, 32, 32, 27)) - 3.0f; },
                    {0.2f, 0.75f, 0.35f, 1});
             c.Fill([](float x, float y) { return Shape::Segment(x, y, 24, 16, 24, 50, 2); }, kWhite);
             c.Fill([](float x, float y) { return Shape::Triangle(x, y, 26, 16, 46, 24, 26, 32); },
                    {0.2f, 0.75f, 0.35f, 1});
         }},
        {"Tiles/Hazard.png", 64, 64,
         [](Canvas& c, const Fonts& f) {
             c.Fill([](float, float) { return -1.0f; }, {0.85f, 0.15f, 0.1f, 1});
             // Across the bands this period is 22.627417 divided by the square root of two, or 16
             // pixels; the pad's period of 16 comes to about 11.3.
             c.Fill([](float x, float y) { return Stripes(x, y, 22.627417f); }, {0.1f, 0.1f, 0.1f, 1});
             // Taking 1 from the distance grows the triangle by a pixel on each side. It has to
             // come before the yellow one, which leaves it visible as a dark border.
             c.Fill([](float x, float y) { return Shape::Triangle(x, y, 32, 9, 56, 53, 8, 53) - 1.0f; }, kInk);
             c.Fill([](float x, float y) { return Shape::Triangle(x, y, 32, 13, 52, 50, 12, 50); },
                    {0.98f, 0.85f, 0.2f, 1});
             f.medium.Draw(c, "!", 32, 38, kInk);
         }},
        {"Tiles/Exit.png", 64, 64,
         [](Canvas& c, const Fonts& f) {
             c.Fill([](float x, float y) { return Shape::RoundedBox(x, y, 32, 32, 30, 30, 8); }, {0.1f, 0.5f, 0.25f, 1});
             c.Fill([](float x, float y) { return std::fabs(Shape::RoundedBox(x, y, 32, 32, 29, 29, 7)) - 1.0f; },
                    kWhite);
             f.small.Draw(c, "EXIT", 32, 32, kWhite);
         }},
    };
    return recipes;
}

bool WritePNG(const fs::path& path, const ArtImage& image, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        error = "cannot write " + path.string();
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr;
    // With no handlers given, libpng reports an error by jumping back to this setjmp, which then
    // returns non-zero and takes the failure branch. Nothing with a destructor may be created from
    // here to png_write_end, as the jump would skip it, and a local changed in that stretch has no
    // dependable value after the jump.
    if (ok && setjmp(png_jmpbuf(png)))
        ok = false;
    else if (ok)
    {
        png_init_io(png, file);
        png_set_compression_level(png, 9);
        png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, image.rgba.data() + size_t(y) * size_t(image.width) * 4);
        png_write_end(png, nullptr);
    }
    // Reached after success and failure alike; libpng accepts the null pointers that a failed
    // creation leaves.
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed even when ok is already false. Its result
    // counts because buffered bytes may fail only when they are written out here.
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        error = "cannot write " + path.string();
    return ok;
}
}

bool DrawArt(const std::string& fontFile, std::vector<ArtImage>& images, std::string& error)
{
    Fonts fonts;
    // Stops at the first size that fails, with its reason in error. images is cleared only after
    // this, so a failed bake leaves the caller's list as it was.
    if (!fonts.small.Bake(fontFile, 16, error) || !fonts.medium.Bake(fontFile, 26, error) ||
        !fonts.title.Bake(fontFile, 96, error))
        return false;
    images.clear();
    for (const ImageRecipe& recipe : Recipes())
    {
        Canvas canvas(recipe.width, recipe.height);
        recipe.draw(canvas, fonts);
        images.push_back({recipe.name, recipe.width, recipe.height, canvas.ToRGBA8()});
    }
    return true;
}

bool MakeArt(const std::string& fontFile, const std::string& outputFolder, std::string& error)
{
    std::vector<ArtImage> images;
    if (!DrawArt(fontFile, images, error))
        return false;
    const fs::path art = fs::path(outputFolder) / "Art";
    for (const ArtImage& image : images)
    {
        const fs::path path = art / image.name;
        // The error code keeps create_directories from throwing. It is not looked at, because a
        // folder that could not be made shows up when the file in it cannot be opened.
        std::error_code made;
        // The name may hold a folder of its own: "Hud/ActionButton.png" needs Art/Hud.
        fs::create_directories(path.parent_path(), made);
        if (!WritePNG(path, image, error))
            return false;
    }
    const fs::path meshes = fs::path(outputFolder) / "Meshes";
    std::error_code made;
    fs::create_directories(meshes, made);
    // Binary mode keeps the line ends as they are in the source, so the file has the same bytes on
    // each platform.
    std::ofstream quad(meshes / "Quad.obj", std::ios::binary);
    quad << kQuadMeshSource;
    // Flushing brings out write errors that buffering would hide until the destructor; a stream
    // that never opened fails here too.
    if (!quad.flush())
    {
        error = "cannot write " + (meshes / "Quad.obj").string();
        return false;
    }
    return true;
}
