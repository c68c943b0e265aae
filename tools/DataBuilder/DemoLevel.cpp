#include "tools/DataBuilder/DemoLevel.h"

#include "Platform/AudioKit/WavWriter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuiltinMeshes.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
template <class T>
T* CreateAsset()
{
    Object* object = CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->ResetDefaults();
    return static_cast<T*>(object);
}

Quaternionf EulerDegrees(float x, float y, float z)
{
    const float toRadians = kPI / 180.0f;
    return Normalize(EulerToQuaternion(Vector3f(x * toRadians, y * toRadians, z * toRadians)));
}

FastPropertyName PropertyName(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

constexpr int kWhiteTextureSize = 4;
} // namespace

const Vector3f DemoLevel::kCubePositions[DemoLevel::kCubeCount] = {
    Vector3f(-1.5f, 4.0f, 0.0f), Vector3f(0.0f, 6.0f, 0.3f), Vector3f(1.5f, 8.0f, 0.0f)};
const Vector3f DemoLevel::kFloorScale(10.0f, 1.0f, 10.0f);
const Vector3f DemoLevel::kCameraPosition(0.0f, 2.0f, -6.0f);
const Vector3f DemoLevel::kPillarPosition(-3.0f, 0.0f, 1.0f);
const Vector3f DemoLevel::kPillarScale(0.5f, 2.0f, 0.5f);

DemoLevel::~DemoLevel()
{
    // Each game object goes with its components.
    for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
        DestroyObjectImmediate(*it, true);
    if (m_Scene != nullptr)
        DestroySingleObject(m_Scene);
    if (m_RenderSettings != nullptr)
        DestroySingleObject(m_RenderSettings);
    if (m_Preload != nullptr)
        DestroySingleObject(m_Preload);
    for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
        DestroySingleObject(*it);
}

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
        const float gain = std::min(1.0f, edge / fade);
        samples[static_cast<size_t>(i)] =
            kBeepAmplitude * gain * std::sin(2.0f * kPI * kBeepFrequency * static_cast<float>(i) / kBeepRate);
    }
    return samples;
}

bool DemoLevel::Create(BuilderObjectStore& store, std::string& error)
{
    m_Script = CreateAsset<MonoScript>();
    m_Preload = CreateAsset<PreloadData>();
    m_Beep = CreateAsset<AudioClip>();
    for (Object* asset : {static_cast<Object*>(m_Script), static_cast<Object*>(m_Beep)})
        if (asset != nullptr)
            m_Assets.push_back(asset);
    if (m_Script == nullptr || m_Preload == nullptr || m_Beep == nullptr)
    {
        error = "cannot create the demo level's assets";
        return false;
    }
    m_Script->SetName(kScriptClassName);
    m_Script->SetClassName(kScriptClassName);
    m_Script->SetNameSpace("");
    m_Script->SetAssemblyName(kScriptAssemblyName);
    m_Beep->SetName(kBeepClipName);
    m_Beep->m_Type = audiokit::kSoundTypeWav;
    m_Beep->m_Stream = AudioClip::kDecompressOnLoad;
    m_Beep->m_3D = false;
    const std::vector<float> beep = BeepSamples();
    const std::vector<uint8_t> wav =
        audiokit::EncodeWavFromFloat(beep.data(), beep.size(), 1, kBeepRate, audiokit::kFormatPcm16);
    m_Beep->m_AudioData.Assign(wav.data(), wav.data() + wav.size());
    if (m_Diffuse != nullptr && !CreateDrawingAssets(error))
        return false;
    store.Assign(*m_Preload, kSharedAssetsFileName, 1);
    int assetID = 2;
    for (Object* asset : m_Assets)
    {
        m_Preload->GetAssets().push_back(PPtr<Object>(asset));
        store.Assign(*asset, kSharedAssetsFileName, assetID++);
    }

    m_GameObject = CreateGameObject(kGameObjectName, "Transform", nullptr);
    if (m_GameObject == nullptr)
    {
        error = "cannot create the demo game object";
        return false;
    }
    m_GameObjects.push_back(m_GameObject);
    std::string addError;
    Tovak::Component* component =
        AddComponentUnchecked(*m_GameObject, MonoBehaviour::GetClassIDStatic(), m_Script, &addError);
    if (component == nullptr)
    {
        error = "cannot add the demo script: " + addError;
        return false;
    }
    // The builder runs no scripting runtime, so the script is bound here rather than through
    // the scripting host; only the reference is written.
    static_cast<MonoBehaviour*>(component)->SetScript(m_Script);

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
    camera->Reset();
    camera->SetClearFlags(2);
    camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.8f, 1.0f));
    std::string listenerError;
    if (AddComponentUnchecked(*m_Camera, AudioListener::GetClassIDStatic(), nullptr, &listenerError) == nullptr)
    {
        error = "cannot add the camera's audio listener: " + listenerError;
        return false;
    }

    // A text above the left of the floor, away from the falling cubes, in the built-in font
    // (m_Font null), centred on its origin; a line is about a tenth of the frame high.
    Tovak::GameObject* text = CreateGameObject(kTextName, "Transform", "TextMesh", nullptr);
    if (text == nullptr)
    {
        error = "cannot create the demo text";
        return false;
    }
    m_GameObjects.push_back(text);
    text->QueryComponent<Transform>()->SetLocalPosition(Vector3f(-3.0f, 2.5f, 0.0f));
    TextMesh* textMesh = static_cast<TextMesh*>(text->QueryComponentByClassID(TextMesh::GetClassIDStatic()));
    textMesh->ResetDefaults();
    textMesh->SetAnchor(4);
    textMesh->SetAlignment(1);
    textMesh->SetCharacterSize(0.7f);
    textMesh->SetText(kText);
    if (m_FontMaterial != nullptr && !AddMeshRenderer(*text, nullptr, m_FontMaterial, error))
        return false;

    // A floor whose top is y = 0 and three falling cubes, each placed before its physics
    // components join so that their kit actors start at the stored pose.
    if (!AddPhysicsObject(kFloorName, Vector3f(0.0f, -0.5f, 0.0f), Quaternionf(0, 0, 0, 1), kFloorScale, false,
                          error))
        return false;
    const float half = kCubeTiltDegrees * kPI / 360.0f;
    const Quaternionf tilted(0.0f, 0.0f, std::sin(half), std::cos(half));
    for (int i = 0; i < kCubeCount; ++i)
        if (!AddPhysicsObject(kCubeName, kCubePositions[i], i == 1 ? tilted : Quaternionf(0, 0, 0, 1),
                              Vector3f(1, 1, 1), true, error))
            return false;
    if (!AddSpeaker(error) || !CreateDrawnObjects(error))
        return false;
    m_Scene = CreateAsset<Tovak::Scene>();
    if (m_Scene == nullptr)
    {
        error = "cannot create the demo level's scene";
        return false;
    }

    int localID = kFirstSceneLocalID;
    for (Tovak::GameObject* gameObject : m_GameObjects)
    {
        m_SceneObjects.emplace_back(localID++, gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (Tovak::Component* part = gameObject->GetComponentPtrAtIndex(i))
                m_SceneObjects.emplace_back(localID++, part);
    }
    m_SceneObjects.emplace_back(localID++, m_Scene);
    if (m_RenderSettings != nullptr)
        m_SceneObjects.emplace_back(localID++, m_RenderSettings);
    for (const auto& [id, object] : m_SceneObjects)
        store.Assign(*object, "mainData", id);
    return true;
}

bool DemoLevel::AddPhysicsObject(const char* name, const Vector3f& position, const Quaternionf& rotation,
                                 const Vector3f& scale, bool dynamic, std::string& error)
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
    // The floor stays undrawn: the row lies below its top and the frame's corners keep the
    // clear colour.
    return !dynamic || AddMeshRenderer(*gameObject, m_CubeMesh, m_CubeMaterial, error);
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
    source->m_PlayOnAwake = true;
    source->Loop = true;
    return true;
}

bool DemoLevel::CreateDrawingAssets(std::string& error)
{
    m_White = CreateAsset<Texture2D>();
    if (m_White == nullptr || !m_White->InitTexture(kWhiteTextureSize, kWhiteTextureSize, kTexFormatRGBA32, 0, 1) ||
        m_White->GetRawImageData() == nullptr)
    {
        if (m_White != nullptr)
            m_Assets.push_back(m_White);
        error = "cannot create the demo's white texture";
        return false;
    }
    m_White->SetName("Demo White");
    std::memset(m_White->GetRawImageData(), 0xFF, kWhiteTextureSize * kWhiteTextureSize * 4);
    m_Assets.push_back(m_White);

    m_CubeMesh = CreateBuiltinCubeMesh();
    m_RowMesh = CreateAsset<Mesh>();
    m_SpinnerScript = CreateAsset<MonoScript>();
    for (Object* asset : {static_cast<Object*>(m_CubeMesh), static_cast<Object*>(m_RowMesh),
                          static_cast<Object*>(m_SpinnerScript)})
        if (asset != nullptr)
            m_Assets.push_back(asset);
    if (m_CubeMesh == nullptr || m_RowMesh == nullptr || m_SpinnerScript == nullptr)
    {
        error = "cannot create the demo's meshes";
        return false;
    }
    m_CubeMesh->SetName("Demo Cube");
    m_SpinnerScript->SetName(kSpinnerScriptClassName);
    m_SpinnerScript->SetClassName(kSpinnerScriptClassName);
    m_SpinnerScript->SetNameSpace("");
    m_SpinnerScript->SetAssemblyName(kScriptAssemblyName);

    // The row's combined mesh: cube k moved into the row's space, its indices after those of
    // the cubes before it, as sub-mesh k.
    const std::uint32_t cubeVertices = m_CubeMesh->GetVertexCount();
    std::vector<float> cubePositions(cubeVertices * 3);
    std::vector<Vector3f> cubeNormals(cubeVertices);
    std::vector<Vector2f> cubeUVs(cubeVertices);
    m_CubeMesh->GetVertices(cubePositions.data());
    m_CubeMesh->GetNormals(cubeNormals.data());
    m_CubeMesh->GetUV(0, cubeUVs.data());
    const std::uint16_t* cubeIndices = m_CubeMesh->GetSubMeshIndices(0);
    const std::uint32_t cubeIndexCount = m_CubeMesh->GetSubMesh(0).indexCount;
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    for (int k = 0; k < kRowCubeCount; ++k)
    {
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
        for (std::uint16_t& index : indices)
            index = static_cast<std::uint16_t>(index + cubeVertices * static_cast<std::uint32_t>(k));
        if (!m_RowMesh->SetTrianglesU16(indices.data(), cubeIndexCount, static_cast<std::uint32_t>(k), false))
        {
            error = "cannot fill the demo row's mesh";
            return false;
        }
    }
    m_RowMesh->AfterLoad(0);

    m_SpinnerMaterial = NewMaterial("Demo Spinner", ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    m_CubeMaterial = NewMaterial("Demo Cube", ColorRGBAf(0.9f, 0.3f, 0.2f, 1.0f));
    m_RowMaterial = NewMaterial("Demo Row", ColorRGBAf(1.0f, 0.75f, 0.2f, 1.0f));
    m_PillarMaterial = NewMaterial("Demo Pillar", ColorRGBAf(0.3f, 0.8f, 0.35f, 1.0f));
    if (m_SpinnerMaterial == nullptr || m_CubeMaterial == nullptr || m_RowMaterial == nullptr ||
        m_PillarMaterial == nullptr)
    {
        error = "cannot create the demo's materials";
        return false;
    }
    return true;
}

Tovak::Material* DemoLevel::NewMaterial(const char* name, const ColorRGBAf& color)
{
    Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(m_Diffuse, 0);
    if (material == nullptr)
        return nullptr;
    m_Assets.push_back(material);
    material->SetName(name);
    // Until the built-in white texture exists an unset texture samples black.
    material->SetTexture(PropertyName("_MainTex"), m_White);
    material->SetColor(PropertyName("_Color"), color);
    return material;
}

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
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(material), 0);
    return true;
}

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

bool DemoLevel::CreateDrawnObjects(std::string& error)
{
    m_RenderSettings = CreateAsset<RenderSettings>();
    if (m_RenderSettings == nullptr)
    {
        error = "cannot create the demo level's render settings";
        return false;
    }
    static_cast<RenderSettings*>(m_RenderSettings)->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));

    Tovak::GameObject* light = CreateGameObject(kLightName, "Transform", "Light", nullptr);
    if (light == nullptr)
    {
        error = "cannot create the demo light";
        return false;
    }
    m_GameObjects.push_back(light);
    light->QueryComponent<Transform>()->SetLocalRotation(EulerDegrees(50.0f, -30.0f, 0.0f));
    Light* lightComponent = light->QueryComponent<Light>();
    lightComponent->SetType(kLightDirectional);
    lightComponent->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    lightComponent->SetIntensity(1.0f);

    if (m_Diffuse == nullptr)
        return true;
    const Quaternionf identity(0, 0, 0, 1);
    Tovak::GameObject* spinner = AddGameObject(kSpinnerName, Vector3f(0, 0, 0), identity,
                                               Vector3f(kSpinnerSize, kSpinnerSize, kSpinnerSize), error);
    if (spinner == nullptr || !AddMeshRenderer(*spinner, m_CubeMesh, m_SpinnerMaterial, error) ||
        !AddScript(*spinner, *m_SpinnerScript, error))
        return false;

    // Four cubes drawn from the row's combined mesh as one static batch under the row.
    Tovak::GameObject* row = AddGameObject(kRowName, Vector3f(0, kRowHeight, 0), identity, Vector3f(1, 1, 1), error);
    if (row == nullptr)
        return false;
    Transform* rowTransform = row->QueryComponent<Transform>();
    for (int k = 0; k < kRowCubeCount; ++k)
    {
        const std::string name = std::string(kRowName) + " Cube " + std::to_string(k);
        const float x = static_cast<float>(k) - 0.5f * static_cast<float>(kRowCubeCount - 1);
        Tovak::GameObject* cube = AddGameObject(name.c_str(), Vector3f(x, kRowHeight, 0), identity,
                                                Vector3f(kRowCubeSize, kRowCubeSize, kRowCubeSize), error);
        if (cube == nullptr || !AddMeshRenderer(*cube, m_RowMesh, m_RowMaterial, error))
            return false;
        cube->QueryComponent<Transform>()->SetParent(rowTransform);
        MeshRenderer* renderer = cube->QueryComponent<MeshRenderer>();
        renderer->SetSubsetIndex(0, k);
        renderer->SetStaticBatchRoot(rowTransform);
    }

    Tovak::GameObject* pillar = AddGameObject(kPillarName, kPillarPosition, identity, kPillarScale, error);
    return pillar != nullptr && AddMeshRenderer(*pillar, m_CubeMesh, m_PillarMaterial, error);
}

std::vector<uint8_t> DemoLevel::BuildSharedAssets(BuilderObjectStore& store) const
{
    store.BeginFile(kSharedAssetsFileName);
    SerializedFileWriter writer;
    writer.AddObject(1, *m_Preload);
    int localID = 2;
    for (Object* asset : m_Assets)
        writer.AddObject(localID++, *asset);
    store.AddExternalsTo(writer);
    return writer.Build();
}
