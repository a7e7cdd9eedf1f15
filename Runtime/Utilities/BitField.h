#pragma once
#include "Runtime/Serialize/SerializeMacros.h"

// A 32-bit mask of layers, stored as its one word "m_Bits" (type-tree version 2).
struct BitField
{
    UInt32 m_Bits;

    BitField() : m_Bits(0) {}
    explicit BitField(UInt32 bits) : m_Bits(bits) {}
    operator UInt32() const { return m_Bits; }
    BitField& operator=(UInt32 bits)
    {
        m_Bits = bits;
        return *this;
    }

    DECLARE_SERIALIZE_NO_PPTR(BitField)
};

template<class TransferFunction>
void BitField::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsTypeTreeTransfer())
        transfer.SetVersion(2);
    transfer.Transfer(m_Bits, "m_Bits", kHideInEditorMask);
}
