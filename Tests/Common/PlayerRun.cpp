/*
 * Builds player bundles with the data tool, runs the player on them and searches the printed
 * output. Build and BuildGame both go through BuildFrom, which gathers sources in Content and
 * assemblies in Managed under the bundle's root and has the tool write the bundle folder that Run
 * later plays, so a build must succeed before a run. The tools are started through RunCommand,
 * which returns output and exit status together. Build functions answer an empty string for
 * success and otherwise the tool's output, ready for a failure message.
 */
#include "Common/PlayerRun.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

CommandRun RunCommand(const std::string& command)
{
    CommandRun run;
    // Standard error is joined to standard output, so the tool's error messages appear in the
    // captured text as well.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, read);
    const int status = pclose(pipe);
    // An exit code is meaningful only after a normal exit; otherwise, as when a signal ended the
    // shell, the status is -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string BuildDemoBundle(const std::string& folder)
{
    const CommandRun run = RunCommand("'" TOLVU_BINARY_DIR "/bin/tolvu-build-data' --managed '" TOLVU_STAGED_MANAGED_DIR
                                      "' '" TOLVU_DEFAULT_CONTENT_DIR "' '" + folder + "'");
    return run.status == 0 ? std::string() : "tolvu-build-data failed:\n" + run.output;
}

std::string PlayerBundle::Build(const fs::path& contentFolder, const std::vector<std::string>& levels,
                                const fs::path& scripts) const
{
    std::vector<BundleLevel> named;
    // An empty name makes BuildFrom list the level by its source alone.
    for (const std::string& level : levels)
        named.push_back({level, std::string()});
    return BuildFrom(contentFolder, named, scripts, false);
}

std::string PlayerBundle::BuildGame(const fs::path& contentFolder, const std::vector<BundleLevel>& levels,
                                    const fs::path& scripts) const
{
    return BuildFrom(contentFolder, levels, scripts, true);
}

std::string PlayerBundle::BuildFrom(const fs::path& contentFolder, const std::vector<BundleLevel>& levels,
                                    const fs::path& scripts, bool game) const
{
    const fs::path defaults(TOLVU_DEFAULT_CONTENT_DIR);
    const fs::path gameContent = defaults / "Game";
    const fs::path content = m_Root / "Content";
    fs::create_directories(content / "Levels");
    const fs::path ownManagers = contentFolder / "GlobalManagers.json";
    // A test's own GlobalManagers.json counts only outside game builds; a game build takes the
    // game's, and other builds without their own take the default.
    fs::copy_file(!game && fs::exists(ownManagers) ? ownManagers : (game ? gameContent : defaults) / "GlobalManagers.json",
                  content / "GlobalManagers.json", fs::copy_options::overwrite_existing);
    fs::copy_file(defaults / "DefaultResources.json", content / "DefaultResources.json",
                  fs::copy_options::overwrite_existing);
    // The geometry, the font file and the skin images the default resources are built from.
    for (const char* folder : {"Meshes", "Fonts", "GUISkin"})
        fs::copy(defaults / folder, content / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The game's fragments, images and meshes, at the places its sources name them, then the
    // test's own fragments (beside its levels' folder).
    if (game)
        for (const fs::path& folder : {gameContent / "Fragments", gameContent / "Art", gameContent / "Meshes",
                                       contentFolder.parent_path() / "Fragments"})
            if (fs::is_directory(folder))
                fs::copy(folder, content / folder.filename(),
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Files the levels name beside themselves (geometry, images); JSON geometry ends ".mesh.json".
    auto isGeometry = [](const fs::path& path) {
        // The extension of "rock.mesh.json" is just ".json", so the whole ending is compared. The
        // ending has 10 characters, and requiring more than 10 leaves out a file with no name
        // before it.
        const std::string name = path.filename().string();
        return name.size() > 10 && name.compare(name.size() - 10, 10, ".mesh.json") == 0;
    };
    // Other JSON files are left behind here, since levels are copied below only when they are
    // asked for.
    for (const fs::directory_entry& entry : fs::directory_iterator(contentFolder))
        if (entry.is_regular_file() && (entry.path().extension() != ".json" || isGeometry(entry.path())))
            fs::copy_file(entry.path(), content / "Levels" / entry.path().filename(), fs::copy_options::overwrite_existing);
    std::string list;
    for (const BundleLevel& level : levels)
    {
        // An absolute path names a source of another folder (the game's own scenes).
        const fs::path from = contentFolder / level.file;
        // Only the file name is kept, so all levels land side by side in Levels; two sources with
        // the same file name would overwrite each other.
        const std::string file = from.filename().string();
        fs::copy_file(from, content / "Levels" / file, fs::copy_options::overwrite_existing);
        const std::string source = "\"Levels/" + file + "\"";
        // A level without a name becomes a plain string and a named one an object: a.json and
        // b.json named B give "Levels/a.json", {"source": "Levels/b.json", "name": "B"}. Names are
        // inserted as they are, so they must not contain quotes or backslashes.
        list += (list.empty() ? "" : ", ") +
                (level.name.empty() ? source : "{\"source\": " + source + ", \"name\": \"" + level.name + "\"}");
    }
    std::ofstream(content / "Bundle.json") << R"({"globalManagers": "GlobalManagers.json", "levels": [)" << list
                                           << R"(], "defaultResources": "DefaultResources.json"})";

    const fs::path managed = m_Root / "Managed";
    fs::create_directories(managed);
    for (const char* name : {"TolvuEngine.dll", "mscorlib.dll"})
        fs::copy_file(fs::path(TOLVU_STAGED_MANAGED_DIR) / name, managed / name, fs::copy_options::overwrite_existing);
    // Whatever the script assembly was called, it is staged under this fixed name.
    fs::copy_file(scripts, managed / "Assembly-CSharp.dll", fs::copy_options::overwrite_existing);

    const CommandRun run = RunCommand("'" TOLVU_BINARY_DIR "/bin/tolvu-build-data' --managed '" + managed.string() + "' '" +
                                      content.string() + "' '" + (m_Root / "bundle").string() + "'");
    return run.status == 0 ? std::string() : "tolvu-build-data failed:\n" + run.output;
}

CommandRun PlayerBundle::Run(int frames, const std::string& extraArguments) const
{
    // The player gets a home folder under the bundle's own root, which stays between runs of the
    // same bundle, so files kept there are seen by the next run.
    fs::create_directories(m_Root / "home");
    // extraArguments reach the shell as written, so callers quote paths in them themselves.
    return RunCommand("TOLVU_HOME='" + (m_Root / "home").string() + "' '" TOLVU_BINARY_DIR "/bin/tolvu-player' --bundle '" +
                      (m_Root / "bundle").string() + "' --headless --frames " + std::to_string(frames) + " " +
                      extraArguments);
}

size_t CountOccurrences(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    // Continues after the end of each match, so matches do not overlap: "aa" occurs twice in
    // "aaaa". The piece must not be empty, or the search would never move forward.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

std::string FindInOrder(const std::string& text, const std::vector<std::string>& pieces)
{
    size_t at = 0;
    for (const std::string& piece : pieces)
    {
        // Each search starts after the previous match, so naming a piece twice demands two
        // separate occurrences.
        const size_t found = text.find(piece, at);
        if (found == std::string::npos)
            return "missing (in this order): " + piece;
        at = found + piece.size();
    }
    return std::string();
}

std::vector<double> NumbersAfter(const std::string& output, const std::string& prefix, int count)
{
    std::string pattern = prefix;
    // Lower-case words and spaces may stand before each number: with prefix "pos" and count 2,
    // "pos x 1.5 y -2" gives 1.5 and -2. The prefix is itself part of the expression, so special
    // characters in it need escaping and a group in it would shift the numbering below.
    for (int i = 0; i < count; ++i)
        pattern += "[a-z ]*(-?[0-9.eE+-]+)";
    std::smatch match;
    std::vector<double> numbers;
    // Unless all count numbers follow the prefix nothing matches, and the result is empty, never
    // partial. Group 0 is the whole match, hence i + 1.
    if (std::regex_search(output, match, std::regex(pattern)))
        for (int i = 0; i < count; ++i)
            numbers.push_back(std::stod(match[i + 1].str()));
    return numbers;
}
