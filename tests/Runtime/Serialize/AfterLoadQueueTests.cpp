/*
 * Checks the order and mode in which a queue calls AfterLoad on the objects added to it. Fake
 * classes carry chosen class IDs and write each hook call to a shared list, which the tests
 * compare with the expected sequence. Classes must be registered and initialized before objects
 * are made, and the objects must exist under their instance IDs before the queue runs.
 * Registration changes state of the whole process, so the tests with fakes run in a process of
 * their own.
 */
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/AfterLoadQueue.h"
#include "TestSupport/FakePersistentStore.h"
#include "TestSupport/TestObjects.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Entries read class, mode, instance ID, as in "Material:4:16". Nothing clears the list; it starts
// empty because each test that reads it has a fresh process.
std::vector<std::string> s_Awoken;

// Stand-ins for the classes the queue sorts by; registered only inside a fresh process.
template <int ID, class Base>
class Awakable : public Base
{
public:
    Awakable(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}
    int GetClassID() const override { return ID; }
    void AfterLoad(int mode) override
    {
        s_Awoken.push_back(Object::ClassIDToString(ID) + ":" + std::to_string(mode) + ":" +
                           std::to_string(this->GetInstanceID()));
    }
};

using FakeGameObject = Awakable<1, EditorExtension>;
using FakeComponent = Awakable<2, EditorExtension>;
using FakeTransform = Awakable<4, EditorExtension>;
using FakeMaterial = Awakable<21, EditorExtension>;
using FakeRigidbody = Awakable<54, EditorExtension>;
using FakeMonoBehaviour = Awakable<114, EditorExtension>;
using FakeTerrainData = Awakable<156, EditorExtension>;

// The second number is the parent's class ID, so parents are registered before their children. The
// C++ fakes all derive straight from EditorExtension; only these numbers make Transform and
// Rigidbody kinds of Component.
void RegisterFakes()
{
    RegisterEditorExtensionClass();
    Object::RegisterClass(1, 18, "GameObject", 8, &ProduceNothing, false);
    Object::RegisterClass(2, 18, "Component", 8, &ProduceNothing, true);
    Object::RegisterClass(4, 2, "Transform", 8, &ProduceNothing, false);
    Object::RegisterClass(21, 18, "Material", 8, &ProduceNothing, false);
    Object::RegisterClass(54, 2, "Rigidbody", 8, &ProduceNothing, false);
    Object::RegisterClass(114, 2, "MonoBehaviour", 8, &ProduceNothing, false);
    Object::RegisterClass(156, 18, "TerrainData", 8, &ProduceNothing, false);
}

template <class T>
T* Make(int instanceID)
{
    T* object = new (MallocWithLabel(sizeof(T), kMemBaseObject)) T(kMemBaseObject, kCreateObjectDefault);
    // The ID must be set first, because registration receives nothing but the object.
    object->SetInstanceID(instanceID);
    Object::RegisterInstanceID(*object);
    return object;
}

void Fill(AfterLoadQueue& queue, std::vector<Object*>& made)
{
    // IDs rise in the order of adding, 10 to 20, while the hooks are expected as 16, 14, 12, 18,
    // 20, 10. Neither insertion order nor ID order across the whole queue can pass.
    made = {Make<FakeMonoBehaviour>(10), Make<FakeTransform>(12), Make<FakeRigidbody>(14),
            Make<FakeMaterial>(16), Make<FakeGameObject>(18), Make<FakeTerrainData>(20)};
    for (Object* object : made)
        queue.Add(object);
}
} // namespace

TEST(AfterLoadQueue, HooksRunByClassGroupInListOrder)
{
    // Transform comes before GameObject because both share a list and it was added first. The null
    // entry keeps its place in the kOther list but produces no hook call.
    EXPECT_IN_FRESH_PROCESS({
        RegisterClassCallbacks(18, &RegisterFakes, nullptr, nullptr);
        Object::InitializeAllClasses();
        AfterLoadQueue queue;
        queue.Reserve(4);
        std::vector<Object*> made;
        Fill(queue, made);
        queue.Add(nullptr);
        queue.AwakeAll(4);
        EXPECT_EQ(s_Awoken, (std::vector<std::string>{"Material:4:16", "Rigidbody:4:14", "Transform:4:12",
                                                      "GameObject:4:18", "TerrainData:4:20", "MonoBehaviour:4:10"}));
        EXPECT_EQ(queue.GetList(AfterLoadQueue::kOther).size(), 2u); // the material and the null entry
        EXPECT_EQ(queue.GetList(AfterLoadQueue::kGameObjectAndComponents)[0].classID, 4);

        for (Object* object : made)
            DestroySingleObject(object);
    });
}

TEST(AfterLoadQueue, SortAndAwakeAllOrdersEachListByInstanceID)
{
    // Sorting is by signed value, so -4 comes first. For the destroyed object the queue asks the
    // store for ID 30 once, gets nothing and goes on.
    EXPECT_IN_FRESH_PROCESS({
        RegisterClassCallbacks(18, &RegisterFakes, nullptr, nullptr);
        Object::InitializeAllClasses();
        FakePersistentStore store;
        AfterLoadQueue queue;
        std::vector<Object*> made = {Make<FakeMaterial>(8), Make<FakeMaterial>(-4), Make<FakeMaterial>(2)};
        for (Object* object : made)
            queue.Add(object);
        // An entry whose object is gone and cannot be loaded is skipped.
        Object* lost = Make<FakeMaterial>(30);
        queue.Add(lost);
        DestroySingleObject(lost);
        queue.SortAndAwakeAll(3);
        EXPECT_EQ(s_Awoken, (std::vector<std::string>{"Material:3:-4", "Material:3:2", "Material:3:8"}));
        EXPECT_EQ(store.loads, (std::vector<int>{30}));
        for (Object* object : made)
            DestroySingleObject(object);
    });
}

TEST(AfterLoadQueue, InvokeAfterLoadPassesTheMode)
{
    // No fakes are registered here, so the ordinary object model of this process will do.
    EnsureObjectModelInitialized();
    TestConcreteThing* thing = NewTestObject<TestConcreteThing>();
    InvokeAfterLoad(*thing, 3);
    EXPECT_EQ(thing->afterLoadModes, (std::vector<int>{3}));
    DestroySingleObject(thing);
}
