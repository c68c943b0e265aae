/*
 * Packs values into a byte buffer at any bit position and reads them back in the order they were
 * written. m_BitsUsed is the write position and m_ReadOffset the read position, both counted in
 * bits and moved independently, so a reader must ask for the same widths in the same order as the
 * writer used. Writes call Reserve before touching m_Owned, while reads go through m_Data, which
 * points either at m_Owned or at wrapped outside bytes. Byte-aligned transfers take shortcuts that
 * give the same layout as the bit loops.
 */
#include "Platform/NetKit/BitStream.h"

#include <cstring>

namespace
{
// Streams stay below 2^31 bits so every offset fits the 32-bit counters with room to add.
constexpr uint32_t kMaxBits = 0x7FFFFFFFu;
} // namespace

BitStream::BitStream(const uint8_t* data, size_t length)
{
    Wrap(data, length);
}

void BitStream::Reset()
{
    m_Data = m_Owned.data();
    m_BitsUsed = 0;
    m_ReadOffset = 0;
}

void BitStream::Wrap(const uint8_t* data, size_t length)
{
    if (length > kMaxBits / 8)
        length = kMaxBits / 8;
    // A null pointer for zero length makes IsWrapped false, so the first write has nothing to
    // copy.
    m_Data = length ? data : nullptr;
    m_BitsUsed = static_cast<uint32_t>(length * 8);
    m_ReadOffset = 0;
}

// Must run before m_Owned is written: it ends the wrapped state, makes room for extraBits and
// points m_Data at the owned bytes. Both bit positions stay as they were, so reading can go on
// after the switch.
void BitStream::Reserve(uint32_t extraBits)
{
    if (IsWrapped())
    {
        // First write to received bytes: take a copy of our own.
        std::vector<uint8_t> copy(m_Data, m_Data + GetNumberOfBytesUsed());
        m_Owned.swap(copy);
    }
    // Rounded up to whole bytes, in 64 bits so the sum cannot wrap: 256 bits used plus 1 extra
    // needs 33 bytes, and 32 bytes of storage then double to 64.
    const uint64_t needed = (static_cast<uint64_t>(m_BitsUsed) + extraBits + 7u) / 8u;
    if (m_Owned.size() < needed)
    {
        size_t grown = m_Owned.size() * 2;
        if (grown < needed)
            grown = static_cast<size_t>(needed);
        if (grown < 32)
            grown = 32;
        m_Owned.resize(grown);
    }
    // Resizing may have moved the storage, so the read pointer is taken again.
    m_Data = m_Owned.data();
}

void BitStream::WriteUnsigned(uint64_t value, int bitCount)
{
    if (bitCount <= 0)
        return;
    if (bitCount > 64)
        bitCount = 64;
    Reserve(static_cast<uint32_t>(bitCount));
    // Both the position and the width are whole bytes, so bytes can be stored directly, highest
    // first: 0x1234 at 16 bits becomes 0x12, 0x34.
    if ((m_BitsUsed & 7u) == 0 && (bitCount & 7) == 0)
    {
        uint8_t* out = m_Owned.data() + (m_BitsUsed >> 3);
        for (int shift = bitCount - 8; shift >= 0; shift -= 8)
            *out++ = static_cast<uint8_t>(value >> shift);
        m_BitsUsed += static_cast<uint32_t>(bitCount);
        return;
    }
    for (int i = bitCount - 1; i >= 0; --i)
    {
        uint8_t& byte = m_Owned[m_BitsUsed >> 3];
        const uint8_t mask = static_cast<uint8_t>(0x80u >> (m_BitsUsed & 7u));
        // Zero bits are cleared explicitly because storage reused after Reset still holds old
        // data. With 10 bits used, the next bit goes to byte 1 under mask 0x20.
        byte = ((value >> i) & 1u) ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
        ++m_BitsUsed;
    }
}

void BitStream::Write(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    WriteUnsigned(bits, 32);
}

void BitStream::Write(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    WriteUnsigned(bits, 64);
}

void BitStream::WriteBits(const uint8_t* input, uint32_t bitCount, bool rightAligned)
{
    const uint32_t whole = bitCount / 8;
    WriteBytes(input, whole);
    const int rest = static_cast<int>(bitCount % 8);
    if (rest == 0)
        return;
    // For 12 bits, right-aligned input AB 0C and left-aligned input AB C0 both write AB followed
    // by the four bits of C.
    const uint8_t last = input[whole];
    WriteUnsigned(rightAligned ? last : static_cast<uint8_t>(last >> (8 - rest)), rest);
}

void BitStream::WriteBytes(const void* data, size_t length)
{
    if (length == 0)
        return;
    if (length > kMaxBits / 8)
        length = kMaxBits / 8;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if ((m_BitsUsed & 7u) == 0)
    {
        Reserve(static_cast<uint32_t>(length * 8));
        std::memcpy(m_Owned.data() + (m_BitsUsed >> 3), bytes, length);
        m_BitsUsed += static_cast<uint32_t>(length * 8);
        return;
    }
    for (size_t i = 0; i < length; ++i)
        WriteUnsigned(bytes[i], 8);
}

bool BitStream::WriteFrom(BitStream& other, uint32_t bitCount)
{
    // Checked once for the whole transfer, so a shortage fails before either stream moves and the
    // reads below cannot run out.
    if (other.GetNumberOfUnreadBits() < bitCount)
        return false;
    if ((other.m_ReadOffset & 7u) == 0 && (m_BitsUsed & 7u) == 0)
    {
        WriteBytes(other.m_Data + (other.m_ReadOffset >> 3), bitCount / 8);
        other.m_ReadOffset += bitCount / 8 * 8;
        bitCount %= 8;
    }
    while (bitCount > 0)
    {
        // Unaligned data moves in pieces of up to 32 bits: 77 bits go as 32, 32 and 13. After the
        // aligned path fewer than 8 bits are left.
        const int chunk = bitCount > 32 ? 32 : static_cast<int>(bitCount);
        uint64_t value = 0;
        other.ReadUnsigned(value, chunk);
        WriteUnsigned(value, chunk);
        bitCount -= static_cast<uint32_t>(chunk);
    }
    return true;
}

// Builds the result in a local and assigns it only once the width and the unread bits have passed
// the check. A width of 0 succeeds and gives 0.
bool BitStream::ReadUnsigned(uint64_t& value, int bitCount)
{
    if (bitCount < 0 || bitCount > 64 || GetNumberOfUnreadBits() < static_cast<uint32_t>(bitCount))
        return false;
    uint64_t result = 0;
    if ((m_ReadOffset & 7u) == 0 && (bitCount & 7) == 0)
    {
        const uint8_t* in = m_Data + (m_ReadOffset >> 3);
        for (int i = 0; i < bitCount / 8; ++i)
            result = (result << 8) | in[i];
        m_ReadOffset += static_cast<uint32_t>(bitCount);
        value = result;
        return true;
    }
    for (int i = 0; i < bitCount; ++i)
    {
        const uint32_t bit = (m_Data[m_ReadOffset >> 3] >> (7u - (m_ReadOffset & 7u))) & 1u;
        result = (result << 1) | bit;
        ++m_ReadOffset;
    }
    value = result;
    return true;
}

bool BitStream::Read(float& value)
{
    uint64_t bits;
    if (!ReadUnsigned(bits, 32))
        return false;
    const uint32_t word = static_cast<uint32_t>(bits);
    std::memcpy(&value, &word, sizeof(value));
    return true;
}

bool BitStream::Read(double& value)
{
    uint64_t bits;
    if (!ReadUnsigned(bits, 64))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

// The check up front covers the whole bytes and the tail together, so the results of the inner
// reads need no test.
bool BitStream::ReadBits(uint8_t* output, uint32_t bitCount, bool rightAligned)
{
    if (GetNumberOfUnreadBits() < bitCount)
        return false;
    const uint32_t whole = bitCount / 8;
    ReadBytes(output, whole);
    const int rest = static_cast<int>(bitCount % 8);
    if (rest != 0)
    {
        uint64_t last = 0;
        ReadUnsigned(last, rest);
        output[whole] = rightAligned ? static_cast<uint8_t>(last) : static_cast<uint8_t>(last << (8 - rest));
    }
    return true;
}

bool BitStream::ReadBytes(void* output, size_t length)
{
    // Dividing the unread bits, instead of multiplying length, keeps a huge length from wrapping:
    // 20 unread bits allow at most 2 bytes.
    if (length > GetNumberOfUnreadBits() / 8)
        return false;
    uint8_t* out = static_cast<uint8_t*>(output);
    if ((m_ReadOffset & 7u) == 0)
    {
        if (length)
            std::memcpy(out, m_Data + (m_ReadOffset >> 3), length);
        m_ReadOffset += static_cast<uint32_t>(length * 8);
        return true;
    }
    for (size_t i = 0; i < length; ++i)
    {
        uint64_t byte = 0;
        ReadUnsigned(byte, 8);
        out[i] = static_cast<uint8_t>(byte);
    }
    return true;
}

bool BitStream::IgnoreBits(uint32_t bitCount)
{
    if (GetNumberOfUnreadBits() < bitCount)
        return false;
    m_ReadOffset += bitCount;
    return true;
}
