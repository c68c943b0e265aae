/*
 * Builds a small set of inactive prefab trees and solid lightmaps in memory and registers them
 * with the asset tables. Create makes the shared mesh and material first, because the quads point
 * at them, then the object trees, then the textures. AddTo comes after a successful Create and
 * walks the recorded lists to hand everything over. The fixture stays the owner throughout, and
 * its destructor also clears up what a failed Create left behind.
 */
#include "tools/DataBuilder/SceneryFixture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/DataBuilder/BuiltinMeshes.h"
#include "tools/DataBuilder/GameTables.h"

#include <cstring>

namespace
{
// The folders are joined directly to the names, so both need their closing slash:
// "Prefabs/Scenes/" and "Scene_Town00" give "Prefabs/Scenes/Scene_Town00".
constexpr const char* kSceneFolder = "Prefabs/Scenes/";
constexpr const char* kLightmapFolder = "Lightmaps/";
} // namespace

// The game objects go before the textures, material and mesh, so no quad outlives the assets it
// refers to. Children are not destroyed one by one: they go with their root.
SceneryFixture::~SceneryFixture()
{
    for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
        DestroyObjectImmediate(*it, true);
    for (const Entry& entry : m_Textures)
        DestroySingleObject(entry.object);
    if (m_Material != nullptr)
        DestroySingleObject(m_Material);
    if (m_Mesh != nullptr)
        DestroySingleObject(m_Mesh);
}

// A parentless object enters m_Roots at once, before it gets further components, so that the
// destructor still finds it when a later step fails. A child is reached through its parent's
// transform instead.
Tovak::GameObject* SceneryFixture::NewObject(const char* name, Tovak::GameObject* parent, std::string& error)
{
    Tovak::GameObject* object = CreateGameObject(name, "Transform", nullptr);
    if (object == nullptr)
    {
        error = std::string("cannot create the scenery object ") + name;
        return nullptr;
    }
    if (parent != nullptr)
        object->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
    else
        m_Roots.push_back(object);
    // Stored inactive, as every game object in an asset file.
    object->SetActiveFlag(false);
    return object;
}

// Needs m_Mesh and m_Material, so Create must have made them before the first call.
bool SceneryFixture::AddQuad(Tovak::GameObject& object, bool enabled, std::string& error)
{
    std::string addError;
    auto* filter =
        static_cast<MeshFilter*>(AddComponentUnchecked(object, MeshFilter::GetClassIDStatic(), nullptr, &addError));
    // The renderer is tried only once the filter exists, so the one null test below covers both
    // and addError tells which addition failed.
    auto* renderer = filter != nullptr ? static_cast<MeshRenderer*>(AddComponentUnchecked(
                                             object, MeshRenderer::GetClassIDStatic(), nullptr, &addError))
                                       : nullptr;
    if (renderer == nullptr)
    {
        error = std::string("cannot add the scenery quad of ") + object.GetName() + ": " + addError;
        return false;
    }
    filter->SetSharedMeshFromMesh(static_cast<Mesh*>(m_Mesh));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(static_cast<Tovak::Material*>(m_Material)), 0);
    renderer->SetEnabled(enabled);
    return true;
}

// The texture returned is also recorded with its path for AddTo and the destructor; null comes
// with a reason in error.
Object* SceneryFixture::NewLightmap(const std::string& path, unsigned char r, unsigned char g, std::string& error)
{
    auto* texture =
        static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr || !texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1) || texture->GetRawImageData() == nullptr)
    {
        // Not in m_Textures yet, so the destructor would not find it: a half-made texture is
        // released here.
        if (texture != nullptr)
            DestroySingleObject(texture);
        error = "cannot create the scenery lightmap " + path;
        return nullptr;
    }
    unsigned char* pixels = texture->GetRawImageData();
    // Four opaque pixels of four bytes each; r = 0xFF with g = 0 stores FF 00 00 FF in each.
    for (int i = 0; i < 4; ++i)
    {
        pixels[4 * i + 0] = r;
        pixels[4 * i + 1] = g;
        pixels[4 * i + 2] = 0;
        pixels[4 * i + 3] = 0xFF;
    }
    // The name is the path's last part: "Lightmaps/LM_Scene_Town00-00" gives "LM_Scene_Town00-00".
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    texture->SetName(path.substr(path.rfind('/') + 1).c_str());
    m_Textures.push_back({texture, path});
    return texture;
}

// For one call per fixture: a second would overwrite the mesh and material pointers that the
// destructor releases. On false the objects made so far stay owned here.
bool SceneryFixture::Create(Shader& shader, std::string& error)
{
    m_Mesh = CreateSpriteQuadMesh();
    m_Material = Tovak::Material::CreateMaterialFromShader(&shader, 0);
    if (m_Mesh == nullptr || m_Material == nullptr)
    {
        error = "cannot create the scenery fixture's assets";
        return false;
    }
    m_Mesh->SetName("Scenery Quad");
    m_Material->SetName("Scenery Material");

    // Scenes: a quad each; the town's first variant also has a ground child with a collider.
    for (const char* name : {"Scene_Town00", "Scene_Town01", "Scene_Field01", "Scene_Field01_Extra"})
    {
        Tovak::GameObject* root = NewObject(name, nullptr, error);
        if (root == nullptr || !AddQuad(*root, true, error))
            return false;
        m_Prefabs.push_back({root, std::string(kSceneFolder) + name});
    }
    // The front root is Scene_Town00, the first name in the loop above, so reordering those names
    // would move the ground to another scene.
    if (Tovak::GameObject* ground = NewObject("Ground", m_Roots.front(), error))
    {
        std::string addError;
        if (AddComponentUnchecked(*ground, BoxCollider::GetClassIDStatic(), nullptr, &addError) == nullptr)
        {
            error = "cannot add the scenery ground's collider: " + addError;
            return false;
        }
    }
    else
        return false;

    // Fortress parts: a root quad, a nested quad two levels down and a disabled one.
    for (const char* name : {"Fort_0_02", "Fort_1_02"})
    {
        // Each step is skipped when the parent it needs is missing, and the test on flag also
        // catches a failed tower.
        Tovak::GameObject* root = NewObject(name, nullptr, error);
        Tovak::GameObject* tower = root != nullptr ? NewObject("Tower", root, error) : nullptr;
        Tovak::GameObject* flag = tower != nullptr ? NewObject("Flag", tower, error) : nullptr;
        Tovak::GameObject* spare = root != nullptr ? NewObject("Spare", root, error) : nullptr;
        if (flag == nullptr || spare == nullptr || !AddQuad(*root, true, error) || !AddQuad(*flag, true, error) ||
            !AddQuad(*spare, false, error))
            return false;
        m_Prefabs.push_back({root, std::string(kSceneFolder) + name});
    }

    for (const char* name : {"LM_Scene_Town00-00", "LM_Scene_Field01-00"})
        if (NewLightmap(std::string(kLightmapFolder) + name, 0xFF, 0, error) == nullptr)
            return false;
    return NewLightmap(std::string(kLightmapFolder) + "LM_Fort_Enemy_0_02", 0, 0xFF, error) != nullptr;
}

void SceneryFixture::AddTo(GameTables& tables) const
{
    // Registered without a path, unlike the lightmaps and the prefab roots.
    tables.AddObject(m_Mesh);
    tables.AddObject(m_Material);
    for (const Entry& entry : m_Textures)
        tables.AddObject(entry.object, entry.path);
    // Each prefab's objects with their components, depth first.
    for (const Entry& entry : m_Prefabs)
    {
        // A stack replaces recursion. Only the first object popped is the prefab's root and
        // carries the path; those below it are added with an empty one.
        std::vector<Tovak::GameObject*> pending(1, static_cast<Tovak::GameObject*>(entry.object));
        bool root = true;
        while (!pending.empty())
        {
            Tovak::GameObject* object = pending.back();
            pending.pop_back();
            tables.AddObject(object, root ? entry.path : std::string());
            root = false;
            for (int i = 0; i < object->GetComponentCount(); ++i)
                tables.AddObject(object->GetComponentPtrAtIndex(i));
            Transform* transform = object->QueryComponent<Transform>();
            // Pushed last to first, so the first child is popped first. With Tower before Spare, a
            // fortress part comes out as root, Tower, Flag, Spare.
            for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
                pending.push_back(transform->GetChild(i)->GetGameObject());
        }
    }
}
