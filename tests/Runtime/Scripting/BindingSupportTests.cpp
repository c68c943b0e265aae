/*
 * Checks the layer between native code and the Mono runtime: converting text to and from managed
 * strings, creating an engine exception by name, and attaching native threads. The fixture takes a
 * shared runtime and keeps its domain, which thread tests hand to their workers. Attachment is
 * tested as a counted state of the calling thread, with room for four threads at once. The workers
 * record results in captured locals and leave the assertions to the main thread.
 */
#include <gtest/gtest.h>

#include <mono/metadata/exception.h>
#include <mono/metadata/threads.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
class BindingSupport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A runtime that failed to start carries an error text. The fatal assertion then keeps the
        // test body from running with a null m_Domain.
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        ASSERT_TRUE(runtime.Error().empty()) << runtime.Error();
        m_Domain = runtime.Domain();
    }
    MonoDomain* m_Domain = nullptr;
};

// Builds the string from raw UTF-16 units, so a test can choose the units without going through
// the creation functions under test.
MonoString* FromUnits(const std::vector<uint16_t>& units)
{
    return mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(units.data()),
                                 static_cast<int32_t>(units.size()));
}

TEST_F(BindingSupport, StringConversionAgreesWithRuntimeOnBothPaths)
{
    for (size_t length : {0u, 1u, 256u, 257u, 1000u})
    {
        const std::string ascii(length, 'k');
        EXPECT_EQ(ScriptingStringToStdString(CreateScriptingStringFromStd(ascii)), ascii) << length;
    }
    // A unit of 128 or more leaves the fast path and converts to UTF-8.
    EXPECT_EQ(ScriptingStringToStdString(FromUnits({0xE9})), "\xC3\xA9");
    // 0x20AC takes three bytes in UTF-8, so these two units become four bytes. The leading ASCII
    // unit shows that text ahead of the wide one survives the change of path.
    EXPECT_EQ(ScriptingStringToStdString(FromUnits({'a', 0x20AC})), "a\xE2\x82\xAC");
    EXPECT_EQ(ScriptingStringToStdString(static_cast<MonoString*>(nullptr)), "");
}

TEST_F(BindingSupport, CreatedStringsAreNeverNull)
{
    for (const char* text : {static_cast<const char*>(nullptr), "\xFF\xFE bad"})
    {
        MonoString* string = NewScriptingStringOrEmpty(text);
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(mono_string_length(string), 0);
    }
    // The byte count ends the text, not the terminator: 3 of the 6 bytes are taken.
    EXPECT_EQ(ScriptingStringToStdString(CreateScriptingStringFromBytes("abcdef", 3)), "abc");
    MonoArray* array = CreateScriptingStringArray({"one", "", "three"});
    ASSERT_EQ(mono_array_length(array), 3u);
    EXPECT_EQ(ScriptingStringToStdString(mono_array_get(array, MonoString*, 2)), "three");
}

TEST_F(BindingSupport, EngineExceptionCanBeCreatedByName)
{
    // Creation by name needs the parameterless constructor.
    MonoException* exception =
        mono_exception_from_name_msg(MonoTestRuntime::Get().Engine(), "TovakEngine", "TovakException", "Tag: x is not defined!");
    ASSERT_NE(exception, nullptr);
    MonoClass* klass = mono_object_get_class(reinterpret_cast<MonoObject*>(exception));
    EXPECT_STREQ(mono_class_get_name(klass), "TovakException");
}

TEST_F(BindingSupport, ThreadStaysAttachedUntilDetachedAsOften)
{
    bool ok = false;
    std::thread worker([&] {
        // Attaching again returns the same thread and has to be undone separately. Two detaches
        // therefore succeed, with the thread still attached between them, and the third finds
        // nothing to undo and returns false.
        void* first = AttachCurrentThreadToScripting(m_Domain);
        void* second = AttachCurrentThreadToScripting(m_Domain);
        const bool attachedOnce = first != nullptr && first == second;
        const bool firstDetach = DetachCurrentThreadFromScripting();
        const bool stillAttached = mono_thread_current() != nullptr;
        const bool secondDetach = DetachCurrentThreadFromScripting();
        const bool thirdDetach = DetachCurrentThreadFromScripting();
        ok = attachedOnce && firstDetach && stillAttached && secondDetach && !thirdDetach;
    });
    worker.join();
    EXPECT_TRUE(ok);
}

TEST_F(BindingSupport, ThreadWithoutDomainAttachesToTheRootDomain)
{
    bool attached = false;
    bool detached = false;
    std::thread([&] {
        // What a native thread has to pass before it is attached.
        MonoDomain* none = mono_domain_get();
        // The operands run left to right: the domain is null before attaching, and the root domain
        // is current after it.
        attached = none == nullptr && AttachCurrentThreadToScripting(none) != nullptr &&
                   mono_domain_get() == mono_get_root_domain();
        detached = DetachCurrentThreadFromScripting();
    }).join();
    EXPECT_TRUE(attached);
    EXPECT_TRUE(detached);
}

TEST_F(BindingSupport, FifthThreadIsRefused)
{
    std::mutex mutex;
    std::condition_variable changed;
    int attached = 0;
    bool release = false;
    std::vector<std::thread> holders;
    for (int i = 0; i < 4; ++i)
        holders.emplace_back([&] {
            // Attaching and detaching happen outside the lock; the mutex guards the count and the
            // release flag. Waiting gives the mutex up, so the next holder can count itself while
            // this one stays attached.
            const bool got = AttachCurrentThreadToScripting(m_Domain) != nullptr;
            std::unique_lock<std::mutex> lock(mutex);
            attached += got ? 1 : 0;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            lock.unlock();
            if (got)
                DetachCurrentThreadFromScripting();
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return attached == 4; }));
    }
    // Both start with the opposite of the expected result, so the checks below fail unless the
    // thread really overwrote them.
    void* fifth = reinterpret_cast<void*>(1);
    bool fifthDetach = true;
    std::thread([&] {
        fifth = AttachCurrentThreadToScripting(m_Domain);
        fifthDetach = DetachCurrentThreadFromScripting();
    }).join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (std::thread& holder : holders)
        holder.join();
    EXPECT_EQ(fifth, nullptr);
    EXPECT_FALSE(fifthDetach);
}
} // namespace
