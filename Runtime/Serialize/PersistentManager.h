#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Orders paths ignoring the case of ASCII letters.
struct PathLessIgnoringCase
{
    bool operator()(const std::string& a, const std::string& b) const;
};

// How objects that became live together are awoken: by default through the awake-from-load
// queue in class order (LoadedObjectAwakeQueue::AwakeSorted); a test may install its own.
typedef void (*AwakeLoadedObjectsFunction)(Object* const* objects, size_t count, int awakeMode);
void SetAwakeLoadedObjectsFunction(AwakeLoadedObjectsFunction function);

// Called on the loading thread each time AllowIntegrationAndWait lets the main thread
// integrate, so that a main thread waiting for the loader wakes (the preload manager's).
typedef void (*ThreadedIntegrationAllowedHook)();
void SetThreadedIntegrationAllowedHook(ThreadedIntegrationAllowedHook hook);

// The one place that knows which objects live in which serialized file. It owns the
// open files ("streams"), gives every stored object a stable instance ID through its
// remapper, converts references between instance IDs and (file ID, path ID) of the file
// being read or written, loads objects on demand on the main thread or in batches on the
// loading thread, and hands thread-loaded objects to the main thread in time slices.
// Files are known here by index only; a subclass names them (PathNamePersistentManager).
//
// Locks: the main lock guards the streams, the file-ID maps, the remapper, the active-file
// stack and every read; the integration lock guards the thread-loaded list and the loading
// set; the path-set lock the set of loaded stream paths. Order: main lock, integration
// lock, then the object map's mutex. Integration on the main thread never waits: it only
// tries the integration lock and never takes the main lock.
class PersistentManager : public PersistentObjectProvider
{
public:
    // Makes this the process's persistent manager (and the object model's provider).
    PersistentManager(int options, int maxCachedBlocksPerFile);
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // The main lock, for callers that combine several calls.
    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // --- Path names and files -------------------------------------------------------
    // Reads the file of a path from another place; an empty target removes the entry, and
    // an entry keeps its first target. Start-up only: no lock.
    void SetPathRemap(const std::string& path, const std::string& target);
    // The target of the path's entry, else the path made absolute (relative paths are
    // taken from the data folder, the current directory the player sets).
    std::string GetRemappedPath(const std::string& path) const;

    // The open file, opened when needed; null when the index has no path or its file is
    // missing or does not open. The caller holds the main lock.
    SerializedFile* GetStream(int fileIndex);
    SerializedFile* GetStream(const std::string& path);
    // The caller holds the main lock.
    bool IsStreamOpen(const std::string& path);
    // Takes only the path-set lock, so it answers while the loading thread holds the main lock.
    bool IsStreamLoaded(const std::string& path);
    // Opens the path's file from memory blocks (held by the caller; blocks of
    // MemoryCacherReadBlocks::kMemoryBlockSize bytes) and notes it loaded. The file starts
    // at startOffset and must end exactly at dataLength. Callers check IsStreamOpen first,
    // under the main lock.
    bool LoadStreamFromMemory(const std::string& path, UInt8* const* blocks, size_t startOffset, size_t dataLength);
    // Opens the path's file from another disk file, kept open by UnloadNonDirtyStreams.
    bool LoadExternalStream(const std::string& path, const std::string& filePath);
    // Closes the path's file; its objects keep their instance IDs.
    void UnloadStream(const std::string& path);
    // Closes every disk file that is not kept and has no object marked destroyed.
    void UnloadNonDirtyStreams();

    // --- Identity ---------------------------------------------------------------------
    // Makes the file index and the ID when needed; local ID 0 is no object (0).
    int GetInstanceIDFromPathAndLocalID(const std::string& path, SInt32 localID);
    // -1 when the file does not open or has no such object.
    int GetClassIDFromPathAndLocalID(const std::string& path, SInt32 localID);
    std::string GetPathName(int instanceID) override;
    // Relative to the active file (the one being read); called by every reference read.
    int LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier) override;
    // A reference to an object whose class (from its file's table when that file is open,
    // else from the live object) is not the expected one reads as 0 and is reported with
    // the file and the object being read.
    int LocalIdentifierToInstanceIDOfClass(const LocalSerializedObjectIdentifier& identifier,
                                           int expectedClassID) override;
    // Relative to the active file (the one being written); an object of a file the active
    // file does not list yet adds that file as its next external reference.
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(int instanceID) override;
    bool ForgetInstanceIDsAtPath(const std::string& path);
    void GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int>& instanceIDs);
    // Mode 1 or 2: marks the object destroyed in its file; mode 0: it only leaves the file.
    void MakeObjectNonPersistent(int instanceID, int mode) override;
    // After the global managers are loaded: file IDs above 10000, run-time IDs below -10000.
    void ReserveFileInstanceIDs();

    // --- Loading ----------------------------------------------------------------------
    // Main-thread load; a thread-loaded object of the ID is taken over instead.
    Object* ReadObject(int instanceID) override;
    bool ReloadFromDisk(Object* object);
    bool IsObjectAvailable(int instanceID) override;
    // Loading-thread load of one object: it joins the thread-loaded list and enters the
    // instance-ID map when it is integrated.
    Object* LoadObjectFromDisk(int instanceID) override;
    // Loading-thread load of the objects not yet loaded or being loaded.
    void LoadObjectsThreaded(const std::vector<int>& instanceIDs);
    // Loading-thread load of a whole file (null list) or of the listed local IDs; the
    // instance IDs of the list are written to instanceIDs when given. With preallocate the
    // IDs are computed for the load and not kept: those objects are not persistent.
    // Returns 1 when the file does not open, else 0.
    int LoadFileCompletelyThreaded(const std::string& path, const std::vector<SInt32>* localIDs,
                                   std::vector<int>* instanceIDs, bool preallocate);

    // --- Integration ------------------------------------------------------------------
    // Main thread, once a frame: integrates thread-loaded objects in load order until the
    // budget has passed; does nothing unless the loading thread allows it.
    void IntegrateThreadedObjects(double budgetSeconds);
    // Main thread: integrates every thread-loaded object and awakes them together.
    void IntegrateAllThreadedObjects();
    // Loading thread: lets the main thread integrate, and waits until it has integrated all.
    void AllowIntegrationAndWait();
    bool HasThreadedObjectsToIntegrate();
    // Objects are waiting and the loading thread lets the main thread integrate them.
    bool CanIntegrateThreadedObjects();
    bool IsObjectBeingLoaded(int instanceID);

    // --- Writing (the data builder and tests; the player only reads) -----------------
    // Writes the live objects of the IDs, each of which must belong to the path's file,
    // at their local IDs into a new file: to memory when given, else to the path's place
    // on disk. An open file of the path is closed first.
    bool WriteFile(const std::string& path, const std::vector<int>& instanceIDs, std::vector<UInt8>* memory = nullptr);

    // --- Naming of files, given by the subclass ----------------------------------------
    virtual int InsertFileIdentifier(const FileIdentifier& identifier, bool create) = 0;
    virtual int InsertPathName(const std::string& path, bool create) = 0;
    virtual std::string GetPathNameOfIndex(int fileIndex) = 0;
    virtual FileIdentifier GetFileIdentifierOfIndex(int fileIndex) = 0;

    Remapper& GetRemapper() { return *m_Remapper; }

    // Holds the main lock and makes the path's file (opened when needed) the active file
    // for the scope's life, so that a caller reading that file itself resolves its
    // references as the manager's own reads do. For measuring raw reads of a file.
    class ActiveFileScope
    {
    public:
        ActiveFileScope(PersistentManager& manager, const std::string& path);
        ~ActiveFileScope();
        ActiveFileScope(const ActiveFileScope&) = delete;
        ActiveFileScope& operator=(const ActiveFileScope&) = delete;
        // Null when the file does not open; nothing is pushed then.
        SerializedFile* File() const { return m_File; }

    private:
        PersistentManager& m_Manager;
        SerializedFile* m_File = nullptr;
    };

protected:
    // Grows the per-index tables by one entry, for a newly named file.
    void AddStreamEntry();

private:
    // A sorted map of 32-bit pairs: between file indices and file IDs of one file.
    class FileIDMap
    {
    public:
        // False when the key is absent.
        bool Find(SInt32 key, SInt32& value) const;
        void Insert(SInt32 key, SInt32 value, bool replace);
        void Clear() { m_Entries.clear(); }

    private:
        std::vector<std::pair<SInt32, SInt32>> m_Entries;
    };

    struct StreamEntry
    {
        SerializedFile* stream = nullptr;
        SInt32 highestLocalID = 0;
        // Its path leaves the data folder: reported once, never opened.
        bool refused = false;
    };

    struct ThreadLoadedObject
    {
        SInt32 instanceID = 0;
        Object* object = nullptr;
        bool ready = false;
    };
    typedef std::list<ThreadLoadedObject, MemoryPoolAllocator<ThreadLoadedObject>> ThreadLoadedList;

    bool ValidIndex(int fileIndex) const { return fileIndex >= 0 && size_t(fileIndex) < m_Streams.size(); }
    SerializedFile* OpenStream(int fileIndex);
    void BuildFileIDMaps(int fileIndex, SerializedFile& file);
    void DestroyStream(int fileIndex);
    bool LoadStreamCommon(const std::string& path, std::unique_ptr<SerializedFile> file, bool kept);
    // The file that references of the active file are appended to, when one is written
    // or open.
    SerializedFile* ActiveFileForReferences();

    // Integration-lock helpers.
    ThreadLoadedList::iterator AppendThreadLoaded(SInt32 instanceID);
    void MarkReady(ThreadLoadedList::iterator record, Object* object);
    bool IsInThreadLoadedList(SInt32 instanceID);
    // Zeroes the IDs that are being thread loaded or are already live.
    void ClearLoadingAndLiveIDs(std::vector<int>& instanceIDs);
    // Reads one object on the loading thread into a new record; the caller holds the main
    // lock and has pushed the object's file.
    Object* ReadThreaded(SerializedFile& stream, SInt32 localID, SInt32 instanceID, bool isPersistent);
    // Lists the ID for a threaded read unless it is listed or being loaded already.
    bool AppendThreadLoadedUnlessListed(SInt32 instanceID, ThreadLoadedList::iterator& record);
    // Reads into a listed record and marks it ready.
    Object* ReadThreadedInto(ThreadLoadedList::iterator record, SerializedFile& stream, SInt32 localID,
                             SInt32 instanceID, bool isPersistent);
    // Main thread: takes over the thread-loaded object of the ID. False when the list does
    // not hold the ID.
    bool IntegrateObjectByID(SInt32 instanceID, Object*& object);
    // Enters a thread-loaded object into the instance-ID map; the caller holds the map's
    // mutex. A duplicate of a live object is deleted and the live object answered.
    Object* RegisterThreadLoaded(ThreadLoadedObject& record);
    void EraseRecord(ThreadLoadedList::iterator record);
    void NotifyIfListEmpty();

    void PushActiveFile(int fileIndex) { m_ActiveFiles.push_back(fileIndex); }
    void PopActiveFile() { m_ActiveFiles.pop_back(); }
    // Reads one object of the stream, noting its local ID for the reports of its read.
    void ReadStreamObject(SerializedFile& stream, SInt32 localID, int instanceID, ObjectCreationMode mode,
                          bool isPersistent, Object*& object);

    int m_Options;
    int m_MaxCachedBlocks;

    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_PathSetMutex;

    // Main lock.
    std::vector<StreamEntry> m_Streams;
    std::vector<FileIDMap> m_FileIndexToFileID;
    std::vector<FileIDMap> m_FileIDToFileIndex;
    std::unique_ptr<Remapper> m_Remapper;
    std::vector<int> m_ActiveFiles;
    std::vector<SInt32> m_ReadingLocalIDs;
    SerializedFile* m_WritingFile = nullptr;
    int m_WritingFileIndex = -1;

    // Start-up only.
    std::map<std::string, std::string, PathLessIgnoringCase> m_PathRemap;

    // Path-set lock.
    std::set<std::string, PathLessIgnoringCase> m_LoadedStreamPaths;

    // Integration lock. The index finds a record by ID without walking the list.
    MemoryPool m_ThreadLoadedPool;
    ThreadLoadedList m_ThreadLoaded;
    std::unordered_map<SInt32, ThreadLoadedList::iterator> m_ThreadLoadedIndex;
    // The list's length, changed under the integration lock. Read without it under the main
    // lock, which every append holds: zero then means no record can be listed meanwhile.
    std::atomic<size_t> m_ThreadLoadedCount{0};
    std::unordered_set<SInt32> m_LoadingSet;
    std::atomic<bool> m_AllowIntegration{false};

    // Wakes AllowIntegrationAndWait when the main thread has emptied the list.
    std::mutex m_EmptiedMutex;
    std::condition_variable m_Emptied;
};

// The process's persistent manager; GetPersistentManagerPtr answers null before it exists.
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();
