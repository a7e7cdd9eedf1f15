/*
 * Lets serialization tests work on memory and hand-made bytes. A record goes out through
 * WriteRecord and comes back through ReadRecord, both of which run its own Transfer routine over a
 * MemoryCacher, while RecordingCache logs how a reader uses its cache. TestPersistentProvider
 * installs itself as the global provider for its lifetime, so that a test decides how references
 * turn into stored identifiers and back.
 */
#pragma once
#include "Runtime/Serialize/CacheBase.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A cache over a byte vector with any block size that records what is asked of it.
class RecordingCache : public CacheBase
{
public:
    struct DirectReadCall
    {
        size_t position;
        size_t length;
    };

    RecordingCache(std::vector<UInt8> data, int blockSize) : m_Data(std::move(data)), m_BlockSize(blockSize) {}

    void LockCacheBlock(int block, UInt8** begin, UInt8** end) override
    {
        // The call is logged before the range check, so a lock past the end counts too and needs
        // its own unlock to bring lockCount back to 0.
        locks.push_back(block);
        ++lockCount;
        // With 10 bytes and block size 4, block 2 starts at 8 and holds the last 2 bytes, while
        // block 3 would start at 12 and gets a null range.
        size_t start = size_t(block) * size_t(m_BlockSize);
        if (start >= m_Data.size())
        {
            *begin = *end = nullptr;
            return;
        }
        *begin = m_Data.data() + start;
        *end = *begin + std::min(size_t(m_BlockSize), m_Data.size() - start);
    }
    void UnlockCacheBlock(int) override { --lockCount; }
    size_t GetFileLength() const override { return m_Data.size(); }
    void DirectRead(void* destination, size_t position, size_t length) override
    {
        // Logged apart from the locks, so a test can tell reads that bypass the blocks from reads
        // that go through them.
        directReads.push_back({position, length});
        std::memcpy(destination, m_Data.data() + position, length);
    }
    int GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return "recorded"; }

    std::vector<int> locks;
    std::vector<DirectReadCall> directReads;
    int lockCount = 0;

private:
    std::vector<UInt8> m_Data;
    int m_BlockSize;
};

inline std::vector<UInt8> CountingBytes(size_t size)
{
    std::vector<UInt8> bytes(size);
    // The bytes run 3, 10, 17 and wrap at 256. As 7 is odd, no value comes back within 256 bytes,
    // so a read from a slightly wrong offset shows.
    for (size_t i = 0; i < size; i++)
        bytes[i] = UInt8(i * 7 + 3);
    return bytes;
}

// An object reference for tests: an instance ID, typed "PPtr<TestTarget>".
struct TestRef
{
    SInt32 instanceID = 0;
    SInt32 GetInstanceID() const { return instanceID; }
    void SetInstanceID(SInt32 id) { instanceID = id; }
    // Lets a TestRef be a std::map key; negative IDs sort lowest first, -10 before -8.
    bool operator<(const TestRef& o) const { return instanceID < o.instanceID; }
    bool operator==(const TestRef& o) const { return instanceID == o.instanceID; }
};

// The base makes transfers treat a TestRef as an object reference instead of a plain struct.
template<>
struct SerializeTraits<TestRef> : SerializeReferenceTraits<TestRef>
{
    static const char* GetTypeString(const TestRef*) { return "PPtr<TestTarget>"; }
};

// A persistent manager for the length of a test: converts references with the
// functions the test gives and knows the paths it is told.
class TestPersistentProvider : public PersistentObjectProvider
{
public:
    // The previous provider is saved before it is replaced, so nested providers must be destroyed
    // in reverse order of creation.
    TestPersistentProvider() : m_Previous(GetPersistentObjectProvider()) { SetPersistentObjectProvider(this); }
    ~TestPersistentProvider() override { SetPersistentObjectProvider(m_Previous); }

    // Without a function the answer is null here, and 0 or a default identifier in the conversions
    // below; calling an empty std::function would throw.
    Object* ReadObject(int instanceID) override { return readObject ? readObject(instanceID) : nullptr; }
    Object* LoadObjectFromDisk(int instanceID) override { return ReadObject(instanceID); }
    bool IsObjectAvailable(int) override { return false; }
    void MakeObjectNonPersistent(int, int) override {}
    int LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier) override
    {
        return toInstanceID ? toInstanceID(identifier) : 0;
    }
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(int instanceID) override
    {
        return toLocal ? toLocal(instanceID) : LocalSerializedObjectIdentifier();
    }
    std::string GetPathName(int instanceID) override
    {
        // A find leaves the map unchanged for an unknown ID, where operator[] would add an empty
        // path.
        auto found = paths.find(instanceID);
        return found == paths.end() ? std::string() : found->second;
    }

    std::function<int(const LocalSerializedObjectIdentifier&)> toInstanceID;
    std::function<LocalSerializedObjectIdentifier(int)> toLocal;
    std::function<Object*(int)> readObject;
    std::map<int, std::string> paths;

private:
    PersistentObjectProvider* m_Previous;
};

// The stored form of a record's routine, written to memory.
template<class T>
std::vector<UInt8> WriteRecord(T& record, TransferOptions options = 0)
{
    std::vector<UInt8> bytes;
    MemoryCacher cache(bytes, false);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().Init(cache);
    record.Transfer(transfer);
    // The cached writer stands between the transfer and the vector, so writing has to be completed
    // before the bytes are returned.
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads a record's routine back; returns the bytes consumed.
template<class T>
size_t ReadRecord(T& record, std::vector<UInt8>& bytes, TransferOptions options = 0)
{
    MemoryCacher cache(bytes, true);
    BinaryReadTransfer transfer(options);
    transfer.GetCachedReader().Init(cache, 0, bytes.size(), options);
    record.Transfer(transfer);
    return transfer.GetCachedReader().End();
}

// The tree is built from a live record: its address and size go to the transfer, which fills root
// by reference.
template<class T>
TypeTreeNode BuildTypeTree(T& record, const char* typeName)
{
    TypeTreeNode root;
    TypeTreeTransfer transfer(root, 0, &record, sizeof(T));
    TransferObjectAsBase(transfer, record, typeName);
    return root;
}

inline std::vector<UInt8> Bytes(std::initializer_list<int> values)
{
    std::vector<UInt8> out;
    // Each int keeps its low 8 bits, so 256 becomes 0 and -1 becomes 255.
    for (int v : values)
        out.push_back(UInt8(v));
    return out;
}

// A folder of its own for a test's files, removed with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::string& Path() const { return m_Path; }
    std::string Write(const std::string& name, const std::vector<UInt8>& bytes) const;

private:
    std::string m_Path;
};

// Bytes from hex text: anything but hex digits separates them, "#" starts a comment to
// the line end.
inline std::vector<UInt8> HexBytes(const std::string& text)
{
    std::vector<UInt8> out;
    // Holds the first digit of a byte until its second arrives; -1 means none is waiting.
    int pending = -1;
    bool comment = false;
    for (char c : text)
    {
        if (comment)
        {
            comment = c != '\n';
            continue;
        }
        if (c == '#')
        {
            comment = true;
            continue;
        }
        int digit = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
        // A separator leaves the waiting digit alone, so "4 1" gives 0x41 just as "41" does. An
        // unpaired digit at the end of the text is dropped.
        if (digit < 0)
            continue;
        if (pending < 0)
            pending = digit;
        else
        {
            out.push_back(UInt8(pending * 16 + digit));
            pending = -1;
        }
    }
    return out;
}
