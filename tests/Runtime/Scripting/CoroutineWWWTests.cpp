// Coroutines that wait for a web request resume through the request's completion poll.
#include "Runtime/Scripting/Coroutine.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/Export/iPhoneWWW.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/ScriptedUrlConnection.h"

namespace
{
using MonoBehaviourTesting::Scripts;

// Declares a bare WWW class in the engine's namespace, with nothing but the native pointer. Load
// registers it as the common WWW class, so that yielding it counts as waiting for a request.
const char* const kCoroutineWWWSource = R"(
using System.Collections;
namespace TovakEngine
{
    public class WWW { System.IntPtr m_Ptr; }
}
public class Downloads : TovakEngine.MonoBehaviour
{
    public static TovakEngine.WWW request;
    IEnumerator Download() { Trace.Add("d0"); yield return request; Trace.Add("d1"); }
    IEnumerator Other() { Trace.Add("o0"); yield return request; Trace.Add("o1"); }
}
)";

// Keeps a count of its own next to the base class. It starts at 0, so its value is the number of
// Retain calls not yet matched by a Release.
class CountedDownload : public iPhoneWWW
{
public:
    CountedDownload() : iPhoneWWW("file:///page", nullptr, 0, {}, false, 0) {}
    void Retain() override
    {
        ++references;
        iPhoneWWW::Retain();
    }
    void Release() override
    {
        // Counted before the base call, because the object may be gone once its last reference is
        // given up.
        --references;
        iPhoneWWW::Release();
    }
    int references = 0;
};

// Members are destroyed in reverse order, so the scripts go before the loading that serves their
// request. The page is registered in the constructor, ahead of the first download that asks for
// it.
struct Fixture
{
    Fixture() { loading.Serve("file:///page", std::string("hi")); }

    ScriptedUrlLoading loading{0};
    Scripts scripts;
    MonoBehaviour* behaviour = nullptr;
    MonoClass* routines = nullptr;

    bool Load()
    {
        if (!scripts.Load(kCoroutineWWWSource))
            return false;
        // Must follow the script load, which brings in the class, and come before the first yield
        // of a request.
        scripts.Player().Manager().GetCommonClasses().www = scripts.Class("TovakEngine", "WWW");
        routines = scripts.Class("", "Downloads");
        behaviour = scripts.Behaviour("Downloads");
        behaviour->AfterLoad(kAfterLoadDefault);
        // Runs the pass that is due after loading and empties the trace, so a test's expectations
        // start from nothing.
        scripts.RunDelayedCalls();
        scripts.Trace();
        return routines != nullptr;
    }

    // A download the test holds one reference on, set as the script's request.
    CountedDownload* NewRequest()
    {
        auto* download = new CountedDownload();
        // Brings the counter to 1, the level the tests expect again once the coroutines have let
        // go.
        download->Retain();
        SetRequest(download);
        return download;
    }

    // The script's request field: a managed WWW holding the download, or none.
    void SetRequest(WWW* download)
    {
        // A null download still makes a managed object, with a null m_Ptr inside. The script then
        // yields a request without a native side, not a null reference.
        MonoClass* klass = scripts.Class("TovakEngine", "WWW");
        MonoObject* managed = mono_object_new(mono_domain_get(), klass);
        mono_field_set_value(managed, mono_class_get_field_from_name(klass, "m_Ptr"), &download);
        mono_field_static_set_value(mono_class_vtable(mono_domain_get(), routines),
                                    mono_class_get_field_from_name(routines, "request"), managed);
    }
};

// Completion alone does not resume the routine: it goes on when a later frame's pass polls the
// request, even if the request was done before the yield. Resuming to the end gives the
// coroutine's reference back, so the count falls from 2 to 1.
TEST(CoroutineWWW, ResumesInTheFirstPassAfterTheDownloadIsDone)
{
    EXPECT_IN_FRESH_PROCESS({
        Fixture f;
        ASSERT_TRUE(f.Load());
        CountedDownload* download = f.NewRequest();

        EXPECT_NE(f.behaviour->StartCoroutineByName("Download", nullptr), nullptr);
        EXPECT_EQ(f.scripts.Trace(), "d0;");
        EXPECT_EQ(download->references, 2);
        // Stopping by name leaves a coroutine that waits for a request alone.
        f.behaviour->StopCoroutineByName("Download");
        f.scripts.RunDelayedCalls();
        f.scripts.RunDelayedCalls();
        EXPECT_EQ(f.scripts.Trace(), "");

        while (f.loading.Last()->DeliverNextPiece(1))
        {
        }
        ASSERT_TRUE(download->IsDone());
        // Done now, but the poll of this frame already ran: it resumes in the next pass.
        f.scripts.Calls().Update(kRunDynamicFrameRate);
        f.scripts.RunDelayedCalls();
        EXPECT_EQ(f.scripts.Trace(), "d1;");
        EXPECT_TRUE(f.behaviour->GetActiveCoroutines().IsEmpty());
        EXPECT_EQ(download->references, 1);

        // A request that is already done still waits for the next frame's pass.
        EXPECT_NE(f.behaviour->StartCoroutineByName("Download", nullptr), nullptr);
        EXPECT_EQ(f.scripts.Trace(), "d0;");
        f.scripts.Calls().Update(kRunDynamicFrameRate);
        EXPECT_EQ(f.scripts.Trace(), "");
        f.scripts.RunDelayedCalls();
        EXPECT_EQ(f.scripts.Trace(), "d1;");
        EXPECT_EQ(download->references, 1);
        download->Release();
    });
}

// Two routines may wait for one request, and 3 is the test plus both of them. Stopping gives both
// references back at once, and the trace stays at "d0;o0;" after the download completes, which
// shows that no poll was left behind.
TEST(CoroutineWWW, StoppingAllOrYieldingAnEmptyRequestEndsTheWait)
{
    EXPECT_IN_FRESH_PROCESS({
        Fixture f;
        ASSERT_TRUE(f.Load());
        CountedDownload* download = f.NewRequest();

        EXPECT_NE(f.behaviour->StartCoroutineByName("Download", nullptr), nullptr);
        EXPECT_NE(f.behaviour->StartCoroutineByName("Other", nullptr), nullptr);
        EXPECT_EQ(download->references, 3);
        f.behaviour->StopAllCoroutines();
        EXPECT_EQ(download->references, 1);
        EXPECT_TRUE(f.behaviour->GetActiveCoroutines().IsEmpty());
        download->BlockUntilDone();
        f.scripts.RunDelayedCalls();
        EXPECT_EQ(f.scripts.Trace(), "d0;o0;");

        // A managed request without a native one ends the coroutine at once.
        f.SetRequest(nullptr);
        EXPECT_EQ(f.behaviour->StartCoroutineByName("Download", nullptr), nullptr);
        f.scripts.RunDelayedCalls();
        EXPECT_EQ(f.scripts.Trace(), "d0;");
        EXPECT_TRUE(f.behaviour->GetActiveCoroutines().IsEmpty());
        download->Release();
    });
}
} // namespace
