/*
 * Packs a network view's address into 16 or 32 bits of a bit stream, unpacks it again, and formats
 * it as text. The size calculation picks the form first, and writing follows that choice. Leading
 * flag bits tell the reader which form and which kind of ID follow, so writer and reader must keep
 * the same field widths and order.
 */
#include "Runtime/Network/NetworkViewID.h"

#include "Platform/NetKit/BitStream.h"

#include <cstdio>

namespace
{
// A field as the kit's right-aligned multi-bit write lays out the low bits of a 32-bit
// little-endian integer: whole low bytes first, then the remaining low bits of the next byte.
void WriteField(BitStream& stream, uint32_t value, uint32_t bits)
{
    // For example, 0x1234 in 14 bits goes out as the whole byte 0x34, then the low six bits of
    // 0x12.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    stream.WriteBits(bytes, bits, true);
}

uint32_t ReadField(BitStream& stream, uint32_t bits)
{
    // Bytes that a narrow field does not reach must already be zero, since all four are combined
    // below.
    uint8_t bytes[4] = {0, 0, 0, 0};
    stream.ReadBits(bytes, bits, true);
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
} // namespace

int NetworkViewID::GetCompactBits() const
{
    if (m_Type != 0)
    {
        // Both parts must fit: ID 5 with prefix 20 exceeds the 4-bit prefix and takes 32 bits.
        if (m_ID <= kMaxSceneShortID && m_LevelPrefix <= kMaxSceneShortPrefix)
            return 16;
        if (m_ID <= kMaxSceneLongID && m_LevelPrefix <= kMaxSceneLongPrefix)
            return 32;
        return 0;
    }
    // The level prefix plays no part here because Write does not send it for allocated IDs.
    if (m_ID <= kMaxAllocatedShortID)
        return 16;
    if (m_ID <= kMaxAllocatedID)
        return 32;
    return 0;
}

bool NetworkViewID::Write(BitStream& stream) const
{
    const int bits = GetCompactBits();
    if (bits == 0)
        return false;
    const bool allocated = m_Type == 0;
    if (bits == 16)
    {
        stream.Write0();
        stream.WriteBit(allocated);
        if (allocated)
            WriteField(stream, m_ID, 14);
        else
        {
            WriteField(stream, m_LevelPrefix, 4);
            WriteField(stream, m_ID, 10);
        }
        return true;
    }
    // Three flag bits plus 29 payload bits make 32; a scene ID splits the payload into 15 and 14.
    stream.Write1();
    stream.Write0();
    stream.WriteBit(allocated);
    if (allocated)
        WriteField(stream, m_ID, 29);
    else
    {
        WriteField(stream, m_LevelPrefix, 15);
        WriteField(stream, m_ID, 14);
    }
    return true;
}

bool NetworkViewID::Read(BitStream& stream)
{
    *this = NetworkViewID();
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool longForm = false;
    stream.ReadBit(longForm);
    bool wide = false;
    if (longForm)
    {
        stream.ReadBit(wide);
        // Two flag bits are already consumed, so a 32-bit form needs 30 more.
        if (stream.GetNumberOfUnreadBits() < (wide ? 62u : 30u))
        {
            *this = NetworkViewID();
            return false;
        }
    }
    bool allocated = false;
    stream.ReadBit(allocated);
    m_Type = allocated ? 0 : 1;
    if (wide)
        return true; // never written; carries nothing past the type bit
    if (allocated)
        m_ID = ReadField(stream, longForm ? 29 : 14);
    else
    {
        m_LevelPrefix = ReadField(stream, longForm ? 15 : 4);
        m_ID = ReadField(stream, longForm ? 14 : 10);
    }
    return true;
}

std::string NetworkViewID::ToString() const
{
    char text[80];
    if (m_Type == 1)
        std::snprintf(text, sizeof(text), "SceneID: %lu Level Prefix: %lu", static_cast<unsigned long>(m_ID),
                      static_cast<unsigned long>(m_LevelPrefix));
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %ld", static_cast<long>(m_ID));
    return text;
}
