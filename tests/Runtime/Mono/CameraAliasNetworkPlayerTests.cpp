// The camera's alias properties over the native camera, and the network player's constructor,
// with the player's own internal calls.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"

using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;

namespace
{
// Returns -1 when the call gave back no object, as after a raise. None of the values expected
// below is -1, so a failed call can't pass for a good reading; keep that true when adding test
// values.
float FloatOf(const Outcome& outcome)
{
    return outcome.result != nullptr ? *static_cast<float*>(mono_object_unbox(outcome.result)) : -1.0f;
}

// Pairs a managed property with the native getter behind it, so a test can check what reached the
// Camera as well as what the managed side reports.
struct Alias
{
    // Name without the "Front" suffix; the tests append it to get the alias, so "fieldOfView" also
    // covers "fieldOfViewFront".
    const char* real;
    float (Camera::*read)() const;
};
const Alias kAliases[] = {
    {"fieldOfView", &Camera::GetFov}, {"nearClipPlane", &Camera::GetNear}, {"farClipPlane", &Camera::GetFar}};

// Builds the getter's full signature from the property name: "nearClipPlane" becomes
// "TovakEngine.Camera:get_nearClipPlane()". The whole Outcome is returned so that callers can
// check either the value or the exception.
Outcome Get(World& world, MonoObject* camera, const std::string& property)
{
    return world.Call("TovakEngine.Camera:get_" + property + "()", camera);
}
Outcome Set(World& world, MonoObject* camera, const std::string& property, float value)
{
    // Mono takes value-type arguments by address, so this passes a pointer to the local parameter,
    // which lives until the call returns. "single" is Mono's signature name for a C++ float.
    return world.Call("TovakEngine.Camera:set_" + property + "(single)", camera, {&value});
}

TEST(CameraAliases, ForwardBothWaysAndRaiseForADeadCamera)
{
    EXPECT_IN_FRESH_PROCESS({
        ReplaceClassCallbacks(Camera::GetClassIDStatic(), &RegisterCameraClass, nullptr, nullptr);
        World world;
        ASSERT_TRUE(world.Ready());
        GameObject* gameObject = world.MakeGameObject("Eye");
        auto* camera = static_cast<Camera*>(
            CreateObjectOfClass(Camera::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->AddComponentInternal(*camera);
        MonoObject* wrapper = world.Wrap(camera);
        ASSERT_NE(wrapper, nullptr);
        ASSERT_EQ(mono_class_get_name(mono_object_get_class(wrapper)), std::string("Camera"));

        // A new camera's values.
        EXPECT_EQ(FloatOf(Get(world, wrapper, "fieldOfViewFront")), 60.0f);
        EXPECT_EQ(FloatOf(Get(world, wrapper, "nearClipPlaneFront")), 0.3f);
        EXPECT_EQ(FloatOf(Get(world, wrapper, "farClipPlaneFront")), 1000.0f);

        // No range of their own: whatever the real setter takes passes through, bit for bit.
        const float values[] = {-5.0f, 0.0f, 1e-30f, 179.5f, 1e30f};
        for (const Alias& alias : kAliases)
        {
            const std::string front = std::string(alias.real) + "Front";
            for (float value : values)
            {
                // Writes through the alias, then reads through the real property and the native
                // getter. Exact comparison is sound because nothing should round the value on the
                // way.
                ASSERT_FALSE(Set(world, wrapper, front, value).Raised()) << front;
                EXPECT_EQ(FloatOf(Get(world, wrapper, alias.real)), value) << front;
                EXPECT_EQ((camera->*alias.read)(), value) << front;
                // The reverse direction uses a doubled value, so an alias that returned its own
                // stale copy would fail: after 179.5 it must read 359. Doubling is exact for these
                // floats and 2e30 still fits; only 0 stays unchanged.
                ASSERT_FALSE(Set(world, wrapper, alias.real, value * 2.0f).Raised()) << alias.real;
                EXPECT_EQ(FloatOf(Get(world, wrapper, front)), value * 2.0f) << front;
            }
        }
        EXPECT_TRUE(camera->IsProjectionDirty());
        EXPECT_TRUE(camera->IsWorldToClipDirty());

        // A destroyed camera: every alias raises, like the real properties.
        DestroySingleObject(camera);
        for (const Alias& alias : kAliases)
        {
            const std::string front = std::string(alias.real) + "Front";
            // The managed wrapper outlives the native camera, so the call still has a target
            // object and the exception comes from the missing native side.
            EXPECT_EQ(Get(world, wrapper, front).raised, "System.NullReferenceException") << front;
            EXPECT_EQ(Set(world, wrapper, front, 1.0f).raised, "System.NullReferenceException") << front;
            EXPECT_EQ(Get(world, wrapper, alias.real).raised, "System.NullReferenceException") << alias.real;
        }
    });
}

// The constructor is run on the data inside a boxed struct. Mono's field offset counts the object
// header, which the unboxed pointer already skips, so the header size is subtracted to find
// m_Index.
TEST(NetworkPlayerConstructor, LogsOneErrorPerCallAndLeavesIndexZero)
{
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        MonoClass* klass = world.EngineClass("NetworkPlayer");
        ASSERT_NE(klass, nullptr);
        MonoClassField* index = mono_class_get_field_from_name(klass, "m_Index");
        ASSERT_NE(index, nullptr);
        MonoObject* boxed = mono_object_new(world.Domain(), klass);
        void* value = mono_object_unbox(boxed);
        int* stored = reinterpret_cast<int*>(static_cast<char*>(value) + mono_field_get_offset(index) -
                                             static_cast<int>(sizeof(MonoObject)));

        LogCapture log;
        const int ports[] = {0, 25000, -1};
        for (int port : ports)
        {
            *stored = 7; // held another player before
            // The first pass combines port 0 with a null string; the other two pass a real
            // address, with an ordinary and a negative port.
            MonoString* ip = port == 0 ? nullptr : world.String("127.0.0.1");
            // An instance method of a value type takes a pointer to the raw data as its "this",
            // hence the cast of the unboxed pointer. It is the memory that stored points into, so
            // the constructor's write shows up there.
            const Outcome outcome = world.Call("TovakEngine.NetworkPlayer:.ctor(string,int)",
                                               static_cast<MonoObject*>(value), {ip, &port});
            ASSERT_FALSE(outcome.Raised()) << outcome.raised;
            // A new boxed object starts zeroed, so without the 7 written beforehand this would
            // pass even if the constructor never touched the field.
            EXPECT_EQ(*stored, 0);
        }
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_FALSE(entries[0].message.empty());
        for (const LogCapture::Entry& entry : entries)
        {
            // The first message was checked as non-empty, so equality extends that to the rest and
            // shows that the text doesn't depend on the address or port.
            EXPECT_EQ(entry.message, entries[0].message);
            EXPECT_EQ(entry.mode, kLogModeScriptError);
            EXPECT_EQ(entry.objectInstanceID, 0);
        }
    });
}
} // namespace
