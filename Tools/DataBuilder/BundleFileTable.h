#pragma once
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Serialize/SerializeTypes.h"

#include <string>
#include <unordered_map>
#include <vector>

class Object;
class SerializedFile;

// Which file and local ID each object of a bundle gets, and the conversion of references
// while one of the files is written: an object of the same file is (0, local ID), an
// object of another file names that file by an external reference of the written file,
// added the first time the file is named; any other object is (0, 0). It stands as the
// object model's persistent-object provider while it lives.
class BundleFileTable : public PersistentObjectProvider
{
public:
    BundleFileTable();
    ~BundleFileTable() override;
    BundleFileTable(const BundleFileTable&) = delete;
    BundleFileTable& operator=(const BundleFileTable&) = delete;

    // `referencePath` is the path other files' external references give for the file.
    int AddFile(const std::string& referencePath);
    // Makes a fresh object of the class that the file stores at the local ID; null when
    // the class cannot be made.
    Object* CreateObject(int classID, int fileIndex, SInt32 localID);

    // Writes the file's objects, in ascending order of local ID, as a serialized file.
    bool WriteFile(int fileIndex, const std::vector<Object*>& objects, std::vector<UInt8>& bytes);

    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(int instanceID) override;
    // Nothing is read through the table.
    int LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier&) override { return 0; }
    Object* ReadObject(int) override { return nullptr; }
    Object* LoadObjectFromDisk(int) override { return nullptr; }
    bool IsObjectAvailable(int) override { return false; }
    void MakeObjectNonPersistent(int, int) override {}

private:
    struct Place
    {
        int file;
        SInt32 localID;
    };
    PersistentObjectProvider* m_Previous;
    std::vector<std::string> m_ReferencePaths;
    std::unordered_map<int, Place> m_Places;

    // The file being written and the file ID of each file it names so far.
    int m_ActiveFile = -1;
    SerializedFile* m_ActiveStream = nullptr;
    std::unordered_map<int, SInt32> m_FileIDs;
};
