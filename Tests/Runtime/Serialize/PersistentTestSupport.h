#pragma once
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "SerializeTestClasses.h"
#include "SerializeTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum
{
    ClassID_PersistentTestProbe = 197
};

// A stored thing whose reads and awakes a test can watch and hold up, on any thread.
class PersistentTestProbe : public NamedObject
{
    REGISTER_DERIVED_CLASS(PersistentTestProbe, NamedObject)
    DECLARE_OBJECT_SERIALIZE(PersistentTestProbe)
public:
    PersistentTestProbe(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Other, "m_Other");
        if (TransferFunction::IsReading() && s_OnRead)
            s_OnRead(*this);
    }
    void Awake(int mode) override
    {
        m_AwakeMode = mode;
        if (s_OnAwake)
            s_OnAwake(*this);
    }

    SInt32 m_Value = 0;
    PPtr<PersistentTestProbe> m_Other;
    int m_AwakeMode = -1;

    // Set by a test before any thread reads, cleared after they are joined.
    static std::function<void(PersistentTestProbe&)> s_OnRead;
    static std::function<void(PersistentTestProbe&)> s_OnAwake;
};

int RegisterClass_PersistentTestProbe();

// A path-name persistent manager over a fresh data folder (the current directory for
// relative paths), with the engine's and the test classes registered. Every file object
// still alive is deleted afterwards, so the next manager can hand out the same IDs again.
class PersistentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes a live probe that belongs to (path, local ID).
    PersistentTestProbe* MakeProbe(const std::string& path, SInt32 localID, SInt32 value);
    // Writes the probes of the local IDs into the path's file.
    void WriteProbes(const std::string& path, const std::vector<SInt32>& localIDs);
    // Deletes the live object without touching its file: its ID stays known.
    static void UnloadObject(int instanceID);
    // Deletes every live object with a file ID (positive), as the unused-asset pass does.
    static void UnloadAllFileObjects();
    // Replaces the manager by a new one, as a new run of the player would have.
    void RestartManager();

    PathNamePersistentManager& Manager() { return *m_Manager; }
    std::string PathInData(const std::string& name) const { return m_Folder.Path() + "/" + name; }

    TemporaryFolder m_Folder;

private:
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::string m_PreviousDirectory;
};

template<class T>
T* Resolve(int instanceID)
{
    return PPtr<T>::FromInstanceID(instanceID);
}

