#pragma once

class Object;
namespace Tovak
{
class GameObject;
class Component;
} // namespace Tovak

// What a primitive needs of the mesh filter and the renderer, whose classes belong to the mesh
// and render subsystems; a missing entry skips its step.
struct PrimitiveComponentHooks
{
    // MeshFilter::SetSharedMesh (which also hands the mesh to the renderer); the mesh may be null.
    void (*setSharedMesh)(Tovak::Component& meshFilter, Object* mesh) = nullptr;
    // Renderer::SetMaterial.
    void (*setMaterial)(Tovak::Component& renderer, Object* material, int slot) = nullptr;
};
void SetPrimitiveComponentHooks(const PrimitiveComponentHooks& hooks);

// A new active game object of kind 0 "Sphere", 1 "Capsule", 2 "Cylinder", 3 "Cube" or 4 "Plane"
// with a mesh filter holding the kind's built-in mesh, a collider sized to that mesh and a mesh
// renderer with "Default-Diffuse.mat" in slot 0; components that cannot be added are logged and
// left out. Null, with nothing created, for any other kind. The engine's primitive hook.
Tovak::GameObject* BuildPrimitiveGameObject(int kind);
