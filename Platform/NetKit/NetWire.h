/*
 * Builds and takes apart datagrams byte by byte in big-endian order, so both ends agree whatever
 * their own byte order. The writer grows a vector that it gives up with Take. The reader walks a
 * buffer it does not own and refuses reads past the end, so callers chain reads and test the
 * results.
 */
#pragma once

#include "Platform/NetKit/NetTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Byte-aligned big-endian writing and bounded reading of the kit's datagrams.
class NetWireWriter
{
public:
    void U8(uint8_t value) { m_Bytes.push_back(value); }
    void U16(uint16_t value) { Put(value, 2); }
    void U32(uint32_t value) { Put(value, 4); }
    void U64(uint64_t value) { Put(value, 8); }
    void Bytes(const void* data, size_t length)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        // Skips an empty range, for which data may be null.
        if (length)
            m_Bytes.insert(m_Bytes.end(), bytes, bytes + length);
    }
    const uint8_t* Data() const { return m_Bytes.data(); }
    size_t Size() const { return m_Bytes.size(); }
    std::vector<uint8_t> Take() { return std::move(m_Bytes); }

private:
    void Put(uint64_t value, int bytes)
    {
        // High byte first: U16(0x1234) appends 0x12, then 0x34.
        for (int i = bytes - 1; i >= 0; --i)
            m_Bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    std::vector<uint8_t> m_Bytes;
};

class NetWireReader
{
public:
    NetWireReader(const uint8_t* data, size_t length) : m_Data(data), m_Length(length) {}
    bool U8(uint8_t& value) { return Get(value, 1); }
    bool U16(uint16_t& value) { return Get(value, 2); }
    bool U32(uint32_t& value) { return Get(value, 4); }
    bool U64(uint64_t& value) { return Get(value, 8); }
    size_t Remaining() const { return m_Length - m_At; }
    const uint8_t* Here() const { return m_Data + m_At; }
    bool Skip(size_t count)
    {
        // Compared with what is left rather than by adding to m_At, so a huge count cannot wrap
        // around.
        if (count > Remaining())
            return false;
        m_At += count;
        return true;
    }

private:
    template <class T>
    bool Get(T& value, size_t bytes)
    {
        // A failed read changes neither the value nor the position.
        if (Remaining() < bytes)
            return false;
        uint64_t result = 0;
        for (size_t i = 0; i < bytes; ++i)
            result = (result << 8) | m_Data[m_At + i];
        m_At += bytes;
        value = static_cast<T>(result);
        return true;
    }
    const uint8_t* m_Data;
    size_t m_Length;
    size_t m_At = 0;
};

// A system address on the wire: the four IPv4 bytes in dotted order, each inverted, then the
// 16-bit port (48 bits).
inline void NetWireWriteAddress(NetWireWriter& out, const SystemAddress& address)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&address.binaryAddress);
    for (int i = 0; i < 4; ++i)
        out.U8(static_cast<uint8_t>(~b[i]));
    out.U16(address.port);
}

inline bool NetWireReadAddress(NetWireReader& in, SystemAddress& address)
{
    // All six bytes are checked for up front, so the reads below cannot fail and a short datagram
    // leaves the address untouched.
    if (in.Remaining() < 6)
        return false;
    uint8_t b[4];
    for (uint8_t& byte : b)
    {
        in.U8(byte);
        byte = static_cast<uint8_t>(~byte);
    }
    uint16_t port = 0;
    in.U16(port);
    std::memcpy(&address.binaryAddress, b, 4);
    address.port = port;
    return true;
}
