#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Packs files into a web file: the "TolvuWeb" container around one LZMA stream, as a
// download delivers an asset bundle or a streamed player. Files keep the order given;
// each belongs to a level, levels count from 0 and never decrease along the list.
struct WebPackFile
{
    // The name inside the web file; the file name of the path when empty.
    std::string name;
    std::string path;
    uint32_t level = 0;
};

struct WebPackOptions
{
    std::vector<WebPackFile> files;
    std::string outputPath;
    // How many levels must be decoded before the stream counts as ready for use.
    uint32_t levelsBeforeUse = 1;
};

// Refusals (an unreadable file, a name given twice, an empty or nested name, levels out
// of order, no files) are logged naming the file; then nothing is written. The web file
// is written beside its place and moved there only when complete. The same files always
// give the same bytes.
bool PackWebFile(const WebPackOptions& options);
