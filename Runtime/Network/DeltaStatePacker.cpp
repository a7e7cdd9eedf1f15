/*
 * Packs values into a bit stream or unpacks them from it, with the same call serving both
 * directions. In delta mode a call walks two byte records in step: it takes the old value from the
 * previous state, moves a change bit through the stream with the value behind it when needed, and
 * appends the outcome to the new state. The records carry no field tags, so both peers must make
 * the same calls in the same order. A failed read clears m_ReadOk for the rest of the packer's
 * life, and numbers read after it in delta mode are no longer applied.
 */
#include "Runtime/Network/DeltaStatePacker.h"

#include "Kits/Network/BitStream.h"
#include "Kits/Network/StringCompressor.h"

#include <cmath>
#include <cstring>

// A null previous state gets length 0 whatever length was passed, so the bounds test in
// TakePrevious fails before the pointer is used and values compare against zero.
DeltaStatePacker::DeltaStatePacker(BitStream& stream, const uint8_t* previousState, int previousLength,
                                   std::vector<uint8_t>* newState, bool reading)
    : m_Stream(stream), m_PreviousState(previousState), m_PreviousLength(previousState != nullptr ? previousLength : 0),
      m_NewState(newState), m_Reading(reading), m_PlainStream(newState == nullptr && !reading ? &stream : nullptr)
{
}

void DeltaStatePacker::SerializeTransformValuesOtherwise(Vector3f& position, float positionTolerance,
                                                         Quaternionf& rotation, float rotationTolerance,
                                                         Vector3f& scale, float scaleTolerance)
{
    // Each component gets its own change bit, so position, rotation and scale must keep this order
    // on both peers.
    if (IsDelta())
    {
        Serialize(position, positionTolerance);
        Serialize(rotation, rotationTolerance);
        Serialize(scale, scaleTolerance);
        return;
    }
    // Plain writing takes the inline path in the header, which leaves plain reading here: 3 + 4 +
    // 3 floats in the order that path writes them.
    float plain[10];
    if (ReadPlainFloats(plain, 10))
    {
        position = Vector3f(plain[0], plain[1], plain[2]);
        rotation = Quaternionf(plain[3], plain[4], plain[5], plain[6]);
        scale = Vector3f(plain[7], plain[8], plain[9]);
    }
}

// Copies the next value out with memcpy because the record is packed without padding and a field
// may be unaligned. With 6 bytes recorded, a first int32_t is read from offset 0; a second would
// end at 8, so it comes back as 0.
template<class T>
T DeltaStatePacker::TakePrevious()
{
    T value{};
    if (m_PreviousPosition >= 0 && m_PreviousPosition + int(sizeof(T)) <= m_PreviousLength)
        std::memcpy(&value, m_PreviousState + m_PreviousPosition, sizeof(T));
    // The position advances even when nothing was copied, so a short record gives zeros to the
    // later fields instead of shifting them.
    m_PreviousPosition += int(sizeof(T));
    return value;
}

// Appends at m_NewStateLength, not at the vector's end. The vector grows but is not shrunk here,
// so after a longer message it can hold stale bytes past the new record; GetNewStateLength tells
// how many count.
void DeltaStatePacker::RecordBytes(const void* data, size_t length)
{
    const size_t end = size_t(m_NewStateLength) + length;
    if (m_NewState->size() < end)
        m_NewState->resize(end);
    // With no bytes to copy, either pointer may be null, which memcpy does not allow even for
    // length 0.
    if (length != 0)
        std::memcpy(m_NewState->data() + m_NewStateLength, data, length);
    m_NewStateLength = int(end);
}

// Stores the value's raw bytes, so T must be trivially copyable and have the same size as the type
// TakePrevious asks for at this place in the next message.
template<class T>
void DeltaStatePacker::Record(const T& value)
{
    RecordBytes(&value, sizeof(T));
}

// The return value tells whether the bit could be read; the bit itself comes back in changed.
// Callers must test both before reading a value.
bool DeltaStatePacker::ReadChangeBit(bool& changed)
{
    if (!m_Stream.Read(changed))
    {
        m_ReadOk = false;
        return false;
    }
    return true;
}

// A bool goes out as its own single bit in both modes, since a change bit in front of it would
// cost as much as the value.
void DeltaStatePacker::Serialize(bool& value)
{
    if (m_Reading)
    {
        bool read = false;
        if (m_Stream.Read(read))
            value = read;
        else
            m_ReadOk = false;
    }
    else
    {
        m_Stream.Write(value);
        m_Written |= !IsDelta();
    }
    if (IsDelta())
    {
        // The old byte is taken just to step over it; without this the next value would be
        // compared with the wrong bytes.
        TakePrevious<uint8_t>();
        Record(uint8_t(value ? 1 : 0));
    }
}

// Defines Serialize for a type compared exactly: Type is what the caller and the records hold,
// Wire is what the stream carries. In delta mode with 7 recorded, sending 7 writes a 0 bit and
// records 7 again, while sending 9 writes a 1 bit, then 9, and records 9. The reader follows the
// same steps, and on a failed read it records the previous value and leaves the caller's alone.
#define TOLVU_EXACT_SERIALIZE(Type, Wire)                                                    \
    void DeltaStatePacker::Serialize(Type& value)                                            \
    {                                                                                        \
        if (!IsDelta())                                                                      \
        {                                                                                    \
            if (m_Reading)                                                                   \
            {                                                                                \
                Wire read;                                                                   \
                if (m_Stream.Read(read))                                                     \
                    value = Type(read);                                                      \
                else                                                                         \
                    m_ReadOk = false;                                                        \
            }                                                                                \
            else                                                                             \
            {                                                                                \
                m_Stream.Write(Wire(value));                                                 \
                m_Written = true;                                                            \
            }                                                                                \
            return;                                                                          \
        }                                                                                    \
        const Type previous = TakePrevious<Type>();                                          \
        if (m_Reading)                                                                       \
        {                                                                                    \
            bool changed = false;                                                            \
            Type result = previous;                                                          \
            if (ReadChangeBit(changed) && changed)                                           \
            {                                                                                \
                Wire read;                                                                   \
                if (m_Stream.Read(read))                                                     \
                    result = Type(read);                                                     \
                else                                                                         \
                    m_ReadOk = false;                                                        \
            }                                                                                \
            if (m_ReadOk)                                                                    \
                value = result;                                                              \
            Record(result);                                                                  \
            return;                                                                          \
        }                                                                                    \
        if (value != previous)                                                               \
        {                                                                                    \
            m_Stream.Write1();                                                               \
            m_Stream.Write(Wire(value));                                                     \
            Record(value);                                                                   \
            m_Written = true;                                                                \
        }                                                                                    \
        else                                                                                 \
        {                                                                                    \
            m_Stream.Write0();                                                               \
            Record(previous);                                                                \
        }                                                                                    \
    }

// A char travels as uint8_t, so the stream does not depend on whether the platform's char is
// signed.
TOLVU_EXACT_SERIALIZE(char, uint8_t)
TOLVU_EXACT_SERIALIZE(int16_t, int16_t)
TOLVU_EXACT_SERIALIZE(int32_t, int32_t)
#undef TOLVU_EXACT_SERIALIZE

void DeltaStatePacker::Serialize(float& value, float tolerance)
{
    // Plain mode ignores the tolerance and touches neither record.
    if (!IsDelta())
    {
        if (m_Reading)
        {
            float read;
            if (m_Stream.Read(read))
                value = read;
            else
                m_ReadOk = false;
        }
        else
        {
            m_Stream.Write(value);
            m_Written = true;
        }
        return;
    }
    const float previous = TakePrevious<float>();
    if (m_Reading)
    {
        bool changed = false;
        float result = previous;
        // The short circuit matters: the float is in the stream only after a change bit of 1, so
        // reading it in other cases would consume the next value's bits.
        if (ReadChangeBit(changed) && changed && !m_Stream.Read(result))
        {
            m_ReadOk = false;
            // The failed read was given result itself, so the old value is put back before it is
            // recorded.
            result = previous;
        }
        if (m_ReadOk)
            value = result;
        Record(result);
        return;
    }
    // A NaN is never within the tolerance: it always counts as changed.
    if (!(std::fabs(value - previous) < tolerance))
    {
        // With a tolerance of 0.5 and 1.0 recorded, 1.3 goes out as a 0 bit and 1.0 stays
        // recorded; a later 1.6 is measured against 1.0 again and is sent. The comparison is
        // strict, so a tolerance of 0 sends even an equal value.
        m_Stream.Write1();
        m_Stream.Write(value);
        Record(value);
        m_Written = true;
    }
    else
    {
        m_Stream.Write0();
        // The reader cannot know the small drift, so the value it still holds is recorded, which
        // keeps both peers' records equal.
        Record(previous);
    }
}

// Plain mode: the floats written or read in one go; a value read whole or not at all.
bool DeltaStatePacker::ReadPlainFloats(float* values, size_t count)
{
    if (!m_Stream.ReadValues(values, count))
        m_ReadOk = false;
    // This is the state of the whole packer, so after an earlier failure even floats that read
    // well here are not applied.
    return m_ReadOk;
}

void DeltaStatePacker::WriteFloats(const float* pairs, int count)
{
    if (m_Reading || count <= 0)
        return;
    if (IsDelta())
    {
        for (int i = 0; i < count; ++i)
        {
            // Serialize takes a non-const reference because it also reads; the copy keeps the
            // caller's pairs const.
            float value = pairs[2 * i];
            Serialize(value, pairs[2 * i + 1]);
        }
        return;
    }
    // Every other float of the pairs, in one pass.
    m_Stream.Reserve(size_t(count) * 32);
    // The stride of 2 skips the tolerances: three pairs give the floats at indexes 0, 2 and 4.
    m_Stream.WriteValues(pairs, size_t(count), 2);
    m_Written = true;
}

// Works on a copy, so a read that fails at y cannot leave a new x beside an old y. If only y
// changed, the writer sends a 0 bit, a 1 bit with the float, and a 0 bit.
void DeltaStatePacker::SerializeDelta(Vector3f& value, float tolerance)
{
    Vector3f result = value;
    Serialize(result.x, tolerance);
    Serialize(result.y, tolerance);
    Serialize(result.z, tolerance);
    if (!m_Reading || m_ReadOk)
        value = result;
}

// Same all-or-nothing copy as for a vector; the components go x, y, z, w, and the records hold
// them in that order.
void DeltaStatePacker::SerializeDelta(Quaternionf& value, float tolerance)
{
    Quaternionf result = value;
    Serialize(result.x, tolerance);
    Serialize(result.y, tolerance);
    Serialize(result.z, tolerance);
    Serialize(result.w, tolerance);
    if (!m_Reading || m_ReadOk)
        value = result;
}

void DeltaStatePacker::Serialize(NetworkViewID& value)
{
    NetworkViewID previous;
    if (IsDelta())
    {
        // These three fields must be taken in the order in which they are recorded below.
        previous.levelPrefix = TakePrevious<int32_t>();
        previous.id = TakePrevious<int32_t>();
        previous.type = TakePrevious<int32_t>();
    }
    // Stays true in plain mode, where no change bit is sent and the ID always follows.
    bool changed = true;
    if (m_Reading)
    {
        NetworkViewID result = previous;
        // Without a readable bit nothing can be said to follow, so the ID is treated as unchanged
        // and the stream is left alone.
        if (IsDelta() && !ReadChangeBit(changed))
            changed = false;
        if (changed && !result.Read(m_Stream))
        {
            m_ReadOk = false;
            // A failed read may have filled some fields already, so the whole previous ID is
            // restored before recording.
            result = previous;
        }
        if (m_ReadOk)
            value = result;
        if (IsDelta())
        {
            Record(result.levelPrefix);
            Record(result.id);
            Record(result.type);
        }
        return;
    }
    if (IsDelta())
    {
        changed = value != previous;
        m_Stream.Write(changed);
    }
    const NetworkViewID& recorded = changed ? value : previous;
    if (changed)
    {
        value.Write(m_Stream);
        m_Written = true;
    }
    if (IsDelta())
    {
        Record(recorded.levelPrefix);
        Record(recorded.id);
        Record(recorded.type);
    }
}

void DeltaStatePacker::Serialize(std::string& value)
{
    StringCompressor& strings = *StringCompressor::Instance();
    std::string previous;
    if (IsDelta())
    {
        // A string is recorded as a uint32_t byte count and then its bytes, with no terminator.
        const uint32_t length = TakePrevious<uint32_t>();
        // Signed 64-bit arithmetic, because the position may already lie past the end and a
        // damaged length may not fit an int. With 10 bytes left and a length of 50, the text
        // counts as empty and the position goes to the end, so later values read as zero.
        const int64_t remaining = int64_t(m_PreviousLength) - m_PreviousPosition;
        if (remaining >= 0 && int64_t(length) <= remaining)
        {
            previous.assign(reinterpret_cast<const char*>(m_PreviousState + m_PreviousPosition), length);
            m_PreviousPosition += int(length);
        }
        else if (m_PreviousPosition < m_PreviousLength)
        {
            // A record whose length runs past its end: read as empty.
            m_PreviousPosition = m_PreviousLength;
        }
    }
    if (m_Reading)
    {
        bool changed = true;
        if (IsDelta() && !ReadChangeBit(changed))
            changed = false;
        std::string result = previous;
        if (changed && !strings.DecodeString(&result, StringCompressor::kMaxStringBytes, &m_Stream))
        {
            // A failed decode: the previous text in delta mode, the empty one in plain mode.
            m_ReadOk = false;
            result = previous;
        }
        value = result;
        if (IsDelta())
        {
            // The count must come before the bytes, as the next message's TakePrevious expects.
            Record(uint32_t(result.size()));
            RecordBytes(result.data(), result.size());
        }
        return;
    }
    // Plain mode sends the text without a change bit, so it has to count as changed there.
    const bool changed = !IsDelta() || value != previous;
    if (IsDelta())
        m_Stream.Write(changed);
    if (changed)
    {
        strings.EncodeString(value, StringCompressor::kMaxStringBytes, &m_Stream);
        m_Written = true;
    }
    if (IsDelta())
    {
        const std::string& recorded = changed ? value : previous;
        Record(uint32_t(recorded.size()));
        RecordBytes(recorded.data(), recorded.size());
    }
}

// The length is not sent, so a mismatch between the peers would shift everything that follows.
// Neither record moves, and in delta mode too the bytes mark the message as written.
void DeltaStatePacker::Serialize(uint8_t* bytes, int length)
{
    if (length <= 0)
        return;
    if (m_Reading)
    {
        if (!m_Stream.ReadBits(bytes, size_t(length) * 8))
            m_ReadOk = false;
        return;
    }
    m_Stream.WriteBits(bytes, size_t(length) * 8);
    m_Written = true;
}
