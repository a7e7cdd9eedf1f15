#pragma once
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <string>

// What every transfer kind offers a routine besides visiting fields. Each kind
// hides the calls it gives a meaning to.
class TransferBase
{
public:
    explicit TransferBase(TransferOptions options) : m_Flags(options) {}

    TransferOptions GetFlags() const { return m_Flags; }
    // References are stored as (file ID, path ID) of a serialized file.
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }
    bool IsThreadedSerialization() const { return (m_Flags & kThreadedSerialization) != 0; }
    bool IsBuiltinResourcesFile() const { return (m_Flags & kIsBuiltinResourcesFile) != 0; }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsTypeTreeTransfer() { return false; }

    void SetVersion(int) {}
    void Align() {}

    // Resource images exist only while reading a serialized file.
    void SetActiveResourceImage(ActiveResourceImage) {}
    bool TransferResourceImage(UInt32& offset, UInt32& size, std::string& path) { return false; }

protected:
    TransferOptions m_Flags;
};
