#include "tools/DataBuilder/WorldUnits.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/BuiltinMeshes.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/GameTables.h"
#include "tools/DataBuilder/GameTestBundle.h"

#include <cmath>
#include <cstring>

namespace
{
// The unit builder's folders and names and the model's clip names (the game's literal registry
// holds the same texts).
constexpr const char* kUnitFolder = "Prefabs/Units/";
constexpr const char* kEffectFolder = "Prefabs/Effects/";
constexpr const char* kHeroName = "Hero";
constexpr const char* kWorkerNames[] = {"Worker0", "Worker1"};
// The town's other buildings (kind 2, types 2 to 8: shop, question post, boards, training, offers, quiz).
constexpr const char* kBuildingNames[] = {"Worker2", "Worker3", "Worker4", "Worker5", "Worker6", "Worker7", "Worker8"};
constexpr const char* kShadowName = "UnitShadow";
// The two kind-1 troops of slots 0 and 1 (unit ids 196 and 197).
constexpr const char* kTroopNames[] = {"Troop196", "Troop197"};
// The side-0 troops of kind-3 slots 0 and 1 (unit ids 1 and 2) and the enemy-held fortress, the
// first of the kind-1 structure set.
constexpr const char* kRaiderNames[] = {"Raider1", "Raider2"};
constexpr const char* kTowerName = "Tower0";
// The battle input's selection and move marker: a flat ring pulsing over 0.5 s.
constexpr const char* kMarkerName = "SelectionMarker";
constexpr const char* kTrapFolder = "Prefabs/Traps/";
constexpr int kTrapTypes = 7;
constexpr const char* kPropName = "hazard_prop";
constexpr int kRingSize = 32;
constexpr const char* kPartFolder = "Prefabs/Parts/";
constexpr const char* kTrailFolder = "Materials/Trails/";
constexpr const char* kTrailMaterialName = "WeaponTrail";
constexpr const char* kTrailShaderFile = "Game-Trail.shader";
// The blade 100 and its companion, by the prefab pool's names.
constexpr const char* kBladeName = "Part100";
constexpr const char* kShieldName = "Part100Second";
// The catalogue's other attachable parts: a box of their own colour each, with the companion of
// the style-1 ones (a shield).
struct PlainPart
{
    const char* name;
    float color[3];
    float size[3];
};
constexpr PlainPart kPlainParts[] = {
    {"Part101", {0.7f, 0.6f, 0.3f}, {0.06f, 1.8f, 0.06f}},
    {"Part102", {0.5f, 0.5f, 0.55f}, {0.3f, 0.9f, 0.06f}},
    {"Part128", {0.95f, 0.8f, 0.2f}, {0.1f, 1.2f, 0.04f}},
    {"Part128Second", {0.3f, 0.2f, 0.6f}, {0.6f, 0.7f, 0.08f}},
};
// The town boards' marker: a flat box the boards tint with one of five materials.
constexpr const char* kBoardMarkerPath = "Prefabs/Markers/BoardMarker";
struct MarkerMaterial
{
    const char* name;
    float color[3];
};
constexpr MarkerMaterial kMarkerMaterials[] = {
    {"OrderOffered", {0.95f, 0.85f, 0.2f}}, {"OrderUnderWay", {0.3f, 0.6f, 0.95f}},
    {"OrderCompleted", {0.3f, 0.9f, 0.35f}}, {"QuizWaiting", {0.6f, 0.6f, 0.6f}},
    {"QuizAvailable", {0.9f, 0.4f, 0.85f}},
};
constexpr const char* kMarkerMaterialFolder = "Materials/Markers/";
constexpr const char* kEffectNames[] = {
    "EffectSlash", "EffectThrust", "EffectShot", "EffectHit",  "EffectCritical", "EffectGuard",
    "EffectHeal",  "EffectPower",  "EffectHaste", "EffectFire", "EffectFrost",   "EffectSpark",
    "EffectGust",  "EffectDust",   "EffectSmoke", "EffectLevelUp", "EffectCheer",
};
// The trail textures of weapon kinds 1 to 3: bright yellow, ice blue, ember red.
struct TrailTexture
{
    const char* name;
    uint8_t rgb[3];
};
constexpr TrailTexture kTrailTextures[] = {
    {"trail_1", {255, 220, 0}},
    {"trail_2", {120, 210, 255}},
    {"trail_3", {255, 90, 40}},
};
constexpr int kTrailWidth = 32;
constexpr int kTrailHeight = 8;
// The sword arm's bone and the three mount points (left hand, right hand, back).
constexpr const char* kArmName = "ArmR";
constexpr const char* kArmPath = "ArmR";
constexpr float kClipSeconds = 0.5f;
constexpr float kEffectSeconds = 0.5f;
// The arm's attack swing about the vertical axis, from one side to the other.
constexpr float kSwingDegrees = 75.0f;
constexpr float kPi = 3.14159265358979323846f;

FastPropertyName Property(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

Quaternionf AboutX(float degrees)
{
    const float half = 0.5f * degrees * kPi / 180.0f;
    return Quaternionf(std::sin(half), 0.0f, 0.0f, std::cos(half));
}

Quaternionf AboutY(float degrees)
{
    const float half = 0.5f * degrees * kPi / 180.0f;
    return Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
}

// The clip's motion by the state its name ends in: a bob of the body for idle and walk, a lean
// for run, a swing of the head for attacks, a fall for the dead.
// On a structure the clips play on its body: onBody takes the paths from there.
void FillClip(AnimationClip& clip, const std::string& name, bool onBody = false)
{
    clip.SetName(name.c_str());
    const bool loops = name.find("Idle") != std::string::npos || name.find("Walk") != std::string::npos ||
                       name.find("Run") != std::string::npos || name.find("Ready") != std::string::npos;
    clip.SetWrapMode(loops ? kWrapModeLoop : kWrapModeOnce);
    float swing = 8.0f;
    float bob = 0.05f;
    if (name.find("Attack") != std::string::npos || name.find("Special") != std::string::npos)
        swing = 50.0f;
    else if (name.find("Dead") != std::string::npos)
        swing = 85.0f;
    else if (name.find("Walk") != std::string::npos || name.find("Run") != std::string::npos)
        bob = 0.15f;
    Vector3Curve position;
    position.path = onBody ? "" : "Body";
    QuaternionCurve rotation;
    rotation.path = onBody ? "Head" : "Body/Head";
    for (int i = 0; i <= 2; ++i)
    {
        const float time = kClipSeconds * static_cast<float>(i) / 2.0f;
        const float weight = i == 1 ? 1.0f : 0.0f;
        position.curve.AddKey(KeyframeTpl<Vector3f>(time, Vector3f(0.0f, (onBody ? 1.5f : 0.8f) + bob * weight, 0.0f)));
        rotation.curve.AddKey(KeyframeTpl<Quaternionf>(time, AboutX(swing * weight)));
    }
    // The sword arm rests pointing forward; an attack draws it to one side and slashes across to
    // the other in the middle fifth of the clip.
    QuaternionCurve arm;
    arm.path = kArmPath;
    const bool attack = name.find("Attack") != std::string::npos || name.find("Special") != std::string::npos;
    const float armKeys[4][2] = {{0.0f, -1.0f}, {0.4f, -1.0f}, {0.6f, 1.0f}, {1.0f, 1.0f}};
    for (const auto& key : armKeys)
        arm.curve.AddKey(KeyframeTpl<Quaternionf>(kClipSeconds * key[0],
                                                  AboutY(attack ? kSwingDegrees * key[1] : 0.0f)));
    clip.GetPositionCurves().push_back(position);
    clip.GetRotationCurves().push_back(rotation);
    if (!onBody)
        clip.GetRotationCurves().push_back(arm);
}

// A 0.5-s pulse of the quad at path: from the low size to the high one and back.
void FillEffectClip(AnimationClip& clip, const char* path = "Quad", float low = 0.6f, float high = 0.9f)
{
    clip.SetName("EffectPulse");
    clip.SetWrapMode(kWrapModeOnce);
    Vector3Curve scale;
    scale.path = path;
    for (int i = 0; i <= 2; ++i)
    {
        const float size = i == 1 ? high : low;
        scale.curve.AddKey(
            KeyframeTpl<Vector3f>(kEffectSeconds * static_cast<float>(i) / 2.0f, Vector3f(size, size, size)));
    }
    clip.GetScaleCurves().push_back(scale);
}
} // namespace

WorldUnits::~WorldUnits()
{
    for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
        DestroyObjectImmediate(*it, true);
    for (auto it = m_NamedAssets.rbegin(); it != m_NamedAssets.rend(); ++it)
        DestroySingleObject(it->object);
    for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
        DestroySingleObject(*it);
}

Tovak::GameObject* WorldUnits::NewObject(const char* name, Tovak::GameObject* parent, std::string& error)
{
    Tovak::GameObject* object = CreateGameObject(name, "Transform", nullptr);
    if (object == nullptr)
    {
        error = std::string("cannot create the unit object ") + name;
        return nullptr;
    }
    if (parent != nullptr)
        object->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
    else
        m_Roots.push_back(object);
    // Stored inactive, as every game object in an asset file: only their copies join the scene.
    object->SetActiveFlag(false);
    return object;
}

Object* WorldUnits::NewMaterial(Shader* shader, const char* name, const float color[3], std::string& error)
{
    auto* material = Tovak::Material::CreateMaterialFromShader(shader, 0);
    if (material == nullptr)
    {
        error = std::string("cannot create the material ") + name;
        return nullptr;
    }
    m_Assets.push_back(material);
    material->SetName(name);
    material->SetTexture(Property("_MainTex"), static_cast<Texture*>(m_White));
    material->SetColor(Property("_Color"), ColorRGBAf(color[0], color[1], color[2], 1.0f));
    return material;
}

// A cube mesh drawn with the material.
bool WorldUnits::AddBox(Tovak::GameObject& object, Object* material, std::string& error)
{
    std::string addError;
    auto* filter =
        static_cast<MeshFilter*>(AddComponentUnchecked(object, MeshFilter::GetClassIDStatic(), nullptr, &addError));
    auto* renderer = static_cast<MeshRenderer*>(
        AddComponentUnchecked(object, MeshRenderer::GetClassIDStatic(), nullptr, &addError));
    if (filter == nullptr || renderer == nullptr)
    {
        error = std::string("cannot add the renderer of ") + object.GetName() + ": " + addError;
        return false;
    }
    filter->SetSharedMeshFromMesh(static_cast<Mesh*>(m_Mesh));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(static_cast<Tovak::Material*>(material)), 0);
    return true;
}

// The sword arm with the right hand's mount point, the left hand's and the back's, and the
// variant children of the three appearance groups (three of the nine each, all shown).
bool WorldUnits::AddHeroParts(Tovak::GameObject& root, std::string& error)
{
    Tovak::GameObject* arm = NewObject(kArmName, &root, error);
    Tovak::GameObject* right = arm != nullptr ? NewObject("MountB", arm, error) : nullptr;
    Tovak::GameObject* left = right != nullptr ? NewObject("MountA", &root, error) : nullptr;
    Tovak::GameObject* back = left != nullptr ? NewObject("MountC", &root, error) : nullptr;
    if (back == nullptr)
        return false;
    arm->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.55f, 1.1f, 0.0f));
    // The hand reaches toward the camera side, so that the blade's sweep passes in front of the body.
    right->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 0.0f, -1.0f));
    left->QueryComponent<Transform>()->SetLocalPosition(Vector3f(-0.55f, 1.1f, 0.3f));
    back->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 1.2f, -0.45f));
    for (const char* group : {"Head", "Body", "Cape"})
        for (int k = 1; k <= 3; ++k)
        {
            const std::string name = std::string("var_") + group + "_" + std::to_string(k);
            if (NewObject(name.c_str(), &root, error) == nullptr)
                return false;
        }
    return true;
}

// A body cube with a head cube under it, the clips on the root's animation.
bool WorldUnits::AddRig(Tovak::GameObject& root, const float color[3], const std::vector<std::string>& clips,
                        bool structure, std::string& error)
{
    auto* material = Tovak::Material::CreateMaterialFromShader(static_cast<Shader*>(m_Shader), 0);
    if (material == nullptr)
    {
        error = "cannot create a unit material";
        return false;
    }
    m_Assets.push_back(material);
    material->SetName(root.GetName());
    material->SetTexture(Property("_MainTex"), static_cast<Texture*>(m_White));
    material->SetColor(Property("_Color"), ColorRGBAf(color[0], color[1], color[2], 1.0f));
    Tovak::GameObject* body = NewObject("Body", &root, error);
    Tovak::GameObject* head = body != nullptr ? NewObject("Head", body, error) : nullptr;
    if (head == nullptr)
        return false;
    body->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, 0.8f, 0.0f), Quaternionf(0, 0, 0, 1),
                                                   Vector3f(0.8f, 1.6f, 0.8f));
    head->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, 0.75f, 0.0f), Quaternionf(0, 0, 0, 1),
                                                   Vector3f(0.9f, 0.4f, 0.9f));
    for (Tovak::GameObject* part : {body, head})
    {
        std::string addError;
        auto* filter = static_cast<MeshFilter*>(
            AddComponentUnchecked(*part, MeshFilter::GetClassIDStatic(), nullptr, &addError));
        auto* renderer = static_cast<MeshRenderer*>(
            AddComponentUnchecked(*part, MeshRenderer::GetClassIDStatic(), nullptr, &addError));
        if (filter == nullptr || renderer == nullptr)
        {
            error = "cannot add a unit's renderer: " + addError;
            return false;
        }
        filter->SetSharedMeshFromMesh(static_cast<Mesh*>(m_Mesh));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Tovak::Material>(material), 0);
    }
    if (structure)
        body->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, 1.5f, 0.0f), Quaternionf(0, 0, 0, 1),
                                                       Vector3f(1.8f, 3.0f, 1.8f));
    std::string addError;
    auto* animation = static_cast<Animation*>(
        AddComponentUnchecked(structure ? *body : root, Animation::GetClassIDStatic(), nullptr, &addError));
    if (animation == nullptr)
    {
        error = "cannot add a unit's animation: " + addError;
        return false;
    }
    Animation::Clips list;
    for (const std::string& name : clips)
    {
        auto* clip = CreateBuilderAsset<AnimationClip>();
        if (clip == nullptr)
        {
            error = "cannot create the clip " + name;
            return false;
        }
        m_Assets.push_back(clip);
        FillClip(*clip, name, structure);
        list.push_back(PPtr<AnimationClip>(clip));
    }
    animation->SetClip(list.front());
    animation->SetClips(list);
    animation->SetPlayAutomatically(false);
    return true;
}

bool WorldUnits::Create(const BuiltinAssets& builtins, const std::string& shaderFolder, std::string& error)
{
    m_Shader = builtins.FindShader("Diffuse");
    auto* white = CreateBuilderAsset<Texture2D>();
    Mesh* cube = CreateBuiltinCubeMesh();
    Mesh* quad = CreateSpriteQuadMesh();
    MonoScript* model = DemoLevel::CreateScript("UnitCharactor");
    MonoScript* unit = DemoLevel::CreateScript("BattleUnit");
    MonoScript* effects = DemoLevel::CreateScript("EffectAnimator");
    MonoScript* spawner = DemoLevel::CreateScript("AttachmentSpawner");
    for (Object* asset : std::initializer_list<Object*>{white, cube, quad, model, unit, effects, spawner})
        if (asset != nullptr)
            m_Assets.push_back(asset);
    if (m_Shader == nullptr || white == nullptr || cube == nullptr || quad == nullptr || model == nullptr ||
        unit == nullptr || effects == nullptr || spawner == nullptr ||
        !white->InitTexture(4, 4, kTexFormatRGBA32, 0, 1) || white->GetRawImageData() == nullptr)
    {
        error = "cannot create the unit prefabs' assets";
        return false;
    }
    white->SetName("Unit White");
    std::memset(white->GetRawImageData(), 0xFF, 4 * 4 * 4);
    m_White = white;
    m_Mesh = cube;
    m_Quad = quad;
    m_ModelScript = model;
    m_UnitScript = unit;

    struct Prefab
    {
        const char* name;
        float color[3];
        std::vector<std::string> clips;
        // The collider: the home units' 2 x 1 x 2, the battle troops' their body's size.
        Vector3f size;
        bool structure;
    };
    const Vector3f homeSize(2.0f, 1.0f, 2.0f);
    const Vector3f troopSize(0.8f, 1.6f, 0.8f);
    const Vector3f towerSize(1.8f, 3.0f, 1.8f);
    const Vector3f buildingSize(2.5f, 2.5f, 2.5f);
    const std::vector<std::string> troopClips = {"Idle", "Ready", "Run", "Walk", "Attack", "Hit", "Dead"};
    const Prefab prefabs[] = {
        {kHeroName, {0.25f, 0.45f, 0.95f},
         {"Blade_Idle", "Blade_Ready", "Blade_Run", "Blade_Walk", "Blade_Hit", "Blade_Dead", "Blade_Attack_v1",
          "Blade_Attack_v2", "Blade_Attack_v3", "Blade_Special_v1", "Blade_Special_v2", "Blade_Cheer"},
         homeSize, false},
        {kWorkerNames[0], {0.95f, 0.6f, 0.2f}, {"Idle", "Walk"}, homeSize, false},
        {kWorkerNames[1], {0.75f, 0.3f, 0.8f}, {"Idle", "Walk"}, homeSize, false},
        {kTroopNames[0], {0.85f, 0.2f, 0.2f}, troopClips, troopSize, false},
        {kTroopNames[1], {0.6f, 0.1f, 0.15f}, troopClips, troopSize, false},
        {kRaiderNames[0], {0.2f, 0.7f, 0.9f}, troopClips, troopSize, false},
        {kRaiderNames[1], {0.1f, 0.5f, 0.7f}, troopClips, troopSize, false},
        {kTowerName, {0.5f, 0.45f, 0.4f}, {"Idle", "Hit", "Dead"}, towerSize, true},
        {kBuildingNames[0], {0.9f, 0.85f, 0.3f}, {"Idle"}, buildingSize, false},
        {kBuildingNames[1], {0.3f, 0.8f, 0.8f}, {"Idle"}, buildingSize, false},
        {kBuildingNames[2], {0.95f, 0.45f, 0.2f}, {"Idle"}, buildingSize, false},
        {kBuildingNames[3], {0.4f, 0.4f, 0.9f}, {"Idle"}, buildingSize, false},
        {kBuildingNames[4], {0.5f, 0.9f, 0.4f}, {"Idle"}, buildingSize, false},
        {kBuildingNames[5], {0.8f, 0.5f, 0.9f}, {"Idle"}, buildingSize, false},
        {kBuildingNames[6], {0.95f, 0.3f, 0.6f}, {"Idle"}, buildingSize, false},
    };
    for (const Prefab& prefab : prefabs)
    {
        Tovak::GameObject* root = NewObject(prefab.name, nullptr, error);
        if (root == nullptr)
            return false;
        std::string addError;
        auto* box = static_cast<BoxCollider*>(
            AddComponentUnchecked(*root, BoxCollider::GetClassIDStatic(), nullptr, &addError));
        auto* body = static_cast<Rigidbody*>(
            AddComponentUnchecked(*root, Rigidbody::GetClassIDStatic(), nullptr, &addError));
        auto* source = static_cast<AudioSource*>(
            AddComponentUnchecked(*root, AudioSource::GetClassIDStatic(), nullptr, &addError));
        if (box == nullptr || body == nullptr || source == nullptr)
        {
            error = std::string("cannot add the components of ") + prefab.name + ": " + addError;
            return false;
        }
        box->SetSize(prefab.size);
        box->SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        body->SetUseGravity(false);
        source->m_PlayOnAwake = false;
        if (!DemoLevel::AddScript(*root, *model, error) || !DemoLevel::AddScript(*root, *unit, error) ||
            !AddRig(*root, prefab.color, prefab.clips, prefab.structure, error))
            return false;
        if (std::strcmp(prefab.name, kHeroName) == 0 &&
            (!DemoLevel::AddScript(*root, *effects, error) || !DemoLevel::AddScript(*root, *spawner, error) ||
             !AddHeroParts(*root, error)))
            return false;
        m_Entries.push_back({root, std::string(kUnitFolder) + prefab.name});
    }

    Tovak::GameObject* shadow = NewObject(kShadowName, nullptr, error);
    if (shadow == nullptr)
        return false;
    shadow->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0, 0, 0), AboutX(90.0f), Vector3f(1.8f, 1.8f, 1.0f));
    auto* shade = Tovak::Material::CreateMaterialFromShader(static_cast<Shader*>(m_Shader), 0);
    if (shade == nullptr)
    {
        error = "cannot create the shadow's material";
        return false;
    }
    m_Assets.push_back(shade);
    shade->SetName(kShadowName);
    shade->SetColor(Property("_Color"), ColorRGBAf(0.05f, 0.05f, 0.05f, 1.0f));
    std::string addError;
    auto* filter =
        static_cast<MeshFilter*>(AddComponentUnchecked(*shadow, MeshFilter::GetClassIDStatic(), nullptr, &addError));
    auto* renderer = static_cast<MeshRenderer*>(
        AddComponentUnchecked(*shadow, MeshRenderer::GetClassIDStatic(), nullptr, &addError));
    if (filter == nullptr || renderer == nullptr)
    {
        error = "cannot add the shadow's renderer: " + addError;
        return false;
    }
    filter->SetSharedMeshFromMesh(quad);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(shade), 0);
    m_Entries.push_back({shadow, std::string(kEffectFolder) + kShadowName});
    return CreateTrailAssets(shaderFolder, error) && CreateEffects(error) && CreateParts(error) &&
           CreateMarker(error) && CreateTraps(error);
}

// The sprite quad drawn with the material.
bool WorldUnits::AddQuad(Tovak::GameObject& object, Object* material, std::string& error)
{
    std::string addError;
    auto* filter =
        static_cast<MeshFilter*>(AddComponentUnchecked(object, MeshFilter::GetClassIDStatic(), nullptr, &addError));
    auto* renderer = static_cast<MeshRenderer*>(
        AddComponentUnchecked(object, MeshRenderer::GetClassIDStatic(), nullptr, &addError));
    if (filter == nullptr || renderer == nullptr)
    {
        error = std::string("cannot add the quad of ") + object.GetName() + ": " + addError;
        return false;
    }
    filter->SetSharedMeshFromMesh(static_cast<Mesh*>(m_Quad));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(static_cast<Tovak::Material*>(material)), 0);
    return true;
}

// Per trap type a burst effect (a standing quad pulsing once, its Animation on the root, where
// the traps restart it) and the armed trap's disc lying on the ground; then the hazard prop, a
// post that swings once when it strikes.
bool WorldUnits::CreateTraps(std::string& error)
{
    MonoScript* scroller = DemoLevel::CreateScript("TextureScroller");
    auto* pulse = CreateBuilderAsset<AnimationClip>();
    auto* swing = CreateBuilderAsset<AnimationClip>();
    for (Object* asset : std::initializer_list<Object*>{scroller, pulse, swing})
        if (asset != nullptr)
            m_Assets.push_back(asset);
    if (scroller == nullptr || pulse == nullptr || swing == nullptr)
    {
        error = "cannot create the trap prefabs' assets";
        return false;
    }
    FillEffectClip(*pulse, "Quad", 0.8f, 1.6f);
    for (int type = 0; type < kTrapTypes; ++type)
    {
        const float hue = static_cast<float>(type) / static_cast<float>(kTrapTypes);
        const float color[3] = {0.5f + 0.5f * std::cos(2.0f * kPi * hue),
                                0.5f + 0.5f * std::cos(2.0f * kPi * (hue - 1.0f / 3.0f)),
                                0.5f + 0.5f * std::cos(2.0f * kPi * (hue - 2.0f / 3.0f))};
        const std::string effectName = "trap_fx_" + std::to_string(type);
        const std::string trapName = "trap_" + std::to_string(type);
        Object* effectMaterial = NewMaterial(m_TrailShader, effectName.c_str(), color, error);
        Object* discMaterial =
            effectMaterial != nullptr ? NewMaterial(m_TrailShader, trapName.c_str(), color, error) : nullptr;
        Tovak::GameObject* effect = discMaterial != nullptr ? NewObject(effectName.c_str(), nullptr, error) : nullptr;
        Tovak::GameObject* quad = effect != nullptr ? NewObject("Quad", effect, error) : nullptr;
        Tovak::GameObject* trap = quad != nullptr ? NewObject(trapName.c_str(), nullptr, error) : nullptr;
        Tovak::GameObject* disc = trap != nullptr ? NewObject("Disc", trap, error) : nullptr;
        if (disc == nullptr || !AddQuad(*quad, effectMaterial, error) || !AddQuad(*disc, discMaterial, error))
            return false;
        if (type == 1 && !DemoLevel::AddScript(*quad, *scroller, error))
            return false;
        quad->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, 0.8f, 0.0f), Quaternionf(0, 0, 0, 1),
                                                       Vector3f(0.8f, 0.8f, 0.8f));
        disc->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, 0.03f, 0.0f), AboutX(90.0f),
                                                       Vector3f(1.5f, 1.5f, 1.5f));
        std::string addError;
        auto* animation =
            static_cast<Animation*>(AddComponentUnchecked(*effect, Animation::GetClassIDStatic(), nullptr, &addError));
        if (animation == nullptr)
        {
            error = "cannot add the animation of " + effectName + ": " + addError;
            return false;
        }
        animation->SetClip(PPtr<AnimationClip>(pulse));
        animation->SetClips(Animation::Clips{PPtr<AnimationClip>(pulse)});
        animation->SetPlayAutomatically(false);
        m_Entries.push_back({effect, std::string(kTrapFolder) + effectName});
        m_Entries.push_back({trap, std::string(kTrapFolder) + trapName});
    }

    swing->SetName("PropSwing");
    swing->SetWrapMode(kWrapModeOnce);
    QuaternionCurve rotation;
    rotation.path = "Post";
    for (int i = 0; i <= 2; ++i)
        rotation.curve.AddKey(KeyframeTpl<Quaternionf>(kEffectSeconds * static_cast<float>(i) / 2.0f,
                                                       AboutX(i == 1 ? 60.0f : 0.0f)));
    swing->GetRotationCurves().push_back(rotation);
    const float timber[3] = {0.45f, 0.3f, 0.12f};
    Object* material = NewMaterial(static_cast<Shader*>(m_Shader), kPropName, timber, error);
    Tovak::GameObject* prop = material != nullptr ? NewObject(kPropName, nullptr, error) : nullptr;
    Tovak::GameObject* post = prop != nullptr ? NewObject("Post", prop, error) : nullptr;
    if (post == nullptr || !AddBox(*post, material, error))
        return false;
    post->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, 1.5f, 0.0f), Quaternionf(0, 0, 0, 1),
                                                   Vector3f(0.4f, 3.0f, 0.4f));
    std::string addError;
    auto* animation =
        static_cast<Animation*>(AddComponentUnchecked(*prop, Animation::GetClassIDStatic(), nullptr, &addError));
    if (animation == nullptr)
    {
        error = std::string("cannot add the prop's animation: ") + addError;
        return false;
    }
    animation->SetClip(PPtr<AnimationClip>(swing));
    animation->SetClips(Animation::Clips{PPtr<AnimationClip>(swing)});
    animation->SetPlayAutomatically(false);
    m_Entries.push_back({prop, std::string(kEffectFolder) + kPropName});
    return true;
}

// A quad laid flat with a yellow ring texture (clear inside and outside), its scale pulsing by
// the effects' clip.
bool WorldUnits::CreateMarker(std::string& error)
{
    auto* ring = CreateBuilderAsset<Texture2D>();
    if (ring == nullptr || !ring->InitTexture(kRingSize, kRingSize, kTexFormatRGBA32, 0, 1) ||
        ring->GetRawImageData() == nullptr)
    {
        if (ring != nullptr)
            DestroySingleObject(ring);
        error = "cannot create the marker's texture";
        return false;
    }
    m_Assets.push_back(ring);
    ring->SetName("Marker Ring");
    uint8_t* texel = ring->GetRawImageData();
    const float centre = 0.5f * static_cast<float>(kRingSize - 1);
    for (int y = 0; y < kRingSize; ++y)
        for (int x = 0; x < kRingSize; ++x, texel += 4)
        {
            const float r = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre)) / centre;
            texel[0] = 255;
            texel[1] = 240;
            texel[2] = 80;
            texel[3] = r > 0.7f && r < 0.95f ? 255 : 0;
        }
    auto* material = Tovak::Material::CreateMaterialFromShader(m_TrailShader, 0);
    auto* clip = CreateBuilderAsset<AnimationClip>();
    if (material == nullptr || clip == nullptr)
    {
        error = "cannot create the marker's material or clip";
        return false;
    }
    m_Assets.push_back(material);
    m_Assets.push_back(clip);
    material->SetName(kMarkerName);
    material->SetTexture(Property("_MainTex"), ring);
    material->SetColor(Property("_Color"), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    // One object: the input shows and hides its markers by their own active flag alone.
    FillEffectClip(*clip, "", 1.4f, 1.8f);
    Tovak::GameObject* root = NewObject(kMarkerName, nullptr, error);
    if (root == nullptr)
        return false;
    root->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, 0.0f, 0.0f), AboutX(90.0f),
                                                   Vector3f(1.4f, 1.4f, 1.4f));
    std::string addError;
    auto* filter =
        static_cast<MeshFilter*>(AddComponentUnchecked(*root, MeshFilter::GetClassIDStatic(), nullptr, &addError));
    auto* renderer = static_cast<MeshRenderer*>(
        AddComponentUnchecked(*root, MeshRenderer::GetClassIDStatic(), nullptr, &addError));
    auto* animation =
        static_cast<Animation*>(AddComponentUnchecked(*root, Animation::GetClassIDStatic(), nullptr, &addError));
    if (filter == nullptr || renderer == nullptr || animation == nullptr)
    {
        error = std::string("cannot add the marker's components: ") + addError;
        return false;
    }
    filter->SetSharedMeshFromMesh(static_cast<Mesh*>(m_Quad));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(material), 0);
    animation->SetClip(PPtr<AnimationClip>(clip));
    animation->SetClips(Animation::Clips{PPtr<AnimationClip>(clip)});
    // Shown as a selection it pulses on; the move marker restarts it at each walk order.
    animation->SetPlayAutomatically(true);
    animation->SetWrapMode(kWrapModeLoop);
    m_Entries.push_back({root, std::string(kEffectFolder) + kMarkerName});
    return true;
}

// The trail shader, its material and the three textures: the kind's colour, opaque at the
// ribbon's head (u = 0) and fading to clear at its tail.
bool WorldUnits::CreateTrailAssets(const std::string& shaderFolder, std::string& error)
{
    m_TrailShader = ReadGameShader(shaderFolder, kTrailShaderFile, error);
    if (m_TrailShader == nullptr)
        return false;
    m_Assets.push_back(m_TrailShader);
    Texture2D* first = nullptr;
    for (const TrailTexture& made : kTrailTextures)
    {
        auto* texture = CreateBuilderAsset<Texture2D>();
        if (texture == nullptr || !texture->InitTexture(kTrailWidth, kTrailHeight, kTexFormatRGBA32, 0, 1) ||
            texture->GetRawImageData() == nullptr)
        {
            if (texture != nullptr)
                DestroySingleObject(texture);
            error = std::string("cannot create the trail texture ") + made.name;
            return false;
        }
        m_NamedAssets.push_back({texture, std::string(kTrailFolder) + made.name});
        texture->SetName(made.name);
        uint8_t* texel = texture->GetRawImageData();
        for (int y = 0; y < kTrailHeight; ++y)
            for (int x = 0; x < kTrailWidth; ++x, texel += 4)
            {
                texel[0] = made.rgb[0];
                texel[1] = made.rgb[1];
                texel[2] = made.rgb[2];
                texel[3] = static_cast<uint8_t>(255 * (kTrailWidth - 1 - x) / (kTrailWidth - 1));
            }
        if (first == nullptr)
            first = texture;
    }
    auto* material = Tovak::Material::CreateMaterialFromShader(m_TrailShader, 0);
    if (material == nullptr)
    {
        error = "cannot create the trail material";
        return false;
    }
    m_NamedAssets.push_back({material, std::string(kTrailFolder) + kTrailMaterialName});
    material->SetName(kTrailMaterialName);
    material->SetTexture(Property("_MainTex"), first);
    material->SetColor(Property("_Color"), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    return true;
}

// One prefab per effect name: a root whose animation pulses the tinted quad above the unit's head.
bool WorldUnits::CreateEffects(std::string& error)
{
    auto* clip = CreateBuilderAsset<AnimationClip>();
    if (clip == nullptr)
    {
        error = "cannot create the effect clip";
        return false;
    }
    m_Assets.push_back(clip);
    FillEffectClip(*clip);
    const int count = static_cast<int>(sizeof(kEffectNames) / sizeof(kEffectNames[0]));
    for (int i = 0; i < count; ++i)
    {
        const char* name = kEffectNames[i];
        // Hues around the colour wheel.
        const float hue = static_cast<float>(i) / static_cast<float>(count);
        const float color[3] = {0.5f + 0.5f * std::cos(2.0f * kPi * hue),
                                0.5f + 0.5f * std::cos(2.0f * kPi * (hue - 1.0f / 3.0f)),
                                0.5f + 0.5f * std::cos(2.0f * kPi * (hue - 2.0f / 3.0f))};
        Object* material = NewMaterial(m_TrailShader, name, color, error);
        Tovak::GameObject* root = material != nullptr ? NewObject(name, nullptr, error) : nullptr;
        Tovak::GameObject* quad = root != nullptr ? NewObject("Quad", root, error) : nullptr;
        if (quad == nullptr)
            return false;
        quad->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, 2.9f, -0.6f), Quaternionf(0, 0, 0, 1),
                                                       Vector3f(0.6f, 0.6f, 0.6f));
        std::string addError;
        auto* filter =
            static_cast<MeshFilter*>(AddComponentUnchecked(*quad, MeshFilter::GetClassIDStatic(), nullptr, &addError));
        auto* renderer = static_cast<MeshRenderer*>(
            AddComponentUnchecked(*quad, MeshRenderer::GetClassIDStatic(), nullptr, &addError));
        auto* animation =
            static_cast<Animation*>(AddComponentUnchecked(*root, Animation::GetClassIDStatic(), nullptr, &addError));
        if (filter == nullptr || renderer == nullptr || animation == nullptr)
        {
            error = std::string("cannot add the components of ") + name + ": " + addError;
            return false;
        }
        filter->SetSharedMeshFromMesh(static_cast<Mesh*>(m_Quad));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Tovak::Material>(static_cast<Tovak::Material*>(material)), 0);
        animation->SetClip(PPtr<AnimationClip>(clip));
        animation->SetClips(Animation::Clips{PPtr<AnimationClip>(clip)});
        animation->SetPlayAutomatically(false);
        m_Entries.push_back({root, std::string(kEffectFolder) + name});
    }
    return true;
}

// The blade 100 (a thin box along its y axis, the trail points at its base and tip, tilted a
// little out of the hand) and its companion shield.
bool WorldUnits::CreateParts(std::string& error)
{
    MonoScript* strip = DemoLevel::CreateScript("MeshStrip");
    if (strip == nullptr)
    {
        error = "cannot create the trail script";
        return false;
    }
    m_Assets.push_back(strip);
    const float steel[3] = {0.8f, 0.82f, 0.9f};
    const float wood[3] = {0.55f, 0.35f, 0.15f};
    Object* bladeMaterial = NewMaterial(static_cast<Shader*>(m_Shader), "Blade", steel, error);
    Object* shieldMaterial =
        bladeMaterial != nullptr ? NewMaterial(static_cast<Shader*>(m_Shader), "Shield", wood, error) : nullptr;
    Tovak::GameObject* weapon = shieldMaterial != nullptr ? NewObject(kBladeName, nullptr, error) : nullptr;
    Tovak::GameObject* blade = weapon != nullptr ? NewObject("Blade", weapon, error) : nullptr;
    Tovak::GameObject* pointA = blade != nullptr ? NewObject("TrailA", weapon, error) : nullptr;
    Tovak::GameObject* pointB = pointA != nullptr ? NewObject("TrailB", weapon, error) : nullptr;
    Tovak::GameObject* shieldRoot = pointB != nullptr ? NewObject(kShieldName, nullptr, error) : nullptr;
    Tovak::GameObject* shield = shieldRoot != nullptr ? NewObject("Shield", shieldRoot, error) : nullptr;
    if (shield == nullptr || !DemoLevel::AddScript(*weapon, *strip, error) || !AddBox(*blade, bladeMaterial, error) ||
        !AddBox(*shield, shieldMaterial, error))
        return false;
    weapon->QueryComponent<Transform>()->SetLocalRotation(AboutX(-20.0f));
    blade->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, 0.8f, 0.0f), Quaternionf(0, 0, 0, 1),
                                                    Vector3f(0.08f, 1.1f, 0.03f));
    pointA->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 0.3f, 0.0f));
    pointB->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 1.3f, 0.0f));
    shield->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, 0.0f, 0.1f), Quaternionf(0, 0, 0, 1),
                                                     Vector3f(0.6f, 0.7f, 0.08f));
    m_Entries.push_back({weapon, std::string(kPartFolder) + kBladeName});
    m_Entries.push_back({shieldRoot, std::string(kPartFolder) + kShieldName});
    for (const PlainPart& part : kPlainParts)
    {
        Object* material = NewMaterial(static_cast<Shader*>(m_Shader), part.name, part.color, error);
        Tovak::GameObject* root = material != nullptr ? NewObject(part.name, nullptr, error) : nullptr;
        Tovak::GameObject* body = root != nullptr ? NewObject("Body", root, error) : nullptr;
        if (body == nullptr || !AddBox(*body, material, error))
            return false;
        body->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, part.size[1] * 0.5f, 0.0f), Quaternionf(0, 0, 0, 1),
                                                       Vector3f(part.size[0], part.size[1], part.size[2]));
        m_Entries.push_back({root, std::string(kPartFolder) + part.name});
    }
    return CreateBoardMarker(error);
}

bool WorldUnits::CreateBoardMarker(std::string& error)
{
    Object* first = nullptr;
    for (const MarkerMaterial& entry : kMarkerMaterials)
    {
        Object* material = NewMaterial(static_cast<Shader*>(m_Shader), entry.name, entry.color, error);
        if (material == nullptr)
            return false;
        // Listed under its path instead of unnamed.
        m_Assets.pop_back();
        m_NamedAssets.push_back({material, std::string(kMarkerMaterialFolder) + entry.name});
        if (first == nullptr)
            first = material;
    }
    Tovak::GameObject* root = NewObject("BoardMarker", nullptr, error);
    if (root == nullptr || !AddBox(*root, first, error))
        return false;
    root->QueryComponent<Transform>()->SetLocalScale(Vector3f(1.2f, 0.2f, 1.2f));
    m_Entries.push_back({root, kBoardMarkerPath});
    return true;
}

void WorldUnits::AddTo(GameTables& tables) const
{
    for (Object* asset : m_Assets)
        tables.AddObject(asset);
    for (const Entry& entry : m_NamedAssets)
        tables.AddObject(entry.object, entry.path);
    // Each root with its components, then its children's, depth first.
    std::vector<Tovak::GameObject*> pending;
    for (const Entry& entry : m_Entries)
    {
        pending.assign(1, static_cast<Tovak::GameObject*>(entry.object));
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
            for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
                pending.push_back(transform->GetChild(i)->GetGameObject());
        }
    }
}

bool WorldUnits::CreateDemoSceneries(std::string& error)
{
    constexpr int kGroundLayer = 9;
    struct Block
    {
        float position[3];
        float size[3];
    };
    struct Scenery
    {
        const char* name;
        float ground[3];
        float block[3];
        std::vector<Block> blocks;
    };
    const Scenery sceneries[] = {
        // The town: a green square around the building circle, a few walls beyond it.
        {"Scene_Town00", {0.35f, 0.6f, 0.3f}, {0.6f, 0.55f, 0.45f},
         {{{0, 1, 22}, {30, 2, 1}}, {{0, 1, -22}, {30, 2, 1}}, {{22, 1, 0}, {1, 2, 30}}, {{-22, 1, 0}, {1, 2, 30}}}},
        // The field: a brown strip from x -40 to 40, rocks along its long sides.
        {"Scene_Field00", {0.55f, 0.45f, 0.3f}, {0.45f, 0.45f, 0.5f},
         {{{-10, 1, 19}, {4, 2, 2}}, {{12, 1, -19}, {5, 2, 2}}, {{0, 1, 20}, {3, 3, 3}}}},
        {"Scene_Field00_Extra", {0.5f, 0.42f, 0.28f}, {0.3f, 0.5f, 0.3f}, {{{20, 1, 18}, {2, 2, 2}}}},
    };
    for (const Scenery& scenery : sceneries)
    {
        const bool extra = std::string(scenery.name).find("_Extra") != std::string::npos;
        Object* groundMaterial = NewMaterial(static_cast<Shader*>(m_Shader), scenery.name, scenery.ground, error);
        Object* blockMaterial =
            groundMaterial != nullptr ? NewMaterial(static_cast<Shader*>(m_Shader), "Scenery Block", scenery.block, error)
                                      : nullptr;
        Tovak::GameObject* root = blockMaterial != nullptr ? NewObject(scenery.name, nullptr, error) : nullptr;
        if (root == nullptr)
            return false;
        if (!extra)
        {
            // The scenery brings its own sun: the level holds no light.
            Tovak::GameObject* sun = NewObject("Sun", root, error);
            std::string lightError;
            auto* light = sun != nullptr ? static_cast<Light*>(AddComponentUnchecked(*sun, Light::GetClassIDStatic(),
                                                                                      nullptr, &lightError))
                                         : nullptr;
            if (light == nullptr)
            {
                if (error.empty())
                    error = std::string("cannot add the light of ") + scenery.name + ": " + lightError;
                return false;
            }
            light->SetType(kLightDirectional);
            light->SetIntensity(0.7f);
            light->SetColor(ColorRGBAf(1.0f, 0.97f, 0.9f, 1.0f));
            sun->QueryComponent<Transform>()->SetLocalRotation(AboutY(30.0f) * AboutX(50.0f));
            Tovak::GameObject* ground = NewObject("Ground", root, error);
            std::string addError;
            if (ground == nullptr || !AddBox(*ground, groundMaterial, error) ||
                AddComponentUnchecked(*ground, BoxCollider::GetClassIDStatic(), nullptr, &addError) == nullptr)
            {
                if (error.empty())
                    error = std::string("cannot add the ground collider of ") + scenery.name + ": " + addError;
                return false;
            }
            ground->SetLayer(kGroundLayer);
            ground->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0, -0.5f, 0), Quaternionf(0, 0, 0, 1),
                                                             Vector3f(80, 1, 48));
        }
        for (const Block& block : scenery.blocks)
        {
            Tovak::GameObject* made = NewObject("Block", root, error);
            if (made == nullptr || !AddBox(*made, blockMaterial, error))
                return false;
            made->QueryComponent<Transform>()->SetLocalTRS(Vector3f(block.position[0], block.position[1], block.position[2]),
                                                           Quaternionf(0, 0, 0, 1),
                                                           Vector3f(block.size[0], block.size[1], block.size[2]));
        }
        m_Entries.push_back({root, std::string("Prefabs/Scenes/") + scenery.name});
    }
    // The fortress behind side 1's line: a wall that grows with the territory's level.
    const float wall[3] = {0.5f, 0.5f, 0.55f};
    Object* wallMaterial = NewMaterial(static_cast<Shader*>(m_Shader), "Fortress Wall", wall, error);
    if (wallMaterial == nullptr)
        return false;
    for (int side = 0; side < 2; ++side)
        for (int section = 0; section < 3; ++section)
        {
            const std::string name = "Fort_" + std::to_string(side) + "_0" + std::to_string(section);
            Tovak::GameObject* root = NewObject(name.c_str(), nullptr, error);
            Tovak::GameObject* body = root != nullptr ? NewObject("Wall", root, error) : nullptr;
            if (body == nullptr || !AddBox(*body, wallMaterial, error))
                return false;
            const float height = 3.0f + 1.5f * static_cast<float>(section);
            body->QueryComponent<Transform>()->SetLocalTRS(Vector3f(-38, height * 0.5f, 0), Quaternionf(0, 0, 0, 1),
                                                           Vector3f(2, height, 24));
            m_Entries.push_back({root, "Prefabs/Scenes/" + name});
        }
    return true;
}

