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

class PlayerBundle
{
public:
    // Everything lives below root: the content, the managed folder, the bundle and the home.
    explicit PlayerBundle(std::filesystem::path root) : m_Root(std::move(root)) {}

    // Builds the bundle from the levels (file names in contentFolder, loaded in this order)
    // with scripts as Assembly-CSharp.dll. Returns "" on success, else the builder's output.
    std::string Build(const std::filesystem::path& contentFolder, const std::vector<std::string>& levels,
                      const std::filesystem::path& scripts) const;

    // Runs the player headless for the frames, with extra arguments appended verbatim.
    CommandRun Run(int frames, const std::string& extraArguments = std::string()) const;

    const std::filesystem::path& Root() const { return m_Root; }

private:
    std::filesystem::path m_Root;
};

size_t CountOccurrences(const std::string& text, const std::string& piece);

// Empty when the pieces appear in the text in this order; else names the first one missing.
std::string FindInOrder(const std::string& text, const std::vector<std::string>& pieces);
