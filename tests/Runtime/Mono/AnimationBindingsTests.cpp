// The managed animation API through its internal calls, driven by scripts of a compiled fixture.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"

namespace
{
using MonoBehaviourTesting::Scripts;

// The script source each test compiles with scripts.Load. Its methods report through Trace.Add,
// and the tests compare the joined entries, each closed by a semicolon, with one literal, so
// adding, dropping or moving a T call means changing the expected string too. Probe holds static
// methods that Invoke runs by name, Mover holds a float field for a curve to drive, and Handler
// receives the animation event and branches on its static mode. Static fields such as kept and
// state hold managed references past the call, so that native code can fetch them later with
// StaticField.
const char* const kProbes = R"(
using System;
using TovakEngine;
public class Probe : MonoBehaviour
{
    static void T(string s) { Trace.Add(s); }
    public static AnimationState kept;

    public static void Members(Animation a)
    {
        int n = 0;
        foreach (AnimationState s in a) n++;
        T("count " + n);
        T("missing " + a.Play("missing"));
        T("default " + a.Play());
        AnimationState walk = a["walk"];
        T("walk " + walk.name + " " + walk.length + " " + walk.wrapMode);
        T("none " + (a["none"] == null));
        walk.normalizedSpeed = 2;
        T("speed " + walk.speed + " " + walk.normalizedSpeed);
        walk.speed = 1;
        a.localBounds = new Bounds(Vector3.zero, new Vector3(2, 2, 2));
        T("bounds " + a.cullingType + " " + a.animateOnlyIfVisible + " " + a.localBounds.extents.x);
        a.animateOnlyIfVisible = true;
        T("visible " + a.cullingType + " " + a.localBounds.extents.x);
        a.cullingType = AnimationCullingType.NoCulling;
        T("front " + (a.GetStateFront("walk") == walk) + " " + (a.GetStateFront("none") == null));
        a.PlayFront("walk");
        T("playing " + a.IsPlaying("walk") + " " + walk.weight + " " + a.isPlaying);
        a.CrossFadeFront("attack");
        T("fade " + a["attack"].enabled + " " + walk.enabled);
        a.Blend("hit");
        T("blend " + a["hit"].enabled);
        walk.layer = 2;
        walk.blendMode = AnimationBlendMode.AdditiveBlend;
        walk.name = "stroll";
        T("edit " + a["stroll"].layer + " " + a["stroll"].blendMode + " " + (a.GetClip("stroll") == walk.clip));
        walk.name = "walk";
        a.Stop();
        T("stopped " + a.isPlaying);
        kept = a.PlayQueued("attack");
        T("queued " + kept.name + " " + (kept ? "live" : "dead"));
        a.Stop("attack");
    }

    public static void Dead(AnimationState s)
    {
        T("null " + (s == null) + " " + (s ? "t" : "f"));
        try { float t = s.time; T("alive " + t); }
        catch (NullReferenceException e) { T("raised '" + e.Message + "'"); }
    }

    public static void Curves()
    {
        AnimationCurve c = new AnimationCurve();
        T("empty " + c.length + " " + c.Evaluate(3) + " " + c.preWrapMode + " " + c.postWrapMode + " " + c.keys.Length);
        T("add " + c.AddKey(1, 5) + " " + c.AddKey(1, 7));
        c.keys = new Keyframe[] { new Keyframe(2, 0), new Keyframe(0, 0), new Keyframe(1, 0) };
        T("sorted " + c[0].time + c[1].time + c[2].time);
        c.keys = null;
        T("null " + c.length);
        try { c.RemoveKey(c.length); } catch (IndexOutOfRangeException e) { T("remove '" + e.Message + "'"); }
        try { Keyframe k = c[-1]; T("read " + k.time); } catch (IndexOutOfRangeException) { T("index"); }
        foreach (int mode in new int[] { 0, 1, 2, 4, 8 })
        {
            c.postWrapMode = (WrapMode)mode;
            T("post " + mode + " " + (int)c.postWrapMode);
        }
        T("linear " + AnimationCurve.Linear(0, 0, 2, 4).Evaluate(1));
        AnimationCurve ease = AnimationCurve.EaseInOut(0, 0, 1, 1);
        T("ease " + ease.Evaluate(0.5f) + " " + ease[0].outSlope + " " + ease[1].inSlope);
        c.keys = new Keyframe[] { new Keyframe(float.NaN, 1), new Keyframe(1, 2), new Keyframe(0, 3), new Keyframe(float.NaN, 4) };
        T("nan " + c.length + " " + c[0].time + " " + c[1].time + " " + float.IsNaN(c[3].time));
        Keyframe key = new Keyframe(1, 2);
        key.mode = 5;
        T("mode " + key.mode + " " + new Keyframe(1, 2, 3, 4).outSlope);
    }

    public static void Clips()
    {
        AnimationClip clip = new AnimationClip();
        T("clip " + clip.length + " " + clip.frameRate + " " + clip.wrapMode);
        clip.SetCurve("", typeof(Transform), "m_LocalPosition.x", new AnimationCurve(new Keyframe(0.5f, 1)));
        T("one key " + clip.length);
        try { clip.SetCurve("", null, "x", null); } catch (NullReferenceException e) { T("null type " + e.Message); }
        clip.SetCurve("", typeof(Probe), "m_Value", new AnimationCurve());
        AnimationEvent evt = new AnimationEvent();
        evt.time = 0.25f;
        evt.functionName = "F";
        evt.stringParameter = "s";
        evt.objectReferenceParameter = null;
        T("event " + evt.data + " " + (evt.objectReferenceParameter == null) + " " + (evt.animationState == null));
        clip.AddEvent(evt);
        clip.localBounds = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 2, 2));
        T("bounds " + clip.localBounds.center.y + " " + clip.localBounds.extents.x);
    }
}

public class Mover : MonoBehaviour
{
    public float speed;
    public int other;
}

public class Handler : MonoBehaviour
{
    static void T(string s) { Trace.Add(s); }
    public static AnimationEvent kept;
    public static AnimationState state;
    public static string mode = "";
    public static Animation other;

    void OnHalf(AnimationEvent e)
    {
        kept = e;
        state = e.animationState;
        T("read " + e.floatParameter + " " + e.functionName + " " + e.animationState.name);
        try { e.floatParameter = 2; } catch (TovakException x) { T("set " + x.Message); }
        if (mode == "remove") animation.RemoveClip("attack");
        if (mode == "destroy") { DestroyImmediate(gameObject); T("kept " + (gameObject != null)); }
        if (mode == "disable") other.enabled = false;
    }

    public static void AfterScope()
    {
        try { float f = kept.floatParameter; T("readable " + f); }
        catch (NullReferenceException x) { T("scope " + x.Message); }
        try { kept.floatParameter = 3; } catch (TovakException x) { T("set " + x.Message); }
    }
}
)";

// Builds a clip in memory whose x position runs from 0 at time 0 to 1 at the given length. The
// last key decides the length scripts read back: NewClip("walk", 3.0f, ...) shows up in the
// Members trace as "walk walk 3 Loop".
AnimationClip* NewClip(const char* name, float length, int wrapMode)
{
    auto* clip = static_cast<AnimationClip*>(
        CreateObjectOfClass(AnimationClip::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    // The defaults are set before the name and the wrap mode, so that the values given by the
    // caller are the ones that last.
    clip->ResetDefaults();
    clip->SetName(name);
    clip->SetWrapMode(wrapMode);
    AnimationCurve curve;
    // No slopes are given, so both ends are flat and the curve eases in and out instead of running
    // straight. With u as time divided by length, the value is 3u^2 - 2u^3, which is 0.5 halfway
    // but only 0.15625 at a quarter.
    const Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(length, 1.0f)};
    curve.Assign(keys, 2);
    // The empty path aims the curve at the object that carries the Animation, not at a child. This
    // position curve stays in the clip when a test adds another, which is why the script field
    // test finds two bound curves.
    clip->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalPosition.x", &curve);
    return clip;
}

// A transform and an animation component with the clips beside the behaviour.
Animation* Animate(Tovak::GameObject& gameObject, std::initializer_list<AnimationClip*> clips)
{
    // The clips from NewClip move a position, so the object needs a Transform to bind to. The
    // check keeps a second one from being added to an object that has one already.
    if (gameObject.QueryComponent<Transform>() == nullptr)
        gameObject.AddComponentInternal(*static_cast<Transform*>(
            CreateObjectOfClass(Transform::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault)));
    auto* animation = static_cast<Animation*>(
        CreateObjectOfClass(Animation::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    Animation::Clips list;
    // The order of the list matters to callers that go by index or by count: three clips give
    // three states, at indices 0 to 2, before anything is queued.
    for (AnimationClip* clip : clips)
        list.emplace_back(clip);
    // The clips are in place before the component joins the game object, so it is never attached
    // without them.
    animation->SetClips(list);
    gameObject.AddComponentInternal(*animation);
    return animation;
}

// Gives the managed object that stands for a native one, making it on first use. Mono takes
// reference arguments as the object pointer itself, so the result goes straight into an argument
// array, while an int or a float must go in by address.
MonoObject* Wrapper(Object* object)
{
    return ToMonoObject(GetOrCreateScriptingWrapper(object));
}

// Runs a static method of the fixture; the uncaught exception's class name, or empty.
std::string Invoke(Scripts& scripts, const char* className, const char* method, void** args, int count)
{
    // The lookup goes by name and parameter count, not by parameter types, so a fixture method
    // must not have an overload with the same count.
    MonoMethod* found = mono_class_get_method_from_name(scripts.Class("", className), method, count);
    // A mistyped name comes back as text, so a caller that expects an empty string fails with the
    // reason instead of passing a null method to Mono.
    if (found == nullptr)
        return std::string("no method ") + method;
    MonoObject* exception = nullptr;
    // The methods are static, hence the null receiver. Passing the exception slot makes Mono hand
    // a managed exception back here. Callers that ignore the returned name, as those of Dead and
    // AfterScope do, rely on the trace to show that the method ran.
    mono_runtime_invoke(found, nullptr, args, &exception);
    return exception != nullptr ? mono_class_get_name(mono_object_get_class(exception)) : "";
}

// Reads a static field of a reference type. Mono writes the field's raw value into the pointer, so
// a field of type int or float would leave number bits there instead of an object.
MonoObject* StaticField(Scripts& scripts, const char* className, const char* name)
{
    MonoClass* klass = scripts.Class("", className);
    MonoObject* value = nullptr;
    // Static fields belong to a class within one application domain, so the vtable is asked for
    // with the current domain.
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), mono_class_get_field_from_name(klass, name),
                                &value);
    return value;
}

// Chooses what Handler.OnHalf does besides reading its event. The field is static and keeps its
// value from one handler to the next, so each case sets it again, even to the empty string.
void SetMode(Scripts& scripts, const char* mode)
{
    MonoClass* klass = scripts.Class("", "Handler");
    // For a reference field Mono expects the object pointer itself as the value, so the new string
    // is passed directly and not by address.
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), mono_class_get_field_from_name(klass, "mode"),
                                mono_string_new(mono_domain_get(), mode));
}

// The exception and its message of an engine-side call of an Animation method.
std::string CallIndexed(Animation& animation, int index)
{
    MonoObject* self = Wrapper(&animation);
    // Mono's lookup pays no heed to access modifiers, so this reaches the method even where a
    // fixture script could not call it.
    MonoMethod* method = mono_class_get_method_from_name(mono_object_get_class(self), "GetStateAtIndex", 1);
    // The index is a value type, so the array holds its address. The parameter is a local copy
    // that lives through the call.
    void* args[1] = {&index};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, self, args, &exception);
    // Without an exception the answer tells an object from null, so a caller can see that index 3
    // really found a state and did not just return quietly.
    if (exception == nullptr)
        return result != nullptr ? "state" : "null";
    MonoString* message = nullptr;
    MonoClass* klass = mono_object_get_class(exception);
    // The getter is taken from System.Exception, where Message is declared. mono_runtime_invoke
    // runs exactly the method it is given, without virtual dispatch, so an override of Message in
    // a derived exception would not be used here.
    MonoMethod* getter = mono_class_get_method_from_name(mono_get_exception_class(), "get_Message", 0);
    message = reinterpret_cast<MonoString*>(mono_runtime_invoke(getter, exception, nullptr, nullptr));
    char* text = mono_string_to_utf8(message);
    std::string result_text = std::string(mono_class_get_name(klass)) + ": " + text;
    // mono_string_to_utf8 allocates the text and the caller owns it. It is freed with Mono's own
    // function, after the copy into result_text.
    mono_free(text);
    return result_text;
}
} // namespace

// The trace carries a few numbers worth knowing. Walk is 3 long, so a normalized speed of 2 reads
// back as a speed of 6. Bounds of size 2 have extents of 1, and turning on animateOnlyIfVisible
// afterwards changes the culling type and makes the extents read 0. Play("missing") returns True
// although it logs that the state was not found, while Play() returns False, as Animate sets no
// default clip.
TEST(AnimationBindings, ComponentAndStateMembers)
{
    // Members runs first and leaves a stopped clone in Probe.kept, and the rest builds on that.
    // Dead is called on the same reference before and after an update, so its two traces show the
    // moment at which a live managed handle begins to compare equal to null and to raise on use.
    // Each scripts.Trace() call returns only what was added since the last one, so no read may be
    // left out between two calls.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kProbes));
        MonoBehaviour* probe = scripts.Behaviour("Probe");
        Animation* animation = Animate(*probe->GetGameObject(), {NewClip("walk", 3.0f, kWrapModeLoop),
                                                                 NewClip("attack", 1.0f, kWrapModeOnce),
                                                                 NewClip("hit", 0.4f, kWrapModeOnce)});
        LogCapture log;
        void* args[1] = {Wrapper(animation)};
        EXPECT_EQ("", Invoke(scripts, "Probe", "Members", args, 1));
        EXPECT_EQ("count 3;missing True;default False;walk walk 3 Loop;none True;speed 6 2;"
                  "bounds UserBoundsVisibility False 1;visible RendererVisibility 0;front True True;"
                  "playing True 1 True;fade True True;blend True;edit 2 AdditiveBlend True;stopped False;"
                  "queued attack - Queued Clone live;",
                  scripts.Trace());
        EXPECT_EQ(1u, log.Count("The animation state missing could not be played because it couldn't be found!\n"
                                "Please attach an animation clip with the name 'missing' or call this function only "
                                "for existing animations."));
        EXPECT_EQ("TovakException: Animation State out of bounds!", CallIndexed(*animation, -1));
        // Four states: the stopped queued clone stays until the next update.
        EXPECT_EQ("TovakException: Animation State out of bounds!", CallIndexed(*animation, 4));
        EXPECT_EQ("state", CallIndexed(*animation, 3));
        EXPECT_EQ("state", CallIndexed(*animation, 0));

        // The stopped clone is destroyed by the next update; its reference is dead then.
        MonoObject* clone = StaticField(scripts, "Probe", "kept");
        void* cloneArgs[1] = {clone};
        Invoke(scripts, "Probe", "Dead", cloneArgs, 1);
        EXPECT_EQ("null False t;alive 0;", scripts.Trace());
        animation->UpdateAnimation(0.0);
        Invoke(scripts, "Probe", "Dead", cloneArgs, 1);
        EXPECT_EQ("null True f;raised '';", scripts.Trace());

        // So is a state of a removed clip.
        void* nameArgs[1] = {mono_string_new(mono_domain_get(), "hit")};
        MonoMethod* get = mono_class_get_method_from_name(mono_object_get_class(Wrapper(animation)), "GetState", 1);
        MonoObject* hit = mono_runtime_invoke(get, Wrapper(animation), nameArgs, nullptr);
        ASSERT_NE(nullptr, hit);
        animation->RemoveClipByName("hit");
        void* hitArgs[1] = {hit};
        Invoke(scripts, "Probe", "Dead", hitArgs, 1);
        EXPECT_EQ("null True f;raised '';", scripts.Trace());
    });
}

// Curves pins how keys are kept. A second key at time 1 is refused with index -1, keys given as 2,
// 0, 1 are sorted, and keys whose time is NaN go behind the finite ones, so times NaN, 1, 0, NaN
// read as 0, 1, NaN, NaN. Wrap modes 0 and 1 read back as 8, while 2, 4 and 8 keep their value. A
// key's mode reads 0 even after 5 was written.
TEST(AnimationBindings, CurvesKeysClipsAndEvents)
{
    // The log capture starts after Curves, so the one message about a script class has to come
    // from Clips. A new clip reports length 1, and a single key at 0.5 brings that down to 0.5. A
    // null type must raise before the curve is looked at, since the same call passes a null curve
    // as well.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kProbes));
        EXPECT_EQ("", Invoke(scripts, "Probe", "Curves", nullptr, 0));
        EXPECT_EQ("empty 0 0 Hold Hold 0;add 0 -1;sorted 012;null 0;remove '';index;post 0 8;post 1 8;post 2 2;"
                  "post 4 4;post 8 8;linear 2;ease 0.5 0 0;nan 4 0 1 True;mode 0 4;",
                  scripts.Trace());
        LogCapture log;
        EXPECT_EQ("", Invoke(scripts, "Probe", "Clips", nullptr, 0));
        EXPECT_EQ("clip 1 60 Default;one key 0.5;null type (null);event s True True;bounds 2 1;", scripts.Trace());
        EXPECT_EQ(1u, log.Count("The script class couldn't be found"));
    });
}

// Events fire in the middle of an update, while the states are being walked, so what a handler
// does to its own component must not pull them away. Removing the clip takes effect at the next
// update, and DestroyImmediate is refused with a log message. The kept event is usable only during
// the callback: reading it later raises, and writing to it raises both during and after.
TEST(AnimationBindings, EventHandlersReadButDoNotWriteAndCannotFreeTheUpdate)
{
    // The last part depends on the order of the update list, which is cleared and refilled as
    // attack, then two walk components. At time 0.6 the first one's event at 0.5 disables the
    // second before its turn, so that one stays at time 0, the third reaches 0.6, and two remain
    // in the list. With the second ahead of the first it would have advanced before being
    // disabled.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kProbes));
        auto* manager = static_cast<AnimationManager*>(
            CreateObjectOfClass(AnimationManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(kAnimationManager, manager);
        const char* const readOnly =
            "set AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data;";
        const struct
        {
            const char* mode;
            // Holds just what this mode adds after the read and the refused write, which are the
            // same in each case. Removing a clip writes no entry, so its text is empty.
            const char* trace;
        } cases[] = {
            {"", ""},
            {"remove", ""},
            {"destroy", "kept True;"},
        };
        for (const auto& c : cases)
        {
            SetMode(scripts, c.mode);
            // Each case gets a new behaviour on its own game object, so clips and states of an
            // earlier case cannot be counted in this one.
            MonoBehaviour* handler = scripts.Behaviour("Handler");
            Tovak::GameObject* gameObject = handler->GetGameObject();
            AnimationClip* attack = NewClip("attack", 1.0f, kWrapModeOnce);
            AnimationEvent event;
            event.time = 0.5f;
            event.functionName = "OnHalf";
            // 1.5 has an exact binary form, so the script prints it as "1.5" without rounding
            // digits.
            event.floatParameter = 1.5f;
            attack->AddEvent(event);
            Animation* animation = Animate(*gameObject, {attack, NewClip("walk", 1.0f, kWrapModeLoop)});
            animation->PlayByName("attack", kStopLayerOthers);
            // The arguments are points in time, not steps. This call at 0.0 starts the state, the
            // one at 0.6 passes the event at 0.5, and the one at 0.7 leaves the state's time at
            // 0.7 rather than at 1.3.
            animation->UpdateAnimation(0.0);
            LogCapture log;
            animation->UpdateAnimation(0.6);
            // Reading the trace also empties it, so the AfterScope check below sees just its own
            // two entries.
            EXPECT_EQ(std::string("read 1.5 OnHalf attack;") + readOnly + c.trace, scripts.Trace()) << c.mode;
            Invoke(scripts, "Handler", "AfterScope", nullptr, 0);
            EXPECT_EQ(std::string("scope Animation Event is out of scope;") + readOnly, scripts.Trace());
            if (std::string(c.mode) == "destroy")
            {
                EXPECT_EQ(1u, log.Count("Destroying object immediately is not permitted during animation event "
                                        "callbacks. You must use Destroy instead."));
            }
            // The handler's removal lands at the next update; the state reference dies then.
            void* stateArgs[1] = {StaticField(scripts, "Handler", "state")};
            animation->UpdateAnimation(0.7);
            Invoke(scripts, "Probe", "Dead", stateArgs, 1);
            EXPECT_EQ(std::string(c.mode) == "remove" ? "null True f;raised '';" : "null False t;alive 0.7;",
                      scripts.Trace())
                << c.mode;
            // Two clips were given. The removal leaves walk alone, and the refused destroy leaves
            // both.
            EXPECT_EQ(std::string(c.mode) == "remove" ? 1 : 2, animation->GetStateCount());
        }

        // A component disabled by another's event before its turn does not run; the rest run once.
        SetMode(scripts, "disable");
        MonoBehaviour* first = scripts.Behaviour("Handler");
        AnimationClip* attack = NewClip("attack", 1.0f, kWrapModeOnce);
        AnimationEvent event;
        event.time = 0.5f;
        event.functionName = "OnHalf";
        attack->AddEvent(event);
        Animation* a = Animate(*first->GetGameObject(), {attack});
        MonoBehaviour* second = scripts.Behaviour("Probe");
        Animation* b = Animate(*second->GetGameObject(), {NewClip("walk", 1.0f, kWrapModeLoop)});
        MonoBehaviour* third = scripts.Behaviour("Probe");
        Animation* c = Animate(*third->GetGameObject(), {NewClip("walk", 1.0f, kWrapModeLoop)});
        MonoClass* klass = scripts.Class("", "Handler");
        mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass),
                                    mono_class_get_field_from_name(klass, "other"), Wrapper(b));
        for (Animation* animation : {a, b, c})
            animation->PlayByName(animation == a ? "attack" : "walk", kStopLayerOthers);
        manager->GetList().Clear();
        for (Animation* animation : {a, b, c})
            animation->AddToUpdateLists();
        scripts.Time().SetTime(0.6);
        manager->UpdateAnimations();
        scripts.Trace();
        EXPECT_EQ(0.0, b->GetState("walk")->GetTime());
        EXPECT_FLOAT_EQ(0.6f, static_cast<float>(c->GetState("walk")->GetTime()));
        EXPECT_EQ(2, manager->GetList().Count());
        SetManagerInContext(kAnimationManager, nullptr);
    });
}

// The slopes are set to 2, the rise of 2 over a time of 1, which makes the curve a straight line:
// 2.5 at 0.25 and 3.5 at 0.75. With flat ends the value at 0.25 would be 2.3125, and the simple
// formula in the loop would not hold.
TEST(AnimationBindings, ScriptFloatFieldBindsByAddressAndFollowsTheCurve)
{
    // The script reference given to SetCurve says which behaviour class owns the field "speed".
    // NewClip's position curve is bound first, so the float binding is at index 1. The loop leaves
    // the field at 3.5, and the component is stopped before SampleAnimation, so the 2.25 read at
    // the end, from 2 + 2 * 0.125, can only come from that call.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kProbes));
        MonoBehaviour* mover = scripts.Behaviour("Mover");
        AnimationClip* clip = NewClip("move", 1.0f, kWrapModeLoop);
        AnimationCurve curve;
        Keyframe keys[2] = {Keyframe(0.0f, 2.0f), Keyframe(1.0f, 4.0f)};
        keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = 2.0f;
        curve.Assign(keys, 2);
        clip->SetCurve("", 114, PPtr<MonoScript>(mover->GetScript()), "speed", &curve);
        Animation* animation = Animate(*mover->GetGameObject(), {clip});
        animation->PlayByName("move", kStopLayerOthers);
        MonoObject* instance = mover->GetInstance();
        MonoClassField* speed = mono_class_get_field_from_name(mono_object_get_class(instance), "speed");
        float value = 0.0f;
        for (const float time : {0.25f, 0.5f, 0.75f})
        {
            animation->GetState("move")->SetTime(time);
            // Sample applies the states at the times they hold now, so the loop needs neither a
            // manager nor a running clock.
            animation->Sample();
            mono_field_get_value(instance, speed, &value);
            EXPECT_FLOAT_EQ(2.0f + 2.0f * time, value) << time;
        }
        ASSERT_EQ(2u, animation->GetBoundCurves().size());
        EXPECT_EQ(static_cast<uint32_t>(kBindFloat), animation->GetBoundCurves()[1].type);

        // A script's GameObject.SampleAnimation writes the same curves without the component.
        animation->StopAll();
        InstallSampleAnimationHook(); // the player's class start-up does this
        MonoObject* gameObject = Wrapper(mover->GetGameObject());
        MonoMethod* sample = mono_class_get_method_from_name(mono_object_get_class(gameObject), "SampleAnimation", 2);
        ASSERT_NE(sample, nullptr);
        float time = 0.125f;
        void* args[2] = {Wrapper(clip), &time};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(sample, gameObject, args, &exception);
        EXPECT_EQ(exception, nullptr);
        mono_field_get_value(instance, speed, &value);
        EXPECT_FLOAT_EQ(2.25f, value);
        // The position curve has flat ends: 3t^2 - 2t^3.
        EXPECT_FLOAT_EQ(0.04296875f, mover->GetGameObject()->QueryComponent<Transform>()->GetLocalPosition().x);
    });
}
