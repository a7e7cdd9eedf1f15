/*
 * Hands out places in a bundle's files and turns instance IDs into stored references while one of
 * those files is written. CreateObject records an object's file and local ID; WriteFile sets the
 * active file and stream, which InstanceIDToLocalIdentifier needs to convert a reference. Files
 * are added before the objects that use them, as a file's index also picks its reference path.
 */
#include "Tools/DataBuilder/BundleFileTable.h"
#include "Runtime/Serialize/SerializedFile.h"

BundleFileTable::BundleFileTable() : m_Previous(GetPersistentObjectProvider())
{
    SetPersistentObjectProvider(this);
}

BundleFileTable::~BundleFileTable()
{
    SetPersistentObjectProvider(m_Previous);
}

int BundleFileTable::AddFile(const std::string& referencePath)
{
    m_ReferencePaths.push_back(referencePath);
    return int(m_ReferencePaths.size()) - 1;
}

Object* BundleFileTable::CreateObject(int classID, int fileIndex, SInt32 localID)
{
    Object* object = Object::CreateByClassID(classID);
    if (object != nullptr)
        m_Places[object->GetInstanceID()] = {fileIndex, localID};
    return object;
}

LocalSerializedObjectIdentifier BundleFileTable::InstanceIDToLocalIdentifier(int instanceID)
{
    LocalSerializedObjectIdentifier identifier;
    auto found = m_Places.find(instanceID);
    if (instanceID == 0 || found == m_Places.end() || m_ActiveStream == nullptr)
        return identifier;
    const Place& place = found->second;
    identifier.pathID = place.localID;
    if (place.file == m_ActiveFile)
        return identifier;
    auto fileID = m_FileIDs.find(place.file);
    if (fileID == m_FileIDs.end())
    {
        FileIdentifier external;
        external.pathName = m_ReferencePaths[size_t(place.file)];
        m_ActiveStream->AddExternalReference(external);
        // The count after adding is the file ID, so the first file named gets 1 and 0 stays for
        // the written file itself.
        fileID = m_FileIDs.emplace(place.file, SInt32(m_ActiveStream->GetExternalReferences().size())).first;
    }
    identifier.fileID = fileID->second;
    return identifier;
}

bool BundleFileTable::WriteFile(int fileIndex, const std::vector<Object*>& objects, std::vector<UInt8>& bytes)
{
    SerializedFile file;
    file.InitializeWrite();
    m_ActiveFile = fileIndex;
    m_ActiveStream = &file;
    // File IDs count one file's external references, so they start again here.
    m_FileIDs.clear();
    bool ok = true;
    for (size_t i = 0; i < objects.size() && ok; ++i)
    {
        auto place = m_Places.find(objects[i]->GetInstanceID());
        ok = place != m_Places.end() && place->second.file == fileIndex &&
             file.WriteObject(*objects[i], place->second.localID);
    }
    m_ActiveFile = -1;
    m_ActiveStream = nullptr;
    // Finishing runs even after a refused object, as it stands before `&& ok`.
    return file.FinishWriting(bytes) && ok;
}
