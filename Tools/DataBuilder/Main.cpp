// tolvu-build-data: writes a bundle's Data folder from a content folder.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
void PrintLog(const std::string& message, const std::string&, int logType)
{
    const char* kind = logType == kLogTypeWarning ? "warning" : logType == kLogTypeLog ? "note" : "error";
    std::fprintf(stderr, "%s: %s\n", kind, message.c_str());
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: tolvu-build-data [--managed FOLDER] CONTENT_FOLDER BUNDLE_FOLDER\n"
                 "Writes BUNDLE_FOLDER/Data from the sources that CONTENT_FOLDER/Bundle.json names;\n"
                 "--managed copies the managed assemblies of FOLDER into Data/Managed.\n");
    return 2;
}
}

int main(int argc, char** argv)
{
    DataBuildOptions options;
    std::string positional[2];
    int count = 0;
    for (int i = 1; i < argc; ++i)
    {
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

    SetLogCallback(PrintLog, false);
    RegisterAllClasses();
    Object::InitializeClasses();
    if (!BuildBundleData(options))
    {
        std::fprintf(stderr, "tolvu-build-data: nothing was written\n");
        return 1;
    }
    return 0;
}
