#pragma once

#include <string>
#include <vector>

class Object;
namespace Tovak
{
class GameObject;
}

// A game object of a prefab made by the builder: with its transform, under the parent (or, without
// one, appended to roots), stored inactive as every game object in an asset file is. Null, with
// the reason, when it cannot be made.
Tovak::GameObject* NewPrefabObject(const std::string& name, Tovak::GameObject* parent,
                                   std::vector<Tovak::GameObject*>& roots, std::string& error);
// A mesh filter and renderer on the object drawing the mesh with the one material.
bool AddMeshRenderer(Tovak::GameObject& object, Object* mesh, Object* material, std::string& error);
