#pragma once
#include "Kits/Network/BitStream.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>


// The one reader and writer of state and RPC values over a bit stream. The same calls
// write on the sending peer and read on the receiving one. In delta mode each value is
// compared with its record in the previous state (zero past that record's end): an
// unchanged value costs one 0 bit, and the new record keeps the previous value, so drifts
// below a tolerance accumulate until they are sent whole. Plain mode (no new record)
// writes every value as it is.
class DeltaStatePacker
{
public:
    // Plain mode: previousState null and newState null. The new record is written from
    // its start; its vector keeps its storage from message to message.
    DeltaStatePacker(BitStream& stream, const uint8_t* previousState, int previousLength,
                     std::vector<uint8_t>* newState, bool reading);

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(int16_t& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float tolerance);
    // Plain mode takes the components in one pass (a view's Transform or body sends little else).
    void Serialize(Vector3f& value, float tolerance)
    {
        if (IsDelta())
            return SerializeDelta(value, tolerance);
        float plain[3] = {value.x, value.y, value.z};
        if (!m_Reading)
            WritePlainFloats(plain, 3);
        else if (ReadPlainFloats(plain, 3))
            value = Vector3f(plain[0], plain[1], plain[2]);
    }
    void Serialize(Quaternionf& value, float tolerance)
    {
        if (IsDelta())
            return SerializeDelta(value, tolerance);
        float plain[4] = {value.x, value.y, value.z, value.w};
        if (!m_Reading)
            WritePlainFloats(plain, 4);
        else if (ReadPlainFloats(plain, 4))
            value = Quaternionf(plain[0], plain[1], plain[2], plain[3]);
    }
    // A Transform's values, as Serialize of each in this order packs them; plain mode takes
    // their ten floats in one pass (read all or none).
    void SerializeTransformValues(Vector3f& position, float positionTolerance, Quaternionf& rotation,
                                  float rotationTolerance, Vector3f& scale, float scaleTolerance)
    {
        BitStream* plain = m_PlainStream;
        if (plain == nullptr)
            return SerializeTransformValuesOtherwise(position, positionTolerance, rotation, rotationTolerance, scale,
                                                     scaleTolerance);
        static_assert(offsetof(Vector3f, z) == offsetof(Vector3f, y) + sizeof(float), "y and z lie in a row");
        plain->WriteFloats10(BitStream::Floats4{position.x, position.y, position.z, rotation.x},
                             BitStream::Floats4{rotation.y, rotation.z, rotation.w, scale.x}, &scale.y);
        m_Written = true;
    }
    void Serialize(NetworkViewID& value);
    void Serialize(std::string& value);
    // A byte array of a length both sides know (plain form in both modes; nothing recorded).
    void Serialize(uint8_t* bytes, int length);
    // Writing only: count floats given as (value, tolerance) pairs, each written as
    // Serialize (value, tolerance) writes it.
    void WriteFloats(const float* pairs, int count);

    bool IsReading() const { return m_Reading; }
    bool IsDelta() const { return m_NewState != nullptr; }
    // Sending: something was written (delta mode: a changed value).
    bool IsWritten() const { return m_Written; }
    // Receiving: every read so far succeeded. A value whose read failed is left as it was.
    bool IsReadOk() const { return m_ReadOk; }
    int GetNewStateLength() const { return m_NewStateLength; }

private:
    template<class T>
    T TakePrevious();
    template<class T>
    void Record(const T& value);
    void RecordBytes(const void* data, size_t length);
    bool ReadChangeBit(bool& changed);
    void WritePlainFloats(const float* values, size_t count)
    {
        m_Stream.WriteValues(values, count);
        m_Written = true;
    }
    // All count values into values, or none; true when they are to be applied.
    bool ReadPlainFloats(float* values, size_t count);
    // SerializeTransformValues in delta mode and in plain reading.
    void SerializeTransformValuesOtherwise(Vector3f& position, float positionTolerance, Quaternionf& rotation,
                                           float rotationTolerance, Vector3f& scale, float scaleTolerance);
    void SerializeDelta(Vector3f& value, float tolerance);
    void SerializeDelta(Quaternionf& value, float tolerance);

    BitStream& m_Stream;
    int m_PreviousPosition = 0;
    const uint8_t* m_PreviousState;
    int m_PreviousLength;
    std::vector<uint8_t>* m_NewState;
    int m_NewStateLength = 0;
    bool m_Written = false;
    bool m_Reading;
    bool m_ReadOk = true;
    // The stream when writing in plain mode (else null), the one case of a Transform's values
    // packed inline: one load both tells the case and gives the stream.
    BitStream* m_PlainStream;
};
