// The preferences and layer-mask internal calls, and the registration tables of the resource
// classes, through the engine assembly's own managed classes.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <climits>
#include <string>
#include <vector>

#include "Platform/UIKit/UserDefaults.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/ExportGenerated/AssetBundleBindings.h"
#include "Runtime/ExportGenerated/AssetBundleCreateRequestBindings.h"
#include "Runtime/ExportGenerated/LayerMaskBindings.h"
#include "Runtime/ExportGenerated/PlayerPrefsBindings.h"
#include "Runtime/ExportGenerated/ResourcesBindings.h"
#include "Runtime/ExportGenerated/ScriptableObjectBindings.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
// Fixture that calls static managed members through Call() and turns the boxed results into C++
// values. The small wrappers GetInt, GetFloat, GetString and HasKey sit on top of it, so a test
// reads as a list of stored and expected values.
class PlayerPrefsLayerMaskBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no case runs against a
        // runtime that failed to start.
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        // In memory only, emptied for each case.
        SetStandardUserDefaultsPath(std::string());
        // The standard defaults are one object shared by the cases, so keys left by an earlier
        // case would otherwise show up in HasKey and GetAllKeys.
        UserDefaults& defaults = GetStandardUserDefaults();
        for (const std::string& key : defaults.GetAllKeys())
            defaults.Remove(key);
    }

    // Calls a static member of the engine assembly by its full description; fails on an exception.
    MonoObject* Call(const std::string& description, std::vector<void*> arguments)
    {
        // The description includes the parameter types, which picks one overload: GetInt(string)
        // and GetInt(string,int) are different methods here.
        MonoMethod* method = MonoTestRuntime::Get().FindMethod(description);
        EXPECT_NE(method, nullptr) << description;
        if (method == nullptr)
            return nullptr;
        MonoObject* exception = nullptr;
        // Mono takes an array of pointers: a reference argument is the object pointer itself, a
        // value type is the address of its data. That is why strings go in directly and numbers as
        // &value. The receiver is null because the members are static.
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments.empty() ? nullptr : arguments.data(),
                                                 &exception);
        // An exception is reported here and the call then yields a null result, which the
        // converters below map to a marker value instead of dereferencing it.
        EXPECT_EQ(exception, nullptr) << description;
        return result;
    }
    // INT_MIN stands for "no object" and differs from the integers the tests expect, so a missing
    // result cannot pass as a default such as 0, 7 or -1.
    int Int(MonoObject* boxed) { return boxed != nullptr ? *static_cast<int*>(mono_object_unbox(boxed)) : INT_MIN; }
    float Float(MonoObject* boxed) { return boxed != nullptr ? *static_cast<float*>(mono_object_unbox(boxed)) : -1e9f; }
    // A null result counts as false. The failure behind it has already been recorded by Call(), so
    // an EXPECT_FALSE on top of it does not hide anything.
    bool Bool(MonoObject* boxed) { return boxed != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(boxed)); }
    // A managed null string becomes the text "<null>", which keeps it apart from an empty string;
    // several expectations depend on that difference.
    std::string Text(MonoObject* string)
    {
        return string != nullptr ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(string)) : "<null>";
    }
    // Null text passes a managed null, which is how the tests reach the null key, null default and
    // null name cases.
    MonoString* String(const char* text) { return text != nullptr ? CreateScriptingString(text) : nullptr; }

    // The address of the by-value parameter fallback is handed to Mono; it stays valid because the
    // invoke finishes before this function returns.
    int GetInt(const char* key, int fallback)
    {
        return Int(Call("TovakEngine.PlayerPrefs:GetInt(string,int)", {String(key), &fallback}));
    }
    float GetFloat(const char* key, float fallback)
    {
        return Float(Call("TovakEngine.PlayerPrefs:GetFloat(string,single)", {String(key), &fallback}));
    }
    std::string GetString(const char* key, const char* fallback)
    {
        return Text(Call("TovakEngine.PlayerPrefs:GetString(string,string)", {String(key), String(fallback)}));
    }
    bool HasKey(const char* key) { return Bool(Call("TovakEngine.PlayerPrefs:HasKey(string)", {String(key)})); }
};

// Set equality works in both directions: a managed extern without a table entry fails, and so does
// a table entry that no extern declares.
TEST_F(PlayerPrefsLayerMaskBindings, TablesMatchTheManagedExterns)
{
    EXPECT_EQ(RegisteredInternalCallNames(GetPlayerPrefsInternalCalls()), ExternMembersOf({"PlayerPrefs"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetLayerMaskInternalCalls()), ExternMembersOf({"LayerMask"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetScriptableObjectInternalCalls()), ExternMembersOf({"ScriptableObject"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetResourcesInternalCalls()), ExternMembersOf({"Resources"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetAssetBundleCreateRequestInternalCalls()),
              ExternMembersOf({"AssetBundleCreateRequest"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetAssetBundleInternalCalls()), ExternMembersOf({"AssetBundle"}));
    EXPECT_TRUE(RegisteredInternalCallNames(GetPlayerPrefsInternalCalls()).count("TovakEngine.PlayerPrefs::TrySetSetString"));
}

// Each typed read accepts only what its own setter wrote.
TEST_F(PlayerPrefsLayerMaskBindings, TypedReadsGiveTheDefaultForAnotherKind)
{
    float two = 2.5f;
    int three = 3;
    Call("TovakEngine.PlayerPrefs:SetFloat(string,single)", {String("f"), &two});
    Call("TovakEngine.PlayerPrefs:SetInt(string,int)", {String("i"), &three});
    Call("TovakEngine.PlayerPrefs:SetString(string,string)", {String("s"), String("text")});
    Call("TovakEngine.PlayerPrefs:SetString(string,string)", {String("empty"), String("")});
    Call("TovakEngine.PlayerPrefs:SetString(string,string)", {String("nullValue"), nullptr});

    // One row per key, with the answers expected when the reads are given the defaults 7, 1.5 and
    // "abc". For "f", which holds 2.5, the integer read must give 7 and not a converted 2, and the
    // text read must give "abc".
    struct Case
    {
        const char* key;
        int asInt;
        float asFloat;
        const char* asString;
        bool has;
    };
    const Case cases[] = {
        {"f", 7, 2.5f, "abc", true},
        {"i", 3, 1.5f, "abc", true},
        {"s", 7, 1.5f, "text", true},
        {"empty", 7, 1.5f, "", true},
        {"nullValue", 7, 1.5f, "", true},
        {"missing", 7, 1.5f, "abc", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GetInt(c.key, 7), c.asInt);
        EXPECT_FLOAT_EQ(GetFloat(c.key, 1.5f), c.asFloat);
        // For "empty" and "nullValue" the expected text is "" and not the default "abc": the key
        // exists, and a null value was stored as empty text.
        EXPECT_EQ(GetString(c.key, "abc"), c.asString);
        EXPECT_EQ(HasKey(c.key), c.has);
    }
    // Key-only getters and a null default.
    EXPECT_EQ(Int(Call("TovakEngine.PlayerPrefs:GetInt(string)", {String("missing")})), 0);
    EXPECT_FLOAT_EQ(Float(Call("TovakEngine.PlayerPrefs:GetFloat(string)", {String("missing")})), 0.0f);
    EXPECT_EQ(Text(Call("TovakEngine.PlayerPrefs:GetString(string)", {String("missing")})), "");
    // Even with a null default the script receives an empty string; a managed null would appear
    // here as "<null>".
    EXPECT_EQ(GetString("missing", nullptr), "");
    // A null key is the empty key.
    Call("TovakEngine.PlayerPrefs:SetInt(string,int)", {nullptr, &three});
    // The default of 0 differs from the stored 3, so the read really found the value that was
    // written under the null key.
    EXPECT_EQ(GetInt("", 0), 3);
}

TEST_F(PlayerPrefsLayerMaskBindings, DeletesReachKeysOfOtherWriters)
{
    int one = 1;
    Call("TovakEngine.PlayerPrefs:SetInt(string,int)", {String("k"), &one});
    Call("TovakEngine.PlayerPrefs:DeleteKey(string)", {String("k")});
    EXPECT_FALSE(HasKey("k"));
    // Deleting an absent key must pass without an exception; Call() would report one.
    Call("TovakEngine.PlayerPrefs:DeleteKey(string)", {String("never there")});

    // Written straight into the store, not in UTF-8: read back with replacement characters.
    GetStandardUserDefaults().SetString("foreign", "caf\xE9");
    // E9 opens a three-byte UTF-8 sequence, but the text ends there. The lone byte is replaced by
    // U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(GetString("foreign", "abc"), "caf\xEF\xBF\xBD");
    Call("TovakEngine.PlayerPrefs:SetInt(string,int)", {String("mine"), &one});
    // The empty argument list makes Call() pass a null argument array, as the method has no
    // parameters.
    Call("TovakEngine.PlayerPrefs:DeleteAll()", {});
    EXPECT_FALSE(HasKey("foreign"));
    EXPECT_FALSE(HasKey("mine"));
    // Asks the store itself, so that keys which the managed HasKey was not asked about would be
    // noticed too.
    EXPECT_TRUE(GetStandardUserDefaults().GetAllKeys().empty());
    // Without a file nothing is kept, and that is no error for the script.
    Call("TovakEngine.PlayerPrefs:Save()", {});
}

TEST_F(PlayerPrefsLayerMaskBindings, LayerNamesAndMaskConversions)
{
    // Registration comes first because the lookups below expect layer 0 to carry the name
    // "Default". The log capture starts after it and so counts messages from the lookups alone.
    RegisterDefaultTagsAndLayerMasks();
    LogCapture log;
    auto layerToName = [&](int layer) { return Text(Call("TovakEngine.LayerMask:LayerToName(int)", {&layer})); };
    EXPECT_EQ(layerToName(0), "Default");
    // 31 is the last valid index and has no name: an empty answer without a log message. Index 32
    // gives the same empty answer but counts as out of bounds.
    EXPECT_EQ(layerToName(31), "");
    EXPECT_EQ(log.Count(), 0u);
    for (int outside : {32, -1, INT_MIN})
        EXPECT_EQ(layerToName(outside), "") << outside;
    // One message for each of 32, -1 and INT_MIN. The count of zero before the loop shows that
    // none of the three came from the valid indices.
    EXPECT_EQ(log.Count("Layer index out of bounds"), 3u);

    auto nameToLayer = [&](const char* name) {
        return Int(Call("TovakEngine.LayerMask:NameToLayer(string)", {String(name)}));
    };
    EXPECT_EQ(nameToLayer("Default"), 0);
    // Names are matched with case, so "default" is as unknown as a name that was never registered.
    // Unknown and null names both answer -1 without raising.
    EXPECT_EQ(nameToLayer("default"), -1);
    EXPECT_EQ(nameToLayer("No Such Layer"), -1);
    EXPECT_EQ(nameToLayer(nullptr), -1);

    // Mask bits must survive int to LayerMask and back unchanged, including the sign bit (-1,
    // INT_MIN) and a mixed pattern.
    for (int value : {0, 1, -1, INT_MIN, INT_MAX, 0x55AA55AA})
    {
        MonoObject* mask = Call("TovakEngine.LayerMask:op_Implicit(int)", {&value});
        ASSERT_NE(mask, nullptr);
        // The operator takes the LayerMask struct by value, so Mono wants a pointer to its data.
        // mono_object_unbox gives just that from the boxed result of the first conversion.
        EXPECT_EQ(Int(Call("TovakEngine.LayerMask:op_Implicit(TovakEngine.LayerMask)", {mono_object_unbox(mask)})),
                  value);
    }
}
} // namespace
