// tolvu-build-data: writes a bundle's Data folder from a content folder, or packs files
// into a web file.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/WebFilePacker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Sends the engine's log to the standard error stream. Any type other than a warning or a plain
// log is shown as an error.
void PrintLog(const std::string& message, const std::string&, int logType)
{
    const char* kind = logType == kLogTypeWarning ? "warning" : logType == kLogTypeLog ? "note" : "error";
    std::fprintf(stderr, "%s: %s\n", kind, message.c_str());
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: tolvu-build-data [--managed FOLDER] CONTENT_FOLDER BUNDLE_FOLDER\n"
                 "       tolvu-build-data --web OUTPUT [--ready N] [NAME=]FILE... [--next-level [NAME=]FILE...]...\n"
                 "Writes BUNDLE_FOLDER/Data from the sources that CONTENT_FOLDER/Bundle.json names;\n"
                 "--managed copies the managed assemblies of FOLDER into Data/Managed.\n"
                 "--web packs the files into the web file OUTPUT, named by their file names or by\n"
                 "NAME; --next-level starts the files of the next level; --ready gives how many\n"
                 "levels must be decoded before the stream is ready for use (1 when not given).\n");
    // The exit status tells the cases apart: 2 for a wrong command line, 1 for a refused build or
    // packing, 0 for success.
    return 2;
}

int PackWeb(int argc, char** argv)
{
    WebPackOptions options;
    // The caller has made sure that there are at least three arguments, so the output path exists.
    options.outputPath = argv[2];
    uint32_t level = 0;
    for (int i = 3; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // Files belong to the level current at their place in the line: in "a.bin --next-level
        // b.bin" the first gets level 0 and the second level 1.
        if (argument == "--next-level")
            ++level;
        else if (argument == "--ready" && i + 1 < argc)
        {
            char* end = nullptr;
            const unsigned long ready = std::strtoul(argv[++i], &end, 10);
            // Refuses text without digits, text after the number, and values that the 32-bit field
            // below would cut short.
            if (end == argv[i] || *end != '\0' || ready > 0xFFFFFFFFul)
                return Usage();
            options.levelsBeforeUse = uint32_t(ready);
        }
        else if (argument.empty() || argument[0] == '-')
            return Usage();
        else
        {
            WebPackFile file;
            // Only the first "=" splits: "a=b=c" gives the name "a" and the path "b=c". A path
            // that contains "=" therefore needs a name in front.
            const size_t equals = argument.find('=');
            file.name = equals == std::string::npos ? std::string() : argument.substr(0, equals);
            file.path = equals == std::string::npos ? argument : argument.substr(equals + 1);
            file.level = level;
            options.files.push_back(file);
        }
    }
    if (!PackWebFile(options))
    {
        std::fprintf(stderr, "tolvu-build-data: nothing was written\n");
        return 1;
    }
    return 0;
}
}

int main(int argc, char** argv)
{
    // Set before any other work, so that messages from the class setup and the build are printed
    // as well.
    SetLogCallback(PrintLog, false);
    // Packing branches off before the class registration, which only the Data build goes through.
    if (argc >= 3 && std::strcmp(argv[1], "--web") == 0)
        return PackWeb(argc, argv);

    DataBuildOptions options;
    std::string positional[2];
    int count = 0;
    for (int i = 1; i < argc; ++i)
    {
        // As the last argument, "--managed" has no folder after it and falls through to the usage
        // text. The count test there also keeps a third folder from being written past the array.
        if (std::strcmp(argv[i], "--managed") == 0 && i + 1 < argc)
            options.managedFolder = argv[++i];
        else if (argv[i][0] == '-' || count == 2)
            return Usage();
        else
            positional[count++] = argv[i];
    }
    if (count != 2)
        return Usage();
    options.contentFolder = positional[0];
    options.bundleFolder = positional[1];

    RegisterAllClasses();
    Object::InitializeClasses();
    if (!BuildBundleData(options))
    {
        std::fprintf(stderr, "tolvu-build-data: nothing was written\n");
        return 1;
    }
    return 0;
}
