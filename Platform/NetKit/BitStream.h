#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A stream of bits: integers big-endian, bits most significant first. A stream made over received
// bytes reads them in place; the first write copies them into storage of its own.
// Every read checks the unread bits first: a read that does not fit fails, moves nothing and
// leaves the caller's variable unchanged.
class BitStream
{
public:
    BitStream() = default;
    // Wraps the bytes without copying them; they must outlive the stream (or its first write).
    BitStream(const uint8_t* data, size_t length);
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    // Empties the stream (owned storage is kept for reuse).
    void Reset();
    // Wraps other bytes, as the constructor does.
    void Wrap(const uint8_t* data, size_t length);

    void Write0() { WriteBit(false); }
    void Write1() { WriteBit(true); }
    void WriteBit(bool bit)
    {
        // Hot in delta encoding: the common case (owned storage with room) stays inline.
        if (m_Data == nullptr || m_Data != m_Owned.data() || (m_BitsUsed >> 3) >= m_Owned.size())
            Reserve(1);
        uint8_t& byte = m_Owned[m_BitsUsed >> 3];
        const uint8_t mask = static_cast<uint8_t>(0x80u >> (m_BitsUsed & 7u));
        byte = bit ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
        ++m_BitsUsed;
    }
    void Write(bool value) { WriteBit(value); }
    void Write(uint8_t value) { WriteUnsigned(value, 8); }
    void Write(int8_t value) { WriteUnsigned(static_cast<uint8_t>(value), 8); }
    void Write(uint16_t value) { WriteUnsigned(value, 16); }
    void Write(int16_t value) { WriteUnsigned(static_cast<uint16_t>(value), 16); }
    void Write(uint32_t value) { WriteUnsigned(value, 32); }
    void Write(int32_t value) { WriteUnsigned(static_cast<uint32_t>(value), 32); }
    void Write(uint64_t value) { WriteUnsigned(value, 64); }
    void Write(int64_t value) { WriteUnsigned(static_cast<uint64_t>(value), 64); }
    void Write(float value);
    void Write(double value);
    // The low bitCount bits of value (at most 64), most significant first.
    void WriteUnsigned(uint64_t value, int bitCount);
    // With right-aligned bits: whole bytes of input first, each most significant bit first, then the
    // low (bitCount mod 8) bits of the next byte. Without: the high bits of that last byte.
    void WriteBits(const uint8_t* input, uint32_t bitCount, bool rightAligned = true);
    // Bytes at the current bit position (no alignment).
    void WriteBytes(const void* data, size_t length);
    // bitCount bits of other from its read position (which advances); false when other holds fewer.
    bool WriteFrom(BitStream& other, uint32_t bitCount);

    bool ReadBit(bool& bit)
    {
        if (m_ReadOffset >= m_BitsUsed)
            return false;
        bit = (m_Data[m_ReadOffset >> 3] & (0x80u >> (m_ReadOffset & 7u))) != 0;
        ++m_ReadOffset;
        return true;
    }
    bool Read(bool& value) { return ReadBit(value); }
    bool Read(uint8_t& value) { return ReadInteger(value); }
    bool Read(int8_t& value) { return ReadInteger(value); }
    bool Read(uint16_t& value) { return ReadInteger(value); }
    bool Read(int16_t& value) { return ReadInteger(value); }
    bool Read(uint32_t& value) { return ReadInteger(value); }
    bool Read(int32_t& value) { return ReadInteger(value); }
    bool Read(uint64_t& value) { return ReadInteger(value); }
    bool Read(int64_t& value) { return ReadInteger(value); }
    bool Read(float& value);
    bool Read(double& value);
    bool ReadUnsigned(uint64_t& value, int bitCount);
    // The inverse of WriteBits: output must hold (bitCount + 7) / 8 bytes.
    bool ReadBits(uint8_t* output, uint32_t bitCount, bool rightAligned = true);
    bool ReadBytes(void* output, size_t length);

    bool IgnoreBits(uint32_t bitCount);
    bool IgnoreBytes(uint32_t byteCount) { return IgnoreBits(byteCount * 8u); }
    void ResetReadPointer() { m_ReadOffset = 0; }
    void ResetWritePointer() { m_BitsUsed = 0; }
    uint32_t GetReadOffset() const { return m_ReadOffset; }
    // Moved to at most the end of the data.
    void SetReadOffset(uint32_t bitOffset) { m_ReadOffset = bitOffset < m_BitsUsed ? bitOffset : m_BitsUsed; }

    uint32_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    uint32_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7u) / 8u; }
    uint32_t GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }
    const uint8_t* GetData() const { return m_Data; }
    bool IsWrapped() const { return m_Data != nullptr && m_Data != m_Owned.data(); }

private:
    template <class T>
    bool ReadInteger(T& value)
    {
        uint64_t raw;
        if (!ReadUnsigned(raw, static_cast<int>(sizeof(T) * 8)))
            return false;
        value = static_cast<T>(raw);
        return true;
    }
    void Reserve(uint32_t extraBits);

    std::vector<uint8_t> m_Owned;
    const uint8_t* m_Data = nullptr;
    uint32_t m_BitsUsed = 0;
    uint32_t m_ReadOffset = 0;
};
