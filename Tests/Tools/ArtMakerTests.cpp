// The game's images: the art tool, run into a temporary folder, draws exactly the committed
// images, and every one of them decodes through the engine's PNG codec.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "DataBuilderTestSupport.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture2D.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace
{
const fs::path kCommitted = fs::path(TOLVU_CONTENT_DIR) / "Game";

struct Decoded
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top
};

class ArtMakerTest : public DataBuilderTest
{
protected:
    void SetUp() override
    {
        DataBuilderTest::SetUp();
        SetUploadTexture2DFunction([](const Texture2DUpload&) {});
    }
    void TearDown() override { SetUploadTexture2DFunction(nullptr); }

    // The file through the engine's decoder, which gives ARGB32 rows from the bottom.
    static bool Decode(const fs::path& path, Decoded& out)
    {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
        texture->SetIsReadable(true);
        const bool decoded = !bytes.empty() && LoadPNGIntoTexture(*texture, bytes.data(), bytes.size(), false, nullptr) &&
                             texture->GetTextureFormat() == kTexFormatARGB32;
        if (decoded)
        {
            out.width = texture->GetDataWidth();
            out.height = texture->GetDataHeight();
            out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
            const uint8_t* data = texture->GetRawImageData();
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x)
                {
                    const uint8_t* argb = data + (size_t(out.height - 1 - y) * size_t(out.width) + size_t(x)) * 4;
                    uint8_t* rgba = &out.rgba[(size_t(y) * size_t(out.width) + size_t(x)) * 4];
                    rgba[0] = argb[1];
                    rgba[1] = argb[2];
                    rgba[2] = argb[3];
                    rgba[3] = argb[0];
                }
        }
        DestroySingleObject(texture);
        return decoded;
    }

    static std::set<std::string> ImagesBelow(const fs::path& folder)
    {
        std::set<std::string> names;
        if (fs::is_directory(folder))
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
                if (entry.is_regular_file())
                    names.insert(fs::relative(entry.path(), folder).generic_string());
        return names;
    }
};

std::vector<uint8_t> PixelAt(const Decoded& image, int x, int y)
{
    const uint8_t* p = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}
}

TEST_F(ArtMakerTest, TheToolDrawsTheCommittedImagesPixelForPixel)
{
    TemporaryFolder folder;
    const fs::path output(folder.Path());
    const CommandRun run = RunCommand("'" TOLVU_BINARY_DIR "/bin/tolvu-make-art' '" TOLVU_CONTENT_DIR
                                      "/Fonts/DejaVuSans.ttf' '" + output.string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;

    const std::set<std::string> drawn = ImagesBelow(output / "Art");
    EXPECT_EQ(drawn, ImagesBelow(kCommitted / "Art"));
    EXPECT_GE(drawn.size(), 19u);
    for (const std::string& name : drawn)
    {
        SCOPED_TRACE(name);
        Decoded made, committed;
        ASSERT_TRUE(Decode(output / "Art" / name, made));
        ASSERT_TRUE(Decode(kCommitted / "Art" / name, committed));
        EXPECT_EQ(made.width, committed.width);
        EXPECT_EQ(made.height, committed.height);
        EXPECT_TRUE(made.rgba == committed.rgba);
    }

    std::ifstream quad(output / "Meshes/Quad.obj"), committedQuad(kCommitted / "Meshes/Quad.obj");
    const std::string madeQuad((std::istreambuf_iterator<char>(quad)), std::istreambuf_iterator<char>());
    EXPECT_NE(madeQuad, "");
    EXPECT_EQ(madeQuad, std::string((std::istreambuf_iterator<char>(committedQuad)), std::istreambuf_iterator<char>()));
}

// A few pixels worked out from the drawing: what lies outside every shape, a flat fill, and
// a fill with its alpha.
TEST_F(ArtMakerTest, TheCommittedImagesShowWhatTheirShapesCover)
{
    Decoded ground, action, dot;
    ASSERT_TRUE(Decode(kCommitted / "Art/Tiles/Ground.png", ground));
    ASSERT_TRUE(Decode(kCommitted / "Art/Hud/ActionButton.png", action));
    ASSERT_TRUE(Decode(kCommitted / "Art/TrajectoryDot.png", dot));
    EXPECT_EQ(ground.width, 64);
    EXPECT_EQ(action.width, 64);
    EXPECT_EQ(action.height, 64);
    EXPECT_EQ(dot.width, 16);
    // Earth (0.45, 0.32, 0.2) far from the grass and the pebbles.
    EXPECT_EQ(PixelAt(ground, 60, 40), (std::vector<uint8_t>{115, 82, 51, 255}));
    // The button's corner lies 40 pixels from its centre, outside the disc of radius 30.
    EXPECT_EQ(PixelAt(action, 0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
    // Inside the disc, clear of the rim and the text: the green fill at 0.9 of full alpha.
    const std::vector<uint8_t> fill = PixelAt(action, 32, 10);
    EXPECT_EQ((std::vector<uint8_t>{fill[0], fill[1], fill[2]}), (std::vector<uint8_t>{46, 158, 71}));
    EXPECT_NEAR(fill[3], 229.5, 0.5);
    // The dot's centre is its white core.
    EXPECT_EQ(PixelAt(dot, 8, 8), (std::vector<uint8_t>{255, 255, 255, 255}));
}

// Every image the game's sources name (a texture's "image", a GUI skin's, any file ending in an
// image extension) is one of the committed images under Art, which the test above proves the tool
// draws: no scene of the game uses an image made by hand.
TEST_F(ArtMakerTest, EveryImageTheGamesSourcesNameIsOneTheToolDraws)
{
    const fs::path art = fs::weakly_canonical(kCommitted / "Art");
    const std::set<std::string> drawn = ImagesBelow(art);
    const std::regex image("\"([^\"]+\\.(png|jpg|jpeg|tga|bmp|psd))\"", std::regex::icase);
    size_t named = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kCommitted))
    {
        if (!entry.is_regular_file() || entry.path().extension() != ".json")
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), image), end; it != end; ++it)
        {
            const std::string name = (*it)[1].str();
            SCOPED_TRACE(entry.path().string() + ": " + name);
            const fs::path resolved = fs::weakly_canonical(entry.path().parent_path() / name);
            const std::string relative = fs::relative(resolved, art).generic_string();
            EXPECT_EQ(relative.rfind("..", 0), std::string::npos);
            EXPECT_EQ(drawn.count(relative), 1u);
            ++named;
        }
    }
    EXPECT_GE(named, 25u);
}
