/*
 * Routes engine messages to callbacks through a table indexed by message ID. The constructor
 * copies the notification messages, uses each one's position as its ID and writes that ID back to
 * the registered records, so a record held elsewhere can be passed straight to the add, remove and
 * post functions. Those functions share the receiver table and ignore a message whose ID lies
 * outside it. Within one table entry, receivers are keyed by the target's instance ID.
 */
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
        // The ID is the position in the sorted list: three messages get 0, 1 and 2, and the same
        // number later picks the entry in m_Receivers.
        m_Messages.back().messageID = static_cast<int>(i);
    }
    m_Receivers.resize(m_Messages.size());
    // Duplicate records of a name share its ID.
    for (MessageIdentifier* record : MessageIdentifier::GetAllRegisteredMessages())
    {
        // The null test comes first because strcmp below cannot take a null name.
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
    // Another manager may have installed itself since; its registration must survive this
    // destructor.
    if (GetObjectNotifications() == this)
        SetObjectNotifications(nullptr);
}

template <class TransferFunction>
void NotificationManager::Transfer(TransferFunction& transfer)
{
    // Only the base's fields are stored: observers are callbacks and raw pointers, which mean
    // nothing in another run.
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(NotificationManager)

void NotificationManager::AddObserver(const MessageIdentifier& message, Callback callback, void* userData,
                                      Object* target)
{
    const int messageID = message.messageID;
    // A null callback is refused here, so PostNotification can call what it finds without testing
    // it.
    if (callback == nullptr || messageID < 0 || static_cast<size_t>(messageID) >= m_Receivers.size())
        return;
    // multimap::insert keeps entries of one key in insertion order.
    const int targetID = target != nullptr ? target->GetInstanceID() : 0;
    // The key is the target's ID at this moment; the entry stays under that number until
    // RemoveObserver takes it out.
    m_Receivers[messageID].insert({targetID, Receiver{callback, userData}});
}

void NotificationManager::AddObserver(const char* messageName, Callback callback, void* userData, Object* target)
{
    if (messageName == nullptr)
        return;
    // The matching copy carries the ID given in the constructor, so the overload it is handed to
    // finds it in range.
    for (const MessageIdentifier& message : m_Messages)
        if (std::strcmp(message.messageName, messageName) == 0)
            return AddObserver(message, callback, userData, target);
}

bool NotificationManager::RemoveObserver(const MessageIdentifier& message, void* userData)
{
    const int messageID = message.messageID;
    if (messageID < 0 || static_cast<size_t>(messageID) >= m_Receivers.size())
        return false;
    // Entries are ordered by target, not by user data, so the whole map is walked. If the user
    // data appears under targets 0 and -12, both entries go and the result is true.
    return std::erase_if(m_Receivers[messageID], [userData](const ReceiverMap::value_type& entry) {
               return entry.second.userData == userData;
           }) != 0;
}

void NotificationManager::PostNotification(const MessageIdentifier& message, Object* object)
{
    const int messageID = message.messageID;
    if (messageID < 0 || static_cast<size_t>(messageID) >= m_Receivers.size())
        return;
    const ReceiverMap& receivers = m_Receivers[messageID];
    // lower_bound, not find: the first entry of the key is the earliest registered.
    const int targetID = object != nullptr ? object->GetInstanceID() : 0;
    auto found = receivers.lower_bound(targetID);
    // lower_bound also stops at a larger key: with entries only for -12, a post for -14 lands on
    // -12 and must not call it.
    if (found == receivers.end() || found->first != targetID)
        return;
    // The callback may add or remove receivers, which would invalidate the entry.
    const Receiver receiver = found->second;
    receiver.callback(object, receiver.userData);
}

NotificationManager* GetNotificationManager()
{
    GameManager* manager = GetManagerFromContext(kNotificationManager);
    // The cast below is unchecked, so the class is verified first.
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
