#pragma once

#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>
#include <string>
#include <vector>

class BitStream;
struct Vector3f;
struct Quaternionf;

// The one typed reader and writer of network state: one Pack call serves both directions (writing
// takes the caller's value, reading stores into it). Raw encoding writes every value; delta
// encoding compares each value with the same position of the previous state record, sends only
// changed ones behind a change bit and builds the next record alongside.
class StatePacker
{
public:
    // Delta encoding into newRecord against the previous record (which may be empty).
    StatePacker(BitStream& stream, std::vector<uint8_t>* newRecord, const uint8_t* previous, int previousSize,
                bool reading);
    // Raw encoding.
    StatePacker(BitStream& stream, bool reading);

    void PackBool(bool& value);
    void PackByte(int8_t& value);
    void PackShort(int16_t& value);
    void PackInt(uint32_t& value);
    void PackFloat(float& value, float epsilon);
    void PackVector3(Vector3f& value, float epsilon);
    void PackQuaternion(Quaternionf& value, float epsilon);
    void PackViewID(NetworkViewID& value);
    void PackString(std::string& value);
    // The bytes at the current bit position, raw in both encodings (the caller sends the length).
    void PackBytes(uint8_t* data, int& length);

    bool IsReading() const { return m_Reading; }
    bool HasChanged() const { return m_Changed; }
    // False once any read from the stream failed.
    bool IsOk() const { return m_Ok; }
    // True once a value could not be written (a view ID without a compact form): the stream is
    // then incomplete and the packet must be dropped.
    bool HasWriteError() const { return m_WriteFailed; }
    const NetworkViewID& GetUnwritableViewID() const { return m_UnwritableID; }
    int GetWritePosition() const { return m_WritePosition; }

private:
    bool IsDelta() const { return m_NewRecord != nullptr; }
    void ReadPrevious(void* out, int size);
    std::string ReadPreviousString();
    void Append(const void* data, int size);
    void AppendString(const std::string& text);
    void PackDeltaInteger(void* value, int size);

    BitStream& m_Stream;
    const uint8_t* m_Previous = nullptr;
    int m_PreviousSize = 0;
    int m_ReadPosition = 0;
    std::vector<uint8_t>* m_NewRecord = nullptr;
    int m_WritePosition = 0;
    bool m_Changed = false;
    bool m_Reading;
    bool m_Ok = true;
    bool m_WriteFailed = false;
    NetworkViewID m_UnwritableID;
};
