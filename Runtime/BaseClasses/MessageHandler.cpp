/*
 * Collects the message callbacks that classes register at start-up and turns them into the
 * dispatch tables used for every send. The order matters: InitializeMessageIdentifiers numbers the
 * messages, classes then register callbacks under those numbers, and InitializeMessageHandlers
 * merges base classes into derived ones and hands the result to Initialize. Registrations collect
 * in a build table separate from the handler's own copy, so they have no effect on dispatch until
 * that last step runs. From then on a sender can test one bit per class and message before calling
 * HandleMessage.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kMessageHandlerSourceFile = "Runtime/BaseClasses/MessageHandler";
constexpr int kComponentClassID = 2;

// The start-up build table, filled by the classes' InitializeClass functions.
ClassMessageTables& BuildTable()
{
    // A function-local static is constructed on first use, so a registration finds the table ready
    // however early it runs.
    static ClassMessageTables tables{LabelledAllocator<ClassMessageTable>(kMemPermanent)};
    return tables;
}

int s_MaxComponentClassID = -1;

// The table of a class with room for it, or null for an ID no component class can have.
ClassMessageTable* PrepareBuildTable(int classID)
{
    // With no component class registered this is -1, which leaves the table size alone and makes
    // the range check below reject every ID.
    ClassMessageTables& tables = BuildTable();
    const int maxComponent = GetMaxComponentClassID();
    if (tables.size() < static_cast<size_t>(maxComponent + 1))
        tables.resize(static_cast<size_t>(maxComponent + 1));
    if (classID < 0 || classID > maxComponent)
        return nullptr;
    // The pointer goes stale if the table vector is resized, so callers use it at once and don't
    // keep it.
    return &tables[classID];
}

int LargestNonAbstractClassID()
{
    std::vector<int> classes;
    Object::FindAllDerivedClasses(0, classes, true);
    // -1 for an empty list makes the caller's class count 0.
    return classes.empty() ? -1 : *std::max_element(classes.begin(), classes.end());
}
} // namespace

MessageHandler::MessageHandler()
    : m_ClassTables(LabelledAllocator<ClassMessageTable>(kMemPermanent)), m_ClassCount(0), m_MessageCount(0)
{
}

void MessageHandler::InitializeMessageIdentifiers()
{
    // The list is sorted by name and an ID is a position in it, so adding or removing a message
    // shifts the IDs of those after it. IDs are therefore valid for one numbering and must not be
    // stored across builds.
    const std::vector<MessageIdentifier*> sorted = MessageIdentifier::GetRegisteredMessages(false);
    m_Messages.clear();
    m_NameToID.clear();
    m_Messages.reserve(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        const int id = static_cast<int>(i);
        m_NameToID[sorted[i]->messageName] = id;
        // The handler keeps its own copy, which is why the ID is written here and again to the
        // registered records below. RegisterMessageCallback reads it from the record it is given,
        // so this function has to run before any callback is registered.
        m_Messages.push_back(*sorted[i]);
        m_Messages.back().messageID = id;
    }
    // Every record of a numbered name carries the ID, duplicates included.
    for (MessageIdentifier* record : MessageIdentifier::GetAllRegisteredMessages())
    {
        // The lookup builds a std::string from the name, which must not be done from a null
        // pointer.
        if (record->messageName == nullptr)
            continue;
        auto found = m_NameToID.find(record->messageName);
        if (found != m_NameToID.end())
            record->messageID = found->second;
    }
}

void MessageHandler::Initialize(const ClassMessageTables& classTables)
{
    // The tables and both counts must be in place before the loop, because HasMessageCallback
    // reads the tables and the bit positions depend on the class count.
    m_ClassTables = classTables;
    m_ClassCount = static_cast<int>(m_ClassTables.size());
    m_MessageCount = static_cast<int>(m_Messages.size());
    // The loop below sets bits but never clears one, so a rebuild relies on the matrix starting
    // out empty.
    m_SupportedMessages.Resize(0);
    m_SupportedMessages.Resize(static_cast<size_t>(m_ClassCount) * static_cast<size_t>(m_MessageCount));

    for (int classID = 0; classID < m_ClassCount; ++classID)
    {
        const ClassMessageTable& table = m_ClassTables[classID];
        for (int messageID = 0; messageID < m_MessageCount; ++messageID)
        {
            if (!HasMessageCallback(classID, messageID))
                continue;
            const int expected = m_Messages[messageID].parameterClassID;
            const bool hasParameter = static_cast<size_t>(messageID) < table.parameterClassIDs.size();
            // 0 means that any data is accepted. A message that reaches the class through its
            // fallback also ends up here with 0, so the type check applies to native callbacks
            // that declared a parameter.
            const int registered = hasParameter ? table.parameterClassIDs[messageID] : 0;
            if (registered != 0 && registered != expected)
            {
                const std::string text = FormatString(
                    "The message: %s in the class with classID: %d uses a parameter type that is different from the "
                    "message's parameter type: %d != %d.",
                    m_Messages[messageID].messageName, classID, registered, expected);
                LogMessage(text.c_str(), 0, kMessageHandlerSourceFile, 153, kLogModeError);
                // The bit stays clear, so senders that test it skip the mismatched callback. The
                // callback itself remains in the table, and HandleMessage would still run it.
                continue;
            }
            // All classes of one message lie side by side, which is what GetMessageRow relies on.
            // With 100 classes, class 4 and message 3 use bit 4 + 3 * 100 = 304.
            m_SupportedMessages.Set(static_cast<size_t>(classID) + static_cast<size_t>(messageID) * m_ClassCount);
        }
    }
}

// Answers for the class as a whole: a native callback counts for any message, a fallback just for
// messages marked kSendToScripts.
bool MessageHandler::HasMessageCallback(int classID, int messageID) const
{
    const ClassMessageTable* table = Table(classID);
    if (table == nullptr || messageID < 0)
        return false;
    if (static_cast<size_t>(messageID) < table->callbacks.size() && table->callbacks[messageID] != nullptr)
        return true;
    const MessageIdentifier* record = Message(messageID);
    return table->fallback != nullptr && record != nullptr && record->HasOption(MessageIdentifier::kSendToScripts);
}

// Same test as HasMessageCallback, but a fallback is also asked about this one receiver. A native
// callback settles the answer without that question.
bool MessageHandler::WillHandleMessage(int classID, Tovak::Component* receiver, int messageID) const
{
    const ClassMessageTable* table = Table(classID);
    if (table == nullptr || messageID < 0)
        return false;
    if (static_cast<size_t>(messageID) < table->callbacks.size() && table->callbacks[messageID] != nullptr)
        return true;
    const MessageIdentifier* record = Message(messageID);
    if (table->fallback == nullptr || record == nullptr || !record->HasOption(MessageIdentifier::kSendToScripts))
        return false;
    if (table->canHandle == nullptr)
        return true;
    // The check runs before there is an argument, so canHandle sees type kMessageDataNone and
    // value 0 and must decide from the receiver and message ID.
    MessageData empty;
    return table->canHandle(receiver, messageID, empty);
}

// Tests neither the support bit nor kSendToScripts, so the caller must have decided that the
// message should be delivered. An unknown class or a negative ID is ignored without a log entry.
void MessageHandler::HandleMessage(int classID, Tovak::Component* receiver, int messageID, MessageData& data) const
{
    const ClassMessageTable* table = Table(classID);
    if (table == nullptr || messageID < 0)
        return;
    if (static_cast<size_t>(messageID) < table->callbacks.size() && table->callbacks[messageID] != nullptr)
        table->callbacks[messageID](receiver, messageID, data);
    else if (table->fallback != nullptr)
        table->fallback(receiver, messageID, data);
}

MessageIdentifier MessageHandler::GetMessageIdentifier(int messageID) const
{
    // An ID of -1 becomes a huge unsigned index inside Message, so unnumbered messages take the
    // null path like IDs past the end.
    const MessageIdentifier* record = Message(messageID);
    return record != nullptr ? *record : MessageIdentifier::Unregistered();
}

const char* MessageHandler::GetMessageName(int messageID) const
{
    const MessageIdentifier* record = Message(messageID);
    return record != nullptr ? record->messageName : "";
}

int MessageHandler::GetMessageParameterClassID(int messageID) const
{
    const MessageIdentifier* record = Message(messageID);
    return record != nullptr ? record->parameterClassID : 0;
}

int MessageHandler::MessageNameToIndex(const std::string& name) const
{
    auto found = m_NameToID.find(name);
    return found != m_NameToID.end() ? found->second : -1;
}

void MessageHandler::MergeBaseClassTable(ClassMessageTable& derived, const ClassMessageTable& base)
{
    const size_t baseSize = base.callbacks.size();
    const size_t size = std::max(derived.callbacks.size(), baseSize);
    // Sized to the longer of the two: 3 derived cells and 5 base cells give 5, with the new ones
    // null until the loop fills them.
    derived.callbacks.resize(size, nullptr);
    derived.parameterClassIDs.resize(size, 0);
    for (size_t i = 0; i < baseSize; ++i)
    {
        // The derived class's own callback wins, and its parameter class ID has to stay with it.
        if (derived.callbacks[i] != nullptr)
            continue;
        derived.callbacks[i] = base.callbacks[i];
        derived.parameterClassIDs[i] = i < base.parameterClassIDs.size() ? base.parameterClassIDs[i] : 0;
    }
    // The fallback and its check are taken over as a pair, so a derived fallback is never combined
    // with the base's canHandle.
    if (derived.fallback == nullptr)
    {
        derived.fallback = base.fallback;
        derived.canHandle = base.canHandle;
    }
}

void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageCallback callback,
                             int parameterClassID)
{
    ClassMessageTable* table = PrepareBuildTable(classID);
    const int messageID = message.messageID;
    if (table == nullptr || messageID < 0)
    {
        // A message without an ID (not numbered yet, or delivered by the notification manager)
        // or a class that is no component has no cell to store into.
        const std::string text =
            FormatString("Can't register the message %s for the class with classID: %d.",
                         message.messageName != nullptr ? message.messageName : "", classID);
        LogMessage(text.c_str(), 0, kMessageHandlerSourceFile, __LINE__, kLogModeError);
        return;
    }
    if (static_cast<size_t>(messageID) >= table->callbacks.size())
    {
        // Both vectors grow together so that one index fits both. Message 7 in an empty table
        // gives 8 cells, with 0 to 6 left null.
        table->callbacks.resize(static_cast<size_t>(messageID) + 1, nullptr);
        table->parameterClassIDs.resize(static_cast<size_t>(messageID) + 1, 0);
    }
    // Registering the same class and message again replaces the earlier callback.
    table->callbacks[messageID] = callback;
    table->parameterClassIDs[messageID] = parameterClassID;
}

void RegisterAllMessagesHandler(int classID, MessageCallback fallback, CanHandleMessageCallback canHandle)
{
    ClassMessageTable* table = PrepareBuildTable(classID);
    if (table == nullptr)
    {
        const std::string text =
            FormatString("Can't register the message handler for the class with classID: %d.", classID);
        LogMessage(text.c_str(), 0, kMessageHandlerSourceFile, __LINE__, kLogModeError);
        return;
    }
    table->fallback = fallback;
    table->canHandle = canHandle;
}

void InitializeMessageHandlers()
{
    // The registrations are kept and merged into a copy, so a later call (a host that registers
    // more classes after the first) rebuilds the handler from every registration, not only the
    // ones made since.
    ClassMessageTables tables = BuildTable();
    // Never shrinks: a table beyond the largest concrete class (an abstract base with a high ID)
    // still has derived classes to pass its callbacks to.
    const size_t classCount = static_cast<size_t>(LargestNonAbstractClassID() + 1);
    if (tables.size() < classCount)
        tables.resize(classCount);

    const int count = static_cast<int>(tables.size());
    for (int classID = 0; classID < count; ++classID)
    {
        // Class IDs have gaps, and a table without a registered class has no base chain to follow.
        if (!Object::IsClassRegistered(classID))
            continue;
        // Goes from the nearest base outwards until ID 0. Merging fills empty cells and nothing
        // else, so the nearest class that defines a callback wins. Each class visits all its bases
        // itself, so the result is the same whether a base was merged earlier or comes later in
        // the loop.
        for (int base = Object::BaseClassIDOf(classID); base != 0; base = Object::BaseClassIDOf(base))
        {
            if (base > 0 && base < count)
                MessageHandler::MergeBaseClassTable(tables[classID], tables[base]);
        }
    }
    GetMessageHandler().Initialize(tables);
}

int GetMaxComponentClassID()
{
    // The first result found is kept for the rest of the run, so component classes must be
    // registered before then. An empty search is not kept and is repeated on the next call.
    if (s_MaxComponentClassID >= 0)
        return s_MaxComponentClassID;
    std::vector<int> classes;
    Object::FindAllDerivedClasses(kComponentClassID, classes, false);
    if (classes.empty())
        return -1;
    s_MaxComponentClassID = *std::max_element(classes.begin(), classes.end());
    return s_MaxComponentClassID;
}
