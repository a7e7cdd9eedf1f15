#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Class IDs no engine class uses.
enum
{
    ClassID_BuilderTestAsset = 190,
    ClassID_BuilderTestPart = 191
};

struct BuilderTestRecord
{
    DECLARE_SERIALIZE(BuilderTestRecord)
    std::string name;
    float weight = 1.5f;
    PPtr<Object> target;
};

template<class TransferFunction>
void BuilderTestRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(weight, "weight");
    transfer.Transfer(target, "target");
}

// An asset with one field of every kind the stored form knows, with defaults that are
// not zeros.
class BuilderTestAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(BuilderTestAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE(BuilderTestAsset)
public:
    BuilderTestAsset(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Small, "m_Small");
        transfer.Transfer(m_Short, "m_Short");
        transfer.Align();
        transfer.Transfer(m_Big, "m_Big");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Records, "m_Records");
        transfer.Transfer(m_Bytes, "m_Bytes");
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Link, "m_Link");
    }

    SInt32 m_Count = 7;
    float m_Scale = 2.0f;
    bool m_Flag = true;
    UInt8 m_Small = 3;
    SInt16 m_Short = -2;
    double m_Big = 0.25;
    Vector3f m_Offset = Vector3f(1.0f, 2.0f, 3.0f);
    std::vector<BuilderTestRecord> m_Records;
    std::vector<UInt8> m_Bytes = {1, 2, 3};
    std::map<std::string, PPtr<Object>> m_Table;
    PPtr<BuilderTestAsset> m_Link;
};

// A component-like scene object holding references.
class BuilderTestPart : public EditorExtension
{
    REGISTER_DERIVED_CLASS(BuilderTestPart, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(BuilderTestPart)
public:
    BuilderTestPart(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Asset, "m_Asset");
        transfer.Transfer(m_Others, "m_Others");
    }

    PPtr<Object> m_Asset;
    std::vector<PPtr<Object>> m_Others;
};

int RegisterClass_BuilderTestAsset();
int RegisterClass_BuilderTestPart();

// The engine's classes and the test classes, registered as start-up does.
class DataBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override;
};

// A content folder written by a test.
class ContentFolder
{
public:
    explicit ContentFolder(const std::string& path) : m_Path(path) {}
    void Write(const std::string& name, const std::string& text) const;
    void Write(const std::string& name, const nlohmann::json& value) const { Write(name, value.dump(2)); }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// Builds the content into the bundle folder.
bool Build(const std::string& content, const std::string& bundle, const std::string& managed = std::string());
// Builds content whose behaviours have script fields, with the staged managed assemblies,
// through the builder program, so that the test's own process runs no scripts. "" on
// success, else the program's output.
std::string BuildWithScripts(const std::string& content, const std::string& bundle);
// What reading a behaviour reports in a process without the script runtime: its stored
// script fields, after its own, are left unread.
extern const char* const kUnreadScriptFieldsMessage;

// One file of a built Data folder, opened for reading.
std::unique_ptr<SerializedFile> OpenDataFile(const std::string& path);

// Every file of the folder, by name, with its bytes.
std::map<std::string, std::string> ReadFolder(const std::string& folder);
// A file's bytes ("" when it cannot be read).
std::string ReadBytes(const std::filesystem::path& path);
