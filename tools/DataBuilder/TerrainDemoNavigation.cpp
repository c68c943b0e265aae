/*
 * Builds the terrain demo's navigation data in two stages. The first makes the navigation mesh,
 * its settings and the walkers' script, fills the mesh with generated tiles and links it to the
 * terrain and the settings. The second makes two walkers that share one box mesh and one material.
 * New objects go into the caller's result before their null checks, so that a failed call still
 * hands back what was made.
 */
#include "tools/DataBuilder/TerrainDemoNavigation.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuiltinMeshes.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/NavMeshReport.h"
#include "tools/DataBuilder/NavMeshTileWriter.h"

namespace
{
// Needs out.walkerScript to be set, since it is dereferenced for both walkers.
bool CreateWalkers(Shader& diffuse, TerrainDemoNavigation& out, std::string& error)
{
    using namespace TerrainDemo;
    Mesh* cube = CreateBuiltinCubeMesh();
    Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(&diffuse, 0);
    // Recorded before the null check: if one of the two could not be made, the other still reaches
    // the caller for destruction.
    for (Object* object : {static_cast<Object*>(cube), static_cast<Object*>(material)})
        if (object != nullptr)
            out.assets.push_back(object);
    if (cube == nullptr || material == nullptr)
    {
        error = "cannot create the walkers' box";
        return false;
    }
    material->SetName("Walker");
    FastPropertyName color;
    color.Init("_Color");
    material->SetColor(color, kWalkerColor);
    for (int i = 0; i < 2; ++i)
    {
        Tovak::GameObject* walker = CreateGameObject(kWalkerNames[i], "Transform", "NavMeshAgent", nullptr);
        if (walker != nullptr)
            out.gameObjects.push_back(walker);
        Tovak::GameObject* box = CreateGameObject("Box", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        if (box != nullptr)
            out.gameObjects.push_back(box);
        if (walker == nullptr || box == nullptr)
        {
            error = "cannot create the walkers";
            return false;
        }
        const float x = kWalkerStarts[i][0];
        const float z = kWalkerStarts[i][1];
        // The origin is raised by the same offset the agent gets below. Over ground at height 5 it
        // lies at 6, and the box, 2 high about that origin, spans 5 to 7.
        walker->QueryComponent<Transform>()->SetLocalPosition(
            Vector3f(x, DemoTerrainWorldHeight(x, z) + kWalkerBaseOffset, z));
        walker->QueryComponent<NavMeshAgent>()->SetBaseOffset(kWalkerBaseOffset);
        if (!DemoLevel::AddScript(*walker, *out.walkerScript, error))
            return false;
        // The box stands on the agent's feet: 2 high about the walker's origin.
        Transform* boxTransform = box->QueryComponent<Transform>();
        // Keeping the local values makes the box's transform relative to the walker, so it moves
        // with its parent.
        boxTransform->SetParent(walker->QueryComponent<Transform>(), kKeepLocalValues);
        boxTransform->SetLocalScale(Vector3f(1.0f, 2.0f, 1.0f));
        box->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(cube);
        MeshRenderer* renderer = box->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Tovak::Material>(material), 0);
    }
    return true;
}
} // namespace

bool CreateTerrainDemoNavigation(TerrainData& terrain, Shader* diffuse, TerrainDemoNavigation& out,
                                 std::string& error)
{
    out.navMesh = CreateBuilderAsset<NavMesh>();
    out.settings = CreateBuilderAsset<NavMeshSettings>();
    out.walkerScript = DemoLevel::CreateScript(TerrainDemo::kWalkerScriptClassName);
    // The settings are not listed as an asset; the caller reaches them through out.settings.
    for (Object* object : {static_cast<Object*>(out.navMesh), static_cast<Object*>(out.walkerScript)})
        if (object != nullptr)
            out.assets.push_back(object);
    // diffuse is tested here because it is dereferenced for the call to CreateWalkers, which takes
    // a reference.
    if (out.navMesh == nullptr || out.settings == nullptr || out.walkerScript == nullptr || diffuse == nullptr)
    {
        error = "cannot create the terrain demo's navigation data";
        return false;
    }
    out.navMesh->SetName(TerrainDemo::kNavMeshName);
    out.navMesh->SetMeshData(WriteNavMeshTileSet(DemoTerrainNavMeshTileSet()));
    HeightmapData heightmap;
    heightmap.terrainData = PPtr<TerrainData>(&terrain);
    out.navMesh->GetHeightmaps().push_back(heightmap);
    out.settings->SetNavMesh(out.navMesh);
    return CreateWalkers(*diffuse, out, error);
}
