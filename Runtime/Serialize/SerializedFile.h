#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CacheBase.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Utilities/GUID.h"

#include <memory>
#include <string>
#include <vector>

// One record of the object table.
struct ObjectInfo
{
    SInt32 localID = 0;
    SInt32 byteStart = 0;
    SInt32 byteSize = 0;
    SInt32 typeID = 0;
    UInt16 classID = 0;
    UInt16 isDestroyed = 0;
};

// One external reference: the file that stored references with file ID n point into.
struct FileIdentifier
{
    std::string pathName;
    SInt32 type = 0;
    GUID guid;
    std::string bufferedPath;
};

// A file of stored objects: a big-endian header (metadata size, file size, format
// version), the objects' data, then the metadata (byte order, engine version, target
// platform, object table, external references). Opening reads the header and the
// metadata; each object is read on demand by its local ID. Every size and count in the
// header and metadata is checked against the bytes that are there before it is used.
//
// The same class writes such files: objects are appended with WriteObject through the
// transfer routines, and FinishWriting adds the metadata and the header.
class SerializedFile
{
public:
    enum
    {
        kHeaderSize = 12,
        kCurrentFormatVersion = 8,
        kTargetPlatform = 9
    };
    static const char* const kEngineVersion;

    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Reads a disk file through a block cache; the file takes ownership of the images.
    bool InitializeRead(const std::string& path, ResourceImageGroup images, int cacheSize, int maxCachedBlocks,
                        TransferOptions options);
    // Reads a file at `startOffset` of memory blocks of MemoryCacherReadBlocks::kMemoryBlockSize
    // bytes (held by the caller); `dataLength` must end exactly where the file ends.
    bool InitializeRead(UInt8* const* blocks, size_t dataLength, size_t startOffset, TransferOptions options);

    // Reads one object; an object already in the slot is read into (a reload), else one is
    // made by class ID with the given instance ID and creation mode.
    void ReadObject(SInt32 localID, int instanceID, ObjectCreationMode mode, bool isPersistent, Object*& object);

    bool IsAvailable(SInt32 localID) const;
    // The record's class ID; -1 for an ID the table lacks.
    int GetClassID(SInt32 localID) const;
    // The class of a record not destroyed, else -1: one look-up for IsAvailable and GetClassID.
    int GetAvailableClassID(SInt32 localID) const;
    SInt32 GetHighestLocalID() const;
    // Local IDs of every record not destroyed whose class can be produced, in table order.
    void CollectLocalIDs(std::vector<SInt32>& localIDs) const;
    // True when the ID had a record; otherwise a destroyed record is added for it.
    bool MarkDestroyed(SInt32 localID);

    void AddExternalReference(const FileIdentifier& identifier) { m_Externals.push_back(identifier); }
    const std::vector<FileIdentifier>& GetExternalReferences() const { return m_Externals; }
    const std::vector<ObjectInfo>& GetObjectTable() const { return m_Objects; }

    int GetFormatVersion() const { return m_FormatVersion; }
    const std::string& GetVersionString() const { return m_Version; }
    const std::string& GetTrailingString() const { return m_TrailingString; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    TransferOptions GetOptions() const { return m_Options; }
    bool IsSwapped() const { return m_IsSwapped; }
    bool IsDirty() const { return m_IsDirty; }
    bool IsMemoryBacked() const { return m_IsMemoryBacked; }
    bool IsKept() const { return m_IsKept; }
    void SetKept(bool kept) { m_IsKept = kept; }
    size_t GetStartOffset() const { return m_StartOffset; }
    // The path for messages: the disk file's, "none" for memory data.
    std::string GetPathName() const;
    CacheBase* GetCache() { return m_Cache.get(); }

    // --- Writing --------------------------------------------------------------------
    // Starts a file in memory. References are written as (file ID, path ID) through the
    // persistent manager, which may add external references to this file meanwhile.
    void InitializeWrite(TransferOptions options = kNoTransferOptions);
    // Appends one object's stored form under a local ID not used yet (and not 0).
    bool WriteObject(Object& object, SInt32 localID);
    // Adds the metadata and the header and hands over the whole file.
    bool FinishWriting(std::vector<UInt8>& file);
    bool FinishWriting(const std::string& path);

private:
    bool InitializeCommon(TransferOptions options);
    bool ReadHeader();
    bool ReadMetadata(const UInt8* begin, const UInt8* end, size_t dataEnd);
    const ObjectInfo* FindObject(SInt32 localID) const;
    void DeleteResourceImages();

    int m_FormatVersion = kCurrentFormatVersion;
    size_t m_StartOffset = 0;
    std::string m_Version = kEngineVersion;
    std::string m_TrailingString;
    std::vector<ObjectInfo> m_Objects;
    bool m_IsSwapped = false;
    bool m_IsDirty = false;
    bool m_IsMemoryBacked = false;
    bool m_IsKept = false;
    TransferOptions m_Options = 0;
    int m_TargetPlatform = -2;
    std::vector<FileIdentifier> m_Externals;
    std::unique_ptr<CacheBase> m_Cache;
    ResourceImageGroup m_ResourceImages;

    // Writing state.
    std::vector<UInt8> m_WriteBuffer;
    std::unique_ptr<MemoryCacher> m_WriteCache;
    std::unique_ptr<BinaryWriteTransfer> m_WriteTransfer;
};
