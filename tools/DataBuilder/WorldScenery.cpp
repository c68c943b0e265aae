/*
 * Builds the battle scenery as prefabs and gradient lightmaps and hands them to the game tables.
 * ReadUses loads the kind and variant pairs, Create makes a scene prefab and its lightmap for
 * them, with extra rocks for the field kind and fortress parts once a field was seen, and AddTo
 * registers the result. The names come from the game assembly, so the script host must answer
 * during Create. The objects stay in the member lists that the destructor clears up, which also
 * covers a Create that fails halfway.
 */
#include "tools/DataBuilder/WorldScenery.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuilderPrefab.h"
#include "tools/DataBuilder/BuilderScriptHost.h"
#include "tools/DataBuilder/BuilderTextures.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/BuiltinMeshes.h"
#include "tools/DataBuilder/GameTables.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
constexpr int kLightmapSize = 64;
// The SceneKind value that gets the green ground and the rock part, and whose presence in the uses
// brings in the fortress parts.
constexpr int kFieldKind = 1;
constexpr int kSides = 2;
constexpr int kSections = 3;
// Extent of the ground in x and z. The mesh, the collider and the edge walls all derive from these
// two values, so what is drawn and what is hit stay the same size.
constexpr float kGroundX = 80.0f;
constexpr float kGroundZ = 40.0f;

FastPropertyName Property(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}
} // namespace

WorldScenery::~WorldScenery()
{
    // Prefab objects go first because their renderers refer to the meshes and materials in
    // m_Assets. Walking m_Assets backwards then destroys the materials before the white texture
    // they use, which was stored ahead of them. The shader is not in these lists, as it comes from
    // the built-in assets.
    for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
        DestroyObjectImmediate(*it, true);
    for (auto it = m_Lightmaps.rbegin(); it != m_Lightmaps.rend(); ++it)
        DestroySingleObject(it->object);
    for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
        DestroySingleObject(*it);
}

bool WorldScenery::ReadUses(const std::string& tablesFolder, std::vector<Use>& uses, std::string& error)
{
    const std::string path = tablesFolder + "/" + kUsesFileName;
    std::ifstream file(path);
    if (!file)
    {
        error = "cannot read " + path + " (the content tool writes it beside the tables)";
        return false;
    }
    // An existing list is emptied once the file is open, so a missing file leaves it as it was.
    // After a damaged line it holds the pairs read before that line, and an empty file gives an
    // empty list and true.
    uses.clear();
    std::string line;
    int number = 0;
    while (std::getline(file, line))
    {
        // Empty lines are counted too, so the number in the error matches the file.
        ++number;
        if (line.empty())
            continue;
        std::istringstream fields(line);
        Use use{};
        std::string rest;
        // Reading into rest succeeds when a third field follows, so "1 2 x" is refused, as are "1"
        // and "-1 0". The upper limit of kind is left to Create, which knows the members of
        // SceneKind.
        if (!(fields >> use.kind >> use.variant) || (fields >> rest) || use.kind < 0 || use.variant < 0)
        {
            error = path + ": line " + std::to_string(number) + ": not a 'kind variant' pair: " + line;
            return false;
        }
        uses.push_back(use);
    }
    return true;
}

Tovak::GameObject* WorldScenery::NewObject(const std::string& name, Tovak::GameObject* parent, std::string& error)
{
    return NewPrefabObject(name, parent, m_Roots, error);
}

// Needs m_Shader and m_White, which Create sets before its first call. The material enters
// m_Assets as soon as it exists, so the destructor frees it and AddTo registers it.
Object* WorldScenery::NewMaterial(const std::string& name, float r, float g, float b, std::string& error)
{
    auto* material = Tovak::Material::CreateMaterialFromShader(static_cast<Shader*>(m_Shader), 0);
    if (material == nullptr)
    {
        error = "cannot create the scenery material " + name;
        return nullptr;
    }
    m_Assets.push_back(material);
    material->SetName(name.c_str());
    material->SetTexture(Property("_MainTex"), static_cast<Texture*>(m_White));
    material->SetColor(Property("_Color"), ColorRGBAf(r, g, b, 1.0f));
    return material;
}

bool WorldScenery::AddLightmap(const std::string& name, const unsigned char from[3], const unsigned char to[3],
                               std::string& error)
{
    // Several scenes may share a lightmap name. The first texture made under a path is kept and a
    // later request succeeds without using its own colours, so a path is not registered twice.
    for (const Entry& made : m_Lightmaps)
        if (made.path == m_LightmapFolder + "/" + name)
            return true;
    Texture2D* texture = CreateGradientLightmap(name.c_str(), kLightmapSize, from, to);
    if (texture == nullptr)
    {
        error = "cannot create the lightmap " + name;
        return false;
    }
    m_Lightmaps.push_back({texture, m_LightmapFolder + "/" + name});
    m_LightmapPaths.push_back(m_Lightmaps.back().path);
    return true;
}

// The shared assets come first, then the prefabs per use, then the fortress parts. It does not
// reset the member lists, so it is meant to run once per object.
bool WorldScenery::Create(const BuiltinAssets& builtins, const BuilderScriptHost& host, const std::vector<Use>& uses,
                          std::string& error)
{
    std::string colliderChild;
    if (!host.GetStaticString("GameLiterals", "SceneryFolder", m_SceneFolder) ||
        !host.GetStaticString("GameLiterals", "SceneryLightmapFolder", m_LightmapFolder) ||
        !host.GetStaticString("GameLiterals", "SceneryColliderChild", colliderChild))
    {
        error = "the game assembly lacks the scenery folders or the collider child's name";
        return false;
    }
    const std::vector<std::string> kinds = host.GetEnumNames("SceneKind");
    m_Shader = builtins.FindShader("Diffuse");
    auto* white = CreateBuilderAsset<Texture2D>();
    Mesh* ground = CreateBoxMesh("Scenery Ground", kGroundX, 1.0f, kGroundZ);
    Mesh* block = CreateBoxMesh("Scenery Block", 1.0f, 1.0f, 1.0f);
    // The assets that were made are stored before the test for missing ones, so they are still
    // freed when one of the others failed.
    for (Object* asset : std::initializer_list<Object*>{white, ground, block})
        if (asset != nullptr)
            m_Assets.push_back(asset);
    if (m_Shader == nullptr || white == nullptr || ground == nullptr || block == nullptr ||
        !white->InitTexture(4, 4, kTexFormatRGBA32, 0, 1) || white->GetRawImageData() == nullptr)
    {
        error = "cannot create the scenery's assets";
        return false;
    }
    white->SetName("Scenery White");
    // 4 x 4 texels of 4 bytes are 64 bytes; all bits set gives opaque white, so the material's own
    // colour shows unchanged.
    std::memset(white->GetRawImageData(), 0xFF, 4 * 4 * 4);
    m_White = white;

    auto name = [&](const char* method, std::vector<int> args, std::string& value) {
        if (host.CallStaticString("LightmapSwitcher", method, args, value))
            return true;
        error = std::string("the game assembly's LightmapSwitcher.") + method + " does not answer";
        return false;
    };
    // The path takes the name from the root object, so an object must carry its final name by now.
    auto addPrefab = [&](Tovak::GameObject* root) {
        m_Prefabs.push_back({root, m_SceneFolder + "/" + root->GetName()});
        m_PrefabPaths.push_back(m_Prefabs.back().path);
    };
    bool field = false;
    for (const Use& use : uses)
    {
        // kinds is indexed by the enum's position, so with 3 members the kinds 0 to 2 pass. The
        // variant has no upper limit here.
        if (use.kind >= static_cast<int>(kinds.size()))
        {
            error = "the scenery kind " + std::to_string(use.kind) + " (a stage record's) is no member of SceneKind";
            return false;
        }
        std::string sceneName, lightmapName;
        if (!name("SceneName", {use.kind, use.variant}, sceneName) ||
            !name("SceneLightmapName", {use.kind, use.variant}, lightmapName))
            return false;
        // Town grounds sandy, field grounds green, a shade per variant.
        const float shade = 1.0f - 0.15f * static_cast<float>(use.variant % 4);
        const bool isField = use.kind == kFieldKind;
        // The shade runs 1, 0.85, 0.7, 0.55 and then repeats, so variant 4 looks like variant 0. A
        // field of variant 1 gets a green of 0.6 * 0.85 = 0.51.
        Object* groundMaterial = NewMaterial(sceneName + " Ground", (isField ? 0.35f : 0.75f) * shade,
                                             (isField ? 0.6f : 0.65f) * shade, (isField ? 0.3f : 0.45f) * shade, error);
        // Each step runs when the one before it succeeded, so the single test of floor below
        // covers the whole chain and error keeps the first reason.
        Object* wallMaterial = groundMaterial != nullptr ? NewMaterial(sceneName + " Wall", 0.5f, 0.45f, 0.4f, error)
                                                         : nullptr;
        Tovak::GameObject* root = wallMaterial != nullptr ? NewObject(sceneName, nullptr, error) : nullptr;
        Tovak::GameObject* floor = root != nullptr ? NewObject(colliderChild, root, error) : nullptr;
        if (floor == nullptr || !AddMeshRenderer(*floor, ground, groundMaterial, error))
            return false;
        floor->SetLayer(kGroundLayer);
        // The box is 1 high and centred on its object, so lowering it by 0.5 puts its top at y =
        // 0.
        floor->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, -0.5f, 0.0f));
        std::string addError;
        auto* box = static_cast<BoxCollider*>(
            AddComponentUnchecked(*floor, BoxCollider::GetClassIDStatic(), nullptr, &addError));
        if (box == nullptr)
        {
            error = "cannot add the collider of " + sceneName + ": " + addError;
            return false;
        }
        // Set explicitly to the drawn box's size around the object's own centre, so the collider's
        // top is at y = 0 as well.
        box->SetSize(Vector3f(kGroundX, 1.0f, kGroundZ));
        box->SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        // Low walls along the far and near edges frame the field.
        for (int edge = 0; edge < 2; ++edge)
        {
            Tovak::GameObject* wall = NewObject(edge == 0 ? "WallFar" : "WallNear", root, error);
            if (wall == nullptr || !AddMeshRenderer(*wall, block, wallMaterial, error))
                return false;
            // The unit block is scaled to 80 x 1 x 0.6 and raised by half its height to stand on
            // the ground. Centred on the edge at z = 20 or -20, it reaches 0.3 past it on either
            // side.
            wall->QueryComponent<Transform>()->SetLocalTRS(
                Vector3f(0.0f, 0.5f, edge == 0 ? 0.5f * kGroundZ : -0.5f * kGroundZ), Quaternionf(0, 0, 0, 1),
                Vector3f(kGroundX, 1.0f, 0.6f));
        }
        addPrefab(root);
        const unsigned char dark[3] = {150, 140, 120};
        const unsigned char light[3] = {255, 250, 235};
        if (!AddLightmap(lightmapName, dark, light, error))
            return false;
        // Other kinds are complete with their scene prefab and lightmap; the rest of the loop
        // makes the field's extra part.
        if (!isField)
            continue;
        field = true;
        std::string extraName;
        if (!name("ExtraPartName", {use.kind, use.variant}, extraName))
            return false;
        Object* rockMaterial = NewMaterial(extraName, 0.45f, 0.45f, 0.42f, error);
        Tovak::GameObject* extra = rockMaterial != nullptr ? NewObject(extraName, nullptr, error) : nullptr;
        if (extra == nullptr)
            return false;
        for (int k = 0; k < 4; ++k)
        {
            Tovak::GameObject* rock = NewObject("Rock" + std::to_string(k), extra, error);
            if (rock == nullptr || !AddMeshRenderer(*rock, block, rockMaterial, error))
                return false;
            // The rocks stand at x = -30, -10, 10 and 30 with z alternating between 16 and -16,
            // inside the edge walls at 20. Half of the height 1.2 is the y of 0.6, so they rest on
            // the ground.
            const float x = -30.0f + 20.0f * static_cast<float>(k);
            rock->QueryComponent<Transform>()->SetLocalTRS(Vector3f(x, 0.6f, k % 2 == 0 ? 16.0f : -16.0f),
                                                           Quaternionf(0, 0, 0, 1), Vector3f(2.0f, 1.2f, 1.6f));
        }
        addPrefab(extra);
    }
    // Without a field among the uses there are no fortress parts, and that counts as success.
    if (!field)
        return true;
    // The defending side's fortress part per section, lit from slot 1.
    for (int side = 0; side < kSides; ++side)
        for (int section = 1; section <= kSections; ++section)
        {
            // Sections count from 1 in the names asked for, and the same number gives the count of
            // towers below. Two sides with three sections make six parts.
            std::string partName, lightmapName;
            if (!name("SecondPartName", {side, section}, partName) ||
                !name("SecondLightmapName", {side, section}, lightmapName))
                return false;
            // Side 0 is bluish and side 1 reddish; the lightmap below starts from the matching
            // tint and runs to white.
            Object* material = NewMaterial(partName, side == 0 ? 0.35f : 0.6f, 0.4f, side == 0 ? 0.6f : 0.35f, error);
            Tovak::GameObject* root = material != nullptr ? NewObject(partName, nullptr, error) : nullptr;
            if (root == nullptr)
                return false;
            // A wall across the defenders' end with one tower per section.
            const float end = side == 0 ? 34.0f : -34.0f;
            Tovak::GameObject* wall = NewObject("Wall", root, error);
            if (wall == nullptr || !AddMeshRenderer(*wall, block, material, error))
                return false;
            // The wall spans z from -12 to 12 and stands 2 high on the ground, 6 units inside the
            // ground's end at x = 40 or -40.
            wall->QueryComponent<Transform>()->SetLocalTRS(Vector3f(end, 1.0f, 0.0f), Quaternionf(0, 0, 0, 1),
                                                           Vector3f(1.0f, 2.0f, 24.0f));
            for (int t = 0; t < section; ++t)
            {
                Tovak::GameObject* tower = NewObject("Tower" + std::to_string(t), root, error);
                if (tower == nullptr || !AddMeshRenderer(*tower, block, material, error))
                    return false;
                // Towers spread evenly from z = -10 to 10: two stand at -10 and 10, three at -10,
                // 0 and 10. A single tower takes the middle, since section - 1 would divide by
                // zero. They are 4 high, twice the wall.
                const float z = section == 1 ? 0.0f : -10.0f + 20.0f * static_cast<float>(t) / static_cast<float>(section - 1);
                tower->QueryComponent<Transform>()->SetLocalTRS(Vector3f(end, 2.0f, z), Quaternionf(0, 0, 0, 1),
                                                                Vector3f(2.0f, 4.0f, 2.0f));
            }
            addPrefab(root);
            const unsigned char from[3] = {static_cast<unsigned char>(side == 0 ? 120 : 200), 150,
                                           static_cast<unsigned char>(side == 0 ? 200 : 120)};
            const unsigned char to[3] = {255, 255, 255};
            if (!AddLightmap(lightmapName, from, to, error))
                return false;
        }
    return true;
}

// Meshes, materials and the white texture are added without a path, lightmaps and prefabs under
// theirs. The tables receive pointers to objects that the scenery's destructor destroys, so the
// scenery must outlive their use.
void WorldScenery::AddTo(GameTables& tables) const
{
    for (Object* asset : m_Assets)
        tables.AddObject(asset);
    for (const Entry& entry : m_Lightmaps)
        tables.AddObject(entry.object, entry.path);
    for (const Entry& entry : m_Prefabs)
        tables.AddPrefab(static_cast<Tovak::GameObject*>(entry.object), entry.path);
}
