/*
 * Keeps both halves of the link between a scene entity and its attached parts: an ordered list of
 * class ID and link pairs on one side, a back link on the other. Queries, dispatch, activation and
 * teardown walk that list and resolve entries through ResolveListed, which keeps a direct pointer
 * only where the ownership on both sides allows it. Adding, removing, loading and checking
 * components refresh the cached message mask, which stays stale while the object is inactive or
 * being destroyed. The active flag is set before components are woken or put to sleep, and the tag
 * then picks which active list the object sits in.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/GameObjectUtilityHooks.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/InvalidObjectList.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/TransformHierarchyHooks.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
const char* const kGameObjectSourceFile = "Runtime/BaseClasses/GameObject";
// Ownership links (m_Component, m_GameObject): hidden, strong, and left out of link-less copies.
constexpr int kOwnershipLinkMetaFlags = 0x10041;
// Component's number repeats the one in its class declaration, and the Transform's is tied to the
// header's copy by the static_assert in QueryTransformAndRemember. Changing one place alone breaks
// the class tests or the build.
constexpr int kComponentClassID = 2;
constexpr int kTransformClassID = 4;
constexpr int kBehaviourClassID = 8;
constexpr int kBrokenComponentHideFlags = 13;
// The same bound as in LayerBit: a layer is a bit position in a 32-bit mask, so 31 is the highest.
constexpr uint32_t kLayerCount = 32;
} // namespace

namespace Tovak
{

// ---------------------------------------------------------------------------------------------
// GameObject

template <class TransferFunction>
void GameObject::ComponentPair::Transfer(TransferFunction& transfer)
{
    // The names "first" and "second" go with the type string "pair" and are part of the serialized
    // format.
    transfer.TransferSInt32(classID, "first");
    // On disk the link is a plain persistent pointer; in memory it is the cached slot.
    const int before = component.GetInstanceID();
    PPtr<Component> link = PPtr<Component>::FromInstanceID(before);
    transfer.Transfer(link, "second");
    // The slot is written back on reading, or when the transfer itself changed the ID. A plain
    // write therefore leaves an already resolved pointer in place instead of turning it back into
    // an ID.
    if (transfer.IsReading() || link.GetInstanceID() != before)
        component.SetInstanceID(link.GetInstanceID());
}

// The mask starts at 0, which counts as a computed value and not as stale (-1), so
// GetSupportedMessages answers 0 until AfterLoad or a list edit refreshes it.
GameObject::GameObject(MemoryLabel label, ObjectCreationMode mode)
    : EditorExtension(label, mode),
      m_Component(LabelledAllocator<ComponentPair>(kMemBaseObject)),
      m_Layer(0),
      m_Tag(0),
      m_IsActive(0),
      m_IsDestroying(0),
      m_SupportedMessages(0),
      m_Name(LabelledAllocator<char>(kMemSTL)),
      m_ActiveGONode(this)
{
}

// The listed components are not destroyed here, since the list does not own them. The node must
// leave its active list, or that list would keep pointing into freed memory.
GameObject::~GameObject()
{
    m_ActiveGONode.RemoveFromList();
}

// The order and names of these transfers define the stored layout.
template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if (!(transfer.GetFlags() & kIgnoreOwnershipLinks))
        transfer.Transfer(m_Component, "m_Component", kOwnershipLinkMetaFlags);
    // Reading may have replaced the entries, so the remembered index could point at something
    // else. After a write this costs no more than one new search.
    ForgetTransform();
    transfer.TransferUInt32(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
}

IMPLEMENT_OBJECT_SERIALIZE(GameObject)

void GameObject::AfterLoad(int mode)
{
    // Neither kAfterLoadDefault (0) nor kAfterLoadActivated (8) has the lowest bit set, so those
    // two modes skip the check.
    if (mode & 1)
        RefuseMismatchedComponentEntries();
    // Runs after the mismatched entries are gone, because it resolves the listed components and
    // asks them for their bits.
    RefreshSupportedMessages();
    UpdateActiveListMembership();
}

// Walks by index and steps forward only past entries that stay, as an erase moves the next entry
// into the current position.
void GameObject::RefuseMismatchedComponentEntries()
{
    for (size_t i = 0; i < m_Component.size();)
    {
        // In memory only: the check must not load further objects.
        Object* object = FindObjectByInstanceId(m_Component[i].component.GetInstanceID());
        const int storedClassID = m_Component[i].classID;
        if (object == nullptr)
        {
            // Not in memory yet, so its class cannot be compared. The entry stays as stored, and
            // the queries and SendMessage test the real class once they have resolved it.
            ++i;
            continue;
        }
        if (object->IsDerivedFrom(kComponentClassID) && object->IsDerivedFrom(storedClassID))
        {
            // A stored base class is narrowed to the real one. An entry stored as 8 whose object
            // derives from class 8 gets the object's own ID, which exact-class queries and message
            // dispatch depend on.
            m_Component[i].classID = object->GetClassID();
            ++i;
            continue;
        }
        const std::string text =
            FormatString("Game object '%s' lists a component as %s, but it is a %s; the entry is dropped.", GetName(),
                         Object::ClassIDToString(storedClassID).c_str(), Object::ClassName(*object).c_str());
        LogMessage(text.c_str(), 0, kGameObjectSourceFile, 0, kLogModeError, GetInstanceID());
        m_Component.erase(m_Component.begin() + static_cast<ptrdiff_t>(i));
        ForgetTransform();
    }
}

void GameObject::ResetDefaults()
{
    m_Layer = static_cast<uint32_t>(GetDefaultLayer());
    m_Tag = 0;
}

// A null name is stored as an empty one.
void GameObject::SetName(const char* name)
{
    m_Name.assign(name != nullptr ? name : "");
}

// The copied entries are dropped so that the copy starts without components and does not list
// those of its source.
void GameObject::ClearAfterSerializedCopy()
{
    Super::ClearAfterSerializedCopy();
    m_Component.clear();
    ForgetTransform();
}

// Components carry the same hide flags as their game object: changes are pushed to them here, and
// AddComponentInternal hands the current flags to a new one.
void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = ResolveListed(m_Component[i]))
            component->SetHideFlags(flags);
}

// The component must not be listed yet, as no search for an existing entry is made. It is listed
// and linked back before AfterLoad, so it can reach its game object while waking. The message
// follows, so the new component can receive it too, and the mask is refreshed last to include its
// bits.
void GameObject::AddComponentInternal(Component& component)
{
    ComponentPair pair;
    pair.classID = component.GetClassID();
    pair.component = CachedPPtr<Component>(&component);
    m_Component.push_back(pair);
    component.SetHideFlags(GetHideFlags());
    component.SetGameObjectInternal(this);
    component.AfterLoad(IsActive() ? kAfterLoadActivated : kAfterLoadDefault);
    MessageData data = MessageData::Pointer(&component, kComponentClassID);
    SendMessage(kOnDidAddComponent, data);
    RefreshSupportedMessages();
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Component.size())
        return;
    // Resolved before the erase, because the entry holds the link needed to clear the component's
    // own back link.
    Component* component = ResolveListed(m_Component[index]);
    m_Component.erase(m_Component.begin() + index);
    ForgetTransform();
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    RefreshSupportedMessages();
}

// Compares pointers or instance IDs without resolving, so a search loads nothing. Null and
// unlisted components give -1.
int GameObject::GetComponentIndex(const Component* component)
{
    if (component == nullptr)
        return -1;
    const int instanceID = component->GetInstanceID();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const CachedPPtr<Component>& link = m_Component[i].component;
        // An unresolved link names the component by ID; resolving it would give the same object.
        if (link.IsResolved() ? reinterpret_cast<const Component*>(link.GetSlot()) == component
                              : link.GetInstanceID() == instanceID)
            return static_cast<int>(i);
    }
    return -1;
}

// The index is not checked here, so it must be from 0 to GetComponentCount() - 1.
Component* GameObject::GetComponentPtrAtIndex(int index)
{
    return ResolveListed(m_Component[index]);
}

// The stored class picks the candidates without loading; the answer is checked against the
// object itself, so that a damaged entry never hands out an object of another class.
Component* GameObject::QueryComponentExactClassID(int classID)
{
    // The Transform takes the remembered route; its fallback search makes the same two tests of
    // stored and real class.
    if (classID == kTransformClassID)
        return QueryTransform();
    for (ComponentPair& pair : m_Component)
        if (pair.classID == classID)
            if (Component* component = ResolveListed(pair); component != nullptr && component->GetClassID() == classID)
                return component;
    return nullptr;
}

// The stored class filters first, without loading, and the object's real class then confirms. With
// several matches, list order decides.
Component* GameObject::QueryComponentByClassID(int classID)
{
    for (ComponentPair& pair : m_Component)
        if (Object::IsClassDerivedFrom(pair.classID, classID))
            if (Component* component = ResolveListed(pair); component != nullptr && component->IsDerivedFrom(classID))
                return component;
    return nullptr;
}

// Counts by stored class alone and loads nothing, so an entry whose component turns out to be gone
// still counts, although the queries would pass over it.
int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    for (const ComponentPair& pair : m_Component)
        if (Object::IsClassDerivedFrom(pair.classID, classID))
            ++count;
    return count;
}

// The slow path of QueryTransform: forgets the old answer, searches the list and remembers the
// entry found, if it can be trusted to stay valid.
Component* GameObject::QueryTransformAndRemember()
{
    static_assert(kTransformClassIDValue == kTransformClassID);
    ForgetTransform();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].classID != kTransformClassID)
            continue;
        Component* component = ResolveListed(m_Component[i]);
        // Resolving may load the component, whose loading may edit this list: the entry is
        // looked up again before it is remembered.
        if (component == nullptr || component->GetClassID() != kTransformClassID)
            continue;
        // The slot test also fails for an entry that ResolveListed left as an instance ID. Another
        // owner's Transform is therefore returned but not remembered, and the next query searches
        // again.
        if (i < m_Component.size() && m_Component[i].component.GetSlot() == reinterpret_cast<TaggedObjectSlot>(static_cast<Object*>(component)))
        {
            m_TransformIndex = static_cast<uint32_t>(i);
            m_TransformSlot = m_Component[i].component.GetSlot();
        }
        return component;
    }
    return nullptr;
}

void GameObject::SetLayer(uint32_t layer)
{
    // The value is unsigned, so a -1 passed in arrives as 4294967295 and is refused just like 32.
    if (layer >= kLayerCount)
    {
        LogMessage("A game object can only be in one layer. The layer needs to be in the range [0...31]", 0,
                   kGameObjectSourceFile, 528, kLogModeError);
        return;
    }
    m_Layer = layer;
    SendMessage(kOnLayersChanged);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    // The tag decides between the tagged and untagged list, so the move is made before the
    // components hear of the change.
    UpdateActiveListMembership();
    SendMessage(kOnLayersChanged);
}

// Works while inactive too: a stale mask is computed on demand, and the result is kept until the
// next refresh.
int GameObject::GetSupportedMessages()
{
    if (m_SupportedMessages == kSupportedMessagesStale)
        RecomputeSupportedMessages();
    return m_SupportedMessages;
}

// ORs the components' wishes: one wanting 1 and another wanting 8 give 9. An empty list gives 0,
// which is a valid mask.
int GameObject::RecomputeSupportedMessages()
{
    int mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = ResolveListed(m_Component[i]))
            mask |= component->GetSupportedMessages();
    m_SupportedMessages = mask;
    return mask;
}

void GameObject::RefreshSupportedMessages()
{
    // Saved before the stale mark overwrites it. If the mask was still stale, -1 differs from any
    // combination of the named bits, so the components are told even when their wishes have not
    // changed.
    const int previous = m_SupportedMessages;
    m_SupportedMessages = kSupportedMessagesStale;
    // The mask is left stale on purpose: nobody is told now, and a later refresh or
    // GetSupportedMessages computes it.
    if (IsDestroying() || !IsActive())
        return;
    const int mask = RecomputeSupportedMessages();
    if (mask == previous)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = ResolveListed(m_Component[i]))
            component->SupportedMessagesDidChange(mask);
}

void GameObject::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    const int messageID = message.messageID;
    // The row for this message is fetched once, so an entry that does not handle it is skipped by
    // its stored class without being resolved.
    const MessageHandler::MessageRow row = handler.GetMessageRow(messageID);
    // By index with the count re-read: a receiver may add components.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (!row.Test(m_Component[i].classID))
            continue;
        // The handler casts to the class it is given: that must be the object's own.
        Component* component = ResolveListed(m_Component[i]);
        if (component == nullptr)
            continue;
        const int classID = component->GetClassID();
        // When the real class equals the stored one, the test above already covers it. Otherwise
        // the real class must pass the same test before the handler is called with it.
        if (classID == m_Component[i].classID || row.Test(classID))
            handler.HandleMessage(classID, component, messageID, data);
    }
}

// Stops at the first component that agrees. Supporting the message is not enough: the handler is
// also asked about that particular component.
bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    const MessageHandler& handler = GetMessageHandler();
    const int messageID = message.messageID;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (!handler.IsSupported(m_Component[i].classID, messageID))
            continue;
        Component* component = ResolveListed(m_Component[i]);
        if (component == nullptr)
            continue;
        const int classID = component->GetClassID();
        // Support is tested again with the real class, since the stored class that passed above
        // may differ from it.
        if (handler.IsSupported(classID, messageID) && handler.WillHandleMessage(classID, component, messageID))
            return true;
    }
    return false;
}

// Repairs the list in passes: drop entries that cannot be loaded, load the rest, check each owner,
// then make sure there is a Transform. The cheap pass comes first, so loading is tried only for
// components that are in memory or available.
void GameObject::CheckConsistency()
{
    const int instanceID = GetInstanceID();

    // Pairs whose component is neither in memory nor loadable, without loading anything.
    for (size_t i = 0; i < m_Component.size();)
    {
        const int componentID = m_Component[i].component.GetInstanceID();
        if (FindObjectByInstanceId(componentID) == nullptr && !IsObjectAvailableForInstanceId(componentID))
        {
            const std::string text =
                FormatString("Component %s could not be loaded when loading game object. Cleaning up!",
                             Object::ClassIDToString(m_Component[i].classID).c_str());
            LogMessage(text.c_str(), 0, kGameObjectSourceFile, 450, kLogModeError, instanceID);
            m_Component.erase(m_Component.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        ++i;
    }

    // Loads the whole list before any owner is judged, so the next pass works on components that
    // are already in memory.
    for (size_t i = 0; i < m_Component.size(); ++i)
        m_Component[i].component.Resolve();

    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].component.Resolve();
        if (component == nullptr)
        {
            LogMessageString("Failed to load component (" + Object::ClassIDToString(m_Component[i].classID) +
                                 ")! Removing it!",
                             0, kGameObjectSourceFile, 495, kLogModeError, instanceID);
            m_Component.erase(m_Component.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        // The common case: the component names this game object, compared by ID alone.
        if (component->GetGameObjectInstanceID() == instanceID)
        {
            ++i;
            continue;
        }
        if (component->GetGameObject() == nullptr)
        {
            LogMessageString("Component (" + Object::ClassName(*component) +
                                 ") has a broken GameObject reference. Fixing!",
                             0, kGameObjectSourceFile, 484, kLogModeError, instanceID);
            // The component names no game object, or one that cannot be resolved, so this one
            // adopts it and the entry stays.
            component->SetGameObjectInternal(this);
            ++i;
            continue;
        }
        // It belongs to another game object.
        LogMessageString("Failed to load component (" + Object::ClassName(*component) + ")! Removing it!", 0,
                         kGameObjectSourceFile, 489, kLogModeError, instanceID);
        component->SetHideFlags(kBrokenComponentHideFlags);
        // Only this entry goes; the component's link to its other game object is left as it is.
        m_Component.erase(m_Component.begin() + static_cast<ptrdiff_t>(i));
    }

    int transforms = 0;
    for (const ComponentPair& pair : m_Component)
        if (pair.classID == kTransformClassID)
            ++transforms;
    if (transforms == 0)
    {
        LogMessage("Transform component could not be found on game object. Adding one!", 0, kGameObjectSourceFile,
                   512, kLogModeError, instanceID);
        // Without registered hooks nothing is added, and the object continues without a Transform.
        if (GameObjectUtilityHooks* utilities = GetGameObjectUtilityHooks())
            utilities->AddComponentUnchecked(*this, kTransformClassID, nullptr, nullptr);
    }

    // The erases above bypass RemoveComponentAtIndex, so the mask is brought up to date here.
    RefreshSupportedMessages();
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    // An object stored in an asset stays inactive; the attempt is logged with its name.
    if (IsPersistent())
    {
        const std::string text = FormatString("GameObjects stored in assets can not be made active! (%s)", GetName());
        LogMessage(text.c_str(), 0, kGameObjectSourceFile, 376, kLogModeError, GetInstanceID());
        return;
    }
    // Set before the loop, so that a component asking IsActive while it wakes already gets true.
    m_IsActive = 1;
    // A component may add components while it wakes, so the count is re-read.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // Another owner's component (a damaged file lists it twice) is woken by that owner.
        Component* component = ResolveListed(m_Component[i]);
        if (component == nullptr || NamesAnotherGameObject(*component))
            continue;
        // Replaces a back link still held as an ID with a direct pointer before the component runs
        // its own code.
        component->SetGameObjectInternal(this);
        component->AfterLoad(kAfterLoadActivated);
    }
    UpdateActiveListMembership();
}

void GameObject::Deactivate(int mode)
{
    if (!IsActive())
        return;
    // Cleared first, so components see an inactive game object while they are deactivated. A
    // second call then returns at the test above.
    m_IsActive = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = ResolveListed(m_Component[i]))
            component->Deactivate(mode);
    m_ActiveGONode.RemoveFromList();
}

void GameObject::SetActiveRecursively(bool state)
{
    // Every flag first, so that a component woken below sees the whole hierarchy in its state.
    HierarchyWalkBudget flagBudget;
    // The two walks use separate budgets, so the second starts fresh and does not continue the
    // count of the first.
    SetActiveFlagRecursively(state, 0, flagBudget);
    HierarchyWalkBudget awakeBudget;
    ActivateAwakeRecursively(state, 0, awakeBudget);
}

// Appends the child game objects to a separate vector. The recursive walks use this snapshot, so
// changes to the hierarchy made while components wake do not disturb the loop over it.
void GameObject::CollectChildren(std::vector<GameObject*>& children)
{
    TransformHierarchyHooks* hierarchy = GetTransformHierarchyHooks();
    if (hierarchy == nullptr)
        return;
    // The hierarchy checks the component's real class itself.
    Component* transform = nullptr;
    // Goes on past Transform entries that do not resolve and stops at the first one that does.
    for (size_t i = 0; i < m_Component.size() && transform == nullptr; ++i)
        if (m_Component[i].classID == kTransformClassID)
            transform = ResolveListed(m_Component[i]);
    if (transform == nullptr)
        return;
    std::vector<Component*> transforms;
    hierarchy->GetChildren(*transform, transforms);
    for (Component* child : transforms)
        if (child != nullptr)
            if (GameObject* gameObject = child->GetGameObject())
                children.push_back(gameObject);
}

// Only stores flags and wakes nothing. The starting object is at depth 0 and is not charged to the
// budget; a child that is refused is skipped together with everything below it.
void GameObject::SetActiveFlagRecursively(bool state, int depth, HierarchyWalkBudget& budget)
{
    std::vector<GameObject*> children;
    CollectChildren(children);
    for (GameObject* child : children)
        if (budget.Enter(depth + 1))
            child->SetActiveFlagRecursively(state, depth + 1, budget);
    m_IsActive = state ? 1 : 0;
}

// The previous flag is not consulted, as the first walk has already overwritten it. Components of
// objects that were active before thus receive AfterLoad again.
void GameObject::ActivateAwakeRecursively(bool state, int depth, HierarchyWalkBudget& budget)
{
    std::vector<GameObject*> children;
    CollectChildren(children);
    for (GameObject* child : children)
        if (budget.Enter(depth + 1))
            child->ActivateAwakeRecursively(state, depth + 1, budget);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = ResolveListed(m_Component[i]);
        // Another owner's component is left alone in both directions: it is neither woken nor
        // deactivated from here.
        if (component == nullptr || NamesAnotherGameObject(*component))
            continue;
        if (state)
        {
            component->SetGameObjectInternal(this);
            component->AfterLoad(kAfterLoadActivated);
        }
        else
        {
            component->Deactivate(kNormalDeactivate);
        }
    }
    if (state)
        UpdateActiveListMembership();
    else
        m_ActiveGONode.RemoveFromList();
}

void GameObject::WillDestroyGameObject()
{
    // Set before Deactivate, so that a refresh triggered by a component on the way down stops at
    // the stale mark and computes nothing.
    m_IsDestroying = 1;
    Deactivate(kDeactivateDestroyingGameObject);
    // Runs for inactive objects too: Deactivate returns early for them, but their components must
    // still hear WillDestroy.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = ResolveListed(m_Component[i]))
            component->WillDestroy();
}

// Always unlinks first and then links by the current state, so one call covers activation,
// deactivation and a change of tag. An active object whose tag goes from 0 to 5 moves from the
// untagged to the tagged list.
void GameObject::UpdateActiveListMembership()
{
    m_ActiveGONode.RemoveFromList();
    if (!IsActive())
        return;
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    (m_Tag != 0 ? lists.tagged : lists.untagged).PushBack(m_ActiveGONode);
}

// The lists are built on first use, so they do not depend on the order in which static objects are
// initialised.
ActiveGameObjectLists& GetActiveGameObjectLists()
{
    static ActiveGameObjectLists lists;
    return lists;
}

// ---------------------------------------------------------------------------------------------
// Component

Component::Component(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode)
{
}

// Derived destructors have already run here, so receivers can treat the pointer as an identity or
// a plain Component, but no longer as its full class.
Component::~Component()
{
    if (NotificationManager* notifications = GetNotificationManager())
        notifications->PostNotification(kOnDestroyedComponent, this);
}

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Mirrors the test in GameObject::Transfer: a copy without ownership links lacks both the list
    // and the back link, never just one of them.
    if (transfer.GetFlags() & kIgnoreOwnershipLinks)
        return;
    const int before = m_GameObject.GetInstanceID();
    PPtr<GameObject> link = PPtr<GameObject>::FromInstanceID(before);
    transfer.Transfer(link, "m_GameObject", kOwnershipLinkMetaFlags);
    // As in ComponentPair::Transfer, a plain write leaves a resolved pointer untouched.
    if (transfer.IsReading() || link.GetInstanceID() != before)
        m_GameObject.SetInstanceID(link.GetInstanceID());
}

IMPLEMENT_OBJECT_SERIALIZE(Component)

const char* Component::GetName() const
{
    // Resolving only caches the pointer in the slot.
    GameObject* gameObject = const_cast<Component*>(this)->GetGameObject();
    return gameObject != nullptr ? gameObject->GetName() : Object::ClassName(*this).c_str();
}

// Renames the whole game object, and so every component on it. A detached component has no name of
// its own to change.
void Component::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObject())
        gameObject->SetName(name);
}

// The copy starts detached and must be added to a game object before GetGameObject returns one.
void Component::ClearAfterSerializedCopy()
{
    Super::ClearAfterSerializedCopy();
    m_GameObject = CachedPPtr<GameObject>();
}

// 0 adds no bits to the game object's mask, so a component must override this to be counted in it.
int Component::GetSupportedMessages()
{
    return 0;
}

void Component::SupportedMessagesDidChange(int)
{
}

void Component::WillDestroy()
{
}

void Component::Deactivate(int)
{
}

bool Component::IsActive()
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActive();
}

void Component::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = GetGameObject())
        gameObject->SendMessage(message, data);
}

// Resolves a copy of the slot, so the entry changes only through the decisions below. The class is
// checked before the cast, because an instance ID could name an object that is not a component.
Component* GameObject::ResolveListedSlow(ComponentPair& pair)
{
    TaggedObjectSlot slot = pair.component.GetSlot();
    Object* object = ResolveTaggedInstanceIdSlow(slot);
    if (object == nullptr || !object->IsDerivedFrom(kComponentClassID))
    {
        // The link is emptied, but the entry and its class ID stay. Callers are looping by index,
        // and an erase here would shift the entries under them.
        pair.component = CachedPPtr<Component>();
        return nullptr;
    }
    Component* component = static_cast<Component*>(object);
    // For another owner's component the pointer is handed out but not stored, so each later access
    // looks it up again by ID.
    if (!NamesAnotherGameObject(*component))
        pair.component = CachedPPtr<Component>(component);
    return component;
}

// Compares IDs, so nothing is loaded. An owner of 0 means no game object and does not count as
// another one, which lets Activate take over such a component.
bool GameObject::NamesAnotherGameObject(const Component& component) const
{
    const int owner = component.GetGameObjectInstanceID();
    return owner != 0 && owner != GetInstanceID();
}

// The counterpart of ResolveListedSlow, seen from the component: the pointer is kept only when the
// game object lists this component in return.
GameObject* Component::ResolveGameObjectLink()
{
    TaggedObjectSlot slot = m_GameObject.GetSlot();
    Object* object = ResolveTaggedInstanceIdSlow(slot);
    if (object == nullptr || !object->IsDerivedFrom(GameObject::GetClassIDStatic()))
    {
        m_GameObject = CachedPPtr<GameObject>();
        return nullptr;
    }
    GameObject* gameObject = static_cast<GameObject*>(object);
    const int instanceID = GetInstanceID();
    // If no entry matches, the game object is still returned while the link stays an ID, so the
    // next call resolves it again.
    for (const GameObject::ComponentPair& pair : gameObject->GetComponentContainer())
        if (pair.component.GetInstanceID() == instanceID)
        {
            m_GameObject = CachedPPtr<GameObject>(gameObject);
            break;
        }
    return gameObject;
}

// Looks at the link from the component's side: a game object that does not list it gets it added,
// and a component without one is reported unless its class may stand alone.
void Component::CheckConsistency()
{
    if (GameObject* gameObject = GetGameObject())
    {
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (gameObject->GetComponentPtrAtIndex(i) == this)
                return;
        const std::string text = FormatString("CheckConsistency: GameObject does not reference component %s. Fixing.",
                                              Object::ClassName(*this).c_str());
        LogMessage(text.c_str(), 0, kGameObjectSourceFile, 912, kLogModeError, gameObject->GetInstanceID());
        // This is a full add: the component also gets the hide flags, AfterLoad and the
        // added-component message.
        gameObject->AddComponentInternal(*this);
    }
    // Behaviours may exist without a game object, so they are never reported as invalid.
    if (IsDerivedFrom(kBehaviourClassID))
        return;
    if (GetGameObject() != nullptr)
        return;
    AddInvalidObject(GetInvalidObjectList(), GetInstanceID(), "GameObject pointer is invalid");
}

} // namespace Tovak

// Reaches this one component without walking a list. The object's real class is used, so no stored
// class needs checking, and an unsupported message is silently dropped.
void SendMessageToComponent(Component& component, const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    const int classID = component.GetClassID();
    if (handler.IsSupported(classID, message.messageID))
        handler.HandleMessage(classID, &component, message.messageID, data);
}

void RegisterGameObjectClass()
{
    // The base's register function is passed along so that EditorExtension can be registered
    // before the class that derives from it.
    RegisterClassAfterBase<GameObject>(&RegisterEditorExtensionClass, false);
}

void RegisterComponentClass()
{
    RegisterClassAfterBase<Component>(&RegisterEditorExtensionClass, false);
}

// Hands over a pointer to the register function and does not call it here.
void RegisterGameObjectCallbacks()
{
    RegisterClassCallbacks(GameObject::GetClassIDStatic(), &RegisterGameObjectClass, nullptr, nullptr);
}

void RegisterComponentCallbacks()
{
    RegisterClassCallbacks(Component::GetClassIDStatic(), &RegisterComponentClass, nullptr, nullptr);
}
