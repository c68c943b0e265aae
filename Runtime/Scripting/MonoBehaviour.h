#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LabelledString.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Utilities/LinkedList.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GUI/GUIState.h"

class AudioCustomFilter;
class InputEvent;
struct Coroutine;

// The behaviour's immediate-mode GUI data: the native ID list and the GC handle of the managed
// IDList bound to it.
struct MonoBehaviourGUIState
{
    GUIIDList idList;
    ScriptingGCHandle idListHandle = 0;
};

// The component that runs a script: one native behaviour bound to one instance of the managed
// class its script asset names. Also carries scriptable objects (no game object then).
class MonoBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour, 114)
    DECLARE_OBJECT_SERIALIZE()
public:
    MonoBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    void AfterLoad(int mode) override;
    void ResetForOwner() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptComponent() const override { return true; }
    int GetSupportedMessages() override;
    void WillDestroy() override;
    void Deactivate(int mode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;
    virtual bool HandleGUIEvent(InputEvent& event, bool begin, bool endA, bool endB, int mode);

    // Script and managed instance.
    void SetScript(MonoScript* script, MonoObject* instance = nullptr);
    MonoScript* GetScript() const;
    int GetScriptInstanceID() const { return m_Script.GetInstanceID(); }
    void RebuildInstance(MonoObject* instance = nullptr);
    void ReleaseInstance();
    // The managed instance (the wrapper), or null.
    MonoObject* GetInstance() const { return reinterpret_cast<MonoObject*>(GetScriptingWrapper()); }
    bool HasInstance() const { return GetScriptingWrapper() != nullptr; }
    // The instance exists and still points back at this behaviour.
    bool IsInstanceAlive() const;
    MonoClass* GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    MonoMethod* GetMethod(int entry) const;

    // The script audio filter: made on first need when the script has OnAudioFilterRead and the
    // behaviour is active; a null handle otherwise.
    bool HasAudioFilterMethod() const { return GetMethod(kScriptOnAudioFilterRead) != nullptr; }
    audiokit::DSP GetOrCreateAudioCustomFilterDSP();
    audiokit::DSP GetAudioCustomFilterDSP() const;
    AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioFilter; }
    // The camera image filter of a script with OnRenderImage: this behaviour, its callback and the
    // method's image-effect attributes.
    ImageFilter GetImageFilter() const;

    // Script calls.
    void CallAwake();
    void CallStart();
    void CallMethodIfActive(int entry);
    void CallMethodLogException(MonoMethod* method);
    void CallCachedMethod(int entry);
    void CallOnRenderObject();
    MonoObject* CallMethodWithArgument(MonoMethod* method, MonoObject* argument = nullptr);
    MonoObject* InvokeMethodWithArgs(MonoMethod* method, void** arguments);
    bool CallMethodByName(const char* name);
    MonoMethod* FindMethod(const char* name) const;

    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use ? 1 : 0; }
    bool GetDidAwake() const { return m_DidAwake != 0; }
    bool GetDidStart() const { return m_DidStart != 0; }
    bool IsDestroying() const { return m_IsDestroying != 0; }

    // Immediate-mode GUI.
    static bool DoGUI(MonoBehaviour* behaviour, MonoMethod* method, InputEvent& event, int mode, void** arguments,
                      bool begin, bool endA, bool endB);
    // The GUI manager's windows step: the managed "BeginWindows" in a GUI begun without a
    // behaviour, on the windows' ID list; a window that used the event leaves its type used.
    static void BeginWindowsGUI(InputEvent& event);
    MonoObject* GetGUIIDList();
    // Disable calls before the unused-asset collector unloads a scriptable object; whether the
    // instance is still alive.
    bool WillUnloadScriptableObject();

    // Coroutines; defined beside the coroutine records (Runtime/Mono/Coroutine.cpp).
    Coroutine* StartCoroutineFromEnumerator(MonoObject* enumerator, MonoMethod* method);
    void StartCoroutineIfEnumerator(MonoMethod* method, MonoObject* result);
    Coroutine* StartCoroutineByName(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineByNameManaged(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManaged(MonoObject* enumerator);
    void StopCoroutineByName(const char* name);
    void StopAllCoroutines();
    LinkedList<Coroutine>& GetActiveCoroutines() { return m_ActiveCoroutines; }

    // List nodes, for the managers that walk them.
    ListNode& GetUpdateNode() { return m_UpdateNode; }
    ListNode& GetFixedUpdateNode() { return m_FixedUpdateNode; }
    ListNode& GetLateUpdateNode() { return m_LateUpdateNode; }
    ListNode& GetGUINode() { return m_GUINode; }
    ListNode& GetOnRenderObjectNode() { return m_OnRenderObjectNode; }

    // The script field walk of this behaviour, one per pass (MonoBehaviourSerialization.cpp).
    template <class TransferFunction>
    void TransferFields(TransferFunction& transfer);

private:
    static void RenderImageFilter(Tovak::Component* component, RenderTexture* source, RenderTexture* destination);
    void LogUnusableScript(MonoScript* script);

    MonoBehaviourGUIState* m_GUIState;
    PPtr<MonoScript> m_Script;
    LabelledString m_Name;
    MonoClass* m_Class;
    const ScriptMethodTable* m_Methods;
    const ScriptEntryPointTable* m_EntryPoints;
    const ScriptMethodMap* m_MethodMap;
    LinkedList<Coroutine> m_ActiveCoroutines;
    ListNode m_UpdateNode;
    ListNode m_FixedUpdateNode;
    ListNode m_LateUpdateNode;
    ListNode m_GUINode;
    ListNode m_OnRenderObjectNode;
    int m_ScriptType;
    uint8_t m_DidAwake;
    uint8_t m_DidStart;
    uint8_t m_UseGUILayout;
    uint8_t m_IsDestroying;
    AudioCustomFilter* m_AudioFilter;
};

// Messages by name to the script components of game objects; whether any method was called.
bool SendScriptMessageToGameObject(Tovak::GameObject& gameObject, const char* name, MonoObject* argument);
bool SendScriptMessageUpwards(Tovak::GameObject& gameObject, const char* name, MonoObject* argument);
bool BroadcastScriptMessage(Tovak::GameObject& gameObject, const char* name, MonoObject* argument);

// Delayed invokes by method name (natives of the managed Invoke family).
void InvokeDelayed(MonoBehaviour& behaviour, MonoString* name, float delay, float repeatRate);
void CancelInvoke(MonoBehaviour& behaviour, MonoString* name);
void CancelAllInvokes(MonoBehaviour& behaviour);
bool IsInvoking(MonoBehaviour& behaviour, MonoString* name);
bool IsInvokingAny(MonoBehaviour& behaviour);

// The engine-message handler of class 114 and its support test.
void MonoBehaviourHandleMessage(Tovak::Component* receiver, int messageID, MessageData& data);
bool MonoBehaviourCanHandleMessage(Tovak::Component* receiver, int messageID, MessageData& data);

void RegisterMonoBehaviourClass();
// The class's start-up step: its engine-message handler and field renames.
void InitializeMonoBehaviourClass();
void RegisterMonoBehaviourCallbacks();
