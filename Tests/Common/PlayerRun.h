#pragma once
// Headless runs of the player program on a bundle the data builder makes from a test's own
// levels and script assembly, beside the default content's managers and resources.
#include <filesystem>
#include <string>
#include <vector>

struct CommandRun
{
    int status = -1;
    std::string output; // stdout and stderr together
};

CommandRun RunCommand(const std::string& command);

// Builds the engine's demo content (Content/Bundle.json: a lit level with a falling box and the
// Heartbeat script) with the staged script assemblies into the bundle folder; "" on success,
// else the builder's output. The default bundle, build/bin, is the game.
std::string BuildDemoBundle(const std::string& folder);

// A level of a bundle: its source in the test's content folder (or an absolute path), and its
// scene name ("" for the default, its data file's).
struct BundleLevel
{
    std::string file;
    std::string name;
};

class PlayerBundle
{
public:
    // Everything lives below root: the content, the managed folder, the bundle and the home.
    explicit PlayerBundle(std::filesystem::path root) : m_Root(std::move(root)) {}

    // Builds the bundle from the levels (file names in contentFolder, loaded in this order)
    // with scripts as Assembly-CSharp.dll. Returns "" on success, else the builder's output.
    // A GlobalManagers.json in contentFolder replaces the engine's default global managers.
    std::string Build(const std::filesystem::path& contentFolder, const std::vector<std::string>& levels,
                      const std::filesystem::path& scripts) const;
    // As Build, over the game's own content (Content/Game): its global managers (the
    // landscape screen, the game's virtual buttons and tags), with its fragments, art and
    // meshes beside the levels, each level under its scene name.
    std::string BuildGame(const std::filesystem::path& contentFolder, const std::vector<BundleLevel>& levels,
                          const std::filesystem::path& scripts) const;

    // Runs the player headless for the frames, with extra arguments appended verbatim.
    CommandRun Run(int frames, const std::string& extraArguments = std::string()) const;

    const std::filesystem::path& Root() const { return m_Root; }

private:
    std::string BuildFrom(const std::filesystem::path& contentFolder, const std::vector<BundleLevel>& levels,
                          const std::filesystem::path& scripts, bool game) const;

    std::filesystem::path m_Root;
};

size_t CountOccurrences(const std::string& text, const std::string& piece);

// Empty when the pieces appear in the text in this order; else names the first one missing.
std::string FindInOrder(const std::string& text, const std::vector<std::string>& pieces);

// The numbers after the first match of the prefix, each after optional lower-case words, in
// order; empty when the line is not there.
std::vector<double> NumbersAfter(const std::string& output, const std::string& prefix, int count);
