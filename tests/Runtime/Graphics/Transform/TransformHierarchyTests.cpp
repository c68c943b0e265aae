/*
 * Checks how transforms hold their local values, link to parents and children, announce changes,
 * resolve paths and come back from serialized data. Cases build small trees with the fixture's
 * helpers; a listened transform adds its name and the message's value to m_Received, so a case
 * clears that list after its setup and compares the exact sequence. Damaged states are built
 * through the internal accessors, since the public SetParent refuses cycles. Objects that must go
 * early are first taken off the fixture with Forget, and links left inconsistent are undone before
 * it destroys the rest.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/FakeGameObjectUtilities.h"
#include "TestSupport/LogCapture.h"
#include "TransformTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
class TransformHierarchy : public TransformTest
{
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST_F(TransformHierarchy, RegisteredAsComponentAndCreatedWithAGameObject)
{
    const RTTI* record = Object::ClassIDToRTTI(4);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->className, "Transform");
    EXPECT_EQ(Object::BaseClassIDOf(4), 2);
    EXPECT_FALSE(record->isAbstract);
    EXPECT_EQ(record->size, static_cast<int>(sizeof(Transform)));
    EXPECT_EQ(Object::StringToClassID("Transform"), 4);
    EXPECT_EQ(AddTransformClassCallbacks(), 4);

    // The path a script's new game object takes: the utility is asked for "Transform" by name.
    FakeGameObjectUtilities utilities;
    const char* const components[] = {"Transform", nullptr};
    GameObject* gameObject = utilities.CreateGameObject("New Game Object", components);
    // The utility made these objects, not the fixture's own helpers, so both are handed over for
    // cleanup.
    Own(gameObject);
    Transform* transform = GetTransformOf(*gameObject);
    ASSERT_NE(transform, nullptr);
    Own(transform);
    EXPECT_EQ(transform->GetClassID(), 4);
    EXPECT_EQ(transform->GetGameObject(), gameObject);
    // The transform has no name of its own here; it answers with its game object's.
    EXPECT_STREQ(transform->GetName(), "New Game Object");
}

TEST_F(TransformHierarchy, LocalTypeOfScale)
{
    // The type sums up the scale: 1 for no scale, 2 for uniform, 4 for non-uniform, and 12 as soon
    // as one component is zero or negative, even if all three are equal. Small differences are
    // tolerated: 1.00005 still counts as 1, while 1.0002 makes the scale non-uniform. The NaN rows
    // expect 4, because comparisons with NaN are false: it is neither close to the others nor zero
    // or below.
    struct Case
    {
        Vector3f scale;
        int type;
    };
    const Case cases[] = {
        {{1, 1, 1}, 1},          {{1.00005f, 1, 1}, 1},  {{2, 2, 2}, 2},         {{2, 2, 2.00005f}, 2},
        {{1, 1, 1.0002f}, 4},    {{1, 2, 3}, 4},         {{-1, -1, -1}, 12},     {{0, 0, 0}, 12},
        {{1, -1, 1}, 12},        {{1, 0, 1}, 12},        {{kNaN, 1, 1}, 4},      {{1, 1, kNaN}, 4},
        {{-0.5f, -0.5f, -0.5f}, 12},
    };
    Transform* t = MakeTransform();
    // One transform serves all rows, so each SetLocalScale has to replace the type left by the row
    // before.
    for (const Case& c : cases)
    {
        t->SetLocalScale(c.scale);
        EXPECT_EQ(t->GetLocalTransformType(), c.type) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST_F(TransformHierarchy, SettersSendTheirFlags)
{
    Transform* t = MakeListened("t");
    // Thirteen calls follow and each must send exactly one message, so the position in the
    // expected list identifies the setter.
    t->ResetDefaults();
    t->SetLocalPosition({1, 2, 3});
    t->SetLocalRotation({0, 0, 0, 2});
    t->SetLocalRotationRaw({0, 0, 0, 2});
    t->SetLocalScale({2, 2, 2});
    t->SetLocalTRS({0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1});
    t->SetLocalEulerAngles({0, 90, 0});
    t->SetPosition({1, 1, 1});
    t->SetRotation({0, 0, 0, 1});
    t->SetPositionAndRotation({2, 2, 2}, AboutY(30));
    t->SetWorldRotationAndScale(Matrix3x3f());
    t->RotateAround({0, 1, 0}, 1.0f);
    t->RotateAroundLocal({1, 0, 0}, 1.0f);
    // Position sends 1, rotation 2, and both together 3 in a single message. Setters that touch
    // the scale send 11, which includes both of those bits. ResetDefaults sends 43, which is 11 +
    // 32, the 32 being what SetParent sends for the new parent.
    const std::vector<int> expected = {43, 1, 2, 2, 11, 11, 2, 1, 2, 3, 11, 2, 2};
    std::vector<int> flags;
    for (const Received& r : m_Received)
        flags.push_back(r.flags);
    EXPECT_EQ(flags, expected);

    // Normalised except through the raw setter; a zero quaternion becomes the identity.
    t->SetLocalRotation({0, 0, 0, 2});
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    t->SetLocalRotationRaw({0, 0, 0, 2});
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 0, 2));
    t->SetLocalTRS({0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 0, 1));

    // Neither sends nor clears the cache.
    Matrix4x4f m;
    // Fills the cache first; otherwise the check that it survives the silent setters would have
    // nothing to look at.
    t->CalculateTransformMatrix(m);
    m_Received.clear();
    t->SetPositionWithoutNotification({5, 5, 5});
    t->SetPositionAndRotationWithoutNotification({6, 6, 6}, AboutY(10));
    EXPECT_TRUE(m_Received.empty());
    EXPECT_TRUE(t->HasCachedTransformMatrix());
    // There is no parent, so the world position handed to the setter is also the local one.
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(6, 6, 6));
}

TEST_F(TransformHierarchy, ChangeReachesTheSubtreePreOrderWithPositionAdded)
{
    Transform* a = MakeListened("a");
    Transform* b = MakeTransform("b", a); // no listener: only the mask test
    Transform* c = MakeListened("c", b);
    MakeListened("d", a);
    // Building the tree already sent messages to the listeners, which do not belong to the
    // comparison.
    m_Received.clear();
    a->SetLocalRotation(AboutY(10));
    // The origin gets the plain rotation flag 2. Its descendants get 2 + 1 = 3, since turning an
    // ancestor also moves them. b has no listener and gets nothing, but the walk still goes
    // through it to reach c before d.
    EXPECT_EQ(m_Received, (std::vector<Received>{{"a", 2}, {"c", 3}, {"d", 3}}));
    EXPECT_EQ(b->GetGameObject()->GetSupportedMessagesMask() & kTransformChangedSupported, 0);
    EXPECT_EQ(c->GetGameObject()->GetSupportedMessagesMask() & kTransformChangedSupported,
              kTransformChangedSupported);

    // Invalidating only clears caches.
    Matrix4x4f m;
    c->CalculateTransformMatrix(m);
    m_Received.clear();
    // Works on the whole subtree: c loses the matrix calculated above although the call was made
    // two levels higher.
    a->InvalidateCachedMatrices();
    EXPECT_TRUE(m_Received.empty());
    EXPECT_FALSE(c->HasCachedTransformMatrix());
    EXPECT_FALSE(b->HasCachedTransformMatrix());
}

TEST_F(TransformHierarchy, SetParentRefusesCyclesAndDestroyedGameObjects)
{
    Transform* a = MakeTransform("a");
    Transform* b = MakeTransform("b", a);
    Transform* c = MakeTransform("c", b);
    // Itself, a grandchild and a direct child are all refused as parents, whichever way the values
    // would be kept. A refusal must leave both sides of the existing links as they were, which the
    // checks after it confirm.
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_FALSE(a->SetParent(c));
    EXPECT_FALSE(b->SetParent(c, kKeepLocalValues));
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), a);
    ASSERT_EQ(a->GetChildrenCount(), 1);
    // A root has depth 0, so c below b below a has depth 2.
    EXPECT_EQ(c->GetHierarchyDepth(), 2);
    EXPECT_EQ(c->GetRoot(), a);
    EXPECT_TRUE(c->IsChildOf(a));
    // A transform counts as a child of itself, while a null parent gives false.
    EXPECT_TRUE(c->IsChildOf(c));
    EXPECT_FALSE(a->IsChildOf(c));
    EXPECT_FALSE(a->IsChildOf(nullptr));

    Transform* doomed = MakeTransform("doomed");
    // Once its game object is marked for destruction, a transform can neither move under a new
    // parent nor take in a new child.
    doomed->GetGameObject()->WillDestroyGameObject();
    EXPECT_FALSE(doomed->SetParent(a));
    EXPECT_FALSE(c->SetParent(doomed));
    EXPECT_EQ(c->GetParent(), b);
    EXPECT_EQ(doomed->GetChildrenCount(), 0);
}

TEST_F(TransformHierarchy, TransformWithoutGameObjectCountsAsNotDestroyed)
{
    Transform* parent = MakeTransform("parent");
    Transform* loose = Make<Transform>();
    // Made without a game object, so the defaults are set by hand before the transform is used.
    loose->ResetDefaults();
    ASSERT_EQ(loose->GetGameObject(), nullptr);
    EXPECT_TRUE(loose->SetParent(parent));
    EXPECT_EQ(loose->GetParent(), parent);
    Transform* child = MakeTransform("child");
    EXPECT_TRUE(child->SetParent(loose));
    // The walk to the root passes through the transform that has no game object.
    EXPECT_EQ(child->GetRoot(), parent);
}

TEST_F(TransformHierarchy, SetParentKeepsWorldOrLocalValues)
{
    Transform* parent = MakeTransform("parent");
    parent->SetLocalTRS({10, 0, 0}, AboutY(90), {2, 2, 2});
    Transform* child = MakeListened("child");
    child->SetLocalTRS({1, 2, 3}, AboutY(30), {1, 1, 1});
    m_Received.clear();

    // Keeping the world values means new local ones: under a parent scaled by 2, a world scale of
    // 1 needs a local scale of 0.5. Rotation, position and scale are each set again and send 2, 1
    // and 11, and the parent change follows last with 32.
    ASSERT_TRUE(child->SetParent(parent, kWorldPositionStays));
    std::vector<int> flags;
    for (const Received& r : m_Received)
        flags.push_back(r.flags);
    EXPECT_EQ(flags, (std::vector<int>{2, 1, 11, 32}));
    EXPECT_TRUE(Near(child->GetPosition(), {1, 2, 3}));
    EXPECT_TRUE(NearRotation(child->GetRotation(), AboutY(30)));
    EXPECT_TRUE(Near(child->GetLossyScale(), {1, 1, 1}));
    EXPECT_TRUE(Near(child->GetLocalScale(), {0.5f, 0.5f, 0.5f}));

    Transform* other = MakeTransform("other");
    other->SetLocalPosition({0, 5, 0});
    const Vector3f local = child->GetLocalPosition();
    m_Received.clear();
    ASSERT_TRUE(child->SetParent(other, kKeepLocalValues));
    // With local values kept nothing is recalculated, so one message covers everything: 11 + 32 =
    // 43.
    EXPECT_EQ(m_Received, (std::vector<Received>{{"child", 43}}));
    EXPECT_EQ(child->GetLocalPosition(), local);
    // The new parent has only an offset, no rotation or scale, so world is simply local plus (0,
    // 5, 0).
    EXPECT_TRUE(Near(child->GetPosition(), local + Vector3f(0, 5, 0)));
    EXPECT_EQ(parent->GetChildrenCount(), 0);

    // The same parent again moves the child to the end.
    Transform* sibling = MakeTransform("sibling", other);
    ASSERT_EQ(other->GetChild(0), child);
    ASSERT_TRUE(child->SetParent(other, kKeepLocalValues));
    ASSERT_EQ(other->GetChildrenCount(), 2);
    EXPECT_EQ(other->GetChild(0), sibling);
    EXPECT_EQ(other->GetChild(1), child);

    // Both sides of the link go: the parent is freed first below, and a child still naming it
    // would read freed memory when freed itself.
    child->RemoveFromParent();
    sibling->RemoveFromParent();
    EXPECT_EQ(other->GetChildrenCount(), 0);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(sibling->GetParent(), nullptr);
    // Taken off the fixture's list first, as the fixture would otherwise destroy it a second time.
    Forget(other);
    DestroySingleObject(other);
}

TEST_F(TransformHierarchy, EulerAnglesUseTheEnginesFactorsAndWrap)
{
    Transform* t = MakeTransform();
    // Angles are read back in the range from 0 to 360, so -30 returns as 330.
    t->SetLocalEulerAngles({-30, 0, 0});
    const Vector3f euler = t->GetLocalEulerAngles();
    EXPECT_NEAR(euler.x, 330.0f, 0.001f);
    EXPECT_NEAR(euler.y, 0.0f, 0.001f);
    EXPECT_NEAR(euler.z, 0.0f, 0.001f);
    t->SetLocalEulerAngles({10, 20, 30});
    // Compared without a tolerance, so the setter has to use this very degree-to-radian factor and
    // the same normalisation.
    EXPECT_EQ(t->GetLocalRotation(), QuaternionNormalizeSafe(EulerToQuaternion(Vector3f(10, 20, 30) * 0.017453294f)));
    EXPECT_TRUE(Near(t->GetLocalEulerAngles(), {10, 20, 30}, 0.001f));
}

TEST_F(TransformHierarchy, RelativePaths)
{
    Transform* root = MakeTransform("root");
    // Two siblings share the name so that the order of the search shows: the first in the child
    // list wins.
    Transform* a1 = MakeTransform("a", root);
    Transform* a2 = MakeTransform("a", root);
    Transform* b = MakeTransform("b", a2);
    // An empty name is legal, which is why "a/" leads to this child: the part after the slash is
    // empty and matches it.
    Transform* empty = MakeTransform("", a1);
    // Starts like the parent step but is an ordinary name; only a component that is exactly ".."
    // goes up.
    Transform* dots = MakeTransform("..x", root);

    struct Case
    {
        Transform* from;
        const char* path;
        Transform* expected;
    };
    // "a/b" fails because the lookup settles on the first "a", which has no "b", and does not try
    // the second. From b, "../../a" climbs through a2 to root and then finds a1. Going above a
    // root gives null, and so does an empty path. "ab" shows that names must match whole here,
    // unlike in the search over active game objects.
    const Case cases[] = {
        {root, "a", a1},   {root, "a/b", nullptr}, {a2, "b", b},          {b, "..", a2},
        {b, "../..", root}, {root, "..", nullptr},  {root, "../a", nullptr}, {b, "../../a", a1},
        {root, "..x", dots}, {root, "a/", empty},    {root, "", nullptr},   {root, "ab", nullptr},
        {root, "c", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.from->FindRelativeTransformWithPath(c.path), c.expected) << c.path;
}

TEST_F(TransformHierarchy, PathsFromActiveRoots)
{
    Transform* player = MakeTransform("Player");
    Transform* one = MakeTransform("One", player);
    Transform* x = MakeTransform("x", one);
    Transform* hidden = MakeTransform("hidden", player);
    // The transform named hidden is left inactive on purpose: the global search must miss it,
    // while the relative lookup further down finds it.
    for (Transform* t : {player, one, x})
        t->GetGameObject()->Activate();

    EXPECT_EQ(FindActiveTransformWithPath("Player"), player);
    // A leading slash admits only roots as the starting point, which is why "/One/x" fails
    // although "One/x" succeeds.
    EXPECT_EQ(FindActiveTransformWithPath("/Player/One/x"), x);
    EXPECT_EQ(FindActiveTransformWithPath("One/x"), x);   // any active game object
    EXPECT_EQ(FindActiveTransformWithPath("/One/x"), nullptr); // not a root
    // Player's name uses up the start of the path and the rest, "One/x", is looked up below it,
    // even though no slash separates the two.
    EXPECT_EQ(FindActiveTransformWithPath("PlayerOne/x"), x); // the name-prefix match
    EXPECT_EQ(FindActiveTransformWithPath("Player/hidden"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("/"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath(""), nullptr);
    EXPECT_EQ(player->FindRelativeTransformWithPath("hidden"), hidden);
    // A leading '/' in a relative lookup searches from the roots.
    EXPECT_EQ(hidden->FindRelativeTransformWithPath("/Player/One"), one);
    // After "One" the remaining path is "/Player/One". Its leading slash restarts the search from
    // the roots, so the result is not below One at all.
    EXPECT_EQ(player->FindRelativeTransformWithPath("One//Player/One"), one);

    // Tagged game objects are searched first.
    Transform* tagged = MakeTransform("Player");
    tagged->GetGameObject()->Activate();
    tagged->GetGameObject()->SetTag(5);
    // The tagged object was made later and still wins over the untagged one of the same name.
    EXPECT_EQ(FindActiveTransformWithPath("Player"), tagged);
    // A game object whose lookup fails gives way to the next one.
    EXPECT_EQ(FindActiveTransformWithPath("Player/One"), one);
    for (Transform* t : {player, one, x, tagged})
        t->GetGameObject()->Deactivate(kNormalDeactivate);
}

TEST_F(TransformHierarchy, PathDepthLimit)
{
    std::vector<Transform*> chain{MakeTransform("n")};
    // Gives indices 0 to 2001, one level more than the longest path below needs, so that a null
    // result can only come from the limit and not from a missing child.
    for (int i = 0; i < 2001; ++i)
        chain.push_back(MakeTransform("n", chain.back()));
    std::string path = "n";
    for (int i = 1; i < 2000; ++i)
        path += "/n";
    // The path has 2000 components: one to begin with and 1999 added. Each goes down one level,
    // from chain[0] to chain[2000].
    EXPECT_EQ(chain[0]->FindRelativeTransformWithPath(path.c_str()), chain[2000]);
    path += "/n";
    // With 2001 components the lookup gives up, although chain[2001] exists.
    EXPECT_EQ(chain[0]->FindRelativeTransformWithPath(path.c_str()), nullptr);
    // The counter is back at zero afterwards.
    EXPECT_EQ(chain[0]->FindRelativeTransformWithPath("n/n"), chain[2]);
}

// A transform freed on its own, outside its game object's hierarchy (as the unused-asset sweep
// frees an orphan a damaged level left without its game object), leaves its parent's list and its
// children's parent links: nothing keeps pointing at the freed transform.
TEST_F(TransformHierarchy, ATransformFreedOnItsOwnLeavesNoLinkToItself)
{
    Transform* parent = MakeTransform("parent");
    Transform* orphan = Make<Transform>();
    orphan->ResetDefaults();
    ASSERT_TRUE(orphan->SetParent(parent, kKeepLocalValues));
    Transform* child = MakeTransform("child", orphan);
    ASSERT_EQ(parent->GetChildrenInternal().size(), 1u);
    ASSERT_EQ(child->GetParent(), orphan);

    // Released from the fixture first, so that the orphan is destroyed only once.
    Forget(orphan);
    DestroySingleObject(orphan);
    EXPECT_TRUE(parent->GetChildrenInternal().empty());
    EXPECT_EQ(child->GetParent(), nullptr);
    // With its parent link cleared, the child is the root of its own tree.
    EXPECT_EQ(child->GetRoot(), child);
}

TEST_F(TransformHierarchy, CheckConsistencyRepairsValuesAndLinks)
{
    LogCapture log;
    Transform* parent = MakeTransform("parent");
    Transform* t = MakeTransform("t");
    Transform* own = MakeTransform("own");
    Transform* foreign = MakeTransform("foreign", parent);

    // Loaded state: t names parent as father but is not listed; its list holds two entries that
    // cannot load, a child of another parent and one real child, in that order.
    t->GetLocalPositionForWriting() = {kNaN, std::numeric_limits<float>::infinity(), 3};
    t->GetLocalRotationForWriting() = {0, 0, 0, kNaN};
    t->GetLocalScaleForWriting() = {2, 2, -std::numeric_limits<float>::infinity()};
    // The accessors do not update the type, so it is calculated here; the negative infinite scale
    // makes it 12.
    t->UpdateLocalTransformType();
    Transform::ChildContainer& children = t->GetChildrenInternal();
    children.clear();
    for (int missingID : {900002, 900004})
    {
        CachedPPtr<Transform> link;
        link.SetInstanceID(missingID);
        children.push_back(link);
    }
    children.push_back(CachedPPtr<Transform>(foreign));
    // Appended last, so the real child has to survive the removal of the three entries before it.
    ASSERT_TRUE(own->SetParent(t, kKeepLocalValues));
    ASSERT_TRUE(t->SetParent(parent, kKeepLocalValues));
    // SetParent has just appended t at the end, so this removes only that entry. t goes on naming
    // a parent that does not list it.
    parent->GetChildrenInternal().pop_back();
    ASSERT_EQ(parent->FindChildSlot(t), -1);
    // Messages from the setup must not count towards the three expected below.
    log.Clear();

    t->CheckConsistency();

    // Position and scale are repaired one component at a time: the NaN and infinite ones become 0
    // and the finite ones stay. A rotation cannot be mended that way, so a single NaN resets it to
    // the identity.
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(0, 0, 3));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(t->GetLocalScale(), Vector3f(2, 2, 0));
    EXPECT_EQ(t->GetLocalTransformType(), 12); // not recomputed
    // The missing entry in the parent's list is added, not the parent link dropped.
    EXPECT_GE(parent->FindChildSlot(t), 0);
    ASSERT_EQ(t->GetChildrenCount(), 1);
    EXPECT_EQ(t->GetChild(0), own);

    const std::vector<LogCapture::Entry> entries = log.Entries();
    // The order follows the child list: two entries that cannot load, then the child of another
    // parent. Repairing the values and the parent's list logs nothing. The first two errors name
    // t, as there is no child to name; the third names the foreign child.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "CheckConsistency: Transform child can't be loaded");
    EXPECT_EQ(entries[0].objectInstanceID, t->GetInstanceID());
    EXPECT_EQ(entries[1].message, entries[0].message);
    EXPECT_EQ(entries[2].message, "CheckConsistency: Transform child has another parent");
    EXPECT_EQ(entries[2].objectInstanceID, foreign->GetInstanceID());
    for (const LogCapture::Entry& entry : entries)
        EXPECT_EQ(entry.mode, kLogModeError);
}

TEST_F(TransformHierarchy, SerializedFormAndRoundTrip)
{
    Transform* parent = MakeTransform("parent");
    Transform* t = MakeTransform("t", parent);
    Transform* child = MakeTransform("child", t);
    t->SetLocalTRS({1, 2, 3}, AboutY(40), {2, 2, 2});

    TypeTree tree;
    GenerateTypeTree(*t, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "Transform");
    struct Field
    {
        const char* name;
        const char* type;
        int metaFlags;
    };
    // Given in serialized order, which the loop compares by position: rotation comes before
    // position and scale, and the links to children and father are last.
    const Field fields[] = {
        {"m_GameObject", "PPtr<GameObject>", 0x10041}, {"m_LocalRotation", "Quaternionf", kMetaFlagSetting},
        {"m_LocalPosition", "Vector3f", kMetaFlagSetting}, {"m_LocalScale", "Vector3f", kMetaFlagSetting},
        {"m_Children", "vector", 0x10041},                {"m_Father", "PPtr<Transform>", 0x10001},
    };
    ASSERT_EQ(tree.m_Children.size(), std::size(fields));
    for (size_t i = 0; i < std::size(fields); ++i)
    {
        const TypeTree& node = *std::next(tree.m_Children.begin(), static_cast<ptrdiff_t>(i));
        EXPECT_EQ(node.m_Name, fields[i].name);
        EXPECT_EQ(node.m_Type, fields[i].type) << fields[i].name;
        // The alignment and layout flags are masked out, so the table only has to state the
        // remaining ones.
        EXPECT_EQ(node.m_MetaFlag & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag | kSmallFloatVector), fields[i].metaFlags)
            << fields[i].name;
    }
    const TypeTree* data = TypeTree::FindChildByPath(tree, "m_Children.Array.data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_Type, "PPtr<Transform>");

    // 8 game object, 40 values, 4 + 8 children, 8 father.
    const std::vector<uint8_t> bytes = WriteObject(*t);
    EXPECT_EQ(bytes.size(), 68u);
    // Leaving out the links drops 8 + 12 + 8 = 28 bytes, and 40 remain: four floats of rotation,
    // three of position and three of scale.
    EXPECT_EQ(WriteObject(*t, kIgnoreOwnershipLinks).size(), 40u);

    Transform* copy = Make<Transform>();
    // The read must use up exactly what was written; a difference would mean that the two sides
    // disagree about the layout.
    EXPECT_EQ(ReadObject(bytes, *copy), bytes.size());
    EXPECT_EQ(copy->GetLocalPosition(), t->GetLocalPosition());
    EXPECT_EQ(copy->GetLocalRotation(), t->GetLocalRotation());
    EXPECT_EQ(copy->GetLocalScale(), t->GetLocalScale());
    EXPECT_EQ(copy->GetLocalTransformType(), 2); // recomputed by the read
    EXPECT_EQ(copy->GetParent(), parent);
    ASSERT_EQ(copy->GetChildrenCount(), 1);
    EXPECT_EQ(copy->GetChild(0), child);
    EXPECT_EQ(copy->GetGameObject(), t->GetGameObject());
    // The copy names a parent that does not list it, as a read does before the loader's checks:
    // freed while that parent lives, or its destructor would follow the link into freed memory.
    Forget(copy);
    DestroySingleObject(copy);

    // A link-less read leaves the links alone.
    Transform* values = Make<Transform>();
    // Sets the links to their defaults beforehand, since this read does not touch them and the
    // checks below expect them to be empty.
    values->ResetDefaults();
    ReadObject(WriteObject(*t, kIgnoreOwnershipLinks), *values, kIgnoreOwnershipLinks);
    EXPECT_EQ(values->GetLocalPosition(), t->GetLocalPosition());
    EXPECT_EQ(values->GetParent(), nullptr);
    EXPECT_EQ(values->GetChildrenCount(), 0);
}

TEST_F(TransformHierarchy, AfterLoadAndSendMessageToHierarchy)
{
    Transform* a = MakeListened("a");
    Transform* b = MakeListened("b", a);
    m_Received.clear();
    a->AfterLoad(1); // read from a file: caches only
    EXPECT_TRUE(m_Received.empty());
    // Called with 0, it announces a full change of 11 to the whole subtree; b's copy looks the
    // same, as 11 already contains the position bit.
    a->AfterLoad(0);
    EXPECT_EQ(m_Received, (std::vector<Received>{{"a", 11}, {"b", 11}}));

    m_Received.clear();
    MessageData data = MessageData::Int(7);
    a->SendMessageToHierarchy(kOnTransformChanged, data);
    // The message data reaches each listener below as it was passed in.
    EXPECT_EQ(m_Received, (std::vector<Received>{{"a", 7}, {"b", 7}}));
    (void)b;
}

TEST_F(TransformHierarchy, SetActiveRecursivelyWalksTheHierarchy)
{
    Transform* a = MakeTransform("a");
    Transform* b = MakeTransform("b", a);
    Transform* c = MakeTransform("c", b);
    // Called on the top game object only; the others are reached through the child links of the
    // transforms.
    a->GetGameObject()->SetActiveRecursively(true);
    for (Transform* t : {a, b, c})
        EXPECT_TRUE(t->GetGameObject()->IsActive());
    a->GetGameObject()->SetActiveRecursively(false);
    for (Transform* t : {a, b, c})
        EXPECT_FALSE(t->GetGameObject()->IsActive());
}

// Links read from a file: a parent chain that comes back to the transform and child entries the
// child does not return are dropped with an error naming the game object; the walks down the
// children end even when a cycle got past that.
TEST_F(TransformHierarchy, CyclicLinksAreDroppedOnReadingAndWalksStayBounded)
{
    Transform* a = MakeTransform("a");
    Transform* b = MakeTransform("b");
    // SetParentInternal writes just this one link, without the cycle check and without touching
    // the child list. That makes it possible to build the loop, and the child lists have to be
    // filled by hand.
    a->SetParentInternal(b);
    b->SetParentInternal(a);
    a->GetChildrenInternal().push_back(CachedPPtr<Transform>(b));
    b->GetChildrenInternal().push_back(CachedPPtr<Transform>(a));
    // Listed twice, so the cleanup must remove each bad entry and not stop at the first.
    b->GetChildrenInternal().push_back(CachedPPtr<Transform>(a));

    // Slipped in: every walk down still ends.
    a->SendTransformChanged(kPositionChanged);
    a->InvalidateCachedMatrices();
    MessageData data;
    a->SendMessageToHierarchy(kOnTransformChanged, data);

    LogCapture log;
    // The order decides the outcome. a is handled first, finds itself again by way of b and loses
    // its parent link; its child b does name it and stays. By the time b is handled the loop is
    // open, so b keeps its parent, but a no longer names b and both entries are dropped.
    a->AfterLoad(1);
    b->AfterLoad(1);
    EXPECT_EQ(log.Count("Transform of game object 'a' is its own ancestor; its parent link is dropped."), 1u);
    EXPECT_EQ(log.Count("Transform of game object 'b' lists a child whose parent it is not; the link is dropped."), 2u);
    EXPECT_EQ(log.Count(), 3u);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), a);
    ASSERT_EQ(a->GetChildrenCount(), 1);
    EXPECT_EQ(a->GetChild(0), b);
    EXPECT_EQ(b->GetChildrenCount(), 0);

    // Its own father and child.
    Transform* c = MakeTransform("c");
    c->SetParentInternal(c);
    c->GetChildrenInternal().push_back(CachedPPtr<Transform>(c));
    // The parent link goes first, after which c is no longer its own child's parent and the child
    // entry goes as well. That adds two errors to the three already counted.
    c->AfterLoad(1);
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(c->GetChildrenCount(), 0);
    EXPECT_EQ(log.Count(), 5u);

    // Unlink before the fixture destroys them.
    a->GetChildrenInternal().clear();
    b->SetParentInternal(nullptr);
}
