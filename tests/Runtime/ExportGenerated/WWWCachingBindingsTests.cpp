// The web-request and web-cache internal calls through the engine assembly's WWW and Caching.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/PlatformFolders.h"
#include "Runtime/Export/iPhoneWWW.h"
#include "Runtime/ExportGenerated/CachingBindings.h"
#include "Runtime/ExportGenerated/WWWBindings.h"
#include "Runtime/Misc/Cache.h"
#include "Runtime/Misc/CachePaths.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "tests/TestSupport/ScriptedUrlConnection.h"
#include "tests/TestSupport/TestTempFolder.h"

namespace
{
// Fixture that calls the managed WWW and Caching members through the Mono runtime and compares
// what comes back with the native objects behind them. SetUp gives a test its own sandbox folder
// and a caching manager obtained after that folder is in place, while scripted connections stand
// in for real downloads. Tests go through Invoke, which leaves the outcome in its return value and
// in m_Raised, and through Request for a WWW that already has its native download.
class WWWCachingBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so no test runs against a runtime that failed
        // to start.
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        m_Previous = GetCommonScriptingClassesPtr();
        // The other entries of m_Common keep their defaults. IndexListsEveryCacheFolder reads this
        // same class back to take the returned elements apart.
        m_Common.cacheIndex = MonoTestRuntime::Get().FindClass("CacheIndex");
        SetCommonScriptingClassesPtr(&m_Common);
        // The old manager goes before the root folder changes, so the one obtained below works on
        // the temporary folder. Waiting for its scan keeps later space figures from shifting while
        // a test compares them.
        DestroyCachingManager();
        SetSandboxRootFolder(m_Folder.Path());
        GetCachingManager().GetCurrentCache().WaitForScan();
    }
    void TearDown() override
    {
        // Downloads still running end with the scripted connections.
        UrlLoadingPump(0);
        // Reverse of SetUp: the manager goes while the sandbox root still points at the temporary
        // folder, and the shared class pointer is put back before m_Common dies with the fixture.
        DestroyCachingManager();
        SetSandboxRootFolder("");
        SetCommonScriptingClassesPtr(m_Previous);
    }

    // Invokes a member of an engine class; the raised exception's class name and message go to
    // m_Raised.
    MonoObject* Invoke(const char* className, const char* method, MonoObject* self, std::vector<void*> args = {})
    {
        // A method given with its parameter list is told from its overloads.
        MonoClass* klass = MonoTestRuntime::Get().FindClass(className);
        // Without a parameter list the lookup goes by name and argument count, which cannot tell
        // apart overloads of equal length. That is why callers write ".ctor(string,int)" or
        // "GetAudioClip(bool,bool,int)" in full.
        MonoMethod* target = nullptr;
        if (std::string(method).find('(') != std::string::npos)
            target = MonoTestRuntime::Get().FindMethod(std::string("TovakEngine.") + className + ":" + method);
        else if (klass != nullptr)
            target = mono_class_get_method_from_name(klass, method, static_cast<int>(args.size()));
        EXPECT_NE(target, nullptr) << method;
        // Cleared on entry, so m_Raised describes the latest call alone; a test has to check it
        // before invoking anything else.
        m_Raised.clear();
        if (target == nullptr)
            return nullptr;
        MonoObject* exception = nullptr;
        // Mono expects value-type arguments as pointers to the value and reference arguments as
        // the object itself, hence {&version} next to String(url). Value-type results come back
        // boxed, ready for Unbox.
        MonoObject* result = mono_runtime_invoke(target, self, args.empty() ? nullptr : args.data(), &exception);
        if (exception != nullptr)
        {
            MonoString* message = nullptr;
            MonoClass* exceptionClass = mono_object_get_class(exception);
            // Reads the exception's backing field directly, so no further managed code has to run
            // to get the text.
            mono_field_get_value(exception, mono_class_get_field_from_name(exceptionClass, "_message"), &message);
            m_Raised = std::string(mono_class_get_name(exceptionClass)) + ": " + ScriptingStringToStdString(message);
        }
        return result;
    }
    // T must have the exact width of the managed type, since the boxed bytes are reinterpreted:
    // MonoBoolean for bool, int64_t for long. A null box fails the expectation and yields T{}, so
    // the test goes on instead of crashing.
    template <class T>
    T Unbox(MonoObject* boxed)
    {
        EXPECT_NE(boxed, nullptr);
        return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T{};
    }
    MonoString* String(const std::string& text) { return mono_string_new(MonoTestRuntime::Get().Domain(), text.c_str()); }
    // mono_object_new allocates without running a constructor, so the object has no native
    // download until InitWWW or a constructor is invoked on it.
    MonoObject* NewWWW() { return mono_object_new(MonoTestRuntime::Get().Domain(), MonoTestRuntime::Get().FindClass("WWW")); }

    // A managed WWW made with InitWWW.
    MonoObject* Request(const std::string& url, MonoArray* post, MonoArray* headers)
    {
        MonoObject* www = NewWWW();
        Invoke("WWW", "InitWWW", www, {String(url), post, headers});
        EXPECT_EQ(m_Raised, "");
        return www;
    }

    TestTempFolder m_Folder;
    // Last() gives the newest connection, so a test that starts several requests must take the
    // pointer it needs before starting the next.
    ScriptedUrlLoading m_Loading;
    CommonScriptingClasses m_Common;
    CommonScriptingClasses* m_Previous = nullptr;
    std::string m_Raised;
};

TEST_F(WWWCachingBindings, TablesMatchTheManagedExterns)
{
    // Compares names in both directions: a registered call without an extern fails just as an
    // extern without a registered call does. The fixed counts below also catch an entry that
    // vanishes from both sides together.
    EXPECT_EQ(RegisteredInternalCallNames(GetWWWInternalCalls()), ExternMembersOf({"WWW"}));
    EXPECT_EQ(RegisteredInternalCallNames(GetCachingInternalCalls()), ExternMembersOf({"Caching"}));
    EXPECT_EQ(GetWWWInternalCalls().size(), 20u);
    EXPECT_EQ(GetCachingInternalCalls().size(), 20u);
}

TEST_F(WWWCachingBindings, ExpirationDelayIsCappedAt150Days)
{
    // The log counts over the whole loop, so the errors column is a running total: 0, 0, 1, then
    // 2.
    LogCapture log;
    struct Case
    {
        int value;
        int stored;
        size_t errors;
    };
    // 150 days are 150 * 86400 = 12960000 seconds. The limit itself is accepted silently; one
    // second more is stored as 12960000 and logs an error.
    for (const Case& c : {Case{1000, 1000, 0}, Case{12960000, 12960000, 0}, Case{12960001, 12960000, 1},
                          Case{2000000000, 12960000, 2}})
    {
        // The cast is needed because arguments travel as void*.
        Invoke("Caching", "set_expirationDelay", nullptr, {const_cast<int*>(&c.value)});
        EXPECT_EQ(Unbox<int>(Invoke("Caching", "get_expirationDelay", nullptr)), c.stored) << c.value;
        EXPECT_EQ(log.Count("Cache expiration may not be higher then 12960000"), c.errors) << c.value;
    }
}

TEST_F(WWWCachingBindings, FixedAnswersAndSpaceAliases)
{
    for (const char* url : {"", "http://host/a.bundle", "file:///x"})
    {
        // Both answers hold whatever the URL is, even an empty one.
        EXPECT_EQ(Unbox<int>(Invoke("Caching", "GetVersionFromCache", nullptr, {String(url)})), -1) << url;
        EXPECT_FALSE(Unbox<MonoBoolean>(Invoke("Caching", "DeleteFromCache", nullptr, {String(url)}))) << url;
    }
    int64_t maximum = 5000;
    Invoke("Caching", "set_maximumAvailableDiskSpace", nullptr, {&maximum});
    EXPECT_EQ(Unbox<int64_t>(Invoke("Caching", "get_maximumAvailableDiskSpace", nullptr)), 5000);
    // The occupied size is read rather than assumed to be zero, and the free figures are checked
    // relative to it: 5000 minus occupied under both names.
    const auto occupied = Unbox<int64_t>(Invoke("Caching", "get_spaceOccupied", nullptr));
    EXPECT_EQ(Unbox<int64_t>(Invoke("Caching", "get_spaceUsed", nullptr)), occupied);
    EXPECT_EQ(Unbox<int64_t>(Invoke("Caching", "get_spaceFree", nullptr)), 5000 - occupied);
    EXPECT_EQ(Unbox<int64_t>(Invoke("Caching", "get_spaceAvailable", nullptr)), 5000 - occupied);

    int version = 3;
    EXPECT_FALSE(Unbox<MonoBoolean>(Invoke("Caching", "IsVersionCached", nullptr, {String("http://h/b.bundle"), &version})));
    EXPECT_FALSE(Unbox<MonoBoolean>(Invoke("Caching", "MarkAsUsed", nullptr, {String("http://h/b.bundle"), &version})));
    EXPECT_TRUE(Unbox<MonoBoolean>(Invoke("Caching", "get_ready", nullptr)));

    MonoBoolean off = 0;
    Invoke("Caching", "set_enabled", nullptr, {&off});
    EXPECT_FALSE(Unbox<MonoBoolean>(Invoke("Caching", "get_enabled", nullptr)));
    // Checks the native manager as well, so a getter that merely echoed the setter would not pass.
    EXPECT_FALSE(GetCachingManager().GetEnabled());
}

TEST_F(WWWCachingBindings, IndexListsEveryCacheFolder)
{
    // These folders appear after SetUp's scan, so the index has to pick them up at the time of the
    // call.
    for (const char* name : {"Alpha", "Beta"})
        ASSERT_TRUE(CreateDirectoryRecursive(m_Folder.Path() + "/Library/TovakCache/" + name));
    auto* index = reinterpret_cast<MonoArray*>(Invoke("Caching", "get_index", nullptr));
    ASSERT_NE(index, nullptr);
    std::vector<std::unique_ptr<Cache>>& caches = GetCachingManager().GetCacheIndex();
    ASSERT_EQ(mono_array_length(index), caches.size());
    // A lower bound, because the index may hold caches besides the two made here.
    ASSERT_GE(caches.size(), 2u);
    MonoClass* klass = m_Common.cacheIndex;
    // The elements are structs stored inline in the array, so the stride is the value size, not
    // the size of a pointer. Boxing a copy gives the object that mono_field_get_value needs.
    const int size = mono_class_value_size(klass, nullptr);
    std::vector<std::string> names;
    for (size_t i = 0; i < caches.size(); ++i)
    {
        MonoObject* element = mono_value_box(MonoTestRuntime::Get().Domain(), klass,
                                             mono_array_addr_with_size(index, size, i));
        MonoString* name = nullptr;
        int32_t expires = 0;
        mono_field_get_value(element, mono_class_get_field_from_name(klass, "name"), &name);
        mono_field_get_value(element, mono_class_get_field_from_name(klass, "expires"), &expires);
        // Element i is compared with cache i, so the order of the managed array is checked along
        // with its contents.
        EXPECT_EQ(ScriptingStringToStdString(name), caches[i]->GetName());
        EXPECT_EQ(expires, caches[i]->GetExpirationTime());
        names.push_back(ScriptingStringToStdString(name));
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "Alpha"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Beta"), names.end());
}

TEST_F(WWWCachingBindings, RequestHeadersAndBody)
{
    // Header pairs go into a map: the later A wins and the odd fifth element is dropped.
    MonoArray* headers = mono_array_new(MonoTestRuntime::Get().Domain(), mono_get_string_class(), 5);
    // Read in pairs this is A=1, A=2 and a lone B, which leaves A=2.
    const char* items[] = {"A", "1", "A", "2", "B"};
    for (int i = 0; i < 5; ++i)
        mono_array_setref(headers, i, String(items[i]));
    MonoArray* post = mono_array_new(MonoTestRuntime::Get().Domain(), mono_get_byte_class(), 5);

    MonoObject* posted = Request("file:///missing", post, headers);
    ASSERT_NE(GetManagedWWWPointer(posted), nullptr);
    // This refers into the connection's request, so it is checked before the second request makes
    // another connection the last one.
    const UrlRequest& sent = m_Loading.Last()->GetRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body.size(), 5u);
    using Headers = std::vector<std::pair<std::string, std::string>>;
    // Content-Length is added from the 5-byte body and was not among the headers passed in.
    EXPECT_EQ(sent.headers, (Headers{{"A", "2"}, {"Content-Length", "5"}}));

    // Without a body: a GET, and the headers are not sent.
    MonoObject* plain = Request("file:///missing", nullptr, headers);
    EXPECT_EQ(m_Loading.Last()->GetRequest().method, "GET");
    EXPECT_TRUE(m_Loading.Last()->GetRequest().headers.empty());

    MonoBoolean cancel = 1;
    Invoke("WWW", "DestroyWWW", posted, {&cancel});
    Invoke("WWW", "DestroyWWW", plain, {&cancel});
}

TEST_F(WWWCachingBindings, ResultsBeforeAndAfterTheDownloadFinished)
{
    const std::string path = m_Folder.Join("page.txt");
    m_Loading.Serve("file://" + path, std::string("hello"));
    MonoObject* www = Request("file://" + path, nullptr, nullptr);
    WWW* download = GetManagedWWWPointer(www);
    ASSERT_NE(download, nullptr);
    // Kept in a variable so the pieces below reach this request, whatever connections are opened
    // in between.
    ScriptedUrlConnection* connection = m_Loading.Last();

    // Before any data arrives the result is an empty array, not null.
    auto* early = reinterpret_cast<MonoArray*>(Invoke("WWW", "get_bytes", www));
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(mono_array_length(early), 0u);
    EXPECT_EQ(Unbox<int>(Invoke("WWW", "get_size", www)), 0);
    EXPECT_FALSE(Unbox<MonoBoolean>(Invoke("WWW", "get_isDone", www)));
    EXPECT_EQ(Unbox<float>(Invoke("WWW", "get_uploadProgress", www)), 0.0f);
    // The one-shot fetch does not wait.
    EXPECT_EQ(ScriptingStringToStdString(reinterpret_cast<MonoString*>(
                  Invoke("WWW", "GetURL", nullptr, {String("file://" + path)}))),
              "");

    // 2 of the 5 bytes of "hello" have arrived, hence 0.4. Upload progress jumps from 0 to 1 with
    // the first data, although nothing was uploaded.
    connection->DeliverNextPiece(2);
    EXPECT_FLOAT_EQ(Unbox<float>(Invoke("WWW", "get_progress", www)), 0.4f);
    EXPECT_EQ(Unbox<float>(Invoke("WWW", "get_uploadProgress", www)), 1.0f);
    // The argument is an upper limit: 3 bytes are left, and the size ends at 5.
    connection->DeliverNextPiece(5);
    EXPECT_TRUE(Unbox<MonoBoolean>(Invoke("WWW", "get_isDone", www)));
    EXPECT_EQ(Unbox<int>(Invoke("WWW", "get_size", www)), 5);
    auto* bytes = reinterpret_cast<MonoArray*>(Invoke("WWW", "get_bytes", www));
    ASSERT_EQ(mono_array_length(bytes), 5u);
    // The managed array has no terminating zero, so the length is given explicitly.
    EXPECT_EQ(std::string(mono_array_addr_with_size(bytes, 1, 0), 5), "hello");
    // Success is a null string here, not an empty one, unlike the response headers below.
    EXPECT_EQ(Invoke("WWW", "get_error", www), nullptr);
    EXPECT_EQ(ScriptingStringToStdString(reinterpret_cast<MonoString*>(Invoke("WWW", "get_url", www))), "file://" + path);
    EXPECT_EQ(ScriptingStringToStdString(reinterpret_cast<MonoString*>(Invoke("WWW", "get_responseHeadersString", www))),
              "");
    int high = 4;
    Invoke("WWW", "set_threadPriority", www, {&high});
    EXPECT_EQ(Unbox<int>(Invoke("WWW", "get_threadPriority", www)), 4);

    // A failed request reports its error text, after the next pump.
    MonoObject* missing = Request("file://" + m_Folder.Join("none"), nullptr, nullptr);
    EXPECT_EQ(Invoke("WWW", "get_error", missing), nullptr);
    UrlLoadingPump(0);
    EXPECT_NE(Invoke("WWW", "get_error", missing), nullptr);
    // A failed request also counts as done, so callers must look at the error to tell it from a
    // success.
    EXPECT_TRUE(Unbox<MonoBoolean>(Invoke("WWW", "get_isDone", missing)));

    MonoBoolean keep = 0;
    Invoke("WWW", "DestroyWWW", www, {&keep});
    Invoke("WWW", "DestroyWWW", missing, {&keep});
}

TEST_F(WWWCachingBindings, DisposedAndCachedRequests)
{
    MonoObject* www = Request("file:///missing", nullptr, nullptr);
    MonoBoolean cancel = 1;
    Invoke("WWW", "DestroyWWW", www, {&cancel});
    // Disposal clears the managed object's native pointer, and the checks below depend on that
    // state.
    EXPECT_EQ(GetManagedWWWPointer(www), nullptr);
    // A second disposal does nothing; every property afterwards raises.
    Invoke("WWW", "DestroyWWW", www, {&cancel});
    EXPECT_EQ(m_Raised, "");
    for (const char* property : {"get_isDone", "get_bytes", "get_error", "get_size", "get_url"})
    {
        Invoke("WWW", property, www);
        EXPECT_EQ(m_Raised, "NullReferenceException: WWW class has already been disposed.") << property;
    }

    LogCapture log;
    // Ogg is refused before the disposal is looked at.
    EXPECT_EQ(Invoke("WWW", "get_oggVorbis", www), nullptr);
    EXPECT_EQ(m_Raised, "");
    EXPECT_EQ(log.Count("Streaming of 'ogg' on this platform is not supported"), 1u);

    // A download through the web cache hands out only its bundle.
    MonoBoolean off = 0;
    // With caching switched off the versioned constructor still makes a cached download, as the
    // kind below shows.
    Invoke("Caching", "set_enabled", nullptr, {&off});
    MonoObject* cached = NewWWW();
    int version = 1;
    Invoke("WWW", ".ctor(string,int)", cached, {String("file:///missing.bundle"), &version});
    ASSERT_NE(GetManagedWWWPointer(cached), nullptr);
    EXPECT_EQ(GetManagedWWWPointer(cached)->GetKind(), kWWWCachedDownload);
    EXPECT_EQ(Invoke("WWW", "get_bytes", cached), nullptr);
    MonoBoolean readable = 0;
    EXPECT_EQ(Invoke("WWW", "GetTexture", cached, {&readable}), nullptr);
    // One error each from get_bytes and GetTexture. The log was opened after the disposal checks,
    // so it starts from zero; the two refusals below bring it to 4.
    EXPECT_EQ(log.Count("WWWCached data can only be accessed using the assetBundle property!"), 2u);
    // Audio and loading into a texture are refused the same way, before the texture is looked at.
    MonoBoolean threeD = 1;
    MonoBoolean stream = 0;
    int audioType = 0;
    EXPECT_EQ(Invoke("WWW", "GetAudioClip(bool,bool,int)", cached, {&threeD, &stream, &audioType}), nullptr);
    // The null texture shows the order of the checks: the refusal is logged and no exception is
    // raised for the null.
    Invoke("WWW", "LoadImageIntoTexture", cached, {nullptr});
    EXPECT_EQ(m_Raised, "");
    EXPECT_EQ(log.Count("WWWCached data can only be accessed using the assetBundle property!"), 4u);
    Invoke("WWW", "DestroyWWW", cached, {&cancel});
}
// Looks at signatures only and runs none of the members. Classes are compared by pointer, which
// works because Mono keeps one MonoClass per loaded class.
TEST_F(WWWCachingBindings, TextureAndAudioMembersAreTyped)
{
    MonoClass* texture = MonoTestRuntime::Get().FindClass("Texture2D");
    MonoClass* clip = MonoTestRuntime::Get().FindClass("AudioClip");
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(clip, nullptr);
    auto returned = [&](const char* member) -> MonoClass* {
        MonoMethod* method = MonoTestRuntime::Get().FindMethod(std::string("TovakEngine.WWW:") + member);
        EXPECT_NE(method, nullptr) << member;
        return method != nullptr ? mono_class_from_mono_type(mono_signature_get_return_type(mono_method_signature(method)))
                                 : nullptr;
    };
    for (const char* member : {"GetTexture(bool)", "get_readableTexture()", "get_nonReadableTexture()",
                               "TextureFromUrlNow(string)"})
        EXPECT_EQ(returned(member), texture) << member;
    for (const char* member : {"GetAudioClip(bool,bool,int)", "GetAudioClip(bool,bool)", "GetAudioClip(bool)",
                               "get_threeDAudioClip()", "get_oggVorbis()"})
        EXPECT_EQ(returned(member), clip) << member;
    // The parameter type is part of the lookup, so finding the method at all proves it takes a
    // Texture2D.
    EXPECT_NE(MonoTestRuntime::Get().FindMethod("TovakEngine.WWW:LoadImageIntoTexture(TovakEngine.Texture2D)"), nullptr);
}

// A download whose deletion the test sees.
class WatchedDownload : public iPhoneWWW
{
public:
    // The flag must outlive the download, because the destructor writes through the pointer.
    explicit WatchedDownload(bool* deleted) : iPhoneWWW("file:///page", nullptr, 0, {}, false, 0), m_Deleted(deleted)
    {
    }
    void Cancel() override
    {
        // Counted before forwarding, so a test can tell whether cancellation has already run.
        ++cancels;
        iPhoneWWW::Cancel();
    }
    int cancels = 0;

private:
    // Private, so a test cannot delete the download itself; it has to go away through the release
    // calls, which reach this destructor virtually.
    ~WatchedDownload() override { *m_Deleted = true; }
    bool* m_Deleted;
};

TEST(WWWRelease, OffTheMainThreadTheLastReleaseWaitsForTheMainThread)
{
    // Must exist before the download is built, so that its request gets a scripted connection.
    ScriptedUrlLoading loading;
    bool deleted = false;
    auto* download = new WatchedDownload(&deleted);
    // Takes the reference that CancelAndReleaseFromAnyThread gives back, which makes that release
    // the last one.
    download->Retain();
    std::thread finalizer([download] { download->CancelAndReleaseFromAnyThread(true); });
    // Joining first means the worker's call has fully returned, so the checks below show real
    // deferral and not a thread that is still running.
    finalizer.join();
    EXPECT_FALSE(deleted);
    // Cancelling is put off along with the release. The counter has to be read now, since the next
    // call deletes the object.
    EXPECT_EQ(download->cancels, 0);
    WWW::ReleaseQueuedWWW();
    EXPECT_TRUE(deleted);

    // On the main thread it happens at once.
    deleted = false;
    download = new WatchedDownload(&deleted);
    download->Retain();
    download->CancelAndReleaseFromAnyThread(false);
    EXPECT_TRUE(deleted);
}
} // namespace
