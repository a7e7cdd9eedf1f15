#pragma once
// Reading built files back in tests without the persistent manager.
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Serialize/SerializedFile.h"

// Reads every stored reference (file ID f, path ID p) as the instance ID f * 100000 + p.
class EncodingProvider : public PersistentObjectProvider
{
public:
    EncodingProvider() : m_Previous(GetPersistentObjectProvider()) { SetPersistentObjectProvider(this); }
    ~EncodingProvider() override { SetPersistentObjectProvider(m_Previous); }
    int LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier) override
    {
        return identifier.pathID == 0 ? 0 : int(identifier.fileID * 100000 + identifier.pathID);
    }
    int LocalIdentifierToInstanceIDOfClass(const LocalSerializedObjectIdentifier& identifier, int) override
    {
        return LocalIdentifierToInstanceID(identifier);
    }
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(int) override { return {}; }
    Object* ReadObject(int) override { return nullptr; }
    Object* LoadObjectFromDisk(int) override { return nullptr; }
    bool IsObjectAvailable(int) override { return false; }
    void MakeObjectNonPersistent(int, int) override {}

private:
    PersistentObjectProvider* m_Previous;
};

// The local ID of the first object of the class in the file's object table, 0 when none.
inline SInt32 LocalIDOfClass(SerializedFile& file, int classID)
{
    for (const ObjectInfo& info : file.GetObjectTable())
        if (info.classID == classID)
            return info.localID;
    return 0;
}
