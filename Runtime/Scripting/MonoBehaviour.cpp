/*
 * Binds a native behaviour to a managed script instance and drives that instance's methods.
 * SetScript builds the instance and borrows the method tables of the script; from then on, calls
 * look up a method by table index or by name and invoke it, logging exceptions. AddToUpdateLists
 * and RemoveFromUpdateLists join and leave the per-frame lists according to which methods the
 * script has, while AfterLoad and WillDestroy frame the lifetime. Awake comes before OnEnable on a
 * component, and Main and Start come before the first update. Script code can destroy its own
 * object, so liveness is tested again between calls.
 */
#include "Runtime/Scripting/MonoBehaviour.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Dynamics/PhysicsReports.h"
#include "Runtime/ExportGenerated/PhysicsBindingSupport.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/GUI/ManagedGUIRecords.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviourSerialization.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>

#include <cstdlib>
#include <cstring>

namespace
{
// Pending awakes sort before pending start calls; both run at the first delayed-call pass.
constexpr float kAwakeDelay = -1000.0f;
constexpr float kStartDelay = -10.0f;
// The first-pass flags add the startup frame to the two frame kinds, so pending awakes and starts
// can run there; Invoke calls use the set without it.
constexpr int kFirstPassFlags = kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame;
constexpr int kInvokeFlags = kRunFixedFrameRate | kRunDynamicFrameRate;
constexpr int kLoadModeFromPersistentManager = 1;
constexpr int kLoadModeCloned = 4;
constexpr int kLoadModeActivated = 8;
constexpr int kDeactivateKeepCoroutines = 1;

// Null while there is no scripting manager, so a caller has to test the result before it reads a
// class from it.
const CommonScriptingClasses* CommonClasses()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// May fire after an update has already started the script; CallStart's own flag then turns this
// call into a no-op.
void CallStartDelayed(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->CallStart();
}

void CallAwakeDelayed(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->CallAwake();
}

// The user data is the name copied by InvokeDelayed. The method is looked up each time the call
// fires, and a name with no match is ignored because the result of CallMethodByName is dropped.
void InvokeCallback(Object* object, void* userData)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->HasInstance())
        behaviour->CallMethodByName(static_cast<const char*>(userData));
}

// Pairs with the malloc in InvokeDelayed: the name has to be released with free, not delete.
void FreeInvokeName(void* userData)
{
    std::free(userData);
}

// Compares the names by content, since the queued name is a private copy whose address differs
// from the text being searched for.
bool InvokeNameMatches(void* callUserData, void* matchData)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(matchData)) == 0;
}

// Counts declared parameters; a method without a signature counts as taking none.
uint32_t ParameterCount(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature != nullptr ? mono_signature_get_param_count(signature) : 0;
}

// A null iterator starts the walk at the first parameter. The signature is used unchecked, so
// callers first make sure through ParameterCount that the method has a parameter.
MonoType* FirstParameter(MonoMethod* method)
{
    void* iterator = nullptr;
    return mono_signature_get_params(mono_method_signature(method), &iterator);
}

// The numeric conversions SendMessage makes for a primitive parameter: a new boxed value, or
// null when none applies.
MonoObject* ConvertNumericArgument(MonoType* parameter, MonoObject* argument)
{
    const int parameterKind = mono_type_get_type(parameter);
    const int argumentKind = mono_type_get_type(mono_class_get_type(mono_object_get_class(argument)));
    // Null means "keep the original argument", so an argument of the right kind is passed on
    // without a new box.
    if (parameterKind == argumentKind)
        return nullptr;
    MonoDomain* domain = mono_domain_get();
    // Double serves as the common middle form because it holds each int32 and each float exactly;
    // precision can be lost only in the final cast. A boxed int 3 for a float parameter becomes
    // 3.0 here and is boxed again as 3.0f.
    double value = 0.0;
    if (argumentKind == MONO_TYPE_I4)
        value = *static_cast<int32_t*>(mono_object_unbox(argument));
    else if (argumentKind == MONO_TYPE_R4)
        value = *static_cast<float*>(mono_object_unbox(argument));
    else if (argumentKind == MONO_TYPE_R8)
        value = *static_cast<double*>(mono_object_unbox(argument));
    else
        return nullptr;
    switch (parameterKind)
    {
    case MONO_TYPE_I4:
    {
        if (argumentKind == MONO_TYPE_I4)
            return nullptr;
        // The cast cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2.
        int32_t converted = static_cast<int32_t>(value);
        return mono_value_box(domain, mono_get_int32_class(), &converted);
    }
    case MONO_TYPE_R4:
    {
        float converted = static_cast<float>(value);
        return mono_value_box(domain, mono_get_single_class(), &converted);
    }
    case MONO_TYPE_R8:
        return mono_value_box(domain, mono_get_double_class(), &value);
    default:
        return nullptr;
    }
}

// The record a native-backed managed object points at: its first instance field.
void* NativeRecordOf(MonoObject* object)
{
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(mono_object_get_class(object), &iterator))
    {
        if (mono_field_get_flags(field) & 0x0010)
            continue;
        // The field offset counts from the start of the object, so it is added to the object
        // pointer itself. Copying the bytes reads the pointer without treating the managed memory
        // as a native type.
        void* record = nullptr;
        std::memcpy(&record, reinterpret_cast<char*>(object) + mono_field_get_offset(field), sizeof(record));
        return record;
    }
    return nullptr;
}

// Script components of the game object in list order; the list is re-read after every call,
// since a script may add or remove components.
bool SendToScriptsOf(Tovak::GameObject& gameObject, const char* name, MonoObject* argument)
{
    // Becomes true once a script has the method, whether or not the call then succeeds or throws.
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The class ID is tested by index before the component pointer is fetched, and once more
        // on the pointer itself, because the downcast below relies on it.
        if (gameObject.GetComponentClassIDAtIndex(i) != MonoBehaviour::GetClassIDStatic())
            continue;
        Tovak::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || component->GetClassID() != MonoBehaviour::GetClassIDStatic())
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
        if (!behaviour->HasInstance())
            continue;
        if (MonoMethod* method = behaviour->FindMethod(name))
        {
            behaviour->CallMethodWithArgument(method, argument);
            found = true;
        }
    }
    return found;
}

// Visits the object first and then its children, depth first. An inactive object's own scripts are
// passed over, yet its children are still visited. The flag is shared by the whole recursion and
// is set but not cleared, so one receiver anywhere makes the broadcast count as found.
void BroadcastRecursive(Tovak::GameObject& gameObject, const char* name, MonoObject* argument, bool& found)
{
    if (gameObject.IsActive() && SendToScriptsOf(gameObject, name, argument))
        found = true;
    Transform* transform = static_cast<Transform*>(gameObject.QueryTransform());
    if (transform == nullptr)
        return;
    // The child count is read again on each turn, because a script called further down may have
    // changed the hierarchy.
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        Tovak::GameObject* childObject = child != nullptr ? child->GetGameObject() : nullptr;
        if (childObject != nullptr)
            BroadcastRecursive(*childObject, name, argument, found);
    }
}
} // namespace

// Each list node is given this behaviour as its owner, so one behaviour can sit in several manager
// lists at once. Script class and tables start out null with the type "not initialized", the same
// state ReleaseInstance returns to.
MonoBehaviour::MonoBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_GUIState(nullptr), m_Name(LabelledAllocator<char>(kMemSTL)), m_Class(nullptr),
      m_Methods(nullptr), m_EntryPoints(nullptr), m_MethodMap(nullptr), m_UpdateNode(this), m_FixedUpdateNode(this),
      m_LateUpdateNode(this), m_GUINode(this), m_OnRenderObjectNode(this), m_ScriptType(MonoScript::kScriptTypeNotInitialized),
      m_DidAwake(0), m_DidStart(0), m_UseGUILayout(1), m_IsDestroying(0), m_AudioFilter(nullptr)
{
}

MonoBehaviour::~MonoBehaviour()
{
    {
        // The lock covers both the cutting of the managed link and the stopping of coroutines, and
        // is dropped before the native helpers are deleted.
        ObjectCreationLock lock;
        ReleaseInstance();
        StopAllCoroutines();
    }
    // Has to follow ReleaseInstance, which still reads this state to release the managed ID list
    // bound to it.
    delete m_GUIState;
    m_GUIState = nullptr;
    // Detached first: the filter's clean-up stops a source that walks this game object's filters.
    AudioCustomFilter* filter = m_AudioFilter;
    m_AudioFilter = nullptr;
    delete filter;
}

MonoScript* MonoBehaviour::GetScript() const
{
    return m_Script.Resolve();
}

// Stricter than HasInstance: the managed object must exist and its wrapper must still point at a
// native object. Code that has just called into a script uses this test before it goes on, since
// the script may have destroyed the object.
bool MonoBehaviour::IsInstanceAlive() const
{
    MonoObject* instance = GetInstance();
    return instance != nullptr && GetScriptingWrapperCachedPtr(instance) != nullptr;
}

// Gives null for a negative index, an index past the table, an empty slot or a behaviour without a
// script, so callers can test just the result. Engine messages share this table, starting at
// kEngineMessageBase.
MonoMethod* MonoBehaviour::GetMethod(int entry) const
{
    if (m_Methods == nullptr || entry < 0 || static_cast<size_t>(entry) >= m_Methods->size())
        return nullptr;
    return (*m_Methods)[entry];
}

// Searches the script's name map, which SendMessage-style calls use; CallMethodByName searches the
// managed class instead and accepts parameterless methods only.
MonoMethod* MonoBehaviour::FindMethod(const char* name) const
{
    if (!HasInstance() || m_MethodMap == nullptr || name == nullptr)
        return nullptr;
    auto found = m_MethodMap->find(name);
    return found != m_MethodMap->end() ? found->second : nullptr;
}

// --- Script and instance --------------------------------------------------------------------

void MonoBehaviour::SetScript(MonoScript* script, MonoObject* instance)
{
    const int newID = script != nullptr ? script->GetInstanceID() : 0;
    // Setting the same script again is a no-op unless an instance is supplied; a supplied instance
    // forces a rebuild even when the script is unchanged.
    if (newID == m_Script.GetInstanceID() && instance == nullptr)
    {
        if (script == nullptr && IsWorldPlaying())
            LogMessage("The referenced script on this Behaviour is missing!", 0, TOVAK_FILE, __LINE__,
                       kLogModeWarning, GetInstanceID());
        return;
    }
    m_Script = PPtr<MonoScript>(script);
    const bool inLists = IsAddedToManager();
    // Leaving the lists comes before the rebuild because it calls OnDisable on the old instance
    // through the old method tables. Joining again afterwards picks the lists that fit the new
    // script's methods.
    if (inLists)
        RemoveFromUpdateLists();
    RebuildInstance(instance);
    if (inLists)
        AddToUpdateLists();
}

void MonoBehaviour::LogUnusableScript(MonoScript* script)
{
    // Reads m_ScriptType, so the caller sets that first. A null script comes with the "not
    // initialized" type, which is the one case here that tests for null; the others use the script
    // directly. Usable types reach the default and log nothing.
    std::string message;
    switch (m_ScriptType)
    {
    case MonoScript::kScriptTypeClassNotFound:
        message = FormatString("The class defined in script file named '%s' does not match the file name!",
                               script->GetName());
        break;
    case MonoScript::kScriptTypeNeitherBase:
        message = FormatString(
            "The class defined in the script file named '%s' is not derived from MonoBehaviour or ScriptableObject!",
            script->GetScriptClassName().c_str());
        break;
    case MonoScript::kScriptTypeClassIsAbstract:
        message = FormatString("The class in script file named '%s' is abstract. Change script to be not abstract!",
                               script->GetScriptClassName().c_str());
        break;
    case MonoScript::kScriptTypeNotInitialized:
        message = script != nullptr ? FormatString("The class in script file named '%s' is not yet initialized!",
                                                   script->GetScriptClassName().c_str())
                                    : std::string("The referenced script on this Behaviour is missing!");
        break;
    default:
        return;
    }
    LogMessageString(message, 0, TOVAK_FILE, __LINE__, kLogModeWarning, GetInstanceID());
}

void MonoBehaviour::RebuildInstance(MonoObject* instance)
{
    // The old instance goes first, which also resets the class, the tables and the type, so each
    // early return below leaves a behaviour without tables rather than one with those of the
    // previous script.
    ReleaseInstance();
    MonoScript* script = GetScript();
    MonoClass* klass = nullptr;
    int kind = MonoScript::kScriptTypeNotInitialized;
    if (script != nullptr)
    {
        klass = script->GetClass();
        kind = script->GetScriptType();
    }
    // Kept even when the script turns out to be unusable, so the type still tells why there is no
    // instance.
    m_ScriptType = kind;
    if (IsWorldPlaying())
        LogUnusableScript(script);
    if (kind != MonoScript::kScriptTypeMonoBehaviour && kind != MonoScript::kScriptTypeScriptableObject)
        return;
    m_Class = klass;

    // A supplied instance is only bound; its constructor is not run here. A created one is bound
    // before its constructor runs, so that script code in the constructor already has the native
    // object behind it.
    if (instance != nullptr)
        BindScriptingWrapper(instance, *this);
    else
    {
        MonoObject* created = mono_object_new(mono_domain_get(), klass);
        if (created == nullptr)
        {
            if (IsWorldPlaying())
                LogMessageString(FormatString("The script behaviour '%s' could not be instantiated!",
                                              script->GetScriptClassName().c_str()),
                                 0, TOVAK_FILE, __LINE__, kLogModeWarning, GetInstanceID());
            m_Class = nullptr;
            return;
        }
        BindScriptingWrapper(created, *this);
        MonoObject* exception = nullptr;
        InvokeDefaultConstructor(created, &exception);
        // A constructor that throws is logged, but the instance stays bound and its methods will
        // still be called.
        if (exception != nullptr)
            LogScriptingException(exception, GetInstanceID(), std::string());
    }
    // The tables belong to the script and are borrowed by address, so they must be dropped through
    // ReleaseInstance and not freed. As they are set after the constructor, GetMethod finds
    // nothing while the constructor runs.
    m_Methods = &script->GetMethods();
    m_EntryPoints = &script->GetEntryPoints();
    m_MethodMap = &script->GetMethodMap();
}

void MonoBehaviour::ReleaseInstance()
{
    // Scripts may still hold the managed object after this. Clearing its native pointer and ID
    // first makes such a reference read as destroyed instead of pointing at this behaviour.
    if (MonoObject* instance = GetInstance())
    {
        SetScriptingWrapperFields(instance, 0, nullptr);
        SetScriptingWrapper(nullptr);
    }
    if (m_GUIState != nullptr)
        ReleaseNativeBackedObject(m_GUIState->idListHandle);
    // Class, tables and type are reset together, since GetMethod and FindMethod take a null table
    // to mean that there is no script. The awake and start flags are not touched here.
    m_Class = nullptr;
    m_Methods = nullptr;
    m_EntryPoints = nullptr;
    m_MethodMap = nullptr;
    m_ScriptType = MonoScript::kScriptTypeNotInitialized;
}

// --- Calls ----------------------------------------------------------------------------------

void MonoBehaviour::CallMethodLogException(MonoMethod* method)
{
    // A null method is accepted, which lets callers pass the result of GetMethod straight in.
    MonoObject* instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return;
    MonoObject* exception = nullptr;
    // The result is dropped, so a method that returns an enumerator does not start a coroutine on
    // this path; CallMethodWithArgument and InvokeMethodWithArgs do start one.
    mono_runtime_invoke(method, instance, nullptr, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, GetInstanceID(), std::string());
}

// For calls that must not reach an inactive behaviour. OnDisable, OnDestroy and OnValidate go
// through CallMethodLogException instead, without the activity test.
void MonoBehaviour::CallMethodIfActive(int entry)
{
    MonoMethod* method = GetMethod(entry);
    if (method == nullptr || !IsActive())
        return;
    CallMethodLogException(method);
}

// Runs Awake at most once. An inactive behaviour returns before the flag is set, so a later
// attempt can still awake it. The flag is set before the call, so an Awake that leads back here
// does not run twice, and it is set even when the script has no Awake, because OnDisable and
// OnDestroy depend on it.
void MonoBehaviour::CallAwake()
{
    if (m_DidAwake || !HasInstance() || !IsActive())
        return;
    m_DidAwake = 1;
    CallMethodIfActive(kScriptAwake);
}

// Reached from the delayed call and from the first update, render or GUI call, whichever comes
// first; the flag makes the later ones return. It is set before the calls to stop re-entry. Main
// runs before Start, and both use the path that turns a returned enumerator into a coroutine.
void MonoBehaviour::CallStart()
{
    if (m_DidStart)
        return;
    m_DidStart = 1;
    if (MonoMethod* main = GetMethod(kScriptMain))
        CallMethodWithArgument(main);
    if (MonoMethod* start = GetMethod(kScriptStart))
        CallMethodWithArgument(start);
}

// Makes sure Start has run before the first call of the entry. The method and the active state are
// looked up after CallStart, so a Start that leaves the behaviour inactive keeps the entry from
// running in the same call.
void MonoBehaviour::CallCachedMethod(int entry)
{
    if (!HasInstance())
        return;
    CallStart();
    CallMethodIfActive(entry);
}

void MonoBehaviour::Update()
{
    CallCachedMethod(kScriptUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallCachedMethod(kScriptFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallCachedMethod(kScriptLateUpdate);
}

void MonoBehaviour::CallOnRenderObject()
{
    CallCachedMethod(kScriptOnRenderObject);
}

// Calls a method with at most one boxed argument, adapting the argument to the parameter first. It
// needs a live instance, not just an existing one, and returns null otherwise.
MonoObject* MonoBehaviour::CallMethodWithArgument(MonoMethod* method, MonoObject* argument)
{
    MonoObject* instance = GetInstance();
    if (method == nullptr || instance == nullptr || !IsInstanceAlive())
        return nullptr;
    const uint32_t count = ParameterCount(method);
    // An argument sent to a parameterless method is dropped rather than reported, so a script may
    // leave out a parameter it does not need.
    if (count == 0)
        argument = nullptr;
    else if (count == 1 && argument != nullptr)
    {
        MonoType* parameter = FirstParameter(method);
        const int kind = mono_type_get_type(parameter);
        // The range covers bool, char, the sized integers and the two floating-point kinds.
        // Conversion succeeds only toward int, float and double: a boxed int 5 becomes 5.0f for a
        // float parameter, while for a bool parameter nothing applies and the argument goes on
        // unchanged.
        if (kind >= MONO_TYPE_BOOLEAN && kind <= MONO_TYPE_R8)
        {
            if (MonoObject* converted = ConvertNumericArgument(parameter, argument))
                argument = converted;
        }
    }
    // Any other combination is reported by the invocation helper.
    MonoObject* result = ScriptingInvokeWithOptionalArgument(nullptr, instance, method, argument, this);
    // An enumerator returned by the method is started as a coroutine here, which is how a Start or
    // an invoked method can be one.
    if (result != nullptr)
        StartCoroutineIfEnumerator(method, result);
    return result;
}

// Takes arguments in Mono's raw form: the address of the value for a value type, the object
// pointer itself for a reference type. No conversion or count check is made, so the caller must
// match the method's signature. An exception is logged and gives null, the same result as a void
// method.
MonoObject* MonoBehaviour::InvokeMethodWithArgs(MonoMethod* method, void** arguments)
{
    MonoObject* instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, instance, arguments, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, GetInstanceID(), std::string());
        return nullptr;
    }
    if (result != nullptr)
        StartCoroutineIfEnumerator(method, result);
    return result;
}

// True means that a parameterless method of that name exists and the call was handed on; it does
// not tell whether the method threw.
bool MonoBehaviour::CallMethodByName(const char* name)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr || name == nullptr)
        return false;
    MonoMethod* method = FindParameterlessInstanceMethod(mono_object_get_class(instance), name);
    if (method == nullptr)
        return false;
    CallMethodWithArgument(method);
    return true;
}

// --- Lists ----------------------------------------------------------------------------------

void MonoBehaviour::AddToUpdateLists()
{
    if (!HasInstance())
        return;
    MonoScript* script = GetScript();
    // Scripts without an order of their own, and behaviours whose script no longer resolves, use
    // order 0.
    const int order = script != nullptr ? script->GetExecutionOrder() : 0;

    // Start is queued rather than called, so it runs in the next delayed-call pass after any
    // pending awake. RemoveFromUpdateLists cancels the entry, which keeps a quick disable and
    // enable from leaving two of them queued.
    if (GetMethod(kScriptStart) != nullptr || GetMethod(kScriptMain) != nullptr)
        CallDelayed(&CallStartDelayed, PPtr<Object>(this), kStartDelay, nullptr, 0.0f, nullptr, kFirstPassFlags);
    if (!IsInstanceAlive())
        return;

    // A list is joined only when the script has the matching method, so a script without Update
    // costs nothing in the update loop. The manager may be missing, in which case the node stays
    // out of the list.
    if (GetMethod(kScriptUpdate) != nullptr)
        if (BehaviourManager* manager = GetBehaviourManagerPtr())
            manager->AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kScriptFixedUpdate) != nullptr)
        if (FixedBehaviourManager* manager = GetFixedBehaviourManagerPtr())
            manager->AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kScriptLateUpdate) != nullptr)
        if (LateBehaviourManager* manager = GetLateBehaviourManagerPtr())
            manager->AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(kScriptOnRenderObject) != nullptr)
        GetRenderManager().AddOnRenderObject(m_OnRenderObjectNode);
    if (GetMethod(kScriptOnGUI) != nullptr)
        if (GUIManager* gui = GetGUIManagerPtr())
            gui->AddBehaviour(m_GUINode);
    if (!IsInstanceAlive())
        return;

    // OnEnable must not come before Awake, so a pending Awake is pulled forward here. Awake can
    // destroy or disable the behaviour, and then OnEnable, the image filter and the audio filter
    // are all skipped.
    if (GetMethod(kScriptOnEnable) != nullptr)
    {
        CallAwake();
        if (!IsInstanceAlive() || !GetEnabled())
            return;
        CallMethodIfActive(kScriptOnEnable);
    }
    if (GetMethod(kScriptOnRenderImage) != nullptr)
        if (Camera* camera = GetGameObject() != nullptr ? GetGameObject()->QueryComponent<Camera>() : nullptr)
            camera->AddImageFilter(GetImageFilter());
    audiokit::DSP dsp = GetOrCreateAudioCustomFilterDSP();
    // A default-constructed DSP means there is none. Enabling only lifts the bypass, because
    // disabling sets the bypass and keeps the filter for reuse.
    if (!(dsp == audiokit::DSP{}))
        dsp.setBypass(false);
}

void MonoBehaviour::RemoveFromUpdateLists()
{
    // Uses the getter that does not create, so removing a behaviour without an audio filter does
    // not build one just to bypass it.
    audiokit::DSP dsp = GetAudioCustomFilterDSP();
    if (!(dsp == audiokit::DSP{}))
        dsp.setBypass(true);
    // The nodes are unlinked without asking which lists were joined, and before OnDisable runs, so
    // the script's OnDisable already sees a behaviour that is out of the loops.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_OnRenderObjectNode.RemoveFromList();
    // Whatever the instance's state now: the camera must not keep a filter of this behaviour.
    if (Camera* camera = GetGameObject() != nullptr ? GetGameObject()->QueryComponent<Camera>() : nullptr)
        camera->RemoveImageFilter(GetImageFilter());
    if (!HasInstance())
        return;
    // A script that was never awoken gets no OnDisable. Liveness is tested again before the second
    // call because the first one may have destroyed the object.
    if (IsInstanceAlive() && m_DidAwake)
        CallMethodLogException(GetMethod(kScriptOnDisable));
    if (IsInstanceAlive() && m_DidAwake)
        CallMethodLogException(GetMethod(kScriptOnDisableINTERNAL));
    // Mirrors the condition under which AddToUpdateLists queued the call. The instance ID and the
    // callback identify the entry, so pending Invoke calls of this behaviour are left alone.
    if (IsInstanceAlive() && (GetMethod(kScriptStart) != nullptr || GetMethod(kScriptMain) != nullptr))
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CancelCallDelayed(GetInstanceID(), &CallStartDelayed, nullptr, nullptr);
}

// Builds the filter record anew on each call from this behaviour and a fixed callback, so adding
// and removing describe the same component and callback. The two flags come from attributes on
// OnRenderImage and keep their defaults when the method or the common classes are absent.
ImageFilter MonoBehaviour::GetImageFilter() const
{
    ImageFilter filter;
    filter.component = const_cast<MonoBehaviour*>(this);
    filter.callback = &RenderImageFilter;
    MonoMethod* method = GetMethod(kScriptOnRenderImage);
    if (const CommonScriptingClasses* common = GetCommonScriptingClassesPtr(); common != nullptr && method != nullptr)
    {
        filter.transformsToLDR = common->imageEffectTransformsToLDR != nullptr &&
                                 MethodHasAttribute(method, common->imageEffectTransformsToLDR);
        filter.afterOpaque =
            common->imageEffectOpaque != nullptr && MethodHasAttribute(method, common->imageEffectOpaque);
    }
    return filter;
}

void MonoBehaviour::RenderImageFilter(Tovak::Component* component, RenderTexture* source, RenderTexture* destination)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
    if (!behaviour->HasInstance())
        return;
    // Rendering can reach a script before its first update, so Start is made up for here. The
    // method and liveness are read after it, because Start may have destroyed the object.
    behaviour->CallStart();
    MonoMethod* method = behaviour->GetMethod(kScriptOnRenderImage);
    if (method == nullptr || !behaviour->IsInstanceAlive())
        return;
    void* arguments[] = {GetOrCreateScriptingWrapper(source),
                         GetOrCreateScriptingWrapper(destination)};
    behaviour->InvokeMethodWithArgs(method, arguments);
}

// Creates the filter on first need, when the script has a filter method and the behaviour is
// active. Once made it is kept until the destructor and is returned even if the behaviour is
// inactive by then.
audiokit::DSP MonoBehaviour::GetOrCreateAudioCustomFilterDSP()
{
    if (m_AudioFilter == nullptr && HasAudioFilterMethod() && IsActive())
        m_AudioFilter = new AudioCustomFilter(this);
    return m_AudioFilter != nullptr ? m_AudioFilter->GetOrCreateDSP() : audiokit::DSP{};
}

audiokit::DSP MonoBehaviour::GetAudioCustomFilterDSP() const
{
    return m_AudioFilter != nullptr ? m_AudioFilter->GetDSP() : audiokit::DSP{};
}

// --- Lifecycle ------------------------------------------------------------------------------

void MonoBehaviour::AfterLoad(int mode)
{
    // The game object's message mask depends on which methods its scripts have, so it is
    // recomputed now that this script is loaded.
    if (Tovak::GameObject* gameObject = GetGameObject())
        gameObject->RecomputeSupportedMessages();
    Behaviour::AfterLoad(mode);

    if (!m_DidAwake && IsInstanceAlive() && IsActive())
    {
        // Clones and activated objects awake at once; other loads queue the awake. Mode 4 masked
        // with 4 | 8 gives 4 and calls CallAwake now, while mode 1 gives 0 and queues it at -1000,
        // ahead of starts at -10. CallAwake checks the active state again when the queued call
        // fires.
        if (mode & (kLoadModeCloned | kLoadModeActivated))
            CallAwake();
        else
            CallDelayed(&CallAwakeDelayed, PPtr<Object>(this), kAwakeDelay, nullptr, 0.0f, nullptr, kFirstPassFlags);
    }
    else if (!m_DidAwake && IsInstanceAlive() && m_ScriptType == MonoScript::kScriptTypeScriptableObject)
    {
        // A scriptable object has no game object to be active on.
        m_DidAwake = 1;
        // On this path OnEnable runs before Awake, the reverse of the order used for components in
        // AddToUpdateLists.
        CallMethodLogException(GetMethod(kScriptOnEnable));
        CallMethodLogException(GetMethod(kScriptAwake));
    }

    // OnValidate is left out for loads that carry the persistent-manager flag: mode 1 skips it,
    // mode 4 runs it. Liveness is tested again because the awake above may have destroyed the
    // object. A component also needs its game object, which a scriptable object does not have.
    if ((mode & kLoadModeFromPersistentManager) == 0 && IsInstanceAlive())
    {
        MonoMethod* validate = GetMethod(kScriptOnValidate);
        if (validate != nullptr && (m_ScriptType != MonoScript::kScriptTypeMonoBehaviour || GetGameObject() != nullptr))
            CallMethodLogException(validate);
    }
}

void MonoBehaviour::WillDestroy()
{
    // Catches a script that destroys its own behaviour again from OnDisable or OnDestroy: the
    // nested call logs an error and returns, so the callbacks below are not repeated.
    if (m_IsDestroying)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour",
                          GetInstanceID());
        return;
    }
    m_IsDestroying = 1;
    Behaviour::WillDestroy();
    // OnDestroy pairs with Awake, so a script that was never awoken gets neither OnDisable nor
    // OnDestroy from here.
    if (!HasInstance() || !m_DidAwake)
        return;
    // A component gets its OnDisable calls when it leaves the update lists; a scriptable object
    // gets them here.
    if (m_ScriptType == MonoScript::kScriptTypeScriptableObject)
    {
        CallMethodLogException(GetMethod(kScriptOnDisable));
        if (IsInstanceAlive())
            CallMethodLogException(GetMethod(kScriptOnDisableINTERNAL));
    }
    if (IsInstanceAlive())
        CallMethodLogException(GetMethod(kScriptOnDestroy));
}

void MonoBehaviour::Deactivate(int mode)
{
    // Each mode but this one ends the coroutines, and does so before the base class deactivates
    // the behaviour.
    if (mode != kDeactivateKeepCoroutines)
        StopAllCoroutines();
    Behaviour::Deactivate(mode);
}

// Gives a scriptable object its OnDisable calls before unloading, without OnDestroy. The result is
// true when there was nothing to call or the instance survived, and false when OnDisable destroyed
// it.
bool MonoBehaviour::WillUnloadScriptableObject()
{
    if (!HasInstance() || GetScript() == nullptr || m_ScriptType != MonoScript::kScriptTypeScriptableObject)
        return true;
    CallMethodLogException(GetMethod(kScriptOnDisable));
    if (IsInstanceAlive())
        CallMethodLogException(GetMethod(kScriptOnDisableINTERNAL));
    return IsInstanceAlive();
}

void MonoBehaviour::ResetForOwner()
{
    // Calls the script's Reset method outside play only; a script without one is passed over
    // silently.
    if (HasInstance() && !IsWorldPlaying())
        CallMethodByName("Reset");
}

// A component shares the name of its game object; the stored name serves objects that have none,
// such as scriptable objects. SetName follows the same split, so the stored name is not updated
// while a game object is attached.
const char* MonoBehaviour::GetName() const
{
    Tovak::GameObject* gameObject = const_cast<MonoBehaviour*>(this)->GetGameObject();
    return gameObject != nullptr ? gameObject->GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (Tovak::GameObject* gameObject = GetGameObject())
        gameObject->SetName(name);
    else
        m_Name.assign(name != nullptr ? name : "");
}

int MonoBehaviour::GetSupportedMessages()
{
    if (!HasInstance())
        return 0;
    const MessageHandler& handler = GetMessageHandler();
    auto holds = [&](const char* name)
    {
        const int id = handler.MessageNameToIndex(name);
        // The test for -1 matters: without it an unknown message would read the slot just before
        // the engine messages, which belongs to another method.
        return id != -1 && GetMethod(kEngineMessageBase + id) != nullptr;
    };
    // Collects one bit per group of messages. A script with OnCollisionEnter and OnCollisionStay
    // gives 2 | 1 = 3; adding OnCollisionExit changes nothing, as it shares the bit of Enter, and
    // OnWillRenderObject adds 16 to make 19.
    int mask = 0;
    if (holds("OnCollisionEnter") || holds("OnCollisionExit"))
        mask |= 2;
    if (holds("OnCollisionStay"))
        mask |= 1;
    if (holds("OnWillRenderObject"))
        mask |= 16;
    return mask;
}

// --- Immediate-mode GUI ---------------------------------------------------------------------

bool MonoBehaviour::HandleGUIEvent(InputEvent& event, bool begin, bool endA, bool endB, int mode)
{
    MonoMethod* onGUI = GetMethod(kScriptOnGUI);
    if (!HasInstance() || onGUI == nullptr)
        return false;
    // GUI events can arrive before the first update, so Start is run first here as well.
    CallStart();
    return DoGUI(this, onGUI, event, mode, nullptr, begin, endA, endB);
}

// Runs one GUI method between the managed begin and end calls and returns whether the event was
// used up. A null behaviour means a static method with prepared arguments. The caller's event is
// only read: changes go to a managed copy, and its final type decides the result, so a caller that
// wants its own event marked must do that itself.
bool MonoBehaviour::DoGUI(MonoBehaviour* behaviour, MonoMethod* method, InputEvent& event, int mode, void** arguments,
                          bool begin, bool endA, bool endB)
{
    if (method != nullptr && arguments == nullptr && ParameterCount(method) != 0)
    {
        ErrorStringObject("Trying to call input method with no parameters but method requires parameters",
                          behaviour != nullptr ? behaviour->GetInstanceID() : 0);
        return false;
    }
    if (behaviour != nullptr && !behaviour->HasInstance())
        return false;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // All four managed entries are required up front, so a pass is not begun without the means to
    // end it.
    if (common == nullptr || common->event == nullptr || common->setBeginGUIArguments == nullptr ||
        common->beginGUI == nullptr || common->endGUI == nullptr)
        return false;

    MonoObject* idList = nullptr;
    // Stands in as the ID when there is no behaviour; otherwise the behaviour's own instance ID
    // replaces it. The ID list follows the same split, with the shared window list used for the
    // static case.
    int instanceID = -16789;
    if (behaviour != nullptr)
    {
        idList = behaviour->GetGUIIDList();
        instanceID = behaviour->GetInstanceID();
    }
    else if (const uint32_t handle = GetGUIState().windowListHandle; handle != 0)
    {
        idList = ToMonoObject(GetScriptingHost().GetHandleTarget(handle));
    }

    MonoObject* managedEvent = mono_object_new(mono_domain_get(), common->event);
    if (managedEvent == nullptr)
        return false;
    mono_runtime_object_init(managedEvent);
    CopyInputEventToManaged(event, managedEvent);

    MonoBoolean usesLayout = begin ? 1 : 0;
    // The order must match the managed method's parameters. Values are passed by address and the
    // two objects directly, so the locals have to live until the call returns.
    void* beginArguments[] = {managedEvent, &mode, &instanceID, &usesLayout, idList};
    CallStaticScriptingMethod(common->setBeginGUIArguments, beginArguments);
    CallStaticScriptingMethod(common->beginGUI, nullptr);

    MonoObject* exception = nullptr;
    MonoObject* target = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    mono_runtime_invoke(method, target, arguments, &exception);

    InputEvent after;
    if (exception != nullptr)
    {
        void* thrown[] = {exception};
        // After an exception this call takes the place of endGUI. The managed side judges the
        // exception: true means it was an expected way to leave the method, so nothing is logged
        // and the event state counts as usual; false or no result means a real error, which is
        // logged.
        MonoObject* closed = CallScriptingMethodInClass(mono_method_get_class(common->beginGUI), "EndGUIFromException",
                                                        thrown, nullptr);
        if (closed != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(closed)) != 0)
        {
            CopyManagedEventToInput(managedEvent, after);
            return after.type == InputEvent::kUsed;
        }
        LogScriptingException(exception, behaviour != nullptr ? behaviour->GetInstanceID() : 0, "");
        return false;
    }
    int layoutType = endA ? 1 : 0;
    MonoBoolean doWindows = endB ? 1 : 0;
    void* endArguments[] = {&layoutType, &doWindows, idList};
    CallStaticScriptingMethod(common->endGUI, endArguments);
    CopyManagedEventToInput(managedEvent, after);
    return after.type == InputEvent::kUsed;
}

void MonoBehaviour::BeginWindowsGUI(InputEvent& event)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->beginWindows == nullptr)
        return;
    // The window ID list is fetched here as a call argument, and DoGUI fetches the same list again
    // for its begin and end calls.
    const uint32_t handle = GetGUIState().windowListHandle;
    MonoObject* idList = handle != 0 ? ToMonoObject(GetScriptingHost().GetHandleTarget(handle)) : nullptr;
    int skinMode = 0;
    int instanceNumber = 0;
    void* arguments[] = {&skinMode, idList, &instanceNumber};
    // Passing prepared arguments bypasses DoGUI's test for parameterless methods. The event is
    // marked here because DoGUI leaves the caller's copy unchanged.
    if (DoGUI(nullptr, common->beginWindows, event, 0, arguments, true, false, false))
        event.type = InputEvent::kUsed;
}

// Creates the GUI state and the managed ID list on first use and reuses them afterwards. Null
// comes back when no list object could be made.
MonoObject* MonoBehaviour::GetGUIIDList()
{
    if (m_GUIState == nullptr)
        m_GUIState = new MonoBehaviourGUIState();
    // Held by reference, so that clearing or replacing the handle below updates the stored state.
    ScriptingGCHandle& handle = m_GUIState->idListHandle;
    if (handle != 0)
    {
        MonoObject* target = ToMonoObject(GetScriptingHost().GetHandleTarget(handle));
        // A list is usable only if the handle still has a target and that target still points at
        // its native record. Otherwise the handle is freed and zeroed before a new list is made,
        // so the old one does not leak.
        if (target != nullptr && NativeRecordOf(target) != nullptr)
            return target;
        GetScriptingHost().FreeHandle(handle);
        handle = 0;
        ErrorStringObject(FormatString("GUI ID List is invalid. Recreating GUI ID List: %s class: %s", GetName(),
                                       m_Class != nullptr ? mono_class_get_name(m_Class) : "")
                              .c_str(),
                          GetInstanceID());
    }
    const CommonScriptingClasses* common = CommonClasses();
    // The managed list points into the GUI state held by this behaviour, so the handle must be
    // released before that state is deleted, as ReleaseInstance does.
    handle = NewScriptingObjectBoundToNative(&m_GUIState->idList, common != nullptr ? common->idList : nullptr);
    return handle != 0 ? ToMonoObject(GetScriptingHost().GetHandleTarget(handle)) : nullptr;
}

// --- Transfer -------------------------------------------------------------------------------

template <class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    TransferFields(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

// --- Engine messages ------------------------------------------------------------------------

void MonoBehaviourHandleMessage(Tovak::Component* receiver, int messageID, MessageData& data)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*receiver);
    MonoMethod* method = behaviour.GetMethod(kEngineMessageBase + messageID);
    if (method == nullptr || !behaviour.HasInstance())
        return;
    // A disabled behaviour still receives engine messages, apart from those whose registration
    // carries the option to leave disabled ones out.
    if (!behaviour.GetEnabled() &&
        GetMessageHandler().GetMessageIdentifier(messageID).HasOption(MessageIdentifier::kDontSendToDisabled))
        return;

    // Declared outside the switch because the argument array holds their addresses until the call
    // at the end of the function.
    int32_t intValue = 0;
    MonoBoolean boolValue = 0;
    float floatValue = 0.0f;
    void* arguments[1] = {nullptr};
    switch (data.type)
    {
    case kMessageDataNone:
        behaviour.InvokeMethodWithArgs(method, nullptr);
        return;
    case kMessageDataInt:
        intValue = data.GetInt();
        arguments[0] = &intValue;
        break;
    case kMessageDataBool:
        boolValue = data.GetBool() ? 1 : 0;
        arguments[0] = &boolValue;
        break;
    case kMessageDataFloat:
        floatValue = data.GetFloat();
        arguments[0] = &floatValue;
        break;
    case kMessageDataCollision:
        // Each receiving script gets a Collision of its own.
        if (ParameterCount(method) != 0)
            arguments[0] = ConvertCollisionToScript(*static_cast<const CollisionRecord*>(data.GetPointer()));
        break;
    case kMessageDataManagedObject:
    {
        MonoObject* hit = static_cast<MonoObject*>(data.GetPointer());
        // Mono's invoke does not check argument types, so the class is compared first. The
        // parameter's own class, a base class and, through the last argument, an interface are
        // accepted. A null object skips the check and is passed as null.
        if (hit != nullptr && ParameterCount(method) == 1)
        {
            MonoClass* parameterClass = mono_class_from_mono_type(FirstParameter(method));
            MonoClass* hitClass = mono_object_get_class(hit);
            if (!mono_class_is_subclass_of(hitClass, parameterClass, 1))
            {
                ErrorStringObject(FormatString("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                               mono_method_get_name(method), mono_class_get_name(hitClass),
                                               mono_class_get_name(parameterClass))
                                      .c_str(),
                                  behaviour.GetInstanceID());
                return;
            }
        }
        arguments[0] = hit;
        break;
    }
    default:
        // Other data types are taken to carry a native object, and the script receives its managed
        // wrapper.
        arguments[0] = ToMonoObject(GetOrCreateScriptingWrapper(data.GetObject()));
        break;
    }
    // A method that declares no parameter is called without the argument array, so scripts may
    // leave the message data out of their signature.
    behaviour.InvokeMethodWithArgs(method, ParameterCount(method) != 0 ? arguments : nullptr);
}

// Answers from the same method table the handler uses. The enabled state is not considered here;
// the handler tests it on delivery.
bool MonoBehaviourCanHandleMessage(Tovak::Component* receiver, int messageID, MessageData&)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*receiver);
    return behaviour.HasInstance() && behaviour.GetMethod(kEngineMessageBase + messageID) != nullptr;
}

// --- Messages by name -----------------------------------------------------------------------

bool SendScriptMessageToGameObject(Tovak::GameObject& gameObject, const char* name, MonoObject* argument)
{
    if (!gameObject.IsActive())
        return false;
    return SendToScriptsOf(gameObject, name, argument);
}

// Sends to the object and then to each ancestor up to the root, without stopping at the first
// receiver. An inactive ancestor is skipped but the climb goes on past it. The next parent is read
// after the calls, so a script that moves its object changes the rest of the route.
bool SendScriptMessageUpwards(Tovak::GameObject& gameObject, const char* name, MonoObject* argument)
{
    bool found = SendScriptMessageToGameObject(gameObject, name, argument);
    Transform* transform = static_cast<Transform*>(gameObject.QueryTransform());
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        if (Tovak::GameObject* parentObject = parent->GetGameObject())
            if (SendScriptMessageToGameObject(*parentObject, name, argument))
                found = true;
    }
    return found;
}

bool BroadcastScriptMessage(Tovak::GameObject& gameObject, const char* name, MonoObject* argument)
{
    bool found = false;
    BroadcastRecursive(gameObject, name, argument, found);
    return found;
}

// --- Invokes --------------------------------------------------------------------------------

void InvokeDelayed(MonoBehaviour& behaviour, MonoString* name, float delay, float repeatRate)
{
    // Zero stands for a call without repetition, and other rates must exceed the limit: 0.5
    // passes, while 0.00001 and -1 raise. Written as a negated acceptance test, it also rejects
    // NaN, for which both comparisons are false.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
        RaiseTovakException("Invoke repeat rate has to be larger than 0.00001F)");
    const std::string text = ScriptingStringToUTF8(name);
    // The queued call outlives this function, so it needs its own copy of the name, terminator
    // included: "Fire" takes 5 bytes. FreeInvokeName is handed over with the call to release it.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    CallDelayed(&InvokeCallback, PPtr<Object>(&behaviour), delay, copy, repeatRate, &FreeInvokeName, kInvokeFlags);
}

void CancelInvoke(MonoBehaviour& behaviour, MonoString* name)
{
    std::string text = ScriptingStringToUTF8(name);
    // Instance ID, callback and name must all match, so a pending Start of the same behaviour is
    // not cancelled even if the name given is "Start".
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeCallback, &InvokeNameMatches, text.data());
}

void CancelAllInvokes(MonoBehaviour& behaviour)
{
    // Without a name matcher, the behaviour and the callback alone select the calls; queued awakes
    // and starts use other callbacks and stay.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(behaviour.GetInstanceID(), &InvokeCallback, nullptr, nullptr);
}

bool IsInvoking(MonoBehaviour& behaviour, MonoString* name)
{
    std::string text = ScriptingStringToUTF8(name);
    // With no delayed-call manager nothing can be pending, so the answer is false.
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    return calls != nullptr && calls->HasDelayedCall(behaviour.GetInstanceID(), &InvokeCallback, &InvokeNameMatches,
                                                     text.data());
}

bool IsInvokingAny(MonoBehaviour& behaviour)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    return calls != nullptr && calls->HasDelayedCall(behaviour.GetInstanceID(), &InvokeCallback, nullptr, nullptr);
}

// --- Registration ---------------------------------------------------------------------------

void RegisterMonoBehaviourClass()
{
    // Hands over the base class's registration function, so that Behaviour is registered ahead of
    // the class derived from it.
    RegisterClassAfterBase<MonoBehaviour>(&RegisterBehaviourClass, false);
}

void InitializeMonoBehaviourClass()
{
    // Message tables are sized by the largest component class, known only once every class is
    // registered: hence here and not at registration.
    RegisterAllMessagesHandler(MonoBehaviour::GetClassIDStatic(), &MonoBehaviourHandleMessage,
                               &MonoBehaviourCanHandleMessage);
    RegisterFieldRename("GUISkin", "customStyles", "m_CustomStyles");
}

void RegisterMonoBehaviourCallbacks()
{
    // Registration and initialisation are handed over as separate steps, because the message
    // handlers can be set up only after every class has been registered.
    RegisterClassCallbacks(MonoBehaviour::GetClassIDStatic(), &RegisterMonoBehaviourClass,
                           &InitializeMonoBehaviourClass, nullptr);
}
