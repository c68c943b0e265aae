/*
 * Feeds the wind at a tree's place to its shader and registers the class with the object system.
 * The registered message callback runs before the renderer is drawn, measures the renderer's world
 * bounds and asks the wind manager for the force there. A game object without a mesh renderer is
 * skipped.
 */
#include "Runtime/Terrain/Tree.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/WindZone.h"

template <class TransferFunction>
void Tree::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(Tree)

void Tree::OnWillRenderObject()
{
    Tovak::GameObject* gameObject = GetGameObject();
    MeshRenderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<MeshRenderer>() : nullptr;
    if (renderer == nullptr)
        return;
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    const Vector4f wind = WindManager::GetInstance().ComputeWindForce(bounds);
    FastPropertyName name;
    name.Init("_Wind");
    MaterialPropertyBlock& block = renderer->GetCustomProperties();
    // Clearing drops every property in the block, so values that other code put there do not
    // survive to the draw.
    block.Clear();
    block.AddVector(name, wind);
}

namespace
{
void OnWillRenderObjectMessage(Tovak::Component* receiver, int, MessageData&)
{
    // The cast holds because this callback is registered under Tree's class ID alone.
    static_cast<Tree*>(receiver)->OnWillRenderObject();
}

void InitializeTreeClass()
{
    RegisterMessageCallback(Tree::GetClassIDStatic(), kOnWillRenderObject, &OnWillRenderObjectMessage);
}
} // namespace

void RegisterTreeClass()
{
    RegisterClassAfterBase<Tree>(&RegisterComponentClass, false);
}

void RegisterTreeCallbacks()
{
    RegisterClassCallbacks(Tree::GetClassIDStatic(), &RegisterTreeClass, &InitializeTreeClass, nullptr);
}
