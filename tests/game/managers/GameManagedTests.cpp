// The game's [GameTest] classes that need no scene, run through the embedded runtime: the
// preferences in memory and a resource manager listing the build's enciphered tables (plus one
// table that does not decipher), as the player's resources would.
#include "Platform/UIKit/UserDefaults.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/ExportGenerated/PlayerPrefsBindings.h"
#include "TestSupport/LogCapture.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "TestSupport/MonoTestRuntime.h"
#include "TestSupport/TestObjects.h"
#include "tests/TestSupport/GameTableResources.h"

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/reflection.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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

        m_Resources = std::make_unique<GameTableResources>();
        // A table of a language the game has no texts for, damaged.
        m_Resources->Add("UiTextFrench", "bm90IGEgdGFibGU=");
    }

    void TearDown() override { m_Resources.reset(); }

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
            if (!MethodHasAttribute(method, attribute))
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

    // A static bool method of the game tests without arguments: true only when it returned true
    // without an exception.
    bool CallTrueTest(const char* className, const char* methodName)
    {
        MonoClass* tests = mono_class_from_name(m_Tests, "", className);
        MonoMethod* method = tests != nullptr ? mono_class_get_method_from_name(tests, methodName, 0) : nullptr;
        EXPECT_NE(method, nullptr) << className << "." << methodName;
        if (method == nullptr)
            return false;
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, nullptr, &exception);
        EXPECT_EQ(exception, nullptr) << className << "." << methodName;
        return exception == nullptr && result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result));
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

    // A public static method of the game tests' class, called through the engine's invocation,
    // which logs an exception that leaves it; the exception, or null.
    MonoObject* CallTestsLoggingException(const char* className, const char* methodName)
    {
        MonoClass* tests = mono_class_from_name(m_Tests, "", className);
        MonoMethod* method = tests != nullptr ? mono_class_get_method_from_name(tests, methodName, 0) : nullptr;
        EXPECT_NE(method, nullptr) << className << "." << methodName;
        if (method == nullptr)
            return nullptr;
        MonoObject* exception = nullptr;
        CallStaticScriptingMethodLogException(method, nullptr, &exception);
        return exception;
    }

    MonoImage* m_Tests = nullptr;
    std::unique_ptr<GameTableResources> m_Resources;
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

// A slot whose stored text does not decipher shows as free, but before a new game can overwrite
// it the text is kept under the slot's key with ".damaged", with one line naming the slot (the
// same text is not kept or logged again); the new game's save leaves the kept text alone.
TEST_F(GameManagedTests, ASlotThatDoesNotDecipherIsKeptBeforeANewGameOverwritesIt)
{
    UserDefaults& defaults = GetStandardUserDefaults();
    const auto stored = [&](const std::string& key) {
        UserDefaultsValue value;
        return defaults.GetValue(key, value) ? value.stringValue : std::string("(none)");
    };
    int slot = 3;
    // Not Base64; Base64 of no whole cipher block.
    for (const std::string damaged : {"not base64!!", "QUJD"})
    {
        SCOPED_TRACE(damaged);
        defaults.SetString("castle.save.3", damaged);
        defaults.Remove("castle.save.3.damaged");
        LogCapture log;
        CallGame("SaveData:SelectSlot(int)", {&slot});
        CallGame("SaveData:SelectSlot(int)", {&slot});
        EXPECT_EQ(log.CountInConsole("SaveData: the save of slot 3 could not be read; it shows as free and its stored "
                                     "text is kept under castle.save.3.damaged"),
                  1)
            << log.Console();
        EXPECT_EQ(stored("castle.save.3.damaged"), damaged);
        MonoMethod* write = MonoTestRuntime::Get().FindGameMethod("SaveData:WriteEntry(SaveEntry)");
        MonoClass* saveData = mono_class_from_name(MonoTestRuntime::Get().Game(), "", "SaveData");
        MonoObject* root = nullptr;
        mono_field_static_get_value(mono_class_vtable(MonoTestRuntime::Get().Domain(), saveData),
                                    mono_class_get_field_from_name(saveData, "root"), &root);
        void* args[] = {root};
        EXPECT_EQ(Utf8(mono_runtime_invoke(write, nullptr, args, nullptr)), "/0/\n") << "the slot shows as free";

        CallGame("SaveData:SetString(SaveEntry,string,string)", {nullptr, Text("fresh"), Text("")});
        CallGame("SaveData:Save()", {});
        EXPECT_NE(stored("castle.save.3"), damaged);
        EXPECT_EQ(stored("castle.save.3.damaged"), damaged);
        EXPECT_EQ(log.CountInConsole("SaveData:"), 1) << log.Console();
    }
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

// An exception that ends the data load is not swallowed: it reaches the engine's log as one
// exception entry with its type, message and the script stack.
TEST_F(GameManagedTests, AnExceptionThatEndsTheDataLoadReachesTheLog)
{
    // The engine's stack-trace utility, as the scripting manager hands it to the log.
    CommonScriptingClasses common;
    common.extractStringFromExceptionInternal = MonoTestRuntime::Get().FindMethod(
        "TovakEngine.StackTraceUtility:ExtractStringFromExceptionInternal(object,string&,string&)");
    common.postprocessStacktrace =
        MonoTestRuntime::Get().FindMethod("TovakEngine.StackTraceUtility:PostprocessStacktrace(string,bool)");
    ASSERT_NE(common.extractStringFromExceptionInternal, nullptr);
    ASSERT_NE(common.postprocessStacktrace, nullptr);
    SetCommonScriptingClassesPtr(&common);
    LogCapture log;
    EXPECT_NE(CallTestsLoggingException("GameDataTests", "LoadAllOverAMissingTable"), nullptr);
    SetCommonScriptingClassesPtr(nullptr);
    int exceptions = 0;
    for (const LogCapture::Report& report : log.Reports())
        if (report.type == kLogTypeException)
        {
            ++exceptions;
            EXPECT_EQ(report.message.rfind("NullReferenceException: The game table NoSuchTable is missing", 0), 0u)
                << report.message;
            EXPECT_NE(report.stackTrace.find("GameData.LoadAll"), std::string::npos) << report.stackTrace;
        }
    EXPECT_EQ(exceptions, 1) << log.Console();
}

// A table that does not decipher during the load is logged once, and the load goes on.
TEST_F(GameManagedTests, ADamagedTableDuringTheLoadIsLoggedOnce)
{
    LogCapture log;
    EXPECT_EQ(CallTestsLoggingException("GameDataTests", "LoadAllOverADamagedTable"), nullptr);
    EXPECT_EQ(log.CountInConsole("Game tables: a table could not be deciphered"), 1) << log.Console();
}

TEST_F(GameManagedTests, TroopTableTests)
{
    RunGameTests("TroopTableTests");
}

TEST_F(GameManagedTests, DictionaryTableTests)
{
    RunGameTests("DictionaryTableTests");
}

// A territory skill table that does not decipher: logged once, and the defaults after it are not read.
TEST_F(GameManagedTests, ADamagedTerritorySkillTableIsLoggedOnce)
{
    m_Resources->Add("TroopSkills", "bm90IGEgdGFibGU=");
    LogCapture log;
    EXPECT_TRUE(CallTrueTest("TroopTableTests", "ADamagedSkillTableStopsTheStaticLoad"));
    EXPECT_EQ(log.CountInConsole("Game tables: a table could not be deciphered"), 1) << log.Console();
}

// Trap and prop tables that do not decipher: one line each, and both keep what they held.
TEST_F(GameManagedTests, DamagedTrapAndPropTablesAreLoggedAndKeepTheirRows)
{
    m_Resources->Add("trap_table", "bm90IGEgdGFibGU=");
    m_Resources->Add("prop_table", "bm90IGEgdGFibGU=");
    LogCapture log;
    EXPECT_TRUE(CallTrueTest("BoobyTrapTests", "DamagedTablesKeepTheSettingsAndTheRows"));
    EXPECT_EQ(log.CountInConsole("Game tables: a table could not be deciphered"), 2) << log.Console();
}

// Saved values that would break the territory's later rules are refused, one line each naming it.
TEST_F(GameManagedTests, OutOfRangeTerritoryValuesAreLoggedOnce)
{
    LogCapture log;
    EXPECT_EQ(CallTestsLoggingException("TroopTableTests", "RestoreAnOutOfRangeLevelAndTarget"), nullptr);
    EXPECT_EQ(log.CountInConsole("troops: the saved level of Post 5 is out of range; the loaded value stays"), 1)
        << log.Console();
    EXPECT_EQ(log.CountInConsole("troops: the saved dispatchTargetIndex of Post 5 is out of range; no dispatch runs"), 1)
        << log.Console();
}

TEST_F(GameManagedTests, WebRequesterTests)
{
    RunGameTests("WebRequesterTests");
}

TEST_F(GameManagedTests, HomeStateTests)
{
    RunGameTests("HomeStateTests");
}

TEST_F(GameManagedTests, ProfileTests)
{
    RunGameTests("ProfileTests");
}

// Experience that is no finite number is refused with one line naming it.
TEST_F(GameManagedTests, NonFiniteExperienceIsLoggedOnce)
{
    LogCapture log;
    EXPECT_TRUE(CallTrueTest("ProfileTests", "ANonFiniteAmountIsRefused"));
    EXPECT_EQ(log.CountInConsole("GameData: experience that is no finite number is refused: NaN"), 1) << log.Console();
}

TEST_F(GameManagedTests, MessageLogTests)
{
    RunGameTests("MessageLogTests");
}

TEST_F(GameManagedTests, CalendarTests)
{
    RunGameTests("CalendarTests");
}

TEST_F(GameManagedTests, TroopActivityTests)
{
    RunGameTests("TroopActivityTests");
}

TEST_F(GameManagedTests, StageProgressTests)
{
    RunGameTests("StageProgressTests");
}

// Saved progress that would leave the stage walk stuck or the start-up failing: one line each.
TEST_F(GameManagedTests, DamagedStageProgressIsLoggedOnceEach)
{
    LogCapture log;
    EXPECT_TRUE(CallTrueTest("StageProgressTests", "DamagedSavesRestoreIdle"));
    EXPECT_EQ(log.CountInConsole("stages: the saved progress is out of range; no stage runs: "), 4) << log.Console();
}

TEST_F(GameManagedTests, BalanceTests)
{
    RunGameTests("BalanceTests");
}

// A balance table that does not decipher: logged once, every default kept, the index table unread.
TEST_F(GameManagedTests, ADamagedBalanceTableIsLoggedOnce)
{
    m_Resources->Add("Balance", "bm90IGEgdGFibGU=");
    LogCapture log;
    EXPECT_TRUE(CallTrueTest("BalanceTests", "ADamagedTableLeavesTheDefaults"));
    EXPECT_EQ(log.CountInConsole("Game tables: a table could not be deciphered"), 1) << log.Console();
    // The calendar reads its day length from the same table.
    EXPECT_TRUE(CallTrueTest("CalendarTests", "ADamagedTableKeepsTheDayLength"));
    EXPECT_EQ(log.CountInConsole("Game tables: a table could not be deciphered"), 2) << log.Console();
}

TEST_F(GameManagedTests, PartCatalogTests)
{
    RunGameTests("PartCatalogTests");
}

TEST_F(GameManagedTests, ItemTableTests)
{
    RunGameTests("ItemTableTests");
}

// Saved items the catalogue cannot rebuild are skipped, one line each naming the entry; a saved
// count past the entries present reads only those.
TEST_F(GameManagedTests, DamagedSavedItemsAreSkippedWithALine)
{
    LogCapture log;
    EXPECT_TRUE(CallTrueTest("ItemTableTests", "DamagedEntriesAreSkipped"));
    EXPECT_EQ(log.CountInConsole("items: saved entry 2 (kind 0, id 999) names no catalogue part; skipped"), 1)
        << log.Console();
    EXPECT_EQ(log.CountInConsole("items: saved entry 3 (kind 5, id 100) names no catalogue part; skipped"), 1)
        << log.Console();
    EXPECT_EQ(log.CountInConsole("names no catalogue part"), 2) << log.Console();
}

TEST_F(GameManagedTests, SkillTableTests)
{
    RunGameTests("SkillTableTests");
}
