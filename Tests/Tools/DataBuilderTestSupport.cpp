/*
 * Backs the data builder tests with two serializable classes, helpers that write content sources
 * and build them, and helpers that read the built files back. A test writes JSON through
 * ContentFolder, passes the folder to Build in its own process or to BuildWithScripts as a
 * separate program, then inspects the result through OpenDataFile or ReadFolder. SetUp must have
 * registered the classes before objects of them are described or read.
 */
#include "DataBuilderTestSupport.h"
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <filesystem>
#include <fstream>

IMPLEMENT_CLASS(BuilderTestAsset)
IMPLEMENT_OBJECT_SERIALIZE(BuilderTestAsset)
IMPLEMENT_CLASS(BuilderTestPart)
IMPLEMENT_OBJECT_SERIALIZE(BuilderTestPart)

BuilderTestAsset::BuilderTestAsset(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode)
{
    m_Records.resize(2);
    m_Records[0].name = "first";
    m_Records[1].name = "second";
    m_Records[1].weight = 4.0f;
}

void DataBuilderTest::SetUp()
{
    // Runs before each test, so registrations left by the previous one are cleared first.
    // InitializeClasses comes last, once the engine's classes and both test classes are
    // registered.
    Object::ClearClassRegistry();
    RegisterAllClasses();
    RegisterClass_BuilderTestAsset();
    RegisterClass_BuilderTestPart();
    Object::InitializeClasses();
}

void ContentFolder::Write(const std::string& name, const std::string& text) const
{
    std::filesystem::path path = std::filesystem::path(m_Path) / name;
    std::filesystem::create_directories(path.parent_path());
    // A fatal assertion ends only this function: the test is marked failed, but the caller carries
    // on.
    ASSERT_TRUE(WriteFileBytes(path.string(), text));
}

bool Build(const std::string& content, const std::string& bundle, const std::string& managed)
{
    DataBuildOptions options;
    options.contentFolder = content;
    options.bundleFolder = bundle;
    options.managedFolder = managed;
    return BuildBundleData(options);
}

const char* const kUnreadScriptFieldsMessage = "position - byteStart != info.byteSize";

std::string BuildWithScripts(const std::string& content, const std::string& bundle)
{
    const CommandRun run = RunCommand("'" TOLVU_BINARY_DIR "/bin/tolvu-build-data' --managed '" TOLVU_MANAGED_DIR "' '" +
                                      content + "' '" + bundle + "'");
    return run.status == 0 ? std::string() : "tolvu-build-data failed:\n" + run.output;
}

std::unique_ptr<SerializedFile> OpenDataFile(const std::string& path)
{
    auto file = std::make_unique<SerializedFile>();
    if (!file->InitializeRead(path, ResourceImageGroup(), 4096, 4, kNoTransferOptions))
        return nullptr;
    return file;
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> ReadFolder(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        if (!entry.is_regular_file())
            continue;
        std::string bytes;
        ReadFileBytes(entry.path().string(), bytes);
        // Keys are relative to the folder, such as "Managed/Assembly-CSharp.dll", so builds in two
        // different folders can compare equal.
        files[std::filesystem::relative(entry.path(), folder).string()] = bytes;
    }
    return files;
}
