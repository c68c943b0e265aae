/*
 * Compiles small C# scripts, builds script objects and behaviours from them, and checks which
 * managed methods were found, called or refused. Each test body runs in a fresh process and loads
 * one of two script sources through Scripts, so no runtime state passes between tests. Lifecycle
 * tests drive a behaviour with AfterLoad, delayed-call passes and manager updates, then compare
 * the managed trace; reading the trace empties it, so a comparison covers just the steps since the
 * last read. Lookup tests compare table entries and captured log text instead. Two native
 * functions are registered as internal calls so that scripts can call back into C++.
 */
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <set>
#include <string>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/FieldRename.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/ManagedPins.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

namespace
{
using MonoBehaviourTesting::Scripts;

const char* const kCacheSource = R"(
using System.Collections;
using TovakEngine;
public class PlainUpdateStart : MonoBehaviour { void Update() {} void Start() {} }
public class CoroutineStart : MonoBehaviour { IEnumerator Start() { yield break; } }
public class CoroutineUpdate : MonoBehaviour { IEnumerator Update() { yield break; } }
public class UpdateWithParameter : MonoBehaviour { void Update(int x) {} }
public class OneRenderTexture : MonoBehaviour { void OnRenderImage(RenderTexture source) {} }
public class TwoTextures : MonoBehaviour { void OnRenderImage(Texture source, Texture destination) {} }
public class WrongImageTypes : MonoBehaviour { void OnRenderImage(GameObject a, GameObject b) {} }
public class PauseBool : MonoBehaviour { void OnApplicationPause(bool paused) {} }
public class PauseInt : MonoBehaviour { void OnApplicationPause(int paused) {} }
public class ParticleTargets : MonoBehaviour { void OnParticleCollision(Object any) {} }
public class ParticleComponent : MonoBehaviour { void OnParticleCollision(Component wrong) {} }
public class VisibleInt : MonoBehaviour { void OnBecameVisible(int x) {} }
public class TriggerTwo : MonoBehaviour { void OnTriggerEnter(Component a, Component b) {} }
public class BaseScript : MonoBehaviour { public virtual void Update() { Trace.Add("base"); } void LateUpdate() {} }
public class DerivedScript : BaseScript { public override void Update() { Trace.Add("derived"); } }
public class StaticUpdate : MonoBehaviour { static void Update() {} }
public abstract class AbstractScript : MonoBehaviour {}
public class NeitherBase : Object {}
)";

// The method table after a script is built from the class.
TEST(MonoBehaviourMethodCache, FillsTheEntriesTheRulesAllow)
{
    // The table has fixed script entries first and one entry per engine message from
    // kEngineMessageBase on. A Start that returns an enumerator fills kScriptStart but leaves
    // kScriptStartPlain null, which is how the two forms are told apart. For OnRenderImage the
    // parameter count and the parameter types have separate errors, and TwoTextures passes because
    // a RenderTexture can be handed to a Texture parameter. The capture starts after Load, so
    // messages from loading do not count. The script in one is kept because the last check looks
    // for its instance ID among the log entries.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kCacheSource));
        LogCapture log;

        MonoScript* plain = scripts.Script("PlainUpdateStart");
        ASSERT_EQ(plain->GetScriptType(), MonoScript::kScriptTypeMonoBehaviour);
        const ScriptMethodTable& methods = plain->GetMethods();
        ASSERT_EQ(methods.size(), static_cast<size_t>(kEngineMessageBase + GetMessageHandler().GetMessageCount()));
        for (int entry = 0; entry < kScriptMessageTableSize; ++entry)
            EXPECT_EQ(methods[entry] != nullptr, entry == 0 || entry == 4 || entry == 10) << entry;
        EXPECT_EQ(plain->GetEntryPoints().size(), methods.size());

        const ScriptMethodTable& coroutine = scripts.Script("CoroutineStart")->GetMethods();
        EXPECT_EQ(coroutine[kScriptStartPlain], nullptr);
        EXPECT_NE(coroutine[kScriptStart], nullptr);
        EXPECT_EQ(log.Count(), 0u);

        EXPECT_EQ(scripts.Script("CoroutineUpdate")->GetMethods()[kScriptUpdate], nullptr);
        EXPECT_EQ(log.Count("Script error: Update() can not be a coroutine."), 1u);
        EXPECT_EQ(scripts.Script("UpdateWithParameter")->GetMethods()[kScriptUpdate], nullptr);
        EXPECT_EQ(log.Count("Script error: Update() can not take parameters."), 1u);

        MonoScript* one = scripts.Script("OneRenderTexture");
        EXPECT_EQ(one->GetMethods()[kScriptOnRenderImage], nullptr);
        EXPECT_EQ(log.Count("Script error: OnRenderImage.\nThe function must have exactly 2 parameters.\nThe "
                            "function will be ignored."),
                  1u);
        EXPECT_NE(scripts.Script("TwoTextures")->GetMethods()[kScriptOnRenderImage], nullptr);
        EXPECT_EQ(scripts.Script("WrongImageTypes")->GetMethods()[kScriptOnRenderImage], nullptr);
        EXPECT_EQ(log.Count("Script error: OnRenderImage.\nThe function parameters have to be of type: RenderTexture "
                            "and RenderTexture.\nThe function will be ignored."),
                  1u);

        // Script errors point at the script, with the scripting manager as identifier.
        for (const LogCapture::Entry& entry : log.Entries())
            EXPECT_EQ(entry.mode, 0x804) << entry.message;
        bool foundScriptContext = false;
        for (const LogCapture::Entry& entry : log.Entries())
            foundScriptContext = foundScriptContext || entry.objectInstanceID == one->GetInstanceID();
        EXPECT_TRUE(foundScriptContext);
    });
}

// Covers the entries after the fixed ones, where the slot is kEngineMessageBase plus the message's
// ID. The parameter a method declares must fit what the message carries: a bool message refuses an
// int, a message without data refuses any parameter, and one with data allows none or one.
TEST(MonoBehaviourMethodCache, ChecksEngineMessageParameters)
{
    // The message IDs are read after Load, which initializes the message identifiers. The
    // assertion on pause stops the test before a negative ID could index into the fixed entries.
    // PauseBool is checked first, while the log is still empty, so the count of 1 after PauseInt
    // belongs to that script alone.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kCacheSource));
        LogCapture log;
        const int pause = kOnApplicationPause.messageID;
        const int particle = kOnParticleCollision.messageID;
        ASSERT_GE(pause, 0);

        EXPECT_NE(scripts.Script("PauseBool")->GetMethods()[kEngineMessageBase + pause], nullptr);
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(scripts.Script("PauseInt")->GetMethods()[kEngineMessageBase + pause], nullptr);
        EXPECT_EQ(log.Count(), 1u);

        // The message carries a GameObject (class 1): System.Object takes it, a Component does not.
        EXPECT_NE(scripts.Script("ParticleTargets")->GetMethods()[kEngineMessageBase + particle], nullptr);
        EXPECT_EQ(scripts.Script("ParticleComponent")->GetMethods()[kEngineMessageBase + particle], nullptr);
        EXPECT_EQ(log.Count("Script error: OnParticleCollision\nThis message parameter has to be of type: "
                            "GameObject\nThe message will be ignored."),
                  1u);

        EXPECT_EQ(scripts.Script("VisibleInt")->GetMethods()[kEngineMessageBase + kOnBecameVisible.messageID],
                  nullptr);
        EXPECT_EQ(log.Count("Script error: OnBecameVisible\nThe message may not have any parameters.\nThe message "
                            "will be ignored."),
                  1u);
        EXPECT_EQ(scripts.Script("TriggerTwo")->GetMethods()[kEngineMessageBase + kOnTriggerEnter.messageID],
                  nullptr);
        EXPECT_EQ(log.Count("Script error: OnTriggerEnter\nThe message must have 0 or 1 parameters.\nThe message "
                            "will be ignored."),
                  1u);
    });
}

// FindMethod starts at the script's own class, so DerivedScript's override wins over BaseScript's
// Update, while the inherited LateUpdate is still found. Static methods are left out of the map.
TEST(MonoBehaviourMethodCache, NameMapAndScriptTypes)
{
    // An abstract class gets its own script type and an empty method table, so callers must not
    // index the table without knowing the type. A null class still yields a script object, marked
    // as class not found. The rfind call with position 0 can match only at the start, which makes
    // it a prefix test: the assembly name is checked up to "Version=" and the number itself is
    // left open.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kCacheSource));

        MonoScript* derived = scripts.Script("DerivedScript");
        MonoMethod* update = derived->FindMethod("Update");
        ASSERT_NE(update, nullptr);
        EXPECT_EQ(mono_method_get_class(update), scripts.Class("", "DerivedScript"));
        EXPECT_NE(derived->FindMethod("LateUpdate"), nullptr);
        // The walk stops before the engine's MonoBehaviour: nothing of Object is in the map.
        EXPECT_EQ(derived->FindMethod("GetInstanceID"), nullptr);
        EXPECT_EQ(scripts.Script("StaticUpdate")->FindMethod("Update"), nullptr);

        MonoScript* abstractScript = scripts.Script("AbstractScript");
        EXPECT_EQ(abstractScript->GetScriptType(), MonoScript::kScriptTypeClassIsAbstract);
        EXPECT_TRUE(abstractScript->GetMethods().empty());
        EXPECT_EQ(scripts.Script("NeitherBase")->GetScriptType(), MonoScript::kScriptTypeNeitherBase);
        EXPECT_EQ(CreateMonoScriptFromClass(nullptr)->GetScriptType(), MonoScript::kScriptTypeClassNotFound);
        EXPECT_EQ(derived->GetPropertiesHash(), 0u);
        EXPECT_EQ(derived->GetScriptFullClassName(), "DerivedScript");
        EXPECT_EQ(std::string(derived->GetAssemblyName().c_str()).rfind("FixtureScripts, Version=", 0), 0u);
    });
}

const char* const kLifecycleSource = R"(
using System.Collections;
using TovakEngine;
public class WithEnable : MonoBehaviour
{
    void Awake() { Trace.Add("Awake"); }
    void OnEnable() { Trace.Add("OnEnable"); }
    void Main() { Trace.Add("Main"); }
    void Start() { Trace.Add("Start"); }
    void Update() { Trace.Add("Update"); }
    void OnDisable() { Trace.Add("OnDisable"); }
    void OnDestroy() { Trace.Add("OnDestroy"); }
}
public class WithoutEnable : MonoBehaviour
{
    void Awake() { Trace.Add("Awake"); }
    void Start() { Trace.Add("Start"); }
    void Update() { Trace.Add("Update"); }
    void OnDisable() { Trace.Add("OnDisable"); }
    void OnDestroy() { Trace.Add("OnDestroy"); }
}
public class Throwing : MonoBehaviour
{
    void Update() { Trace.Add("Update"); throw new System.Exception("boom"); }
}
public class Messages : MonoBehaviour
{
    void TakeInt(int value) { Trace.Add("int " + value); }
    void TakeFloat(float value) { Trace.Add("float " + value); }
    void NoArgs() { Trace.Add("none"); }
    void Again() { Trace.Add("again"); }
    void OnApplicationPause(bool paused) { Trace.Add("pause " + paused); }
    void OnWillRenderObject() { Trace.Add("render"); }
}
public class Constructed : MonoBehaviour
{
    public int value = 7;
}
public class CoroutineStart : MonoBehaviour
{
    IEnumerator Start() { Trace.Add("step1"); yield return null; Trace.Add("step2"); }
}
public static class LockProbe
{
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    static extern int Wait();
    public static int Run() { return Wait(); }
}
public static class InvokeProbe
{
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    static extern void Invoke(object behaviour, string name, float rate);
    public static string Try(object behaviour, string name, float rate)
    {
        try { Invoke(behaviour, name, rate); return "ok"; }
        catch (System.Exception e) { return e.GetType().Name + ": " + e.Message; }
    }
}
namespace TovakEngine { public class IDList { System.IntPtr m_Ptr; public bool Bound() { return m_Ptr != System.IntPtr.Zero; } } }
public class Asset : ScriptableObject
{
    void OnEnable() { Trace.Add("OnEnable"); }
    void Awake() { Trace.Add("Awake"); }
    void OnDisable() { Trace.Add("OnDisable"); }
    void OnDestroy() { Trace.Add("OnDestroy"); }
}
)";

// AfterLoad plays the part of scene loading, RunDelayedCalls is the pass that runs pending starts,
// and the behaviour manager's Update calls the scripts' Update. These are separate steps, and the
// trace is read after each one to pin a call to its step.
TEST(MonoBehaviourLifecycle, SceneLoadOrderWithAndWithoutOnEnable)
{
    // WithoutEnable has an Update too, but the behaviour manager is not updated again after that
    // behaviour is made, so the name is absent from its traces. The log capture is created just
    // before the second WillDestroy, so the expected message can come only from that call.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kLifecycleSource));

        // Loaded with a scene: Awake and OnEnable while loading, Main before Start at the first pass.
        MonoBehaviour* with = scripts.Behaviour("WithEnable");
        ASSERT_TRUE(with->HasInstance());
        with->AfterLoad(kAfterLoadDefault);
        EXPECT_EQ(scripts.Trace(), "Awake;OnEnable;");
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "Main;Start;");
        GetBehaviourManager().Update();
        EXPECT_EQ(scripts.Trace(), "Update;");
        with->SetEnabled(false);
        EXPECT_EQ(scripts.Trace(), "OnDisable;");

        // Without OnEnable: Awake waits for the first pass and runs before Start.
        MonoBehaviour* without = scripts.Behaviour("WithoutEnable");
        without->AfterLoad(kAfterLoadDefault);
        EXPECT_EQ(scripts.Trace(), "");
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "Awake;Start;");

        // Disabling and destroying after Awake calls OnDisable, then OnDestroy; a second
        // WillDestroy only logs.
        without->SetEnabled(false);
        EXPECT_EQ(scripts.Trace(), "OnDisable;");
        without->WillDestroy();
        EXPECT_EQ(scripts.Trace(), "OnDestroy;");
        LogCapture log;
        without->WillDestroy();
        EXPECT_EQ(scripts.Trace(), "");
        EXPECT_EQ(log.Count("DestroyImmediate should not be called on the same game object when destroying a "
                            "MonoBehaviour"),
                  1u);
    });
}

// The behaviour is disabled and destroyed while its Awake is still waiting for the first pass, so
// there is no earlier Awake for OnDisable to answer.
TEST(MonoBehaviourLifecycle, NoAwakeMeansNoOnDisableAndNoOnDestroy)
{
    // The first check searches the trace for OnDisable instead of comparing all of it, since the
    // pass may still add Awake. That read also empties the trace, so the last comparison covers
    // the second behaviour alone. The second one is made on an inactive game object; Activate then
    // calls Awake directly, and Start is absent because no delayed-call pass follows.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kLifecycleSource));
        MonoBehaviour* behaviour = scripts.Behaviour("WithoutEnable");
        behaviour->AfterLoad(kAfterLoadDefault);
        behaviour->SetEnabled(false);
        behaviour->WillDestroy();
        scripts.RunDelayedCalls();
        // The pending awake still runs at the pass, but the start call was cancelled.
        EXPECT_EQ(scripts.Trace().find("OnDisable"), std::string::npos);
        EXPECT_FALSE(behaviour->GetDidStart());

        // Activation awakes at once.
        MonoBehaviour* activated = scripts.Behaviour("WithoutEnable", false);
        activated->GetGameObject()->Activate();
        EXPECT_EQ(scripts.Trace(), "Awake;");
    });
}

TEST(MonoBehaviourLifecycle, StartCoroutineAndScriptableObjects)
{
    // The coroutine stops at its yield, and nothing resumes it before the trace is read, so
    // "step2" is missing while GetDidStart is already true. For the asset OnDisable is expected
    // twice, once from WillUnloadScriptableObject and once more from WillDestroy: unloading does
    // not use up the later call.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kLifecycleSource));
        // A Start that returns an enumerator runs its first step inside the start call.
        MonoBehaviour* behaviour = scripts.Behaviour("CoroutineStart");
        behaviour->AfterLoad(kAfterLoadDefault);
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "step1;");
        EXPECT_TRUE(behaviour->GetDidStart());

        // A scriptable object has no game object: OnEnable comes before Awake.
        MonoBehaviour* asset = scripts.NewBehaviour("Asset");
        ASSERT_EQ(asset->GetScriptType(), MonoScript::kScriptTypeScriptableObject);
        asset->AfterLoad(kAfterLoadDefault);
        EXPECT_EQ(scripts.Trace(), "OnEnable;Awake;");
        EXPECT_TRUE(asset->WillUnloadScriptableObject());
        EXPECT_EQ(scripts.Trace(), "OnDisable;");
        asset->WillDestroy();
        EXPECT_EQ(scripts.Trace(), "OnDisable;OnDestroy;");
    });
}

// The script adds to the trace before it throws, so the trace counts calls and the console counts
// reported exceptions. The second "Update;" shows that the first exception did not take the
// behaviour off the manager's list.
TEST(MonoBehaviourLifecycle, ExceptionsAreLoggedAndTheBehaviourStaysListed)
{
    // Each search starts one character past the last match; starting at the match itself would
    // find it again without end. Two updates must give exactly two reports, so an exception that
    // is swallowed or logged twice fails the test.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kLifecycleSource));
        MonoBehaviour* behaviour = scripts.Behaviour("Throwing");
        behaviour->AfterLoad(kAfterLoadDefault);
        LogCapture log;
        GetBehaviourManager().Update();
        GetBehaviourManager().Update();
        EXPECT_EQ(scripts.Trace(), "Update;Update;");
        const std::string console = log.Console();
        size_t exceptions = 0;
        for (size_t at = console.find("Exception: boom"); at != std::string::npos;
             at = console.find("Exception: boom", at + 1))
            ++exceptions;
        EXPECT_EQ(exceptions, 2u);
    });
}

// The value 7 comes from the field initializer, which C# runs as part of the constructor; an
// object allocated without its constructor would read 0.
TEST(MonoBehaviourInstance, ConstructorRunsAndReleaseClearsTheWrapper)
{
    // The managed object is pinned because the test still reads it after ReleaseInstance, when the
    // behaviour no longer holds it. Its instance ID and cached pointer must then be zero and null,
    // so a script that kept a reference cannot reach the native behaviour through it. In the
    // second half WithoutEnable is used because its Awake stays pending until a pass. The call
    // list is asserted to be non-empty first, otherwise finding it empty after the script's
    // destruction would prove nothing.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kLifecycleSource));
        MonoBehaviour* behaviour = scripts.Behaviour("Constructed");
        ManagedPins pins;
        MonoObject* instance = pins.Hold(behaviour->GetInstance());
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(GetScriptingWrapperInstanceID(instance), behaviour->GetInstanceID());
        MonoClassField* field = mono_class_get_field_from_name(scripts.Class("", "Constructed"), "value");
        int value = 0;
        mono_field_get_value(instance, field, &value);
        EXPECT_EQ(value, 7);

        behaviour->ReleaseInstance();
        EXPECT_FALSE(behaviour->HasInstance());
        EXPECT_EQ(GetScriptingWrapperInstanceID(instance), 0);
        EXPECT_EQ(GetScriptingWrapperCachedPtr(instance), nullptr);
        EXPECT_EQ(behaviour->GetScriptType(), MonoScript::kScriptTypeNotInitialized);

        // Destroying the script releases the instances of its behaviours and their pending calls.
        MonoBehaviour* other = scripts.Behaviour("WithoutEnable");
        other->AfterLoad(kAfterLoadDefault);
        ASSERT_FALSE(scripts.Calls().GetCalls().empty());
        DestroySingleObject(other->GetScript());
        EXPECT_FALSE(other->HasInstance());
        EXPECT_TRUE(scripts.Calls().GetCalls().empty());
    });
}

// The list is made on request and kept, so asking twice gives the same object. Its life is tied to
// the script instance: after a rebuild the old list must report that it is unbound and the new one
// that it is bound.
TEST(MonoBehaviourGUI, IDListIsKeptAndReleasedWithTheInstance)
{
    // The common class record is pointed at the fixture's IDList before the first request, as the
    // list is created from that class. Bound returns a bool, which mono_runtime_invoke hands back
    // boxed, hence the unboxing before each check.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kLifecycleSource));
        scripts.Player().Manager().GetCommonClasses().idList = scripts.Class("TovakEngine", "IDList");
        MonoBehaviour* behaviour = scripts.Behaviour("Messages");
        MonoObject* list = behaviour->GetGUIIDList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(behaviour->GetGUIIDList(), list);

        // Releasing the instance unbinds the list; the next request makes a new one.
        LogCapture log;
        behaviour->RebuildInstance();
        EXPECT_EQ(log.Count(), 0u);
        MonoObject* recreated = behaviour->GetGUIIDList();
        ASSERT_NE(recreated, nullptr);
        EXPECT_NE(recreated, list);
        EXPECT_EQ(log.Count(), 0u);
        MonoMethod* bound = mono_class_get_method_from_name(scripts.Class("TovakEngine", "IDList"), "Bound", 0);
        EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(mono_runtime_invoke(bound, recreated, nullptr, nullptr))));
        EXPECT_FALSE(*static_cast<MonoBoolean*>(mono_object_unbox(mono_runtime_invoke(bound, list, nullptr, nullptr))));
    });
}

// Arguments are converted to the parameter's type. The value 2.7 tells truncation from rounding:
// the int method must see 2, where rounding would give 3. The return value says whether a method
// received the message, so a missing name gives false.
TEST(MonoBehaviourMessages, SendMessageConvertsAndReachesDisabledBehaviours)
{
    // Disabling the behaviour does not stop a script message, but deactivating its game object
    // does. The two are switched off one after the other to keep the effects apart, and the empty
    // trace at the end confirms that the false result also meant no call.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kLifecycleSource));
        MonoBehaviour* behaviour = scripts.Behaviour("Messages");
        Tovak::GameObject& gameObject = *behaviour->GetGameObject();
        MonoDomain* domain = mono_domain_get();

        float floatValue = 2.7f;
        MonoObject* boxedFloat = mono_value_box(domain, mono_get_single_class(), &floatValue);
        EXPECT_TRUE(SendScriptMessageToGameObject(gameObject, "TakeInt", boxedFloat));
        EXPECT_EQ(scripts.Trace(), "int 2;");
        int intValue = 3;
        EXPECT_TRUE(SendScriptMessageToGameObject(
            gameObject, "TakeFloat", mono_value_box(domain, mono_get_int32_class(), &intValue)));
        EXPECT_EQ(scripts.Trace(), "float 3;");
        // A given argument is ignored by a method without parameters.
        EXPECT_TRUE(SendScriptMessageToGameObject(gameObject, "NoArgs", boxedFloat));
        EXPECT_EQ(scripts.Trace(), "none;");
        EXPECT_FALSE(SendScriptMessageToGameObject(gameObject, "Missing", nullptr));

        behaviour->SetEnabled(false);
        EXPECT_TRUE(SendScriptMessageToGameObject(gameObject, "NoArgs", nullptr));
        EXPECT_EQ(scripts.Trace(), "none;");
        gameObject.SetActiveFlag(false);
        EXPECT_FALSE(SendScriptMessageToGameObject(gameObject, "NoArgs", nullptr));
        EXPECT_EQ(scripts.Trace(), "");
    });
}

// A behaviour can handle an engine message only if its script has an accepted method for it:
// Messages declares OnApplicationPause but not OnApplicationQuit, so the same data gives true for
// one ID and false for the other.
TEST(MonoBehaviourMessages, EngineMessagesGoThroughTheCache)
{
    // The first pause goes through the game object, the later messages straight to
    // MonoBehaviourHandleMessage. The drop while disabled is therefore decided in the behaviour's
    // own handler. Which messages are dropped depends on the message: OnWillRenderObject is, while
    // OnApplicationPause still arrives. The field rename check at the top does not depend on the
    // behaviour.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kLifecycleSource));
        MonoBehaviour* behaviour = scripts.Behaviour("Messages");
        const std::set<std::string>* renames = GetFieldRenames("GUISkin", "m_CustomStyles");
        ASSERT_NE(renames, nullptr);
        EXPECT_EQ(renames->count("customStyles"), 1u);

        MessageData pause = MessageData::Bool(true);
        EXPECT_TRUE(MonoBehaviourCanHandleMessage(behaviour, kOnApplicationPause.messageID, pause));
        EXPECT_FALSE(MonoBehaviourCanHandleMessage(behaviour, kOnApplicationQuit.messageID, pause));
        behaviour->GetGameObject()->SendMessage(kOnApplicationPause, pause);
        EXPECT_EQ(scripts.Trace(), "pause True;");
        EXPECT_EQ(behaviour->GetSupportedMessages(), 16);

        // Messages for enabled components only are dropped while disabled.
        behaviour->SetEnabled(false);
        MessageData none;
        MonoBehaviourHandleMessage(behaviour, kOnWillRenderObject.messageID, none);
        EXPECT_EQ(scripts.Trace(), "");
        MonoBehaviourHandleMessage(behaviour, kOnApplicationPause.messageID, pause);
        EXPECT_EQ(scripts.Trace(), "pause True;");
    });
}

// Native side of InvokeProbe.Invoke. It is registered as a bare pointer, so the parameters must
// keep the order and types of the managed declaration by hand.
void InvokeProbeCall(MonoObject* behaviour, MonoString* name, float rate)
{
    // The delay is fixed at 0, which leaves the repeat rate as the one thing a case varies. The
    // behaviour must still have its native object, since the converted pointer is dereferenced at
    // once.
    InvokeDelayed(*ScriptingObjectToObject<MonoBehaviour>(behaviour), name, 0.0f, rate);
}

// The limit is exclusive: 0.00001 itself is refused and 0.0001 is accepted. A rate of 0 passed to
// InvokeDelayed means a single call, so after the pass NoArgs is no longer pending while Again is.
TEST(MonoBehaviourInvokes, RepeatRateRulesAndExactNameCancel)
{
    // "Probe" names no method of Messages, yet the accepted case returns "ok", so scheduling does
    // not depend on the method existing. CancelAllInvokes clears that call before the passes
    // begin. "NoArg" and "Agai" are real names less their last letter; they must neither be found
    // nor cancel anything, which rules out matching by prefix.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kLifecycleSource));
        MonoBehaviour* behaviour = scripts.Behaviour("Messages");
        AddScriptingInternalCall("InvokeProbe::Invoke", reinterpret_cast<const void*>(&InvokeProbeCall));
        MonoMethod* tryInvoke = mono_class_get_method_from_name(scripts.Class("", "InvokeProbe"), "Try", 3);
        ASSERT_NE(tryInvoke, nullptr);
        const char* const rejected = "TovakException: Invoke repeat rate has to be larger than 0.00001F)";
        const struct
        {
            float rate;
            // Text returned by InvokeProbe.Try: "ok", or the exception's type name, a colon and
            // its message.
            const char* result;
        } cases[] = {{0.00001f, rejected}, {-1.0f, rejected}, {0.0001f, "ok"}};
        for (const auto& c : cases)
        {
            // A copy is needed because the case is const and the argument array holds plain void
            // pointers.
            float rate = c.rate;
            // mono_runtime_invoke takes objects as the reference itself and value types by
            // address, so only the rate is passed with an ampersand.
            void* arguments[] = {behaviour->GetInstance(), CreateScriptingString("Probe"), &rate};
            // Try is static, hence the null object, and it catches the exception itself, so no
            // exception slot is passed.
            MonoObject* result = mono_runtime_invoke(tryInvoke, nullptr, arguments, nullptr);
            EXPECT_EQ(ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result)), c.result) << c.rate;
        }
        CancelAllInvokes(*behaviour);
        EXPECT_FALSE(IsInvokingAny(*behaviour));

        InvokeDelayed(*behaviour, CreateScriptingString("NoArgs"), 0.0f, 0.0f);
        InvokeDelayed(*behaviour, CreateScriptingString("Again"), 0.0f, 0.0001f);
        EXPECT_TRUE(IsInvoking(*behaviour, CreateScriptingString("NoArgs")));
        EXPECT_FALSE(IsInvoking(*behaviour, CreateScriptingString("NoArg")));
        EXPECT_TRUE(IsInvokingAny(*behaviour));
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "none;again;");
        EXPECT_FALSE(IsInvoking(*behaviour, CreateScriptingString("NoArgs")));
        EXPECT_TRUE(IsInvoking(*behaviour, CreateScriptingString("Again")));
        CancelInvoke(*behaviour, CreateScriptingString("Agai"));
        EXPECT_TRUE(IsInvoking(*behaviour, CreateScriptingString("Again")));
        CancelInvoke(*behaviour, CreateScriptingString("Again"));
        EXPECT_FALSE(IsInvokingAny(*behaviour));
    });
}

// Exported by the runtime library, declared in a header it does not install.
extern "C" void* mono_threads_enter_gc_safe_region(void** stackData);
extern "C" void mono_threads_exit_gc_safe_region(void* cookie, void** stackData);

// What a runtime lock does when another thread holds it: it leaves the GC-unsafe state to wait.
// From a call that had already entered the GC-safe state, the runtime aborts the process instead.
// Uninstrumented, as the runtime's own frames are: the transition copies the stack up to
// stackData, which in an instrumented frame sits just above the frame's redzone.
[[gnu::no_sanitize_address]] int WaitLikeAContendedRuntimeLock()
{
    // Only the address of this variable matters; it has to stay in this frame until the region is
    // left.
    void* stackData = nullptr;
    // Between the two calls the collector may run without waiting for this thread, so no managed
    // object may be touched there.
    void* cookie = mono_threads_enter_gc_safe_region(&stackData);
    // Takes the cookie and the same stack address as the enter call, and puts the thread back in
    // the state it had before.
    mono_threads_exit_gc_safe_region(cookie, &stackData);
    // An arbitrary value that the test looks for on the managed side.
    return 7;
}

// The call path is C++ to the managed Run, to the extern Wait, to the native function, so the wait
// happens inside a real internal call. Calling the function directly from the test would not show
// which state the thread is in during such a call.
TEST(ScriptingInternalCalls, AnEngineCallMayWaitOnAContendedRuntimeLock)
{
    // The function is registered before Run is invoked, because Wait has no other implementation
    // to resolve to. An abort by the runtime would end the process, which is why the body runs in
    // one of its own. Getting 7 back shows that the thread left the region and returned through
    // managed code normally.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kLifecycleSource));
        AddScriptingInternalCall("LockProbe::Wait", reinterpret_cast<const void*>(&WaitLikeAContendedRuntimeLock));
        MonoMethod* run = mono_class_get_method_from_name(scripts.Class("", "LockProbe"), "Run", 0);
        ASSERT_NE(run, nullptr);
        MonoObject* result = mono_runtime_invoke(run, nullptr, nullptr, nullptr);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(*static_cast<int*>(mono_object_unbox(result)), 7);
    });
}

} // namespace
