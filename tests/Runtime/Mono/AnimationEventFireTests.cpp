// Animation events delivered to the script behaviours of a game object.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

namespace
{
using MonoBehaviourTesting::Scripts;

// Each class declares OnStep with another signature, so one event sent to an object that carries
// them shows how the argument is chosen for each. Long, double, bool and two parameters are the
// signatures that must be refused, Silent has no such method, and Thrower fails inside it.
// Side.Back has the value 2, to match the integer in StepEvent. Grower calls back into native
// code, which needs Grower::Grow registered before its handler runs.
const char* const kHandlers = R"(
using System.Collections;
using System.Runtime.CompilerServices;
using TovakEngine;
public class Plain : MonoBehaviour { void OnStep() { Trace.Add("plain"); } }
public class Text : MonoBehaviour { void OnStep(string s) { Trace.Add("text " + s); } }
public class Whole : MonoBehaviour { void OnStep(int i) { Trace.Add("int " + i); } }
public class Real : MonoBehaviour { void OnStep(float f) { Trace.Add("float " + f); } }
public enum Side { Left, Right, Back }
public class Choice : MonoBehaviour { void OnStep(Side s) { Trace.Add("enum " + s); } }
public class Thing : MonoBehaviour
{
    void OnStep(Object o) { Trace.Add(System.Object.ReferenceEquals(o, null) ? "object null" : "object " + o.GetType().Name); }
}
public class Wide : MonoBehaviour { void OnStep(long x) { Trace.Add("long"); } }
public class Precise : MonoBehaviour { void OnStep(double x) { Trace.Add("double"); } }
public class Flag : MonoBehaviour { void OnStep(bool x) { Trace.Add("bool"); } }
public class Pair : MonoBehaviour { void OnStep(int a, int b) { Trace.Add("pair"); } }
public class Receiver : MonoBehaviour
{
    public static AnimationEvent kept;
    void OnStep(AnimationEvent e) { kept = e; Trace.Add("event"); }
}
public class Routine : MonoBehaviour
{
    IEnumerator OnStep() { Trace.Add("first"); yield return null; Trace.Add("second"); }
}
public class Thrower : MonoBehaviour { void OnStep() { throw new System.InvalidOperationException("boom"); } }
public class Grower : MonoBehaviour
{
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void Grow(Grower self);
    void OnStep(AnimationEvent e) { Grow(this); Trace.Add("grown"); }
}
public class Silent : MonoBehaviour { void Other() {} }
)";

// GrowCall is entered from Mono with nothing but the managed receiver, so it finds the clip and
// the fixture through these two pointers. Both must be set before an event reaches a Grower.
AnimationClip* gClip = nullptr;
Scripts* gScripts = nullptr;

// Adds many events to the clip (moving its records) and a component to the object.
void GrowCall(MonoObject* self)
{
    AnimationEvent event;
    // No class in the fixture has a method of this name, so the added records only make the list
    // longer.
    event.functionName = "Unrelated";
    // The clip starts with one record, so 64 more give the 65 that the test counts, which also
    // shows that the handler ran once.
    for (int i = 0; i < 64; ++i)
        gClip->AddEvent(event);
    MonoBehaviour* behaviour = ScriptingObjectToObject<MonoBehaviour>(self);
    // The new component joins while the event is still being delivered to this object. The trace
    // ends in "plain", so delivery reaches components added on the way.
    behaviour->GetGameObject()->AddComponentInternal(*gScripts->NewBehaviour("Plain"));
}

// Attaches another behaviour to an object that exists already, whereas scripts.Behaviour returns
// one that has a game object of its own. Delivery follows the order of attachment, so the order of
// these calls is the order of the expected trace.
MonoBehaviour* Add(Scripts& scripts, Tovak::GameObject& gameObject, const char* className)
{
    MonoBehaviour* behaviour = scripts.NewBehaviour(className);
    gameObject.AddComponentInternal(*behaviour);
    return behaviour;
}

// Fills the string, the integer and the float with values that cannot be mistaken for one another,
// so a trace entry tells which field the handler was given. The integer serves the enum parameter
// too, where 2 prints as "Back". The object reference stays unset, which a handler taking an
// Object sees as null.
AnimationEvent StepEvent()
{
    AnimationEvent event;
    event.functionName = "OnStep";
    event.data = "left";
    event.intParameter = 2;
    event.floatParameter = 1.5f;
    return event;
}
} // namespace

// Delivery carries on past a bad handler: four signatures are refused with a message each, Silent
// adds nothing, Thrower's exception goes to the console, and the last Plain still runs. That is
// why "plain" stands at both ends of the trace.
TEST(AnimationEventFire, ArgumentsByParameterType)
{
    // Fire takes a single component but reaches the behaviours of its whole game object. The
    // second object is put together by hand, with its defaults, a Thing and then the active flag,
    // since an inactive object makes Fire return false and run no handler.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kHandlers));
        LogCapture log;
        MonoBehaviour* first = scripts.Behaviour("Plain");
        Tovak::GameObject& gameObject = *first->GetGameObject();
        for (const char* name : {"Text", "Wide", "Whole", "Precise", "Real", "Flag", "Choice", "Pair", "Thing", "Silent",
                                 "Thrower", "Plain"})
            Add(scripts, gameObject, name);
        const AnimationEvent event = StepEvent();
        EXPECT_TRUE(AnimationEvent::Fire(event, nullptr, *first));
        EXPECT_EQ(scripts.Trace(), "plain;text left;int 2;float 1.5;enum Back;object null;plain;");
        const std::string error = "Failed to call AnimationEvent OnStep of class %s.\nThe function must have either 0 "
                                  "or 1 parameters and the parameter can only be: string, float, int, enum, Object "
                                  "and AnimationEvent.";
        for (const char* name : {"Wide", "Precise", "Flag", "Pair"})
        {
            // The message has one place for the class name and fits well within the buffer. A cut
            // text would not match the log, so the check would fail rather than pass by mistake.
            char text[512];
            std::snprintf(text, sizeof(text), error.c_str(), name);
            // One Fire has happened by now, so a count of 1 means one complaint for each handler
            // with a wrong signature.
            EXPECT_EQ(log.Count(text), 1u) << name;
        }
        EXPECT_EQ(log.CountInConsole("boom"), 1);

        // An object argument gets the wrapper of the object it names.
        AnimationEvent withObject = event;
        withObject.objectReferenceParameter = PPtr<Object>(&gameObject);
        Tovak::GameObject* other = static_cast<Tovak::GameObject*>(
            CreateObjectOfClass(Tovak::GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        Tovak::GameObject& thingObject = *other;
        thingObject.ResetDefaults();
        Add(scripts, thingObject, "Thing");
        thingObject.SetActiveFlag(true);
        EXPECT_TRUE(AnimationEvent::Fire(withObject, nullptr, *static_cast<Tovak::Component*>(
                                                                  thingObject.GetComponentPtrAtIndex(0))));
        EXPECT_EQ(scripts.Trace(), "object GameObject;");

        // Nothing on an inactive object.
        gameObject.SetActiveFlag(false);
        EXPECT_FALSE(AnimationEvent::Fire(event, nullptr, *first));
        EXPECT_EQ(scripts.Trace(), "");
    });
}

// The handler stores its event in a static field, which keeps the managed object reachable after
// the call. The two locals start at 1 and -1, values the fields should not hold, so the null and
// the 0 are known to have been read from the object. With the pointer cleared, the script cannot
// reach the native event through its copy.
TEST(AnimationEventFire, EventArgumentIsDetachedAfterTheCall)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kHandlers));
        MonoBehaviour* receiver = scripts.Behaviour("Receiver");
        AnimationEvent event = StepEvent();
        EXPECT_TRUE(AnimationEvent::Fire(event, nullptr, *receiver));
        EXPECT_EQ(scripts.Trace(), "event;");
        MonoClass* klass = scripts.Class("", "Receiver");
        MonoClassField* keptField = mono_class_get_field_from_name(klass, "kept");
        MonoObject* kept = nullptr;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), keptField, &kept);
        ASSERT_NE(kept, nullptr);
        void* pointer = reinterpret_cast<void*>(1);
        int source = -1;
        MonoClass* eventClass = mono_object_get_class(kept);
        EXPECT_STREQ(mono_class_get_name(eventClass), "AnimationEvent");
        mono_field_get_value(kept, mono_class_get_field_from_name(eventClass, "m_Ptr"), &pointer);
        mono_field_get_value(kept, mono_class_get_field_from_name(eventClass, "m_Source"), &source);
        EXPECT_EQ(pointer, nullptr);
        EXPECT_EQ(source, 0);
        EXPECT_EQ(event.stateSender, nullptr);
    });
}

// A handler that returns an enumerator is started as a coroutine: it runs to its first yield
// during Fire, and the rest waits for RunDelayedCalls, hence "first" and "second" in two separate
// reads of the trace.
TEST(AnimationEventFire, CoroutinesAndHandlersThatChangeTheirWorld)
{
    // Grow is registered before the first Grower runs, because Mono has to resolve the internal
    // call by then. Text is attached after Grower, so it gets its argument once the clip's records
    // have moved. Its "left" shows that Fire no longer depends on the reference it was passed.
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        ASSERT_TRUE(scripts.Load(kHandlers));
        AddScriptingInternalCall("Grower::Grow", reinterpret_cast<const void*>(&GrowCall));
        gScripts = &scripts;
        MonoBehaviour* routine = scripts.Behaviour("Routine");
        EXPECT_TRUE(AnimationEvent::Fire(StepEvent(), nullptr, *routine));
        EXPECT_EQ(scripts.Trace(), "first;");
        scripts.RunDelayedCalls();
        EXPECT_EQ(scripts.Trace(), "second;");

        gClip = static_cast<AnimationClip*>(
            CreateObjectOfClass(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gClip->AddEvent(StepEvent());
        MonoBehaviour* grower = scripts.Behaviour("Grower");
        Add(scripts, *grower->GetGameObject(), "Text");
        // The event is the clip's own record, which the handler's AddEvent calls move.
        EXPECT_TRUE(AnimationEvent::Fire(gClip->GetEvents()[0], nullptr, *grower));
        EXPECT_EQ(scripts.Trace(), "grown;text left;plain;");
        EXPECT_EQ(gClip->GetEvents().size(), 65u);
    });
}
