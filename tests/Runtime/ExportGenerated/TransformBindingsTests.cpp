// The Transform internal calls through the managed Transform of TovakEngine.dll, and the managed
// members built on them, on native transforms whose wrappers the test binds.
#include "Runtime/Graphics/Transform/TransformTestSupport.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/ExportGenerated/TransformBindings.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "TestSupport/MonoTestRuntime.h"
#include "tests/Runtime/Mono/ManagedFixture.h"

// A transform that belongs to a prefab asset, which the player itself never loads. It keeps
// Transform's class ID: the class registry has no room for test classes above its maximum.
class TestPrefabTransform : public Transform
{
public:
    // Passes label and mode straight to Transform, so apart from the prefab answer the object
    // behaves like an ordinary transform.
    TestPrefabTransform(MemoryLabel label, ObjectCreationMode mode) : Transform(label, mode) {}
    // The one difference from Transform. The reparenting test relies on it to provoke the refusal,
    // both with this object as the child and as the parent.
    bool IsPrefabAsset() const override { return true; }
};

namespace
{
// Plain mirror of the managed Vector3. Results are unboxed by casting to this type and arguments
// are passed as its address, so it must stay three consecutive floats with no other members.
struct V3
{
    float x, y, z;
};
// Mirror of the managed Quaternion under the same layout rule, with w last.
struct Quat
{
    float x, y, z, w;
};

Vector3f ToNative(const V3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Combines the native transform helpers of TransformTest with managed calls. Wrap() supplies the
// receiver, Invoke() performs the call, and Call() and Raised() are its two readings: one expects
// a value, the other an exception.
class TransformBindings : public TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        ASSERT_TRUE(MonoTestRuntime::Get().Error().empty()) << MonoTestRuntime::Get().Error();
    }
    void TearDown() override
    {
        // The base fixture cleans up first, while the GC handles still keep the wrappers alive;
        // the handles are freed afterwards.
        TransformTest::TearDown();
        for (uint32_t handle : m_Handles)
            mono_gchandle_free(handle);
    }

    // Transforms with their wrappers bound from the start: a binding that returns a transform
    // hands out the bound wrapper.
    Transform* Make(const char* name, Transform* parent = nullptr)
    {
        Transform* transform = MakeTransform(name, parent);
        Wrap(transform);
        return transform;
    }
    // Like Make(), but for a transform whose change notifications are recorded, so a test can
    // check m_Received.
    Transform* MakeWatched(const char* name)
    {
        Transform* transform = MakeListened(name);
        Wrap(transform);
        return transform;
    }

    // The transform's managed wrapper, bound on first use and kept alive by the test.
    MonoObject* Wrap(Transform* transform)
    {
        // Returning the existing wrapper keeps one managed object per transform. Tests compare
        // wrappers by pointer, and that works because of this.
        if (ScriptingObjectPtr existing = transform->GetScriptingWrapper())
            return ToMonoObject(existing);
        MonoClass* klass = MonoTestRuntime::Get().FindClass("Transform");
        EXPECT_NE(klass, nullptr);
        // mono_object_new allocates without running a constructor, so the wrapper has no native
        // object until it is bound below.
        MonoObject* wrapper = mono_object_new(MonoTestRuntime::Get().Domain(), klass);
        // The handle is taken before binding, because the native pointer alone does not keep a
        // managed object from being collected. The second argument false means it is not pinned.
        m_Handles.push_back(mono_gchandle_new(wrapper, false));
        return BindScriptingWrapper(wrapper, *transform);
    }

    // Invokes a member of the managed Transform on self (null for a static one); pointer
    // arguments are ref/out parameters, anything else is passed by address.
    template <typename... A>
    MonoObject* Invoke(MonoObject* self, const std::string& member, A&... args)
    {
        // Cleared on entry, so an exception from an earlier call cannot be mistaken for one from
        // this call, even when the method is not found.
        m_Exception = nullptr;
        MonoMethod* method = MonoTestRuntime::Get().FindMethod("TovakEngine.Transform:" + member);
        if (!method)
        {
            ADD_FAILURE() << "no managed method " << member;
            return nullptr;
        }
        // The closing nullptr keeps the array from having length zero when a member takes no
        // arguments; Mono reads as many entries as the method has parameters. The arguments come
        // in by reference, so their addresses remain valid during the invoke.
        void* params[] = {Address(args)..., nullptr};
        return mono_runtime_invoke(method, self, params, &m_Exception);
    }
    template <typename R, typename... A>
    R Call(MonoObject* self, const std::string& member, A... args)
    {
        MonoObject* result = Invoke(self, member, args...);
        // An exception is recorded as a failure but does not stop the test; the result is then
        // null, and the branches below turn it into a null pointer or a zeroed value.
        if (m_Exception)
            ADD_FAILURE() << member << " raised " << mono_class_get_name(mono_object_get_class(m_Exception));
        // The return type picks the conversion: void drops the result, a pointer type is the
        // managed object itself, and another type is copied out of the box. Call<V3> therefore
        // unboxes 12 bytes, while Call<MonoObject*> hands back a reference.
        if constexpr (std::is_void_v<R>)
            return;
        else if constexpr (std::is_pointer_v<R>)
            return reinterpret_cast<R>(result);
        else
            return result ? *static_cast<R*>(mono_object_unbox(result)) : R{};
    }
    // The class name and message of what the call raised; empty when it returned.
    template <typename... A>
    std::pair<std::string, std::string> Raised(MonoObject* self, const std::string& member, A... args)
    {
        Invoke(self, member, args...);
        // The exception is moved into a local and the member cleared, so an expected exception
        // does not linger in the fixture.
        MonoObject* exception = m_Exception;
        m_Exception = nullptr;
        if (!exception)
            return {};
        MonoClass* klass = mono_object_get_class(exception);
        // Kept when there is no Message property or it yields null. A test can thus tell a missing
        // message from an empty one, which the dead receiver case needs.
        std::string message = "<none>";
        if (MonoProperty* property = mono_class_get_property_from_name(klass, "Message"))
            if (MonoObject* text = mono_property_get_value(property, exception, nullptr, nullptr))
            {
                // Mono allocates this buffer, so it is copied into the string and then released
                // with mono_free, not with free or delete.
                char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(text));
                message = utf8;
                mono_free(utf8);
            }
        return {mono_class_get_name(klass), message};
    }

    // Builds the accessor name from the property: "position" becomes "get_position()" here and
    // "set_position(TovakEngine.Vector3)" in SetV3.
    V3 GetV3(Transform* t, const char* property) { return Call<V3>(Wrap(t), std::string("get_") + property + "()"); }
    void SetV3(Transform* t, const char* property, V3 v)
    {
        Call<void>(Wrap(t), std::string("set_") + property + "(TovakEngine.Vector3)", v);
    }

    std::vector<uint32_t> m_Handles;
    // Exception of the latest Invoke(), or null. Call() leaves it set after reporting it; Raised()
    // takes it out.
    MonoObject* m_Exception = nullptr;

private:
    // Produces the form Mono expects for one argument. A MonoObject* is passed as it is, so a null
    // pointer becomes a null reference; a V3, int or float is passed by address.
    template <typename T>
    static void* Address(T& value)
    {
        if constexpr (std::is_pointer_v<T>)
            return value;
        else
            return &value;
    }
};

TEST_F(TransformBindings, TableCoversEveryExternMemberOfTransform)
{
    const std::set<std::string> registered = RegisteredInternalCallNames(GetTransformInternalCalls());
    EXPECT_EQ(31u, registered.size());
    // Equality fails for an extern without a native entry and also for an entry without an extern;
    // the count of 31 keeps both from shrinking together unnoticed.
    EXPECT_EQ(registered, ExternMembersOf({"Transform"}));
}

// One managed call per shape: Vector3 and Quaternion through out and ref, Matrix4x4 through out,
// Vector3 by value from a static call taking the receiver, int, bool and Transform results.
TEST_F(TransformBindings, WorldAndLocalValuesCrossTheBoundary)
{
    Transform* parent = Make("parent");
    Transform* child = Make("child", parent);
    // A moved, turned and scaled parent makes world and local values differ, so a binding that
    // mixed up the two spaces would be noticed.
    parent->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    parent->SetLocalRotation(AboutY(90.0f));
    parent->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));

    // World (5, 2, 3) lies (4, 0, 0) from the parent. Undoing the 90 degree turn gives (0, 0, 4),
    // and dividing by the scale of 2 leaves the local position (0, 0, 2).
    SetV3(child, "position", V3{5.0f, 2.0f, 3.0f});
    EXPECT_TRUE(Near(Vector3f(5.0f, 2.0f, 3.0f), child->GetPosition()));
    EXPECT_TRUE(Near(Vector3f(5.0f, 2.0f, 3.0f), ToNative(GetV3(child, "position"))));
    EXPECT_TRUE(Near(child->GetLocalPosition(), ToNative(GetV3(child, "localPosition"))));
    SetV3(child, "localPosition", V3{0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(Near(Vector3f(0.0f, 1.0f, 0.0f), child->GetLocalPosition()));

    // Rotation: normalised, then taken into the parent's space.
    Call<void>(Wrap(child), "set_rotation(TovakEngine.Quaternion)", Quat{0.0f, 0.0f, 0.0f, 3.0f});
    // The input (0, 0, 0, 3) normalises to the identity in world space. Under a parent turned by
    // 90 degrees the child's local rotation must therefore be the inverse of that turn.
    EXPECT_TRUE(NearRotation(QuaternionConjugate(AboutY(90.0f)), child->GetLocalRotation()));
    Quat world = Call<Quat>(Wrap(child), "get_rotation()");
    // q and -q are the same rotation, so only the size of w is compared.
    EXPECT_NEAR(1.0f, std::fabs(world.w), 1e-5f);
    // Local rotation: normalised on the way in, read back as stored.
    Call<void>(Wrap(child), "set_localRotation(TovakEngine.Quaternion)", Quat{0.0f, 0.0f, 2.0f, 0.0f});
    Quat local = Call<Quat>(Wrap(child), "get_localRotation()");
    // The input has length 2, and 2 / 2 is exact in floating point, hence the exact comparison.
    EXPECT_EQ(1.0f, local.z);
    EXPECT_EQ(0.0f, local.w);

    SetV3(child, "localScale", V3{1.0f, 3.0f, 1.0f});
    EXPECT_TRUE(Near(Vector3f(1.0f, 3.0f, 1.0f), ToNative(GetV3(child, "localScale"))));
    EXPECT_TRUE(Near(child->GetLossyScale(), ToNative(GetV3(child, "lossyScale"))));

    // Raw mirror of the managed matrix, used just for unboxing; the 16 floats are copied into
    // Matrix4x4f below without reordering.
    struct M4
    {
        float m[16];
    };
    Matrix4x4f expected;
    child->GetLocalToWorldMatrix(expected);
    M4 toWorld = Call<M4>(Wrap(child), "get_localToWorldMatrix()");
    child->GetWorldToLocalMatrix(expected);
    M4 toLocal = Call<M4>(Wrap(child), "get_worldToLocalMatrix()");
    Matrix4x4f a, b;
    std::memcpy(a.m_Data, toWorld.m, sizeof(a.m_Data));
    std::memcpy(b.m_Data, toLocal.m, sizeof(b.m_Data));
    // expected was overwritten by the second native call and now holds the world-to-local matrix,
    // so it is b that is compared with it.
    EXPECT_TRUE(MatricesNear(expected, b));
    // With b confirmed above, a product equal to the identity confirms a as its inverse.
    EXPECT_TRUE(MatricesNear(Matrix4x4f::identity, a * b));

    const V3 point{1.0f, -2.0f, 0.5f};
    // For points and directions the native methods supply the expected values. What is tested is
    // that vectors cross the boundary intact and reach the matching method, not the arithmetic.
    EXPECT_TRUE(Near(child->TransformPoint(ToNative(point)),
                     ToNative(Call<V3>(Wrap(child), "TransformPoint(TovakEngine.Vector3)", point))));
    EXPECT_TRUE(Near(child->InverseTransformPoint(ToNative(point)),
                     ToNative(Call<V3>(Wrap(child), "InverseTransformPoint(TovakEngine.Vector3)", point))));
    EXPECT_TRUE(Near(child->TransformDirection(ToNative(point)),
                     ToNative(Call<V3>(Wrap(child), "TransformDirection(TovakEngine.Vector3)", point))));
    EXPECT_TRUE(Near(child->InverseTransformDirection(ToNative(point)),
                     ToNative(Call<V3>(Wrap(child), "InverseTransformDirection(TovakEngine.Vector3)", point))));

    EXPECT_EQ(Wrap(parent), Call<MonoObject*>(Wrap(child), "get_parent()"));
    // A root has no parent and answers null, yet below it is its own root.
    EXPECT_EQ(nullptr, Call<MonoObject*>(Wrap(parent), "get_parent()"));
    EXPECT_EQ(Wrap(parent), Call<MonoObject*>(Wrap(child), "get_root()"));
    EXPECT_EQ(Wrap(parent), Call<MonoObject*>(Wrap(parent), "get_root()"));
    EXPECT_EQ(1, Call<int>(Wrap(parent), "get_childCount()"));
    EXPECT_EQ(1, Call<int>(Wrap(parent), "GetChildCount()"));
    MonoObject* parentWrapper = Wrap(parent);
    EXPECT_TRUE(Call<bool>(Wrap(child), "IsChildOf(TovakEngine.Transform)", parentWrapper));
    MonoObject* childWrapper = Wrap(child);
    EXPECT_FALSE(Call<bool>(Wrap(parent), "IsChildOf(TovakEngine.Transform)", childWrapper));
    // A transform counts as a child of itself, while the parent above is not a child of its own
    // child.
    EXPECT_TRUE(Call<bool>(Wrap(child), "IsChildOf(TovakEngine.Transform)", childWrapper));
}

TEST_F(TransformBindings, LocalEulerAnglesComeBackWithinOneTurn)
{
    Transform* t = Make("t");
    struct Case
    {
        V3 set, read;
    };
    // Angles come back in the range from 0 up to 360: -90 reads as 270, -10 as 350 and 370 as 10.
    // Angles already inside the range are returned unchanged within the tolerance.
    const Case cases[] = {
        {{0.0f, -90.0f, 0.0f}, {0.0f, 270.0f, 0.0f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{30.0f, 45.0f, 60.0f}, {30.0f, 45.0f, 60.0f}},
        {{-10.0f, 0.0f, 370.0f}, {350.0f, 0.0f, 10.0f}},
    };
    for (const Case& c : cases)
    {
        SetV3(t, "localEulerAngles", c.set);
        V3 read = GetV3(t, "localEulerAngles");
        EXPECT_NEAR(c.read.x, read.x, 1e-3f) << c.set.y;
        EXPECT_NEAR(c.read.y, read.y, 1e-3f) << c.set.y;
        EXPECT_NEAR(c.read.z, read.z, 1e-3f) << c.set.y;
    }
    // A rotation too short to normalise reads as the identity.
    t->GetLocalRotationForWriting() = Quaternionf(0.0f, 0.0f, 0.0f, 0.000001f);
    // The tiny quaternion was written directly into the transform, because the managed rotation
    // setter normalises its input. The getter has to cope with the stored value by itself.
    V3 read = GetV3(t, "localEulerAngles");
    EXPECT_EQ(0.0f, read.x);
    EXPECT_EQ(0.0f, read.y);
    EXPECT_EQ(0.0f, read.z);
}

TEST_F(TransformBindings, SetParentKeepsWorldPlacementAndRefusesCyclesQuietly)
{
    Transform* a = Make("a");
    Transform* b = Make("b", a);
    Transform* c = Make("c");
    a->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    b->SetLocalPosition(Vector3f(0.0f, 2.0f, 0.0f));
    c->SetLocalRotation(AboutY(45.0f));
    c->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));

    {
        LogCapture log;
        MonoObject* child = Wrap(b);
        // b is already a child of a, so making a a child of b would close a loop. The request is
        // dropped without an exception or a log message, and both parents and the local position
        // stay as they were.
        auto raised = Raised(Wrap(a), "set_parent(TovakEngine.Transform)", child);
        EXPECT_EQ("", raised.first);
        EXPECT_EQ(nullptr, a->GetParent());
        EXPECT_EQ(a, b->GetParent());
        EXPECT_TRUE(Near(Vector3f(1.0f, 0.0f, 0.0f), a->GetLocalPosition()));
        EXPECT_EQ(0u, log.Count());
    }

    // With a at (1, 0, 0) and b at (0, 2, 0) below it, this is (1, 2, 0). It must hold through the
    // move to c and the later move to the root.
    const Vector3f worldBefore = b->GetPosition();
    MonoObject* newParent = Wrap(c);
    Call<void>(Wrap(b), "set_parent(TovakEngine.Transform)", newParent);
    EXPECT_EQ(c, b->GetParent());
    EXPECT_TRUE(Near(worldBefore, b->GetPosition()));
    // c is turned by 45 degrees and scaled by 2, yet b keeps its world rotation and scale, so its
    // local values must have been recalculated to cancel those of c.
    EXPECT_TRUE(NearRotation(Quaternionf(), b->GetRotation()));
    EXPECT_TRUE(Near(Vector3f(1.0f, 1.0f, 1.0f), b->GetLossyScale()));
    EXPECT_EQ(0, a->GetChildrenCount());

    // Passing a null reference is the managed way to make a transform a root, again without moving
    // it in the world.
    MonoObject* none = nullptr;
    Call<void>(Wrap(b), "set_parent(TovakEngine.Transform)", none);
    EXPECT_EQ(nullptr, b->GetParent());
    EXPECT_TRUE(Near(worldBefore, b->GetPosition()));

    // A wrapper whose transform is gone makes a root too.
    b->SetParent(c);
    Transform* doomed = Make("doomed");
    MonoObject* dead = Wrap(doomed);
    // The wrapper was fetched before the native object is destroyed, and its GC handle keeps it
    // alive afterwards. The result is a managed object without a native transform, which several
    // tests below build in the same way.
    Forget(doomed);
    DestroySingleObject(doomed);
    Call<void>(Wrap(b), "set_parent(TovakEngine.Transform)", dead);
    // b was put back under c beforehand, so a null parent shows that the call with the dead
    // wrapper took effect.
    EXPECT_EQ(nullptr, b->GetParent());
}

TEST_F(TransformBindings, PrefabTransformsAreNotReparented)
{
    // Built by hand, since the class is not in the registry: labelled memory, placement new, an
    // instance ID and then the defaults. Own() hands the finished object to the fixture.
    void* memory = MallocWithLabel(sizeof(TestPrefabTransform), kMemBaseObject);
    Transform* prefab = new (memory) TestPrefabTransform(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateInstanceID(*prefab);
    Own(prefab);
    prefab->ResetDefaults();
    Transform* scene = Make("scene");
    LogCapture log;
    MonoObject* sceneWrapper = Wrap(scene);
    // Tried in both directions, with the prefab first as the child and then as the new parent.
    // Both calls return normally, leave the parents null and log the message once, which makes the
    // 2 below.
    Call<void>(Wrap(prefab), "set_parent(TovakEngine.Transform)", sceneWrapper);
    MonoObject* prefabWrapper = Wrap(prefab);
    Call<void>(Wrap(scene), "set_parent(TovakEngine.Transform)", prefabWrapper);
    EXPECT_EQ(nullptr, prefab->GetParent());
    EXPECT_EQ(nullptr, scene->GetParent());
    EXPECT_EQ(2u, log.Count("Setting the parent of a transform which resides in a prefab is disabled to prevent data "
                           "corruption."));
}

TEST_F(TransformBindings, DetachChildrenKeepsWorldPlacementAndOrderAndLeavesRefusedChildren)
{
    Transform* parent = Make("parent");
    parent->SetLocalPosition(Vector3f(0.0f, 5.0f, 0.0f));
    parent->SetLocalRotation(AboutY(30.0f));
    parent->SetLocalScale(Vector3f(1.0f, 2.0f, 1.0f));
    std::vector<Transform*> children;
    std::vector<Vector3f> positions;
    for (const char* name : {"first", "second", "third"})
    {
        Transform* child = Make(name, parent);
        // children.size() is read before the push_back, so the children stand at x = 0, 1 and 2
        // and have distinct world positions to compare.
        child->SetLocalPosition(Vector3f(static_cast<float>(children.size()), 1.0f, 0.0f));
        children.push_back(child);
        positions.push_back(child->GetPosition());
    }
    Call<void>(Wrap(parent), "DetachChildren()");
    EXPECT_EQ(0, parent->GetChildrenCount());
    // After the detach the children are roots, so the parent's turn of 30 degrees and its scale
    // (1, 2, 1) must now be part of their own transforms.
    for (size_t i = 0; i < children.size(); ++i)
    {
        EXPECT_EQ(nullptr, children[i]->GetParent()) << i;
        EXPECT_TRUE(Near(positions[i], children[i]->GetPosition())) << i;
        EXPECT_TRUE(NearRotation(AboutY(30.0f), children[i]->GetRotation())) << i;
        EXPECT_TRUE(Near(Vector3f(1.0f, 2.0f, 1.0f), children[i]->GetLossyScale(), 1e-3f)) << i;
    }

    // A child whose game object is being destroyed stays, and the call still ends.
    for (Transform* child : children)
        child->SetParent(parent);
    // The middle child is the one that refuses, so the test shows that the children before and
    // after it are still detached. A loop that waited for the list to become empty would not
    // finish here.
    children[1]->GetGameObject()->WillDestroyGameObject();
    Call<void>(Wrap(parent), "DetachChildren()");
    // Fatal because GetChild(0) on the next line needs that one child.
    ASSERT_EQ(1, parent->GetChildrenCount());
    EXPECT_EQ(children[1], parent->GetChild(0));
    EXPECT_EQ(nullptr, children[0]->GetParent());
    EXPECT_EQ(nullptr, children[2]->GetParent());
}

TEST_F(TransformBindings, ChildAccessFindAndIsChildOfReportBadArguments)
{
    Transform* parent = Make("parent");
    Transform* a = Make("a", parent);
    Transform* b = Make("b", a);
    Make("c", parent);

    EXPECT_EQ(Wrap(a), Call<MonoObject*>(Wrap(parent), "GetChild(int)", 0));
    // The parent has two children, a and c, so 2 is the first index past the end and -1 the last
    // one before the start.
    for (int index : {-1, 2})
    {
        auto raised = Raised(Wrap(parent), "GetChild(int)", index);
        EXPECT_EQ("TovakException", raised.first) << index;
        EXPECT_EQ("Transform child out of bounds", raised.second) << index;
    }

    MonoString* path = mono_string_new(MonoTestRuntime::Get().Domain(), "a/b");
    // The path is followed level by level: a is a child of parent and b a child of a.
    EXPECT_EQ(Wrap(b), Call<MonoObject*>(Wrap(parent), "Find(string)", path));
    MonoString* missing = mono_string_new(MonoTestRuntime::Get().Domain(), "a/x");
    // When a later part of the path does not match, the answer is null and no exception; Call()
    // would report one.
    EXPECT_EQ(nullptr, Call<MonoObject*>(Wrap(parent), "Find(string)", missing));

    MonoObject* none = nullptr;
    auto raised = Raised(Wrap(b), "IsChildOf(TovakEngine.Transform)", none);
    EXPECT_EQ("NullReferenceException", raised.first);
    Transform* doomed = Make("doomed");
    MonoObject* dead = Wrap(doomed);
    Forget(doomed);
    DestroySingleObject(doomed);
    // A wrapper whose native object is gone is treated like a null argument: both raise the same
    // exception class.
    raised = Raised(Wrap(b), "IsChildOf(TovakEngine.Transform)", dead);
    EXPECT_EQ("NullReferenceException", raised.first);

    // A dead receiver raises with an empty message, whatever the call.
    raised = Raised(dead, "get_position()");
    EXPECT_EQ("NullReferenceException", raised.first);
    EXPECT_EQ("", raised.second);
    // The three calls on the dead receiver differ in shape, returning a vector, returning an int
    // and taking an argument, so the receiver check is seen in each form.
    raised = Raised(dead, "get_childCount()");
    EXPECT_EQ("NullReferenceException", raised.first);
    raised = Raised(dead, "TransformPoint(TovakEngine.Vector3)", V3{1.0f, 2.0f, 3.0f});
    EXPECT_EQ("NullReferenceException", raised.first);
}

TEST_F(TransformBindings, LookAtTurnsTowardsTheTargetOrDoesNothingForItsOwnPosition)
{
    Transform* t = MakeWatched("t");
    t->SetLocalPosition(Vector3f(1.0f, 1.0f, 1.0f));
    t->SetLocalRotation(AboutY(20.0f));
    // The setup above may have sent notifications itself; clearing them leaves just those caused
    // by the managed call.
    m_Received.clear();
    // The target equals the transform's own position, so there is no direction to look in. Neither
    // the rotation nor the listeners may be touched.
    Call<void>(Wrap(t), "LookAt(TovakEngine.Vector3,TovakEngine.Vector3)", V3{1.0f, 1.0f, 1.0f}, V3{0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(m_Received.empty());
    EXPECT_TRUE(NearRotation(AboutY(20.0f), t->GetRotation()));

    // Straight up with up (0, 1, 0): no look rotation, but the fallback still points z up.
    Call<void>(Wrap(t), "LookAt(TovakEngine.Vector3,TovakEngine.Vector3)", V3{1.0f, 9.0f, 1.0f}, V3{0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(Near(Vector3f(0.0f, 1.0f, 0.0f), t->TransformDirection(Vector3f::zAxis)));

    // Looking from (1, 1, 1) to (4, 1, 1) points the z axis along world x, and the up vector keeps
    // the y axis upright.
    Call<void>(Wrap(t), "LookAt(TovakEngine.Vector3,TovakEngine.Vector3)", V3{4.0f, 1.0f, 1.0f}, V3{0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(Near(Vector3f(1.0f, 0.0f, 0.0f), t->TransformDirection(Vector3f::zAxis)));
    EXPECT_TRUE(Near(Vector3f(0.0f, 1.0f, 0.0f), t->TransformDirection(Vector3f::yAxis)));
}

TEST_F(TransformBindings, RotationsAboutAShortAxisChangeNothingAndNotifyNobody)
{
    Transform* t = MakeWatched("t");
    const Quaternionf start = AboutY(10.0f);
    t->SetLocalRotation(start);
    m_Received.clear();
    for (const char* member : {"RotateAround(TovakEngine.Vector3,single)", "RotateAroundLocal(TovakEngine.Vector3,single)"})
    {
        Call<void>(Wrap(t), member, V3{0.0f, 0.0f, 0.0f}, 1.0f);
        // An axis of length 0.001 is not zero but still counts as too short, so it is refused just
        // like the zero vector.
        Call<void>(Wrap(t), member, V3{0.001f, 0.0f, 0.0f}, 1.0f);
        EXPECT_TRUE(m_Received.empty()) << member;
        // Compared exactly: the rotation must not even be written back with rounding differences.
        EXPECT_EQ(start.y, t->GetLocalRotation().y) << member;
    }
    // Radians, and an axis that needs no unit length.
    Call<void>(Wrap(t), "RotateAroundLocal(TovakEngine.Vector3,single)", V3{0.0f, 5.0f, 0.0f}, kPI / 18.0f);
    // kPI / 18 is 10 degrees, so 10 + 10 gives 20. An axis of length 5 that scaled the angle would
    // miss this.
    EXPECT_TRUE(NearRotation(AboutY(20.0f), t->GetLocalRotation()));
    EXPECT_EQ((std::vector<Received>{{"t", kRotationChanged}}), m_Received);
    Call<void>(Wrap(t), "RotateAround(TovakEngine.Vector3,single)", V3{0.0f, -1.0f, 0.0f}, kPI / 9.0f);
    // kPI / 9 is 20 degrees, and the axis points down, so the turn takes the 20 degrees back to
    // the identity.
    EXPECT_TRUE(NearRotation(Quaternionf(), t->GetLocalRotation()));
    // The list was not cleared after the previous turn, so two entries mean one notification for
    // each effective rotation.
    EXPECT_EQ(2u, m_Received.size());
}

// Degrees are converted to the radians that AxisAngleToQuaternion takes; the counterpart of AboutY
// for the x axis.
Quaternionf AboutX(float degrees)
{
    return AxisAngleToQuaternion(Vector3f::xAxis, degrees * kPI / 180.0f);
}

// Numeric values of the managed Space argument. It is passed as an int by address, as Mono expects
// for an enumeration with an int base.
constexpr int kWorld = 0;
constexpr int kSelf = 1;

TEST_F(TransformBindings, TranslateMovesAlongTheOwnAxesOrTheWorldAxes)
{
    Transform* t = Make("t");
    Transform* other = Make("other");
    other->SetLocalRotation(AboutY(-90.0f));
    Transform* doomed = Make("doomed");
    MonoObject* dead = Wrap(doomed);
    Forget(doomed);
    DestroySingleObject(doomed);
    MonoObject* none = nullptr;

    // A space of -1 means that the overload has no Space parameter. relativeTo matters just for
    // the Transform overload, where null and a dead wrapper are both valid test inputs.
    struct Case
    {
        const char* member;
        int space;
        MonoObject* relativeTo;
        Vector3f expected;
    };
    // Turned 90 degrees about y, the transform's own x axis is the world's -z.
    const Case cases[] = {
        {"Translate(TovakEngine.Vector3)", -1, nullptr, Vector3f(1, 2, 2)},
        {"Translate(TovakEngine.Vector3,TovakEngine.Space)", kSelf, nullptr, Vector3f(1, 2, 2)},
        {"Translate(TovakEngine.Vector3,TovakEngine.Space)", kWorld, nullptr, Vector3f(2, 2, 3)},
        {"Translate(TovakEngine.Vector3,TovakEngine.Transform)", -1, none, Vector3f(2, 2, 3)},
        {"Translate(TovakEngine.Vector3,TovakEngine.Transform)", -1, dead, Vector3f(2, 2, 3)},
        {"Translate(TovakEngine.Vector3,TovakEngine.Transform)", -1, Wrap(other), Vector3f(1, 2, 4)},
    };
    // The start is (1, 2, 3) and the step (1, 0, 0). Along the own axes that gives (1, 2, 2),
    // along the world axes (2, 2, 3). other is turned by -90 degrees, so its x axis is the world's
    // +z and the result is (1, 2, 4).
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.member);
        // Position and rotation are set again for each case, since a translation adds to wherever
        // the last one ended.
        t->SetLocalPosition(Vector3f(1, 2, 3));
        t->SetLocalRotation(AboutY(90.0f));
        const V3 step{1, 0, 0};
        // The overload is chosen from its description and not from relativeTo, because a null
        // relativeTo must still be passed as an argument.
        if (std::string(c.member).find("Transform)") != std::string::npos)
        {
            MonoObject* relativeTo = c.relativeTo;
            Call<void>(Wrap(t), c.member, step, relativeTo);
        }
        else if (c.space >= 0)
            Call<void>(Wrap(t), c.member, step, c.space);
        else
            Call<void>(Wrap(t), c.member, step);
        EXPECT_TRUE(Near(c.expected, t->GetPosition())) << c.space;
    }
    // The three-float forms build the vector and go the same way.
    t->SetLocalPosition(Vector3f(1, 2, 3));
    // The transform is still turned by 90 degrees, but in world space the 5 goes straight to z: 3
    // + 5 = 8.
    Call<void>(Wrap(t), "Translate(single,single,single,TovakEngine.Space)", 0.0f, 0.0f, 5.0f, kWorld);
    EXPECT_TRUE(Near(Vector3f(1, 2, 8), t->GetPosition()));
}

TEST_F(TransformBindings, RotateInWorldOrOwnSpaceDiffersForATiltedTransform)
{
    Transform* parent = Make("parent");
    // The turned parent separates world from local rotation, and the tilt below separates the own
    // y axis from the world's. Without the tilt, turning about y would give the same result in
    // both spaces.
    parent->SetLocalRotation(AboutY(30.0f));
    Transform* t = Make("t", parent);
    const Quaternionf tilt = AboutX(90.0f);
    const V3 turn{0, 90, 0};

    t->SetLocalRotation(tilt);
    Call<void>(Wrap(t), "Rotate(TovakEngine.Vector3)", turn);
    // A turn in the own space is multiplied on the right of the local rotation; the world form
    // below puts it on the left of the world rotation.
    EXPECT_TRUE(NearRotation(tilt * AboutY(90.0f), t->GetLocalRotation()));

    t->SetLocalRotation(tilt);
    const Quaternionf before = t->GetRotation();
    Call<void>(Wrap(t), "Rotate(TovakEngine.Vector3,TovakEngine.Space)", turn, kWorld);
    EXPECT_TRUE(NearRotation(AboutY(90.0f) * before, t->GetRotation()));
    // Guards the test itself: if both forms led to the same rotation, the two checks above could
    // not tell them apart.
    EXPECT_FALSE(NearRotation(tilt * AboutY(90.0f), t->GetLocalRotation()));

    // The axis forms take degrees and reach the radian RotateAround; Self turns the axis first.
    t->SetLocalRotation(tilt);
    Call<void>(Wrap(t), "Rotate(TovakEngine.Vector3,single)", V3{0, 1, 0}, 90.0f);
    EXPECT_TRUE(NearRotation(tilt * AboutY(90.0f), t->GetLocalRotation()));
    t->SetLocalRotation(tilt);
    Call<void>(Wrap(t), "Rotate(TovakEngine.Vector3,single,TovakEngine.Space)", V3{0, 1, 0}, 90.0f, kWorld);
    // before is still valid here, because the parent has not changed and the same tilt was set
    // again.
    EXPECT_TRUE(NearRotation(AboutY(90.0f) * before, t->GetRotation()));
}

TEST_F(TransformBindings, RotateAroundAPointByNothingOrAFullTurn)
{
    Transform* t = Make("t");
    const char* const member = "RotateAround(TovakEngine.Vector3,TovakEngine.Vector3,single)";
    const Vector3f start(3, 1, -2);
    const Quaternionf turned = AboutX(20.0f);
    t->SetLocalPosition(start);
    t->SetLocalRotation(turned);
    // A turn by 0 degrees must leave both values in place, even though the pivot (1, 1, 1) is not
    // the transform's own position.
    Call<void>(Wrap(t), member, V3{1, 1, 1}, V3{0, 1, 0}, 0.0f);
    EXPECT_TRUE(Near(start, t->GetPosition(), 1e-6f));
    EXPECT_TRUE(NearRotation(turned, t->GetRotation(), 1e-6f));

    Call<void>(Wrap(t), member, V3{1, 1, 1}, V3{0, 1, 0}, 90.0f);
    // The offset from the pivot is (2, 0, -3). Turned by 90 degrees about y it becomes (-3, 0,
    // -2), and adding the pivot gives (-2, 1, -1). The rotation turns along with it.
    EXPECT_TRUE(Near(Vector3f(-2, 1, -1), t->GetPosition()));
    EXPECT_TRUE(NearRotation(AboutY(90.0f) * turned, t->GetRotation()));
    Call<void>(Wrap(t), member, V3{1, 1, 1}, V3{0, 1, 0}, 270.0f);
    // 90 + 270 makes a full turn. The tolerance is wider than for the zero turn, since rounding
    // from two rotations adds up.
    EXPECT_TRUE(Near(start, t->GetPosition(), 1e-4f));
    EXPECT_TRUE(NearRotation(turned, t->GetRotation()));
}

TEST_F(TransformBindings, DirectionPropertiesAndEulerAnglesAreManaged)
{
    Transform* t = Make("t");
    t->SetLocalRotation(AboutY(90.0f));
    EXPECT_TRUE(Near(Vector3f(1, 0, 0), ToNative(GetV3(t, "forward"))));
    EXPECT_TRUE(Near(Vector3f(0, 0, -1), ToNative(GetV3(t, "right"))));
    EXPECT_TRUE(Near(Vector3f(0, 1, 0), ToNative(GetV3(t, "up"))));
    EXPECT_TRUE(Near(Vector3f(0, 90, 0), ToNative(GetV3(t, "eulerAngles")), 1e-3f));

    // The setters run one after another, each starting from the rotation left by the previous one.
    // That is why just the axis named by the property is checked, through the native transform.
    SetV3(t, "forward", V3{0, 0, -1});
    EXPECT_TRUE(Near(Vector3f(0, 0, -1), t->TransformDirection(Vector3f::zAxis)));
    SetV3(t, "right", V3{0, 1, 0});
    EXPECT_TRUE(Near(Vector3f(0, 1, 0), t->TransformDirection(Vector3f::xAxis)));
    SetV3(t, "up", V3{1, 0, 0});
    EXPECT_TRUE(Near(Vector3f(1, 0, 0), t->TransformDirection(Vector3f::yAxis)));
    SetV3(t, "eulerAngles", V3{0, 0, 90});
    // A turn of 90 degrees about z takes the x axis to world y.
    EXPECT_TRUE(Near(Vector3f(0, 1, 0), t->TransformDirection(Vector3f::xAxis)));
}

TEST_F(TransformBindings, LookAtATransformIgnoresADeadTarget)
{
    Transform* t = Make("t");
    Transform* target = Make("target");
    // The target lies straight behind the origin on the z axis, so the z axis must swing round to
    // (0, 0, -1).
    target->SetLocalPosition(Vector3f(0, 0, -5));
    t->SetLocalRotation(AboutY(10.0f));
    Call<void>(Wrap(t), "LookAt(TovakEngine.Transform)", Wrap(target));
    EXPECT_TRUE(Near(Vector3f(0, 0, -1), t->TransformDirection(Vector3f::zAxis)));

    const Quaternionf kept = t->GetRotation();
    // The wrapper has to be fetched while the target still exists; Wrap() reads the native
    // transform.
    MonoObject* dead = Wrap(target);
    Forget(target);
    DestroySingleObject(target);
    Call<void>(Wrap(t), "LookAt(TovakEngine.Transform,TovakEngine.Vector3)", dead, V3{0, 1, 0});
    MonoObject* none = nullptr;
    Call<void>(Wrap(t), "LookAt(TovakEngine.Transform)", none);
    // One check covers both calls above, with a dead target and with a null one. Neither may raise
    // or turn the transform.
    EXPECT_TRUE(NearRotation(kept, t->GetRotation(), 1e-6f));
    Call<void>(Wrap(t), "LookAt(TovakEngine.Vector3)", V3{3, 0, 0});
    EXPECT_TRUE(Near(Vector3f(1, 0, 0), t->TransformDirection(Vector3f::zAxis)));
}

// C# source compiled during the test, because foreach over a Transform can be exercised directly
// only from managed code. The methods return what they saw as text, names separated by semicolons,
// for comparison in C++.
const char* const kWalkSource = R"(
using TovakEngine;
namespace TransformFixture {
  public static class Walks {
    // Detaches each child it visits and lists the names it saw.
    public static string DetachWhileWalking(Transform parent) {
      string visited = "";
      foreach (Transform child in parent) { visited += child.name + ";"; child.parent = null; }
      return visited;
    }
    public static string Visit(Transform parent) {
      string visited = "";
      foreach (Transform child in parent) visited += child.name + ";";
      return visited;
    }
    public static string CurrentBeforeMoveNext(Transform parent) {
      System.Collections.IEnumerator walk = parent.GetEnumerator();
      try { object current = walk.Current; return "no error"; }
      catch (TovakException e) { return e.Message; }
    }
  }
}
)";

TEST_F(TransformBindings, TheChildEnumeratorReadsTheLiveListAtEveryStep)
{
    const std::string path = ManagedFixture::Compile("TransformWalks", kWalkSource);
    // Compile() gives an empty path when it produced no assembly; the steps after it depend on the
    // file, hence the fatal checks.
    ASSERT_FALSE(path.empty());
    MonoAssembly* assembly = mono_domain_assembly_open(MonoTestRuntime::Get().Domain(), path.c_str());
    ASSERT_NE(assembly, nullptr);
    MonoClass* walks = mono_class_from_name(mono_assembly_get_image(assembly), "TransformFixture", "Walks");
    ASSERT_NE(walks, nullptr);
    // Calls one of the walks with the parent's wrapper and returns its text. The methods are
    // static and take one argument, so name and count identify them, and the Mono string buffer is
    // freed after copying.
    auto run = [&](const char* name, Transform* parent) {
        MonoMethod* method = mono_class_get_method_from_name(walks, name, 1);
        void* arguments[] = {Wrap(parent)};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        EXPECT_EQ(exception, nullptr) << name;
        if (result == nullptr)
            return std::string("<null>");
        char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
        std::string text = utf8;
        mono_free(utf8);
        return text;
    };

    Transform* parent = Make("parent");
    for (const char* name : {"a", "b", "c", "d", "e"})
        Make(name, parent);
    EXPECT_EQ("a;b;c;d;e;", run("Visit", parent));
    // Reading Current before the first MoveNext gives the same message as GetChild with a bad
    // index, caught inside the managed method and returned as text.
    EXPECT_EQ("Transform child out of bounds", run("CurrentBeforeMoveNext", parent));
    // Each detach shifts the next child into the index already passed.
    EXPECT_EQ("a;c;e;", run("DetachWhileWalking", parent));
    EXPECT_EQ(2, parent->GetChildrenCount());
    // A fresh walk over the two remaining children visits both, in their old order, because
    // nothing is detached during it.
    EXPECT_EQ("b;d;", run("Visit", parent));
}
} // namespace
