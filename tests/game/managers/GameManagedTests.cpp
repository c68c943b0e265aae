// The game's [GameTest] classes that need no scene, run through the embedded runtime: the
// preferences in memory and a resource manager listing the build's enciphered tables (plus one
// table that does not decipher), as the player's resources would.
#include "Platform/UIKit/UserDefaults.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/ExportGenerated/PlayerPrefsBindings.h"
#include "TestSupport/LogCapture.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "TestSupport/MonoTestRuntime.h"
#include "TestSupport/TestObjects.h"

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/reflection.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The store refuses string writes while this is set, as a full disk would.
bool g_RefuseGamePreferenceWrites = false;

MonoBoolean RefusingTrySetString(MonoString* key, MonoString* value)
{
    if (g_RefuseGamePreferenceWrites)
        return 0;
    for (const ScriptingInternalCall& call : GetPlayerPrefsInternalCalls())
        if (std::string(call.name) == "TovakEngine.PlayerPrefs::TrySetSetString")
            return reinterpret_cast<MonoBoolean (*)(MonoString*, MonoString*)>(const_cast<void*>(call.function))(key,
                                                                                                              value);
    return 0;
}
const MonoTestRuntime::InternalCall s_RefusingTrySetString("TovakEngine.PlayerPrefs::TrySetSetString",
                                                           reinterpret_cast<const void*>(&RefusingTrySetString));

std::string ReadGameManagedFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GameManagedTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        ASSERT_EQ(runtime.Error(), "");
        ASSERT_NE(runtime.Game(), nullptr) << runtime.GameError();
        std::string error;
        m_Tests = runtime.Assembly("GameTests.dll", error);
        ASSERT_NE(m_Tests, nullptr) << error;
        EnsureObjectModelInitialized();
        SetStandardUserDefaultsPath(std::string());
        UserDefaults& defaults = GetStandardUserDefaults();
        for (const std::string& key : defaults.GetAllKeys())
            defaults.Remove(key);

        m_Manager = NewTestObject<ResourceManager>();
        SetManagerInContext(kResourceManager, m_Manager);
        const std::filesystem::path tables = TovakTestPaths::GameTablesDir();
        const std::string prefix = ReadGameManagedFile(tables / "resources-prefix");
        for (const auto& item : std::filesystem::directory_iterator(tables))
            if (item.path().extension() == ".txt")
                AddTable(prefix, item.path().stem().string(), ReadGameManagedFile(item.path()));
        // A table of a language the game has no texts for, damaged.
        AddTable(prefix, "UiTextFrench", "bm90IGEgdGFibGU=");
        // Text assets get their managed wrappers, as the scripting manager's table gives them.
        m_VTables.assign(TextAsset::GetClassIDStatic() + 1, nullptr);
        m_VTables[TextAsset::GetClassIDStatic()] = mono_class_vtable(runtime.Domain(), runtime.FindClass("TextAsset"));
        PublishScriptingVTableTable(m_VTables.data(), m_VTables.size());
    }

    void TearDown() override
    {
        PublishScriptingVTableTable(nullptr, 0);
        SetManagerInContext(kResourceManager, nullptr);
        if (m_Manager != nullptr)
            DestroySingleObject(m_Manager);
        for (TextAsset* asset : m_Tables)
            DestroySingleObject(asset);
    }

    void AddTable(const std::string& prefix, const std::string& name, const std::string& text)
    {
        auto* asset = NewTestObject<TextAsset>();
        asset->SetName(name.c_str());
        asset->SetScript(text, true);
        m_Tables.push_back(asset);
        std::string key = prefix + name;
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        m_Manager->GetContainer().emplace(key, PPtr<Object>(asset));
    }

    // Runs the class's [GameTest] methods in declaration order; one failure per raising method.
    void RunGameTests(const char* className)
    {
        MonoClass* tests = mono_class_from_name(m_Tests, "", className);
        ASSERT_NE(tests, nullptr) << className;
        MonoClass* attribute = mono_class_from_name(m_Tests, "", "GameTestAttribute");
        ASSERT_NE(attribute, nullptr);
        int run = 0;
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(tests, &iterator))
        {
            MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(method);
            const bool marked = attributes != nullptr && mono_custom_attrs_has_attr(attributes, attribute);
            if (attributes != nullptr)
                mono_custom_attrs_free(attributes);
            if (!marked)
                continue;
            ++run;
            MonoObject* exception = nullptr;
            mono_runtime_invoke(method, nullptr, nullptr, &exception);
            if (exception != nullptr)
            {
                // The message alone: the runtime cannot always build the stack text of an
                // exception from an assembly loaded from memory.
                MonoClass* type = mono_object_get_class(exception);
                MonoProperty* message = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
                MonoObject* inner = nullptr;
                auto* text = reinterpret_cast<MonoString*>(
                    message != nullptr ? mono_property_get_value(message, exception, nullptr, &inner) : nullptr);
                char* raw = text != nullptr ? mono_string_to_utf8(text) : nullptr;
                ADD_FAILURE() << className << "." << mono_method_get_name(method) << ": " << mono_class_get_name(type)
                              << ": " << (raw ? raw : "?");
                if (raw != nullptr)
                    mono_free(raw);
            }
        }
        EXPECT_GT(run, 0) << className << " has no [GameTest] methods";
    }

    // Calls a static member of the game assembly; fails on an exception.
    MonoObject* CallGame(const std::string& description, std::vector<void*> arguments)
    {
        MonoMethod* method = MonoTestRuntime::Get().FindGameMethod(description);
        EXPECT_NE(method, nullptr) << description;
        if (method == nullptr)
            return nullptr;
        MonoObject* exception = nullptr;
        MonoObject* result =
            mono_runtime_invoke(method, nullptr, arguments.empty() ? nullptr : arguments.data(), &exception);
        EXPECT_EQ(exception, nullptr) << description;
        return result;
    }
    static std::string Utf8(MonoObject* text)
    {
        return text != nullptr ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(text)) : "<null>";
    }
    static MonoString* Text(const char* text) { return mono_string_new(MonoTestRuntime::Get().Domain(), text); }

    MonoImage* m_Tests = nullptr;
    ResourceManager* m_Manager = nullptr;
    std::vector<TextAsset*> m_Tables;
    std::vector<MonoVTable*> m_VTables;
};
} // namespace

TEST_F(GameManagedTests, SaveDataTests)
{
    RunGameTests("SaveDataTests");
}

TEST_F(GameManagedTests, TextTableTests)
{
    RunGameTests("TextTableTests");
}

TEST_F(GameManagedTests, AssetLoaderTests)
{
    RunGameTests("AssetLoaderTests");
}

TEST_F(GameManagedTests, GameTableTests)
{
    RunGameTests("GameTableTests");
}

TEST_F(GameManagedTests, GameDataTests)
{
    RunGameTests("GameDataTests");
}

// A save the store refuses is logged once and leaves the earlier save as it was.
TEST_F(GameManagedTests, ARefusedSaveKeepsTheEarlierSave)
{
    int slot = 6;
    CallGame("SaveData:SelectSlot(int)", {&slot});
    CallGame("SaveData:SetString(SaveEntry,string,string)", {nullptr, Text("first"), Text("")});
    CallGame("SaveData:Save()", {});
    MonoString* key = reinterpret_cast<MonoString*>(CallGame("SaveData:SlotKey(int)", {&slot}));
    MonoMethod* get = MonoTestRuntime::Get().FindMethod("TovakEngine.PlayerPrefs:GetString(string,string)");
    ASSERT_NE(get, nullptr);
    auto stored = [&] {
        void* args[] = {key, Text("")};
        return Utf8(mono_runtime_invoke(get, nullptr, args, nullptr));
    };
    const std::string before = stored();
    ASSERT_FALSE(before.empty());

    CallGame("SaveData:SetString(SaveEntry,string,string)", {nullptr, Text("second"), Text("")});
    {
        LogCapture log;
        g_RefuseGamePreferenceWrites = true;
        CallGame("SaveData:Save()", {});
        g_RefuseGamePreferenceWrites = false;
        EXPECT_EQ(log.CountInConsole("SaveData: the saved game could not be stored"), 1) << log.Console();
    }
    EXPECT_EQ(stored(), before);
    CallGame("SaveData:SelectSlot(int)", {&slot});
    MonoMethod* write = MonoTestRuntime::Get().FindGameMethod("SaveData:WriteEntry(SaveEntry)");
    MonoClass* saveData = mono_class_from_name(MonoTestRuntime::Get().Game(), "", "SaveData");
    MonoClassField* rootField = mono_class_get_field_from_name(saveData, "root");
    MonoObject* root = nullptr;
    mono_field_static_get_value(mono_class_vtable(MonoTestRuntime::Get().Domain(), saveData), rootField, &root);
    void* args[] = {root};
    EXPECT_EQ(Utf8(mono_runtime_invoke(write, nullptr, args, nullptr)), "/1/\nfirst/0/\n");
}

// Every reader of the tables logs the one table-error line once for a table that does not decipher
// and once for a missing text table.
TEST_F(GameManagedTests, ATableThatDoesNotDecipherIsLoggedOnce)
{
    for (int language : {3, 5})
    {
        SCOPED_TRACE(language);
        LogCapture log;
        CallGame("UIText:Load(TextLanguage)", {&language});
        EXPECT_EQ(log.CountInConsole("Game tables: a table could not be deciphered"), 1) << log.Console();
    }
}
