/*
 * Checks a list of files, reads them into memory and writes them as one web file. PackWebFile
 * settles each name and level before reading that file's bytes, then has WriteTolvuWebFile build
 * the container in memory. Only when that succeeds is the disk written to, through a temporary
 * file renamed over the output.
 */
#include "Tools/DataBuilder/WebFilePacker.h"
#include "Runtime/Misc/TolvuWebWriter.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
bool Refuse(const std::string& message)
{
    ErrorString(message.c_str());
    return false;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes)
{
    // A folder or a missing path stops here, and the error_code overload answers false instead of
    // throwing. An empty file is accepted and gives no bytes.
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
}

bool PackWebFile(const WebPackOptions& options)
{
    const std::string& output = options.outputPath;
    if (output.empty())
        return Refuse("The web file needs an output path");
    if (options.files.empty())
        return Refuse(Format("%s: a web file needs at least one file", output.c_str()));

    std::vector<TolvuWebWriterFile> files;
    std::set<std::string> names;
    uint32_t lastLevel = 0;
    for (const WebPackFile& given : options.files)
    {
        TolvuWebWriterFile file;
        file.name = given.name.empty() ? fs::path(given.path).filename().string() : given.name;
        file.level = given.level;
        if (file.name.empty() || file.name.find('/') != std::string::npos || file.name.find('\0') != std::string::npos)
            return Refuse(Format("%s: \"%s\" is no file name for a web file", given.path.c_str(), file.name.c_str()));
        if (!names.insert(file.name).second)
            return Refuse(Format("%s: the name \"%s\" is given twice", given.path.c_str(), file.name.c_str()));
        // Equal levels may follow each other: 0, 0, 1 passes, while 0, 1, 0 is refused. This order
        // makes lastLevel the highest level once the loop ends.
        if (file.level < lastLevel)
            return Refuse(Format("%s: level %u comes after level %u", given.path.c_str(), unsigned(file.level),
                                 unsigned(lastLevel)));
        lastLevel = file.level;
        if (!ReadWhole(given.path, file.data))
            return Refuse(Format("%s: the file cannot be read", given.path.c_str()));
        files.push_back(std::move(file));
    }
    // Levels count from 0, so a last level of 1 means two levels: asking for 2 passes, 3 is
    // refused.
    if (options.levelsBeforeUse > lastLevel + 1)
        return Refuse(Format("%s: %u levels before use, but the web file has %u", output.c_str(),
                             unsigned(options.levelsBeforeUse), unsigned(lastLevel + 1)));

    TolvuWebWriterOptions writerOptions;
    writerOptions.levelsBeforeUse = options.levelsBeforeUse;
    std::vector<uint8_t> web;
    std::string error;
    if (!WriteTolvuWebFile(files, writerOptions, web, &error))
        return Refuse(Format("%s: %s", output.c_str(), error.c_str()));

    // Written beside its place and moved there whole.
    const fs::path target(output);
    // The temporary file shares the output's folder because rename cannot move a file across file
    // systems.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temporary = (folder / (target.filename().string() + ".tmp-XXXXXX")).string();
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return Refuse(Format("%s: the web file cannot be written", output.c_str()));
    fchmod(descriptor, 0644);   // a data file like any other, not mkstemp's private one
    size_t written = 0;
    // write may take fewer bytes than asked, so each pass goes on from where the last one stopped.
    while (written < web.size())
    {
        const ssize_t n = write(descriptor, web.data() + written, web.size() - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    // The bytes are flushed to disk before the rename, which is tried only on a complete file and
    // replaces an earlier output in one step; on failure that output stays.
    const bool complete = written == web.size() && fsync(descriptor) == 0;
    close(descriptor);
    if (!complete || std::rename(temporary.c_str(), output.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return Refuse(Format("%s: the web file cannot be written", output.c_str()));
    }
    return true;
}
