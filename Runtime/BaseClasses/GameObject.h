#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/LabelledAllocator.h"
#include "Runtime/BaseClasses/LabelledString.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TransformHierarchyHooks.h"

#include <cstdint>
#include <vector>

struct MessageIdentifier;

// The bits of a game object's supported-message mask; -1 means stale.
enum SupportedMessageMask
{
    kHasCollisionStay = 1,
    kHasCollisionEnterExit = 2,
    kTransformChangedSupported = 8,
    kWillRenderObjectSupported = 16,
    kSupportedMessagesStale = -1,
};

// What Component::Deactivate is told.
enum DeactivateMode
{
    kNormalDeactivate = 0,
    kDeactivateKeptAcrossLevelLoad = 1,
    kDeactivateDestroyingComponent = 2,
    kDeactivateDestroyingGameObject = 3,
};

// Object::AfterLoad modes used by game objects.
constexpr int kAfterLoadDefault = 0;
constexpr int kAfterLoadActivated = 8;

namespace Tovak
{
class Component;

// The scene entity: an ordered list of components, a layer, a tag, an active flag and the
// cached OR of what its components want to be told. It owns the list, not the components.
class GameObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(GameObject, EditorExtension, 1)
    DECLARE_OBJECT_SERIALIZE()
public:
    // The class ID is stored beside the link so that queries and dispatch never resolve (or
    // load) components they do not return.
    struct ComponentPair
    {
        int32_t classID = 0;
        CachedPPtr<Component> component;

        static const char* GetTypeString() { return "pair"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    using Container = std::vector<ComponentPair, LabelledAllocator<ComponentPair>>;

    GameObject(MemoryLabel label, ObjectCreationMode mode);
    ~GameObject() override;

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void ClearAfterSerializedCopy() override;
    void SetHideFlags(int flags) override;

    // Component list.
    void AddComponentInternal(Component& component);
    // Detaches without notifying or destroying the component.
    void RemoveComponentAtIndex(int index);
    int GetComponentIndex(const Component* component);
    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[index].classID; }
    // Resolves (and for persistent components loads) the component; null when it is gone.
    Component* GetComponentPtrAtIndex(int index);
    Container& GetComponentContainer() { return m_Component; }
    Component* QueryComponentExactClassID(int classID);
    // The first component whose class is or derives from the class.
    Component* QueryComponentByClassID(int classID);
    int CountDerivedComponents(int classID) const;
    // The first component of exactly the Transform class (as QueryComponentExactClassID).
    Component* QueryTransform();
    Component* GetTransformComponent() { return QueryTransform(); }
    template <class T>
    T* QueryComponent()
    {
        return static_cast<T*>(QueryComponentByClassID(T::GetClassIDStatic()));
    }

    // Properties.
    uint32_t GetLayer() const { return m_Layer; }
    // The layer's bit; 0 for a layer beyond the 32 a mask holds (a shift by 32 or more is undefined).
    static uint32_t LayerBit(uint32_t layer) { return layer < 32 ? 1u << layer : 0u; }
    // 0 to 31; anything else is refused with an error.
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    // Not checked against the tag table.
    void SetTag(uint16_t tag);
    // No static flag is kept at run time.
    bool GetIsStatic() const { return false; }
    bool GetIsStaticBatchable() const { return false; }
    void SetIsStatic(bool) {}

    // Supported-message mask.
    int GetSupportedMessagesMask() const { return m_SupportedMessages; }
    // The mask, recomputed and stored when stale.
    int GetSupportedMessages();
    int RecomputeSupportedMessages();
    // Stale while inactive or being destroyed; tells the components only when it changed.
    void RefreshSupportedMessages();

    // Messages: every component whose stored class handles the message, the sender included.
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message)
    {
        MessageData empty;
        SendMessage(message, empty);
    }
    bool WillHandleMessage(const MessageIdentifier& message);

    // Activation.
    bool IsActive() const { return m_IsActive != 0; }
    // Stores the flag without activating anything (a clone is marked active before it wakes).
    void SetActiveFlag(bool active) { m_IsActive = active ? 1 : 0; }
    void Activate();
    void Deactivate(int mode);
    // The whole Transform hierarchy below, children before parents, whatever the previous state.
    void SetActiveRecursively(bool state);
    void WillDestroyGameObject();
    bool IsDestroying() const { return m_IsDestroying != 0; }
    void UpdateActiveListMembership();
    LinkedListElement<GameObject>& GetActiveListNode() { return m_ActiveGONode; }

private:
    void ActivateAwakeRecursively(bool state, int depth, HierarchyWalkBudget& budget);
    void SetActiveFlagRecursively(bool state, int depth, HierarchyWalkBudget& budget);
    // On reading: an entry whose stored class is neither the component's class nor a base of it
    // is dropped with an error; the others take the component's real class.
    void RefuseMismatchedComponentEntries();
    void CollectChildren(std::vector<GameObject*>& children);
    Component* QueryTransformAndRemember();
    // A listed component. The entry is kept as a pointer only once the component is known to be
    // this game object's (or no game object's): an entry for another owner's component (a damaged
    // file listing it twice) stays an instance ID, which finds nothing once that owner has freed
    // the component.
    Component* ResolveListed(ComponentPair& pair);
    Component* ResolveListedSlow(ComponentPair& pair);
    bool NamesAnotherGameObject(const Component& component) const;
    void ForgetTransform() { m_TransformIndex = kNoTransformIndex; }

    static constexpr int kTransformClassIDValue = 4;
    static constexpr uint32_t kNoTransformIndex = ~0u;

    Container m_Component;
    // QueryTransform's last answer: the entry it was found at and the link that entry held. It
    // holds while that entry still links the same object under the Transform class, so edits of
    // the list from outside, which move or replace entries, cannot leave it wrong; the list's
    // own edits forget it as well.
    uint32_t m_TransformIndex = kNoTransformIndex;
    TaggedObjectSlot m_TransformSlot = 0;
    uint32_t m_Layer;
    uint16_t m_Tag;
    uint8_t m_IsActive;
    uint8_t m_IsDestroying;
    int m_SupportedMessages;
    LabelledString m_Name;
    LinkedListElement<GameObject> m_ActiveGONode;
};

// Base of everything attached to a game object.
class Component : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Component, EditorExtension, 2)
    DECLARE_OBJECT_SERIALIZE()
public:
    Component(MemoryLabel label, ObjectCreationMode mode);
    // Posts OnDestroyedComponent for this component.
    ~Component() override;

    void CheckConsistency() override;
    // The game object's name, or the class name when detached.
    const char* GetName() const override;
    void SetName(const char* name) override;
    void ClearAfterSerializedCopy() override;

    // SupportedMessageMask bits this component wants.
    virtual int GetSupportedMessages();
    virtual void SupportedMessagesDidChange(int mask);
    // Right before the component (or its game object) is destroyed.
    virtual void WillDestroy();
    // The game object is being deactivated; mode is a DeactivateMode.
    virtual void Deactivate(int mode);

    // Resolved (a persistent game object is loaded); null when detached.
    GameObject* GetGameObject()
    {
        if (!m_GameObject.IsResolved()) [[unlikely]]
            return ResolveGameObjectLink();
        return static_cast<GameObject*>(reinterpret_cast<Object*>(m_GameObject.GetSlot()));
    }
    int GetGameObjectInstanceID() const { return m_GameObject.GetInstanceID(); }
    // The game object exists and is active.
    bool IsActive();
    // To the game object's components; nothing when detached.
    void SendMessage(const MessageIdentifier& message, MessageData& data);

    // Only for the game object's own list maintenance.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = CachedPPtr<GameObject>(gameObject); }

private:
    // A link still held as an instance ID. It is kept as a pointer only when the game object
    // lists the component: one that does not (a damaged file, a copy's data read back) frees its
    // own components without this one, whose kept pointer would then name freed memory.
    GameObject* ResolveGameObjectLink();

    CachedPPtr<GameObject> m_GameObject;
};

inline Component* GameObject::ResolveListed(ComponentPair& pair)
{
    if (pair.component.IsResolved()) [[likely]]
        return static_cast<Component*>(reinterpret_cast<Object*>(pair.component.GetSlot()));
    return ResolveListedSlow(pair);
}

// Scripts and the engine ask for the Transform more than for any other component: the kept
// answer costs a bounds test and two comparisons.
inline Component* GameObject::QueryTransform()
{
    if (m_TransformIndex < m_Component.size())
    {
        const ComponentPair& pair = m_Component[m_TransformIndex];
        if (pair.component.GetSlot() == m_TransformSlot && pair.classID == kTransformClassIDValue)
            return static_cast<Component*>(reinterpret_cast<Object*>(m_TransformSlot));
    }
    return QueryTransformAndRemember();
}

// The game objects that are active: tagged (m_Tag not 0) first, untagged second.
struct ActiveGameObjectLists
{
    LinkedList<GameObject> tagged;
    LinkedList<GameObject> untagged;
};
ActiveGameObjectLists& GetActiveGameObjectLists();

} // namespace Tovak

using Tovak::ActiveGameObjectLists;
using Tovak::Component;
using Tovak::GameObject;
using Tovak::GetActiveGameObjectLists;

void SendMessageToComponent(Component& component, const MessageIdentifier& message, MessageData& data);

void RegisterGameObjectClass();
void RegisterComponentClass();
void RegisterGameObjectCallbacks();
void RegisterComponentCallbacks();
