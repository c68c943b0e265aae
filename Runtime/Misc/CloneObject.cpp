/*
 * Deep-copies an object, or a whole game object hierarchy, by first creating empty clones and then
 * streaming each source's serialized fields into its clone. The TempRemapTable is the shared
 * state: it pairs source and clone instance IDs, and every later step walks it or looks IDs up in
 * it. CloneObjectImpl fills the table, copies the fields and redirects references. CloneObject and
 * CloneAndPlace then rename or place the result. AwakeClones must come last, because its hooks
 * expect names, placement and fields to be final.
 */
#include "Runtime/Misc/CloneObject.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectCasts.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/TempRemapTable.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Serialize/AfterLoadQueue.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <string>

namespace
{
// Object::AfterLoad mode of a clone.
constexpr int kAfterLoadCloned = 4;
constexpr size_t kReservedPairs = 64;

// Takes only a component whose class is exactly Transform, which is what makes the downcast valid.
// The result is null when the game object has none.
Transform* ExactTransformOf(Tovak::GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.QueryComponentExactClassID(Transform::GetClassIDStatic()));
}

void RenameClone(Object& clone)
{
    // The clone's own name is read, so this must run after the fields were copied. "Enemy" becomes
    // "Enemy(Clone)", and cloning that clone gives "Enemy(Clone)(Clone)".
    const std::string name = std::string(clone.GetName()) + "(Clone)";
    clone.SetName(name.c_str());
}

void CollectAndProduceClonedObjects(Object& source, TempRemapTable& table)
{
    table.reserve(kReservedPairs);
    if (Tovak::GameObject* gameObject = GetGameObjectOfObject(&source))
    {
        // The returned Transform is not needed here, since the table already holds the pairs of
        // everything that was produced.
        CloneGameObjectHierarchy(*gameObject, ExactTransformOf(*gameObject), table);
    }
    else
    {
        // With no game object to start from, the set is this one object. If it cannot be created
        // the table stays empty, and the final lookup in CloneObjectImpl yields null.
        Object* clone = ProduceClone(source);
        if (clone != nullptr)
            table.insert(source.GetInstanceID(), clone->GetInstanceID());
    }
    // Sorted once after the last insert and before any lookup by source ID, so pairs must not be
    // added after this point.
    table.sort();
}
} // namespace

Tovak::GameObject* GetGameObjectOfObject(Object* object)
{
    // A component is tried first and answers with its owner, so cloning any component starts from
    // the game object that holds it.
    if (Tovak::Component* component = CastToComponent(object))
        return component->GetGameObject();
    return CastToGameObject(object);
}

Object* ProduceClone(Object& source)
{
    Object* clone = CreateObjectOfClass(source.GetClassID(), 0, kMemBaseObject, kCreateObjectDefault);
    if (Tovak::Component* behaviour = CastToMonoBehaviour(clone))
    {
        // The managed instance must exist before the fields arrive.
        ScriptingHost& host = GetScriptingHost();
        // The cast relies on the clone having the source's class: if the clone is a script
        // component, the source is one too.
        host.SetScript(*behaviour, host.GetScript(*static_cast<Tovak::Component*>(&source)));
    }
    return clone;
}

// Recurses once per Transform level, parents before children. Each call adds its own game object
// and components to the table before it descends.
Transform* CloneGameObjectHierarchy(Tovak::GameObject& gameObject, Transform* transform, TempRemapTable& table)
{
    Object* made = CreateObjectOfClass(Tovak::GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    Tovak::GameObject* clone = CastToGameObject(made);
    if (clone == nullptr)
        return nullptr;
    table.insert(gameObject.GetInstanceID(), clone->GetInstanceID());

    Tovak::GameObject::Container& components = clone->GetComponentContainer();
    components.reserve(static_cast<size_t>(gameObject.GetComponentCount()));
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Tovak::Component* component = gameObject.GetComponentPtrAtIndex(i);
        // Empty slots and components that cannot be created are left out, so the clone may hold
        // fewer components than the source.
        if (component == nullptr)
            continue;
        Tovak::Component* componentClone = CastToComponent(ProduceClone(*component));
        if (componentClone == nullptr)
            continue;
        Tovak::GameObject::ComponentPair pair;
        // The class ID comes from the source's slot, so the pair matches the original entry.
        pair.classID = gameObject.GetComponentClassIDAtIndex(i);
        pair.component = CachedPPtr<Tovak::Component>(componentClone);
        components.push_back(pair);
        componentClone->SetGameObjectInternal(clone);
        table.insert(component->GetInstanceID(), componentClone->GetInstanceID());
    }

    // A null return does not mean nothing was made: the game object and its components are already
    // in the table by now.
    if (transform == nullptr)
        return nullptr;
    // Found only because the component loop has already filled the clone's container, so this
    // cannot move above it.
    Transform* cloneTransform = ExactTransformOf(*clone);
    if (cloneTransform != nullptr)
        cloneTransform->GetChildrenInternal().reserve(static_cast<size_t>(transform->GetChildrenCount()));
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        Tovak::GameObject* childObject = child != nullptr ? child->GetGameObject() : nullptr;
        if (childObject == nullptr)
            continue;
        Transform* childClone = CloneGameObjectHierarchy(*childObject, child, table);
        // Linked directly: the clone's fields are not read yet, so nothing may be told it moved.
        if (childClone != nullptr && cloneTransform != nullptr)
        {
            childClone->SetParentInternal(cloneTransform);
            cloneTransform->GetChildrenInternal().push_back(CachedPPtr<Transform>(childClone));
        }
    }
    return cloneTransform;
}

Object* CloneObjectImpl(Object* source, TempRemapTable& table)
{
    if (source == nullptr)
        return nullptr;
    CollectAndProduceClonedObjects(*source, table);

    // One block writer is reused for every pair. Each pass reads back from offset 0 up to the
    // length it has just written.
    BlockMemoryCacheWriter writer(kMemIOTemp);
    RemapFunctorTempRemapTable functor(table);
    RemapTransfer remap(functor, true, kIgnoreOwnershipLinks);

    // Fields are copied only after every clone exists, so a reference to an object later in the
    // table can already be redirected.
    for (const TempRemapTable::Pair& pair : table)
    {
        Object* original = PPtrToAnyObject(pair.first);
        Object* clone = PPtrToAnyObject(pair.second);
        if (original == nullptr || clone == nullptr)
            continue;

        BinaryWriteTransfer write(kIgnoreOwnershipLinks);
        write.Init(&writer);
        original->TransferBinaryWrite(write);
        // The length is taken before the writer is completed, and it bounds the read below to this
        // object's data.
        const size_t written = write.GetCachedWriter().GetPosition();
        write.CompleteWriting();

        MemoryCacherReadBlocks reader(writer.GetBlocks(), writer.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
        BinaryReadTransfer read(kIgnoreOwnershipLinks);
        read.Init(&reader, 0, written);
        clone->TransferBinaryRead(read);
        read.End();
        // A clone wakes active whatever its source was.
        if (Tovak::GameObject* cloneObject = CastToGameObject(clone))
            cloneObject->SetActiveFlag(true);

        // Must follow the read: until now the clone's references still hold the source's instance
        // IDs.
        clone->TransferRemap(remap);
    }

    // Looks up the object that was passed in. For a component the result is therefore the cloned
    // component, not its game object.
    auto found = table.find(source->GetInstanceID());
    return found != table.end() ? PPtrToAnyObject(found->second) : nullptr;
}

void AwakeClones(TempRemapTable& table)
{
    // Every clone is queued before the first hook runs, so a hook never meets a clone whose hide
    // flags are still to be cleared.
    AfterLoadQueue queue;
    queue.Reserve(table.size());
    for (const TempRemapTable::Pair& pair : table)
    {
        Object* clone = PPtrToAnyObject(pair.second);
        if (clone == nullptr)
            continue;
        clone->SetHideFlags(0);
        queue.Add(clone);
    }
    queue.AwakeAll(kAfterLoadCloned);
}

Object* CloneObject(Object& source)
{
    TempRemapTable table;
    Object* clone = CloneObjectImpl(&source, table);
    if (clone != nullptr)
        RenameClone(*clone);
    // Runs even when the requested clone is null, so that other clones left in the table are still
    // awakened.
    AwakeClones(table);
    return clone;
}

Object* CloneAndPlace(Object& source, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& table)
{
    // The clones stay asleep on return. The caller owns the table and must pass it to AwakeClones.
    Object* clone = CloneObjectImpl(&source, table);
    if (clone == nullptr)
        return nullptr;
    Tovak::GameObject* placed = GetGameObjectOfObject(clone);
    // An object without a game object, such as an asset, has nothing to place and is only renamed.
    if (placed == nullptr)
    {
        RenameClone(*clone);
        return clone;
    }
    Transform* transform = ExactTransformOf(*placed);
    RenameClone(*clone);
    if (transform != nullptr)
    {
        // Only the root is placed; the children follow through the parent links made during
        // production.
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return clone;
}

Object* CloneObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table;
    Object* clone = CloneAndPlace(source, position, rotation, table);
    AwakeClones(table);
    return clone;
}
