/*
 * Builds the scene pieces that tree and wind tests share, from shader text up to a filled tree
 * database. SetUp registers the class callbacks, then makes the time manager, the imposter and
 * bark shaders and the terrain data. A test then goes from MakeTree through MakePrefab and
 * MakeBoxMesh to a prefab, and SetPrototypes hands such prefabs to the database inside m_Data. The
 * helpers rely on SetUp, since MakeTree uses m_Bark and SetPrototypes uses m_Data. Prefabs and
 * meshes are noted in m_Objects and m_Assets as they are made, and TearDown works through those
 * lists.
 */
#pragma once

// Tree prefabs, tree shaders and a terrain data for the tree database, wind and tree renderer
// tests: shaders are parsed into the name map, prefabs are hidden game objects with a mesh
// filter and a mesh renderer, and everything made is destroyed at tear-down.

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ShaderAssetFixture.h"
#include "Runtime/Terrain/PropertyBlockValues.h"
#include "Runtime/Terrain/TerrainData.h"

#include <string>
#include <vector>

// A shader with colour and cut-off properties; tags go into its sub-shader.
inline std::string TreeShaderText(const std::string& name, const std::string& tags = "", bool withCutoff = true)
{
    // The tags are pasted in as they are, so callers pass finished shader text including the
    // quotes, such as "BillboardShader" = "Test/TreeImposter".
    return "Shader \"" + name + "\" { Properties { _Color (\"C\", Color) = (1,1,1,1) _MainTex (\"M\", 2D) = \"white\" {} " +
           (withCutoff ? "_Cutoff (\"A\", Float) = 0.5 " : "") + "} SubShader { " +
           (tags.empty() ? "" : "Tags { " + tags + " } ") + "Pass { } } }";
}

class TreeTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        EnsureGameObjectTestsInitialized();
        // Class init functions register their message callbacks once the messages are numbered.
        static const bool classCallbacks = [] {
            // The static initialiser runs for the first test alone, although SetUp runs for each
            // one. Later tests use the callbacks already registered.
            CallClassInitFunctions();
            RegisterTestMessageCallbacks();
            InitializeMessageHandlers();
            return true;
        }();
        (void)classCallbacks;
        m_Time = NewTestObject<TimeManager>();
        SetManagerInContext(kTimeManager, m_Time);
        // The imposter shader comes first, so its name is already in the map when the bark shader
        // refers to it in its tag.
        m_Imposter = MakeShader(TreeShaderText("Test/TreeImposter"));
        m_Bark = MakeShader(TreeShaderText("Test/TreeBark", "\"BillboardShader\" = \"Test/TreeImposter\""));
        m_Data = NewTestObject<TerrainData>();
        // 65 samples span 64 cells, so on the 64-unit terrain a cell is 1 unit wide. A normalised
        // height of 1 stands for 8 units.
        m_Data->GetHeightmap().SetResolution(65);
        m_Data->GetHeightmap().SetSize(Vector3f(64.0f, 8.0f, 64.0f));
    }
    void TearDown() override
    {
        // The terrain data goes first, while the prefabs its prototypes refer to still exist. The
        // game objects follow, and then the meshes their filters point to.
        DestroySingleObject(m_Data);
        for (Tovak::GameObject* object : m_Objects)
            DestroyObjectImmediate(object, true);
        for (Object* object : m_Assets)
            DestroySingleObject(object);
        // The context lets go of the manager before it is destroyed, so no dangling pointer is
        // left there.
        SetManagerInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        ShaderAssetTest::TearDown();
    }

    // A box from (-w/2, 0, -w/2) to (w/2, h, w/2) standing on its origin.
    Mesh* MakeBoxMesh(float width, float height, int subMeshes = 1)
    {
        Mesh* mesh = CreateMeshFromCode(4);
        m_Assets.push_back(mesh);
        const float x = width * 0.5f;
        const Vector3f corners[8] = {Vector3f(-x, 0, -x), Vector3f(x, 0, -x), Vector3f(x, 0, x), Vector3f(-x, 0, x),
                                     Vector3f(-x, height, -x), Vector3f(x, height, -x), Vector3f(x, height, x),
                                     Vector3f(-x, height, x)};
        mesh->SetVertices(corners, 8);
        // Corners 0 to 3 are the bottom and 4 to 7 the top in the same order, so corner i + 4 lies
        // above corner i. Twelve triangles cover the six faces.
        const std::uint16_t triangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                             1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
        mesh->SetSubMeshCount(static_cast<std::uint32_t>(subMeshes));
        // Each sub-mesh gets the same 36 indices, so they all cover the whole box. Their number
        // matters to the tests, not their shape.
        for (int i = 0; i < subMeshes; ++i)
            mesh->SetTrianglesU16(triangles, 36, static_cast<std::uint32_t>(i), false);
        mesh->RecalculateBounds();
        return mesh;
    }
    Tovak::Material* MakeMaterial(Shader* shader, const ColorRGBAf& color, float cutoff = 0.5f)
    {
        Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(shader, 0);
        FastPropertyName colorName;
        colorName.Init("_Color");
        FastPropertyName cutoffName;
        cutoffName.Init("_Cutoff");
        material->SetColor(colorName, color);
        // A shader made with withCutoff set to false lacks the property, and the cutoff argument
        // is then ignored.
        if (material->HasProperty(cutoffName))
            material->SetFloat(cutoffName, cutoff);
        return material;
    }
    // A prefab with a mesh filter (mesh may be null) and a mesh renderer with the materials.
    Tovak::GameObject* MakePrefab(const char* name, Mesh* mesh, const std::vector<Tovak::Material*>& materials,
                                  bool withFilter = true, bool withRenderer = true)
    {
        Tovak::GameObject* prefab = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(prefab);
        if (withFilter)
        {
            AddComponentByName(*prefab, "MeshFilter", nullptr);
            // A null mesh is passed on as it is, which gives a prefab that has a filter but
            // nothing in it.
            prefab->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(mesh);
        }
        if (withRenderer)
        {
            AddComponentByName(*prefab, "MeshRenderer", nullptr);
            MeshRenderer* renderer = prefab->QueryComponent<MeshRenderer>();
            // The slots are created before they are filled. A null entry in the list leaves its
            // slot without a material, as the missing-material test needs.
            renderer->SetMaterialCount(static_cast<int>(materials.size()));
            for (size_t i = 0; i < materials.size(); ++i)
                renderer->SetMaterial(PPtr<Tovak::Material>(materials[i]), static_cast<int>(i));
        }
        return prefab;
    }
    // A 1 x 6 x 1 tree prefab with one bark material.
    Tovak::GameObject* MakeTree(const char* name = "Bark Tree", float width = 1.0f, float height = 6.0f)
    {
        return MakePrefab(name, MakeBoxMesh(width, height), {MakeMaterial(m_Bark, ColorRGBAf(0.5f, 0.25f, 0.1f, 1.0f))});
    }
    // The order is x, z, index, y, with the height last because most callers leave it at 0.
    // Positions are fractions of the terrain's size, not world units.
    static TreeInstance Instance(float x, float z, int index = 0, float y = 0.0f)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, y, z);
        tree.index = index;
        return tree;
    }
    // This replaces the whole prototype list, so an empty vector clears it. A null prefab is
    // passed through, for the test of missing prefabs.
    void SetPrototypes(const std::vector<Tovak::GameObject*>& prefabs)
    {
        std::vector<TreePrototype> prototypes;
        for (Tovak::GameObject* prefab : prefabs)
        {
            TreePrototype prototype;
            prototype.prefab = prefab;
            prototype.bendFactor = 0.5f;
            prototypes.push_back(prototype);
        }
        m_Data->GetTreeDatabase().SetTreePrototypes(prototypes);
    }

    TimeManager* m_Time = nullptr;
    Shader* m_Imposter = nullptr;
    Shader* m_Bark = nullptr;
    TerrainData* m_Data = nullptr;
    // Raw pointers that TearDown destroys: a test that destroys one of these objects itself must
    // also remove it from the list.
    std::vector<Tovak::GameObject*> m_Objects;
    std::vector<Object*> m_Assets;
};
