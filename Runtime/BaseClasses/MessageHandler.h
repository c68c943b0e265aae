#pragma once

#include "Runtime/BaseClasses/BitArray.h"
#include "Runtime/BaseClasses/LabelledAllocator.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Tovak
{
class Component;
}

// A native handler: (receiver, message ID, data).
using MessageCallback = void (*)(Tovak::Component* receiver, int messageID, MessageData& data);
// Per-instance check of a fallback handler: true when this receiver would handle the message.
using CanHandleMessageCallback = bool (*)(Tovak::Component* receiver, int messageID, MessageData& data);

// What one class handles, by message ID.
struct ClassMessageTable
{
    std::vector<MessageCallback, LabelledAllocator<MessageCallback>> callbacks{
        LabelledAllocator<MessageCallback>(kMemPermanent)};
    // Parameter class ID each callback expects; 0 accepts any data.
    std::vector<int, LabelledAllocator<int>> parameterClassIDs{LabelledAllocator<int>(kMemPermanent)};
    // Used for every kSendToScripts message without a native callback.
    MessageCallback fallback = nullptr;
    CanHandleMessageCallback canHandle = nullptr;
};

using ClassMessageTables = std::vector<ClassMessageTable, LabelledAllocator<ClassMessageTable>>;

// The process-wide dispatch tables: per class a table of callbacks and one bit per
// (class, message) telling whether the class handles the message. Built once at start-up; only
// SetMessageSupported changes a bit afterwards.
class MessageHandler
{
public:
    MessageHandler();
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    // Numbers the registered messages without kUseNotificationManager by name, from 0.
    void InitializeMessageIdentifiers();
    // Takes the class tables and fills the bit matrix.
    void Initialize(const ClassMessageTables& classTables);

    // One bit test; false for IDs outside the tables (unknown classes, unnumbered messages).
    bool IsSupported(int classID, int messageID) const
    {
        if (static_cast<unsigned>(classID) >= static_cast<unsigned>(m_ClassCount) ||
            static_cast<unsigned>(messageID) >= static_cast<unsigned>(m_MessageCount))
            return false;
        const size_t bit = static_cast<size_t>(classID) + static_cast<size_t>(messageID) * m_ClassCount;
        return m_SupportedMessages.Test(bit);
    }
    // The bits of one message across all classes, for loops over many components; tests false
    // everywhere for an unnumbered message.
    struct MessageRow
    {
        const uint32_t* words;
        size_t start;
        uint32_t classCount;
        bool Test(int classID) const
        {
            if (static_cast<uint32_t>(classID) >= classCount)
                return false;
            const size_t bit = start + static_cast<uint32_t>(classID);
            return (words[bit >> 5] >> (bit & 31)) & 1u;
        }
    };
    MessageRow GetMessageRow(int messageID) const
    {
        if (static_cast<unsigned>(messageID) >= static_cast<unsigned>(m_MessageCount))
            return MessageRow{nullptr, 0, 0};
        return MessageRow{m_SupportedMessages.Words(), static_cast<size_t>(messageID) * m_ClassCount,
                          static_cast<uint32_t>(m_ClassCount)};
    }
    // Switches delivery of one message to one class on or off (the physics manager silences
    // its colliders' transform messages while it writes poses). Nothing for IDs outside the tables.
    void SetMessageSupported(int classID, int messageID, bool supported)
    {
        if (static_cast<unsigned>(classID) >= static_cast<unsigned>(m_ClassCount) ||
            static_cast<unsigned>(messageID) >= static_cast<unsigned>(m_MessageCount))
            return;
        m_SupportedMessages.Assign(static_cast<size_t>(classID) + static_cast<size_t>(messageID) * m_ClassCount,
                                   supported);
    }
    bool HasMessageCallback(int classID, int messageID) const;
    bool WillHandleMessage(int classID, Tovak::Component* receiver, int messageID) const;
    // The class's native callback, else its fallback handler.
    void HandleMessage(int classID, Tovak::Component* receiver, int messageID, MessageData& data) const;

    // The numbered messages (known from InitializeMessageIdentifiers on).
    int GetMessageCount() const { return static_cast<int>(m_Messages.size()); }
    int GetClassCount() const { return m_ClassCount; }
    // A copy of the record; a record with ID -1 for unknown IDs.
    MessageIdentifier GetMessageIdentifier(int messageID) const;
    const char* GetMessageName(int messageID) const;
    int GetMessageParameterClassID(int messageID) const;
    // -1 when no numbered message has the name.
    int MessageNameToIndex(const std::string& name) const;

    // Fills the derived table's empty cells (and a missing fallback) from a base table.
    static void MergeBaseClassTable(ClassMessageTable& derived, const ClassMessageTable& base);

private:
    const ClassMessageTable* Table(int classID) const
    {
        return static_cast<size_t>(classID) < m_ClassTables.size() ? &m_ClassTables[classID] : nullptr;
    }
    const MessageIdentifier* Message(int messageID) const
    {
        return static_cast<size_t>(messageID) < m_Messages.size() ? &m_Messages[messageID] : nullptr;
    }

    BitArray m_SupportedMessages;
    ClassMessageTables m_ClassTables;
    int m_ClassCount;
    // Messages covered by the matrix.
    int m_MessageCount;
    std::vector<MessageIdentifier> m_Messages;
    std::map<std::string, int> m_NameToID;
};

// The process-wide handler; inline so that every send starts with one guard check, not a call.
inline MessageHandler& GetMessageHandler()
{
    static MessageHandler handler;
    return handler;
}

// Start-up only: a class's native callback for a numbered message.
void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageCallback callback,
                             int parameterClassID = 0);
// The scripting host's fallback handler and its per-instance check for a class.
void RegisterAllMessagesHandler(int classID, MessageCallback fallback, CanHandleMessageCallback canHandle);
// Merges base tables into derived ones, builds the handler and empties the start-up tables.
void InitializeMessageHandlers();
// Largest class ID among Component (class 2) and its subclasses, abstract ones included;
// computed on first use.
int GetMaxComponentClassID();

// Dispatch to one component when its class handles the message.
void SendMessageToComponent(Tovak::Component& component, const MessageIdentifier& message, MessageData& data);
