#pragma once

#include <vector>

// One engine message. Built-in records are statics that register themselves at static
// initialisation; the message ID is assigned at start-up (-1 until then).
struct MessageIdentifier
{
    enum Options
    {
        kNoOptions = 0,
        // Script components may receive it; scripts define a method of that name.
        kSendToScripts = 1,
        // Delivered and numbered by the notification manager instead of the message handler.
        kUseNotificationManager = 2,
        // Not delivered to disabled script components.
        kDontSendToDisabled = 4,
    };

    // Registers the record. The name (and the script parameter type name) must outlive it.
    MessageIdentifier(const char* name, int options, int parameterClassID = 0,
                      const char* scriptParameterName = nullptr);
    // Copies are plain records and are not registered.
    MessageIdentifier(const MessageIdentifier&) = default;
    // A record that is not registered (named "" and without ID unless given).
    static MessageIdentifier Unregistered(const char* name = "", int options = kNoOptions, int parameterClassID = 0);
    MessageIdentifier& operator=(const MessageIdentifier&) = default;

    const char* messageName;
    // Managed type under which scripts receive an integer parameter, or null.
    const char* scriptParameterName;
    int messageID;
    // 0 nothing, a class ID, or a pseudo class ID of MessageData.
    int parameterClassID;
    int options;

    bool HasOption(int option) const { return (options & option) != 0; }

    // The registered records whose kUseNotificationManager bit equals the flag, ordered by name
    // (byte order), one per name: the first registered wins and conflicting definitions are
    // reported.
    static std::vector<MessageIdentifier*> GetRegisteredMessages(bool notificationMessages);
    // Every registered record in registration order, duplicates included.
    static const std::vector<MessageIdentifier*>& GetAllRegisteredMessages();

private:
    struct NoRegistration
    {
    };
    MessageIdentifier(NoRegistration, const char* name, int options, int parameterClassID,
                      const char* scriptParameterName);
};

// Engine shutdown: forgets the registered records (the records themselves are statics).
void CleanupMessageIdentifierList();
