/*
 * Ties a stored script asset to its managed class and works out which methods the engine may call
 * on it. Loading runs Rebuild, which resolves the three stored names to a MonoClass. Init then
 * classifies that class, maps its instance methods by name and fills a slot table with the methods
 * whose signatures pass. BuildMethodMap has to run before BuildMethodCache, because the cache
 * finds its methods through the map. A class without an asset enters through
 * CreateMonoScriptFromClass, which fills in the names first and then takes the same path.
 */
#include "Runtime/Scripting/MonoScript.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/image.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <cstring>

namespace
{
// The abstract bit of the metadata type flags. Interfaces and C# static classes carry it too, so
// Init reports both as abstract.
constexpr uint32_t kAbstractClassFlag = 0x80;
}

// The type stays kScriptTypeNotInitialized until the first Init, which tells a script that was
// never set up from one whose class was not found.
MonoScript::MonoScript(MemoryLabel label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ExecutionOrder(0), m_PropertiesHash(0), m_ClassName(LabelledAllocator<char>(kMemSTL)),
      m_Namespace(LabelledAllocator<char>(kMemSTL)), m_AssemblyName(LabelledAllocator<char>(kMemSTL)),
      m_IsEditorScript(false), m_Class(nullptr), m_ScriptType(kScriptTypeNotInitialized)
{
}

MonoScript::~MonoScript()
{
    m_MethodMap.clear();
    // Behaviours running this script lose their instances, and with them every pending call.
    std::vector<Object*> behaviours;
    Object::FindAllDerivedObjectPointers(MonoBehaviour::GetClassIDStatic(), &behaviours, false);
    for (Object* object : behaviours)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        // Behaviours are matched by the script's instance ID, and those without a managed instance
        // have nothing to release.
        if (behaviour->GetScriptInstanceID() != GetInstanceID() || !behaviour->HasInstance())
            continue;
        // Delayed calls are keyed by the behaviour's instance ID and are cancelled before the
        // instance goes, so none can fire on a behaviour that has lost it.
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CancelAllCallDelayed(behaviour->GetInstanceID());
        behaviour->ReleaseInstance();
    }
}

void MonoScript::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Bit 2: read on the loading thread, which rebuilt it already.
    if ((mode & 2) == 0)
        Rebuild();
}

void MonoScript::AfterLoadOnLoadingThread()
{
    // Everything below Rebuild can therefore run on the loading thread, including the error
    // logging and the RPC name hook.
    Rebuild();
}

void MonoScript::Rebuild()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = nullptr;
    // Without a manager the class stays null, and Init records the script as
    // kScriptTypeClassNotFound.
    if (manager != nullptr)
        klass = manager->GetScriptClass(std::string(m_ClassName.data(), m_ClassName.size()),
                                        std::string(m_Namespace.data(), m_Namespace.size()),
                                        std::string(m_AssemblyName.data(), m_AssemblyName.size()));
    Init(klass);
}

namespace
{
RPCNameHook s_RPCNameHook = nullptr;
}

void SetRPCNameHook(RPCNameHook hook)
{
    // There is one slot: a new hook replaces the old one and null turns reporting off. Scripts set
    // up earlier are not reported again until they are rebuilt.
    s_RPCNameHook = hook;
}

bool MonoScript::Init(MonoClass* klass)
{
    // Both tables are emptied before any early return, so after a failed Init they have size 0
    // rather than null slots. Check the size before indexing them.
    m_Methods.clear();
    m_EntryPoints.clear();
    m_Class = nullptr;
    if (klass == nullptr)
    {
        m_ScriptType = kScriptTypeClassNotFound;
        return false;
    }
    // Set before the checks below, so GetClass still answers for an abstract class or one with
    // neither base, although Init returns false.
    m_Class = klass;
    if (mono_class_get_flags(klass) & kAbstractClassFlag)
    {
        m_ScriptType = kScriptTypeClassIsAbstract;
        return false;
    }
    // With no scripting manager neither base class is known, and the script ends as
    // kScriptTypeNeitherBase.
    ScriptingManager* manager = GetScriptingManagerPtr();
    const CommonScriptingClasses* common = manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    if (common != nullptr && common->monoBehaviour != nullptr &&
        mono_class_is_subclass_of(klass, common->monoBehaviour, 1))
        m_ScriptType = kScriptTypeMonoBehaviour;
    else if (common != nullptr && common->scriptableObject != nullptr &&
             mono_class_is_subclass_of(klass, common->scriptableObject, 1))
        m_ScriptType = kScriptTypeScriptableObject;
    else
    {
        m_ScriptType = kScriptTypeNeitherBase;
        return false;
    }
    BuildMethodMap(klass);
    // Walks the finished map, so inherited RPC methods are reported too, once per name. The hook
    // must not rebuild this script, as that would clear the map during the loop.
    if (s_RPCNameHook != nullptr && common != nullptr && common->rpc != nullptr)
        for (const auto& [name, method] : m_MethodMap)
            if (MethodHasAttribute(method, common->rpc))
                s_RPCNameHook(name.c_str());
    BuildMethodCache();
    return true;
}

void MonoScript::InitFromClass(MonoClass* klass)
{
    if (klass == nullptr)
        return;
    SetClassName(mono_class_get_name(klass));
    SetNameSpace(mono_class_get_namespace(klass));
    m_PropertiesHash = 0;
    m_IsEditorScript = false;
    // The assembly's own name record: filling a parsed one would leave it pointing into the
    // image, which the name's release then frees.
    MonoAssembly* assembly = mono_image_get_assembly(mono_class_get_image(klass));
    MonoAssemblyName* name = assembly != nullptr ? mono_assembly_get_name(assembly) : nullptr;
    if (name == nullptr)
        return;
    // The display form holds version, culture and key token besides the simple name. The runtime
    // allocates the string, so it is copied into the field and then given back with mono_free.
    if (char* display = mono_stringify_assembly_name(name))
    {
        SetAssemblyName(display);
        mono_free(display);
    }
}

std::string MonoScript::GetScriptFullClassName() const
{
    std::string className(m_ClassName.data(), m_ClassName.size());
    if (m_Namespace.empty())
        return className;
    return std::string(m_Namespace.data(), m_Namespace.size()) + "." + className;
}

// The position in this list is the slot number, so the order must match ScriptMessageEntry.
// "Start" and "Main" appear twice on purpose: slots 4 and 5 take only the plain form, slots 10 and
// 11 take the plain or the coroutine form.
const char* const kScriptMessageNames[kScriptMessageTableSize] = {
    "Update",      "LateUpdate",        "FixedUpdate", "Awake",         "Start",
    "Main",        "OnRenderObject",    "OnEnable",    "OnDisable",     "OnDisableINTERNAL",
    "Start",       "Main",              "OnRenderImage", "OnDrawGizmos", "OnGUI",
    "OnValidate",  "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead",
};

namespace
{
// A method whose signature can't be read counts as static, which keeps it out of the method map.
bool IsInstanceMethod(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature != nullptr && mono_signature_is_instance(signature);
}

uint32_t ParameterCount(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature != nullptr ? mono_signature_get_param_count(signature) : 0;
}

// The signature only offers an iterator, so parameter 1 is reached by stepping twice. The
// signature is used unchecked: call this only with an index below ParameterCount, which is 0 when
// there is no signature.
MonoClass* ParameterClass(MonoMethod* method, uint32_t index)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    MonoType* type = nullptr;
    for (uint32_t i = 0; i <= index; ++i)
        type = mono_signature_get_params(signature, &iterator);
    return type != nullptr ? mono_class_from_mono_type(type) : nullptr;
}

// Script errors about message methods point at the script and carry the scripting manager as
// their identifier.
void LogScriptError(const MonoScript& script, const std::string& message)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    LogMessageString(message, 0, TOVAK_FILE, __LINE__, kLogModeScriptingWithObject, script.GetInstanceID(),
                     manager != nullptr ? manager->GetInstanceID() : 0);
}
} // namespace

// Each parameter must be System.Object or a class the expected one derives from; the first
// failure is logged and ends the check.
static bool CheckMessageParameters(const MonoScript& script, MonoMethod* method, MonoClass* const* expected,
                                   uint32_t expectedCount)
{
    const char* name = mono_method_get_name(method);
    // The count is tested first because ParameterClass below relies on each index being in range.
    if (ParameterCount(method) != expectedCount)
    {
        const std::string head = FormatString("Script error: %s.\n", name);
        LogScriptError(script, FormatString("%sThe function must have exactly %i parameters.\n%s", head.c_str(),
                                            static_cast<int>(expectedCount), "The function will be ignored."));
        return false;
    }
    for (uint32_t i = 0; i < expectedCount; ++i)
    {
        MonoClass* parameter = ParameterClass(method, i);
        // System.Object passes even when the expected class is unknown (null); a null expected
        // class refuses every other type.
        if (parameter == mono_get_object_class())
            continue;
        // The test runs from the expected class up to the declared one, so a parameter may be
        // wider than what is sent but not narrower. For a RenderTexture slot, a base class of
        // RenderTexture passes and a class derived from it fails.
        if (expected[i] != nullptr && parameter != nullptr && mono_class_is_subclass_of(expected[i], parameter, 1))
            continue;
        std::string message = FormatString("Script error: %s.\n", name);
        message += "The function parameters have to be of type: ";
        for (uint32_t j = 0; j < expectedCount; ++j)
        {
            if (j != 0)
                message += " and ";
            message += expected[j] != nullptr ? mono_class_get_name(expected[j]) : "";
        }
        message += ".\nThe function will be ignored.";
        LogScriptError(script, message);
        return false;
    }
    return true;
}

MonoMethod* MonoScript::FindMethod(const char* name) const
{
    // The class check matters because Init leaves the old map in place when it is given a null
    // class; without it a lookup could return methods of the former class.
    if (m_Class == nullptr || name == nullptr)
        return nullptr;
    auto found = m_MethodMap.find(name);
    return found != m_MethodMap.end() ? found->second : nullptr;
}

void MonoScript::BuildMethodMap(MonoClass* klass)
{
    m_MethodMap.clear();
    ScriptingManager* manager = GetScriptingManagerPtr();
    // The walk stops below MonoBehaviour, so that class's own methods never enter the map. A
    // ScriptableObject script doesn't meet this stop and is walked up to the root class.
    MonoClass* stop = manager != nullptr ? manager->GetCommonClasses().monoBehaviour : nullptr;
    // Derived classes first, so their methods hide the bases' of the same name.
    for (MonoClass* at = klass; at != nullptr && at != stop; at = mono_class_get_parent(at))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(at, &iterator))
        {
            // emplace keeps the first entry for a name. Among overloads in one class, the one the
            // runtime lists first wins, and the others are never checked. A static method doesn't
            // hide an inherited instance method.
            if (IsInstanceMethod(method))
                m_MethodMap.emplace(mono_method_get_name(method), method);
        }
    }
}

void MonoScript::BuildMethodCache()
{
    MessageHandler& handler = GetMessageHandler();
    const int messageCount = handler.GetMessageCount();
    // With 50 engine messages the tables get 20 + 50 = 70 slots, and message 3 lands in slot 23. A
    // negative count is treated as none.
    const size_t size = kEngineMessageBase + static_cast<size_t>(messageCount > 0 ? messageCount : 0);
    m_Methods.assign(size, nullptr);
    m_EntryPoints.assign(size, nullptr);

    ScriptingManager* scripting = GetScriptingManagerPtr();
    const CommonScriptingClasses* common = scripting != nullptr ? &scripting->GetCommonClasses() : nullptr;
    CommonScriptingClasses none;
    if (common == nullptr)
        common = &none;
    MonoClass* enumerator = common->iEnumerator;

    for (int entry = 0; entry < kScriptMessageTableSize; ++entry)
    {
        const char* name = kScriptMessageNames[entry];
        MonoMethod* method = FindMethod(name);
        if (method == nullptr)
            continue;
        bool accepted = false;
        switch (entry)
        {
        case kScriptOnSerializeNetworkView:
        {
            MonoClass* one[] = {common->bitStream};
            MonoClass* two[] = {common->bitStream, common->networkMessageInfo};
            // One parameter selects the short form. Any other count, 0 included, is checked
            // against the two-parameter form, so the logged error then asks for exactly 2.
            accepted = ParameterCount(method) == 1 ? CheckMessageParameters(*this, method, one, 1)
                                                   : CheckMessageParameters(*this, method, two, 2);
            break;
        }
        case kScriptOnNetworkInstantiate:
        {
            MonoClass* expected[] = {common->networkMessageInfo};
            accepted = CheckMessageParameters(*this, method, expected, 1);
            break;
        }
        case kScriptOnRenderImage:
        {
            MonoClass* expected[] = {common->renderTexture, common->renderTexture};
            accepted = CheckMessageParameters(*this, method, expected, 2);
            break;
        }
        case kScriptOnAudioFilterRead:
        {
            MonoClass* expected[] = {common->floatSingleArray, mono_get_int32_class()};
            accepted = CheckMessageParameters(*this, method, expected, 2);
            break;
        }
        default:
        {
            if (ParameterCount(method) != 0)
            {
                LogScriptError(*this, std::string("Script error: ") + name + "() can not take parameters.");
                break;
            }
            // Only a return type of exactly IEnumerator makes a coroutine. Other return types are
            // accepted as plain methods and their result type is not checked.
            const bool isCoroutine = enumerator != nullptr && GetMethodReturnClass(method) == enumerator;
            if (!isCoroutine)
            {
                accepted = true;
                break;
            }
            // The coroutine forms of Start and Main live in entries 10 and 11 only.
            if (entry == kScriptStartPlain || entry == kScriptMainPlain)
                break;
            // A coroutine Start reaches this point twice: at entry 4 it is passed over without an
            // error, at entry 10 it is stored. A plain Start was already accepted above and fills
            // both slots.
            if (entry == kScriptStart || entry == kScriptMain)
            {
                accepted = true;
                break;
            }
            LogScriptError(*this, std::string("Script error: ") + name + "() can not be a coroutine.");
            break;
        }
        }
        // A refused method leaves its slot null, so the engine sees it as absent. It stays in the
        // method map and FindMethod still returns it.
        if (accepted)
            m_Methods[entry] = method;
    }

    MonoManager* monoManager = GetMonoManagerPtr();
    MonoImage* engine = monoManager != nullptr ? monoManager->GetEngineImage() : nullptr;
    for (int messageID = 0; messageID < messageCount; ++messageID)
    {
        const MessageIdentifier message = handler.GetMessageIdentifier(messageID);
        if (!message.HasOption(MessageIdentifier::kSendToScripts) || message.messageName == nullptr)
            continue;
        MonoMethod* method = FindMethod(message.messageName);
        if (method == nullptr)
            continue;
        const std::string head = std::string("Script error: ") + message.messageName + "\n";
        const uint32_t count = ParameterCount(method);
        const int classID = message.parameterClassID;
        // Only the parameter count and type are judged here. A method without parameters is taken
        // for any message, even one that carries data.
        if (count >= 2)
        {
            LogScriptError(*this, head + "The message must have 0 or 1 parameters.\nThe message will be ignored.");
            continue;
        }
        if (count == 1 && classID == 0)
        {
            LogScriptError(*this, head + "The message may not have any parameters.\nThe message will be ignored.");
            continue;
        }
        if (count == 1)
        {
            MonoClass* parameter = ParameterClass(method, 0);
            bool accepted = false;
            // The checks go from the most specific to the loosest, and the first match wins. The
            // named engine type is compared for identity, so a base class of it doesn't pass here.
            if (message.scriptParameterName != nullptr && engine != nullptr &&
                parameter == mono_class_from_name(engine, "TovakEngine", message.scriptParameterName))
                accepted = true;
            else if (classID != -1 && parameter == mono_get_object_class())
                accepted = true;
            else if (classID == kMessageDataCollision && parameter != nullptr && parameter == common->collision)
                accepted = true;
            else if (classID > 0 && classID < kMessageDataInt && Object::IsClassRegistered(classID))
            {
                // The declared parameter may be the native class that is sent or one of its bases.
                // A managed class with no native counterpart gives -1 and is refused.
                const int parameterClassID = parameter != nullptr ? ScriptingClassToClassID(parameter) : -1;
                accepted = parameterClassID != -1 && Object::IsClassDerivedFrom(classID, parameterClassID);
            }
            // For managed object messages any parameter type is accepted at this point, without
            // checking it against the object that will be sent.
            if (!accepted && classID == kMessageDataManagedObject)
                accepted = true;
            // Primitive values need the exact type: an int message does not reach a method that
            // takes a float.
            if (!accepted && parameter != nullptr)
                accepted = (parameter == mono_get_boolean_class() && classID == kMessageDataBool) ||
                           (parameter == mono_get_int32_class() && classID == kMessageDataInt) ||
                           (parameter == mono_get_single_class() && classID == kMessageDataFloat);
            if (!accepted)
            {
                std::string type = message.scriptParameterName != nullptr ? message.scriptParameterName : "";
                if (classID == kMessageDataCollision)
                    type = "Collision";
                else if (classID != -1)
                    type = Object::ClassIDToString(classID);
                LogScriptError(*this, head + "This message parameter has to be of type: " + type +
                                          "\nThe message will be ignored.");
                continue;
            }
        }
        m_Methods[kEngineMessageBase + messageID] = method;
    }
}

// Only names, order, hash and the editor flag are transferred. The class pointer, type and method
// tables belong to the running process and are rebuilt from the names after loading.
template <class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // A script carries no text of its own: the text asset's fields are skipped.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.TransferSInt32(m_ExecutionOrder, "m_ExecutionOrder", 16);
    transfer.TransferUInt32(m_PropertiesHash, "m_PropertiesHash", 16);
    transfer.Transfer(m_ClassName, "m_ClassName", 16);
    transfer.Transfer(m_Namespace, "m_Namespace", 16);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", 16);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 1);
}

IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

MonoScript* CreateMonoScriptFromClass(MonoClass* klass)
{
    Object* object = CreateObjectOfClass(MonoScript::GetClassIDStatic(), 0, kMemScriptManager, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(object);
    script->ResetDefaults();
    // The names have to be in place before AfterLoad, which looks the class up through them and
    // not through klass. Mode 4 lacks bit 2, so 4 & 2 is 0 and the rebuild happens here. If the
    // lookup fails, the script is still returned, with no class.
    script->InitFromClass(klass);
    MonoScriptCache::Register(*script);
    script->AfterLoad(4);
    return script;
}

void RegisterMonoScriptClass()
{
    RegisterClassAfterBase<MonoScript>(&RegisterTextAssetClass, false);
}

void RegisterMonoScriptCallbacks()
{
    RegisterClassCallbacks(MonoScript::GetClassIDStatic(), &RegisterMonoScriptClass, nullptr, nullptr);
}
