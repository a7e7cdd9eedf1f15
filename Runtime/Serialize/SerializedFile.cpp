/*
 * Opens, reads and builds files of stored objects. Both InitializeRead forms set up a cache and
 * run InitializeCommon, ReadHeader and ReadMetadata, which fill the object table and the external
 * references; ReadObject then finds a record in that table and runs the object's own transfer over
 * its bytes. Writing goes InitializeWrite, WriteObject for each object, then FinishWriting, whose
 * metadata must match field for field what ReadMetadata expects of the current format. Look-ups
 * use binary search, so WriteObject and MarkDestroyed insert at the place that keeps the table
 * sorted by local ID.
 */
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>
#include <limits>

const char* const SerializedFile::kEngineVersion = "3.3.0f4";

namespace
{
// Parses the metadata block in memory. Every read is checked against the block's end:
// the first one that would pass it fails the whole parse.
class MetadataReader
{
public:
    MetadataReader(const UInt8* begin, const UInt8* end, bool swapped) : m_Cursor(begin), m_End(end), m_Swapped(swapped) {}

    // Copies a value out and swaps its bytes when the block's order differs from the machine's.
    // Failure sticks: after one failed read the later ones fail too, so a caller can chain reads
    // with || and test once.
    template<class T> bool Read(T& value)
    {
        if (m_Failed || size_t(m_End - m_Cursor) < sizeof(T))
            return Fail();
        // The fields lie unaligned in the block, after strings of any length, so they are copied
        // rather than read through a cast pointer.
        std::memcpy(&value, m_Cursor, sizeof(T));
        m_Cursor += sizeof(T);
        if constexpr (sizeof(T) > 1)
        {
            if (m_Swapped)
                value = SwapEndianBytes(value);
        }
        return true;
    }
    // A NUL-terminated string; the terminator must lie inside the block.
    bool ReadString(std::string& value)
    {
        if (m_Failed)
            return false;
        const void* terminator = std::memchr(m_Cursor, 0, size_t(m_End - m_Cursor));
        if (!terminator)
            return Fail();
        const UInt8* stop = static_cast<const UInt8*>(terminator);
        value.assign(reinterpret_cast<const char*>(m_Cursor), size_t(stop - m_Cursor));
        // Steps over the terminator too; the cursor can reach m_End but not pass it, which keeps
        // Remaining from wrapping.
        m_Cursor = stop + 1;
        return true;
    }
    size_t Remaining() const { return size_t(m_End - m_Cursor); }
    bool Failed() const { return m_Failed; }

private:
    bool Fail()
    {
        m_Failed = true;
        return false;
    }

    const UInt8* m_Cursor;
    const UInt8* m_End;
    bool m_Swapped;
    bool m_Failed = false;
};

// Little-endian appender for the metadata written by FinishWriting.
class MetadataWriter
{
public:
    explicit MetadataWriter(std::vector<UInt8>& out) : m_Out(out) {}
    // Appends the value's bytes in the machine's order, without padding, so the width of T is part
    // of the format. Callers cast to a fixed-size type for that reason.
    template<class T> void Write(T value)
    {
        const UInt8* bytes = reinterpret_cast<const UInt8*>(&value);
        m_Out.insert(m_Out.end(), bytes, bytes + sizeof(T));
    }
    void WriteString(const std::string& value)
    {
        m_Out.insert(m_Out.end(), value.begin(), value.end());
        m_Out.push_back(0);
    }

private:
    std::vector<UInt8>& m_Out;
};

void WriteBigEndian(UInt8* out, UInt32 value)
{
    UInt32 stored = HostToBigEndian(value);
    std::memcpy(out, &stored, 4);
}

// Orders a record against a bare ID, the form std::lower_bound needs to search the table without
// building a dummy record.
bool ByLocalID(const ObjectInfo& info, SInt32 localID)
{
    return info.localID < localID;
}
}

SerializedFile::SerializedFile() {}

SerializedFile::~SerializedFile()
{
    DeleteResourceImages();
}

// The group holds raw pointers that this object owns. Clearing each slot after the delete makes a
// second call harmless, as deleting null does nothing.
void SerializedFile::DeleteResourceImages()
{
    for (ResourceImage*& image : m_ResourceImages.resourceImages)
    {
        delete image;
        image = nullptr;
    }
}

bool SerializedFile::InitializeRead(const std::string& path, ResourceImageGroup images, int cacheSize,
                                    int maxCachedBlocks, TransferOptions options)
{
    // Images from an earlier opening are freed before the new group overwrites their pointers,
    // which would otherwise leak.
    DeleteResourceImages();
    m_ResourceImages = images;
    m_Cache.reset(new FileCacherRead(path, cacheSize, maxCachedBlocks));
    return InitializeCommon(options);
}

bool SerializedFile::InitializeRead(UInt8* const* blocks, size_t dataLength, size_t startOffset,
                                    TransferOptions options)
{
    m_IsMemoryBacked = true;
    m_StartOffset = startOffset;
    size_t blockSize = MemoryCacherReadBlocks::kMemoryBlockSize;
    // The block count is rounded up: a length one byte over a block gives 2 blocks, an exact
    // multiple gives no extra one.
    m_Cache.reset(new MemoryCacherReadBlocks(blocks, (dataLength + blockSize - 1) / blockSize, dataLength));
    return InitializeCommon(options);
}

bool SerializedFile::InitializeCommon(TransferOptions options)
{
    m_FormatVersion = kCurrentFormatVersion;
    m_Version = kEngineVersion;
    // A provisional value: once the header passes its checks, ReadMetadata replaces it with the
    // order the file itself declares.
    m_IsSwapped = (options & kSwapEndianess) != 0;
    m_Options = options | kSerializedFileOpenedForRead;
    return ReadHeader();
}

std::string SerializedFile::GetPathName() const
{
    return m_Cache ? m_Cache->GetPathName() : std::string("none");
}

bool SerializedFile::ReadHeader()
{
    size_t streamLength = m_Cache->GetFileLength();
    // The start offset is compared before it is subtracted, since the unsigned difference would
    // wrap for an offset past the end.
    if (streamLength <= 11 || streamLength < m_StartOffset || streamLength - m_StartOffset < size_t(kHeaderSize))
        return false;

    UInt32 header[3];
    m_Cache->DirectRead(header, m_StartOffset, sizeof(header));
    UInt32 metadataSize = BigEndianToHost(header[0]);
    UInt32 fileSize = BigEndianToHost(header[1]);
    UInt32 formatVersion = BigEndianToHost(header[2]);

    if (metadataSize == 0xFFFFFFFF)
        return false;
    // The size must match exactly, so trailing bytes after the file are refused just as a cut-off
    // file is.
    if (m_StartOffset + size_t(fileSize) != streamLength)
        return false;
    // The metadata must lie after the header and hold at least its byte-order byte.
    if (metadataSize == 0 || metadataSize > fileSize || fileSize - metadataSize < UInt32(kHeaderSize))
        return false;
    if (formatVersion == 1 || formatVersion > UInt32(kCurrentFormatVersion))
        return false;
    m_FormatVersion = int(formatVersion);

    // The metadata is the file's tail. With a file size of 100 and a metadata size of 40, dataEnd
    // is 60: the metadata fills bytes 60 to 99 and no object may reach past 60. Like the records'
    // byteStart, dataEnd counts from the start of the file, header included.
    size_t dataEnd = size_t(fileSize - metadataSize);
    std::vector<UInt8> metadata(metadataSize);
    m_Cache->DirectRead(metadata.data(), m_StartOffset + dataEnd, metadataSize);
    return ReadMetadata(metadata.data(), metadata.data() + metadata.size(), dataEnd);
}

// Parses the fields in stored order, with the format version deciding which are present. A false
// return can leave the table and the externals partly filled, so the file must not be used after
// one.
bool SerializedFile::ReadMetadata(const UInt8* begin, const UInt8* end, size_t dataEnd)
{
    // The first byte picks the order of everything after it.
    UInt8 byteOrder = *begin;
    if (byteOrder >= 2)
        return false;
    m_IsSwapped = byteOrder != 0;
    MetadataReader reader(begin + 1, end, m_IsSwapped);

    // Cleared first because files below format 7 store no version; for them the string stays empty
    // and the version check below compares against that.
    m_Version.clear();
    if (m_FormatVersion >= 7 && !reader.ReadString(m_Version))
        return false;

    if (m_FormatVersion >= 8)
    {
        SInt32 targetPlatform;
        if (!reader.Read(targetPlatform))
            return false;
        m_TargetPlatform = targetPlatform;
        if (targetPlatform != kTargetPlatform)
        {
            ErrorString("The file can not be loaded because it was created for another build target that is not "
                        "compatible with this platform.\nPlease make sure to build asset bundles using the build "
                        "target platform that it is used by.");
            return false;
        }
    }

    SInt32 hasTypeTrees;
    if (!reader.Read(hasTypeTrees))
        return false;
    // Type trees do not stop the load, but their flag also lifts the engine version check further
    // down.
    if (hasTypeTrees != 0)
        ErrorString("Serialized file contains typetree's but the target can't use them. Will ignore typetrees.");

    SInt32 longIDs = 0;
    if (m_FormatVersion >= 7 && !reader.Read(longIDs))
        return false;

    SInt32 objectCount;
    if (!reader.Read(objectCount) || objectCount < 0)
        return false;
    // The stored size of one record: 20 bytes with 4-byte IDs, 24 with 8-byte ones. With 100 bytes
    // left, a count above 5 is refused, so a bad count can not make the reserve below ask for huge
    // memory.
    size_t recordSize = (longIDs ? 8 : 4) + 4 * 3 + 2 * 2;
    if (size_t(objectCount) > reader.Remaining() / recordSize)
        return false;
    m_Objects.clear();
    m_Objects.reserve(size_t(objectCount));
    for (SInt32 i = 0; i < objectCount; i++)
    {
        ObjectInfo info;
        if (longIDs)
        {
            UInt64 wide;
            if (!reader.Read(wide))
                return false;
            // Only the low 32 bits of a wide ID are kept: 0x100000005 becomes 5.
            info.localID = SInt32(UInt32(wide));
        }
        else if (!reader.Read(info.localID))
            return false;
        if (!reader.Read(info.byteStart) || !reader.Read(info.byteSize) || !reader.Read(info.typeID) ||
            !reader.Read(info.classID) || !reader.Read(info.isDestroyed))
            return false;
        // Negative values are refused before the casts below, where they would turn into huge
        // sizes. Two non-negative 32-bit values can not overflow the sum.
        if (info.byteStart < 0 || info.byteSize < 0)
            return false;
        if (size_t(info.byteStart) + size_t(info.byteSize) > dataEnd)
            return false;
        m_Objects.push_back(info);
    }

    // Without type trees the stored bytes can only be read by matching transfer code, so the
    // version must be equal to this engine's. Files with no objects and built-in resource files
    // are exempt.
    if (!m_Objects.empty() && hasTypeTrees == 0 && (m_Options & kIsBuiltinResourcesFile) == 0 &&
        m_Version != kEngineVersion)
    {
        ErrorString(Format("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                           GetPathName().c_str(), kEngineVersion, m_Version.c_str()));
        return false;
    }

    SInt32 externalCount;
    if (!reader.Read(externalCount) || externalCount < 0)
        return false;
    // The least one external can take: the path's terminator, 20 bytes of GUID and type from
    // format 5, and a second terminator from format 6. In format 8 that makes 22 bytes, and the
    // count is bounded by it as the object count was.
    size_t smallestExternal = 1 + (m_FormatVersion >= 5 ? 20 : 0) + (m_FormatVersion >= 6 ? 1 : 0);
    if (size_t(externalCount) > reader.Remaining() / smallestExternal)
        return false;
    m_Externals.clear();
    m_Externals.resize(size_t(externalCount));
    for (FileIdentifier& external : m_Externals)
    {
        if (m_FormatVersion >= 6 && !reader.ReadString(external.bufferedPath))
            return false;
        if (m_FormatVersion >= 5)
        {
            for (uint32_t& word : external.guid.data)
                if (!reader.Read(word))
                    return false;
            if (!reader.Read(external.type))
                return false;
        }
        if (!reader.ReadString(external.pathName))
            return false;
    }

    if (m_FormatVersion >= 5 && !reader.ReadString(m_TrailingString))
        return false;
    return true;
}

const ObjectInfo* SerializedFile::FindObject(SInt32 localID) const
{
    // The table is sorted by unique local ID, and built files number their objects in a
    // row: the entry at the ID's distance from the first is then the one, found at once.
    if (!m_Objects.empty())
    {
        // Taken in 64 bits, as the difference of two 32-bit IDs may not fit in 32. With IDs 10,
        // 11, 12 a search for 12 gives index 2 at once; with 10, 11, 20 a search for 20 gives
        // index 10, past the table, and falls through to the binary search.
        const SInt64 guess = SInt64(localID) - m_Objects.front().localID;
        if (guess >= 0 && guess < SInt64(m_Objects.size()) && m_Objects[size_t(guess)].localID == localID)
            return &m_Objects[size_t(guess)];
    }
    auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), localID, ByLocalID);
    if (found == m_Objects.end() || found->localID != localID)
        return nullptr;
    return &*found;
}

void SerializedFile::ReadObject(SInt32 localID, int instanceID, ObjectCreationMode mode, bool isPersistent,
                                Object*& object)
{
    const ObjectInfo* info = FindObject(localID);
    // An unknown or destroyed ID leaves the caller's slot as it was, without a message.
    if (!info || info->isDestroyed)
        return;
    if (!m_Cache)
        return;

    if (!object)
    {
        // Only an empty slot gets a new object. If the class can not be produced, the slot stays
        // null, which is how the caller learns of it.
        object = Object::CreateByClassID(info->classID, instanceID, nullptr, mode);
        if (!object)
        {
            ErrorString("Could not produce class with ID " + std::to_string(info->classID));
            return;
        }
    }
    object->SetPersistent(isPersistent);

    TransferOptions options = m_Options | kReadWriteFromSerializedFile;
    if (m_IsSwapped)
        options |= kSwapEndianess;
    if (mode == kCreateFromLoadingThread)
        options |= kThreadedSerialization;

    // Records count from the file's start, while the cache counts from the start of its stream, so
    // the file's offset in the stream is added.
    size_t byteStart = m_StartOffset + size_t(info->byteStart);
    BinaryReadTransfer transfer(options);
    CacheWrapReader& reader = transfer.GetCachedReader();
    reader.Init(*m_Cache, byteStart, size_t(info->byteSize), options);
    reader.InitResourceImages(m_ResourceImages);
    if (m_IsSwapped)
        object->TransferSwappedRead(transfer);
    else
        object->TransferBinaryRead(transfer);
    // End gives the position in the stream where the transfer stopped. A mismatch means the
    // transfer code and the stored form disagree; it is logged, but the object is kept.
    size_t position = reader.End();
    if (position - byteStart != size_t(info->byteSize))
        ErrorString("position - byteStart != info.byteSize");

    if (options & kIsBuiltinResourcesFile)
        object->SetHideFlags(kAllHideFlags);
}

bool SerializedFile::IsAvailable(SInt32 localID) const
{
    const ObjectInfo* info = FindObject(localID);
    return info && info->isDestroyed == 0;
}

int SerializedFile::GetAvailableClassID(SInt32 localID) const
{
    const ObjectInfo* info = FindObject(localID);
    return info && info->isDestroyed == 0 ? int(info->classID) : -1;
}

// Unlike GetAvailableClassID, this also answers for destroyed records. One that MarkDestroyed
// added for an unknown ID has class ID 0.
int SerializedFile::GetClassID(SInt32 localID) const
{
    const ObjectInfo* info = FindObject(localID);
    return info ? int(info->classID) : -1;
}

SInt32 SerializedFile::GetHighestLocalID() const
{
    // The table is sorted, so the last record has the highest ID, destroyed or not.
    return m_Objects.empty() ? 0 : m_Objects.back().localID;
}

// Appends to the list without clearing it. Classes without a factory are left out, as no object
// could be made for them.
void SerializedFile::CollectLocalIDs(std::vector<SInt32>& localIDs) const
{
    for (const ObjectInfo& info : m_Objects)
    {
        if (info.isDestroyed)
            continue;
        const Object::RTTI* rtti = Object::FindRTTIByClassID(info.classID);
        if (rtti && rtti->factory)
            localIDs.push_back(info.localID);
    }
}

bool SerializedFile::MarkDestroyed(SInt32 localID)
{
    m_IsDirty = true;
    auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), localID, ByLocalID);
    if (found != m_Objects.end() && found->localID == localID)
    {
        found->isDestroyed = 1;
        return true;
    }
    ObjectInfo destroyed;
    destroyed.localID = localID;
    destroyed.isDestroyed = 1;
    // The search result is where the ID belongs, so inserting there keeps the order. The insertion
    // may move the table, which invalidates pointers to its records.
    m_Objects.insert(found, destroyed);
    return false;
}

void SerializedFile::InitializeWrite(TransferOptions options)
{
    m_FormatVersion = kCurrentFormatVersion;
    m_Version = kEngineVersion;
    m_TargetPlatform = kTargetPlatform;
    m_IsSwapped = false;
    m_Options = options;
    m_Objects.clear();
    m_Externals.clear();
    m_WriteBuffer.clear();
    m_WriteCache.reset(new MemoryCacher(m_WriteBuffer, false));
    m_WriteTransfer.reset(new BinaryWriteTransfer(options | kReadWriteFromSerializedFile));
    CacheWrapWriter& writer = m_WriteTransfer->GetCachedWriter();
    writer.Init(*m_WriteCache);
    // Room for the header, which FinishWriting fills in.
    static const UInt8 header[kHeaderSize] = {};
    // Writing these 12 bytes first makes the writer's positions count from the file's start, so
    // they can be stored as byteStart unchanged.
    writer.WriteRawBytes(header, sizeof(header));
}

bool SerializedFile::WriteObject(Object& object, SInt32 localID)
{
    if (!m_WriteTransfer)
    {
        ErrorString("Serialized file was not initialized for writing");
        return false;
    }
    // This place is used again for the insertion after the transfer, so the object's transfer must
    // not change the table meanwhile.
    auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), localID, ByLocalID);
    if (localID == 0 || (found != m_Objects.end() && found->localID == localID))
    {
        ErrorString(Format("Can not write object with local ID %d: the ID is 0 or used already", localID));
        return false;
    }
    CacheWrapWriter& writer = m_WriteTransfer->GetCachedWriter();
    // Objects start on a multiple of 4, so their padding does not depend on where they lie.
    writer.Align();
    // Taken after the alignment, so padding belongs to no record. An object of 10 bytes at 12 ends
    // at 22, and the next one starts at 24.
    size_t start = writer.GetPosition();
    object.TransferBinaryWrite(*m_WriteTransfer);
    size_t end = writer.GetPosition();
    // byteStart and byteSize are signed 32-bit fields, so an end past their range could not be
    // recorded.
    if (end > size_t(std::numeric_limits<SInt32>::max()))
    {
        ErrorString("Serialized file is too large");
        return false;
    }
    ObjectInfo info;
    info.localID = localID;
    info.byteStart = SInt32(start);
    info.byteSize = SInt32(end - start);
    info.classID = UInt16(object.GetClassID());
    info.typeID = object.GetClassID();
    m_Objects.insert(found, info);
    return true;
}

bool SerializedFile::FinishWriting(std::vector<UInt8>& file)
{
    if (!m_WriteTransfer)
        return false;
    // The writer must be completed before m_WriteBuffer is used directly below. The transfer is
    // then released before the cache its writer was set up on, and WriteObject refuses further
    // objects until the next InitializeWrite.
    bool written = m_WriteTransfer->GetCachedWriter().CompleteWriting();
    m_WriteTransfer.reset();
    m_WriteCache.reset();
    if (!written)
        return false;

    std::vector<UInt8> metadata;
    MetadataWriter out(metadata);
    // Byte order 0 tells ReadMetadata not to swap. After the version and platform, the two zeros
    // say that there are no type trees and that local IDs take 4 bytes.
    out.Write(UInt8(0));
    out.WriteString(m_Version);
    out.Write(SInt32(kTargetPlatform));
    out.Write(SInt32(0));
    out.Write(SInt32(0));
    out.Write(SInt32(m_Objects.size()));
    for (const ObjectInfo& info : m_Objects)
    {
        out.Write(info.localID);
        out.Write(info.byteStart);
        out.Write(info.byteSize);
        out.Write(info.typeID);
        out.Write(info.classID);
        out.Write(info.isDestroyed);
    }
    out.Write(SInt32(m_Externals.size()));
    for (const FileIdentifier& external : m_Externals)
    {
        out.WriteString(external.bufferedPath);
        for (uint32_t word : external.guid.data)
            out.Write(UInt32(word));
        out.Write(external.type);
        out.WriteString(external.pathName);
    }
    out.WriteString(m_TrailingString);

    // Added in 64 bits so that the limit is tested before the sum is narrowed to the header's
    // 32-bit field.
    UInt64 fileSize = UInt64(m_WriteBuffer.size()) + metadata.size();
    if (fileSize > 0xFFFFFFFEull)
    {
        ErrorString("Serialized file is too large");
        return false;
    }
    // The header can be filled in only now that both sizes are known. ReadHeader finds the
    // metadata by subtracting its size from the file size, so it must be the last thing appended.
    WriteBigEndian(&m_WriteBuffer[0], UInt32(metadata.size()));
    WriteBigEndian(&m_WriteBuffer[4], UInt32(fileSize));
    WriteBigEndian(&m_WriteBuffer[8], UInt32(kCurrentFormatVersion));
    m_WriteBuffer.insert(m_WriteBuffer.end(), metadata.begin(), metadata.end());
    // The swap hands over the buffer without a copy; whatever the caller's vector held before is
    // then dropped by the clear.
    file.swap(m_WriteBuffer);
    m_WriteBuffer.clear();
    return true;
}

bool SerializedFile::FinishWriting(const std::string& path)
{
    std::vector<UInt8> file;
    if (!FinishWriting(file))
        return false;
    return WriteBytesToFile(file.data(), file.size(), path);
}
