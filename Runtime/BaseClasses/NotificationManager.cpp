#include "Runtime/BaseClasses/NotificationManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <cstring>

NotificationManager::NotificationManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    const std::vector<MessageIdentifier*> sorted = MessageIdentifier::GetRegisteredMessages(true);
    m_Messages.reserve(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        m_Messages.push_back(*sorted[i]);
        m_Messages.back().messageID = static_cast<int>(i);
    }
    m_Receivers.resize(m_Messages.size());
    // Duplicate records of a name share its ID.
    for (MessageIdentifier* record : MessageIdentifier::GetAllRegisteredMessages())
    {
        if (record->messageName == nullptr || !record->HasOption(MessageIdentifier::kUseNotificationManager))
            continue;
        for (const MessageIdentifier& message : m_Messages)
            if (std::strcmp(message.messageName, record->messageName) == 0)
                record->messageID = message.messageID;
    }
    SetObjectNotifications(this);
}

NotificationManager::~NotificationManager()
{
    if (GetObjectNotifications() == this)
        SetObjectNotifications(nullptr);
}

template <class TransferFunction>
void NotificationManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(NotificationManager)

void NotificationManager::AddObserver(const MessageIdentifier& message, Callback callback, void* userData,
                                      Object* target)
{
    const int messageID = message.messageID;
    if (target == nullptr || callback == nullptr || messageID < 0 ||
        static_cast<size_t>(messageID) >= m_Receivers.size())
        return;
    m_Receivers[messageID].insert({target->GetInstanceID(), Receiver{callback, userData}});
}

void NotificationManager::AddObserver(const char* messageName, Callback callback, void* userData, Object* target)
{
    if (messageName == nullptr)
        return;
    for (const MessageIdentifier& message : m_Messages)
        if (std::strcmp(message.messageName, messageName) == 0)
            return AddObserver(message, callback, userData, target);
}

void NotificationManager::PostNotification(const MessageIdentifier& message, Object* object)
{
    const int messageID = message.messageID;
    if (object == nullptr || messageID < 0 || static_cast<size_t>(messageID) >= m_Receivers.size())
        return;
    ReceiverMap& receivers = m_Receivers[messageID];
    auto [first, last] = receivers.equal_range(object->GetInstanceID());
    if (first == last)
        return;
    // A receiver may register or post again; call from a copy.
    std::vector<Receiver> calls;
    for (auto it = first; it != last; ++it)
        calls.push_back(it->second);
    for (const Receiver& receiver : calls)
        receiver.callback(object, receiver.userData);
}

NotificationManager* GetNotificationManager()
{
    GameManager* manager = GetManagerFromContext(kNotificationManager);
    if (manager == nullptr || !manager->IsDerivedFrom(NotificationManager::GetClassIDStatic()))
        return nullptr;
    return static_cast<NotificationManager*>(manager);
}

void RegisterNotificationManagerClass()
{
    RegisterClassAfterBase<NotificationManager>(&RegisterGlobalGameManagerClass, false);
}

void RegisterNotificationManagerCallbacks()
{
    RegisterClassCallbacks(NotificationManager::GetClassIDStatic(), &RegisterNotificationManagerClass, nullptr,
                           nullptr);
}
