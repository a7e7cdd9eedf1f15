/*
 * Ties instance IDs to objects stored in files, opens those files on demand and loads, reloads and
 * writes their objects. A path becomes a file index, the index leads to a stream, and the remapper
 * pairs index and local ID with an instance ID. Objects read on the loading thread wait in a list
 * of records until the main thread enters them in the object map and awakes them. Where locks
 * nest, the main lock comes first, then the integration lock, then the object map's lock; the
 * waiter's mutex is taken before the integration lock.
 */
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/BundleLayout.h"
#include "Runtime/Utilities/TimeSinceStartup.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Threads/Thread.h"

#include <algorithm>
#include <chrono>

namespace
{
PersistentManager* gPersistentManager = nullptr;
AwakeLoadedObjectsFunction gAwakeLoadedObjects = nullptr;
// Atomic because the thread waiting in AllowIntegrationAndWait reads it, which need not be the one
// that sets it.
std::atomic<ThreadedIntegrationAllowedHook> gIntegrationAllowedHook{nullptr};

const int kCacheBlockSize = 16384;
const char* const kBuiltinResourcesPath = BundleLayout::kBuiltinResourcesPath;
// The side files a stored file may have, in the order of ActiveResourceImage.
const char* const kResourceImageSuffixes[kResourceImageCount] = {"gpuResourceImage", "resourceImage",
                                                                 "streamingResourceImage"};
const int kThreadedAwakeMode = kDidLoadFromDisk | kDidLoadThreaded;

// The fallback of IntegrateAllThreadedObjects when no function was installed. Null entries are
// skipped.
void AwakeInClassOrder(Object* const* objects, size_t count, int awakeMode)
{
    LoadedObjectAwakeQueue queue;
    queue.Reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (objects[i] != nullptr)
            queue.Add(*objects[i]);
    queue.AwakeSorted(awakeMode);
}
}

// Compares the common length first, then lets the shorter path go first: "Data" and "data" are
// equal, and both come before "data/x".
bool PathLessIgnoringCase::operator()(const std::string& a, const std::string& b) const
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        char x = ToLower(a[i]);
        char y = ToLower(b[i]);
        // Compared as unsigned, so bytes above 127 sort after ASCII whether or not char is signed.
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

void SetAwakeLoadedObjectsFunction(AwakeLoadedObjectsFunction function) { gAwakeLoadedObjects = function; }
void SetThreadedIntegrationAllowedHook(ThreadedIntegrationAllowedHook hook) { gIntegrationAllowedHook.store(hook); }

PersistentManager& GetPersistentManager() { return *gPersistentManager; }
PersistentManager* GetPersistentManagerPtr() { return gPersistentManager; }

// --- File-ID maps -------------------------------------------------------------------------

bool PersistentManager::FileIDMap::Find(SInt32 key, SInt32& value) const
{
    // The entries are kept sorted by key, which this binary search relies on. On a miss the
    // caller's value stays untouched.
    auto found = std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                  [](const std::pair<SInt32, SInt32>& e, SInt32 k) { return e.first < k; });
    if (found == m_Entries.end() || found->first != key)
        return false;
    value = found->second;
    return true;
}

void PersistentManager::FileIDMap::Insert(SInt32 key, SInt32 value, bool replace)
{
    // Inserting at the lower bound keeps the order: with keys 0, 2 and 5, key 3 goes in before 5.
    // An existing key keeps its value unless replace is set.
    auto found = std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                  [](const std::pair<SInt32, SInt32>& e, SInt32 k) { return e.first < k; });
    if (found != m_Entries.end() && found->first == key)
    {
        if (replace)
            found->second = value;
        return;
    }
    m_Entries.insert(found, std::make_pair(key, value));
}

// --- Construction ---------------------------------------------------------------------------

PersistentManager::PersistentManager(int options, int maxCachedBlocksPerFile)
    : m_Options(options), m_MaxCachedBlocks(maxCachedBlocksPerFile), m_Remapper(new Remapper()),
      m_ThreadLoadedPool(false, "Remapper pool", MemoryPoolAllocator<ThreadLoadedObject>::kBlockSize, 16384),
      m_ThreadLoaded(MemoryPoolAllocator<ThreadLoadedObject>(&m_ThreadLoadedPool))
{
    // The manager constructed last is the one the global accessors return.
    gPersistentManager = this;
    SetPersistentObjectProvider(this);
}

PersistentManager::~PersistentManager()
{
    {
        MutexAutoLock lock(m_Mutex);
        for (StreamEntry& entry : m_Streams)
        {
            delete entry.stream;
            entry.stream = nullptr;
        }
        m_Remapper.reset();
        // Cleared only if it still points here, because a manager made later may have taken the
        // place.
        if (gPersistentManager == this)
            gPersistentManager = nullptr;
        if (GetPersistentObjectProvider() == this)
            SetPersistentObjectProvider(nullptr);
    }
    // Objects read by the loading thread and never integrated belong to no one else.
    MutexAutoLock integration(m_IntegrationMutex);
    LockObjectMap();
    for (ThreadLoadedObject& record : m_ThreadLoaded)
        Object::DeleteWithAllocator(record.object);
    UnlockObjectMap();
    m_ThreadLoadedIndex.clear();
    m_ThreadLoaded.clear();
    m_ThreadLoadedCount.store(0, std::memory_order_release);
}

void PersistentManager::AddStreamEntry()
{
    // The three tables grow together, so a file index is valid in all of them or in none. A
    // derived class must call this once for each index it hands out.
    m_Streams.push_back(StreamEntry());
    m_FileIndexToFileID.push_back(FileIDMap());
    m_FileIDToFileIndex.push_back(FileIDMap());
}

// --- Path names and files ---------------------------------------------------------------------

void PersistentManager::SetPathRemap(const std::string& path, const std::string& target)
{
    if (target.empty())
        m_PathRemap.erase(path);
    else
        m_PathRemap.emplace(path, target);
}

std::string PersistentManager::GetRemappedPath(const std::string& path) const
{
    // A remapped path yields its target as given; other paths are made absolute.
    auto found = m_PathRemap.find(path);
    if (found != m_PathRemap.end())
        return found->second;
    return PathToAbsolute(path);
}

SerializedFile* PersistentManager::GetStream(int fileIndex)
{
    // The lock is taken again by nested calls, such as the overload taking a path, so it has to be
    // recursive.
    MutexAutoLock lock(m_Mutex);
    if (!ValidIndex(fileIndex))
        return nullptr;
    if (m_Streams[fileIndex].stream != nullptr)
        return m_Streams[fileIndex].stream;
    // A failed open leaves the stream null, so the next request tries again and can find a file
    // that has appeared since.
    return OpenStream(fileIndex);
}

SerializedFile* PersistentManager::GetStream(const std::string& path)
{
    MutexAutoLock lock(m_Mutex);
    return GetStream(InsertPathName(path, true));
}

PersistentManager::ActiveFileScope::ActiveFileScope(PersistentManager& manager, const std::string& path)
    : m_Manager(manager)
{
    // Held until the scope ends, so no other thread can change the active file or close the stream
    // in between.
    m_Manager.m_Mutex.Lock();
    const int fileIndex = m_Manager.InsertPathName(path, true);
    m_File = m_Manager.GetStream(fileIndex);
    if (m_File != nullptr)
        m_Manager.PushActiveFile(fileIndex);
}

PersistentManager::ActiveFileScope::~ActiveFileScope()
{
    // Popped under the same condition as the push; a file that did not open was not made active.
    if (m_File != nullptr)
        m_Manager.PopActiveFile();
    m_Manager.m_Mutex.Unlock();
}

SerializedFile* PersistentManager::OpenStream(int fileIndex)
{
    std::string path = GetPathNameOfIndex(fileIndex);
    if (path.empty())
        return nullptr;
    // Stored files name other files: one that climbs out of the data folder is not read.
    if (m_PathRemap.find(path) == m_PathRemap.end() && !IsAbsolutePath(path))
    {
        // Looks at whole path components: "a/../b" is refused, while "a..b/c" is not. Absolute and
        // remapped paths are exempt.
        const std::vector<std::string> components = Split(path, '/');
        if (std::find(components.begin(), components.end(), "..") != components.end())
        {
            // The flag limits the message to one per file index, since each later request for the
            // file comes through here again.
            if (!m_Streams[fileIndex].refused)
                ErrorString(Format("The file \"%s\" lies outside the data folder; it is not read.", path.c_str()));
            m_Streams[fileIndex].refused = true;
            return nullptr;
        }
    }
    std::string realPath = GetRemappedPath(path);
    if (!IsRegularFile(realPath))
        return nullptr;

    TransferOptions options = TransferOptions(m_Options);
    if (StrICmp(path.c_str(), kBuiltinResourcesPath) == 0)
        options |= kIsBuiltinResourcesFile;

    ResourceImageGroup images;
    for (int i = 0; i < kResourceImageCount; ++i)
    {
        // For a file "level0" the candidates are "level0.gpuResourceImage", "level0.resourceImage"
        // and "level0.streamingResourceImage"; those that do not exist leave their place in the
        // group unset.
        std::string imagePath = realPath + "." + kResourceImageSuffixes[i];
        if (IsRegularFile(imagePath))
            images.resourceImages[i] = new ResourceImage(imagePath, i == kStreamingResourceImage);
    }

    // The file owns the images from here on, also when it does not open.
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    if (!file->InitializeRead(realPath, images, kCacheBlockSize, m_MaxCachedBlocks, options))
        return nullptr;
    BuildFileIDMaps(fileIndex, *file);
    // The entry is looked up only after the maps are built, because naming the external files can
    // add entries to m_Streams.
    m_Streams[fileIndex].stream = file.release();
    return m_Streams[fileIndex].stream;
}

void PersistentManager::BuildFileIDMaps(int fileIndex, SerializedFile& file)
{
    // Takes the maximum with the earlier value, which DestroyStream keeps, so reopening a file
    // cannot lower it.
    m_Streams[fileIndex].highestLocalID = std::max(m_Streams[fileIndex].highestLocalID, file.GetHighestLocalID());
    // Naming an external file may grow the tables: index them afresh each time.
    const std::vector<FileIdentifier>& externals = file.GetExternalReferences();
    // File IDs count from 1 because 0 means the file itself: with externals A and B, A is file ID
    // 1 and B is 2.
    for (size_t n = 1; n <= externals.size(); ++n)
    {
        int global = InsertFileIdentifier(externals[n - 1], true);
        if (global < 0)
            continue;
        // If two externals lead to the same file, the lower file ID is kept for writing
        // references, while the next line lets both IDs resolve when reading.
        m_FileIndexToFileID[fileIndex].Insert(global, SInt32(n), false);
        m_FileIDToFileIndex[fileIndex].Insert(SInt32(n), global, true);
    }
    // Entered last and with replacement, so a file that lists itself as an external still refers
    // to its own objects with file ID 0.
    m_FileIndexToFileID[fileIndex].Insert(fileIndex, 0, true);
    m_FileIDToFileIndex[fileIndex].Insert(0, fileIndex, true);
}

// Closes the file but keeps its index and the remapper's entries, so instance IDs stay valid and
// the file can be opened again. The maps go too, as they describe the closed file's external list.
// The caller holds the main lock.
void PersistentManager::DestroyStream(int fileIndex)
{
    delete m_Streams[fileIndex].stream;
    m_Streams[fileIndex].stream = nullptr;
    m_FileIndexToFileID[fileIndex].Clear();
    m_FileIDToFileIndex[fileIndex].Clear();
}

bool PersistentManager::IsStreamOpen(const std::string& path)
{
    MutexAutoLock lock(m_Mutex);
    // Looks without creating, so that a query gives no index to an unknown path.
    int fileIndex = InsertPathName(path, false);
    return ValidIndex(fileIndex) && m_Streams[fileIndex].stream != nullptr;
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    // Uses the path set's own mutex, so the question does not wait for a load that holds the main
    // lock. Files opened on demand by GetStream are not in this set.
    MutexAutoLock lock(m_PathSetMutex);
    return m_LoadedStreamPaths.count(path) != 0;
}

bool PersistentManager::LoadStreamCommon(const std::string& path, std::unique_ptr<SerializedFile> file, bool kept)
{
    int fileIndex = InsertPathName(path, true);
    if (!ValidIndex(fileIndex))
        return false;
    // Also clears the old file-ID maps; the insertion without replacement in BuildFileIDMaps would
    // otherwise keep stale entries.
    if (m_Streams[fileIndex].stream != nullptr)
        DestroyStream(fileIndex);
    // A kept file is passed over by UnloadNonDirtyStreams.
    file->SetKept(kept);
    BuildFileIDMaps(fileIndex, *file);
    m_Streams[fileIndex].stream = file.release();

    MutexAutoLock pathLock(m_PathSetMutex);
    m_LoadedStreamPaths.insert(path);
    return true;
}

bool PersistentManager::LoadStreamFromMemory(const std::string& path, UInt8* const* blocks, size_t startOffset,
                                             size_t dataLength)
{
    MutexAutoLock lock(m_Mutex);
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    // Initialized before any table is touched, so a failure leaves a stream already open at this
    // path as it was.
    if (!file->InitializeRead(blocks, dataLength, startOffset, TransferOptions(m_Options) | kSerializedFileOpenedForRead))
        return false;
    return LoadStreamCommon(path, std::move(file), false);
}

bool PersistentManager::LoadExternalStream(const std::string& path, const std::string& filePath)
{
    MutexAutoLock lock(m_Mutex);
    if (IsStreamOpen(path))
        ErrorString("Tryng to load a stream which is already loaded.");
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    if (!file->InitializeRead(filePath, ResourceImageGroup(), kCacheBlockSize, m_MaxCachedBlocks,
                              TransferOptions(m_Options) | kSerializedFileOpenedForRead))
        return false;
    return LoadStreamCommon(path, std::move(file), true);
}

void PersistentManager::UnloadStream(const std::string& path)
{
    MutexAutoLock lock(m_Mutex);
    int fileIndex = InsertPathName(path, false);
    if (!ValidIndex(fileIndex))
        return;
    DestroyStream(fileIndex);
    MutexAutoLock pathLock(m_PathSetMutex);
    m_LoadedStreamPaths.erase(path);
}

void PersistentManager::UnloadNonDirtyStreams()
{
    MutexAutoLock lock(m_Mutex);
    // The still-open count includes the dirty files. Of three open files, one dirty, one in memory
    // and one plain, it reports 1 unloaded, 2 loaded and 1 dirty.
    int unloaded = 0;
    int stillOpen = 0;
    int dirty = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        SerializedFile* stream = m_Streams[i].stream;
        if (stream == nullptr)
            continue;
        // A dirty file holds destroy marks that exist nowhere else: closing it would bring
        // the destroyed objects back on the next load.
        if (stream->IsMemoryBacked() || stream->IsKept() || stream->IsDirty())
        {
            ++stillOpen;
            if (stream->IsDirty())
                ++dirty;
            continue;
        }
        DestroyStream(int(i));
        ++unloaded;
    }
    ConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
                  unloaded, stillOpen, dirty);
}

// --- Identity ------------------------------------------------------------------------------------

int PersistentManager::GetInstanceIDFromPathAndLocalID(const std::string& path, SInt32 localID)
{
    if (localID == 0)
        return 0;
    MutexAutoLock lock(m_Mutex);
    // Creates the index if needed without opening the file, so an ID can be had before the object
    // or even its file exists.
    int fileIndex = InsertPathName(path, true);
    if (fileIndex < 0)
        return 0;
    return m_Remapper->GetOrCreateInstanceID(SerializedObjectIdentifier(fileIndex, localID));
}

int PersistentManager::GetClassIDFromPathAndLocalID(const std::string& path, SInt32 localID)
{
    MutexAutoLock lock(m_Mutex);
    SerializedFile* stream = GetStream(path);
    // Availability is checked before the class is asked for; -1 stands for an unknown object as
    // well as a file that does not open.
    if (stream == nullptr || !stream->IsAvailable(localID))
        return -1;
    return stream->GetClassID(localID);
}

std::string PersistentManager::GetPathName(int instanceID)
{
    MutexAutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return std::string();
    return GetPathNameOfIndex(identifier.serializedFileIndex);
}

// Turns a reference read from a file into an instance ID. The file ID counts within the active
// file: if its second external has file index 7, file ID 2 with path ID 40 becomes object 40 of
// file 7. The target file need not be open, and a file ID the map lacks gives 0.
int PersistentManager::LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier)
{
    if (identifier.pathID == 0)
        return 0;
    // Normally inside a read, which holds the lock already; taking it again keeps a call
    // from elsewhere from seeing another thread's active file.
    MutexAutoLock lock(m_Mutex);
    if (m_ActiveFiles.empty())
        return 0;
    SInt32 fileIndex;
    if (!m_FileIDToFileIndex[m_ActiveFiles.back()].Find(identifier.fileID, fileIndex))
        return 0;
    return m_Remapper->GetOrCreateInstanceID(SerializedObjectIdentifier(fileIndex, identifier.pathID));
}

// Resolves the reference, then clears it if the target is known to be of a class that does not
// derive from the expected one. The class comes from the target's open file, or else from the live
// object.
int PersistentManager::LocalIdentifierToInstanceIDOfClass(const LocalSerializedObjectIdentifier& identifier,
                                                          int expectedClassID)
{
    int instanceID = LocalIdentifierToInstanceID(identifier);
    if (instanceID == 0 || expectedClassID == ClassID(Object))
        return instanceID;
    MutexAutoLock lock(m_Mutex);
    int classID = -1;
    SerializedObjectIdentifier target;
    if (m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, target) && ValidIndex(target.serializedFileIndex))
    {
        // Only a file already open: a check must not open files the load does not need.
        SerializedFile* stream = m_Streams[target.serializedFileIndex].stream;
        if (stream != nullptr)
            classID = stream->GetAvailableClassID(target.localIdentifierInFile);
    }
    if (classID < 0)
    {
        if (Object* live = Object::IDToPointerLocked(instanceID))
            classID = live->GetClassID();
    }
    // A target of unknown class is let through, since its file may simply not be open yet.
    if (classID < 0 || Object::IsDerivedFromClassID(classID, expectedClassID))
        return instanceID;

    const int active = m_ActiveFiles.back();
    // The object now being read, which is the one holding the reference; it serves only the
    // message.
    const SInt32 readingLocalID = m_ReadingLocalIDs.empty() ? 0 : m_ReadingLocalIDs.back();
    SerializedFile* activeStream = ValidIndex(active) ? m_Streams[active].stream : nullptr;
    const int readingClassID = activeStream != nullptr && activeStream->IsAvailable(readingLocalID)
                                   ? activeStream->GetClassID(readingLocalID)
                                   : -1;
    ErrorString(Format("Object %d (%s) of \"%s\" refers to object %d of file %d, a %s where a %s is expected; "
                       "the reference is cleared.",
                       readingLocalID, Object::ClassIDToString(readingClassID).c_str(),
                       GetPathNameOfIndex(active).c_str(), identifier.pathID, identifier.fileID,
                       Object::ClassIDToString(classID).c_str(), Object::ClassIDToString(expectedClassID).c_str()));
    return 0;
}

void PersistentManager::ReadStreamObject(SerializedFile& stream, SInt32 localID, int instanceID,
                                         ObjectCreationMode mode, bool isPersistent, Object*& object)
{
    // A stack, because reading one object can lead to reading another; the pop makes the outer
    // object current again.
    m_ReadingLocalIDs.push_back(localID);
    stream.ReadObject(localID, instanceID, mode, isPersistent, object);
    m_ReadingLocalIDs.pop_back();
}

// WriteFile closes the stream at the index it writes, so new external references must go to the
// file being written instead.
SerializedFile* PersistentManager::ActiveFileForReferences()
{
    int active = m_ActiveFiles.back();
    if (m_WritingFile != nullptr && active == m_WritingFileIndex)
        return m_WritingFile;
    return m_Streams[active].stream;
}

// The reverse of LocalIdentifierToInstanceID: expresses an instance ID relative to the active
// file. An ID of 0, an object with no stored place or a call with no active file gives the default
// identifier.
LocalSerializedObjectIdentifier PersistentManager::InstanceIDToLocalIdentifier(int instanceID)
{
    LocalSerializedObjectIdentifier result;
    if (instanceID == 0)
        return result;
    MutexAutoLock lock(m_Mutex);
    if (m_ActiveFiles.empty())
        return result;
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return result;

    int active = m_ActiveFiles.back();
    SInt32 fileID;
    if (!m_FileIndexToFileID[active].Find(identifier.serializedFileIndex, fileID))
    {
        SerializedFile* file = ActiveFileForReferences();
        if (file == nullptr)
            return result;
        file->AddExternalReference(GetFileIdentifierOfIndex(identifier.serializedFileIndex));
        // The new external is the last in the list, so the count is its file ID: added after two
        // others it gets 3. Entering it in both maps lets the next reference to that file reuse
        // it.
        fileID = SInt32(file->GetExternalReferences().size());
        m_FileIndexToFileID[active].Insert(identifier.serializedFileIndex, fileID, true);
        m_FileIDToFileIndex[active].Insert(fileID, identifier.serializedFileIndex, true);
    }
    result.fileID = fileID;
    result.pathID = identifier.localIdentifierInFile;
    return result;
}

bool PersistentManager::ForgetInstanceIDsAtPath(const std::string& path)
{
    MutexAutoLock lock(m_Mutex);
    int fileIndex = InsertPathName(path, false);
    if (fileIndex < 0)
        return false;
    std::vector<SInt32> removed;
    // Drops the links between IDs and stored objects only; loaded objects and the open stream are
    // left alone.
    m_Remapper->RemoveCompleteSerializedFileIndex(fileIndex, removed);
    return true;
}

void PersistentManager::GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int>& instanceIDs)
{
    MutexAutoLock lock(m_Mutex);
    int fileIndex = InsertPathName(path, false);
    if (fileIndex < 0)
        return;
    std::vector<SInt32> ids;
    m_Remapper->GetAllInstanceIDsOfFile(fileIndex, ids);
    // Locked once around the loop, which is why the lookups inside use the unlocked variant. Found
    // IDs are added to what the caller's set already holds.
    LockObjectMap();
    for (SInt32 id : ids)
        if (Object::IDToPointerUnlocked(id) != nullptr)
            instanceIDs.insert(id);
    UnlockObjectMap();
}

void PersistentManager::MakeObjectNonPersistent(int instanceID, int mode)
{
    MutexAutoLock lock(m_Mutex);
    Object* object = Object::IDToPointerLocked(instanceID);
    // A live object that is already not persistent has nothing to undo. An object that is not
    // loaded goes on, as its stored link can still be cut.
    if (object != nullptr && !object->IsPersistent())
        return;
    SerializedObjectIdentifier identifier;
    if (m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
    {
        // Modes 1 and 2 also mark the object destroyed in its file, opening it if needed; with
        // other modes the stored object remains and just the link is removed.
        if (mode == 1 || mode == 2)
        {
            if (SerializedFile* stream = GetStream(identifier.serializedFileIndex))
                stream->MarkDestroyed(identifier.localIdentifierInFile);
        }
        m_Remapper->Remove(instanceID);
    }
    if (object != nullptr)
        object->SetPersistent(false);
}

void PersistentManager::ReserveFileInstanceIDs()
{
    MutexAutoLock lock(m_Mutex);
    m_Remapper->RaiseHighestInstanceID(10000);
    Object::ReserveFileInstanceIDs();
}

// --- Loading ---------------------------------------------------------------------------------------

Object* PersistentManager::ReadObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    MutexAutoLock lock(m_Mutex);
    // Another caller may have loaded the object since this one missed it in the map. The map
    // changes only on the main thread, which reads it without the map's lock.
    Object* live = Thread::CurrentThreadIsMainThread() ? FindLoadedObjectByInstanceID(instanceID)
                                                       : Object::IDToPointerLocked(instanceID);
    if (live != nullptr)
        return live;

    Object* object = nullptr;
    // Tried before the disk, as the loading thread may already have read this object. True with a
    // null object ends the search too, so a failed read is not repeated here.
    if (IntegrateObjectByID(instanceID, object))
        return object;

    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* stream = GetStream(identifier.serializedFileIndex);
    if (stream == nullptr)
        return nullptr;

    // References inside the object are resolved against the active file, so its own file must be
    // on top during the read.
    PushActiveFile(identifier.serializedFileIndex);
    ReadStreamObject(*stream, identifier.localIdentifierInFile, instanceID, kCreateDefault, true, object);
    PopActiveFile();
    // Runs after the file was popped, so Awake does not see this file as the active one.
    if (object != nullptr)
        CallAwake(*object, kDidLoadFromDisk);
    return object;
}

// Reads the stored state into the existing object, which keeps its instance ID, and awakes it
// again. An object without a stored place, or one no longer in its file, is reported and left as
// it is.
bool PersistentManager::ReloadFromDisk(Object* object)
{
    if (object == nullptr)
        return false;
    MutexAutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(object->GetInstanceID(), identifier))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", object);
        return false;
    }
    SerializedFile* stream = GetStream(identifier.serializedFileIndex);
    if (stream == nullptr || !stream->IsAvailable(identifier.localIdentifierInFile))
    {
        ErrorStringObject("Trying to reload asset but can't find object on disk", object);
        return false;
    }
    PushActiveFile(identifier.serializedFileIndex);
    ReadStreamObject(*stream, identifier.localIdentifierInFile, object->GetInstanceID(), kCreateDefault, true, object);
    PopActiveFile();
    CallAwake(*object, kDidLoadFromDisk);
    return true;
}

bool PersistentManager::IsObjectAvailable(int instanceID)
{
    // Asked before taking the main lock, so an object on its way in is answered without waiting
    // for the read that holds that lock.
    if (IsObjectBeingLoaded(instanceID))
        return true;
    MutexAutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return false;
    SerializedFile* stream = GetStream(identifier.serializedFileIndex);
    if (stream == nullptr || !stream->IsAvailable(identifier.localIdentifierInFile))
        return false;
    // Being in the file is not enough: the class must be known, not abstract and have a factory,
    // or no object could be made from the data.
    const Object::RTTI* rtti = Object::FindRTTIByClassID(stream->GetClassID(identifier.localIdentifierInFile));
    return rtti != nullptr && !rtti->isAbstract && rtti->factory != nullptr;
}

// The caller holds the integration lock. The index stores list iterators, which stay valid while
// other records come and go.
PersistentManager::ThreadLoadedList::iterator PersistentManager::AppendThreadLoaded(SInt32 instanceID)
{
    ThreadLoadedObject record;
    record.instanceID = instanceID;
    ThreadLoadedList::iterator appended = m_ThreadLoaded.insert(m_ThreadLoaded.end(), record);
    m_ThreadLoadedIndex.emplace(instanceID, appended);
    // The count lets IntegrateObjectByID see an empty list without taking the integration lock.
    m_ThreadLoadedCount.fetch_add(1, std::memory_order_release);
    return appended;
}

// Object and flag change under one lock, so the main thread cannot see a ready record with an
// outdated pointer. A failed read is marked ready with null, or the record would stall the
// integration behind it.
void PersistentManager::MarkReady(ThreadLoadedList::iterator record, Object* object)
{
    MutexAutoLock integration(m_IntegrationMutex);
    record->object = object;
    record->ready = true;
}

bool PersistentManager::IsInThreadLoadedList(SInt32 instanceID)
{
    MutexAutoLock integration(m_IntegrationMutex);
    return m_ThreadLoadedIndex.count(instanceID) != 0 || m_LoadingSet.count(instanceID) != 0;
}

// Sets IDs to 0 instead of removing them, so positions still match the caller's list of local IDs:
// if 8 is already listed, {5, 8, 9} becomes {5, 0, 9}. The object map is then asked about the
// whole batch under one lock.
void PersistentManager::ClearLoadingAndLiveIDs(std::vector<int>& instanceIDs)
{
    {
        MutexAutoLock integration(m_IntegrationMutex);
        for (int& id : instanceIDs)
            if (id != 0 && m_ThreadLoadedIndex.count(id) != 0)
                id = 0;
    }
    LockObjectMap();
    Object::ClearLiveIDs(instanceIDs.data(), int(instanceIDs.size()));
    UnlockObjectMap();
}

bool PersistentManager::AppendThreadLoadedUnlessListed(SInt32 instanceID, ThreadLoadedList::iterator& record)
{
    MutexAutoLock integration(m_IntegrationMutex);
    if (m_ThreadLoadedIndex.count(instanceID) != 0 || m_LoadingSet.count(instanceID) != 0)
        return false;
    record = AppendThreadLoaded(instanceID);
    return true;
}

Object* PersistentManager::ReadThreaded(SerializedFile& stream, SInt32 localID, SInt32 instanceID, bool isPersistent)
{
    ThreadLoadedList::iterator record;
    {
        MutexAutoLock integration(m_IntegrationMutex);
        // Listed before the read starts, so IsObjectBeingLoaded answers true throughout it.
        record = AppendThreadLoaded(instanceID);
    }
    return ReadThreadedInto(record, stream, localID, instanceID, isPersistent);
}

Object* PersistentManager::ReadThreadedInto(ThreadLoadedList::iterator record, SerializedFile& stream, SInt32 localID,
                                            SInt32 instanceID, bool isPersistent)
{
    // The record stays put until it is ready: the main thread integrates only ready
    // records and takes one over by ID only under the main lock, which this read holds.
    Object* object = nullptr;
    ReadStreamObject(stream, localID, instanceID, kCreateFromLoadingThread, isPersistent, object);
    if (object != nullptr)
        object->ThreadAwake();
    MarkReady(record, object);
    return object;
}

// Loads a single object for the loading thread. The result waits in the list and is not in the
// object map until it is integrated. An object already listed or live is returned without a second
// read.
Object* PersistentManager::LoadObjectFromDisk(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    MutexAutoLock lock(m_Mutex);
    {
        MutexAutoLock integration(m_IntegrationMutex);
        auto found = m_ThreadLoadedIndex.find(instanceID);
        if (found != m_ThreadLoadedIndex.end())
            return found->second->object;
    }
    if (Object* live = Object::IDToPointerLocked(instanceID))
        return live;

    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* stream = GetStream(identifier.serializedFileIndex);
    if (stream == nullptr)
        return nullptr;

    {
        MutexAutoLock integration(m_IntegrationMutex);
        // The batch loads skip IDs in this set and clear it when they end, so an object read
        // during a batch is not read again after its record was integrated.
        m_LoadingSet.insert(instanceID);
    }
    PushActiveFile(identifier.serializedFileIndex);
    Object* object = ReadThreaded(*stream, identifier.localIdentifierInFile, instanceID,
                                  !m_Remapper->IsPreallocatedID(instanceID));
    PopActiveFile();
    return object;
}

// Loads the objects in the order given, passing over those whose stored place is unknown or whose
// file does not open.
void PersistentManager::LoadObjectsThreaded(const std::vector<int>& instanceIDs)
{
    MutexAutoLock lock(m_Mutex);
    std::vector<int> ids(instanceIDs);
    ClearLoadingAndLiveIDs(ids);
    for (int id : ids)
    {
        // Also skips an ID listed twice, and one that a read of this batch has loaded.
        if (id == 0 || IsInThreadLoadedList(id))
            continue;
        SerializedObjectIdentifier identifier;
        if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier))
            continue;
        SerializedFile* stream = GetStream(identifier.serializedFileIndex);
        if (stream == nullptr)
            continue;
        PushActiveFile(identifier.serializedFileIndex);
        ReadThreaded(*stream, identifier.localIdentifierInFile, id, true);
        PopActiveFile();
    }
    MutexAutoLock integration(m_IntegrationMutex);
    m_LoadingSet.clear();
}

// Returns 1 if the file can not be opened and 0 otherwise, even when single objects could not be
// read. Without a list of local IDs it loads every object the file reports.
int PersistentManager::LoadFileCompletelyThreaded(const std::string& path, const std::vector<SInt32>* localIDs,
                                                  std::vector<int>* instanceIDs, bool preallocate)
{
    MutexAutoLock lock(m_Mutex);
    int fileIndex = InsertPathName(path, true);
    SerializedFile* stream = GetStream(fileIndex);
    if (stream == nullptr)
        return 1;

    std::vector<SInt32> collected;
    if (localIDs == nullptr)
    {
        stream->CollectLocalIDs(collected);
        localIDs = &collected;
    }
    const size_t count = localIDs->size();

    if (preallocate)
    {
        // The range has to reach the largest local ID asked for: for 3, 12 and 7 that is 12.
        SInt32 largest = 0;
        for (SInt32 localID : *localIDs)
            largest = std::max(largest, localID);
        // A range that would run past the largest instance ID is not computed: the IDs
        // are then kept like any others.
        if (m_Remapper->PreallocateIDs(fileIndex, largest) == 0)
            preallocate = false;
    }
    // Runs parallel to the local IDs; a local ID of 0 gives instance ID 0 and is skipped in the
    // loop below.
    std::vector<int> ids(count);
    for (size_t i = 0; i < count; ++i)
        ids[i] = (*localIDs)[i] != 0
                     ? m_Remapper->GetOrCreateInstanceID(SerializedObjectIdentifier(fileIndex, (*localIDs)[i]))
                     : 0;
    // Copied out before IDs are cleared, so the caller also receives those of objects that were
    // loaded already.
    if (instanceIDs != nullptr)
        *instanceIDs = ids;
    if (!preallocate)
        ClearLoadingAndLiveIDs(ids);

    {
        MutexAutoLock integration(m_IntegrationMutex);
        // Makes room once up front, so the index need not grow step by step during the reads.
        m_ThreadLoadedIndex.reserve(m_ThreadLoadedIndex.size() + count);
    }
    PushActiveFile(fileIndex);
    for (size_t i = 0; i < count; ++i)
    {
        // The check and the listing in one step under the integration lock.
        ThreadLoadedList::iterator record;
        if (ids[i] == 0 || !AppendThreadLoadedUnlessListed(ids[i], record))
            continue;
        ReadThreadedInto(record, *stream, (*localIDs)[i], ids[i], !m_Remapper->IsPreallocatedID(ids[i]));
    }
    PopActiveFile();
    {
        MutexAutoLock integration(m_IntegrationMutex);
        m_LoadingSet.clear();
    }
    // Done only after the reads, because the loop asks IsPreallocatedID for every object.
    if (preallocate)
        m_Remapper->ClearPreallocatedIDs();
    return 0;
}

// --- Integration -------------------------------------------------------------------------------------

void PersistentManager::EraseRecord(ThreadLoadedList::iterator record)
{
    // The index goes first: its key is read from the record, which the next line frees.
    m_ThreadLoadedIndex.erase(record->instanceID);
    m_ThreadLoaded.erase(record);
    m_ThreadLoadedCount.fetch_sub(1, std::memory_order_release);
}

// Enters a loaded object in the object map; the caller holds the map's lock. If a different object
// already lives under the ID, that one stays and the loaded copy is deleted. Null tells the caller
// there is nothing to awake.
Object* PersistentManager::RegisterThreadLoaded(ThreadLoadedObject& record)
{
    if (record.object == nullptr)
        return nullptr;
    Object* live = Object::IDToPointerUnlocked(record.instanceID);
    if (live != nullptr && live != record.object)
    {
        Object::DeleteWithAllocator(record.object);
        record.object = nullptr;
        return nullptr;
    }
    Object::InsertInstanceIDUnlocked(record.object);
    return record.object;
}

void PersistentManager::NotifyIfListEmpty()
{
    // Taking the waiter's mutex orders this after its look at the list, so no wake-up is lost.
    {
        std::lock_guard<std::mutex> guard(m_EmptiedMutex);
    }
    m_Emptied.notify_all();
}

// Takes one object out of the list ahead of its turn. True means the ID was listed, even if the
// object comes back null; false sends ReadObject on to the disk.
bool PersistentManager::IntegrateObjectByID(SInt32 instanceID, Object*& object)
{
    // The caller holds the main lock, so an empty list stays empty until it returns.
    if (m_ThreadLoadedCount.load(std::memory_order_acquire) == 0)
        return false;
    m_IntegrationMutex.Lock();
    auto found = m_ThreadLoadedIndex.find(instanceID);
    if (found == m_ThreadLoadedIndex.end())
    {
        m_IntegrationMutex.Unlock();
        return false;
    }
    if (!found->second->ready)
    {
        m_IntegrationMutex.Unlock();
        ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
        object = nullptr;
        // Reported as handled, so ReadObject returns null instead of reading a second copy of an
        // object still under way.
        return true;
    }
    // Copied because EraseRecord frees the list entry.
    ThreadLoadedObject record = *found->second;
    EraseRecord(found->second);
    // Noted under the lock but reported after its release: the waiter takes its own mutex first
    // and the integration lock second, so notifying from inside could deadlock.
    bool emptied = m_ThreadLoaded.empty();
    LockObjectMap();
    object = RegisterThreadLoaded(record);
    UnlockObjectMap();
    m_IntegrationMutex.Unlock();

    if (emptied)
        NotifyIfListEmpty();
    // Called without the integration lock, which Awake may need if it loads further objects.
    if (object != nullptr)
        object->Awake(kThreadedAwakeMode);
    return true;
}

// Integrates records in list order until the time is used up. The budget is checked after each
// object, so at least one ready object is handled even with a budget of 0. With 2 ms and objects
// of 1.5 ms, two are integrated: 1.5 is within the budget, 3 is not.
void PersistentManager::IntegrateThreadedObjects(double budgetSeconds)
{
    if (!m_AllowIntegration.load(std::memory_order_acquire))
        return;
    // Gives up at once if the lock is taken, so the main thread does not stall on the loading
    // thread; a later call carries on.
    if (!m_IntegrationMutex.TryLock())
        return;
    // Looked at again under the lock: the loading thread withdraws the permission under
    // it, and may already be reading objects that are not to be integrated yet.
    if (m_ThreadLoaded.empty() || !m_AllowIntegration.load(std::memory_order_acquire))
    {
        m_IntegrationMutex.Unlock();
        return;
    }

    const double start = GetTimeSinceStartup();
    bool locked = true;
    for (;;)
    {
        ThreadLoadedList::iterator first = m_ThreadLoaded.begin();
        // Records are not overtaken: an unfinished first record stops this pass even if later ones
        // are ready.
        if (!first->ready)
        {
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            break;
        }
        ThreadLoadedObject record = *first;
        EraseRecord(first);
        bool emptied = m_ThreadLoaded.empty();
        LockObjectMap();
        Object* object = RegisterThreadLoaded(record);
        UnlockObjectMap();
        m_IntegrationMutex.Unlock();
        // Tracks whether the lock is held, because the loop can be left both with it and, after a
        // failed TryLock, without it.
        locked = false;

        if (emptied)
            NotifyIfListEmpty();
        if (object != nullptr)
            object->Awake(kThreadedAwakeMode);

        if (!m_IntegrationMutex.TryLock())
            break;
        locked = true;
        if (m_ThreadLoaded.empty() || !m_AllowIntegration.load(std::memory_order_acquire) ||
            GetTimeSinceStartup() - start > budgetSeconds)
            break;
    }
    if (locked)
        m_IntegrationMutex.Unlock();
}

// Empties the whole list in one go, without a time budget and without asking for the integration
// permission. All objects are registered before the first is awoken, so an Awake can find the
// others through the object map.
void PersistentManager::IntegrateAllThreadedObjects()
{
    std::vector<Object*> objects;
    {
        // With the main lock no read is in progress, so every record is complete.
        MutexAutoLock lock(m_Mutex);
        MutexAutoLock integration(m_IntegrationMutex);
        objects.reserve(m_ThreadLoaded.size());
        LockObjectMap();
        for (ThreadLoadedObject& record : m_ThreadLoaded)
            if (Object* object = RegisterThreadLoaded(record))
                objects.push_back(object);
        UnlockObjectMap();
        // The index holds iterators into the list, so both are cleared together and the count is
        // set to match.
        m_ThreadLoadedIndex.clear();
        m_ThreadLoaded.clear();
        m_ThreadLoadedCount.store(0, std::memory_order_release);
    }
    // All locks are released by now, which the notification and the Awake calls rely on.
    NotifyIfListEmpty();
    AwakeLoadedObjectsFunction awake = gAwakeLoadedObjects != nullptr ? gAwakeLoadedObjects : &AwakeInClassOrder;
    awake(objects.data(), objects.size(), kThreadedAwakeMode);
}

// Lets the main thread integrate what was loaded and blocks until the list is empty. The hook runs
// after permission is given, so whatever it triggers can integrate straight away.
void PersistentManager::AllowIntegrationAndWait()
{
    m_AllowIntegration.store(true, std::memory_order_release);
    if (ThreadedIntegrationAllowedHook hook = gIntegrationAllowedHook.load())
        hook();
    for (;;)
    {
        // Held from the look at the list until the wait releases it, so a notification can not
        // slip in between.
        std::unique_lock<std::mutex> guard(m_EmptiedMutex);
        {
            MutexAutoLock integration(m_IntegrationMutex);
            if (m_ThreadLoaded.empty())
            {
                // Withdrawn under the same lock that found the list empty, so records added
                // afterwards wait for the next permission.
                m_AllowIntegration.store(false, std::memory_order_release);
                break;
            }
        }
        // Woken when the main thread empties the list; looks again at least every 0.1 s.
        m_Emptied.wait_for(guard, std::chrono::milliseconds(100));
    }
}

bool PersistentManager::HasThreadedObjectsToIntegrate()
{
    MutexAutoLock integration(m_IntegrationMutex);
    return !m_ThreadLoaded.empty();
}

bool PersistentManager::CanIntegrateThreadedObjects()
{
    MutexAutoLock integration(m_IntegrationMutex);
    // Needs permission as well as records, unlike HasThreadedObjectsToIntegrate, which reports
    // records that may not be integrated yet.
    return m_AllowIntegration.load(std::memory_order_acquire) && !m_ThreadLoaded.empty();
}

bool PersistentManager::IsObjectBeingLoaded(int instanceID)
{
    return IsInThreadLoadedList(instanceID);
}

// --- Writing -------------------------------------------------------------------------------------------

bool PersistentManager::WriteFile(const std::string& path, const std::vector<int>& instanceIDs,
                                  std::vector<UInt8>* memory)
{
    MutexAutoLock lock(m_Mutex);
    int fileIndex = InsertPathName(path, true);
    if (!ValidIndex(fileIndex))
        return false;

    // All objects are checked before the open stream is closed, so a refused call leaves the file
    // as it was. The pairs keep the order of the IDs given.
    std::vector<std::pair<SInt32, Object*>> objects;
    objects.reserve(instanceIDs.size());
    for (int id : instanceIDs)
    {
        SerializedObjectIdentifier identifier;
        // The local ID an object is written under comes from the remapper, so the object must
        // already be assigned to this very file.
        if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(id, identifier) ||
            identifier.serializedFileIndex != fileIndex)
        {
            ErrorString(Format("Object %d can not be written to \"%s\": it is not stored in that file", id, path.c_str()));
            return false;
        }
        Object* object = Object::IDToPointerLocked(id);
        if (object == nullptr)
        {
            ErrorString(Format("Object %d can not be written to \"%s\": it is not loaded", id, path.c_str()));
            return false;
        }
        objects.emplace_back(identifier.localIdentifierInFile, object);
    }

    // The file-ID maps of the index describe the file being written until it is done.
    DestroyStream(fileIndex);
    m_FileIndexToFileID[fileIndex].Insert(fileIndex, 0, true);
    m_FileIDToFileIndex[fileIndex].Insert(0, fileIndex, true);

    SerializedFile file;
    file.InitializeWrite();
    // From here until the reset below, references to other files add externals to this file
    // through ActiveFileForReferences.
    m_WritingFile = &file;
    m_WritingFileIndex = fileIndex;
    PushActiveFile(fileIndex);
    bool written = true;
    for (const std::pair<SInt32, Object*>& entry : objects)
        if (!file.WriteObject(*entry.second, entry.first))
        {
            // Leaves the loop rather than the function, so the active file, the writing state and
            // the maps are still reset.
            written = false;
            break;
        }
    PopActiveFile();
    m_WritingFile = nullptr;
    m_WritingFileIndex = -1;
    // Opening the written file builds them again from its external references.
    m_FileIndexToFileID[fileIndex].Clear();
    m_FileIDToFileIndex[fileIndex].Clear();

    std::vector<UInt8> bytes;
    // Reached before any output is made, so a failed write touches neither the caller's vector nor
    // the file on disk.
    if (!written || !file.FinishWriting(bytes))
        return false;
    if (memory != nullptr)
    {
        // With a target vector the bytes are handed over by swapping, and nothing goes to disk.
        memory->swap(bytes);
        return true;
    }
    std::string realPath = GetRemappedPath(path);
    if (!WriteBytesToFile(bytes.data(), bytes.size(), realPath))
    {
        ErrorString(Format("Could not write the serialized file \"%s\"", realPath.c_str()));
        return false;
    }
    return true;
}
