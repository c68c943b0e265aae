#pragma once

// The build's enciphered game tables as the player's resources hold them: a resource manager in
// the manager context listing one text asset per table the content tool wrote (plus extra ones a
// test adds), and the text assets' managed wrappers published as the scripting manager's table
// gives them. For game tests and benchmarks that run the game assembly without a scene.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "tests/TestSupport/TestObjects.h"
#include "tests/TestSupport/TestPaths.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class GameTableResources
{
public:
    GameTableResources()
    {
        EnsureObjectModelInitialized();
        m_Manager = NewTestObject<ResourceManager>();
        SetManagerInContext(kResourceManager, m_Manager);
        const std::filesystem::path tables = TovakTestPaths::GameTablesDir();
        m_Prefix = ReadFile(tables / "resources-prefix");
        for (const auto& item : std::filesystem::directory_iterator(tables))
            if (item.path().extension() == ".txt")
                Add(item.path().stem().string(), ReadFile(item.path()));
        m_VTables.assign(TextAsset::GetClassIDStatic() + 1, nullptr);
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        m_VTables[TextAsset::GetClassIDStatic()] = mono_class_vtable(runtime.Domain(), runtime.FindClass("TextAsset"));
        PublishScriptingVTableTable(m_VTables.data(), m_VTables.size());
    }
    ~GameTableResources()
    {
        PublishScriptingVTableTable(nullptr, 0);
        SetManagerInContext(kResourceManager, nullptr);
        DestroySingleObject(m_Manager);
        for (TextAsset* asset : m_Tables)
            DestroySingleObject(asset);
    }
    GameTableResources(const GameTableResources&) = delete;
    GameTableResources& operator=(const GameTableResources&) = delete;

    // A table of that asset name holding the text as stored, in place of one the build wrote.
    void Add(const std::string& name, const std::string& text)
    {
        auto* asset = NewTestObject<TextAsset>();
        asset->SetName(name.c_str());
        asset->SetScript(text, true);
        m_Tables.push_back(asset);
        std::string key = m_Prefix + name;
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        m_Manager->GetContainer().erase(key);
        m_Manager->GetContainer().emplace(key, PPtr<Object>(asset));
    }

    static std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    ResourceManager* m_Manager = nullptr;
    std::string m_Prefix;
    std::vector<TextAsset*> m_Tables;
    std::vector<MonoVTable*> m_VTables;
};
