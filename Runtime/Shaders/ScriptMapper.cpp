/*
 * Finds shaders by name and hands out their runtime shaders. The map from instance ID to name is
 * the stored data; the index from name to shader pointer is derived from it after reading and
 * serves the lookups. A lookup tries the name as given, then a table that turns older built-in
 * names into current ones. FindShaderLangShader adds the parse of a shader that still waits for it
 * and puts the process-wide CurrentShaderName back, so that it can run in the middle of another
 * shader's parse.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include "External/shaderlang/ShaderParser.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/SerializedMap.h"
#include "Runtime/Shaders/Shader.h"

#include <string_view>
#include <utility>

namespace
{
constexpr int kHideFlagsBuiltin = 13;

struct OldShaderName
{
    // Compared byte for byte, leading space included: " Diffuse" is an old name here, "Diffuse" is
    // not.
    const char* oldName;
    const char* newName;
};

// Names of earlier built-in shaders, consulted in this order.
constexpr OldShaderName kOldShaderNames[] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
};
static_assert(sizeof(kOldShaderNames) / sizeof(kOldShaderNames[0]) == 36);
} // namespace

// Walks the entries of one name in insertion order. Each live shader that is not built-in replaces
// the choice so far, so for built-in A, then B and C without the flags, the result is C.
Shader* NameToObjectMap::Find(const std::string& name) const
{
    Shader* chosen = nullptr;
    const std::pair<NameToObject::const_iterator, NameToObject::const_iterator> range = m_NameToObject.equal_range(name);
    for (NameToObject::const_iterator it = range.first; it != range.second; ++it)
    {
        Shader* shader = it->second.Resolve();
        // An entry can outlive its shader, so a pointer that resolves to nothing is passed over.
        if (shader == nullptr)
            continue;
        // Built-in shaders (hide flags 13) give way to any other shader of the same name.
        const bool builtin = (shader->GetHideFlags() & kHideFlagsBuiltin) == kHideFlagsBuiltin;
        // The mask test above needs all the bits of 13 (8, 4 and 1): flags 15 count as built-in,
        // flags 12 do not.
        if (!builtin || chosen == nullptr)
            chosen = shader;
    }
    return chosen;
}

// The index is keyed by name, so the whole of it is scanned for the ID. This also works when the
// shader's present name differs from the one it was added under.
bool NameToObjectMap::Remove(int instanceID)
{
    const size_t before = m_NameToObject.size();
    for (NameToObject::iterator it = m_NameToObject.begin(); it != m_NameToObject.end();)
    {
        if (it->second.GetInstanceID() == instanceID)
            it = m_NameToObject.erase(it);
        else
            ++it;
    }
    m_ObjectToName.erase(instanceID);
    return m_NameToObject.size() < before;
}

void NameToObjectMap::Add(int instanceID, const std::string& name)
{
    // The name index gains an entry only when the ID was new; otherwise a repeated Add would list
    // the shader twice. Different IDs may share a name.
    if (m_ObjectToName.emplace(instanceID, name).second)
        m_NameToObject.emplace(name, PPtr<Shader>::FromInstanceID(instanceID));
}

// Entries go in by ascending instance ID, which becomes the order among equal names. Two shaders
// without the built-in flags named "X" with IDs 10 and 20 make Find return 20, whichever was added
// first before the rebuild.
void NameToObjectMap::RebuildNameIndex()
{
    m_NameToObject.clear();
    for (const std::pair<const int, std::string>& entry : m_ObjectToName)
        m_NameToObject.emplace(entry.second, PPtr<Shader>::FromInstanceID(entry.first));
}

template <class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    SerializedMap<PPtr<Shader>, std::string> objectToName;
    if (!transfer.IsReading())
        for (const std::pair<const int, std::string>& entry : m_ObjectToName)
            objectToName.entries.emplace_back(PPtr<Shader>::FromInstanceID(entry.first), entry.second);
    // The remap pass sees the keys but never writes them back: the map's order stays intact.
    transfer.Transfer(objectToName, "m_ObjectToName");
    if (transfer.IsReading())
    {
        // What was read replaces the old content. If two stored keys end up with the same instance
        // ID, the first name stays.
        m_ObjectToName.clear();
        for (std::pair<PPtr<Shader>, std::string>& entry : objectToName.entries)
            m_ObjectToName.emplace(entry.first.GetInstanceID(), std::move(entry.second));
        RebuildNameIndex();
    }
}

ScriptMapper::ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

Shader* ScriptMapper::FindShader(const std::string& name) const
{
    if (Shader* shader = m_Shaders.Find(name))
        return shader;
    // Reached only when no live shader has the given name. The table is applied once, so each
    // entry has to lead straight to the final name: "Lightmapped/Glossy" maps to the Legacy
    // Shaders name, not to "Lightmapped/Specular".
    for (const OldShaderName& entry : kOldShaderNames)
        if (name == entry.oldName)
            return m_Shaders.Find(entry.newName);
    return nullptr;
}

bool ScriptMapper::RemoveShader(const Shader* shader)
{
    // A null shader is looked up as ID 0.
    return m_Shaders.Remove(shader != nullptr ? shader->GetInstanceID() : 0);
}

void ScriptMapper::AddShader(const Shader& shader)
{
    m_Shaders.Add(shader.GetInstanceID(), shader.GetName());
}

template <class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}

IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

ScriptMapper& GetScriptMapper()
{
    // Requires the manager to exist; code that may run before or after its lifetime uses the
    // pointer form and tests for null.
    return *GetScriptMapperPtr();
}

ScriptMapper* GetScriptMapperPtr()
{
    GameManager* manager = GetManagerPtrFromContext(kScriptMapper);
    if (manager == nullptr || !manager->IsDerivedFrom(ScriptMapper::GetClassIDStatic()))
        return nullptr;
    return static_cast<ScriptMapper*>(manager);
}

ShaderLang::IntShader* FindShaderLangShader(const std::string& name, int* instanceID)
{
    // Cleared before the first early return, so that every null result comes with ID 0.
    if (instanceID != nullptr)
        *instanceID = 0;
    ScriptMapper* mapper = GetScriptMapperPtr();
    if (mapper == nullptr)
        return nullptr;

    // Shader::Parse takes its shader's name from CurrentShaderName after building. Without the
    // restore, an outer parse that looks up another shader here could end up with that shader's
    // name.
    std::string savedName = CurrentShaderName;
    Shader* shader = mapper->FindShader(name);
    CurrentShaderName = savedName;
    if (shader == nullptr)
        return nullptr;

    if (shader->IsParsePending())
    {
        savedName = CurrentShaderName;
        const LabelledString& script = shader->GetScript();
        // Parse clears the pending flag and the runtime shader before it builds, so a nested
        // lookup of the same shader skips this block and gets null instead of recursing without
        // end.
        shader->Parse(std::string_view(script.data(), script.size()));
        shader->PostParse();
        CurrentShaderName = savedName;
    }
    // Null too for a shader whose own parse is under way (a lookup cycle).
    ShaderLang::IntShader* result = shader->GetShaderLangShader();
    if (result != nullptr && instanceID != nullptr)
        *instanceID = shader->GetInstanceID();
    return result;
}

void RegisterScriptMapperClass()
{
    RegisterClassAfterBase<ScriptMapper>(&RegisterGlobalGameManagerClass, false);
}

void RegisterScriptMapperCallbacks()
{
    RegisterClassCallbacks(ScriptMapper::GetClassIDStatic(), &RegisterScriptMapperClass, nullptr, nullptr);
}
