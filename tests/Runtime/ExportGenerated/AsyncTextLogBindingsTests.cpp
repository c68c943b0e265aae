// The asynchronous-operation, text-asset and console-writer internal calls through the engine
// assembly's own managed classes.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/ExportGenerated/AsyncOperationBindings.h"
#include "Runtime/ExportGenerated/LogWriterBindings.h"
#include "Runtime/ExportGenerated/TextAssetBindings.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/TextAsset.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "tests/TestSupport/TestObjects.h"

namespace
{
// Runs the engine assembly's methods through the Mono runtime and compares what they return with
// the native state behind them. A test creates the native object in C++, stores its pointer in the
// fields of a managed handle or wrapper, and reads it back through the managed accessors. The
// fixture's Invoke reports the class name of a raised exception, so a normal return and a managed
// failure can be told apart. CountedOperation gives fixed answers and reports its own destruction
// through a bool owned by the test, which has to outlive it.
class CountedOperation : public AsyncOperation
{
public:
    explicit CountedOperation(bool* deleted) : m_Deleted(deleted) {}
    ~CountedOperation() override { *m_Deleted = true; }
    bool IsDone() override { return true; }
    float GetProgress() override { return 0.25f; }

private:
    bool* m_Deleted;
};

class AsyncTextLogBindings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(MonoTestRuntime::Get().Error(), ""); }

    // Invokes a method of the engine class; the raised exception's class name goes to raised.
    MonoObject* Invoke(const char* className, const char* method, MonoObject* self, void** args,
                       std::string& raised)
    {
        MonoClass* klass = MonoTestRuntime::Get().FindClass(className);
        // The count of -1 matches any number of parameters, so the name alone picks the method; an
        // overloaded name would be ambiguous here.
        MonoMethod* target = klass != nullptr ? mono_class_get_method_from_name(klass, method, -1) : nullptr;
        EXPECT_NE(target, nullptr) << method;
        if (target == nullptr)
            return nullptr;
        MonoObject* exception = nullptr;
        // With an exception slot given, a managed exception is stored there instead of going
        // unhandled. Value-type results come back boxed, which is why callers unbox them, while
        // strings and arrays are the returned object itself.
        MonoObject* result = mono_runtime_invoke(target, self, args, &exception);
        // Overwritten on each completed call, with an empty string for success, so a check of
        // raised speaks only of the latest Invoke.
        raised = exception != nullptr ? mono_class_get_name(mono_object_get_class(exception)) : "";
        return result;
    }
};

TEST_F(AsyncTextLogBindings, TablesMatchTheManagedExterns)
{
    // Set equality works both ways: an extern without a native body fails, and so does a
    // registered name that no managed class declares.
    EXPECT_EQ(RegisteredInternalCallNames(GetAsyncOperationInternalCalls()), ExternMembersOf({"AsyncOperation"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetTextAssetInternalCalls()), ExternMembersOf({"TextAsset"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetLogWriterInternalCalls()), ExternMembersOf({"TovakLogWriter"}));
}

TEST_F(AsyncTextLogBindings, AnOperationOutlivesItsCreatorAndDiesWithItsLastHandle)
{
    bool deleted = false;
    // The creator's reference comes with the object. The count goes from 1 to 2 with Retain, back
    // to 1 with the creator's Release, and to 0 in InternalDestroy.
    CountedOperation* operation = new CountedOperation(&deleted);
    operation->Retain(); // the handle's reference
    // mono_object_new allocates without running a constructor, so the pointer field has to be
    // filled in by hand.
    MonoObject* handle = mono_object_new(MonoTestRuntime::Get().Domain(), MonoTestRuntime::Get().FindClass("AsyncOperation"));
    ASSERT_NE(handle, nullptr);
    // The field holds a bare address that is read back as an AsyncOperation, so the conversion to
    // the base type happens before storing. mono_field_set_value wants the address of the value,
    // hence &raw.
    AsyncOperation* raw = operation;
    mono_field_set_value(handle, mono_class_get_field_from_name(mono_object_get_class(handle), "m_Ptr"), &raw);
    EXPECT_EQ(GetManagedAsyncOperationPointer(handle), operation);

    operation->Release(); // the creator is done with it
    std::string raised;
    MonoObject* done = Invoke("AsyncOperation", "get_isDone", handle, nullptr, raised);
    // Stops the test before the unboxing, since a call that raised has no result object to unbox.
    ASSERT_EQ(raised, "");
    EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(done)));
    MonoObject* progress = Invoke("AsyncOperation", "get_progress", handle, nullptr, raised);
    EXPECT_FLOAT_EQ(*static_cast<float*>(mono_object_unbox(progress)), 0.25f);

    // The base priority is 0 and setting it changes nothing.
    int value = 7;
    // Value-type arguments are passed to mono_runtime_invoke as pointers to the value.
    void* args[] = {&value};
    Invoke("AsyncOperation", "set_priority", handle, args, raised);
    MonoObject* priority = Invoke("AsyncOperation", "get_priority", handle, nullptr, raised);
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(priority)), 0);

    // Gives up the last reference, so the destructor sets the flag at once, and the handle's
    // pointer must be cleared with it.
    Invoke("AsyncOperation", "InternalDestroy", handle, nullptr, raised);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(GetManagedAsyncOperationPointer(handle), nullptr);
    // A second destroy is harmless; any other use raises instead of touching freed memory.
    Invoke("AsyncOperation", "InternalDestroy", handle, nullptr, raised);
    EXPECT_EQ(raised, "");
    for (const char* accessor : {"get_isDone", "get_progress", "get_priority"})
    {
        Invoke("AsyncOperation", accessor, handle, nullptr, raised);
        EXPECT_EQ(raised, "NullReferenceException") << accessor;
    }
}

TEST_F(AsyncTextLogBindings, TextEndsAtTheFirstZeroAndBytesKeepEverything)
{
    EnsureObjectModelInitialized();
    TextAsset* asset = NewTestObject<TextAsset>();
    // The explicit length of 5 keeps the embedded zero; built from the literal alone, the view
    // would end after "ab". The bytes are a, b, 0, c, d, so index 3 below is 'c'.
    asset->SetScript(std::string_view("ab\0cd", 5), true);
    MonoObject* wrapper =
        mono_object_new(MonoTestRuntime::Get().Domain(), MonoTestRuntime::Get().FindClass("TextAsset"));
    SetScriptingWrapperFields(wrapper, asset->GetInstanceID(), asset);

    std::string raised;
    MonoObject* text = Invoke("TextAsset", "get_text", wrapper, nullptr, raised);
    ASSERT_EQ(raised, "");
    EXPECT_EQ(ScriptingStringToUTF8(reinterpret_cast<MonoString*>(text)), "ab");
    MonoArray* bytes = reinterpret_cast<MonoArray*>(Invoke("TextAsset", "get_bytes", wrapper, nullptr, raised));
    ASSERT_EQ(mono_array_length(bytes), 5u);
    EXPECT_EQ(mono_array_get(bytes, char, 3), 'c');

    // Empty content has to give an array of length 0, not a null reference.
    asset->SetScript(std::string_view(), true);
    bytes = reinterpret_cast<MonoArray*>(Invoke("TextAsset", "get_bytes", wrapper, nullptr, raised));
    EXPECT_EQ(mono_array_length(bytes), 0u);

    // The wrapper is not the object's own, so destruction cannot clear its cached pointer; it is
    // left as the engine leaves its wrappers: the ID of a dead object and no pointer.
    const int instanceID = asset->GetInstanceID();
    DestroySingleObject(asset);
    SetScriptingWrapperFields(wrapper, instanceID, nullptr);
    Invoke("TextAsset", "get_text", wrapper, nullptr, raised);
    EXPECT_EQ(raised, "NullReferenceException");
}

TEST_F(AsyncTextLogBindings, InvalidUTF8BecomesReplacementCharactersNotNull)
{
    struct Case
    {
        std::string bytes;
        std::u16string expected;
    };
    // A truncated or invalid sequence gives one replacement character per bad byte: the cut E2 82
    // becomes two, for five units in all. E9 announces a longer sequence but the 't' after it does
    // not continue it, so the 't' survives. The literal after FF is split because "b" would
    // otherwise be read as another hex digit.
    const Case cases[] = {
        {"plain", u"plain"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"a\xFF" "b", u"a\uFFFDb"},
        {"\xE9t\xE9", u"\uFFFDt\uFFFD"}, // legacy single-byte text
        {"cut\xE2\x82", u"cut\uFFFD\uFFFD"},
        {"", u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        MonoString* string = CreateScriptingStringFromTextBytes(c.bytes.data(), c.bytes.size());
        ASSERT_NE(string, nullptr);
        const std::u16string units(reinterpret_cast<const char16_t*>(mono_string_chars(string)),
                                   static_cast<size_t>(mono_string_length(string)));
        EXPECT_EQ(units, c.expected);
    }
}

TEST_F(AsyncTextLogBindings, TheLogWriterPrintsTextUnchangedAndNullNothing)
{
    LogCapture capture;
    std::string raised;
    // The cast gives all three list elements the same type, which the deduced initializer list
    // needs.
    for (MonoString* text : {CreateScriptingString("open line"), static_cast<MonoString*>(nullptr),
                             CreateScriptingString(" continued\n")})
    {
        // A reference-type argument is the object pointer itself, not its address, so the null
        // entry reaches the method as a null string. The method is static, hence the null self.
        void* args[] = {text};
        Invoke("TovakLogWriter", "WriteStringToTovakLog", nullptr, args, raised);
        EXPECT_EQ(raised, "");
    }
    // The exact comparison shows that no line break is added after the first piece and that the
    // null piece leaves no trace between the other two.
    EXPECT_EQ(capture.Console(), "open line continued\n");
}
} // namespace
