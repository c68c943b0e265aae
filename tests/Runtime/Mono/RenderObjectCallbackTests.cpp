/*
 * Drives C# behaviours through the engine's native render paths and checks what they log and which
 * callbacks are registered. Each test runs in a fresh process, because the render manager and the
 * table of common scripting classes are global state. A test loads its script source, brings the
 * behaviours to life with AfterLoad and then calls the native side directly. The scripts report
 * through Trace, and reading it with scripts.Trace() also empties it, so each expectation covers
 * just the calls since the last read.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"

namespace
{
using MonoBehaviourTesting::Scripts;

// Each OnRenderObject writes its trace entry before it touches enabled, so a behaviour that
// unlinks itself still shows that it was called. Victim publishes itself in Awake, which must have
// run before the first render call. Otherwise Killer would find null, disable nothing, and Victim
// would appear in the trace.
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

// Covers both ways a list can shrink while it is being walked: the current entry goes away
// (Quitter) and the entry still to come goes away (Killer disabling Victim). The walk has to reach
// Killer after Quitter has removed itself, and must not call Victim from a position remembered
// earlier.
TEST(RenderObjectCallbacks, BehavioursMayUnlinkThemselvesOrOthersDuringTheCall)
{
    // The order of the names matters: with Victim ahead of Killer, the first pass would trace
    // Victim too. The bare Trace() call before rendering drops whatever was logged during loading.
    // By the second pass two of the three behaviours are disabled, so a single entry is left.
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

// The engine's own terrain component is the culling hook; every culling pass of a camera runs it
// quietly (the component tests cover what it does with the mask).
TEST(RenderObjectCallbacks, CullingFindsTheEngineTerrainHook)
{
    // Comparing the hook's image with the one that holds MonoBehaviour proves that it comes from
    // the engine assembly, not from a class of the same name in the test script. The log capture
    // starts after the camera exists, so it counts just the messages of the culling passes.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kRenderObjectSource));
        ASSERT_NE(GetCommonScriptingClassesPtr(), nullptr);
        MonoMethod* hook = GetCommonScriptingClassesPtr()->cullAllTerrains;
        ASSERT_NE(hook, nullptr);
        MonoClass* owner = mono_method_get_class(hook);
        EXPECT_STREQ(mono_class_get_name(owner), "Terrain");
        EXPECT_STREQ(mono_class_get_namespace(owner), "TovakEngine");
        EXPECT_EQ(mono_class_get_image(owner), GetCommonScriptingClassesPtr() != nullptr
                                                   ? mono_class_get_image(GetCommonScriptingClassesPtr()->monoBehaviour)
                                                   : nullptr);
        Camera* camera = CreateGameObject("Camera", "Transform", "Camera", nullptr)->QueryComponent<Camera>();
        ASSERT_NE(camera, nullptr);
        LogCapture log;
        for (std::uint32_t mask : {0x101u, 0xFFFFFFFFu, 0u})
        {
            // The mask is set before each pass so that the pass runs with it. The values cover a
            // sparse mask (0x101 has bits 0 and 8 set), all 32 bits and no bits at all.
            camera->SetCullingMask(mask);
            camera->Cull();
        }
        EXPECT_EQ(log.Count(), 0u);
    });
}
} // namespace

namespace
{
// Effect logs whether it got a source and whether the destination was null, so a call with a
// texture and a null destination gives "image True True". OpaqueEffect carries both attributes and
// Effect neither, which lets one camera show the two stages and both values of the LDR flag.
const char* const kImageEffectSource = R"(
using TovakEngine;

public class Effect : MonoBehaviour
{
    void Start() { Trace.Add("Start"); }
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Trace.Add("image " + (source != null) + " " + (destination == null));
    }
}

public class OpaqueEffect : MonoBehaviour
{
    [ImageEffectOpaque]
    [ImageEffectTransformsToLDR]
    void OnRenderImage(RenderTexture source, RenderTexture destination) { Trace.Add("opaque"); }
}
)";

// A behaviour with OnRenderImage on a camera's game object is one of the camera's filters while
// it is enabled: its attributes choose the stage, and each call runs Start first.
TEST(RenderObjectCallbacks, OnRenderImageRegistersACameraFilterWhileEnabled)
{
    // The two attribute classes are stored in the common class table before any behaviour is
    // created, so they are in place when the filters register. The filter is copied out of the
    // list, and its callback is called twice by hand: Start shows up once, ahead of the first
    // image entry. Disabling Effect empties the final list but leaves the opaque filter alone, and
    // enabling it again gives one entry, not two.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kImageEffectSource));
        MonoImage* engine = mono_class_get_image(GetCommonScriptingClassesPtr()->monoBehaviour);
        GetCommonScriptingClassesPtr()->imageEffectOpaque = mono_class_from_name(engine, "TovakEngine", "ImageEffectOpaque");
        GetCommonScriptingClassesPtr()->imageEffectTransformsToLDR =
            mono_class_from_name(engine, "TovakEngine", "ImageEffectTransformsToLDR");
        ASSERT_NE(GetCommonScriptingClassesPtr()->imageEffectOpaque, nullptr);

        Tovak::GameObject* gameObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        Camera* camera = gameObject->QueryComponent<Camera>();
        ImageFilters& filters = camera->GetRenderLoop().GetImageFilters();
        MonoBehaviour* effect = scripts.NewBehaviour("Effect");
        MonoBehaviour* opaque = scripts.NewBehaviour("OpaqueEffect");
        gameObject->AddComponentInternal(*effect);
        gameObject->AddComponentInternal(*opaque);
        effect->AfterLoad(kAfterLoadDefault);
        opaque->AfterLoad(kAfterLoadDefault);
        ASSERT_EQ(filters.GetFinalFilters().size(), 1u);
        ASSERT_EQ(filters.GetAfterOpaqueFilters().size(), 1u);
        const ImageFilter final = filters.GetFinalFilters()[0];
        EXPECT_EQ(final.component, effect);
        EXPECT_FALSE(final.transformsToLDR);
        EXPECT_TRUE(filters.GetAfterOpaqueFilters()[0].transformsToLDR);

        RenderTexture source(kMemTexture, kCreateObjectDefault);
        Object::AllocateInstanceID(source);
        scripts.Trace();
        final.callback(final.component, &source, nullptr);
        final.callback(final.component, &source, nullptr);
        EXPECT_EQ(scripts.Trace(), "Start;image True True;image True True;");

        effect->SetEnabled(false);
        EXPECT_TRUE(filters.GetFinalFilters().empty());
        EXPECT_EQ(filters.GetAfterOpaqueFilters().size(), 1u);
        effect->SetEnabled(true);
        EXPECT_EQ(filters.GetFinalFilters().size(), 1u);
    });
}
} // namespace
