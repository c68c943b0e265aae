#include "tools/DataBuilder/WorldUnits.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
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
constexpr const char* kShadowName = "UnitShadow";
constexpr float kClipSeconds = 0.5f;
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

// The clip's motion by the state its name ends in: a bob of the body for idle and walk, a lean
// for run, a swing of the head for attacks, a fall for the dead.
void FillClip(AnimationClip& clip, const std::string& name)
{
    clip.SetName(name.c_str());
    const bool loops = name.find("Idle") != std::string::npos || name.find("Walk") != std::string::npos ||
                       name.find("Run") != std::string::npos || name.find("Ready") != std::string::npos;
    clip.SetWrapMode(loops ? kWrapModeLoop : kWrapModeOnce);
    float swing = 8.0f;
    float bob = 0.05f;
    if (name.find("Attack") != std::string::npos)
        swing = 50.0f;
    else if (name.find("Dead") != std::string::npos)
        swing = 85.0f;
    else if (name.find("Walk") != std::string::npos || name.find("Run") != std::string::npos)
        bob = 0.15f;
    Vector3Curve position;
    position.path = "Body";
    QuaternionCurve rotation;
    rotation.path = "Body/Head";
    for (int i = 0; i <= 2; ++i)
    {
        const float time = kClipSeconds * static_cast<float>(i) / 2.0f;
        const float weight = i == 1 ? 1.0f : 0.0f;
        position.curve.AddKey(KeyframeTpl<Vector3f>(time, Vector3f(0.0f, 0.8f + bob * weight, 0.0f)));
        rotation.curve.AddKey(KeyframeTpl<Quaternionf>(time, AboutX(swing * weight)));
    }
    clip.GetPositionCurves().push_back(position);
    clip.GetRotationCurves().push_back(rotation);
}
} // namespace

WorldUnits::~WorldUnits()
{
    for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
        DestroyObjectImmediate(*it, true);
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

// A body cube with a head cube under it, the clips on the root's animation.
bool WorldUnits::AddRig(Tovak::GameObject& root, const float color[3], const std::vector<std::string>& clips,
                        std::string& error)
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
    std::string addError;
    auto* animation =
        static_cast<Animation*>(AddComponentUnchecked(root, Animation::GetClassIDStatic(), nullptr, &addError));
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
        FillClip(*clip, name);
        list.push_back(PPtr<AnimationClip>(clip));
    }
    animation->SetClip(list.front());
    animation->SetClips(list);
    animation->SetPlayAutomatically(false);
    return true;
}

bool WorldUnits::Create(const BuiltinAssets& builtins, std::string& error)
{
    m_Shader = builtins.FindShader("Diffuse");
    auto* white = CreateBuilderAsset<Texture2D>();
    Mesh* cube = CreateBuiltinCubeMesh();
    Mesh* quad = CreateSpriteQuadMesh();
    MonoScript* model = DemoLevel::CreateScript("UnitCharactor");
    MonoScript* unit = DemoLevel::CreateScript("BattleUnit");
    for (Object* asset : std::initializer_list<Object*>{white, cube, quad, model, unit})
        if (asset != nullptr)
            m_Assets.push_back(asset);
    if (m_Shader == nullptr || white == nullptr || cube == nullptr || quad == nullptr || model == nullptr ||
        unit == nullptr || !white->InitTexture(4, 4, kTexFormatRGBA32, 0, 1) || white->GetRawImageData() == nullptr)
    {
        error = "cannot create the unit prefabs' assets";
        return false;
    }
    white->SetName("Unit White");
    std::memset(white->GetRawImageData(), 0xFF, 4 * 4 * 4);
    m_White = white;
    m_Mesh = cube;
    m_ModelScript = model;
    m_UnitScript = unit;

    struct Prefab
    {
        const char* name;
        float color[3];
        std::vector<std::string> clips;
    };
    const Prefab prefabs[] = {
        {kHeroName, {0.25f, 0.45f, 0.95f},
         {"Blade_Idle", "Blade_Ready", "Blade_Run", "Blade_Walk", "Blade_Hit", "Blade_Dead", "Blade_Attack_v1",
          "Blade_Attack_v2", "Blade_Attack_v3"}},
        {kWorkerNames[0], {0.95f, 0.6f, 0.2f}, {"Idle", "Walk"}},
        {kWorkerNames[1], {0.75f, 0.3f, 0.8f}, {"Idle", "Walk"}},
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
        box->SetSize(Vector3f(2.0f, 1.0f, 2.0f));
        box->SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        body->SetUseGravity(false);
        source->m_PlayOnAwake = false;
        if (!DemoLevel::AddScript(*root, *model, error) || !DemoLevel::AddScript(*root, *unit, error) ||
            !AddRig(*root, prefab.color, prefab.clips, error))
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
    return true;
}

void WorldUnits::AddTo(GameTables& tables) const
{
    for (Object* asset : m_Assets)
        tables.AddObject(asset);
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
