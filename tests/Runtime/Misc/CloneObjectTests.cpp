/*
 * Tests object cloning, the remap table and the block writer, with small classes that record when
 * they wake and what they saw. The clone cases run in a fresh process: InitCloneWorld registers
 * the classes, MakeNode and AttachNew build a source, and the case clones it and compares
 * references by instance ID. CloneObjectImpl builds the copies and fills a TempRemapTable from
 * which AwakeClones wakes them; CloneObject and CloneObjectAt do both and add the name suffix.
 * Cases that attach components clear the shared AwakeLog once the source is built, so that it
 * shows the clones alone.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/TempRemapTable.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/CachedBlockWriter.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "TestSupport/FakeScriptingHost.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Awake hooks in the order they ran: "<object name>:<mode>".
std::vector<std::string>& AwakeLog()
{
    // Built on first use and shared by the hooks and the cases. The hooks only append, so a case
    // that checks the log must start from an empty one.
    static std::vector<std::string> log;
    return log;
}

// A component with a reference and a value; at awake it notes its world position.
class RefComponent : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(RefComponent, Tovak::Component, 208)
    DECLARE_OBJECT_SERIALIZE()
public:
    RefComponent(MemoryLabel label, ObjectCreationMode mode) : Tovak::Component(label, mode) {}
    void AfterLoad(int mode) override
    {
        Super::AfterLoad(mode);
        // The name is read at wake time, so "ref Root(Clone):4" also shows that the suffix was in
        // place before the component woke.
        AwakeLog().push_back(std::string("ref ") + GetName() + ":" + std::to_string(mode));
        // Without a game object or a Transform the position keeps its initial (-1, -1, -1), which
        // no case expects, so a skipped update cannot pass for a real position.
        if (Tovak::GameObject* gameObject = GetGameObject())
            if (Transform* transform = GetTransformOf(*gameObject))
                positionAtAwake = transform->GetPosition();
    }

    PPtr<Object> m_Target;
    int32_t m_Value = 0;
    Vector3f positionAtAwake = Vector3f(-1, -1, -1);
};

template <class TransferFunction>
void RefComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The target is transferred as a reference, so cloning can swap its ID: a target inside the
    // copied set becomes its clone, one outside keeps its ID.
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_Value, "m_Value");
}
IMPLEMENT_OBJECT_SERIALIZE(RefComponent)

// An asset referring to another asset.
class RefAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(RefAsset, NamedObject, 209)
    DECLARE_OBJECT_SERIALIZE()
public:
    RefAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void AfterLoad(int mode) override
    {
        AwakeLog().push_back(std::string("asset ") + GetName() + ":" + std::to_string(mode));
    }

    PPtr<Object> m_Other;
};

template <class TransferFunction>
void RefAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Other, "m_Other");
}
IMPLEMENT_OBJECT_SERIALIZE(RefAsset)

// Stands for the script component class: notes which script it had when its fields arrived.
class ScriptStandIn : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(ScriptStandIn, Tovak::Component, 114)
    DECLARE_OBJECT_SERIALIZE()
public:
    ScriptStandIn(MemoryLabel label, ObjectCreationMode mode) : Tovak::Component(label, mode) {}
    void AfterLoad(int mode) override { AwakeLog().push_back("script:" + std::to_string(mode)); }

    int32_t m_Field = 0;
    MonoScript* scriptWhenRead = nullptr;
};

template <class TransferFunction>
void ScriptStandIn::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Reading is when a clone receives its fields. The script is looked up before m_Field arrives,
    // so a clone given its script only after the read would fail the check on scriptWhenRead.
    if (transfer.IsReading())
        scriptWhenRead = GetScriptingHost().GetScript(*this);
    transfer.Transfer(m_Field, "m_Field");
}
IMPLEMENT_OBJECT_SERIALIZE(ScriptStandIn)

void RegisterRefComponentClass()
{
    RegisterClassAfterBase<RefComponent>(&RegisterComponentClass, false);
}
void RegisterRefAssetClass()
{
    RegisterClassAfterBase<RefAsset>(&RegisterNamedObjectClass, false);
}
void RegisterScriptStandInClass()
{
    RegisterClassAfterBase<ScriptStandIn>(&RegisterComponentClass, false);
}

// Runs in a fresh process: the test classes have to be known when the derivation table is
// built.
void InitCloneWorld()
{
    RegisterClassCallbacks(208, &RegisterRefComponentClass, nullptr, nullptr);
    RegisterClassCallbacks(209, &RegisterRefAssetClass, nullptr, nullptr);
    ReplaceClassCallbacks(114, &RegisterScriptStandInClass, nullptr, nullptr);
    EnsureGameObjectTestsInitialized();
    Transform::InitializeClass();
    AwakeLog().clear();
}

template <class T>
T* New()
{
    // Passing 0 leaves the instance ID to the factory. Objects made later get lower IDs, and the
    // expected waking order depends on that.
    return static_cast<T*>(CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Returns the Transform, from which the cases reach the game object. A null parent makes a root.
// With active false the object stays inactive, which the first case uses to show that clones of
// inactive objects still come out active.
Transform* MakeNode(const char* name, Transform* parent, bool active = true)
{
    Tovak::GameObject* gameObject = New<Tovak::GameObject>();
    gameObject->ResetDefaults();
    gameObject->SetName(name);
    Transform* transform = New<Transform>();
    transform->ResetDefaults();
    gameObject->AddComponentInternal(*transform);
    if (parent != nullptr)
        transform->SetParent(parent, kKeepLocalValues);
    if (active)
        gameObject->Activate();
    return transform;
}

template <class T>
T* AttachNew(Transform& node)
{
    T* component = New<T>();
    node.GetGameObject()->AddComponentInternal(*component);
    return component;
}

// The callers use the result without a null check, so the node must carry a RefComponent of
// exactly class 208.
RefComponent* RefOf(Transform& node)
{
    return static_cast<RefComponent*>(node.GetGameObject()->QueryComponentExactClassID(208));
}

// Positions pass through rotations and parents in floating point, hence a tolerance on each axis:
// a difference of 0.00005 passes, 0.001 fails. A NaN fails its comparison and so is not near
// anything.
bool Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
} // namespace

// Clones Root through its component and gets the matching component of the copy back. Root's
// target is an asset and stays; Child's target is Root's component and becomes the clone's;
// Grandchild's target is Outer, above the copied subtree, and stays. The copy is active although
// its source is not, and its hide flags go from 1 to 0, while tag 3 is carried over.
TEST(CloneObject, ComponentClonesItsWholeHierarchyAndRemapsInside)
{
    EXPECT_IN_FRESH_PROCESS({
        InitCloneWorld();
        RefAsset* outside = New<RefAsset>();
        Transform* outer = MakeNode("Outer", nullptr);
        Transform* root = MakeNode("Root", outer, false);
        Transform* child = MakeNode("Child", root, false);
        Transform* grandchild = MakeNode("Grandchild", child);
        root->SetLocalPosition(Vector3f(1, 2, 3));
        child->SetLocalPosition(Vector3f(0, 5, 0));
        RefComponent* rootRef = AttachNew<RefComponent>(*root);
        rootRef->m_Target = outside;
        rootRef->m_Value = 11;
        RefComponent* childRef = AttachNew<RefComponent>(*child);
        childRef->m_Target = rootRef; // to the parent's component: must follow the copy
        RefComponent* grandRef = AttachNew<RefComponent>(*grandchild);
        grandRef->m_Target = outer->GetGameObject(); // outside the copied set
        root->GetGameObject()->SetHideFlags(1);
        root->GetGameObject()->SetTag(3);
        AwakeLog().clear();

        Object* result = CloneObject(*rootRef);
        RefComponent* rootClone = dynamic_cast<RefComponent*>(result);
        ASSERT_NE(rootClone, nullptr);
        ASSERT_NE(rootClone, rootRef);
        Tovak::GameObject* cloneObject = rootClone->GetGameObject();
        ASSERT_NE(cloneObject, nullptr);
        EXPECT_NE(cloneObject, root->GetGameObject());
        EXPECT_STREQ(cloneObject->GetName(), "Root(Clone)");
        EXPECT_STREQ(root->GetGameObject()->GetName(), "Root");
        EXPECT_TRUE(cloneObject->IsActive());
        EXPECT_EQ(cloneObject->GetHideFlags(), 0);
        EXPECT_EQ(cloneObject->GetLayer(), root->GetGameObject()->GetLayer());
        EXPECT_EQ(cloneObject->GetTag(), 3);
        EXPECT_EQ(cloneObject->GetComponentCount(), 2);

        Transform* cloneRoot = GetTransformOf(*cloneObject);
        ASSERT_NE(cloneRoot, nullptr);
        EXPECT_EQ(cloneRoot->GetParent(), nullptr); // a root, whatever the source's parent was
        EXPECT_EQ(outer->GetChildrenCount(), 1);
        EXPECT_TRUE(Near(cloneRoot->GetLocalPosition(), Vector3f(1, 2, 3)));
        ASSERT_EQ(cloneRoot->GetChildrenCount(), 1);
        Transform* cloneChild = cloneRoot->GetChild(0);
        ASSERT_NE(cloneChild, nullptr);
        EXPECT_NE(cloneChild, child);
        EXPECT_EQ(cloneChild->GetParent(), cloneRoot);
        EXPECT_TRUE(Near(cloneChild->GetLocalPosition(), Vector3f(0, 5, 0)));
        EXPECT_STREQ(cloneChild->GetGameObject()->GetName(), "Child");
        EXPECT_TRUE(cloneChild->GetGameObject()->IsActive());
        ASSERT_EQ(cloneChild->GetChildrenCount(), 1);
        Transform* cloneGrand = cloneChild->GetChild(0);
        ASSERT_NE(cloneGrand, nullptr);

        EXPECT_EQ(rootClone->m_Value, 11);
        EXPECT_EQ(rootClone->m_Target.GetInstanceID(), outside->GetInstanceID());
        EXPECT_EQ(RefOf(*cloneChild)->m_Target.GetInstanceID(), rootClone->GetInstanceID());
        EXPECT_EQ(RefOf(*cloneGrand)->m_Target.GetInstanceID(), outer->GetGameObject()->GetInstanceID());
        // The source is untouched.
        EXPECT_EQ(childRef->m_Target.GetInstanceID(), rootRef->GetInstanceID());
        EXPECT_EQ(root->GetChildrenCount(), 1);
        EXPECT_FALSE(root->GetGameObject()->IsActive());
        // Every clone woke with mode 4, by ascending source ID (later sources have lower IDs).
        EXPECT_EQ(AwakeLog(), (std::vector<std::string>{"ref Grandchild:4", "ref Child:4", "ref Root(Clone):4"}));
    });
}

// Child and Leaf are copied, each a game object with a Transform, so the table holds four pairs;
// Root and Sibling stay out. The closing loop compares neighbours, which proves that the keys
// strictly ascend and so have no duplicates.
TEST(CloneObject, ChildCloneTakesOnlyItsSubtreeAndHasNoParent)
{
    EXPECT_IN_FRESH_PROCESS({
        InitCloneWorld();
        Transform* root = MakeNode("Root", nullptr);
        Transform* child = MakeNode("Child", root);
        MakeNode("Leaf", child);
        MakeNode("Sibling", root);
        TempRemapTable table;
        Object* clone = CloneObjectImpl(child->GetGameObject(), table);
        AwakeClones(table);
        Tovak::GameObject* cloneObject = dynamic_cast<Tovak::GameObject*>(clone);
        ASSERT_NE(cloneObject, nullptr);
        EXPECT_EQ(table.size(), 4u); // two game objects and their transforms
        EXPECT_EQ(GetTransformOf(*cloneObject)->GetParent(), nullptr);
        EXPECT_EQ(GetTransformOf(*cloneObject)->GetChildrenCount(), 1);
        EXPECT_EQ(root->GetChildrenCount(), 2);
        // Without CloneObject no "(Clone)" is added.
        EXPECT_STREQ(cloneObject->GetName(), "Child");
        for (auto it = table.begin(); it + 1 < table.end(); ++it)
            EXPECT_LT(it->first, (it + 1)->first);
    });
}

// CloneObjectImpl alone wakes nothing: three clones are made, but the log holds two entries. The
// reference to the other asset lies outside the one-object set and keeps its ID, even in a clone
// of a clone.
TEST(CloneObject, AssetIsClonedAloneAndSuffixIsNotChecked)
{
    EXPECT_IN_FRESH_PROCESS({
        InitCloneWorld();
        RefAsset* other = New<RefAsset>();
        RefAsset* asset = New<RefAsset>();
        asset->SetName("Mat");
        asset->m_Other = other;
        TempRemapTable table;
        Object* clone = CloneObjectImpl(asset, table);
        EXPECT_EQ(table.size(), 1u);
        RefAsset* first = dynamic_cast<RefAsset*>(clone);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->m_Other.GetInstanceID(), other->GetInstanceID());
        EXPECT_STREQ(first->GetName(), "Mat");

        RefAsset* named = dynamic_cast<RefAsset*>(CloneObject(*asset));
        ASSERT_NE(named, nullptr);
        EXPECT_STREQ(named->GetName(), "Mat(Clone)");
        RefAsset* again = dynamic_cast<RefAsset*>(CloneObject(*named));
        ASSERT_NE(again, nullptr);
        EXPECT_STREQ(again->GetName(), "Mat(Clone)(Clone)");
        EXPECT_EQ(again->m_Other.GetInstanceID(), other->GetInstanceID());
        EXPECT_EQ(AwakeLog(), (std::vector<std::string>{"asset Mat(Clone):4", "asset Mat(Clone)(Clone):4"}));
    });
}

// The copy must be placed between building and waking, or positionAtAwake would not show the
// requested place. The quarter turn about the y axis leaves the child's offset (0, 1, 0)
// unchanged, so the child wakes at (10, 0, -4) + (0, 1, 0) = (10, 1, -4).
TEST(CloneObject, PlacedBeforeAwakeAndScriptsComeFirstAndWakeLast)
{
    EXPECT_IN_FRESH_PROCESS({
        InitCloneWorld();
        FakeScriptingHost host;
        MonoScript* script = host.NewScript("Mover", nullptr);
        Transform* root = MakeNode("Root", nullptr);
        root->SetLocalPosition(Vector3f(9, 9, 9));
        ScriptStandIn* behaviour = AttachNew<ScriptStandIn>(*root);
        host.componentScripts[behaviour] = script;
        behaviour->m_Field = 77;
        Transform* child = MakeNode("Child", root);
        child->SetLocalPosition(Vector3f(0, 1, 0));
        AttachNew<RefComponent>(*root);
        AttachNew<RefComponent>(*child);
        AwakeLog().clear();

        const Vector3f where(10, 0, -4);
        const Quaternionf turn = AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2);
        Object* clone = CloneObjectAt(*root->GetGameObject(), where, turn);
        Tovak::GameObject* cloneObject = dynamic_cast<Tovak::GameObject*>(clone);
        ASSERT_NE(cloneObject, nullptr);
        EXPECT_STREQ(cloneObject->GetName(), "Root(Clone)");
        Transform* cloneRoot = GetTransformOf(*cloneObject);
        EXPECT_TRUE(Near(cloneRoot->GetPosition(), where));
        EXPECT_TRUE(Near(RefOf(*cloneRoot)->positionAtAwake, where));
        // The child sits one unit above the placed root.
        EXPECT_TRUE(Near(RefOf(*cloneRoot->GetChild(0))->positionAtAwake, Vector3f(10, 1, -4)));

        auto* behaviourClone = static_cast<ScriptStandIn*>(cloneObject->QueryComponentExactClassID(114));
        ASSERT_NE(behaviourClone, nullptr);
        EXPECT_EQ(behaviourClone->scriptWhenRead, script);
        EXPECT_EQ(behaviourClone->m_Field, 77);
        EXPECT_EQ(AwakeLog(), (std::vector<std::string>{"ref Child:4", "ref Root(Clone):4", "script:4"}));
    });
}

TEST(CloneObject, RemapTableKeepsSortedUniquePairs)
{
    TempRemapTable table;
    table.insert(8, 80);
    table.insert(-2, -20);
    table.insert(4, 40);
    // A second insert under an existing key changes nothing: 8 keeps 80 and the size stays 3.
    table.insert(8, 99);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.begin()->first, -2);
    EXPECT_EQ(table.find(8)->second, 80);
    EXPECT_EQ(table.find(5), table.end());
    RemapFunctorTempRemapTable functor(table);
    EXPECT_EQ(functor.GenerateInstanceID(4, 0), 40);
    // An ID without a pair comes back unchanged, which is what lets references out of a cloned set
    // keep their target.
    EXPECT_EQ(functor.GenerateInstanceID(6, kStrongReference), 6);
}

// The cases fit bytes / 256 + 1 in whole division: 255 gives 1, 256 gives 2, 300 gives 2 and 512
// gives 3. A length that exactly fills its blocks still has an empty one behind it, and length 0
// has one block.
TEST(CloneObject, BlockWriterKeepsOneMoreBlockThanTheLengthNeeds)
{
    LogCapture log;
    BlockMemoryCacheWriter writer(kMemIOTemp);
    struct Case
    {
        size_t bytes;
        size_t blocks;
    };
    for (const Case& c : {Case{0, 1}, Case{255, 1}, Case{256, 2}, Case{512, 3}, Case{300, 2}})
    {
        // One writer serves all the cases, with a new cursor each time, and the lengths do not add
        // up: after 512 bytes in three blocks, the next case reports 300 bytes in two.
        CachedBlockWriter cursor;
        cursor.Init(&writer);
        std::vector<uint8_t> data(c.bytes, 0xAB);
        // An empty vector may have a null data pointer, so length 0 writes nothing and
        // CompleteWriting has to manage with a cursor that was only initialised.
        if (!data.empty())
            cursor.WriteBytes(data.data(), data.size());
        EXPECT_TRUE(cursor.CompleteWriting());
        EXPECT_EQ(writer.GetFileLength(), c.bytes) << c.bytes;
        EXPECT_EQ(writer.GetBlockCount(), c.blocks) << c.bytes;
        EXPECT_EQ(writer.GetLockCount(), 0);
    }
    // Growing keeps the addresses of the blocks that exist.
    uint8_t* first = writer.GetBlocks()[0];
    // The last case left 300 bytes in two blocks, so 600 bytes need more. A block address taken
    // before the resize must stay valid for whoever holds it.
    writer.ResizeBlocks(600);
    EXPECT_EQ(writer.GetBlocks()[0], first);
    EXPECT_EQ(writer.GetPathName(), "MemoryStream");
    EXPECT_EQ(writer.GetAddressOfMemory(), nullptr);
    EXPECT_EQ(log.Count("GetAddressOfMemory called on CacheWriterBase which does not support it"), 1u);
}
