/*
 * Keeps the list of message records that add themselves during static initialisation and produces
 * the sorted, duplicate-free view from which messages are numbered. The public constructor appends
 * the record's address to a list created on demand; GetRegisteredMessages later filters that list
 * by delivery route and reports definitions that disagree. Cleanup deletes the list, not the
 * records.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <map>
#include <string>

namespace
{
const char* const kMessageIdentifierSourceFile = "Runtime/BaseClasses/MessageIdentifier";

// Created by the first registration, which runs during static initialisation.
std::vector<MessageIdentifier*>*& RegisteredList()
{
    // A plain pointer set to null needs no constructor, so records in any source file can register
    // regardless of the order in which files are initialised.
    static std::vector<MessageIdentifier*>* list = nullptr;
    return list;
}

const std::vector<MessageIdentifier*>& EmptyList()
{
    static const std::vector<MessageIdentifier*> empty;
    return empty;
}

// Compares the text, since equal names in different source files may have different addresses.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

bool SameScriptParameter(const char* a, const char* b)
{
    // strcmp must not be given null, so a missing name matches another missing name and nothing
    // else.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

void ReportConflicts(const MessageIdentifier& kept, const MessageIdentifier& other)
{
    const std::string name = kept.messageName;
    const std::string definitions = "There are conflicting definitions of the message: " + name +
                                    ". The parameter of one message has to be the same across all definitions of "
                                    "that message.";
    // The three checks are independent, so one pair of records can log several errors.
    if (kept.parameterClassID != other.parameterClassID)
        LogMessageString(definitions, 0, kMessageIdentifierSourceFile, 55, kLogModeError);
    if (!SameScriptParameter(kept.scriptParameterName, other.scriptParameterName))
        LogMessageString(definitions, 0, kMessageIdentifierSourceFile, 63, kLogModeError);
    if (kept.options != other.options)
        LogMessageString("There are conflicting options of the message: " + name, 0, kMessageIdentifierSourceFile,
                         70, kLogModeError);
}
} // namespace

MessageIdentifier::MessageIdentifier(NoRegistration, const char* name, int messageOptions, int parameterClass,
                                     const char* scriptParameter)
    : messageName(name),
      scriptParameterName(scriptParameter),
      messageID(-1),
      parameterClassID(parameterClass),
      options(messageOptions)
{
}

MessageIdentifier MessageIdentifier::Unregistered(const char* name, int messageOptions, int parameterClass)
{
    return MessageIdentifier(NoRegistration(), name, messageOptions, parameterClass, nullptr);
}

MessageIdentifier::MessageIdentifier(const char* name, int messageOptions, int parameterClass,
                                     const char* scriptParameter)
    : MessageIdentifier(NoRegistration(), name, messageOptions, parameterClass, scriptParameter)
{
    // Taken by reference so that the new list is stored back into the shared pointer.
    std::vector<MessageIdentifier*>*& list = RegisteredList();
    if (list == nullptr)
        list = new std::vector<MessageIdentifier*>();
    // The list holds the address, so a registered record must stay in place for as long as the
    // list is used.
    list->push_back(this);
}

std::vector<MessageIdentifier*> MessageIdentifier::GetRegisteredMessages(bool notificationMessages)
{
    std::map<const char*, MessageIdentifier*, CStringLess> byName;
    for (MessageIdentifier* record : GetAllRegisteredMessages())
    {
        if (record->messageName == nullptr || record->HasOption(kUseNotificationManager) != notificationMessages)
            continue;
        // emplace leaves an existing entry untouched, so the first record registered under a name
        // stays and later ones are just compared with it.
        auto [found, inserted] = byName.emplace(record->messageName, record);
        if (!inserted)
            ReportConflicts(*found->second, *record);
    }
    std::vector<MessageIdentifier*> sorted;
    sorted.reserve(byName.size());
    for (const auto& [name, record] : byName)
        sorted.push_back(record);
    return sorted;
}

const std::vector<MessageIdentifier*>& MessageIdentifier::GetAllRegisteredMessages()
{
    const std::vector<MessageIdentifier*>* list = RegisteredList();
    return list != nullptr ? *list : EmptyList();
}

void CleanupMessageIdentifierList()
{
    std::vector<MessageIdentifier*>*& list = RegisteredList();
    delete list;
    // With null here, later queries get the empty list and a new registration would start a fresh
    // one. References returned earlier by GetAllRegisteredMessages are no longer valid.
    list = nullptr;
}
