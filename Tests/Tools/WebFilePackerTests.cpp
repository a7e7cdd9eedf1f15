/*
 * Checks the web file packer from both ends. Files packed by PackWebFile go back through
 * TolvuWebStream and must come out under the expected names with the same bytes; options that
 * cannot be packed must fail with one log entry and leave the folder as it was. Decode runs a
 * packed file through the stream and FolderFiles reads a folder by file name, so the tests can
 * compare whole maps.
 */
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "Runtime/Misc/TolvuWebStream.h"
#include "Tools/DataBuilder/WebFilePacker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace
{
// The files a web file decodes to, by name, after the whole file went through a stream.
std::map<std::string, std::string> Decode(const std::string& web, TolvuWebHeader* header, uint32_t* levelsReady)
{
    // The reference taken by Retain holds the stream for the whole function. Release gives it back
    // at the end, so the header and the bytes are copied out before that.
    TolvuWebStream* stream = new TolvuWebStream;
    stream->Retain();
    stream->AppendData(reinterpret_cast<const uint8_t*>(web.data()), web.size(), true);
    stream->WaitForDecompression();
    std::map<std::string, std::string> files;
    // A fatal ASSERT needs a function that returns void, so the error is only recorded here. The
    // check below then skips the reads, and the caller gets an empty map and an untouched header.
    EXPECT_EQ(stream->GetError(), nullptr) << stream->GetError();
    if (stream->GetError() == nullptr)
    {
        *header = stream->GetHeader();
        *levelsReady = stream->GetLevelsReady();
        for (const auto& [name, entry] : stream->GetDecompressor().GetFiles())
        {
            std::string bytes(entry.end - entry.start, '\0');
            EXPECT_TRUE(stream->GetDecompressor().CopyDecoded(entry.start, bytes.data(), bytes.size()));
            files[name] = bytes;
        }
    }
    stream->Release();
    return files;
}

std::map<std::string, std::string> FolderFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        std::string bytes;
        ReadFileBytes(entry.path().string(), bytes);
        files[entry.path().filename().string()] = bytes;
    }
    return files;
}
}

TEST(WebFilePacker, PackedFilesDecodeThroughTheWebStreamLevelByLevel)
{
    TemporaryFolder folder;
    std::string big;
    for (int i = 0; i < 50000; ++i)
        big += char('a' + i % 23);
    ASSERT_TRUE(WriteFileBytes(folder / "bundle.data", big));
    // The length is given because the literal starts with a zero byte; without it the string would
    // be empty.
    ASSERT_TRUE(WriteFileBytes(folder / "extra", std::string("\0\1\2", 3)));
    ASSERT_TRUE(WriteFileBytes(folder / "next", "the second level"));

    WebPackOptions options;
    // The second file has no name and is expected under its file name, "extra". The levels 0, 0, 1
    // make the two levels checked below.
    options.files = {{"CustomAssetBundle-hero", folder / "bundle.data", 0},
                     {"", folder / "extra", 0},
                     {"level1", folder / "next", 1}};
    options.outputPath = folder / "hero.tolvu3d";
    options.levelsBeforeUse = 1;
    LogCapture log;
    ASSERT_TRUE(PackWebFile(options));
    EXPECT_EQ(log.Count(), 0u);

    std::string web;
    ASSERT_TRUE(ReadFileBytes(options.outputPath, web));
    TolvuWebHeader header;
    uint32_t levelsReady = 0;
    const std::map<std::string, std::string> expected = {
        {"CustomAssetBundle-hero", big}, {"extra", std::string("\0\1\2", 3)}, {"level1", "the second level"}};
    EXPECT_EQ(Decode(web, &header, &levelsReady), expected);
    EXPECT_EQ(header.levelsBeforeUse, 1u);
    ASSERT_EQ(header.levels.size(), 2u);
    EXPECT_LT(header.levels[0].second, header.levels[1].second);
    EXPECT_EQ(levelsReady, 2u);
    EXPECT_EQ(fs::status(options.outputPath).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    // The same files give the same bytes; nothing else is left in the folder.
    ASSERT_TRUE(PackWebFile(options));
    std::string again;
    ASSERT_TRUE(ReadFileBytes(options.outputPath, again));
    EXPECT_EQ(again, web);
    // Three inputs and the web file make four; a temporary file left by either run would raise the
    // count.
    EXPECT_EQ(FolderFiles(folder.Path()).size(), 4u);
}

TEST(WebFilePacker, RefusalsNameTheFileAndWriteNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(WebPackOptions&, const TemporaryFolder&)> change;
        const char* message;
    };
    // Each case changes options that hold two unnamed files at level 0. For "name twice" only the
    // second file gets a name: the first takes "a" from its path, so the clash is reported for b.
    const Case cases[] = {
        {"no files", [](WebPackOptions& o, const TemporaryFolder&) { o.files.clear(); },
         "out.tolvu3d: a web file needs at least one file"},
        {"missing file", [](WebPackOptions& o, const TemporaryFolder& f) { o.files[1].path = f / "missing"; },
         "missing: the file cannot be read"},
        {"a folder", [](WebPackOptions& o, const TemporaryFolder& f) { o.files[1].path = f.Path(); },
         "the file cannot be read"},
        {"name twice", [](WebPackOptions& o, const TemporaryFolder&) { o.files[1].name = "a"; },
         "b: the name \"a\" is given twice"},
        {"nested name", [](WebPackOptions& o, const TemporaryFolder&) { o.files[0].name = "../a"; },
         "a: \"../a\" is no file name for a web file"},
        {"levels out of order",
         [](WebPackOptions& o, const TemporaryFolder&) {
             o.files[0].level = 1;
             o.files[1].level = 0;
         },
         "b: level 0 comes after level 1"},
        {"more levels before use than there are", [](WebPackOptions& o, const TemporaryFolder&) { o.levelsBeforeUse = 2; },
         "out.tolvu3d: 2 levels before use, but the web file has 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        ASSERT_TRUE(WriteFileBytes(folder / "a", "first"));
        ASSERT_TRUE(WriteFileBytes(folder / "b", "second"));
        // An old output is in place so that a refusal which had already replaced it would show in
        // the last comparison.
        ASSERT_TRUE(WriteFileBytes(folder / "out.tolvu3d", "the old web file"));
        WebPackOptions options;
        options.files = {{"", folder / "a", 0}, {"", folder / "b", 0}};
        options.outputPath = folder / "out.tolvu3d";
        c.change(options, folder);

        LogCapture log;
        EXPECT_FALSE(PackWebFile(options));
        // Fatal, because the next line reads the first entry.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_TRUE(log.Contains(c.message)) << log.Entries()[0].message;
        const std::map<std::string, std::string> untouched = {
            {"a", "first"}, {"b", "second"}, {"out.tolvu3d", "the old web file"}};
        EXPECT_EQ(FolderFiles(folder.Path()), untouched);
    }
}
