/*
 * Builds basic shapes from a table in which each row names the object, its collider class and its
 * built-in mesh. CreateGameObject makes the object with its components, then the mesh and material
 * are set through installed hooks. Once the object exists it is returned, even if a component or
 * hook is missing.
 */
#include "Runtime/Misc/PrimitiveGameObject.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"

namespace
{
constexpr int kRendererClassID = 25;
constexpr int kMeshFilterClassID = 33;
constexpr int kMeshClassID = 43;
constexpr int kColliderClassID = 56;

// A row's index is the kind callers pass, so reordering rows changes what existing callers get.
struct PrimitiveKind
{
    const char* name;
    const char* collider;
    const char* mesh;
};

// A cylinder gets a capsule collider, not a mesh collider.
constexpr PrimitiveKind kPrimitiveKinds[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx"},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"},
    {"Cube", "BoxCollider", "Cube.fbx"},
    {"Plane", "MeshCollider", "New-Plane.fbx"},
};
// Derived from the table so that the range check follows it: five rows allow kinds 0 to 4.
constexpr int kPrimitiveKindCount = static_cast<int>(sizeof(kPrimitiveKinds) / sizeof(kPrimitiveKinds[0]));

PrimitiveComponentHooks s_Hooks;
} // namespace

void SetPrimitiveComponentHooks(const PrimitiveComponentHooks& hooks)
{
    s_Hooks = hooks;
}

Tovak::GameObject* BuildPrimitiveGameObject(int kind)
{
    if (kind < 0 || kind >= kPrimitiveKindCount)
        return nullptr;
    const PrimitiveKind& primitive = kPrimitiveKinds[kind];
    Tovak::GameObject* gameObject =
        CreateGameObject(primitive.name, "MeshFilter", primitive.collider, "MeshRenderer", nullptr);
    if (gameObject == nullptr)
        return nullptr;

    // The mesh goes in before the collider is reset: the reset sizes the collider to it.
    if (Tovak::Component* filter = gameObject->QueryComponentByClassID(kMeshFilterClassID))
        if (s_Hooks.setSharedMesh != nullptr)
            s_Hooks.setSharedMesh(*filter, GetDefaultResourceManager().GetResource(kMeshClassID, primitive.mesh));
    // One class ID finds the collider whichever type the row named.
    if (Tovak::Component* collider = gameObject->QueryComponentByClassID(kColliderClassID))
        ResetObject(*collider);
    if (Tovak::Component* renderer = gameObject->QueryComponentByClassID(kRendererClassID))
        if (s_Hooks.setMaterial != nullptr)
            s_Hooks.setMaterial(*renderer, GetBuiltinMaterial("Default-Diffuse.mat"), 0);
    return gameObject;
}
