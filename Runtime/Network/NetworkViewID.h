#pragma once
#include "Runtime/Serialize/SerializeMacros.h"

#include <cstdint>
#include <string>

class BitStream;

// Names a network view identically on every peer: a scene ID stored with its level
// (type 1, with the level prefix it was loaded under) or an allocated ID (type 0) from the
// batches the server hands out. All zero is unassigned; ID 0 is never allocated.
struct NetworkViewID
{
    // Stored as "m_ID" and "m_Type"; the level prefix is not stored.
    DECLARE_SERIALIZE_NO_PPTR(NetworkViewID)

    int32_t levelPrefix = 0;
    int32_t id = 0;
    int32_t type = 0;

    enum
    {
        kAllocatedID = 0,
        kSceneID = 1
    };

    static NetworkViewID Allocated(int32_t id) { return NetworkViewID{0, id, kAllocatedID}; }
    static NetworkViewID Scene(int32_t id, int32_t prefix) { return NetworkViewID{prefix, id, kSceneID}; }
    static NetworkViewID Unassigned() { return NetworkViewID(); }

    bool IsSceneID() const { return type == kSceneID; }
    bool IsUnassigned() const { return levelPrefix == 0 && id == 0 && type == 0; }

    // The compact form: 16 bits when it fits (scene: ID <= 1023, prefix <= 15; allocated:
    // ID <= 16383), else 32; a value beyond the long form writes nothing and answers false.
    bool Write(BitStream& stream) const;
    // False, with the all-zero ID, when fewer than 16 bits remain or the long form is cut
    // short. The 64-bit form, which nobody writes, is recognised by its length, skipped and
    // refused the same way.
    bool Read(BitStream& stream);
    std::string ToString() const;

    bool operator==(const NetworkViewID& o) const { return levelPrefix == o.levelPrefix && id == o.id && type == o.type; }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }
};

template<class TransferFunction>
void NetworkViewID::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(id, "m_ID");
    transfer.Transfer(type, "m_Type");
}
