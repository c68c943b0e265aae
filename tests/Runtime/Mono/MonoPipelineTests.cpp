// Pipeline check: the build's TovakEngine.dll runs inside the embedded Boehm Mono and reaches
// native code through a registered internal call.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "tests/TestSupport/MonoTestRuntime.h"
#include "tests/TestSupport/TestPaths.h"

namespace
{
// Must not end in a slash, because the tests append "/" and a file name to it.
const std::string kManagedDir = TOVAK_TEST_MANAGED_DIR;

struct LoggedCall
{
    int level = -1;
    std::string text;
    // Tells a null managed string from an empty one, since both leave text empty.
    bool textWasNull = false;
    MonoObject* context = nullptr;
};

// What the native side of "TovakEngine.Debug::Internal_Log" saw. An internal call carries no user
// data, so the record has to live at namespace scope.
std::vector<LoggedCall> g_LoggedCalls;

// Called by the runtime from managed code, so the parameters have to match the managed
// declaration. It only records; the test checks the record once the invoke has returned.
void Internal_Log(int level, MonoString* msg, MonoObject* obj)
{
    LoggedCall call;
    call.level = level;
    call.context = obj;
    call.textWasNull = msg == nullptr;
    // A null message yields no UTF-8 buffer, and a std::string must not be assigned from a null
    // pointer.
    if (msg)
    {
        // The buffer belongs to the caller and must be released with mono_free once copied.
        char* utf8 = mono_string_to_utf8(msg);
        call.text = utf8;
        mono_free(utf8);
    }
    g_LoggedCalls.push_back(call);
}

// Constructed during static initialization, so the call is announced before any test asks for the
// runtime.
MonoTestRuntime::InternalCall s_InternalLog("TovakEngine.Debug::Internal_Log",
                                             reinterpret_cast<const void*>(&Internal_Log));

class MonoPipeline : public ::testing::Test
{
protected:
    // The runtime is shared by the tests of the process, so the recorded calls are cleared for
    // each test. A fatal failure here makes gtest skip the test body.
    void SetUp() override
    {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        ASSERT_TRUE(runtime.Error().empty()) << runtime.Error();
        m_Domain = runtime.Domain();
        m_Engine = runtime.Engine();
        g_LoggedCalls.clear();
    }

    MonoMethod* FindMethod(const char* fullName) { return MonoTestRuntime::Get().FindMethod(fullName); }

    MonoDomain* m_Domain = nullptr;
    MonoImage* m_Engine = nullptr;
};

// A text shorter than the prefix compares unequal, so it needs no length check.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST_F(MonoPipeline, HostsRootDomainWithClassLibraryFromDataManaged)
{
    EXPECT_STREQ(mono_domain_get_friendly_name(m_Domain), "Tovak Root Domain");
    const std::string corlib = mono_image_get_filename(mono_get_corlib());
    // The added slash keeps a sibling folder whose name merely starts the same from matching.
    EXPECT_TRUE(StartsWith(corlib, kManagedDir + "/")) << corlib;
    EXPECT_STREQ(mono_image_get_name(m_Engine), "TovakEngine");
    EXPECT_EQ(std::string(mono_image_get_filename(m_Engine)), kManagedDir + "/TovakEngine.dll");
}

// Native code reads and writes these fields by offset, so their order and types are load-bearing.
TEST_F(MonoPipeline, EngineObjectCarriesInstanceIdThenCachedPointer)
{
    MonoClass* klass = mono_class_from_name(m_Engine, "TovakEngine", "Object");
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(mono_class_get_parent(klass), mono_get_object_class());

    std::vector<MonoClassField*> fields;
    // Mono keeps its position in iter; it must start as null, and a null field ends the walk.
    void* iter = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iter))
        fields.push_back(field);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_STREQ(mono_field_get_name(fields[0]), "m_InstanceID");
    EXPECT_EQ(mono_type_get_type(mono_field_get_type(fields[0])), MONO_TYPE_I4);
    EXPECT_STREQ(mono_field_get_name(fields[1]), "m_CachedPtr");
    EXPECT_EQ(mono_type_get_type(mono_field_get_type(fields[1])), MONO_TYPE_I);
    // Declaration order alone does not fix the memory layout, so the offsets are compared too.
    EXPECT_LT(mono_field_get_offset(fields[0]), mono_field_get_offset(fields[1]));
}

TEST_F(MonoPipeline, LogObjectToStringReachesInternalLogAsPlainLine)
{
    MonoMethod* log = FindMethod("TovakEngine.Debug:LogObjectToString(object)");
    ASSERT_NE(log, nullptr);

    int boxedValue = -42;
    // Two- and three-byte UTF-8 sequences, which must survive the trip through Mono's UTF-16
    // strings unchanged.
    const char* nonAscii = "gr\xC3\xBC\xC3\x9F \xE2\x9C\x93";
    auto managedString = [this](const char* text) {
        return reinterpret_cast<MonoObject*>(mono_string_new(m_Domain, text));
    };
    struct Case
    {
        const char* name;
        MonoObject* message;
        const char* expected;
    } cases[] = {
        {"ascii string", managedString("hello from native"), "hello from native"},
        {"non-ascii string", managedString(nonAscii), nonAscii},
        {"boxed int uses its own ToString",
         mono_value_box(m_Domain, mono_get_int32_class(), &boxedValue), "-42"},
        {"null message logs the placeholder", nullptr, "Null"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_LoggedCalls.clear();
        // For a reference type the argument slot holds the object pointer itself, not its address.
        void* args[] = {c.message};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(log, nullptr, args, &exception);
        ASSERT_EQ(exception, nullptr);
        ASSERT_EQ(g_LoggedCalls.size(), 1u);
        EXPECT_EQ(g_LoggedCalls[0].level, 0);
        // Holds for the null row too: the managed side replaces null with "Null" before calling
        // native code.
        EXPECT_FALSE(g_LoggedCalls[0].textWasNull);
        EXPECT_EQ(g_LoggedCalls[0].text, c.expected);
        EXPECT_EQ(g_LoggedCalls[0].context, nullptr);
    }
}
} // namespace
