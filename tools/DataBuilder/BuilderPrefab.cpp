/*
 * Builds game objects for prefabs and gives them a mesh and one material. Objects without a parent
 * are collected in the caller's root list, while the others are reached through their parent's
 * Transform. Both functions report failure through their return value and fill the error text only
 * then.
 */
#include "tools/DataBuilder/BuilderPrefab.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"

Tovak::GameObject* NewPrefabObject(const std::string& name, Tovak::GameObject* parent,
                                   std::vector<Tovak::GameObject*>& roots, std::string& error)
{
    Tovak::GameObject* object = CreateGameObject(name.c_str(), "Transform", nullptr);
    // Checked before the root list is touched, so a failed creation adds no null entry.
    if (object == nullptr)
    {
        error = "cannot create the object " + name;
        return nullptr;
    }
    if (parent != nullptr)
        object->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
    else
        roots.push_back(object);
    object->SetActiveFlag(false);
    return object;
}

bool AddMeshRenderer(Tovak::GameObject& object, Object* mesh, Object* material, std::string& error)
{
    std::string addError;
    auto* filter =
        static_cast<MeshFilter*>(AddComponentUnchecked(object, MeshFilter::GetClassIDStatic(), nullptr, &addError));
    auto* renderer = filter != nullptr ? static_cast<MeshRenderer*>(AddComponentUnchecked(
                                             object, MeshRenderer::GetClassIDStatic(), nullptr, &addError))
                                       : nullptr;
    // One check covers both components, since the renderer is also null when the filter could not
    // be added.
    if (renderer == nullptr)
    {
        error = std::string("cannot add the renderer of ") + object.GetName() + ": " + addError;
        return false;
    }
    // The casts are unchecked: mesh must really be a Mesh and material a Material.
    filter->SetSharedMeshFromMesh(static_cast<Mesh*>(mesh));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(static_cast<Tovak::Material*>(material)), 0);
    return true;
}
