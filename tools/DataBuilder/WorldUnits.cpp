/*
 * Builds the unit, effect, trap, prop, weapon part and marker prefabs in memory, together with the
 * meshes, textures, materials and clips they use, and hands them to the game's tables. Create must
 * run first: it makes the shared white texture and meshes, then the unit prefabs and the shadow,
 * then calls the other Create functions in a fixed order. Results collect in three lists: unnamed
 * assets, assets with a path, and prefabs with a path. AddTo reads those lists, and the destructor
 * frees what was made, prefab objects before assets. A failing step returns false with the reason
 * in `error`, and the work stops there.
 */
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
#include "tools/DataBuilder/BuilderClips.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuilderPrefab.h"
#include "tools/DataBuilder/BuilderScriptHost.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/BuiltinMeshes.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/GameTables.h"
#include "tools/DataBuilder/GameTestBundle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The model's state of the cheer the home scene plays by name.
constexpr int kCheerState = 11;
// Side of the square ring texture in texels. CreateMarker derives the ring's centre and radii from
// it, so changing it rescales the ring without further edits.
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
    // Serves as the prefab's name, its material's name and the last part of its path.
    const char* name;
    float color[3];
    // Width, height and depth, used directly as the box's local scale. Half of the height also
    // lifts the box, so that it starts at the root's origin.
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
// The first entry is the material the marker prefab carries when it is loaded; the others are
// reachable by their path alone.
constexpr MarkerMaterial kMarkerMaterials[] = {
    {"OrderOffered", {0.95f, 0.85f, 0.2f}}, {"OrderUnderWay", {0.3f, 0.6f, 0.95f}},
    {"OrderCompleted", {0.3f, 0.9f, 0.35f}}, {"QuizWaiting", {0.6f, 0.6f, 0.6f}},
    {"QuizAvailable", {0.9f, 0.4f, 0.85f}},
};
constexpr const char* kMarkerMaterialFolder = "Materials/Markers/";
// The trail textures of weapon kinds 1 to 3: bright yellow, ice blue, ember red.
struct TrailTexture
{
    const char* name;
    uint8_t rgb[3];
};
// The order matters for the first entry: its texture becomes the trail material's own. The names
// are also the last part of the textures' paths.
constexpr TrailTexture kTrailTextures[] = {
    {"trail_1", {255, 220, 0}},
    {"trail_2", {120, 210, 255}},
    {"trail_3", {255, 90, 40}},
};
// The fade runs along the width, so this sets its number of alpha steps; the rows over the height
// are identical.
constexpr int kTrailWidth = 32;
constexpr int kTrailHeight = 8;
// The sword arm's bone and the three mount points (left hand, right hand, back).
constexpr const char* kArmName = "ArmR";
// Path of the arm as seen from the object with the Animation. It equals the bare name because
// AddHeroParts hangs the arm directly under the root; moving the arm deeper means changing this
// path too.
constexpr const char* kArmPath = "ArmR";
// Length of the unit clips. The effect, marker and prop clips take kEffectSeconds instead, so the
// two can be tuned apart.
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

// Rotation about the x axis as a quaternion, which holds the sine and cosine of half the angle. 90
// degrees gives about (0.707, 0, 0, 0.707), the turn that lays an upright quad flat on the ground;
// 0 gives the identity.
Quaternionf AboutX(float degrees)
{
    const float half = 0.5f * degrees * kPi / 180.0f;
    return Quaternionf(std::sin(half), 0.0f, 0.0f, std::cos(half));
}

// The clip's motion by the state its name ends in: a bob of the body for idle and walk, a lean
// for run, a swing of the head for attacks, a fall for the dead; the sword arm rests pointing
// forward and an attack draws it to one side and slashes across to the other.
// On a structure the clips play on its body: onBody takes the paths from there.
void FillClip(AnimationClip& clip, const std::string& name, bool onBody = false)
{
    TwoBoneClip shape;
    shape.name = name;
    shape.seconds = kClipSeconds;
    // The words are looked for anywhere in the name and with their exact case. A name with none of
    // these four makes a clip that does not loop, as attacks and deaths need.
    shape.loop = name.find("Idle") != std::string::npos || name.find("Walk") != std::string::npos ||
                 name.find("Run") != std::string::npos || name.find("Ready") != std::string::npos;
    const bool attack = name.find("Attack") != std::string::npos || name.find("Special") != std::string::npos ||
                        name.find("Third") != std::string::npos;
    // Defaults for idle, ready and any unknown state. The chain below takes the first match, so a
    // name holding both an attack word and "Dead" gets the attack's 50 degrees, not 85.
    shape.swing = 8.0f;
    shape.lift = 0.05f;
    if (attack)
        shape.swing = 50.0f;
    else if (name.find("Dead") != std::string::npos)
        shape.swing = 85.0f;
    else if (name.find("Walk") != std::string::npos || name.find("Run") != std::string::npos)
        shape.lift = 0.15f;
    // Curve paths are relative to the object that carries the Animation, and the empty path is
    // that object itself. AddRig puts the Animation on the root for units but on the body for
    // structures, so the same two bones need different paths. The names must stay those AddRig
    // gives its objects.
    shape.rootPath = onBody ? "" : "Body";
    shape.childPath = onBody ? "Head" : "Body/Head";
    // The same numbers as the body's local y position in AddRig: 0.8 for a unit, 1.5 for a
    // structure. Change them together, or the clip and the resting pose will disagree about where
    // the body is.
    shape.height = onBody ? 1.5f : 0.8f;
    // Structures have no arm. The arm itself exists on the hero alone, but its path goes into the
    // clips of the other units too, since AddRig shares clips by name. Outside attacks the sweep
    // is 0 and the arm keeps its forward rest.
    if (!onBody)
    {
        shape.sweepPath = kArmPath;
        shape.sweep = attack ? kSwingDegrees : 0.0f;
    }
    FillTwoBoneClip(clip, shape);
}

// A 0.5-s pulse of the quad at path: from the low size to the high one and back.
void FillEffectClip(AnimationClip& clip, const char* path = "Quad", float low = 0.6f, float high = 0.9f)
{
    // Three keys at 0, 0.25 and 0.5 s hold low, high and low again. The values are whole scales,
    // not factors, so callers pass as `low` the scale they also give the object at rest; otherwise
    // its size would jump when the pulse starts.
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

// Prefab objects go first because their components refer to the assets, then the assets with a
// path, then the unnamed ones. Each list is walked backwards, so a material goes before the shader
// or texture made ahead of it. The lists are also valid after a Create that failed halfway, since
// things are entered as they are made.
WorldUnits::~WorldUnits()
{
    for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
        DestroyObjectImmediate(*it, true);
    for (auto it = m_NamedAssets.rbegin(); it != m_NamedAssets.rend(); ++it)
        DestroySingleObject(it->object);
    // Scripts fetched from the host stand in m_Assets so that AddTo registers them, but this class
    // did not create them. Script notes them in m_HostScripts, and they are skipped here.
    for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
        if (std::find(m_HostScripts.begin(), m_HostScripts.end(), *it) == m_HostScripts.end())
            DestroySingleObject(*it);
}

// Passes m_Roots along, the list the destructor later destroys from. A null parent makes a
// prefab's root. Callers treat a null result as failure and leave `error` as it was set.
Tovak::GameObject* WorldUnits::NewObject(const char* name, Tovak::GameObject* parent, std::string& error)
{
    return NewPrefabObject(name, parent, m_Roots, error);
}

// Makes a material that differs from its siblings by shader, name and colour and shares the white
// texture, so m_White must be set before the first call. On success the new material is the last
// entry of m_Assets; CreateBoardMarker depends on that.
Object* WorldUnits::NewMaterial(Shader* shader, const char* name, const float color[3], std::string& error)
{
    auto* material = Tovak::Material::CreateMaterialFromShader(shader, 0);
    if (material == nullptr)
    {
        error = std::string("cannot create the material ") + name;
        return nullptr;
    }
    // Recorded straight after creation, so the destructor frees it even if a later step of the
    // caller fails.
    m_Assets.push_back(material);
    material->SetName(name);
    material->SetTexture(Property("_MainTex"), static_cast<Texture*>(m_White));
    material->SetColor(Property("_Color"), ColorRGBAf(color[0], color[1], color[2], 1.0f));
    return material;
}

// A cube mesh drawn with the material.
bool WorldUnits::AddBox(Tovak::GameObject& object, Object* material, std::string& error)
{
    // m_Mesh is the cube made in Create, one mesh shared by the boxes, so size comes from the
    // object's scale.
    return AddMeshRenderer(object, m_Mesh, material, error);
}

// The sword arm with the right hand's mount point, the left hand's and the back's, and the
// numbered variant children of the three appearance groups (all shown until the spawner picks).
bool WorldUnits::AddHeroParts(Tovak::GameObject& root, std::string& error)
{
    // Each object is made only if the one before it succeeded. A failure therefore runs through to
    // `back`, one null test covers the four, and `error` keeps the message of the step that
    // failed. The same pattern is used for the prefabs further down.
    Tovak::GameObject* arm = NewObject(kArmName, &root, error);
    Tovak::GameObject* right = arm != nullptr ? NewObject(m_Names.mountB.c_str(), arm, error) : nullptr;
    // The right mount is a child of the arm and so follows its sweep. The left and back mounts
    // hang on the root and stay put when the arm moves.
    Tovak::GameObject* left = right != nullptr ? NewObject(m_Names.mountA.c_str(), &root, error) : nullptr;
    Tovak::GameObject* back = left != nullptr ? NewObject(m_Names.mountC.c_str(), &root, error) : nullptr;
    if (back == nullptr)
        return false;
    arm->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.55f, 1.1f, 0.0f));
    // The hand reaches toward the camera side, so that the blade's sweep passes in front of the body.
    right->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 0.0f, -1.0f));
    left->QueryComponent<Transform>()->SetLocalPosition(Vector3f(-0.55f, 1.1f, 0.3f));
    back->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 1.2f, -0.45f));
    // These children are bare named objects under the root, without mesh or material.
    for (const std::vector<std::string>& group : m_Names.variantChildren)
        for (const std::string& name : group)
            if (NewObject(name.c_str(), &root, error) == nullptr)
                return false;
    return true;
}

// A body (the cube or the capsule) with a head cube under it, the clips on the root's animation
// (a structure's on its body). Prefabs of one rig share their clips.
bool WorldUnits::AddRig(Tovak::GameObject& root, const float color[3], const std::vector<std::string>& clips,
                        bool structure, bool capsule, std::string& error)
{
    // One material per prefab, named after its root and shared by body and head, so the two have
    // the same tint.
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
    // The head is the body's child, so the body's scale applies to it as well. Its local y of 0.75
    // becomes 0.75 x 1.6 = 1.2 above the body's centre, which is 2.0 above the root, and its
    // height becomes 0.4 x 1.6 = 0.64.
    body->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, 0.8f, 0.0f), Quaternionf(0, 0, 0, 1),
                                                   Vector3f(0.8f, 1.6f, 0.8f));
    head->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, 0.75f, 0.0f), Quaternionf(0, 0, 0, 1),
                                                   Vector3f(0.9f, 0.4f, 0.9f));
    // Only the body may be a capsule; the head is a cube in both cases.
    for (Tovak::GameObject* part : {body, head})
        if (!AddMeshRenderer(*part, capsule && part == body ? m_Capsule : m_Mesh, material, error))
            return false;
    // Replaces the transform set above with the tower's: 3 high and centred at 1.5, so it stands
    // on the root's ground level. The head follows through its parent to 1.5 + 0.75 x 3 = 3.75.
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
        // Clips are cached by name, with a prefix for the rig, because the same state name needs
        // other paths on a structure than on a unit. The lookup inserts a null entry for a new
        // key, and the reference lets the creation below fill that entry in place. Later prefabs
        // with the same key reuse the clip.
        AnimationClip*& clip = m_Clips[(structure ? "body:" : "unit:") + name];
        if (clip == nullptr)
        {
            clip = CreateBuilderAsset<AnimationClip>();
            if (clip == nullptr)
            {
                error = "cannot create the clip " + name;
                return false;
            }
            // Reached only when a clip is new, so a shared clip is entered once, and is registered
            // and destroyed once.
            m_Assets.push_back(clip);
            FillClip(*clip, name, structure);
        }
        list.push_back(PPtr<AnimationClip>(clip));
    }
    // The first name of `clips` becomes the default clip, so the list must hold at least one name.
    animation->SetClip(list.front());
    animation->SetClips(list);
    // The prefab loads at rest; a clip runs when something asks for it.
    animation->SetPlayAutomatically(false);
    return true;
}

// Fetches a script class from the host and notes it in m_HostScripts, which keeps the destructor
// from destroying it. The host's own message is dropped: a null result makes the caller report an
// error of its own. Callers must still add the script to m_Assets, or AddTo will not register it.
MonoScript* WorldUnits::Script(const char* className)
{
    std::string ignored;
    MonoScript* script = m_Scripts->GetScript(className, ignored);
    if (script != nullptr)
        m_HostScripts.push_back(script);
    return script;
}

// Runs once, before AddTo. The order is fixed by shared members: the names and script host are
// needed by Script, the white texture and meshes by the prefab loop, and the trail shader by the
// effects, marker and traps. After a false result the object is good only for destruction.
bool WorldUnits::Create(const BuiltinAssets& builtins, const std::string& shaderFolder, const WorldNames& names,
                        BuilderScriptHost& scripts, std::string& error)
{
    m_Names = names;
    m_Scripts = &scripts;
    scripts.BeginScriptGroup();
    m_Shader = builtins.FindShader("Diffuse");
    auto* white = CreateBuilderAsset<Texture2D>();
    Mesh* cube = CreateBuiltinCubeMesh();
    Mesh* capsule = CreateCapsuleMesh("UnitCapsule", 0.45f, 1.0f);
    Mesh* quad = CreateSpriteQuadMesh();
    MonoScript* model = Script("UnitCharactor");
    MonoScript* unit = Script("BattleUnit");
    MonoScript* effects = Script("EffectAnimator");
    MonoScript* spawner = Script("AttachmentSpawner");
    // Whatever was made is recorded before the check for missing ones. If one of them is null, the
    // others are already in m_Assets and are freed with the object.
    for (Object* asset : std::initializer_list<Object*>{white, cube, capsule, quad, model, unit, effects, spawner})
        if (asset != nullptr)
            m_Assets.push_back(asset);
    // The tests run left to right, so the texture is touched only once it is known to exist.
    if (m_Shader == nullptr || white == nullptr || cube == nullptr || capsule == nullptr || quad == nullptr ||
        model == nullptr || unit == nullptr || effects == nullptr || spawner == nullptr ||
        !white->InitTexture(4, 4, kTexFormatRGBA32, 0, 1) || white->GetRawImageData() == nullptr)
    {
        error = "cannot create the unit prefabs' assets";
        return false;
    }
    white->SetName("Unit White");
    // 4 x 4 texels of 4 bytes make 64 bytes, and 0xFF in each gives opaque white. The size must
    // follow the InitTexture call above.
    std::memset(white->GetRawImageData(), 0xFF, 4 * 4 * 4);
    // The helpers NewMaterial, AddBox, AddQuad and AddRig read these members, so they are set
    // before the first prefab is built.
    m_White = white;
    m_Mesh = cube;
    m_Capsule = capsule;
    m_Quad = quad;
    m_ModelScript = model;
    m_UnitScript = unit;

    // One row of the build list. The rows are gathered first, so that hero, troops and structures
    // go through the same loop below.
    struct Prefab
    {
        std::string name;
        Vector3f color;
        std::vector<std::string> clips;
        // The collider: the home units' 2 x 1 x 2, the battle troops' their body's size.
        Vector3f size;
        // Selects the tower's proportions and puts the Animation and its clips on the body instead
        // of the root.
        bool structure;
        bool capsule;
    };
    const Vector3f homeSize(2.0f, 1.0f, 2.0f);
    const Vector3f troopSize(0.8f, 1.6f, 0.8f);
    const Vector3f towerSize(1.8f, 3.0f, 1.8f);
    // The hero plays every state of its table with each of the three weapons, and its cheer.
    std::vector<std::string> heroClips;
    // Table 0 is the hero's. The cheer is asked for by its state number and added only if the list
    // lacks it, because its name may already have come from the table or from an earlier weapon.
    for (int weapon = 1; weapon <= 3; ++weapon)
    {
        for (const std::string& clip : names.ClipNames(names.variantTables[0], weapon))
            heroClips.push_back(clip);
        const std::string cheer = names.ClipName(weapon, kCheerState, 0, 1);
        if (std::find(heroClips.begin(), heroClips.end(), cheer) == heroClips.end())
            heroClips.push_back(cheer);
    }
    std::vector<Prefab> prefabs = {{names.heroName, {0.25f, 0.45f, 0.95f}, heroClips, homeSize, false, false}};
    // Colours by army: side 0 blue, side 1 red, kind 3 yellow, structures grey, each prefab a
    // shade of its own.
    for (const WorldNames::UnitSet& set : names.unitSets)
    {
        // Structures read table 5 whatever their kind is; other sets use their kind as the index.
        // variantTables must therefore reach index 5 once a structure set is present, and kind
        // must not be negative.
        const size_t tableIndex = set.structure ? 5 : static_cast<size_t>(set.kind);
        // Units without a weapon of their own (weapon kinds 0 and 4) ask for the state names.
        const std::vector<std::string> clips = names.ClipNames(names.variantTables[tableIndex], set.kind == 2 ? 0 : 4);
        for (size_t i = 0; i < set.names.size(); ++i)
        {
            // Runs from 1 down towards 0.6 without reaching it. With four names the shades are
            // 1.0, 0.9, 0.8 and 0.7. An empty set skips the loop, so the division never sees zero.
            const float shade = 1.0f - 0.4f * static_cast<float>(i) / static_cast<float>(set.names.size());
            // The structure test comes first, so a structure is grey even if its kind matches a
            // later branch. Greys vary less: a shade of 0.7 gives the factor 0.8 + 0.2 x 0.7 =
            // 0.94.
            Vector3f color;
            if (set.structure)
                color = Vector3f(0.55f, 0.55f, 0.58f) * (0.8f + 0.2f * shade);
            else if (set.kind == 1)
                color = Vector3f(0.9f * shade, 0.15f, 0.15f);
            else if (set.kind == 2)
                color = Vector3f(0.35f, 0.6f, 0.95f * shade);
            else if (set.kind == 3)
                color = Vector3f(0.95f * shade, 0.85f * shade, 0.1f);
            else
                color = Vector3f(0.6f * shade, 0.05f, 0.2f);
            // Kind 2 gets the home collider and, like the hero, a cube body. Other units get the
            // troop collider and the capsule; structures get the tower's size and the cube.
            prefabs.push_back({set.names[i], color, clips, set.structure ? towerSize : set.kind == 2 ? homeSize : troopSize,
                               set.structure, !set.structure && set.kind != 2});
        }
    }
    for (const Prefab& prefab : prefabs)
    {
        Tovak::GameObject* root = NewObject(prefab.name.c_str(), nullptr, error);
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
            error = "cannot add the components of " + prefab.name + ": " + addError;
            return false;
        }
        box->SetSize(prefab.size);
        box->SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        // Gravity is switched off so that the physics does not pull the unit down; its height is
        // left to whatever moves it.
        body->SetUseGravity(false);
        source->m_PlayOnAwake = false;
        const float color[3] = {prefab.color.x, prefab.color.y, prefab.color.z};
        // The chain stops at the first failure, and `error` then holds that step's message. AddRig
        // comes last here and adds the visible body and the clips.
        if (!DemoLevel::AddScript(*root, *model, error) || !DemoLevel::AddScript(*root, *unit, error) ||
            !AddRig(*root, color, prefab.clips, prefab.structure, prefab.capsule, error))
            return false;
        // The hero is recognised by its name and not by its place in the list. It alone gets the
        // two extra scripts, the arm, the mounts and the variant children.
        if (prefab.name == names.heroName &&
            (!DemoLevel::AddScript(*root, *effects, error) || !DemoLevel::AddScript(*root, *spawner, error) ||
             !AddHeroParts(*root, error)))
            return false;
        // Entered only when the prefab is complete, so m_Entries holds no half-built unit.
        m_Entries.push_back({root, names.unitFolder + "/" + prefab.name});
    }

    Tovak::GameObject* shadow = NewObject(names.shadowName.c_str(), nullptr, error);
    if (shadow == nullptr)
        return false;
    // The quarter turn about x lays the upright quad on the ground. The material below is given a
    // dark colour and no texture, which is why it does not go through NewMaterial.
    shadow->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0, 0, 0), AboutX(90.0f), Vector3f(1.8f, 1.8f, 1.0f));
    auto* shade = Tovak::Material::CreateMaterialFromShader(static_cast<Shader*>(m_Shader), 0);
    if (shade == nullptr)
    {
        error = "cannot create the shadow's material";
        return false;
    }
    m_Assets.push_back(shade);
    shade->SetName(names.shadowName.c_str());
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
    m_Entries.push_back({shadow, names.effectFolder + "/" + names.shadowName});
    // CreateTrailAssets has to come first: it loads m_TrailShader, which the effects, the marker
    // and the traps build their materials on. The first failure ends the chain and becomes
    // Create's result.
    return CreateTrailAssets(shaderFolder, error) && CreateEffects(error) && CreateParts(error) &&
           CreateMarker(error) && CreateTraps(error);
}

// The sprite quad drawn with the material.
bool WorldUnits::AddQuad(Tovak::GameObject& object, Object* material, std::string& error)
{
    return AddMeshRenderer(object, m_Quad, material, error);
}

// Per trap type a burst effect (a standing quad pulsing once, its Animation on the root, where
// the traps restart it) and the armed trap's disc lying on the ground; then the hazard prop, a
// post that swings once when it strikes.
bool WorldUnits::CreateTraps(std::string& error)
{
    MonoScript* scroller = Script("TextureScroller");
    auto* pulse = CreateBuilderAsset<AnimationClip>();
    auto* swing = CreateBuilderAsset<AnimationClip>();
    // Recorded before the null check, as in Create, so a partial failure still leaves the others
    // owned. `swing` is registered here but filled in only after the trap loop.
    for (Object* asset : std::initializer_list<Object*>{scroller, pulse, swing})
        if (asset != nullptr)
            m_Assets.push_back(asset);
    if (scroller == nullptr || pulse == nullptr || swing == nullptr)
    {
        error = "cannot create the trap prefabs' assets";
        return false;
    }
    // One pulse clip serves the effects of all trap types. Its low size of 0.8 is the quad's
    // resting scale below.
    FillEffectClip(*pulse, "Quad", 0.8f, 1.6f);
    const int trapTypes = static_cast<int>(m_Names.trapNames.size());
    // Walks two lists in step, so trapEffectNames needs at least as many names as trapNames. With
    // no traps the body is skipped and the divisions by trapTypes do not happen.
    for (int type = 0; type < trapTypes; ++type)
    {
        const float hue = static_cast<float>(type) / static_cast<float>(trapTypes);
        // Three cosines a third of a turn apart spread the types around the colour wheel. Type 0
        // has hue 0 and gives (1, 0.25, 0.25), a light red; with three types, type 1 has hue 1/3
        // and gives (0.25, 1, 0.25), a light green.
        const float color[3] = {0.5f + 0.5f * std::cos(2.0f * kPi * hue),
                                0.5f + 0.5f * std::cos(2.0f * kPi * (hue - 1.0f / 3.0f)),
                                0.5f + 0.5f * std::cos(2.0f * kPi * (hue - 2.0f / 3.0f))};
        const std::string& effectName = m_Names.trapEffectNames[static_cast<size_t>(type)];
        const std::string& trapName = m_Names.trapNames[static_cast<size_t>(type)];
        Object* effectMaterial = NewMaterial(m_TrailShader, effectName.c_str(), color, error);
        Object* discMaterial =
            effectMaterial != nullptr ? NewMaterial(m_TrailShader, trapName.c_str(), color, error) : nullptr;
        Tovak::GameObject* effect = discMaterial != nullptr ? NewObject(effectName.c_str(), nullptr, error) : nullptr;
        Tovak::GameObject* quad = effect != nullptr ? NewObject("Quad", effect, error) : nullptr;
        Tovak::GameObject* trap = quad != nullptr ? NewObject(trapName.c_str(), nullptr, error) : nullptr;
        Tovak::GameObject* disc = trap != nullptr ? NewObject("Disc", trap, error) : nullptr;
        if (disc == nullptr || !AddQuad(*quad, effectMaterial, error) || !AddQuad(*disc, discMaterial, error))
            return false;
        // Only type 1 carries the scroller, and it sits on the quad, the object with the renderer,
        // not on the root.
        if (type == 1 && !DemoLevel::AddScript(*quad, *scroller, error))
            return false;
        quad->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, 0.8f, 0.0f), Quaternionf(0, 0, 0, 1),
                                                       Vector3f(0.8f, 0.8f, 0.8f));
        // Raised by 0.03 so that the flat disc does not share a plane with ground at the root's
        // height, where the two would flicker through each other.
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
        // The clip's path is "Quad", so it has to play from the quad's parent. Renaming that child
        // would leave the curve without a target.
        animation->SetClip(PPtr<AnimationClip>(pulse));
        animation->SetClips(Animation::Clips{PPtr<AnimationClip>(pulse)});
        animation->SetPlayAutomatically(false);
        m_Entries.push_back({effect, m_Names.trapFolder + "/" + effectName});
        m_Entries.push_back({trap, m_Names.trapFolder + "/" + trapName});
    }

    swing->SetName("PropSwing");
    swing->SetWrapMode(kWrapModeOnce);
    QuaternionCurve rotation;
    // Must equal the name of the child made below, which the Animation on the prop's root finds by
    // this path.
    rotation.path = "Post";
    // Keys at 0, 0.25 and 0.5 s: upright, tipped by 60 degrees, upright again. The turn is about
    // the post's own origin, which lies 1.5 above the root.
    for (int i = 0; i <= 2; ++i)
        rotation.curve.AddKey(KeyframeTpl<Quaternionf>(kEffectSeconds * static_cast<float>(i) / 2.0f,
                                                       AboutX(i == 1 ? 60.0f : 0.0f)));
    swing->GetRotationCurves().push_back(rotation);
    const float timber[3] = {0.45f, 0.3f, 0.12f};
    const char* propName = m_Names.propName.c_str();
    Object* material = NewMaterial(static_cast<Shader*>(m_Shader), propName, timber, error);
    Tovak::GameObject* prop = material != nullptr ? NewObject(propName, nullptr, error) : nullptr;
    Tovak::GameObject* post = prop != nullptr ? NewObject("Post", prop, error) : nullptr;
    if (post == nullptr || !AddBox(*post, material, error))
        return false;
    // Height 3 centred at 1.5, so the post's foot is at the root's level.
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
    m_Entries.push_back({prop, m_Names.effectFolder + "/" + m_Names.propName});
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
        // The texture is not in m_Assets yet, so the destructor would not find it and it has to be
        // destroyed here.
        if (ring != nullptr)
            DestroySingleObject(ring);
        error = "cannot create the marker's texture";
        return false;
    }
    m_Assets.push_back(ring);
    ring->SetName("Marker Ring");
    uint8_t* texel = ring->GetRawImageData();
    // The middle lies between texels: 31 / 2 = 15.5. Dividing by it below makes r about 1 at the
    // middle of an edge and about 1.41 in a corner.
    const float centre = 0.5f * static_cast<float>(kRingSize - 1);
    for (int y = 0; y < kRingSize; ++y)
        for (int x = 0; x < kRingSize; ++x, texel += 4)
        {
            // In row 15, x = 0 gives r of about 1.0 and is clear, x = 1 to 4 give about 0.94 down
            // to 0.74 and are opaque, and x = 5 gives about 0.68 and is clear again.
            const float r = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre)) / centre;
            // The yellow is written to the clear texels as well, and only alpha draws the ring.
            // Filtering across its edge then blends yellow with yellow and leaves no dark rim.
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
    material->SetName(m_Names.markerName.c_str());
    // Uses the ring in place of the shared white texture, and a white colour so that the ring's
    // own yellow is not tinted.
    material->SetTexture(Property("_MainTex"), ring);
    material->SetColor(Property("_Color"), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    // One object: the input shows and hides its markers by their own active flag alone.
    FillEffectClip(*clip, "", 1.4f, 1.8f);
    Tovak::GameObject* root = NewObject(m_Names.markerName.c_str(), nullptr, error);
    if (root == nullptr)
        return false;
    // Scale 1.4 is the pulse's low size. The clip has an empty path and so scales this root
    // itself, which is why mesh, renderer and Animation sit together on it.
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
    // FillEffectClip marks the clip to play once, so the looping is asked for on the component.
    animation->SetWrapMode(kWrapModeLoop);
    m_Entries.push_back({root, m_Names.effectFolder + "/" + m_Names.markerName});
    return true;
}

// The trail shader, its material and the three textures: the kind's colour, opaque at the
// ribbon's head (u = 0) and fading to clear at its tail.
bool WorldUnits::CreateTrailAssets(const std::string& shaderFolder, std::string& error)
{
    // Kept in a member for the functions that run after this one, and entered in m_Assets for
    // registering and destruction. On failure the message in `error` comes from the reading.
    m_TrailShader = ReadGameShader(shaderFolder, kTrailShaderFile, error);
    if (m_TrailShader == nullptr)
        return false;
    m_Assets.push_back(m_TrailShader);
    // Remembers the texture of the table's first row for the material below. It is set by then,
    // because the table is not empty and a failed texture returns early.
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
        // From here on the destructor owns the texture; before this point the failure branch has
        // to destroy it by hand. It goes into the named list because it is registered under its
        // path.
        m_NamedAssets.push_back({texture, std::string(kTrailFolder) + made.name});
        texture->SetName(made.name);
        uint8_t* texel = texture->GetRawImageData();
        for (int y = 0; y < kTrailHeight; ++y)
            for (int x = 0; x < kTrailWidth; ++x, texel += 4)
            {
                texel[0] = made.rgb[0];
                texel[1] = made.rgb[1];
                texel[2] = made.rgb[2];
                // Multiplying before the integer division keeps the steps: x = 0 gives 255, x = 16
                // gives 255 x 15 / 31 = 123, and x = 31 gives 0. Dividing first would make
                // everything after the first column clear.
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
    // Entered by path like the textures, and not through NewMaterial, which would list it as
    // unnamed.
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
    // The defaults fit the quads below: path "Quad" and a low size of 0.6, their resting scale.
    // One clip is shared by the effects.
    FillEffectClip(*clip);
    // The two name lists are joined so that the hues are spread over both together, and an effect
    // in the second does not repeat a colour from the first.
    std::vector<std::string> effectNames = m_Names.effectNamesA;
    effectNames.insert(effectNames.end(), m_Names.effectNamesB.begin(), m_Names.effectNamesB.end());
    const int count = static_cast<int>(effectNames.size());
    for (int i = 0; i < count; ++i)
    {
        // Points into effectNames, which is not changed after this, so the pointer holds for the
        // whole pass.
        const char* name = effectNames[static_cast<size_t>(i)].c_str();
        // Hues around the colour wheel.
        const float hue = static_cast<float>(i) / static_cast<float>(count);
        // The same colour wheel as for the traps. With four effects, i = 1 has hue 0.25 and gives
        // about (0.5, 0.93, 0.07), a yellow-green.
        const float color[3] = {0.5f + 0.5f * std::cos(2.0f * kPi * hue),
                                0.5f + 0.5f * std::cos(2.0f * kPi * (hue - 1.0f / 3.0f)),
                                0.5f + 0.5f * std::cos(2.0f * kPi * (hue - 2.0f / 3.0f))};
        Object* material = NewMaterial(m_TrailShader, name, color, error);
        Tovak::GameObject* root = material != nullptr ? NewObject(name, nullptr, error) : nullptr;
        Tovak::GameObject* quad = root != nullptr ? NewObject("Quad", root, error) : nullptr;
        if (quad == nullptr)
            return false;
        // A unit's head reaches to about 2.3, so 2.9 keeps the quad above it even at the pulse's
        // 0.9. The negative z brings it in front of the head, to the same side as the hero's hand.
        quad->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, 2.9f, -0.6f), Quaternionf(0, 0, 0, 1),
                                                       Vector3f(0.6f, 0.6f, 0.6f));
        std::string addError;
        auto* filter =
            static_cast<MeshFilter*>(AddComponentUnchecked(*quad, MeshFilter::GetClassIDStatic(), nullptr, &addError));
        // Mesh and renderer belong to the quad, but the Animation goes on the root, from where the
        // clip's path "Quad" leads to the child.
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
        m_Entries.push_back({root, m_Names.effectFolder + "/" + name});
    }
    return true;
}

// The blade 100 (a thin box along its y axis, the trail points at its base and tip, tilted a
// little out of the hand) and its companion shield.
bool WorldUnits::CreateParts(std::string& error)
{
    MonoScript* strip = Script("MeshStrip");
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
    // The trail points are children of the weapon's root and not of the blade, so the blade's thin
    // scale does not distort their positions.
    Tovak::GameObject* pointA = blade != nullptr ? NewObject(m_Names.trailPointA.c_str(), weapon, error) : nullptr;
    Tovak::GameObject* pointB = pointA != nullptr ? NewObject(m_Names.trailPointB.c_str(), weapon, error) : nullptr;
    Tovak::GameObject* shieldRoot = pointB != nullptr ? NewObject(kShieldName, nullptr, error) : nullptr;
    Tovak::GameObject* shield = shieldRoot != nullptr ? NewObject("Shield", shieldRoot, error) : nullptr;
    if (shield == nullptr || !DemoLevel::AddScript(*weapon, *strip, error) || !AddBox(*blade, bladeMaterial, error) ||
        !AddBox(*shield, shieldMaterial, error))
        return false;
    // The tilt is on the root, so the blade and both trail points turn together and the trail
    // stays along the blade.
    weapon->QueryComponent<Transform>()->SetLocalRotation(AboutX(-20.0f));
    // Length 1.1 centred at 0.8 makes the blade run from 0.25 to 1.35. The trail points at 0.3 and
    // 1.3 lie just inside its two ends.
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
        // Lifted by half its height so that it begins at the root's origin: Part101, 1.8 high, is
        // centred at 0.9 and spans 0 to 1.8.
        body->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.0f, part.size[1] * 0.5f, 0.0f), Quaternionf(0, 0, 0, 1),
                                                       Vector3f(part.size[0], part.size[1], part.size[2]));
        m_Entries.push_back({root, std::string(kPartFolder) + part.name});
    }
    // The board marker is built from here and has no call of its own in Create, so a failure in it
    // also fails CreateParts.
    return CreateBoardMarker(error);
}

// Builds the marker's materials, then one box that wears the first of them. The materials are
// moved from the unnamed list to the named one, so that each can be found by path.
bool WorldUnits::CreateBoardMarker(std::string& error)
{
    Object* first = nullptr;
    for (const MarkerMaterial& entry : kMarkerMaterials)
    {
        // Leaves the new material as the last entry of m_Assets, so the pop_back below removes
        // exactly this one. Nothing may be added to m_Assets in between. Left in both lists, the
        // material would be registered twice and destroyed twice.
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
    // The box sits on the root itself, so the root is scaled; there is no child to carry the size.
    root->QueryComponent<Transform>()->SetLocalScale(Vector3f(1.2f, 0.2f, 1.2f));
    m_Entries.push_back({root, kBoardMarkerPath});
    return true;
}

// Registers what Create built: first the unnamed assets, then those with a path, then the prefabs
// that use them. It changes nothing here, and this object still destroys its assets and prefab
// objects later. Call it only after Create has returned true, since a failed run leaves the lists
// incomplete.
void WorldUnits::AddTo(GameTables& tables) const
{
    for (Object* asset : m_Assets)
        tables.AddObject(asset);
    for (const Entry& entry : m_NamedAssets)
        tables.AddObject(entry.object, entry.path);
    for (const Entry& entry : m_Entries)
        tables.AddPrefab(static_cast<Tovak::GameObject*>(entry.object), entry.path);
}
