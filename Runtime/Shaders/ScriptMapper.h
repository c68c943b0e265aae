#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <map>
#include <string>

class Shader;

namespace ShaderLang
{
class IntShader;
}

// Shaders by name. Only the instance-ID map is stored; the name index is rebuilt after reading.
class NameToObjectMap
{
public:
    using ObjectToName = std::map<int, std::string>;
    // Byte-wise name order; equal names keep their insertion order.
    using NameToObject = std::multimap<std::string, PPtr<Shader>>;

    // The last live shader without hide flags 13, else the first live one with them, else null.
    Shader* Find(const std::string& name) const;
    // True when the name index lost an entry.
    bool Remove(int instanceID);
    // For tests and the data builder; a key already present keeps its name.
    void Add(int instanceID, const std::string& name);
    void RebuildNameIndex();

    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    const NameToObject& GetNameToObject() const { return m_NameToObject; }

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

// The global manager that finds shaders by name, also under the names of older built-ins.
class ScriptMapper : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager, 94)
    DECLARE_OBJECT_SERIALIZE()
public:
    ScriptMapper(MemoryLabel label, ObjectCreationMode mode);

    bool IgnoreInUnusedAssetScan() const override { return true; }

    Shader* FindShader(const std::string& name) const;
    bool RemoveShader(const Shader* shader);
    void AddShader(const Shader& shader);

    NameToObjectMap& GetShaders() { return m_Shaders; }
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

private:
    NameToObjectMap m_Shaders;
};

ScriptMapper& GetScriptMapper();
// Null before the global managers exist and after they are gone.
ScriptMapper* GetScriptMapperPtr();

// The runtime shader of the shader of that name (parsing it first when its parse is pending),
// or null; CurrentShaderName is the same afterwards. A shader that is being parsed itself yields
// null. instanceID, when given, receives the shader's instance ID, or 0 with a null result.
ShaderLang::IntShader* FindShaderLangShader(const std::string& name, int* instanceID = nullptr);

void RegisterScriptMapperClass();
void RegisterScriptMapperCallbacks();
