#pragma once

#include "Runtime/BaseClasses/LabelledString.h"
#include "Runtime/Scripting/TextAsset.h"

#include <mono/metadata/class.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Entries of the script message table; engine messages follow from kEngineMessageBase on,
// by message ID.
enum ScriptMessageEntry
{
    kScriptUpdate = 0,
    kScriptLateUpdate = 1,
    kScriptFixedUpdate = 2,
    kScriptAwake = 3,
    kScriptStartPlain = 4,
    kScriptMainPlain = 5,
    kScriptOnRenderObject = 6,
    kScriptOnEnable = 7,
    kScriptOnDisable = 8,
    kScriptOnDisableINTERNAL = 9,
    kScriptStart = 10,
    kScriptMain = 11,
    kScriptOnRenderImage = 12,
    kScriptOnDrawGizmos = 13,
    kScriptOnGUI = 14,
    kScriptOnValidate = 15,
    kScriptOnSerializeNetworkView = 16,
    kScriptOnNetworkInstantiate = 17,
    kScriptOnDestroy = 18,
    kScriptOnAudioFilterRead = 19,
    kScriptMessageTableSize = 20,
    kEngineMessageBase = 20,
};

// The message names of the table, by entry.
extern const char* const kScriptMessageNames[kScriptMessageTableSize];

using ScriptMethodTable = std::vector<MonoMethod*>;
using ScriptEntryPointTable = std::vector<void*>;
using ScriptMethodMap = std::map<std::string, MonoMethod*>;

// The asset that stands for one script class: which managed class (name, namespace, assembly)
// a script component runs, and, once found in the loaded assemblies, that class.
class MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript, TextAsset, 115)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Values of GetScriptType.
    enum ScriptType
    {
        kScriptTypeNotInitialized = -1,
        kScriptTypeMonoBehaviour = 0,
        kScriptTypeScriptableObject = 1,
        kScriptTypeNeitherBase = 2,
        kScriptTypeClassNotFound = 4,
        kScriptTypeClassIsAbstract = 5,
    };

    MonoScript(MemoryLabel label, ObjectCreationMode mode);
    ~MonoScript() override;

    void AfterLoad(int mode) override;
    void AfterLoadOnLoadingThread() override;
    // The unused-asset collector never unloads a script.
    bool IgnoreInUnusedAssetScan() const override { return true; }
    const LabelledString& GetScriptClassName() const override { return m_ClassName; }

    // Looks the class up by the three name fields and initialises from it.
    void Rebuild();
    // True when the class is usable as a script (types 0 and 1).
    bool Init(MonoClass* klass);
    // Fills the name fields from a class that has no script asset.
    void InitFromClass(MonoClass* klass);

    MonoClass* GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    const LabelledString& GetNameSpace() const { return m_Namespace; }
    const LabelledString& GetAssemblyName() const { return m_AssemblyName; }
    // Namespace, "." and class name; the class name alone in the global namespace.
    std::string GetScriptFullClassName() const;
    uint32_t GetPropertiesHash() const { return m_PropertiesHash; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    // The method cache: entry i holds the method of message table entry i, then engine messages
    // by ID from kEngineMessageBase on; null where the class has no usable method.
    const ScriptMethodTable& GetMethods() const { return m_Methods; }
    // Parallel to the methods; null entries while direct calls are off.
    const ScriptEntryPointTable& GetEntryPoints() const { return m_EntryPoints; }
    const ScriptMethodMap& GetMethodMap() const { return m_MethodMap; }
    // Null without a managed class or when the name is not in the map.
    MonoMethod* FindMethod(const char* name) const;

    void SetClassName(const std::string& name) { m_ClassName.assign(name.data(), name.size()); }
    void SetNameSpace(const std::string& nameSpace) { m_Namespace.assign(nameSpace.data(), nameSpace.size()); }
    void SetAssemblyName(const std::string& name) { m_AssemblyName.assign(name.data(), name.size()); }

private:
    int32_t m_ExecutionOrder;
    uint32_t m_PropertiesHash;
    LabelledString m_ClassName;
    LabelledString m_Namespace;
    LabelledString m_AssemblyName;
    bool m_IsEditorScript;

    MonoClass* m_Class;
    int m_ScriptType;
    ScriptMethodTable m_Methods;
    ScriptEntryPointTable m_EntryPoints;
    ScriptMethodMap m_MethodMap;

    void BuildMethodMap(MonoClass* klass);
    void BuildMethodCache();
};

// Called with the name of every method carrying the RPC attribute whenever a script class is set
// up (network views register the names with the networking kit); none by default.
using RPCNameHook = void (*)(const char* name);
void SetRPCNameHook(RPCNameHook hook);

// A script for a managed class that has no script asset, entered in the scripting manager's set
// and rebuilt.
MonoScript* CreateMonoScriptFromClass(MonoClass* klass);

void RegisterMonoScriptClass();
void RegisterMonoScriptCallbacks();
