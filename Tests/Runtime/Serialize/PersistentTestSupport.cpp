/*
 * Builds a fresh PathNamePersistentManager over a temporary current directory for each test and
 * takes it down again afterwards. Objects are tied to files by the instance ID the manager gives
 * for a path and local ID, so MakeProbe and WriteProbes called with the same pair mean the same
 * object.
 */
#include "PersistentTestSupport.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/File.h"

IMPLEMENT_CLASS(PersistentTestProbe)
IMPLEMENT_OBJECT_SERIALIZE(PersistentTestProbe)

std::function<void(PersistentTestProbe&)> PersistentTestProbe::s_OnRead;
std::function<void(PersistentTestProbe&)> PersistentTestProbe::s_OnAwake;

void PersistentManagerTest::SetUp()
{
    Object::ClearClassRegistry();
    RegisterLinkedClasses();
    RegisterClass_SerializeTestThing();
    RegisterClass_SerializeTestLink();
    RegisterClass_PersistentTestProbe();
    Object::InitializeClasses();
    // Saved before the switch, because TearDown has to leave the temporary folder before m_Folder
    // deletes it.
    m_PreviousDirectory = GetCurrentDirectory();
    SetCurrentDirectory(m_Folder.Path());
    m_Manager.reset(new PathNamePersistentManager(0, 2));
}

void PersistentManagerTest::TearDown()
{
    // The hooks are static, so they would otherwise fire in the next test with captures that no
    // longer exist.
    PersistentTestProbe::s_OnRead = nullptr;
    PersistentTestProbe::s_OnAwake = nullptr;
    UnloadAllFileObjects();
    m_Manager.reset();
    SetCurrentDirectory(m_PreviousDirectory);
}

PersistentTestProbe* PersistentManagerTest::MakeProbe(const std::string& path, SInt32 localID, SInt32 value)
{
    int id = m_Manager->GetInstanceIDFromPathAndLocalID(path, localID);
    PersistentTestProbe* probe =
        static_cast<PersistentTestProbe*>(Object::CreateByClassID(ClassID(PersistentTestProbe), id));
    probe->m_Value = value;
    return probe;
}

void PersistentManagerTest::WriteProbes(const std::string& path, const std::vector<SInt32>& localIDs)
{
    std::vector<int> ids;
    for (SInt32 localID : localIDs)
        ids.push_back(m_Manager->GetInstanceIDFromPathAndLocalID(path, localID));
    ASSERT_TRUE(m_Manager->WriteFile(path, ids));
}

void PersistentManagerTest::UnloadObject(int instanceID)
{
    // One lock spans both the look-up and the deletion.
    LockObjectMap();
    Object::DeleteWithAllocator(FindLoadedObjectByInstanceID(instanceID));
    UnlockObjectMap();
}

void PersistentManagerTest::UnloadAllFileObjects()
{
    // The IDs are gathered first, so that deleting does not alter the object map while it is being
    // searched.
    std::vector<int> ids;
    Object::FindAllDerivedInstanceIDs(ClassID(Object), &ids);
    for (int id : ids)
        if (id > 0)
            UnloadObject(id);
}

void PersistentManagerTest::RestartManager()
{
    UnloadAllFileObjects();
    m_Manager.reset();
    m_Manager.reset(new PathNamePersistentManager(0, 2));
}

