/*
 * Moves typed values between the caller and a bit stream, in a direction fixed at construction. In
 * delta mode two cursors advance side by side: a typed Pack call takes the old value from the
 * previous record through ReadPrevious or ReadPreviousString and puts the current one into the new
 * record through Append. The record layout follows purely from the order of the Pack calls, so
 * writer and reader must make the same calls in the same order. A failure does not stop the
 * packing; it sets a flag that stays set for the caller to check afterwards.
 */
#include "Runtime/Network/StatePacker.h"

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/StringCompressor.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

#include <cmath>
#include <cstring>

namespace
{
// Serves both as the size of PackString's stack buffer and as the limit given to the string
// encoder and decoder.
constexpr unsigned kStringLimit = 4096;

// Loads the value through a pointer of its own width, so the number sent does not depend on the
// machine's byte order. Sizes other than 1 and 2 are taken as 4 bytes; size 2, for example, puts
// 16 bits on the stream.
bool StreamWriteUnsigned(BitStream& stream, const void* value, int size)
{
    uint64_t raw = 0;
    switch (size)
    {
        case 1: raw = *static_cast<const uint8_t*>(value); break;
        case 2: raw = *static_cast<const uint16_t*>(value); break;
        default: raw = *static_cast<const uint32_t*>(value); break;
    }
    stream.WriteUnsigned(raw, size * 8);
    return true;
}

// Stores nothing when the stream runs short, so the caller's value survives a failed read.
bool StreamReadUnsigned(BitStream& stream, void* value, int size)
{
    uint64_t raw = 0;
    if (!stream.ReadUnsigned(raw, size * 8))
        return false;
    switch (size)
    {
        case 1: *static_cast<uint8_t*>(value) = static_cast<uint8_t>(raw); break;
        case 2: *static_cast<uint16_t*>(value) = static_cast<uint16_t>(raw); break;
        default: *static_cast<uint32_t*>(value) = static_cast<uint32_t>(raw); break;
    }
    return true;
}
} // namespace

// The encoding follows from newRecord: a null pointer here gives raw encoding, whatever previous
// holds. A null previous record counts as zero bytes long, which keeps ReadPrevious from touching
// the pointer.
StatePacker::StatePacker(BitStream& stream, std::vector<uint8_t>* newRecord, const uint8_t* previous,
                         int previousSize, bool reading)
    : m_Stream(stream), m_Previous(previous), m_PreviousSize(previous ? previousSize : 0), m_NewRecord(newRecord),
      m_Reading(reading)
{
    if (m_PreviousSize < 0)
        m_PreviousSize = 0;
}

StatePacker::StatePacker(BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading)
{
}

// Bytes beyond the end of the previous record read as zero, and the position moves on regardless,
// so later values miss as well. With a 6-byte record, a first 4-byte value comes from bytes 0 to
// 3; the second needs 4 + 4 = 8 > 6 and becomes 0. The sum is 64-bit so that it cannot overflow.
void StatePacker::ReadPrevious(void* out, int size)
{
    if (static_cast<int64_t>(m_ReadPosition) + size <= m_PreviousSize)
        std::memcpy(out, m_Previous + m_ReadPosition, static_cast<size_t>(size));
    else
        std::memset(out, 0, static_cast<size_t>(size));
    m_ReadPosition += size;
}

std::string StatePacker::ReadPreviousString()
{
    if (static_cast<int64_t>(m_ReadPosition) + 4 > m_PreviousSize)
        return std::string(); // the length does not fit: the position stays
    uint32_t length;
    std::memcpy(&length, m_Previous + m_ReadPosition, 4);
    m_ReadPosition += 4;
    std::string text;
    // A length that runs past the record yields an empty text instead of a partial one.
    if (static_cast<int64_t>(m_ReadPosition) + length <= m_PreviousSize)
        text.assign(reinterpret_cast<const char*>(m_Previous + m_ReadPosition), length);
    const int64_t next = static_cast<int64_t>(m_ReadPosition) + length;
    // An overrun parks the position one past the end, where even a one-byte read fails the bounds
    // test. With a 10-byte record, position 4 and length 20, next is 24 and the position becomes
    // 11.
    m_ReadPosition = next > m_PreviousSize ? m_PreviousSize + 1 : static_cast<int>(next);
    return text;
}

// Overwrites from the write position and grows the record when needed, but does not shrink it. A
// reused vector that was longer keeps its old tail, so GetWritePosition gives the length that was
// really written.
void StatePacker::Append(const void* data, int size)
{
    if (m_NewRecord->size() < static_cast<size_t>(m_WritePosition + size))
        m_NewRecord->resize(static_cast<size_t>(m_WritePosition + size));
    std::memcpy(m_NewRecord->data() + m_WritePosition, data, static_cast<size_t>(size));
    m_WritePosition += size;
}

// Stores a 4-byte length and then the characters without a terminator, the layout
// ReadPreviousString expects. An empty text takes just the length.
void StatePacker::AppendString(const std::string& text)
{
    const uint32_t length = static_cast<uint32_t>(text.size());
    Append(&length, 4);
    if (length)
        Append(text.data(), static_cast<int>(length));
}

// A bool has no change bit, since that would cost as much as the value itself: one bit is sent in
// both encodings.
void StatePacker::PackBool(bool& value)
{
    if (!IsDelta())
    {
        if (m_Reading)
        {
            bool read;
            if (m_Stream.ReadBit(read))
                value = read;
            else
                m_Ok = false;
        }
        else
        {
            m_Stream.WriteBit(value);
            m_Changed = true;
        }
        return;
    }
    // The old value has no use when reading, but its byte must still be consumed to keep the
    // previous record in step for the next value.
    uint8_t previous = 0;
    ReadPrevious(&previous, 1);
    if (m_Reading)
    {
        bool read;
        if (m_Stream.ReadBit(read))
            value = read;
        else
            m_Ok = false;
        const uint8_t stored = value ? 1 : 0;
        Append(&stored, 1);
        return;
    }
    m_Stream.WriteBit(value);
    const uint8_t stored = value ? 1 : 0;
    if (stored != (previous != 0 ? 1 : 0))
        m_Changed = true;
    Append(&stored, 1);
}

// Handles sizes of up to 4 bytes, the room in the local copy of the old value. An unchanged 4-byte
// value costs one bit, a changed one 1 + 32 = 33 bits.
void StatePacker::PackDeltaInteger(void* value, int size)
{
    if (!IsDelta())
    {
        if (m_Reading)
        {
            if (!StreamReadUnsigned(m_Stream, value, size))
                m_Ok = false;
        }
        else
        {
            StreamWriteUnsigned(m_Stream, value, size);
            m_Changed = true;
        }
        return;
    }
    uint8_t previous[4];
    ReadPrevious(previous, size);
    if (m_Reading)
    {
        bool changed = false;
        if (!m_Stream.ReadBit(changed))
        {
            m_Ok = false;
            // The old value is recorded even after a failed read, so the values that follow keep
            // their offsets in the new record.
            Append(previous, size);
            return;
        }
        if (changed)
        {
            if (StreamReadUnsigned(m_Stream, value, size))
            {
                Append(value, size);
                return;
            }
            m_Ok = false;
            Append(previous, size);
            return;
        }
        // An unchanged value comes from the previous record, not from what the caller had in the
        // variable. Without a previous record that is 0, which matches the zero the writer
        // compared against.
        std::memcpy(value, previous, static_cast<size_t>(size));
        Append(previous, size);
        return;
    }
    if (std::memcmp(value, previous, static_cast<size_t>(size)) != 0)
    {
        m_Stream.Write1();
        StreamWriteUnsigned(m_Stream, value, size);
        Append(value, size);
        m_Changed = true;
    }
    else
    {
        m_Stream.Write0();
        Append(previous, size);
    }
}

// The sign travels as a bit pattern: -1 is sent as 255 in 8 bits and is stored back as -1.
void StatePacker::PackByte(int8_t& value)
{
    PackDeltaInteger(&value, 1);
}

void StatePacker::PackShort(int16_t& value)
{
    PackDeltaInteger(&value, 2);
}

void StatePacker::PackInt(uint32_t& value)
{
    PackDeltaInteger(&value, 4);
}

void StatePacker::PackFloat(float& value, float epsilon)
{
    if (!IsDelta())
    {
        if (m_Reading)
        {
            float read;
            if (m_Stream.Read(read))
                value = read;
            else
                m_Ok = false;
        }
        else
        {
            m_Stream.Write(value);
            m_Changed = true;
        }
        return;
    }
    float previous;
    ReadPrevious(&previous, 4);
    if (m_Reading)
    {
        bool changed = false;
        if (!m_Stream.ReadBit(changed))
        {
            m_Ok = false;
            Append(&previous, 4);
            return;
        }
        if (changed)
        {
            float read;
            if (m_Stream.Read(read))
            {
                value = read;
                Append(&value, 4);
                return;
            }
            m_Ok = false;
            Append(&previous, 4);
            return;
        }
        value = previous;
        Append(&previous, 4);
        return;
    }
    // A NaN difference fails the comparison and is sent, as is everything when epsilon is 0.
    const bool same = std::fabs(value - previous) < epsilon;
    // With epsilon 0.01 and 1.0 in the record, 1.004 is not sent and the record stays at 1.0; a
    // later 1.012 differs by 0.012 and is sent.
    if (!same)
    {
        m_Stream.Write1();
        m_Stream.Write(value);
        Append(&value, 4);
        m_Changed = true;
    }
    else
    {
        // The record keeps the value last sent, so slow drift adds up until it is sent.
        m_Stream.Write0();
        Append(&previous, 4);
    }
}

// The components are independent values with a change bit each in delta mode, so a move along one
// axis sends one float. They take 12 record bytes.
void StatePacker::PackVector3(Vector3f& value, float epsilon)
{
    PackFloat(value.x, epsilon);
    PackFloat(value.y, epsilon);
    PackFloat(value.z, epsilon);
}

// Compares component by component, so a quaternion and its negation count as different although
// they describe the same rotation.
void StatePacker::PackQuaternion(Quaternionf& value, float epsilon)
{
    PackFloat(value.x, epsilon);
    PackFloat(value.y, epsilon);
    PackFloat(value.z, epsilon);
    PackFloat(value.w, epsilon);
}

void StatePacker::PackViewID(NetworkViewID& value)
{
    // The record holds an ID as three full words, 12 bytes, whatever length its form on the stream
    // has.
    const auto appendID = [this](const NetworkViewID& id) {
        const uint32_t words[3] = {id.m_LevelPrefix, id.m_ID, id.m_Type};
        Append(words, 12);
    };
    // Writes no bits itself: it checks that the ID has a compact form and otherwise remembers the
    // ID and the failure for the caller.
    const auto writeID = [this](const NetworkViewID& id) {
        if (id.GetCompactBits() == 0)
        {
            m_WriteFailed = true;
            m_UnwritableID = id;
            return false;
        }
        return true;
    };
    if (!IsDelta())
    {
        if (m_Reading)
        {
            if (!value.Read(m_Stream))
                m_Ok = false;
        }
        else if (writeID(value))
        {
            value.Write(m_Stream);
            m_Changed = true;
        }
        return;
    }
    uint32_t words[3];
    ReadPrevious(words, 12);
    NetworkViewID previous;
    previous.m_LevelPrefix = words[0];
    previous.m_ID = words[1];
    previous.m_Type = words[2];
    if (m_Reading)
    {
        bool changed = false;
        if (!m_Stream.ReadBit(changed))
        {
            m_Ok = false;
            appendID(previous);
            return;
        }
        if (changed)
        {
            NetworkViewID read;
            if (!read.Read(m_Stream))
                m_Ok = false;
            value = read;
            appendID(value);
            return;
        }
        value = previous;
        appendID(previous);
        return;
    }
    if (value != previous)
    {
        // The check comes before the change bit, so a refused ID leaves no bit on the stream
        // announcing an ID that never follows. The old ID is recorded to keep the layout.
        if (!writeID(value))
        {
            appendID(previous);
            return;
        }
        m_Stream.Write1();
        value.Write(m_Stream);
        appendID(value);
        m_Changed = true;
    }
    else
    {
        m_Stream.Write0();
        appendID(previous);
    }
}

// A failed decode gives an empty string in raw encoding and the previous text in delta encoding.
void StatePacker::PackString(std::string& value)
{
    char buffer[kStringLimit];
    if (!IsDelta())
    {
        if (m_Reading)
            value = StringCompressor::DecodeString(buffer, kStringLimit, m_Stream) ? std::string(buffer)
                                                                                  : std::string();
        else
        {
            StringCompressor::EncodeString(value.c_str(), kStringLimit, m_Stream);
            m_Changed = true;
        }
        return;
    }
    const std::string previous = ReadPreviousString();
    if (m_Reading)
    {
        // Neither the change bit nor the text's decoding touch the ok flag.
        bool changed = false;
        if (m_Stream.ReadBit(changed) && changed && StringCompressor::DecodeString(buffer, kStringLimit, m_Stream))
            value = buffer;
        else
            value = previous;
        AppendString(value);
        return;
    }
    if (value != previous)
    {
        m_Stream.Write1();
        StringCompressor::EncodeString(value.c_str(), kStringLimit, m_Stream);
        AppendString(value);
        m_Changed = true;
    }
    else
    {
        m_Stream.Write0();
        AppendString(previous);
    }
}

// Touches neither record nor cursor, so these bytes are not compared and writing them always
// counts as a change. A length of zero or less, or a null pointer, does nothing in either
// direction.
void StatePacker::PackBytes(uint8_t* data, int& length)
{
    if (length <= 0 || data == nullptr)
        return;
    if (m_Reading)
    {
        if (!m_Stream.ReadBytes(data, static_cast<size_t>(length)))
            m_Ok = false;
    }
    else
    {
        m_Stream.WriteBytes(data, static_cast<size_t>(length));
        m_Changed = true;
    }
}
