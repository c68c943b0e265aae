#include "tools/DataBuilder/DemoLevel.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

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
} // namespace

DemoLevel::~DemoLevel()
{
    if (m_Camera != nullptr)
        DestroyObjectImmediate(m_Camera, true);
    if (m_GameObject != nullptr)
        DestroyObjectImmediate(m_GameObject, true);
    if (m_Scene != nullptr)
        DestroySingleObject(m_Scene);
    if (m_Preload != nullptr)
        DestroySingleObject(m_Preload);
    if (m_Script != nullptr)
        DestroySingleObject(m_Script);
}

bool DemoLevel::Create(BuilderObjectStore& store, std::string& error)
{
    m_Script = CreateAsset<MonoScript>();
    m_Preload = CreateAsset<PreloadData>();
    if (m_Script == nullptr || m_Preload == nullptr)
    {
        error = "cannot create the demo level's assets";
        return false;
    }
    m_Script->SetName(kScriptClassName);
    m_Script->SetClassName(kScriptClassName);
    m_Script->SetNameSpace("");
    m_Script->SetAssemblyName(kScriptAssemblyName);
    m_Preload->GetAssets().push_back(PPtr<Object>(m_Script));
    store.Assign(*m_Preload, kSharedAssetsFileName, 1);
    store.Assign(*m_Script, kSharedAssetsFileName, 2);

    m_GameObject = CreateGameObject(kGameObjectName, "Transform", nullptr);
    if (m_GameObject == nullptr)
    {
        error = "cannot create the demo game object";
        return false;
    }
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

    // The camera looks at the origin from behind and clears to the demo's blue.
    m_Camera = CreateGameObject(kCameraName, "Transform", "Camera", nullptr);
    if (m_Camera == nullptr)
    {
        error = "cannot create the demo camera";
        return false;
    }
    m_Camera->SetTag(kMainCameraTag);
    m_Camera->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 1.0f, -10.0f));
    Camera* camera = m_Camera->QueryComponent<Camera>();
    camera->Reset();
    camera->SetClearFlags(2);
    camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.8f, 1.0f));

    m_Scene = CreateAsset<Tovak::Scene>();
    if (m_Scene == nullptr)
    {
        error = "cannot create the demo level's scene";
        return false;
    }

    int localID = kFirstSceneLocalID;
    for (Tovak::GameObject* gameObject : {m_GameObject, m_Camera})
    {
        m_SceneObjects.emplace_back(localID++, gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (Tovak::Component* part = gameObject->GetComponentPtrAtIndex(i))
                m_SceneObjects.emplace_back(localID++, part);
    }
    m_SceneObjects.emplace_back(localID++, m_Scene);
    for (const auto& [id, object] : m_SceneObjects)
        store.Assign(*object, "mainData", id);
    return true;
}

std::vector<uint8_t> DemoLevel::BuildSharedAssets(BuilderObjectStore& store) const
{
    store.BeginFile(kSharedAssetsFileName);
    SerializedFileWriter writer;
    writer.AddObject(1, *m_Preload);
    writer.AddObject(2, *m_Script);
    store.AddExternalsTo(writer);
    return writer.Build();
}
