#pragma once

#include <cstdint>
#include <string>

class BitStream;

// The address of a network view: a scene ID (type 1, qualified by the level prefix) or an ID
// allocated from a batch (type 0). All three words zero is the unassigned ID.
class NetworkViewID
{
public:
    static constexpr uint32_t kMaxSceneShortID = 1023;
    static constexpr uint32_t kMaxSceneShortPrefix = 15;
    static constexpr uint32_t kMaxSceneLongID = 16383;
    static constexpr uint32_t kMaxSceneLongPrefix = 32767;
    static constexpr uint32_t kMaxAllocatedShortID = 16383;
    static constexpr uint32_t kMaxAllocatedID = 536870911;

    NetworkViewID() = default;

    static NetworkViewID GetUnassignedViewID() { return NetworkViewID(); }
    void SetSceneID(uint32_t id)
    {
        m_LevelPrefix = 0;
        m_ID = id;
        m_Type = 1;
    }
    void SetAllocatedID(uint32_t id)
    {
        m_LevelPrefix = 0;
        m_ID = id;
        m_Type = 0;
    }
    void SetLevelPrefix(uint32_t prefix) { m_LevelPrefix = prefix; }

    uint32_t GetLevelPrefix() const { return m_LevelPrefix; }
    uint32_t GetIndex() const { return m_ID; }
    bool IsSceneID() const { return m_Type == 1; }
    bool IsAllocatedID() const { return m_Type == 0; }
    uint32_t GetType() const { return m_Type; }

    bool operator==(const NetworkViewID& other) const
    {
        return m_LevelPrefix == other.m_LevelPrefix && m_ID == other.m_ID && m_Type == other.m_Type;
    }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }

    // Appends the compact form (16 or 32 bits). An ID beyond the long forms has no compact form:
    // nothing is written and the result is false, so the caller can drop the packet.
    bool Write(BitStream& stream) const;
    // Replaces the ID by the stream's compact form; on a short stream the ID is left unassigned.
    bool Read(BitStream& stream);
    // The number of bits Write uses, 0 when it cannot write the ID.
    int GetCompactBits() const;

    std::string ToString() const;

    static const char* GetTypeString() { return "NetworkViewID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferUInt32(m_ID, "m_ID");
        transfer.TransferUInt32(m_Type, "m_Type");
    }

    // Public for the transfer passes and the state records (three words in this order).
    uint32_t m_LevelPrefix = 0;
    uint32_t m_ID = 0;
    uint32_t m_Type = 0;
};
