/*
 * Builds a small demo scene in memory and numbers it for two serialized files, a level file and a
 * shared-assets file. DemoLevel::Create makes scripts, meshes, textures and materials, then the
 * game objects that point at them, and at the end calls PlaceLevel, which hands out the local IDs;
 * BuildSharedAssets later writes the assets under the same numbers. The steps share two lists,
 * m_Assets and m_GameObjects, whose order sets the IDs and, read backwards, the order of
 * destruction. A step that fails returns false with the reason in error, and the destructor frees
 * what the lists and members hold by then.
 */
#include "tools/DataBuilder/DemoLevel.h"

#include "Platform/AudioKit/WavWriter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Dynamics/InteractiveCloth.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/ClothRenderer.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatMath.h"
#include "tools/DataBuilder/LightProbeCells.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Platform/Occlusion/OcclusionDataWriter.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuiltinMeshes.h"
#include "tools/DataBuilder/JPEGEncoder.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

FastPropertyName PropertyName(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

constexpr int kWhiteTextureSize = 4;


// Unlit, the texture as it is.
const char* const kAtlasShader = "Shader \"Demo/Atlas\" { Properties { _MainTex (\"Atlas\", 2D) = \"white\" {} } "
                                 "SubShader { Pass { Cull Off "
                                 "SetTexture [_MainTex] { combine texture } } } }";

// Unlit, both sides, one colour.
const char* const kBarShader = "Shader \"Demo/Bar\" { SubShader { Pass { Cull Off "
                               "SetTexture [_Dummy] { constantColor (1,0.5,0,1) combine constant } } } }";

// The projector's spot: inside a disc of the projected square, fading at its rim, yellow and
// alpha blended over the receiver; nothing behind the projector. Where GLSL cannot run (the
// ES 1.1 device, the builder) the second subshader leaves the receivers as they are.
const char* const kSpotShader =
    "Shader \"Demo/Spot\" {\n"
    " SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n"
    "  Program \"vp\" { SubProgram \"gles \" { Bind \"vertex\" Vertex \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "uniform mat4 _Projector;\n"
    "varying highp vec4 spot;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  spot = _Projector * _glesVertex;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "varying highp vec4 spot;\n"
    "void main() {\n"
    "  highp float d = length(spot.xy / spot.w - 0.5);\n"
    "  lowp float inside = step(0.0, spot.w) * (1.0 - smoothstep(0.35, 0.5, d));\n"
    "  gl_FragColor = vec4(1.0, 0.9, 0.2, 0.85 * inside);\n"
    "}\n"
    "#endif\n"
    "\" } }\n"
    "  Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } }\n"
    " } }\n"
    " SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { ZWrite Off Blend Zero One } }\n"
    "}\n";

// A 1 x 4 x 1 box from y = 0 to 4 around the y axis, in rings of four corners at y = 0 to 4: the
// rings below 2 follow bone 0, those above bone 1, the middle one both by half. Each side face
// has its own vertices; the end caps close the box.
Mesh* CreateBarMesh()
{
    // The sides give 4 faces x 5 rings x 2 corners = 40 vertices and the caps 2 x 4 more, 48
    // together. The indices come to 4 x 4 x 6 for the sides and 2 x 6 for the caps, 108 in all, or
    // 36 triangles. Null is returned when the mesh cannot be made, and Create checks for it.
    Mesh* mesh = CreateBuilderAsset<Mesh>();
    if (mesh == nullptr)
        return nullptr;
    mesh->SetName("Skinned Bar");
    // Corners as (x, z) in order round the y axis, so that two neighbours in the list bound one
    // side face. The caps rely on the same order to split their square into two triangles.
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    constexpr int kRings = 5;
    std::vector<Vector3f> positions;
    std::vector<BoneInfluence> skin;
    std::vector<std::uint16_t> indices;
    // The four weights of a vertex add up to one in both branches. The bone numbers 0 and 1 index
    // the bind poses set below and the bone list that AddSkinnedBar gives the renderer, so the
    // three have to keep the same order.
    auto influence = [](int ring) {
        if (ring == 2)
            return BoneInfluence{{0.5f, 0.5f, 0.0f, 0.0f}, {0, 1, 0, 0}};
        return BoneInfluence{{1.0f, 0.0f, 0.0f, 0.0f}, {ring < 2 ? 0 : 1, 0, 0, 0}};
    };
    for (int side = 0; side < 4; ++side)
    {
        // The last face wraps round: side 3 runs from corner 3 back to corner 0.
        const int next = (side + 1) % 4;
        const std::uint16_t base = static_cast<std::uint16_t>(positions.size());
        for (int ring = 0; ring < kRings; ++ring)
            for (int corner : {side, next})
            {
                positions.emplace_back(corners[corner][0], static_cast<float>(ring), corners[corner][1]);
                skin.push_back(influence(ring));
            }
        for (int ring = 0; ring + 1 < kRings; ++ring)
        {
            // Each ring of a face adds two vertices, so a and a + 1 are the lower edge of the quad
            // and a + 2 and a + 3 its upper edge. For side 1 the base is 10, and its quad above
            // ring 1 has a = 12 and the triangles 12, 14, 13 and 13, 14, 15.
            const std::uint16_t a = static_cast<std::uint16_t>(base + 2 * ring);
            for (std::uint16_t i : {0, 2, 1, 1, 2, 3})
                indices.push_back(static_cast<std::uint16_t>(a + i));
        }
    }
    // Both caps use the same index order, so they wind the same way although one closes the bottom
    // and the other the top. That works because kBarShader draws with Cull Off; under a material
    // that culls back faces one cap would vanish.
    for (int ring : {0, kRings - 1})
    {
        const std::uint16_t base = static_cast<std::uint16_t>(positions.size());
        for (const auto& corner : corners)
        {
            positions.emplace_back(corner[0], static_cast<float>(ring), corner[1]);
            skin.push_back(influence(ring));
        }
        for (std::uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<std::uint16_t>(base + i));
    }
    mesh->SetVertices(positions.data(), static_cast<std::uint32_t>(positions.size()));
    mesh->SetSubMeshCount(1);
    mesh->SetTrianglesU16(indices.data(), static_cast<std::uint32_t>(indices.size()), 0, false);
    // The normals are computed from the triangles, so this has to follow SetTrianglesU16. As the
    // side faces and caps share no vertices, each face keeps a flat normal of its own.
    mesh->RecalculateNormals();
    mesh->SetBoneWeights(skin.data(), static_cast<std::uint32_t>(skin.size()));
    // Bone 0 at the bar's foot, bone 1 at its middle: the bind poses take the bar's space into
    // each bone's.
    Matrix4x4f poses[2];
    // Bone 0 sits at the bar's own origin, so its bind pose is the identity. For bone 1 a vertex
    // at y = 2 lands at y = 0, which is the bone's pivot; AddSkinnedBar has to place that bone 2
    // above the first, or the bar would be bent out of shape at rest.
    poses[0].SetIdentity();
    poses[1].SetTranslate(Vector3f(0.0f, -2.0f, 0.0f));
    mesh->SetBindposes(poses, 2);
    return mesh;
}

// A square of that size facing -z, its corners at that rectangle of the texture.
Mesh* CreateQuadMesh(const char* name, float size, const Rectf& r)
{
    // The origin is the middle of the square, so the game object's position is the centre of what
    // is drawn. The mesh is not added to m_Assets here; the caller has to do that, or it gets no
    // ID and the destructor does not find it.
    Mesh* mesh = CreateBuilderAsset<Mesh>();
    if (mesh == nullptr)
        return nullptr;
    mesh->SetName(name);
    const float h = 0.5f * size;
    const Vector3f positions[4] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    // The texture corners run in the same order as the positions: lower left, lower right, upper
    // right, upper left. A rectangle (0.5, 0, 0.5, 0.5) therefore gives (0.5, 0), (1, 0), (1, 0.5)
    // and (0.5, 0.5).
    const Vector2f uvs[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    // Both triangles go lower left, upper right, lower right and lower left, upper left, upper
    // right, which turns their front towards -z like the normals. Another order would leave the
    // square culled when seen from the camera's side.
    const std::uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetUV(0, uvs, 4);
    mesh->SetSubMeshCount(1);
    mesh->SetTrianglesU16(indices, 6, 0, false);
    return mesh;
}
// A vertical grid facing -z hanging down from its origin, texture coordinates across it.
Mesh* CreateClothMesh(const char* name, int columns, int rows, float width, float height)
{
    // Needs at least two columns and two rows, because the divisions below use columns - 1 and
    // rows - 1. The product of the two must also stay within the range of 16-bit indices. As with
    // the quad, the caller takes the mesh into m_Assets.
    Mesh* mesh = CreateBuilderAsset<Mesh>();
    if (mesh == nullptr)
        return nullptr;
    mesh->SetName(name);
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            const float u = static_cast<float>(c) / static_cast<float>(columns - 1);
            const float v = static_cast<float>(r) / static_cast<float>(rows - 1);
            // Row 0 is the top edge at y = 0 and the last row lies at -height, while x is centred.
            // With 3 columns and a width of 2 the columns lie at x = -1, 0 and 1. AddCloth relies
            // on the top row passing through the origin, where the rail is.
            positions.emplace_back((u - 0.5f) * width, -v * height, 0.0f);
            normals.emplace_back(0.0f, 0.0f, -1.0f);
            // Rows count downwards but texture v grows upwards, so v is turned over: the top row
            // gets 1 and the bottom row 0.
            uvs.emplace_back(u, 1.0f - v);
        }
    std::vector<std::uint16_t> indices;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c)
        {
            const auto a = static_cast<std::uint16_t>(r * columns + c);
            const auto b = static_cast<std::uint16_t>(a + 1);
            const auto d = static_cast<std::uint16_t>(a + columns);
            const auto e = static_cast<std::uint16_t>(d + 1);
            // The corner a is the upper left of a grid square, b its right neighbour, d and e the
            // two below. With 3 columns the second square of the first row has a = 1, b = 2, d =
            // 4, e = 5 and gives the triangles 1, 2, 4 and 2, 5, 4, both facing -z.
            indices.insert(indices.end(), {a, b, d, b, e, d});
        }
    mesh->SetVertices(positions.data(), static_cast<std::uint32_t>(positions.size()));
    mesh->SetNormals(normals.data(), static_cast<std::uint32_t>(normals.size()));
    mesh->SetUV(0, uvs.data(), static_cast<std::uint32_t>(uvs.size()));
    mesh->SetSubMeshCount(1);
    mesh->SetTrianglesU16(indices.data(), static_cast<std::uint32_t>(indices.size()), 0, false);
    return mesh;
}
} // namespace

// The cubes start 2 units apart in height, so they reach the floor one after another. The middle
// one is also the one that Create tilts, by its index 1.
const Vector3f DemoLevel::kCubePositions[DemoLevel::kCubeCount] = {
    Vector3f(-1.5f, 4.0f, 0.0f), Vector3f(0.0f, 6.0f, 0.3f), Vector3f(1.5f, 8.0f, 0.0f)};
// The height of 1 belongs with the floor's centre at y = -0.5 in Create: together they put the top
// at y = 0. Changing one without the other moves the surface that the cubes and the cart start
// above.
const Vector3f DemoLevel::kFloorScale(10.0f, 1.0f, 10.0f);
const Vector3f DemoLevel::kCameraPosition(0.0f, 2.0f, -6.0f);
const Vector3f DemoLevel::kPillarPosition(-3.0f, 0.0f, 1.0f);
const Vector3f DemoLevel::kTextPosition(-2.2f, 2.5f, 0.0f);
const Vector3f DemoLevel::kPillarScale(0.5f, 2.0f, 0.5f);
const Vector3f DemoLevel::kBarPosition(3.5f, 0.0f, 0.0f);
const Vector3f DemoLevel::kLODGroupPosition(-2.6f, -1.7f, -1.0f);
const Vector3f DemoLevel::kDoorwayCenter(3.2f, -1.8f, 0.0f);
// The depth is the wall's thickness, so the occlusion gate that Create builds from this box fills
// the opening from the front of the wall to its back. AddWallAndHiddenCube sizes the posts and the
// lintel from the same values, which keeps the gate and the gap in step.
const Vector3f DemoLevel::kDoorwaySize(0.8f, 1.0f, DemoLevel::kWallThickness);
// On the line from the camera through the doorway's centre, so that only the gate hides it.
const Vector3f DemoLevel::kHiddenCubePosition(3.63f, -2.31f, 0.8f);
const Vector3f DemoLevel::kAtlasQuadsCenter(0.0f, -2.3f, -1.5f);
const Vector3f DemoLevel::kPendulumPivot(2.2f, 3.8f, 3.0f);
const Vector3f DemoLevel::kCartPosition(0.0f, 0.6f, 3.8f);
// The points step 0.45 to the right and switch between y = -2.45 and y = -2.1. They are scene
// positions, since AddLineAndTrail puts the line's object at the origin without rotation.
const Vector3f DemoLevel::kZigZagPoints[DemoLevel::kZigZagPointCount] = {
    Vector3f(2.0f, -2.45f, -1.5f), Vector3f(2.45f, -2.1f, -1.5f), Vector3f(2.9f, -2.45f, -1.5f),
    Vector3f(3.35f, -2.1f, -1.5f), Vector3f(3.8f, -2.45f, -1.5f)};
// This is the spot's middle, not the projector's place: Create sets the projector 3 units nearer
// along z, at (3.2, -0.9, -3), and leaves it unrotated.
const Vector3f DemoLevel::kProjectorTarget(3.2f, -0.9f, 0.0f);
const Vector3f DemoLevel::kMonitorPosition(-4.6f, 1.2f, 1.0f);
const Vector3f DemoLevel::kMirrorCameraPosition(2.4f, 1.6f, -2.4f);
// At the lower left, below the ghost and left of the LOD group, as the camera sees it.
const Vector3f DemoLevel::kProcCubePosition(-2.3f, -0.05f, -3.4f);
const Vector3f DemoLevel::kClothPosition(0.0f, -1.05f, -1.0f);
// At the right of the frame, clear of the text, the pendulum and the doorway; the flare line
// crosses the bar and the spinner row.
const Vector3f DemoLevel::kGlowPosition(6.0f, 0.1f, 1.8f);

// Takes degrees, as the callers' constants are written, and hands radians to EulerToQuaternion: a
// pitch of 90 becomes 1.571. Normalizing keeps rounding in the conversion from leaving a rotation
// that is not of unit length.
Quaternionf DemoLevel::EulerDegrees(float x, float y, float z)
{
    const float toRadians = kPI / 180.0f;
    return Normalize(EulerToQuaternion(Vector3f(x * toRadians, y * toRadians, z * toRadians)));
}

// Makes an asset that names a script class; no script code is loaded for it. The result belongs to
// nobody yet: the caller has to push it to m_Assets, which gives it an ID in the shared file and
// lets the destructor find it. Null means that the asset could not be made.
MonoScript* DemoLevel::CreateScript(const char* className)
{
    MonoScript* script = CreateBuilderAsset<MonoScript>();
    if (script == nullptr)
        return nullptr;
    script->SetName(className);
    script->SetClassName(className);
    script->SetNameSpace("");
    script->SetAssemblyName(kScriptAssemblyName);
    return script;
}

// Users go before what they use: first the game objects, then the level's single objects, then the
// preload list and last the assets. The null checks let this run after a Create that stopped half
// way. Both lists are walked backwards, and because a child is added to m_GameObjects after its
// parent, children are destroyed first; code that adds objects has to keep that order.
DemoLevel::~DemoLevel()
{
    // Each game object goes with its components.
    for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
        DestroyObjectImmediate(*it, true);
    if (m_Scene != nullptr)
        DestroySingleObject(m_Scene);
    if (m_RenderSettings != nullptr)
        DestroySingleObject(m_RenderSettings);
    if (m_LightmapSettings != nullptr)
        DestroySingleObject(m_LightmapSettings);
    if (m_HaloManager != nullptr)
        DestroySingleObject(m_HaloManager);
    if (m_Preload != nullptr)
        DestroySingleObject(m_Preload);
    // Backwards, so that a material goes before the shader and textures it names, and the flare
    // before its texture. A new asset therefore has to be pushed after the assets it depends on.
    for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
        DestroySingleObject(*it);
}

// One mono channel: a tone of kBeepToneSeconds at the start and silence up to kBeepSeconds. The
// speaker loops the clip, so the silence becomes the pause between beeps. The tone must not be
// longer than the whole, because the loop writes that many samples into a buffer sized for the
// whole.
std::vector<float> DemoLevel::BeepSamples()
{
    const int frames = static_cast<int>(kBeepSeconds * kBeepRate);
    const int tone = static_cast<int>(kBeepToneSeconds * kBeepRate);
    const float fade = kBeepFadeSeconds * kBeepRate;
    std::vector<float> samples(static_cast<size_t>(frames), 0.0f);
    for (int i = 0; i < tone; ++i)
    {
        // Linear fades at both ends keep the tone from clicking.
        const float edge = std::min(static_cast<float>(i), static_cast<float>(tone - 1 - i));
        // The edge is the distance in samples to the nearer end of the tone. If the fade lasts 100
        // samples, sample 0 has gain 0, sample 50 has 0.5, and from sample 100 the gain stays at 1
        // until the last 100 samples bring it back to 0.
        const float gain = std::min(1.0f, edge / fade);
        samples[static_cast<size_t>(i)] =
            kBeepAmplitude * gain * std::sin(2.0f * kPI * kBeepFrequency * static_cast<float>(i) / kBeepRate);
    }
    return samples;
}

// Meant to run once on an object: a second run would append to the lists and overwrite the single
// pointers. Without m_Diffuse the level still gets its physics, scripts, sound and text, but the
// steps that need lit materials are skipped; without m_ParticleShader the line and trail are left
// out. On failure what was made so far stays in the lists and members for the destructor.
bool DemoLevel::Create(BuilderObjectStore& store, std::string& error)
{
    m_Script = CreateScript(kScriptClassName);
    m_FloorScript = CreateScript(kFloorScriptClassName);
    m_SpinScript = CreateScript(kSpinScriptClassName);
    m_BenderScript = CreateScript(kBenderClassName);
    m_SpeakerScript = CreateScript(kSpeakerScriptClassName);
    m_OverlayScript = CreateScript(kOverlayScriptClassName);
    m_Preload = CreateBuilderAsset<PreloadData>();
    m_Beep = CreateBuilderAsset<AudioClip>();
    m_SpinClip = CreateBuilderAsset<AnimationClip>();
    m_BarMesh = CreateBarMesh();
    m_BarMaterial = Tovak::Material::CreateMaterialFromText(kBarShader, 0);
    // The assets are taken into the list before the null checks further down, so that a failure of
    // one still leaves the others to be destroyed. The position in m_Assets becomes the local ID
    // in the shared file, so inserting an entry here shifts the IDs of those behind it.
    for (Object* asset : {static_cast<Object*>(m_Script), static_cast<Object*>(m_Beep),
                          static_cast<Object*>(m_FloorScript), static_cast<Object*>(m_SpinScript),
                          static_cast<Object*>(m_SpinClip), static_cast<Object*>(m_BenderScript),
                          static_cast<Object*>(m_BarMesh), static_cast<Object*>(m_SpeakerScript),
                          static_cast<Object*>(m_OverlayScript)})
        if (asset != nullptr)
            m_Assets.push_back(asset);
    // The material after the shader it names, so that it goes first.
    if (m_BarMaterial != nullptr)
    {
        m_Assets.push_back(m_BarMaterial->GetShader());
        m_Assets.push_back(m_BarMaterial);
    }
    m_LabelScript = CreateScript(kLabelScriptClassName);
    if (m_LabelScript != nullptr)
        m_Assets.push_back(m_LabelScript);
    m_SocialScript = CreateScript(kSocialScriptClassName);
    if (m_SocialScript == nullptr)
    {
        error = "cannot create the demo's social script";
        return false;
    }
    m_Assets.push_back(m_SocialScript);
    m_NotificationsScript = CreateScript(kNotificationsScriptClassName);
    if (m_NotificationsScript == nullptr)
    {
        error = "cannot create the demo's notifications script";
        return false;
    }
    m_Assets.push_back(m_NotificationsScript);
    m_DeviceScript = CreateScript(kDeviceScriptClassName);
    if (m_DeviceScript == nullptr)
    {
        error = "cannot create the demo's device script";
        return false;
    }
    m_Assets.push_back(m_DeviceScript);
    m_GUIScript = CreateScript(kGUIScriptClassName);
    if (m_GUIScript == nullptr)
    {
        error = "cannot create the demo's GUI script";
        return false;
    }
    m_Assets.push_back(m_GUIScript);
    m_PortalScript = CreateScript(kPortalScriptClassName);
    if (m_PortalScript != nullptr)
        m_Assets.push_back(m_PortalScript);
    m_ParticlesScript = CreateScript(kParticlesScriptClassName);
    if (m_ParticlesScript == nullptr)
    {
        error = "cannot create the demo's particles script";
        return false;
    }
    m_Assets.push_back(m_ParticlesScript);
    m_MediaScript = CreateScript(kMediaScriptClassName);
    if (m_MediaScript == nullptr)
    {
        error = "cannot create the demo's media script";
        return false;
    }
    m_Assets.push_back(m_MediaScript);
    // These are the assets that were collected above without a message of their own. The check has
    // to come before FillSpinClip and the beep, which use the pointers directly.
    if (m_Script == nullptr || m_FloorScript == nullptr || m_SpinScript == nullptr || m_BenderScript == nullptr ||
        m_SpeakerScript == nullptr || m_Preload == nullptr || m_Beep == nullptr || m_SpinClip == nullptr || m_BarMesh == nullptr ||
        m_BarMaterial == nullptr || m_LabelScript == nullptr || m_OverlayScript == nullptr || m_PortalScript == nullptr)
    {
        error = "cannot create the demo level's assets";
        return false;
    }
    FillSpinClip();
    m_Beep->SetName(kBeepClipName);
    m_Beep->m_Type = audiokit::kSoundTypeWav;
    m_Beep->m_Stream = AudioClip::kDecompressOnLoad;
    m_Beep->m_3D = false;
    const std::vector<float> beep = BeepSamples();
    // The clip stores a complete WAV file with its header, not bare samples, which is why its type
    // is set to WAV above. The samples go in as floats and are written as 16-bit PCM at the rate
    // that BeepSamples counted with.
    const std::vector<uint8_t> wav =
        audiokit::EncodeWavFromFloat(beep.data(), beep.size(), 1, kBeepRate, audiokit::kFormatPcm16);
    m_Beep->m_AudioData.Assign(wav.data(), wav.data() + wav.size());
    // The order matters. CreateDrawingAssets makes the white texture that NewMaterial puts on
    // textured materials, and CreateAtlasAssets makes the material whose shader CreateMirrorAssets
    // reuses. The chain stops at the first failure, which has already filled error.
    if (m_Diffuse != nullptr && (!CreateDrawingAssets(error) || !CreateAtlasAssets(error) || !CreateMirrorAssets(error) ||
                               !CreateProceduralAssets(error) || !CreateClothAssets(error)))
        return false;
    // The shader itself is not pushed to m_Assets: neither it nor m_Diffuse is numbered in the
    // shared file or destroyed with this level. The material made from it is.
    if (m_ParticleShader != nullptr)
    {
        m_ParticleMaterial = Tovak::Material::CreateMaterialFromShader(m_ParticleShader, 0);
        if (m_ParticleMaterial == nullptr)
        {
            error = "cannot create the demo's particle material";
            return false;
        }
        m_ParticleMaterial->SetName("Demo Particle");
        m_Assets.push_back(m_ParticleMaterial);
    }
    m_SpotMaterial = Tovak::Material::CreateMaterialFromText(kSpotShader, 0);
    if (m_SpotMaterial == nullptr)
    {
        error = "cannot create the demo's spot material";
        return false;
    }
    m_SpotMaterial->SetName("Demo Spot");
    m_Assets.push_back(m_SpotMaterial->GetShader());
    m_Assets.push_back(m_SpotMaterial);

    // The list of class names ends at the null pointer, which has to stay the last argument.
    m_GameObject = CreateGameObject(kGameObjectName, "Transform", nullptr);
    if (m_GameObject == nullptr)
    {
        error = "cannot create the demo game object";
        return false;
    }
    m_GameObjects.push_back(m_GameObject);
    if (!AddScript(*m_GameObject, *m_Script, error) || !AddScript(*m_GameObject, *m_SocialScript, error) ||
        !AddScript(*m_GameObject, *m_NotificationsScript, error) || !AddScript(*m_GameObject, *m_GUIScript, error))
        return false;
    if (!AddScript(*m_GameObject, *m_PortalScript, error) || !AddScript(*m_GameObject, *m_MediaScript, error) ||
        !AddScript(*m_GameObject, *m_DeviceScript, error))
        return false;

    // The camera looks down at the origin from behind and clears to the demo's blue.
    m_Camera = CreateGameObject(kCameraName, "Transform", "Camera", nullptr);
    if (m_Camera == nullptr)
    {
        error = "cannot create the demo camera";
        return false;
    }
    m_GameObjects.push_back(m_Camera);
    m_Camera->SetTag(kMainCameraTag);
    m_Camera->QueryComponent<Transform>()->SetLocalPosition(kCameraPosition);
    m_Camera->QueryComponent<Transform>()->SetLocalRotation(EulerDegrees(kCameraPitchDegrees, 0.0f, 0.0f));
    Camera* camera = m_Camera->QueryComponent<Camera>();
    // Reset comes before the setters, since after them it would put its own values back over the
    // ones chosen here.
    camera->Reset();
    camera->SetClearFlags(2);
    camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.8f, 1.0f));
    std::string listenerError;
    if (AddComponentUnchecked(*m_Camera, AudioListener::GetClassIDStatic(), nullptr, &listenerError) == nullptr)
    {
        error = "cannot add the camera's audio listener: " + listenerError;
        return false;
    }
    // Needs the camera, because the label's GUI layer is added to it, and the label script that
    // was checked above.
    if (!AddLabel(error))
        return false;
    if (!AddScript(*m_Camera, *m_OverlayScript, error))
        return false;

    // A text above the left of the floor, away from the falling cubes, in the built-in font
    // (m_Font null), centred on its origin; a line is about a tenth of the frame high.
    Tovak::GameObject* text = CreateGameObject(kTextName, "Transform", "TextMesh", nullptr);
    if (text == nullptr)
    {
        error = "cannot create the demo text";
        return false;
    }
    m_GameObjects.push_back(text);
    text->QueryComponent<Transform>()->SetLocalPosition(kTextPosition);
    TextMesh* textMesh = static_cast<TextMesh*>(text->QueryComponentByClassID(TextMesh::GetClassIDStatic()));
    textMesh->ResetDefaults();
    textMesh->SetAnchor(4);
    textMesh->SetAlignment(1);
    textMesh->SetCharacterSize(0.45f);
    textMesh->SetText(kText);
    // The mesh argument is null because a text mesh brings its own geometry, so AddMeshRenderer
    // leaves out the mesh filter. Without a font material the text has no renderer of its own, and
    // that is not treated as a failure.
    if (m_FontMaterial != nullptr && !AddMeshRenderer(*text, nullptr, m_FontMaterial, error))
        return false;

    // A floor whose top is y = 0 and three falling cubes, each placed before its physics
    // components join so that their kit actors start at the stored pose.
    if (!AddPhysicsObject(kFloorName, Vector3f(0.0f, -0.5f, 0.0f), Quaternionf(0, 0, 0, 1), kFloorScale, false,
                          m_FloorScript, error))
        return false;
    // A quaternion holds half the angle, so the degrees are divided by 360 instead of 180. A tilt
    // of 30 degrees gives half = 0.262 and the rotation (0, 0, 0.259, 0.966).
    const float half = kCubeTiltDegrees * kPI / 360.0f;
    const Quaternionf tilted(0.0f, 0.0f, std::sin(half), std::cos(half));
    for (int i = 0; i < kCubeCount; ++i)
        if (!AddPhysicsObject(kCubeName, kCubePositions[i], i == 1 ? tilted : Quaternionf(0, 0, 0, 1),
                              Vector3f(1, 1, 1), true, nullptr, error))
            return false;
    if (!AddPendulum(error))
        return false;
    if (!AddWalker(error))
        return false;
    if (!AddCart(error))
        return false;
    if (!AddSpeaker(error) || !CreateDrawnObjects(error) || !AddSkinnedBar(error))
        return false;
    if (!AddMeshAndRaycastColliders(error))
        return false;
    // These steps use the cube mesh, the materials and the textures that were made above under the
    // same condition. AddWallAndHiddenCube also sets m_Portal and m_HiddenCubeRenderer, which
    // decide further down whether occlusion data is written. AddCloth borrows the wall's material
    // for its rail.
    if (m_Diffuse != nullptr &&
        (!AddLODGroup(error) || !AddWallAndHiddenCube(error) || !AddAtlasQuads(error) || !AddMirrorAndMonitor(error) ||
         !AddProceduralCube(error) || !AddCloth(error)))
        return false;
    // Has to come after AddPendulum, because the trail is added to the pendulum's game object,
    // which is looked up by name.
    if (m_ParticleMaterial != nullptr && !AddLineAndTrail(error))
        return false;
    if (!AddSparks(error) || !AddEmbers(error))
        return false;
    Tovak::GameObject* spot = AddGameObject(kProjectorName, kProjectorTarget - Vector3f(0.0f, 0.0f, 3.0f),
                                            Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), error);
    if (spot == nullptr)
        return false;
    std::string projectorError;
    auto* projector = static_cast<Projector*>(
        AddComponentUnchecked(*spot, Projector::GetClassIDStatic(), nullptr, &projectorError));
    if (projector == nullptr)
    {
        error = "cannot add the demo's projector: " + projectorError;
        return false;
    }
    projector->m_FieldOfView = kProjectorFieldOfView;
    projector->m_Material = m_SpotMaterial;
    // Runs before PlaceLevel for a second reason besides the IDs: it adds a flare layer to the
    // camera, and PlaceLevel numbers the components that an object has at that moment.
    if (!AddGlowAndFlare(error))
        return false;
    m_Scene = CreateBuilderAsset<Tovak::Scene>();
    if (m_Scene == nullptr)
    {
        error = "cannot create the demo level's scene";
        return false;
    }
    m_HaloManager = CreateBuilderAsset<HaloManager>();
    if (m_HaloManager == nullptr)
    {
        error = "cannot create the demo level's halo manager";
        return false;
    }
    // Both pointers are set by AddWallAndHiddenCube, so a level without lit materials gets no
    // occlusion data.
    if (m_HiddenCubeRenderer != nullptr && m_Portal != nullptr)
    {
        // One cell around the level that sees the cube; the gate (user index: statics, then
        // portals) hides it while closed.
        using Box = OcclusionDataDescription::Box;
        OcclusionDataDescription occlusion;
        OcclusionDataDescription::Cell cell;
        cell.box = Box{Vector3f(-20.0f, -20.0f, -20.0f), Vector3f(20.0f, 20.0f, 20.0f)};
        // The numbers are positions in the lists of this description: static 0 is the hidden cube
        // and cell 0 is the cell itself. A second static would have to be named here too, or the
        // cell would not list it as visible.
        cell.visibleStatics = {0};
        cell.visibleCells = {0};
        occlusion.cells.push_back(cell);
        // Half the cube's size on each axis, since the box below is given by its two opposite
        // corners around the centre.
        const Vector3f cubeExtent(0.5f * kHiddenCubeSize, 0.5f * kHiddenCubeSize, 0.5f * kHiddenCubeSize);
        occlusion.statics.push_back({0, Box{kHiddenCubePosition - cubeExtent, kHiddenCubePosition + cubeExtent}});
        // The first number is the user index: one static comes first, so the first portal is 0 + 1
        // = 1. Adding a second static object would move it to 2. The box is the doorway opening
        // itself, from its centre less half the size to its centre plus half.
        occlusion.gates.push_back({1, Box{kDoorwayCenter - kDoorwaySize * 0.5f, kDoorwayCenter + kDoorwaySize * 0.5f}, {0}});
        const std::vector<std::uint8_t> blob = WriteOcclusionData(occlusion);
        auto* scene = static_cast<Tovak::Scene*>(m_Scene);
        // The arrays have to follow the user indices written above: entry 0 here is the renderer
        // of static 0, and the portal array continues the count after it. If the orders differ,
        // the gate would switch the wrong object.
        scene->SetPVSObjectsArray({PPtr<Renderer>(m_HiddenCubeRenderer)});
        scene->SetPVSPortalsArray({PPtr<OcclusionPortal>(m_Portal)});
        scene->LoadOcclusionData(blob.data(), blob.size());
    }

    // Places in the shared assets once every asset exists: the scene's builders make some (the
    // flare and its texture, the light probes), and a reference to an unplaced asset is written null.
    std::vector<Object*> levelObjects = {m_Scene};
    if (m_RenderSettings != nullptr)
        levelObjects.push_back(m_RenderSettings);
    if (m_LightmapSettings != nullptr)
        levelObjects.push_back(m_LightmapSettings);
    levelObjects.push_back(m_HaloManager);
    m_SceneObjects = PlaceLevel(store, *m_Preload, m_Assets, m_GameObjects, levelObjects);
    return true;
}

// Gives each object its place. The preload list takes ID 1 in the shared file and the assets 2, 3
// and so on, which BuildSharedAssetsFile repeats when it writes. In the level file a game object
// is followed directly by its components: starting at ID 1, an object with a transform and two
// scripts takes 1 to 4 and the next object gets 5. The level's single objects come last. The
// returned pairs tell the caller which ID belongs to which object.
std::vector<std::pair<int, Object*>> DemoLevel::PlaceLevel(BuilderObjectStore& store, PreloadData& preload,
                                                           const std::vector<Object*>& assets,
                                                           const std::vector<Tovak::GameObject*>& gameObjects,
                                                           const std::vector<Object*>& levelObjects,
                                                           const char* levelFile, const char* sharedFile)
{
    store.Assign(preload, sharedFile, 1);
    int assetID = 2;
    for (Object* asset : assets)
    {
        // Appends without clearing, so a preload object should be passed in empty; placing the
        // same one twice would list the assets twice.
        preload.GetAssets().push_back(PPtr<Object>(asset));
        store.Assign(*asset, sharedFile, assetID++);
    }
    std::vector<std::pair<int, Object*>> sceneObjects;
    int localID = kFirstSceneLocalID;
    for (Tovak::GameObject* gameObject : gameObjects)
    {
        sceneObjects.emplace_back(localID++, gameObject);
        // An empty component slot is passed over without using up an ID, so the numbers stay
        // without gaps.
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (Tovak::Component* part = gameObject->GetComponentPtrAtIndex(i))
                sceneObjects.emplace_back(localID++, part);
    }
    for (Object* object : levelObjects)
        sceneObjects.emplace_back(localID++, object);
    // The IDs are registered before anything is written, so references can point forwards as well
    // as backwards, for instance from a parent to a child that is numbered later.
    for (const auto& [id, object] : sceneObjects)
        store.Assign(*object, levelFile, id);
    return sceneObjects;
}

// A dynamic object gets a rigid body, a box collider and a cube renderer; a static one gets the
// collider alone, plus the script when one is given. The new object is the last entry of
// m_GameObjects afterwards, which AddPendulum uses to find it. In a level without lit materials
// the renderer is left out silently, because AddMeshRenderer accepts a null material.
bool DemoLevel::AddPhysicsObject(const char* name, const Vector3f& position, const Quaternionf& rotation,
                                 const Vector3f& scale, bool dynamic, MonoScript* script, std::string& error)
{
    Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    if (gameObject == nullptr)
    {
        error = std::string("cannot create the game object ") + name;
        return false;
    }
    m_GameObjects.push_back(gameObject);
    Transform* transform = gameObject->QueryComponent<Transform>();
    transform->SetLocalTRS(position, rotation, scale);
    std::string addError;
    if (dynamic && AddComponentUnchecked(*gameObject, Rigidbody::GetClassIDStatic(), nullptr, &addError) == nullptr)
    {
        error = std::string("cannot add the rigid body of ") + name + ": " + addError;
        return false;
    }
    if (AddComponentUnchecked(*gameObject, BoxCollider::GetClassIDStatic(), nullptr, &addError) == nullptr)
    {
        error = std::string("cannot add the box collider of ") + name + ": " + addError;
        return false;
    }
    if (script != nullptr && !AddScript(*gameObject, *script, error))
        return false;
    // The floor stays undrawn: the row lies below its top and the frame's corners keep the
    // clear colour.
    return !dynamic || AddMeshRenderer(*gameObject, m_CubeMesh, m_CubeMaterial, error);
}

// The top cube is pressed down a little harder than gravity alone; a walker stands beside the
// cubes on the floor.
// Off to the side, where nothing falls: a ledge collider cooked from the cube mesh under scale,
// and a downward probe segment above it.
bool DemoLevel::AddMeshAndRaycastColliders(std::string& error)
{
    std::string addError;
    // The cube mesh exists if the drawing assets were made, so a level without them has no ledge.
    // The probe is added in both cases, as it needs no mesh.
    if (m_CubeMesh != nullptr)
    {
        Tovak::GameObject* ledge = AddGameObject(kLedgeName, kLedgePosition, Quaternionf(0, 0, 0, 1),
                                                 Vector3f(4.0f, 1.0f, 4.0f), error);
        if (ledge == nullptr)
            return false;
        auto* collider = static_cast<MeshCollider*>(
            AddComponentUnchecked(*ledge, MeshCollider::GetClassIDStatic(), nullptr, &addError));
        if (collider == nullptr)
        {
            error = "cannot add the ledge's mesh collider: " + addError;
            return false;
        }
        // The mesh is given after AddGameObject has set the scale of 4 x 1 x 4, so the transform
        // is already in its final state when the collider receives it.
        collider->SetSharedMesh(m_CubeMesh);
    }
    Tovak::GameObject* probe =
        AddGameObject(kProbeName, kLedgePosition + Vector3f(0.0f, 3.0f, 0.0f), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), error);
    if (probe == nullptr)
        return false;
    auto* segment = static_cast<RaycastCollider*>(
        AddComponentUnchecked(*probe, RaycastCollider::GetClassIDStatic(), nullptr, &addError));
    if (segment == nullptr)
    {
        error = "cannot add the probe's raycast collider: " + addError;
        return false;
    }
    // The probe starts 3 above the ledge's centre and its segment is 2 long, so it ends 1 above
    // that centre.
    segment->SetLength(2.0f);
    return true;
}

bool DemoLevel::AddWalker(std::string& error)
{
    std::string addError;
    Tovak::GameObject* top = m_GameObjects.back();
    auto* push = static_cast<ConstantForce*>(
        AddComponentUnchecked(*top, ConstantForce::GetClassIDStatic(), nullptr, &addError));
    if (push == nullptr)
    {
        error = "cannot add the top cube's constant force: " + addError;
        return false;
    }
    push->m_Force = Vector3f(0.0f, -2.0f, 0.0f);
    Tovak::GameObject* walker = CreateGameObject(kWalkerName, "Transform", nullptr);
    if (walker == nullptr)
    {
        error = "cannot create the demo walker";
        return false;
    }
    m_GameObjects.push_back(walker);
    walker->QueryComponent<Transform>()->SetLocalPosition(Vector3f(-3.5f, 1.1f, 2.0f));
    auto* controller = static_cast<CharacterController*>(
        AddComponentUnchecked(*walker, CharacterController::GetClassIDStatic(), nullptr, &addError));
    if (controller == nullptr)
    {
        error = "cannot add the walker's character controller: " + addError;
        return false;
    }
    // The radius is the one value changed; the controller's other settings stay as the component
    // starts with them.
    controller->SetRadius(0.4f);
    return true;
}

bool DemoLevel::AddSpeaker(std::string& error)
{
    Tovak::GameObject* speaker = CreateGameObject(kSpeakerName, "Transform", nullptr);
    if (speaker == nullptr)
    {
        error = "cannot create the demo speaker";
        return false;
    }
    m_GameObjects.push_back(speaker);
    std::string addError;
    auto* source = static_cast<AudioSource*>(
        AddComponentUnchecked(*speaker, AudioSource::GetClassIDStatic(), nullptr, &addError));
    if (source == nullptr)
    {
        error = "cannot add the speaker's audio source: " + addError;
        return false;
    }
    // Only the fields are set: the builder runs no audio kit.
    source->m_audioClip = PPtr<AudioClip>(m_Beep);
    // Starts by itself and repeats. The pause between two beeps is part of the clip, so the period
    // is kBeepSeconds.
    source->m_PlayOnAwake = true;
    source->Loop = true;
    return AddScript(*speaker, *m_SpeakerScript, error);
}

// Makes what the drawn objects share: the white texture, the cube mesh, the combined mesh of the
// row and the lit materials. It has to run before the other asset steps that call NewMaterial with
// a texture, and before any object is drawn with m_CubeMesh.
bool DemoLevel::CreateDrawingAssets(std::string& error)
{
    m_White = CreateBuilderAsset<Texture2D>();
    // The size is tested as well as the pixel pointer, because the fill below writes straight into
    // the texture's memory. A texture that was made but could not be set up is still put in
    // m_Assets so that it is destroyed.
    if (m_White == nullptr || !m_White->InitTexture(kWhiteTextureSize, kWhiteTextureSize, kTexFormatRGBA32, 0, 1) ||
        m_White->GetRawImageData() == nullptr)
    {
        if (m_White != nullptr)
            m_Assets.push_back(m_White);
        error = "cannot create the demo's white texture";
        return false;
    }
    m_White->SetName("Demo White");
    // 4 x 4 texels of 4 bytes make 64 bytes of 0xFF, opaque white. Multiplied with it, a
    // material's colour comes out unchanged.
    std::memset(m_White->GetRawImageData(), 0xFF, kWhiteTextureSize * kWhiteTextureSize * 4);
    m_Assets.push_back(m_White);

    m_CubeMesh = CreateBuiltinCubeMesh();
    m_RowMesh = CreateBuilderAsset<Mesh>();
    for (Object* asset : {static_cast<Object*>(m_CubeMesh), static_cast<Object*>(m_RowMesh)})
        if (asset != nullptr)
            m_Assets.push_back(asset);
    if (m_CubeMesh == nullptr || m_RowMesh == nullptr)
    {
        error = "cannot create the demo's meshes";
        return false;
    }
    m_CubeMesh->SetName("Demo Cube");

    // The row's combined mesh: cube k moved into the row's space, its indices after those of
    // the cubes before it, as sub-mesh k.
    const std::uint32_t cubeVertices = m_CubeMesh->GetVertexCount();
    // GetVertices fills plain floats, three to a vertex, so vertex v starts at v * 3; the normals
    // and texture coordinates come as vectors.
    std::vector<float> cubePositions(cubeVertices * 3);
    std::vector<Vector3f> cubeNormals(cubeVertices);
    std::vector<Vector2f> cubeUVs(cubeVertices);
    m_CubeMesh->GetVertices(cubePositions.data());
    m_CubeMesh->GetNormals(cubeNormals.data());
    m_CubeMesh->GetUV(0, cubeUVs.data());
    // This points into the cube mesh's own index data, so that mesh must not be refilled before
    // the loop at the end has copied the indices.
    const std::uint16_t* cubeIndices = m_CubeMesh->GetSubMeshIndices(0);
    const std::uint32_t cubeIndexCount = m_CubeMesh->GetSubMesh(0).indexCount;
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    for (int k = 0; k < kRowCubeCount; ++k)
    {
        // Centres the cubes on the row's origin: four cubes get x = -1.5, -0.5, 0.5 and 1.5.
        // CreateDrawnObjects uses the same formula for the game objects; the two have to agree, or
        // the drawn cubes would stand beside their transforms.
        const float x = static_cast<float>(k) - 0.5f * static_cast<float>(kRowCubeCount - 1);
        for (std::uint32_t v = 0; v < cubeVertices; ++v)
        {
            positions.emplace_back(cubePositions[v * 3] * kRowCubeSize + x, cubePositions[v * 3 + 1] * kRowCubeSize,
                                   cubePositions[v * 3 + 2] * kRowCubeSize);
            normals.push_back(cubeNormals[v]);
            uvs.push_back(cubeUVs[v]);
        }
    }
    m_RowMesh->SetName("Demo Row");
    const std::uint32_t rowVertices = static_cast<std::uint32_t>(positions.size());
    m_RowMesh->SetVertices(positions.data(), rowVertices);
    m_RowMesh->SetNormals(normals.data(), rowVertices);
    m_RowMesh->SetUV(0, uvs.data(), rowVertices);
    m_RowMesh->SetSubMeshCount(kRowCubeCount);
    for (int k = 0; k < kRowCubeCount; ++k)
    {
        std::vector<std::uint16_t> indices(cubeIndices, cubeIndices + cubeIndexCount);
        // Cube k's vertices start at k times the vertex count of one cube. With 24 vertices per
        // cube, index 5 of cube 2 becomes 5 + 48 = 53. The largest result has to fit in 16 bits.
        for (std::uint16_t& index : indices)
            index = static_cast<std::uint16_t>(index + cubeVertices * static_cast<std::uint32_t>(k));
        if (!m_RowMesh->SetTrianglesU16(indices.data(), cubeIndexCount, static_cast<std::uint32_t>(k), false))
        {
            error = "cannot fill the demo row's mesh";
            return false;
        }
    }
    // Stored compressed: the player draws it from the decompressed vertices.
    m_RowMesh->SetMeshCompression(1);
    m_RowMesh->AfterLoad(0);

    m_SpinnerMaterial = NewMaterial("Demo Spinner", ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    m_CubeMaterial = NewMaterial("Demo Cube", ColorRGBAf(0.9f, 0.3f, 0.2f, 1.0f));
    m_RowMaterial = NewMaterial("Demo Row", ColorRGBAf(1.0f, 0.75f, 0.2f, 1.0f));
    // The last argument leaves the pillar without the white texture, so this material takes what
    // the shader offers when _MainTex is not set.
    m_PillarMaterial = NewMaterial("Demo Pillar", ColorRGBAf(0.3f, 0.8f, 0.35f, 1.0f), false);
    m_LOD0Material = NewMaterial("Demo LOD 0", ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    m_LOD1Material = NewMaterial("Demo LOD 1", ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    m_WallMaterial = NewMaterial("Demo Wall", ColorRGBAf(0.6f, 0.6f, 0.6f, 1.0f));
    m_HiddenCubeMaterial = NewMaterial("Demo Hidden Cube", ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // One check is enough for the eight: NewMaterial has already put those that were made into
    // m_Assets, so a failure here leaves none of them without an owner.
    if (m_SpinnerMaterial == nullptr || m_CubeMaterial == nullptr || m_RowMaterial == nullptr ||
        m_PillarMaterial == nullptr || m_LOD0Material == nullptr || m_LOD1Material == nullptr ||
        m_WallMaterial == nullptr || m_HiddenCubeMaterial == nullptr)
    {
        error = "cannot create the demo's materials";
        return false;
    }
    return true;
}

// Makes a material from the shared lit shader and, unlike CreateScript, pushes it to m_Assets
// itself, so callers must not push it again. m_Diffuse has to be set, which Create checks before
// any step that calls this, and a textured material also needs m_White.
Tovak::Material* DemoLevel::NewMaterial(const char* name, const ColorRGBAf& color, bool textured)
{
    Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(m_Diffuse, 0);
    if (material == nullptr)
        return nullptr;
    m_Assets.push_back(material);
    material->SetName(name);
    if (textured)
        material->SetTexture(PropertyName("_MainTex"), m_White);
    material->SetColor(PropertyName("_Color"), color);
    return material;
}

// Null arguments have a meaning here. Without a material nothing is added and the call succeeds,
// which lets physics objects and the spinner exist in a level that draws no lit objects. Without a
// mesh the renderer is added but no mesh filter, as for the text.
bool DemoLevel::AddMeshRenderer(Tovak::GameObject& gameObject, Mesh* mesh, Tovak::Material* material,
                                std::string& error)
{
    if (material == nullptr)
        return true;
    std::string addError;
    if (mesh != nullptr)
    {
        auto* filter = static_cast<MeshFilter*>(
            AddComponentUnchecked(gameObject, MeshFilter::GetClassIDStatic(), nullptr, &addError));
        if (filter == nullptr)
        {
            error = std::string("cannot add the mesh filter of ") + gameObject.GetName() + ": " + addError;
            return false;
        }
        filter->SetSharedMeshFromMesh(mesh);
    }
    auto* renderer = static_cast<MeshRenderer*>(
        AddComponentUnchecked(gameObject, MeshRenderer::GetClassIDStatic(), nullptr, &addError));
    if (renderer == nullptr)
    {
        error = std::string("cannot add the mesh renderer of ") + gameObject.GetName() + ": " + addError;
        return false;
    }
    // The slot has to exist before material 0 can be put into it.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(material), 0);
    return true;
}

// The object is taken into m_GameObjects at once, so a later failure in the caller does not lose
// it. It has no parent yet, so the values are scene values; a caller that parents it afterwards
// has to decide whether these are kept as local values.
Tovak::GameObject* DemoLevel::AddGameObject(const char* name, const Vector3f& position, const Quaternionf& rotation,
                                            const Vector3f& scale, std::string& error)
{
    Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    if (gameObject == nullptr)
    {
        error = std::string("cannot create the game object ") + name;
        return nullptr;
    }
    m_GameObjects.push_back(gameObject);
    gameObject->QueryComponent<Transform>()->SetLocalTRS(position, rotation, scale);
    return gameObject;
}

bool DemoLevel::AddGlowAndFlare(std::string& error)
{
    // Layout 0: one large image on the top half, quarter images below; a soft disc in each.
    constexpr int n = kFlareTextureSize;
    // The texture is kept in a local variable and reaches the level through m_Assets and the
    // flare. On a partial failure it is pushed before returning, so the destructor can free it.
    Texture2D* texture = CreateBuilderAsset<Texture2D>();
    if (texture == nullptr || !texture->InitTexture(n, n, kTexFormatRGBA32, 0, 1) || texture->GetRawImageData() == nullptr)
    {
        if (texture != nullptr)
            m_Assets.push_back(texture);
        error = "cannot create the demo's flare texture";
        return false;
    }
    m_Assets.push_back(texture);
    texture->SetName("Demo Flare Discs");
    std::uint8_t* pixels = texture->GetRawImageData();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            // Row 0 is v = 0, the bottom of the texture.
            const bool top = y >= n / 2;
            // The lower half is two cells wide and two high. For n = 64 the upper cell is 64 x 32
            // with its centre at (32, 48), and the lower cells are 32 x 16; the pixel (40, 5)
            // falls in the cell with its centre at (48, 8).
            const float cellW = top ? n : n / 2.0f;
            const float cellH = n / (top ? 2.0f : 4.0f);
            const float cx = (std::floor(x / cellW) + 0.5f) * cellW;
            const float cy = (std::floor(y / cellH) + 0.5f) * cellH;
            // Stretched to the cell, so that the disc is round on the square sprite.
            const float dx = (x + 0.5f - cx) / (0.5f * cellW);
            const float dy = (y + 0.5f - cy) / (0.5f * cellH);
            const float r = std::sqrt(dx * dx + dy * dy);
            // Falls off with the square of the distance and is 0 at the rim, so the disc does not
            // spill into the neighbouring cell. The pixel (40, 5) of the 64 texture has dx = -0.47
            // and dy = -0.31, so r = 0.56 and v = 0.19.
            const float v = r < 1.0f ? (1.0f - r) * (1.0f - r) : 0.0f;
            std::uint8_t* pixel = pixels + (static_cast<size_t>(y) * n + x) * 4;
            // Adding 0.5 rounds to the nearest whole number; v lies between 0 and 1, so the result
            // fits a byte. A v of 0.19 is stored as 49.
            pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(v * 255.0f + 0.5f);
            pixel[3] = 255;
        }

    Flare* flare = CreateBuilderAsset<Flare>();
    if (flare == nullptr)
    {
        error = "cannot create the demo flare";
        return false;
    }
    m_Assets.push_back(flare);
    flare->SetName(kFlareName);
    flare->SetTexture(texture);
    flare->SetTextureLayout(0);
    // The three arrays are read side by side: entry i describes flare element i, which also draws
    // image i of the layout. A fourth element needs an entry in each array and the count raised in
    // both places.
    const float positions[3] = {0.0f, 0.5f, 1.2f};
    const float sizes[3] = {10.0f, 4.0f, 6.0f};
    const ColorRGBAf colors[3] = {ColorRGBAf(1.0f, 0.9f, 0.7f, 1.0f), ColorRGBAf(0.6f, 0.8f, 1.0f, 1.0f),
                                  ColorRGBAf(1.0f, 0.7f, 0.4f, 1.0f)};
    std::vector<FlareElement>& elements = flare->GetElements();
    elements.assign(3, FlareElement());
    for (int i = 0; i < 3; ++i)
    {
        elements[i].m_ImageIndex = static_cast<std::uint32_t>(i);
        elements[i].m_Position = positions[i];
        elements[i].m_Size = sizes[i];
        elements[i].m_Color = colors[i];
        // The object that carries the flare has no light, so the elements keep the colours of the
        // table.
        elements[i].m_UseLightColor = false;
        elements[i].m_Zoom = false;
    }

    const Quaternionf identity(0, 0, 0, 1);
    Tovak::GameObject* glow = AddGameObject(kGlowName, kGlowPosition, identity, Vector3f(1, 1, 1), error);
    if (glow == nullptr)
        return false;
    std::string addError;
    // The halo and the lens flare belong to the glowing object, but the flare layer goes on the
    // camera. They are added in one go and tested together, so addError may hold the reason of any
    // of the three.
    Tovak::Component* halo = AddComponentUnchecked(*glow, Halo::GetClassIDStatic(), nullptr, &addError);
    Tovak::Component* lens = AddComponentUnchecked(*glow, LensFlare::GetClassIDStatic(), nullptr, &addError);
    Tovak::Component* layer =
        m_Camera != nullptr ? AddComponentUnchecked(*m_Camera, FlareLayer::GetClassIDStatic(), nullptr, &addError)
                            : nullptr;
    if (halo == nullptr || lens == nullptr || layer == nullptr)
    {
        error = "cannot add the glow's halo, lens flare or the camera's flare layer: " + addError;
        return false;
    }
    static_cast<Halo*>(halo)->SetColor(ColorRGBA32(255, 230, 160, 255));
    static_cast<Halo*>(halo)->SetSize(0.8f);
    static_cast<LensFlare*>(lens)->SetFlare(flare);
    return true;
}

// Adds one script component to an object; calling it again with another script adds a further one,
// as Create does for the demo object. The script asset has to be in m_Assets by the time
// PlaceLevel runs, or the stored reference would be null.
bool DemoLevel::AddScript(Tovak::GameObject& gameObject, MonoScript& script, std::string& error)
{
    std::string addError;
    Tovak::Component* component =
        AddComponentUnchecked(gameObject, MonoBehaviour::GetClassIDStatic(), &script, &addError);
    if (component == nullptr)
    {
        error = std::string("cannot add the script of ") + gameObject.GetName() + ": " + addError;
        return false;
    }
    // The builder runs no scripting runtime: only the reference is written.
    static_cast<MonoBehaviour*>(component)->SetScript(&script);
    return true;
}

bool DemoLevel::AddLabel(std::string& error)
{
    std::string addError;
    // GUI text is drawn through a GUI layer on a camera, so without this component the label would
    // exist but not show.
    if (AddComponentUnchecked(*m_Camera, GUILayer::GetClassIDStatic(), nullptr, &addError) == nullptr)
    {
        error = "cannot add the camera's GUI layer: " + addError;
        return false;
    }
    // At the top left of the screen, 8 pixels in, in the built-in font (m_Font null).
    Tovak::GameObject* label = AddGameObject(kLabelName, Vector3f(0.0f, 1.0f, 0.0f), Quaternionf(0, 0, 0, 1),
                                             Vector3f(1.0f, 1.0f, 1.0f), error);
    if (label == nullptr)
        return false;
    GUIText* text = static_cast<GUIText*>(
        AddComponentUnchecked(*label, GUIText::GetClassIDStatic(), nullptr, &addError));
    if (text == nullptr)
    {
        error = "cannot add the label's text: " + addError;
        return false;
    }
    // The defaults are set first, so that they do not overwrite the text, anchor and offset given
    // below.
    text->ResetDefaults();
    text->SetText("Tovak demo");
    text->SetAnchor(0);
    // Offsets are in pixels with y upwards, so -8 moves the text down from the top edge on which
    // the label's position (0, 1) lies.
    text->SetPixelOffset(Vector2f(8.0f, -8.0f));
    return AddScript(*label, *m_LabelScript, error);
}

// Works in two parts. The render settings, light probes, light and spinner are made in any case;
// the row and the pillar follow only when there is a lit shader, since they exist to be drawn.
bool DemoLevel::CreateDrawnObjects(std::string& error)
{
    m_RenderSettings = CreateBuilderAsset<RenderSettings>();
    if (m_RenderSettings == nullptr)
    {
        error = "cannot create the demo level's render settings";
        return false;
    }
    static_cast<RenderSettings*>(m_RenderSettings)->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    if (!AddLightmapSettings(error))
        return false;

    Tovak::GameObject* light = CreateGameObject(kLightName, "Transform", "Light", nullptr);
    if (light == nullptr)
    {
        error = "cannot create the demo light";
        return false;
    }
    m_GameObjects.push_back(light);
    // A directional light has no place, only a direction, so the rotation is all that is set on
    // its transform.
    light->QueryComponent<Transform>()->SetLocalRotation(EulerDegrees(50.0f, -30.0f, 0.0f));
    Light* lightComponent = light->QueryComponent<Light>();
    lightComponent->SetType(kLightDirectional);
    lightComponent->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    lightComponent->SetIntensity(1.0f);

    if (!AddSpinner(error))
        return false;
    // This is a success, not a failure: a level without the lit shader ends its drawn objects
    // here, with a spinner that has no renderer.
    if (m_Diffuse == nullptr)
        return true;
    const Quaternionf identity(0, 0, 0, 1);

    // Four cubes drawn from the row's combined mesh as one static batch under the row.
    Tovak::GameObject* row = AddGameObject(kRowName, Vector3f(0, kRowHeight, 0), identity, Vector3f(1, 1, 1), error);
    if (row == nullptr)
        return false;
    Transform* rowTransform = row->QueryComponent<Transform>();
    for (int k = 0; k < kRowCubeCount; ++k)
    {
        const std::string name = std::string(kRowName) + " Cube " + std::to_string(k);
        // The same x as in CreateDrawingAssets, so that cube k's transform lies where the vertices
        // of sub-mesh k are drawn.
        const float x = static_cast<float>(k) - 0.5f * static_cast<float>(kRowCubeCount - 1);
        Tovak::GameObject* cube = AddGameObject(name.c_str(), Vector3f(x, kRowHeight, 0), identity,
                                                Vector3f(kRowCubeSize, kRowCubeSize, kRowCubeSize), error);
        if (cube == nullptr || !AddMeshRenderer(*cube, m_RowMesh, m_RowMaterial, error))
            return false;
        // The cube was placed in scene coordinates before it is parented, so this call must not
        // turn those values into local ones; the bones and wheels pass kKeepLocalValues because
        // they want the opposite.
        cube->QueryComponent<Transform>()->SetParent(rowTransform);
        MeshRenderer* renderer = cube->QueryComponent<MeshRenderer>();
        // The renderer holds the mesh of the whole row, and this makes its one material draw
        // sub-mesh k alone. Without it the cubes would draw the same part.
        renderer->SetSubsetIndex(0, k);
        // The vertices are stored in the row's space, so the row's transform has to place them,
        // not the cube's own. Cube 0 lies at x = -1.5 in the mesh; using its transform would shift
        // and scale it a second time.
        renderer->SetStaticBatchRoot(rowTransform);
    }

    Tovak::GameObject* pillar = AddGameObject(kPillarName, kPillarPosition, identity, kPillarScale, error);
    return pillar != nullptr && AddMeshRenderer(*pillar, m_CubeMesh, m_PillarMaterial, error);
}

bool DemoLevel::AddLightmapSettings(std::string& error)
{
    auto* settings = CreateBuilderAsset<LightmapSettings>();
    auto* probes = CreateBuilderAsset<LightProbes>();
    if (settings == nullptr || probes == nullptr)
    {
        error = "cannot create the demo level's lightmap settings";
        return false;
    }
    // The two go different ways: the settings are an object of the level file, while the probes
    // are an asset in the shared file that the settings refer to.
    m_LightmapSettings = settings;
    m_Assets.push_back(probes);
    probes->SetName("Demo Light Probes");
    // Four probes around the pillar, warmer towards the top; no renderer uses them yet.
    const std::vector<Vector3f> positions = {
        kPillarPosition + Vector3f(-1.0f, -1.0f, -1.0f), kPillarPosition + Vector3f(1.0f, -1.0f, -1.0f),
        kPillarPosition + Vector3f(0.0f, -1.0f, 1.0f), kPillarPosition + Vector3f(0.0f, 1.5f, 0.0f)};
    std::vector<LightProbeCoefficients> coefficients(positions.size());
    for (size_t p = 0; p < coefficients.size(); ++p)
    {
        // The red part grows with the probe's number: 0.3, 0.4, 0.5 and 0.6. The last probe is the
        // one above the others, so the light is reddest there, with green and blue held at 0.3.
        coefficients[p].sh[0] = 0.3f + 0.1f * static_cast<float>(p);
        coefficients[p].sh[1] = 0.3f;
        coefficients[p].sh[2] = 0.3f;
    }
    // The four probes form a single tetrahedron, given by their indices. A further probe would
    // have to be joined to this list of cells.
    probes->SetBakedData(positions, coefficients, LightProbeCells::InnerCells(positions, {{0, 1, 2, 3}}), {});
    settings->SetLightProbes(probes);
    return true;
}

bool DemoLevel::AddLODGroup(std::string& error)
{
    const Quaternionf identity(0, 0, 0, 1);
    Tovak::GameObject* groupObject = AddGameObject(kLODGroupName, kLODGroupPosition, identity, Vector3f(1, 1, 1), error);
    if (groupObject == nullptr)
        return false;
    std::string addError;
    auto* group = static_cast<LODGroup*>(
        AddComponentUnchecked(*groupObject, LODGroup::GetClassIDStatic(), nullptr, &addError));
    if (group == nullptr)
    {
        error = "cannot add the demo's LOD group: " + addError;
        return false;
    }
    std::vector<LOD> lods;
    const float heights[2] = {kLOD0Height, kLOD1Height};
    // Heights and materials are indexed by the same level, so level 0 pairs kLOD0Height with red
    // and level 1 pairs kLOD1Height with blue. The colour on screen thus tells which level is
    // being drawn.
    Tovak::Material* materials[2] = {m_LOD0Material, m_LOD1Material};
    for (int level = 0; level < 2; ++level)
    {
        const std::string name = "LOD " + std::to_string(level);
        Tovak::GameObject* levelObject = AddGameObject(name.c_str(), kLODGroupPosition, identity,
                                                       Vector3f(kLODCubeSize, kLODCubeSize, kLODCubeSize), error);
        if (levelObject == nullptr || !AddMeshRenderer(*levelObject, m_CubeMesh, materials[level], error))
            return false;
        // Both level objects stand at the group's own position and are children of it, so they
        // move together and fill the same space; the group picks which one shows.
        levelObject->QueryComponent<Transform>()->SetParent(groupObject->QueryComponent<Transform>());
        LOD lod;
        lod.screenRelativeHeight = heights[level];
        lod.renderers.push_back(LODRenderer{PPtr<Renderer>(levelObject->QueryComponent<MeshRenderer>())});
        lods.push_back(lod);
    }
    group->SetLODs(lods);
    // The group's size is that of the cube, because the screen height compared with the levels'
    // limits is worked out from it.
    group->SetSize(kLODCubeSize);
    return true;
}

bool DemoLevel::AddWallAndHiddenCube(std::string& error)
{
    const Quaternionf identity(0, 0, 0, 1);
    const Vector3f half = kDoorwaySize * 0.5f;
    // A post's centre lies half the opening plus half a post from the middle. The opening is 0.8
    // wide; posts 0.4 wide would stand at 0.4 + 0.2 = 0.6 to either side, and the lintel would be
    // 0.8 + 2 x 0.4 = 1.6 wide, flush with their outer edges.
    const float postX = half.x + 0.5f * kWallPostWidth;
    const float wallWidth = kDoorwaySize.x + 2.0f * kWallPostWidth;
    // Two posts beside the opening and a lintel over it; nothing fills the doorway.
    const struct
    {
        Vector3f offset, scale;
    } pieces[3] = {
        {Vector3f(-postX, 0.0f, 0.0f), Vector3f(kWallPostWidth, kDoorwaySize.y, kWallThickness)},
        {Vector3f(postX, 0.0f, 0.0f), Vector3f(kWallPostWidth, kDoorwaySize.y, kWallThickness)},
        {Vector3f(0.0f, half.y + 0.5f * kLintelHeight, 0.0f), Vector3f(wallWidth, kLintelHeight, kWallThickness)}};
    for (const auto& piece : pieces)
    {
        Tovak::GameObject* part = AddGameObject(kWallName, kDoorwayCenter + piece.offset, identity, piece.scale, error);
        if (part == nullptr || !AddMeshRenderer(*part, m_CubeMesh, m_WallMaterial, error))
            return false;
    }

    Tovak::GameObject* doorway = AddGameObject(kPortalName, kDoorwayCenter, identity, Vector3f(1, 1, 1), error);
    if (doorway == nullptr)
        return false;
    std::string addError;
    m_Portal = static_cast<OcclusionPortal*>(
        AddComponentUnchecked(*doorway, OcclusionPortal::GetClassIDStatic(), nullptr, &addError));
    if (m_Portal == nullptr)
    {
        error = "cannot add the doorway's occlusion portal: " + addError;
        return false;
    }
    // Not yet bound to a gate: only the stored field changes.
    m_Portal->SetOpen(false);

    Tovak::GameObject* cube = AddGameObject(kHiddenCubeName, kHiddenCubePosition, identity,
                                            Vector3f(kHiddenCubeSize, kHiddenCubeSize, kHiddenCubeSize), error);
    if (cube == nullptr || !AddMeshRenderer(*cube, m_CubeMesh, m_HiddenCubeMaterial, error))
        return false;
    // Kept for Create, which puts the renderer into the scene's list of occluded objects once the
    // scene exists.
    m_HiddenCubeRenderer = cube->QueryComponent<MeshRenderer>();
    return true;
}

// Gives the colour of one pixel of a test picture, with y counted from the top. It writes three
// bytes and leaves a fourth alone, so that the same code serves RGB rows for the JPEG and RGBA
// texels, whose alpha the caller sets.
void DemoLevel::AtlasPicturePixel(int picture, int x, int y, std::uint8_t rgb[3])
{
    const int n = kAtlasPictureSize;
    switch (picture)
    {
    case 0: // red and white checkerboard of 8-pixel squares
    {
        // Whole-number division gives the square's column and row. The pixel (0, 0) is red, (8, 0)
        // white and (8, 8) red again.
        const bool red = ((x / 8) + (y / 8)) % 2 == 0;
        rgb[0] = 255;
        rgb[1] = rgb[2] = red ? 0 : 255;
        break;
    }
    case 1: // green to yellow from left to right
        // Runs from 0 at x = 0 to exactly 255 at x = n - 1. The product is computed as an int, so
        // it does not overflow before the division.
        rgb[0] = static_cast<std::uint8_t>(255 * x / (n - 1));
        rgb[1] = 200;
        rgb[2] = 0;
        break;
    case 2: // a blue ring on white
    {
        const float dx = static_cast<float>(x) + 0.5f - 0.5f * n;
        const float dy = static_cast<float>(y) + 0.5f - 0.5f * n;
        const float r = std::sqrt(dx * dx + dy * dy);
        // For a picture of 32 pixels the ring lies between the radii 8 and 14.4 around the centre
        // at 16. The half pixel added above measures from the middle of a pixel, which keeps the
        // ring symmetrical.
        const bool ring = r > 0.25f * n && r < 0.45f * n;
        rgb[0] = rgb[1] = ring ? 0 : 255;
        rgb[2] = 255;
        break;
    }
    default: // magenta and black diagonal stripes
    {
        // The stripes are 4 pixels wide along x: sums of x and y from 0 to 3 are magenta, 4 to 7
        // black, 8 to 11 magenta again.
        const bool stripe = ((x + y) / 4) % 2 == 0;
        rgb[0] = rgb[2] = stripe ? 255 : 0;
        rgb[1] = 0;
        break;
    }
    }
}

bool DemoLevel::CreateAtlasAssets(std::string& error)
{
    const int n = kAtlasPictureSize;
    Texture2D* pictures[kAtlasPictureCount] = {};
    // Failures are gathered in this flag instead of returning at once, so that each path passes
    // the loop below that destroys the temporary pictures. These are not in m_Assets, so an early
    // return would leak them.
    bool made = true;
    for (int picture = 0; picture < kAtlasPictureCount; ++picture)
    {
        pictures[picture] = CreateBuilderAsset<Texture2D>();
        made = made && pictures[picture] != nullptr;
    }
    // RGBA32 pixels, rows from the bottom as textures store them; the RGB rows from the top.
    auto fill = [n](int picture, Texture2D& texture) {
        std::uint8_t* pixels = texture.GetRawImageData();
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                // Turns the rows over: y = 0, the top of the picture, goes to the last row in
                // memory.
                std::uint8_t* p = pixels + (static_cast<size_t>(n - 1 - y) * n + x) * 4;
                AtlasPicturePixel(picture, x, y, p);
                p[3] = 255;
            }
    };
    if (made)
    {
        // The checkerboard goes through PNG bytes and the gradient through JPEG bytes, and each
        // is decoded back as a player decodes downloaded images.
        std::vector<std::uint8_t> png;
        made = pictures[0]->InitTexture(n, n, kTexFormatRGBA32, 0, 1) && pictures[0]->GetRawImageData() != nullptr;
        if (made)
        {
            fill(0, *pictures[0]);
            ImageReference image;
            made = pictures[0]->GetImageReference(&image) && EncodePNG(image, png);
        }
        std::vector<std::uint8_t> rgb(static_cast<size_t>(n) * n * 3);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                AtlasPicturePixel(1, x, y, &rgb[(static_cast<size_t>(y) * n + x) * 3]);
        const std::vector<std::uint8_t> jpeg = EncodeJPEG(n, n, 3, rgb);
        // Picture 0 is decoded into the same texture its bytes came from, so the round trip
        // replaces the original pixels. The widths are compared with n to make sure that an image
        // of the expected size came out. If an earlier step failed, the decoding is not tried.
        made = made && LoadMemoryImageIntoTexture(*pictures[0], png.data(), png.size(), 0) &&
               pictures[0]->GetDataWidth() == n &&
               LoadMemoryImageIntoTexture(*pictures[1], jpeg.data(), jpeg.size(), 0) && pictures[1]->GetDataWidth() == n;
        for (int picture = 2; made && picture < kAtlasPictureCount; ++picture)
        {
            made = pictures[picture]->InitTexture(n, n, kTexFormatRGBA32, 0, 1) &&
                   pictures[picture]->GetRawImageData() != nullptr;
            if (made)
                fill(picture, *pictures[picture]);
        }
    }
    m_Atlas = made ? CreateBuilderAsset<Texture2D>() : nullptr;
    Rectf rects[kAtlasPictureCount];
    // This sets the flag anew, but an earlier failure is not lost: m_Atlas is null in that case.
    // The rectangles come back as fractions of the atlas, ready to be used as texture coordinates.
    made = m_Atlas != nullptr && Texture2D::PackTextures(*m_Atlas, 256, kAtlasPictureCount, pictures, rects, kAtlasPadding,
                                                         false, false);
    // The pictures were needed for packing only; the atlas holds their pixels now.
    for (Texture2D* picture : pictures)
        if (picture != nullptr)
            DestroySingleObject(picture);
    // Before the test of the flag, so that an atlas whose packing failed is destroyed with the
    // other assets.
    if (m_Atlas != nullptr)
        m_Assets.push_back(m_Atlas);
    if (!made)
    {
        error = "cannot make the demo's texture atlas";
        return false;
    }
    m_Atlas->SetName(kAtlasName);

    // One quad per picture, its corners at its rectangle of the atlas.
    for (int picture = 0; picture < kAtlasPictureCount; ++picture)
    {
        // Mesh and rectangle are tied together by the picture's number, and AddAtlasQuads uses it
        // again to choose the mesh for each quad.
        Mesh* mesh = CreateQuadMesh((std::string(kAtlasQuadName) + " " + std::to_string(picture)).c_str(),
                                    kAtlasQuadSize, rects[picture]);
        if (mesh == nullptr)
        {
            error = "cannot create the demo's atlas quads";
            return false;
        }
        m_Assets.push_back(mesh);
        m_AtlasQuadMeshes[picture] = mesh;
    }
    m_AtlasMaterial = Tovak::Material::CreateMaterialFromText(kAtlasShader, 0);
    if (m_AtlasMaterial == nullptr)
    {
        error = "cannot create the demo's atlas material";
        return false;
    }
    m_Assets.push_back(m_AtlasMaterial->GetShader());
    m_Assets.push_back(m_AtlasMaterial);
    m_AtlasMaterial->SetName(kAtlasName);
    m_AtlasMaterial->SetTexture(PropertyName("_MainTex"), m_Atlas);
    return true;
}

bool DemoLevel::AddAtlasQuads(std::string& error)
{
    // Turned by the camera's pitch, so that they face it.
    const Quaternionf facing = EulerDegrees(kCameraPitchDegrees, 0.0f, 0.0f);
    for (int picture = 0; picture < kAtlasPictureCount; ++picture)
    {
        // Centres the quads on their common position. Four pictures stand at -1.5, -0.5, 0.5 and
        // 1.5 times the spacing.
        const float x = (static_cast<float>(picture) - 0.5f * (kAtlasPictureCount - 1)) * kAtlasQuadSpacing;
        const std::string name = std::string(kAtlasQuadName) + " " + std::to_string(picture);
        Tovak::GameObject* quad =
            AddGameObject(name.c_str(), kAtlasQuadsCenter + Vector3f(x, 0.0f, 0.0f), facing, Vector3f(1, 1, 1), error);
        if (quad == nullptr || !AddMeshRenderer(*quad, m_AtlasQuadMeshes[picture], m_AtlasMaterial, error))
            return false;
    }
    return true;
}

bool DemoLevel::CreateMirrorAssets(std::string& error)
{
    m_MirrorTexture = CreateBuilderAsset<RenderTexture>();
    if (m_MirrorTexture != nullptr)
        m_Assets.push_back(m_MirrorTexture);
    m_MonitorMesh = CreateQuadMesh(kMonitorName, kMonitorSize, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    if (m_MonitorMesh != nullptr)
        m_Assets.push_back(m_MonitorMesh);
    // Unlit, the texture as it is: the atlas quads' shader.
    m_MonitorMaterial = m_AtlasMaterial != nullptr
                            ? Tovak::Material::CreateMaterialFromShader(m_AtlasMaterial->GetShader(), 0)
                            : nullptr;
    // The shader is already in m_Assets with the atlas material, so just the new material is
    // added; pushing the shader again would number and destroy it twice.
    if (m_MonitorMaterial != nullptr)
        m_Assets.push_back(m_MonitorMaterial);
    if (m_MirrorTexture == nullptr || m_MonitorMesh == nullptr || m_MonitorMaterial == nullptr)
    {
        error = "cannot create the demo's mirror texture and monitor";
        return false;
    }
    m_MirrorTexture->SetName(kMirrorTextureName);
    m_MirrorTexture->SetWidth(kMirrorTextureSize);
    m_MirrorTexture->SetHeight(kMirrorTextureSize);
    m_MirrorTexture->SetColorFormat(kRTFormatARGB32);
    m_MirrorTexture->SetDepthFormat(2);
    m_MonitorMaterial->SetName(kMonitorName);
    // One end of the loop between camera and monitor: the monitor shows this texture, and
    // AddMirrorAndMonitor makes it the mirror camera's target.
    m_MonitorMaterial->SetTexture(PropertyName("_MainTex"), m_MirrorTexture);
    return true;
}

bool DemoLevel::AddMirrorAndMonitor(std::string& error)
{
    // The mirror camera looks at the spinner from the front right, with the bar (whose unlit
    // orange the frame tests look for) out of its view, and never sees the monitor: the monitor
    // shows what the camera draws.
    Tovak::GameObject* mirror =
        AddGameObject(kMirrorCameraName, kMirrorCameraPosition,
                      EulerDegrees(kMirrorCameraPitchDegrees, kMirrorCameraYawDegrees, 0.0f), Vector3f(1, 1, 1), error);
    if (mirror == nullptr)
        return false;
    std::string addError;
    auto* camera = static_cast<Camera*>(AddComponentUnchecked(*mirror, Camera::GetClassIDStatic(), nullptr, &addError));
    if (camera == nullptr)
    {
        error = "cannot add the mirror camera: " + addError;
        return false;
    }
    camera->Reset();
    camera->SetClearFlags(2);
    camera->SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f));
    // All layers but the monitor's: for layer 8 the mask would be 0xFFFFFEFF. If the camera drew
    // the monitor, it would read the texture it is drawing into.
    camera->SetCullingMask(~(1u << kMonitorLayer));
    // With a target texture the camera draws there and not to the screen, so it does not disturb
    // the main camera's picture.
    camera->SetTargetTexture(m_MirrorTexture);

    Tovak::GameObject* monitor = AddGameObject(kMonitorName, kMonitorPosition, EulerDegrees(kCameraPitchDegrees, 0.0f, 0.0f),
                                               Vector3f(1, 1, 1), error);
    if (monitor == nullptr || !AddMeshRenderer(*monitor, m_MonitorMesh, m_MonitorMaterial, error))
        return false;
    // Has to be the layer that the mirror camera's mask leaves out.
    monitor->SetLayer(kMonitorLayer);
    return true;
}

bool DemoLevel::AddLineAndTrail(std::string& error)
{
    // The trail follows the swinging pendulum: "Demo" itself moves straight away from the camera,
    // behind the spinner, where a trail would not show.
    auto pendulum = std::find_if(m_GameObjects.begin(), m_GameObjects.end(), [](const Tovak::GameObject* gameObject) {
        return std::string(gameObject->GetName()) == kPendulumName;
    });
    // The search takes the first object with that name. It fails if AddPendulum has not run yet or
    // names the object differently, which is reported and not passed over.
    if (pendulum == m_GameObjects.end())
    {
        error = "the demo's trail needs the pendulum";
        return false;
    }
    std::string addError;
    auto* trail = static_cast<TrailRenderer*>(
        AddComponentUnchecked(**pendulum, TrailRenderer::GetClassIDStatic(), nullptr, &addError));
    if (trail == nullptr)
    {
        error = "cannot add the demo's trail: " + addError;
        return false;
    }
    trail->SetTime(kTrailTime);
    // The trail is widest at the pendulum and narrows to a point at its old end.
    trail->SetStartWidth(0.3f);
    trail->SetEndWidth(0.0f);
    trail->SetMaterialCount(1);
    trail->SetMaterial(PPtr<Tovak::Material>(m_ParticleMaterial), 0);

    Tovak::GameObject* zigZag = AddGameObject(kZigZagName, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), error);
    if (zigZag == nullptr)
        return false;
    auto* line = static_cast<LineRenderer*>(
        AddComponentUnchecked(*zigZag, LineRenderer::GetClassIDStatic(), nullptr, &addError));
    if (line == nullptr)
    {
        error = "cannot add the demo's line: " + addError;
        return false;
    }
    // The count comes first, as SetPosition writes into points that must exist.
    line->SetVertexCount(kZigZagPointCount);
    for (int i = 0; i < kZigZagPointCount; ++i)
        line->SetPosition(i, kZigZagPoints[i]);
    line->SetWidth(0.2f, 0.05f);
    line->SetColors(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
    line->SetMaterialCount(1);
    line->SetMaterial(PPtr<Tovak::Material>(m_ParticleMaterial), 0);
    return true;
}

// "Sparks" shoots a thin cone of orange sparks upwards at the lower right; each spark pops into
// three small yellow ones as it dies, through the child "Sparks Pop".
bool DemoLevel::AddSparks(std::string& error)
{
    Tovak::GameObject* sparksObject = AddGameObject("Sparks", Vector3f(4.25f, -1.0f, -1.0f),
                                                    EulerDegrees(-90.0f, 0.0f, 0.0f), Vector3f(1, 1, 1), error);
    Tovak::GameObject* popObject =
        sparksObject != nullptr ? AddGameObject("Sparks Pop", Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1),
                                                Vector3f(1, 1, 1), error)
                                : nullptr;
    if (popObject == nullptr)
        return false;
    // The local values (0, 0, 0) are kept, so the child sits exactly at the sparks' origin.
    // Keeping the scene position instead would leave it at the centre of the level.
    popObject->QueryComponent<Transform>()->SetParent(sparksObject->QueryComponent<Transform>(), kKeepLocalValues);
    std::string addError;
    auto* sparks = static_cast<ParticleSystem*>(
        AddComponentUnchecked(*sparksObject, ParticleSystem::GetClassIDStatic(), nullptr, &addError));
    auto* pop = sparks != nullptr ? static_cast<ParticleSystem*>(AddComponentUnchecked(
                                        *popObject, ParticleSystem::GetClassIDStatic(), nullptr, &addError))
                                  : nullptr;
    // The second system is tried only when the first was made, so this one test covers both.
    if (pop == nullptr)
    {
        error = "cannot add the demo's particle systems: " + addError;
        return false;
    }

    ParticleSystemSettings& settings = sparks->GetSettings();
    settings.lengthInSec = 5.0f;
    settings.looping = true;
    settings.playOnAwake = true;
    settings.randomSeed = 7;
    settings.moveWithTransform = true;
    sparks->SetStartLifetime(1.0f);
    sparks->SetStartSpeed(1.0f);
    sparks->SetStartSize(0.2f);
    sparks->SetStartColor(ColorRGBAf(ColorRGBA32(255, 170, 50, 255)));
    // At 30 sparks a second that live 1 second about 30 exist at a time, so the limit of 100
    // leaves plenty of room. Raising the rate or the lifetime needs another look at it.
    sparks->GetInitialModule().SetMaxNumParticles(100);
    ShapeModule& cone = sparks->GetShapeModule();
    cone.SetType(ShapeType::Cone);
    cone.SetAngle(10.0f);
    cone.SetRadius(0.05f);
    sparks->SetEmissionRate(30.0f);
    MinMaxGradient& fade = sparks->GetColorModule().GetGradient();
    sparks->GetColorModule().SetEnabled(true);
    // The gradient is used over a spark's life, with only the alpha of its two keys set: opaque at
    // birth, clear at death. The module has to be enabled as well, or the gradient has no effect.
    fade.SetMinMaxState(MinMaxGradientState::Gradient);
    fade.GetMaxGradient().GetKey(0).a = 255;
    fade.GetMaxGradient().GetKey(1).a = 0;
    SubModule& subs = sparks->GetSubModule();
    subs.SetEnabled(true);
    // Ties the second system to the death of a spark. That system must not start or emit by
    // itself, which is why its play-on-awake flag and its rate are turned off below.
    subs.SetReference(SubEmitterKind::Death, pop);

    pop->GetSettings().playOnAwake = false;
    pop->SetEmissionRate(0.0f);
    ParticleSystemEmissionData& burst = pop->GetEmissionModule().GetEmissionData();
    // A single burst of 3 particles at time 0, which with an emission rate of 0 is all that a
    // dying spark sets off.
    burst.burstCount = 1;
    burst.burstParticleCount[0] = 3;
    burst.burstTime[0] = 0.0f;
    pop->SetStartLifetime(0.3f);
    pop->SetStartSpeed(0.4f);
    pop->SetStartSize(0.1f);
    pop->SetStartColor(ColorRGBAf(ColorRGBA32(255, 230, 120, 255)));
    pop->GetShapeModule().SetType(ShapeType::Sphere);
    pop->GetShapeModule().SetRadius(0.01f);

    // The pops are drawn by the sparks' renderer, with the built-in particle material.
    if (auto* popRenderer = popObject->QueryComponent<ParticleSystemRenderer>())
        DestroyObjectImmediate(popRenderer);
    // The renderer is fetched, not added: it is expected to have come with the particle system.
    auto* renderer = sparksObject->QueryComponent<ParticleSystemRenderer>();
    if (renderer == nullptr)
    {
        error = "the demo's sparks have no particle renderer";
        return false;
    }
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(m_BuiltinParticleMaterial), 0);
    return AddScript(*sparksObject, *m_ParticlesScript, error);
}

// "Embers" rises below "Sparks" as a small cluster of legacy particles, yellow turning red.
bool DemoLevel::AddEmbers(std::string& error)
{
    Tovak::GameObject* embers =
        AddGameObject("Embers", Vector3f(4.5f, -2.1f, -1.0f), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), error);
    if (embers == nullptr)
        return false;
    std::string addError;
    auto* emitter = static_cast<EllipsoidParticleEmitter*>(
        AddComponentUnchecked(*embers, EllipsoidParticleEmitter::GetClassIDStatic(), nullptr, &addError));
    auto* animator = emitter != nullptr ? static_cast<ParticleAnimator*>(AddComponentUnchecked(
                                              *embers, ParticleAnimator::GetClassIDStatic(), nullptr, &addError))
                                        : nullptr;
    auto* renderer = animator != nullptr ? static_cast<ParticleRenderer*>(AddComponentUnchecked(
                                               *embers, ParticleRenderer::GetClassIDStatic(), nullptr, &addError))
                                         : nullptr;
    // Each part is added only if the one before it was, so a null renderer stands for a failure
    // anywhere in the chain of emitter, animator and renderer.
    if (renderer == nullptr)
    {
        error = "cannot add the demo's embers: " + addError;
        return false;
    }
    emitter->m_Ellipsoid = Vector3f(0.2f, 0.02f, 0.2f);
    emitter->m_MinSize = 0.12f;
    emitter->m_MaxSize = 0.18f;
    emitter->m_MinEnergy = 1.0f;
    emitter->m_MaxEnergy = 1.5f;
    // With 12 to 16 particles a second living 1 to 1.5 seconds, between about 12 and 24 are in the
    // air at once.
    emitter->m_MinEmission = 12.0f;
    emitter->m_MaxEmission = 16.0f;
    emitter->m_LocalVelocity = Vector3f(0.0f, 0.5f, 0.0f);
    emitter->m_RndVelocity = Vector3f(0.1f, 0.05f, 0.1f);
    animator->m_DoesAnimateColor = true;
    // The five colours are passed through in order over a particle's life. The alpha rises from 40
    // to 255 in the middle and drops to 20, so the embers fade in and out while they turn red.
    const ColorRGBA32 keys[5] = {ColorRGBA32(255, 240, 120, 40), ColorRGBA32(255, 200, 60, 200),
                                 ColorRGBA32(255, 140, 30, 255), ColorRGBA32(230, 80, 20, 180),
                                 ColorRGBA32(160, 40, 10, 20)};
    for (int i = 0; i < 5; ++i)
        animator->m_ColorAnimation[i] = keys[i];
    animator->m_Damping = 1.0f;
    animator->SetAutodestruct(false);
    renderer->m_StretchParticles = ParticleRenderMode::Billboard;
    renderer->m_MaxParticleSize = 0.25f;
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(m_BuiltinParticleMaterial), 0);
    return true;
}

void DemoLevel::FillSpinClip()
{
    // Keys every quarter turn with the tangents of a steady turn, so the pose between keys is
    // the steady turn too.
    m_SpinClip->SetName(kSpinClipName);
    m_SpinClip->SetWrapMode(kWrapModeLoop);
    QuaternionCurve rotation;
    const float rate = 2.0f * kPI / kSpinClipLength;
    // Five keys for four quarters: the last lies at the full length. There half is pi and the
    // rotation is (0, 0, 0, -1), the same orientation as the first key's (0, 0, 0, 1), so the loop
    // has no jump. The sign is left as it comes, because flipping it would send the last quarter
    // the wrong way round.
    for (int i = 0; i <= 4; ++i)
    {
        const float time = kSpinClipLength * static_cast<float>(i) / 4.0f;
        const float half = 0.5f * rate * time;
        KeyframeTpl<Quaternionf> key(time, Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
        // The slopes are the time derivatives of sin(half) and cos(half), where half grows by 0.5
        // * rate a second. For a clip of 4 seconds the rate is 1.571; the key at 1 second is (0,
        // 0.707, 0, 0.707) and its slope (0, 0.555, 0, -0.555).
        key.inSlope = key.outSlope =
            Quaternionf(0.0f, 0.5f * rate * std::cos(half), 0.0f, -0.5f * rate * std::sin(half));
        rotation.curve.AddKey(key);
    }
    m_SpinClip->GetRotationCurves().push_back(rotation);
    AnimationEvent halfTurn;
    // The event lies in the middle of the clip, so it comes once per turn, half a turn after the
    // start.
    halfTurn.time = 0.5f * kSpinClipLength;
    halfTurn.functionName = kSpinEventFunction;
    m_SpinClip->AddEvent(halfTurn);
}

bool DemoLevel::AddSpinner(std::string& error)
{
    Tovak::GameObject* spinner = AddGameObject(kSpinnerName, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1),
                                               Vector3f(kSpinnerSize, kSpinnerSize, kSpinnerSize), error);
    if (spinner == nullptr || !AddMeshRenderer(*spinner, m_CubeMesh, m_SpinnerMaterial, error))
        return false;
    std::string addError;
    auto* animation = static_cast<Animation*>(
        AddComponentUnchecked(*spinner, Animation::GetClassIDStatic(), nullptr, &addError));
    if (animation == nullptr)
    {
        error = "cannot add the spinner's animation: " + addError;
        return false;
    }
    if (!AddScript(*spinner, *m_SpinScript, error))
        return false;
    animation->SetClip(PPtr<AnimationClip>(m_SpinClip));
    // The clip is set both as the default and in the list of clips. Playing automatically uses the
    // default one.
    animation->SetClips({PPtr<AnimationClip>(m_SpinClip)});
    animation->SetPlayAutomatically(true);
    return true;
}

bool DemoLevel::AddSkinnedBar(std::string& error)
{
    Tovak::GameObject* bar = CreateGameObject(kBarName, "Transform", "SkinnedMeshRenderer", nullptr);
    Tovak::GameObject* foot = CreateGameObject("Bar Bone 0", "Transform", nullptr);
    Tovak::GameObject* middle = CreateGameObject("Bar Bone 1", "Transform", nullptr);
    if (bar == nullptr || foot == nullptr || middle == nullptr)
    {
        error = "cannot create the skinned bar";
        return false;
    }
    // Parents come before children here, bar, then foot, then middle, so that the destructor's
    // backward walk meets the children first.
    for (Tovak::GameObject* gameObject : {bar, foot, middle})
        m_GameObjects.push_back(gameObject);
    Transform* root = bar->QueryComponent<Transform>();
    root->SetLocalPosition(kBarPosition);
    Transform* bone0 = foot->QueryComponent<Transform>();
    Transform* bone1 = middle->QueryComponent<Transform>();
    // With the local values kept, the foot lies at the bar's origin wherever the bar stands.
    // Keeping the scene position would leave the bones at the level's centre and stretch the skin
    // there.
    bone0->SetParent(root, kKeepLocalValues);
    bone1->SetParent(bone0, kKeepLocalValues);
    // The height of 2 is the counterpart of the -2 in the second bind pose of CreateBarMesh. In
    // the scene the joint lies at (3.5, 2, 0).
    bone1->SetLocalPosition(Vector3f(0.0f, 2.0f, 0.0f));

    if (!AddScript(*middle, *m_BenderScript, error))
        return false;

    SkinnedMeshRenderer* renderer = bar->QueryComponent<SkinnedMeshRenderer>();
    renderer->ResetDefaults();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(m_BarMaterial), 0);
    renderer->SetMesh(m_BarMesh);
    // In the order of the bone numbers in the mesh: entry 0 is the foot, entry 1 the middle. For
    // the bounds set below, the far corners of the upper half lie sqrt(0.5 x 0.5 + 0.5 x 0.5 + 2 x
    // 2) = 2.12 from the pivot at y = 2, so an extent of 2.5 holds them at any angle.
    renderer->SetBones({PPtr<Transform>(bone0), PPtr<Transform>(bone1)});
    // Room for the upper half turned all the way round its pivot.
    renderer->SetLocalAABB(AABB(Vector3f(0.0f, 2.0f, 0.0f), Vector3f(2.5f, 2.5f, 2.5f)));
    return true;
}

bool DemoLevel::AddPendulum(std::string& error)
{
    // Turned about z round the pivot: the anchor (0, arm, 0) in the cube's space stays on it.
    const float angle = kPendulumDegrees * kPI / 180.0f;
    const Quaternionf rotation(0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle));
    // At 0 degrees the cube hangs straight below the pivot, at 90 degrees it stands level with it,
    // one arm to the right. The anchor (0, arm, 0), turned by the same angle, is the exact
    // opposite of this offset, so it meets the pivot.
    const Vector3f centre =
        kPendulumPivot + Vector3f(kPendulumArm * std::sin(angle), -kPendulumArm * std::cos(angle), 0.0f);
    if (!AddPhysicsObject(kPendulumName, centre, rotation, Vector3f(1, 1, 1), true, nullptr, error))
        return false;
    // Relies on AddPhysicsObject having just added the pendulum as the last entry; nothing may be
    // added in between.
    Tovak::GameObject* pendulum = m_GameObjects.back();
    std::string addError;
    auto* hinge = static_cast<Tovak::HingeJoint*>(
        AddComponentUnchecked(*pendulum, Tovak::HingeJoint::GetClassIDStatic(), nullptr, &addError));
    if (hinge == nullptr)
    {
        error = "cannot add the pendulum's hinge: " + addError;
        return false;
    }
    hinge->SetAxis(Vector3f(0.0f, 0.0f, 1.0f));
    // Given in the cube's own space. The cube has scale 1, so the arm's length means the same here
    // as in the scene.
    hinge->SetAnchor(Vector3f(0.0f, kPendulumArm, 0.0f));
    return true;
}

bool DemoLevel::AddCart(std::string& error)
{
    Tovak::GameObject* cart = CreateGameObject(kCartName, "Transform", nullptr);
    if (cart == nullptr)
    {
        error = "cannot create the cart";
        return false;
    }
    m_GameObjects.push_back(cart);
    Transform* transform = cart->QueryComponent<Transform>();
    transform->SetLocalPosition(kCartPosition);
    std::string addError;
    // The box before the body: the body's mass frame is then made from the box when it loads.
    auto* box = static_cast<BoxCollider*>(
        AddComponentUnchecked(*cart, BoxCollider::GetClassIDStatic(), nullptr, &addError));
    auto* body = box != nullptr ? static_cast<Rigidbody*>(
                                      AddComponentUnchecked(*cart, Rigidbody::GetClassIDStatic(), nullptr, &addError))
                                : nullptr;
    if (body == nullptr)
    {
        error = "cannot add the cart's box and body: " + addError;
        return false;
    }
    // The box is 0.3 high, so its underside is at y = -0.15, the height of the four wheel corners
    // below. They lie at the full half width of 0.5 but at 0.6 of the half length of 0.8, a little
    // in from the ends.
    box->SetSize(Vector3f(1.0f, 0.3f, 1.6f));
    body->SetMass(40.0f);
    for (const Vector3f& corner : {Vector3f(-0.5f, -0.15f, 0.6f), Vector3f(0.5f, -0.15f, 0.6f),
                                   Vector3f(-0.5f, -0.15f, -0.6f), Vector3f(0.5f, -0.15f, -0.6f)})
    {
        Tovak::GameObject* holder = CreateGameObject(kCartWheelName, "Transform", nullptr);
        if (holder == nullptr)
        {
            error = "cannot create a cart wheel";
            return false;
        }
        m_GameObjects.push_back(holder);
        Transform* wheelTransform = holder->QueryComponent<Transform>();
        // The wheels are children of the cart with local positions, so they move with its body and
        // need none of their own.
        wheelTransform->SetParent(transform, kKeepLocalValues);
        wheelTransform->SetLocalPosition(corner);
        auto* wheel = static_cast<WheelCollider*>(
            AddComponentUnchecked(*holder, WheelCollider::GetClassIDStatic(), nullptr, &addError));
        if (wheel == nullptr)
        {
            error = "cannot add a cart wheel's collider: " + addError;
            return false;
        }
        // The cart stands at y = 0.6, so the wheels hang from 0.45. Travel of 0.2 and a radius of
        // 0.3 reach down to -0.05, just under the floor's top at 0, so the wheels touch it from
        // the start.
        wheel->SetRadius(0.3f);
        wheel->SetSuspensionDistance(0.2f);
        JointSpring spring;
        spring.spring = 3000.0f;
        spring.damper = 300.0f;
        spring.targetPosition = 0.5f;
        wheel->SetSuspensionSpring(spring);
    }
    return true;
}

// Create has to have succeeded with the same store before this is called, since the IDs of the
// assets were registered there.
std::vector<uint8_t> DemoLevel::BuildSharedAssets(BuilderObjectStore& store) const
{
    return BuildSharedAssetsFile(store, *m_Preload, m_Assets);
}

// Writes the preload list as object 1 and the assets from 2 on, the numbering that PlaceLevel gave
// them. The list of assets has to be the same and in the same order as it was there, or references
// from the level file would lead to other objects.
std::vector<uint8_t> DemoLevel::BuildSharedAssetsFile(BuilderObjectStore& store, PreloadData& preload,
                                                      const std::vector<Object*>& assets, const char* sharedFile)
{
    // Tells the store which file is being written before any object goes in, so that references
    // can be told apart as inside this file or to another one.
    store.BeginFile(sharedFile);
    SerializedFileWriter writer;
    writer.AddObject(1, preload);
    int localID = 2;
    for (Object* asset : assets)
        writer.AddObject(localID++, *asset);
    // The other files that the objects refer to are added before Build, so that the finished bytes
    // include them.
    store.AddExternalsTo(writer);
    return writer.Build();
}

void DemoLevel::ProcCheckerTexel(int x, int y, std::uint8_t rgba[4])
{
    // The squares are counted by whole-number division, as in the atlas checkerboard. The texel
    // (0, 0) is orange, and the square to its right or above it is dark blue.
    const bool orange = ((x / kProcCheckerSquare) + (y / kProcCheckerSquare)) % 2 == 0;
    rgba[0] = orange ? 255 : 0;
    rgba[1] = orange ? 128 : 0;
    rgba[2] = orange ? 0 : 128;
    rgba[3] = 255;
}

bool DemoLevel::CreateProceduralAssets(std::string& error)
{
    auto* package = CreateBuilderAsset<SubstanceArchive>();
    auto* texture = CreateBuilderAsset<ProceduralTexture>();
    m_ProcMaterial = CreateBuilderAsset<ProceduralMaterial>();
    // As elsewhere, what was made is taken into the list before the null check. The three refer to
    // one another, so all of them have to be in the shared file for the references to hold.
    for (Object* asset : {static_cast<Object*>(package), static_cast<Object*>(texture),
                          static_cast<Object*>(m_ProcMaterial)})
        if (asset != nullptr)
            m_Assets.push_back(asset);
    if (package == nullptr || texture == nullptr || m_ProcMaterial == nullptr)
    {
        error = "cannot create the demo's procedural assets";
        return false;
    }
    // Bytes of our own: the player keeps the package opaque and never reads it.
    package->SetName("Demo Package");
    // A repeatable filler: the values climb by 7 and wrap at 256, so byte 36 is 255 and byte 37 is
    // 6.
    for (int i = 0; i < kProcPackageSize; ++i)
        package->GetPackageData().push_back(static_cast<std::uint8_t>(i * 7 + 3));

    texture->SetName("Demo Checker");
    // The link goes both ways: the texture names its material here, and the material lists the
    // texture and the package below.
    texture->SetSubstanceMaterial(PPtr<ProceduralMaterial>(static_cast<ProceduralMaterial*>(m_ProcMaterial)));
    texture->GetTextureParameters() = {kProcCheckerSize, kProcCheckerSize, 1, kTexFormatRGBA32};
    // The baked size and format match the texture's own, and the buffer below is sized for them:
    // width x height x 4 bytes. A change of size or format has to be made in all three places.
    texture->GetBakedParameters() = {kProcCheckerSize, kProcCheckerSize, 1, kTexFormatRGBA32};
    texture->GetSettings().m_FilterMode = 0;
    ByteArray& bake = texture->GetBakedData();
    bake.resize(static_cast<size_t>(kProcCheckerSize * kProcCheckerSize * 4));
    for (int y = 0; y < kProcCheckerSize; ++y)
        for (int x = 0; x < kProcCheckerSize; ++x)
            ProcCheckerTexel(x, y, &bake[static_cast<size_t>((y * kProcCheckerSize + x) * 4)]);

    // The member is held as a plain material, which is what AddMeshRenderer takes, so the
    // substance calls need the cast back.
    auto* material = static_cast<ProceduralMaterial*>(m_ProcMaterial);
    material->SetName("Demo Procedural");
    material->SetShader(m_Diffuse);
    material->SetColor(PropertyName("_Color"), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    material->SetTexture(PropertyName("_MainTex"), texture);
    material->SetSubstancePackage(PPtr<SubstanceArchive>(package));
    material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
    return true;
}

bool DemoLevel::AddProceduralCube(std::string& error)
{
    Tovak::GameObject* cube =
        AddGameObject(kProcCubeName, kProcCubePosition, Quaternionf(0, 0, 0, 1),
                      Vector3f(kProcCubeSize, kProcCubeSize, kProcCubeSize), error);
    return cube != nullptr && AddMeshRenderer(*cube, m_CubeMesh, m_ProcMaterial, error);
}

bool DemoLevel::CreateClothAssets(std::string& error)
{
    m_ClothMesh = CreateClothMesh("Demo Banner", kClothColumns, kClothRows, kClothWidth, kClothHeight);
    if (m_ClothMesh != nullptr)
        m_Assets.push_back(m_ClothMesh);
    // NewMaterial puts the material into m_Assets itself, unlike the mesh, which is added by hand
    // above.
    m_ClothMaterial = NewMaterial("Demo Banner", ColorRGBAf(0.9f, 0.3f, 0.55f, 1.0f), false);
    if (m_ClothMesh == nullptr || m_ClothMaterial == nullptr)
    {
        error = "cannot create the banner's mesh and material";
        return false;
    }
    return true;
}

bool DemoLevel::AddCloth(std::string& error)
{
    // The rail holds the banner's top row inside it; drawn as a thin bar.
    Tovak::GameObject* rail = AddGameObject(kClothRailName, kClothPosition, Quaternionf(0, 0, 0, 1),
                                            Vector3f(kClothWidth + 0.1f, 0.05f, 0.05f), error);
    if (rail == nullptr)
        return false;
    std::string addError;
    auto* box = static_cast<BoxCollider*>(
        AddComponentUnchecked(*rail, BoxCollider::GetClassIDStatic(), nullptr, &addError));
    if (box == nullptr)
    {
        error = "cannot add the banner rail's collider: " + addError;
        return false;
    }
    // The rail borrows the wall's material and the shared cube mesh, so it adds no asset of its
    // own.
    if (!AddMeshRenderer(*rail, m_CubeMesh, m_WallMaterial, error))
        return false;

    // The same position as the rail: the mesh hangs down from its origin, so its top row runs
    // along the rail's middle. The rail is 0.1 wider than the cloth, which leaves 0.05 beyond the
    // cloth at either end, so the corners are inside the collider too.
    Tovak::GameObject* banner =
        AddGameObject(kClothName, kClothPosition, Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), error);
    if (banner == nullptr)
        return false;
    auto* cloth = static_cast<Tovak::InteractiveCloth*>(
        AddComponentUnchecked(*banner, Tovak::InteractiveCloth::GetClassIDStatic(), nullptr, &addError));
    auto* renderer = cloth != nullptr ? static_cast<ClothRenderer*>(AddComponentUnchecked(
                                            *banner, ClothRenderer::GetClassIDStatic(), nullptr, &addError))
                                      : nullptr;
    if (renderer == nullptr)
    {
        error = "cannot add the banner's cloth and renderer: " + addError;
        return false;
    }
    // The defaults go in before the mesh and the other fields, which they would otherwise
    // overwrite.
    cloth->ResetDefaults();
    cloth->m_Mesh = m_ClothMesh;
    cloth->m_Thickness = 0.03f;
    cloth->m_BendingStiffness = 0.5f;
    cloth->m_Damping = 0.2f;
    // A steady push along +z, away from the main camera, so the banner swings out instead of
    // hanging flat.
    cloth->m_ExternalAcceleration = Vector3f(0.0f, 0.0f, 2.0f);
    // Attaching the cloth to the rail's box is what holds it up; without this entry it would
    // simply fall.
    cloth->m_AttachedColliders.push_back(ClothAttachment{PPtr<Collider>(box), false, false});
    renderer->ResetDefaults();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(m_ClothMaterial), 0);
    return true;
}
