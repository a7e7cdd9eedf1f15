/*
 * Tests how a path and a local ID become an instance ID, how the object behind that ID is loaded
 * on demand, and how files are written, unloaded, reloaded and forgotten. Two tests drive the
 * Remapper alone; the others work on the fixture's manager, which is fetched through Manager() and
 * fetched again after RestartManager(). A common path is MakeProbe and WriteProbes to put objects
 * into a file, then GetInstanceIDFromPathAndLocalID and Resolve to load them back, while the two
 * hex files test reading without the writer. Instance IDs are handed out in the order of the
 * requests, so adding or moving a lookup shifts the literal IDs expected after it.
 */
#include "Common/LogCapture.h"
#include "PersistentTestSupport.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Utilities/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace
{
// A level of three things (class 195) with one external reference, "shared.assets":
// thing 1 points at local ID 5 of that file, thing 2 has path ID 0 (no object), thing 3
// names file ID 2, which the file does not list.
const char* const kLevelFile = R"(
    0000007D 000000B9 00000008   # metadata size 125, file size 185, format 8
    00000000 0B000000 01000000 05000000   # at 12: m_Name "", m_Value 11, m_Other (1, 5)
    00000000 16000000 01000000 00000000   # at 28: m_Value 22, m_Other (1, 0)
    00000000 21000000 02000000 01000000   # at 44: m_Value 33, m_Other (2, 1)
    00 332E332E30663400 09000000 00000000 00000000   # at 60: metadata
    03000000
    01000000 0C000000 10000000 C3000000 C300 0000
    02000000 1C000000 10000000 C3000000 C300 0000
    03000000 2C000000 10000000 C3000000 C300 0000
    01000000                     # one external reference
    00                           # second path ""
    00000000 00000000 00000000 00000000 00000000   # GUID, type 0
    7368617265642E617373657473 00   # "shared.assets"
    00
)";

// One thing at local ID 5 pointing back at local ID 1 of "Level" (the level, named in
// another case).
const char* const kSharedFile = R"(
    0000004D 00000069 00000008   # metadata size 77, file size 105, format 8
    00000000 37000000 01000000 01000000   # at 12: m_Value 55, m_Other (1, 1)
    00 332E332E30663400 09000000 00000000 00000000
    01000000
    05000000 0C000000 10000000 C3000000 C300 0000
    01000000
    00
    00000000 00000000 00000000 00000000 00000000
    4C6576656C 00                # "Level"
    00
)";

// A fatal assertion leaves only this helper: after a failed write the calling test is marked as
// failed but runs on.
void WriteBytes(const std::string& path, const std::vector<UInt8>& bytes)
{
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
}

std::vector<UInt8> ReadBytes(const std::string& path)
{
    std::vector<UInt8> bytes(size_t(GetFileLength(path)));
    // EXPECT and not ASSERT, because a fatal gtest assertion needs a function that returns void.
    // After a failed read the vector still comes back with the file's full length.
    EXPECT_TRUE(ReadBytesFromFile(path, bytes.data(), bytes.size()));
    return bytes;
}

// Overwrites the first match in place. The lengths must be equal because the file's header and
// object table hold sizes and offsets, which a longer or shorter text would make wrong.
void ReplaceOnce(std::vector<UInt8>& bytes, const std::string& from, const std::string& to)
{
    ASSERT_EQ(from.size(), to.size());
    auto found = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(found, bytes.end());
    std::copy(to.begin(), to.end(), found);
}

// The (file ID, path ID) stored last in the object's data, read from the file's bytes.
LocalSerializedObjectIdentifier StoredReference(const std::vector<UInt8>& file, const ObjectInfo& info)
{
    // The reference is the last 8 bytes of the data, file ID first. With byteStart 12 and byteSize
    // 16, the file ID is read at 12 + 16 - 8 = 20 and the path ID at 24. memcpy avoids any demand
    // on alignment, and the bytes are taken in the host's order. This holds only for classes that
    // write their reference last.
    LocalSerializedObjectIdentifier identifier;
    std::memcpy(&identifier.fileID, &file[size_t(info.byteStart + info.byteSize - 8)], 4);
    std::memcpy(&identifier.pathID, &file[size_t(info.byteStart + info.byteSize - 4)], 4);
    return identifier;
}
}

// --- Remapper arithmetic ------------------------------------------------------------------

TEST(RemapperTest, InstanceIDsGrowByTwoAndMapBack)
{
    Remapper remapper;
    struct Case
    {
        SInt32 file, local, expected;
    };
    // Six requests for four different pairs: a new pair takes the highest ID plus 2, and a
    // repeated pair gets its first ID back. So (3, 1) as the third new pair gets 6, the second (0,
    // 1) gets 2 again, and (3, -4) shows that a negative local ID is a valid key.
    const Case cases[] = {{0, 1, 2}, {0, 7, 4}, {3, 1, 6}, {0, 1, 2}, {3, -4, 8}, {0, 7, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(c.file, c.local)), c.expected)
            << c.file << "/" << c.local;
    EXPECT_EQ(remapper.GetHighestInstanceID(), 8);
    EXPECT_EQ(remapper.Size(), 4u);

    SerializedObjectIdentifier back;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(6, back));
    EXPECT_EQ(back, SerializedObjectIdentifier(3, 1));
    // A failed lookup also resets the output: `back` still held (3, 1) from the lookup above and
    // must not keep it.
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(10, back));
    EXPECT_EQ(back, SerializedObjectIdentifier(-1, 0));

    std::vector<SInt32> removed;
    // Removes the two pairs of file 0 and reports their IDs; ID 6 belongs to file 3 and stays.
    remapper.RemoveCompleteSerializedFileIndex(0, removed);
    EXPECT_EQ(removed, (std::vector<SInt32>{2, 4}));
    EXPECT_FALSE(remapper.IsSetup(2));
    EXPECT_TRUE(remapper.IsSetup(6));
    // Removed IDs are never handed out again.
    EXPECT_EQ(remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(0, 1)), 10);
}

TEST(RemapperTest, APreallocatedRangeIsComputedAndNotStored)
{
    Remapper remapper;
    remapper.RaiseHighestInstanceID(10000);
    // The returned base stands for local ID 0, and a local ID n in the range gets base + 2 * n.
    // The range for local IDs up to 5 thus ends at 10002 + 10 = 10012, which becomes the highest
    // ID at once, so that IDs handed out later start above it.
    ASSERT_EQ(remapper.PreallocateIDs(4, 5), 10002);
    EXPECT_EQ(remapper.GetHighestInstanceID(), 10012);

    EXPECT_EQ(remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(4, 3)), 10008);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(4, 5)), 10012);
    // Both IDs above came from the formula (10002 + 6 and 10002 + 10), so no entry was added.
    EXPECT_EQ(remapper.Size(), 0u);
    SerializedObjectIdentifier back;
    // The way back is computed too: (10010 - 10002) / 2 = 4, although local ID 4 was never asked
    // for.
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(10010, back));
    EXPECT_EQ(back, SerializedObjectIdentifier(4, 4));

    // Beyond the range a computed ID would collide with later ones: it is stored instead.
    EXPECT_EQ(remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(4, 6)), 10014);
    // A negative local ID is outside the range as well: the formula would give 10000, below the
    // base. It is stored under the next free ID.
    EXPECT_EQ(remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(4, -1)), 10016);
    EXPECT_EQ(remapper.Size(), 2u);

    // Clearing drops the computed mapping but does not lower the highest ID. ID 10010 now leads
    // nowhere, and local ID 3, which was 10008, gets a new stored ID after 10016.
    remapper.ClearPreallocatedIDs();
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(10010, back));
    EXPECT_EQ(remapper.GetOrCreateInstanceID(SerializedObjectIdentifier(4, 3)), 10018);

    // A range that would pass the largest instance ID is refused and changes nothing.
    EXPECT_EQ(remapper.PreallocateIDs(4, 0x7FFFFFFF), 0);
    EXPECT_EQ(remapper.GetHighestInstanceID(), 10018);
}

// --- Path names -----------------------------------------------------------------------------

TEST_F(PersistentManagerTest, PathsGetIndicesInOrderIgnoringOnlyLetterCase)
{
    PathNamePersistentManager& manager = Manager();
    // With false the call only looks up and answers -1 for an unknown path; with true it adds the
    // path.
    EXPECT_EQ(manager.InsertPathName("Data/Level0", false), -1);
    EXPECT_EQ(manager.InsertPathName("Data/Level0", true), 0);
    EXPECT_EQ(manager.InsertPathName("data/LEVEL0", true), 0);
    // The spelling of the first insertion is kept, even though the path was inserted again in
    // another case.
    EXPECT_EQ(manager.GetPathNameOfIndex(0), "Data/Level0");
    // Only letter case is ignored. Paths are not normalised, so "./" and a doubled slash each make
    // a path of their own.
    EXPECT_EQ(manager.InsertPathName("./Data/Level0", true), 1);
    EXPECT_EQ(manager.InsertPathName("Data//Level0", true), 2);
    EXPECT_EQ(manager.InsertPathName("unknown", false), -1);
    // Index 3 shows that the failed lookup of "unknown" used up no index.
    EXPECT_EQ(manager.InsertPathName("next", true), 3);
    EXPECT_EQ(manager.GetPathNameOfIndex(7), "");

    FileIdentifier identifier = manager.GetFileIdentifierOfIndex(2);
    EXPECT_EQ(identifier.pathName, "Data//Level0");
    EXPECT_EQ(identifier.type, 0);
    EXPECT_EQ(identifier.bufferedPath, "");
    // The lookup goes by the path name alone: with its type changed, the identifier still finds
    // index 2.
    identifier.type = 3;
    EXPECT_EQ(manager.InsertFileIdentifier(identifier, false), 2);
}

TEST_F(PersistentManagerTest, RemappedPathsMatchIgnoringCaseAndKeepTheFirstTarget)
{
    PathNamePersistentManager& manager = Manager();
    manager.SetPathRemap("Some/File", "/first");
    manager.SetPathRemap("some/file", "/second");
    EXPECT_EQ(manager.GetRemappedPath("SOME/FILE"), "/first");
    // This call removes the remap, so the next lookup falls back to the data folder, as for any
    // relative path without a remap. An absolute path without a remap comes back unchanged.
    manager.SetPathRemap("some/FILE", "");
    EXPECT_EQ(manager.GetRemappedPath("Some/File"), PathInData("Some/File"));
    EXPECT_EQ(manager.GetRemappedPath("/absolute/file"), "/absolute/file");
}

// --- Identity and loading on demand --------------------------------------------------------

TEST_F(PersistentManagerTest, FileIDsStartAtTwoAndAboveTenThousandAfterTheReservation)
{
    PathNamePersistentManager& manager = Manager();
    EXPECT_EQ(manager.GetInstanceIDFromPathAndLocalID("mainData", 1), 2);
    EXPECT_EQ(manager.GetInstanceIDFromPathAndLocalID("mainData", 2), 4);
    EXPECT_EQ(manager.GetInstanceIDFromPathAndLocalID("MAINDATA", 1), 2);
    // Local ID 0 means no object and gives instance ID 0.
    EXPECT_EQ(manager.GetInstanceIDFromPathAndLocalID("mainData", 0), 0);
    // The reservation lifts the highest ID to 10000, so the next file object gets 10002. IDs given
    // before it, such as 2 and 4, lie below that.
    manager.ReserveFileInstanceIDs();
    EXPECT_EQ(manager.GetInstanceIDFromPathAndLocalID("level0", 1), 10002);

    ObjectSlot runTime;
    runTime.object = Object::CreateByClassID(ClassID(SerializeTestThing));
    // Objects created at run time get negative IDs, so they cannot collide with the positive ones
    // of file objects. The check is an upper bound, because the exact ID depends on how many such
    // objects were created before.
    EXPECT_LE(runTime.object->GetInstanceID(), -10002);
}

TEST_F(PersistentManagerTest, ReferencesLoadTheirObjectsOnDemandAcrossFiles)
{
    // Relative names are found in the data folder.
    WriteBytes(PathInData("level"), HexBytes(kLevelFile));
    WriteBytes(PathInData("shared.assets"), HexBytes(kSharedFile));
    PathNamePersistentManager& manager = Manager();
    LogCapture log;

    int firstID = manager.GetInstanceIDFromPathAndLocalID("level", 1);
    // Asking for an instance ID does not load the object. FindLoadedObjectByInstanceID only looks
    // among live objects, while Resolve loads what is missing.
    EXPECT_EQ(FindLoadedObjectByInstanceID(firstID), nullptr);
    SerializeTestThing* first = Resolve<SerializeTestThing>(firstID);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetInstanceID(), firstID);
    EXPECT_EQ(FindLoadedObjectByInstanceID(firstID), first);
    EXPECT_EQ(first->m_Value, 11);
    EXPECT_EQ(first->m_AwakeMode, kDidLoadFromDisk);
    EXPECT_TRUE(first->IsPersistent());
    // Reading the first object has already converted its reference into an instance ID, but that
    // needs only the listed path name. The other file is opened when the reference is followed.
    EXPECT_FALSE(manager.IsStreamOpen("shared.assets"));

    // The reference names an object of the other file: it loads that file and object.
    int sharedID = first->m_Other.GetInstanceID();
    EXPECT_EQ(manager.GetPathName(sharedID), "shared.assets");
    // Converting the reference to a pointer is what triggers the load, so the check that the
    // stream is still closed has to stand before this line.
    SerializeTestThing* shared = first->m_Other;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->m_Value, 55);
    EXPECT_TRUE(manager.IsStreamOpen("shared.assets"));
    // ... whose reference back names the first object by its ID.
    EXPECT_EQ(shared->m_Other.GetInstanceID(), firstID);
    // The shared file lists "Level" and this file was asked for as "level". Because paths match
    // without regard to case, both have the same file index, and the cycle closes on the live
    // object instead of loading a second copy.
    EXPECT_EQ(static_cast<SerializeTestThing*>(shared->m_Other), first);

    SerializeTestThing* second = Resolve<SerializeTestThing>(manager.GetInstanceIDFromPathAndLocalID("level", 2));
    SerializeTestThing* third = Resolve<SerializeTestThing>(manager.GetInstanceIDFromPathAndLocalID("level", 3));
    ASSERT_TRUE(second && third);
    EXPECT_EQ(second->m_Other.GetInstanceID(), 0) << "path ID 0 is no object";
    EXPECT_EQ(third->m_Other.GetInstanceID(), 0) << "file ID 2 is not listed";

    EXPECT_EQ(manager.GetClassIDFromPathAndLocalID("level", 3), ClassID(SerializeTestThing));
    // An absent object and an absent file both answer -1.
    EXPECT_EQ(manager.GetClassIDFromPathAndLocalID("level", 4), -1);
    EXPECT_EQ(manager.GetClassIDFromPathAndLocalID("missing", 1), -1);
    // An ID is handed out even for a local ID or a file that does not exist. Resolving it gives
    // null, and the check at the end shows that this logs nothing.
    EXPECT_EQ(Resolve<Object>(manager.GetInstanceIDFromPathAndLocalID("level", 4)), nullptr);
    EXPECT_EQ(Resolve<Object>(manager.GetInstanceIDFromPathAndLocalID("missing", 1)), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

// A read of the file itself inside the scope converts references as the manager's own
// read does: local IDs of the file and of the files it lists become their instance IDs.
TEST_F(PersistentManagerTest, AReadInsideTheActiveFileScopeConvertsReferencesAsTheManagersRead)
{
    WriteBytes(PathInData("level"), HexBytes(kLevelFile));
    WriteBytes(PathInData("shared.assets"), HexBytes(kSharedFile));
    PathNamePersistentManager& manager = Manager();
    LogCapture log;

    // The IDs are taken before the scope is entered, so the expected references come from the
    // manager's own mapping and not from the read under test.
    const int levelIDs[] = {manager.GetInstanceIDFromPathAndLocalID("level", 1),
                            manager.GetInstanceIDFromPathAndLocalID("level", 2),
                            manager.GetInstanceIDFromPathAndLocalID("level", 3)};
    const int sharedID = manager.GetInstanceIDFromPathAndLocalID("shared.assets", 5);
    const struct
    {
        int localID;
        int value;
        int referenceID;
    } rows[] = {
        {1, 11, sharedID}, // file ID 1 names "shared.assets", path ID 5
        {2, 22, 0},        // path ID 0: no object
        {3, 33, 0},        // file ID 2 is not listed
    };
    {
        // The constructor opens the file if needed and makes it the active one. Conversion depends
        // on this: a stored file ID counts from the active file, with 0 for the file itself and 1
        // for its first external reference.
        PersistentManager::ActiveFileScope active(manager, "level");
        ASSERT_NE(active.File(), nullptr);
        EXPECT_TRUE(manager.IsStreamOpen("level"));
        for (const auto& row : rows)
        {
            Object* object = nullptr;
            // The object is read straight from the serialized file under the instance ID passed
            // in, so the caller has to pair each local ID with its own ID. Local ID 1 is element 0
            // of levelIDs.
            active.File()->ReadObject(row.localID, levelIDs[row.localID - 1], kCreateDefault, true, object);
            SerializeTestThing* thing = dynamic_pptr_cast<SerializeTestThing>(object);
            ASSERT_NE(thing, nullptr) << row.localID;
            EXPECT_EQ(thing->m_Value, row.value) << row.localID;
            EXPECT_EQ(thing->m_Other.GetInstanceID(), row.referenceID) << row.localID;
        }
    }
    // Outside the scope no file is active: a conversion gives no object.
    EXPECT_EQ(manager.LocalIdentifierToInstanceID(LocalSerializedObjectIdentifier{0, 1}), 0);
    {
        // A file that cannot be opened leaves the scope without an active file, so conversion
        // gives 0 inside it, just as outside any scope.
        PersistentManager::ActiveFileScope missing(manager, "missing");
        EXPECT_EQ(missing.File(), nullptr);
        EXPECT_EQ(manager.LocalIdentifierToInstanceID(LocalSerializedObjectIdentifier{0, 1}), 0);
    }
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(PersistentManagerTest, WritingAnObjectOfAnotherFileAppendsOneExternalReference)
{
    PersistentTestProbe* b1 = MakeProbe("b.assets", 1, 10);
    PersistentTestProbe* b2 = MakeProbe("b.assets", 2, 20);
    PersistentTestProbe* a1 = MakeProbe("a.assets", 1, 1);
    // The four objects of a.assets cover the cases of a reference: another file for the first
    // time, the same other file again, the file itself, and a run-time object that belongs to no
    // file.
    a1->m_Other = b1;
    MakeProbe("a.assets", 2, 2)->m_Other = b2;
    MakeProbe("a.assets", 3, 3)->m_Other = a1;
    ObjectSlot runTime;
    runTime.object = Object::CreateByClassID(ClassID(PersistentTestProbe));
    MakeProbe("a.assets", 4, 4)->m_Other = runTime.As<PersistentTestProbe>();
    WriteProbes("b.assets", {1, 2});
    WriteProbes("a.assets", {1, 2, 3, 4});

    // Read back as bytes by the serialized file alone.
    std::vector<UInt8> bytes = ReadBytes(PathInData("a.assets"));
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(PathInData("a.assets"), ResourceImageGroup(), 16384, 2, 0));
    // Two objects point into b.assets, yet it is listed once: the second reference reuses the
    // entry.
    ASSERT_EQ(file.GetExternalReferences().size(), 1u);
    EXPECT_EQ(file.GetExternalReferences()[0].pathName, "b.assets");
    EXPECT_EQ(file.GetExternalReferences()[0].type, 0);
    const std::vector<ObjectInfo>& table = file.GetObjectTable();
    ASSERT_EQ(table.size(), 4u);
    struct Expected
    {
        SInt32 fileID, pathID;
    };
    // File ID 1 is the first external reference, so (1, 2) is object 2 of b.assets. File ID 0 is
    // the file itself, so object 3 stores (0, 1) for a1. The run-time object has no place in any
    // file and is stored as (0, 0), which reads back as no object.
    const Expected expected[] = {{1, 1}, {1, 2}, {0, 1}, {0, 0}};
    for (size_t i = 0; i < 4; ++i)
    {
        // Row i of the table is the object with local ID i + 1, since the objects were written
        // with local IDs 1 to 4.
        LocalSerializedObjectIdentifier stored = StoredReference(bytes, table[i]);
        EXPECT_EQ(stored.fileID, expected[i].fileID) << "object " << i + 1;
        EXPECT_EQ(stored.pathID, expected[i].pathID) << "object " << i + 1;
    }

    // A new run of the player finds the same graph.
    runTime.Reset();
    RestartManager();
    // The objects are looked up again by path and local ID, not through the pointers from before
    // the restart.
    a1 = Resolve<PersistentTestProbe>(Manager().GetInstanceIDFromPathAndLocalID("a.assets", 1));
    ASSERT_NE(a1, nullptr);
    ASSERT_NE(static_cast<PersistentTestProbe*>(a1->m_Other), nullptr);
    EXPECT_EQ(a1->m_Other->m_Value, 10);
    EXPECT_EQ(Manager().GetPathName(a1->m_Other.GetInstanceID()), "b.assets");
    PersistentTestProbe* loadedA3 = Resolve<PersistentTestProbe>(Manager().GetInstanceIDFromPathAndLocalID("a.assets", 3));
    ASSERT_NE(loadedA3, nullptr);
    EXPECT_EQ(loadedA3->m_Other.GetInstanceID(), a1->GetInstanceID());
}

TEST_F(PersistentManagerTest, UnloadingAndReloadingKeepsTheInstanceID)
{
    PathNamePersistentManager& manager = Manager();
    MakeProbe("kept.assets", 1, 41);
    // MakeProbe has already tied object 1 to its path and local ID, so Resolve finds the live
    // object although the file is not yet written.
    MakeProbe("kept.assets", 2, 42)->m_Other = Resolve<PersistentTestProbe>(manager.GetInstanceIDFromPathAndLocalID("kept.assets", 1));
    WriteProbes("kept.assets", {1, 2});
    int id1 = manager.GetInstanceIDFromPathAndLocalID("kept.assets", 1);
    int id2 = manager.GetInstanceIDFromPathAndLocalID("kept.assets", 2);

    std::set<int> loaded;
    manager.GetLoadedInstanceIDsAtPath("kept.assets", loaded);
    EXPECT_EQ(loaded, (std::set<int>{id1, id2}));

    // Unloading an object removes it from memory but keeps its ID mapping. The objects go first
    // and then the stream, so whatever is resolved below has to come from the reopened file.
    UnloadObject(id1);
    UnloadObject(id2);
    manager.UnloadStream("kept.assets");
    EXPECT_FALSE(manager.IsStreamOpen("kept.assets"));
    // Cleared so that the IDs of the first call cannot be taken for a result of the second.
    loaded.clear();
    manager.GetLoadedInstanceIDsAtPath("kept.assets", loaded);
    EXPECT_TRUE(loaded.empty());

    // Resolving the old ID reopens the file and gives the object the same ID. Its reference to id1
    // is valid before object 1 has been loaded again.
    PersistentTestProbe* second = Resolve<PersistentTestProbe>(id2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetInstanceID(), id2);
    EXPECT_EQ(second->m_Value, 42);
    EXPECT_EQ(second->m_Other.GetInstanceID(), id1);
    PersistentTestProbe* first = second->m_Other;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Value, 41);
    EXPECT_EQ(manager.GetInstanceIDFromPathAndLocalID("kept.assets", 1), id1);

    // A path never opened unloads without effect.
    manager.UnloadStream("never.assets");
    // The lookup with false shows that unloading did not register the path either.
    EXPECT_EQ(manager.InsertPathName("never.assets", false), -1);
}

TEST_F(PersistentManagerTest, TheBuiltinResourcesAreReadFromTheirRedirectedPlace)
{
    PathNamePersistentManager& manager = Manager();
    ASSERT_TRUE(CreateDirectory(PathInData("Data")));
    // The key is in lower case while the objects below use "Library/...". Remaps ignore case, so
    // both name the same file.
    manager.SetPathRemap("library/tolvu default resources", PathInData("Data/tolvu default resources"));
    MakeProbe("Library/tolvu default resources", 1, 7);
    WriteProbes("Library/tolvu default resources", {1});
    // Writing follows the remap as reading does: the file appears at the target and nothing at the
    // original path.
    ASSERT_TRUE(IsRegularFile(PathInData("Data/tolvu default resources")));
    EXPECT_FALSE(IsRegularFile(PathInData("Library/tolvu default resources")));

    // Built by another engine version: only the built-in resources file is taken anyway.
    std::vector<UInt8> bytes = ReadBytes(PathInData("Data/tolvu default resources"));
    ReplaceOnce(bytes, "3.3.0f4", "3.2.1f1");
    WriteBytes(PathInData("Data/tolvu default resources"), bytes);
    // The same bytes under an ordinary name, so that the path alone decides between accepting and
    // refusing the version.
    WriteBytes(PathInData("other.assets"), bytes);
    RestartManager();
    // The remap is set on the manager as it is after the restart, which is why Manager() is called
    // again here instead of using the earlier reference.
    Manager().SetPathRemap("library/tolvu default resources", PathInData("Data/tolvu default resources"));

    LogCapture log;
    PersistentTestProbe* builtin =
        Resolve<PersistentTestProbe>(Manager().GetInstanceIDFromPathAndLocalID("Library/tolvu default resources", 1));
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->m_Value, 7);
    // The test set no flags on this object before writing it; loading it from the built-in file is
    // what gives it all of them.
    EXPECT_EQ(builtin->GetHideFlags(), kAllHideFlags);
    EXPECT_EQ(log.Count(), 0u);

    // The other file is refused as a whole: its object resolves to null and the version mismatch
    // is logged.
    EXPECT_EQ(Resolve<Object>(Manager().GetInstanceIDFromPathAndLocalID("other.assets", 1)), nullptr);
    EXPECT_TRUE(log.Contains("Expected version: 3.3.0f4. Actual version: 3.2.1f1."));
}

TEST_F(PersistentManagerTest, DestroyingAFileObjectMarksItDestroyedInItsFile)
{
    MakeProbe("doomed.assets", 1, 1);
    MakeProbe("doomed.assets", 2, 2);
    // An empty file that will be opened but not changed, to compare with the one that gets a
    // destroy mark.
    WriteProbes("clean.assets", {});
    WriteProbes("doomed.assets", {1, 2});
    RestartManager();
    PathNamePersistentManager& fresh = Manager();

    int id = fresh.GetInstanceIDFromPathAndLocalID("doomed.assets", 1);
    ASSERT_NE(Resolve<Object>(id), nullptr);
    // Opens the stream without loading an object, so that UnloadNonDirtyStreams has something to
    // unload below.
    ASSERT_NE(fresh.GetStream("clean.assets"), nullptr);
    EXPECT_TRUE(fresh.IsObjectAvailable(id));
    // Destroying, unlike UnloadObject, cuts the link between ID and file and marks the entry in
    // the open file. The path, the availability and the class ID are therefore all gone.
    DestroySingleObject(FindLoadedObjectByInstanceID(id));

    EXPECT_EQ(fresh.GetPathName(id), "");
    EXPECT_FALSE(fresh.IsObjectAvailable(id));
    EXPECT_EQ(fresh.GetClassIDFromPathAndLocalID("doomed.assets", 1), -1);
    // The old mapping was removed and its ID is not reused, so the same path and local ID get a
    // new one. It leads to no object, because the entry is marked as destroyed.
    int again = fresh.GetInstanceIDFromPathAndLocalID("doomed.assets", 1);
    EXPECT_NE(again, id);
    EXPECT_EQ(Resolve<Object>(again), nullptr);

    // The destroy mark exists only in the open file, which therefore stays open.
    LogCapture log(true);
    fresh.UnloadNonDirtyStreams();
    // Two files are open. clean.assets is the one unloaded; doomed.assets remains and is the one
    // counted as dirty.
    EXPECT_EQ(log.Console(),
              "Unloading 1 Unused Serialized files (Serialized files now loaded: 1 / Dirty serialized files: 1)\n");
    EXPECT_FALSE(fresh.IsStreamOpen("clean.assets"));
    // Had the file been closed and opened again, the object would be back from disk. Object 2
    // shows that the mark covers only the destroyed entry.
    EXPECT_EQ(Resolve<Object>(fresh.GetInstanceIDFromPathAndLocalID("doomed.assets", 1)), nullptr);
    EXPECT_NE(Resolve<Object>(fresh.GetInstanceIDFromPathAndLocalID("doomed.assets", 2)), nullptr);

    // Detaching leaves the file as it was.
    int second = fresh.GetInstanceIDFromPathAndLocalID("doomed.assets", 2);
    // The object stays alive but no longer belongs to a file. Its entry is not marked as
    // destroyed, so the class ID can still be read by path and local ID, unlike that of object 1
    // above.
    fresh.MakeObjectNonPersistent(second, 0);
    EXPECT_FALSE(FindLoadedObjectByInstanceID(second)->IsPersistent());
    EXPECT_EQ(fresh.GetClassIDFromPathAndLocalID("doomed.assets", 2), ClassID(PersistentTestProbe));
}

TEST_F(PersistentManagerTest, ReloadFromDiskRestoresTheStoredStateOrSaysWhyNot)
{
    PathNamePersistentManager& manager = Manager();
    MakeProbe("reload.assets", 1, 5);
    WriteProbes("reload.assets", {1});
    PersistentTestProbe* probe = Resolve<PersistentTestProbe>(manager.GetInstanceIDFromPathAndLocalID("reload.assets", 1));
    // Both fields are set to values that the file and the awake call do not give, so a reload that
    // did nothing would be noticed.
    probe->m_Value = 99;
    probe->m_AwakeMode = -1;
    ASSERT_TRUE(manager.ReloadFromDisk(probe));
    EXPECT_EQ(probe->m_Value, 5);
    EXPECT_EQ(probe->m_AwakeMode, kDidLoadFromDisk);
    // The reload fills the existing object: pointer and instance ID stay the same, and references
    // to it remain valid.
    EXPECT_EQ(FindLoadedObjectByInstanceID(probe->GetInstanceID()), probe);

    LogCapture log;
    ObjectSlot runTime;
    runTime.object = Object::CreateByClassID(ClassID(PersistentTestProbe));
    EXPECT_FALSE(manager.ReloadFromDisk(runTime.object));
    EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
    // This object has a path and a local ID, but its file was never written. It therefore gets
    // past the first check and fails at the second, with another message.
    PersistentTestProbe* orphan = MakeProbe("gone.assets", 1, 0);
    EXPECT_FALSE(manager.ReloadFromDisk(orphan));
    EXPECT_TRUE(log.Contains("Trying to reload asset but can't find object on disk"));
    EXPECT_EQ(log.Count(), 2u);
}

TEST_F(PersistentManagerTest, ForgettingAFileDetachesItsLiveObjects)
{
    PathNamePersistentManager& manager = Manager();
    EXPECT_FALSE(manager.ForgetInstanceIDsAtPath("unknown.assets"));
    // The file is never written; being tied to the path is enough for this test.
    PersistentTestProbe* probe = MakeProbe("bundle.assets", 3, 0);
    int id = probe->GetInstanceID();
    EXPECT_TRUE(manager.ForgetInstanceIDsAtPath("bundle.assets"));
    // Forgetting removes only the mapping. The object lives on under its old ID but has no path,
    // and asking for the same place again gives a different ID.
    EXPECT_EQ(FindLoadedObjectByInstanceID(id), probe);
    EXPECT_EQ(manager.GetPathName(id), "");
    EXPECT_NE(manager.GetInstanceIDFromPathAndLocalID("bundle.assets", 3), id);
}

TEST_F(PersistentManagerTest, StreamsOpenFromMemoryAndFromOtherFilesStayLoaded)
{
    std::vector<UInt8> level = HexBytes(kLevelFile);
    // The image starts 100 bytes into the block, so offsets inside the file have to be counted
    // from `start` and not from the start of the block.
    std::vector<UInt8> block(MemoryCacherReadBlocks::kMemoryBlockSize, 0);
    const size_t start = 100;
    std::copy(level.begin(), level.end(), block.begin() + start);
    UInt8* blocks[] = {block.data()};
    WriteBytes(PathInData("download.bin"), HexBytes(kSharedFile));

    PathNamePersistentManager& manager = Manager();
    EXPECT_FALSE(manager.IsStreamLoaded("BuildPlayer-Level"));
    // The two calls up to Unlock must work while this thread already holds the manager's lock.
    manager.Lock();
    EXPECT_FALSE(manager.IsStreamOpen("BuildPlayer-Level"));
    // The range ends before its second bound: with 185 bytes it runs from 100 to 285.
    ASSERT_TRUE(manager.LoadStreamFromMemory("BuildPlayer-Level", blocks, start, start + level.size()));
    manager.Unlock();
    EXPECT_TRUE(manager.IsStreamLoaded("BuildPlayer-Level"));
    EXPECT_TRUE(manager.IsStreamOpen("BuildPlayer-Level"));
    // One byte less leaves 184 bytes, while the header states a file size of 185. The load fails
    // and leaves no stream under that name.
    EXPECT_FALSE(manager.LoadStreamFromMemory("BuildPlayer-Short", blocks, start, start + level.size() - 1));
    EXPECT_FALSE(manager.IsStreamLoaded("BuildPlayer-Short"));

    // Registers the file under another name. No "shared.assets" exists in the data folder, so the
    // level's reference can only be met by this stream.
    ASSERT_TRUE(manager.LoadExternalStream("shared.assets", PathInData("download.bin")));
    EXPECT_TRUE(manager.IsStreamLoaded("shared.assets"));
    {
        LogCapture log;
        // Loading a second time still succeeds, but it logs a message. The inner scope keeps this
        // capture apart from the one below.
        ASSERT_TRUE(manager.LoadExternalStream("shared.assets", PathInData("download.bin")));
        EXPECT_TRUE(log.Contains("Tryng to load a stream which is already loaded."));
    }

    SerializeTestThing* thing = Resolve<SerializeTestThing>(manager.GetInstanceIDFromPathAndLocalID("BuildPlayer-Level", 1));
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->m_Value, 11);
    ASSERT_NE(static_cast<SerializeTestThing*>(thing->m_Other), nullptr);
    EXPECT_EQ(thing->m_Other->m_Value, 55);

    LogCapture log(true);
    manager.UnloadNonDirtyStreams();
    // Neither stream is dirty, yet both stay: streams loaded from memory or from another file are
    // not counted as unused, and only an explicit UnloadStream removes them.
    EXPECT_EQ(log.Console(),
              "Unloading 0 Unused Serialized files (Serialized files now loaded: 2 / Dirty serialized files: 0)\n");
    manager.UnloadStream("BuildPlayer-Level");
    EXPECT_FALSE(manager.IsStreamLoaded("BuildPlayer-Level"));
    EXPECT_FALSE(manager.IsStreamOpen("BuildPlayer-Level"));
}
