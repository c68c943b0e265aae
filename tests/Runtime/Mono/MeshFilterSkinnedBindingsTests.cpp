/*
 * Checks the managed MeshFilter and SkinnedMeshRenderer members against the native components
 * behind them. Each test creates game objects, wraps a component with Wrap, calls members by their
 * full signature, and compares the result with native getters, instance IDs and the captured log.
 * The mesh tests depend on identity: whether a call hands out the shared asset, a private copy or
 * nothing. Both tests end by destroying a component and calling through its old wrapper, which
 * must raise System.NullReferenceException, so the wrapper has to be made before the component
 * goes.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Mono/MeshTestWorld.h"

namespace
{
using MeshTest::MeshWorld;
using MeshTest::NativeMesh;
using MeshTest::Outcome;

// Expected once in the whole test: the second get_mesh finds the copy already in place, and later
// copies are made while playing.
const char kEditMode[] = "Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
                         "Please use MeshFilter.sharedMesh instead.";

// Makes a named mesh with 3 vertices. The positions do not matter; the count does, because the
// test grows a copy to 5 and checks that the asset still has 3.
Mesh* AssetMesh(const char* name)
{
    Mesh* mesh = CreateMeshFromCode(0);
    mesh->SetName(name);
    const std::vector<Vector3f> vertices(3);
    mesh->SetVertices(vertices.data(), 3);
    return mesh;
}

// Walks the mesh's user list and compares addresses, so another component of the same kind does
// not match; an empty list gives false.
bool HasUser(Mesh& mesh, const Object& user)
{
    // The cast only allows the range loop to run over the list; nothing here modifies it.
    LinkedList<Tovak::Component>& users = const_cast<LinkedList<Tovak::Component>&>(mesh.GetObjectUsers());
    for (Tovak::Component* component : users)
        if (component == &user)
            return true;
    return false;
}

// Two filters share "Rock". The first get_mesh gives its filter a copy, "Rock Instance", and puts
// it in place of the asset: get_sharedMesh and the MeshRenderer on the same object then report the
// copy. After set_sharedMesh puts the asset back, get_mesh has to copy again, so get_sharedMesh is
// checked first. For a destroyed mesh, set_sharedMesh keeps the old instance ID, whereas set_mesh
// stores 0.
TEST(MeshFilterBindings, PrivateCopiesSharedMeshAndEditModeText)
{
    // doomedID is read before DestroySingleObject, since the native pointer must not be used
    // afterwards; the wrapper made earlier still carries the ID. The setters called on the
    // destroyed filter get null, so raising there does not depend on the mesh argument.
    EXPECT_IN_FRESH_PROCESS({
        MeshWorld w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        Tovak::GameObject* first = CreateGameObject("First", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        Tovak::GameObject* second = CreateGameObject("Second", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        MeshFilter* filter = first->QueryComponent<MeshFilter>();
        MeshFilter* other = second->QueryComponent<MeshFilter>();
        Mesh* asset = AssetMesh("Rock");
        filter->SetSharedMeshFromMesh(asset);
        other->SetSharedMeshFromMesh(asset);
        MonoObject* managed = w.world.Wrap(filter);
        const auto get = [&](MonoObject* self, const char* member) {
            const Outcome outcome = w.world.Call(std::string("TovakEngine.MeshFilter:") + member, self);
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // cannot be used in a lambda that returns one.
            EXPECT_FALSE(outcome.Raised()) << member << ": " << outcome.message;
            return outcome.result;
        };

        // Outside play mode the copy is made with the error, the filter as context.
        SetIsWorldPlaying(false);
        Mesh* copy = NativeMesh(get(managed, "get_mesh()"));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, asset);
        EXPECT_EQ(std::string(copy->GetName()), "Rock Instance");
        ASSERT_EQ(log.Count(kEditMode), 1u);
        for (const LogCapture::Entry& entry : log.Entries())
        {
            if (entry.message == kEditMode)
            {
                // The count above is 1, so this runs for a single entry and ties the error to the
                // filter, not to the mesh or the game object.
                EXPECT_EQ(entry.objectInstanceID, filter->GetInstanceID());
            }
        }
        EXPECT_EQ(NativeMesh(get(managed, "get_mesh()")), copy);
        EXPECT_EQ(NativeMesh(get(managed, "get_sharedMesh()")), copy);
        EXPECT_EQ(log.Count(kEditMode), 1u);
        EXPECT_EQ(first->QueryComponent<MeshRenderer>()->GetSharedMesh().GetInstanceID(), copy->GetInstanceID());
        const std::vector<Vector3f> more(5);
        copy->SetVertices(more.data(), 5);
        EXPECT_EQ(asset->GetVertexCount(), 3u);

        // While playing no text; the second filter gets a copy of its own.
        SetIsWorldPlaying(true);
        Mesh* otherCopy = NativeMesh(get(w.world.Wrap(other), "get_mesh()"));
        EXPECT_NE(otherCopy, copy);
        EXPECT_NE(otherCopy, asset);
        EXPECT_EQ(log.Count(kEditMode), 1u);

        // Without a mesh: a new empty one named after the game object.
        Tovak::GameObject* empty = CreateGameObject("Bare", "Transform", "MeshFilter", nullptr);
        MonoObject* bare = w.world.Wrap(empty->QueryComponent<MeshFilter>());
        Mesh* made = NativeMesh(get(bare, "get_mesh()"));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(std::string(made->GetName()), "Bare");
        EXPECT_EQ(made->GetVertexCount(), 0u);
        EXPECT_EQ(NativeMesh(get(bare, "get_sharedMesh()")), made);

        // sharedMesh set: the wrapper's ID unresolved; null clears. mesh set: resolved.
        MonoObject* assetWrapper = w.world.Wrap(asset);
        EXPECT_FALSE(w.world.Call("TovakEngine.MeshFilter:set_sharedMesh(TovakEngine.Mesh)", managed, {assetWrapper})
                         .Raised());
        EXPECT_EQ(NativeMesh(get(managed, "get_sharedMesh()")), asset);
        EXPECT_NE(NativeMesh(get(managed, "get_mesh()")), asset);
        EXPECT_FALSE(
            w.world.Call("TovakEngine.MeshFilter:set_sharedMesh(TovakEngine.Mesh)", managed, {nullptr}).Raised());
        EXPECT_EQ(get(managed, "get_sharedMesh()"), nullptr);
        Mesh* doomed = AssetMesh("Doomed");
        MonoObject* doomedWrapper = w.world.Wrap(doomed);
        const int doomedID = doomed->GetInstanceID();
        DestroySingleObject(doomed);
        EXPECT_FALSE(
            w.world.Call("TovakEngine.MeshFilter:set_sharedMesh(TovakEngine.Mesh)", managed, {doomedWrapper}).Raised());
        EXPECT_EQ(filter->GetSharedMesh().GetInstanceID(), doomedID);
        EXPECT_FALSE(w.world.Call("TovakEngine.MeshFilter:set_mesh(TovakEngine.Mesh)", managed, {doomedWrapper}).Raised());
        EXPECT_EQ(filter->GetSharedMesh().GetInstanceID(), 0);
        EXPECT_FALSE(w.world.Call("TovakEngine.MeshFilter:set_mesh(TovakEngine.Mesh)", managed, {assetWrapper}).Raised());
        EXPECT_EQ(NativeMesh(get(managed, "get_sharedMesh()")), asset);

        // A destroyed filter raises in every member.
        MonoObject* gone = w.world.Wrap(other);
        DestroyObjectImmediate(other);
        for (const char* member : {"get_mesh()", "get_sharedMesh()"})
        {
            EXPECT_EQ(w.world.Call(std::string("TovakEngine.MeshFilter:") + member, gone).raised,
                      "System.NullReferenceException");
        }
        EXPECT_EQ(w.world.Call("TovakEngine.MeshFilter:set_mesh(TovakEngine.Mesh)", gone, {nullptr}).raised,
                  "System.NullReferenceException");
        EXPECT_EQ(w.world.Call("TovakEngine.MeshFilter:set_sharedMesh(TovakEngine.Mesh)", gone, {nullptr}).raised,
                  "System.NullReferenceException");
    });
}

// Slot 1 of the bones array is never filled and mono_array_new zeroes it, so it arrives as null
// and is stored with ID 0. Bone C is destroyed after the array was set and reads back as null in
// slot 3; the length stays 4, so bone indices do not move. The mesh part follows the user lists:
// setting New removes the renderer from Old and adds it to New, and setting null removes it from
// New.
TEST(SkinnedMeshRendererBindings, BonesQualityMeshUsersAndBounds)
{
    // Deactivate must come before set_updateWhenOffscreen(true), as the check is about an inactive
    // renderer: the flag is stored, yet the renderer stays off the pending list. The flag goes
    // back to false before the bounds are tested. set_skinNormals(false) has no effect on the
    // getter, which still returns true.
    EXPECT_IN_FRESH_PROCESS({
        MeshWorld w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        Tovak::GameObject* body = CreateGameObject("Body", "Transform", "SkinnedMeshRenderer", nullptr);
        SkinnedMeshRenderer* skin = body->QueryComponent<SkinnedMeshRenderer>();
        MonoObject* managed = w.world.Wrap(skin);
        const std::string prefix = "TovakEngine.SkinnedMeshRenderer:";

        // Bones keep their order; null and destroyed ones read back null.
        Tovak::GameObject* a = w.world.MakeGameObject("A");
        Tovak::GameObject* b = w.world.MakeGameObject("B");
        Tovak::GameObject* c = w.world.MakeGameObject("C");
        MonoArray* bones = mono_array_new(w.world.Domain(), w.Class("Transform"), 4);
        mono_array_setref(bones, 0, w.world.Wrap(GetTransformOf(*a)));
        mono_array_setref(bones, 2, w.world.Wrap(GetTransformOf(*b)));
        mono_array_setref(bones, 3, w.world.Wrap(GetTransformOf(*c)));
        EXPECT_FALSE(w.world.Call(prefix + "set_bones(TovakEngine.Transform[])", managed, {bones}).Raised());
        ASSERT_EQ(skin->GetBones().size(), 4u);
        EXPECT_EQ(skin->GetBones()[1].GetInstanceID(), 0);
        DestroyObjectImmediate(c);
        const std::vector<Object*> read =
            ManagedObjectTest::ObjectsOf(w.world.Call(prefix + "get_bones()", managed).Array());
        ASSERT_EQ(read.size(), 4u);
        EXPECT_EQ(read[0], GetTransformOf(*a));
        EXPECT_EQ(read[1], nullptr);
        EXPECT_EQ(read[2], GetTransformOf(*b));
        EXPECT_EQ(read[3], nullptr);
        EXPECT_FALSE(w.world.Call(prefix + "set_bones(TovakEngine.Transform[])", managed, {nullptr}).Raised());
        EXPECT_TRUE(skin->GetBones().empty());

        // Quality is stored unchecked.
        int quality = 99;
        EXPECT_FALSE(w.world.Call(prefix + "set_quality(TovakEngine.SkinQuality)", managed, {&quality}).Raised());
        EXPECT_EQ(w.world.Call(prefix + "get_quality()", managed).Int(), 99);

        // The renderer moves between the two meshes' user lists.
        Mesh* oldMesh = AssetMesh("Old");
        Mesh* newMesh = AssetMesh("New");
        MonoObject* oldWrapper = w.world.Wrap(oldMesh);
        MonoObject* newWrapper = w.world.Wrap(newMesh);
        const std::string setMesh = prefix + "set_sharedMesh(TovakEngine.Mesh)";
        EXPECT_FALSE(w.world.Call(setMesh, managed, {oldWrapper}).Raised());
        EXPECT_TRUE(HasUser(*oldMesh, *skin));
        EXPECT_FALSE(w.world.Call(setMesh, managed, {newWrapper}).Raised());
        EXPECT_FALSE(HasUser(*oldMesh, *skin));
        EXPECT_TRUE(HasUser(*newMesh, *skin));
        EXPECT_EQ(NativeMesh(w.world.Call(prefix + "get_sharedMesh()", managed).result), newMesh);
        EXPECT_FALSE(w.world.Call(setMesh, managed, {nullptr}).Raised());
        EXPECT_EQ(w.world.Call(prefix + "get_sharedMesh()", managed).result, nullptr);
        EXPECT_FALSE(HasUser(*newMesh, *skin));

        // updateWhenOffscreen on an inactive object leaves the pending list alone.
        body->Deactivate(0);
        ASSERT_FALSE(skin->IsActive());
        const bool pendingBefore = skin->IsInPendingUpdateList();
        MonoBoolean yes = 1;
        EXPECT_FALSE(w.world.Call(prefix + "set_updateWhenOffscreen(bool)", managed, {&yes}).Raised());
        EXPECT_TRUE(w.world.Call(prefix + "get_updateWhenOffscreen()", managed).Bool());
        EXPECT_EQ(skin->IsInPendingUpdateList(), pendingBefore);
        EXPECT_FALSE(skin->IsInPendingUpdateList());
        body->Activate();
        MonoBoolean no = 0;
        EXPECT_FALSE(w.world.Call(prefix + "set_updateWhenOffscreen(bool)", managed, {&no}).Raised());

        // localBounds round trip with updateWhenOffscreen false.
        struct Bounds
        {
            // Passed by address and read back through a pointer into the boxed result, so centre
            // must come first and extents right after it, as in the managed struct.
            Vector3f center, extents;
        } box{{1, 2, 3}, {4, 5, 6}};
        EXPECT_FALSE(w.world.Call(prefix + "set_localBounds(TovakEngine.Bounds)", managed, {&box}).Raised());
        EXPECT_FALSE(skin->GetDirtyAABB());
        const Outcome bounds = w.world.Call(prefix + "get_localBounds()", managed);
        ASSERT_FALSE(bounds.Raised());
        const Bounds* back = static_cast<const Bounds*>(mono_object_unbox(bounds.result));
        EXPECT_EQ(back->center, Vector3f(1, 2, 3));
        EXPECT_EQ(back->extents, Vector3f(4, 5, 6));

        // The managed-only flag.
        EXPECT_FALSE(w.world.Call(prefix + "set_skinNormals(bool)", managed, {&no}).Raised());
        EXPECT_TRUE(w.world.Call(prefix + "get_skinNormals()", managed).Bool());

        DestroyObjectImmediate(skin);
        for (const char* member : {"get_bones()", "get_quality()", "get_sharedMesh()", "get_updateWhenOffscreen()",
                                   "get_localBounds()"})
        {
            // Uses the wrapper made at the start of the test; the final log total of 0 shows that
            // these exceptions, like the calls before them, log nothing.
            EXPECT_EQ(w.world.Call(prefix + member, managed).raised, "System.NullReferenceException") << member;
        }
        EXPECT_EQ(log.Count(), 0u);
    });
}
} // namespace
