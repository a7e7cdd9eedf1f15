// The game's sixteen scenes as the default bundle builds them (Content/Game/Bundle.json), with
// a touring driver added to the menu (Chapter/Scripts/ChapterTour.cs): it loads each scene by
// build index and by name and checks in each the names its scripts look up. Beside it, the
// sources' checks: every behaviour of Managed/Game is used by a scene or fragment, and a broken
// level source is refused by name.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
const fs::path kGame = fs::path(TOLVU_GAME_SCENES).parent_path();

json ReadTourSource(const fs::path& path)
{
    return json::parse(std::ifstream(path), nullptr, true, true);
}

// The game's scenes in build order, from its bundle manifest, with the menu's source replaced.
std::vector<BundleLevel> GameScenes(const std::string& menuSource)
{
    std::vector<BundleLevel> scenes;
    const json manifest = ReadTourSource(kGame / "Bundle.json");
    for (const json& level : manifest["levels"])
    {
        const std::string name = level["name"];
        scenes.push_back({name == "Menu" ? menuSource : (kGame / level["source"].get<std::string>()).string(), name});
    }
    return scenes;
}

std::string ReadText(const fs::path& path)
{
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}
} // namespace

TEST(GameChapterTour, EachSceneLoadsByIndexAndByNameWithEveryNameItsScriptsLookUp)
{
    TemporaryFolder folder;
    // The menu with the tour's driver.
    json menu = ReadTourSource(kGame / "Levels/Menu.json");
    menu["objects"].push_back({{"id", "Tour"}, {"class", "GameObject"},
                               {"fields", {{"m_Name", "Tour"}, {"m_IsActive", 1},
                                           {"m_Component", {{4, {{"ref", "Tour/Transform"}}}, {114, {{"ref", "Tour/ChapterTour"}}}}}}}});
    menu["objects"].push_back({{"id", "Tour/Transform"}, {"class", "Transform"}, {"fields", {{"m_GameObject", {{"ref", "Tour"}}}}}});
    menu["objects"].push_back({{"id", "Tour/ChapterTour"}, {"class", "MonoBehaviour"},
                               {"fields", {{"m_GameObject", {{"ref", "Tour"}}}, {"m_Script", {{"ref", "ChapterTour Script"}}}}}});
    menu["assets"].push_back({{"id", "ChapterTour Script"}, {"class", "MonoScript"},
                              {"fields", {{"m_Name", "ChapterTour"}, {"m_ClassName", "ChapterTour"}, {"m_Namespace", ""},
                                          {"m_AssemblyName", "Assembly-CSharp.dll"}}}});
    const std::string menuSource = (fs::path(folder.Path()) / "TourMenu.json").string();
    std::ofstream(menuSource) << menu.dump();
    PlayerBundle bundle(fs::path(folder.Path()) / "run");
    ASSERT_EQ(bundle.BuildGame(TOLVU_GAME_SCENES, GameScenes(menuSource), TOLVU_GAME_RUNS_SCRIPTS), "");
    const CommandRun run = bundle.Run(200);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("ChapterTour done"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ChapterTour problem"), std::string::npos) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;

    const std::vector<BundleLevel> scenes = GameScenes(menuSource);
    ASSERT_EQ(scenes.size(), 16u);
    for (size_t index = 0; index < scenes.size(); ++index)
    {
        SCOPED_TRACE(scenes[index].name);
        const std::string tag = "ChapterTour " + std::to_string(index) + " " + scenes[index].name + ": ";
        // Checked once loaded by index, once by name.
        const std::regex checked(tag + "[0-9]+ behaviours checked\n");
        EXPECT_EQ(std::distance(std::sregex_iterator(run.output.begin(), run.output.end(), checked), std::sregex_iterator()), 2)
            << run.output;
        // Level N shows "Chapter 1 Level N", the practice level its own label, the others none.
        std::string caption;
        if (index >= 1 && index <= 10)
            caption = "caption \"Chapter 1 Level " + std::to_string(index) + "\"\n";
        else if (scenes[index].name == "Practice")
            caption = "caption \"Practice\"\n";
        if (!caption.empty())
            EXPECT_EQ(CountOccurrences(run.output, tag + caption), 2u) << run.output;
    }
}

// Every behaviour class of Managed/Game (a class deriving from MonoBehaviour) is a script of some
// scene or fragment of the game, but the keeper of the tries, which the first level controller
// adds by its class name, and the empty start-up class that keeps the assembly buildable.
TEST(GameChapterSources, EveryBehaviourOfTheGameIsUsedInAScene)
{
    std::set<std::string> behaviours;
    const std::regex declaration("public class (\\w+) : MonoBehaviour");
    for (const fs::directory_entry& entry : fs::directory_iterator(kGame.parent_path().parent_path() / "Managed/Game"))
    {
        const std::string text = ReadText(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it)
            behaviours.insert((*it)[1].str());
    }
    ASSERT_GT(behaviours.size(), 30u);
    std::set<std::string> scripts, used;
    for (const char* folder : {"Levels", "Fragments"})
        for (const fs::directory_entry& entry : fs::directory_iterator(kGame / folder))
        {
            const json source = ReadTourSource(entry.path());
            for (const char* list : {"objects", "assets"})
                if (source.contains(list))
                    for (const json& object : source[list])
                    {
                        if (object.value("class", "") == "MonoScript")
                            scripts.insert(object["fields"]["m_ClassName"].get<std::string>());
                        if (object.value("class", "") == "MonoBehaviour")
                            used.insert(object["fields"]["m_Script"]["ref"].get<std::string>());
                    }
        }
    for (const std::string& behaviour : behaviours)
    {
        if (behaviour == "SessionKeeper" || behaviour == "GameStartup")
            continue;
        EXPECT_TRUE(scripts.count(behaviour)) << behaviour << " has no script asset";
        EXPECT_TRUE(used.count(behaviour + " Script")) << behaviour << " is in no scene or fragment";
    }
}

// A level source with a misspelled field, or a reference to an object that is not there, is
// refused by the builder, naming the source, the object and the field, and nothing is built.
TEST(GameChapterSources, ABrokenLevelSourceIsRefusedByName)
{
    const std::string level = (kGame / "Levels/Level03.json").string();
    const struct
    {
        const char* what;
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"a misspelled field", "\"m_LocalPosition\": [-300, 2.5, 0]", "\"m_LocalPositon\": [-300, 2.5, 0]",
         "m_LocalPositon"},
        {"a missing object", "{\"ref\": \"Level03/Actor\"}", "{\"ref\": \"Level03/Actress\"}", "\"Level03/Actress\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string text = ReadText(level);
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(c.from).size(), c.to);
        TemporaryFolder folder;
        const std::string broken = (fs::path(folder.Path()) / "Level03.json").string();
        std::ofstream(broken) << text;
        std::vector<BundleLevel> scenes = GameScenes((kGame / "Levels/Menu.json").string());
        scenes[3].file = broken;
        PlayerBundle bundle(fs::path(folder.Path()) / "run");
        const std::string output = bundle.BuildGame(TOLVU_GAME_SCENES, scenes, TOLVU_GAME_RUNS_SCRIPTS);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_NE(output.find("nothing was written"), std::string::npos) << output;
    }
}
