/*
 * Checks static batching by calling the managed Combine methods on small native objects and
 * reading the resulting meshes back natively. A test describes each object with a Piece,
 * BatchWorld builds it and passes it to managed code, and the free helpers then read its mesh,
 * renderer and indices. Objects with the same mesh pointer afterwards share a batch, while one
 * that was left out still has the mesh named after its piece. The order in which objects are
 * combined follows material instance ID and then lightmap index, so the order in which materials
 * are created and indices are handed out matters to the expected values.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"
#include "tests/Runtime/Mono/MeshTestWorld.h"

namespace
{
using MeshTest::MeshWorld;
using MeshTest::NativeMesh;
using BatchOutcome = MeshTest::Outcome;

// Recipe for one test object. The defaults give a single enabled triangle with no material at all,
// so a test that wants the object drawn from a batch has to fill in materials.
struct Piece
{
    const char* name = "Piece";
    // At least 3, because the triangles use vertices 0, 1 and 2, and small enough for 16-bit
    // indices.
    int vertices = 3;
    int subMeshes = 1;
    // May be longer or shorter than subMeshes; the tests use both cases. An empty list gives a
    // renderer with no materials.
    std::vector<Tovak::Material*> materials;
    Vector3f position = Vector3f(0, 0, 0);
    // An odd number of negative axes mirrors the object and turns its winding round; two negative
    // axes cancel out.
    Vector3f scale = Vector3f(1, 1, 1);
    // Lightmap scale in x and y, offset in z and w. The default leaves coordinates as they are,
    // while (0.5, 0.5, 0.5, 0) takes (1, 1) to (1 * 0.5 + 0.5, 1 * 0.5 + 0) = (1, 0.5).
    Vector4f tiling = Vector4f(1, 1, 0, 0);
    bool strip = false;
    bool enabled = true;
};

// The mesh test world plus two materials and the calls into the batching utility. The objects it
// makes stay native; managed wrappers are fetched when a combine is called.
struct BatchWorld
{
    MeshWorld w;
    Tovak::Material* red = nullptr;
    Tovak::Material* blue = nullptr;

    // The body runs after w has been built, so the materials are created in a running world. Red
    // has to come before blue: the later object gets the lower instance ID, and the strip test
    // expects blue to sort first for that reason.
    BatchWorld()
    {
        red = NewTestObject<Tovak::Material>();
        blue = NewTestObject<Tovak::Material>();
    }

    // A mesh object under parent: vertices along x, each sub-mesh one triangle (0, 1, 2) or a
    // strip (0, 1, 2).
    Tovak::GameObject* Make(const Piece& piece, Tovak::GameObject* parent)
    {
        Tovak::GameObject* go = CreateGameObject(piece.name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        Transform* transform = GetTransformOf(*go);
        // Without a parent the object stays at the top level. The local position and scale are set
        // after this, so they are relative to the parent.
        if (parent != nullptr)
            transform->SetParent(GetTransformOf(*parent), kKeepLocalValues);
        transform->SetLocalPosition(piece.position);
        transform->SetLocalScale(piece.scale);
        Mesh* mesh = CreateMeshFromCode(0);
        mesh->SetName(piece.name);
        std::vector<Vector3f> positions;
        // Vertex i sits at (i, i % 2, 0), so vertex 1 is (1, 1, 0). A test can work out where it
        // lands: moved by 5 on x it becomes (6, 1, 0), and mirrored on x it becomes (-1, 1, 0).
        for (int i = 0; i < piece.vertices; ++i)
            positions.emplace_back(static_cast<float>(i), static_cast<float>(i % 2), 0.0f);
        mesh->SetVertices(positions.data(), static_cast<std::uint32_t>(piece.vertices));
        // With (1, 1) at each vertex, a tiled lightmap coordinate is simply scale plus offset, and
        // both parts show in the result.
        std::vector<Vector2f> uvs(static_cast<size_t>(piece.vertices), Vector2f(1, 1));
        mesh->SetUV(0, uvs.data(), static_cast<std::uint32_t>(piece.vertices));
        // Set before the loop so that sub-meshes 1 and up exist when their triangles are stored.
        mesh->SetSubMeshCount(static_cast<std::uint32_t>(piece.subMeshes));
        const std::uint16_t triangle[] = {0, 1, 2};
        // The sub-meshes all repeat the same three indices; only their number matters to the
        // tests. As a strip the same list still describes one triangle.
        for (int s = 0; s < piece.subMeshes; ++s)
            mesh->SetTrianglesU16(triangle, 3, static_cast<std::uint32_t>(s), piece.strip);
        go->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(mesh);
        MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
        // The count follows the list and not the mesh, which is how a renderer gets three
        // materials on two sub-meshes, or none.
        renderer->SetMaterialCount(static_cast<int>(piece.materials.size()));
        for (size_t i = 0; i < piece.materials.size(); ++i)
            renderer->SetMaterial(PPtr<Tovak::Material>(piece.materials[i]), static_cast<int>(i));
        renderer->SetLightmapTilingOffset(piece.tiling);
        renderer->SetEnabled(piece.enabled);
        return go;
    }

    // Calls the overload that takes an explicit list. The utility sorts the array it is given, but
    // that array is built here, so the caller's vector keeps its order. A null entry is passed on
    // as a null element, and a null root makes a batch named after the scene. Exceptions come back
    // in the outcome, so callers have to check Raised().
    BatchOutcome Combine(const std::vector<Tovak::GameObject*>& gos, Tovak::GameObject* root)
    {
        MonoArray* array = mono_array_new(w.world.Domain(), w.Class("GameObject"), gos.size());
        // References go in through mono_array_setref and not by plain assignment, so that the
        // garbage collector learns of the store.
        for (size_t i = 0; i < gos.size(); ++i)
            mono_array_setref(array, i, gos[i] != nullptr ? w.world.Wrap(gos[i]) : nullptr);
        MonoObject* rootWrapper = root != nullptr ? w.world.Wrap(root) : nullptr;
        return w.world.Call("TovakEngine.StaticBatchingUtility:Combine(TovakEngine.GameObject[],TovakEngine.GameObject)",
                            nullptr, {array, rootWrapper});
    }
    // Calls the overload that finds the objects under the root by itself. Objects made with that
    // root as parent are candidates, including ones an earlier combine has already batched, which
    // it must leave alone.
    BatchOutcome CombineUnder(Tovak::GameObject* root)
    {
        return w.world.Call("TovakEngine.StaticBatchingUtility:Combine(TovakEngine.GameObject)", nullptr,
                            {root != nullptr ? w.world.Wrap(root) : nullptr});
    }
};

// The mesh the filter points at now: the object's own mesh before a combine, the shared batch mesh
// after it. Comparing the pointers of two objects tells whether they ended up in the same batch.
// The object must have a MeshFilter.
Mesh* MeshOf(Tovak::GameObject* go)
{
    return PPtrToMesh(go->QueryComponent<MeshFilter>()->GetSharedMesh());
}

// Needs a filter with a mesh, as the result is dereferenced. Returning a std::string lets the
// tests compare text and not pointers.
std::string MeshName(Tovak::GameObject* go)
{
    return MeshOf(go)->GetName();
}

MeshRenderer* RendererOf(Tovak::GameObject* go)
{
    return go->QueryComponent<MeshRenderer>();
}

// Copies one sub-mesh's indices, widened to int so they compare directly with a literal list. The
// values count from the start of the whole mesh: in a batch of three-vertex objects the second one
// reads {3, 4, 5}. A sub-mesh without index data gives an empty list.
std::vector<int> IndicesOf(const Mesh& mesh, std::uint32_t subMesh)
{
    const std::uint16_t* indices = mesh.GetSubMeshIndices(subMesh);
    const std::uint32_t count = mesh.GetSubMesh(subMesh).indexCount;
    return indices != nullptr ? std::vector<int>(indices, indices + count) : std::vector<int>();
}

// The sizes bracket the vertex limit: 32000 + 32000 = 64000 still fits, while 30000 * 3 = 90000
// and 65000 + 100 = 65100 do not. A batch with one object is not built, so that object keeps its
// mesh and name, yet it still uses up a batch number. In the last combine the free objects sort by
// lightmap index as Lone (0), C (3), Big (8), New1 (11) and New2 (12). Lone and C join at 30003
// vertices, Big stays alone and the new pair forms its own batch.
TEST(StaticBatching, BatchSizesNamesAndSkips)
{
    // The world starts the Mono runtime, which cannot be started again in a process once it has
    // been shut down, so each test body gets its own process.
    EXPECT_IN_FRESH_PROCESS({
        BatchWorld b;
        ASSERT_TRUE(b.w.world.Ready());
        LogCapture log;
        Tovak::GameObject* root = b.w.world.MakeGameObject("Castle");
        // Equal materials: the lightmap index fixes the order.
        int lightmap = 0;
        const auto piece = [&](const char* name, int vertices) {
            Piece p;
            p.name = name;
            p.vertices = vertices;
            p.materials = {b.red};
            Tovak::GameObject* go = b.Make(p, root);
            // The counter runs on through the whole test, so creation order is combine order,
            // across separate combines too. Adding a piece in the middle shifts the later indices
            // but keeps their order.
            RendererOf(go)->SetLightmapIndexInt(lightmap++);
            return go;
        };

        // A lone object keeps its mesh.
        Tovak::GameObject* lone = piece("Lone", 3);
        EXPECT_FALSE(b.Combine({lone}, root).Raised());
        EXPECT_EQ(MeshName(lone), "Lone");

        // 30000 each: the first two form batch 0, the third is left alone in batch 1.
        std::vector<Tovak::GameObject*> thirty = {piece("A", 30000), piece("B", 30000), piece("C", 30000)};
        EXPECT_FALSE(b.Combine(thirty, root).Raised());
        EXPECT_EQ(MeshName(thirty[0]), "Static batch [Castle]");
        EXPECT_EQ(MeshOf(thirty[0]), MeshOf(thirty[1]));
        EXPECT_EQ(MeshOf(thirty[0])->GetVertexCount(), 60000u);
        EXPECT_EQ(MeshName(thirty[2]), "C");

        // 32000 each: 64000 fit one batch.
        std::vector<Tovak::GameObject*> even = {piece("D", 32000), piece("E", 32000), piece("F", 32000),
                                                piece("G", 32000)};
        EXPECT_FALSE(b.Combine(even, nullptr).Raised());
        EXPECT_EQ(MeshName(even[0]), "Static batch [scene]");
        EXPECT_EQ(MeshName(even[2]), "Static batch [scene] #2");
        EXPECT_EQ(MeshOf(even[2]), MeshOf(even[3]));

        // 65000 first: an empty batch and the big one's batch advance the index, so the pair is #3.
        std::vector<Tovak::GameObject*> big = {piece("Big", 65000), piece("H", 100), piece("I", 100)};
        EXPECT_FALSE(b.Combine(big, root).Raised());
        EXPECT_EQ(MeshName(big[0]), "Big");
        EXPECT_EQ(MeshName(big[1]), "Static batch [Castle] #3");

        // Disabled and already batched renderers keep their meshes; each batched one reports the
        // combined mesh's ID; a second combine under the root batches only new objects.
        Piece off;
        off.name = "Off";
        off.materials = {b.red};
        off.enabled = false;
        Tovak::GameObject* disabled = b.Make(off, root);
        Tovak::GameObject* fresh1 = piece("New1", 3);
        Tovak::GameObject* fresh2 = piece("New2", 3);
        Mesh* batchOfPair = MeshOf(big[1]);
        EXPECT_EQ(RendererOf(big[1])->GetStaticBatchIndex(), batchOfPair->GetInstanceID());
        EXPECT_EQ(RendererOf(big[2])->GetStaticBatchIndex(), batchOfPair->GetInstanceID());
        EXPECT_FALSE(b.CombineUnder(root).Raised());
        EXPECT_EQ(MeshName(disabled), "Off");
        EXPECT_EQ(MeshOf(big[1]), batchOfPair);
        EXPECT_EQ(MeshOf(thirty[0]), MeshOf(thirty[1]));
        EXPECT_NE(MeshOf(fresh1), MeshOf(thirty[0]));
        EXPECT_EQ(MeshOf(fresh1), MeshOf(fresh2));
        // Lone, C, Big and the two new ones were free: Big's 65000 splits them into two batches.
        EXPECT_EQ(MeshOf(lone), MeshOf(thirty[2]));
        EXPECT_EQ(MeshName(big[0]), "Big");
        EXPECT_TRUE(RendererOf(fresh1)->GetStaticBatchIndex() != 0);
        EXPECT_EQ(log.Count(), 0u);
    });
}

// The root stands at x = 100 to tell root space from world space: vertex 1 of Three is at 106 in
// the world, but the batch has to hold 6. Scale (-1, 1, 1) has a negative determinant, so that
// triangle is reversed and its base vertex comes last; (-1, -1, 1) has a positive one and keeps
// its order. Five objects of 3 vertices give 15, with Bare counted although it gets no sub-mesh.
TEST(StaticBatching, MaterialsSortWindingAndCoordinates)
{
    EXPECT_IN_FRESH_PROCESS({
        BatchWorld b;
        ASSERT_TRUE(b.w.world.Ready());
        LogCapture log;
        Tovak::GameObject* root = b.w.world.MakeGameObject("Root");
        GetTransformOf(*root)->SetLocalPosition(Vector3f(100, 0, 0));

        // Three materials on two sub-meshes: warned, cut to two, both batched.
        Piece three;
        three.name = "Three";
        three.subMeshes = 2;
        three.materials = {b.red, b.red, b.blue};
        three.position = Vector3f(5, 0, 0);
        Piece one;
        one.name = "One";
        one.subMeshes = 2;
        one.materials = {b.red};
        Piece bare;
        bare.name = "Bare";
        Piece mirrored;
        mirrored.name = "Mirrored";
        mirrored.materials = {b.red};
        mirrored.scale = Vector3f(-1, 1, 1);
        mirrored.tiling = Vector4f(0.5f, 0.5f, 0.5f, 0.0f);
        Piece twice;
        twice.name = "Twice";
        twice.materials = {b.red};
        twice.scale = Vector3f(-1, -1, 1);
        std::vector<Tovak::GameObject*> gos = {b.Make(three, root), b.Make(one, root), b.Make(bare, root),
                                               b.Make(mirrored, root), b.Make(twice, root)};
        const std::vector<Tovak::GameObject*> before = gos;
        // The caller's array is sorted in place: read it back from the managed side.
        MonoArray* array = mono_array_new(b.w.world.Domain(), b.w.Class("GameObject"), gos.size());
        for (size_t i = 0; i < gos.size(); ++i)
            mono_array_setref(array, i, b.w.world.Wrap(gos[i]));
        const BatchOutcome outcome = b.w.world.Call(
            "TovakEngine.StaticBatchingUtility:Combine(TovakEngine.GameObject[],TovakEngine.GameObject)", nullptr,
            {array, b.w.world.Wrap(root)});
        ASSERT_FALSE(outcome.Raised()) << outcome.message;
        const std::vector<Object*> sorted = ManagedObjectTest::ObjectsOf(array);
        // The material-less renderer (key 0) sorts after the negative material IDs.
        EXPECT_EQ(sorted.back(), before[2]);

        EXPECT_EQ(log.Count("Static batching: 'Three' has 3 materials but its mesh has 2 sub-meshes; the extra "
                            "materials are dropped."),
                  1u);
        EXPECT_EQ(RendererOf(before[0])->GetMaterialCount(), 2);
        Mesh* combined = MeshOf(before[0]);
        ASSERT_NE(combined, nullptr);
        EXPECT_EQ(std::string(combined->GetName()), "Static batch [Root]");
        for (Tovak::GameObject* go : {before[1], before[3], before[4]})
            EXPECT_EQ(MeshOf(go), combined) << go->GetName();
        // The material-less renderer's vertices join the batch, but it has no sub-mesh to draw.
        EXPECT_EQ(MeshName(before[2]), "Bare");
        // Three: 2 sub-meshes, One: 1 (one material), Mirrored and Twice: 1 each.
        EXPECT_EQ(combined->GetSubMeshCount(), 5u);
        EXPECT_EQ(combined->GetVertexCount(), 15u);

        // Each renderer's subsets name its sub-meshes of the combined mesh; a mirrored list is
        // reversed, a doubly mirrored one is not.
        const auto subset = [&](Tovak::GameObject* go, int material) {
            // Turns a material slot of a renderer into the sub-mesh it draws in the combined mesh.
            // The objects with the single red material tie on both sort keys, so their place is
            // looked up here and not assumed.
            return static_cast<std::uint32_t>(RendererOf(go)->GetSubsetIndex(material));
        };
        const std::vector<int> mirroredIndices = IndicesOf(*combined, subset(before[3], 0));
        const std::vector<int> twiceIndices = IndicesOf(*combined, subset(before[4], 0));
        ASSERT_EQ(mirroredIndices.size(), 3u);
        EXPECT_GT(mirroredIndices[0], mirroredIndices[2]);
        EXPECT_LT(twiceIndices[0], twiceIndices[2]);

        // Positions in the root's space; tiled lightmap coordinates (1, 1) -> (1, 0.5).
        std::vector<Vector3f> positions(combined->GetVertexCount());
        combined->GetVertices(reinterpret_cast<float*>(positions.data()));
        std::vector<Vector2f> uv2(combined->GetVertexCount());
        combined->GetUV(1, uv2.data());
        const int threeBase = IndicesOf(*combined, subset(before[0], 0))[0];
        EXPECT_EQ(positions[static_cast<size_t>(threeBase) + 1], Vector3f(6, 1, 0));
        const int mirroredBase = mirroredIndices[2];
        EXPECT_EQ(positions[static_cast<size_t>(mirroredBase) + 1], Vector3f(-1, 1, 0));
        EXPECT_EQ(uv2[static_cast<size_t>(mirroredBase)], Vector2f(1.0f, 0.5f));
        EXPECT_EQ(uv2[static_cast<size_t>(threeBase)], Vector2f(1, 1));
        EXPECT_EQ(RendererOf(before[0])->GetStaticBatchIndex(), combined->GetInstanceID());
    });
}

// The objects go in as red (lightmap 3), red (lightmap 1), blue, and have to come out in reverse,
// with vertices starting at 0 for blue, 3 and 6. Blue is mirrored on z. In a strip the winding
// alternates from one triangle to the next, so the extra index in {0, 0, 1, 2} adds an empty first
// triangle and moves the real one to the opposite winding. Reversing three indices, as for a list,
// is not what is expected here.
TEST(StaticBatching, StripsAndOrder)
{
    EXPECT_IN_FRESH_PROCESS({
        BatchWorld b;
        ASSERT_TRUE(b.w.world.Ready());
        LogCapture log;
        // Objects combine in material ID order (later materials have lower IDs), then lightmap index.
        Piece first;
        first.name = "RedStrip";
        first.materials = {b.red};
        first.strip = true;
        Piece second = first;
        second.name = "BlueStrip";
        second.materials = {b.blue};
        second.scale = Vector3f(1, 1, -1);
        Tovak::GameObject* redGo = b.Make(first, nullptr);
        Tovak::GameObject* blueGo = b.Make(second, nullptr);
        RendererOf(redGo)->SetLightmapIndexInt(3);
        Piece third = first;
        third.name = "RedLow";
        Tovak::GameObject* redLow = b.Make(third, nullptr);
        RendererOf(redLow)->SetLightmapIndexInt(1);
        ASSERT_LT(b.blue->GetInstanceID(), b.red->GetInstanceID());
        EXPECT_FALSE(b.Combine({redGo, redLow, blueGo}, nullptr).Raised());
        Mesh* combined = MeshOf(redGo);
        ASSERT_EQ(combined->GetSubMeshCount(), 3u);
        // Blue first, then red with lightmap 1, then red with lightmap 3; all strips stay strips.
        EXPECT_EQ(RendererOf(blueGo)->GetSubsetIndex(0), 0);
        EXPECT_EQ(RendererOf(redLow)->GetSubsetIndex(0), 1);
        EXPECT_EQ(RendererOf(redGo)->GetSubsetIndex(0), 2);
        EXPECT_TRUE(combined->GetSubMesh(0).isTriStrip);
        // The mirrored strip repeats its first index at the front.
        EXPECT_EQ(IndicesOf(*combined, 0), std::vector<int>({0, 0, 1, 2}));
        EXPECT_EQ(IndicesOf(*combined, 1), std::vector<int>({3, 4, 5}));
        EXPECT_EQ(IndicesOf(*combined, 2), std::vector<int>({6, 7, 8}));
        EXPECT_EQ(log.Count(), 0u);

        // A null object fails in GetComponent with the managed exception; nothing is batched.
        Tovak::GameObject* x = b.Make(first, nullptr);
        Tovak::GameObject* y = b.Make(first, nullptr);
        EXPECT_TRUE(b.Combine({x, nullptr, y}, nullptr).Raised());
        EXPECT_EQ(MeshName(x), "RedStrip");
    });
}
} // namespace
