// Scripts' web requests end to end: managed WWW and forms over the URL loading layer against the
// loopback server, coroutines resuming on completion, and releases from the finalizer thread.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <string>
#include <vector>

#include "Platform/UrlLoading/UrlConnection.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Export/WWWImageLoading.h"
#include "Runtime/ExportGenerated/WWWBindings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Threads/Thread.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/ImageCodecFixtures.h"
#include "tests/TestSupport/LoopbackHttpServer.h"
#include "tests/TestSupport/UrlLoadingWait.h"

namespace
{
using MonoBehaviourTesting::Scripts;
using Route = LoopbackHttpServer::Route;

// Shared statics are the channel between script and test: the fixture writes url before a
// coroutine starts and reads request back after its first step. Only Fetch traces anything ahead
// of its yield, so Post and Banner leave an empty trace until they resume.
const char* const kScriptSource = R"(
using System.Collections;
using TovakEngine;
public class Requests : MonoBehaviour
{
    public static string url;
    public static WWW request;

    IEnumerator Fetch()
    {
        request = new WWW(url);
        Trace.Add("started");
        yield return request;
        Trace.Add("done " + request.isDone + " " + request.decodedText);
    }

    IEnumerator Post()
    {
        WWWPostForm form = new WWWPostForm();
        form.AddTextField("a", "1");
        form.AddTextField("b", "x y");
        request = new WWW(url, form);
        yield return request;
        Trace.Add("posted " + (request.error == null ? "null" : request.error) + " " + request.decodedText);
    }

    // How a promotion banner takes its picture: no error and a texture.
    public static Texture2D early;
    public static Texture2D now;
    public static Texture2D picture;
    IEnumerator Banner()
    {
        request = new WWW(url);
        early = request.readableTexture;
        yield return request;
        picture = request.error == null ? request.readableTexture : null;
        // Read at once, before any answer could come, so never the picture.
        now = WWW.TextureFromUrlNow(url);
        Trace.Add("banner " + (request.error == null ? "null" : request.error) + " " + (picture != null));
    }
}
)";

// Three bytes go to each pixel, so 4 by 2 takes 24 bytes, all of one grey value. The encoded file
// is returned as a string because that is what a route body holds; building it from iterators
// keeps zero bytes that a C string would cut at.
std::string PngOf(int width, int height)
{
    PNGFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.rows.assign(static_cast<size_t>(width * height * 3), 0x7f);
    const std::vector<std::uint8_t> bytes = EncodePNGFixture(fixture);
    return std::string(bytes.begin(), bytes.end());
}

// Create this only after Thread::mainThreadId is set, as the tests below do. Members are destroyed
// in reverse order, so the server goes before the script runtime, and both are still alive while
// the destructor's own body runs.
struct WWWLoopbackFixture
{
    Scripts scripts;
    LoopbackHttpServer server;
    MonoBehaviour* behaviour = nullptr;
    MonoClass* requests = nullptr;

    // Returns false when the server does not start or the script does not load; a failed server
    // start skips the compile. Nothing else in the fixture may be used before this has succeeded,
    // since behaviour and requests are still null.
    bool Load()
    {
        if (!server.Start() || !scripts.Load(kScriptSource))
            return false;
        requests = scripts.Class("", "Requests");
        behaviour = scripts.Behaviour("Requests");
        behaviour->AfterLoad(kAfterLoadDefault);
        scripts.RunDelayedCalls();
        // Reading the trace also empties it. Start-up entries are dropped here so that the first
        // text RunToCompletion reads comes from its own coroutine.
        scripts.Trace();
        return requests != nullptr;
    }
    // The wait's result is ignored, so connections that stay open do not fail a test at this
    // point.
    ~WWWLoopbackFixture()
    {
        // Connections of released downloads close here, before the server goes.
        PumpUntil([] { return GetRunningUrlConnectionCount() == 0; });
    }

    // Routes may be added while the server is already running, even between two downloads of one
    // test, as the banner test does for its missing page.
    void Serve(const std::string& path, const std::string& body, int status = 200,
               std::vector<std::pair<std::string, std::string>> headers = {})
    {
        Route route;
        route.status = status;
        route.body = body;
        route.headers = std::move(headers);
        server.AddRoute(path, route);
    }

    // Mono takes the object pointer itself for a field of reference type, but the address of the
    // data for a value type. A managed string is therefore passed as it is, while an int would
    // need a pointer to it.
    template <class T>
    void SetStatic(const char* name, T value)
    {
        // Static fields live per application domain, so the vtable has to come from the domain the
        // script runs in.
        mono_field_static_set_value(mono_class_vtable(mono_domain_get(), requests),
                                    mono_class_get_field_from_name(requests, name), value);
    }
    // Gives null until a coroutine has assigned the field. A second run on the same fixture
    // replaces the managed object, so ask again after each start instead of keeping an old
    // pointer.
    WWW* Request()
    {
        MonoObject* managed = nullptr;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), requests),
                                    mono_class_get_field_from_name(requests, "request"), &managed);
        return managed != nullptr ? GetManagedWWWPointer(managed) : nullptr;
    }

    // The size of the native texture behind a static Texture2D field of the script.
    std::string TextureSize(const char* field)
    {
        MonoObject* managed = nullptr;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), requests),
                                    mono_class_get_field_from_name(requests, field), &managed);
        // A null field, or a managed object without a native texture, ends up as "none"; otherwise
        // the text is width by height, such as "4x2".
        Texture2D* texture = ScriptingObjectToObject<Texture2D>(managed);
        if (texture == nullptr)
            return "none";
        return std::to_string(texture->GetDataWidth()) + "x" + std::to_string(texture->GetDataHeight());
    }

    // Starts the coroutine on the url, then runs frames (pump, then the frame's delayed calls)
    // until the request is done: the frame after that must be the one that resumes it.
    std::string RunToCompletion(const char* coroutine, const std::string& path)
    {
        // The url has to be in place first: starting the coroutine already runs it up to its first
        // yield, and the request is constructed in that step.
        SetStatic("url", CreateScriptingString(server.Url(path).c_str()));
        EXPECT_NE(behaviour->StartCoroutineByName(coroutine, nullptr), nullptr);
        std::string before = scripts.Trace();
        WWW* download = Request();
        EXPECT_NE(download, nullptr);
        // EXPECT_NE does not leave the function, so this return prevents a null dereference below.
        // The text it gives back has no "|" and so cannot equal a caller's expected string.
        if (download == nullptr)
            return before;
        // An upper bound for a request that never finishes: the loop then ends and the IsDone
        // check fails, where otherwise the test would hang.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!download->IsDone() && std::chrono::steady_clock::now() < giveUp)
        {
            // Delayed calls come before the pump on purpose. When the pump completes the request,
            // the loop condition stops at once, so no frame has run yet with the request done.
            scripts.RunDelayedCalls();
            before += scripts.Trace();
            UrlLoadingPump(20);
        }
        EXPECT_TRUE(download->IsDone());
        // Finding "done" here would mean that Fetch resumed while its download was still running.
        EXPECT_EQ(before.find("done"), std::string::npos) << before;
        // This is the first frame to see the finished request, and the coroutine must resume in
        // it. The "|" in the result separates what was traced earlier from what this one frame
        // added.
        scripts.RunDelayedCalls();
        return before + "|" + scripts.Trace();
    }
};

TEST(WWWLoopback, ACoroutineResumesInTheFirstFrameTheRequestIsDone)
{
    // The literal is split before the final "e" because a hex escape takes in as many hex digits
    // as follow, and "e" is one. The two-byte sequences must survive decoding by the declared
    // charset and the way back through the trace.
    EXPECT_IN_FRESH_PROCESS({
        Thread::mainThreadId = CurrentThreadId();
        WWWLoopbackFixture f;
        ASSERT_TRUE(f.Load()) << f.server.Error();
        f.Serve("/welcome", "Gr\xC3\xBC\xC3\x9F" "e", 200, {{"Content-Type", "text/plain; charset=utf-8"}});
        EXPECT_EQ(f.RunToCompletion("Fetch", "/welcome"), "started;|done True Gr\xC3\xBC\xC3\x9F" "e;");
    });
}

// The space in "x y" travels as a plus sign, and "a=1&b=x+y" is nine characters long, which is the
// Content-Length expected.
TEST(WWWLoopback, AFormPostsItsUrlEncodedBody)
{
    EXPECT_IN_FRESH_PROCESS({
        Thread::mainThreadId = CurrentThreadId();
        WWWLoopbackFixture f;
        ASSERT_TRUE(f.Load()) << f.server.Error();
        f.Serve("/form", "thanks");
        EXPECT_EQ(f.RunToCompletion("Post", "/form"), "|posted null thanks;");
        const std::vector<LoopbackHttpServer::Request> requests = f.server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].body, "a=1&b=x+y");
        EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(requests[0].Header("Content-Length"), "9");
    });
}

TEST(WWWLoopback, BannerPicturesOnSuccessAndOnAMissingPage)
{
    // This probe runs in the parent process, where a skip can still be reported. The hooks are
    // restored straight away so later tests in this process see what they had before; the child
    // installs its own.
    const WWWMediaHooks saved = GetWWWMediaHooks();
    InstallWWWImageHooks();
    const bool textures = GetWWWMediaHooks().getTexture != nullptr;
    SetWWWMediaHooks(saved);
    if (!textures)
        GTEST_SKIP() << "no texture hook installed: downloads give no textures yet";
    // The early and immediate textures keep the 8x8 placeholder even after their run, while the
    // picture read after the yield is 4x2. The second run overwrites the same static fields, so
    // 8x8 for picture then belongs to the 404 answer.
    EXPECT_IN_FRESH_PROCESS({
        Thread::mainThreadId = CurrentThreadId();
        InstallWWWImageHooks();
        WWWLoopbackFixture f;
        ASSERT_TRUE(f.Load()) << f.server.Error();
        f.Serve("/banner.png", PngOf(4, 2));
        // Before the end the loader's placeholder; then the picture.
        EXPECT_EQ(f.RunToCompletion("Banner", "/banner.png"), "|banner null True;");
        EXPECT_EQ(f.TextureSize("early"), "8x8");
        EXPECT_EQ(f.TextureSize("now"), "8x8");
        ASSERT_TRUE(PumpUntil([] { return GetRunningUrlConnectionCount() == 0; }));
        EXPECT_EQ(f.TextureSize("picture"), "4x2");
        // A missing page is no error, and its body no image: the banner gets the placeholder.
        f.Serve("/gone.png", "<html>not here</html>", 404);
        EXPECT_EQ(f.RunToCompletion("Banner", "/gone.png"), "|banner null True;");
        EXPECT_EQ(f.TextureSize("picture"), "8x8");
    });
}

// Collection runs twice because an object with a finalizer outlives the collection that finds it
// unreachable; the second round takes what became free once the first finalizers had run.
const char* const kAbandonSource = R"(
using TovakEngine;
public static class Abandon
{
    // Requests nobody keeps: only the finalizer releases them. Made in a frame of their own, so
    // no reference to them is left where the collector scans.
    public static void Requests(string url, int count)
    {
        for (int i = 0; i < count; i++)
            Start(url);
    }
    static void Start(string url) { new WWW(url); }
    public static void Collect()
    {
        System.GC.Collect();
        System.GC.WaitForPendingFinalizers();
        System.GC.Collect();
        System.GC.WaitForPendingFinalizers();
    }
}
)";

TEST(WWWFinalizer, ARequestLeftToTheFinalizerIsDeletedOnTheMainThreadAtTheNextFrame)
{
    // The route never answers, so the connection cannot end by completing and a falling count
    // points to the release. Arguments follow Mono's invoke rules: the string as an object, the
    // int by address. Pumping five times before ReleaseQueuedWWW gives a release made too early
    // time to show in the count.
    EXPECT_IN_FRESH_PROCESS({
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        Thread::mainThreadId = CurrentThreadId();
        LoopbackHttpServer server;
        ASSERT_TRUE(server.Start()) << server.Error();
        Route silent;
        silent.kind = Route::kSilence;
        server.AddRoute("/slow", silent);

        const std::string path = ManagedFixture::Compile("AbandonedRequests", kAbandonSource);
        ASSERT_FALSE(path.empty());
        MonoAssembly* assembly = mono_domain_assembly_open(MonoTestRuntime::Get().Domain(), path.c_str());
        ASSERT_NE(assembly, nullptr);
        MonoClass* abandon = mono_class_from_name(mono_assembly_get_image(assembly), "", "Abandon");
        ASSERT_NE(abandon, nullptr);
        constexpr int kRequests = 1;
        int count = kRequests;
        void* args[] = {CreateScriptingString(server.Url("/slow").c_str()), &count};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(mono_class_get_method_from_name(abandon, "Requests", 2), nullptr, args, &exception);
        ASSERT_EQ(exception, nullptr);
        ASSERT_TRUE(PumpUntil([&server] { return server.RequestCount() >= 1; }));
        ASSERT_EQ(GetRunningUrlConnectionCount(), static_cast<size_t>(kRequests));

        mono_runtime_invoke(mono_class_get_method_from_name(abandon, "Collect", 0), nullptr, nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        // The finalizer thread only queued its releases: every download still runs.
        for (int i = 0; i < 5; ++i)
            UrlLoadingPump(10);
        EXPECT_EQ(GetRunningUrlConnectionCount(), static_cast<size_t>(kRequests));

        // The next frame releases them on the main thread; their connections then close.
        WWW::ReleaseQueuedWWW();
        EXPECT_TRUE(PumpUntil([] { return GetRunningUrlConnectionCount() < static_cast<size_t>(kRequests); }));
    });
}
} // namespace
