#include <gtest/gtest.h>

#include "Runtime/Camera/RenderManager.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"

namespace
{
using MonoBehaviourTesting::Scripts;

const char* const kRenderObjectSource = R"(
using TovakEngine;

public class Victim : MonoBehaviour
{
    public static Victim instance;
    void Awake() { instance = this; }
    void OnRenderObject() { Trace.Add("Victim"); }
}

public class Killer : MonoBehaviour
{
    void OnRenderObject()
    {
        Trace.Add("Killer");
        if (Victim.instance != null)
            Victim.instance.enabled = false;
    }
}

public class Quitter : MonoBehaviour
{
    void OnRenderObject()
    {
        Trace.Add("Quitter");
        enabled = false;
    }
}
)";

TEST(RenderObjectCallbacks, BehavioursMayUnlinkThemselvesOrOthersDuringTheCall)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kRenderObjectSource));
        // Listed in the order they enter the update lists.
        for (const char* name : {"Quitter", "Killer", "Victim"})
            scripts.Behaviour(name)->AfterLoad(kAfterLoadDefault);
        scripts.RunDelayedCalls();
        scripts.Trace();

        GetRenderManager().InvokeOnRenderObject();
        // The killer unlinks the victim before its turn; the quitter leaves after its own call.
        EXPECT_EQ(scripts.Trace(), "Quitter;Killer;");
        GetRenderManager().InvokeOnRenderObject();
        EXPECT_EQ(scripts.Trace(), "Killer;");
    });
}
} // namespace
