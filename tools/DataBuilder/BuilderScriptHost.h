#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

class MonoManager;
class MonoScript;
typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;

// The builder's embedded script host: the script runtime on a bundle's Managed folder with a
// script manager of the builder's own that loads the bundle's assemblies, so scene objects get
// behaviours bound to instances of the game's own classes and the engine's write pass stores
// exactly the fields those classes declare. The scripts it makes are assets of the caller's
// files; they and the manager live until Release (or the destructor).
class BuilderScriptHost
{
public:
    // The class holding the game's literal registry.
    static constexpr const char* kRegistryClassName = "GameLiterals";

    BuilderScriptHost() = default;
    ~BuilderScriptHost();
    BuilderScriptHost(const BuilderScriptHost&) = delete;
    BuilderScriptHost& operator=(const BuilderScriptHost&) = delete;

    // dataFolder holds Managed/ with the assemblies (index 0 the engine's). False, with the
    // reason, when the runtime or an assembly does not load.
    bool Start(const std::string& dataFolder, const std::vector<std::string>& assemblyNames, std::string& error);

    // The script of a game class deriving from MonoBehaviour, made once per class; null, with
    // the reason, when the class is missing, abstract or no behaviour.
    MonoScript* GetScript(const std::string& className, std::string& error);
    // A class of the game assembly (no namespace) or of the engine's namespace; null when none.
    MonoClass* FindClass(const std::string& className) const;
    // The registry's string or int literal of that name, boxed; null when it has none.
    MonoObject* GetRegistryValue(const std::string& name) const;
    // The registry's static list of texts of that name; empty when it has none. Reading it runs
    // the registry's static initializer, which uses only the class library.
    std::vector<std::string> GetRegistryTexts(const std::string& name) const;
    // The registry's string or int constant; empty or 0 when it has none of that type.
    std::string GetRegistryText(const std::string& name) const;
    int GetRegistryInt(const std::string& name) const;

    // The member names of a game enumeration in declaration order; empty when there is none.
    std::vector<std::string> GetEnumNames(const std::string& enumName) const;

    // The code's own names and numbers, read from a game class's static fields (its static
    // constructor runs first: only classes whose statics are plain data may be asked) or from its
    // static methods. Empty (or false) when the class, the member or its type does not match.
    std::vector<std::string> GetStaticStrings(const std::string& className, const std::string& fieldName) const;
    std::vector<int> GetStaticInts(const std::string& className, const std::string& fieldName) const;
    bool GetStaticString(const std::string& className, const std::string& fieldName, std::string& value) const;
    // Every float of a static float array field, nested arrays (float[][], float[][][]) flattened in order.
    std::vector<float> GetStaticFloats(const std::string& className, const std::string& fieldName) const;
    // A static method taking only ints (enumerations included) and returning a string.
    bool CallStaticString(const std::string& className, const std::string& methodName, const std::vector<int>& args,
                          std::string& value) const;

    const std::vector<MonoScript*>& GetScripts() const { return m_Scripts; }
    // Scripts made from here on are new objects, so that each written file holds the scripts its
    // behaviours use; the group's scripts are those made since.
    void BeginScriptGroup()
    {
        m_ScriptsByClass.clear();
        m_GroupStart = m_Scripts.size();
    }
    std::vector<MonoScript*> GetGroupScripts() const
    {
        return std::vector<MonoScript*>(m_Scripts.begin() + static_cast<long>(m_GroupStart), m_Scripts.end());
    }
    bool IsStarted() const { return m_Manager != nullptr; }

    // The game's English interface texts by key (the content tool's "ui-texts" beside the tables),
    // which scene captions and sprite labels name; null for a key the table does not hold.
    void SetInterfaceTexts(std::map<std::string, std::string> texts) { m_InterfaceTexts = std::move(texts); }
    const std::string* FindInterfaceText(const std::string& key) const
    {
        auto found = m_InterfaceTexts.find(key);
        return found != m_InterfaceTexts.end() ? &found->second : nullptr;
    }

    // Destroys the scripts and the script manager.
    void Release();

private:
    MonoManager* m_Manager = nullptr;
    std::vector<std::string> m_AssemblyNames;
    std::vector<MonoScript*> m_Scripts;
    std::map<std::string, MonoScript*> m_ScriptsByClass;
    size_t m_GroupStart = 0;
    std::map<std::string, std::string> m_InterfaceTexts;
};
